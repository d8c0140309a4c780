// The design scene's tool bar on the themed stage without thread, with the
// sample disc's content pack: its buttons queue their commands on the
// design scene's command timer, which runs them on a later pass and lets
// the stage read input again; Print and E-mail follow what the project can
// do; the zoom buttons follow the pane's zoom, and a zoomed pane larger
// than the view gets pan bars that scroll it; the item and pane scrollers
// step within their range and show "n of m" with the item's picture; New
// and Exit ask before unsaved changes are lost.

#include "design/UISubScene.h"

#include "design/DesignScene.h"
#include "design/ManipulatorMolecule.h"
#include "design/TextManipulator.h"
#include "design/PaneSubScene.h"
#include "design/PictureScrollBar.h"
#include "design/ToolTippedButton.h"
#include "design/UIItemScroll.h"
#include "engine/MMVisual.h"
#include "design/UIPaneScroll.h"
#include "design/tests/DesignStageFixture.h"
#include "engine/FrameVisual.h"
#include "engine/MMAnimation.h"
#include "engine/MMEnclosure.h"
#include "engine/MMLogicalSoundChannel.h"
#include "foundation/CommandTimer.h"
#include "framework/AnimatedButton.h"
#include "framework/Application.h"
#include "framework/Edition.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/tests/ScopedEnvironment.h"
#include "project/AIAsset.h"
#include "project/Asset.h"
#include "project/PaperDefinition.h"
#include "project/ProjectDocument.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/AssetMolecule.h"
#include "project/ContentCatalog.h"
#include "project/TextAsset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using designtest::Row;
using designtest::Table;
using namespace designtest::colors;

// The layout table's pane area on the 320 x 240 test stage, and the item
// scroller's buttons (their three-state descriptions are tables 18 and 19,
// named by table 17, which column 18 of the layout table names).
const UUBox kWideArea(20, 10, 300, 230);
// Narrow and tall: the card's zoomed pane is wider than it, not taller.
const UUBox kNarrowArea(20, 10, 80, 230);
const UUPoint kPreviousAt(10, 200);
const UUPoint kNextAt(120, 200);
constexpr int32_t kButtonWidth = 20;
constexpr int32_t kButtonHeight = 30;

Table ButtonDescription(int32_t picture, const UUPoint& at) {
    Row row(40);
    row.Long(0, picture).Long(4, picture).Long(8, picture).Point(16, at.fX, at.fY).Short(20, 5);
    for (int32_t column : {22, 26, 30, 34}) row.Long(column, -1);
    return Table{40, {row}};
}

class ToolBarTest : public designtest::DiscDesignStageTest {
protected:
    virtual UUBox Area() const { return kWideArea; }

    void SetUp() override {
        DiscDesignStageTest::SetUp();
        BeforeStage();
        ASSERT_TRUE(RegisterAIAssetKinds());
        const UUBox area = Area();
        Row layout(40);
        layout.Point(0, area.fLeft, area.fTop).Point(4, area.fRight, area.fBottom).Short(18, 18);
        Row scroller(4);
        scroller.Short(0, 19).Short(2, 20);
        OpenTables({{16, Table{40, {layout}}},
                    {17, Table{4, {scroller}}},
                    {18, ButtonDescription(StorePicture(kButtonWidth, kButtonHeight, kRed), kPreviousAt)},
                    {19, ButtonDescription(StorePicture(kButtonWidth, kButtonHeight, kGreen), kNextAt)}});
        ASSERT_NO_FATAL_FAILURE(StartDesignScene(UUBox(0, 0, designtest::kStageWidth, designtest::kStageHeight)));
        // The category page opened at the start goes, as when the user
        // closes it.
        HideChoicePages();
        ASSERT_NE(ToolBar(), nullptr);
    }

    // What a fixture needs before the design scene starts.
    virtual void BeforeStage() {}

    UISubScene* ToolBar() const { return fDesign->ToolBar(); }

    // The first designed ready-made of the card, the postcard and the
    // calendar, each on a paper of its own, made current.
    void ShowCard() { ShowReadyMade(21, 0); }
    void ShowPostcard() { ShowReadyMade(22, 1); }
    void ShowCalendar() { ShowReadyMade(23, 2); }

    // The pane shown at its other zoom level.
    void ShowZoomed(bool zoomed) {
        ProjectPane* pane = fDesign->CurrentPane();
        ASSERT_NE(pane, nullptr);
        pane->SetZoom(zoomed ? pane->SecondZoom() : pane->FirstZoom());
        fDesign->ShowPane(fDesign->ItemIndex(), fDesign->PaneIndex());
    }

