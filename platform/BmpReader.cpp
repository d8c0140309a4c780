// Our own reader of BMP files and DIBs (the BMP half of ImageCodec.h).
//
// Layout read (all little-endian):
//   file header (files only, 14 bytes): "BM", u32 file size (not trusted),
//     u16 u16 reserved, u32 offset of the bits from the start of the file;
//   info header: u32 size, then either the OS/2 1.x core form (size 12: u16
//     width, u16 height, u16 planes, u16 bit count) or the Windows form (size
//     40, 52, 56, 108, 124; OS/2 2.x: 16 or 64): i32 width, i32 height
//     (negative: rows stored top first), u16 planes, u16 bit count, u32
//     compression, u32 size of the bits, i32 i32 pixels per metre, u32
//     colours used, u32 colours important, then (52 and up) the red, green,
//     blue and (56 and up) alpha masks;
//   masks (a 40-byte header with bit fields: 3 u32, or 4 with alpha);
//   colour table: entries of blue, green, red (and a fourth byte unless core);
//   bits: rows padded to 4 bytes, the bottom row first unless top-down; or
//     RLE8/RLE4 data, always bottom-up.
//
// Everything is checked against the bytes at hand, in 64-bit arithmetic,
// before it is used; the caps of ImageCodec.h hold before any allocation.

#include "platform/ImageCodec.h"

#include "platform/ImageFileRead.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace plat {
namespace {

constexpr uint32_t kCompressionRgb = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kCompressionJpeg = 4;
constexpr uint32_t kCompressionPng = 5;
constexpr uint32_t kCompressionAlphaBitFields = 6;

constexpr size_t kFileHeaderBytes = 14;
constexpr size_t kCoreHeaderBytes = 12;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

// What the info header says, checked.
struct DibHeader {
    size_t fHeaderBytes = 0;   // the info header's own size
    size_t fMaskBytes = 0;     // masks stored right after the info header
    size_t fEntryBytes = 4;    // bytes of one colour-table entry (3 for core headers)
    int32_t fWidth = 0;
    int32_t fHeight = 0;       // positive
    bool fTopDown = false;
    int32_t fBitCount = 0;
    uint32_t fCompression = kCompressionRgb;
    uint32_t fSizeImage = 0;
    int32_t fPelsPerMetreX = 0;
    int32_t fPelsPerMetreY = 0;
    uint64_t fTableEntries = 0; // entries the header says are stored (before the bits)
    uint32_t fMasks[3] = {0, 0, 0}; // red, green, blue (direct pixels of 16 and 32 bits)

