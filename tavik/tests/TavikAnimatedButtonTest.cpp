// Edition Tavik's animated buttons, click-and-hold buttons, scroll-bar
// arrows and ambient thread on the first-generation engine, under synthetic
// mouse samples. Each look's frame shows picture 0 (20 x 10, opaque) moved
// right by its label, so the shown look reads back from the layer's offset.

#include "tavik/scenes/AnimatedArrowButton.h"
#include "tavik/scenes/AnimatedButtonMolecule.h"
#include "tavik/tests/ItemFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace itemfixture;

constexpr int16_t kX = 40;
constexpr int16_t kY = 30;

// A holding frame for each label; cues[i], when not 0, is posted after the
// frame of labels[i].
std::vector<AnimationRow> Looks(const std::vector<int16_t>& labels, const std::vector<int16_t>& cues = {}) {
    std::vector<AnimationRow> rows;
    for (size_t i = 0; i < labels.size(); ++i) {
        rows.push_back(Label(labels[i]));
        rows.push_back(Frame(0, static_cast<int16_t>(Pic(0)), labels[i], 0, 100));
        if (i < cues.size() && cues[i] != 0) rows.push_back(Cue(cues[i]));
        rows.push_back(End());
    }
    return rows;
}

class ScrollBar : public tavik::ArrowScrollBar {
public:
    void SetIdleAllowed(bool allowed) override { fCalls.push_back(allowed); }
    std::vector<bool> fCalls;
};

class TavikAnimatedButtonTest : public ItemTest {
protected:
    // Animation i of the scripts, placed at (kX, kY) and at rest.
    template <class Button>
    void Place(Button& button) {
        button.AddToEnclosure(&fEnclosure);
        button.SetOffset({kX, kY});
        button.ShowRest();
        Tick();
    }
    std::unique_ptr<tavik::AnimatedButtonMolecule> MakeButton(int32_t script, tavik::CaptionList captions = {}) {
        auto button = std::make_unique<tavik::AnimatedButtonMolecule>(33, 4, tavik::MakeFirstGenID(0, script),
                                                                      Command("click"), 5, 800, std::move(captions),
                                                                      100, 1);
        Place(*button);
        return button;
    }
    // The label of the look shown (the first layer's offset); -1 when hidden.
    int16_t Shown(const tavik::AnimatedButtonMolecule& button) {
        Tick();
        const tavik::MMAnimationLayer* layer = button.LayerVisual(0);
        return layer->IsHidden() ? int16_t(-1) : layer->Offset().x;
    }
    // A point on the picture of the look shown.
    MMShortPoint In(const tavik::AnimatedButtonMolecule& button) const {
        return {int16_t(kX + button.LayerVisual(0)->Offset().x + 5), int16_t(kY + 5)};
    }

    ScrollBar fBar;
};

TEST_F(TavikAnimatedButtonTest, LooksPlayTheirLabelsOrFallBack) {
    WriteScripts({Looks({1, 5, 6, 7, 999}), Looks({1, 7}), Looks({1}), Looks({2, 5})});
    enum Look { kRest, kPressed, kReleased, kDisabled, kInactive, kEnd };
    struct Case {
        int32_t script;
        Look look;
        int16_t shown; // the label shown after the look; the start look when none fits
    };
    const Case cases[] = {
        {0, kRest, 1},     {0, kPressed, 5},  {0, kReleased, 1}, {0, kDisabled, 7}, {0, kInactive, 6},
        {0, kEnd, 999},    {1, kPressed, 1},  {1, kDisabled, 7}, {1, kInactive, 7}, {1, kEnd, 1},
        {2, kDisabled, 1}, {2, kInactive, 1}, {3, kRest, 2},     {3, kDisabled, 2}, {3, kInactive, 2},
        {3, kPressed, 5},
    };
    for (const Case& c : cases) {
        auto button = MakeButton(c.script);
        if (c.script == 3) {
            // No label 1: the button shows the script's first frame.
            EXPECT_EQ(Shown(*button), 2);
        }
        switch (c.look) {
        case kRest: button->ShowRest(); break;
        case kPressed: button->ShowPressed(); break;
        case kReleased: button->ShowReleased(); break;
        case kDisabled: button->ShowDisabled(); break;
        case kInactive: button->ShowInactive(); break;
        case kEnd: button->PlayEndAnimation(); break;
        }
        EXPECT_EQ(Shown(*button), c.shown) << "script " << c.script << " look " << c.look;
        EXPECT_EQ(button->IsPressedLook(), c.look == kPressed);
        EXPECT_EQ(button->HasDisabledLook(), c.look == kDisabled);
        button->ShowRest();
        EXPECT_FALSE(button->IsPressedLook());
    }
}

