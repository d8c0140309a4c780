/*
 * Runs whole print jobs into a PDF file and checks the pages asked for, the result codes, the
 * status dialog and the file left behind. PrintDocument asks PageSession for its page and copy
 * counts and then for one page after another; the fOnPage hook lets a test press Cancel, fail a
 * page or start a second job from inside a page. Dialog scripts are used up in order, by print
 * dialogs as well as status dialogs. Later tests cover FitBox and the session that collects
 * printable items, prints them and deletes them.
 */
#include "framework/AFPrintSession.h"

#include "framework/AFPrintConfiguration.h"
#include "framework/AFPrintable.h"
#include "framework/AFWindow.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Control.h"
#include "platform/DrawContext.h"
#include "platform/MessageQueue.h"
#include "platform/PrintDocument.h"
#include "platform/Printing.h"
#include "platform/Sync.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"
#include "platform/tests/PrintTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using frameworktest::DialogLog;
using frameworktest::TempFolder;
using printtest::PdfInfo;
using printtest::Raster;
using printtest::Rasterise;
using printtest::ReadPdfInfo;

// --- Sessions of the tests --------------------------------------------------------------------

// The window that owns the print dialogs.
AFWindowDescription OwnerDescription() {
    return frameworktest::TestWindowDescription(UUBox(20, 30, 420, 330));
}

// Pages and copies as set; each printed page is noted (and drawn on) and
// `onPage` may do more or fail it.
class PageSession : public AFPrintSession {
public:
    // An empty palette will do, as PrintPage draws with a plain RGB colour.
    PageSession(AFPrintConfiguration* configuration, int16_t pages, int16_t copies = 1)
        : AFPrintSession(configuration, MMPalette256{}), fPages(pages), fCopies(copies) {}
    int16_t PageCount() override { return fPages; }
    int16_t Copies() override { return fCopies; }
    bool PrintPage(int16_t page) override {
        // Noted before the result is known, so a page that fails is in the list too: failing page
        // 1 gives 0, 1.
        fPrinted.push_back(page);
        // Skipped when there is no context to draw on, while the page still counts as printed.
        if (PageDC()) PageDC()->FillBox(plat::Box{0, 0, 50, 50}, plat::RgbColour(0, 0, 0));
        return fOnPage ? fOnPage(page) : true;
    }

    int16_t fPages;
    int16_t fCopies;
    // Pages count from 0 and start again with each copy: 2 copies of 3 pages give 0, 1, 2, 0, 1,
    // 2.
    std::vector<int16_t> fPrinted;
    std::function<bool(int16_t)> fOnPage;
};

// Every test prints to a PDF file of its own folder, on the PDF printer.
class AFPrintSessionTest : public testsupport::GuardedTest {
protected:
    // Matters for tests that build a default configuration, which takes its port from this
    // variable. PdfConfiguration names fOutput itself.
    AFPrintSessionTest() { setenv("PC_PDF_OUTPUT", fOutput.c_str(), 1); }
    ~AFPrintSessionTest() override { unsetenv("PC_PDF_OUTPUT"); }

    // A configuration of the PDF printer with the paper and orientation.
    std::unique_ptr<AFPrintConfiguration> PdfConfiguration(AFWindow* owner = nullptr, int16_t paper = plat::kPaperA4,
                                                           bool landscape = false) {
        auto configuration = std::make_unique<AFPrintConfiguration>(owner);
        auto names = std::make_unique<plat::PrinterNames>(
            plat::PrinterNames{plat::kPdfDriverName, plat::kPdfDeviceName, fOutput});
        auto settings = std::make_unique<plat::PrinterSettings>();
        settings->paperCode = paper;
        // Both objects are handed over here, so the locals must not be used after this line.
        configuration->KeepPrinter(std::move(settings), std::move(names));
        // Has to follow KeepPrinter: the orientation is written into the settings being held, and
        // those have just been replaced.
        configuration->SetOrientation(landscape);
        return configuration;
    }

    bool OutputExists() const { return std::filesystem::exists(fOutput); }

