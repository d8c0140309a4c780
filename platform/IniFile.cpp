/*
 * Reads and changes settings by treating a file as a list of text lines. Nothing is cached between
 * calls: ReadWhole loads the bytes, IniText::Parse splits them, and Find or Set judges the lines
 * through Classify. A write goes on through Join and ReplaceWhole and holds one process-wide lock
 * from the read to the rename. Paths stay in the code page until ToUtf8 prepares them for the
 * system calls.
 */
#include "platform/IniFile.h"

#include "platform/CodePage.h"
#include "platform/Folders.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace plat {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// --- Names ----------------------------------------------------------------------

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The result points into the caller's text and must not outlive it. Text of blanks alone gives an
// empty view, because the second loop stops at first.
std::string_view Trim(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) {
        ++first;
    }
    size_t last = text.size();
    while (last > first && IsBlank(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Equal without regard to the case of ASCII letters; the two bytes of a
// double-byte character compare exactly (a trail byte may look like a letter).
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    size_t i = 0;
    while (i < a.size()) {
        // A lead byte that ends the name has no partner and is compared as a single byte, which
        // keeps i + 1 in range for both names.
        if (IsLeadByte(static_cast<uint8_t>(a[i])) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) {
                return false;
            }
            i += 2;
        } else {
            if (FoldAscii(a[i]) != FoldAscii(b[i])) {
                return false;
            }
            ++i;
        }
    }
    return true;
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// --- Lines ----------------------------------------------------------------------

enum class LineKind {
    kBlank,
    kComment,
    kSection,    // name: the section's name
    kBadSection, // a header without its ']'
    kEntry,      // name: the key; value: the raw value; valueStart: where it begins
    kDamaged,
};

// The views point into the line handed to Classify and hold only while that line is unchanged.
struct LineParts {
    LineKind kind = LineKind::kBlank;
    std::string_view name;
    std::string_view value;
    size_t valueStart = 0; // offset in the line where the value's text begins
};

// Comments and headers are recognised by their first character before '=' is looked for, so ";
// a=1" is a comment and "[a=b]" a header. The line " key = 5" gives the name "key", the value " 5"
// and valueStart 7.
LineParts Classify(std::string_view line) {
    LineParts parts;
    const std::string_view text = Trim(line);
    if (text.empty()) {
        parts.kind = LineKind::kBlank;
        return parts;
    }
    if (text[0] == ';' || text[0] == '#') {
        parts.kind = LineKind::kComment;
        return parts;
    }
    if (text[0] == '[') {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) {
            parts.kind = LineKind::kBadSection;
            return parts;
        }
        parts.kind = LineKind::kSection;
        parts.name = Trim(text.substr(1, close - 1));
        return parts;
    }
    // The untrimmed line is searched because valueStart must be an offset into the stored line,
    // where Set cuts. The first '=' splits, so "a=b=c" is key "a" with value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        parts.kind = LineKind::kDamaged;
        return parts;
    }
    parts.name = Trim(line.substr(0, equals));
    if (parts.name.empty()) {
        parts.kind = LineKind::kDamaged;
        return parts;
    }
    parts.kind = LineKind::kEntry;
    parts.value = line.substr(equals + 1);
    // A new value goes behind the blanks that follow the '=', so "key = 5"
    // becomes "key = 7".
    parts.valueStart = equals + 1;
    while (parts.valueStart < line.size() && IsBlank(line[parts.valueStart])) {
        ++parts.valueStart;
    }
    return parts;
}

