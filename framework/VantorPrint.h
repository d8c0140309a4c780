#pragma once
// The edition's printing of a project: VantorPrintConfiguration prepares the
// printer for the project before the user sees the print dialog, and
// VantorPrintSession prints the chosen sheets.
//
// A project is printed sheet by sheet (pages across x pages down of them) on
// the paper it was designed for. The configuration sets the project's
// orientation, the printer paper that matches the project's paper (the same
// paper; else the nearest larger one, exactly fitting papers first; else a
// paper of the project's own size when the printer takes one; else letter)
// and a resolution low enough that the whole sheet layout (every sheet
// across and down) stays within 32767 device units. Its print dialog then
// lets the user change the printer, the number of copies and the range of
// sheets.
//
// The session prints the range once per copy. Before a sheet whose paper
// definition (found in the application's content catalog by the project's
// paper id) has a prompt (turn the paper over, load special paper, feed the
// sheet again for its next cell), the document printed so far ends as a job
// of its own and the prompt asks the user with OK and Cancel; OK goes on
// with the sheet as a new job, Cancel ends the print as cancelled. A printer
// that writes a file (the PDF printer) has no paper to act on: it gets no
// prompt and the whole print as one document. Cells that all lie on one
// sheet of the paper (two cards on a letter sheet) print each in its own
// place on that sheet, on one page unless a prompt comes between them;
// cells that each fill a sheet (a calendar's months) print a page each.
// Each sheet is placed on the paper from the
// printer's unprintable margins and the ini nudge values of the application
// (AFSettings.h), and the project draws the sheet cell
// (ProjectDocumentServices::PrintSheet).
//
// The print road: the design scene makes the configuration for its current
// project with the application's main window as owner; when the
// configuration has a printer (HasDevMode) it calls SetUpDevMode, then
// RunPrintDialog; when the user confirms, it makes the session and, when the
// session has a print document (DC), calls Print with text 1 as the
// document's name.
//
// Threads: both run on one thread at a time, in the program the stage thread
// that runs the print command (the dialogs and the status dialog run from
// there, see AFPrintSession.h). Ownership: the configuration does not own its
// project, which must outlive it; the session does not own its
// configuration, which must outlive the session.

#include "framework/AFPrintConfiguration.h"
#include "framework/AFPrintSession.h"

#include <cstdint>
#include <string>
#include <vector>

class AFWindow;
class ProjectDocumentServices;

// One of a printer's paper sizes, tenths of a millimetre.
struct VantorPaperSize {
    int32_t fX = 0;
    int32_t fY = 0;
};

class VantorPrintConfiguration : public AFPrintConfiguration {
public:
    // Paper codes of the printer settings.
    static constexpr int16_t kPaperLetter = 1;
    static constexpr int16_t kPaperUser = 256;
    // PaperCode without printer settings.
    static constexpr int16_t kPaperWithoutDevMode = 48;
    // NearestPaper's answer when no paper is large enough.
    static constexpr int32_t kNoExcess = 9999;
    // The largest device coordinate a sheet layout may reach.
    static constexpr int32_t kDeviceCoordinateLimit = 32767;
    // The largest resolution allowed when the layout's size is not known.
    static constexpr int32_t kFallbackResolution = 300;

    // The default printer (AFPrintConfiguration), one copy, every sheet
    // (0 .. pages across x pages down - 1). `project` (not owned) may be null:
    // then one sheet and nothing to set up. `owner` owns the print dialog;
    // the design scene passes the application's main window.
    VantorPrintConfiguration(ProjectDocumentServices* project, AFWindow* owner);
    ~VantorPrintConfiguration() override;

    // --- Virtual operations ---

    // The print dialog over the owner window, starting from the kept printer:
    // copies, and a range of sheets (numbered from 1) when the project has more
    // than one. The copies become the dialog's count; when the user confirmed,
    // a chosen range becomes the first and last sheet (either way round) and
    // the printer chosen is kept. False without an owner window or when the
    // user cancelled.
    bool RunPrintDialog() override;

    // --- Setting the printer up for the project ---

