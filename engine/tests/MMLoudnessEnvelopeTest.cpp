#include "engine/MMLoudnessEnvelope.h"

#include "foundation/UUMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes SixteenBit(const std::vector<int16_t>& samples, bool bigEndian) {
    Bytes bytes;
    for (const int16_t s : samples) {
        const auto u = static_cast<uint16_t>(s);
        const uint8_t low = static_cast<uint8_t>(u & 0xFF);
        const uint8_t high = static_cast<uint8_t>(u >> 8);
        bytes.push_back(bigEndian ? high : low);
        bytes.push_back(bigEndian ? low : high);
    }
    return bytes;
}

struct Built {
    bool fResult = false;
    int32_t fStretches = -1;
    Bytes fEnvelope;
};

// Builds the envelope of pcm (read swapped when swap is set) into a sink of
// room bytes.
Built Build(Bytes pcm, int32_t rateShift, bool sixteenBit, int32_t channelShift, bool swap = false,
            int32_t room = 4096, int32_t byteCount = -1) {
    UUMemory reader(pcm.data(), static_cast<int32_t>(pcm.size()));
    reader.SetSwapBytes(swap);
    Bytes sink(static_cast<size_t>(room), 0xEE);
    UUMemory writer(sink.data(), room);
    Built built;
    built.fResult = MMLoudnessEnvelope(reader, byteCount < 0 ? static_cast<int32_t>(pcm.size()) : byteCount,
                                       rateShift, sixteenBit, channelShift, writer, built.fStretches);
    const int32_t written = writer.Tell() >= 0 ? writer.Tell() : 0;
    built.fEnvelope.assign(sink.begin(), sink.begin() + written);
    return built;
}

MMByteBlock BlockOf(const Bytes& bytes) {
    uint8_t* owned = MMByteBlock::NewBytes(static_cast<int32_t>(bytes.size()));
    if (owned != nullptr) std::memcpy(owned, bytes.data(), bytes.size());
    return MMByteBlock(owned, static_cast<int32_t>(bytes.size()));
}

} // namespace

// ----------------------------------------------------------------------------
// Building

TEST(MMLoudnessEnvelope, EightBitAveragesTheDistanceFromSilence) {
    // 11025 Hz mono: 441 samples a stretch.
    Bytes pcm(441, 128);                                                   // silence
    for (int i = 0; i < 441; ++i) pcm.push_back(i % 2 == 0 ? 0 : 255);     // full-scale square
    for (int i = 0; i < 100; ++i) pcm.push_back(i % 2 == 0 ? 131 : 124);   // (3 + 4) / 2, truncated
    const Built built = Build(pcm, 0, false, 0);
    EXPECT_TRUE(built.fResult);
    EXPECT_EQ(built.fStretches, 3);
    EXPECT_EQ(built.fEnvelope, (Bytes{0, 127, 3}));

    // Only 0 bytes: the loudest an 8-bit stretch gets.
    EXPECT_EQ(Build(Bytes(10, 0), 0, false, 0).fEnvelope, Bytes{128});
}

TEST(MMLoudnessEnvelope, SixteenBitStretchesOfFortyMilliseconds) {
    // 1000 samples at 11025 Hz mono: 441, 441 and 118 samples.
    std::vector<int16_t> samples(441, 1000);
    for (int i = 0; i < 441; ++i) samples.push_back(i % 2 == 0 ? 12800 : -12800);
    samples.insert(samples.end(), 118, -32768);
    for (const bool bigEndian : {false, true}) {
        const Built built = Build(SixteenBit(samples, bigEndian), 0, true, 0, bigEndian);
        EXPECT_TRUE(built.fResult);
        EXPECT_EQ(built.fStretches, 3);
        // 1000 >> 8, 12800 >> 8, and 32768 >> 8 for the -32768 samples.
        EXPECT_EQ(built.fEnvelope, (Bytes{3, 50, 128})) << (bigEndian ? "MM" : "II");
    }

    // The shifts set the stretch: 441 << (rate + channels) samples. Each
    // case holds exactly two stretches: a loud one, then a quiet one.
    const struct {
        int32_t rateShift, channelShift, samplesPerStretch;
    } cases[] = {{1, 0, 882}, {0, 1, 882}, {1, 1, 1764}, {2, 1, 3528}, {3, 0, 3528}};
    for (const auto& c : cases) {
        std::vector<int16_t> two(static_cast<size_t>(c.samplesPerStretch), 25600);
        two.insert(two.end(), static_cast<size_t>(c.samplesPerStretch), -256);
        const Built built = Build(SixteenBit(two, false), c.rateShift, true, c.channelShift);
        EXPECT_EQ(built.fEnvelope, (Bytes{100, 1})) << c.rateShift << "+" << c.channelShift;
    }

    // An odd byte count leaves its last byte: 3 bytes are one sample.
    const Built odd = Build(SixteenBit({-512, 0}, false), 0, true, 0, false, 16, 3);
    EXPECT_EQ(odd.fEnvelope, Bytes{2});
    // Nothing to read: no stretch.
    EXPECT_EQ(Build(Bytes{}, 0, true, 0).fStretches, 0);
}

