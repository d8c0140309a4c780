// The design scene's scroll-bar manager with a real thumb, two arrows and a
// track on a headless stage: walking under a held arrow (turning first when
// the creature faces the other way), paging toward a held track point,
// carrying the thumb with the mouse, the arrows' refresh, and the event table's
// edge cases. The thumb's script places every cue where the manager expects
// it, as the edition's animation scripts do.

#include "zibs/scenes/AnimatedArrowButton.h"
#include "zibs/scenes/AnimatedScrollThumb.h"
#include "zibs/scenes/BaseScene.h"
#include "zibs/scenes/EventManager.h"
#include "zibs/tests/AnimatedPartsFixture.h"

#include "engine/MMEnclosure.h"
#include "engine/MMScene.h"
#include "engine/MMVisual.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

using zibs::AnimatedArrowButton;
using zibs::AnimatedScrollThumb;
using zibs::Box;
using zibs::DSScrollBarEventManager;
using zibs::Pair;
using zibstest::kHeld;
using zibstest::kMove;
using zibstest::kPress;
using zibstest::kRelease;
using zibstest::Script;
using Manager = DSScrollBarEventManager;

// Notes the positions the manager reports (scene event 18).
class RecordingScene : public zibs::BaseScene {
public:
    explicit RecordingScene(MMStage* stage) : BaseScene(stage, kSceneThreadOrder) {}
    void HandleEvent(zibs::EventEnum event, int32_t value) override {
        if (event == Manager::kScenePositionEvent) fPositions.push_back(value);
    }
    std::vector<int32_t> fPositions;
};

// The track runs down from (100, 20) to (100, 120) for values 0 to 1000; the
// thumb grabs a 20 x 10 box below its position; the track's own box is
// wider; the arrows stand right of the track.
constexpr int32_t kRange = 1000;
const Pair kTrackStart(100, 20);
const Pair kTrackEnd(100, 120);
const Box kThumbBox(0, 0, 20, 10);
const Box kTrackBox(100, 20, 120, 130);
constexpr int32_t kBackX = 135, kBackY = 25;
constexpr int32_t kForwardX = 135, kForwardY = 125;

class ScrollBarEventManagerTest : public zibstest::AnimatedPartsFixture {
protected:
    void SetUp() override {
        AnimatedPartsFixture::SetUp();
        if (HasFatalFailure()) return;
        fManager = std::make_unique<Manager>(fStage.get());
        fManager->Activate();
        fRecorder = std::make_unique<RecordingScene>(fStage.get());

        fThumb = new AnimatedScrollThumb(fScene, Load({ThumbScript()}), fManager.get(), kThumbBox, 0, kTrackStart,
                                         kTrackEnd, kRange, 10, 5, 0);
        BindThumbCues();
        fThumb->Goto(1);

        fTrackInterpreter = std::make_unique<zibs::PressDownReleaseEventInterpreter>(
            fStage.get(), fManager.get(), Manager::kTrackPressed, Manager::kTrackDragged, Manager::kTrackReleased);
        fTrack = std::make_unique<MMBoxVisual>(kTrackBox, 2);
        fTrack->SetMouseInterpreter(fTrackInterpreter.get());
        fScene->Enclosure()->AddVisual(fTrack.get());

        const int32_t arrowScript = Load({Looks({1, 2, 4, 5, 6, 7})});
        fBack = MakeArrow(arrowScript, -1, kBackX - 5, kBackY - 5, Manager::kBackPressed, Manager::kBackReleased);
        fForward = MakeArrow(arrowScript, 1, kForwardX - 5, kForwardY - 5, Manager::kForwardPressed,
                             Manager::kForwardReleased);

        // As the design scene builds its bar.
        fManager->SetScene(fRecorder.get());
        fManager->SetThumb(fThumb);
        fManager->SetBackArrow(fBack);
        fManager->SetForwardArrow(fForward);
        fManager->PostEvent(Manager::kRefresh);
        fManager->PostEvent(Manager::kSetPosition, Pair(0, 0), 0);
        Ticks(3);
    }

    void TearDown() override {
        if (fTrack) fScene->Enclosure()->RemoveVisual(fTrack.get());
        fTrack.reset();
        fTrackInterpreter.reset();
        if (fManager) fManager->Terminate();
        fManager.reset();
        fRecorder.reset();
        AnimatedPartsFixture::TearDown();
    }

