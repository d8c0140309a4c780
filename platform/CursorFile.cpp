// Cursor shapes as plain data: the frames and steps of a cursor, the
// program's cursor resources, and the readers of the cursor file formats.
// Images inside a cursor file that are PNG go to CursorFromImage (the image
// library's side, CursorQt.cpp); device-independent bitmaps with their masks
// are decoded here.

#include "platform/Cursor.h"

#include "platform/File.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace plat {
namespace {

std::atomic<uint64_t> gNextSerial{1};

// The largest cursor file read into memory.
constexpr int64_t kMaxFileBytes = 8 * 1024 * 1024;
// When a cursor gives frames without steps, each frame shows this long.
constexpr uint32_t kDefaultStepMs = 100;

// --- Little-endian fields, read only where the caller checked the bounds ---

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
bool Tag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// A range of bytes; Has tells whether n bytes start at offset inside it.
struct Span {
    const uint8_t* data = nullptr;
    size_t size = 0;

    bool Has(size_t offset, size_t n) const { return offset <= size && n <= size - offset; }
    Span Sub(size_t offset, size_t n) const { return Span{data + offset, n}; }
};

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

CursorLoad Refused(int error = EINVAL) { return CursorLoad{nullptr, error}; }

// A device-independent bitmap as a cursor image stores it: the header, the
// palette (up to 8 bits per pixel), the colour rows, then the 1-bit mask rows
// (1: transparent), both bottom-up and padded to four bytes; the header's
// height counts both. Only uncompressed bitmaps of 1, 4, 8, 24 and 32 bits.
bool DecodeBitmap(Span image, CursorFrame& frame) {
    if (!image.Has(0, 40)) return false;
    const uint8_t* p = image.data;
    const uint32_t headerSize = U32(p);
    const int32_t width = I32(p + 4);
    const int32_t doubleHeight = I32(p + 8);
    const uint16_t bits = U16(p + 14);
    const uint32_t compression = U32(p + 16);
    const uint32_t colorsUsed = U32(p + 32);
    if (headerSize < 40 || !image.Has(0, headerSize)) return false;
    if (width < 1 || width > Cursor::kMaxSide) return false;
    if (doubleHeight < 2 || doubleHeight % 2 != 0 || doubleHeight / 2 > Cursor::kMaxSide) return false;
    if (compression != 0) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    const int32_t height = doubleHeight / 2;

    size_t paletteCount = 0;
    if (bits <= 8) {
        const size_t most = size_t{1} << bits;
        if (colorsUsed > most) return false;
        paletteCount = colorsUsed != 0 ? colorsUsed : most;
    }
    const size_t paletteOffset = headerSize;
    if (!image.Has(paletteOffset, paletteCount * 4)) return false;
    const size_t colorStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    const size_t colorOffset = paletteOffset + paletteCount * 4;
    if (!image.Has(colorOffset, colorStride * static_cast<size_t>(height))) return false;
    const size_t maskStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    const size_t maskOffset = colorOffset + colorStride * static_cast<size_t>(height);
    const bool hasMask = image.Has(maskOffset, maskStride * static_cast<size_t>(height));
    // The mask is part of every cursor image; only a 32-bit image with its
    // own transparency can do without it.
    if (!hasMask && bits != 32) return false;

    const uint8_t* palette = p + paletteOffset;
    bool alphaUsed = false;
    if (bits == 32) {
        for (int32_t y = 0; y < height && !alphaUsed; ++y) {
            const uint8_t* row = p + colorOffset + colorStride * static_cast<size_t>(y);
            for (int32_t x = 0; x < width; ++x) {
                if (row[x * 4 + 3] != 0) {
                    alphaUsed = true;
                    break;
                }
            }
        }
        if (!alphaUsed && !hasMask) return false;
    }

    frame.width = width;
    frame.height = height;
    frame.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int32_t y = 0; y < height; ++y) {
        const size_t stored = static_cast<size_t>(height - 1 - y); // rows are stored bottom-up
        const uint8_t* row = p + colorOffset + colorStride * stored;
        const uint8_t* mask = hasMask ? p + maskOffset + maskStride * stored : nullptr;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t blue = 0, green = 0, red = 0, alpha = 255;
            if (bits >= 24) {
                const uint8_t* px = row + static_cast<size_t>(x) * (bits / 8);
                blue = px[0];
                green = px[1];
                red = px[2];
                if (bits == 32 && alphaUsed) alpha = px[3];
            } else {
                const size_t bitIndex = static_cast<size_t>(x) * bits;
                const uint8_t byte = row[bitIndex / 8];
                const uint32_t shift = 8 - bits - static_cast<uint32_t>(bitIndex % 8);
                const size_t index = (byte >> shift) & ((1u << bits) - 1);
                // An index past a short palette shows black.
                if (index < paletteCount) {
                    blue = palette[index * 4];
                    green = palette[index * 4 + 1];
                    red = palette[index * 4 + 2];
                }
            }
            if (mask && !alphaUsed && ((mask[x / 8] >> (7 - x % 8)) & 1) != 0) alpha = 0;
            frame.pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                (alpha << 24) | (red << 16) | (green << 8) | blue;
        }
    }
    return true;
}