TEST_F(TavikAnimatedButtonTest, EnabledButtonClicksOnAPressOverItsShownPicture) {
    WriteScripts({Looks({1, 5})});
    auto button = MakeButton(0);
    EXPECT_EQ(button->Kind(), tavik::BaseButton::kAnimatedButton);
    EXPECT_TRUE(button->IsEnabled());
    // Beside the picture nothing takes the mouse.
    EXPECT_FALSE(Send({kX, kY}, kPressFlags));
    Send({kX, kY}, kReleaseFlags);
    EXPECT_EQ(Runs("click"), 0);

    button->SetEnabled(false);
    EXPECT_FALSE(Send(In(*button), kPressFlags));
    Send(In(*button), kReleaseFlags);
    EXPECT_EQ(Runs("click"), 0);
    EXPECT_EQ(Shown(*button), 1);

    button->SetEnabled(true);
    EXPECT_FALSE(Send(In(*button), kPressFlags)); // the mouse is not kept
    EXPECT_EQ(Runs("click"), 1);
    EXPECT_EQ(Shown(*button), 5);
    EXPECT_TRUE(button->IsPressedLook());
    Send(In(*button), kReleaseFlags);
    EXPECT_EQ(Runs("click"), 1);
}

TEST_F(TavikAnimatedButtonTest, CueOffersNeedTheCueWithinTheDeclaredCount) {
    WriteScripts({Looks({1, 5}, {0, 1}), Looks({1, 5, 6}, {0, 1, 2}), Looks({1, 5}, {0, 5}), Looks({1})});
    struct Case {
        int32_t script;
        int32_t cue;
        bool accepted;
    };
    const Case cases[] = {
        {0, 1, true}, {1, 2, true}, {1, 3, false}, {0, 0, false}, {3, 1, false},
        // Cue 5 is posted but exceeds the one cue declared; cue 1 is within
        // the count but never posted (its event would never be sent).
        {2, 5, false}, {2, 1, false},
    };
    for (const Case& c : cases) {
        auto button = MakeButton(c.script);
        int deaths = 0;
        EXPECT_EQ(button->OfferCue(c.cue, Command("cue", &deaths), Command("block", &deaths)), c.accepted)
            << "script " << c.script << " cue " << c.cue;
        // A refused offer deletes both commands; an accepted one deletes the
        // old click command only when the button goes.
        EXPECT_EQ(deaths, c.accepted ? 0 : 2);
        EXPECT_EQ(button->ClickCommand() != nullptr, true);
    }
}

TEST_F(TavikAnimatedButtonTest, AcceptedCueMakesTheClickBlockAndTheCueSendTheEvent) {
    WriteScripts({Looks({1, 5}, {0, 1})});
    auto button = MakeButton(0);
    ASSERT_TRUE(button->OfferCue(1, Command("cue"), Command("block")));
    Send(In(*button), kPressFlags);
    EXPECT_EQ(Runs("block"), 1);
    EXPECT_EQ(fRuns["click"], 0);
    EXPECT_EQ(fRuns["cue"], 0);
    Tick(100); // the pressed look's frame ends: its cue
    Tick();
    EXPECT_EQ(fRuns["cue"], 1);
    EXPECT_EQ(fRuns["click"], 0);
}

TEST_F(TavikAnimatedButtonTest, OffsetMovesTheHotSpotAndCaptionsAndHidingDeactivates) {
    WriteScripts({Looks({1, 5})});
    tavik::CaptionList captions;
    captions.emplace_back(new tavik::MMPictureVisual(-1, {0, 0}, 9));
    auto button = MakeButton(0, std::move(captions));
    EXPECT_EQ(button->Caption(0)->Position(), (MMShortPoint{kX, kY}));
    EXPECT_EQ(button->HotSpot()->Enclosure(), &fEnclosure);
    EXPECT_GE(button->HotSpot()->Layer(), button->LayerVisual(0)->Layer());

    button->SetOffset({200, 100});
    EXPECT_EQ(button->Caption(0)->Position(), (MMShortPoint{200, 100}));
    EXPECT_FALSE(button->HitTest({kX + 5, kY + 5}));
    EXPECT_TRUE(button->HitTest({205, 105}));
    EXPECT_EQ(fEnclosure.FindHit({205, 105}), button->HotSpot());
    EXPECT_EQ(button->HotSpot()->Bounds(), (MMShortBox{201, 100, 221, 110}));

    // Hidden: stopped, not hit, the mouse given back.
    Send({205, 105}, 0);
    EXPECT_EQ(tavik::MMMouseInterpreter::Current(), button->Interpreter());
    button->ShowPressed();
    button->HidePart(true);
    EXPECT_TRUE(button->IsPartHidden());
    EXPECT_FALSE(button->IsPlaying());
    EXPECT_EQ(tavik::MMMouseInterpreter::Current(), nullptr);
    EXPECT_EQ(fEnclosure.FindHit({205, 105}), nullptr);
    EXPECT_TRUE(button->Caption(0)->IsHidden());
    // Shown again: label 1 from its start.
    button->HidePart(false);
    EXPECT_EQ(Shown(*button), 1);
    EXPECT_EQ(fEnclosure.FindHit({205, 105}), button->HotSpot());

    button->RemoveFromEnclosure(&fEnclosure);
    EXPECT_EQ(fEnclosure.VisualCount(), 0);
}

