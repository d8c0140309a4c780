// The disc's sample scene (data/zibs/sample.manifest, its pictures drawn by
// tools/zibs-art.sh) built from its leaves on a headless stage: every kind of
// item, the animated button's cue, and the scroll bar its owner assembles
// from the scene's scroll-bar leaf for the scroll-bar manager, whose thumb
// and arrows play the animation leaves of the Zibs file through the engine.
// Driven by synthetic clicks, drags and keys; the model and the stage's
// pixels are checked. Once more on a real stage with its thread, in a window
// under Xvfb, whose screenshot goes to <build>/test-shots/.

#include "zibs/ScriptAnimations.h"
#include "zibs/scenes/AnimatedArrowButton.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"
#include "zibs/scenes/AnimatedScrollThumb.h"
#include "zibs/scenes/EventManager.h"
#include "zibs/scenes/HotSpotVisuals.h"
#include "zibs/scenes/ItemMolecules.h"
#include "zibs/tests/SceneFixture.h"

#include "engine/MMEnclosure.h"
#include "engine/MMPictureLoader.h"
#include "engine/MMVisual.h"
#include "framework/MMStageWindow.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Folders.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "tests/XvfbClose.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zibs {
namespace {

using scenefixture::Event;
using Manager = DSScrollBarEventManager;

constexpr int32_t kHeld = MMStageEvent::kButtonHeld;
constexpr int32_t kPress = MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld;
constexpr int32_t kRelease = MMStageEvent::kButtonReleased;

// The sample scene's leaf; its scroll-bar leaf under tag 9 (rows: thumb,
// back and forward arrow scripts, track start and end, grab box, track box,
// back and forward arrow places, range, layer).
constexpr uint16_t kSampleScene = 9;
constexpr int16_t kScrollBarTag = 9;
// The face of the push buttons (tools/zibs-art.sh).
constexpr uint32_t kButtonFace = 0xFDE2B8;
constexpr uint32_t kTrackFill = 0xFFF4D6;

// The scroll bar as its owner builds it from the scene's scroll-bar leaf:
// the manager, the thumb with its cues bound to the manager's events, the
// track's press interpreter and box, the arrows with their four commands.
// The thumb and arrows are molecules of the scene; the rest is the bar's,
// which ends it (Tear) before the scene stops.
struct SampleScrollBar {
    void Build(BaseScene* scene, ScriptedLeafID barLeaf) {
        const TypedLeaf bar(barLeaf, 0);
        if (bar.RowCount() == 0) return;
        MMStage* stage = scene->Stage();
        const int32_t layer = bar.FindRowInt(10, 0, 0);
        fManager = std::make_unique<Manager>(stage);
        fManager->Activate();
        fThumb = new AnimatedScrollThumb(scene, bar.FindRowResourceID(0, 0, 0), fManager.get(),
                                         bar.FindRowBox(5, 0, 0), 0, bar.FindRowPoint(3, 0, 0),
                                         bar.FindRowPoint(4, 0, 0), bar.FindRowInt(9, 0, 0), layer, 5, 0);
        const std::pair<int16_t, int32_t> cues[] = {
            {32, 42}, {14, 43}, {15, 43}, {30, 44}, {31, 49}, {26, 58}, {27, 58}, {24, 59}, {25, 59},
            {10, 60}, {11, 60}, {8, 61},  {9, 61},  {34, 62}, {33, 63}, {12, 66}, {13, 67}, {2, 70},
            {3, 71},  {20, 72}, {21, 72}, {4, 73},  {5, 73},  {22, 74}, {23, 74}, {6, 75},  {7, 75},
        };
        for (const auto& [cue, kind] : cues)
            fThumb->SetCommand(cue, EventManager::MakeEventCommand(stage, kind, fManager.get()));
        fThumb->Goto(1);

        fTrackInterpreter = std::make_unique<PressDownReleaseEventInterpreter>(
            stage, fManager.get(), Manager::kTrackPressed, Manager::kTrackDragged, Manager::kTrackReleased);
        fTrack = std::make_unique<MMBoxVisual>(bar.FindRowBox(6, 0, 0), layer - 1);
        fTrack->SetMouseInterpreter(fTrackInterpreter.get());
        scene->Enclosure()->AddVisual(fTrack.get());

        fBack = MakeArrow(scene, bar.FindRowResourceID(1, 0, 0), -1, bar.FindRowPoint(7, 0, 0), layer,
                          Manager::kBackPressed, Manager::kBackReleased);
        fForward = MakeArrow(scene, bar.FindRowResourceID(2, 0, 0), 1, bar.FindRowPoint(8, 0, 0), layer,
                             Manager::kForwardPressed, Manager::kForwardReleased);
        fManager->SetScene(scene);
        fManager->SetThumb(fThumb);
        fManager->SetBackArrow(fBack);
        fManager->SetForwardArrow(fForward);
        fManager->PostEvent(Manager::kRefresh);
        fManager->PostEvent(Manager::kSetPosition, Pair(0, 0), 0);
    }

