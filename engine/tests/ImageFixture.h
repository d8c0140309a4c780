#pragma once
// Shared by the image import and photo tests: the command-line tools that make
// and read picture files (ImageMagick, libjpeg's cjpeg/djpeg), whole-file
// reads, binary PPM reading, and a fixture with a fresh folder for the files
// of each test. Test thread only; the folder is removed when the test ends.

#include "foundation/UUPath.h"
#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace imagefixture {

using Bytes = std::vector<uint8_t>;

// True when the shell command succeeds.
inline bool RunCommand(const std::string& command) { return std::system(command.c_str()) == 0; }

// The whole file; empty when it cannot be read.
inline Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A binary PPM (P6, no comments) as the tools write it: width, height and
// red, green, blue triples, the top row first.
inline bool ReadPpm(const std::string& path, int32_t& width, int32_t& height, Bytes& rgb) {
    const Bytes bytes = ReadAll(path);
    size_t at = 2;
    const auto number = [&](int32_t& value) {
        while (at < bytes.size() && std::isspace(bytes[at])) ++at;
        if (at >= bytes.size() || !std::isdigit(bytes[at])) return false;
        value = 0;
        while (at < bytes.size() && std::isdigit(bytes[at])) value = value * 10 + (bytes[at++] - '0');
        return true;
    };
    int32_t maxValue = 0;
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return false;
    if (!number(width) || !number(height) || !number(maxValue) || maxValue != 255) return false;
    ++at;
    const size_t size = size_t(width) * height * 3;
    if (at > bytes.size() || bytes.size() - at < size) return false;
    rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + size));
    return true;
}

// A fresh folder for each test (fRoot, ending in '/', and as fDirectory).
class ImageFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = "/tmp/mmimage-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        fRoot = pattern + "/";
        ASSERT_TRUE(fDirectory.Set(fRoot.c_str()));
    }
    void TearDown() override { std::filesystem::remove_all(fRoot); }

    // A file of that name in the folder.
    std::string Path(const std::string& name) const { return fRoot + name; }

    std::string fRoot;
    UUDirectory fDirectory;
};

} // namespace imagefixture

// Fails the test, naming what is missing, when one of the named tools is
// not installed.
#define REQUIRE_TOOLS(...)                                                              \
    for (const char* tool : {__VA_ARGS__}) NEED_MACHINE(testsupport::MissingProgram(tool))
