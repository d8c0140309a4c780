/*
 * Runs modal dialogs from templates registered in memory and checks their results, messages and
 * log. Running a dialog blocks until it ends, so a test must act from inside: through a hook that
 * its procedure calls once the dialog is up, or through a script file named in the environment.
 * The recorded commands, the returned number and the log lines are compared afterwards. The
 * fixture registers the template before each test and removes it afterwards.
 */
#include "platform/ModalDialog.h"

#include "platform/Control.h"
#include "platform/DialogScript.h"
#include "platform/MessageQueue.h"
#include "platform/Printing.h"
#include "platform/SimulatedInput.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace plat {
namespace {

constexpr uint16_t kTemplate = 7301;
// Nothing registers this id, so running it exercises the failure path.
constexpr uint16_t kMissingTemplate = 7399;
constexpr uint32_t kMsgShown = kMsgUser + 1;

DialogTemplate Choice() {
    DialogTemplate t;
    t.caption = "Choose";
    // In dialog units, not pixels. The placement test expects 1.5 pixels per unit across and 13/8
    // down, rounded down: 140 x 70 units become 210 x 113 pixels, and the offset 20, 10 becomes
    // 30, 16.
    t.box = Box{20, 10, 160, 80};
    t.fontFace = "MS Sans Serif";
    // Order matters: OK is the first button, and it is the one the tests expect kMsgInitDialog to
    // name.
    t.items = {
        {kDialogOk, DialogItemKind::kPushButton, "OK", Box{10, 40, 60, 54}},
        {kDialogCancel, DialogItemKind::kPushButton, "&Cancel", Box{70, 40, 120, 54}},
        {101, DialogItemKind::kCentredText, "Which one?", Box{6, 10, 134, 22}},
    };
    return t;
}

// A procedure that notes every message, ends the dialog on any command with
// 100 + the id, and once the dialog is shown (the loop reads the message it
// posts to itself on kMsgInitDialog) runs the test's action.
class Recorder {
public:
    // The returned procedure holds a pointer to this Recorder, so the Recorder must outlive the
    // dialog run.
    ModalDialogProcedure Procedure() {
        return [this](WindowHandle dialog, uint32_t message, WParam wParam, LParam lParam) {
            // Noted before the switch, so messages that the procedure declines are recorded as
            // well.
            fMessages.push_back(message);
            switch (message) {
            case kMsgInitDialog:
                fDialog = dialog;
                fInitWParam = wParam;
                fInitLParam = lParam;
                // Posted, not acted on here: at this point the dialog is still being set up. The
                // modal loop reads the message later, when the dialog is shown and can take clicks
                // and keys.
                PostToWindow(dialog, kMsgShown, 0, 0);
                return true;
            case kMsgShown:
                // Tests that only want the result leave the hook empty, and calling an empty
                // std::function would throw.
                if (fOnShown) fOnShown(dialog);
                return true;
            case kMsgCommand:
                // A command packs the control's id into the low word of wParam and the
                // notification code into the high word, with the control's handle in lParam.
                fCommands.push_back({LowWord(wParam), HighWord(wParam), WindowFromParam(static_cast<uint64_t>(lParam))});
                // The offset keeps the result apart from a bare id: OK gives 101 and Cancel 102.
                EndModalDialog(dialog, 100 + LowWord(wParam));
                return true;
            default: return false;
            }
        };
    }

    struct Command {
        uint16_t id;
        uint16_t code;
        WindowHandle control;
    };
    std::function<void(WindowHandle)> fOnShown;
    std::vector<uint32_t> fMessages;
    std::vector<Command> fCommands;
    // Kept after the run so that a test can show the handle no longer names a window.
    WindowHandle fDialog = kNoWindow;
    WParam fInitWParam = 0;
    LParam fInitLParam = 0;
};

// Clicks the button as a person would.
void Click(WindowHandle button) {
    const Box box = ClientBox(button);
    // Relative to the button's own client area, which is how the simulated mouse is given its
    // position here.
    const Point middle{box.Width() / 2, box.Height() / 2};
    ASSERT_TRUE(SimulateMouse(button, MouseAction::kPress, MouseButton::kLeft, middle));
    ASSERT_TRUE(SimulateMouse(button, MouseAction::kRelease, MouseButton::kLeft, middle));
}

class ModalDialogTest : public testsupport::GuardedTest {
protected:
    void SetUp() override { RegisterDialogTemplate(kTemplate, Choice()); }
    // Removes whatever holds the id, including a template that a test registered over the first
    // one.
    void TearDown() override { RemoveDialogTemplate(kTemplate); }

