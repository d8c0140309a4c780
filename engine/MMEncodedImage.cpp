/*
 * Packs 8-bit and 32-bit bitmaps into a block that stores only their opaque pixels, and checks,
 * hit-tests, draws and byte-swaps such blocks. A block starts with 16-bit offsets: one per row to
 * its run list, then one per row to its pixels, plus a last one for the end of all pixels. The run
 * lists follow, then the pixels. A run list holds byte lengths that alternate between transparent
 * and opaque, transparent first. Encode writes this layout, and WalkRuns is the shared reader that
 * turns a column into a position among the row's stored pixels.
 */
#include "engine/MMEncodedImage.h"

#include "engine/MMBitmap.h"
#include "engine/MMBlit.h"

#include <algorithm>
#include <cstring>

namespace {

// A block's offsets are 16-bit: a block is smaller than this.
constexpr int64_t kBlockLimit = 65536;
// The size computation refuses a row of more run and pixel bytes.
constexpr int64_t kRowLimit = 1024;

// The index counts 16-bit words, not bytes. Copying with memcpy avoids any demand on the block's
// alignment, and the value is taken in the machine's byte order.
uint16_t Word(const uint8_t* block, int64_t index) {
    uint16_t value;
    std::memcpy(&value, block + 2 * index, 2);
    return value;
}

void PutWord(uint8_t* block, int64_t index, uint16_t value) {
    std::memcpy(block + 2 * index, &value, 2);
}

// The byte count of the tables of an image of height rows.
constexpr int64_t TableBytes(int64_t height) {
    // There are height run offsets and height + 1 pixel offsets of two bytes each: 3 rows need 7
    // words, or 14 bytes.
    return 4 * height + 2;
}

// The bytes a run of n pixels takes in a run list: n = 0 takes one.
constexpr int64_t RunBytes(int64_t n) {
    // Each full 255 that is followed by more pixels costs two bytes, the 255 and a zero run of the
    // other kind. So 255 pixels take 1 byte, 256 take 3 and 511 take 5.
    return n == 0 ? 1 : (n - 1) / 255 * 2 + 1;
}

// Whether the pixel at p is transparent: index 0, or transparency 255.
bool IsTransparent(const uint8_t* p, int64_t bytesPerPixel) {
    // Only full transparency counts. A partly transparent 32-bit pixel is stored as opaque, with
    // its transparency byte, for the kernel to blend.
    return bytesPerPixel == 1 ? p[0] == 0 : p[3] == kMMClear;
}

// The encodable bitmaps: 8 or 32 bits whose counts agree with the depth
// code, not empty, with pixels.
bool CanEncode(const MMBitmap& bitmap) {
    if (bitmap.fDepthCode != kMMDepth8 && bitmap.fDepthCode != kMMDepth32) return false;
    return bitmap.IsValid();
}

// The length of the maximal run of pixels of one kind (transparent or not)
// starting at column x of a row.
int64_t RunLength(const MMBitmap& bitmap, int32_t row, int64_t x, int64_t width, bool transparent) {
    const int64_t bytesPerPixel = bitmap.fBytesPerPixel;
    const uint8_t* p = bitmap.PixelAddress(static_cast<int32_t>(bitmap.fBounds.fLeft + x), row);
    // The result is 0 only when the pixel at x is of the other kind. The encoder's loops meet that
    // only at column 0 of a row that begins opaque; later runs start where the kind changed, so
    // they have at least one pixel and the loops advance.
    int64_t n = 0;
    while (x + n < width && IsTransparent(p + n * bytesPerPixel, bytesPerPixel) == transparent) ++n;
    return n;
}

// Walks one row's runs from the row's start: calls visit(kind, column, n,
// pixelIndex) for each run, where pixelIndex counts the opaque pixels before
// it, until the runs reach `until` columns or the run list reaches `limit`
// bytes. Returns the column reached.
template <class Visit>
int64_t WalkRuns(const uint8_t* block, int64_t position, int64_t limit, int64_t until, Visit&& visit) {
    int64_t column = 0;
    int64_t pixels = 0;
    bool transparent = true;
    // Zero-length runs do not advance the column, so it is the limit that ends a list of zeros.
    // The last run is not trimmed: the column returned can lie beyond `until`, and visitors must
    // cut the run themselves.
    while (column < until && position < limit) {
        const int64_t n = block[position++];
        // A run that visit refuses is not counted: the column returned is the one where that run
        // starts.
        if (!visit(transparent, column, n, pixels)) return column;
        if (!transparent) pixels += n;
        column += n;
        transparent = !transparent;
    }
    return column;
}

} // namespace

