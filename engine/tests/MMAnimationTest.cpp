/*
 * Runs animation molecules from scripts built in memory and checks the stage after chosen moments:
 * which picture sits where, which commands ran and how many uses a picture has. A test builds a
 * Script, Make loads it and puts a molecule on the fixture's scene, and Goto or SetVisibility
 * starts it. TickAt then sets the clock and runs one stage tick, and the layers are read back. The
 * clock is one shared global counted from kClockStart, so a test with several timed cases moves a
 * base time forward instead of going back to zero. A plain Goto changes nothing on the stage until
 * the next tick.
 */
#include "engine/MMAnimation.h"

#include "engine/tests/AnimationScriptFixture.h"
#include "engine/tests/AnimationStageFixture.h"

#include "engine/MMBitmap.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMEnclosure.h"
#include "engine/MMImageDescription.h"
#include "engine/MMCursor.h"
#include "engine/MMLogicalSoundChannel.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMScene.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSoundCollection.h"
#include "engine/MMSoundLoader.h"
#include "engine/MMSoundManager.h"
#include "engine/MMSoundResourceFile.h"
#include "engine/MMStage.h"
#include "engine/MMVisual.h"
#include "engine/tests/StageFixture.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMThreadScheduler.h"
#include "foundation/UUPath.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// --- The hand-set clock -----------------------------------------------------------------

using animationstage::gClock;
using animationstage::kClockStart;

// --- Scripts -----------------------------------------------------------------------------

using animationscript::kSoundFileNumber;
using animationscript::kSoundMs;
using animationscript::Script;

// --- Commands ----------------------------------------------------------------------------

using animationstage::Counter;

// --- Fixture -----------------------------------------------------------------------------

// A headless stage driven by hand on a hand-set clock, with a script file, a
// collection of pictures of known sizes and one 500 ms sound.
class MMAnimationTest : public animationstage::AnimationStageFixture {
protected:
    // Picture slots: width 10 x 6, width 4 x 3, and two more 2 x 2.
    enum { kWide = 0, kNarrow = 1, kThird = 2, kFourth = 3 };

    // The order of these calls must match the slot enum above. The sizes matter too: the mirroring
    // test computes positions from the widths 10 and 4 and the height 3.
    void StorePictures() override {
        StorePicture(10, 6);
        StorePicture(4, 3);
        StorePicture(2, 2);
        StorePicture(2, 2);
    }
    // The uses of a picture slot (the fixture's own handle is one).
    int32_t Uses(int32_t slot) const { return fPictures->SlotAt(slot)->fReferenceCount; }
    static int32_t SoundID() { return MakeResourceID(kSoundFileNumber, 0); }

    // The molecule comes back as a raw pointer. Tests that run several cases or check what
    // deletion releases delete it themselves. Without a thread argument the molecule still has a
    // thread, which tests reach through Thread().
    MMAnimationMolecule* Make(const Script& script, int32_t usage = 0,
                              UUOwned<MMAnimationThread> thread = UUOwned<MMAnimationThread>()) {
        return new MMAnimationMolecule(fScene, Load({script}), usage, thread);
    }

    // One full tick at stage time t.
    void TickAt(int32_t t) {
        // The clock has to move before the tick, since the tick takes its time from it. The
        // assertion confirms that stage time equals t; a failed ASSERT leaves this helper only, so
        // the calling test carries on.
        gClock = kClockStart + static_cast<uint32_t>(t);
        fStage->Tick();
        ASSERT_EQ(fStage->Now(), t);
    }

    // Reads the position of the real visual, so offsets are included. A hidden layer has a
    // position as well, which is why tests that follow an animation to its end pair this with
    // Shown and record -1 for a hidden layer.
    static int32_t X(const MMAnimationMolecule* m, int32_t layer = 0) { return m->Visual(layer)->Position().fX; }
    static bool Shown(const MMAnimationMolecule* m, int32_t layer = 0) { return m->Visual(layer)->IsShown(); }

    // The command keeps the address of the counter and calls Hit on it when it runs, so the
    // counter must be alive at that moment. Several commands may share one counter, which then
    // holds their total.
    UUOwned<MMCommand> CountingCommand(Counter& counter, const char* name = "count") {
        return MakeClassCommand(name, fStage.get(), &counter, &Counter::Hit);
    }
};

// A script of frames 100 ms long, frame i placing layer 0 at x = i.
Script Numbered(int32_t frames, bool realtime) {
    // Labels start at 1 but x starts at 0, so the frame with label n shows x = n - 1:
    // InterruptGoto(4) leads to x = 3.
    Script s;
    s.Name("numbered").Layers(1);
    if (realtime) s.Realtime();
    for (int16_t i = 0; i < frames; ++i) s.Frame(static_cast<int16_t>(i + 1), 100).Place(0, 0, i, 0);
    return s;
}

} // namespace

