/*
 * Lists printers, reports their settings and capabilities, runs the print dialog and opens print
 * documents on top of Qt, and also keeps dialog templates and modeless dialogs. The driver name in
 * PrinterNames routes a call to a print service printer, a registered test printer or the PDF file
 * writer, and the port holds the output file for the last two. PrinterSettings pass through PageOf
 * to become a page in millimetres before a document or dialog sees them. Test printers, templates
 * and open dialogs are shared tables, each behind its own mutex, and dialog procedures are called
 * with no lock held.
 */
#include "platform/Printing.h"

#include "platform/CodePage.h"
#include "platform/Control.h"
#include "platform/DialogItemsQt.h"
#include "platform/DialogScript.h"
#include "platform/DrawingQt.h"
#include "platform/Folders.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/Settings.h"
#include "platform/TextCompare.h"
#include "platform/TextQt.h"
#include "platform/WidgetsQt.h"
#include "platform/Window.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QString>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>

namespace plat {
namespace {

constexpr double kMmPerInch = 25.4;

// --- Papers ---------------------------------------------------------------------------------

const std::vector<Paper>& PaperTable() {
    // Order matters, because PaperCodeOfSize returns the first entry that fits: Letter has to stay
    // ahead of Letter Small and Note, A4 ahead of A4 Small, and Tabloid ahead of Ledger and 11x17.
    // The table is never changed once built, so pointers into it stay good.
    static const std::vector<Paper> sPapers = {
        {kPaperLetter, "Letter", 8.5 * kMmPerInch, 11 * kMmPerInch},
        {kPaperLetterSmall, "Letter Small", 8.5 * kMmPerInch, 11 * kMmPerInch},
        {kPaperTabloid, "Tabloid", 11 * kMmPerInch, 17 * kMmPerInch},
        {kPaperLedger, "Ledger", 17 * kMmPerInch, 11 * kMmPerInch},
        {kPaperLegal, "Legal", 8.5 * kMmPerInch, 14 * kMmPerInch},
        {kPaperStatement, "Statement", 5.5 * kMmPerInch, 8.5 * kMmPerInch},
        {kPaperExecutive, "Executive", 7.25 * kMmPerInch, 10.5 * kMmPerInch},
        {kPaperA3, "A3", 297, 420},
        {kPaperA4, "A4", 210, 297},
        {kPaperA4Small, "A4 Small", 210, 297},
        {kPaperA5, "A5", 148, 210},
        {kPaperB4, "B4 (JIS)", 257, 364},
        {kPaperB5, "B5 (JIS)", 182, 257},
        {kPaperFolio, "Folio", 8.5 * kMmPerInch, 13 * kMmPerInch},
        {kPaperQuarto, "Quarto", 215, 275},
        {kPaper10x14, "10x14", 10 * kMmPerInch, 14 * kMmPerInch},
        {kPaper11x17, "11x17", 11 * kMmPerInch, 17 * kMmPerInch},
        {kPaperNote, "Note", 8.5 * kMmPerInch, 11 * kMmPerInch},
        {kPaperEnvelope9, "Envelope #9", 3.875 * kMmPerInch, 8.875 * kMmPerInch},
        {kPaperEnvelope10, "Envelope #10", 4.125 * kMmPerInch, 9.5 * kMmPerInch},
        {kPaperEnvelope11, "Envelope #11", 4.5 * kMmPerInch, 10.375 * kMmPerInch},
        {kPaperEnvelope12, "Envelope #12", 4.75 * kMmPerInch, 11 * kMmPerInch},
        {kPaperEnvelope14, "Envelope #14", 5 * kMmPerInch, 11.5 * kMmPerInch},
        {kPaperEnvelopeDL, "Envelope DL", 110, 220},
        {kPaperEnvelopeC5, "Envelope C5", 162, 229},
        {kPaperEnvelopeC3, "Envelope C3", 324, 458},
        {kPaperEnvelopeC4, "Envelope C4", 229, 324},
        {kPaperEnvelopeC6, "Envelope C6", 114, 162},
        {kPaperEnvelopeB5, "Envelope B5", 176, 250},
        {kPaperEnvelopeMonarch, "Envelope Monarch", 3.875 * kMmPerInch, 7.5 * kMmPerInch},
        {kPaperEnvelope6_3_4, "Envelope 6 3/4", 3.625 * kMmPerInch, 6.5 * kMmPerInch},
        {kPaperJapanesePostcard, "Japanese Postcard", 100, 148},
        {kPaperA6, "A6", 105, 148},
    };
    return sPapers;
}

// The first known paper of the size (either way round, within half a
// millimetre); 0 when none.
int16_t PaperCodeOfSize(double widthMm, double heightMm) {
    // Sorting the sides makes the match ignore orientation. A Ledger sheet of 431.8 by 279.4 mm
    // becomes 279.4 and 431.8, which Tabloid matches first, so its code comes back as
    // kPaperTabloid.
    const double shortSide = std::min(widthMm, heightMm), longSide = std::max(widthMm, heightMm);
    for (const Paper& paper : PaperTable()) {
        const double s = std::min(paper.widthMm, paper.heightMm), l = std::max(paper.widthMm, paper.heightMm);
        if (std::fabs(s - shortSide) <= 0.5 && std::fabs(l - longSide) <= 0.5) return paper.code;
    }
    return 0;
}

// The paper a new job gets by default where the printer names none: letter
// where the user's locale measures in inches, else A4.
int16_t LocalDefaultPaper() {
    // A locale that Qt reports as ImperialUKSystem is not matched here and gets A4.
    return QLocale::system().measurementSystem() == QLocale::ImperialUSSystem ? kPaperLetter : kPaperA4;
}

// The page that settings describe, in millimetres, upright.
struct PageSpec {
    double widthMm = 0.0;
    double heightMm = 0.0;
    bool landscape = false;
    int32_t dpi = 0; // 0: the printer's default
};

// Turns settings into a size that can be used whatever they hold: custom paper needs both
// dimensions above zero, and anything that can't be resolved becomes Letter.
PageSpec PageOf(const PrinterSettings& settings) {
    PageSpec page;
    const Paper* paper = FindPaper(settings.paperCode);
    if (settings.paperCode == kPaperUser && settings.paperWidth > 0 && settings.paperLength > 0) {
        // Custom dimensions are in tenths of a millimetre, so a paperWidth of 2100 gives 210 mm.
        page.widthMm = settings.paperWidth / 10.0;
        page.heightMm = settings.paperLength / 10.0;
    } else {
        // Letter is in the table, so the pointer is not null below. This branch also catches
        // kPaperUser with a missing width or length, since the table has no entry for that code.
        if (!paper) paper = FindPaper(kPaperLetter);
        page.widthMm = paper->widthMm;
        page.heightMm = paper->heightMm;
    }
    // Width and height are not swapped for landscape. The flag travels beside them and whoever
    // takes the page does the turning, so swapping here would turn it twice.
    page.landscape = settings.orientation == kOrientationLandscape;
    // A zero or negative print quality names no resolution, and the caller then picks its own
    // default.
    page.dpi = settings.printQuality > 0 ? settings.printQuality : 0;
    return page;
}

// Fills the paper fields of settings from a Qt page size.
void SetPaperFromQt(const QPageSize& size, PrinterSettings& settings) {
    // Known sizes are stored as a code with zero dimensions, others as kPaperUser with the
    // dimensions in tenths of a millimetre. PageOf reads both forms back.
    const QSizeF mm = size.size(QPageSize::Millimeter);
    const int16_t code = PaperCodeOfSize(mm.width(), mm.height());
    if (code != 0) {
        settings.paperCode = code;
        settings.paperWidth = settings.paperLength = 0;
    } else {
        settings.paperCode = kPaperUser;
        // The clamp keeps the value inside int16_t and above zero, as PageOf ignores a custom size
        // with a zero side. A sheet of 250 by 353 mm matches no table entry and is stored as 2500
        // and 3530.
        settings.paperWidth = static_cast<int16_t>(std::clamp(std::lround(mm.width() * 10), 1L, 32767L));
        settings.paperLength = static_cast<int16_t>(std::clamp(std::lround(mm.height() * 10), 1L, 32767L));
        settings.fields |= kSettingPaperWidth | kSettingPaperLength;
    }
    settings.fields |= kSettingPaperSize;
}

// --- Printers ----------------------------------------------------------------------------------

constexpr int32_t kPdfDefaultDpi = 300;
// The fields marked as set in settings built here for the PDF and print service printers.
// SetPaperFromQt adds the width and length bits when the paper is a custom one.
constexpr uint32_t kDefaultFields =
    kSettingOrientation | kSettingPaperSize | kSettingCopies | kSettingPrintQuality | kSettingYResolution;

// The driver name alone decides; device and port may hold anything.
bool IsPdf(const PrinterNames& names) { return names.driver == kPdfDriverName; }

// --- Test printers ---------------------------------------------------------------------------------

std::mutex& TestPrinterLock() {
    // Allocated once and never deleted, so it can still be locked while static objects are being
    // destroyed at exit. The other tables and locks here follow the same pattern.
    static std::mutex* sLock = new std::mutex;
    return *sLock;
}
std::vector<TestPrinter>& TestPrinterList() {
    static auto* sPrinters = new std::vector<TestPrinter>;
    return *sPrinters;
}

// Returns a copy, so callers can loop over the printers without holding the lock and are not
// disturbed by a later add or remove.
std::vector<TestPrinter> TestPrintersNow() {
    std::lock_guard<std::mutex> lock(TestPrinterLock());
    return TestPrinterList();
}

// The test printer the names name; false when there is none.
bool FindTestPrinter(const PrinterNames& names, TestPrinter* out = nullptr) {
    // With a null out this is a plain existence test. Otherwise the caller gets its own copy, made
    // under the lock, because a pointer into the list could dangle after a change.
    if (names.driver != kTestDriverName) return false;
    std::lock_guard<std::mutex> lock(TestPrinterLock());
    for (const TestPrinter& printer : TestPrinterList()) {
        if (printer.device != names.device) continue;
        if (out) *out = printer;
        return true;
    }
    return false;
}

// Its names as handed out: its port is the PDF printer's file (pdfPath).
PrinterNames TestPrinterNames(const TestPrinter& printer, const std::string& pdfPath) {
    return PrinterNames{kTestDriverName, printer.device, pdfPath};
}

PrinterSettings TestPrinterSettings(const TestPrinter& printer) {
    PrinterSettings settings = printer.defaults;
    // The registered device name replaces whatever name the defaults carried, so settings and
    // PrinterNames agree.
    settings.deviceName = printer.device;
    return settings;
}

// The last test printer marked default; false when none is.
bool DefaultTestPrinter(TestPrinter& out) {
    bool found = false;
    for (const TestPrinter& printer : TestPrintersNow()) {
        if (!printer.isDefault) continue;
        out = printer;
        found = true;
    }
    return found;
}

PrinterNames PdfPrinterNames(const std::string& pdfPath) {
    return PrinterNames{kPdfDriverName, kPdfDeviceName, pdfPath};
}

PrinterSettings PdfPrinterSettings() {
    PrinterSettings settings;
    settings.deviceName = kPdfDeviceName;
    settings.fields = kDefaultFields;
    // There is no device to ask for a paper, so the user's locale chooses it.
    settings.paperCode = LocalDefaultPaper();
    settings.printQuality = settings.yResolution = kPdfDefaultDpi;
    return settings;
}

// The print service's printers and its default one (empty: none). Asked on
// the UI thread, where Qt's print support lives.
struct CupsPrinters {
    std::vector<std::string> names;
    std::string defaultName;
};

CupsPrinters ListCupsPrinters() {
    CupsPrinters result;
    // The application object has to exist before work is handed to the UI thread.
    dq::EnsureGuiApplication();
    // The lambda fills a local by reference, so this relies on CallOnUiThread returning only after
    // the lambda has run. The other calls here depend on the same thing.
    CallOnUiThread([&] {
        for (const QString& name : QPrinterInfo::availablePrinterNames()) result.names.push_back(FromQt(name));
        result.defaultName = FromQt(QPrinterInfo::defaultPrinterName());
    });
    // A default that is not among the listed printers is dropped. Callers take the empty name as
    // no default and fall back to the PDF printer.
    if (std::find(result.names.begin(), result.names.end(), result.defaultName) == result.names.end())
        result.defaultName.clear();
    return result;
}

// Runs `call` with the print service's printer of that name; false when
// there is none.
bool WithCupsPrinter(const std::string& device, const std::function<void(const QPrinterInfo&)>& call) {
    // An empty name is turned away before the UI thread is involved.
    if (device.empty()) return false;
    dq::EnsureGuiApplication();
    bool found = false;
    CallOnUiThread([&] {
        const QPrinterInfo info = QPrinterInfo::printerInfo(ToQt(device));
        if (info.isNull()) return;
        found = true;
        // Runs on the UI thread, and info lives only until this lambda ends, so the callback must
        // copy what it wants to keep.
        call(info);
    });
    return found;
}

bool CupsPrinterSettings(const std::string& device, PrinterSettings& settings) {
    return WithCupsPrinter(device, [&](const QPrinterInfo& info) {
        // Reached only when the printer exists; otherwise the caller's settings stay untouched and
        // the result is false.
        settings = PrinterSettings{};
        settings.deviceName = device;
        settings.fields = kDefaultFields;
        settings.paperCode = LocalDefaultPaper();
        // Overrides the locale's paper set just above when the printer reports a valid page size
        // of its own.
        if (info.defaultPageSize().isValid()) SetPaperFromQt(info.defaultPageSize(), settings);
        const QPrinter printer(info, QPrinter::HighResolution);
        // The resolution is read from a temporary QPrinter. The upper bound of 30000 keeps the
        // cast to int16_t below from overflowing.
        const int dpi = std::clamp(printer.resolution(), 1, 30000);
        settings.printQuality = settings.yResolution = static_cast<int16_t>(dpi);
    });
}

bool IsKnownPrinter(const PrinterNames& names) {
    // The PDF printer is known without any lookup, and its file path is not checked here.
    if (IsPdf(names) || FindTestPrinter(names)) return true;
    if (names.driver != kCupsDriverName) return false;
    // The empty callback leaves just the answer to whether the print service has this printer.
    return WithCupsPrinter(names.device, [](const QPrinterInfo&) {});
}

// --- Dialog templates and modeless dialogs ------------------------------------------------------

constexpr uint16_t kCancelId = 2;
constexpr char kDialogClassName[] = "PlatModelessDialog";

std::mutex& TemplateLock() {
    static std::mutex* sLock = new std::mutex;
    return *sLock;
}
std::map<uint16_t, DialogTemplate>& Templates() {
    static auto* sTemplates = new std::map<uint16_t, DialogTemplate>;
    return *sTemplates;
}

// What is kept for an open dialog: its procedure, and its items as pairs of window and id.
// CreateModelessDialog fills it in, and DialogWindowProcedure erases it when the window goes away.
struct DialogRecord {
    DialogProcedure procedure;
    dlg::ItemList items;
};

std::mutex& DialogLock() {
    static std::mutex* sLock = new std::mutex;
    return *sLock;
}
// Keyed by the value of the dialog's window handle. Hold DialogLock for each access, including any
// use of a reference into a record.
std::map<uint32_t, DialogRecord>& Dialogs() {
    static auto* sDialogs = new std::map<uint32_t, DialogRecord>;
    return *sDialogs;
}

WindowHandle ItemOf(WindowHandle dialog, uint16_t id) {
    // The mutex is not recursive, so calling this with DialogLock already held would deadlock.
    std::lock_guard<std::mutex> lock(DialogLock());
    auto it = Dialogs().find(HandleValue(dialog));
    return it == Dialogs().end() ? kNoWindow : dlg::FindItem(it->second.items, id);
}

// Presses the button of that id as its click would.
void PressButton(WindowHandle dialog, uint16_t id) {
    // ItemOf has released DialogLock by the time the message is sent, which lets
    // DialogWindowProcedure take it again.
    SendToWindow(dialog, kMsgCommand, dlg::ClickParam(id), static_cast<LParam>(ToParam(ItemOf(dialog, id))));
}

// Window procedure shared by the modeless dialogs. It looks up the dialog's own procedure and
// offers it the message first; what that procedure declines goes to the close handling or the
// default procedure.
LResult DialogWindowProcedure(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    // Erasing comes before the lookup, so the lookup below finds nothing and the last message goes
    // straight to the default procedure. A handle value used again later then starts without an
    // old record.
    if (message == kMsgNcDestroy) {
        std::lock_guard<std::mutex> lock(DialogLock());
        Dialogs().erase(HandleValue(window));
    }
    // A copy, so that the call happens after the lock is released. The procedure may look up items
    // or destroy the dialog, and both take DialogLock.
    DialogProcedure procedure;
    {
        std::lock_guard<std::mutex> lock(DialogLock());
        auto it = Dialogs().find(HandleValue(window));
        if (it != Dialogs().end()) {
            procedure = it->second.procedure;
            // A control's click names the control; the dialog's procedure
            // gets the item's id as well.
            if (message == kMsgCommand) wParam = dlg::WithItemId(it->second.items, wParam, lParam);
        }
    }
    // The dialog's procedure is not offered the creation messages or the final destroy message,
    // whether or not a record exists.
    const bool ownMessage = message != kMsgNcCreate && message != kMsgCreate && message != kMsgNcDestroy;
    // A true result means the message was dealt with, and the window then answers 0. The procedure
    // has no way to return another value.
    if (ownMessage && procedure && procedure(window, message, wParam, lParam)) return 0;
    // An unhandled close becomes a press of the cancel button. The window is not destroyed here;
    // that is left to the procedure when it gets the command.
    if (message == kMsgClose) {
        PressButton(window, kCancelId);
        return 0;
    }
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

bool RegisterDialogClass() {
    // Registration runs once, on the first call, and its result is remembered, so a failure is not
    // retried.
    static const bool sRegistered = dlg::RegisterDialogWindowClass(kDialogClassName, &DialogWindowProcedure);
    return sRegistered;
}

// Under the dialog script: the button to press, if any, and the log.
void ScriptModelessDialog(WindowHandle dialog, const DialogTemplate& dialogTemplate) {
    dlg::ScriptDialog(dialog, dialogTemplate, kCancelId, dlg::UnansweredDialog::kLeftOpen,
                      [dialog](uint16_t id) { return ItemOf(dialog, id); });
}

// --- The print dialog ----------------------------------------------------------------------------

std::string DialogLogLine(const PrintDialogRequest& request, const PrinterNames& names, bool confirmed,
                          const std::string& note) {
    // A confirmed print of two copies of pages 1 to 3 gives kind=print, the quoted device,
    // copies=2, pages=1-3 and ok. The page numbers are written even when the request's page range
    // flag is off.
    std::string line = std::string("printdialog kind=") +
                       ((request.flags & kPrintDialogPrintSetup) ? "setup" : "print") +
                       " printer=" + QuoteForDialogLog(ToUtf8(names.device)) +
                       " copies=" + std::to_string(request.copies) + " pages=" + std::to_string(request.fromPage) +
                       "-" + std::to_string(request.toPage) + " -> " + (confirmed ? "ok" : "cancel");
    if (!note.empty()) line += " (" + note + ")";
    return line;
}

// The blank-separated words of a script answer.
std::vector<std::string> AnswerWords(const std::string& value) {
    // Runs of blanks count as one separator, so an answer with two blanks between ok and copies=2
    // still gives two words. A blank or empty answer gives an empty list.
    std::vector<std::string> words;
    size_t at = 0;
    while (at < value.size()) {
        const size_t start = value.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        // The last word has no blank after it, so the search returns npos and the minimum turns
        // that into the end of the text.
        const size_t end = std::min(value.find_first_of(" \t", start), value.size());
        words.push_back(value.substr(start, end - start));
        at = end;
    }
    return words;
}

// A whole decimal number within [low, high]; false for anything else.
bool ParseNumber(std::string_view text, int32_t low, int32_t high, int32_t& out) {
    // Six digits reach at most 999999, so the sum below can't overflow. The limit counts leading
    // zeros too: 0000001 is refused for its length.
    if (text.empty() || text.size() > 6) return false;
    int32_t value = 0;
    for (char c : text) {
        // Signs and blanks fail here as well, so negative numbers are never accepted.
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value < low || value > high) return false;
    // Written only on success; a refused text leaves the caller's value as it was.
    out = value;
    return true;
}

// "ok" with what the person chose ("copies=<n>", "pages=<from>-<to>"), applied
// to the request only when all of it is offered.
bool ApplyScriptedChoices(const std::vector<std::string>& words, PrintDialogRequest& request) {
    const bool setup = request.flags & kPrintDialogPrintSetup;
    const bool pageNumbers = !setup && !(request.flags & kPrintDialogNoPageNumbers);
    // Changes collect in a copy, so an answer whose second choice is bad does not leave the first
    // one applied.
    PrintDialogRequest chosen = request;
    // A plain ok therefore means no page range; a pages choice below sets the flag again.
    chosen.flags &= ~kPrintDialogPageNumbers;
    // Starts at 1 because the caller has already matched word 0 as ok. A choice given twice keeps
    // the later value.
    for (size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        const size_t equals = word.find('=');
        if (equals == std::string::npos) return false;
        const std::string name = word.substr(0, equals);
        const std::string_view value = std::string_view(word).substr(equals + 1);
        // In a setup dialog this test fails even for copies, and the word ends in the refusing
        // branch, just as pages does when page numbers are switched off.
        if (EqualsIgnoringAsciiCase(name, "copies") && !setup) {
            int32_t copies = 0;
            if (!ParseNumber(value, 1, 32767, copies)) return false;
            chosen.copies = static_cast<int16_t>(copies);
        } else if (EqualsIgnoringAsciiCase(name, "pages") && pageNumbers) {
            // With a page span of 1 to 10, pages=2-5 splits at the dash into 2 and 5. Both ends
            // are checked against the request's own minimum and maximum.
            const size_t dash = value.find('-');
            int32_t from = 0, to = 0;
            if (dash == std::string_view::npos || !ParseNumber(value.substr(0, dash), request.minPage, request.maxPage, from) ||
                !ParseNumber(value.substr(dash + 1), request.minPage, request.maxPage, to))
                return false;
            chosen.fromPage = static_cast<int16_t>(from);
            chosen.toPage = static_cast<int16_t>(to);
            chosen.flags |= kPrintDialogPageNumbers;
        } else {
            return false;
        }
    }
    request = chosen;
    return true;
}

// Answers the print dialog from the script. The printer and its settings are not touched, only the
// request, and note says why an answer was not usable.
bool ScriptedPrintDialog(PrintDialogRequest& request, std::string& note) {
    std::string value;
    switch (TakeDialogAnswer("printdialog", value)) {
    case ScriptResult::kExhausted: note = "script: no line left"; return false;
    case ScriptResult::kMismatch: note = "script: next line is " + QuoteForDialogLog(value); return false;
    case ScriptResult::kAnswered: break;
    }
    const std::vector<std::string> words = AnswerWords(value);
    if (!words.empty() && EqualsIgnoringAsciiCase(words[0], "ok") && ApplyScriptedChoices(words, request)) return true;
    // A lone cancel is a normal refusal and leaves note empty. Anything else that gets here,
    // including an empty answer or a choice that is not offered, is written to the log.
    if (!(words.size() == 1 && EqualsIgnoringAsciiCase(words[0], "cancel")))
        note = "script: answer " + QuoteForDialogLog(value) + " not offered";
    return false;
}

// Qt's dialog over a printer set up from names and settings; on the UI
// thread.
bool ShownPrintDialog(WindowHandle owner, PrintDialogRequest& request, PrinterNames& names,
                      PrinterSettings& settings) {
    bool confirmed = false;
    CallOnUiThread([&] {
        QPrinter printer(QPrinter::HighResolution);
        // A test printer shows as the file it writes.
        if (IsPdf(names) || names.driver == kTestDriverName) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            // For these printers the port is the output file, and an empty port means the default
            // path.
            printer.setOutputFileName(ToQt(names.port.empty() ? PdfOutputPath() : names.port));
        } else {
            printer.setPrinterName(ToQt(names.device));
        }
        const PageSpec page = PageOf(settings);
        printer.setPageSize(QPageSize(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter));
        printer.setPageOrientation(page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        // A request with zero or negative copies opens the dialog showing one.
        printer.setCopyCount(std::max<int>(1, request.copies));
        const bool setup = request.flags & kPrintDialogPrintSetup;
        const bool pageNumbers = !setup && !(request.flags & kPrintDialogNoPageNumbers);
        if (pageNumbers) printer.setFromTo(request.fromPage, request.toPage);

        QPrintDialog dialog(&printer, ws::TopLevelWidgetOf(owner));
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, pageNumbers);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, !setup && !(request.flags & kPrintDialogNoSelection));
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, !setup);
        // The PDF printer is Qt's "print to file": it stays offered.
        dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
        if (pageNumbers) dialog.setMinMax(request.minPage, request.maxPage);
        // Leaving here keeps request, names and settings exactly as they were passed in, since
        // they are written only below.
        if (dialog.exec() != QDialog::Accepted) return;
        confirmed = true;

        // The format and file name tell which kind of printer came back. A test printer was shown
        // as a PDF file, so if it is confirmed that way it returns under the PDF driver's names.
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
            names = PrinterNames{kPdfDriverName, kPdfDeviceName, FromQt(printer.outputFileName())};
        } else {
            names = PrinterNames{kCupsDriverName, FromQt(printer.printerName()), ""};
        }
        settings.deviceName = names.device;
        settings.fields |= kDefaultFields;
        // Qt keeps the page size apart from the orientation, so the paper is stored upright and
        // the orientation is set on its own below.
        SetPaperFromQt(printer.pageLayout().pageSize(), settings);
        settings.orientation =
            printer.pageLayout().orientation() == QPageLayout::Landscape ? kOrientationLandscape : kOrientationPortrait;
        const int dpi = std::clamp(printer.resolution(), 1, 30000);
        settings.printQuality = settings.yResolution = static_cast<int16_t>(dpi);
        // A setup dialog offers neither copies nor pages, so the request keeps what it had.
        if (!setup) {
            request.copies = static_cast<int16_t>(std::clamp(printer.copyCount(), 1, 32767));
            // The flag is cleared first and set again only for a chosen range. For any other
            // choice fromPage and toPage keep their earlier values and must be read together with
            // the flag.
            request.flags &= ~kPrintDialogPageNumbers;
            if (pageNumbers && printer.printRange() == QPrinter::PageRange) {
                request.flags |= kPrintDialogPageNumbers;
                request.fromPage = static_cast<int16_t>(std::clamp(printer.fromPage(), 1, 32767));
                request.toPage = static_cast<int16_t>(std::clamp(printer.toPage(), 1, 32767));
            }
        }
    });
    return confirmed;
}

} // namespace