// The value as read: trimmed, then one pair of matching quotes removed.
std::string ReadValue(std::string_view raw) {
    std::string_view value = Trim(raw);
    // The length test keeps a lone quote, which is its own front and back, from counting as a
    // pair. Blanks inside the quotes survive, as trimming came first.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

// The file split into lines (without their line ends).
struct IniText {
    std::vector<std::string> fLines;
    bool fByteOrderMark = false;
    // Taken from the first line alone and used by Join for every line, so a file with mixed line
    // ends comes out uniform.
    const char* fLineEnd = "\n";

    void Parse(std::string_view text) {
        if (text.substr(0, 3) == kByteOrderMark) {
            fByteOrderMark = true;
            text.remove_prefix(3);
        }
        bool first = true;
        while (!text.empty()) {
            const size_t end = text.find('\n');
            // Without another '\n', end is npos and the rest of the text is the last line. Text
            // that ends in '\n' adds no empty line after it.
            std::string_view line = text.substr(0, end);
            if (end != std::string_view::npos) {
                if (!line.empty() && line.back() == '\r') {
                    line.remove_suffix(1);
                    if (first) {
                        fLineEnd = "\r\n";
                    }
                }
                first = false;
                text.remove_prefix(end + 1);
            } else {
                text = std::string_view();
            }
            fLines.emplace_back(line);
        }
    }

    // The last line gets a line end too, even if the file that was read had none there.
    std::string Join() const {
        std::string text;
        if (fByteOrderMark) {
            text += kByteOrderMark;
        }
        for (const std::string& line : fLines) {
            text += line;
            text += fLineEnd;
        }
        return text;
    }

    // The first entry of the key in any section of that name, top to
    // bottom: true and the value as read.
    bool Find(std::string_view section, std::string_view key, std::string& value) const {
        bool inSection = false;
        for (const std::string& line : fLines) {
            const LineParts parts = Classify(line);
            if (parts.kind == LineKind::kSection || parts.kind == LineKind::kBadSection) {
                inSection = parts.kind == LineKind::kSection && SameName(parts.name, section);
            } else if (parts.kind == LineKind::kEntry && inSection && SameName(parts.name, key)) {
                value = ReadValue(parts.value);
                return true;
            }
        }
        return false;
    }

    // The entry Find would read gets the new value behind its '='; without
    // one, a new entry goes behind the last entry (or the header) of the
    // first section of that name, or a new section at the end.
    void Set(std::string_view section, std::string_view key, std::string_view value) {
        constexpr size_t kNone = SIZE_MAX;
        size_t firstHeader = kNone;
        size_t insertAfter = kNone;
        bool inSection = false;
        bool inFirst = false;
        for (size_t i = 0; i < fLines.size(); ++i) {
            const LineParts parts = Classify(fLines[i]);
            if (parts.kind == LineKind::kSection || parts.kind == LineKind::kBadSection) {
                inSection = parts.kind == LineKind::kSection && SameName(parts.name, section);
                // True for one section at most, as firstHeader is set right below. Later sections
                // of that name are still searched for the key but do not move the insertion point.
                inFirst = inSection && firstHeader == kNone;
                if (inFirst) {
                    firstHeader = i;
                    insertAfter = i;
                }
            } else if (parts.kind == LineKind::kEntry && inSection) {
                if (SameName(parts.name, key)) {
                    // With "key = 5" the cut is at offset 6: "key = " stays, and the old value
                    // goes along with its quotes and trailing blanks.
                    fLines[i] = fLines[i].substr(0, parts.valueStart) + std::string(value);
                    return;
                }
                if (inFirst) {
                    insertAfter = i;
                }
            }
        }
        std::string line = std::string(key) + "=" + std::string(value);
        if (firstHeader != kNone) {
            fLines.insert(fLines.begin() + static_cast<std::ptrdiff_t>(insertAfter + 1), std::move(line));
            return;
        }
        fLines.push_back("[" + std::string(section) + "]");
        fLines.push_back(std::move(line));
    }
};

// --- Files ----------------------------------------------------------------------

int LastError() {
    // Since 0 means success to the callers, a failure that left errno at 0 becomes EIO. Call it
    // before anything else can change errno.
    return errno != 0 ? errno : EIO;
}

bool HasFolder(const char* file) {
    return std::strchr(file, '/') != nullptr;
}

// Reads the whole file (native path). A missing file is empty text and 0.
int ReadWhole(const std::string& native, std::string& text) {
    text.clear();
    const int descriptor = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        // Success for a missing file lets a first write start from nothing; other errors stop the
        // write before the file is replaced.
        return errno == ENOENT ? 0 : LastError();
    }
    int error = 0;
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
        error = LastError();
    } else if (S_ISDIR(status.st_mode)) {
        error = EISDIR;
    } else if (status.st_size > kMaxIniFileSize) {
        error = EFBIG;
    } else {
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                error = LastError();
                break;
            }
            if (got == 0) {
                break;
            }
            text.append(buffer, static_cast<size_t>(got));
            // The file may grow while it is read.
            if (static_cast<int64_t>(text.size()) > kMaxIniFileSize) {
                error = EFBIG;
                break;
            }
        }
    }
    ::close(descriptor);
    // Drops a partly read text, so that it cannot pass for the whole file.
    if (error != 0) {
        text.clear();
    }
    return error;
}