    bool Paletted() const { return fBitCount <= 8; }
    bool Rle() const { return fCompression == kCompressionRle8 || fCompression == kCompressionRle4; }
    // Bytes of one stored row, padded to 4 bytes (uncompressed forms).
    uint64_t Stride() const { return ((uint64_t(fWidth) * uint64_t(fBitCount) + 31) / 32) * 4; }
    // Bytes of the pixels of one row without the padding.
    uint64_t RowPixelBytes() const { return (uint64_t(fWidth) * uint64_t(fBitCount) + 7) / 8; }
    // Bytes an uncompressed picture needs: every row but the last in full,
    // the last without its padding (some writers leave that off).
    uint64_t UncompressedBytes() const { return Stride() * uint64_t(fHeight - 1) + RowPixelBytes(); }
};

bool ContiguousMask(uint32_t mask) {
    if (mask == 0) return false;
    const uint32_t shifted = mask >> __builtin_ctz(mask);
    return (shifted & (shifted + 1)) == 0;
}

// Reads the info header at p (available bytes there, masks stored after it
// included when they are there to read).
ImageCodecResult ParseInfoHeader(const uint8_t* p, size_t available, DibHeader* header) {
    if (p == nullptr || available < 4) return ImageCodecResult::kBadData;
    const uint32_t size = U32(p);
    DibHeader h;
    h.fHeaderBytes = size;
    if (size == kCoreHeaderBytes) {
        if (available < size) return ImageCodecResult::kBadData;
        h.fEntryBytes = 3;
        h.fWidth = U16(p + 4);
        h.fHeight = U16(p + 6);
        h.fBitCount = U16(p + 10);
        if (h.fBitCount != 1 && h.fBitCount != 4 && h.fBitCount != 8 && h.fBitCount != 24)
            return ImageCodecResult::kUnsupported;
        if (h.fWidth == 0 || h.fHeight == 0) return ImageCodecResult::kBadData;
        h.fTableEntries = h.Paletted() ? (uint64_t(1) << h.fBitCount) : 0;
        *header = h;
        return ImageCodecResult::kOk;
    }
    const bool os2 = size == 16 || size == 64;
    if (!(os2 || size == 40 || size == 52 || size == 56 || size == 108 || size == 124))
        return ImageCodecResult::kBadData;
    if (available < size) return ImageCodecResult::kBadData;
    const int32_t width = I32(p + 4);
    const int32_t height = I32(p + 8);
    h.fBitCount = U16(p + 14);
    if (size >= 40) {
        h.fCompression = U32(p + 16);
        h.fSizeImage = U32(p + 20);
        h.fPelsPerMetreX = I32(p + 24);
        h.fPelsPerMetreY = I32(p + 28);
    }
    const uint32_t coloursUsed = size >= 40 ? U32(p + 32) : 0;

    if (width <= 0 || height == 0 || height == INT32_MIN) return ImageCodecResult::kBadData;
    h.fWidth = width;
    h.fTopDown = height < 0;
    h.fHeight = height < 0 ? -height : height;

    switch (h.fCompression) {
    case kCompressionRgb:
        if (h.fBitCount != 1 && h.fBitCount != 4 && h.fBitCount != 8 && h.fBitCount != 16 && h.fBitCount != 24 &&
            h.fBitCount != 32)
            return h.fBitCount == 0 || h.fBitCount == 2 ? ImageCodecResult::kUnsupported : ImageCodecResult::kBadData;
        if (h.fBitCount == 16) {
            h.fMasks[0] = 0x7C00;
            h.fMasks[1] = 0x03E0;
            h.fMasks[2] = 0x001F;
        } else if (h.fBitCount == 32) {
            h.fMasks[0] = 0xFF0000;
            h.fMasks[1] = 0x00FF00;
            h.fMasks[2] = 0x0000FF;
        }
        break;
    case kCompressionRle8:
        if (h.fBitCount != 8) return ImageCodecResult::kBadData;
        break;
    case kCompressionRle4:
        if (h.fBitCount != 4) return ImageCodecResult::kBadData;
        break;
    case kCompressionBitFields:
    case kCompressionAlphaBitFields: {
        // OS/2 2.x uses these two numbers for Huffman 1D and RLE24.
        if (os2) return ImageCodecResult::kUnsupported;
        if (h.fBitCount != 16 && h.fBitCount != 32) return ImageCodecResult::kBadData;
        const uint8_t* masks = p + 40;
        if (size == 40) {
            h.fMaskBytes = h.fCompression == kCompressionBitFields ? 12 : 16;
            if (available < size + h.fMaskBytes) return ImageCodecResult::kBadData;
        }
        for (int i = 0; i < 3; ++i) {
            h.fMasks[i] = U32(masks + 4 * i);
            if (!ContiguousMask(h.fMasks[i])) return ImageCodecResult::kBadData;
            if (h.fBitCount == 16 && (h.fMasks[i] >> 16) != 0) return ImageCodecResult::kBadData;
        }
        break;
    }
    case kCompressionJpeg:
    case kCompressionPng:
        return ImageCodecResult::kUnsupported;
    default:
        return ImageCodecResult::kBadData;
    }
    if (h.fTopDown && h.Rle()) return ImageCodecResult::kBadData; // compressed rows are always bottom-up

    if (h.Paletted())
        h.fTableEntries = coloursUsed != 0 ? coloursUsed : (uint64_t(1) << h.fBitCount);
    else
        h.fTableEntries = coloursUsed;
    *header = h;
    return ImageCodecResult::kOk;
}

ImageCodecResult CheckCaps(const DibHeader& h) {
    if (h.fWidth > kMaxImageSide || h.fHeight > kMaxImageSide || int64_t(h.fWidth) * h.fHeight > kMaxImagePixels)
        return ImageCodecResult::kTooLarge;
    return ImageCodecResult::kOk;
}

// Scales a field of a bit-field pixel to 8 bits: fields of 8 bits or more
// keep their top 8 bits, narrower ones are spread over 0 .. 255 (rounded).
struct Channel {
    explicit Channel(uint32_t mask) : fMask(mask) {
        fShift = __builtin_ctz(mask);
        fBits = __builtin_popcount(mask);
        if (fBits < 8) {
            const uint32_t top = (1u << fBits) - 1;
            for (uint32_t v = 0; v <= top; ++v) fTable[v] = static_cast<uint8_t>((v * 255 + top / 2) / top);
        }
    }
    uint8_t operator()(uint32_t pixel) const {
        const uint32_t v = (pixel & fMask) >> fShift;
        return fBits >= 8 ? static_cast<uint8_t>(v >> (fBits - 8)) : fTable[v];
    }
    uint32_t fMask;
    int fShift = 0;
    int fBits = 0;
    uint8_t fTable[128] = {};
};

// The decoding of one checked DIB into rows.
class Decoder {
public:
    Decoder(const DibHeader& header, const ImportCallbacks& callbacks, const ImportOptions& options)
        : fHeader(header), fCallbacks(callbacks), fRed(Masked(header, 0)), fGreen(Masked(header, 1)),
          fBlue(Masked(header, 2)) {
        fIndexRows = header.Paletted() && !options.fExpandColourTable;
        const bool fourBytes = options.fDirectForm != ImportOptions::Direct::kBgr24;
        fForm = fIndexRows ? RowForm::kIndex8 : fourBytes ? RowForm::kBgrx32 : RowForm::kBgr24;
        fOutBytes = static_cast<int32_t>(fForm);
    }

