/*
 * Plays small hand-written animation scripts and checks what each layer shows and which commands
 * run. Rows are built into a script entry, written as a file into a temporary folder, opened by
 * the script loader and read by the molecule from its ID, so the file format is tested along with
 * the playing. Time passes only in Tick, which moves the clock and runs one scheduler pass.
 * Results are read from the layer visuals, from a log filled by posted commands and, in one test,
 * from the pixels of a drawn screen.
 */
#include "tavik/engine/MMAnimationMolecule.h"

#include "tavik/engine/EngineStage.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMBoxVisuals.h"
#include "tavik/engine/MMPictureCollection.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/engine/tests/HandClock.h"
#include "tavik/engine/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using tavik::AnimationRow;
using tavik::MMShortPoint;
using Rows = std::vector<AnimationRow>;

// x and y are offsets from the molecule's position: with the molecule at (100, 50), a frame at (5,
// 0) shows at (105, 50). ms is how long the frame stands before the next row is taken.
AnimationRow Frame(int16_t layer, int16_t picture, int16_t x, int16_t y, int16_t ms) {
    return {tavik::kAnimationFrame, {layer, picture, x, y, ms}};
}
AnimationRow Cue(int16_t n) { return {tavik::kAnimationCue, {n, 0, 0, 0, 0}}; }
AnimationRow Goto(int16_t label) { return {tavik::kAnimationGoto, {label, 0, 0, 0, 0}}; }
AnimationRow Label(int16_t n) { return {tavik::kAnimationLabel, {n, 0, 0, 0, 0}}; }
AnimationRow End() { return {tavik::kAnimationEnd, {0, 0, 0, 0, 0}}; }
constexpr int16_t kHide = -1; // picture 0xffff

// Records the values of the commands that ran.
class Recorder {
public:
    void Note(int16_t value) { fLog.push_back(value); }
    std::vector<int16_t> fLog;
};

// Holds what an animation needs to play: a current stage with its scheduler, a clock, and one
// animation at a time.
class MMAnimationMoleculeTest : public taviktest::TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        tavik::EngineStage::SetCurrent(&fStage);
    }
    void TearDown() override {
        // The animation goes first, while its stage is still current and the loaders are still
        // open. The files are closed before the base class tears down the folder they lie in.
        fAnimation.reset();
        tavik::MMScriptLoader::CloseAll();
        tavik::MMPictureLoader::CloseAll();
        tavik::EngineStage::SetCurrent(nullptr);
        TempFolder::TearDown();
    }

    // Writes the entries as script file 0 and makes an animation of entry 0.
    tavik::MMAnimationMolecule& Make(const std::vector<std::vector<uint8_t>>& entries,
                                     tavik::MMAnimationMode mode = tavik::kAnimationPaced) {
        // A test may call Make several times. The file has the same name each time, so the one
        // opened before is closed before it is written anew. The reference returned by an earlier
        // Make is dead once fAnimation takes the new molecule.
        tavik::MMScriptLoader::CloseAll();
        EXPECT_TRUE(tavik::WriteFirstGenFile(fFolder, "anim.mms", tavik::kFirstGenScriptKind, 0, entries));
        EXPECT_TRUE(tavik::MMScriptLoader::Open(fFolder, "anim.mms"));
        fAnimation = std::make_unique<tavik::MMAnimationMolecule>(tavik::MakeFirstGenID(0, 0), mode);
        return *fAnimation;
    }
    tavik::MMAnimationMolecule& Make(const Rows& rows, tavik::MMAnimationMode mode = tavik::kAnimationPaced) {
        return Make({tavik::BuildAnimationEntry(rows)}, mode);
    }

    // One tick of the main loop, ms after the last.
    void Tick(uint32_t ms) {
        // The clock and the stage's last tick are set to the same time before the pass, so threads
        // see one time whichever they ask. Tick(0) runs a pass in which no time has gone by.
        fClock.Advance(ms);
        fStage.SetLastTick(fClock.Now());
        fStage.Scheduler().RunPass();
    }
    // The tests read the log right after a Tick, so a command must be both posted and run within
    // that tick.
    UUOwned<MMCommand> Command(int16_t value) {
        return MakeClassCommand("note", &fStage, &fRecorder, &Recorder::Note, value);
    }
    // The layer must be below LayerCount(), as LayerVisual gives null beyond it.
    int32_t Picture(int32_t layer) const { return fAnimation->LayerVisual(layer)->PictureID(); }

    // Declared before the stage, so the hand-moved clock is in place when the stage is made and is
    // taken out only after the stage is gone.
    taviktest::HandClock fClock{5000};
    tavik::EngineStage fStage;
    Recorder fRecorder;
    std::unique_ptr<tavik::MMAnimationMolecule> fAnimation;
};

