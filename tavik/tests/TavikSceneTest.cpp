// Edition Tavik's script-built scenes on a running first-generation
// application: building from leaves written by the tool's leaf writer, scene
// events at once and one step later, the input blocker, the panel, quitting,
// scene switches and the credits scene with its palette change.

#include "tavik/scenes/BaseScene.h"
#include "tavik/scenes/CreditsScene.h"
#include "tavik/scenes/ItemMolecules.h"
#include "tavik/tests/TavikSceneFixture.h"

#include "platform/Canvas8.h"
#include "platform/Gui.h"
#include "tavik/engine/MMVisual.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using tavik::BaseButton;
using tavik::BaseScene;
using tavik::MMAnimationMolecule;
using tavik::MMStaticPicture;
using tavik::StaticTextMolecule;
using Events = std::vector<std::pair<int32_t, int32_t>>;

// A scene that builds one leaf into its arrays and records its events.
class RecordingScene : public BaseScene {
public:
    explicit RecordingScene(tavik::ScriptedLeafID leaf) : BaseScene(kSceneThreadOrder), fLeaf(leaf) {}
    void Build() override {
        fBuilt = BuildFromLeaf(fLeaf, &fButtons, &fPictures, &fAnimations, &fTexts);
        fBuildCount++;
    }
    void Stop() override {
        FreeButtons(&fButtons, true);
        FreePictures(&fPictures, true);
        FreeAnimations(&fAnimations, true);
        FreeVisuals(&fTexts, true);
        BaseScene::Stop();
    }
    void HandleEvent(tavik::EventEnum event, int32_t value) override {
        fEvents.emplace_back(event, value);
        BaseScene::HandleEvent(event, value);
    }

    tavik::ScriptedLeafID fLeaf;
    bool fBuilt = false;
    int fBuildCount = 0;
    BaseButton** fButtons = nullptr;
    MMStaticPicture** fPictures = nullptr;
    MMAnimationMolecule** fAnimations = nullptr;
    StaticTextMolecule** fTexts = nullptr;
    Events fEvents;
};

template <class T>
int CountOf(T** array) {
    int n = 0;
    while (array != nullptr && array[n] != nullptr) ++n;
    return n;
}

class TavikSceneTest : public taviktest::RunningSceneApp {
protected:
    RecordingScene* MakeScene(tavik::ScriptedLeafID leaf) {
        return fApp.Adopt(std::make_unique<RecordingScene>(leaf));
    }
};

TEST_F(TavikSceneTest, ASceneLeafBuildsItsPicturesAnimationsAndLabelsIntoTheScene) {
    RecordingScene* scene = MakeScene(7);
    Show(scene);
    ASSERT_TRUE(scene->fBuilt);
    EXPECT_EQ(CountOf(scene->fPictures), 1);
    EXPECT_EQ(CountOf(scene->fAnimations), 1);
    EXPECT_EQ(CountOf(scene->fTexts), 2);
    EXPECT_EQ(CountOf(scene->fButtons), 0);
    ASSERT_NE(scene->fButtons, nullptr);
    EXPECT_EQ(scene->MoleculeCount(), 4);

    // The picture leaf: picture 0 at (10, 20), layer 5, drawn in colour 7.
    EXPECT_EQ(scene->fPictures[0]->GetVisual()->Position(), (tavik::MMShortPoint{10, 20}));
    EXPECT_EQ(scene->fPictures[0]->GetVisual()->Layer(), 5);
    Tick();
    EXPECT_EQ(fApp.Canvas()->Pixel(10, 20), 0x030201u);
    EXPECT_EQ(fApp.Canvas()->Pixel(9, 20), 0u);

    // The text leaf: label 42, layer 7, colour 9, the alignments of leaf 132.
    StaticTextMolecule* label = BaseScene::FindTextVisual(scene->fTexts, 42);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label, scene->fTexts[0]);
    EXPECT_EQ(BaseScene::FindTextVisual(scene->fTexts, 41), nullptr);
    const tavik::StaticTextVisual* visual = label->GetVisual();
    EXPECT_EQ(visual->Text(), "Hello");
    EXPECT_EQ(visual->Layer(), 7);
    EXPECT_EQ(visual->Style().color, 9);
    EXPECT_EQ(visual->Style().horizontalAlignment, 1);
    EXPECT_EQ(visual->Style().verticalAlignment, 2);
    EXPECT_NE(visual->Style().font, nullptr);
    EXPECT_FALSE(visual->Bounds().IsEmpty());

    // The animation leaf: layer 30, playing from label 1.
    MMAnimationMolecule* animation = scene->fAnimations[0];
    EXPECT_EQ(animation->Layer(), 30);
    EXPECT_TRUE(animation->IsPlaying());
    Tick(3);
    EXPECT_EQ(animation->LayerVisual(0)->Position(), (tavik::MMShortPoint{30, 40}));
}

