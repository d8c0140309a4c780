#include "engine/MMBitmap.h"

#include <cstdlib>
#include <cstring>

#include "engine/MMBlit.h"
#include "foundation/ALAllocator.h"

#include <limits>

namespace {

// The flag argument every engine allocation carries; it has no effect.
constexpr int32_t kAllocationFlag = 1;

int32_t BitsForMadeBitmap(int32_t depthCode) {
    return depthCode == kMMDepth8 ? 8 : depthCode == kMMDepth32 ? 32 : 24;
}

// The sizes of a bitmap made for box: its padded row and its plain block
// (rows x height). False when box is inverted or the sizes overflow the
// engine's types: a row must fit rowStride (int32), a block an int64.
bool PlainLayout(const UUBox& box, int32_t bits, int64_t& rowStride, int64_t& blockBytes) {
    const int64_t width = int64_t{box.fRight} - box.fLeft;
    const int64_t height = int64_t{box.fBottom} - box.fTop;
    if (width < 0 || height < 0) return false;
    rowStride = UURowBytes(width * (bits / 8));
    if (rowStride > std::numeric_limits<int32_t>::max()) return false;
    return !__builtin_mul_overflow(rowStride, height, &blockBytes);
}

// A count-prefixed block of bytes; null when bytes does not fit size_t or the
// allocator has nothing left.
uint8_t* NewPixelBlock(int64_t bytes, ALAllocator* allocator) {
    if (bytes < 0 || static_cast<uint64_t>(bytes) > std::numeric_limits<size_t>::max()) return nullptr;
    return static_cast<uint8_t*>(ALNewArrayBlock(static_cast<size_t>(bytes), 1, allocator, kAllocationFlag));
}

}  // namespace

// --- MMBitmap -----------------------------------------------------------------------

MMBitmap MMBitmap::MMBitmapOver(const UUBox& bounds, int32_t depthCode, uint8_t* pixelBase, int32_t rowStride) {
    MMBitmap bitmap;
    bitmap.fBitsPerPixel = MMBitsForDepth(depthCode);
    bitmap.fBytesPerPixel = static_cast<uint32_t>(bitmap.fBitsPerPixel / 8);
    bitmap.fDepthCode = depthCode;
    bitmap.fTransferMode = kMMTransferCopy;
    bitmap.fBounds = bounds;
    bitmap.fPixelBase = pixelBase;
    bitmap.fRowStride = rowStride;
    return bitmap;
}

bool MMBitmap::IsValid() const {
    if (!MMImageDescription::IsValid() || fPixelBase == nullptr) return false;
    const int64_t stride = fRowStride < 0 ? -int64_t{fRowStride} : int64_t{fRowStride};
    return fRowStride == 0 || stride >= (int64_t{fBounds.fRight} - fBounds.fLeft) * fBytesPerPixel;
}

MMBitmap MMBitmap::SubBitmap(const UUBox& box) const {
    MMBitmap sub = *this;
    sub.fBounds = box;
    sub.fPixelBase = PixelAddress(box.fLeft, box.fTop);
    return sub;
}

namespace {

// The channel value v becomes under brightness and a contrast numerator (a
// factor of numerator / 100): v x numerator / 100 rounded to the nearest
// (halves away from zero), plus brightness, within 0..255.
uint8_t AdjustedChannel(int64_t v, int64_t brightness, int64_t numerator) {
    int64_t scaled = v;
    if (numerator != 100) {
        const int64_t product = v * numerator;
        scaled = product >= 0 ? (product + 50) / 100 : (product - 50) / 100;
    }
    const int64_t result = scaled + brightness;
    return static_cast<uint8_t>(result < 0 ? 0 : result > 255 ? 255 : result);
}

}  // namespace

void MMBitmap::AdjustBrightnessContrast(int32_t brightness, int32_t contrast) {
    if (!IsValid() || (fDepthCode != kMMDepth32 && fDepthCode != kMMDepth24)) return;
    const int64_t numerator = contrast == 50 ? 100 : contrast > 50 ? 2 * int64_t{contrast} : int64_t{contrast} + 50;
    if (numerator == 100 && brightness == 0) return;

    // Every channel value maps the same way: one table for the whole bitmap.
    uint8_t map[256];
    for (int v = 0; v < 256; ++v) map[v] = AdjustedChannel(v, brightness, numerator);

    const int64_t width = int64_t{fBounds.fRight} - fBounds.fLeft;
    const int64_t step = fDepthCode == kMMDepth32 ? 4 : 3;
    // A row stride of 0 describes one row, however tall the bounds.
    const int64_t rows = fRowStride == 0 ? 1 : int64_t{fBounds.fBottom} - fBounds.fTop;
    for (int64_t row = 0; row < rows; ++row) {
        uint8_t* pixel = fPixelBase + row * fRowStride;
        for (int64_t x = 0; x < width; ++x, pixel += step) {
            pixel[0] = map[pixel[0]];
            pixel[1] = map[pixel[1]];
            pixel[2] = map[pixel[2]];
        }
    }
}

