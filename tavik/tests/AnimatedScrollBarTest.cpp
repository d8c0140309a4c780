// Edition Tavik's animated scroll bars on the first-generation engine: the
// title bar's state table under event sequences, idling on a hand clock,
// values and steps, and the butterfly bar's flight. The thumb's animation
// shows picture 0 on layer 0 and, on layer 1, picture 1 moved right by the
// number of the animation playing, so the animation reads back from the
// layer's offset.

#include "tavik/scenes/AnimatedScrollBar.h"
#include "tavik/scenes/BaseScene.h"
#include "tavik/scenes/ButterflyScrollBar.h"
#include "tavik/tests/ItemFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace itemfixture;
using tavik::AnimatedScrollBar;
using tavik::ButterflyScrollBar;

// Track (100, 200) - (330, 220): the thumb travels x 100 to 330 (230 units,
// a step of 10 at speed 1), or y 200 to 220 on the butterfly's axis.
constexpr MMShortBox kTrack{100, 200, 330, 220};
constexpr int16_t kThumbWidth = 20;

// The animations of the thumb: each label shows the two frames and ends;
// labels 20 and 28 (walking toward the maximum) post cue 4 after their
// frames.
std::vector<AnimationRow> ThumbScript(const std::vector<int16_t>& labels) {
    std::vector<AnimationRow> rows;
    for (int16_t label : labels) {
        rows.push_back(Label(label));
        rows.push_back(Frame(0, static_cast<int16_t>(Pic(0)), 0, 0, 0));
        rows.push_back(Frame(1, static_cast<int16_t>(Pic(1)), label, 100, 50));
        if (label == 20 || label == 28) rows.push_back(Cue(4));
        rows.push_back(End());
    }
    return rows;
}

std::vector<AnimationRow> ArrowScript() {
    std::vector<AnimationRow> rows;
    for (int16_t label : {1, 5, 6, 7}) {
        rows.push_back(Label(label));
        rows.push_back(Frame(0, static_cast<int16_t>(Pic(0)), 0, 0, 100));
        rows.push_back(End());
    }
    return rows;
}

void PutTag(std::vector<uint8_t>& rows, uint16_t tag, std::initializer_list<int16_t> values) {
    std::vector<uint8_t> row;
    tavik::PutU16(row, tag);
    for (int16_t v : values) tavik::PutU16(row, static_cast<uint16_t>(v));
    row.resize(10, 0);
    rows.insert(rows.end(), row.begin(), row.end());
}

void PutLong(std::vector<uint8_t>& rows, uint16_t tag, int32_t value) {
    std::vector<uint8_t> row;
    tavik::PutU16(row, tag);
    tavik::PutU32(row, static_cast<uint32_t>(value));
    row.resize(10, 0);
    rows.insert(rows.end(), row.begin(), row.end());
}

// Records the scene events it gets.
class Owner : public tavik::BaseScene {
public:
    Owner() : BaseScene(kSceneThreadOrder) {}
    void HandleEvent(tavik::EventEnum event, int32_t value) override { fEvents.emplace_back(event, value); }
    std::vector<std::pair<int32_t, int32_t>> fEvents;
};