TEST_F(TavikSceneTest, AFailedSelectorStopsTheBuildAndWhatWasBuiltStays) {
    RecordingScene* scene = MakeScene(8);
    Show(scene);
    EXPECT_FALSE(scene->fBuilt);
    // The picture was built before the selector; the text list was counted
    // but not built.
    EXPECT_EQ(CountOf(scene->fPictures), 1);
    EXPECT_EQ(CountOf(scene->fButtons), 0);
    EXPECT_EQ(scene->fTexts, nullptr);
    EXPECT_EQ(scene->MoleculeCount(), 1);
}

TEST_F(TavikSceneTest, EmptyAndMissingLeavesBuildNothingAndSucceed) {
    // No rows, no leaf (0xFFFF and -1): every array holds only its null.
    for (tavik::ScriptedLeafID leaf : {9, 0xFFFF, -1, 5000}) {
        RecordingScene* scene = MakeScene(leaf);
        Show(scene);
        EXPECT_TRUE(scene->fBuilt) << leaf;
        ASSERT_NE(scene->fPictures, nullptr) << leaf;
        EXPECT_EQ(scene->fPictures[0], nullptr);
        EXPECT_EQ(CountOf(scene->fTexts), 0);
        EXPECT_EQ(scene->MoleculeCount(), 0);
    }
}

TEST_F(TavikSceneTest, FreeingWithoutDeletionTakesTheItemsOutAndKeepsTheArray) {
    RecordingScene* scene = MakeScene(7);
    Show(scene);
    MMStaticPicture** pictures = scene->fPictures;
    MMStaticPicture* picture = pictures[0];
    scene->FreePictures(&scene->fPictures, false);
    EXPECT_EQ(scene->fPictures, pictures);
    EXPECT_EQ(scene->MoleculeCount(), 3);
    EXPECT_EQ(picture->GetVisual()->Enclosure(), nullptr);
    // The caller owns it now.
    delete picture;
    scene->FreePictures(&scene->fPictures, true);
    EXPECT_EQ(scene->fPictures, nullptr);
}

TEST_F(TavikSceneTest, EventCommandsRunAtOnceAndButtonEventsOneStepLater) {
    RecordingScene* scene = MakeScene(9);
    Show(scene);
    UUOwned<MMCommand> now = scene->MakeEventCommand(21, 5);
    EXPECT_EQ(now->Priority(), BaseScene::kEventCommandOrder);
    now->Post();
    Tick();
    EXPECT_EQ(scene->fEvents, (Events{{21, 5}}));

    // The button event is recorded when its command runs and handed over by
    // the scene's thread, in a scheduler step of its own, never by the poster.
    UUOwned<MMCommand> later = scene->MakeButtonEventCommand(22, 6);
    later->Post();
    EXPECT_EQ(scene->fEvents.size(), 1u);
    Tick();
    EXPECT_EQ(scene->fEvents, (Events{{21, 5}, {22, 6}}));
    EXPECT_EQ(scene->PendingEvent(), BaseScene::kNoEvent);
    EXPECT_EQ(scene->PendingValue(), -1);

    // One slot: a second deferred event before the step replaces the first.
    scene->PostButtonEvent(23, 1);
    scene->PostButtonEvent(24, 2);
    EXPECT_EQ(scene->PendingEvent(), 24);
    EXPECT_EQ(scene->fEvents.size(), 2u);
    Tick();
    EXPECT_EQ(scene->fEvents.back(), (std::pair<int32_t, int32_t>{24, 2}));
    EXPECT_EQ(scene->fEvents.size(), 3u);
}

TEST_F(TavikSceneTest, TheScenesThreadRunsForTheScenesWholeLife) {
    RecordingScene* title = MakeScene(9);
    RecordingScene* other = MakeScene(9);
    Show(title);
    Show(other);
    // The title scene is stopped, yet its thread still delivers.
    title->PostButtonEvent(30, 3);
    Tick(2);
    EXPECT_EQ(title->fEvents, (Events{{30, 3}}));
    EXPECT_TRUE(title->IsScheduled());
}

