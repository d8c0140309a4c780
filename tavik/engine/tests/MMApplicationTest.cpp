/*
 * Takes the application through its start-up ladder, its shut-down and its message handling, with
 * real data files in a temporary folder that is registered as a volume. Initialize climbs sixteen
 * rungs; when one fails, the rungs already climbed are torn down in reverse, and a subclass logs
 * this and can make a chosen rung fail. The later tests start from an initialized application,
 * post messages to its windows and let Tick or PumpMessages take them in. They then look at the
 * scene's log, the last mouse sample, the colours or the canvas. The test program has its own main
 * because windows need a GUI session.
 */
#include "tavik/engine/MMApplication.h"

#include "foundation/AFErrorState.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/Resources.h"
#include "platform/Volumes.h"
#include "platform/Window.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMCursorManager.h"
#include "tavik/engine/MMResourceCollection.h"
#include "tavik/engine/MMScene.h"
#include "tavik/engine/MMVisual.h"
#include "tavik/engine/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// 700 is the volume label the fixture registers; the other names from 701 on are its data files.
// Their case differs from the files on disk (gvt.mms, GVT.MMS), so the look-up must not depend on
// case. There is no 704, which the last test relies on.
const plat::StringResource kStrings[] = {
    {1, "Test Title"},
    {700, "GRELTEST"},
    {701, "gvt.mms"},
    {702, "grelpic.pic,grelint.pic"},
    {703, "grelsnd.snd"},
    {705, "grelvec.vec"},
};
const plat::ResourceTable kTable{kStrings, std::size(kStrings), nullptr, 0, 0, 0};
// Registers the table while the program's statics are set up, before main; kTable has to stand
// above it.
const plat::ResourceRegistration kRegistration(kTable);

using Log = std::vector<std::string>;

