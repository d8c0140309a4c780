/*
 * Draws small pictures built in memory into offscreen surfaces of 8, 24 and 32 bits and compares
 * the bytes read back with expected values. The span tables, which say what source pixels each
 * destination pixel takes, are tested by themselves first; the shrinking test then builds its
 * expected means from them. Other tests cover clipping, brightness and contrast, palette matching,
 * stretching to a device context and storing a surface as a picture. The stage colour matcher is
 * shared state, so the test that sets it also clears it.
 */
#include "zibs/ScaledDibRenderer.h"

#include "foundation/UUMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zibs {
namespace {

// A 24-bit picture whose top row comes first in rows (blue, green, red).
CDibPtr Picture(int32_t width, int32_t height, const std::vector<uint8_t>& rows) {
    // DIB rows are padded to a multiple of four bytes: two 24-bit pixels need 6 bytes and take 8.
    const int32_t rowBytes = DibRowBytes(width, 24);
    const size_t size = 40 + static_cast<size_t>(rowBytes) * height;
    auto block = std::make_unique<uint8_t[]>(size);
    // Clearing the block zeroes the row padding and the header fields after the first five.
    std::memset(block.get(), 0, size);
    // The fourth value packs two 16-bit fields, low half first in memory: 1 plane and 0x18 = 24
    // bits a pixel.
    const int32_t header[5] = {40, width, height, 0x00180001, 0};
    std::memcpy(block.get(), header, sizeof header);
    for (int32_t y = 0; y < height; ++y) {
        // A positive height means the bottom row is stored first, so the source's row 0 goes to
        // the end of the block. The source rows carry no padding.
        std::memcpy(block.get() + 40 + static_cast<size_t>(height - 1 - y) * rowBytes, rows.data() + 3 * width * y,
                    static_cast<size_t>(3 * width));
    }
    CDibPtr dib(new CDib);
    // The picture takes over the block; its size was kept apart and is still valid after the move.
    EXPECT_TRUE(dib->AttachBlock(std::move(block), size));
    return dib;
}

// Returns the pixels of the box row by row, without padding. At most three bytes a pixel are
// taken, so 24-bit and 32-bit surfaces give the same blue, green, red list, and an 8-bit surface
// gives one palette index a pixel. The box must lie inside the surface.
std::vector<uint8_t> Read(MMSurface& surface, const Box& box) {
    MMBitmap bitmap;
    EXPECT_TRUE(surface.GetBitmap(bitmap));
    std::vector<uint8_t> out;
    const int32_t bytes = bitmap.fBitsPerPixel / 8;
    for (int32_t y = box.fTop; y < box.fBottom; ++y)
        for (int32_t x = box.fLeft; x < box.fRight; ++x) {
            const uint8_t* p = bitmap.PixelAddress(x, y);
            out.insert(out.end(), p, p + std::min(bytes, 3));
        }
    return out;
}

// A table holds a first and a last source index for each destination pixel, both inclusive. Seven
// pixels into three give 0 to 1, 2 to 3 and 4 to 6; when enlarging, first and last are equal and
// repeat.
TEST(ScaledDibRenderer, SpansAverageOrRepeat) {
    std::vector<int32_t> spans;
    ScaledDibRenderer::BuildSpans(4, 2, spans);
    EXPECT_EQ(spans, (std::vector<int32_t>{0, 1, 2, 3}));
    ScaledDibRenderer::BuildSpans(2, 4, spans);
    EXPECT_EQ(spans, (std::vector<int32_t>{0, 0, 0, 0, 1, 1, 1, 1}));
    ScaledDibRenderer::BuildSpans(5, 5, spans);
    EXPECT_EQ(spans, (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4}));
    ScaledDibRenderer::BuildSpans(7, 3, spans);
    EXPECT_EQ(spans, (std::vector<int32_t>{0, 1, 2, 3, 4, 6}));
}

