/*
 * Runs a modal dialog to its end in several ways and checks the value Run returns, the messages
 * the object is handed and the state of the main window. TestDialog posts itself kMsgShown while
 * it handles kMsgInitDialog, so the test's action runs from inside Run, and what that action
 * clicks, types or posts decides the result. The fixture has to register the template before a
 * dialog runs on it. A DialogLog with a script answers dialogs in the order of its lines, and
 * "dialog none" leaves the dialog to the test. One test also calls DialogProcedure directly on a
 * plain window, to see when an object gets attached.
 */
#include "framework/AFMovableModalDialog.h"

#include "framework/AFApplication.h"
#include "framework/AFWindow.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Control.h"
#include "platform/MessageQueue.h"
#include "platform/ModalDialog.h"
#include "platform/Printing.h"
#include "platform/SimulatedInput.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using frameworktest::DialogLog;
using frameworktest::TestApplication;

constexpr uint16_t kTemplate = 3135;
// The fixture registers kTemplate alone, so a dialog with this id finds nothing to be built from.
constexpr uint16_t kMissingTemplate = 3199;
constexpr uint32_t kMsgShown = plat::kMsgUser + 7;

plat::DialogTemplate Question() {
    plat::DialogTemplate t;
    t.caption = "Question";
    t.box = plat::Box{10, 10, 150, 70};
    // Item 100 is plain text. Its id later serves as a command that neither OK nor the base
    // answers.
    t.items = {
        {plat::kDialogOk, plat::DialogItemKind::kPushButton, "OK", plat::Box{10, 40, 60, 54}},
        {plat::kDialogCancel, plat::DialogItemKind::kPushButton, "Cancel", plat::Box{70, 40, 120, 54}},
        {100, plat::DialogItemKind::kCentredText, "Go on?", plat::Box{6, 10, 134, 22}},
    };
    return t;
}

// A dialog that notes every message it is handed, runs the test's action
// once it is shown (a message it posts itself on kMsgInitDialog), ends with
// 5 on OK and leaves everything else to the base.
class TestDialog : public AFMovableModalDialog {
public:
    explicit TestDialog(uint16_t templateId = kTemplate) : AFMovableModalDialog(templateId) {}

    // Returns true for what is answered here and otherwise the base's answer. fCommandsHandled
    // gets an entry only for commands that reach the base: Cancel adds true, item 100 adds false,
    // and OK adds nothing because it returns earlier.
    bool HandleMessage(plat::WindowHandle dialog, uint32_t message, plat::WParam wParam,
                       plat::LParam lParam) override {
        // Noted before the branches, so that messages answered here and those passed on to the
        // base are both kept, in the order they came.
        fMessages.push_back(message);
        if (message == plat::kMsgInitDialog) {
            // Posted, not called: this handler returns first, and the action runs later from the
            // dialog's message loop, when the dialog can be clicked or ended.
            plat::PostToWindow(dialog, kMsgShown, 0, 0);
            return true;
        }
        if (message == kMsgShown) {
            // The action may be unset, as in the direct calls to DialogProcedure below; calling an
            // empty std::function would throw.
            if (fOnShown) fOnShown(dialog);
            return true;
        }
        if (message == plat::kMsgCommand && plat::LowWord(wParam) == plat::kDialogOk) {
            EndDialog(dialog, 5);
            return true;
        }
        const bool handled = AFMovableModalDialog::HandleMessage(dialog, message, wParam, lParam);
        if (message == plat::kMsgCommand) fCommandsHandled.push_back(handled);
        return handled;
    }

    std::function<void(plat::WindowHandle)> fOnShown;
    std::vector<uint32_t> fMessages;
    std::vector<bool> fCommandsHandled;
};

class AFMovableModalDialogTest : public testsupport::GuardedTest {
protected:
    void SetUp() override { plat::RegisterDialogTemplate(kTemplate, Question()); }
    void TearDown() override { plat::RemoveDialogTemplate(kTemplate); }
};

TEST_F(AFMovableModalDialogTest, CancelEndsTheDialogWithZero) {
    testsupport::WindowSweep sweep;
    // The Cancel button (answered by the dialog script), Escape, closing the
    // dialog from its caption.
    {
        const std::string script = "dialog Cancel\n";
        DialogLog scripted(&script);
        TestDialog byButton;
        EXPECT_EQ(byButton.Run(), 0);
        // Exactly one command reached the base, and the base took it. TestDialog itself answers OK
        // alone.
        EXPECT_EQ(byButton.fCommandsHandled, std::vector<bool>{true});
        EXPECT_EQ(scripted.Lines(), std::vector<std::string>{"dialog caption=\"Question\" -> \"Cancel\""});
    }

    // One line for each of the two dialogs of the loop. As the script presses nothing, the action
    // has to end the dialog or Run would not return.
    const std::string none = "dialog none\ndialog none\n";
    DialogLog quiet(&none);
    // Neither action sends a command itself, yet the loop expects one handled command from each,
    // so Escape and the close request have to reach the object as a command.
    const std::vector<std::function<void(plat::WindowHandle)>> actions = {
        [](plat::WindowHandle) {
            // A failed ASSERT_TRUE returns from the lambda alone, which is why the lambda must
            // return void; the test itself goes on.
            ASSERT_TRUE(plat::SimulateKey(true, plat::kKeyEscape));
            ASSERT_TRUE(plat::SimulateKey(false, plat::kKeyEscape));
        },
        [](plat::WindowHandle dialog) { plat::PostToWindow(dialog, plat::kMsgClose, 0, 0); },
    };
    for (const auto& action : actions) {
        TestDialog dialog;
        dialog.fOnShown = action;
        EXPECT_EQ(dialog.Run(), 0);
        EXPECT_EQ(dialog.fCommandsHandled, std::vector<bool>{true});
    }
}

