/*
 * Keeps a process-wide list of resource collections, counts the uses of their cache entries and
 * loads what is in use in two phases. References drive the use counts, a manager turns the first
 * use and the last release into the cache's used mark, and the helper reads that mark to decide
 * what to lock, load or unload. PrepareAll reserves across the whole list before Commit reads
 * anything, so each Prepare that succeeds must be followed by one Commit.
 */
#include "foundation/MMResourceCollection.h"

#include "foundation/ALAllocator.h"

// ----------------------------------------------------------------------------
// Collections

UUList<MMResourceCollection*>& MMResourceCollection::List() {
    // A function-local static is built on first use, so a collection that is itself a static
    // object finds the list ready, and the list is destroyed after it.
    static UUList<MMResourceCollection*> sCollections;
    return sCollections;
}

MMResourceCollection::MMResourceCollection() {
    List().PushBack(this);
}

MMResourceCollection::~MMResourceCollection() {
    UUList<MMResourceCollection*>& list = List();
    for (auto it = list.Begin(); it != list.End(); ++it) {
        if (*it.Value() == this) {
            list.Erase(it);
            break;
        }
    }
}

bool MMResourceCollection::PrepareAll() {
    UUList<MMResourceCollection*>& list = List();
    bool result = true;
    // `stop` ends up at the first collection that did not prepare (or End).
    auto stop = list.Begin();
    // With collections A, B, C and B failing, `stop` rests on B: only A gets Commit (false), since
    // B has already undone its own locks. When all succeed, `stop` is End and C, B, A are
    // committed with true.
    for (; stop != list.End(); ++stop) {
        if (!(*stop.Value())->Prepare()) {
            result = false;
            break;
        }
    }
    for (auto it = stop; it != list.Begin();) {
        --it;
        (*it.Value())->Commit(result);
    }
    return result;
}

void MMResourceCollection::CleanupAll() {
    UUList<MMResourceCollection*>& list = List();
    for (auto it = list.Begin(); it != list.End(); ++it) {
        (*it.Value())->Cleanup();
    }
}

// ----------------------------------------------------------------------------
// Reference managers

MMStandardReferenceManager::MMStandardReferenceManager(MMResourceCache* cache)
    : fEntryCount(cache->EntryCount()), fCache(cache) {
    // Without entries fCounts stays null; the index checks in Acquire, Release and UseCount then
    // turn away every index before the array is touched.
    if (fEntryCount > 0) {
        fCounts = ALNewArray<uint16_t>(static_cast<size_t>(fEntryCount), ALDefaultAllocator.load(), 1);
        if (!fCounts) {
            ALStopOutOfMemory("reference manager");
        }
    }
}

MMStandardReferenceManager::~MMStandardReferenceManager() {
    ALDeleteArray(fCounts);
}

void MMStandardReferenceManager::Acquire(int32_t index) {
    if (index < 0 || index >= fEntryCount) {
        return;
    }
    if (++fCounts[index] == 1) {
        fCache->MarkUsed(index);
    }
}

void MMStandardReferenceManager::Release(int32_t index) {
    // The test for 0 comes before the decrement because the counts are unsigned: a surplus release
    // would otherwise turn 0 into 65535.
    if (index < 0 || index >= fEntryCount || fCounts[index] == 0) {
        return;
    }
    if (--fCounts[index] == 0) {
        fCache->ClearUsed(index);
    }
}

int16_t MMStandardReferenceManager::UseCount(int32_t index) {
    if (index < 0 || index >= fEntryCount) {
        return 0;
    }
    return static_cast<int16_t>(fCounts[index]);
}

void MMDummyReferenceManager::Acquire(int32_t) {
    ++fTotal;
}

void MMDummyReferenceManager::Release(int32_t) {
    --fTotal;
}

int16_t MMDummyReferenceManager::UseCount(int32_t) {
    return static_cast<int16_t>(fTotal > 32767 ? 32767 : fTotal);
}

// ----------------------------------------------------------------------------
// Counted reference

void MMResourceReference::AttachEntry(MMReferenceManager* manager, int32_t index) {
    // The old pair is saved first because the fields are overwritten before the old use is
    // released. Acquire gets the narrowed fIndex, so that the later release names the same entry.
    MMReferenceManager* oldManager = fManager;
    const int16_t oldIndex = fIndex;
    fManager = manager;
    fIndex = static_cast<int16_t>(index);
    if (manager) {
        manager->Acquire(fIndex);
    }
    if (oldManager) {
        oldManager->Release(oldIndex);
    }
}

// ----------------------------------------------------------------------------
// Two-phase load

namespace {

enum : uint8_t {
    kStateUntouched = 0,
    kStateLocked = 1, // was loaded and got locked
    kStateNew = 2,    // got a new block and is locked
};

} // namespace

MMStandardResourceHelperBase::MMStandardResourceHelperBase(MMResourceCache* cache)
    : fEntryCount(cache->EntryCount()), fCache(cache) {}

MMStandardResourceHelperBase::~MMStandardResourceHelperBase() {
    FreeState();
}

void MMStandardResourceHelperBase::FreeState() {
    ALDeleteArray(fState);
    fState = nullptr;
}

bool MMStandardResourceHelperBase::Prepare() {
    FreeState();
    if (fEntryCount <= 0) {
        return true;
    }
    // Entries not in use are skipped below without writing their state, so the array has to start
    // out as kStateUntouched for Commit to pass over them.
    fState = ALNewArray<uint8_t>(static_cast<size_t>(fEntryCount), ALDefaultAllocator.load(), 1);
    if (!fState) {
        return false;
    }
    for (int32_t i = 0; i < fEntryCount; ++i) {
        if (!fCache->IsUsed(i)) {
            continue;
        }
        // An entry already locked takes one more lock; one whose block is
        // still there locks; only a missing block is loaded.
        if (fCache->Lock(i)) {
            fState[i] = kStateLocked;
        } else if (LoadEntry(i)) {
            fState[i] = kStateNew;
        } else {
            // If entry 0 was locked, 1 is unused, 2 got a new block and 3 fails, then 0 is
            // unlocked, 2 is unlocked and unloaded, and 1 is left alone. Entry 3 itself holds
            // nothing to undo.
            for (int32_t j = 0; j < i; ++j) {
                if (fState[j] == kStateLocked) {
                    fCache->Unlock(j);
                } else if (fState[j] == kStateNew) {
                    fCache->Unlock(j);
                    fCache->Unload(j);
                }
            }
            FreeState();
            return false;
        }
    }
    return true;
}

void MMStandardResourceHelperBase::Commit(bool ok) {
    // There is no state when the cache has no entries, or when Prepare failed or was already
    // committed.
    if (!fState) {
        return;
    }
    for (int32_t i = 0; i < fEntryCount; ++i) {
        if (fState[i] == kStateLocked) {
            fCache->Unlock(i);
        } else if (fState[i] == kStateNew) {
            // The lock is held until the read is over. A failed read only unloads this entry; it
            // does not change the result of PrepareAll, which reports on Prepare alone.
            const bool read = ok && ReadEntry(i);
            fCache->Unlock(i);
            if (!read) {
                fCache->Unload(i);
            }
        }
    }
    FreeState();
}

void MMStandardResourceHelperBase::Cleanup() {
    for (int32_t i = 0; i < fEntryCount; ++i) {
        if (!fCache->IsUsed(i) && !fCache->IsLocked(i)) {
            fCache->Unload(i);
        }
    }
}