TEST_F(TavikAnimatedButtonTest, ClickAndHoldRepeatsWhileHeldAndClicksOnceOtherwise) {
    WriteScripts({Looks({1, 5, 6})});
    tavik::AnimatedClickAndHoldButton button(33, 4, 250, 300, tavik::MakeFirstGenID(0, 0), Command("step"), 5, 800,
                                             {}, 100, 1);
    Place(button);
    EXPECT_EQ(button.Kind(), tavik::BaseButton::kAnimatedButton);
    EXPECT_EQ(button.Timing(), 250);

    // Held for 700 ms: the command at 300 and 600, none at the release.
    EXPECT_TRUE(Send(In(button), kPressFlags));
    EXPECT_EQ(Shown(button), 5);
    EXPECT_EQ(Runs("step"), 0);
    struct Sample {
        uint32_t after;
        int runs;
    };
    for (const Sample& s : {Sample{200, 0}, Sample{100, 1}, Sample{250, 1}, Sample{50, 2}, Sample{100, 2}}) {
        Tick(s.after);
        EXPECT_TRUE(Send({int16_t(kX + 10), int16_t(kY + 5)}, kHeldFlags));
        EXPECT_EQ(Runs("step"), s.runs);
    }
    EXPECT_FALSE(Send({int16_t(kX + 10), int16_t(kY + 5)}, kReleaseFlags));
    EXPECT_EQ(Runs("step"), 2);
    EXPECT_EQ(Shown(button), 6);

    // A short click: the command once, at the release over the button.
    Send(In(button), kPressFlags);
    Tick(100);
    Send(In(button), kHeldFlags);
    Send(In(button), kReleaseFlags);
    EXPECT_EQ(Runs("step"), 3);

    // A release elsewhere: back to rest, no command.
    Send(In(button), kPressFlags);
    Send({300, 300}, kReleaseFlags);
    EXPECT_EQ(Runs("step"), 3);
    EXPECT_EQ(Shown(button), 1);

    // Disabled while held, it lets go; the next press starts afresh.
    Send(In(button), kPressFlags);
    button.SetEnabled(false);
    EXPECT_FALSE(Send(In(button), kHeldFlags));
    Send(In(button), kReleaseFlags);
    button.SetEnabled(true);
    Tick(1000);
    EXPECT_TRUE(Send(In(button), kPressFlags));
    EXPECT_EQ(Runs("step"), 3);
    Send(In(button), kReleaseFlags);
    EXPECT_EQ(Runs("step"), 4);
}

TEST_F(TavikAnimatedButtonTest, ArrowReportsPressesAndReleasesAndStopsTheIdleWhileTheMouseIsOnIt) {
    WriteScripts({Looks({1, 5, 6, 7})});
    tavik::AnimatedArrowButton arrow(&fBar, 1, -1, 0, 0, tavik::MakeFirstGenID(0, 0), UUOwned<MMCommand>(), 5, 800,
                                     {}, 100, 1);
    EXPECT_EQ(arrow.Direction(), -1);
    arrow.SetPressCommand(Command("press"));
    arrow.SetReleaseCommand(Command("release"));
    Place(arrow);
    // A hit box beside the picture counts as the arrow.
    arrow.MakeHitBox({0, 0, 20, 20});
    ASSERT_NE(arrow.HitBox(), nullptr);
    EXPECT_EQ(arrow.HitBox()->Enclosure(), &fEnclosure);
    EXPECT_EQ(arrow.HitBox()->Layer(), arrow.Layer());

    // A release with no press before still reports.
    Send({5, 5}, 0);
    EXPECT_EQ(fBar.fCalls, std::vector<bool>{false});
    EXPECT_FALSE(Send({5, 5}, kReleaseFlags));
    EXPECT_EQ(Runs("release"), 1);

    // Pressed in the hit box, held off it, released: one press, one release.
    EXPECT_TRUE(Send({5, 5}, kPressFlags));
    EXPECT_TRUE(arrow.IsPressed());
    EXPECT_TRUE(Send({300, 300}, kHeldFlags));
    EXPECT_FALSE(Send({300, 300}, kReleaseFlags));
    EXPECT_FALSE(arrow.IsPressed());
    EXPECT_EQ(Runs("press"), 1);
    EXPECT_EQ(Runs("release"), 2);
    Send({300, 300}, 0);
    EXPECT_EQ(fBar.fCalls, (std::vector<bool>{false, true}));

    // On the animation; disabled: no reports, the idle still stops.
    arrow.SetEnabled(false);
    Send(In(arrow), kPressFlags);
    Send(In(arrow), kReleaseFlags);
    EXPECT_EQ(Runs("press"), 1);
    EXPECT_EQ(Runs("release"), 2);
    EXPECT_EQ(fBar.fCalls, (std::vector<bool>{false, true, false}));
    arrow.SetEnabled(true);
    Send(In(arrow), kPressFlags);
    EXPECT_EQ(Runs("press"), 2);
    Send(In(arrow), kReleaseFlags);

    // Hiding hides the hit box too.
    arrow.HidePart(true);
    EXPECT_TRUE(arrow.HitBox()->IsHidden());
    EXPECT_EQ(fEnclosure.FindHit({5, 5}), nullptr);
    arrow.HidePart(false);
    EXPECT_EQ(fEnclosure.FindHit({5, 5}), arrow.HitBox());
}

