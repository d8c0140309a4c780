#include "framework/StageInputScript.h"

#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "foundation/ALThread.h"
#include "foundation/CommandTimer.h"
#include "foundation/MMCommand.h"
#include "framework/MMStageWindow.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/MessageQueue.h"
#include "platform/ModalDialog.h"
#include "platform/Printing.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace plat;

namespace {

constexpr uint32_t kWakeMessage = kMsgUser + 2;

// --- Parsing --------------------------------------------------------------------------------

using Kind = StageInputStep::Kind;

TEST(StageInputScriptParseTest, LinesBecomeTheirStepsAndALineOfNoMeaningIsNamed) {
    struct Case {
        const char* line;
        std::vector<Kind> kinds; // empty with `bad`: refused
        bool bad = false;
    };
    const Case cases[] = {
        {"# a comment", {}},
        {"   ", {}},
        {"move 10 20", {Kind::kMouse}},
        {"click 10 20 right shift", {Kind::kMouse, Kind::kMouse}},
        {"doubleclick 5 6", {Kind::kMouse, Kind::kMouse, Kind::kMouse, Kind::kMouse}},
        {"drag 0 0 80 40", std::vector<Kind>(10, Kind::kMouse)},
        {"key S ctrl", {Kind::kKey, Kind::kKey}},
        {"key F5", {Kind::kKey, Kind::kKey}},
        {"type Hi 2", std::vector<Kind>(8, Kind::kKey)},
        {"wait idle", {Kind::kWaitIdle}},
        {"wait scene CategoryDialog", {Kind::kWaitScene}},
        {"wait noscene CategoryDialog", {Kind::kWaitNoScene}},
        {"wait dialog 3", {Kind::kWaitDialog}},
        {"timeout 5", {Kind::kTimeout}},
        {"dump /tmp/a dump", {Kind::kDump}},
        {"shot /tmp/a.ppm", {Kind::kShot}},
        {"close", {Kind::kClose}},
        {"click 10", {}, true},
        {"click 10 x", {}, true},
        {"move 1 2 right", {}, true},
        {"key F13", {}, true},
        {"key", {}, true},
        {"type", {}, true},
        {"wait", {}, true},
        {"wait idle now", {}, true},
        {"wait dialog -1", {}, true},
        {"timeout 0", {}, true},
        {"dump", {}, true},
        {"close now", {}, true},
        {"jump 1 2", {}, true},
    };
    for (const Case& c : cases) {
        std::vector<StageInputStep> steps;
        std::string error;
        const std::string script = std::string("wait idle\n") + c.line + "\r\n";
        const bool parsed = ParseStageInputScript(script, steps, error);
        EXPECT_EQ(parsed, !c.bad) << c.line << ": " << error;
        if (c.bad) {
            EXPECT_EQ(error, std::string("line 2: no meaning: ") + c.line);
            continue;
        }
        ASSERT_EQ(steps.size(), c.kinds.size() + 1) << c.line;
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            EXPECT_EQ(steps[i + 1].fKind, c.kinds[i]) << c.line << " step " << i;
            EXPECT_EQ(steps[i + 1].fLine, 2) << c.line;
            // Only a line's last step completes it.
            EXPECT_EQ(steps[i + 1].fLastOfLine, i + 1 == c.kinds.size()) << c.line << " step " << i;
        }
    }
}

