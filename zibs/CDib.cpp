/*
 * Keeps a picture as one packed DIB block: a 40-byte header, the colour table, then rows stored
 * bottom row first and padded to four bytes. Blocks come from the image decoders or from a
 * compressed packet, and AttachBlock checks header and length before Refresh caches size and
 * depth. Pixel access, mirroring, rotation and drawing compute addresses from those cached fields,
 * so they must match the block at all times. Saving deflates the whole block into a nested chunk.
 * A drawing surface can be written as the same kind of packet without a CDib.
 */
#include "zibs/CDib.h"

#include "platform/Deflate.h"
#include "platform/DrawContext.h"
#include "platform/ImageCodec.h"
#include "zibs/BasePacket.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>
#include <vector>

namespace zibs {

namespace {

// Assembled byte by byte, lowest first, so the result depends neither on the machine's byte order
// nor on alignment: 28 00 00 00 (hex) gives 40.
uint32_t Get32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// A 40-byte header of the size and depth, everything else 0.
void MakeHeader(uint8_t* header, int32_t width, int32_t height, int32_t bitCount) {
    std::memset(header, 0, kDibHeaderSize);
    Put32(header, kDibHeaderSize);
    Put32(header + 4, static_cast<uint32_t>(width));
    Put32(header + 8, static_cast<uint32_t>(height));
    Put16(header + 12, 1);
    Put16(header + 14, static_cast<uint16_t>(bitCount));
}

// Null for a size of 0, which is what DibBlockSize gives for a refused header, for a size above
// the limit and when memory runs out, so callers need just one test. The zeroes also give row
// padding and unset colours a defined value.
std::unique_ptr<uint8_t[]> ZeroBlock(int64_t size) {
    if (size <= 0 || size > kMaxDibBytes) return nullptr;
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[static_cast<size_t>(size)]());
}

// Storage-row pixel access for 1, 4 and 8-or-more bits (x from the left).
uint32_t PixelAt(const uint8_t* row, int32_t x, int32_t bits) {
    // Bit 7 is the leftmost pixel: x = 10 lies in byte 1 and is shifted down by 7 - 2 = 5.
    if (bits == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    // The even pixel sits in the high half of the byte: x = 2 reads the high half of byte 1, x = 3
    // the low half.
    if (bits == 4) return (x & 1) ? row[x >> 1] & 0x0Fu : row[x >> 1] >> 4;
    return 0;
}
// Changes just the bits of this one pixel, so the neighbours sharing the byte keep their values
// and pixels may be set in any order.
void SetPixelAt(uint8_t* row, int32_t x, int32_t bits, uint32_t value) {
    if (bits == 1) {
        const auto mask = static_cast<uint8_t>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<uint8_t>(value ? row[x >> 3] | mask : row[x >> 3] & ~mask);
    } else if (bits == 4) {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | (value & 0x0F))
                    : static_cast<uint8_t>((b & 0x0F) | ((value & 0x0F) << 4));
    }
}

} // namespace

// The chunk's header holds the unpacked size n, its body the deflate stream. True needs both a
// completed stream and a chunk closed without a stream error.
bool WriteCompressedDibBlock(UURandomAccessStream& stream, const uint8_t* data, int32_t n) {
    PacketWriter block;
    block.Begin(stream, kCompressedBlockCode);
    stream.WriteLongs(&n, 1);
    block.EndHeader();
    plat::Deflater deflater;
    if (!deflater.Start()) return false;
    deflater.SetInput(data, static_cast<size_t>(n));
    uint8_t piece[1024];
    plat::CodecResult result = plat::CodecResult::kOk;
    // All the input was handed over at once, so each round just drains up to 1024 bytes of output
    // until the deflater reports its end. The stream test stops the work early once writing has
    // failed.
    while (result == plat::CodecResult::kOk && stream.IsGood()) {
        deflater.SetOutput(piece, sizeof piece);
        result = deflater.Deflate(true);
        stream.WriteBytes(piece, static_cast<int32_t>(sizeof piece - deflater.OutputLeft()));
    }
    const bool finished = result == plat::CodecResult::kStreamEnd && deflater.End();
    // block.End stands first in the test, so it also runs when the compression did not finish.
    return block.End() > 0 && finished;
}