    int32_t Run(Recorder& recorder, WindowHandle owner = kNoWindow, LParam initParam = 0) {
        return RunModalDialog(kTemplate, owner, recorder.Procedure(), initParam);
    }
};

TEST_F(ModalDialogTest, AMissingTemplateFailsWithoutCallingTheProcedure) {
    Recorder recorder;
    EXPECT_EQ(RunModalDialog(kMissingTemplate, kNoWindow, recorder.Procedure(), 0), kModalDialogFailed);
    // Not even kMsgCreate arrived, which is the first message of a successful run.
    EXPECT_TRUE(recorder.fMessages.empty());
}

TEST_F(ModalDialogTest, RunsOverItsDisabledOwnerUntilEndedAndAnswersTheResult) {
    testsupport::WindowSweep sweep;
    const std::string windowClass = testsupport::RegisterTestClass({});
    const WindowHandle top = testsupport::MakeWindow(windowClass, kStyleVisible, Box{100, 100, 500, 400});
    const WindowHandle child = testsupport::MakeWindow(windowClass, kStyleChild | kStyleVisible, Box{5, 5, 50, 50}, top);
    ActivateWindow(top);

    Recorder recorder;
    // Shows that the hook ran and got past its lookups. Without the flag, checks in a hook that
    // was not called would go unnoticed.
    bool checked = false;
    WindowHandle okButton = kNoWindow;
    recorder.fOnShown = [&](WindowHandle dialog) {
        // A child cannot own the dialog: its top-level window does, and takes
        // no input meanwhile.
        EXPECT_EQ(WindowOwner(dialog), top);
        EXPECT_FALSE(IsWindowEnabled(top));
        EXPECT_TRUE(IsWindowVisible(dialog));
        EXPECT_EQ(ActiveWindow(), dialog);
        EXPECT_EQ(WindowTitle(dialog), "Choose");
        // 140 x 70 dialog units, placed from the owner's client origin.
        EXPECT_EQ(WindowBox(dialog), (Box{130, 116, 340, 229}));
        const WindowHandle ok = ModalDialogItem(dialog, kDialogOk);
        ASSERT_NE(ok, kNoWindow);
        EXPECT_EQ(WindowParent(ok), dialog);
        EXPECT_EQ(ControlText(ModalDialogItem(dialog, 101)), "Which one?");
        EXPECT_EQ(ModalDialogItem(dialog, 55), kNoWindow);
        checked = true;
        // Saved for the comparisons after the run, when the dialog can no longer be asked for its
        // items.
        okButton = ok;
        // Comes last because the click leads to the command that ends the dialog.
        Click(ok);
    };
    // The child is passed as owner on purpose; the hook checks that the top-level window took its
    // place. 1234 must come back as the lParam of kMsgInitDialog.
    EXPECT_EQ(Run(recorder, child, 1234), 100 + kDialogOk);
    EXPECT_TRUE(checked);

    // The procedure saw the window's creation before kMsgInitDialog, which
    // named the first button and carried the run's parameter.
    ASSERT_FALSE(recorder.fMessages.empty());
    EXPECT_EQ(recorder.fMessages.front(), kMsgCreate);
    EXPECT_EQ(WindowFromParam(recorder.fInitWParam), okButton);
    EXPECT_EQ(recorder.fInitLParam, 1234);
    ASSERT_EQ(recorder.fCommands.size(), 1u);
    EXPECT_EQ(recorder.fCommands[0].id, kDialogOk);
    EXPECT_EQ(recorder.fCommands[0].code, kButtonClicked);
    EXPECT_EQ(recorder.fCommands[0].control, okButton);

    // Afterwards: the dialog is gone and the owner takes input again.
    EXPECT_FALSE(WindowExists(recorder.fDialog));
    EXPECT_EQ(ModalDialogItem(recorder.fDialog, kDialogOk), kNoWindow);
    // Ending a dialog that is already gone is refused, not treated as an error.
    EXPECT_FALSE(EndModalDialog(recorder.fDialog, 3));
    EXPECT_TRUE(IsWindowEnabled(top));
    EXPECT_EQ(ActiveWindow(), top);
}

TEST_F(ModalDialogTest, EscapeAndClosingClickCancel) {
    testsupport::WindowSweep sweep;
    // Three ways out that do not press a button: Escape, Escape with the focus on OK, and a posted
    // close. Each must still arrive as one command that carries the Cancel button's id and handle.
    const std::vector<std::function<void(WindowHandle)>> actions = {
        [](WindowHandle) {
            ASSERT_TRUE(SimulateKey(true, kKeyEscape));
            ASSERT_TRUE(SimulateKey(false, kKeyEscape));
        },
        [](WindowHandle dialog) {
            // Escape while a button has the focus is the dialog's too.
            SetFocusWindow(ModalDialogItem(dialog, kDialogOk));
            ASSERT_TRUE(SimulateKey(true, kKeyEscape));
        },
        [](WindowHandle dialog) { PostToWindow(dialog, kMsgClose, 0, 0); },
    };
    for (size_t i = 0; i < actions.size(); ++i) {
        // A fresh Recorder for each action, so the count of one command below belongs to this run
        // alone.
        Recorder recorder;
        WindowHandle cancel = kNoWindow;
        recorder.fOnShown = [&](WindowHandle dialog) {
            // Looked up while the dialog exists, since the comparison happens after it has closed.
            cancel = ModalDialogItem(dialog, kDialogCancel);
            actions[i](dialog);
        };
        EXPECT_EQ(Run(recorder), 100 + kDialogCancel) << i;
        ASSERT_EQ(recorder.fCommands.size(), 1u) << i;
        EXPECT_EQ(recorder.fCommands[0].id, kDialogCancel);
        EXPECT_EQ(recorder.fCommands[0].control, cancel);
    }
}

// The script and the log of a test, in a folder of its own.
class ScriptedRun {
public:
    explicit ScriptedRun(const std::string& script) {
        // mkdtemp writes the unique name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/pc-modal-dialog-test-XXXXXX";
        EXPECT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before it is used.
        std::ofstream(fFolder + "/script") << script;
        setenv("PC_DIALOG_SCRIPT", (fFolder + "/script").c_str(), 1);
        setenv("PC_DIALOG_LOG", (fFolder + "/log").c_str(), 1);
        // Must follow both setenv calls, so that the restarted script works from this test's
        // files.
        RestartDialogScript();
    }
    // The variables are cleared before the restart, so later dialogs run without a script. The
    // folder goes last, and the error_code overload reports a failed removal instead of throwing
    // from a destructor.
    ~ScriptedRun() {
        unsetenv("PC_DIALOG_SCRIPT");
        unsetenv("PC_DIALOG_LOG");
        RestartDialogScript();
        std::error_code ignored;
        std::filesystem::remove_all(fFolder, ignored);
    }
    // A log that was never written cannot be opened and gives an empty list, which a test can use
    // to show that nothing was logged.
    std::vector<std::string> Lines() const {
        std::ifstream in(fFolder + "/log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    std::string fFolder;
};

TEST_F(ModalDialogTest, TheScriptClicksAButtonOrDismissesTheDialog) {
    testsupport::WindowSweep sweep;
    // Five lines for six dialogs. "ok" matches the button "OK" whatever the case, "Help" is not on
    // the dialog, and the messagebox line is meant for something else. That line is used up all
    // the same, since the fifth dialog gets "dialog cancel". The sixth finds no line left.
    ScriptedRun scripted("dialog ok\ndialog none\ndialog Help\nmessagebox yes\ndialog cancel\n");
    struct Case {
        int32_t result;
        bool endsItself;
    };
    // "none" presses nothing: this dialog then ends itself (with 7).
    const Case cases[] = {{101, false}, {7, true}, {102, false}, {102, false}, {102, false}, {102, false}};
    for (const Case& c : cases) {
        Recorder recorder;
        if (c.endsItself) recorder.fOnShown = [](WindowHandle dialog) { EndModalDialog(dialog, 7); };
        EXPECT_EQ(Run(recorder), c.result);
    }
    const std::vector<std::string> expected = {
        "dialog caption=\"Choose\" -> \"OK\"",
        "dialog caption=\"Choose\" -> none",
        "dialog caption=\"Choose\" -> cancel (script: answer \"Help\" not offered)",
        "dialog caption=\"Choose\" -> cancel (script: next line is \"messagebox yes\")",
        "dialog caption=\"Choose\" -> \"Cancel\"",
        "dialog caption=\"Choose\" -> cancel (script: no line left)",
    };
    // Four of the six runs return 102, so only the log tells a scripted Cancel from the three
    // fallbacks and their reasons.
    EXPECT_EQ(scripted.Lines(), expected);
}

// A dialog with a text field, a digits-only field and a check box.
DialogTemplate Fields() {
    // Starts from the plain dialog and appends, so OK remains the first button and the earlier ids
    // keep their meaning.
    DialogTemplate t = Choice();
    t.items.push_back({300, DialogItemKind::kEdit, "", Box{60, 4, 130, 14}});
    t.items.push_back({301, DialogItemKind::kNumberEdit, "", Box{60, 16, 130, 26}});
    t.items.push_back({302, DialogItemKind::kCheckBox, "&Thumbnail", Box{60, 28, 130, 38}});
    t.items.push_back({303, DialogItemKind::kRightText, "&Name:", Box{4, 4, 56, 14}});
    return t;
}

TEST_F(ModalDialogTest, TheScriptFillsFieldsBeforeItClicks) {
    testsupport::WindowSweep sweep;
    // Takes the place of the template that SetUp registered under the same id.
    RegisterDialogTemplate(kTemplate, Fields());
    ScriptedRun scripted("dialog OK with 300=Summer fair; 301=12; 302=checked\n"
                         "dialog OK with 302=maybe\n"
                         "dialog OK with 309=x\n");
    struct Seen {
        std::string name, number;
        bool checked = false;
    };
    std::vector<Seen> seen;
    const auto procedure = [&seen](WindowHandle dialog, uint32_t message, WParam wParam, LParam) {
        if (message != kMsgCommand) return false;
        const uint16_t id = LowWord(wParam);
        // Commands from other controls, such as the fields, are accepted without ending the
        // dialog. Otherwise the dialog could close before it was completely filled in.
        if (id != kDialogOk && id != kDialogCancel) return true;
        // Read before the dialog is ended, while its controls can still be found.
        seen.push_back({ControlText(ModalDialogItem(dialog, 300)), ControlText(ModalDialogItem(dialog, 301)),
                        IsButtonChecked(ModalDialogItem(dialog, 302))});
        EndModalDialog(dialog, id);
        return true;
    };
    EXPECT_EQ(RunModalDialog(kTemplate, kNoWindow, procedure, 0), kDialogOk);
    // The script asks for OK here, but "maybe" is no state for a check box, so the dialog is
    // cancelled instead. The third run ends the same way because it has no field 309.
    EXPECT_EQ(RunModalDialog(kTemplate, kNoWindow, procedure, 0), kDialogCancel);
    EXPECT_EQ(RunModalDialog(kTemplate, kNoWindow, procedure, 0), kDialogCancel);
    // The cancelled runs count too: a script fallback reaches the procedure as an ordinary Cancel
    // command.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].name, "Summer fair");
    EXPECT_EQ(seen[0].number, "12");
    EXPECT_TRUE(seen[0].checked);
    const std::vector<std::string> expected = {
        "dialog caption=\"Choose\" -> \"OK\"",
        "dialog caption=\"Choose\" -> cancel (script: check box 302 takes checked or unchecked)",
        "dialog caption=\"Choose\" -> cancel (script: no field \"309\")",
    };
    EXPECT_EQ(scripted.Lines(), expected);
}

TEST_F(ModalDialogTest, ADialogEndedWhileSetUpIsNeverShown) {
    testsupport::WindowSweep sweep;
    ScriptedRun scripted("dialog ok\n");
    int32_t inits = 0;
    const int32_t result = RunModalDialog(kTemplate, kNoWindow,
                                          [&](WindowHandle dialog, uint32_t message, WParam, LParam) {
                                              if (message != kMsgInitDialog) return false;
                                              ++inits;
                                              // Ends the dialog before it is shown. The 42 must
                                              // still come back as the result of the run.
                                              EndModalDialog(dialog, 42);
                                              return true;
                                          },
                                          0);
    EXPECT_EQ(result, 42);
    EXPECT_EQ(inits, 1);
    // Not shown: it took no script line and logged nothing; the next one does.
    EXPECT_TRUE(scripted.Lines().empty());
    Recorder recorder;
    // The single script line is still there for this dialog. Had the first one taken it, this run
    // would find none left and return 102 instead of 101.
    EXPECT_EQ(Run(recorder), 100 + kDialogOk);
    EXPECT_EQ(scripted.Lines().size(), 1u);
}

} // namespace
} // namespace plat

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