    AnimatedArrowButton* MakeArrow(BaseScene* scene, ScriptedLeafID script, int32_t value, Pair at, int32_t layer,
                                   int32_t press, int32_t release) {
        MMStage* stage = scene->Stage();
        auto* arrow = new AnimatedArrowButton(scene, 1, value, 0, 0, script, layer, true, 800, {}, 100, 1);
        arrow->SetPressCommand(EventManager::MakeEventCommand(stage, press, fManager.get()));
        arrow->SetReleaseCommand(EventManager::MakeEventCommand(stage, release, fManager.get()));
        arrow->SetEnterCommand(EventManager::MakeEventCommand(stage, Manager::kArrowEntered, fManager.get()));
        arrow->SetLeaveCommand(EventManager::MakeEventCommand(stage, Manager::kArrowLeft, fManager.get()));
        arrow->SetOffset(UUDelta(at.fX, at.fY));
        arrow->Goto(1);
        return arrow;
    }

    void Tear(BaseScene* scene) {
        if (fTrack) scene->Enclosure()->RemoveVisual(fTrack.get());
        fTrack.reset();
        fTrackInterpreter.reset();
        if (fManager) fManager->Terminate();
        fManager.reset();
    }

    std::unique_ptr<Manager> fManager;
    std::unique_ptr<PressDownReleaseEventInterpreter> fTrackInterpreter;
    std::unique_ptr<MMBoxVisual> fTrack;
    AnimatedScrollThumb* fThumb = nullptr; // the scene's molecules
    AnimatedArrowButton* fBack = nullptr;
    AnimatedArrowButton* fForward = nullptr;
};

class SampleSceneTest : public scenefixture::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string folder = plat::ProgramFolder() + "../disc/Zibs/";
        ASSERT_TRUE(std::filesystem::exists(folder + "Sample.mmp")) << "build the disc's Zibs files first";
        fLoader = ScriptLoader::Open(UUDirectory(folder.c_str()), "Sample.mms");
        ASSERT_NE(fLoader, nullptr);
        fArt = MMPictureLoader::Open(UUDirectory(folder.c_str()), "Sample.mmp", false);
        ASSERT_NE(fArt, nullptr);
        ASSERT_NE(RegisterScriptAnimations(fLoader->FileNumber()), nullptr);
        StartScene(fScene);
        ASSERT_TRUE(fScene->BuildFromLeaf(MakeLeafID(0, kSampleScene), &fButtons, &fPictures, nullptr, &fTexts));
        fBar.Build(fScene, SceneLeaf(MakeLeafID(0, kSampleScene)).FindRowResourceID(kScrollBarTag, 0, 0));
        ASSERT_NE(fBar.fManager, nullptr);
        fManager = fBar.fManager.get();
        fThumb = fBar.fThumb;
        fBack = fBar.fBack;
        fForward = fBar.fForward;
        Ticks(3);
        fScene->TakeEvents();
    }

    void TearDown() override {
        fBar.Tear(fScene);
        BaseScene::FreeButtons(&fButtons, false);
        delete[] fButtons;
        delete[] fPictures;
        delete[] fTexts;
        fHost.reset(); // the stage and the scene's molecules, before their pictures go
        delete fArt;
        SceneTest::TearDown(); // the animation collection goes with the script loaders
    }

    void Ticks(int32_t n, uint32_t ms = 10) {
        for (int32_t i = 0; i < n; ++i) Tick(ms);
    }
    uint32_t Rgb(int32_t x, int32_t y) { return stagefixture::RgbAt(*Stage()->Offscreen(), x, y); }
    // Pixels of the box darker than mid-grey on every channel.
    int32_t DarkPixels(const Box& box) {
        int32_t n = 0;
        for (int32_t y = box.fTop; y < box.fBottom; ++y)
            for (int32_t x = box.fLeft; x < box.fRight; ++x) {
                const uint32_t c = Rgb(x, y);
                n += (c >> 16 & 0xFF) < 96 && (c >> 8 & 0xFF) < 96 && (c & 0xFF) < 96;
            }
        return n;
    }
    // The events (the scroll bar's position reports left out).
    std::vector<Event> ItemEvents() {
        std::vector<Event> events;
        for (const Event& e : fScene->TakeEvents())
            if (e.fEvent != Manager::kScenePositionEvent) events.push_back(e);
        return events;
    }
    std::vector<int32_t> Positions() {
        std::vector<int32_t> positions;
        for (const Event& e : fScene->fEvents)
            if (e.fEvent == Manager::kScenePositionEvent) positions.push_back(e.fValue);
        return positions;
    }

    MMPictureLoader* fArt = nullptr;
    BaseButton** fButtons = nullptr;
    MMPictureMolecule** fPictures = nullptr;
    MMVisualMolecule** fTexts = nullptr;
    SampleScrollBar fBar;
    Manager* fManager = nullptr;
    AnimatedScrollThumb* fThumb = nullptr;
    AnimatedArrowButton* fBack = nullptr;
    AnimatedArrowButton* fForward = nullptr;
};

