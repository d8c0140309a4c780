#include "platform/FileReplace.h"

#include "platform/CodePage.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

int LastError() {
    return errno != 0 ? errno : EIO;
}

// The native (UTF-8) path of the file a path names: a symbolic link is
// followed, so that saving through a link writes the file it names and keeps
// the link.
std::string ResolvedNative(const char* path) {
    std::string native = ToUtf8(path);
    struct stat status;
    if (::lstat(native.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        if (char* resolved = ::realpath(native.c_str(), nullptr)) {
            native = resolved;
            std::free(resolved);
        }
    }
    return native;
}

std::string FolderOf(const std::string& native) {
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return native.substr(0, slash);
}

int SyncDescriptorOf(const std::string& native, int flags) {
    const int descriptor = ::open(native.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0) return LastError();
    int error = ::fsync(descriptor) == 0 ? 0 : LastError();
    // Folders of some file systems cannot be flushed; the rename itself has
    // been made, so that is no failure.
    if (error == EINVAL && (flags & O_DIRECTORY) != 0) error = 0;
    if (::close(descriptor) != 0 && error == 0) error = LastError();
    return error;
}

} // namespace

int CreateFileBeside(const char* target, std::string* temporary) {
    if (target == nullptr || *target == '\0') return ENOENT;
    const std::string native = ResolvedNative(target);
    struct stat status;
    const bool existed = ::stat(native.c_str(), &status) == 0;
    if (existed && S_ISDIR(status.st_mode)) return EISDIR;

    static std::atomic<uint32_t> sCounter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate =
            native + ".save-" + std::to_string(::getpid()) + "-" + std::to_string(sCounter++);
        // 0666: the user's file-creation mask applies, as for any new file.
        const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST) continue;
            return LastError();
        }
        int error = 0;
        if (existed && ::fchmod(descriptor, status.st_mode & 07777) != 0) error = LastError();
        if (::close(descriptor) != 0 && error == 0) error = LastError();
        if (error != 0) {
            ::unlink(candidate.c_str());
            return error;
        }
        *temporary = FromUtf8(candidate);
        return 0;
    }
    return EEXIST;
}

int SyncFile(const char* path) {
    if (path == nullptr || *path == '\0') return ENOENT;
    return SyncDescriptorOf(ToUtf8(path), O_RDONLY);
}

int ReplaceFile(const char* from, const char* to) {
    if (from == nullptr || to == nullptr || *from == '\0' || *to == '\0') return ENOENT;
    const std::string nativeTo = ResolvedNative(to);
    if (::rename(ToUtf8(from).c_str(), nativeTo.c_str()) != 0) return LastError();
    return SyncDescriptorOf(FolderOf(nativeTo), O_RDONLY | O_DIRECTORY);
}

} // namespace plat