// --- Papers ---------------------------------------------------------------------------------------

const Paper* FindPaper(int16_t code) {
    // The result points into the static table and must not be deleted. It is null for a code the
    // table lacks, kPaperUser among them.
    for (const Paper& paper : PaperTable())
        if (paper.code == code) return &paper;
    return nullptr;
}

const std::vector<Paper>& KnownPapers() { return PaperTable(); }

PaperSize TenthsOfMm(const Paper& paper) {
    // Sizes in inches end in exact halves of a tenth (7.25 in is 1841.5):
    // the small bias rounds those up, whatever the floating-point error.
    return PaperSize{static_cast<int32_t>(std::lround(paper.widthMm * 10 + 1e-6)),
                     static_cast<int32_t>(std::lround(paper.heightMm * 10 + 1e-6))};
}

// --- Printers -------------------------------------------------------------------------------------

std::string PdfOutputPath() {
    // The environment variable comes first, then the stored setting, then a default file in the
    // documents, home or temporary folder. A variable that is set but empty counts as unset.
    if (const char* variable = std::getenv("PC_PDF_OUTPUT"); variable && *variable) return FromUtf8(variable);
    // Only a store that exists is read: opening a key would create it.
    const std::string store = SettingsFileOf(SettingsRoot::kUser);
    if (!store.empty() && QFileInfo::exists(QString::fromStdString(store))) {
        SettingsKey key;
        std::string path;
        // A key that can't be opened, a missing value or an empty path falls through to the
        // default folders.
        if (key.Create(SettingsRoot::kUser, {"Platform", "Printing"}) &&
            key.GetString("PDF Output", path) == SettingsResult::kOk && !path.empty())
            return path;
    }
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A slash is added only to the documents path. The home and temporary folders are joined to
    // the file name as they are, so they must already end in a separator.
    std::string folder = (!documents.isEmpty() && QDir(documents).exists()) ? FromQt(documents) + "/" : HomeFolder();
    if (folder.empty()) folder = TempFolder();
    return folder + "Printout.pdf";
}

