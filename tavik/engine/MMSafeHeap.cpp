/*
 * Retries a failed system allocation after each successful resource purge; every purge empties one
 * entry, so the loop ends with a block or nothing left to purge.
 */
#include "tavik/engine/MMSafeHeap.h"

#include "tavik/engine/MMResourceHeap.h"

#include <cstdlib>

namespace tavik {

void* MMSafeHeap::Allocate(size_t size, const ALAllocationSite& /*site*/) {
    void* block = SystemAllocate(size);
    while (block == nullptr && MMResourceHeap::PurgeLeastRecentlyUsed()) {
        block = SystemAllocate(size);
    }
    return block;
}

void MMSafeHeap::Free(void* block, const ALAllocationSite& /*site*/) { std::free(block); }

void* MMSafeHeap::SystemAllocate(size_t size) { return std::malloc(size); }

} // namespace tavik
