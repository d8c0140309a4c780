/*
 * Drives a stage step by step without its own thread and checks what it does with input, time,
 * drawing, scene switches and quitting. Test scenes, interpreters and molecules write what the
 * stage calls on them into one shared journal, and a test empties that journal and compares the
 * steps with the expected order. Time comes from a clock variable that the tests set, so stage
 * times are exact numbers. Most tests first bring the stage to full ticks, because before its
 * first paint it neither takes input nor ticks the scene normally. Drawing is checked by reading
 * pixels of the stage's image and by its dirty and screen areas, which are empty again once a
 * change has been drawn and shown.
 */
#include "engine/MMStage.h"

#include "engine/MMAnimation.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMCursor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMMolecule.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMScene.h"
#include "engine/MMSoundManager.h"
#include "engine/MMSurface.h"
#include "engine/MMTransitionEffect.h"
#include "engine/MMVisual.h"
#include "engine/tests/AnimationScriptFixture.h"
#include "engine/tests/AnimationStageFixture.h"
#include "engine/tests/StageFixture.h"
#include "foundation/AFCallback.h"
#include "foundation/MMThreadScheduler.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The engine clock of every test: stepped by hand.
uint32_t gClock = 0;
// Installed as the platform's millisecond source by the fixture. The value stands still until a
// test changes it, so several ticks in a row see the same stage time.
uint32_t TestClock() { return gClock; }

// The size of the stage's image, whose coordinates start at (0, 0). TestStage places the stage's
// box of this size at (100, 50), so box and image coordinates differ.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
// The command test also spells this number out in the step "intro command 300", so both must
// change together.
constexpr int32_t kBoundCommand = 300;

// What the scenes and interpreters of a test did, in order.
struct Journal {
    std::vector<std::string> fSteps;

    void Note(const std::string& step) { fSteps.push_back(step); }
    // Hands out the steps and leaves the journal empty, so each expectation sees just what
    // happened since the previous call. Tests also call it and drop the result to forget steps
    // they don't check.
    std::vector<std::string> Take() {
        std::vector<std::string> steps;
        steps.swap(fSteps);
        return steps;
    }
};

using Steps = std::vector<std::string>;

// A full scene that notes every operation the stage calls on it, with the
// stage time where it matters.
class TestScene : public MMScene {
public:
    // The journal is borrowed and has to outlive the scene: deleting a stage still stops its
    // current scene, which writes a step.
    TestScene(MMStage* stage, Journal* journal, std::string name)
        : MMScene(stage), fStageOf(stage), fJournal(journal), fName(std::move(name)) {}

    // The step is noted before fOnStart runs, so whatever fOnStart causes to be noted comes after
    // "start" in the journal.
    void Start() override {
        Note("start");
        if (fOnStart) fOnStart();
    }
    void Stop() override {
        Note("stop");
        MMScene::Stop();
    }
    // Answers with fTarget whatever the point is, so a test decides what lies under the mouse.
    // Lookups are counted rather than noted, which keeps them out of the compared steps.
    MMMouseTarget InterpreterAt(const MMStageEvent&) override {
        ++fLookups;
        return fTarget;
    }
    bool KeyDown(uint32_t key) override {
        Note("key " + std::to_string(key));
        return true;
    }
    // The answer decides what happens next: true means the scene has taken the command, false lets
    // the stage run the command bound to that number.
    bool Command(int32_t commandId) override {
        Note("command " + std::to_string(commandId));
        return fTakesCommands;
    }
    void AppActivated() override { Note("app activated"); }
    void AppDeactivated() override { Note("app deactivated"); }
    void WindowActivated() override { Note("window activated"); }
    void WindowDeactivated() override { Note("window deactivated"); }
    void KeyboardFocusGained() override { Note("focus gained"); }
    void KeyboardFocusLost() override { Note("focus lost"); }
    void Pause() override { Note("pause"); }
    void Resume() override { Note("resume"); }
    // Writes stage time, not clock time: a stage started at clock 5000 and ticked at 5010 gives
    // "tick@10".
    void Tick() override { Note("tick@" + std::to_string(fStageOf->Now())); }
    void AfterTick() override { Note("after@" + std::to_string(fStageOf->Now())); }

    // What InterpreterAt answers. Left at its default, nothing lies under the mouse.
    MMMouseTarget fTarget;
    int fLookups = 0;
    bool fTakesCommands = false;
    // May stay unset. Tests use it to do something in the middle of a scene switch, when the stage
    // starts the new scene.
    std::function<void()> fOnStart;

private:
    void Note(const std::string& what) { fJournal->Note(fName + " " + what); }

    MMStage* fStageOf;
    Journal* fJournal;
    std::string fName;
};

// Notes what the stage tells it, with the point of each event it handles.
class TestInterpreter : public MMMouseInterpreter {
public:
    TestInterpreter(MMStage* stage, Journal* journal, std::string name)
        : MMMouseInterpreter(stage), fJournal(journal), fName(std::move(name)) {}

    // Runs the base class too, unlike MouseLeft, which just notes the step.
    void MouseEntered() override {
        fJournal->Note(fName + " entered");
        MMMouseInterpreter::MouseEntered();
    }
    void MouseLeft() override { fJournal->Note(fName + " left"); }
    // The point is noted as received, so the step shows whether the stage converted it to the
    // enclosure's coordinates. Returning fKeep as true makes the stage go on sending events here
    // without asking the scene.
    bool HandleEvent(const MMStageEvent& event) override {
        fJournal->Note(fName + " event " + std::to_string(event.fPoint.x) + "," + std::to_string(event.fPoint.y));
        return fKeep;
    }

    bool fKeep = false;

private:
    Journal* fJournal;
    std::string fName;
};

// An enclosure whose coordinates are the stage's moved by (-10, -20).
class OffsetEnclosure : public MMEnclosure {
public:
    bool IsNestedIn(const MMEnclosure*) const override { return false; }
    // Changes the point in place: the stage's (30, 40) becomes (20, 20).
    void PointToLocal(UUPoint& point) const override {
        point.fX -= 10;
        point.fY -= 20;
    }
    UUBox Bounds() const override { return UUBox(0, 0, kWidth, kHeight); }
    void InvalidateBox(const UUBox&) override {}
    void InvalidateArea(const UURegion&) override {}
};

// Notes every run instead of copying.
class TestTransition : public MMTransitionEffect {
public:
    // Takes copies of the box and the palette so they can be checked after the call. A null
    // palette leaves a zeroed copy, which fPaletteGiven tells apart from a real palette of zeros.
    void Run(MMControlSurface* destination, MMSurface* source, const UUBox& box,
             const MMPalette256* palette) override {
        ++fRuns;
        fBox = box;
        fHadDestination = destination != nullptr;
        fHadSource = source != nullptr;
        fPalette = palette ? *palette : MMPalette256{};
        fPaletteGiven = palette != nullptr;
    }

    int fRuns = 0;
    UUBox fBox = UUBox::UUBoxBaseZero();
    bool fHadDestination = false;
    bool fHadSource = false;
    bool fPaletteGiven = false;
    MMPalette256 fPalette{};
};

using stagefixture::CountingHost;

