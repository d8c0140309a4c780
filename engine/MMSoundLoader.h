#pragma once
// MMSoundLoader: the sound collection over one open sound resource file.
//
// Each file entry has one entry in the loader's resource cache ("sound
// resouce cache"). Its block is laid out (MMSoundCacheLayout) as
//   [use counter, int32, only for a streamed-capable entry]
//   [the first body bytes of the sound data][the envelope block]
// where body is the whole data of a sound that is not streamed, and at most
// the stream budget (about 1.5 s of decoded sound) of a streamed one. A
// sound whose data fits the block is served from memory, by any number of
// sources at once; a longer streamed sound uses the block as the ring of an
// asynchronous reader (AFBufferedInputFromAsyncFile) that refills it from the
// file on the sound pulse-task thread, one source at a time.
//
// The use counter of a streamed-capable entry: n >= 0 sources read the fully
// cached block; -1 the block is the ring of a streaming source (its content
// is no longer the sound's start, so the entry is unloaded at release).
//
// Threads: the stage thread creates and deletes sources and runs every cache
// operation; the sound pulse-task thread reads chunks into rings. Every seek
// and read of the file's stream happens under the loader's lock. Lock order
// in sound: a channel's lock, then an asynchronous reader's lock, then the
// loader's lock.
//
// Ownership: the loader owns its file, cache, reference manager, helper and
// lock. While a source lives its cache entry stays locked; sources must be
// deleted before their loader.

#include "engine/MMSoundCollection.h"
#include "foundation/ALAllocator.h"
#include "foundation/MMResourceCache.h"
#include "foundation/MMResourceCollection.h"

#include <atomic>
#include <cstdint>

class AFPulseTaskManager;
class MMSoundResourceFile;
class UUDirectory;

// The pulse-task manager whose thread refills streamed sounds: the second of
// the engine's two global managers, set by the engine start-up and cleared at
// shut-down. While it is null, a streaming source reads synchronously when
// its reader waits (Fill).
inline std::atomic<AFPulseTaskManager*> gSoundPulseTaskManager{nullptr};

// The engine's streaming buffer length (the length of a streamed channel's
// playback buffer).
inline constexpr int32_t kMMStreamBufferMs = 1500;

// Bytes of decoded PCM kept for a streamed sound: (bytes per second x
// (1500 / 40)) / 25, rounded up to a multiple of 4096.
int32_t MMSoundStreamBudget(MMSoundFormat format);

// The cache block of one entry, computed, never stored.
struct MMSoundCacheLayout {
    int32_t fPrefix = 0; // 4 with a use counter, else 0
    int32_t fBody = 0;   // sound-data bytes kept
    int32_t fTail = 0;   // envelope bytes
    int32_t Total() const { return fPrefix + fBody + fTail; }
};

class MMSoundLoader final : public MMSoundCollection {
public:
    // Takes the open file over.
    MMSoundLoader(MMSoundResourceFile* file, int32_t entryCount, int16_t fileNumber);
    ~MMSoundLoader() override;

    bool Prepare() override { return fHelper.Prepare(); }
    void Commit(bool ok) override { fHelper.Commit(ok); }
    void Cleanup() override { fHelper.Cleanup(); }

    MMSoundFormat Format(int32_t index) override;
    int32_t DurationMs(int32_t index) override;
    int32_t DecodedLength(int32_t index) override;
    UUOwned<MMLoaderSoundSource> CreateSource(int32_t index) override;
    bool HasEnvelope(int32_t index) override;
    MMByteBlock Envelope(int32_t index) override;
    MMStandardReferenceManager* ReferenceManager() override { return &fReferenceManager; }
    // Loads the entry and leaves it cached but unlocked.
    void Preload(int32_t index) override;
    // Unloads the entry when it is loaded and not locked.
    void Purge(int32_t index) override;

    // The two per-entry steps of the two-phase load: a locked block of the
    // layout's size, and its content read from the file.
    bool LoadEntry(int32_t index);
    bool ReadEntry(int32_t index);
    // True with the entry loaded and locked once more.
    bool EnsureLoaded(int32_t index);
    // The release callback of every source.
    void ReleaseSource(int16_t index);

    MMSoundCacheLayout Layout(int32_t index) const;
    MMResourceCache& Cache() { return fCache; }
    MMSoundResourceFile* File() const { return fFile; }
    int32_t EntryCount() const { return fEntryCount; }
    // Serialises every read of the sound file.
    ALCriticalSection& Lock() { return fLock; }

private:
    bool IsEntry(int32_t index) const { return index >= 0 && index < fEntryCount; }
    int32_t UseCounter(int32_t index);
    void SetUseCounter(int32_t index, int32_t value);

    MMResourceCache fCache;
    MMStandardReferenceManager fReferenceManager;
    MMStandardResourceHelper<MMSoundLoader> fHelper;
    MMSoundResourceFile* fFile; // owned
    int32_t fEntryCount;
    ALCriticalSection fLock;
};

// Opens folder + name as a sound file and makes its loader; null when the
// file cannot be opened (its error stays recorded).
MMSoundLoader* MMOpenSoundFile(const UUDirectory& folder, const char* name);