    TempFolder fFolder;
    // Built from fFolder, which therefore has to be declared first.
    std::string fOutput = fFolder.Path() + "out.pdf";
    // Declared last and so destroyed first, while the folder still exists, but after the windows
    // and sessions a test holds as locals.
    testsupport::WindowSweep fSweep;
};

TEST_F(AFPrintSessionTest, CopiesTimesPagesArePrintedOnThePaperChosen) {
    // The page count and size are read back from the file with this program.
    NEED_MACHINE(testsupport::MissingProgram("pdfinfo"));
    const std::string script = "dialog none\ndialog none\ndialog none\n";
    DialogLog log(&script);
    struct Case {
        int16_t copies, pages, paper;
        bool landscape;
        double widthPt, heightPt;
        std::vector<int16_t> printed;
    };
    // Sizes are in points, 72 to the inch. Letter is 8.5 x 11 inches, so 612 x 792, and landscape
    // swaps the two; A4, 210 x 297 mm, comes to about 595.3 x 841.9.
    const Case cases[] = {
        {1, 1, plat::kPaperA4, false, 595.3, 841.9, {0}},
        {2, 3, plat::kPaperLetter, false, 612, 792, {0, 1, 2, 0, 1, 2}},
        {3, 1, plat::kPaperLetter, true, 792, 612, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.copies) + " x " + std::to_string(c.pages));
        // Otherwise the file of the case before could be read below if this job wrote none.
        std::filesystem::remove(fOutput);
        auto configuration = PdfConfiguration(nullptr, c.paper, c.landscape);
        PageSession session(configuration.get(), c.pages, c.copies);
        // The printer context exists as soon as the session is built, before a job starts.
        ASSERT_NE(session.DC(), nullptr);
        // These things hold only while the job runs, so they are checked from inside a page; after
        // PrintDocument the dialog and the current session are both gone again.
        session.fOnPage = [&](int16_t) {
            EXPECT_EQ(AFPrintSession::CurrentSession(), &session);
            EXPECT_NE(session.StatusDialog(), plat::kNoWindow);
            // Item 101 of the status dialog shows the name given to PrintDocument.
            EXPECT_EQ(plat::ControlText(plat::DialogItemOf(session.StatusDialog(), 101)), "Test job");
            return true;
        };
        EXPECT_EQ(session.PrintDocument("Test job"), AFPrintSession::kPrintDone);
        EXPECT_EQ(session.fPrinted, c.printed);
        EXPECT_EQ(session.StatusDialog(), plat::kNoWindow);
        EXPECT_EQ(AFPrintSession::CurrentSession(), nullptr);
        const PdfInfo info = ReadPdfInfo(fOutput);
        // Copies are pages of the file itself: 2 copies of 3 pages make 6.
        EXPECT_EQ(info.pages, c.copies * c.pages);
        // Half a point of tolerance takes up the rounding of the paper sizes.
        EXPECT_NEAR(info.width, c.widthPt, 0.5);
        EXPECT_NEAR(info.height, c.heightPt, 0.5);
    }
    // One status dialog for each job, however many copies it prints: three jobs leave three lines.
    EXPECT_EQ(log.Lines(), std::vector<std::string>(3, "dialog caption=\"Print Status\" -> none"));
}

// The status dialog of a session without an owner window goes without
// leaving the program with no active window: the window active before it
// is active again, so that its keys reach it.
TEST_F(AFPrintSessionTest, TheWindowActiveBeforeTheStatusIsActiveAgainAfterIt) {
    DialogLog log;
    AFWindow window(OwnerDescription());
    ASSERT_NE(window.Handle(), plat::kNoWindow);
    plat::ActivateWindow(window.Handle());
    ASSERT_EQ(plat::ActiveWindow(), window.Handle());
    // The configuration gets no owner although a window is open, since the session without an
    // owner is the case under test.
    auto configuration = PdfConfiguration(nullptr, plat::kPaperLetter, false);
    PageSession session(configuration.get(), 1);
    ASSERT_NE(session.DC(), nullptr);
    // The desktop activates the status dialog, as window managers do with a
    // new window.
    session.fOnPage = [&](int16_t) {
        // Without this step the window might stay active throughout, and the last check would pass
        // without anything having been restored.
        plat::ActivateWindow(session.StatusDialog());
        EXPECT_EQ(plat::ActiveWindow(), session.StatusDialog());
        return true;
    };
    EXPECT_EQ(session.PrintDocument("Test job"), AFPrintSession::kPrintDone);
    EXPECT_EQ(plat::ActiveWindow(), window.Handle());
}

