#pragma once
// Printing: the printers and the default printer, their papers, resolutions
// and landscape angle; the settings of a print job and the print document
// made from them; the print dialog; and the modeless dialogs built from
// dialog templates that a job shows while it prints (its status dialog).
//
// Printers are those of the system's print service (CUPS), named as a
// printer-names record gives them (driver, device, port), plus one printer
// of our own that writes PDF files: the "PDF printer". It is always listed,
// last, and it is the default printer when the print service names no
// default (a bare machine, the tests). Its port is the file it writes:
//   - the environment variable PC_PDF_OUTPUT when set and not empty (a path
//     as the file system spells it, UTF-8), else
//   - the string value "PDF Output" of the per-user settings key
//     Platform\Printing (platform/Settings.h), else
//   - "Printout.pdf" in the user's documents folder (its home folder when it
//     has no documents folder).
// The file is named when the printer is chosen (DefaultPrinter, Printers,
// the print dialog); a document that is started again after it ended writes
// the next file "<name>-2.pdf", "<name>-3.pdf" and so on, so that a job of
// several documents loses none of them.
//
// Papers carry the paper codes of the printer-settings record: 1 letter,
// 9 A4 and the other common sizes below; 256 is a paper of the caller's own
// size (kPaperUser with the settings' paper width and length). A printer of
// the print service lists the known papers it offers (its other papers are
// not listed), and 256 when it takes custom sizes; the PDF printer lists
// every known paper and 256.
//
// The print dialog: Qt's, modal over the owner window, on the UI thread
// while the caller waits. When the dialog script is active
// (platform/DialogScript.h) it is not shown: it takes the line
// "printdialog ok" (the settings as they stand, the whole page range) or
// "printdialog cancel", and logs one line:
//   printdialog kind=print|setup printer="<device>" copies=<n> pages=<from>-<to> -> ok|cancel
// An "ok" may name what the person chose, after blanks: "copies=<n>" (1 to
// 32767) and "pages=<from>-<to>" (a page range within the one offered, as
// a person types it: from may be above to), e.g. "printdialog ok copies=2
// pages=3-2". The print setup dialog offers neither, a dialog without page
// numbers no range; an answer that names what the dialog does not offer is
// not offered (the dialog is dismissed). The log shows the values chosen.
//
// Test printers: printers that exist only while a test adds them, so that
// code above this layer can be tested with the papers, resolutions, landscape
// angle and unprintable border of a printer it describes (see TestPrinter).
//
// Modeless dialogs: a top-level window made from a dialog template, owned
// by the calling thread, with push buttons and centred texts (platform/
// Control.h) whose widgets live on the UI thread. The dialog's procedure
// runs on its owner thread as that thread reads its queue; a button's click
// arrives there as kMsgCommand with the button's id in the low word of
// wParam and kButtonClicked in the high word. IsDialogMessage routes what
// the thread reads to the dialog (Escape presses the button of id 2).
// When the dialog script is active the dialog still exists and takes the
// line "dialog <button text>" (that button is pressed: its click is posted,
// so it arrives at the next read of the owner thread) or "dialog none"; a
// line of another kind, an answer it does not offer or no line left press
// nothing. It logs one line (without a script the answer is "shown"):
//   dialog caption="<caption>" -> "<button text>" | none | shown
//
// Threads: every function may be called from any thread. Dialogs belong to
// the thread that made them (only it destroys them). Texts are in the system
// code page.

#include "platform/Message.h"
#include "platform/PrintDocument.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// --- Papers ------------------------------------------------------------------------------

inline constexpr int16_t kPaperLetter = 1;
inline constexpr int16_t kPaperLetterSmall = 2;
inline constexpr int16_t kPaperTabloid = 3;
inline constexpr int16_t kPaperLedger = 4;
inline constexpr int16_t kPaperLegal = 5;
inline constexpr int16_t kPaperStatement = 6;
inline constexpr int16_t kPaperExecutive = 7;
inline constexpr int16_t kPaperA3 = 8;
inline constexpr int16_t kPaperA4 = 9;
inline constexpr int16_t kPaperA4Small = 10;
inline constexpr int16_t kPaperA5 = 11;
inline constexpr int16_t kPaperB4 = 12;
inline constexpr int16_t kPaperB5 = 13;
inline constexpr int16_t kPaperFolio = 14;
inline constexpr int16_t kPaperQuarto = 15;
inline constexpr int16_t kPaper10x14 = 16;
inline constexpr int16_t kPaper11x17 = 17;
inline constexpr int16_t kPaperNote = 18;
inline constexpr int16_t kPaperEnvelope9 = 19;
inline constexpr int16_t kPaperEnvelope10 = 20;
inline constexpr int16_t kPaperEnvelope11 = 21;
inline constexpr int16_t kPaperEnvelope12 = 22;
inline constexpr int16_t kPaperEnvelope14 = 23;
inline constexpr int16_t kPaperEnvelopeDL = 27;
inline constexpr int16_t kPaperEnvelopeC5 = 28;
inline constexpr int16_t kPaperEnvelopeC3 = 29;
inline constexpr int16_t kPaperEnvelopeC4 = 30;
inline constexpr int16_t kPaperEnvelopeC6 = 31;
inline constexpr int16_t kPaperEnvelopeB5 = 34;
inline constexpr int16_t kPaperEnvelopeMonarch = 37;
inline constexpr int16_t kPaperEnvelope6_3_4 = 38;
inline constexpr int16_t kPaperJapanesePostcard = 43;
inline constexpr int16_t kPaperA6 = 70;
inline constexpr int16_t kPaperUser = 256;

