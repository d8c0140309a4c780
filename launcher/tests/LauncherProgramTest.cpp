// The launcher program itself, copied into a disc folder of the test's own and
// started from another current folder: it finds the disc's files beside
// itself, starts the recorded edition or the disc's set-up program and ends
// with its status, stays quiet while the edition runs, and reports a refusal
// in a message box with a failing status.

#include "launcher/Autorun.h"

#include "launcher/tests/LauncherWorld.h"
#include "platform/Process.h"
#include "platform/ProgramStart.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

class LauncherProgramTest : public launchertest::LauncherWorld {
protected:
    void SetUp() override {
        LauncherWorld::SetUp();
        fs::copy_file(PC_LAUNCHER_PROGRAM, fDisc + "launcher");
    }

    int32_t RunLauncher(const std::string& path) {
        int32_t status = -1;
        EXPECT_EQ(plat::StartProgramAndWait(path.c_str(), {}, &status), 0);
        return status;
    }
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
    Record("Fenk", fRoot + "/app", "edition");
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
    Record("Fenk", "app", "edition");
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

// The sample disc as the build makes it: its launcher finds the disc's
// edition recorded under the disc's own name, and without a record it starts
// the disc's set-up stand-in, which installs nothing and says so.
TEST_F(LauncherProgramTest, TheSampleDiscStartsItsEditionOrItsSetup) {
    const std::string launcher = std::string(PC_SAMPLE_DISC_FOLDER) + "/launcher";
    ASSERT_TRUE(fs::exists(launcher));
    EXPECT_EQ(RunLauncher(launcher), 1);
    EXPECT_FALSE(Ran("decoy"));

    Record("Fenk", fRoot + "/app", "edition");
    EXPECT_EQ(RunLauncher(launcher), 7);
    EXPECT_TRUE(Ran("edition"));
    EXPECT_EQ(Log(), "");
}

} // namespace
