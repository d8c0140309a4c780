#include "launcher/Autorun.h"

#include "platform/File.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/ProgramStart.h"

#include <cstring>
#include <string_view>

namespace {

constexpr char kRunningSection[] = "OPEN WINDOWS";
constexpr char kRunningCountKey[] = "WindowCount";
constexpr char kTitleSection[] = "TITLE COMPONENTS";
constexpr char kTitleDefault[] = "Empty";
constexpr char kAppNameKey[] = "APPNAME";
constexpr char kAppNameDefault[] = "-";
constexpr char kFolderKey[] = "FullAppPath";
constexpr char kEntryKey[] = "EXE_ENTRY";

// The longest value or joined path taken: the platform's path limit.
constexpr size_t kMaxLength = static_cast<size_t>(plat::kPathMax) - 1;

AutorunPlan Refuse(std::string message) {
    AutorunPlan plan;
    plan.fAction = AutorunAction::kRefuse;
    plan.fMessage = std::move(message);
    return plan;
}

AutorunPlan Start(AutorunAction action, std::string program) {
    AutorunPlan plan;
    plan.fAction = action;
    plan.fProgram = std::move(program);
    return plan;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// Reads one value (the default when the file, section or key is missing).
// A value that no path may hold (too long for the system, or holding a zero
// byte the system would cut it at) gives a refusal in `problem`.
std::string ReadValue(const std::string& file, const char* section, const std::string& key,
                      const char* defaultValue, const std::string& fileShown, std::string& problem) {
    std::string value;
    if (!plat::ReadIniString(file.c_str(), section, key.c_str(), value)) {
        return defaultValue;
    }
    if (value.size() > kMaxLength) {
        problem = "The value of " + Quoted(key) + " in " + fileShown + " is too long, so nothing was started.";
    } else if (value.find('\0') != std::string::npos) {
        problem = "The value of " + Quoted(key) + " in " + fileShown + " holds a zero byte, so nothing was started.";
    }
    return value;
}

// True when another holder has the single-instance lock of the name. The
// lock is taken only for the moment of the test: an edition starting in that
// very moment would find it held.
bool LockHeld(const std::string& name) {
    plat::InstanceLock lock;
    return lock.Acquire(name) == plat::InstanceLockResult::kHeldElsewhere;
}

bool HasParentComponent(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

// The checks of a recorded program that exists; an empty text when it may
// be started.
std::string InstalledProgramProblem(const std::string& program) {
    plat::ProgramFileFacts facts;
    if (const int error = plat::GetProgramFileFacts(program.c_str(), &facts)) {
        return "The program " + Quoted(program) + " could not be examined: " + std::strerror(error) + ".";
    }
    if (facts.fIsLink) return "The program " + Quoted(program) + " is a symbolic link, so it was not started.";
    if (!facts.fIsRegular) return Quoted(program) + " is not a program file, so it was not started.";
    if (!facts.fExecutable) return "The program " + Quoted(program) + " is not executable, so it was not started.";
    if (!facts.fOwnedByUserOrRoot) {
        return "The program " + Quoted(program) + " belongs to another user, so it was not started.";
    }
    if (facts.fWritableByOthers) {
        return "The program " + Quoted(program) + " can be changed by other users, so it was not started.";
    }
    return std::string();
}

// The set-up program, links resolved, when it lies inside the disc's folder
// and can run; else a refusal.
AutorunPlan PlanSetup(const std::string& folder) {
    const std::string setup = folder + kSetupProgram;
    if (!FileExists(setup)) {
        return Refuse("The disc's set-up program " + Quoted(setup) + " was not found.");
    }
    std::string realFolder;
    std::string realSetup;
    if (plat::ResolvePath(folder.c_str(), &realFolder) != 0 || plat::ResolvePath(setup.c_str(), &realSetup) != 0) {
        return Refuse("The disc's set-up program " + Quoted(setup) + " leads nowhere, so it was not started.");
    }
    if (realFolder.back() != '/') realFolder += '/';
    if (realSetup.compare(0, realFolder.size(), realFolder) != 0) {
        return Refuse("The set-up program " + Quoted(setup) + " leads outside the disc's folder, so it was not started.");
    }
    plat::ProgramFileFacts facts;
    if (plat::GetProgramFileFacts(realSetup.c_str(), &facts) != 0 || !facts.fIsRegular) {
        return Refuse(Quoted(setup) + " is not a program file, so it was not started.");
    }
    if (!facts.fExecutable) {
        return Refuse("The set-up program " + Quoted(setup) + " is not executable, so it was not started.");
    }
    return Start(AutorunAction::kStartSetup, realSetup);
}

} // namespace

bool FileExists(const std::string& path) {
    plat::ProgramFileFacts facts;
    return plat::GetProgramFileFacts(path.c_str(), &facts) == 0;
}

AutorunPlan PlanAutorun(const std::string& discFolder) {
    if (discFolder.empty()) {
        return Refuse("The launcher could not find its own folder, so nothing was started.");
    }
    std::string folder = discFolder;
    if (folder.back() != '/') folder += '/';
    if (folder.size() + std::strlen(kAutoplayFile) > kMaxLength) {
        return Refuse("The launcher's folder " + Quoted(folder) + " is too deep, so nothing was started.");
    }
    const std::string autoplay = folder + kAutoplayFile;
    const std::string install = folder + kInstallFile;
    std::string problem;

    // The running check: any title's lock held means the edition runs.
    const int32_t count = plat::ReadIniInt(autoplay.c_str(), kRunningSection, kRunningCountKey, 0);
    if (count > kMaxRunningChecks) {
        return Refuse(autoplay + " asks for " + std::to_string(count) + " running checks (at most " +
                      std::to_string(kMaxRunningChecks) + "), so nothing was started.");
    }
    for (int32_t i = 1; i <= count; ++i) {
        const std::string title = ReadValue(autoplay, kTitleSection, std::to_string(i), kTitleDefault, autoplay, problem);
        if (!problem.empty()) return Refuse(problem);
        if (LockHeld(title)) {
            return Start(AutorunAction::kNothing, std::string());
        }
    }

    // The installed edition, as the user's shared ini file records it.
    const std::string appName = ReadValue(install, kTitleSection, kAppNameKey, kAppNameDefault, install, problem);
    if (!problem.empty()) return Refuse(problem);
    const std::string shared = plat::IniFilePath(kSharedIniFile);
    std::string installed = ReadValue(kSharedIniFile, appName.c_str(), kFolderKey, "", shared, problem);
    if (!problem.empty()) return Refuse(problem);
    // A folder of one character counts as none.
    if (installed.size() > 1) {
        const std::string entry = ReadValue(kSharedIniFile, appName.c_str(), kEntryKey, "", shared, problem);
        if (!problem.empty()) return Refuse(problem);
        // Without a program name the path names a folder: nothing is
        // installed to start.
        if (!entry.empty()) {
            if (installed.back() != '/') installed += '/';
            installed += entry;
            if (installed.size() > kMaxLength) {
                return Refuse("The program path recorded in " + shared + " is too long, so it was not started.");
            }
            // A relative path would be taken from the current folder.
            if (installed.front() != '/') {
                return Refuse("The program " + Quoted(installed) + " recorded in " + shared +
                              " is not an absolute path, so it was not started.");
            }
            if (HasParentComponent(installed)) {
                return Refuse("The program path " + Quoted(installed) + " recorded in " + shared +
                              " contains \"..\", so it was not started.");
            }
            if (FileExists(installed)) {
                const std::string refusal = InstalledProgramProblem(installed);
                if (!refusal.empty()) return Refuse(refusal);
                return Start(AutorunAction::kStartInstalled, installed);
            }
        }
    }
    return PlanSetup(folder);
}

int RunAutorun(const std::string& discFolder, const std::function<void(const std::string&)>& report) {
    const AutorunPlan plan = PlanAutorun(discFolder);
    switch (plan.fAction) {
    case AutorunAction::kNothing:
        return 0;
    case AutorunAction::kRefuse:
        report(plan.fMessage);
        return kAutorunFailed;
    case AutorunAction::kStartInstalled:
    case AutorunAction::kStartSetup:
        break;
    }
    int32_t status = 0;
    if (const int error = plat::StartProgramAndWait(plan.fProgram.c_str(), {plan.fProgram}, &status)) {
        report("The program " + Quoted(plan.fProgram) + " could not be started: " + std::strerror(error) + ".");
        return kAutorunFailed;
    }
    return status;
}
