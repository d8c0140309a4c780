#pragma once
// AFPrintSession: one print job on a printer: the print dialog, the modeless
// status dialog with its Cancel button, the abort procedure that keeps that
// dialog alive while pages print, and the loop over copies and pages with
// its result code. Kinds of session say how many pages and copies there are
// and draw each page (PrintPage) on the open page's drawing context.
// AFPrintSessionFromList draws each page from a list of printable items
// (framework/AFPrintable.h) that it asks for page by page.
//
// The printer "device context" of a session is a print document
// (platform/PrintDocument.h) made from the configuration's printer and
// settings: its capabilities can be asked at any time, and while a page is
// open PageDC gives the page's drawing context, in device pixels of the
// printable area.
//
// Result codes of Print and PrintDocument: kPrintDone 0; kPrintDialogFailed
// 1 (the print dialog was cancelled or failed); kPrintCancelled 2 (the user
// cancelled while printing); kPrintFailed 3 (the status dialog could not be
// made, a document or page could not be started or ended, or another job
// is running); kPrintPageFailed 5 (a page could not be drawn; the document is
// aborted).
//
// The status dialog is the program's dialog template 425 when it has one,
// else the framework's template 400 ("Print Status": "Printing", the
// document's name in item 101, and the Cancel button 2); in edition Plinkoro
// its caption, Cancel button and item 100 show texts 900 to 902 of the text
// table (ApplyDialogTexts900, framework/Edition.h). Under the dialog
// script (platform/DialogScript.h) the line "dialog Cancel" presses Cancel
// as soon as the dialog is up, "dialog none" lets the job run.
//
// Threads: a job runs entirely on the thread that calls Print or
// PrintDocument (in the programs the stage thread), the status dialog and
// its message pumping included. Only one job runs at a time in the process:
// the current session is process-wide. Ownership: the session owns its print
// document; the configuration is not owned and must outlive the session.

#include "engine/MMColor.h"
#include "engine/UUBox.h"
#include "platform/Message.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AFPrintConfiguration;
class AFPrintable;

namespace plat {
class DrawContext;
class PrintDocument;
struct PrintDialogRequest;
} // namespace plat

class AFPrintSession {
public:
    static constexpr int32_t kPrintDone = 0;
    static constexpr int32_t kPrintDialogFailed = 1;
    static constexpr int32_t kPrintCancelled = 2;
    static constexpr int32_t kPrintFailed = 3;
    static constexpr int32_t kPrintPageFailed = 5;

    // Dialog templates of the status dialog, and its items.
    static constexpr uint16_t kStatusTemplate = 400;
    static constexpr uint16_t kProgramStatusTemplate = 425;
    static constexpr uint16_t kStatusCancelItem = 2;
    static constexpr uint16_t kStatusTitleItem = 100;
    static constexpr uint16_t kStatusDescriptionItem = 101;

    // Copies the colours; makes the print document when the configuration
    // holds a printer.
    AFPrintSession(AFPrintConfiguration* configuration, const MMPalette256& colors);
    // Deletes the print document (an unfinished document is aborted).
    virtual ~AFPrintSession();
    AFPrintSession(const AFPrintSession&) = delete;
    AFPrintSession& operator=(const AFPrintSession&) = delete;

    // --- Virtual operations ---