    // Copies up to the table's entries (at most 256) from tableBytes bytes at
    // table; what is not there stays 0.
    void ReadColourTable(const uint8_t* table, size_t tableBytes) {
        if (!fHeader.Paletted()) return;
        const uint64_t fit = tableBytes / fHeader.fEntryBytes;
        const uint64_t entries = std::min<uint64_t>({fHeader.fTableEntries, fit, 256});
        for (uint64_t i = 0; i < entries; ++i) {
            const uint8_t* entry = table + i * fHeader.fEntryBytes;
            fTable[4 * i] = entry[0];
            fTable[4 * i + 1] = entry[1];
            fTable[4 * i + 2] = entry[2];
        }
        fColoursInFile = static_cast<int32_t>(entries);
    }

    // Decodes bitsBytes bytes of bits and hands the rows over.
    ImageCodecResult Run(const uint8_t* bits, size_t bitsBytes) {
        if (!fHeader.Rle()) {
            if (bits == nullptr || fHeader.UncompressedBytes() > bitsBytes) return ImageCodecResult::kBadData;
        } else if (bits == nullptr) {
            return ImageCodecResult::kBadData;
        }
        if (!CallHeader()) return ImageCodecResult::kStoppedByCaller;

        std::vector<uint8_t> ownRow;
        std::vector<uint8_t> indices; // RLE: the whole picture as indices, bottom row first
        try {
            if (fCallbacks.rowDestination == nullptr) ownRow.resize(size_t(fHeader.fWidth) * size_t(fOutBytes));
            if (fHeader.Rle()) indices.assign(size_t(fHeader.fWidth) * size_t(fHeader.fHeight), 0);
        } catch (const std::bad_alloc&) {
            return ImageCodecResult::kOutOfMemory;
        }
        if (fHeader.Rle()) {
            const size_t length = fHeader.fSizeImage != 0 ? std::min<size_t>(fHeader.fSizeImage, bitsBytes) : bitsBytes;
            if (!DecodeRle(bits, length, indices.data())) return ImageCodecResult::kBadData;
        }

        for (int32_t y = 0; y < fHeader.fHeight; ++y) {
            uint8_t* row = ownRow.data();
            if (fCallbacks.rowDestination != nullptr) {
                row = fCallbacks.rowDestination(fCallbacks.context, y);
                if (row == nullptr) return ImageCodecResult::kStoppedByCaller;
            }
            const int32_t stored = fHeader.fTopDown ? y : fHeader.fHeight - 1 - y;
            if (fHeader.Rle())
                EmitIndices(indices.data() + size_t(stored) * size_t(fHeader.fWidth), row);
            else
                ConvertRow(bits + uint64_t(stored) * fHeader.Stride(), row);
            if (fCallbacks.row != nullptr && !fCallbacks.row(fCallbacks.context, y, row))
                return ImageCodecResult::kStoppedByCaller;
        }
        return ImageCodecResult::kOk;
    }

private:
    static uint32_t Masked(const DibHeader& header, int i) {
        return header.fMasks[i] != 0 ? header.fMasks[i] : 0xFF; // any valid mask when unused
    }

