/*
 * Keeps a numbered collection of blobs in a resource file that also holds one shared block and one
 * fixed-size record per entry. The resource file reads, writes and resizes the two blocks in
 * memory, and blob contents are read from the stream on request. A loader owns an open file and
 * presents it as a collection registered under the file's number. Handles find a collection
 * through a blob id, attach to its reference manager, and pass each query on with their entry
 * index. The block sizes depend on the entry count, so the named-subfile part of the header is
 * always handled first.
 */
#include "engine/MMBlobFile.h"

#include "foundation/ALAllocator.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceTimeStamp.h"
#include "foundation/UUStream.h"

#include <cstring>
#include <new>

namespace {

constexpr int32_t kAllocationFlag = 1;

// The blob header besides its two blocks: sub-version, S and R.
constexpr int64_t kFixedBytes = 2 + 4 + 4;

// A zeroed engine block of n bytes (n > 0); null when no memory is left.
uint8_t* NewZeroedBytes(int64_t n) {
    // Callers skip the call for an empty block, so null here always means failure. The upper limit
    // keeps every block within the 32-bit byte counts that the stream calls take.
    if (n <= 0 || n > INT32_MAX) {
        return nullptr;
    }
    void* block = ALNewArrayBlock(static_cast<size_t>(n), 1, ALDefaultAllocator.load(), kAllocationFlag);
    if (block != nullptr) {
        // Bytes that nobody fills in later reach the file as zeros.
        std::memset(block, 0, static_cast<size_t>(n));
    }
    return static_cast<uint8_t*>(block);
}

} // namespace

// ----------------------------------------------------------------------------
// MMBlobResourceFile

MMBlobResourceFile::MMBlobResourceFile() : MMResourceFileWithNamedSubfiles(kMMBlobErrorBase) {}

MMBlobResourceFile::~MMBlobResourceFile() {
    FreeBlocks();
}

// Sizes of -1 (not set) count as empty. With 16 shared bytes and three records of 8 bytes, the
// result is the named header's end + 10 + 16 + 24.
int64_t MMBlobResourceFile::BlobHeaderEnd() const {
    const int64_t shared = fSharedSize > 0 ? fSharedSize : 0;
    const int64_t records = fRecordSize > 0 ? int64_t{fRecordSize} * EntryCount() : 0;
    return int64_t{NamedHeaderEnd()} + kFixedBytes + shared + records;
}

void MMBlobResourceFile::FreeBlocks() {
    ALDeleteArrayBlock(fShared);
    ALDeleteArrayBlock(fRecords);
    fShared = nullptr;
    fRecords = nullptr;
}

// Needs the sizes and the entry count to be set already. Old contents are dropped, not carried
// over. An empty block stays null and still counts as success; if the records cannot be allocated
// the shared block is freed too, so a failure leaves neither.
bool MMBlobResourceFile::AllocateBlocks() {
    FreeBlocks();
    if (fSharedSize > 0) {
        fShared = NewZeroedBytes(fSharedSize);
        if (fShared == nullptr) {
            return false;
        }
    }
    if (fRecordSize > 0 && EntryCount() > 0) {
        fRecords = NewZeroedBytes(int64_t{fRecordSize} * EntryCount());
        if (fRecords == nullptr) {
            FreeBlocks();
            return false;
        }
    }
    return true;
}

bool MMBlobResourceFile::ReadHeader() {
    // The base part must be read first: it leaves the stream at the sub-version, and the record
    // block's length below uses EntryCount.
    if (!MMResourceFileWithNamedSubfiles::ReadHeader()) {
        return false;
    }
    UURandomAccessStream& stream = Stream();
    uint16_t subVersion = 0;
    if (!stream.ReadShorts(&subVersion, 1)) {
        return ReportError(kMMStepBadRead);
    }
    if (subVersion != kMMBlobSubVersion) {
        return ReportError(kMMStepBadVersionNumber);
    }
    uint32_t sizes[2] = {};
    if (!stream.ReadLongs(sizes, 2)) {
        return ReportError(kMMStepBadRead);
    }
    // Both blocks must lie within the file before any memory is taken for
    // them: sizes from a damaged file cannot ask for more than the file holds.
    const int64_t shared = sizes[0];
    // Multiplied in 64 bits: a record size of 0x80000000 with two entries would wrap to 0 in 32
    // bits and pass the file size check.
    const int64_t records = int64_t{sizes[1]} * EntryCount();
    if (int64_t{NamedHeaderEnd()} + kFixedBytes + shared + records > FileSize()) {
        return ReportError(kMMStepBadRead);
    }
    fSharedSize = static_cast<int32_t>(sizes[0]);
    // With no entries the product above is 0, so the file size check does not limit the record
    // size; the clamp keeps such a value from turning negative.
    fRecordSize = sizes[1] > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(sizes[1]);
    if (!AllocateBlocks()) {
        return ReportError(kMMStepBadRead);
    }
    if (fShared != nullptr) {
        stream.ReadBytes(fShared, fSharedSize);
    }
    if (fRecords != nullptr) {
        stream.ReadBytes(fRecords, static_cast<int32_t>(records));
    }
    // One test covers both block reads above.
    if (!stream.IsGood()) {
        return ReportError(kMMStepBadRead);
    }
    // Must follow the assignment of both sizes, since BlobHeaderEnd is computed from them.
    return CheckEntriesStartAt(static_cast<uint32_t>(BlobHeaderEnd()));
}

