// The text frame on the themed stage driven by hand: text assets on a
// free-standing pane shown in a child enclosure of the stage, the frame in
// the test's scene. The stage of this fixture has no stage window, so the
// in-place editor makes no rich-text control: its operations do nothing,
// which is all the frame's geometry needs (the editor with a control is
// tested in TextPaletteEditorTest). The handle pictures are 8 x 8 squares
// stored under their design picture ids.

#include "design/TextManipulator.h"

#include "design/tests/DesignStageFixture.h"
#include "design/tests/PaletteTestSupport.h"
#include "engine/FrameVisual.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMEnclosure.h"
#include "framework/Edition.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "project/AssetMolecule.h"
#include "project/AssetVisual.h"
#include "project/BoxMapping.h"
#include "project/ProjectPane.h"
#include "project/TextAsset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace designtest;
using namespace palettetest;

// The pane of PaletteTestSupport.h, shown at half size. A class's base size
// is 80% of 300 units, 120 on the stage: a size never goes below 120 / 16 =
// 7.
const UUBox kTextPane(100, 100, 180, 160);
const UUBox kTextStage(100, 90, 140, 120);
constexpr int32_t kHandleSide = HandlePictures::kSide;
constexpr int32_t kLeast = 7;

class TextManipulatorTest : public PaneWindowStageTest {
protected:
    TextManipulatorTest() : PaneWindowStageTest(kAssetKindText) {}

    void SetUp() override {
        PaneWindowStageTest::SetUp();
        StoreHandlePictures();
        StartPaneInWindow();
        fFrame = new TextManipulatorMolecule(fScene, kArea);
        fFrame->SetOwnedByScene(0);
        SetToolBarHooks(*fFrame, fUndos, fPaneHost.fLog, fPaneHost.MakeSelectCommand(nullptr));
    }

    void TearDown() override {
        delete fFrame;
        PaneWindowStageTest::TearDown();
        fHandlePictures.reset();
    }

    // The text frame's handle pictures under their design picture ids,
    // black.
    void StoreHandlePictures() {
        fHandlePictures = std::make_unique<HandlePictures>();
        for (int32_t id : {0xC80132, 0xC8012B, 0xC8012C}) fHandlePictures->Store(id, 0x000000);
    }

    TextAsset* AddText(uint32_t flags, const UUBox& paneBox = kTextPane) {
        auto made = std::make_unique<TextAsset>(*fPane, 1, AssetFlags(flags), paneBox, 0, TextAsset::DefaultStyle(),
                                                "Hello", 0);
        auto* text = static_cast<TextAsset*>(fPane->AddAsset(std::move(made)));
        AddMolecule(*text, fPaneHost.MakeSelectCommand(text));
        return text;
    }

    bool Shown(int32_t handle) const { return fFrame->HandleVisual(handle)->IsShown(); }
    std::vector<bool> ShownHandles() const {
        std::vector<bool> shown;
        for (int32_t i = 0; i < TextManipulatorMolecule::kHandleCount; ++i) shown.push_back(Shown(i));
        return shown;
    }
    UUPoint HandleMiddle(int32_t handle) const {
        return fFrame->HandleVisual(handle)->Position() + UUDelta(kHandleSide / 2, kHandleSide / 2);
    }
    void DragFromTo(const UUPoint& from, const UUPoint& to) {
        Press(from.fX, from.fY);
        Drag((from.fX + to.fX) / 2, (from.fY + to.fY) / 2);
        Drag(to.fX, to.fY);
        Release(to.fX, to.fY);
    }
    UUBox StageBoxOf(const Asset* asset) const { return asset->Molecule()->StageBox(); }

    static constexpr uint32_t kMovable = AssetFlags::kMovable;
    static constexpr uint32_t kResizable = AssetFlags::kResizable;

    std::unique_ptr<HandlePictures> fHandlePictures;
    TextManipulatorMolecule* fFrame = nullptr;
    int32_t fUndos = 0;
};

using H = TextManipulatorMolecule;

// --- Attaching and showing --------------------------------------------------------------------

