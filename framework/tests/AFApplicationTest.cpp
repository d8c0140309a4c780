/*
 * Tests the application framework: the allocators an application fills, the order of steps in Run,
 * finding and destroying windows, the default and edition message loops, message boxes and command
 * line parsing. Small subclasses note the calls they receive, and the tests compare those notes
 * with expected lists. A loop under test ends through a quit posted beforehand, a recorded error
 * or a second thread, so no test relies on a delay. The pending error, the thread's windows and
 * queue, the command line and the current directory are shared state, which the fixture or the
 * test itself puts back.
 */
#include "framework/AFApplication.h"

#include "foundation/AFErrorState.h"
#include "foundation/ALAllocator.h"
#include "foundation/AFPulseTask.h"
#include "framework/AFWindow.h"
#include "framework/Application.h"
#include "framework/TwainSession.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/MessageQueue.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using frameworktest::DialogLog;
using frameworktest::EditionTexts;
using frameworktest::MessageBoxLine;
using frameworktest::TempFolder;
using frameworktest::TestAllocator;
using testsupport::Drain;

// Every test starts and ends with no pending error and no window.
class AFApplicationTest : public testsupport::GuardedTest {
protected:
    void SetUp() override { AFErrorState::Clear(); }
    void TearDown() override {
        // Removes windows that a test left behind, for instance when a failed ASSERT returned
        // early. The queue is drained last, so messages caused by the destroying do not reach the
        // next test.
        for (plat::WindowHandle w : plat::ThreadWindows(plat::CurrentThreadId())) plat::DestroyWindow(w);
        AFErrorState::Clear();
        Drain();
    }
};

// The caller deletes the window or leaves that to DestroyThreadWindows.
AFWindow* NewFrameworkWindow(uint32_t style = 0) {
    return new AFWindow(frameworktest::TestWindowDescription(UUBox(10, 10, 110, 90), style));
}

// --- Construction ------------------------------------------------------------------

TEST_F(AFApplicationTest, FillsOnlyEmptyDefaultAllocatorsAndEmptiesOnlyItsOwn) {
    // The slots are global, so their values are put back at the end. Two start empty and one is
    // filled, which shows both halves of the constructor's rule.
    ALAllocator* const savedList = UUListNodeAllocator.load();
    ALAllocator* const savedArray = UUGrowableArrayAllocator.load();
    ALAllocator* const savedPool = UUNodePoolAllocator.load();
    ALAllocator other;
    UUListNodeAllocator = nullptr;
    UUGrowableArrayAllocator = &other;
    UUNodePoolAllocator = nullptr;
    {
        AFApplication application(TestAllocator());
        EXPECT_EQ(AFApplication::TheApplication(), &application);
        EXPECT_EQ(UUListNodeAllocator.load(), TestAllocator());
        EXPECT_EQ(UUGrowableArrayAllocator.load(), &other) << "a filled slot is left as it is";
        EXPECT_EQ(UUNodePoolAllocator.load(), TestAllocator());
        EXPECT_EQ(application.UiThreadId(), plat::CurrentThreadId());
        ASSERT_NE(application.PulseTaskManager(), nullptr);
        EXPECT_FALSE(application.PulseTaskManager()->IsRunning()) << "the pulse thread runs only inside Run";
        EXPECT_EQ(application.MainWindow(), nullptr);
        EXPECT_EQ(application.CursorSet(), nullptr) << "made by Init";
        // Another user of a slot between construction and destruction.
        UUNodePoolAllocator = &other;
    }
    // The three slots now differ in history: the list slot still held the application's allocator
    // and is emptied, the array slot was never filled by it, and the pool slot was changed in the
    // meantime.
    EXPECT_EQ(AFApplication::TheApplication(), nullptr);
    EXPECT_EQ(UUListNodeAllocator.load(), nullptr);
    EXPECT_EQ(UUGrowableArrayAllocator.load(), &other);
    EXPECT_EQ(UUNodePoolAllocator.load(), &other) << "a slot that no longer holds its allocator is left";
    UUListNodeAllocator = savedList;
    UUGrowableArrayAllocator = savedArray;
    UUNodePoolAllocator = savedPool;
}

