/*
 * Reads, checks and writes container files made of a common header, a table of entry offsets and
 * the entries' data, with a variant that adds a name and a value per entry. Opening reads and
 * validates the header into tables in memory. Creating writes a provisional header to reserve its
 * space; the caller then appends data and sets offsets, and CloseWithChecksum writes the final
 * header and patches in the checksum. The stream's error state is shared by all steps, so one
 * check often covers several calls. The header's reading and writing order must stay the same.
 */
#include "foundation/MMResourceFile.h"

#include "foundation/ALAllocator.h"

#include <array>
#include <cstring>

namespace {

// Each set bit j of the index adds the polynomial shifted left by j, so entry 3 is 0x04C11DB7 ^
// 0x09823B6E = 0x0D4326D9. Bits shifted out at the top are dropped and not folded back in, which
// matters for bits 6 and 7.
constexpr std::array<uint32_t, 256> MakeChecksumTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t value = 0;
        for (uint32_t j = 0; j < 8; ++j) {
            if ((i >> j) & 1u) {
                value ^= 0x04C11DB7u << j;
            }
        }
        table[i] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kChecksumTable = MakeChecksumTable();
// The usual table has 0x34867077 here. Stored checksums depend on this variant, so putting in a
// standard table would make existing files fail verification; the assertion stops the build
// instead.
static_assert(kChecksumTable[64] == 0x30476DC0u, "entries with bit 6 set differ from the usual CRC-32 table");

// Checksum buffers: a block of this size from the engine allocator, halved
// while none can be had; at or below the stack size the stack buffer serves.
constexpr int32_t kChecksumBlockSize = 10240;
constexpr int32_t kChecksumStackSize = 512;

// Names are read and written through a stack buffer of this many slots.
constexpr int32_t kNameChunk = 64;

} // namespace

// Takes the running value, so a long range can be summed block by block with the same result as in
// one call. From 0, byte 0x01 gives 0x04C11DB7; a following 0x04 cancels the top byte, selects
// entry 0 and gives 0xC11DB700.
uint32_t MMChecksum(uint32_t value, const void* bytes, size_t n) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < n; ++i) {
        value = (value << 8) ^ kChecksumTable[((value >> 24) ^ p[i]) & 0xFFu];
    }
    return value;
}

// ----------------------------------------------------------------------------
// MMGenericResourceFile

MMGenericResourceFile::MMGenericResourceFile(int32_t errorBase) : fErrorBase(errorBase) {}

MMGenericResourceFile::~MMGenericResourceFile() = default;

// The table has one offset more than there are entries, because the last one marks the end of the
// last entry: 3 entries take 16 bytes.
uint32_t MMGenericResourceFile::CommonHeaderEnd() const {
    return static_cast<uint32_t>(kMMOffsetTableOffset) + 4u * static_cast<uint32_t>(fEntryCount + 1);
}

int32_t MMGenericResourceFile::SystemError() const {
    // Failing system calls store errno in the error word. A short read or
    // write stores the stream's own value over it, so the system's word is
    // taken from the file; the other values of the stream's own (an unknown
    // byte-order mark, a memory-stream error) are no system errors and report
    // none rather than the unrelated errno of the same number.
    const int32_t error = fStream.Error();
    if (error == kUUErrorHandleEOF || error == kUUErrorWriteFault) {
        return fStream.LastSystemError();
    }
    if (error == kUUErrorBadFormat || error < 0) {
        return 0;
    }
    return error;
}

// Uses fDirectory, fName and the stream's error, so it has to run before FreeTables clears the
// names and closes the stream. Callers pass its result on as their own failure.
bool MMGenericResourceFile::ReportError(int32_t code) {
    return AFErrorState::Record(fErrorBase + code, fDirectory, fName.Text(), SystemError());
}

