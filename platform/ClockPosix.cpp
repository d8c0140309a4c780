#include "platform/Clock.h"

#include <atomic>

#include <time.h>

namespace plat {

namespace {

std::atomic<MillisecondSource> sSource{nullptr};

} // namespace

uint32_t Milliseconds() {
    if (MillisecondSource source = sSource.load(std::memory_order_acquire)) return source();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Only the low 32 bits are kept: the reading wraps like a 32-bit counter.
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u +
                        static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

void SetMillisecondSourceForTesting(MillisecondSource source) {
    sSource.store(source, std::memory_order_release);
}

} // namespace plat
