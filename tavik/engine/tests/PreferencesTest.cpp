/*
 * Checks the preference functions against a real INI file in a fresh temporary folder, one per
 * test. The fixture builds the file's path first, and the tests then write through that path and
 * read back, or replace the whole file by hand to set up a case. The reads share one rule: a value
 * that can't be used gives false, and the caller's output then holds the default.
 */
#include "tavik/engine/Preferences.h"

#include "foundation/UUPath.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tavik-preferences-XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        fFolder = std::string(pattern) + "/";
        ASSERT_TRUE(tavik::OpenPreferenceFile(fFile, fFolder.c_str(), "grelpref.ini"));
    }
    void TearDown() override { std::filesystem::remove_all(fFolder); }

    // Opening the stream truncates the file, so earlier keys are lost. The temporary stream closes
    // at the end of the statement, which puts the text on disk before the next read.
    void WriteFile(const std::string& text) { std::ofstream(fFile) << "[Preferences]\n" << text; }

    std::string fFolder;
    char fFile[tavik::kPreferencePathSize] = {};
};

TEST_F(PreferencesTest, ThePathIsFolderAndNameOnlyWhenTheFolderExists) {
    EXPECT_EQ(std::string(fFile), fFolder + "grelpref.ini");
    // Starts non-empty so that the check below proves a failed open clears the path.
    char path[tavik::kPreferencePathSize] = "x";
    EXPECT_FALSE(tavik::OpenPreferenceFile(path, (fFolder + "missing/").c_str(), "grelpref.ini"));
    EXPECT_STREQ(path, "");
}

TEST_F(PreferencesTest, ShortsParseOnlyAnOptionalMinusAndDigits) {
    // 70000 still parses but wraps to 16 bits: 70000 - 65536 = 4464. A minus without digits parses
    // as 0.
    struct Case {
        const char* text;
        bool parses;
        int16_t value;
    } cases[] = {
        {"-12", true, -12}, {"12a", false, 7},  {" 12", false, 7},  {"+3", false, 7},
        {"--3", false, 7},  {"70000", true, 4464}, {"-", true, 0}, {"32767", true, 32767},
    };
    for (const Case& c : cases) {
        // No row that parses expects 7, so a 7 afterwards shows that a refused text leaves the
        // output untouched.
        int16_t value = 7;
        EXPECT_EQ(tavik::ParsePreferenceShort(c.text, &value), c.parses) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST_F(PreferencesTest, ValuesRoundTripAndMissingOrEmptyValuesGiveTheDefault) {
    int16_t number = 0;
    EXPECT_FALSE(tavik::ReadPreferenceShort(fFile, "count", 9, &number));
    EXPECT_EQ(number, 9);
    EXPECT_TRUE(tavik::WritePreferenceShort(fFile, "count", -321));
    // Keys match whatever their case.
    EXPECT_TRUE(tavik::ReadPreferenceShort(fFile, "COUNT", 9, &number));
    EXPECT_EQ(number, -321);

    // Room for seven characters and the terminator, so a longer value is cut and the read still
    // answers true.
    char text[8];
    EXPECT_FALSE(tavik::ReadPreferenceString(fFile, "name", "dflt", text, sizeof text));
    EXPECT_STREQ(text, "dflt");
    EXPECT_TRUE(tavik::WritePreferenceString(fFile, "name", "a long value"));
    EXPECT_TRUE(tavik::ReadPreferenceString(fFile, "name", "dflt", text, sizeof text));
    EXPECT_STREQ(text, "a long "); // cut to the buffer
    EXPECT_TRUE(tavik::HasPreferenceString(fFile, "name", text, sizeof text));

    EXPECT_TRUE(tavik::DeletePreference(fFile, "name"));
    // Deleting a key that isn't there counts as success.
    EXPECT_TRUE(tavik::DeletePreference(fFile, "never-written"));
    EXPECT_FALSE(tavik::HasPreferenceString(fFile, "name", text, sizeof text));

    WriteFile("count=\n");
    EXPECT_FALSE(tavik::ReadPreferenceShort(fFile, "count", 4, &number));
    EXPECT_EQ(number, 4);
}

TEST_F(PreferencesTest, FoldersAndFilesAreAcceptedOnlyWhenTheyExist) {
    UUDirectory folder(fFolder.c_str());
    UUDirectory fallback("/");
    UUDirectory out;
    // A folder that does not exist is not written.
    EXPECT_FALSE(tavik::WritePreferenceFolder(fFile, "photos", UUDirectory((fFolder + "gone/").c_str())));
    EXPECT_FALSE(tavik::ReadPreferenceFolder(fFile, "photos", fallback, out));
    EXPECT_STREQ(out.Text(), "/");

    EXPECT_TRUE(tavik::WritePreferenceFolder(fFile, "photos", folder));
    EXPECT_TRUE(tavik::ReadPreferenceFolder(fFile, "photos", fallback, out));
    EXPECT_STREQ(out.Text(), fFolder.c_str());

    // A folder value that names a file is refused.
    EXPECT_TRUE(tavik::WritePreferenceFile(fFile, "photos", folder, "grelpref.ini"));
    EXPECT_FALSE(tavik::ReadPreferenceFolder(fFile, "photos", fallback, out));

    UUDirectory fileFolder;
    UUPathName name;
    EXPECT_TRUE(tavik::ReadPreferenceFile(fFile, "photos", fallback, "x.pic", fileFolder, name));
    EXPECT_STREQ(fileFolder.Text(), fFolder.c_str());
    EXPECT_STREQ(name.Text(), "grelpref.ini");
    // Writing a file value doesn't check that the file exists, unlike writing a folder. The read
    // does, and then replaces folder and name together.
    EXPECT_TRUE(tavik::WritePreferenceFile(fFile, "photos", folder, "missing.pic"));
    EXPECT_FALSE(tavik::ReadPreferenceFile(fFile, "photos", fallback, "x.pic", fileFolder, name));
    EXPECT_STREQ(fileFolder.Text(), "/");
    EXPECT_STREQ(name.Text(), "x.pic");
}

} // namespace
