/*
 * Prints a document's sheets as one print job and supplies the print command for a project.
 * RunProjectPrintCommand calls an installed command if there is one, otherwise it builds a
 * ProjectPrintSession and runs PrintProject. PrintProject fits the document to the device first,
 * then prints either slices or passes inside RunDocumentJob. PrintPage describes the paper to the
 * document and receives the answer about further slices in fMore, which the slice loop reads after
 * each sheet.
 */
#include "zibs/preview/ProjectPrinting.h"

#include "framework/AFPrintConfiguration.h"
#include "platform/DrawContext.h"
#include "platform/ModalDialog.h"
#include "platform/Printing.h"
#include "platform/PrintDocument.h"
#include "zibs/pages/Project.h"
#include "zibs/scenes/SceneServices.h"

#include <algorithm>
#include <utility>

namespace zibs {

namespace {

constexpr const char kDuplexCaption[] = "Duplex Printing";
constexpr const char kDuplexText[] =
    "This project prints on both sides of the paper. When the first side has finished, refeed the paper and "
    "click READY.";

// Does nothing when a template already stands under the identifier, so repeated questions register
// it once and a template registered earlier is kept.
void RegisterDuplexDialog() {
    if (plat::FindDialogTemplate(kDuplexDialogTemplate)) return;
    plat::DialogTemplate dialog;
    dialog.caption = kDuplexCaption;
    dialog.box = plat::Box{0, 0, 220, 80};
    dialog.fontFace = "MS Sans Serif";
    dialog.fontPoints = 8;
    dialog.items.push_back(
        {kDuplexReadyButton, plat::DialogItemKind::kPushButton, "Ready", plat::Box{50, 58, 100, 72}});
    dialog.items.push_back(
        {kDuplexCancelButton, plat::DialogItemKind::kPushButton, "Cancel", plat::Box{120, 58, 170, 72}});
    dialog.items.push_back({0, plat::DialogItemKind::kCentredText, kDuplexText, plat::Box{10, 8, 210, 50}});
    plat::RegisterDialogTemplate(kDuplexDialogTemplate, dialog);
}

// The command is a local static, built at first use, so it can be installed during static
// initialisation of another file. It starts empty, which selects the default session.
ProjectPrintCommand& InstalledCommand() {
    static ProjectPrintCommand command;
    return command;
}

} // namespace

bool AskDuplexRefeed(plat::WindowHandle owner) {
    RegisterDuplexDialog();
    const int32_t answer = plat::RunModalDialog(
        kDuplexDialogTemplate, owner,
        [](plat::WindowHandle dialog, uint32_t message, plat::WParam wParam, plat::LParam) {
            if (message != plat::kMsgCommand) return false;
            const uint16_t button = plat::LowWord(wParam);
            // Other controls answer false and leave the dialog open; only Ready and Cancel end it.
            if (button != kDuplexReadyButton && button != kDuplexCancelButton) return false;
            plat::EndModalDialog(dialog, button == kDuplexReadyButton ? 1 : 0);
            return true;
        },
        0);
    // Only the exact result 1 means Ready; Cancel's 0 or any other result declines the next side.
    return answer == 1;
}

// --- ProjectPrintSession ----------------------------------------------------------------------

namespace {

// The zeroed palette is static because the function returns a reference, which must outlive the
// call.
const MMPalette256& SessionColors() {
    static const MMPalette256 none{};
    const MMPalette256* palette = CurrentSceneServices().ApplicationPalette();
    return palette != nullptr ? *palette : none;
}

// Moves the origin to the printable area's corner, so the paper's own corner becomes negative.
// With a physical size of 5100 x 6600 and offsets 75 and 90, paperBox is (-75, -90, 5025, 6510),
// while printableBox starts at (0, 0).
PrintSheetRequest PaperOf(const plat::DeviceCaps& caps) {
    PrintSheetRequest request;
    request.dotsPerInch = Pair(caps.dpiX, caps.dpiY);
    request.paperBox = Box(-caps.physicalOffsetX, -caps.physicalOffsetY, caps.physicalWidth - caps.physicalOffsetX,
                           caps.physicalHeight - caps.physicalOffsetY);
    request.printableBox = Box(0, 0, caps.width, caps.height);
    return request;
}

} // namespace

SheetPrintSession::SheetPrintSession(AFPrintConfiguration* configuration, PrintableSheets& sheets,
                                     const MMPalette256& colors, RefeedQuestion ask)
    : AFPrintSession(configuration, colors), fSource(sheets), fAsk(std::move(ask)) {
    if (!fAsk) fAsk = [] { return AskDuplexRefeed(); };
}

int32_t SheetPrintSession::PrintProject(const char* documentName) {
    fSheets = 0;
    fAsked = false;
    if (DC() == nullptr) return kPrintFailed;
    const PrintSheetRequest paper = PaperOf(DC()->Capabilities());
    // Fitting comes before the job and before PrintsSlices and SheetPasses are asked, so both
    // answers belong to the fitted document.
    fSource.FitToPrinter(paper.dotsPerInch, paper.paperBox, paper.printableBox);
    return RunDocumentJob(documentName, [&] {
        if (fSource.PrintsSlices()) {
            // Banner slices while the document says another follows.
            for (int16_t sheet = 0; sheet < kMaxSheets; ++sheet) {
                // With three slices, sheets 0 and 1 leave fMore true and sheet 2 leaves it false,
                // which ends the job. A failed sheet ends it at once with its own result.
                const int32_t result = PrintOnePage(sheet);
                if (result != kPrintDone || !fMore) return result;
            }
            return kPrintDone;
        }
        // A count of zero or less still prints one pass.
        const int16_t passes = std::max<int16_t>(fSource.SheetPasses(), 1);
        for (int16_t pass = 0; pass < passes; ++pass) {
            if (pass > 0) {
                fAsked = true;
                // Declining is not a failure: the sides already printed stand and the job ends as
                // done.
                if (!fAsk()) return kPrintDone;
            }
            const int32_t result = PrintOnePage(pass);
            if (result != kPrintDone) return result;
        }
        return kPrintDone;
    });
}

bool SheetPrintSession::PrintPage(int16_t sheet) {
    plat::DrawContext* dc = PageDC();
    if (dc == nullptr) return false;
    PrintSheetRequest request = PaperOf(dc->Capabilities());
    request.dc = dc;
    // Cleared for each sheet, so the document must ask anew for another slice; a stale true would
    // keep the loop running.
    fMore = false;
    request.moreSheets = &fMore;
    request.sheet = sheet;
    ++fSheets;
    return fSource.PrintSheet(request);
}

void ZibsProjectSheets::FitToPrinter(const Pair& dotsPerInch, const Box& paperBox, const Box& printableBox) {
    fProject.FitToPrinter(dotsPerInch, paperBox, printableBox);
}

bool ZibsProjectSheets::PrintsSlices() const { return fProject.PrintMode() == 2; }

// Two passes make PrintProject ask for the refeed once, before pass 1.
int16_t ZibsProjectSheets::SheetPasses() const { return fProject.KindFlag() ? 2 : 1; }

bool ZibsProjectSheets::PrintSheet(const PrintSheetRequest& request) { return fProject.PrintSheet(request); }

// ZibsProjectSheets is the first base, so it is complete before the session takes *this as its
// sheets and is destroyed after the session.
ProjectPrintSession::ProjectPrintSession(AFPrintConfiguration* configuration, Project& project, RefeedQuestion ask)
    : ZibsProjectSheets(project), SheetPrintSession(configuration, *this, SessionColors(), std::move(ask)) {}

// --- The print command ------------------------------------------------------------------------

void SetProjectPrintCommand(ProjectPrintCommand command) { InstalledCommand() = std::move(command); }

void RunProjectPrintCommand(Project& project) {
    if (InstalledCommand()) {
        InstalledCommand()(project);
        return;
    }
    // Declared before the session that borrows it, so it is destroyed after it.
    AFPrintConfiguration configuration(nullptr);
    ProjectPrintSession session(&configuration, project);
    session.PrintProject("Zibs project");
}

} // namespace zibs