    // Every sequence the manager plays; the cues its frames post (the
    // manager's contract with the thumb's scripts). Frame 8 (208) is the
    // carried look: it shows 50 ms, then its second frame asks for the
    // carried or dropped look again.
    static Script ThumbScript() {
        Script s;
        s.Layers(1);
        const std::vector<std::pair<int16_t, std::vector<int16_t>>> frames = {
            {1, {}},         {201, {}},       {70, {}},       {71, {}},       {270, {}},      {271, {}},
            {5, {32}},       {205, {32}},     {6, {14}},      {206, {15}},    {9, {12}},      {10, {13}},
            {11, {2}},       {12, {3}},       {20, {20, 4}},  {30, {21, 5}},  {125, {14}},    {40, {22, 6}},
            {52, {23, 7}},   {145, {15}},     {600, {24, 8}}, {603, {25, 9}}, {165, {14}},    {800, {26, 10}},
            {802, {27, 11}}, {185, {15}},
        };
        for (const auto& [label, cues] : frames) {
            s.Frame(label).Place(0, 0).Picture(PictureID(1));
            for (int16_t cue : cues) s.Post(cue);
        }
        s.Frame(8, 50).Place(0, 0).Picture(PictureID(2));
        s.Frame(81).Post(32);
        s.Frame(208, 50).Place(0, 0).Picture(PictureID(2));
        s.Frame(281).Post(32);
        return s;
    }

    void BindThumbCues() {
        const std::pair<int16_t, int32_t> cues[] = {
            {32, 42}, {14, 43}, {15, 43}, {30, 44}, {31, 49}, {26, 58}, {27, 58}, {24, 59}, {25, 59},
            {10, 60}, {11, 60}, {8, 61},  {9, 61},  {34, 62}, {33, 63}, {12, 66}, {13, 67}, {2, 70},
            {3, 71},  {20, 72}, {21, 72}, {4, 73},  {5, 73},  {22, 74}, {23, 74}, {6, 75},  {7, 75},
        };
        for (const auto& [cue, kind] : cues) {
            fThumb->SetCommand(cue, zibs::EventManager::MakeEventCommand(fStage.get(), kind, fManager.get()));
        }
    }

    AnimatedArrowButton* MakeArrow(int32_t script, int32_t value, int32_t x, int32_t y, int32_t press,
                                   int32_t release) {
        auto* arrow = new AnimatedArrowButton(fScene, 1, value, 0, 0, script, 20, true, 800, {}, 100, 1);
        MMStageBase* stage = fStage.get();
        arrow->SetPressCommand(zibs::EventManager::MakeEventCommand(stage, press, fManager.get()));
        arrow->SetReleaseCommand(zibs::EventManager::MakeEventCommand(stage, release, fManager.get()));
        arrow->SetEnterCommand(zibs::EventManager::MakeEventCommand(stage, Manager::kArrowEntered, fManager.get()));
        arrow->SetLeaveCommand(zibs::EventManager::MakeEventCommand(stage, Manager::kArrowLeft, fManager.get()));
        arrow->SetOffset(UUDelta(x, y));
        arrow->Goto(1);
        return arrow;
    }

    void Post(int32_t kind, int32_t value = 0, Pair point = Pair(0, 0)) {
        fManager->PostEvent(kind, point, value);
        Ticks(2);
    }
    void SetPosition(int32_t value) { Post(Manager::kSetPosition, value); }
    // Lets the stage clock run on by the milliseconds, a tick at a time.
    void RunFor(int32_t ms) {
        for (int32_t t = 0; t < ms; t += 10) {
            animationstage::gClock += 10;
            fStage->Tick();
        }
    }
    // The thumb stands where its value puts it.
    void ExpectThumbAtPosition() {
        EXPECT_EQ(fThumb->Anchor(), fThumb->PositionForValue(fManager->GetPosition()));
        EXPECT_EQ(fThumb->GetThumbBox(), kThumbBox + (fThumb->Anchor() - Pair(0, 0)));
    }

    std::unique_ptr<Manager> fManager;
    std::unique_ptr<RecordingScene> fRecorder;
    std::unique_ptr<zibs::PressDownReleaseEventInterpreter> fTrackInterpreter;
    std::unique_ptr<MMBoxVisual> fTrack;
    AnimatedScrollThumb* fThumb = nullptr; // the scene's molecules
    AnimatedArrowButton* fBack = nullptr;
    AnimatedArrowButton* fForward = nullptr;
};

} // namespace

