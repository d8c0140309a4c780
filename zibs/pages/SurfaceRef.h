#pragma once
// A holder of one drawing surface (borrowed; null when none) that marks the
// ends of the surface's rows: in every row the 0 pixels before the first and
// after the last non-zero pixel become 11 (a palette index), so that an
// 8-bit pane surface tells the page's outside from its inside. A row of only
// 0 pixels becomes all 11; 0 pixels between non-zero ones stay.
//
// Also DrawClipped: a 32-bit picture drawn into the held surface, answering
// whether any of it is seen there.
//
// Threads: the stage thread. Ownership: the holder never owns the surface,
// which must outlive its use here.

#include "zibs/Geometry.h"

class MMSurface;

namespace zibs {

class SurfaceRef {
public:
    static constexpr uint8_t kOutsideIndex = 11;

    void Set(MMSurface* surface) { fSurface = surface; }
    MMSurface* Get() const { return fSurface; }

    // Marks the row ends of the held 8-bit surface; nothing without a
    // surface, pixel memory or for another depth.
    void MarkOutside();
    // False without a held surface. The source's box (moved by position
    // when its top-left is (0, 0)) is tested against the held surface's box;
    // when they overlap, the held surface is marked and the answer is true.
    bool MarkOutsideIfOverlapping(MMSurface& source, const Pair& position);
    // Blits the source's pixels with their top-left at point into the held
    // surface (through the transparency bytes of a 32-bit source); true when
    // any part of it is seen there: a pixel inside the held surface that is
    // not wholly clear (any pixel of a source of another depth).
    bool DrawClipped(MMSurface& source, const Pair& point);

private:
    MMSurface* fSurface = nullptr;
};

} // namespace zibs
