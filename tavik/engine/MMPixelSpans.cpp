/*
 * Copies and fills spans of 8-bit pixels and draws whole blit requests with them. BlitPixelRows
 * checks a request against its source map, then either copies a plain rectangle or picks a span
 * copier from a table by walk, colour map and transparency and runs it for each destination row.
 * Scaled and mapped copiers take their step, fraction and map from one shared MMScalingState
 * rather than from parameters, so these must be set before the copier runs. Two copiers also build
 * their row in its scratch buffer, so blits on two threads would disturb each other.
 */
#include "tavik/engine/MMPixelSpans.h"

#include <climits>
#include <cstring>

namespace tavik {

namespace {

MMScalingState gScalingState;

// Spans longer than this take the aligned path.
constexpr int32_t kBytewiseLimit = 15;
// Rectangles at least this wide take the aligned path per row.
constexpr int32_t kAlignedRectWidth = 32;

inline bool IsWordAligned(const uint8_t* p) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }

// Bytes until the destination is 4-byte aligned, then 16-byte blocks (all of
// them in one block copy), then 4-byte words, then the remaining bytes.
void CopyAligned(uint8_t* destination, const uint8_t* source, int32_t count) {
    while (count > 0 && !IsWordAligned(destination)) {
        *destination++ = *source++;
        --count;
    }
    // Clearing the low four bits leaves whole 16-byte blocks: of 37 bytes, 32 go here, then one
    // word and one byte.
    const int32_t blocks = count & ~15;
    std::memcpy(destination, source, static_cast<size_t>(blocks));
    destination += blocks;
    source += blocks;
    count -= blocks;
    for (; count >= 4; count -= 4, destination += 4, source += 4) std::memcpy(destination, source, 4);
    while (count-- > 0) *destination++ = *source++;
}

void FillAligned(uint8_t* destination, uint8_t color, int32_t count) {
    while (count > 0 && !IsWordAligned(destination)) {
        *destination++ = color;
        --count;
    }
    const int32_t blocks = count & ~15;
    std::memset(destination, color, static_cast<size_t>(blocks));
    destination += blocks;
    count -= blocks;
    // The product repeats the colour in all four bytes, 0x2A becoming 0x2A2A2A2A, so byte order
    // does not matter.
    const uint32_t word = 0x01010101u * color;
    for (; count >= 4; count -= 4, destination += 4) std::memcpy(destination, &word, 4);
    while (count-- > 0) *destination++ = color;
}

inline void CopyBytewise(uint8_t* destination, const uint8_t* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i) destination[i] = source[i];
}

inline void FillBytewise(uint8_t* destination, uint8_t color, int32_t count) {
    for (int32_t i = 0; i < count; ++i) destination[i] = color;
}

// True when one of the eight bytes is 0.
inline bool HasZeroByte(uint64_t v) {
    // Subtracting 1 from a zero byte borrows and sets its top bit, and ~v drops bytes whose top
    // bit was set already: 0x00 gives 0x80, 0x80 gives 0. A borrow can also flag a 0x01 above a
    // zero byte, but then the answer is true anyway.
    return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
}

// Caps spans that pass through the scratch row at its size, so they cannot write past its end;
// pixels beyond the cap are not drawn.
inline int32_t ScratchCount(int32_t count) { return count < kScratchRowBytes ? count : kScratchRowBytes; }

// The sampled source index of destination pixel i walks a 64-bit position, so
// no step or length can overflow it.
inline void SampleInto(uint8_t* destination, const uint8_t* source, int32_t count) {
    const MMScalingState& state = gScalingState;
    int64_t position = state.fraction;
    // The bits above the low 16 pick the source pixel: from fraction 0, a step of 0x8000 reads 0,
    // 0, 1, 1. A negative step rounds down and walks left.
    for (int32_t i = 0; i < count; ++i, position += state.step) destination[i] = source[position >> 16];
}

} // namespace