    // Ticks until the timer has posted everything, then once more so that
    // what it posted runs.
    void RunTimer() {
        for (int32_t i = 0; i < 20 && fDesign->Timer()->PendingCount() > 0; ++i) TickAfter(40);
        TickAfter(10);
    }

    static bool Shown(const MMMolecule* molecule) { return molecule && !molecule->IsHidden(); }

    UUDelta PaneOffset() const {
        return fDesign->PaneSubScene()->Host()->EnclosureVisual()->ChildEnclosure()->Offset();
    }

    // The packs' text caches go to the test's own folder: a cache left by
    // another build of the disc is never read.
    frameworktest::TempFolder fCacheFolder;
    testsupport::ScopedEnvironment fCache{"XDG_CACHE_HOME", fCacheFolder.Path().c_str()};
};

// --- buttons ------------------------------------------------------------------------------------

TEST_F(ToolBarTest, EveryButtonQueuesItsCommandOnTheTimerWhichRunsItOnALaterPass) {
    ShowCard();
    // Whatever a command asks the user is dismissed and logged.
    const std::string noAnswers;
    frameworktest::DialogLog log(&noAnswers);
    using C = UISubScene;
    for (C::CommandType type : {C::kOpenCommand, C::kEmailCommand, C::kPrintCommand, C::kSaveCommand,
                                C::kZoomInCommand, C::kZoomOutCommand, C::kClearCommand, C::kUndoCommand}) {
        SCOPED_TRACE(type);
        AnimatedButton* button = ToolBar()->Button(type);
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->Animation(), nullptr);
        MMCommand* command = button->Animation()->FindCommand(AnimatedButton::kCommandKey);
        ASSERT_NE(command, nullptr);
        // A release over the button holds the stage until its command ran.
        fStage->SetSwitchHold();
        command->Execute();
        EXPECT_EQ(fDesign->Timer()->PendingCount(), 1);
        EXPECT_TRUE(fStage->SwitchHold()) << "not run at once";
        RunTimer();
        EXPECT_EQ(fDesign->Timer()->PendingCount(), 0);
        EXPECT_FALSE(fStage->SwitchHold()) << "the command ran and released the stage";
    }
    // A number that is no button's queues nothing.
    ToolBar()->RunToolBarCommand(static_cast<UISubScene::CommandType>(42));
    EXPECT_EQ(fDesign->Timer()->PendingCount(), 0);
}

TEST_F(ToolBarTest, TheZoomButtonsToggleTheZoomThroughTheTimer) {
    ShowCard();
    ProjectPane* pane = fDesign->CurrentPane();
    ASSERT_NE(pane->FirstZoom(), pane->SecondZoom());
    for (UISubScene::CommandType type : {UISubScene::kZoomInCommand, UISubScene::kZoomOutCommand}) {
        const int32_t before = pane->Zoom();
        ToolBar()->RunToolBarCommand(type);
        EXPECT_EQ(pane->Zoom(), before) << "not at once";
        RunTimer();
        EXPECT_EQ(pane->Zoom(), before == pane->FirstZoom() ? pane->SecondZoom() : pane->FirstZoom()) << type;
    }
}

TEST_F(ToolBarTest, PrintAndEmailButtonsFollowWhatTheProjectCanDo) {
    for (int32_t type : {21, 22, 23}) {
        SCOPED_TRACE(type);
        ShowReadyMade(type, type == 21 ? 0 : type == 22 ? 1 : 2);
        // The postcard is e-mailed as a picture, the card and calendar print.
        ASSERT_EQ(fDesign->CanPrint(), type != 22);
        ASSERT_EQ(fDesign->CanEmail(), type == 22);
        EXPECT_EQ(Shown(ToolBar()->Button(UISubScene::kPrintCommand)), fDesign->CanPrint());
        EXPECT_EQ(Shown(ToolBar()->Button(UISubScene::kEmailCommand)), fDesign->CanEmail());
        // The others are always there.
        for (UISubScene::CommandType always : {UISubScene::kOpenCommand, UISubScene::kSaveCommand,
                                               UISubScene::kExitCommand, UISubScene::kUndoCommand,
                                               UISubScene::kClearCommand}) {
            EXPECT_TRUE(Shown(ToolBar()->Button(always))) << always;
        }
        EXPECT_TRUE(Shown(ToolBar()->NewButton()));
    }
}

// --- zoom and pan bars ----------------------------------------------------------------------------