// Unpacks in two steps, the 40 header bytes and then the rest, so a stored size that disagrees
// with the header is refused before the full block is allocated. The size argument is set on
// success only.
std::unique_ptr<uint8_t[]> ReadCompressedDibBlock(UURandomAccessStream& stream, int64_t parentEnd, size_t& size) {
    UUChunkReader chunk;
    const bool begun = chunk.Begin(stream, kCompressedBlockCode);
    // Just the parent's end offset is known here, not its reader, so the check that this chunk
    // lies inside the parent is made by hand.
    if (!begun || chunk.End() > parentEnd) return nullptr;
    int32_t count = 0;
    chunk.ReadHeaderLongs(&count, 1, 0);
    chunk.SeekData();
    // Fewer than 40 bytes could not hold the header, and the second fill below subtracts that
    // header size from count.
    if (!stream.IsGood() || count < kDibHeaderSize || count > kMaxDibBytes) return nullptr;

    plat::Inflater inflater;
    if (!inflater.Start()) return nullptr;
    uint8_t input[1024];
    bool ended = false;
    // Feeds the next piece of the body (at most 1024 bytes, never past the
    // packet); false when none is left.
    auto feed = [&]() {
        const int64_t left = chunk.End() - stream.Tell();
        const auto piece = static_cast<int32_t>(std::min<int64_t>(left, sizeof input));
        if (piece <= 0 || !stream.Read(input, piece)) return false;
        inflater.SetInput(input, static_cast<size_t>(piece));
        return true;
    };
    // Inflates exactly n bytes into out; false on damage or an early end.
    auto fill = [&](uint8_t* out, size_t n) {
        inflater.SetOutput(out, n);
        while (inflater.OutputLeft() > 0) {
            // Output still wanted after the deflate stream has ended means damage. New input is
            // fetched only when the last piece is used up, because feed overwrites the same
            // buffer.
            if (ended || (inflater.InputLeft() == 0 && !feed())) return false;
            const plat::CodecResult result = inflater.Inflate();
            if (result == plat::CodecResult::kStreamEnd) {
                ended = true;
            } else if (result != plat::CodecResult::kOk && result != plat::CodecResult::kNoProgress) {
                // Reached for real errors only: kNoProgress goes round the loop again, where more
                // input is fed if none is left.
                return false;
            }
        }
        return true;
    };
    uint8_t header[kDibHeaderSize];
    // An 8-bit picture 5 wide and 2 high must have count = 40 + 1024 + 2 * 8 = 1080. A refused
    // header gives 0, which never equals a count of 40 or more.
    if (!fill(header, sizeof header) || DibBlockSize(header) != count) return nullptr;
    std::unique_ptr<uint8_t[]> block = ZeroBlock(count);
    if (!block) return nullptr;
    std::memcpy(block.get(), header, sizeof header);
    if (!fill(block.get() + kDibHeaderSize, static_cast<size_t>(count - kDibHeaderSize))) return nullptr;
    // The stream must end exactly here: a further byte means damage.
    uint8_t extra;
    // The last picture byte can come out before the inflater reports the end, so it runs on with
    // room for one spare byte that has to stay unused.
    while (!ended) {
        inflater.SetOutput(&extra, 1);
        if (inflater.InputLeft() == 0 && !feed()) return nullptr;
        const plat::CodecResult result = inflater.Inflate();
        if (inflater.OutputLeft() == 0) return nullptr;
        if (result == plat::CodecResult::kStreamEnd) {
            ended = true;
        } else if (result != plat::CodecResult::kOk && result != plat::CodecResult::kNoProgress) {
            return nullptr;
        }
    }
    size = static_cast<size_t>(count);
    return block;
}

// --- Module functions -------------------------------------------------------------

int32_t DibRowBytes(int32_t width, int32_t bitCount) {
    // Rows are computed from the low 16 bits of the width. IsValidDibHeader accepts at most 32767,
    // so for an accepted header the cast changes nothing.
    const int32_t w = static_cast<int16_t>(width);
    int32_t bytes;
    switch (static_cast<int16_t>(bitCount)) {
    case 1: bytes = w / 8 + (w % 8 != 0 ? 1 : 0); break;
    case 4: bytes = w / 2 + w % 2; break;
    case 8: bytes = w; break;
    case 16: bytes = 2 * w; break;
    case 24: bytes = 3 * w; break;
    case 32: bytes = 4 * w; break;
    default: return 0;
    }
    // Rounds up to a multiple of 4: a 24-bit row of 5 pixels has 15 bytes and takes 16, a 1-bit
    // row of 10 pixels has 2 and takes 4.
    return (bytes + 3) & ~3;
}

// Bytes between the header and the first pixel row. Indexed depths have four bytes for each of
// their 2, 16 or 256 colours, and 16 and 32 bits set 12 bytes aside. Block sizes and pixel
// addresses both depend on this value, so they have to change together.
int32_t DibColorTableSize(int32_t bitCount) {
    switch (bitCount) {
    case 1: return 8;
    case 4: return 64;
    case 8: return 1024;
    case 16:
    case 32: return 12;
    default: return 0;
    }
}

