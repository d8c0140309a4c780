/*
 * Checks that settings written through one SettingsKey come back unchanged through another, with
 * the file on disk as the only link between them. Each test points PC_CONFIG_HOME at a fresh
 * folder, opens keys with Create and then compares results, output values and sometimes the raw
 * file text. Two tests write the file by hand first, to see how foreign or damaged content is
 * treated. The last one lets two processes write to the same key at once.
 */
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using plat::SettingsKey;
using plat::SettingsResult;
using plat::SettingsRoot;

// The key most tests open. The case test spells the same four parts differently and must reach the
// same key.
const std::vector<std::string> kPath = {"Software", "Maker", "Program", "1.0"};

// Keeps the tests away from the user's real settings. The variable has to be set before the first
// call that looks up the store, which is why SetUp does it.
class SettingsKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/settings-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fFolder = pattern;
        setenv("PC_CONFIG_HOME", fFolder.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PC_CONFIG_HOME");
        std::filesystem::remove_all(fFolder);
    }
    // Returns the raw bytes of a root's file, so a test can check what is stored and not only what
    // SettingsKey reports. A missing file gives an empty string.
    std::string FileText(SettingsRoot root) {
        std::ifstream in(plat::SettingsFileOf(root), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string fFolder;
};

TEST_F(SettingsKeyTest, StoreLivesUnderTheConfigurationFolderOneFilePerRoot) {
    EXPECT_EQ(plat::SettingsFileOf(SettingsRoot::kMachine), fFolder + "/settings/machine.reg");
    EXPECT_EQ(plat::SettingsFileOf(SettingsRoot::kUser), fFolder + "/settings/user.reg");

    SettingsKey machine, user;
    ASSERT_TRUE(machine.Create(SettingsRoot::kMachine, kPath));
    ASSERT_TRUE(user.Create(SettingsRoot::kUser, kPath));
    ASSERT_EQ(machine.SetNumber("paper", 1), SettingsResult::kOk);
    // The 7 is a marker: a lookup that finds nothing must leave the caller's variable alone, so
    // callers can preset a default.
    uint32_t n = 7;
    EXPECT_EQ(user.GetNumber("paper", n), SettingsResult::kNotFound) << "the roots are separate";
    EXPECT_EQ(n, 7u);
    EXPECT_TRUE(std::filesystem::exists(plat::SettingsFileOf(SettingsRoot::kMachine)));

    // Without the override, our folder in the user's configuration folder.
    unsetenv("PC_CONFIG_HOME");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    std::string saved = xdg ? xdg : "";
    setenv("XDG_CONFIG_HOME", (fFolder + "/xdg").c_str(), 1);
    EXPECT_EQ(plat::SettingsFileOf(SettingsRoot::kUser), fFolder + "/xdg/papercraft/settings/user.reg");
    // Puts the variable back, telling "not set" from "set", since TearDown only deals with
    // PC_CONFIG_HOME.
    if (xdg)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

TEST_F(SettingsKeyTest, ValuesRoundTripExactlyThroughTheFile) {
    std::string allBytes;
    // All byte values but zero.
    for (int i = 1; i < 256; ++i)
        allBytes += static_cast<char>(i);
    // Chosen to collide with the file's own syntax: quotes, percent signs and line breaks. "%41"
    // must come back as three characters and not as 'A', and the bytes beginning with 0x82 are not
    // valid UTF-8, so text has to be kept as plain bytes.
    const std::vector<std::string> texts = {
        "", "plain", "with \"quotes\" and %41 and 100%", "line\nbreak\r\ttab", "/home/me/Photos/",
        "C:\\Data\\", "\x82\xa0\x93\xfa\x96\x7b", allBytes,
    };
    // Includes both sides of the sign bit and the largest value, which would suffer if a number
    // passed through a signed type.
    const std::vector<uint32_t> numbers = {0u, 1u, 2u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu};
    std::vector<uint8_t> blob;
    for (int i = 0; i < 256; ++i)
        blob.push_back(static_cast<uint8_t>(255 - i));

    {
        SettingsKey key;
        ASSERT_TRUE(key.Create(SettingsRoot::kMachine, kPath));
        for (size_t i = 0; i < texts.size(); ++i)
            ASSERT_EQ(key.SetString("s" + std::to_string(i), texts[i]), SettingsResult::kOk);
        for (size_t i = 0; i < numbers.size(); ++i)
            ASSERT_EQ(key.SetNumber("n" + std::to_string(i), numbers[i]), SettingsResult::kOk);
        ASSERT_EQ(key.SetBinary("blob", blob.data(), blob.size()), SettingsResult::kOk);
        // A null pointer is accepted when the size is 0, and the value exists afterwards: it reads
        // back as empty and not as missing.
        ASSERT_EQ(key.SetBinary("empty blob", nullptr, 0), SettingsResult::kOk);
        ASSERT_EQ(key.SetString(std::string("odd\x01name%\"\xe9", 9), "x"), SettingsResult::kOk);
    }

    // A fresh key object reads from the file alone.
    SettingsKey key;
    ASSERT_TRUE(key.Create(SettingsRoot::kMachine, kPath));
    for (size_t i = 0; i < texts.size(); ++i) {
        // Preset so that the empty text in the list can only come from GetString.
        std::string out = "untouched";
        EXPECT_EQ(key.GetString("s" + std::to_string(i), out), SettingsResult::kOk) << i;
        EXPECT_EQ(out, texts[i]) << i;
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
        uint32_t out = 12345;
        EXPECT_EQ(key.GetNumber("n" + std::to_string(i), out), SettingsResult::kOk) << i;
        EXPECT_EQ(out, numbers[i]) << i;
    }
    std::vector<uint8_t> out;
    EXPECT_EQ(key.GetBinary("blob", out), SettingsResult::kOk);
    EXPECT_EQ(out, blob);
    // Filled beforehand to prove that reading an empty value clears the vector.
    out = {1, 2};
    EXPECT_EQ(key.GetBinary("empty blob", out), SettingsResult::kOk);
    EXPECT_TRUE(out.empty());
    std::string odd;
    EXPECT_EQ(key.GetString(std::string("odd\x01name%\"\xe9", 9), odd), SettingsResult::kOk);
    EXPECT_EQ(odd, "x");
}

TEST_F(SettingsKeyTest, TypesStayDistinct) {
    SettingsKey key;
    ASSERT_TRUE(key.Create(SettingsRoot::kMachine, kPath));
    ASSERT_EQ(key.SetString("text", "1"), SettingsResult::kOk);
    ASSERT_EQ(key.SetNumber("number", 1), SettingsResult::kOk);
    // The same four bytes a little-endian 1 would have, so the type must be stored with the value
    // and cannot be told from its content.
    const uint8_t one[4] = {1, 0, 0, 0};
    ASSERT_EQ(key.SetBinary("binary", one, 4), SettingsResult::kOk);

    std::string s = "keep";
    uint32_t n = 99;
    std::vector<uint8_t> b = {9};
    // All six mismatched reads are tried. Each reports the wrong type, not a missing value, and
    // the checks after them show that the output variables were left alone.
    EXPECT_EQ(key.GetNumber("text", n), SettingsResult::kWrongType);
    EXPECT_EQ(key.GetBinary("text", b), SettingsResult::kWrongType);
    EXPECT_EQ(key.GetString("number", s), SettingsResult::kWrongType);
    EXPECT_EQ(key.GetBinary("number", b), SettingsResult::kWrongType);
    EXPECT_EQ(key.GetString("binary", s), SettingsResult::kWrongType);
    EXPECT_EQ(key.GetNumber("binary", n), SettingsResult::kWrongType);
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(n, 99u);
    EXPECT_EQ(b, std::vector<uint8_t>{9});

    // Writing another type replaces the value and its type.
    ASSERT_EQ(key.SetNumber("text", 5), SettingsResult::kOk);
    // The text "1" is gone: a name holds one value of one type, so the number took its place.
    EXPECT_EQ(key.GetString("text", s), SettingsResult::kWrongType);
    EXPECT_EQ(key.GetNumber("text", n), SettingsResult::kOk);
    EXPECT_EQ(n, 5u);
}

TEST_F(SettingsKeyTest, NamesIgnoreAsciiCaseAndKeepTheirFirstSpelling) {
    SettingsKey key;
    ASSERT_TRUE(key.Create(SettingsRoot::kMachine, kPath));
    ASSERT_EQ(key.SetNumber("Photo Directory", 1), SettingsResult::kOk);
    // Another spelling must update the same value. The new number is stored under the first
    // spelling.
    ASSERT_EQ(key.SetNumber("PHOTO directory", 2), SettingsResult::kOk);

    SettingsKey other;
    // Create with different case must open the existing key and not add a second one.
    ASSERT_TRUE(other.Create(SettingsRoot::kMachine, {"SOFTWARE", "maker", "PROGRAM", "1.0"}));
    uint32_t n = 0;
    EXPECT_EQ(other.GetNumber("photo directory", n), SettingsResult::kOk);
    EXPECT_EQ(n, 2u);
    std::string text = FileText(SettingsRoot::kMachine);
    // Numbers are written as eight hexadecimal digits, so 2 appears as 00000002.
    EXPECT_NE(text.find("\"Photo Directory\"=dword:00000002"), std::string::npos) << text;
    EXPECT_EQ(text.find("[SOFTWARE"), std::string::npos) << "one key, first spelling kept:\n" << text;

    // Sub-keys are keys of their own.
    SettingsKey sub;
    std::vector<std::string> subPath = kPath;
    subPath.push_back("ToolPalettes");
    ASSERT_TRUE(sub.Create(SettingsRoot::kMachine, subPath));
    // A longer path does not inherit the values of the key above it.
    EXPECT_EQ(sub.GetNumber("Photo Directory", n), SettingsResult::kNotFound);
}

TEST_F(SettingsKeyTest, DeleteValue) {
    SettingsKey key;
    ASSERT_TRUE(key.Create(SettingsRoot::kUser, kPath));
    ASSERT_EQ(key.SetString("a", "1"), SettingsResult::kOk);
    ASSERT_EQ(key.SetString("b", "2"), SettingsResult::kOk);
    // Deleting ignores case as well: "A" removes "a". The second try further down finds nothing
    // and says so.
    EXPECT_EQ(key.DeleteValue("A"), SettingsResult::kOk);
    std::string s;
    EXPECT_EQ(key.GetString("a", s), SettingsResult::kNotFound);
    EXPECT_EQ(key.GetString("b", s), SettingsResult::kOk);
    EXPECT_EQ(key.DeleteValue("a"), SettingsResult::kNotFound);
}

TEST_F(SettingsKeyTest, RefusedPathsLeaveTheKeyClosed) {
    // In turn: no parts at all, an empty part, a backslash in a part, a line feed, which would
    // break a file made of lines, and a part of 256 letters, one more than the 255 accepted below.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"Software", ""},
        {"Soft\\ware"},
        {"Soft\nware"},
        {std::string(256, 'a')},
    };
    for (const auto& path : bad) {
        SettingsKey key;
        EXPECT_FALSE(key.Create(SettingsRoot::kUser, path));
        EXPECT_FALSE(key.IsOpen());
        std::string s;
        // A closed key answers kFailed and not kNotFound, so callers can tell an unusable store
        // from a missing value.
        EXPECT_EQ(key.GetString("x", s), SettingsResult::kFailed);
        EXPECT_EQ(key.SetString("x", "y"), SettingsResult::kFailed);
    }
    SettingsKey longest;
    EXPECT_TRUE(longest.Create(SettingsRoot::kUser, {std::string(255, 'a')}));
}

TEST_F(SettingsKeyTest, AForeignFileIsNeitherReadNorOverwritten) {
    std::filesystem::create_directories(fFolder + "/settings");
    // Only the first line is wrong. The rest looks like a valid section, so the refusal must rest
    // on the first line, which has to be as in the damaged-lines test below.
    const std::string foreign = "something else\n[Software]\n\"a\"=dword:00000001\n";
    {
        std::ofstream out(plat::SettingsFileOf(SettingsRoot::kUser), std::ios::binary);
        out << foreign;
    }
    SettingsKey key;
    EXPECT_FALSE(key.Create(SettingsRoot::kUser, {"Software"}));
    // Create must not put a fresh store in place of a file it does not recognise.
    EXPECT_EQ(FileText(SettingsRoot::kUser), foreign);
}

TEST_F(SettingsKeyTest, DamagedLinesAreSkippedAndTheRestIsRead) {
    std::filesystem::create_directories(fFolder + "/settings");
    {
        std::ofstream out(plat::SettingsFileOf(SettingsRoot::kUser), std::ios::binary);
        // "a" has four digits instead of eight, "b" half a byte, and "c" an escape with one digit;
        // each is dropped by itself. "d" shows a good escape, %25 for a percent sign. "e" is 0x0A,
        // so 10, and ends the file without a line feed.
        out << "PaperCraft settings 1\n[Software]\n\"a\"=dword:0001\n\"b\"=hex:0\n\"c\"=sz:\"%4\"\n"
               "\"d\"=sz:\"ok%25\"\ngarbage\n\"e\"=dword:0000000A";
    }
    SettingsKey key;
    ASSERT_TRUE(key.Create(SettingsRoot::kUser, {"Software"}));
    std::string s;
    uint32_t n = 0;
    std::vector<uint8_t> b;
    EXPECT_EQ(key.GetNumber("a", n), SettingsResult::kNotFound);
    EXPECT_EQ(key.GetBinary("b", b), SettingsResult::kNotFound);
    EXPECT_EQ(key.GetString("c", s), SettingsResult::kNotFound);
    EXPECT_EQ(key.GetString("d", s), SettingsResult::kOk);
    EXPECT_EQ(s, "ok%");
    EXPECT_EQ(key.GetNumber("e", n), SettingsResult::kOk) << "a last line without a line feed counts";
    EXPECT_EQ(n, 10u);
}

// Two processes write many values into the same key at once; every value of
// both must be there at the end (no lost update, no damaged file).
TEST_F(SettingsKeyTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kEach = 40;
    SettingsKey key;
    ASSERT_TRUE(key.Create(SettingsRoot::kMachine, kPath));

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child opens a key of its own, so the two processes meet only in the file.
        SettingsKey mine;
        bool ok = mine.Create(SettingsRoot::kMachine, kPath);
        for (int i = 0; ok && i < kEach; ++i)
            ok = mine.SetNumber("child" + std::to_string(i), static_cast<uint32_t>(i)) == SettingsResult::kOk;
        // A failed expectation in the child would be lost with its memory, so the exit status
        // carries the result. _exit also skips the rest of the test run, including TearDown, which
        // would delete the folder under the parent.
        _exit(ok ? 0 : 1);
    }
    for (int i = 0; i < kEach; ++i)
        EXPECT_EQ(key.SetNumber("parent" + std::to_string(i), static_cast<uint32_t>(i)), SettingsResult::kOk);
    int status = 0;
    // Reading starts only once the child has ended, so all its writes are done.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    for (int i = 0; i < kEach; ++i) {
        uint32_t n = 999;
        EXPECT_EQ(key.GetNumber("parent" + std::to_string(i), n), SettingsResult::kOk);
        EXPECT_EQ(n, static_cast<uint32_t>(i));
        n = 999;
        // This key was opened before the child wrote anything and must still see its 40 values. A
        // process that saved from an old copy of the file would have dropped some of the other's.
        EXPECT_EQ(key.GetNumber("child" + std::to_string(i), n), SettingsResult::kOk);
        EXPECT_EQ(n, static_cast<uint32_t>(i));
    }
}

} // namespace
