// The design scene's text editing on a headless stage, built from the disc's
// design-screen leaves (a greeting card): the editor's box and frame over a
// text slot, slots that open no editor, the colour table, the text tools'
// buttons without an editor, delayed calls and the delay thread. The editor
// has no control on a headless stage; typing into a real control is tested
// in DesignSceneTypingTest.

#include "zibs/design/DesignScene.h"

#include "engine/MMPictureLoader.h"
#include "framework/MMRichTextProxyMolecule.h"
#include "platform/Folders.h"
#include "zibs/ScriptAnimations.h"
#include "zibs/design/DesignSceneDelayThread.h"
#include "zibs/design/EditDialog.h"
#include "zibs/design/PaneMolecule.h"
#include "zibs/pages/AssetFactory.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/TXTAsset.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace zibs {
namespace {

constexpr int32_t kCardKind = 0;

// The design scene, counting what its delayed calls run.
class CountingDesignScene : public DesignScene {
public:
    using DesignScene::DesignScene;
    void Count() { ++fCalls; }
    int fCalls = 0;
    bool fEditingWhenCalled = true;
    void CountAndLook() {
        ++fCalls;
        fEditingWhenCalled = IsEditingText();
    }
};

class DesignSceneTextTest : public scenefixture::SceneTest {
protected:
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
        ASSERT_TRUE(TheLayoutList().Load(kLayoutListLeaf));
        TheProject().SetProjectKind(kCardKind);
        DesignScene::SetKeepState(false);
        fDesign = new CountingDesignScene(Stage());
        StartScene(fDesign);
        fDesign->StartDelayThread();
        Ticks(3);
    }
    void TearDown() override {
        if (fDesign != nullptr) fDesign->StopTextEditing();
        fHost.reset();
        TheProject().SetProjectKind(Project::kNoKind);
        delete fArt;
        fDisc.reset();
        SceneTest::TearDown();
    }
    void Ticks(int32_t n) {
        for (int32_t i = 0; i < n; ++i) Tick(10);
    }
    // Page 0 with a text in slot 3 (and its visual).
    TXTAsset* PageText() {
        Pane* pane = TheProject().Pane(0);
        EXPECT_NE(pane, nullptr);
        if (pane == nullptr) return nullptr;
        auto* text = dynamic_cast<TXTAsset*>(pane->FindAssetOfKind(3, true));
        if (text == nullptr) text = static_cast<TXTAsset*>(pane->InsertInLayoutOrder(std::make_unique<TXTAsset>(3)));
        if (text != nullptr) text->SetText("{\\rtf1 Hello}");
        fDesign->ShowPane(0, -1);
        return text;
    }

    std::unique_ptr<ScriptLoader> fDisc;
    MMPictureLoader* fArt = nullptr;
    CountingDesignScene* fDesign = nullptr; // the stage's
};

