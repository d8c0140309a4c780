/*
 * Checks which image descriptions count as valid and how 256-entry colour tables travel through a
 * stream. Descriptions are filled field by field, so wrong combinations can be built as easily as
 * right ones. The palette tests write numbered tables to memory, seek back and compare the bytes
 * read, then repeat the transfer with swapped bytes, a short stream, a stream already in error and
 * a count of zero.
 */
#include "engine/MMImageDescription.h"

#include "foundation/UUMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The smallest concrete description: the base's rules only.
class PlainDescription : public MMImageDescription {
public:
    void DrawRows(MMBlitRequest&, MMRowKernel) const override {}
};

PlainDescription Describe(int32_t bits, uint32_t bytes, int32_t depth, int32_t mode, UUBox bounds = UUBox(0, 0, 4, 3)) {
    PlainDescription d;
    d.fBitsPerPixel = bits;
    d.fBytesPerPixel = bytes;
    d.fDepthCode = depth;
    d.fTransferMode = mode;
    d.fBounds = bounds;
    return d;
}

// The accepted rows pair depth code 0 with 8 bits in 1 byte, code 1 with 32 bits in 4 and code 2
// with 24 bits in 3. Refused rows break this pairing, the mode or the bounds. Negative coordinates
// are fine: from -7 to -6 is a width of 1.
TEST(MMImageDescription, IsValidChecksFormatModeAndBounds) {
    struct Case {
        const char* what;
        PlainDescription description;
        bool valid;
    } cases[] = {
        {"8-bit keyed", Describe(8, 1, 0, 1), true},
        {"32-bit blend", Describe(32, 4, 1, 3), true},
        {"24-bit copy", Describe(24, 3, 2, 0), true},
        {"24-bit keyed", Describe(24, 3, 2, 1), false},
        {"24-bit blend", Describe(24, 3, 2, 3), false},
        {"3 bytes at 32 bits", Describe(32, 3, 1, 0), false},
        {"24 bits at depth 1", Describe(24, 3, 1, 0), false},
        {"unknown depth", Describe(16, 2, 3, 0), false},
        {"negative depth", Describe(8, 1, -1, 0), false},
        {"mode 4", Describe(8, 1, 0, 4), false},
        {"mode -1", Describe(8, 1, 0, -1), false},
        {"no width", Describe(8, 1, 0, 0, UUBox(2, 0, 2, 3)), false},
        {"inverted", Describe(8, 1, 0, 0, UUBox(4, 0, 0, 3)), false},
        {"away from the origin", Describe(8, 1, 0, 0, UUBox(-7, 100, -6, 101)), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.description.IsValid(), c.valid) << c.what;
}

TEST(MMImageDescription, CopyTakesAllFields) {
    // The four sides of the box differ, so a swapped or dropped one would show.
    const PlainDescription a = Describe(32, 4, 1, 2, UUBox(1, 2, 3, 4));
    const PlainDescription b(a);
    EXPECT_EQ(b.fBitsPerPixel, 32);
    EXPECT_EQ(b.fBytesPerPixel, 4u);
    EXPECT_EQ(b.fDepthCode, 1);
    EXPECT_EQ(b.fTransferMode, 2);
    EXPECT_EQ(b.fBounds, UUBox(1, 2, 3, 4));
}

MMPalette256 Numbered(uint8_t seed) {
    MMPalette256 p;
    for (int i = 0; i < MMPalette256::kEntries; ++i)
        p.fEntries[i] = MMRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(seed), static_cast<uint8_t>(i ^ 0x55),
                              static_cast<uint8_t>(255 - i)};
    return p;
}