// --- Run ------------------------------------------------------------------------------

// How each step of a recorded run behaves.
struct RunScript {
    // The defaults describe a run in which every step succeeds, so a case names only what differs.
    bool initOk = true;
    int32_t initRecords = APE_NO_ERROR; // a code Init records when it fails
    bool documentsOpen = false;         // ParseCommandLine's answer
    bool createOk = true;
    bool errorInFirstLoop = false;      // the first loop records an error
    int showErrorRunsAgain = 0;         // how often ShowError clears the error and asks for another run
};

// Notes every step of Run, with "/stopped" when the pulse thread did not run
// at that moment.
class RecordingApplication : public AFApplication {
public:
    RecordingApplication(const RunScript& script) : AFApplication(TestAllocator()), fScript(script) {}

    std::vector<std::string> fSteps;

    bool Init() override {
        // Noted before the base call, so the entry shows the pulse thread as Run had left it on
        // entering the step. The other overrides do the same.
        Note("Init");
        if (!AFApplication::Init()) return false;
        // The real Init has already done its work here, so a scripted failure also checks that
        // Exit cleans up after it.
        if (!fScript.initOk && fScript.initRecords != APE_NO_ERROR) return AFErrorState::RecordCode(fScript.initRecords, 0);
        return fScript.initOk;
    }
    bool ParseCommandLine() override {
        Note("ParseCommandLine");
        return fScript.documentsOpen;
    }
    bool CreateMainWindow() override {
        Note("CreateMainWindow");
        return fScript.createOk;
    }
    // Arranges the end of the loop before entering the real one: either an error is recorded or
    // the quit is already posted. fLoopRan limits the error to the first loop, so a second run
    // ends by Quit and can succeed.
    void MessageLoop() override {
        Note("MessageLoop");
        if (fScript.errorInFirstLoop && !fLoopRan) {
            // The default loop must end by itself.
            AFErrorState::RecordCode(MME_SCRIPT_FILE_NOT_FOUND, 0);
        } else {
            Quit();
        }
        fLoopRan = true;
        AFApplication::MessageLoop();
    }
    void DestroyThreadWindows() override {
        Note("DestroyThreadWindows");
        AFApplication::DestroyThreadWindows();
    }
    void Exit() override {
        Note("Exit");
        AFApplication::Exit();
    }
    bool ShowError() override {
        Note("ShowError");
        // Answering true makes Run start over. The error is cleared first, as it would otherwise
        // still be pending in the new run, and the count goes down so that the repeating ends.
        if (fScript.showErrorRunsAgain > 0) {
            --fScript.showErrorRunsAgain;
            AFErrorState::Clear();
            return true;
        }
        return false;
    }

private:
    // The suffix pins down when the pulse thread stops: Exit is still noted with it running,
    // ShowError with "/stopped", so it ends between the two.
    void Note(const char* step) {
        const bool running = PulseTaskManager() != nullptr && PulseTaskManager()->IsRunning();
        fSteps.push_back(std::string(step) + (running ? "" : "/stopped"));
    }

    // A copy, because ShowError counts showErrorRunsAgain down while the test's cases are const.
    RunScript fScript;
    bool fLoopRan = false;
};

