/*
 * Checks the binary stream layer: byte order, the shared error word, normalised booleans, packed
 * points, skipping and record arrays. Most tests fill a byte vector or a growable memory stream,
 * run typed reads or writes over it and compare values or raw bytes. An error stays in the stream
 * until it is cleared, and reads made meanwhile fail without touching their destinations. The
 * expected values assume a little-endian host, on which data marked 'I' is taken as it stands and
 * data marked 'M' is swapped.
 */
#include "foundation/UUStream.h"

#include "foundation/UUMemory.h"
#include "foundation/UURecordArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Two 32-bit coordinates in memory, while the packed form in a stream takes 16 bits for each, so a
// point occupies 4 bytes there.
struct Point {
    int32_t x;
    int32_t y;
};

// A plain reader over bytes, with its own error word: exercises what
// UUReader does for streams that cannot seek.
class ByteReader : public UUReader {
public:
    explicit ByteReader(std::vector<uint8_t> bytes) : fBytes(std::move(bytes)) {}
    int32_t Error() const override { return fError; }
    void SetError(int32_t error) override { fError = error; }
    // Delivers either all n bytes or none: the length is checked before the copy, so a read past
    // the end sets the end-of-file error and leaves both buffer and position as they were. After
    // an error, reads are refused until the error is cleared.
    bool Read(void* buffer, int32_t n) override {
        if (!IsGood()) {
            return false;
        }
        if (fPosition + static_cast<size_t>(n) > fBytes.size()) {
            SetError(kUUErrorHandleEOF);
            return false;
        }
        std::memcpy(buffer, fBytes.data() + fPosition, static_cast<size_t>(n));
        fPosition += static_cast<size_t>(n);
        return true;
    }

private:
    std::vector<uint8_t> fBytes;
    size_t fPosition = 0;
    int32_t fError = kUUErrorNone;
};