// Lists the print service's printers, then the test printers, then the PDF printer, which is there
// even when nothing else is. The default marks follow the same precedence as DefaultPrinter.
std::vector<PrinterInfo> Printers() {
    const CupsPrinters cups = ListCupsPrinters();
    std::vector<PrinterInfo> printers;
    for (const std::string& name : cups.names) {
        PrinterInfo info;
        info.names = PrinterNames{kCupsDriverName, name, ""};
        info.isDefault = name == cups.defaultName;
        printers.push_back(info);
    }
    TestPrinter testDefault;
    const bool haveTestDefault = DefaultTestPrinter(testDefault);
    if (haveTestDefault)
        for (PrinterInfo& info : printers) info.isDefault = false;
    // Named once: finding the file may read the settings store.
    const std::string pdfPath = PdfOutputPath();
    for (const TestPrinter& printer : TestPrintersNow()) {
        PrinterInfo info;
        info.names = TestPrinterNames(printer, pdfPath);
        // Several test printers may be flagged as default, but the mark goes to the one
        // DefaultTestPrinter picked, the last of them.
        info.isDefault = haveTestDefault && printer.device == testDefault.device;
        printers.push_back(info);
    }
    PrinterInfo pdf;
    pdf.names = PdfPrinterNames(pdfPath);
    pdf.isPdf = true;
    // The PDF printer is the default only when neither other source has one.
    pdf.isDefault = cups.defaultName.empty() && !haveTestDefault;
    printers.push_back(pdf);
    return printers;
}