// --- Frames and timing -------------------------------------------------------------------

TEST_F(MMAnimationTest, PlaysEachFrameForItsDurationThenHidesAndPostsTheDoneCommand) {
    Script s;
    s.Name("walker").Layers(2).Channels(1);
    // Frame takes a label and a duration in ms, Place takes layer, depth, x and y, and Picture
    // belongs to the Place row before it. Layer 1 thus gets depth 3 at (1, 1) here, and depth -1
    // at (2, 2) in the next frame.
    s.Frame(1, 100).Place(0, 0, 10, 20).Picture(PictureID(kWide)).Place(1, 3, 1, 1).Picture(PictureID(kThird));
    s.Frame(2, 50).Place(0, 0, 30, 40).Picture(PictureID(kNarrow)).Place(1, -1, 2, 2);
    MMAnimationMolecule* m = Make(s);
    Counter done;
    m->SetDoneCommand(CountingCommand(done));

    EXPECT_EQ(m->LayerCount(), 2);
    EXPECT_EQ(m->ChannelCount(), 1);
    EXPECT_STREQ(m->ThreadName(), "walker");
    EXPECT_EQ(m->Visual(0)->Enclosure(), fStage->TopEnclosure());
    // Until a frame sets a depth, a layer's depth is its index plus one. The first frame later
    // moves layer 1 from 2 to 3.
    EXPECT_EQ(m->Visual(0)->Depth(), 1);
    EXPECT_EQ(m->Visual(1)->Depth(), 2);
    EXPECT_FALSE(Shown(m, 0));
    EXPECT_FALSE(m->IsRunning()); // idle until Goto or showing

    m->Goto(1);
    EXPECT_TRUE(m->IsRunning());
    TickAt(0);
    EXPECT_TRUE(Shown(m, 0));
    EXPECT_EQ(m->Visual(0)->Position(), UUPoint(10, 20));
    EXPECT_EQ(m->Visual(0)->Picture().GlobalID(), PictureID(kWide));
    EXPECT_TRUE(Shown(m, 1));
    EXPECT_EQ(m->Visual(1)->Depth(), 3);
    EXPECT_EQ(m->Visual(1)->Picture().GlobalID(), PictureID(kThird));

    // A frame covers its start but not its end: frame 1 runs from 0 to 99 and frame 2 takes over
    // at 100. With its 50 ms, frame 2 lasts through 149 and the animation ends at 150.
    TickAt(99);
    EXPECT_EQ(m->Visual(0)->Position(), UUPoint(10, 20));
    TickAt(100);
    EXPECT_EQ(m->Visual(0)->Position(), UUPoint(30, 40));
    EXPECT_EQ(m->Visual(0)->Picture().GlobalID(), PictureID(kNarrow));
    EXPECT_FALSE(Shown(m, 1)); // depth -1 hides
    // Hiding by depth does not skip the rest of the row; the new position is still stored in the
    // hidden visual.
    EXPECT_EQ(m->Visual(1)->Position(), UUPoint(2, 2));

    // The last frame stays on for its duration; then the end.
    TickAt(149);
    EXPECT_TRUE(Shown(m, 0));
    EXPECT_EQ(done.fHits, 0);
    TickAt(150);
    EXPECT_FALSE(Shown(m, 0));
    EXPECT_FALSE(m->IsRunning());
    EXPECT_EQ(done.fHits, 1);
    // A much later tick shows that the done command is posted once per run and not again while the
    // molecule is idle.
    TickAt(500);
    EXPECT_EQ(done.fHits, 1);
}

// A script of ten 100 ms frames, shown at 0 and then stepped late: realtime
// drops the frames whose time has passed and keeps the cadence; otherwise
// every frame is shown for its full duration from when it was shown.
TEST_F(MMAnimationTest, RealtimeDropsLateFramesAndKeepsItsCadence) {
    // In realtime, the tick at 450 finds frame 4 due at 400, exactly half its time late, and still
    // shows it; frame 5 follows at 500 on the original cadence. Otherwise 450 shows x = 1, which
    // stays until 550, then x = 2 until 650 and x = 3 until 750, so 760 shows x = 4.
    struct Case {
        bool realtime;
        std::vector<std::pair<int32_t, int32_t>> ticks; // (time, x shown after the tick)
    } const cases[] = {
        {true, {{0, 0}, {450, 4}, {499, 4}, {500, 5}, {640, 6}, {699, 6}, {700, 7}}},
        {false, {{0, 0}, {450, 1}, {549, 1}, {550, 2}, {640, 2}, {650, 3}, {760, 4}}},
    };
    int32_t base = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.realtime ? "realtime" : "not realtime");
        MMAnimationMolecule* m = Make(Numbered(10, c.realtime));
        m->Goto(1);
        for (const auto& [t, x] : c.ticks) {
            TickAt(base + t);
            EXPECT_EQ(X(m), x) << "at " << t;
        }
        // Deleting the molecule keeps it from running on into the next case, which starts 10000 ms
        // later on the same clock.
        delete m;
        base += 10000;
    }
}