bool SameBytes(const MMPalette256& a, const MMPalette256& b) {
    // Compares the spare bytes too, which a comparison of colours alone would miss.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(MMPalettes, WriteThenReadGivesTheSameTables) {
    const MMPalette256 out[2] = {Numbered(1), Numbered(2)};
    FSGrowableMemory stream(0, 0);
    ASSERT_TRUE(MMWritePalettes(stream, out, 2));
    // Two tables of 256 entries at 4 bytes each, with no header or count in front.
    ASSERT_EQ(stream.Size(), 2048);
    // Each entry is one little-endian word: blue in the lowest byte.
    EXPECT_EQ(stream.Data()[4 * 7 + 0], 7);
    EXPECT_EQ(stream.Data()[4 * 7 + 1], 1);
    EXPECT_EQ(stream.Data()[4 * 7 + 3], 248);

    MMPalette256 in[2] = {};
    // Writing leaves the position at the end, so reading has to start with a seek back.
    ASSERT_TRUE(stream.Seek(0, kUUSeekBegin));
    ASSERT_TRUE(MMReadPalettes(stream, in, 2));
    EXPECT_TRUE(SameBytes(in[0], out[0]));
    EXPECT_TRUE(SameBytes(in[1], out[1]));
}

TEST(MMPalettes, SwappingStreamReversesEachEntry) {
    const MMPalette256 out = Numbered(9);
    FSGrowableMemory stream(0, 0);
    ASSERT_TRUE(MMWritePalettes(stream, &out, 1));
    ASSERT_TRUE(stream.Seek(0, kUUSeekBegin));
    // Set after writing, so the stored bytes are in normal order and only the read reverses them:
    // entry 3 is stored as 3, 9, 0x56, 252 and comes back as 252, 0x56, 9, 3.
    stream.SetSwapBytes(true);
    MMPalette256 in = {};
    ASSERT_TRUE(MMReadPalettes(stream, &in, 1));
    MMPalette256 expected = out;
    expected.SwapByteOrder();
    EXPECT_TRUE(SameBytes(in, expected));
    EXPECT_EQ(in.fEntries[3].fBlue, 252);  // the fourth byte of entry 3
    EXPECT_EQ(in.fEntries[3].fSpare, 3);
}

TEST(MMPalettes, ShortStreamFailsAndLaterTablesAreUntouched) {
    // One whole table and 100 bytes of a second. The call fails, yet the first table has been
    // filled, so false does not mean that nothing changed.
    std::vector<uint8_t> bytes(1024 + 100, 0x11);
    UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    MMPalette256 in[2] = {Numbered(3), Numbered(4)};
    EXPECT_FALSE(MMReadPalettes(stream, in, 2));
    EXPECT_NE(stream.Error(), kUUErrorNone);
    EXPECT_EQ(in[0].fEntries[255].fBlue, 0x11);
    EXPECT_TRUE(SameBytes(in[1], Numbered(4)));
}

TEST(MMPalettes, NothingMovesWhileTheStreamIsInError) {
    FSGrowableMemory out(0, 0);
    out.SetError(kUUErrorWriteFault);
    const MMPalette256 table = Numbered(5);
    EXPECT_FALSE(MMWritePalettes(out, &table, 1));
    EXPECT_EQ(out.Size(), 0);

    std::vector<uint8_t> bytes(1024, 0x22);
    // The stream holds a full table, so the refusal comes from the error alone, and the code set
    // beforehand must survive the call.
    UUMemory in(bytes.data(), 1024);
    in.SetError(kUUErrorHandleEOF);
    MMPalette256 read = Numbered(6);
    EXPECT_FALSE(MMReadPalettes(in, &read, 1));
    EXPECT_TRUE(SameBytes(read, Numbered(6)));
    EXPECT_EQ(in.Error(), kUUErrorHandleEOF);
}

TEST(MMPalettes, CountZeroMovesNothing) {
    FSGrowableMemory stream(0, 0);
    // A null table is allowed here because a count of zero gives no reason to touch it.
    EXPECT_TRUE(MMWritePalettes(stream, nullptr, 0));
    EXPECT_TRUE(MMReadPalettes(stream, nullptr, 0));
    EXPECT_EQ(stream.Size(), 0);
}

}  // namespace
