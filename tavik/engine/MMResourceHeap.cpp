/*
 * Keeps one memory block per numbered entry and frees idle blocks when an allocation fails.
 * Entries sit in tables of 256 that never move, and Find turns a number into its entry, or null
 * outside the heap, for the methods that take a number. The heaps share one list and one use
 * clock, so a purge started by one of them can compare entries across all of them. Allocate gives
 * an entry its block; Lock and Unlock then pair up around its use, and a lock or a reference keeps
 * purges away from it.
 */
#include "tavik/engine/MMResourceHeap.h"

#include <algorithm>
#include <cstdlib>

namespace tavik {

namespace {
std::vector<MMResourceHeap*> gHeaps;
uint64_t gUseClock = 0;
} // namespace

MMResourceHeap::MMResourceHeap(const char* name, int32_t entryCount)
    : fName(name != nullptr ? name : ""), fEntryCount(std::max(entryCount, 0)) {
    // Rounds up to whole tables: 257 entries need (257 + 255) / 256 = 2, and 0 entries need none.
    const int32_t blocks = (fEntryCount + 255) / 256;
    for (int32_t i = 0; i < blocks; ++i) {
        fBlocks.push_back(std::make_unique<Block>());
    }
    gHeaps.push_back(this);
}

MMResourceHeap::~MMResourceHeap() {
    gHeaps.erase(std::find(gHeaps.begin(), gHeaps.end(), this));
    for (auto& block : fBlocks) {
        for (Entry& e : *block) {
            if (e.block != nullptr) {
                MemoryFree(e.block);
            }
        }
    }
}

MMResourceHeap::Entry* MMResourceHeap::Find(int32_t entry) {
    // The limit is the entry count, not the table space: with 257 entries the second table has
    // room to 511, yet 257 is refused.
    if (entry < 0 || entry >= fEntryCount) {
        return nullptr;
    }
    return &(*fBlocks[static_cast<size_t>(entry >> 8)])[static_cast<size_t>(entry & 0xff)];
}

const MMResourceHeap::Entry* MMResourceHeap::Find(int32_t entry) const {
    return const_cast<MMResourceHeap*>(this)->Find(entry);
}

// Flags, references and the stamp stay, so an entry that is loaded again keeps its pins and its
// users.
void MMResourceHeap::Free(Entry& e) {
    if (e.block != nullptr) {
        MemoryFree(e.block);
    }
    e.block = nullptr;
    e.size = 0;
    e.locks = 0;
}

void* MMResourceHeap::Allocate(int32_t entry, int32_t size) {
    Entry* e = Find(entry);
    if (e == nullptr || size < 0) {
        return nullptr;
    }
    Free(*e);
    void* block = MemoryAllocate(static_cast<size_t>(size));
    // The entry is already empty here, so a purge cannot pick it. Each purge empties one entry, so
    // the retries come to an end.
    while (block == nullptr && PurgeLeastRecentlyUsed()) {
        block = MemoryAllocate(static_cast<size_t>(size));
    }
    if (block == nullptr) {
        return nullptr;
    }
    e->block = block;
    e->size = size;
    e->stamp = ++gUseClock;
    return MemoryAddress(block);
}

void* MMResourceHeap::Lock(int32_t entry) {
    Entry* e = Find(entry);
    // A derived heap's MemoryLock may refuse, so the count and the stamp change only after it
    // succeeds.
    if (e == nullptr || e->block == nullptr || !MemoryLock(e->block)) {
        return nullptr;
    }
    ++e->locks;
    e->stamp = ++gUseClock;
    return MemoryAddress(e->block);
}

void MMResourceHeap::Unlock(int32_t entry) {
    Entry* e = Find(entry);
    // An Unlock with no lock outstanding is ignored, which keeps the count from going below zero.
    if (e != nullptr && e->block != nullptr && e->locks > 0) {
        --e->locks;
        MemoryUnlock(e->block);
    }
}

void MMResourceHeap::Unload(int32_t entry) {
    // Takes effect even on a locked, referenced or pinned entry; those hold back purges only.
    if (Entry* e = Find(entry)) {
        Free(*e);
    }
}

bool MMResourceHeap::IsLoaded(int32_t entry) const {
    const Entry* e = Find(entry);
    return e != nullptr && e->block != nullptr;
}

int32_t MMResourceHeap::Size(int32_t entry) const {
    const Entry* e = Find(entry);
    return e != nullptr && e->block != nullptr ? e->size : 0;
}

int32_t MMResourceHeap::LockCount(int32_t entry) const {
    const Entry* e = Find(entry);
    return e != nullptr ? e->locks : 0;
}

void MMResourceHeap::SetFlags(int32_t entry, uint8_t flags) {
    if (Entry* e = Find(entry)) {
        e->flags = static_cast<uint8_t>(e->flags | flags);
    }
}

void MMResourceHeap::ClearFlags(int32_t entry, uint8_t flags) {
    if (Entry* e = Find(entry)) {
        e->flags = static_cast<uint8_t>(e->flags & ~flags);
    }
}

uint8_t MMResourceHeap::FlagsOf(int32_t entry) const {
    const Entry* e = Find(entry);
    return e != nullptr ? e->flags : 0;
}

void MMResourceHeap::AddReference(int32_t entry) {
    // References belong to the entry, not to its block, so they can be counted before anything is
    // loaded.
    if (Entry* e = Find(entry)) {
        ++e->references;
    }
}

void MMResourceHeap::RemoveReference(int32_t entry) {
    Entry* e = Find(entry);
    if (e != nullptr && e->references > 0) {
        --e->references;
    }
}

int32_t MMResourceHeap::References(int32_t entry) const {
    const Entry* e = Find(entry);
    return e != nullptr ? e->references : 0;
}

bool MMResourceHeap::IsPurgeable(const Entry& e) const {
    return e.block != nullptr && e.locks == 0 && e.references == 0 && (e.flags & (kNeverPurge | kPinned)) == 0;
}

void MMResourceHeap::PurgeUnreferenced() {
    for (auto& block : fBlocks) {
        for (Entry& e : *block) {
            if (IsPurgeable(e)) {
                Free(e);
            }
        }
    }
}

bool MMResourceHeap::PurgeLeastRecentlyUsed() {
    MMResourceHeap* oldestHeap = nullptr;
    Entry* oldest = nullptr;
    for (MMResourceHeap* heap : gHeaps) {
        for (auto& block : heap->fBlocks) {
            for (Entry& e : *block) {
                if (heap->IsPurgeable(e) && (oldest == nullptr || e.stamp < oldest->stamp)) {
                    oldest = &e;
                    oldestHeap = heap;
                }
            }
        }
    }
    if (oldest == nullptr) {
        return false;
    }
    // The block goes back through the heap that owns it, because MemoryFree is virtual and another
    // heap may use another kind of memory.
    oldestHeap->Free(*oldest);
    return true;
}

// malloc(0) may answer null, which Allocate would take for exhausted memory and answer with
// purges, so at least one byte is requested.
void* MMResourceHeap::MemoryAllocate(size_t size) { return std::malloc(size == 0 ? 1 : size); }

void MMResourceHeap::MemoryFree(void* block) { std::free(block); }

bool MMResourceHeap::MemoryLock(void* /*block*/) { return true; }

void MMResourceHeap::MemoryUnlock(void* /*block*/) {}

void* MMResourceHeap::MemoryAddress(void* block) { return block; }

size_t MMResourceHeap::MemorySize(void* /*block*/, size_t requested) { return requested; }

} // namespace tavik