TEST_F(MMAnimationTest, RealtimeBusyForTwoSecondsCatchesUpWithItsCadence) {
    MMAnimationMolecule* m = Make(Numbered(30, true));
    m->Goto(1);
    TickAt(0);
    EXPECT_EQ(X(m), 0);
    // Frames 1 to 19 are past the middle of their time: run without being
    // drawn. Frame 20 is due at 2000 and shown.
    TickAt(2000);
    EXPECT_EQ(X(m), 20);
    TickAt(2099);
    EXPECT_EQ(X(m), 20);
    TickAt(2100);
    EXPECT_EQ(X(m), 21);
}

TEST_F(MMAnimationTest, TheFirstAfterTickMovesARealtimeScheduleByTheFirstFramesDrawingTime) {
    MMAnimationMolecule* m = Make(Numbered(4, true));
    m->Goto(1);
    // A tick whose drawing takes 30 ms: the after-tick sees the later time.
    gClock = kClockStart;
    // These calls are the steps of a tick done by hand, so that the clock can move between running
    // the scheduler and drawing. With TickAt both would see the same time and there would be no
    // drawing time to measure.
    fStage->SwitchScene();
    fStage->RunScheduler();
    gClock = kClockStart + 30;
    fStage->Redraw();
    fStage->TickScene();
    // Frame 1 was due at 0 + 100; the 30 ms spent drawing the first frame are added once, which
    // gives 130.
    EXPECT_EQ(m->Thread()->NextDue(), 130);
    EXPECT_EQ(m->Thread()->TimingState(), MMAnimationThread::kTimingRunning);

    TickAt(100); // woken at the old time, frame 1 shown
    EXPECT_EQ(X(m), 1);
    // Frame 1 counts from its moved due time of 130, not from the 100 at which it appeared, so it
    // lasts until 230 and a tick at 200 changes nothing.
    TickAt(200);
    EXPECT_EQ(X(m), 1); // the cadence now runs 30 ms later
    TickAt(230);
    EXPECT_EQ(X(m), 2);
}

TEST_F(MMAnimationTest, APostedCommandMakesTheNextFrameDueItsFullDurationLater) {
    // Frame 2 is due at 100 but appears at 140. With a post its 100 ms count from when it was
    // shown, 140 + 100 = 240; without one the cadence holds and the next frame comes at 100 + 100
    // = 200.
    struct Case {
        bool post;
        int32_t changeAt; // when the frame after the posting frame appears
    } const cases[] = {{true, 240}, {false, 200}};
    int32_t base = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.post ? "with a posted command" : "without");
        Script s;
        s.Layers(1).Realtime();
        s.Frame(1, 100).Place(0, 0, 0, 0);
        s.Frame(2, 100).Place(0, 0, 1, 0);
        if (c.post) s.Post(5);
        s.Frame(3, 100).Place(0, 0, 2, 0);
        s.Frame(4, 100).Place(0, 0, 3, 0);
        MMAnimationMolecule* m = Make(s);
        Counter posted;
        m->SetCommand(5, CountingCommand(posted));
        m->Goto(1);
        TickAt(base);
        TickAt(base + 140); // 40 ms late for frame 2: still shown
        EXPECT_EQ(X(m), 1);
        EXPECT_EQ(posted.fHits, c.post ? 1 : 0);
        TickAt(base + c.changeAt - 1);
        EXPECT_EQ(X(m), 1);
        TickAt(base + c.changeAt);
        EXPECT_EQ(X(m), 2);
        delete m;
        base += 10000;
    }
}

// --- Repeats, labels, jumps ----------------------------------------------------------------

TEST_F(MMAnimationTest, ARepeatBlockPlaysItsFramesTheGivenNumberOfTimes) {
    Script s;
    s.Layers(1);
    // The last two arguments open a block of 3 frames, this one included, that plays 2 times. That
    // gives 1, 2, 3, 1, 2, 3 and then the two frames behind the block, one for each of the eight
    // ticks from 0 to 700.
    s.Frame(1, 100, 3, 2).Place(0, 0, 1, 0);
    s.Frame(0, 100).Place(0, 0, 2, 0);
    s.Frame(0, 100).Place(0, 0, 3, 0);
    s.Frame(0, 100).Place(0, 0, 4, 0);
    s.Frame(0, 100).Place(0, 0, 5, 0);
    MMAnimationMolecule* m = Make(s);
    m->Goto(1);
    std::vector<int32_t> shown;
    for (int32_t t = 0; t <= 700; t += 100) {
        TickAt(t);
        shown.push_back(Shown(m) ? X(m) : -1);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{1, 2, 3, 1, 2, 3, 4, 5}));
}