TEST(StageInputScriptParseTest, KeysTypeWhatAKeyboardTypes) {
    std::vector<StageInputStep> steps;
    std::string error;
    ASSERT_TRUE(ParseStageInputScript("key s ctrl\nkey a shift\nkey Return\ntype aZ.\ndrag 0 0 16 8\n"
                                      "timeout 2\ndump  /tmp/with blank\n",
                                      steps, error))
        << error;
    ASSERT_EQ(steps.size(), 24u);
    // Ctrl+S types its control character; releases type nothing.
    EXPECT_EQ(steps[0].fKey, 'S');
    EXPECT_EQ(steps[0].fModifiers, kModifierControl);
    EXPECT_EQ(steps[0].fText, "\x13");
    EXPECT_TRUE(steps[0].fDown);
    EXPECT_FALSE(steps[1].fDown);
    EXPECT_EQ(steps[1].fText, "");
    EXPECT_EQ(steps[2].fText, "A");
    EXPECT_EQ(steps[4].fKey, kKeyReturn);
    EXPECT_EQ(steps[4].fText, "\r");
    // "aZ.": a lower-case letter, a shifted capital, a character without key.
    EXPECT_EQ(steps[6].fKey, 'A');
    EXPECT_EQ(steps[6].fText, "a");
    EXPECT_EQ(steps[8].fKey, 'Z');
    EXPECT_EQ(steps[8].fModifiers, kModifierShift);
    EXPECT_EQ(steps[10].fKey, 0u);
    EXPECT_EQ(steps[10].fText, ".");
    // The drag: press at the start, moves in even steps, release at the end.
    EXPECT_EQ(steps[12].fAction, MouseAction::kPress);
    EXPECT_EQ(steps[13].fPoint.x, 2);
    EXPECT_EQ(steps[13].fPoint.y, 1);
    EXPECT_EQ(steps[20].fPoint.x, 16);
    EXPECT_EQ(steps[21].fAction, MouseAction::kRelease);
    EXPECT_EQ(steps[21].fPoint.x, 16);
    EXPECT_EQ(steps[22].fNumber, 2000);
    EXPECT_EQ(steps[23].fText, " /tmp/with blank");
}

// --- The driver on a real stage ---------------------------------------------------------------

// What the stage thread saw, read by the test on the UI thread.
struct Journal {
    std::mutex fLock;
    std::vector<std::string> fEvents;
    std::vector<std::string> fFailures;

    void Note(std::vector<std::string>& list, const std::string& entry) {
        std::lock_guard<std::mutex> lock(fLock);
        list.push_back(entry);
    }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> lock(fLock);
        return fEvents;
    }
};

Journal* gJournal = nullptr;
std::atomic<uint32_t> gUiThread{0};
std::atomic<bool> gDone{false};

void Wake() {
    gDone = true;
    PostToThread(gUiThread, kWakeMessage, 0, 0);
}

// Notes the dump and ends the test's wait.
bool NoteDump(MMStage* stage, const char* path) {
    gJournal->Note(gJournal->fEvents, std::string("dump ") + path + (stage ? "" : " without stage"));
    Wake();
    return true;
}

void NoteFailure(const std::string& message) {
    gJournal->Note(gJournal->fFailures, message);
    Wake();
}

// The stage notes every input event it takes from its queue (not the
// repeats of the last mouse event on idle ticks).
class RecordingStage : public MMStage {
public:
    explicit RecordingStage(MMStageWindow* window) : MMStage(window, UUBox(0, 0, 200, 100), 32) {}

protected:
    void NextInput() override {
        fQueued = InputCount() > 0;
        MMStage::NextInput();
        fQueued = false;
    }
    void DispatchInput(const MMStageEvent& event) override {
        if (!fQueued) {
        } else if (event.fKind == MMStageEvent::kMouse) {
            gJournal->Note(gJournal->fEvents, "mouse " + std::to_string(event.fPoint.x) + " " +
                                                   std::to_string(event.fPoint.y) + " " +
                                                   std::to_string(event.MouseFlags()));
        } else if (event.fKind == MMStageEvent::kKey) {
            gJournal->Note(gJournal->fEvents, "key " + std::to_string(event.KeyCode()) + " " +
                                                   std::to_string(event.CharacterByte()));
        }
        MMStage::DispatchInput(event);
    }

private:
    bool fQueued = false;
};

// The dialogs of DialogStage: one OK button.
constexpr uint16_t kTestDialogTemplate = 9100;

DialogTemplate TestDialog() {
    DialogTemplate dialog;
    dialog.caption = "Working";
    dialog.box = Box{20, 10, 160, 80};
    dialog.items = {{kDialogOk, DialogItemKind::kPushButton, "OK", Box{10, 40, 60, 54}}};
    return dialog;
}

