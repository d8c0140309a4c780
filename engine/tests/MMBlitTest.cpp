/*
 * Checks that MMBlitRequest draws the right pixels for its mixes of depth, transfer mode, index
 * map, mirroring, scaling and clipping. A test builds images, gives the request its colour table
 * and index map, sets it up, which clips the boxes and settles whether a kernel exists, and then
 * runs it. The early tests compare with pixels worked out by hand; the later ones fill images from
 * a seeded generator and compare whole buffers with a slow reference that draws one pixel at a
 * time. Transparency runs from 0 for opaque to 255 for clear. The switch for fast kernels outlives
 * a request, so tests that turn it on turn it off again at their end.
 */
#include "engine/MMBlit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// ----------------------------------------------------------------------------
// Fixture: images in buffers of exactly their size, taken from malloc so that
// AddressSanitizer's red zones sit right before the first and after the last
// byte. Rows are not padded; bottom-up images start at the last row.

class TestImage {
public:
    // For a bottom-up image the base is the last row in memory and the stride is negative, so the
    // same coordinates name the same pixel in either direction and a test can flip the direction
    // without changing its boxes.
    TestImage(const UUBox& bounds, int32_t depth, int32_t mode = kMMTransferCopy, bool bottomUp = false)
        : fWidth(bounds.fRight - bounds.fLeft), fHeight(bounds.fBottom - bounds.fTop) {
        const int32_t bytesPerPixel = MMBitsForDepth(depth) / 8;
        const int32_t stride = fWidth * bytesPerPixel;
        fSize = static_cast<size_t>(stride) * static_cast<size_t>(fHeight);
        fBytes = static_cast<uint8_t*>(std::malloc(fSize));
        // Tests rely on the zeros: a destination that was never filled shows 0 wherever a request
        // left it alone.
        std::memset(fBytes, 0, fSize);
        uint8_t* base = bottomUp ? fBytes + static_cast<size_t>(stride) * (fHeight - 1) : fBytes;
        fBitmap = MMBitmap::MMBitmapOver(bounds, depth, base, bottomUp ? -stride : stride);
        fBitmap.fTransferMode = mode;
    }
    ~TestImage() { std::free(fBytes); }
    // fBytes is freed by the destructor, so a copied image would free the same buffer twice.
    TestImage(const TestImage&) = delete;
    TestImage& operator=(const TestImage&) = delete;

    // Takes coordinates within the bitmap's own bounds, which need not start at 0.
    uint8_t* At(int32_t x, int32_t y) { return fBitmap.PixelAddress(x, y); }
    // Writes the pixel's first bytes: a 24-bit pixel takes three of four.
    void Set(int32_t x, int32_t y, std::initializer_list<uint8_t> bytes) {
        std::memcpy(At(x, y), bytes.begin(), std::min<size_t>(bytes.size(), fBitmap.fBytesPerPixel));
    }
    std::vector<uint8_t> Get(int32_t x, int32_t y) {
        return std::vector<uint8_t>(At(x, y), At(x, y) + fBitmap.fBytesPerPixel);
    }
    void Fill(std::initializer_list<uint8_t> pixel) {
        for (int32_t y = fBitmap.fBounds.fTop; y < fBitmap.fBounds.fBottom; ++y)
            for (int32_t x = fBitmap.fBounds.fLeft; x < fBitmap.fBounds.fRight; ++x) Set(x, y, pixel);
    }
    // Gives the bytes in memory order, so a bottom-up image yields its bottom row first. Compare
    // only images of the same size, depth and direction.
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(fBytes, fBytes + fSize); }

    int32_t fWidth;
    int32_t fHeight;
    size_t fSize;
    uint8_t* fBytes;
    MMBitmap fBitmap;
};

using Pixel = std::vector<uint8_t>;

// A small deterministic generator for the pixel contents.
class Sequence {
public:
    explicit Sequence(uint32_t seed) : fState(seed) {}
    uint8_t Next() {
        // Unsigned arithmetic wraps at 2^32 by definition, so a seed gives the same bytes on every
        // platform. Next returns the top byte because the low bits of such a generator repeat
        // after very short periods.
        fState = fState * 1664525u + 1013904223u;
        return static_cast<uint8_t>(fState >> 24);
    }
    // Transparency bytes: opaque, clear and partial in equal measure.
    uint8_t Transparency() {
        const uint8_t pick = Next() % 3;
        // The partial values run from 1 to 254, so they never fall on the two special cases.
        // Purely random bytes would hit 0 or 255 only about twice in 256 pixels and leave those
        // branches nearly untested.
        return pick == 0 ? 0 : pick == 1 ? 255 : static_cast<uint8_t>(1 + Next() % 254);
    }

private:
    uint32_t fState;
};

// All other entries are black, so a lookup through the wrong index shows up as a missing red.
// Entries list blue, green, red and the spare byte, the order of the bytes in a pixel.
MMPalette256 RedAt(int index) {
    MMPalette256 table = {};
    table.fEntries[index] = MMRGB{0, 0, 255, 0};
    return table;
}

// ----------------------------------------------------------------------------
// Exact pixels

