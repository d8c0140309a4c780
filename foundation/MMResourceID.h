#pragma once
// Resource identifiers and the per-kind registries that find a collection by
// its number.
//
// A resource identifier is a 32-bit value: the collection number in the high
// 16 bits, the entry index in the low 16 bits; -1 means no resource. A
// file-backed collection's number is its resource file's number; run-time
// collections get theirs from their creator.
//
// MMCollectionRegistry<T> keeps the collections of one kind (pictures, blobs,
// scripts, sounds): the numbers 0 to 7 in eight direct slots, every other
// number in an overflow array of (collection, number) pairs that is
// reallocated to exactly its new count at every registration and removal (no
// spare room; no array at all while it is empty). Collections register
// themselves at construction and unregister in their destructor; the registry
// never owns them, except that DeleteAll deletes them at shut-down.
//
// The operations that reach into a collection (AcquireEntry, ReleaseEntry,
// PreloadEntry, PurgeEntry, DeleteAll) are templates that use the kind's own
// operations of those names, so they need the complete collection type only
// where they are called: the per-kind forms MMAcquirePicture,
// MMReleasePicture, MMPreloadPicture, MMPurgePicture, MMAcquireBlob,
// MMReleaseBlob and the MMDeleteAll... functions are defined beside their
// collection classes in the same way as the forms below.
//
// Threads: the stage thread only; no locks.

#include "foundation/ALAllocator.h"

#include <cstdint>

// ----------------------------------------------------------------------------
// Identifiers

// (number and 0xFFFF) << 16, or-ed with the index sign-extended from 16 bits:
// an index of -1 gives -1 (no resource) whatever the number.
constexpr int32_t MakeResourceID(int32_t number, int32_t index) {
    const uint32_t high = (static_cast<uint32_t>(number) & 0xFFFFu) << 16;
    const uint32_t low = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(index)));
    return static_cast<int32_t>(high | low);
}

// The collection number: the high 16 bits, unsigned.
constexpr uint16_t MMResourceFileNumber(int32_t id) {
    return static_cast<uint16_t>(static_cast<uint32_t>(id) >> 16);
}

// The entry index: the low 16 bits as a signed value.
constexpr int16_t MMResourceEntryIndex(int32_t id) {
    return static_cast<int16_t>(static_cast<uint32_t>(id) & 0xFFFFu);
}

// ----------------------------------------------------------------------------
// Registry of one kind of collection

template <class T>
class MMCollectionRegistry {
public:
    static constexpr int32_t kDirectSlots = 8;

    constexpr MMCollectionRegistry() = default;
    ~MMCollectionRegistry() { ALDeleteArray(fOverflow); }
    MMCollectionRegistry(const MMCollectionRegistry&) = delete;
    MMCollectionRegistry& operator=(const MMCollectionRegistry&) = delete;

    // Numbers 0 to 7 go into their slot, replacing what was there; any other
    // number is appended to the overflow array.
    void Register(T* collection, uint16_t number) {
        if (number < kDirectSlots) {
            fDirect[number] = collection;
            return;
        }
        if (fOverflowCount == UINT16_MAX) {
            ALStopOutOfMemory("collection registry");
        }
        const int32_t count = fOverflowCount + 1;
        Pair* pairs = NewPairs(count);
        for (int32_t i = 0; i < fOverflowCount; ++i) {
            pairs[i] = fOverflow[i];
        }
        pairs[count - 1] = Pair{collection, number};
        ALDeleteArray(fOverflow);
        fOverflow = pairs;
        fOverflowCount = static_cast<uint16_t>(count);
    }

    // Numbers 0 to 7 clear their slot; otherwise the first pair holding the
    // collection is removed and the others keep their order. A collection
    // that is not in the overflow array changes nothing.
    void Unregister(T* collection, uint16_t number) {
        if (number < kDirectSlots) {
            fDirect[number] = nullptr;
            return;
        }
        int32_t found = -1;
        for (int32_t i = 0; i < fOverflowCount; ++i) {
            if (fOverflow[i].fCollection == collection) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            return;
        }
        const int32_t count = fOverflowCount - 1;
        Pair* pairs = nullptr;
        if (count > 0) {
            pairs = NewPairs(count);
            for (int32_t i = 0, j = 0; i < fOverflowCount; ++i) {
                if (i != found) {
                    pairs[j++] = fOverflow[i];
                }
            }
        }
        ALDeleteArray(fOverflow);
        fOverflow = pairs;
        fOverflowCount = static_cast<uint16_t>(count);
    }

    // What a collection's destructor calls: Unregister, except that a direct
    // slot that a later collection of the same number took over stays that
    // one's.
    void UnregisterUnlessReplaced(T* collection, uint16_t number) {
        if (number < kDirectSlots && fDirect[number] != collection) {
            return;
        }
        Unregister(collection, number);
    }

