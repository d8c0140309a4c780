// Zip archives and self-extracting programs: archives written here test
// good with the zip library and with Info-ZIP's unzip; the directory reader
// survives any damage; a program made from a starter and an archive keeps
// a readable archive with moved offsets; the writer refuses archives the
// starter would refuse and replaces its target in one step; unpacking runs
// the first member on the others in a private folder and removes it.

#include "platform/SelfExtract.h"
#include "platform/ZipWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder under /tmp, kept in fFolder with a trailing slash so that file
// names can be appended directly. The "tmp" folder inside it is handed to RunSelfExtractingProgram
// as the place to unpack; nothing else is written there, so an empty "tmp" afterwards proves that
// unpacking cleaned up.
class SelfExtractTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array, and fFolder may
        // only be built from it after the call.
        char pattern[] = "/tmp/pc-self-extract-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        fFolder = std::string(pattern) + "/";
        fs::create_directory(fFolder + "tmp");
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::error_code ignored;
        fs::remove_all(fFolder, ignored);
    }

    // The stream is a temporary that closes at the end of its statement, so the bytes are on file
    // before the mode is set and before the caller reads or runs it. Truncating lets a test write
    // the same name again. The mode is set by chmod because a new file's mode depends on the umask
    // and an existing file keeps its old one.
    std::string Write(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
        const std::string path = fFolder + name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        ::chmod(path.c_str(), mode);
        return path;
    }
    // A file that cannot be opened reads as an empty string, so a missing file shows up as a
    // failed comparison in the caller.
    std::string Read(const std::string& name) {
        std::ifstream in(fFolder + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Makes an archive of (member name, content) pairs at level 6.
    std::string Zip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) {
        plat::ZipWriter writer;
        EXPECT_EQ(writer.Open((fFolder + name).c_str(), plat::ZipWriter::Mode::kCreate), 0);
        int i = 0;
        for (const auto& [member, content] : members) {
            // The contents go through files named source0, source1 and so on. A later call writes
            // over them, which does no harm because the earlier archive is closed by then.
            const std::string source = Write("source" + std::to_string(i++), content);
            EXPECT_EQ(writer.AddFile(member.c_str(), source.c_str(), 6), 0);
        }
        EXPECT_EQ(writer.Close(), 0);
        // The bytes are read only after Close, so the string holds the finished archive. Tests
        // change copies of it and leave the file alone.
        return Read(name);
    }
    // The unzip tool's exit status for the arguments (its output in "unzip.out").
    int Unzip(const std::string& arguments) {
        // Standard error is redirected after standard output, so both end up in unzip.out and can
        // be shown when a check fails.
        const std::string command = "unzip " + arguments + " > '" + fFolder + "unzip.out' 2>&1";
        const int status = std::system(command.c_str());
        // An exit by signal becomes -1, and a shell that cannot find unzip ends with 127. Both
        // differ from the 0 the tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string fFolder;
};

// A program that records its arguments, the mode of its folder and the
// content of its first argument, then ends with status 9.
std::string Recorder(const std::string& record) {
    // The braces send all three outputs to one file. $0 is the path the script was started by, so
    // its folder is the one it was unpacked to. Status 9 is neither success nor a usual shell
    // error, so seeing it again proves that the script's own status was passed on.
    return "#!/bin/sh\n{ printf '%s\\n' \"$0\" \"$@\"; stat -c %a \"$(dirname \"$0\")\"; cat \"$1\"; } > '" + record +
           "'\nexit 9\n";
}

TEST_F(SelfExtractTest, WrittenArchivesTestGoodAndDamageIsFound) {
    std::string text(100000, 'a');
    // Every seventh byte is changed: index 0 stays 'a', 7 becomes 'h', 14 becomes 'o'. The text
    // still packs well but is no longer one single run.
    for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
    const std::string zip = Zip("a.zip", {{"first.txt", text}, {"second", "hello"}});
    std::vector<std::string> names;
    ASSERT_EQ(plat::TestZipArchive((fFolder + "a.zip").c_str(), &names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"first.txt", "second"}));
    EXPECT_EQ(Unzip("-t '" + fFolder + "a.zip'"), 0) << Read("unzip.out");

    // Adding keeps what the archive held.
    plat::ZipWriter writer;
    ASSERT_EQ(writer.Open((fFolder + "a.zip").c_str(), plat::ZipWriter::Mode::kAdd), 0);
    const std::string third = Write("third", "third member");
    ASSERT_EQ(writer.AddFile("third", third.c_str(), 0), 0);
    // A source that cannot be added gives an errno value and must not spoil the archive: Close
    // still succeeds below, and neither "missing" nor "folder" appears among the names.
    EXPECT_EQ(writer.AddFile("missing", (fFolder + "nothing").c_str(), 6), ENOENT);
    EXPECT_EQ(writer.AddFile("folder", fFolder.c_str(), 6), EISDIR);
    ASSERT_EQ(writer.Close(), 0);
    // The vector still holds two names from the first call, so the comparison also proves that the
    // list is replaced and not appended to.
    ASSERT_EQ(plat::TestZipArchive((fFolder + "a.zip").c_str(), &names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"first.txt", "second", "third"}));

    // A damaged byte of packed data fails the test.
    std::string damaged = zip;
    // A local header has 30 fixed bytes followed by the name, here the 9 letters of "first.txt".
    // With no extra field the packed data starts at byte 39, and byte 89 lies well inside it. The
    // copy was read before "third" was added, so it is the archive with two members.
    damaged[30 + 9 + 50] ^= 0x40;
    Write("damaged.zip", damaged);
    EXPECT_EQ(plat::TestZipArchive((fFolder + "damaged.zip").c_str(), nullptr), EINVAL);
    EXPECT_NE(plat::TestZipArchive((fFolder + "none.zip").c_str(), nullptr), 0);
}

