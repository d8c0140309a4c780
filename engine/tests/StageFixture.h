#pragma once
// Shared by the engine tests of the stage and what lives on it: a headless
// stage driven by hand on an empty scene, a host that counts what the stage
// asks of it, a journal of what test probes saw with a molecule that writes
// to it, the red, green and blue of a surface's pixels, and a stage control
// shown in a host window whose pixels the tests read back.
//
// Threads: the test's own thread, which is the UI thread of the test program
// (the control window tests run under testsupport::RunGuiTests). Each fixture
// owns its stage or windows and ends them after each test; a journal belongs
// to the test that made it.

#include "engine/MMBitmap.h"
#include "engine/MMCursor.h"
#include "engine/MMMolecule.h"
#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "engine/MMStageControl.h"
#include "engine/MMSurface.h"
#include "platform/Clock.h"
#include "platform/DrawContext.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace stagefixture {

// --- A headless stage ----------------------------------------------------------------------

// The window side of a stage without a window: takes the stage (its
// constructor hands it over) and counts what the stage asks of it.
class CountingHost : public MMStageHost {
public:
    plat::WindowHandle HostHandle() const override { return plat::kNoWindow; }
    void SetStageControl(MMStageControl*) override {}
    void AttachStage(UUOwned<MMStage> stage) override {
        ++fAttached;
        fStage = stage;
    }
    void ShowHost() override { ++fShown; }
    bool TranslateAccelerator(const plat::Message&) override { return false; }
    void QuitApplication() override { ++fQuits; }

    int fAttached = 0;
    int fShown = 0;
    int fQuits = 0;
    UUOwned<MMStage> fStage; // deleted before the host's other members
};

// A scene with nothing on it.
class EmptyScene : public MMScene {
public:
    using MMScene::MMScene;
    void Start() override {}
};

// Starts the scene on a stage driven by hand and brings the stage to full
// ticks: the first tick switches to the scene, the first paint lets the next
// tick finish the start; from then on every tick is a full one.
inline void StartToFullTicks(MMStage& stage, MMBaseScene* scene) {
    stage.StartForTesting(scene);
    stage.Tick();
    stage.Paint();
    stage.Tick();
    ASSERT_EQ(stage.TickMode(), 0);
}

// The engine clock of HandStageTest: it stands still.
constexpr uint32_t kStillTime = 1000;
inline uint32_t StillClock() { return kStillTime; }

// Sound output off and the engine clock standing still around each test.
// StartStage makes a 32-bit stage without window or thread (it makes its own
// top enclosure, cursor state, sound manager and scheduler) and starts an
// empty scene on it; the first tick makes the scene current. The fixture
// deletes the stage, which deletes the scene.
class HandStageTest : public ::testing::Test {
protected:
    void SetUp() override { plat::SetMillisecondSourceForTesting(&StillClock); }
    void TearDown() override {
        delete fStage;
        fStage = nullptr;
        plat::SetMillisecondSourceForTesting(nullptr);
    }

    void StartStage(const UUBox& box) {
        fStage = new MMStage(nullptr, box, 32, MMStage::ThreadMode::kWithoutThreadForTesting);
        ASSERT_TRUE(fStage->HasOffscreen());
        fScene = new EmptyScene(fStage);
        fStage->StartForTesting(fScene);
        fStage->Tick();
        ASSERT_EQ(fStage->CurrentScene(), fScene);
    }

    MMStageCursors& Cursors() { return *fStage->CursorState(); }

    // Outlives the stage, which TearDown deletes.
    testsupport::ScopedEnvironment fNoSound{"PC_SOUND_OUTPUT", "none"};
    MMStage* fStage = nullptr;
    EmptyScene* fScene = nullptr;
};

// --- Probes and their journal ----------------------------------------------------------------

using Strings = std::vector<std::string>;

// What the probes saw, in order.
struct Log {
    Strings fEntries;
    void Add(const std::string& entry) { fEntries.push_back(entry); }
    Strings Take() { return std::exchange(fEntries, {}); }
};