// A stage without thread that notes every event it dispatches.
class TestStage : public MMStage {
public:
    // Passes unset owners for the sound manager, top enclosure and cursors, and by default for the
    // scheduler as well, so the stage has to make its own. The depth can be chosen to try one for
    // which no image exists.
    explicit TestStage(MMStageHost* host = nullptr, int32_t bitsPerPixel = 32,
                       UUOwned<MMThreadScheduler> scheduler = UUOwned<MMThreadScheduler>())
        : MMStage(host, UUBox(100, 50, 100 + kWidth, 50 + kHeight), bitsPerPixel, UUOwned<MMSoundManager>(),
                  UUOwned<MMTopEnclosure>(), scheduler, UUOwned<MMStageCursors>(),
                  ThreadMode::kWithoutThreadForTesting) {}

    // Records the event before the stage handles it, so it is kept even when there is no scene to
    // receive it. Repeats of the last mouse event in idle ticks come through here as well.
    void DispatchInput(const MMStageEvent& event) override {
        fDispatched.push_back(event);
        MMStage::DispatchInput(event);
    }

    std::vector<MMStageEvent> fDispatched;
};

// Runs a function when the scheduler steps it (posted as a command).
struct Action {
    // Commands are made with the address of the Action, so it has to live until the last of them
    // has run.
    std::function<void()> fBody;
    void Run() { fBody(); }
};

// The time given here is 0. The stage stamps the event with its own time when it is posted, so
// callers need not fill it in.
MMStageEvent Move(int32_t x, int32_t y, int32_t flags = 0) { return MMStageEvent::Mouse(0, plat::Point{x, y}, flags); }
// A press carries both the pressed and the held flag, which Describe prints as 3. A drag has the
// held flag alone and prints as 1.
MMStageEvent Press(int32_t x, int32_t y) {
    return Move(x, y, MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld);
}
MMStageEvent Left() { return MMStageEvent::MouseLeft(0); }
MMStageEvent Key(uint16_t code) { return MMStageEvent::Key(0, code); }

// Kind, point and payload: what the coalescing keeps (times differ).
std::string Describe(const MMStageEvent& e) {
    // Flags are written as their plain sum, so a move with shift held reads "mouse 2,2 32". Kinds
    // not listed here become "?" and make a comparison fail visibly.
    switch (e.fKind) {
    case MMStageEvent::kMouse:
        return "mouse " + std::to_string(e.fPoint.x) + "," + std::to_string(e.fPoint.y) + " " +
               std::to_string(e.MouseFlags());
    case MMStageEvent::kMouseLeft: return "left";
    case MMStageEvent::kCommand: return "command " + std::to_string(e.CommandId());
    case MMStageEvent::kKey: return "key " + std::to_string(e.KeyCode());
    default: return "?";
    }
}

// Keeps the order of the events, so comparing the result checks both content and sequence.
std::vector<std::string> Describe(const std::vector<MMStageEvent>& events) {
    std::vector<std::string> out;
    for (const MMStageEvent& e : events) out.push_back(Describe(e));
    return out;
}

// The 32-bit pixel at (x, y) of the stage's image.
uint32_t PixelAt(MMStage& stage, int32_t x, int32_t y) {
    MMBitmap image;
    // The value for "no image" is none of the colours the tests expect, even after they mask off
    // the top byte: 0xDEADBEEF then leaves 0xADBEEF.
    if (!stage.Offscreen() || !stage.Offscreen()->GetBitmap(image) || !image.IsValid()) return 0xDEADBEEF;
    uint32_t value = 0;
    const uint8_t* row = image.PixelAddress(x, y);
    // Builds the value from four bytes, the lowest address being the lowest byte, independent of
    // the machine's byte order. Bytes 00 00 FF 00 give 0x00FF0000, which is red. This needs a
    // stage of 32 bits per pixel, and callers mask off the top byte before comparing.
    for (int i = 3; i >= 0; --i) value = (value << 8) | row[i];
    return value;
}

class MMStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts well above 0, so that a stage time, which counts from the stage's start, can't be
        // mistaken for a clock value.
        gClock = 5000;
        plat::SetMillisecondSourceForTesting(&TestClock);
    }
    // The time source belongs to the whole process, so it is taken back before other tests run.
    void TearDown() override { plat::SetMillisecondSourceForTesting(nullptr); }

    // The start, the first tick, the first paint and the tick after it: the
    // stage then runs full ticks. The scene's start is taken off the journal.
    static void StartRunning(MMStage& stage, MMBaseScene* scene, Journal& journal) {
        stagefixture::StartToFullTicks(stage, scene);
        // Drops the steps of the start and the first ticks, so a test's expectations begin with
        // its own actions.
        journal.Take();
    }

    // In place before the test body makes a stage, because a stage that is given no sound manager
    // makes one itself.
    testsupport::ScopedEnvironment fNoSound{"PC_SOUND_OUTPUT", "none"};
    Journal fJournal;
};

} // namespace

// --- Construction -------------------------------------------------------------------------

TEST_F(MMStageTest, ConstructionMakesWhatIsMissingAndAttachesToTheWindow) {
    CountingHost host;
    // The plain pointer is kept so the test can check below that the stage uses this very
    // scheduler and doesn't make another.
    auto* scheduler = new MMThreadScheduler();
    auto* stage = new TestStage(&host, 32, UUOwned<MMThreadScheduler>(scheduler));
    EXPECT_EQ(host.fAttached, 1);
    EXPECT_EQ(host.fStage.Get(), stage);
    ASSERT_TRUE(stage->HasOffscreen());
    EXPECT_EQ(stage->Offscreen()->Bounds(), UUBox(0, 0, kWidth, kHeight));
    ASSERT_NE(stage->TopEnclosure(), nullptr);
    EXPECT_EQ(stage->TopEnclosure()->Surface(), stage->Offscreen());
    EXPECT_EQ(stage->TopEnclosure()->Stage(), stage);
    EXPECT_NE(stage->CursorState(), nullptr);
    EXPECT_NE(stage->SoundManager(), nullptr);
    EXPECT_EQ(&stage->Scheduler(), scheduler);
    EXPECT_EQ(stage->Box(), UUBox(100, 50, 100 + kWidth, 50 + kHeight));
    // The stage was made without a thread, and the thread that runs the test doesn't count as the
    // stage's.
    EXPECT_FALSE(stage->IsStageThread());
    // The top enclosure's surface made the whole image dirty.
    EXPECT_TRUE(stage->DirtyArea().CoversBox(UUBox(0, 0, kWidth, kHeight)));
    // The last mouse event starts as the mouse outside the stage.
    EXPECT_EQ(stage->LastMouseEventValue().fKind, MMStageEvent::kMouseLeft);
    // The point (-1, -1) lies outside the image, which fits the event kind of a mouse that isn't
    // on the stage.
    EXPECT_EQ(stage->LastMouseEventValue().fPoint, (plat::Point{-1, -1}));
    // Without thread the handshake has nothing to wait for.
    stage->QuitAndWait();
}

TEST_F(MMStageTest, WithoutAnImageTheStageHasNothingElseAndStaysUnattached) {
    CountingHost host;
    TestStage stage(&host, 7); // no such depth: no image
    EXPECT_FALSE(stage.HasOffscreen());
    // The host must not be given a stage that has nothing to show, so attaching depends on the
    // image.
    EXPECT_EQ(host.fAttached, 0);
    EXPECT_EQ(stage.TopEnclosure(), nullptr);
    EXPECT_EQ(stage.CursorState(), nullptr);
    EXPECT_EQ(stage.SoundManager(), nullptr);
}

// --- Tick modes -----------------------------------------------------------------------------