// The ladder with a failure injected at one rung (1 to 16; 0 none) and every
// tear-down logged.
class LadderApp : public tavik::MMApplication {
public:
    int fFailAt = 0;
    Log fLog;

// A rung told to fail returns before the base class does anything, so it has nothing to tear down
// and its own End must not appear in the log. #End turns the method's name into the logged text,
// which is why kTearDowns spells the names exactly so.
#define TAVIK_RUNG(n, Init, End)                                                                                      \
    bool Init() override { return fFailAt != (n) && MMApplication::Init(); }                                         \
    bool End() override {                                                                                             \
        fLog.push_back(#End);                                                                                         \
        return MMApplication::End();                                                                                  \
    }
    // The numbers give the order in which Initialize climbs. 11 is left out because
    // CheckVectorFile has no tear-down to go with it; it is overridden by hand below.
    TAVIK_RUNG(1, InitScheduler, EndScheduler)
    TAVIK_RUNG(2, InitHeap, EndHeap)
    TAVIK_RUNG(3, InitListHeap, EndListHeap)
    TAVIK_RUNG(4, InitDirectories, EndDirectories)
    TAVIK_RUNG(5, InitFonts, EndFonts)
    TAVIK_RUNG(6, CreateWindows, DestroyWindows)
    TAVIK_RUNG(7, InitCursors, EndCursors)
    TAVIK_RUNG(8, OpenScriptFiles, CloseScriptFiles)
    TAVIK_RUNG(9, OpenPictureFiles, ClosePictureFiles)
    TAVIK_RUNG(10, OpenSoundFiles, CloseSoundFiles)
    TAVIK_RUNG(12, InitPalette, EndPalette)
    TAVIK_RUNG(13, InitScreen, EndScreen)
    TAVIK_RUNG(14, InitAccelerators, EndAccelerators)
    TAVIK_RUNG(15, InitScenes, EndScenes)
    TAVIK_RUNG(16, InitTables, EndTables)
#undef TAVIK_RUNG
    bool CheckVectorFile() override { return fFailAt != 11 && MMApplication::CheckVectorFile(); }
};

// The tear-downs in the order a full shut-down runs them.
const Log kTearDowns = {"EndTables",        "EndScenes",         "EndAccelerators",  "EndScreen",
                        "EndPalette",       "CloseSoundFiles",   "ClosePictureFiles", "CloseScriptFiles",
                        "EndCursors",       "DestroyWindows",    "EndFonts",         "EndDirectories",
                        "EndListHeap",      "EndHeap",           "EndScheduler"};

// Logs its start and its typed characters, and shows picture 0 at (10, 20), where the canvas is
// read later. The log is held by reference and must outlive the scene.
class TestScene : public tavik::MMScene {
public:
    explicit TestScene(Log& log, const char* name) : fLog(log), fName(name) {}
    void Build() override {
        fLog.push_back(std::string("start ") + fName);
        AddMolecule(std::make_unique<tavik::MMVisualMolecule<tavik::MMPictureVisual>>(
            std::make_unique<tavik::MMPictureVisual>(0, tavik::MMShortPoint{10, 20}, 1)));
    }
    bool HandleChar(int32_t c) override {
        fLog.push_back(std::string("char ") + static_cast<char>(c));
        return true;
    }
    Log& fLog;
    const char* fName;
};

class MMApplicationTest : public taviktest::TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        ::setenv("PC_SOUND_OUTPUT", "none", 1);
        // The label has to match string 700, by which the application finds its disc.
        plat::AddTestVolume("GRELTEST", fPath);
        tavik::MMColorEntry colors[256] = {};
        // The picture consists of colour 7 alone, so this one entry decides both the screen
        // colours and the pixels the tests compare.
        colors[7] = {1, 2, 3, 0};
        std::vector<uint8_t> pixels(16 * 8, 7);
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "GVT.MMS", tavik::kFirstGenScriptKind, 0,
                                             {tavik::BuildScriptText("x")}));
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "GRELPIC.PIC", tavik::kFirstGenPictureKind, 0,
                                             {tavik::BuildPictureEntry(16, 8, true, colors, pixels.data())}));
        // The second file of the picture list: number 1, without entries.
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "GrelInt.pic", tavik::kFirstGenPictureKind, 1, {}));
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "grelsnd.snd", tavik::kFirstGenSoundKind, 0,
                                             {tavik::BuildSoundEntry(2, false, std::vector<uint8_t>(100, 128))}));
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "GRELVEC.VEC", tavik::kFirstGenScriptKind, 0, {}));
    }
    void TearDown() override {
        plat::ClearTestVolumes();
        ::unsetenv("PC_SOUND_OUTPUT");
        TempFolder::TearDown();
    }
    // fPath ends with its slash, so the name is simply appended. A failed assertion leaves only
    // this helper, not the test that called it.
    void Remove(const char* name) { ASSERT_EQ(::unlink((fPath + name).c_str()), 0); }
};

TEST_F(MMApplicationTest, TheLadderClimbsOverTheDiscFoundByItsLabelAndShutsDownInOrder) {
    LadderApp app;
    ASSERT_TRUE(app.Initialize());
    EXPECT_EQ(app.GetState(), tavik::MMApplication::kInitialized);
    EXPECT_STREQ(app.DataFolder().Text(), fPath.c_str());
    EXPECT_NE(tavik::EngineStage::Current(), nullptr);
    // The canvas is centred in the black full-screen main window.
    const plat::Box main = plat::ClientBox(app.MainWindow());
    const plat::Box canvas = plat::WindowBoxInParent(app.CanvasWindow());
    EXPECT_EQ(canvas, plat::CentredCanvasBox(main));
    EXPECT_EQ(canvas.Width(), 640);
    // The screen colours are picture 0's.
    EXPECT_EQ(app.Colors()[7], (tavik::MMColorEntry{1, 2, 3, 0}));
    EXPECT_TRUE(app.Shutdown());
    EXPECT_EQ(app.GetState(), tavik::MMApplication::kEnded);
    // Fifteen names for sixteen rungs, as rung 11 has no tear-down.
    EXPECT_EQ(app.fLog, kTearDowns);
    EXPECT_EQ(tavik::EngineStage::Current(), nullptr);
}

