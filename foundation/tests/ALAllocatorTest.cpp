/*
 * Checks the engine's memory layer from the bottom up: tagged blocks, count-prefixed arrays, the
 * allocator lock, the node pool, the memory pool and the byte helpers. Blocks are requested
 * through operator new with an allocator, or through the global forms while ScopedAllocatorPointer
 * has redirected a global allocator pointer, and are released by plain delete, which has to find
 * the owner from the block itself. CountingAllocator stands in as the owner and records sizes,
 * addresses and counts for comparison. The default allocator, the node pool and the lock state are
 * shared by the whole process, so tests compare against earlier counts, give every cell back or
 * restore what they changed.
 */
#include "foundation/ALAllocator.h"

#include "foundation/AFMemoryPool.h"
#include "foundation/ALMemory.h"
#include "foundation/UUNodePool.h"
#include "foundation/tests/CountingAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace {

// The pointer is taken as an integer, so the remainder is its distance past the last aligned
// address.
bool IsAligned(const void* p, size_t alignment) {
    return reinterpret_cast<uintptr_t>(p) % alignment == 0;
}

// Allocators that plain operator new may use while gtest or the C++ library
// allocate too: such blocks may be freed at any later time, so these
// allocators are never destroyed.
CountingAllocator& SharedAllocatorA() {
    // The static pointer keeps the object reachable, so a leak checker does not report it although
    // it is never deleted.
    static CountingAllocator* allocator = new CountingAllocator;
    return *allocator;
}
// A second, separate owner lets a test see which of two allocators a block went back to.
CountingAllocator& SharedAllocatorB() {
    static CountingAllocator* allocator = new CountingAllocator;
    return *allocator;
}

// ----------------------------------------------------------------------------
// Engine blocks

TEST(ALAllocator, HeaderRecordsAllocatorAndDeleteFreesTheWholeBlock) {
    // The allocator is asked for exactly the request plus header and tail, even for 0 and 13, so
    // no rounding happens before it is called. Size 0 still has to give a real block.
    for (size_t size : {size_t{0}, size_t{1}, size_t{13}, size_t{100}, size_t{4096}}) {
        SCOPED_TRACE(size);
        CountingAllocator counting;
        void* object = operator new(size, &counting, 1);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(counting.fLastSize, size + kALBlockHeaderSize + kALBlockTailSize);
        // The caller's pointer lies one header past the start of the block, and the free below has
        // to undo that step.
        EXPECT_EQ(static_cast<char*>(object) - kALBlockHeaderSize, counting.fLastBlock);
        EXPECT_TRUE(IsAligned(object, alignof(std::max_align_t)));
        EXPECT_EQ(ALBlockAllocator(object), &counting);
        std::memset(object, 0xAB, size); // the whole request is usable
        ::operator delete(object);
        // The delete was given nothing but the pointer, so the allocator it reached can only have
        // come from the header.
        EXPECT_EQ(counting.fFrees, 1);
        EXPECT_EQ(counting.fLastFreed, counting.fLastBlock);
        EXPECT_STREQ(counting.fLastSiteText, "at");
    }
}

TEST(ALAllocator, NullAllocatorUsesTheStandardHeap) {
    // The cast gives null the allocator's type, so that this call selects the engine's overload.
    void* object = operator new(40, static_cast<ALAllocator*>(nullptr), 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(ALBlockAllocator(object), nullptr);
    EXPECT_TRUE(IsAligned(object, alignof(std::max_align_t)));
    ::operator delete(object); // AddressSanitizer checks that free() gets the block start
}

TEST(ALAllocator, DeleteReturnsBlockToRecordedAllocatorAfterDefaultChanged) {
    CountingAllocator& a = SharedAllocatorA();
    CountingAllocator& b = SharedAllocatorB();
    // The shared allocators keep their counts between tests, so only the difference from here on
    // means anything.
    const int32_t aFrees = a.fFrees;
    const int32_t bFrees = b.fFrees;
    // The addresses are copied out and checked after the scope, because anything gtest allocates
    // inside it would also go through the redirected default and could change the last-block
    // fields.
    void* freedToA = nullptr;
    void* blockFromA = nullptr;
    {
        ScopedAllocatorPointer useA(ALDefaultAllocator, &a);
        void* object = ::operator new(24);
        blockFromA = a.fLastBlock;
        // From here the default is b while the object still belongs to a. A delete that asked the
        // current default would free through b.
        ScopedAllocatorPointer useB(ALDefaultAllocator, &b);
        ::operator delete(object);
        freedToA = a.fLastFreed;
    }
    EXPECT_EQ(a.fFrees, aFrees + 1);
    EXPECT_EQ(b.fFrees, bFrees);
    EXPECT_EQ(freedToA, blockFromA);
}

TEST(ALAllocator, EngineNewObjectGoesBackToItsAllocator) {
    struct Object {
        virtual ~Object() = default;
        int fValue = 7;
    };
    CountingAllocator counting;
    Object* object = new (&counting, 1) Object;
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->fValue, 7);
    EXPECT_EQ(counting.fAllocations, 1);
    delete object;
    EXPECT_EQ(counting.fFrees, 1);
}