// The gate in front of every setter: after a stream error or a release, changes are refused, so a
// broken file is not edited further.
bool MMGenericResourceFile::CanSet() {
    if (fInUse && fStream.IsGood()) {
        return true;
    }
    return AFErrorState::RecordFailureWithoutError();
}

bool MMGenericResourceFile::ReadHeader() {
    // The file's size bounds every offset read below.
    int32_t start = -1;
    int32_t size = -1;
    // Seeks to the end to learn the size, then back to where it started, so that the header is
    // read from the original position.
    if (!fStream.Seek(0, kUUSeekCurrent, &start) || !fStream.Seek(0, kUUSeekEnd, &size) ||
        !fStream.Seek(start, kUUSeekBegin)) {
        return ReportError(kMMStepBadSeek);
    }
    fFileSize = size;

    // The kind name compares up to its terminating NUL: the bytes after it
    // are not looked at. A short file leaves zeros, which differ.
    char kind[kMMKindNameSize] = {};
    fStream.ReadBytes(kind, kMMKindNameSize);
    if (KindName() != nullptr && std::strncmp(kind, KindName(), kMMKindNameSize) != 0) {
        return ReportError(kMMStepBadHeader);
    }
    // The mark has to be read before any multi-byte field, since it settles the byte order in
    // which those are read.
    if (!fStream.ReadByteOrder()) {
        return ReportError(kMMStepBadHeader);
    }
    uint16_t version = 0;
    if (!fStream.ReadShorts(&version, 1) || version != ContainerVersion()) {
        return ReportError(kMMStepBadHeader);
    }
    fStream.ReadLongs(&fChecksum, 1);

    // The sum runs from kMMChecksummedFrom to the end of the file, which leaves out the stored
    // checksum itself.
    if (fVerify) {
        if (!fStream.IsGood()) {
            return ReportError(kMMStepBadRead);
        }
        int32_t end = -1;
        if (!fStream.Seek(0, kUUSeekEnd, &end) || !fStream.Seek(kMMChecksummedFrom, kUUSeekBegin)) {
            return ReportError(kMMStepBadSeek);
        }
        uint32_t value = 0;
        if (!ComputeChecksum(end - kMMChecksummedFrom, value)) {
            return ReportError(kMMStepBadRead);
        }
        if (value != fChecksum) {
            return ReportError(kMMStepBadChecksum);
        }
        // Summing left the stream at the end of the file. This returns it to the field after the
        // checksum, where reading also goes on when nothing is verified.
        if (!fStream.Seek(kMMChecksummedFrom, kUUSeekBegin)) {
            return ReportError(kMMStepBadSeek);
        }
    }

    uint16_t entryCount = 0;
    fStream.ReadShorts(&fFileNumber, 1);
    fStream.ReadLongs(&fFirstTimeStamp, 1);
    fStream.ReadLongs(&fSecondTimeStamp, 1);
    fStream.ReadShorts(&entryCount, 1);
    // Marks the file as read from disk, so that CloseWithChecksum will not rewrite it even when
    // asked to finalize.
    fModificationCounter = kMMReadOnlyCounter;
    if (!fStream.IsGood()) {
        return ReportError(kMMStepBadRead);
    }
    // The count must be set before AllocateTables, which sizes the offset table from it.
    fEntryCount = entryCount;
    if (!AllocateTables()) {
        return ReportError(kMMStepBadRead);
    }
    if (!fStream.ReadLongs(fOffsets.ItemAt(0), fEntryCount + 1)) {
        return ReportError(kMMStepBadRead);
    }
    return CheckOffsets();
}

// Makes sure that entries start behind the header, never run backwards and end within the file.
// Offsets 100, 100, 250 are accepted, with sizes 0 and 150; 100, 90 is not. EntrySize relies on
// this order for its subtraction.
bool MMGenericResourceFile::CheckOffsets() {
    const uint32_t* offsets = fOffsets.ItemAt(0);
    if (offsets[0] < CommonHeaderEnd()) {
        return ReportError(kMMStepBadHeader);
    }
    for (int32_t i = 0; i < fEntryCount; ++i) {
        if (offsets[i + 1] < offsets[i]) {
            return ReportError(kMMStepBadHeader);
        }
    }
    // A file that ends before its last entry does was cut short.
    if (offsets[fEntryCount] > static_cast<uint32_t>(fFileSize)) {
        return ReportError(kMMStepBadRead);
    }
    return true;
}

