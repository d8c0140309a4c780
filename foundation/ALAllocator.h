#pragma once
// The engine's allocation entry, its lock and the engine's one lock type.
//
// Every engine object and buffer is made through one allocation entry that
// takes an allocator and records it in a header in front of the block;
// deletion reads the header and hands the block back to the allocator that
// supplied it, whatever allocator is current by then. A null allocator means
// the standard heap (malloc/free). The program's global operator new and
// delete (every form C++ has) are replaced by this entry, so library objects
// come through it too.
//
// Threads: any thread may allocate and free. While the allocator lock state is
// "locking" (from static start-up to static destruction) every allocation and
// every free of every thread passes one recursive critical section; before
// static start-up and after static destruction allocations run unlocked.
//
// Engine block as laid out in the memory the allocator supplies (64-bit):
//
//   offset  bytes  content
//   0       8      the allocator that supplied the block (null: standard heap)
//   8       8      the address the allocator returned (the block's start), so
//                  that over-aligned objects, which sit further in, find it
//   16      16     reserved; not written
//   32      n      the object or buffer; the caller gets this address
//   32 + n  16     reserved tail; not written
//
// The object stays aligned for max_align_t (16 bytes) when the allocator
// returns 16-byte aligned memory; a request for n bytes asks the allocator for
// n + 48 bytes. An over-aligned request (alignment above 16) asks for a further
// `alignment` bytes and places the object at the first suitable address at
// least 32 bytes into the block.
//
// Count-prefixed arrays: an array of n elements of s bytes is one engine block
// of 16 + n x s bytes. Its first 8 bytes hold n (64-bit), the next 8 are
// padding, and the elements follow at offset 16, so they keep the block's
// 16-byte alignment. The caller gets the address of the first element.

#include "platform/Sync.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

// ----------------------------------------------------------------------------
// Critical section

// The engine's one lock type: recursive, held by value, not copyable. A thread
// that holds it may enter again and must leave as often as it entered. Any
// thread may use it; the usual way to hold it is ALCriticalSectionLock.
class ALCriticalSection {
public:
    ALCriticalSection() = default;
    ~ALCriticalSection() = default;
    ALCriticalSection(const ALCriticalSection&) = delete;
    ALCriticalSection& operator=(const ALCriticalSection&) = delete;

    void Enter() { fLock.Lock(); }
    void Leave() { fLock.Unlock(); }

private:
    plat::RecursiveLock fLock;
};

// Scope guard: enters the section at construction, leaves it at destruction.
class ALCriticalSectionLock {
public:
    explicit ALCriticalSectionLock(ALCriticalSection& section) : fSection(section) { fSection.Enter(); }
    ~ALCriticalSectionLock() { fSection.Leave(); }
    ALCriticalSectionLock(const ALCriticalSectionLock&) = delete;
    ALCriticalSectionLock& operator=(const ALCriticalSectionLock&) = delete;

private:
    ALCriticalSection& fSection;
};

// ----------------------------------------------------------------------------
// Allocation site and allocator

// The site argument of every Allocate and Free. The system has one instance,
// filled by the first use of the allocator lock with "at",
// "no_memtools_debug_info" and line -1; no allocator reads it.
struct ALAllocationSite {
    const char* fText = nullptr;
    const char* fSourceName = nullptr;
    int32_t fLine = 0;
};

// The system's one allocation-site record (filled on first use of the lock).
const ALAllocationSite& ALDefaultAllocationSite();

// The allocator interface and its default implementation, which takes blocks
// from the standard heap and returns them there, each call under the allocator
// lock. Allocate returns null when no memory is left; it must return memory
// aligned for max_align_t. Any thread may call it. Construction and
// destruction each take and release the allocator lock once.
class ALAllocator {
public:
    ALAllocator();
    virtual ~ALAllocator();
    ALAllocator(const ALAllocator&) = delete;
    ALAllocator& operator=(const ALAllocator&) = delete;

    virtual void* Allocate(size_t size, const ALAllocationSite& site);
    virtual void Free(void* block, const ALAllocationSite& site);
};

// Process-wide allocator pointers; each starts null (standard heap). Plain
// operator new uses ALDefaultAllocator; engine object creations pass
// ALObjectAllocator; list nodes, growable-array blocks and node-pool blocks use
// the other three. The application object fills and clears them; any thread
// may read them.
extern constinit std::atomic<ALAllocator*> ALDefaultAllocator;
extern constinit std::atomic<ALAllocator*> ALObjectAllocator;
extern constinit std::atomic<ALAllocator*> UUListNodeAllocator;
extern constinit std::atomic<ALAllocator*> UUGrowableArrayAllocator;
extern constinit std::atomic<ALAllocator*> UUNodePoolAllocator;