TEST_F(SampleSceneTest, BuildsEveryItemOfTheDiscsSceneWithItsPictures) {
    // Six items in leaf order, two pictures, three labels.
    const int32_t kinds[] = {BaseButton::kPushButton,  BaseButton::kPushButton,   BaseButton::kShiftHotSpot,
                             BaseButton::kTwoPictureHotSpot, BaseButton::kIntegerPopUp, BaseButton::kAnimatedButton};
    for (int32_t i = 0; i < 6; ++i) {
        ASSERT_NE(fButtons[i], nullptr) << i;
        EXPECT_EQ(fButtons[i]->Kind(), kinds[i]) << i;
    }
    EXPECT_EQ(fButtons[6], nullptr);
    ASSERT_NE(fPictures[1], nullptr);
    EXPECT_EQ(fPictures[2], nullptr);
    EXPECT_NE(BaseScene::FindTextVisual(fTexts, 1), nullptr);
    EXPECT_NE(BaseScene::FindTextVisual(fTexts, 3), nullptr);

    // The push buttons: the face, and the label drawn on it in black.
    EXPECT_EQ(Rgb(48, 118), kButtonFace);
    EXPECT_GT(DarkPixels(Box(70, 104, 130, 132)), 20);
    EXPECT_GT(DarkPixels(Box(70, 154, 130, 182)), 20);
    EXPECT_EQ(DarkPixels(Box(200, 380, 400, 400)), 0); // the meadow
    // The scroll bar: the track, the thumb at its start, both arrows.
    EXPECT_EQ(Rgb(580, 250), kTrackFill);
    EXPECT_EQ(fThumb->Anchor(), Pair(568, 120));
    EXPECT_NE(Rgb(580, 132), kTrackFill);
    EXPECT_FALSE(fBack->IsEnabled()); // at 0
    EXPECT_TRUE(fForward->IsEnabled());
    // The animated button shows its idle look.
    auto* balloon = dynamic_cast<AnimatedButtonMolecule*>(fButtons[5]);
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(balloon->HasCue(3));
    ASSERT_NE(balloon->Visual(0), nullptr);
    EXPECT_EQ(balloon->Visual(0)->Picture().GlobalID(), MakeResourceID(300, 6));
}

