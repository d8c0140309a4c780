// The program fenk as the build leaves it, run from its own folder (the
// sample disc's files beside it) and from a folder that holds only the
// program and its text table, with the disc as a labelled volume. The runs
// to the end are under Xvfb (when it is installed): the intro goes on to the
// design scene, whose background is waited for on the screen, and the user
// ends the program by closing its window. The failures, headless: the disc
// not found and the user giving up, a data file missing at the engine's
// start-up, a second copy, a screen that is too small. Under Xvfb: a display
// of 8 bits per pixel is refused, and a screenshot of the intro shows the
// sample disc's art. Message boxes are answered by a dialog script and
// logged; the exit status says how the program ended (0: it ran and ended
// without an error).

#include "platform/Process.h"
#include "platform/tests/DialogScriptTestSupport.h"
#include "platform/tests/MachineNeeds.h"
#include "platform/tests/ScopedEnvironment.h"
#include "tests/FenkRunFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using fenktest::FenkRun;
using fenktest::kDisc;
using fenktest::kProgram;
using fenktest::BoxLine;
using fenktest::MissingForRunsToTheDesignScene;
using fenktest::MissingForXvfb;
using fenktest::RunResult;
using fenktest::RunToTheDesignSceneAndClose;
using fenktest::StagePixel;

// The texts of the sample disc's text table that the boxes show.
const char kInsertDisc[] = "A required file is missing. Please insert the Fenk Folivant CD, or reinstall Fenk Folivant.";
const char kDiscRequired[] = "Fenk Folivant needs its CD to run.";

TEST(FenkTest, AsksForTheDiscUntilTheUserGivesUpAndEndsWithTheError) {
    FenkRun run;
    const std::string program = run.MakeProgramFolderWithout("Sample.mmp");
    run.SetScript("messagebox ok\nmessagebox cancel\nmessagebox ok\n");
    const RunResult result = run.Run(program);
    ASSERT_TRUE(result.exited);
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(run.LogLines(), (std::vector<std::string>{
                                  BoxLine("information", "ok-cancel", "Application Error", kInsertDisc, "ok"),
                                  BoxLine("information", "ok-cancel", "Application Error", kInsertDisc, "cancel"),
                                  BoxLine("information", "ok", "Application Error", kDiscRequired, "ok"),
                              }));
}

TEST(FenkTest, ADataFileMissingAtTheEngineStartEndsWithItsErrorBox) {
    // The blob file is not among the files looked for before the start: the
    // engine's start-up misses it.
    FenkRun run;
    const std::string program = run.MakeProgramFolderWithout("Sample.mmb");
    run.SetScript("messagebox ok\n");
    const RunResult result = run.Run(program);
    ASSERT_TRUE(result.exited);
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(run.LogLines(),
              (std::vector<std::string>{BoxLine(
                  "information", "ok", "Application Error",
                  "The data file Sample.mmb could not be found. Please reinstall Fenk Folivant.", "ok")}));
}

TEST(FenkTest, ASecondCopyIsRefusedWhileOneRuns) {
    // The running copy's lock, taken here in the program's runtime folder.
    FenkRun run;
    plat::InstanceLock running;
    plat::InstanceLockResult taken;
    {
        const testsupport::ScopedEnvironment runtime("XDG_RUNTIME_DIR", run.RuntimeFolder().c_str());
        taken = running.Acquire("KorvadFolivantSemephore");
    }
    ASSERT_EQ(taken, plat::InstanceLockResult::kAcquired);

    run.SetScript("messagebox ok\n");
    const RunResult result = run.Run(kProgram);
    ASSERT_TRUE(result.exited);
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(run.LogLines(), (std::vector<std::string>{BoxLine("information", "ok", "Fenk Folivant",
                                                                "Fenk Folivant is already running.", "ok")}));
}