// The check in CheckOffsets knows only the common header. A kind of file with a longer header
// calls this with its own end, so that no entry overlaps the additional tables.
bool MMGenericResourceFile::CheckEntriesStartAt(uint32_t headerEnd) {
    if (fOffsets.Count() == 0 || *fOffsets.ItemAt(0) < headerEnd) {
        return ReportError(kMMStepBadHeader);
    }
    return true;
}

bool MMGenericResourceFile::WriteHeader() {
    char kind[kMMKindNameSize] = {};
    if (const char* name = KindName()) {
        // A kind name that fills the field is written without a terminating NUL; a shorter one is
        // padded with zeros.
        const size_t length = strnlen(name, kMMKindNameSize);
        std::memcpy(kind, name, length);
    }
    const uint16_t version = ContainerVersion();
    const uint16_t entryCount = static_cast<uint16_t>(fEntryCount);
    fStream.Seek(0, kUUSeekBegin);
    fStream.WriteBytes(kind, kMMKindNameSize);
    fStream.WriteByteOrder();
    fStream.WriteShorts(&version, 1);
    // During closing this is still the old checksum. CloseWithChecksum overwrites it once the rest
    // of the header is final.
    fStream.WriteLongs(&fChecksum, 1);
    fStream.WriteShorts(&fFileNumber, 1);
    fStream.WriteLongs(&fFirstTimeStamp, 1);
    fStream.WriteLongs(&fSecondTimeStamp, 1);
    fStream.WriteShorts(&entryCount, 1);
    // After FreeTables the table is empty, while at least one offset is expected even for 0
    // entries, so a freed file is caught before ItemAt is used.
    if (fOffsets.Count() != fEntryCount + 1) {
        return ReportError(kMMStepBadWrite);
    }
    if (!fStream.WriteLongs(fOffsets.ItemAt(0), fEntryCount + 1)) {
        return ReportError(kMMStepBadWrite);
    }
    return true;
}

bool MMGenericResourceFile::AllocateTables() {
    fOffsets.RemoveAll();
    fOffsets.Insert(0, fEntryCount + 1, kMMUnsetOffset);
    return true;
}

// Closes the stream before deleting the file, and deletes before clearing the directory and name
// that identify it. With `release` the object is no longer in use and the result is false; without
// it, the result tells whether the stream is still good.
bool MMGenericResourceFile::FreeTables(bool deleteFile, bool release) {
    fOffsets.RemoveAll();
    fOffsets.Compact();
    fEntryCount = 0;
    if (fStream.IsOpen()) {
        fStream.Close();
    }
    if (deleteFile && fName.IsSet()) {
        UUDeleteFile(fDirectory, fName.Text());
    }
    fDirectory.Clear();
    fName.Clear();
    if (release) {
        fInUse = false;
    }
    fOpen = false;
    return fInUse && fStream.IsGood();
}

bool MMGenericResourceFile::Open(const UUDirectory& directory, const char* name, bool readOptionalData,
                                 bool verify) {
    CloseIfOpen();
    fInUse = true;
    fDirectory = directory;
    // Directory and name are stored before the stream is opened, so that a failed open can be
    // reported with them.
    fName.Set(name);
    fReadOptionalData = readOptionalData;
    fVerify = verify;
    fFileSize = 0;
    if (!fStream.Open(directory, name, kUUFileModeRead)) {
        ReportError(kMMStepBadOpenForRead);
        FreeTables(false, true);
        return false;
    }
    fOpen = true;
    if (!ReadHeader()) {
        FreeTables(false, true);
        return false;
    }
    return true;
}

