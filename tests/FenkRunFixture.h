#pragma once
// Shared by the tests that run the program fenk: one run's folders (a home
// with its configuration, cache, data and runtime folders, the dialog
// script and log, a folder for a program copy) and the run itself, from a
// fork of the test with an environment of the run's own, killed when it
// hangs.

#include "platform/tests/DialogScriptTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

    std::vector<std::string> LogLines() const { return testsupport::ReadLines(fRoot + "/log"); }

private:
    std::string fRoot;
    std::map<std::string, std::string> fEnvironment;
};

} // namespace fenktest
