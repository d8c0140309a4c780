#pragma once
// Films played straight from their file: the loader of one open film file
// with its cache of entry buffers (the "film heap"), the stream that keeps an
// entry's buffer filled from the file on a pulse-task thread while the player
// consumes it, the handle by which a scene names a film, and the sound
// sources that hand a track's samples to a sound channel.
//
// Sizes, for entry i with data rate R (kbit/s), lead time L (ms) and extra
// bytes X of its file:
//   read size   = R x L x 16 / 125 (truncated): L ms of data at R x 1024 bit/s
//   buffer size = (read size + X) rounded up to a multiple of 4096, at most
//                 the entry's size; an entry whose tables give no positive
//                 size gets min(4096, entry size), so a bad rate or a
//                 negative X never makes an empty or oversized ring.
// An entry's cache block is an int32 "used" word (0 after the head of the
// entry was read, 1 once a stream took the block as its ring) and the ring.
//
// Threads: the loader, its handles, streams and sources belong to the stage
// thread; a stream's refills run on the pulse-task thread of its manager.
// Every seek-and-read of the shared file stream, the head read here and the
// refills alike, happens under the loader's lock (Lock()).
//
// Ownership: the registry does not own loaders; MMDeleteAllFilmLoaders
// deletes them. A loader owns its file, cache, reference manager, helper and
// lock. Streams, sources and handles must be gone before their loader.

#include "engine/MMColor.h"
#include "engine/MMSoundResourceFile.h"
#include "engine/MMSoundSource.h"
#include "engine/UUBox.h"
#include "foundation/ALThread.h"
#include "foundation/MMResourceCache.h"
#include "foundation/MMResourceCollection.h"
#include "foundation/UUBufferedInput.h"
#include "foundation/UUOwned.h"
#include "foundation/UUPath.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AFCallback;
class AFPulseTaskManager;

namespace zibs {

class MMFilmLoader;
class MMFilmResourceFile;

// The program string table's list of film file names (its first, string
// 640, is "ZibsIntr.MMF"; the list ends at the first missing or empty text).
inline constexpr int32_t kFilmFileList = 656;
inline constexpr uint16_t kFilmBufferRounding = 4096;

// --- Sound sources ---------------------------------------------------------------------------

// Hands the samples of one film track to its channel, one piece at a time:
// the player sets a piece, feeds the channel, and clears it. A channel holds
// its ring only while its sound plays, so the bytes of a piece it did not
// take are kept (up to kMaxBacklog, the oldest dropped first) and delivered
// before the next piece: no sample sent ahead of the track's start is lost.
class MMFilmSoundSource : public MMSoundSource {
public:
    static constexpr size_t kMaxBacklog = 1 << 20;

    explicit MMFilmSoundSource(MMSoundFormat format) : MMSoundSource(format) {}

    // The track's data is complete and every byte that can be delivered
    // was (an odd byte of 16-bit samples never can).
    bool IsEnded() const { return fEnded && Remaining() < InputUnit(); }
    void Rewind() {}
    // Delivers at most `bytes` bytes (the kept bytes first); answers how many
    // (0 with no data).
    int32_t Fill(void* buffer, int32_t bytes);

    // The piece to deliver next; clears the ended flag.
    void SetData(const uint8_t* data, int32_t count);
    // Forgets the piece, keeping what was not delivered of it.
    void ClearData();
    // Forgets the piece and every kept byte (rewind, cut, stop).
    void DropData();
    void MarkEnded() { fEnded = true; }
    int32_t Remaining() const { return fRemaining + static_cast<int32_t>(fBacklog.size() - fBacklogRead); }