// The first image of a cursor (or icon) directory: a 6-byte header
// (reserved 0, type 1 icon or 2 cursor, count), 16-byte entries (width,
// height, colours, reserved, hot spot x and y for a cursor, byte count,
// offset), the images at their offsets. An icon's hot spot is its centre.
bool DecodeDirectory(Span file, CursorFrame& frame) {
    if (!file.Has(0, 6)) return false;
    const uint16_t reserved = U16(file.data);
    const uint16_t type = U16(file.data + 2);
    const uint16_t count = U16(file.data + 4);
    if (reserved != 0 || (type != 1 && type != 2) || count == 0) return false;
    if (!file.Has(6, size_t{16} * count)) return false;
    const uint8_t* entry = file.data + 6;
    const uint32_t bytes = U32(entry + 8);
    const uint32_t offset = U32(entry + 12);
    if (!file.Has(offset, bytes)) return false;
    const Span image = file.Sub(offset, bytes);

    if (image.Has(0, sizeof kPngSignature) && std::memcmp(image.data, kPngSignature, sizeof kPngSignature) == 0) {
        // The hot spot is checked once the size is known.
        const CursorLoad png = CursorFromImage(image.data, image.size, 0, 0);
        if (!png.cursor) return false;
        frame = png.cursor->Frames().front();
    } else if (!DecodeBitmap(image, frame)) {
        return false;
    }
    if (type == 2) {
        frame.hotX = U16(entry + 4);
        frame.hotY = U16(entry + 6);
    } else {
        frame.hotX = frame.width / 2;
        frame.hotY = frame.height / 2;
    }
    return frame.hotX < frame.width && frame.hotY < frame.height;
}