TEST_F(MMAnimationMoleculeTest, FramesAdvanceWhenTheirDurationsHavePassedAndTheEndIsPostedOnce) {
    // The layers share one timeline, so the frame on layer 1 waits for those above it: picture 10
    // at 0 ms, 11 at 100, 12 and 13 together at 150, the end at 180.
    tavik::MMAnimationMolecule& a = Make(Rows{Label(1), Frame(0, 10, 0, 0, 100), Frame(0, 11, 5, 0, 50),
                                              Frame(0, 12, 10, 0, 0), Frame(1, 13, 2, 3, 30), End()});
    ASSERT_TRUE(a.IsValid());
    a.SetEndCommand(Command(99));
    // Made stopped, showing each layer's first frame.
    ASSERT_EQ(a.LayerCount(), 2);
    EXPECT_EQ(a.LayerVisual(2), nullptr);
    EXPECT_EQ(Picture(0), 10);
    EXPECT_EQ(Picture(1), 13);
    EXPECT_EQ(a.LayerVisual(1)->Position(), (MMShortPoint{2, 3}));
    EXPECT_FALSE(a.IsPlaying());
    // A move reaches the layers even while stopped: (2, 3) becomes (102, 53).
    a.SetPosition({100, 50});
    EXPECT_EQ(a.LayerVisual(1)->Position(), (MMShortPoint{102, 53}));

    ASSERT_TRUE(a.StartAt(1));
    EXPECT_TRUE(a.IsPlaying());
    Tick(0);
    EXPECT_EQ(Picture(0), 10);
    Tick(99);
    EXPECT_EQ(Picture(0), 10);
    Tick(1);
    EXPECT_EQ(Picture(0), 11);
    EXPECT_EQ(a.LayerVisual(0)->Position(), (MMShortPoint{105, 50}));
    // A frame of no duration is passed at once.
    Tick(50);
    EXPECT_EQ(Picture(0), 12);
    EXPECT_EQ(Picture(1), 13);
    // 150 ms in, the last frame still has its 30 ms to stand, so the end command may not have run
    // yet.
    EXPECT_TRUE(fRecorder.fLog.empty());
    Tick(30);
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_EQ(fRecorder.fLog, std::vector<int16_t>{99});
    Tick(1000);
    Tick(1000);
    EXPECT_EQ(fRecorder.fLog, std::vector<int16_t>{99});

    // Each layer can go back to its first frame; a restart ends again.
    a.LayerVisual(0)->ShowFirstFrame();
    EXPECT_EQ(Picture(0), 10);
    // Picture and offset both go back, but the offset still counts from the moved molecule.
    EXPECT_EQ(a.LayerVisual(0)->Position(), (MMShortPoint{100, 50}));
    ASSERT_TRUE(a.StartAt(1));
    // Four ticks are enough even if the first only shows picture 10: the others bring 11, then 12
    // with 13, then the end. The second 99 shows that the end command stays bound after it has
    // been posted.
    for (int i = 0; i < 4; ++i) {
        Tick(100);
    }
    EXPECT_EQ(fRecorder.fLog, (std::vector<int16_t>{99, 99}));
}

