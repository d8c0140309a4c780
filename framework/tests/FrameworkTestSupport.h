#pragma once
// Shared by the framework tests: the allocator of the test applications, an
// application that only stands by, a plain window class and the description
// of a window of it, an edition text
// table made from a text given by the test, and the dialog script and log
// through which message boxes are answered and seen.

#include "foundation/ALAllocator.h"
#include "foundation/SKUTextTable.h"
#include "foundation/UUPath.h"
#include "framework/AFApplication.h"
#include "framework/AFWindow.h"
#include "platform/CodePage.h"
#include "platform/DialogScript.h"
#include "platform/tests/DialogScriptTestSupport.h"
#include "platform/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace frameworktest {

// The allocator the test applications are made on. Never destroyed: blocks
// taken from it while an application lived may be freed at any time later.
inline ALAllocator* TestAllocator() {
    static ALAllocator* sAllocator = new ALAllocator();
    return sAllocator;
}

// The application of tests that need one to exist (the framework's windows
// and controls find it), on the test allocator; a quit request is ignored.
class TestApplication : public AFApplication {
public:
    TestApplication() : AFApplication(TestAllocator()) {}
    void Quit() override {}
};

// A window class that sets nothing but its name (the framework's procedure,
// the system's icons), registered on first use; never destroyed.
inline const AFWindowClass& TestWindowClass() {
    static const AFWindowClass sClass = [] {
        AFWindowClass windowClass;
        windowClass.fClassName = "FrameworkTestWindow";
        return windowClass;
    }();
    return sClass;
}

// A window of the test class at `box` (screen coordinates) with `style`.
inline AFWindowDescription TestWindowDescription(const UUBox& box, uint32_t style = 0) {
    AFWindowDescription description;
    description.fClass = &TestWindowClass();
    description.fBox = box;
    description.fStyle = style;
    return description;
}

// A fresh folder under /tmp for the calling test; removed by its owner.
using TempFolder = testsupport::TempFolder;

// The edition text table made from `texts` (the text file's form) while the
// object lives; its cache goes to a folder of its own.
class EditionTexts {
public:
    explicit EditionTexts(const std::string& texts) : fCache("XDG_CACHE_HOME", (fFolder.Path() + "cache").c_str()) {
        std::ofstream(fFolder.Path() + "System.txt", std::ios::binary | std::ios::trunc) << texts;
        fTable = SKUTextTable::Create(UUDirectory(fFolder.Path().c_str()), "System");
        EXPECT_NE(fTable, nullptr);
        UUSetEditionTextTable(fTable);
    }
    ~EditionTexts() {
        UUSetEditionTextTable(nullptr);
        SKUTextTable::Delete(fTable);
    }
    EditionTexts(const EditionTexts&) = delete;
    EditionTexts& operator=(const EditionTexts&) = delete;

private:
    TempFolder fFolder;
    testsupport::ScopedEnvironment fCache; // after fFolder, whose path it takes
    SKUTextTable* fTable = nullptr;
};

// Message boxes answered from `script` (platform/DialogScript.h) and logged
// while the object lives. Without a script the boxes are only logged.
class DialogLog {
public:
    explicit DialogLog(const std::string* script = nullptr) { testsupport::UseDialogScript(fFolder, script); }
    ~DialogLog() { testsupport::UseNoDialogScript(); }
    DialogLog(const DialogLog&) = delete;
    DialogLog& operator=(const DialogLog&) = delete;

    std::vector<std::string> Lines() const { return testsupport::ReadLines(fFolder.File("log")); }

private:
    TempFolder fFolder;
};

// The log line of a message box that showed `text` under `caption` (both in
// the system code page) and was answered `answer`.
inline std::string MessageBoxLine(const char* icon, const char* buttons, const std::string& caption,
                                  const std::string& text, const char* answer) {
    return std::string("messagebox icon=") + icon + " buttons=" + buttons +
           " caption=" + plat::QuoteForDialogLog(plat::ToUtf8(caption)) +
           " text=" + plat::QuoteForDialogLog(plat::ToUtf8(text)) + " -> " + answer;
}

} // namespace frameworktest