// Closes without finalizing: the header of a file being written is not brought up to date and no
// checksum is computed. To finish a created file, call CloseWithChecksum (true) before opening or
// creating another.
bool MMGenericResourceFile::CloseIfOpen() {
    return fOpen ? CloseWithChecksum(false) : true;
}

bool MMGenericResourceFile::Create(const UUDirectory& directory, const char* name, int32_t entryCount,
                                   uint16_t fileNumber) {
    CloseIfOpen();
    // The header stores the count in 16 bits, so 65535 entries are the most a file can hold.
    if (entryCount < 0 || entryCount > 0xFFFF) {
        return AFErrorState::RecordFailureWithoutError();
    }
    fInUse = true;
    fDirectory = directory;
    fName.Set(name);
    if (!fStream.Open(directory, name, kUUFileModeCreate)) {
        ReportError(kMMStepBadOpenForWrite);
        FreeTables(false, true);
        return false;
    }
    fStream.SetSwapBytes(false);
    fFileNumber = fileNumber;
    fChecksum = 0;
    fFirstTimeStamp = 0;
    fSecondTimeStamp = 0;
    // Differs from kMMReadOnlyCounter, so the file is finalized on closing even when no entry
    // offset was ever set.
    fModificationCounter = 0;
    fEntryCount = entryCount;
    fFileSize = 0;
    fOpen = true;
    fReadOptionalData = true;
    fVerify = false;
    if (!AllocateTables()) {
        AFErrorState::RecordFailureWithoutError();
        FreeTables(true, true);
        return false;
    }
    // Writes a provisional header with unset offsets, which puts the stream where the data after
    // the header begins. On failure the incomplete file is deleted.
    if (!WriteHeader()) {
        FreeTables(true, true);
        return false;
    }
    return true;
}

// Continues a file whose stream was closed with CloseStream, which keeps the name and tables.
// After FreeTables the name is gone and this fails. The stream is left at the end, ready for
// appending.
bool MMGenericResourceFile::Reopen() {
    if (!fInUse || !fName.IsSet()) {
        return AFErrorState::RecordFailureWithoutError();
    }
    if (!fStream.Open(fDirectory, fName.Text(), kUUFileModeOpenAlways)) {
        return ReportError(kMMStepBadOpenForWrite);
    }
    fOpen = true;
    if (!fStream.Seek(0, kUUSeekEnd)) {
        return ReportError(kMMStepBadSeek);
    }
    return true;
}

bool MMGenericResourceFile::RewriteHeader() {
    if (!WriteHeader()) {
        return AFErrorState::RecordFailureWithoutError();
    }
    if (!fStream.Truncate()) {
        return ReportError(kMMStepBadWrite);
    }
    return true;
}

bool MMGenericResourceFile::CloseStream() {
    return fStream.Close();
}

// Stores the file's current end in the additional last slot, from which EntrySize gets the last
// entry's size. Call it after that entry's data is written; the stream position is restored, so
// writing can go on.
bool MMGenericResourceFile::SetEndOffset() {
    if (!CanSet()) {
        return false;
    }
    if (fOffsets.Count() != fEntryCount + 1) {
        return AFErrorState::RecordFailureWithoutError();
    }
    int32_t position = -1;
    int32_t end = -1;
    if (!fStream.Seek(0, kUUSeekCurrent, &position) || !fStream.Seek(0, kUUSeekEnd, &end) ||
        !fStream.Seek(position, kUUSeekBegin)) {
        return ReportError(kMMStepBadSeek);
    }
    *fOffsets.ItemAt(fEntryCount) = static_cast<uint32_t>(end);
    return true;
}

