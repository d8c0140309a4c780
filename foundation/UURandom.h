#pragma once
// A seeded random-number generator: the minimal standard generator
// (16807 x value mod 2^31 - 1) whose outputs pass through a shuffle table of
// 32 entries, which breaks up the serial correlation of the plain recurrence.
// The same seed always gives the same sequence.
//
// A generator is a plain value owned by its user; it takes no locks, so one
// generator belongs to one thread at a time.

#include <cstdint>

class UURandom {
public:
    static constexpr int32_t kModulus = 2147483647; // 2^31 - 1
    static constexpr int32_t kTableSize = 32;

    explicit UURandom(int32_t seed);

    // Restarts the sequence. 0, 2147483647 and -2147483647 act as 1; any other
    // negative seed s acts as s + 2147483647.
    void Seed(int32_t seed);

    // The next value, between 1 and 2147483646.
    int32_t Next();

    // A value from low to high inclusive (low itself when high is below low).
    int32_t Range(int32_t low, int32_t high);

private:
    // One step of the recurrence on fValue.
    int32_t Draw();

    int32_t fSeed = 1;
    int32_t fTable[kTableSize] = {};
    int32_t fLastOutput = 0;
    int32_t fValue = 1;
};

// A value from low to high inclusive (low when high is below low) from the
// engine's one shared generator, seeded from the wall clock at its first
// use. Stage thread only (the generator takes no lock).
int32_t RandomInRange(int32_t low, int32_t high);
