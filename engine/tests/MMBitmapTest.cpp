/*
 * Checks bitmap descriptions and the functions that allocate bitmaps. A description joins a box, a
 * depth code (0 for 8 bits, 1 for 32, 2 for 24), a base address and a signed row stride; the first
 * tests check its validity, pixel addresses and sub-bitmaps without touching a pixel. The later
 * ones build bitmaps through counting allocators, compare strides and block sizes with worked
 * numbers, and check that a refused or oversized request yields no bitmap and leaves no block
 * live.
 */
#include "engine/MMBitmap.h"

#include "foundation/ALAllocator.h"
#include "foundation/tests/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// Hands out the first `grant` requests, then refuses.
class RationedAllocator : public CountingAllocator {
public:
    explicit RationedAllocator(int32_t grant) : fGrant(grant) {}
    void* Allocate(size_t size, const ALAllocationSite& site) override {
        // Checked before the base class handles the request, so a grant of 0 refuses the very
        // first one. Nothing here clears fRefuse: once the grant is used up, later requests are
        // refused too.
        if (fAllocations >= fGrant) fRefuse = true;
        return CountingAllocator::Allocate(size, site);
    }
    int32_t fGrant;
};

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// The cases share one 4 x 3 box, so a 32-bit row needs 16 bytes and an 8-bit row 4. The stride's
// magnitude counts, not its sign: 15 and -15 both fail, while 20 passes as padding.
TEST(MMBitmap, IsValidAddsRowAndPixelChecks) {
    uint8_t pixels[4 * 4 * 3];
    struct Case {
        const char* what;
        int32_t depth;
        uint8_t* base;
        int32_t stride;
        bool valid;
    } cases[] = {
        {"top-down", 1, pixels, 16, true},
        {"bottom-up", 1, pixels + 32, -16, true},
        {"padded", 1, pixels, 20, true},
        {"one row, stride 0", 1, pixels, 0, true},
        {"short rows", 1, pixels, 15, false},
        {"short bottom-up rows", 1, pixels + 30, -15, false},
        {"8-bit rows", 0, pixels, 4, true},
        {"no pixels", 1, nullptr, 16, false},
    };
    for (const Case& c : cases) {
        const MMBitmap b = MMBitmap::MMBitmapOver(UUBox(0, 0, 4, 3), c.depth, c.base, c.stride);
        EXPECT_EQ(b.IsValid(), c.valid) << c.what;
    }
    MMBitmap keyed24 = MMBitmap::MMBitmapOver(UUBox(0, 0, 4, 3), 2, pixels, 12);
    EXPECT_TRUE(keyed24.IsValid());
    // A 24-bit pixel has neither an index nor a transparency byte to test as a key, so the mode
    // alone makes this bitmap invalid.
    keyed24.fTransferMode = kMMTransferKeyed;
    EXPECT_FALSE(keyed24.IsValid());
    // Stride magnitudes at the limit of the type are compared without overflow.
    const MMBitmap extreme = MMBitmap::MMBitmapOver(UUBox(0, 0, 4, 3), 1, pixels, kMin);
    // The magnitude of -2^31 does not fit int32_t, so a plain negation would overflow.
    EXPECT_TRUE(extreme.IsValid());
}

TEST(MMBitmap, PixelAddressFollowsBoundsAndSignedStride) {
    uint8_t pixels[3 * 20];
    // Bottom-up 32-bit rows of 5 pixels: the top row is the last in memory.
    const MMBitmap b = MMBitmap::MMBitmapOver(UUBox(10, 20, 15, 23), 1, pixels + 40, -20);
    EXPECT_EQ(b.PixelAddress(10, 20), pixels + 40);
    EXPECT_EQ(b.PixelAddress(10, 21), pixels + 20);
    // Two rows down and four pixels right: 40 - 2 x 20 + 4 x 4 = 16.
    EXPECT_EQ(b.PixelAddress(14, 22), pixels + 16);

    // Coordinates beyond 16 bits address the pixel they name.
    uint8_t row[8];
    const MMBitmap far = MMBitmap::MMBitmapOver(UUBox(70000, -90000, 70008, -89999), 0, row, 8);
    EXPECT_EQ(far.PixelAddress(70007, -90000), row + 7);
}

