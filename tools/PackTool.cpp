/*
 * Holds the steps that command-line packers share. RunTool checks the arguments, passes the
 * manifest to the tool's read callback and then the absolute output path to its pack callback. An
 * output file goes through CreateOutput, WriteEntry for its entries and FinishOutput, with the
 * stream's position giving the next entry's offset. Failures travel as false returns: the message
 * is either printed at once through Fail or left pending in AFErrorState until FinishOutput prints
 * it. ReadNetpbm stands apart from that path and loads a whole PGM or PPM image into memory.
 */
#include "tools/PackTool.h"

#include "foundation/AFErrorState.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace packtool {

namespace {

const char* gToolName = "pack";

} // namespace

void SetToolName(const char* name) {
    // Only the pointer is kept, so the text must outlive every later message.
    gToolName = name;
}

bool Fail(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", gToolName, message.c_str());
    return false;
}

bool ParseNumber(const std::string& token, uint64_t max, uint64_t& value) {
    // strtoull would accept a sign and wrap a negative number round to a huge positive one, so
    // signs are refused before it runs.
    if (token.empty() || token[0] == '-' || token[0] == '+') {
        return false;
    }
    // strtoull reports overflow only through errno and never clears it, so a stale value from an
    // earlier call has to be wiped first.
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(token.c_str(), &end, 0);
    // The end pointer must have reached the terminator, so "12x" is refused instead of being read
    // as 12. value is written only on success.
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
    // eof is normal here; only a low-level read error sets bad and makes the result false.
    return !in.bad();
}

bool ReadManifestLines(const fs::path& path, CommonManifest& common, const StatementReader& reader) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Fail(path.string() + ": cannot be read");
    }
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // The stream is binary, so a CR LF ending leaves its CR on the line. It would otherwise
        // reach the tool's reader inside the whole line.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::string where = path.string() + ":" + std::to_string(lineNumber) + ": ";
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword) || keyword[0] == '#') {
            continue;
        }
        // Splitting at blanks loses the spacing, which is why the reader also gets the untouched
        // line.
        std::vector<std::string> arguments;
        for (std::string word; words >> word;) {
            arguments.push_back(word);
        }
        uint64_t number = 0;
        // The common statements may stand anywhere, and a repeated one overwrites the earlier
        // values. They are matched before the reader is asked, so a tool cannot give these
        // keywords a meaning of its own.
        if (keyword == "file-number") {
            if (arguments.size() != 1 || !ParseNumber(arguments[0], 0xFFFF, number)) {
                return Fail(where + "file-number takes one number from 0 to 65535");
            }
            common.fFileNumber = static_cast<uint16_t>(number);
        } else if (keyword == "time-stamps") {
            uint64_t second = 0;
            if (arguments.size() != 2 || !ParseNumber(arguments[0], 0xFFFFFFFFu, number) ||
                !ParseNumber(arguments[1], 0xFFFFFFFFu, second)) {
                return Fail(where + "time-stamps takes two 32-bit numbers");
            }
            common.fFirstStamp = static_cast<uint32_t>(number);
            common.fSecondStamp = static_cast<uint32_t>(second);
        } else {
            const Statement result = reader(keyword, arguments, line, where);
            // The reader has printed its own message for kFailed; a second one here would only
            // repeat it.
            if (result == Statement::kFailed) {
                return false;
            }
            if (result == Statement::kUnknown) {
                return Fail(where + "unknown statement '" + keyword + "'");
            }
        }
    }
    return true;
}

bool CheckEntryCount(const fs::path& path, size_t count, const char* what) {
    if (count > 0xFFFF) {
        return Fail(path.string() + ": a file holds at most 65535 " + what);
    }
    return true;
}

bool FailWithPendingError(const fs::path& output) {
    const int32_t code = AFErrorState::Code();
    // The code's name may be null, and then the number is printed instead. The system's text is
    // added only when a system error number was recorded with the failure.
    const char* name = AFErrorCodeName(code);
    std::string message = output.string() + ": " + (name != nullptr ? name : "error " + std::to_string(code));
    if (AFErrorState::SystemErrorNumber() != 0) {
        message += std::string(" (") + AFErrorState::SystemText() + ")";
    }
    return Fail(message);
}