// A molecule that notes its deletion ("<name>.~") and the keys and commands
// that reach it ("<name>.KeyDown <key>", "<name>.Command <id>"); it takes
// them when fTakes is set.
class LoggingMolecule : public MMMolecule {
public:
    LoggingMolecule(MMBaseScene* scene, std::string name, Log& log)
        : MMMolecule(scene), fName(std::move(name)), fLog(log) {}
    ~LoggingMolecule() override { Note("~"); }

    bool KeyDown(uint32_t key) override {
        Note("KeyDown " + std::to_string(key));
        return fTakes;
    }
    bool Command(int32_t commandId) override {
        Note("Command " + std::to_string(commandId));
        return fTakes;
    }

    bool fTakes = false;

protected:
    void Note(const std::string& what) { fLog.Add(fName + "." + what); }

private:
    std::string fName;
    Log& fLog;
};

// --- Pixels ----------------------------------------------------------------------------------

// Red, green and blue of a pixel of a 32-bit surface as 0xRRGGBB.
inline uint32_t RgbAt(const MMSurface& surface, int32_t x, int32_t y) {
    MMBitmap image;
    EXPECT_TRUE(surface.GetBitmap(image));
    const uint8_t* p = image.PixelAddress(x, y);
    return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// The number of pixels of the box with the colour 0xRRGGBB.
inline int CountRgb(const MMSurface& surface, const UUBox& box, uint32_t rgb) {
    int count = 0;
    for (int32_t y = box.fTop; y < box.fBottom; ++y)
        for (int32_t x = box.fLeft; x < box.fRight; ++x) count += RgbAt(surface, x, y) == rgb;
    return count;
}

// --- A stage control in a window -------------------------------------------------------------

// A stage that takes nothing: the control only needs someone to talk to.
class QuietStage : public MMStageInputSink {
public:
    void PostInput(const MMStageEvent&) override {}
    // Validates the window, as the stage's paint does.
    void Paint() override { plat::TakeUpdateBox(fWindow); }
    bool RequestQuit() override { return false; }
    void QuitAndWait() override {}
    bool IsCommandBound(int32_t) override { return false; }
    void AppActivated() override {}
    void AppDeactivated() override {}
    void WindowActivated() override {}
    void WindowDeactivated() override {}
    void KeyboardFocusGained() override {}
    void KeyboardFocusLost() override {}
    void RefreshCursor() override {}

    plat::WindowHandle fWindow = plat::kNoWindow;
};

// A visible pop-up window of `box` standing for the stage window.
class HostWindow : public MMStageControlHost {
public:
    explicit HostWindow(const plat::Box& box) {
        static const std::string sClass = testsupport::RegisterTestClass(plat::DefaultWindowProcedure);
        fWindow = testsupport::MakeWindow(sClass, plat::kStylePopup | plat::kStyleVisible, box);
    }
    ~HostWindow() override { plat::DestroyWindow(fWindow); }
    plat::WindowHandle HostHandle() const override { return fWindow; }
    void SetStageControl(MMStageControl*) override {}

    plat::WindowHandle fWindow = plat::kNoWindow;
};

// A stage control of `box` in a host window of `hostBox`, shown and painted
// once, with its window surface; Shown reads back what the control shows.
class ShownControlTest : public testsupport::GuardedTest {
protected:
    ShownControlTest(const UUBox& box, const plat::Box& hostBox)
        : fHost(hostBox), fControl(&fHost, box, &fStage), fSurface(&fControl) {
        fStage.fWindow = fControl.Handle();
        plat::SetWindowVisible(fControl.Handle(), true);
        testsupport::Drain();
    }

    // The pixel the control shows, as blue, green, red and transparency 0.
    uint32_t Shown(int32_t x, int32_t y) {
        testsupport::Drain();
        std::vector<uint32_t> pixels;
        int32_t width = 0, height = 0;
        if (!plat::GrabWindowPixels(fControl.Handle(), pixels, width, height) || x >= width || y >= height) {
            ADD_FAILURE() << "no pixel " << x << "," << y;
            return 0xDEADBEEFu;
        }
        return pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFFu;
    }

    HostWindow fHost;
    QuietStage fStage;
    MMStageControl fControl;
    MMControlSurface fSurface;
};

} // namespace stagefixture