bool MMBlobResourceFile::WriteHeader() {
    if (!MMResourceFileWithNamedSubfiles::WriteHeader()) {
        return false;
    }
    UURandomAccessStream& stream = Stream();
    const uint16_t subVersion = kMMBlobSubVersion;
    const uint32_t sizes[2] = {fSharedSize > 0 ? static_cast<uint32_t>(fSharedSize) : 0u,
                               fRecordSize > 0 ? static_cast<uint32_t>(fRecordSize) : 0u};
    stream.WriteShorts(&subVersion, 1);
    stream.WriteLongs(sizes, 2);
    // The sizes just written promise this many bytes, so a missing block has to fail here;
    // otherwise the entries would not start where BlobHeaderEnd says.
    if ((sizes[0] > 0 && fShared == nullptr) || (sizes[1] > 0 && EntryCount() > 0 && fRecords == nullptr)) {
        return ReportError(kMMStepBadWrite);
    }
    if (fShared != nullptr) {
        stream.WriteBytes(fShared, fSharedSize);
    }
    if (fRecords != nullptr) {
        stream.WriteBytes(fRecords, fRecordSize * EntryCount());
    }
    return stream.IsGood() || ReportError(kMMStepBadWrite);
}

// The base goes first because the record block is sized by the entry count.
bool MMBlobResourceFile::AllocateTables() {
    return MMResourceFileWithNamedSubfiles::AllocateTables() && AllocateBlocks();
}

bool MMBlobResourceFile::FreeTables(bool deleteFile, bool release) {
    FreeBlocks();
    // Back to "not set", which BlobHeaderEnd and WriteHeader both treat as 0.
    fRecordSize = -1;
    fSharedSize = -1;
    return MMResourceFileWithNamedSubfiles::FreeTables(deleteFile, release);
}

MMBlobBytes MMBlobResourceFile::SharedData() const {
    if (fShared == nullptr || fSharedSize <= 0) {
        return {};
    }
    return {fShared, fSharedSize};
}

// The bytes stay owned by the file and are valid only until the blocks are freed or reallocated.
// With 8-byte records, record 3 covers bytes 24 to 31 of the block.
MMBlobBytes MMBlobResourceFile::Record(int32_t i) const {
    if (fRecords == nullptr || fRecordSize <= 0 || i < 0 || i >= EntryCount()) {
        return {};
    }
    return {fRecords + int64_t{i} * fRecordSize, fRecordSize};
}

// Replaces both blocks with zeroed ones, so earlier contents are lost and pointers from Record or
// RecordForWriting become invalid. Set the sizes first, then fill in the data.
bool MMBlobResourceFile::SetBlobSizes(int32_t recordSize, int32_t sharedSize) {
    if (!CanSet()) {
        return false;
    }
    if (recordSize < 0 || sharedSize < 0 || int64_t{recordSize} * EntryCount() > INT32_MAX) {
        return AFErrorState::RecordFailureWithoutError();
    }
    fRecordSize = recordSize;
    fSharedSize = sharedSize;
    if (!AllocateBlocks()) {
        return AFErrorState::RecordFailureWithoutError();
    }
    return RewriteHeader();
}

// Changes made through the pointer affect memory only; WriteHeader is what puts them in the file.
// Null without a recorded failure is also the answer when the records have size 0.
uint8_t* MMBlobResourceFile::RecordForWriting(int32_t i) {
    if (!CanSet()) {
        return nullptr;
    }
    if (i < 0 || i >= EntryCount()) {
        AFErrorState::RecordFailureWithoutError();
        return nullptr;
    }
    return fRecords != nullptr ? fRecords + int64_t{i} * fRecordSize : nullptr;
}

uint8_t* MMBlobResourceFile::SharedDataForWriting() {
    if (!CanSet()) {
        return nullptr;
    }
    return fShared;
}

// ----------------------------------------------------------------------------
// MMBlobCollection

MMBlobCollection::MMBlobCollection(int16_t number) : fNumber(number) {
    // Runs before the derived class's members exist, so nothing may look the collection up by
    // number until construction has finished. The cast makes the key unsigned: -1 registers as
    // 65535.
    gBlobRegistry.Register(this, static_cast<uint16_t>(fNumber));
}

MMBlobCollection::~MMBlobCollection() {
    gBlobRegistry.UnregisterUnlessReplaced(this, static_cast<uint16_t>(fNumber));
}

void MMBlobCollection::Acquire(int32_t i) {
    ReferenceManager()->Acquire(i);
}

void MMBlobCollection::Release(int32_t i) {
    ReferenceManager()->Release(i);
}