TEST(MMBlitRequest, BlendWeighsSourceAgainstDestination) {
    for (int32_t depth : {kMMDepth32, kMMDepth24}) {
        TestImage source(UUBox(0, 0, 1, 1), kMMDepth32, kMMTransferBlend);
        TestImage destination(UUBox(0, 0, 1, 1), depth);
        source.Set(0, 0, {200, 100, 0, 128});
        destination.Set(0, 0, {0, 0, 255, 77});
        MMBlitRequest request;
        ASSERT_TRUE(request.SetUpToBox(source.fBitmap, destination.fBitmap, UUBox(0, 0, 1, 1)));
        ASSERT_TRUE(request.RunIfReady());
        // Each channel is (source x 127 + destination x 128) / 255, rounded down: 25400 / 255
        // gives 99, 12700 / 255 gives 49, and 255 x 128 / 255 gives 128. The destination's own
        // fourth byte, 77, takes no part and ends as 0.
        EXPECT_EQ(destination.Get(0, 0), depth == kMMDepth32 ? Pixel({99, 49, 128, 0}) : Pixel({99, 49, 128}));
    }
}

// The source colour already carries its weight and is added in full; only the destination is
// scaled, by t / 255. In the second case the third channel is 10 + 20 x 128 / 255 = 10 + 10 = 20,
// while the first would reach 328 and stops at 255.
TEST(MMBlitRequest, PremultipliedAddsWeightedDestinationAndSaturates) {
    struct Case {
        Pixel source;
        Pixel under;
        Pixel expected;
    } cases[] = {
        {{100, 0, 0, 128}, {255, 0, 0, 9}, {228, 0, 0, 0}},        // 100 + 255 x 128 / 255
        {{200, 90, 10, 128}, {255, 255, 20, 9}, {255, 218, 20, 0}},  // 200 + 128 would wrap to 72
        {{1, 2, 3, 0}, {50, 60, 70, 80}, {1, 2, 3, 0}},            // opaque: copied
        {{1, 2, 3, 255}, {50, 60, 70, 80}, {50, 60, 70, 80}},      // clear: unchanged
    };
    for (const Case& c : cases) {
        for (int32_t depth : {kMMDepth32, kMMDepth24}) {
            TestImage source(UUBox(0, 0, 1, 1), kMMDepth32, kMMTransferPremultiplied);
            TestImage destination(UUBox(0, 0, 1, 1), depth);
            std::memcpy(source.At(0, 0), c.source.data(), 4);
            std::memcpy(destination.At(0, 0), c.under.data(), destination.fBitmap.fBytesPerPixel);
            MMBlitRequest request;
            ASSERT_TRUE(request.SetUpToBox(source.fBitmap, destination.fBitmap, UUBox(0, 0, 1, 1)));
            request.Run();
            Pixel expected = c.expected;
            // A 24-bit destination has no fourth byte, so the expected pixel is cut to three.
            expected.resize(destination.fBitmap.fBytesPerPixel);
            EXPECT_EQ(destination.Get(0, 0), expected) << int(c.source[0]) << " depth " << depth;
        }
    }
}

// Only the exact value 255 is a key. A pixel with 254 is copied whole, not blended, and its
// transparency byte arrives unchanged.
TEST(MMBlitRequest, KeyedSkipsOnlyClearPixelsAndKeepsTheTransparencyByte) {
    TestImage source(UUBox(0, 0, 5, 1), kMMDepth32, kMMTransferKeyed);
    TestImage destination(UUBox(0, 0, 5, 1), kMMDepth32);
    const uint8_t t[5] = {0, 1, 128, 254, 255};
    for (int32_t x = 0; x < 5; ++x) source.Set(x, 0, {10, 20, 30, t[x]});
    destination.Fill({7, 7, 7, 7});
    for (bool fast : {false, true}) {
        // Switched before the set-up, so the setting holds for both the choice of kernel and the
        // run.
        MMEnableFastKernels(fast);
        destination.Fill({7, 7, 7, 7});
        MMBlitRequest request;
        ASSERT_TRUE(request.SetUpToBox(source.fBitmap, destination.fBitmap, destination.fBitmap.fBounds));
        request.Run();
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(destination.Get(x, 0), Pixel({10, 20, 30, t[x]})) << x;
        EXPECT_EQ(destination.Get(4, 0), Pixel({7, 7, 7, 7}));
    }
    MMEnableFastKernels(false);
}

TEST(MMBlitRequest, IndexMapAndColorTable) {
    uint8_t map[256];
    for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i);
    // Indices 5 and 0 both lead to the only red entry. Without the map both would come out black,
    // so a skipped lookup cannot pass unnoticed.
    map[5] = 9;
    map[0] = 9;
    const MMPalette256 table = RedAt(9);

    // Index 5 drawn as red through the map; in keyed mode the raw index 0 is
    // skipped although the map sends it to 9.
    for (int32_t mode : {kMMTransferCopy, kMMTransferKeyed}) {
        TestImage source(UUBox(0, 0, 2, 1), kMMDepth8, mode);
        TestImage destination(UUBox(0, 0, 2, 1), kMMDepth32);
        source.Set(0, 0, {5});
        source.Set(1, 0, {0});
        destination.Fill({1, 2, 3, 4});
        MMBlitRequest request;
        // Both must be in place before the set-up, which refuses 8 bits into 32 when there is no
        // colour table.
        request.fColorTable = &table;
        request.fIndexMap = map;
        ASSERT_TRUE(request.SetUpToBox(source.fBitmap, destination.fBitmap, destination.fBitmap.fBounds));
        request.Run();
        EXPECT_EQ(destination.Get(0, 0), Pixel({0, 0, 255, 0})) << mode;
        EXPECT_EQ(destination.Get(1, 0), mode == kMMTransferKeyed ? Pixel({1, 2, 3, 4}) : Pixel({0, 0, 255, 0}));
    }

    // 8 into 8 bits writes the mapped index; keyed skips the raw 0.
    TestImage source(UUBox(0, 0, 3, 1), kMMDepth8, kMMTransferKeyed);
    TestImage destination(UUBox(0, 0, 3, 1), kMMDepth8);
    source.Set(0, 0, {5});
    source.Set(1, 0, {0});
    source.Set(2, 0, {6});
    destination.Fill({44});
    MMBlitRequest request;
    // No colour table is set: between 8-bit images only indices move. Index 5 becomes 9, the raw 0
    // leaves the 44 standing, and 6 maps to itself.
    request.fIndexMap = map;
    ASSERT_TRUE(request.SetUpToBox(source.fBitmap, destination.fBitmap, destination.fBitmap.fBounds));
    request.Run();
    EXPECT_EQ(destination.Bytes(), Pixel({9, 44, 6}));
}

