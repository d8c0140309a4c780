#pragma once
// Shared by the fuzz targets of the text readers (the tokenizer and the text
// table): a private work folder made once per process, and the check that
// aborts when a reader breaks a promise.
//
// The work folder also becomes the process's cache, data and configuration
// folder (XDG_CACHE_HOME and its siblings), so that nothing a target runs
// writes into the user's own folders: the text table keeps its cache there.
// The folder and everything in it is removed when the process ends normally.
//
// Threads: the fuzz targets run on one thread; the folder is made on first use.

#include "foundation/UUPath.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace textfuzz {

inline void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "text reader broke its promise: %s\n", promise);
        std::abort();
    }
}

class WorkFolder {
public:
    WorkFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "text-fuzz-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr, "a private work folder can be made");
        fPath = pattern + "/";
        for (const char* variable : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const std::string folder = fPath + variable + "/";
            std::filesystem::create_directory(folder);
            Check(setenv(variable, folder.c_str(), 1) == 0, "the user folders can be redirected");
        }
        fTextPath = fPath + "text/";
        std::filesystem::create_directory(fTextPath);
        Check(fText.Set(fTextPath.c_str()), "the work folder's name fits a directory");
    }
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    // The folder the targets put their text files in, as a path and as the
    // system's directory.
    const std::string& TextPath() const { return fTextPath; }
    const UUDirectory& Text() const { return fText; }

private:
    std::string fPath;
    std::string fTextPath;
    UUDirectory fText;
};

inline const WorkFolder& Work() {
    static const WorkFolder sWork;
    return sWork;
}

// Replaces the file at path with the bytes.
inline void WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* out = std::fopen(path.c_str(), "wb");
    Check(out != nullptr, "the work folder takes a file");
    Check(size == 0 || std::fwrite(data, 1, size, out) == size, "the work folder takes the input's bytes");
    Check(std::fclose(out) == 0, "the work folder's file closes");
}

} // namespace textfuzz
