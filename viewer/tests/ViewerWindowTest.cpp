// The main window over hand-made viewer files: navigation controls by kind
// and page count, page turning with wrap-around, the page and title drawn,
// damaged files; the agreement dialog driven by the dialog script.
#include "viewer/ViewerWindow.h"

#include "platform/DialogScript.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "viewer/EmailDocument.h"
#include "viewer/tests/ViewerFileFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace viewer {
namespace {

// Base of the window tests. One GUI session serves the whole suite, while each test gets a new
// fixture object with its own folder and its own count of damaged-file reports. Tests declare the
// EmailDocument before the ViewerWindow that refers to it, so the window is destroyed first.
class ViewerWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sSession = std::make_unique<plat::GuiSession>(); }
    static void TearDownTestSuite() { sSession.reset(); }

    void SetUp() override {
        // Counting takes the place of the message box that the reader otherwise shows. The
        // callback holds this fixture's address, so TearDown has to clear it before the object
        // goes away.
        EmailDocument::SetDamagedFileReport([this] { ++fReports; });
        // Process id and test name together keep runs going on at the same time out of each
        // other's files.
        fFolder = std::filesystem::temp_directory_path() /
                  ("viewer-window-test-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(fFolder);
    }
    void TearDown() override {
        EmailDocument::SetDamagedFileReport(nullptr);
        std::filesystem::remove_all(fFolder);
    }

    // The stream closes when the function returns, so the bytes are on disk before the caller
    // opens the path. Writing the same name again replaces the earlier file.
    std::string WriteFile(const viewertest::Bytes& bytes, const std::string& name = "mail.tbm") {
        const std::filesystem::path path = fFolder / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }

    // Sends the window the command a button would send: the id in the low word, 0 in the high word
    // as the click notification, and the control's handle as the second parameter. The button's
    // own mouse and key handling is bypassed, and callers check the outcome without pumping
    // messages.
    static void Click(const ViewerWindow& window, uint16_t id) {
        plat::SendToWindow(window.Window(), plat::kMsgCommand, plat::MakeLongParam(id, 0),
                           plat::ToParam(window.Control(id)));
    }

    // Static because SetUpTestSuite runs before there is a fixture object to hold it.
    static std::unique_ptr<plat::GuiSession> sSession;
    std::filesystem::path fFolder;
    int32_t fReports = 0;
};

std::unique_ptr<plat::GuiSession> ViewerWindowTest::sSession;

TEST_F(ViewerWindowTest, PageArrowsTurnThePagesRoundTheDocument) {
    EmailDocument document;
    ViewerWindow window(document);
    ASSERT_TRUE(window.Create());
    const plat::Box client = plat::ClientBox(window.Window());
    EXPECT_EQ(client.right - client.left, kClientWidth);
    EXPECT_EQ(client.bottom - client.top, kClientHeight);
    EXPECT_NE(window.Control(kPrintId), plat::kNoWindow);
    EXPECT_EQ(window.ControlText(kQuitId), "Quit");
    ASSERT_TRUE(window.OpenDocument(WriteFile(viewertest::TavikFile().b)));
    EXPECT_TRUE(window.IsDocumentLoaded());
    EXPECT_EQ(window.ControlText(kPageLabelId), "1 of 2");
    EXPECT_NE(window.Control(kNextId), plat::kNoWindow);
    EXPECT_EQ(window.Control(kInsideOutsideId), plat::kNoWindow);
    // Going back from index 0 wraps to index 1, the last page. The label counts from 1 and
    // fCurrentPage from 0, hence "2 of 2" beside 1.
    Click(window, kPreviousId);
    EXPECT_EQ(window.ControlText(kPageLabelId), "2 of 2");
    EXPECT_EQ(document.fCurrentPage, 1);
    Click(window, kNextId);
    EXPECT_EQ(window.ControlText(kPageLabelId), "1 of 2");
    EXPECT_EQ(document.fCurrentPage, 0);

    // The page is centred in the page area: its 200 x 200 screen box starts
    // at (83, 111); the photo's pixel (50, 50) is red.
    window.Render();
    const std::vector<uint32_t>& pixels = window.Pixels();
    // Pixels are stored row by row, kClientWidth to a row; the mask drops the top byte and leaves
    // red, green and blue.
    const auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * kClientWidth + x] & 0xFFFFFFu; };
    // 83 + 50 = 133 across and 111 + 50 = 161 down.
    EXPECT_EQ(at(133, 161), 0xFF0000u);
    // The middle of the page box, 100 pixels in on both axes, where the page's own colour shows
    // instead of the photo.
    EXPECT_EQ(at(183, 211), 0xFAFAFAu);
    EXPECT_EQ(at(20, 60), 0xFE716Du);  // the page area around the page
    EXPECT_EQ(at(5, 5), 0x630029u);    // the header band, left of the title
    EXPECT_EQ(at(5, 400), 0x630029u);  // the button bar
    // The title bitmap starts at x 10 with the document's two colours.
    const uint32_t title = at(12, 20);
    EXPECT_TRUE(title == 0x630029u || title == 0xFFAA00u) << std::hex << title;
}