// The entry's spare byte of 128 acts as transparency in two modes and is ignored by copy and
// keyed. Premultiplied gives 0 + 255 x 128 / 255 = 128 for red and keeps 200 and 100; blend weighs
// those two down to 99 and 49. In all four modes the fourth byte is written as 0, so the spare
// value never reaches the destination.
TEST(MMBlitRequest, PaletteTransparencyCountsOnlyForPremultipliedAndBlend) {
    MMPalette256 table = {};
    table.fEntries[3] = MMRGB{200, 100, 0, 128};
    struct Case {
        int32_t mode;
        Pixel expected;
    } cases[] = {
        {kMMTransferCopy, {200, 100, 0, 0}},
        {kMMTransferKeyed, {200, 100, 0, 0}},
        {kMMTransferPremultiplied, {200, 100, 128, 0}},
        {kMMTransferBlend, {99, 49, 128, 0}},
    };
    for (const Case& c : cases) {
        TestImage source(UUBox(0, 0, 1, 1), kMMDepth8, c.mode);
        TestImage destination(UUBox(0, 0, 1, 1), kMMDepth32);
        source.Set(0, 0, {3});
        destination.Set(0, 0, {0, 0, 255, 66});
        MMBlitRequest request;
        request.fColorTable = &table;
        ASSERT_TRUE(request.SetUpToBox(source.fBitmap, destination.fBitmap, UUBox(0, 0, 1, 1)));
        request.Run();
        EXPECT_EQ(destination.Get(0, 0), c.expected) << c.mode;
    }
}

TEST(MMBlitRequest, TwentyFourBitSourceCopiesOpaque) {
    TestImage source(UUBox(0, 0, 2, 1), kMMDepth24);
    TestImage destination(UUBox(0, 0, 2, 1), kMMDepth32);
    source.Set(0, 0, {1, 2, 3});
    source.Set(1, 0, {4, 5, 6});
    destination.Fill({9, 9, 9, 9});
    MMBlitRequest request;
    ASSERT_TRUE(request.SetUpToBox(source.fBitmap, destination.fBitmap, destination.fBitmap.fBounds));
    request.Run();
    // The fourth byte must be written as 0, which is opaque, and not left at the old 9. The second
    // source pixel starts at byte 3, so a kernel that stepped by four would read 5 first.
    EXPECT_EQ(destination.Bytes(), Pixel({1, 2, 3, 0, 4, 5, 6, 0}));
}

// ----------------------------------------------------------------------------
// Walks

TEST(MMBlitRequest, StretchSamplesPixelCentres) {
    TestImage source(UUBox(3, 0, 5, 1), kMMDepth8);
    TestImage destination(UUBox(0, 0, 4, 1), kMMDepth8);
    source.Set(3, 0, {10});
    source.Set(4, 0, {11});
    MMBlitRequest request;
    ASSERT_TRUE(request.SetUpToBox(source.fBitmap, destination.fBitmap, destination.fBitmap.fBounds));
    // Positions and steps are fixed point with 16 fraction bits. Two source columns over four
    // pixels give a step of one half, and the walk starts half a step in, at 3.25. The samples
    // 3.25, 3.75, 4.25 and 4.75 fall in columns 3, 3, 4 and 4.
    EXPECT_EQ(request.fStepX, 0x8000);
    EXPECT_EQ(request.fSourceX, 3 * 0x10000 + 0x4000);
    EXPECT_EQ(request.fStepY, 0x10000);
    request.Run();
    EXPECT_EQ(destination.Bytes(), Pixel({10, 10, 11, 11}));

    // Shrinking 4 to 2 takes the columns under the centres: 1 and 3.
    TestImage wide(UUBox(0, 0, 4, 1), kMMDepth8);
    for (int32_t x = 0; x < 4; ++x) wide.Set(x, 0, {static_cast<uint8_t>(20 + x)});
    TestImage narrow(UUBox(0, 0, 2, 1), kMMDepth8);
    // The same request is set up again, so nothing of the first walk may survive. The step is now
    // 2 and the start 0 + 1, which gives columns 1 and 3.
    ASSERT_TRUE(request.SetUpToBox(wide.fBitmap, narrow.fBitmap, narrow.fBitmap.fBounds));
    request.Run();
    EXPECT_EQ(narrow.Bytes(), Pixel({21, 23}));
}

