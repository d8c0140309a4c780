// The error box (AFApplication::ShowError) and the boxes that cannot be
// shown. These tests run without a user interface: every box is answered
// from the dialog script or, without one, only logged.

#include "framework/AFApplication.h"

#include "foundation/AFErrorState.h"
#include "foundation/AFPulseTask.h"
#include "framework/AFWindow.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Thread.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using frameworktest::DialogLog;
using frameworktest::EditionTexts;
using frameworktest::MessageBoxLine;
using frameworktest::TempFolder;
using frameworktest::TestAllocator;

// List 425 and the error texts as an edition writes them: an alias, a
// message with the file mark and marks that are no file mark.
const char kTexts[] =
    "425, \"Program Error\"\n"
    "426, \"(no file)\"\n"
    "427, \"Something went wrong.\"\n"
    "428, \"The system gave no reason.\"\n"
    "425000, \"AFE_FAILURE_WITHOUT_ERROR:The program could not start.\"\n"
    "425001, \"MME_PICTURE_RESOURCE_FILE_BAD_READ:Cannot read %s.\"\n"
    "425002, \"MME_SOUND_RESOURCE_FILE_BAD_READ=MME_PICTURE_RESOURCE_FILE_BAD_READ\"\n"
    "425003, \"MME_SCRIPT_FILE_NOT_FOUND:The script file %s is missing (%d, %s, 100%%).\"\n";

// One scripted answer, enough for one box. The logs receive its address, so it has to outlive each
// of them.
const std::string kOneOk = "messagebox ok\n";

// The error state is shared by the whole process and keeps the first error recorded. It is cleared
// on both sides of a test so that an old error neither hides a new one nor reaches the next test.
class AFErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override { AFErrorState::Clear(); }
    void TearDown() override { AFErrorState::Clear(); }
};

// The one line the box left in the log: OK only, no icon of its own.
std::string ErrorBoxLine(const std::string& caption, const std::string& text) {
    return MessageBoxLine("information", "ok", caption, text, "ok");
}

TEST_F(AFErrorBoxTest, ShowsTheMessageAndTheSystemText) {
    TempFolder data;
    const UUDirectory folder(data.Path().c_str());
    // Copied into a string at once, because a later strerror() call may overwrite the text it
    // returned.
    const std::string noSuchFile = std::strerror(ENOENT);
    // The %s stands behind 2000 characters, beyond the cut, so the file name of that case must not
    // show up in the box. The string also has to outlive the table, which holds only a pointer to
    // its characters.
    const std::string longUserText = std::string(2000, 'x') + "%s";
    struct Case {
        const char* name;
        int32_t code;
        const char* userText;
        bool withFolder;
        const char* file;
        int32_t systemError;
        std::string body;
    };
    // In the first case the sound code is an alias in kTexts for the picture code, whose message
    // is "Cannot read %s."; the mark becomes the folder path directly followed by "Sounds.mms".
    // With neither folder nor file, text 426 takes its place and gives "Cannot read (no file).".
    const Case cases[] = {
        {"an alias shares its target's text; the folder and file replace %s", MME_SOUND_RESOURCE_FILE_BAD_READ,
         nullptr, true, "Sounds.mms", 0, "Cannot read " + data.Path() + "Sounds.mms."},
        {"no file: text 426 in its place", MME_PICTURE_RESOURCE_FILE_BAD_READ, nullptr, false, nullptr, 0,
         "Cannot read (no file)."},
        {"only the first %s is the file; other marks stay as they are", MME_SCRIPT_FILE_NOT_FOUND, nullptr, false,
         "KFO.mms", 0, "The script file KFO.mms is missing (%d, %s, 100%%)."},
        {"a system error adds a blank line and the system's text", MME_PICTURE_RESOURCE_FILE_BAD_READ, nullptr,
         false, "Pictures.mmp", ENOENT, "Cannot read Pictures.mmp.\n\n" + noSuchFile},
        {"a code without a message: text 427", MME_BLOB_RESOURCE_FILE_BAD_SEEK, nullptr, false, nullptr, 0,
         "Something went wrong."},
        {"a user error shows its own text", AFE_USER_ERROR, "Insert the disc, then %s again.", false, "start", 0,
         "Insert the disc, then start again."},
        {"an overlong text is cut at the message buffer; the system text still follows", AFE_USER_ERROR,
         longUserText.c_str(), false, "x.prj", ENOENT,
         std::string(AFErrorState::kTextCapacity - 1, 'x') + "\n\n" + noSuchFile},
    };
    // Outlives the loop, so every case finds its caption and messages in the same table.
    EditionTexts texts(kTexts);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the error of the previous case would still be pending, and the new record
        // would be dropped.
        AFErrorState::Clear();
        const UUDirectory directory = c.withFolder ? folder : UUDirectory();
        if (c.code == AFE_USER_ERROR) {
            AFErrorState::RecordUserError(c.userText, directory, c.file, c.systemError);
        } else {
            AFErrorState::Record(c.code, directory, c.file, c.systemError);
        }
        // A fresh log for each case holds just that case's line and has its one answer unused.
        DialogLog log(&kOneOk);
        // Made after the error was recorded: the record lives outside the application, and
        // ShowError() picks it up from there.
        AFApplication application(TestAllocator());
        EXPECT_FALSE(application.ShowError()) << "the run is never started again";
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{ErrorBoxLine("Program Error", c.body)}));
    }
}

TEST_F(AFErrorBoxTest, WithoutATextTableTheProgramsOwnTextsApply) {
    // No EditionTexts object exists in this test, so neither the caption nor the message comes
    // from a table, and the code makes no difference to what the box says.
    AFErrorState::RecordCode(MME_SCRIPT_FILE_BAD_HEADER, 0);
    DialogLog log(&kOneOk);
    AFApplication application(TestAllocator());
    application.ShowError();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{ErrorBoxLine("Application Error", "Unknown error.")}));
}