TEST_F(ToolBarTest, ZoomButtonsFollowTheZoomAndAZoomedPaneGetsPanBarsThatScrollIt) {
    ShowCard();
    UISubScene* bar = ToolBar();
    EXPECT_TRUE(Shown(bar->Button(UISubScene::kZoomInCommand)));
    EXPECT_FALSE(Shown(bar->Button(UISubScene::kZoomOutCommand)));
    EXPECT_FALSE(Shown(bar->VerticalPanBar()));
    EXPECT_FALSE(Shown(bar->HorizontalPanBar()));

    ShowZoomed(true);
    EXPECT_FALSE(Shown(bar->Button(UISubScene::kZoomInCommand)));
    EXPECT_TRUE(Shown(bar->Button(UISubScene::kZoomOutCommand)));
    // Twice the fitted card is taller and wider than the area.
    const UUBox limits = fDesign->PaneSubScene()->ScrollLimits();
    const int32_t w = limits.Width();
    const int32_t h = limits.Height();
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    PictureScrollBarMolecule* vertical = bar->VerticalPanBar();
    PictureScrollBarMolecule* horizontal = bar->HorizontalPanBar();
    ASSERT_TRUE(Shown(vertical));
    ASSERT_TRUE(Shown(horizontal));
    EXPECT_TRUE(Shown(bar->VerticalPanArrow()));
    EXPECT_TRUE(Shown(bar->HorizontalPanArrow()));
    struct Expected {
        PictureScrollBarMolecule* fBar;
        int32_t fSize;
    };
    for (const Expected& e : {Expected{vertical, h}, Expected{horizontal, w}}) {
        EXPECT_EQ(e.fBar->Range(), e.fSize);
        EXPECT_EQ(e.fBar->Position(), e.fSize / 2);
        EXPECT_EQ(e.fBar->LineStep(), e.fSize / 100);
        EXPECT_EQ(e.fBar->PageStep(), e.fSize / 10);
        EXPECT_EQ(e.fBar->Sound(), kFenkScrollBarSound);
    }
    EXPECT_TRUE(vertical->Visual()->IsVertical());
    EXPECT_FALSE(horizontal->Visual()->IsVertical());
    EXPECT_EQ(bar->VerticalPanBase(), limits.fTop);
    EXPECT_EQ(bar->HorizontalPanBase(), limits.fLeft);

    // Panning selects nothing; position 0 shows the far end (the largest
    // offset), the end of the range the near one.
    Asset* asset = nullptr;
    for (Asset* a : fDesign->CurrentPane()->ListRemovables()) {
        if (a->Molecule()) asset = a;
    }
    ASSERT_NE(asset, nullptr);
    fDesign->SelectAsset(asset);
    ASSERT_EQ(fDesign->SelectedAsset(), asset);
    vertical->ScrollTo(0);
    TickAfter(10);
    EXPECT_EQ(fDesign->SelectedAsset(), nullptr);
    EXPECT_EQ(PaneOffset().fDy, limits.fBottom);
    EXPECT_EQ(PaneOffset().fDx, limits.fLeft + w - w / 2);
    horizontal->ScrollTo(w);
    TickAfter(10);
    EXPECT_EQ(PaneOffset().fDx, limits.fLeft);
    EXPECT_EQ(PaneOffset().fDy, limits.fBottom);
    // A hidden bar (as one left from another pane's zoom) takes no part.
    vertical->SetPosition(h / 2);
    vertical->SetVisibility(MMVisual::kHidden);
    horizontal->ScrollTo(w / 2);
    TickAfter(10);
    EXPECT_EQ(PaneOffset().fDx, limits.fLeft + w - w / 2);
    EXPECT_EQ(PaneOffset().fDy, limits.fBottom) << "y stays";

    // Back at the first level: Zoom In again, the bars hidden.
    ShowZoomed(false);
    EXPECT_TRUE(Shown(bar->Button(UISubScene::kZoomInCommand)));
    EXPECT_FALSE(Shown(bar->Button(UISubScene::kZoomOutCommand)));
    EXPECT_FALSE(Shown(bar->VerticalPanBar()));
    EXPECT_FALSE(Shown(bar->HorizontalPanBar()));
    EXPECT_FALSE(Shown(bar->VerticalPanArrow()));
    EXPECT_FALSE(Shown(bar->HorizontalPanArrow()));
}

TEST_F(ToolBarTest, APaneWithEqualZoomLevelsShowsNeitherZoomButton) {
    ShowCard();
    ProjectPane* pane = fDesign->CurrentPane();
    ASSERT_NE(pane, nullptr);
    ASSERT_GT(pane->PlacementCount(), 0);
    ASSERT_TRUE(Shown(ToolBar()->Button(UISubScene::kZoomInCommand))) << "shown while the levels differ";
    UUGrowableArray<PanePlacement> placements;
    for (int32_t i = 0; i < pane->PlacementCount(); ++i) {
        PanePlacement placement = pane->Placement(i);
        placement.fZoomedLevel = placement.fZoomLevel;
        placements.InsertAt(placements.Count(), placement);
    }
    pane->SetPlacements(placements);
    fDesign->ShowPane(0, 0);
    EXPECT_FALSE(Shown(ToolBar()->Button(UISubScene::kZoomInCommand)));
    EXPECT_FALSE(Shown(ToolBar()->Button(UISubScene::kZoomOutCommand)));
    EXPECT_FALSE(Shown(ToolBar()->VerticalPanBar()));
}

