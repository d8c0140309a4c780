#pragma once
// Self-extracting programs: a small starter program of ours, followed by an
// ordinary zip archive, followed by a trailer.
//
//   [starter program][zip archive][member names][fixed tail, 36 bytes]
//
// The archive's offsets count from the start of the whole file (as if the
// starter were data before the archive's first member), so zip tools list
// and test the program as they would any archive. The trailer's member
// names say what the archive must hold, in order: the first member is the
// program to start, each further one a data file handed to it as an
// argument. The fixed tail, little-endian:
//
//   u64 archive offset   where the archive begins (the starter's length)
//   u64 archive size     its length in bytes
//   u32 names size       length of the member-names block before the tail
//   u16 member count     names in that block (each: u16 length, bytes)
//   u16 version          1
//   u32 checksum         CRC-32 of the archive and the names block
//   8 bytes magic        "PCSFX\x1a\x01\x00"
//
// The starter checks the trailer and the checksum, reads the archive's
// directory with every size and offset checked, refuses a member that is
// not expected, missing, named with '/' or "..", a link, encrypted, or
// larger than kSelfExtractMemberCap, unpacks the members into a fresh
// folder of its own (mode 0700; files created exclusively, links never
// followed), starts the program with posix_spawn and an argument list (no
// shell), waits, removes what it unpacked and answers the program's status.
//
// This file and its implementation use no Qt: the starter links only this
// small library and zlib. The writer's paths are text in the system code
// page (CodePage.h), as everywhere in the platform layer.
//
// Threads: any thread; nothing is shared between calls.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The most bytes one member may hold, packed or unpacked.
inline constexpr uint64_t kSelfExtractMemberCap = uint64_t{1} << 30;
// The most members a program may carry.
inline constexpr uint32_t kSelfExtractMemberLimit = 16;
inline constexpr size_t kSelfExtractTailSize = 36;

// One entry of a zip archive's central directory, as read and checked.
struct ZipMember {
    std::string fName;
    uint16_t fMadeBy = 0;        // host system in the high byte (3: Unix)
    uint16_t fFlags = 0;         // general-purpose bits (bit 0: encrypted)
    uint16_t fMethod = 0;        // 0 stored, 8 deflated
    uint32_t fCrc = 0;
    uint64_t fPackedSize = 0;
    uint64_t fSize = 0;
    uint32_t fExternalAttributes = 0; // Unix mode in the high 16 bits
    uint64_t fDataOffset = 0;    // where the packed bytes begin, from the start of data
    uint64_t fHeaderOffsetField = 0; // file offset of the local header, as stored
    size_t fDirectoryEntry = 0;  // where this entry's central header begins, from data
};

// What went wrong, for the caller's message.
enum class SelfExtractError {
    kNone,
    kCannotRead,       // the program file could not be read (detail: errno)
    kNoTrailer,        // too short, wrong magic or version, or sizes that do not fit the file
    kChecksum,         // the archive or the names differ from the checksum
    kBadArchive,       // the archive's directory is damaged or not what the trailer says
    kUnexpectedMember, // a member the trailer does not name, or one named twice (detail text: its name)
    kMissingMember,    // a member the trailer names is not in the archive (name)
    kUnsafeName,       // a name with '/', "..", a NUL or nothing at all (name)
    kLink,             // a member stored as a symbolic link (name)
    kUnsupported,      // encrypted, or packed in a form other than stored or deflated (name)
    kTooLarge,         // past kSelfExtractMemberCap (name)
    kDamagedMember,    // its data does not unpack to its size and CRC (name)
    kNoFolder,         // the private folder could not be made (errno)
    kCannotWrite,      // a member could not be written (errno, name)
    kCannotStart,      // the program could not be started (errno)
    kCannotRemove,     // the unpacked files could not all be removed (errno)
};

struct SelfExtractResult {
    SelfExtractError fError = SelfExtractError::kNone;
    int fSystemError = 0;   // errno where the error has one
    std::string fDetail;    // the member concerned, where there is one
    std::string fFolder;    // the private folder used (empty before it was made)
    int32_t fExitStatus = 0; // the started program's status (kNone, or kCannotRemove)
};

// Reads the central directory of the zip archive held in data[0, size),
// where every offset stored in the archive counts from `base` bytes before
// data (0 for a plain archive, the starter's length for a program). Checks
// the end record, the directory's place, every central and local header,
// every name and data range against the bytes held. Zip64 archives and
// archives split over disks are refused. True when all of it holds.
[[nodiscard]] bool ReadZipDirectory(const uint8_t* data, size_t size, uint64_t base,
                                    std::vector<ZipMember>* members);

// True for a member name that names a file in the unpacking folder itself:
// not empty, no '/', '\\' or NUL, not "." or "..", no ".." in it.
bool IsSafeMemberName(const std::string& name);

// Builds the whole program in memory: the starter's bytes, the archive with
// its offsets moved by the starter's length, the names and the tail. The
// archive must be a plain one (offsets from 0); its member names are not
// checked against `members` here. False when the archive's directory cannot
// be read or the result would not fit the format.
[[nodiscard]] bool MakeSelfExtractingImage(const std::string& starter, const std::string& archive,
                                           const std::vector<std::string>& members,
                                           std::string* image);

// Writes the program made from the starter program file and the archive file
// to outputPath, in one step (FileReplace.h), with read and run permission
// for everyone and write permission for the owner. The archive must hold
// exactly `members`, each with a safe name, none a link or past the cap.
// Returns 0 or an errno (EINVAL for an archive that is not as required).
[[nodiscard]] int WriteSelfExtractingProgram(const char* starterPath, const char* archivePath,
                                             const std::vector<std::string>& members,
                                             const char* outputPath);

// A program that passed every check, with its members in the trailer's
// order (their data offsets count from the archive's start).
struct CheckedProgram {
    uint64_t fArchiveOffset = 0;
    std::vector<ZipMember> fMembers;
};

// Checks a whole program held in memory as the starter does before it
// writes anything: trailer, checksum, the archive's directory, and every
// member against the trailer's names, the name rules, links and the cap.
// kNone fills program; otherwise detail names the member concerned, if any.
SelfExtractError CheckSelfExtractingProgram(const std::string& file, CheckedProgram* program, std::string* detail);

// Reads and checks the program at programPath (normally the running
// starter's own file, /proc/self/exe), unpacks it, runs its program and
// cleans up, as the head of this file says. Both paths are native (the
// starter has no code page of its own to speak of); tempFolder is where the
// private folder is made (/tmp/ when empty).
SelfExtractResult RunSelfExtractingProgram(const char* programPath, const std::string& tempFolder);

} // namespace plat