TEST_F(MMAnimationMoleculeTest, CuesPostTheirCommandsInOrderAndStopEndsWithoutTheEndCommand) {
    // The goto closes the loop, so the script never reaches an end by itself.
    tavik::MMAnimationMolecule& a =
        Make(Rows{Label(1), Cue(1), Frame(0, 4, 0, 0, 10), Cue(2), Cue(7), Cue(3), Frame(0, 5, 0, 0, 10), Goto(1)});
    ASSERT_TRUE(a.IsValid());
    // Bound only so that a 99 in the log would betray a Stop that posts it.
    a.SetEndCommand(Command(99));
    a.SetCommand(1, Command(1));
    a.SetCommand(2, Command(20));
    a.SetCommand(2, Command(2)); // replaces
    a.SetCommand(3, Command(3));
    a.SetCommand(4, Command(4));
    a.SetCommand(4, UUOwned<MMCommand>()); // unbinds
    ASSERT_TRUE(a.StartAt(1));
    Tick(0);
    EXPECT_EQ(fRecorder.fLog, std::vector<int16_t>{1});
    // The three cues between the frames are passed in one step, in row order, on the way to
    // picture 5.
    Tick(10);
    EXPECT_EQ(fRecorder.fLog, (std::vector<int16_t>{1, 2, 3})); // cue 7 has no command
    EXPECT_EQ(Picture(0), 5);
    Tick(10); // round the loop
    EXPECT_EQ(fRecorder.fLog, (std::vector<int16_t>{1, 2, 3, 1}));
    EXPECT_EQ(Picture(0), 4);

    a.Stop();
    EXPECT_FALSE(a.IsPlaying());
    // Still playing, these two ticks would show picture 5, log 2 and 3, and then log 1 again.
    Tick(10);
    Tick(10);
    EXPECT_EQ(fRecorder.fLog, (std::vector<int16_t>{1, 2, 3, 1}));
    EXPECT_EQ(Picture(0), 4); // keeps its frame
}

TEST_F(MMAnimationMoleculeTest, LabelsChooseWhereItStartsAndARestartJumpsThere) {
    // The rows from label 999 on are reached only by StartAt(999), since the goto before them
    // leads back. There is no end row: running off the last row must count as the end.
    tavik::MMAnimationMolecule& a = Make(Rows{Label(1), Frame(0, 1, 0, 0, 10), Goto(1), Label(999),
                                              Frame(0, 9, 0, 0, 10), Frame(0, kHide, 0, 0, 10)});
    ASSERT_TRUE(a.IsValid());
    EXPECT_TRUE(a.HasLabel(1));
    EXPECT_TRUE(a.HasLabel(999));
    EXPECT_FALSE(a.HasLabel(5));
    EXPECT_FALSE(a.StartAt(5));
    EXPECT_FALSE(a.IsPlaying());

    a.SetEndCommand(Command(99));
    ASSERT_TRUE(a.StartAt(1));
    Tick(0);
    Tick(10);
    EXPECT_EQ(Picture(0), 1);
    // The frame of picture 1 has only just begun, yet the jump does not wait for its 10 ms: the
    // next tick shows picture 9 with no time passed.
    ASSERT_TRUE(a.StartAt(999)); // while playing: at the next tick
    Tick(0);
    EXPECT_EQ(Picture(0), 9);
    EXPECT_FALSE(a.LayerVisual(0)->IsHidden());
    // A frame without picture hides the layer; past the last row it ends.
    Tick(10);
    EXPECT_TRUE(a.LayerVisual(0)->IsHidden());
    // A hiding frame has a duration like another one, so the animation plays on for 10 ms with
    // nothing to see.
    EXPECT_TRUE(a.IsPlaying());
    Tick(10);
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_EQ(fRecorder.fLog, std::vector<int16_t>{99});
    // The first frame is the layer's first in the script, picture 1, not the first after the label
    // it was started at.
    a.LayerVisual(0)->ShowFirstFrame();
    EXPECT_FALSE(a.LayerVisual(0)->IsHidden());
    EXPECT_EQ(Picture(0), 1);
}

