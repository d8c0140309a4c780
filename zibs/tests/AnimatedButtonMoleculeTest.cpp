// The animated button's looks, its enabled flag, its click and cue offers,
// and the scroll-bar arrow built on it: its press and release reports, its
// crossings and its looks, under synthetic mouse events on a headless stage.

#include "zibs/scenes/AnimatedArrowButton.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"
#include "zibs/scenes/SceneServices.h"
#include "zibs/tests/AnimatedPartsFixture.h"

#include "engine/MMVisual.h"
#include "foundation/MMCommand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using zibs::AnimatedArrowButton;
using zibs::AnimatedButtonMolecule;
using zibstest::Counter;
using zibstest::kHeld;
using zibstest::kMove;
using zibstest::kPress;
using zibstest::kRelease;
using zibstest::Script;

// Where the buttons stand; their pictures are 10 x 10.
constexpr int32_t kX = 40;
constexpr int32_t kY = 30;
// (45, 35) is the middle of the 10 x 10 picture at (40, 30), while (100, 90) lies well clear of
// it.
constexpr int32_t kInX = kX + 5;
constexpr int32_t kInY = kY + 5;
constexpr int32_t kOutX = kX + 60;
constexpr int32_t kOutY = kY + 60;

// Notes the sounds played on the effect player.
class RecordingServices : public zibs::SceneServices {
public:
    void PlayEffect(int32_t sound) override { fSounds.push_back(sound); }
    std::vector<int32_t> fSounds;
};

class AnimatedButtonMoleculeTest : public zibstest::AnimatedPartsFixture {
protected:
    // The services object is a local of the test body and is gone by now, so the global pointer is
    // cleared before the base class takes the stage down.
    void TearDown() override {
        zibs::SetSceneServices(nullptr);
        AnimatedPartsFixture::TearDown();
    }

    // The command keeps a plain pointer to the counter, so the counter has to outlive each run of
    // the command. The count rises when the stage runs the command, not when the event is sent,
    // which is why the tests tick before they read it.
    UUOwned<MMCommand> CountCommand(Counter* counter) {
        return MakeClassCommand("count", fStage.get(), counter, &Counter::Hit);
    }

    // A button of the script at (kX, kY) with a counting click command, at
    // rest (label 1).
    AnimatedButtonMolecule* MakeButton(const Script& script, zibs::CaptionList captions = {}) {
        // The scene is handed the new button, so tests need not delete it; those that build
        // several in a loop do so to clear the spot for the next one. Event 33 and value 4 are
        // read back by the caption test.
        auto* button = new AnimatedButtonMolecule(fScene, 33, 4, Load({script}), CountCommand(&fClicks), 5, 800,
                                                  std::move(captions), 100, 1, false);
        button->SetOffset(UUDelta(kX, kY));
        button->Goto(1);
        // Goto only sets where the script continues; the tick runs the frame, and after it the
        // picture of label 1 is on the stage.
        fStage->Tick();
        return button;
    }

    // An arrow of the script at (kX, kY) whose four commands count, at rest.
    AnimatedArrowButton* MakeArrow(const Script& script, int32_t value = 1) {
        // The value argument becomes the arrow's direction: 1 by default here, -1 in the disabled
        // arrow test.
        auto* arrow = new AnimatedArrowButton(fScene, 1, value, 0, 0, Load({script}), 5, true, 800, {}, 100, 1);
        arrow->SetPressCommand(CountCommand(&fPresses));
        arrow->SetReleaseCommand(CountCommand(&fReleases));
        arrow->SetEnterCommand(CountCommand(&fEnters));
        arrow->SetLeaveCommand(CountCommand(&fLeaves));
        arrow->SetOffset(UUDelta(kX, kY));
        arrow->Goto(1);
        fStage->Tick();
        return arrow;
    }

    // One counter for each command, so a test can tell a wrong report from a missing one.
    Counter fClicks;
    Counter fCues;
    Counter fPresses;
    Counter fReleases;
    Counter fEnters;
    Counter fLeaves;
};

} // namespace