TEST_F(DesignSceneTextTest, TheEditorSitsAtItsPlaceOrIsPulledBackOntoTheStage) {
    TXTAsset* text = PageText();
    ASSERT_NE(text, nullptr);
    ASSERT_NE(fDesign->PageMolecule(), nullptr);
    const Box slot = fDesign->PageMolecule()->SlotScreenBox(3);
    ASSERT_GT(slot.Width(), 0);
    const int32_t scale = fDesign->PageMolecule()->TextScaleFactor();

    EXPECT_TRUE(fDesign->BeginTextEditing(3, true));
    ASSERT_TRUE(fDesign->IsEditingText());
    EXPECT_EQ(fDesign->EditedSlot(), 3);
    // Again: the editor is answered as it is.
    EXPECT_TRUE(fDesign->BeginTextEditing(11, false));
    EXPECT_EQ(fDesign->EditedSlot(), 3);
    const UUBox box = fDesign->GetEditedText()->EditBox();
    const int32_t w = slot.Width() * scale;
    const int32_t h = slot.Height() * scale;
    const bool fits = 310 + w < 640 && 100 + h < 480;
    EXPECT_EQ(box, fits ? UUBox(310, 100, 310 + w, 100 + h) : UUBox(635 - w, 475 - h, 635, 475));
    EXPECT_EQ(text->TextBox(), box);
    // The frame around it.
    EditDialog* frame = fDesign->EditFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Layer(), DesignScene::kEditFrameLayer);
    EXPECT_EQ(frame->ColorB(), MMColor::MMColorFromRGB(93, 146, 49)); // the disc's table 1304
    // The same table gives the title bar's close box, pressed and not, and
    // the page's mark of a text that does not fit (a 14-pixel square).
    EXPECT_TRUE(MMPictureHandle::MMPictureHandleFromID(frame->IconPicture()).IsSet());
    EXPECT_TRUE(MMPictureHandle::MMPictureHandleFromID(frame->ClosingPicture()).IsSet());
    EXPECT_NE(frame->IconPicture(), frame->ClosingPicture());
    const MMBitmap* marker = fDesign->PageMolecule()->TextMarker();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->fBounds.Width(), 14);
    EXPECT_EQ(marker->fBounds.Height(), 14);
    EXPECT_EQ(frame->TopLeft(), Pair(static_cast<int16_t>(box.fLeft - 1), static_cast<int16_t>(box.fTop - 20)));
    EXPECT_TRUE(fDesign->GetEditedText()->ChangeCommand() != nullptr);
    EXPECT_TRUE(fDesign->GetEditedText()->TextChangeCommand() != nullptr);
    EXPECT_EQ(fDesign->DelayThread()->PendingCount(), 1); // the editor's enabling

    // The frame's icon ends the editing through the scene's command; an
    // editor without control leaves the stored text as it was.
    frame->Close();
    Ticks(2);
    EXPECT_FALSE(fDesign->IsEditingText());
    EXPECT_EQ(fDesign->EditFrame(), nullptr);
    EXPECT_STREQ(text->Text(), "{\\rtf1 Hello}");
    Ticks(3); // the enabling finds no frame any more

    // A tall text is pulled back onto the stage.
    Box big = text->Box();
    big.fBottom = static_cast<int16_t>(big.fTop + 4 * big.Height());
    big.fRight = static_cast<int16_t>(big.fLeft + 4 * big.Width());
    text->SetBox(big);
    fDesign->ShowPane(0, -1);
    const Box bigSlot = fDesign->PageMolecule()->SlotScreenBox(3);
    ASSERT_TRUE(fDesign->BeginTextEditing(3, false));
    const UUBox pulled = fDesign->GetEditedText()->EditBox();
    ASSERT_TRUE(310 + bigSlot.Width() * scale >= 640 || 100 + bigSlot.Height() * scale >= 480);
    EXPECT_EQ(pulled.fRight, 635);
    EXPECT_EQ(pulled.fBottom, 475);
    fDesign->EndTextEditing();
}

// The headline command (event 29) on a new page without a text: the slot's
// text is made, the page shows it and the editor opens over it.
TEST_F(DesignSceneTextTest, TheHeadlineCommandBeginsATextOnAPageWithoutOne) {
    Pane* pane = TheProject().Pane(0);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->FindAssetOfKind(3, true), nullptr);
    ASSERT_EQ(fDesign->PageMolecule()->TextVisualOfKind(3), nullptr);
    ASSERT_TRUE(pane->LayoutPlaces(3));
    fDesign->HandleEvent(DesignScene::kEventEditText, 0);
    ASSERT_TRUE(fDesign->IsEditingText());
    EXPECT_EQ(fDesign->EditedSlot(), 3);
    const Asset* text = pane->FindAssetOfKind(3, true);
    ASSERT_NE(text, nullptr);
    // Where the card's layout places its headline, across the page.
    EXPECT_EQ(text->Box().Width(), 4500);
    EXPECT_NE(fDesign->PageMolecule()->TextVisualOfKind(3), nullptr);
    fDesign->EndTextEditing();
}

TEST_F(DesignSceneTextTest, SlotsWithoutTextOrVisualOpenNoEditor) {
    Pane* pane = TheProject().Pane(0);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(fDesign->BeginTextEditing(4, false));
    EXPECT_FALSE(fDesign->BeginTextEditing(-1, false));
    // Slot 11 has no text visual on this page.
    if (fDesign->PageMolecule()->TextVisualOfKind(11) == nullptr) {
        EXPECT_FALSE(fDesign->BeginTextEditing(11, false));
    }
    EXPECT_FALSE(fDesign->IsEditingText());
    EXPECT_FALSE(fDesign->EnsureTextEditing());
    // The tools then only set their buttons and mark the choice.
    EXPECT_FALSE(fDesign->StyleChosen());
    fDesign->SetEditorColor(3);
    fDesign->SetEditorStyle(1);
    fDesign->SetEditorAlignment(2);
    fDesign->SetEditorColor(12);
    EXPECT_TRUE(fDesign->StyleChosen());
    EXPECT_FALSE(fDesign->IsEditingText());
}