TEST(MMBlitRequest, SwappedSourceBoxMirrors) {
    TestImage source(UUBox(0, 0, 4, 2), kMMDepth32, kMMTransferCopy, /*bottomUp=*/true);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 4; ++x) source.Set(x, y, {static_cast<uint8_t>(x), static_cast<uint8_t>(y), 0, 0});
    TestImage destination(UUBox(0, 0, 4, 2), kMMDepth32);
    MMBlitRequest request;
    // Left to right swapped: column 3 first.
    ASSERT_TRUE(request.SetUpBoxToBox(source.fBitmap, destination.fBitmap, UUBox(4, 0, 0, 2), UUBox(0, 0, 4, 2)));
    EXPECT_EQ(request.fStepX, -0x10000);
    // The walk starts at the box's left edge, 4, plus half of the negative step: 3.5, which lies
    // in column 3. Starting at 4 itself would sample one column beyond the source.
    EXPECT_EQ(request.fSourceX >> 16, 3);
    request.Run();
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(destination.Get(x, 1), Pixel({uint8_t(3 - x), 1, 0, 0})) << x;
    // Both directions swapped: turned by half a turn.
    ASSERT_TRUE(request.SetUpBoxToBox(source.fBitmap, destination.fBitmap, UUBox(4, 2, 0, 0), UUBox(0, 0, 4, 2)));
    request.Run();
    // The expected pixels equal those of the first half but are looked for in row 0: source row 1
    // now lands at the top.
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(destination.Get(x, 0), Pixel({uint8_t(3 - x), 1, 0, 0})) << x;
}

// With 16 fraction bits a position of 70000 is about 4.6 x 10^9, more than 32 bits hold, so these
// coordinates also check the width of the position arithmetic.
TEST(MMBlitRequest, EqualSizesMapPixelToPixelFromTheSourcesOwnCoordinates) {
    // The source's box need not start at 0; beyond 16-bit coordinates too.
    TestImage source(UUBox(40000, 70000, 40003, 70002), kMMDepth8);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) source.Set(40000 + x, 70000 + y, {static_cast<uint8_t>(10 * y + x + 1)});
    TestImage destination(UUBox(-100000, 5, -99998, 7), kMMDepth8);
    MMBlitRequest request;
    // The destination box reaches one column left of the bitmap: the rest
    // lines up with the unclipped placement.
    ASSERT_TRUE(request.SetUpToBox(source.fBitmap, destination.fBitmap, UUBox(-100001, 5, -99998, 7)));
    EXPECT_EQ(request.fDestination.fBounds, UUBox(-100000, 5, -99998, 7));
    request.Run();
    // The first column of the box is clipped away, so drawing starts with source column 1. The
    // values are 10 * y + x + 1, which gives 2, 3 and then 12, 13; a walk restarted at the clipped
    // edge would begin with 1.
    EXPECT_EQ(destination.Bytes(), Pixel({2, 3, 12, 13}));
}

TEST(MMBlitRequest, NothingToDrawIsNotReady) {
    TestImage source(UUBox(0, 0, 2, 2), kMMDepth32);
    TestImage destination(UUBox(0, 0, 2, 2), kMMDepth32);
    destination.Fill({5, 5, 5, 5});
    const auto before = destination.Bytes();
    MMBlitRequest request;
    // Boxes exclude their right edge: the destination ends before column 2, where this box starts,
    // so they share no pixel.
    EXPECT_FALSE(request.SetUpToBox(source.fBitmap, destination.fBitmap, UUBox(2, 0, 4, 2)));  // touching
    EXPECT_FALSE(request.fReady);
    EXPECT_FALSE(request.RunIfReady());
    EXPECT_FALSE(request.Execute());
    EXPECT_FALSE(request.SetUpToBox(source.fBitmap, destination.fBitmap, UUBox(1, 1, 0, 2)));  // inverted
    // A source box wholly outside the source samples nothing.
    EXPECT_FALSE(request.SetUpBoxToBox(source.fBitmap, destination.fBitmap, UUBox(5, 0, 7, 2), UUBox(0, 0, 2, 2)));
    // A source with empty bounds has nothing to sample.
    TestImage empty(UUBox(0, 0, 1, 1), kMMDepth32);
    // The bounds are emptied only after construction, so the image still has a real buffer and the
    // set-up must decide from the bounds alone.
    empty.fBitmap.fBounds = UUBox(0, 0, 0, 1);
    EXPECT_FALSE(request.SetUpToBox(empty.fBitmap, destination.fBitmap, UUBox(0, 0, 2, 2)));
    EXPECT_EQ(destination.Bytes(), before);
}

TEST(MMBlitRequest, FormatsWithoutAKernelAreRefused) {
    TestImage dest8(UUBox(0, 0, 1, 1), kMMDepth8);
    TestImage dest32(UUBox(0, 0, 1, 1), kMMDepth32);
    const MMPalette256 table = {};
    struct Case {
        const char* what;
        int32_t sourceDepth;
        int32_t mode;
        bool toEight;
        bool withTable;
    } cases[] = {
        {"32 into 8", kMMDepth32, kMMTransferCopy, true, true},
        {"24 into 8", kMMDepth24, kMMTransferCopy, true, true},
        {"8 premultiplied into 8", kMMDepth8, kMMTransferPremultiplied, true, true},
        {"8 blend into 8", kMMDepth8, kMMTransferBlend, true, true},
        {"24 keyed", kMMDepth24, kMMTransferKeyed, false, true},
        {"8 into 32 without a colour table", kMMDepth8, kMMTransferCopy, false, false},
        {"unknown mode", kMMDepth32, 4, false, true},
    };
    for (const Case& c : cases) {
        TestImage source(UUBox(0, 0, 1, 1), c.sourceDepth, c.mode);
        MMBlitRequest request;
        // The other cases do get a table, so their refusal comes from the format or mode and not
        // from a missing table.
        if (c.withTable) request.fColorTable = &table;
        EXPECT_FALSE(request.SetUpToBox(source.fBitmap, c.toEight ? dest8.fBitmap : dest32.fBitmap,
                                        UUBox(0, 0, 1, 1)))
            << c.what;
        EXPECT_FALSE(request.fReady) << c.what;
        EXPECT_EQ(request.fKernel, nullptr) << c.what;
    }
    // A description whose bits contradict its depth code draws nothing.
    TestImage source(UUBox(0, 0, 1, 1), kMMDepth8);
    // The pixel size still says 8 bits while the code now says 32. Trusting the code would read
    // four bytes from a buffer of one.
    source.fBitmap.fDepthCode = kMMDepth32;
    MMBlitRequest request;
    EXPECT_FALSE(request.SetUpToBox(source.fBitmap, dest32.fBitmap, UUBox(0, 0, 1, 1)));
}