TEST_F(SelfExtractTest, DirectoryReaderChecksEveryOffset) {
    const std::string zip = Zip("a.zip", {{"one", "first"}, {"two", std::string(3000, 'x')}});
    const auto* data = reinterpret_cast<const uint8_t*>(zip.data());
    std::vector<plat::ZipMember> members;
    ASSERT_TRUE(plat::ReadZipDirectory(data, zip.size(), 0, &members));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].fName, "one");
    EXPECT_EQ(members[0].fSize, 5u);
    EXPECT_EQ(members[1].fSize, 3000u);
    // Method 8 is deflate in the zip format; 3000 equal letters are certain to gain from packing.
    EXPECT_EQ(members[1].fMethod, 8);
    // A base the offsets do not have is refused.
    EXPECT_FALSE(plat::ReadZipDirectory(data, zip.size(), 100, &members));

    // Every shorter archive, and every byte of the directory changed, is read
    // within bounds (the sanitizer watches) and never answers members whose
    // data lies outside the bytes.
    for (size_t n = 0; n < zip.size(); ++n) {
        // The record that ends a zip directory stands at the very end of the file, so cutting even
        // one byte must make the reader refuse. Length 0 is tried as well.
        EXPECT_FALSE(plat::ReadZipDirectory(data, n, 0, &members)) << n;
    }
    // With two names of three letters, the directory takes 2 * (46 + 3) bytes and its end record
    // 22, together 120. The last 200 bytes therefore cover all of it and some member data. The
    // size test keeps the unsigned subtraction from wrapping on a smaller archive.
    for (size_t i = zip.size() > 200 ? zip.size() - 200 : 0; i < zip.size(); ++i) {
        for (uint8_t flip : {0x01, 0x80, 0xff}) {
            std::string changed = zip;
            changed[i] = static_cast<char>(changed[i] ^ flip);
            // Some changes, such as one in a time stamp, leave a directory that is still valid.
            // Acceptance is therefore no failure; only the bounds of the accepted members are
            // checked.
            if (plat::ReadZipDirectory(reinterpret_cast<const uint8_t*>(changed.data()), changed.size(), 0, &members)) {
                for (const plat::ZipMember& m : members) {
                    EXPECT_LE(m.fDataOffset + m.fPackedSize, changed.size());
                }
            }
        }
    }
}

TEST_F(SelfExtractTest, MemberNames) {
    for (const char* good : {"viewer", "49836453.zbv", "a.b", "name with space"}) {
        EXPECT_TRUE(plat::IsSafeMemberName(good)) << good;
    }
    // Besides path separators and parent steps, a name that merely ends in two dots is refused. A
    // backslash counts as a separator here too.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/abs", "x..", "a\\b", "dir/"}) {
        EXPECT_FALSE(plat::IsSafeMemberName(bad)) << bad;
    }
    // The length is given because the literal would otherwise end at its zero byte and test only
    // "a".
    EXPECT_FALSE(plat::IsSafeMemberName(std::string("a\0b", 3)));
}