TEST_F(MMAnimationMoleculeTest, RealtimeSkipsTheFramesALateTickMissedButPostsTheirCues) {
    // Picture 1 stands from 0 to 10 ms, 2 to 20 and 3 to 30. A tick at 25 ms finds picture 3 due:
    // realtime goes there and posts both cues passed, while paced goes one frame on and posts cue
    // 1 only.
    const Rows rows{Label(1), Frame(0, 1, 0, 0, 10), Cue(1), Frame(0, 2, 0, 0, 10), Cue(2), Frame(0, 3, 0, 0, 10),
                    End()};
    struct Case {
        tavik::MMAnimationMode mode;
        int32_t picture;
        std::vector<int16_t> log;
    } cases[] = {
        {tavik::kAnimationRealtime, 3, {1, 2}},
        {tavik::kAnimationPaced, 2, {1}},
    };
    for (const Case& c : cases) {
        fRecorder.fLog.clear();
        tavik::MMAnimationMolecule& a = Make(rows, c.mode);
        a.SetCommand(1, Command(1));
        a.SetCommand(2, Command(2));
        ASSERT_TRUE(a.StartAt(1));
        Tick(0);
        Tick(25);
        EXPECT_EQ(Picture(0), c.picture) << c.mode;
        EXPECT_EQ(fRecorder.fLog, c.log) << c.mode;
    }

    // Far behind (the program was held up), it starts its timing afresh
    // instead of racing through the loops it missed.
    fRecorder.fLog.clear();
    tavik::MMAnimationMolecule& a =
        Make(Rows{Label(1), Cue(1), Frame(0, 1, 0, 0, 10), Goto(1)}, tavik::kAnimationRealtime);
    a.SetCommand(1, Command(1));
    ASSERT_TRUE(a.StartAt(1));
    Tick(0);
    // The loop lasts 10 ms, so 500 rounds were missed, but only one more cue is posted. The next
    // follows 10 ms after this tick, which shows the timing runs from here.
    Tick(5000);
    EXPECT_EQ(fRecorder.fLog, (std::vector<int16_t>{1, 1}));
    Tick(10);
    EXPECT_EQ(fRecorder.fLog, (std::vector<int16_t>{1, 1, 1}));
}

TEST_F(MMAnimationMoleculeTest, SetLayerMovesEveryLayerByTheChangeAndSetOrderRequeuesTheThread) {
    // The count is the highest layer used plus one, so layer 1 exists though no row names it.
    tavik::MMAnimationMolecule& a = Make(Rows{Label(1), Frame(0, 1, 0, 0, 10), Frame(2, 1, 0, 0, 10)});
    ASSERT_EQ(a.LayerCount(), 3);
    EXPECT_TRUE(a.LayerVisual(1)->IsHidden()); // no frame of its own
    a.SetLayer(100);
    EXPECT_EQ(a.LayerVisual(0)->Layer(), 100);
    EXPECT_EQ(a.LayerVisual(2)->Layer(), 102);
    // Layer n of the script lies at the molecule's layer plus n. Going from 100 to 40 takes layer
    // 2 from 102 to 42.
    a.SetLayer(40);
    EXPECT_EQ(a.Layer(), 40);
    EXPECT_EQ(a.LayerVisual(0)->Layer(), 40);
    EXPECT_EQ(a.LayerVisual(2)->Layer(), 42);

    // Placed in an enclosure, the layers sort with the other visuals.
    class Screen : public tavik::MMVisualEnclosure {
    public:
        // This enclosure only counts its visuals, so requests to redraw are dropped.
        void InvalidateBox(const tavik::MMShortBox&) override {}
    } screen;
    // All three layers go in, the hidden one too. They must come out again before the local screen
    // ends, because the animation lives on until TearDown.
    a.AddToEnclosure(&screen);
    EXPECT_EQ(screen.VisualCount(), 3);
    a.RemoveFromEnclosure(&screen);
    EXPECT_EQ(screen.VisualCount(), 0);

    EXPECT_EQ(a.Order(), MMAbstractThread::kDefaultOrder);
    a.SetOrder(50);
    ASSERT_TRUE(a.StartAt(1));
    // Changed while playing, between the start and the first tick; the animation must go on
    // regardless.
    a.SetOrder(100);
    EXPECT_EQ(a.Order(), 100);
    Tick(0);
    EXPECT_TRUE(a.IsPlaying());
}