// The caller must supply 40 readable bytes. Heights are read as signed numbers, so the negative
// height that marks a top-down DIB is refused, and the rest of the code can rely on the bottom row
// coming first.
bool IsValidDibHeader(const uint8_t* header) {
    if (header == nullptr || Get32(header) != kDibHeaderSize || Get16(header + 12) != 1) return false;
    const auto width = static_cast<int32_t>(Get32(header + 4));
    const auto height = static_cast<int32_t>(Get32(header + 8));
    const int32_t bits = Get16(header + 14);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    // Widths beyond the 16-bit row arithmetic are refused, as is compression.
    if (width < 1 || height < 1 || width > 32767 || height > plat::kMaxImageSide) return false;
    // Multiplied in 64 bits so that two large sides cannot overflow before they are compared with
    // the limit.
    if (int64_t{width} * height > plat::kMaxImagePixels || Get32(header + 16) != 0) return false;
    return true;
}

// Doubles as the validity test, since a refused header gives 0. A 24-bit picture of 10 by 3 has
// rows of 30 bytes padded to 32, so its size is 40 + 0 + 3 * 32 = 136.
int64_t DibBlockSize(const uint8_t* header) {
    if (!IsValidDibHeader(header)) return 0;
    const auto width = static_cast<int32_t>(Get32(header + 4));
    const auto height = static_cast<int32_t>(Get32(header + 8));
    const int32_t bits = Get16(header + 14);
    return kDibHeaderSize + DibColorTableSize(bits) + int64_t{DibRowBytes(width, bits)} * height;
}

// The colour table must follow the header in memory. Returns the number of colours (2, 16 or 256),
// or 0 with a cleared palette for direct-colour depths and refused headers.
int32_t CreateDibPalette(const uint8_t* header, MMPalette256& palette) {
    palette = MMPalette256{};
    if (!IsValidDibHeader(header)) return 0;
    const int32_t bits = Get16(header + 14);
    if (bits > 8) return 0;
    const int32_t count = 1 << bits;
    const uint8_t* table = header + kDibHeaderSize;
    for (int32_t i = 0; i < count; ++i) {
        // Table entries hold blue, green, red and an unused byte, hence the reversed offsets.
        palette.fEntries[i] = MMRGB::MMRGBFromValues(table[4 * i + 2], table[4 * i + 1], table[4 * i]);
    }
    return count;
}

// --- CDib -------------------------------------------------------------------------

bool CDib::AttachBlock(std::unique_ptr<unsigned char[]> block, size_t size) {
    // A null block or one too short for a header needs 0 bytes here and is refused below without
    // its header being read. A block longer than its header calls for is accepted.
    const int64_t needed = block && size >= kDibHeaderSize ? DibBlockSize(block.get()) : 0;
    // An unusable block becomes null instead of causing an early return, so the former picture is
    // replaced in either case and the result is false.
    if (needed <= 0 || static_cast<uint64_t>(needed) > size) block.reset();
    HandleOrPtr::AttachBlock(std::move(block), size);
    Refresh();
    return HasPicture();
}

// Copies the size and depth out of the block's header, or zeroes them when there is no block. Has
// to follow every attach or free, because Pixels and GetRow take their offsets and limits from
// these fields.
void CDib::Refresh() {
    const uint8_t* header = Lock();
    if (header == nullptr) {
        fWidth = fHeight = 0;
        fBitCount = 0;
        return;
    }
    fWidth = static_cast<int32_t>(Get32(header + 4));
    fHeight = static_cast<int32_t>(Get32(header + 8));
    fBitCount = static_cast<int16_t>(Get16(header + 14));
}

bool CDib::SetBrightness(int32_t value) {
    // A value out of range is pulled to the nearest limit, so 130 is kept as 100 and the call
    // still succeeds. Only the setting changes, not the pixels.
    fBrightness = std::clamp(value, 0, 100);
    return true;
}

bool CDib::SetContrast(int32_t value) {
    fContrast = std::clamp(value, 0, 100);
    return true;
}

// For 24-bit pictures the table is empty, so this address is already that of the first pixel row.
const uint8_t* CDib::ColorTable() const {
    const uint8_t* header = Lock();
    return header == nullptr ? nullptr : header + kDibHeaderSize;
}

// Points at the bottom row of the picture and can be written through, although the method is
// const.
uint8_t* CDib::Pixels() const {
    uint8_t* header = Lock();
    return header == nullptr ? nullptr : header + kDibHeaderSize + DibColorTableSize(fBitCount);
}

