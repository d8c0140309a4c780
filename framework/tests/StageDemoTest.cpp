// The stage demo's scene on a stage without thread, over the sample disc as
// the build leaves it: the test sets the engine clock by hand, ticks the
// stage as its loop would, posts mouse events as the stage control would,
// and reads the stage's offscreen image. It checks what the whole stage
// shows, that a redraw touches only the changed area (also inside nested
// enclosures), the hover and press reactions, the push buttons' commands and
// the animation's frames at their stage times. The program itself runs
// headless to its end in the framework_StageDemo test (framework/
// CMakeLists.txt).

#include "framework/demo/StageDemoScene.h"

#include "engine/MMAnimation.h"
#include "engine/MMBitmap.h"
#include "engine/MMEngine.h"
#include "engine/MMMolecule.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMStage.h"
#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "engine/tests/StageFixture.h"
#include "foundation/AFErrorState.h"
#include "platform/Clock.h"
#include "platform/Volumes.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kClockStart = 70000;
// Set by the test, read also by the engine's pulse-task thread.
std::atomic<uint32_t> gClock{kClockStart};
uint32_t HandClock() { return gClock.load(); }

// A pixel value no drawing of the scene makes (red, green, blue).
constexpr uint32_t kMarker = 0xFF00FF;

constexpr uint32_t Rgb(const MMColor& color) {
    return (uint32_t{color.fRGB.fRed} << 16) | (uint32_t{color.fRGB.fGreen} << 8) | color.fRGB.fBlue;
}

UUBox Moved(const UUBox& box, const UUPoint& by) { return box + UUDelta(by.fX, by.fY); }

// The stage boxes of the two hover boxes and of the inset.
const UUBox kPanelHoverOnStage = Moved(StageDemoScene::kPanelHoverBox, StageDemoScene::kPanelBox.TopLeft());
const UUBox kInsetOnStage = Moved(StageDemoScene::kInsetBox, StageDemoScene::kPanelBox.TopLeft());
const UUBox kInsetHoverOnStage = Moved(StageDemoScene::kInsetHoverBox, kInsetOnStage.TopLeft());

using stagefixture::CountingHost;

class StageDemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ::setenv("PC_SOUND_OUTPUT", "none", 1);
        plat::AddTestVolume("PCSAMPLE", PC_DISC_FOLDER);
        sEngineStarted = MMEngineStartup();
    }
    static void TearDownTestSuite() {
        MMEngineShutdown();
        plat::ClearTestVolumes();
        ::unsetenv("PC_SOUND_OUTPUT");
    }

    void SetUp() override {
        ASSERT_TRUE(sEngineStarted) << "the sample disc did not open: error " << AFErrorState::Code();
        gClock = kClockStart;
        plat::SetMillisecondSourceForTesting(&HandClock);
    }
    void TearDown() override {
        fHost.fStage.Reset(); // the stage deletes its scene
        plat::SetMillisecondSourceForTesting(nullptr);
    }

    // The stage on the host, the scene on it, the first tick, the first
    // paint and the tick after it: from here on full ticks, at stage time 0.
    void StartDemo(StageDemoScene::Animation animation) {
        fStage = new MMStage(&fHost, StageDemoScene::kStageBox, 32, MMStage::ThreadMode::kWithoutThreadForTesting);
        ASSERT_EQ(fHost.fStage.Get(), fStage);
        ASSERT_TRUE(fStage->HasOffscreen());
        fScene = new StageDemoScene(fStage, animation);
        stagefixture::StartToFullTicks(*fStage, fScene);
        ASSERT_EQ(fStage->Now(), 0);
        ASSERT_TRUE(fStage->Offscreen()->GetBitmap(fImage));
    }

    // One tick at stage time `ms`.
    void TickAt(int32_t ms) {
        gClock = kClockStart + static_cast<uint32_t>(ms);
        fStage->Tick();
        fLastTick = ms;
    }
    // Ticks every 10 ms of stage time (as an idle stage's loop does, give or
    // take), the last one at `ms`.
    void RunUntil(int32_t ms) {
        for (int32_t t = fLastTick + kTickMs; t < ms; t += kTickMs) TickAt(t);
        TickAt(ms);
    }
    static constexpr int32_t kTickMs = 10;
    // One mouse event, then the tick that handles it (at the same time).
    void Mouse(int32_t x, int32_t y, int32_t flags) {
        fStage->PostInput(MMStageEvent::Mouse(0, plat::Point{x, y}, flags));
        fStage->Tick();
    }
    void Move(const UUPoint& p) { Mouse(p.fX, p.fY, 0); }
    void Press(const UUPoint& p) { Mouse(p.fX, p.fY, MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld); }
    void Drag(const UUPoint& p) { Mouse(p.fX, p.fY, MMStageEvent::kButtonHeld); }
    void Release(const UUPoint& p) { Mouse(p.fX, p.fY, MMStageEvent::kButtonReleased); }
    void Click(const UUPoint& p) {
        Press(p);
        Release(p);
    }

    // Red, green and blue of the offscreen pixel.
    uint32_t PixelAt(int32_t x, int32_t y) const {
        const uint8_t* p = fImage.PixelAddress(x, y);
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }
    uint32_t PixelAt(const UUPoint& p) const { return PixelAt(p.fX, p.fY); }
    void SetPixel(int32_t x, int32_t y, uint32_t rgb) {
        uint8_t* p = fImage.PixelAddress(x, y);
        p[0] = static_cast<uint8_t>(rgb);
        p[1] = static_cast<uint8_t>(rgb >> 8);
        p[2] = static_cast<uint8_t>(rgb >> 16);
        p[3] = 0;
    }
    void FillStage(uint32_t rgb) {
        for (int32_t y = 0; y < StageDemoScene::kHeight; ++y)
            for (int32_t x = 0; x < StageDemoScene::kWidth; ++x) SetPixel(x, y, rgb);
    }
    // The bounding box of the stage's pixels that differ from `rgb` (all
    // zero when none does).
    UUBox BoundsOfPixelsOtherThan(uint32_t rgb) const {
        UUBox bounds = UUBox::UUBoxBaseZero();
        bool any = false;
        for (int32_t y = 0; y < StageDemoScene::kHeight; ++y) {
            for (int32_t x = 0; x < StageDemoScene::kWidth; ++x) {
                if (PixelAt(x, y) == rgb) continue;
                if (!any) {
                    bounds = UUBox(x, y, x + 1, y + 1);
                    any = true;
                } else {
                    bounds = UUBox(std::min(bounds.fLeft, x), std::min(bounds.fTop, y), std::max(bounds.fRight, x + 1),
                                   std::max(bounds.fBottom, y + 1));
                }
            }
        }
        return bounds;
    }
    // How many pixels inside the box are `rgb`.
    int32_t CountInBox(const UUBox& box, uint32_t rgb) const {
        int32_t n = 0;
        for (int32_t y = box.fTop; y < box.fBottom; ++y)
            for (int32_t x = box.fLeft; x < box.fRight; ++x) n += PixelAt(x, y) == rgb;
        return n;
    }
    bool BoxIs(const UUBox& box, uint32_t rgb) const { return CountInBox(box, rgb) == box.Width() * box.Height(); }

    // A point of the visual that its hit test takes (stage coordinates for a
    // visual of the full scene).
    static UUPoint HitPoint(MMVisual* visual) {
        const UUBox b = visual->Bounds();
        const UUPoint centre = b.Center();
        if (visual->HitTest(centre.fX, centre.fY)) return centre;
        for (int32_t y = b.fTop; y < b.fBottom; ++y)
            for (int32_t x = b.fLeft; x < b.fRight; ++x)
                if (visual->HitTest(x, y)) return UUPoint(x, y);
        ADD_FAILURE() << "the visual has no point that hits";
        return centre;
    }
    int32_t ButtonIndexOfKey(int32_t key) const {
        for (int32_t i = 0; i < fScene->ButtonCount(); ++i)
            if (fScene->ButtonKey(i) == key) return i;
        return -1;
    }
    MMPictureButtonVisual* ButtonVisual(int32_t key) const {
        MMPictureButtonMolecule* button = fScene->Button(ButtonIndexOfKey(key));
        return button ? static_cast<MMPictureButtonVisual*>(button->Visual()) : nullptr;
    }

    static bool sEngineStarted;
    CountingHost fHost;
    MMStage* fStage = nullptr;        // owned by fHost
    StageDemoScene* fScene = nullptr; // owned by the stage
    MMBitmap fImage;
    int32_t fLastTick = 0;
};

bool StageDemoTest::sEngineStarted = false;

} // namespace

