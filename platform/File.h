#pragma once
// Files, folders and directory listings.
//
// Paths and names are text in the active system code page (CodePage.h); they
// are converted to the file system's UTF-8 here and back when names are
// listed. Paths are native: '/' separates components. Every call that can
// fail returns 0 or the system error number (errno); outputs are written only
// on success.
//
// Threads: a File or a DirectorySearch is used by one thread at a time and
// owns its descriptor; the free functions may be called from any thread.

#include <cstdint>
#include <memory>
#include <string>

namespace plat {

// The platform's path limit in bytes, the terminating NUL included.
inline constexpr int32_t kPathMax = 4096;

enum class FileAccess { kRead, kWrite, kReadWrite };
enum class FileCreation {
    kOpenExisting, // the file must exist
    kCreateAlways, // created, or emptied when it exists
    kOpenAlways,   // created when missing, content kept
};
enum class SeekOrigin { kBegin, kCurrent, kEnd };

class File {
public:
    File() = default;
    // Closes an open file.
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // A file that was open is closed first. Directories cannot be opened.
    [[nodiscard]] int Open(const char* path, FileAccess access, FileCreation creation);
    // Closes the file; it is closed afterwards even when an error is returned.
    // Closing a closed file returns EBADF.
    int Close();
    bool IsOpen() const { return fDescriptor >= 0; }

    // Reads up to count bytes; done receives the number read, fewer only at
    // the end of the file (or when an error interrupts; done then counts what
    // arrived before it).
    [[nodiscard]] int Read(void* buffer, int32_t count, int32_t* done);
    // Writes count bytes; done receives the number written.
    [[nodiscard]] int Write(const void* buffer, int32_t count, int32_t* done);
    [[nodiscard]] int Seek(int64_t distance, SeekOrigin origin, int64_t* position);
    [[nodiscard]] int Tell(int64_t* position);
    [[nodiscard]] int Size(int64_t* size);
    // Ends the file at the current position (shortening or extending it).
    [[nodiscard]] int SetEnd();
    // Last-write time in seconds since 1970-01-01 UTC.
    [[nodiscard]] int LastWriteTime(int64_t* seconds);

private:
    int fDescriptor = -1;
};

// What the file system knows of one path (links followed).
struct FileInfo {
    bool fIsDirectory = false;
    bool fReadOnly = false;     // no write permission bit at all
    int64_t fSize = 0;
    int64_t fLastWrite = 0;     // seconds since 1970-01-01 UTC
};

[[nodiscard]] int GetFileInfo(const char* path, FileInfo* info);
bool Exists(const char* path);
bool IsDirectory(const char* path);
// True when the path itself is a symbolic link (not followed).
bool IsSymbolicLink(const char* path);
[[nodiscard]] int GetLastWriteTime(const char* path, int64_t* seconds);
// Deletes a file (not a directory).
[[nodiscard]] int DeleteFile(const char* path);
// Renames or moves a file or directory. An existing target is never replaced:
// EEXIST.
[[nodiscard]] int RenameFile(const char* from, const char* to);
[[nodiscard]] int MakeDirectory(const char* path);
// Removes an empty directory.
[[nodiscard]] int RemoveDirectory(const char* path);

// True when the error says that the medium holding an open file has gone (the
// device failed or was taken away), as opposed to a fault of the file itself.
bool IsMediumGoneError(int error);

// A time in seconds since 1970-01-01 UTC as local DOS date (high 16 bits) and
// DOS time (low 16 bits, two-second steps); 0 for times before 1980 or after
// 2107.
uint32_t DosDateTime(int64_t seconds);

// ----------------------------------------------------------------------------
// Directory listings

enum class NameCase { kSensitive, kInsensitive };

// True when name matches the wildcard pattern: '*' any run of characters, '?'
// one character. "*.*" matches every name, with or without a dot. Letters
// compare without regard to case when asked (ASCII letters; both texts in the
// system code page, whose double-byte characters compare exactly).
bool MatchWildcard(const char* pattern, const char* name, NameCase nameCase);

struct DirectoryEntry {
    std::string fName;           // system code page
    bool fIsDirectory = false;   // links followed
    bool fIsSymbolicLink = false;
    int64_t fSize = 0;           // bytes; 0 for a directory
    int64_t fLastWrite = 0;      // seconds since 1970-01-01 UTC
};

// Lists the entries of one folder that match a pattern, in the order the file
// system delivers them, without "." and "..". Entries that cannot be examined
// (a dangling link, an entry removed meanwhile) are left out.
class DirectorySearch {
public:
    DirectorySearch();
    ~DirectorySearch();
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    [[nodiscard]] int Open(const char* folder, const char* pattern, NameCase nameCase);
    // The next matching entry; false at the end.
    bool Next(DirectoryEntry* entry);
    void Close();

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};

} // namespace plat