TEST_F(SampleSceneTest, ClicksOnTheButtonsHotSpotsAndPopUpSendTheirEvents) {
    Click(100, 118);
    Click(100, 168);
    EXPECT_EQ(ItemEvents(), (std::vector<Event>{{40, 1}, {40, 2}}));

    // The shift hot spot on its release, the two-picture one on its press.
    Click(224, 124);
    EXPECT_EQ(ItemEvents(), (std::vector<Event>{{41, 1}}));
    Mouse(294, 124, 0);
    Mouse(294, 124, kPress);
    EXPECT_EQ(ItemEvents(), (std::vector<Event>{{42, 1}}));
    Mouse(294, 124, kRelease);
    ItemEvents();

    // The pop-up opens on a press; the cell released on is chosen.
    auto* popUp = dynamic_cast<IntegerPopUpMolecule*>(fButtons[4]);
    ASSERT_NE(popUp, nullptr);
    Mouse(420, 108, 0);
    Mouse(420, 108, kPress);
    ASSERT_TRUE(popUp->Visual()->IsOpen());
    const int32_t cellY = 117 + 16 * 3 + 8;
    Mouse(420, cellY, kHeld);
    EXPECT_EQ(popUp->Visual()->HighlightedCell(), 3);
    // The highlighted cell in navy on the stage.
    EXPECT_EQ(Rgb(404, cellY), 0x000080u);
    Mouse(420, cellY, kRelease);
    EXPECT_FALSE(popUp->Visual()->IsOpen());
    EXPECT_EQ(popUp->Visual()->CurrentValue(), 30);
    EXPECT_EQ(ItemEvents(), (std::vector<Event>{{43, 30}}));
    Ticks(2);
    EXPECT_NE(Rgb(404, cellY), 0x000080u); // closed again

    // Ctrl+Q through the stage asks first.
    fServices.fMayQuit = false;
    Stage()->PostInput(MMStageEvent::Character(static_cast<int32_t>(scenefixture::gNow), 17, 0));
    Tick();
    EXPECT_EQ(fServices.fQuitQuestions, 1);
    EXPECT_EQ(fHost->fQuits, 0);
}

TEST_F(SampleSceneTest, TheAnimatedButtonsCueSendsItsEventThroughTheTimer) {
    auto* balloon = dynamic_cast<AnimatedButtonMolecule*>(fButtons[5]);
    ASSERT_NE(balloon, nullptr);
    Click(288, 328);
    EXPECT_EQ(balloon->Visual(0)->Picture().GlobalID(), MakeResourceID(300, 7)); // pressed
    Ticks(20);
    const std::vector<Event> events = ItemEvents();
    EXPECT_EQ(events, (std::vector<Event>{{kPushInputBlockerEvent, -1}, {44, 1}}));
    EXPECT_EQ(fScene->GetOverlayDepth(), 1); // the scene's handler would lower it
    EXPECT_EQ(balloon->Visual(0)->Picture().GlobalID(), MakeResourceID(300, 8));
    fScene->PushMouseOverlay(false);
}

TEST_F(SampleSceneTest, TheScrollBarWalksUnderTheForwardArrowAndCarriesItsThumb) {
    // Held, the forward arrow walks the thumb on, a step per cue.
    Mouse(580, 336, 0);
    Mouse(580, 336, kPress);
    Ticks(4);
    EXPECT_TRUE(fManager->IsForwardHeld());
    EXPECT_EQ(fManager->GetMode(), Manager::kWalkingForward);
    EXPECT_EQ(fForward->Visual(0)->Picture().GlobalID(), MakeResourceID(300, 13)); // pressed
    Ticks(8);
    Mouse(580, 336, kRelease);
    Ticks(8);
    const int32_t walked = fManager->GetPosition();
    EXPECT_GT(walked, 0);
    EXPECT_EQ(Positions().back(), walked);
    EXPECT_TRUE(fBack->IsEnabled());
    EXPECT_EQ(fThumb->Anchor(), fThumb->PositionForValue(walked));

    // Carried by the mouse to the middle of the track, then dropped.
    const Pair at = fThumb->Anchor();
    Mouse(at.fX + 12, at.fY + 12, 0);
    Mouse(at.fX + 12, at.fY + 12, kPress);
    Ticks(2);
    EXPECT_TRUE(fManager->IsThumbDragged());
    EXPECT_EQ(fThumb->Visual(0)->Picture().GlobalID(), MakeResourceID(300, 17)); // carried
    Mouse(at.fX + 12, 120 + 88 + 12, kHeld);
    Ticks(2);
    EXPECT_EQ(fManager->GetPosition(), 50);
    Mouse(at.fX + 12, 120 + 88 + 12, kRelease);
    Ticks(20);
    EXPECT_EQ(fManager->GetMode(), Manager::kIdle);
    EXPECT_EQ(fThumb->Anchor(), Pair(568, 208));
    // The track shows where the thumb was, the thumb where it is.
    EXPECT_EQ(Rgb(580, 132), kTrackFill);
    EXPECT_NE(Rgb(580, 220), kTrackFill);
}