TEST(ALAllocator, DeleteOfNullFreesNothing) {
    CountingAllocator& a = SharedAllocatorA();
    const int32_t frees = a.fFrees;
    {
        // With a as the default, a delete form that handed null on to the default allocator would
        // show up in its count.
        ScopedAllocatorPointer useA(ALDefaultAllocator, &a);
        ::operator delete(nullptr);
        ::operator delete[](nullptr);
        ::operator delete(nullptr, size_t{8});
        ::operator delete(nullptr, std::align_val_t{64});
    }
    EXPECT_EQ(a.fFrees, frees);
}

TEST(ALAllocator, RefusedRequestGivesNullAndConstructsNothing) {
    // A local class cannot use the function's automatic variables, so the counter has to be
    // static.
    static int sConstructed = 0;
    struct Object {
        Object() { ++sConstructed; }
    };
    CountingAllocator refusing;
    refusing.fRefuse = true;
    // A new-expression tests for null before constructing only if its operator new is declared
    // non-throwing. Without that the constructor would run on a null address.
    Object* object = new (&refusing, 1) Object;
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(sConstructed, 0);
    EXPECT_EQ(refusing.fRefused, 1);
}

// A size that cannot be had, read at run time as a caller's bad count would be.
size_t ImpossibleSize(size_t below) {
    // The volatile read hides the value from the compiler, which could otherwise work out the size
    // and warn about it or drop the call.
    volatile size_t max = SIZE_MAX;
    return max - below;
}

TEST(ALAllocator, ImpossibleSizesFailWithoutOverflow) {
    CountingAllocator counting;
    EXPECT_EQ(operator new(ImpossibleSize(0), &counting, 1), nullptr);
    // Header and tail take 48 bytes together, as the pool figures further down show. SIZE_MAX - 20
    // plus 48 would wrap to 27, and an unchecked sum would give the caller a tiny block for a huge
    // request.
    EXPECT_EQ(operator new(ImpossibleSize(20), &counting, 1), nullptr);
    EXPECT_EQ(operator new(ImpossibleSize(20), std::align_val_t{64}, &counting, 1), nullptr);
    EXPECT_EQ(ALNewArrayBlock(ImpossibleSize(0) / 8, 16, &counting, 1), nullptr);
    EXPECT_EQ(counting.fAllocations, 0) << "a size that overflows must not reach the allocator";
    EXPECT_EQ(operator new(ImpossibleSize(20), std::nothrow), nullptr);
    EXPECT_EQ(operator new[](ImpossibleSize(40), std::align_val_t{64}, std::nothrow), nullptr);
    // The plain form reports failure by an exception, where the nothrow and engine forms above
    // return null.
    EXPECT_THROW((void)operator new(ImpossibleSize(20)), std::bad_alloc);
}

