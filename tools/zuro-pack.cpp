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

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct PackEntry {
    std::string fPath;
    std::string fName;
    uint32_t fValue = 0;
};

struct Manifest {
    std::string fKind;
    uint16_t fFileNumber = 0;
    uint32_t fFirstStamp = 0;
    uint32_t fSecondStamp = 0;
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

bool Fail(const std::string& message) {
    std::fprintf(stderr, "zuro-pack: %s\n", message.c_str());
    return false;
}

bool ParseNumber(const std::string& token, uint64_t max, uint64_t& value) {
    if (token.empty() || token[0] == '-' || token[0] == '+') {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(token.c_str(), &end, 0);
    if (errno != 0 || end == nullptr || *end != '\0' || parsed > max) {
        return false;
    }
    value = parsed;
    return true;
}

bool ReadWholeFile(const fs::path& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream content;
    content << in.rdbuf();
    bytes = content.str();
    return !in.bad();
}

bool ReadManifest(const fs::path& path, Manifest& manifest) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Fail(path.string() + ": cannot be read");
    }
    const fs::path base = path.parent_path();
    std::string line;
    int lineNumber = 0;
    bool haveKind = false;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string where = path.string() + ":" + std::to_string(lineNumber) + ": ";
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#') {
            continue;
        }
        std::vector<std::string> arguments;
        for (std::string word; words >> word;) {
            arguments.push_back(word);
        }
        uint64_t number = 0;
        if (keyword == "kind") {
            const size_t start = line.find_first_not_of(" \t", line.find("kind") + 4);
            const size_t end = line.find_last_not_of(" \t");
            manifest.fKind = start == std::string::npos ? "" : line.substr(start, end - start + 1);
            if (manifest.fKind.empty() || manifest.fKind.size() >= static_cast<size_t>(kMMKindNameSize)) {
                return Fail(where + "a kind name has 1 to 15 bytes");
            }
            haveKind = true;
        } else if (keyword == "file-number") {
            if (arguments.size() != 1 || !ParseNumber(arguments[0], 0xFFFF, number)) {
                return Fail(where + "file-number takes one number from 0 to 65535");
            }
            manifest.fFileNumber = static_cast<uint16_t>(number);
        } else if (keyword == "time-stamps") {
            uint64_t second = 0;
            if (arguments.size() != 2 || !ParseNumber(arguments[0], 0xFFFFFFFFu, number) ||
                !ParseNumber(arguments[1], 0xFFFFFFFFu, second)) {
                return Fail(where + "time-stamps takes two 32-bit numbers");
            }
            manifest.fFirstStamp = static_cast<uint32_t>(number);
            manifest.fSecondStamp = static_cast<uint32_t>(second);
        } else if (keyword == "subfiles") {
            if (arguments.size() != 1 || (arguments[0] != "named" && arguments[0] != "none")) {
                return Fail(where + "subfiles is named or none");
            }
            manifest.fNamed = arguments[0] == "named";
        } else if (keyword == "header") {
            if (arguments.size() != 1) {
                return Fail(where + "header takes one file");
            }
            manifest.fHeaderPath = (base / arguments[0]).string();
        } else if (keyword == "entry") {
            if (arguments.empty() || arguments.size() > 3) {
                return Fail(where + "entry takes a file, then optionally a name and a value");
            }
            PackEntry entry;
            entry.fPath = (base / arguments[0]).string();
            if (arguments.size() > 1) {
                entry.fName = arguments[1];
                if (entry.fName.size() >= static_cast<size_t>(kMMSubfileNameSize)) {
                    return Fail(where + "an entry name has at most 31 bytes");
                }
            }
            if (arguments.size() > 2) {
                if (!ParseNumber(arguments[2], 0xFFFFFFFFu, number)) {
                    return Fail(where + "an entry value is a 32-bit number");
                }
                entry.fValue = static_cast<uint32_t>(number);
            }
            manifest.fEntries.push_back(entry);
        } else {
            return Fail(where + "unknown statement '" + keyword + "'");
        }
    }
    if (!haveKind) {
        return Fail(path.string() + ": the manifest names no kind");
    }
    if (manifest.fEntries.size() > 0xFFFF) {
        return Fail(path.string() + ": a file holds at most 65535 entries");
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

// Reports the pending error of a failed write step.
bool FailWithPendingError(const fs::path& output) {
    const int32_t code = AFErrorState::Code();
    const char* name = AFErrorCodeName(code);
    std::string message = output.string() + ": " + (name != nullptr ? name : "error " + std::to_string(code));
    if (AFErrorState::SystemErrorNumber() != 0) {
        message += std::string(" (") + AFErrorState::SystemText() + ")";
    }
    return Fail(message);
}

template <class Base>
bool Pack(const Manifest& manifest, const std::string& header, const fs::path& output) {
    UUDirectory directory((output.parent_path().string() + "/").c_str());
    const std::string name = output.filename().string();
    if (!directory.IsSet()) {
        return Fail(output.string() + ": the folder cannot be used");
    }
    PackFile<Base> file(manifest.fKind, header);
    if (!file.Create(directory, name.c_str(), static_cast<int32_t>(manifest.fEntries.size()), manifest.fFileNumber)) {
        return FailWithPendingError(output);
    }
    bool ok = true;
    for (size_t i = 0; i < manifest.fEntries.size() && ok; ++i) {
        const PackEntry& entry = manifest.fEntries[i];
        std::string bytes;
        if (!ReadWholeFile(entry.fPath, bytes)) {
            ok = Fail(entry.fPath + ": cannot be read");
            break;
        }
        const int32_t offset = file.Stream().Tell();
        // Offsets are 32-bit and the engine's files stay below 2 GB.
        if (offset < 0 || bytes.size() > static_cast<size_t>(INT32_MAX - offset)) {
            ok = Fail(output.string() + ": the file would grow beyond 2 GB");
            break;
        }
        const auto index = static_cast<int32_t>(i);
        ok = file.SetEntryOffset(index, static_cast<uint32_t>(offset)) &&
             file.Stream().WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
        if constexpr (std::is_base_of_v<MMResourceFileWithNamedSubfiles, Base>) {
            ok = ok && file.SetSubfileName(index, entry.fName.c_str()) && file.SetSubfileValue(index, entry.fValue);
        }
        if (!ok && AFErrorState::NoErrorPending()) {
            file.ReportError(kMMStepBadWrite);
        }
    }
    ok = ok && file.SetEndOffset() && file.SetFirstTimeStamp(manifest.fFirstStamp) &&
         file.SetSecondTimeStamp(manifest.fSecondStamp);
    if (!ok) {
        // Nothing half-written stays behind.
        const bool reported = AFErrorState::IsErrorPending();
        file.FreeTables(true, true);
        return reported ? FailWithPendingError(output) : false;
    }
    if (!file.CloseWithChecksum(true)) {
        return FailWithPendingError(output);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zuro-pack <manifest> <output file>\n");
        return 2;
    }
    Manifest manifest;
    if (!ReadManifest(argv[1], manifest)) {
        return 1;
    }
    std::string header;
    if (!manifest.fHeaderPath.empty() && !ReadWholeFile(manifest.fHeaderPath, header)) {
        Fail(manifest.fHeaderPath + ": cannot be read");
        return 1;
    }
    std::error_code error;
    const fs::path output = fs::absolute(argv[2], error);
    if (error) {
        Fail(std::string(argv[2]) + ": " + error.message());
        return 1;
    }
    const bool packed = manifest.fNamed ? Pack<MMResourceFileWithNamedSubfiles>(manifest, header, output)
                                        : Pack<MMGenericResourceFile>(manifest, header, output);
    return packed ? 0 : 1;
}
