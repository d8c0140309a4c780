#pragma once
// The millisecond clock: a monotonic count of milliseconds held in 32 bits, so
// it wraps to 0 about every 49.7 days. Callers take differences of readings
// with 32-bit wrap-around arithmetic; the starting value means nothing.
// Any thread may read it.
//
// Tests may put a source of their own behind the clock (a function returning
// the reading), so that they can step time by hand and cross the wrap point.

#include <cstdint>

namespace plat {

uint32_t Milliseconds();

using MillisecondSource = uint32_t (*)();
// Replaces the clock's source; null restores the monotonic clock.
void SetMillisecondSourceForTesting(MillisecondSource source);

} // namespace plat