// The buttons click as push buttons do: the left button released over them,
// or the space bar; their click reaches the window as its command.
TEST_F(ViewerWindowTest, ButtonsClickWithMouseAndSpaceBar) {
    EmailDocument document;
    ViewerWindow window(document);
    ASSERT_TRUE(window.Create());
    ASSERT_TRUE(window.OpenDocument(WriteFile(viewertest::TavikFile().b)));
    const plat::WindowHandle next = window.Control(kNextId);
    ASSERT_NE(next, plat::kNoWindow);
    // Empties the message queue, so that a click that was posted and not sent has also arrived
    // before the label is checked.
    const auto pump = [] {
        plat::Message message;
        while (plat::PeekNextMessage(message)) plat::DispatchToWindow(message);
    };
    plat::SendToWindow(next, plat::kMsgLeftButtonDown, 0, plat::MakeLongParam(5, 5));
    plat::SendToWindow(next, plat::kMsgLeftButtonUp, 0, plat::MakeLongParam(5, 5));
    pump();
    EXPECT_EQ(window.ControlText(kPageLabelId), "2 of 2");
    // Released outside: no click.
    plat::SendToWindow(next, plat::kMsgLeftButtonDown, 0, plat::MakeLongParam(5, 5));
    plat::SendToWindow(next, plat::kMsgLeftButtonUp, 0, plat::MakeLongParam(100, 5));
    pump();
    // A click taken by mistake would have wrapped the two-page document round to "1 of 2".
    EXPECT_EQ(window.ControlText(kPageLabelId), "2 of 2");
    plat::SendToWindow(next, plat::kMsgKeyDown, plat::kKeySpace, 0);
    plat::SendToWindow(next, plat::kMsgKeyUp, plat::kKeySpace, 0);
    pump();
    EXPECT_EQ(window.ControlText(kPageLabelId), "1 of 2");
}

TEST_F(ViewerWindowTest, NavigationControlsFollowTheKind) {
    {
        viewertest::FixtureOptions options;
        // For this kind the page label gives way to a single button that switches between the two
        // pages; its text follows the page, "Outside" at index 0 and "Inside" at index 1.
        options.kind = 5;
        EmailDocument document;
        ViewerWindow window(document);
        ASSERT_TRUE(window.Create());
        ASSERT_TRUE(window.OpenDocument(WriteFile(viewertest::TavikFile(options).b)));
        EXPECT_EQ(window.Control(kPageLabelId), plat::kNoWindow);
        EXPECT_EQ(window.ControlText(kInsideOutsideId), "Outside");
        Click(window, kInsideOutsideId);
        EXPECT_EQ(window.ControlText(kInsideOutsideId), "Inside");
        EXPECT_EQ(document.fCurrentPage, 1);
        Click(window, kInsideOutsideId);
        EXPECT_EQ(window.ControlText(kInsideOutsideId), "Outside");
        EXPECT_EQ(document.fCurrentPage, 0);
    }
    {
        viewertest::FixtureOptions options;
        // With one page there is nothing to turn to, so neither the arrows, the label nor the
        // inside/outside button is made.
        options.pages = 1;
        EmailDocument document;
        ViewerWindow window(document);
        ASSERT_TRUE(window.Create());
        ASSERT_TRUE(window.OpenDocument(WriteFile(viewertest::TavikFile(options).b)));
        for (uint16_t id : {kPageLabelId, kNextId, kPreviousId, kInsideOutsideId}) {
            EXPECT_EQ(window.Control(id), plat::kNoWindow) << id;
        }
    }
}