// A write may take fewer bytes than asked for, so the loop goes on from where the last one
// stopped; EINTR means that nothing was written yet.
int WriteAll(int descriptor, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(descriptor, text.data() + done, text.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        done += static_cast<size_t>(wrote);
    }
    return 0;
}

// Replaces the file with the text: a new file beside it, renamed over it.
int ReplaceWhole(const std::string& native, const std::string& text) {
    // A link is written through: the file it names gets the new text.
    std::string target = native;
    struct stat status;
    bool existed = false;
    // Renaming onto the link itself would put a plain file in its place, hence the search for the
    // real target.
    if (::lstat(native.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        char* resolved = ::realpath(native.c_str(), nullptr);
        if (resolved) {
            target = resolved;
            std::free(resolved);
        }
    }
    // Asked again for the target: after lstat, status may describe the link, whose mode is of no
    // use to fchmod below.
    if (::stat(target.c_str(), &status) == 0) {
        existed = true;
    }

    static std::atomic<uint32_t> sCounter{0};
    std::string temporary;
    int descriptor = -1;
    // O_EXCL refuses a name that is taken, such as a leftover of an earlier process with the same
    // id, and the next round tries the next number. The temporary file shares the target's folder
    // because rename cannot cross file systems.
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(sCounter++);
        // 0666: the user's file-creation mask applies, as for any new file.
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) {
            return LastError();
        }
    }
    if (descriptor < 0) {
        return EEXIST;
    }
    int error = 0;
    // The creation mask does not apply to fchmod, so an existing file keeps its exact permission
    // bits.
    if (existed && ::fchmod(descriptor, status.st_mode & 07777) != 0) {
        error = LastError();
    }
    if (error == 0) {
        error = WriteAll(descriptor, text);
    }
    // Forces the bytes to disk before the rename; otherwise a power failure could leave the new
    // name on an incomplete file.
    if (error == 0 && ::fsync(descriptor) != 0) {
        error = LastError();
    }
    if (::close(descriptor) != 0 && error == 0) {
        error = LastError();
    }
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error = LastError();
    }
    if (error != 0) {
        ::unlink(temporary.c_str());
    }
    return error;
}

// Makes the folder and the folders above it (native path ending in '/').
int MakeFolders(const std::string& folder) {
    // Starting at 1 skips the root: "/a/b/" makes "/a", then "/a/b". A folder without the final
    // '/' would lack its last part.
    for (size_t i = 1; i < folder.size(); ++i) {
        if (folder[i] != '/') {
            continue;
        }
        const std::string part = folder.substr(0, i);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            return LastError();
        }
    }
    struct stat status;
    // EEXIST above may also come from a plain file of that name, which this check turns into
    // ENOTDIR.
    if (::stat(folder.c_str(), &status) != 0) {
        return LastError();
    }
    return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
}

// Writes within one process one at a time, so that two threads changing one
// file do not lose each other's values.
std::mutex& WriteLock() {
    // A static inside the function is set up on first use, even when several threads arrive at
    // once.
    static std::mutex sLock;
    return sLock;
}

} // namespace