TEST_F(TavikAnimatedButtonTest, ArrowLooksLatchOnPressAndFallBackOnRelease) {
    WriteScripts({Looks({1, 5, 6, 7}), Looks({1, 7}), Looks({1})});
    struct Case {
        int32_t script;
        int16_t pressed, released, disabled;
    };
    for (const Case& c : {Case{0, 5, 6, 7}, Case{1, 1, 7, 7}, Case{2, 1, 1, 1}}) {
        tavik::AnimatedArrowButton arrow(&fBar, 1, 1, 0, 0, tavik::MakeFirstGenID(0, c.script),
                                         UUOwned<MMCommand>(), 5, 800, {}, 100, 1);
        EXPECT_EQ(arrow.Direction(), 1);
        Place(arrow);
        arrow.ShowPressed();
        EXPECT_TRUE(arrow.IsLatched());
        EXPECT_EQ(Shown(arrow), c.pressed) << c.script;
        arrow.ShowReleased();
        EXPECT_FALSE(arrow.IsLatched());
        EXPECT_EQ(Shown(arrow), c.released) << c.script;
        arrow.SetDisabledLook(true);
        EXPECT_TRUE(arrow.DisabledLookFlag());
        EXPECT_EQ(Shown(arrow), c.disabled) << c.script;
    }
}

TEST_F(TavikAnimatedButtonTest, ArrowTakesItsHitBoxAwayWhenItGoes) {
    WriteScripts({Looks({1})});
    {
        tavik::AnimatedArrowButton arrow(&fBar, 1, 1, 0, 0, tavik::MakeFirstGenID(0, 0), UUOwned<MMCommand>(), 5,
                                         800, {}, 100, 1);
        // A hit box made before the arrow is placed joins it when it is.
        arrow.MakeHitBox({0, 0, 20, 20});
        EXPECT_EQ(arrow.HitBox()->Enclosure(), nullptr);
        Place(arrow);
        EXPECT_EQ(arrow.HitBox()->Enclosure(), &fEnclosure);
        Send({5, 5}, 0);
        EXPECT_EQ(fBar.fCalls, std::vector<bool>{false});
    }
    EXPECT_EQ(fEnclosure.VisualCount(), 0);
    EXPECT_EQ(tavik::MMMouseInterpreter::Current(), nullptr);
    EXPECT_EQ(fBar.fCalls, (std::vector<bool>{false, true}));
}

TEST_F(TavikAnimatedButtonTest, AmbientThreadPostsBetweenItsBoundsButNotInItsFirstStep) {
    auto thread = std::make_unique<tavik::AmbientThread>(Command("idle"), 2000, 5000);
    thread->Activate();
    Tick();
    EXPECT_EQ(Runs("idle"), 0);
    Tick(1999);
    EXPECT_EQ(Runs("idle"), 0);
    // Within 5 seconds of the first step it has posted; then again within
    // 2 to 5 seconds.
    int32_t last = -1;
    for (int ms = 0; ms <= 3001 && fRuns["idle"] == 0; ++ms) Tick(1);
    EXPECT_EQ(fRuns["idle"], 1);
    last = fStage.Now();
    int32_t next = -1;
    for (int ms = 0; ms <= 5001 && fRuns["idle"] == 1; ++ms) {
        Tick(1);
        next = fStage.Now();
    }
    EXPECT_EQ(fRuns["idle"], 2);
    EXPECT_GE(next - last, 2000);
    EXPECT_LE(next - last, 5001);
    thread->Terminate();
    Tick();
}

} // namespace
