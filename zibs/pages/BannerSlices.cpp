/*
 * Splits a banner page over several sheets along one axis and marks where the sheets are cut.
 * ComputeBannerSlice gives the part of the page, in page units, and the part of the paper, in
 * device dots, for one sheet. It keeps no state: the caller passes the number of sheets done and
 * goes on while more is true.
 */
#include "zibs/pages/BannerSlices.h"

#include "platform/DrawContext.h"

#include <algorithm>
#include <cmath>

namespace zibs {

namespace {

// trunc(a x units / dotsPerInch) in double precision.
int32_t ToUnits(int64_t a, int32_t units, int32_t dotsPerInch) {
    // A zero resolution gives a zero length instead of a division by zero.
    if (dotsPerInch == 0) return 0;
    return UUDefaultGeometryTraits::Saturate(
        static_cast<int64_t>(std::trunc(double(a) * (double(units) / double(dotsPerInch)))));
}

void Stroke(plat::DrawContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    dc.MoveTo(plat::Point{x1, y1});
    dc.LineTo(plat::Point{x2, y2});
}

} // namespace

BannerSlice ComputeBannerSlice(const Box& pageBox, const Box& contentBox, bool alongX, int32_t unitsPerInch,
                               const Pair& dpi, const Box& paper, const Box& printable, int32_t sheetsDone) {
    BannerSlice out;
    sheetsDone = std::max<int32_t>(sheetsDone, 0);
    out.slice = pageBox;
    out.destination = paper;
    if (alongX) {
        // The first sheet is measured from the paper's edge, later ones from the printable edge.
        // With 150 units per inch, 300 dpi, a page and paper starting at 0 and a printable range
        // of 50 to 2450, the first slice is 0 to 1225 and the second 1226 to 2426.
        out.slice.fRight = out.slice.fLeft + ToUnits(int64_t{printable.fRight} - paper.fLeft, unitsPerInch, dpi.fX);
        const int32_t width = ToUnits(printable.Width(), unitsPerInch, dpi.fX);
        for (int32_t n = 0; n < sheetsDone; ++n) {
            out.slice.fLeft = out.slice.fRight + 1;
            out.slice.fRight = out.slice.fLeft + width;
        }
        out.destination.fRight = printable.fRight;
        if (sheetsDone > 0) out.destination.fLeft = printable.fLeft;
        // The content decides when to stop, so blank page beyond it takes no further sheets.
        out.more = out.slice.fRight < contentBox.fRight;
    } else {
        out.slice.fBottom = out.slice.fTop + ToUnits(int64_t{printable.fBottom} - paper.fTop, unitsPerInch, dpi.fY);
        const int32_t height = ToUnits(printable.Height(), unitsPerInch, dpi.fY);
        for (int32_t n = 0; n < sheetsDone; ++n) {
            out.slice.fTop = out.slice.fBottom + 1;
            out.slice.fBottom = out.slice.fTop + height;
        }
        out.destination.fBottom = printable.fBottom;
        if (sheetsDone > 0) out.destination.fTop = printable.fTop;
        out.more = out.slice.fBottom < contentBox.fBottom;
    }
    return out;
}

void DrawBannerCutMarks(plat::DrawContext& dc, bool alongX, const Pair& dpi, const Box& paper, const Box& printable,
                        const Box& destination) {
    dc.SaveState();
    dc.SetPen(plat::Pen{plat::PenKind::kSolid, 1, plat::RgbColour(0, 0, 0)});
    // Without an unprintable margin at the far edge there is nothing to cut off, and no marks are
    // drawn.
    if (alongX && printable.fRight != paper.fRight) {
        const int32_t x = printable.fRight - 2;
        Stroke(dc, x, 0, x, dpi.fY);
        Stroke(dc, x, destination.fBottom, x, printable.fBottom - dpi.fY);
    } else if (!alongX && printable.fBottom != paper.fBottom) {
        const int32_t y = printable.fBottom - 2;
        Stroke(dc, printable.fLeft, y, printable.fLeft + dpi.fX, y);
        Stroke(dc, printable.fRight, y, printable.fRight - dpi.fX, y);
    }
    dc.RestoreState();
}

} // namespace zibs
