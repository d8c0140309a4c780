/*
 * Checks the processor feature check, the per-thread record of nested MMX and floating-point
 * sections, and the MMX row copies. The blit test ties the feature check to the blits: it draws
 * the same picture with the fast kernels off and then on, and compares the pixels. The nesting
 * tests read the calling thread's record between brackets, so each test has to close what it opens
 * on that thread or the next one starts at the wrong level. The row tests run the copies at eight
 * destination alignments and compare the bytes around the row as well as those in it.
 */
#include "engine/WinMMX.h"

#include "engine/MMBitmap.h"
#include "engine/MMBlit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// Room for a row plus 8 bytes of alignment slack and guard bytes on both sides.
constexpr size_t kGuard = 16;

// Repeatable pseudo-random bytes: the same seed gives the same bytes, so two runs can start from
// identical buffers. The unsigned arithmetic wraps by definition, and each byte comes from bits 16
// to 23 because the low bits of such a generator repeat after short periods.
std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        bytes[i] = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// 16-byte aligned storage, so that offsets give exact address alignments.
struct Row {
    explicit Row(size_t n) : fStorage(n + 2 * kGuard + 16) {}
    // Rounds the storage address up to a multiple of 16, then skips the front guard. kGuard is
    // itself 16, so the offset alone sets the alignment: At(3) lies 3 bytes past a 16-byte
    // boundary, and At(3)[-1] is still inside the storage.
    uint8_t* At(size_t offset) {
        const uintptr_t base = (reinterpret_cast<uintptr_t>(fStorage.data()) + 15) & ~uintptr_t{15};
        return reinterpret_cast<uint8_t*>(base) + kGuard + offset;
    }
    std::vector<uint8_t> fStorage;
};

} // namespace

TEST(WinCPUFeatures, TheCheckRunsOnceAndFindsTheFastCopies) {
    WinDetectCPUFeatures();
    const WinCPUFeatures first = WinGetCPUFeatures();
    EXPECT_TRUE(first.fChecked);
#if defined(__x86_64__)
    // Every 64-bit x86 processor has CPUID, family 5 or later and MMX.
    EXPECT_TRUE(first.f486OrLater);
    EXPECT_TRUE(first.fFamily5OrLater);
    EXPECT_TRUE(first.fMMX);
#endif
    // A repeated check must not change the answer; first is a copy, so it keeps the values from
    // before this call.
    WinDetectCPUFeatures();
    const WinCPUFeatures second = WinGetCPUFeatures();
    EXPECT_EQ(second.fMMX, first.fMMX);
    EXPECT_EQ(second.fFamily5OrLater, first.fFamily5OrLater);
}

TEST(WinCPUFeatures, FastOrPlainKernelsDrawTheSame) {
    // Start-up hands the check's answer to the blits; with or without the
    // fast kernels every blit gives the same pixels.
    WinDetectCPUFeatures();
    const bool wasEnabled = MMFastKernelsEnabled();
    for (int32_t depth : {kMMDepth8, kMMDepth32}) {
        for (int32_t mode : {kMMTransferCopy, kMMTransferKeyed}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << " mode " << mode);
            const int32_t bpp = depth == kMMDepth8 ? 1 : 4;
            // 37 pixels make rows of 37 or 148 bytes. Neither is a multiple of the 8 bytes an MMX
            // register holds, so each row has a tail.
            const int32_t width = 37;
            std::vector<uint8_t> source = Pattern(width * 3 * bpp, 5);
            // Plants clear pixels for the keyed mode. At depth 8 each third byte becomes 0. At
            // depth 32 the byte that counts is 4 * p + 3, which is a multiple of 3 when p is, so
            // pixels 0, 3, 6 and so on get transparency 255.
            for (size_t i = 0; i < source.size(); i += 3) source[i] = depth == kMMDepth8 ? 0 : 255;
            MMBitmap from = MMBitmap::MMBitmapOver(UUBox(0, 0, width, 3), depth, source.data(), width * bpp);
            from.fTransferMode = mode;
            std::vector<uint8_t> results[2];
            for (bool fast : {false, true}) {
                // Without MMX both passes run with the fast kernels off, and the comparison holds
                // trivially.
                MMEnableFastKernels(fast && WinGetCPUFeatures().fMMX);
                // Both passes start from the same target bytes, so pixels that the blit skips also
                // compare equal.
                std::vector<uint8_t> target = Pattern(width * 4 * bpp, 9);
                const MMBitmap to = MMBitmap::MMBitmapOver(UUBox(0, 0, width, 4), depth, target.data(), width * bpp);
                MMBlitRequest request;
                ASSERT_TRUE(request.SetUpToBox(from, to, UUBox(0, 1, width, 4)));
                request.Run();
                results[fast] = target;
            }
            EXPECT_EQ(results[0], results[1]);
        }
    }
    MMEnableFastKernels(wasEnabled);
}