bool MMGenericResourceFile::SetEntryOffset(int32_t i, uint32_t offset) {
    if (!CanSet()) {
        return false;
    }
    // The bound is the table's count, so i may equal the entry count and set the end offset
    // directly.
    if (i < 0 || i >= fOffsets.Count()) {
        return AFErrorState::RecordFailureWithoutError();
    }
    *fOffsets.ItemAt(i) = offset;
    // The counter stops short of the value that marks a file read from the
    // disk, so that a file of 65535 entries is still finished on closing.
    if (fModificationCounter < kMMReadOnlyCounter - 1) {
        ++fModificationCounter;
    }
    return true;
}

bool MMGenericResourceFile::SetFirstTimeStamp(uint32_t value) {
    if (!CanSet()) {
        return false;
    }
    fFirstTimeStamp = value;
    return true;
}

bool MMGenericResourceFile::SetSecondTimeStamp(uint32_t value) {
    if (!CanSet()) {
        return false;
    }
    fSecondTimeStamp = value;
    return true;
}

// The order is fixed: the checksum covers the offsets and time stamps, so the final header must be
// written first, then summed, and only then is the checksum field filled in. A failure on the way
// deletes the file, so no half-finished one is left behind.
bool MMGenericResourceFile::CloseWithChecksum(bool finalize) {
    if (!fOpen) {
        return true;
    }
    if (fModificationCounter == kMMReadOnlyCounter || !finalize) {
        return FreeTables(false, false);
    }
    if (!WriteHeader()) {
        AFErrorState::RecordFailureWithoutError();
        FreeTables(true, true);
        return false;
    }
    int32_t end = -1;
    uint32_t checksum = 0;
    fStream.Seek(0, kUUSeekEnd, &end);
    fStream.Seek(kMMChecksummedFrom, kUUSeekBegin);
    // The seeks above are not checked one by one; a failure shows in IsGood here and again below.
    if (fStream.IsGood() && ComputeChecksum(end - kMMChecksummedFrom, checksum)) {
        fChecksum = checksum;
        // Only the checksum field is rewritten. It lies outside the summed range, so the sum stays
        // valid.
        fStream.Seek(kMMChecksumOffset, kUUSeekBegin);
        fStream.WriteLongs(&fChecksum, 1);
    }
    if (!fStream.IsGood()) {
        ReportError(kMMStepBadWrite);
        FreeTables(true, true);
        return false;
    }
    // Closing is checked on its own, because a write error may surface only when the stream is
    // closed.
    if (!fStream.Close()) {
        ReportError(kMMStepBadClose);
        FreeTables(true, true);
        return false;
    }
    return FreeTables(false, false);
}

// Sums `count` bytes from the current stream position, so callers seek first, and leaves the
// stream behind them. A count of 0 or less gives 0.
bool MMGenericResourceFile::ComputeChecksum(int32_t count, uint32_t& value) {
    value = 0;
    if (count <= 0) {
        return fStream.IsGood();
    }
    uint8_t stackBuffer[kChecksumStackSize];
    uint8_t* buffer = stackBuffer;
    int32_t bufferSize = kChecksumStackSize;
    void* block = nullptr;
    if (count > kChecksumStackSize) {
        // Tries 10240, 5120, 2560, 1280 and 640 bytes; the next half, 320, is smaller than the
        // stack buffer, which then serves. A lack of memory thus slows the sum but does not make
        // it fail.
        for (int32_t size = kChecksumBlockSize; size > kChecksumStackSize; size /= 2) {
            block = ALNewBlock(static_cast<size_t>(size), alignof(std::max_align_t), ALDefaultAllocator.load());
            if (block != nullptr) {
                buffer = static_cast<uint8_t*>(block);
                bufferSize = size;
                break;
            }
        }
    }
    while (count > 0) {
        // With a 10240-byte buffer, 25000 bytes are read as 10240, 10240 and 4520.
        const int32_t n = count < bufferSize ? count : bufferSize;
        if (!fStream.ReadBytes(buffer, n)) {
            break;
        }
        value = MMChecksum(value, buffer, static_cast<size_t>(n));
        count -= n;
    }
    ALDeleteBlock(block);
    return fStream.IsGood();
}