std::string IniFolder() {
    std::string folder;
    const char* own = std::getenv("PC_CONFIG_HOME");
    if (own && *own) {
        folder = FromUtf8(own);
    } else {
        folder = UserConfigFolder();
        if (folder.empty()) {
            return std::string();
        }
        // No separator is added, so this relies on UserConfigFolder ending in '/'.
        folder += "papercraft";
    }
    if (folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string IniFilePath(const char* file) {
    if (!file || !*file) {
        return std::string();
    }
    // "x.ini" goes to the settings folder, while "./x.ini" is relative to the working directory.
    if (HasFolder(file)) {
        return file;
    }
    const std::string folder = IniFolder();
    return folder.empty() ? std::string() : folder + file;
}

bool ReadIniString(const char* file, const char* section, const char* key, std::string& value) {
    if (!section || !key) {
        return false;
    }
    const std::string path = IniFilePath(file);
    if (path.empty()) {
        return false;
    }
    std::string text;
    if (ReadWhole(ToUtf8(path), text) != 0) {
        return false;
    }
    IniText ini;
    ini.Parse(text);
    return ini.Find(section, key, value);
}

int32_t ReadIniInt(const char* file, const char* section, const char* key, int32_t defaultValue) {
    std::string value;
    if (!ReadIniString(file, section, key, value) || value.empty()) {
        return defaultValue;
    }
    size_t i = 0;
    bool negative = false;
    if (value[i] == '+' || value[i] == '-') {
        negative = value[i] == '-';
        ++i;
    }
    // Held at 2147483648 after each digit, so the next multiplication stays far inside 64 bits.
    // "-99999999999" thus becomes -2147483648, and without the sign 2147483647.
    int64_t number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10 + (value[i] - '0');
        if (number > int64_t{INT32_MAX} + 1) {
            number = int64_t{INT32_MAX} + 1; // enough to saturate either way
        }
    }
    if (negative) {
        number = -number;
    }
    if (number > INT32_MAX) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(number < INT32_MIN ? INT32_MIN : number);
}

int WriteIniString(const char* file, const char* section, const char* key, const char* value) {
    if (!section || !key || !value) {
        return EINVAL;
    }
    const std::string_view sectionName(section);
    const std::string_view keyName(key);
    const std::string_view text(value);
    // Classify trims names and ends a header at the first ']', so a name breaking these rules
    // would not be found again and each write would add another section.
    if (sectionName.empty() || Trim(sectionName) != sectionName || HasLineBreak(sectionName) ||
        sectionName.find(']') != std::string_view::npos) {
        return EINVAL;
    }
    if (keyName.empty() || Trim(keyName) != keyName || HasLineBreak(keyName) ||
        keyName.find('=') != std::string_view::npos || keyName[0] == ';' || keyName[0] == '#' || keyName[0] == '[') {
        return EINVAL;
    }
    if (HasLineBreak(text)) {
        return EINVAL;
    }
    const std::string path = IniFilePath(file);
    if (path.empty()) {
        // A usable name with an empty path means there is no settings folder; a null or empty name
        // is the caller's mistake.
        return file && *file ? ENOENT : EINVAL;
    }
    const std::string native = ToUtf8(path);
    if (!HasFolder(file)) {
        // The cut keeps the final '/', which MakeFolders needs to reach the last folder.
        const int error = MakeFolders(native.substr(0, native.rfind('/') + 1));
        if (error != 0) {
            return error;
        }
    }

    // Must cover the read as well: a thread that read the old text before another's rename would
    // write that other change away.
    std::lock_guard<std::mutex> lock(WriteLock());
    std::string old;
    const int error = ReadWhole(native, old);
    // Going on with the empty text of a failed read would replace the file and lose its other
    // settings.
    if (error != 0) {
        return error;
    }
    IniText ini;
    ini.Parse(old);
    ini.Set(sectionName, keyName, text);
    const std::string changed = ini.Join();
    // A larger file would be refused by the next ReadWhole, so the old one is left in place.
    if (static_cast<int64_t>(changed.size()) > kMaxIniFileSize) {
        return EFBIG;
    }
    return ReplaceWhole(native, changed);
}

} // namespace plat
