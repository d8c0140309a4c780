#pragma once
// MMResourceCache: the memory blocks of loaded resource data (picture pixels,
// sound samples, run-time bitmaps), one cache per collection.
//
// Each entry of a cache holds at most one block together with its marks
// (used, purged, valuable, auto-purge), a lock count and the use-clock value
// of its last use. All caches share one byte budget, one count of cached
// bytes and one use clock: when a new block would pass the budget, or the
// heap refuses it, the least recently used block that is neither locked nor
// valuable is freed, whichever cache it belongs to. Collections decide what
// to load; a cache only keeps blocks, locks, marks and stamps.
//
// Block data addresses (EntryData) are valid while the entry is locked. The
// six memory primitives are virtual so that one place decides how blocks are
// made; the base takes plain heap blocks, which never move and always lock.
//
// Ownership: a collection owns its cache; the cache owns its entry arrays and
// the blocks. The owner unloads the entries (UnloadAll) before it deletes the
// cache. Every cache is linked into one process-wide chain, newest first,
// from construction to destruction.
//
// Threads: the stage thread only (loading, drawing, scene switches); a caller
// on another thread guards its calls with a lock of its own. No lock inside.

#include "foundation/MMTaskName.h"

#include <cstdint>

// A memory block of a cache entry; null when the entry has none.
using MMBlockHandle = void*;

class MMResourceCache {
public:
    // Entry marks.
    static constexpr uint16_t kMarkUsed = 1;
    static constexpr uint16_t kMarkPurged = 2;
    static constexpr uint16_t kMarkValuable = 4;
    static constexpr uint16_t kMarkValuableToo = 8; // counts as valuable; nothing sets it
    static constexpr uint16_t kMarkAutoPurge = 16;

    // Entries are kept in blocks of this many (the last block holds the rest).
    static constexpr int32_t kEntriesPerBlock = 256;

    // The use clock is scaled down (shifted right by 16 bits, with every
    // stamp) once it has passed this value.
    static constexpr uint32_t kUseClockLimit = 0x7FFFFFFF;

    // Every entry starts without a block or marks, unlocked, last used at the
    // current clock value (the clock does not advance). A negative count
    // gives no entries. The cache is put at the head of the chain.
    MMResourceCache(const char* name, int16_t entryCount);
    // Unlinks the cache and frees the entry arrays (the blocks must have been
    // unloaded by the owner).
    virtual ~MMResourceCache();
    MMResourceCache(const MMResourceCache&) = delete;
    MMResourceCache& operator=(const MMResourceCache&) = delete;

    // -- Memory primitives -------------------------------------------------
    // A block of `bytes` bytes for entry `index`; null when there is no memory.
    virtual MMBlockHandle AllocateBlock(int32_t index, uint32_t bytes);
    virtual void FreeBlock(int32_t index, MMBlockHandle block);
    // True when the block is locked at an address.
    virtual bool LockBlock(int32_t index, MMBlockHandle block);
    virtual void UnlockBlock(int32_t index, MMBlockHandle block);
    // The address of the block's data.
    virtual void* BlockAddress(int32_t index, MMBlockHandle block);
    // The size of the block in bytes, as the memory primitive counts it.
    virtual uint32_t BlockSize(int32_t index, MMBlockHandle block);

    // -- Entries -----------------------------------------------------------
    // An index outside 0 .. EntryCount - 1 names no entry: operations on it do
    // nothing and queries answer as for an empty entry.

    int16_t EntryCount() const { return fEntryCount; }
    const MMTaskName& Name() const { return fName; }

    // Gives entry i a new block of n bytes, purging least recently used
    // blocks first when the budget or the heap requires it. The entry is
    // stamped, its lock count set to 0 and its purged mark cleared. False
    // when no block could be had: over the budget the entry is left as it
    // was; when the heap refuses, it keeps its old block. A block the entry
    // had before is freed when the new one takes its place.
    bool Allocate(int32_t i, uint32_t bytes);
    // Clears the purged mark; frees the block (if any) and takes its size off
    // the cached bytes.
    void Unload(int32_t i);
    void UnloadAll();
    // Unloads an unlocked entry that has a block and marks it purged; returns
    // the bytes freed (0 when nothing was freed).
    uint32_t Purge(int32_t i);
    // Adds one lock; the first lock must lock the block. False when the entry
    // has no block or the block does not lock.
    bool Lock(int32_t i);
    // Takes one lock off and stamps the entry; the last unlock unlocks the
    // block. An entry that is not locked is left alone.
    void Unlock(int32_t i);

    bool IsLoaded(int32_t i) const;
    bool IsLocked(int32_t i) const;
    uint16_t LockCount(int32_t i) const;
    MMBlockHandle EntryBlock(int32_t i) const;
    // The block's data address; valid while the entry is locked. Null when
    // the entry has no block.
    void* EntryData(int32_t i);
    // The block's size; 0 when the entry has no block.
    uint32_t EntrySizeInCache(int32_t i);
    // The use-clock value of the entry's last use.
    uint32_t LastUse(int32_t i) const;

    void MarkUsed(int32_t i);
    // Clears the used mark; an entry marked auto-purge is purged at once
    // (when it is not locked).
    void ClearUsed(int32_t i);
    bool IsUsed(int32_t i) const;
    bool WasPurged(int32_t i) const;
    void MarkValuable(int32_t i);
    void ClearValuable(int32_t i);
    bool IsValuable(int32_t i) const;
    void MarkAutoPurge(int32_t i);
    void ClearAutoPurge(int32_t i);
    bool IsAutoPurge(int32_t i) const;

    // -- Shared budget -----------------------------------------------------
    // Sets the byte budget of all caches (0: no budget); a budget that the
    // cached bytes pass is met by purging until they fit or nothing more can
    // be purged.
    static void SetByteLimit(uint64_t bytes);
    static uint64_t ByteLimit();
    // The sum of the sizes of all loaded blocks of all caches.
    static uint64_t CachedBytes();
    // The next value the use clock hands out.
    static uint32_t UseClock();
    // Frees the least recently used purgeable block of all caches: first
    // among blocks that are not used, else among used ones; never a locked or
    // valuable block. Returns the bytes freed, 0 when there was none.
    static uint32_t PurgeOne();
    // Heap blocks never need compacting; kept as the diagnostic entry point.
    static void CompactHeap();
    // Appends a report of all caches to "HEAPDUMP.TXT" in the program's
    // folder under the user's data folder ("papercraft/"); nothing happens
    // when the file cannot be opened.
    static void Dump();

    // Test hook: sets the use clock (the next value handed out).
    static void SetUseClockForTest(uint32_t value);

private:
    struct Entry {
        MMBlockHandle fBlock = nullptr;
        uint16_t fMarks = 0;
        uint16_t fLockCount = 0;
        uint32_t fLastUse = 0;
    };

    // Entry i, or null outside the cache.
    Entry* EntryAt(int32_t i) const;
    // Hands out the use clock's value and advances it, scaling every stamp
    // down first once the clock has passed its limit.
    static uint32_t NextStamp();

    Entry** fEntries = nullptr; // one pointer per block of kEntriesPerBlock entries
    int16_t fEntryCount = 0;
    MMTaskName fName;
    MMResourceCache* fNext = nullptr;

    static MMResourceCache* sFirstCache;
    static uint64_t sByteLimit;
    static uint64_t sCachedBytes;
    static uint32_t sUseClock;
};
