// Edition Tavik's design screen on a running first-generation application:
// the index of design-screen leaves, the start from the kind's leaf, tabs
// and their slots, scrolling, page display and turning, the event numbers
// beside edition Zibs', the exit countdown into the credits and the keys.

#include "tavik/design/DesignScene.h"
#include "tavik/design/AssetTabs.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/Folders.h"
#include "platform/ImageCodec.h"
#include "platform/Scanner.h"
#include "tavik/pages/PhotoAsset.h"
#include "tavik/clipart/CGMAsset.h"
#include "tavik/design/PaneMolecule.h"
#include "tavik/design/PhotoTabAssets.h"
#include "tavik/engine/MMPictureCollection.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/Preferences.h"
#include "tavik/engine/SimpleTask.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/Project.h"
#include "tavik/scenes/AnimatedButtonMolecule.h"
#include "tavik/scenes/AnimatedScrollBar.h"
#include "tavik/scenes/CreditsScene.h"
#include "tavik/scenes/FontDropDown.h"
#include "tavik/scenes/ItemLeaves.h"
#include "tavik/tests/TavikDiscScenes.h"
#include "tavik/tests/TavikSceneFixture.h"
#include "tools/TavikLeafWriter.h"
#include "zibs/design/DesignScene.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using tavik::DesignScene;
using tavik::TavikLeafWriter;

constexpr int32_t kKind = 3;
constexpr int32_t kPanes = 5;
// A kind whose pages take photos.
constexpr int32_t kPhotoKind = 0;

