/*
 * Builds self-extracting programs and, in the starter, checks, unpacks, runs and removes them.
 * Building reads starter and archive into memory, moves the archive's offsets, appends names and
 * tail, and puts the image through the starter's own check before it replaces the output file.
 * Running goes the other way: the trailer locates the archive, the directory reader turns it into
 * checked entries, and these are matched to the trailer's names before the first file is created.
 * ReadDirectory serves both directions, with base 0 for a plain archive and the starter's length
 * for a program. Unpacking uses the same in-memory bytes that were checked, so a later change on
 * disk does not reach it.
 */
#include "platform/SelfExtract.h"

#include "platform/CodePage.h"
#include "platform/FileReplace.h"
#include "platform/ProgramStart.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Signatures are compared as little-endian numbers, so 0x04034b50 stands in the file as the bytes
// 50 4b 03 04, the "PK" that begins a zip.
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
// These sizes cover only the fixed part of each record; names, extra fields and comments follow it
// and are added from the record's own length fields.
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
constexpr uint16_t kTrailerVersion = 1;
// Spelled out by character so that no closing NUL is added: sizeof kMagic is exactly 8, which both
// the compare and the append rely on.
constexpr char kMagic[8] = {'P', 'C', 'S', 'F', 'X', '\x1a', '\x01', '\x00'};
// A whole program is read into memory; past this it cannot be one of ours.
constexpr uint64_t kProgramSizeCap = uint64_t{kSelfExtractMemberCap} * 2 + (uint64_t{64} << 20);

// Callers take 0 as success, so a failed call that left errno at 0 is turned into EIO.
int LastError() {
    return errno != 0 ? errno : EIO;
}

