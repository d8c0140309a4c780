#pragma once
// Blob resource files and their loaders: blobs are opaque byte entries (the
// vector clip art of the content, for example) that their users read piece by
// piece instead of loading whole. A blob file (kind "ZURO Blobs", extension
// "MMB") adds to the named-subfile container one block of data shared by all
// entries and one fixed-size record per entry, both held in memory while the
// file is open.
//
// Blob header, directly behind the named-subfile header (MMResourceFile.h),
// N = the entry count, values in the file's byte order:
//
//   u16          sub-version, 1
//   u32          S, the size of the shared data
//   u32          R, the size of one per-entry record
//   S bytes      the shared data (absent when S is 0)
//   N x R bytes  one record per entry (absent when R is 0)
//
// The shared data and the records are raw bytes, never swapped; their users
// read them knowing the file's byte order (IsSwapped).
//
// Checks: ReadHeader refuses a file that ends inside the blob header, its
// shared data or its records (code 6 over the blobs' base 25), a sub-version
// other than 1 (code 4) and entries that start inside the header (code 3).
// A loader's Read refuses a range that does not lie within its entry
// (returning false without touching the file), so a read never takes bytes
// of another entry or of the header.
//
// MMBlobLoader serves the entries of one file and never caches entry bytes:
// its reference manager only counts (MMDummyReferenceManager). MMBlobHandle
// is one counted use of one blob.
//
// Writing (the data tools; the system itself never writes blobs): Create,
// SetBlobSizes (which rewrites the header), fill RecordForWriting (i) and
// SharedDataForWriting, then each entry's bytes appended with SetEntryOffset,
// SetEndOffset and CloseWithChecksum(true).
//
// Threads: the stage thread only; no locks.
//
// Ownership: a loader owns its file (open for reading for the loader's whole
// life) and the file owns its shared-data and record blocks. The registry
// does not own collections, except that MMDeleteAllBlobCollections deletes
// them at shut-down. A collection must outlive every handle of its blobs.

#include "foundation/MMResourceCollection.h"
#include "foundation/MMResourceFile.h"
#include "foundation/MMResourceID.h"
#include "foundation/UUPath.h"

#include <cstdint>

// A block of raw bytes lent by a blob file: (null, 0) when there is none.
struct MMBlobBytes {
    const uint8_t* fBytes = nullptr;
    int32_t fSize = 0;
};

// --- The file ---------------------------------------------------------------------

class MMBlobResourceFile : public MMResourceFileWithNamedSubfiles {
public:
    MMBlobResourceFile();
    ~MMBlobResourceFile() override;

    const char* Extension() const override { return kMMBlobExtension; }
    const char* KindName() const override { return kMMBlobKindName; }

    bool ReadHeader() override;
    // Sizes below 0 (not set) are written as 0.
    bool WriteHeader() override;
    // After the named-subfile tables: a zeroed block of S bytes when S > 0 and
    // one of N x R bytes when R > 0 (the sizes SetBlobSizes set).
    bool AllocateTables() override;
    // Frees both blocks and sets R and S back to -1.
    bool FreeTables(bool deleteFile, bool release) override;

    // (address, S), or (null, 0) when S is 0 or not known.
    MMBlobBytes SharedData() const;
    // (address of record i, R), or (null, 0) when R is 0 or i lies outside
    // 0..N-1.
    MMBlobBytes Record(int32_t i) const;
    // -1 until a header is read or the sizes are set.
    int32_t RecordSize() const { return fRecordSize; }
    int32_t SharedSize() const { return fSharedSize; }

    // --- writing side: each returns like the container's setters (false, or
    // null, after recording a failure without error when the file is not in
    // use, its stream has an error, or a size or index does not fit)

    // Sets R and S, gives the file zeroed blocks of those sizes and rewrites
    // the header.
    bool SetBlobSizes(int32_t recordSize, int32_t sharedSize);
    // Addresses to fill; null when the size is 0.
    uint8_t* RecordForWriting(int32_t i);
    uint8_t* SharedDataForWriting();

private:
    // The end of the blob header: the named-subfile end + 10 + S + N x R.
    int64_t BlobHeaderEnd() const;
    // Allocates the blocks for the sizes set; false when no memory is left.
    bool AllocateBlocks();
    void FreeBlocks();

    int32_t fRecordSize = -1;
    int32_t fSharedSize = -1;
    uint8_t* fShared = nullptr;
    uint8_t* fRecords = nullptr;
};

