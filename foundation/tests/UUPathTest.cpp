/*
 * Tests path and directory types, and the functions that work on them, against a real file tree.
 * PathFixture builds that tree under a fresh temporary folder for each of its tests, Dir and Text
 * turn relative names into directories and plain texts below it, and TearDown removes it. Results
 * come back through output arguments along with a bool, and many checks look at both, since a
 * failed call is expected to empty its outputs. Some tests touch process-wide state: the volume
 * list, the environment and the working directory.
 */
#include "foundation/UUPath.h"

#include "foundation/UUFile.h"
#include "platform/Volumes.h"
#include "platform/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A tree under a fresh folder in /tmp:
//   Prog/Data/           Prog/Photos/a.jpg     Prog/readme.txt (5 bytes)
class PathFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the X's, so the pattern is a writable array
        // and is copied to fRoot afterwards.
        char pattern[] = "/tmp/pc-uupath-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        fRoot = pattern;
        fs::create_directories(fRoot + "/Prog/Data");
        fs::create_directories(fRoot + "/Prog/Photos");
        Write("Prog/Photos/a.jpg", "jpeg");
        Write("Prog/readme.txt", "hello");
        // Test volumes are not part of the fixture object; clearing them before and after keeps
        // one test's labels out of another's lookups.
        plat::ClearTestVolumes();
    }
    void TearDown() override {
        plat::ClearTestVolumes();
        std::error_code ignored;
        // The error_code overloads report failure without throwing, so a clean-up that goes wrong
        // does not end the test run.
        fs::permissions(fRoot, fs::perms::owner_all, ignored);
        fs::remove_all(fRoot, ignored);
    }

    void Write(const std::string& relative, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the file is written out on
        // return. It creates no folders: the parent has to exist.
        std::ofstream(fRoot + "/" + relative, std::ios::binary) << text;
    }
    UUDirectory Dir(const std::string& relative = "") const {
        return UUDirectory((fRoot + "/" + relative).c_str());
    }
    std::string Text(const std::string& relative) const { return fRoot + "/" + relative; }

    std::string fRoot;
};

using testsupport::ScopedEnvironment;

// ----------------------------------------------------------------------------

TEST(UUDirectory, SetKeepsOnlyRootedTextsEndingInASeparator) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A text without a leading '/' leaves the directory empty, which covers "C:" too. A rooted
    // text gets the closing separator if it lacks one.
    const Case cases[] = {
        {"", ""},
        {"Data", ""},
        {"relative/path/", ""},
        {"C:", ""},
        {"/", "/"},
        {"/home/user", "/home/user/"},
        {"/home/user/", "/home/user/"},
    };
    for (const Case& c : cases) {
        UUDirectory directory(c.text);
        EXPECT_STREQ(directory.Text(), c.expected) << c.text;
        EXPECT_EQ(directory.IsSet(), c.expected[0] != '\0');
    }
    UUDirectory null;
    EXPECT_FALSE(null.Set(nullptr));

    // Too long for the platform's path limit, with and without the added '/'.
    const std::string full = "/" + std::string(kUUPathCapacity - 2, 'a');
    // The text has kUUPathCapacity - 1 characters, which fills the capacity once the final zero is
    // counted; the added separator would be one too many. The next case has the same length but
    // ends in '/', so nothing is added and it fits.
    EXPECT_FALSE(UUDirectory(full.c_str()).IsSet()) << "no room for the separator";
    EXPECT_TRUE(UUDirectory((full.substr(0, full.size() - 1) + "/").c_str()).IsSet());
}

TEST(UUDirectory, EqualityIgnoresCase) {
    EXPECT_TRUE(UUDirectory("/Data/Fotos") == UUDirectory("/data/FOTOS/"));
    // E9 and C9 are the small and the capital e with acute accent in Windows-1252, so folding case
    // for ASCII letters alone would not match them.
    EXPECT_TRUE(UUDirectory("/Caf\xE9") == UUDirectory("/CAF\xC9")) << "letters of the code page";
    EXPECT_FALSE(UUDirectory("/data") == UUDirectory("/data2"));
    EXPECT_TRUE(UUDirectory() == UUDirectory("relative")) << "both empty";
    EXPECT_FALSE(UUDirectory() == UUDirectory("/"));
}