TEST(UUReader, ByteOrderMarkDecidesSwapping) {
    struct Case {
        uint8_t mark;
        uint16_t shortValue;
        uint32_t longValue;
        uint64_t doubleLongValue;
    };
    // Both rows read the same data bytes. 12 34 is 0x1234 after the 'M' mark and 0x3412 after the
    // 'I' mark.
    const Case cases[] = {
        {'M', 0x1234, 0x12345678u, 0x123456789ABCDEF0ull},
        {'I', 0x3412, 0x78563412u, 0xF0DEBC9A78563412ull},
    };
    for (const Case& c : cases) {
        // Two mark bytes, then 2, 4 and 8 bytes for the three reads below, 16 in all. The reads
        // must keep this order.
        std::vector<uint8_t> bytes = {c.mark, c.mark, 0x12, 0x34, 0x12, 0x34, 0x56, 0x78,
                                      0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
        UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        uint16_t s = 0;
        uint32_t l = 0;
        uint64_t d = 0;
        EXPECT_TRUE(stream.ReadByteOrder());
        EXPECT_EQ(stream.SwapBytes(), c.mark == 'M');
        EXPECT_TRUE(stream.ReadShorts(&s, 1));
        EXPECT_TRUE(stream.ReadLongs(&l, 1));
        EXPECT_TRUE(stream.ReadDoubleLongs(&d, 1));
        EXPECT_EQ(s, c.shortValue) << c.mark;
        EXPECT_EQ(l, c.longValue) << c.mark;
        EXPECT_EQ(d, c.doubleLongValue) << c.mark;
    }
}

TEST(UUReader, BadMarkSetsElevenAndLaterReadsLeaveDestinationsAlone) {
    // The two mark bytes differ, so neither byte order is valid. Twelve more bytes follow, so none
    // of the reads below could fail for lack of data, and the error alone must stop them.
    std::vector<uint8_t> bytes = {'I', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    EXPECT_FALSE(stream.ReadByteOrder());
    EXPECT_EQ(stream.Error(), kUUErrorBadFormat);

    uint8_t raw[2] = {0xAA, 0xAA};
    uint16_t s = 0xAAAA;
    uint32_t l = 0xAAAAAAAAu;
    uint64_t d = 0xAAAAAAAAAAAAAAAAull;
    uint8_t flags[2] = {0xAA, 0xAA};
    Point point = {77, 88};
    EXPECT_FALSE(stream.ReadBytes(raw, 2));
    EXPECT_FALSE(stream.ReadShorts(&s, 1));
    EXPECT_FALSE(stream.ReadLongs(&l, 1));
    EXPECT_FALSE(stream.ReadDoubleLongs(&d, 1));
    EXPECT_FALSE(stream.ReadBooleans(flags, 2));
    EXPECT_FALSE(UUReadPackedPoints(stream, &point, 1));
    EXPECT_EQ(raw[0], 0xAA);
    EXPECT_EQ(s, 0xAAAA);
    EXPECT_EQ(l, 0xAAAAAAAAu);
    EXPECT_EQ(d, 0xAAAAAAAAAAAAAAAAull);
    EXPECT_EQ(flags[0], 0xAA);
    EXPECT_EQ(point.x, 77);
    EXPECT_EQ(stream.Error(), kUUErrorBadFormat) << "the first error stays";
    EXPECT_EQ(stream.Tell(), -1) << "Tell on a stream in error";

    stream.SetError(kUUErrorNone);
    // The position is 2 because the bad mark was consumed and the refused reads moved nothing.
    EXPECT_EQ(stream.Tell(), 2) << "clearing the word lets the stream go on";
}

TEST(UUReader, BooleansAreNormalisedAcrossChunks) {
    std::vector<uint8_t> bytes(250);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Repeats 0, 1, 2, 255. Zero must stay 0 and the other three must become 1; the 0xAA
        // filling below reveals a flag that was never written.
        bytes[i] = static_cast<uint8_t>(i % 4 == 0 ? 0 : (i % 4 == 1 ? 1 : (i % 4 == 2 ? 2 : 255)));
    }
    UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    std::vector<uint8_t> flags(250, 0xAA);
    ASSERT_TRUE(stream.ReadBooleans(flags.data(), 250));
    for (size_t i = 0; i < flags.size(); ++i) {
        EXPECT_EQ(flags[i], i % 4 == 0 ? 0 : 1) << i;
    }
}

TEST(UUReader, PackedPointsAreSignExtendedHalves) {
    // Low half 1, high half all bits set: the point (1, -1).
    const uint8_t bytes[] = {0x01, 0x00, 0xFF, 0xFF};
    UUMemory stream(const_cast<uint8_t*>(bytes), 4);
    Point point = {0, 0};
    ASSERT_TRUE(UUReadPackedPoints(stream, &point, 1));
    EXPECT_EQ(point.x, 1);
    EXPECT_EQ(point.y, -1);
}

TEST(UUReader, PackedPointsRoundTripInChunks) {
    std::vector<Point> points(230);
    for (size_t i = 0; i < points.size(); ++i) {
        // x runs from -115 to 114 and y from 32767 down to -31353 (32767 - 229 * 280), so both fit
        // in 16 signed bits and survive packing, with negative values and the upper limit
        // included.
        points[i] = {static_cast<int32_t>(i) - 115, 32767 - static_cast<int32_t>(i) * 280};
    }
    FSGrowableMemory stream(16, 16);
    // The pair functions count pairs: 115 pairs are 230 points, or 920 bytes.
    ASSERT_TRUE(UUWritePackedPointPairs(stream, points.data(), 115));
    EXPECT_EQ(stream.Size(), 230 * 4);
    // y lands in the high half, little-endian.
    EXPECT_EQ(stream.Data()[0], static_cast<uint8_t>(-115 & 0xFF));
    // The first y is 32767, or 0x7FFF, so its low byte FF comes before 7F.
    EXPECT_EQ(stream.Data()[2], 0xFF);
    EXPECT_EQ(stream.Data()[3], 0x7F);

    ASSERT_TRUE(stream.Seek(0, kUUSeekBegin));
    std::vector<Point> back(230, Point{0, 0});
    ASSERT_TRUE(UUReadPackedPointPairs(stream, back.data(), 115));
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(back[i].x, points[i].x) << i;
        EXPECT_EQ(back[i].y, static_cast<int16_t>(points[i].y)) << i;
    }
}

TEST(UUReader, SkipWithoutSeekingReadsAndDiscards) {
    std::vector<uint8_t> bytes(260);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The value wraps at 256, so byte 257 holds 1.
        bytes[i] = static_cast<uint8_t>(i);
    }
    ByteReader reader(bytes);
    ASSERT_TRUE(reader.Skip(257));
    uint8_t next = 0;
    ASSERT_TRUE(reader.ReadBytes(&next, 1));
    EXPECT_EQ(next, 1); // byte 257
    // 258 of the 260 bytes are used by now, so skipping 5 runs into the end and sets the same
    // error as a read would.
    EXPECT_FALSE(reader.Skip(5));
    EXPECT_EQ(reader.Error(), kUUErrorHandleEOF);
}

