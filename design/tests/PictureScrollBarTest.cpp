// Scroll bars drawn from pictures and the bevelled 3-D box: their geometry,
// the pixels they draw (on the stage, and straight onto a surface filled
// with a marker colour where a part must not be drawn) and the scroll sound.

#include "design/PictureScrollBar.h"
#include "design/ThreeDBoxVisual.h"

#include "design/tests/DesignStageFixture.h"
#include "engine/MMSurface.h"
#include "engine/tests/StageFixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace designtest::colors;
using designtest::LayoutTable;
using designtest::SoundID;

// Fills the off-screen surface before a part is drawn, so that reading this colour back proves the
// pixel was left alone. The tests work at two levels: visuals are drawn directly with DrawContent
// onto that surface, while whole scroll bars sit in the scene and are driven by mouse presses and
// repaints. The fixture gives each part a picture of one plain colour, so a single pixel tells
// which part was drawn there. Stage pixels are read only after a Paint, and the surface has to be
// filled again before it is reused.
constexpr uint32_t kMarker = 0x123456;

// Takes the colour as 0xRRGGBB; the casts keep the low byte of each shift, so 0x123456 gives 0x12,
// 0x34 and 0x56.
MMColor Rgb(uint32_t rgb) {
    return MMColor::MMColorFromRGB(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                                   static_cast<uint8_t>(rgb));
}

class PictureScrollBarTest : public designtest::DesignStageTest {
protected:
    void SetUp() override {
        DesignStageTest::SetUp();
        fUp = StorePicture(16, 16, kRed);
        fUpPressed = StorePicture(16, 16, kMagenta);
        fDown = StorePicture(16, 16, kGreen);
        fDownPressed = StorePicture(16, 16, kCyan);
        fThumb = StorePicture(16, 16, kBlue);
        fTrack = StorePicture(16, 100, kYellow);
        // Wider than the other arrow pictures, so that a mix-up of the two arrows' sizes shows in
        // the bounds.
        fWide = StorePicture(20, 16, kGrey);
        OpenTables({{16, LayoutTable(12, -1, -1, -1, -1)}});
        StartStage();
        fSurface = MMMakeOffscreenSurface(32, UUBox(0, 0, 120, 120), MMPalette256{});
        ASSERT_TRUE(fSurface.IsSet());
        fSurface->FillBox(UUBox(0, 0, 120, 120), Rgb(kMarker));
    }

    uint32_t SurfacePixel(int32_t x, int32_t y) const { return stagefixture::RgbAt(*fSurface, x, y); }

    // Picture ids, filled in by SetUp. The tests also pass -1 to a visual for a part that has no
    // picture.
    int32_t fUp = -1;
    int32_t fUpPressed = -1;
    int32_t fDown = -1;
    int32_t fDownPressed = -1;
    int32_t fThumb = -1;
    int32_t fTrack = -1;
    int32_t fWide = -1;
    UUOwned<WinMMOffscreenSurface> fSurface;
};

} // namespace

// Boxes are left, top, right, bottom. With arrows 16 high, the vertical track from 40 to 200 grows
// to 40 - 16 = 24 and 200 + 16 = 216. The first two cases differ only in the track box, so its
// shape alone decides the direction.
TEST_F(PictureScrollBarTest, TheArrowPicturesLieJustOutsideTheTrackBox) {
    const struct {
        UUBox track;
        int32_t first;
        int32_t second;
        UUBox expected;
    } cases[] = {
        {UUBox(10, 40, 26, 200), fUp, fDown, UUBox(10, 24, 26, 216)},   // vertical: by the heights
        {UUBox(40, 10, 200, 26), fUp, fDown, UUBox(24, 10, 216, 26)},   // horizontal: by the widths
        {UUBox(40, 10, 200, 26), fWide, fUp, UUBox(20, 10, 216, 26)},   // each arrow its own size
        {UUBox(10, 40, 26, 200), -1, -1, UUBox(10, 40, 26, 200)},       // no arrows: the track box
        {UUBox(10, 40, 26, 200), MakeResourceID(99, 1), -1, UUBox(10, 40, 26, 200)}, // unknown picture
    };
    for (const auto& c : cases) {
        PictureScrollBarVisual visual(c.track, c.first, c.second, fThumb, fTrack, 3);
        EXPECT_EQ(visual.Bounds(), c.expected);
        // The arrows widen Bounds only; the box passed in stays available as it was.
        EXPECT_EQ(visual.GivenTrackBox(), c.track);
    }
}

TEST_F(PictureScrollBarTest, DrawsItsPicturesOnTheStageAndThePressedArrow) {
    // The arrows cover y 24 to 40 and 140 to 156, and the thumb at the start covers 40 to 56. The
    // points read below lie inside these ranges, with 120 on bare track.
    auto* visual = new PictureScrollBarVisual(UUBox(100, 40, 116, 140), fUp, fUpPressed, fDown, fDownPressed, fThumb,
                                              fThumb, fTrack, 3);
    // The bar takes ownership of the visual, so the raw pointer must not be deleted here.
    auto* bar = new PictureScrollBarMolecule(fScene, UUOwned<PictureScrollBarVisual>(visual), 10, 3, 3);
    bar->SetSound(SoundID(5));
    Paint();
    EXPECT_EQ(PixelAt(108, 30), kRed) << "first arrow above the track box";
    EXPECT_EQ(PixelAt(108, 150), kGreen) << "second arrow below it";
    EXPECT_EQ(PixelAt(108, 45), kBlue) << "the thumb at the start";
    EXPECT_EQ(PixelAt(108, 120), kYellow) << "the track picture";

    Press(108, 30);
    Paint();
    EXPECT_EQ(PixelAt(108, 30), kMagenta) << "pressed look while held";
    Release(108, 30);
    Paint();
    EXPECT_EQ(PixelAt(108, 30), kRed);
}

