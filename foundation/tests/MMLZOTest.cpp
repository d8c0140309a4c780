#include "foundation/MMLZO.h"

#include "foundation/tests/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A buffer of exactly `size` bytes straight from malloc. Engine blocks (and so
// std::vector, through the replaced operator new) carry a reserved tail in
// which a small overrun would go unnoticed; these make AddressSanitizer stop
// at the first byte outside.
class ExactBuffer {
public:
    explicit ExactBuffer(size_t size) : fSize(size), fData(static_cast<uint8_t*>(std::malloc(size))) {}
    explicit ExactBuffer(const Bytes& bytes) : ExactBuffer(bytes.size()) {
        if (!bytes.empty()) {
            std::memcpy(fData, bytes.data(), bytes.size());
        }
    }
    ~ExactBuffer() { std::free(fData); }
    ExactBuffer(const ExactBuffer&) = delete;
    ExactBuffer& operator=(const ExactBuffer&) = delete;

    uint8_t* Data() { return fData; }
    size_t Size() const { return fSize; }
    Bytes Prefix(size_t n) const { return Bytes(fData, fData + n); }

private:
    size_t fSize;
    uint8_t* fData;
};

Bytes FromText(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Decodes `stream` into exactly `outputSize` bytes; the decoded prefix is
// returned in `decoded`.
MMLZODecodeResult Decode(const Bytes& stream, size_t outputSize, Bytes* decoded = nullptr) {
    ExactBuffer input(stream);
    ExactBuffer output(outputSize);
    const MMLZODecodeResult result = MMLZODecompress(input.Data(), input.Size(), output.Data(), output.Size());
    EXPECT_LE(result.fInputUsed, stream.size());
    EXPECT_LE(result.fOutputLength, outputSize);
    if (decoded) {
        *decoded = output.Prefix(result.fOutputLength);
    }
    return result;
}

// Packs into a buffer of exactly the needed size, which the size query
// (capacity 0) tells; `query` false skips it for a buffer with room to spare.
Bytes Pack(const Bytes& data, int32_t level, bool query = true) {
    ExactBuffer input(data);
    if (!query) {
        ExactBuffer packed(data.size() + data.size() / 16 + 64 + 3);
        size_t packedSize = 0;
        EXPECT_EQ(MMLZOCompress(input.Data(), input.Size(), packed.Data(), packed.Size(), &packedSize, nullptr, level),
                  kMMLZOCompressed);
        return packed.Prefix(std::min(packedSize, packed.Size()));
    }
    size_t needed = 99;
    EXPECT_EQ(MMLZOCompress(input.Data(), input.Size(), nullptr, 0, &needed, nullptr, level), kMMLZOOutputTooSmall);
    ExactBuffer packed(needed);
    size_t packedSize = 0;
    EXPECT_EQ(MMLZOCompress(input.Data(), input.Size(), packed.Data(), packed.Size(), &packedSize, nullptr, level),
              kMMLZOCompressed);
    EXPECT_EQ(packedSize, needed);
    return packed.Prefix(std::min(packedSize, needed));
}

Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes bytes(n);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(rng());
    }
    return bytes;
}

// Words drawn from a small vocabulary: many short, scattered matches.
Bytes Text(size_t n, uint32_t seed) {
    static const char* const kWords[] = {"paper", "fold ", "the ",  "glue ", "card ", "and ",  "edge ",
                                         "cut ",  "of ",   "tab ",  "score", " box", "lid, ", "base.\n"};
    std::mt19937 rng(seed);
    std::string text;
    while (text.size() < n) {
        text += kWords[rng() % std::size(kWords)];
    }
    text.resize(n);
    return FromText(text);
}

// Blocks repeated at distances beyond the medium reach (0x4000) and beyond the
// window (0xBFFF), separated by runs.
Bytes FarRepeats() {
    const Bytes block = RandomBytes(3000, 7);
    const Bytes filler = RandomBytes(20000, 8);
    Bytes data;
    for (int i = 0; i < 3; ++i) {
        data.insert(data.end(), block.begin(), block.end());
        data.insert(data.end(), filler.begin(), filler.end() - i * 7000);
        data.insert(data.end(), 300 + i, static_cast<uint8_t>(i));
    }
    data.insert(data.end(), block.begin(), block.end());
    return data;
}

