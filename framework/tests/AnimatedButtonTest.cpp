/*
 * Drives an AnimatedButton on a headless stage with queued mouse events and ticks run by hand,
 * then checks its state, the picture shown, the tool-tip calls, the command count and who holds
 * the mouse. Each state has its own picture, so the number read back from layer 0 tells which
 * frame the script has reached, independently of what State() answers. Make builds the script and
 * button, Mouse feeds events in, and a recorder and a counter in the fixture collect what comes
 * out. An event takes effect only when a tick dispatches it, so expectations must follow the
 * ticks.
 */
#include "framework/AnimatedButton.h"

#include "engine/MMAnimation.h"
#include "engine/MMBitmap.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMCursor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMScene.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSoundCollection.h"
#include "engine/MMLogicalSoundChannel.h"
#include "engine/MMSoundLoader.h"
#include "engine/MMSoundManager.h"
#include "engine/MMSoundResourceFile.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/MMVisual.h"
#include "engine/tests/AnimationScriptFixture.h"
#include "engine/tests/AnimationStageFixture.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceID.h"
#include "foundation/MMThreadScheduler.h"
#include "foundation/UUPath.h"
#include "framework/ToolTipManagerBase.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using animationscript::Script;
using animationstage::Counter;
constexpr uint16_t kSoundNumber = animationscript::kSoundFileNumber;

// Notes what the button tells the tool-tip manager.
class RecordingToolTips : public ToolTipManagerBase {
public:
    void SetText(const char* text) override { fLog.push_back(std::string("show ") + text); }
    void HandleEvent(const MMStageEvent&) override { ++fEvents; }
    void Hide() override { fLog.push_back("hide"); }

    // Empties the log as it returns it, so each expectation covers only the calls made since the
    // last Take.
    std::vector<std::string> Take() { return std::exchange(fLog, {}); }
    std::vector<std::string> fLog;
    int32_t fEvents = 0;
};

// The button's place; its pictures are 10 x 6.
constexpr int32_t kX = 20;
constexpr int32_t kY = 30;
// With the corner at (20, 30) and a 10 x 6 picture, (25, 33) falls inside, while (70, 70) lies
// beyond both far edges.
const plat::Point kInside{kX + 5, kY + 3};
const plat::Point kOutside{kX + 50, kY + 40};

constexpr int32_t kHeld = MMStageEvent::kButtonHeld;
// A press carries the held bit as well, because the button is already down; a drag has the held
// bit alone and a release has neither.
constexpr int32_t kPress = MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld;
constexpr int32_t kRelease = MMStageEvent::kButtonReleased;

// A headless stage driven by hand, a picture collection with one picture per
// button state (picture slot n shows state n) and a script file per test.
class AnimatedButtonTest : public animationstage::AnimationStageFixture {
protected:
    // Seven 10 x 6 pictures: slots 0 to 6.
    void StorePictures() override {
        for (int32_t i = 0; i <= 6; ++i) {
            StorePicture(10, 6);
        }
    }

    // A one-layer script with a holding frame showing picture n for each
    // listed state; the frames of states 5 and 6 post the command.
    static Script States(const std::vector<int16_t>& states) {
        Script s;
        s.Layers(1);
        for (int16_t n : states) {
            // The state number serves as both frame number and picture number, which is what lets
            // Shown translate a picture back into a state.
            s.Frame(n).Place(0, 0).Picture(PictureID(n));
            if (n == 5 || n == 6) s.Post(AnimatedButton::kCommandKey);
        }
        return s;
    }

    // The scripts from States have one layer and leave hitLayer at -1; the two-layer test passes
    // 1. The 48 is the priority that the first test reads back from the animation's thread. The
    // closing tick lets the first frame run, so a test starts with state 1 on display.
    AnimatedButton* Make(const Script& script, int16_t hitLayer = -1) {
        auto* button = new AnimatedButton(fScene, Load({script}), &fToolTips, "Open",
                                          MakeClassCommand("count", fStage.get(), &fCommands, &Counter::Hit), 5, kX,
                                          kY, 48, 1, hitLayer);
        fStage->Tick();
        return button;
    }

