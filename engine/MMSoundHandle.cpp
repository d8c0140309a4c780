/*
 * Resolves the collection once, at construction, and answers later questions by passing the
 * reference's index to it.
 */
#include "engine/MMSoundHandle.h"

MMSoundHandle::MMSoundHandle(MMSoundID id) : MMSoundHandle(MMSoundCollection::FromSoundID(id), MMResourceEntryIndex(id)) {}

// With a null collection both members keep their defaults, which makes the handle empty; the
// forwarders then return zero, false or default-built values.
MMSoundHandle::MMSoundHandle(MMSoundCollection* collection, int32_t index) {
    if (collection) {
        fCollection = collection;
        fReference.AttachEntry(collection->ReferenceManager(), index);
    }
}

MMSoundID MMSoundHandle::SoundID() const {
    // Emptiness is read from the reference, while the forwarders below test fCollection; the
    // constructor sets both in the same branch.
    return IsEmpty() ? kMMNoSound : MMSoundCollection::GlobalSoundID(fCollection, Index());
}

MMSoundFormat MMSoundHandle::Format() const {
    return fCollection ? fCollection->Format(Index()) : MMSoundFormat();
}

int32_t MMSoundHandle::DurationMs() const {
    return fCollection ? fCollection->DurationMs(Index()) : 0;
}

int32_t MMSoundHandle::DecodedLength() const {
    return fCollection ? fCollection->DecodedLength(Index()) : 0;
}

UUOwned<MMLoaderSoundSource> MMSoundHandle::CreateSource() const {
    return fCollection ? fCollection->CreateSource(Index()) : UUOwned<MMLoaderSoundSource>();
}

bool MMSoundHandle::HasEnvelope() const {
    return fCollection ? fCollection->HasEnvelope(Index()) : false;
}

MMByteBlock MMSoundHandle::Envelope() const {
    return fCollection ? fCollection->Envelope(Index()) : MMByteBlock();
}