// ----------------------------------------------------------------------------
// Validation and access

bool MMEncodedImage::IsValid() const {
    if (!MMImageDescription::IsValid() || fBlock == nullptr) return false;
    if (fDepthCode != kMMDepth8 && fDepthCode != kMMDepth32) return false;
    const int64_t width = int64_t{fBounds.fRight} - fBounds.fLeft;
    const int64_t height = int64_t{fBounds.fBottom} - fBounds.fTop;
    const int64_t bytesPerPixel = fBytesPerPixel;
    const int64_t tables = TableBytes(height);
    const int64_t size = fBlockBytes;
    if (tables >= kBlockLimit || tables > size) return false;
    const int64_t pixelStart = Word(fBlock, height);
    const int64_t end = Word(fBlock, 2 * height);
    // The block may be larger than its contents, but the contents may not reach past it.
    if (end > size) return false;

    // The tables first, so that every run list read below lies in the block.
    if (pixelStart > end) return false;
    for (int64_t r = 0; r < height; ++r) {
        const int64_t runStart = Word(fBlock, r);
        // Run offsets must rise strictly, because even an empty row would need a run byte, and the
        // first list must start behind the tables. Pixel offsets may repeat, as a wholly
        // transparent row stores no pixels.
        if (r == 0 ? runStart < tables : runStart <= Word(fBlock, r - 1)) return false;
        if (Word(fBlock, height + r + 1) < Word(fBlock, height + r)) return false;
    }
    if (Word(fBlock, height - 1) >= pixelStart) return false;

    for (int64_t r = 0; r < height; ++r) {
        // A list ends where the next one starts. The last may be followed by padding before the
        // pixels, which goes unread because the walk stops at the full width.
        const int64_t runEnd = r + 1 < height ? Word(fBlock, r + 1) : pixelStart;
        int64_t opaque = 0;
        const int64_t reached = WalkRuns(fBlock, Word(fBlock, r), runEnd, width,
                                         [&](bool transparent, int64_t, int64_t n, int64_t) {
                                             if (!transparent) opaque += n;
                                             return true;
                                         });
        // The runs must end exactly at the row's width; a list that falls short or runs over is
        // refused.
        if (reached != width) return false;
        // The space between two pixel offsets must match the runs: 3 opaque pixels of 4 bytes need
        // exactly 12 bytes.
        if (Word(fBlock, height + r + 1) - Word(fBlock, height + r) != opaque * bytesPerPixel) return false;
    }
    return true;
}

const uint8_t* MMEncodedImage::RunList(int32_t r) const {
    const int64_t height = int64_t{fBounds.fBottom} - fBounds.fTop;
    // Rows count from 0 at the image's top, whatever fBounds.fTop is. Only what this lookup needs
    // is checked, not the whole block as in IsValid.
    if (fBlock == nullptr || r < 0 || r >= height || TableBytes(height) > fBlockBytes) return nullptr;
    const int64_t offset = Word(fBlock, r);
    return offset < fBlockBytes ? fBlock + offset : nullptr;
}

const uint8_t* MMEncodedImage::RowPixels(int32_t r) const {
    const int64_t height = int64_t{fBounds.fBottom} - fBounds.fTop;
    if (fBlock == nullptr || r < 0 || r >= height || TableBytes(height) > fBlockBytes) return nullptr;
    const int64_t offset = Word(fBlock, height + r);
    // An offset equal to the block size is accepted here but not in RunList: a last row without
    // opaque pixels has its pixels start at the very end. Such a pointer must not be read.
    return offset <= fBlockBytes ? fBlock + offset : nullptr;
}

int32_t MMEncodedImage::BlockSize() const {
    const int64_t height = int64_t{fBounds.fBottom} - fBounds.fTop;
    if (fBlock == nullptr || height < 1 || TableBytes(height) > fBlockBytes) return 0;
    // The last table word is the end of the pixels, so this is the size in use and can be less
    // than fBlockBytes.
    return Word(fBlock, 2 * height);
}

