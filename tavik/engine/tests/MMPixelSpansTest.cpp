/*
 * Checks the copying, filling and blitting of 8-bit pixels by comparing every destination byte
 * with a value the test works out itself. Each destination is first filled with a marker byte, so
 * a write outside the span, or over a pixel that should have been left alone, shows up as well as
 * a wrong pixel. The span copiers share one signature and take step, fraction and colour map from
 * ScalingState(), which has to be set before a scaled or mapped one runs. BlitPixelRows gets the
 * same values from its request. Positions and steps are 16.16 fixed point, so shifting right by 16
 * gives the source pixel.
 */
#include "tavik/engine/MMPixelSpans.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

namespace tavik {
namespace {

// A colour map that swaps nothing but 5 -> 0 and adds 100 to the rest, so a
// mapped pixel is told from an unmapped one.
std::vector<uint8_t> TestMap() {
    // The sum wraps in a byte, so index 156 also maps to 0 and 157 to 1. Index 0 maps to 100,
    // which tells a transparent pixel that was wrongly mapped and written from one that was left
    // alone.
    std::vector<uint8_t> map(256);
    for (int32_t i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i + 100);
    map[5] = 0;
    return map;
}

// --- Span copiers -------------------------------------------------------------------------------

enum class Walk { kForward, kMirrored, kScaled };

// One row of the table below: the function, and the three facts from which the test derives each
// byte it expects. A new copier is covered by adding a row.
struct CopierCase {
    const char* name;
    SpanCopier copier;
    // Gives the source pixel for destination pixel k: k going forward, -k mirrored, and (fraction
    // + k * step) >> 16 scaled.
    Walk walk;
    bool mapped;
    // A source index of 0 leaves the destination byte as it was.
    bool transparent;
};

// The twelve rows are the three walks, each with and without mapping and with and without
// transparency, so no combination is left out.
const CopierCase kCopierCases[] = {
    {"CopySpan", CopySpan, Walk::kForward, false, false},
    {"CopySpanMirrored", CopySpanMirrored, Walk::kMirrored, false, false},
    {"CopySpanTransparent", CopySpanTransparent, Walk::kForward, false, true},
    {"CopySpanMirroredTransparent", CopySpanMirroredTransparent, Walk::kMirrored, false, true},
    {"CopySpanScaled", CopySpanScaled, Walk::kScaled, false, false},
    {"CopySpanScaledTransparent", CopySpanScaledTransparent, Walk::kScaled, false, true},
    {"CopySpanMapped", CopySpanMapped, Walk::kForward, true, false},
    {"CopySpanMirroredMapped", CopySpanMirroredMapped, Walk::kMirrored, true, false},
    {"CopySpanMappedTransparent", CopySpanMappedTransparent, Walk::kForward, true, true},
    {"CopySpanMirroredMappedTransparent", CopySpanMirroredMappedTransparent, Walk::kMirrored, true, true},
    {"CopySpanScaledMapped", CopySpanScaledMapped, Walk::kScaled, true, false},
    {"CopySpanScaledMappedTransparent", CopySpanScaledMappedTransparent, Walk::kScaled, true, true},
};

// Every copier against the rule of its row, over counts on both sides of
// the aligned path and every destination alignment; the source holds zeros
// and index 5, which the map turns into 0.
TEST(MMPixelSpans, EveryCopierWritesWhatItsRuleSays) {
    const std::vector<uint8_t> map = TestMap();
    // Scattered zeros, and stretches of 16 zeros, 16 set pixels and 16
    // mixed ones (the copiers take eight pixels at a time where they
    // can).
    std::vector<uint8_t> scattered(200);
    // Whole blocks of one kind reach the cases where a group of pixels is entirely transparent or
    // entirely set, which the scattered zeros seldom give.
    std::vector<uint8_t> stretches(200);
    for (size_t i = 0; i < scattered.size(); ++i) {
        // The test for 7 comes first, so position 77 holds 0 and not 5, while 11 and 22 hold 5.
        scattered[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : (i % 11 == 0 ? 5 : i));
        const size_t stretch = (i / 16) % 3;
        // Positions 0 to 15 are 0, 16 to 31 hold their own index, and in 32 to 47 each multiple of
        // 3 is 0: 33 gives 0, 34 gives 34. The pattern then starts again at 48.
        stretches[i] = static_cast<uint8_t>(stretch == 0 ? 0 : (stretch == 1 || i % 3 != 0 ? i : 0));
    }
    constexpr int32_t kStep = 0x18000; // 1.5 source pixels per destination pixel
    // A quarter pixel. With the step of 1.5 the samples fall at 0.25, 1.75, 3.25 and 4.75, so
    // source pixels 0, 1, 3 and 4 are taken.
    constexpr int32_t kFraction = 0x4000;

    for (const std::vector<uint8_t>* pattern : {&scattered, &stretches}) {
        const std::vector<uint8_t>& source = *pattern;
        for (const CopierCase& c : kCopierCases) {
            // A count of 0 must write nothing; 15, 16 and 17 lie around the point where the
            // aligned path begins, and 33 leaves one pixel over after whole blocks.
            for (int32_t count : {0, 1, 3, 15, 16, 17, 33, 64}) {
                for (int32_t shift = 0; shift < 4; ++shift) {
                    SCOPED_TRACE(std::string(c.name) + " count " + std::to_string(count) + " shift " +
                                 std::to_string(shift));
                    // The state is shared by all copiers, so it is set afresh for each call; no
                    // result can then depend on what an earlier call left there.
                    ScalingState().step = kStep;
                    ScalingState().fraction = kFraction;
                    ScalingState().map = map.data();
                    // A mirrored copier reads downwards from the pixel it is given: 64 pixels from
                    // position 120 end at 57. The scaled walk reaches furthest upwards, to
                    // from[94] for k = 63, which is position 95 of 200.
                    const uint8_t* from = c.walk == Walk::kMirrored ? source.data() + 120 : source.data() + 1;
                    // At most 3 + 64 bytes are in use, so 33 or more markers follow the span. The
                    // marker 0xEE is 238; the source values read here are at most 120 and map to
                    // at most 220, so no written pixel can pass for a marker.
                    std::vector<uint8_t> destination(100, 0xEE);
                    c.copier(destination.data() + shift, from, count);

                    for (int32_t i = 0; i < 100; ++i) {
                        // Negative for the bytes ahead of the span, which must keep the marker
                        // just like those from count on.
                        const int32_t k = i - shift;
                        uint8_t expected = 0xEE;
                        if (k >= 0 && k < count) {
                            const uint8_t index = c.walk == Walk::kForward    ? from[k]
                                                  : c.walk == Walk::kMirrored ? from[-k]
                                                                              : from[(kFraction + k * kStep) >> 16];
                            // Transparency looks at the index before the map does: index 5 is
                            // written as 0 by a mapped transparent copier, while index 0 is
                            // skipped although the map would make it 100.
                            if (!c.transparent || index != 0) expected = c.mapped ? map[index] : index;
                        }
                        ASSERT_EQ(destination[i], expected) << "at " << i;
                    }
                }
            }
        }
    }
}

TEST(MMPixelSpans, TransparencyIsTestedOnTheSourceIndexBeforeMapping) {
    const std::vector<uint8_t> map = TestMap();
    // The state refers to this test's own vector, so each test that calls a mapped copier has to
    // set the map itself. Step and fraction are not needed, as no scaled copier is called here.
    ScalingState().map = map.data();
    const uint8_t zeros[4] = {0, 0, 0, 0};
    const uint8_t fives[4] = {5, 5, 5, 5};
    uint8_t destination[4] = {9, 9, 9, 9};

    CopySpanTransparent(destination, zeros, 4);
    EXPECT_EQ(std::vector<uint8_t>(destination, destination + 4), (std::vector<uint8_t>{9, 9, 9, 9}));
    CopySpanMappedTransparent(destination, fives, 4);
    EXPECT_EQ(std::vector<uint8_t>(destination, destination + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
    // The previous call left zeros, and without the refill the opaque copy of zeros would pass
    // even if it wrote nothing.
    std::fill(destination, destination + 4, 9);
    CopySpan(destination, zeros, 4);
    EXPECT_EQ(std::vector<uint8_t>(destination, destination + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// The destination pointer is one past the first byte written: with destination + 4 the pixels 1,
// 2, 3 go to positions 3, 2, 1, and position 4 keeps its 9.
TEST(MMPixelSpans, BackwardCopyWritesLeftwardFromTheEnd) {
    const uint8_t source[3] = {1, 2, 3};
    uint8_t destination[5] = {9, 9, 9, 9, 9};
    CopySpanBackward(destination + 4, source, 3);
    EXPECT_EQ(std::vector<uint8_t>(destination, destination + 5), (std::vector<uint8_t>{9, 3, 2, 1, 9}));
}

// Fills and copies of 15 bytes go bytewise, of 16 and more through aligned
// blocks; either way exactly the span changes, at every alignment.
TEST(MMPixelSpans, FillsAndCopiesCoverExactlyTheirSpanAtEveryAlignment) {
    std::vector<uint8_t> source(80);
    // The values 1 to 80 are all different and below the marker, so a copy that is off by one
    // pixel cannot match by chance.
    std::iota(source.begin(), source.end(), uint8_t{1});
    for (int32_t count : {15, 16, 31, 32, 47}) {
        for (int32_t shift = 0; shift < 4; ++shift) {
            // Moving the source by one as well changes how the two pointers are aligned to each
            // other, not only the alignment of the destination.
            for (int32_t sourceShift = 0; sourceShift < 2; ++sourceShift) {
                SCOPED_TRACE("count " + std::to_string(count) + " shift " + std::to_string(shift));
                // The furthest span ends at 3 + 47 = 50, which leaves 14 markers behind it.
                std::vector<uint8_t> copied(64, 0xEE);
                std::vector<uint8_t> filled(64, 0xEE);
                CopySpan(copied.data() + shift, source.data() + sourceShift, count);
                FillSpan(filled.data() + shift, 0x5A, count);
                for (int32_t i = 0; i < 64; ++i) {
                    const bool inside = i >= shift && i < shift + count;
                    ASSERT_EQ(copied[i], inside ? source[i - shift + sourceShift] : 0xEE) << i;
                    ASSERT_EQ(filled[i], inside ? 0x5A : 0xEE) << i;
                }
            }
        }
    }
}

// Rectangles below 32 bytes wide go bytewise, from 32 through blocks; the
// skips move each side to its next row.
TEST(MMPixelSpans, RectanglesHonourTheirSkips) {
    for (int32_t width : {31, 32, 40}) {
        SCOPED_TRACE("width " + std::to_string(width));
        constexpr int32_t kSourceStride = 50;
        constexpr int32_t kDestinationStride = 45;
        constexpr int32_t kRows = 3;
        std::vector<uint8_t> source(kSourceStride * kRows);
        std::iota(source.begin(), source.end(), uint8_t{0});
        // One byte more than the rows need, because the rectangle starts at position 1. That makes
        // its start odd and leaves a marker in front of it.
        std::vector<uint8_t> copied(kDestinationStride * kRows + 1, 0xEE);
        std::vector<uint8_t> filled(kDestinationStride * kRows + 1, 0xEE);
        // A skip is the stride less the width, and the destination's comes before the source's. At
        // width 40 they are 5 and 10, so swapping them would displace every row after the first.
        CopyPixelRect(copied.data() + 1, source.data(), width, kDestinationStride - width, kSourceStride - width,
                      kRows);
        FillPixelRect(filled.data() + 1, 7, width, kDestinationStride - width, kRows);
        for (int32_t i = 0; i < static_cast<int32_t>(copied.size()); ++i) {
            const int32_t row = (i - 1) / kDestinationStride;
            const int32_t column = (i - 1) % kDestinationStride;
            // The test for i >= 1 is needed because position 0 gives row 0 and column -1, and a
            // column of -1 would pass as less than the width.
            const bool inside = i >= 1 && row < kRows && column < width;
            ASSERT_EQ(copied[i], inside ? source[row * kSourceStride + column] : 0xEE) << i;
            ASSERT_EQ(filled[i], inside ? 7 : 0xEE) << i;
        }
    }
}

// --- BlitPixelRows ---------------------------------------------------------------------------------

// A 6 x 4 source whose pixel (x, y) is 10 y + x + 1, with index 0 at (1, 1)
// and index 5 at (2, 2) (see TestMap).
struct SourceImage {
    // Rows are 8 bytes apart though only 6 pixels wide; the two bytes at the end of each row stay
    // 0, so reading past the right edge gives a value that can be told from a pixel.
    SourceImage() {
        for (int32_t y = 0; y < 4; ++y) {
            for (int32_t x = 0; x < 6; ++x) pixels[y * 8 + x] = static_cast<uint8_t>(10 * y + x + 1);
        }
        pixels[1 * 8 + 1] = 0;
        pixels[2 * 8 + 2] = 5;
        map = MMPixelMap{6, 4, pixels, 8, 1};
    }
    uint8_t At(int32_t x, int32_t y) const { return pixels[y * 8 + x]; }
    uint8_t pixels[32] = {};
    // Points into this object's own pixels. A copied SourceImage would still refer to the pixels
    // of the one it was copied from, so the tests use it where it was built.
    MMPixelMap map;
};

struct BlitCase {
    const char* name;
    int16_t width, height;
    int32_t stepX, stepY, startX, startY;
    bool mapped, transparent;
    // Wider than a byte so that -1 stays apart from all pixel values, 0 included.
    std::vector<std::vector<int32_t>> expected; // -1: destination untouched
};

TEST(MMPixelSpans, BlitPixelRowsFollowsStepsStartsMapAndTransparency) {
    const SourceImage source;
    const std::vector<uint8_t> map = TestMap();
    constexpr int32_t kOne = kFixedOne;
    const int32_t u = -1;
    // Samples are cut down to whole pixels, not rounded. "scaled start fraction" starts at 0.5
    // with steps of 0.5, so it samples 0.5, 1.0 and 1.5, which are columns 0, 1 and 1 with pixels
    // 1, 2 and 2. "mapped" reads 22, 5 and 24 from row 2 and writes 122, 0 and 124.
    const BlitCase cases[] = {
        {"plain copy", 3, 2, kOne, kOne, 1 * kOne, 1 * kOne, false, false, {{0, 13, 14}, {22, 5, 24}}},
        {"rows upward", 2, 3, kOne, -kOne, 0, 3 * kOne, false, false, {{31, 32}, {21, 22}, {11, 0}}},
        {"transparent", 3, 2, kOne, kOne, 1 * kOne, 1 * kOne, false, true, {{u, 13, 14}, {22, 5, 24}}},
        {"mapped", 3, 1, kOne, kOne, 1 * kOne, 2 * kOne, true, false, {{122, 0, 124}}},
        {"mapped transparent", 3, 1, kOne, kOne, 0, 1 * kOne, true, true, {{111, u, 113}}},
        {"mirrored from the last column", 6, 1, -kOne, kOne, 5 * kOne, 0, false, false, {{6, 5, 4, 3, 2, 1}}},
        {"mirrored transparent", 3, 1, -kOne, kOne, 2 * kOne, 1 * kOne, false, true, {{13, u, 11}}},
        {"mirrored mapped", 2, 1, -kOne, kOne, 3 * kOne, 2 * kOne, true, false, {{124, 0}}},
        {"rows repeat at half steps", 1, 4, kOne, kOne / 2, 0, 0, false, false, {{1}, {1}, {11}, {11}}},
        {"every other row at double steps", 1, 2, kOne, 2 * kOne, 0, 0, false, false, {{1}, {21}}},
        {"columns repeat at half steps", 4, 1, kOne / 2, kOne, 0, 0, false, false, {{1, 1, 2, 2}}},
        {"scaled start fraction", 3, 1, kOne / 2, kOne, kOne / 2, 0, false, false, {{1, 2, 2}}},
        {"scaled transparent", 4, 1, kOne / 2, kOne, 0, 1 * kOne, false, true, {{11, 11, u, u}}},
        {"scaled mapped", 3, 1, 2 * kOne, kOne, 0, 2 * kOne, true, false, {{121, 0, 125}}},
        {"scaled mapped transparent", 2, 1, 2 * kOne, kOne, 1 * kOne, 1 * kOne, true, true, {{u, 114}}},
    };
    for (const BlitCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t destination[5 * 7];
        std::fill(std::begin(destination), std::end(destination), 0xEE);
        MMPixelBlitRequest request;
        request.width = c.width;
        request.height = c.height;
        // Starts at row 1, column 1, so the top row and left column are markers in every case. The
        // largest cases, 4 rows or 6 columns, just fit in what remains.
        request.destination = destination + 7 + 1;
        request.destinationStride = 7;
        request.stepX = c.stepX;
        request.stepY = c.stepY;
        request.startX = c.startX;
        request.startY = c.startY;
        // A null map asks for the indices as they are.
        request.colorMap = c.mapped ? map.data() : nullptr;
        BlitPixelRows(request, source.map, c.transparent);
        for (int32_t y = 0; y < 5; ++y) {
            for (int32_t x = 0; x < 7; ++x) {
                const int32_t i = y - 1;
                const int32_t j = x - 1;
                int32_t expected = 0xEE;
                // The limits are tested before expected is indexed, since its rows hold only the
                // pixels of the case.
                if (i >= 0 && j >= 0 && i < c.height && j < c.width && c.expected[i][j] >= 0) {
                    expected = c.expected[i][j];
                }
                EXPECT_EQ(destination[y * 7 + x], expected) << "at (" << x << ", " << y << ")";
            }
        }
    }
}

// A request that leaves the source is dropped whole, not clipped. The first case wants columns 4
// to 7 of a picture 6 wide, and not even columns 4 and 5 are drawn. Columns 6 and 7 lie within the
// 8-byte stride, so the limit that counts is the width.
TEST(MMPixelSpans, BlitPixelRowsRefusesRequestsThatLeaveTheSource) {
    const SourceImage source;
    struct Outside {
        int32_t stepX, stepY, startX, startY;
    };
    const Outside cases[] = {
        {kFixedOne, kFixedOne, 4 * kFixedOne, 0},  // two columns past the right edge
        {-kFixedOne, kFixedOne, 1 * kFixedOne, 0}, // mirrored past the left edge
        {kFixedOne, kFixedOne, 0, 3 * kFixedOne},  // rows past the bottom
        {kFixedOne, -kFixedOne, 0, 1 * kFixedOne}, // rows above the top
        {3 * kFixedOne, kFixedOne, 0, 0},          // sampled past the right edge
        {kFixedOne, kFixedOne, -kFixedOne, 0},     // before the left edge
    };
    for (const Outside& c : cases) {
        uint8_t destination[16];
        std::fill(std::begin(destination), std::end(destination), 0xEE);
        // The values are matched to the fields by position. Steps and starts have the same type,
        // so changing the order of those fields would still compile but test something else.
        MMPixelBlitRequest request{4, 3, destination, 4, c.stepX, c.stepY, c.startX, c.startY, nullptr};
        BlitPixelRows(request, source.map, false);
        for (uint8_t pixel : destination) ASSERT_EQ(pixel, 0xEE);
    }
}

} // namespace
} // namespace tavik
