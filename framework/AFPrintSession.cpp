/*
 * Runs a print job on the configuration's printer, with a status dialog through which the user can
 * cancel. Print shows the print dialog and makes the printer document; RunDocumentJob then claims
 * the single current-session slot, shows the status, starts the document, prints the pages and
 * undoes these steps. While the printer document works, its abort procedure calls
 * ContinuePrinting, which dispatches waiting messages. A command from the status dialog sets
 * fAbort, which stops that procedure and makes the job answer kPrintCancelled.
 */
#include "framework/AFPrintSession.h"

#include "framework/AFPrintConfiguration.h"
#include "framework/AFPrintable.h"
#include "framework/AFWindow.h"
#include "framework/Edition.h"
#include "platform/Control.h"
#include "platform/DrawContext.h"
#include "platform/MessageQueue.h"
#include "platform/PrintDocument.h"
#include "platform/Printing.h"
#include "platform/Window.h"

#include <atomic>
#include <mutex>

namespace {

// The session whose job is running, null when idle. It is shared by all sessions, so one job runs
// at a time.
std::atomic<AFPrintSession*> sCurrentSession{nullptr};

// The framework's status dialog, registered as template 400 when the first
// session is made.
void EnsureStatusTemplate() {
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        // A template already registered under this number is kept.
        if (plat::FindDialogTemplate(AFPrintSession::kStatusTemplate)) return;
        plat::DialogTemplate status;
        status.caption = "Print Status";
        status.box = plat::Box{115, 72, 115 + 120, 72 + 61};
        status.fontFace = "MS Sans Serif";
        status.fontPoints = 8;
        status.items = {
            {AFPrintSession::kStatusCancelItem, plat::DialogItemKind::kPushButton, "Cancel",
             plat::Box{36, 40, 36 + 50, 40 + 14}},
            {AFPrintSession::kStatusTitleItem, plat::DialogItemKind::kCentredText, "Printing",
             plat::Box{6, 8, 6 + 108, 8 + 10}},
            {AFPrintSession::kStatusDescriptionItem, plat::DialogItemKind::kCentredText, "<description>",
             plat::Box{6, 22, 6 + 108, 22 + 12}},
        };
        plat::RegisterDialogTemplate(AFPrintSession::kStatusTemplate, status);
    });
}

} // namespace

AFPrintSession::AFPrintSession(AFPrintConfiguration* configuration, const MMPalette256& colors)
    : fConfiguration(configuration), fColors(colors) {
    EnsureStatusTemplate();
    // With a known printer the document is ready at once, so PrintDocument can be called without
    // showing the print dialog first.
    if (fConfiguration && fConfiguration->HasDevMode()) CreateDC();
}

AFPrintSession::~AFPrintSession() {
    // The status dialog's handler holds `this`, so the dialog must go before the object does.
    EndStatus();
    fPageDC = nullptr;
    fDC.reset();
}

int32_t AFPrintSession::Print(const char* documentName) {
    if (!RunPrintDialog()) return kPrintDialogFailed;
    return PrintDocument(documentName);
}

bool AFPrintSession::RunPrintDialog() {
    if (!fConfiguration) return false;
    plat::PrintDialogRequest request;
    PrintDialogFlags(request);
    const bool confirmed = fConfiguration->RunDialogFromKeptPrinter(request);
    // The user may have picked another printer or other settings, so the old printer document is
    // replaced.
    if (confirmed) CreateDC();
    return confirmed;
}

void AFPrintSession::PrintDialogFlags(plat::PrintDialogRequest& request) {
    request.flags = plat::kPrintDialogHidePrintToFile | plat::kPrintDialogNoPageNumbers | plat::kPrintDialogNoSelection;
}

int32_t AFPrintSession::PrintDocument(const char* documentName) {
    return RunDocumentJob(documentName, [this] {
        int32_t result = kPrintDone;
        const int16_t copies = Copies();
        const int16_t pages = PageCount();
        // Copies are collated: 2 copies of 3 pages print as 0, 1, 2, 0, 1, 2. The first result
        // other than kPrintDone ends both loops.
        for (int16_t copy = 0; copy < copies && result == kPrintDone; ++copy)
            for (int16_t page = 0; page < pages && result == kPrintDone; ++page) result = PrintOnePage(page);
        return result;
    });
}

int32_t AFPrintSession::RunDocumentJob(const char* documentName, const std::function<int32_t()>& printPages) {
    // Fails when a job is already running, this session's own included. Later exits must release
    // the slot, or no session could print again.
    if (!BeginCurrentSession()) return kPrintFailed;
    if (!BeginStatus(documentName)) {
        EndCurrentSession();
        return kPrintFailed;
    }
    int32_t result = StartDocument(documentName);
    if (result == kPrintDone) {
        result = printPages();
        // Only a job that went through every page has a document to end;
        // every other ended or aborted its document on the way.
        if (result == kPrintDone) result = EndDocument();
    }
    EndStatus();
    EndCurrentSession();
    // A cancel outranks whatever the steps answered, since stopping the job can also make a page
    // or the document fail.
    return fAbort ? kPrintCancelled : result;
}

