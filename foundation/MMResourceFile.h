#pragma once
// The engine's resource file container, which every picture, sound, script
// and blob file shares.
//
// MMGenericResourceFile reads and writes the common header; the kinds derive
// from it: MMResourceFileWithNamedSubfiles adds a 32-byte name and a 32-bit
// value per entry (the picture, sound and blob files derive from it), the
// script file derives from the generic file directly, and
// MMDummyResourceFile is a placeholder that accepts any kind.
//
// File layout (little-endian when written; a file marked "MM" is read with
// every header value byte-swapped); offsets count from the start of the file:
//
//   offset  width       field
//   0       char[16]    kind name, NUL-padded ("ZURO Pictures", ...)
//   16      2           byte-order mark "II" (written) or "MM" (read swapped)
//   18      u16         container version: 3 (2 for the first-generation kinds)
//   20      u32         checksum of every byte from offset 24 to the end
//   24      u16         file number (the collection the entries belong to)
//   26      u32         first time stamp (MMResourceTimeStamp.h)
//   30      u32         second time stamp
//   34      u16         N, the number of entries
//   36      u32[N + 1]  entry offsets: entry i occupies [offset i, offset i + 1)
//
// then the kind's own header, then the entries' bytes. The named-subfile
// header directly follows the common one: u16 0 (reserved), char[32] x N
// entry names (NUL-padded), u32 x N entry values (carried, not interpreted).
// The names and values are read only when the file is opened with the
// read-optional-data flag; otherwise they are skipped.
//
// Every size and offset of a file is checked against the file before it is
// used: the offsets must rise, the first may not lie inside the header and
// the last may not lie beyond the end of the file. A file that fails a check
// is refused with its step's error code and is never read out of bounds.
//
// Failures are recorded in the pending error (AFErrorState.h) as the kind's
// error base plus the step (MMResourceFileStep), with the file's folder and
// name. A failed Open releases the file; a failed write step deletes the
// half-written file, so a written file is either complete with a valid
// checksum or gone.
//
// Threads: a resource file is used by one thread at a time (the stage thread
// for the engine's loaders). The file owns its stream and its tables; it is
// made with the engine allocator and deleted through its virtual destructor
// after CloseIfOpen.

#include "foundation/AFErrorState.h"
#include "foundation/ALAllocator.h"
#include "foundation/UUFile.h"
#include "foundation/UUGrowableArray.h"
#include "foundation/UUPath.h"

#include <cstddef>
#include <cstdint>

// Step codes, added to a kind's error base.
enum MMResourceFileStep : int32_t {
    kMMStepBadOpenForRead = 0,
    kMMStepBadOpenForWrite = 1, // Create, Reopen
    kMMStepBadClose = 2,
    kMMStepBadHeader = 3,        // kind name, byte-order mark or version; inconsistent offsets
    kMMStepBadVersionNumber = 4, // a kind's sub-version, or the reserved field not 0
    kMMStepBadChecksum = 5,
    kMMStepBadRead = 6,          // also: the file ends before its last entry does
    kMMStepBadWrite = 7,
    kMMStepBadSeek = 8,
};

// The kinds: kind name, extension, error base and the sub-version that opens
// each kind's own header.
inline constexpr const char kMMPictureKindName[] = "ZURO Pictures";
inline constexpr const char kMMPictureExtension[] = "MMP";
inline constexpr int32_t kMMPictureErrorBase = MME_PICTURE_RESOURCE_FILE_BAD_OPEN_FOR_READ; // 5
inline constexpr uint16_t kMMPictureSubVersion = 10;

inline constexpr const char kMMSoundKindName[] = "ZURO Sounds";
inline constexpr const char kMMSoundExtension[] = "MMA";
inline constexpr int32_t kMMSoundErrorBase = MME_SOUND_RESOURCE_FILE_BAD_OPEN_FOR_READ; // 15
inline constexpr uint16_t kMMSoundSubVersion = 7;

inline constexpr const char kMMBlobKindName[] = "ZURO Blobs";
inline constexpr const char kMMBlobExtension[] = "MMB";
inline constexpr int32_t kMMBlobErrorBase = MME_BLOB_RESOURCE_FILE_BAD_OPEN_FOR_READ; // 25
inline constexpr uint16_t kMMBlobSubVersion = 1;

inline constexpr const char kMMScriptKindName[] = "ZURO 3 Script";
inline constexpr const char kMMScriptExtension[] = "MMS";
inline constexpr int32_t kMMScriptErrorBase = MME_SCRIPT_FILE_BAD_OPEN_FOR_READ; // 35
inline constexpr uint16_t kMMScriptSubVersion = 9;

inline constexpr const char kMMDummyExtension[] = "???";