TEST(ALAllocator, OverAlignedObjectsAreAlignedAndFreedFromTheirBlockStart) {
    struct alignas(64) Line {
        unsigned char fBytes[64];
    };
    struct alignas(4096) Page {
        unsigned char fBytes[100];
    };
    CountingAllocator counting;
    // Line needs more than the default alignment, so the compiler picks the overload that takes
    // std::align_val_t ahead of the allocator.
    Line* line = new (&counting, 1) Line;
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(IsAligned(line, 64));
    void* lineBlock = counting.fLastBlock;
    Page* page = new (&counting, 1) Page;
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(IsAligned(page, 4096));
    // Alignment can leave padding between the block start and the object, so the start is noted
    // here instead of being worked out from the page's address.
    void* pageBlock = counting.fLastBlock;
    std::memset(page->fBytes, 1, sizeof page->fBytes);
    delete line;
    EXPECT_EQ(counting.fLastFreed, lineBlock);
    delete page;
    EXPECT_EQ(counting.fLastFreed, pageBlock);

    // The replaced global forms: AddressSanitizer checks each free.
    for (size_t alignment : {size_t{32}, size_t{128}, size_t{8192}}) {
        void* p = ::operator new(10, std::align_val_t{alignment});
        EXPECT_TRUE(IsAligned(p, alignment));
        ::operator delete(p, std::align_val_t{alignment});
        // The array form is taken with nothrow and returned through the sized, aligned delete, so
        // the two ends have to agree on the layout although their signatures differ.
        void* q = ::operator new[](3, std::align_val_t{alignment}, std::nothrow);
        EXPECT_TRUE(IsAligned(q, alignment));
        ::operator delete[](q, 3, std::align_val_t{alignment});
    }
    // The vector's storage comes from std::allocator, which uses the aligned global new for a type
    // such as Line.
    auto* vectorOfLines = new std::vector<Line>(5);
    EXPECT_TRUE(IsAligned(vectorOfLines->data(), 64));
    delete vectorOfLines;
}

// ----------------------------------------------------------------------------
// Count-prefixed arrays

std::vector<int>* gEvents = nullptr;

// Each construction logs its index and each destruction the negated index, so one list shows both
// orders and which elements were paired. gEvents must point to a vector before the first Recorder
// is made and until the last is gone.
struct Recorder {
    Recorder() : fIndex(sNext++) { gEvents->push_back(fIndex); }
    ~Recorder() { gEvents->push_back(-fIndex); }
    int fIndex;
    static int sNext;
};
// Numbering starts at 1 because 0 and -0 are equal and would hide a destruction.
int Recorder::sNext = 1;