// A known paper, upright (width <= height, except ledger, which is
// listed turned as its users know it).
struct Paper {
    int16_t code = 0;
    const char* name = "";
    double widthMm = 0.0;
    double heightMm = 0.0;
};

// The known papers, by code; null for a code that is not one of them
// (kPaperUser included: it has no size of its own).
const Paper* FindPaper(int16_t code);
// All known papers, by increasing code.
const std::vector<Paper>& KnownPapers();

// A size in tenths of a millimetre.
struct PaperSize {
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const PaperSize&, const PaperSize&) = default;
};
// The paper's size in tenths of a millimetre, rounded to the nearest.
PaperSize TenthsOfMm(const Paper& paper);

// --- Printers and their settings ----------------------------------------------------------

// Which printer: the names of its driver, device (the printer's name) and
// port. The PDF printer's driver is kPdfDriverName and its port the file it
// writes.
struct PrinterNames {
    std::string driver;
    std::string device;
    std::string port;
    friend bool operator==(const PrinterNames&, const PrinterNames&) = default;
};

inline constexpr const char kPdfDriverName[] = "pdf";
inline constexpr const char kPdfDeviceName[] = "PDF File";
inline constexpr const char kCupsDriverName[] = "cups";

// The bits of PrinterSettings::fields: which of the values a caller set
// (or, in settings a printer hands out, which ones the printer takes).
inline constexpr uint32_t kSettingOrientation = 0x0001;
inline constexpr uint32_t kSettingPaperSize = 0x0002;
inline constexpr uint32_t kSettingPaperLength = 0x0004;
inline constexpr uint32_t kSettingPaperWidth = 0x0008;
inline constexpr uint32_t kSettingCopies = 0x0100;
inline constexpr uint32_t kSettingPrintQuality = 0x0400;
inline constexpr uint32_t kSettingYResolution = 0x2000;

inline constexpr int16_t kOrientationPortrait = 1;
inline constexpr int16_t kOrientationLandscape = 2;

// How a job prints. A paper code that is not known (nor kPaperUser with a
// width and length above 0) prints on letter; a print quality not above 0
// prints at the printer's default resolution, a y resolution not above 0 at
// the print quality. Pages have one resolution: a y resolution that differs
// from the print quality is not used.
struct PrinterSettings {
    std::string deviceName;
    uint32_t fields = 0;
    int16_t orientation = kOrientationPortrait;
    int16_t paperCode = kPaperLetter;
    int16_t paperLength = 0; // tenths of a millimetre, kPaperUser only
    int16_t paperWidth = 0;
    int16_t copies = 1; // kept for the caller: documents print one copy
    int16_t printQuality = 300; // pixels per inch across
    int16_t yResolution = 300;  // pixels per inch down
};

struct PrinterInfo {
    PrinterNames names;
    bool isDefault = false;
    bool isPdf = false;
};

// The printers of the print service, then the test printers, then the PDF
// printer; exactly one is the default (a test printer so marked comes before
// the print service's default).
std::vector<PrinterInfo> Printers();

// The default printer and its default settings; false only when there is
// none (never while the PDF printer exists).
bool DefaultPrinter(PrinterNames& names, PrinterSettings& settings);

// The PDF printer's file as named now (see the header comment).
std::string PdfOutputPath();

struct PrinterResolution {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const PrinterResolution&, const PrinterResolution&) = default;
};

// What a printer offers: its paper codes and, in the same order, their
// sizes (kPaperUser's entry has size 0 x 0); its resolutions; the angle by
// which it turns portrait into landscape (90 or 270; 0 when it has no
// landscape).
struct PrinterCapabilities {
    std::vector<int16_t> paperCodes;
    std::vector<PaperSize> paperSizes;
    std::vector<PrinterResolution> resolutions;
    int32_t landscapeAngle = 0;
};

// False when the printer is not known (its lists are then empty).
bool QueryPrinterCapabilities(const PrinterNames& names, PrinterCapabilities& capabilities);

// A document that prints on the printer with the settings (the paper, the
// orientation and the resolution are fixed now); null when the printer is
// not known. Capabilities of the document are the page's.
std::unique_ptr<PrintDocument> CreatePrinterDocument(const PrinterNames& names, const PrinterSettings& settings);

// --- Test printers ------------------------------------------------------------------------

inline constexpr const char kTestDriverName[] = "test";