// A builder of hand-made streams, written from the stream's grammar alone.
struct Stream {
    Bytes fBytes;
    Stream& Add(std::initializer_list<int> bytes) {
        for (int b : bytes) {
            fBytes.push_back(static_cast<uint8_t>(b));
        }
        return *this;
    }
    Stream& Add(const Bytes& bytes) {
        fBytes.insert(fBytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // A literal run of n >= 19 bytes in state A: 0, a zero per further 255,
    // then the rest (n = 18 + 255 x zeros + rest).
    Stream& LongRun(size_t n) {
        size_t m = n - 18;
        fBytes.push_back(0);
        while (m > 255) {
            fBytes.push_back(0);
            m -= 255;
        }
        fBytes.push_back(static_cast<uint8_t>(m));
        return *this;
    }
    Stream& End() { return Add({17, 0, 0}); }
};

// ----------------------------------------------------------------------------
// Decoder: hand-made streams

TEST(MMLZODecompress, DecodesHandMadeStreams) {
    // Literal runs followed by a 3-byte copy from `from`.
    const Bytes lits = RandomBytes(0x8000 + 100, 3);
    const auto runAndCopy = [&lits](size_t run, size_t from) {
        Bytes bytes(lits.begin(), lits.begin() + run);
        bytes.insert(bytes.end(), lits.begin() + from, lits.begin() + from + 3);
        return bytes;
    };
    const Bytes run21(lits.begin(), lits.begin() + 21);
    const Bytes run70(lits.begin(), lits.begin() + 70);
    const Bytes run274(lits.begin(), lits.begin() + 274);
    const Bytes run2060(lits.begin(), lits.begin() + 2060);
    const Bytes run16385(lits.begin(), lits.begin() + 16385);

    struct Case {
        const char* name;
        Bytes stream;
        Bytes expected;
    };
    const Case cases[] = {
        {"end marker alone", Stream().End().fBytes, {}},
        {"start run of four", Stream().Add({21, 'a', 'b', 'c', 'd'}).End().fBytes, FromText("abcd")},
        {"offset 1 length 8 after one literal", Stream().Add({18, 'x', 0xE0, 0}).End().fBytes,
         FromText("xxxxxxxxx")},
        // State A: runs of t + 3 (t 1..15), 18 + rest, 18 + 255 per zero + rest.
        {"state A short run", Stream().Add({1, 'p', 'q', 'r', 's'}).End().fBytes, FromText("pqrs")},
        {"state A long run", Stream().Add({0, 3}).Add(run21).End().fBytes, run21},
        {"state A run with a zero byte", Stream().Add({0, 0, 1}).Add(run274).End().fBytes, run274},
        // Short match length 3 at offset 1 with two trailing literals, then a
        // two-byte match at offset 1 (t < 16 in state B).
        {"trailing literals and a two-byte match", Stream().Add({18, 'a', 66, 0, 'b', 'c', 0, 0}).End().fBytes,
         FromText("aaaabccc")},
        // Two bytes at offset 1 + (t >> 2) + (next << 2) = 1 + 1 + 4 = 6,
        // reached through a short match (length 3, offset 2) with one
        // trailing literal.
        {"two-byte match", Stream().Add({19, 'a', 'b', 64 | 4 | 1, 0, 'c', 4, 1}).End().fBytes,
         FromText("ababacab")},
        // Medium: length (t & 31) + 2, offset 1 + (d0 >> 2) + (d1 << 6).
        {"medium match", Stream().Add({19, 'a', 'b', 33, 4, 0}).End().fBytes, FromText("ababa")},
        {"medium match with a long length", Stream().Add({18, 'z', 32, 5, 0, 0}).End().fBytes,
         Bytes(1 + 38, 'z')},
        {"medium match offset 70", Stream().Add({70 + 17}).Add(run70).Add({33, 5 << 2, 1}).End().fBytes,
         runAndCopy(70, 0)},
        // State C: a 3-byte match at offset 2049 + (t >> 2) + (next << 2),
        // here 2049 + 1 + 8 = 2058.
        {"three-byte match after a long run", Stream().LongRun(2060).Add(run2060).Add({1 << 2, 2}).End().fBytes,
         runAndCopy(2060, 2)},
        // Far: t = 17 with distance 1 is a match at offset 0x4001, not the end.
        {"far match", Stream().LongRun(16385).Add(run16385).Add({17, 4, 0}).End().fBytes, runAndCopy(16385, 0)},
        // Far with bit 3 of t: distance 0x4000 + 4 + 64 = 16452, offset 32836.
        {"far match beyond 0x8000", Stream().LongRun(lits.size()).Add(lits).Add({16 | 8 | 1, 4 << 2, 1}).End().fBytes,
         runAndCopy(lits.size(), lits.size() - 32836)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes decoded;
        const MMLZODecodeResult result = Decode(c.stream, c.expected.size(), &decoded);
        EXPECT_EQ(result.fError, kMMLZOOk);
        EXPECT_EQ(result.fInputUsed, c.stream.size());
        EXPECT_EQ(decoded, c.expected);
    }
}

TEST(MMLZODecompress, StopsAtTheOutputSize) {
    // The literal run, a match and the end of the buffer at every size below
    // the stream's output: the output holds exactly the first bytes.
    const Bytes stream = Stream().Add({19, 'a', 'b', 0xE6, 0, 'c', 'd'}).End().fBytes;
    Bytes full;
    ASSERT_EQ(Decode(stream, 100, &full).fError, kMMLZOOk);
    ASSERT_EQ(full, FromText("abababababcd"));
    for (size_t size = 0; size < full.size(); ++size) {
        SCOPED_TRACE(size);
        Bytes decoded;
        const MMLZODecodeResult result = Decode(stream, size, &decoded);
        EXPECT_EQ(result.fError, kMMLZOOutputOverrun);
        EXPECT_EQ(decoded, Bytes(full.begin(), full.begin() + size));
    }
}

TEST(MMLZODecompress, RefusesDamagedStreams) {
    struct Case {
        const char* name;
        Bytes stream;
        size_t outputSize;
        MMLZOError error;
        size_t outputLength;
    };
    const Case cases[] = {
        {"empty input", {}, 16, kMMLZOInputOverrun, 0},
        {"start run cut short", {22, 'a', 'b'}, 16, kMMLZOInputOverrun, 0},
        {"end marker cut short", {17, 0}, 16, kMMLZOInputOverrun, 0},
        {"length extension never ends", {0, 0, 0, 0, 0}, 16, kMMLZOInputOverrun, 0},
        {"trailing literals missing", {18, 'a', 66, 0, 'b'}, 16, kMMLZOInputOverrun, 4},
        {"short match before the start", {18, 'a', 64 | 4, 0, 17, 0, 0}, 16, kMMLZOLookBehindOverrun, 1},
        // The same with input and output to spare (the loop of short
        // matches), alone and after a match that fits.
        {"short match before the start, buffers to spare", {18, 'a', 64 | 4 | 1, 0, 'b', 17, 0, 0}, 32,
         kMMLZOLookBehindOverrun, 1},
        {"short match before the start after one that fits", {18, 'a', 0xE1, 0, 'b', 64 | 28 | 1, 1, 'c', 17, 0, 0},
         32, kMMLZOLookBehindOverrun, 10},
        {"two-byte match before the start", {18, 'a', 0, 1, 17, 0, 0}, 16, kMMLZOLookBehindOverrun, 1},
        {"three-byte match before the start", {21, 'a', 'b', 'c', 'd', 0, 0, 17, 0, 0}, 16,
         kMMLZOLookBehindOverrun, 4},
        {"medium match before the start", {18, 'a', 33, 0xFC, 0xFF, 17, 0, 0}, 16, kMMLZOLookBehindOverrun, 1},
        {"far match on empty output", {17, 4, 0}, 16, kMMLZOLookBehindOverrun, 0},
        {"literals past the output", {22, 'a', 'b', 'c', 'd', 'e', 17, 0, 0}, 3, kMMLZOOutputOverrun, 3},
        {"match past the output", {18, 'x', 0xE0, 0, 17, 0, 0}, 4, kMMLZOOutputOverrun, 4},
        {"garbage after the end", {18, 'a', 17, 0, 0, 9}, 16, kMMLZOInputNotConsumed, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MMLZODecodeResult result = Decode(c.stream, c.outputSize);
        EXPECT_EQ(result.fError, c.error);
        EXPECT_EQ(result.fOutputLength, c.outputLength);
        if (c.error == kMMLZOLookBehindOverrun) {
            // Far from both ends, where the decoder takes its quick steps,
            // every form is refused alike.
            Bytes padded = c.stream;
            padded.insert(padded.end(), 64, 0);
            const MMLZODecodeResult far = Decode(padded, c.outputSize + 64);
            EXPECT_EQ(far.fError, c.error);
            EXPECT_EQ(far.fOutputLength, c.outputLength);
        }
    }
    // Trailing garbage still reports where the stream ended.
    EXPECT_EQ(Decode({18, 'a', 17, 0, 0, 9}, 1).fInputUsed, 5u);
}

TEST(MMLZODecompress, RefusesEveryTruncationOfAPackedStream) {
    Bytes data = Text(3000, 11);
    const Bytes noise = RandomBytes(500, 12);
    data.insert(data.end(), noise.begin(), noise.end());
    const Bytes packed = Pack(data, 9);
    for (size_t n = 0; n < packed.size(); ++n) {
        Bytes decoded;
        const MMLZODecodeResult result = Decode(Bytes(packed.begin(), packed.begin() + n), data.size(), &decoded);
        ASSERT_EQ(result.fError, kMMLZOInputOverrun) << n;
        ASSERT_EQ(decoded, Bytes(data.begin(), data.begin() + decoded.size())) << n;
    }
}

// ----------------------------------------------------------------------------
// Decoder: the ends of the buffers

// Decodes `stream` (which gives `expected`) into every output size from a
// few bytes short of its output to well past it, and cut at each of its last
// bytes into a roomy output. Short outputs must stop with exactly the first
// bytes, cut streams with an input overrun and a prefix of the output. The
// copies near the ends of the buffers are the exact ones, further from them
// the wide ones, and the exact-size buffers let AddressSanitizer catch a
// byte read or written outside.
void ExpectDecodesAtEveryEnd(const Bytes& stream, const Bytes& expected) {
    for (size_t size = expected.size() > 12 ? expected.size() - 12 : 0; size <= expected.size() + 40; ++size) {
        Bytes decoded;
        const MMLZODecodeResult result = Decode(stream, size, &decoded);
        if (size < expected.size()) {
            ASSERT_EQ(result.fError, kMMLZOOutputOverrun) << "output size " << size;
            ASSERT_EQ(decoded, Bytes(expected.begin(), expected.begin() + size)) << "output size " << size;
        } else {
            ASSERT_EQ(result.fError, kMMLZOOk) << "output size " << size;
            ASSERT_EQ(result.fInputUsed, stream.size()) << "output size " << size;
            ASSERT_EQ(decoded, expected) << "output size " << size;
        }
    }
    for (size_t cut = stream.size() > 40 ? stream.size() - 40 : 0; cut < stream.size(); ++cut) {
        Bytes decoded;
        const MMLZODecodeResult result =
            Decode(Bytes(stream.begin(), stream.begin() + cut), expected.size() + 40, &decoded);
        ASSERT_EQ(result.fError, kMMLZOInputOverrun) << "cut at " << cut;
        ASSERT_EQ(decoded, Bytes(expected.begin(), expected.begin() + decoded.size())) << "cut at " << cut;
    }
}

// Appends the remainder of a long length: a zero per further 255, then the
// rest (1 to 255).
void AddCount(Stream& stream, size_t m) {
    for (; m > 255; m -= 255) {
        stream.Add({0});
    }
    stream.Add({static_cast<int>(m)});
}

// A match at `offset` back over a pattern of `offset` literals (every
// offset to 16, and a few beyond, where long matches are copied in pieces of
// the offset), of every length around the steps of the wide copies, in each
// form that can code it (two bytes after 1 to 3 literals, short for lengths
// 3 to 8, medium for any), with 0 to 3 literals behind it; when there are
// some, the same match and literals once more (an instruction read right
// after literals, the decoder's loop of short matches).
TEST(MMLZODecompress, CopiesOverlappingMatchesAtEveryEnd) {
    enum class Form { kTwoByte, kShort, kMedium };
    const Bytes tail = FromText("xyz");
    const auto addMatch = [&tail](Stream& stream, Bytes& expected, Form form, size_t offset, size_t length,
                                  size_t trailing) {
        const uint32_t o = static_cast<uint32_t>(offset - 1);
        const int low = static_cast<int>(trailing);
        if (form == Form::kTwoByte) {
            stream.Add({static_cast<int>((o & 3) << 2) | low, static_cast<int>(o >> 2)});
        } else if (form == Form::kShort) {
            stream.Add({static_cast<int>(((length - 1) << 5) | ((o & 7) << 2)) | low, static_cast<int>(o >> 3)});
        } else {
            if (length <= 33) {
                stream.Add({static_cast<int>(32 | (length - 2))});
            } else {
                stream.Add({32});
                AddCount(stream, length - 33);
            }
            stream.Add({static_cast<int>((o & 63) << 2) | low, static_cast<int>(o >> 6)});
        }
        stream.Add(Bytes(tail.begin(), tail.begin() + trailing));
        for (size_t i = 0; i < length; ++i) {
            expected.push_back(expected[expected.size() - offset]);
        }
        expected.insert(expected.end(), tail.begin(), tail.begin() + trailing);
    };
    for (size_t offset : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 31, 32, 33, 40, 64, 150}) {
        Bytes pattern;
        for (size_t i = 0; i < offset; ++i) {
            pattern.push_back(static_cast<uint8_t>('a' + i));
        }
        for (size_t length : {2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 23, 24, 25, 31, 32, 33, 34, 40, 41, 100, 300}) {
            for (const Form form : {Form::kTwoByte, Form::kShort, Form::kMedium}) {
                if (form == Form::kTwoByte ? length != 2 || offset > 3
                                           : length < 3 || (form == Form::kShort && length > 8)) {
                    continue;
                }
                for (size_t trailing = 0; trailing <= 3; ++trailing) {
                    Stream stream;
                    stream.Add({static_cast<int>(offset + 17)}).Add(pattern);
                    Bytes expected = pattern;
                    addMatch(stream, expected, form, offset, length, trailing);
                    if (trailing > 0) {
                        addMatch(stream, expected, form, offset, length, trailing);
                    }
                    stream.End();
                    SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << length << " form "
                                                    << static_cast<int>(form) << " literals " << trailing);
                    ExpectDecodesAtEveryEnd(stream.fBytes, expected);
                }
            }
        }
    }
}

// Literal runs of every length around the steps of the wide copies: as the
// stream's first run, and after a match (state A, with the long count).
TEST(MMLZODecompress, CopiesLiteralRunsAtEveryEnd) {
    const Bytes lits = RandomBytes(600, 21);
    for (size_t n = 1; n <= 300; n += n < 70 ? 1 : 23) {
        const Bytes run(lits.begin(), lits.begin() + n);
        SCOPED_TRACE(n);
        if (n <= 238) {
            ExpectDecodesAtEveryEnd(Stream().Add({static_cast<int>(n + 17)}).Add(run).End().fBytes, run);
        }
        if (n >= 4) {
            // "abcd", four bytes from 4 back, the run.
            Stream stream;
            stream.Add({21, 'a', 'b', 'c', 'd', 32 | 2, 3 << 2, 0});
            if (n <= 18) {
                stream.Add({static_cast<int>(n - 3)});
            } else {
                stream.Add({0});
                AddCount(stream, n - 18);
            }
            stream.Add(run).End();
            Bytes expected = FromText("abcdabcd");
            expected.insert(expected.end(), run.begin(), run.end());
            ExpectDecodesAtEveryEnd(stream.fBytes, expected);
        }
    }
}

// Packed streams of picture-like data (32-bit pixels repeating 4 bytes back,
// dithered 8-bit rows, runs of one byte, text, noise), at a fast and the
// smallest level: they hold every instruction and chains of short matches
// with their literals. Cut at every byte the stream must be refused with a
// prefix of the output; decoded at every output size near its end it must
// stop exactly there.
TEST(MMLZODecompress, RefusesEveryTruncationOfPackedPictures) {
    Bytes data;
    for (uint32_t i = 0; i < 400; ++i) {
        const uint32_t pixel = 0xFF000000u | ((i / 7) * 0x010203u);
        for (int b = 0; b < 4; ++b) {
            data.push_back(static_cast<uint8_t>(pixel >> (8 * b)));
        }
    }
    std::mt19937 rng(31);
    for (int i = 0; i < 600; ++i) {
        data.push_back(static_cast<uint8_t>(16 + (i / 40) + (rng() % 3 == 0 ? 1 : 0)));
    }
    // Three bits of noise on a gradient: short matches of every form
    // between short literal runs.
    for (int i = 0; i < 1500; ++i) {
        data.push_back(static_cast<uint8_t>(40 + (i / 60) + (rng() >> 29)));
    }
    data.insert(data.end(), 200, 0);
    const Bytes text = Text(500, 32);
    data.insert(data.end(), text.begin(), text.end());
    const Bytes noise = RandomBytes(150, 33);
    data.insert(data.end(), noise.begin(), noise.end());

    for (int32_t level : {1, 9}) {
        SCOPED_TRACE(level);
        const Bytes packed = Pack(data, level);
        for (size_t n = 0; n < packed.size(); ++n) {
            Bytes decoded;
            const MMLZODecodeResult result = Decode(Bytes(packed.begin(), packed.begin() + n), data.size(), &decoded);
            ASSERT_EQ(result.fError, kMMLZOInputOverrun) << n;
            ASSERT_EQ(decoded, Bytes(data.begin(), data.begin() + decoded.size())) << n;
        }
        ExpectDecodesAtEveryEnd(packed, data);
    }
}

// ----------------------------------------------------------------------------
// Compressor

TEST(MMLZOCompress, RoundTripsAtEveryLevel) {
    Bytes big = Text(40000, 1);
    const Bytes noise = RandomBytes(20000, 2);
    big.insert(big.end(), noise.begin(), noise.end());
    big.insert(big.end(), 9000, 'r');
    big.insert(big.end(), big.begin() + 100, big.begin() + 5000); // far repeat

    struct Case {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {42}},
        {"two bytes", {7, 7}},
        {"run", Bytes(5000, 'a')},
        {"long run", Bytes(70000, 0)},
        {"text", Text(8000, 5)},
        {"random", RandomBytes(5000, 6)},
        {"far repeats", FarRepeats()},
        {"mixed 64 KiB and more", big},
        {"long start run", RandomBytes(600, 9)},
    };
    for (const Case& c : cases) {
        for (int32_t level = kMMLZOMinLevel; level <= kMMLZOMaxLevel; ++level) {
            SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(level));
            const Bytes packed = Pack(c.data, level);
            ASSERT_GE(packed.size(), 3u);
            EXPECT_EQ(Bytes(packed.end() - 3, packed.end()), Bytes({17, 0, 0}));
            // Incompressible data grows by little.
            EXPECT_LE(packed.size(), c.data.size() + c.data.size() / 16 + 64 + 3);
            Bytes decoded;
            const MMLZODecodeResult result = Decode(packed, c.data.size(), &decoded);
            EXPECT_EQ(result.fError, kMMLZOOk);
            EXPECT_EQ(result.fInputUsed, packed.size());
            EXPECT_TRUE(decoded == c.data);
        }
    }
}

