#pragma once
// The disc's autorun launcher: the program a disc starts when it is put in.
// It has no window. From three ini files it decides whether the edition is
// running already, whether it is installed, and then does nothing, starts the
// installed edition, or starts the disc's set-up program, and ends.
//
// Every ini value is data, never a command:
// - The disc's files are found beside the launcher (its own folder, the
//   disc's root), never in the current folder: "Setup/autoplay.ini" (section
//   "OPEN WINDOWS", key "WindowCount"; section "TITLE COMPONENTS", keys "1",
//   "2"...), "Setup/install.ini" (section "TITLE COMPONENTS", key "APPNAME")
//   and the set-up program "Setup/Setup".
// - The running check: each title of the autoplay file names the
//   single-instance lock that a running edition holds (platform/Process.h);
//   a lock held by anyone means the edition runs, and nothing is started.
// - The installed edition is recorded in the shared ini file "vantor.ini" of
//   the user's settings folder (platform/IniFile.h), in the section named by
//   APPNAME: "FullAppPath" (its folder) and "EXE_ENTRY" (its program file).
//   It is started only when the joined path is absolute, holds no ".."
//   component, and names a regular executable file (not a link) owned by
//   root or the user and writable by no one else.
// - The set-up program is started only when it really lies inside the disc's
//   folder (links resolved) and is an executable regular file.
// - A program is started with an argument list, never through a shell; the
//   launcher waits for it and ends with its exit status.
// - Anything refused, and a program that cannot be started, is reported with
//   a message, and the launcher ends with kAutorunFailed.
//
// Threads: the main thread of the launcher (any single thread in tests).

#include <cstdint>
#include <functional>
#include <string>

// Exit status of a launcher that refused or failed to start a program.
inline constexpr int kAutorunFailed = 1;

// File names, sections and keys the launcher reads.
inline constexpr char kAutoplayFile[] = "Setup/autoplay.ini";
inline constexpr char kInstallFile[] = "Setup/install.ini";
inline constexpr char kSetupProgram[] = "Setup/Setup";
inline constexpr char kSharedIniFile[] = "vantor.ini";

// More running checks than this make the autoplay file damaged: a count is
// a handful of titles, and a huge one would keep the launcher busy for hours.
inline constexpr int32_t kMaxRunningChecks = 1000;

enum class AutorunAction {
    kNothing,        // the edition runs already
    kStartInstalled, // fProgram: the installed edition's program
    kStartSetup,     // fProgram: the disc's set-up program, links resolved
    kRefuse,         // fMessage says why
};

struct AutorunPlan {
    AutorunAction fAction = AutorunAction::kRefuse;
    std::string fProgram;
    std::string fMessage;
};

// What the launcher in `discFolder` (its own folder; a final '/' is added
// when missing) does, decided from the ini files; starts nothing.
AutorunPlan PlanAutorun(const std::string& discFolder);

// Decides, reports a refusal through `report`, starts the program and waits
// for it. Answers the exit status of the launcher: 0 when nothing was to be
// started, the started program's status, or kAutorunFailed (after a report)
// when something was refused or could not be started.
int RunAutorun(const std::string& discFolder, const std::function<void(const std::string&)>& report);

// True when something (a file, a folder, a link) is at the path.
bool FileExists(const std::string& path);
