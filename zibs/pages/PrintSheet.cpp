// The project's printed sheets, its sides drawn for the preview, and the
// fitting of banners and envelopes to the paper (the Project operations
// declared in Project.h).
//
// Print modes of the kind's screen:
//   0  one sheet per side: the sheet's pages at their item positions
//   1  the same, shrunk about the paper's centre until every item lies
//      inside the printable area
//   2  a banner over several sheets: each sheet prints the next slice of
//      the project at full size; the request's sheet number counts the
//      sheets already printed; cut marks show where to join the sheets
//   3  nothing is printed
// Products a x b / c are computed in double precision and truncated toward
// zero.

#include "platform/DrawContext.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"

#include <algorithm>
#include <cmath>

namespace zibs {

namespace {

// trunc(a x units / dotsPerInch) in double precision.
int32_t ToUnits(int64_t a, int32_t units, int32_t dotsPerInch) {
    if (dotsPerInch == 0) return 0;
    return UUDefaultGeometryTraits::Saturate(
        static_cast<int64_t>(std::trunc(double(a) * (double(units) / double(dotsPerInch)))));
}

CentredBoxMapping Mapping(const Box& source, const Box& destination) {
    CentredBoxMapping mapping;
    mapping.SetSourceBox(source);
    mapping.SetDestinationBox(destination);
    return mapping;
}

void Stroke(plat::DrawContext& dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    dc.MoveTo(plat::Point{x1, y1});
    dc.LineTo(plat::Point{x2, y2});
}

} // namespace

void Project::DrawSide(MMSurface& surface, const Box& targetBox, int32_t side) {
    if (fPageBox.Width() == 0 || fPageBox.Height() == 0) return;
    const CentredBoxMapping mapping = Mapping(fPageBox, targetBox);
    for (const auto& pane : fPanes) {
        if (pane->Side() == side || pane->Side() == -1) pane->DrawToSurface(surface, mapping, side);
    }
}

void Project::FitToPrinter(const Pair& dotsPerInch, const Box& paperBox, const Box& printableBox) {
    zibs::Pane* first = Pane(0);
    if (first == nullptr) return;
    if (fKind == zibs::Pane::kBannerKind) first->FitBannerToPrinter(dotsPerInch, paperBox, printableBox);
    if (fKind == zibs::Pane::kEnvelopeKind) first->FitEnvelopeToPrinter(dotsPerInch, paperBox, printableBox);
}

bool Project::PrintSheet(const PrintSheetRequest& request) {
    bool more = false;
    plat::DrawContext* dc = request.dc;
    const Box& paper = request.paperBox;
    const Box& printable = request.printableBox;
    const int32_t mode = PrintMode();
    const bool canDraw = dc != nullptr && fPageBox.Width() != 0 && fPageBox.Height() != 0;
    if (!canDraw || mode == 3) {
        // Nothing is printed; no sheet follows.
    } else if (mode == 0) {
        const CentredBoxMapping mapping = Mapping(fPageBox, paper);
        for (auto it = fPanes.rbegin(); it != fPanes.rend(); ++it) (*it)->DrawToDevice(*dc, mapping, request.sheet);
    } else if (mode == 1) {
        const CentredBoxMapping mapping = Mapping(fPageBox, paper);
        double scale = 1.0;
        for (auto it = fPanes.rbegin(); it != fPanes.rend(); ++it) {
            for (int32_t i = 0; i < (*it)->ItemCount(); ++i) {
                Box box = (*it)->ItemBox(i);
                mapping.MapBoxes(&box, &box, 1);
                Rotate(box, (*it)->Rotation());
                scale = std::min(scale, VisibleFraction(box, printable));
            }
        }
        // The sheet shrinks about its mapped centre, so the items keep their
        // places relative to one another.
        Box shrunk;
        mapping.MapBoxes(&shrunk, &fPageBox, 1);
        ScaleAboutCenter(shrunk, scale, scale);
        if (shrunk.Width() != 0 && shrunk.Height() != 0) {
            const CentredBoxMapping fitted = Mapping(fPageBox, shrunk);
            for (auto it = fPanes.rbegin(); it != fPanes.rend(); ++it) {
                (*it)->DrawToDevice(*dc, fitted, request.sheet);
            }
        }
    } else if (mode == 2 && request.dotsPerInch.fX > 0 && request.dotsPerInch.fY > 0) {
        const zibs::Pane* first = Pane(0);
        const Pair dpi = request.dotsPerInch;
        const int32_t sheetsDone = std::max<int32_t>(request.sheet, 0);
        Box slice = fPageBox;
        Box destination = paper;
        if (fOrientation == 2) {
            slice.fRight = slice.fLeft + ToUnits(int64_t{printable.fRight} - paper.fLeft, fUnitsPerInch, dpi.fX);
            const int32_t width = ToUnits(printable.Width(), fUnitsPerInch, dpi.fX);
            for (int32_t n = 0; n < sheetsDone; ++n) {
                slice.fLeft = slice.fRight + 1;
                slice.fRight = slice.fLeft + width;
            }
            destination.fRight = printable.fRight;
            if (sheetsDone > 0) destination.fLeft = printable.fLeft;
            more = first != nullptr && slice.fRight < first->GetBox().fRight;
        } else {
            slice.fBottom = slice.fTop + ToUnits(int64_t{printable.fBottom} - paper.fTop, fUnitsPerInch, dpi.fY);
            const int32_t height = ToUnits(printable.Height(), fUnitsPerInch, dpi.fY);
            for (int32_t n = 0; n < sheetsDone; ++n) {
                slice.fTop = slice.fBottom + 1;
                slice.fBottom = slice.fTop + height;
            }
            destination.fBottom = printable.fBottom;
            if (sheetsDone > 0) destination.fTop = printable.fTop;
            more = first != nullptr && slice.fBottom < first->GetBox().fBottom;
        }
        if (slice.Width() > 0 && slice.Height() > 0 && destination.Width() > 0 && destination.Height() > 0) {
            const CentredBoxMapping mapping = Mapping(slice, destination);
            for (auto it = fPanes.rbegin(); it != fPanes.rend(); ++it) {
                if ((*it)->Side() == 0) (*it)->DrawToDevice(*dc, mapping, 0);
            }
        }
        if (more) {
            dc->SaveState();
            dc->SetPen(plat::Pen{plat::PenKind::kSolid, 1, plat::RgbColour(0, 0, 0)});
            if (fOrientation == 2 && printable.fRight != paper.fRight) {
                const int32_t x = printable.fRight - 2;
                Stroke(*dc, x, 0, x, dpi.fY);
                Stroke(*dc, x, destination.fBottom, x, printable.fBottom - dpi.fY);
            } else if (fOrientation != 2 && printable.fBottom != paper.fBottom) {
                const int32_t y = printable.fBottom - 2;
                Stroke(*dc, printable.fLeft, y, printable.fLeft + dpi.fX, y);
                Stroke(*dc, printable.fRight, y, printable.fRight - dpi.fX, y);
            }
            dc->RestoreState();
        }
    }
    if (request.moreSheets != nullptr) *request.moreSheets = more;
    return true;
}

} // namespace zibs
