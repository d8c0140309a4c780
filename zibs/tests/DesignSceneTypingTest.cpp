// The design scene's text editing with a real rich-text control: a stage
// window with its stage thread shows the design scene of the disc's greeting
// card; the editor over the page's text is enabled a turn after it opens,
// hides behind its ghost while its frame is dragged, takes typed text and the
// face and colour of the text tools, and its text lands in the page's text
// asset when editing ends.

#include "zibs/design/DesignScene.h"

#include "engine/MMPictureLoader.h"
#include "engine/MMScriptFile.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "framework/MMRichTextProxyMolecule.h"
#include "framework/tests/RichTextProxyFixture.h"
#include "platform/Folders.h"
#include "platform/tests/MachineNeeds.h"
#include "zibs/ScriptAnimations.h"
#include "zibs/design/EditDialog.h"
#include "zibs/design/PaneMolecule.h"
#include "zibs/pages/AssetFactory.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/TXTAsset.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace zibs {
namespace {

constexpr int32_t kCardKind = 0;

class DesignSceneTypingTest : public proxytest::ProxyStageTest {
protected:
    void SetUp() override {
        const std::string missing = testsupport::MissingTestFonts();
        if (!missing.empty()) GTEST_SKIP() << missing;
        ProxyStageTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string folder = plat::ProgramFolder() + "../disc/Zibs/";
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
        Step([&] {
            fDesign = new DesignScene(fStage);
            fStage->MakeChangeSceneCommand(fDesign, nullptr, nullptr)->Post();
        });
        Step([] {});
        Step([&] {
            ASSERT_EQ(fStage->CurrentScene(), fDesign);
            fDesign->StartDelayThread();
            // A text in slot 3 of the first page, shown with its visual.
            Pane* pane = TheProject().Pane(0);
            ASSERT_NE(pane, nullptr);
            fText = dynamic_cast<TXTAsset*>(pane->FindAssetOfKind(3, true));
            if (fText == nullptr) fText = static_cast<TXTAsset*>(pane->InsertInLayoutOrder(std::make_unique<TXTAsset>(3)));
            ASSERT_NE(fText, nullptr);
            fText->SetText("{\\rtf1 }");
            fDesign->ShowPane(0, -1);
        });
    }
    void TearDown() override {
        if (fDesign != nullptr) Step([&] { fDesign->StopTextEditing(); });
        if (fWindow != nullptr) ProxyStageTest::TearDown();
        TheProject().SetProjectKind(Project::kNoKind);
        delete fArt;
        fDisc.reset();
        MMDeleteAllScriptLoaders(); // the animation scripts registered above
    }
    // Stage thread: the editor's plain text.
    std::string EditorText() const {
        char buffer[256] = {};
        fDesign->GetEditedText()->GetText(buffer, sizeof buffer);
        return buffer;
    }

    std::unique_ptr<ScriptLoader> fDisc;
    MMPictureLoader* fArt = nullptr;
    DesignScene* fDesign = nullptr; // the stage's
    TXTAsset* fText = nullptr;      // the page's
};

TEST_F(DesignSceneTypingTest, TypedTextLandsInTheTextAssetInTheChosenFace) {
    MMRichTextProxyMolecule* editor = nullptr;
    Step([&] {
        ASSERT_TRUE(fDesign->BeginTextEditing(3, true));
        editor = fDesign->GetEditedText();
        ASSERT_NE(editor->Control(), nullptr);
        // Enabled a turn later, not now.
        EXPECT_TRUE(editor->IsHidden());
    });
    ASSERT_NE(editor, nullptr);
    Step([] {});
    Step([&] {
        EXPECT_FALSE(editor->IsHidden());
        EXPECT_EQ(editor->Color(), MMColor::MMColorFromRGB(0, 0, 0));
        for (const char c : std::string("Hi there")) EXPECT_TRUE(editor->ForwardKey(MMStageEvent::Character(0, c, 0).fPayload));
    });
    testsupport::Drain(); // the typed characters arrive
    Step([&] {
        EXPECT_EQ(EditorText(), "Hi there");
        editor->SetSelection(0, -1);
        fDesign->SetEditorFace("DejaVu Serif");
        fDesign->SetEditorColor(11);
        fDesign->SetEditorAlignment(2);
        EXPECT_STREQ(editor->Face(), "DejaVu Serif");
        EXPECT_EQ(editor->Color(), MMColor::MMColorFromRGB(255, 255, 254));
        EXPECT_EQ(editor->Alignment(), MMRichTextProxyMolecule::kAlignRight);
        EXPECT_TRUE(fDesign->StyleChosen());
    });
    // Dragging the frame: the editor hides behind its ghost and follows.
    Step([&] {
        EditDialog* frame = fDesign->EditFrame();
        ASSERT_NE(frame, nullptr);
        const UUBox before = editor->EditBox();
        frame->RenderGhost();
        frame->BeginDrag();
        EXPECT_TRUE(editor->IsHidden());
        EXPECT_TRUE(frame->Ghost()->IsShown());
        frame->MoveTo(Pair(static_cast<int16_t>(frame->TopLeft().fX - 10), static_cast<int16_t>(frame->TopLeft().fY + 5)));
        EXPECT_EQ(editor->EditBox(), UUBox(before.fLeft - 10, before.fTop + 5, before.fRight - 10, before.fBottom + 5));
        EXPECT_EQ(frame->Ghost()->Position(), UUPoint(before.fLeft - 10, before.fTop + 5));
        frame->Commit();
        EXPECT_FALSE(editor->IsHidden());
        EXPECT_FALSE(frame->Ghost()->IsShown());
    });
    Step([&] {
        fDesign->EndTextEditing();
        EXPECT_FALSE(fDesign->IsEditingText());
        ASSERT_TRUE(fText->HasText());
        const std::string rich = fText->Text();
        EXPECT_NE(rich.find("Hi there"), std::string::npos) << rich;
        EXPECT_NE(rich.find("DejaVu Serif"), std::string::npos) << rich;
        EXPECT_TRUE(TheProject().IsChanged());
    });
    // Opened again, the editor shows the stored text in its face and
    // colour, and the tools follow it.
    Step([&] {
        ASSERT_TRUE(fDesign->BeginTextEditing(3, false));
        editor = fDesign->GetEditedText();
        EXPECT_EQ(EditorText(), "Hi there");
        editor->SetSelection(1, 2);
        ASSERT_TRUE(editor->RefreshFormatCache());
        EXPECT_STREQ(editor->Face(), "DejaVu Serif");
        EXPECT_EQ(editor->Color(), MMColor::MMColorFromRGB(255, 255, 254));
        fDesign->UpdateStyleControls();
        fDesign->EndTextEditing();
        EXPECT_NE(std::string(fText->Text()).find("Hi there"), std::string::npos);
    });
}

} // namespace
} // namespace zibs

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
