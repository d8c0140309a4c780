#pragma once
// Shared by the tests of every layer that answer dialogs from the dialog
// script (platform/DialogScript.h): a fresh folder under /tmp, the script and
// log set up in it, and a fixture that does both for each test. Test thread
// only; the folder is removed with its owner.

#include "platform/DialogScript.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under /tmp, removed with the object.
class TempFolder {
public:
    TempFolder() {
        char pattern[] = "/tmp/pc-test-XXXXXX";
        if (mkdtemp(pattern) != nullptr) fPath = std::string(pattern) + "/";
        EXPECT_FALSE(fPath.empty());
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!fPath.empty()) std::filesystem::remove_all(fPath, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, ending in '/'.
    const std::string& Path() const { return fPath; }
    // A file of that name in the folder.
    std::string File(const std::string& name) const { return fPath + name; }

private:
    std::string fPath;
};

// The lines of a text file; none when it cannot be read.
inline std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Dialogs answered from `script`, written to "script" in the folder, and
// logged to "log" there. Without a script they are only logged.
inline void UseDialogScript(const TempFolder& folder, const std::string* script) {
    if (script) {
        std::ofstream(folder.File("script")) << *script;
        setenv("PC_DIALOG_SCRIPT", folder.File("script").c_str(), 1);
    } else {
        unsetenv("PC_DIALOG_SCRIPT");
    }
    setenv("PC_DIALOG_LOG", folder.File("log").c_str(), 1);
    plat::RestartDialogScript();
}
inline void UseDialogScript(const TempFolder& folder, const std::string& script) {
    UseDialogScript(folder, &script);
}

// Neither script nor log.
inline void UseNoDialogScript() {
    unsetenv("PC_DIALOG_SCRIPT");
    unsetenv("PC_DIALOG_LOG");
    plat::RestartDialogScript();
}

// A fixture with a folder of its own (fFolder, ending in '/') whose dialogs
// are answered by Answer's script and seen in Log.
class DialogScriptTest : public ::testing::Test {
protected:
    void TearDown() override { UseNoDialogScript(); }
    void Answer(const std::string& script) { UseDialogScript(fTemp, script); }
    std::vector<std::string> Log() const { return ReadLines(fTemp.File("log")); }

    TempFolder fTemp;
    const std::string fFolder = fTemp.Path();
};

} // namespace testsupport