// The fixture's script file plus the design screen's leaves:
//  40 the separator " / "; 41 the design-screen leaf of kind 3 (first tab 0,
//  the first tab's table 42, tab scene leaves 50, 51, 9, 53, 54, 55, layout
//  60, portrait frame 2); 42 a tab table of 5 entries, 3 shown; 43 a second
//  leaf for kind 3 (first tab 5), listed after 41; 70-72 slot hot spots
//  (event 24) and 73-75 their selectors; 76, 77 the back and forward
//  buttons (event 23) and 78, 79 their selectors; 80 a scroll bar's entry
//  and 81 its parts' animation; 50-55 tab scenes with the slots, arrows and
//  the bar (9 is the empty text tab); 60 the layout: the page label
//  61 (label 8) and the page buttons 62, 63 (event 8) with selectors 64, 65;
//  44 the design-screen leaf of kind 0 (which takes photos), like 41;
//  90, 92, 95 the animated tab buttons of tabs 0, 2 and 5 (event 21) and
//  96, 98, 101 their selectors, in the layout;
//  110-117 the photo pop-up's buttons (event 59, values 0, 3, 6, 7), 120-127
//  their selectors, 130 the pop-up's scene;
//  1562 the standing buttons (selector 11); 1629 the index.
std::vector<std::vector<uint8_t>> DesignEntries() {
    auto entries = taviktest::SceneScriptEntries();
    entries.resize(1630, tavik::BuildScriptEntry(10, {}, ""));
    const auto put = [&](size_t index, const TavikLeafWriter& leaf) { entries[index] = leaf.Entry(); };
    entries[40] = tavik::BuildScriptText(" / ");
    auto design = [&](size_t index, int32_t firstTab, int32_t kind = kKind) {
        TavikLeafWriter leaf;
        leaf.Long(0, kind);
        leaf.Box(1, 120, 40, 420, 440);
        leaf.Box(2, 70, 90, 570, 390);
        leaf.Short(5, 40);
        leaf.Short(6, 30);
        leaf.Long(7, firstTab);
        leaf.Short(8, 50);
        leaf.Long(12, 0);
        leaf.Long(13, 42);
        const int32_t tabs[] = {50, 51, 9, 53, 54, 55};
        for (int32_t i = 0; i < 6; ++i) leaf.Leaf(16 + i, tabs[i]);
        leaf.Leaf(22, 60);
        leaf.Leaf(23, 2);
        put(index, leaf);
    };
    design(41, 0);
    design(43, 5);
    design(44, 0, kPhotoKind);
    TavikLeafWriter table;
    table.Short(0, 3);
    for (int32_t i = 0; i < 5; ++i) table.Long(1, 100 + i);
    for (int32_t i = 0; i < 5; ++i) table.Long(2, 0);
    put(42, table);
    for (int32_t i = 0; i < 3; ++i) {
        TavikLeafWriter spot;
        spot.Long(0, 0);
        spot.Point(1, 20 + 40 * i, 400);
        spot.Long(2, 10);
        spot.Long(3, DesignScene::kEventPickSlot);
        spot.Long(4, i);
        spot.Point(5, 1, 1);
        put(70 + static_cast<size_t>(i), spot);
        TavikLeafWriter selector;
        selector.Leaf(1, 70 + i);
        put(73 + static_cast<size_t>(i), selector);
    }
    auto button = [&](size_t index, int32_t x, int32_t event, int32_t value) {
        TavikLeafWriter leaf;
        leaf.Long(0, 0);
        leaf.Long(1, 0);
        leaf.String(2, "");
        leaf.Point(3, x, 450);
        leaf.Long(4, 9);
        leaf.Long(5, event);
        leaf.Long(6, value);
        put(index, leaf);
    };
    auto selector = [&](size_t index, int32_t item) {
        TavikLeafWriter leaf;
        leaf.Leaf(0, item);
        put(index, leaf);
    };
    button(76, 0, DesignScene::kEventSlotArrow, 1);
    button(77, 200, DesignScene::kEventSlotArrow, 0);
    selector(78, 76);
    selector(79, 77);
    entries[81] = tavik::BuildAnimationEntry({{tavik::kAnimationLabel, {1, 0, 0, 0, 0}},
                                              {tavik::kAnimationFrame, {0, 0, 0, 0, 100}}});
    TavikLeafWriter bar;
    bar.Leaf(0, 81);
    bar.Leaf(1, 81);
    bar.Leaf(2, 81);
    bar.Long(5, 100);
    bar.Long(6, 1);
    bar.Box(7, 100, 440, 330, 460);
    bar.Point(8, 100, 440);
    bar.Long(9, 16);
    bar.Long(17, 1000);
    bar.Long(18, 2000);
    bar.Box(21, 60, 440, 90, 460);
    bar.Box(22, 340, 440, 370, 460);
    put(80, bar);
    for (size_t tab : {50, 51, 53, 54, 55}) {
        TavikLeafWriter scene;
        for (int32_t s : {73, 74, 75, 78, 79}) scene.Leaf(2, s);
        scene.Leaf(4, 80);
        put(tab, scene);
    }
    TavikLeafWriter label;
    label.Leaf(0, 0);
    label.Leaf(1, 1);
    label.Long(2, 7);
    label.Short(3, 12);
    label.Short(4, 9);
    label.Point(5, 300, 10);
    label.Short(8, DesignScene::kPageLabel);
    put(61, label);
    button(62, 500, DesignScene::kEventTurnPage, 0);
    button(63, 100, DesignScene::kEventTurnPage, 1);
    selector(64, 62);
    selector(65, 63);
    TavikLeafWriter layout;
    layout.Leaf(1, 61);
    layout.Leaf(2, 64);
    layout.Leaf(2, 65);
    for (int32_t tab : {0, 2, 5}) {
        TavikLeafWriter animated;
        animated.Leaf(0, 81);
        animated.Long(1, 20);
        animated.Long(2, DesignScene::kEventSwitchTab);
        animated.Long(3, tab);
        animated.Long(4, 800);
        put(90 + static_cast<size_t>(tab), animated);
        TavikLeafWriter animatedSelector;
        animatedSelector.Leaf(4, 90 + tab);
        put(96 + static_cast<size_t>(tab), animatedSelector);
        layout.Leaf(2, 96 + tab);
    }
    put(60, layout);
    TavikLeafWriter standing;
    standing.Leaf(2, 11);
    put(1562, standing);
    TavikLeafWriter popUp;
    for (int32_t value : {0, 3, 6, 7}) {
        button(110 + static_cast<size_t>(value), 300, DesignScene::kEventPhotoChoice, value);
        selector(120 + static_cast<size_t>(value), 110 + value);
        popUp.Leaf(2, 120 + value);
    }
    put(130, popUp);
    TavikLeafWriter index;
    index.Leaf(2, 130);
    index.Leaf(11, 40);
    index.Leaf(12, 41);
    index.Leaf(12, 43);
    index.Leaf(12, 44);
    put(1629, index);
    return entries;
}

// The scanner library counts as missing while it lives.
class ScanManagerAbsent {
public:
    ScanManagerAbsent() { plat::SetScanManagerAbsentForTesting(true); }
    ~ScanManagerAbsent() { plat::SetScanManagerAbsentForTesting(false); }
    ScanManagerAbsent(const ScanManagerAbsent&) = delete;
    ScanManagerAbsent& operator=(const ScanManagerAbsent&) = delete;
};

class PreferenceServices : public taviktest::SceneServicesForTest {
public:
    using SceneServicesForTest::SceneServicesForTest;
    const char* PreferenceFile() override { return fPreferences.empty() ? nullptr : fPreferences.c_str(); }
    std::string fPreferences;
};