TEST(WinMMXNesting, NestedSectionsLeaveTheStateOnceAtTheOuterEnd) {
    // The exit count keeps growing over the thread's life, so the test compares against its value
    // at the start.
    const int64_t exits = WinMMXNestingOfThread().fStateExits;
    WinBeginMMX();
    WinBeginMMX();
    // A begin of the same kind as the open section stays on its level; only a change of kind opens
    // a new one.
    EXPECT_EQ(WinMMXNestingOfThread().fLevel, 1);
    WinEndMMX();
    EXPECT_EQ(WinMMXNestingOfThread().fStateExits, exits);
    EXPECT_EQ(WinMMXNestingOfThread().fLevel, 1);
    WinEndMMX();
    EXPECT_EQ(WinMMXNestingOfThread().fStateExits, exits + 1);
    EXPECT_EQ(WinMMXNestingOfThread().fLevel, 0);

    // A floating-point section inside an MMX section leaves the state on
    // entry; the MMX section then ends as usual.
    WinBeginMMX();
    WinBeginFloatingPoint();
    EXPECT_EQ(WinMMXNestingOfThread().fLevel, 2);
    // One exit came from the first outer end and one from this floating-point begin; the last
    // WinEndMMX makes the third.
    EXPECT_EQ(WinMMXNestingOfThread().fStateExits, exits + 2);
    WinEndFloatingPoint();
    EXPECT_EQ(WinMMXNestingOfThread().fLevel, 1);
    WinEndMMX();
    EXPECT_EQ(WinMMXNestingOfThread().fStateExits, exits + 3);
    EXPECT_EQ(WinMMXNestingOfThread().fLevel, 0);

    // Outside any section a floating-point bracket changes no level.
    WinBeginFloatingPoint();
    WinEndFloatingPoint();
    EXPECT_EQ(WinMMXNestingOfThread().fLevel, 0);
    EXPECT_EQ(WinMMXNestingOfThread().fCount[0], 0);
}

TEST(WinMMXNesting, DeepAndUnbalancedBracketsStayInsideTheRecord) {
    // Alternating brackets beyond the record's four levels share the top
    // level, and every end still matches its begin.
    for (int i = 0; i < 4; ++i) {
        WinBeginMMX();
        WinBeginFloatingPoint();
        EXPECT_LT(WinMMXNestingOfThread().fLevel, kWinMMXLevels);
    }
    // The ends mirror the begins, innermost first: each round opened MMX and then floating point,
    // so floating point closes first.
    for (int i = 0; i < 4; ++i) {
        WinEndFloatingPoint();
        WinEndMMX();
    }
    EXPECT_EQ(WinMMXNestingOfThread().fLevel, 0);
    for (int32_t count : WinMMXNestingOfThread().fCount) EXPECT_EQ(count, 0);
    // An end without a begin is ignored.
    const int64_t exits = WinMMXNestingOfThread().fStateExits;
    WinEndMMX();
    WinEndFloatingPoint();
    EXPECT_EQ(WinMMXNestingOfThread().fLevel, 0);
    EXPECT_EQ(WinMMXNestingOfThread().fStateExits, exits);
}

TEST(WinMMXNesting, EachThreadHasItsOwnRecord) {
    WinBeginMMX();
    // The other thread stores its levels here because its record can't be read from this thread;
    // the join makes them readable. A shared record would give 1 at the start, since this thread's
    // section is still open.
    int32_t otherLevelAtStart = -1;
    int32_t otherLevelInside = -1;
    std::thread other([&] {
        otherLevelAtStart = WinMMXNestingOfThread().fLevel;
        WinBeginMMX();
        WinBeginFloatingPoint();
        otherLevelInside = WinMMXNestingOfThread().fLevel;
    });
    other.join();
    EXPECT_EQ(otherLevelAtStart, 0);
    EXPECT_EQ(otherLevelInside, 2);
    EXPECT_EQ(WinMMXNestingOfThread().fLevel, 1);
    WinEndMMX();
}