TEST_F(MMStageTest, FirstTickShowsTheWindowAndNothingElseTicksUntilItsFirstPaint) {
    CountingHost host;
    auto* stage = new TestStage(&host);
    auto* intro = new TestScene(stage, &fJournal, "intro");
    stage->StartForTesting(intro);
    // The modes go 1, 2, 3, 0 here: started, window shown and waiting for a paint, painted, full
    // ticks. Input is taken in mode 0 only, so a key posted early has to wait until then.
    EXPECT_EQ(stage->TickMode(), 1);

    stage->Tick();
    EXPECT_EQ(host.fShown, 1);
    EXPECT_EQ(stage->TickMode(), 2);
    EXPECT_EQ(fJournal.Take(), Steps{"intro start"});
    EXPECT_TRUE(stage->DirtyArea().IsEmpty()); // drawn by the first tick

    // This key stays queued through the two ticks that wait for the paint and through the one that
    // leaves mode 3. It is the first thing the first full tick handles.
    stage->PostInput(Key(6));
    stage->Tick();
    stage->Tick();
    EXPECT_EQ(fJournal.Take(), Steps{});
    EXPECT_EQ(stage->InputCount(), 1);
    EXPECT_FALSE(stage->InTick());

    stage->Paint();
    EXPECT_EQ(stage->TickMode(), 3);
    gClock += 10;
    stage->Tick(); // the scene tick only
    EXPECT_EQ(stage->TickMode(), 0);
    // The parentheses around lists of several steps are needed: without them the macro would split
    // its arguments at the commas inside the braces.
    EXPECT_EQ(fJournal.Take(), (Steps{"intro tick@10", "intro after@10"}));
    EXPECT_EQ(stage->InputCount(), 1);

    // The clock has not moved, so the stage time is still 10. The key is handled before the
    // scene's tick of the same pass.
    stage->Tick();
    EXPECT_EQ(fJournal.Take(), (Steps{"intro key 6", "intro tick@10", "intro after@10"}));
    EXPECT_EQ(host.fShown, 1);
}

TEST_F(MMStageTest, APaintBeforeTheFirstTickSkipsTheWait) {
    TestStage stage;
    auto* intro = new TestScene(&stage, &fJournal, "intro");
    stage.StartForTesting(intro);
    stage.Paint();
    // Goes from mode 1 straight to 0. The next tick therefore both starts the scene and ticks it,
    // instead of starting it and then waiting for a paint.
    EXPECT_EQ(stage.TickMode(), 0);
    stage.Tick();
    EXPECT_EQ(fJournal.Take(), (Steps{"intro start", "intro tick@0", "intro after@0"}));
}

// --- Input queue ------------------------------------------------------------------------------

TEST_F(MMStageTest, PostedInputIsCoalescedAndBounded) {
    // One row of the table: the events posted in order, and the descriptions of those that come
    // out of the queue.
    struct Case {
        const char* name;
        std::vector<MMStageEvent> posted;
        std::vector<std::string> dispatched;
    };
    std::vector<MMStageEvent> tenMoves;
    // The points are (0,0), (1,2) and so on up to (9,18), the one that has to remain.
    for (int i = 0; i < 10; ++i) tenMoves.push_back(Move(i, 2 * i));
    std::vector<MMStageEvent> twentyKeys;
    std::vector<std::string> fifteenKeys;
    // Five more than the queue holds. Keys don't replace each other, so keys 16 to 20 are dropped.
    for (int i = 1; i <= 20; ++i) twentyKeys.push_back(Key(static_cast<uint16_t>(i)));
    for (int i = 1; i <= 15; ++i) fifteenKeys.push_back("key " + std::to_string(i));
    // Fourteen keys leave one free place. The move to (1,1) takes it and fills the queue, and the
    // move to (2,2) then replaces that move instead of being dropped.
    std::vector<MMStageEvent> fullThenMoves(twentyKeys.begin(), twentyKeys.begin() + 14);
    fullThenMoves.push_back(Move(1, 1));
    fullThenMoves.push_back(Move(2, 2));
    std::vector<std::string> fullThenMovesKept(fifteenKeys.begin(), fifteenKeys.begin() + 14);
    fullThenMovesKept.push_back("mouse 2,2 0");

    // In these rows a move replaces the newest queued event if that is a move with the same flags.
    // It doesn't reach past a key or a press, which keeps clicks at the point where they happened.
    // In the expected texts the last number is the flags: 0 for none, 1 held, 3 pressed and held,
    // 32 shift.
    const Case cases[] = {
        {"ten moves keep the last point", tenMoves, {"mouse 9,18 0"}},
        {"a press between moves stays in order",
         {Move(1, 1), Move(2, 2), Press(3, 3), Move(4, 4), Move(5, 5)},
         {"mouse 2,2 0", "mouse 3,3 3", "mouse 5,5 0"}},
        {"a drag does not take the place of a move",
         {Move(1, 1), Move(2, 2, MMStageEvent::kButtonHeld), Move(3, 3, MMStageEvent::kButtonHeld)},
         {"mouse 1,1 0", "mouse 3,3 1"}},
        {"a modifier change is kept",
         {Move(1, 1), Move(2, 2, MMStageEvent::kShiftHeld)},
         {"mouse 1,1 0", "mouse 2,2 32"}},
        {"leaving twice is once", {Move(1, 1), Left(), Left()}, {"mouse 1,1 0", "left"}},
        {"a key between moves", {Move(1, 1), Key(4), Move(2, 2)}, {"mouse 1,1 0", "key 4", "mouse 2,2 0"}},
        {"a full queue drops the newest", twentyKeys, fifteenKeys},
        {"a move still replaces the newest move in a full queue", fullThenMoves, fullThenMovesKept},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestStage stage;
        for (const MMStageEvent& e : c.posted) stage.PostInput(e);
        // Checked before draining, so the loop below takes out exactly the expected number. The
        // loop stops at zero because NextInput on an empty queue would dispatch a repeat of the
        // last mouse event.
        ASSERT_EQ(stage.InputCount(), static_cast<int32_t>(c.dispatched.size()));
        while (stage.InputCount() > 0) stage.NextInput();
        EXPECT_EQ(Describe(stage.fDispatched), c.dispatched);
    }
}

namespace {
class CountingCallback : public AFCallback {
public:
    // The counter is borrowed, so it must outlive the handle that owns this callback.
    explicit CountingCallback(int* count) : fCount(count) {}
    void Invoke() override { ++*fCount; }

private:
    int* fCount;
};
} // namespace

TEST_F(MMStageTest, AnIdleTickRepeatsTheLastMouseEventAsAMove) {
    TestStage stage;
    // Before any mouse event the repeat is the mouse outside the stage.
    stage.NextInput();
    ASSERT_EQ(stage.fDispatched.size(), 1u);
    EXPECT_EQ(Describe(stage.fDispatched[0]), "left");

    // A handle on the last mouse event, as a picture cursor keeps one.
    int changes = 0;
    // Declared after the counter it changes, and so destroyed before it. The callback is set after
    // the first repeat above, which is therefore not counted.
    MMSharedStuffHandle<MMStageEvent> follower(stage.LastMouseEvent().Stuff());
    follower.SetCallback(UUOwned<AFCallback>(new CountingCallback(&changes)));

    // A double click together with flags that describe a lasting state. The repeat has to drop the
    // first and keep the others.
    const int32_t flags = MMStageEvent::kDoubleClick | MMStageEvent::kButtonHeld | MMStageEvent::kRightButtonHeld |
                          MMStageEvent::kShiftHeld | MMStageEvent::kCtrlHeld;
    stage.PostInput(Move(7, 8, flags));
    stage.NextInput();
    // The queue is empty by now, so this call dispatches the repeat. The double click is gone from
    // it, since otherwise a mouse at rest would double-click again in each idle tick.
    stage.NextInput();
    ASSERT_EQ(stage.fDispatched.size(), 3u);
    EXPECT_EQ(stage.fDispatched[1].MouseFlags(), flags);
    EXPECT_EQ(Describe(stage.fDispatched[2]),
              "mouse 7,8 " + std::to_string(MMStageEvent::kButtonHeld | MMStageEvent::kRightButtonHeld |
                                            MMStageEvent::kShiftHeld | MMStageEvent::kCtrlHeld));
    // One change for the posted event and one for its repeat, so the handle follows both.
    EXPECT_EQ(changes, 2);
    ASSERT_NE(follower.Payload(), nullptr);
    EXPECT_EQ(follower.Payload()->fPoint, (plat::Point{7, 8}));
}

