#pragma once
// Shared by the tests of the resource-file kinds (pictures, sounds, scripts,
// blobs): hand-made
// file bytes written field by field in either byte order, the container's
// checksum worked out bit by bit, and a test fixture with a private folder
// the files are written to and read from.
//
// Threads: the test's own thread. The fixture owns its folder and removes it
// after each test.

#include "foundation/AFErrorState.h"
#include "foundation/UUPath.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace containerfixture {

using Bytes = std::vector<uint8_t>;

// The container's checksum worked out bit by bit, not through a table.
inline uint32_t FormatChecksum(const Bytes& bytes, size_t from) {
    uint32_t value = 0;
    for (size_t i = from; i < bytes.size(); ++i) {
        const uint32_t index = ((value >> 24) ^ bytes[i]) & 0xFFu;
        uint32_t term = 0;
        for (uint32_t j = 0; j < 8; ++j)
            if ((index >> j) & 1u) term ^= 0x04C11DB7u << j;
        value = (value << 8) ^ term;
    }
    return value;
}

// Bytes in either byte order.
class Writer {
public:
    explicit Writer(bool bigEndian) : fBigEndian(bigEndian) {}
    Writer& Text(const std::string& text, size_t width) {
        for (size_t i = 0; i < width; ++i) fData.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        return *this;
    }
    Writer& Raw(const Bytes& bytes) {
        fData.insert(fData.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Writer& U8(uint8_t v) { return Put(v, 1); }
    Writer& U16(uint32_t v) { return Put(v, 2); }
    Writer& U32(uint32_t v) { return Put(v, 4); }
    size_t Size() const { return fData.size(); }
    Bytes& Data() { return fData; }
    void Patch(size_t at, uint32_t v, int width) {
        for (int i = 0; i < width; ++i) {
            const int shift = fBigEndian ? 8 * (width - 1 - i) : 8 * i;
            fData[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> shift);
        }
    }

private:
    Writer& Put(uint32_t v, int width) {
        for (int i = 0; i < width; ++i) {
            const int shift = fBigEndian ? 8 * (width - 1 - i) : 8 * i;
            fData.push_back(static_cast<uint8_t>(v >> shift));
        }
        return *this;
    }
    bool fBigEndian;
    Bytes fData;
};

// Writes the container's common header for the entries (kind name, byte
// order, version 3, a zero checksum, file number, zero stamps, entry count, a
// zero offset table) and its named-subfile part (each entry's name and
// value). Returns where the offset table starts.
template <class Entry>
size_t PutNamedHeaders(Writer& w, bool bigEndian, const char* kind, uint16_t fileNumber,
                       const std::vector<Entry>& entries) {
    const auto n = static_cast<uint32_t>(entries.size());
    w.Text(kind, 16).Text(bigEndian ? "MM" : "II", 2).U16(3).U32(0);
    w.U16(fileNumber).U32(0).U32(0).U16(n);
    const size_t offsets = w.Size();
    for (uint32_t i = 0; i <= n; ++i) w.U32(0);
    w.U16(0);
    for (const Entry& e : entries) w.Text(e.name, 32);
    for (const Entry& e : entries) w.U32(e.value);
    return offsets;
}

// Ends a file of n entries: the end as offset n, then the checksum.
inline void FinishFile(Writer& w, size_t offsets, uint32_t n) {
    w.Patch(offsets + 4 * n, static_cast<uint32_t>(w.Size()), 4);
    w.Patch(20, FormatChecksum(w.Data(), 24), 4);
}

// A fixture with a private folder /tmp/<prefix>-XXXXXX and a clear error
// state around each test.
class ContainerFileTest : public ::testing::Test {
protected:
    explicit ContainerFileTest(const char* prefix) : fPrefix(prefix) {}

    void SetUp() override {
        std::string pattern = "/tmp/" + fPrefix + "-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        fRoot = pattern + "/";
        ASSERT_TRUE(fDirectory.Set(fRoot.c_str()));
        AFErrorState::Clear();
    }
    void TearDown() override {
        AFErrorState::Clear();
        std::filesystem::remove_all(fRoot);
    }
    void WriteFile(const std::string& name, const Bytes& bytes) {
        std::ofstream out(fRoot + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    Bytes ReadFile(const std::string& name) {
        std::ifstream in(fRoot + name, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Writes bytes as the file `name` and opens it as a File (a resource
    // file kind), reading the optional data and verifying the checksum as
    // told; the code recorded when it fails, else 0. A file that did not open
    // must not be in use, and `checkUnopened(file)` checks that it holds
    // nothing of the bytes. The error state is clear afterwards.
    template <class File, class CheckUnopened>
    int32_t OpenedCode(const std::string& name, const Bytes& bytes, bool optional, bool verify,
                       CheckUnopened checkUnopened) {
        WriteFile(name, bytes);
        AFErrorState::Clear();
        File file;
        const bool opened = file.Open(fDirectory, name.c_str(), optional, verify);
        const int32_t code = AFErrorState::Code();
        if (!opened) {
            EXPECT_FALSE(file.IsInUse());
            checkUnopened(file);
        }
        file.CloseIfOpen();
        AFErrorState::Clear();
        return opened ? 0 : code;
    }

    std::string fPrefix;
    std::string fRoot;
    UUDirectory fDirectory;
};

} // namespace containerfixture
