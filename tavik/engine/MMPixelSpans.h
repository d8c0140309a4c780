#pragma once
// Moving 8-bit pixels (colour indexes): the span copiers that write one row,
// the rectangle copy and fill, and BlitPixelRows, which copies a rectangle of
// a source pixel map into the destination an MMPixelBlitRequest describes.
// Artists, row-encoded pictures and the shade-coded copy all draw through
// these routines.
//
// Index 0 is the transparent index: a transparent copier never writes a
// source 0. With a colour map the transparency test is made on the source
// index, before mapping.
//
// Fixed point: steps and starts are 16.16 numbers; FixedToInt shifts right
// arithmetically by 16. A horizontal step of exactly +1.0 copies, -1.0
// mirrors (the source is read leftward from the first source pixel), any
// other step samples: destination pixel i takes source[(f + i x step) >> 16]
// with f the start fraction held in the scaling state.
//
// Scaling state: the horizontal step, the start fraction and the colour map
// of the scaled and mapped copiers live in one process-wide record, set by
// the dispatcher (or by the row-encoded picture blit) before the rows are
// copied, beside a scratch row of kScratchRowBytes that the mirrored
// transparent and scaled mapped copiers go through. Spans through the scratch
// row are limited to that many pixels; longer spans are cut to it.
//
// Threads: everything here runs on the application's one thread; the scaling
// state is unguarded.

#include <cstddef>
#include <cstdint>

namespace tavik {

// --- Pixel maps and blit requests -------------------------------------------------

// Pixels of an artist or a picture: row 0 is the top row wherever it is
// stored; rows stored bottom-up have a negative stride. bytesPerPixel is 1
// (8-bit indexes) or 3 (blue, green, red of a 24-bit artist).
struct MMPixelMap {
    int16_t width = 0;
    int16_t height = 0;
    uint8_t* topRow = nullptr;
    int16_t stride = 0;
    int16_t bytesPerPixel = 1;

    uint8_t* PixelAddress(int32_t x, int32_t y) const {
        return topRow + static_cast<ptrdiff_t>(stride) * y + static_cast<ptrdiff_t>(x) * bytesPerPixel;
    }
};

// One in 16.16 fixed point.
inline constexpr int32_t kFixedOne = 0x10000;

constexpr int32_t FixedToInt(int32_t value) { return value >> 16; }

// What a picture or BlitPixelRows is asked to draw: a destination area of
// width x height pixels starting at `destination` (its row stride given),
// whose pixel (i, j) shows the source pixel at (startX + i x stepX, startY +
// j x stepY), 16.16, truncated; every source index goes through colorMap
// (256 entries) when it is not null.
struct MMPixelBlitRequest {
    int16_t width = 0;
    int16_t height = 0;
    uint8_t* destination = nullptr;
    int16_t destinationStride = 0;
    int32_t stepX = kFixedOne;
    int32_t stepY = kFixedOne;
    int32_t startX = 0;
    int32_t startY = 0;
    const uint8_t* colorMap = nullptr;
};

// --- Scaling state ------------------------------------------------------------------

inline constexpr int32_t kScratchRowBytes = 2048;

struct MMScalingState {
    int32_t step = kFixedOne;    // horizontal step, 16.16
    int32_t fraction = 0;        // start fraction: the low 16 bits of the horizontal start
    const uint8_t* map = nullptr; // colour map of the mapped copiers
    uint8_t scratch[kScratchRowBytes] = {};
};

// The process-wide scaling state.
MMScalingState& ScalingState();

// --- Span copiers: (destination, source, count) ----------------------------------------

// The copier type, for tables of copiers.
using SpanCopier = void (*)(uint8_t* destination, const uint8_t* source, int32_t count);

void CopySpan(uint8_t* destination, const uint8_t* source, int32_t count);
void CopySpanMirrored(uint8_t* destination, const uint8_t* source, int32_t count);
void CopySpanTransparent(uint8_t* destination, const uint8_t* source, int32_t count);
void CopySpanMirroredTransparent(uint8_t* destination, const uint8_t* source, int32_t count);
void CopySpanScaled(uint8_t* destination, const uint8_t* source, int32_t count);
void CopySpanScaledTransparent(uint8_t* destination, const uint8_t* source, int32_t count);
void CopySpanMapped(uint8_t* destination, const uint8_t* source, int32_t count);
void CopySpanMirroredMapped(uint8_t* destination, const uint8_t* source, int32_t count);
void CopySpanMappedTransparent(uint8_t* destination, const uint8_t* source, int32_t count);
void CopySpanMirroredMappedTransparent(uint8_t* destination, const uint8_t* source, int32_t count);
void CopySpanScaledMapped(uint8_t* destination, const uint8_t* source, int32_t count);
void CopySpanScaledMappedTransparent(uint8_t* destination, const uint8_t* source, int32_t count);

// Writes leftward: source[i] goes to destinationEnd[-1 - i].
void CopySpanBackward(uint8_t* destinationEnd, const uint8_t* source, int32_t count);

// --- Fills and rectangles ------------------------------------------------------------------

void FillSpan(uint8_t* destination, uint8_t color, int32_t count);
// Each row copies width bytes; then the destination moves on by width +
// destinationSkip and the source by width + sourceSkip (a skip is a stride
// minus the width).
void CopyPixelRect(uint8_t* destination, const uint8_t* source, int32_t width, ptrdiff_t destinationSkip,
                   ptrdiff_t sourceSkip, int32_t rows);
void FillPixelRect(uint8_t* destination, uint8_t color, int32_t width, ptrdiff_t destinationSkip, int32_t rows);

// --- The dispatcher ------------------------------------------------------------------------------

// Copies request.height rows of request.width pixels from the source pixel
// map (8-bit) as the request describes, index 0 left out when transparent.
// A request whose source samples fall outside the source map draws nothing.
void BlitPixelRows(const MMPixelBlitRequest& request, const MMPixelMap& source, bool transparent);

} // namespace tavik