TEST_F(PictureScrollBarTest, EveryStepRequestPlaysTheScrollSound) {
    auto* visual = new PictureScrollBarVisual(UUBox(100, 40, 116, 140), fUp, fDown, fThumb, fTrack, 3);
    auto* bar = new PictureScrollBarMolecule(fScene, UUOwned<PictureScrollBarVisual>(visual), 10, 3, 3);
    bar->SetSound(SoundID(5));
    // y 150 is on the second arrow, which moves the position one step on.
    Press(108, 150);
    Release(108, 150);
    EXPECT_EQ(bar->Position(), 1);
    EXPECT_EQ(LastSound(), SoundID(5));

    bar->SetPosition(0);
    // Puts the last sound back to kMarkerSound. It comes after SetPosition, so that only the press
    // below can account for a sound.
    ForgetSound();
    Press(108, 30); // already at the start: no move, but the sound
    Release(108, 30);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(LastSound(), SoundID(5));

    // -1 turns the sound off, but the step itself must still happen.
    bar->SetSound(-1);
    ForgetSound();
    Press(108, 150);
    Release(108, 150);
    EXPECT_EQ(bar->Position(), 1);
    EXPECT_EQ(LastSound(), kMarkerSound);
}

TEST_F(PictureScrollBarTest, APartWithoutItsPictureIsNotDrawn) {
    // Only the track: no arrows (the box is the track box), no thumb.
    PictureScrollBarVisual trackOnly(UUBox(10, 10, 26, 110), -1, -1, -1, fTrack, 3);
    trackOnly.DrawContent(*fSurface);
    EXPECT_EQ(SurfacePixel(18, 60), kYellow);
    // An arrow 16 high would cover this point just above the track's top at 10.
    EXPECT_EQ(SurfacePixel(18, 8), kMarker);

    // Arrows and thumb without track: the track stays undrawn.
    fSurface->FillBox(UUBox(0, 0, 120, 120), Rgb(kMarker));
    // The arrows fall at y 4 to 20 and 100 to 116, which still fits the 120 pixel surface, and the
    // thumb at 20 to 36.
    PictureScrollBarVisual noTrack(UUBox(50, 20, 66, 100), fUp, fDown, fThumb, -1, 3);
    noTrack.DrawContent(*fSurface);
    EXPECT_EQ(SurfacePixel(58, 10), kRed);
    EXPECT_EQ(SurfacePixel(58, 25), kBlue);
    EXPECT_EQ(SurfacePixel(58, 80), kMarker);
    EXPECT_EQ(SurfacePixel(58, 108), kGreen);
}

// --- ThreeDBoxVisual -------------------------------------------------------------------------

TEST_F(PictureScrollBarTest, TheThreeDBoxDrawsFaceLightAndDarkEdgesWhereSet) {
    const UUBox box(10, 20, 30, 32); // l, t, r, b
    const struct {
        const char* name;
        MMColor light;
        uint32_t topLeft;     // (l, t)
        uint32_t leftEdge;    // (l, t + 5)
        uint32_t topEdge;     // (l + 5, t)
    } cases[] = {
        {"all colours", Rgb(kYellow), kYellow, kYellow, kYellow},
        {"no light colour", MMColor(), kMarker, kMarker, kMarker},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh fill, or the light edge of the first would still be there in the
        // second.
        fSurface->FillBox(UUBox(0, 0, 120, 120), Rgb(kMarker));
        ThreeDBoxVisual visual(Rgb(kGrey), c.light, Rgb(kBlue), box, 1);
        visual.DrawContent(*fSurface);
        EXPECT_EQ(SurfacePixel(10, 20), c.topLeft);
        EXPECT_EQ(SurfacePixel(10, 25), c.leftEdge);
        EXPECT_EQ(SurfacePixel(15, 20), c.topEdge);
        EXPECT_EQ(SurfacePixel(15, 25), kGrey) << "face";
        // With r = 30 and b = 32 this is (27, 29); the columns 28 and 29 and the rows 30 and 31
        // belong to the dark edge.
        EXPECT_EQ(SurfacePixel(27, 29), kGrey) << "face's last pixel (r-3, b-3)";
        EXPECT_EQ(SurfacePixel(29, 20), kBlue) << "(r-1, t)";
        EXPECT_EQ(SurfacePixel(10, 31), kBlue) << "(l, b-1)";
        EXPECT_EQ(SurfacePixel(15, 30), kBlue) << "bottom edge, two rows";
        EXPECT_EQ(SurfacePixel(15, 31), kBlue);
        EXPECT_EQ(SurfacePixel(28, 25), kBlue) << "right edge, two columns";
        EXPECT_EQ(SurfacePixel(29, 25), kBlue);
        // The right and bottom of a box are exclusive, so x 30 and y 32 are already outside.
        EXPECT_EQ(SurfacePixel(30, 25), kMarker) << "nothing outside the box";
        EXPECT_EQ(SurfacePixel(15, 32), kMarker);
    }
    fSurface->FillBox(UUBox(0, 0, 120, 120), Rgb(kMarker));
    // With both edge colours unset the face keeps its size and does not grow into the space of the
    // edges.
    ThreeDBoxVisual faceOnly(Rgb(kGrey), MMColor(), MMColor(), box, 1);
    faceOnly.DrawContent(*fSurface);
    EXPECT_EQ(SurfacePixel(15, 25), kGrey);
    EXPECT_EQ(SurfacePixel(29, 25), kMarker);
    EXPECT_EQ(SurfacePixel(28, 29), kMarker) << "the face stops two short of the right and bottom";
}
