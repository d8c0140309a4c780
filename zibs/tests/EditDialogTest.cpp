// The text editor's frame on a headless stage: its parts from the script
// table, dragging by the title bar with the ghost, the icon ending the
// editing, moves that would leave the stage, and the bevelled edges. The
// editor has no control here (no stage window); the editor's own place and
// visibility during a drag are tested with a real control in
// DesignSceneTextTest.

#include "zibs/design/EditDialog.h"

#include "engine/MMStage.h"
#include "framework/MMRichTextProxyMolecule.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

namespace zibs {
namespace {

constexpr int32_t kHeld = MMStageEvent::kButtonHeld;
constexpr int32_t kPress = MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld;
constexpr int32_t kRelease = MMStageEvent::kButtonReleased;

// The design scene's side: the editor, the frame's table and the
// end-of-editing command, which counts its runs.
class Host : public EditDialogHost {
public:
    MMRichTextProxyMolecule* GetEditedText() override { return fEditor; }
    UUOwned<MMCommand> NewTextEditingSuicideCommand() override {
        return MakeClassCommand("Text Editing Suicide", fStage, this, &Host::EndEditing);
    }
    ScriptedLeafID EditFrameTable() const override { return fTable; }
    void EndEditing() { ++fEnded; }

    MMStage* fStage = nullptr;
    MMRichTextProxyMolecule* fEditor = nullptr;
    ScriptedLeafID fTable = kNoLeaf;
    int fEnded = 0;
};

class EditDialogTest : public scenefixture::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        auto& w = fLeaves;
        const int table = w.Typed();
        w.Long(table, 0, fRed);
        w.Long(table, 1, fBlue);
        w.Long(table, 2, fRed); // the text visuals' overflow marker, not the frame's
        w.BoxRow(table, 3, 250, 250, 250, 0);
        w.BoxRow(table, 4, 0, 0, 128, 0);
        w.BoxRow(table, 5, 60, 60, 60, 0);
        w.BoxRow(table, 6, 1, 2, 3, 0);
        WriteLeaves();
        StartScene(fScene);
        fHost.fStage = Stage();
        fHost.fTable = Id(table);
        fEditor = new MMRichTextProxyMolecule(fScene, UUBox(100, 100, 300, 200), false);
        fEditor->SetOwnedByScene(0);
        fHost.fEditor = fEditor;
        fDialog = std::make_unique<EditDialog>(fScene, fHost, Pair(100, 100), Pair(300, 200), 20100);
        Tick();
    }
    void TearDown() override {
        fDialog.reset();
        delete fEditor;
        SceneTest::TearDown();
    }

    Host fHost;
    MMRichTextProxyMolecule* fEditor = nullptr;
    std::unique_ptr<EditDialog> fDialog;
};

TEST_F(EditDialogTest, SetupFramesTheEditorFromTheScriptTable) {
    EditDialog& d = *fDialog;
    EXPECT_EQ(d.TopLeft(), Pair(99, 80));
    EXPECT_EQ(d.BottomRight(), Pair(301, 201));
    EXPECT_EQ(d.ColorA(), MMColor::MMColorFromRGB(250, 250, 250));
    EXPECT_EQ(d.ColorB(), MMColor::MMColorFromRGB(0, 0, 128));
    EXPECT_EQ(d.ColorC(), MMColor::MMColorFromRGB(60, 60, 60));
    EXPECT_EQ(d.ColorD(), MMColor::MMColorFromRGB(1, 2, 3));
    EXPECT_EQ(d.IconPicture(), fRed);
    EXPECT_EQ(d.ClosingPicture(), fBlue);
    EXPECT_EQ(d.Body()->Bounds(), UUBox(99, 80, 301, 201));
    EXPECT_EQ(d.TitleBar()->Bounds(), UUBox(99, 80, 301, 100));
    EXPECT_EQ(d.Icon()->Position(), UUPoint(104, 81));
    EXPECT_EQ(d.Icon()->Picture(), MMPictureHandle::MMPictureHandleFromID(fRed));
    EXPECT_EQ(d.Ghost()->Depth(), 20101);
    EXPECT_FALSE(d.Ghost()->IsShown());
    EXPECT_TRUE(d.IsGhostOutOfDate());

    // The stage: title bar in B with a light top edge and a dark bottom
    // edge; the body's light left edge, white inside, dark right edge.
    MMSurface& stage = *Stage()->Offscreen();
    EXPECT_EQ(stagefixture::RgbAt(stage, 150, 90), 0x000080u);
    EXPECT_EQ(stagefixture::RgbAt(stage, 150, 80), 0xFAFAFAu);
    EXPECT_EQ(stagefixture::RgbAt(stage, 150, 99), 0x3C3C3Cu);
    EXPECT_EQ(stagefixture::RgbAt(stage, 99, 150), 0xFAFAFAu);
    EXPECT_EQ(stagefixture::RgbAt(stage, 100, 150), 0xFFFFFFu);
    EXPECT_EQ(stagefixture::RgbAt(stage, 299, 150), 0x3C3C3Cu);
    EXPECT_EQ(stagefixture::RgbAt(stage, 300, 150), 0x3C3C3Cu);
    EXPECT_EQ(stagefixture::RgbAt(stage, 150, 200), 0x3C3C3Cu);
    EXPECT_EQ(stagefixture::RgbAt(stage, 300, 80), 0x3C3C3Cu);
    // The icon (the red picture) over the title bar.
    EXPECT_EQ(stagefixture::RgbAt(stage, 110, 90), 0xFF0000u);
}

