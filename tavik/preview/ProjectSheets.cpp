/*
 * Draws a project's panes sheet by sheet, into a preview box or onto a printer's device, choosing
 * panes by their sheet number and placing them through one box mapping. PrintTavikProject wraps
 * the project in a TavikProjectSheets and gives it to a print session, which reaches the fitting
 * and the sheet drawing through that adapter. Fitting changes the project itself, so its layout is
 * rebuilt from the kind table once the job ends. RunTavikPrintCommand calls the installed command
 * if there is one and otherwise prints with a configuration of its own.
 */
#include "tavik/preview/ProjectSheets.h"

#include "framework/AFPrintConfiguration.h"
#include "platform/DrawContext.h"
#include "tavik/KindTable.h"
#include "tavik/pages/Pane.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/pages/BannerSlices.h"
#include "zibs/pages/Project.h"

#include <algorithm>
#include <utility>

namespace tavik {

namespace {

zibs::CentredBoxMapping Mapping(const zibs::Box& source, const zibs::Box& destination) {
    zibs::CentredBoxMapping mapping;
    mapping.SetSourceBox(source);
    mapping.SetDestinationBox(destination);
    return mapping;
}

bool IsFittedKind(int32_t kind) { return kind == kBannerKind || kind == kEnvelopeKind; }

// A function-local static is built on first use, so the command can be set during start-up without
// depending on the order of static initialisation.
TavikPrintCommand& InstalledCommand() {
    static TavikPrintCommand command;
    return command;
}

} // namespace

void DrawProjectSheet(const Project& project, MMArtist& artist, const zibs::Box& targetBox, int32_t sheet) {
    const zibs::Box& page = project.PageBox();
    if (page.Width() == 0 || page.Height() == 0) return;
    const zibs::CentredBoxMapping mapping = Mapping(page, targetBox);
    // Counting down draws pane 0 last, so it ends up on top where panes overlap.
    for (int32_t i = project.PaneCount() - 1; i >= 0; --i) {
        const Pane* pane = project.PaneAt(i);
        if (pane != nullptr && (pane->Sheet() == -1 || pane->Sheet() == sheet)) pane->DrawToArtist(artist, mapping);
    }
}

void FitProjectToPrinter(Project& project, const zibs::Pair& dotsPerInch, const zibs::Box& paperBox,
                         const zibs::Box& printableBox) {
    Pane* first = project.PaneAt(0);
    if (first == nullptr) return;
    if (project.Kind() == kBannerKind) first->FitBannerToPrinter(dotsPerInch, paperBox, printableBox);
    if (project.Kind() == kEnvelopeKind) first->FitEnvelopeToPrinter(dotsPerInch, paperBox, printableBox);
}

void RestoreProjectLayouts(Project& project) {
    const int32_t kind = project.Kind();
    // FitProjectToPrinter leaves the other kinds alone, so there is nothing to undo for them.
    if (!IsFittedKind(kind)) return;
    const KindTable& kinds = TheKindTable();
    // One size serves every pane of the kind, while the centre is looked up by index; a null pane
    // is skipped without shifting the places of those after it.
    const zibs::Size size = kinds.PaneSize(kind, nullptr);
    for (int32_t i = 0; i < project.PaneCount(); ++i) {
        Pane* pane = project.PaneAt(i);
        if (pane == nullptr) continue;
        pane->SetCentre(kinds.PaneCentre(kind, i, nullptr));
        pane->SetSize(zibs::Pair(size.fDx, size.fDy));
        pane->ApplyLayout();
    }
    project.SetProjectPageBox(kinds.PageBox(kind, nullptr));
}

int16_t ProjectSheetPasses(const Project& project) {
    // Starting at 0 keeps sheet -1 from lowering the result. Three panes on sheets -1, 0 and 1
    // give a highest of 1 and so 2 passes; a sheet of 9 among three panes is cut to 2 and gives 3;
    // no panes at all give 1.
    int32_t highest = 0;
    for (int32_t i = 0; i < project.PaneCount(); ++i) {
        if (const Pane* pane = project.PaneAt(i)) highest = std::max<int32_t>(highest, pane->Sheet());
    }
    // A damaged sheet number never asks for more passes than there are pages.
    return static_cast<int16_t>(std::clamp<int32_t>(highest, 0, std::max(project.PaneCount() - 1, 0)) + 1);
}

// --- Printing ---------------------------------------------------------------------------------------

void TavikProjectSheets::FitToPrinter(const zibs::Pair& dotsPerInch, const zibs::Box& paperBox,
                                      const zibs::Box& printableBox) {
    FitProjectToPrinter(fProject, dotsPerInch, paperBox, printableBox);
}

bool TavikProjectSheets::PrintSheet(const zibs::PrintSheetRequest& request) {
    // Becomes true only through a banner slice; the other kinds announce their further sheets
    // through SheetPasses.
    bool more = false;
    plat::DrawContext* dc = request.dc;
    const zibs::Box& page = fProject.PageBox();
    if (dc != nullptr && page.Width() != 0 && page.Height() != 0) {
        if (PrintsSlices()) {
            const Pane* first = fProject.PaneAt(0);
            const bool alongX = fProject.Orientation() == 2;
            if (first != nullptr && request.dotsPerInch.fX > 0 && request.dotsPerInch.fY > 0) {
                const zibs::BannerSlice part =
                    zibs::ComputeBannerSlice(page, first->PageBox(), alongX, fProject.UnitsPerInch(),
                                             request.dotsPerInch, request.paperBox, request.printableBox,
                                             request.sheet);
                // Taken before the size test below, so a slice with nothing to draw still reports
                // whether sheets follow it.
                more = part.more;
                if (part.slice.Width() > 0 && part.slice.Height() > 0 && part.destination.Width() > 0 &&
                    part.destination.Height() > 0) {
                    const zibs::CentredBoxMapping mapping = Mapping(part.slice, part.destination);
                    for (int32_t i = fProject.PaneCount() - 1; i >= 0; --i) {
                        const Pane* pane = fProject.PaneAt(i);
                        // For a banner request.sheet has already picked the slice, so it is not
                        // compared with the pane's sheet; panes on sheet 0 or below appear on
                        // every slice.
                        if (pane != nullptr && pane->Sheet() <= 0) pane->DrawToDevice(*dc, mapping);
                    }
                }
                if (more) {
                    zibs::DrawBannerCutMarks(*dc, alongX, request.dotsPerInch, request.paperBox,
                                             request.printableBox, part.destination);
                }
            }
        } else {
            const zibs::CentredBoxMapping mapping = Mapping(page, request.paperBox);
            for (int32_t i = fProject.PaneCount() - 1; i >= 0; --i) {
                const Pane* pane = fProject.PaneAt(i);
                if (pane != nullptr && (pane->Sheet() == -1 || pane->Sheet() == request.sheet)) {
                    pane->DrawToDevice(*dc, mapping);
                }
            }
        }
    }
    // Written on every path, also when there was no device or the page box was empty, so the
    // caller does not read an old value.
    if (request.moreSheets != nullptr) *request.moreSheets = more;
    return true;
}

int32_t PrintTavikProject(Project& project, AFPrintConfiguration* configuration,
                          zibs::SheetPrintSession::RefeedQuestion ask, int32_t* sheetsPrinted) {
    TavikProjectSheets sheets(project);
    const MMPalette256 colors{};
    zibs::SheetPrintSession session(configuration, sheets, colors, std::move(ask));
    // The code is kept rather than returned at once, because the fitted layout has to be undone
    // whatever the outcome was.
    const int32_t result = session.PrintProject("Tavik project");
    // The project leaves the job with its own layout again.
    RestoreProjectLayouts(project);
    if (sheetsPrinted != nullptr) *sheetsPrinted = session.SheetsPrinted();
    return result;
}

void SetTavikPrintCommand(TavikPrintCommand command) { InstalledCommand() = std::move(command); }

void RunTavikPrintCommand(Project& project) {
    // Calling an empty std::function throws, so emptiness is tested first and selects the default
    // way of printing.
    if (InstalledCommand()) {
        InstalledCommand()(project);
        return;
    }
    AFPrintConfiguration configuration(nullptr);
    PrintTavikProject(project, &configuration);
}

} // namespace tavik