class TavikDesignSceneTest : public taviktest::RunningSceneApp {
protected:
    void SetUp() override {
        RunningSceneApp::SetUp();
        tavik::MMScriptLoader::CloseAll();
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "GVT.MMS", tavik::kFirstGenScriptKind, 0, DesignEntries()));
        ASSERT_TRUE(tavik::MMScriptLoader::Open(fFolder, "GVT.MMS"));
        fTasks = std::make_unique<tavik::SimpleTaskThread>(fApp.Stage(), 10);
        tavik::SimpleTaskThread::SetGlobal(fTasks.get());
        fTasks->Activate();
        fProject.SetProjectKind(kKind);
        for (int32_t i = 0; i < kPanes; ++i) fProject.AppendPane(std::make_unique<tavik::Pane>());
        DesignScene::SetKeepState(false);
        tavik::SetSceneServices(&fPreferenceServices);
    }
    void TearDown() override {
        fApp.SetScene(nullptr, nullptr);
        Tick();
        fTasks->StopIfScheduled();
        tavik::SimpleTaskThread::SetGlobal(nullptr);
        RunningSceneApp::TearDown();
        fTasks.reset();
    }
    DesignScene* ShowDesign() {
        fScene = fApp.Adopt(std::make_unique<DesignScene>(&fProject));
        fPreferenceServices.fScenes[DesignScene::kDesignScene] = fScene;
        Show(fScene);
        return fScene;
    }
    std::string Label() const {
        tavik::StaticTextMolecule* label = tavik::BaseScene::FindTextVisual(fScene->LayoutTexts(), DesignScene::kPageLabel);
        return label != nullptr && label->GetVisual() != nullptr ? label->GetVisual()->Text() : std::string("(none)");
    }
    bool Hidden(tavik::BaseButton** array, int32_t event, int32_t value) const {
        tavik::BaseButton* button = tavik::BaseScene::FindMolecule(array, event, value, 0);
        return button == nullptr || button->IsPartHidden();
    }

    PreferenceServices fPreferenceServices{&fApp};
    tavik::Project fProject;
    std::unique_ptr<tavik::SimpleTaskThread> fTasks;
    DesignScene* fScene = nullptr;
};

TEST_F(TavikDesignSceneTest, TheIndexKeepsTheFirstLeafOfAKindAndTheSeparator) {
    DesignScene scene(&fProject);
    EXPECT_EQ(scene.Index().separator, " / ");
    EXPECT_EQ(scene.Index().LeafOfKind(kKind), 41);
    EXPECT_EQ(scene.Index().LeafOfKind(kPhotoKind), 44);
    EXPECT_EQ(scene.Index().LeafOfKind(1), tavik::kNoLeaf);
    EXPECT_EQ(scene.Index().LeafOfKind(32), tavik::kNoLeaf);
    EXPECT_EQ(scene.Index().LeafOfKind(-1), tavik::kNoLeaf);
}

TEST_F(TavikDesignSceneTest, StartShowsTheFirstTabItsSlotsAndThePageLabel) {
    DesignScene* scene = ShowDesign();
    EXPECT_EQ(scene->CurrentTab(), 0);
    EXPECT_EQ(scene->DesignLeaf(), 41);
    EXPECT_EQ(scene->DefaultVisualSize().x, 40);
    EXPECT_EQ(scene->FrameLayer(), 50);
    ASSERT_NE(scene->CurrentTabAssets(), nullptr);
    EXPECT_EQ(scene->CurrentTabAssets()->Count(), 5);
    for (int32_t slot = 0; slot < 3; ++slot) {
        EXPECT_FALSE(Hidden(scene->TabButtons(), DesignScene::kEventPickSlot, slot)) << slot;
    }
    // At the start of the list: back hidden, forward shown.
    EXPECT_TRUE(Hidden(scene->TabButtons(), DesignScene::kEventSlotArrow, 1));
    EXPECT_FALSE(Hidden(scene->TabButtons(), DesignScene::kEventSlotArrow, 0));
    EXPECT_NE(scene->ScrollBar(), nullptr);
    EXPECT_EQ(Label(), "1 / 5");
    EXPECT_TRUE(Hidden(scene->LayoutButtons(), DesignScene::kEventTurnPage, 1));
    EXPECT_FALSE(Hidden(scene->LayoutButtons(), DesignScene::kEventTurnPage, 0));
    EXPECT_NE(scene->StandingButtons(), nullptr);
    EXPECT_NE(scene->PageFrame(), nullptr);
    EXPECT_NE(scene->WhiteBox(), nullptr);
}

TEST_F(TavikDesignSceneTest, PagesTurnAndWrapAndTheLabelFollows) {
    DesignScene* scene = ShowDesign();
    struct Step {
        int32_t value;
        const char* label;
        bool nextHidden;
        bool previousHidden;
    };
    const Step steps[] = {
        {0, "2 / 5", false, false}, {0, "3 / 5", false, false}, {0, "4 / 5", false, false},
        {0, "5 / 5", true, false},  {0, "1 / 5", false, true},  {1, "5 / 5", true, false},
        {7, "4 / 5", false, false},
    };
    for (const Step& step : steps) {
        scene->HandleEvent(DesignScene::kEventTurnPage, step.value);
        EXPECT_EQ(Label(), step.label);
        EXPECT_EQ(Hidden(scene->LayoutButtons(), DesignScene::kEventTurnPage, 0), step.nextHidden) << step.label;
        EXPECT_EQ(Hidden(scene->LayoutButtons(), DesignScene::kEventTurnPage, 1), step.previousHidden) << step.label;
    }
    EXPECT_EQ(fProject.CurrentPaneIndex(), 3);
}

