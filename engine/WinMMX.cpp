/*
 * Detects processor features once per process, tracks nested MMX and floating-point brackets for
 * each thread, and copies rows with or without transparent pixels. Even nesting levels stand for
 * floating point and odd ones for MMX, so a begin of the other kind raises the level and a begin
 * of the same kind only adds to its count. The row routines consult neither the detected features
 * nor the nesting; they work in plain 8-byte and 16-byte steps.
 */
#include "engine/WinMMX.h"

#include <atomic>
#include <cstring>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

std::once_flag sCheckOnce;
std::atomic<bool> sChecked{false};
std::atomic<bool> s486OrLater{false};
std::atomic<bool> sFamily5OrLater{false};
std::atomic<bool> sMMX{false};

thread_local WinMMXNesting tNesting;

// The level above the current one, kept inside the record: deeper brackets
// share the top level's count rather than running past the record.
void RaiseLevel(WinMMXNesting& nesting) {
    if (nesting.fLevel + 1 < kWinMMXLevels) {
        ++nesting.fLevel;
        // The begin that opens a level is represented by the level itself, so its count starts at
        // 0. Two nested begins of one kind leave a count of 1: the first end takes it to 0, the
        // second lowers the level.
        nesting.fCount[nesting.fLevel] = 0;
    } else {
        ++nesting.fCount[nesting.fLevel];
    }
}

// Lowers the level; an end without its begin (level 0, count 0) is ignored.
// Returns whether the level went down.
bool LowerLevel(WinMMXNesting& nesting) {
    int32_t& count = nesting.fCount[nesting.fLevel];
    if (count > 0) {
        --count;
        return false;
    }
    if (nesting.fLevel == 0) return false;
    --nesting.fLevel;
    return true;
}

// Leaves the processor's MMX state. The routines here use no MMX registers,
// so there is nothing to clear; the exit is counted for the brackets' checks.
void LeaveMMXState(WinMMXNesting& nesting) {
    ++nesting.fStateExits;
}

bool IsOdd(int32_t level) {
    return (level & 1) != 0;
}

using ByteLanes = uint8_t __attribute__((vector_size(16)));
using WordLanes = uint32_t __attribute__((vector_size(16)));
using WordMask = int32_t __attribute__((vector_size(16)));

bool Aligned8(const uint8_t* address) {
    return (reinterpret_cast<uintptr_t>(address) & 7) == 0;
}

// Eight 8-byte loads, then eight 8-byte stores.
void BlockCopy64(uint8_t* destination, const uint8_t* source) {
    uint64_t words[8];
    for (int i = 0; i < 8; ++i) std::memcpy(&words[i], source + 8 * i, 8);
    for (int i = 0; i < 8; ++i) std::memcpy(destination + 8 * i, &words[i], 8);
}

} // namespace

// ----------------------------------------------------------------------------
// Processor check

void WinDetectCPUFeatures() {
    std::call_once(sCheckOnce, [] {
        bool is486 = false;
        bool family5 = false;
        bool mmx = false;
#if defined(__x86_64__) || defined(__i386__)
        // Every processor that runs this code has the alignment-check and ID
        // flags (a 486 at least, with CPUID); __get_cpuid reports a missing
        // leaf 1 as failure.
        is486 = true;
        unsigned eax = 0;
        unsigned ebx = 0;
        unsigned ecx = 0;
        unsigned edx = 0;
        if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
            // Bits 8 to 11 hold the base family: an eax of 0x543 gives 5. Families above 15 report
            // 15 here, so they pass too.
            family5 = ((eax >> 8) & 0xF) >= 5;
            mmx = (edx & (1u << 23)) != 0;
        }
#endif
        s486OrLater.store(is486, std::memory_order_relaxed);
        sFamily5OrLater.store(family5, std::memory_order_relaxed);
        sMMX.store(mmx, std::memory_order_relaxed);
        // Stored last with release order, which pairs with the acquire load in WinGetCPUFeatures:
        // a thread that sees true here also sees the three results, although those are stored
        // relaxed.
        sChecked.store(true, std::memory_order_release);
    });
}

WinCPUFeatures WinGetCPUFeatures() {
    WinCPUFeatures features;
    features.fChecked = sChecked.load(std::memory_order_acquire);
    if (features.fChecked) {
        features.f486OrLater = s486OrLater.load(std::memory_order_relaxed);
        features.fFamily5OrLater = sFamily5OrLater.load(std::memory_order_relaxed);
        features.fMMX = sMMX.load(std::memory_order_relaxed);
    }
    return features;
}