TEST_F(SelfExtractTest, ProgramKeepsAReadableArchiveAndRunsItsFirstMember) {
    const std::string zip = Zip("a.zip", {{"run", Recorder(fFolder + "record")}, {"data.bin", "the data"}});
    // The starter is 13 + 5000 = 5013 bytes long, so every offset in the archive has to move by
    // that much. It is never executed: the test calls RunSelfExtractingProgram on the finished
    // file itself.
    const std::string starter = "#!/bin/false\n" + std::string(5000, '\0');
    std::string image;
    ASSERT_TRUE(plat::MakeSelfExtractingImage(starter, zip, {"run", "data.bin"}, &image));
    ASSERT_EQ(image.compare(0, starter.size(), starter), 0);
    // The archive, read from the program with the starter's length as its
    // base, names the same members.
    std::vector<plat::ZipMember> members;
    ASSERT_TRUE(plat::ReadZipDirectory(reinterpret_cast<const uint8_t*>(image.data()) + starter.size(),
                                       zip.size(), starter.size(), &members));
    EXPECT_EQ(members.size(), 2u);
    const std::string program = Write("program", image, 0755);
    EXPECT_EQ(Unzip("-t '" + program + "'"), 0) << Read("unzip.out");
    // unzip prints a warning about extra bytes when the offsets do not count from the start of the
    // file, so its absence shows that they were moved.
    EXPECT_EQ(Read("unzip.out").find("extra bytes"), std::string::npos) << Read("unzip.out");

    const plat::SelfExtractResult result = plat::RunSelfExtractingProgram(program.c_str(), fFolder + "tmp");
    EXPECT_EQ(result.fError, plat::SelfExtractError::kNone);
    EXPECT_EQ(result.fExitStatus, 9);
    ASSERT_FALSE(result.fFolder.empty());
    // The lines are the script's own path, its one argument as a full path, the folder's mode 700,
    // and the content of data.bin, which has no line feed. The record lies outside the unpacking
    // folder and so outlives it.
    EXPECT_EQ(Read("record"), result.fFolder + "/run\n" + result.fFolder + "/data.bin\n700\nthe data");
    EXPECT_FALSE(fs::exists(result.fFolder));
    EXPECT_TRUE(fs::is_empty(fFolder + "tmp"));
}

TEST_F(SelfExtractTest, UnpackingRefusesWhatItDoesNotExpect) {
    const std::string starter = "starter";
    const std::string zip = Zip("a.zip", {{"run", Recorder(fFolder + "record")}, {"data.bin", "the data"}});
    std::string good;
    ASSERT_TRUE(plat::MakeSelfExtractingImage(starter, zip, {"run", "data.bin"}, &good));
    std::vector<plat::ZipMember> members;
    ASSERT_TRUE(plat::ReadZipDirectory(reinterpret_cast<const uint8_t*>(zip.data()), zip.size(), 0, &members));

    // Overwrites four bytes of a member's directory entry, lowest byte first: 0x50000000 is stored
    // as 00 00 00 50. The change is made before the image is built, so the image's checksum covers
    // it and the refusal has to come from a later check.
    auto withDirectoryField = [&](size_t member, size_t at, uint32_t value) {
        std::string changed = zip;
        for (int i = 0; i < 4; ++i) {
            changed[members[member].fDirectoryEntry + at + i] = static_cast<char>(value >> (8 * i));
        }
        std::string image;
        EXPECT_TRUE(plat::MakeSelfExtractingImage(starter, changed, {"run", "data.bin"}, &image));
        return image;
    };
    std::string linkedImage;
    {
        // A member made on Unix whose mode says symbolic link.
        std::string archive = zip;
        for (int i = 0; i < 4; ++i) {
            // Offset 38 holds the external attributes, whose upper 16 bits are the Unix mode.
            // 0120777 is 0xA1FF, so the four bytes become 00 00 FF A1.
            archive[members[1].fDirectoryEntry + 38 + i] = static_cast<char>((0120777u << 16) >> (8 * i));
        }
        // The upper byte of the "version made by" field; 3 means Unix, which is what gives the
        // mode bits above their meaning.
        archive[members[1].fDirectoryEntry + 5] = 3;
        ASSERT_TRUE(plat::MakeSelfExtractingImage(starter, archive, {"run", "data.bin"}, &linkedImage));
    }
    std::string unexpected;
    // MakeSelfExtractingImage does not compare the list with the archive, so images with a wrong
    // list can be built here. WriteSelfExtractingProgram refuses the same mismatches.
    ASSERT_TRUE(plat::MakeSelfExtractingImage(starter, zip, {"run"}, &unexpected));
    std::string missing;
    ASSERT_TRUE(plat::MakeSelfExtractingImage(starter, zip, {"run", "data.bin", "more"}, &missing));
    std::string escaping;
    const std::string evil = Zip("evil.zip", {{"run", "x"}, {"../escape", "x"}});
    // The name is also on the expected list, so only the check of the name itself can refuse it.
    ASSERT_TRUE(plat::MakeSelfExtractingImage(starter, evil, {"run", "../escape"}, &escaping));
    std::string tail = good;
    tail[tail.size() - 1] ^= 1;
    std::string payload = good;
    // Byte 40 of the archive lies behind the first header, 30 bytes plus the 3 letters of "run".
    // The image's checksum was made before this change and no longer matches.
    payload[starter.size() + 40] ^= 1;
    std::string shortened = good.substr(0, good.size() - 1);
    std::string damagedData;
    {
        // A changed packed byte with a checksum made over it: the member's
        // own CRC still finds it.
        std::string archive = zip;
        archive[members[1].fDataOffset] ^= 0x01;
        ASSERT_TRUE(plat::MakeSelfExtractingImage(starter, archive, {"run", "data.bin"}, &damagedData));
    }

    using E = plat::SelfExtractError;
    const struct {
        const char* fName;
        std::string fImage;
        E fError;
    } kCases[] = {
        {"tail", tail, E::kNoTrailer},
        {"shortened", shortened, E::kNoTrailer},
        {"payload", payload, E::kChecksum},
        {"too large", withDirectoryField(1, 24, 0x50000000u), E::kTooLarge},
        {"link", linkedImage, E::kLink},
        {"unexpected", unexpected, E::kUnexpectedMember},
        {"missing", missing, E::kMissingMember},
        {"escaping", escaping, E::kUnsafeName},
        {"damaged data", damagedData, E::kDamagedMember},
    };
    for (const auto& c : kCases) {
        const std::string program = Write("program", c.fImage, 0755);
        const plat::SelfExtractResult result = plat::RunSelfExtractingProgram(program.c_str(), fFolder + "tmp");
        EXPECT_EQ(result.fError, c.fError) << c.fName;
        // The script would have created this file, so its absence proves that nothing was started,
        // even where "run" itself is intact and only the other member is bad.
        EXPECT_FALSE(fs::exists(fFolder + "record")) << c.fName;
        EXPECT_TRUE(fs::is_empty(fFolder + "tmp")) << c.fName;
    }
}

