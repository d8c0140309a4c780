// The scroll thumb's mapping between values and track positions, its grab box
// and the press-drag-release interpreter that reports to a manager, and the
// ambient thread's timing.

#include "zibs/scenes/AnimatedScrollThumb.h"
#include "zibs/scenes/EventManager.h"
#include "zibs/tests/AnimatedPartsFixture.h"

#include "engine/MMEnclosure.h"
#include "foundation/MMCommand.h"
#include "foundation/tests/FakeStage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using zibs::AnimatedScrollThumb;
using zibs::Box;
using zibs::EventHandle;
using zibs::Pair;
using zibstest::kHeld;
using zibstest::kMove;
using zibstest::kPress;
using zibstest::kRelease;

// Notes the events it handles: kind and point.
class RecordingManager : public zibs::EventManager {
public:
    using EventManager::EventManager;
    // Copies kind and point out of the event, so the list does not depend on how long the handle
    // stays valid.
    void HandleEvent(EventHandle event) override { fEvents.push_back({event->kind, event->point}); }
    struct Entry {
        int32_t kind;
        Pair point;
        // Needed to compare whole event lists, order included, with one EXPECT_EQ.
        friend bool operator==(const Entry& a, const Entry& b) { return a.kind == b.kind && a.point == b.point; }
    };
    std::vector<Entry> fEvents;
};

// Gives each test an active manager that records what a thumb reports, and a script with the
// single look 1. Thumbs are made per test by MakeThumb, since track and range differ.
class ScrollThumbTest : public zibstest::AnimatedPartsFixture {
protected:
    void SetUp() override {
        AnimatedPartsFixture::SetUp();
        if (HasFatalFailure()) return;
        fManager = std::make_unique<RecordingManager>(fStage.get());
        fManager->Activate();
        fScript = Load({Looks({1})});
    }
    void TearDown() override {
        // The manager may be missing if SetUp stopped early. It was built on the stage, so it is
        // terminated and released before the base fixture is torn down.
        if (fManager) fManager->Terminate();
        fManager.reset();
        AnimatedPartsFixture::TearDown();
    }

    // Makes a thumb with a 20 x 10 grab box, layer offset 10 and caller value 77, then plays
    // sequence 1 for a tick so that its look is on the stage.
    AnimatedScrollThumb* MakeThumb(Pair start, Pair end, int32_t range, int32_t initial = 0) {
        auto* thumb = new AnimatedScrollThumb(fScene, fScript, fManager.get(), Box(0, 0, 20, 10), initial, start,
                                              end, range, 10, 5, 77);
        thumb->Goto(1);
        fStage->Tick();
        return thumb;
    }

    std::unique_ptr<RecordingManager> fManager;
    int32_t fScript = 0;
};

} // namespace