// Also accepts the index one past the last entry, which gives the end offset. Outside the table
// the result is 0.
uint32_t MMGenericResourceFile::EntryOffset(int32_t i) const {
    return i >= 0 && i < fOffsets.Count() ? *fOffsets.ItemAt(i) : 0;
}

int32_t MMGenericResourceFile::EntrySize(int32_t i) const {
    if (i < 0 || i + 1 >= fOffsets.Count()) {
        return 0;
    }
    // Offsets 100, 250, 400 give entry 1 a size of 150.
    return static_cast<int32_t>(*fOffsets.ItemAt(i + 1) - *fOffsets.ItemAt(i));
}

// ----------------------------------------------------------------------------
// MMResourceFileWithNamedSubfiles

MMResourceFileWithNamedSubfiles::MMResourceFileWithNamedSubfiles(int32_t errorBase)
    : MMGenericResourceFile(errorBase) {}

MMResourceFileWithNamedSubfiles::~MMResourceFileWithNamedSubfiles() = default;

// Behind the common header come a 16-bit reserved field, all the names and then all the 32-bit
// values.
uint32_t MMResourceFileWithNamedSubfiles::NamedHeaderEnd() const {
    return CommonHeaderEnd() + 2u + static_cast<uint32_t>(kMMSubfileNameSize + 4) * static_cast<uint32_t>(EntryCount());
}

// The base call must come first: it leaves the stream directly behind the offset table, where the
// reserved field stands, and sets the entry count used below.
bool MMResourceFileWithNamedSubfiles::ReadHeader() {
    if (!MMGenericResourceFile::ReadHeader()) {
        return false;
    }
    UURandomAccessStream& stream = Stream();
    uint16_t reserved = 0;
    if (!stream.ReadShorts(&reserved, 1)) {
        return ReportError(kMMStepBadRead);
    }
    if (reserved != 0) {
        return ReportError(kMMStepBadVersionNumber);
    }
    const int32_t n = EntryCount();
    if (ReadsOptionalData()) {
        char chunk[kNameChunk * kMMSubfileNameSize];
        for (int32_t i = 0; i < n && stream.IsGood();) {
            // 150 names are read in rounds of 64, 64 and 22.
            const int32_t count = n - i < kNameChunk ? n - i : kNameChunk;
            if (!stream.ReadBytes(chunk, count * kMMSubfileNameSize)) {
                break;
            }
            for (int32_t j = 0; j < count; ++j) {
                char* slot = fNames.ItemAt((i + j) * kNameSlot);
                std::memcpy(slot, chunk + j * kMMSubfileNameSize, kMMSubfileNameSize);
                // A name in the file may fill its field without a NUL, so the slot in memory has
                // room for one behind it.
                slot[kMMSubfileNameSize] = '\0';
            }
            i += count;
        }
        if (n > 0) {
            stream.ReadLongs(fValues.ItemAt(0), n);
        }
    } else {
        // Skips the names and values, so that the stream ends up behind the header just as if they
        // had been read.
        stream.Seek(static_cast<int32_t>(NamedHeaderEnd()), kUUSeekBegin);
    }
    if (!stream.IsGood()) {
        return ReportError(kMMStepBadRead);
    }
    return CheckEntriesStartAt(NamedHeaderEnd());
}

