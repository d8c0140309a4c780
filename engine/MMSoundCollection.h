#pragma once
// Sound collections: what makes the entries of one sound resource file
// playable. A collection registers itself under its file number in the sound
// registry (gSoundRegistry), so that a sound identifier (MMSoundID: file
// number in the high 16 bits, entry index in the low 16 bits, -1 for none)
// finds it. MMSoundLoader (MMSoundLoader.h) is the one concrete collection.
//
// The global operations below reach a collection through an identifier; an
// identifier whose collection is not registered is ignored.
//
// Threads: the stage thread only (registration, sources, cache operations).
//
// Ownership: the registry does not own its collections, except that
// DeleteAll deletes them at engine shut-down. CreateSource hands its source
// to the caller.

#include "engine/MMLoudnessEnvelope.h"
#include "engine/MMSoundResourceFile.h"
#include "foundation/MMResourceCollection.h"
#include "foundation/MMResourceID.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class MMLoaderSoundSource;

// File number in the high 16 bits, entry index in the low 16 bits; -1: none.
using MMSoundID = int32_t;
inline constexpr MMSoundID kMMNoSound = -1;

class MMSoundCollection : public MMResourceCollection {
public:
    // Registers the collection under its file number.
    explicit MMSoundCollection(int16_t fileNumber);
    // Unregisters it.
    ~MMSoundCollection() override;

    virtual MMSoundFormat Format(int32_t index) = 0;
    virtual int32_t DurationMs(int32_t index) = 0;
    // Bytes of decoded PCM.
    virtual int32_t DecodedLength(int32_t index) = 0;
    // Empty when the sound cannot be served now.
    virtual UUOwned<MMLoaderSoundSource> CreateSource(int32_t index) = 0;
    virtual bool HasEnvelope(int32_t index) = 0;
    // The entry's envelope bytes; empty without an envelope.
    virtual MMByteBlock Envelope(int32_t index) = 0;
    virtual MMStandardReferenceManager* ReferenceManager() = 0;
    // Loading ahead of use and giving the memory back; nothing here.
    virtual void Preload(int32_t) {}
    virtual void Purge(int32_t) {}

    int16_t FileNumber() const { return fFileNumber; }

    // The registered collection of the identifier's high 16 bits; null for
    // -1 and for a number nobody registered.
    static MMSoundCollection* FromSoundID(MMSoundID id);
    // The identifier of index in collection; -1 when the collection is null
    // or not registered.
    static MMSoundID GlobalSoundID(const MMSoundCollection* collection, int32_t index);
    // Deletes every registered collection (engine shut-down).
    static void DeleteAll();

private:
    int16_t fFileNumber;
};

// Acquire / Release of the identifier's entry through its collection's
// reference manager.
void MMAcquireSound(MMSoundID id);
void MMReleaseSound(MMSoundID id);
// Preload / Purge of the identifier's entry.
void MMPreloadSound(MMSoundID id);
void MMPurgeSound(MMSoundID id);