// Drawn through the screen's enclosure: a frame that hides its layer has the
// area the layer covered redrawn with what is below it (a box on the left
// half, the empty screen on the right), and so does one that shows a smaller
// picture in its place.
TEST_F(MMAnimationMoleculeTest, AFrameThatHidesItsLayerRedrawsWhatIsBelow) {
    // Pictures 0 (4 x 3, colour 6) and 1 (2 x 1, colour 7).
    const std::vector<uint8_t> big(12, 6);
    const std::vector<uint8_t> small(2, 7);
    ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "p.pic", tavik::kFirstGenPictureKind, 0,
                                         {tavik::BuildPictureEntry(4, 3, true, nullptr, big.data()),
                                          tavik::BuildPictureEntry(2, 1, true, nullptr, small.data())}));
    ASSERT_NE(tavik::MMPictureLoader::Open(fFolder, "p.pic"), nullptr);
    tavik::MMColorEntry colors[256] = {};
    // A screen of 40 x 30 without a window; the pixels are read from its artist after each
    // Refresh.
    tavik::MMTopEnclosure top(nullptr, nullptr, tavik::MMArtist::Create(tavik::MMShortBox{0, 0, 40, 30}, colors, false));
    tavik::MMSolidBoxVisual below(tavik::MMShortBox{0, 0, 20, 30}, 2, 0, 0);
    top.AddVisual(&below);
    auto pixel = [&top](int x, int y) { return *top.ScreenArtist().PixelMap().PixelAddress(x, y); };

    struct Case {
        tavik::MMAnimationMode mode;
        uint32_t lastTick; // the tick that reaches the hiding frames
    };
    // With ticks of 100 the hiding frames come at 200 ms, after the smaller picture was drawn.
    // With 250 the smaller picture is never drawn, so the area to redraw is still that of the big
    // one.
    for (const Case c : {Case{tavik::kAnimationPaced, 100}, Case{tavik::kAnimationRealtime, 100},
                         // a late tick passes the frames between in one step
                         Case{tavik::kAnimationRealtime, 250}}) {
        SCOPED_TRACE(c.mode);
        // Layer 0 covers x 5 to 8 and y 6 to 8, over the box; layer 1 covers x 20 to 23 and y 10
        // to 12, over the empty screen. The checks at (8, 8) and (23, 12) are their far corners.
        tavik::MMAnimationMolecule& a = Make(Rows{Label(1), Frame(1, 0, 20, 10, 0), Frame(0, 0, 5, 6, 100),
                                                  Frame(0, 1, 5, 6, 100), Frame(1, kHide, 0, 0, 0),
                                                  Frame(0, kHide, 0, 0, 0), End()},
                                             c.mode);
        a.SetLayer(3);
        a.AddToEnclosure(&top);
        ASSERT_TRUE(a.StartAt(1));
        Tick(0);
        top.Refresh(nullptr, nullptr);
        EXPECT_EQ(pixel(5, 6), 6);
        EXPECT_EQ(pixel(8, 8), 6);
        EXPECT_EQ(pixel(23, 12), 6);
        if (c.lastTick == 100) {
            // The smaller picture: the rest of the old one is redrawn.
            Tick(100);
            top.Refresh(nullptr, nullptr);
            EXPECT_EQ(pixel(5, 6), 7);
            EXPECT_EQ(pixel(6, 6), 7);
            // (7, 6) and (5, 7) belonged to the 4 x 3 picture but not to the 2 x 1 one, so the
            // box's colour 2 must be back there.
            EXPECT_EQ(pixel(7, 6), 2);
            EXPECT_EQ(pixel(5, 7), 2);
            EXPECT_EQ(pixel(20, 10), 6);
        }
        Tick(c.lastTick);
        EXPECT_TRUE(a.LayerVisual(0)->IsHidden());
        EXPECT_TRUE(a.LayerVisual(1)->IsHidden());
        top.Refresh(nullptr, nullptr);
        // The whole screen is compared, so a single pixel left behind by either layer fails the
        // test.
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                ASSERT_EQ(pixel(x, y), x < 20 ? 2 : tavik::MMTopEnclosure::kEmptyScreenIndex) << x << "," << y;
            }
        }
        // The enclosure outlives each case's animation, so the layers are taken out before it is
        // deleted.
        a.RemoveFromEnclosure(&top);
        fAnimation.reset();
    }
    // below is declared after top and so destroyed before it; it must not still be in the
    // enclosure then.
    top.RemoveVisual(&below);
}

