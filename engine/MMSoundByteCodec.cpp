/*
 * Both directions run on one table, built at compile time from the 48 listed levels and a shift
 * formula. The decoder looks a code up and either takes the value or adds it to the channel's
 * previous sample. The encoder finds the nearest level by binary search, builds a candidate
 * difference code by shifting, and compares the two errors through the same table. The caller's
 * state carries the last reconstructed sample per channel between calls, so the runs of one sound
 * must be passed in order with the same state.
 */
#include "engine/MMSoundByteCodec.h"

#include <array>
#include <cstddef>

namespace {

// The values must stay strictly ascending, since the binary search in MMSoundByteAbsoluteCode
// depends on it.
constexpr std::array<int16_t, kMMSoundByteLevels> kLevels = {
    1,     6,     19,    41,    73,    120,   180,   258,   353,   468,   603,   761,
    942,   1149,  1381,  1641,  1929,  2247,  2596,  2977,  3391,  3839,  4323,  4844,
    5401,  5998,  6633,  7310,  8028,  8788,  9593,  10441, 11335, 12276, 13264, 14300,
    15385, 16520, 17707, 18945, 20236, 21581, 22981, 24435, 25946, 27515, 29141, 30826,
};

// The first code of the small differences 0 .. 7.
constexpr int32_t kSmallDifferences = 120;
// The sign bit of a code.
constexpr int32_t kNegative = 128;

// Computes the lower 128 codes and mirrors them with the sign flipped. Code 120 has the value 0,
// so its mirror 248 is 0 as well, which is what lets 248 stand for silence.
constexpr std::array<int16_t, kMMSoundByteCodes> MakeTable() {
    std::array<int16_t, kMMSoundByteCodes> table{};
    for (int32_t c = 0; c < kNegative; ++c) {
        int32_t value = 0;
        if (c < kMMSoundByteLevels) {
            value = kLevels[static_cast<size_t>(c)];
        } else if (c < kSmallDifferences) {
            // Code 50, for example, gives (8 + 2) << (69 >> 3) = 10 << 8 = 2560.
            value = (8 + (c & 7)) << ((119 - c) >> 3);
        } else {
            value = c - kSmallDifferences;
        }
        table[static_cast<size_t>(c)] = static_cast<int16_t>(value);
        table[static_cast<size_t>(c + kNegative)] = static_cast<int16_t>(-value);
    }
    return table;
}

constexpr std::array<int16_t, kMMSoundByteCodes> kTable = MakeTable();

static_assert(kTable[48] == 2048 && kTable[55] == 3840 && kTable[56] == 1024 && kTable[119] == 15);
static_assert(kTable[kMMSoundByteSilence] == 0 && kTable[127] == 7 && kTable[175] == -30826);

// Channel index bound: 1 or 2 channels.
int32_t ChannelCount(int32_t channels) {
    return channels >= 2 ? 2 : 1;
}

int32_t Absolute(int32_t v) {
    return v < 0 ? -v : v;
}

} // namespace

const std::array<int16_t, kMMSoundByteLevels> MMSoundByteLevels = kLevels;
const std::array<int16_t, kMMSoundByteCodes> MMSoundByteTable = kTable;

void UUSoundBytesDecode(MMSoundByteDecoderState& state, const uint8_t* codes, int32_t n, int16_t* samples) {
    const int32_t channels = ChannelCount(state.fChannels);
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t c = codes[i];
        int16_t v = kTable[c];
        if (MMSoundByteIsDifference(c)) {
            // The sum is cut to 16 bits: a previous sample of 32760 plus 15 gives 32775, which is
            // stored as -32761.
            v = static_cast<int16_t>(static_cast<uint16_t>(v) + static_cast<uint16_t>(state.fPrevious[k]));
        }
        state.fPrevious[k] = v;
        samples[i] = v;
        k = k + 1 == channels ? 0 : k + 1;
    }
}

uint8_t MMSoundByteAbsoluteCode(int16_t v) {
    if (v == 0) {
        return kMMSoundByteSilence;
    }
    const int32_t sign = v < 0 ? kNegative : 0;
    const int32_t b = Absolute(v); // 32768 for -32768
    const auto& levels = kLevels;
    // Handling magnitude 1 here makes levels[low] < b true from the start of the search.
    if (b <= levels[0]) {
        return static_cast<uint8_t>(sign);
    }
    // Magnitudes from 30826 up share the last code, so 32767 comes back as 30826.
    if (b >= levels[kMMSoundByteLevels - 1]) {
        return static_cast<uint8_t>(sign + kMMSoundByteLevels - 1);
    }
    // levels[low] < b <= levels[high] when the search ends.
    int32_t low = 0;
    int32_t high = kMMSoundByteLevels - 1;
    while (low + 1 < high) {
        const int32_t middle = (low + high) / 2;
        if (b > levels[middle]) {
            low = middle;
        } else {
            high = middle;
        }
    }
    // A magnitude of 30 lies 11 from both 19 and 41; the strict comparison keeps low, code 2.
    const int32_t nearest = b - levels[low] > levels[high] - b ? high : low;
    return static_cast<uint8_t>(sign + nearest);
}

void UUSoundBytesCompress(MMSoundByteEncoderState& state, const int16_t* samples, int32_t n, uint8_t* codes) {
    const int32_t channels = ChannelCount(state.fChannels);
    int32_t k = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int16_t v = samples[i];
        const uint8_t absolute = MMSoundByteAbsoluteCode(v);
        // The difference is taken from the reconstructed sample, not the original one, so coding
        // errors do not add up from sample to sample.
        const int32_t d = int32_t{v} - int32_t{state.fPrevious[k]};
        uint8_t code = absolute;
        // At 4095 the loop below shifts 8 times and reaches the lowest block, 112 - 64 = 48. A
        // larger difference would run down into the absolute codes.
        if (Absolute(d) <= kMMSoundByteLargestDifference) {
            // A difference of 0 takes the positive sign and so becomes 120; 248 would mean
            // silence.
            const int32_t sign = d < 0 ? kNegative : 0;
            int32_t m = Absolute(d);
            int32_t difference = 0;
            if (m < 8) {
                difference = sign + kSmallDifferences + m;
            } else {
                int32_t e = 0;
                // Brings m into 8 .. 15 and drops the low bits. For 100, three shifts give 12, so
                // the code is 112 - 24 + 4 = 92, which decodes to 12 << 3 = 96.
                while (m > 15) {
                    m >>= 1;
                    ++e;
                }
                difference = sign + (112 - 8 * e) + (m & 7);
            }
            const int32_t errorAbsolute = Absolute(int32_t{kTable[absolute]} - v);
            const int32_t errorDifference = Absolute(int32_t{kTable[static_cast<size_t>(difference)]} - d);
            // On equal errors the absolute code stays, which does not depend on the previous
            // sample. A sample of 0 is therefore always coded as silence.
            if (errorDifference < errorAbsolute) {
                code = static_cast<uint8_t>(difference);
            }
        }
        if (MMSoundByteIsDifference(code)) {
            // This must stay the same arithmetic as in UUSoundBytesDecode, or the two sides drift
            // apart.
            state.fPrevious[k] =
                static_cast<int16_t>(static_cast<uint16_t>(state.fPrevious[k]) + static_cast<uint16_t>(kTable[code]));
        } else {
            state.fPrevious[k] = kTable[code];
        }
        codes[i] = code;
        k = k + 1 == channels ? 0 : k + 1;
    }
}
