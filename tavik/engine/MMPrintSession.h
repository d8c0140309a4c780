#pragma once
// First-generation printing: MMPrintConfiguration holds a printer and its
// settings, MMPrintSession prints a document of pages on it.
//
// A configuration made with no printer reads the default printer at once
// (platform/Printing.h: the PDF printer when no print service names one). It
// is valid while it holds the printer's settings (HasDevMode).
//
// The session's "device context" is a print document (platform/PrintDocument.h)
// made from the configuration's printer and settings when the session is made
// on a valid configuration; RecreateDC makes it again after the settings
// changed. PrintDocument runs the whole loop over copies and pages and calls
// PrintPage for each; a caller with a loop of its own uses the single steps
// (StartDocument, StartSheet, EndSheet, EndDocument).
//
// Result codes: kPrintDone 0; kPrintCancelled 2 (the cancel flag was set
// while a sheet printed); kPrintFailed 3 (a document or sheet could not be
// started or ended); kPrintPageFailed 5 (PrintPage answered false).
//
// SendArtistToPrinter draws an artist's current clip box, in one piece, onto
// a box of the open page in device pixels (every valid session takes whole
// bands: the platform's printer pages take images of any size).
//
// Threads: a job runs on the thread that calls PrintDocument, its message
// pumping included. Ownership: the configuration owns its settings and
// names; the session owns its print document and must not outlive the
// configuration it was made on.

#include "platform/Message.h"

#include <cstdint>
#include <memory>

namespace plat {
class DrawContext;
class PrintDocument;
struct PrintDialogRequest;
struct PrinterNames;
struct PrinterSettings;
} // namespace plat

namespace tavik {

class MMArtist;

// Two int16 values of a printer measure: pixels, or pixels per inch (a
// resolution the printer offers, a page's resolution).
struct MMPrintMeasure {
    int16_t fX = 0;
    int16_t fY = 0;
};

class MMPrintConfiguration {
public:
    static constexpr int16_t kPaperLetter = 0;
    static constexpr int16_t kPaperA4 = 1;

    // Reads the default printer.
    MMPrintConfiguration();
    ~MMPrintConfiguration();
    MMPrintConfiguration(const MMPrintConfiguration&) = delete;
    MMPrintConfiguration& operator=(const MMPrintConfiguration&) = delete;

    bool HasDevMode() const { return fDevMode != nullptr; }
    // Drops the held printer and reads the default printer again.
    void ReadDefaultPrinter();
    void SetLandscape(bool landscape);
    // kPaperLetter or kPaperA4 (anything else: letter).
    void SetPaperSize(int16_t paper);
    // The number of resolutions the printer lists; 0 without a printer.
    int16_t ResolutionCount() const;
    // Copies at most `count` listed resolutions into `out`; answers how many
    // were copied (0 without a printer).
    int16_t Resolutions(int16_t count, MMPrintMeasure* out) const;
    void SetResolution(int16_t x, int16_t y);

    // Null while no printer is held.
    plat::PrinterSettings* DevMode() const { return fDevMode.get(); }
    plat::PrinterNames* DevNames() const { return fDevNames.get(); }
    // Keeps the settings and names (both or neither).
    void KeepPrinter(std::unique_ptr<plat::PrinterSettings> devMode, std::unique_ptr<plat::PrinterNames> devNames);

private:
    std::unique_ptr<plat::PrinterSettings> fDevMode;
    std::unique_ptr<plat::PrinterNames> fDevNames;
};

class MMPrintSession {
public:
    static constexpr int32_t kPrintDone = 0;
    static constexpr int32_t kPrintDialogFailed = 1;
    static constexpr int32_t kPrintCancelled = 2;
    static constexpr int32_t kPrintFailed = 3;
    static constexpr int32_t kPrintPageFailed = 5;