TEST_F(MMAnimationTest, RepeatTimesMinusOneRepeatsWhileChannelZeroPlays) {
    Script s;
    s.Layers(1).Channels(1);
    s.Frame(1, 100).Place(0, 0, 1, 0).Select(0).Sound(SoundID());
    // A block of one frame that repeats itself; the count of -1 ties its end to channel 0 instead
    // of a number.
    s.Frame(2, 100, 1, -1).Place(0, 0, 2, 0);
    s.Frame(3, 100).Place(0, 0, 3, 0);
    MMAnimationMolecule* m = Make(s);
    ASSERT_NE(m->Channel(0), nullptr);
    m->Goto(1);
    TickAt(0);
    EXPECT_EQ(X(m), 1);
    EXPECT_TRUE(m->Channel(0)->IsPlaying());
    int32_t t = 100;
    // When the loop ends, t is already one step past the last tick, so a sound found finished at
    // 500 leaves t at 600, within the bounds checked below. The limit of 2000 stops the loop if
    // the sound should never end.
    for (; m->Channel(0)->IsPlaying() && t <= 2000; t += 100) {
        TickAt(t);
        EXPECT_EQ(X(m), 2) << "at " << t;
    }
    EXPECT_GT(t, kSoundMs);
    EXPECT_LE(t, kSoundMs + 200);
    // The first check after the sound ended, at the end of this frame, ends
    // the block.
    TickAt(t);
    EXPECT_EQ(X(m), 2);
    TickAt(t + 100);
    EXPECT_EQ(X(m), 3);
}

TEST_F(MMAnimationTest, GotoRowsAndLabelsJump) {
    Script s;
    s.Layers(1).Channels(1);
    s.Frame(7, 100).Place(0, 0, 7, 0); // not label 1: skipped when started at 1
    s.Frame(1, 100).Place(0, 0, 1, 0).Goto(3).Place(0, 0, 50, 0); // not run
    s.Frame(2, 100).Place(0, 0, 2, 0);
    // No sound is ever started on channel 0 here, so the condition holds each time and frames 3
    // and 2 alternate until the test steps in.
    s.Frame(3, 100).Place(0, 0, 3, 0).GotoIfIdle(0, 2); // channel 0 idle: jumps
    s.Frame(4, 100).Place(0, 0, 4, 0).Goto(99);         // no such label: the end
    MMAnimationMolecule* m = Make(s);
    Counter done;
    m->SetDoneCommand(CountingCommand(done));
    m->Goto(1);
    std::vector<int32_t> shown;
    for (int32_t t = 0; t <= 400; t += 100) {
        TickAt(t);
        shown.push_back(Shown(m) ? X(m) : -1);
    }
    // 1 goes on at 3 (the rows behind its goto row are not run); 3 goes to
    // 2 while channel 0 is idle; 2 runs on into 3.
    EXPECT_EQ(shown, (std::vector<int32_t>{1, 3, 2, 3, 2}));

    // Frame 2 appeared at 400 and would give way to frame 3 at 500; the Goto takes precedence at
    // that tick. The jump to label 99 waits until frame 4 has had its 100 ms, so the end and the
    // done command come at 600.
    m->Goto(4);
    TickAt(500);
    EXPECT_EQ(X(m), 4);
    TickAt(600);
    EXPECT_FALSE(Shown(m));
    EXPECT_EQ(done.fHits, 1);
}

TEST_F(MMAnimationTest, GotoMinusOneEndsAtTheNextStepWithTheDoneCommand) {
    MMAnimationMolecule* m = Make(Numbered(5, false));
    Counter done;
    m->SetDoneCommand(CountingCommand(done));
    m->Goto(1);
    TickAt(0);
    TickAt(100);
    EXPECT_EQ(X(m), 1);
    // Here -1 is a request to end, not a label. Frame 1 would have stayed until 200, so an end at
    // 110 shows that Goto wakes the thread early. This is a regular end with the done command,
    // unlike hiding or InterruptGoto.
    m->Goto(-1);
    TickAt(110); // woken at once
    EXPECT_FALSE(Shown(m));
    EXPECT_FALSE(m->IsRunning());
    EXPECT_EQ(done.fHits, 1);
}

