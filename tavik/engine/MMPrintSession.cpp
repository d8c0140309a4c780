/*
 * Turns a printer choice into a print document and drives jobs through it. The configuration keeps
 * settings and names as a pair, and the session builds its document from that pair. A job then
 * moves from starting the document through a start, draw and end step per sheet to ending the
 * document, each step answering a result code that stops the loop when it is not done. The cancel
 * flag links the two sides of a job: messages pumped by the abort procedure can set it, and the
 * sheet steps test it and abandon the document.
 */
#include "tavik/engine/MMPrintSession.h"

#include "platform/DrawContext.h"
#include "platform/MessageQueue.h"
#include "platform/PrintDocument.h"
#include "platform/Printing.h"
#include "platform/Window.h"
#include "tavik/engine/MMArtist.h"

#include <algorithm>

namespace tavik {

namespace {

// Clamps rather than wraps, so a device value of 40000 becomes 32767 and not a negative measure.
int16_t ToInt16(int32_t value) { return static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX)); }

MMPrintMeasure Measure(int32_t x, int32_t y) { return MMPrintMeasure{ToInt16(x), ToInt16(y)}; }

} // namespace

// --- MMPrintConfiguration ----------------------------------------------------------------------

MMPrintConfiguration::MMPrintConfiguration() { ReadDefaultPrinter(); }

MMPrintConfiguration::~MMPrintConfiguration() = default;

// The held printer is dropped first, so when the query fails the configuration is left without one
// instead of keeping a stale choice.
void MMPrintConfiguration::ReadDefaultPrinter() {
    KeepPrinter(nullptr, nullptr);
    auto devMode = std::make_unique<plat::PrinterSettings>();
    auto devNames = std::make_unique<plat::PrinterNames>();
    plat::PrintDialogRequest request;
    request.flags = plat::kPrintDialogReturnDefault;
    if (plat::RunPrintDialog(plat::kNoWindow, request, *devNames, *devMode))
        KeepPrinter(std::move(devMode), std::move(devNames));
}

// Settings and names are kept only as a pair. If either is null both are released, so a lone
// argument also clears what was held before.
void MMPrintConfiguration::KeepPrinter(std::unique_ptr<plat::PrinterSettings> devMode,
                                       std::unique_ptr<plat::PrinterNames> devNames) {
    if (devMode && devNames) {
        fDevMode = std::move(devMode);
        fDevNames = std::move(devNames);
    } else {
        fDevMode.reset();
        fDevNames.reset();
    }
}

void MMPrintConfiguration::SetLandscape(bool landscape) {
    if (!fDevMode) return;
    fDevMode->orientation = landscape ? plat::kOrientationLandscape : plat::kOrientationPortrait;
    // The bit is added to the mask, leaving the marks of settings changed earlier in place.
    fDevMode->fields |= plat::kSettingOrientation;
}

void MMPrintConfiguration::SetPaperSize(int16_t paper) {
    if (!fDevMode) return;
    fDevMode->paperCode = paper == kPaperA4 ? plat::kPaperA4 : plat::kPaperLetter;
    fDevMode->fields |= plat::kSettingPaperSize;
}

// A null output only counts. The INT16_MAX limit keeps the answer within the return type.
int16_t MMPrintConfiguration::ResolutionCount() const { return Resolutions(INT16_MAX, nullptr); }

int16_t MMPrintConfiguration::Resolutions(int16_t count, MMPrintMeasure* out) const {
    // A count of zero or less has to leave here, because the cast to size_t below would turn a
    // negative one into a huge limit.
    if (!fDevMode || !fDevNames || count <= 0) return 0;
    plat::PrinterCapabilities capabilities;
    if (!plat::QueryPrinterCapabilities(*fDevNames, capabilities)) return 0;
    const size_t n = std::min(capabilities.resolutions.size(), static_cast<size_t>(count));
    if (out)
        for (size_t i = 0; i < n; ++i)
            out[i] = MMPrintMeasure{ToInt16(capabilities.resolutions[i].x), ToInt16(capabilities.resolutions[i].y)};
    return static_cast<int16_t>(n);
}

void MMPrintConfiguration::SetResolution(int16_t x, int16_t y) {
    if (!fDevMode) return;
    fDevMode->printQuality = x;
    fDevMode->yResolution = y;
    fDevMode->fields |= plat::kSettingPrintQuality | plat::kSettingYResolution;
}

// --- MMPrintSession ----------------------------------------------------------------------------

MMPrintSession::MMPrintSession(MMPrintConfiguration* configuration) : fConfiguration(configuration) {
    // Without a held printer the divisor and band values stay 0 and there is no document, so the
    // measures answer (0, 0) and StartDocument fails.
    if (fConfiguration && fConfiguration->HasDevMode()) {
        RecreateDC();
        fReductionDivisor = 1;
        fWholeBand = 1;
    }
}

