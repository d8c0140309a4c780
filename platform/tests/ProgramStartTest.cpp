// Starting a program: its arguments arrive as given (no shell), its exit
// status or signal comes back, a program that cannot start is an error and
// not a status. The facts of a program file look at a link itself, and
// resolved paths lose their links.

#include "platform/ProgramStart.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pc-program-start-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        fFolder = std::string(pattern) + "/";
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(fFolder, ignored);
    }

    std::string Write(const std::string& name, const std::string& text, mode_t mode) {
        const std::string path = fFolder + name;
        std::ofstream(path, std::ios::binary) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }
    std::string Read(const std::string& name) {
        std::ifstream in(fFolder + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string fFolder;
};

TEST_F(ProgramStartTest, ArgumentsArriveAsGivenAndTheStatusComesBack) {
    // Each argument on a line of its own: characters a shell would act on
    // stay plain text.
    const std::string program = Write("my program", "#!/bin/sh\nfor a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                                        fFolder + "args'\nexit 42\n", 0755);
    int32_t status = -1;
    ASSERT_EQ(plat::StartProgramAndWait(program.c_str(), {program, "a b", "$(touch x); rm", "\"q\""}, &status), 0);
    EXPECT_EQ(status, 42);
    EXPECT_EQ(Read("args"), program + "\na b\n$(touch x); rm\n\"q\"\n");
    EXPECT_FALSE(fs::exists(fFolder + "x"));

    // No list: the program sees its path as its name.
    ASSERT_EQ(plat::StartProgramAndWait(program.c_str(), {}, &status), 0);
    EXPECT_EQ(Read("args"), program + "\n");

    const std::string killed = Write("killed", "#!/bin/sh\nkill -TERM $$\n", 0755);
    ASSERT_EQ(plat::StartProgramAndWait(killed.c_str(), {}, &status), 0);
    EXPECT_EQ(status, 128 + 15);
}

TEST_F(ProgramStartTest, AProgramThatCannotStartIsAnError) {
    int32_t status = -1;
    EXPECT_EQ(plat::StartProgramAndWait((fFolder + "missing").c_str(), {}, &status), ENOENT);
    EXPECT_EQ(plat::StartProgramAndWait(Write("data", "#!/bin/sh\n", 0644).c_str(), {}, &status), EACCES);
    EXPECT_EQ(plat::StartProgramAndWait(Write("text", "not a program\n", 0755).c_str(), {}, &status), ENOEXEC);
    EXPECT_EQ(plat::StartProgramAndWait("", {}, &status), ENOENT);
    EXPECT_EQ(status, -1);
}

TEST_F(ProgramStartTest, FactsOfTheFileItself) {
    const std::string program = Write("program", "#!/bin/sh\n", 0755);
    plat::ProgramFileFacts facts;
    ASSERT_EQ(plat::GetProgramFileFacts(program.c_str(), &facts), 0);
    EXPECT_TRUE(facts.fIsRegular);
    EXPECT_FALSE(facts.fIsLink);
    EXPECT_TRUE(facts.fExecutable);
    EXPECT_TRUE(facts.fOwnedByUserOrRoot);
    EXPECT_FALSE(facts.fWritableByOthers);

    ::chmod(program.c_str(), 0620);
    ASSERT_EQ(plat::GetProgramFileFacts(program.c_str(), &facts), 0);
    EXPECT_FALSE(facts.fExecutable);
    EXPECT_TRUE(facts.fWritableByOthers);
    ::chmod(program.c_str(), 0602);
    ASSERT_EQ(plat::GetProgramFileFacts(program.c_str(), &facts), 0);
    EXPECT_TRUE(facts.fWritableByOthers);

    // A link is a link, even a dangling one; the file it leads to is not
    // looked at.
    fs::create_symlink(program, fFolder + "link");
    fs::create_symlink(fFolder + "nowhere", fFolder + "dangling");
    for (const char* name : {"link", "dangling"}) {
        ASSERT_EQ(plat::GetProgramFileFacts((fFolder + name).c_str(), &facts), 0) << name;
        EXPECT_TRUE(facts.fIsLink);
        EXPECT_FALSE(facts.fIsRegular);
    }
    ASSERT_EQ(plat::GetProgramFileFacts(fFolder.c_str(), &facts), 0);
    EXPECT_FALSE(facts.fIsRegular);
    EXPECT_EQ(plat::GetProgramFileFacts((fFolder + "missing").c_str(), &facts), ENOENT);
}

TEST_F(ProgramStartTest, ResolvedPathsLoseLinksAndParents) {
    fs::create_directories(fFolder + "real/inner");
    fs::create_directory_symlink(fFolder + "real", fFolder + "linked");
    std::string resolved;
    ASSERT_EQ(plat::ResolvePath((fFolder + "linked/inner/../inner").c_str(), &resolved), 0);
    std::string real;
    ASSERT_EQ(plat::ResolvePath(fFolder.c_str(), &real), 0);
    EXPECT_EQ(resolved, real + "/real/inner");
    EXPECT_EQ(plat::ResolvePath((fFolder + "linked/missing").c_str(), &resolved), ENOENT);
}

} // namespace
