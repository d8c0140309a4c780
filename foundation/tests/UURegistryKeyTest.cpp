/*
 * Checks typed values stored under a registry-style key: strings, numbers, booleans, binary
 * blocks, folders and file paths. The fixture gives each test its own temporary folder and points
 * PC_CONFIG_HOME into it, which has to happen before a key is constructed. The tests then write
 * through the setters and read back through the getters, where a failed read returns false and,
 * apart from binary reads, hands out the caller's default. Further tests cover buffer sizes,
 * values that outlive the key object, and paths that cannot be opened.
 */
#include "foundation/UURegistryKey.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const char kKeyPath[] = "Software\\Maker\\Program\\1.0";

// Owns the temporary folder and two directories for the tests: fPhotos, which exists and holds
// a.jpg, and fFallback, the folder's root, passed as the default so that it can be told apart from
// a stored value.
class UURegistryKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/registry-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        setenv("PC_CONFIG_HOME", (fRoot + "/config").c_str(), 1);
        fs::create_directories(fRoot + "/photos");
        std::ofstream(fRoot + "/photos/a.jpg") << "x";
        ASSERT_TRUE(fPhotos.Set((fRoot + "/photos").c_str()));
        ASSERT_TRUE(fFallback.Set(fRoot.c_str()));
    }
    void TearDown() override {
        // The variable belongs to the whole process, so it is removed here to keep later tests
        // from using a deleted folder.
        unsetenv("PC_CONFIG_HOME");
        fs::remove_all(fRoot);
    }
    std::string fRoot;
    UUDirectory fPhotos;
    UUDirectory fFallback;
};

// Every getter against every kind of stored value: only its own type (and,
// for booleans, only 0 and 1) is taken; everything else leaves the default.
TEST_F(UURegistryKeyTest, TypedGettersTakeOnlyTheirOwnType) {
    UURegistryKey key(UURegistryRoot::kLocalMachine, kKeyPath);
    ASSERT_TRUE(key.IsOpen());
    // Contains a zero byte and 255, so a block handled as text would be cut short and fail the
    // comparison.
    const uint8_t blob[3] = {0, 1, 255};
    ASSERT_TRUE(key.SetString("text", "hello"));
    ASSERT_TRUE(key.SetString("digits", "1"));
    ASSERT_TRUE(key.SetNumber("zero", 0));
    ASSERT_TRUE(key.SetNumber("one", 1));
    ASSERT_TRUE(key.SetNumber("two", 2));
    ASSERT_TRUE(key.SetNumber("big", 0xFFFFFFFFu));
    ASSERT_TRUE(key.SetBinary("blob", blob, sizeof blob));

    // Expected outcome of each getter for one stored value. number and boolean hold what the
    // output must be even when the read fails, which is then the default passed below, 77 or true.
    struct Row {
        const char* name;
        bool stringOk;
        bool numberOk;
        uint32_t number;
        bool booleanOk;
        bool boolean;
        bool binaryOk;
    };
    const Row rows[] = {
        {"text", true, false, 77, false, true, false},
        {"digits", true, false, 77, false, true, false}, // a string "1" is no number
        {"zero", false, true, 0, true, false, false},
        {"one", false, true, 1, true, true, false},
        {"two", false, true, 2, false, true, false},      // 2 is no boolean
        {"big", false, true, 0xFFFFFFFFu, false, true, false},
        {"blob", false, false, 77, false, true, true},
        {"missing", false, false, 77, false, true, false},
    };
    for (const Row& row : rows) {
        char text[32];
        EXPECT_EQ(key.GetString(row.name, "default", text, sizeof text), row.stringOk) << row.name;
        if (!row.stringOk) {
            EXPECT_STREQ(text, "default") << row.name;
        }

        // 5 is neither the default nor a stored value, so an output that was left unwritten shows
        // up.
        uint32_t number = 5;
        EXPECT_EQ(key.GetNumber(row.name, 77, number), row.numberOk) << row.name;
        EXPECT_EQ(number, row.number) << row.name;

        bool flag = false;
        EXPECT_EQ(key.GetBoolean(row.name, true, flag), row.booleanOk) << row.name;
        EXPECT_EQ(flag, row.boolean) << row.name;

        uint8_t buffer[8] = {9, 9, 9};
        // The size goes in as the capacity and comes back as the length, so it is set again for
        // each row.
        uint32_t size = sizeof buffer;
        EXPECT_EQ(key.GetBinary(row.name, buffer, size), row.binaryOk) << row.name;
        if (row.binaryOk) {
            EXPECT_EQ(size, 3u);
            EXPECT_EQ(std::memcmp(buffer, blob, 3), 0);
        } else {
            EXPECT_EQ(buffer[0], 9) << row.name;
        }
    }

    char text[32];
    ASSERT_TRUE(key.GetString("text", "default", text, sizeof text));
    EXPECT_STREQ(text, "hello");
}

TEST_F(UURegistryKeyTest, SizesAreRespected) {
    UURegistryKey key(UURegistryRoot::kCurrentUser, kKeyPath);
    ASSERT_TRUE(key.SetString("text", "hello"));
    // Five bytes hold four characters and the terminator: "hello" needs six, and the default
    // "dflt-long" is cut to "dflt".
    char small[5];
    EXPECT_FALSE(key.GetString("text", "dflt-long", small, sizeof small)) << "a text that does not fit is not read";
    EXPECT_STREQ(small, "dflt") << "the default, cut to whole characters";
    char exact[6];
    EXPECT_TRUE(key.GetString("text", "", exact, sizeof exact));
    EXPECT_STREQ(exact, "hello");

    const uint8_t blob[4] = {1, 2, 3, 4};
    ASSERT_TRUE(key.SetBinary("blob", blob, 4));
    uint8_t buffer[3] = {7, 7, 7};
    // Three bytes of room for a block of four: the call fails, size becomes 4 so that a caller can
    // retry with enough room, and the buffer keeps its 7s.
    uint32_t size = 3;
    EXPECT_FALSE(key.GetBinary("blob", buffer, size));
    EXPECT_EQ(size, 4u) << "the size needed is reported";
    EXPECT_EQ(buffer[0], 7);
    // An empty block may come with a null pointer. Reading it succeeds with size 0, which differs
    // from a missing value, where the read fails.
    ASSERT_TRUE(key.SetBinary("empty", nullptr, 0));
    size = 3;
    EXPECT_TRUE(key.GetBinary("empty", buffer, size));
    EXPECT_EQ(size, 0u);
}