TEST_F(AFApplicationTest, RunFollowsItsOrderAndShowsWhatWasRecorded) {
    const std::vector<std::string> kWholeRun = {"Init", "ParseCommandLine", "CreateMainWindow", "MessageLoop",
                                                "DestroyThreadWindows", "Exit"};
    struct Case {
        const char* name;
        RunScript script;
        std::vector<std::string> steps;
        bool result;
        int32_t pendingCode;
    };
    // In each case DestroyThreadWindows and Exit follow, however far the run got, and ShowError
    // appears only after a run that failed. In the last case the first run fails and the second
    // succeeds, so the steps from Init to Exit appear twice and no code stays pending.
    const Case cases[] = {
        {"everything succeeds", {}, kWholeRun, true, APE_NO_ERROR},
        {"Init fails recording nothing: a failure is recorded and shown",
         {.initOk = false},
         {"Init", "DestroyThreadWindows", "Exit", "ShowError/stopped"},
         false,
         AFE_FAILURE_WITHOUT_ERROR},
        {"Init fails with its own error, which wins",
         {.initOk = false, .initRecords = AFE_BAD_CURSOR},
         {"Init", "DestroyThreadWindows", "Exit", "ShowError/stopped"},
         false,
         AFE_BAD_CURSOR},
        {"documents opened: no main window is made",
         {.documentsOpen = true},
         {"Init", "ParseCommandLine", "MessageLoop", "DestroyThreadWindows", "Exit"},
         true,
         APE_NO_ERROR},
        {"the main window fails: no loop",
         {.createOk = false},
         {"Init", "ParseCommandLine", "CreateMainWindow", "DestroyThreadWindows", "Exit", "ShowError/stopped"},
         false,
         AFE_FAILURE_WITHOUT_ERROR},
        {"an error in the loop ends it and is shown after Exit",
         {.errorInFirstLoop = true},
         {"Init", "ParseCommandLine", "CreateMainWindow", "MessageLoop", "DestroyThreadWindows", "Exit",
          "ShowError/stopped"},
         false,
         MME_SCRIPT_FILE_NOT_FOUND},
        {"ShowError asking for another run starts over at the pulse thread",
         {.errorInFirstLoop = true, .showErrorRunsAgain = 1},
         {"Init", "ParseCommandLine", "CreateMainWindow", "MessageLoop", "DestroyThreadWindows", "Exit",
          "ShowError/stopped", "Init", "ParseCommandLine", "CreateMainWindow", "MessageLoop", "DestroyThreadWindows",
          "Exit"},
         true,
         APE_NO_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failing case leaves its code pending on purpose, so the next one has to start from a
        // cleared state.
        AFErrorState::Clear();
        RecordingApplication application(c.script);
        EXPECT_EQ(application.Run(), c.result);
        EXPECT_EQ(application.fSteps, c.steps);
        EXPECT_EQ(AFErrorState::Code(), c.pendingCode);
        // The manager still exists after Run; only its thread has stopped.
        EXPECT_FALSE(application.PulseTaskManager()->IsRunning());
        EXPECT_EQ(application.CursorSet(), nullptr) << "deleted by Exit";
        // Empties the queue so that a message left by one case cannot end the next one's loop.
        Drain();
    }
}

TEST_F(AFApplicationTest, DestroyThreadWindowsDeletesFrameworkWindowsOnly) {
    AFApplication application(TestAllocator());
    AFWindow* first = NewFrameworkWindow();
    // Lies between the two framework windows, so a walk that stopped at the first foreign window
    // would leave one of them alive.
    const plat::WindowHandle plain = testsupport::MakeWindow(
        testsupport::RegisterTestClass(plat::DefaultWindowProcedure), 0, plat::Box{0, 0, 10, 10});
    AFWindow* second = NewFrameworkWindow();
    // Read before the call, because both window objects are deleted by it.
    const plat::WindowHandle firstHandle = first->Handle();
    const plat::WindowHandle secondHandle = second->Handle();
    application.DestroyThreadWindows();
    EXPECT_FALSE(plat::WindowExists(firstHandle));
    EXPECT_FALSE(plat::WindowExists(secondHandle));
    EXPECT_TRUE(plat::WindowExists(plain)) << "a window without a framework object stays";
}

// --- Finding windows ------------------------------------------------------------

TEST_F(AFApplicationTest, FindsFrameworkWindowsAndTheActiveOne) {
    AFApplication application(TestAllocator());
    EXPECT_EQ(application.FirstThreadWindow(), nullptr);
    AFWindow* back = NewFrameworkWindow(plat::kStyleVisible);
    const plat::WindowHandle plain = testsupport::MakeWindow(
        testsupport::RegisterTestClass(plat::DefaultWindowProcedure), 0, plat::Box{0, 0, 10, 10});
    AFWindow* front = NewFrameworkWindow(plat::kStyleVisible);
    ASSERT_NE(plain, plat::kNoWindow);

    // Front to back: front, the plain window, back.
    EXPECT_EQ(application.FirstThreadWindow(), front);
    // The walk goes from front to back. It gives null behind the last framework window, and also
    // when it is started from null.
    EXPECT_EQ(AFWindow::NextFrameworkWindow(front), back) << "the plain window between is skipped";
    EXPECT_EQ(AFWindow::NextFrameworkWindow(back), nullptr);
    EXPECT_EQ(AFWindow::NextFrameworkWindow(nullptr), nullptr);

    back->BringToForeground();
    // Lets messages caused by the activation be handled before the test asks which window is
    // active.
    Drain();
    EXPECT_EQ(application.ActiveWindow(), back);
    EXPECT_EQ(application.MainWindow(), back) << "the main window is the active one";
    // The other window does not move up to be the main window: MainWindow turns null although
    // FirstThreadWindow still finds one.
    delete back;
    EXPECT_EQ(application.MainWindow(), nullptr) << "a deleted window is no longer the main window";
    EXPECT_EQ(application.FirstThreadWindow(), front);
    delete front;
    EXPECT_EQ(application.FirstThreadWindow(), nullptr);
}

// --- Default loop and Quit ----------------------------------------------------------

TEST_F(AFApplicationTest, DefaultLoopDispatchesUntilQuitFromAnotherThread) {
    AFApplication application(TestAllocator());
    plat::Event dispatched(plat::EventReset::kManual);
    const plat::WindowHandle window = testsupport::MakeWindow(
        testsupport::RegisterTestClass([&](plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
            if (m == plat::kMsgUser) dispatched.Set();
            return plat::DefaultWindowProcedure(w, m, wp, lp);
        }),
        0, plat::Box{0, 0, 10, 10});
    // The other thread quits only once the loop has dispatched the message,
    // so the loop is running (and may be waiting) when the quit comes.
    std::thread other([&] {
        // The wait is limited. When it runs out the expectation fails, but Quit still follows, so
        // the test ends instead of hanging.
        EXPECT_TRUE(dispatched.Wait(testsupport::kHangMs));
        application.Quit();
    });
    // The message waits in this thread's queue until the loop below dispatches it. The window
    // procedure then sets the event, which lets the other thread quit.
    plat::PostToWindow(window, plat::kMsgUser, 0, 0);
    application.MessageLoop();
    other.join();
}

// --- Edition loop --------------------------------------------------------------------

// A main window that notes the commands it is handed.
class CommandWindow : public AFWindow {
public:
    explicit CommandWindow(const AFWindowDescription& description) : AFWindow(description) {}
    bool HandleCommand(int32_t commandId) override {
        fCommands.push_back(commandId);
        // The hook runs after the command was noted, as it may release another thread that goes on
        // to ask for the next command.
        if (fOnCommand) fOnCommand(commandId);
        return true;
    }
    std::vector<int32_t> fCommands;
    std::function<void(int32_t)> fOnCommand;
};

class EditionApplication : public Application {
public:
    explicit EditionApplication(bool withSession) : Application(TestAllocator()) {
        // The session sits in the base class's own fTwainSession, where the loop looks for it;
        // without one that stays empty.
        if (withSession) fTwainSession.Set(new TwainSession());
    }
    TwainSession* Session() const { return fTwainSession.Get(); }
};

class EditionLoopTest : public AFApplicationTest {
protected:
    // The edition's main window, active.
    CommandWindow* MakeMainWindow() {
        // The caller deletes the window. It is brought to the front because MainWindow answers
        // with the active framework window, and the edition loop hands its commands to that one.
        auto* window =
            new CommandWindow(frameworktest::TestWindowDescription(UUBox(0, 0, 80, 60), plat::kStyleVisible));
        window->BringToForeground();
        Drain();
        return window;
    }
    static void PostNamed(uint32_t thread, const char* name) {
        // Registering a name again gives the same message number, so the test reaches the loop's
        // handlers by name alone. The helper returns void because ASSERT_TRUE needs that; a
        // failure leaves only the helper, not the test.
        ASSERT_TRUE(plat::PostToThread(thread, plat::RegisterMessage(name), 0, 0));
    }
};

// The quit is posted behind the four requests, so the loop serves them before it ends. The
// shut-down request only tells the window; the session stays initialised until DestroyTwain, which
// gets a second loop so that both states can be checked.
TEST_F(EditionLoopTest, ServesTheFiveMessagesRegisteredByName) {
    // Bringing up a source with no device shows the acquisition error box.
    const std::string script = "messagebox ok\n";
    DialogLog log(&script);
    EditionApplication application(true);
    CommandWindow* main = MakeMainWindow();
    ASSERT_EQ(application.MainWindow(), main);
    const uint32_t ui = application.UiThreadId();

    PostNamed(ui, "KorvadFolivant::InitializeTwain");
    PostNamed(ui, "KorvadFolivant::TwainBitmapReadyMessage");
    PostNamed(ui, "KorvadFolivant::BringUpTwainMessage");
    PostNamed(ui, "KorvadFolivant::TwainShutDown");
    application.Quit();
    application.MessageLoop();
    EXPECT_TRUE(application.Session()->IsInitialized());
    EXPECT_EQ(main->fCommands, (std::vector<int32_t>{0, 1})) << "bitmap ready is command 0, shut down command 1";

    PostNamed(ui, "KorvadFolivant::DestroyTwain");
    application.Quit();
    application.MessageLoop();
    EXPECT_FALSE(application.Session()->IsInitialized());
    delete main;
}

TEST_F(EditionLoopTest, StageThreadRequestsAreServedWhileTheLoopRuns) {
    EditionApplication application(true);
    CommandWindow* main = MakeMainWindow();
    // The stage thread's part of an acquisition: initialise and wait for the
    // answer (no devices here), then report a photo and a closed source, and
    // end the program.
    bool success = true;
    // Both flags start as the opposite of what is expected, so the checks hold only if the thread
    // really set them. They are read after the join and need no lock.
    bool posted = false;
    std::thread stage([&] {
        posted = application.InitializeTwain();
        // Blocks until the UI thread has answered, which is why the request is posted first and
        // the loop has to run on the other thread meanwhile.
        success = application.Session()->WaitForTransfer();
        // A post that fails skips the ones after it, but Quit below is reached in any case, so the
        // loop ends and the failure shows in the check.
        posted = posted && application.PostTwainBitmapReady() && application.PostTwainShutDown() &&
                 application.DestroyTwain();
        application.Quit();
    });
    application.MessageLoop();
    stage.join();
    EXPECT_TRUE(posted);
    EXPECT_FALSE(success) << "no acquisition device exists";
    EXPECT_EQ(main->fCommands, (std::vector<int32_t>{0, 1}));
    // The requests posted before the quit were all served.
    EXPECT_FALSE(application.Session()->IsInitialized());
    delete main;
}

TEST_F(EditionLoopTest, BringUpIsAskedForOnlyWithASession) {
    EditionApplication without(false);
    // BringUpTwain looks for the session itself and answers false, whereas InitializeTwain only
    // reports that its message was posted.
    EXPECT_FALSE(without.BringUpTwain());
    EXPECT_TRUE(without.InitializeTwain()) << "posted; the loop finds no session to initialise";
    // The loop has to get past the request that finds no session and still reach this quit.
    without.Quit();
    without.MessageLoop();
}

// Quit leaves a flag as well as a message. With the message removed by hand, only the flag can end
// the loop.
TEST_F(EditionLoopTest, QuitFlagEndsTheLoopWhenItsQuitMessageWasTakenElsewhere) {
    EditionApplication application(false);
    application.Quit();
    // Another loop (a dialog's) takes the quit message.
    plat::Message message;
    ASSERT_TRUE(plat::PeekNextMessage(message, {}, plat::PeekAction::kRemove));
    ASSERT_EQ(message.message, plat::kMsgQuit);
    application.MessageLoop(); // ends on the flag once the queue is empty
}

// The default loop ends when an error is pending, as the order test for Run shows; the edition
// loop has to go on. Command 1 is asked for only after command 0 was handled, so finding both in
// the list proves that it did.
TEST_F(EditionLoopTest, IgnoresThePendingError) {
    EditionApplication application(false);
    CommandWindow* main = MakeMainWindow();
    AFErrorState::RecordFailureWithoutError();
    // Command 0 lets the other thread go on; it then asks for command 1 and
    // quits. The loop must still be running (waiting) when that comes.
    plat::Event firstHandled(plat::EventReset::kManual);
    main->fOnCommand = [&](int32_t id) {
        if (id == 0) firstHandled.Set();
    };
    std::thread other([&] {
        EXPECT_TRUE(firstHandled.Wait(testsupport::kHangMs));
        application.PostTwainShutDown();
        application.Quit();
    });
    // Posted before the loop starts; serving it gives command 0, which sets the event the other
    // thread waits for.
    ASSERT_TRUE(application.PostTwainBitmapReady());
    application.MessageLoop();
    other.join();
    EXPECT_EQ(main->fCommands, (std::vector<int32_t>{0, 1}));
    delete main;
}

// --- Message box ----------------------------------------------------------------------

TEST_F(AFApplicationTest, MessageBoxMapsButtonsIconsAndAnswers) {
    // Text 1 serves as the caption, and text 100 is the one the boxes ask for by number.
    EditionTexts texts("1, \"Fenk\"\n100, \"Save the changes?\"\n");
    struct Case {
        int32_t buttons;
        int32_t icon;
        const char* scripted;
        const char* loggedButtons;
        const char* loggedIcon;
        int32_t answer;
    };
    // Ok and yes give 0, no gives 1, cancel 2 and retry 3. Unknown icons (7 and -1) are shown as
    // stop, and unknown button sets (99 and -1) as a single ok button.
    const Case cases[] = {
        {AFMessageBox::kButtonsOk, AFMessageBox::kIconInformation, "ok", "ok", "information", 0},
        {AFMessageBox::kButtonsOkCancel, AFMessageBox::kIconQuestion, "ok", "ok-cancel", "question", 0},
        {AFMessageBox::kButtonsOkCancel, AFMessageBox::kIconQuestion, "cancel", "ok-cancel", "question", 2},
        {AFMessageBox::kButtonsRetryCancel, AFMessageBox::kIconStop, "retry", "retry-cancel", "stop", 3},
        {AFMessageBox::kButtonsRetryCancel, AFMessageBox::kIconStop, "cancel", "retry-cancel", "stop", 2},
        {AFMessageBox::kButtonsYesNo, 7, "yes", "yes-no", "stop", 0},
        {AFMessageBox::kButtonsYesNo, -1, "no", "yes-no", "stop", 1},
        {AFMessageBox::kButtonsYesNoCancel, AFMessageBox::kIconQuestion, "yes", "yes-no-cancel", "question", 0},
        {AFMessageBox::kButtonsYesNoCancel, AFMessageBox::kIconQuestion, "no", "yes-no-cancel", "question", 1},
        {AFMessageBox::kButtonsYesNoCancel, AFMessageBox::kIconQuestion, "cancel", "yes-no-cancel", "question", 2},
        {99, AFMessageBox::kIconInformation, "ok", "ok", "information", 0},
        {-1, AFMessageBox::kIconInformation, "ok", "ok", "information", 0},
    };
    std::string script;
    // The answers are written up front in the order in which the boxes will appear, so each case
    // gets its own line.
    for (const Case& c : cases) script += std::string("messagebox ") + c.scripted + "\n";
    DialogLog log(&script);
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.loggedButtons) + " " + c.scripted);
        AFMessageBox box(100u, c.buttons, c.icon);
        EXPECT_EQ(box.Show(), c.answer);
        expected.push_back(MessageBoxLine(c.loggedIcon, c.loggedButtons, "Fenk", "Save the changes?", c.scripted));
    }
    // Compared as a whole, so a box too many or out of order fails as well.
    EXPECT_EQ(log.Lines(), expected);
}

