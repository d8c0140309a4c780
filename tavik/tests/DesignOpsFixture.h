#pragma once
// Shared by the design screen's tool, project and text-editing tests: the
// scene test application (TavikSceneFixture.h) with a script file that adds
// a kind table and the design screen of a few kinds, a font list, and a
// design scene that records its refusal sounds and scene changes.
//
// Script file additions:
//   40 the separator " / "; 41 + n the design-screen leaf of kinds 3, 6, 7,
//   8, 18 and 21 (portrait area (120, 40, 420, 440), first tab 2, tab scene
//   leaves 9, 9, 52, 9, 54, 9, layout 60); 52 the text tab: animated style
//   buttons (event 27, values 0 to 3, leaves 100 to 107); 54 the photo tab:
//   animated step buttons (event 45, values 0 to 7, leaves 110 to 125); 60
//   the layout: the page label (8), the date labels 49, 50, 51 (61 to 64)
//   and the side buttons (events 36 and 37, value -1, the second hidden
//   first; leaves 65 to 68); 1562 no standing buttons; 1629 the index.
//   1228 the edited text frame's icon (picture 3) and closing picture (4);
//   1301 and 1302 the second tab's tables of portrait and landscape pages
//   (classes 80, 81 and 90 to 92).
//   The kind table (1165, kinds 1166 to 1197, texts from 1400): every kind
//   1000 units per inch, letter pages (8500 x 11000), three pages side by
//   side (four in kinds 6 and 7), text sizes 30 to 34 points for slot 2 and
//   20 to 24 for slot 9, extension "k<kind>".

#include "tavik/KindTable.h"
#include "tavik/clipart/CGMAsset.h"
#include "tavik/pages/CalAsset.h"
#include "tavik/pages/CalTextAsset.h"
#include "tavik/pages/PhotoAsset.h"
#include "tavik/pages/TXTAsset.h"
#include "tavik/scenes/AnimatedButtonMolecule.h"
#include "tavik/design/DesignScene.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/SimpleTask.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/Project.h"
#include "tavik/tests/TavikSceneFixture.h"
#include "tavik/text/FontList.h"
#include "tavik/text/StyleRuns.h"
#include "platform/FontList.h"
#include "tools/TavikLeafWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace designops {

using tavik::DesignScene;
using tavik::TavikLeafWriter;

inline constexpr int32_t kCardKind = 3;
inline constexpr int32_t kPairKind = 6;
inline constexpr int32_t kSheetsKind = 7;
inline constexpr int32_t kCalendarKind = 8;
inline constexpr int32_t kBannerKind = 18;
inline constexpr int32_t kDiaryKind = 21;
inline constexpr int32_t kDesignKinds[] = {kCardKind, kPairKind, kSheetsKind, kCalendarKind, kBannerKind, kDiaryKind};
inline constexpr int32_t kPageWidth = 8500;
inline constexpr int32_t kPageHeight = 11000;