MMScalingState& ScalingState() { return gScalingState; }

// --- Span copiers ---------------------------------------------------------------------------

void CopySpan(uint8_t* destination, const uint8_t* source, int32_t count) {
    if (count > kBytewiseLimit) {
        CopyAligned(destination, source, count);
    } else {
        CopyBytewise(destination, source, count);
    }
}

// source points at the span's rightmost source pixel, the first one drawn, and reading goes left
// from there.
void CopySpanMirrored(uint8_t* destination, const uint8_t* source, int32_t count) {
    // Eight pixels at a time: the eight source bytes ending at source[-i],
    // byte-reversed.
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t eight;
        // For i = 0 this loads source[-7] to source[0]; after the swap source[0] lands in
        // destination[0] and source[-7] in destination[7].
        std::memcpy(&eight, source - i - 7, 8);
        eight = __builtin_bswap64(eight);
        std::memcpy(destination + i, &eight, 8);
    }
    for (; i < count; ++i) destination[i] = source[-i];
}

void CopySpanTransparent(uint8_t* destination, const uint8_t* source, int32_t count) {
    // Eight pixels at a time where they are all clear (skipped) or all set
    // (copied whole); pixel by pixel where they are mixed.
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, source + i, 8);
        if (eight == 0) continue;
        if (!HasZeroByte(eight)) {
            std::memcpy(destination + i, &eight, 8);
            continue;
        }
        for (int32_t k = i; k < i + 8; ++k) {
            if (source[k] != 0) destination[k] = source[k];
        }
    }
    for (; i < count; ++i) {
        if (source[i] != 0) destination[i] = source[i];
    }
}

// Mirrors into the scratch row first, so the transparent copier's eight-pixel tests can run on a
// forward row.
void CopySpanMirroredTransparent(uint8_t* destination, const uint8_t* source, int32_t count) {
    count = ScratchCount(count);
    uint8_t* scratch = gScalingState.scratch;
    CopySpanMirrored(scratch, source, count);
    CopySpanTransparent(destination, scratch, count);
}

void CopySpanScaled(uint8_t* destination, const uint8_t* source, int32_t count) {
    SampleInto(destination, source, count);
}

void CopySpanScaledTransparent(uint8_t* destination, const uint8_t* source, int32_t count) {
    const MMScalingState& state = gScalingState;
    int64_t position = state.fraction;
    for (int32_t i = 0; i < count; ++i, position += state.step) {
        const uint8_t index = source[position >> 16];
        if (index != 0) destination[i] = index;
    }
}

void CopySpanMapped(uint8_t* destination, const uint8_t* source, int32_t count) {
    const uint8_t* map = gScalingState.map;
    for (int32_t i = 0; i < count; ++i) destination[i] = map[source[i]];
}

void CopySpanMirroredMapped(uint8_t* destination, const uint8_t* source, int32_t count) {
    const uint8_t* map = gScalingState.map;
    for (int32_t i = 0; i < count; ++i) destination[i] = map[source[-i]];
}

// Transparency is decided by the source index, before mapping: 0 is skipped whatever map[0] holds,
// and an index that maps to 0 is written as 0.
void CopySpanMappedTransparent(uint8_t* destination, const uint8_t* source, int32_t count) {
    const uint8_t* map = gScalingState.map;
    for (int32_t i = 0; i < count; ++i) {
        if (source[i] != 0) destination[i] = map[source[i]];
    }
}

void CopySpanMirroredMappedTransparent(uint8_t* destination, const uint8_t* source, int32_t count) {
    const uint8_t* map = gScalingState.map;
    for (int32_t i = 0; i < count; ++i) {
        if (source[-i] != 0) destination[i] = map[source[-i]];
    }
}

void CopySpanScaledMapped(uint8_t* destination, const uint8_t* source, int32_t count) {
    count = ScratchCount(count);
    uint8_t* scratch = gScalingState.scratch;
    SampleInto(scratch, source, count);
    CopySpanMapped(destination, scratch, count);
}