TEST_F(MMApplicationTest, AFailureAtAnyRungUnwindsTheRungsBelowItInReverseOrder) {
    for (int rung = 1; rung <= tavik::MMApplication::kRungCount; ++rung) {
        LadderApp app;
        app.fFailAt = rung;
        EXPECT_FALSE(app.Initialize()) << rung;
        EXPECT_EQ(app.GetState(), tavik::MMApplication::kEnded);
        // The tear-downs of rungs 1 .. rung-1 (rung 11 has none), newest first.
        Log expected;
        for (int below = rung - 1; below >= 1; --below) {
            if (below == 11) {
                continue;
            }
            // Turns a rung into its place in kTearDowns, which starts with rung 16. Rung 12 gives
            // 16 - 12 = 4, EndPalette. Below the missing rung 11 the places move up by one: rung
            // 10 gives 16 - 10 - 1 = 5, CloseSoundFiles, and rung 1 gives 14, EndScheduler.
            const int fromTop = below < 11 ? 16 - below - 1 : 16 - below;
            expected.push_back(kTearDowns[static_cast<size_t>(fromTop)]);
        }
        EXPECT_EQ(app.fLog, expected) << rung;
        // Checked in each round, because the next one makes a new application in the same process.
        EXPECT_EQ(tavik::EngineStage::Current(), nullptr) << rung;
        EXPECT_EQ(tavik::MMCursorManager::Global(), nullptr) << rung;
    }
}

TEST_F(MMApplicationTest, MissingFilesStopTheLadderWithTheirErrorCodes) {
    // tearDowns is the number of rungs climbed before the failing one: scripts are opened on rung
    // 8, so 7; pictures on 9, so 8; sounds on 10, so 9; and the vector file is checked on 11, so
    // 10. Sound and vector file share the code 8.
    struct Case {
        const char* file;
        int16_t code;
        size_t tearDowns;
    } cases[] = {
        {"GVT.MMS", 6, 7},
        {"GRELPIC.PIC", 7, 8},
        {"GrelInt.pic", 7, 8},
        {"grelsnd.snd", 8, 9}, // ClosePictureFiles ... EndScheduler
        {"GRELVEC.VEC", 8, 10},
    };
    for (const Case& c : cases) {
        // Called by hand to give each case a new folder with all its files, of which one is then
        // removed. The framework's own TearDown pairs with the last SetUp.
        TearDown();
        SetUp();
        Remove(c.file);
        LadderApp app;
        EXPECT_FALSE(app.Initialize()) << c.file;
        EXPECT_EQ(app.ErrorCode(), c.code) << c.file;
        EXPECT_EQ(app.fLog.size(), c.tearDowns) << c.file;
    }
    // No volume with the label: the data files are not found, even from the
    // current folder that holds them.
    TearDown();
    SetUp();
    plat::ClearTestVolumes();
    // With a null buffer getcwd allocates the string, which is freed at the end. The current
    // folder belongs to the whole process, so it is set back before the temporary folder is torn
    // down.
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(fPath.c_str()), 0);
    LadderApp app;
    EXPECT_FALSE(app.Initialize());
    EXPECT_EQ(app.ErrorCode(), 6);
    EXPECT_EQ(::chdir(previous), 0);
    ::free(previous);
}