TEST(MMBitmap, SubBitmapKeepsRowsAndMovesBase) {
    uint8_t pixels[4 * 6 * 3];
    const MMBitmap b = MMBitmap::MMBitmapOver(UUBox(-2, -1, 4, 2), 2, pixels, 24);
    const MMBitmap sub = b.SubBitmap(UUBox(0, 0, 3, 2));
    EXPECT_EQ(sub.fBounds, UUBox(0, 0, 3, 2));
    // The sub-bitmap keeps its parent's coordinates; only the base moves, here two pixels and one
    // row in from (-2, -1), or 6 + 24 = 30 bytes.
    EXPECT_EQ(sub.fPixelBase, pixels + 2 * 3 + 1 * 24);
    EXPECT_EQ(sub.fRowStride, 24);
    EXPECT_EQ(sub.fDepthCode, 2);
    EXPECT_EQ(sub.PixelAddress(2, 1), b.PixelAddress(2, 1));
}

// Rows are rounded up to 4 bytes: five 24-bit pixels take 15, so the stride is 16 and three rows
// take 48.
TEST(MMMakeBitmap, RowsArePaddedAndTheBlockIsCounted) {
    struct Case {
        UUBox box;
        int32_t depth;
        int32_t bits;
        int32_t stride;
        size_t bytes;
    } cases[] = {
        {UUBox(0, 0, 5, 3), 0, 8, 8, 24},
        {UUBox(0, 0, 5, 3), 1, 32, 20, 60},
        {UUBox(0, 0, 5, 3), 2, 24, 16, 48},
        {UUBox(0, 0, 5, 3), 7, 24, 16, 48},   // any other code is 24-bit
        {UUBox(-3, 4, 1, 5), 0, 8, 4, 4},
        {UUBox(0, 0, 0, 3), 1, 32, 0, 0},     // no width: an empty block
    };
    for (const auto& c : cases) {
        CountingAllocator counting;
        {
            UUOwned<MMBitmapWithPixels> b = MMMakeBitmap(c.box, c.depth, &counting);
            ASSERT_TRUE(b.IsSet());
            EXPECT_EQ(b->fBitsPerPixel, c.bits);
            EXPECT_EQ(b->fBytesPerPixel, static_cast<uint32_t>(c.bits / 8));
            EXPECT_EQ(b->fDepthCode, c.depth);
            EXPECT_EQ(b->fTransferMode, kMMTransferCopy);
            EXPECT_EQ(b->fBounds, c.box);
            EXPECT_EQ(b->fRowStride, c.stride);
            EXPECT_EQ(b->fPixelBase, b->fPixelBlock);
            EXPECT_EQ(b->PixelAddress(c.box.fLeft, c.box.fTop), b->fPixelBase);
            EXPECT_EQ(ALArrayCount(b->fPixelBlock), c.bytes);
            EXPECT_EQ(ALBlockAllocator(b.Get()), &counting);
        }
        // The inner scope has already destroyed the bitmap, so a block still live here would be a
        // leak.
        EXPECT_EQ(counting.Live(), 0);
    }
}

TEST(MMMakeBitmap, FailedAllocationGivesNothingAndLeaksNothing) {
    for (int32_t grant : {0, 1}) {
        // With a grant of 1 the first call gets one block, is refused the next and must give the
        // first back.
        RationedAllocator rationed(grant);
        EXPECT_FALSE(MMMakeBitmap(UUBox(0, 0, 8, 8), 1, &rationed).IsSet()) << grant;
        EXPECT_FALSE(MMMakeRotatableBitmap(UUBox(0, 0, 8, 8), 1, &rationed).IsSet()) << grant;
        EXPECT_EQ(rationed.Live(), 0) << grant;
    }
}

