#pragma once
// MMSoundHandle: a counted reference to one entry of a registered sound
// collection, made from a sound identifier (MMSoundID). While the handle
// exists the entry counts as in use; the handle forwards the questions about
// the sound to its collection.
//
// A handle made from -1, or from an identifier whose collection is not
// registered, is empty: it holds no use and reports -1. The forwarders expect
// a non-empty handle; on an empty one they answer as for no sound.
//
// Threads: the stage thread (as the reference counts it changes).
//
// Ownership: the handle holds one use of its entry; copies hold one each.
// The collection must outlive the handle.

#include "engine/MMSoundCollection.h"
#include "engine/MMSoundSource.h"
#include "foundation/MMResourceCollection.h"

#include <cstdint>

class MMSoundHandle {
public:
    MMSoundHandle() = default;
    explicit MMSoundHandle(MMSoundID id);
    MMSoundHandle(MMSoundCollection* collection, int32_t index);

    // -1 for an empty handle; else the collection's identifier of the index.
    MMSoundID SoundID() const;
    bool IsEmpty() const { return !fReference.IsSet(); }
    MMSoundCollection* Collection() const { return fCollection; }
    int16_t Index() const { return fReference.Index(); }

    MMSoundFormat Format() const;
    int32_t DurationMs() const;
    int32_t DecodedLength() const;
    UUOwned<MMLoaderSoundSource> CreateSource() const;
    bool HasEnvelope() const;
    MMByteBlock Envelope() const;

private:
    // Copies acquire before they release (MMResourceReference).
    MMResourceReference fReference;
    MMSoundCollection* fCollection = nullptr;
};
