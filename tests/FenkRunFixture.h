#pragma once
// Shared by the tests that run the program fenk: one run's folders (a home
// with its configuration, cache, data and runtime folders, the dialog
// script and log, a folder for a program copy) and the run itself, from a
// fork of the test with an environment of the run's own, killed when it
// hangs.

#include "platform/tests/DialogScriptTestSupport.h"
#include "platform/tests/MachineNeeds.h"
#include "tests/XvfbClose.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fenktest {

namespace fs = std::filesystem;

inline const std::string kProgram = PC_FENK_PROGRAM;
inline const std::string kDisc = PC_DISC_FOLDER;
inline const std::string kWork = PC_TEST_WORK_FOLDER;

// Only turns a hung program into a failure.
constexpr int kHangSeconds = 120;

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
    // The X server's authority file of a run under Xvfb: in the run's own
    // folder, not in a temporary folder of xvfb-run's in /tmp (one such
    // folder went while its server ran, and the program could not connect).
    std::string AuthorityFile() const { return fRoot + "/Xauthority"; }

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

    // Runs `command` under Xvfb (a screen of `screen`, "1024x768x24" for
    // the 800 x 600 stage centred in it) to its end; `server` is the display
    // number xvfb-run's search starts at. The command starts only once the
    // server takes a connection: a server that never does (it happened
    // under load, and the program then ended at once, unable to open its
    // window) is given up and the run tried again on another server. The
    // server does not reset when its last client goes: the screenshots'
    // and the wait's clients come and go while the program starts, and a
    // connection made during a reset is refused.
    // xvfb-run -a takes the first display number whose lock file is
    // missing, so two runs started together can pick the same one; the
    // tests start their searches 30 apart (FenkTest 140-290, EditionsTest
    // 320-350, FenkEditingRoadTest 560, FenkRoadTest 650).
    RunResult RunUnderXvfb(const char* server, const std::vector<std::string>& command,
                           const std::string& screen = "1024x768x24") {
        SetEnvironment("QT_QPA_PLATFORM", "");
        RunResult result;
        int number = std::atoi(server);
        for (int attempt = 0; attempt < kXvfbAttempts; ++attempt, number += 10) {
            std::error_code ignored;
            fs::remove(AuthorityFile(), ignored);
            std::vector<std::string> arguments = {"xvfb-run", "-f", AuthorityFile(), "-n", std::to_string(number),
                                                  "-a", "-s", "-noreset -screen 0 " + screen, "/bin/sh", "-c",
                                                  kWaitForDisplay, "sh"};
            arguments.insert(arguments.end(), command.begin(), command.end());
            result = Run("/usr/bin/env", arguments);
            if (!result.exited || result.status != kNoDisplay) break;
        }
        return result;
    }

    std::vector<std::string> LogLines() const { return testsupport::ReadLines(fRoot + "/log"); }

    // The status of a run under Xvfb whose server never took a connection.
    static constexpr int kNoDisplay = 125;

private:
    static constexpr int kXvfbAttempts = 3;
    // Waits up to 20 s for the display to take a connection (Python's X
    // library, as the window manager stand-in below), then runs the
    // command; kNoDisplay when it never did.
    static constexpr const char* kWaitForDisplay =
        "i=0\n"
        "until /usr/bin/python3 -c 'from Xlib import display; display.Display().close()' 2>/dev/null; do\n"
        "  i=$((i + 1)); [ $i -ge 100 ] && exit 125\n"
        "  sleep 0.2\n"
        "done\n"
        "exec \"$@\"\n";


    std::string fRoot;
    std::map<std::string, std::string> fEnvironment;
};

// The output of a command, or "" when it could not run.
inline std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        pclose(pipe);
    }
    return text;
}

// A message box's line in the dialog log.
inline std::string BoxLine(const char* icon, const char* buttons, const std::string& caption, const std::string& text,
                           const char* answer) {
    return std::string("messagebox icon=") + icon + " buttons=" + buttons + " caption=\"" + caption + "\" text=\"" +
           text + "\" -> " + answer;
}

// What a run under Xvfb needs of the machine, beyond `more`: empty when all
// is there, else what is missing.
inline std::string MissingForXvfb(const std::vector<const char*>& more = {}) {
    std::vector<const char*> programs = {"xvfb-run", "Xvfb", "xauth"};
    programs.insert(programs.end(), more.begin(), more.end());
    for (const char* program : programs) {
        const std::string missing = testsupport::MissingProgram(program);
        if (!missing.empty()) return missing;
    }
    const bool xlib = std::system("/usr/bin/python3 -c 'import Xlib' 2>/dev/null") == 0;
    return xlib ? std::string() : std::string("Python's X library (Debian package python3-xlib)");
}

// What a run to the design scene needs: the above, and ImageMagick's
// import and convert for the screenshots.
inline std::string MissingForRunsToTheDesignScene() { return MissingForXvfb({"import", "convert"}); }

// The close request of a window manager's close button (tests/XvfbClose.h).
using xvfbtest::kCloseWindows;

// Runs the program (with the project file to open, when one is named)
// under Xvfb until the screen shows the design scene's background (the
// orange of its top bar at stage point (20, 40)), saves that screen as
// `shot`, closes the window and answers the program's exit status; 2 when
// it ended before, 3 when the design scene never showed (the program is
// then killed), 4 when no window took the close request.
inline RunResult RunToTheDesignSceneAndClose(FenkRun& run, const std::string& program, const char* server,
                                             const std::string& shot, const std::string& project = "") {
    const std::string script = "\"$0\" ${3:+\"$3\"} & pid=$!\n"
                               "for i in $(seq 1 200); do\n"
                               "  kill -0 $pid 2>/dev/null || { wait $pid; exit 2; }\n"
                               "  if timeout 10 import -window root \"$1\" 2>/dev/null &&\n"
                               "     [ \"$(convert \"$1\" -format '%[pixel:p{132,124}]' info:)\" = 'srgb(247,178,103)' ]; then\n"
                               "    /usr/bin/python3 -c \"$2\" || { kill $pid; wait $pid; exit 4; }\n"
                               "    wait $pid; exit $?\n"
                               "  fi\n"
                               "done\n"
                               "kill $pid; wait $pid; exit 3\n";
    return run.RunUnderXvfb(server, {"/bin/bash", "-c", script, program, shot, kCloseWindows, project});
}

// The screenshot's colour at a stage point (the stage centred on the
// 1024 x 768 screen), as ImageMagick names it ("srgb(r,g,b)"); empty when
// the shot cannot be read.
inline std::string StagePixel(const std::string& shot, int x, int y) {
    return Output("convert '" + shot + "' -format '%[pixel:p{" + std::to_string(x + 112) + "," +
                  std::to_string(y + 84) + "}]' info: 2>/dev/null");
}

} // namespace fenktest