// ----------------------------------------------------------------------------
// Every kernel against a plain reference, clipped against both images
//
// The reference follows the rules one destination pixel at a time: the
// box-to-box mapping, the operators, and the rule that a pixel whose source
// sample lies outside the source stays unchanged. Each case compares every
// byte of the destination buffer.

struct Operands {
    // Read only for 8-bit sources going to 24 or 32 bits, and then it must not be null.
    const MMPalette256* table;
    // Null means that indices are used as they are.
    const uint8_t* map;
};

// Expected effect of one source pixel on one destination pixel.
void ReferencePixel(const TestImage& sourceImage, const uint8_t* s, uint8_t* d, int32_t destinationDepth,
                    const Operands& operands) {
    const int32_t sourceDepth = sourceImage.fBitmap.fDepthCode;
    const int32_t mode = sourceImage.fBitmap.fTransferMode;
    // Only 8-bit sources in copy or keyed mode get here, because DrawBesideReference stops before
    // the reference when no kernel exists for the format.
    if (destinationDepth == kMMDepth8) {
        if (mode == kMMTransferKeyed && s[0] == 0) return;
        d[0] = operands.map ? operands.map[s[0]] : s[0];
        return;
    }
    uint8_t colour[3];
    int t = 0;
    bool key = false;
    bool copiesTransparency = false;
    if (sourceDepth == kMMDepth8) {
        // The map is applied first and its result picks the colour, but the key below tests the
        // raw index. A map that sends 0 elsewhere therefore does not make index 0 visible, and one
        // that sends another index to 0 does not hide it.
        const MMRGB& e = operands.table->fEntries[operands.map ? operands.map[s[0]] : s[0]];
        colour[0] = e.fBlue, colour[1] = e.fGreen, colour[2] = e.fRed;
        t = e.fSpare;
        key = s[0] == 0;
    } else {
        std::memcpy(colour, s, 3);
        t = sourceDepth == kMMDepth32 ? s[3] : 0;
        key = t == 255;
        // Copy and keyed hand on the fourth byte only when the source pixel itself has one. For
        // 24-bit and palette sources they write 0.
        copiesTransparency = sourceDepth == kMMDepth32;
    }
    const bool four = destinationDepth == kMMDepth32;
    switch (mode) {
    case kMMTransferKeyed:
        if (key) return;
        [[fallthrough]];
    case kMMTransferCopy:
        std::memcpy(d, colour, 3);
        if (four) d[3] = copiesTransparency ? static_cast<uint8_t>(t) : 0;
        return;
    default:
        // Returns before the fourth byte is touched, so a clear pixel leaves all of the
        // destination pixel as it was. Opaque and partial pixels set that byte to 0 below.
        if (t == 255) return;
        for (int c = 0; c < 3; ++c) {
            if (t == 0) {
                d[c] = colour[c];
            } else if (mode == kMMTransferPremultiplied) {
                // The scaled destination is rounded down on its own before the source is added,
                // then the sum is capped at 255. The tests compare exact bytes, so a kernel that
                // rounds differently fails even when it is off by one.
                const int sum = colour[c] + d[c] * t / 255;
                d[c] = static_cast<uint8_t>(sum > 255 ? 255 : sum);
            } else {
                // One division of the whole sum. Dividing the two products separately could lose
                // one more: equal colours of 100 at t = 128 give 100 here, but 49 + 50 = 99 when
                // split.
                d[c] = static_cast<uint8_t>((colour[c] * (255 - t) + d[c] * t) / 255);
            }
        }
        if (four) d[3] = 0;
    }
}

// Rounds towards minus infinity; b must be positive. A position of -1 in units of 1 / 0x10000
// gives -1, while plain division gives 0 and would count a sample just left of a source starting
// at 0 as its first column.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