// The readers put values together byte by byte, so they need neither an aligned pointer nor a
// little-endian machine. They check no bounds; the caller must have made sure the bytes exist.
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p) {
    // Each byte is widened before the shift, because a byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

uint64_t Get64(const uint8_t* p) {
    return uint64_t{Get32(p)} | (uint64_t{Get32(p + 4)} << 32);
}

void Put16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void Put64(std::string& out, uint64_t v) {
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}

// Overwrites four bytes in place and leaves the length alone, so positions recorded earlier stay
// valid. The caller must ensure that at + 4 lies within the string.
void Set32(std::string& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

// Starts from 0 and accepts an earlier result as crc, so a checksum over several pieces equals the
// one over the joined bytes. crc32_z takes a size_t length, where crc32 is limited to uInt.
uint32_t Crc(uint32_t crc, const uint8_t* data, size_t n) {
    return static_cast<uint32_t>(::crc32_z(crc, data, n));
}

// The end record's position in data, or false when there is none that ends
// exactly at the end of data.
bool FindEndRecord(const uint8_t* data, size_t size, size_t* at) {
    if (size < kEndRecordSize) return false;
    const size_t last = size - kEndRecordSize;
    // The archive comment after the record has a 16-bit length, so the record cannot begin more
    // than 65535 bytes before the last possible place.
    const size_t first = last > 0xffff ? last - 0xffff : 0;
    // Searches backwards. The test compares pos before lowering it, so position 0 is still tried:
    // with size 22, last and first are both 0 and the body runs once.
    for (size_t pos = last + 1; pos-- > first;) {
        // The signature could also occur inside the comment, so the stored comment length must
        // lead exactly to the end. With 100 bytes and a 10-byte comment the record is at 68, since
        // 68 + 22 + 10 = 100.
        if (Get32(data + pos) == kEndSignature && pos + kEndRecordSize + Get16(data + pos + 20) == size) {
            *at = pos;
            return true;
        }
    }
    return false;
}

// Does the work for ReadZipDirectory and also gives the end record's position, which
// MakeSelfExtractingImage needs to patch it. Both outputs are written only on success.
bool ReadDirectory(const uint8_t* data, size_t size, uint64_t base, std::vector<ZipMember>* members,
                   size_t* endRecord) {
    size_t end = 0;
    if (!FindEndRecord(data, size, &end)) return false;
    const uint8_t* e = data + end;
    const uint16_t disk = Get16(e + 4);
    const uint16_t directoryDisk = Get16(e + 6);
    const uint16_t entriesHere = Get16(e + 8);
    const uint16_t entries = Get16(e + 10);
    const uint32_t directorySize = Get32(e + 12);
    const uint32_t directoryField = Get32(e + 16);
    // Zip64 marks its fields with all ones; split archives have disk numbers.
    if (disk != 0 || directoryDisk != 0 || entriesHere != entries || entries == 0xffff ||
        directoryField == 0xffffffff || directorySize == 0xffffffff) {
        return false;
    }
    // Stored offsets count from the file's start, positions here from data. With base 1000, a
    // stored 1500 means position 500; a field below base would wrap around in the subtraction.
    if (directoryField < base) return false;
    const uint64_t directory = directoryField - base;
    // Written as a subtraction after the first test, so that no sum can overflow. The directory
    // must end at or before the end record.
    if (directory > end || directorySize > end - directory) return false;

    std::vector<ZipMember> result;
    size_t pos = static_cast<size_t>(directory);
    const size_t directoryEnd = pos + directorySize;
    for (uint32_t i = 0; i < entries; ++i) {
        // pos never passes directoryEnd, because each step forward is checked first; this keeps
        // the unsigned subtraction from wrapping.
        if (directoryEnd - pos < kCentralHeaderSize) return false;
        const uint8_t* c = data + pos;
        if (Get32(c) != kCentralSignature) return false;
        ZipMember member;
        member.fMadeBy = Get16(c + 4);
        member.fFlags = Get16(c + 8);
        member.fMethod = Get16(c + 10);
        member.fCrc = Get32(c + 16);
        member.fPackedSize = Get32(c + 20);
        member.fSize = Get32(c + 24);
        const size_t nameLength = Get16(c + 28);
        const size_t extraLength = Get16(c + 30);
        const size_t commentLength = Get16(c + 32);
        member.fExternalAttributes = Get32(c + 38);
        member.fHeaderOffsetField = Get32(c + 42);
        member.fDirectoryEntry = pos;
        // A member that begins on another disk, or a field of all ones that hands its value to a
        // Zip64 extra field, cannot be followed here.
        if (Get16(c + 34) != 0 || member.fPackedSize == 0xffffffff || member.fSize == 0xffffffff ||
            member.fHeaderOffsetField == 0xffffffff) {
            return false;
        }
        // Three 16-bit lengths plus 46 come to at most 196651, so this sum cannot overflow.
        const size_t entrySize = kCentralHeaderSize + nameLength + extraLength + commentLength;
        if (directoryEnd - pos < entrySize) return false;
        member.fName.assign(reinterpret_cast<const char*>(c + kCentralHeaderSize), nameLength);

        // The local header and the data must lie before the directory.
        if (member.fHeaderOffsetField < base) return false;
        const uint64_t local = member.fHeaderOffsetField - base;
        if (local > directory || directory - local < kLocalHeaderSize) return false;
        const uint8_t* l = data + local;
        if (Get32(l) != kLocalSignature) return false;
        // The local header has its own name and extra lengths, which may differ from the central
        // ones, so the data's place must be worked out from these.
        const uint64_t dataOffset = local + kLocalHeaderSize + Get16(l + 26) + Get16(l + 28);
        if (dataOffset > directory || member.fPackedSize > directory - dataOffset) return false;
        member.fDataOffset = dataOffset;
        result.push_back(std::move(member));
        pos += entrySize;
    }
    // The entry count and the directory size must agree: bytes left over after the last counted
    // entry make the archive invalid.
    if (pos != directoryEnd) return false;
    *members = std::move(result);
    *endRecord = end;
    return true;
}

bool IsLink(const ZipMember& member) {
    // The high 16 bits hold a Unix mode only when the host byte is 3. Attributes 0xA1FF0000 give
    // mode 0120777, whose type bits are those of a link.
    return (member.fMadeBy >> 8) == 3 && ((member.fExternalAttributes >> 16) & S_IFMT) == S_IFLNK;
}

bool IsFolder(const ZipMember& member) {
    return (member.fMadeBy >> 8) == 3 && ((member.fExternalAttributes >> 16) & S_IFMT) == S_IFDIR;
}

// Checks one member for unpacking; kNone when it may be.
SelfExtractError CheckMember(const ZipMember& member) {
    // The name is tested first, so a link with a bad name is reported as kUnsafeName. Folders get
    // the same error, since members are unpacked as plain files in one folder.
    if (!IsSafeMemberName(member.fName) || IsFolder(member)) return SelfExtractError::kUnsafeName;
    if (IsLink(member)) return SelfExtractError::kLink;
    // Flag bit 0 marks encryption. UnpackMember copies method 0 and inflates everything else, so
    // other methods must be stopped here.
    if ((member.fFlags & 1) != 0 || (member.fMethod != 0 && member.fMethod != 8)) {
        return SelfExtractError::kUnsupported;
    }
    if (member.fSize > kSelfExtractMemberCap || member.fPackedSize > kSelfExtractMemberCap) {
        return SelfExtractError::kTooLarge;
    }
    return SelfExtractError::kNone;
}

// Reads a whole file (native path) of at most cap bytes.
int ReadWholeFile(const std::string& native, uint64_t cap, std::string* bytes) {
    const int descriptor = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return LastError();
    struct stat status;
    int error = 0;
    // The opened descriptor is examined, not the path, so type and size belong to the very file
    // that is read.
    if (::fstat(descriptor, &status) != 0) {
        error = LastError();
    } else if (!S_ISREG(status.st_mode)) {
        error = EINVAL;
    } else if (static_cast<uint64_t>(status.st_size) > cap) {
        error = EFBIG;
    }
    std::string result;
    if (error == 0) {
        result.resize(static_cast<size_t>(status.st_size));
        size_t done = 0;
        while (done < result.size()) {
            const ssize_t n = ::read(descriptor, result.data() + done, result.size() - done);
            // A read interrupted by a signal is simply repeated; done has not moved, so no bytes
            // are lost or doubled.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = LastError();
                break;
            }
            if (n == 0) {
                error = EIO; // the file shrank while being read
                break;
            }
            done += static_cast<size_t>(n);
        }
    }
    ::close(descriptor);
    if (error == 0) *bytes = std::move(result);
    return error;
}

int WriteAll(int descriptor, const void* data, size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t written = ::write(descriptor, p, n);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return LastError();
        p += written;
        n -= static_cast<size_t>(written);
    }
    return 0;
}