// Layout constants.
inline constexpr int32_t kMMKindNameSize = 16;
inline constexpr uint16_t kMMContainerVersion = 3;
inline constexpr int32_t kMMChecksumOffset = 20;
inline constexpr int32_t kMMChecksummedFrom = 24;
inline constexpr int32_t kMMOffsetTableOffset = 36;
inline constexpr int32_t kMMSubfileNameSize = 32;
inline constexpr uint32_t kMMUnsetOffset = 0xFFFFFFFFu;
// The modification counter of a file whose header was read from the disk.
inline constexpr uint16_t kMMReadOnlyCounter = 0xFFFF;

// The container's checksum: continues `value` over n bytes. Each byte b makes
// value = (value << 8) xor table[(value >> 24) xor b], starting from 0, with
// no final inversion; table entry i is the exclusive-or, over every set bit j
// of i, of 0x04C11DB7 shifted left by j (in 32 bits). Only the entries below
// 64 equal those of the usual CRC-32 table; files carry this value, so the
// table is built exactly so. "abc" gives 0x56A6F1B6.
uint32_t MMChecksum(uint32_t value, const void* bytes, size_t n);

class MMGenericResourceFile {
public:
    // Nothing open; errorBase is the kind's (kMMPictureErrorBase, ...).
    explicit MMGenericResourceFile(int32_t errorBase);
    virtual ~MMGenericResourceFile();
    MMGenericResourceFile(const MMGenericResourceFile&) = delete;
    MMGenericResourceFile& operator=(const MMGenericResourceFile&) = delete;

    // --- the kind

    // The kind's three-letter extension.
    virtual const char* Extension() const = 0;
    // The kind name of the header; null accepts any kind (and writes zeros).
    virtual const char* KindName() const = 0;
    // The container version the header carries (3; the first-generation
    // kinds write and accept 2).
    virtual uint16_t ContainerVersion() const { return kMMContainerVersion; }

    // --- header and tables; derived kinds call their base first

    // Reads the header from the current position (0 after opening) and checks
    // it against the file. False after recording the step's error.
    virtual bool ReadHeader();
    // Seeks to 0 and writes the header. False after recording code 7.
    virtual bool WriteHeader();
    // Sizes the tables for N entries (offsets: N + 1 values, all unset).
    virtual bool AllocateTables();
    // Empties every table, closes the stream, deletes the file from the disk
    // when deleteFile is set, forgets folder and name, clears the in-use flag
    // when release is set and the open flag always. True only when the file
    // is still in use and its stream has no error.
    virtual bool FreeTables(bool deleteFile, bool release);

    // --- reading

    // Opens directory + name for reading and reads its header. With
    // readOptionalData the kinds read their optional tables (entry names and
    // values); with verify the checksum is checked. On failure the error is
    // recorded, the file released and false returned.
    bool Open(const UUDirectory& directory, const char* name, bool readOptionalData, bool verify);
    // CloseWithChecksum(false) when the file is open; true otherwise.
    bool CloseIfOpen();

    // --- writing

    // Creates directory + name (replacing a file of that name) for N entries
    // (0 to 65535) of the given file number and writes a provisional header
    // that reserves the header's space; the stream is then at its end, where
    // the entries are appended. The optional tables exist and are written.
    bool Create(const UUDirectory& directory, const char* name, int32_t entryCount, uint16_t fileNumber);
    // Opens the stored folder and name for reading and writing again (created
    // when missing) and seeks to the end.
    bool Reopen();
    // Writes the header and ends the file behind it (entries are appended
    // after it).
    bool RewriteHeader();
    // Closes the stream only.
    bool CloseStream();
    // Stores the current end of the file as offset N and returns to the
    // position the stream had.
    bool SetEndOffset();
    // Header setters: true while the file is in use and its stream has no
    // error; otherwise (and for an index outside 0..N) they record a failure
    // without error and return false.
    bool SetEntryOffset(int32_t i, uint32_t offset);
    bool SetFirstTimeStamp(uint32_t value);
    bool SetSecondTimeStamp(uint32_t value);
    // A file that was created: writes the header and the checksum, closes the
    // stream and keeps the file; a failing step records its error and deletes
    // the file. A file that was opened for reading, or finalize false: closes
    // without writing anything. True when nothing failed.
    bool CloseWithChecksum(bool finalize);

    // --- access

    // The file's stream; kinds and loaders seek and read entry bytes through it.
    UURandomAccessStream& Stream() { return fStream; }
    // N (0 to 65535).
    int32_t EntryCount() const { return fEntryCount; }
    // Offset i (0..N); 0 outside.
    uint32_t EntryOffset(int32_t i) const;
    // Offset i + 1 minus offset i for an entry 0..N-1; 0 outside.
    int32_t EntrySize(int32_t i) const;
    uint16_t FileNumber() const { return fFileNumber; }
    uint32_t FirstTimeStamp() const { return fFirstTimeStamp; }
    uint32_t SecondTimeStamp() const { return fSecondTimeStamp; }
    uint32_t Checksum() const { return fChecksum; }
    // The size of the file when its header was read (0 before).
    int32_t FileSize() const { return fFileSize; }
    bool IsOpen() const { return fOpen; }
    bool IsInUse() const { return fInUse; }
    const UUDirectory& Directory() const { return fDirectory; }
    const UUPathName& Name() const { return fName; }

