/*
 * Tests three byte streams that share one set of calls: UUMemory over a fixed block the caller
 * supplies, FSGrowableMemory over a block that grows, and FSVoid, which counts bytes and stores
 * none. The tests transfer bytes or seek, check the bool result, then look at the error and the
 * position. A failed call leaves an error in the stream, so SetError(kUUErrorNone) comes before
 * the steps that need a fresh start.
 */
#include "foundation/UUMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(UUMemory, ReadAndWriteNeverPassTheBlock) {
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    UUMemory stream(block, 8);
    uint8_t buffer[8];
    // 0xAA does not occur in the block, so a copied byte would show.
    std::memset(buffer, 0xAA, sizeof buffer);
    ASSERT_TRUE(stream.Seek(3, kUUSeekBegin));
    // From position 3 five of the 8 bytes remain. A request for 6 is refused whole, not cut down
    // to 5.
    EXPECT_FALSE(stream.Read(buffer, 6)) << "one byte more than remains";
    EXPECT_EQ(stream.Error(), kUUErrorMemory);
    EXPECT_EQ(buffer[0], 0xAA) << "nothing copied";

    stream.SetError(kUUErrorNone);
    EXPECT_EQ(stream.Tell(), 3) << "a refused read does not move";
    const uint8_t data[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(stream.Write(data, 6));
    EXPECT_EQ(block[3], 4) << "nothing written";
    stream.SetError(kUUErrorNone);
    EXPECT_TRUE(stream.Write(data, 5));
    EXPECT_EQ(block[7], 9);
    EXPECT_EQ(stream.Tell(), 8);
}

TEST(UUMemory, SeeksOutsideTheBlockAreRangeErrors) {
    uint8_t block[8] = {};
    struct Case {
        int32_t distance;
        int32_t origin;
        bool good;
        int32_t position; // where Tell finds it after clearing the error
    };
    // A position equal to the size is allowed, as 8 from the start shows; 8 - 2 = 6 is good and 8
    // + 1 = 9 is not. In the last case 8 + INT32_MAX does not fit an int32_t and still has to be
    // refused.
    const Case cases[] = {
        {0, kUUSeekBegin, true, 0},     {8, kUUSeekBegin, true, 8},   {9, kUUSeekBegin, false, 9},
        {-1, kUUSeekBegin, false, -1},  {-2, kUUSeekEnd, true, 6},    {1, kUUSeekEnd, false, 9},
        {INT32_MAX, kUUSeekEnd, false, INT32_MAX},
    };
    for (const Case& c : cases) {
        UUMemory stream(block, 8);
        int32_t position = 12345;
        EXPECT_EQ(stream.Seek(c.distance, c.origin, &position), c.good) << c.distance;
        EXPECT_EQ(position, c.good ? c.position : -1);
        EXPECT_EQ(stream.Error(), c.good ? kUUErrorNone : kUUErrorMemory);
        if (!c.good) {
            stream.SetError(kUUErrorNone);
            uint8_t byte = 0;
            EXPECT_FALSE(stream.Read(&byte, 1)) << "no read from a position outside the block";
        }
    }
}

TEST(FSGrowableMemory, GrowsByWholeStepsAndKeepsTheData) {
    FSGrowableMemory stream(100, 50);
    EXPECT_EQ(stream.Capacity(), 100);
    std::vector<uint8_t> data(260);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<uint8_t>(i * 7);
    }
    ASSERT_TRUE(stream.Write(data.data(), 260));
    // Steps of 50 are added to 100 until 260 bytes fit: 150, 200, 250, 300. The next write needs
    // 320 and gets 350.
    EXPECT_EQ(stream.Capacity(), 300);
    EXPECT_EQ(stream.Size(), 260);
    EXPECT_EQ(std::memcmp(stream.Data(), data.data(), 260), 0);

    ASSERT_TRUE(stream.Write(data.data(), 60));
    EXPECT_EQ(stream.Capacity(), 350) << "growth keeps what was written before";
    EXPECT_EQ(std::memcmp(stream.Data(), data.data(), 260), 0);

    // Writing inside the data does not raise the size.
    ASSERT_TRUE(stream.Seek(10, kUUSeekBegin));
    ASSERT_TRUE(stream.Write(data.data(), 5));
    EXPECT_EQ(stream.Size(), 320);
}