// A run whose main window is up when the loop records an error; notes what
// is left when the box comes.
class FailingRunApplication : public AFApplication {
public:
    explicit FailingRunApplication(bool initFails) : AFApplication(TestAllocator()), fInitFails(initFails) {}

    // The base start runs first, so with `fInitFails` set the recorded error is the only thing
    // wrong. The result of Record() is returned as that of Init(), which makes the start fail.
    bool Init() override {
        if (!AFApplication::Init()) return false;
        if (fInitFails) {
            // The first failure names the file; the run's own record of the
            // failed start comes second and is dropped.
            return AFErrorState::Record(MME_SCRIPT_FILE_NOT_FOUND, UUDirectory(), "KFO.mms", 0);
        }
        return true;
    }
    bool CreateMainWindow() override {
        // The pointer is not kept. The window has to be gone by the time the box comes, which the
        // count taken in ShowError() checks.
        return (new AFWindow(frameworktest::TestWindowDescription(UUBox(0, 0, 50, 50))))->Handle() != plat::kNoWindow;
    }
    void MessageLoop() override {
        // Recorded before the base loop is entered, so that the loop finds the error pending and
        // returns instead of waiting for messages.
        AFErrorState::RecordCode(MME_PICTURE_RESOURCE_FILE_BAD_READ, 0);
        AFApplication::MessageLoop(); // ends by itself on the pending error
    }
    void Exit() override {
        AFApplication::Exit();
        // Set only after the base clean-up has returned, so the flag means a finished clean-up and
        // not one that has just begun.
        fExited = true;
    }
    bool ShowError() override {
        // Everything is noted before the base call, while the state is still the one in which the
        // box is about to appear.
        fWindowsLeftAtBox = plat::ThreadWindows(plat::CurrentThreadId()).size();
        fExitedAtBox = fExited;
        fPulseRunningAtBox = PulseTaskManager()->IsRunning();
        ++fBoxes;
        return AFApplication::ShowError();
    }

    bool fInitFails;
    bool fExited = false;
    // These fields start with the opposite of what the test expects, so it also fails when
    // ShowError() is not reached at all.
    size_t fWindowsLeftAtBox = 99;
    bool fExitedAtBox = false;
    bool fPulseRunningAtBox = true;
    int fBoxes = 0;
};

// Covers the order at the end of a run: the loop returns on the error, the windows go, Exit()
// finishes, the pulse tasks stop, and only then does the box come, once. The error carries no
// file, hence "(no file)" in the text.
TEST_F(AFErrorBoxTest, RunShowsThePendingErrorOnceAfterTheCleanUp) {
    EditionTexts texts(kTexts);
    DialogLog log(&kOneOk);
    FailingRunApplication application(false);
    EXPECT_FALSE(application.Run());
    EXPECT_EQ(application.fBoxes, 1);
    EXPECT_EQ(application.fWindowsLeftAtBox, 0u) << "all windows are gone before the box";
    EXPECT_TRUE(application.fExitedAtBox);
    EXPECT_FALSE(application.fPulseRunningAtBox);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{ErrorBoxLine("Program Error", "Cannot read (no file).")}));
}

// Two errors arise here, the one from Init() and the run's own for the failed start. The box shows
// the first, since a later record does not replace a pending one; otherwise it would read "The
// program could not start.".
TEST_F(AFErrorBoxTest, AFailedStartShowsItsFirstCause) {
    EditionTexts texts(kTexts);
    DialogLog log(&kOneOk);
    FailingRunApplication application(true);
    EXPECT_FALSE(application.Run());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{ErrorBoxLine(
                               "Program Error", "The script file KFO.mms is missing (%d, %s, 100%%).")}));
}

// A start that fails without a word of its own is not silent.
class SilentlyFailingApplication : public AFApplication {
public:
    SilentlyFailingApplication() : AFApplication(TestAllocator()) {}
    // Fails without recording anything, so the only error the box can show is the one the run adds
    // for the failed start.
    bool CreateMainWindow() override { return false; }
};

TEST_F(AFErrorBoxTest, AStartThatFailsSilentlyIsShownAsAFailure) {
    EditionTexts texts(kTexts);
    DialogLog log(&kOneOk);
    SilentlyFailingApplication application;
    EXPECT_FALSE(application.Run()) << "the program entry turns this into a non-zero exit status";
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{ErrorBoxLine("Program Error", "The program could not start.")}));
}

TEST(AFMessageBox, ABoxThatCannotBeShownCountsAsDismissed) {
    // No script and no user interface: the box cannot be shown.
    DialogLog log;
    struct Case {
        int32_t buttons;
        int32_t answer;
    };
    // The answer is the one that commits to nothing: Cancel where there is such a button, No for a
    // yes/no box. A box with OK alone has no other answer to give.
    const Case cases[] = {
        {AFMessageBox::kButtonsYesNoCancel, AFMessageBox::kAnswerCancel},
        {AFMessageBox::kButtonsYesNo, AFMessageBox::kAnswerNo},
        {AFMessageBox::kButtonsRetryCancel, AFMessageBox::kAnswerCancel},
        {AFMessageBox::kButtonsOkCancel, AFMessageBox::kAnswerCancel},
        {AFMessageBox::kButtonsOk, AFMessageBox::kAnswerOkOrYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        AFMessageBox box("Save the changes?", c.buttons, AFMessageBox::kIconQuestion);
        EXPECT_EQ(box.Show(), c.answer);
    }
    // One line for each of the five cases: a box that is not shown still leaves its trace in the
    // log.
    EXPECT_EQ(log.Lines().size(), 5u);
}

} // namespace
