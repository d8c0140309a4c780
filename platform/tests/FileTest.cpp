/*
 * Runs the file layer against the real file system: opening, seeking and cutting files, path
 * operations, wildcard matching, directory listing and the lookup of the user's folders. The file
 * calls return 0 or an errno value and hand their results back through pointers. Tests that need
 * files work in a TempFolder and often check the outcome by another route, such as a stream,
 * std::filesystem or stat. The tests of the user's folders first point HOME and related variables
 * at such a folder, so that the answers do not depend on the machine's own settings.
 */
#include "platform/File.h"

#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh folder under /tmp for one test, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/pc-file-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        // mkdtemp returns null on failure, and a std::string must not be built from null.
        fPath = made ? made : "";
    }
    ~TempFolder() {
        // A destructor must not throw, so a failed removal goes into the error code and is
        // dropped.
        std::error_code ignored;
        fs::remove_all(fPath, ignored);
    }
    // Joins without checking or normalising, so nested names such as ".config/user-dirs.dirs" work
    // too.
    std::string operator/(const std::string& name) const { return fPath + "/" + name; }
    const std::string& Path() const { return fPath; }

private:
    std::string fPath;
};

// The temporary stream is closed at the end of the statement, so the text is in the file when the
// function returns.
void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as an empty string, so comparing with "" would not tell the two apart.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using testsupport::ScopedEnvironment;

// ----------------------------------------------------------------------------

TEST(File, OpenModesCreateTruncateOrKeep) {
    TempFolder folder;
    const std::string path = folder / "data.bin";
    plat::File file;

    // Open-existing never creates the file, and a failed Open leaves the object closed.
    EXPECT_EQ(file.Open(path.c_str(), plat::FileAccess::kRead, plat::FileCreation::kOpenExisting), ENOENT);
    EXPECT_FALSE(file.IsOpen());

    WriteText(path, "0123456789");
    ASSERT_EQ(file.Open(path.c_str(), plat::FileAccess::kReadWrite, plat::FileCreation::kOpenAlways), 0);
    // -1 is no valid size or position, so a call that returned 0 without storing a result would
    // show up.
    int64_t size = -1;
    int64_t position = -1;
    ASSERT_EQ(file.Size(&size), 0);
    ASSERT_EQ(file.Tell(&position), 0);
    EXPECT_EQ(size, 10) << "open-always keeps the content";
    EXPECT_EQ(position, 0);
    EXPECT_EQ(file.Close(), 0);

    ASSERT_EQ(file.Open(path.c_str(), plat::FileAccess::kReadWrite, plat::FileCreation::kCreateAlways), 0);
    ASSERT_EQ(file.Size(&size), 0);
    EXPECT_EQ(size, 0) << "create-always empties an existing file";
    EXPECT_EQ(file.Close(), 0);
    // The first Close gives up the descriptor, so the second has nothing to close and says so. The
    // object itself can be opened again after a Close, as above.
    EXPECT_EQ(file.Close(), EBADF);
}

