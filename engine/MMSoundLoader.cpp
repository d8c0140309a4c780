/*
 * Loads entries of a sound resource file into cache blocks and builds playable sources over them.
 * A block holds an optional use counter, then the sound data or a smaller streaming ring, then the
 * envelope. CreateSource locks the block and stacks a buffered input, a decoding stream and a
 * source on it; the release callback handed to the source leads to ReleaseSource, which gives the
 * lock back. Failure paths must therefore undo the lock, and the counter once it is set. fLock
 * covers seek-and-read pairs on the file stream that loading and streaming share.
 */
#include "engine/MMSoundLoader.h"

#include "engine/MMSoundResourceFile.h"
#include "engine/MMSoundSource.h"
#include "foundation/AFCallback.h"
#include "foundation/AFErrorState.h"
#include "foundation/ALMemory.h"
#include "foundation/MMResourceTimeStamp.h"
#include "foundation/UUBufferedInput.h"
#include "foundation/UUStream.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kAllocationFlag = 1;
// Entry indexes travel as int16_t, for instance in the release callback, so the count must not
// exceed that range.
constexpr int32_t kMaxEntries = INT16_MAX;
constexpr int32_t kUseCounterBytes = 4;
// The use counter of a block that serves as a streaming ring.
constexpr int32_t kStreaming = -1;

// The format code of an entry: rate code 0 gives 1, 1 gives 2, anything
// else 4; sixteen-bit adds 8, stereo 16.
MMSoundFormat FormatOf(const MMSoundResourceFile& file, int32_t index) {
    const int32_t rateCode = file.RateCode(index);
    uint32_t code = rateCode == 0 ? 1 : rateCode == 1 ? 2 : 4;
    if (file.IsSixteenBit(index)) code += MMSoundFormat::kSixteenBit;
    if (file.IsStereo(index)) code += MMSoundFormat::kStereo;
    return MMSoundFormat(code);
}

// Arguments are forwarded as references, so a UUOwned reaches the constructor as the caller's own
// variable. CreateSource tests the results for null.
template <class T, class... A>
T* NewObject(A&&... arguments) {
    return new (ALObjectAllocator.load(), kAllocationFlag) T(std::forward<A>(arguments)...);
}

} // namespace

int32_t MMSoundStreamBudget(MMSoundFormat format) {
    constexpr int32_t kPerForty = kMMStreamBufferMs / 40; // 37
    // At 88200 bytes per second this is 88200 * 37 / 25 = 130536, rounded up to the next multiple
    // of 4096, 131072. The 64-bit product cannot overflow.
    const int64_t bytes = int64_t{format.BytesPerSecond()} * kPerForty / 25;
    return static_cast<int32_t>((bytes + 4095) & ~int64_t{4095});
}

// ----------------------------------------------------------------------------
// Opening and closing

MMSoundLoader* MMOpenSoundFile(const UUDirectory& folder, const char* name) {
    MMSoundResourceFile* file = MMOpenFileForLoader<MMSoundResourceFile>(folder, name, false);
    if (!file) {
        return nullptr;
    }
    MMLookUpTimeStamp(file->Extension(), file->FileNumber(), file->FirstTimeStamp(), file->SecondTimeStamp());
    const int32_t count = std::min(file->EntryCount(), kMaxEntries);
    return MMLoaderOwningFile(NewObject<MMSoundLoader>(file, count, static_cast<int16_t>(file->FileNumber())), file);
}

// The clamp turns a negative count into 0 and keeps the narrowing to int16_t exact.
MMSoundLoader::MMSoundLoader(MMSoundResourceFile* file, int32_t entryCount, int16_t fileNumber)
    : MMSoundCollection(fileNumber),
      fCache("sound resouce cache", static_cast<int16_t>(std::clamp(entryCount, 0, kMaxEntries))),
      fReferenceManager(&fCache),
      fHelper(&fCache, this),
      fFile(file),
      fEntryCount(std::clamp(entryCount, 0, kMaxEntries)) {}

// The loader owns the file and deletes it after emptying the cache. Release callbacks are bound to
// this object, so its sources must be gone before it is.
MMSoundLoader::~MMSoundLoader() {
    fCache.UnloadAll();
    if (fFile) {
        fFile->CloseIfOpen();
        delete fFile;
        fFile = nullptr;
    }
    // The helper, the manager and the cache go as members; then the base
    // unregisters the collection.
}

// ----------------------------------------------------------------------------
// Entry facts

MMSoundFormat MMSoundLoader::Format(int32_t index) {
    return FormatOf(*fFile, index);
}

int32_t MMSoundLoader::DurationMs(int32_t index) {
    return fFile->DurationMs(index);
}

int32_t MMSoundLoader::DecodedLength(int32_t index) {
    return fFile->DecodedLength(index);
}

bool MMSoundLoader::HasEnvelope(int32_t index) {
    return fFile->EnvelopeMode(index) != 0;
}