// Takes y from the top of the picture. Rows of 8 and 24 bits are copied as stored, while 1- and
// 4-bit rows are spread to one index per byte, so the buffer then needs fWidth bytes. Depths of 16
// and 32 bits are refused.
bool CDib::GetRow(int32_t y, uint8_t* buffer) const {
    uint8_t* pixels = Pixels();
    if (pixels == nullptr || buffer == nullptr || y < 0 || y >= fHeight) return false;
    if (fBitCount == 16 || fBitCount == 32) return false;
    // Turns the row round for bottom-up storage: with a height of 10, y = 0 is stored row 9.
    const uint8_t* row = pixels + int64_t{fHeight - 1 - y} * RowBytes();
    if (fBitCount == 8 || fBitCount == 24) {
        std::memcpy(buffer, row, static_cast<size_t>(PixelRowBytes()));
        return true;
    }
    for (int32_t x = 0; x < fWidth; ++x) buffer[x] = static_cast<uint8_t>(PixelAt(row, x, fBitCount));
    return true;
}

// The buffer needs room for DibColorTableSize, at most 1024 bytes. A 24-bit picture copies nothing
// and still gives true.
bool CDib::CopyColorTable(uint8_t* buffer) const {
    const uint8_t* table = ColorTable();
    if (table == nullptr || buffer == nullptr) return false;
    std::memcpy(buffer, table, static_cast<size_t>(DibColorTableSize(fBitCount)));
    return true;
}

bool CDib::MirrorHorizontal() {
    uint8_t* pixels = Pixels();
    if (pixels == nullptr) return false;
    const int32_t rowBytes = RowBytes();
    if (fBitCount >= 8) {
        // Whole pixels of n bytes are exchanged, so the order of the colour bytes inside each one
        // stays. The middle pixel of an odd width is left alone.
        const int32_t n = fBitCount / 8;
        for (int32_t y = 0; y < fHeight; ++y) {
            uint8_t* row = pixels + int64_t{y} * rowBytes;
            for (int32_t a = 0, b = fWidth - 1; a < b; ++a, --b) {
                std::swap_ranges(row + a * n, row + a * n + n, row + b * n);
            }
        }
        return true;
    }
    // Pixels below 8 bits share bytes, and reversing bytes would go wrong at the row's end: a
    // 1-bit row of 10 pixels has 6 unused bits in byte 1 that would land on the left. Each row is
    // therefore spread to one index per byte first.
    std::vector<uint8_t> unpacked(static_cast<size_t>(fWidth));
    for (int32_t y = 0; y < fHeight; ++y) {
        uint8_t* row = pixels + int64_t{y} * rowBytes;
        for (int32_t x = 0; x < fWidth; ++x) unpacked[static_cast<size_t>(x)] = static_cast<uint8_t>(PixelAt(row, x, fBitCount));
        // The row is packed again from bit 7 on; bits past the last pixel are 0.
        std::memset(row, 0, static_cast<size_t>(rowBytes));
        for (int32_t x = 0; x < fWidth; ++x) SetPixelAt(row, x, fBitCount, unpacked[static_cast<size_t>(fWidth - 1 - x)]);
    }
    return true;
}

bool CDib::MirrorVertical() {
    uint8_t* pixels = Pixels();
    if (pixels == nullptr) return false;
    const int32_t rowBytes = RowBytes();
    // Exchanges rows from the outside in: for a height of 5, rows 0 and 4, then 1 and 3, while row
    // 2 stays. Storage order makes no difference here.
    for (int32_t i = 0; i < fHeight / 2; ++i) {
        std::swap_ranges(pixels + int64_t{i} * rowBytes, pixels + int64_t{i + 1} * rowBytes,
                         pixels + int64_t{fHeight - 1 - i} * rowBytes);
    }
    return true;
}