void ReferenceBoxToBox(TestImage& source, TestImage& destination, const UUBox& sourceBox, const UUBox& destinationBox,
                       const Operands& operands) {
    // A swapped source box gives a negative step. The division drops the remainder: 3 columns over
    // 7 pixels give 196608 / 7 = 28086. The destination box must not be empty, or this divides by
    // zero; DrawBesideReference calls it only after a successful set-up.
    const int64_t stepX =
        (int64_t{sourceBox.fRight} - sourceBox.fLeft) * 0x10000 / (destinationBox.fRight - destinationBox.fLeft);
    const int64_t stepY =
        (int64_t{sourceBox.fBottom} - sourceBox.fTop) * 0x10000 / (destinationBox.fBottom - destinationBox.fTop);
    const UUBox clip = destinationBox.Intersection(destination.fBitmap.fBounds);
    for (int32_t y = clip.fTop; y < clip.fBottom; ++y) {
        // The distance is measured from the corner of the unclipped box, so clipping removes
        // pixels without shifting the samples of the rest. Adding half a step puts the sample at
        // the pixel's centre.
        const int64_t sy = FloorDiv(stepY * (y - destinationBox.fTop) + sourceBox.fTop * 0x10000LL + stepY / 2, 0x10000);
        for (int32_t x = clip.fLeft; x < clip.fRight; ++x) {
            const int64_t sx =
                FloorDiv(stepX * (x - destinationBox.fLeft) + sourceBox.fLeft * 0x10000LL + stepX / 2, 0x10000);
            // The destination pixel stays as it was; samples are not pulled back to the nearest
            // source edge.
            if (!source.fBitmap.fBounds.Contains(UUPoint(static_cast<int32_t>(sx), static_cast<int32_t>(sy)))) continue;
            ReferencePixel(source, source.At(static_cast<int32_t>(sx), static_cast<int32_t>(sy)), destination.At(x, y),
                           destination.fBitmap.fDepthCode, operands);
        }
    }
}

bool KernelExists(int32_t sourceDepth, int32_t mode, int32_t destinationDepth) {
    // The comparison relies on copy and keyed having the two lowest mode codes.
    if (destinationDepth == kMMDepth8) return sourceDepth == kMMDepth8 && mode <= kMMTransferKeyed;
    return sourceDepth != kMMDepth24 || mode == kMMTransferCopy;
}

void FillRandomly(TestImage& image, Sequence& random) {
    const int32_t depth = image.fBitmap.fDepthCode;
    const UUBox& b = image.fBitmap.fBounds;
    for (int32_t y = b.fTop; y < b.fBottom; ++y) {
        for (int32_t x = b.fLeft; x < b.fRight; ++x) {
            uint8_t* p = image.At(x, y);
            if (depth == kMMDepth8) {
                // Index 0 is the key of 8-bit images. Left to chance it would turn up once in 256
                // pixels, too rarely for images this small, so more than a quarter of the pixels
                // get it.
                p[0] = random.Next() % 4 == 0 ? 0 : random.Next();
            } else {
                for (uint32_t i = 0; i < image.fBitmap.fBytesPerPixel; ++i) p[i] = random.Next();
                // Replaces the random fourth byte, so that the opaque and clear branches each get
                // about a third of the pixels.
                if (depth == kMMDepth32) p[3] = random.Transparency();
            }
        }
    }
}

// Fills source and destination at random, copies the destination into
// expected, draws sourceBox of the source onto destinationBox of the
// destination and the reference onto expected. False when no kernel drew.
bool DrawBesideReference(TestImage& source, TestImage& destination, TestImage& expected, const UUBox& sourceBox,
                         const UUBox& destinationBox, const Operands& operands, Sequence& random) {
    FillRandomly(source, random);
    FillRandomly(destination, random);
    // Taken after the random fill and before the drawing, so both pictures start from the same
    // bytes. The two images must agree in size, depth and direction, since raw memory is copied.
    std::memcpy(expected.fBytes, destination.fBytes, destination.fSize);
    MMBlitRequest request;
    request.fColorTable = operands.table;
    request.fIndexMap = operands.map;
    // The reference is not drawn in this case, so expected still holds the starting bytes.
    if (!request.SetUpBoxToBox(source.fBitmap, destination.fBitmap, sourceBox, destinationBox) ||
        !request.RunIfReady())
        return false;
    ReferenceBoxToBox(source, expected, sourceBox, destinationBox, operands);
    return true;
}

struct Placement {
    const char* what;
    // Left and right, or top and bottom, may be swapped to ask for mirroring, and the box may
    // reach beyond the source.
    UUBox sourceBox;
    // May reach beyond the destination but is never swapped.
    UUBox destinationBox;
};

// Source bounds (3, 2, 9, 7), destination bounds (-2, -1, 5, 5).
const Placement kPlacements[] = {
    {"plain", UUBox(3, 2, 9, 7), UUBox(-2, -1, 4, 4)},
    {"plain, clipped by the destination", UUBox(3, 2, 9, 7), UUBox(-4, 1, 2, 6)},
    {"plain, source box beyond the source", UUBox(1, 0, 8, 6), UUBox(-2, -1, 5, 5)},
    {"mirrored", UUBox(9, 2, 3, 7), UUBox(-1, 0, 5, 5)},
    {"mirrored both ways", UUBox(9, 7, 3, 2), UUBox(-2, -1, 4, 4)},
    {"mirrored, source box beyond the source", UUBox(12, 8, 5, 1), UUBox(-2, -1, 5, 6)},
    {"scaled up", UUBox(3, 2, 6, 4), UUBox(-2, -1, 5, 5)},
    {"scaled down", UUBox(3, 2, 9, 7), UUBox(0, 0, 2, 2)},
    {"scaled, mirrored, beyond both", UUBox(11, 9, 1, 2), UUBox(-5, -3, 9, 8)},
    {"one column stretched", UUBox(5, 3, 6, 4), UUBox(-2, -1, 5, 5)},
};

