#pragma once
// Edition Zibs' printing of the project, as the preview's Print button runs
// it: banners and envelopes are fitted to the printer's paper, every sheet
// of the print mode is printed (the sides of a card, the slices of a
// banner), and a two-sided project prints its first side, asks the user to
// refeed the paper (dialog 1006 "Duplex Printing") and prints the second
// side only when the answer is Ready. The edition's program may install its
// own print command (with its print dialog and printer settings); the
// default prints on the default printer. The session itself prints any
// document that answers PrintableSheets (edition Tavik's project too).
//
// Threads: the stage thread (the refeed question runs a modal dialog on the
// calling thread).
// Ownership: the session borrows its configuration and project.

#include "framework/AFPrintSession.h"
#include "platform/Message.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <functional>

namespace zibs {

class Project;

// The refeed question's dialog template.
inline constexpr uint16_t kDuplexDialogTemplate = 1006;
inline constexpr uint16_t kDuplexReadyButton = 1;
inline constexpr uint16_t kDuplexCancelButton = 2;

// Shows "Duplex Printing" modally over the owner; true for Ready.
bool AskDuplexRefeed(plat::WindowHandle owner = plat::kNoWindow);

struct PrintSheetRequest;

// What a sheet print session asks of the document it prints (both editions'
// projects answer it).
class PrintableSheets {
public:
    virtual ~PrintableSheets() = default;
    // Fits what needs fitting to the printer's paper (boxes in device dots
    // relative to the printable area's origin).
    virtual void FitToPrinter(const Pair& dotsPerInch, const Box& paperBox, const Box& printableBox) = 0;
    // True when the sheets are slices printed while the document says
    // another follows (a banner); the request's sheet is then the number of
    // slices already printed.
    virtual bool PrintsSlices() const = 0;
    // Passes through the printer (the sides of a two-sided project), the
    // paper refed between them; at least 1.
    virtual int16_t SheetPasses() const = 0;
    // Composes one printed sheet; false when it cannot be drawn.
    virtual bool PrintSheet(const PrintSheetRequest& request) = 0;
};

// Prints every sheet of a document in one print job, asking for the refeed
// before each pass after the first.
class SheetPrintSession : public AFPrintSession {
public:
    using RefeedQuestion = std::function<bool()>;
    // The question defaults to AskDuplexRefeed.
    SheetPrintSession(AFPrintConfiguration* configuration, PrintableSheets& sheets, const MMPalette256& colors,
                      RefeedQuestion ask = {});

    // Fits, prints the sheets in one document and answers the result code
    // (kPrintDone also when the user declined a further pass). The document
    // keeps the fitted layout; the caller restores it.
    int32_t PrintProject(const char* documentName);
    bool PrintPage(int16_t sheet) override;

    int32_t SheetsPrinted() const { return fSheets; }
    bool RefeedAsked() const { return fAsked; }
    // A banner never asks for more than this many slices.
    static constexpr int16_t kMaxSheets = 100;

private:
    PrintableSheets& fSource;
    RefeedQuestion fAsk;
    bool fMore = false;
    bool fAsked = false;
    int32_t fSheets = 0;
};

// Edition Zibs' project as printable sheets: banner slices in print mode 2,
// else one pass per side.
class ZibsProjectSheets : public PrintableSheets {
public:
    explicit ZibsProjectSheets(Project& project) : fProject(project) {}
    void FitToPrinter(const Pair& dotsPerInch, const Box& paperBox, const Box& printableBox) override;
    bool PrintsSlices() const override;
    int16_t SheetPasses() const override;
    bool PrintSheet(const PrintSheetRequest& request) override;

private:
    Project& fProject;
};

class ProjectPrintSession : private ZibsProjectSheets, public SheetPrintSession {
public:
    ProjectPrintSession(AFPrintConfiguration* configuration, Project& project, RefeedQuestion ask = {});
};

// The edition's print command: prints the project.
using ProjectPrintCommand = std::function<void(Project&)>;
// Installs the program's command (empty: back to the default printer).
void SetProjectPrintCommand(ProjectPrintCommand command);
void RunProjectPrintCommand(Project& project);

} // namespace zibs