bool DefaultPrinter(PrinterNames& names, PrinterSettings& settings) {
    // Tries a default test printer, then the print service's default, then the PDF printer. As the
    // last needs no lookup, each path fills names and settings and returns true.
    if (TestPrinter printer; DefaultTestPrinter(printer)) {
        names = TestPrinterNames(printer, PdfOutputPath());
        settings = TestPrinterSettings(printer);
        return true;
    }
    const CupsPrinters cups = ListCupsPrinters();
    // The printer is looked up again by name and may have gone since the list was made. In that
    // case the PDF printer takes over.
    if (!cups.defaultName.empty() && CupsPrinterSettings(cups.defaultName, settings)) {
        names = PrinterNames{kCupsDriverName, cups.defaultName, ""};
        return true;
    }
    names = PdfPrinterNames(PdfOutputPath());
    settings = PdfPrinterSettings();
    return true;
}

bool QueryPrinterCapabilities(const PrinterNames& names, PrinterCapabilities& capabilities) {
    // Reset first, so a false result leaves empty capabilities and not those of an earlier query.
    capabilities = PrinterCapabilities{};
    if (TestPrinter printer; FindTestPrinter(names, &printer)) {
        capabilities = printer.capabilities;
        return true;
    }
    if (IsPdf(names)) {
        for (const Paper& paper : PaperTable()) {
            capabilities.paperCodes.push_back(paper.code);
            capabilities.paperSizes.push_back(TenthsOfMm(paper));
        }
        // Custom paper has no size of its own. The empty entry keeps paperCodes and paperSizes the
        // same length, as entry n of one belongs to entry n of the other.
        capabilities.paperCodes.push_back(kPaperUser);
        capabilities.paperSizes.push_back(PaperSize{});
        capabilities.resolutions = {{150, 150}, {300, 300}, {600, 600}, {1200, 1200}};
        capabilities.landscapeAngle = 90;
        return true;
    }
    if (names.driver != kCupsDriverName) return false;
    return WithCupsPrinter(names.device, [&](const QPrinterInfo& info) {
        for (const QPageSize& size : info.supportedPageSizes()) {
            const QSizeF mm = size.size(QPageSize::Millimeter);
            const int16_t code = PaperCodeOfSize(mm.width(), mm.height());
            // Sizes without a known code are skipped, and so are repeats. Two sizes that differ
            // only in which way round they lie map to one code and would otherwise be listed
            // twice.
            if (code == 0 || std::find(capabilities.paperCodes.begin(), capabilities.paperCodes.end(), code) !=
                                 capabilities.paperCodes.end())
                continue;
            capabilities.paperCodes.push_back(code);
            // The size comes from the table, not from the printer, so it agrees with what PageOf
            // gives for the code. The code was found in that same table, so FindPaper can't return
            // null.
            capabilities.paperSizes.push_back(TenthsOfMm(*FindPaper(code)));
        }
        if (info.supportsCustomPageSizes()) {
            capabilities.paperCodes.push_back(kPaperUser);
            capabilities.paperSizes.push_back(PaperSize{});
        }
        QPrinter printer(info, QPrinter::HighResolution);
        for (int dpi : printer.supportedResolutions())
            if (dpi > 0) capabilities.resolutions.push_back(PrinterResolution{dpi, dpi});
        // Ensures that the list has at least one entry, using the resolution the printer is set
        // to.
        if (capabilities.resolutions.empty())
            capabilities.resolutions.push_back(PrinterResolution{printer.resolution(), printer.resolution()});
        // Qt turns every page the same way: the top of the portrait page
        // goes to the left.
        capabilities.landscapeAngle = 90;
    });
}

