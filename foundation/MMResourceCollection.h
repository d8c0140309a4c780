#pragma once
// Resource collections and the counting of their uses.
//
// MMResourceCollection is the base of every collection of resource entries
// (pictures, blobs, sounds). Every collection is in one process-wide list from
// construction to destruction, in construction order; a scene switch runs the
// two-phase load over that list: CleanupAll unloads what nobody uses after
// the old scene stopped, PrepareAll locks everything in use (reserving memory
// for all of it before any file is read) and then lets each collection read
// its new entries, or undo its reservations when any collection failed.
//
// MMReferenceManager counts the uses of one collection's entries;
// MMResourceReference is one counted use of one entry (acquired when
// attached, released when detached or destroyed). MMStandardResourceHelperBase
// carries out the two phases over a resource cache for a collection that
// embeds it; MMStandardResourceHelper<T> calls T's own LoadEntry and
// ReadEntry.
//
// Ownership: the list does not own the collections. A reference manager does
// not own the cache it marks, nor a helper its cache or collection; the
// collection owns all three. A reference holds its manager without owning
// it: the manager must outlive the reference.
//
// Threads: the stage thread only (scene switches, animations, drawing); the
// list, the use counts and the load state have no locks.

#include "foundation/MMResourceCache.h"
#include "foundation/UUList.h"

#include <cstdint>

// ----------------------------------------------------------------------------
// Collections

class MMResourceCollection {
public:
    // Appends the collection to the process-wide list.
    MMResourceCollection();
    // Removes it from the list.
    virtual ~MMResourceCollection();
    MMResourceCollection(const MMResourceCollection&) = delete;
    MMResourceCollection& operator=(const MMResourceCollection&) = delete;

    // Locks every entry in use, making room for those not loaded (without
    // reading them). False when that cannot be done; the collection has then
    // undone its own locks.
    virtual bool Prepare() = 0;
    // Finishes the load that Prepare began: reads the new entries when ok
    // (every collection prepared), else undoes the reservations.
    virtual void Commit(bool ok) = 0;
    // Unloads every entry that is not in use.
    virtual void Cleanup() = 0;

    // The load of a scene switch: Prepare on each collection in list order
    // until one fails, then Commit (result) on each collection that prepared,
    // last first. True when every collection prepared.
    static bool PrepareAll();
    // Cleanup on every collection in list order.
    static void CleanupAll();

private:
    static UUList<MMResourceCollection*>& List();
};

// ----------------------------------------------------------------------------
// Reference managers

// Counts the uses of the entries of one collection.
class MMReferenceManager {
public:
    MMReferenceManager() = default;
    virtual ~MMReferenceManager() = default;
    MMReferenceManager(const MMReferenceManager&) = delete;
    MMReferenceManager& operator=(const MMReferenceManager&) = delete;

    virtual int16_t EntryCount() = 0;
    virtual void Acquire(int32_t index) = 0;
    virtual void Release(int32_t index) = 0;
    virtual int16_t UseCount(int32_t index) = 0;
};

// One use count per entry of a resource cache: the first use marks the cache
// entry used, the last release clears the mark (which purges an entry marked
// auto-purge). An index outside the cache is ignored (use count 0), and a
// release of an entry nobody uses changes nothing.
class MMStandardReferenceManager : public MMReferenceManager {
public:
    // Counts for every entry of the cache, all 0. The cache must outlive the
    // manager.
    explicit MMStandardReferenceManager(MMResourceCache* cache);
    ~MMStandardReferenceManager() override;

    int16_t EntryCount() override { return fEntryCount; }
    void Acquire(int32_t index) override;
    void Release(int32_t index) override;
    // The count as a signed value (a count above 32767 reads negative).
    int16_t UseCount(int32_t index) override;

private:
    int16_t fEntryCount;
    MMResourceCache* fCache;
    uint16_t* fCounts = nullptr;
};

// One total for all entries, for collections whose entries are read on
// demand and never cached: Acquire and Release of any index add or take one.
class MMDummyReferenceManager : public MMReferenceManager {
public:
    explicit MMDummyReferenceManager(int16_t entryCount) : fEntryCount(entryCount) {}

    int16_t EntryCount() override { return fEntryCount; }
    void Acquire(int32_t index) override;
    void Release(int32_t index) override;
    // The total, capped at 32767, for any index.
    int16_t UseCount(int32_t index) override;

private:
    int16_t fEntryCount;
    int32_t fTotal = 0;
};

// ----------------------------------------------------------------------------
// Counted reference

// One counted use of one entry: a manager (null when empty) and an entry index
// (-1 when empty). Copies attach again, so each copy is a use of its own.
class MMResourceReference {
public:
    MMResourceReference() = default;
    MMResourceReference(const MMResourceReference& other) { AttachEntry(other.fManager, other.fIndex); }
    MMResourceReference& operator=(const MMResourceReference& other) {
        AttachEntry(other.fManager, other.fIndex);
        return *this;
    }
    ~MMResourceReference() { Release(); }

    // Holds (manager, index): acquires the new entry (when the manager is not
    // null) before it releases the old one, so re-attaching an entry never
    // lets its use count reach 0.
    void AttachEntry(MMReferenceManager* manager, int32_t index);
    // Detaches: AttachEntry (null, -1).
    void Release() { AttachEntry(nullptr, -1); }

    bool IsSet() const { return fManager != nullptr; }
    int16_t Index() const { return fIndex; }

private:
    MMReferenceManager* fManager = nullptr;
    int16_t fIndex = -1;
};

// ----------------------------------------------------------------------------
// Two-phase load over a resource cache

// A collection embeds one helper and forwards its Prepare, Commit and Cleanup
// to it. The load state (one byte per entry: 0 untouched, 1 was loaded and got
// locked, 2 got a new block and is locked) exists from Prepare to Commit.
class MMStandardResourceHelperBase {
public:
    // The cache must outlive the helper.
    explicit MMStandardResourceHelperBase(MMResourceCache* cache);
    virtual ~MMStandardResourceHelperBase();
    MMStandardResourceHelperBase(const MMStandardResourceHelperBase&) = delete;
    MMStandardResourceHelperBase& operator=(const MMStandardResourceHelperBase&) = delete;

    // Gives entry i a cache block of its full size and locks it, without
    // reading; false (entry left unloaded) when that fails.
    virtual bool LoadEntry(int32_t i) = 0;
    // Fills entry i's locked block from the resource file.
    virtual bool ReadEntry(int32_t i) = 0;

    // Locks every used entry, loading (LoadEntry) those whose block is gone.
    // When one cannot be loaded, the entries handled before it are unlocked
    // (and unloaded when they got a new block) and the result is false.
    bool Prepare();
    // ok: reads every new entry (a failed read unloads it), unlocks all.
    // Not ok: unlocks all and unloads the new ones without reading.
    void Commit(bool ok);
    // Unloads every entry that is neither used nor locked.
    void Cleanup();

private:
    void FreeState();

    int16_t fEntryCount;
    MMResourceCache* fCache;
    uint8_t* fState = nullptr;
};

// The helper of a collection T that has LoadEntry (i) and ReadEntry (i) of its
// own. The collection must outlive the helper.
template <class T>
class MMStandardResourceHelper : public MMStandardResourceHelperBase {
public:
    MMStandardResourceHelper(MMResourceCache* cache, T* collection)
        : MMStandardResourceHelperBase(cache), fCollection(collection) {}

    bool LoadEntry(int32_t i) override { return fCollection->LoadEntry(i); }
    bool ReadEntry(int32_t i) override { return fCollection->ReadEntry(i); }

private:
    T* fCollection;
};
