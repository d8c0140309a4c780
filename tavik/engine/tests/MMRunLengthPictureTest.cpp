/*
 * Checks a run-length picture format from both ends: pictures are encoded and compared with exact
 * bytes, and blocks built by hand are decoded, validated and blitted. A block is an 8-byte header,
 * a table with one offset per row counted from the start of the block, and then the codes of the
 * rows. EncodeRunLengthPicture is called twice where the size is not known, first without output
 * to measure and then to write. IsValidRunLengthPicture checks a block against its length, which
 * the row and blit functions are not given, so a block has to be valid before it is handed to
 * them.
 */
#include "tavik/engine/MMRunLengthPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tavik {
namespace {

using Bytes = std::vector<uint8_t>;

// The codes of the single row of a picture of that row.
Bytes EncodeRow(const Bytes& row) {
    // MMPixelMap holds a pointer to writable pixels, so the constant row has to be cast.
    MMPixelMap map{static_cast<int16_t>(row.size()), 1, const_cast<uint8_t*>(row.data()),
                   static_cast<int16_t>(row.size()), 1};
    Bytes block(4096);
    const size_t length = EncodeRunLengthPicture(map, false, block.data(), block.size());
    // With one row the codes start at 12, after the 8-byte header and one 4-byte offset. EXPECT is
    // used because the ASSERT macros return without a value, which a function returning Bytes
    // cannot do.
    EXPECT_GT(length, 12u);
    return Bytes(block.begin() + 12, block.begin() + static_cast<ptrdiff_t>(length));
}

// The parentheses matter: in braces the two values would be taken as the elements of a list.
Bytes Repeat(uint8_t value, int32_t count) { return Bytes(static_cast<size_t>(count), value); }

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A block with 16-bit row offsets, made by hand from the rows' codes.
Bytes HandMadeBlock(int16_t width, int16_t flags, const std::vector<Bytes>& rows) {
    const int16_t height = static_cast<int16_t>(rows.size());
    // Header and offset table get their full size first, so the codes appended below begin right
    // after the table.
    Bytes block(8 + 2 * rows.size());
    const int16_t header[4] = {width, height, flags, 0};
    std::memcpy(block.data(), header, 8);
    for (size_t r = 0; r < rows.size(); ++r) {
        // Taken before the row is appended, so it is where the row's codes will start. With two
        // rows the first offset is 8 + 2 * 2 = 12. Sixteen bits limit such a block to offsets of
        // 65535.
        const uint16_t offset = static_cast<uint16_t>(block.size());
        std::memcpy(block.data() + 8 + 2 * r, &offset, 2);
        block.insert(block.end(), rows[r].begin(), rows[r].end());
    }
    return block;
}

TEST(MMRunLengthPicture, EncodesRowsAsTheCodeSays) {
    struct Case {
        const char* name;
        Bytes row;
        Bytes code;
    };
    // A code below 128 is a run: the code plus 1 copies of the byte after it. Codes 128 to 254
    // announce code - 126 literal pixels, so 129 means 3 and 138 means 12. The shortest literal is
    // 2 pixels, which is why a single pixel is written as a run of 1, code 0. In "a long zero
    // stretch" the pieces are 128 + 128 + 44 = 300.
    const Case cases[] = {
        {"three equal pixels stay literal", {5, 5, 5}, {129, 5, 5, 5}},
        {"zeros are a run, the rest literal", {0, 0, 7, 8}, {1, 0, 128, 7, 8}},
        {"a single pixel between zeros", {0, 9, 0}, {0, 0, 0, 9, 0, 0}},
        {"ten equal pixels stay literal", Join({{1}, Repeat(2, 10), {3}}), Join({{138, 1}, Repeat(2, 10), {3}})},
        {"eleven equal pixels are a run", Join({{1}, Repeat(2, 11), {3}}), {0, 1, 10, 2, 0, 3}},
        {"a long zero stretch in pieces of 128", Repeat(0, 300), {127, 0, 127, 0, 43, 0}},
        {"a long literal in pieces of 128", Join({Repeat(0, 0), [] {
                                                      Bytes b(130);
                                                      // Neighbours always differ, so no run can form and
                                                      // the 130 pixels must be split only because a piece
                                                      // holds at most 128.
                                                      for (size_t i = 0; i < b.size(); ++i) b[i] = 1 + i % 2;
                                                      return b;
                                                  }()}),
         [] {
             // 254 - 126 = 128, the longest literal. The two pixels left over follow as a literal
             // with code 128, again starting with 1 because 128 is even.
             Bytes c{254};
             for (int i = 0; i < 128; ++i) c.push_back(static_cast<uint8_t>(1 + i % 2));
             c.insert(c.end(), {128, 1, 2});
             return c;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EncodeRow(c.row), c.code);
    }
}

TEST(MMRunLengthPicture, EncoderWritesTheHeaderAndMeasuresWithinItsCapacity) {
    const uint8_t pixels[2 * 4] = {0, 0, 7, 8, 5, 5, 5, 5};
    const MMPixelMap map{4, 2, const_cast<uint8_t*>(pixels), 4, 1};

    // Without output the encoder only returns the size it would need; the capacity still counts,
    // so it is set far above that.
    const size_t measured = EncodeRunLengthPicture(map, true, nullptr, 1 << 20);
    Bytes block(measured);
    ASSERT_EQ(EncodeRunLengthPicture(map, true, block.data(), block.size()), measured);
    // The offsets are 32 bits wide here: 8 + 2 * 4 = 16 for row 0, whose five code bytes put row 1
    // at 21. Row 1 is a literal of four, 130 - 126, and ends the block at 26 bytes.
    const Bytes expected = {4, 0, 2, 0, 3, 0, 0, 0, 16, 0, 0, 0, 21, 0, 0, 0, 1, 0, 128, 7, 8, 130, 5, 5, 5, 5};
    EXPECT_EQ(block, expected);
    EXPECT_TRUE(IsValidRunLengthPicture(block.data(), block.size()));

    // One byte short fails, with or without output; so does a capacity below
    // 8 + 6 x height, even for a picture that would fit.
    EXPECT_EQ(EncodeRunLengthPicture(map, true, nullptr, measured - 1), 0u);
    EXPECT_EQ(EncodeRunLengthPicture(map, true, block.data(), measured - 1), 0u);
    const uint8_t zero = 0;
    // A stride of 0 makes all three rows read the same byte. Each row takes 4 bytes of offset and
    // 2 of code, so the size, 8 + 12 + 6 = 26, equals the smallest capacity allowed.
    const MMPixelMap tiny{1, 3, const_cast<uint8_t*>(&zero), 0, 1};
    EXPECT_EQ(EncodeRunLengthPicture(tiny, false, nullptr, 8 + 6 * 3 - 1), 0u);
    EXPECT_EQ(EncodeRunLengthPicture(tiny, false, nullptr, 8 + 6 * 3), 8u + 12u + 6u);
}

TEST(MMRunLengthPicture, PixelsDecodeFromRunsLiteralsAndFills) {
    // Row 0: run of 3 x 4, literal 6 7, fill 9; row 1: fill 0.
    const Bytes block = HandMadeBlock(8, 0, {{2, 4, 128, 6, 7, 255, 9}, {255, 0}});
    ASSERT_TRUE(IsValidRunLengthPicture(block.data(), block.size()));
    // Code 2 gives three pixels of 4 and code 128 two literals. Code 255 fills what is left of the
    // row, here the last three columns.
    const int32_t row0[8] = {4, 4, 4, 6, 7, 9, 9, 9};
    for (int32_t x = 0; x < 8; ++x) {
        EXPECT_EQ(RunLengthRowPixel(block.data(), x, 0), row0[x]) << x;
        // Reading a single pixel gives 0 for a fill of 0, though copying the same row writes
        // nothing there.
        EXPECT_EQ(RunLengthRowPixel(block.data(), x, 1), 0) << x;
    }

    // A column range that starts and stops inside pieces; runs of 0 and a
    // fill of 0 leave the destination, literal zeros are written.
    uint8_t destination[6];
    std::memset(destination, 0xEE, sizeof destination);
    // The two numbers are the first and the last column, both included. Columns 1 to 5 are five
    // pixels, starting inside the run and ending inside the fill, so the sixth byte must keep its
    // marker.
    RunLengthRowCopy(RunLengthRowCode(block.data(), 0), 1, 5, destination);
    EXPECT_EQ(Bytes(destination, destination + 6), (Bytes{4, 4, 6, 7, 9, 0xEE}));
    std::memset(destination, 0xEE, sizeof destination);
    // The destination is one past the place of the first pixel: column 1 goes to position 4 and
    // column 5 to position 0.
    RunLengthRowCopyMirrored(RunLengthRowCode(block.data(), 0), 1, 5, destination + 5);
    EXPECT_EQ(Bytes(destination, destination + 6), (Bytes{9, 7, 6, 4, 4, 0xEE}));
    std::memset(destination, 0xEE, sizeof destination);
    RunLengthRowCopy(RunLengthRowCode(block.data(), 1), 0, 5, destination);
    EXPECT_EQ(Bytes(destination, destination + 6), Bytes(6, 0xEE));

    const Bytes zeros = HandMadeBlock(4, 0, {{1, 0, 129, 0, 3}});
    std::memset(destination, 0xEE, sizeof destination);
    RunLengthRowCopy(RunLengthRowCode(zeros.data(), 0), 0, 3, destination);
    EXPECT_EQ(Bytes(destination, destination + 4), (Bytes{0xEE, 0xEE, 0, 3}));
}

TEST(MMRunLengthPicture, EncodedPicturesDecodeToTheirPixels) {
    // A fixed seed, with plain remainders instead of a library distribution, gives the same
    // pictures in every run, so a failing trial can be repeated.
    std::mt19937 random(7);
    for (int32_t trial = 0; trial < 20; ++trial) {
        // Widths up to 300 go well past the 128 pixels one piece can hold, so long rows have to be
        // split.
        const int16_t width = static_cast<int16_t>(1 + random() % 300);
        const int16_t height = static_cast<int16_t>(1 + random() % 5);
        Bytes pixels(static_cast<size_t>(width) * height);
        // Long stretches of few values, so every kind of piece occurs.
        for (size_t i = 0; i < pixels.size();) {
            // Half of the stretches are 0 on average: a third outright, and a quarter of the other
            // two thirds.
            const uint8_t value = static_cast<uint8_t>(random() % 3 == 0 ? 0 : random() % 4);
            // Advances i for the outer loop, which has no step of its own. A stretch has 1 to 20
            // pixels, on both sides of the eleven from which equal pixels become a run, and stops
            // at the end of the picture.
            for (size_t n = 1 + random() % 20; n > 0 && i < pixels.size(); --n) pixels[i++] = value;
        }
        const MMPixelMap map{width, height, pixels.data(), width, 1};
        Bytes block(EncodeRunLengthPicture(map, false, nullptr, 1 << 20));
        // The block has exactly the measured size, so measuring and writing have to agree to the
        // byte.
        ASSERT_EQ(EncodeRunLengthPicture(map, false, block.data(), block.size()), block.size());
        ASSERT_TRUE(IsValidRunLengthPicture(block.data(), block.size()));
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                ASSERT_EQ(RunLengthRowPixel(block.data(), x, y), pixels[static_cast<size_t>(y) * width + x]);
            }
        }
    }
}

