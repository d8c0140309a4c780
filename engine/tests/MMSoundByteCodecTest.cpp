#include "engine/MMSoundByteCodec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// The absolute levels as the format defines them.
constexpr int32_t kLevels[48] = {
    1,     6,     19,    41,    73,    120,   180,   258,   353,   468,   603,   761,
    942,   1149,  1381,  1641,  1929,  2247,  2596,  2977,  3391,  3839,  4323,  4844,
    5401,  5998,  6633,  7310,  8028,  8788,  9593,  10441, 11335, 12276, 13264, 14300,
    15385, 16520, 17707, 18945, 20236, 21581, 22981, 24435, 25946, 27515, 29141, 30826,
};

std::vector<int16_t> Decode(MMSoundByteDecoderState& state, const std::vector<uint8_t>& codes) {
    std::vector<int16_t> samples(codes.size());
    UUSoundBytesDecode(state, codes.data(), static_cast<int32_t>(codes.size()), samples.data());
    return samples;
}

std::vector<uint8_t> Encode(MMSoundByteEncoderState& state, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> codes(samples.size());
    UUSoundBytesCompress(state, samples.data(), static_cast<int32_t>(samples.size()), codes.data());
    return codes;
}

// The absolute level nearest to v by looking at every level (a tie goes to
// the lower one); 0 for silence.
int32_t NearestLevel(int32_t v) {
    if (v == 0) return 0;
    const int32_t b = std::abs(v);
    int32_t best = kLevels[0];
    for (const int32_t level : kLevels)
        if (std::abs(level - b) < std::abs(best - b)) best = level;
    return v < 0 ? -best : best;
}

// A buffered input over a byte vector that offers at most runLimit bytes per
// Peek and only what has been filled so far; Fill makes fillStep more
// bytes available.
struct FakeInput {
    std::vector<uint8_t> fData;
    size_t fFilled = 0;
    size_t fConsumed = 0;
    int32_t fRunLimit = 1 << 30;
    size_t fFillStep = 0;
    int32_t fFills = 0;

    bool AtEnd() const { return fConsumed == fData.size(); }
    int32_t Peek(const uint8_t*& address) {
        address = fData.data() + fConsumed;
        const size_t ready = fFilled - fConsumed;
        return static_cast<int32_t>(ready < static_cast<size_t>(fRunLimit) ? ready : static_cast<size_t>(fRunLimit));
    }
    void Fill() {
        ++fFills;
        fFilled = fFilled + fFillStep < fData.size() ? fFilled + fFillStep : fData.size();
    }
    void Consume(int32_t n) { fConsumed += static_cast<size_t>(n); }
};

std::vector<uint8_t> AsBytes(const std::vector<int16_t>& samples) {
    const auto* p = reinterpret_cast<const uint8_t*>(samples.data());
    return std::vector<uint8_t>(p, p + 2 * samples.size());
}

} // namespace

// ----------------------------------------------------------------------------
// The table

TEST(MMSoundByteCodec, TableHoldsTheFormatsValues) {
    for (int32_t c = 0; c < 48; ++c) {
        EXPECT_EQ(MMSoundByteLevels[static_cast<size_t>(c)], kLevels[c]) << c;
        EXPECT_EQ(MMSoundByteTable[static_cast<size_t>(c)], kLevels[c]) << c;
    }
    const struct {
        int code;
        int value;
    } rows[] = {
        {0, 1},       {5, 120},     {47, 30826},  {48, 2048},   {49, 2304},   {55, 3840},   {56, 1024},
        {57, 1152},   {63, 1920},   {64, 512},    {71, 960},    {72, 256},    {80, 128},    {88, 64},
        {96, 32},     {104, 16},    {111, 30},    {112, 8},     {113, 9},     {119, 15},    {120, 0},
        {121, 1},     {127, 7},     {128, -1},    {132, -73},   {175, -30826}, {176, -2048}, {183, -3840},
        {240, -8},    {247, -15},   {248, 0},     {249, -1},    {255, -7},
    };
    for (const auto& row : rows) EXPECT_EQ(MMSoundByteTable[static_cast<size_t>(row.code)], row.value) << row.code;
    // The upper half is the negative of the lower half, code by code.
    for (int32_t c = 0; c < 128; ++c)
        EXPECT_EQ(MMSoundByteTable[static_cast<size_t>(c + 128)], -MMSoundByteTable[static_cast<size_t>(c)]) << c;
}