TEST(MMLoudnessEnvelope, FailuresAreReported) {
    // The data ends early: the stretches before it are written.
    const Built cut = Build(Bytes(500, 0), 0, false, 0, false, 4096, 1000);
    EXPECT_FALSE(cut.fResult);
    EXPECT_EQ(cut.fStretches, 1);
    EXPECT_EQ(cut.fEnvelope, Bytes{128});

    // No room for the second byte.
    const Built full = Build(Bytes(600, 0), 0, false, 0, false, 1);
    EXPECT_FALSE(full.fResult);
    EXPECT_EQ(full.fStretches, 1);

    // Shifts beyond 40 ms stretches of at most 3528 samples: nothing read.
    for (const auto& shifts : {std::pair{2, 2}, std::pair{-1, 0}, std::pair{0, -1}}) {
        const Built refused = Build(Bytes(100, 0), shifts.first, true, shifts.second);
        EXPECT_FALSE(refused.fResult);
        EXPECT_EQ(refused.fStretches, 0);
        EXPECT_TRUE(refused.fEnvelope.empty());
    }
}

// ----------------------------------------------------------------------------
// Looking up

TEST(MMLoudnessEnvelope, LoudnessAtAPlayPosition) {
    const MMByteBlock block = BlockOf({10, 20, 128, 255});
    const struct {
        int32_t ms;
        int32_t loudness;
    } cases[] = {
        {0, 10},   {39, 10},  {40, 20},  {79, 20},   {-1, 10}, {-39, 10}, // -39 / 40 truncates to 0
        {-40, 0},  {80, 128}, {159, 255}, {160, 0},  {1 << 30, 0}, {INT32_MIN, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MMLoudnessAt(block, c.ms), c.loudness) << c.ms;
    EXPECT_EQ(MMLoudnessAt(MMByteBlock(), 0), 0);
}

TEST(MMByteBlock, OwnsAndCopiesItsBytes) {
    MMByteBlock empty;
    EXPECT_EQ(empty.Bytes(), nullptr);
    EXPECT_EQ(empty.Length(), 0);
    // A length of 0 or null bytes make an empty block (the bytes are freed).
    const MMByteBlock none(MMByteBlock::NewBytes(4), 0);
    EXPECT_EQ(none.Bytes(), nullptr);
    EXPECT_EQ(MMByteBlock(nullptr, 5).Length(), 0);
    EXPECT_EQ(MMByteBlock::NewBytes(0), nullptr);

    MMByteBlock a = BlockOf({1, 2, 3});
    MMByteBlock b(a);
    ASSERT_EQ(b.Length(), 3);
    EXPECT_NE(b.Bytes(), a.Bytes());
    b.Bytes()[0] = 9;
    EXPECT_EQ(a.Bytes()[0], 1);

    const uint8_t* before = a.Bytes();
    MMByteBlock& self = a;
    a = self;
    EXPECT_EQ(a.Bytes(), before);
    EXPECT_EQ(a.Length(), 3);

    MMByteBlock c = BlockOf({7});
    c = b;
    ASSERT_EQ(c.Length(), 3);
    EXPECT_EQ(c.Bytes()[0], 9);
    c = empty;
    EXPECT_EQ(c.Bytes(), nullptr);
    EXPECT_EQ(c.Length(), 0);
}
