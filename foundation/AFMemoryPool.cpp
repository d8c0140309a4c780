/*
 * Hands out blocks from the standard heap and keeps them on a doubly linked list, newest first,
 * through a header in front of each. Allocate links a block in and raises the counters; Free
 * unlinks it and lowers them, leaving the peaks. The destructor walks the list to free what is
 * left.
 */
#include "foundation/AFMemoryPool.h"

#include <cstdlib>

struct AFMemoryPool::BlockHeader {
    BlockHeader* fPrevious;
    BlockHeader* fNext;
    size_t fSize;
    size_t fReserved;
};

AFMemoryPool::AFMemoryPool(size_t maximumSize) : fMaximumSize(maximumSize) {
    // Blocks follow their header and must stay aligned for any object.
    static_assert(sizeof(BlockHeader) == kBlockOverhead);
    static_assert(kBlockOverhead % alignof(std::max_align_t) == 0);
}

AFMemoryPool::AFMemoryPool(size_t maximumSize, int32_t) : fMaximumSize(maximumSize) {}

AFMemoryPool::~AFMemoryPool() {
    // Allocator lock first, then the pool's own: engine new and delete take them in this order,
    // and the reverse could deadlock.
    ALAllocatorLock lock;
    ALCriticalSectionLock heapLock(fSection);
    BlockHeader* header = fBlocks;
    while (header) {
        BlockHeader* next = header->fNext;
        std::free(header);
        header = next;
    }
    fBlocks = nullptr;
}

void* AFMemoryPool::Allocate(size_t size, const ALAllocationSite&) {
    // Keeps both the rounding and the header's addition below from wrapping round to a small size.
    if (size > SIZE_MAX - 3 - kBlockOverhead) {
        return nullptr;
    }
    // A request of 10 gives 12, taking 44 bytes; 0 gives 0 and takes just the header.
    const size_t rounded = (size + 3) & ~static_cast<size_t>(3);
    const size_t taken = rounded + kBlockOverhead;

    ALCriticalSectionLock heapLock(fSection);
    // The first test keeps the subtraction from wrapping. With a maximum of 80, a second 44-byte
    // block is refused: 44 > 36.
    if (fMaximumSize != 0 && (taken > fMaximumSize || fFootprint > fMaximumSize - taken)) {
        return nullptr;
    }
    BlockHeader* header = static_cast<BlockHeader*>(std::malloc(taken));
    if (!header) {
        return nullptr;
    }
    header->fPrevious = nullptr;
    header->fNext = fBlocks;
    header->fSize = rounded;
    if (fBlocks) {
        fBlocks->fPrevious = header;
    }
    fBlocks = header;

    fFootprint += taken;
    fBytesInUse += rounded;
    if (fBytesInUse > fPeakBytesInUse) {
        fPeakBytesInUse = fBytesInUse;
    }
    if (fFootprint > fPeakFootprint) {
        fPeakFootprint = fFootprint;
    }
    return header + 1;
}

void AFMemoryPool::Free(void* block, const ALAllocationSite&) {
    if (!block) {
        return;
    }
    ALCriticalSectionLock heapLock(fSection);
    // The block must come from this pool's Allocate, which returned the address just past the
    // header.
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    if (header->fPrevious) {
        header->fPrevious->fNext = header->fNext;
    } else {
        fBlocks = header->fNext;
    }
    if (header->fNext) {
        header->fNext->fPrevious = header->fPrevious;
    }
    fBytesInUse -= header->fSize;
    fFootprint -= header->fSize + kBlockOverhead;
    std::free(header);
}

size_t AFMemoryPool::BytesInUse() const {
    ALCriticalSectionLock heapLock(fSection);
    return fBytesInUse;
}

size_t AFMemoryPool::Footprint() const {
    ALCriticalSectionLock heapLock(fSection);
    return fFootprint;
}

size_t AFMemoryPool::PeakBytesInUse() const {
    ALCriticalSectionLock heapLock(fSection);
    return fPeakBytesInUse;
}

size_t AFMemoryPool::PeakFootprint() const {
    ALCriticalSectionLock heapLock(fSection);
    return fPeakFootprint;
}