// A printer of a test. Its names are (kTestDriverName, device, port): it
// prints as the PDF printer does, into the PDF file its port names
// (PdfOutputPath when the port is empty; Printers and DefaultPrinter hand
// it out with PdfOutputPath). QueryPrinterCapabilities answers its
// capabilities as they are given (the paper codes and sizes need not match
// the known papers). Its documents have the paper, orientation and
// resolution of the settings they are made with (its default resolution
// when they name none) and its unprintable border: the margins are those of
// the paper held upright, turned with a landscape page as its landscape
// angle says (90: the page is the paper turned a quarter counterclockwise,
// so the paper's top edge is the page's left edge; 270: a quarter
// clockwise, the paper's top edge is the page's right edge; any other angle
// keeps the margins as they are).
struct TestPrinter {
    std::string device;
    PrinterCapabilities capabilities;
    double marginLeftMm = 0.0;
    double marginTopMm = 0.0;
    double marginRightMm = 0.0;
    double marginBottomMm = 0.0;
    // Its default settings (deviceName is set to the device).
    PrinterSettings defaults;
    // The default printer while it is added (the last one added so marked).
    bool isDefault = false;
};

// Adds the printer (after those added before), replacing one of the same
// device name. Any thread.
void AddTestPrinter(const TestPrinter& printer);
// Removes every test printer. Any thread.
void RemoveTestPrinters();

// --- The print dialog ------------------------------------------------------------------------

// Bits of PrintDialogRequest::flags.
inline constexpr uint32_t kPrintDialogPageNumbers = 0x000002;   // out: the user chose a page range
inline constexpr uint32_t kPrintDialogNoSelection = 0x000004;   // no "selection" choice
inline constexpr uint32_t kPrintDialogNoPageNumbers = 0x000008; // no page range choice
inline constexpr uint32_t kPrintDialogPrintSetup = 0x000040;    // the setup dialog: printer and paper only
inline constexpr uint32_t kPrintDialogReturnDefault = 0x000400; // no dialog: the default printer
inline constexpr uint32_t kPrintDialogHidePrintToFile = 0x100000; // no "print to file" choice

struct PrintDialogRequest {
    uint32_t flags = 0;
    // Pages are numbered from 1; the range offered is minPage..maxPage.
    int16_t fromPage = 1;
    int16_t toPage = 1;
    int16_t minPage = 1;
    int16_t maxPage = 1;
    int16_t copies = 1;
};

// Runs the dialog over `owner` starting from the printer and settings given
// (the default printer when `names` names no known printer). True when the
// user confirmed it: `names` and `settings` then describe the chosen printer,
// the copies and, with kPrintDialogPageNumbers set in the flags, the page
// range are filled in. With kPrintDialogReturnDefault nothing is shown: the
// default printer is filled in and the answer is true when there is one.
bool RunPrintDialog(WindowHandle owner, PrintDialogRequest& request, PrinterNames& names,
                    PrinterSettings& settings);

// --- Modeless dialogs -------------------------------------------------------------------------

// Push buttons; texts centred across, or right-aligned and centred down (a
// field's label); one-line edit fields holding any text or only digits; and
// check boxes that check and clear themselves when clicked.
enum class DialogItemKind { kPushButton, kCentredText, kRightText, kEdit, kNumberEdit, kCheckBox };

// Boxes are in dialog units: a quarter of the average character width
// across, an eighth of the character height down, of 8-point "MS Sans Serif"
// (1.5 and 1.625 pixels), whatever font the template names; the items show
// in the system's own dialog font.
struct DialogItem {
    uint16_t id = 0;
    DialogItemKind kind = DialogItemKind::kCentredText;
    std::string text;
    Box box;
};

// A captioned dialog; its box's top-left is measured from the owner's client
// area (from the screen without an owner).
struct DialogTemplate {
    std::string caption;
    Box box;
    std::string fontFace;
    int32_t fontPoints = 8;
    std::vector<DialogItem> items;
};

// The program's dialog templates by number (its dialog resources). Register
// replaces a template of that number.
void RegisterDialogTemplate(uint16_t id, const DialogTemplate& dialogTemplate);
// False when no template had that number.
bool RemoveDialogTemplate(uint16_t id);
bool FindDialogTemplate(uint16_t id, DialogTemplate* out = nullptr);

// The dialog's procedure: true when it handled the message. What it leaves:
// kMsgClose presses the button of id 2 (the dialog stays until its owner
// destroys it); everything else gets the default window behaviour.
using DialogProcedure = std::function<bool(WindowHandle dialog, uint32_t message, WParam wParam, LParam lParam)>;

// Makes the dialog, visible, owned by the calling thread; kNoWindow when it
// cannot be made. Destroy it with DestroyWindow on the same thread.
WindowHandle CreateModelessDialog(const DialogTemplate& dialogTemplate, WindowHandle owner,
                                  DialogProcedure procedure);
// The item of that id of a modeless dialog; kNoWindow when there is none.
WindowHandle DialogItemOf(WindowHandle dialog, uint16_t id);
// When the message is for the dialog or one of its items, handles it (the
// Escape key presses the button of id 2; anything else is dispatched) and
// answers true; false for other messages.
bool IsDialogMessage(WindowHandle dialog, const Message& message);

} // namespace plat