    // Queues one mouse event and runs the tick that dispatches it; a second
    // tick lets the animation and the posted commands run.
    void Mouse(plat::Point point, int32_t flags) {
        fStage->PostInput(MMStageEvent::Mouse(0, point, flags));
        fStage->Tick();
        fStage->Tick();
    }

    // The picture the button's layer shows: the number of its state.
    int32_t Shown(const AnimatedButton* button) const {
        const MMPictureVisual* layer = button->Animation()->Visual(0);
        // A hidden layer answers -1, which no picture number can equal, since the mask below
        // leaves 0 to 65535.
        if (!layer->IsShown()) return -1;
        return layer->Picture().GlobalID() & 0xFFFF;
    }

    // Shared by every button a test makes, as is the counter, so a test that makes several must
    // clear both between them.
    RecordingToolTips fToolTips;
    Counter fCommands;
};

} // namespace

// Follows one full click: 1 at rest, 2 with the mouse over, 4 pressed, 5 after the release, 3
// after the reset. The hold begins with the release inside and lasts until ResetToIdle.
TEST_F(AnimatedButtonTest, GoesThroughItsStatesAndRunsItsCommandOnReleaseInside) {
    AnimatedButton* button = Make(States({1, 2, 3, 4, 5}));
    ASSERT_EQ(button->Animation()->Visual(0)->Position(), UUPoint(kX, kY));
    EXPECT_EQ(button->Animation()->Thread()->Priority(), 48);
    EXPECT_EQ(button->State(), 1);
    EXPECT_EQ(Shown(button), 1);

    Mouse(kInside, 0);
    EXPECT_EQ(button->State(), 2);
    EXPECT_EQ(Shown(button), 2);
    EXPECT_EQ(fToolTips.Take(), std::vector<std::string>{"show Open"});
    EXPECT_GE(fToolTips.fEvents, 1);

    Mouse(kInside, kPress);
    EXPECT_EQ(button->State(), 4);
    EXPECT_EQ(Shown(button), 4);
    EXPECT_EQ(fStage->MouseInterpreter(), button->Interpreter());

    Mouse(kInside, kRelease);
    EXPECT_EQ(button->State(), 5);
    EXPECT_EQ(Shown(button), 5);
    EXPECT_EQ(fCommands.fHits, 1);
    EXPECT_TRUE(fStage->SwitchHold());

    // Held: input waits in the queue (one slot stays free) until the reset.
    for (int32_t i = 0; i < 20; ++i) {
        fStage->PostInput(MMStageEvent::Key(0, static_cast<uint16_t>(65 + i)));
        fStage->Tick();
    }
    EXPECT_EQ(fStage->InputCount(), MMStage::kInputSlots - 1);
    EXPECT_EQ(button->State(), 5);

    button->ResetToIdle();
    EXPECT_FALSE(fStage->SwitchHold());
    EXPECT_EQ(button->State(), 3);
    // At most kInputSlots - 1 events are waiting, so this many ticks empties the queue even if
    // each tick takes just one.
    for (int32_t i = 0; i < MMStage::kInputSlots; ++i) fStage->Tick();
    EXPECT_EQ(fStage->InputCount(), 0);
    EXPECT_EQ(Shown(button), 3);
    // Neither the reset nor the delayed keys run the command a second time.
    EXPECT_EQ(fCommands.fHits, 1);

    Mouse(kOutside, 0);
    EXPECT_EQ(fStage->MouseInterpreter(), nullptr);
    EXPECT_EQ(button->State(), 3);
    EXPECT_EQ(fToolTips.Take(), std::vector<std::string>{"hide"});
}

