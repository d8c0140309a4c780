#pragma once
// A banner printed over several sheets, as both editions print it: each
// sheet takes the next slice of the banner's page at full size, and cut
// marks show where to join the sheets. Boxes of the paper are in device
// dots relative to the printable area's origin; slices are in page units.
// Products a x b / c are computed in double precision and truncated toward
// zero.
//
// Threads: plain functions; no shared state.

#include "zibs/Geometry.h"

#include <cstdint>

namespace plat {
class DrawContext;
}

namespace zibs {

struct BannerSlice {
    Box slice{0, 0, 0, 0};       // the part of the page, in page units
    Box destination{0, 0, 0, 0}; // where it prints on the paper
    bool more = false;           // another slice follows
};

// The slice printed after sheetsDone sheets of a banner laid along x
// (alongX) or y; the banner ends at the content box's right (bottom) edge.
BannerSlice ComputeBannerSlice(const Box& pageBox, const Box& contentBox, bool alongX, int32_t unitsPerInch,
                               const Pair& dotsPerInch, const Box& paperBox, const Box& printableBox,
                               int32_t sheetsDone);
// The cut marks of a sheet that another follows: a black line an inch long
// two dots inside the printable area's trailing edge, where that edge is not
// the paper's.
void DrawBannerCutMarks(plat::DrawContext& dc, bool alongX, const Pair& dotsPerInch, const Box& paperBox,
                        const Box& printableBox, const Box& destination);

} // namespace zibs