TEST_F(DesignSceneTextTest, TheColourTableKeepsItsOffWhite) {
    const struct {
        int32_t index;
        int r, g, b;
    } colors[] = {{0, 0, 0, 0}, {1, 0, 0, 128}, {2, 128, 0, 128}, {3, 0, 0, 255}, {6, 255, 0, 0},
                  {10, 255, 255, 0}, {11, 255, 255, 254}, {12, 0, 0, 0}, {-1, 0, 0, 0}};
    for (const auto& c : colors) {
        const MMRGB rgb = fDesign->ColorTableEntry(c.index);
        EXPECT_EQ((std::array<int, 3>{rgb.fRed, rgb.fGreen, rgb.fBlue}), (std::array<int, 3>{c.r, c.g, c.b}))
            << "entry " << c.index;
    }
}

TEST_F(DesignSceneTextTest, TheToolsFindTheNearestSizeAndOnlyExactColours) {
    const struct {
        std::array<int32_t, 5> sizes;
        int32_t size;
        int32_t index;
    } sizes[] = {
        {{10, 20, 30, 40, 50}, 30, 2},
        {{10, 20, 30, 40, 50}, 25, 1}, // equally far from 20 and 30: the lower
        {{10, 20, 30, 40, 50}, 500, 4},
        {{10, 10, 30, 40, 50}, 10, 0},
        {{20000, 20000, 20000, 20000, 20000}, 0, -1},
    };
    for (const auto& c : sizes) EXPECT_EQ(DesignScene::NearestSizeIndex(c.sizes, c.size), c.index) << c.size;
    EXPECT_EQ(fDesign->ColorTableIndex(MMColor::MMColorFromRGB(255, 255, 254)), 11);
    EXPECT_EQ(fDesign->ColorTableIndex(MMColor::MMColorFromRGB(255, 255, 255)), -1);
    EXPECT_EQ(fDesign->ColorTableIndex(MMColor::MMColorFromRGB(0, 0, 128)), 1);
    EXPECT_EQ(fDesign->ColorTableIndex(MMColor::MMColorFromIndex(3)), -1);
}

TEST_F(DesignSceneTextTest, DelayedCallsRunAtOnceOrATurnAfterEditingEnds) {
    // Not editing: at once.
    fDesign->DelayCall(static_cast<void (DesignScene::*)()>(&CountingDesignScene::Count));
    EXPECT_EQ(fDesign->fCalls, 1);

    ASSERT_NE(PageText(), nullptr);
    ASSERT_TRUE(fDesign->BeginTextEditing(3, false));
    fDesign->DelayCall(static_cast<void (DesignScene::*)()>(&CountingDesignScene::CountAndLook));
    EXPECT_FALSE(fDesign->IsEditingText());
    EXPECT_EQ(fDesign->fCalls, 1);
    Ticks(3);
    EXPECT_EQ(fDesign->fCalls, 2);
    EXPECT_FALSE(fDesign->fEditingWhenCalled);

    // The thread stops with the scene's text editing.
    DesignSceneDelayThread* thread = fDesign->DelayThread();
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->State(), MMAbstractThread::kRunning);
    fDesign->PostShowPhoto();
    fDesign->StopTextEditing();
    EXPECT_EQ(fDesign->DelayThread(), nullptr);
    Ticks(3);
    EXPECT_EQ(fDesign->fCalls, 2);
}

TEST_F(DesignSceneTextTest, WithoutAnEditorTheToolButtonsShowTheDefaults) {
    fDesign->UpdateStyleControls();
    fDesign->RefreshText();
    EXPECT_FALSE(fDesign->IsEditingText());
    fDesign->ClearPendingMark(false);
    uint8_t charSet = 9;
    uint8_t pitch = 9;
    DesignScene::FindFontFlags("No Such Face", charSet, pitch);
    EXPECT_EQ(charSet, 0);
    EXPECT_EQ(pitch, 1);
}

} // namespace
} // namespace zibs
