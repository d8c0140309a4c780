// Saving through a temporary file beside the target: the target changes
// only on a complete, committed write, and no temporary file stays behind.

#include "foundation/UUSafeFile.h"

#include "platform/tests/DialogScriptTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using testsupport::TempFolder;

// Reads the whole file without newline translation. A file that cannot be opened gives an empty
// string, so a missing target also fails a comparison with its expected text.
std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the caller goes on. An existing file is truncated first.
    std::ofstream(path, std::ios::binary) << text;
}

// Sorted, because a directory iterator gives its entries in no particular order. Subfolders are
// listed as well.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(UUSafeFile, ACommittedWriteReplacesTheTargetAndKeepsItsPermissions) {
    TempFolder folder;
    WriteFile(folder.File("card.prj"), "old contents");
    // Set with chmod, which the process's umask does not alter, so the mode compared after the
    // commit is known exactly.
    ASSERT_EQ(::chmod(folder.File("card.prj").c_str(), 0640), 0);
    UUSafeFile file;
    ASSERT_TRUE(file.Create(UUDirectory(folder.Path().c_str()), "card.prj"));
    EXPECT_EQ(Names(folder.Path()).size(), 2u) << "the temporary file lies beside the target";
    EXPECT_TRUE(file.WriteBytes("new", 3));
    int32_t position = -1;
    EXPECT_TRUE(file.Seek(0, kUUSeekBegin, &position));
    // Overwrites one byte in place: "new" becomes "New" and keeps its length of 3.
    EXPECT_TRUE(file.WriteBytes("N", 1)); // seeking back, as chunk lengths do
    EXPECT_EQ(Contents(folder.File("card.prj")), "old contents") << "nothing changes before the commit";
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(Contents(folder.File("card.prj")), "New");
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"card.prj"});
    struct stat status {};
    ASSERT_EQ(::stat(folder.File("card.prj").c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(UUSafeFile, AFailedOrAbandonedWriteLeavesTheTargetAndNoTemporaryFile) {
    TempFolder folder;
    WriteFile(folder.File("card.prj"), "old contents");
    const UUDirectory directory(folder.Path().c_str());
    {
        UUSafeFile file;
        ASSERT_TRUE(file.Create(directory, "card.prj"));
        file.WriteBytes("partial", 7);
        // Stands in for a failed disk write. Commit must then refuse, and must leave the first
        // error readable for the caller.
        file.SetError(kUUErrorWriteFault); // a write failed on the way
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.Error(), kUUErrorWriteFault);
    }
    {
        UUSafeFile file;
        ASSERT_TRUE(file.Create(directory, "card.prj"));
        file.WriteBytes("partial", 7);
        // Destroyed without a commit, as when the save is abandoned.
    }
    {
        UUSafeFile file;
        ASSERT_TRUE(file.Create(directory, "card.prj"));
        file.WriteBytes("partial", 7);
        file.Discard();
        EXPECT_FALSE(file.Commit()) << "a discarded file has nothing to commit";
    }
    EXPECT_EQ(Contents(folder.File("card.prj")), "old contents");
    // Checked after the three blocks have closed, so the destructors have run and a temporary file
    // left by any of them would appear as a second name.
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"card.prj"});

    UUSafeFile nowhere;
    EXPECT_FALSE(nowhere.Create(UUDirectory((folder.Path() + "missing/").c_str()), "card.prj"));
    EXPECT_NE(nowhere.Error(), kUUErrorNone);
}

TEST(UUSafeFile, ANewFileAndALinkedTarget) {
    TempFolder folder;
    const UUDirectory directory(folder.Path().c_str());
    // The same object serves two saves in turn, so a commit must leave it ready for another
    // Create.
    UUSafeFile file;
    ASSERT_TRUE(file.Create(directory, "new.prj"));
    EXPECT_TRUE(file.WriteBytes("fresh", 5));
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(Contents(folder.File("new.prj")), "fresh");

    // Saving through a link writes the file it names and keeps the link.
    std::filesystem::create_directory(folder.File("real"));
    WriteFile(folder.File("real/card.prj"), "old");
    std::filesystem::create_symlink(folder.File("real/card.prj"), folder.File("link.prj"));
    ASSERT_TRUE(file.Create(directory, "link.prj"));
    EXPECT_TRUE(file.WriteBytes("through", 7));
    EXPECT_TRUE(file.Commit());
    // Had the commit put a new file in place of the link, this check would fail and real/card.prj
    // would still hold "old".
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.prj")));
    EXPECT_EQ(Contents(folder.File("real/card.prj")), "through");
    // The folder of the link's destination must be free of temporary files too.
    EXPECT_EQ(Names(folder.File("real")), std::vector<std::string>{"card.prj"});
}

} // namespace