TEST_F(AFApplicationTest, MessageBoxTextsAndCaption) {
    const std::string script = "messagebox ok\nmessagebox ok\nmessagebox ok\n";
    {
        // The text table lives only in this block, so the box shown after it finds none.
        EditionTexts texts("1, \"Korvad\"\n");
        DialogLog log(&script);
        // The percent signs have to come out as they went in, which shows that the text is not
        // used as a format.
        AFMessageBox given("Text as given: %s 100%", AFMessageBox::kButtonsOk, AFMessageBox::kIconInformation);
        EXPECT_EQ(given.Show(), AFMessageBox::kAnswerOkOrYes);
        // Number 555 is not in the table: the box is still shown, with an empty text.
        AFMessageBox missing(555u, AFMessageBox::kButtonsOk, AFMessageBox::kIconInformation);
        EXPECT_EQ(missing.Show(), AFMessageBox::kAnswerOkOrYes);
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                                   MessageBoxLine("information", "ok", "Korvad", "Text as given: %s 100%", "ok"),
                                   MessageBoxLine("information", "ok", "Korvad", "", "ok"),
                               }));
    }
    // Without a table the caption is empty.
    DialogLog log(&script);
    AFMessageBox box("Plain", AFMessageBox::kButtonsOk, AFMessageBox::kIconInformation);
    box.Show();
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{MessageBoxLine("information", "ok", "", "Plain", "ok")}));
}