TEST_F(ViewerWindowTest, DamagedOrMissingFilesLeaveTheWindowEmpty) {
    EmailDocument document;
    ViewerWindow window(document);
    ASSERT_TRUE(window.Create());
    viewertest::Bytes cut = viewertest::TavikFile().b;
    // Half the bytes are enough to open the file but not to read it through, which has to be
    // reported exactly once.
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(window.OpenDocument(WriteFile(cut)));
    EXPECT_EQ(fReports, 1);
    EXPECT_FALSE(window.IsDocumentLoaded());
    // A file that cannot be opened gives no message.
    EXPECT_FALSE(window.OpenDocument((fFolder / "missing.tbm").string()));
    // Still 1 from the damaged file before it.
    EXPECT_EQ(fReports, 1);
    window.Render();
    // Row 200, column 183 lies inside the box a loaded page would cover (83 to 283 across, 111 to
    // 311 down), so the bare page-area colour shows that no page was drawn.
    EXPECT_EQ(window.Pixels()[200 * kClientWidth + 183] & 0xFFFFFFu, 0xFE716Du);
    // A path with blanks is taken as it is.
    EXPECT_TRUE(window.OpenDocument(WriteFile(viewertest::ZibsFile().b, "my mail.tbm")));
}

TEST_F(ViewerWindowTest, AgreementDialogLetsOnlyIAgreeThrough) {
    const std::filesystem::path script = fFolder / "script.txt";
    // The temporary stream closes at the end of this statement, so the script is complete before
    // it is used.
    std::ofstream(script) << "dialog I Agree\ndialog I Disagree\n";
    ::setenv("PC_DIALOG_SCRIPT", script.c_str(), 1);
    // Has to follow the setenv, so that the script just named is the one in use. Its lines are
    // then used up in order, one for each dialog.
    plat::RestartDialogScript();
    EXPECT_TRUE(ShowAgreementDialog());
    EXPECT_FALSE(ShowAgreementDialog());
    // Without a line left the dialog is dismissed as Escape would.
    EXPECT_FALSE(ShowAgreementDialog());
    ::unsetenv("PC_DIALOG_SCRIPT");
    // Comes after the variable is removed, so later tests do not take their answers from this
    // script.
    plat::RestartDialogScript();
}

// Without a report of its own the reader shows message 212 in a message box
// captioned with string 1.
TEST_F(ViewerWindowTest, DamagedFileShowsMessage212) {
    const std::filesystem::path script = fFolder / "script.txt";
    const std::filesystem::path log = fFolder / "log.txt";
    std::ofstream(script) << "messagebox ok\n";
    ::setenv("PC_DIALOG_SCRIPT", script.c_str(), 1);
    ::setenv("PC_DIALOG_LOG", log.c_str(), 1);
    plat::RestartDialogScript();
    // Takes out the counting callback that SetUp installed; with it in place no message box would
    // appear.
    EmailDocument::SetDamagedFileReport(nullptr);
    EmailDocument document;
    ViewerWindow window(document);
    ASSERT_TRUE(window.Create());
    viewertest::Bytes cut = viewertest::TavikFile().b;
    cut.resize(100);
    EXPECT_FALSE(window.OpenDocument(WriteFile(cut)));
    ::unsetenv("PC_DIALOG_SCRIPT");
    ::unsetenv("PC_DIALOG_LOG");
    plat::RestartDialogScript();
    std::ifstream in(log);
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration.
    const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("text=\"This file is not a proper e-mail file!\""), std::string::npos) << logged;
    EXPECT_NE(logged.find("caption=\"Viewer File Version 1.0\""), std::string::npos) << logged;
    // The box was closed by the answer from the script.
    EXPECT_NE(logged.find("-> ok"), std::string::npos) << logged;
}

// A plain TEST, as the label is made from two numbers without a window or GUI session: the current
// page first, then the page count.
TEST(PageLabelTest, PutsTheNumbersIntoTheText) {
    EXPECT_EQ(PageLabel(1, 2), "1 of 2");
    EXPECT_EQ(PageLabel(21, 21), "21 of 21");
}

} // namespace
} // namespace viewer