inline std::vector<std::vector<uint8_t>> DesignOpsEntries() {
    auto entries = taviktest::SceneScriptEntries();
    entries.resize(1630, tavik::BuildScriptEntry(10, {}, ""));
    const auto put = [&](size_t index, const TavikLeafWriter& leaf) { entries[index] = leaf.Entry(); };
    entries[40] = tavik::BuildScriptText(" / ");
    TavikLeafWriter index;
    index.Leaf(11, 40);
    for (size_t n = 0; n < std::size(kDesignKinds); ++n) {
        TavikLeafWriter design;
        design.Long(0, kDesignKinds[n]);
        design.Box(1, 120, 40, 420, 440);
        design.Box(2, 70, 90, 570, 390);
        design.Short(5, 40);
        design.Short(6, 30);
        design.Long(7, DesignScene::kTextTab);
        design.Short(8, 50);
        design.Long(12, 0);
        const int32_t tabs[] = {9, 9, 52, 9, 54, 9};
        for (int32_t i = 0; i < 6; ++i) design.Leaf(16 + i, tabs[i]);
        design.Leaf(22, 60);
        put(41 + n, design);
        index.Leaf(12, static_cast<int32_t>(41 + n));
    }
    put(1629, index);
    // Animated buttons (script 4 of the scene fixture) and their selectors.
    auto animated = [&](size_t leafIndex, int32_t event, int32_t value) {
        TavikLeafWriter button;
        button.Leaf(0, 4);
        button.Long(1, 30);
        button.Long(2, event);
        button.Long(3, value);
        button.Long(4, 0);
        put(leafIndex, button);
        TavikLeafWriter selector;
        selector.Leaf(4, static_cast<int32_t>(leafIndex));
        put(leafIndex + 1, selector);
    };
    TavikLeafWriter textTab;
    for (int32_t v = 0; v < 4; ++v) {
        animated(100 + 2 * static_cast<size_t>(v), DesignScene::kEventTextStyle, v);
        textTab.Leaf(2, 101 + 2 * v);
    }
    put(52, textTab);
    TavikLeafWriter photoTab;
    for (int32_t v = 0; v < 8; ++v) {
        animated(110 + 2 * static_cast<size_t>(v), DesignScene::kEventPhotoStep, v);
        photoTab.Leaf(2, 111 + 2 * v);
    }
    put(54, photoTab);
    TavikLeafWriter layout;
    const int16_t labels[] = {DesignScene::kPageLabel, DesignScene::kMonthLabel, DesignScene::kDayLabel,
                              DesignScene::kYearLabel};
    for (size_t i = 0; i < 4; ++i) {
        TavikLeafWriter label;
        label.Leaf(0, 0);
        label.Leaf(1, 1);
        label.Long(2, 7);
        label.Short(3, 12);
        label.Short(4, 9);
        label.Point(5, 300, 10 + 20 * static_cast<int32_t>(i));
        label.Short(8, labels[i]);
        put(61 + i, label);
        layout.Leaf(1, static_cast<int32_t>(61 + i));
    }
    for (size_t i = 0; i < 2; ++i) {
        TavikLeafWriter side;
        side.Long(0, 0);
        side.Long(1, 0);
        side.String(2, "");
        side.Point(3, 100 + 100 * static_cast<int32_t>(i), 450);
        side.Long(4, 9);
        side.Long(5, i == 0 ? DesignScene::kEventFirstSide : DesignScene::kEventSecondSide);
        side.Long(6, -1);
        put(65 + 2 * i, side);
        TavikLeafWriter selector;
        selector.Leaf(0, static_cast<int32_t>(65 + 2 * i));
        put(66 + 2 * i, selector);
        layout.Leaf(2, static_cast<int32_t>(66 + 2 * i));
    }
    put(60, layout);
    put(1562, TavikLeafWriter());
    // The pictures of the edited text's frame (icon 3, closing picture 4).
    TavikLeafWriter textPictures;
    textPictures.Long(0, 3);
    textPictures.Long(1, 4);
    put(1228, textPictures);
    // Where the text tab's font list stands.
    TavikLeafWriter fontPlace;
    fontPlace.Point(0, 10, 250);
    put(static_cast<size_t>(DesignScene::kFontListPlaceLeaf), fontPlace);
    // The second tab's tables of portrait and landscape pages: two and
    // three clip-art entries.
    for (const int32_t orientation : {1, 2}) {
        TavikLeafWriter table;
        table.Short(0, 2);
        for (int32_t i = 0; i <= orientation; ++i) {
            table.Long(1, 70 + 10 * orientation + i);
            table.Long(2, 5 + i);
        }
        put(static_cast<size_t>(tavik::AssetTabSet::OrientationTable(orientation)), table);
    }

    // The kind table.
    TavikLeafWriter kinds;
    entries[1400] = tavik::BuildScriptText("Test kinds");
    kinds.Leaf(0, 1400);
    for (int32_t k = 0; k < tavik::kKindCount; ++k) {
        TavikLeafWriter kind;
        kind.Long(0, k);
        kind.Long(1, 1000);
        kind.Long(4, 1);
        for (int32_t i = 0; i < 4; ++i) kind.Long(8 + i, i == 2 ? kPageWidth : i == 3 ? kPageHeight : 0);
        kind.Long(12, kPageWidth);
        kind.Long(13, kPageHeight);
        kind.Long(14, 1);
        kind.Leaf(15, 1401 + k);
        kind.Leaf(16, 1401 + tavik::kKindCount + k);
        kind.Long(18, 2);
        kind.Long(18, 9);
        for (int32_t i = 0; i < 5; ++i) kind.Long(19, 30 + i);
        for (int32_t i = 0; i < 5; ++i) kind.Long(19, 20 + i);
        const int32_t panes = k == kPairKind || k == kSheetsKind ? 4 : 3;
        for (int32_t i = 0; i < panes; ++i) {
            kind.Leaf(20, 9);
            kind.Long(21, kPageWidth / 2 + i * (kPageWidth + 500));
            kind.Long(22, kPageHeight / 2);
            kind.Long(23, 0);
            kind.Long(24, -1);
        }
        put(1166 + static_cast<size_t>(k), kind);
        kinds.Leaf(1, 1166 + k);
        entries[1401 + static_cast<size_t>(k)] = tavik::BuildScriptText("Kind " + std::to_string(k));
        entries[1401 + tavik::kKindCount + static_cast<size_t>(k)] = tavik::BuildScriptText("k" + std::to_string(k));
    }
    put(tavik::kKindTableEntry, kinds);
    return entries;
}

