/*
 * Checks that a display interface which never connects refuses its services without disturbing
 * ordinary drawing. An artist made while it is set globally still draws into memory, and a screen
 * artist's pixels reach a canvas through the artist's colour table. The global pointer refers to
 * an object local to a test, so it is cleared before that object goes.
 */
#include "tavik/engine/MMDirectDrawInterface.h"

#include "tavik/engine/MMArtist.h"

#include "platform/Canvas8.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavik {
namespace {

// The interface is never connected: every question gets the answer that
// sends its caller down the ordinary drawing path.
TEST(MMDirectDrawInterface, AnswersNotConnected) {
    // The pointer leads to no object, so the interface must not read through it.
    MMDirectDrawInterface display(reinterpret_cast<const void*>(0x1234));
    EXPECT_FALSE(display.IsConnected());
    EXPECT_TRUE(display.Attach(plat::kNoWindow));
    EXPECT_FALSE(display.SetMode(640, 480));
    // A value no real surface would give, so the check below shows that a refused request leaves
    // the argument alone.
    int32_t stride = -7;
    EXPECT_EQ(display.CreateOffscreenSurface(640, 480, stride), nullptr);
    EXPECT_EQ(stride, -7);
    EXPECT_FALSE(display.CreatePrimarySurface());
    EXPECT_EQ(display.PrimarySurface(), nullptr);
    EXPECT_FALSE(display.RestoreAll());
}

TEST(MMDirectDrawInterface, ArtistsKeepTheirPixelsInMemoryWithTheGlobalInterfaceSet) {
    MMDirectDrawInterface display;
    SetDisplayInterface(&display);
    EXPECT_EQ(DisplayInterface(), &display);
    std::unique_ptr<MMArtist> artist = MMArtist::Create({0, 0, 640, 480}, nullptr, false);
    ASSERT_NE(artist, nullptr);
    artist->FillBox({0, 0, 640, 480}, 3);
    EXPECT_EQ(*artist->PixelMap().PixelAddress(639, 479), 3);
    plat::DrawContext* context = nullptr;
    // No target is offered, but the caller still gets a context to draw with, and the call is
    // still paired with EndTransitionTarget.
    EXPECT_EQ(artist->TransitionTarget(context), nullptr);
    EXPECT_NE(context, nullptr);
    artist->EndTransitionTarget();
    SetDisplayInterface(nullptr);
}

// The screen's path without a display driver: the 640 x 480 screen artist's
// pixels are shown on the canvas through the artist's own colours.
TEST(MMDirectDrawInterface, TheScreenArtistIsShownOnTheCanvasInItsColours) {
    std::vector<MMColorEntry> colors(kColorTableEntries);
    colors[4] = MMColorEntry{10, 20, 30, 0};
    colors[9] = MMColorEntry{255, 0, 128, 0};
    std::unique_ptr<MMArtist> screen =
        MMArtist::Create({0, 0, plat::kCanvasWidth, plat::kCanvasHeight}, colors.data(), false);
    ASSERT_NE(screen, nullptr);
    screen->FillBox({0, 0, 640, 480}, 4);
    screen->FillBox({100, 200, 110, 210}, 9);

    plat::Canvas8 canvas(plat::kNoWindow);
    const MMPixelMap& pixels = screen->PixelMap();
    ASSERT_TRUE(canvas.Show(pixels.topRow, pixels.width, pixels.height, pixels.stride, plat::Box{0, 0, 640, 480},
                            plat::Point{0, 0}, screen->Colors()));
    // The entry's first byte ends up lowest: {10, 20, 30} is 0x0A, 0x14, 0x1E and reads as
    // 0x1E140A. In the same way {255, 0, 128} reads as 0x8000FF.
    EXPECT_EQ(canvas.Pixel(0, 0), 0x1E140Au);
    EXPECT_EQ(canvas.Pixel(105, 205), 0x8000FFu);
    EXPECT_EQ(canvas.Pixel(639, 479), 0x1E140Au);
}

} // namespace
} // namespace tavik