// Places are relative to the whole file. The order of fMembers matters: index 0 becomes the
// program to start.
struct Trailer {
    uint64_t fArchiveOffset = 0;
    uint64_t fArchiveSize = 0;
    std::vector<std::string> fMembers;
};

// Returns false when the layout does not fit and reports the checksum separately, so that the
// caller can tell kNoTrailer from kChecksum. The outputs are set only when the layout holds.
bool ReadTrailer(const std::string& file, Trailer* trailer, bool* checksumOk) {
    const auto* data = reinterpret_cast<const uint8_t*>(file.data());
    const uint64_t size = file.size();
    if (size < kSelfExtractTailSize) return false;
    const uint8_t* tail = data + size - kSelfExtractTailSize;
    if (std::memcmp(tail + 28, kMagic, sizeof kMagic) != 0) return false;
    const uint64_t archiveOffset = Get64(tail);
    const uint64_t archiveSize = Get64(tail + 8);
    const uint64_t namesSize = Get32(tail + 16);
    const uint16_t count = Get16(tail + 20);
    const uint16_t version = Get16(tail + 22);
    const uint32_t checksum = Get32(tail + 24);
    const uint64_t room = size - kSelfExtractTailSize;
    if (version != kTrailerVersion || count == 0 || count > kSelfExtractMemberLimit) return false;
    // Each test makes the next subtraction valid, and the three parts must fill the file without
    // gaps. For a 1548-byte file with offset 1000 and archive size 500, room is 1512 and the names
    // must take exactly 12 bytes.
    if (archiveOffset == 0 || archiveOffset > room || archiveSize > room - archiveOffset ||
        namesSize != room - archiveOffset - archiveSize) {
        return false;
    }
    // The names.
    const uint8_t* names = data + archiveOffset + archiveSize;
    size_t pos = 0;
    std::vector<std::string> members;
    for (uint16_t i = 0; i < count; ++i) {
        // pos stays at or below namesSize, so the remaining count is exact; the length field and
        // then the name must each fit into it.
        if (namesSize - pos < 2) return false;
        const size_t length = Get16(names + pos);
        pos += 2;
        if (namesSize - pos < length) return false;
        members.emplace_back(reinterpret_cast<const char*>(names + pos), length);
        pos += length;
    }
    if (pos != namesSize) return false;
    trailer->fArchiveOffset = archiveOffset;
    trailer->fArchiveSize = archiveSize;
    trailer->fMembers = std::move(members);
    *checksumOk = Crc(0, data + archiveOffset, static_cast<size_t>(archiveSize + namesSize)) == checksum;
    return true;
}