class NarrowAreaToolBarTest : public ToolBarTest {
protected:
    UUBox Area() const override { return kNarrowArea; }
};

TEST_F(NarrowAreaToolBarTest, AZoomedPaneWiderButNotTallerGetsOnlyTheHorizontalBarCentred) {
    ShowCard();
    ShowZoomed(true);
    const UUBox limits = fDesign->PaneSubScene()->ScrollLimits();
    ASSERT_GT(limits.Width(), 0);
    ASSERT_EQ(limits.Height(), 0) << "the zoomed card fits the area's height";
    EXPECT_EQ(ToolBar()->VerticalPanBar(), nullptr);
    EXPECT_EQ(ToolBar()->VerticalPanArrow(), nullptr);
    PictureScrollBarMolecule* horizontal = ToolBar()->HorizontalPanBar();
    ASSERT_TRUE(Shown(horizontal));
    EXPECT_EQ(horizontal->Position(), limits.Width() / 2);
    // Panning moves x only.
    const int32_t y = PaneOffset().fDy;
    horizontal->ScrollTo(0);
    TickAfter(10);
    EXPECT_EQ(PaneOffset().fDx, limits.fRight);
    EXPECT_EQ(PaneOffset().fDy, y);
}

// --- the selection frames -----------------------------------------------------------------------

class SelectionFrameTest : public ToolBarTest {
protected:
    // The disc's effect sounds and design pictures (the frames' handles
    // among them), opened before the tool bar makes the handles.
    void BeforeStage() override {
        ASSERT_NO_FATAL_FAILURE(OpenEffectSounds());
        ASSERT_NO_FATAL_FAILURE(OpenDesignPictures());
    }

    // A stylable, movable and resizable text added in the middle of the
    // shown pane, kept at the pane's present zoom; the pane shown again, so
    // that the text has its molecule.
    TextAsset* AddText() {
        ProjectPane* pane = fDesign->CurrentPane();
        UUBox box = pane->Box();
        box.Shrink(std::min(box.Width(), box.Height()) / 3);
        const uint32_t flags = AssetFlags::kStylable | AssetFlags::kMovable | AssetFlags::kResizable;
        auto* text = static_cast<TextAsset*>(pane->AddAsset(std::make_unique<TextAsset>(
            *pane, 1, AssetFlags(flags), box, 0, TextAsset::DefaultStyle(), "Hello", pane->Zoom())));
        fDesign->ShowPane(fDesign->ItemIndex(), fDesign->PaneIndex());
        return text && text->Molecule() ? text : nullptr;
    }
    // A stage box in the tool bar's coordinates (the frames').
    UUBox InToolBar(UUBox box) const {
        ToolBar()->Enclosure()->BoxToLocal(box);
        return box;
    }
    // The text frame's frame and bottom-right handle sit on the visible
    // part of the text.
    void ExpectFrameOn(const TextAsset* text) const {
        TextManipulatorMolecule* frame = ToolBar()->TextFrame();
        const UUBox visible = InToolBar(text->Molecule()->EnclosureBox());
        ASSERT_TRUE(visible.IsNotEmpty());
        EXPECT_EQ(frame->Frame()->Bounds(), visible);
        EXPECT_EQ(frame->HandleVisual(TextManipulatorMolecule::kBottomRight)->Position(),
                  UUPoint(visible.fRight - HandleFrameMolecule::kHandleInset,
                          visible.fBottom - HandleFrameMolecule::kHandleInset));
    }
};