// The block's layout is worked out afresh from the file's facts on each call, so the code that
// fills, plays and releases a block agrees on its offsets. A bad index gives a default layout.
MMSoundCacheLayout MMSoundLoader::Layout(int32_t index) const {
    MMSoundCacheLayout layout;
    if (!IsEntry(index)) {
        return layout;
    }
    const int32_t dataSize = fFile->DataSize(index);
    // Entries without a stream mode have no counter; their block starts with sound data, which
    // SetUseCounter would overwrite.
    layout.fPrefix = fFile->StreamMode(index) != 0 ? kUseCounterBytes : 0;
    layout.fBody = dataSize;
    if (fFile->StreamMode(index) != 0 && dataSize > 0) {
        // 2 for a compressed sound, else 1.
        const int32_t ratio = std::max(fFile->DecodedLength(index) / dataSize, 1);
        // Dividing by the ratio keeps the playing time of the ring the same for compressed data: a
        // budget of 131072 becomes 65536 bytes at ratio 2. A sound shorter than that keeps its
        // full size, which CreateSource takes as wholly cached.
        layout.fBody = std::min(dataSize, MMSoundStreamBudget(FormatOf(*fFile, index)) / ratio);
    }
    layout.fTail = fFile->EnvelopeSize(index);
    return layout;
}

int32_t MMSoundLoader::UseCounter(int32_t index) {
    int32_t value = 0;
    if (const void* block = fCache.EntryData(index)) {
        std::memcpy(&value, block, sizeof value);
    }
    return value;
}

void MMSoundLoader::SetUseCounter(int32_t index, int32_t value) {
    if (void* block = fCache.EntryData(index)) {
        std::memcpy(block, &value, sizeof value);
    }
}

// ----------------------------------------------------------------------------
// Loading

bool MMSoundLoader::LoadEntry(int32_t index) {
    if (!IsEntry(index)) {
        return false;
    }
    const MMSoundCacheLayout layout = Layout(index);
    // This makes room but reads nothing. On success the block is left locked for ReadEntry to
    // fill.
    if (!fCache.Allocate(index, static_cast<uint32_t>(layout.Total()))) {
        return false;
    }
    if (fCache.Lock(index)) {
        return true;
    }
    fCache.Unload(index);
    return false;
}

bool MMSoundLoader::ReadEntry(int32_t index) {
    if (!IsEntry(index)) {
        return false;
    }
    // Seek and reads must run as one step, because the asynchronous input of a streaming sound
    // uses the same stream under this lock.
    ALCriticalSectionLock lock(fLock);
    const MMSoundCacheLayout layout = Layout(index);
    uint8_t* block = static_cast<uint8_t*>(fCache.EntryData(index));
    if (!block) {
        return false;
    }
    UURandomAccessStream& stream = fFile->Stream();
    if (!stream.Seek(static_cast<int32_t>(fFile->EntryOffset(index)), kUUSeekBegin)) {
        return false;
    }
    // The counter must start at 0 before the first source counts itself.
    if (layout.fPrefix > 0) {
        SetUseCounter(index, 0);
    }
    // The file holds the envelope first; the block keeps it last.
    if (layout.fTail > 0 && !stream.ReadBytes(block + layout.fPrefix + layout.fBody, layout.fTail)) {
        return false;
    }
    // The stream now stands just past the envelope, at the sound data. For a streamed entry this
    // reads the first fBody bytes, the opening fill of the ring.
    return stream.ReadBytes(block + layout.fPrefix, layout.fBody);
}

// On true the caller holds one lock on the entry and must unlock it; on false it holds none.
bool MMSoundLoader::EnsureLoaded(int32_t index) {
    if (fCache.Lock(index)) {
        return true;
    }
    fCache.Unload(index);
    if (!LoadEntry(index)) {
        return false;
    }
    if (ReadEntry(index)) {
        return true;
    }
    // Gives back the lock from LoadEntry and drops the partly filled block, so that a later Lock
    // cannot take it for loaded data.
    fCache.Unlock(index);
    fCache.Unload(index);
    return false;
}

void MMSoundLoader::Preload(int32_t index) {
    // The lock is dropped at once: the data is loaded, but this call does not keep it pinned.
    if (EnsureLoaded(index)) {
        fCache.Unlock(index);
    }
}

void MMSoundLoader::Purge(int32_t index) {
    fCache.Purge(index);
}

// ----------------------------------------------------------------------------
// Sources