TEST(File, ReadOnlyAccessRefusesWritesAndDirectoriesDoNotOpen) {
    TempFolder folder;
    const std::string path = folder / "r.bin";
    WriteText(path, "abc");
    plat::File file;
    ASSERT_EQ(file.Open(path.c_str(), plat::FileAccess::kRead, plat::FileCreation::kOpenExisting), 0);
    // The count starts at -1 to show that a refused Write sets it to 0.
    int32_t done = -1;
    EXPECT_NE(file.Write("x", 1, &done), 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(ReadText(path), "abc");

    // The object still holds r.bin here; the failed Open leaves it closed, not with the old file.
    // On Linux a plain read-only open of a directory succeeds, so EISDIR takes a check of its own.
    EXPECT_EQ(file.Open(folder.Path().c_str(), plat::FileAccess::kRead, plat::FileCreation::kOpenExisting), EISDIR);
    EXPECT_FALSE(file.IsOpen());
}

// Opening a named pipe that nobody has open at the other end must not wait for
// a partner: a pipe in a folder the user browses would otherwise stop the
// program for good. Reading finds the end at once; writing has nobody to take
// the bytes and is refused.
TEST(File, OpeningAPipeWithoutPartnerReturnsAtOnce) {
    struct Case {
        plat::FileAccess access;
        int partnerFlags; // how the test opens the other end to free a stuck Open
        bool opens;
    };
    const Case cases[] = {
        {plat::FileAccess::kRead, O_WRONLY | O_NONBLOCK, true},
        {plat::FileAccess::kWrite, O_RDONLY | O_NONBLOCK, false},
    };
    for (const Case& test : cases) {
        TempFolder folder;
        const std::string path = folder / "pipe";
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        plat::File file;
        // Open runs on its own thread so that a call that waits can be noticed and freed from
        // here.
        auto opening = std::async(std::launch::async, [&] {
            return file.Open(path.c_str(), test.access, plat::FileCreation::kOpenExisting);
        });
        // The future of std::async waits for its thread when destroyed, so leaving with Open still
        // stuck would hang the test. Opening the other end frees it, and O_NONBLOCK keeps that
        // open from waiting in turn.
        if (opening.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Free the stuck call so the test ends, then fail.
            const int partner = ::open(path.c_str(), test.partnerFlags);
            (void)opening.get();
            // Closed only after get(), so the partner stays until the stuck Open has returned. It
            // is negative if the other end could not be opened.
            if (partner >= 0) {
                ::close(partner);
            }
            ADD_FAILURE() << "Open waited for the other end of the pipe";
            continue;
        }
        const int error = opening.get();
        if (!test.opens) {
            EXPECT_NE(error, 0);
            EXPECT_FALSE(file.IsOpen());
            continue;
        }
        ASSERT_EQ(error, 0);
        char byte = 0;
        int32_t done = -1;
        EXPECT_EQ(file.Read(&byte, 1, &done), 0);
        EXPECT_EQ(done, 0);
    }
}

TEST(File, ShortReadAtEndSeekAndSetEnd) {
    TempFolder folder;
    const std::string path = folder / "s.bin";
    plat::File file;
    ASSERT_EQ(file.Open(path.c_str(), plat::FileAccess::kReadWrite, plat::FileCreation::kCreateAlways), 0);
    int32_t done = 0;
    ASSERT_EQ(file.Write("0123456789", 10, &done), 0);
    EXPECT_EQ(done, 10);

    int64_t position = -1;
    // Four back from the end of 10 bytes is position 6. The read below asks for 8 bytes but finds
    // only those at 6 to 9, so it reports 4.
    ASSERT_EQ(file.Seek(-4, plat::SeekOrigin::kEnd, &position), 0);
    EXPECT_EQ(position, 6);
    char buffer[8] = {};
    ASSERT_EQ(file.Read(buffer, 8, &done), 0) << "the end of the file is no error";
    EXPECT_EQ(done, 4);
    EXPECT_EQ(std::string(buffer, 4), "6789");

    // A position before the start is refused. The next Seek counts from the beginning, so it does
    // not rely on where this one left the file.
    EXPECT_NE(file.Seek(-1, plat::SeekOrigin::kBegin, &position), 0);
    ASSERT_EQ(file.Seek(3, plat::SeekOrigin::kBegin, &position), 0);
    // Cuts the file at the current position: at 3, the bytes 0 to 2 remain.
    ASSERT_EQ(file.SetEnd(), 0);
    int64_t size = -1;
    ASSERT_EQ(file.Size(&size), 0);
    EXPECT_EQ(size, 3);
    file.Close();
    EXPECT_EQ(ReadText(path), "012");
}

TEST(File, ClosedFileReportsBadDescriptor) {
    plat::File file;
    // Starts at 7 to show that the count is set to 0 even when there is no open file to read.
    int32_t done = 7;
    char byte = 0;
    EXPECT_EQ(file.Read(&byte, 1, &done), EBADF);
    EXPECT_EQ(done, 0);
    int64_t position = 0;
    EXPECT_EQ(file.Seek(0, plat::SeekOrigin::kBegin, &position), EBADF);
}

TEST(File, LastWriteTimeAndDosDateTime) {
    TempFolder folder;
    const std::string path = folder / "t.bin";
    WriteText(path, "x");

    struct tm local = {};
    // struct tm counts years from 1900 and months from 0, so 99 and 11 mean December 1999.
    local.tm_year = 1999 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    local.tm_min = 59;
    local.tm_sec = 59;
    // -1 lets mktime find out whether summer time applies; a wrong fixed value could shift the
    // result by an hour.
    local.tm_isdst = -1;
    const time_t when = ::mktime(&local);
    // The first entry is the access time, the second the modification time. Zero nanoseconds let
    // the whole seconds compare exactly.
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    int64_t seconds = 0;
    ASSERT_EQ(plat::GetLastWriteTime(path.c_str(), &seconds), 0);
    EXPECT_EQ(seconds, static_cast<int64_t>(when));
    plat::File file;
    ASSERT_EQ(file.Open(path.c_str(), plat::FileAccess::kRead, plat::FileCreation::kOpenExisting), 0);
    int64_t viaHandle = 0;
    ASSERT_EQ(file.LastWriteTime(&viaHandle), 0);
    EXPECT_EQ(viaHandle, seconds);

    // Date: years since 1980, month, day; time: hours, minutes, seconds / 2.
    const uint32_t date = (19u << 9) | (12u << 5) | 31u;
    // Two-second steps lose the odd second: 59 / 2 = 29, which reads back as 58. The fields are
    // those of the local time set above, so DosDateTime has to convert to local time. Here the
    // date is 9728 + 384 + 31 = 10143 and the time 47104 + 1888 + 29 = 49021; the date goes in the
    // upper 16 bits.
    const uint32_t timeOfDay = (23u << 11) | (59u << 5) | 29u;
    EXPECT_EQ(plat::DosDateTime(seconds), (date << 16) | timeOfDay);
    EXPECT_EQ(plat::DosDateTime(0), 0u) << "1970 lies before the DOS epoch";
}

TEST(File, RenameNeverReplacesAnExistingFile) {
    TempFolder folder;
    const std::string a = folder / "a.txt";
    const std::string b = folder / "b.txt";
    const std::string c = folder / "c.txt";
    WriteText(a, "A");
    WriteText(b, "B");
    // The plain POSIX rename would silently replace b, so the refusal has to come from RenameFile;
    // both files must keep their content.
    EXPECT_EQ(plat::RenameFile(a.c_str(), b.c_str()), EEXIST);
    EXPECT_EQ(ReadText(a), "A");
    EXPECT_EQ(ReadText(b), "B");
    EXPECT_EQ(plat::RenameFile(a.c_str(), c.c_str()), 0);
    EXPECT_FALSE(plat::Exists(a.c_str()));
    EXPECT_EQ(ReadText(c), "A");
}

TEST(File, PathOperations) {
    TempFolder folder;
    const std::string sub = folder / "sub";
    const std::string file = folder / "f.txt";
    WriteText(file, "12345");

    EXPECT_EQ(plat::MakeDirectory(sub.c_str()), 0);
    EXPECT_EQ(plat::MakeDirectory(sub.c_str()), EEXIST);
    EXPECT_TRUE(plat::IsDirectory(sub.c_str()));
    EXPECT_FALSE(plat::IsDirectory(file.c_str()));
    // DeleteFile is for files only; a folder goes through RemoveDirectory.
    EXPECT_EQ(plat::DeleteFile(sub.c_str()), EISDIR);
    EXPECT_EQ(plat::RemoveDirectory(sub.c_str()), 0);
    EXPECT_FALSE(plat::Exists(sub.c_str()));

    plat::FileInfo info;
    ASSERT_EQ(plat::GetFileInfo(file.c_str(), &info), 0);
    EXPECT_EQ(info.fSize, 5);
    EXPECT_FALSE(info.fReadOnly);
    // Clearing the write bits is what makes the file count as read-only.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    ASSERT_EQ(plat::GetFileInfo(file.c_str(), &info), 0);
    EXPECT_TRUE(info.fReadOnly);

    // The file is still read-only here. On Linux, deleting needs write permission on the folder,
    // not on the file.
    EXPECT_EQ(plat::DeleteFile(file.c_str()), 0);
    EXPECT_EQ(plat::DeleteFile(file.c_str()), ENOENT);
    EXPECT_EQ(plat::GetFileInfo("", &info), ENOENT);
}

TEST(File, MediumGoneErrors) {
    EXPECT_TRUE(plat::IsMediumGoneError(EIO));
    EXPECT_TRUE(plat::IsMediumGoneError(ENOMEDIUM));
    EXPECT_TRUE(plat::IsMediumGoneError(ENODEV));
    // Success and errors about a single file, such as a missing name or denied access, must not be
    // taken for a lost medium.
    EXPECT_FALSE(plat::IsMediumGoneError(0));
    EXPECT_FALSE(plat::IsMediumGoneError(ENOENT));
    EXPECT_FALSE(plat::IsMediumGoneError(EACCES));
}

TEST(File, NamesCrossTheEdgeAsUtf8) {
    // The bytes below mean e acute only in the Western code page, so the test stops if another one
    // is active.
    ASSERT_EQ(plat::ActiveCodePage(), plat::kCodePageWestern);
    TempFolder folder;
    // The dot also ends the hex escape; a digit or a letter from a to f in its place would be read
    // as part of it.
    const std::string name = "caf\xE9.txt"; // Windows-1252
    const std::string path = folder.Path() + "/" + name;
    plat::File file;
    ASSERT_EQ(file.Open(path.c_str(), plat::FileAccess::kReadWrite, plat::FileCreation::kCreateAlways), 0);
    file.Close();
    // std::filesystem takes the bytes as they are, so this sees the name on disk: E9 has become C3
    // A9.
    EXPECT_TRUE(fs::exists(folder.Path() + "/caf\xC3\xA9.txt")) << "stored under its UTF-8 name";

    plat::DirectorySearch search;
    ASSERT_EQ(search.Open(folder.Path().c_str(), "*", plat::NameCase::kSensitive), 0);
    plat::DirectoryEntry entry;
    ASSERT_TRUE(search.Next(&entry));
    EXPECT_EQ(entry.fName, name) << "listed back in the system code page";
    EXPECT_FALSE(search.Next(&entry));
}

// ----------------------------------------------------------------------------

TEST(MatchWildcard, Patterns) {
    struct Case {
        const char* pattern;
        const char* name;
        plat::NameCase nameCase;
        bool expected;
    };
    const plat::NameCase kExact = plat::NameCase::kSensitive;
    const plat::NameCase kAnyCase = plat::NameCase::kInsensitive;
    // "*.*" matches names without a dot too, as under DOS. In "a*b*c" against "axxbyyc" the stars
    // take "xx" and "yy"; "axxbyy" fails for want of a final c. "*ab" against "aab" needs a step
    // back: with an empty star the b meets the second a, so the star has to take one a. The row of
    // a's holds no b, which makes a matcher that tries every split among the stars do a great deal
    // of work before it fails.
    const Case cases[] = {
        {"*.*", "noextension", kExact, true},
        {"*.*", "a.b", kExact, true},
        {"*", "", kExact, true},
        {"", "", kExact, true},
        {"", "a", kExact, false},
        {"*.txt", "notes.txt", kExact, true},
        {"*.txt", "notes.TXT", kExact, false},
        {"*.txt", "notes.TXT", kAnyCase, true},
        {"*.txt", "notes.txt.bak", kExact, false},
        {"a?c", "abc", kExact, true},
        {"a?c", "ac", kExact, false},
        {"a*b*c", "axxbyyc", kExact, true},
        {"a*b*c", "axxbyy", kExact, false},
        {"*ab", "aab", kExact, true},
        {"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", kExact, false},
        {"D?TA*", "data.mmp", kAnyCase, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::MatchWildcard(c.pattern, c.name, c.nameCase), c.expected)
            << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
    }
}

TEST(DirectorySearch, ListsMatchingEntriesWithSizesAndLinks) {
    TempFolder folder;
    WriteText(folder / "a.txt", "aaaa");
    WriteText(folder / "b.TXT", "bb");
    WriteText(folder / "c.dat", "c");
    fs::create_directory(folder / "sub");
    fs::create_directory_symlink(folder / "sub", folder / "link");
    fs::create_symlink(folder / "missing", folder / "dangling");

    // Collects all matches and sorts them, since a directory has no fixed order and the checks
    // below use indices. Open is checked with EXPECT because ASSERT cannot be used in a lambda
    // that returns a value.
    auto list = [&](const char* pattern, plat::NameCase nameCase) {
        std::vector<plat::DirectoryEntry> entries;
        plat::DirectorySearch search;
        EXPECT_EQ(search.Open(folder.Path().c_str(), pattern, nameCase), 0);
        plat::DirectoryEntry entry;
        while (search.Next(&entry)) {
            entries.push_back(entry);
        }
        std::sort(entries.begin(), entries.end(),
                  [](const plat::DirectoryEntry& x, const plat::DirectoryEntry& y) { return x.fName < y.fName; });
        return entries;
    };

    const auto texts = list("*.txt", plat::NameCase::kInsensitive);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].fName, "a.txt");
    EXPECT_EQ(texts[0].fSize, 4);
    EXPECT_EQ(texts[1].fName, "b.TXT");
    EXPECT_EQ(texts[1].fSize, 2);
    EXPECT_EQ(list("*.txt", plat::NameCase::kSensitive).size(), 1u);

    const auto all = list("*", plat::NameCase::kSensitive);
    std::vector<std::string> names;
    for (const auto& entry : all) {
        names.push_back(entry.fName);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.TXT", "c.dat", "link", "sub"}))
        << "no '.', '..' or dangling link";
    // After sorting, index 3 is "link" and 4 is "sub". A link to a folder counts as a folder and
    // as a link at once, so a caller that descends into folders has to look at both flags.
    EXPECT_TRUE(all[3].fIsDirectory);
    EXPECT_TRUE(all[3].fIsSymbolicLink);
    EXPECT_TRUE(all[4].fIsDirectory);
    EXPECT_FALSE(all[4].fIsSymbolicLink);

    plat::DirectorySearch missing;
    EXPECT_EQ(missing.Open((folder / "nowhere").c_str(), "*", plat::NameCase::kSensitive), ENOENT);
    plat::DirectoryEntry entry;
    // Next is allowed after a failed Open and simply finds nothing.
    EXPECT_FALSE(missing.Next(&entry));
}