void MMAcquireBlob(int32_t id) {
    gBlobRegistry.AcquireEntry(id);
}

void MMReleaseBlob(int32_t id) {
    gBlobRegistry.ReleaseEntry(id);
}

void MMDeleteAllBlobCollections() {
    gBlobRegistry.DeleteAll();
}

// ----------------------------------------------------------------------------
// MMBlobLoader

MMBlobLoader* MMBlobLoader::Open(const UUDirectory& directory, const char* name, bool readOptionalData) {
    MMBlobResourceFile* file = MMOpenFileForLoader<MMBlobResourceFile>(directory, name, readOptionalData);
    if (file == nullptr) {
        return nullptr;
    }
    MMLookUpTimeStamp(file->Extension(), file->FileNumber(), file->FirstTimeStamp(), file->SecondTimeStamp());
    return MMLoaderOwningFile(new (ALObjectAllocator.load(), kAllocationFlag)
                                  MMBlobLoader(file, static_cast<int16_t>(file->FileNumber()), file->EntryCount()),
                              file);
}

// The reference manager takes a 16-bit count, so it is capped at kMaxCountedEntries, while
// fEntryCount keeps the full number for the range check in Read.
MMBlobLoader::MMBlobLoader(MMBlobResourceFile* file, int16_t number, int32_t entryCount)
    : MMBlobCollection(number),
      fReferenceManager(static_cast<int16_t>(entryCount < kMaxCountedEntries ? entryCount : kMaxCountedEntries)),
      fEntryCount(entryCount),
      fFile(file),
      fSwapped(file->Stream().SwapBytes()) {}

MMBlobLoader::~MMBlobLoader() {
    fFile->CloseIfOpen();
    delete fFile;
    fFile = nullptr;
    // The manager, then the base (which unregisters the collection).
}

int32_t MMBlobLoader::EntrySize(int32_t i) {
    return fFile->EntrySize(i);
}

bool MMBlobLoader::Read(int32_t i, void* destination, int32_t offset, int32_t count) {
    // The index is tested before EntrySize uses it, and the sum is taken in 64 bits so that a
    // large offset plus count cannot wrap. For a 100-byte entry, offset 90 with count 10 passes
    // and count 11 fails. A null destination is accepted only for a count of 0.
    if (i < 0 || i >= fEntryCount || offset < 0 || count < 0 || int64_t{offset} + count > fFile->EntrySize(i) ||
        (count > 0 && destination == nullptr)) {
        return false;
    }
    UURandomAccessStream& stream = fFile->Stream();
    // Entries lie within the file (the container checks the offsets), so
    // the position fits 32 bits.
    stream.Seek(static_cast<int32_t>(fFile->EntryOffset(i) + static_cast<uint32_t>(offset)), kUUSeekBegin);
    stream.ReadBytes(destination, count);
    return stream.IsGood();
}

MMBlobBytes MMBlobLoader::Record(int32_t i) {
    return fFile->Record(i);
}

MMBlobBytes MMBlobLoader::SharedData() {
    return fFile->SharedData();
}

// ----------------------------------------------------------------------------
// MMBlobHandle

MMBlobHandle::MMBlobHandle(int32_t blobID) {
    // -1 is the id of no blob, the same value BlobID returns for an empty handle.
    if (blobID == -1) {
        return;
    }
    if (MMBlobCollection* collection = MMBlobCollectionFromID(blobID)) {
        const int32_t index = MMResourceEntryIndex(blobID);
        if (index >= 0) {
            fReference.AttachEntry(collection->ReferenceManager(), index);
            // Set only once the reference is attached; the other methods test fCollection alone to
            // tell whether the handle is empty, and then answer -1, 0, false or no bytes.
            fCollection = collection;
        }
    }
}

MMBlobHandle::MMBlobHandle(MMBlobCollection* collection, int32_t index) {
    if (collection == nullptr || index < 0 || index > INT16_MAX) {
        return;
    }
    fReference.AttachEntry(collection->ReferenceManager(), index);
    fCollection = collection;
}

int32_t MMBlobHandle::BlobID() const {
    return fCollection != nullptr ? MMBlobIDOf(fCollection, fReference.Index()) : -1;
}

int32_t MMBlobHandle::Size() const {
    return fCollection != nullptr ? fCollection->EntrySize(fReference.Index()) : 0;
}

bool MMBlobHandle::IsSwapped() const {
    return fCollection != nullptr && fCollection->IsSwapped();
}

bool MMBlobHandle::Read(void* destination, int32_t offset, int32_t count) const {
    return fCollection != nullptr && fCollection->Read(fReference.Index(), destination, offset, count);
}

MMBlobBytes MMBlobHandle::Record() const {
    return fCollection != nullptr ? fCollection->Record(fReference.Index()) : MMBlobBytes{};
}

MMBlobBytes MMBlobHandle::SharedData() const {
    return fCollection != nullptr ? fCollection->SharedData() : MMBlobBytes{};
}