TEST_F(SelfExtractTest, WriterRefusesWhatTheStarterWouldAndReplacesInOneStep) {
    const std::string starter = Write("starter", "starter bytes");
    Zip("a.zip", {{"run", "x"}, {"data.bin", "the data"}});
    Zip("evil.zip", {{"run", "x"}, {"a/b", "x"}});
    const std::string output = Write("out.run", "old program");
    const std::string a = fFolder + "a.zip";
    const std::string evil = fFolder + "evil.zip";
    // The three refusals are a member missing from the list, a listed name missing from the
    // archive, and a name with a slash that is in both.
    EXPECT_EQ(plat::WriteSelfExtractingProgram(starter.c_str(), a.c_str(), {"run"}, output.c_str()), EINVAL);
    EXPECT_EQ(plat::WriteSelfExtractingProgram(starter.c_str(), a.c_str(), {"run", "other"}, output.c_str()), EINVAL);
    EXPECT_EQ(plat::WriteSelfExtractingProgram(starter.c_str(), evil.c_str(), {"run", "a/b"}, output.c_str()), EINVAL);
    EXPECT_EQ(plat::WriteSelfExtractingProgram((fFolder + "none").c_str(), a.c_str(), {"run", "data.bin"},
                                               output.c_str()),
              ENOENT);
    // Each failed call must leave the earlier target byte for byte as it was.
    EXPECT_EQ(Read("out.run"), "old program");

    ASSERT_EQ(plat::WriteSelfExtractingProgram(starter.c_str(), a.c_str(), {"run", "data.bin"}, output.c_str()), 0);
    EXPECT_EQ(Read("out.run").compare(0, 13, "starter bytes"), 0);
    struct stat status;
    ASSERT_EQ(::stat(output.c_str(), &status), 0);
    // Both the starter and the old target were written with mode 0644, so the execute bits come
    // from the writer.
    EXPECT_EQ(status.st_mode & 0777, 0755u);
    // No temporary file is left beside it.
    for (const auto& entry : fs::directory_iterator(fFolder)) {
        EXPECT_EQ(entry.path().filename().string().find(".save-"), std::string::npos) << entry.path();
    }
}

} // namespace