// ----------------------------------------------------------------------------
// Allocator lock

// The process-wide state of the allocator lock.
enum ALAllocatorLockState : int32_t {
    kALLockUntouched = 0, // nothing has used the lock yet
    kALLockReady = 1,     // the allocation-site record has been filled
    kALLockLocking = 2,   // every allocator lock enters the critical section
    kALLockFinished = 3,  // static destruction has run: no more locking
};

enum class ALAllocatorLockRole {
    kOrdinary,  // enters the section while the state is "locking"
    kSwitching, // the one static guard that turns locking on and off
};

// The scope guard of allocation. An ordinary guard enters the allocator's
// critical section when the state is "locking" at its construction and leaves
// it at its destruction. The switching guard (one static instance, made at
// static start-up) moves the state to "locking" and, when destroyed at exit,
// to "finished"; it never enters the section itself.
class ALAllocatorLock {
public:
    explicit ALAllocatorLock(ALAllocatorLockRole role = ALAllocatorLockRole::kOrdinary);
    ~ALAllocatorLock();
    ALAllocatorLock(const ALAllocatorLock&) = delete;
    ALAllocatorLock& operator=(const ALAllocatorLock&) = delete;

    bool Entered() const { return fEntered; }

private:
    bool fEntered;
    bool fSwitching;
};

ALAllocatorLockState ALGetAllocatorLockState();

// Test hooks: put the lock state (and the site record) back so that a test
// can replay start-up. Tests restore the state they found.
void ALSetAllocatorLockStateForTest(ALAllocatorLockState state);
void ALClearAllocationSiteForTest();

// ----------------------------------------------------------------------------
// Engine blocks

inline constexpr size_t kALBlockHeaderSize = 32;
inline constexpr size_t kALBlockTailSize = 16;
inline constexpr size_t kALArrayPrefixSize = 16;

// The allocation entry: a block for `size` bytes from `allocator` (null: the
// standard heap), the object aligned to `alignment` (a power of two; at least
// 16 is used). Returns null when no memory is left or the size overflows.
void* ALNewBlock(size_t size, size_t alignment, ALAllocator* allocator) noexcept;
// Gives an engine block back to the allocator recorded in its header; null
// frees nothing (the lock is still taken and released).
void ALDeleteBlock(void* object) noexcept;
// The allocator recorded in the header of an engine block.
ALAllocator* ALBlockAllocator(const void* object) noexcept;

// A count-prefixed array of `count` elements of `elementSize` bytes, elements
// not constructed. Returns the first element's address, or null.
void* ALNewArrayBlock(size_t count, size_t elementSize, ALAllocator* allocator, int32_t flag) noexcept;
// The element count of a count-prefixed array.
size_t ALArrayCount(const void* first) noexcept;
// Frees a count-prefixed array without destroying elements; null does nothing.
void ALDeleteArrayBlock(void* first) noexcept;

// Count-prefixed array of `count` default-constructed elements, constructed in
// ascending order. Null when no memory is left.
template <class T>
T* ALNewArray(size_t count, ALAllocator* allocator, int32_t flag) {
    static_assert(alignof(T) <= kALArrayPrefixSize, "array elements are aligned to 16 bytes at most");
    void* first = ALNewArrayBlock(count, sizeof(T), allocator, flag);
    if (!first) {
        return nullptr;
    }
    T* elements = static_cast<T*>(first);
    for (size_t i = 0; i < count; ++i) {
        new (static_cast<void*>(elements + i)) T();
    }
    return elements;
}

// Destroys the elements from the last to the first and frees the block
// starting at the count word. Null does nothing.
template <class T>
void ALDeleteArray(T* first) {
    if (!first) {
        return;
    }
    for (size_t i = ALArrayCount(first); i > 0; --i) {
        first[i - 1].~T();
    }
    ALDeleteArrayBlock(const_cast<void*>(static_cast<const void*>(first)));
}

// Stops the program in an orderly way when a container cannot get the memory
// it must have (the containers report no failure to their callers).
[[noreturn]] void ALStopOutOfMemory(const char* what) noexcept;

// ----------------------------------------------------------------------------
// Engine operator new: `new (allocator, flag) T(...)`. Returns null when no
// memory is left (no object is constructed then). The flag is carried by every
// call site and has no effect on the allocation. Delete with plain `delete`.
void* operator new(size_t size, ALAllocator* allocator, int32_t flag) noexcept;
void* operator new(size_t size, std::align_val_t alignment, ALAllocator* allocator, int32_t flag) noexcept;
// Used only when a constructor of an engine-new expression throws.
void operator delete(void* object, ALAllocator* allocator, int32_t flag) noexcept;
void operator delete(void* object, std::align_val_t alignment, ALAllocator* allocator, int32_t flag) noexcept;
