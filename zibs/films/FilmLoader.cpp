/*
 * Opens film files as loaders and hands out chunk streams, sound sources and table values of their
 * films. A resource id, file number in the high 16 bits and film index in the low 16, leads
 * through the registry to a loader. OpenStream lends a cache block, a used word followed by the
 * start of the entry, to an MMFilmStream as its ring and gets it back through a callback when the
 * stream dies. Streams borrow the loader's file stream and lock, so they must be destroyed before
 * the loader. Sound data goes its own way: SetData lends a piece, Fill converts it, ClearData
 * keeps the unread rest.
 */
#include "zibs/films/FilmLoader.h"

#include "engine/MMEngine.h"
#include "engine/MMSoundByteCodec.h"
#include "foundation/AFCallback.h"
#include "foundation/AFErrorState.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUStrings.h"
#include "zibs/films/FilmFile.h"

#include <algorithm>
#include <cstring>

namespace zibs {

namespace {

// Film indexes are held as int16_t, so a loader serves at most this many entries.
constexpr int32_t kMaxEntries = 32767;
// Size of the word in front of the ring in a cache block: 0 after loading, 1 once a stream has
// taken the ring.
constexpr int32_t kUsedWordBytes = 4;

// Holds the living loaders in the order they were made. The vector is built on the first call, so
// it does not depend on the initialisation order of other static objects.
std::vector<MMFilmLoader*>& Registry() {
    static std::vector<MMFilmLoader*> loaders;
    return loaders;
}

} // namespace

// --- Sound sources ---------------------------------------------------------------------------

void MMFilmSoundSource::SetData(const uint8_t* data, int32_t count) {
    // The piece is borrowed, not copied: it must stay readable until ClearData or DropData. Kept
    // bytes from earlier pieces remain and are played before it.
    fData = data;
    fRemaining = data != nullptr && count > 0 ? count : 0;
    fEnded = false;
}

void MMFilmSoundSource::ClearData() {
    // The lender takes the piece back after this call, so its unread bytes are copied behind the
    // ones already kept. The part already read is cut off first, which lets fBacklogRead restart
    // at 0.
    if (fRemaining > 0) {
        fBacklog.erase(fBacklog.begin(), fBacklog.begin() + static_cast<std::ptrdiff_t>(fBacklogRead));
        fBacklogRead = 0;
        fBacklog.insert(fBacklog.end(), fData, fData + fRemaining);
        // Over the limit the oldest bytes go and the newest kMaxBacklog stay.
        if (fBacklog.size() > kMaxBacklog) {
            fBacklog.erase(fBacklog.begin(), fBacklog.end() - static_cast<std::ptrdiff_t>(kMaxBacklog));
        }
    }
    fData = nullptr;
    fRemaining = 0;
}

// Unlike ClearData, this forgets the unread sound altogether, both the piece and the kept bytes.
void MMFilmSoundSource::DropData() {
    fData = nullptr;
    fRemaining = 0;
    fBacklog.clear();
    fBacklogRead = 0;
}

// Returns the number of output bytes written, which is less than asked for when the data runs out;
// the rest of the buffer is left untouched. Input and output are counted apart, because a
// converter may write more bytes than it reads.
int32_t MMFilmSoundSource::Fill(void* buffer, int32_t bytes) {
    auto* out = static_cast<uint8_t*>(buffer);
    int32_t delivered = 0;
    bytes = std::max(bytes, 0);
    // The kept bytes first, then the piece.
    while (delivered < bytes) {
        const bool kept = fBacklogRead < fBacklog.size();
        const uint8_t* data = kept ? fBacklog.data() + fBacklogRead : fData;
        const int32_t n = kept ? static_cast<int32_t>(fBacklog.size() - fBacklogRead) : fRemaining;
        if (n <= 0 || data == nullptr) break;
        int32_t used = 0;
        const int32_t written = Convert(data, n, out + delivered, bytes - delivered, used);
        // Nothing is consumed when the input left or the room left is smaller than one unit of the
        // converter, such as a single byte for the word swapper. Without this exit the loop would
        // not end.
        if (used <= 0) break;
        delivered += written;
        if (kept) {
            fBacklogRead += static_cast<size_t>(used);
        } else {
            fData += used;
            fRemaining -= used;
        }
    }
    if (fBacklogRead >= fBacklog.size()) {
        fBacklog.clear();
        fBacklogRead = 0;
    }
    return delivered;
}

// Copies bytes unchanged, so input and output counts are equal.
int32_t MMFilmSoundSourceNormal::Convert(const uint8_t* data, int32_t n, void* buffer, int32_t bytes,
                                         int32_t& used) {
    used = std::min(bytes, n);
    std::memcpy(buffer, data, static_cast<size_t>(used));
    return used;
}

int32_t MMFilmSoundSourceSwapWords::Convert(const uint8_t* data, int32_t n, void* buffer, int32_t bytes,
                                            int32_t& used) {
    // Only whole 16-bit words are swapped: with 7 bytes of room and 10 of data, used is 6 and the
    // seventh output byte stays unwritten.
    used = std::min(bytes, n) & ~1;
    auto* out = static_cast<uint8_t*>(buffer);
    for (int32_t k = 0; k < used; k += 2) {
        out[k] = data[k + 1];
        out[k + 1] = data[k];
    }
    return used;
}

MMFilmSoundSourceSoundBytesUncompress::MMFilmSoundSourceSoundBytesUncompress(MMSoundFormat format)
    : MMFilmSoundSource(format) {
    // The decoder state lives as long as the source and carries on from one Convert call to the
    // next, so a sound cut into several pieces decodes as one run. It needs the channel count
    // before the first call.
    fState.fChannels = format.Channels();
}

int32_t MMFilmSoundSourceSoundBytesUncompress::Convert(const uint8_t* data, int32_t n, void* buffer,
                                                       int32_t bytes, int32_t& used) {
    // One code byte becomes one 16-bit sample, so the room allows bytes / 2 codes. With 4096 bytes
    // of room and 3000 codes, 2048 codes are used and 4096 bytes returned.
    used = std::min(bytes / 2, n);
    UUSoundBytesDecode(fState, data, used, static_cast<int16_t*>(buffer));
    return 2 * used;
}

MMSoundFormat FilmTrackFormat(uint8_t trackFlags) {
    // Indexed by the rate code of the track flags; codes 0 and 3 both give the lowest rate. Flags
    // 78 (64 + 8 + 4 + 2) have rate code 2 and so give 4 with the sixteen-bit and stereo bits
    // added.
    static constexpr uint32_t kRates[4] = {1, 2, 4, 1};
    uint32_t code = kRates[trackFlags & kFilmTrackRateMask];
    if ((trackFlags & kFilmTrackSixteenBit) != 0) code |= MMSoundFormat::kSixteenBit;
    if ((trackFlags & kFilmTrackStereo) != 0) code |= MMSoundFormat::kStereo;
    return MMSoundFormat(code);
}

std::unique_ptr<MMFilmSoundSource> MakeFilmSoundSource(uint8_t trackFlags) {
    const MMSoundFormat format = FilmTrackFormat(trackFlags);
    // The compressed bit is tested first, because the decoder already writes 16-bit samples in the
    // machine's order. A track with both bits set must not reach the word swapper.
    if ((trackFlags & kFilmTrackCompressed) != 0) {
        return std::make_unique<MMFilmSoundSourceSoundBytesUncompress>(format);
    }
    if ((trackFlags & kFilmTrackSixteenBit) != 0) {
        return std::make_unique<MMFilmSoundSourceSwapWords>(format);
    }
    return std::make_unique<MMFilmSoundSourceNormal>(format);
}

// --- The stream --------------------------------------------------------------------------------

MMFilmStream::MMFilmStream(AFPulseTaskManager* manager, uint8_t* ring, int32_t ringSize, int32_t readSize,
                           UURandomAccessStream* file, int32_t entryOffset, int32_t entrySize,
                           ALCriticalSection* fileLock, bool firstUse, UUOwned<AFCallback> release,
                           std::unique_ptr<uint8_t[]> privateRing)
    : fPrivateRing(std::move(privateRing)), fRelease(release), fSize(entrySize) {
    // The input works on the bare ring address. For a private ring the stream owns the memory
    // through fPrivateRing; otherwise it belongs to the loader's cache and is returned by
    // fRelease.
    fInput = std::make_unique<AFBufferedInputFromAsyncFile>(manager, ring, ringSize, readSize, file, entryOffset,
                                                            entrySize, fileLock, firstUse);
}

MMFilmStream::~MMFilmStream() {
    // The order matters: the input must be detached and gone before the callback unloads the cache
    // block it used as its ring. A private ring is freed after this body, with the members.
    fInput->Detach();
    fInput.reset();
    if (fRelease.IsSet()) fRelease->Invoke();
}

// --- The loader ------------------------------------------------------------------------------

MMFilmLoader::MMFilmLoader(MMFilmResourceFile* file, uint16_t fileNumber, int16_t entryCount,
                           AFPulseTaskManager* manager)
    : MMFilmCollection(fileNumber),
      fFile(file),
      fCache("film heap", static_cast<int16_t>(std::clamp<int32_t>(entryCount, 0, kMaxEntries))),
      fReferenceManager(&fCache),
      fHelper(&fCache, this),
      fEntryCount(static_cast<int16_t>(std::clamp<int32_t>(entryCount, 0, kMaxEntries))),
      fManager(manager) {
    // From here on ids with this file number can find the loader.
    Registry().push_back(this);
}

MMFilmLoader::~MMFilmLoader() {
    // Leaves the registry first, so that ids and MMFilm handles no longer reach a loader that is
    // being taken apart. The file goes last, and the loader owns it.
    auto& loaders = Registry();
    loaders.erase(std::remove(loaders.begin(), loaders.end(), this), loaders.end());
    fCache.UnloadAll();
    if (fFile) {
        fFile->CloseIfOpen();
        delete fFile;
        fFile = nullptr;
    }
}

AFPulseTaskManager* MMFilmLoader::StreamManager() const {
    // The fallback is looked up at each call, not stored when the loader is made.
    return fManager != nullptr ? fManager : MMFirstPulseTaskManager();
}

// Bytes that arrive during the lead time: rate * 1024 / 8 bytes a second times lead / 1000
// seconds, shortened to rate * lead * 16 / 125. At 1200 kbit/s and 500 ms this is 76800. Negative
// products become 0.
int32_t MMFilmLoader::ReadSize(int32_t i) const {
    const int64_t rate = fFile->DataRate(i);
    const int64_t lead = fFile->LeadTime(i);
    const int64_t size = rate * lead * 16 / 125;
    return static_cast<int32_t>(std::clamp<int64_t>(size, 0, INT32_MAX));
}

// Ring size for an entry: the read size plus the extra bytes, rounded up to a multiple of
// kFilmBufferRounding but no larger than the entry, so a short film fits in whole. 0 means that
// the entry has no data and cannot be streamed.
int32_t MMFilmLoader::BufferSize(int32_t i) const {
    const int64_t entrySize = fFile->EntrySize(i);
    if (entrySize <= 0) return 0;
    const int64_t wanted = int64_t{ReadSize(i)} + fFile->ExtraBytes(i);
    if (wanted <= 0) return static_cast<int32_t>(std::min<int64_t>(kFilmBufferRounding, entrySize));
    const int64_t rounded = (wanted + kFilmBufferRounding - 1) / kFilmBufferRounding * kFilmBufferRounding;
    return static_cast<int32_t>(std::min(rounded, entrySize));
}

int32_t MMFilmLoader::UsedWord(int32_t i) {
    // An unlocked block may not be read, so it answers -1, which matches neither state of the
    // word.
    if (!fCache.IsLocked(i)) return -1;
    int32_t word = 0;
    std::memcpy(&word, fCache.EntryData(i), sizeof word);
    return word;
}

// The caller must hold a lock on the entry, since the block is written without a check.
void MMFilmLoader::SetUsedWord(int32_t i, int32_t value) {
    std::memcpy(fCache.EntryData(i), &value, sizeof value);
}

// Makes a fresh block of used word plus ring and leaves it locked on success; the ring is not
// filled until ReadEntry. On failure no block and no lock remain.
bool MMFilmLoader::LoadEntry(int32_t i) {
    const int32_t size = BufferSize(i);
    if (!IsEntry(i) || size <= 0) return false;
    fCache.Unload(i);
    if (!fCache.Allocate(i, static_cast<uint32_t>(size + kUsedWordBytes))) return false;
    if (!fCache.Lock(i)) {
        fCache.Unload(i);
        return false;
    }
    SetUsedWord(i, 0);
    return true;
}

bool MMFilmLoader::ReadEntry(int32_t i) {
    const int32_t size = BufferSize(i);
    auto* block = static_cast<uint8_t*>(fCache.EntryData(i));
    if (block == nullptr || size <= 0) return false;
    // Streams of this loader read through the same file stream, so the seek and the read must
    // happen under one hold of the lock.
    ALCriticalSectionLock lock(fLock);
    UURandomAccessStream& stream = fFile->Stream();
    // Clears an error left by an earlier read, so that it does not count against this one.
    stream.SetError(0);
    return stream.Seek(static_cast<int32_t>(fFile->EntryOffset(i)), kUUSeekBegin) &&
           stream.ReadBytes(block + kUsedWordBytes, size);
}

// On success the entry carries one more lock, which the caller must give back: Preload does so at
// once, OpenStream through the stream's release callback.
bool MMFilmLoader::EnsureLoaded(int32_t i) {
    if (!IsEntry(i)) return false;
    // A lock that succeeds means the block is still in the cache, so the file is not read again.
    if (fCache.Lock(i)) return true;
    if (!LoadEntry(i)) return false;
    if (!ReadEntry(i)) {
        fCache.Unlock(i);
        fCache.Unload(i);
        return false;
    }
    return true;
}

bool MMFilmLoader::Open() {
    const bool ok = fHelper.Prepare();
    // Commit is called after a failed Prepare as well and is told the outcome.
    fHelper.Commit(ok);
    return ok;
}

void MMFilmLoader::ReleaseAll() {
    for (int32_t i = 0; i < fEntryCount; ++i) {
        // Entries in use or locked stay, as a locked block may be the ring of a living stream.
        if (!fCache.IsUsed(i) && !fCache.IsLocked(i)) fCache.Unload(i);
    }
}

void MMFilmLoader::Preload(int32_t i) {
    // Only the lock is returned; the block stays in the cache with its used word at 0, so a later
    // OpenStream can start from it without reading the file first.
    if (EnsureLoaded(i)) fCache.Unlock(i);
}

void MMFilmLoader::Discard(int32_t i) {
    if (fCache.IsLoaded(i) && !fCache.IsLocked(i)) fCache.Purge(i);
}

std::unique_ptr<MMFilmStream> MMFilmLoader::OpenStream(int32_t i) {
    if (!IsEntry(i)) return nullptr;
    const int32_t size = BufferSize(i);
    const int32_t entrySize = fFile->EntrySize(i);
    const auto offset = static_cast<int32_t>(fFile->EntryOffset(i));
    if (size <= 0) return nullptr;
    // A living stream already uses the entry's block as its ring: a second
    // stream reads the entry from the file into a ring of its own, so two
    // streams never refill one ring.
    if (UsedWord(i) == 1) {
        std::unique_ptr<uint8_t[]> ring(new (std::nothrow) uint8_t[static_cast<size_t>(size)]);
        if (!ring) return nullptr;
        uint8_t* address = ring.get();
        // The private ring is empty, so firstUse is false and the input has to fetch the start of
        // the entry itself. There is no release callback, because the cache block belongs to the
        // other stream.
        return std::make_unique<MMFilmStream>(StreamManager(), address, size, ReadSize(i), &fFile->Stream(), offset,
                                              entrySize, &fLock, false, UUOwned<AFCallback>(), std::move(ring));
    }
    if (!EnsureLoaded(i)) return nullptr;
    // Has to be read before the word is set: 0 means that the ring still holds the first bytes of
    // the entry from ReadEntry, and the input can use them as they are.
    const bool firstUse = UsedWord(i) == 0;
    SetUsedWord(i, 1);
    auto* ring = static_cast<uint8_t*>(fCache.EntryData(i)) + kUsedWordBytes;
    // The lock taken by EnsureLoaded stays until this callback runs. The callback points at the
    // loader, and the index fits int16_t because of the limit on entries.
    UUOwned<AFCallback> release = MakeClassCallback(this, &MMFilmLoader::ReleaseStreamEntry, static_cast<int16_t>(i));
    return std::make_unique<MMFilmStream>(StreamManager(), ring, size, ReadSize(i), &fFile->Stream(), offset,
                                          entrySize, &fLock, firstUse, release, nullptr);
}

// The stream has refilled the ring, so it no longer can be counted on to hold the start of the
// entry. The block is therefore dropped, and the next OpenStream loads it anew.
void MMFilmLoader::ReleaseStreamEntry(int16_t i) {
    fCache.Unlock(i);
    fCache.Unload(i);
}

int32_t MMFilmLoader::DepthCode(int32_t i) const { return fFile->IsEightBit(i) ? 0 : 1; }
int32_t MMFilmLoader::TransparencyMode(int32_t i) const { return fFile->TransparencyMode(i); }
bool MMFilmLoader::HasPalette(int32_t i) const { return fFile->PaletteUse(i) == 2; }

// Null without a palette of its own and also when the index lies outside the file's palettes. The
// palette belongs to the file and lives no longer than the loader.
const MMPalette256* MMFilmLoader::Palette(int32_t i) const {
    return HasPalette(i) ? fFile->Palette(fFile->PaletteIndex(i)) : nullptr;
}

UUBox MMFilmLoader::Box(int32_t i) const { return fFile->Box(i); }
int32_t MMFilmLoader::TrackCount(int32_t i) const { return fFile->TrackCount(i); }
int32_t MMFilmLoader::LeadTime(int32_t i) const { return fFile->LeadTime(i); }

std::unique_ptr<MMFilmSoundSource> MMFilmLoader::MakeSoundSource(int32_t i, int32_t track) const {
    // TrackCount stops at the first track byte without its exists bit, so flags behind such a gap
    // give no source.
    if (track < 0 || track >= TrackCount(i)) return nullptr;
    return MakeFilmSoundSource(fFile->TrackFlags(i, track));
}

// --- Registered loaders ----------------------------------------------------------------------

MMFilmLoader* FindFilmLoader(uint16_t fileNumber) {
    for (MMFilmLoader* loader : Registry()) {
        if (loader->FileNumber() == fileNumber) return loader;
    }
    return nullptr;
}

MMFilmLoader* MMOpenFilmFile(const UUDirectory& folder, const char* name, AFPulseTaskManager* manager) {
    MMFilmResourceFile* file = MMOpenFileForLoader<MMFilmResourceFile>(folder, name, false);
    if (file == nullptr) return nullptr;
    // A second file under one number would take the first one's films over.
    if (FindFilmLoader(file->FileNumber()) != nullptr) {
        AFErrorState::Record(MME_RESOURCE_FILE_NUMBER_IN_USE, folder, name, 0);
        // No loader owns the file yet, so it is closed and deleted here.
        file->CloseIfOpen();
        delete file;
        return nullptr;
    }
    // Entries beyond the limit are left out of the loader and cannot be reached by id.
    const int32_t count = std::min(file->EntryCount(), kMaxEntries);
    auto* loader =
        new (ALObjectAllocator.load(), 1) MMFilmLoader(file, file->FileNumber(), static_cast<int16_t>(count), manager);
    return MMLoaderOwningFile(loader, file);
}

bool MMOpenFilmFiles(const UUDirectory& folder, const std::vector<std::string>& names) {
    // Stops at the first file that is absent or fails to open; loaders opened before it stay
    // registered.
    for (const std::string& name : names) {
        if (!UUFileExists(folder, name.c_str())) {
            return AFErrorState::Record(MME_FILM_RESOURCE_FILE_NOT_FOUND, folder, name.c_str(), 0);
        }
        if (MMOpenFilmFile(folder, name.c_str()) == nullptr) return false;
    }
    return true;
}

std::vector<std::string> FilmFileNames() {
    std::vector<std::string> names;
    for (uint32_t entry = 0;; ++entry) {
        UUFixedString text;
        // The program's string table, as the engine's own file lists.
        if (!UULoadListString(kFilmFileList, entry, text) || text.Text()[0] == '\0') break;
        names.emplace_back(text.Text());
    }
    return names;
}

// Each destructor takes its loader out of the registry, which is what ends the loop. The last one
// opened goes first.
void MMDeleteAllFilmLoaders() {
    while (!Registry().empty()) delete Registry().back();
}

namespace {

MMFilmLoader* LoaderOfId(int32_t id) {
    // The shift is done unsigned, so file numbers from 32768 up, whose ids are negative, come out
    // right. Id 458755 is file 7, film 3. The id -1 stands for no film and is not looked up.
    return id == -1 ? nullptr : FindFilmLoader(static_cast<uint16_t>(static_cast<uint32_t>(id) >> 16));
}

// Gives 0 to 65535, so callers need to check only the upper bound.
int32_t IndexOfId(int32_t id) { return static_cast<int32_t>(static_cast<uint32_t>(id) & 0xFFFFu); }

} // namespace

void MMFilmAddReference(int32_t id) {
    if (MMFilmLoader* loader = LoaderOfId(id)) loader->AddReference(IndexOfId(id));
}

void MMFilmRemoveReference(int32_t id) {
    if (MMFilmLoader* loader = LoaderOfId(id)) loader->RemoveReference(IndexOfId(id));
}

void MMFilmPreload(int32_t id) {
    if (MMFilmLoader* loader = LoaderOfId(id)) loader->Preload(IndexOfId(id));
}

void MMFilmDiscard(int32_t id) {
    if (MMFilmLoader* loader = LoaderOfId(id)) loader->Discard(IndexOfId(id));
}

// --- The handle ------------------------------------------------------------------------------

MMFilm::MMFilm(int32_t id) {
    MMFilmLoader* loader = LoaderOfId(id);
    const int32_t index = IndexOfId(id);
    // The handle then stays without a loader, and its readers give 0, false, null or an empty box.
    if (loader == nullptr || index >= loader->EntryCount()) return;
    fLoader = loader;
    fFileNumber = loader->FileNumber();
    fIndex = static_cast<int16_t>(index);
    fReference.AttachEntry(loader->ReferenceManager(), index);
}

MMFilmLoader* MMFilm::Loader() const {
    // The stored pointer is not followed until the registry shows a loader with this file number
    // at that address, so a handle may outlive its loader.
    return fLoader != nullptr && FindFilmLoader(fFileNumber) == fLoader ? fLoader : nullptr;
}

int32_t MMFilm::ResourceID() const {
    // Puts together what LoaderOfId and IndexOfId take apart; film 3 of file 7 gives 458755.
    return Loader() != nullptr ? static_cast<int32_t>((uint32_t{fFileNumber} << 16) | static_cast<uint16_t>(fIndex))
                               : -1;
}

int32_t MMFilm::DepthCode() const { return Loader() ? fLoader->DepthCode(fIndex) : 0; }
int32_t MMFilm::TransparencyMode() const { return Loader() ? fLoader->TransparencyMode(fIndex) : 0; }
bool MMFilm::HasPalette() const { return Loader() && fLoader->HasPalette(fIndex); }
const MMPalette256* MMFilm::Palette() const { return Loader() ? fLoader->Palette(fIndex) : nullptr; }
UUBox MMFilm::Box() const { return Loader() ? fLoader->Box(fIndex) : UUBox(0, 0, 0, 0); }
int32_t MMFilm::TrackCount() const { return Loader() ? fLoader->TrackCount(fIndex) : 0; }
int32_t MMFilm::LeadTime() const { return Loader() ? fLoader->LeadTime(fIndex) : 0; }

std::unique_ptr<MMFilmSoundSource> MMFilm::MakeSoundSource(int32_t track) const {
    return Loader() ? fLoader->MakeSoundSource(fIndex, track) : nullptr;
}

// The stream does not depend on this handle, but on the loader, which must outlive it.
std::unique_ptr<MMFilmStream> MMFilm::OpenStream() const {
    return Loader() ? fLoader->OpenStream(fIndex) : nullptr;
}

} // namespace zibs
