/*
 * Checks the helper objects that hold drawing resources for a scope: surfaces made by an
 * ArtistAgent, the bitmap a BitmapAgent borrows from such a surface, and the wait cursor's nesting
 * count. The tests draw into small offscreen surfaces and read single pixels back through Pixel.
 * Surfaces and bitmaps are used only while the ArtistAgent that made them is alive and still holds
 * them.
 */
#include "zibs/Agent.h"

#include "engine/MMCursor.h"

#include <gtest/gtest.h>

namespace zibs {
namespace {

uint8_t* Pixel(const MMBitmap& bitmap, int32_t x, int32_t y) {
    return bitmap.PixelAddress(x, y);
}

TEST(ArtistAgent, SurfacesStartClearOrFilledAndReleaseOnce) {
    ArtistAgent agent;
    agent.Release(); // empty: nothing
    WinMMOffscreenSurface* surface = agent.CreateSurface(Size(5, 4));
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->Bounds(), Box(0, 0, 5, 4));
    MMBitmap bitmap;
    ASSERT_TRUE(surface->GetBitmap(bitmap));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(Pixel(bitmap, x, y)[3], kMMClear);

    WinMMOffscreenSurface* filled = agent.CreateSurfaceFilled(Size(3, 3), MMColor::MMColorFromRGB(200, 100, 50));
    ASSERT_NE(filled, nullptr);
    ASSERT_TRUE(filled->GetBitmap(bitmap));
    // A pixel's bytes run blue, green, red, alpha, so RGB(200, 100, 50) reads back as 50, 100,
    // 200.
    const uint8_t* p = Pixel(bitmap, 2, 2);
    EXPECT_EQ(p[0], 50);
    EXPECT_EQ(p[1], 100);
    EXPECT_EQ(p[2], 200);
    EXPECT_EQ(p[3], kMMOpaque);
    EXPECT_EQ(agent.Clear(), filled);
    // The bitmap was fetched before Clear and still shows its effect: it refers to the surface's
    // live pixels and is no copy of them.
    EXPECT_EQ(Pixel(bitmap, 1, 1)[3], kMMClear);
    agent.Release();
    EXPECT_EQ(agent.Surface(), nullptr);
    EXPECT_EQ(agent.Clear(), nullptr);
    agent.Release();
    // A size with a zero side makes no surface, so callers have to test the result for null.
    EXPECT_EQ(agent.CreateSurface(Size(0, 4)), nullptr);
}

TEST(BitmapAgent, ReleaseDropsOnlyItsOwnPixels) {
    ArtistAgent artist;
    WinMMOffscreenSurface* surface = artist.CreateSurface(Size(2, 2));
    ASSERT_NE(surface, nullptr);
    BitmapAgent agent;
    const MMBitmap handedOut = agent.FromSurface(*surface);
    EXPECT_NE(handedOut.fPixelBase, nullptr);
    EXPECT_EQ(agent.BorrowedSurface(), surface);
    agent.Release();
    // The copy handed out keeps its pixel pointer, which stays valid because the artist still owns
    // the surface; only the agent's own bitmap and borrowed pointer are emptied.
    EXPECT_NE(handedOut.fPixelBase, nullptr);
    EXPECT_EQ(agent.Bitmap().fPixelBase, nullptr);
    EXPECT_EQ(agent.BorrowedSurface(), nullptr);
}

TEST(WaitCursorAgent, NestedWaitsEndWithTheOuterOne) {
    MMStageCursors cursors(nullptr);
    {
        WaitCursorAgent outer(cursors);
        EXPECT_EQ(cursors.Shown(), cursors.WaitCursor());
        {
            WaitCursorAgent inner(cursors);
            EXPECT_EQ(cursors.WaitCount(), 2);
            inner.Release(); // early: the destructor does nothing more
            EXPECT_EQ(cursors.WaitCount(), 1);
        }
        EXPECT_EQ(cursors.WaitCount(), 1);
        EXPECT_TRUE(cursors.IsWaiting());
    }
    EXPECT_FALSE(cursors.IsWaiting());
    EXPECT_EQ(cursors.Shown(), cursors.ArrowCursor());
}

TEST(DrawPictureFittedAt, BlitsTheWholePictureIntoTheBox) {
    ArtistAgent source;
    ArtistAgent target;
    ASSERT_NE(source.CreateSurfaceFilled(Size(2, 2), MMColor::MMColorFromRGB(255, 0, 0)), nullptr);
    ASSERT_NE(target.CreateSurfaceFilled(Size(8, 8), MMColor::MMColorFromRGB(0, 0, 255)), nullptr);
    MMBitmap picture;
    ASSERT_TRUE(source.Surface()->GetBitmap(picture));
    // The 2 x 2 picture is stretched over a 4 x 4 box whose right and bottom edges are exclusive:
    // (5, 5) turns red and (6, 6) stays blue.
    DrawPictureFittedAt(*target.Surface(), picture, Box(2, 2, 6, 6), kMMTransferCopy);
    // Drawn unscaled at (6, 0) the picture covers columns 6 and 7 of rows 0 and 1, so (7, 1) is
    // red and (7, 2) is still blue.
    MMBlitBitmapAt(*target.Surface(), picture, Pair(6, 0), kMMTransferCopy);
    MMBitmap out;
    ASSERT_TRUE(target.Surface()->GetBitmap(out));
    EXPECT_EQ(Pixel(out, 2, 2)[2], 255);
    EXPECT_EQ(Pixel(out, 5, 5)[2], 255);
    EXPECT_EQ(Pixel(out, 6, 6)[0], 255);
    EXPECT_EQ(Pixel(out, 7, 1)[2], 255);
    EXPECT_EQ(Pixel(out, 7, 2)[0], 255);
}

} // namespace
} // namespace zibs