void MMBitmap::DrawRows(MMBlitRequest& request, MMRowKernel kernel) const {
    const MMBitmap& destination = request.fDestination;
    const int64_t rows = int64_t{destination.fBounds.fBottom} - destination.fBounds.fTop;
    const int32_t column = static_cast<int32_t>(request.fSourceX >> 16);
    // Each row's address is computed from the first, so that no pointer is
    // ever formed beyond the rows drawn.
    if (request.fStepY == kMMFixedOne) {
        const uint8_t* sourceRow = PixelAddress(column, static_cast<int32_t>(request.fSourceY >> 16));
        // Whole rows of the same layout on both sides, copied as they are:
        // one move of the whole block instead of one per row.
        const int64_t rowBytes = int64_t{request.fWidth} * fBytesPerPixel;
        if (rows > 1 && fRowStride == destination.fRowStride && rowBytes == std::abs(int64_t{fRowStride}) &&
            MMIsBlockCopyKernel(kernel)) {
            const int64_t last = (rows - 1) * fRowStride;
            const uint8_t* from = fRowStride < 0 ? sourceRow + last : sourceRow;
            uint8_t* to = fRowStride < 0 ? destination.fPixelBase + last : destination.fPixelBase;
            std::memmove(to, from, static_cast<size_t>(rows * rowBytes));
            return;
        }
        for (int64_t i = 0; i < rows; ++i) {
            kernel(sourceRow + i * fRowStride, destination.fPixelBase + i * destination.fRowStride, request);
        }
    } else {
        int64_t y = request.fSourceY;
        for (int64_t i = 0; i < rows; ++i, y += request.fStepY) {
            kernel(PixelAddress(column, static_cast<int32_t>(y >> 16)),
                   destination.fPixelBase + i * destination.fRowStride, request);
        }
    }
}

// --- Bitmaps with pixels --------------------------------------------------------------

MMBitmapWithPixels::MMBitmapWithPixels(const UUBox& box, int32_t bitsPerPixel, int32_t depthCode, uint8_t* block) {
    fBitsPerPixel = bitsPerPixel;
    fBytesPerPixel = static_cast<uint32_t>(bitsPerPixel / 8);
    fDepthCode = depthCode;
    fTransferMode = kMMTransferCopy;
    fBounds = box;
    fPixelBase = block;
    fPixelBlock = block;
    fRowStride = static_cast<int32_t>(UURowBytes((int64_t{box.fRight} - box.fLeft) * fBytesPerPixel));
}

MMBitmapWithPixels::~MMBitmapWithPixels() {
    ALDeleteArrayBlock(fPixelBlock);
}

UUOwned<MMBitmapWithPixels> MMMakeBitmap(const UUBox& box, int32_t depthCode, ALAllocator* allocator) {
    const int32_t bits = BitsForMadeBitmap(depthCode);
    int64_t rowStride = 0;
    int64_t blockBytes = 0;
    if (!PlainLayout(box, bits, rowStride, blockBytes)) return UUOwned<MMBitmapWithPixels>();
    uint8_t* block = NewPixelBlock(blockBytes, allocator);
    if (block == nullptr) return UUOwned<MMBitmapWithPixels>();
    auto* bitmap = new (allocator, kAllocationFlag) MMBitmapWithPixels(box, bits, depthCode, block);
    if (bitmap == nullptr) ALDeleteArrayBlock(block);
    return UUOwned<MMBitmapWithPixels>(bitmap);
}

UUOwned<MMRotatableBitmapWithPixels> MMMakeRotatableBitmap(const UUBox& box, int32_t depthCode,
                                                           ALAllocator* allocator) {
    const int32_t bits = BitsForMadeBitmap(depthCode);
    int64_t rowStride = 0;
    int64_t plainBytes = 0;
    if (!PlainLayout(box, bits, rowStride, plainBytes)) return UUOwned<MMRotatableBitmapWithPixels>();
    const int64_t width = int64_t{box.fRight} - box.fLeft;
    const int64_t height = int64_t{box.fBottom} - box.fTop;
    const int64_t bytesPerPixel = bits / 8;

    // A turned image has rows of height pixels, which must fit rowStride too.
    const int64_t turnedStride = UURowBytes(height * bytesPerPixel);
    if (turnedStride > std::numeric_limits<int32_t>::max()) return UUOwned<MMRotatableBitmapWithPixels>();

    // The image followed by room for its turned copy, or a square of the
    // longer side plus one spare row for turning ring by ring. A square whose
    // size overflows is larger than the copy layout, which then is chosen.
    int64_t turnedBytes = 0;
    int64_t copyLayout = 0;
    if (__builtin_mul_overflow(turnedStride, width, &turnedBytes) ||
        __builtin_add_overflow(plainBytes, turnedBytes, &copyLayout))
        return UUOwned<MMRotatableBitmapWithPixels>();
    const int64_t side = width > height ? width : height;
    int64_t squareLayout = 0;
    const bool squareOverflows = __builtin_mul_overflow(UURowBytes(side * bytesPerPixel), side + 1, &squareLayout);

    const uint8_t squareTurn = squareOverflows || squareLayout > copyLayout ? 0 : 1;
    uint8_t* block = NewPixelBlock(squareTurn ? squareLayout : copyLayout, allocator);
    if (block == nullptr) return UUOwned<MMRotatableBitmapWithPixels>();
    auto* bitmap =
        new (allocator, kAllocationFlag) MMRotatableBitmapWithPixels(box, bits, depthCode, block, squareTurn);
    if (bitmap == nullptr) ALDeleteArrayBlock(block);
    return UUOwned<MMRotatableBitmapWithPixels>(bitmap);
}
