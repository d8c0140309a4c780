#pragma once
// MMPictureLoader: the picture collection of one picture resource file
// (MMPictureResourceFile.h). What a picture is (size, depth, transfer mode,
// plain or encoded) comes from the file's tables without loading; the pixels
// are loaded into the loader's resource cache ("picture resource cache", one
// entry per picture) on demand when a caller asks for them, or ahead of time
// by the scene-switch load (MMResourceCollection::PrepareAll), and unpacked
// (LZO1X) and byte-swapped (files marked "MM") as they are read.
//
// Every entry is checked before it is lent: its tables must hold together
// (a positive size, a palette selector that names a palette, a data size that
// is exactly a plain bitmap's rows and palette, or room for an encoded block),
// a packed entry must unpack to exactly its declared size, and an encoded
// block must be valid and end exactly with the entry. A bad entry is refused
// with the picture file's error (code 3 or 6 over the picture base, recorded
// in the pending error) and never drawn; its block is unloaded again, so a
// loaded entry always holds checked data.
//
// Packed entries read in the scene-switch load share one buffer, allocated for
// the duration of Commit with the size of the largest packed entry, so a scene
// load needs no buffer per picture; entries loaded on demand take a buffer of
// their own.
//
// Ownership: the loader owns its picture file (kept open for reading), its
// cache, reference manager and resource helper. It is made by Open with the
// engine allocator and deleted by its owner or by
// MMDeleteAllPictureCollections.
//
// Threads: the stage thread only; no locks.

#include "engine/MMPictureCollection.h"
#include "foundation/MMResourceCache.h"
#include "foundation/MMResourceCollection.h"
#include "foundation/UUPath.h"

#include <cstdint>

class MMPictureResourceFile;

class MMPictureLoader : public MMPictureCollection {
public:
    // The cache of a loader has entry indexes of 16 signed bits: a file's
    // entries from this index on cannot be named and are not served.
    static constexpr int32_t kMaxEntries = 32767;

    // Opens directory + name as a picture file (the optional tables with
    // readOptionalData; no checksum verification), looks up its time stamps
    // and makes its loader, registered under the file's number. Null when the
    // file does not open (the pending error names it), carries a number kept
    // for run-time collections (MMIsRunTimePictureNumber; the pending error
    // is MME_RESOURCE_FILE_NUMBER_IN_USE) or no memory is left.
    static MMPictureLoader* Open(const UUDirectory& directory, const char* name, bool readOptionalData);

    // Closes and deletes the picture file and unloads every entry.
    ~MMPictureLoader() override;

    // --- two-phase load (MMResourceCollection)

    bool Prepare() override;
    // Reads the new entries through one shared buffer for packed data.
    void Commit(bool ok) override;
    void Cleanup() override;

    // --- MMPictureCollection

    UUDelta PictureSize(int32_t i) override;
    int32_t TransferMode(int32_t i) override;
    int32_t BitDepth(int32_t i) override;
    bool IsBitmap(int32_t i) override;
    bool GetBitmap(int32_t i, MMBitmap& description, const MMPalette256** palette) override;
    bool GetEncodedImage(int32_t i, MMEncodedImage& description, const MMPalette256** palette) override;
    // Unlocks the entry.
    void ReleaseData(int32_t i) override;
    MMReferenceManager* ReferenceManager() override { return &fReferenceManager; }
    // Purges the entry's block when it is not locked; it is read again when
    // next wanted.
    void Purge(int32_t i) override;

    // --- loading (the resource helper calls LoadEntry and ReadEntry)

    // Checks entry i's tables, gives it a block of its data size and locks
    // it. False (entry unloaded) for a bad entry or when no block can be had.
    bool LoadEntry(int32_t i);
    // Fills entry i's locked block: reads the stored bytes, unpacks and swaps
    // them, and checks the result. False, with the block zeroed, when any
    // step fails.
    bool ReadEntry(int32_t i);
    // Locks entry i, loading and reading it when it has no block. False (and
    // the entry unloaded) when it cannot be had.
    bool EnsureLoaded(int32_t i);

    // --- access

    int32_t EntryCount() const { return fEntryCount; }
    // The largest unpacked size of the entries whose tables hold together.
    int32_t LargestUnpackedSize() const { return fLargestUnpackedSize; }
    MMResourceCache& Cache() { return fCache; }
    MMPictureResourceFile& File() { return *fFile; }

private:
    // Size, depth, bits and transfer mode of entry i, common to both forms.
    void Describe(int32_t i, MMImageDescription& description) const;
    // Takes the open file as its own.
    MMPictureLoader(MMPictureResourceFile* file, int16_t number, int32_t entryCount);

    bool HasEntry(int32_t i) const { return i >= 0 && i < fEntryCount; }
    // Locks entry i (EnsureLoaded) and gives its data address, its data size
    // and its palette; false when the entry cannot be had or is not of the
    // kind wanted (encoded or not).
    bool Obtain(int32_t i, bool encoded, uint8_t*& data, int64_t& size, const MMPalette256** palette);
    // An engine block of n bytes, purging cached blocks while none can be had.
    static uint8_t* AllocatePurging(size_t n);
    // Converts entry i's data read from a file marked "MM" in place. False
    // when an encoded block's tables do not lie within the data.
    bool SwapEntryData(int32_t i, uint8_t* data, int64_t size);

    MMResourceCache fCache;
    MMStandardReferenceManager fReferenceManager;
    MMStandardResourceHelper<MMPictureLoader> fHelper;
    MMPictureResourceFile* fFile;
    int32_t fEntryCount;
    int32_t fLargestUnpackedSize = 0;
    // The largest data that passes through the packed-data buffer: the
    // largest stored size of a packed entry, which for data that does not
    // pack well exceeds its unpacked size.
    int32_t fLargestPackedSize = 0;
    // The shared packed-data buffer while Commit runs, else null.
    uint8_t* fSharedBuffer = nullptr;
    int32_t fSharedBufferSize = 0;
};