    bool CallHeader() {
        ImageInfo info;
        info.fWidth = fHeader.fWidth;
        info.fHeight = fHeader.fHeight;
        info.fComponents = fHeader.Paletted() ? 1 : 3;
        info.fBitsPerPixel = fHeader.fBitCount;
        if (fHeader.fPelsPerMetreX > 0 && fHeader.fPelsPerMetreY > 0) {
            info.fDensityX = fHeader.fPelsPerMetreX;
            info.fDensityY = fHeader.fPelsPerMetreY;
            info.fDensityUnit = DensityUnit::kPerMetre;
        }
        info.fTopDown = fHeader.fTopDown;
        info.fRowForm = fForm;
        info.fRowBytes = fHeader.fWidth * fOutBytes;
        info.fColourTable = fIndexRows ? fTable : nullptr;
        info.fColoursInFile = fColoursInFile;
        return fCallbacks.header(fCallbacks.context, info);
    }

    // One index to the output form.
    void PutIndex(uint8_t*& out, uint8_t index) const {
        if (fIndexRows) {
            *out++ = index;
            return;
        }
        const uint8_t* entry = fTable + 4 * index;
        out[0] = entry[0];
        out[1] = entry[1];
        out[2] = entry[2];
        if (fOutBytes == 4) out[3] = 0;
        out += fOutBytes;
    }

    void PutColour(uint8_t*& out, uint8_t blue, uint8_t green, uint8_t red) const {
        out[0] = blue;
        out[1] = green;
        out[2] = red;
        if (fOutBytes == 4) out[3] = 0;
        out += fOutBytes;
    }

    void EmitIndices(const uint8_t* indices, uint8_t* out) const {
        for (int32_t x = 0; x < fHeader.fWidth; ++x) PutIndex(out, indices[x]);
    }

    // One stored uncompressed row (RowPixelBytes() readable at source).
    void ConvertRow(const uint8_t* source, uint8_t* out) const {
        const int32_t width = fHeader.fWidth;
        switch (fHeader.fBitCount) {
        case 1:
            for (int32_t x = 0; x < width; ++x) PutIndex(out, (source[x >> 3] >> (7 - (x & 7))) & 1);
            break;
        case 4:
            for (int32_t x = 0; x < width; ++x) PutIndex(out, (source[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F);
            break;
        case 8:
            for (int32_t x = 0; x < width; ++x) PutIndex(out, source[x]);
            break;
        case 16:
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t pixel = U16(source + 2 * x);
                PutColour(out, fBlue(pixel), fGreen(pixel), fRed(pixel));
            }
            break;
        case 24:
            for (int32_t x = 0; x < width; ++x) PutColour(out, source[3 * x], source[3 * x + 1], source[3 * x + 2]);
            break;
        case 32:
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t pixel = U32(source + 4 * x);
                PutColour(out, fBlue(pixel), fGreen(pixel), fRed(pixel));
            }
            break;
        default:
            break;
        }
    }

