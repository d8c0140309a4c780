// The edition's application without its stage: the monitor choice and the
// centred stage box, the start checks with their boxes, the command line, the
// data-file search in the program folder and on a labelled volume, the
// unsaved-changes state and the closing question, and the cache budget.
// (The whole program, stage and scenes included, runs in tests/FenkTest.cpp.)

#include "framework/Application.h"

#include "foundation/AFErrorState.h"
#include "foundation/MMResourceCache.h"
#include "framework/VantorStage.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Folders.h"
#include "platform/MessageQueue.h"
#include "platform/Process.h"
#include "platform/Resources.h"
#include "platform/Volumes.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using frameworktest::DialogLog;
using frameworktest::EditionTexts;
using frameworktest::MessageBoxLine;
using frameworktest::TempFolder;
using frameworktest::TestAllocator;

// The texts the application shows, as an edition's text file has them.
const char kTexts[] = "1, \"Fenk Folivant\"\n"
                      "100, \"Save the changes?\"\n"
                      "135, \"The CD is needed.\"\n"
                      "136, \"Please insert the CD.\"\n"
                      "157, \"Already running.\"\n"
                      "163, \"Screen too small.\"\n"
                      "425, \"Application Error\"\n";

plat::MonitorInfo Monitor(int32_t left, int32_t top, int32_t width, int32_t height) {
    plat::MonitorInfo monitor;
    monitor.box = plat::Box{left, top, left + width, top + height};
    monitor.workBox = monitor.box;
    return monitor;
}

class ApplicationTest : public testsupport::GuardedTest {
protected:
    void SetUp() override {
        AFErrorState::Clear();
        SetMonitorSetting(1);
    }
    void TearDown() override {
        AFErrorState::Clear();
        SetMonitorSetting(1);
        plat::ClearTestVolumes();
        AFSetCommandLine(0, nullptr);
    }
};

// --- Monitor and stage box ---------------------------------------------------------------

TEST_F(ApplicationTest, ScreenBoxIsTheChosenMonitorOrTheFirstOrNone) {
    const std::vector<plat::MonitorInfo> two = {Monitor(0, 0, 1024, 768), Monitor(1024, 0, 1280, 1024)};
    struct Case {
        std::vector<plat::MonitorInfo> monitors;
        int32_t setting;
        UUBox expected;
    };
    const Case cases[] = {
        {two, 1, UUBox(0, 0, 1024, 768)},
        {two, 2, UUBox(1024, 0, 2304, 1024)},
        {two, 3, UUBox(0, 0, 1024, 768)},  // beyond the last: the first
        {two, 0, UUBox::UUBoxBaseZero()},  // names no monitor: empty, fails the size check
        {two, -1, UUBox::UUBoxBaseZero()},
        {{}, 1, UUBox::UUBoxBaseZero()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenBox(c.monitors, c.setting), c.expected) << "setting " << c.setting;
    }
}

TEST_F(ApplicationTest, StageBoxIsCentredInTheMonitorsOwnCoordinates) {
    struct Case {
        UUBox screen;
        UUBox expected;
    };
    const Case cases[] = {
        {UUBox(0, 0, 1024, 768), UUBox(112, 84, 912, 684)},
        {UUBox(0, 0, 800, 600), UUBox(0, 0, 800, 600)},
        {UUBox(0, 0, 1025, 769), UUBox(112, 84, 912, 684)},         // halves truncated
        {UUBox(1024, 0, 2304, 1024), UUBox(240, 212, 1040, 812)},   // relative to the monitor
        {UUBox(0, 0, 799, 599), UUBox(0, 0, 800, 600)},             // -1 / 2 truncates to 0
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CenteredWindowBox(c.screen), c.expected);
    }
}

// --- Start checks ------------------------------------------------------------------------

// The program's label (string resource 475) while a test lives.
class LabelResource {
public:
    LabelResource() : fRegistration(kTable) {}

private:
    static constexpr plat::StringResource kStrings[] = {{475, "TESTDISC"}};
    static constexpr plat::ResourceTable kTable = {kStrings, 1, nullptr, 0, 0, 0};
    plat::ResourceRegistration fRegistration;
};