// 0x20000000 x 4 is 2^31 and 0x2AAAAAAB x 3 is 2^31 + 1, both just too large for int32_t.
TEST(MMMakeBitmap, SizesThatDoNotFitAreRefusedBeforeAllocating) {
    struct Case {
        const char* what;
        UUBox box;
        int32_t depth;
    } cases[] = {
        {"inverted", UUBox(5, 0, 0, 3), 0},
        {"upside down", UUBox(0, 3, 5, 0), 1},
        {"row of 2^32 bytes", UUBox(kMin, 0, kMax, 1), 0},
        {"32-bit row past 2^31", UUBox(0, 0, 0x20000000, 1), 1},
        {"24-bit row past 2^31", UUBox(0, 0, 0x2AAAAAAB, 1), 2},
    };
    for (const Case& c : cases) {
        CountingAllocator counting;
        EXPECT_FALSE(MMMakeBitmap(c.box, c.depth, &counting).IsSet()) << c.what;
        EXPECT_FALSE(MMMakeRotatableBitmap(c.box, c.depth, &counting).IsSet()) << c.what;
        EXPECT_EQ(counting.fAllocations + counting.fRefused, 0) << c.what;
    }
    // A rotatable bitmap must also hold its turned rows (height pixels wide).
    CountingAllocator counting;
    // The upright row takes 4 bytes, but the turned one takes 0x20000000 x 4 = 2^31.
    EXPECT_FALSE(MMMakeRotatableBitmap(UUBox(0, 0, 1, 0x20000000), 1, &counting).IsSet());
    EXPECT_EQ(counting.fAllocations + counting.fRefused, 0);
}

// The copy layout holds the upright rows plus a second area for the turned ones; the square layout
// holds rows of the longer side, one more than that side has pixels.
TEST(MMMakeRotatableBitmap, ChoosesTheSmallerTurningLayout) {
    struct Case {
        UUBox box;
        int32_t depth;
        size_t bytes;
        uint8_t squareTurn;
    } cases[] = {
        {UUBox(0, 0, 100, 10), 1, 8000, 0},    // copy 400 x 10 + 40 x 100, square 400 x 101
        {UUBox(0, 0, 10, 100), 1, 8000, 0},
        {UUBox(0, 0, 100, 100), 1, 40400, 1},  // copy 80000, square 400 x 101
        {UUBox(0, 0, 5, 3), 0, 44, 0},         // copy 8 x 3 + 4 x 5 = 44, square 8 x 6 = 48
        {UUBox(0, 0, 4, 4), 0, 20, 1},         // copy 16 + 16, square 4 x 5
    };
    for (const auto& c : cases) {
        CountingAllocator counting;
        UUOwned<MMRotatableBitmapWithPixels> b = MMMakeRotatableBitmap(c.box, c.depth, &counting);
        ASSERT_TRUE(b.IsSet());
        EXPECT_EQ(ALArrayCount(b->fPixelBlock), c.bytes);
        EXPECT_EQ(b->fSquareTurn, c.squareTurn);
        // The stride follows the upright width: 40 for the 10 x 100 box, although its turned rows
        // take 400.
        EXPECT_EQ(b->fRowStride, UURowBytes((c.box.fRight - c.box.fLeft) * (b->fBitsPerPixel / 8)));
        EXPECT_EQ(b->fPixelBase, b->fPixelBlock);
    }
}

TEST(MMMakeRotatableBitmap, EqualLayoutsTakeTheSquare) {
    // 8-bit 6 x 4: copy = 8 x 4 + 4 x 6 = 56, square = 8 x 7 = 56.
    CountingAllocator counting;
    UUOwned<MMRotatableBitmapWithPixels> b = MMMakeRotatableBitmap(UUBox(0, 0, 6, 4), 0, &counting);
    ASSERT_TRUE(b.IsSet());
    EXPECT_EQ(ALArrayCount(b->fPixelBlock), 56u);
    EXPECT_EQ(b->fSquareTurn, 1);
}

}  // namespace