// A half turn is two mirrorings in place. Quarter turns swap width and height, which changes the
// row padding and often the block's size, so they build a new block.
bool CDib::Rotate(int32_t angle) {
    switch (static_cast<int16_t>(angle)) {
    case 0:
    case 360: return true;
    case 180: return MirrorHorizontal() && MirrorVertical();
    case 90:
    case 270: break;
    default: return false;
    }
    const uint8_t* header = Lock();
    if (header == nullptr) return false;
    const int32_t w = fWidth, h = fHeight, bits = fBitCount;
    uint8_t newHeader[kDibHeaderSize];
    std::memcpy(newHeader, header, sizeof newHeader);
    Put32(newHeader + 4, static_cast<uint32_t>(h));
    Put32(newHeader + 8, static_cast<uint32_t>(w));
    // Clears the stored image byte count, which would describe the old shape. A 24-bit picture of
    // 5 by 3 has 3 * 16 = 48 pixel bytes, but 5 * 12 = 60 after a quarter turn.
    Put32(newHeader + 20, 0);
    // Checks the exchanged sides as well: a height above 32767 is not allowed as a width, so the
    // size is 0, no block is made and the picture stays unchanged.
    const int64_t size = DibBlockSize(newHeader);
    std::unique_ptr<uint8_t[]> block = ZeroBlock(size);
    if (!block) return false;
    const int32_t table = DibColorTableSize(bits);
    std::memcpy(block.get(), newHeader, sizeof newHeader);
    std::memcpy(block.get() + kDibHeaderSize, header + kDibHeaderSize, static_cast<size_t>(table));
    const uint8_t* from = Pixels();
    uint8_t* to = block.get() + kDibHeaderSize + table;
    const int32_t fromRow = DibRowBytes(w, bits);
    const int32_t toRow = DibRowBytes(h, bits);
    const int32_t n = bits / 8;
    // Rows run in storage order, so y = 0 is the bottom one. In a picture 3 wide and 2 high, a
    // turn by 90 moves the bottom-left pixel (0, 0) to column 1 of row 0, now the bottom-right
    // corner: a counter-clockwise quarter turn.
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = from + int64_t{y} * fromRow;
        for (int32_t x = 0; x < w; ++x) {
            // 90: (x, y) -> column h - 1 - y of row x; 270: column y of row w - 1 - x.
            const int32_t column = angle == 90 ? h - 1 - y : y;
            uint8_t* target = to + int64_t{angle == 90 ? x : w - 1 - x} * toRow;
            if (bits >= 8) {
                std::memcpy(target + column * n, row + x * n, static_cast<size_t>(n));
            } else {
                SetPixelAt(target, column, bits, PixelAt(row, x, bits));
            }
        }
    }
    // Attached only after the copying, because the header and source pointers still refer to the
    // old block until then.
    HandleOrPtr::AttachBlock(std::move(block), static_cast<size_t>(size));
    Refresh();
    return true;
}

// The copy has a block of its own, cut to the size its header calls for. Null when there is no
// picture or no memory.
CDibPtr CDib::Duplicate() const {
    const uint8_t* header = Lock();
    if (header == nullptr) return nullptr;
    const int64_t size = DibBlockSize(header);
    std::unique_ptr<uint8_t[]> block = ZeroBlock(size);
    if (!block) return nullptr;
    std::memcpy(block.get(), header, static_cast<size_t>(size));
    CDibPtr copy(NewEmpty());
    if (!copy || !copy->AttachBlock(std::move(block), static_cast<size_t>(size))) return nullptr;
    // Brightness and contrast live outside the block, so they have to be copied separately.
    copy->fBrightness = fBrightness;
    copy->fContrast = fContrast;
    return copy;
}

// Call this before changing a picture that others may hold, since the mirror methods work in
// place. The pointer comes by value, so callers should move theirs in: one they keep counts as
// another use and forces a copy. Null in gives null out.
CDibPtr CDib::MakeUnique(CDibPtr dib) {
    if (!dib || dib->Uses() == 1) return dib;
    return dib->Duplicate(); // dib's use is released as it goes out of scope
}

bool CDib::StretchTo(plat::DrawContext& dc, const Box& box) const {
    const uint8_t* header = Lock();
    if (header == nullptr || fBitCount == 16) return false;
    // A top-down copy in a form the context draws: indices with their
    // palette, or blue-green-red(-x) rows.
    const bool indexed = fBitCount <= 8;
    const int32_t bytes = indexed ? 1 : fBitCount / 8;
    // Indexed pictures are drawn with one byte per pixel whatever their stored depth: a 4-bit row
    // of 5 pixels takes 4 bytes in the block but 8 here.
    const int32_t stride = (fWidth * bytes + 3) & ~3;
    std::vector<uint8_t> image(static_cast<size_t>(stride) * static_cast<size_t>(fHeight));
    for (int32_t y = 0; y < fHeight; ++y) {
        uint8_t* row = image.data() + static_cast<size_t>(y) * stride;
        if (fBitCount == 32) {
            // GetRow refuses 32-bit pictures, so their rows are turned round and copied here.
            std::memcpy(row, Pixels() + int64_t{fHeight - 1 - y} * RowBytes(), static_cast<size_t>(4 * fWidth));
        } else {
            GetRow(y, row);
        }
    }
    plat::PaletteEntry palette[plat::kPaletteSize] = {};
    MMPalette256 table;
    // Leaves the table cleared for direct-colour depths, and the draw call below then gets no
    // palette at all.
    CreateDibPalette(header, table);
    for (int i = 0; i < plat::kPaletteSize; ++i) {
        palette[i] = plat::PaletteEntry{table.fEntries[i].fBlue, table.fEntries[i].fGreen, table.fEntries[i].fRed, 0};
    }
    plat::PixelImage pixels{image.data(), fWidth, fHeight, stride, indexed ? 8 : fBitCount};
    return dc.StretchPixels(pixels, indexed ? palette : nullptr, plat::Box{0, 0, fWidth, fHeight}, box.AsRECT());
}

