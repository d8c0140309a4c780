// clipart-pack: builds the blob file of a content pack's clip art from a list
// of pieces and a folder of SVG pictures: each picture is converted into a
// vector clip-art drawing (SvgClipArt.h) and stored as one blob, named as the
// list names it, through the engine's own writing code (MMBlobFile.h).
//
//   clipart-pack <list> <art folder> <output file>
//   clipart-pack --help
//
// The list holds one piece a line; blank lines and lines whose first
// non-blank character is '#' are skipped:
//
//   <blob id> <name> <source>
//
// The blob id is the resource id under which the engine finds the piece:
// the file number in the high 16 bits (the same for every piece: it becomes
// the output's file number) and the entry's index, the piece's place in the
// list from 0, in the low 16 bits. Names are letters and digits, at most 31,
// each used once; the source is an SVG file's path below the art folder, or,
// written "./<path>", our own picture's path below the list's folder. Our
// own pictures may place pictures of the art folder (data-art, see
// SvgClipArt.h) and draw several layers (data-layer).
//
// A piece that cannot be converted stops the tool with a message naming the
// list line, the piece and the reason; nothing is written then. The same list
// and pictures always give the same bytes ("II" file, time stamps 0).

#include "engine/MMBlobFile.h"
#include "foundation/MMResourceFile.h"
#include "tools/ClipArtWriter.h"
#include "tools/PackTool.h"
#include "tools/SvgClipArt.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

using packtool::Fail;

namespace {

constexpr const char kHelp[] =
    "usage: clipart-pack <list> <art folder> <output file>\n"
    "\n"
    "Converts the SVG pictures a list names into vector clip art and writes\n"
    "them as the blobs of one blob file (ZURO Blobs).\n"
    "\n"
    "List lines ('#' starts a comment line):\n"
    "  <blob id> <name> <source svg below the art folder>\n"
    "  <blob id> <name> ./<source svg below the list's folder>\n"
    "The blob id is (file number << 16) + the piece's index in the list.\n";

struct Piece {
    int32_t fID = 0;
    std::string fName;
    std::string fSource;
    std::string fWhere;
};

bool IsPlainName(const std::string& name) {
    if (name.empty() || name.size() >= static_cast<size_t>(kMMSubfileNameSize)) return false;
    for (const char c : name) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) return false;
    }
    return true;
}

// A source path that stays below the art folder.
bool IsInsideFolder(const std::string& source) {
    const fs::path path(source);
    if (path.is_absolute() || path.empty()) return false;
    for (const fs::path& part : path) {
        if (part == "..") return false;
    }
    return true;
}

bool ReadList(const fs::path& path, std::vector<Piece>& pieces, uint16_t& fileNumber) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(path.string() + ": cannot be read");
    std::set<std::string> names;
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = path.string() + ":" + std::to_string(lineNumber) + ": ";
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        if (fields.empty() || fields[0][0] == '#') continue;
        if (fields.size() != 3) return Fail(where + "a piece is \"<blob id> <name> <source>\"");
        uint64_t id = 0;
        if (!packtool::ParseNumber(fields[0], 0xFFFFFFFFu, id)) return Fail(where + "bad blob id " + fields[0]);
        Piece piece{static_cast<int32_t>(static_cast<uint32_t>(id)), fields[1], fields[2], where};
        const auto index = static_cast<uint32_t>(pieces.size());
        if (pieces.empty()) fileNumber = static_cast<uint16_t>(id >> 16);
        if (index > 0x7FFF || id != (static_cast<uint64_t>(fileNumber) << 16 | index)) {
            char expected[16];
            std::snprintf(expected, sizeof expected, "0x%08X", (static_cast<unsigned>(fileNumber) << 16) | index);
            return Fail(where + "blob id " + fields[0] + " is not " + expected +
                        " (the file number of the first piece, this piece's index)");
        }
        if (!IsPlainName(piece.fName)) return Fail(where + "a name is 1 to 31 letters and digits: " + piece.fName);
        if (!names.insert(piece.fName).second) return Fail(where + "the name " + piece.fName + " is used twice");
        if (!IsInsideFolder(piece.fSource)) return Fail(where + "the source must lie below the art folder");
        pieces.push_back(piece);
    }
    if (pieces.empty()) return Fail(path.string() + ": lists no piece");
    return true;
}

// Sources written "./<path>" lie below the list's folder, all others below
// the art folder.
fs::path SourcePath(const std::string& source, const fs::path& artFolder, const fs::path& listFolder) {
    if (source.rfind("./", 0) == 0) return listFolder / source.substr(2);
    return artFolder / source;
}

bool Pack(const std::vector<Piece>& pieces, uint16_t fileNumber, const fs::path& artFolder,
          const fs::path& listFolder, const fs::path& output) {
    // Pictures placed into our own pictures come from the art folder.
    const SvgPieceReader artPieces = [&artFolder](const std::string& name, std::string& svg, std::string& why) {
        if (!IsInsideFolder(name)) {
            why = "a placed picture must lie below the art folder";
            return false;
        }
        if (!packtool::ReadWholeFile(artFolder / name, svg)) {
            why = (artFolder / name).string() + " cannot be read";
            return false;
        }
        return true;
    };
    // Every piece is converted before the file is made, so a refused piece
    // leaves no output behind.
    std::vector<std::string> blobs;
    for (const Piece& piece : pieces) {
        const fs::path source = SourcePath(piece.fSource, artFolder, listFolder);
        std::string svg;
        if (!packtool::ReadWholeFile(source, svg)) {
            return Fail(piece.fWhere + piece.fName + ": " + source.string() + " cannot be read");
        }
        ClipArtWriter writer;
        std::string error;
        const SvgPictureKind kind =
            piece.fSource.rfind("./", 0) == 0 ? SvgPictureKind::kOwnArt : SvgPictureKind::kArtSet;
        if (!ConvertSvgToClipArt(svg, artPieces, kind, writer, error)) {
            return Fail(piece.fWhere + piece.fName + " (" + source.string() + ") cannot be converted: " + error);
        }
        blobs.push_back(writer.Bytes(ClipArtWriter::ByteOrder::kIntel));
    }
    packtool::CommonManifest common;
    common.fFileNumber = fileNumber;
    MMBlobResourceFile file;
    if (!packtool::CreateOutput(file, output, pieces.size(), common)) return false;
    bool ok = file.SetBlobSizes(0, 0);
    for (size_t i = 0; i < pieces.size() && ok; ++i) {
        const auto index = static_cast<int32_t>(i);
        ok = file.SetSubfileName(index, pieces[i].fName.c_str()) && file.SetSubfileValue(index, 0) &&
             packtool::WriteEntry(file, index, {{blobs[i].data(), blobs[i].size()}}, output);
    }
    return packtool::FinishOutput(file, ok, common, output);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (argc != 4) {
        std::fputs("usage: clipart-pack <list> <art folder> <output file>\n", stderr);
        return 2;
    }
    packtool::SetToolName("clipart-pack");
    std::error_code error;
    const fs::path output = fs::absolute(argv[3], error);
    if (error) {
        Fail(std::string(argv[3]) + ": " + error.message());
        return 1;
    }
    // A failed run leaves no file, not even the one of an earlier run, so a
    // build never goes on with stale art.
    fs::remove(output, error);
    std::vector<Piece> pieces;
    uint16_t fileNumber = 0;
    if (!ReadList(argv[1], pieces, fileNumber)) return 1;
    return Pack(pieces, fileNumber, argv[2], fs::path(argv[1]).parent_path(), output) ? 0 : 1;
}