TEST_F(MMAnimationMoleculeTest, AMoleculeDeletedWhilePlayingLeavesTheScheduler) {
    tavik::MMAnimationMolecule& a = Make(Rows{Label(1), Frame(0, 1, 0, 0, 10), Goto(1)});
    ASSERT_TRUE(a.StartAt(1));
    Tick(0);
    // Deleted with its thread in the scheduler. The two ticks after it would run a dead object if
    // the destructor had left it there, so getting through them is the test.
    fAnimation.reset();
    Tick(10);
    Tick(10);
}

TEST_F(MMAnimationMoleculeTest, ADamagedScriptIsRefusedWhole) {
    // Each of these rows takes 2 + 2 + 4 + 2 = 10 bytes, where a type and five values of 16 bits
    // take 12.
    std::vector<uint8_t> tenByteRows;
    for (int i = 0; i < 2; ++i) {
        tavik::PutU16(tenByteRows, tavik::kAnimationLabel);
        tavik::PutU16(tenByteRows, 1);
        tavik::PutU32(tenByteRows, 0);
        tavik::PutU16(tenByteRows, 0);
    }
    std::vector<uint8_t> truncated = tavik::BuildAnimationEntry(Rows{Label(1), Frame(0, 1, 0, 0, 10), End()});
    // One byte short: the entry still announces three rows, but the last is incomplete.
    truncated.resize(truncated.size() - 1);
    // Layers run from 0 to 15, and a goto needs exactly one matching label. A loop must hold a
    // frame that lasts, since otherwise a pass could go round it without ever having to wait.
    const struct Case {
        const char* what;
        std::vector<uint8_t> entry;
    } cases[] = {
        {"no rows", tavik::BuildAnimationEntry(Rows{})},
        {"an unknown row type", tavik::BuildAnimationEntry(Rows{Label(1), {9, {0, 0, 0, 0, 0}}, End()})},
        {"a row type of 0", tavik::BuildAnimationEntry(Rows{Label(1), {0, {0, 0, 0, 0, 0}}, End()})},
        {"layer 16", tavik::BuildAnimationEntry(Rows{Label(1), Frame(16, 1, 0, 0, 10)})},
        {"layer -1", tavik::BuildAnimationEntry(Rows{Label(1), Frame(-1, 1, 0, 0, 10)})},
        {"a negative duration", tavik::BuildAnimationEntry(Rows{Label(1), Frame(0, 1, 0, 0, -5)})},
        {"a goto without its label", tavik::BuildAnimationEntry(Rows{Label(1), Frame(0, 1, 0, 0, 10), Goto(2)})},
        {"a label given twice", tavik::BuildAnimationEntry(Rows{Label(1), Frame(0, 1, 0, 0, 10), Label(1), End()})},
        {"a loop of cues", tavik::BuildAnimationEntry(Rows{Label(1), Cue(1), Goto(1)})},
        {"a loop of frames without time",
         tavik::BuildAnimationEntry(Rows{Label(1), Frame(0, 1, 0, 0, 0), Label(2), Goto(1)})},
        {"a row count beyond the entry", truncated},
        {"rows of another size", tavik::BuildScriptEntry(10, tenByteRows, std::string())},
    };
    for (const Case& c : cases) {
        tavik::MMAnimationMolecule& a = Make({c.entry});
        // One bad row discards the sound ones too: label 1 is not found even where it stands
        // correctly at the top.
        EXPECT_FALSE(a.IsValid()) << c.what;
        EXPECT_EQ(a.LayerCount(), 0) << c.what;
        EXPECT_FALSE(a.HasLabel(1)) << c.what;
        EXPECT_FALSE(a.StartAt(1)) << c.what;
        EXPECT_FALSE(a.IsPlaying()) << c.what;
        Tick(10);
    }
    // No script file at all.
    tavik::MMScriptLoader::CloseAll();
    tavik::MMAnimationMolecule missing(tavik::MakeFirstGenID(2, 0), tavik::kAnimationPaced);
    EXPECT_FALSE(missing.IsValid());

    // A jump forward to a label with a lasting frame behind it is sound.
    EXPECT_TRUE(Make(Rows{Label(1), Cue(1), Goto(2), Label(2), Frame(0, 1, 0, 0, 10), Goto(1)}).IsValid());
}

} // namespace