TEST_F(TavikDesignSceneTest, APickedSlotPutsItsClipArtOnThePage) {
    DesignScene* scene = ShowDesign();
    ASSERT_NE(scene->PageMolecule(), nullptr);
    scene->HandleEvent(DesignScene::kEventScrollTab, 7500);
    // Slot 1 shows entry 2 of the table: clip art 102 into tab 0's slot 0.
    scene->HandleEvent(DesignScene::kEventPickSlot, 1);
    const auto* art = dynamic_cast<const tavik::CGMAsset*>(fProject.PaneAt(0)->FindAssetOfKind(0, false));
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->Picture(), 102);
    // A slot outside the shown ones, and the text tab, change nothing.
    scene->HandleEvent(DesignScene::kEventPickSlot, 3);
    scene->HandleEvent(DesignScene::kEventSwitchTab, DesignScene::kTextTab);
    scene->HandleEvent(DesignScene::kEventPickSlot, 0);
    EXPECT_EQ(art->Picture(), 102);
}

TEST_F(TavikDesignSceneTest, ThePhotoPopUpOffersNoScannerAndLeadsToThePhotoTab) {
    // A machine without the scanner library.
    const ScanManagerAbsent absent;
    DesignScene* scene = ShowDesign();
    scene->HandleEvent(DesignScene::kEventPhotoPopUp, 0);
    ASSERT_NE(scene->PanelButtons(), nullptr);
    EXPECT_TRUE(Hidden(scene->PanelButtons(), DesignScene::kEventPhotoChoice, DesignScene::kPhotoScan));
    EXPECT_FALSE(Hidden(scene->PanelButtons(), DesignScene::kEventPhotoChoice, DesignScene::kPhotoNoScan));
    // Cancel: the pop-up goes, the tab stays.
    scene->HandleEvent(DesignScene::kEventPhotoChoice, DesignScene::kPhotoCancel);
    EXPECT_EQ(scene->PanelButtons(), nullptr);
    EXPECT_EQ(scene->CurrentTab(), 0);
    // Any other choice ends on the photo tab.
    scene->HandleEvent(DesignScene::kEventPhotoPopUp, 0);
    scene->HandleEvent(DesignScene::kEventPhotoChoice, DesignScene::kPhotoNoScan);
    EXPECT_EQ(scene->PanelButtons(), nullptr);
    EXPECT_EQ(scene->CurrentTab(), DesignScene::kPhotoTab);
}

TEST_F(TavikDesignSceneTest, ThePopUpOffersTheScannerThatScansIntoThePagesPhoto) {
    // The scanner library's test backend: one device, a colour picture at
    // 50 dpi. The library reads its configuration when it first starts,
    // which no other test of this program does.
    frameworktest::TempFolder config;
    std::ofstream(config.Path() + "dll.conf") << "test\n";
    std::ofstream(config.Path() + "test.conf") << "number_of_devices 1\nmode Color\nresolution 50.0\n";
    setenv("SANE_CONFIG_DIR", config.Path().c_str(), 1);
    const std::string script = "scanner scan\nscanner cancel\n";
    frameworktest::DialogLog log(&script);

    DesignScene* scene = ShowDesign();
    ASSERT_NE(scene->PageMolecule(), nullptr);
    scene->HandleEvent(DesignScene::kEventPhotoPopUp, 0);
    ASSERT_NE(scene->PanelButtons(), nullptr);
    EXPECT_FALSE(Hidden(scene->PanelButtons(), DesignScene::kEventPhotoChoice, DesignScene::kPhotoScan));
    EXPECT_TRUE(Hidden(scene->PanelButtons(), DesignScene::kEventPhotoChoice, DesignScene::kPhotoNoScan));
    fProject.MarkSaved();
    scene->HandleEvent(DesignScene::kEventPhotoChoice, DesignScene::kPhotoScan);
    EXPECT_EQ(scene->PanelButtons(), nullptr);
    EXPECT_EQ(scene->CurrentTab(), DesignScene::kPhotoTab);
    const auto* photo = dynamic_cast<const tavik::PhotoAsset*>(fProject.PaneAt(0)->FindAssetOfKind(5, false));
    ASSERT_NE(photo, nullptr);
    ASSERT_NE(photo->Picture(), nullptr);
    EXPECT_GT(photo->Picture()->Width(), 0);
    EXPECT_TRUE(fProject.IsChanged());
    // A cancelled scan places nothing new.
    const zibs::CDib* first = photo->Picture();
    scene->HandleEvent(DesignScene::kEventPhotoPopUp, 0);
    scene->HandleEvent(DesignScene::kEventPhotoChoice, DesignScene::kPhotoScanToo);
    photo = dynamic_cast<const tavik::PhotoAsset*>(fProject.PaneAt(0)->FindAssetOfKind(5, false));
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->Picture(), first);
    EXPECT_EQ(log.Lines().size(), 2u);
    unsetenv("SANE_CONFIG_DIR");
}

