#pragma once
// MMResourceHeap: the first-generation cache of loaded resource blocks, one
// per resource collection. Each entry (found as block entry >> 8, slot
// entry & 0xff) may hold one memory block; it counts locks and references and
// carries a use stamp. Entries flagged kNeverPurge or kPinned keep their
// memory; any other loaded entry that is neither locked nor referenced may be
// freed to make room (PurgeLeastRecentlyUsed frees the oldest one over every
// heap), and an allocation that fails is retried while a purge frees
// something.
//
// The six memory operations are virtual so that a kind of heap can keep its
// blocks in another kind of memory; here they are the C heap's.
//
// Threads: the main loop's thread. Ownership: the heap owns its blocks; every
// heap registers itself in one process-wide list while it lives.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavik {

class MMResourceHeap {
public:
    enum Flags : uint8_t {
        kNeverPurge = 4,
        kPinned = 8,
    };

    MMResourceHeap(const char* name, int32_t entryCount);
    virtual ~MMResourceHeap();
    MMResourceHeap(const MMResourceHeap&) = delete;
    MMResourceHeap& operator=(const MMResourceHeap&) = delete;

    const std::string& Name() const { return fName; }
    int32_t EntryCount() const { return fEntryCount; }

    // A new block of size bytes for the entry (any old block is freed first);
    // purges other entries while memory runs out. Null when there is none, or
    // for an entry outside the heap.
    void* Allocate(int32_t entry, int32_t size);
    // The block's address, locked (and its use stamped); null when the entry
    // holds no block.
    void* Lock(int32_t entry);
    void Unlock(int32_t entry);
    // Frees the entry's block.
    void Unload(int32_t entry);
    bool IsLoaded(int32_t entry) const;
    int32_t Size(int32_t entry) const;
    int32_t LockCount(int32_t entry) const;

    void SetFlags(int32_t entry, uint8_t flags);
    void ClearFlags(int32_t entry, uint8_t flags);
    uint8_t FlagsOf(int32_t entry) const;

    void AddReference(int32_t entry);
    void RemoveReference(int32_t entry);
    int32_t References(int32_t entry) const;

    // Frees every loaded entry that nothing references or locks and that is
    // not flagged to stay.
    void PurgeUnreferenced();
    // Over every heap, frees the purgeable entry with the oldest use stamp;
    // true when one was freed.
    static bool PurgeLeastRecentlyUsed();

protected:
    virtual void* MemoryAllocate(size_t size);
    virtual void MemoryFree(void* block);
    virtual bool MemoryLock(void* block);
    virtual void MemoryUnlock(void* block);
    virtual void* MemoryAddress(void* block);
    virtual size_t MemorySize(void* block, size_t requested);

private:
    struct Entry {
        void* block = nullptr;
        int32_t size = 0;
        int16_t locks = 0;
        int32_t references = 0;
        uint8_t flags = 0;
        uint64_t stamp = 0;
    };
    using Block = std::array<Entry, 256>;

    Entry* Find(int32_t entry);
    const Entry* Find(int32_t entry) const;
    bool IsPurgeable(const Entry& e) const;
    void Free(Entry& e);

    std::string fName;
    int32_t fEntryCount;
    std::vector<std::unique_ptr<Block>> fBlocks;
};

} // namespace tavik