class AnimatedScrollBarTest : public ItemTest {
protected:
    // Script file 0: thumb (0), forward arrow (1), back arrow (2), the bar's
    // entry (3) with the axis given.
    void WriteBar(int32_t axis, int16_t startX, int16_t startY, const std::vector<int16_t>& labels) {
        tavik::MMScriptLoader::CloseAll();
        std::vector<uint8_t> rows;
        PutTag(rows, 0, {static_cast<int16_t>(tavik::MakeFirstGenID(0, 0))});
        PutTag(rows, 1, {static_cast<int16_t>(tavik::MakeFirstGenID(0, 1))});
        PutTag(rows, 2, {static_cast<int16_t>(tavik::MakeFirstGenID(0, 2))});
        PutLong(rows, 5, 40);
        PutLong(rows, 6, axis);
        PutTag(rows, 7, {kTrack.left, kTrack.top, kTrack.right, kTrack.bottom});
        PutTag(rows, 8, {startX, startY});
        PutLong(rows, 9, kThumbWidth);
        PutLong(rows, 10, 0);
        PutLong(rows, 15, 500);
        PutLong(rows, 16, 3000);
        PutLong(rows, 17, 2000);
        PutLong(rows, 18, 4000);
        PutLong(rows, 19, 2);
        PutTag(rows, 21, {60, 200, 90, 220});
        PutTag(rows, 22, {340, 200, 370, 220});
        ASSERT_TRUE(tavik::WriteFirstGenFile(
            fFolder, "bar.mms", tavik::kFirstGenScriptKind, 0,
            {tavik::BuildAnimationEntry(ThumbScript(labels)), tavik::BuildAnimationEntry(ArrowScript()),
             tavik::BuildAnimationEntry(ArrowScript()), tavik::BuildScriptEntry(10, rows, "")}));
        ASSERT_TRUE(tavik::MMScriptLoader::Open(fFolder, "bar.mms"));
        AnimatedScrollBar::SetSharedFacingMax(true);
        fOwner = std::make_unique<Owner>();
        fOwner->Start(&fEnclosure);
    }
    void TearDown() override {
        fBar.reset();
        if (fOwner) fOwner->Stop();
        fOwner.reset();
        ItemTest::TearDown();
    }
    AnimatedScrollBar& MakeBar(const std::vector<int16_t>& labels = kAllLabels) {
        WriteBar(1, kTrack.left, kTrack.top, labels);
        fBar = std::make_unique<AnimatedScrollBar>(tavik::MakeFirstGenID(0, 3), fOwner.get(),
                                                   &tavik::kTitleScrollBarTransitions);
        fBar->Start();
        fBar->Activate();
        Tick();
        return *fBar;
    }
    ButterflyScrollBar& MakeButterfly() {
        WriteBar(0, kTrack.left, kTrack.top, kAllLabels);
        auto bar = std::make_unique<ButterflyScrollBar>(tavik::MakeFirstGenID(0, 3), fOwner.get());
        ButterflyScrollBar& b = *bar;
        fBar = std::move(bar);
        b.Start();
        b.Activate();
        Tick();
        return b;
    }
    // The animation the thumb plays (layer 1's offset).
    int16_t Playing() {
        Tick();
        return fBar->Thumb()->LayerVisual(1)->Offset().x;
    }
    void Event(int32_t kind, MMShortPoint p = {0, 0}) { fBar->HandleEventKind(kind, p, 0); }

    static inline const std::vector<int16_t> kAllLabels = {1,  4,  5,  6,  8,  11, 12,  20,  28,  40,  48,  50,
                                                           60, 65, 70, 71, 80, 85, 99, 165, 185, 201, 205, 206,
                                                           208, 270, 271, 299};
    std::unique_ptr<Owner> fOwner;
    std::unique_ptr<AnimatedScrollBar> fBar;
};