TEST_F(AFPrintSessionTest, TheSessionKnowsItsPrinter) {
    auto configuration = PdfConfiguration(nullptr, plat::kPaperLetter);
    configuration->SetResolution(150, 150);
    PageSession session(configuration.get(), 1);
    EXPECT_EQ(session.PixelsPerInch(), UUPoint(150, 150));
    // The whole Letter sheet at 150 pixels per inch: 8.5 x 150 = 1275 and 11 x 150 = 1650.
    EXPECT_EQ(session.PrintableSize(), UUPoint(1275, 1650));
    // Whole millimetres, rounded to the nearest: 215.9 becomes 216 and 279.4 becomes 279.
    EXPECT_EQ(session.PaperSizeMm(), UUPoint(216, 279));

    AFPrintConfiguration none(nullptr);
    none.KeepPrinter(nullptr, nullptr);
    // A session can be built without a printer. It then has no context and answers a size of zero.
    PageSession without(&none, 1);
    EXPECT_EQ(without.DC(), nullptr);
    EXPECT_EQ(without.PrintableSize(), UUPoint(0, 0));
}

TEST_F(AFPrintSessionTest, PrintRunsThePrintDialogFirst) {
    // Two print dialogs but one status dialog, because the cancelled call ends before the job
    // starts.
    const std::string script = "printdialog cancel\nprintdialog ok\ndialog none\n";
    DialogLog log(&script);
    AFWindow owner(OwnerDescription());
    auto configuration = PdfConfiguration(&owner);
    PageSession session(configuration.get(), 2);
    plat::PrintDialogRequest request;
    session.PrintDialogFlags(request);
    // Compared as a whole, so that a flag added or lost shows up.
    EXPECT_EQ(request.flags, 0x10000Cu);

    EXPECT_EQ(session.Print("Card"), AFPrintSession::kPrintDialogFailed);
    EXPECT_TRUE(session.fPrinted.empty());
    // The same session may be used again after a cancelled dialog.
    EXPECT_EQ(session.Print("Card"), AFPrintSession::kPrintDone);
    EXPECT_EQ(session.fPrinted, (std::vector<int16_t>{0, 1}));
    EXPECT_TRUE(OutputExists());

    auto unowned = PdfConfiguration(nullptr);
    PageSession noDialog(unowned.get(), 1);
    // The caller gets the same code as for a cancelled dialog and cannot tell the two apart. This
    // call also leaves no line in the log.
    EXPECT_EQ(noDialog.Print("Card"), AFPrintSession::kPrintDialogFailed) << "no dialog runs without an owner";

    const std::vector<std::string> expected = {
        "printdialog kind=print printer=\"PDF File\" copies=1 pages=1-1 -> cancel",
        "printdialog kind=print printer=\"PDF File\" copies=1 pages=1-1 -> ok",
        "dialog caption=\"Print Status\" -> none",
    };
    EXPECT_EQ(log.Lines(), expected);
}

