#pragma once
// What the tests of both editions' project files share: a file's bytes from
// a growable memory or from disc, little-endian words put and read at an
// offset, a small one-colour BMP file for photos that keep every write
// quick, and the files kept as a fuzz target's seeds when an environment
// variable names a folder. Test thread only.

#include "foundation/UUMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace projectfiletest {

using FileBytes = std::vector<uint8_t>;

inline FileBytes BytesOf(FSGrowableMemory& memory) {
    const auto* data = static_cast<const uint8_t*>(memory.Data());
    return FileBytes(data, data + memory.Size());
}

inline FileBytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return FileBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void PutLong(FileBytes& bytes, size_t at, int32_t value) { std::memcpy(bytes.data() + at, &value, 4); }

inline void PutShort(FileBytes& bytes, size_t at, int16_t value) { std::memcpy(bytes.data() + at, &value, 2); }

inline int32_t LongAt(const FileBytes& bytes, size_t at) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Stores a file as a fuzz seed when the environment variable names a folder.
inline void KeepSeed(const char* variable, const std::string& name, const FileBytes& bytes) {
    const char* folder = std::getenv(variable);
    if (folder == nullptr || *folder == '\0') return;
    std::ofstream(std::string(folder) + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 24 x 16 BMP file of one colour (0xRRGGBB).
inline void WriteBmp(const std::string& path, uint32_t colour) {
    constexpr int32_t kWidth = 24, kHeight = 16, kRow = kWidth * 3;
    FileBytes b{'B', 'M'};
    const auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(54 + kRow * kHeight, 4);
    put(0, 4);
    put(54, 4);
    for (uint32_t v : {40u, static_cast<uint32_t>(kWidth), static_cast<uint32_t>(kHeight)}) put(v, 4);
    put(1, 2);
    put(24, 2);
    for (int i = 0; i < 6; ++i) put(0, 4);
    for (int i = 0; i < kWidth * kHeight; ++i) put(colour, 3);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

} // namespace projectfiletest