// --- Command line -----------------------------------------------------------------------

// All tokens of the text read with a buffer of `size` bytes; stops after 100
// tokens so that a tokenizer that does not move on fails instead of hanging.
std::vector<std::string> Tokens(const char* text, uint32_t size) {
    std::vector<std::string> tokens;
    // A size of 0 still gets one real byte to point at, while the tokenizer is told 0. The filling
    // with X keeps a terminator that was not written from going unnoticed.
    std::vector<char> buffer(size == 0 ? 1 : size, 'X');
    const char* position = text;
    // The position returned is where the next call goes on; null ends the reading. The buffer is
    // used again for the next token, so the list keeps copies.
    while ((position = AFNextCommandLineToken(position, buffer.data(), size)) != nullptr && tokens.size() < 100) {
        EXPECT_LT(std::strlen(buffer.data()), size) << "the token is terminated within the buffer";
        tokens.push_back(buffer.data());
    }
    return tokens;
}

TEST(AFNextCommandLineToken, ReadsTokensAsTheCommandLineMeansThem) {
    const std::string longToken(300, 'a');
    struct Case {
        const char* name;
        std::string text;
        uint32_t size;
        std::vector<std::string> tokens;
    };
    // A token takes at most size - 1 characters, quotes not counted: 300 letters with a size of
    // 260 give 259 and 41. With a size of 5, a quoted abcdefg is cut after abcd; the next call no
    // longer knows of the open quote, so the closing one stays in the text as efg". A size of 1
    // has room for the terminator alone.
    const Case cases[] = {
        {"program path only", "prog", 260, {"prog"}},
        {"blanks and tabs separate", "  prog \t a\tb  ", 260, {"prog", "a", "b"}},
        {"empty text", "", 260, {}},
        {"only blanks", " \t  ", 260, {}},
        {"quotes keep blanks, not the quotes", "prog \"My Cards/card one.prj\" x", 260,
         {"prog", "My Cards/card one.prj", "x"}},
        {"a quote not at the start is an ordinary character", "a\"b c", 260, {"a\"b", "c"}},
        {"an empty quoted token", "\"\" x", 260, {"", "x"}},
        {"a quote left open runs to the end", "prog \"open to the end", 260, {"prog", "open to the end"}},
        {"a long token is cut, the rest is the next token", longToken, 260,
         {std::string(259, 'a'), std::string(41, 'a')}},
        {"a cut unquoted token", "abcdefgh z", 5, {"abcd", "efgh", "z"}},
        {"a cut quoted token: the rest is read without the quote", "\"abcdefg\" z", 5, {"abcd", "efg\"", "z"}},
        {"a quoted token that just fits", "\"abcd\" z", 5, {"abcd", "z"}},
        {"a buffer with room for nothing reads nothing", "abc", 1, {}},
        {"no buffer at all", "abc", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.text.c_str(), c.size), c.tokens);
    }
    // Filled with X, so the empty string checked below must have been written by the call.
    char buffer[8] = "XXXXXXX";
    EXPECT_EQ(AFNextCommandLineToken("   ", buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "") << "terminated even when no token is left";
}

