/*
 * Carries out file, path and folder operations through POSIX and Linux calls and reports failures
 * as errno values. Path functions convert their argument to UTF-8 first and answer ENOENT for an
 * empty one. An open file is a single descriptor, with -1 for closed, which the methods check
 * before use and moves pass on so that one object owns it. A directory search reads entries one at
 * a time, matches their names in the system code page and only then asks for their status; it
 * needs a successful Open before it delivers anything.
 */
#include "platform/File.h"

#include "platform/CodePage.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// Stops the build if the constant in the header and the system's limit ever differ.
static_assert(plat::kPathMax == PATH_MAX, "the path limit must be the system's");

namespace plat {

namespace {

// Names cross into the file system as UTF-8.
std::string Native(const char* path) {
    // A null path becomes an empty string, so callers handle both with one test and answer ENOENT.
    return path ? ToUtf8(path) : std::string();
}

// Never returns 0, so a failed call cannot be taken for success. It has to be called right after
// the failure, before another call can change errno.
int LastError() {
    return errno != 0 ? errno : EIO;
}

// Reads or writes (transfer: ::read or ::write) count bytes through
// descriptor, again after an interruption, until all are moved or the file
// moves no more; *done counts the bytes moved. 0, or the error that stopped
// it (EBADF without a descriptor).
template <typename Byte, typename Transfer>
int TransferAll(int descriptor, Byte* bytes, int32_t count, int32_t* done, Transfer transfer) {
    *done = 0;
    // The count is already zero here, so it is valid on every way out, this one included.
    if (descriptor < 0) {
        return EBADF;
    }
    while (*done < count) {
        // One call may move less than asked. With count 10 and 4 bytes moved, the next call starts
        // at bytes + 4 and asks for 6. The sum never passes count, so it fits int32_t.
        const ssize_t moved = transfer(descriptor, bytes + *done, static_cast<size_t>(count - *done));
        if (moved < 0) {
            if (errno == EINTR) {
                continue;
            }
            return LastError();
        }
        // For a read this is the end of the file: the result is 0, and a short *done is the only
        // sign.
        if (moved == 0) {
            break;
        }
        *done += static_cast<int32_t>(moved);
    }
    return 0;
}

// Drops the fraction of a second that the file system may keep.
int64_t ModificationSeconds(const struct stat& status) {
    return static_cast<int64_t>(status.st_mtim.tv_sec);
}

bool IsLetter(uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Changes ASCII letters only and does not depend on the locale.
uint8_t Fold(uint8_t c, NameCase nameCase) {
    if (nameCase == NameCase::kInsensitive && c >= 'A' && c <= 'Z') {
        return static_cast<uint8_t>(c - 'A' + 'a');
    }
    return c;
}

// Size in bytes of the character at text (1 or 2).
size_t CharSize(const char* text) {
    // A lead byte right before the terminating NUL counts as one byte, so stepping by this size
    // never jumps over the end of the text.
    return IsLeadByte(static_cast<uint8_t>(text[0])) && text[1] != '\0' ? 2 : 1;
}

// True when the characters at a and b are the same (sizes equal).
bool SameChar(const char* a, size_t aSize, const char* b, size_t bSize, NameCase nameCase) {
    if (aSize != bSize) {
        return false;
    }
    // The second byte of a double-byte character can have the value of an ASCII letter. Folding it
    // would make different characters equal, so both bytes must agree whatever the case setting.
    if (aSize == 2) {
        return a[0] == b[0] && a[1] == b[1];
    }
    const uint8_t x = static_cast<uint8_t>(a[0]);
    const uint8_t y = static_cast<uint8_t>(b[0]);
    return x == y || (IsLetter(x) && IsLetter(y) && Fold(x, nameCase) == Fold(y, nameCase));
}

// Iterative wildcard match with one back-track point for the last '*'; linear
// in practice and never recursive, so hostile patterns cannot overflow the
// stack.
bool Match(const char* pattern, const char* name, NameCase nameCase) {
    // The place after the last '*' and the name position where its run ends. An earlier '*' need
    // not be kept: its shortest run leaves the most text for the later one. For "*ab" against
    // "aab", 'b' fails at the second 'a'; the star then takes one character and "ab" matches from
    // index 1.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name != '\0') {
        // Tested before the literal comparison, so a '*' in the pattern is always a wildcard. The
        // run starts empty and grows only after a mismatch.
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
            continue;
        }
        // '?' and a growing '*' move by whole characters, so a double-byte character is never
        // split.
        const size_t nameSize = CharSize(name);
        if (*pattern == '?') {
            ++pattern;
            name += nameSize;
            continue;
        }
        // A used-up pattern with name text left is a mismatch as well and goes on to the
        // back-track: "*a" against "aba" ends early at the first 'a' and succeeds at the last.
        if (*pattern != '\0') {
            const size_t patternSize = CharSize(pattern);
            if (SameChar(pattern, patternSize, name, nameSize, nameCase)) {
                pattern += patternSize;
                name += nameSize;
                continue;
            }
        }
        if (!starPattern) {
            return false;
        }
        // Let the last '*' swallow one more character and try again.
        starName += CharSize(starName);
        name = starName;
        pattern = starPattern;
    }
    // Stars left over match an empty run, so "ab**" matches "ab". Anything else left over fails,
    // as in "ab?" against "ab".
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}

} // namespace

