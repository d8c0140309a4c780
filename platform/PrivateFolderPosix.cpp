/*
 * Makes private folders, writes new files into them and deletes them, converting each path to
 * UTF-8 for the system calls. A caller appends file names to the path from MakePrivateFolder for
 * WriteNewFile and finishes with RemoveFolderTree; no state is kept in between.
 */
#include "platform/PrivateFolder.h"

#include "platform/CodePage.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// EIO stands in for an errno of 0, so a failure is never returned as success.
int LastError() { return errno != 0 ? errno : EIO; }

} // namespace

int MakePrivateFolder(const std::string& parent, const char* prefix, std::string* folder) {
    if (parent.empty()) return ENOENT;
    std::string base = ToUtf8(parent.c_str());
    if (base.back() != '/') base += '/';
    // Parent "/tmp" with prefix "job" gives "/tmp/jobXXXXXX"; mkdtemp overwrites the X's in place,
    // hence the writable, NUL-terminated buffer.
    std::string pattern = base + ToUtf8(prefix != nullptr ? prefix : "") + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder with mode 0700 whatever the file-creation mask.
    if (::mkdtemp(buffer.data()) == nullptr) return LastError();
    *folder = FromUtf8(buffer.data()) + "/";
    return 0;
}

int WriteNewFile(const std::string& path, const void* bytes, size_t size) {
    const std::string native = ToUtf8(path.c_str());
    const int descriptor = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) return LastError();
    const auto* at = static_cast<const char*>(bytes);
    size_t left = size;
    int error = 0;
    // A write may take only part: 4 of 10 bytes leave 6 for the next round.
    while (left > 0) {
        const ssize_t done = ::write(descriptor, at, left);
        if (done < 0) {
            if (errno == EINTR) continue;
            error = LastError();
            break;
        }
        at += done;
        left -= static_cast<size_t>(done);
    }
    if (::close(descriptor) != 0 && error == 0) error = LastError();
    // O_EXCL guarantees that the file removed here was created by this call.
    if (error != 0) ::unlink(native.c_str());
    return error;
}

int RemoveFolderTree(const std::string& folder) {
    std::error_code error;
    // remove_all removes links as links and does not follow them.
    std::filesystem::remove_all(std::filesystem::path(ToUtf8(folder.c_str())), error);
    return error ? (error.value() != 0 ? error.value() : EIO) : 0;
}

} // namespace plat
