#pragma once
// Zip archives written and tested through the zip library: members are
// files copied in under a name of the caller's choice, stored or deflated,
// dated with their file's modification time. An archive can be made anew or
// added to.
//
// Paths are text in the system code page (CodePage.h); member names are
// stored as given. Every call returns 0 or an errno (EIO where the library
// gives no reason).
//
// Threads: one writer is used by one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

class ZipWriter {
public:
    enum class Mode {
        kCreate, // a new archive, replacing any file at the path
        kAdd,    // members are added to the archive at the path
    };

    ZipWriter();
    // Closes an archive still open (as Close, whose result is lost).
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    [[nodiscard]] int Open(const char* path, Mode mode);
    // Copies the file at sourcePath into the archive as memberName; level
    // 0 stores it, 1 to 9 deflate it (9 the smallest). ENOENT when the file
    // is missing; EISDIR for a folder.
    [[nodiscard]] int AddFile(const char* memberName, const char* sourcePath, int32_t level);
    // Writes the directory and closes the archive.
    [[nodiscard]] int Close();

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};

// Reads every member of the archive back and checks its data against its
// CRC. names receives the member names in directory order. EINVAL for an
// archive that cannot be read or a member that fails its check.
[[nodiscard]] int TestZipArchive(const char* path, std::vector<std::string>* names);

} // namespace plat