TEST_F(AnimatedButtonTest, OnlyAReleaseOverTheButtonCounts) {
    struct Case {
        const char* name;
        bool backInside;   // dragged out and back in before the release
        int32_t state;     // right after the release
        int32_t commands;
    };
    const Case cases[] = {
        {"released outside", false, 1, 0},
        {"dragged back in", true, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter outlives the button of the previous round, so it starts again from zero
        // here.
        fCommands.fHits = 0;
        AnimatedButton* button = Make(States({1, 2, 3, 4, 5}));
        Mouse(kInside, 0);
        Mouse(kInside, kPress);
        Mouse(kOutside, kHeld);
        EXPECT_EQ(button->State(), 4); // the button keeps the mouse
        EXPECT_EQ(fStage->MouseInterpreter(), button->Interpreter());
        EXPECT_TRUE(fToolTips.Take() == std::vector<std::string>{"show Open"});
        if (c.backInside) Mouse(kInside, kHeld);
        const plat::Point at = c.backInside ? kInside : kOutside;
        // Posted by hand because Mouse runs two ticks, and the state between them matters: a
        // release outside gives 1 after the first tick and 3 after the second.
        fStage->PostInput(MMStageEvent::Mouse(0, at, kRelease));
        fStage->Tick();
        EXPECT_EQ(button->State(), c.state);
        // The expected command count also decides the hold: only the release that runs the command
        // leaves the stage held.
        EXPECT_EQ(fStage->SwitchHold(), c.commands == 1);
        fStage->Tick();
        EXPECT_EQ(fCommands.fHits, c.commands);
        // Outside, the next tick finds the mouse gone from the button.
        EXPECT_EQ(button->State(), c.backInside ? 5 : 3);
        // Ends the hold left by a release inside, which would keep later input waiting in the
        // queue.
        button->ResetToIdle();
        delete button;
        EXPECT_EQ(fStage->MouseInterpreter(), nullptr);
        // Drops this round's remaining lines, so the next round's check for a single "show Open"
        // starts from an empty log.
        fToolTips.Take();
    }
}

// With only 1, 4 and 6 in the script, a missing 2 leaves the state alone, a missing 5 gives way to
// 6, and a missing 3 makes the reset fall back to 1.
TEST_F(AnimatedButtonTest, StatesTheScriptLacksAreSkipped) {
    AnimatedButton* button = Make(States({1, 4, 6}));
    EXPECT_FALSE(button->HasState(2));
    EXPECT_TRUE(button->HasState(6));

    Mouse(kInside, 0);
    EXPECT_EQ(button->State(), 1); // no state 2: unchanged on mouse over
    EXPECT_EQ(fToolTips.Take(), std::vector<std::string>{"show Open"});
    Mouse(kInside, kPress);
    EXPECT_EQ(button->State(), 4);
    Mouse(kInside, kRelease);
    EXPECT_EQ(button->State(), 6); // no state 5
    EXPECT_EQ(Shown(button), 6);
    EXPECT_EQ(fCommands.fHits, 1);

    button->ResetToIdle(); // no state 3
    EXPECT_EQ(button->State(), 1);
    Mouse(kOutside, 0);
    EXPECT_EQ(button->State(), 1);
    EXPECT_EQ(Shown(button), 1);
}

// Hiding sets the state to -1 and gives up the mouse. Show alone does not bring a state back; a
// SetState after it is needed, as one made while hidden is lost.
TEST_F(AnimatedButtonTest, AHiddenButtonIgnoresStatesUntilShownAndSetAgain) {
    AnimatedButton* button = Make(States({1, 2, 3, 4, 5}));
    Mouse(kInside, 0);
    ASSERT_EQ(button->State(), 2);

    button->Hide();
    fStage->Tick();
    EXPECT_EQ(button->State(), -1);
    EXPECT_FALSE(button->Animation()->Visual(0)->IsShown());
    EXPECT_EQ(fStage->MouseInterpreter(), nullptr);
    EXPECT_EQ(fToolTips.Take(), (std::vector<std::string>{"show Open", "hide"}));
    button->SetState(2);
    EXPECT_EQ(button->State(), -1);

    button->Show();
    EXPECT_EQ(button->State(), -1);
    button->SetState(2);
    // The state changes through SetState, but the picture is read only after a tick has let the
    // animation run.
    fStage->Tick();
    EXPECT_EQ(button->State(), 2);
    EXPECT_EQ(Shown(button), 2);
}

TEST_F(AnimatedButtonTest, TheHitLayerAloneTakesTheMouseAndDisablingDetachesIt) {
    Script s;
    s.Layers(2);
    // The hit layer lies in front of the picture layer.
    s.Frame(1).Place(0, 0).Picture(PictureID(1)).Place(1, 3).Picture(PictureID(0));
    s.Frame(2).Place(0, 0).Picture(PictureID(2));
    AnimatedButton* button = Make(s, 1);
    MMAnimationMolecule* animation = button->Animation();
    EXPECT_EQ(animation->Visual(0)->MouseInterpreter(), nullptr);
    EXPECT_EQ(animation->Visual(1)->MouseInterpreter(), button->Interpreter());
    // The cast yields null for any other type, so this pair proves that only the hit layer
    // received the special visual.
    EXPECT_NE(dynamic_cast<InvisiblePictureVisual*>(animation->Visual(1)), nullptr);
    EXPECT_EQ(dynamic_cast<InvisiblePictureVisual*>(animation->Visual(0)), nullptr);
    EXPECT_TRUE(button->HitTest(UUPoint(kInside.x, kInside.y)));

    button->Disable();
    EXPECT_TRUE(button->IsDisabled());
    EXPECT_EQ(animation->Visual(1)->MouseInterpreter(), nullptr);
    EXPECT_FALSE(button->HitTest(UUPoint(kInside.x, kInside.y)));
    Mouse(kInside, 0);
    EXPECT_EQ(fStage->MouseInterpreter(), nullptr);
    button->SetState(2);
    // A disabled button keeps its last state, 1, whereas a hidden one reports -1.
    EXPECT_EQ(button->State(), 1);

    button->Enable();
    EXPECT_EQ(animation->Visual(1)->MouseInterpreter(), button->Interpreter());
    EXPECT_EQ(animation->Visual(0)->MouseInterpreter(), nullptr);
    Mouse(kInside, 0);
    EXPECT_EQ(button->State(), 2);
}

TEST_F(AnimatedButtonTest, DeletingAButtonUnderTheMouseGivesTheMouseBack) {
    AnimatedButton* button = Make(States({1, 2, 3, 4, 5}));
    // The press comes with no earlier move, yet this single event also brings up the tool tip, as
    // the log below shows.
    Mouse(kInside, kPress);
    ASSERT_EQ(fStage->MouseInterpreter(), button->Interpreter());
    delete button;
    EXPECT_EQ(fStage->MouseInterpreter(), nullptr);
    EXPECT_EQ(fToolTips.Take(), (std::vector<std::string>{"show Open", "hide"}));
    Mouse(kInside, kRelease); // nothing left to reach
    EXPECT_EQ(fCommands.fHits, 0);
}

TEST_F(AnimatedButtonTest, ASoundPlaysOnWhileTheButtonsAnimationSleeps) {
    Script s;
    s.Layers(1).Channels(1);
    s.Frame(1).Place(0, 0).Picture(PictureID(1));
    // Only state 2 starts a sound, on channel 0, so a playing channel proves that the mouse-over
    // frame ran.
    s.Frame(2).Place(0, 0).Picture(PictureID(2)).Select(0).Sound(MakeResourceID(kSoundNumber, 0));
    AnimatedButton* button = Make(s);
    Mouse(kInside, 0);
    ASSERT_EQ(button->State(), 2);
    MMAnimationMolecule* animation = button->Animation();
    // The animation's thread has stopped its timing by now, so the sound must not depend on the
    // frame script still running.
    EXPECT_TRUE(animation->IsAsleep()); // the frame holds
    EXPECT_EQ(animation->Thread()->TimingState(), MMAnimationThread::kTimingStopped);
    ASSERT_NE(animation->Channel(0), nullptr);
    EXPECT_TRUE(animation->Channel(0)->IsPlaying());
}