    // RLE8 or RLE4 data (length bytes) into indices (width x height, the
    // bottom row first). Runs and deltas that reach beyond the picture are
    // clipped; pixels no run reaches stay index 0. False when the data ends
    // before the picture is done and without an end-of-bitmap code.
    bool DecodeRle(const uint8_t* data, size_t length, uint8_t* indices) const {
        const bool four = fHeader.fCompression == kCompressionRle4;
        const int64_t width = fHeader.fWidth;
        const int64_t height = fHeader.fHeight;
        int64_t x = 0;
        int64_t y = 0;
        size_t at = 0;
        auto put = [&](int64_t column, uint8_t index) {
            if (column < width && y < height) indices[y * width + column] = index;
        };
        while (y < height) {
            if (length - at < 2) return false;
            const uint32_t count = data[at];
            const uint8_t value = data[at + 1];
            at += 2;
            if (count > 0) { // an encoded run
                for (uint32_t i = 0; i < count && x + i < width; ++i)
                    put(x + i, four ? static_cast<uint8_t>((i & 1) ? value & 0x0F : value >> 4) : value);
                x += count;
                continue;
            }
            if (value == 0) { // end of line
                x = 0;
                ++y;
            } else if (value == 1) { // end of bitmap
                return true;
            } else if (value == 2) { // delta
                if (length - at < 2) return false;
                x += data[at];
                y += data[at + 1];
                at += 2;
            } else { // an absolute run of value pixels, padded to a 16-bit boundary
                const size_t bytes = four ? (value + 1) / 2 : value;
                const size_t padded = (bytes + 1) & ~size_t(1);
                if (length - at < padded) return false;
                for (uint32_t i = 0; i < value && x + i < width; ++i) {
                    const uint8_t byte = data[at + (four ? i / 2 : i)];
                    put(x + i, four ? static_cast<uint8_t>((i & 1) ? byte & 0x0F : byte >> 4) : byte);
                }
                x += value;
                at += padded;
            }
        }
        return true; // the rows are full; what follows is not needed
    }

    const DibHeader& fHeader;
    const ImportCallbacks& fCallbacks;
    Channel fRed;
    Channel fGreen;
    Channel fBlue;
    bool fIndexRows = false;
    RowForm fForm = RowForm::kBgrx32;
    int32_t fOutBytes = 4;
    uint8_t fTable[1024] = {};
    int32_t fColoursInFile = 0;
};

bool ValidCallbacks(const ImportCallbacks& callbacks, const ImportOptions& options) {
    return callbacks.header != nullptr && (callbacks.row != nullptr || callbacks.rowDestination != nullptr) &&
           options.fDirectForm >= ImportOptions::Direct::kDefault &&
           options.fDirectForm <= ImportOptions::Direct::kBgrx32;
}

// A DIB whose header block (info header, masks, colour table: headerBytes
// bytes) and bits lie where the caller says.
ImageCodecResult DecodeDib(const uint8_t* header, size_t headerBytes, const uint8_t* bits, size_t bitsBytes,
                           const ImportCallbacks& callbacks, const ImportOptions& options) {
    if (!ValidCallbacks(callbacks, options)) return ImageCodecResult::kBadArgument;
    DibHeader h;
    ImageCodecResult result = ParseInfoHeader(header, headerBytes, &h);
    if (result != ImageCodecResult::kOk) return result;
    result = CheckCaps(h);
    if (result != ImageCodecResult::kOk) return result;
    const size_t tableStart = h.fHeaderBytes + h.fMaskBytes; // within headerBytes: checked by the parse
    Decoder decoder(h, callbacks, options);
    decoder.ReadColourTable(header + tableStart, headerBytes - tableStart);
    return decoder.Run(bits, bitsBytes);
}

ImageCodecResult DecodeFileBytes(const uint8_t* data, size_t size, const ImportCallbacks& callbacks,
                                 const ImportOptions& options) {
    if (data == nullptr) return ImageCodecResult::kBadArgument;
    if (size < kFileHeaderBytes + 4 || data[0] != 'B' || data[1] != 'M') return ImageCodecResult::kBadData;
    const uint64_t bitsOffset = U32(data + 10);
    if (bitsOffset > size) return ImageCodecResult::kBadData;
    // The header block runs from the info header up to the bits; the info
    // header and its masks must lie inside it.
    const uint8_t* header = data + kFileHeaderBytes;
    if (bitsOffset < kFileHeaderBytes + 4) return ImageCodecResult::kBadData;
    const size_t headerBytes = static_cast<size_t>(bitsOffset) - kFileHeaderBytes;
    return DecodeDib(header, headerBytes, data + bitsOffset, size - static_cast<size_t>(bitsOffset), callbacks,
                     options);
}

} // namespace

