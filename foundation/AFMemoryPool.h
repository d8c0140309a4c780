#pragma once
// AFMemoryPool: an allocator over a private heap that keeps usage statistics
// (bytes in use, footprint and their peaks). Destroying the pool destroys its
// heap, so every block still handed out is freed with it.
//
// The private heap here is a stand-in built over the standard heap: each block
// carries a 32-byte header that records its size and links it into the pool's
// list of blocks. A block's size is the request rounded up to a multiple of 4;
// the footprint counts each block's size plus that header. A pool with a
// maximum size refuses (returns null) any request that would take its
// footprint beyond it; 0 means no maximum.
//
// Threads: any thread may use a pool; its calls are serialised by the pool's
// own lock (and, through engine new and delete, by the allocator lock). The
// pool owns its blocks.

#include "foundation/ALAllocator.h"

#include <cstddef>
#include <cstdint>

class AFMemoryPool : public ALAllocator {
public:
    explicit AFMemoryPool(size_t maximumSize);
    // The second argument is ignored.
    AFMemoryPool(size_t maximumSize, int32_t ignored);
    ~AFMemoryPool() override;

    void* Allocate(size_t size, const ALAllocationSite& site) override;
    void Free(void* block, const ALAllocationSite& site) override;

    size_t BytesInUse() const;
    size_t Footprint() const;
    size_t PeakBytesInUse() const;
    size_t PeakFootprint() const;

    static constexpr size_t kBlockOverhead = 32;

private:
    struct BlockHeader;

    size_t fBytesInUse = 0;
    size_t fFootprint = 0;
    size_t fPeakBytesInUse = 0;
    size_t fPeakFootprint = 0;
    size_t fMaximumSize;
    BlockHeader* fBlocks = nullptr; // every block handed out
    mutable ALCriticalSection fSection;
};
