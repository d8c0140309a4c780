#pragma once
// The processor check and the fast row copies of the blits.
//
// WinDetectCPUFeatures asks the processor once for what it offers; start-up
// then hands the MMX flag to MMEnableFastKernels (MMBlit.h), and the
// application object asks again at construction (a later call returns at
// once). The row routines give exactly the results of the plain kernels they
// stand for: the copy of a row, and the keyed copies in which a source byte 0
// (8 bits) or a source pixel with transparency byte 255 (32 bits) leaves the
// destination as it is. They are written with the compiler's 16-byte vector
// types (SSE2 on x86-64), not with MMX registers.
//
// WinBeginMMX and WinEndMMX bracket a use of the fast routines on the calling
// thread. A per-thread nesting record lets brackets nest; the processor's MMX
// state is left only when the outermost section ends. Because the routines
// here never put the processor in MMX state, leaving it needs no instruction:
// the record counts each exit instead, so the brackets can be checked.
//
// Threads: the processor flags are written once (the first call, under a
// once-flag) and then only read, by any thread. The nesting record is the
// calling thread's own. The row routines are pure and may run on any thread.

#include <cstdint>

// What the processor offers. All false until WinDetectCPUFeatures has run.
struct WinCPUFeatures {
    bool fChecked = false;
    bool f486OrLater = false;
    bool fFamily5OrLater = false;
    bool fMMX = false;
};

// Fills the processor flags on the first call; later calls return at once.
void WinDetectCPUFeatures();
// The flags as they stand (all false before the first WinDetectCPUFeatures).
WinCPUFeatures WinGetCPUFeatures();

// --- Nesting of MMX and floating-point sections ----------------------------------

// The number of levels the nesting record holds: MMX sections (odd levels)
// and floating-point sections (even levels) alternate at most three deep.
inline constexpr int32_t kWinMMXLevels = 4;

struct WinMMXNesting {
    int32_t fLevel = 0;                   // odd: inside an MMX section
    int32_t fCount[kWinMMXLevels] = {};   // further sections sharing each level
    int64_t fStateExits = 0;              // times this thread left the MMX state
};

void WinBeginMMX();
void WinEndMMX();
// The opposite bracket: a floating-point section inside an MMX section
// leaves the MMX state on entry. The blits use only the MMX bracket.
void WinBeginFloatingPoint();
void WinEndFloatingPoint();
// The calling thread's record.
const WinMMXNesting& WinMMXNestingOfThread();

// --- Row routines -----------------------------------------------------------------
// Source and destination do not overlap. A count of 0 or less does nothing.

// Copies byteCount bytes.
void WinMMXCopy(void* destination, const void* source, int32_t byteCount);
// Copies each source byte that is not 0; a destination byte under a source
// 0 keeps its value.
void WinMMXTransparentCopy8(void* destination, const void* source, int32_t byteCount);
// Copies each 32-bit source pixel whose transparency byte (the highest) is
// not 255, whole; under the others the destination pixel stays.
void WinMMXTransparentCopy32(void* destination, const void* source, int32_t pixelCount);
