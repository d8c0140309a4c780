#pragma once
// MMSafeHeap: the application heap of the first-generation engine. It takes
// blocks from the C heap; when that fails it has the resource heaps free
// their least recently used unlocked entry and tries again, as long as a
// purge frees something. While the application runs it is the allocator of
// engine objects (and, from the list-heap rung on, of list nodes), so every
// engine block records it in its header (foundation/ALAllocator.h).
//
// Threads: any thread may allocate (the allocator lock serialises), but the
// purge touches the resource heaps, which belong to the main loop's thread:
// the engine allocates from that thread only.

#include "foundation/ALAllocator.h"

#include <cstddef>

namespace tavik {

class MMSafeHeap : public ALAllocator {
public:
    MMSafeHeap() = default;
    ~MMSafeHeap() override = default;

    void* Allocate(size_t size, const ALAllocationSite& site) override;
    void Free(void* block, const ALAllocationSite& site) override;

protected:
    // The C heap; a test may make it fail.
    virtual void* SystemAllocate(size_t size);
};

} // namespace tavik