TEST(MMRunLengthPicture, RefusesBlocksThatDoNotHoldTheirRows) {
    struct Case {
        const char* name;
        Bytes block;
    };
    // The sound block from which three of the broken ones are made. Its table ends at 12, its rows
    // start at 12 and 17, and it is 19 bytes long.
    const Bytes good = HandMadeBlock(4, 0, {{1, 3, 128, 5, 6}, {255, 2}});
    ASSERT_TRUE(IsValidRunLengthPicture(good.data(), good.size()));
    Bytes offsetPastEnd = good;
    // The low byte of row 0's offset, which now points to 200 in a block of 19 bytes.
    offsetPastEnd[8] = 200;
    Bytes noRows = good;
    // The low byte of the height. A table for 100 rows would need 8 + 200 bytes.
    noRows[2] = 100; // 100 rows: the offset table runs past the block
    Bytes noWidth = good;
    noWidth[0] = 0;
    // Four columns are to be filled exactly. The run {4, 3} has five pixels, and {1, 3, 129, 5, 6,
    // 7} has two and three, so both are too long, while {1, 3} covers only two. Each hand-made
    // block ends with its one row, so a missing byte is missing from the block too.
    const Case cases[] = {
        {"a run past the width", HandMadeBlock(4, 0, {{4, 3}})},
        {"a literal past the width", HandMadeBlock(4, 0, {{1, 3, 129, 5, 6, 7}})},
        {"a literal cut short", HandMadeBlock(4, 0, {{1, 3, 128, 5}})},
        {"a run without its value", HandMadeBlock(4, 0, {{1}})},
        {"a row that stops short", HandMadeBlock(4, 0, {{1, 3}})},
        {"a fill without its value", HandMadeBlock(4, 0, {{255}})},
        {"a row offset past the end", offsetPastEnd},
        {"an offset table past the end", noRows},
        {"no width", noWidth},
        {"a header cut short", Bytes{4, 0, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(IsValidRunLengthPicture(c.block.data(), c.block.size()));
    }
    // The byte cut off is the value of the fill in row 1, so even the last byte of the last row is
    // checked.
    EXPECT_FALSE(IsValidRunLengthPicture(good.data(), good.size() - 1));
}

// --- The blit ------------------------------------------------------------------------------------

struct BlitTarget {
    explicit BlitTarget(int16_t width, int16_t height) : width(width), pixels(static_cast<size_t>(width) * height, 0xEE) {}
    // Steps, starts and colour map keep the defaults of the request, which draw unscaled and
    // unmapped from the top left pixel; a test sets only what it is about. The request points into
    // pixels, so the target has to outlive it.
    MMPixelBlitRequest Request(int16_t w, int16_t h) {
        MMPixelBlitRequest request;
        request.width = w;
        request.height = h;
        request.destination = pixels.data();
        request.destinationStride = width;
        return request;
    }
    Bytes Row(int32_t y) const { return Bytes(pixels.begin() + y * width, pixels.begin() + (y + 1) * width); }
    int16_t width;
    Bytes pixels;
};

// Rows: 0 = [1 2 0 0 5 6], 1 = [11 12 13 14 15 16], 2 = [0 0 0 0 0 0].
Bytes ThreeRowPicture(bool transparent) {
    const uint8_t pixels[18] = {1, 2, 0, 0, 5, 6, 11, 12, 13, 14, 15, 16, 0, 0, 0, 0, 0, 0};
    const MMPixelMap map{6, 3, const_cast<uint8_t*>(pixels), 6, 1};
    // Measured first, so the block has exactly the size of the picture.
    Bytes block(EncodeRunLengthPicture(map, transparent, nullptr, 4096));
    EncodeRunLengthPicture(map, transparent, block.data(), block.size());
    return block;
}

TEST(MMRunLengthPicture, BlitMirrorsAndScalesRowsAndColumns) {
    const Bytes block = ThreeRowPicture(false);
    const uint8_t u = 0xEE;
    {
        SCOPED_TRACE("mirrored");
        BlitTarget target(6, 1);
        MMPixelBlitRequest request = target.Request(6, 1);
        request.stepX = -kFixedOne;
        // A mirrored blit starts at the rightmost column it shows and steps down: 5 to 0 here, and
        // 4 to 1 in the next case, which reads 5, 0, 0, 2.
        request.startX = 5 * kFixedOne;
        request.startY = kFixedOne;
        BlitRunLengthPicture(request, block.data());
        EXPECT_EQ(target.Row(0), (Bytes{16, 15, 14, 13, 12, 11}));
    }
    {
        SCOPED_TRACE("mirrored part, zeros left alone");
        BlitTarget target(4, 1);
        MMPixelBlitRequest request = target.Request(4, 1);
        request.stepX = -kFixedOne;
        request.startX = 4 * kFixedOne;
        BlitRunLengthPicture(request, block.data());
        EXPECT_EQ(target.Row(0), (Bytes{5, u, u, 2}));
    }
    {
        SCOPED_TRACE("half vertical steps repeat each row");
        BlitTarget target(2, 4);
        MMPixelBlitRequest request = target.Request(2, 4);
        // The rows sampled are 0, 0.5, 1 and 1.5, so rows 0 and 1 are each drawn twice.
        request.stepY = kFixedOne / 2;
        request.startX = 4 * kFixedOne;
        BlitRunLengthPicture(request, block.data());
        EXPECT_EQ(target.pixels, (Bytes{5, 6, 5, 6, 15, 16, 15, 16}));
    }
    {
        SCOPED_TRACE("rows upward");
        BlitTarget target(1, 2);
        MMPixelBlitRequest request = target.Request(1, 2);
        request.stepY = -kFixedOne;
        // The start is the source row for the top of the destination, so row 1 is drawn first and
        // row 0 below it.
        request.startY = kFixedOne;
        BlitRunLengthPicture(request, block.data());
        EXPECT_EQ(target.pixels, (Bytes{11, 1}));
    }
    {
        SCOPED_TRACE("half horizontal steps");
        BlitTarget target(4, 1);
        MMPixelBlitRequest request = target.Request(4, 1);
        request.stepX = kFixedOne / 2;
        // The samples are 3.5, 4, 4.5 and 5, so column 3 appears once and column 4 twice.
        request.startX = 3 * kFixedOne + kFixedOne / 2;
        request.startY = kFixedOne;
        BlitRunLengthPicture(request, block.data());
        EXPECT_EQ(target.Row(0), (Bytes{14, 15, 15, 16}));
    }
}

// Unscaled and unmapped, an opaque picture leaves the destination under its
// runs of 0; scaled, the same pixels are written as 0; a transparent picture
// leaves them either way.
TEST(MMRunLengthPicture, BlitWritesZeroRunsOnlyOnTheScratchPathsOfOpaquePictures) {
    const uint8_t u = 0xEE;
    std::vector<uint8_t> map(256);
    // Starts at 1 so that index 0 stays mapped to 0. A 0 expected in the mapped cases is therefore
    // a zero pixel that was written, as opposed to a marker that was left.
    for (int32_t i = 1; i < 256; ++i) map[i] = static_cast<uint8_t>(i + 100);
    struct Case {
        const char* name;
        bool transparent;
        int32_t stepX;
        bool mapped;
        Bytes expected;
    };
    const Case cases[] = {
        {"opaque, straight", false, kFixedOne, false, {1, 2, u, u, 5, 6}},
        {"opaque, scaled", false, 2 * kFixedOne, false, {1, 0, 5, u, u, u}},
        {"opaque, mapped", false, kFixedOne, true, {101, 102, 0, 0, 105, 106}},
        {"transparent, straight", true, kFixedOne, false, {1, 2, u, u, 5, 6}},
        {"transparent, scaled", true, 2 * kFixedOne, false, {1, u, 5, u, u, u}},
        {"transparent, mapped", true, kFixedOne, true, {101, 102, u, u, 105, 106}},
        {"transparent, mapped and scaled", true, 2 * kFixedOne, true, {101, u, 105, u, u, u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes block = ThreeRowPicture(c.transparent);
        BlitTarget target(6, 1);
        // At double steps three pixels read columns 0, 2 and 4. Six would reach column 10 of a
        // picture 6 wide, and the request would draw nothing. The unused half of the target has to
        // keep its markers.
        const int16_t width = static_cast<int16_t>(c.stepX == kFixedOne ? 6 : 3);
        MMPixelBlitRequest request = target.Request(width, 1);
        request.stepX = c.stepX;
        request.colorMap = c.mapped ? map.data() : nullptr;
        BlitRunLengthPicture(request, block.data());
        EXPECT_EQ(target.Row(0), c.expected);
    }
}

// As with plain pixel maps, a request that leaves the picture anywhere draws nothing at all, not
// even the part that lies inside.
TEST(MMRunLengthPicture, FillOfZeroIsNotDrawnAndRequestsOutsideThePictureDrawNothing) {
    const Bytes block = HandMadeBlock(4, 0, {{128, 3, 4, 255, 0}});
    BlitTarget target(4, 1);
    BlitRunLengthPicture(target.Request(4, 1), block.data());
    EXPECT_EQ(target.Row(0), (Bytes{3, 4, 0xEE, 0xEE}));

    const Bytes picture = ThreeRowPicture(false);
    struct Outside {
        int32_t stepX, stepY, startX, startY;
    };
    // For a 4 x 2 request on the 6 x 3 picture these reach column 6, column -1, row 3, row 3 again
    // by a half step from 2.5, and row -1. Each goes out by a single column or row, so a limit
    // that is off by one would show.
    const Outside cases[] = {
        {kFixedOne, kFixedOne, 3 * kFixedOne, 0},
        {-kFixedOne, kFixedOne, 2 * kFixedOne, 0},
        {kFixedOne, kFixedOne, 0, 2 * kFixedOne},
        {kFixedOne, kFixedOne / 2, 0, 2 * kFixedOne + kFixedOne / 2},
        {kFixedOne, -kFixedOne, 0, 0},
    };
    for (const Outside& c : cases) {
        BlitTarget outside(4, 2);
        MMPixelBlitRequest request = outside.Request(4, 2);
        request.stepX = c.stepX;
        request.stepY = c.stepY;
        request.startX = c.startX;
        request.startY = c.startY;
        BlitRunLengthPicture(request, picture.data());
        EXPECT_EQ(outside.pixels, Bytes(8, 0xEE));
    }
}

} // namespace
} // namespace tavik