// Takes x and y relative to the image's top left corner and returns the address of the stored
// pixel there. The result is null outside the image, on a transparent pixel, or when the stored
// pixels end too early.
const uint8_t* MMEncodedImage::HitTest(int32_t x, int32_t y) const {
    const int64_t width = int64_t{fBounds.fRight} - fBounds.fLeft;
    const int64_t height = int64_t{fBounds.fBottom} - fBounds.fTop;
    if (fBlock == nullptr || x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    if (TableBytes(height) > fBlockBytes) return nullptr;
    const int64_t bytesPerPixel = fBytesPerPixel;
    const int64_t rowPixels = Word(fBlock, height + y);
    const int64_t pixelEnd = std::min<int64_t>(Word(fBlock, height + y + 1), fBlockBytes);
    const uint8_t* hit = nullptr;
    // Walking to x + 1 makes sure that the run containing column x is itself visited.
    WalkRuns(fBlock, Word(fBlock, y), fBlockBytes, int64_t{x} + 1,
             [&](bool transparent, int64_t column, int64_t n, int64_t pixels) {
                 if (x >= column + n) return true;
                 if (!transparent) {
                     // With runs 2, 3, 1, 4 and x = 7, the hit run starts at column 6 with 3
                     // opaque pixels before it, so the pixel has index 3 + 7 - 6 = 4 in the row.
                     const int64_t at = rowPixels + (pixels + x - column) * bytesPerPixel;
                     if (at + bytesPerPixel <= pixelEnd) hit = fBlock + at;
                 }
                 return false;
             });
    return hit;
}

// ----------------------------------------------------------------------------
// Drawing

void MMEncodedImage::DrawRows(MMBlitRequest& request, MMRowKernel kernel) const {
    const int64_t width = int64_t{fBounds.fRight} - fBounds.fLeft;
    const int64_t height = int64_t{fBounds.fBottom} - fBounds.fTop;
    const int64_t bytesPerPixel = fBytesPerPixel;
    if (fBlock == nullptr || width < 1 || height < 1 || TableBytes(height) > fBlockBytes) return;
    if (bytesPerPixel != 1 && bytesPerPixel != 4) return;

    // Only the horizontal step matters for this choice: rows are looked up one at a time, so any
    // vertical step works in both walks.
    if (request.fStepX == kMMFixedOne) {
        // Plain walk: each visible part of an opaque run is one kernel call.
        const MMBitmap& destination = request.fDestination;
        const int64_t rows = int64_t{destination.fBounds.fBottom} - destination.fBounds.fTop;
        const int64_t destinationBytes = destination.fBitsPerPixel / 8;
        // Source positions carry 16 fraction bits, which the shift drops. Columns x0 up to but not
        // including x1 are the visible ones, counted from the image's left edge.
        const int64_t x0 = (request.fSourceX >> 16) - fBounds.fLeft;
        const int64_t x1 = x0 + (int64_t{destination.fBounds.fRight} - destination.fBounds.fLeft);
        const int32_t savedWidth = request.fWidth;
        int64_t y16 = request.fSourceY;
        for (int64_t i = 0; i < rows; ++i, y16 += request.fStepY) {
            const int64_t row = (y16 >> 16) - fBounds.fTop;
            // Skipping a source row still advances i and y16, so the rows after it land in their
            // proper places.
            if (row < 0 || row >= height) continue;
            uint8_t* destinationRow = destination.fPixelBase + i * destination.fRowStride;
            const int64_t rowPixels = Word(fBlock, height + row);
            const int64_t pixelEnd = std::min<int64_t>(Word(fBlock, height + row + 1), fBlockBytes);
            WalkRuns(fBlock, Word(fBlock, row), fBlockBytes, x1,
                     [&](bool transparent, int64_t column, int64_t n, int64_t pixels) {
                         if (transparent) return true;
                         // A run at column 10 of 20 pixels, seen through x0 = 15 and x1 = 25,
                         // gives first = 15 and last = 25: 5 stored pixels are passed over and 10
                         // are drawn from destination column 0.
                         const int64_t first = std::max(column, x0);
                         const int64_t last = std::min(column + n, x1);
                         if (first >= last) return true;
                         const int64_t at = rowPixels + (pixels + first - column) * bytesPerPixel;
                         // A block whose pixels end early stops the row.
                         if (at + (last - first) * bytesPerPixel > pixelEnd) return false;
                         // The request tells the kernel how many pixels to draw, so its width is
                         // replaced for each run and put back after the last row.
                         request.fWidth = static_cast<int32_t>(last - first);
                         kernel(fBlock + at, destinationRow + (first - x0) * destinationBytes, request);
                         return true;
                     });
        }
        request.fWidth = savedWidth;
        return;
    }

    // Scaled or mirrored walk through the scratch row. A row wider than the
    // scratch row is drawn only where its samples lie inside it: the request
    // is narrowed as if the image ended there.
    const int64_t scratchColumns = kScratchRowBytes / bytesPerPixel;
    const MMBlitRequest* walk = &request;
    MMBlitRequest narrowed;
    MMEncodedImage window;
    if (width > scratchColumns) {
        // The copy shares the block and differs only in its right edge; the tables depend on the
        // height alone, so they still read correctly. The window and the narrowed request must
        // live until the last kernel call, because walk points to one and that one to the other.
        window = *this;
        window.fBounds.fRight = static_cast<int32_t>(fBounds.fLeft + scratchColumns);
        narrowed = request;
        narrowed.fSource = &window;
        if (!narrowed.ClipToSourceBounds()) return;
        walk = &narrowed;
    }
    const MMBitmap& destination = walk->fDestination;
    const int64_t rows = int64_t{destination.fBounds.fBottom} - destination.fBounds.fTop;
    const int64_t columns = int64_t{destination.fBounds.fRight} - destination.fBounds.fLeft;
    const int64_t x0 = (walk->fSourceX >> 16) - fBounds.fLeft;
    // The columns sampled lie between the first destination pixel's and the
    // last one's; the set-up keeps them inside the image (and the narrowing
    // above inside the scratch row). A request that does not is not drawn.
    const int64_t xLast = ((walk->fSourceX + (columns - 1) * walk->fStepX) >> 16) - fBounds.fLeft;
    // A mirrored request has a negative step, so its last sample is the leftmost. Starting at 9.5
    // with step -1, ten columns sample from 9 down to 0, which gives lowest 0 and highest 9.
    const int64_t lowest = std::min(x0, xLast);
    const int64_t highest = std::max(x0, xLast);
    if (columns < 1 || lowest < 0 || highest >= std::min(width, scratchColumns)) return;
    // Decoding starts at column 0 even when lowest is greater, since runs can be followed only
    // from the row's start, and it stops after the highest column sampled.
    const int64_t decoded = highest + 1;
    // For 32 bits the value fills all four bytes, of which the transparency byte is the one that
    // marks the pixel clear. Unlike the plain walk, this one hands transparent pixels to the
    // kernel, which has to leave them out.
    const uint8_t clearByte = bytesPerPixel == 4 ? kMMClear : 0;

    // One buffer serves all rows and is not cleared between them, so each row must write every
    // column below decoded, or pixels of an earlier row would show.
    uint8_t scratch[kScratchRowBytes];
    int64_t y16 = walk->fSourceY;
    for (int64_t i = 0; i < rows; ++i, y16 += walk->fStepY) {
        const int64_t row = (y16 >> 16) - fBounds.fTop;
        if (row < 0 || row >= height) continue;
        const int64_t rowPixels = Word(fBlock, height + row);
        const int64_t pixelEnd = std::min<int64_t>(Word(fBlock, height + row + 1), fBlockBytes);
        const int64_t reached = WalkRuns(
            fBlock, Word(fBlock, row), fBlockBytes, decoded, [&](bool transparent, int64_t column, int64_t n, int64_t pixels) {
                // WalkRuns does not trim the last run: with decoded = 100, a run of 40 at column
                // 90 must write only 10 pixels to stay within the decoded columns.
                const int64_t count = std::min(n, decoded - column);
                uint8_t* to = scratch + column * bytesPerPixel;
                if (transparent) {
                    std::memset(to, clearByte, static_cast<size_t>(count * bytesPerPixel));
                    return true;
                }
                const int64_t at = rowPixels + pixels * bytesPerPixel;
                const int64_t available = std::clamp<int64_t>((pixelEnd - at) / bytesPerPixel, 0, count);
                if (available > 0) std::memcpy(to, fBlock + at, static_cast<size_t>(available * bytesPerPixel));
                if (available < count) {
                    std::memset(to + available * bytesPerPixel, clearByte,
                                static_cast<size_t>((count - available) * bytesPerPixel));
                    return false;
                }
                return true;
            });
        // Columns that a short run list leaves out stay transparent.
        const int64_t filled = std::min(reached, decoded);
        if (filled < decoded) {
            std::memset(scratch + filled * bytesPerPixel, clearByte, static_cast<size_t>((decoded - filled) * bytesPerPixel));
        }
        // The kernel starts at the first sample and not at the row's start; a mirrored request
        // then steps left from there.
        kernel(scratch + x0 * bytesPerPixel, destination.fPixelBase + i * destination.fRowStride, *walk);
    }
}

// ----------------------------------------------------------------------------
// Encoding

int32_t MMEncodedImageSize(const MMBitmap& bitmap) {
    // Returns the bytes that Encode will write for this bitmap, or 0 when it cannot be encoded or
    // breaks a limit. Its run and padding arithmetic must stay in step with Encode, or buffers
    // sized by it will not fit.
    if (!CanEncode(bitmap)) return 0;
    const int64_t width = int64_t{bitmap.fBounds.fRight} - bitmap.fBounds.fLeft;
    const int64_t height = int64_t{bitmap.fBounds.fBottom} - bitmap.fBounds.fTop;
    const int64_t bytesPerPixel = bitmap.fBytesPerPixel;
    int64_t runBytes = 0;
    int64_t pixelBytes = 0;
    for (int64_t r = 0; r < height; ++r) {
        const int32_t row = static_cast<int32_t>(bitmap.fBounds.fTop + r);
        int64_t rowRuns = 0;
        int64_t rowPixels = 0;
        bool transparent = true;
        for (int64_t x = 0; x < width; transparent = !transparent) {
            const int64_t n = RunLength(bitmap, row, x, width, transparent);
            rowRuns += RunBytes(n);
            if (!transparent) rowPixels += n * bytesPerPixel;
            x += n;
        }
        // A fully opaque 32-bit row of 255 pixels takes 2 run bytes and 1020 pixel bytes and
        // passes; one of 256 takes 4 and 1024 and is refused.
        if (rowRuns + rowPixels > kRowLimit) return 0;
        runBytes += rowRuns;
        pixelBytes += rowPixels;
        if (TableBytes(height) + runBytes + pixelBytes >= kBlockLimit) return 0;
    }
    int64_t total = TableBytes(height) + runBytes;
    // Rounds the start of 32-bit pixels up to a multiple of 4 from the block's start, for example
    // from 50 to 52.
    if (bytesPerPixel == 4) total = (total + 3) & ~int64_t{3};
    total += pixelBytes;
    // Tested again because the padding can add up to 3 bytes after the last check in the loop.
    return total >= kBlockLimit ? 0 : static_cast<int32_t>(total);
}

// Writes the block into the caller's buffer and makes this image refer to it without copying, so
// the buffer must outlive that use. On failure it returns 0 and the image's fields stay as they
// were, though the buffer may be partly written.
int32_t MMEncodedImage::Encode(const MMBitmap& bitmap, uint8_t* buffer, uint16_t capacity) {
    if (buffer == nullptr || !CanEncode(bitmap)) return 0;
    const int64_t width = int64_t{bitmap.fBounds.fRight} - bitmap.fBounds.fLeft;
    const int64_t height = int64_t{bitmap.fBounds.fBottom} - bitmap.fBounds.fTop;
    const int64_t bytesPerPixel = bitmap.fBytesPerPixel;
    const int64_t room = capacity;
    int64_t position = TableBytes(height);
    if (position > room) return 0;

    // The run lists; the opaque pixel bytes are counted against the capacity
    // as they are found.
    int64_t pixelBytes = 0;
    for (int64_t r = 0; r < height; ++r) {
        const int32_t row = static_cast<int32_t>(bitmap.fBounds.fTop + r);
        // The position never exceeds the 16-bit capacity, so the narrowing loses nothing.
        PutWord(buffer, r, static_cast<uint16_t>(position));
        bool transparent = true;
        for (int64_t x = 0; x < width; transparent = !transparent) {
            const int64_t n = RunLength(bitmap, row, x, width, transparent);
            if (!transparent) pixelBytes += n * bytesPerPixel;
            // Checked before the run is written, and with all opaque pixels found so far, so the
            // later pixel loop needs no check of its own.
            if (position + RunBytes(n) + pixelBytes > room) return 0;
            // A run of 600 is written as 255, 0, 255, 0, 90. The zeros are empty runs of the other
            // kind that switch back to this one. A run of exactly 255 needs no pair, which is why
            // the count uses n - 1.
            for (int64_t pair = 0; n > 0 && pair < (n - 1) / 255; ++pair) {
                buffer[position++] = 255;
                buffer[position++] = 0;
            }
            buffer[position++] = static_cast<uint8_t>(n == 0 ? 0 : (n - 1) % 255 + 1);
            x += n;
        }
    }
    if (bytesPerPixel == 4) {
        const int64_t aligned = (position + 3) & ~int64_t{3};
        // The padding was not part of the checks above, so the total is tested once more before
        // any of it is written.
        if (aligned + pixelBytes > room) return 0;
        while (position < aligned) buffer[position++] = 0;
    }

    // The opaque pixels, row by row.
    for (int64_t r = 0; r < height; ++r) {
        const int32_t row = static_cast<int32_t>(bitmap.fBounds.fTop + r);
        PutWord(buffer, height + r, static_cast<uint16_t>(position));
        const uint8_t* p = bitmap.PixelAddress(bitmap.fBounds.fLeft, row);
        for (int64_t x = 0; x < width; ++x, p += bytesPerPixel) {
            // Pixels are stored in the same left-to-right order as the runs, which lets readers
            // find one by counting the opaque pixels before it.
            if (IsTransparent(p, bytesPerPixel)) continue;
            std::memcpy(buffer + position, p, static_cast<size_t>(bytesPerPixel));
            position += bytesPerPixel;
        }
    }
    // This extra word closes the last row, so that every row's pixel end can be read from the word
    // after its start.
    PutWord(buffer, 2 * height, static_cast<uint16_t>(position));

    // The description is taken over only now, when nothing can fail any more.
    fBitsPerPixel = bitmap.fBitsPerPixel;
    fBytesPerPixel = bitmap.fBytesPerPixel;
    fDepthCode = bitmap.fDepthCode;
    fTransferMode = bitmap.fTransferMode;
    fBounds = bitmap.fBounds;
    fBlock = buffer;
    fBlockBytes = static_cast<int32_t>(position);
    return fBlockBytes;
}

// ----------------------------------------------------------------------------
// Byte order

bool MMSwapEncodedImage(uint8_t* block, int32_t height, int32_t bytesPerPixel, int32_t blockBytes) {
    // Turns a block of the opposite byte order into the machine's own, in place. It does not work
    // the other way round, because the offsets are read back after their swap. A false result from
    // the later check leaves the tables already swapped.
    if (block == nullptr || height < 1) return false;
    const int64_t words = 2 * int64_t{height} + 1;
    if (2 * words > blockBytes) return false;
    for (int64_t i = 0; i < words; ++i) PutWord(block, i, static_cast<uint16_t>(__builtin_bswap16(Word(block, i))));
    // Run lists and 8-bit pixels are single bytes and have no order to change.
    if (bytesPerPixel != 4) return true;
    const int64_t start = Word(block, height);
    const int64_t end = Word(block, 2 * int64_t{height});
    if (start > end || end > blockBytes) return false;
    // Pixels are swapped as whole 4-byte values; fewer than 4 bytes left at the end stay as they
    // are.
    for (int64_t at = start; at + 4 <= end; at += 4) {
        uint32_t value;
        std::memcpy(&value, block + at, 4);
        value = __builtin_bswap32(value);
        std::memcpy(block + at, &value, 4);
    }
    return true;
}
