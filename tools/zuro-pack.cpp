// zuro-pack: builds an engine resource file from a manifest and the files it
// names, through the engine's own writing code (MMResourceFile.h).
//
//   zuro-pack <manifest> <output file>
//
// The manifest holds one statement a line; blank lines and lines whose first
// non-blank character is '#' are skipped. Paths are relative to the
// manifest's folder.
//
//   kind ZURO Blobs            the kind name: the rest of the line, 1 to 15 bytes
//   file-number 200            0 to 65535 (decimal or 0x hexadecimal)
//   time-stamps 0x26FF7EFB 0   the two header stamps (default 0 0)
//   subfiles named             named (the default: a name and a value per
//                              entry) or none (the common header only)
//   header blob-header.bin     bytes of the kind's own header, written after
//                              the container's headers (default none)
//   entry first.bin first 7    one entry: its file, then optionally its name
//                              (at most 31 bytes, no blanks) and its value
//
// The entries are written in manifest order, each directly after the one
// before. Nothing of the output depends on the time or the machine: the same
// manifest and files always give the same bytes. On failure the output file
// is removed and the program ends with status 1.

#include "foundation/AFErrorState.h"
#include "foundation/MMResourceFile.h"
#include "tools/PackTool.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <type_traits>
#include <vector>

namespace fs = std::filesystem;

using packtool::Fail;
using packtool::ParseNumber;
using packtool::ReadWholeFile;
using packtool::Statement;

namespace {

struct PackEntry {
    std::string fPath;
    std::string fName;
    uint32_t fValue = 0;
};

struct Manifest {
    std::string fKind;
    packtool::CommonManifest fCommon;
    bool fNamed = true;
    std::string fHeaderPath;
    std::vector<PackEntry> fEntries;
};

// The kind's error base and extension; a kind the engine does not know
// reports as a blob file.
struct KnownKind {
    const char* fName;
    const char* fExtension;
    int32_t fErrorBase;
};

const KnownKind kKnownKinds[] = {
    {kMMPictureKindName, kMMPictureExtension, kMMPictureErrorBase},
    {kMMSoundKindName, kMMSoundExtension, kMMSoundErrorBase},
    {kMMBlobKindName, kMMBlobExtension, kMMBlobErrorBase},
    {kMMScriptKindName, kMMScriptExtension, kMMScriptErrorBase},
};

KnownKind KindOf(const std::string& name) {
    for (const KnownKind& kind : kKnownKinds) {
        if (name == kind.fName) {
            return kind;
        }
    }
    return {nullptr, kMMDummyExtension, kMMBlobErrorBase};
}

// A file of the manifest's kind: the container's header (with or without
// the named-subfile part), then the kind's own header bytes as given.
template <class Base>
class PackFile : public Base {
public:
    PackFile(const std::string& kind, const std::string& header)
        : Base(KindOf(kind).fErrorBase), fKind(kind), fExtension(KindOf(kind).fExtension), fHeader(header) {}

    const char* Extension() const override { return fExtension.c_str(); }
    const char* KindName() const override { return fKind.c_str(); }