TEST_F(ScrollBarEventManagerTest, AtZeroTheBackArrowIsDisabledAndTheForwardArrowWalksTheThumb) {
    EXPECT_FALSE(fBack->IsEnabled());
    EXPECT_EQ(Shown(fBack), 7);
    EXPECT_TRUE(fForward->IsEnabled());
    EXPECT_EQ(fRecorder->fPositions, std::vector<int32_t>{0});

    Send(kForwardX, kForwardY, kMove);
    Send(kForwardX, kForwardY, kPress);
    Ticks(2);
    EXPECT_TRUE(fManager->IsForwardHeld());
    EXPECT_TRUE(fForward->IsLatched());
    EXPECT_EQ(Shown(fForward), 5);
    EXPECT_EQ(fManager->GetMode(), Manager::kWalkingForward);
    EXPECT_EQ(fManager->GetHoverCount(), 1);

    Ticks(10); // the held mouse keeps the walk going, 10 per cue
    const int32_t walked = fManager->GetPosition();
    EXPECT_GT(walked, 0);
    EXPECT_EQ(walked % 10, 0);
    EXPECT_TRUE(fBack->IsEnabled()); // refreshed once it could scroll back
    EXPECT_EQ(Shown(fBack), 1);
    ExpectThumbAtPosition();

    Send(kForwardX, kForwardY, kRelease);
    Ticks(10);
    EXPECT_FALSE(fManager->IsForwardHeld());
    EXPECT_FALSE(fForward->IsLatched());
    EXPECT_EQ(Playing(fForward), 2); // released with the mouse over it
    EXPECT_EQ(Playing(fThumb), 1);   // the walk ended at rest
    EXPECT_EQ(fManager->GetMode(), Manager::kIdle);
    const int32_t stopped = fManager->GetPosition();
    EXPECT_LE(stopped - walked, 30);
    Ticks(5);
    EXPECT_EQ(fManager->GetPosition(), stopped);
    EXPECT_EQ(fRecorder->fPositions.back(), stopped);
    ExpectThumbAtPosition();

    Send(kForwardX + 50, kForwardY, kMove);
    Ticks(2);
    EXPECT_EQ(fManager->GetHoverCount(), 0);
}

TEST_F(ScrollBarEventManagerTest, TheBackArrowTurnsTheThumbFirstAndTheWalkStopsAtZeroNotBelow) {
    SetPosition(25);
    ASSERT_TRUE(fBack->IsEnabled());
    ASSERT_TRUE(fManager->IsFacingForward());

    Send(kBackX, kBackY, kPress);
    Ticks(2);
    EXPECT_TRUE(fManager->IsBackHeld());
    Ticks(12);
    EXPECT_FALSE(fManager->IsFacingForward()); // turned (sequence 11, cue 2)
    EXPECT_EQ(fManager->GetPosition(), 0);     // 25, 15, 5, then 0
    EXPECT_EQ(fRecorder->fPositions, (std::vector<int32_t>{0, 25, 15, 5, 0}));

    // Held at the start, the creature keeps trying; let go, it rests.
    Send(kBackX, kBackY, kRelease);
    Ticks(6);
    EXPECT_FALSE(fManager->IsBackHeld());
    EXPECT_FALSE(fBack->IsLatched());
    EXPECT_EQ(fManager->GetMode(), Manager::kIdle);
    EXPECT_EQ(Playing(fThumb), 201); // at rest, facing back
    EXPECT_EQ(fManager->GetPosition(), 0);
    ExpectThumbAtPosition();
}

TEST_F(ScrollBarEventManagerTest, PressingTheTrackBelowThePagesForwardUntilTheThumbCoversThePoint) {
    Send(110, 100, kPress);
    Ticks(1);
    EXPECT_TRUE(fManager->IsTrackHeld());
    EXPECT_EQ(fManager->GetMode(), Manager::kPagingForward);
    Ticks(20);
    EXPECT_EQ(fManager->GetMode(), Manager::kIdle);
    // Pages of 125 until the thumb, 10 high, covers y = 100.
    EXPECT_EQ(fManager->GetPosition(), 750);
    EXPECT_EQ(fThumb->GetThumbBox(), Box(100, 95, 120, 105));
    EXPECT_EQ(Playing(fThumb), 1);
    Send(110, 100, kRelease);
    Ticks(2);
    EXPECT_FALSE(fManager->IsTrackHeld());
    EXPECT_EQ(fManager->GetPosition(), 750);
}

