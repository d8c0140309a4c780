#pragma once
// Shared by the foundation tests that read and write files: a fresh folder
// under /tmp for each test, as a path (fPath, without a trailing '/') and as
// a UUDirectory, with whole-file text helpers. Test thread only; the folder
// is removed when the test ends.

#include "foundation/UUPath.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace foundationtest {

class FolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pc-foundation-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        fPath = pattern;
        ASSERT_TRUE(fDirectory.Set(fPath.c_str()));
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }

    void WriteText(const char* name, const std::string& text) {
        std::ofstream(fPath + "/" + name, std::ios::binary) << text;
    }
    std::string ReadText(const char* name) {
        std::ifstream in(fPath + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string fPath;
    UUDirectory fDirectory;
};

} // namespace foundationtest