TEST_F(TavikDesignSceneTest, ScrollingMovesTheSlotsAndTheArrowsFollow) {
    DesignScene* scene = ShowDesign();
    scene->HandleEvent(DesignScene::kEventScrollTab, 15000);
    EXPECT_EQ(scene->CurrentTabAssets()->FirstVisible(), 2);
    EXPECT_FALSE(Hidden(scene->TabButtons(), DesignScene::kEventSlotArrow, 1));
    EXPECT_TRUE(Hidden(scene->TabButtons(), DesignScene::kEventSlotArrow, 0));
    scene->HandleEvent(DesignScene::kEventScrollTab, 7500);
    EXPECT_EQ(scene->CurrentTabAssets()->FirstVisible(), 1);
    EXPECT_FALSE(Hidden(scene->TabButtons(), DesignScene::kEventSlotArrow, 0));
}

TEST_F(TavikDesignSceneTest, TabsSwitchRebuildTheirButtonsAndKeepPositionsOnlyAcrossThePreview) {
    DesignScene* scene = ShowDesign();
    tavik::BaseButton** before = scene->TabButtons();
    // The same tab again does nothing.
    scene->HandleEvent(DesignScene::kEventSwitchTab, 0);
    EXPECT_EQ(scene->TabButtons(), before);
    // The current tab's button is pressed and deaf, the others ready.
    auto tabButton = [&](int32_t tab) {
        return dynamic_cast<tavik::AnimatedButtonMolecule*>(
            tavik::BaseScene::FindMolecule(scene->LayoutButtons(), DesignScene::kEventSwitchTab, tab, 0));
    };
    ASSERT_NE(tabButton(0), nullptr);
    EXPECT_FALSE(tabButton(0)->IsEnabled());
    EXPECT_TRUE(tabButton(0)->IsPressedLook());
    EXPECT_TRUE(tabButton(2)->IsEnabled());
    // The text tab: no slots, no scroll bar, no model.
    scene->HandleEvent(DesignScene::kEventSwitchTab, DesignScene::kTextTab);
    EXPECT_TRUE(tabButton(0)->IsEnabled());
    EXPECT_FALSE(tabButton(0)->IsPressedLook());
    EXPECT_FALSE(tabButton(2)->IsEnabled());
    EXPECT_EQ(scene->CurrentTab(), DesignScene::kTextTab);
    EXPECT_EQ(scene->CurrentTabAssets(), nullptr);
    EXPECT_EQ(scene->ScrollBar(), nullptr);
    EXPECT_EQ(tavik::BaseScene::FindMolecule(scene->TabButtons(), DesignScene::kEventPickSlot, 0, 0), nullptr);
    // This script places no font list: the text tab has none (rather than
    // one at the screen's corner).
    EXPECT_EQ(scene->FontList(), nullptr);
    // Tab 5 shows the same model as tab 0.
    scene->HandleEvent(DesignScene::kEventSwitchTab, 5);
    EXPECT_EQ(scene->CurrentTab(), 5);
    EXPECT_EQ(scene->CurrentTabAssets(), scene->TabModel(0));
    EXPECT_NE(scene->ScrollBar(), nullptr);
    // The bar scrolls the tab to its end.
    scene->ScrollBar()->SetValue(15000);
    Tick(3);
    EXPECT_EQ(scene->CurrentTabAssets()->FirstVisible(), 2);
    // A tab without a scene leaf keeps the current one.
    scene->HandleEvent(DesignScene::kEventSwitchTab, 9);
    EXPECT_EQ(scene->CurrentTab(), 5);

    // Across the preview the tab and its position are kept; after another
    // stop the leaf's first tab comes back at the start.
    DesignScene::SetKeepState(true);
    fApp.SetScene(nullptr, nullptr);
    Tick();
    EXPECT_EQ(scene->SavedScrollPosition(5), 15000);
    Show(scene);
    Tick(3);
    EXPECT_EQ(scene->CurrentTab(), 5);
    EXPECT_EQ(scene->CurrentTabAssets()->FirstVisible(), 2);
    EXPECT_FALSE(DesignScene::KeepState());
    fApp.SetScene(nullptr, nullptr);
    Tick();
    Show(scene);
    Tick(3);
    EXPECT_EQ(scene->CurrentTab(), 0);
    EXPECT_EQ(scene->SavedScrollPosition(5), 0);
    EXPECT_EQ(scene->CurrentTabAssets()->FirstVisible(), 0);
}