TEST(AFCommandLine, QuotesArgumentsThatHoldBlanks) {
    const char* const arguments[] = {"/opt/prog", "a b", "", "c\td", "plain"};
    // An argument that is empty or holds a blank or tab is put in quotes; otherwise it would
    // vanish or fall apart. Reading the line back with Tokens gives the same five arguments.
    AFSetCommandLine(5, arguments);
    EXPECT_STREQ(AFCommandLine(), "/opt/prog \"a b\" \"\" \"c\td\" plain");
    EXPECT_EQ(Tokens(AFCommandLine(), 260), (std::vector<std::string>{"/opt/prog", "a b", "", "c\td", "plain"}));
    // Empties the global command line again, so that later tests do not see these arguments.
    AFSetCommandLine(0, nullptr);
    EXPECT_STREQ(AFCommandLine(), "");
}

// Notes the documents the default ParseCommandLine opens.
class DocumentApplication : public AFApplication {
public:
    DocumentApplication() : AFApplication(TestAllocator()) {}
    bool OpenDocument(const UUDirectory& directory, const char* fileName) override {
        // The bar between folder and file name lets the expected lists show where a path was
        // split.
        fOpened.push_back(std::string(directory.Text()) + "|" + fileName);
        return true;
    }
    std::vector<std::string> fOpened;
};