    bool WriteHeader() override {
        if (!Base::WriteHeader()) {
            return false;
        }
        if (!fHeader.empty() &&
            !this->Stream().WriteBytes(fHeader.data(), static_cast<int32_t>(fHeader.size()))) {
            return this->ReportError(kMMStepBadWrite);
        }
        return true;
    }

private:
    std::string fKind;
    std::string fExtension;
    std::string fHeader;
};

bool ReadManifest(const fs::path& path, Manifest& manifest) {
    const fs::path base = path.parent_path();
    bool haveKind = false;
    const auto statement = [&](const std::string& keyword, const std::vector<std::string>& arguments,
                               const std::string& line, const std::string& where) {
        uint64_t number = 0;
        if (keyword == "kind") {
            const size_t start = line.find_first_not_of(" \t", line.find("kind") + 4);
            const size_t end = line.find_last_not_of(" \t");
            manifest.fKind = start == std::string::npos ? "" : line.substr(start, end - start + 1);
            if (manifest.fKind.empty() || manifest.fKind.size() >= static_cast<size_t>(kMMKindNameSize)) {
                Fail(where + "a kind name has 1 to 15 bytes");
                return Statement::kFailed;
            }
            haveKind = true;
        } else if (keyword == "subfiles") {
            if (arguments.size() != 1 || (arguments[0] != "named" && arguments[0] != "none")) {
                Fail(where + "subfiles is named or none");
                return Statement::kFailed;
            }
            manifest.fNamed = arguments[0] == "named";
        } else if (keyword == "header") {
            if (arguments.size() != 1) {
                Fail(where + "header takes one file");
                return Statement::kFailed;
            }
            manifest.fHeaderPath = (base / arguments[0]).string();
        } else if (keyword == "entry") {
            if (arguments.empty() || arguments.size() > 3) {
                Fail(where + "entry takes a file, then optionally a name and a value");
                return Statement::kFailed;
            }
            PackEntry entry;
            entry.fPath = (base / arguments[0]).string();
            if (arguments.size() > 1) {
                entry.fName = arguments[1];
                if (entry.fName.size() >= static_cast<size_t>(kMMSubfileNameSize)) {
                    Fail(where + "an entry name has at most 31 bytes");
                    return Statement::kFailed;
                }
            }
            if (arguments.size() > 2) {
                if (!ParseNumber(arguments[2], 0xFFFFFFFFu, number)) {
                    Fail(where + "an entry value is a 32-bit number");
                    return Statement::kFailed;
                }
                entry.fValue = static_cast<uint32_t>(number);
            }
            manifest.fEntries.push_back(entry);
        } else {
            return Statement::kUnknown;
        }
        return Statement::kDone;
    };
    if (!packtool::ReadManifestLines(path, manifest.fCommon, statement)) {
        return false;
    }
    if (!haveKind) {
        return Fail(path.string() + ": the manifest names no kind");
    }
    if (!packtool::CheckEntryCount(path, manifest.fEntries.size(), "entries")) {
        return false;
    }
    if (!manifest.fNamed) {
        for (const PackEntry& entry : manifest.fEntries) {
            if (!entry.fName.empty() || entry.fValue != 0) {
                return Fail(path.string() + ": entries have no names or values without named subfiles");
            }
        }
    }
    return true;
}

template <class Base>
bool Pack(const Manifest& manifest, const std::string& header, const fs::path& output) {
    PackFile<Base> file(manifest.fKind, header);
    if (!packtool::CreateOutput(file, output, manifest.fEntries.size(), manifest.fCommon)) {
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < manifest.fEntries.size() && ok; ++i) {
        const PackEntry& entry = manifest.fEntries[i];
        std::string bytes;
        if (!ReadWholeFile(entry.fPath, bytes)) {
            ok = Fail(entry.fPath + ": cannot be read");
            break;
        }
        const auto index = static_cast<int32_t>(i);
        ok = packtool::WriteEntry(file, index, {{bytes.data(), bytes.size()}}, output);
        if constexpr (std::is_base_of_v<MMResourceFileWithNamedSubfiles, Base>) {
            ok = ok && file.SetSubfileName(index, entry.fName.c_str()) && file.SetSubfileValue(index, entry.fValue);
            if (!ok && AFErrorState::NoErrorPending()) {
                file.ReportError(kMMStepBadWrite);
            }
        }
    }
    return packtool::FinishOutput(file, ok, manifest.fCommon, output);
}

} // namespace

int main(int argc, char** argv) {
    Manifest manifest;
    std::string header;
    const auto read = [&](const fs::path& path) {
        if (!ReadManifest(path, manifest)) {
            return false;
        }
        if (!manifest.fHeaderPath.empty() && !ReadWholeFile(manifest.fHeaderPath, header)) {
            return Fail(manifest.fHeaderPath + ": cannot be read");
        }
        return true;
    };
    const auto pack = [&](const fs::path& output) {
        return manifest.fNamed ? Pack<MMResourceFileWithNamedSubfiles>(manifest, header, output)
                               : Pack<MMGenericResourceFile>(manifest, header, output);
    };
    return packtool::RunTool(argc, argv, "zuro-pack", read, pack);
}
