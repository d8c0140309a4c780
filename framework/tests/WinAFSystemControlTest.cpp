// Edition Plinkoro's wrapped system control: its visibility is an integer
// state, 1 shown and anything else hidden; setting the state it already has
// runs no visibility change.

#include "framework/WinAFSystemControl.h"

#include "framework/AFWindow.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Control.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using frameworktest::TestApplication;

// A static text control that notes every visibility change it runs.
class CountingControl : public WinAFSystemControl {
public:
    explicit CountingControl(AFWindow* parent) : WinAFSystemControl(parent, UUBox(10, 10, 110, 40)) {
        // The base constructor makes no platform window, as the last test shows, so the control
        // has no handle until this call.
        CreateControl(plat::kStaticClassName, "label", 0, UUBox(10, 10, 110, 40));
    }
    std::vector<int32_t> fChanges;

protected:
    void ChangeVisibility(int32_t state) override {
        // The change is noted and then passed on; without the base call the platform window would
        // keep its old visibility and the IsWindowVisible checks would fail.
        fChanges.push_back(state);
        WinAFSystemControl::ChangeVisibility(state);
    }
};

class WinAFSystemControlTest : public testsupport::GuardedTest {
protected:
    void SetUp() override {
        fWindow = new AFWindow(frameworktest::TestWindowDescription(UUBox(40, 40, 440, 340)));
        ASSERT_NE(fWindow->Handle(), plat::kNoWindow);
        fWindow->Show(true);
    }
    void TearDown() override {
        // The window deletes the controls the tests made with new, and the messages this leaves
        // behind are drained before the next test.
        delete fWindow;
        testsupport::Drain();
    }

    TestApplication fApplication;
    AFWindow* fWindow = nullptr;
};

TEST_F(WinAFSystemControlTest, OnlyAChangedStateRunsTheVisibilityChange) {
    auto* control = new CountingControl(fWindow);
    ASSERT_NE(control->Handle(), plat::kNoWindow);
    EXPECT_FALSE(control->IsStateOne()) << "unset at first";

    control->Show(true);
    control->SetStateIfChanged(1);
    // Show and SetStateIfChanged work on the same state: Show(true) made it 1, so setting 1 again
    // adds no second entry.
    EXPECT_EQ(control->fChanges, (std::vector<int32_t>{1}));
    EXPECT_TRUE(control->IsStateOne());
    EXPECT_TRUE(control->IsVisible());
    EXPECT_TRUE(plat::IsWindowVisible(control->Handle()));

    control->Show(false);
    control->Show(false);
    EXPECT_EQ(control->fChanges, (std::vector<int32_t>{1, 0}));
    EXPECT_FALSE(plat::IsWindowVisible(control->Handle()));
}

TEST_F(WinAFSystemControlTest, AStateOtherThanOneIsHidden) {
    auto* control = new CountingControl(fWindow);
    // No state equals the one before it, so all five are recorded. Going from 2 to -5 counts as a
    // change although the control stays hidden.
    for (const int32_t state : {1, 2, -5, 1, 0}) {
        control->SetStateIfChanged(state);
        EXPECT_EQ(control->VisibilityState(), state);
        EXPECT_EQ(control->IsStateOne(), state == 1) << state;
        EXPECT_EQ(control->IsVisible(), state == 1) << state;
        EXPECT_EQ(plat::IsWindowVisible(control->Handle()), state == 1) << state;
    }
    EXPECT_EQ(control->fChanges, (std::vector<int32_t>{1, 2, -5, 1, 0}));
}

TEST_F(WinAFSystemControlTest, WithoutAWindowOnlyTheStateChanges) {
    WinAFSystemControl control(fWindow, UUBox(0, 0, 10, 10));
    // The control lives on the stack, so the window must not delete it as it does those made with
    // new.
    control.SetDeletedWithWindow(false);
    control.Show(true);
    EXPECT_TRUE(control.IsStateOne());
    EXPECT_EQ(control.Handle(), plat::kNoWindow);
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