    // Makes the print document when the configuration is valid.
    explicit MMPrintSession(MMPrintConfiguration* configuration);
    // Deletes the print document (an unfinished document is aborted).
    virtual ~MMPrintSession();
    MMPrintSession(const MMPrintSession&) = delete;
    MMPrintSession& operator=(const MMPrintSession&) = delete;

    // --- Virtual operations ---

    // RunPrintDialog, then PrintDocument when it succeeded; else
    // kPrintDialogFailed.
    virtual int32_t Print(const char* documentName);
    // The print dialog (no owner window) with the flags of PrintDialogFlags,
    // starting from the configuration's printer; what the user confirmed goes
    // into the configuration and a new print document is made from it.
    virtual bool RunPrintDialog();
    // No selection, page-number or print-to-file choices.
    virtual void PrintDialogFlags(plat::PrintDialogRequest& request);
    virtual int16_t PageCount();
    virtual int16_t Copies();
    // Draws the page on PageDC(); false when it cannot.
    virtual bool PrintPage(int16_t page) = 0;
    // Hooks around a job's status display; this session shows none.
    virtual bool BeginStatus(const char* documentName);
    // Called when PrintPage failed, before the document is abandoned.
    virtual void PageFailed();
    virtual void EndStatus();
    virtual bool StatusReady();
    // The abort procedure: dispatches the thread's waiting messages (those of
    // the status dialog to it) until none is left or the cancel flag is set;
    // true (go on) while the flag is clear.
    virtual bool ContinuePrinting();
    // A command message sets the cancel flag and ends the status dialog.
    virtual bool StatusDialogProc(plat::WindowHandle dialog, uint32_t message, plat::WParam wParam,
                                  plat::LParam lParam);
    // Ends the open page: 0, or kPrintFailed when it could not be ended.
    virtual int32_t EndPage();

    // --- The document loop ---

    // Copies() times the pages 0 .. PageCount() - 1; a result code.
    int32_t PrintDocument(const char* documentName);

    // --- Single steps: each answers 0 or a result code ---

    // Makes the print document again from the configuration (none when it
    // is not valid).
    void RecreateDC();
    int32_t StartDocument(const char* documentName);
    int32_t StartSheet();
    int32_t EndSheet();
    int32_t EndDocument();
    // Does nothing: an abandoned document ends with its session.
    void AbortDocument();

    // --- Pixels ---

    // The artist's clip box (its pixels) stretched onto the destination box
    // of the open page (device pixels); false outside a page or when nothing
    // could be drawn.
    bool SendArtistToPrinter(MMArtist& artist, const plat::Box& destination);

    // --- Measures of the page; (0, 0) without a print document ---

    bool IsPortrait() const;
    MMPrintMeasure Dpi() const;
    MMPrintMeasure PrintableSize() const;
    MMPrintMeasure PhysicalSize() const;
    MMPrintMeasure PhysicalOffset() const;

    // --- State ---

    MMPrintConfiguration* Configuration() const { return fConfiguration; }
    plat::PrintDocument* DC() const { return fDC.get(); }
    // The open page's drawing context; null outside a page.
    plat::DrawContext* PageDC() const { return fPageDC; }
    bool Cancelled() const { return fCancel != 0; }
    void SetCancelled(bool cancelled) { fCancel = cancelled ? 1 : 0; }
    int16_t ReductionDivisor() const { return fReductionDivisor; }
    int32_t WholeBand() const { return fWholeBand; }
    plat::WindowHandle StatusDialog() const { return fStatusDialog; }
    void SetStatusDialog(plat::WindowHandle dialog) { fStatusDialog = dialog; }

private:
    int16_t fReductionDivisor = 0;
    MMPrintConfiguration* fConfiguration; // not owned
    std::unique_ptr<plat::PrintDocument> fDC;
    plat::WindowHandle fStatusDialog = plat::kNoWindow; // not owned
    int32_t fCancel = 0;
    int32_t fWholeBand = 0;
    plat::DrawContext* fPageDC = nullptr; // owned by fDC, while a page is open
};

} // namespace tavik