    // Before the dialog, so that it shows them: the project's paper
    // (ChoosePaper), its orientation, then a lower resolution when the
    // layout would pass kDeviceCoordinateLimit at the current one. Without a
    // print document for these settings the resolution is left as it is.
    void SetUpDevMode();
    // Sets the printer paper for a project paper code (see the header
    // comment); the project's page size decides when the printer does not
    // list the code. A paper of the project's own size is given upright (a
    // landscape project's page turned), as the orientation turns it again.
    void ChoosePaper(int32_t paperCode);
    // The printer paper that best holds a page of width x height (tenths of a
    // millimetre, either way round): the first listed paper that fits exactly
    // (a side 0.1 mm short counts as fitting), else the one with the least
    // excess (the sum of what its two sides have over the page's; the first
    // listed of equal ones). kPaperUser with kNoExcess when none holds it or
    // the printer lists no papers.
    void NearestPaper(int32_t width, int32_t height, int16_t& paperCode, int32_t& excess);
    // True when the printer lists the paper code.
    bool PrinterHasPaper(int32_t paperCode);
    void SetPaper(int16_t paperCode);
    // A paper of the caller's size (tenths of a millimetre).
    void SetCustomPaper(int32_t width, int32_t length);
    // Sets the largest listed resolution within the maxima: the first one
    // within them, replaced by each later one within them that is greater in
    // both x and y. False (nothing set) when the printer lists none within
    // them, lists more than kMaxResolutions or a value outside 1..30000.
    bool ChooseResolution(int32_t maxX, int32_t maxY);

    // --- Questions ---

    // The settings' paper code; kPaperWithoutDevMode without settings.
    int16_t PaperCode() const;
    // The angle by which the printer turns portrait into landscape (90 or
    // 270); 0 when it has no landscape or cannot say.
    int32_t PrinterOrientation() const;
    int32_t FirstSheet() const { return fFirstSheet; }
    int32_t LastSheet() const { return fLastSheet; }
    int32_t CopyCount() const { return fCopies; }
    // Called after the dialog; nothing to check.
    bool Validate() const { return true; }
    ProjectDocumentServices* Project() const { return fProject; }

    // The printer's paper codes and sizes, each read from the printer once,
    // on first use (empty until then, and when the printer lists none).
    const std::vector<int16_t>& PaperCodes() const { return fPaperCodes; }
    const std::vector<VantorPaperSize>& PaperSizes() const { return fPaperSizes; }

private:
    void LoadPaperCodes();
    void LoadPaperSizes();

    ProjectDocumentServices* fProject; // not owned
    int32_t fCopies = 1;
    int32_t fFirstSheet = 0;
    int32_t fLastSheet = 0;
    std::vector<int16_t> fPaperCodes;
    std::vector<VantorPaperSize> fPaperSizes;
};

class VantorPrintSession : public AFPrintSession {
public:
    // The prompt's caption: text 1 of the edition text table.
    static constexpr uint32_t kPromptCaptionText = 1;

    // The session part (its print document made when the configuration has
    // a printer) with the edition's colour table, which stays empty.
    explicit VantorPrintSession(VantorPrintConfiguration* configuration);
    ~VantorPrintSession() override;

    // The session has a print document to print on.
    bool HasDC() const { return DC() != nullptr; }

    // --- Virtual operations ---

    // Shows nothing (the configuration ran the dialog): makes a new print
    // document from the configuration; true when there is one.
    bool RunPrintDialog() override;
    // No selection and no print-to-file choices.
    void PrintDialogFlags(plat::PrintDialogRequest& request) override;
    // The chosen sheets, once per copy, with the prompts of the paper
    // definition (see the header comment). Answers kPrintDone; kPrintCancelled
    // when the user cancelled (the status dialog's Cancel, or Cancel at a
    // prompt: the sheets printed before stay printed); kPrintFailed when the
    // status dialog, a document or a page could not be started or ended, or
    // another job runs; kPrintPageFailed when a sheet could not be drawn (the
    // document is aborted).
    int32_t PrintDocument(const char* documentName) override;
    // Sheets in the chosen range.
    int16_t PageCount() override;
    int16_t Copies() override;
    // Places the sheet on the open page and lets the project draw it; false
    // without a page, a project, or a project unit.
    bool PrintPage(int16_t sheet) override;

    VantorPrintConfiguration* PrintConfiguration() const { return fPrintConfiguration; }
    ProjectDocumentServices* Project() const { return fProject; }

    // The prompt to act on before the sheet prints, its mark ("%s") replaced
    // by the project's kind in lower case; empty when there is none, and
    // always when the printer writes a file.
    std::string SheetPrompt(int32_t sheet) const;
    // The printer writes a file (the PDF printer), not on paper.
    bool PrintsToFile() const;
    // Every cell of the layout lies on one sheet of the printer's paper (a
    // layout of two cards on a letter sheet), so each prints in its own
    // place on the page; false for one cell, or cells a sheet each (a
    // calendar's months), which each print on a page of their own.
    bool CellsShareThePaper() const;

private:
    static constexpr size_t kPromptCapacity = 1024;

    // The whole layout of the cells with their gaps, paper units.
    UUPoint LayoutSize() const;

    ProjectDocumentServices* fProject;                      // not owned
    VantorPrintConfiguration* fPrintConfiguration;  // not owned
};
