#pragma once
// The stage input script: a test hook that drives a whole program through
// its stage as a person would, for end-to-end tests.
//
// When the environment variable PC_STAGE_INPUT names a file, the stage
// window (MMStageWindow) reads it as soon as its stage's control window
// exists and runs it on the stage thread, one step per scheduler pass, as a
// lightweight engine thread (StageInputDriver) queued behind every other
// task. Mouse and key steps become the platform's simulated input
// (platform/SimulatedInput.h) for the control window, so they take the
// same way into the stage as real input: window messages, the control's key
// table, the stage's input queue, the scene's interpreters. Each input step
// is followed by a wait until the stage has taken it (no input message left
// for the stage thread, the stage's input queue empty). Dialogs and message
// boxes are answered by the dialog script (platform/DialogScript.h).
//
// Script lines (UTF-8 is not converted: text is in the system code page;
// blank lines and lines starting with '#' are skipped; words are separated
// by blanks; points are stage coordinates; a modifier list is any of
// `shift`, `ctrl`, `alt`):
//   move X Y [mods]            the mouse moves to the point (buttons held stay)
//   press X Y [right|middle] [mods]    a button goes down at the point (left
//                              unless named)
//   release X Y [right|middle] [mods]  and up again
//   click X Y [right|middle] [mods]    press and release at the point
//   doubleclick X Y            press, release, double click, release
//   drag X1 Y1 X2 Y2 [mods]    left press at the first point, moves in eight
//                              even steps to the second, release there
//   key NAME [mods]            a key pressed and released: a letter or digit,
//                              or one of Return Tab Escape Space Back Delete
//                              Insert Home End PageUp PageDown Left Right Up
//                              Down F1 ... F12; with ctrl a letter types its
//                              control character, as a keyboard does
//   type TEXT                  every byte of the rest of the line typed as a
//                              key of its own
//   wait idle                  until the stage is idle in two passes in a
//                              row: no scene switch pending, no input queued
//                              or waiting as a message, no command pending in
//                              any command timer (CommandTimer), the stage's
//                              switch hold clear (a button released inside
//                              holds the input until its animation has
//                              posted its command and the command has run),
//                              and the stage window taking input (no modal
//                              dialog over it)
//   wait scene NAME            until a scene of the class NAME is shown: the
//                              stage's current scene, or a child scene whose
//                              hosts are all shown
//   wait noscene NAME          until no such scene is shown
//   wait dialog N              until the dialog log (PC_DIALOG_LOG) holds N
//                              lines, i.e. N dialog-script answers were used
//   timeout SECONDS            the bound of the following waits (60 at first)
//   dump PATH                  the program's model written to the file by the
//                              dump writer the program set
//                              (SetStageInputDumpWriter)
//   shot PATH                  what the stage window shows of the stage, as a
//                              binary portable pixmap (PPM, P6)
//   close                      the close request of the stage window, as a
//                              window manager's close button sends it
// A wait that is not met within its bound, a script that cannot be read or
// has a line of no meaning, and a dump or shot that cannot be written fail
// loudly: the failure handler gets the script's name, the line and what
// failed; the default one writes that to the standard error and to the log,
// and ends the process at once with status kStageInputFailureStatus.
//
// When PC_STAGE_INPUT_LOG names a file, every script line is appended to it
// ("line N: TEXT") once it has been carried out, then "end" after the last
// one; a failure appends "failed: ...".
//
// Threads: the driver and its steps run on the stage thread (the simulated
// input and the shot wait there while the UI thread delivers or grabs).
// The setters are for the program's start, before the stage exists.
// Ownership: the stage window owns the driver (made and deleted on the stage
// thread with the control window); the driver keeps plain pointers to the
// stage and the handles of the control and stage windows.

#include "foundation/MMAbstractThread.h"
#include "platform/Message.h"
#include "platform/SimulatedInput.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MMStage;

// The process exit status of a failed script (default failure handler).
inline constexpr int kStageInputFailureStatus = 70;

// Writes the program's model to the file; true when written. Stage thread.
using StageInputDumpWriter = bool (*)(MMStage* stage, const char* path);
void SetStageInputDumpWriter(StageInputDumpWriter writer);

// Told of a failure (the whole message); null restores the default.
using StageInputFailureHandler = void (*)(const std::string& message);
void SetStageInputFailureHandler(StageInputFailureHandler handler);