TEST(MMLZOCompress, CodesMatchesAtTheLimitsOfEachForm) {
    // One repeated block at an exact offset, in otherwise random bytes: the
    // offsets and lengths at the edges of the two-byte, short, 3-byte,
    // medium and far forms, and just beyond the window. The block follows
    // either many literals or a near match and one literal (the two-byte
    // form needs 1 to 3 literals in front, the 3-byte form 4 or more).
    const size_t offsets[] = {1024, 1025, 2048, 2049, 3072, 3073, 0x4000, 0x4001, 0xBFFF, 0xC000};
    const size_t lengths[] = {2, 3, 8, 9, 33, 34, 300};
    constexpr size_t kSource = 20;
    for (bool afterMatch : {false, true}) {
        for (size_t offset : offsets) {
            for (size_t length : lengths) {
                Bytes data = RandomBytes(offset + length + 40, static_cast<uint32_t>(offset * 1000 + length));
                const auto at = [&data](size_t i) { return data.begin() + static_cast<ptrdiff_t>(i); };
                const size_t target = kSource + offset;
                std::copy(at(kSource), at(kSource + length), at(target));
                if (afterMatch) {
                    std::copy(at(target - 63), at(target - 51), at(target - 13)); // 12 bytes at offset 50
                }
                for (int32_t level : {1, 9}) {
                    SCOPED_TRACE("offset " + std::to_string(offset) + " length " + std::to_string(length) +
                                 " level " + std::to_string(level) + (afterMatch ? " after a match" : ""));
                    const Bytes packed = Pack(data, level, false);
                    Bytes decoded;
                    ASSERT_EQ(Decode(packed, data.size(), &decoded).fError, kMMLZOOk);
                    ASSERT_TRUE(decoded == data);
                    if (length == 300) {
                        // Found within the window, never beyond it (random
                        // bytes alone cost about one byte in 255 more).
                        EXPECT_EQ(packed.size() + 200 < data.size() + data.size() / 255, offset <= 0xBFFF);
                    }
                }
            }
        }
    }
}