    // Numbers below 8 read their slot; others are searched in the overflow
    // array from its start. Null when nothing is registered under the number.
    T* Find(uint16_t number) const {
        if (number < kDirectSlots) {
            return fDirect[number];
        }
        for (int32_t i = 0; i < fOverflowCount; ++i) {
            if (fOverflow[i].fNumber == number) {
                return fOverflow[i].fCollection;
            }
        }
        return nullptr;
    }

    // Searches the eight slots, then the overflow array.
    bool Contains(const T* collection) const { return NumberOf(collection) >= 0; }

    // The n-th registered collection: the non-empty slots 0 to 7 in order,
    // then the overflow array in order. Null when there are fewer.
    T* Nth(int32_t n) const {
        if (n < 0) {
            return nullptr;
        }
        for (int32_t slot = 0; slot < kDirectSlots; ++slot) {
            if (fDirect[slot] && n-- == 0) {
                return fDirect[slot];
            }
        }
        return n < fOverflowCount ? fOverflow[n].fCollection : nullptr;
    }

    // The number of pairs in the overflow array.
    int32_t OverflowCount() const { return fOverflowCount; }

    // The collection of an identifier's number.
    T* FromID(int32_t id) const { return Find(MMResourceFileNumber(id)); }

    // The identifier of (collection, index) when the collection is
    // registered, else -1. A collection registers under its own number, so
    // the number it is found under is its collection number.
    int32_t IDOf(const T* collection, int32_t index) const {
        const int32_t number = NumberOf(collection);
        return number >= 0 ? MakeResourceID(number, index) : -1;
    }

    // The collection's Acquire, Release, Preload or Purge of the identifier's
    // index; an identifier whose collection is not registered is ignored.
    void AcquireEntry(int32_t id) const {
        if (T* collection = FromID(id)) {
            collection->Acquire(MMResourceEntryIndex(id));
        }
    }
    void ReleaseEntry(int32_t id) const {
        if (T* collection = FromID(id)) {
            collection->Release(MMResourceEntryIndex(id));
        }
    }
    void PreloadEntry(int32_t id) const {
        if (T* collection = FromID(id)) {
            collection->Preload(MMResourceEntryIndex(id));
        }
    }
    void PurgeEntry(int32_t id) const {
        if (T* collection = FromID(id)) {
            collection->Purge(MMResourceEntryIndex(id));
        }
    }

    // Deletes the first registered collection while there is one; each
    // collection's destructor unregisters it.
    void DeleteAll() {
        while (T* collection = Nth(0)) {
            delete collection;
        }
    }

private:
    struct Pair {
        T* fCollection = nullptr;
        uint16_t fNumber = 0;
    };

    static Pair* NewPairs(int32_t count) {
        Pair* pairs = ALNewArray<Pair>(static_cast<size_t>(count), ALDefaultAllocator.load(), 1);
        if (!pairs) {
            ALStopOutOfMemory("collection registry");
        }
        return pairs;
    }

    // The number the collection is registered under, -1 when it is not.
    int32_t NumberOf(const T* collection) const {
        if (!collection) {
            return -1;
        }
        for (int32_t slot = 0; slot < kDirectSlots; ++slot) {
            if (fDirect[slot] == collection) {
                return slot;
            }
        }
        for (int32_t i = 0; i < fOverflowCount; ++i) {
            if (fOverflow[i].fCollection == collection) {
                return fOverflow[i].fNumber;
            }
        }
        return -1;
    }

    T* fDirect[kDirectSlots] = {};
    Pair* fOverflow = nullptr;
    uint16_t fOverflowCount = 0;
};

// ----------------------------------------------------------------------------
// The registries of the four kinds

class MMPictureCollection;
class MMBlobCollection;
class MMScriptCollection;
class MMSoundCollection;

inline constinit MMCollectionRegistry<MMPictureCollection> gPictureRegistry;
inline constinit MMCollectionRegistry<MMBlobCollection> gBlobRegistry;
inline constinit MMCollectionRegistry<MMScriptCollection> gScriptRegistry;
inline constinit MMCollectionRegistry<MMSoundCollection> gSoundRegistry;

inline MMPictureCollection* MMPictureCollectionFromID(int32_t id) {
    return gPictureRegistry.FromID(id);
}
inline int32_t MMPictureIDOf(const MMPictureCollection* collection, int32_t index) {
    return gPictureRegistry.IDOf(collection, index);
}
inline MMBlobCollection* MMBlobCollectionFromID(int32_t id) {
    return gBlobRegistry.FromID(id);
}
inline int32_t MMBlobIDOf(const MMBlobCollection* collection, int32_t index) {
    return gBlobRegistry.IDOf(collection, index);
}
inline MMScriptCollection* MMScriptCollectionFromID(int32_t id) {
    return gScriptRegistry.FromID(id);
}
inline int32_t MMScriptIDOf(const MMScriptCollection* collection, int32_t index) {
    return gScriptRegistry.IDOf(collection, index);
}