CDib* CDib::NewEmpty() const {
    return new (std::nothrow) CDib;
}

int32_t CDib::Write(UURandomAccessStream& stream) const {
    return WritePacket(stream, PacketFieldWidth::k32);
}

bool CDib::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    return ReadPacket(stream, parent, PacketFieldWidth::k32);
}

// The width affects brightness and contrast only; the count is 32 bits in both forms. Nothing in
// the packet tells which form was used, so ReadPacket must be given the same width.
int32_t CDib::WritePacket(UURandomAccessStream& stream, PacketFieldWidth width) const {
    PacketWriter packet;
    packet.Begin(stream, kCDibCode);
    const uint8_t* header = Lock();
    // Without a picture the count is 0 and no block follows, which ReadPacket accepts as an empty
    // picture.
    const int64_t size = header != nullptr ? DibBlockSize(header) : 0;
    if (width == PacketFieldWidth::k16) {
        const int16_t settings[2] = {static_cast<int16_t>(fBrightness), static_cast<int16_t>(fContrast)};
        stream.WriteShorts(settings, 2);
    } else {
        const int32_t settings[2] = {fBrightness, fContrast};
        stream.WriteLongs(settings, 2);
    }
    const int32_t count = static_cast<int32_t>(size);
    stream.WriteLongs(&count, 1);
    // The failure is put into the stream's error state, because this method reports only a length.
    if (size > 0 && !WriteCompressedDibBlock(stream, header, static_cast<int32_t>(size))) stream.SetError(kUUErrorMemory);
    // No EndHeader: every field, the block included, belongs to the header.
    return packet.End();
}

bool CDib::ReadPacket(UURandomAccessStream& stream, const UUChunkReader* parent, PacketFieldWidth width) {
    UUChunkReader chunk;
    // A chunk that cannot be begun is refused before the object is touched, so its present picture
    // and settings survive.
    if (!chunk.Begin(stream, kCDibCode, parent)) {
        chunk.Skip();
        return false;
    }
    // The old picture goes before the new one is read, so a read that fails from here on leaves
    // the object empty.
    HandleOrPtr::Free();
    Refresh();
    // Defaults for fields past the end of a shorter stored header: middle settings and no picture.
    int32_t fields[3] = {50, 50, 0};
    if (width == PacketFieldWidth::k16) {
        int16_t settings[2] = {50, 50};
        chunk.ReadHeaderShorts(&settings[0], 1, 50);
        chunk.ReadHeaderShorts(&settings[1], 1, 50);
        fields[0] = settings[0];
        fields[1] = settings[1];
    } else {
        chunk.ReadHeaderLongs(&fields[0], 1, 50);
        chunk.ReadHeaderLongs(&fields[1], 1, 50);
    }
    chunk.ReadHeaderLongs(&fields[2], 1, 0);
    fBrightness = fields[0];
    fContrast = fields[1];
    bool ok = stream.IsGood();
    // Only tested for being nonzero. The true size comes from the compressed block, which lets
    // WriteBitmapAsDib store a plain 1 here.
    if (ok && fields[2] != 0) {
        size_t size = 0;
        std::unique_ptr<uint8_t[]> block = ReadCompressedDibBlock(stream, chunk.End(), size);
        ok = block != nullptr && AttachBlock(std::move(block), size);
    }
    // Runs after a failed block too, so the skip over the packet does not depend on how far the
    // unpacking got.
    chunk.Skip();
    return ok && stream.IsGood();
}

// --- Loading ----------------------------------------------------------------------

namespace {

// The import of one picture file into a packed DIB: the header callback
// makes the block, the row callback stores each row, top row last.
struct DibImport {
    int32_t fBits = 0; // as stored in the CDib
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int32_t fRowBytes = 0;
    int32_t fSourceBytes = 0; // bytes of a delivered pixel
    int64_t fSize = 0;
    std::unique_ptr<uint8_t[]> fBlock;
    uint8_t* fPixels = nullptr;
    // Borrowed from the caller's rules, which must outlive the import. Stays null when the picture
    // comes from memory.
    const std::function<void(int32_t, int32_t)>* fProgress = nullptr;