TEST(MMSoundByteCodec, KindsOfCode) {
    const struct {
        uint8_t code;
        bool difference;
    } rows[] = {{0, false},  {47, false},  {48, true},   {119, true},  {120, true}, {127, true},
                {128, false}, {175, false}, {176, true}, {247, true}, {248, false}, {255, true}};
    for (const auto& row : rows) EXPECT_EQ(MMSoundByteIsDifference(row.code), row.difference) << int{row.code};
}

// ----------------------------------------------------------------------------
// Decoding

TEST(MMSoundByteCodec, DecodesAbsoluteLevelsAndDifferences) {
    MMSoundByteDecoderState state;
    state.fPrevious[0] = 100;
    // +1, level 73, silence, repeat, -7.
    EXPECT_EQ(Decode(state, {121, 4, 248, 120, 255}), (std::vector<int16_t>{101, 73, 0, 0, -7}));
    EXPECT_EQ(state.fPrevious[0], -7);

    // Differences wrap in 16 bits.
    state.fPrevious[0] = 30000;
    EXPECT_EQ(Decode(state, {55}), (std::vector<int16_t>{-31696}));
    state.fPrevious[0] = -32768;
    EXPECT_EQ(Decode(state, {128 + 127}), (std::vector<int16_t>{32761}));
}

TEST(MMSoundByteCodec, StereoAlternatesChannelsAndEachCallStartsAtChannelZero) {
    MMSoundByteDecoderState state;
    state.fChannels = 2;
    state.fPrevious[0] = 1000;
    state.fPrevious[1] = -1000;
    // Each +1 goes to its own channel.
    EXPECT_EQ(Decode(state, {121, 122, 121, 122}), (std::vector<int16_t>{1001, -998, 1002, -996}));
    // A call of one code is channel 0; the next call starts at 0 again.
    EXPECT_EQ(Decode(state, {121}), (std::vector<int16_t>{1003}));
    EXPECT_EQ(Decode(state, {121}), (std::vector<int16_t>{1004}));
    EXPECT_EQ(state.fPrevious[1], -996);

    // A channel count other than 1 or 2 never reaches past the two channels.
    for (const int32_t channels : {0, -3, 7}) {
        MMSoundByteDecoderState odd;
        odd.fChannels = channels;
        const std::vector<int16_t> samples = Decode(odd, {121, 121, 121, 121});
        EXPECT_EQ(samples.back(), channels > 2 ? 2 : 4) << channels;
    }
}

// ----------------------------------------------------------------------------
// Encoding

TEST(MMSoundByteCodec, EncoderChoosesTheNearerCode) {
    const struct {
        const char* what;
        int16_t previous;
        int16_t sample;
        uint8_t code;
    } cases[] = {
        {"silence is always the absolute code", 0, 0, 248},
        {"silence after a loud sample", 20000, 0, 248},
        {"a jump above 4095 takes the nearer level (859 > 826)", 0, 30000, 47},
        {"a small step is an exact difference", 10, 20, 114},
        {"a difference of 0 that is no level", 500, 500, 120},
        {"a level reached exactly beats a difference", 70, 73, 4},
        {"a negative step", 3000, 2990, 128 + 114},
        {"-32768 is the lowest level", 0, -32768, 128 + 47},
        {"the top of the scale: 2767 up is 2560 (error 207) against level 30826", 30000, 32767, 50},
    };
    for (const auto& c : cases) {
        MMSoundByteEncoderState state;
        state.fPrevious[0] = c.previous;
        const std::vector<uint8_t> codes = Encode(state, {c.sample});
        EXPECT_EQ(int{codes[0]}, int{c.code}) << c.what;
    }
}

TEST(MMSoundByteCodec, AbsoluteCodeIsTheNearestLevelForEverySample) {
    for (int32_t v = -32768; v <= 32767; ++v) {
        const uint8_t code = MMSoundByteAbsoluteCode(static_cast<int16_t>(v));
        ASSERT_FALSE(MMSoundByteIsDifference(code)) << v;
        ASSERT_EQ(MMSoundByteTable[code], NearestLevel(v)) << v;
    }
}