TEST_F(SelectionFrameTest, TheTextFrameStaysOnItsTextWhenTheZoomTogglesAndWhenThePaneMovesUnderIt) {
    ShowCard();
    TextManipulatorMolecule* frame = ToolBar()->TextFrame();
    ASSERT_NE(frame, nullptr) << "made with the tool bar, before any selection";
    EXPECT_TRUE(frame->IsHidden());
    TextAsset* text = AddText();
    ASSERT_NE(text, nullptr);
    ProjectPane* pane = fDesign->CurrentPane();
    ASSERT_EQ(pane->Zoom(), pane->FirstZoom());
    const UUBox unzoomed = text->Molecule()->StageBox();

    // A text kept at the other zoom level: selecting it toggles the zoom,
    // then selects it again on the pane shown anew.
    text->SetZoomLevel(pane->SecondZoom());
    fDesign->SelectAsset(text);
    TickAfter(10);
    TickAfter(10);
    ASSERT_EQ(pane->Zoom(), pane->SecondZoom());
    ASSERT_EQ(frame->TheAsset(), text);
    EXPECT_EQ(ToolBar()->TextFrame(), frame) << "the same frame for the scene's life";
    EXPECT_EQ(fDesign->SelectedAsset(), text);
    EXPECT_EQ(ToolBar()->Manipulator()->TheAsset(), nullptr);
    EXPECT_FALSE(frame->IsHidden());
    EXPECT_NE(text->Molecule()->StageBox(), unzoomed);
    ExpectFrameOn(text);

    // The zoomed pane scrolled under the selected text; the design scene's
    // request to follow the selection (as after every step of a move) puts
    // the frame back on the text.
    const UUBox before = text->Molecule()->StageBox();
    const UUBox limits = fDesign->PaneSubScene()->ScrollLimits();
    ASSERT_GT(limits.Width(), 0);
    fDesign->ScrollPaneView(PaneOffset().fDx == limits.fLeft ? limits.fRight : limits.fLeft, 0,
                            PaneSubScene::kScrollHorizontal);
    ASSERT_NE(text->Molecule()->StageBox(), before);
    fDesign->UpdateManipulator();
    ExpectFrameOn(text);

    // Handles hide while the text is moved and come back after.
    fDesign->HideManipulatorHandles();
    for (int32_t i = 0; i < HandleFrameMolecule::kHandleCount; ++i) EXPECT_FALSE(frame->HandleVisual(i)->IsShown());
    fDesign->ShowManipulatorHandles();
    for (int32_t i = 0; i < HandleFrameMolecule::kHandleCount; ++i) EXPECT_TRUE(frame->HandleVisual(i)->IsShown());

    fDesign->SelectAsset(nullptr);
    EXPECT_EQ(frame->TheAsset(), nullptr);
    EXPECT_TRUE(frame->IsHidden());
    EXPECT_EQ(fDesign->SelectedAsset(), nullptr);
}

TEST_F(SelectionFrameTest, AHandleDragLoopsTheDesignScenesSoundUntilTheRelease) {
    ShowCard();
    TextAsset* text = AddText();
    ASSERT_NE(text, nullptr);
    fDesign->SelectAsset(text);
    TextManipulatorMolecule* frame = ToolBar()->TextFrame();
    ASSERT_EQ(frame->TheAsset(), text);
    MMGenericSoundChannel* channel = fDesign->EffectChannel();
    ASSERT_NE(channel, nullptr);
    MMPictureButtonVisual* handle = frame->HandleVisual(TextManipulatorMolecule::kTopRight);
    ASSERT_TRUE(handle->IsShown());
    const UUPoint grab = handle->Bounds().Center();
    UUPoint onStage = grab;
    ToolBar()->Enclosure()->PointToStage(onStage);

    Press(onStage.fX, onStage.fY);
    EXPECT_EQ(channel->SoundID(), HandleFrameMolecule::kDragLoopSound);
    EXPECT_TRUE(channel->IsLooping());
    Drag(onStage.fX + 3, onStage.fY + 2);
    EXPECT_TRUE(channel->IsLooping());
    Release(onStage.fX + 3, onStage.fY + 2);
    EXPECT_FALSE(channel->IsPlaying());
    EXPECT_EQ(frame->TheAsset(), text);
}

// --- scrollers ----------------------------------------------------------------------------------

TEST_F(ToolBarTest, OneItemAndOnePaneProjectsHideTheScrollers) {
    ShowPostcard(); // one item, one pane button
    EXPECT_EQ(fDesign->Document()->ItemCount(), 1);
    UIItemScroll* items = ToolBar()->ItemScroll();
    UIPaneScroll* panes = ToolBar()->PaneScroll();
    EXPECT_FALSE(Shown(items));
    EXPECT_FALSE(Shown(items->PreviousButton()));
    EXPECT_FALSE(Shown(items->NextButton()));
    EXPECT_FALSE(Shown(items->LabelButton()));
    EXPECT_FALSE(Shown(panes));
    EXPECT_EQ(panes->Count(), 1);

    // No pane table at all; no document.
    panes->SetPanes(-1, nullptr);
    EXPECT_FALSE(Shown(panes));
    EXPECT_EQ(panes->Count(), 0);
    panes->SetCurrent(0);
    EXPECT_EQ(panes->Current(), 0);
    ToolBar()->SetProject(nullptr);
    EXPECT_FALSE(Shown(items));
    EXPECT_FALSE(Shown(panes));
}