// --- On the screen ------------------------------------------------------------------------------

// The scene as a program shows it: built on the stage thread when it starts,
// its scroll bar ended before it stops.
class ShownSampleScene : public BaseScene {
public:
    // built: set on the stage thread when the scene has been built; it
    // outlives the scene, which the stage deletes.
    ShownSampleScene(MMStage* stage, std::atomic<bool>* built) : BaseScene(stage, kSceneThreadOrder), fBuilt(built) {}
    void Start() override {
        BaseScene::Start();
        *fBuilt = BuildFromLeaf(MakeLeafID(0, kSampleScene), nullptr, nullptr, nullptr, nullptr);
        fBar.Build(this, SceneLeaf(MakeLeafID(0, kSampleScene)).FindRowResourceID(kScrollBarTag, 0, 0));
    }
    void Stop() override {
        fBar.Tear(this);
        BaseScene::Stop();
    }
private:
    std::atomic<bool>* fBuilt;
    SampleScrollBar fBar;
};

// Notes its end: closed by the window manager's request, it deletes itself.
class ShownWindow : public MMStageWindow {
public:
    ShownWindow(const AFWindowDescription& description, std::atomic<bool>* ended)
        : MMStageWindow(description), fEnded(ended) {}
    ~ShownWindow() override { *fEnded = true; }

private:
    std::atomic<bool>* fEnded;
};

constexpr char kShotVariable[] = "PC_ZIBS_SAMPLE_SHOT";

// Run by the test below inside Xvfb (left out of the test list; skipped
// when started otherwise): shows the sample scene in a window on a stage
// with its own thread until the window is closed.
TEST(SampleSceneOnScreen, ShowsTheSceneUntilItsWindowIsClosed) {
    if (std::getenv(kShotVariable) == nullptr) GTEST_SKIP() << "run by SampleSceneUnderXvfb";
    ::setenv("PC_SOUND_OUTPUT", "none", 1);
    plat::GuiSession gui; // this thread shows the windows
    const std::string folder = plat::ProgramFolder() + "../disc/Zibs/";
    std::unique_ptr<ScriptLoader> leaves = ScriptLoader::Open(UUDirectory(folder.c_str()), "Sample.mms");
    ASSERT_NE(leaves, nullptr);
    MMPictureLoader* art = MMPictureLoader::Open(UUDirectory(folder.c_str()), "Sample.mmp", false);
    ASSERT_NE(art, nullptr);
    ASSERT_NE(RegisterScriptAnimations(leaves->FileNumber()), nullptr);
    auto generated = std::make_unique<MMBitmapPictureCollection>(1024, static_cast<int16_t>(48879));
    scenefixture::RecordingServices services;
    services.fGenerated = generated.get();
    SetSceneServices(&services);

    std::atomic<bool> ended{false};
    auto* window = new ShownWindow(frameworktest::TestWindowDescription(UUBox(0, 0, 640, 480), plat::kStyleCaption),
                                   &ended);
    ASSERT_NE(window->Handle(), plat::kNoWindow);
    window->SetTitle("Zibs sample scene");
    auto* stage = new MMStage(window, UUBox(0, 0, 640, 480), 32);
    ASSERT_TRUE(stage->HasOffscreen());
    std::atomic<bool> built{false};
    stage->Start(new ShownSampleScene(stage, &built));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    plat::Message message;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        while (!ended && plat::PeekNextMessage(message)) plat::DispatchToWindow(message);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(ended) << "the window was not closed";
    EXPECT_TRUE(built);
    if (!ended) delete window; // ends the stage: the scene stops on its thread

    delete art;
    MMDeleteAllScriptLoaders();
    leaves.reset();
    ClearLabelledPictures();
    SetSceneServices(nullptr);
    generated.reset();
    ::unsetenv("PC_SOUND_OUTPUT");
}

bool Has(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0; }

