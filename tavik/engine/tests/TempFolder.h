#pragma once
// Shared by the engine's tests: a fresh folder under /tmp for the test's
// life (fPath ends in '/'), and the pending error cleared before and after.
// Test thread only.

#include "foundation/AFErrorState.h"
#include "foundation/UUPath.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace taviktest {

class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavik-engine-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        fPath = std::string(pattern) + "/";
        ASSERT_TRUE(fFolder.Set(fPath.c_str()));
        AFErrorState::Clear();
    }
    void TearDown() override {
        AFErrorState::Clear();
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }

    std::string fPath;
    UUDirectory fFolder;
};

} // namespace taviktest
