#pragma once

// The part the packing tools (zuro-pack, picture-pack, sound-pack,
// script-pack, blob-pack) share: the main with its help text,
// messages, number parsing, whole-file reading, the manifest's line reading
// with its common statements (file-number, time-stamps), and the creating and
// finishing of the output file through the engine's resource-file writer.
// Single-threaded command-line code; the caller owns every file object and
// manifest it passes in.

#include "foundation/MMResourceFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace packtool {

// The program name that starts every message ("zuro-pack"); set once by main.
void SetToolName(const char* name);

// Prints "<tool>: <message>" to stderr. Returns false.
bool Fail(const std::string& message);

// A decimal or 0x hexadecimal number from 0 to max, the whole token.
bool ParseNumber(const std::string& token, uint64_t max, uint64_t& value);

// The bytes of a file; false when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& bytes);

// The statements every manifest takes.
struct CommonManifest {
    uint16_t fFileNumber = 0;
    uint32_t fFirstStamp = 0;
    uint32_t fSecondStamp = 0;
};

// What a tool's statement reader made of one statement.
enum class Statement { kDone, kUnknown, kFailed };

// One statement of the tool's own: its keyword, its blank-separated
// arguments, the whole line (CR removed), and "<manifest>:<line>: " for
// messages. kFailed after a message of its own.
using StatementReader = std::function<Statement(const std::string& keyword, const std::vector<std::string>& arguments,
                                                const std::string& line, const std::string& where)>;

// Reads the manifest one statement a line, skipping blank lines and lines
// whose first non-blank character is '#'; file-number and time-stamps go to
// common, every other statement to reader. False after a message.
bool ReadManifestLines(const std::filesystem::path& path, CommonManifest& common, const StatementReader& reader);

// False after "<manifest>: a file holds at most 65535 <what>" when the
// manifest names more entries than a file's 16-bit entry count holds.
bool CheckEntryCount(const std::filesystem::path& path, size_t count, const char* what);

// Reports the pending error of a failed write step. Returns false.
bool FailWithPendingError(const std::filesystem::path& output);

// The tool's main for "<tool> <manifest> <output file>": names the tool for
// messages, then reads the manifest and packs it into the output's absolute
// path. 0 when packed, 1 after a failure, 2 for wrong arguments. A tool with
// a help text prints it for "<tool> --help" and returns 0.
int RunTool(int argc, char** argv, const char* name, const std::function<bool(const std::filesystem::path&)>& read,
            const std::function<bool(const std::filesystem::path&)>& pack, const char* help = nullptr);

// Creates output for count entries of the manifest's file number.
bool CreateOutput(MMGenericResourceFile& file, const std::filesystem::path& output, size_t count,
                  const CommonManifest& common);

// One piece of an entry's bytes.
struct Piece {
    const void* fBytes;
    size_t fSize;
};

// Appends entry index at the end of the stream: stores its offset, then
// writes its pieces in order. False after a message when the file would grow
// beyond 2 GB, as offsets are 32-bit. A failing step records its error (a bad write
// when the step recorded none).
bool WriteEntry(MMGenericResourceFile& file, int32_t index, std::initializer_list<Piece> pieces,
                const std::filesystem::path& output);

// Ends a file whose entries were written (ok false: a step failed): stores
// the end offset and the time stamps and closes it with its checksum. On
// failure nothing half-written stays behind.
bool FinishOutput(MMGenericResourceFile& file, bool ok, const CommonManifest& common,
                  const std::filesystem::path& output);

// A netpbm image: grey maps (P2, P5) one sample a pixel, pixel maps (P3, P6)
// three (red, green, blue); rows top first, unpadded.
struct NetpbmImage {
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0;
    std::vector<uint8_t> samples;
};
// Reads a plain or raw netpbm image whose maximum value is 1 to 255 and
// whose sides are 1 to maxSide; false after a message naming the file.
bool ReadNetpbm(const std::string& path, NetpbmImage& image, int32_t maxSide);

} // namespace packtool