TEST_F(TextManipulatorTest, HandlesFollowTheTextsFlags) {
    struct Case {
        uint32_t flags;
        std::vector<bool> shown; // bottom-right, top-right, top-left, bottom-left
    };
    const Case cases[] = {
        {kMovable | kResizable, {true, true, true, true}},
        {kMovable, {false, true, false, true}},
        {kResizable, {true, false, true, false}},
        {AssetFlags::kKeepsAspect, {true, false, true, false}},
        {AssetFlags::kRemovable, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        TextAsset* text = AddText(c.flags);
        fFrame->SetAsset(text);
        ASSERT_EQ(fFrame->TheAsset(), text);
        EXPECT_TRUE(text->Molecule()->IsSelected());
        EXPECT_EQ(ShownHandles(), c.shown);
        // Not stylable: the frame shows, the text has no editor.
        EXPECT_TRUE(fFrame->Frame()->IsShown());
        EXPECT_EQ(fFrame->Frame()->Bounds(), kTextStage);
        EXPECT_EQ(text->RichTextProxy(), nullptr);
    }
    // The handles sit outside the corners of the frame inset by 4.
    TextAsset* text = AddText(kMovable | kResizable);
    fFrame->SetAsset(text);
    EXPECT_EQ(fFrame->HandleVisual(H::kBottomRight)->Position(), UUPoint(136, 116));
    EXPECT_EQ(fFrame->HandleVisual(H::kTopRight)->Position(), UUPoint(136, 86));
    EXPECT_EQ(fFrame->HandleVisual(H::kTopLeft)->Position(), UUPoint(96, 86));
    EXPECT_EQ(fFrame->HandleVisual(H::kBottomLeft)->Position(), UUPoint(96, 116));
    EXPECT_EQ(fFrame->HandleVisual(H::kBottomRight)->Depth(), 4003);
    EXPECT_EQ(fFrame->HandleVisual(H::kTopRight)->Depth(), 4002);
    EXPECT_EQ(fFrame->Frame()->Depth(), 4000);

    fFrame->SetAsset(nullptr);
    EXPECT_EQ(fFrame->TheAsset(), nullptr);
    EXPECT_FALSE(text->Molecule()->IsSelected());
    EXPECT_FALSE(fFrame->Frame()->IsShown());
    EXPECT_EQ(ShownHandles(), std::vector<bool>(4, false));
}

TEST_F(TextManipulatorTest, OnlySelectableTextsAttach) {
    TextAsset* fixed = AddText(0);
    fFrame->SetAsset(fixed);
    EXPECT_EQ(fFrame->TheAsset(), nullptr);
    EXPECT_TRUE(fFrame->IsHidden());
}

TEST_F(TextManipulatorTest, AStylableTextIsEditedInPlaceUntilAHandleIsPressed) {
    TextAsset* text = AddText(AssetFlags::kStylable | kMovable | kResizable);
    fFrame->SetAsset(text);
    EXPECT_TRUE(fFrame->IsEditing());
    EXPECT_EQ(text->RichTextProxy(), fFrame->Editor());
    // The editor stands in for the frame (its own visibility needs a
    // control: TextPaletteEditorTest).
    EXPECT_FALSE(fFrame->Frame()->IsShown());

    const UUPoint grab = HandleMiddle(H::kTopRight);
    Press(grab.fX, grab.fY);
    EXPECT_FALSE(fFrame->IsEditing());
    EXPECT_TRUE(fFrame->Frame()->IsShown());
    EXPECT_EQ(ShownHandles(), (std::vector<bool>{false, true, false, false}));
    Drag(grab.fX + 10, grab.fY + 6);
    Release(grab.fX + 10, grab.fY + 6);
    // The editor stands in for the frame again; editing does not begin
    // again until the text is attached anew.
    EXPECT_FALSE(fFrame->Frame()->IsShown());
    EXPECT_FALSE(fFrame->IsEditing());
    EXPECT_EQ(StageBoxOf(text), kTextStage + UUDelta(10, 6));
    EXPECT_EQ(ShownHandles(), std::vector<bool>(4, true));

    fFrame->SetAsset(nullptr);
    EXPECT_EQ(text->RichTextProxy(), nullptr);
}

// --- Moving and resizing ----------------------------------------------------------------------

TEST_F(TextManipulatorTest, MoveHandlesMoveTheTextWithoutResizingIt) {
    TextAsset* text = AddText(kMovable | kResizable);
    fFrame->SetAsset(text);
    // Pressed and released in place: nothing changes, one snapshot.
    const UUPoint topRight = HandleMiddle(H::kTopRight);
    Click(topRight.fX, topRight.fY);
    EXPECT_EQ(fUndos, 1);
    EXPECT_EQ(StageBoxOf(text), kTextStage);
    EXPECT_EQ(text->OwnLocation(), kTextPane);

    DragFromTo(topRight, topRight + UUDelta(20, -10));
    EXPECT_EQ(fUndos, 2);
    EXPECT_EQ(StageBoxOf(text), kTextStage + UUDelta(20, -10));
    EXPECT_EQ(text->OwnLocation(), kTextPane + UUDelta(40, -20));

    const UUPoint bottomLeft = HandleMiddle(H::kBottomLeft);
    DragFromTo(bottomLeft, bottomLeft + UUDelta(-30, 4));
    EXPECT_EQ(StageBoxOf(text), kTextStage + UUDelta(-10, -6));
    EXPECT_EQ(fFrame->Frame()->Bounds(), kTextStage + UUDelta(-10, -6));
    EXPECT_EQ(fPaneHost.fLog,
              (std::vector<std::string>{LoopEntry(H::kDragLoopSound), "loop off", LoopEntry(H::kDragLoopSound),
                                        "loop off", LoopEntry(H::kDragLoopSound), "loop off"}));
}

TEST_F(TextManipulatorTest, EditionKorvadLoopsNoSoundAndPlinkoroItsOwn) {
    TextAsset* text = AddText(kMovable | kResizable);
    fFrame->SetAsset(text);
    const UUPoint grab = HandleMiddle(H::kTopRight);
    SetEditionKind(EditionKind::kKorvad);
    Click(grab.fX, grab.fY);
    EXPECT_TRUE(fPaneHost.fLog.empty());
    SetEditionKind(EditionKind::kPlinkoro);
    Click(grab.fX, grab.fY);
    SetEditionKind(EditionKind::kFenk);
    EXPECT_EQ(fPaneHost.fLog, (std::vector<std::string>{LoopEntry(0x06B00014), "loop off"}));
}

TEST_F(TextManipulatorTest, ResizeHandlesKeepTheOppositeCorner) {
    TextAsset* text = AddText(kMovable | kResizable);
    fFrame->SetAsset(text);
    const UUPoint bottomRight = HandleMiddle(H::kBottomRight);
    DragFromTo(bottomRight, bottomRight + UUDelta(15, 5));
    EXPECT_EQ(StageBoxOf(text), UUBox(100, 90, 155, 125));

    // The top-left handle dragged past the bottom-right corner: the smallest
    // size, the bottom-right corner kept.
    const UUPoint topLeft = HandleMiddle(H::kTopLeft);
    DragFromTo(topLeft, UUPoint(200, 200));
    EXPECT_EQ(StageBoxOf(text), UUBox(155 - kLeast, 125 - kLeast, 155, 125));
    EXPECT_EQ(fUndos, 2);
}

TEST_F(TextManipulatorTest, ARefusedPlaceIsTakenBackOrTheRemovableTextDeleted) {
    TextAsset* fixed = AddText(kMovable | kResizable);
    fFrame->SetAsset(fixed);
    // Partly off the pane: a text that cannot be deleted must lie on it.
    const UUPoint grab = HandleMiddle(H::kTopRight);
    DragFromTo(grab, grab + UUDelta(120, 0));
    EXPECT_EQ(StageBoxOf(fixed), kTextStage);
    EXPECT_EQ(fixed->OwnLocation(), kTextPane);
    EXPECT_EQ(fFrame->Frame()->Bounds(), kTextStage);

    fPaneHost.fBehaviour.fPlacementMode = 1;
    TextAsset* removable = AddText(kMovable | kResizable | AssetFlags::kRemovable);
    fFrame->SetAsset(removable);
    fPaneHost.fLog.clear();
    const UUPoint again = HandleMiddle(H::kTopRight);
    DragFromTo(again, again + UUDelta(120, 0));
    TickAfter(10);
    EXPECT_FALSE(IsLiving(removable));
    EXPECT_EQ(fFrame->TheAsset(), nullptr);
    EXPECT_NE(std::find(fPaneHost.fLog.begin(), fPaneHost.fLog.end(), SoundEntry(H::kRefusedSound)),
              fPaneHost.fLog.end());
}

} // namespace