TEST(MMLZOCompress, HigherLevelsPackSmaller) {
    const Bytes text = Text(30000, 4);
    const size_t level1 = Pack(text, 1).size();
    const size_t level5 = Pack(text, 5).size();
    const size_t level9 = Pack(text, 9).size();
    EXPECT_LT(level1, text.size() / 2);
    EXPECT_LE(level5, level1);
    EXPECT_LT(level9, level1);
}

TEST(MMLZOCompress, PacksTenZeroBytes) {
    const Bytes zeros(10, 0);
    const Bytes packed = Pack(zeros, 1);
    EXPECT_EQ(Bytes(packed.end() - 3, packed.end()), Bytes({17, 0, 0}));
    EXPECT_LT(packed.size(), 10u);
    Bytes decoded;
    EXPECT_EQ(Decode(packed, 10, &decoded).fError, kMMLZOOk);
    EXPECT_EQ(decoded, zeros);
}

TEST(MMLZOCompress, ReportsTheNeededSizeWithoutWritingPastTheCapacity) {
    const Bytes data = Text(4000, 3);
    const Bytes packed = Pack(data, 6);
    ExactBuffer input(data);
    for (size_t capacity : {size_t{1}, packed.size() / 2, packed.size() - 1}) {
        SCOPED_TRACE(capacity);
        ExactBuffer output(capacity);
        size_t resultSize = 0;
        EXPECT_EQ(MMLZOCompress(input.Data(), input.Size(), output.Data(), capacity, &resultSize, nullptr, 6),
                  kMMLZOOutputTooSmall);
        EXPECT_EQ(resultSize, packed.size());
    }
}