    // Records the pending error (base + code) with the file's folder and name
    // and the system error of the stream's failure. Returns false.
    bool ReportError(int32_t code);

protected:
    bool ReadsOptionalData() const { return fReadOptionalData; }
    bool Verifies() const { return fVerify; }
    // The end of the common header: 36 + 4 x (N + 1).
    uint32_t CommonHeaderEnd() const;
    // A kind's ReadHeader check: the entries start at or after the end of
    // the kind's header (code 3 otherwise).
    bool CheckEntriesStartAt(uint32_t headerEnd);
    // A setter's check: true while in use without stream error, else records
    // a failure without error and returns false.
    bool CanSet();

private:
    // The checksum of count bytes from the current position. False after
    // recording code 6 when a read fails.
    bool ComputeChecksum(int32_t count, uint32_t& value);
    // The offsets must rise, start behind the common header and end within
    // the file; code 3 or 6 otherwise.
    bool CheckOffsets();

    // The file's stream, with the system's own error of a failed read or
    // write at hand for the error report.
    class ResourceStream : public UURecoverableCDFile {
    public:
        using UUFile::LastSystemError;
    };

    // The system error number to report for the stream's error word.
    int32_t SystemError() const;

    bool fInUse = false;
    UUDirectory fDirectory;
    UUPathName fName;
    ResourceStream fStream;
    bool fOpen = false;
    bool fReadOptionalData = false;
    bool fVerify = false;
    uint16_t fModificationCounter = 0;
    int32_t fErrorBase;
    uint32_t fChecksum = 0;
    uint16_t fFileNumber = 0;
    uint32_t fFirstTimeStamp = 0;
    uint32_t fSecondTimeStamp = 0;
    int32_t fEntryCount = 0;
    int32_t fFileSize = 0;
    UUGrowableArray<uint32_t> fOffsets;
};

class MMResourceFileWithNamedSubfiles : public MMGenericResourceFile {
public:
    explicit MMResourceFileWithNamedSubfiles(int32_t errorBase);
    ~MMResourceFileWithNamedSubfiles() override;

    bool ReadHeader() override;
    bool WriteHeader() override;
    bool AllocateTables() override;
    bool FreeTables(bool deleteFile, bool release) override;

    // The name of entry i: up to 32 bytes, always terminated (a name that
    // fills all 32 bytes of its slot is given whole). Empty when the names
    // were not read or i is outside 0..N-1.
    const char* SubfileName(int32_t i) const;
    // The value of entry i; 0 when the values were not read or i is outside.
    uint32_t SubfileValue(int32_t i) const;
    // Stores the text with its terminating NUL in the name slot (at most 31
    // bytes); a longer text is refused like a bad index. Returns like the
    // header setters.
    bool SetSubfileName(int32_t i, const char* text);
    bool SetSubfileValue(int32_t i, uint32_t value);

protected:
    // The end of the named-subfile header: common end + 2 + 36 x N.
    uint32_t NamedHeaderEnd() const;

private:
    // Each name has a slot of 33 bytes: the 32 bytes of the file and a NUL
    // that is always there.
    static constexpr int32_t kNameSlot = kMMSubfileNameSize + 1;

    UUGrowableArray<char> fNames;
    UUGrowableArray<uint32_t> fValues;
};

// A placeholder kind: any kind name is accepted, only the common header is
// read, and it is never written.
class MMDummyResourceFile : public MMGenericResourceFile {
public:
    explicit MMDummyResourceFile(int32_t errorBase) : MMGenericResourceFile(errorBase) {}
    ~MMDummyResourceFile() override;

    const char* Extension() const override { return kMMDummyExtension; }
    const char* KindName() const override { return nullptr; }
};

// ----------------------------------------------------------------------------
// Files owned by loaders

// The first step of every loader's Open: a new File (a resource-file kind,
// made with the engine allocator) opened as `name` in `directory`, reading
// the optional data as told, without verifying the checksum. Null when there
// is no memory for it (the failure recorded) or it does not open (Open
// recorded why); nothing is left behind then.
template <class File>
File* MMOpenFileForLoader(const UUDirectory& directory, const char* name, bool readOptionalData) {
    File* file = new (ALObjectAllocator.load(), 1) File();
    if (file == nullptr) {
        AFErrorState::RecordFailureWithoutError();
        return nullptr;
    }
    if (!file->Open(directory, name, readOptionalData, false)) {
        delete file;
        return nullptr;
    }
    return file;
}

// The last step: `loader` is the one made for `file` (null when there was no
// memory for it), which from then on owns the file. Without a loader the file
// is closed and deleted and the failure recorded. Returns the loader.
template <class Loader, class File>
Loader* MMLoaderOwningFile(Loader* loader, File* file) {
    if (loader == nullptr) {
        file->CloseIfOpen();
        delete file;
        AFErrorState::RecordFailureWithoutError();
    }
    return loader;
}