    // The sound input stream's view.
    bool AtEnd() override { return IsEnded(); }
    void Seek(int32_t) override { Rewind(); }
    int32_t Read(void* destination, int32_t n, bool) override { return Fill(destination, n); }

protected:
    // The input bytes of one sample.
    virtual int32_t InputUnit() const { return 1; }
    // The kind's delivery from n input bytes at data: the output bytes
    // written (at most `bytes`) and the input bytes used.
    virtual int32_t Convert(const uint8_t* data, int32_t n, void* buffer, int32_t bytes, int32_t& used) = 0;

private:
    bool fEnded = false;
    const uint8_t* fData = nullptr;
    int32_t fRemaining = 0;
    std::vector<uint8_t> fBacklog;
    size_t fBacklogRead = 0;
};

// 8-bit samples, copied as they are.
class MMFilmSoundSourceNormal final : public MMFilmSoundSource {
public:
    using MMFilmSoundSource::MMFilmSoundSource;

protected:
    int32_t Convert(const uint8_t* data, int32_t n, void* buffer, int32_t bytes, int32_t& used) override;
};

// 16-bit big-endian samples, delivered in the machine's order (whole
// samples only).
class MMFilmSoundSourceSwapWords final : public MMFilmSoundSource {
public:
    using MMFilmSoundSource::MMFilmSoundSource;

protected:
    int32_t InputUnit() const override { return 2; }
    int32_t Convert(const uint8_t* data, int32_t n, void* buffer, int32_t bytes, int32_t& used) override;
};

// 8-bit sound-byte codes decoded into 16-bit samples, one decoder state per
// channel: each code gives two output bytes.
class MMFilmSoundSourceSoundBytesUncompress final : public MMFilmSoundSource {
public:
    explicit MMFilmSoundSourceSoundBytesUncompress(MMSoundFormat format);

protected:
    int32_t Convert(const uint8_t* data, int32_t n, void* buffer, int32_t bytes, int32_t& used) override;

private:
    MMSoundByteDecoderState fState;
};

// The format code of a track's flag byte: rate code (0 and 3 give 1, 1 gives
// 2, 2 gives 4) | 8 for 16-bit | 0x10 for stereo.
MMSoundFormat FilmTrackFormat(uint8_t trackFlags);
// The source kind of a track's flag byte.
std::unique_ptr<MMFilmSoundSource> MakeFilmSoundSource(uint8_t trackFlags);

// --- The stream --------------------------------------------------------------------------------

// An entry's bytes as the player reads them: an asynchronous input over the
// entry's ring, and the callback that gives the entry back to the loader when
// the stream goes.
class MMFilmStream {
public:
    // The input starts pulsing in manager (none: it reads when the player
    // waits). privateRing: a ring the stream owns (null when the ring is the
    // cache block's).
    MMFilmStream(AFPulseTaskManager* manager, uint8_t* ring, int32_t ringSize, int32_t readSize,
                 UURandomAccessStream* file, int32_t entryOffset, int32_t entrySize, ALCriticalSection* fileLock,
                 bool firstUse, UUOwned<AFCallback> release, std::unique_ptr<uint8_t[]> privateRing);
    // The input leaves its manager first (waiting while a refill runs), then
    // the callback runs.
    ~MMFilmStream();
    MMFilmStream(const MMFilmStream&) = delete;
    MMFilmStream& operator=(const MMFilmStream&) = delete;

    UUBufferedInput& Input() { return *fInput; }
    AFBufferedInputFromAsyncFile& AsyncInput() { return *fInput; }
    int32_t Size() const { return fSize; }

private:
    std::unique_ptr<uint8_t[]> fPrivateRing;
    std::unique_ptr<AFBufferedInputFromAsyncFile> fInput;
    UUOwned<AFCallback> fRelease;
    int32_t fSize;
};

// --- The loader ------------------------------------------------------------------------------

// The engine's resource collection for one film file.
class MMFilmCollection : public MMResourceCollection {
public:
    explicit MMFilmCollection(uint16_t fileNumber) : fFileNumber(fileNumber) {}
    uint16_t FileNumber() const { return fFileNumber; }

private:
    uint16_t fFileNumber;
};

class MMFilmLoader final : public MMFilmCollection {
public:
    // Takes the open file over and registers the loader under its number.
    // manager: the pulse-task manager whose thread refills the streams (null:
    // the engine's first one when it runs).
    MMFilmLoader(MMFilmResourceFile* file, uint16_t fileNumber, int16_t entryCount,
                 AFPulseTaskManager* manager = nullptr);
    // Unregisters, unloads every entry, closes and deletes the file.
    ~MMFilmLoader() override;

    // The collection's load of a scene switch: used entries are locked
    // (loaded and their heads read when missing) and unlocked again.
    bool Prepare() override { return fHelper.Prepare(); }
    void Commit(bool ok) override { fHelper.Commit(ok); }
    void Cleanup() override { ReleaseAll(); }

    // Locks every used entry, reading the heads of those not loaded; on a
    // failure every entry handled is undone and the answer is false.
    bool Open();
    // The entry loaded and locked once more.
    bool Acquire(int32_t i) { return EnsureLoaded(i); }
    // Unloads every entry that is neither used nor locked.
    void ReleaseAll();