// Decoding what the encoder wrote gives back the encoder's reconstruction,
// and no sample is further from its input than the nearest absolute level
// is, nor, within reach of a difference, than the difference's mantissa
// allows.
TEST(MMSoundByteCodec, RoundTripStaysWithinTheCodecsError) {
    for (const int16_t previous : {int16_t{-32768}, int16_t{-5000}, int16_t{0}, int16_t{123}, int16_t{32767}}) {
        for (int32_t v = -32768; v <= 32767; ++v) {
            MMSoundByteEncoderState encoder;
            encoder.fPrevious[0] = previous;
            const int16_t sample = static_cast<int16_t>(v);
            uint8_t code = 0;
            UUSoundBytesCompress(encoder, &sample, 1, &code);
            MMSoundByteDecoderState decoder;
            decoder.fPrevious[0] = previous;
            int16_t decoded = 0;
            UUSoundBytesDecode(decoder, &code, 1, &decoded);
            ASSERT_EQ(decoded, encoder.fPrevious[0]);
            const int32_t error = std::abs(decoded - v);
            ASSERT_LE(error, std::abs(NearestLevel(v) - v)) << previous << " -> " << v;
            const int32_t d = v - previous;
            if (std::abs(d) <= 4095) {
                // m = |d| < 8 is exact; else the mantissa keeps 4 bits.
                const int32_t m = std::abs(d);
                const int32_t bound = m < 8 ? 0 : (1 << (31 - __builtin_clz(static_cast<uint32_t>(m)) - 3)) - 1;
                ASSERT_LE(error, bound) << previous << " -> " << v;
            }
        }
    }
}

TEST(MMSoundByteCodec, StereoSoundRoundTrips) {
    // Two tones, one loud with a jump; frames interleaved.
    std::vector<int16_t> samples;
    for (int32_t i = 0; i < 4000; ++i) {
        const double t = i / 22050.0;
        const double left = 12000.0 * std::sin(2 * M_PI * 440.0 * t);
        const double right = (i < 2000 ? 30000.0 : 800.0) * std::sin(2 * M_PI * 1250.0 * t);
        samples.push_back(static_cast<int16_t>(std::lround(left)));
        samples.push_back(static_cast<int16_t>(std::lround(right)));
    }
    MMSoundByteEncoderState encoder;
    encoder.fChannels = 2;
    const std::vector<uint8_t> codes = Encode(encoder, samples);

    // Decoded frame by frame as the sources do (a run of whole frames per
    // call): the same samples as one call.
    MMSoundByteDecoderState whole;
    whole.fChannels = 2;
    const std::vector<int16_t> decoded = Decode(whole, codes);
    MMSoundByteDecoderState framewise;
    framewise.fChannels = 2;
    ASSERT_EQ(codes.size() % 6, 2u);
    for (size_t at = 0; at < codes.size(); at += 6) {
        const int32_t n = codes.size() - at < 6 ? static_cast<int32_t>(codes.size() - at) : 6;
        int16_t out[6];
        UUSoundBytesDecode(framewise, codes.data() + at, n, out);
        for (int k = 0; k < n; ++k) ASSERT_EQ(out[k], decoded[at + static_cast<size_t>(k)]) << at;
    }
    EXPECT_EQ(whole.fPrevious[0], encoder.fPrevious[0]);
    EXPECT_EQ(whole.fPrevious[1], encoder.fPrevious[1]);

    int32_t worstLeft = 0;
    int32_t worstQuiet = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const int32_t error = std::abs(decoded[i] - samples[i]);
        if (i % 2 == 0) worstLeft = std::max(worstLeft, error);
        if (i % 2 == 1 && i >= 4020) worstQuiet = std::max(worstQuiet, error);
    }
    // The 440 Hz tone moves at most 1504 a sample, so its differences keep
    // 4 bits above 2^7: within 127. The quiet tone, once it has settled after
    // the jump, moves at most 285 a sample: within 31.
    EXPECT_LE(worstLeft, 127);
    EXPECT_LE(worstQuiet, 31);
}

