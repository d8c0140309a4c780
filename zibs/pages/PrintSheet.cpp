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
#include "zibs/pages/BannerSlices.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"

#include <algorithm>
#include <cmath>

namespace zibs {

namespace {

CentredBoxMapping Mapping(const Box& source, const Box& destination) {
    CentredBoxMapping mapping;
    mapping.SetSourceBox(source);
    mapping.SetDestinationBox(destination);
    return mapping;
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
        const bool alongX = fOrientation == 2;
        const BannerSlice part = ComputeBannerSlice(fPageBox, first != nullptr ? first->GetBox() : fPageBox, alongX,
                                                    fUnitsPerInch, request.dotsPerInch, paper, printable,
                                                    request.sheet);
        more = first != nullptr && part.more;
        const Box& slice = part.slice;
        const Box& destination = part.destination;
        if (slice.Width() > 0 && slice.Height() > 0 && destination.Width() > 0 && destination.Height() > 0) {
            const CentredBoxMapping mapping = Mapping(slice, destination);
            for (auto it = fPanes.rbegin(); it != fPanes.rend(); ++it) {
                if ((*it)->Side() == 0) (*it)->DrawToDevice(*dc, mapping, 0);
            }
        }
        if (more) DrawBannerCutMarks(*dc, alongX, request.dotsPerInch, paper, printable, destination);
    }
    if (request.moreSheets != nullptr) *request.moreSheets = more;
    return true;
}

} // namespace zibs