TEST(UUWriter, WritesLittleEndianWithIntelMark) {
    FSGrowableMemory stream(4, 4);
    const uint16_t s = 0x1234;
    const uint32_t l = 0x12345678u;
    // The 7 comes out as 7: writing passes flag bytes through, and only reading turns them into 0
    // or 1.
    const uint8_t flags[] = {0, 1, 7};
    ASSERT_TRUE(stream.WriteByteOrder());
    ASSERT_TRUE(stream.WriteShorts(&s, 1));
    ASSERT_TRUE(stream.WriteLongs(&l, 1));
    ASSERT_TRUE(stream.WriteBooleans(flags, 3));
    const std::vector<uint8_t> expected = {'I', 'I', 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0, 1, 7};
    EXPECT_EQ(std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size()), expected);
}

TEST(UURandomAccessStream, OneErrorWordForAllThreeSides) {
    uint8_t block[4] = {};
    UUMemory stream(block, 4);
    // Three base-class views of one object. An error set through one must be seen through the
    // others, and clearing it through the seeker makes the whole stream good again.
    UUReader& reader = stream;
    UUWriter& writer = stream;
    UUSeeker& seeker = stream;
    writer.SetError(kUUErrorWriteFault);
    EXPECT_EQ(reader.Error(), kUUErrorWriteFault);
    EXPECT_EQ(seeker.Error(), kUUErrorWriteFault);
    EXPECT_FALSE(reader.IsGood());
    seeker.SetError(kUUErrorNone);
    EXPECT_TRUE(stream.IsGood());

    EXPECT_TRUE(reader.Skip(3)) << "a random-access stream skips by seeking";
    EXPECT_EQ(seeker.Tell(), 3);
    // From position 3 this would reach 5 in a block of 4 bytes. The failure comes from seeking, so
    // the error is the memory stream's own and not the end-of-file error.
    EXPECT_FALSE(reader.Skip(2));
    EXPECT_EQ(stream.Error(), kUUErrorMemory);
}

// ----------------------------------------------------------------------------

TEST(UURecordArray, StoresWordsThirtyFourAndThirtyThreeExchanged) {
    UURecord record;
    for (int32_t i = 0; i < kUURecordWords; ++i) {
        // Each word carries its own index, so an exchange shows in the value: word 34, which is
        // 1034, must be stored at place 33.
        record.fWords[i] = 1000 + i;
    }
    FSGrowableMemory stream(140, 140);
    ASSERT_TRUE(UUWriteRecordArray(stream, &record, 1));
    ASSERT_EQ(stream.Size(), 140);
    std::vector<int32_t> stored(35);
    std::memcpy(stored.data(), stream.Data(), 140);
    for (int32_t i = 0; i <= 32; ++i) {
        EXPECT_EQ(stored[static_cast<size_t>(i)], 1000 + i);
    }
    EXPECT_EQ(stored[33], 1034);
    EXPECT_EQ(stored[34], 1033);

    ASSERT_TRUE(stream.Seek(0, kUUSeekBegin));
    UURecord back = {};
    ASSERT_TRUE(UUReadRecordArray(stream, &back, 1));
    // The reader undoes the exchange, so the record in memory matches the original again.
    EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);
}

TEST(UURecordArray, SwapsAfterMotorolaMarkAndLeavesCutRecordsAlone) {
    std::vector<uint8_t> bytes = {'M', 'M'};
    for (int32_t i = 0; i < 35; ++i) {
        // Builds the stored order, with 34 before 33, so that after reading each word equals its
        // index. The values are below 256, so in big-endian form only the last of the four bytes
        // is set.
        const int32_t word = i == 33 ? 34 : (i == 34 ? 33 : i);
        bytes.insert(bytes.end(), {0, 0, 0, static_cast<uint8_t>(word)});
    }
    // A record takes 140 bytes, so these 100 are not enough for the second one.
    bytes.insert(bytes.end(), 100, 0x55); // a second record cut short
    UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_TRUE(stream.ReadByteOrder());
    UURecord records[2];
    std::memset(records, 0x11, sizeof records);
    // The call as a whole fails, yet the first record has been delivered complete, swapped and
    // with its two words back in place.
    EXPECT_FALSE(UUReadRecordArray(stream, records, 2));
    for (int32_t i = 0; i < kUURecordWords; ++i) {
        EXPECT_EQ(records[0].fWords[i], i);
    }
    for (int32_t i = 0; i < kUURecordWords; ++i) {
        EXPECT_EQ(records[1].fWords[i], 0x11111111) << "the cut record stays as it was";
    }
}

} // namespace
