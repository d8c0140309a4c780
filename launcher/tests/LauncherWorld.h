#pragma once
// Shared by the launcher's tests: a temporary world of its own for each test.
//
//   <root>/disc/            the disc: Setup/install.ini (APPNAME Fenk),
//                           Setup/autoplay.ini (one title, the lock
//                           "EditionLock") and the set-up program Setup/Setup
//                           (ends with status 5)
//   <root>/app/edition      an installed edition (ends with status 7)
//   <root>/config/          the user's settings folder (PC_CONFIG_HOME), where
//                           vantor.ini records installed editions
//   <root>/runtime/         the runtime folder of the locks (XDG_RUNTIME_DIR)
//   <root>/elsewhere/       the current folder during the test, holding decoys
//                           (Setup/, app/edition: programs named "decoy")
// The programs record the name they were started by ($0) in <root>/ran-<name>.
// Message boxes take their answers from an empty dialog script and are logged
// to <root>/log.
//
// Threads: the test's own thread.

#include "platform/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <string>

namespace launchertest {

inline void WriteFile(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    ::chmod(path.c_str(), mode);
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A shell script that records its name in <root>/ran-<name> and ends with
// the status.
inline std::string Script(const std::string& root, const std::string& name, int status) {
    return "#!/bin/sh\nprintf '%s' \"$0\" > '" + root + "/ran-" + name + "'\nexit " + std::to_string(status) + "\n";
}

// Records an installed edition in the user's vantor.ini of the world.
inline void RecordEdition(const std::string& root, const std::string& section, const std::string& folder,
                          const std::string& entry) {
    WriteFile(root + "/config/vantor.ini", "[" + section + "]\nFullAppPath=" + folder + "\nEXE_ENTRY=" + entry + "\n");
}

class LauncherWorld : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pc-launcher-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        fRoot = pattern;
        fDisc = fRoot + "/disc/";
        fApp = fRoot + "/app/";
        fProgram = fApp + "edition";
        std::filesystem::create_directories(fRoot + "/config");
        std::filesystem::create_directories(fRoot + "/runtime");
        ::chmod((fRoot + "/runtime").c_str(), 0700);
        WriteFile(fDisc + "Setup/install.ini", "[TITLE COMPONENTS]\nAPPNAME=Fenk\n");
        WriteFile(fDisc + "Setup/autoplay.ini", "[OPEN WINDOWS]\nWindowCount=1\n[TITLE COMPONENTS]\n1=EditionLock\n");
        WriteFile(fDisc + "Setup/Setup", Script(fRoot, "setup", 5), 0755);
        WriteFile(fProgram, Script(fRoot, "edition", 7), 0755);
        const std::string elsewhere = fRoot + "/elsewhere/";
        WriteFile(elsewhere + "Setup/Setup", Script(fRoot, "decoy", 9), 0755);
        WriteFile(elsewhere + "Setup/install.ini", "[TITLE COMPONENTS]\nAPPNAME=Decoy\n");
        WriteFile(elsewhere + "app/edition", Script(fRoot, "decoy", 9), 0755);
        WriteFile(fRoot + "/script", "");

        fEnvironment.emplace_back("PC_CONFIG_HOME", (fRoot + "/config").c_str());
        fEnvironment.emplace_back("XDG_RUNTIME_DIR", (fRoot + "/runtime").c_str());
        fEnvironment.emplace_back("PC_DIALOG_SCRIPT", (fRoot + "/script").c_str());
        fEnvironment.emplace_back("PC_DIALOG_LOG", (fRoot + "/log").c_str());
        char current[4096];
        ASSERT_NE(::getcwd(current, sizeof current), nullptr);
        fOldCurrent = current;
        ASSERT_EQ(::chdir(elsewhere.c_str()), 0);
    }
    void TearDown() override {
        (void)::chdir(fOldCurrent.c_str());
        fEnvironment.clear();
        std::error_code ignored;
        std::filesystem::remove_all(fRoot, ignored);
    }

    void Record(const std::string& section, const std::string& folder, const std::string& entry) const {
        RecordEdition(fRoot, section, folder, entry);
    }
    bool Ran(const std::string& name) const { return std::filesystem::exists(fRoot + "/ran-" + name); }
    // The name the program was started by; empty when it did not run.
    std::string RanAs(const std::string& name) const { return ReadText(fRoot + "/ran-" + name); }
    std::string Log() const { return ReadText(fRoot + "/log"); }

    std::string fRoot;
    std::string fDisc;
    std::string fApp;
    std::string fProgram;
    std::string fOldCurrent;
    std::list<testsupport::ScopedEnvironment> fEnvironment;
};

} // namespace launchertest
