/*
 * Works out where the preview's parts lie and how far its magnified view may scroll, in whole
 * pixels. The scroll axis keeps its position between its minimum and 0, while the other functions
 * compute from their arguments alone.
 */
#include "zibs/preview/PreviewLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zibs {

// A box of 300 over a surface of 800 gives -500. The lower limit keeps positions within 16 bits.
PreviewScrollAxis::PreviewScrollAxis(int32_t boxLength, int32_t surfaceLength)
    : fMinimum(static_cast<int32_t>(
          std::clamp<int64_t>(int64_t{boxLength} - surfaceLength, std::numeric_limits<int16_t>::min(), 0))) {}

// At position -30 a request for 50 moves only 30.
int16_t PreviewScrollAxis::TowardStart(int16_t n) {
    const int32_t moved = std::min<int32_t>(n, -fPosition);
    if (moved <= 0) return 0;
    fPosition += moved;
    return static_cast<int16_t>(moved);
}

int16_t PreviewScrollAxis::TowardEnd(int16_t n) {
    const int32_t moved = std::min<int32_t>(n, fPosition - fMinimum);
    if (moved <= 0) return 0;
    fPosition -= moved;
    return static_cast<int16_t>(moved);
}

int16_t PreviewScrollStep(uint32_t elapsedMs) {
    // 16 ms give 32 / 10 = 3 pixels; less than 5 ms gives 0.
    const int64_t n = (2 * int64_t{elapsedMs}) / 10;
    return static_cast<int16_t>(std::min<int64_t>(n, std::numeric_limits<int16_t>::max()));
}

std::array<Box, 4> PreviewStripBoxes(const Box& b, int32_t t) {
    return {Box(b.fLeft, b.fTop, b.fRight, b.fTop + t), Box(b.fLeft, b.fBottom - t, b.fRight, b.fBottom),
            Box(b.fLeft, b.fTop, b.fLeft + t, b.fBottom), Box(b.fRight - t, b.fTop, b.fRight, b.fBottom)};
}

bool PreviewStripShown(int32_t strip, bool sidewaysOnly, int32_t layoutMode) {
    if (strip == kStripUp || strip == kStripDown) return !sidewaysOnly;
    return layoutMode == 2;
}

Pair PreviewMarkerOffset(const Size& page, const Size& marker) {
    return Pair((page.fDx - marker.fDx) / 2, (page.fDy - marker.fDy) / 2);
}

Pair PreviewMarkerAt(const Pair& centre, const Size& page, const Pair& offset) {
    // Rounds half the page up exactly as PreviewPageArea does, so marker and hot area share one
    // corner: a width of 101 starts 51 left of the centre.
    return Pair(centre.fX - (page.fDx + 1) / 2 + offset.fX, centre.fY - (page.fDy + 1) / 2 + offset.fY);
}

Box PreviewPageArea(const Pair& centre, const Size& page) {
    const int32_t left = centre.fX - (page.fDx + 1) / 2;
    const int32_t top = centre.fY - (page.fDy + 1) / 2;
    return Box(left, top, left + page.fDx, top + page.fDy);
}

int32_t PreviewScaledLength(int32_t length, int32_t numerator, int32_t denominator, int32_t fallback) {
    if (denominator == 0) return fallback;
    const double v = std::trunc(double(length) * (double(numerator) / double(denominator)));
    // Cut before the cast, because converting an out-of-range double is undefined.
    return static_cast<int32_t>(std::clamp(v, double(std::numeric_limits<int32_t>::min()),
                                           double(std::numeric_limits<int32_t>::max())));
}

} // namespace zibs