// Each case builds a button whose script has only the listed labels, plays one look and compares
// the picture and the latch. Pressed falls back from 5 to 1, selected from 6 to 7 to 1, disabled
// from 7 to 1, while the end look has no fallback. The latch follows the look asked for and not
// the picture found: pressed without label 5 shows slot 1 and is latched all the same.
TEST_F(AnimatedButtonMoleculeTest, LooksPlayTheirLabelsOrFallBackAndSetTheirFlags) {
    struct Case {
        const char* name;
        std::vector<int16_t> labels;
        void (*look)(AnimatedButtonMolecule*);
        // The end look's label 999 lands on slot 999 % 8 = 7, the slot label 7 uses too, so the
        // end case leaves label 7 out of its script.
        int32_t shown; // picture slot after the look
        bool latched;
        // The last case starts from look 5, because from look 1 a look that does nothing could not
        // be told from one that falls back to rest.
        int16_t from = 1; // the look before
    };
    const Case cases[] = {
        {"pressed", {1, 5, 6, 7, 999}, [](AnimatedButtonMolecule* b) { b->ShowPressed(); }, 5, true},
        {"pressed without 5", {1, 6}, [](AnimatedButtonMolecule* b) { b->ShowPressed(); }, 1, true},
        {"selected", {1, 5, 6, 7}, [](AnimatedButtonMolecule* b) { b->ShowSelected(true); }, 6, false},
        {"selected without 6", {1, 5, 7}, [](AnimatedButtonMolecule* b) { b->ShowSelected(true); }, 7, false},
        {"selected without 6 and 7", {1, 5}, [](AnimatedButtonMolecule* b) { b->ShowSelected(true); }, 1, false},
        {"disabled", {1, 5, 7}, [](AnimatedButtonMolecule* b) { b->ShowDisabled(); }, 7, false},
        {"disabled without 7", {1, 5}, [](AnimatedButtonMolecule* b) { b->ShowDisabled(); }, 1, false},
        {"released", {1, 5, 6}, [](AnimatedButtonMolecule* b) { b->ShowReleased(); }, 1, false},
        {"end", {1, 5, 999}, [](AnimatedButtonMolecule* b) { b->PlayEndAnimation(); }, 999 % 8, false},
        // A look the script lacks leaves the one shown.
        {"end without 999", {1, 5}, [](AnimatedButtonMolecule* b) { b->PlayEndAnimation(); }, 5, false, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimatedButtonMolecule* button = MakeButton(Looks(c.labels));
        EXPECT_EQ(Shown(button), 1);
        // This tick puts the starting look on the stage before the look under test is asked for.
        button->Goto(c.from);
        fStage->Tick();
        c.look(button);
        fStage->Tick();
        EXPECT_EQ(Shown(button), c.shown);
        EXPECT_EQ(button->IsLatched(), c.latched);
        // Each case places its button at the same spot, so the old one has to go before the next
        // is made.
        delete button;
    }
}

TEST_F(AnimatedButtonMoleculeTest, IdleAndSelectedLooksClearTheLatch) {
    AnimatedButtonMolecule* button = MakeButton(Looks({1, 5, 6}));
    button->ShowPressed();
    ASSERT_TRUE(button->IsLatched());
    // Selecting replaces the pressed look and drops the latch, and the true passed here is what
    // ActionFlag then reports.
    button->ShowSelected(true);
    fStage->Tick();
    EXPECT_FALSE(button->IsLatched());
    EXPECT_TRUE(button->ActionFlag());
    EXPECT_EQ(Shown(button), 6);

    button->ShowPressed();
    // Asked for before a tick has run the pressed look: the later request wins, for the latch and
    // for the picture.
    button->ShowIdle();
    fStage->Tick();
    EXPECT_FALSE(button->IsLatched());
    EXPECT_EQ(Shown(button), 1);
}

TEST_F(AnimatedButtonMoleculeTest, APressOnTheShownPictureClicksAnEnabledButton) {
    AnimatedButtonMolecule* button = MakeButton(Looks({1, 5}));
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_TRUE(button->HitTest(UUPoint(kInX, kInY)));
    EXPECT_FALSE(button->HitTest(UUPoint(kOutX, kOutY)));

    // The button takes presses by its picture, so a press and release outside it count nothing.
    Mouse(kOutX, kOutY, kPress);
    Mouse(kOutX, kOutY, kRelease);
    EXPECT_EQ(fClicks.fHits, 0);

    Mouse(kInX, kInY, kMove);
    // The click belongs to the press: the count is already 1 while the button is still down.
    Mouse(kInX, kInY, kPress);
    EXPECT_EQ(fClicks.fHits, 1);
    EXPECT_EQ(Shown(button), 5);
    EXPECT_TRUE(button->IsLatched());
    Mouse(kInX, kInY, kRelease); // the release does not click again
    EXPECT_EQ(fClicks.fHits, 1);
}

// Walks one button through its four states with a press in each. The click count goes 0, 1, 1, 2:
// blocked, passed through, replaced by a sound, and enabled again.
TEST_F(AnimatedButtonMoleculeTest, ADisabledButtonPlaysItsSoundAndPassesPressesOnlyWhenAsked) {
    RecordingServices services;
    zibs::SetSceneServices(&services);
    AnimatedButtonMolecule* button = MakeButton(Looks({1, 5}));

    // With both arguments false the press is swallowed: no click, no look, no latch and no sound.
    button->SetEnabled(false, false);
    Mouse(kInX, kInY, kPress);
    Mouse(kInX, kInY, kRelease);
    EXPECT_EQ(fClicks.fHits, 0);
    EXPECT_EQ(Shown(button), 1);
    EXPECT_FALSE(button->IsLatched());
    EXPECT_TRUE(services.fSounds.empty());

    // The second argument lets the click command run although the button is disabled; the picture
    // stays at rest.
    button->SetEnabled(false, true);
    Mouse(kInX, kInY, kPress);
    Mouse(kInX, kInY, kRelease);
    EXPECT_EQ(fClicks.fHits, 1);
    EXPECT_EQ(Shown(button), 1); // passed through, not pressed

    button->SetEnabledWithSound(false, 44);
    Mouse(kInX, kInY, kPress);
    Mouse(kInX, kInY, kRelease);
    EXPECT_EQ(fClicks.fHits, 1);
    // Exactly one entry: neither the two earlier presses nor this release played a sound.
    EXPECT_EQ(services.fSounds, std::vector<int32_t>{44});

    button->SetEnabled(true, false);
    Mouse(kInX, kInY, kPress);
    EXPECT_EQ(fClicks.fHits, 2);
    EXPECT_EQ(Shown(button), 5);
}

TEST_F(AnimatedButtonMoleculeTest, ACueTheScriptPostsTakesTheOfferAndAnyOtherKeepsThePlainClick) {
    // The press look posts cue 3.
    AnimatedButtonMolecule* button = MakeButton(Looks({1, 5}, {0, 3}));
    EXPECT_TRUE(button->HasCue(3));
    // The script never posts cue 4, so the offer is refused as a whole: neither of its two
    // commands is taken and the click command stays in place.
    EXPECT_FALSE(button->OfferCue(4, CountCommand(&fCues), CountCommand(&fCues)));
    Mouse(kInX, kInY, kPress);
    Mouse(kInX, kInY, kRelease);
    EXPECT_EQ(fClicks.fHits, 1); // the plain click command stayed
    EXPECT_EQ(fCues.fHits, 0);

    Counter blocker;
    // An accepted offer takes both commands: the first waits for cue 3, the second replaces the
    // click command.
    ASSERT_TRUE(button->OfferCue(3, CountCommand(&fCues), CountCommand(&blocker)));
    // The first press left the button latched in look 5. Back at rest, the next press plays that
    // look from its start and so reaches the cue again.
    button->ShowIdle();
    fStage->Tick();
    Mouse(kInX, kInY, kPress);
    // Extra ticks give the script time to post the cue and the stage time to run the command bound
    // to it.
    Ticks(2);
    EXPECT_EQ(blocker.fHits, 1); // the new click command
    EXPECT_EQ(fClicks.fHits, 1); // the old one is gone
    EXPECT_EQ(fCues.fHits, 1);   // the press look reached its cue
}

TEST_F(AnimatedButtonMoleculeTest, MovingTheButtonMovesItsCaptions) {
    zibs::CaptionList captions;
    captions.push_back(std::make_unique<MMBoxVisual>(UUBox(0, 0, 4, 4), 3));
    AnimatedButtonMolecule* button = MakeButton(Looks({1}), std::move(captions));
    // Placed at (kX, kY) after construction: the caption followed.
    EXPECT_EQ(button->Caption(0)->Position(), UUPoint(kX, kY));
    // The offset is absolute, not added to the last one: from (40, 30) the button goes to (60,
    // 20), and the caption with it.
    button->SetOffset(UUDelta(kX + 20, kY - 10));
    EXPECT_EQ(button->Anchor(), UUPoint(kX + 20, kY - 10));
    EXPECT_EQ(button->Caption(0)->Position(), UUPoint(kX + 20, kY - 10));
    EXPECT_EQ(button->Kind(), zibs::BaseButton::kAnimatedButton);
    EXPECT_EQ(button->Event(), 33);
    EXPECT_EQ(button->Value(), 4);
}

// Follows one press from entering to leaving. The arrow holds the mouse from press to release, so
// dragging off it counts neither a release nor a leave; both are reported once, after the button
// is let go.
TEST_F(AnimatedButtonMoleculeTest, AnArrowReportsOnePressAndOneReleaseAndKeepsTheMouseWhileHeld) {
    AnimatedArrowButton* arrow = MakeArrow(Looks({1, 5, 6, 7}));
    EXPECT_EQ(arrow->Direction(), 1);

    Mouse(kInX, kInY, kMove);
    EXPECT_EQ(fEnters.fHits, 1);
    Mouse(kInX, kInY, kPress);
    EXPECT_EQ(fPresses.fHits, 1);
    EXPECT_TRUE(arrow->IsPressed());
    Mouse(kInX + 1, kInY, kHeld);
    Mouse(kOutX, kOutY, kHeld); // held off the arrow: the press goes on
    // As the stage's mouse interpreter the arrow goes on receiving events that fall outside its
    // picture.
    EXPECT_EQ(fStage->MouseInterpreter(), arrow);
    EXPECT_EQ(fPresses.fHits, 1);
    EXPECT_EQ(fReleases.fHits, 0);
    EXPECT_EQ(fLeaves.fHits, 0);

    Mouse(kOutX, kOutY, kRelease);
    EXPECT_EQ(fReleases.fHits, 1);
    EXPECT_FALSE(arrow->IsPressed());
    // By this move the arrow no longer holds the mouse, so the leave held back during the drag has
    // been reported.
    Mouse(kOutX, kOutY, kMove);
    EXPECT_EQ(fLeaves.fHits, 1);
    EXPECT_EQ(fPresses.fHits, 1);
    EXPECT_EQ(fReleases.fHits, 1);

    // A press beside the picture is no press.
    Mouse(kOutX, kInY, kPress);
    Mouse(kOutX, kInY, kRelease);
    EXPECT_EQ(fPresses.fHits, 1);
}

TEST_F(AnimatedButtonMoleculeTest, ADisabledArrowIgnoresPressesButReportsCrossings) {
    AnimatedArrowButton* arrow = MakeArrow(Looks({1, 5, 7}), -1);
    EXPECT_EQ(arrow->Direction(), -1);
    // Disabling stops press and release reports only; the moves in and out of the picture still
    // count one enter and one leave.
    arrow->SetEnabled(false, false);
    Mouse(kInX, kInY, kMove);
    Mouse(kInX, kInY, kPress);
    Mouse(kInX, kInY, kRelease);
    Mouse(kOutX, kOutY, kMove);
    EXPECT_EQ(fPresses.fHits, 0);
    EXPECT_EQ(fReleases.fHits, 0);
    EXPECT_EQ(fEnters.fHits, 1);
    EXPECT_EQ(fLeaves.fHits, 1);

    // Disabled in the middle of a press, the arrow still ends it.
    arrow->SetEnabled(true, false);
    Mouse(kInX, kInY, kPress);
    ASSERT_EQ(fPresses.fHits, 1);
    arrow->SetEnabled(false, false);
    // By the next held event the press has ended with a single release report, so whoever started
    // an action on the press also gets its end.
    Mouse(kInX, kInY, kHeld);
    EXPECT_EQ(fReleases.fHits, 1);
    EXPECT_FALSE(arrow->IsPressed());
}

// The arrow's released look differs from the plain button's: it falls back from 6 to 7 to 1, where
// the plain button goes to 1 even when 6 is there.
TEST_F(AnimatedButtonMoleculeTest, ArrowLooksLatchReleaseAndDisable) {
    struct Case {
        const char* name;
        std::vector<int16_t> labels;
        int32_t released; // slot of the released look
        int32_t disabled; // slot of the disabled look
    };
    const Case cases[] = {
        {"all looks", {1, 5, 6, 7}, 6, 7},
        {"no 6", {1, 5, 7}, 7, 7},
        {"no 6 or 7", {1, 5}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimatedArrowButton* arrow = MakeArrow(Looks(c.labels));
        arrow->ShowPressed();
        fStage->Tick();
        EXPECT_TRUE(arrow->IsLatched());
        EXPECT_EQ(Shown(arrow), 5);
        arrow->ShowReleased();
        fStage->Tick();
        EXPECT_FALSE(arrow->IsLatched());
        EXPECT_EQ(Shown(arrow), c.released);
        arrow->SetDisabledLook(true);
        fStage->Tick();
        // In the case without 6 the released and disabled looks share slot 7, so the flag is what
        // shows that the disabled look was set.
        EXPECT_TRUE(arrow->ActionFlag());
        EXPECT_EQ(Shown(arrow), c.disabled);
        delete arrow;
    }
}

TEST_F(AnimatedButtonMoleculeTest, HidingAPressedArrowGivesBackTheMouseAndShowingRestartsItsRest) {
    AnimatedArrowButton* arrow = MakeArrow(Looks({1, 5, 6, 7}));
    Mouse(kInX, kInY, kPress);
    ASSERT_EQ(fStage->MouseInterpreter(), arrow);
    arrow->ShowPressed();
    fStage->Tick();
    // Hiding ends the arrow's hold on the mouse and reports a leave although the mouse never
    // moved. Without that the stage would go on sending events to a part nobody can see.
    arrow->SetVisibility(MMVisual::kHidden);
    fStage->Tick();
    EXPECT_EQ(fStage->MouseInterpreter(), nullptr);
    EXPECT_EQ(Shown(arrow), -1);
    EXPECT_EQ(fLeaves.fHits, 1);

    arrow->SetVisibility(MMVisual::kShown);
    fStage->Tick();
    // Shown again, the arrow is at rest in slot 1 and not in the pressed look it was hidden with.
    EXPECT_EQ(Shown(arrow), 1);
}