TEST_F(TavikSceneTest, ABuiltButtonSendsItsEventWhenClicked) {
    RecordingScene* scene = MakeScene(12);
    Show(scene);
    ASSERT_TRUE(scene->fBuilt);
    ASSERT_EQ(CountOf(scene->fButtons), 1);
    BaseButton* button = scene->fButtons[0];
    EXPECT_EQ(button->Kind(), 0);
    EXPECT_EQ(BaseScene::FindMolecule(scene->fButtons, 33, 4, -1), button);
    EXPECT_EQ(BaseScene::FindMolecule(scene->fButtons, 33, 4, 1), nullptr);
    EXPECT_EQ(BaseScene::CountMolecules(scene->fButtons, 33, 4), 1);
    EXPECT_EQ(BaseScene::CountMolecules(scene->fButtons, 33, 5), 0);
    EXPECT_NE(BaseScene::MoleculeOf(button), nullptr);
    Click(204, 203);
    Tick();
    EXPECT_EQ(scene->fEvents, (Events{{33, 4}}));

    // The label was drawn over each of the two pictures in palette entry 10
    // and offered to the program, which keeps no pictures here: the button
    // shows the plain pictures.
    ASSERT_EQ(fServices.fGenerated.size(), 2u);
    const std::vector<uint8_t>& labelled = fServices.fGenerated[0];
    ASSERT_EQ(labelled.size(), 16u * 8u);
    EXPECT_GT(std::count(labelled.begin(), labelled.end(), 10), 0);
    EXPECT_GT(std::count(labelled.begin(), labelled.end(), 7), 0);
}

TEST_F(TavikSceneTest, TheInputBlockerStacksAndAStoppedSceneStartsWithoutIt) {
    RecordingScene* scene = MakeScene(9);
    RecordingScene* other = MakeScene(9);
    Show(scene);
    scene->PushMouseOverlay(false); // a pop at depth 0 does nothing
    EXPECT_EQ(scene->GetOverlayDepth(), 0);
    scene->HandleEvent(BaseScene::kPushInputBlockerEvent, -1);
    scene->PushMouseOverlay(true);
    EXPECT_EQ(scene->GetOverlayDepth(), 2);
    ASSERT_NE(scene->Overlay(), nullptr);
    EXPECT_EQ(scene->Overlay()->GetVisual()->Layer(), BaseScene::kOverlayLayer);
    scene->PushMouseOverlay(false);
    EXPECT_NE(scene->Overlay(), nullptr);
    EXPECT_EQ(scene->MoleculeCount(), 1);

    // Stopped while pushed: the blocker goes; the next push makes a new one.
    Show(other);
    Show(scene);
    EXPECT_EQ(scene->GetOverlayDepth(), 0);
    EXPECT_EQ(scene->Overlay(), nullptr);
    scene->PushMouseOverlay(true);
    EXPECT_NE(scene->Overlay(), nullptr);
    scene->PushMouseOverlay(false);
    EXPECT_EQ(scene->Overlay(), nullptr);
    EXPECT_EQ(scene->MoleculeCount(), 0);
}

struct QuitCase {
    const char* what;
    int character; // 0: event 6
    bool quits;
};

class TavikQuitTest : public TavikSceneTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(TavikQuitTest, QuitPathsPostTheApplicationsQuitCommand) {
    const QuitCase& c = GetParam();
    RecordingScene* scene = MakeScene(9);
    Show(scene);
    if (c.character != 0) {
        EXPECT_TRUE(scene->HandleChar(c.character));
    } else {
        scene->HandleEvent(BaseScene::kQuitEvent, 0);
    }
    Tick();
    EXPECT_EQ(fApp.QuitRequested(), c.quits);
}

INSTANTIATE_TEST_SUITE_P(Inputs, TavikQuitTest,
                         ::testing::Values(QuitCase{"line feed is swallowed", 10, false},
                                           QuitCase{"Ctrl+Q quits at once", 17, true},
                                           QuitCase{"event 6 quits", 0, true}));

TEST_F(TavikSceneTest, GoToSceneSwitchesToTheApplicationsSceneOfThatNumber) {
    RecordingScene* title = MakeScene(9);
    RecordingScene* design = MakeScene(7);
    fServices.fScenes[1] = design;
    Show(title);
    title->GoToScene(2); // no such scene: nothing
    Tick();
    EXPECT_EQ(fApp.CurrentScene(), title);
    title->GoToScene(1);
    Tick();
    EXPECT_EQ(fApp.CurrentScene(), design);
    EXPECT_EQ(design->fBuildCount, 1);
}