// Tests the sampled index before mapping it. It works straight on the destination, so the scratch
// row's cap does not apply.
void CopySpanScaledMappedTransparent(uint8_t* destination, const uint8_t* source, int32_t count) {
    const MMScalingState& state = gScalingState;
    int64_t position = state.fraction;
    for (int32_t i = 0; i < count; ++i, position += state.step) {
        const uint8_t index = source[position >> 16];
        if (index != 0) destination[i] = state.map[index];
    }
}

// destinationEnd is one past the rightmost pixel written: with count 3, source[0] goes to
// destinationEnd[-1] and source[2] to destinationEnd[-3].
void CopySpanBackward(uint8_t* destinationEnd, const uint8_t* source, int32_t count) {
    for (int32_t i = 0; i < count; ++i) destinationEnd[-1 - i] = source[i];
}

// --- Fills and rectangles -----------------------------------------------------------------------

void FillSpan(uint8_t* destination, uint8_t color, int32_t count) {
    if (count > kBytewiseLimit) {
        FillAligned(destination, color, count);
    } else {
        FillBytewise(destination, color, count);
    }
}

// Skips are the distance from the end of one row to the start of the next and may be negative:
// walking a source of stride 16 upwards at width 10 gives -26, and 10 - 26 moves back one row of
// 16.
void CopyPixelRect(uint8_t* destination, const uint8_t* source, int32_t width, ptrdiff_t destinationSkip,
                   ptrdiff_t sourceSkip, int32_t rows) {
    if (width <= 0 || rows <= 0) return;
    const bool aligned = width >= kAlignedRectWidth;
    // Rows that follow each other on both sides are one block.
    if (aligned && destinationSkip == 0 && sourceSkip == 0 && int64_t{width} * rows <= INT32_MAX) {
        // The 64-bit test above ensures this product fits an int32_t; larger blocks go row by row.
        CopyAligned(destination, source, width * rows);
        return;
    }
    for (int32_t row = 0; row < rows; ++row) {
        if (aligned) {
            CopyAligned(destination, source, width);
        } else {
            CopyBytewise(destination, source, width);
        }
        destination += width + destinationSkip;
        source += width + sourceSkip;
    }
}

void FillPixelRect(uint8_t* destination, uint8_t color, int32_t width, ptrdiff_t destinationSkip, int32_t rows) {
    if (width <= 0 || rows <= 0) return;
    const bool aligned = width >= kAlignedRectWidth;
    if (aligned && destinationSkip == 0 && int64_t{width} * rows <= INT32_MAX) {
        FillAligned(destination, color, width * rows);
        return;
    }
    for (int32_t row = 0; row < rows; ++row) {
        if (aligned) {
            FillAligned(destination, color, width);
        } else {
            FillBytewise(destination, color, width);
        }
        destination += width + destinationSkip;
    }
}

// --- The dispatcher ------------------------------------------------------------------------------

