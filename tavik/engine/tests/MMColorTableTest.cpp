/*
 * Checks comparing, copying and streaming of colour tables and 32-bit arrays. Most tests build a
 * table from a seed or a block of known bytes, pass it through a helper and compare the result
 * with the source. A UUMemory stream works directly on the test's byte vector and moves on with
 * each call, so reads have to follow the order of the writes.
 */
#include "tavik/engine/MMColorTable.h"

#include "foundation/UUMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tavik {
namespace {

// The casts wrap modulo 256: with seed 5, entry 1 is {6, 3, 0xFE, 1} and entry 255 starts with 4.
// The four bytes follow different patterns, so exchanged fields would show up.
std::vector<MMColorEntry> Table(uint8_t seed) {
    std::vector<MMColorEntry> table(kColorTableEntries);
    for (int32_t i = 0; i < kColorTableEntries; ++i) {
        table[i] = MMColorEntry{static_cast<uint8_t>(i + seed), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(~i),
                                static_cast<uint8_t>(i)};
    }
    return table;
}

TEST(MMColorTable, SameColorsIgnoresTheFourthByte) {
    const std::vector<MMColorEntry> a = Table(1);
    std::vector<MMColorEntry> b = a;
    for (MMColorEntry& entry : b) entry.unused ^= 0xFF;
    EXPECT_TRUE(SameColors(a.data(), b.data()));
    // One bit in entry 255 is enough to make the tables differ; a comparison that stopped early
    // would miss it.
    b[255].red ^= 1;
    EXPECT_FALSE(SameColors(a.data(), b.data()));

    std::vector<MMColorEntry> copy(kColorTableEntries);
    EXPECT_EQ(CopyColorTable(copy.data(), a.data()), copy.data());
    EXPECT_EQ(copy, a);
}

TEST(MMColorTable, TablesAndArraysRoundTripThroughStreams) {
    const std::vector<MMColorEntry> table = Table(5);
    const int32_t values[3] = {-1, 0x12345678, 7};
    // The 12 extra bytes hold exactly the three 32-bit values, which is why any write after them
    // has to fail.
    std::vector<uint8_t> block(kColorTableBytes + 12);
    {
        UUMemory out(block.data(), static_cast<int32_t>(block.size()));
        EXPECT_TRUE(WriteColorTable(out, table.data()));
        EXPECT_TRUE(WriteLongArray(out, values, 3));
        // The stream is full now: a further write fails.
        EXPECT_FALSE(WriteLongArray(out, values, 1));
        EXPECT_FALSE(WriteColorTable(out, table.data()));
    }
    // Stored as 32-bit little-endian values: entry 1 is blue, green, red, x.
    EXPECT_EQ(block[4], 6);
    EXPECT_EQ(block[5], 3);
    EXPECT_EQ(block[6], 0xFE);
    EXPECT_EQ(block[7], 1);

    UUMemory in(block.data(), static_cast<int32_t>(block.size()));
    std::vector<MMColorEntry> read(kColorTableEntries);
    int32_t readValues[3] = {};
    EXPECT_TRUE(ReadColorTable(in, read.data()));
    EXPECT_TRUE(ReadLongArray(in, readValues, 3));
    EXPECT_EQ(read, table);
    EXPECT_EQ(std::vector<int32_t>(readValues, readValues + 3), std::vector<int32_t>(values, values + 3));
}

TEST(MMColorTable, ASwappingStreamReversesEachEntry) {
    std::vector<uint8_t> block(kColorTableBytes);
    for (size_t i = 0; i < block.size(); i += 4) {
        block[i] = 0xAA; // the fourth byte, stored first in big-endian order
        block[i + 1] = 3;
        block[i + 2] = 2;
        block[i + 3] = 1;
    }
    UUMemory in(block.data(), static_cast<int32_t>(block.size()));
    in.SetSwapBytes(true);
    std::vector<MMColorEntry> table(kColorTableEntries);
    ASSERT_TRUE(ReadColorTable(in, table.data()));
    EXPECT_EQ(table[17], (MMColorEntry{1, 2, 3, 0xAA}));
}

TEST(MMColorTable, AFailedReadLeavesAZeroTable) {
    // One byte short, so the data runs out only inside the last entry. The table must then hold
    // neither the nines already read nor the old values of seed 3.
    std::vector<uint8_t> shortBlock(kColorTableBytes - 1, 9);
    std::vector<MMColorEntry> table = Table(3);
    UUMemory in(shortBlock.data(), static_cast<int32_t>(shortBlock.size()));
    EXPECT_FALSE(ReadColorTable(in, table.data()));
    EXPECT_EQ(table, std::vector<MMColorEntry>(kColorTableEntries));

    // A stream already in error reads nothing and zeroes the table too;
    // arrays are left as they are.
    table = Table(3);
    int32_t values[2] = {4, 5};
    EXPECT_FALSE(ReadColorTable(in, table.data()));
    EXPECT_EQ(table, std::vector<MMColorEntry>(kColorTableEntries));
    EXPECT_FALSE(ReadLongArray(in, values, 2));
    EXPECT_EQ(values[0], 4);
    EXPECT_EQ(values[1], 5);
}

} // namespace
} // namespace tavik
