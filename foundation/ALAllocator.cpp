#include "foundation/ALAllocator.h"

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// An allocator that recycles blocks itself (none does) must unpoison them.
// The reserved words of the header and the reserved tail are never written
// nor read: under AddressSanitizer they are poisoned, so that an overrun just
// past an engine object (or an underrun into its header) is caught as it would
// be for a plain malloc block.
#define PC_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#else
#define PC_POISON(address, size) ((void)(address), (void)(size))
#endif

constinit std::atomic<ALAllocator*> ALDefaultAllocator{nullptr};
constinit std::atomic<ALAllocator*> ALObjectAllocator{nullptr};
constinit std::atomic<ALAllocator*> UUListNodeAllocator{nullptr};
constinit std::atomic<ALAllocator*> UUGrowableArrayAllocator{nullptr};
constinit std::atomic<ALAllocator*> UUNodePoolAllocator{nullptr};

namespace {

// The header in front of every engine object (see the layout in the header
// file). Only the first two words are ever written.
struct BlockHeader {
    ALAllocator* fAllocator;
    void* fBase;
    unsigned char fReserved[16];
};
static_assert(sizeof(BlockHeader) == kALBlockHeaderSize);
static_assert(kALBlockHeaderSize % alignof(std::max_align_t) == 0);
static_assert(kALArrayPrefixSize % alignof(std::max_align_t) == 0);
static_assert(kALArrayPrefixSize >= sizeof(size_t));

constexpr size_t kBlockOverhead = kALBlockHeaderSize + kALBlockTailSize;
constexpr size_t kNaturalAlignment = alignof(std::max_align_t);

// Both are constant-initialised, so allocations that run before this file's
// static start-up (other files' static objects) find them ready: state 0.
constinit std::atomic<int32_t> sLockState{kALLockUntouched};
// 0: the site record is not filled, 1: a thread is filling it, 2: filled.
constinit std::atomic<int32_t> sSiteFill{0};
constinit ALAllocationSite sDefaultSite;

// Fills the site record exactly once, whichever thread comes first; a thread
// that comes while another writes the three words waits for it.
void FillSiteOnce() {
    int32_t expected = 0;
    if (sSiteFill.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        sDefaultSite.fText = "at";
        sDefaultSite.fSourceName = "no_memtools_debug_info";
        sDefaultSite.fLine = -1;
        sSiteFill.store(2, std::memory_order_release);
        return;
    }
    while (sSiteFill.load(std::memory_order_acquire) != 2) {
    }
}

BlockHeader* HeaderOf(const void* object) {
    return reinterpret_cast<BlockHeader*>(const_cast<char*>(static_cast<const char*>(object)) - kALBlockHeaderSize);
}

} // namespace

// Static start-up, in this order: the allocator's critical section, then the
// switching guard, which moves the state through "ready" to "locking". At exit
// the guard ends first (state "finished": no more locking), then the section
// is destroyed; allocations after that run unlocked and never touch it.
static ALCriticalSection sAllocatorSection;
static ALAllocatorLock sSwitchingGuard(ALAllocatorLockRole::kSwitching);

// ----------------------------------------------------------------------------
// Allocator lock

ALAllocatorLock::ALAllocatorLock(ALAllocatorLockRole role) {
    const int32_t state = sLockState.load(std::memory_order_acquire);
    fEntered = state == kALLockLocking;
    fSwitching = role == ALAllocatorLockRole::kSwitching;
    if (state == kALLockUntouched) {
        FillSiteOnce();
        int32_t expected = kALLockUntouched;
        sLockState.compare_exchange_strong(expected, kALLockReady, std::memory_order_acq_rel);
    }
    if (fSwitching) {
        sLockState.store(kALLockLocking, std::memory_order_release);
    }
    if (fEntered) {
        sAllocatorSection.Enter();
    }
}

ALAllocatorLock::~ALAllocatorLock() {
    if (fEntered) {
        sAllocatorSection.Leave();
    }
    if (fSwitching) {
        sLockState.store(kALLockFinished, std::memory_order_release);
    }
}

ALAllocatorLockState ALGetAllocatorLockState() {
    return static_cast<ALAllocatorLockState>(sLockState.load(std::memory_order_acquire));
}

void ALSetAllocatorLockStateForTest(ALAllocatorLockState state) {
    sLockState.store(state, std::memory_order_release);
}

void ALClearAllocationSiteForTest() {
    sDefaultSite = ALAllocationSite();
    sSiteFill.store(0, std::memory_order_release);
}

const ALAllocationSite& ALDefaultAllocationSite() {
    return sDefaultSite;
}

// ----------------------------------------------------------------------------
// Default allocator

ALAllocator::ALAllocator() {
    ALAllocatorLock lock;
}

ALAllocator::~ALAllocator() {
    ALAllocatorLock lock;
}

void* ALAllocator::Allocate(size_t size, const ALAllocationSite&) {
    ALAllocatorLock lock;
    return std::malloc(size);
}

void ALAllocator::Free(void* block, const ALAllocationSite&) {
    ALAllocatorLock lock;
    std::free(block);
}

// ----------------------------------------------------------------------------
// Engine blocks