// ----------------------------------------------------------------------------
// Nesting

void WinBeginMMX() {
    WinMMXNesting& nesting = tNesting;
    if (IsOdd(nesting.fLevel)) {
        ++nesting.fCount[nesting.fLevel];
    } else {
        RaiseLevel(nesting);
    }
}

// The end does not check which kind of bracket it closes, so ends must mirror their begins in
// reverse order.
void WinEndMMX() {
    WinMMXNesting& nesting = tNesting;
    if (LowerLevel(nesting)) LeaveMMXState(nesting);
}

void WinBeginFloatingPoint() {
    WinMMXNesting& nesting = tNesting;
    if (IsOdd(nesting.fLevel)) {
        RaiseLevel(nesting);
        // Floating point inside an MMX bracket needs the state left first. From level 0, an MMX
        // begin and a floating-point begin reach level 2 with one exit counted; the floating-point
        // end returns to 1 without one, and the MMX end counts the second.
        LeaveMMXState(nesting);
    } else {
        ++nesting.fCount[nesting.fLevel];
    }
}

void WinEndFloatingPoint() {
    LowerLevel(tNesting);
}

const WinMMXNesting& WinMMXNestingOfThread() {
    return tNesting;
}

// ----------------------------------------------------------------------------
// Row routines

void WinMMXCopy(void* destination, const void* source, int32_t byteCount) {
    if (byteCount <= 0) return;
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    int64_t n = byteCount;
    // Copies at most 7 bytes, until the destination is aligned: an address ending in 5 takes 3.
    // The source may stay unaligned, since the blocks are read through memcpy.
    for (; n > 0 && !Aligned8(d); --n) *d++ = *s++;
    for (; n >= 64; n -= 64, d += 64, s += 64) BlockCopy64(d, s);
    // Fewer than 64 bytes remain, and memcpy requires that they do not overlap their destination.
    if (n > 0) std::memcpy(d, s, static_cast<size_t>(n));
}

void WinMMXTransparentCopy8(void* destination, const void* source, int32_t byteCount) {
    if (byteCount <= 0) return;
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    int64_t n = byteCount;
    for (; n > 0 && !Aligned8(d); --n, ++d, ++s)
        if (*s != 0) *d = *s;
    for (; n >= 16; n -= 16, d += 16, s += 16) {
        ByteLanes from;
        ByteLanes to;
        std::memcpy(&from, s, 16);
        std::memcpy(&to, d, 16);
        // The comparison fills a lane with ones where the source byte is 0. Source bytes 0, 7 over
        // destination bytes 5, 9 therefore give 5, 7.
        const ByteLanes keep = reinterpret_cast<ByteLanes>(from == 0);
        to = (to & keep) | (from & ~keep);
        // Kept bytes are written back too, so no other thread may change this stretch of the row
        // meanwhile.
        std::memcpy(d, &to, 16);
    }
    for (; n > 0; --n, ++d, ++s)
        if (*s != 0) *d = *s;
}

void WinMMXTransparentCopy32(void* destination, const void* source, int32_t pixelCount) {
    if (pixelCount <= 0) return;
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    int64_t n = pixelCount;
    // Handles one pixel and advances both pointers and the count together; a fourth byte of 255
    // leaves the destination pixel as it was.
    auto single = [&] {
        if (s[3] != 255) std::memcpy(d, s, 4);
        d += 4;
        s += 4;
        --n;
    };
    if (!Aligned8(d)) single();
    for (; n >= 4; n -= 4, d += 16, s += 16) {
        WordLanes from;
        WordLanes to;
        std::memcpy(&from, s, 16);
        std::memcpy(&to, d, 16);
        // On a little-endian processor the top byte of a lane is the s[3] that single tests. The
        // lanes are unsigned, so the shift brings in zeros: 0xFF102030 gives 255 and is skipped,
        // while 0x00102030 gives 0 and is copied whole.
        const WordMask clear = (from >> 24) == WordLanes{255, 255, 255, 255};
        const WordLanes keep = reinterpret_cast<WordLanes>(clear);
        to = (to & keep) | (from & ~keep);
        std::memcpy(d, &to, 16);
    }
    while (n > 0) single();
}