TEST_F(AFApplicationTest, DefaultParseCommandLineOpensEachArgument) {
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() + "sub");
    // Relative arguments are resolved against the current directory, which belongs to the whole
    // process. It is therefore saved here and set back at the end.
    UUPathName savedCurrent;
    ASSERT_TRUE(UUGetCurrentDirectory(savedCurrent));
    ASSERT_TRUE(UUSetCurrentDirectory(UUDirectory(folder.Path().c_str())));

    DocumentApplication application;
    const std::string absolute = folder.Path() + "sub/card.prj";
    // The first argument is the program and is not opened. The rest are an absolute path, a name
    // with a blank, a path through a subfolder and one through a folder that does not exist. The
    // test creates no files, only the folder sub, so it is the folder that decides.
    const char* const arguments[] = {"/opt/prog", absolute.c_str(), "my card.prj", "sub/other.prj",
                                     "missing/x.prj"};
    AFSetCommandLine(5, arguments);
    EXPECT_TRUE(application.ParseCommandLine());
    EXPECT_EQ(application.fOpened, (std::vector<std::string>{
                                       folder.Path() + "sub/|card.prj",
                                       folder.Path() + "|my card.prj",
                                       folder.Path() + "sub/|other.prj",
                                   }))
        << "a path through a folder that does not exist opens nothing";

    DocumentApplication alone;
    const char* const programOnly[] = {"/opt/prog"};
    AFSetCommandLine(1, programOnly);
    // With the program's name alone nothing is opened, and the answer false is what makes Run
    // create a main window.
    EXPECT_FALSE(alone.ParseCommandLine());
    EXPECT_TRUE(alone.fOpened.empty());

    AFSetCommandLine(0, nullptr);
    EXPECT_TRUE(UUSetCurrentDirectory(UUDirectory(savedCurrent.Text())));
}

} // namespace

// The tests open windows, so the runner from the GUI test support takes the place of gtest's own
// main.
int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
