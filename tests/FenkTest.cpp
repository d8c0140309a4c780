// The program fenk as the build leaves it, run headless from start to end:
// from its own folder (the sample disc's files beside it) and from a folder
// that holds only the program and its text table, with the disc as a
// labelled volume. The runs to the end are unattended runs: the program goes
// to its credits by itself (PC_CREDITS_AFTER_MS), after the intro and the
// design scene, and the credits end it. The failures: the disc not found and the user giving up,
// a data file missing at the engine's start-up, a second copy, a screen that
// is too small. Under Xvfb (when it is installed): a display of 8 bits per
// pixel is refused, and a screenshot of the intro shows the sample disc's
// art. Message boxes are answered by a dialog script and logged; the exit
// status says how the program ended (0: it ran and ended without an error).

#include "platform/Process.h"
#include "platform/tests/DialogScriptTestSupport.h"
#include "platform/tests/MachineNeeds.h"
#include "platform/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kProgram = PC_FENK_PROGRAM;
const std::string kDisc = PC_DISC_FOLDER;
const std::string kWork = PC_TEST_WORK_FOLDER;

// The unattended run's time before the credits: past the intro's end as a
// rule; when a slow machine gets there earlier, the credits follow the intro
// at once and the run ends the same way.
const char kCreditsAfterMs[] = "3000";

// Only turns a hung program into a failure.
constexpr int kHangSeconds = 120;

// The texts of the sample disc's text table that the boxes show.
const char kInsertDisc[] = "A required file is missing. Please insert the Fenk Folivant CD, or reinstall Fenk Folivant.";
const char kDiscRequired[] = "Fenk Folivant needs its CD to run.";

struct RunResult {
    bool exited = false;
    int status = -1;
};

// One run's folders: a home with its configuration, cache, data and runtime
// folders, the dialog script and log, and a folder for a program copy.
class FenkRun {
public:
    FenkRun() {
        fs::create_directories(kWork);
        std::string pattern = kWork + "/run-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) fRoot = pattern;
        EXPECT_FALSE(fRoot.empty());
        for (const char* folder : {"home/.config", "home/.cache", "home/.local/share", "runtime", "program"}) {
            fs::create_directories(fRoot + "/" + folder);
        }
        fs::permissions(fRoot + "/runtime", fs::perms::owner_all, fs::perm_options::replace);
        SetScript("");
        fEnvironment["HOME"] = fRoot + "/home";
        fEnvironment["XDG_CONFIG_HOME"] = fRoot + "/home/.config";
        fEnvironment["XDG_CACHE_HOME"] = fRoot + "/home/.cache";
        fEnvironment["XDG_DATA_HOME"] = fRoot + "/home/.local/share";
        fEnvironment["XDG_RUNTIME_DIR"] = RuntimeFolder();
        fEnvironment["QT_QPA_PLATFORM"] = "offscreen";
        fEnvironment["PC_SOUND_OUTPUT"] = "none";
        fEnvironment["PC_DIALOG_SCRIPT"] = fRoot + "/script";
        fEnvironment["PC_DIALOG_LOG"] = fRoot + "/log";
        fEnvironment["PC_EXTRA_VOLUMES"] = "";
        fEnvironment["PC_CONFIG_HOME"] = "";
        fEnvironment["PC_CREDITS_AFTER_MS"] = "";
    }
    ~FenkRun() {
        std::error_code ignored;
        if (!fRoot.empty()) fs::remove_all(fRoot, ignored);
    }
    FenkRun(const FenkRun&) = delete;
    FenkRun& operator=(const FenkRun&) = delete;

    const std::string& Root() const { return fRoot; }
    std::string RuntimeFolder() const { return fRoot + "/runtime"; }
    std::string ConfigFolder() const { return fRoot + "/home/.config"; }

    void SetScript(const std::string& lines) { std::ofstream(fRoot + "/script", std::ios::trunc) << lines; }
    // An empty value removes the variable.
    void SetEnvironment(const std::string& name, const std::string& value) { fEnvironment[name] = value; }

