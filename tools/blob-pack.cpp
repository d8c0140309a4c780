// blob-pack: builds a blob resource file ("ZURO Blobs") from a manifest and
// the files it names, through the engine's own writing code
// (MMBlobFile.h). Each file becomes one blob, stored as it is.
//
//   blob-pack <manifest> <output file>
//   blob-pack --help
//
// The manifest holds one statement a line; blank lines and lines whose first
// non-blank character is '#' are skipped. Paths are relative to the
// manifest's folder.
//
//   file-number 1                 0 to 65535 (decimal or 0x hexadecimal)
//   time-stamps 0x26FF7EFB 0      the two header stamps (default 0 0)
//   shared <file>                 the data shared by all blobs: the file's
//                                 bytes (default none)
//   record-size <R>               the bytes of every blob's record (0 to
//                                 65535, default 0: no records)
//   blob <name> <file> [option ...]
//                                 one blob, in manifest order: its name (at
//                                 most 31 bytes) and its file, then options:
//     value=<n>                   the entry's 32-bit value (default 0)
//     record=<n>,<n>,...          the blob's record: 16-bit numbers written
//                                 little-endian from the record's start (the
//                                 tool writes "II" files); the rest of the
//                                 record is zeros
//
// Nothing of the output depends on the time or the machine: the same
// manifest and files always give the same bytes. On failure the output file
// is removed and the program ends with status 1.

#include "engine/MMBlobFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceFile.h"
#include "tools/PackTool.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using packtool::Fail;
using packtool::ParseNumber;
using packtool::ReadWholeFile;
using packtool::Statement;