TEST_F(UURegistryKeyTest, FoldersAndFilePaths) {
    UURegistryKey key(UURegistryRoot::kLocalMachine, kKeyPath);
    EXPECT_TRUE(key.SetDirectory("Photo Directory", fPhotos));
    UUDirectory gone;
    // Set accepts a folder that does not exist, so the check for existence is made by SetDirectory
    // and SetFilePath.
    ASSERT_TRUE(gone.Set((fRoot + "/gone").c_str()));
    EXPECT_FALSE(key.SetDirectory("other", gone)) << "only an existing folder is stored";
    EXPECT_TRUE(key.SetFilePath("photo", fPhotos, "a.jpg"));
    // Storing a path needs an existing folder but not an existing file. The missing b.jpg is
    // noticed on reading, where GetFilePath returns both defaults.
    EXPECT_TRUE(key.SetFilePath("missing photo", fPhotos, "b.jpg"));
    EXPECT_FALSE(key.SetFilePath("bad", gone, "a.jpg"));

    UUDirectory directory;
    EXPECT_TRUE(key.GetDirectory("Photo Directory", fFallback, directory));
    EXPECT_TRUE(directory == fPhotos);
    EXPECT_FALSE(key.GetDirectory("photo", fFallback, directory)) << "a file is not a folder";
    EXPECT_TRUE(directory == fFallback);

    UUPathName name;
    EXPECT_TRUE(key.GetFilePath("photo", fFallback, "default.jpg", directory, name));
    EXPECT_TRUE(directory == fPhotos);
    EXPECT_STREQ(name.Text(), "a.jpg");
    // Folder and name fall back together: the stored folder exists, yet it is not combined with
    // the default name.
    EXPECT_FALSE(key.GetFilePath("missing photo", fFallback, "default.jpg", directory, name));
    EXPECT_TRUE(directory == fFallback);
    EXPECT_STREQ(name.Text(), "default.jpg");
    EXPECT_FALSE(key.GetFilePath("Photo Directory", fFallback, "default.jpg", directory, name))
        << "a folder names no file";

    // A stored folder that has since been deleted gives the default.
    fs::remove_all(fRoot + "/photos");
    EXPECT_FALSE(key.GetDirectory("Photo Directory", fFallback, directory));
    EXPECT_TRUE(directory == fFallback);
}

TEST_F(UURegistryKeyTest, ValuesPersistAndAreDeleted) {
    {
        UURegistryKey key(UURegistryRoot::kLocalMachine, kKeyPath);
        EXPECT_TRUE(key.SetBoolean("flag", true));
        EXPECT_TRUE(key.SetNumber("paper", 2));
    }
    // The literal spells a path with a doubled backslash in the middle and one more at the end.
    // The first key object is already destroyed, so the flag has to come from what it stored.
    UURegistryKey again(UURegistryRoot::kLocalMachine, "Software\\Maker\\\\Program\\1.0\\");
    bool flag = false;
    EXPECT_TRUE(again.GetBoolean("flag", false, flag)) << "empty components open the same key";
    EXPECT_TRUE(flag);
    EXPECT_TRUE(again.DeleteValue("paper"));
    // Deleting a value that is no longer there reports failure.
    EXPECT_FALSE(again.DeleteValue("paper"));
    uint32_t paper = 0;
    EXPECT_FALSE(again.GetNumber("paper", 0, paper));

    UURegistryKey user(UURegistryRoot::kCurrentUser, kKeyPath);
    EXPECT_FALSE(user.GetBoolean("flag", false, flag)) << "the two roots are apart";
}

TEST_F(UURegistryKeyTest, AKeyThatDidNotOpenFailsEverything) {
    // Nine characters of "Software\" and 191 more make 200, one beyond the longest path that
    // opens. The last check drops one character and opens with 199.
    const std::string tooLong = "Software\\" + std::string(191, 'x');
    ASSERT_EQ(tooLong.size(), 200u);
    // The cast gives the null entry the same type as the others; a bare nullptr would stop the
    // compiler from deducing the list's element type.
    for (const char* path : {"", "\\\\", tooLong.c_str(), static_cast<const char*>(nullptr)}) {
        UURegistryKey key(UURegistryRoot::kLocalMachine, path);
        EXPECT_FALSE(key.IsOpen());
        EXPECT_FALSE(key.SetNumber("n", 1));
        EXPECT_FALSE(key.SetString("s", "x"));
        uint32_t n = 0;
        EXPECT_FALSE(key.GetNumber("n", 3, n));
        EXPECT_EQ(n, 3u);
        char text[8];
        EXPECT_FALSE(key.GetString("s", "d", text, sizeof text));
        EXPECT_STREQ(text, "d");
        EXPECT_FALSE(key.DeleteValue("n"));
    }
    UURegistryKey longest(UURegistryRoot::kLocalMachine, tooLong.substr(0, 199).c_str());
    EXPECT_TRUE(longest.IsOpen());
}

} // namespace