    static bool Header(void* context, const plat::ImageInfo& info) {
        auto& self = *static_cast<DibImport*>(context);
        // Indexed rows keep their depth, 32-bit pictures delivered with four bytes per pixel stay
        // 32, and the rest become 24, a 16-bit BMP among them.
        const int32_t bits = info.fRowForm == plat::RowForm::kIndex8 ? info.fBitsPerPixel
                             : info.fBitsPerPixel == 32 && info.fRowForm == plat::RowForm::kBgrx32 ? 32
                                                                                                   : 24;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
        uint8_t header[kDibHeaderSize];
        MakeHeader(header, info.fWidth, info.fHeight, bits);
        // Sides beyond the limits give size 0, so no block is made and the callback answers false.
        self.fSize = DibBlockSize(header);
        self.fBlock = ZeroBlock(self.fSize);
        if (!self.fBlock) return false;
        std::memcpy(self.fBlock.get(), header, sizeof header);
        // 4 << bits gives 8, 64 or 1024 bytes, the table sizes for 1, 4 and 8 bits. Without a
        // delivered table the colours stay zero, which is black.
        if (bits <= 8 && info.fColourTable != nullptr) {
            std::memcpy(self.fBlock.get() + kDibHeaderSize, info.fColourTable, static_cast<size_t>(4 << bits));
        }
        self.fBits = bits;
        self.fWidth = info.fWidth;
        self.fHeight = info.fHeight;
        self.fRowBytes = DibRowBytes(info.fWidth, bits);
        // The width cannot be 0 here, because such a header would have produced no block above.
        self.fSourceBytes = info.fRowBytes / info.fWidth;
        self.fPixels = self.fBlock.get() + kDibHeaderSize + DibColorTableSize(bits);
        return true;
    }

    // rowIndex counts from the top, so in a picture 100 high index 0 is stored as row 99. The
    // range check keeps a bad index from writing outside the block.
    static bool Row(void* context, int32_t rowIndex, uint8_t* data) {
        auto& self = *static_cast<DibImport*>(context);
        if (rowIndex < 0 || rowIndex >= self.fHeight) return false;
        uint8_t* row = self.fPixels + int64_t{self.fHeight - 1 - rowIndex} * self.fRowBytes;
        if (self.fBits < 8) {
            // Indices arrive one per byte and are packed to the stored depth.
            for (int32_t x = 0; x < self.fWidth; ++x) SetPixelAt(row, x, self.fBits, data[x]);
        } else if (self.fBits == 8) {
            std::memcpy(row, data, static_cast<size_t>(self.fWidth));
        } else if (self.fBits == 32) {
            std::memcpy(row, data, static_cast<size_t>(4 * self.fWidth));
        } else if (self.fSourceBytes == 3) {
            std::memcpy(row, data, static_cast<size_t>(3 * self.fWidth));
        } else {
            // Four bytes per pixel come in and three are stored, which drops the unused fourth.
            for (int32_t x = 0; x < self.fWidth; ++x) std::memcpy(row + 3 * x, data + 4 * x, 3);
        }
        // Both tests are needed: the pointer may be null, and calling an empty std::function
        // throws.
        if (self.fProgress != nullptr && *self.fProgress) (*self.fProgress)(rowIndex + 1, self.fHeight);
        return true;
    }

    // Hands the finished block to the picture, so it can succeed once per import. On failure the
    // picture is emptied, so a caller never mistakes the old one for the new.
    bool Finish(plat::ImageCodecResult result, CDib& dib) {
        if (result != plat::ImageCodecResult::kOk || !fBlock) {
            dib.AttachBlock(nullptr, 0);
            return false;
        }
        return dib.AttachBlock(std::move(fBlock), static_cast<size_t>(fSize));
    }

    // The callbacks carry this object's address, so it must stay where it is until the decoder
    // returns.
    plat::ImportCallbacks Callbacks() {
        plat::ImportCallbacks callbacks;
        callbacks.context = this;
        callbacks.header = DibImport::Header;
        callbacks.row = DibImport::Row;
        return callbacks;
    }
};

bool ImportJpegInto(CDib& dib, const char* path, const PictureFileRules& rules) {
    DibImport import;
    import.fProgress = &rules.fProgress;
    plat::ImportOptions options;
    options.fDirectForm = plat::ImportOptions::Direct::kBgr24;
    options.fJpegScaleDenominator = rules.fJpegScaleDenominator;
    options.fJpegMinLongSide = rules.fJpegMinLongSide;
    return import.Finish(plat::ImportJpegFile(path, import.Callbacks(), options), dib);
}

// Direct BMP rows arrive as blue-green-red-x; the header callback keeps
// 32-bit pictures so and makes 16- and 24-bit ones 24-bit.
plat::ImportOptions BmpOptions() {
    plat::ImportOptions options;
    options.fDirectForm = plat::ImportOptions::Direct::kBgrx32;
    return options;
}

} // namespace