TEST(FSGrowableMemory, ReadPastTheEndDeliversWhatThereIs) {
    FSGrowableMemory stream(16, 16);
    const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(stream.Write(data, 6));
    ASSERT_TRUE(stream.Seek(2, kUUSeekBegin));
    uint8_t buffer[10];
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_FALSE(stream.Read(buffer, 10));
    EXPECT_EQ(stream.Error(), kUUErrorMemory);
    // Unlike UUMemory, this stream copies the 4 bytes between position 2 and size 6 before it
    // reports the error; the fifth buffer byte stays as it was.
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 5), (std::vector<uint8_t>{3, 4, 5, 6, 0xAA}));
}

TEST(FSGrowableMemory, OwnSixteenBitErrorWordAndSeekBeyondTheData) {
    FSGrowableMemory stream(8, 8);
    stream.SetError(-1);
    EXPECT_EQ(stream.Error(), -1) << "read back sign-extended";
    stream.SetError(kUUErrorNone);

    const uint8_t data[4] = {};
    ASSERT_TRUE(stream.Write(data, 4));
    EXPECT_FALSE(stream.Seek(5, kUUSeekBegin)) << "beyond the data size, not the capacity";
    EXPECT_EQ(stream.Error(), kUUErrorMemory);
    EXPECT_EQ(stream.Position(), 5) << "the position still moves";
    stream.SetError(kUUErrorNone);
    // Writing at 5 would leave byte 4, inside the new size, without a value.
    EXPECT_FALSE(stream.Write(data, 1)) << "never writes past a gap";
    EXPECT_EQ(stream.Size(), 4);
}

TEST(FSGrowableMemory, StepOfZeroGrowsToWhatIsNeeded) {
    FSGrowableMemory stream(0, 0);
    const uint8_t data[10] = {};
    ASSERT_TRUE(stream.Write(data, 10));
    // With no step to round to, the block grows to the exact need: 10, then 11.
    EXPECT_EQ(stream.Capacity(), 10);
    ASSERT_TRUE(stream.Write(data, 1));
    EXPECT_EQ(stream.Capacity(), 11);
}

TEST(FSGrowableMemory, ClearKeepsTheBlockAndReadFromFillsIt) {
    FSGrowableMemory stream(4, 4);
    const uint8_t data[7] = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(stream.Write(data, 7));
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_EQ(stream.Position(), 0);
    EXPECT_EQ(stream.Capacity(), 8);

    uint8_t source[5] = {10, 11, 12, 13, 14};
    UUMemory other(source, 5);
    EXPECT_TRUE(stream.ReadFrom(other, 3));
    EXPECT_EQ(stream.Size(), 3);
    EXPECT_EQ(stream.Data()[2], 12);
    // Two of the 5 source bytes are left and UUMemory hands out neither, so nothing is appended.
    // The error belongs to other, and stream stays good.
    EXPECT_FALSE(stream.ReadFrom(other, 3)) << "the other stream's state";
    EXPECT_EQ(other.Error(), kUUErrorMemory);
    EXPECT_TRUE(stream.IsGood());
    EXPECT_EQ(stream.Size(), 3);
}

TEST(FSVoid, MeasuresWithoutKeeping) {
    FSVoid stream;
    const uint8_t data[100] = {};
    ASSERT_TRUE(stream.Write(data, 100));
    ASSERT_TRUE(stream.WriteLongs(data, 5));
    // 100 bytes and 5 longs of 4 bytes each.
    EXPECT_EQ(stream.Size(), 120);
    EXPECT_EQ(stream.Tell(), 120);

    ASSERT_TRUE(stream.Seek(-20, kUUSeekEnd));
    uint8_t buffer[30];
    std::memset(buffer, 0xAA, sizeof buffer);
    EXPECT_TRUE(stream.Read(buffer, 20));
    EXPECT_EQ(buffer[0], 0xAA) << "no data produced";
    EXPECT_FALSE(stream.Read(buffer, 1));
    EXPECT_EQ(stream.Error(), kUUErrorMemory);
    // The failed read still moves the position past 120, unlike a refused read of UUMemory. Tell
    // therefore gives -1 both while the error is set and after it is cleared.
    EXPECT_EQ(stream.Tell(), -1);
    stream.SetError(kUUErrorNone);
    EXPECT_EQ(stream.Tell(), -1) << "the position passed the size";
}

} // namespace