bool MMResourceFileWithNamedSubfiles::WriteHeader() {
    if (!MMGenericResourceFile::WriteHeader()) {
        return false;
    }
    UURandomAccessStream& stream = Stream();
    const uint16_t reserved = 0;
    stream.WriteShorts(&reserved, 1);
    const int32_t n = EntryCount();
    // The tables are empty when the optional data was not loaded. Zeros are then written in their
    // place, so the header keeps its length and the entry offsets stay right.
    const bool haveTables = fNames.Count() == n * kNameSlot && fValues.Count() == n;
    char chunk[kNameChunk * kMMSubfileNameSize];
    for (int32_t i = 0; i < n && stream.IsGood();) {
        const int32_t count = n - i < kNameChunk ? n - i : kNameChunk;
        std::memset(chunk, 0, sizeof chunk);
        if (haveTables) {
            for (int32_t j = 0; j < count; ++j) {
                // Copies the name field without the slot's additional NUL, which exists only in
                // memory.
                std::memcpy(chunk + j * kMMSubfileNameSize, fNames.ItemAt((i + j) * kNameSlot), kMMSubfileNameSize);
            }
        }
        stream.WriteBytes(chunk, count * kMMSubfileNameSize);
        i += count;
    }
    if (haveTables && n > 0) {
        stream.WriteLongs(fValues.ItemAt(0), n);
    } else {
        const uint32_t zero = 0;
        for (int32_t i = 0; i < n && stream.IsGood(); ++i) {
            stream.WriteLongs(&zero, 1);
        }
    }
    if (!stream.IsGood()) {
        return ReportError(kMMStepBadWrite);
    }
    return true;
}

bool MMResourceFileWithNamedSubfiles::AllocateTables() {
    if (!MMGenericResourceFile::AllocateTables()) {
        return false;
    }
    fNames.RemoveAll();
    fValues.RemoveAll();
    // Without optional data both tables stay empty, and SubfileName and SubfileValue fall back to
    // an empty string and 0.
    if (ReadsOptionalData()) {
        fNames.Insert(0, EntryCount() * kNameSlot, '\0');
        fValues.Insert(0, EntryCount(), 0u);
    }
    return true;
}

bool MMResourceFileWithNamedSubfiles::FreeTables(bool deleteFile, bool release) {
    fNames.RemoveAll();
    fNames.Compact();
    fValues.RemoveAll();
    fValues.Compact();
    return MMGenericResourceFile::FreeTables(deleteFile, release);
}

// The result points into fNames, so it must not be kept past a close or the opening of another
// file.
const char* MMResourceFileWithNamedSubfiles::SubfileName(int32_t i) const {
    if (i < 0 || i >= EntryCount() || fNames.Count() < (i + 1) * kNameSlot) {
        return "";
    }
    return fNames.ItemAt(i * kNameSlot);
}

uint32_t MMResourceFileWithNamedSubfiles::SubfileValue(int32_t i) const {
    if (i < 0 || i >= EntryCount() || fValues.Count() <= i) {
        return 0;
    }
    return *fValues.ItemAt(i);
}

bool MMResourceFileWithNamedSubfiles::SetSubfileName(int32_t i, const char* text) {
    if (!CanSet()) {
        return false;
    }
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // A name as long as the field is refused, so names set here keep at least one NUL in the file.
    // Null text clears the name.
    if (i < 0 || i >= EntryCount() || fNames.Count() < (i + 1) * kNameSlot || length >= kMMSubfileNameSize) {
        return AFErrorState::RecordFailureWithoutError();
    }
    char* slot = fNames.ItemAt(i * kNameSlot);
    // The whole slot is cleared because WriteHeader writes the full field: replacing "background"
    // with "map" would otherwise leave "kground" behind it.
    std::memset(slot, 0, kNameSlot);
    if (length > 0) {
        std::memcpy(slot, text, length);
    }
    return true;
}

// Changes only the table in memory, as SetSubfileName does; the file gets the value with the next
// WriteHeader.
bool MMResourceFileWithNamedSubfiles::SetSubfileValue(int32_t i, uint32_t value) {
    if (!CanSet()) {
        return false;
    }
    if (i < 0 || i >= EntryCount() || fValues.Count() <= i) {
        return AFErrorState::RecordFailureWithoutError();
    }
    *fValues.ItemAt(i) = value;
    return true;
}

// ----------------------------------------------------------------------------
// MMDummyResourceFile

MMDummyResourceFile::~MMDummyResourceFile() = default;