// A stage whose typed "d" shows a modeless dialog owned by the stage window,
// activates and retitles it and closes it at once (as a print's status
// dialog does), and whose typed "m" runs a modal dialog over it until its
// OK is pressed; the dialog script answers both.
class DialogStage : public RecordingStage {
public:
    using RecordingStage::RecordingStage;

protected:
    void DispatchInput(const MMStageEvent& event) override {
        RecordingStage::DispatchInput(event);
        if (event.fKind != MMStageEvent::kKey) return;
        const WindowHandle owner = Window()->HostHandle();
        if (event.CharacterByte() == 'd') {
            const WindowHandle dialog =
                CreateModelessDialog(TestDialog(), owner, [](WindowHandle, uint32_t, WParam, LParam) { return false; });
            EXPECT_NE(dialog, kNoWindow);
            // Active, as a window system makes a window it shows.
            ActivateWindow(dialog);
            EXPECT_TRUE(SetWindowTitle(dialog, "Still working"));
            EXPECT_TRUE(DestroyWindow(dialog));
        } else if (event.CharacterByte() == 'm') {
            const int32_t result = RunModalDialog(
                kTestDialogTemplate, owner,
                [](WindowHandle dialog, uint32_t message, WParam wParam, LParam) {
                    if (message != kMsgCommand) return false;
                    EndModalDialog(dialog, LowWord(wParam));
                    return true;
                },
                0);
            gJournal->Note(gJournal->fEvents, "modal dialog " + std::to_string(result));
        }
    }
};

// What a tool-bar button does once released inside: the stage's switch
// hold set, then an animation that reaches the frame posting the button's
// command a while later; the command notes that it ran and clears the hold.
class ButtonAnimation : public MMLightweightThread {
public:
    explicit ButtonAnimation(MMStage* stage) : MMLightweightThread("button animation", stage), fStage(stage) {}
    ~ButtonAnimation() override { StopIfScheduled(); }
    void Play() {
        fStage->SetSwitchHold();
        fStart = ALMilliseconds();
        Activate();
    }
    bool StepBody() override {
        if (ALClockDistance(fStart, ALMilliseconds()) < 300) return true;
        gJournal->Note(gJournal->fEvents, "button command");
        fStage->ClearSwitchHold();
        return false;
    }

private:
    MMStage* fStage;
    int32_t fStart = 0;
};

// A stage whose left button released plays a button's animation.
class ButtonStage : public RecordingStage {
public:
    explicit ButtonStage(MMStageWindow* window) : RecordingStage(window), fAnimation(this) {}

protected:
    void DispatchInput(const MMStageEvent& event) override {
        RecordingStage::DispatchInput(event);
        if (event.fKind == MMStageEvent::kMouse && event.MouseFlags() == 4 && !fAnimation.IsScheduled()) {
            fAnimation.Play();
        }
    }

private:
    ButtonAnimation fAnimation;
};

// A scene with a command timer that holds one command, due a while after
// the scene's start; the command notes that it ran.
class TimerScene : public MMScene {
public:
    explicit TimerScene(MMStage* stage) : MMScene(stage), fTimer(stage, "test timer", 10) {}
    ~TimerScene() override = default;
    void Start() override {
        RequestKeyboardFocus();
        fTimer.Activate();
        fTimer.Add(MakeClassCommand("late", Stage(), this, &TimerScene::Late), 300);
    }
    void Stop() override {
        fTimer.StopIfScheduled();
        MMScene::Stop();
    }
    // Also wakes the test's loop, which may wait for it.
    void Late() {
        gJournal->Note(gJournal->fEvents, "timer command");
        PostToThread(gUiThread, kWakeMessage, 0, 0);
    }

private:
    CommandTimer fTimer;
};

class StageInputDriverTest : public testsupport::GuardedTest {
protected:
    void SetUp() override {
        gJournal = &fJournal;
        gUiThread = CurrentThreadId();
        gDone = false;
        SetStageInputDumpWriter(&NoteDump);
        SetStageInputFailureHandler(&NoteFailure);
    }
    void TearDown() override {
        SetStageInputDumpWriter(nullptr);
        SetStageInputFailureHandler(nullptr);
        gJournal = nullptr;
    }

