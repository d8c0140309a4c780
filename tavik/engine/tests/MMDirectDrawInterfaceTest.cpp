#include "tavik/engine/MMDirectDrawInterface.h"

#include "tavik/engine/MMArtist.h"

#include <gtest/gtest.h>

namespace tavik {
namespace {

// The interface is never connected: every question gets the answer that
// sends its caller down the ordinary drawing path.
TEST(MMDirectDrawInterface, AnswersNotConnected) {
    MMDirectDrawInterface display(reinterpret_cast<const void*>(0x1234));
    EXPECT_FALSE(display.IsConnected());
    EXPECT_TRUE(display.Attach(plat::kNoWindow));
    EXPECT_FALSE(display.SetMode(640, 480));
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
    EXPECT_EQ(artist->TransitionTarget(context), nullptr);
    EXPECT_NE(context, nullptr);
    artist->EndTransitionTarget();
    SetDisplayInterface(nullptr);
}

} // namespace
} // namespace tavik