TEST(FenkTest, AScreenSmallerThanTheStageOrAMonitorSettingThatNamesNoneIsRefused) {
    const std::string tooSmall = "Fenk Folivant needs a screen of at least 800 x 600 pixels. Please change your "
                                 "display settings and start Fenk Folivant again.";
    struct Case {
        int width;
        int height;
        const char* monitorSetting; // the shared ini file's Monitor value; null: none
    };
    const Case cases[] = {{640, 480, nullptr}, {800, 599, nullptr}, {1024, 768, "0"}};
    for (const Case& c : cases) {
        FenkRun run;
        const std::string screens = run.Root() + "/screens.json";
        std::ofstream(screens) << "{ \"screens\": [ { \"name\": \"only\", \"x\": 0, \"y\": 0, \"width\": " << c.width
                               << ", \"height\": " << c.height
                               << ", \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1 } ] }\n";
        run.SetEnvironment("QT_QPA_PLATFORM", "offscreen:configfile=" + screens);
        if (c.monitorSetting) {
            fs::create_directories(run.ConfigFolder() + "/papercraft");
            std::ofstream(run.ConfigFolder() + "/papercraft/kto.ini")
                << "[Debug]\r\nMonitor=" << c.monitorSetting << "\r\n";
        }
        run.SetScript("messagebox ok\n");
        const RunResult result = run.Run(kProgram);
        ASSERT_TRUE(result.exited);
        EXPECT_NE(result.status, 0) << c.width << " x " << c.height;
        EXPECT_EQ(run.LogLines(),
                  (std::vector<std::string>{BoxLine("stop", "ok", "Display Settings", tooSmall, "ok")}));
    }
}

// --- Under Xvfb ------------------------------------------------------------------------------

// xvfb-run -a takes the first display number whose lock file is missing, so
// two runs started together can pick the same one and one program then talks
// to the other's server. Each test starts its search elsewhere.
constexpr const char* kEightBitServer = "140";
constexpr const char* kIntroServer = "170";
constexpr const char* kOwnFolderServer = "200";
constexpr const char* kVolumeServer = "230";
constexpr const char* kProjectServer = "260";
constexpr const char* kNoProjectServer = "290";

TEST(FenkUnderXvfbTest, RunsFromItsOwnFolderIntoTheDesignSceneAndEndsWhenTheWindowIsClosed) {
    NEED_MACHINE(MissingForRunsToTheDesignScene());
    FenkRun run;
    const RunResult result = RunToTheDesignSceneAndClose(run, kProgram, kOwnFolderServer, run.Root() + "/design.png");
    ASSERT_TRUE(result.exited) << "the program did not end";
    EXPECT_EQ(result.status, 0) << "2: it ended first; 3: no design scene; 4: no window to close";
    EXPECT_EQ(run.LogLines(), std::vector<std::string>{}) << "no box was shown";
}

TEST(FenkUnderXvfbTest, ReadsItsDataFromTheLabelledVolumeWhenTheProgramFolderLacksIt) {
    NEED_MACHINE(MissingForRunsToTheDesignScene());
    FenkRun run;
    const std::string program = run.MakeProgramFolder({"System.txt"});
    run.SetEnvironment("PC_EXTRA_VOLUMES", "PCSAMPLE=" + kDisc);
    const RunResult result = RunToTheDesignSceneAndClose(run, program, kVolumeServer, run.Root() + "/design.png");
    ASSERT_TRUE(result.exited) << "the program did not end";
    EXPECT_EQ(result.status, 0) << "2: it ended first; 3: no design scene; 4: no window to close";
    EXPECT_EQ(run.LogLines(), std::vector<std::string>{});
}

TEST(FenkUnderXvfbTest, ADisplayOfEightBitsPerPixelIsRefused) {
    NEED_MACHINE(MissingForXvfb());
    FenkRun run;
    run.SetScript("messagebox ok\n");
    const RunResult result = run.RunUnderXvfb(kEightBitServer, {kProgram}, "1024x768x8");
    ASSERT_TRUE(result.exited);
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(run.LogLines(),
              (std::vector<std::string>{BoxLine("stop", "ok", "Display Settings",
                                                "Fenk Folivant needs a display set to at least 16-bit color (High "
                                                "Color). Please change your display settings and start Fenk "
                                                "Folivant again.",
                                                "ok")}));
}