TEST_F(AnimatedScrollBarTest, EventSequencesFollowTheTransitionTable) {
    constexpr MMShortPoint kOnThumb{105, 205};
    struct Case {
        const char* what;
        int32_t start;                 // the thumb's starting value
        std::vector<std::pair<int32_t, int16_t>> events; // kind, point x (y 205)
        int32_t state;
        int16_t animation;
        bool forwardHeld;
    };
    const std::vector<Case> cases = {
        {"forward arrow starts walking", 0, {{0, 0}}, 14, 20, true},
        {"held arrow walks on", 0, {{0, 0}, {14, 0}}, 15, 28, true},
        {"released arrow comes to rest", 0, {{0, 0}, {1, 0}, {14, 0}}, 0, 1, false},
        {"back arrow at the minimum is refused", 0, {{2, 0}}, 1, 1, false},
        {"forward arrow at the maximum is refused", 15000, {{0, 0}}, 1, 1, false},
        {"back arrow turns the thumb", 7500, {{2, 0}}, 27, 11, false},
        {"turned, it walks back while held", 7500, {{2, 0}, {12, 0}}, 16, 40, false},
        {"released, it rests facing back", 7500, {{2, 0}, {12, 0}, {3, 0}, {16, 0}}, 2, 201, false},
        {"track press beyond the thumb tracks", 0, {{4, 300}}, 18, 80, false},
        {"track press at the minimum end is refused", 0, {{4, 102}}, 1, 1, false},
        {"grabbing faces the thumb's way", 0, {{6, 105}}, 22, 5, false},
        {"dragging back turns the thumb", 15000, {{6, 335}, {8, 300}}, 23, 208, false},
        {"dragging on again turns it back", 15000, {{6, 335}, {8, 300}, {8, 320}}, 22, 8, false},
        {"letting go after a drag", 15000, {{6, 335}, {8, 300}, {7, 300}}, 25, 206, false},
        {"walking into the maximum end bumps", 15000, {{14, 0}}, 28, 299, false},
        {"leaving the bump", 15000, {{14, 0}, {33, 0}}, 31, 1, false},
        {"a -1 entry gives state 1", 0, {{12, 0}}, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnimatedScrollBar& bar = MakeBar();
        bar.SetValue(c.start);
        for (const auto& [kind, x] : c.events) Event(kind, {x != 0 ? x : kOnThumb.x, kOnThumb.y});
        EXPECT_EQ(bar.BarState(), c.state);
        EXPECT_EQ(Playing(), c.animation);
        EXPECT_EQ(bar.ForwardHeld(), c.forwardHeld);
        fBar.reset();
        fOwner->Stop();
    }
}

TEST_F(AnimatedScrollBarTest, BumpDisablesTheEndAndLeavingEnablesAgain) {
    AnimatedScrollBar& bar = MakeBar();
    bar.SetValue(15000);
    Event(14);
    ASSERT_EQ(bar.BarState(), 28);
    EXPECT_FALSE(bar.ForwardArrow()->IsEnabled());
    EXPECT_FALSE(bar.BackArrow()->IsEnabled());
    EXPECT_FALSE(bar.Thumb()->IsEnabled());
    EXPECT_TRUE(bar.ForwardArrow()->DisabledLookFlag());
    EXPECT_FALSE(bar.TrackInterpreter()->IsEnabled());
    // A press of the forward arrow while the bump is pending moves nothing.
    Event(0);
    EXPECT_FALSE(bar.ForwardHeld());
    Event(32); // the bump's last cue: turn toward the minimum
    EXPECT_EQ(bar.BarState(), 29);
    EXPECT_TRUE(bar.BackArrow()->IsEnabled());
    EXPECT_FALSE(bar.ForwardArrow()->IsEnabled());
    EXPECT_TRUE(bar.Thumb()->IsEnabled());
    EXPECT_TRUE(bar.TrackInterpreter()->IsEnabled());
    EXPECT_EQ(bar.Facing(), -1);
}

TEST_F(AnimatedScrollBarTest, MouseAndCuesReachTheBarThroughItsQueue) {
    AnimatedScrollBar& bar = MakeBar();
    // The forward arrow's hit box: the press command posts event 0.
    EXPECT_TRUE(Send({350, 210}, kPressFlags));
    Tick();
    Tick();
    EXPECT_EQ(bar.BarState(), 14);
    EXPECT_TRUE(bar.ForwardHeld());
    // Walking: the walking animations post cue 4 (event 14): held, the
    // thumb walks on; released, it comes to rest.
    Tick(60);
    Tick();
    EXPECT_EQ(bar.BarState(), 15);
    Send({350, 210}, kReleaseFlags);
    for (int i = 0; i < 4; ++i) Tick(60);
    EXPECT_EQ(bar.BarState(), 1);
    EXPECT_FALSE(bar.ForwardHeld());
    // The track: a press beyond the thumb starts tracking.
    Send({300, 210}, kPressFlags);
    Tick();
    Tick();
    EXPECT_TRUE(bar.Tracking());
    EXPECT_EQ(bar.BarState(), 18);
    Send({300, 210}, kReleaseFlags);
    Tick();
    Tick();
    EXPECT_FALSE(bar.Tracking());
}

TEST_F(AnimatedScrollBarTest, IdlesAfterTenQuietSeconds) {
    AnimatedScrollBar& bar = MakeBar();
    auto idleAfter = [&](uint32_t ms) {
        Tick(ms);
        const int16_t before = Playing();
        Event(AnimatedScrollBar::kAmbientTick);
        const int16_t after = Playing();
        return after != before ? after : int16_t(0);
    };
    EXPECT_EQ(idleAfter(10000), 0); // exactly ten seconds: not yet
    const int16_t idle = idleAfter(1);
    EXPECT_TRUE(idle == 70 || idle == 71) << idle;
    // A click resets the quiet time.
    Event(AnimatedScrollBar::kForwardReleased);
    EXPECT_EQ(idleAfter(5000), 0);
    // The mouse on an arrow (or the thumb) holds the idling off.
    Tick(6000);
    bar.ForwardArrow()->MouseEntered();
    EXPECT_FALSE(bar.IdleAllowed());
    EXPECT_EQ(idleAfter(0), 0);
    bar.ForwardArrow()->MouseLeaving();
    bar.Thumb()->Restart(1);
    const int16_t again = idleAfter(0);
    EXPECT_TRUE(again == 70 || again == 71) << again;
    // Hidden: no idling until shown.
    bar.HidePart(true);
    EXPECT_TRUE(bar.IsPartHidden());
    EXPECT_FALSE(bar.IdleAllowed());
    bar.HidePart(false);
    EXPECT_TRUE(bar.IdleAllowed());
    // Not at rest (walking): no idling.
    Event(AnimatedScrollBar::kForwardPressed);
    Tick(10001);
    EXPECT_EQ(idleAfter(0), 0);
}

TEST_F(AnimatedScrollBarTest, ValuesMapToThumbPositions) {
    AnimatedScrollBar& bar = MakeBar();
    EXPECT_EQ(bar.Value(), 0);
    bar.SetValue(15000);
    EXPECT_EQ(bar.ThumbPosition().x, 330);
    EXPECT_EQ(bar.Value(), 15000);
    ASSERT_FALSE(fOwner->fEvents.empty());
    EXPECT_EQ(fOwner->fEvents.back(), std::make_pair(19, 15000));
    EXPECT_FALSE(bar.ForwardArrow()->IsEnabled());
    EXPECT_TRUE(bar.BackArrow()->IsEnabled());
    bar.SetValue(7500);
    EXPECT_EQ(bar.ThumbPosition().x, 215);
    EXPECT_EQ(bar.Value(), 7500);
    // Outside the range: nothing moves, nothing is reported.
    const size_t reports = fOwner->fEvents.size();
    bar.SetValue(-100);
    EXPECT_EQ(bar.ThumbPosition().x, 215);
    EXPECT_EQ(fOwner->fEvents.size(), reports);
    bar.SetValue(0);
    EXPECT_FALSE(bar.BackArrow()->IsEnabled());
    EXPECT_TRUE(bar.ForwardArrow()->IsEnabled());
    // A step at speed 3 is 230 / 23 / 3 = 3.33 units.
    bar.Thumb()->Step(1, 3);
    EXPECT_EQ(bar.ThumbPosition().x, 103);
    EXPECT_EQ(bar.ReportedValue(), 217);
    bar.Thumb()->Step(1, 3);
    EXPECT_EQ(bar.ThumbPosition().x, 107);
    // The step grid: x 107 lies nearest 110 (one step of 10).
    EXPECT_EQ(bar.SnapToStep({0, 9}).x, 110);
    EXPECT_EQ(bar.SnapToStep({0, 9}).y, 9);
    EXPECT_EQ(bar.ClampToMin({50, 0}).x, 100);
    EXPECT_EQ(bar.ClampToMax({400, 0}).x, 330);
    // The steps kept for the owner.
    EXPECT_EQ(bar.ArrowStep(), 500);
    EXPECT_FALSE(bar.SetArrowStep(15001));
    EXPECT_EQ(bar.ArrowStep(), 500);
    EXPECT_TRUE(bar.SetPageStep(15000));
    EXPECT_EQ(bar.PageStep(), 15000);
    // Queued: event 36 sets the value.
    bar.PostEvent(AnimatedScrollBar::kSetValue, {0, 0}, 15000);
    Tick();
    EXPECT_EQ(bar.ThumbPosition().x, 330);
}

TEST_F(AnimatedScrollBarTest, ButterflyStepsForRowsThatDoNotFit) {
    struct Case {
        int32_t rows;
        int32_t arrow;
        int32_t page;
    };
    for (const Case& c : std::vector<Case>{{0, 15000, 15000}, {5, 3001, 9000}, {3, 5001, 15000},
                                          {1, 15000, 15000}, {2, 7501, 15000}, {15000, 2, 3}}) {
        SCOPED_TRACE(c.rows);
        int32_t arrow = 0;
        int32_t page = 0;
        ButterflyScrollBar::StepsForRows(c.rows, arrow, page);
        EXPECT_EQ(arrow, c.arrow);
        EXPECT_EQ(page, c.page);
    }
}

TEST_F(AnimatedScrollBarTest, ButterflyFliesDownWhileTheArrowIsHeld) {
    ButterflyScrollBar& bar = MakeButterfly();
    Event(AnimatedScrollBar::kForwardPressed);
    EXPECT_TRUE(bar.ForwardHeld());
    std::vector<int16_t> ys;
    for (int i = 0; i < 8 && bar.ForwardHeld(); ++i) {
        Event(27); // wing beat
        ys.push_back(bar.ThumbPosition().y);
    }
    EXPECT_EQ(ys, (std::vector<int16_t>{204, 208, 212, 216, 220}));
    EXPECT_FALSE(bar.ForwardHeld());
    EXPECT_TRUE(bar.ForwardArrow()->DisabledLookFlag());
    EXPECT_FALSE(bar.ForwardArrow()->IsEnabled());
    EXPECT_EQ(bar.ReportedValue(), 15000);
    // Back up, holding the back arrow: no idling while held, even after ten
    // seconds.
    Event(AnimatedScrollBar::kBackPressed);
    Tick(10001);
    const int16_t before = Playing();
    Event(AnimatedScrollBar::kAmbientTick);
    EXPECT_EQ(Playing(), before);
    Event(27);
    EXPECT_EQ(bar.ThumbPosition().y, 216);
    Event(AnimatedScrollBar::kBackReleased);
    Tick(10001);
    Event(AnimatedScrollBar::kAmbientTick);
    const int16_t idle = Playing();
    EXPECT_TRUE(idle == 70 || idle == 71) << idle;
}

TEST_F(AnimatedScrollBarTest, ButterflyTakesOffOncePerFlight) {
    ButterflyScrollBar& bar = MakeButterfly();
    // A drag, then a track press below the thumb takes off (80).
    Event(AnimatedScrollBar::kThumbGrabbed, {105, 205});
    Event(AnimatedScrollBar::kThumbDragged, {105, 207});
    EXPECT_TRUE(bar.Dragging());
    EXPECT_EQ(bar.ThumbPosition().y, 202);
    Event(AnimatedScrollBar::kThumbLetGo, {105, 207});
    EXPECT_FALSE(bar.Dragging());
    Event(AnimatedScrollBar::kTrackPressed, {105, 260});
    EXPECT_EQ(Playing(), 80);
    EXPECT_EQ(bar.ThumbPosition().y, 209);
    EXPECT_FALSE(bar.MayTakeOffForward());
    // Still flying: a second press does not take off again.
    Event(AnimatedScrollBar::kTrackReleased);
    bar.Thumb()->PlayIfPresent(20);
    Event(AnimatedScrollBar::kTrackPressed, {105, 260});
    EXPECT_EQ(Playing(), 20);
    EXPECT_EQ(bar.ThumbPosition().y, 216);
    // Flying on along the track until the end.
    Event(29);
    EXPECT_EQ(bar.ThumbPosition().y, 223);
    Event(29);
    EXPECT_TRUE(bar.ForwardArrow()->DisabledLookFlag());
    EXPECT_TRUE(bar.MayTakeOffForward());
}

} // namespace