TEST(ALAllocator, CountPrefixedArrayConstructsAscendingAndDestroysDescending) {
    std::vector<int> events;
    gEvents = &events;
    // Starting over keeps the expected list right when the test is repeated in one process.
    Recorder::sNext = 1;
    CountingAllocator counting;
    Recorder* elements = ALNewArray<Recorder>(3, &counting, 1);
    ASSERT_NE(elements, nullptr);
    EXPECT_EQ(ALArrayCount(elements), 3u);
    EXPECT_TRUE(IsAligned(elements, alignof(std::max_align_t)));
    // The count prefix lies inside the engine block: the allocator sees prefix, three elements,
    // header and tail in a single request.
    EXPECT_EQ(counting.fLastSize, kALArrayPrefixSize + 3 * sizeof(Recorder) + kALBlockHeaderSize + kALBlockTailSize);
    ALDeleteArray(elements);
    EXPECT_EQ(counting.fFrees, 1);
    EXPECT_EQ(events, (std::vector<int>{1, 2, 3, -3, -2, -1}));
    // The vector is local to this test, so the global pointer must not outlast it.
    gEvents = nullptr;

    // Null carries no element type, so it has to be named. The call frees nothing, as the total of
    // 2 at the end confirms.
    ALDeleteArray<Recorder>(nullptr);
    // An array of zero elements still owns a block that holds its count, so it has to be deleted
    // like any other.
    int* empty = ALNewArray<int>(0, &counting, 1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(ALArrayCount(empty), 0u);
    ALDeleteArray(empty);
    EXPECT_EQ(counting.fFrees, 2);
}

// ----------------------------------------------------------------------------
// Allocator lock

// Puts the lock state back to what static start-up left when a test that
// replays start-up ends.
class ALAllocatorLockTest : public ::testing::Test {
protected:
    // Saved before the test body runs, so fSaved holds the state that start-up left, and TearDown
    // can restore it even if the test fails midway.
    void SetUp() override { fSaved = ALGetAllocatorLockState(); }
    void TearDown() override { ALSetAllocatorLockStateForTest(fSaved); }

    ALAllocatorLockState fSaved = kALLockUntouched;
};

TEST_F(ALAllocatorLockTest, StaticStartUpLeftLockingOn) {
    EXPECT_EQ(fSaved, kALLockLocking);
    // Entered tells whether this guard really took the section, which depends on the lock state at
    // its construction.
    ALAllocatorLock lock;
    EXPECT_TRUE(lock.Entered());
    EXPECT_STREQ(ALDefaultAllocationSite().fText, "at");
    EXPECT_STREQ(ALDefaultAllocationSite().fSourceName, "no_memtools_debug_info");
    EXPECT_EQ(ALDefaultAllocationSite().fLine, -1);
}

// Replays the life of the lock: untouched, ready after the first allocation, locking while the
// switching guard lives, finished once it is gone. Results are kept in plain locals and checked
// only after the saved state is back, because an expectation may itself allocate and would then
// run in the replayed state.
TEST_F(ALAllocatorLockTest, StartUpAndExitSequence) {
    ALSetAllocatorLockStateForTest(kALLockUntouched);
    ALClearAllocationSiteForTest();

    // The first allocation before start-up fills the site record, does not
    // lock, and leaves the state at "ready".
    void* early = ALNewBlock(8, 16, nullptr);
    const ALAllocatorLockState afterFirst = ALGetAllocatorLockState();
    // A copy of the record, taken before later steps could touch it.
    const ALAllocationSite site = ALDefaultAllocationSite();
    bool enteredBeforeSwitch;
    bool switchEntered;
    bool enteredWhileLocking;
    ALAllocatorLockState whileLocking;
    ALAllocatorLockState afterSwitch;
    bool enteredAfterExit;
    {
        ALAllocatorLock ordinary;
        enteredBeforeSwitch = ordinary.Entered();
    }
    {
        // Constructing this guard turns locking on for everyone else, and its destruction moves
        // the state to finished.
        ALAllocatorLock switching(ALAllocatorLockRole::kSwitching);
        switchEntered = switching.Entered();
        whileLocking = ALGetAllocatorLockState();
        // Declared after the switching guard, so it ends first and leaves the section while the
        // state is still locking.
        ALAllocatorLock ordinary;
        enteredWhileLocking = ordinary.Entered();
    }
    afterSwitch = ALGetAllocatorLockState();
    {
        ALAllocatorLock ordinary;
        enteredAfterExit = ordinary.Entered();
    }
    // Also shows that a block from before start-up can be released in the finished state.
    ALDeleteBlock(early);
    // Restored here and not left to TearDown, because the expectations that follow may allocate.
    ALSetAllocatorLockStateForTest(fSaved);

    EXPECT_EQ(afterFirst, kALLockReady);
    EXPECT_STREQ(site.fText, "at");
    EXPECT_STREQ(site.fSourceName, "no_memtools_debug_info");
    EXPECT_EQ(site.fLine, -1);
    EXPECT_FALSE(enteredBeforeSwitch);
    EXPECT_FALSE(switchEntered) << "the switching guard never enters the section itself";
    EXPECT_EQ(whileLocking, kALLockLocking);
    EXPECT_TRUE(enteredWhileLocking);
    EXPECT_EQ(afterSwitch, kALLockFinished);
    EXPECT_FALSE(enteredAfterExit) << "after static destruction allocations run unlocked";
}

TEST(ALCriticalSection, IsRecursiveAndExcludesOtherThreads) {
    ALCriticalSection section;
    {
        ALCriticalSectionLock outer(section);
        // A section that was not recursive would block here for ever, waiting for its own thread.
        ALCriticalSectionLock inner(section); // a second entry on the same thread
    }
    // Two threads add to a plain counter under the section; lost updates
    // would show as a smaller total.
    int64_t counter = 0;
    constexpr int kRounds = 20000;
    auto work = [&] {
        for (int i = 0; i < kRounds; ++i) {
            ALCriticalSectionLock lock(section);
            ALCriticalSectionLock again(section);
            // This is a read followed by a write. Without the section both threads could read 5
            // and both write 6, losing one round.
            counter = counter + 1;
        }
    };
    // The other thread and this one run the same loop, so the total should be 2 * 20000 = 40000.
    std::thread other(work);
    work();
    // Joining first makes the other thread's last additions visible and the read below free of a
    // race.
    other.join();
    EXPECT_EQ(counter, 2 * kRounds);
}

TEST(ALAllocator, AllocatesFromManyThreadsAtOnce) {
    CountingAllocator counting;
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            // Sizes run from 0 to 63 and each block is freed at once, so allocations and frees of
            // all three threads interleave.
            void* p = operator new(static_cast<size_t>(i % 64), &counting, 1);
            ::operator delete(p);
        }
    };
    std::thread t1(work);
    std::thread t2(work);
    work();
    t1.join();
    t2.join();
    // The counters are plain integers: the allocator lock keeps them exact.
    EXPECT_EQ(counting.fAllocations, 6000);
    EXPECT_EQ(counting.fFrees, 6000);
}