// ----------------------------------------------------------------------------

TEST(Folders, ProgramFolderHoldsTheProgram) {
    const std::string path = plat::ProgramPath();
    const std::string folder = plat::ProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(path.compare(0, folder.size(), folder), 0);
    // The folder ends in a slash, so what follows it is the bare program name. The test program
    // has to be built under this name.
    EXPECT_EQ(path.substr(folder.size()), "platform_FileTest");
}

TEST(Folders, XdgVariablesAndFallbacks) {
    TempFolder home;
    // Declared after `home`, so it is destroyed first, while the folder still exists.
    ScopedEnvironment homeVariable("HOME", home.Path().c_str());
    {
        // Three cases side by side: an absolute path is used and gets a closing slash, a relative
        // one is passed over, and null leads to the fallback under HOME. The blocks keep each
        // group of settings to its own checks.
        ScopedEnvironment data("XDG_DATA_HOME", "/srv/data");
        ScopedEnvironment cache("XDG_CACHE_HOME", "relative/is/ignored");
        ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
        EXPECT_EQ(plat::UserDataFolder(), "/srv/data/");
        EXPECT_EQ(plat::UserCacheFolder(), home.Path() + "/.cache/");
        EXPECT_EQ(plat::UserConfigFolder(), home.Path() + "/.config/");
        EXPECT_EQ(plat::HomeFolder(), home.Path() + "/");
    }
    {
        ScopedEnvironment temp("TMPDIR", home.Path().c_str());
        // The qualified name is the function under test; plain TempFolder is the class above.
        EXPECT_EQ(plat::TempFolder(), home.Path() + "/");
    }
    {
        ScopedEnvironment temp("TMPDIR", (home / "does-not-exist").c_str());
        EXPECT_EQ(plat::TempFolder(), "/tmp/");
    }
    {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
        ScopedEnvironment temp("TMPDIR", home.Path().c_str());
        // Without a runtime folder, one named after the user id is used inside the temporary
        // folder. The stat below shows that the call also creates it.
        const std::string folder = plat::UserRuntimeFolder();
        EXPECT_EQ(folder, home.Path() + "/runtime-" + std::to_string(::getuid()) + "/");
        struct stat status;
        ASSERT_EQ(::stat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0700u) << "made private to the user";
    }
}

