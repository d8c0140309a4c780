#pragma once
// The design scene on a headless stage, built from the disc's design-screen
// leaves (Zibs/Sample.mms with its pictures Zibs/Sample.mmp), for the tests
// of the design scene: a scene whose text editing is recorded instead of
// begun, and a fixture that starts it on a project of a kind the disc has a
// design screen for (a two-page greeting card unless the test says another).
//
// Threads: the test's own thread (the stage thread).
// Ownership: the stage owns the scene; the fixture owns the disc's script
// file and pictures and ends them after the stage.

#include "engine/MMPictureLoader.h"
#include "engine/MMVisual.h"
#include "platform/Folders.h"
#include "zibs/CDib.h"
#include "zibs/ScriptAnimations.h"
#include "zibs/design/DesignScene.h"
#include "zibs/pages/AssetFactory.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/Project.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"
#include "zibs/scenes/ItemMolecules.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zibs::designfixture {

constexpr int32_t kCardKind = 0;

// The design scene with the text editing a test needs: none is ever begun,
// and the text tools applied to the editor are recorded.
class TestDesignScene : public DesignScene {
public:
    using DesignScene::DesignScene;
    void SetEditorFace(const char* face) override { fTools.push_back(std::string("face ") + face); }
    void SetEditorSize(int32_t size) override { fTools.push_back("size " + std::to_string(size)); }
    void SetEditorStyle(int32_t style) override { fTools.push_back("style " + std::to_string(style)); }
    void SetEditorColor(int32_t color) override { fTools.push_back("color " + std::to_string(color)); }
    void SetEditorAlignment(int32_t kind) override { fTools.push_back("alignment " + std::to_string(kind)); }
    // A colour of its own for each index.
    MMRGB ColorTableEntry(int32_t index) const override {
        return MMRGB::MMRGBFromValues(static_cast<uint8_t>(20 * (index & 7)), 0, static_cast<uint8_t>(index >> 3));
    }
    bool BeginTextEditing(int32_t slot, bool) override {
        fBegun.push_back(slot);
        return false;
    }
    void EndTextEditing() override {}
    bool IsEditingText() const override { return false; }
    void ClearPendingMark(bool) override {}
    // The scenes it would switch to; the stage stays on this one.
    void GoToScene(int32_t scene) override { fScenes.push_back(scene); }

    std::vector<int32_t> fBegun;
    std::vector<std::string> fTools;
    std::vector<int32_t> fScenes;
};

class DesignSceneTest : public scenefixture::SceneTest {
protected:
    // The kind of project the scene edits.
    virtual int32_t ProjectKind() const { return kCardKind; }

    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string disc = plat::ProgramFolder() + "../disc/";
        const std::string folder = disc + "Zibs/";
        ASSERT_TRUE(std::filesystem::exists(folder + "Sample.mmp")) << "build the disc's Zibs files first";
        fDisc = ScriptLoader::Open(UUDirectory(folder.c_str()), "Sample.mms");
        ASSERT_NE(fDisc, nullptr);
        fArt = MMPictureLoader::Open(UUDirectory(folder.c_str()), "Sample.mmp", false);
        ASSERT_NE(fArt, nullptr);
        ASSERT_NE(RegisterScriptAnimations(fDisc->FileNumber()), nullptr);
        RegisterAssetPacketMakers();
        SetPhotoFolders(disc + "Photos/", disc + "Photos/");
        ASSERT_TRUE(TheLayoutList().Load(kLayoutListLeaf));
        TheProject().SetProjectKind(ProjectKind());
        ASSERT_GT(TheProject().PaneCount(), 0);
        DesignScene::SetKeepState(false);
        DesignScene::SetUseViewer(true);
        fDesign = new TestDesignScene(Stage());
        StartScene(fDesign);
        Ticks(3);
    }
    void TearDown() override {
        fHost.reset(); // the stage and the scenes' molecules, before their pictures go
        TheProject().SetProjectKind(Project::kNoKind);
        delete fArt;
        fDisc.reset();
        SetPhotoFolders("", "");
        SceneTest::TearDown();
    }

    void Ticks(int32_t n, uint32_t ms = 10) {
        for (int32_t i = 0; i < n; ++i) Tick(ms);
    }
    // Places the disc's photograph of the dogs on the current page, as the
    // Get Photos dialog does with a chosen file.
    void PlaceDiscPhoto() {
        const std::string path = plat::ProgramFolder() + "../disc/Photos/Dogs.jpg";
        CDibPtr picture = LoadPictureFile(path.c_str());
        ASSERT_TRUE(picture);
        fDesign->PlacePhoto(std::move(picture), path);
        Ticks(2);
        const Pane* page = TheProject().Pane(TheProject().CurrentPaneIndex());
        ASSERT_TRUE(page != nullptr && page->FindAssetOfKind(Pane::kPrintPhotoSlot, false) != nullptr);
    }
    std::string PageLabel() const {
        MMVisualMolecule* label = BaseScene::FindTextVisual(fDesign->LayoutTexts(), DesignScene::kPageLabel);
        if (label == nullptr) return "(none)";
        auto* text = dynamic_cast<MMPointTextVisual*>(label->Visual());
        return text != nullptr ? std::string(text->Text()) : "(no text)";
    }
    bool TurnButtonHidden(int32_t value) const {
        BaseButton* button = BaseScene::FindMolecule(fDesign->LayoutButtons(), DesignScene::kEventTurnPage, value, 0);
        return button == nullptr || button->IsPartHidden();
    }
    AnimatedButtonMolecule* TabButton(int32_t tab) const {
        BaseButton* button = BaseScene::FindMolecule(fDesign->LayoutButtons(), DesignScene::kEventSwitchTab, tab, 0);
        return button != nullptr && button->Kind() == BaseButton::kAnimatedButton
                   ? static_cast<AnimatedButtonMolecule*>(button)
                   : nullptr;
    }
    ShiftHotSpotMolecule* Slot(int32_t slot) const {
        BaseButton* button = BaseScene::FindMolecule(fDesign->TabButtons(), DesignScene::kEventPickSlot, slot, 0);
        return button != nullptr && button->Kind() == BaseButton::kShiftHotSpot
                   ? static_cast<ShiftHotSpotMolecule*>(button)
                   : nullptr;
    }
    // Sends the scene event and lets the stage draw.
    void Send(int32_t event, int32_t value) {
        fDesign->HandleEvent(event, value);
        Ticks(2);
    }

    std::unique_ptr<ScriptLoader> fDisc;
    MMPictureLoader* fArt = nullptr;
    TestDesignScene* fDesign = nullptr; // the stage's
};

} // namespace zibs::designfixture