    // A program folder of its own: the built program (linked, else copied)
    // and the named files of the sample disc. The program's folder is where
    // it looks for its data first.
    std::string MakeProgramFolder(const std::vector<std::string>& discFiles) {
        const std::string folder = fRoot + "/program/";
        std::error_code error;
        fs::create_hard_link(kProgram, folder + "fenk", error);
        if (error) fs::copy_file(kProgram, folder + "fenk", fs::copy_options::overwrite_existing);
        // Folders of the disc (the content packs) are copied whole.
        for (const std::string& file : discFiles) {
            fs::copy(kDisc + "/" + file, folder + file, fs::copy_options::recursive);
        }
        return folder + "fenk";
    }
    // The same with every file of the sample disc but one.
    std::string MakeProgramFolderWithout(const std::string& missing) {
        std::vector<std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(kDisc)) {
            const std::string name = entry.path().filename().string();
            if (name != missing) files.push_back(name);
        }
        return MakeProgramFolder(files);
    }

    // Runs the program to its end; a program that does not end in time is
    // killed and reported as not exited.
    RunResult Run(const std::string& program, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (fEnvironment.count(name) == 0) environment.push_back(text);
        }
        for (const auto& [name, value] : fEnvironment) {
            if (!value.empty()) environment.push_back(name + "=" + value);
        }
        std::vector<std::string> argumentTexts = {program};
        argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : argumentTexts) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);

        const pid_t child = fork();
        if (child == 0) {
            execve(program.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        RunResult result;
        if (child < 0) return result;

        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> guard(lock);
            if (!ended.wait_for(guard, std::chrono::seconds(kHangSeconds), [&] { return done; })) {
                kill(child, SIGKILL);
            }
        });
        int status = 0;
        const pid_t waited = waitpid(child, &status, 0);
        {
            std::lock_guard<std::mutex> guard(lock);
            done = true;
        }
        ended.notify_all();
        watchdog.join();
        if (waited == child && WIFEXITED(status)) {
            result.exited = true;
            result.status = WEXITSTATUS(status);
        }
        return result;
    }

    std::vector<std::string> LogLines() const { return testsupport::ReadLines(fRoot + "/log"); }

private:
    std::string fRoot;
    std::map<std::string, std::string> fEnvironment;
};

std::string BoxLine(const char* icon, const char* buttons, const std::string& caption, const std::string& text,
                    const char* answer) {
    return std::string("messagebox icon=") + icon + " buttons=" + buttons + " caption=\"" + caption + "\" text=\"" +
           text + "\" -> " + answer;
}

TEST(FenkTest, RunsFromItsOwnFolderThroughItsScenesToTheEnd) {
    FenkRun run;
    run.SetEnvironment("PC_CREDITS_AFTER_MS", kCreditsAfterMs);
    const RunResult result = run.Run(kProgram);
    ASSERT_TRUE(result.exited) << "the program did not end";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(run.LogLines(), std::vector<std::string>{}) << "no box was shown";
}

TEST(FenkTest, ReadsItsDataFromTheLabelledVolumeWhenTheProgramFolderLacksIt) {
    FenkRun run;
    const std::string program = run.MakeProgramFolder({"System.txt"});
    run.SetEnvironment("PC_EXTRA_VOLUMES", "PCSAMPLE=" + kDisc);
    run.SetEnvironment("PC_CREDITS_AFTER_MS", kCreditsAfterMs);
    const RunResult result = run.Run(program);
    ASSERT_TRUE(result.exited) << "the program did not end";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(run.LogLines(), std::vector<std::string>{});
}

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
    EXPECT_EQ(run.LogLines(), (std::vector<std::string>{BoxLine("information", "ok", "PCSAMPLE",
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

TEST(FenkUnderXvfbTest, ADisplayOfEightBitsPerPixelIsRefused) {
    for (const char* program : {"xvfb-run", "Xvfb", "xauth"}) NEED_MACHINE(testsupport::MissingProgram(program));
    FenkRun run;
    run.SetEnvironment("QT_QPA_PLATFORM", "");
    run.SetScript("messagebox ok\n");
    const RunResult result =
        run.Run("/usr/bin/env", {"xvfb-run", "-n", kEightBitServer, "-a", "-s", "-screen 0 1024x768x8", kProgram});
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
    for (const char* program : {"xvfb-run", "Xvfb", "xauth", "import", "convert"}) {
        NEED_MACHINE(testsupport::MissingProgram(program));
    }
    FenkRun run;
    run.SetEnvironment("QT_QPA_PLATFORM", "");
    // The screen is taken again and again until it shows more than the
    // black of the window (the intro's first frame is art); the program is
    // then ended. A program that ends first, or no art in 100 screenshots,
    // fails.
    const std::string shot = run.Root() + "/intro.png";
    const std::string script = "\"$0\" & pid=$!\n"
                               "for i in $(seq 1 100); do\n"
                               "  kill -0 $pid 2>/dev/null || exit 2\n"
                               "  if timeout 10 import -window root \"$1\" 2>/dev/null &&\n"
                               "     [ \"$(convert \"$1\" -format %k info:)\" -gt 1 ]; then\n"
                               "    kill $pid; wait $pid; exit 0\n"
                               "  fi\n"
                               "done\n"
                               "kill $pid; wait $pid; exit 3\n";
    const RunResult result = run.Run("/usr/bin/env", {"xvfb-run", "-n", kIntroServer, "-a", "-s",
                                                      "-screen 0 1024x768x24", "/bin/bash", "-c", script, kProgram,
                                                      shot});
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << "2: the program ended first; 3: no art shown";
    EXPECT_EQ(run.LogLines(), std::vector<std::string>{});
}

} // namespace
