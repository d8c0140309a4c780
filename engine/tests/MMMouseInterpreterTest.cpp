#include "engine/MMMouseInterpreter.h"

#include "engine/MMCursor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMScene.h"
#include "engine/MMSoundManager.h"
#include "engine/MMStage.h"
#include "engine/MMVisual.h"
#include "engine/tests/StageFixture.h"
#include "foundation/MMThreadScheduler.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Counts the runs of the commands posted for it.
struct Counter {
    int fCount = 0;
    void Hit() { ++fCount; }
};

// A box-shaped button: hit inside its box, noting its highlight states.
class TestButton : public MMBoxVisual, public MMHighlightable {
public:
    TestButton(const UUBox& box) : MMBoxVisual(box, 5) {}
    void DoSetHighlight(int32_t state) override {
        MMHighlightable::DoSetHighlight(state);
        fStates.push_back(state);
    }
    std::vector<int32_t> fStates;
};

MMStageEvent Mouse(int32_t x, int32_t y, int32_t flags) { return MMStageEvent::Mouse(0, plat::Point{x, y}, flags); }
constexpr int32_t kMove = 0;
constexpr int32_t kPress = MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld;
constexpr int32_t kDrag = MMStageEvent::kButtonHeld;
constexpr int32_t kRelease = MMStageEvent::kButtonReleased;
constexpr int32_t kDoubleClick = MMStageEvent::kDoubleClick | MMStageEvent::kButtonHeld;

// A stage without thread whose scene's visuals are hit-tested for real: the
// scene's enclosure is the stage's top enclosure.
class MMMouseInterpreterTest : public stagefixture::HandStageTest {
protected:
    void SetUp() override {
        HandStageTest::SetUp();
        StartStage(UUBox(0, 0, 80, 60));
    }

    UUOwned<MMCommand> Command(Counter& counter) {
        return MakeClassCommand("hit", fStage, &counter, &Counter::Hit);
    }
    // Runs the commands posted so far.
    void RunPosted() { fStage->Scheduler().RunPass(); }
    // The event as the stage takes it: hit test, current interpreter, point
    // converted, kept or not.
    void Feed(const MMStageEvent& event) { fStage->MouseInput(event); }

};

TEST_F(MMMouseInterpreterTest, SingleEventActsOncePerAcceptedEventAndNeverKeepsTheMouse) {
    struct Case {
        const char* what;
        int32_t flags;
        int posts;
    };
    const Case cases[] = {
        {"move", kMove, 0},
        {"press", kPress, 1},
        {"drag", kDrag, 0},
        {"release alone", kRelease, 0},
        {"double click", kDoubleClick, 1},
        {"right press", kPress | MMStageEvent::kRightButtonHeld, 1},
    };
    for (const Case& c : cases) {
        Counter counter;
        MMSingleEventInterpreter interpreter(fStage, Command(counter), nullptr);
        EXPECT_FALSE(interpreter.HandleEvent(Mouse(1, 1, c.flags))) << c.what;
        EXPECT_FALSE(interpreter.HandleEvent(Mouse(1, 1, c.flags))) << c.what;
        RunPosted();
        // The interpreter keeps its command: it fires again on the next event.
        EXPECT_EQ(counter.fCount, 2 * c.posts) << c.what;
        EXPECT_NE(interpreter.Command(), nullptr);
    }

    // Without a command nothing is posted, and the cursor is the arrow.
    MMSingleEventInterpreter bare(fStage);
    EXPECT_FALSE(bare.HandleEvent(Mouse(1, 1, kPress)));
    EXPECT_EQ(bare.Cursor(), Cursors().ArrowCursor());
}