// --- The whole stage ---------------------------------------------------------------------

TEST_F(StageDemoTest, TheFirstTickDrawsBoxesPicturesAndTextIntoEveryEnclosure) {
    StartDemo(StageDemoScene::Animation::kStill);

    // Solid boxes of the full scene, the panel (one level down) and the
    // inset (two levels down), each where its enclosure puts it.
    struct Place {
        const char* fWhat;
        UUPoint fAt;
        MMColor fColor;
    };
    const Place places[] = {
        {"background, top left", UUPoint(2, 2), StageDemoScene::kBackgroundColor},
        {"background, bottom right", UUPoint(797, 597), StageDemoScene::kBackgroundColor},
        {"animation frame", UUPoint(300, 300), StageDemoScene::kFrameColor},
        {"panel", UUPoint(StageDemoScene::kPanelBox.fLeft + 4, StageDemoScene::kPanelBox.fBottom - 4),
         StageDemoScene::kPanelColor},
        {"inset", UUPoint(kInsetOnStage.fRight - 4, kInsetOnStage.fBottom - 4), StageDemoScene::kInsetColor},
        {"panel hover box", kPanelHoverOnStage.Center(), StageDemoScene::kPanelHoverColor},
        {"inset hover box", kInsetHoverOnStage.Center(), StageDemoScene::kInsetHoverColor},
    };
    for (const Place& place : places) {
        EXPECT_EQ(PixelAt(place.fAt), Rgb(place.fColor)) << place.fWhat;
    }
    EXPECT_TRUE(BoxIs(kInsetHoverOnStage, Rgb(StageDemoScene::kInsetHoverColor)));
    // The panel's edges: the panel colour starts exactly at its box.
    const UUBox panel = StageDemoScene::kPanelBox;
    EXPECT_EQ(PixelAt(panel.fLeft - 1, panel.fBottom - 1), Rgb(StageDemoScene::kBackgroundColor));
    EXPECT_EQ(PixelAt(panel.fLeft, panel.fBottom - 1), Rgb(StageDemoScene::kPanelColor));
    EXPECT_EQ(PixelAt(panel.fRight - 1, panel.fBottom), Rgb(StageDemoScene::kBackgroundColor));

    // The backdrop picture in the panel: pixel for pixel the picture's own.
    const MMPictureHandle backdrop = MMPictureHandle::MMPictureHandleFromID(StageDemoScene::kBackdropPictureId);
    MMBitmap picture;
    ASSERT_TRUE(backdrop.GetBitmap(picture, nullptr));
    const UUPoint at = StageDemoScene::kPanelBox.TopLeft() + UUDelta(StageDemoScene::kBackdropAt.fX,
                                                                     StageDemoScene::kBackdropAt.fY);
    const UUDelta size = backdrop.Size();
    ASSERT_GT(size.fDx, 0);
    int32_t differing = 0;
    for (int32_t y = 0; y < size.fDy; ++y) {
        for (int32_t x = 0; x < size.fDx; ++x) {
            const uint8_t* p = picture.PixelAddress(picture.fBounds.fLeft + x, picture.fBounds.fTop + y);
            const uint32_t expected = (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
            differing += PixelAt(at.fX + x, at.fY + y) != expected;
        }
    }
    backdrop.ReleaseData();
    EXPECT_EQ(differing, 0);
    // The animation that was not set going shows nothing in its frame.
    EXPECT_TRUE(BoxIs(StageDemoScene::kAnimationFrame, Rgb(StageDemoScene::kFrameColor)));

    // Text: ink of the text colour inside the title's bounds, the background
    // all around them.
    MMPointTextVisual* title = fScene->TitleText();
    ASSERT_NE(title, nullptr);
    const UUBox text = title->Bounds();
    ASSERT_TRUE(text.IsNotEmpty());
    EXPECT_GT(CountInBox(text, Rgb(StageDemoScene::kTextColor)), 20);
    const UUBox around(text.fLeft - 2, text.fTop - 2, text.fRight + 2, text.fBottom + 2);
    const int32_t inside = around.Width() * around.Height() - text.Width() * text.Height();
    EXPECT_EQ(CountInBox(around, Rgb(StageDemoScene::kBackgroundColor)) -
                  CountInBox(text, Rgb(StageDemoScene::kBackgroundColor)),
              inside);

    // One button per row of the disc's table, each with its picture drawn.
    ASSERT_EQ(fScene->ButtonCount(), 3);
    for (int32_t key : {StageDemoScene::kStartKey, StageDemoScene::kNextKey, StageDemoScene::kQuitKey}) {
        MMPictureButtonVisual* visual = ButtonVisual(key);
        ASSERT_NE(visual, nullptr) << "key " << key;
        EXPECT_NE(PixelAt(HitPoint(visual)), Rgb(StageDemoScene::kBackgroundColor)) << "key " << key;
    }
}

// --- Drawing by region -------------------------------------------------------------------

TEST_F(StageDemoTest, ARedrawPaintsOnlyTheChangedAreaAtEveryLevelOfNesting) {
    StartDemo(StageDemoScene::Animation::kStill);
    // With nothing changing, a tick draws nothing at all.
    FillStage(kMarker);
    TickAt(20);
    TickAt(40);
    EXPECT_TRUE(fStage->DirtyArea().IsEmpty());
    EXPECT_EQ(BoundsOfPixelsOtherThan(kMarker), UUBox::UUBoxBaseZero());

    // Each hover box lit and put out again: exactly its box is painted, in
    // its colour, and no pixel outside it.
    struct Case {
        const char* fWhat;
        UUBox fBox;
        MMColor fLit;
        MMColor fNormal;
        int32_t fIndex;
    };
    const Case cases[] = {
        {"panel hover box", kPanelHoverOnStage, StageDemoScene::kPanelHoverLitColor,
         StageDemoScene::kPanelHoverColor, 0},
        {"inset hover box", kInsetHoverOnStage, StageDemoScene::kInsetHoverLitColor,
         StageDemoScene::kInsetHoverColor, 1},
    };
    const UUPoint outside(200, 400); // the background: no interpreter
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        Move(outside);
        FillStage(kMarker);
        Move(c.fBox.Center());
        EXPECT_EQ(fScene->HoverBox(c.fIndex)->HighlightState(), 1);
        EXPECT_EQ(BoundsOfPixelsOtherThan(kMarker), c.fBox);
        EXPECT_TRUE(BoxIs(c.fBox, Rgb(c.fLit)));

        FillStage(kMarker);
        Move(outside);
        EXPECT_EQ(fScene->HoverBox(c.fIndex)->HighlightState(), 0);
        EXPECT_EQ(BoundsOfPixelsOtherThan(kMarker), c.fBox);
        EXPECT_TRUE(BoxIs(c.fBox, Rgb(c.fNormal)));
    }

    // A new status text: the old text's and the new text's boxes, and the
    // pressed box itself is not drawn again (it stays lit).
    Move(kPanelHoverOnStage.Center());
    MMPointTextVisual* status = fScene->StatusText();
    const UUBox before = status->Bounds();
    FillStage(kMarker);
    Press(kPanelHoverOnStage.Center());
    EXPECT_EQ(fScene->HoverPresses(0), 1);
    const UUBox after = status->Bounds();
    const UUBox both(std::min(before.fLeft, after.fLeft), std::min(before.fTop, after.fTop),
                     std::max(before.fRight, after.fRight), std::max(before.fBottom, after.fBottom));
    const UUBox painted = BoundsOfPixelsOtherThan(kMarker);
    EXPECT_TRUE(both.ContainsBox(painted)) << painted.fLeft << "," << painted.fTop << " " << painted.fRight << ","
                                           << painted.fBottom;
    EXPECT_GT(CountInBox(after, Rgb(StageDemoScene::kTextColor)), 20);
    EXPECT_TRUE(BoxIs(kPanelHoverOnStage, kMarker));
}