MMPrintSession::~MMPrintSession() {
    // The page context belongs to the document, so the pointer is cleared before its owner goes.
    fPageDC = nullptr;
    fDC.reset();
}

int32_t MMPrintSession::Print(const char* documentName) {
    if (!RunPrintDialog()) return kPrintDialogFailed;
    return PrintDocument(documentName);
}

bool MMPrintSession::RunPrintDialog() {
    if (!fConfiguration) return false;
    plat::PrintDialogRequest request;
    PrintDialogFlags(request);
    // The dialog works on copies. When it fails, the configuration and the current print document
    // stay as they were.
    auto devMode = std::make_unique<plat::PrinterSettings>();
    auto devNames = std::make_unique<plat::PrinterNames>();
    if (fConfiguration->DevMode() && fConfiguration->DevNames()) {
        *devMode = *fConfiguration->DevMode();
        *devNames = *fConfiguration->DevNames();
    }
    if (!plat::RunPrintDialog(plat::kNoWindow, request, *devNames, *devMode)) return false;
    fConfiguration->KeepPrinter(std::move(devMode), std::move(devNames));
    RecreateDC();
    return true;
}

void MMPrintSession::PrintDialogFlags(plat::PrintDialogRequest& request) {
    // Assigns the whole flag word, so an override that wants additional flags must add them after
    // calling this one.
    request.flags = plat::kPrintDialogNoSelection | plat::kPrintDialogNoPageNumbers | plat::kPrintDialogHidePrintToFile;
}

int16_t MMPrintSession::PageCount() { return 1; }

int16_t MMPrintSession::Copies() { return 1; }

bool MMPrintSession::BeginStatus(const char*) { return true; }

void MMPrintSession::PageFailed() {}

void MMPrintSession::EndStatus() {}

bool MMPrintSession::StatusReady() { return true; }

bool MMPrintSession::ContinuePrinting() {
    plat::Message message;
    // The flag is tested again on each round because a message dispatched below may reach
    // StatusDialogProc and set it.
    while (fCancel == 0 && plat::PeekNextMessage(message)) {
        if (message.message == plat::kMsgQuit) {
            // The program's own loop must still see the quit request.
            plat::PostQuit(static_cast<int32_t>(message.wParam));
            // Leaving the loop matters: another round could fetch the quit message just posted and
            // repeat without end. The cancel flag is not changed here.
            break;
        }
        // A message the dialog has handled must not be translated and dispatched a second time.
        if (fStatusDialog != plat::kNoWindow && plat::IsDialogMessage(fStatusDialog, message)) continue;
        plat::TranslateKeyMessage(message);
        plat::DispatchToWindow(message);
    }
    return fCancel == 0;
}

// Any command message counts as cancel, whichever control sent it. Only the flag is set here; the
// document itself is abandoned later, when EndPage or StartSheet sees the flag.
bool MMPrintSession::StatusDialogProc(plat::WindowHandle dialog, uint32_t message, plat::WParam, plat::LParam) {
    if (message != plat::kMsgCommand) return false;
    fCancel = 1;
    if (dialog != plat::kNoWindow) plat::DestroyWindow(dialog);
    // Forgets the destroyed window so that ContinuePrinting no longer routes messages to it.
    if (dialog == fStatusDialog) fStatusDialog = plat::kNoWindow;
    return true;
}

int32_t MMPrintSession::EndPage() {
    if (!fDC) return kPrintFailed;
    fPageDC = nullptr;
    const bool ended = fDC->EndPage();
    // Cancel is tested before the page result, so a page that failed to end while the flag was set
    // reports kPrintCancelled, not kPrintFailed.
    if (fCancel != 0) {
        AbortDocument();
        return kPrintCancelled;
    }
    if (!ended) {
        AbortDocument();
        return kPrintFailed;
    }
    return kPrintDone;
}

// Whole sets are printed one after another: 2 copies of 3 pages draw pages 0, 1, 2, 0, 1, 2. With
// no pages or no copies the document is started and ended without a sheet. Once BeginStatus has
// succeeded, every path reaches EndStatus.
int32_t MMPrintSession::PrintDocument(const char* documentName) {
    if (!BeginStatus(documentName)) return kPrintFailed;
    int32_t result = StartDocument(documentName);
    const int16_t copies = Copies();
    const int16_t pages = PageCount();
    for (int16_t copy = 0; copy < copies && result == kPrintDone; ++copy) {
        for (int16_t page = 0; page < pages && result == kPrintDone; ++page) {
            result = StartSheet();
            if (result != kPrintDone) break;
            if (!PrintPage(page)) {
                // The hook runs while the document and its page context are still there;
                // AbortDocument clears the page context.
                PageFailed();
                AbortDocument();
                result = kPrintPageFailed;
                break;
            }
            result = EndPage();
        }
    }
    // Any other result means the document never started or the failing step has already abandoned
    // it, so it must not be ended as well.
    if (result == kPrintDone) result = EndDocument();
    EndStatus();
    return result;
}