// ----------------------------------------------------------------------------
// File

File::~File() {
    // An error from close is lost here; a caller who needs to know of it calls Close() himself.
    if (fDescriptor >= 0) {
        ::close(fDescriptor);
    }
}

// The source is left closed, so the descriptor has one owner and is closed once.
File::File(File&& other) noexcept : fDescriptor(std::exchange(other.fDescriptor, -1)) {}

File& File::operator=(File&& other) noexcept {
    // Without this test a move onto itself would close the descriptor and then keep its stale
    // number.
    if (this != &other) {
        if (fDescriptor >= 0) {
            ::close(fDescriptor);
        }
        fDescriptor = std::exchange(other.fDescriptor, -1);
    }
    return *this;
}

int File::Open(const char* path, FileAccess access, FileCreation creation) {
    // Happens before any check of the new path, so after a failed Open the object is closed and no
    // longer holds the former file.
    if (fDescriptor >= 0) {
        Close();
    }
    const std::string native = Native(path);
    if (native.empty()) {
        return ENOENT;
    }
    // O_NONBLOCK only for the open itself: a named pipe would otherwise wait
    // there for the other end, for ever when nobody opens it. It is cleared
    // again below, so reads and writes block as usual.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (access) {
    case FileAccess::kRead: flags |= O_RDONLY; break;
    case FileAccess::kWrite: flags |= O_WRONLY; break;
    case FileAccess::kReadWrite: flags |= O_RDWR; break;
    }
    switch (creation) {
    case FileCreation::kOpenExisting: break;
    case FileCreation::kCreateAlways: flags |= O_CREAT | O_TRUNC; break;
    case FileCreation::kOpenAlways: flags |= O_CREAT; break;
    }
    int descriptor;
    do {
        // The mode 0666 is narrowed by the process's umask and matters only when the file is
        // created.
        descriptor = ::open(native.c_str(), flags, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        return LastError();
    }
    // A directory opens for reading on POSIX but is not a file here.
    struct stat status;
    int error = 0;
    // Asks about the descriptor, not the path, so the answer concerns exactly what was opened.
    // fDescriptor is set only after these checks, so it never holds a directory.
    if (::fstat(descriptor, &status) != 0) {
        error = LastError();
    } else if (S_ISDIR(status.st_mode)) {
        error = EISDIR;
    } else if (::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK) != 0) {
        error = LastError();
    }
    if (error != 0) {
        ::close(descriptor);
        // The error was saved before the close above, which may change errno.
        return error;
    }
    fDescriptor = descriptor;
    return 0;
}

int File::Close() {
    if (fDescriptor < 0) {
        return EBADF;
    }
    // Cleared before the system call, so the object is closed whatever that returns. It is not
    // repeated after EINTR: the number is already free and another thread may have received it.
    const int descriptor = std::exchange(fDescriptor, -1);
    // The descriptor is released even when close reports an error (Linux).
    return ::close(descriptor) == 0 ? 0 : LastError();
}

int File::Read(void* buffer, int32_t count, int32_t* done) {
    return TransferAll(fDescriptor, static_cast<char*>(buffer), count, done, ::read);
}

int File::Write(const void* buffer, int32_t count, int32_t* done) {
    return TransferAll(fDescriptor, static_cast<const char*>(buffer), count, done, ::write);
}

int File::Seek(int64_t distance, SeekOrigin origin, int64_t* position) {
    if (fDescriptor < 0) {
        return EBADF;
    }
    int whence = SEEK_SET;
    if (origin == SeekOrigin::kCurrent) {
        whence = SEEK_CUR;
    } else if (origin == SeekOrigin::kEnd) {
        whence = SEEK_END;
    }
    const off_t result = ::lseek(fDescriptor, static_cast<off_t>(distance), whence);
    // The position may lie beyond the end of the file; the file itself does not grow by seeking.
    if (result < 0) {
        return LastError();
    }
    *position = static_cast<int64_t>(result);
    return 0;
}

