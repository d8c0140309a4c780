#pragma once
// Bitmaps: image descriptions whose pixels are rows in memory.
//
//   MMBitmap                     the description plus where the rows are; owns
//                                nothing, copies as a description
//   MMBitmapWithPixels           also owns its pixel block
//   MMRotatableBitmapWithPixels  owns a block with room to turn the image by a
//                                quarter in place (photos)
//   MMMakeBitmap, MMMakeRotatableBitmap  make the owning kinds
//
// Rows of bitmaps made here are padded to a multiple of 4 bytes (UURowBytes).
// A pixel block is an engine count-prefixed byte array (ALAllocator.h): the
// element count in front, the block pointer at the first byte.
//
// Threads: a bitmap is used by one thread at a time. A description that
// points into another object's pixels (a surface's, a picture's, a
// sub-bitmap) is good only while that object keeps them.

#include "engine/MMImageDescription.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class ALAllocator;

// The bytes of one row of rowBytes bytes padded to a multiple of 4.
constexpr int64_t UURowBytes(int64_t rowBytes) {
    return (rowBytes + 3) & ~int64_t{3};
}

// --- Bitmap -----------------------------------------------------------------------

class MMBitmap : public MMImageDescription {
public:
    // Leaves every field unset until filled.
    MMBitmap() = default;
    MMBitmap(const MMBitmap&) = default;
    MMBitmap& operator=(const MMBitmap&) = default;
    ~MMBitmap() override = default;

    // A description of rows that the caller keeps: the format of depthCode,
    // transfer mode 0, pixelBase at the pixel (bounds.left, bounds.top).
    static MMBitmap MMBitmapOver(const UUBox& bounds, int32_t depthCode, uint8_t* pixelBase, int32_t rowStride);

    // The description's rules, plus: pixelBase is set, and a rowStride other
    // than 0 holds a whole row (|rowStride| >= width x bytes per pixel). A
    // rowStride of 0 passes: a one-row bitmap.
    bool IsValid() const override;

    // The row walk of a blit from this bitmap (MMBlit.h).
    void DrawRows(MMBlitRequest& request, MMRowKernel kernel) const override;

    // The address of pixel (x, y). No range check: callers clip first.
    uint8_t* PixelAddress(int32_t x, int32_t y) const {
        return fPixelBase + (int64_t{x} - fBounds.fLeft) * (fBitsPerPixel / 8) +
               (int64_t{y} - fBounds.fTop) * fRowStride;
    }

    // This description narrowed to box (same rows, bounds = box). No
    // clipping: box must lie inside bounds.
    MMBitmap SubBitmap(const UUBox& box) const;

    // Brightness and contrast over every pixel of the bounds: blue, green and
    // red of 32-bit pixels (the transparency byte stays) and of 24-bit
    // pixels. brightness is added to each channel; contrast 50 keeps the
    // scale, above 50 it is 2 x contrast / 100, below 50 (contrast + 50) / 100,
    // from black; results are rounded to the nearest and kept within 0..255.
    // An 8-bit or invalid bitmap is left as it is (its colours are in a
    // colour table: adjust that as a 256 x 1 32-bit bitmap).
    void AdjustBrightnessContrast(int32_t brightness, int32_t contrast);

    uint8_t* fPixelBase;  // the pixel at (bounds.left, bounds.top)
    int32_t fRowStride;   // bytes from one row to the next; negative bottom-up
};

// --- Bitmap with pixels -----------------------------------------------------------

// Owns its pixel block and frees it when destroyed; not copyable (copy it into
// an MMBitmap to pass the description on).
class MMBitmapWithPixels : public MMBitmap {
public:
    // Takes block (a count-prefixed byte array of at least rowStride x height
    // bytes, or null) as its own: bytes per pixel = bitsPerPixel / 8, transfer
    // mode 0, rowStride = UURowBytes (width x bytes per pixel).
    MMBitmapWithPixels(const UUBox& box, int32_t bitsPerPixel, int32_t depthCode, uint8_t* block);
    MMBitmapWithPixels(const MMBitmapWithPixels&) = delete;
    MMBitmapWithPixels& operator=(const MMBitmapWithPixels&) = delete;
    ~MMBitmapWithPixels() override;

    uint8_t* fPixelBlock;
};

// A bitmap whose block has room for a quarter turn in place.
class MMRotatableBitmapWithPixels : public MMBitmapWithPixels {
public:
    MMRotatableBitmapWithPixels(const UUBox& box, int32_t bitsPerPixel, int32_t depthCode, uint8_t* block,
                                uint8_t squareTurn)
        : MMBitmapWithPixels(box, bitsPerPixel, depthCode, block), fSquareTurn(squareTurn) {}

    // 1: the block holds a square of side max(width, height) plus one spare
    // row; 0: the image followed by room for a turned copy.
    uint8_t fSquareTurn;
};

// --- Making bitmaps ---------------------------------------------------------------

// A bitmap with a block of its own for box: 8 bits for depth code 0, 32 for
// 1, 24 for any other code. The pixels are not initialised. Empty when an
// allocation fails, when box is inverted, or when its size does not fit the
// engine's sizes (a row of more than 2^31 - 1 bytes, a block that overflows).
UUOwned<MMBitmapWithPixels> MMMakeBitmap(const UUBox& box, int32_t depthCode, ALAllocator* allocator);

// As MMMakeBitmap, with a block sized for quarter turns: the larger the image
// is in one direction, the cheaper it is to keep room for a turned copy than a
// whole square. Sets squareTurn accordingly.
UUOwned<MMRotatableBitmapWithPixels> MMMakeRotatableBitmap(const UUBox& box, int32_t depthCode,
                                                           ALAllocator* allocator);