// --- The mouse ------------------------------------------------------------------------

TEST_F(StageDemoTest, TheBoxUnderTheMouseLightsUpThroughTheNestedEnclosures) {
    StartDemo(StageDemoScene::Animation::kStill);
    struct Case {
        const char* fWhat;
        UUPoint fAt;
        int32_t fLit; // the hover box lit, -1 none
    };
    const Case cases[] = {
        {"panel hover box, top left pixel", kPanelHoverOnStage.TopLeft(), 0},
        {"panel hover box, bottom right pixel", kPanelHoverOnStage.BottomRight() - UUDelta(1, 1), 0},
        {"just right of the panel hover box", UUPoint(kPanelHoverOnStage.fRight, kPanelHoverOnStage.fTop), -1},
        {"inset hover box", kInsetHoverOnStage.Center(), 1},
        {"inset hover box, top left pixel", kInsetHoverOnStage.TopLeft(), 1},
        {"just above the inset hover box", kInsetHoverOnStage.TopLeft() - UUDelta(0, 1), -1},
        {"inset background", UUPoint(kInsetOnStage.fLeft + 4, kInsetOnStage.fBottom - 4), -1},
        {"panel background", UUPoint(StageDemoScene::kPanelBox.fLeft + 4, StageDemoScene::kPanelBox.fBottom - 4), -1},
        {"stage background", UUPoint(10, 400), -1},
        {"animation frame", UUPoint(300, 300), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fWhat);
        Move(c.fAt);
        for (int32_t i = 0; i < StageDemoScene::kHoverBoxes; ++i) {
            EXPECT_EQ(fScene->HoverBox(i)->HighlightState(), i == c.fLit ? 1 : 0) << "hover box " << i;
        }
        // What the stage shows follows at once.
        EXPECT_EQ(PixelAt(kPanelHoverOnStage.Center()),
                  Rgb(c.fLit == 0 ? StageDemoScene::kPanelHoverLitColor : StageDemoScene::kPanelHoverColor));
        EXPECT_EQ(PixelAt(kInsetHoverOnStage.Center()),
                  Rgb(c.fLit == 1 ? StageDemoScene::kInsetHoverLitColor : StageDemoScene::kInsetHoverColor));
    }

    // Presses count on the box under the mouse only; a move does not count.
    Click(kInsetHoverOnStage.Center());
    Click(kInsetHoverOnStage.Center());
    Move(kPanelHoverOnStage.Center());
    Click(kPanelHoverOnStage.Center());
    Click(UUPoint(10, 400));
    EXPECT_EQ(fScene->HoverPresses(0), 1);
    EXPECT_EQ(fScene->HoverPresses(1), 2);
    EXPECT_STREQ(fScene->StatusText()->Text(), "Panel box pressed 1 times.");

}