int File::Tell(int64_t* position) {
    // Moving by 0 from the current place reports the position without changing it.
    return Seek(0, SeekOrigin::kCurrent, position);
}

int File::Size(int64_t* size) {
    if (fDescriptor < 0) {
        return EBADF;
    }
    struct stat status;
    if (::fstat(fDescriptor, &status) != 0) {
        return LastError();
    }
    *size = static_cast<int64_t>(status.st_size);
    return 0;
}

// At position 100, a file of 300 bytes is cut to 100; at position 500 it grows to 500, and the
// added bytes read as zero. The position stays where it was.
int File::SetEnd() {
    int64_t position = 0;
    if (const int error = Tell(&position)) {
        return error;
    }
    int result;
    do {
        result = ::ftruncate(fDescriptor, static_cast<off_t>(position));
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : LastError();
}

int File::LastWriteTime(int64_t* seconds) {
    if (fDescriptor < 0) {
        return EBADF;
    }
    struct stat status;
    if (::fstat(fDescriptor, &status) != 0) {
        return LastError();
    }
    *seconds = ModificationSeconds(status);
    return 0;
}

// ----------------------------------------------------------------------------
// Paths

int GetFileInfo(const char* path, FileInfo* info) {
    const std::string native = Native(path);
    if (native.empty()) {
        return ENOENT;
    }
    struct stat status;
    // stat follows links, so a dangling link gives ENOENT here and does not count as existing in
    // Exists.
    if (::stat(native.c_str(), &status) != 0) {
        return LastError();
    }
    info->fIsDirectory = S_ISDIR(status.st_mode);
    // Looks at the permission bits alone, not at who asks: mode 0444 is read-only, 0644 is not.
    info->fReadOnly = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    info->fSize = static_cast<int64_t>(status.st_size);
    info->fLastWrite = ModificationSeconds(status);
    return 0;
}

bool Exists(const char* path) {
    FileInfo info;
    return GetFileInfo(path, &info) == 0;
}

bool IsDirectory(const char* path) {
    FileInfo info;
    return GetFileInfo(path, &info) == 0 && info.fIsDirectory;
}

bool IsSymbolicLink(const char* path) {
    std::string native = Native(path);
    // "dir/" would follow the link; look at the link itself.
    while (native.size() > 1 && native.back() == '/') {
        native.pop_back();
    }
    struct stat status;
    return !native.empty() && ::lstat(native.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

int GetLastWriteTime(const char* path, int64_t* seconds) {
    FileInfo info;
    if (const int error = GetFileInfo(path, &info)) {
        return error;
    }
    *seconds = info.fLastWrite;
    return 0;
}

int DeleteFile(const char* path) {
    const std::string native = Native(path);
    if (native.empty()) {
        return ENOENT;
    }
    // Given a symbolic link, unlink removes the link and leaves its target.
    return ::unlink(native.c_str()) == 0 ? 0 : LastError();
}

int RenameFile(const char* from, const char* to) {
    const std::string nativeFrom = Native(from);
    const std::string nativeTo = Native(to);
    if (nativeFrom.empty() || nativeTo.empty()) {
        return ENOENT;
    }
    // Checks for the target and renames in one step, so no other process can slip in between.
    if (::renameat2(AT_FDCWD, nativeFrom.c_str(), AT_FDCWD, nativeTo.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // EINVAL can also mean that a directory was to be moved into itself; the plain rename below
    // then reports it again.
    if (errno != EINVAL && errno != ENOSYS) {
        return LastError();
    }
    // File systems without RENAME_NOREPLACE: check first. Another process
    // could still create the target in between; nothing here does.
    struct stat status;
    // lstat does not follow links, so even a dangling link in the target's place counts as
    // existing and is not replaced.
    if (::lstat(nativeTo.c_str(), &status) == 0) {
        return EEXIST;
    }
    return ::rename(nativeFrom.c_str(), nativeTo.c_str()) == 0 ? 0 : LastError();
}

int MakeDirectory(const char* path) {
    const std::string native = Native(path);
    if (native.empty()) {
        return ENOENT;
    }
    // Creates the last component only; missing parents are an error. The umask narrows 0777.
    return ::mkdir(native.c_str(), 0777) == 0 ? 0 : LastError();
}

int RemoveDirectory(const char* path) {
    const std::string native = Native(path);
    if (native.empty()) {
        return ENOENT;
    }
    return ::rmdir(native.c_str()) == 0 ? 0 : LastError();
}

bool IsMediumGoneError(int error) {
    // These errors speak of the device or the connection to a server. Others, such as a full disk
    // or a denied access, count as faults of the file or the request.
    switch (error) {
    case EIO:
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM:
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
        return true;
    default:
        return false;
    }
}

uint32_t DosDateTime(int64_t seconds) {
    const time_t time = static_cast<time_t>(seconds);
    struct tm local;
    if (!::localtime_r(&time, &local)) {
        return 0;
    }
    const int year = local.tm_year + 1900;
    // The year has seven bits, 0 to 127 counted from 1980, hence the limit 2107.
    if (year < 1980 || year > 2107) {
        return 0;
    }
    // Year, month and day take 7, 4 and 5 bits, and tm_mon counts from 0. Local time 2024-03-15
    // 14:30:45 gives date 44 << 9 | 3 << 5 | 15 = 0x586F and time 14 << 11 | 30 << 5 | 22 =
    // 0x73D6, together 0x586F73D6.
    const uint32_t date = (static_cast<uint32_t>(year - 1980) << 9) | (static_cast<uint32_t>(local.tm_mon + 1) << 5) |
                          static_cast<uint32_t>(local.tm_mday);
    // A leap second (60) is kept within the field's range.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    const uint32_t dosTime = (static_cast<uint32_t>(local.tm_hour) << 11) |
                             (static_cast<uint32_t>(local.tm_min) << 5) | static_cast<uint32_t>(second / 2);
    return (date << 16) | dosTime;
}

// ----------------------------------------------------------------------------
// Directory listings

bool MatchWildcard(const char* pattern, const char* name, NameCase nameCase) {
    if (!pattern || !name) {
        return false;
    }
    // The legacy "*.*" means every name, also those without a dot.
    if (pattern[0] == '*' && pattern[1] == '.' && pattern[2] == '*' && pattern[3] == '\0') {
        return true;
    }
    return Match(pattern, name, nameCase);
}

struct DirectorySearch::Impl {
    DIR* fDirectory = nullptr;
    // A copy in the system code page, so the caller's text need not outlive Open.
    std::string fPattern;
    NameCase fNameCase = NameCase::kSensitive;
};

DirectorySearch::DirectorySearch() : fImpl(std::make_unique<Impl>()) {}

DirectorySearch::~DirectorySearch() {
    Close();
}

int DirectorySearch::Open(const char* folder, const char* pattern, NameCase nameCase) {
    // A search can be reused; if this Open fails, it stays closed and Next returns false.
    Close();
    const std::string native = Native(folder);
    if (native.empty()) {
        return ENOENT;
    }
    DIR* directory = ::opendir(native.c_str());
    if (!directory) {
        return LastError();
    }
    fImpl->fDirectory = directory;
    fImpl->fPattern = pattern ? pattern : "*";
    fImpl->fNameCase = nameCase;
    return 0;
}

bool DirectorySearch::Next(DirectoryEntry* entry) {
    if (!fImpl->fDirectory) {
        return false;
    }
    // This descriptor belongs to the open directory and must not be closed on its own. Looking
    // names up relative to it needs no joined path.
    const int folder = ::dirfd(fImpl->fDirectory);
    for (;;) {
        errno = 0;
        const struct dirent* item = ::readdir(fImpl->fDirectory);
        if (!item) {
            return false;
        }
        const char* rawName = item->d_name;
        if ((rawName[0] == '.' && rawName[1] == '\0') ||
            (rawName[0] == '.' && rawName[1] == '.' && rawName[2] == '\0')) {
            continue;
        }
        // The converted name serves matching and the result only. The status calls keep rawName,
        // since a name the code page cannot express would not lead back to its file.
        std::string name = FromUtf8(rawName);
        if (!MatchWildcard(fImpl->fPattern.c_str(), name.c_str(), fImpl->fNameCase)) {
            continue;
        }
        struct stat linkStatus;
        if (::fstatat(folder, rawName, &linkStatus, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        // For anything but a link, the first status is final and no second call is made. For a
        // link, type, size and time come from its target.
        struct stat status = linkStatus;
        const bool isLink = S_ISLNK(linkStatus.st_mode);
        if (isLink && ::fstatat(folder, rawName, &status, 0) != 0) {
            continue; // dangling link
        }
        // entry is filled only here, after all checks, so skipped entries leave no trace in it.
        entry->fName = std::move(name);
        entry->fIsDirectory = S_ISDIR(status.st_mode);
        entry->fIsSymbolicLink = isLink;
        entry->fSize = entry->fIsDirectory ? 0 : static_cast<int64_t>(status.st_size);
        entry->fLastWrite = ModificationSeconds(status);
        return true;
    }
}

void DirectorySearch::Close() {
    if (fImpl && fImpl->fDirectory) {
        ::closedir(fImpl->fDirectory);
        // Cleared so that a second Close, such as the destructor's, does nothing.
        fImpl->fDirectory = nullptr;
    }
}

} // namespace plat