    // Runs the script on a stage window with the scene until the script's
    // dump or failure, then deletes the window. With `disabledAfterTimer`,
    // the window takes no input from the start (as while a scanner's dialog
    // is up) until the timer scene's command has run and that long after
    // it, when "window enabled" is noted: the stage is idle but for the
    // window all that while.
    template <class Scene, class Stage = RecordingStage>
    void Run(const std::string& script,
             std::chrono::milliseconds disabledAfterTimer = std::chrono::milliseconds(0)) {
        std::ofstream(fFolder.Path() + "script") << script;
        const testsupport::ScopedEnvironment input("PC_STAGE_INPUT", (fFolder.Path() + "script").c_str());
        const testsupport::ScopedEnvironment log("PC_STAGE_INPUT_LOG", (fFolder.Path() + "log").c_str());
        auto* window = new MMStageWindow(frameworktest::TestWindowDescription(UUBox(40, 30, 240, 130)));
        auto* stage = new Stage(window);
        stage->Start(new Scene(stage));
        Message m;
        if (disabledAfterTimer.count() > 0) {
            (void)SetWindowEnabled(window->Handle(), false);
            const auto ran = [this] {
                const std::vector<std::string> events = fJournal.Events();
                return std::find(events.begin(), events.end(), "timer command") != events.end();
            };
            while (!gDone && !ran() && GetNextMessage(m)) DispatchToWindow(m);
            // The hold after the command only gives a wait that ignored the
            // window the time to show it; the order noted does not hang on it.
            const auto until = std::chrono::steady_clock::now() + disabledAfterTimer;
            while (!gDone && std::chrono::steady_clock::now() < until) {
                if (PeekNextMessage(m, {}, PeekAction::kRemove))
                    DispatchToWindow(m);
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            gJournal->Note(gJournal->fEvents, "window enabled");
            (void)SetWindowEnabled(window->Handle(), true);
        }
        while (!gDone && GetNextMessage(m)) DispatchToWindow(m);
        delete window;
    }

    std::vector<std::string> LogLines() { return testsupport::ReadLines(fFolder.Path() + "log"); }

    Journal fJournal;
    frameworktest::TempFolder fFolder;
    testsupport::ScopedEnvironment fNoSound{"PC_SOUND_OUTPUT", "none"};
};

} // namespace

TEST_F(StageInputDriverTest, MouseAndKeysReachTheStageAsRealInputInTheScriptsOrder) {
    Run<TimerScene>(std::string("wait idle\n")
                    + "click 10 20\n"
                    + "drag 0 0 16 8\n"
                    + "key Escape\n"
                    + "type a\n"
                    + "shot " + fFolder.Path() + "stage.ppm\n"
                    + "dump here\n");
    EXPECT_EQ(fJournal.fFailures, std::vector<std::string>{});
    const std::vector<std::string> expected = {
        "timer command",
        "mouse 10 20 3",  // pressed, held
        "mouse 10 20 4",  // released
        "mouse 0 0 3",    "mouse 2 1 1", "mouse 4 2 1", "mouse 6 3 1",  "mouse 8 4 1",
        "mouse 10 5 1",   "mouse 12 6 1", "mouse 14 7 1", "mouse 16 8 1", "mouse 16 8 4",
        "key 5 0",        // Escape: a key of the key table
        "key 0 97",       // a typed character
        "dump here",
    };
    EXPECT_EQ(fJournal.Events(), expected);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{"line 1: wait idle", "line 2: click 10 20", "line 3: drag 0 0 16 8",
                                                    "line 4: key Escape", "line 5: type a",
                                                    "line 6: shot " + fFolder.Path() + "stage.ppm",
                                                    "line 7: dump here", "end"}));
    // The shot holds the stage's part of the window: 200 x 100 pixels.
    std::ifstream shot(fFolder.Path() + "stage.ppm", std::ios::binary);
    std::string header(15, '\0');
    shot.read(header.data(), 15);
    EXPECT_EQ(header, "P6\n200 100\n255\n");
    shot.seekg(0, std::ios::end);
    EXPECT_EQ(static_cast<long>(shot.tellg()), 15 + 200 * 100 * 3);
}

