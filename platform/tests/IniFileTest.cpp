#include "platform/IniFile.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ini-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = std::string(pattern) + "/";
        setenv("PC_CONFIG_HOME", (fRoot + "config").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("PC_CONFIG_HOME");
        unsetenv("XDG_CONFIG_HOME");
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
    }

    std::string Path(const char* name) const { return fRoot + name; }
    void Put(const std::string& path, const std::string& text) const {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    std::string Contents(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string Read(const std::string& path, const char* section, const char* key) const {
        std::string value = "<missing>";
        (void)plat::ReadIniString(path.c_str(), section, key, value);
        return value;
    }

    std::string fRoot;
};

// Every kind of line survives a series of writes in its place; changed values
// keep their key's spelling and the blanks around the '='; new keys go behind
// the last entry of their section, new sections at the end.
TEST_F(IniFileTest, WritesKeepCommentsOrderAndDamagedLines) {
    const std::string path = Path("program.ini");
    Put(path,
        "; printing offsets\n"
        "[Printing]\n"
        "NudgeX = 5\n"
        "# y stays\n"
        "NudgeY=0\n"
        "\n"
        "; the next section is for developers\n"
        "[Vantor]\n"
        "this line is damaged\n"
        "VantorUser=0\n");

    ASSERT_EQ(plat::WriteIniString(path.c_str(), "printing", "nudgex", "500"), 0);
    ASSERT_EQ(plat::WriteIniString(path.c_str(), "Printing", "Scale", "2"), 0);
    ASSERT_EQ(plat::WriteIniString(path.c_str(), "Vantor", "ReadyMadeDir", "/srv/ready"), 0);
    ASSERT_EQ(plat::WriteIniString(path.c_str(), "Debug", "Monitor", "2"), 0);

    EXPECT_EQ(Contents(path),
              "; printing offsets\n"
              "[Printing]\n"
              "NudgeX = 500\n"
              "# y stays\n"
              "NudgeY=0\n"
              "Scale=2\n"
              "\n"
              "; the next section is for developers\n"
              "[Vantor]\n"
              "this line is damaged\n"
              "VantorUser=0\n"
              "ReadyMadeDir=/srv/ready\n"
              "[Debug]\n"
              "Monitor=2\n");
    EXPECT_EQ(plat::ReadIniInt(path.c_str(), "Printing", "NudgeX", 0), 500);
    EXPECT_EQ(Read(path, "Vantor", "ReadyMadeDir"), "/srv/ready");
}

// Windows-made files: the line ends and a leading byte-order mark stay; a
// file that ends without a line end gains one.
TEST_F(IniFileTest, WritesKeepLineEndsAndByteOrderMark) {
    const std::string path = Path("crlf.ini");
    Put(path, "\xEF\xBB\xBF[Debug]\r\nMonitor=1");
    ASSERT_EQ(plat::ReadIniInt(path.c_str(), "Debug", "Monitor", 7), 1);
    ASSERT_EQ(plat::WriteIniString(path.c_str(), "Debug", "Extra", "x"), 0);
    EXPECT_EQ(Contents(path), "\xEF\xBB\xBF[Debug]\r\nMonitor=1\r\nExtra=x\r\n");
}

TEST_F(IniFileTest, LooksUpSectionsAndKeysWithoutRegardToCase) {
    const std::string path = Path("case.ini");
    Put(path,
        "[ printing ]  ; text after the bracket does not count\n"
        "  nudgeX\t=\t 12 \n"
        "[VANTOR]\n"
        "Quoted=\"  spaced  \"\n"
        "Single='x'\n"
        "Mixed=\"x'\n"
        "Empty=\n");
    EXPECT_EQ(Read(path, "Printing", "NUDGEX"), "12");
    EXPECT_EQ(Read(path, "vantor", "quoted"), "  spaced  ");
    EXPECT_EQ(Read(path, "Vantor", "Single"), "x");
    EXPECT_EQ(Read(path, "Vantor", "Mixed"), "\"x'");
    EXPECT_EQ(Read(path, "Vantor", "Empty"), "");
}

// The first entry of a key counts, also when its section appears twice; a
// write changes that entry and no other.
TEST_F(IniFileTest, FirstEntryCountsForReadsAndWrites) {
    const std::string path = Path("twice.ini");
    Put(path,
        "[A]\n"
        "one=1\n"
        "[B]\n"
        "two=first\n"
        "[a]\n"
        "one=shadowed\n"
        "three=3\n"
        "[b]\n"
        "two=second\n");
    EXPECT_EQ(Read(path, "A", "one"), "1");
    EXPECT_EQ(Read(path, "A", "three"), "3");
    EXPECT_EQ(Read(path, "B", "two"), "first");
    ASSERT_EQ(plat::WriteIniString(path.c_str(), "A", "three", "33"), 0);
    ASSERT_EQ(plat::WriteIniString(path.c_str(), "A", "four", "4"), 0);
    EXPECT_EQ(Contents(path),
              "[A]\n"
              "one=1\n"
              "four=4\n"
              "[B]\n"
              "two=first\n"
              "[a]\n"
              "one=shadowed\n"
              "three=33\n"
              "[b]\n"
              "two=second\n");
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefault) {
    const std::string path = Path("some.ini");
    Put(path, "[Printing]\nNudgeX=5\nBlank=   \n");
    struct Case {
        std::string file;
        const char* section;
        const char* key;
    };
    const Case cases[] = {
        {Path("absent.ini"), "Printing", "NudgeX"},
        {Path("no-folder/some.ini"), "Printing", "NudgeX"},
        {path, "Vantor", "NudgeX"},
        {path, "Printing", "NudgeY"},
        {path, "Printing", "Blank"}, // present but empty: a number's default
        {fRoot, "Printing", "NudgeX"}, // a folder, not a file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " " + c.section + " " + c.key);
        EXPECT_EQ(plat::ReadIniInt(c.file.c_str(), c.section, c.key, -3), -3);
    }
    std::string value = "untouched";
    EXPECT_FALSE(plat::ReadIniString(path.c_str(), "Printing", "NudgeY", value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(plat::ReadIniString(path.c_str(), "Printing", "Blank", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(plat::ReadIniString(nullptr, "Printing", "NudgeX", value));
    EXPECT_FALSE(plat::ReadIniString(path.c_str(), nullptr, "NudgeX", value));
}

TEST_F(IniFileTest, NumbersAreReadAsTheirLeadingDecimalDigits) {
    const std::string path = Path("numbers.ini");
    struct Case {
        const char* text;
        int32_t expected;
    };
    const Case cases[] = {
        {"500", 500},          {"-25", -25},          {"+7", 7},
        {"12abc", 12},         {"abc", 0},            {"-", 0},
        {"\"42\"", 42},        {"0x10", 0},           {"2147483647", INT32_MAX},
        {"2147483648", INT32_MAX}, {"99999999999999999999", INT32_MAX},
        {"-2147483648", INT32_MIN}, {"-99999999999999999999", INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Put(path, std::string("[S]\nK=") + c.text + "\n");
        EXPECT_EQ(plat::ReadIniInt(path.c_str(), "S", "K", 77), c.expected);
    }
}

// Damaged lines are skipped: a header without its ']' starts no section, and
// the entries below it are not taken for those of the section above.
TEST_F(IniFileTest, DamagedLinesAreSkippedAndKept) {
    const std::string path = Path("damaged.ini");
    const std::string text =
        "orphan=before any section\n"
        "[Printing]\n"
        "NudgeX=5\n"
        "=no key\n"
        "no equals sign\n"
        "binary \x01\x02\xFF\n"
        "[Printing\n"
        "NudgeY=9\n"
        "[Vantor]\n"
        "VantorUser=1\n";
    Put(path, text);
    EXPECT_EQ(plat::ReadIniInt(path.c_str(), "Printing", "NudgeX", 0), 5);
    EXPECT_EQ(plat::ReadIniInt(path.c_str(), "Printing", "NudgeY", -1), -1);
    EXPECT_EQ(plat::ReadIniInt(path.c_str(), "Printing", "no equals sign", -1), -1);
    EXPECT_EQ(plat::ReadIniInt(path.c_str(), "Vantor", "VantorUser", 0), 1);

    // A write adds the key to the sound section; every damaged line stays.
    ASSERT_EQ(plat::WriteIniString(path.c_str(), "Printing", "NudgeY", "3"), 0);
    std::string expected = text;
    expected.insert(expected.find("=no key"), "NudgeY=3\n");
    EXPECT_EQ(Contents(path), expected);
    EXPECT_EQ(plat::ReadIniInt(path.c_str(), "Printing", "NudgeY", -1), 3);
}

// Names and values that would change the file's structure are refused and the
// file stays as it was.
TEST_F(IniFileTest, RefusesNamesThatWouldBreakTheFile) {
    const std::string path = Path("strict.ini");
    Put(path, "[S]\nK=1\n");
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"", "K", "v"},       {" S", "K", "v"},     {"S]", "K", "v"},     {"S\n[T", "K", "v"},
        {"S", "", "v"},       {"S", "K ", "v"},     {"S", "a=b", "v"},    {"S", ";K", "v"},
        {"S", "#K", "v"},     {"S", "[K]", "v"},    {"S", "K\r", "v"},    {"S", "K", "1\n[T]"},
        {nullptr, "K", "v"},  {"S", nullptr, "v"},  {"S", "K", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section ? c.section : "(null)") + "|" + (c.key ? c.key : "(null)") + "|" +
                     (c.value ? c.value : "(null)"));
        EXPECT_EQ(plat::WriteIniString(path.c_str(), c.section, c.key, c.value), EINVAL);
    }
    EXPECT_EQ(Contents(path), "[S]\nK=1\n");
}

// A name without a folder is a shared file of the user's settings folder,
// which a write makes; with PC_CONFIG_HOME unset that folder is "papercraft"
// in the user's configuration folder.
TEST_F(IniFileTest, BareNamesLiveInTheUserSettingsFolder) {
    EXPECT_EQ(plat::IniFolder(), fRoot + "config/");
    EXPECT_EQ(plat::IniFilePath("kto.ini"), fRoot + "config/kto.ini");
    EXPECT_EQ(plat::IniFilePath("/srv/x.ini"), "/srv/x.ini");
    EXPECT_EQ(plat::IniFilePath(""), "");

    EXPECT_EQ(plat::ReadIniInt("kto.ini", "Debug", "Monitor", 1), 1);
    ASSERT_EQ(plat::WriteIniString("kto.ini", "Debug", "Monitor", "2"), 0);
    EXPECT_EQ(Contents(fRoot + "config/kto.ini"), "[Debug]\nMonitor=2\n");
    EXPECT_EQ(plat::ReadIniInt("kto.ini", "debug", "monitor", 1), 2);

    unsetenv("PC_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", (fRoot + "xdg").c_str(), 1);
    EXPECT_EQ(plat::IniFolder(), fRoot + "xdg/papercraft/");
    ASSERT_EQ(plat::WriteIniString("kto.ini", "Debug", "Monitor", "3"), 0);
    EXPECT_EQ(plat::ReadIniInt((fRoot + "xdg/papercraft/kto.ini").c_str(), "Debug", "Monitor", 1), 3);
}

TEST_F(IniFileTest, FailedWritesReportTheErrorAndLeaveNoTrace) {
    // The folder is a file: nothing can be written below it.
    Put(Path("blocker"), "x");
    EXPECT_EQ(plat::WriteIniString(Path("blocker/a.ini").c_str(), "S", "K", "v"), ENOTDIR);
    setenv("PC_CONFIG_HOME", Path("blocker").c_str(), 1);
    EXPECT_NE(plat::WriteIniString("kto.ini", "S", "K", "v"), 0);

    // A file above the size limit is neither read nor rewritten.
    const std::string big = Path("big.ini");
    Put(big, "[S]\nK=1\n");
    fs::resize_file(big, static_cast<uintmax_t>(plat::kMaxIniFileSize) + 1);
    EXPECT_EQ(plat::ReadIniInt(big.c_str(), "S", "K", -1), -1);
    EXPECT_EQ(plat::WriteIniString(big.c_str(), "S", "K", "2"), EFBIG);

    // Only the files the test made are left: no temporary file stays behind.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fRoot)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"big.ini", "blocker"}));
}

// A link is written through: the file it names changes and the link stays.
TEST_F(IniFileTest, WritesThroughALink) {
    const std::string target = Path("real.ini");
    Put(target, "[S]\nK=1\n");
    fs::create_symlink(target, Path("link.ini"));
    ASSERT_EQ(plat::WriteIniString(Path("link.ini").c_str(), "S", "K", "2"), 0);
    EXPECT_TRUE(fs::is_symlink(Path("link.ini")));
    EXPECT_EQ(Contents(target), "[S]\nK=2\n");
}

// Writes from several threads at once lose no value.
TEST_F(IniFileTest, ConcurrentWritesKeepEveryValue) {
    const std::string path = Path("busy.ini");
    constexpr int kThreads = 4;
    constexpr int kKeys = 25;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                const std::string key = "k" + std::to_string(t) + "_" + std::to_string(k);
                if (plat::WriteIniString(path.c_str(), "S", key.c_str(), std::to_string(k).c_str()) != 0) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(failures[t], 0);
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "k" + std::to_string(t) + "_" + std::to_string(k);
            EXPECT_EQ(plat::ReadIniInt(path.c_str(), "S", key.c_str(), -1), k) << key;
        }
    }
}

// In a double-byte page a trail byte may look like an ASCII letter; it must
// compare exactly, or two different characters would name one key.
TEST_F(IniFileTest, DoubleByteNamesCompareTrailBytesExactly) {
    const int saved = plat::ActiveCodePage();
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    const std::string path = Path("dbcs.ini");
    // 0x83 0x41 and 0x83 0x61 are two different katakana.
    Put(path, "[S]\n\x83\x41=1\n");
    EXPECT_EQ(plat::ReadIniInt(path.c_str(), "S", "\x83\x41", -1), 1);
    EXPECT_EQ(plat::ReadIniInt(path.c_str(), "S", "\x83\x61", -1), -1);
    EXPECT_EQ(plat::ReadIniInt(path.c_str(), "s", "\x83\x41", -1), 1);
    ASSERT_TRUE(plat::SetActiveCodePage(saved));
    // In the Western page the same bytes are two letters each, and case folds.
    EXPECT_EQ(plat::ReadIniInt(path.c_str(), "S", "\x83\x61", -1), 1);
}

} // namespace
