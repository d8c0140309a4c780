// Private work folders: made new with mode 0700 and a name of their own,
// files in them created only where no name (a link included) exists, and
// removal of the whole folder without following links out of it.

#include "platform/PrivateFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

class PrivateFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated characters over the X's, so this has to be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/private-folder-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        // The trailing slash lets the tests append file names directly.
        fFolder = std::string(folder) + "/";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(fFolder, ignored);
    }
    static std::string Read(const std::string& path) {
        // A file that cannot be opened reads as an empty string, so a match with known text also
        // shows that the file exists.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string fFolder;
};

TEST_F(PrivateFolderTest, EachFolderIsNewAndOnlyTheUsers) {
    std::string first, second;
    ASSERT_EQ(plat::MakePrivateFolder(fFolder, "work-", &first), 0);
    // The parent is passed without its slash this time; both forms must work, and the same prefix
    // must still give another name.
    ASSERT_EQ(plat::MakePrivateFolder(fFolder.substr(0, fFolder.size() - 1), "work-", &second), 0);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.rfind(fFolder + "work-", 0), 0u);
    EXPECT_EQ(first.back(), '/');
    EXPECT_EQ(fs::status(first).permissions() & fs::perms::all, fs::perms::owner_all);
    std::string none;
    // The errno value comes back as the result, and the output string stays empty on failure.
    EXPECT_EQ(plat::MakePrivateFolder(fFolder + "missing/", "work-", &none), ENOENT);
    EXPECT_TRUE(none.empty());
}

TEST_F(PrivateFolderTest, NewFilesNeverReuseANameOrFollowALink) {
    const std::string path = fFolder + "data";
    ASSERT_EQ(plat::WriteNewFile(path, "abc", 3), 0);
    EXPECT_EQ(Read(path), "abc");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The refusal must come before anything is written: the old text has to survive, not just the
    // file.
    EXPECT_EQ(plat::WriteNewFile(path, "xyz", 3), EEXIST);
    EXPECT_EQ(Read(path), "abc");
    // A link planted where the file is to go: refused, its target untouched.
    std::ofstream(fFolder + "target") << "keep";
    fs::create_symlink(fFolder + "target", fFolder + "planted");
    EXPECT_EQ(plat::WriteNewFile(fFolder + "planted", "xyz", 3), EEXIST);
    EXPECT_EQ(Read(fFolder + "target"), "keep");
    EXPECT_NE(plat::WriteNewFile(fFolder + "missing/data", "x", 1), 0);
}

TEST_F(PrivateFolderTest, RemovalTakesEverythingButWhatLinksPointAt) {
    std::string work;
    ASSERT_EQ(plat::MakePrivateFolder(fFolder, "work-", &work), 0);
    ASSERT_EQ(plat::WriteNewFile(work + "a", "1", 1), 0);
    fs::create_directory(work + "sub");
    ASSERT_EQ(plat::WriteNewFile(work + "sub/b", "2", 1), 0);
    fs::create_directory(fFolder + "outside");
    std::ofstream(fFolder + "outside/kept") << "kept";
    // The link sits inside the folder to be removed and leads out of it; following it would delete
    // outside/kept.
    fs::create_directory_symlink(fFolder + "outside", work + "link");
    EXPECT_EQ(plat::RemoveFolderTree(work), 0);
    EXPECT_FALSE(fs::exists(work));
    EXPECT_EQ(Read(fFolder + "outside/kept"), "kept");
    // The folder is already gone here; removing what is not there counts as success.
    EXPECT_EQ(plat::RemoveFolderTree(work), 0);
}

} // namespace