ImageCodecResult ImportBmpFile(const char* path, const ImportCallbacks& callbacks, const ImportOptions& options) {
    if (!ValidCallbacks(callbacks, options)) return ImageCodecResult::kBadArgument;
    std::vector<uint8_t> bytes;
    const ImageCodecResult read = ReadWholeImageFile(path, &bytes);
    if (read != ImageCodecResult::kOk) return read;
    return DecodeFileBytes(bytes.data(), bytes.size(), callbacks, options);
}

ImageCodecResult ImportBmpMemory(const void* data, size_t size, const ImportCallbacks& callbacks,
                                 const ImportOptions& options) {
    return DecodeFileBytes(static_cast<const uint8_t*>(data), size, callbacks, options);
}

ImageCodecResult MeasurePackedDib(const void* dib, size_t available, PackedDibLayout* layout) {
    if (dib == nullptr || layout == nullptr) return ImageCodecResult::kBadArgument;
    const auto* p = static_cast<const uint8_t*>(dib);
    DibHeader h;
    ImageCodecResult result = ParseInfoHeader(p, available, &h);
    if (result != ImageCodecResult::kOk) return result;
    result = CheckCaps(h);
    if (result != ImageCodecResult::kOk) return result;
    if (h.Paletted() && h.fTableEntries > 256) return ImageCodecResult::kBadData;
    if (h.fTableEntries > (uint64_t(1) << 24)) return ImageCodecResult::kBadData;
    const uint64_t tableBytes = h.fMaskBytes + h.fTableEntries * h.fEntryBytes;
    const uint64_t bitsBytes = h.Rle() ? h.fSizeImage : h.Stride() * uint64_t(h.fHeight);
    PackedDibLayout measured;
    measured.fHeaderBytes = h.fHeaderBytes;
    measured.fColourTableBytes = static_cast<size_t>(tableBytes);
    measured.fBitsOffset = static_cast<size_t>(h.fHeaderBytes + tableBytes);
    measured.fBitsBytes = static_cast<size_t>(bitsBytes);
    measured.fTotalBytes = static_cast<size_t>(h.fHeaderBytes + tableBytes + bitsBytes);
    *layout = measured;
    return ImageCodecResult::kOk;
}

ImageCodecResult ImportBmpPackedDib(const void* dib, size_t size, const ImportCallbacks& callbacks,
                                    const ImportOptions& options) {
    if (!ValidCallbacks(callbacks, options)) return ImageCodecResult::kBadArgument;
    PackedDibLayout layout;
    const ImageCodecResult measured = MeasurePackedDib(dib, size, &layout);
    if (measured != ImageCodecResult::kOk) return measured;
    if (layout.fBitsOffset > size) return ImageCodecResult::kBadData;
    const auto* p = static_cast<const uint8_t*>(dib);
    return DecodeDib(p, layout.fBitsOffset, p + layout.fBitsOffset, size - layout.fBitsOffset, callbacks, options);
}

ImageCodecResult ImportBmpDib(const void* header, size_t headerBytes, const void* bits, size_t bitsBytes,
                              const ImportCallbacks& callbacks, const ImportOptions& options) {
    if (header == nullptr || bits == nullptr) return ImageCodecResult::kBadArgument;
    return DecodeDib(static_cast<const uint8_t*>(header), headerBytes, static_cast<const uint8_t*>(bits), bitsBytes,
                     callbacks, options);
}

} // namespace plat
