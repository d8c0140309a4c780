/*
 * Checks the chunk writer and reader, the compressed-data chunk built on them, and the image block
 * built on both, by comparing real output with bytes assembled by hand and by feeding hand-made
 * bytes to the readers. Expected bytes come from a small builder that knows the layout: three
 * int32 values (identifier, total length, header length), then header fields, then the body.
 * Damaged input is made by patching a good block and reading it through a memory stream. Two
 * results are kept apart throughout: a refusal that leaves the stream good, so the chunk can still
 * be skipped, and damage, which puts an error on the stream.
 */
#include "engine/UUChunkStream.h"

#include "engine/MMBitmap.h"
#include "foundation/ALAllocator.h"
#include "foundation/UUMemory.h"
#include "foundation/tests/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Bytes built by hand from the chunk layout, independent of the writer.
class Bytes {
public:
    // Little-endian unless asked otherwise, which is the order the writer tests compare against.
    explicit Bytes(bool bigEndian = false) : fBigEndian(bigEndian) {}

    Bytes& Long(int32_t value) { return Word(static_cast<uint32_t>(value), 4); }
    Bytes& Short(int16_t value) { return Word(static_cast<uint16_t>(value), 2); }
    Bytes& Byte(uint8_t value) {
        fData.push_back(value);
        return *this;
    }
    Bytes& Append(const std::vector<uint8_t>& bytes) {
        fData.insert(fData.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Both lengths count from the first byte of the identifier, so a chunk with no fields and no
    // body has total 12 and header 12.
    Bytes& Head(int32_t id, int32_t total, int32_t header) { return Long(id).Long(total).Long(header); }
    // Overwrites four bytes that must already be there, low byte first whatever fBigEndian says,
    // so it suits builders made with the default order.
    void PatchLong(size_t offset, int32_t value) {
        for (int i = 0; i < 4; ++i) fData[offset + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    }
    int32_t Size() const { return static_cast<int32_t>(fData.size()); }

    std::vector<uint8_t> fData;

private:
    // Sends out the low `width` bytes of the value. For 0x0102 and width 2 the shifts are 8, 0
    // when big-endian (01 02) and 0, 8 otherwise (02 01). Negative values arrive already converted
    // to unsigned, so the shifts are well defined.
    Bytes& Word(uint32_t value, int width) {
        for (int i = 0; i < width; ++i) {
            const int shift = fBigEndian ? 8 * (width - 1 - i) : 8 * i;
            fData.push_back(static_cast<uint8_t>(value >> shift));
        }
        return *this;
    }
    bool fBigEndian;
};

// Reads in the byte order of the host. The copy through memcpy matters because some offsets used
// below, such as 41 and 53, are not multiples of 4.
int32_t LongAt(const uint8_t* bytes, size_t offset) {
    int32_t value;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

// A zlib stream made by hand (RFC 1950 around one stored deflate block, RFC
// 1951), so that the reader is checked against the format rather than
// against the writer.
std::vector<uint8_t> StoredZlib(const std::vector<uint8_t>& data) {
    // Two bytes of zlib header, then the byte that marks a final, stored block. The header read as
    // one number, 0x7801 = 30721, must be a multiple of 31 (31 * 991), a rule the damage test
    // below breaks.
    std::vector<uint8_t> z = {0x78, 0x01, 0x01};
    // The stored block has a 16-bit length, so the data may hold at most 65535 bytes. The length
    // goes in low byte first, followed by its complement: 300 gives 2C 01 D3 FE.
    const uint16_t n = static_cast<uint16_t>(data.size());
    z.push_back(static_cast<uint8_t>(n));
    z.push_back(static_cast<uint8_t>(n >> 8));
    z.push_back(static_cast<uint8_t>(~n));
    z.push_back(static_cast<uint8_t>(static_cast<uint16_t>(~n) >> 8));
    z.insert(z.end(), data.begin(), data.end());
    // Adler-32: the first sum starts at 1, so empty data has checksum 1 rather than 0.
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = (b << 16) | a;
    // The checksum is stored high byte first, unlike the block length above.
    for (int shift = 24; shift >= 0; shift -= 8) z.push_back(static_cast<uint8_t>(adler >> shift));
    return z;
}

// A compressed-data chunk made by hand around a stored zlib stream.
Bytes CompressedChunk(const std::vector<uint8_t>& data, int32_t byteCount) {
    const std::vector<uint8_t> z = StoredZlib(data);
    Bytes chunk;
    // The header is the 12-byte head plus the byte count, so 16. For 200 data bytes the stream
    // takes 3 + 4 + 200 + 4 = 211 bytes and the total is 227. The byte count is stored as given,
    // with no check against the data.
    chunk.Head(1, 16 + static_cast<int32_t>(z.size()), 16).Long(byteCount).Append(z);
    return chunk;
}

// Multiplying by 13 alone would repeat every 256 bytes, so i >> 8 shifts each block of 256 by one:
// with seed 1, byte 0 is 1 and byte 256 is 2. A block copied to the wrong place therefore shows
// up.
std::vector<uint8_t> Pattern(size_t n, uint8_t seed = 1) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 13 + (i >> 8));
    return bytes;
}

// A stream over a copy of some bytes.
struct Input {
    explicit Input(std::vector<uint8_t> bytes) : fBytes(std::move(bytes)), fStream(fBytes.data(), Size()) {}
    int32_t Size() const { return static_cast<int32_t>(fBytes.size()); }
    int32_t Position() { return fStream.Tell(); }
    // Must stay declared before fStream: members are built in declaration order, and the
    // constructor hands fStream the pointer and size of this vector.
    std::vector<uint8_t> fBytes;
    UUMemory fStream;
};

std::vector<uint8_t> Written(const FSGrowableMemory& stream) {
    return std::vector<uint8_t>(stream.Data(), stream.Data() + stream.Size());
}

} // namespace

// ----------------------------------------------------------------------------
// Writing

TEST(UUChunkWriter, WritesTheHeadLengthsAndNestedChunks) {
    FSGrowableMemory stream(16, 16);
    UUChunkWriter empty;
    empty.Begin(stream, 77);
    empty.BeginData();
    EXPECT_TRUE(empty.End());

    // The outer chunk has one field, so its header is 12 + 4 = 16. The inner one is 12 + 5 = 17
    // and forms the outer body, which makes the outer total 33.
    UUChunkWriter outer;
    outer.Begin(stream, 5);
    const int32_t field = 0x01020304;
    stream.WriteLongs(&field, 1);
    outer.BeginData();
    UUChunkWriter inner;
    inner.Begin(stream, 6);
    inner.BeginData();
    stream.WriteBytes("hello", 5);
    EXPECT_EQ(inner.SizeSoFar(), 17);
    inner.End();
    // Counted from the start of the outer chunk, not of the stream, which is already at 12 + 33 =
    // 45 because of the empty chunk in front.
    EXPECT_EQ(outer.SizeSoFar(), 33);
    outer.End();

    Bytes expected;
    expected.Head(77, 12, 12);
    expected.Head(5, 33, 16).Long(field);
    expected.Head(6, 17, 12).Append({'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(Written(stream), expected.fData);
    // End must leave the position behind the chunk, or the next write would land on top of
    // finished data.
    EXPECT_EQ(stream.Position(), stream.Size());
}

TEST(UUChunkWriter, OneFieldAndFiveBodyBytesMake21And16) {
    FSGrowableMemory stream(16, 16);
    UUChunkWriter chunk;
    chunk.Begin(stream, 3);
    const int32_t field = -9;
    stream.WriteLongs(&field, 1);
    chunk.BeginData();
    stream.WriteBytes("abcde", 5);
    chunk.End();
    // Offset 4 holds the total, 12 + 4 + 5, and offset 8 the header length, 12 + 4.
    EXPECT_EQ(LongAt(stream.Data(), 4), 21);
    EXPECT_EQ(LongAt(stream.Data(), 8), 16);
}

TEST(UUChunkWriter, WithoutBeginDataTheBodyIsEmpty) {
    // Rather than a header length computed from the unset body position.
    FSGrowableMemory stream(16, 16);
    UUChunkWriter chunk;
    chunk.Begin(stream, 3);
    const int32_t fields[2] = {1, 2};
    stream.WriteLongs(fields, 2);
    // Everything written after the head counts as header: 12 + 8 = 20 for both lengths.
    chunk.End();
    EXPECT_EQ(LongAt(stream.Data(), 4), 20);
    EXPECT_EQ(LongAt(stream.Data(), 8), 20);
}

// ----------------------------------------------------------------------------
// Reading headers

TEST(UUChunkReader, HeaderFieldsTakeDefaultsOrFailWhereTheHeaderEnds) {
    struct Case {
        const char* what;
        int32_t storedFieldBytes; // bytes between the head and the body
        int32_t asked;            // int32 fields asked for
        bool good;
        std::vector<int32_t> expected;
    } cases[] = {
        {"one stored, three asked", 4, 3, true, {100, 7, 7}},
        {"three stored, three asked", 12, 3, true, {100, 101, 102}},
        {"three stored, one asked", 12, 1, true, {100}},
        {"none stored", 0, 2, true, {7, 7}},
        {"header ends inside the field", 2, 1, false, {-1}},
        {"header ends inside the second field", 6, 2, false, {-1, -1}},
        {"ragged header, fewer fields asked", 6, 1, true, {100}},
    };
    // A default is taken where a field would start at or past the end of the header. A field that
    // is partly stored is an error instead, while leftover bytes that nobody asks for do no harm.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes;
        const int32_t header = 12 + c.storedFieldBytes;
        bytes.Head(40, header + 3, header);
        // Lays down little-endian int32 values 100, 101, 102: byte 0 is 100, byte 4 is 101, byte 8
        // is 102, and the bytes between are 0. The 2-byte and 6-byte cases cut this sequence
        // inside a value.
        for (int32_t i = 0; i < c.storedFieldBytes; ++i) bytes.Byte(static_cast<uint8_t>(i % 4 == 0 ? 100 + i / 4 : 0));
        bytes.Append({0xB0, 0xB1, 0xB2});
        Input in(bytes.fData);

        UUChunkReader reader;
        ASSERT_TRUE(reader.Begin(in.fStream, 40));
        // The -1 fill shows what a failed read leaves behind. With 6 bytes stored and two fields
        // asked for, even the first, complete field must stay -1.
        std::vector<int32_t> fields(c.asked, -1);
        EXPECT_EQ(reader.ReadHeaderLongs(fields.data(), c.asked, 7), c.good);
        EXPECT_EQ(fields, c.expected);
        if (c.good) {
            // The body is found from the stored header length, not from how far the fields were
            // read. With three fields stored and one read, the stream stands at 16 but the body
            // starts at 24.
            ASSERT_TRUE(reader.SeekData());
            uint8_t first = 0;
            in.fStream.ReadBytes(&first, 1);
            EXPECT_EQ(first, 0xB0);
        } else {
            // The failure lasts: it sets the stream's error and also makes the reader invalid, so
            // the later SeekData fails too.
            EXPECT_EQ(in.fStream.Error(), kUUErrorMemory);
            EXPECT_FALSE(reader.IsValid());
            EXPECT_FALSE(reader.SeekData());
        }
    }
}

TEST(UUChunkReader, EveryFieldTypeReadsInOrderSwappedForMM) {
    for (bool big : {false, true}) {
        SCOPED_TRACE(big ? "MM" : "II");
        Bytes bytes(big);
        // booleans 0, 5; bytes -2, 200; shorts -300, 60000; longs -70000,
        // 4000000000; one double long; then the header ends.
        bytes.Head(9, 0, 0);
        // The field order here must match the order of the reads below, since the reader steps
        // through the header by field size alone. The fields take 4 + 4 + 8 + 8 = 24 bytes, which
        // makes the length 36.
        bytes.Byte(0).Byte(5).Byte(0xFE).Byte(200);
        bytes.Short(-300).Short(static_cast<int16_t>(60000));
        bytes.Long(-70000).Long(static_cast<int32_t>(4000000000u));
        // A double long is swapped as one 8-byte value, so its high half comes first in the
        // big-endian pass and its low half first in the other.
        if (big) {
            bytes.Long(0x01234567).Long(static_cast<int32_t>(0x89ABCDEF));
        } else {
            bytes.Long(static_cast<int32_t>(0x89ABCDEF)).Long(0x01234567);
        }
        const int32_t length = bytes.Size();
        // The real length is known only once the fields are in place. The head is built again in
        // the same byte order and copied over the placeholder, as PatchLong would write it
        // little-endian.
        Bytes head(big);
        head.Head(9, length, length);
        std::memcpy(bytes.fData.data(), head.fData.data(), 12);
        Input in(bytes.fData);
        // Must be set before Begin, because the three values of the head are stored in the same
        // byte order as the fields.
        in.fStream.SetSwapBytes(big);

        UUChunkReader r;
        ASSERT_TRUE(r.Begin(in.fStream, 9));
        EXPECT_EQ(r.TotalLength(), length);
        // Each flag starts as the opposite of the value expected below, so a read that stores
        // nothing is noticed.
        bool flags[3] = {true, false, false};
        char plain = 0;
        int8_t signedByte = 0;
        uint8_t unsignedByte = 0;
        int16_t s = 0;
        uint16_t us = 0;
        int32_t l = 0;
        uint32_t ul = 0;
        int64_t d[2] = {0, 0};
        EXPECT_TRUE(r.ReadHeaderBooleans(flags, 2, false));
        // The destination type decides the sign: byte 0xFE reads as -2 here, while 200 read into
        // an unsigned byte stays 200. The shorts and longs below are paired in the same way.
        EXPECT_TRUE(r.ReadHeaderBytes(&signedByte, 1, 0));
        EXPECT_TRUE(r.ReadHeaderBytes(&unsignedByte, 1, 0));
        EXPECT_TRUE(r.ReadHeaderShorts(&s, 1, 0));
        EXPECT_TRUE(r.ReadHeaderShorts(&us, 1, 0));
        EXPECT_TRUE(r.ReadHeaderLongs(&l, 1, 0));
        EXPECT_TRUE(r.ReadHeaderLongs(&ul, 1, 0));
        // Two are asked for but one is stored. The second is put together from the default halves,
        // low half first in the argument list, giving 0x1122334455667788.
        EXPECT_TRUE(r.ReadHeaderDoubleLongs(d, 2, 0x55667788u, 0x11223344u));
        // Past the header: every kind takes its default.
        EXPECT_TRUE(r.ReadHeaderBooleans(flags + 2, 1, true));
        EXPECT_TRUE(r.ReadHeaderBytes(&plain, 1, 'z'));

        EXPECT_FALSE(flags[0]);
        EXPECT_TRUE(flags[1]);
        EXPECT_TRUE(flags[2]);
        EXPECT_EQ(signedByte, -2);
        EXPECT_EQ(unsignedByte, 200);
        EXPECT_EQ(s, -300);
        EXPECT_EQ(us, 60000);
        EXPECT_EQ(l, -70000);
        EXPECT_EQ(ul, 4000000000u);
        EXPECT_EQ(static_cast<uint64_t>(d[0]), 0x0123456789ABCDEFull);
        EXPECT_EQ(static_cast<uint64_t>(d[1]), 0x1122334455667788ull);
        EXPECT_EQ(plain, 'z');
    }
}

// ----------------------------------------------------------------------------
// Walking and damaged heads

TEST(UUChunkReader, SkipPassesAnyChunkByItsStoredLength) {
    Bytes bytes;
    bytes.Long(0xAAAA); // something before the chunks
    bytes.Head(50, 20, 16).Long(1).Long(2);
    bytes.Head(51, 12, 12);
    Input in(bytes.fData);
    // Starts the walk away from offset 0, so a Skip that took the stored length for an absolute
    // position would fail.
    in.fStream.Seek(4, kUUSeekBegin);

    UUChunkReader first;
    // A mismatch is not an error: the head has been read, so Id and Skip still work, and a caller
    // can look at a chunk and pass over one it does not know.
    EXPECT_FALSE(first.Begin(in.fStream, 99)); // another identifier
    EXPECT_EQ(first.Id(), 50);
    EXPECT_TRUE(in.fStream.IsGood());
    EXPECT_TRUE(first.Skip());
    // Skip counts from the start of the chunk, not from the end of its head, where the stream
    // stands after Begin.
    EXPECT_EQ(in.Position(), 4 + 20);
    UUChunkReader second;
    EXPECT_TRUE(second.Begin(in.fStream, 51));
    EXPECT_TRUE(second.Skip());
    EXPECT_EQ(in.Position(), in.Size());
}

TEST(UUChunkReader, LengthsThatBreakTheLayoutAreDamage) {
    struct Case {
        const char* what;
        int32_t total;
        int32_t header;
    } cases[] = {
        {"total 0", 0, 12},
        {"header below the head", 16, 8},
        {"header 0", 16, 0},
        {"negative total", -12, 12},
        {"header beyond total", 16, 20},
        {"total beyond the stream", 64, 12},
        {"largest total", INT32_MAX, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes;
        // The stream is 16 bytes long: the head and one int32. Each case breaks one of the bounds
        // 12 <= header <= total <= bytes left.
        bytes.Head(1, c.total, c.header).Long(0);
        Input in(bytes.fData);
        // The loop a chunk walker runs ends on damage, never spinning in place.
        int32_t turns = 0;
        // The order of the conditions matters: the count goes up only when another turn really
        // starts, so 1 below means the first turn ended the loop. The limit of 10 keeps a failing
        // reader from hanging the test.
        while (in.fStream.IsGood() && in.Position() < in.Size() && ++turns < 10) {
            UUChunkReader reader;
            // Both results are ignored on purpose. The stream's error alone must stop the loop,
            // since a total of 0 would otherwise leave the position where it was.
            reader.Begin(in.fStream, 1);
            reader.Skip();
        }
        EXPECT_EQ(turns, 1);
        EXPECT_EQ(in.fStream.Error(), kUUErrorMemory);
    }
}

TEST(UUChunkReader, NestedChunksStayInsideTheirParent) {
    struct Case {
        const char* what;
        int32_t innerTotal;
        bool good;
    } cases[] = {
        {"fills the parent", 16, true},
        {"overruns the parent", 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes;
        // The parent covers bytes 0 to 28 and its body starts at 12. An inner total of 16 ends
        // exactly at 28, while 20 ends at 32, inside the sibling.
        bytes.Head(2, 28, 12);
        bytes.Head(3, c.innerTotal, 12).Long(0x11);
        bytes.Head(4, 12, 12); // a sibling after the parent, which the inner chunk would reach into
        Input in(bytes.fData);

        UUChunkReader parent;
        ASSERT_TRUE(parent.Begin(in.fStream, 2));
        parent.SeekData();
        UUChunkReader inner;
        // The stream itself has enough bytes for both cases, so the overrun can be noticed only
        // through the parent passed here.
        EXPECT_EQ(inner.Begin(in.fStream, 3, &parent), c.good);
        inner.Skip();
        parent.Skip();
        EXPECT_EQ(in.fStream.IsGood(), c.good);
        if (c.good) { EXPECT_EQ(in.Position(), 28); }
    }

    // A nested reader begun inside the parent's header is damage too.
    Bytes bytes;
    // The parent's header fills all its 28 bytes, so its body is empty. The inner chunk at 12 to
    // 28 lies within the parent's total and still fails, because it starts before the body.
    bytes.Head(2, 28, 28).Head(3, 16, 12).Long(0);
    Input in(bytes.fData);
    UUChunkReader parent;
    ASSERT_TRUE(parent.Begin(in.fStream, 2));
    UUChunkReader inner;
    EXPECT_FALSE(inner.Begin(in.fStream, 3, &parent));
    EXPECT_EQ(in.fStream.Error(), kUUErrorMemory);
}

TEST(UUChunkReader, ACutHeadIsAStreamError) {
    Bytes bytes;
    // Two of the three head values: 8 bytes where 12 are needed. With no complete head there is no
    // length to trust, so Skip fails as well.
    bytes.Long(1).Long(12);
    Input in(bytes.fData);
    UUChunkReader reader;
    EXPECT_FALSE(reader.Begin(in.fStream, 1));
    EXPECT_FALSE(in.fStream.IsGood());
    EXPECT_FALSE(reader.Skip());
}

// ----------------------------------------------------------------------------
// Compressed-data chunks

TEST(UUCompressedChunk, RoundTripsOneShotAndIncremental) {
    // Size 0 checks that a valid empty stream is written even though the loop below then writes no
    // block, and that a zero-length Write is accepted, for which data() may be null.
    for (size_t size : {size_t{0}, size_t{1}, size_t{1024}, size_t{5000}, size_t{100000}}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> data = Pattern(size);
        FSGrowableMemory stream(64, 4096);
        // Puts four bytes in front so that neither chunk starts at offset 0.
        const int32_t before = 0x0BADF00D;
        stream.WriteLongs(&before, 1);

        UUCompressedChunkWriter oneShot;
        oneShot.Begin(stream);
        EXPECT_TRUE(oneShot.Write(data.data(), static_cast<int32_t>(size)));
        EXPECT_TRUE(oneShot.End());

        // The second way of writing needs this order: Begin, StartStream, any number of WriteBlock
        // calls, FinishStream, End. Write does the middle three in one call.
        UUCompressedChunkWriter incremental;
        incremental.Begin(stream);
        ASSERT_TRUE(incremental.StartStream());
        // 777 does not divide the larger sizes, so the last block is shorter: 5000 bytes go out as
        // six blocks of 777 and one of 338.
        for (size_t at = 0; at < size; at += 777)
            EXPECT_TRUE(incremental.WriteBlock(data.data() + at, static_cast<int32_t>(std::min<size_t>(777, size - at))));
        EXPECT_TRUE(incremental.FinishStream());
        EXPECT_TRUE(incremental.End());
        ASSERT_TRUE(stream.IsGood());

        UUMemory in(const_cast<uint8_t*>(stream.Data()), stream.Size());
        in.Seek(4, kUUSeekBegin);
        // Both chunks must read back alike. The second Begin works only if the Skip before it
        // landed exactly on the next head.
        for (int i = 0; i < 2; ++i) {
            UUCompressedChunkReader reader;
            ASSERT_TRUE(reader.Begin(in));
            EXPECT_EQ(reader.ByteCount(), static_cast<int32_t>(size));
            EXPECT_EQ(reader.Chunk().HeaderLength(), 16);
            // Eight spare bytes give Inflate more room than it needs, so it is the stored byte
            // count that has to stop it, and the 0xEE fill shows a byte written too far.
            std::vector<uint8_t> back(size + 8, 0xEE);
            EXPECT_TRUE(reader.Inflate(back.data(), static_cast<int32_t>(back.size())));
            EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
            EXPECT_EQ(back[size], 0xEE); // nothing beyond the byte count
            EXPECT_TRUE(reader.Skip());
        }
        EXPECT_EQ(in.Tell(), stream.Size());
    }
}

TEST(UUCompressedChunk, ReadsAStreamMadeByHand) {
    const std::vector<uint8_t> data = Pattern(300);
    Bytes bytes = CompressedChunk(data, 300);
    bytes.Head(8, 12, 12); // a sibling
    Input in(bytes.fData);
    UUCompressedChunkReader reader;
    ASSERT_TRUE(reader.Begin(in.fStream));
    std::vector<uint8_t> back(300);
    EXPECT_TRUE(reader.Inflate(back.data(), 300));
    EXPECT_EQ(back, data);
    // Reaches the sibling's head wherever Inflate stopped reading.
    reader.Skip();
    UUChunkReader sibling;
    EXPECT_TRUE(sibling.Begin(in.fStream, 8));

    // A header written without the byte count reads as 0 bytes.
    Bytes noCount;
    const std::vector<uint8_t> z = StoredZlib({});
    // The empty stream is 3 + 4 + 4 = 11 bytes, so the total is 23. With a header of 12 the count
    // lies past the header and takes its default.
    noCount.Head(1, 12 + static_cast<int32_t>(z.size()), 12).Append(z);
    Input empty(noCount.fData);
    UUCompressedChunkReader zero;
    ASSERT_TRUE(zero.Begin(empty.fStream));
    EXPECT_EQ(zero.ByteCount(), 0);
    // A null destination is accepted here because there is nothing to store.
    EXPECT_TRUE(zero.Inflate(nullptr, 0));
}

TEST(UUCompressedChunk, DamagedDataIsRefusedWithinTheChunk) {
    const std::vector<uint8_t> data = Pattern(200);
    const Bytes good = CompressedChunk(data, 200);
    const size_t body = 16;
    struct Case {
        const char* what;
        int32_t byteCount;
        // 0 can stand for no change because offset 0 belongs to the identifier, which these cases
        // leave alone.
        size_t flipOffset; // 0: none
        int32_t cutFromTotal;
    } cases[] = {
        {"byte count too large", 201, 0, 0},
        {"byte count too small", 199, 0, 0},
        {"negative byte count", -1, 0, 0},
        {"zlib header", 200, body, 0},
        {"block length", 200, body + 3, 0},
        {"data (checksum)", 200, body + 50, 0},
        {"checksum", 200, good.fData.size() - 1, 0},
        // The trailer still follows in the stream but lies outside the chunk.
        {"chunk cut before the checksum", 200, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = good;
        bytes.PatchLong(12, c.byteCount);
        // In the zlib header this turns 0x78 into 0x38, and 0x3801 is no multiple of 31. In the
        // block length it turns 0xC8 into 0x88, which no longer matches its complement. A flipped
        // data byte still decodes, and only the checksum gives it away.
        if (c.flipOffset != 0) bytes.fData[c.flipOffset] ^= 0x40;
        // The cut case stores 223 instead of 227 but leaves the bytes in the stream, so a reader
        // bounded by the stream rather than by the chunk would wrongly succeed.
        bytes.PatchLong(4, good.Size() - c.cutFromTotal);
        Input in(bytes.fData);
        std::vector<uint8_t> back(256, 0xEE);
        UUCompressedChunkReader reader;
        // Damage may be noticed in Begin or only in Inflate. Either way the reader ends up invalid
        // and the stream carries the error.
        if (reader.Begin(in.fStream)) { EXPECT_FALSE(reader.Inflate(back.data(), 256)); }
        EXPECT_FALSE(reader.IsValid());
        EXPECT_EQ(in.fStream.Error(), kUUErrorMemory);
        // Starts at 201 because the largest byte count tried is 201, so bytes 0 to 200 may be
        // filled before the damage is found.
        for (size_t i = 201; i < back.size(); ++i) ASSERT_EQ(back[i], 0xEE) << i;
    }
}

TEST(UUCompressedChunk, AnotherChunkIsOnlySkipped) {
    // Its first header field would be a negative byte count.
    Bytes bytes;
    bytes.Head(2, 20, 16).Long(-5).Long(0);
    Input in(bytes.fData);
    UUCompressedChunkReader reader;
    // The byte count must not be read once the identifier differs, or -5 would put an error on a
    // healthy stream.
    EXPECT_FALSE(reader.Begin(in.fStream));
    EXPECT_TRUE(in.fStream.IsGood());
    uint8_t back[4];
    EXPECT_FALSE(reader.Inflate(back, 4));
    EXPECT_TRUE(reader.Skip());
    EXPECT_EQ(in.Position(), 20);
}

TEST(UUCompressedChunk, TooLittleRoomFailsWithoutDamage) {
    Input in(CompressedChunk(Pattern(100), 100).fData);
    UUCompressedChunkReader reader;
    ASSERT_TRUE(reader.Begin(in.fStream));
    uint8_t back[99];
    // One byte short of the stored count. That is the caller's shortage, not bad data, so the
    // reader fails but the stream stays good and the chunk can still be skipped.
    EXPECT_FALSE(reader.Inflate(back, 99));
    EXPECT_FALSE(reader.IsValid());
    EXPECT_TRUE(in.fStream.IsGood());
    EXPECT_TRUE(reader.Skip());
    EXPECT_EQ(in.Position(), in.Size());
}

TEST(UUCompressedChunk, CodecMemoryComesFromTheEngineAllocator) {
    const std::vector<uint8_t> data = Pattern(4000);
    CountingAllocator allocator;
    {
        // The inner scope destroys writer, reader and stream before the live count is checked, so
        // memory held until destruction is not taken for a leak.
        FSGrowableMemory stream(64, 4096);
        UUCompressedChunkWriter writer(&allocator);
        writer.Begin(stream);
        EXPECT_TRUE(writer.Write(data.data(), 4000));
        writer.End();
        EXPECT_GT(allocator.fAllocations, 0);
        // Remembered so that the check after Inflate counts the reader's own allocations and not
        // the writer's.
        const int32_t written = allocator.fAllocations;
        UUMemory in(const_cast<uint8_t*>(stream.Data()), stream.Size());
        UUCompressedChunkReader reader(&allocator);
        ASSERT_TRUE(reader.Begin(in));
        std::vector<uint8_t> back(4000);
        EXPECT_TRUE(reader.Inflate(back.data(), 4000));
        EXPECT_GT(allocator.fAllocations, written);
    }
    EXPECT_EQ(allocator.Live(), 0);

    // Without memory for the codec: false, and the stream says so.
    allocator.fRefuse = true;
    FSGrowableMemory stream(64, 4096);
    UUCompressedChunkWriter writer(&allocator);
    writer.Begin(stream);
    EXPECT_FALSE(writer.Write(data.data(), 4000));
    EXPECT_FALSE(writer.End());
    EXPECT_EQ(stream.Error(), kUUErrorMemory);
    UUCompressedChunkWriter incremental(&allocator);
    // A fresh stream, because the first one already carries the error and would hide whether
    // StartStream sets it.
    FSGrowableMemory other(64, 4096);
    incremental.Begin(other);
    EXPECT_FALSE(incremental.StartStream());
    EXPECT_EQ(other.Error(), kUUErrorMemory);

    Input in(CompressedChunk(Pattern(10), 10).fData);
    UUCompressedChunkReader reader(&allocator);
    // Begin still succeeds with the refusing allocator. Codec memory is first needed in Inflate,
    // which then fails.
    ASSERT_TRUE(reader.Begin(in.fStream));
    uint8_t back[10];
    EXPECT_FALSE(reader.Inflate(back, 10));
    EXPECT_FALSE(reader.IsValid());
}

TEST(UUCompressedChunk, AnUnfinishedStreamFailsTheWriter) {
    FSGrowableMemory stream(64, 4096);
    UUCompressedChunkWriter writer;
    writer.Begin(stream);
    ASSERT_TRUE(writer.StartStream());
    const std::vector<uint8_t> data = Pattern(3000);
    EXPECT_TRUE(writer.WriteBlock(data.data(), 3000));
    // FinishStream was left out, so the compressed data has no proper end. End must report that
    // and mark the stream, even though each earlier call succeeded.
    EXPECT_FALSE(writer.End());
    EXPECT_EQ(stream.Error(), kUUErrorMemory);
}

// ----------------------------------------------------------------------------
// Image blocks

namespace {

// Fills whole rows, padding included, with the bytes seed, seed + 31 and so on. The result is
// unset if the bitmap could not be made. The byte count is 64-bit so that stride times height
// cannot overflow.
UUOwned<MMRotatableBitmapWithPixels> MakeFilled(const UUBox& box, int32_t depth, uint8_t seed) {
    UUOwned<MMRotatableBitmapWithPixels> bitmap = MMMakeRotatableBitmap(box, depth, nullptr);
    if (bitmap.IsSet()) {
        const int64_t bytes = int64_t{bitmap->fRowStride} * (box.fBottom - box.fTop);
        for (int64_t i = 0; i < bytes; ++i) bitmap->fPixelBase[i] = static_cast<uint8_t>(seed + i * 31);
    }
    return bitmap;
}

// Takes the size from the first bitmap alone, so both must have the same box and stride, with rows
// running downward. Row padding is compared too.
bool SamePixels(const MMBitmap& a, const MMBitmap& b) {
    const int64_t bytes = int64_t{a.fRowStride} * (a.fBounds.fBottom - a.fBounds.fTop);
    return std::memcmp(a.fPixelBase, b.fPixelBase, static_cast<size_t>(bytes)) == 0;
}

// An image block made by hand: chunk 12, the eight fields, a stored zlib
// chunk of the given pixels.
Bytes ImageBlockByHand(const UUBox& box, int32_t depth, int32_t rowStride, uint8_t squareTurn,
                       const std::vector<uint8_t>& pixels) {
    const int32_t bits = depth == 0 ? 8 : depth == 1 ? 32 : 24;
    const Bytes inner = CompressedChunk(pixels, static_cast<int32_t>(pixels.size()));
    Bytes block;
    // The header is 12 for the head, 7 * 4 for the int32 fields and 1 for the square turn: 41. The
    // pixels' chunk therefore starts at the odd offset 41.
    block.Head(12, 41 + inner.Size(), 41);
    block.Long(bits).Long(bits / 8).Long(depth).Long(0);
    // Top goes in the high half and left in the low half. Without the mask a negative left would
    // spread its sign bits over the top. For left -1 and top -2 the word is 0xFFFEFFFF.
    block.Long(static_cast<int32_t>((static_cast<uint32_t>(box.fTop) << 16) | (box.fLeft & 0xFFFF)));
    block.Long(static_cast<int32_t>((static_cast<uint32_t>(box.fBottom) << 16) | (box.fRight & 0xFFFF)));
    block.Long(rowStride).Byte(squareTurn).Append(inner.fData);
    return block;
}

} // namespace

TEST(MMImageBlock, TwoByTwoStoresSixteenBytesAndReadsBack) {
    UUOwned<MMRotatableBitmapWithPixels> source = MakeFilled(UUBox(0, 0, 2, 2), kMMDepth32, 3);
    ASSERT_TRUE(source.IsSet());
    ASSERT_EQ(source->fRowStride, 8);
    source->fTransferMode = kMMTransferKeyed;
    FSGrowableMemory stream(64, 1024);
    ASSERT_TRUE(MMWriteImageBlock(stream, *source));

    const uint8_t* bytes = stream.Data();
    EXPECT_EQ(LongAt(bytes, 0), 12);
    EXPECT_EQ(LongAt(bytes, 4), stream.Size());
    EXPECT_EQ(LongAt(bytes, 8), 41);
    EXPECT_EQ(LongAt(bytes, 12), 32);
    EXPECT_EQ(LongAt(bytes, 16), 4);
    EXPECT_EQ(LongAt(bytes, 20), kMMDepth32);
    EXPECT_EQ(LongAt(bytes, 24), kMMTransferKeyed);
    EXPECT_EQ(LongAt(bytes, 36), 8);
    EXPECT_EQ(bytes[40], source->fSquareTurn);
    // The inner head starts where the 41-byte header ends, and its byte count follows 12 bytes
    // later, at 53.
    EXPECT_EQ(LongAt(bytes, 41), 1);  // the compressed-data chunk
    EXPECT_EQ(LongAt(bytes, 53), 16); // its byte count

    UUOwned<MMRotatableBitmapWithPixels> back = MMMakeRotatableBitmap(UUBox(0, 0, 2, 2), kMMDepth32, nullptr);
    // Cleared so that matching pixels can only have come from the block.
    std::memset(back->fPixelBase, 0, 16);
    UUMemory in(const_cast<uint8_t*>(stream.Data()), stream.Size());
    EXPECT_TRUE(MMReadImageBlock(in, *back));
    EXPECT_TRUE(SamePixels(*source, *back));
    // The transfer mode is taken over from the block, whereas box, depth, stride and square turn
    // have to match the bitmap already, as the refusals below show.
    EXPECT_EQ(back->fTransferMode, kMMTransferKeyed);
    EXPECT_EQ(in.Tell(), stream.Size());
}

TEST(MMImageBlock, PointWordsHoldSixteenBitHalves) {
    const UUBox box(-3, 5, 10, 20);
    for (int32_t depth : {kMMDepth8, kMMDepth32, kMMDepth24}) {
        SCOPED_TRACE(depth);
        UUOwned<MMRotatableBitmapWithPixels> source = MakeFilled(box, depth, 9);
        FSGrowableMemory stream(64, 1024);
        ASSERT_TRUE(MMWriteImageBlock(stream, *source));
        // For this box the words are 0x0005FFFD and 0x0014000A. The casts to int16_t bring back
        // the sign, so 0xFFFD reads as -3.
        const uint32_t topLeft = static_cast<uint32_t>(LongAt(stream.Data(), 28));
        const uint32_t bottomRight = static_cast<uint32_t>(LongAt(stream.Data(), 32));
        EXPECT_EQ(static_cast<int16_t>(topLeft & 0xFFFF), -3);
        EXPECT_EQ(static_cast<int16_t>(topLeft >> 16), 5);
        EXPECT_EQ(static_cast<int16_t>(bottomRight & 0xFFFF), 10);
        EXPECT_EQ(static_cast<int16_t>(bottomRight >> 16), 20);

        UUOwned<MMRotatableBitmapWithPixels> back = MMMakeRotatableBitmap(box, depth, nullptr);
        UUMemory in(const_cast<uint8_t*>(stream.Data()), stream.Size());
        EXPECT_TRUE(MMReadImageBlock(in, *back));
        EXPECT_EQ(back->fBounds, box);
        EXPECT_TRUE(SamePixels(*source, *back));
    }
}

TEST(MMImageBlock, ReadsABlockMadeByHand) {
    const UUBox box(-1, -2, 2, 0); // 3 x 2, 8 bits: rows of 4 bytes
    const std::vector<uint8_t> pixels = Pattern(8, 40);
    UUOwned<MMRotatableBitmapWithPixels> bitmap = MMMakeRotatableBitmap(box, kMMDepth8, nullptr);
    ASSERT_TRUE(bitmap.IsSet());
    // The square turn is copied from the bitmap that will receive the pixels, because a block with
    // another one is refused.
    Input in(ImageBlockByHand(box, kMMDepth8, 4, bitmap->fSquareTurn, pixels).fData);
    EXPECT_TRUE(MMReadImageBlock(in.fStream, *bitmap));
    EXPECT_EQ(std::vector<uint8_t>(bitmap->fPixelBase, bitmap->fPixelBase + 8), pixels);
    EXPECT_EQ(in.Position(), in.Size());
}

TEST(MMImageBlock, DamagedBlocksAreRefusedWithoutWritingOutsideTheBitmap) {
    const UUBox box(0, 0, 3, 2);
    UUOwned<MMRotatableBitmapWithPixels> model = MMMakeRotatableBitmap(box, kMMDepth8, nullptr);
    // Taken from a bitmap made with the same box and depth as the targets, so that in the other
    // cases the square turn matches and is not the cause of the refusal.
    const uint8_t turn = model->fSquareTurn;
    const std::vector<uint8_t> pixels = Pattern(8, 40);
    struct Case {
        const char* what;
        Bytes bytes;
        bool streamGood; // the stream stays good (refused, not damaged)
    };
    std::vector<Case> cases;
    cases.push_back({"another chunk", Bytes().Head(13, 12, 12), true});
    {
        Bytes b = ImageBlockByHand(box, kMMDepth8, 4, turn, pixels);
        b.PatchLong(8, 40); // the stored header ends inside the square-turn byte
        cases.push_back({"header too short", b, false});
    }
    // From here the pixel count follows the altered header, as in 3 rows of 4 = 12 bytes or 2 rows
    // of 12 = 24. The inner chunk is sound, and the mismatch with the bitmap alone must cause the
    // refusal.
    cases.push_back({"another box", ImageBlockByHand(UUBox(0, 0, 3, 3), kMMDepth8, 4, turn, Pattern(12)), false});
    cases.push_back({"another depth", ImageBlockByHand(box, kMMDepth32, 12, turn, Pattern(24)), false});
    cases.push_back({"row stride too short", ImageBlockByHand(box, kMMDepth8, 2, turn, Pattern(4)), false});
    cases.push_back({"negative row stride", ImageBlockByHand(box, kMMDepth8, -4, turn, pixels), false});
    cases.push_back({"another square turn", ImageBlockByHand(box, kMMDepth8, 4, turn ^ 1, pixels), false});
    // The target has room for 8 bytes. Unlike a plain Inflate with too little room, this counts as
    // damage to the stream, since the block contradicts its own box and stride.
    cases.push_back({"more pixels than the block", ImageBlockByHand(box, kMMDepth8, 4, turn, Pattern(4000)), false});
    {
        Bytes b = ImageBlockByHand(box, kMMDepth8, 4, turn, pixels);
        // The inner body starts at 41 + 16 = 57 and its first 7 bytes are zlib and block headers,
        // so offset 67 is the fourth pixel byte.
        b.fData[41 + 16 + 10] ^= 0xFF; // a stored pixel: the checksum fails
        cases.push_back({"corrupt pixels", b, false});
    }
    {
        Bytes b = ImageBlockByHand(box, kMMDepth8, 4, turn, pixels);
        b.PatchLong(41 + 4, 1000); // the pixels' chunk overruns the block
        cases.push_back({"inner chunk overruns", b, false});
    }
    {
        Bytes b = ImageBlockByHand(box, kMMDepth8, 4, turn, pixels);
        b.PatchLong(41, 2); // not a compressed-data chunk
        cases.push_back({"inner chunk of another kind", b, true});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        UUOwned<MMRotatableBitmapWithPixels> bitmap = MMMakeRotatableBitmap(box, kMMDepth8, nullptr);
        // Keeps the MMBitmap fields for comparison. The pixel contents are not compared, so after
        // a refusal nothing is promised about them.
        const MMBitmap before = *bitmap;
        Input in(c.bytes.fData);
        EXPECT_FALSE(MMReadImageBlock(in.fStream, *bitmap));
        EXPECT_EQ(in.fStream.IsGood(), c.streamGood);
        // A block refused without damage is still passed over completely, so a caller can go on
        // with the next chunk.
        if (c.streamGood) { EXPECT_EQ(in.Position(), in.Size()); }
        EXPECT_EQ(bitmap->fBounds, before.fBounds);
        EXPECT_EQ(bitmap->fRowStride, before.fRowStride);
        EXPECT_EQ(bitmap->fDepthCode, before.fDepthCode);
        EXPECT_EQ(bitmap->fTransferMode, before.fTransferMode);
    }
}

TEST(MMImageBlock, OnlyWritableBitmapsAreWritten) {
    // The right edge 32770 does not fit a signed 16-bit half and would read back as -32766.
    UUOwned<MMRotatableBitmapWithPixels> wide = MakeFilled(UUBox(32760, 0, 32770, 1), kMMDepth8, 1);
    UUOwned<MMRotatableBitmapWithPixels> upward = MakeFilled(UUBox(0, 0, 4, 2), kMMDepth8, 1);
    // Turns the bitmap upside down: the base moves to the second and last row, and the negative
    // stride then leads back to the first.
    upward->fPixelBase += upward->fRowStride;
    upward->fRowStride = -upward->fRowStride;
    for (const MMRotatableBitmapWithPixels* bitmap : {wide.Get(), upward.Get()}) {
        FSGrowableMemory stream(64, 1024);
        EXPECT_FALSE(MMWriteImageBlock(stream, *bitmap));
        // The refusal must come before the first write, so that no half-finished chunk is left in
        // the stream.
        EXPECT_EQ(stream.Size(), 0);
    }
    // Restores the bitmap to the state it was made in before it is destroyed. The stride comes
    // first, because the base has to move back by the positive value.
    upward->fRowStride = -upward->fRowStride;
    upward->fPixelBase -= upward->fRowStride;
}
