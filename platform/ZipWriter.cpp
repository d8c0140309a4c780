/*
 * Writes zip archives through minizip and reads them back to test them. A writer holds one library
 * handle: Open fills it, AddFile streams one file at a time through it and Close ends it, so a
 * null handle means that no archive is open. Paths are converted from the system code page to
 * UTF-8 before the file system sees them. Library statuses are turned into errno values on the way
 * out, and TestZipArchive works on a handle of its own.
 */
#include "platform/ZipWriter.h"

#include "platform/CodePage.h"

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// A failure with errno still 0 becomes EIO, so that an error is never returned as 0, which callers
// read as success.
int LastError() {
    return errno != 0 ? errno : EIO;
}

// Fills the member's date in local time. tm_year counts from 1900 while the library is given the
// full year: 85 becomes 1985. A time that cannot be converted, or one before 1980, becomes
// midnight on 1 January 1980.
void DateOf(time_t when, zip_fileinfo* info) {
    struct tm local;
    std::memset(&local, 0, sizeof local);
    if (::localtime_r(&when, &local) == nullptr || local.tm_year < 80) {
        // Zip dates begin in 1980.
        local.tm_year = 80;
        local.tm_mon = 0;
        local.tm_mday = 1;
        local.tm_hour = local.tm_min = local.tm_sec = 0;
    }
    info->tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    info->tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    info->tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    info->tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    info->tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    info->tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
    // Zero tells the library to build the date from tmz_date.
    info->dosDate = 0;
}

} // namespace

struct ZipWriter::Impl {
    zipFile fZip = nullptr;
};

ZipWriter::ZipWriter() : fImpl(std::make_unique<Impl>()) {}

ZipWriter::~ZipWriter() {
    if (fImpl->fZip != nullptr) {
        ::zipClose(fImpl->fZip, nullptr);
    }
}

int ZipWriter::Open(const char* path, Mode mode) {
    if (fImpl->fZip != nullptr) return EBUSY;
    if (path == nullptr || *path == '\0') return ENOENT;
    const std::string native = ToUtf8(path);
    if (mode == Mode::kAdd) {
        struct stat status;
        if (::stat(native.c_str(), &status) != 0) return LastError();
    }
    // Cleared first because the library may fail without setting errno; a value left by an earlier
    // call would otherwise be reported as the reason.
    errno = 0;
    fImpl->fZip = ::zipOpen64(native.c_str(), mode == Mode::kCreate ? APPEND_STATUS_CREATE : APPEND_STATUS_ADDINZIP);
    return fImpl->fZip != nullptr ? 0 : LastError();
}

int ZipWriter::AddFile(const char* memberName, const char* sourcePath, int32_t level) {
    if (fImpl->fZip == nullptr) return EBADF;
    if (memberName == nullptr || *memberName == '\0' || sourcePath == nullptr || level < 0 || level > 9) {
        return EINVAL;
    }
    const std::string native = ToUtf8(sourcePath);
    const int descriptor = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return LastError();
    struct stat status;
    int error = 0;
    // Checked on the open descriptor and before the member is started, so a folder or a device
    // adds no entry to the archive.
    if (::fstat(descriptor, &status) != 0) {
        error = LastError();
    } else if (S_ISDIR(status.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
        error = EINVAL;
    }
    if (error == 0) {
        zip_fileinfo info;
        std::memset(&info, 0, sizeof info);
        DateOf(status.st_mtime, &info);
        const int method = level == 0 ? 0 : Z_DEFLATED;
        if (::zipOpenNewFileInZip64(fImpl->fZip, memberName, &info, nullptr, 0, nullptr, 0, nullptr, method,
                                    level, 0) != ZIP_OK) {
            error = EIO;
        }
    }
    if (error == 0) {
        char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = LastError();
                break;
            }
            if (n == 0) break;
            if (::zipWriteInFileInZip(fImpl->fZip, buffer, static_cast<unsigned>(n)) != ZIP_OK) {
                error = EIO;
                break;
            }
        }
        // Reached only once the member was started, and also after a failed read or write, so the
        // member is ended in each case. The earlier error is kept over one from closing.
        if (::zipCloseFileInZip(fImpl->fZip) != ZIP_OK && error == 0) error = EIO;
    }
    ::close(descriptor);
    return error;
}

int ZipWriter::Close() {
    if (fImpl->fZip == nullptr) return EBADF;
    const int result = ::zipClose(fImpl->fZip, nullptr);
    // Cleared even when closing failed: the library's handle is gone, and the destructor would
    // otherwise close it a second time. The writer can then be opened again.
    fImpl->fZip = nullptr;
    return result == ZIP_OK ? 0 : EIO;
}

int TestZipArchive(const char* path, std::vector<std::string>* names) {
    if (path == nullptr || *path == '\0') return ENOENT;
    const std::string native = ToUtf8(path);
    struct stat status;
    if (::stat(native.c_str(), &status) != 0) return LastError();
    unzFile zip = ::unzOpen64(native.c_str());
    if (zip == nullptr) return EINVAL;
    std::vector<std::string> result;
    int error = 0;
    int step = ::unzGoToFirstFile(zip);
    char buffer[64 * 1024];
    while (step == UNZ_OK) {
        unz_file_info64 info;
        char name[1024];
        // A name of 1024 bytes or more would not fit with its terminator, so it counts as an error
        // instead of being listed cut short.
        if (::unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof name || ::unzOpenCurrentFile(zip) != UNZ_OK) {
            error = EINVAL;
            break;
        }
        result.emplace_back(name, info.size_filename);
        int n = 0;
        // The data is thrown away; reading to the end is what lets the library compute the CRC.
        // The loop stops at 0 for the end or a negative value for an error.
        while ((n = ::unzReadCurrentFile(zip, buffer, sizeof buffer)) > 0) {
        }
        // Closing after the whole member was read checks its CRC.
        if (::unzCloseCurrentFile(zip) != UNZ_OK || n < 0) {
            error = EINVAL;
            break;
        }
        step = ::unzGoToNextFile(zip);
    }
    // Only reaching the end of the list counts as success; any other status means that the
    // directory could not be followed.
    if (error == 0 && step != UNZ_END_OF_LIST_OF_FILE) error = EINVAL;
    ::unzClose(zip);
    // On failure the caller's list stays as it was.
    if (error == 0 && names != nullptr) *names = std::move(result);
    return error;
}

} // namespace plat
