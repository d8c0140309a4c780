#pragma once
// Printing the e-mail document: the Print command prints the whole document
// on the default printer without a print dialog, in one pass or, for a
// two-sided document, two (the second pass prints the other side), both in
// one print document.
//
// The layout record decides the paper orientation and how pages are placed
// on sheets (EmailDocument::DrawPrintSheet, print modes 0 to 3: as laid out,
// fitted to the printable area, tiled over as many sheets as the document's
// first page needs, nothing). Printing makes one print configuration (the
// default printer, letter paper, the finest resolution at or below 180
// pixels an inch) and one print job on it.
//
// Result codes of a pass (AFPrintSession's, and two of the viewer's own):
// 0 printed; 2 cancelled; 3 the document or a sheet could not be started
// or ended; 5 a sheet could not be drawn (the document is aborted, so no
// half-printed file is left); 6 / 7 the printer keeps its page landscape /
// portrait when the other is wanted (nothing printed).
//
// Threads: the UI thread; the job's abort procedure dispatches the
// thread's waiting messages while sheets are spooled, so the window keeps
// repainting while it is disabled. Ownership: everything printing makes is
// gone when PrintPages returns.

#include "framework/AFPrintSession.h"
#include "platform/Message.h"

#include <cstdint>
#include <functional>

class AFPrintConfiguration;

namespace viewer {

class EmailDocument;

// PrintPages' answer when there is no default printer.
inline constexpr int32_t kPrintNoPrinter = 4;
inline constexpr int32_t kPrintPortraitRefused = 6;
inline constexpr int32_t kPrintLandscapeRefused = 7;
// The project kind printed with the orientation as set, unchecked.
inline constexpr int32_t kUncheckedOrientationKind = 20;
// The finest resolution printing asks for, pixels an inch.
inline constexpr int32_t kMostPrintDpi = 180;
// Tiled printing stops (as a failed sheet) after this many sheets.
inline constexpr int16_t kMostTiledSheets = 100;

// Messages (string resources) of printing.
inline constexpr int32_t kPrintErrorMessage = 204;
inline constexpr int32_t kSetDefaultPrinterMessage = 206;
inline constexpr int32_t kNoPrinterMessage = 207;
inline constexpr int32_t kDrawingFailedMessage = 208;
inline constexpr int32_t kPortraitRefusedMessage = 209;
inline constexpr int32_t kLandscapeRefusedMessage = 210;
// The status dialog shown while printing (no buttons: it cannot cancel).
inline constexpr uint16_t kPrintStatusDialog = 2001;

// One print job of the viewer on a configuration: the orientation check and
// the sheet loop of one pass.
class ViewerPrintJob : public AFPrintSession {
public:
    ViewerPrintJob(AFPrintConfiguration* configuration, EmailDocument& document);

    // Prints pass 0 (the first side, or the only one) or pass 1 (the
    // second side); answers a result code.
    int32_t PrintPass(int32_t pass);
    // Prints the passes from first to last in one print document; a sheet
    // that fails ends the document (nothing of it is kept).
    int32_t PrintPasses(int32_t firstPass, int32_t lastPass);
    // The sheets drawn by the last PrintPass or PrintPasses.
    int32_t SheetsPrinted() const { return fSheets; }

    // PrintPages shows the viewer's own status dialog.
    bool BeginStatus(const char* documentName) override;
    void EndStatus() override;
    bool PrintPage(int16_t sheet) override;

private:
    // True when the printer's page is portrait (narrower than tall).
    bool PagePortrait() const;

    EmailDocument& fDocument;
    int32_t fPass = 0;
    int32_t fSheets = 0;
    bool fMore = false;
};

// Sets the configuration's resolution to the finest listed one at or below
// 180 pixels an inch on both axes (walking the list, an entry replaces the
// choice when it is finer on both axes); a printer listing fewer than two
// resolutions, or none that qualifies, keeps its own.
void ChoosePrintResolution(AFPrintConfiguration& configuration);

// The message for a pass's result code; 0 for none.
int32_t PrintMessageFor(int32_t resultCode);

// The Print command: every pass on the default printer, with the status
// dialog in front of the disabled main window (may be kNoWindow). Answers the
// result code of the last pass run (0 when nothing needed printing), or
// kPrintNoPrinter when there is no default printer. Both passes are one
// print document: a sheet that fails ends it, so the second side is never
// printed on its own.
int32_t PrintPages(EmailDocument& document, plat::WindowHandle mainWindow);

// How printing shows a message (string id): by default a message box over
// the main window. Tests set their own (null: the default).
using PrintMessageReport = std::function<void(int32_t messageId)>;
void SetPrintMessageReport(PrintMessageReport report);

} // namespace viewer