TEST_F(AFPrintSessionTest, CancelStopsTheJobAtTheEndOfThatPage) {
    // Each way of pressing Cancel, and the pages printed until the job
    // stopped: the page during which it was pressed is the last.
    struct Case {
        const char* name;
        const char* script;
        int16_t pressDuring; // -1: the script presses it
        std::function<void(plat::WindowHandle)> press;
        std::vector<int16_t> printed;
    };
    // The close and the Escape key are merely posted, so they have no effect until the job reads
    // its messages. The expected lists show that it does so after the page and before the next one
    // begins.
    const Case cases[] = {
        {"script, before the first page ends", "dialog Cancel\n", -1, nullptr, {0}},
        {"the button, during page 1", "dialog none\n", 1,
         [](plat::WindowHandle dialog) { EXPECT_TRUE(plat::ClickButton(plat::DialogItemOf(dialog, 2))); }, {0, 1}},
        {"closing the dialog", "dialog none\n", 0,
         [](plat::WindowHandle dialog) { plat::PostToWindow(dialog, plat::kMsgClose, 0, 0); }, {0}},
        {"the Escape key", "dialog none\n", 2,
         [](plat::WindowHandle dialog) { plat::PostToWindow(dialog, plat::kMsgKeyDown, plat::kKeyEscape, 0); },
         {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // DialogLog takes a pointer to a std::string, so the text of the case needs a named
        // object.
        const std::string script = c.script;
        DialogLog log(&script);
        auto configuration = PdfConfiguration();
        // 4 pages in 2 copies would be 8, so a job that missed the cancel would run well past the
        // expected lists, the longest of which has 3 entries.
        PageSession session(configuration.get(), 4, 2);
        session.fOnPage = [&](int16_t page) {
            // In the first case press is empty, but its -1 matches no page number, so it is not
            // called.
            if (page == c.pressDuring) c.press(session.StatusDialog());
            return true;
        };
        EXPECT_EQ(session.PrintDocument("Cancelled"), AFPrintSession::kPrintCancelled);
        EXPECT_EQ(session.fPrinted, c.printed);
        // The flag stays set after the job, so it can still be asked for once PrintDocument has
        // returned.
        EXPECT_TRUE(session.AbortFlag());
        EXPECT_FALSE(OutputExists()) << "the aborted document leaves no file";
        EXPECT_EQ(session.StatusDialog(), plat::kNoWindow);
    }
}

TEST_F(AFPrintSessionTest, FailuresEndTheJobWithTheirCodes) {
    const std::string script = "dialog none\ndialog none\ndialog none\ndialog none\ndialog none\n";
    DialogLog log(&script);
    {
        SCOPED_TRACE("a page that cannot be drawn");
        auto configuration = PdfConfiguration();
        PageSession session(configuration.get(), 3);
        // Page 0 succeeds and page 1 fails. The job stops there without asking for page 2, and the
        // page already drawn leaves no file.
        session.fOnPage = [](int16_t page) { return page != 1; };
        EXPECT_EQ(session.PrintDocument("Job"), AFPrintSession::kPrintPageFailed);
        EXPECT_EQ(session.fPrinted, (std::vector<int16_t>{0, 1}));
        EXPECT_FALSE(OutputExists());
    }
    {
        SCOPED_TRACE("a file that cannot be written");
        setenv("PC_PDF_OUTPUT", "/nonexistent-folder/out.pdf", 1);
        // A default configuration on purpose: it takes the port from the variable just set, while
        // PdfConfiguration would name the good path.
        AFPrintConfiguration configuration(nullptr);
        PageSession session(&configuration, 1);
        EXPECT_EQ(session.PrintDocument("Job"), AFPrintSession::kPrintFailed);
        // The job fails before a page is asked for.
        EXPECT_TRUE(session.fPrinted.empty());
        // Put back for the blocks that follow. The checks above are EXPECT ones, which do not
        // leave the test, so this line is reached.
        setenv("PC_PDF_OUTPUT", fOutput.c_str(), 1);
    }
    {
        SCOPED_TRACE("no printer");
        AFPrintConfiguration configuration(nullptr);
        configuration.KeepPrinter(nullptr, nullptr);
        PageSession session(&configuration, 1);
        // The same code as for the file that cannot be written.
        EXPECT_EQ(session.PrintDocument("Job"), AFPrintSession::kPrintFailed);
    }
    {
        SCOPED_TRACE("no pages, no copies: an empty document");
        auto configuration = PdfConfiguration();
        // 0 pages in 2 copies and, below, 3 pages in 0 copies both come to nothing to print. That
        // counts as done, not as a failure.
        PageSession noPages(configuration.get(), 0, 2);
        EXPECT_EQ(noPages.PrintDocument("Job"), AFPrintSession::kPrintDone);
        PageSession noCopies(configuration.get(), 3, 0);
        EXPECT_EQ(noCopies.PrintDocument("Job"), AFPrintSession::kPrintDone);
        EXPECT_TRUE(noPages.fPrinted.empty());
        EXPECT_TRUE(noCopies.fPrinted.empty());
        EXPECT_FALSE(OutputExists()) << "no blank sheet";
    }
}

TEST_F(AFPrintSessionTest, OneJobRunsAtATime) {
    const std::string script = "dialog none\n";
    DialogLog log(&script);
    auto configuration = PdfConfiguration();
    PageSession outer(configuration.get(), 1);
    PageSession inner(configuration.get(), 1);
    int32_t innerResult = -1;
    outer.fOnPage = [&](int16_t) {
        // Started from inside a page, so the outer session is still the current one. The inner job
        // is refused at once, and the outer one carries on and ends as done.
        innerResult = inner.PrintDocument("Inner");
        return true;
    };
    EXPECT_EQ(outer.PrintDocument("Outer"), AFPrintSession::kPrintDone);
    EXPECT_EQ(innerResult, AFPrintSession::kPrintFailed);
    EXPECT_TRUE(inner.fPrinted.empty());
    // The refused job must not leave itself behind as the current session either.
    EXPECT_EQ(AFPrintSession::CurrentSession(), nullptr);
}

TEST_F(AFPrintSessionTest, TheProgramsStatusTemplateIsPreferred) {
    const std::string script = "dialog none\ndialog none\n";
    DialogLog log(&script);
    auto configuration = PdfConfiguration();
    PageSession session(configuration.get(), 1);
    EXPECT_EQ(session.StatusTemplate(), AFPrintSession::kStatusTemplate);

    plat::DialogTemplate own;
    // Starts from a copy of the standard template and changes the caption alone, so the items the
    // job works with stay in place.
    ASSERT_TRUE(plat::FindDialogTemplate(AFPrintSession::kStatusTemplate, &own));
    own.caption = "Printing Your Card";
    plat::RegisterDialogTemplate(AFPrintSession::kProgramStatusTemplate, own);
    // The choice is made anew at each call: the same session switches when the program's template
    // is registered and goes back when it is removed.
    EXPECT_EQ(session.StatusTemplate(), AFPrintSession::kProgramStatusTemplate);
    EXPECT_EQ(session.PrintDocument("Job"), AFPrintSession::kPrintDone);
    // Templates are registered outside the session, so one left behind would also change the
    // dialogs of later tests.
    EXPECT_TRUE(plat::RemoveDialogTemplate(AFPrintSession::kProgramStatusTemplate));
    EXPECT_EQ(session.PrintDocument("Job"), AFPrintSession::kPrintDone);
    const std::vector<std::string> expected = {
        "dialog caption=\"Printing Your Card\" -> none",
        "dialog caption=\"Print Status\" -> none",
    };
    EXPECT_EQ(log.Lines(), expected);
}

TEST_F(AFPrintSessionTest, AQuitReadWhilePrintingIsKeptForTheProgramsLoop) {
    const std::string script = "dialog none\n";
    DialogLog log(&script);
    auto configuration = PdfConfiguration();
    PageSession session(configuration.get(), 2);
    // Already waiting when the job starts, so the job comes across it while reading messages for
    // its status dialog.
    plat::PostQuit(7);
    // A quit is not a cancel: both pages are still printed.
    EXPECT_EQ(session.PrintDocument("Job"), AFPrintSession::kPrintDone);
    EXPECT_EQ(session.fPrinted.size(), 2u);
    plat::Message message;
    bool quit = false;
    // Peeking ends the loop when the queue is empty, so a lost quit fails the test and does not
    // hang it, as waiting for a message could.
    while (plat::PeekNextMessage(message)) {
        if (message.message == plat::kMsgQuit) {
            quit = true;
            // The exit code has to come through unchanged, not just the fact that a quit was
            // posted.
            EXPECT_EQ(message.wParam, 7u);
            break;
        }
        plat::DispatchToWindow(message);
    }
    EXPECT_TRUE(quit);
}

// The job runs on a thread of its own (as on the stage thread): the status
// dialog belongs to that thread, and a click on the UI thread reaches it
// through the abort procedure's reads.
TEST_F(AFPrintSessionTest, AJobOnAnotherThreadIsCancelledFromTheUserInterface) {
    AFWindow owner(OwnerDescription());
    auto configuration = PdfConfiguration(&owner);
    const uint32_t uiThread = plat::CurrentThreadId();
    constexpr uint32_t kPageStarted = plat::kMsgUser + 1;
    constexpr uint32_t kJobDone = plat::kMsgUser + 2;
    plat::Event clicked(plat::EventReset::kManual);
    PageSession session(configuration.get(), 3);
    session.fOnPage = [&](int16_t page) {
        if (page == 0) {
            plat::PostToThread(uiThread, kPageStarted, 0, 0);
            // Holds the job inside page 0 until the click is done, so that the cancel falls on
            // that page whatever the timing. The time limit keeps a click that never comes from
            // blocking the thread for good.
            EXPECT_TRUE(clicked.Wait(testsupport::kHangMs));
        }
        return true;
    };
    int32_t result = -1;
    std::thread job([&] {
        // The status dialog belongs to this thread and gets its messages here, so the thread needs
        // a message queue of its own.
        plat::EnsureMessageQueue();
        result = session.PrintDocument("Threaded");
        plat::PostToThread(uiThread, kJobDone, 0, 0);
    });
    plat::Message message;
    bool done = false;
    // The UI thread has to go on handling messages until the job reports its end: joining first
    // would leave the click undone, and the owner window lives on this thread as well.
    while (!done && plat::GetNextMessage(message)) {
        if (message.message == kPageStarted) {
            // The job is waiting inside page 0 at this moment, so the dialog is up and its handle
            // does not change under this read.
            const plat::WindowHandle dialog = session.StatusDialog();
            EXPECT_NE(plat::WindowThreadId(dialog), uiThread);
            EXPECT_TRUE(plat::ClickButton(plat::DialogItemOf(dialog, AFPrintSession::kStatusCancelItem)));
            // Set after the click and not before, or page 0 could end with no cancel to be found.
            clicked.Set();
        } else if (message.message == kJobDone) {
            done = true;
        } else {
            plat::DispatchToWindow(message);
        }
    }
    // The job's thread writes result and fPrinted, so they are read only after the join.
    job.join();
    EXPECT_EQ(result, AFPrintSession::kPrintCancelled);
    EXPECT_EQ(session.fPrinted, (std::vector<int16_t>{0}));
    EXPECT_FALSE(OutputExists());
}

TEST(AFPrintSession, FitBoxCentresTheLargestBoxOfTheSourcesProportions) {
    struct Case {
        UUBox source, target, fitted;
    };
    // The tighter side fills the target and the other is scaled and centred. For 200 x 100 into
    // 100 x 100 the height becomes 50, which leaves 25 above and below. Only the source's size
    // counts, while the target's corner shifts the result: 100 x 200 into the box at 10, 20
    // becomes 50 wide and runs from 35 to 85.
    const Case cases[] = {
        {UUBox(0, 0, 200, 100), UUBox(0, 0, 100, 100), UUBox(0, 25, 100, 75)},
        {UUBox(0, 0, 100, 200), UUBox(0, 0, 100, 100), UUBox(25, 0, 75, 100)},
        {UUBox(5, 5, 105, 205), UUBox(10, 20, 110, 120), UUBox(35, 20, 85, 120)},
        {UUBox(0, 0, 800, 600), UUBox(0, 0, 2400, 3200), UUBox(0, 700, 2400, 2500)},
        {UUBox(0, 0, 50, 50), UUBox(0, 0, 100, 100), UUBox(0, 0, 100, 100)},
        {UUBox(0, 0, 3, 1), UUBox(0, 0, 10, 10), UUBox(0, 3, 10, 6)}, // height 10 / 3, rounded down
        // Sizes past 16 bits keep their values.
        {UUBox(0, 0, 1, 2), UUBox(0, 0, 100000, 100000), UUBox(25000, 0, 75000, 100000)},
        // A source without width or height has no proportions: the target.
        {UUBox(0, 0, 0, 10), UUBox(0, 0, 100, 100), UUBox(0, 0, 100, 100)},
        {UUBox(0, 0, 10, 0), UUBox(1, 2, 3, 4), UUBox(1, 2, 3, 4)},
    };
    for (const Case& c : cases) EXPECT_EQ(AFPrintSession::FitBox(c.source, c.target), c.fitted);
}

// --- AFPrintSessionFromList -----------------------------------------------------------------------

using Journal = std::vector<std::string>;

// Writes its printing and its deletion into a journal shared with the test, so that one list shows
// the order of both. The journal is not owned and has to outlive the items.
class RecordingPrintable : public AFPrintable {
public:
    RecordingPrintable(Journal* journal, std::string name, bool prints = true)
        : fJournal(journal), fName(std::move(name)), fPrints(prints) {}
    ~RecordingPrintable() override { fJournal->push_back("delete " + fName); }
    bool PrintOn(AFPrintSession&) override {
        fJournal->push_back("print " + fName);
        // The result is fixed when the item is made, which lets a test place a failing item
        // anywhere in the list.
        return fPrints;
    }

private:
    Journal* fJournal;
    std::string fName;
    bool fPrints;
};

class ListSession : public AFPrintSessionFromList {
public:
    ListSession(AFPrintConfiguration* configuration, const MMPalette256& colors)
        : AFPrintSessionFromList(configuration, colors) {}
    // fCollect has to be set before a page is printed; an empty std::function would throw here.
    bool CollectPrintables(int16_t page, std::vector<AFPrintable*>& list) override { return fCollect(page, list); }
    std::function<bool(int16_t, std::vector<AFPrintable*>&)> fCollect;
};

TEST_F(AFPrintSessionTest, ListItemsPrintInOrderAndAreAllDeleted) {
    auto configuration = PdfConfiguration();
    ListSession session(configuration.get(), MMPalette256{});
    Journal journal;
    struct Case {
        const char* name;
        std::function<bool(int16_t, std::vector<AFPrintable*>&)> collect;
        bool printed;
        Journal expected;
    };
    // The items are made with plain new and not kept by the collectors: once in the list they
    // belong to the session, which deletes them after the last one has printed.
    const Case cases[] = {
        {"all print",
         [&](int16_t, std::vector<AFPrintable*>& list) {
             list.push_back(new RecordingPrintable(&journal, "a"));
             list.push_back(new RecordingPrintable(&journal, "b"));
             return true;
         },
         true, {"print a", "print b", "delete a", "delete b"}},
        {"one fails, the rest still print",
         [&](int16_t, std::vector<AFPrintable*>& list) {
             // The failure makes the page's result false but does not cut the list short.
             list.push_back(new RecordingPrintable(&journal, "a", false));
             list.push_back(new RecordingPrintable(&journal, "b"));
             return true;
         },
         false, {"print a", "print b", "delete a", "delete b"}},
        {"collection fails",
         [&](int16_t, std::vector<AFPrintable*>& list) {
             // Already listed when the collection fails, so the item is not printed but is still
             // deleted; the collector need not clean up after itself.
             list.push_back(new RecordingPrintable(&journal, "a"));
             return false;
         },
         false, {"delete a"}},
        {"no items", [](int16_t, std::vector<AFPrintable*>&) { return true; }, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one session and one journal, so the lines of the case before have to go.
        journal.clear();
        session.fCollect = c.collect;
        // Called directly, outside a job, so no status dialog opens and no script is needed.
        EXPECT_EQ(session.PrintPage(0), c.printed);
        EXPECT_EQ(journal, c.expected);
    }
}

TEST_F(AFPrintSessionTest, PrintableItemsDrawOnThePage) {
    NEED_MACHINE(testsupport::MissingProgram("pdftoppm"));
    const std::string script = "dialog none\n";
    DialogLog log(&script);
    auto configuration = PdfConfiguration(nullptr, plat::kPaperLetter);
    // Makes the Letter page 2550 x 3300 pixels, the space in which the boxes below are placed.
    configuration->SetResolution(300, 300);
    MMPalette256 colors{};
    // Entry 5 is the one that the second box asks for by index; 0, 200, 0 is the 0x00C800 looked
    // for in the raster.
    colors.fEntries[5] = MMRGB::MMRGBFromValues(0, 200, 0);
    ListSession session(configuration.get(), colors);
    session.fCollect = [](int16_t, std::vector<AFPrintable*>& list) {
        list.push_back(new AFPrintableBox(UUBox(300, 300, 900, 900), MMColor::MMColorFromRGB(255, 0, 0)));
        list.push_back(new AFPrintableBox(UUBox(300, 1000, 900, 1300), MMColor::MMColorFromIndex(5)));
        // The frame's edge is 60 thick and lies inside its box, so the left edge covers 1200 to
        // 1260 across.
        list.push_back(new AFPrintableFrame(UUBox(1200, 300, 1800, 900), MMColor::MMColorFromRGB(0, 0, 255), 60));
        // The point gives the left end of the baseline, not the top of the text: the letters stand
        // above 2000.
        list.push_back(new AFPrintableText(UUPoint(300, 2000), "Hello", MMColor::MMColorFromRGB(0, 0, 0),
                                           "DejaVu Sans", 300));
        return true;
    };
    ASSERT_EQ(session.PrintDocument("Items"), AFPrintSession::kPrintDone);

    // At 30 pixels per inch each raster pixel covers 10 x 10 page pixels.
    const Raster raster = Rasterise(fOutput, fFolder.Path() + "page", 30);
    // 2550 x 3300 page pixels divided by 10.
    ASSERT_EQ(raster.width, 255);
    ASSERT_EQ(raster.height, 330);
    EXPECT_EQ(raster.At(60, 60), 0xFF0000u) << "the box";
    EXPECT_EQ(raster.At(60, 115), 0x00C800u) << "the palette colour is the session's";
    // Column 122 is page pixels 1220 to 1229, within the left edge. Column 118 is 1180 to 1189,
    // just outside, and 150 is the hollow middle.
    EXPECT_EQ(raster.At(122, 60), 0x0000FFu) << "the frame, inside its box";
    EXPECT_EQ(raster.At(118, 60), 0xFFFFFFu) << "nothing outside the frame's box";
    EXPECT_EQ(raster.At(150, 60), 0xFFFFFFu) << "the frame is not filled";
    // Counts pixels whose lowest byte, the blue part, is below 0x40. For black text on white paper
    // one channel is enough.
    int dark = 0;
    // The baseline at 2000 is row 200 of the raster, so these rows are the 25 just above it.
    for (int y = 175; y < 200; ++y)
        for (int x = 30; x < 110; ++x) dark += (raster.At(x, y) & 0xFF) < 0x40 ? 1 : 0;
    EXPECT_GT(dark, 20) << "the text above its baseline";
    int below = 0;
    // Starts 5 rows under the baseline to leave room for softened edges. "Hello" has no letter
    // that reaches below the line, so no dark pixel may be found.
    for (int y = 205; y < 230; ++y)
        for (int x = 30; x < 110; ++x) below += (raster.At(x, y) & 0xFF) < 0x40 ? 1 : 0;
    EXPECT_EQ(below, 0) << "nothing well below the baseline";
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