TEST_F(TavikSceneTest, APanelShowsOverTheSceneSendsEventZeroAndGoesWithStop) {
    RecordingScene* scene = MakeScene(9);
    RecordingScene* other = MakeScene(9);
    Show(scene);
    EXPECT_TRUE(scene->ShowPanel(7, 5));
    EXPECT_EQ(scene->PanelValue(), 5);
    ASSERT_NE(scene->PanelCatcher(), nullptr);
    // Picture, animation, two labels and the catcher.
    EXPECT_EQ(scene->MoleculeCount(), 5);
    // Showing again replaces the panel.
    EXPECT_TRUE(scene->ShowPanel(7, 6));
    EXPECT_EQ(scene->MoleculeCount(), 5);

    Click(600, 400);
    Tick();
    EXPECT_EQ(scene->fEvents, (Events{{0, -1}}));

    scene->HidePanel();
    EXPECT_EQ(scene->PanelValue(), 0);
    EXPECT_EQ(scene->MoleculeCount(), 0);

    // A panel shown with value 0 still goes at Stop.
    scene->ShowPanel(7, 0);
    EXPECT_EQ(scene->MoleculeCount(), 5);
    Show(other);
    EXPECT_EQ(scene->PanelCatcher(), nullptr);
    EXPECT_EQ(scene->PanelButtons(), nullptr);
}

class TavikCreditsTest : public taviktest::RunningSceneApp {};

TEST_F(TavikCreditsTest, TheCreditsChangeThePaletteThroughTheSceneAndQuitAtTheFirstInput) {
    auto* credits = fApp.Adopt(std::make_unique<tavik::CreditsScene>());
    Show(credits);
    // Leaf 441 names picture 1; the box in entry 10 covers the stage until
    // the palette has changed.
    EXPECT_EQ(credits->PalettePicture(), 1);
    ASSERT_NE(credits->Background(), nullptr);
    ASSERT_NE(credits->Animation(), nullptr);
    EXPECT_EQ(credits->Animation()->Layer(), tavik::CreditsScene::kAnimationLayer);
    EXPECT_EQ(credits->Animation()->Order(), tavik::CreditsScene::kAnimationOrder);
    ASSERT_NE(credits->ClickCatcher(), nullptr);
    EXPECT_EQ(credits->ClickCatcher()->GetVisual()->Layer(), tavik::CreditsScene::kCatcherLayer);
    EXPECT_EQ(credits->ClickCatcher()->Interpreter()->Command()->Priority(),
              tavik::CreditsScene::kCatcherCommandOrder);
    // Picture, label, animation, catcher and the background box.
    EXPECT_EQ(credits->MoleculeCount(), 5);

    Tick(4);
    EXPECT_EQ(credits->Background(), nullptr);
    EXPECT_EQ(credits->MoleculeCount(), 4);
    // Entries 0 and 255 come from the picture like the others.
    for (int i : {0, 1, 128, 255}) {
        EXPECT_EQ(fApp.Colors()[i].red, 77) << i;
        EXPECT_EQ(fApp.Colors()[i].green, 255 - i) << i;
        EXPECT_EQ(fApp.Colors()[i].blue, i) << i;
    }
    EXPECT_FALSE(fApp.QuitRequested());

    // Event 0 (the click catcher) pushes the blocker, then quits.
    Click(600, 10);
    Tick();
    EXPECT_EQ(credits->GetOverlayDepth(), 1);
    EXPECT_TRUE(fApp.QuitRequested());
}

class TavikCreditsInputTest : public TavikCreditsTest, public ::testing::WithParamInterface<int> {};

TEST_P(TavikCreditsInputTest, EveryKeyAndCommandQuitsAndEventSixQuitsWithoutTheBlocker) {
    auto* credits = fApp.Adopt(std::make_unique<tavik::CreditsScene>());
    Show(credits);
    switch (GetParam()) {
    case 0: EXPECT_TRUE(credits->HandleChar(10)); break;
    case 1: EXPECT_TRUE(credits->HandleChar(17)); break;
    case 2: EXPECT_TRUE(credits->HandleKeyDown(27)); break;
    case 3: EXPECT_TRUE(credits->HandleCommand(1013)); break;
    default: credits->HandleEvent(tavik::BaseScene::kQuitEvent, 1); break;
    }
    Tick();
    EXPECT_TRUE(fApp.QuitRequested());
    EXPECT_EQ(credits->GetOverlayDepth(), 0);
}

// Line feed and Ctrl+Q, which BaseScene swallows or takes itself, a key, a
// command, and event 6 of the animation's commands.
INSTANTIATE_TEST_SUITE_P(Inputs, TavikCreditsInputTest, ::testing::Values(0, 1, 2, 3, 4));

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    plat::GuiSession gui(argc, argv);
    return RUN_ALL_TESTS();
}