TEST_F(StageDemoTest, APushButtonLightsWhilePressedOverItAndActsOnTheReleaseOverIt) {
    StartDemo(StageDemoScene::Animation::kStill);
    MMPictureButtonVisual* start = ButtonVisual(StageDemoScene::kStartKey);
    ASSERT_NE(start, nullptr);
    const UUPoint on = HitPoint(start);
    const UUPoint off(on.fX, on.fY + 60);
    const uint32_t normal = PixelAt(on);

    Press(on);
    EXPECT_EQ(start->HighlightState(), 1);
    EXPECT_EQ(start->Picture().GlobalID(), MakeResourceID(StageDemoScene::kDiscFileNumber, 3));
    EXPECT_NE(PixelAt(on), normal);
    Drag(off);
    EXPECT_EQ(start->HighlightState(), 0);
    Drag(on);
    EXPECT_EQ(start->HighlightState(), 1);
    Release(on);
    EXPECT_EQ(start->HighlightState(), 0);
    EXPECT_EQ(PixelAt(on), normal);
    EXPECT_EQ(fScene->ButtonPresses(StageDemoScene::kStartKey), 1);
    EXPECT_EQ(fScene->LastButtonKey(), StageDemoScene::kStartKey);
    EXPECT_STREQ(fScene->StatusText()->Text(), "Start: the animation plays from its first frame.");

    // Released away from the button: no command.
    Press(on);
    Drag(off);
    Release(off);
    EXPECT_EQ(fScene->ButtonPresses(StageDemoScene::kStartKey), 1);
    EXPECT_EQ(start->HighlightState(), 0);

    // Quit asks the stage's window to end the program, once per click.
    MMPictureButtonVisual* quit = ButtonVisual(StageDemoScene::kQuitKey);
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(fHost.fQuits, 0);
    Click(HitPoint(quit));
    EXPECT_EQ(fScene->ButtonPresses(StageDemoScene::kQuitKey), 1);
    EXPECT_EQ(fHost.fQuits, 1);
}

// --- The animation ----------------------------------------------------------------------

