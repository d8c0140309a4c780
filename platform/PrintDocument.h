#pragma once
// A print document: pages drawn one after the other, each through a drawing
// context (platform/DrawContext.h) in the device pixels of the page's
// printable area. Made here as a PDF file; printers hand out the same kind of
// document (platform/Printing.h).
//
// Order of calls: Capabilities may be asked at any time; StartDocument;
// then for each page StartPage, drawing, EndPage; then EndDocument, or
// AbortDocument at any point after StartDocument. A call out of order
// answers false or null and changes nothing. A document that ended (or was
// aborted) may be started again: a printer prints it as a new job, a PDF
// file document writes the next file (see ToPdfFile).
//
// The abort procedure: when set, EndPage asks it after each finished page
// whether to go on (it may read the thread's messages meanwhile, so that a
// Cancel button works); when it answers false the document is aborted and
// EndPage answers false.
//
// Threads and ownership: one thread at a time uses a document, and the
// context of a page; the document owns that context, which ends with
// EndPage, AbortDocument or the document. Destroying a started document
// aborts it. Needs the Qt application (see platform/Font.h).

#include "platform/DrawContext.h"

#include <functional>
#include <memory>
#include <string_view>

namespace plat {

// The paper and how it is printed. Paper sizes are those of the paper
// upright; landscape turns it. Margins are measured on the turned page and
// give the unprintable border.
struct PageSetup {
    double paperWidthMm = 210.0;
    double paperHeightMm = 297.0;
    bool landscape = false;
    int32_t dpi = 300;
    double marginLeftMm = 0.0;
    double marginTopMm = 0.0;
    double marginRightMm = 0.0;
    double marginBottomMm = 0.0;
};

class PrintDocument {
public:
    // A document that writes a PDF file at `path` (the system code page; the
    // file is written from StartDocument on). Null when the setup describes no
    // paper (a size or resolution not above 0, margins that leave nothing).
    // Started again after it ended, the document writes "<stem>-2<ext>",
    // then "-3" and so on beside the first file, never over an earlier one.
    static std::unique_ptr<PrintDocument> ToPdfFile(std::string_view path, const PageSetup& setup);

    ~PrintDocument();
    PrintDocument(const PrintDocument&) = delete;
    PrintDocument& operator=(const PrintDocument&) = delete;

    // The page's capabilities: the printable area, the resolution, the
    // paper and the printable area's offset on it.
    DeviceCaps Capabilities() const;

    // Starts the document with its title (system code page). False when it
    // cannot be started (the file cannot be written) or is started already.
    bool StartDocument(std::string_view title);
    // Starts the next page; its context (owned by the document) is valid
    // until EndPage. Null when no document is started or a page is open.
    DrawContext* StartPage();
    bool EndPage();
    // Finishes the document (any open page is ended first); false when none
    // is started or it could not be completed. A document without pages
    // prints nothing (no blank sheet; a PDF file is removed) and answers true.
    bool EndDocument();
    // Ends the document without completing it; a PDF file is removed.
    void AbortDocument();

    // Sets the abort procedure (empty: none). Called on the thread that
    // prints, inside EndPage.
    void SetAbortProcedure(std::function<bool()> procedure);

    struct Impl;
    explicit PrintDocument(std::unique_ptr<Impl> impl);

private:
    std::unique_ptr<Impl> fImpl;
};

} // namespace plat