UUOwned<MMLoaderSoundSource> MMSoundLoader::CreateSource(int32_t index) {
    if (!IsEntry(index) || !EnsureLoaded(index)) {
        return UUOwned<MMLoaderSoundSource>();
    }
    const MMSoundCacheLayout layout = Layout(index);
    const MMSoundFormat format = Format(index);
    const int16_t entry = static_cast<int16_t>(index);
    // The callback is made before the counter is touched, so a failure here has just the lock to
    // undo. Later failures after the counter is set invoke the callback instead.
    UUOwned<AFCallback> release = MakeClassCallback(this, &MMSoundLoader::ReleaseSource, entry);
    if (!release.IsSet()) {
        fCache.Unlock(index);
        return UUOwned<MMLoaderSoundSource>();
    }
    uint8_t* block = static_cast<uint8_t*>(fCache.EntryData(index));
    const int32_t dataSize = fFile->DataSize(index);

    UUOwned<UUBufferedInput> buffered;
    if (layout.fBody == dataSize) {
        // The whole sound is cached.
        if (layout.fPrefix > 0) {
            // Counts the sources that share the cached block; ReleaseSource counts back down.
            SetUseCounter(index, UseCounter(index) + 1);
        }
        buffered.Set(NewObject<UUBufferedInputFromMemory>(block + layout.fPrefix, layout.fBody, false));
    } else {
        // A ring follows one playing position and cannot serve a second source. The counter
        // belongs to the source already streaming, so just the lock taken by this call is undone.
        if (UseCounter(index) == kStreaming) {
            // Another source streams this sound; the callback dies unused.
            fCache.Unlock(index);
            return UUOwned<MMLoaderSoundSource>();
        }
        SetUseCounter(index, kStreaming);
        // The sound data follows the envelope in the file, so streaming starts past it.
        const int32_t start = static_cast<int32_t>(fFile->EntryOffset(index)) + fFile->EnvelopeSize(index);
        buffered.Set(NewObject<AFBufferedInputFromAsyncFile>(gSoundPulseTaskManager.load(), block + layout.fPrefix,
                                                             layout.fBody, layout.fBody / 4, &fFile->Stream(),
                                                             start, dataSize, &fLock, true));
    }
    if (!buffered.IsSet()) {
        // Runs ReleaseSource, which takes back both the counter change and the lock.
        release->Invoke();
        return UUOwned<MMLoaderSoundSource>();
    }

    UUOwned<UUInputStream> input;
    if (fFile->IsCompressed(index)) {
        input.Set(NewObject<UUSoundBytesUncompressFromBufferedInput>(buffered, format.Channels()));
    } else if (format.BytesPerSample() == 2 && fFile->Stream().SwapBytes()) {
        input.Set(NewObject<UUSwapWordsFromBufferedInput>(buffered));
    } else {
        input.Set(NewObject<UUInputFromBufferedInput>(buffered));
    }
    if (!input.IsSet()) {
        // If the buffered input is still held here, it must go before the callback, which may
        // unload the block it reads from.
        if (buffered.IsSet()) {
            buffered->Detach();
            buffered.Delete();
        }
        release->Invoke();
        return UUOwned<MMLoaderSoundSource>();
    }
    MMLoaderSoundSource* source = NewObject<MMLoaderSoundSource>(format, input, release);
    if (!source) {
        // The stream (and its refills) goes first, as in a source's destructor.
        input.Delete();
        release->Invoke();
    }
    return UUOwned<MMLoaderSoundSource>(source);
}

void MMSoundLoader::ReleaseSource(int16_t index) {
    const MMSoundCacheLayout layout = Layout(index);
    bool purge = false;
    if (layout.fPrefix > 0 && fCache.EntryData(index)) {
        // A shared block counts down, for example 2, 1, 0, and stays cached. A streaming block
        // holds -1 and is unloaded, because its ring no longer holds the start of the sound that a
        // new source would expect.
        const int32_t counter = UseCounter(index);
        if (counter > 0) {
            SetUseCounter(index, counter - 1);
        } else {
            purge = true;
        }
    }
    // The lock must be given back before the entry is unloaded.
    fCache.Unlock(index);
    if (purge) {
        fCache.Unload(index);
    }
}

MMByteBlock MMSoundLoader::Envelope(int32_t index) {
    if (!IsEntry(index) || !HasEnvelope(index)) {
        return MMByteBlock();
    }
    const MMSoundCacheLayout layout = Layout(index);
    uint8_t* bytes = MMByteBlock::NewBytes(layout.fTail);
    if (!bytes) {
        return MMByteBlock();
    }
    // A failed read leaves zeros, never stale heap bytes.
    std::memset(bytes, 0, static_cast<size_t>(layout.fTail));
    // Brings the entry into the cache if it is not there. Either way the lock is dropped and taken
    // again below, where both cases meet.
    if (fCache.Lock(index)) {
        fCache.Unlock(index);
    } else if (EnsureLoaded(index)) {
        fCache.Unlock(index);
    }
    if (fCache.Lock(index)) {
        const uint8_t* block = static_cast<const uint8_t*>(fCache.EntryData(index));
        // The envelope lies behind the body, outside the range given to the streaming ring, so it
        // can be copied even while the sound streams.
        ALCopyBytes(bytes, block + layout.fPrefix + layout.fBody, layout.fTail);
        fCache.Unlock(index);
    } else {
        // When the entry cannot be cached, the envelope is read straight from the file, where it
        // stands first in the entry.
        ALCriticalSectionLock lock(fLock);
        UURandomAccessStream& stream = fFile->Stream();
        if (stream.Seek(static_cast<int32_t>(fFile->EntryOffset(index)), kUUSeekBegin)) {
            stream.ReadBytes(bytes, layout.fTail);
        }
    }
    return MMByteBlock(bytes, layout.fTail);
}