TEST_F(StageInputDriverTest, WaitsForTheNamedSceneAndFailsLoudlyWhenAWaitIsNotMet) {
    Run<TimerScene>("wait scene TimerScene\n"
                    "timeout 1\n"
                    "wait scene CategoryDialog\n"
                    "dump never\n");
    ASSERT_EQ(fJournal.fFailures.size(), 1u);
    EXPECT_NE(fJournal.fFailures[0].find(":3 (wait scene CategoryDialog): not reached within 1 s"), std::string::npos)
        << fJournal.fFailures[0];
    const std::vector<std::string> log = LogLines();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], "line 1: wait scene TimerScene");
    EXPECT_EQ(log[2].rfind("failed: stage input ", 0), 0u) << log[2];
    for (const std::string& event : fJournal.Events()) EXPECT_NE(event, "dump never");
}

TEST_F(StageInputDriverTest, TheStageIsNotIdleWhileItsWindowTakesNoInput) {
    // The window is held off past the scene's timer command.
    Run<TimerScene>("wait idle\ndump here\n", std::chrono::milliseconds(500));
    EXPECT_EQ(fJournal.fFailures, std::vector<std::string>{});
    EXPECT_EQ(fJournal.Events(), (std::vector<std::string>{"timer command", "window enabled", "dump here"}));
}

// Keys go on reaching the stage after a dialog owned by its window came and
// went: the window system activates a dialog it shows and, without a window
// manager (offscreen), nothing when the dialog goes; the stage window must
// be the active one again afterwards.
TEST_F(StageInputDriverTest, KeysReachTheStageAfterADialogOverItCameAndWent) {
    RegisterDialogTemplate(kTestDialogTemplate, TestDialog());
    const frameworktest::TempFolder dialogs;
    testsupport::UseDialogScript(dialogs, std::string("dialog none\ndialog OK\n"));
    Run<TimerScene, DialogStage>("wait idle\n"
                                 "type d\n"
                                 "wait dialog 1\n"
                                 "wait idle\n"
                                 "key Escape\n"
                                 "type m\n"
                                 "wait dialog 2\n"
                                 "wait idle\n"
                                 "type a\n"
                                 "dump here\n");
    testsupport::UseNoDialogScript();
    EXPECT_TRUE(RemoveDialogTemplate(kTestDialogTemplate));
    EXPECT_EQ(fJournal.fFailures, std::vector<std::string>{});
    EXPECT_EQ(fJournal.Events(), (std::vector<std::string>{"timer command", "key 0 100", "key 5 0", "key 0 109",
                                                           "modal dialog 1", "key 0 97", "dump here"}));
    EXPECT_EQ(testsupport::ReadLines(dialogs.File("log")),
              (std::vector<std::string>{"dialog caption=\"Working\" -> none", "dialog caption=\"Working\" -> \"OK\""}));
}

// After a click on a button, the idle wait lasts until the button's command
// has run, though no command is queued while its animation plays.
TEST_F(StageInputDriverTest, TheStageIsNotIdleWhileAButtonAnimatesTowardItsCommand) {
    Run<TimerScene, ButtonStage>("wait idle\nclick 10 20\nwait idle\ndump here\n");
    EXPECT_EQ(fJournal.fFailures, std::vector<std::string>{});
    EXPECT_EQ(fJournal.Events(), (std::vector<std::string>{"timer command", "mouse 10 20 3", "mouse 10 20 4",
                                                           "button command", "dump here"}));
}

TEST_F(StageInputDriverTest, AScriptOfNoMeaningFailsBeforeAnyStep) {
    Run<TimerScene>("click 1 2\njump\n");
    ASSERT_EQ(fJournal.fFailures.size(), 1u);
    EXPECT_NE(fJournal.fFailures[0].find("line 2: no meaning: jump"), std::string::npos) << fJournal.fFailures[0];
    for (const std::string& event : fJournal.Events()) EXPECT_EQ(event.rfind("mouse", 0), std::string::npos);
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