// Unpacks one member's bytes into the open file; kNone or what went wrong.
SelfExtractError UnpackMember(const uint8_t* archive, const ZipMember& member, int descriptor, int* systemError) {
    const uint8_t* packed = archive + member.fDataOffset;
    if (member.fMethod == 0) {
        // Stored data is checked in full before anything is written, unlike deflated data, whose
        // checksum is known only at the end.
        if (member.fPackedSize != member.fSize || Crc(0, packed, member.fSize) != member.fCrc) {
            return SelfExtractError::kDamagedMember;
        }
        *systemError = WriteAll(descriptor, packed, member.fSize);
        return *systemError == 0 ? SelfExtractError::kNone : SelfExtractError::kCannotWrite;
    }
    z_stream stream;
    // Zeroed allocator fields make zlib use its own allocation functions.
    std::memset(&stream, 0, sizeof stream);
    // Negative window bits select raw deflate data, which is what zip members hold: no zlib header
    // and no trailing checksum.
    if (::inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        *systemError = ENOMEM;
        return SelfExtractError::kCannotWrite;
    }
    std::vector<uint8_t> buffer(64 * 1024);
    uint64_t produced = 0;
    uint32_t crc = 0;
    uint64_t inputLeft = member.fPackedSize;
    stream.next_in = const_cast<Bytef*>(packed);
    SelfExtractError error = SelfExtractError::kNone;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0 && inputLeft > 0) {
            // avail_in is a uInt, so input is handed over in pieces of at most 1 GiB. next_in is
            // set only once, because inflate moves it along itself.
            const uInt chunk = static_cast<uInt>(std::min<uint64_t>(inputLeft, 1u << 30));
            stream.avail_in = chunk;
            inputLeft -= chunk;
        }
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        status = ::inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) {
            error = SelfExtractError::kDamagedMember;
            break;
        }
        const size_t n = buffer.size() - stream.avail_out;
        produced += n;
        // Tested before writing, so a stream that expands past its declared size never puts more
        // than fSize bytes on disk. A 100000-byte member that fills the buffer comes as 65536 and
        // then 34464 bytes.
        if (produced > member.fSize) {
            error = SelfExtractError::kDamagedMember;
            break;
        }
        crc = Crc(crc, buffer.data(), n);
        *systemError = WriteAll(descriptor, buffer.data(), n);
        if (*systemError != 0) {
            error = SelfExtractError::kCannotWrite;
            break;
        }
        if (status == Z_OK && n == 0 && stream.avail_in == 0 && inputLeft == 0) {
            error = SelfExtractError::kDamagedMember; // the data ends before its stream does
            break;
        }
    }
    ::inflateEnd(&stream);
    // Reached with kNone only after the stream's own end mark; a stream that stops early with too
    // few bytes, or with wrong ones, is caught here. By then the file has been written, so the
    // caller must remove it.
    if (error == SelfExtractError::kNone && (produced != member.fSize || crc != member.fCrc)) {
        error = SelfExtractError::kDamagedMember;
    }
    return error;
}