TEST_F(MMAnimationTest, AHoldFrameSleepsWithItsChannelsStoppedUntilWoken) {
    Script s;
    s.Layers(1).Channels(1);
    s.Frame(1, 100).Place(0, 0, 1, 0).Select(0).Sound(SoundID());
    // A duration of 0 makes this a hold frame: no passing of time ends it, only a wake-up or a
    // jump.
    s.Frame(2, 0).Place(0, 0, 2, 0);
    s.Frame(3, 100).Place(0, 0, 3, 0);
    MMAnimationMolecule* m = Make(s);
    m->Goto(1);
    TickAt(0);
    EXPECT_TRUE(m->Channel(0)->IsPlaying());
    TickAt(100);
    EXPECT_EQ(X(m), 2);
    EXPECT_TRUE(m->IsAsleep());
    EXPECT_TRUE(m->IsRunning());
    // The sound started at 0 and lasts 500 ms, so at 100 it would still be playing had the hold
    // not stopped it. A sleeping molecule still counts as running.
    EXPECT_FALSE(m->Channel(0)->IsPlaying());
    EXPECT_EQ(m->Thread()->TimingState(), MMAnimationThread::kTimingStopped);
    TickAt(60000);
    EXPECT_EQ(X(m), 2);

    // WakeUp takes effect at the next tick, and frame 3 counts from there: shown at 60010, it ends
    // at 60110. The long sleep is not made up for.
    m->WakeUp();
    TickAt(60010);
    EXPECT_EQ(X(m), 3);
    TickAt(60109);
    EXPECT_EQ(X(m), 3);
    TickAt(60110);
    EXPECT_FALSE(Shown(m));
}

TEST_F(MMAnimationTest, HidingStopsWithoutTheDoneCommandAndShowingStartsAtLabelOne) {
    Script s;
    s.Layers(1);
    // This frame stands first but has label 0. Showing starts at label 1, so x = 9 would mean that
    // the script was played from its top.
    s.Frame(0, 100).Place(0, 0, 9, 0);
    s.Frame(1, 100).Place(0, 0, 1, 0);
    s.Frame(2, 100).Place(0, 0, 2, 0);
    MMAnimationMolecule* m = Make(s);
    Counter done;
    m->SetDoneCommand(CountingCommand(done));

    m->SetVisibility(MMVisual::kHidden);
    EXPECT_FALSE(m->IsRunning());
    m->SetVisibility(MMVisual::kShown);
    EXPECT_TRUE(m->IsRunning());
    TickAt(0);
    EXPECT_EQ(X(m), 1);
    TickAt(100);
    EXPECT_EQ(X(m), 2);

    // Hiding stops the molecule within the call, so its state can be checked before another tick.
    m->SetVisibility(MMVisual::kHidden);
    EXPECT_FALSE(m->IsRunning());
    EXPECT_FALSE(Shown(m)); // the final slice hid the layers
    TickAt(200);
    TickAt(300);
    EXPECT_EQ(done.fHits, 0);

    // Showing again starts over at label 1 and does not resume at frame 2, where the molecule was
    // hidden.
    m->SetVisibility(MMVisual::kShown);
    TickAt(400);
    EXPECT_EQ(X(m), 1);
}

TEST_F(MMAnimationTest, InterruptGotoRestartsARunningAnimationWithoutTheDoneCommand) {
    MMAnimationMolecule* m = Make(Numbered(5, false));
    Counter done;
    m->SetDoneCommand(CountingCommand(done));
    m->Goto(1);
    TickAt(0);
    TickAt(100);
    EXPECT_EQ(X(m), 1);
    // Unlike Goto, this ends the current run at once, which hides the layer before any tick. The
    // molecule stays running, and the next tick shows label 4, which is x = 3.
    m->InterruptGoto(4);
    EXPECT_FALSE(Shown(m));
    EXPECT_TRUE(m->IsRunning());
    TickAt(110);
    EXPECT_EQ(X(m), 3);
    EXPECT_EQ(done.fHits, 0);
}

// --- Resources -----------------------------------------------------------------------------

TEST_F(MMAnimationTest, ResourceUsageDecidesWhenTheFramesPicturesAreHeld) {
    // Two rows name the wide picture; the layer shows it from the first frame
    // on (one more use while the visual lives).
    struct Case {
        int32_t usage;
        // The fixture's handle is 1 use, the two rows add 2 when held and the layer adds 1 once it
        // shows the picture. Holding for life gives 1 + 2 = 3 when built and 4 when running.
        // Holding while running gives 1, then 4, then 2 at the end, because the rows let go but
        // the layer keeps its picture until deletion.
        int32_t built, running, ended, deleted;
    } const cases[] = {
        {0, 1, 2, 2, 1},
        {MMAnimationResourceUsage::kHoldForLife, 3, 4, 4, 1},
        {MMAnimationResourceUsage::kHoldAndLoadForLife, 3, 4, 4, 1},
        {MMAnimationResourceUsage::kHoldWhileRunning, 1, 4, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.usage);
        Script s;
        s.Layers(1);
        s.Frame(1, 100).Place(0, 0, 0, 0).Picture(PictureID(kWide));
        s.Frame(2, 100).Place(0, 0, 0, 0).Picture(PictureID(kWide));
        MMAnimationMolecule* m = Make(s, c.usage);
        EXPECT_EQ(m->ResourceUsage(), c.usage);
        EXPECT_EQ(Uses(kWide), c.built);
        m->Goto(1);
        TickAt(0);
        EXPECT_EQ(Uses(kWide), c.running);
        TickAt(100);
        TickAt(200);
        EXPECT_FALSE(m->IsRunning());
        EXPECT_EQ(Uses(kWide), c.ended);
        delete m;
        EXPECT_EQ(Uses(kWide), c.deleted);
    }
}