TEST_F(ToolBarTest, TheItemScrollerStepsWithWrapAndLabelsTheItemWithItsPicture) {
    ShowCalendar();
    ProjectDocument* calendar = fDesign->Document();
    ASSERT_EQ(calendar->ItemCount(), 12);
    const PaperDefinition* paper = fDesign->TheCatalog()->FindPaper(calendar->PaperID());
    ASSERT_NE(paper, nullptr);
    UIItemScroll* items = ToolBar()->ItemScroll();
    ASSERT_TRUE(Shown(items));
    EXPECT_TRUE(Shown(items->PreviousButton()));
    EXPECT_TRUE(Shown(items->NextButton()));
    EXPECT_TRUE(Shown(items->LabelButton()));
    EXPECT_EQ(items->Count(), 12);
    EXPECT_STREQ(items->Label(), "1 of 12");

    // The label sits right of the previous button, centred on its height.
    const int32_t pictureHeight = MMPictureHandle::MMPictureHandleFromID(paper->ItemPicture(0)).Size().fDy;
    ASSERT_GT(pictureHeight, 0);
    const UUPoint expected(kPreviousAt.fX + kButtonWidth, kPreviousAt.fY + kButtonHeight / 2 - pictureHeight / 2);
    EXPECT_EQ(items->LabelPosition(), expected);
    EXPECT_EQ(items->LabelButton()->Visual()->Position(), expected);

    // Showing item 2 (the design scene's ShowPane) labels "3 of 12" with
    // the paper's picture of item 2.
    fDesign->ShowPane(2, 0);
    EXPECT_EQ(items->Current(), 2);
    EXPECT_STREQ(items->Label(), "3 of 12");
    EXPECT_STREQ(items->LabelButton()->TipInterpreter()->ToolTipText(), "3 of 12");
    const int32_t picture = paper->ItemPicture(2);
    ASSERT_NE(picture, -1);
    ThreeStateVisual* label = items->LabelButton()->Visual();
    EXPECT_EQ(label->NormalPicture().GlobalID(), picture);
    EXPECT_EQ(label->HighlightedPicture().GlobalID(), picture);
    EXPECT_EQ(label->PressedPicture().GlobalID(), picture);
    // With the paper's picture, no text stands in for it.
    ASSERT_NE(items->LabelText(), nullptr);
    EXPECT_FALSE(items->LabelText()->IsShown());

    // Steps wrap at both ends; each posts the chosen index, which the
    // design scene shows on the next pass.
    struct Case {
        int16_t from;
        short step;
        int16_t to;
    };
    for (const Case& c : {Case{0, UIItemScroll::kPrevious, 11}, Case{11, UIItemScroll::kNext, 0},
                          Case{2, UIItemScroll::kNext, 3}, Case{2, UIItemScroll::kPrevious, 1},
                          Case{5, static_cast<short>(0x8000), 4}}) {
        SCOPED_TRACE(c.from);
        fDesign->ShowPane(c.from, 0);
        items->Step(c.step);
        EXPECT_EQ(items->Current(), c.to);
        TickAfter(10);
        EXPECT_EQ(fDesign->ItemIndex(), c.to);
        EXPECT_EQ(items->Current(), c.to);
    }

    // The next button's click steps too.
    fDesign->ShowPane(3, 0);
    Paint();
    Click(kNextAt.fX + kButtonWidth / 2, kNextAt.fY + kButtonHeight / 2);
    TickAfter(10);
    EXPECT_EQ(fDesign->ItemIndex(), 4);
    EXPECT_STREQ(items->Label(), "5 of 12");
}

TEST_F(ToolBarTest, EditionPlinkoroLabelsItemsByItsOwnPatternWithoutFormattingIt) {
    frameworktest::EditionTexts texts("201, \"Page %d of %d (%s%%)\"\n");
    ShowCalendar();
    UIItemScroll* items = ToolBar()->ItemScroll();
    fDesign->ShowPane(2, 0);
    EXPECT_STREQ(items->Label(), "3 of 12") << "edition Fenk keeps its own";
    SetEditionKind(EditionKind::kPlinkoro);
    fDesign->ShowPane(3, 0);
    SetEditionKind(EditionKind::kFenk);
    EXPECT_STREQ(items->Label(), "Page 4 of 12 (%s%%)");
    EXPECT_STREQ(items->LabelButton()->TipInterpreter()->ToolTipText(), "Page 4 of 12 (%s%%)");
}