class RunningAppTest : public MMApplicationTest {
protected:
    void SetUp() override {
        MMApplicationTest::SetUp();
        ASSERT_TRUE(fApp.Initialize());
    }
    void TearDown() override {
        // Shut down while the volume and its files are still there; the base class removes them
        // afterwards.
        fApp.Shutdown();
        MMApplicationTest::TearDown();
    }
    // Only queues the message: nothing happens until the next Tick or PumpMessages.
    void PostMouse(uint32_t message, int x, int y, uint64_t keys) {
        plat::PostToWindow(fApp.CanvasWindow(), message, keys, plat::MakeLongParam(x, y));
    }
    // The scenes write here, while the tear-downs go to fApp.fLog. It is declared first because
    // both scenes keep a reference to it.
    Log fLog;
    // The scenes outlive the application's shut-down, which stops the current one.
    TestScene fFirst{fLog, "first"};
    TestScene fScene{fLog, "scene"};
    LadderApp fApp;
};

TEST_F(RunningAppTest, OnlyTheLastSceneSetInATickStartsAndTheSwitchFlushesInput) {
    // SetScene only notes the scene; Build runs in the next Tick. The second call replaces the
    // first, so "start first" is never logged.
    fApp.SetScene(&fFirst, nullptr);
    fApp.SetScene(&fScene, nullptr);
    PostMouse(plat::kMsgLeftButtonDown, 5, 5, plat::kMouseLeftButton);
    fApp.Tick();
    EXPECT_EQ(fApp.CurrentScene(), &fScene);
    EXPECT_EQ(fLog, Log{"start scene"});
    // -1 means that no mouse sample has been taken. The peek below also finds the queue empty, so
    // the click was removed and cannot turn up in a later pump.
    EXPECT_EQ(fApp.LastMouse().x, -1);
    plat::Message message;
    EXPECT_FALSE(plat::PeekNextMessage(message, {fApp.CanvasWindow(), plat::kMsgMouseFirst, plat::kMsgMouseLast},
                                       plat::PeekAction::kKeep));
    // The picture was drawn into the screen at (10, 20) in colour 7.
    fApp.Tick();
    // Colour 7 is {1, 2, 3}, read back with its first value in the lowest byte. The pixel to the
    // left lies just outside the picture.
    EXPECT_EQ(fApp.Canvas()->Pixel(10, 20), 0x030201u);
    EXPECT_EQ(fApp.Canvas()->Pixel(9, 20), 0u);
}

TEST_F(RunningAppTest, MouseSamplesCarryWentDownAndWentUpOnceAndIdlePumpsRepeatTheLast) {
    fApp.SetScene(&fScene, nullptr);
    fApp.Tick();
    // In these steps 0x01 stays while a button is held, 0x02 comes only with the press and 0x04
    // only with the release. Shift adds 0x20, and the right button with Control adds 0x50. So the
    // right press gives 0x53, and the idle pump after it 0x51.
    struct Step {
        uint32_t message; // 0: an idle pump
        uint64_t keys;
        int16_t flags;
    } steps[] = {
        {plat::kMsgLeftButtonDown, plat::kMouseLeftButton, 0x03},
        {plat::kMsgMouseMove, plat::kMouseLeftButton | plat::kMouseShift, 0x21},
        {plat::kMsgLeftButtonUp, 0, 0x04},
        {0, 0, 0x00},
        {plat::kMsgRightButtonDown, plat::kMouseRightButton | plat::kMouseControl, 0x53},
        {0, 0, 0x51},
    };
    for (const Step& step : steps) {
        if (step.message != 0) {
            PostMouse(step.message, 12, 22, step.keys);
        }
        fApp.PumpMessages();
        EXPECT_EQ(fApp.LastMouse().flags, step.flags) << step.message;
        // The position stays in idle pumps too; only the marks for a press or a release are
        // dropped.
        EXPECT_EQ(fApp.LastMouse().x, 12);
    }
}