TEST_F(MMMouseInterpreterTest, PushButtonActsOnlyWhenReleasedOverIt) {
    // Each script: events through the stage, the button's highlight state and
    // whether the interpreter keeps the mouse after each, and how often the
    // command ran.
    struct Step {
        MMStageEvent event;
        int32_t highlight;
        bool kept;
    };
    struct Script {
        const char* what;
        std::vector<Step> steps;
        int posts;
    };
    const Script scripts[] = {
        {"press and release over it",
         {{Mouse(15, 15, kMove), 0, false}, {Mouse(15, 15, kPress), 1, true}, {Mouse(16, 15, kRelease), 0, false}},
         1},
        {"pressed, dragged off, released elsewhere",
         {{Mouse(15, 15, kPress), 1, true},
          {Mouse(50, 40, kDrag), 0, true},
          {Mouse(60, 45, kDrag), 0, true},
          {Mouse(60, 45, kRelease), 0, false}},
         0},
        {"pressed, dragged off and back, released over it",
         {{Mouse(15, 15, kPress), 1, true},
          {Mouse(50, 40, kDrag), 0, true},
          {Mouse(20, 20, kDrag), 1, true},
          {Mouse(20, 20, kRelease), 0, false}},
         1},
        {"a release without a press",
         {{Mouse(15, 15, kMove), 0, false}, {Mouse(15, 15, kRelease), 0, false}},
         0},
    };
    for (const Script& script : scripts) {
        Counter counter;
        TestButton button(UUBox(10, 10, 30, 30));
        MMPushButtonInterpreter interpreter(fStage, Command(counter), &button, nullptr);
        button.SetMouseInterpreter(&interpreter);
        fStage->TopEnclosure()->AddVisual(&button);
        for (size_t i = 0; i < script.steps.size(); ++i) {
            const Step& step = script.steps[i];
            Feed(step.event);
            EXPECT_EQ(button.HighlightState(), step.highlight) << script.what << ", step " << i;
            EXPECT_EQ(fStage->MouseKept(), step.kept) << script.what << ", step " << i;
        }
        RunPosted();
        EXPECT_EQ(counter.fCount, script.posts) << script.what;
        EXPECT_FALSE(interpreter.IsTracking()) << script.what;
        Feed(Mouse(70, 55, kMove)); // away: the stage lets go of the interpreter
        fStage->TopEnclosure()->RemoveVisual(&button);
    }
}

TEST_F(MMMouseInterpreterTest, TrackingFollowsAStillMouseOnIdleTicks) {
    Counter counter;
    TestButton button(UUBox(10, 10, 30, 30));
    MMPushButtonInterpreter interpreter(fStage, Command(counter), &button, nullptr);
    button.SetMouseInterpreter(&interpreter);
    fStage->TopEnclosure()->AddVisual(&button);

    Feed(Mouse(15, 15, kPress));
    Feed(Mouse(50, 40, kDrag));
    ASSERT_EQ(button.HighlightState(), 0);
    // The button moves under the still mouse. Nothing is queued: the stage
    // repeats the last mouse event as a move with the held button, and the
    // tracking asks the button again.
    button.SetBox(UUBox(40, 30, 60, 50));
    fStage->NextInput();
    EXPECT_EQ(button.HighlightState(), 1);
    EXPECT_TRUE(fStage->MouseKept());
    EXPECT_TRUE(interpreter.IsTracking());
    fStage->TopEnclosure()->RemoveVisual(&button);
}

TEST_F(MMMouseInterpreterTest, ReleasingTheMouseWhileTrackingEndsTheTracking) {
    // A molecule hiding its push button during the drag.
    Counter counter;
    TestButton button(UUBox(10, 10, 30, 30));
    MMPushButtonInterpreter interpreter(fStage, Command(counter), &button, nullptr);
    button.SetMouseInterpreter(&interpreter);
    fStage->TopEnclosure()->AddVisual(&button);
    Feed(Mouse(15, 15, kPress));
    ASSERT_TRUE(interpreter.IsTracking());
    ASSERT_EQ(button.HighlightState(), 1);

    MMCursor other(nullptr);
    Cursors().SetCursor(&other);
    interpreter.ReleaseMouse();
    EXPECT_EQ(fStage->MouseInterpreter(), nullptr);
    EXPECT_FALSE(fStage->MouseKept());
    EXPECT_FALSE(interpreter.IsTracking());
    EXPECT_EQ(button.HighlightState(), 0);
    EXPECT_EQ(Cursors().Current(), Cursors().ArrowCursor());
    // A release that follows finds no tracking and posts nothing.
    Feed(Mouse(15, 15, kRelease));
    RunPosted();
    EXPECT_EQ(counter.fCount, 0);

    // Releasing an interpreter that is not the current one changes nothing.
    MMSingleEventInterpreter current(fStage);
    fStage->SetMouseInterpreter(&current, nullptr);
    interpreter.ReleaseMouse();
    EXPECT_EQ(fStage->MouseInterpreter(), &current);
    fStage->SetMouseInterpreter(nullptr, nullptr);
    fStage->TopEnclosure()->RemoveVisual(&button);
}

