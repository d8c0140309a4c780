/*
 * Ties the lifetime of a collection to its entry in the global registry and routes the
 * identifier-based operations. Each operation looks the collection up anew, takes the entry index
 * out of the identifier, and passes it to the collection or to its reference manager.
 */
#include "engine/MMSoundCollection.h"

#include "engine/MMSoundSource.h"

MMSoundCollection::MMSoundCollection(int16_t fileNumber) : fFileNumber(fileNumber) {
    gSoundRegistry.Register(this, static_cast<uint16_t>(fFileNumber));
}

MMSoundCollection::~MMSoundCollection() {
    gSoundRegistry.UnregisterUnlessReplaced(this, static_cast<uint16_t>(fFileNumber));
}

MMSoundCollection* MMSoundCollection::FromSoundID(MMSoundID id) {
    // -1 is turned away before the lookup, since its high 16 bits would otherwise read as file
    // number 0xFFFF.
    return id == kMMNoSound ? nullptr : gSoundRegistry.FromID(id);
}

MMSoundID MMSoundCollection::GlobalSoundID(const MMSoundCollection* collection, int32_t index) {
    return gSoundRegistry.IDOf(collection, index);
}

void MMSoundCollection::DeleteAll() {
    gSoundRegistry.DeleteAll();
}

namespace {

// Null also covers a collection that returns no manager, so the callers need a single test.
MMStandardReferenceManager* ManagerOf(MMSoundID id) {
    MMSoundCollection* collection = MMSoundCollection::FromSoundID(id);
    return collection ? collection->ReferenceManager() : nullptr;
}

} // namespace

void MMAcquireSound(MMSoundID id) {
    if (MMStandardReferenceManager* manager = ManagerOf(id)) {
        manager->Acquire(MMResourceEntryIndex(id));
    }
}

void MMReleaseSound(MMSoundID id) {
    if (MMStandardReferenceManager* manager = ManagerOf(id)) {
        manager->Release(MMResourceEntryIndex(id));
    }
}

void MMPreloadSound(MMSoundID id) {
    if (MMSoundCollection* collection = MMSoundCollection::FromSoundID(id)) {
        collection->Preload(MMResourceEntryIndex(id));
    }
}

void MMPurgeSound(MMSoundID id) {
    if (MMSoundCollection* collection = MMSoundCollection::FromSoundID(id)) {
        collection->Purge(MMResourceEntryIndex(id));
    }
}
