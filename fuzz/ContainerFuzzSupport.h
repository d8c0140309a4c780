#pragma once
// Shared by the fuzz targets of the resource-file readers (the container and
// its picture and sound kinds): a private work folder made once per process,
// the writing of an input into it as a file the reader then opens, and
// exact-size memory blocks.
//
// The folder and everything in it is removed when the process ends normally.
// Exact owns its block. Threads: the fuzz targets run on one thread; the
// folder is made on first use.

#include "foundation/UUPath.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace containerfuzz {

// A folder of its own under the temporary folder, named prefix-XXXXXX.
class WorkFolder {
public:
    explicit WorkFolder(const char* prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror((std::string(prefix) + ": no work folder").c_str());
            std::abort();
        }
        fPath = pattern + "/";
        fDirectory.Set(fPath.c_str());
    }
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // Writes the input as the file name in the folder; aborts when it cannot.
    void WriteInput(const char* name, const uint8_t* data, size_t size) const {
        const std::string path = fPath + name;
        FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr) {
            std::abort();
        }
        if (size > 0 && std::fwrite(data, 1, size, out) != size) {
            std::abort();
        }
        std::fclose(out);
    }

    std::string fPath;
    UUDirectory fDirectory;
};

// A zeroed malloc block of exactly n bytes (1 for none), so that the
// sanitizers see any byte read or written outside it.
struct Exact {
    explicit Exact(size_t n) : fSize(n), fBytes(static_cast<uint8_t*>(std::malloc(n == 0 ? 1 : n))) {
        if (fBytes == nullptr) std::abort();
        std::memset(fBytes, 0, n == 0 ? 1 : n);
    }
    ~Exact() { std::free(fBytes); }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;
    int16_t* Samples() { return reinterpret_cast<int16_t*>(fBytes); }
    size_t fSize;
    uint8_t* fBytes;
};

} // namespace containerfuzz