// ----------------------------------------------------------------------------
// Reads over a buffered input

TEST(MMSoundByteCodec, DecodingReadTakesRunsAndWaitsOnlyWhenAsked) {
    std::vector<uint8_t> codes;
    for (int32_t i = 0; i < 40; ++i) codes.push_back(static_cast<uint8_t>(i % 3 == 0 ? 20 : 121 + i % 5));
    MMSoundByteDecoderState reference;
    const std::vector<int16_t> expected = Decode(reference, codes);

    // Without waiting, only what is filled comes out, in runs of at most 3.
    FakeInput input;
    input.fData = codes;
    input.fFilled = 10;
    input.fRunLimit = 3;
    input.fFillStep = 8;
    MMSoundByteDecoderState state;
    std::vector<int16_t> out(64, 0x5555);
    EXPECT_EQ(UUSoundBytesReadDecoded(input, state, out.data(), 2 * 64, false), 20);
    EXPECT_EQ(input.fConsumed, 10u);
    EXPECT_EQ(input.fFills, 0);
    EXPECT_EQ(out[10], 0x5555);

    // Waiting fills until the count is met; an odd count is halved.
    EXPECT_EQ(UUSoundBytesReadDecoded(input, state, out.data() + 10, 2 * 25 + 1, true), 50);
    EXPECT_EQ(input.fConsumed, 35u);
    EXPECT_GT(input.fFills, 0);
    EXPECT_EQ(out[35], 0x5555);

    // The rest stops at the end of the data.
    EXPECT_EQ(UUSoundBytesReadDecoded(input, state, out.data() + 35, 2 * 29, true), 10);
    EXPECT_TRUE(input.AtEnd());
    EXPECT_EQ(UUSoundBytesReadDecoded(input, state, out.data(), 2 * 4, true), 0);
    out.resize(40);
    EXPECT_EQ(out, expected);

    // A fill that brings nothing (a failed read) ends a waiting read with
    // what there was, rather than asking for ever.
    FakeInput failing;
    failing.fData = codes;
    failing.fFilled = 5;
    MMSoundByteDecoderState any;
    int16_t some[40];
    EXPECT_EQ(UUSoundBytesReadDecoded(failing, any, some, 2 * 40, true), 10);
    EXPECT_EQ(failing.fFills, 1);
    EXPECT_FALSE(failing.AtEnd());
}

TEST(MMSoundByteCodec, EncodingReadDeliversOneCodePerSample) {
    std::vector<int16_t> samples;
    for (int32_t i = 0; i < 30; ++i) samples.push_back(static_cast<int16_t>(i * 97 - 1000));
    MMSoundByteEncoderState reference;
    const std::vector<uint8_t> expected = Encode(reference, samples);

    FakeInput input;
    input.fData = AsBytes(samples);
    input.fFilled = 14;
    input.fRunLimit = 6;
    input.fFillStep = 20;
    MMSoundByteEncoderState state;
    std::vector<uint8_t> codes(30, 0);
    EXPECT_EQ(UUSoundBytesReadEncoded(input, state, codes.data(), 100, false), 7);
    EXPECT_EQ(input.fConsumed, 14u);
    EXPECT_EQ(UUSoundBytesReadEncoded(input, state, codes.data() + 7, 100, true), 23);
    EXPECT_TRUE(input.AtEnd());
    EXPECT_EQ(codes, expected);

    // A run of one byte holds no whole sample: the read ends instead of
    // waiting for ever.
    FakeInput split;
    split.fData = AsBytes({5, 6});
    split.fFilled = 4;
    split.fRunLimit = 1;
    MMSoundByteEncoderState any;
    uint8_t code = 0;
    EXPECT_EQ(UUSoundBytesReadEncoded(split, any, &code, 2, true), 0);
    EXPECT_EQ(split.fFills, 0);
    // Nor does a fill that brings nothing.
    FakeInput failing;
    failing.fData = AsBytes({5, 6});
    EXPECT_EQ(UUSoundBytesReadEncoded(failing, any, &code, 2, true), 0);
    EXPECT_EQ(failing.fFills, 1);
}