TEST(UUPathName, ATextThatDoesNotFitIsNeverCut) {
    UUPathName name;
    // kUUPathCapacity characters leave no room for the final zero; with one character less the
    // text fits.
    const std::string tooLong(kUUPathCapacity, 'x');
    EXPECT_FALSE(name.Set(tooLong.c_str()));
    EXPECT_FALSE(name.IsSet());
    EXPECT_TRUE(name.Set(tooLong.substr(1).c_str()));
    EXPECT_EQ(name.Length(), kUUPathCapacity - 1);
}

// ----------------------------------------------------------------------------

using UUPathTest = PathFixture;

TEST_F(UUPathTest, JoinNeedsAnExistingDirectoryAndRoom) {
    UUPathName path;
    EXPECT_TRUE(UUJoinPath(path, Dir("Prog"), "readme.txt"));
    EXPECT_EQ(std::string(path.Text()), Text("Prog/readme.txt"));
    EXPECT_FALSE(UUJoinPath(path, Dir("Nowhere"), "readme.txt"));
    EXPECT_FALSE(path.IsSet());
    EXPECT_FALSE(UUJoinPath(path, UUDirectory(), "x"));
    // Directory and name together come to exactly kUUPathCapacity characters, one more than fits
    // beside the final zero.
    const std::string longName(kUUPathCapacity - Dir("Prog").Length(), 'n');
    EXPECT_FALSE(UUJoinPath(path, Dir("Prog"), longName.c_str()));
    EXPECT_FALSE(path.IsSet());
}

TEST_F(UUPathTest, SplitDirectory) {
    UUPathName name;
    UUDirectory parent;
    // The root has no parent: its name is "/", the parent comes back empty, and the split still
    // counts as done.
    EXPECT_TRUE(UUSplitDirectory(UUDirectory("/"), name, parent));
    EXPECT_STREQ(name.Text(), "/");
    EXPECT_FALSE(parent.IsSet());

    EXPECT_TRUE(UUSplitDirectory(Dir("Prog/Data"), name, parent));
    EXPECT_STREQ(name.Text(), "Data");
    EXPECT_EQ(std::string(parent.Text()), Text("Prog/"));

    // Both outputs hold results of the split before, so this also shows that a failure empties
    // them.
    EXPECT_FALSE(UUSplitDirectory(Dir("Prog/Missing"), name, parent));
    EXPECT_FALSE(name.IsSet());
    EXPECT_FALSE(parent.IsSet());
}