// Removes the files unpacked so far and the folder; 0 or the first errno.
int RemoveUnpacked(const std::string& folder, const std::vector<std::string>& files) {
    int error = 0;
    for (const std::string& file : files) {
        // A file that is already gone counts as removed. Later files are still tried after a
        // failure, and only the first error is kept.
        if (::unlink(file.c_str()) != 0 && errno != ENOENT && error == 0) error = LastError();
    }
    // rmdir succeeds only on an empty folder, so anything else the started program left there
    // becomes an error and stays in place.
    if (::rmdir(folder.c_str()) != 0 && error == 0) error = LastError();
    return error;
}

} // namespace

bool ReadZipDirectory(const uint8_t* data, size_t size, uint64_t base, std::vector<ZipMember>* members) {
    size_t end = 0;
    // A null data pointer is refused before any byte is read; the end record's position is
    // dropped.
    return data != nullptr && ReadDirectory(data, size, base, members, &end);
}

bool IsSafeMemberName(const std::string& name) {
    // Any ".." refuses the name, even inside a longer one such as "a..b".
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    // The explicit length 3 keeps the NUL in the set of characters; without it the string would
    // end before the NUL.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

bool MakeSelfExtractingImage(const std::string& starter, const std::string& archive,
                             const std::vector<std::string>& members, std::string* image) {
    if (starter.empty() || members.empty() || members.size() > kSelfExtractMemberLimit) return false;
    std::vector<ZipMember> entries;
    size_t end = 0;
    if (!ReadDirectory(reinterpret_cast<const uint8_t*>(archive.data()), archive.size(), 0, &entries, &end)) {
        return false;
    }
    // Every offset field must still fit 32 bits once moved.
    const uint64_t shift = starter.size();
    // Keeping the sum below 0xffffffff also keeps every moved offset from becoming the all-ones
    // value that ReadDirectory refuses as Zip64.
    if (shift + archive.size() >= 0xffffffffu) return false;

    std::string names;
    for (const std::string& member : members) {
        // The length is stored in 16 bits, so a longer name would be cut and the names block could
        // not be read back.
        if (member.size() > 0xffff) return false;
        Put16(names, static_cast<uint16_t>(member.size()));
        names += member;
    }
    std::string shifted = archive;
    for (const ZipMember& entry : entries) {
        // Field 42 of a central header is the local header's offset. With a 1000-byte starter, a
        // stored 0 becomes 1000. The bytes are patched in a copy at positions found in the
        // original, which match because no length changes.
        Set32(shifted, entry.fDirectoryEntry + 42, static_cast<uint32_t>(entry.fHeaderOffsetField + shift));
    }
    const uint8_t* endRecord = reinterpret_cast<const uint8_t*>(archive.data()) + end;
    Set32(shifted, end + 16, static_cast<uint32_t>(Get32(endRecord + 16) + shift));

    std::string result;
    result.reserve(starter.size() + shifted.size() + names.size() + kSelfExtractTailSize);
    result += starter;
    result += shifted;
    result += names;
    // Taken over the moved archive, not the original, because those are the bytes ReadTrailer
    // sums; the names continue the same checksum.
    uint32_t crc = Crc(0, reinterpret_cast<const uint8_t*>(shifted.data()), shifted.size());
    crc = Crc(crc, reinterpret_cast<const uint8_t*>(names.data()), names.size());
    // The order and widths from here on must match the positions ReadTrailer uses: 0, 8, 16, 20,
    // 22, 24 and 28, which makes 36 bytes with the magic.
    Put64(result, shift);
    Put64(result, shifted.size());
    Put32(result, static_cast<uint32_t>(names.size()));
    Put16(result, static_cast<uint16_t>(members.size()));
    Put16(result, kTrailerVersion);
    Put32(result, crc);
    result.append(kMagic, sizeof kMagic);
    *image = std::move(result);
    return true;
}

int WriteSelfExtractingProgram(const char* starterPath, const char* archivePath,
                               const std::vector<std::string>& members, const char* outputPath) {
    if (starterPath == nullptr || archivePath == nullptr || outputPath == nullptr || *outputPath == '\0') {
        return ENOENT;
    }
    std::string starter;
    std::string archive;
    int error = ReadWholeFile(ToUtf8(starterPath), kProgramSizeCap, &starter);
    if (error == 0) error = ReadWholeFile(ToUtf8(archivePath), kProgramSizeCap, &archive);
    if (error != 0) return error;

    // The program must pass the starter's own checks, so that it cannot be
    // made in a form the starter would refuse.
    std::string image;
    CheckedProgram checked;
    std::string detail;
    if (!MakeSelfExtractingImage(starter, archive, members, &image) ||
        CheckSelfExtractingProgram(image, &checked, &detail) != SelfExtractError::kNone) {
        return EINVAL;
    }

    std::string temporary;
    error = CreateFileBeside(outputPath, &temporary);
    if (error != 0) return error;
    const std::string nativeTemporary = ToUtf8(temporary);
    // Without O_CREAT the open works only on the file made just before, and O_NOFOLLOW refuses a
    // link put in its place.
    const int descriptor = ::open(nativeTemporary.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        error = LastError();
    } else {
        error = WriteAll(descriptor, image.data(), image.size());
        // fchmod is not reduced by the umask, so the mode is exactly 0755 whatever the caller's
        // settings.
        if (error == 0 && ::fchmod(descriptor, 0755) != 0) error = LastError();
        // Closing can report a late write error, which counts only if nothing failed earlier.
        if (::close(descriptor) != 0 && error == 0) error = LastError();
    }
    // The contents are synced before the file takes the output's name, so that name should not
    // come to stand for data not yet stored. A failure at any step removes the temporary file.
    if (error == 0) error = SyncFile(temporary.c_str());
    if (error == 0) error = ReplaceFile(temporary.c_str(), outputPath);
    if (error != 0) ::unlink(nativeTemporary.c_str());
    return error;
}

SelfExtractError CheckSelfExtractingProgram(const std::string& file, CheckedProgram* program, std::string* detail) {
    Trailer trailer;
    bool checksumOk = false;
    if (!ReadTrailer(file, &trailer, &checksumOk)) return SelfExtractError::kNoTrailer;
    if (!checksumOk) return SelfExtractError::kChecksum;

    const auto* archive = reinterpret_cast<const uint8_t*>(file.data()) + trailer.fArchiveOffset;
    std::vector<ZipMember> entries;
    if (!ReadZipDirectory(archive, trailer.fArchiveSize, trailer.fArchiveOffset, &entries)) {
        return SelfExtractError::kBadArchive;
    }
    for (const std::string& name : trailer.fMembers) {
        if (!IsSafeMemberName(name)) {
            *detail = name;
            return SelfExtractError::kUnsafeName;
        }
    }
    // One slot for each trailer name, holding a pointer into entries. The pointers stay valid
    // because entries is not changed after this point.
    std::vector<const ZipMember*> ordered(trailer.fMembers.size(), nullptr);
    for (const ZipMember& entry : entries) {
        *detail = entry.fName;
        if (const SelfExtractError error = CheckMember(entry); error != SelfExtractError::kNone) return error;
        // Puts entries into trailer order: for trailer names a, b and an archive holding b, a, the
        // slots end as a, b. A second entry with the same name finds its slot taken. A name listed
        // twice in the trailer always matches the first slot, so the second stays empty and is
        // reported as missing.
        const auto it = std::find(trailer.fMembers.begin(), trailer.fMembers.end(), entry.fName);
        const size_t index = it - trailer.fMembers.begin();
        if (it == trailer.fMembers.end() || ordered[index] != nullptr) return SelfExtractError::kUnexpectedMember;
        ordered[index] = &entry;
    }
    CheckedProgram result;
    result.fArchiveOffset = trailer.fArchiveOffset;
    for (size_t i = 0; i < ordered.size(); ++i) {
        if (ordered[i] == nullptr) {
            *detail = trailer.fMembers[i];
            return SelfExtractError::kMissingMember;
        }
        // Copied by value, since the pointers end with entries when this function returns.
        result.fMembers.push_back(*ordered[i]);
    }
    detail->clear();
    *program = std::move(result);
    return SelfExtractError::kNone;
}

SelfExtractResult RunSelfExtractingProgram(const char* programPath, const std::string& tempFolder) {
    SelfExtractResult result;
    // Fills the shared result and returns a copy. A folder name already recorded in fFolder is
    // kept, even after the folder has been removed.
    auto fail = [&result](SelfExtractError error, int systemError = 0, std::string detail = std::string()) {
        result.fError = error;
        result.fSystemError = systemError;
        result.fDetail = std::move(detail);
        return result;
    };
    std::string file;
    if (programPath == nullptr || *programPath == '\0') return fail(SelfExtractError::kCannotRead, ENOENT);
    if (const int error = ReadWholeFile(programPath, kProgramSizeCap, &file); error != 0) {
        return fail(SelfExtractError::kCannotRead, error);
    }
    CheckedProgram checked;
    if (const SelfExtractError error = CheckSelfExtractingProgram(file, &checked, &result.fDetail);
        error != SelfExtractError::kNone) {
        return fail(error, 0, result.fDetail);
    }
    // Points into file, which must therefore stay alive and unchanged until the last member is
    // unpacked.
    const auto* archive = reinterpret_cast<const uint8_t*>(file.data()) + checked.fArchiveOffset;

    std::string base = tempFolder.empty() ? std::string("/tmp/") : tempFolder;
    if (base.back() != '/') base += '/';
    std::string pattern = base + "selfextract-XXXXXX";
    // mkdtemp replaces the six X characters in pattern itself, so it needs a writable buffer and
    // the X characters must come last. On failure there is no folder yet, hence the plain fail.
    if (::mkdtemp(pattern.data()) == nullptr) return fail(SelfExtractError::kNoFolder, LastError());
    const std::string folder = pattern;
    result.fFolder = folder;

    std::vector<std::string> written;
    // For use once the folder exists. The result of the removal is ignored, so the caller sees the
    // first cause and not a follow-on error.
    auto failAndClean = [&](SelfExtractError error, int systemError, std::string detail) {
        RemoveUnpacked(folder, written);
        return fail(error, systemError, std::move(detail));
    };
    for (size_t i = 0; i < checked.fMembers.size(); ++i) {
        const ZipMember& member = checked.fMembers[i];
        const std::string path = folder + "/" + member.fName;
        // O_EXCL makes the open fail if the path already exists. Only member 0 gets the run
        // permission, as it is the one started.
        const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                      i == 0 ? 0700 : 0600);
        if (descriptor < 0) return failAndClean(SelfExtractError::kCannotWrite, LastError(), member.fName);
        // Recorded as soon as the file exists, before unpacking, so that a half-written file is
        // also removed on failure.
        written.push_back(path);
        int systemError = 0;
        SelfExtractError error = UnpackMember(archive, member, descriptor, &systemError);
        // Closed on every path before the program starts: Linux refuses to run a file that is
        // still open for writing.
        if (::close(descriptor) != 0 && error == SelfExtractError::kNone) {
            error = SelfExtractError::kCannotWrite;
            systemError = LastError();
        }
        if (error != SelfExtractError::kNone) return failAndClean(error, systemError, member.fName);
    }

    // The starter's paths are native; the program starter takes code-page
    // text, so a path that does not survive the round trip cannot be started.
    std::vector<std::string> arguments;
    for (const std::string& path : written) {
        std::string text = FromUtf8(path);
        if (ToUtf8(text) != path) return failAndClean(SelfExtractError::kCannotStart, EILSEQ, std::string());
        arguments.push_back(std::move(text));
    }
    int32_t status = 0;
    // arguments[0] exists because ReadTrailer refuses a count of 0 and the check yields one member
    // for each name.
    if (const int error = StartProgramAndWait(arguments[0].c_str(), arguments, &status); error != 0) {
        return failAndClean(SelfExtractError::kCannotStart, error, std::string());
    }
    // Stored before the removal, so the status is still reported when the result is kCannotRemove.
    result.fExitStatus = status;
    if (const int error = RemoveUnpacked(folder, written); error != 0) {
        result.fError = SelfExtractError::kCannotRemove;
        result.fSystemError = error;
    }
    return result;
}

} // namespace plat