TEST_F(MMAnimationTest, HoldingWhileRunningLetsGoDuringASleepWithoutEnd) {
    Script s;
    s.Layers(1);
    s.Frame(1, 100).Place(0, 0, 0, 0).Picture(PictureID(kNarrow));
    s.Frame(2, 100).Place(0, 0, 1, 0);
    MMAnimationMolecule* m = Make(s, MMAnimationResourceUsage::kHoldWhileRunning);
    m->Goto(1);
    TickAt(0);
    EXPECT_EQ(Uses(kNarrow), 3); // fixture, held row, layer
    TickAt(50);                  // the thread is running now (state 2)
    // Sleeping, waking and stopping change the held uses within the call, without a tick. The one
    // row naming the picture is released (3 to 2), taken again (back to 3) and released by Stop;
    // the layer's own use stays throughout.
    m->Sleep();
    EXPECT_EQ(Uses(kNarrow), 2);
    m->WakeUp();
    EXPECT_EQ(Uses(kNarrow), 3);
    m->Stop();
    EXPECT_EQ(Uses(kNarrow), 2);
}

// --- Placement -------------------------------------------------------------------------------

TEST_F(MMAnimationTest, OwnEnclosureClipsTheLayersAndFollowsOffsetAndLayerOffset) {
    Script s;
    // Naming an enclosure layer gives the molecule an enclosure visual of its own at depth 7, and
    // the layers live inside it instead of directly in the stage's top enclosure.
    s.Layers(1).EnclosureLayer(7);
    s.Frame(1, 100).EnclosureBox(0, 0, 50, 40).Place(0, 2, 5, 6).Picture(PictureID(kWide));
    MMAnimationMolecule* m = Make(s);
    MMEnclosureVisual* own = m->EnclosureVisual();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->Enclosure(), fStage->TopEnclosure());
    EXPECT_EQ(own->Depth(), 7);
    EXPECT_EQ(m->Visual(0)->Enclosure(), own->ChildEnclosure());
    EXPECT_EQ(m->LayerEnclosure(), own->ChildEnclosure());

    m->SetOffset(UUDelta(10, 5));
    EXPECT_EQ(m->Anchor(), UUPoint(10, 5));
    m->SetLayerOffset(20);
    EXPECT_EQ(m->LayerOffset(), 20);
    // The layer offset is added to both levels: 7 + 20 = 27 for the enclosure visual and 1 + 20 =
    // 21 for the layer. When the frame sets depth 2, the layer moves to 22.
    EXPECT_EQ(own->Depth(), 27);
    EXPECT_EQ(m->Visual(0)->Depth(), 21);

    m->Goto(1);
    TickAt(0);
    EXPECT_EQ(own->Bounds(), UUBox(10, 5, 60, 45));
    // The offset applies to the layer as well as to the box around it: (5, 6) plus (10, 5) is (15,
    // 11). Layer positions are therefore not relative to the corner of the enclosure.
    EXPECT_EQ(m->Visual(0)->Position(), UUPoint(15, 11));
    EXPECT_EQ(m->Visual(0)->Depth(), 22);

    // Offsets changed in the middle of a frame are applied at once to what is already placed, with
    // no tick in between.
    m->SetOffset(UUDelta(0, 0));
    EXPECT_EQ(own->Bounds(), UUBox(0, 0, 50, 40));
    EXPECT_EQ(m->Visual(0)->Position(), UUPoint(5, 6));
    m->SetLayerOffset(0);
    EXPECT_EQ(own->Depth(), 7);
    EXPECT_EQ(m->Visual(0)->Depth(), 2);

    delete m;
    // Deleting the molecule must also take its enclosure visual off the stage.
    EXPECT_EQ(fStage->TopEnclosure()->Visuals().Count(), 0);
}