// The sample disc's script and picture files, opened for a test.
class TavikDesignSceneDisc : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string disc = plat::ProgramFolder() + "../disc-tavik/";
        if (!std::filesystem::exists(disc + "GVT.MMS")) GTEST_SKIP() << "build the target disc-tavik";
        UUDirectory folder;
        ASSERT_TRUE(folder.Set(disc.c_str()));
        tavik::MMScriptLoader::CloseAll();
        ASSERT_TRUE(tavik::MMScriptLoader::Open(folder, "GVT.MMS"));
        ASSERT_NE(tavik::MMPictureLoader::Open(folder, "GRELPIC.PIC"), nullptr);
        ASSERT_NE(tavik::MMPictureLoader::Open(folder, "GRELINT.PIC"), nullptr);
    }
    void TearDown() override {
        tavik::MMPictureLoader::CloseAll();
        tavik::MMScriptLoader::CloseAll();
    }
};

// Edition Tavik numbers its button events 19 to 31 and 33 to 38 one above
// edition Zibs' 18 to 30 and 32 to 37; the others keep their numbers.
// The sample disc's design screen: every kind it serves has the tabs'
// scroll bar, the page molecule's text mark and frame pictures exist, and the
// colouring page has its frames and second-tab tables of both orientations.
TEST_F(TavikDesignSceneDisc, TheSampleDiscsScreenHasScrollBarsFramesAndBothOrientations) {
    const auto pictureExists = [](int32_t id) {
        int16_t width = 0, height = 0;
        const tavik::MMPictureHandle picture = tavik::MMPictureHandle::MMPictureHandleFromID(id);
        return picture.IsValid() && picture.Size(width, height) && width > 0 && height > 0;
    };
    tavik::DesignScreenIndex index;
    index.Read(DesignScene::kIndexLeaf);
    for (const int32_t kind : {5, 6, 7, 22}) {
        SCOPED_TRACE(kind);
        const tavik::TypedLeaf leaf(index.LeafOfKind(kind), DesignScene::kDesignLeafKind);
        ASSERT_TRUE(leaf.HasTag(16));
        const tavik::TypedLeaf tabScene(leaf.Leaf(16), 0);
        ASSERT_TRUE(tabScene.HasTag(4));
        const tavik::TypedLeaf bar(tabScene.Leaf(4), 0);
        EXPECT_EQ(bar.Long(6), 0) << "upright";
        EXPECT_TRUE(pictureExists(tavik::PictureLeaf(leaf.Leaf(23)).PictureID()));
    }
    const tavik::TypedLeaf colouring(index.LeafOfKind(22), DesignScene::kDesignLeafKind);
    EXPECT_EQ(colouring.Long(14), tavik::AssetTabSet::kPortraitTable);
    EXPECT_TRUE(pictureExists(tavik::PictureLeaf(colouring.Leaf(24)).PictureID()));
    for (const int32_t orientation : {1, 2}) {
        const tavik::TabAssets tab(tavik::AssetTabSet::OrientationTable(orientation));
        EXPECT_GT(tab.Count(), tab.VisibleCount()) << orientation;
        for (int16_t slot = 0; slot < tab.VisibleCount(); ++slot) {
            EXPECT_TRUE(pictureExists(tab.Picture(slot).fPictureID)) << orientation;
        }
    }
    const tavik::MMScriptTable marks(tavik::PaneMolecule::kTextPictureTable, 10);
    const int32_t row = marks.FindRow(0, 0, 0, 2);
    ASSERT_GE(row, 0);
    EXPECT_TRUE(pictureExists(marks.LongAt(row, 2)));
    // The edited text's frame takes its icon and closing picture from there.
    for (const int16_t tag : {0, 1}) {
        const int32_t pictureRow = marks.FindRow(0, 0, 0, tag);
        ASSERT_GE(pictureRow, 0) << tag;
        EXPECT_TRUE(pictureExists(marks.LongAt(pictureRow, 2))) << tag;
    }
    EXPECT_TRUE(pictureExists(tavik::PaneMolecule::kFramePicture));
}