TEST(MMBlitRequest, EveryKernelMatchesTheReferenceInEveryWalk) {
    const UUBox sourceBounds(3, 2, 9, 7);
    const UUBox destinationBounds(-2, -1, 5, 5);
    Sequence random(12345);
    MMPalette256 table;
    // Values in braces are evaluated from left to right, so the table is the same with every
    // compiler. As function arguments their order would be open.
    for (MMRGB& e : table.fEntries) e = MMRGB{random.Next(), random.Next(), random.Next(), random.Transparency()};
    uint8_t map[256];
    for (int i = 0; i < 256; ++i) map[i] = random.Next();
    map[0] = 77;  // keyed tests the raw index, not the mapped one

    // Guards against a loop that skips everything and still passes. 20 formats, each with and
    // without a map, make 40; two settings of the fast switch, two directions and ten placements
    // make 1600 runs.
    int kernelsRun = 0;
    for (bool fast : {false, true}) {
        MMEnableFastKernels(fast);
        for (int32_t sourceDepth : {kMMDepth8, kMMDepth32, kMMDepth24})
            for (int32_t mode = 0; mode < 4; ++mode)
                for (int32_t destinationDepth : {kMMDepth8, kMMDepth32, kMMDepth24})
                    for (bool mapped : {false, true})
                        for (bool bottomUp : {false, true})
                            for (const Placement& place : kPlacements) {
                                SCOPED_TRACE(testing::Message()
                                             << place.what << ": source depth " << sourceDepth << " mode " << mode
                                             << " destination depth " << destinationDepth << " map " << mapped
                                             << " bottom-up " << bottomUp << " fast " << fast);
                                TestImage source(sourceBounds, sourceDepth, mode, bottomUp);
                                // The destination runs the opposite way to the source, so the two
                                // strides differ in sign and no case here can be copied as one
                                // block of rows.
                                TestImage destination(destinationBounds, destinationDepth, kMMTransferCopy, !bottomUp);
                                TestImage expected(destinationBounds, destinationDepth, kMMTransferCopy, !bottomUp);
                                const bool ready =
                                    DrawBesideReference(source, destination, expected, place.sourceBox,
                                                        place.destinationBox, Operands{&table, mapped ? map : nullptr},
                                                        random);
                                // The set-up also fails when nothing is left to draw, so each
                                // placement must leave at least one visible pixel, or this would
                                // fail for a format that has a kernel.
                                ASSERT_EQ(ready, KernelExists(sourceDepth, mode, destinationDepth));
                                if (!ready) continue;
                                ++kernelsRun;
                                ASSERT_EQ(destination.Bytes(), expected.Bytes());
                            }
    }
    MMEnableFastKernels(false);
    // 40 combinations of source, mode, destination and map have a kernel.
    EXPECT_EQ(kernelsRun, 2 * 40 * 2 * static_cast<int>(std::size(kPlacements)));
}

TEST(MMBlitRequest, FastKernelsGiveTheSameRowsAtEveryAlignment) {
    Sequence random(99);
    for (int32_t depth : {kMMDepth8, kMMDepth32}) {
        for (int32_t offset = 0; offset < 9; ++offset) {
            for (int32_t width : {0, 1, 7, 8, 9, 37}) {
                SCOPED_TRACE(testing::Message() << "depth " << depth << " offset " << offset << " width " << width);
                // The widest draw ends at column 8 + 37 = 45 of 50, so nothing is clipped. The
                // source box starts at column 0 throughout, so each offset shifts the destination
                // against the source.
                TestImage source(UUBox(0, 0, 50, 1), depth, kMMTransferKeyed);
                TestImage plain(UUBox(0, 0, 50, 1), depth);
                TestImage fast(UUBox(0, 0, 50, 1), depth);
                FillRandomly(source, random);
                FillRandomly(plain, random);
                // Both destinations start out equal, and the comparison covers the whole row, so a
                // fast kernel that writes outside its box is caught as well.
                std::memcpy(fast.fBytes, plain.fBytes, plain.fSize);
                const UUBox box(offset, 0, offset + width, 1);
                for (bool useFast : {false, true}) {
                    MMEnableFastKernels(useFast);
                    EXPECT_EQ(MMFastKernelsEnabled(), useFast);
                    MMBlitRequest request;
                    const bool ready = request.SetUpBoxToBox(source.fBitmap, (useFast ? fast : plain).fBitmap,
                                                             UUBox(0, 0, width, 1), box);
                    EXPECT_EQ(ready, width > 0);
                    request.RunIfReady();
                }
                EXPECT_EQ(fast.Bytes(), plain.Bytes());
            }
        }
    }
    MMEnableFastKernels(false);
}

TEST(MMBlitRequest, ClipToSourceBoundsAfterMovingTheSource) {
    // A request whose source position moves after its set-up (as the surface
    // request's offsets do) is clipped again before it runs.
    TestImage source(UUBox(0, 0, 4, 4), kMMDepth8);
    TestImage destination(UUBox(0, 0, 4, 4), kMMDepth8);
    Sequence random(7);
    FillRandomly(source, random);
    MMBlitRequest request;
    ASSERT_TRUE(request.SetUpToBox(source.fBitmap, destination.fBitmap, UUBox(0, 0, 4, 4)));
    // Each destination pixel now samples two columns further right and one row higher. Columns 0
    // and 1 reach source columns 2 and 3, the last ones, and row 0 would need row -1, which leaves
    // the box (0, 1, 2, 4).
    request.fSourceX += 2 * 0x10000;
    request.fSourceY -= 1 * 0x10000;
    ASSERT_TRUE(request.ClipToSourceBounds());
    EXPECT_EQ(request.fDestination.fBounds, UUBox(0, 1, 2, 4));
    EXPECT_EQ(request.fWidth, 2);
    request.Run();
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ(destination.Get(x, y)[0], x < 2 && y >= 1 ? source.Get(x + 2, y - 1)[0] : 0) << x << "," << y;
    // Moved wholly off the source: not ready, and Run draws nothing.
    const auto before = destination.Bytes();
    request.fSourceX += 10 * 0x10000;
    EXPECT_FALSE(request.ClipToSourceBounds());
    EXPECT_FALSE(request.RunIfReady());
    // Run may be called on a request that is not ready; the comparison below shows that it writes
    // nothing.
    request.Run();
    EXPECT_EQ(destination.Bytes(), before);
}

}  // namespace