TEST_F(EditDialogTest, TheTitleBarDragsTheFrameAndTheEditorWithTheGhostInItsPlace) {
    EditDialog& d = *fDialog;
    // A press at (20, 6) of the title bar starts a drag.
    Mouse(119, 86, kPress);
    EXPECT_TRUE(d.Interpreter()->IsDragging());
    EXPECT_EQ(d.Interpreter()->GrabOffset(), Pair(20, 6));
    EXPECT_TRUE(d.Ghost()->IsShown());
    ASSERT_FALSE(d.IsGhostOutOfDate());
    const MMPictureHandle ghost = d.Ghost()->Picture();
    EXPECT_EQ(ghost.Size(), UUDelta(200, 100));

    Mouse(139, 96, kHeld);
    EXPECT_EQ(d.TopLeft(), Pair(119, 90));
    EXPECT_EQ(d.BottomRight(), Pair(321, 211));
    EXPECT_EQ(d.TitleBar()->Bounds(), UUBox(119, 90, 321, 110));
    EXPECT_EQ(d.Body()->Bounds(), UUBox(119, 90, 321, 211));
    EXPECT_EQ(d.Icon()->Position(), UUPoint(124, 91));
    EXPECT_EQ(d.Ghost()->Position(), UUPoint(120, 110));

    // A move that would put the left edge at 0 is ignored, not clamped.
    Mouse(20, 96, kHeld);
    EXPECT_EQ(d.TopLeft(), Pair(119, 90));
    Mouse(159, 106, kRelease);
    EXPECT_EQ(d.TopLeft(), Pair(139, 100));
    EXPECT_FALSE(d.Interpreter()->IsDragging());
    EXPECT_FALSE(d.Ghost()->IsShown());
    EXPECT_EQ(fHost.fEnded, 0);

    // The ghost is made once per frame, until its text changes.
    Mouse(159, 106, kPress);
    Mouse(160, 106, kRelease);
    EXPECT_EQ(d.Ghost()->Picture(), ghost);
    d.MarkGhostStale();
    Mouse(160, 106, kPress);
    EXPECT_FALSE(d.IsGhostOutOfDate());
    EXPECT_TRUE(d.Ghost()->Picture().IsSet());
    Mouse(160, 106, kRelease);
    EXPECT_EQ(fHost.fEnded, 0);
}

TEST_F(EditDialogTest, APressOnTheIconEndsTheEditing) {
    EditDialog& d = *fDialog;
    // (7, 6) from the title bar's corner lies on the icon.
    Mouse(106, 86, kPress);
    EXPECT_FALSE(d.Interpreter()->IsDragging());
    EXPECT_EQ(d.Icon()->Picture(), MMPictureHandle::MMPictureHandleFromID(fBlue));
    Tick();
    EXPECT_EQ(fHost.fEnded, 1);
    EXPECT_EQ(d.TopLeft(), Pair(99, 80));
}

TEST(EditBoxVisualTest, EdgesWithoutColourAreLeftOut) {
    EditBoxVisual box(Box(0, 0, 10, 10), MMColor::MMColorFromRGB(1, 2, 3), 5);
    EXPECT_EQ(box.FillColor(), MMColor::MMColorFromRGB(1, 2, 3));
    EXPECT_FALSE(box.LightColor().IsRGB());
    box.SetDarkColor(MMColor::MMColorFromRGB(9, 9, 9));
    EXPECT_EQ(box.DarkColor(), MMColor::MMColorFromRGB(9, 9, 9));
}

} // namespace
} // namespace zibs