// An animated cursor: "RIFF" size "ACON", then chunks (tag, size, data padded
// to an even size): "anih" (header), "rate" (a duration per step, in 1/60 s),
// "seq " (a frame per step), "LIST" "fram" holding one "icon" chunk per frame
// (a cursor directory each); other chunks (such as "LIST" "INFO") are skipped.
CursorLoad DecodeAnimated(Span file) {
    if (!file.Has(0, 12)) return Refused();
    const uint32_t riffSize = U32(file.data + 4);
    if (riffSize < 4 || !file.Has(8, riffSize) || !Tag(file.data + 8, "ACON")) return Refused();
    const Span form = file.Sub(0, 8 + static_cast<size_t>(riffSize));

    const uint8_t* header = nullptr;
    Span rates;
    Span sequence;
    bool hasRates = false;
    bool hasSequence = false;
    std::vector<CursorFrame> frames;

    // Walks the chunks of [begin, end) of `span`; false on a chunk that does
    // not fit.
    auto walk = [](Span span, size_t begin, auto&& visit) {
        size_t position = begin;
        while (span.Has(position, 8)) {
            const uint8_t* tag = span.data + position;
            const uint32_t size = U32(tag + 4);
            if (!span.Has(position + 8, size)) return false;
            if (!visit(tag, span.Sub(position + 8, size))) return false;
            position += 8 + static_cast<size_t>(size) + (size & 1u);
        }
        return true;
    };

    const bool walked = walk(form, 12, [&](const uint8_t* tag, Span body) {
        if (Tag(tag, "anih")) {
            if (body.size < 36 || header) return false;
            header = body.data;
        } else if (Tag(tag, "rate")) {
            rates = body;
            hasRates = true;
        } else if (Tag(tag, "seq ")) {
            sequence = body;
            hasSequence = true;
        } else if (Tag(tag, "LIST") && body.Has(0, 4) && Tag(body.data, "fram")) {
            return walk(body, 4, [&](const uint8_t* frameTag, Span frameBody) {
                if (!Tag(frameTag, "icon")) return true;
                if (frames.size() >= Cursor::kMaxFrames) return false;
                CursorFrame frame;
                if (!DecodeDirectory(frameBody, frame)) return false;
                frames.push_back(std::move(frame));
                return true;
            });
        }
        return true;
    });
    if (!walked || !header || frames.empty()) return Refused();

    const uint32_t frameCount = U32(header + 4);
    uint32_t stepCount = U32(header + 8);
    const uint32_t displayRate = U32(header + 28);
    const uint32_t flags = U32(header + 32);
    // Bit 0: the frames are cursor images (the only kind read here).
    if ((flags & 1u) == 0) return Refused();
    if (frameCount == 0 || frameCount > frames.size()) return Refused();
    frames.resize(frameCount);
    if (stepCount == 0) stepCount = frameCount;
    if (stepCount > Cursor::kMaxSteps) return Refused();
    if (!hasSequence && stepCount > frameCount) return Refused();
    if (hasSequence && sequence.size / 4 < stepCount) return Refused();
    if (hasRates && rates.size / 4 < stepCount) return Refused();

    std::vector<CursorStep> steps(stepCount);
    for (uint32_t i = 0; i < stepCount; ++i) {
        const uint32_t frame = hasSequence ? U32(sequence.data + size_t{4} * i) : i;
        if (frame >= frameCount) return Refused();
        const uint64_t jiffies = hasRates ? U32(rates.data + size_t{4} * i) : displayRate;
        steps[i].frame = frame;
        steps[i].durationMs = static_cast<uint32_t>(jiffies * 1000 / 60 > 0xFFFFFFFFu ? 0xFFFFFFFFu
                                                                                       : jiffies * 1000 / 60);
    }
    CursorRef cursor = Cursor::FromFrames(std::move(frames), std::move(steps));
    return cursor ? CursorLoad{std::move(cursor), 0} : Refused();
}

} // namespace

// --- Cursor ---------------------------------------------------------------------------

Cursor::Cursor(Token, SystemCursor system, std::vector<CursorFrame> frames, std::vector<CursorStep> steps)
    : fSystem(system), fFrames(std::move(frames)), fSteps(std::move(steps)),
      fSerial(gNextSerial.fetch_add(1, std::memory_order_relaxed)) {}

CursorRef Cursor::FromFrames(std::vector<CursorFrame> frames, std::vector<CursorStep> steps) {
    if (frames.empty() || frames.size() > kMaxFrames || steps.size() > kMaxSteps) return nullptr;
    for (const CursorFrame& f : frames) {
        if (f.width < 1 || f.height < 1 || f.width > kMaxSide || f.height > kMaxSide) return nullptr;
        if (f.pixels.size() != static_cast<size_t>(f.width) * static_cast<size_t>(f.height)) return nullptr;
        if (f.hotX < 0 || f.hotY < 0 || f.hotX >= f.width || f.hotY >= f.height) return nullptr;
    }
    if (steps.empty()) {
        for (size_t i = 0; i < frames.size(); ++i) steps.push_back(CursorStep{static_cast<uint32_t>(i), kDefaultStepMs});
    }
    for (const CursorStep& s : steps) {
        if (s.frame >= frames.size()) return nullptr;
    }
    return std::make_shared<const Cursor>(Token(), SystemCursor::kArrow, std::move(frames), std::move(steps));
}