// The intro script: frame 1 (120 ms) shows the backdrop and the ball at
// (40, 20); frames 2 and 3 (120 ms each, the ball at (40, 60) then (40, 20))
// play three times; frame 4 (200 ms) posts command 7 and, the chime being
// over, goes back to frame 1: a round of 1040 ms. The animation is moved to
// the frame's corner.
TEST_F(StageDemoTest, TheAnimationShowsItsFramesAtTheirStageTimes) {
    StartDemo(StageDemoScene::Animation::kPlay);
    MMAnimationMolecule* animation = fScene->AnimationMolecule();
    ASSERT_NE(animation, nullptr);
    MMPictureVisual* backdrop = animation->Visual(0);
    MMPictureVisual* ball = animation->Visual(1);
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(backdrop, nullptr);
    const UUPoint corner = StageDemoScene::kAnimationFrame.TopLeft();
    const UUPoint up = corner + UUDelta(40, 20);
    const UUPoint down = corner + UUDelta(40, 60);
    const UUDelta half = ball->Picture().Size() / 2;
    ASSERT_GT(half.fDx, 0);
    // The ball's middle is opaque: it looks as the panel's ball does there.
    const UUPoint panelBall = StageDemoScene::kPanelBox.TopLeft() +
                              UUDelta(StageDemoScene::kBallAt.fX, StageDemoScene::kBallAt.fY) + half;
    const uint32_t ballMiddle = PixelAt(panelBall);
    const uint32_t frame = Rgb(StageDemoScene::kFrameColor);

    EXPECT_TRUE(backdrop->IsShown());
    EXPECT_EQ(backdrop->Position(), corner);
    EXPECT_EQ(backdrop->Picture().GlobalID(), StageDemoScene::kBackdropPictureId);
    EXPECT_EQ(ball->Picture().GlobalID(), StageDemoScene::kBallPictureId);

    struct Step {
        int32_t fMs;
        UUPoint fBall;
        int32_t fRounds;
    };
    const Step steps[] = {
        {0, up, 0},      {119, up, 0},     {120, down, 0},   {239, down, 0},   {240, up, 0},
        {360, down, 0},  {480, up, 0},     {600, down, 0},   {720, up, 0},     {839, up, 0},
        {840, up, 1},    {1039, up, 1},    {1040, up, 1},    {1159, up, 1},    {1160, down, 1},
        {1280, up, 1},   {1879, up, 1},    {1880, up, 2},    {2200, down, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE("stage time " + std::to_string(step.fMs));
        RunUntil(step.fMs);
        ASSERT_EQ(fStage->Now(), step.fMs);
        EXPECT_TRUE(ball->IsShown());
        EXPECT_EQ(ball->Position(), step.fBall);
        EXPECT_EQ(fScene->AnimationRounds(), step.fRounds);
        // The image shows the ball where it is and the frame where it was.
        const UUPoint other = step.fBall == up ? down : up;
        EXPECT_EQ(PixelAt(step.fBall + half), ballMiddle);
        EXPECT_EQ(PixelAt(other + half), frame);
        // The backdrop stays in the frame's corner, clipped by nothing.
        EXPECT_NE(PixelAt(corner + UUDelta(1, 1)), frame);
    }
    EXPECT_FALSE(fScene->AnimationEnded());

    // Start plays the animation from its first frame again, at once.
    RunUntil(2250);
    ASSERT_EQ(ball->Position(), down);
    Click(HitPoint(ButtonVisual(StageDemoScene::kStartKey)));
    EXPECT_EQ(ball->Position(), up);
    EXPECT_EQ(PixelAt(up + half), ballMiddle);
    RunUntil(2250 + 119);
    EXPECT_EQ(ball->Position(), up);
    RunUntil(2250 + 120);
    EXPECT_EQ(ball->Position(), down);
    EXPECT_EQ(fScene->ButtonPresses(StageDemoScene::kStartKey), 1);
}

TEST_F(StageDemoTest, AStillSceneLeavesTheAnimationHiddenAndTheQuitTimeEndsTheProgramOnce) {
    StartDemo(StageDemoScene::Animation::kStill);
    fScene->SetQuitTime(500);
    MMAnimationMolecule* animation = fScene->AnimationMolecule();
    ASSERT_NE(animation, nullptr);
    TickAt(499);
    EXPECT_FALSE(animation->IsRunning());
    EXPECT_FALSE(animation->Visual(1)->IsShown());
    EXPECT_EQ(fHost.fQuits, 0);
    TickAt(500);
    EXPECT_EQ(fHost.fQuits, 1);
    TickAt(700);
    EXPECT_EQ(fHost.fQuits, 1);
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