TEST_F(ScrollBarEventManagerTest, PressingTheTrackAboveTurnsTheThumbThenPagesBackToTheStart) {
    SetPosition(kRange);
    ASSERT_FALSE(fForward->IsEnabled());
    Send(110, 25, kPress); // where the thumb stands at 0
    Ticks(30);
    EXPECT_EQ(fManager->GetMode(), Manager::kIdle);
    EXPECT_FALSE(fManager->IsFacingForward()); // turned (sequence 9, cue 12)
    EXPECT_EQ(fManager->GetPosition(), 0);
    EXPECT_EQ(Playing(fThumb), 201); // stopped over the point (sequence 185)
    EXPECT_TRUE(fForward->IsEnabled());
    EXPECT_FALSE(fBack->IsEnabled());
    Send(110, 25, kRelease);
    Ticks(2);
}

TEST_F(ScrollBarEventManagerTest, TheCarriedThumbFollowsTheMouseAndRestsWhenDropped) {
    Send(110, 25, kPress); // on the thumb's grab box, which lies over the track
    Ticks(2);
    EXPECT_TRUE(fManager->IsThumbDragged());
    EXPECT_FALSE(fManager->IsTrackHeld());
    EXPECT_TRUE(fThumb->IsDragging());
    EXPECT_TRUE(fManager->IsBusy());
    EXPECT_EQ(fManager->GetMode(), Manager::kCarried);
    EXPECT_EQ(Playing(fThumb), 8); // the carried look

    Send(110, 75, kHeld); // grabbed 5 below its position: the thumb goes to y 70
    Ticks(2);
    EXPECT_EQ(fManager->GetPosition(), 500);
    ExpectThumbAtPosition();
    Send(300, 400, kHeld); // far past the end: clamped to the range
    Ticks(2);
    EXPECT_EQ(fManager->GetPosition(), kRange);
    EXPECT_FALSE(fForward->IsEnabled());

    Send(300, 400, kRelease);
    Ticks(1);
    EXPECT_FALSE(fManager->IsThumbDragged());
    RunFor(100); // the carried look asks again and gets the dropped one
    Ticks(3);
    EXPECT_EQ(fManager->GetMode(), Manager::kIdle);
    EXPECT_EQ(Playing(fThumb), 1);
    EXPECT_FALSE(fManager->IsBusy());
    EXPECT_EQ(fManager->GetPosition(), kRange);
}