TEST_F(AFMovableModalDialogTest, RunsOverTheMainWindowAndAnswersWhatTheDialogEndedWith) {
    testsupport::WindowSweep sweep;
    TestApplication application;
    auto* main = new AFWindow(frameworktest::TestWindowDescription(UUBox(50, 50, 450, 350), plat::kStyleVisible));
    main->BringToForeground();
    testsupport::Drain();
    // The dialog below is given no owner, so the check on its owner makes sense only if the
    // application already knows this window as its main window.
    ASSERT_EQ(application.MainWindow(), main);

    TestDialog dialog;
    bool shown = false;
    // Capturing by reference is enough, since Run returns only after the dialog has ended and the
    // locals outlive it.
    dialog.fOnShown = [&](plat::WindowHandle window) {
        shown = true;
        EXPECT_EQ(plat::WindowOwner(window), main->Handle());
        EXPECT_FALSE(plat::IsWindowEnabled(main->Handle())) << "the main window waits for the dialog";
        EXPECT_EQ(plat::WindowTitle(window), "Question");
        // Another button's click is not the base's.
        plat::SendToWindow(window, plat::kMsgCommand, 100, 0);
        // The click arrives as a command with kDialogOk, HandleMessage ends the dialog with 5, and
        // Run answers that 5.
        ASSERT_TRUE(plat::ClickButton(plat::ModalDialogItem(window, plat::kDialogOk)));
    };
    EXPECT_EQ(dialog.Run(), 5);
    EXPECT_TRUE(shown);
    // The single entry is the command 100 sent above. The OK click was answered before the base
    // was asked.
    EXPECT_EQ(dialog.fCommandsHandled, std::vector<bool>{false});
    EXPECT_TRUE(plat::IsWindowEnabled(main->Handle()));
    // Deleted by hand, and last, because the checks above still use its handle.
    delete main;
}

TEST_F(AFMovableModalDialogTest, MessagesReachTheObjectFromInitOn) {
    testsupport::WindowSweep sweep;
    // In a run the window's creation messages come first; the object hears
    // nothing of them.
    const std::string none = "dialog none\n";
    DialogLog quiet(&none);
    TestDialog run;
    run.fOnShown = [](plat::WindowHandle dialog) {
        plat::PostToWindow(dialog, plat::kMsgCommand, plat::kDialogCancel, 0);
    };
    EXPECT_EQ(run.Run(), 0);
    ASSERT_FALSE(run.fMessages.empty());
    EXPECT_EQ(run.fMessages.front(), plat::kMsgInitDialog);

    // The procedure itself, on a plain window: false while no object is
    // stored; kMsgInitDialog stores it and goes to it with every later one.
    const plat::WindowHandle window =
        testsupport::MakeWindow(testsupport::RegisterTestClass(plat::DefaultWindowProcedure), 0, plat::Box{0, 0, 20, 20});
    TestDialog object;
    // The address of the object travels in lParam, which is where DialogProcedure takes it from on
    // kMsgInitDialog.
    const auto param = static_cast<plat::LParam>(reinterpret_cast<intptr_t>(&object));
    EXPECT_FALSE(AFMovableModalDialog::DialogProcedure(window, plat::kMsgCreate, 0, 0));
    // The address comes with a message other than kMsgInitDialog and must be ignored, so the
    // object stays without messages.
    EXPECT_FALSE(AFMovableModalDialog::DialogProcedure(window, kMsgShown, 0, param));
    EXPECT_TRUE(object.fMessages.empty());
    EXPECT_TRUE(AFMovableModalDialog::DialogProcedure(window, plat::kMsgInitDialog, 0, param));
    // No address is passed this time: the object is found through what kMsgInitDialog stored for
    // the window.
    EXPECT_TRUE(AFMovableModalDialog::DialogProcedure(window, kMsgShown, 0, 0));
    // False here is the base's answer, not a missing object: the list below shows that kMsgPaint
    // was handed over.
    EXPECT_FALSE(AFMovableModalDialog::DialogProcedure(window, plat::kMsgPaint, 0, 0));
    EXPECT_EQ(object.fMessages, (std::vector<uint32_t>{plat::kMsgInitDialog, kMsgShown, plat::kMsgPaint}));
}

TEST_F(AFMovableModalDialogTest, AMissingTemplateFails) {
    TestDialog dialog(kMissingTemplate);
    EXPECT_EQ(dialog.TemplateId(), kMissingTemplate);
    // The failure has its own code, apart from the 0 of a cancelled dialog, and comes before the
    // object has heard a single message.
    EXPECT_EQ(dialog.Run(), AFMovableModalDialog::kRunFailed);
    EXPECT_TRUE(dialog.fMessages.empty());
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