TEST_F(MMAnimationTest, AnchoredThreadPlacesAroundItsHotspotAndMirrors) {
    Script s;
    s.Layers(1);
    s.Frame(1, 100).Place(0, 0, 5, 3).Picture(PictureID(kWide)); // 10 x 6
    s.Frame(2, 100).Place(0, 0, 5, 3).Picture(PictureID(kNarrow)); // 4 x 3
    // Ownership passes to the molecule through UUOwned below; this raw pointer is kept to reach
    // the anchored calls and is valid only while the molecule lives.
    auto* anchored = new MMAnchoredAnimationThread(fStage.get());
    MMAnimationMolecule* m = Make(s, 0, UUOwned<MMAnimationThread>(anchored));
    anchored->SetHotspotAndPosition(UUPoint(2, 1), UUPoint(100, 50));
    // The anchor is the position minus the hotspot: (100 - 2, 50 - 1). The frame's (5, 3) is added
    // to it, which puts the picture at (103, 52), 3 right of and 2 below the position.
    EXPECT_EQ(m->Anchor(), UUPoint(98, 49));

    m->Goto(1);
    TickAt(0);
    EXPECT_EQ(m->Visual(0)->Position(), UUPoint(103, 52));

    // Mirrored: the picture's far edge sits where its near edge would be
    // mirrored around the position.
    anchored->SetFlip(true, false);
    // The near edge was 3 right of the position, so the mirrored far edge lies 3 left of it, at
    // 97. Taking off the width of 10 gives 87; y is untouched by a horizontal flip.
    EXPECT_EQ(m->Visual(0)->Position(), UUPoint(100 - 3 - 10, 52));
    EXPECT_TRUE(m->Visual(0)->HorizontalFlip());
    EXPECT_FALSE(m->Visual(0)->VerticalFlip());

    // A narrower picture keeps the far edge at 97.
    TickAt(100);
    EXPECT_EQ(m->Visual(0)->Position(), UUPoint(97 - 4, 52));

    anchored->SetFlip(true, true);
    // The vertical flip works the same way: the top was 2 below 50, so the bottom now lies at 48,
    // and the height of 3 puts the top at 45.
    EXPECT_EQ(m->Visual(0)->Position(), UUPoint(93, 50 - 2 - 3));

    anchored->SetFlip(false, false);
    EXPECT_EQ(m->Visual(0)->Position(), UUPoint(103, 52));
    EXPECT_FALSE(m->Visual(0)->HorizontalFlip());

    anchored->SetPosition(UUPoint(0, 0)); // the anchor; the position follows
    // Moving the anchor to (0, 0) keeps the hotspot, so the position becomes (0 + 2, 0 + 1).
    EXPECT_EQ(anchored->Position(), UUPoint(2, 1));
    EXPECT_EQ(m->Visual(0)->Position(), UUPoint(5, 3));
}

// --- Commands ----------------------------------------------------------------------------------

TEST_F(MMAnimationTest, CommandMakersAreNamedAfterTheThreadAndRunBeforeIt) {
    MMAnimationMolecule* m = Make(Numbered(3, false));
    struct Case {
        UUOwned<MMCommand> command;
        const char* name;
        int32_t order;
    } cases[] = {
        {m->MakeGotoCommand(2), "Goto(2) numbered", 101},
        {m->MakeInterruptGotoCommand(3), "Interrupt & goto(3) numbered", 101},
        {m->MakeStopCommand(), "Stop numbered", 101},
        {m->MakeSleepCommand(), "Sleep numbered", 101},
        {m->MakeWakeUpCommand(), "WakeUp numbered", 101},
        {m->MakeSetOffsetCommand(-4, 7), "SetOffset(-4,7) numbered", -1},
        {m->MakeSetLayerOffsetCommand(12), "SetLayerOffset(12) numbered", -1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.command.IsSet());
        EXPECT_STREQ(c.command->Name().Text(), c.name);
        EXPECT_EQ(c.command->Priority(), c.order);
    }
    EXPECT_EQ(m->Thread()->Priority(), MMAnimationThread::kOrder);

    // Posted, the commands act on the molecule when the pass runs them.
    cases[0].command->Post();
    cases[5].command->Post();
    TickAt(0);
    EXPECT_EQ(X(m), 1 - 4); // label 2 places x = 1, moved by the offset
    EXPECT_EQ(m->Anchor(), UUPoint(-4, 7));
}

TEST_F(MMAnimationTest, LongThreadNamesAreCutInCommandNames) {
    Script s = Numbered(1, false);
    s.Name("a very long name for an animation thread");
    MMAnimationMolecule* m = Make(s);
    // The first name row counts.
    EXPECT_STREQ(m->ThreadName(), "numbered");
    UUOwned<MMCommand> c = m->MakeInterruptGotoCommand(12);
    EXPECT_STREQ(c->Name().Text(), "Interrupt & goto(12) numbered");

    Script t;
    t.Name("a very long name for an animation thread").Layers(1).Frame(1, 100);
    MMAnimationMolecule* n = Make(t);
    // Thread names are cut to 31 characters. Command names have the same limit, and their prefix
    // counts towards it: "Stop " takes 5, which leaves 26 for the thread's name.
    EXPECT_STREQ(n->ThreadName(), "a very long name for an animati");
    EXPECT_STREQ(n->MakeStopCommand()->Name().Text(), "Stop a very long name for an an");
}