TEST_F(ToolBarTest, SteppingToAnotherItemOrPaneResetsTheZoomOfThePaneLeft) {
    ShowCalendar();
    ProjectPane* left = fDesign->CurrentPane();
    ShowZoomed(true);
    ASSERT_NE(left->Zoom(), left->FirstZoom());
    ToolBar()->ItemScroll()->Step(UIItemScroll::kNext);
    TickAfter(10);
    EXPECT_EQ(fDesign->ItemIndex(), 1);
    EXPECT_EQ(left->Zoom(), left->FirstZoom());

    left = fDesign->CurrentPane();
    ShowZoomed(true);
    ToolBar()->PaneScroll()->Next();
    TickAfter(10);
    EXPECT_EQ(fDesign->PaneIndex(), 1);
    EXPECT_EQ(left->Zoom(), left->FirstZoom());
}

TEST_F(ToolBarTest, SteppingFromAPaneTheNextItemLacksShowsItsFirstPane) {
    ShowCalendar();
    ProjectItem* first = fDesign->Document()->Item(0);
    ASSERT_EQ(fDesign->Document()->Item(1)->PaneCount(), 2);
    // Item 0 gets a third pane like its first.
    auto extra = std::make_unique<ProjectPane>(first, 2);
    UUGrowableArray<PanePlacement> placements;
    placements.InsertAt(0, first->Pane(0)->Placement(0));
    extra->SetPlacements(placements);
    extra->SetViewArea(fDesign->PaneSubScene()->PaneArea());
    first->AppendPane(std::move(extra));
    fDesign->ShowPane(0, 2);
    ASSERT_EQ(fDesign->PaneIndex(), 2);
    ToolBar()->ItemScroll()->Step(UIItemScroll::kNext);
    TickAfter(10);
    EXPECT_EQ(fDesign->ItemIndex(), 1);
    EXPECT_EQ(fDesign->PaneIndex(), 0);
    EXPECT_EQ(ToolBar()->ItemScroll()->Current(), 1);
}

TEST_F(ToolBarTest, ThePaneScrollerStepsThroughThePanesWithTheirPicturesTipsAndSounds) {
    ShowCard();
    UIPaneScroll* panes = ToolBar()->PaneScroll();
    ASSERT_TRUE(Shown(panes));
    ASSERT_EQ(panes->Count(), 4);
    const std::vector<std::string> tips = {"Front", "Inside left", "Inside right", "Back"};
    ASSERT_EQ(panes->Entries().size(), tips.size());
    for (size_t i = 0; i < tips.size(); ++i) {
        EXPECT_EQ(panes->Entries()[i].fTipText, tips[i]);
        EXPECT_NE(panes->Entries()[i].fPictures[0], -1);
    }
    EXPECT_EQ(panes->LeaveSound(), -1);

    // Index 0's sounds differ from the others'; the click wraps after the
    // last pane and posts the index, which the design scene shows.
    for (int16_t expected : {1, 2, 3, 0}) {
        panes->Next();
        EXPECT_EQ(panes->Current(), expected);
        const UIPaneScroll::PaneEntry& entry = panes->Entries()[static_cast<size_t>(expected)];
        EXPECT_EQ(panes->Visual()->NormalPicture().GlobalID(), entry.fPictures[0]);
        EXPECT_EQ(panes->Visual()->HighlightedPicture().GlobalID(), entry.fPictures[1]);
        EXPECT_EQ(panes->Visual()->PressedPicture().GlobalID(), entry.fPictures[2]);
        EXPECT_EQ(std::string(panes->TipInterpreter()->ToolTipText()), entry.fTipText);
        EXPECT_EQ(panes->ReleaseSound(),
                  expected == 0 ? UIPaneScroll::kFirstReleaseSound : UIPaneScroll::kOtherReleaseSound);
        EXPECT_EQ(panes->PressSound(), expected == 0 ? UIPaneScroll::kFirstPressSound : UIPaneScroll::kOtherPressSound);
        TickAfter(10);
        EXPECT_EQ(fDesign->PaneIndex(), expected);
        EXPECT_EQ(panes->Current(), expected) << "showing the pane sets the scroller without posting";
    }
    // An index without entry changes nothing.
    panes->SetCurrent(7);
    EXPECT_EQ(panes->Current(), 0);

}

// --- New and Exit -------------------------------------------------------------------------------

class ToolBarQuestionTest : public ToolBarTest {
protected:
    void SetUp() override {
        ToolBarTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenDiscTexts());
    }
    void TearDown() override {
        fTexts.reset();
        ToolBarTest::TearDown();
    }

    static std::string Question(const char* buttons, const char* answer) {
        return frameworktest::MessageBoxLine("question", buttons, "Fenk Folivant",
                                             "Do you want to save the changes to your project?", answer);
    }
};