// How many pixels of the picture have the colour (#RRGGBB); -1 when it
// cannot be read.
long CountColour(const std::string& picture, const char* colour) {
    const std::string command = "convert '" + picture + "' -alpha off -fill black +opaque '" + colour +
                                "' -fill white -opaque '" + colour + "' -format '%[fx:round(mean*w*h)]' info: 2>/dev/null";
    long count = -1;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        if (std::fscanf(pipe, "%ld", &count) != 1) count = -1;
        ::pclose(pipe);
    }
    return count;
}

// This test program itself, run inside Xvfb with the test above: once the
// screen shows both push buttons' faces and the scroll bar's track, the
// screenshot is kept in <build>/test-shots/zibs-sample-scene.png and the
// window is closed as a window manager would.
TEST(SampleSceneUnderXvfb, LeavesAScreenshotOfItsButtonsPopUpAndScrollBar) {
    for (const char* program : {"xvfb-run", "Xvfb", "xauth", "import", "convert"}) {
        if (!Has(program)) GTEST_SKIP() << program << " is missing";
    }
    if (std::system("/usr/bin/python3 -c 'import Xlib' 2>/dev/null") != 0) {
        GTEST_SKIP() << "Python's X library (Debian package python3-xlib) is missing";
    }
    const std::string shots = plat::ProgramFolder() + "../test-shots/";
    std::filesystem::create_directories(shots);
    const std::string shot = shots + "zibs-sample-scene.png";
    std::filesystem::remove(shot);
    // Shown when both button faces (about 2 x 3,600 pixels) and the track
    // (about 1,400 beside the thumb) are on the screen.
    const std::string script =
        "until /usr/bin/python3 -c 'from Xlib import display; display.Display().close()' 2>/dev/null; do sleep 0.2; "
        "done\n"
        "\"$0\" --gtest_filter=SampleSceneOnScreen.* & pid=$!\n"
        "count() { convert \"$1\" -alpha off -fill black +opaque \"$2\" -fill white -opaque \"$2\" "
        "-format '%[fx:round(mean*w*h)]' info: 2>/dev/null || echo 0; }\n"
        "for i in $(seq 1 200); do\n"
        "  kill -0 $pid 2>/dev/null || { wait $pid; exit 2; }\n"
        "  if timeout 10 import -window root \"$1\" 2>/dev/null &&\n"
        "     [ \"$(count \"$1\" '#FDE2B8')\" -gt 5000 ] && [ \"$(count \"$1\" '#FFF4D6')\" -gt 1000 ]; then\n"
        "    /usr/bin/python3 -c \"$2\" || { kill $pid; wait $pid; exit 4; }\n"
        "    wait $pid; exit $?\n"
        "  fi\n"
        "  sleep 0.2\n"
        "done\n"
        "kill $pid; wait $pid; exit 3\n";
    testsupport::ScopedEnvironment scriptVariable("ZIBS_SCRIPT", script.c_str());
    testsupport::ScopedEnvironment closeVariable("ZIBS_CLOSE", xvfbtest::kCloseWindows);
    testsupport::ScopedEnvironment shotVariable(kShotVariable, shot.c_str());
    testsupport::ScopedEnvironment platform("QT_QPA_PLATFORM", "xcb");
    const std::string self = plat::ProgramFolder() + "zibs_SampleSceneTest";
    const std::string command = "xvfb-run -a -s '-noreset -screen 0 800x600x24' /bin/bash -c \"$ZIBS_SCRIPT\" '" + self +
                                "' '" + shot + "' \"$ZIBS_CLOSE\" > '" + shots + "zibs-sample-scene.log' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "exit " << WEXITSTATUS(status) << " (2: it ended first; 3: the scene never showed; 4: no window to close);"
        << " see " << shots << "zibs-sample-scene.log";
    ASSERT_TRUE(std::filesystem::exists(shot));
    // The buttons' faces, the track and the pop-up's white cell with its
    // value in black are on the screen.
    EXPECT_GT(CountColour(shot, "#FDE2B8"), 5000);
    EXPECT_GT(CountColour(shot, "#FFF4D6"), 1000);
    EXPECT_GT(CountColour(shot, "#FFFFFF"), 200);
}

} // namespace
} // namespace zibs