namespace {

// The absolute path of the output file named on the command line.
bool OutputPath(const char* argument, fs::path& output) {
    std::error_code error;
    output = fs::absolute(argument, error);
    if (error) {
        return Fail(std::string(argument) + ": " + error.message());
    }
    return true;
}

// The stream's position as the offset of an entry of size bytes; false (after
// a message) when the file would grow beyond 2 GB, as offsets are 32-bit.
bool NextEntryOffset(MMGenericResourceFile& file, size_t size, const fs::path& output, uint32_t& offset) {
    const int32_t at = file.Stream().Tell();
    // The subtraction keeps the test itself from overflowing: with the stream at 2147483000,
    // INT32_MAX - at leaves 647 bytes, so an entry of 648 is refused. A negative position counts
    // as a failure too.
    if (at < 0 || size > static_cast<size_t>(INT32_MAX - at)) {
        return Fail(output.string() + ": the file would grow beyond 2 GB");
    }
    offset = static_cast<uint32_t>(at);
    return true;
}

} // namespace

int RunTool(int argc, char** argv, const char* name, const std::function<bool(const fs::path&)>& read,
            const std::function<bool(const fs::path&)>& pack, const char* help) {
    if (help != nullptr && argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(help, stdout);
        return 0;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <manifest> <output file>\n", name);
        return 2;
    }
    // The name has to be set before read runs, since read may already print messages through Fail.
    SetToolName(name);
    if (!read(argv[1])) {
        return 1;
    }
    fs::path output;
    if (!OutputPath(argv[2], output)) {
        return 1;
    }
    return pack(output) ? 0 : 1;
}

bool CreateOutput(MMGenericResourceFile& file, const fs::path& output, size_t count, const CommonManifest& common) {
    // The folder and the file name go to the writer separately, so output needs a parent path;
    // RunTool supplies one by making the path absolute.
    UUDirectory directory((output.parent_path().string() + "/").c_str());
    const std::string name = output.filename().string();
    if (!directory.IsSet()) {
        return Fail(output.string() + ": the folder cannot be used");
    }
    if (!file.Create(directory, name.c_str(), static_cast<int32_t>(count), common.fFileNumber)) {
        return FailWithPendingError(output);
    }
    return true;
}

bool WriteEntry(MMGenericResourceFile& file, int32_t index, std::initializer_list<Piece> pieces,
                const fs::path& output) {
    // The whole entry is measured before its offset is stored, so an entry that does not fit
    // leaves neither an offset nor a partial write behind.
    size_t size = 0;
    for (const Piece& piece : pieces) {
        size += piece.fSize;
    }
    uint32_t offset = 0;
    if (!NextEntryOffset(file, size, output, offset)) {
        return false;
    }
    bool ok = file.SetEntryOffset(index, offset);
    for (const Piece& piece : pieces) {
        // After the first failure ok skips the remaining pieces. The narrowing to int32_t loses
        // nothing, because NextEntryOffset has limited the sum of the sizes to INT32_MAX.
        ok = ok && file.Stream().WriteBytes(piece.fBytes, static_cast<int32_t>(piece.fSize));
    }
    // FinishOutput prints a message only for a pending error, so a step that failed silently is
    // given one here.
    if (!ok && AFErrorState::NoErrorPending()) {
        file.ReportError(kMMStepBadWrite);
    }
    return ok;
}