namespace {

// The values index the first dimension of kCopiers, so both must keep the same order.
enum Walk { kForward = 0, kMirrored = 1, kScaled = 2 };

// [walk][mapped][transparent]
constexpr SpanCopier kCopiers[3][2][2] = {
    {{CopySpan, CopySpanTransparent}, {CopySpanMapped, CopySpanMappedTransparent}},
    {{CopySpanMirrored, CopySpanMirroredTransparent}, {CopySpanMirroredMapped, CopySpanMirroredMappedTransparent}},
    {{CopySpanScaled, CopySpanScaledTransparent}, {CopySpanScaledMapped, CopySpanScaledMappedTransparent}},
};

// The source row of destination row j.
inline int64_t SourceRow(const MMPixelBlitRequest& request, int32_t j) {
    // With startY 0 and stepY 1.5 (0x18000), rows 0 to 3 read source rows 0, 1, 3 and 4.
    return (int64_t{request.startY} + int64_t{j} * request.stepY) >> 16;
}

inline int64_t SourceColumn(const MMPixelBlitRequest& request, int32_t i) {
    return (int64_t{request.startX} + int64_t{i} * request.stepX) >> 16;
}

// True when every source sample of the request lies inside the source map.
bool SamplesInside(const MMPixelBlitRequest& request, const MMPixelMap& source) {
    // Positions change evenly from first to last, so when both ends lie inside, all samples
    // between do too. Needs a width and height of at least 1; BlitPixelRows tests that first.
    const int64_t firstColumn = SourceColumn(request, 0);
    const int64_t lastColumn = SourceColumn(request, request.width - 1);
    const int64_t firstRow = SourceRow(request, 0);
    const int64_t lastRow = SourceRow(request, request.height - 1);
    auto inside = [](int64_t a, int64_t b, int32_t size) { return a >= 0 && b >= 0 && a < size && b < size; };
    return inside(firstColumn, lastColumn, source.width) && inside(firstRow, lastRow, source.height);
}

} // namespace

void BlitPixelRows(const MMPixelBlitRequest& request, const MMPixelMap& source, bool transparent) {
    if (request.width <= 0 || request.height <= 0 || request.destination == nullptr || source.topRow == nullptr ||
        source.bytesPerPixel != 1 || !SamplesInside(request, source)) {
        return;
    }
    const int32_t startColumn = FixedToInt(request.startX);
    const int32_t startRow = FixedToInt(request.startY);
    const uint8_t* sourceRow = source.PixelAddress(startColumn, startRow);
    uint8_t* destinationRow = request.destination;

    // Fast path: a plain copy of rows going down or up.
    if (!transparent && request.colorMap == nullptr && request.stepX == kFixedOne &&
        (request.stepY == kFixedOne || request.stepY == -kFixedOne)) {
        const ptrdiff_t sourceStride = request.stepY == kFixedOne ? source.stride : -ptrdiff_t{source.stride};
        CopyPixelRect(destinationRow, sourceRow, request.width, ptrdiff_t{request.destinationStride} - request.width,
                      sourceStride - request.width, request.height);
        return;
    }

    Walk walk = kForward;
    // Steps of exactly 1.0 either way move whole pixels, so the start fraction cannot change which
    // columns are read and these walks ignore it.
    if (request.stepX == -kFixedOne) {
        walk = kMirrored;
    } else if (request.stepX != kFixedOne) {
        walk = kScaled;
        gScalingState.step = request.stepX;
        // sourceRow already points at the whole start column, so just the fraction is kept: startX
        // 0x28000 starts at column 2 with fraction 0x8000.
        gScalingState.fraction = request.startX & 0xFFFF;
    }
    const bool mapped = request.colorMap != nullptr;
    if (mapped) gScalingState.map = request.colorMap;
    const SpanCopier copier = kCopiers[walk][mapped ? 1 : 0][transparent ? 1 : 0];

    if (request.stepY == kFixedOne || request.stepY == -kFixedOne) {
        const ptrdiff_t sourceStride = request.stepY == kFixedOne ? source.stride : -ptrdiff_t{source.stride};
        for (int32_t j = 0; j < request.height; ++j) {
            copier(destinationRow, sourceRow, request.width);
            destinationRow += request.destinationStride;
            sourceRow += sourceStride;
        }
        return;
    }
    // Any other vertical step: each destination row reads the source row its
    // position falls in (rows repeat for steps below 1.0, are skipped above).
    const uint8_t* firstRow = source.PixelAddress(startColumn, 0);
    // firstRow lies in row 0 because SourceRow counts from the map's first row with startY
    // included; starting from sourceRow would add the start row twice.
    for (int32_t j = 0; j < request.height; ++j) {
        copier(destinationRow, firstRow + static_cast<ptrdiff_t>(source.stride) * SourceRow(request, j),
               request.width);
        destinationRow += request.destinationStride;
    }
}

} // namespace tavik