    int32_t DepthCode(int32_t i) const;
    int32_t TransparencyMode(int32_t i) const;
    bool HasPalette(int32_t i) const;
    // The entry's palette; null without one (or a palette index outside the
    // file's palettes).
    const MMPalette256* Palette(int32_t i) const;
    UUBox Box(int32_t i) const;
    int32_t TrackCount(int32_t i) const;
    int32_t LeadTime(int32_t i) const;
    std::unique_ptr<MMFilmSoundSource> MakeSoundSource(int32_t i, int32_t track) const;
    // A new stream over entry i; empty when the entry cannot be loaded.
    std::unique_ptr<MMFilmStream> OpenStream(int32_t i);
    MMStandardReferenceManager* ReferenceManager() { return &fReferenceManager; }
    void AddReference(int32_t i) { fReferenceManager.Acquire(i); }
    void RemoveReference(int32_t i) { fReferenceManager.Release(i); }
    // The head loaded and left cached, unlocked.
    void Preload(int32_t i);
    // Purges the entry when it is loaded and not locked.
    void Discard(int32_t i);

    // The head of the entry loaded and locked once more: when the cache can
    // lock it nothing more happens; else a block of buffer size + 4 bytes is
    // made and the head read into it under the lock.
    bool EnsureLoaded(int32_t i);
    // The helper's two steps.
    bool LoadEntry(int32_t i);
    bool ReadEntry(int32_t i);
    // The stream's release callback: unlocks and unloads the entry.
    void ReleaseStreamEntry(int16_t i);

    int32_t ReadSize(int32_t i) const;
    int32_t BufferSize(int32_t i) const;
    int16_t EntryCount() const { return fEntryCount; }
    MMFilmResourceFile* File() const { return fFile; }
    MMResourceCache& Cache() { return fCache; }
    ALCriticalSection& Lock() { return fLock; }
    // The used word of a locked entry (-1 when it is not locked).
    int32_t UsedWord(int32_t i);

private:
    bool IsEntry(int32_t i) const { return i >= 0 && i < fEntryCount; }
    void SetUsedWord(int32_t i, int32_t value);
    AFPulseTaskManager* StreamManager() const;

    MMFilmResourceFile* fFile; // owned
    MMResourceCache fCache;
    MMStandardReferenceManager fReferenceManager;
    MMStandardResourceHelper<MMFilmLoader> fHelper;
    int16_t fEntryCount;
    AFPulseTaskManager* fManager; // not owned
    ALCriticalSection fLock;
};

// --- Registered loaders ----------------------------------------------------------------------

// The loader registered under the file number; null when none.
MMFilmLoader* FindFilmLoader(uint16_t fileNumber);
// Opens folder + name as a film file (names and checksum not read) and makes
// its loader; null when the file does not open (its error stays recorded).
MMFilmLoader* MMOpenFilmFile(const UUDirectory& folder, const char* name, AFPulseTaskManager* manager = nullptr);
// The start-up: opens every named file of the folder in order; a missing one
// records MME_FILM_RESOURCE_FILE_NOT_FOUND with its name, and any failure
// stops there with false.
bool MMOpenFilmFiles(const UUDirectory& folder, const std::vector<std::string>& names);
// The names of the film file list (read as the engine reads its file lists).
std::vector<std::string> FilmFileNames();
void MMDeleteAllFilmLoaders();
// By resource id (file number << 16 | entry index).
void MMFilmAddReference(int32_t id);
void MMFilmRemoveReference(int32_t id);
void MMFilmPreload(int32_t id);
void MMFilmDiscard(int32_t id);

// --- The handle ------------------------------------------------------------------------------

// A counted use of one film. Built from a resource id (-1: none); a copy is
// a use of its own.
class MMFilm {
public:
    MMFilm() = default;
    explicit MMFilm(int32_t id);

    // -1 when the handle is empty or its loader is gone.
    int32_t ResourceID() const;
    bool IsSet() const { return Loader() != nullptr; }
    int32_t DepthCode() const;
    int32_t TransparencyMode() const;
    bool HasPalette() const;
    const MMPalette256* Palette() const;
    UUBox Box() const;
    int32_t TrackCount() const;
    int32_t LeadTime() const;
    std::unique_ptr<MMFilmSoundSource> MakeSoundSource(int32_t track) const;
    std::unique_ptr<MMFilmStream> OpenStream() const;

private:
    // The loader, while it is still registered under the handle's number.
    MMFilmLoader* Loader() const;

    MMResourceReference fReference;
    MMFilmLoader* fLoader = nullptr; // not owned
    uint16_t fFileNumber = 0;
    int16_t fIndex = -1;
};

} // namespace zibs
