// The launcher program itself, copied into a disc folder of the test's own and
// started from another current folder: it finds the disc's files beside
// itself, starts the recorded edition or the disc's set-up program and ends
// with its status, stays quiet while the edition runs, and reports a refusal
// in a message box with a failing status.

#include "launcher/Autorun.h"

#include "platform/Process.h"
#include "platform/ProgramStart.h"
#include "platform/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

class LauncherProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pc-launcher-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        fRoot = pattern;
        fDisc = fRoot + "/disc/";
        fs::create_directories(fDisc + "Setup");
        fs::create_directories(fRoot + "/config");
        fs::create_directories(fRoot + "/runtime");
        ::chmod((fRoot + "/runtime").c_str(), 0700);
        fs::copy_file(PC_LAUNCHER_PROGRAM, fDisc + "launcher");
        Write(fDisc + "Setup/install.ini", "[TITLE COMPONENTS]\nAPPNAME=Fenk\n", 0644);
        Write(fDisc + "Setup/autoplay.ini", "[OPEN WINDOWS]\nWindowCount=1\n[TITLE COMPONENTS]\n1=EditionLock\n", 0644);
        Write(fDisc + "Setup/Setup", Script("setup", 5), 0755);
        Write(fRoot + "/app/edition", Script("edition", 7), 0755);
        // What a launcher reading the current folder would find.
        Write(fRoot + "/elsewhere/Setup/Setup", Script("decoy", 9), 0755);
        Write(fRoot + "/elsewhere/Setup/install.ini", "[TITLE COMPONENTS]\nAPPNAME=Decoy\n", 0644);
        Write(fRoot + "/script", "", 0644);

        fEnvironment.emplace_back("PC_CONFIG_HOME", (fRoot + "/config").c_str());
        fEnvironment.emplace_back("XDG_RUNTIME_DIR", (fRoot + "/runtime").c_str());
        fEnvironment.emplace_back("PC_DIALOG_SCRIPT", (fRoot + "/script").c_str());
        fEnvironment.emplace_back("PC_DIALOG_LOG", (fRoot + "/log").c_str());
        char current[4096];
        ASSERT_NE(::getcwd(current, sizeof current), nullptr);
        fOldCurrent = current;
        ASSERT_EQ(::chdir((fRoot + "/elsewhere").c_str()), 0);
    }
    void TearDown() override {
        (void)::chdir(fOldCurrent.c_str());
        fEnvironment.clear();
        std::error_code ignored;
        fs::remove_all(fRoot, ignored);
    }

    static void Write(const std::string& path, const std::string& text, mode_t mode) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        ::chmod(path.c_str(), mode);
    }
    // A program that leaves a file of its name in the root and ends with the
    // status.
    std::string Script(const std::string& name, int status) const {
        return "#!/bin/sh\ntouch '" + fRoot + "/ran-" + name + "'\nexit " + std::to_string(status) + "\n";
    }
    bool Ran(const std::string& name) const { return fs::exists(fRoot + "/ran-" + name); }
    std::string Log() const {
        std::ifstream in(fRoot + "/log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Record(const std::string& folder) const {
        Write(fRoot + "/config/vantor.ini", "[Fenk]\nFullAppPath=" + folder + "\nEXE_ENTRY=edition\n", 0644);
    }

    int32_t RunLauncher(const std::string& path) {
        int32_t status = -1;
        EXPECT_EQ(plat::StartProgramAndWait(path.c_str(), {}, &status), 0);
        return status;
    }

    std::string fRoot;
    std::string fDisc;
    std::string fOldCurrent;
    std::list<testsupport::ScopedEnvironment> fEnvironment;
};

TEST_F(LauncherProgramTest, StartsTheDiscsSetupBesideItself) {
    EXPECT_EQ(RunLauncher(fDisc + "launcher"), 5);
    EXPECT_TRUE(Ran("setup"));
    EXPECT_FALSE(Ran("decoy"));
    EXPECT_EQ(Log(), "");

    // Named relative to the current folder, it still finds its own folder.
    fs::remove(fRoot + "/ran-setup");
    ASSERT_EQ(::chdir(fRoot.c_str()), 0);
    EXPECT_EQ(RunLauncher("disc/launcher"), 5);
    EXPECT_TRUE(Ran("setup"));
}

TEST_F(LauncherProgramTest, StartsTheRecordedEditionUnlessItRuns) {
    Record(fRoot + "/app");
    EXPECT_EQ(RunLauncher(fDisc + "launcher"), 7);
    EXPECT_TRUE(Ran("edition"));
    EXPECT_FALSE(Ran("setup"));

    fs::remove(fRoot + "/ran-edition");
    plat::InstanceLock edition;
    ASSERT_EQ(edition.Acquire("EditionLock"), plat::InstanceLockResult::kAcquired);
    EXPECT_EQ(RunLauncher(fDisc + "launcher"), 0);
    EXPECT_FALSE(Ran("edition"));
    EXPECT_EQ(Log(), "");
}

TEST_F(LauncherProgramTest, ARefusalIsShownAndFails) {
    // A relative folder would be taken from the current folder, which holds
    // the edition.
    Write(fRoot + "/elsewhere/app/edition", Script("decoy", 9), 0755);
    Record("app");
    EXPECT_EQ(RunLauncher(fDisc + "launcher"), kAutorunFailed);
    EXPECT_FALSE(Ran("decoy"));
    EXPECT_FALSE(Ran("setup"));
    const std::string log = Log();
    EXPECT_NE(log.find("messagebox icon=stop buttons=ok caption=\"Spryloom\""), std::string::npos) << log;
    EXPECT_NE(log.find("is not an absolute path"), std::string::npos) << log;

    fs::remove(fRoot + "/config/vantor.ini");
    fs::remove(fDisc + "Setup/Setup");
    EXPECT_EQ(RunLauncher(fDisc + "launcher"), kAutorunFailed);
    EXPECT_NE(Log().find("was not found"), std::string::npos);
}

} // namespace