// --- Stage time and pauses ---------------------------------------------------------------------

TEST_F(MMStageTest, StageTimeStandsStillWhilePausedAndEventsAreStampedWithIt) {
    TestStage stage;
    auto* intro = new TestScene(&stage, &fJournal, "intro");
    StartRunning(stage, intro, fJournal); // stage time 0 at 5000

    gClock = 5100;
    // The key is made with time 0 but is stamped with stage time 100 when posted, as the check of
    // the stamps at the end shows.
    stage.PostInput(Key(1));
    stage.Tick();
    EXPECT_EQ(stage.Now(), 100);
    EXPECT_EQ(fJournal.Take(), (Steps{"intro key 1", "intro tick@100", "intro after@100"}));

    // The pausing tick still ticks the scene, but no AfterTick follows.
    stage.BeginPause();
    // BeginPause only asks for the pause; the tick carries it out. Stage time still advances to
    // 200 in that tick and stops there.
    gClock = 5200;
    stage.Tick();
    EXPECT_TRUE(stage.IsPaused());
    EXPECT_EQ(fJournal.Take(), (Steps{"intro pause", "intro tick@200"}));

    // Paused: no input, no scene ticks; time and stamps stay at 200.
    gClock = 5600;
    // The pause doesn't refuse input: the key is queued with the standing stage time 200 and
    // waits.
    stage.PostInput(Key(2));
    stage.Tick();
    EXPECT_EQ(fJournal.Take(), Steps{});
    EXPECT_EQ(stage.InputCount(), 1);
    EXPECT_EQ(stage.Now(), 200);

    // The resuming tick: still no input (the switch step saw the pause), no
    // Tick, but AfterTick at the same stage time.
    stage.EndPause();
    gClock = 6000;
    stage.Tick();
    EXPECT_FALSE(stage.IsPaused());
    EXPECT_EQ(fJournal.Take(), (Steps{"intro resume", "intro after@200"}));

    // The stage stood still from clock 5200 to 6000, which is 800 ms. The stage time is now 6050 -
    // 5000 - 800 = 250, so it goes on from 200 without a jump.
    gClock = 6050;
    stage.Tick();
    EXPECT_EQ(fJournal.Take(), (Steps{"intro key 2", "intro tick@250", "intro after@250"}));
    // Only keys are collected, because ticks without queued input also dispatch repeats of the
    // last mouse event.
    std::vector<int32_t> keyStamps;
    for (const MMStageEvent& e : stage.fDispatched)
        if (e.fKind == MMStageEvent::kKey) keyStamps.push_back(e.fStageTime);
    // The second key was posted at 5600, during the pause.
    EXPECT_EQ(keyStamps, (std::vector<int32_t>{100, 200}));
}

