#pragma once
// Shared by the engine's tests: the platform's millisecond clock moved by
// hand (Set, Advance) while the object lives. Test thread only.

#include "platform/Clock.h"

#include <cstdint>

namespace taviktest {

class HandClock {
public:
    explicit HandClock(uint32_t start = 100000) {
        sNow = start;
        plat::SetMillisecondSourceForTesting(&Read);
    }
    ~HandClock() { plat::SetMillisecondSourceForTesting(nullptr); }
    HandClock(const HandClock&) = delete;
    HandClock& operator=(const HandClock&) = delete;

    void Set(uint32_t now) { sNow = now; }
    void Advance(uint32_t ms) { sNow += ms; }
    uint32_t Now() const { return sNow; }

private:
    static uint32_t Read() { return sNow; }
    static inline uint32_t sNow = 0;
};

} // namespace taviktest