// A runtime folder of the test's own, so that the single-instance lock is
// free unless the test takes it.
class RuntimeFolder {
public:
    RuntimeFolder() : fVariable("XDG_RUNTIME_DIR", fFolder.Path().c_str()) {}

private:
    TempFolder fFolder;
    testsupport::ScopedEnvironment fVariable; // after fFolder, whose path it takes
};

TEST_F(ApplicationTest, StartChecksPassOnTheTestDisplayAndRefuseASecondCopy) {
    EditionTexts texts(kTexts);
    LabelResource label;
    RuntimeFolder runtime;
    {
        DialogLog log;
        EXPECT_TRUE(CheckStartConditions()) << "the test display is large and deep enough";
        EXPECT_TRUE(log.Lines().empty());
    }
    // The checks keep the lock: another holder of the name (another copy)
    // is refused now.
    plat::InstanceLock other;
    EXPECT_EQ(other.Acquire(kApplicationInstanceName), plat::InstanceLockResult::kHeldElsewhere);
}

TEST_F(ApplicationTest, ASecondCopyIsToldAndRefused) {
    EditionTexts texts(kTexts);
    LabelResource label;
    RuntimeFolder runtime;
    plat::InstanceLock running;
    ASSERT_EQ(running.Acquire(kApplicationInstanceName), plat::InstanceLockResult::kAcquired);
    const std::string script = "messagebox ok\n";
    DialogLog log(&script);
    EXPECT_FALSE(CheckStartConditions());
    // The box carries the edition's title (text 1), not the disc's label.
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               MessageBoxLine("information", "ok", "Fenk Folivant", "Already running.", "ok")}));
}

TEST_F(ApplicationTest, AMonitorSettingThatNamesNoMonitorFailsTheSizeCheck) {
    EditionTexts texts(kTexts);
    RuntimeFolder runtime;
    SetMonitorSetting(0);
    const std::string script = "messagebox ok\n";
    DialogLog log(&script);
    EXPECT_FALSE(CheckStartConditions());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               MessageBoxLine("stop", "ok", "Display Settings", "Screen too small.", "ok")}));
}

// --- Command line -------------------------------------------------------------------------

TEST_F(ApplicationTest, CommandLineNamesTheProjectByItsFirstArgument) {
    struct Case {
        std::vector<const char*> arguments;
        std::string expected;
    };
    const std::string longName(kUUPathCapacity + 20, 'a');
    const std::string longProgram = "/" + std::string(kUUPathCapacity + 20, 'p') + "/fenk";
    const Case cases[] = {
        {{"fenk"}, ""},
        {{"fenk", "card.pcp"}, "card.pcp"},
        {{"fenk", "my card.pcp", "other.pcp"}, "my card.pcp"},  // one token; the rest ignored
        {{"fenk", ""}, ""},
        // Too long for a path name: no project, rather than another file.
        {{"fenk", longName.c_str()}, ""},
        // A long program path is one token, not a project.
        {{longProgram.c_str()}, ""},
        {{longProgram.c_str(), "card.pcp"}, "card.pcp"},
    };
    for (const Case& c : cases) {
        AFSetCommandLine(static_cast<int>(c.arguments.size()), c.arguments.data());
        Application application(TestAllocator());
        EXPECT_FALSE(application.ParseCommandLine()) << "the main window is always made";
        EXPECT_EQ(std::string(application.ProjectPath().Text()), c.expected);
    }
}

// --- Data files -----------------------------------------------------------------------------

// String resources naming the data files: pictures, sounds and scripts (one
// each, in lists 476, 477 and 475) and the disc's label, while the object
// lives.
class DataFileResources {
public:
    DataFileResources(const char* picture, const char* sound, const char* script)
        : fStrings{{475, "TESTDISC"}, {17248, picture}, {18248, sound}, {16248, script}},
          fTable{fStrings, 4, nullptr, 0, 0, 0},
          fRegistration(fTable) {}

private:
    plat::StringResource fStrings[4];
    plat::ResourceTable fTable;
    plat::ResourceRegistration fRegistration;
};