// One step of a parsed script; a script line may make several.
struct StageInputStep {
    enum class Kind {
        kMouse,
        kKey,
        kWaitIdle,
        kWaitScene,
        kWaitNoScene,
        kWaitDialog,
        kTimeout,
        kDump,
        kShot,
        kClose,
    };
    Kind fKind = Kind::kWaitIdle;
    int32_t fLine = 0;           // the script line it came from (from 1)
    bool fLastOfLine = true;     // the line is carried out when this step is
    plat::MouseAction fAction = plat::MouseAction::kMove;
    plat::MouseButton fButton = plat::MouseButton::kNone;
    plat::Point fPoint{};
    bool fDown = false;          // key pressed (true) or released
    uint32_t fKey = 0;           // virtual key (0: a character key)
    uint32_t fModifiers = 0;     // plat::kModifier...
    std::string fText;           // typed text of a key; scene name; path
    int32_t fNumber = 0;         // dialog lines; timeout milliseconds
};

// Parses a whole script. False with `error` ("line N: ...") at the first line
// of no meaning; `steps` then holds the steps before it.
bool ParseStageInputScript(std::string_view text, std::vector<StageInputStep>& steps, std::string& error);

// True when a scene of the class is shown on the stage (see `wait scene`).
// Stage thread.
bool IsStageSceneShown(MMStage* stage, std::string_view className);

class StageInputDriver : public MMLightweightThread {
public:
    // The order it is queued at: behind every other task of a pass.
    static constexpr int32_t kOrder = -30000;
    static constexpr int32_t kDefaultTimeoutMs = 60000;

    // Stage thread. `control` is the stage's control window, `host` the stage
    // window; `scriptName` names the script in messages, `logPath` the log
    // (empty: none). Inactive until Activate.
    StageInputDriver(MMStage* stage, plat::WindowHandle control, plat::WindowHandle host,
                     std::vector<StageInputStep> steps, std::string scriptName, std::string logPath);
    ~StageInputDriver() override;

    // The driver of the script PC_STAGE_INPUT names, activated; null when the
    // variable is unset or empty. A script that cannot be read or parsed
    // fails (the failure handler) and makes no driver. Stage thread.
    static std::unique_ptr<StageInputDriver> StartFromEnvironment(MMStage* stage, plat::WindowHandle control,
                                                                  plat::WindowHandle host);

    // Carries out the current step or looks at its wait; false after the
    // last step or a failure.
    bool StepBody() override;

    // The index of the next step (steps.size() when done).
    size_t NextStep() const { return fNext; }
    // The script's text of each line (index = line - 1), for the log.
    void SetLineTexts(std::vector<std::string> lines) { fLineTexts = std::move(lines); }

private:
    // The step's input went to the platform; false when it could not.
    bool Inject(const StageInputStep& step);
    // Nothing the stage has yet to read of the input sent so far.
    bool InputTaken() const;
    bool StageIdle() const;
    // The step's wait is met now.
    bool WaitMet(const StageInputStep& step);
    // Dump and shot; false with `error` set.
    bool Dump(const StageInputStep& step, std::string& error);
    bool Shot(const StageInputStep& step, std::string& error);
    void Fail(const StageInputStep* step, const std::string& what);
    void Log(const std::string& line) const;
    // The lines of the dialog log (PC_DIALOG_LOG) so far; 0 without one.
    size_t DialogLogLines();

    MMStage* fStage;                 // not owned
    plat::WindowHandle fControl;
    plat::WindowHandle fHost;
    std::vector<StageInputStep> fSteps;
    std::string fScriptName;
    std::string fLogPath;
    std::string fDialogLogPath;      // the dialog log, read on from fDialogLogRead
    uint64_t fDialogLogRead = 0;
    size_t fDialogLogLines = 0;
    std::vector<std::string> fLineTexts;
    size_t fNext = 0;
    bool fInjected = false;          // the current input step was sent
    bool fWaiting = false;           // the current step's wait has begun
    int32_t fWaitStart = 0;          // engine clock when it began
    int32_t fIdlePasses = 0;         // passes in a row the stage was idle
    int32_t fTimeoutMs = kDefaultTimeoutMs;
    bool fFailed = false;
};
