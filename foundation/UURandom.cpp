#include "foundation/UURandom.h"

#include <chrono>

namespace {

// Schrage's decomposition of the modulus, m = a * q + r with r < q, keeps
// every intermediate of a * value mod m within 32 bits.
constexpr int32_t kMultiplier = 16807;
constexpr int32_t kQuotient = 127773;
constexpr int32_t kRemainder = 2836;
// Outputs are below 2^31, so dividing by 2^26 picks one of the 32 slots.
constexpr int32_t kSlotDivisor = 67108864;
constexpr int kDiscardedDraws = 8;

} // namespace

UURandom::UURandom(int32_t seed) {
    Seed(seed);
}

void UURandom::Seed(int32_t seed) {
    // 2147483647 is the modulus itself: like 0 it would make every draw 0.
    if (seed == 0 || seed == -kModulus || seed == kModulus)
        seed = 1;
    else if (seed < 0)
        seed += kModulus;
    fSeed = seed;
    fValue = seed;

    for (int i = 0; i < kDiscardedDraws; ++i)
        Draw();
    // 33 values are stored: the first into the last-output slot, which sits
    // just above the table, then the table from its top entry down to entry 0.
    fLastOutput = Draw();
    for (int slot = kTableSize - 1; slot >= 0; --slot)
        fTable[slot] = Draw();
    fLastOutput = fTable[0];
}

int32_t UURandom::Draw() {
    const int32_t high = fValue / kQuotient;
    fValue = kMultiplier * (fValue - high * kQuotient) - kRemainder * high;
    if (fValue < 0)
        fValue += kModulus;
    return fValue;
}

int32_t UURandom::Next() {
    const int32_t slot = fLastOutput / kSlotDivisor;
    const int32_t result = fTable[slot];
    fTable[slot] = Draw();
    fLastOutput = result;
    return result;
}

int32_t UURandom::Range(int32_t low, int32_t high) {
    // 64-bit span: high - low overflows 32 bits for wide ranges, and a span of
    // zero or less (high below low) has no value to pick.
    const int64_t span = static_cast<int64_t>(high) - low;
    if (span < 0)
        return low;
    if (span >= kModulus)
        return static_cast<int32_t>(low + static_cast<int64_t>(Next()));
    return static_cast<int32_t>(low + Next() % (span + 1));
}

int32_t RandomInRange(int32_t low, int32_t high) {
    static UURandom sShared(static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count() &
        0x7FFFFFFF));
    return sShared.Range(low, high);
}