// Releases the old document before making the new one, so an open page is lost and pointers from
// DC() or PageDC() become invalid.
void MMPrintSession::RecreateDC() {
    fPageDC = nullptr;
    fDC.reset();
    if (!fConfiguration || !fConfiguration->DevMode() || !fConfiguration->DevNames()) return;
    fDC = plat::CreatePrinterDocument(*fConfiguration->DevNames(), *fConfiguration->DevMode());
}

int32_t MMPrintSession::StartDocument(const char* documentName) {
    // A cancel left from an earlier job is cleared, and so is one set just before this call.
    fCancel = 0;
    if (!fDC) return kPrintFailed;
    // The procedure captures this session, so it is removed again when starting fails and when the
    // document ends or is aborted.
    fDC->SetAbortProcedure([this] { return ContinuePrinting(); });
    if (!fDC->StartDocument(documentName ? documentName : "")) {
        fDC->SetAbortProcedure({});
        return kPrintFailed;
    }
    return kPrintDone;
}

int32_t MMPrintSession::StartSheet() {
    // Catches a cancel that arrived between sheets, before another page is opened.
    if (fCancel != 0) {
        AbortDocument();
        return kPrintCancelled;
    }
    if (!fDC) return kPrintFailed;
    fPageDC = fDC->StartPage();
    if (!fPageDC) {
        AbortDocument();
        return kPrintFailed;
    }
    return kPrintDone;
}

int32_t MMPrintSession::EndSheet() { return EndPage(); }

int32_t MMPrintSession::EndDocument() {
    fPageDC = nullptr;
    if (!fDC) return kPrintFailed;
    const bool ended = fDC->EndDocument();
    fDC->SetAbortProcedure({});
    return ended ? kPrintDone : kPrintFailed;
}

// Can be called with no document. The print document object is kept, only its job is abandoned.
void MMPrintSession::AbortDocument() {
    fPageDC = nullptr;
    if (!fDC) return;
    fDC->AbortDocument();
    fDC->SetAbortProcedure({});
}

bool MMPrintSession::SendArtistToPrinter(MMArtist& artist, const plat::Box& destination) {
    if (fPageDC == nullptr) return false;
    const MMShortPoint origin = artist.Origin();
    // The clip box is shifted by the artist's origin to give the source box used on the pixel map.
    const MMShortBox source = artist.ClipBox().Offset(origin.x, origin.y);
    const MMBitmapInfo* info = nullptr;
    (void)artist.PixelRowInfo(info);
    const MMPixelMap& pixels = artist.PixelMap();
    // The signed stride is passed on with the top row's address, so bottom-up maps need no
    // flipping. Depth is given in bits: 3 bytes per pixel become 24.
    const plat::PixelImage image{pixels.topRow, pixels.width, pixels.height, pixels.stride,
                                 static_cast<int32_t>(pixels.bytesPerPixel) * 8};
    const plat::Box sourceBox{source.left, source.top, source.right, source.bottom};
    const bool sent = fPageDC->StretchPixels(image, info->colors, sourceBox, destination);
    // Comes after the stretch, which still reads the colours obtained through PixelRowInfo.
    artist.EndPixelRowInfo();
    return sent;
}

// A square page counts as landscape, and so does a session without a document, whose size is (0,
// 0).
bool MMPrintSession::IsPortrait() const {
    const MMPrintMeasure size = PrintableSize();
    return size.fX < size.fY;
}

MMPrintMeasure MMPrintSession::Dpi() const {
    if (!fDC) return {};
    const plat::DeviceCaps caps = fDC->Capabilities();
    return Measure(caps.dpiX, caps.dpiY);
}

MMPrintMeasure MMPrintSession::PrintableSize() const {
    if (!fDC) return {};
    const plat::DeviceCaps caps = fDC->Capabilities();
    return Measure(caps.width, caps.height);
}

MMPrintMeasure MMPrintSession::PhysicalSize() const {
    if (!fDC) return {};
    const plat::DeviceCaps caps = fDC->Capabilities();
    return Measure(caps.physicalWidth, caps.physicalHeight);
}

MMPrintMeasure MMPrintSession::PhysicalOffset() const {
    if (!fDC) return {};
    const plat::DeviceCaps caps = fDC->Capabilities();
    return Measure(caps.physicalOffsetX, caps.physicalOffsetY);
}

} // namespace tavik
