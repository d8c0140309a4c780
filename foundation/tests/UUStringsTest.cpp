// The string resources and version resource of this program come from
// UUStringsTestResources.txt, compiled in by the build.
#include "foundation/UUStrings.h"

#include "foundation/SKUTextTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Looks up texts from the edition text table, the program's string resources and its version
// resource. Each test gets its own temporary directory tree; one that needs edition texts calls
// LoadEditionTable, which writes a table file there, reads it and installs the result for the
// UUGet functions. The installed pointer lives outside the fixture, so TearDown withdraws it
// before deleting the table.
class UUStringsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the pattern must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/uustrings-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        setenv("XDG_CACHE_HOME", (fRoot + "/cache").c_str(), 1);
        fs::create_directories(fRoot + "/program");
        ASSERT_TRUE(fProgram.Set((fRoot + "/program").c_str()));
    }
    void TearDown() override {
        // The order matters: once the table is deleted, an installed pointer to it would dangle.
        // In tests that load no table, fTable is still null here.
        UUSetEditionTextTable(nullptr);
        SKUTextTable::Delete(fTable);
        fs::remove_all(fRoot);
    }
    void LoadEditionTable(const std::string& text) {
        // The stream is a temporary, closed at the end of this statement, so the whole text is on
        // disk before Create reads it.
        std::ofstream(fRoot + "/program/System.txt", std::ios::binary) << text;
        fTable = SKUTextTable::Create(fProgram, "System");
        ASSERT_NE(fTable, nullptr);
        UUSetEditionTextTable(fTable);
    }
    std::string fRoot;
    UUDirectory fProgram;
    SKUTextTable* fTable = nullptr;
};

TEST_F(UUStringsTest, EditionTextsByNumberAndByList) {
    // Starting from a non-empty text makes the IsEmpty check prove that a failed lookup clears the
    // output.
    UUFixedString out("stale");
    EXPECT_FALSE(UUGetString(157, out)) << "no table yet";
    EXPECT_TRUE(out.IsEmpty());
    // False means "not found" even though the output now holds the default.
    EXPECT_FALSE(UUGetStringWithDefault(425, out, "Application Error"));
    EXPECT_STREQ(out.Text(), "Application Error");

    LoadEditionTable("157, \"Already running.\"\n"
                     "425000, \"FILE_NOT_FOUND:Not found.\"\n"
                     "425001, \"DISK_FULL=FILE_NOT_FOUND\"\n"
                     "300, \"" + std::string(300, 'x') + "\"\n");
    EXPECT_TRUE(UUGetString(157, out));
    EXPECT_STREQ(out.Text(), "Already running.");
    EXPECT_TRUE(UUGetListString(425, 1, out));
    EXPECT_STREQ(out.Text(), "DISK_FULL=FILE_NOT_FOUND");
    EXPECT_TRUE(UUGetListStringWithDefault(425, 0, out, "unused"));
    EXPECT_STREQ(out.Text(), "FILE_NOT_FOUND:Not found.");
    EXPECT_FALSE(UUGetListString(425, 2, out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(UUGetListStringWithDefault(425, 2, out, "Unknown error."));
    EXPECT_STREQ(out.Text(), "Unknown error.");
    EXPECT_TRUE(UUGetStringWithDefault(300, out, "unused"));
    EXPECT_EQ(std::string(out.Text()), std::string(255, 'x')) << "cut to 255 bytes";
}

TEST_F(UUStringsTest, ProgramStringResourcesUseTheLow16Bits) {
    UUFixedString out("stale");
    // 475 * 1000 + 0 = 475000, and 475000 - 7 * 65536 = 16248.
    EXPECT_TRUE(UULoadListString(475, 0, out)) << "list 475 entry 0 is resource 16248";
    EXPECT_STREQ(out.Text(), "FENKFO");
    EXPECT_TRUE(UULoadListString(476, 0, out)) << "list 476 entry 0 is resource 17248";
    EXPECT_STREQ(out.Text(), "Pictures");
    EXPECT_TRUE(UULoadString(651, out));
    EXPECT_STREQ(out.Text(), "System");
    EXPECT_TRUE(UULoadString(651 + 0x10000, out));
    EXPECT_STREQ(out.Text(), "System");
    EXPECT_TRUE(UULoadString(701, out));
    EXPECT_STREQ(out.Text(), "tab\tquote\"back\\slash \xe9");
    EXPECT_TRUE(UULoadString(700, out));
    EXPECT_EQ(std::string(out.Text()).size(), 255u);
    // Entry 1 would be resource 16249, which the program does not have.
    EXPECT_FALSE(UULoadListString(475, 1, out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_FALSE(UUGetString(651, out)) << "the edition table is another source";
}

TEST_F(UUStringsTest, VersionInfoOfTheProgram) {
    UUDirectory directory;
    UUPathName name;
    ASSERT_TRUE(UUGetProgramDirectoryAndName(directory, name));
    UUVersionInfo info(directory, name.Text(), nullptr);
    ASSERT_TRUE(info.IsValid());
    EXPECT_STREQ(info.Translation(), "040904E4") << "language 0x0409, code page 1252";
    UUFixedString out("stale");
    EXPECT_TRUE(info.Query("FileVersion", out));
    EXPECT_STREQ(out.Text(), "1.0.0.7");
    EXPECT_FALSE(info.Query("VersionDescription", out));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(UUGetProgramVersionString("Comments", out));
    EXPECT_STREQ(out.Text(), "Built for tests");

    // Only the program file has a version resource.
    std::ofstream(fRoot + "/program/other.exe") << "x";
    // The file exists but holds a single byte, so what fails is finding a version resource, not
    // finding the file.
    UUVersionInfo other(fProgram, "other.exe", nullptr);
    EXPECT_FALSE(other.IsValid());
    EXPECT_STREQ(other.Translation(), "");
    // The output still holds "Built for tests" here, so the next check shows that an invalid
    // object's Query clears it too.
    EXPECT_FALSE(other.Query("FileVersion", out));
    EXPECT_TRUE(out.IsEmpty());
}

} // namespace