    // RunPrintDialog, then PrintDocument when it succeeded; else
    // kPrintDialogFailed.
    virtual int32_t Print(const char* documentName);
    // The print dialog over the configuration's owner window with the flags
    // of PrintDialogFlags; what it returns goes back into the configuration
    // and, when the user confirmed, a new print document is made from it.
    // False without an owner window or when the dialog was cancelled.
    virtual bool RunPrintDialog();
    // Sets the request's flags: no print-to-file, page-number or selection
    // choices.
    virtual void PrintDialogFlags(plat::PrintDialogRequest& request);
    // The status dialog and the document: Copies() times the pages
    // 0 .. PageCount() - 1. Answers a result code.
    virtual int32_t PrintDocument(const char* documentName);
    virtual int16_t PageCount();
    virtual int16_t Copies();
    // Draws the page on PageDC(); false when it cannot.
    virtual bool PrintPage(int16_t page) = 0;
    // Makes the status dialog showing the document's name; false when it
    // cannot be made.
    virtual bool BeginStatus(const char* documentName);
    // Told once the status dialog is up; does nothing.
    virtual void StatusShown(bool shown);
    // Destroys the status dialog.
    virtual void EndStatus();
    // The template of the status dialog: kProgramStatusTemplate when the
    // program registered one, else kStatusTemplate.
    virtual uint16_t StatusTemplate();
    // The abort procedure, asked after each page: reads and dispatches the
    // thread's waiting messages (those of the status dialog go to it) while
    // the abort flag is clear; true (go on) while it stays clear. `code` is 0
    // (no printer error).
    virtual bool ContinuePrinting(plat::PrintDocument* dc, int32_t code);
    // The status dialog's procedure: a command (its Cancel button) sets the
    // abort flag and is handled; anything else is not.
    virtual bool StatusDialogProc(plat::WindowHandle dialog, uint32_t message, plat::WParam wParam,
                                  plat::LParam lParam);

    // --- The printer ---

    // Makes the print document from the configuration's printer and
    // settings (none when it holds none or it cannot be made), replacing
    // the current one.
    void CreateDC();
    plat::PrintDocument* DC() const { return fDC.get(); }
    // The open page's drawing context; null outside a page.
    plat::DrawContext* PageDC() const { return fPageDC; }
    // The printable area in pixels, the resolution in pixels per inch, the
    // printable area in millimetres; (0, 0) without a print document.
    UUPoint PrintableSize() const;
    UUPoint PixelsPerInch() const;
    UUPoint PaperSizeMm() const;

    // The largest box of the source's proportions centred in the target. The
    // source must have a width and a height; otherwise the target is
    // answered.
    static UUBox FitBox(const UUBox& source, const UUBox& target);

    // --- Document steps: each answers 0 or a result code ---

    int32_t StartDocument(const char* documentName);
    int32_t StartPage();
    int32_t EndPage();
    int32_t EndDocument();
    void AbortDocument();

    // --- State ---

    AFPrintConfiguration* Configuration() const { return fConfiguration; }
    const MMPalette256& Colors() const { return fColors; }
    plat::WindowHandle StatusDialog() const { return fStatusDialog; }
    bool AbortFlag() const { return fAbort; }
    // The session whose PrintDocument runs now, or null.
    static AFPrintSession* CurrentSession();

protected:
    // For kinds with a document loop of their own: makes this the current
    // session for the job; false (nothing changed) while another job runs.
    bool BeginCurrentSession();
    // Ends the job's claim (only this session's own).
    void EndCurrentSession();
    // The frame of a document job: claims the session, shows the status
    // dialog and starts the document; then printPages prints (a result code
    // back) and, when all went well, the document ends. kPrintCancelled when
    // the user stopped the job on the way.
    int32_t RunDocumentJob(const char* documentName, const std::function<int32_t()>& printPages);
    // Starts a page, has PrintPage draw it and ends it; a page that cannot be
    // drawn aborts the document (kPrintPageFailed).
    int32_t PrintOnePage(int16_t page);

private:
    AFPrintConfiguration* fConfiguration; // not owned
    MMPalette256 fColors;
    std::unique_ptr<plat::PrintDocument> fDC;
    plat::WindowHandle fStatusDialog = plat::kNoWindow;
    // The window active when the status dialog came up; it gets the
    // activation back when the dialog goes, so that its keys reach it again.
    plat::WindowHandle fActiveBeforeStatus = plat::kNoWindow;
    bool fAbort = false;
    plat::DrawContext* fPageDC = nullptr; // owned by fDC, while a page is open
};

// A session whose pages are drawn from printable items: for each page it
// asks CollectPrintables for the page's items, prints them in order and
// deletes them.
class AFPrintSessionFromList : public AFPrintSession {
public:
    using AFPrintSession::AFPrintSession;

    // True when the items were collected and every one printed (a page
    // without items included); every collected item is deleted.
    bool PrintPage(int16_t page) override;
    // Appends the page's items to the list, which then owns them; false when
    // the page cannot be collected (items appended so far are deleted).
    virtual bool CollectPrintables(int16_t page, std::vector<AFPrintable*>& list) = 0;
};
