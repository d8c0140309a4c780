// The programs korvad and plinkoro as the build leaves them, each in its own
// build folder with the sample disc's files and its edition's own beside it.
// Headless: a second copy is refused with the edition's own text, Plinkoro
// without its blob file DazoZadid.MMB ends with the edition's error (so that
// file, not the sample disc's Sample.mmb, is the one it opens), and Korvad
// without its own effect sound file asks for its disc.
// Under Xvfb (when it is installed): each runs into the design scene, whose
// background is waited for on the screen, and ends when its window is closed
// without a box shown, the default project's art on the page. Message boxes
// are answered by a dialog script and logged.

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
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using fenktest::BoxLine;
using fenktest::MissingForRunsToTheDesignScene;
using fenktest::RunResult;
using fenktest::RunToTheDesignSceneAndClose;
using fenktest::StagePixel;

struct Edition {
    const char* program;     // the built program, in its own build folder
    const char* productName; // the name its texts give it
};

const Edition kKorvad = {PC_KORVAD_PROGRAM, "Korvad Folivant"};
const Edition kPlinkoro = {PC_PLINKORO_PROGRAM, "Plinkoro Folivant"};

// A run whose program folder holds a copy of an edition's build folder.
class EditionRun : public fenktest::FenkRun {
public:
    // A program folder of its own: the program and every file of its build
    // folder's data but the one named.
    std::string ProgramFolderWithout(const Edition& edition, const std::string& missing) {
        const fs::path program(edition.program);
        const std::string folder = Root() + "/program/";
        for (const fs::directory_entry& entry : fs::directory_iterator(program.parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name == missing || name == "CMakeFiles" || entry.path().extension() == ".cpp" ||
                entry.path().extension() == ".cmake")
                continue;
            fs::copy(entry.path(), folder + name, fs::copy_options::recursive);
        }
        return folder + program.filename().string();
    }
};

TEST(EditionsTest, ASecondCopyIsRefusedWithTheEditionsOwnText) {
    for (const Edition& edition : {kKorvad, kPlinkoro}) {
        SCOPED_TRACE(edition.productName);
        EditionRun run;
        plat::InstanceLock running;
        plat::InstanceLockResult taken;
        {
            const testsupport::ScopedEnvironment runtime("XDG_RUNTIME_DIR", run.RuntimeFolder().c_str());
            taken = running.Acquire("KorvadFolivantSemephore");
        }
        ASSERT_EQ(taken, plat::InstanceLockResult::kAcquired);
        // The box carries the edition's name; a project named on the
        // command line is said not to be opened.
        run.SetScript("messagebox ok\nmessagebox ok\n");
        const RunResult result = run.Run(edition.program);
        ASSERT_TRUE(result.exited) << "the program did not end";
        EXPECT_NE(result.status, 0);
        const RunResult withProject = run.Run(edition.program, {"/home/me/Kalender 2027.cal"});
        ASSERT_TRUE(withProject.exited) << "the program did not end";
        EXPECT_NE(withProject.status, 0);
        const std::string refused = std::string(edition.productName) + " is already running.";
        EXPECT_EQ(run.LogLines(),
                  (std::vector<std::string>{
                      BoxLine("information", "ok", edition.productName, refused, "ok"),
                      BoxLine("information", "ok", edition.productName,
                              refused + " The project /home/me/Kalender 2027.cal was not opened. Open it in the " +
                                  edition.productName + " that is running, with Open.",
                              "ok")}));
    }
}

TEST(EditionsTest, PlinkoroOpensItsOwnBlobFile) {
    EditionRun run;
    const std::string program = run.ProgramFolderWithout(kPlinkoro, "DazoZadid.MMB");
    ASSERT_TRUE(fs::exists(run.Root() + "/program/Sample.mmb")) << "the sample disc's blob file is there";
    run.SetScript("messagebox ok\n");
    const RunResult result = run.Run(program);
    ASSERT_TRUE(result.exited) << "the program did not end";
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(run.LogLines(),
              (std::vector<std::string>{BoxLine(
                  "information", "ok", "Application Error",
                  "The data file DazoZadid.MMB could not be found. Please reinstall Plinkoro Folivant.", "ok")}));
}

TEST(EditionsTest, KorvadLooksForItsOwnSoundFile) {
    // Korvad's effect sounds under its own numbers are among the files the
    // start-up looks for in the program folder; without them it asks for the
    // disc, in Korvad's words.
    EditionRun run;
    const std::string program = run.ProgramFolderWithout(kKorvad, "KorvadEffects.mma");
    run.SetScript("messagebox cancel\nmessagebox ok\n");
    const RunResult result = run.Run(program);
    ASSERT_TRUE(result.exited) << "the program did not end";
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(run.LogLines(),
              (std::vector<std::string>{
                  BoxLine("information", "ok-cancel", "Application Error",
                          "A required file is missing. Please insert the Korvad Folivant CD, or reinstall Korvad "
                          "Folivant.",
                          "cancel"),
                  BoxLine("information", "ok", "Application Error", "Korvad Folivant needs its CD to run.", "ok"),
              }));
}

// --- Under Xvfb ------------------------------------------------------------------------------

// The design scene shows the default project, the sample birthday card,
// whose art lies at the middle of the pane area. (That Korvad's pack offers
// the sample papers in its own record forms is the paper fit's test,
// project/tests/PaperFitTest.cpp.)
TEST(EditionsUnderXvfbTest, EachRunsFromItsOwnFolderIntoTheDesignSceneAndEndsWhenTheWindowIsClosed) {
    NEED_MACHINE(MissingForRunsToTheDesignScene());
    struct Case {
        Edition edition;
        const char* server;
    };
    for (const Case& c : {Case{kKorvad, "320"}, Case{kPlinkoro, "350"}}) {
        SCOPED_TRACE(c.edition.productName);
        EditionRun run;
        const std::string shot = run.Root() + "/design.png";
        const RunResult result = RunToTheDesignSceneAndClose(run, c.edition.program, c.server, shot);
        ASSERT_TRUE(result.exited) << "the program did not end";
        EXPECT_EQ(result.status, 0) << "2: it ended first; 3: no design scene; 4: no window to close";
        EXPECT_EQ(run.LogLines(), std::vector<std::string>{}) << "no box was shown";
        const std::string page = StagePixel(shot, 500, 296);
        EXPECT_NE(page, "") << "the screenshot";
        EXPECT_NE(page, "srgb(255,255,255)") << "the default card's art";
    }
}

} // namespace