// The sample disc's text tab of the card kinds: the font list stands where
// leaf 1303 puts it, with room for its list below, and the tab offers the
// five sizes, the four styles, the three alignments and the twelve colours;
// none of them, the font list, the tab buttons and the page overlap. The tab
// buttons are named by the slot their tab fills (0 the tiled pattern, 1 the
// clip art, 5 the frame art).
TEST_F(TavikDesignSceneDisc, TheTextTabHasItsFontListAndToolsBesideThePage) {
    using taviktest::Placed;
    std::vector<Placed> placed;
    // The buttons of a scene leaf, each placed.
    using Button = taviktest::PlacedButton;
    const auto buttonsOf = [&](tavik::ScriptedLeafID sceneLeaf) {
        const std::vector<Button> buttons = taviktest::PlacedButtons(sceneLeaf);
        for (const Button& button : buttons)
            placed.push_back({"button " + std::to_string(button.event) + ":" + std::to_string(button.value), button.box});
        return buttons;
    };
    tavik::DesignScreenIndex index;
    index.Read(DesignScene::kIndexLeaf);
    const tavik::TypedLeaf leaf(index.LeafOfKind(5), DesignScene::kDesignLeafKind);
    const tavik::MMShortBox page = leaf.Box(1);
    placed.push_back({"page", page});
    // The tab buttons of the layout.
    std::vector<std::string> tabLabels(6);
    for (const Button& button : buttonsOf(leaf.Leaf(22))) {
        if (button.event == DesignScene::kEventSwitchTab && button.value >= 0 && button.value < 6)
            tabLabels[static_cast<size_t>(button.value)] = button.label;
    }
    EXPECT_EQ(tabLabels, (std::vector<std::string>{"Patterns", "Clip art", "Text", "More art", "Photos", "Frames"}));
    // The font list: its face and the list that opens below it.
    const tavik::LeafTable fontPlace(DesignScene::kFontListPlaceLeaf, tavik::kLeafRowWidth);
    ASSERT_TRUE(fontPlace.HasTag(0));
    const tavik::MMShortPoint font = fontPlace.FindRowPoint(0, 0, 0);
    constexpr int16_t kFaceHeight = 24;
    EXPECT_NE(font, (tavik::MMShortPoint{0, 0}));
    EXPECT_LE(font.y + kFaceHeight + 200, 480) << "the open list stays on the screen";
    placed.push_back({"font list", {font.x, font.y, static_cast<int16_t>(font.x + tavik::FontDropDown::kFaceBoxWidth),
                                    static_cast<int16_t>(font.y + kFaceHeight)}});
    // The text tab's tools.
    std::vector<int32_t> counts(4, 0);
    for (const Button& button : buttonsOf(leaf.Leaf(16 + DesignScene::kTextTab))) {
        const int32_t group = button.event - DesignScene::kEventTextSize;
        if (group < 0 || group > 3) continue;
        EXPECT_EQ(button.value, counts[static_cast<size_t>(group)]) << "event " << button.event;
        ++counts[static_cast<size_t>(group)];
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{5, 4, DesignScene::kTextColorCount, 3})) << "sizes, styles, colours, alignments";
    taviktest::ExpectOnScreenAndApart(placed);
}

TEST(TavikDesignSceneEvents, NumbersBesideEditionZibs) {
    using Z = zibs::DesignScene;
    using T = tavik::DesignScene;
    const struct {
        int32_t zibs;
        int32_t tavik;
    } table[] = {
        {Z::kEventNothing, T::kEventNothing},     {Z::kEventOpen, T::kEventOpen},
        {Z::kEventCountdown, T::kEventCountdown}, {Z::kEventPrint, T::kEventPrint},
        {Z::kEventTurnPage, T::kEventTurnPage},   {Z::kEventScrollTab, T::kEventScrollTab},
        {Z::kEventNextLayout, T::kEventNextLayout}, {Z::kEventSwitchTab, T::kEventSwitchTab},
        {Z::kEventFurtherTab, T::kEventFurtherTab}, {Z::kEventSlotArrow, T::kEventSlotArrow},
        {Z::kEventPickSlot, T::kEventPickSlot},   {Z::kEventTextFace, T::kEventTextFace},
        {Z::kEventTextSize, T::kEventTextSize},   {Z::kEventTextStyle, T::kEventTextStyle},
        {Z::kEventTextColor, T::kEventTextColor}, {Z::kEventTextAlignment, T::kEventTextAlignment},
        {Z::kEventEditText, T::kEventEditText},   {Z::kEventLeave, T::kEventLeave},
        {Z::kEventSave, T::kEventSave},           {Z::kEventPreview, T::kEventPreview},
        {Z::kEventClear, T::kEventClear},         {Z::kEventFirstSide, T::kEventFirstSide},
        {Z::kEventSecondSide, T::kEventSecondSide}, {Z::kEventEmail, T::kEventEmail},
        {Z::kEventDeleteAsset, T::kEventDeleteAsset}, {Z::kEventCopyPage, T::kEventCopyPage},
        {Z::kEventPhotoStep, T::kEventPhotoStep}, {Z::kEventContrast, T::kEventContrast},
        {Z::kEventBrightness, T::kEventBrightness}, {Z::kEventScale, T::kEventScale},
        {Z::kEventMonth, T::kEventMonth},         {Z::kEventYear, T::kEventYear},
        {Z::kEventLeaveToo, T::kEventLeaveToo},
    };
    for (const auto& row : table) {
        const bool shifted = (row.zibs >= 18 && row.zibs <= 30) || (row.zibs >= 32 && row.zibs <= 37);
        EXPECT_EQ(row.tavik, shifted ? row.zibs + 1 : row.zibs) << "edition Zibs' event " << row.zibs;
    }
}