// Opens a document for the named printer. PDF and test printers write a file, others go through a
// QPrinter; the result is null for an unknown driver or a printer that no longer exists.
std::unique_ptr<PrintDocument> CreatePrinterDocument(const PrinterNames& names, const PrinterSettings& settings) {
    const PageSpec page = PageOf(settings);
    if (IsPdf(names)) {
        PageSetup setup;
        setup.paperWidthMm = page.widthMm;
        setup.paperHeightMm = page.heightMm;
        setup.landscape = page.landscape;
        setup.dpi = page.dpi > 0 ? page.dpi : kPdfDefaultDpi;
        return PrintDocument::ToPdfFile(names.port.empty() ? PdfOutputPath() : names.port, setup);
    }
    if (TestPrinter printer; FindTestPrinter(names, &printer)) {
        PageSetup setup;
        setup.paperWidthMm = page.widthMm;
        setup.paperHeightMm = page.heightMm;
        setup.landscape = page.landscape;
        // The resolution comes from the job's settings, then the test printer's defaults, then the
        // PDF default.
        const int32_t ownDpi = printer.defaults.printQuality > 0 ? printer.defaults.printQuality : kPdfDefaultDpi;
        setup.dpi = page.dpi > 0 ? page.dpi : ownDpi;
        // The paper's margins (left, top, right, bottom), and which of them
        // lies at the page's left, top, right and bottom.
        const double paper[4] = {printer.marginLeftMm, printer.marginTopMm, printer.marginRightMm,
                                 printer.marginBottomMm};
        // Each table is indexed by page side and gives the paper side lying there. With paper
        // margins of 1, 2, 3 and 4 mm for left, top, right and bottom, 90 gives the page 2, 3, 4,
        // 1 and 270 gives 4, 1, 2, 3.
        static constexpr int kUpright[4] = {0, 1, 2, 3};
        static constexpr int kTurnedLeft[4] = {1, 2, 3, 0};  // 90: the paper's top edge on the left
        static constexpr int kTurnedRight[4] = {3, 0, 1, 2}; // 270: the paper's top edge on the right
        // A portrait page is never turned. A landscape angle other than 90 or 270 also leaves the
        // margins in their upright places.
        const int32_t angle = page.landscape ? printer.capabilities.landscapeAngle : 0;
        const int* side = angle == 90 ? kTurnedLeft : angle == 270 ? kTurnedRight : kUpright;
        setup.marginLeftMm = paper[side[0]];
        setup.marginTopMm = paper[side[1]];
        setup.marginRightMm = paper[side[2]];
        setup.marginBottomMm = paper[side[3]];
        return PrintDocument::ToPdfFile(names.port.empty() ? PdfOutputPath() : names.port, setup);
    }
    if (names.driver != kCupsDriverName) return nullptr;
    std::unique_ptr<QPrinter> printer;
    WithCupsPrinter(names.device, [&](const QPrinterInfo& info) {
        // The QPrinter is built inside the callback because the printer info does not outlive it.
        // The pointer stays null when the printer is not found.
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    });
    if (!printer) return nullptr;
    // Without a requested resolution the printer keeps the one it got from HighResolution mode.
    if (page.dpi > 0) printer->setResolution(page.dpi);
    printer->setPageSize(QPageSize(QSizeF(page.widthMm, page.heightMm), QPageSize::Millimeter));
    printer->setPageOrientation(page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Puts the painter's origin at the corner of the printable area and not at the edge of the
    // sheet.
    printer->setFullPage(false);
    // Taken before ownership moves into the document, since the unique_ptr is empty afterwards.
    // The two callbacks may be used only as long as the document keeps the printer alive.
    QPrinter* raw = printer.get();
    return dq::NewPrintDocument(
        std::move(printer), [raw](const QString& title) { raw->setDocName(title); }, [raw] { raw->abort(); });
}

// --- Test printers -----------------------------------------------------------------------------------

void AddTestPrinter(const TestPrinter& printer) {
    std::lock_guard<std::mutex> lock(TestPrinterLock());
    std::vector<TestPrinter>& list = TestPrinterList();
    for (TestPrinter& existing : list) {
        if (existing.device != printer.device) continue;
        // Replaced in place, so a device name appears once and keeps its position. That position
        // counts when several printers are marked default, because the last one wins.
        existing = printer;
        return;
    }
    list.push_back(printer);
}

void RemoveTestPrinters() {
    std::lock_guard<std::mutex> lock(TestPrinterLock());
    TestPrinterList().clear();
}

// --- The print dialog -------------------------------------------------------------------------------

bool RunPrintDialog(WindowHandle owner, PrintDialogRequest& request, PrinterNames& names,
                    PrinterSettings& settings) {
    // The caller wants just the default printer: no dialog opens, no script answer is used and
    // nothing is logged.
    if (request.flags & kPrintDialogReturnDefault) return DefaultPrinter(names, settings);
    // An unknown printer is replaced by the default one together with its settings before anything
    // is shown. That replacement stays in the caller's variables even if the dialog is then
    // cancelled.
    if (!IsKnownPrinter(names) && !DefaultPrinter(names, settings)) return false;
    bool confirmed = false;
    std::string note;
    // The script is asked before the user interface, so a scripted run opens no print dialog even
    // where one could be shown.
    if (DialogScriptActive()) {
        confirmed = ScriptedPrintDialog(request, note);
    } else if (HasGui()) {
        confirmed = ShownPrintDialog(owner, request, names, settings);
    } else {
        note = "no user interface";
    }
    // Logged after the dialog, so the line shows the printer, copies and pages as the choice left
    // them.
    LogDialog(DialogLogLine(request, names, confirmed, note));
    return confirmed;
}

// --- Dialog templates and modeless dialogs ------------------------------------------------------------

void RegisterDialogTemplate(uint16_t id, const DialogTemplate& dialogTemplate) {
    std::lock_guard<std::mutex> lock(TemplateLock());
    // Registering an id again replaces its template. Open dialogs keep their items, as they hold
    // no link to this table.
    Templates()[id] = dialogTemplate;
}

bool RemoveDialogTemplate(uint16_t id) {
    std::lock_guard<std::mutex> lock(TemplateLock());
    return Templates().erase(id) > 0;
}

bool FindDialogTemplate(uint16_t id, DialogTemplate* out) {
    std::lock_guard<std::mutex> lock(TemplateLock());
    auto it = Templates().find(id);
    if (it == Templates().end()) return false;
    // Hands out a copy, which stays usable after the template is replaced or removed.
    if (out) *out = it->second;
    return true;
}

WindowHandle CreateModelessDialog(const DialogTemplate& dialogTemplate, WindowHandle owner,
                                  DialogProcedure procedure) {
    // Creates the window, records its procedure, adds the items one by one, then shows it and lets
    // the script act. Both window classes must be registered before a window can be made from
    // them.
    if (!RegisterDialogClass() || !RegisterControlClasses()) return kNoWindow;
    // The template's box is placed relative to the top left of the owner's client area, or to the
    // screen's origin when there is no owner window.
    const Point origin = WindowExists(owner) ? ClientToScreen(owner, Point{0, 0}) : Point{0, 0};
    WindowCreation creation;
    creation.className = kDialogClassName;
    creation.title = dialogTemplate.caption;
    creation.style = kStyleCaption;
    creation.box = dlg::PixelBox(dialogTemplate.box, origin);
    creation.parent = WindowExists(owner) ? owner : kNoWindow;
    const WindowHandle dialog = CreateWindow(creation);
    if (dialog == kNoWindow) return kNoWindow;
    {
        std::lock_guard<std::mutex> lock(DialogLock());
        // The record can be made only now that the handle is known. Messages sent while the window
        // was being created found no record and went to the default procedure.
        Dialogs()[HandleValue(dialog)].procedure = std::move(procedure);
    }
    for (const DialogItem& item : dialogTemplate.items) {
        // Made without holding DialogLock, because a message to the dialog during the call would
        // make DialogWindowProcedure wait for the same lock.
        const WindowHandle window = dlg::MakeItem(dialog, item);
        if (window == kNoWindow) {
            // Destroying the window also removes its record and the items gathered so far, through
            // the destroy message in DialogWindowProcedure.
            DestroyWindow(dialog);
            return kNoWindow;
        }
        std::lock_guard<std::mutex> lock(DialogLock());
        Dialogs()[HandleValue(dialog)].items.emplace_back(window, item.id);
    }
    SetWindowVisible(dialog, true);
    // Comes last, so that the items are recorded by now and the script can find its button by id.
    ScriptModelessDialog(dialog, dialogTemplate);
    return dialog;
}

WindowHandle DialogItemOf(WindowHandle dialog, uint16_t id) { return ItemOf(dialog, id); }

// Returns true when the message was for the dialog or something inside it, and has then already
// handled it. The caller must not dispatch such a message again.
bool IsDialogMessage(WindowHandle dialog, const Message& message) {
    if (dialog == kNoWindow || message.window == kNoWindow) return false;
    if (message.window != dialog && !IsDescendant(dialog, message.window)) return false;
    // Escape acts on the dialog whichever of its controls has the focus, and that control never
    // receives the key press.
    if (message.message == kMsgKeyDown && message.wParam == kKeyEscape) {
        PressButton(dialog, kCancelId);
        return true;
    }
    DispatchToWindow(message);
    return true;
}

} // namespace plat