// Whole images of one layout are copied as one block rather than row by
// row; the result must be the same pixels, top-down and bottom-up, and a
// source box that starts lower copies the right rows.
TEST(MMBlitRequest, WholeRowCopiesMatchTheReference) {
    Sequence random(777);
    MMPalette256 table;
    for (MMRGB& e : table.fEntries) e = MMRGB{random.Next(), random.Next(), random.Next(), 0};
    struct Case {
        UUBox sourceBox;
        UUBox destinationBox;
    };
    // The source boxes take whole rows, so the pixels to copy lie together in memory. The second
    // and third cases draw only some of the rows; the others must keep their random bytes.
    const UUBox bounds(0, 0, 8, 6);  // 8 pixels: rows of 8, 24 and 32 bytes, no padding
    const Case cases[] = {{UUBox(0, 0, 8, 6), UUBox(0, 0, 8, 6)},
                          {UUBox(0, 2, 8, 6), UUBox(0, 0, 8, 4)},
                          {UUBox(0, 0, 8, 3), UUBox(0, 3, 8, 6)}};
    for (int32_t depth : {kMMDepth8, kMMDepth24, kMMDepth32})
        for (bool bottomUp : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << "depth " << depth << " bottom-up " << bottomUp);
                // Source and destination run the same way here. In bottom-up images the top row
                // has the highest address, so a block copy has to start from the last row drawn.
                TestImage source(bounds, depth, kMMTransferCopy, bottomUp);
                TestImage destination(bounds, depth, kMMTransferCopy, bottomUp);
                TestImage expected(bounds, depth, kMMTransferCopy, bottomUp);
                FillRandomly(source, random);
                FillRandomly(destination, random);
                std::memcpy(expected.fBytes, destination.fBytes, destination.fSize);
                MMBlitRequest request;
                request.fColorTable = &table;
                ASSERT_TRUE(request.SetUpBoxToBox(source.fBitmap, destination.fBitmap, c.sourceBox,
                                                  c.destinationBox));
                ASSERT_TRUE(request.RunIfReady());
                ReferenceBoxToBox(source, expected, c.sourceBox, c.destinationBox, Operands{&table, nullptr});
                EXPECT_EQ(0, std::memcmp(expected.fBytes, destination.fBytes, destination.fSize));
            }
}

// The copies into 32 bits that write whole pixel words (8 bits through the
// colour table, with and without an index map, and 24 bits) at every width
// round their steps of 4, 8 and 16 pixels and at several offsets into source
// and destination rows. Each source row ends where the pixels sent end, so
// that a read past the row's last pixel lands in the sanitizer's red zone.
TEST(MMBlitRequest, WordCopiesIntoThirtyTwoBitsMatchTheReferenceAtEveryWidth) {
    Sequence random(4242);
    MMPalette256 table;
    // The spare bytes are random on purpose: copy mode must write 0 as the fourth byte, so a
    // kernel that passes on whole table entries fails the comparison.
    for (MMRGB& e : table.fEntries) e = MMRGB{random.Next(), random.Next(), random.Next(), random.Next()};
    uint8_t map[256];
    for (int i = 0; i < 256; ++i) map[i] = random.Next();
    const int32_t widths[] = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 47, 48, 49, 100};
    for (int32_t sourceDepth : {kMMDepth8, kMMDepth24})
        for (bool mapped : {false, true})
            for (int32_t width : widths)
                for (int32_t sourceOffset : {0, 1, 3})
                    for (int32_t destinationOffset : {0, 1, 2}) {
                        // The index map applies only to 8-bit sources, so these rounds would
                        // merely repeat the unmapped ones.
                        if (sourceDepth == kMMDepth24 && mapped) continue;
                        SCOPED_TRACE(testing::Message() << "source depth " << sourceDepth << " map " << mapped
                                                        << " width " << width << " offsets " << sourceOffset << ", "
                                                        << destinationOffset);
                        const UUBox sourceBox(sourceOffset, 0, sourceOffset + width, 2);
                        const UUBox destinationBox(destinationOffset, 0, destinationOffset + width, 2);
                        TestImage source(UUBox(0, 0, sourceOffset + width, 2), sourceDepth);
                        // Two spare pixels follow the box in each row, so a word written past the
                        // last pixel changes them and shows in the comparison. A non-zero offset
                        // guards the start of the row in the same way.
                        TestImage destination(UUBox(0, 0, destinationOffset + width + 2, 2), kMMDepth32);
                        TestImage expected(UUBox(0, 0, destinationOffset + width + 2, 2), kMMDepth32);
                        ASSERT_TRUE(DrawBesideReference(source, destination, expected, sourceBox, destinationBox,
                                                        Operands{&table, mapped ? map : nullptr}, random));
                        ASSERT_EQ(destination.Bytes(), expected.Bytes());
                    }
}