TEST_F(UUPathTest, SplitPath) {
    struct Case {
        std::string path;
        bool ok;
        std::string directory;
        std::string name;
    };
    // What exists on disk decides the split. An existing directory goes whole into the directory
    // part, with or without a closing separator, and leaves no name. A last element that does not
    // exist is taken as a name if its parent exists, so Prog/new.txt works and Missing/new.txt
    // does not.
    const std::vector<Case> cases = {
        {Text("Prog/readme.txt"), true, Text("Prog/"), "readme.txt"},
        {Text("Prog/Data"), true, Text("Prog/Data/"), ""},
        {Text("Prog/Data/"), true, Text("Prog/Data/"), ""},
        {Text("Prog/new.txt"), true, Text("Prog/"), "new.txt"},
        {Text("Missing/new.txt"), false, "", ""},
        {Text("Missing/"), false, "", ""},
        {"readme.txt", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        UUDirectory directory("/");
        UUPathName name("junk");
        EXPECT_EQ(UUSplitPath(c.path.c_str(), directory, name), c.ok) << c.path;
        EXPECT_EQ(std::string(directory.Text()), c.directory) << c.path;
        EXPECT_EQ(std::string(name.Text()), c.name) << c.path;
    }
}

TEST_F(UUPathTest, ResolvePath) {
    struct Case {
        const char* path;
        std::string base;
        bool ok;
        std::string directory;
        std::string name;
    };
    // Elements are separated by '/' or by ':', but not by both in one path. With colons, a leading
    // one marks a relative path and a second one goes up a level: "::a.jpg" from Prog/Data gives
    // a.jpg in Prog. Names with a leading dot, empty elements between slashes, and steps through a
    // file or a missing folder are refused, while the last element may be missing, as in
    // "./new.txt".
    const std::vector<Case> cases = {
        {"../Photos/a.jpg", "Prog/Data", true, "Prog/Photos/", "a.jpg"},
        {":Photos:a.jpg", "Prog", true, "Prog/Photos/", "a.jpg"},
        {"::a.jpg", "Prog/Data", true, "Prog/", "a.jpg"},
        {":Photos:a.jpg:", "Prog", true, "Prog/Photos/", "a.jpg"},
        {"./Photos", "Prog", true, "Prog/Photos/", ""},
        {".", "Prog", true, "Prog/", ""},
        {"./new.txt", "Prog", true, "Prog/", "new.txt"},
        {"../../Prog/Data/./x", "Prog/Data", true, "Prog/Data/", "x"},
        {"./x/..y", "Prog", false, "", ""},
        {"./.hidden", "Prog", false, "", ""},
        {"..//a", "Prog/Data", false, "", ""},
        {"./a:b", "Prog", false, "", ""},
        {"./a.jpg/more", "Prog/Photos", false, "", ""},
        {":nofile:more", "Prog", false, "", ""},
        {"./x", "Prog/Missing", false, "", ""},
    };
    for (const Case& c : cases) {
        UUDirectory directory("/");
        UUPathName name("junk");
        EXPECT_EQ(UUResolvePath(c.path, Dir(c.base), directory, name), c.ok) << c.path;
        const std::string expected = c.ok ? Text(c.directory) : "";
        EXPECT_EQ(std::string(directory.Text()), expected) << c.path;
        EXPECT_EQ(std::string(name.Text()), c.name) << c.path;
    }

    // Going up from the root fails; an absolute path is split.
    UUDirectory directory;
    UUPathName name;
    EXPECT_FALSE(UUResolvePath("..", UUDirectory("/"), directory, name));
    EXPECT_FALSE(UUResolvePath("::", UUDirectory("/"), directory, name));
    EXPECT_TRUE(UUResolvePath(Text("Prog/readme.txt").c_str(), UUDirectory(), directory, name));
    EXPECT_EQ(std::string(directory.Text()), Text("Prog/"));
    EXPECT_STREQ(name.Text(), "readme.txt");
}

TEST_F(UUPathTest, FileTestsDeleteAndRename) {
    const UUDirectory prog = Dir("Prog");
    EXPECT_TRUE(UUFileExists(prog, "readme.txt"));
    EXPECT_FALSE(UUFileExists(prog, "Data")) << "a directory is not a file";
    EXPECT_FALSE(UUFileExists(prog, "missing.txt"));
    EXPECT_FALSE(UUFileExists(prog, ""));

    int32_t size = 0;
    EXPECT_TRUE(UUGetFileSize(prog, "readme.txt", size));
    EXPECT_EQ(size, 5);
    EXPECT_FALSE(UUGetFileSize(prog, "missing.txt", size));
    EXPECT_EQ(size, -1);

    EXPECT_FALSE(UUIsReadOnlyFile(prog, "readme.txt"));
    ASSERT_EQ(::chmod(Text("Prog/readme.txt").c_str(), 0444), 0);
    EXPECT_TRUE(UUIsReadOnlyFile(prog, "readme.txt"));

    Write("Prog/other.txt", "other");
    // POSIX rename replaces an existing target file without asking, so refusing here takes more
    // than passing the names on.
    EXPECT_FALSE(UURenameFile(prog, "other.txt", "readme.txt")) << "never replaces a file";
    EXPECT_TRUE(UURenameFile(prog, "other.txt", "third.txt"));
    EXPECT_TRUE(UUFileExists(prog, "third.txt"));

    EXPECT_TRUE(UUDeleteFile(prog, "third.txt"));
    EXPECT_FALSE(UUFileExists(prog, "third.txt"));
    EXPECT_TRUE(UUDeleteFile(prog, "third.txt")) << "a file that is not there counts as deleted";
    EXPECT_FALSE(UUDeleteFile(Dir("Missing"), "third.txt"));
    EXPECT_FALSE(UUDeleteFile(prog, "Data")) << "not a file";
}

TEST_F(UUPathTest, SubdirectoriesAndRoot) {
    UUDirectory out;
    EXPECT_TRUE(UUMakeSubdirectoryPath(Dir("Prog"), "Data", out));
    EXPECT_EQ(std::string(out.Text()), Text("Prog/Data/"));
    EXPECT_FALSE(UUMakeSubdirectoryPath(Dir("Prog"), "readme.txt", out));
    EXPECT_FALSE(out.IsSet());

    EXPECT_TRUE(UUCreateSubdirectory(Dir("Prog"), "New", out));
    EXPECT_EQ(std::string(out.Text()), Text("Prog/New/"));
    EXPECT_TRUE(UUDirectoryExists(out));
    EXPECT_FALSE(UUCreateSubdirectory(Dir("Prog"), "New", out)) << "it exists already";

    EXPECT_TRUE(UUIsRootDirectory(UUDirectory("/")));
    EXPECT_FALSE(UUIsRootDirectory(Dir("Prog")));
    EXPECT_FALSE(UUDirectoryExists(UUDirectory()));
}

// ----------------------------------------------------------------------------

struct Listing : UUDirectoryEntryProcessor {
    bool Visit(const UUDirectoryEntry& entry) override {
        fEntries.push_back(entry);
        // True asks the walk to go on. With fStopAfter at 1 the first entry makes the size 1, 1 <
        // 1 is false, and the walk ends there.
        return static_cast<int>(fEntries.size()) < fStopAfter;
    }
    std::vector<UUDirectoryEntry> fEntries;
    int fStopAfter = 1000;
};

TEST_F(UUPathTest, WalkDirectoryGivesSizesAndDates) {
    Listing listing;
    EXPECT_TRUE(UUWalkDirectory(Dir("Prog"), listing));
    ASSERT_EQ(listing.fEntries.size(), 3u);
    // Entries are told apart by name, as the order in which a folder lists them is not fixed.
    for (const UUDirectoryEntry& entry : listing.fEntries) {
        const std::string name = entry.fName.Text();
        if (name == "readme.txt") {
            EXPECT_TRUE(entry.fIsFile);
            EXPECT_EQ(entry.fSize, 5);
            EXPECT_NE(entry.fDateTime, 0u);
            // The top seven bits hold the years since 1980, so 2024 is 44, a lower bound for a
            // file written during the test.
            EXPECT_GE(entry.fDateTime >> 25, 2024u - 1980u) << "a file written now";
        } else {
            EXPECT_TRUE(name == "Data" || name == "Photos") << name;
            EXPECT_FALSE(entry.fIsFile);
            EXPECT_EQ(entry.fSize, -1);
            EXPECT_EQ(entry.fDateTime, 0u);
        }
    }
    Listing stopping;
    stopping.fStopAfter = 1;
    // A walk that the visitor stops returns false, the same as one whose directory is missing.
    EXPECT_FALSE(UUWalkDirectory(Dir("Prog"), stopping));
    EXPECT_EQ(stopping.fEntries.size(), 1u);
    EXPECT_FALSE(UUWalkDirectory(Dir("Missing"), stopping));
}

struct TreeCollector : RecursiveDirectoryEntryProcessor {
    bool VisitFile(const UUDirectory& directory, const UUDirectoryEntry& entry) override {
        fFiles.push_back(std::string(directory.Text()) + entry.fName.Text());
        return fFiles.size() < fStopAfter;
    }
    std::vector<std::string> fFiles;
    size_t fStopAfter = 1000;
};

TEST_F(UUPathTest, TreeWalkIsBreadthFirstAndStaysInsideItsTree) {
    // tree/top.txt, tree/a/mid.txt, tree/a/b/deep.txt; a link to a folder
    // outside the tree, a link back to the tree's own top, and links to a
    // file outside the tree and to one inside it (met at its own place).
    fs::create_directories(Text("tree/a/b"));
    fs::create_directories(Text("outside"));
    Write("tree/a/b/deep.txt", "3");
    Write("tree/a/mid.txt", "2");
    Write("tree/top.txt", "1");
    Write("outside/secret.txt", "s");
    // Following this link would report a file outside the tree, and following the next would walk
    // the tree again from its top.
    fs::create_directory_symlink(Text("outside"), Text("tree/a/escape"));
    fs::create_directory_symlink(Text("tree"), Text("tree/a/b/loop"));
    fs::create_symlink(Text("outside/secret.txt"), Text("tree/a/secret.txt"));
    fs::create_symlink(Text("tree/top.txt"), Text("tree/a/b/top-again.txt"));

    TreeCollector collector;
    EXPECT_TRUE(collector.Walk(Dir("tree")));
    // Each level holds one real file, so the breadth-first order is exact and does not depend on
    // how a folder lists its entries.
    EXPECT_EQ(collector.fFiles,
              (std::vector<std::string>{Text("tree/top.txt"), Text("tree/a/mid.txt"), Text("tree/a/b/deep.txt")}));

    TreeCollector stopping;
    stopping.fStopAfter = 2;
    EXPECT_FALSE(stopping.Walk(Dir("tree")));
    EXPECT_EQ(stopping.fFiles.size(), 2u);

    TreeCollector missing;
    EXPECT_FALSE(missing.Walk(Dir("nothing")));
}

// ----------------------------------------------------------------------------

TEST_F(UUPathTest, FindVolumeByLabel) {
    fs::create_directories(Text("disc/sub"));
    fs::create_directories(Text("net"));
    fs::create_directories(Text("stick"));
    // The network volume is listed first, the fixed one must still win.
    plat::AddTestVolume("PC_SAMPLE_DISC", Text("net"), plat::VolumeType::kNetwork);
    plat::AddTestVolume("PC_SAMPLE_DISC", Text("disc"));
    plat::AddTestVolume("PC_STICK", Text("stick"), plat::VolumeType::kRemovable);
    plat::AddTestVolume("PC_NET_ONLY", Text("net"), plat::VolumeType::kNetwork);

    UUDirectory root;
    // The lookup ignores case and passes over the network volume listed first, which has the same
    // label.
    EXPECT_TRUE(UUFindVolumeByLabel("pc_sample_disc", root));
    EXPECT_EQ(std::string(root.Text()), Text("disc/"));
    EXPECT_TRUE(UUFindVolumeByLabel("PC_NET_ONLY", root));
    EXPECT_EQ(std::string(root.Text()), Text("net/"));
    EXPECT_FALSE(UUFindVolumeByLabel("PC_STICK", root)) << "removable volumes are never examined";
    EXPECT_FALSE(root.IsSet());
    EXPECT_FALSE(UUFindVolumeByLabel("PC_NO_SUCH_LABEL", root));

    UUPathName label;
    EXPECT_TRUE(UUVolumeLabelOfPath(Dir("disc/sub"), label));
    EXPECT_STREQ(label.Text(), "PC_SAMPLE_DISC");
}

TEST_F(UUPathTest, VolumeFromTheEnvironmentSetting) {
    fs::create_directories(Text("envdisc"));
    // The setting has the form LABEL=path. The string is a temporary that ends with this
    // statement, so the constructor must be done with the pointer when it returns.
    ScopedEnvironment extra("PC_EXTRA_VOLUMES", ("PC_ENV_DISC=" + Text("envdisc")).c_str());
    UUDirectory root;
    EXPECT_TRUE(UUFindVolumeByLabel("PC_ENV_DISC", root));
    EXPECT_EQ(std::string(root.Text()), Text("envdisc/"));
}

// ----------------------------------------------------------------------------

TEST_F(UUPathTest, SpecialFolders) {
    UUDirectory program;
    UUPathName name;
    ASSERT_TRUE(UUGetProgramDirectoryAndName(program, name));
    // This is the name of the test's own executable, so renaming the build target means changing
    // this text.
    EXPECT_STREQ(name.Text(), "foundation_UUPathTest");
    EXPECT_TRUE(UUDirectoryExists(program));

    UUPathName temp;
    {
        ScopedEnvironment tmpdir("TMPDIR", fRoot.c_str());
        EXPECT_TRUE(UUGetTempDirectory(temp));
        EXPECT_EQ(std::string(temp.Text()), fRoot + "/");
    }

    ScopedEnvironment home("HOME", fRoot.c_str());
    // Without XDG_CONFIG_HOME the configuration folder falls back to .config under HOME, which the
    // check of UUGetWindowsDirectory below relies on.
    ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    UUDirectory desktop;
    // The desktop folder has to exist: the call fails until the next line makes it.
    EXPECT_FALSE(UUGetDesktopDirectory(desktop));
    fs::create_directories(Text("Desktop"));
    EXPECT_TRUE(UUGetDesktopDirectory(desktop));
    EXPECT_EQ(std::string(desktop.Text()), Text("Desktop/"));

    UUPathName windows;
    EXPECT_TRUE(UUGetWindowsDirectory(windows));
    EXPECT_EQ(std::string(windows.Text()), Text(".config/papercraft/"));

    UUPathName current;
    // The working directory belongs to the process. It is kept here and put back at the end,
    // because TearDown deletes the tree that Prog is in.
    ASSERT_TRUE(UUGetCurrentDirectory(current));
    const std::string old = current.Text();
    EXPECT_TRUE(UUSetCurrentDirectory(Dir("Prog")));
    EXPECT_TRUE(UUGetCurrentDirectory(current));
    EXPECT_EQ(std::string(current.Text()), Text("Prog"));
    EXPECT_FALSE(UUSetCurrentDirectory(Dir("Missing")));
    EXPECT_TRUE(UUSetCurrentDirectory(UUDirectory(old.c_str())));
}

TEST_F(UUPathTest, NamesInTheCodePageAreFilesOnDisk) {
    // "café.txt" in Windows-1252 is written, found and listed under that name.
    const char* name = "caf\xE9.txt";
    {
        UUFile file(Dir("Prog"), name, kUUFileModeCreate);
        ASSERT_TRUE(file.IsOpen());
        ASSERT_TRUE(file.WriteBytes("abc", 3));
    }
    // The one byte E9 becomes the two UTF-8 bytes C3 A9 in the name on disk. The listing below has
    // to convert back, so that callers keep seeing names in the code page.
    EXPECT_TRUE(fs::exists(Text("Prog/caf\xC3\xA9.txt")));
    EXPECT_TRUE(UUFileExists(Dir("Prog"), name));
    Listing listing;
    EXPECT_TRUE(UUWalkDirectory(Dir("Prog"), listing));
    bool found = false;
    for (const UUDirectoryEntry& entry : listing.fEntries) {
        found = found || std::string(entry.fName.Text()) == name;
    }
    EXPECT_TRUE(found);
}

} // namespace