// --- Collections ------------------------------------------------------------------

class MMBlobCollection : public MMResourceCollection {
public:
    // Registers the collection in the blob registry under number.
    explicit MMBlobCollection(int16_t number);
    // Unregisters it (when it still holds its number).
    ~MMBlobCollection() override;

    // Blobs are never cached: nothing to lock, read or unload.
    bool Prepare() override { return true; }
    void Commit(bool) override {}
    void Cleanup() override {}

    // The bytes of blob i; 0 outside the collection.
    virtual int32_t EntrySize(int32_t i) = 0;
    // The file is read with byte swapping ("MM").
    virtual bool IsSwapped() = 0;
    // Copies count bytes of blob i from offset into destination. False when
    // they cannot be read.
    virtual bool Read(int32_t i, void* destination, int32_t offset, int32_t count) = 0;
    virtual MMBlobBytes Record(int32_t i) = 0;
    virtual MMBlobBytes SharedData() = 0;
    virtual MMReferenceManager* ReferenceManager() = 0;
    // The manager's Acquire (i) and Release (i).
    virtual void Acquire(int32_t i);
    virtual void Release(int32_t i);
    // Nothing: blobs are read on demand.
    virtual void Preload(int32_t) {}
    virtual void Purge(int32_t) {}

    int16_t Number() const { return fNumber; }

private:
    int16_t fNumber;
};

// The blob collection of one blob file.
class MMBlobLoader : public MMBlobCollection {
public:
    // A reference manager has entry indexes of 16 signed bits: the uses of
    // entries from this index on are not counted.
    static constexpr int32_t kMaxCountedEntries = 32767;

    // Opens directory + name as a blob file (the entry names and values with
    // readOptionalData; no checksum verification), looks up its time stamps
    // and makes its loader, registered under the file's number. Null when the
    // file does not open (the pending error names it) or no memory is left.
    static MMBlobLoader* Open(const UUDirectory& directory, const char* name, bool readOptionalData);

    // Closes and deletes the file.
    ~MMBlobLoader() override;

    int32_t EntrySize(int32_t i) override;
    bool IsSwapped() override { return fSwapped; }
    // Seeks to the entry's offset + offset and reads. A range that does not
    // lie within the entry is refused without reading; a read that fails
    // leaves the file's stream in error, so later reads fail too.
    bool Read(int32_t i, void* destination, int32_t offset, int32_t count) override;
    MMBlobBytes Record(int32_t i) override;
    MMBlobBytes SharedData() override;
    MMReferenceManager* ReferenceManager() override { return &fReferenceManager; }

    int32_t EntryCount() const { return fEntryCount; }
    MMBlobResourceFile& File() { return *fFile; }

private:
    // Takes the open file as its own.
    MMBlobLoader(MMBlobResourceFile* file, int16_t number, int32_t entryCount);

    MMDummyReferenceManager fReferenceManager;
    int32_t fEntryCount;
    MMBlobResourceFile* fFile;
    bool fSwapped;
};

// --- Handles ----------------------------------------------------------------------

// A counted reference to one blob: while the handle lives, its collection's
// reference manager counts one use. Copies count again.
class MMBlobHandle {
public:
    MMBlobHandle() = default;
    // -1, or an identifier whose collection is not registered, gives an
    // empty handle.
    explicit MMBlobHandle(int32_t blobID);
    // An empty handle for a null collection or an index outside 0..32767.
    MMBlobHandle(MMBlobCollection* collection, int32_t index);

    bool IsSet() const { return fCollection != nullptr; }
    // MMBlobIDOf (collection, index); -1 when empty or when the collection
    // is not registered.
    int32_t BlobID() const;

    // The collection's answers for the handle's blob; 0, false or (null, 0)
    // for an empty handle.
    int32_t Size() const;
    bool IsSwapped() const;
    bool Read(void* destination, int32_t offset, int32_t count) const;
    MMBlobBytes Record() const;
    MMBlobBytes SharedData() const;

private:
    MMResourceReference fReference;
    MMBlobCollection* fCollection = nullptr;
};

// --- Per-identifier forms over the blob registry ---------------------------------

// The collection's Acquire or Release of the identifier's entry; nothing when
// the identifier's collection is not registered.
void MMAcquireBlob(int32_t id);
void MMReleaseBlob(int32_t id);
// Deletes every registered blob collection (each unregisters itself).
void MMDeleteAllBlobCollections();