int32_t AFPrintSession::PrintOnePage(int16_t page) {
    int32_t result = StartPage();
    if (result != kPrintDone) return result;
    if (!PrintPage(page)) {
        // RunDocumentJob ends only successful documents, so a failed page has to abort its
        // document here.
        AbortDocument();
        return kPrintPageFailed;
    }
    return EndPage();
}

int16_t AFPrintSession::PageCount() { return 1; }

int16_t AFPrintSession::Copies() { return 1; }

bool AFPrintSession::BeginStatus(const char* documentName) {
    plat::DialogTemplate status;
    if (!plat::FindDialogTemplate(StatusTemplate(), &status)) return false;
    AFWindow* owner = fConfiguration ? fConfiguration->OwnerWindow() : nullptr;
    // Noted before the dialog is created, because the new window may take the activation that
    // EndStatus later gives back.
    fActiveBeforeStatus = plat::ActiveWindow();
    fStatusDialog = plat::CreateModelessDialog(
        status, owner ? owner->Handle() : plat::kNoWindow,
        [this](plat::WindowHandle dialog, uint32_t message, plat::WParam wParam, plat::LParam lParam) {
            return StatusDialogProc(dialog, message, wParam, lParam);
        });
    if (fStatusDialog == plat::kNoWindow) return false;
    // Edition Plinkoro's status dialog takes its texts from the text table.
    if (CurrentEditionKind() == EditionKind::kPlinkoro) ApplyDialogTexts900(fStatusDialog);
    plat::SetControlText(plat::DialogItemOf(fStatusDialog, kStatusDescriptionItem), documentName ? documentName : "");
    StatusShown(true);
    return true;
}

void AFPrintSession::StatusShown(bool) {}

void AFPrintSession::EndStatus() {
    // Makes a second call harmless: the destructor calls this again after a finished job.
    if (fStatusDialog == plat::kNoWindow) return;
    plat::DestroyWindow(fStatusDialog);
    fStatusDialog = plat::kNoWindow;
    // A window without an owner hands the activation to no one when it goes.
    if (fActiveBeforeStatus != plat::kNoWindow && plat::ActiveWindow() != fActiveBeforeStatus) {
        plat::ActivateWindow(fActiveBeforeStatus);
    }
    fActiveBeforeStatus = plat::kNoWindow;
}

uint16_t AFPrintSession::StatusTemplate() {
    // The program's own status dialog takes precedence over the framework's plain one.
    return plat::FindDialogTemplate(kProgramStatusTemplate) ? kProgramStatusTemplate : kStatusTemplate;
}

bool AFPrintSession::ContinuePrinting(plat::PrintDocument*, int32_t) {
    plat::Message message;
    // Takes the waiting messages without blocking, and stops as soon as one of them has set
    // fAbort.
    while (!fAbort && plat::PeekNextMessage(message)) {
        if (message.message == plat::kMsgQuit) {
            // The program's own loop must still see the quit request.
            plat::PostQuit(static_cast<int32_t>(message.wParam));
            // Leaving the loop is essential, since the reposted quit would be fetched again at
            // once, without end. Quitting does not set fAbort, so the job itself goes on.
            break;
        }
        // Gives the modeless dialog its keyboard handling; a message it uses must not be
        // dispatched a second time.
        if (fStatusDialog != plat::kNoWindow && plat::IsDialogMessage(fStatusDialog, message)) continue;
        plat::TranslateKeyMessage(message);
        plat::DispatchToWindow(message);
    }
    return !fAbort;
}

bool AFPrintSession::StatusDialogProc(plat::WindowHandle, uint32_t message, plat::WParam, plat::LParam) {
    if (message != plat::kMsgCommand) return false;
    // The command's id is not looked at, so any command from the dialog cancels. The flag only
    // asks for the stop; ContinuePrinting and EndPage act on it.
    fAbort = true;
    return true;
}

void AFPrintSession::CreateDC() {
    // The page context belongs to a page of the old document, so it is dropped first. Without a
    // printer fDC stays null, and StartDocument then answers kPrintFailed.
    fPageDC = nullptr;
    fDC.reset();
    if (!fConfiguration || !fConfiguration->DevMode() || !fConfiguration->DevNames()) return;
    fDC = plat::CreatePrinterDocument(*fConfiguration->DevNames(), *fConfiguration->DevMode());
}

UUPoint AFPrintSession::PrintableSize() const {
    if (!fDC) return UUPoint(0, 0);
    const plat::DeviceCaps caps = fDC->Capabilities();
    return UUPoint(caps.width, caps.height);
}

UUPoint AFPrintSession::PixelsPerInch() const {
    if (!fDC) return UUPoint(0, 0);
    const plat::DeviceCaps caps = fDC->Capabilities();
    return UUPoint(caps.dpiX, caps.dpiY);
}