CursorRef SystemCursorShape(SystemCursor shape) {
    static const CursorRef kArrow = std::make_shared<const Cursor>(Cursor::Token(), SystemCursor::kArrow,
                                                                   std::vector<CursorFrame>(), std::vector<CursorStep>());
    static const CursorRef kIBeam = std::make_shared<const Cursor>(Cursor::Token(), SystemCursor::kIBeam,
                                                                   std::vector<CursorFrame>(), std::vector<CursorStep>());
    static const CursorRef kWait = std::make_shared<const Cursor>(Cursor::Token(), SystemCursor::kWait,
                                                                  std::vector<CursorFrame>(), std::vector<CursorStep>());
    switch (shape) {
    case SystemCursor::kArrow: return kArrow;
    case SystemCursor::kIBeam: return kIBeam;
    case SystemCursor::kWait: return kWait;
    }
    return nullptr;
}

// --- Cursor files -------------------------------------------------------------------------

CursorLoad CursorFromCursorFile(const uint8_t* data, size_t size) {
    if (!data) return Refused();
    const Span file{data, size};
    if (file.Has(0, 4) && Tag(data, "RIFF")) return DecodeAnimated(file);
    CursorFrame frame;
    if (!DecodeDirectory(file, frame)) return Refused();
    std::vector<CursorFrame> frames;
    frames.push_back(std::move(frame));
    CursorRef cursor = Cursor::FromFrames(std::move(frames));
    return cursor ? CursorLoad{std::move(cursor), 0} : Refused();
}

CursorLoad LoadCursorFile(const std::string& path) {
    File file;
    if (int error = file.Open(path.c_str(), FileAccess::kRead, FileCreation::kOpenExisting)) return Refused(error);
    int64_t size = 0;
    if (int error = file.Size(&size)) return Refused(error);
    if (size < 0 || size > kMaxFileBytes) return Refused();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    int32_t done = 0;
    if (int error = file.Read(bytes.data(), static_cast<int32_t>(size), &done)) return Refused(error);
    if (done != size) return Refused(EIO);
    return CursorFromCursorFile(bytes.data(), bytes.size());
}

// --- The program's cursor resources -------------------------------------------------------------

namespace {
// Constant-initialised, so it is valid before any static constructor runs.
constinit CursorResourceRegistration* gFirstCursorTable = nullptr;
} // namespace

struct CursorResourceChain {
    static const CursorResourceTable& Table(const CursorResourceRegistration* r) { return r->fTable; }
    static CursorResourceRegistration* Next(const CursorResourceRegistration* r) { return r->fNext; }
    static CursorResourceRegistration*& NextRef(CursorResourceRegistration* r) { return r->fNext; }
};

CursorResourceRegistration::CursorResourceRegistration(const CursorResourceTable& table) : fTable(table) {
    CursorResourceRegistration** link = &gFirstCursorTable;
    while (*link) link = &CursorResourceChain::NextRef(*link);
    *link = this;
}

CursorResourceRegistration::~CursorResourceRegistration() {
    for (CursorResourceRegistration** link = &gFirstCursorTable; *link; link = &CursorResourceChain::NextRef(*link)) {
        if (*link == this) {
            *link = fNext;
            break;
        }
    }
}

const CursorResource* FindCursorResource(uint16_t id, CursorResourceKind kind) {
    for (const CursorResourceRegistration* r = gFirstCursorTable; r; r = CursorResourceChain::Next(r)) {
        const CursorResourceTable& t = CursorResourceChain::Table(r);
        for (size_t i = 0; i < t.count; ++i) {
            if (t.entries[i].id == id && t.entries[i].kind == kind) return &t.entries[i];
        }
    }
    return nullptr;
}

CursorLoad LoadCursorResource(uint16_t id) {
    const CursorResource* resource = FindCursorResource(id, CursorResourceKind::kImage);
    if (!resource) return Refused(ENOENT);
    return CursorFromImage(resource->data, resource->size, resource->hotX, resource->hotY);
}

CursorLoad CursorFromAnimatedResource(const CursorResource& resource) {
    return CursorFromCursorFile(resource.data, resource.size);
}

} // namespace plat