// ----------------------------------------------------------------------------
// Node pool

TEST(UUNodePool, BlocksComeAndGoWithTheCellsInUse) {
    // Declared before the pointer guard, so it outlives the redirection. The counts below also
    // assume that no cell is in use when the test starts.
    CountingAllocator counting;
    ScopedAllocatorPointer usePool(UUNodePoolAllocator, &counting);

    std::vector<void*> cells;
    for (int i = 0; i < 255; ++i) {
        cells.push_back(UUNodePool::Take());
    }
    EXPECT_EQ(counting.fAllocations, 1) << "one block serves 255 cells";
    for (size_t i = 1; i < cells.size(); ++i) {
        EXPECT_EQ(static_cast<char*>(cells[i - 1]) - static_cast<char*>(cells[i]), 8)
            << "cells of a fresh block are handed out from the top down";
    }
    cells.push_back(UUNodePool::Take());
    EXPECT_EQ(counting.fAllocations, 2) << "the 256th cell needs a second block";
    // A set drops duplicates, so equal sizes mean that all 256 cells, across both blocks, are
    // distinct.
    EXPECT_EQ(std::set<void*>(cells.begin(), cells.end()).size(), cells.size());
    for (void* cell : cells) {
        *static_cast<int64_t*>(cell) = 1; // callers use the whole cell
    }

    for (void* cell : cells) {
        UUNodePool::Give(cell);
    }
    EXPECT_EQ(counting.fFrees, 2) << "giving back the last cell frees every block";

    // A free list that still held old cells would hand out an address in a freed block, and the
    // allocation count would stay at 2.
    void* fresh = UUNodePool::Take();
    EXPECT_EQ(counting.fAllocations, 3) << "the free list was emptied with the blocks";
    UUNodePool::Give(fresh);
    EXPECT_EQ(counting.fFrees, 3);
}

TEST(UUNodePool, ReusesGivenCellsFirst) {
    CountingAllocator counting;
    ScopedAllocatorPointer usePool(UUNodePoolAllocator, &counting);
    // This cell stays in use so that giving back a does not empty the pool. Otherwise the block
    // would be freed and the next Take would need a new one.
    void* keep = UUNodePool::Take();
    void* a = UUNodePool::Take();
    UUNodePool::Give(a);
    EXPECT_EQ(UUNodePool::Take(), a);
    UUNodePool::Give(a);
    UUNodePool::Give(keep);
    EXPECT_EQ(counting.fAllocations, 1);
    EXPECT_EQ(counting.fFrees, 1);
}

TEST(UUNodePool, TakeFailsCleanlyWhenNoBlockCanBeHad) {
    CountingAllocator refusing;
    refusing.fRefuse = true;
    ScopedAllocatorPointer usePool(UUNodePoolAllocator, &refusing);
    EXPECT_EQ(UUNodePool::Take(), nullptr);
    // The same pool is asked again, which shows that the refused attempt left its state usable.
    refusing.fRefuse = false;
    void* cell = UUNodePool::Take();
    EXPECT_NE(cell, nullptr);
    // The block belongs to the local allocator, so its last cell has to go back before that
    // allocator is destroyed.
    UUNodePool::Give(cell);
}

// ----------------------------------------------------------------------------
// Memory pool