TEST_F(ScrollThumbTest, ValuesMapToTrackPositionsRoundingHalvesUp) {
    struct Case {
        const char* name;
        Pair start, end;
        int32_t range, value;
        Pair position;
    };
    // Each axis is start + (end - start) * value / range, rounded by itself. On a track of length
    // 3 with range 10, value 1 gives 0.3 and so 0, while value 5 gives 1.5 and so 2. With both
    // axes, 10 * 1 / 4 = 2.5 becomes 3 and 40 * 1 / 4 is exactly 10. A range of 0 can't be divided
    // by, so the start is returned.
    const Case cases[] = {
        {"half way", Pair(10, 20), Pair(110, 20), 15000, 7500, Pair(60, 20)},
        {"start", Pair(10, 20), Pair(110, 20), 15000, 0, Pair(10, 20)},
        {"end", Pair(10, 20), Pair(110, 20), 15000, 15000, Pair(110, 20)},
        {"a third rounds down", Pair(0, 0), Pair(0, 3), 10, 1, Pair(0, 0)},
        {"a half rounds up", Pair(0, 0), Pair(0, 3), 10, 5, Pair(0, 2)},
        {"both axes", Pair(0, 0), Pair(10, 40), 4, 1, Pair(3, 10)},
        {"no range stays at the start", Pair(5, 6), Pair(50, 60), 0, 7, Pair(5, 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimatedScrollThumb* thumb = MakeThumb(c.start, c.end, c.range);
        EXPECT_EQ(thumb->PositionForValue(c.value), c.position);
        // Removes the thumb before the next case puts another one in the same scene.
        delete thumb;
    }
}

TEST_F(ScrollThumbTest, PointsMapToValuesAlongTheLongerAxisClampedToTheTrack) {
    struct Case {
        const char* name;
        Pair start, end, point;
        int32_t value;
    };
    // Only the longer axis counts: on the 5 x 100 track, y 25 gives 15000 * 25 / 100 = 3750 and x
    // 90 is ignored. Equal lengths use y, so (50, 0) gives 0 although its x is at the end. Points
    // off the track are clamped to 0 or the range, and a track without length gives 0.
    const Case cases[] = {
        {"horizontal middle", Pair(10, 20), Pair(110, 20), Pair(60, 99), 7500},
        {"left of the start", Pair(10, 20), Pair(110, 20), Pair(-40, 20), 0},
        {"right of the end", Pair(10, 20), Pair(110, 20), Pair(500, 20), 15000},
        {"vertical", Pair(0, 0), Pair(5, 100), Pair(90, 25), 3750},
        {"square is vertical", Pair(0, 0), Pair(50, 50), Pair(50, 0), 0},
        {"square by y", Pair(0, 0), Pair(50, 50), Pair(0, 50), 15000},
        {"no length", Pair(7, 7), Pair(7, 7), Pair(9, 9), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnimatedScrollThumb* thumb = MakeThumb(c.start, c.end, 15000);
        EXPECT_EQ(thumb->ValueForPosition(c.point), c.value);
        delete thumb;
    }
}

TEST_F(ScrollThumbTest, TheGrabBoxAndTheAnimationFollowTheValue) {
    // Value 500 of 1000 lies half way down the track, at y 20 + 50 = 70.
    AnimatedScrollThumb* thumb = MakeThumb(Pair(100, 20), Pair(100, 120), 1000, 500);
    ASSERT_NE(thumb->BoxVisual(), nullptr);
    // The layer offset 10 plus the 5 passed after it.
    EXPECT_EQ(thumb->BoxVisual()->Depth(), 15);
    EXPECT_EQ(thumb->BoxVisual()->Enclosure(), fScene->Enclosure());
    EXPECT_EQ(thumb->BoxVisual()->MouseInterpreter(), thumb->Interpreter());
    EXPECT_EQ(thumb->Anchor(), Pair(100, 70));
    EXPECT_EQ(thumb->BoxVisual()->Bounds(), Box(100, 70, 120, 80));
    EXPECT_EQ(thumb->GetThumbBox(), Box(100, 70, 120, 80));
    EXPECT_EQ(thumb->LayerOffset(), 10);
    EXPECT_EQ(thumb->CallerValue(), 77);

    // One call has to move the grab box and the picture together; otherwise the mouse would catch
    // the thumb away from where it is drawn.
    thumb->MoveToValue(1000);
    EXPECT_EQ(thumb->GetThumbBox(), Box(100, 120, 120, 130));
    EXPECT_EQ(thumb->BoxVisual()->Bounds(), Box(100, 120, 120, 130));
    EXPECT_EQ(Shown(thumb), 1);
    EXPECT_EQ(thumb->Visual(0)->Position(), Pair(100, 120));

    delete thumb; // the grab box leaves the enclosure with it
    EXPECT_EQ(fStage->MouseInterpreter(), nullptr);
}

TEST_F(ScrollThumbTest, PressDragAndReleaseOfTheGrabBoxReachTheManager) {
    AnimatedScrollThumb* thumb = MakeThumb(Pair(100, 20), Pair(100, 120), 1000);
    // At value 0 the grab box is (100, 20, 120, 30), so this point is inside it, but moving
    // without a press starts no drag.
    Send(105, 25, kMove);
    EXPECT_FALSE(thumb->IsDragging());
    Send(105, 25, kPress);
    EXPECT_TRUE(thumb->IsDragging());
    Send(106, 60, kHeld);
    Send(300, 140, kHeld); // far off the box: still dragging
    EXPECT_TRUE(thumb->IsDragging());
    Send(300, 140, kRelease);
    EXPECT_FALSE(thumb->IsDragging());
    Send(300, 140, kMove); // neither counts nor is pressed: nothing
    // Lets the posted events reach the manager. The press is over, so these ticks add no further
    // drags.
    Ticks(2);
    using Entry = RecordingManager::Entry;
    // Kind 17 is the press, 18 a drag and 19 the release, each with the mouse point of its moment,
    // even off the box.
    EXPECT_EQ(fManager->fEvents, (std::vector<Entry>{{17, Pair(105, 25)},
                                                     {18, Pair(106, 60)},
                                                     {18, Pair(300, 140)},
                                                     {19, Pair(300, 140)}}));
}

TEST_F(ScrollThumbTest, AStillHeldMouseKeepsDraggingAndLosingItEndsThePressWithoutAnEvent) {
    AnimatedScrollThumb* thumb = MakeThumb(Pair(100, 20), Pair(100, 120), 1000);
    Send(105, 25, kPress);
    Ticks(1); // the idle tick repeats the held mouse as a drag
    ASSERT_TRUE(thumb->IsDragging());
    // The press ends here without a release: no event 19 follows, and the ticks below repeat no
    // more drags although the mouse was never let go.
    thumb->Interpreter()->MouseLeft();
    EXPECT_FALSE(thumb->IsDragging());
    Ticks(2);
    using Entry = RecordingManager::Entry;
    EXPECT_EQ(fManager->fEvents, (std::vector<Entry>{{17, Pair(105, 25)}, {18, Pair(105, 25)}}));
}

TEST(AmbientThreadTest, PostsItsCommandAtRandomIntervalsWithinItsBoundsNeverInItsFirstStep) {
    foundationtest::FakeStage stage(1000);
    animationstage::Counter posts;
    // The command refers to the stage and the counter, so both are declared first and outlive the
    // thread.
    zibs::AmbientThread thread(&stage, MakeClassCommand("fidget", &stage, &posts, &animationstage::Counter::Hit),
                               2000, 5000);
    thread.Activate();
    // The first pass only chooses a wake time; posting here would make the command fire as soon as
    // the thread starts.
    stage.fScheduler.RunPass();
    EXPECT_EQ(posts.fHits, 0);
    // The intervals are random, so twenty rounds are tried. Each is measured from the pass that
    // just ran, and both bounds are allowed values.
    for (int32_t i = 1; i <= 20; ++i) {
        const int32_t interval = thread.WakeTime() - stage.fNow;
        EXPECT_GE(interval, 2000);
        EXPECT_LE(interval, 5000);
        // One millisecond early the thread must not have posted yet; at the wake time itself it
        // posts exactly once and picks the next interval.
        stage.fNow = thread.WakeTime() - 1;
        stage.fScheduler.RunPass();
        EXPECT_EQ(posts.fHits, i - 1);
        stage.fNow = thread.WakeTime();
        stage.fScheduler.RunPass(); // the command is posted and runs in this pass
        EXPECT_EQ(posts.fHits, i);
    }
    thread.Terminate();
    EXPECT_FALSE(thread.IsScheduled());
}