TEST_F(ScrollBarEventManagerTest, PositionChangesOfTheCuesAreClampedAndRounded) {
    struct Case {
        const char* name;
        int32_t position, step, kind;
        int32_t expected;
    };
    const Case cases[] = {
        {"forward walk", 400, 100, Manager::kWalkForwardCue, 410},
        {"backward walk at 5 stops at 0", 5, 100, Manager::kWalkBackCue, 0},
        {"forward walk near the end stops at the range", kRange - 5, 100, Manager::kWalkForwardCue, kRange},
        {"a step of 15 walks 2", 400, 15, Manager::kWalkForwardCue, 402},
        {"a step of 14 walks 1", 400, 14, Manager::kWalkBackCue, 399},
        {"no walk back at 0", 0, 100, Manager::kWalkBackCue, 0},
        {"no walk forward at the end", kRange, 100, Manager::kWalkForwardCue, kRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPosition(c.position);
        Post(Manager::kSetStep, c.step);
        EXPECT_EQ(fManager->GetStep(), c.step);
        Post(c.kind);
        EXPECT_EQ(fManager->GetPosition(), c.expected);
        ExpectThumbAtPosition();
    }
}

TEST_F(ScrollBarEventManagerTest, APageCueNeedsTheTrackPointBeyondTheThumbAndStopsAtZero) {
    SetPosition(100);                                  // the thumb covers y 30 to 40
    Post(Manager::kTrackDragged, 0, Pair(110, 35));    // on the thumb
    Post(Manager::kPageBackCue);
    EXPECT_EQ(fManager->GetPosition(), 100);
    Post(Manager::kTrackDragged, 0, Pair(110, 5));     // above it
    Post(Manager::kPageForwardCue);                    // not below: nothing
    EXPECT_EQ(fManager->GetPosition(), 100);
    EXPECT_EQ(fManager->GetPage(), 125);
    Post(Manager::kPageBackCue);
    EXPECT_EQ(fManager->GetPosition(), 0);
    Post(Manager::kSetPage, 300);
    Post(Manager::kTrackDragged, 0, Pair(110, 100));
    Post(Manager::kPageForwardCue);
    EXPECT_EQ(fManager->GetPosition(), 300);
}

TEST_F(ScrollBarEventManagerTest, TheIdleThumbFidgetsOnlyWhenNothingElseGoesOn) {
    Post(Manager::kArrowEntered);
    Post(Manager::kAmbient);
    EXPECT_EQ(Playing(fThumb), 1); // the mouse is over an arrow
    Post(Manager::kArrowLeft);
    Post(Manager::kAmbient);
    const int32_t fidget = Playing(fThumb);
    EXPECT_TRUE(fidget == 70 || fidget == 71) << fidget;

    fBack->ShowPressed(); // a latched arrow makes the bar busy
    EXPECT_TRUE(fManager->IsBusy());
    fThumb->Goto(1);
    Post(Manager::kAmbient);
    EXPECT_EQ(Playing(fThumb), 1);
}

TEST_F(ScrollBarEventManagerTest, DraggingOutsideTheCarriedModeOnlyNotesThePoint) {
    SetPosition(300);
    Post(Manager::kThumbDragged, 0, Pair(110, 90));
    EXPECT_EQ(fManager->GetDragPoint(), Pair(110, 90));
    EXPECT_EQ(fManager->GetPosition(), 300);
    EXPECT_EQ(fManager->GetMode(), Manager::kIdle);
}

TEST_F(ScrollBarEventManagerTest, DisablingTheBarDisablesBothArrowsAndReturnsToZero) {
    SetPosition(500);
    ASSERT_TRUE(fBack->IsEnabled());
    ASSERT_TRUE(fForward->IsEnabled());
    Post(Manager::kDisableAll);
    EXPECT_FALSE(fBack->IsEnabled());
    EXPECT_FALSE(fForward->IsEnabled());
    EXPECT_EQ(Shown(fForward), 7);
    EXPECT_EQ(fManager->GetPosition(), 0);
}

TEST_F(ScrollBarEventManagerTest, UnusedKindsAndPartlessEventsChangeNothing) {
    SetPosition(300);
    Post(Manager::kThumbPressed, 0, Pair(0, 0)); // mark the state: dragged
    Post(Manager::kThumbReleased);
    const int32_t mode = fManager->GetMode();
    for (int32_t kind : {11, 12, 13, 23, 30, 40, 45, 46, 47, 48, 53, 99, -1}) {
        Post(kind);
    }
    EXPECT_EQ(fManager->GetPosition(), 300);
    EXPECT_EQ(fManager->GetMode(), mode);
    EXPECT_EQ(fManager->GetHoverCount(), 0);

    fThumb->Goto(1);
    fManager->SetThumb(nullptr);
    EXPECT_FALSE(fManager->CanScrollBack());
    EXPECT_FALSE(fManager->CanScrollForward());
    EXPECT_FALSE(fManager->IsBusy());
    Post(Manager::kWalkBackGoOn);
    Post(Manager::kWalkBackCue);
    Post(Manager::kAmbient);
    EXPECT_EQ(Playing(fThumb), 1);
    EXPECT_EQ(fManager->GetPosition(), 300);
    Post(Manager::kThumbToRest); // mode 0 and refresh, thumb or not
    EXPECT_EQ(fManager->GetMode(), Manager::kIdle);
    EXPECT_FALSE(fBack->IsEnabled());
    EXPECT_FALSE(fForward->IsEnabled());
}

TEST_F(ScrollBarEventManagerTest, AReleaseWithNoArrowToShowRefreshesTheArrows) {
    SetPosition(500);
    fForward->SetEnabled(false, false);
    fManager->SetBackArrow(nullptr);
    Post(Manager::kBackPressed);
    EXPECT_TRUE(fManager->IsBackHeld());
    Post(Manager::kBackReleased); // no back arrow: a refresh re-enables the forward one
    EXPECT_FALSE(fManager->IsBackHeld());
    EXPECT_TRUE(fForward->IsEnabled());
    EXPECT_EQ(Shown(fForward), 1);
    fManager->SetBackArrow(fBack);

    // At the end the forward arrow's release shows nothing and refreshes:
    // the arrow, no longer held, is disabled.
    SetPosition(kRange);
    Post(Manager::kForwardPressed);
    EXPECT_FALSE(fForward->IsLatched()); // nothing to scroll: no pressed look
    Post(Manager::kForwardReleased);
    EXPECT_FALSE(fManager->IsForwardHeld());
    EXPECT_FALSE(fForward->IsEnabled());
    EXPECT_EQ(Shown(fForward), 7);
}
