#include "foundation/UURandom.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

namespace {

constexpr int64_t kModulus = 2147483647;

// The plain recurrence in 64-bit arithmetic, without Schrage's decomposition.
int64_t Step(int64_t value) {
    return 16807 * value % kModulus;
}

// The shuffled sequence built independently from the plain recurrence:
// after 8 discarded values and one more, the next 32 fill the table from
// entry 31 down to entry 0; each output is the entry picked by the top five
// bits of the previous output, and the entry is refilled from the recurrence.
std::vector<int32_t> ReferenceSequence(int64_t seed, int count) {
    int64_t value = seed;
    for (int i = 0; i < 9; ++i)
        value = Step(value);
    int64_t table[32];
    for (int slot = 31; slot >= 0; --slot)
        table[slot] = value = Step(value);
    int64_t last = table[0];
    std::vector<int32_t> outputs;
    for (int i = 0; i < count; ++i) {
        const int slot = static_cast<int>(last >> 26);
        last = table[slot];
        table[slot] = value = Step(value);
        outputs.push_back(static_cast<int32_t>(last));
    }
    return outputs;
}

std::vector<int32_t> Draws(UURandom& random, int count) {
    std::vector<int32_t> outputs;
    for (int i = 0; i < count; ++i)
        outputs.push_back(random.Next());
    return outputs;
}

TEST(UURandom, ReferenceRecurrenceMatchesPublishedValues) {
    // Park and Miller's check values of the plain recurrence from seed 1.
    const int64_t first[] = {16807, 282475249, 1622650073, 984943658, 1144108930, 470211272, 101027544};
    int64_t value = 1;
    for (int64_t expected : first)
        EXPECT_EQ(value = Step(value), expected);
    value = 1;
    for (int i = 0; i < 10000; ++i)
        value = Step(value);
    EXPECT_EQ(value, 1043618065);
}

TEST(UURandom, NextFollowsTheShuffledMinimalStandardSequence) {
    UURandom random(1);
    EXPECT_EQ(Draws(random, 5), (std::vector<int32_t>{101929267, 784558821, 1505795335, 823378840, 893351816}));

    const struct {
        int32_t seed;
        int64_t effectiveSeed;
    } cases[] = {
        {1, 1},
        {0, 1},
        {-2147483647, 1},
        {2147483647, 1}, // the modulus itself would make every value 0
        {42, 42},
        {-5, 2147483642},
        {INT32_MIN, 2147483646},
        {123456789, 123456789},
    };
    for (const auto& c : cases) {
        UURandom seeded(c.seed);
        EXPECT_EQ(Draws(seeded, 2000), ReferenceSequence(c.effectiveSeed, 2000)) << c.seed;
    }
}

TEST(UURandom, SeedRestartsTheSequence) {
    UURandom random(7);
    const std::vector<int32_t> first = Draws(random, 50);
    random.Seed(7);
    EXPECT_EQ(Draws(random, 50), first);
}

TEST(UURandom, RangeStaysWithinItsBounds) {
    UURandom random(2024);
    bool seen[7] = {};
    for (int i = 0; i < 600; ++i) {
        const int32_t value = random.Range(1, 6);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 6);
        seen[value] = true;
    }
    for (int face = 1; face <= 6; ++face)
        EXPECT_TRUE(seen[face]) << face;

    const struct {
        int32_t low;
        int32_t high;
    } bounds[] = {{5, 5}, {-10, -3}, {0, INT32_MAX}, {INT32_MIN, -1}, {INT32_MIN, INT32_MAX}, {-1, INT32_MAX}};
    for (const auto& b : bounds) {
        for (int i = 0; i < 200; ++i) {
            const int32_t value = random.Range(b.low, b.high);
            ASSERT_GE(value, b.low);
            ASSERT_LE(value, b.high);
        }
    }
    EXPECT_EQ(random.Range(9, 3), 9) << "no value lies between a high below the low";
}

TEST(UURandom, FullWidthRangeIsLowPlusNext) {
    UURandom a(99);
    UURandom b(99);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(a.Range(-100, 2147483547), -100 + b.Next());
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(a.Range(10, 20), 10 + b.Next() % 11);
}

TEST(UURandom, SharedGeneratorDrawsEveryValueOfTheRange) {
    bool seen[5] = {};
    for (int i = 0; i < 500; ++i) {
        const int32_t value = RandomInRange(-2, 2);
        ASSERT_GE(value, -2);
        ASSERT_LE(value, 2);
        seen[value + 2] = true;
    }
    for (bool s : seen) EXPECT_TRUE(s);
    EXPECT_EQ(RandomInRange(7, 7), 7);
    EXPECT_EQ(RandomInRange(9, 3), 9);
}

} // namespace