namespace {

constexpr const char kHelp[] =
    "usage: blob-pack <manifest> <output file>\n"
    "\n"
    "Builds a blob resource file (ZURO Blobs) from a manifest of files.\n"
    "\n"
    "Manifest statements (one a line, '#' starts a comment line):\n"
    "  file-number <0..65535>        time-stamps <first> <second>\n"
    "  shared <file>                 record-size <0..65535>\n"
    "  blob <name> <file> [value=<n>] [record=<n>,<n>,...]\n"
    "\n"
    "A record is given as 16-bit numbers written little-endian from its\n"
    "start; the rest of it is zeros.\n";

struct Blob {
    std::string fName;
    std::string fPath;
    uint32_t fValue = 0;
    std::vector<uint16_t> fRecord;
    std::string fWhere;
};

struct Manifest {
    packtool::CommonManifest fCommon;
    std::string fSharedPath;
    int32_t fRecordSize = 0;
    std::vector<Blob> fBlobs;
};

bool ParseRecord(const std::string& list, std::vector<uint16_t>& record) {
    size_t at = 0;
    while (at <= list.size()) {
        const size_t comma = list.find(',', at);
        const std::string token = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        uint64_t value = 0;
        if (!ParseNumber(token, 0xFFFF, value)) {
            return false;
        }
        record.push_back(static_cast<uint16_t>(value));
        if (comma == std::string::npos) {
            break;
        }
        at = comma + 1;
    }
    return true;
}

bool ReadManifest(const fs::path& path, Manifest& manifest) {
    const fs::path base = path.parent_path();
    const auto statement = [&](const std::string& keyword, const std::vector<std::string>& arguments,
                               const std::string&, const std::string& where) {
        uint64_t number = 0;
        if (keyword == "shared") {
            if (arguments.size() != 1 || !manifest.fSharedPath.empty()) {
                Fail(where + "shared takes one file, once");
                return Statement::kFailed;
            }
            manifest.fSharedPath = (base / arguments[0]).string();
        } else if (keyword == "record-size") {
            if (arguments.size() != 1 || !ParseNumber(arguments[0], 0xFFFF, number)) {
                Fail(where + "record-size takes one number from 0 to 65535");
                return Statement::kFailed;
            }
            manifest.fRecordSize = static_cast<int32_t>(number);
        } else if (keyword == "blob") {
            if (arguments.size() < 2) {
                Fail(where + "blob takes a name and a file, then options");
                return Statement::kFailed;
            }
            Blob blob;
            blob.fName = arguments[0];
            blob.fPath = (base / arguments[1]).string();
            blob.fWhere = where;
            if (blob.fName.size() >= static_cast<size_t>(kMMSubfileNameSize)) {
                Fail(where + "a blob name has at most 31 bytes");
                return Statement::kFailed;
            }
            for (size_t k = 2; k < arguments.size(); ++k) {
                const std::string& option = arguments[k];
                if (option.rfind("value=", 0) == 0 && ParseNumber(option.substr(6), 0xFFFFFFFFu, number)) {
                    blob.fValue = static_cast<uint32_t>(number);
                } else if (option.rfind("record=", 0) == 0 && ParseRecord(option.substr(7), blob.fRecord)) {
                } else {
                    Fail(where + "unknown or bad option '" + option + "'");
                    return Statement::kFailed;
                }
            }
            manifest.fBlobs.push_back(blob);
        } else {
            return Statement::kUnknown;
        }
        return Statement::kDone;
    };
    if (!packtool::ReadManifestLines(path, manifest.fCommon, statement)) {
        return false;
    }
    if (!packtool::CheckEntryCount(path, manifest.fBlobs.size(), "blobs")) {
        return false;
    }
    for (const Blob& blob : manifest.fBlobs) {
        if (2 * blob.fRecord.size() > static_cast<size_t>(manifest.fRecordSize)) {
            return Fail(blob.fWhere + "the record has more than record-size (" +
                        std::to_string(manifest.fRecordSize) + ") bytes");
        }
    }
    return true;
}

bool Pack(const Manifest& manifest, const fs::path& output) {
    std::string shared;
    if (!manifest.fSharedPath.empty() && !ReadWholeFile(manifest.fSharedPath, shared)) {
        return Fail(manifest.fSharedPath + ": cannot be read");
    }
    if (shared.size() > 0x7FFFFFFFu) {
        return Fail(manifest.fSharedPath + ": larger than 2 GB");
    }
    MMBlobResourceFile file;
    if (!packtool::CreateOutput(file, output, manifest.fBlobs.size(), manifest.fCommon)) {
        return false;
    }
    bool ok = file.SetBlobSizes(manifest.fRecordSize, static_cast<int32_t>(shared.size()));
    if (ok && !shared.empty()) {
        uint8_t* to = file.SharedDataForWriting();
        ok = to != nullptr;
        if (ok) std::memcpy(to, shared.data(), shared.size());
    }
    for (size_t i = 0; i < manifest.fBlobs.size() && ok; ++i) {
        const Blob& blob = manifest.fBlobs[i];
        const auto index = static_cast<int32_t>(i);
        if (!blob.fRecord.empty()) {
            uint8_t* record = file.RecordForWriting(index);
            ok = record != nullptr;
            for (size_t k = 0; k < blob.fRecord.size() && ok; ++k) {
                record[2 * k] = static_cast<uint8_t>(blob.fRecord[k] & 0xFFu);
                record[2 * k + 1] = static_cast<uint8_t>(blob.fRecord[k] >> 8);
            }
        }
        std::string bytes;
        if (ok && !ReadWholeFile(blob.fPath, bytes)) {
            ok = Fail(blob.fPath + ": cannot be read");
            break;
        }
        ok = ok && file.SetSubfileName(index, blob.fName.c_str()) && file.SetSubfileValue(index, blob.fValue) &&
             packtool::WriteEntry(file, index, {{bytes.data(), bytes.size()}}, output);
    }
    return packtool::FinishOutput(file, ok, manifest.fCommon, output);
}

} // namespace

int main(int argc, char** argv) {
    Manifest manifest;
    return packtool::RunTool(
        argc, argv, "blob-pack", [&](const fs::path& path) { return ReadManifest(path, manifest); },
        [&](const fs::path& output) { return Pack(manifest, output); }, kHelp);
}