UUPoint AFPrintSession::PaperSizeMm() const {
    if (!fDC) return UUPoint(0, 0);
    const plat::DeviceCaps caps = fDC->Capabilities();
    return UUPoint(caps.widthMm, caps.heightMm);
}

UUBox AFPrintSession::FitBox(const UUBox& source, const UUBox& target) {
    // Sides are 64-bit because the products below can exceed 32 bits: 50000 * 50000 is 2500000000.
    const int64_t sw = int64_t{source.fRight} - source.fLeft, sh = int64_t{source.fBottom} - source.fTop;
    const int64_t tw = int64_t{target.fRight} - target.fLeft, th = int64_t{target.fBottom} - target.fTop;
    // An empty or inverted source has no proportions to keep, and the check also prevents a
    // division by zero.
    if (sw <= 0 || sh <= 0) return target;
    // Compares sh / sw with th / tw by cross-multiplying, which avoids rounding. A 100x200 source
    // in a 300x300 target gives 60000 > 30000, so it becomes 150 wide, starting 75 from the left.
    if (sh * tw > sw * th) {
        // Relatively taller: the full height, centred across.
        const int64_t width = sw * th / sh;
        const int64_t left = target.fLeft + (tw - width) / 2;
        return UUBox(static_cast<int32_t>(left), target.fTop, static_cast<int32_t>(left + width), target.fBottom);
    }
    // Relatively wider or equal: the full width, centred down. A 200x100 source in a 300x300
    // target becomes 150 high, starting 75 from the top.
    const int64_t height = sh * tw / sw;
    const int64_t top = target.fTop + (th - height) / 2;
    return UUBox(target.fLeft, static_cast<int32_t>(top), target.fRight, static_cast<int32_t>(top + height));
}

int32_t AFPrintSession::StartDocument(const char* documentName) {
    // Clears a cancel left from an earlier job, so the session can print again.
    fAbort = false;
    if (!fDC) return kPrintFailed;
    fDC->SetAbortProcedure([this] { return ContinuePrinting(fDC.get(), 0); });
    if (!fDC->StartDocument(documentName ? documentName : "")) {
        fDC->SetAbortProcedure({});
        return kPrintFailed;
    }
    return kPrintDone;
}

int32_t AFPrintSession::StartPage() {
    if (!fDC) return kPrintFailed;
    fPageDC = fDC->StartPage();
    if (!fPageDC) {
        // The caller does not end a document whose page failed, so it is ended here.
        fDC->EndDocument();
        return kPrintFailed;
    }
    // Palette colours drawn on the page are the session's colours.
    static_assert(sizeof(MMRGB) == sizeof(plat::PaletteEntry));
    plat::PaletteEntry entries[plat::kPaletteSize];
    for (int i = 0; i < plat::kPaletteSize; ++i) {
        const MMRGB& c = fColors.fEntries[i];
        entries[i] = plat::PaletteEntry{c.fBlue, c.fGreen, c.fRed, 0};
    }
    fPageDC->SetPalette(entries);
    return kPrintDone;
}

int32_t AFPrintSession::EndPage() {
    if (!fDC) return kPrintFailed;
    fPageDC = nullptr;
    if (!fDC->EndPage()) {
        fDC->EndDocument();
        return kPrintFailed;
    }
    // Checked after each page, so a cancel during the last page still aborts the document instead
    // of completing it.
    if (fAbort) {
        AbortDocument();
        return kPrintCancelled;
    }
    return kPrintDone;
}

int32_t AFPrintSession::EndDocument() {
    fPageDC = nullptr;
    if (!fDC || !fDC->EndDocument()) return kPrintFailed;
    fDC->SetAbortProcedure({});
    return kPrintDone;
}

void AFPrintSession::AbortDocument() {
    fPageDC = nullptr;
    if (!fDC) return;
    fDC->AbortDocument();
    fDC->SetAbortProcedure({});
}

AFPrintSession* AFPrintSession::CurrentSession() { return sCurrentSession.load(); }

bool AFPrintSession::BeginCurrentSession() {
    AFPrintSession* idle = nullptr;
    // The exchange succeeds only when the slot is null; testing and claiming in one step keeps two
    // threads from both starting.
    return sCurrentSession.compare_exchange_strong(idle, this);
}

void AFPrintSession::EndCurrentSession() {
    // Clears the slot only if it still holds this session, so another session's claim is never
    // removed.
    AFPrintSession* self = this;
    (void)sCurrentSession.compare_exchange_strong(self, nullptr);
}

// --- AFPrintSessionFromList ------------------------------------------------------------------

bool AFPrintSessionFromList::PrintPage(int16_t page) {
    std::vector<AFPrintable*> list;
    bool printed = CollectPrintables(page, list);
    if (printed) {
        // An item that fails does not stop the rest from being drawn, but the page then counts as
        // failed and PrintOnePage aborts the document.
        for (AFPrintable* item : list)
            if (item && !item->PrintOn(*this)) printed = false;
    }
    // The list's items are owned here, and are deleted even when collecting failed partway.
    for (AFPrintable* item : list) delete item;
    return printed;
}