// Refuses the allocation with the given number (1 = the first).
class RefusingAllocator : public CountingAllocator {
public:
    explicit RefusingAllocator(int32_t refused) : fRefusedCall(refused) {}
    void* Allocate(size_t size, const ALAllocationSite& site) override {
        fRefuse = ++fCalls == fRefusedCall;
        return CountingAllocator::Allocate(size, site);
    }
    int32_t fRefusedCall;
    int32_t fCalls = 0;
};

TEST(MMLZOCompress, TakesItsMemoryFromTheAllocatorAndFailsWithoutIt) {
    const Bytes data = Text(2000, 8);
    ExactBuffer input(data);
    ExactBuffer output(4000);
    for (int32_t refused : {0, 1, 2}) {
        SCOPED_TRACE(refused);
        RefusingAllocator allocator(refused);
        size_t resultSize = 77;
        const MMLZOCompressResult result =
            MMLZOCompress(input.Data(), input.Size(), output.Data(), output.Size(), &resultSize, &allocator, 5);
        EXPECT_EQ(allocator.Live(), 0);
        if (refused == 0) {
            EXPECT_EQ(result, kMMLZOCompressed);
            EXPECT_EQ(allocator.fAllocations, 2); // dictionary and coder state
        } else {
            EXPECT_EQ(result, kMMLZOCompressFailed);
            EXPECT_EQ(resultSize, 0u);
            EXPECT_EQ(allocator.fAllocations, refused - 1);
        }
    }
}