// The spans of a part of the destination are that part of the whole table,
// and a part of a destination of a billion pixels costs only its own length.
TEST(ScaledDibRenderer, SpansOfAPartAreThatPartOfTheWhole) {
    // The range runs from "from" up to but not including "to". The last case reaches past both
    // ends, -4 to 20 of 9 pixels, and must be cut to 0 to 9.
    const struct { int32_t s, d, from, to; } cases[] = {
        {7, 3, 1, 3}, {3, 7, 2, 6}, {100, 100, 0, 100}, {1000, 37, 36, 37}, {37, 1000, 0, 1}, {5, 9, -4, 20},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> whole, part;
        ScaledDibRenderer::BuildSpans(c.s, c.d, whole);
        ScaledDibRenderer::BuildSpans(c.s, c.d, c.from, c.to, part);
        const int32_t from = std::max(c.from, 0), to = std::min(c.to, c.d);
        // Two entries belong to each pixel, so offsets are doubled: pixels 1 to 3 of seven into
        // three are entries 2 to 6 of the whole table, which are 2, 3, 4, 6.
        EXPECT_EQ(part, std::vector<int32_t>(whole.begin() + 2 * from, whole.begin() + 2 * to))
            << c.s << " into " << c.d << ", " << c.from << " to " << c.to;
    }
    std::vector<int32_t> part;
    // Halfway along the destination lies source pixel 640 / 2 = 320. The product 500,000,000 * 640
    // does not fit in 32 bits, so this also tests the width of the arithmetic.
    ScaledDibRenderer::BuildSpans(640, 1'000'000'000, 500'000'000, 500'000'004, part);
    EXPECT_EQ(part, (std::vector<int32_t>{320, 320, 320, 320, 320, 320, 320, 320}));
    // One destination pixel takes 1,000,000,000 / 640 = 1,562,500 source pixels, the number from
    // first to last inclusive.
    ScaledDibRenderer::BuildSpans(1'000'000'000, 640, 639, 640, part);
    EXPECT_EQ(part, (std::vector<int32_t>{997'656'251, 999'218'750}));
}

// Shrinking averages each destination pixel's spans exactly as the plain
// rounded mean (sum + count / 2) / count, for spans of many pixel counts
// (the whole picture into one pixel among them).
TEST(ScaledDibRenderer, ShrinkingGivesThePlainRoundedMeanForEveryCount) {
    // Both sides are prime, so no target side but 1 divides them evenly.
    const int32_t width = 197, height = 151;
    std::vector<uint8_t> rows(static_cast<size_t>(3 * width * height));
    uint32_t noise = 99;
    for (uint8_t& b : rows) {
        // The fixed start value gives the same picture on every run, and unsigned overflow wraps
        // as defined. The top byte is used because the low bits of such a generator repeat after
        // short periods.
        noise = noise * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(noise >> 24);
    }
    CDibPtr dib = Picture(width, height, rows);
    const Box sizes[] = {Box(0, 0, 196, 150), Box(0, 0, 98, 75), Box(0, 0, 41, 13), Box(0, 0, 7, 5),
                         Box(0, 0, 3, 1), Box(0, 0, 1, 1)};
    for (const Box& box : sizes) {
        SCOPED_TRACE(testing::Message() << box.Width() << " x " << box.Height());
        UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(24, box, MMPalette256{});
        ASSERT_TRUE(dib->DrawTo(*surface, box));
        // The expected means use the renderer's own span tables, so this test judges the averaging
        // and leaves the choice of spans to the tests above.
        std::vector<int32_t> rowSpans, columnSpans;
        ScaledDibRenderer::BuildSpans(height, box.Height(), rowSpans);
        ScaledDibRenderer::BuildSpans(width, box.Width(), columnSpans);
        std::vector<uint8_t> expected;
        for (int32_t r = 0; r < box.Height(); ++r)
            for (int32_t c = 0; c < box.Width(); ++c)
                for (int32_t k = 0; k < 3; ++k) {
                    // The largest case sums 197 * 151 = 29,747 bytes, at most 7,585,485, which
                    // fits easily.
                    uint32_t sum = 0, count = 0;
                    for (int32_t y = rowSpans[2 * r]; y <= rowSpans[2 * r + 1]; ++y)
                        for (int32_t x = columnSpans[2 * c]; x <= columnSpans[2 * c + 1]; ++x, ++count)
                            sum += rows[static_cast<size_t>(3 * (width * y + x) + k)];
                    // Adding half the count rounds halves up: a sum of 5 over 2 pixels gives (5 +
                    // 1) / 2 = 3.
                    expected.push_back(static_cast<uint8_t>((sum + count / 2) / count));
                }
        EXPECT_EQ(Read(*surface, box), expected);
    }
}

TEST(ScaledDibRenderer, SameSizeCopiesAndDoubleSizeRepeats) {
    const std::vector<uint8_t> rows = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    CDibPtr dib = Picture(2, 2, rows);
    for (int depth : {24, 32}) {
        UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(depth, Box(0, 0, 8, 8), MMPalette256{});
        ASSERT_TRUE(dib->DrawTo(*surface, Box(1, 1, 3, 3)));
        EXPECT_EQ(Read(*surface, Box(1, 1, 3, 3)), rows) << depth;
        ASSERT_TRUE(dib->DrawTo(*surface, Box(4, 4, 8, 8)));
        EXPECT_EQ(Read(*surface, Box(4, 4, 6, 6)), (std::vector<uint8_t>{10, 20, 30, 10, 20, 30, 10, 20, 30, 10, 20, 30}));
        // Each source pixel fills a 2 x 2 block from 4, 4 on. In the bottom row, column 5 is still
        // the left pixel and column 6 the right one.
        EXPECT_EQ(Read(*surface, Box(5, 7, 7, 8)), (std::vector<uint8_t>{70, 80, 90, 100, 110, 120}));
        // Read drops the fourth byte, so the opaque value a 32-bit draw must write there is
        // checked separately.
        if (depth == 32) {
            MMBitmap bitmap;
            surface->GetBitmap(bitmap);
            EXPECT_EQ(bitmap.PixelAddress(2, 2)[3], kMMOpaque);
        }
    }
    // Halving averages each 2 x 2 block, rounded.
    UUOwned<WinMMOffscreenSurface> small = MMMakeOffscreenSurface(32, Box(0, 0, 1, 1), MMPalette256{});
    ASSERT_TRUE(dib->DrawTo(*small, Box(0, 0, 1, 1)));
    // The blue bytes give (10 + 40 + 70 + 100) / 4 = 55, green gives 260 / 4 = 65 and red 300 / 4
    // = 75.
    EXPECT_EQ(Read(*small, Box(0, 0, 1, 1)), (std::vector<uint8_t>{55, 65, 75}));
}

TEST(ScaledDibRenderer, RowsOutsideTheSurfaceAreSkipped) {
    CDibPtr dib = Picture(1, 1, {200, 100, 50});
    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, Box(0, 0, 4, 4), MMPalette256{});
    // Only columns 0 and 1 of rows 2 and 3 lie on the 4 x 4 surface. The checks read the row above
    // and the column to the right, which must stay zero.
    ASSERT_TRUE(dib->DrawTo(*surface, Box(-2, 2, 2, 6)));
    EXPECT_EQ(Read(*surface, Box(0, 1, 1, 2)), (std::vector<uint8_t>{0, 0, 0}));
    EXPECT_EQ(Read(*surface, Box(0, 3, 2, 4)), (std::vector<uint8_t>{200, 100, 50, 200, 100, 50}));
    EXPECT_EQ(Read(*surface, Box(2, 3, 3, 4)), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(ScaledDibRenderer, BrightnessAndContrast) {
    struct Case { int32_t brightness, contrast; std::vector<uint8_t> expected; };
    // The setting 50 changes nothing. Brightness 100 adds 128 and 0 takes 128 away; contrast 0
    // halves and 100 doubles. Results are held within 0 to 255, so 200 + 128 gives 255 and 100 -
    // 128 gives 0.
    const Case cases[] = {
        {50, 50, {100, 200, 10}},
        {100, 50, {228, 255, 138}},
        {0, 50, {0, 72, 0}},
        {50, 0, {50, 100, 5}},
        {50, 100, {200, 255, 20}},
    };
    for (const Case& c : cases) {
        CDibPtr dib = Picture(1, 1, {100, 200, 10});
        dib->SetBrightness(c.brightness);
        dib->SetContrast(c.contrast);
        UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(24, Box(0, 0, 1, 1), MMPalette256{});
        ASSERT_TRUE(dib->DrawTo(*surface, Box(0, 0, 1, 1)));
        EXPECT_EQ(Read(*surface, Box(0, 0, 1, 1)), c.expected) << c.brightness << " " << c.contrast;
    }
}

TEST(ScaledDibRenderer, EightBitTargetsUseTheStageMatcher) {
    MMPalette256 palette{};
    for (int i = 0; i < 256; ++i) palette.fEntries[i] = MMRGB::MMRGBFromValues(i, 255 - i, i / 2);
    // Entries 20 and 30 are exact matches for the picture's two pixels, which are stored blue
    // first: a blue one, then a red one.
    palette.fEntries[20] = MMRGB::MMRGBFromValues(0, 0, 250);
    palette.fEntries[30] = MMRGB::MMRGBFromValues(250, 0, 0);
    CDibPtr dib = Picture(2, 1, {250, 0, 0, 0, 0, 250});
    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(8, Box(0, 0, 2, 1), palette);
    // Without a stage matcher the surface's palette with the Zibs reservations.
    ASSERT_TRUE(dib->DrawTo(*surface, Box(0, 0, 2, 1)));
    EXPECT_EQ(Read(*surface, Box(0, 0, 2, 1)), (std::vector<uint8_t>{20, 30}));
    const int16_t only40[] = {256};
    MMPalette256 other{};
    other.fEntries[40] = MMRGB::MMRGBFromValues(250, 0, 0);
    ColorMatcher stage(other, -1, only40);
    // Red is at entry 40 here but still at 30 in the surface's own palette, so reading 40 below
    // proves that the stage matcher goes first.
    SetStageColorMatcher(&stage);
    ASSERT_TRUE(dib->DrawTo(*surface, Box(0, 0, 2, 1)));
    // The matcher is a local that the shared pointer must not outlive, and later tests expect none
    // to be set.
    SetStageColorMatcher(nullptr);
    EXPECT_EQ(Read(*surface, Box(0, 0, 2, 1))[1], 40);
}

} // namespace
} // namespace zibs

namespace zibs {
namespace {

TEST(CDibSurfaces, StretchToAContextAndWriteASurfaceAsAPicture) {
    CDibPtr dib = Picture(2, 1, {0, 0, 255, 255, 0, 0});
    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, Box(0, 0, 8, 4), MMPalette256{});
    ASSERT_NE(surface->DC(), nullptr);
    ASSERT_TRUE(dib->StretchTo(*surface->DC(), Box(0, 0, 8, 4)));
    // Two pixels across eight columns meet between columns 3 and 4; columns 1 and 6 are read well
    // away from that seam. The left one is red, as bytes are blue first.
    const std::vector<uint8_t> left = Read(*surface, Box(1, 2, 2, 3));
    const std::vector<uint8_t> right = Read(*surface, Box(6, 2, 7, 3));
    EXPECT_EQ(left, (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(right, (std::vector<uint8_t>{255, 0, 0}));

    // An 8-bit surface stored as a picture keeps its palette and its rows.
    MMPalette256 palette{};
    palette.fEntries[3] = MMRGB::MMRGBFromValues(1, 2, 3);
    UUOwned<WinMMOffscreenSurface> eight = MMMakeOffscreenSurface(8, Box(0, 0, 3, 2), palette);
    MMBitmap bitmap;
    ASSERT_TRUE(eight->GetBitmap(bitmap));
    *bitmap.PixelAddress(2, 0) = 3;
    FSGrowableMemory stream(64, 256);
    ASSERT_GT(WriteBitmapAsDib(stream, *eight), 24);
    // Writing leaves the stream at its end, so reading has to start again from the beginning.
    stream.Seek(0, kUUSeekBegin);
    CDib read;
    ASSERT_TRUE(read.Read(stream));
    EXPECT_EQ(read.BitCount(), 8);
    EXPECT_EQ(read.Brightness(), 50);
    uint8_t row[3];
    ASSERT_TRUE(read.GetRow(0, row));
    EXPECT_EQ(row[2], 3);
    // Colour table entries take four bytes in the order blue, green, red, so the red of entry 3 is
    // byte 4 * 3 + 2 = 14.
    EXPECT_EQ(read.ColorTable()[4 * 3 + 2], 1);
}

} // namespace
} // namespace zibs