// Folder and name are joined as they are, so the folder has to end with its separator.
CDibPtr JPEGtoCDibImporter::Import(const char* folder, const char* name) {
    if (folder == nullptr || name == nullptr) return nullptr;
    const std::string path = std::string(folder) + name;
    CDibPtr dib(new (std::nothrow) CDib);
    if (!dib || !ImportJpegInto(*dib, path.c_str(), PictureFileRules())) return nullptr;
    return dib;
}

bool LoadPictureInto(CDib& dib, const char* path, const PictureFileRules& rules) {
    if (path == nullptr) {
        // Empties the picture just as a failed import does, so false means the same to the caller
        // either way.
        dib.AttachBlock(nullptr, 0);
        return false;
    }
    const std::string text(path);
    const size_t slash = text.rfind('/');
    // The extension is looked for in the last path component only, so a dot in a folder name does
    // not count: "a.jpg/pic" has none.
    const std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    // Case is ignored, so ".JPG" matches. Any other extension, or none, goes to the BMP reader.
    if (strcasecmp(extension.c_str(), ".jpg") == 0 ||
        (rules.fFotIsJpeg && strcasecmp(extension.c_str(), ".fot") == 0)) {
        return ImportJpegInto(dib, path, rules);
    }
    DibImport import;
    import.fProgress = &rules.fProgress;
    return import.Finish(plat::ImportBmpFile(path, import.Callbacks(), BmpOptions()), dib);
}

bool LoadBitmapFileImageInto(CDib& dib, const void* data, size_t size) {
    DibImport import;
    return import.Finish(plat::ImportBmpMemory(data, size, import.Callbacks(), BmpOptions()), dib);
}

CDibPtr LoadPictureFile(const char* path) {
    CDibPtr dib(new (std::nothrow) CDib);
    if (!dib || !LoadPictureInto(*dib, path, PictureFileRules())) return nullptr;
    return dib;
}

// Packs the surface's pixels into a temporary block and writes it in the 32-bit field form that
// CDib::Read takes. Returns 0 with nothing written when the surface gives no bitmap, its size or
// depth is refused, or memory runs out.
int32_t WriteBitmapAsDib(UURandomAccessStream& stream, MMSurface& surface) {
    MMBitmap bitmap;
    if (!surface.GetBitmap(bitmap) || bitmap.fPixelBase == nullptr) return 0;
    const int32_t bits = bitmap.fBitsPerPixel;
    const int32_t width = bitmap.fBounds.Width();
    const int32_t height = bitmap.fBounds.Height();
    uint8_t header[kDibHeaderSize];
    MakeHeader(header, width, height, bits);
    const int64_t size = DibBlockSize(header);
    std::unique_ptr<uint8_t[]> block = ZeroBlock(size);
    if (!block) return 0;
    std::memcpy(block.get(), header, sizeof header);
    if (bits == 8) {
        if (auto* drawing = dynamic_cast<MMDrawingSurface*>(&surface)) {
            // Copies 256 entries of four bytes as they lie in memory, so the palette's entry
            // layout must match the DIB colour table's.
            std::memcpy(block.get() + kDibHeaderSize, drawing->Palette().fEntries, 1024);
        }
    }
    uint8_t* pixels = block.get() + kDibHeaderSize + DibColorTableSize(bits);
    const int32_t rowBytes = DibRowBytes(width, bits);
    // The bitmap's bounds need not start at 0, so the source address adds fLeft and fTop. The top
    // row goes last in the block, and the row padding keeps its zeroes.
    for (int32_t y = 0; y < height; ++y) {
        std::memcpy(pixels + int64_t{height - 1 - y} * rowBytes,
                    bitmap.PixelAddress(bitmap.fBounds.fLeft, bitmap.fBounds.fTop + y),
                    static_cast<size_t>(width) * static_cast<size_t>(bits / 8));
    }
    PacketWriter packet;
    packet.Begin(stream, kCDibCode);
    // Middle brightness and contrast, then a nonzero count to say that a block follows.
    const int32_t fields[3] = {50, 50, 1};
    stream.WriteLongs(fields, 3);
    WriteCompressedDibBlock(stream, block.get(), static_cast<int32_t>(size));
    return packet.End();
}

} // namespace zibs