// The test program's own file name: a file that is in the program folder.
std::string ProgramFileName() {
    const std::string path = plat::ProgramPath();
    return path.substr(path.rfind('/') + 1);
}

TEST_F(ApplicationTest, DataInTheProgramFolderNeedsNoDisc) {
    const std::string self = ProgramFileName();
    DataFileResources files(self.c_str(), self.c_str(), self.c_str());
    DialogLog log;
    Application application(TestAllocator());
    EXPECT_TRUE(application.FindDataDisc());
    EXPECT_FALSE(application.DataFromDisc());
    EXPECT_TRUE(application.IsDataDiscPresent());
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ApplicationTest, AFileMissingFromTheProgramFolderIsReadFromTheLabelledVolume) {
    EditionTexts texts(kTexts);
    const std::string self = ProgramFileName();
    TempFolder disc;
    // Only the sound file is missing; the disc is found by its label alone.
    DataFileResources files(self.c_str(), "ApplicationTest-missing.mma", self.c_str());
    plat::AddTestVolume("TESTDISC", disc.Path());
    DialogLog log;
    Application application(TestAllocator());
    ASSERT_TRUE(application.FindDataDisc());
    EXPECT_TRUE(application.DataFromDisc());
    EXPECT_STREQ(application.DiscLabel(), "TESTDISC");
    EXPECT_STREQ(application.DiscRoot().Text(), disc.Path().c_str());
    EXPECT_TRUE(application.IsDataDiscPresent());
    EXPECT_TRUE(log.Lines().empty());

    // The disc taken out: not present; asking answers false when the user
    // cancels, after asking as often as OK is chosen.
    plat::ClearTestVolumes();
    EXPECT_FALSE(application.IsDataDiscPresent());
    const std::string script = "messagebox ok\nmessagebox cancel\n";
    DialogLog asked(&script);
    EXPECT_FALSE(application.AskForDataDisc());
    const std::string ask = "Please insert the CD.";
    EXPECT_EQ(asked.Lines(), (std::vector<std::string>{
                                 MessageBoxLine("information", "ok-cancel", "Application Error", ask, "ok"),
                                 MessageBoxLine("information", "ok-cancel", "Application Error", ask, "cancel")}));

    // Back in its place: present again, and asking asks nothing.
    plat::AddTestVolume("TESTDISC", disc.Path());
    EXPECT_TRUE(application.IsDataDiscPresent());
    EXPECT_TRUE(application.AskForDataDisc());
    EXPECT_EQ(asked.Lines().size(), 2u);
}

TEST_F(ApplicationTest, WithoutTheDiscTheUserIsAskedUntilHeGivesUp) {
    EditionTexts texts(kTexts);
    const std::string self = ProgramFileName();
    // The picture list is looked at first.
    DataFileResources files("ApplicationTest-missing.mmp", self.c_str(), self.c_str());
    const std::string script = "messagebox ok\nmessagebox cancel\n";
    DialogLog log(&script);
    Application application(TestAllocator());
    EXPECT_FALSE(application.FindDataDisc());
    const std::string ask = "Please insert the CD.";
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{
                               MessageBoxLine("information", "ok-cancel", "Application Error", ask, "ok"),
                               MessageBoxLine("information", "ok-cancel", "Application Error", ask, "cancel")}));
    EXPECT_EQ(AFErrorState::Code(), 3) << "a user error";
    EXPECT_STREQ(AFErrorState::MessageText(), "The CD is needed.");
}

// --- Unsaved changes -----------------------------------------------------------------------