void* ALNewBlock(size_t size, size_t alignment, ALAllocator* allocator) noexcept {
    if (alignment < kNaturalAlignment) {
        alignment = kNaturalAlignment;
    }
    // An over-aligned object may sit up to `alignment` bytes further in.
    const size_t extra = alignment > kNaturalAlignment ? alignment : 0;
    if (size > SIZE_MAX - kBlockOverhead - extra) {
        return nullptr;
    }
    const size_t request = size + kBlockOverhead + extra;

    ALAllocatorLock lock;
    void* block = allocator ? allocator->Allocate(request, sDefaultSite) : std::malloc(request);
    if (!block) {
        return nullptr;
    }
    uintptr_t object = reinterpret_cast<uintptr_t>(block) + kALBlockHeaderSize;
    if (extra != 0) {
        object = (object + alignment - 1) & ~static_cast<uintptr_t>(alignment - 1);
    }
    BlockHeader* header = reinterpret_cast<BlockHeader*>(object - kALBlockHeaderSize);
    header->fAllocator = allocator;
    header->fBase = block;
    PC_POISON(header->fReserved, sizeof header->fReserved);
    PC_POISON(reinterpret_cast<void*>(object + size), kALBlockTailSize);
    return reinterpret_cast<void*>(object);
}

void ALDeleteBlock(void* object) noexcept {
    ALAllocatorLock lock;
    if (!object) {
        return;
    }
    const BlockHeader* header = HeaderOf(object);
    ALAllocator* allocator = header->fAllocator;
    void* block = header->fBase;
    if (allocator) {
        const ALAllocationSite site = sDefaultSite;
        allocator->Free(block, site);
    } else {
        std::free(block);
    }
}

ALAllocator* ALBlockAllocator(const void* object) noexcept {
    return HeaderOf(object)->fAllocator;
}

void* ALNewArrayBlock(size_t count, size_t elementSize, ALAllocator* allocator, int32_t) noexcept {
    if (elementSize != 0 && count > (SIZE_MAX - kALArrayPrefixSize) / elementSize) {
        return nullptr;
    }
    void* block = ALNewBlock(kALArrayPrefixSize + count * elementSize, kNaturalAlignment, allocator);
    if (!block) {
        return nullptr;
    }
    *static_cast<size_t*>(block) = count;
    return static_cast<char*>(block) + kALArrayPrefixSize;
}

size_t ALArrayCount(const void* first) noexcept {
    return *reinterpret_cast<const size_t*>(static_cast<const char*>(first) - kALArrayPrefixSize);
}

void ALDeleteArrayBlock(void* first) noexcept {
    if (!first) {
        return;
    }
    ALDeleteBlock(static_cast<char*>(first) - kALArrayPrefixSize);
}

void ALStopOutOfMemory(const char* what) noexcept {
    std::fputs("out of memory: ", stderr);
    std::fputs(what ? what : "?", stderr);
    std::fputs("\n", stderr);
    std::abort();
}

// ----------------------------------------------------------------------------
// Engine operator new and the replaced global forms

void* operator new(size_t size, ALAllocator* allocator, int32_t) noexcept {
    return ALNewBlock(size, kNaturalAlignment, allocator);
}

void* operator new(size_t size, std::align_val_t alignment, ALAllocator* allocator, int32_t) noexcept {
    return ALNewBlock(size, static_cast<size_t>(alignment), allocator);
}

void operator delete(void* object, ALAllocator*, int32_t) noexcept {
    ALDeleteBlock(object);
}

void operator delete(void* object, std::align_val_t, ALAllocator*, int32_t) noexcept {
    ALDeleteBlock(object);
}

namespace {

// The throwing forms must not return null: C++ requires std::bad_alloc.
void* NewOrThrow(size_t size, size_t alignment) {
    void* object = ALNewBlock(size, alignment, ALDefaultAllocator.load(std::memory_order_acquire));
    if (!object) {
        throw std::bad_alloc();
    }
    return object;
}

void* NewOrNull(size_t size, size_t alignment) noexcept {
    return ALNewBlock(size, alignment, ALDefaultAllocator.load(std::memory_order_acquire));
}

} // namespace

void* operator new(size_t size) {
    return NewOrThrow(size, kNaturalAlignment);
}
void* operator new[](size_t size) {
    return NewOrThrow(size, kNaturalAlignment);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return NewOrNull(size, kNaturalAlignment);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return NewOrNull(size, kNaturalAlignment);
}
void* operator new(size_t size, std::align_val_t alignment) {
    return NewOrThrow(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return NewOrThrow(size, static_cast<size_t>(alignment));
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NewOrNull(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return NewOrNull(size, static_cast<size_t>(alignment));
}

// Every delete form reads the block's header, which records both the allocator
// and the block's start, so size and alignment arguments are not needed.
void operator delete(void* object) noexcept {
    ALDeleteBlock(object);
}
void operator delete[](void* object) noexcept {
    ALDeleteBlock(object);
}
void operator delete(void* object, size_t) noexcept {
    ALDeleteBlock(object);
}
void operator delete[](void* object, size_t) noexcept {
    ALDeleteBlock(object);
}
void operator delete(void* object, const std::nothrow_t&) noexcept {
    ALDeleteBlock(object);
}
void operator delete[](void* object, const std::nothrow_t&) noexcept {
    ALDeleteBlock(object);
}
void operator delete(void* object, std::align_val_t) noexcept {
    ALDeleteBlock(object);
}
void operator delete[](void* object, std::align_val_t) noexcept {
    ALDeleteBlock(object);
}
void operator delete(void* object, size_t, std::align_val_t) noexcept {
    ALDeleteBlock(object);
}
void operator delete[](void* object, size_t, std::align_val_t) noexcept {
    ALDeleteBlock(object);
}
void operator delete(void* object, std::align_val_t, const std::nothrow_t&) noexcept {
    ALDeleteBlock(object);
}
void operator delete[](void* object, std::align_val_t, const std::nothrow_t&) noexcept {
    ALDeleteBlock(object);
}