TEST_F(MMMouseInterpreterTest, CursorOfTheInterpreterUnderTheMouseChangesAtOnce) {
    MMCursor hand(nullptr);
    MMCursor beam(nullptr);
    MMSingleEventInterpreter under(fStage, UUOwned<MMCommand>(), &hand);
    MMSingleEventInterpreter elsewhere(fStage);

    fStage->SetMouseInterpreter(&under, nullptr);
    EXPECT_EQ(Cursors().Current(), &hand);
    EXPECT_EQ(Cursors().Shown(), &hand);

    under.SetCursor(&beam);
    EXPECT_EQ(Cursors().Current(), &beam) << "the interpreter under the mouse shows its new cursor at once";
    elsewhere.SetCursor(&hand);
    EXPECT_EQ(Cursors().Current(), &beam) << "another interpreter's cursor waits for the mouse";

    fStage->SetMouseInterpreter(&elsewhere, nullptr);
    EXPECT_EQ(Cursors().Current(), &hand);
    fStage->SetMouseInterpreter(nullptr, nullptr);
    EXPECT_EQ(Cursors().Current(), Cursors().ArrowCursor());
}

TEST_F(MMMouseInterpreterTest, EnterAndLeaveKinds) {
    Counter clicks, enters, leaves;
    MMCursor hand(nullptr);
    MMTrackActivationInterpreter tracker(fStage, Command(clicks), &hand);
    tracker.SetEnterCommand(Command(enters));
    tracker.SetLeaveCommand(Command(leaves));
    TestButton lamp(UUBox(0, 0, 1, 1));
    MMHighlightInterpreter highlighter(fStage, UUOwned<MMCommand>(), &lamp, nullptr);

    fStage->SetMouseInterpreter(&tracker, nullptr);
    EXPECT_EQ(Cursors().Current(), &hand);
    EXPECT_FALSE(tracker.HandleEvent(Mouse(0, 0, kPress)));
    fStage->SetMouseInterpreter(&highlighter, nullptr);
    EXPECT_EQ(lamp.HighlightState(), 1);
    fStage->SetMouseInterpreter(nullptr, nullptr);
    EXPECT_EQ(lamp.fStates, (std::vector<int32_t>{1, 0}));
    RunPosted();
    EXPECT_EQ(enters.fCount, 1);
    EXPECT_EQ(clicks.fCount, 1);
    EXPECT_EQ(leaves.fCount, 1);
}

TEST_F(MMMouseInterpreterTest, DeletingTheCurrentInterpreterLeavesTheStageWithoutOne) {
    MMCursor hand(nullptr);
    auto* interpreter = new MMSingleEventInterpreter(fStage, UUOwned<MMCommand>(), &hand);
    fStage->SetMouseInterpreter(interpreter, nullptr);
    delete interpreter;
    EXPECT_EQ(fStage->MouseInterpreter(), nullptr);
    EXPECT_EQ(Cursors().Current(), Cursors().ArrowCursor());
    // The next event finds nothing stale.
    Feed(Mouse(5, 5, kPress));
    EXPECT_EQ(fStage->MouseInterpreter(), nullptr);
}

} // namespace