TEST(AFMemoryPool, KeepsUsageAndPeaks) {
    AFMemoryPool pool(0);
    void* a = operator new(10, &pool, 1); // 10 + 48 = 58, rounded to 60
    void* b = operator new(100, &pool, 1); // 148
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(IsAligned(a, alignof(std::max_align_t)));
    EXPECT_TRUE(IsAligned(b, alignof(std::max_align_t)));
    EXPECT_EQ(pool.BytesInUse(), 60u + 148u);
    // The footprint adds 32 bytes of overhead for each block: 60 + 148 = 208 in use, plus 2 * 32,
    // makes 272.
    EXPECT_EQ(pool.Footprint(), 60u + 148u + 2 * AFMemoryPool::kBlockOverhead);
    ::operator delete(b);
    EXPECT_EQ(pool.BytesInUse(), 60u);
    EXPECT_EQ(pool.Footprint(), 60u + AFMemoryPool::kBlockOverhead);
    // The peaks keep the values from when both blocks were live, though usage has dropped to 60.
    EXPECT_EQ(pool.PeakBytesInUse(), 60u + 148u);
    EXPECT_EQ(pool.PeakFootprint(), 60u + 148u + 2 * AFMemoryPool::kBlockOverhead);
    ::operator delete(a);
    EXPECT_EQ(pool.BytesInUse(), 0u);
    EXPECT_EQ(pool.Footprint(), 0u);
}

TEST(AFMemoryPool, RefusesRequestsBeyondItsMaximum) {
    // Each 52-byte request takes 100 + 32 = 132 bytes of footprint.
    AFMemoryPool pool(400, 0);
    std::vector<void*> blocks;
    for (int i = 0; i < 3; ++i) {
        blocks.push_back(operator new(52, &pool, 1));
        ASSERT_NE(blocks.back(), nullptr);
    }
    // Three requests take 3 * 132 = 396 of the 400 allowed. A fourth would need 528, so it is
    // refused although 4 bytes are left.
    EXPECT_EQ(pool.Footprint(), 396u);
    EXPECT_EQ(operator new(52, &pool, 1), nullptr);
    // Adding the 48 bytes of header and tail gives SIZE_MAX - 12, which still fits. Only the
    // pool's own 32 bytes would make the sum wrap to a small number that looks acceptable.
    EXPECT_EQ(operator new(SIZE_MAX - 60, &pool, 1), nullptr);
    ::operator delete(blocks.back());
    // Taken off the list so that the loop at the end does not free it twice.
    blocks.pop_back();
    // The free brought the footprint down to 264, so another 132 bytes reach 396 and fit again.
    void* again = operator new(52, &pool, 1);
    EXPECT_NE(again, nullptr);
    ::operator delete(again);
    for (void* block : blocks) {
        ::operator delete(block);
    }
}

TEST(AFMemoryPool, DestroyingThePoolFreesEveryBlock) {
    auto* pool = new AFMemoryPool(0);
    for (int i = 0; i < 5; ++i) {
        // The pointers are dropped on purpose: only the pool can still find these blocks.
        EXPECT_NE(operator new(64, pool, 1), nullptr);
    }
    delete pool; // the leak checker reports any block left behind
}

// ----------------------------------------------------------------------------
// Memory helpers

TEST(ALMemory, CopyBytesCopiesExactlyTheCount) {
    struct Case {
        size_t fOffset;
        int64_t fCount;
    };
    // Zero and negative counts copy nothing. The others mix odd offsets and lengths, and the
    // furthest, offset 2 with 23 bytes, ends well inside both arrays.
    const Case cases[] = {{0, 0}, {0, -1}, {1, -100}, {1, 2}, {1, 3}, {3, 9}, {0, 16}, {2, 23}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.fOffset << " count " << c.fCount);
        alignas(16) unsigned char source[40];
        alignas(16) unsigned char destination[40];
        for (int i = 0; i < 40; ++i) {
            // The source holds 1 to 40, so no copied byte can be mistaken for the 0xEE fill.
            source[i] = static_cast<unsigned char>(i + 1);
        }
        std::memset(destination, 0xEE, sizeof destination);
        ALCopyBytes(destination + c.fOffset, source + 5, c.fCount);
        const size_t copied = c.fCount > 0 ? static_cast<size_t>(c.fCount) : 0;
        for (size_t i = 0; i < sizeof destination; ++i) {
            const bool inside = i >= c.fOffset && i < c.fOffset + copied;
            // For offset 3 and count 9, destination[3] must be source[5], which is 6, and
            // destination[11] must be source[13], which is 14. Bytes 2 and 12 keep the fill, so a
            // copy that is one too long on either side is seen.
            EXPECT_EQ(destination[i], inside ? source[5 + i - c.fOffset] : 0xEE) << "byte " << i;
        }
    }
}

