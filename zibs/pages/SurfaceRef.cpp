/*
 * Marks the outside of a borrowed 8-bit surface row by row, and blits pictures into the held
 * surface, telling whether they are seen there. Until a surface is set, each operation returns
 * without effect. Pixels are reached through a bitmap that an agent makes of the surface, and both
 * operations give up when it has no pixel memory.
 */
#include "zibs/pages/SurfaceRef.h"

#include "engine/MMBitmap.h"
#include "engine/MMSurface.h"
#include "zibs/Agent.h"

namespace zibs {

void SurfaceRef::MarkOutside() {
    if (fSurface == nullptr) return;
    BitmapAgent agent;
    MMBitmap bitmap = agent.FromSurface(*fSurface);
    if (bitmap.fPixelBase == nullptr || bitmap.fBitsPerPixel != 8) return;
    // Rows addressed from a top-left of (0, 0).
    const int32_t width = bitmap.fBounds.Width();
    const int32_t height = bitmap.fBounds.Height();
    if (width <= 0 || height <= 0) return;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* p = bitmap.PixelAddress(bitmap.fBounds.fLeft, bitmap.fBounds.fTop + y);
        // The first loop may run through q, so a row of zeros is filled whole; the second stops at
        // p, by then the first non-zero pixel. 0 0 5 0 7 0 becomes 11 11 5 0 7 11.
        uint8_t* q = p + (width - 1);
        while (p <= q && *p == 0) *p++ = kOutsideIndex;
        while (q > p && *q == 0) *q-- = kOutsideIndex;
    }
}

bool SurfaceRef::MarkOutsideIfOverlapping(MMSurface& source, const Pair& position) {
    if (fSurface == nullptr) return false;
    Box box = source.Bounds();
    if (box.fLeft == 0 && box.fTop == 0) box.Offset(Size(position.fX, position.fY));
    if (!Intersection(box, fSurface->Bounds()).IsNotEmpty()) return false;
    MarkOutside();
    return true;
}

bool SurfaceRef::DrawClipped(MMSurface& source, const Pair& point) {
    if (fSurface == nullptr) return false;
    const Box from = source.Bounds();
    Box placed(point.fX, point.fY, point.fX + from.Width(), point.fY + from.Height());
    const Box inside = Intersection(placed, fSurface->Bounds());
    if (!inside.IsNotEmpty()) return false;
    BitmapAgent agent;
    MMBitmap picture = agent.FromSurface(source);
    if (picture.fPixelBase == nullptr) return false;
    // A 32-bit picture composes through its transparency bytes, and only
    // its pixels that are not wholly clear count as seen.
    const bool blend = picture.fBitsPerPixel == 32;
    // Other depths count as seen at once and skip the scan, since the overlap is already known not
    // to be empty.
    bool seen = !blend;
    for (int32_t y = inside.fTop; y < inside.fBottom && !seen; ++y) {
        for (int32_t x = inside.fLeft; x < inside.fRight && !seen; ++x) {
            const uint8_t* pixel =
                picture.PixelAddress(picture.fBounds.fLeft + x - point.fX, picture.fBounds.fTop + y - point.fY);
            seen = pixel[3] != 255;
        }
    }
    MMBlitBitmapAt(*fSurface, picture, point, blend ? kMMTransferBlend : kMMTransferCopy);
    return seen;
}

} // namespace zibs