bool FinishOutput(MMGenericResourceFile& file, bool ok, const CommonManifest& common, const fs::path& output) {
    // The short circuit means that nothing more is written once a step has failed.
    ok = ok && file.SetEndOffset() && file.SetFirstTimeStamp(common.fFirstStamp) &&
         file.SetSecondTimeStamp(common.fSecondStamp);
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

// --- Netpbm images ----------------------------------------------------------------

namespace {

// Reads the header numbers and samples of a netpbm file.
class NetpbmReader {
public:
    // The reader keeps a reference, so bytes must outlive it.
    explicit NetpbmReader(const std::string& bytes) : fBytes(bytes) {}

    // The next decimal number, skipping blanks and '#' comments.
    bool Number(uint32_t& value) {
        // Blanks and comments may alternate, so the loop goes round again after each comment until
        // something else follows.
        for (;;) {
            while (fAt < fBytes.size() && std::isspace(static_cast<unsigned char>(fBytes[fAt]))) ++fAt;
            if (fAt < fBytes.size() && fBytes[fAt] == '#') {
                while (fAt < fBytes.size() && fBytes[fAt] != '\n') ++fAt;
                continue;
            }
            break;
        }
        uint64_t number = 0;
        const size_t start = fAt;
        while (fAt < fBytes.size() && std::isdigit(static_cast<unsigned char>(fBytes[fAt]))) {
            number = number * 10 + static_cast<uint64_t>(fBytes[fAt] - '0');
            // Tested after each digit, number is at most 0xFFFFFFFF before the next multiplication
            // by ten and so cannot overflow its 64 bits.
            if (number > 0xFFFFFFFFu) return false;
            ++fAt;
        }
        value = static_cast<uint32_t>(number);
        return fAt > start;
    }
    // The raw samples start after exactly one blank behind the header.
    bool Raw(size_t n, std::vector<uint8_t>& samples) {
        // Skipping more than one blank would be wrong: the first sample may itself have the value
        // of a blank, such as 10 or 32.
        if (fAt >= fBytes.size() || !std::isspace(static_cast<unsigned char>(fBytes[fAt]))) return false;
        ++fAt;
        if (fBytes.size() - fAt < n) return false;
        samples.assign(fBytes.begin() + static_cast<long>(fAt), fBytes.begin() + static_cast<long>(fAt + n));
        fAt += n;
        return true;
    }

private:
    const std::string& fBytes;
    // Starts behind the two characters of the magic number.
    size_t fAt = 2;
};

} // namespace

bool ReadNetpbm(const std::string& path, NetpbmImage& image, int32_t maxSide) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) {
        return Fail(path + ": cannot be read");
    }
    if (bytes.size() < 2 || bytes[0] != 'P' || std::strchr("2356", bytes[1]) == nullptr) {
        return Fail(path + ": not a PGM or PPM image (P2, P3, P5 or P6)");
    }
    const bool colour = bytes[1] == '3' || bytes[1] == '6';
    const bool raw = bytes[1] == '5' || bytes[1] == '6';
    NetpbmReader reader(bytes);
    uint32_t width = 0, height = 0, maxval = 0;
    if (!reader.Number(width) || !reader.Number(height) || !reader.Number(maxval)) {
        return Fail(path + ": the header needs a width, a height and a maximum value");
    }
    // Checked before the sample count is computed, so a damaged header cannot ask for a huge
    // buffer. maxSide must be positive for the casts.
    if (width < 1 || height < 1 || width > static_cast<uint32_t>(maxSide) || height > static_cast<uint32_t>(maxSide)) {
        return Fail(path + ": width and height are 1 to " + std::to_string(maxSide));
    }
    if (maxval < 1 || maxval > 255) {
        return Fail(path + ": the maximum value is 1 to 255");
    }
    const size_t channels = colour ? 3 : 1;
    // A 4 by 2 pixel map gives 4 * 2 * 3 = 24 samples. Widening the first factor makes the whole
    // product size_t arithmetic.
    const size_t count = size_t{width} * height * channels;
    std::vector<uint8_t> samples;
    if (raw) {
        if (!reader.Raw(count, samples)) {
            return Fail(path + ": the samples end early");
        }
    } else {
        samples.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            uint32_t sample = 0;
            if (!reader.Number(sample)) {
                return Fail(path + ": the samples end early");
            }
            samples.push_back(static_cast<uint8_t>(sample));
        }
    }
    for (const uint8_t sample : samples) {
        if (sample > maxval) {
            return Fail(path + ": a sample is above the maximum value");
        }
    }
    // image is touched only here, after every check, so a failed read leaves the caller's image as
    // it was.
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.channels = static_cast<int32_t>(channels);
    image.samples = std::move(samples);
    return true;
}

} // namespace packtool