TEST(ALMemory, CopyBytesAllowsDestinationBeforeSource) {
    unsigned char bytes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    // The ranges overlap with the destination three bytes lower, so every source byte must be read
    // before it is overwritten, as an ascending copy does. The last three bytes are never written
    // and stay 9, 10, 11.
    ALCopyBytes(bytes, bytes + 3, 9);
    const unsigned char expected[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 9, 10, 11};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
}

TEST(ALMemory, SwappersReverseEachElementAndLeaveTheRest) {
    const unsigned char input[17] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    struct Case {
        const char* fName;
        // The copying form takes its length in bytes and the in-place form counts elements, so the
        // calls below pass n to one and 2 to the other.
        void (*fCopy)(void*, const void*, size_t);
        void (*fInPlace)(void*, size_t);
        size_t fWidth;
    };
    const Case cases[] = {
        {"shorts", ALSwapShortsCopy, ALSwapShorts, 2},
        {"longs", ALSwapLongsCopy, ALSwapLongs, 4},
        {"double longs", ALSwapDoubleLongsCopy, ALSwapDoubleLongs, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        // Byte count not a multiple of the width, at an odd address: whole
        // elements are swapped, the remaining bytes are not touched.
        const size_t n = 2 * c.fWidth + 1;
        // The widest case needs 1 + 2 * 8 + 1 = 18 bytes: a guard byte, two elements and the place
        // of the partial one.
        unsigned char buffer[20];
        std::memset(buffer, 0xEE, sizeof buffer);
        c.fCopy(buffer + 1, input, n);
        for (size_t i = 0; i < 2 * c.fWidth; ++i) {
            const size_t element = i / c.fWidth;
            // With width 4 and i = 5 the element is 1 and the mirrored position 4 + (4 - 1 - 1) =
            // 6, so input[6], which is 7, is expected there.
            const size_t reversed = element * c.fWidth + (c.fWidth - 1 - i % c.fWidth);
            EXPECT_EQ(buffer[1 + i], input[reversed]) << "byte " << i;
        }
        EXPECT_EQ(buffer[0], 0xEE);
        EXPECT_EQ(buffer[1 + 2 * c.fWidth], 0xEE) << "a partial element is not written";

        // In place, counting elements, undoes the copy.
        c.fInPlace(buffer + 1, 2);
        EXPECT_EQ(std::memcmp(buffer + 1, input, 2 * c.fWidth), 0);
        EXPECT_EQ(buffer[1 + 2 * c.fWidth], 0xEE);
    }
    // Reversing all eight bytes gives the same number on either byte order, so the expected
    // constant holds on any machine.
    uint64_t value = 0x0102030405060708ull;
    ALSwapDoubleLongs(&value, 1);
    EXPECT_EQ(value, 0x0807060504030201ull);
}

// A constant at namespace scope with a constant initialiser is placed in read-only memory, which
// gives the test a mapped address that cannot be written.
const int kReadOnlyValue = 5;

TEST(ALMemory, CanReadAndCanWriteFollowTheMemoryMap) {
    unsigned char stack[64] = {};
    EXPECT_TRUE(ALCanRead(stack, sizeof stack));
    EXPECT_TRUE(ALCanWrite(stack, sizeof stack));
    EXPECT_TRUE(ALCanRead(&kReadOnlyValue, sizeof kReadOnlyValue));
    // The cast only satisfies the parameter type. Writing through this pointer would fault, and
    // the call has to find that out without doing it.
    EXPECT_FALSE(ALCanWrite(const_cast<int*>(&kReadOnlyValue), sizeof kReadOnlyValue));
    EXPECT_FALSE(ALCanRead(nullptr, 1));
    EXPECT_TRUE(ALCanRead(nullptr, 0)) << "an empty range is acceptable";
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The reserved tail is poisoned, so a write just past an engine object is an
// error the sanitizer reports, as it would be for a plain malloc block.
TEST(ALAllocatorDeathTest, OverrunIntoTheReservedTailIsCaught) {
    // The block runs in a child process, so the abort does not end the test run. Index 10 is the
    // first byte past the request, inside the tail, and the volatile pointer keeps the compiler
    // from dropping the write. Either report is accepted.
    EXPECT_DEATH(
        {
            char* volatile text = new char[10];
            text[10] = 'x';
            delete[] text;
        },
        "heap-buffer-overflow|use-after-poison");
}
#endif