TEST_F(MMAnimationTest, CommandSetKeepsOneCommandPerKey) {
    MMAnimationMolecule* m = Make(Numbered(1, false));
    Counter a;
    Counter b;
    EXPECT_EQ(m->FindCommand(1), nullptr);
    m->SetCommand(1, CountingCommand(a, "a"));
    m->SetCommand(2, CountingCommand(b, "b"));
    EXPECT_STREQ(m->FindCommand(1)->Name().Text(), "a");
    m->SetCommand(1, CountingCommand(b, "b again"));
    EXPECT_STREQ(m->FindCommand(1)->Name().Text(), "b again");
    // Setting an unset command clears the key, so a lookup gives null and not an empty command.
    // Other keys are left alone.
    m->SetCommand(1, UUOwned<MMCommand>());
    EXPECT_EQ(m->FindCommand(1), nullptr);
    EXPECT_STREQ(m->FindCommand(2)->Name().Text(), "b");
}

TEST_F(MMAnimationTest, AKeyWithoutCommandPostsNothing) {
    Script s;
    s.Layers(1);
    // The Post row stands before the Place row on purpose: x = 1 after the tick shows that a key
    // without a command does not stop the rest of the frame.
    s.Frame(1, 100).Post(3).Place(0, 0, 1, 0);
    s.Frame(2, 100).Place(0, 0, 2, 0);
    MMAnimationMolecule* m = Make(s);
    m->Goto(1);
    TickAt(0);
    EXPECT_EQ(X(m), 1);
    TickAt(100);
    EXPECT_EQ(X(m), 2);
}

TEST_F(MMAnimationTest, AClickCommandIsAttachedToEveryLayer) {
    Script s;
    s.Layers(3).Frame(1, 100);
    MMAnimationMolecule* m = Make(s);
    Counter clicks;
    m->SetClickCommand(CountingCommand(clicks));
    MMMouseInterpreter* interpreter = m->ClickInterpreter();
    ASSERT_NE(interpreter, nullptr);
    // All layers share one interpreter, so a click on any of them leads to the same command.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(m->Visual(i)->MouseInterpreter(), interpreter);

    MMStageEvent press = MMStageEvent::Mouse(0, plat::Point{1, 1}, MMStageEvent::kButtonPressed);
    interpreter->HandleEvent(press);
    // The count is read after a tick because a posted command runs in the scheduler's pass.
    TickAt(0);
    EXPECT_EQ(clicks.fHits, 1);

    m->SetClickCommand(UUOwned<MMCommand>());
    EXPECT_EQ(m->ClickInterpreter(), nullptr);
    // Clearing the click command has to detach the interpreter from each layer too, or a layer
    // would keep pointing to one the molecule no longer has.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(m->Visual(i)->MouseInterpreter(), nullptr);
}

// --- Damaged scripts ---------------------------------------------------------------------------

TEST_F(MMAnimationTest, ScriptsWithoutFramesOrWithBadValuesEndWithoutHarm) {
    Counter done;
    // No table at all (an unregistered collection), no frame marker, rows
    // naming layers and channels that do not exist, a text offset outside
    // the text area.
    MMAnimationMolecule* none = new MMAnimationMolecule(fScene, MakeResourceID(300, 0), 3, {});
    Script noFrames;
    noFrames.Layers(1).Channels(1);
    Script bad;
    // The name offset of 5000 lies outside the text, so the thread falls back to the default name
    // checked below.
    bad.Long(MMScriptedAnimationContext::kTagName, 5000).Layers(1).Channels(1);
    bad.Frame(1, 100).Place(9, 0, 1, 1).Picture(PictureID(kWide)).Select(4).Sound(SoundID()).GotoIfIdle(-3, 2);
    // The second frame has a negative duration, which acts as a hold like 0 does, and it opens a
    // block of two frames with only itself left and a negative count. The rows after it carry
    // values that must be passed over.
    bad.Frame(2, -5, 2, -9).Place(-1, 0, 0, 0).Row(42, 1, 2, 3, 4).Row(1, 7);
    // Load returns the id of the first script and the others follow in order, so the damaged one
    // is id + 1.
    const int32_t id = Load({noFrames, bad});
    MMAnimationMolecule* empty = new MMAnimationMolecule(fScene, id, 1, {});
    MMAnimationMolecule* damaged = new MMAnimationMolecule(fScene, id + 1, 2, {});
    EXPECT_STREQ(damaged->ThreadName(), "some animation thread");
    EXPECT_EQ(damaged->LayerCount(), 1);

    for (MMAnimationMolecule* m : {none, empty, damaged}) {
        m->SetDoneCommand(CountingCommand(done));
        m->Goto(1);
    }
    TickAt(0);
    EXPECT_EQ(done.fHits, 2); // the two without frames ended at once
    TickAt(100);              // the damaged one holds its second frame
    EXPECT_TRUE(damaged->IsAsleep());
    // An end request also reaches a molecule that sleeps in a hold, and it still posts the done
    // command, which brings the shared count to 3.
    damaged->Goto(-1);
    TickAt(200);
    EXPECT_EQ(done.fHits, 3);
}