TEST(FenkUnderXvfbTest, TheIntroShowsTheSampleArt) {
    NEED_MACHINE(MissingForRunsToTheDesignScene());
    FenkRun run;
    // The screen is taken again and again until it shows more than the
    // black of the window (the intro's first frame is art); the program is
    // then ended. A program that ends first, or no art in 100 screenshots,
    // fails.
    const std::string shot = run.Root() + "/intro.png";
    const std::string script = "\"$0\" ${3:+\"$3\"} & pid=$!\n"
                               "for i in $(seq 1 100); do\n"
                               "  kill -0 $pid 2>/dev/null || exit 2\n"
                               "  if timeout 10 import -window root \"$1\" 2>/dev/null &&\n"
                               "     [ \"$(convert \"$1\" -format %k info:)\" -gt 1 ]; then\n"
                               "    kill $pid; wait $pid; exit 0\n"
                               "  fi\n"
                               "done\n"
                               "kill $pid; wait $pid; exit 3\n";
    const RunResult result = run.RunUnderXvfb(kIntroServer, {"/bin/bash", "-c", script, kProgram, shot});
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << "2: the program ended first; 3: no art shown";
    EXPECT_EQ(run.LogLines(), std::vector<std::string>{});
}

} // namespace

namespace {

// The middle of the pane area on the stage: the sample birthday card's art
// (the default project's and the sample project file's).
constexpr int kPageX = 500;
constexpr int kPageY = 296;
const char kWhite[] = "srgb(255,255,255)";

TEST(FenkUnderXvfbTest, OpensTheProjectNamedOnTheCommandLine) {
    NEED_MACHINE(MissingForRunsToTheDesignScene());
    FenkRun run;
    const std::string shot = run.Root() + "/design.png";
    // The sample file opens whole, photo assets included: no message, and
    // closing the unchanged project asks nothing.
    const RunResult result = RunToTheDesignSceneAndClose(run, kProgram, kProjectServer, shot, PC_SAMPLE_PROJECT);
    ASSERT_TRUE(result.exited) << "the program did not end";
    EXPECT_EQ(result.status, 0) << "2: it ended first; 3: no design scene; 4: no window to close";
    EXPECT_NE(StagePixel(shot, kPageX, kPageY), "") << "the screenshot";
    EXPECT_NE(StagePixel(shot, kPageX, kPageY), kWhite) << "the card's art";
    EXPECT_EQ(run.LogLines(), std::vector<std::string>{});
}

TEST(FenkUnderXvfbTest, AProjectThatCannotBeReadIsNamedInAMessageAndTheDefaultProjectShows) {
    NEED_MACHINE(MissingForRunsToTheDesignScene());
    FenkRun run;
    const std::string notAProject = run.Root() + "/not-a-project.prj";
    std::ofstream(notAProject) << "not a project file\n";
    const std::string missing = run.Root() + "/missing.prj";
    run.SetScript("messagebox ok\nmessagebox ok\n");
    for (const std::string& project : {notAProject, missing}) {
        const std::string shot = run.Root() + "/design.png";
        const RunResult result = RunToTheDesignSceneAndClose(run, kProgram, kNoProjectServer, shot, project);
        ASSERT_TRUE(result.exited) << project;
        EXPECT_EQ(result.status, 0) << project;
        EXPECT_NE(StagePixel(shot, kPageX, kPageY), kWhite) << project << ": the default card's art";
    }
    EXPECT_EQ(run.LogLines(),
              (std::vector<std::string>{
                  BoxLine("stop", "ok", "Fenk Folivant",
                          "The file " + notAProject +
                              " is not a Fenk Folivant project or is damaged, and could not be opened.",
                          "ok"),
                  BoxLine("stop", "ok", "Fenk Folivant", "The file " + missing + " could not be opened.", "ok"),
              }));
}

} // namespace