TEST_F(ApplicationTest, ChangesCountOneThenTwoAndTheFlagFollows) {
    Application application(TestAllocator());
    EXPECT_FALSE(application.IsUnsaved());
    application.MarkUnsaved();
    EXPECT_EQ(application.UnsavedCount(), 1);
    application.MarkUnsaved();
    application.MarkUnsaved();
    EXPECT_EQ(application.UnsavedCount(), 2);
    EXPECT_TRUE(application.IsUnsaved());
    application.SetUnsaved(0);
    EXPECT_FALSE(application.IsUnsaved());
    EXPECT_EQ(application.UnsavedCount(), 0);
    application.SetUnsaved(1);
    EXPECT_TRUE(application.IsUnsaved());
    // The flag alone (the intro and credits clear it); the count stays.
    application.SetUnsavedFlag(false);
    EXPECT_FALSE(application.IsUnsaved());
    EXPECT_EQ(application.UnsavedCount(), 1);
}

TEST_F(ApplicationTest, ClosingAsksOnlyWithUnsavedChangesAndAFailedSaveKeepsTheWindow) {
    EditionTexts texts(kTexts);
    Application application(TestAllocator());
    {
        DialogLog log;
        EXPECT_TRUE(application.ConfirmDiscard());
        EXPECT_TRUE(log.Lines().empty()) << "nothing unsaved: no question";
    }
    application.MarkUnsaved();
    struct Case {
        const char* answer;
        bool closes;
    };
    // Without a design scene the save fails: Yes keeps the window open.
    const Case cases[] = {{"yes", false}, {"no", true}, {"cancel", false}};
    for (const Case& c : cases) {
        const std::string script = std::string("messagebox ") + c.answer + "\n";
        DialogLog log(&script);
        EXPECT_EQ(application.ConfirmDiscard(), c.closes) << c.answer;
        EXPECT_EQ(log.Lines(), (std::vector<std::string>{MessageBoxLine(
                                   "question", "yes-no-cancel", "Fenk Folivant", "Save the changes?", c.answer)}));
    }
}

// --- Main window ---------------------------------------------------------------------------

TEST_F(ApplicationTest, MainWindowCoversTheScreenAndAUserCloseLeavesNoStaleWindowBehind) {
    EditionTexts texts(kTexts);
    DialogLog log;
    Application application(TestAllocator());
    ASSERT_TRUE(application.CreateMainWindow());
    VantorStageWindow* window = application.MainStageWindow();
    ASSERT_NE(window, nullptr);
    const UUBox screen = ScreenBox();
    EXPECT_EQ(window->ClientBoxOnScreen(), screen);
    EXPECT_EQ(application.StageBox(), CenteredWindowBox(screen));
    ASSERT_NE(application.Stage(), nullptr);
    EXPECT_EQ(application.Stage()->Box(), application.StageBox());
    EXPECT_NE(application.ContentCatalog(), nullptr);

    // The window closes only once the stage thread has made its control.
    while (window->StageControl() == nullptr) {
        testsupport::Drain();
        std::this_thread::yield();
    }
    const plat::WindowHandle handle = window->Handle();
    // The user closes the window; nothing is unsaved, so it goes at once
    // (and takes the stage with it).
    (void)plat::SendToWindow(handle, plat::kMsgClose, 0, 0);
    ASSERT_FALSE(plat::WindowExists(handle));
    EXPECT_EQ(application.MainStageWindow(), nullptr);
    EXPECT_EQ(application.Stage(), nullptr);
    EXPECT_EQ(application.ContentCatalog(), nullptr);
    EXPECT_FALSE(application.SaveProject());
    application.PlaceWindow(); // nothing to place
    testsupport::Drain();
}

// --- Memory budget ---------------------------------------------------------------------------

TEST_F(ApplicationTest, CacheBudgetIsHalfThePhysicalMemoryAtLeastSixMegabytes) {
    const uint64_t before = MMResourceCache::ByteLimit();
    {
        Application application(TestAllocator());
        EXPECT_EQ(MMResourceCache::ByteLimit(), std::max<uint64_t>(plat::PhysicalMemoryBytes() / 2, 6291456));
    }
    MMResourceCache::SetByteLimit(before);
}

} // namespace

int main(int argc, char** argv) {
    // The stage's sound manager plays nothing here.
    setenv("PC_SOUND_OUTPUT", "none", 0);
    return testsupport::RunGuiTests(argc, argv);
}
