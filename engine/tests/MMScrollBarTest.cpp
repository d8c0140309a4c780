#include "engine/MMScrollBar.h"

#include "engine/MMEnclosure.h"
#include "engine/MMStage.h"
#include "engine/MMSurface.h"
#include "engine/tests/StageFixture.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using stagefixture::RgbAt;

// --- The visual alone -------------------------------------------------------------------------

// Draws nothing; enough to lay out and hit-test.
class BareBarVisual : public MMScrollBarVisual {
public:
    using MMScrollBarVisual::MMScrollBarVisual;
    void DrawNearArrow(MMSurface&, const UUBox&, bool) override {}
    void DrawTrack(MMSurface&, const UUBox&, const UUBox&, bool) override {}
    void DrawFarArrow(MMSurface&, const UUBox&, bool) override {}
};

TEST(MMScrollBarVisual, LaysOutThePartsAlongTheBar) {
    struct Case {
        const char* what;
        UUBox box;
        bool vertical;
        UUBox nearArrow, track, farArrow, thumb;
    };
    const Case cases[] = {
        {"vertical 16 x 200", UUBox(0, 0, 16, 200), true, UUBox(0, 0, 16, 16), UUBox(0, 15, 16, 185),
         UUBox(0, 184, 16, 200), UUBox(0, 15, 16, 31)},
        {"horizontal 200 x 16, placed", UUBox(10, 5, 210, 21), false, UUBox(10, 5, 26, 21), UUBox(25, 5, 195, 21),
         UUBox(194, 5, 210, 21), UUBox(25, 5, 41, 21)},
    };
    for (const Case& c : cases) {
        BareBarVisual bar(c.box, 0);
        EXPECT_EQ(bar.IsVertical(), c.vertical) << c.what;
        EXPECT_EQ(bar.ArrowSize(), 16) << c.what;
        EXPECT_EQ(bar.Length(), 200) << c.what;
        EXPECT_EQ(bar.TrackLength(), 170) << c.what;
        EXPECT_EQ(bar.Travel(), 154) << c.what;
        EXPECT_EQ(bar.ThumbOffset(), 0) << c.what;
        EXPECT_EQ(bar.ThumbSize(), 16) << c.what;
        EXPECT_EQ(bar.NearArrowBox(), c.nearArrow) << c.what;
        EXPECT_EQ(bar.TrackBox(), c.track) << c.what;
        EXPECT_EQ(bar.FarArrowBox(), c.farArrow) << c.what;
        EXPECT_EQ(bar.ThumbBox(), c.thumb) << c.what;
        EXPECT_EQ(bar.PressedPart(), MMScrollBarVisual::kNoPart) << c.what;
    }

    // A new box lays the bar out again, the thumb back at the start.
    BareBarVisual bar(UUBox(0, 0, 16, 200), 0);
    bar.SetThumbPosition(40);
    bar.SetBox(UUBox(0, 0, 100, 10));
    EXPECT_FALSE(bar.IsVertical());
    EXPECT_EQ(bar.ArrowSize(), 10);
    EXPECT_EQ(bar.Travel(), 100 - 30 + 2);
    EXPECT_EQ(bar.ThumbOffset(), 0);
    EXPECT_EQ(bar.FarArrowBox(), UUBox(90, 0, 100, 10));
}

