#pragma once
// Test allocator: takes blocks from the default allocator and counts what it
// hands out and gets back; it can be told to refuse requests. It also restores
// an allocator pointer to its previous value when a test ends.

#include "foundation/ALAllocator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class CountingAllocator : public ALAllocator {
public:
    void* Allocate(size_t size, const ALAllocationSite& site) override {
        if (fRefuse) {
            ++fRefused;
            return nullptr;
        }
        void* block = ALAllocator::Allocate(size, site);
        ++fAllocations;
        fLastSize = size;
        fLastBlock = block;
        return block;
    }
    void Free(void* block, const ALAllocationSite& site) override {
        ++fFrees;
        fLastFreed = block;
        fLastSiteText = site.fText;
        ALAllocator::Free(block, site);
    }

    int32_t Live() const { return fAllocations - fFrees; }

    int32_t fAllocations = 0;
    int32_t fFrees = 0;
    int32_t fRefused = 0;
    bool fRefuse = false;
    size_t fLastSize = 0;
    void* fLastBlock = nullptr;
    void* fLastFreed = nullptr;
    const char* fLastSiteText = nullptr;
};

// Sets a process-wide allocator pointer for the life of the scope.
class ScopedAllocatorPointer {
public:
    ScopedAllocatorPointer(std::atomic<ALAllocator*>& pointer, ALAllocator* allocator)
        : fPointer(pointer), fPrevious(pointer.exchange(allocator)) {}
    ~ScopedAllocatorPointer() { fPointer.store(fPrevious); }
    ScopedAllocatorPointer(const ScopedAllocatorPointer&) = delete;
    ScopedAllocatorPointer& operator=(const ScopedAllocatorPointer&) = delete;

private:
    std::atomic<ALAllocator*>& fPointer;
    ALAllocator* fPrevious;
};