TEST(WinMMXRows, CopyEqualsMemcpyForEveryAlignment) {
    const std::vector<uint8_t> source = Pattern(300, 1);
    for (size_t align = 0; align < 8; ++align) {
        // The lengths lie on and beside multiples of 8 and 64; -1 and 0 must write nothing.
        for (int32_t n : {-1, 0, 1, 7, 8, 9, 63, 64, 65, 71, 128, 200, 257}) {
            SCOPED_TRACE(testing::Message() << "align " << align << " n " << n);
            Row row(300);
            std::memset(row.fStorage.data(), 0xCC, row.fStorage.size());
            WinMMXCopy(row.At(align), source.data() + 3, n);
            // A negative n has to become 0 before the conversion, as -1 would turn into a huge
            // size_t.
            const size_t copied = n > 0 ? static_cast<size_t>(n) : 0;
            EXPECT_EQ(std::memcmp(row.At(align), source.data() + 3, copied), 0);
            EXPECT_EQ(row.At(align)[copied], 0xCC);
            EXPECT_EQ(row.At(align)[-1], 0xCC);
        }
    }
}

TEST(WinMMXRows, KeyedEightBitRowsSkipExactlyTheZeroBytes) {
    for (size_t align = 0; align < 8; ++align) {
        for (int32_t n : {-5, 0, 1, 15, 16, 17, 37, 64, 100}) {
            SCOPED_TRACE(testing::Message() << "align " << align << " n " << n);
            std::vector<uint8_t> source = Pattern(128, 2);
            for (size_t i = 0; i < source.size(); i += 3) source[i] = 0;
            const std::vector<uint8_t> before = Pattern(128 + 2 * kGuard, 3);
            Row row(128);
            std::memcpy(row.At(align) - kGuard, before.data(), before.size());
            WinMMXTransparentCopy8(row.At(align), source.data(), n);
            // Walks the row and both guards. before starts kGuard bytes ahead of the row, so i =
            // -16 reads before[0] and i = 0 reads before[16].
            for (int32_t i = -static_cast<int32_t>(kGuard); i < 128 + static_cast<int32_t>(kGuard); ++i) {
                const uint8_t old = before[i + kGuard];
                const bool inside = i >= 0 && i < n;
                const uint8_t expected = inside && source[i] != 0 ? source[i] : old;
                ASSERT_EQ(row.At(align)[i], expected) << "byte " << i;
            }
        }
    }
}

TEST(WinMMXRows, KeyedPixelsSkipOnlyTheClearOnes) {
    const uint8_t transparencies[] = {0, 1, 128, 254, 255};
    for (size_t align = 0; align < 8; ++align) {
        for (int32_t n : {-1, 0, 1, 2, 3, 4, 5, 9, 23}) {
            SCOPED_TRACE(testing::Message() << "align " << align << " n " << n);
            std::vector<uint8_t> source = Pattern(4 * 24, 4);
            // Pixel p takes entry p % 5, so pixels 4, 9, 14 and so on are clear. Transparency 254
            // must still be copied whole, not blended or skipped.
            for (int32_t p = 0; p < 24; ++p) source[4 * p + 3] = transparencies[p % 5];
            const std::vector<uint8_t> before = Pattern(4 * 24 + 2 * kGuard, 5);
            Row row(4 * 24);
            std::memcpy(row.At(align) - kGuard, before.data(), before.size());
            WinMMXTransparentCopy32(row.At(align), source.data(), n);
            for (int32_t i = -static_cast<int32_t>(kGuard); i < 4 * 24 + static_cast<int32_t>(kGuard); ++i) {
                // Integer division rounds toward zero, so -1 / 4 would be 0 and put the guard
                // bytes just before the row into pixel 0.
                const int32_t pixel = i >= 0 ? i / 4 : -1;
                const bool copied = pixel >= 0 && pixel < n && source[4 * pixel + 3] != 255;
                const uint8_t expected = copied ? source[i] : before[i + kGuard];
                ASSERT_EQ(row.At(align)[i], expected) << "byte " << i;
            }
        }
    }
}