// The scene as the tests watch it: refusal sounds and scene changes are
// recorded instead of played and made.
class OpsScene : public DesignScene {
public:
    using DesignScene::DesignScene;
    void PlayRefusalSound() override { ++fRefusals; }
    void GoToScene(int32_t sceneNumber) override { fScenes.push_back(sceneNumber); }

    int fRefusals = 0;
    std::vector<int32_t> fScenes;
};

class DesignOpsTest : public taviktest::RunningSceneApp {
protected:
    void SetUp() override {
        RunningSceneApp::SetUp();
        tavik::MMScriptLoader::CloseAll();
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "GVT.MMS", tavik::kFirstGenScriptKind, 0, DesignOpsEntries()));
        ASSERT_TRUE(tavik::MMScriptLoader::Open(fFolder, "GVT.MMS"));
        ASSERT_EQ(tavik::TheKindTable().Load(tavik::kKindTableEntry), tavik::KindTable::LoadResult::kLoaded);
        for (const plat::FontFamily& family : plat::FontFamilies()) {
            if (family.scalable) {
                fFace = family.face;
                break;
            }
        }
        fFonts.SetInstalledFaces({fFace});
        fFonts.ChooseDefaultFace(fFace.c_str());
        tavik::FontList::SetApplicationList(&fFonts);
        tavik::CGMAsset::Register();
        tavik::TXTAsset::Register();
        tavik::CalAsset::Register();
        tavik::CalTextAsset::Register();
        tavik::PhotoAsset::Register();
        tavik::Pane::Register();
        fTasks = std::make_unique<tavik::SimpleTaskThread>(fApp.Stage(), 10);
        tavik::SimpleTaskThread::SetGlobal(fTasks.get());
        fTasks->Activate();
        DesignScene::SetKeepState(false);
    }
    void TearDown() override {
        fApp.SetScene(nullptr, nullptr);
        Tick();
        fTasks->StopIfScheduled();
        tavik::SimpleTaskThread::SetGlobal(nullptr);
        tavik::FontList::SetApplicationList(nullptr);
        RunningSceneApp::TearDown();
        fTasks.reset();
    }
    // A project of the kind on the design screen.
    OpsScene* Start(int32_t kind) {
        fProject.SetProjectKind(kind);
        fScene = fApp.Adopt(std::make_unique<OpsScene>(&fProject));
        fServices.fScenes[DesignScene::kDesignScene] = fScene;
        Show(fScene);
        return fScene;
    }
    tavik::Pane* Page(int32_t i) const { return fProject.PaneAt(i); }
    std::string LabelText(int16_t label) const {
        tavik::StaticTextMolecule* text = tavik::BaseScene::FindTextVisual(fScene->LayoutTexts(), label);
        return text != nullptr && text->GetVisual() != nullptr ? text->GetVisual()->Text() : std::string("(none)");
    }
    // The page's first text in one run of the default face at size index 2.
    void PutText(tavik::Pane& page, const std::string& text, const zibs::Box& box = zibs::Box(500, 500, 8000, 5000)) {
        tavik::StyleRun* runs = tavik::NewRun(Style(), static_cast<int32_t>(text.size()));
        page.SetStyledText(DesignScene::kTextKind, text.c_str(), runs, false);
        tavik::FreeRuns(runs);
        page.SetSlotBox(DesignScene::kTextKind, box);
    }
    tavik::RunStyle Style(int32_t sizeIndex = 2, bool bold = false) {
        zibs::FontDescription description;
        description.SetFace(fFace.c_str());
        description.sizeClass = sizeIndex;
        description.bold = bold ? 1 : 0;
        tavik::RunStyle style;
        tavik::InitRunStyle(style, fFonts.FindOrCreate(20, description), 10, tavik::kJustifyCentre);
        return style;
    }
    const tavik::TXTAsset* TextAsset(int32_t page) const {
        const tavik::Pane* pane = Page(page);
        return pane != nullptr ? dynamic_cast<const tavik::TXTAsset*>(pane->FindAssetOfKind(DesignScene::kTextKind, true))
                               : nullptr;
    }
    std::string TextOf(int32_t page) const {
        const tavik::TXTAsset* text = TextAsset(page);
        return text != nullptr && text->Text() != nullptr ? std::string(text->Text()) : std::string();
    }
    tavik::AnimatedButtonMolecule* TabButton(int32_t event, int32_t value) const {
        return dynamic_cast<tavik::AnimatedButtonMolecule*>(
            tavik::BaseScene::FindMolecule(fScene->TabButtons(), event, value, 0));
    }

    std::string fFace;
    tavik::FontList fFonts;
    tavik::Project fProject;
    std::unique_ptr<tavik::SimpleTaskThread> fTasks;
    OpsScene* fScene = nullptr;
};

} // namespace designops