TEST(MMLZOCompress, RefusesLevelsOutsideTheTableAndMissingBuffers) {
    const Bytes data(100, 'q');
    Bytes output(400);
    size_t resultSize = 5;
    for (int32_t level : {0, -1, 10}) {
        EXPECT_EQ(MMLZOCompress(data.data(), data.size(), output.data(), output.size(), &resultSize, nullptr, level),
                  kMMLZOCompressFailed);
        EXPECT_EQ(resultSize, 0u);
    }
    EXPECT_EQ(MMLZOCompress(nullptr, 10, output.data(), output.size(), &resultSize, nullptr, 1), kMMLZOCompressFailed);
    EXPECT_EQ(MMLZOCompress(data.data(), data.size(), nullptr, 10, &resultSize, nullptr, 1), kMMLZOCompressFailed);
    EXPECT_EQ(MMLZOCompress(data.data(), data.size(), output.data(), output.size(), nullptr, nullptr, 1),
              kMMLZOCompressFailed);
}

// ----------------------------------------------------------------------------
// Optimising pass

TEST(MMLZOOptimize, MergesShortRunsWithTheMatchBehindThem) {
    struct Case {
        const char* name;
        Bytes stream;
        Bytes optimized;
        size_t merges;
    };
    const Case cases[] = {
        // 1 start literal + two-byte match (offset 1) -> a start run of 3.
        {"start run and two-byte match", Stream().Add({18, 'a', 0, 0}).End().fBytes,
         Stream().Add({20, 'a', 'a', 'a'}).End().fBytes, 1},
        // ... and then a medium match of length 3 with one trailing literal
        // joins the start run too.
        {"start run grows twice", Stream().Add({18, 'a', 0, 0, 33, 1, 0, 'z'}).End().fBytes,
         Stream().Add({24, 'a', 'a', 'a', 'a', 'a', 'a', 'z'}).End().fBytes, 2},
        // A short match (2 instruction bytes for 3 output bytes) stays.
        {"short match stays", Stream().Add({18, 'a', 64, 0}).End().fBytes,
         Stream().Add({18, 'a', 64, 0}).End().fBytes, 0},
        // After a match: one trailing literal and a two-byte match become
        // three trailing literals.
        {"after a match", Stream().Add({19, 'a', 'b', 64 | 4 | 1, 0, 'c', 0, 0}).End().fBytes,
         Stream().Add({19, 'a', 'b', 64 | 4 | 3, 0, 'c', 'c', 'c'}).End().fBytes, 1},
        // A literal run (t < 16 in state A) behind the match would change its
        // meaning: left alone.
        {"run behind the match", Stream().Add({18, 'a', 0, 0, 1, 'w', 'x', 'y', 'z'}).End().fBytes,
         Stream().Add({18, 'a', 0, 0, 1, 'w', 'x', 'y', 'z'}).End().fBytes, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes original;
        ASSERT_EQ(Decode(c.stream, 64, &original).fError, kMMLZOOk);
        Bytes stream = c.stream;
        EXPECT_EQ(MMLZOOptimize(stream.data(), stream.size(), original.data(), original.size()), c.merges);
        EXPECT_EQ(stream, c.optimized);
        Bytes decoded;
        EXPECT_EQ(Decode(stream, original.size(), &decoded).fError, kMMLZOOk);
        EXPECT_EQ(decoded, original);
    }
}

TEST(MMLZOOptimize, StopsAtWhatItCannotFollow) {
    // A cut stream and a stream longer than the data: the pass changes only
    // what it could follow and reads nothing outside either buffer.
    const Bytes whole = Stream().Add({18, 'a', 0, 0, 33, 1, 0, 'z'}).End().fBytes;
    const Bytes original = FromText("aaaaaaz");
    for (size_t n = 0; n <= whole.size(); ++n) {
        for (size_t m : {size_t{0}, size_t{2}, original.size()}) {
            ExactBuffer stream(Bytes(whole.begin(), whole.begin() + n));
            ExactBuffer data(Bytes(original.begin(), original.begin() + m));
            MMLZOOptimize(stream.Data(), stream.Size(), data.Data(), data.Size());
        }
    }
}

// ----------------------------------------------------------------------------
// Flag-byte LZSS decoder

TEST(MMLZSSDecode, DecodesLiteralsAndReferences) {
    struct Case {
        const char* name;
        Bytes input;
        size_t outputSize;
        bool filled;
        Bytes expected;
    };
    // Ring position 958 is output index 0 (958 + 66 = 1024): b0 = (length -
    // 3) << 2 | 3, b1 = 190; position 959 is index 1.
    const Case cases[] = {
        {"literals", {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x01, 'i'}, 9, true, FromText("abcdefghi")},
        {"reference before the output reads zeros", {0x00, 0x00, 0x00}, 3, true, Bytes(3, 0)},
        {"overlapping reference repeats", {0x07, 'a', 'b', 'c', (3 << 2) | 3, 190}, 9, true,
         FromText("abcabcabc")},
        {"reference to index 1", {0x03, 'a', 'b', 3, 191}, 5, true, FromText("abbbb")},
        {"stops at the output size", {0x07, 'a', 'b', 'c', (63 << 2) | 3, 190}, 5, true, FromText("abcab")},
        {"input ends first", {0x07, 'a', 'b'}, 5, false, FromText("ab")},
        {"reference cut short", {0x00, 0x00}, 5, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExactBuffer input(c.input);
        ExactBuffer output(c.outputSize);
        std::memset(output.Data(), 0xEE, output.Size());
        EXPECT_EQ(MMLZSSDecode(output.Data(), input.Data(), input.Size(), output.Size()), c.filled);
        EXPECT_EQ(output.Prefix(c.expected.size()), c.expected);
    }
}

} // namespace