TEST_F(RunningAppTest, WhilePausedInputWaitsAndActivationResumes) {
    fApp.SetScene(&fScene, nullptr);
    fApp.Tick();
    fApp.Pause();
    EXPECT_FALSE(fApp.IsRunning());
    PostMouse(plat::kMsgLeftButtonDown, 30, 40, plat::kMouseLeftButton);
    plat::PostToWindow(fApp.MainWindow(), plat::kMsgChar, 'q', 0);
    plat::PostToWindow(fApp.MainWindow(), plat::kMsgActivateApp, 1, 0);
    // One pump takes in all three messages. The activation, last in the queue, resumes the
    // application; the typed q reaches the scene, the click does not.
    fApp.PumpMessages();
    EXPECT_TRUE(fApp.IsRunning());
    // The click came while paused: the engine never saw it.
    EXPECT_EQ(fApp.LastMouse().x, -1);
    EXPECT_EQ(fLog, (Log{"start scene", "char q"}));

    // The close key quits.
    plat::PostToWindow(fApp.MainWindow(), plat::kMsgClose, 0, 0);
    fApp.PumpMessages();
    EXPECT_TRUE(fApp.QuitRequested());
}

TEST_F(RunningAppTest, ColoursThatDifferOnlyInTheFourthByteChangeNothing) {
    tavik::MMColorEntry colors[256];
    tavik::CopyColorTable(colors, fApp.Colors());
    colors[7].unused = 99;
    fApp.SetColors(colors);
    // 99 here would mean that the table was copied although no visible colour had changed.
    EXPECT_EQ(fApp.Colors()[7].unused, 0);
    // A real difference in one entry is enough for the new table to be taken.
    colors[7].red = 200;
    fApp.SetColors(colors);
    EXPECT_EQ(fApp.Colors()[7].red, 200);
}

TEST_F(RunningAppTest, KeyCommandsAndMenuCommandsReachTheApplicationCommands) {
    class Counter : public MMCommand {
    public:
        Counter(MMStageBase* stage, int* count) : MMCommand("count", stage), fCount(count) {}
        // A clone shares the pointer to the counter, so a run is counted whichever copy is
        // executed.
        UUOwned<MMCommand> Clone() const override { return UUOwned<MMCommand>(new Counter(Stage(), fCount)); }
        void Execute() override { ++*fCount; }
        int* fCount;
    };
    int count = 0;
    fApp.AddCommand(1013, UUOwned<MMCommand>(new Counter(fApp.Stage(), &count)));
    // Escape has to arrive as command 1013 through the key table, the same command the menu
    // message names directly below.
    plat::PostToWindow(fApp.MainWindow(), plat::kMsgKeyDown, plat::kKeyEscape, 0);
    fApp.Tick();
    plat::PostToWindow(fApp.MainWindow(), plat::kMsgCommand, 1013, 0);
    fApp.Tick();
    // A control's notification (high word above 1) is no command.
    plat::PostToWindow(fApp.MainWindow(), plat::kMsgCommand, 1013 | (2u << 16), 0);
    // Two ticks, so that a command wrongly made from the notification would have had time to run
    // before the count is read. The 2 is one for Escape and one for the menu.
    fApp.Tick();
    fApp.Tick();
    EXPECT_EQ(count, 2);
}

TEST_F(MMApplicationTest, FileListEntriesAreTakenAsTheyStand) {
    // Never initialized: the lists come from the string resources alone. Entry 1 of 702 is the
    // text after the comma, in the string's own lower case; entry 2 is past the end, and 704 does
    // not exist.
    LadderApp app;
    std::string name;
    EXPECT_TRUE(app.FileListEntry(702, 1, name));
    EXPECT_EQ(name, "grelint.pic");
    EXPECT_FALSE(app.FileListEntry(702, 2, name));
    EXPECT_FALSE(app.FileListEntry(704, 0, name));
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    // Has to exist before the first window is made and last until the tests have run. The platform
    // variable is set before it because Qt reads it when the session starts; the 0 keeps a value
    // already set by the caller.
    plat::GuiSession gui(argc, argv);
    return RUN_ALL_TESTS();
}