TEST_F(ToolBarQuestionTest, TheButtonsTipTheEditionsTexts) {
    // Started again, now with the edition texts.
    LeaveDesignScene();
    stagefixture::StartToFullTicks(*fStage, fDesign);
    using C = UISubScene;
    const std::vector<std::pair<C::CommandType, std::string>> tips = {
        {C::kSaveCommand, "Save your project"},   {C::kOpenCommand, "Open a saved project"},
        {C::kEmailCommand, "Save this page as a picture to e-mail"}, {C::kPrintCommand, "Print your project"},
        {C::kExitCommand, "Leave Fenk Folivant"}, {C::kUndoCommand, "Undo the last change"},
        {C::kZoomInCommand, "Zoom in"},           {C::kZoomOutCommand, "Zoom out"},
        {C::kClearCommand, "Clear this page"}};
    for (const auto& [type, tip] : tips) {
        auto* interpreter =
            dynamic_cast<ToolTipInterpreter<AnimatedButtonInterpreter>*>(ToolBar()->Button(type)->Interpreter());
        ASSERT_NE(interpreter, nullptr) << type;
        EXPECT_EQ(std::string(interpreter->ToolTipText()), tip);
    }
    EXPECT_STREQ(ToolBar()->NewButton()->TipInterpreter()->ToolTipText(), "Start a new project");

    // Edition Korvad's are fixed texts.
    SetEditionKind(EditionKind::kKorvad);
    LeaveDesignScene();
    stagefixture::StartToFullTicks(*fStage, fDesign);
    SetEditionKind(EditionKind::kFenk);
    auto* exit =
        dynamic_cast<ToolTipInterpreter<AnimatedButtonInterpreter>*>(ToolBar()->Button(C::kExitCommand)->Interpreter());
    ASSERT_NE(exit, nullptr);
    EXPECT_STREQ(exit->ToolTipText(), "Exit Korvad Folivant");
    EXPECT_STREQ(ToolBar()->NewButton()->TipInterpreter()->ToolTipText(), "Start a New Project");
}

TEST_F(ToolBarQuestionTest, NewAsksToSaveOnlyWhenThereAreUnsavedChanges) {
    Application application(frameworktest::TestAllocator());
    for (int32_t unsaved : {0, 1, 2}) {
        SCOPED_TRACE(unsaved);
        application.SetUnsaved(unsaved);
        const std::string script = "messagebox no\n";
        frameworktest::DialogLog log(&script);
        // The New button's command runs at once, not through the timer.
        MMCommand* command = ToolBar()->NewButton()->Interpreter()->Command();
        ASSERT_NE(command, nullptr);
        command->Post();
        TickAfter(10);
        EXPECT_EQ(fDesign->Timer()->PendingCount(), 0);
        const std::vector<std::string> expected =
            unsaved == 0 ? std::vector<std::string>{} : std::vector<std::string>{Question("yes-no", "no")};
        EXPECT_EQ(log.Lines(), expected);
        EXPECT_NE(fDesign->Document(), nullptr) << "the project stays until a new one is made";
        EXPECT_TRUE(fDesign->IsOptionsStateStale());
        fDesign->ClearOptionsStateStale();
    }
}

TEST_F(ToolBarQuestionTest, ExitStaysOnCancelOrAFailedSaveAndOtherwiseGoesToTheCredits) {
    Application application(frameworktest::TestAllocator());
    struct Case {
        int32_t unsaved;
        const char* script;
        std::vector<std::string> boxes;
        bool leaves;
    };
    const Case cases[] = {
        {1, "messagebox cancel\n", {Question("yes-no-cancel", "cancel")}, false},
        // Yes, then a save dialog the user cancels: no save, no exit.
        {2, "messagebox yes\nfiledialog cancel\n", {Question("yes-no-cancel", "yes")}, false},
        {1, "messagebox no\n", {Question("yes-no-cancel", "no")}, true},
        {0, "", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        if (fStage->CurrentScene() != fDesign) stagefixture::StartToFullTicks(*fStage, fDesign);
        application.SetUnsaved(c.unsaved);
        const std::string script = c.script;
        frameworktest::DialogLog log(&script);
        fStage->SetSwitchHold();
        ToolBar()->RunToolBarCommand(UISubScene::kExitCommand);
        RunTimer();
        EXPECT_FALSE(fStage->SwitchHold());
        std::vector<std::string> boxes;
        for (const std::string& line : log.Lines()) {
            if (line.rfind("messagebox", 0) == 0) boxes.push_back(line);
        }
        EXPECT_EQ(boxes, c.boxes);
        TickAfter(10);
        TickAfter(10);
        EXPECT_EQ(fStage->CurrentScene() != fDesign, c.leaves);
        if (c.leaves) {
            EXPECT_EQ(fStage->CurrentScene(), fStage->Credits());
        }
    }
}

} // namespace