TEST_F(MMStageTest, WhatChangesDuringAPauseIsDrawnAfterIt) {
    TestStage stage;
    auto* intro = new TestScene(&stage, &fJournal, "intro");
    StartRunning(stage, intro, fJournal);

    stage.BeginPause();
    stage.Tick();
    ASSERT_TRUE(stage.IsPaused());
    MMSolidBoxVisual box(UUBox(4, 4, 8, 8), MMColor::MMColorFromRGB(255, 0, 0), 1);
    stage.TopEnclosure()->AddVisual(&box);
    stage.Tick();
    // The paused tick leaves the image as it was. The box stays in the dirty area, which is what
    // lets it be drawn after the pause.
    EXPECT_NE(PixelAt(stage, 5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_TRUE(stage.DirtyArea().CoversBox(UUBox(4, 4, 8, 8)));

    stage.EndPause();
    stage.Tick(); // resumes
    stage.Tick();
    EXPECT_EQ(PixelAt(stage, 5, 5) & 0xFFFFFF, 0xFF0000u);
    EXPECT_TRUE(stage.DirtyArea().IsEmpty());
    EXPECT_TRUE(stage.ScreenArea().IsEmpty());
    // The visual is a local that is destroyed before the stage, so it is taken out of the
    // enclosure while both still exist. The drawing tests below do the same.
    stage.TopEnclosure()->RemoveVisual(&box);
}

// --- Drawing ------------------------------------------------------------------------------------

TEST_F(MMStageTest, ATickDrawsOnlyTheChangedBoxesAndHandsThemToTheScreen) {
    TestStage stage;
    auto* intro = new TestScene(&stage, &fJournal, "intro");
    StartRunning(stage, intro, fJournal);

    // A red box whose change is not reported: the stage draws only what is
    // dirty, so it appears only where a box is added.
    MMSolidBoxVisual red(UUBox(0, 0, kWidth, kHeight), MMColor::MMColorFromRGB(255, 0, 0), 1);
    stage.TopEnclosure()->AddVisual(&red);
    stage.Tick();
    ASSERT_EQ(PixelAt(stage, 30, 30) & 0xFFFFFF, 0xFF0000u);
    // Order number 2 puts the green box over the red one with number 1. It is hidden before it is
    // added, so that adding it doesn't show it.
    MMSolidBoxVisual green(UUBox(0, 0, kWidth, kHeight), MMColor::MMColorFromRGB(0, 255, 0), 2);
    green.Hide();
    stage.TopEnclosure()->AddVisual(&green);
    green.DoSetVisibility(MMVisual::kShown); // shown without invalidating
    // The box covers x and y from 10 up to but not including 20. Pixel (15, 15) therefore turns
    // green, while (25, 25) keeps the red although the green box is now shown over it.
    stage.AddDirtyBox(UUBox(10, 10, 20, 20));
    stage.AddDirtyBox(UUBox(30, 30, 30, 40)); // empty: ignored
    EXPECT_EQ(stage.DirtyArea().Count(), 1);
    stage.Tick();
    EXPECT_EQ(PixelAt(stage, 15, 15) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(PixelAt(stage, 25, 25) & 0xFFFFFF, 0xFF0000u);
    EXPECT_TRUE(stage.DirtyArea().IsEmpty());
    EXPECT_TRUE(stage.ScreenArea().IsEmpty());

    // Two boxes that don't touch stay two boxes in the dirty area, so what lies between them isn't
    // redrawn. Pixel (30, 30) belongs to neither and must still be red.
    UURegion area;
    area.Add(UUBox(20, 20, 24, 24));
    area.Add(UUBox(40, 0, 44, 4));
    stage.AddDirtyArea(area);
    EXPECT_EQ(stage.DirtyArea().Count(), 2);
    stage.Tick();
    EXPECT_EQ(PixelAt(stage, 21, 21) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(PixelAt(stage, 41, 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(PixelAt(stage, 30, 30) & 0xFFFFFF, 0xFF0000u);
    stage.TopEnclosure()->RemoveVisual(&green);
    stage.TopEnclosure()->RemoveVisual(&red);
}

TEST_F(MMStageTest, WhereNoVisualLiesAnyMoreTheStageShowsItsBackground) {
    TestStage stage;
    auto* intro = new TestScene(&stage, &fJournal, "intro");
    StartRunning(stage, intro, fJournal);

    MMSolidBoxVisual red(UUBox(0, 0, 40, 30), MMColor::MMColorFromRGB(255, 0, 0), 1);
    // The two boxes overlap from (20, 10) to (40, 30). Pixel (5, 5) is in the red box alone, (30,
    // 20) in both with green on top, and (55, 35) in the green box alone.
    MMSolidBoxVisual green(UUBox(20, 10, 60, 40), MMColor::MMColorFromRGB(0, 255, 0), 2);
    stage.TopEnclosure()->AddVisual(&red);
    stage.TopEnclosure()->AddVisual(&green);
    stage.Tick();
    ASSERT_EQ(PixelAt(stage, 5, 5) & 0xFFFFFF, 0xFF0000u);
    ASSERT_EQ(PixelAt(stage, 30, 20) & 0xFFFFFF, 0x00FF00u);

    // The red box goes: its place is redrawn, the green box over the part it
    // shares and the background over the rest.
    stage.TopEnclosure()->RemoveVisual(&red);
    stage.Tick();
    EXPECT_EQ(PixelAt(stage, 5, 5) & 0xFFFFFF, 0u);
    // The last column left of the green box and the last row of the red one: the background has to
    // reach right up to both edges.
    EXPECT_EQ(PixelAt(stage, 19, 29) & 0xFFFFFF, 0u);
    EXPECT_EQ(PixelAt(stage, 30, 20) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(PixelAt(stage, 55, 35) & 0xFFFFFF, 0x00FF00u);
    stage.TopEnclosure()->RemoveVisual(&green);
    stage.Tick();
    EXPECT_EQ(PixelAt(stage, 55, 35) & 0xFFFFFF, 0u);
}

// --- Scene switches ------------------------------------------------------------------------------

TEST_F(MMStageTest, AChangeSceneCommandPostedTwiceSwitchesOnlyToTheSecondScene) {
    TestStage stage;
    auto* intro = new TestScene(&stage, &fJournal, "intro");
    auto* design = new TestScene(&stage, &fJournal, "design");
    auto* credits = new TestScene(&stage, &fJournal, "credits");
    StartRunning(stage, intro, fJournal);
    // Scenes are built inside a wait.
    int waitsSeen = -1;
    // Called from the scene's Start, so it sees the wait count in the middle of the switch. The -1
    // before it would remain if Start were not called.
    credits->fOnStart = [&] { waitsSeen = stage.CursorState()->WaitCount(); };

    UUOwned<MMCommand> toDesign = stage.MakeChangeSceneCommand(design, nullptr, nullptr);
    UUOwned<MMCommand> toCredits = stage.MakeChangeSceneCommand(credits, nullptr, nullptr);
    ASSERT_TRUE(toDesign.IsSet());
    EXPECT_EQ(toDesign->Priority(), -1);
    EXPECT_STREQ(toDesign->Name().Text(), "change scene");
    // Both commands run in the same scheduler pass. Each one sets the pending scene, so the later
    // one replaces the earlier and "design" is never started by this switch.
    toDesign->Post();
    toCredits->Post();

    stage.Tick(); // the commands run in this tick's scheduler pass
    // The pass comes after the point in the tick where scenes are switched, so the new scene is
    // only pending here and the old one stays current for the rest of this tick.
    EXPECT_EQ(stage.PendingScene(), credits);
    EXPECT_EQ(stage.CurrentScene(), intro);
    fJournal.Take();
    stage.Tick();
    EXPECT_EQ(fJournal.Take(), (Steps{"intro stop", "credits start", "credits tick@0", "credits after@0"}));
    EXPECT_EQ(stage.CurrentScene(), credits);
    EXPECT_EQ(stage.PendingScene(), nullptr);
    EXPECT_EQ(waitsSeen, 1);
    // The wait is ended as part of the switch, so the cursor doesn't stay a wait cursor after the
    // new scene is up.
    EXPECT_EQ(stage.CursorState()->WaitCount(), 0);
    // The posted commands stay with their owner: the switch can be asked again.
    toDesign->Post();
    // One tick runs the command, the next one switches.
    stage.Tick();
    stage.Tick();
    EXPECT_EQ(stage.CurrentScene(), design);
    // A scene that has been left still belongs to the stage, so it can become current again later.
    EXPECT_EQ(stage.Scenes().Count(), 3);
}

TEST_F(MMStageTest, ATransitionPresentsTheWholeStageOnceAndIsForgotten) {
    TestStage stage;
    auto* intro = new TestScene(&stage, &fJournal, "intro");
    auto* design = new TestScene(&stage, &fJournal, "design");
    StartRunning(stage, intro, fJournal);
    // Together these boxes reach from (5, 6) to (30, 31). If the stage presented just what the new
    // scene changed, the transition would get that smaller box.
    design->fOnStart = [&] {
        stage.AddDirtyBox(UUBox(5, 6, 10, 10));
        stage.AddDirtyBox(UUBox(20, 20, 30, 31));
    };

    TestTransition transition;
    // Set directly rather than by a command, so the very next tick switches. The stage keeps the
    // pointer until then, and the transition has to live that long.
    stage.SetPendingScene(design, &transition, nullptr);
    stage.Tick();
    EXPECT_EQ(transition.fRuns, 1);
    // A switch redraws the whole stage, whatever the new scene changed.
    EXPECT_EQ(transition.fBox, UUBox(0, 0, kWidth, kHeight));
    EXPECT_TRUE(transition.fHadDestination);
    EXPECT_TRUE(transition.fHadSource);
    EXPECT_FALSE(transition.fPaletteGiven);
    EXPECT_TRUE(stage.ScreenArea().IsEmpty());

    // An ordinary change after the switch is shown without the transition, so the number of runs
    // stays at 1.
    stage.AddDirtyBox(UUBox(1, 1, 2, 2));
    stage.Tick();
    stage.Tick();
    EXPECT_EQ(transition.fRuns, 1);
    EXPECT_TRUE(stage.ScreenArea().IsEmpty());
}

TEST_F(MMStageTest, ASwitchWithAPaletteSetsItAndPresentsTheWholeStage) {
    TestStage stage;
    auto* intro = new TestScene(&stage, &fJournal, "intro");
    auto* design = new TestScene(&stage, &fJournal, "design");
    StartRunning(stage, intro, fJournal);
    design->fOnStart = [&] { stage.AddDirtyBox(UUBox(5, 5, 6, 6)); };

    MMPalette256 palette{};
    // One entry is marked with three different values, so a mix-up of colour components would show
    // as well.
    palette.fEntries[7] = MMRGB::MMRGBFromValues(1, 2, 3);
    TestTransition transition;
    UUOwned<MMCommand> change = stage.MakeChangeSceneCommand(design, &transition, &palette);
    palette.fEntries[7] = MMRGB::MMRGBFromValues(9, 9, 9); // the command keeps its own copy
    change->Post();
    stage.Tick();
    stage.Tick();
    EXPECT_EQ(stage.CurrentScene(), design);
    EXPECT_EQ(transition.fRuns, 1);
    EXPECT_EQ(transition.fBox, UUBox(0, 0, kWidth, kHeight));
    ASSERT_TRUE(transition.fPaletteGiven);
    // Both places must have the colour from before the change to (9, 9, 9): red 1 in the palette
    // handed to the transition and blue 3 in that of the stage's image.
    EXPECT_EQ(transition.fPalette.fEntries[7].fRed, 1);
    EXPECT_EQ(stage.Offscreen()->Palette().fEntries[7].fBlue, 3);
}

namespace {

// A full scene whose Start runs a function that builds its molecules.
class BuiltScene : public MMScene {
public:
    BuiltScene(MMStage* stage, std::function<void(BuiltScene*)> build) : MMScene(stage), fBuild(std::move(build)) {}
    // Runs again whenever the stage switches to this scene. The build function therefore has to
    // make the molecules afresh, as a switch away deletes the old ones.
    void Start() override { fBuild(this); }

private:
    std::function<void(BuiltScene*)> fBuild;
};

// Colours as CountRgb compares them. The grey must match the 0x40 components of the backdrop in
// BuildIntro, and the red is also the colour of the stored picture.
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kGrey = 0x404040;
constexpr uint32_t kBlack = 0;

// Scene switches on the 200 x 150 stage of the animation fixture, in the
// middle of an animation that moves a red picture over a grey backdrop.
class MMStageSwitchTest : public animationstage::AnimationStageFixture {
protected:
    static constexpr int32_t kPictureWidth = 40;
    static constexpr int32_t kPictureHeight = 30;

    // Slot 0: an opaque red picture.
    void StorePictures() override { StorePicture(kPictureWidth, kPictureHeight, kRed); }

    // The grey backdrop over the whole stage and an animation of ten 100 ms
    // frames moving the red picture 15 pixels right per frame at y = 60.
    void BuildIntro(BuiltScene* scene) {
        // The molecule is handed to the scene through its constructor, so the pointer isn't kept
        // here. Its order number 0 keeps the backdrop behind the animation.
        new MMVisualMolecule(scene, UUOwned<MMVisual>(new MMSolidBoxVisual(Whole(), MMColor::MMColorFromRGB(
                                                                                         0x40, 0x40, 0x40), 0)));
        animationscript::Script script;
        script.Name("mover").Layers(1);
        // Frame i + 1 puts the picture at x = 15 * i, so the fourth frame (i = 3) has it at x =
        // 45.
        for (int16_t i = 0; i < 10; ++i)
            script.Frame(static_cast<int16_t>(i + 1), 100).Place(0, 1, static_cast<int16_t>(15 * i), 60).Picture(
                PictureID(0));
        // The intro is started once per case, but its script is loaded a single time. The value 0
        // marks that this has not been done yet.
        if (fIntroScript == 0) fIntroScript = Load({script});
        auto* animation = new MMAnimationMolecule(scene, fIntroScript, 0, UUOwned<MMAnimationThread>());
        animation->Goto(1);
    }

    UUBox Whole() const { return fStage->TopEnclosure()->Bounds(); }

    void TickAt(int32_t t) {
        // Sets the clock of the animation fixture, which is a different variable from the gClock
        // at the top. The time is counted from the fixture's start value.
        animationstage::gClock = animationstage::kClockStart + static_cast<uint32_t>(t);
        fStage->Tick();
    }

    int32_t Count(const UUBox& box, uint32_t rgb) { return stagefixture::CountRgb(*fStage->Offscreen(), box, rgb); }

    int32_t fIntroScript = 0;
};

} // namespace

// The next scene leaves part of the stage (or all of it) empty: there the
// stage shows its black background, never the animation's last picture or
// the old backdrop; with a transition, the whole stage is presented.
TEST_F(MMStageSwitchTest, ASwitchInTheMiddleOfAnAnimationRedrawsTheWholeStage) {
    struct Case {
        const char* fName;
        UUBox fCovered; // the green box of the next scene; empty: nothing at all
        bool fWithTransition;
    };
    const Case cases[] = {
        {"part covered", UUBox(0, 0, 50, 40), false},
        {"part covered, transition", UUBox(120, 100, 200, 150), true},
        {"nothing covered", UUBox::UUBoxBaseZero(), false},
    };
    // The same intro serves each case and is rebuilt by its Start, while each case gets a next
    // scene of its own.
    auto* intro = new BuiltScene(fStage.get(), [this](BuiltScene* scene) { BuildIntro(scene); });
    int32_t t = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        // The case is captured by reference, which holds because the table outlives the loop and
        // the scene is started within its own round.
        auto* next = new BuiltScene(fStage.get(), [&c](BuiltScene* scene) {
            if (c.fCovered.IsNotEmpty())
                new MMVisualMolecule(scene, UUOwned<MMVisual>(new MMSolidBoxVisual(
                                                c.fCovered, MMColor::MMColorFromRGB(0, 255, 0), 0)));
        });
        fStage->SetPendingScene(intro, nullptr, nullptr);
        const int32_t start = t;
        // Ticks at start, start + 50 and so on up to start + 350. With frames of 100 ms the fourth
        // one is on from 300 to 400, so the last tick falls in its middle. The loop leaves t at
        // start + 400.
        for (; t <= start + 350; t += 50) TickAt(t);
        // The fourth frame is on: the picture at x = 45, the backdrop around.
        const int32_t area = Whole().Width() * Whole().Height();
        ASSERT_EQ(Count(UUBox(45, 60, 45 + kPictureWidth, 60 + kPictureHeight), kRed),
                  kPictureWidth * kPictureHeight);
        // Everything outside the picture must be grey, so the animation has left no traces at its
        // earlier places either.
        ASSERT_EQ(Count(Whole(), kGrey), area - kPictureWidth * kPictureHeight);

        // The click's command: run by one tick's scheduler pass, the switch by
        // the next one.
        TestTransition transition;
        UUOwned<MMCommand> change =
            fStage->MakeChangeSceneCommand(next, c.fWithTransition ? &transition : nullptr, nullptr);
        change->Post();
        TickAt(t);
        t += 20;
        TickAt(t);
        ASSERT_EQ(fStage->CurrentScene(), next);
        // For the first case this is 50 * 40 = 2000 pixels of the stage's 200 * 150 = 30000. The
        // other 28000 must be black, and as both counts add up to the whole stage, no red or grey
        // pixel can remain.
        const int32_t covered = c.fCovered.IsNotEmpty() ? c.fCovered.Width() * c.fCovered.Height() : 0;
        EXPECT_EQ(Count(Whole(), kGreen), covered);
        EXPECT_EQ(Count(Whole(), kBlack), area - covered);
        if (c.fWithTransition) {
            EXPECT_EQ(transition.fRuns, 1);
            EXPECT_EQ(transition.fBox, Whole());
        }
        EXPECT_TRUE(fStage->DirtyArea().IsEmpty());
        EXPECT_TRUE(fStage->ScreenArea().IsEmpty());
        // Time goes on across the cases and never back, so the next intro starts later than this
        // switch.
        t += 20;
    }
}

TEST_F(MMStageTest, TheSwitchHoldKeepsInputQueuedButLetsScenesSwitch) {
    TestStage stage;
    auto* intro = new TestScene(&stage, &fJournal, "intro");
    auto* design = new TestScene(&stage, &fJournal, "design");
    StartRunning(stage, intro, fJournal);

    stage.SetSwitchHold();
    EXPECT_TRUE(stage.SwitchHold());
    // The hold doesn't change the limit of the queue: of twenty keys the first fifteen are kept.
    for (int i = 1; i <= 20; ++i) stage.PostInput(Key(static_cast<uint16_t>(i)));
    EXPECT_EQ(stage.InputCount(), 15);
    stage.Tick();
    EXPECT_EQ(fJournal.Take(), (Steps{"intro tick@0", "intro after@0"}));
    stage.SetPendingScene(design, nullptr, nullptr);
    stage.Tick();
    EXPECT_EQ(fJournal.Take(), (Steps{"intro stop", "design start", "design tick@0", "design after@0"}));
    EXPECT_EQ(stage.InputCount(), 15);
    // Not even the repeat of the last mouse event was dispatched during the hold.
    EXPECT_TRUE(stage.fDispatched.empty());

    stage.ClearSwitchHold();
    stage.Tick();
    // One tick takes one event from the queue. Key 1 goes to the new scene, although it was posted
    // while the old one was current.
    EXPECT_EQ(fJournal.Take(), (Steps{"design key 1", "design tick@0", "design after@0"}));
}

// --- Mouse -------------------------------------------------------------------------------------------

TEST_F(MMStageTest, TheInterpreterUnderTheMouseGetsEventsInItsEnclosureAndMayKeepTheMouse) {
    TestStage stage;
    auto* intro = new TestScene(&stage, &fJournal, "intro");
    StartRunning(stage, intro, fJournal);
    // The stage gets pointers to these three locals, which are destroyed before it. By the end of
    // the test the scene's target is empty and the stage has let go of both interpreters.
    OffsetEnclosure enclosure;
    TestInterpreter a(&stage, &fJournal, "a");
    TestInterpreter b(&stage, &fJournal, "b");
    // Posts one event, runs one tick and returns the steps of the interpreters. Steps that begin
    // with "intro" are the scene's own ticks and are left out.
    auto mouse = [&](const MMStageEvent& event) {
        stage.PostInput(event);
        stage.Tick();
        Steps steps;
        for (const std::string& s : fJournal.Take())
            if (s.rfind("intro", 0) != 0) steps.push_back(s);
        return steps;
    };

    intro->fTarget = {&a, &enclosure};
    EXPECT_EQ(mouse(Move(30, 40)), (Steps{"a entered", "a event 20,20"}));
    EXPECT_EQ(stage.MouseInterpreter(), &a);
    EXPECT_EQ(stage.MouseEnclosure(), &enclosure);
    EXPECT_EQ(stage.CursorState()->Current(), a.Cursor());

    // A press that the interpreter keeps: the scene is not asked again
    // until it lets go.
    a.fKeep = true;
    EXPECT_EQ(mouse(Press(31, 41)), (Steps{"a event 21,21"}));
    EXPECT_TRUE(stage.MouseKept());
    // The scene would now answer with the other interpreter, but it isn't asked while the first
    // one keeps the mouse.
    intro->fTarget = {&b, nullptr};
    const int lookups = intro->fLookups;
    EXPECT_EQ(mouse(Move(50, 45, MMStageEvent::kButtonHeld)), (Steps{"a event 40,25"}));
    // The answer to an event counts for the events after it: the release itself still goes to the
    // first interpreter, whose false then lets the mouse go.
    a.fKeep = false;
    EXPECT_EQ(mouse(Move(50, 45, MMStageEvent::kButtonReleased)), (Steps{"a event 40,25"}));
    // Neither the drag nor the release made the stage ask the scene.
    EXPECT_EQ(intro->fLookups, lookups);
    EXPECT_FALSE(stage.MouseKept());

    // The next event finds the other interpreter (no enclosure: no change of
    // point).
    EXPECT_EQ(mouse(Move(51, 46)), (Steps{"a left", "b entered", "b event 51,46"}));
    // Nothing under the mouse: the arrow.
    intro->fTarget = {};
    EXPECT_EQ(mouse(Move(1, 1)), (Steps{"b left"}));
    EXPECT_EQ(stage.MouseInterpreter(), nullptr);
    EXPECT_EQ(stage.CursorState()->Current(), stage.CursorState()->ArrowCursor());
    // An idle tick asks again under the still mouse.
    const int before = intro->fLookups;
    // Something may have moved under a mouse that stands still, so the repeated event goes through
    // the lookup as well.
    stage.Tick();
    EXPECT_EQ(intro->fLookups, before + 1);
    // Leaving the stage only records the event.
    EXPECT_EQ(mouse(Left()), Steps{});
    EXPECT_EQ(stage.LastMouseEventValue().fKind, MMStageEvent::kMouseLeft);
}

// A scene switch deletes the old scene's molecules. Commands bound to them
// that are still queued then (the leave command of the interpreter under the
// mouse, a command posted by the old scene's last after-tick) run while the
// molecules still exist, never after.
class SwitchProbeMolecule : public MMMouseVisualMolecule {
public:
    SwitchProbeMolecule(MMBaseScene* scene, Journal* journal, UUOwned<MMStandardMouseInterpreter> interpreter)
        : MMMouseVisualMolecule(scene, interpreter, UUBox(0, 0, 20, 20), 1), fJournal(journal) {}
    // Marks the moment of deletion in the journal, so a command that ran afterwards would show up
    // as a step behind it.
    ~SwitchProbeMolecule() override { fJournal->Note("deleted"); }

    // Posts the command bound to this molecule at every after-tick.
    void AfterTick() override {
        // Posting just queues the command. It is still waiting when the tick ends, which is the
        // situation the test needs when the switch comes in the next tick.
        if (fAfterTickCommand.IsSet()) fAfterTickCommand->Post();
    }

    UUOwned<MMCommand> fAfterTickCommand;

protected:
    // Noted before the change is passed on. The hide commands of the test end up here, so "hidden"
    // stands for such a command having run.
    void DoSetVisibility(MMVisual::Visibility visibility) override {
        fJournal->Note(visibility == MMVisual::kHidden ? "hidden" : "shown");
        MMMouseVisualMolecule::DoSetVisibility(visibility);
    }

private:
    Journal* fJournal;
};

TEST_F(MMStageTest, CommandsQueuedForTheOldScenesMoleculesRunBeforeTheSwitchDeletesThem) {
    enum class Source { kLeaveCommand, kAfterTick };
    for (const Source source : {Source::kLeaveCommand, Source::kAfterTick}) {
        SCOPED_TRACE(source == Source::kLeaveCommand ? "leave command" : "after-tick");
        TestStage stage;
        // Both pointers are set when the old scene starts and point to deleted objects after the
        // switch, so they are not followed from then on.
        SwitchProbeMolecule* probe = nullptr;
        MMTrackActivationInterpreter* tracker = nullptr;
        // Writes nothing to the journal itself, so the steps before "next start" come from the
        // molecule alone.
        class ProbeScene : public MMScene {
        public:
            using MMScene::MMScene;
            void Start() override { fOnStart(); }
            std::function<void()> fOnStart;
        };
        auto* old = new ProbeScene(&stage);
        // Set after the scene is made, because the function needs the scene's pointer to build the
        // molecule in it.
        old->fOnStart = [&] {
            auto* interpreter = new MMTrackActivationInterpreter(&stage, UUOwned<MMCommand>(), nullptr);
            tracker = interpreter;
            probe = new SwitchProbeMolecule(old, &fJournal, UUOwned<MMStandardMouseInterpreter>(interpreter));
            if (source == Source::kLeaveCommand) {
                tracker->SetLeaveCommand(probe->MakeHideCommand());
            } else {
                probe->fAfterTickCommand = probe->MakeHideCommand();
                // Only molecules registered for it get the after-tick call, so without this the
                // command would not be posted.
                old->Register(probe, MMBaseScene::kAfterTick);
            }
        };
        auto* next = new TestScene(&stage, &fJournal, "next");
        StartRunning(stage, old, fJournal);
        ASSERT_NE(probe, nullptr);
        if (source == Source::kLeaveCommand) {
            // The point lies in the molecule's 20 by 20 box, so its interpreter becomes the one
            // under the mouse. The switch then makes the mouse leave it, which posts the leave
            // command.
            stage.PostInput(Move(5, 5));
            stage.Tick();
            ASSERT_EQ(stage.MouseInterpreter(), tracker);
        }
        fJournal.Take();

        UUOwned<MMCommand> toNext = stage.MakeChangeSceneCommand(next, nullptr, nullptr);
        ASSERT_TRUE(toNext.IsSet());
        toNext->Post();
        stage.Tick(); // the switch is asked for; the old scene has its last after-tick
        EXPECT_EQ(stage.PendingScene(), next);
        stage.Tick(); // the switch
        EXPECT_EQ(stage.CurrentScene(), next);
        EXPECT_EQ(stage.MouseInterpreter(), nullptr);
        // "hidden" has to come before "deleted" for both sources, and nothing of the old scene may
        // follow the start of the next one.
        EXPECT_EQ(fJournal.Take(), (Steps{"hidden", "deleted", "next start", "next tick@0", "next after@0"}));
    }
}

// --- Keys, commands, notifications --------------------------------------------------------------------

TEST_F(MMStageTest, CommandsGoToTheSceneFirstAndOtherwiseRunTheBoundCommand) {
    CountingHost host;
    auto* stage = new TestStage(&host);
    auto* intro = new TestScene(stage, &fJournal, "intro");
    StartRunning(*stage, intro, fJournal);
    int first = 0;
    int second = 0;
    // These two are bound by address to commands that the stage keeps, so they have to exist
    // whenever the stage runs one.
    Action countFirst{[&] { ++first; }};
    Action countSecond{[&] { ++second; }};

    stage->BindCommand(kBoundCommand, MakeClassCommand("first", stage, &countFirst, &Action::Run));
    EXPECT_TRUE(stage->IsCommandBound(kBoundCommand));
    EXPECT_FALSE(stage->IsCommandBound(kBoundCommand + 1));

    intro->fTakesCommands = true;
    stage->PostInput(MMStageEvent::Command(0, kBoundCommand));
    stage->Tick();
    // The scene answered true, so the bound command was not even posted.
    EXPECT_EQ(first, 0);
    intro->fTakesCommands = false;
    stage->PostInput(MMStageEvent::Command(0, kBoundCommand));
    stage->Tick(); // posted by the input step, run by the same tick's pass
    EXPECT_EQ(first, 1);

    // Binding again replaces; unbinding removes.
    stage->BindCommand(kBoundCommand, MakeClassCommand("second", stage, &countSecond, &Action::Run));
    stage->PostInput(MMStageEvent::Command(0, kBoundCommand));
    stage->Tick();
    // The count stays at 1, which shows that the second binding took the place of the first and
    // wasn't added to it.
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    stage->UnbindCommand(kBoundCommand);
    EXPECT_FALSE(stage->IsCommandBound(kBoundCommand));
    stage->PostInput(MMStageEvent::Command(0, kBoundCommand));
    stage->Tick();
    EXPECT_EQ(second, 1);
    Steps steps = fJournal.Take();
    // The scene was asked for each of the four posted commands, including the one it took and the
    // one with nothing bound to it.
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "intro command 300"), 4);

    UUOwned<MMCommand> quit = stage->MakeQuitCommand();
    ASSERT_TRUE(quit.IsSet());
    EXPECT_STREQ(quit->Name().Text(), "quit");
    quit->Post();
    // The command runs in the tick's scheduler pass, and the host is then told to quit once.
    stage->Tick();
    EXPECT_EQ(host.fQuits, 1);
}

TEST_F(MMStageTest, KeysAndNotificationsReachTheCurrentSceneOnly) {
    TestStage stage;
    // Without a scene nothing is called.
    stage.AppActivated();
    stage.KeyInput(5);
    stage.CommandInput(1);
    auto* intro = new TestScene(&stage, &fJournal, "intro");
    // Belongs to the stage by its construction but is never made current. A call on it would show
    // as a "design" step in the comparison below.
    new TestScene(&stage, &fJournal, "design");
    StartRunning(stage, intro, fJournal);

    // A character arrives at the scene's KeyDown with its complete payload, so the expected step
    // is made from that payload and not from a key code.
    const MMStageEvent character = MMStageEvent::Character(0, 'x', 0);
    stage.PostInput(character);
    stage.Tick();
    // These calls don't go through the input queue, so they are noted at once and in this order
    // without another tick.
    stage.AppActivated();
    stage.AppDeactivated();
    stage.WindowActivated();
    stage.WindowDeactivated();
    stage.KeyboardFocusGained();
    stage.KeyboardFocusLost();
    EXPECT_EQ(fJournal.Take(),
              (Steps{"intro key " + std::to_string(character.fPayload), "intro tick@0", "intro after@0",
                     "intro app activated", "intro app deactivated", "intro window activated",
                     "intro window deactivated", "intro focus gained", "intro focus lost"}));
}

// --- Quit ----------------------------------------------------------------------------------------------

TEST_F(MMStageTest, QuitIsRefusedInsideATickAndAcceptedAfterIt) {
    TestStage stage;
    auto* intro = new TestScene(&stage, &fJournal, "intro");
    StartRunning(stage, intro, fJournal);
    // Starts as true, so a false afterwards proves both that the command ran and that the stage
    // refused.
    bool answerInTick = true;
    Action askToQuit{[&] { answerInTick = stage.RequestQuit(); }};
    UUOwned<MMCommand> ask = MakeClassCommand("ask to quit", &stage, &askToQuit, &Action::Run);
    ask->Post();
    stage.Tick();
    EXPECT_FALSE(answerInTick);
    EXPECT_EQ(stage.CurrentScene(), intro);

    fJournal.Take();
    // Outside a tick the stage can stop its scene at once. Afterwards it has no current scene and
    // no stage control any more.
    EXPECT_TRUE(stage.RequestQuit());
    EXPECT_EQ(fJournal.Take(), Steps{"intro stop"});
    EXPECT_EQ(stage.CurrentScene(), nullptr);
    EXPECT_EQ(stage.StageControl(), nullptr);
}

TEST_F(MMStageTest, DeletingTheStageStopsItsSceneAndDeletesEveryScene) {
    int deleted = 0;
    // Counts deletions in a variable outside the stage, which can still be read when the stage is
    // gone.
    class CountedScene : public TestScene {
    public:
        CountedScene(MMStage* stage, Journal* journal, const char* name, int* deleted)
            : TestScene(stage, journal, name), fDeleted(deleted) {}
        ~CountedScene() override { ++*fDeleted; }

    private:
        int* fDeleted;
    };
    {
        // The inner block ends the stage's life before the checks. The journal and the counter are
        // declared outside it, since the stage's destruction still writes to both.
        TestStage stage;
        auto* intro = new CountedScene(&stage, &fJournal, "intro", &deleted);
        new CountedScene(&stage, &fJournal, "design", &deleted);
        StartRunning(stage, intro, fJournal);
    }
    EXPECT_EQ(deleted, 2);
    // The second scene was deleted but never started, so it isn't stopped and leaves no step.
    EXPECT_EQ(fJournal.Take(), Steps{"intro stop"});
}