TEST_F(TavikDesignSceneTest, TheCountdownLeavesForTheCreditsAfterOneSecondOfTasks) {
    DesignScene* scene = ShowDesign();
    auto* credits = fApp.Adopt(std::make_unique<tavik::CreditsScene>());
    fPreferenceServices.fScenes[DesignScene::kCreditsScene] = credits;
    EXPECT_FALSE(scene->IsRegistered());
    scene->HandleEvent(DesignScene::kEventCountdown, 0);
    EXPECT_TRUE(scene->IsCountdownArmed());
    EXPECT_TRUE(scene->IsRegistered());
    scene->AddElapsedTime(999);
    EXPECT_TRUE(scene->IsCountdownArmed());
    EXPECT_EQ(fApp.CurrentScene(), scene);
    // The application's task thread brings the rest (an unchanged project
    // asks nothing).
    for (int i = 0; i < 200 && fApp.CurrentScene() == scene; ++i) Tick();
    EXPECT_FALSE(scene->IsCountdownArmed());
    EXPECT_EQ(fApp.CurrentScene(), credits);
}

TEST_F(TavikDesignSceneTest, KeysAreHeldWhileBlockedAndTypingStartsNoEditing) {
    DesignScene* scene = ShowDesign();
    // Ctrl+R is swallowed; a letter with no text edited starts nothing.
    EXPECT_TRUE(scene->HandleChar(18));
    EXPECT_TRUE(scene->HandleChar('a'));
    EXPECT_FALSE(scene->IsEditingText());
    EXPECT_EQ(scene->CurrentTab(), 0);
    // Ctrl+Z does nothing visible.
    EXPECT_TRUE(scene->HandleChar(26));
    // Event 60 raises the blocker: keys are held; the next event lowers it.
    scene->HandleEvent(tavik::BaseScene::kPushInputBlockerEvent, 0);
    EXPECT_EQ(scene->GetOverlayDepth(), 1);
    EXPECT_TRUE(scene->HandleKeyDown(0x25));
    scene->HandleEvent(DesignScene::kEventNothing, 0);
    EXPECT_EQ(scene->GetOverlayDepth(), 1);
    scene->HandleEvent(DesignScene::kEventSlotArrow, 0);
    EXPECT_EQ(scene->GetOverlayDepth(), 0);
}

// A kind that takes photos shows the remembered photo folder's thumbnails
// in the photo tab.
TEST_F(TavikDesignSceneTest, ThePhotoTabShowsTheRememberedFoldersPhotos) {
    const std::string photos = fPath + "photos/";
    std::filesystem::create_directories(photos);
    for (const char* name : {"a.jpg", "b.jpg"}) {
        plat::JpegWriter writer;
        plat::ExportHeader header;
        header.fWidth = 24;
        header.fHeight = 16;
        ASSERT_EQ(writer.Start(header, 90), plat::ImageCodecResult::kOk);
        std::vector<uint8_t> row(24 * 3, 120);
        for (int y = 0; y < 16; ++y) writer.WriteRow(row.data());
        ASSERT_EQ(writer.FinishToFile((photos + name).c_str()), plat::ImageCodecResult::kOk);
    }
    ::setenv("XDG_CACHE_HOME", (fPath + "cache").c_str(), 1);
    fPreferenceServices.fPreferences = fPath + "grelpref.ini";
    ASSERT_TRUE(tavik::WritePreferenceFolder(fPreferenceServices.fPreferences.c_str(), DesignScene::kPhotoFolderKey,
                                             UUDirectory(photos.c_str())));
    EXPECT_EQ(DesignScene::RememberedPhotoFolder(), photos);
    fProject.SetProjectKind(kPhotoKind);
    fProject.AppendPane(std::make_unique<tavik::Pane>());
    DesignScene* scene = ShowDesign();
    ASSERT_NE(scene->PhotoCache(), nullptr);
    ASSERT_NE(scene->Tabs().Photo(), nullptr);
    EXPECT_EQ(scene->Tabs().Photo()->Count(), 2);
    scene->HandleEvent(DesignScene::kEventSwitchTab, DesignScene::kPhotoTab);
    EXPECT_EQ(scene->CurrentTabAssets(), scene->Tabs().Photo());
    EXPECT_FALSE(Hidden(scene->TabButtons(), DesignScene::kEventPickSlot, 0));
    EXPECT_FALSE(Hidden(scene->TabButtons(), DesignScene::kEventPickSlot, 1));
    EXPECT_TRUE(Hidden(scene->TabButtons(), DesignScene::kEventPickSlot, 2));
    ::unsetenv("XDG_CACHE_HOME");
}

} // namespace