TEST(MMScrollBarVisual, PartAtFollowsTheThumb) {
    BareBarVisual vertical(UUBox(0, 0, 16, 200), 0);
    BareBarVisual horizontal(UUBox(50, 50, 250, 66), 0);
    vertical.SetThumbPosition(40);
    horizontal.SetThumbPosition(40);
    struct Case {
        int32_t along;
        int32_t part;
    };
    // The coordinate along the bar from its start; the thumb covers 56 to 71.
    const Case cases[] = {{0, 1},   {15, 1},  {16, 2},  {55, 2},  {56, 3},  {71, 3},
                          {72, 4},  {183, 4}, {184, 5}, {199, 5}, {200, 0}, {-1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(vertical.PartAt(8, c.along), c.part) << "vertical " << c.along;
        EXPECT_EQ(horizontal.PartAt(50 + c.along, 58), c.part) << "horizontal " << c.along;
    }
    // Beside the bar.
    EXPECT_EQ(vertical.PartAt(16, 100), 0);
    EXPECT_EQ(horizontal.PartAt(100, 66), 0);
}

TEST(MMScrollBarVisual, DragKeepsTheGripAndStaysOnTheTrack) {
    struct Case {
        const char* what;
        UUBox box;
        UUPoint press;
        UUPoint to;
        int32_t offset;
    };
    // Thumb at offset 20; the press takes it 5 pixels into the thumb.
    const Case cases[] = {
        {"vertical down", UUBox(0, 0, 16, 200), {8, 16 + 20 + 5}, {3, 100}, 100 - 16 - 5},
        {"vertical past the end", UUBox(0, 0, 16, 200), {8, 41}, {8, 1000}, 154},
        {"vertical past the start", UUBox(0, 0, 16, 200), {8, 41}, {8, -50}, 0},
        {"horizontal right", UUBox(0, 0, 200, 16), {41, 8}, {141, 90}, 120},
        {"horizontal past the end", UUBox(0, 0, 200, 16), {41, 8}, {500, 8}, 154},
    };
    for (const Case& c : cases) {
        BareBarVisual bar(c.box, 0);
        bar.SetThumbPosition(20);
        bar.BeginDrag(c.press.fX, c.press.fY);
        EXPECT_EQ(bar.PressedPart(), MMScrollBarVisual::kThumb) << c.what;
        EXPECT_EQ(bar.ThumbOffset(), 20) << c.what;
        bar.Drag(c.to.fX, c.to.fY);
        EXPECT_EQ(bar.ThumbOffset(), c.offset) << c.what;
    }
}

TEST(MMPlainScrollBarVisual, DefaultColours) {
    MMPlainScrollBarVisual bar(UUBox(0, 0, 16, 200), 0);
    EXPECT_EQ(bar.FrameColor(), MMColor::MMColorFromRGB(0, 0, 0));
    EXPECT_EQ(bar.FaceColor(), MMColor::MMColorFromRGB(170, 170, 170));
    EXPECT_EQ(bar.HighlightColor(), MMColor::MMColorFromRGB(255, 255, 255));
    EXPECT_EQ(bar.ShadowColor(), MMColor::MMColorFromRGB(85, 85, 85));
    bar.SetColors(MMColor::MMColorFromRGB(1, 2, 3), MMColor::MMColorFromRGB(4, 5, 6),
                  MMColor::MMColorFromRGB(7, 8, 9), MMColor::MMColorFromRGB(10, 11, 12));
    EXPECT_EQ(bar.FrameColor(), MMColor::MMColorFromRGB(1, 2, 3));
    EXPECT_EQ(bar.ShadowColor(), MMColor::MMColorFromRGB(10, 11, 12));
}

// --- The bar on a stage -------------------------------------------------------------------------

// The engine clock, set by hand.
uint32_t gClock = 0;
uint32_t HandClock() { return gClock; }

// Notes the bar's position each time its command runs.
struct Recorder {
    MMScrollBarMolecule* fBar = nullptr;
    std::vector<int32_t> fSeen;
    void Note() { fSeen.push_back(fBar->Position()); }
    std::vector<int32_t> Take() { return std::exchange(fSeen, {}); }
};

using Positions = std::vector<int32_t>;

constexpr int32_t kPress = MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld;
constexpr int32_t kDrag = MMStageEvent::kButtonHeld;
constexpr int32_t kRelease = MMStageEvent::kButtonReleased;

// A vertical bar 16 x 200 at (20, 20): near arrow y 20..35, track 35..204,
// far arrow 204..219; the thumb part starts at y 36 + thumb offset.
constexpr UUBox kBarBox{20, 20, 36, 220};
constexpr int32_t kX = 28;
constexpr int32_t kFarArrowY = 212;
constexpr int32_t kNearArrowY = 25;

// Colours that differ from the stage's black background.
const MMColor kFrame = MMColor::MMColorFromRGB(255, 0, 0);
const MMColor kFace = MMColor::MMColorFromRGB(10, 20, 30);
const MMColor kHighlight = MMColor::MMColorFromRGB(200, 210, 220);
const MMColor kShadow = MMColor::MMColorFromRGB(40, 50, 60);
constexpr uint32_t kFrameRgb = 0xFF0000, kFaceRgb = 0x0A141E, kHighlightRgb = 0xC8D2DC, kShadowRgb = 0x28323C;

// A stage of 120 x 240 in full ticks under the hand clock. Input goes
// through the stage's queue and one tick, as it would arrive from the
// control window; holding is ticking with no input, which repeats the last
// mouse event.
class MMScrollBarTest : public stagefixture::HandStageTest {
protected:
    void SetUp() override {
        HandStageTest::SetUp();
        gClock = 100000;
        plat::SetMillisecondSourceForTesting(&HandClock);
        StartStage(UUBox(0, 0, 120, 240));
        fStage->Paint();
        fStage->Tick();
        ASSERT_EQ(fStage->TickMode(), 0);
    }

    // A plain bar on the scene (the scene deletes it), posting the recorder's
    // command; drawn by one tick.
    MMScrollBarMolecule* MakeBar(int32_t range, int32_t pageStep, const UUBox& box = kBarBox) {
        UUOwned<MMScrollBarVisual> visual(new MMPlainScrollBarVisual(kFrame, kFace, kHighlight, kShadow, box, 0));
        MMScrollBarMolecule* bar =
            MMScrollBarMolecule::MMScrollBarMoleculeWithRange(fScene, visual, range, pageStep, 10);
        fRecorder.fBar = bar;
        bar->SetCommand(MakeClassCommand("scrolled", fStage, &fRecorder, &Recorder::Note));
        fStage->Tick();
        return bar;
    }
    void Send(int32_t x, int32_t y, int32_t flags) {
        fStage->PostInput(MMStageEvent::Mouse(0, plat::Point{x, y}, flags));
        fStage->Tick();
    }
    void Click(int32_t x, int32_t y) {
        Send(x, y, kPress);
        Send(x, y, kRelease);
    }
    // Time passes by ms, then one tick without input.
    void Hold(uint32_t ms) {
        gClock += ms;
        fStage->Tick();
    }
    uint32_t Pixel(int32_t x, int32_t y) { return RgbAt(*fStage->Offscreen(), x, y); }

    Recorder fRecorder;
};

TEST_F(MMScrollBarTest, ArrowsAndTrackStepByLinesAndPages) {
    struct Case {
        const char* what;
        int32_t range, pageStep, start, pressY, position;
    };
    // Thumb offsets for range 100: 154 x position / 100.
    const Case cases[] = {
        {"far arrow", 100, 10, 0, kFarArrowY, 1},
        {"near arrow", 100, 10, 5, kNearArrowY, 4},
        {"near arrow at 0", 100, 10, 0, kNearArrowY, 0},
        {"far arrow at the range", 100, 10, 100, kFarArrowY, 100},
        {"track after the thumb", 100, 10, 0, 150, 9},
        {"track before the thumb", 100, 10, 50, 60, 41},
        {"track with page step 1", 100, 1, 0, 150, 0},
        {"track after the thumb near the end", 100, 10, 95, 199, 100},
        {"range 0", 0, 10, 0, kFarArrowY, 0},
    };
    for (const Case& c : cases) {
        MMScrollBarMolecule* bar = MakeBar(c.range, c.pageStep);
        bar->SetPosition(c.start);
        Click(kX, c.pressY);
        EXPECT_EQ(bar->Position(), c.position) << c.what;
        // The command comes exactly when the position changed.
        const Positions expected = c.position != c.start ? Positions{c.position} : Positions{};
        EXPECT_EQ(fRecorder.Take(), expected) << c.what;
        EXPECT_FALSE(fStage->MouseKept()) << c.what;
        EXPECT_EQ(bar->Visual()->PressedPart(), 0) << c.what;
        delete bar;
    }
}

TEST_F(MMScrollBarTest, OwnerSettingsPostNoCommandAndKeepThePositionInRange) {
    MMScrollBarMolecule* bar = MakeBar(100, 10);
    bar->SetPosition(50);
    EXPECT_EQ(bar->Visual()->ThumbOffset(), 77);
    bar->SetPosition(500);
    EXPECT_EQ(bar->Position(), 100);
    EXPECT_EQ(bar->Visual()->ThumbOffset(), 154);
    bar->SetPosition(-3);
    EXPECT_EQ(bar->Position(), 0);
    bar->SetPosition(60);
    bar->SetRange(10);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(bar->Visual()->ThumbOffset(), 0);
    bar->SetPageSize(4);
    EXPECT_EQ(bar->PageStep(), 4);
    fStage->Tick();
    EXPECT_EQ(fRecorder.Take(), Positions{});

    // ScrollTo posts, once per change.
    bar->ScrollTo(7);
    bar->ScrollTo(7);
    fStage->Tick();
    EXPECT_EQ(fRecorder.Take(), Positions{7});
}

TEST_F(MMScrollBarTest, HeldArrowRepeatsAfterHalfASecondWhileThePointerStaysOnIt) {
    MMScrollBarMolecule* bar = MakeBar(100, 10);
    Send(kX, kFarArrowY, kPress);
    EXPECT_EQ(bar->Position(), 1);
    EXPECT_TRUE(fStage->MouseKept());
    EXPECT_EQ(bar->Visual()->PressedPart(), MMScrollBarVisual::kFarArrow);

    Hold(499);
    EXPECT_EQ(bar->Position(), 1);
    Hold(1);
    EXPECT_EQ(bar->Position(), 2);
    // Every held event from then on steps once.
    Hold(0);
    Hold(16);
    EXPECT_EQ(bar->Position(), 4);

    // Off the arrow (over the track): no steps, the arrow shows unpressed.
    Send(kX, 150, kDrag);
    Hold(100);
    Hold(100);
    EXPECT_EQ(bar->Position(), 4);
    EXPECT_EQ(bar->Visual()->PressedPart(), MMScrollBarVisual::kNoPart);
    EXPECT_TRUE(fStage->MouseKept());

    // Back on it: the steps resume and it shows pressed again.
    Send(kX, kFarArrowY, kDrag);
    EXPECT_EQ(bar->Position(), 5);
    EXPECT_EQ(bar->Visual()->PressedPart(), MMScrollBarVisual::kFarArrow);

    Send(kX, kFarArrowY, kRelease);
    EXPECT_FALSE(fStage->MouseKept());
    EXPECT_EQ(bar->Visual()->PressedPart(), MMScrollBarVisual::kNoPart);
    Hold(1000);
    EXPECT_EQ(bar->Position(), 5);
    EXPECT_EQ(fRecorder.Take(), (Positions{1, 2, 3, 4, 5}));
}

TEST_F(MMScrollBarTest, HeldTrackStepsByPagesUntilTheThumbReachesThePointer) {
    MMScrollBarMolecule* bar = MakeBar(20, 10);
    Send(kX, 200, kPress);
    EXPECT_EQ(bar->Position(), 9);
    Hold(500);
    EXPECT_EQ(bar->Position(), 18);
    Hold(10);
    EXPECT_EQ(bar->Position(), 20);
    // The thumb has come under the pointer: the pressed part is no longer
    // there, so the track shows unpressed and stops stepping.
    EXPECT_EQ(bar->Visual()->PartAt(kX, 200), MMScrollBarVisual::kThumb);
    Hold(10);
    EXPECT_EQ(bar->Visual()->PressedPart(), MMScrollBarVisual::kNoPart);
    EXPECT_TRUE(fStage->MouseKept());
    Send(kX, 200, kRelease);
    EXPECT_EQ(fRecorder.Take(), (Positions{9, 18, 20}));
}

TEST_F(MMScrollBarTest, ThumbDragMovesThePositionWithTheThumb) {
    MMScrollBarMolecule* bar = MakeBar(100, 10);
    // Taken 4 pixels into the thumb part.
    Send(kX, 40, kPress);
    EXPECT_EQ(bar->Visual()->PressedPart(), MMScrollBarVisual::kThumb);
    EXPECT_EQ(bar->Position(), 0);

    struct Step {
        int32_t y;
        int32_t position;
        int32_t thumb;
    };
    const Step steps[] = {
        {117, 50, 77},   // 77 x 100 / 154
        {1000, 100, 154}, // past the track's end: at the travel
        {41, 0, 0},       // offset 1 gives position 0, the thumb follows it
        {50, 6, 9},       // offset 10 gives 6, whose thumb place is 9
        {50, 6, 10},      // the thumb follows the pointer again; still 6
    };
    for (const Step& s : steps) {
        Send(kX, s.y, kDrag);
        EXPECT_EQ(bar->Position(), s.position) << s.y;
        EXPECT_EQ(bar->Visual()->ThumbOffset(), s.thumb) << s.y;
    }
    EXPECT_TRUE(fStage->MouseKept());

    // The thumb moved on without a drag event (the grip is 40 pixels above
    // the thumb's start): released over the far arrow, the drag ends with
    // the thumb's position, and the arrow does not step.
    bar->Visual()->Drag(kX, 40 + 77);
    Send(kX, kFarArrowY, kRelease);
    EXPECT_EQ(bar->Position(), 50);
    EXPECT_FALSE(fStage->MouseKept());
    EXPECT_EQ(bar->Visual()->PressedPart(), MMScrollBarVisual::kNoPart);
    Hold(1000);
    EXPECT_EQ(fRecorder.Take(), (Positions{50, 100, 0, 6, 50}));
}

TEST_F(MMScrollBarTest, PressingTheThumbWithoutMovingKeepsThePosition) {
    // Range 10: position 3 puts the thumb at 46, which reads back as 2.98.
    MMScrollBarMolecule* bar = MakeBar(10, 1);
    bar->SetPosition(3);
    ASSERT_EQ(bar->Visual()->ThumbOffset(), 46);
    Send(kX, 36 + 46 + 3, kPress);
    Send(kX, 36 + 46 + 3, kDrag);
    Send(kX, 36 + 46 + 3, kRelease);
    EXPECT_EQ(bar->Position(), 3);
    EXPECT_EQ(fRecorder.Take(), Positions{});

    // Released where the drag left the thumb, the release takes its place.
    bar->Visual()->BeginDrag(kX, 100);
    bar->Visual()->Drag(kX, 100 + 77);
    bar->ThumbReleased();
    EXPECT_EQ(bar->Position(), 7);
    EXPECT_FALSE(bar->IsReleasingThumb());
    fStage->Tick();
    EXPECT_EQ(fRecorder.Take(), Positions{7});
}

TEST_F(MMScrollBarTest, RangeZeroKeepsThumbAndPositionAtZero) {
    MMScrollBarMolecule* bar = MakeBar(0, 10);
    Click(kX, kFarArrowY);
    Click(kX, 150);
    Send(kX, 40, kPress);
    Send(kX, 150, kDrag);
    EXPECT_EQ(bar->Visual()->ThumbOffset(), 0);
    Send(kX, 150, kRelease);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(bar->Visual()->ThumbOffset(), 0);
    EXPECT_EQ(fRecorder.Take(), Positions{});
}

TEST_F(MMScrollBarTest, BarTooShortForTheThumbStillStepsAndNeverDivides) {
    // 46 high: travel 46 - 48 + 2 = 0. 40 high: travel -6.
    for (int32_t height : {46, 40}) {
        MMScrollBarMolecule* bar = MakeBar(10, 3, UUBox(20, 20, 36, 20 + height));
        Click(kX, 20 + height - 2);
        EXPECT_EQ(bar->Position(), 1) << height;
        bar->Visual()->BeginDrag(kX, 40);
        bar->Visual()->Drag(kX, 90);
        EXPECT_EQ(bar->Visual()->ThumbOffset(), 0) << height;
        bar->ThumbReleased();
        EXPECT_EQ(bar->Position(), 1) << height;
        fRecorder.Take();
        delete bar;
    }
}

TEST_F(MMScrollBarTest, NewPressEndsTheOldOne) {
    MMScrollBarMolecule* bar = MakeBar(100, 10);
    Send(kX, kFarArrowY, kPress);
    // A second press (the stage still hands every event to the bar) on the
    // near arrow: the far arrow's press ends, the near arrow's begins.
    Send(kX, kNearArrowY, kPress);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(bar->Interpreter()->PressedPart(), MMScrollBarVisual::kNearArrow);
    EXPECT_EQ(bar->Visual()->PressedPart(), MMScrollBarVisual::kNearArrow);
    // A press outside the bar ends the press and gives up the mouse.
    Send(100, 100, kPress);
    EXPECT_EQ(bar->Interpreter()->PressedPart(), MMScrollBarVisual::kNoPart);
    EXPECT_FALSE(fStage->MouseKept());
    Send(100, 100, kRelease);
    EXPECT_EQ(fRecorder.Take(), (Positions{1, 0}));
}

TEST_F(MMScrollBarTest, LeavingOrHidingEndsThePress) {
    MMScrollBarMolecule* bar = MakeBar(100, 10);
    Send(kX, kFarArrowY, kPress);
    ASSERT_EQ(fStage->MouseInterpreter(), bar->Interpreter());
    fStage->SetMouseInterpreter(nullptr, nullptr);
    EXPECT_EQ(bar->Interpreter()->PressedPart(), MMScrollBarVisual::kNoPart);
    EXPECT_EQ(bar->Visual()->PressedPart(), MMScrollBarVisual::kNoPart);

    // A thumb drag abandoned when the mouse leaves keeps the position it
    // had, wherever the thumb was.
    Send(kX, 40, kPress);
    bar->Visual()->Drag(kX, 140);
    fStage->SetMouseInterpreter(nullptr, nullptr);
    EXPECT_EQ(bar->Position(), 1);
    EXPECT_EQ(bar->Interpreter()->PressedPart(), MMScrollBarVisual::kNoPart);

    Send(kX, kFarArrowY, kPress);
    EXPECT_EQ(bar->Position(), 2);
    bar->SetVisibility(MMVisual::kHidden);
    EXPECT_EQ(fStage->MouseInterpreter(), nullptr);
    EXPECT_EQ(bar->Interpreter()->PressedPart(), MMScrollBarVisual::kNoPart);
    EXPECT_FALSE(bar->Visual()->IsShown());
    // The held button no longer steps a hidden bar.
    Hold(600);
    Hold(10);
    EXPECT_EQ(bar->Position(), 2);
    Send(kX, kFarArrowY, kRelease);

    bar->SetVisibility(MMVisual::kShown);
    EXPECT_TRUE(bar->Visual()->IsShown());
    Click(kX, kFarArrowY);
    EXPECT_EQ(bar->Position(), 3);
}

TEST_F(MMScrollBarTest, PressedPartRepaintsOnlyWhatChanged) {
    MMScrollBarMolecule* bar = MakeBar(100, 10);
    ASSERT_TRUE(fStage->DirtyArea().IsEmpty());
    MMScrollBarVisual* visual = bar->Visual();
    visual->SetPressed(MMScrollBarVisual::kFarArrow);
    EXPECT_TRUE(fStage->DirtyArea().CoversBox(visual->FarArrowBox()));
    EXPECT_FALSE(fStage->DirtyArea().ContainsPoint(UUPoint(kX, 100)));
    fStage->Redraw();
    visual->SetPressed(MMScrollBarVisual::kTrackAfter);
    EXPECT_TRUE(fStage->DirtyArea().CoversBox(visual->FarArrowBox()));
    EXPECT_TRUE(fStage->DirtyArea().CoversBox(visual->TrackBox()));
    EXPECT_FALSE(fStage->DirtyArea().ContainsPoint(UUPoint(kX, kNearArrowY - 2)));
}

TEST_F(MMScrollBarTest, PlainBarDrawsRaisedAndSunkenParts) {
    MMScrollBarMolecule* bar = MakeBar(100, 10);
    struct Expect {
        int32_t x, y;
        uint32_t rgb;
    };
    auto check = [&](const char* what, std::initializer_list<Expect> expects) {
        for (const Expect& e : expects) EXPECT_EQ(Pixel(e.x, e.y), e.rgb) << what << " at " << e.x << "," << e.y;
    };
    // Near arrow (20, 20, 36, 36): frame, then the raised bevel of
    // (21, 21, 35, 35). The thumb (20, 35, 36, 51) follows the one-pixel
    // overlap. Nothing beside the bar.
    check("at rest", {{20, 20, kFrameRgb},  {35, 28, kFrameRgb},  {21, 21, kHighlightRgb}, {21, 33, kHighlightRgb},
                      {33, 21, kHighlightRgb}, {34, 21, kShadowRgb}, {21, 34, kShadowRgb},    {25, 25, kFaceRgb},
                      {33, 33, kShadowRgb}, {34, 25, kShadowRgb}, {28, 35, kFrameRgb},     {21, 37, kHighlightRgb},
                      {25, 40, kFaceRgb},   {34, 36, kShadowRgb}, {28, 50, kFrameRgb},     {20, 100, kFrameRgb},
                      {35, 100, kFrameRgb}, {25, 100, kFaceRgb},  {28, 204, kFrameRgb},    {21, 210, kHighlightRgb},
                      {34, 218, kShadowRgb}, {19, 100, 0},        {36, 100, 0},            {28, 220, 0}});

    // The far arrow held: sunken.
    Send(kX, kFarArrowY, kPress);
    check("far arrow pressed", {{21, 210, kShadowRgb}, {25, 205, kShadowRgb}, {25, 210, kFaceRgb},
                                {34, 218, kFaceRgb}, {20, 212, kFrameRgb}, {21, 21, kHighlightRgb}});
    Send(kX, kFarArrowY, kRelease);
    check("far arrow released", {{21, 210, kHighlightRgb}, {34, 218, kShadowRgb}});

    // The track held: filled with the shadow colour; the thumb moved to the
    // place of position 9 (offset 13: thumb 48..63).
    bar->SetPosition(0);
    Send(kX, 150, kPress);
    ASSERT_EQ(bar->Position(), 9);
    check("track pressed", {{25, 150, kShadowRgb}, {25, 40, kShadowRgb}, {21, 49, kHighlightRgb}, {25, 55, kFaceRgb},
                            {28, 48, kFrameRgb}, {28, 63, kFrameRgb}});
    Send(kX, 150, kRelease);
    check("track released", {{25, 150, kFaceRgb}, {25, 40, kFaceRgb}, {25, 55, kFaceRgb}});

    // The thumb dragged to offset 77: (20, 112, 36, 128). A thumb press
    // counts as a track press: the track shows pressed around the thumb.
    Send(kX, 60, kPress);
    Send(kX, 60 + 77 - 13, kDrag);
    ASSERT_EQ(bar->Visual()->ThumbOffset(), 77);
    check("thumb dragged", {{28, 112, kFrameRgb}, {21, 113, kHighlightRgb}, {25, 120, kFaceRgb}, {28, 127, kFrameRgb},
                            {25, 55, kShadowRgb}, {21, 49, kShadowRgb}});
    Send(kX, 124, kRelease);
    check("thumb released", {{21, 113, kHighlightRgb}, {25, 55, kFaceRgb}, {25, 150, kFaceRgb}});
}

} // namespace