TEST(Folders, DesktopFromUserDirsOrDefault) {
    TempFolder home;
    ScopedEnvironment homeVariable("HOME", home.Path().c_str());
    ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(plat::DesktopFolder(), "") << "no desktop folder exists";

    // Made between two calls: the second has to look again and not repeat the earlier empty
    // answer.
    fs::create_directory(home / "Desktop");
    EXPECT_EQ(plat::DesktopFolder(), home.Path() + "/Desktop/");

    fs::create_directories(home / ".config");
    fs::create_directory(home / "Schreibtisch");
    // The entry wins over the existing Desktop folder, the comment line is skipped and $HOME is
    // expanded.
    WriteText(home / ".config/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    EXPECT_EQ(plat::DesktopFolder(), home.Path() + "/Schreibtisch/");
}

// The documents folder is named whether or not it exists (the caller makes
// its own folder in it); the pictures folder only when it exists.
TEST(Folders, DocumentsAndPicturesFromUserDirsOrDefault) {
    TempFolder home;
    ScopedEnvironment homeVariable("HOME", home.Path().c_str());
    ScopedEnvironment config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(plat::DocumentsFolder(), home.Path() + "/Documents/");
    EXPECT_EQ(plat::PicturesFolder(), "") << "no pictures folder exists";
    fs::create_directory(home / "Pictures");
    EXPECT_EQ(plat::PicturesFolder(), home.Path() + "/Pictures/");

    fs::create_directories(home / ".config");
    // Only Bilder is made. Dokumente stays absent and is still named below, unlike a missing
    // pictures folder.
    fs::create_directory(home / "Bilder");
    WriteText(home / ".config/user-dirs.dirs",
              "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(plat::DocumentsFolder(), home.Path() + "/Dokumente/");
    EXPECT_EQ(plat::PicturesFolder(), home.Path() + "/Bilder/");
}

TEST(Folders, CurrentFolderRoundTrip) {
    TempFolder folder;
    // The current folder belongs to the whole process, so it is put back at the end, before the
    // temporary folder is removed.
    const std::string old = plat::CurrentFolder();
    ASSERT_EQ(plat::SetCurrentFolder(folder.Path().c_str()), 0);
    // This path comes without a closing slash, unlike those of the other folder functions.
    EXPECT_EQ(plat::CurrentFolder(), folder.Path());
    EXPECT_EQ(plat::SetCurrentFolder((folder / "missing").c_str()), ENOENT);
    ASSERT_EQ(plat::SetCurrentFolder(old.c_str()), 0);
}

} // namespace
