// The design scene on a headless stage, built from the disc's design-screen
// leaves (Zibs/Sample.mms with its pictures Zibs/Sample.mmp): a greeting
// card (kind 0, two pages) shown in its frame with the page label, pages
// turned, tabs switched, slots chosen by click, the tab scroll bar, the text
// tools' events and the font list's keys, the Get Photos dialog and a photo
// placed from it; and the design-screen leaf index read from leaves written
// by the test.
#include "zibs/design/DesignScene.h"

#include "engine/MMPictureLoader.h"
#include "engine/MMStageEvent.h"
#include "engine/MMVisual.h"
#include "platform/Folders.h"
#include "zibs/ScriptAnimations.h"
#include "zibs/design/FontDropDown.h"
#include "zibs/design/PaneMolecule.h"
#include "zibs/pages/AssetFactory.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/TXTAsset.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"
#include "zibs/scenes/AnimatedScrollThumb.h"
#include "zibs/scenes/EventManager.h"
#include "zibs/scenes/HotSpotVisuals.h"
#include "zibs/scenes/ItemMolecules.h"
#include "zibs/scenes/TabAssets.h"
#include "zibs/tests/DesignSceneFixture.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace zibs {
namespace {

using scenefixture::Event;

constexpr int32_t kClipArtTab = 4;
constexpr int32_t kBackgroundTab = 1;
// The slots' places on the disc's screen (a row under the tabs).
constexpr int32_t kSlotX = 10;
constexpr int32_t kSlotPitch = 46;
constexpr int32_t kSlotY = 330;

using designfixture::kCardKind;
using designfixture::TestDesignScene;
using DesignSceneTest = designfixture::DesignSceneTest;

TEST_F(DesignSceneTest, TheIndexListsTheDiscsScreensAndTheSeparator) {
    const DesignScreenIndex& index = fDesign->Index();
    EXPECT_EQ(index.separator, " / ");
    // Every kind with pages that the pick-a-project scene starts or a
    // sample file holds has its screen; kinds without pages have none.
    for (int32_t kind : {0, 1, 4, 6, 7, 13, 20}) EXPECT_NE(index.LeafOfKind(kind), kNoLeaf) << kind;
    EXPECT_EQ(index.LeafOfKind(5), kNoLeaf);
    EXPECT_EQ(index.LeafOfKind(23), kNoLeaf);
    EXPECT_EQ(index.LeafOfKind(-1), kNoLeaf);
    EXPECT_EQ(index.LeafOfKind(27), kNoLeaf);
}

TEST_F(DesignSceneTest, StartsOnTheFirstTabOfItsScreenWithThePageFramedAndLabelled) {
    EXPECT_EQ(fDesign->CurrentTab(), kClipArtTab);
    EXPECT_EQ(fDesign->PortraitArea(), Box(200, 52, 450, 438));
    EXPECT_EQ(fDesign->LandscapeArea(), Box(150, 110, 490, 330));
    EXPECT_EQ(fDesign->DefaultVisualSize(), Pair(60, 60));
    EXPECT_EQ(fDesign->FrameLayer(), 150);
    ASSERT_NE(fDesign->PageFrame(), nullptr);
    ASSERT_NE(fDesign->PageMolecule(), nullptr);
    EXPECT_EQ(fDesign->PageMolecule()->GetPane(), TheProject().Pane(0));
    EXPECT_EQ(fDesign->PageMolecule()->ScreenBox(), Box(200, 52, 450, 438));
    EXPECT_EQ(PageLabel(), "1 / 2");
    EXPECT_TRUE(TurnButtonHidden(1));
    EXPECT_FALSE(TurnButtonHidden(0));
    // The current tab's button is pressed and does not react; the others are
    // ready.
    for (int32_t tab = 0; tab < DesignScene::kTabCount; ++tab) {
        ASSERT_NE(TabButton(tab), nullptr) << tab;
        EXPECT_EQ(TabButton(tab)->IsEnabled(), tab != kClipArtTab) << tab;
    }
    // The clip-art tab: four slots over ten items, the scroll bar built.
    ASSERT_NE(fDesign->TabModel(kClipArtTab), nullptr);
    EXPECT_EQ(fDesign->TabModel(kClipArtTab)->GetCount(), 10);
    for (int32_t s = 0; s < 4; ++s) {
        ASSERT_NE(Slot(s), nullptr) << s;
        EXPECT_FALSE(Slot(s)->IsPartHidden()) << s;
    }
    EXPECT_NE(fDesign->Thumb(), nullptr);
    EXPECT_NE(fDesign->BackArrow(), nullptr);
    EXPECT_NE(fDesign->ForwardArrow(), nullptr);
    EXPECT_NE(fDesign->ScrollBarManager(), nullptr);
    // The standing buttons and the layout's e-mail button.
    EXPECT_NE(BaseScene::FindMolecule(fDesign->StandingButtons(), DesignScene::kEventSave, -1, 0), nullptr);
    BaseButton* email = BaseScene::FindMolecule(fDesign->LayoutButtons(), DesignScene::kEventEmail, -1, 0);
    ASSERT_NE(email, nullptr);
    EXPECT_FALSE(email->IsPartHidden());
}

// The disc's screens of the other kinds the pick-a-project scene starts:
// the page in its frame of the right orientation, the label counting the
// kind's pages.
struct KindScreen {
    int32_t kind;
    const char* label;
    bool landscape;
};

class DesignSceneKindsTest : public designfixture::DesignSceneTest,
                             public ::testing::WithParamInterface<KindScreen> {
protected:
    int32_t ProjectKind() const override { return GetParam().kind; }
};

TEST_P(DesignSceneKindsTest, ShowsTheFirstPageFramedAndLabelled) {
    const KindScreen& screen = GetParam();
    ASSERT_NE(fDesign->PageFrame(), nullptr);
    ASSERT_NE(fDesign->PageMolecule(), nullptr);
    EXPECT_EQ(fDesign->PageMolecule()->GetPane(), TheProject().Pane(0));
    const Box area = screen.landscape ? fDesign->LandscapeArea() : fDesign->PortraitArea();
    const Box page = fDesign->PageMolecule()->ScreenBox();
    EXPECT_GT(page.Width(), 0);
    EXPECT_TRUE(page.fLeft >= area.fLeft && page.fTop >= area.fTop && page.fRight <= area.fRight &&
                page.fBottom <= area.fBottom)
        << page.fLeft << " " << page.fTop << " " << page.fRight << " " << page.fBottom;
    EXPECT_EQ(PageLabel(), screen.label);
    ASSERT_NE(TabButton(kClipArtTab), nullptr);
}

INSTANTIATE_TEST_SUITE_P(PickAProjectKinds, DesignSceneKindsTest,
                         ::testing::Values(KindScreen{1, "1 / 3", false}, KindScreen{4, "1 / 6", false},
                                           KindScreen{13, "1 / 1", true}));

TEST_F(DesignSceneTest, TurningPagesWrapsAndKeepsTheLabelAndButtons) {
    struct Step {
        int32_t value;
        const char* label;
        bool previousHidden;
        bool nextHidden;
    };
    const Step steps[] = {
        {0, "2 / 2", false, true},  // forward
        {0, "1 / 2", true, false},  // forward from the last: the first
        {1, "2 / 2", false, true},  // back from the first: the last
        {1, "1 / 2", true, false},
    };
    for (const Step& step : steps) {
        Send(DesignScene::kEventTurnPage, step.value);
        EXPECT_EQ(PageLabel(), step.label);
        EXPECT_EQ(TurnButtonHidden(1), step.previousHidden) << step.label;
        EXPECT_EQ(TurnButtonHidden(0), step.nextHidden) << step.label;
        ASSERT_NE(fDesign->PageMolecule(), nullptr);
        EXPECT_EQ(fDesign->PageMolecule()->GetPane(), TheProject().CurrentPane());
    }
}

TEST_F(DesignSceneTest, SwitchingTabsSavesTheScrollPositionAndRebuildsTheTabsLeaf) {
    // Scroll the clip-art tab on: the first item follows the position.
    fDesign->ScrollBarManager()->PostEvent(DSScrollBarEventManager::kSetPosition, Pair(0, 0), 5000);
    Ticks(4);
    const int32_t position = fDesign->ScrollBarManager()->GetPosition();
    EXPECT_GT(position, 0);
    EXPECT_GT(fDesign->TabModel(kClipArtTab)->GetFirst(), 0);

    // The same tab again does nothing.
    BaseButton** before = fDesign->TabButtons();
    Send(DesignScene::kEventSwitchTab, kClipArtTab);
    EXPECT_EQ(fDesign->TabButtons(), before);

    // To the text tab: the position is kept, the scroll bar goes, the
    // alignment group shows its centre button pressed.
    Send(DesignScene::kEventSwitchTab, DesignScene::kTextTab);
    EXPECT_EQ(fDesign->CurrentTab(), DesignScene::kTextTab);
    EXPECT_EQ(fDesign->SavedScrollPosition(kClipArtTab), position);
    EXPECT_EQ(fDesign->Thumb(), nullptr);
    EXPECT_EQ(fDesign->BackArrow(), nullptr);
    EXPECT_FALSE(fDesign->IsTrackPressed());
    for (int32_t v = 0; v < 3; ++v) {
        BaseButton* button = BaseScene::FindMolecule(fDesign->TabButtons(), DesignScene::kEventTextAlignment, v, 0);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(static_cast<AnimatedButtonMolecule*>(button)->IsEnabled(), v != 1) << v;
    }
    EXPECT_TRUE(TabButton(kClipArtTab)->IsEnabled());
    EXPECT_FALSE(TabButton(DesignScene::kTextTab)->IsEnabled());

    // The background tab: three items in four slots; the fourth hides.
    Send(DesignScene::kEventSwitchTab, kBackgroundTab);
    EXPECT_EQ(fDesign->CurrentTab(), kBackgroundTab);
    EXPECT_NE(fDesign->Thumb(), nullptr);
    for (int32_t s = 0; s < 4; ++s) {
        ASSERT_NE(Slot(s), nullptr);
        EXPECT_EQ(Slot(s)->IsPartHidden(), s == 3) << s;
    }
}

TEST_F(DesignSceneTest, ClickingASlotPutsItsItemOnThePage) {
    Pane* pane = TheProject().Pane(0);
    ASSERT_NE(pane, nullptr);
    const TabAssets* model = fDesign->TabModel(kClipArtTab);
    const int32_t item = model->ItemOfSlot(1);
    ASSERT_NE(item, -1);
    Click(kSlotX + kSlotPitch + 20, kSlotY + 20);
    Ticks(4);
    const Asset* art = pane->FindAssetOfKind(4, false);
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(fDesign->PageMolecule()->SelectedSlot(), 4);
}

TEST_F(DesignSceneTest, ScrollingWithoutAModelOrRoomRefuses) {
    // The text tab has no model: nothing happens.
    Send(DesignScene::kEventSwitchTab, DesignScene::kTextTab);
    fServices.fSounds.clear();
    fDesign->ScrollTabTo(7000);
    EXPECT_TRUE(fServices.fSounds.empty());
    // The background tab's three items fit its four slots: the refusal sound.
    Send(DesignScene::kEventSwitchTab, kBackgroundTab);
    fDesign->ScrollTabTo(7000);
    EXPECT_EQ(fDesign->TabModel(kBackgroundTab)->GetFirst(), 0);
    ASSERT_EQ(fServices.fSounds.size(), 1u);
    EXPECT_EQ(fServices.fSounds[0], fDesign->RefusalSound());
}

TEST_F(DesignSceneTest, ARestartForgetsTabAndPositionsUnlessKeptForThePreview) {
    Send(DesignScene::kEventSwitchTab, kBackgroundTab);
    fDesign->ScrollTabTo(0);
    Send(DesignScene::kEventSwitchTab, kClipArtTab);
    fDesign->ScrollBarManager()->PostEvent(DSScrollBarEventManager::kSetPosition, Pair(0, 0), 6000);
    Ticks(4);
    Send(DesignScene::kEventSwitchTab, kBackgroundTab);
    const int32_t saved = fDesign->SavedScrollPosition(kClipArtTab);
    ASSERT_GT(saved, 0);

    // Kept: the same tab, the same positions.
    DesignScene::SetKeepState(true);
    fDesign->Stop();
    fDesign->Start();
    Ticks(3);
    EXPECT_EQ(fDesign->CurrentTab(), kBackgroundTab);
    EXPECT_EQ(fDesign->SavedScrollPosition(kClipArtTab), saved);
    EXPECT_FALSE(DesignScene::KeepState());

    // Not kept: the screen's first tab and every position 0.
    fDesign->Stop();
    fDesign->Start();
    Ticks(3);
    EXPECT_EQ(fDesign->CurrentTab(), kClipArtTab);
    EXPECT_EQ(fDesign->SavedScrollPosition(kClipArtTab), 0);
    EXPECT_NE(fDesign->PageMolecule(), nullptr);
    EXPECT_EQ(PageLabel(), "1 / 2");
}

TEST_F(DesignSceneTest, TheInputBlockerIsPoppedByTheNextEventAndBlocksKeysAndCommands) {
    Send(kPushInputBlockerEvent, 0);
    EXPECT_EQ(fDesign->GetOverlayDepth(), 1);
    EXPECT_TRUE(fDesign->Command(1000));
    Send(DesignScene::kEventNothing, 0); // event 1 leaves it up
    EXPECT_EQ(fDesign->GetOverlayDepth(), 1);
    Send(DesignScene::kEventTurnPage, 0); // any other pops it first
    EXPECT_EQ(fDesign->GetOverlayDepth(), 0);
    EXPECT_EQ(PageLabel(), "2 / 2");
    // Delete without an edited text is taken and changes nothing.
    const int32_t changes = TheProject().ChangeCount();
    EXPECT_TRUE(fDesign->Command(1000));
    EXPECT_EQ(TheProject().ChangeCount(), changes);
}

TEST_F(DesignSceneTest, WithoutTheViewerTheEmailButtonIsHidden) {
    DesignScene::SetUseViewer(false);
    fDesign->Stop();
    fDesign->Start();
    Ticks(2);
    BaseButton* email = BaseScene::FindMolecule(fDesign->LayoutButtons(), DesignScene::kEventEmail, -1, 0);
    ASSERT_NE(email, nullptr);
    EXPECT_TRUE(email->IsPartHidden());
    DesignScene::SetUseViewer(true);
}

TEST_F(DesignSceneTest, TypingOnAPageWithATextSwitchesToTheTextTabAndBeginsEditing) {
    Pane* pane = TheProject().Pane(0);
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->FindAssetOfKind(3, false), nullptr);
    // Without a text a typed letter starts nothing.
    fDesign->KeyDown(static_cast<uint32_t>('a') << 16);
    EXPECT_EQ(fDesign->CurrentTab(), kClipArtTab);
    EXPECT_TRUE(fDesign->fBegun.empty());

    auto* text = dynamic_cast<TXTAsset*>(pane->FindAssetOfKind(3, true));
    if (text == nullptr) text = static_cast<TXTAsset*>(pane->InsertInLayoutOrder(std::make_unique<TXTAsset>(3)));
    ASSERT_NE(text, nullptr);
    text->SetText("Hello");
    ASSERT_NE(pane->FindAssetOfKind(3, false), nullptr);
    fDesign->KeyDown(static_cast<uint32_t>('a') << 16);
    EXPECT_EQ(fDesign->CurrentTab(), DesignScene::kTextTab);
    ASSERT_EQ(fDesign->fBegun.size(), 1u);
    EXPECT_EQ(fDesign->fBegun[0], 3);
}

TEST_F(DesignSceneTest, TheTrackHeldDownIsReportedToTheScrollBarsManager) {
    ASSERT_NE(fDesign->Thumb(), nullptr);
    EXPECT_FALSE(fDesign->IsTrackPressed());
    // Below the thumb, on the track (150, 90) - (174, 290).
    Mouse(162, 250, 0);
    Mouse(162, 250, MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld);
    EXPECT_TRUE(fDesign->IsTrackPressed());
    EXPECT_TRUE(fDesign->ScrollBarManager()->IsBusy());
    Ticks(6);
    EXPECT_GT(fDesign->ScrollBarManager()->GetPosition(), 0); // paging towards the press
    Mouse(162, 250, MMStageEvent::kButtonReleased);
    EXPECT_FALSE(fDesign->IsTrackPressed());
    Ticks(20);
}

TEST_F(DesignSceneTest, TheBorderTabFollowsThePagesOrientationAndKeepsTheChosenSlot) {
    // A border chosen in slot 1 of the border tab is remembered.
    Send(DesignScene::kEventSwitchTab, 2);
    ASSERT_EQ(fDesign->CurrentTab(), 2);
    ASSERT_EQ(fDesign->TabModel(2)->GetCount(), 3); // the portrait list
    fDesign->ChooseSlot(1);
    EXPECT_EQ(fDesign->Tab2Slot(), 1);
    EXPECT_EQ(fDesign->Tab2First(), 0);
    // A landscape page brings the landscape list of two; portrait its three.
    fDesign->SwitchAssetTabs(2);
    EXPECT_EQ(fDesign->TabModel(2)->GetCount(), 2);
    ASSERT_NE(fDesign->PageMolecule(), nullptr);
    fDesign->SwitchAssetTabs(1);
    EXPECT_EQ(fDesign->TabModel(2)->GetCount(), 3);
    ASSERT_NE(fDesign->PageMolecule(), nullptr);
    EXPECT_EQ(fDesign->PageMolecule()->GetPane(), TheProject().CurrentPane());
}

// --- The leaf index, from leaves the test writes ----------------------------------------------

class DesignScreenIndexTest : public scenefixture::SceneTest {};

TEST_F(DesignScreenIndexTest, KeepsTheFirstLeafOfAKindAndIgnoresKindsOutOfRange) {
    auto& w = fLeaves;
    auto design = [&](int32_t kind) {
        const int leaf = w.Typed();
        w.Long(leaf, 0, kind);
        return leaf;
    };
    const int index = w.Typed();
    const int separator = w.Strings({"-of-a-very-long-separator-text-that-goes-on"});
    const int first = design(3);
    const int second = design(3);
    const int negative = design(-1);
    const int tooBig = design(27);
    const int last = design(26);
    w.LeafRow(index, 2, separator);
    for (int leaf : {first, second, negative, tooBig, last}) w.LeafRow(index, 3, leaf);
    WriteLeaves();

    DesignScreenIndex read;
    read.Read(Id(index));
    EXPECT_EQ(read.separator, std::string("-of-a-very-long-separator-text-that-goes-on").substr(0, 31));
    EXPECT_EQ(read.LeafOfKind(3), Id(first));
    EXPECT_EQ(read.LeafOfKind(26), Id(last));
    int32_t listed = 0;
    for (ScriptedLeafID leaf : read.leaves) listed += leaf != kNoLeaf;
    EXPECT_EQ(listed, 2);

    // A leaf that is not there gives an empty index.
    DesignScreenIndex none;
    none.Read(Id(900));
    EXPECT_TRUE(none.separator.empty());
    EXPECT_EQ(none.LeafOfKind(3), kNoLeaf);
}

// The text tab's tools: each event reaches its editor operation with its
// value; the face comes from the font list's row; the alignment group shows
// the chosen button pressed.
TEST_F(DesignSceneTest, TheTextToolsEventsReachTheEditorOperations) {
    Send(DesignScene::kEventSwitchTab, DesignScene::kTextTab);
    FontDropDown* list = fDesign->FontList();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->Count(), 0);
    const std::string firstFace = list->FaceName(0);
    struct Case {
        int32_t event;
        int32_t value;
        std::string tool; // "" for none
    };
    const Case cases[] = {
        {DesignScene::kEventTextFace, 0, "face " + firstFace},
        {DesignScene::kEventTextFace, list->Count(), ""}, // no such row
        {DesignScene::kEventTextSize, 3, "size 3"},
        {DesignScene::kEventTextStyle, 1, "style 1"},
        {DesignScene::kEventTextStyle, 0, "style 0"},
        {DesignScene::kEventTextColor, 11, "color 11"},
        {DesignScene::kEventTextAlignment, 2, "alignment 2"},
        {DesignScene::kEventTextAlignment, 0, "alignment 0"},
    };
    for (const Case& c : cases) {
        fDesign->fTools.clear();
        Send(c.event, c.value);
        if (c.tool.empty()) {
            EXPECT_TRUE(fDesign->fTools.empty()) << c.event << " " << c.value;
        } else {
            ASSERT_EQ(fDesign->fTools.size(), 1u) << c.event << " " << c.value;
            EXPECT_EQ(fDesign->fTools[0], c.tool);
        }
    }
    // The last alignment chosen is the pressed (unresponsive) button.
    for (int32_t value = 0; value <= 2; ++value) {
        BaseButton* button = BaseScene::FindMolecule(fDesign->TabButtons(), DesignScene::kAlignmentGroup, value, 0);
        ASSERT_NE(button, nullptr) << value;
        ASSERT_EQ(button->Kind(), BaseButton::kAnimatedButton);
        EXPECT_EQ(static_cast<AnimatedButtonMolecule*>(button)->IsEnabled(), value != 0) << value;
    }
}

// While the font list is open it takes the arrow and choice keys (stage
// commands), the choice sets the editor's face, and no other command or key
// reaches the scene.
TEST_F(DesignSceneTest, TheOpenFontListTakesItsKeysAndItsChoiceSetsTheFace) {
    Send(DesignScene::kEventSwitchTab, DesignScene::kTextTab);
    FontDropDown* list = fDesign->FontList();
    ASSERT_NE(list, nullptr);
    if (list->Count() < 2) GTEST_SKIP() << "one face installed";
    list->SelectByName(list->FaceName(0));
    list->Open();
    Ticks(2);
    // A typed letter is swallowed: no text editing begins.
    EXPECT_TRUE(fDesign->KeyDown(static_cast<uint32_t>('a') << 16));
    EXPECT_TRUE(fDesign->fBegun.empty());
    fDesign->fTools.clear();
    EXPECT_TRUE(fDesign->Command(FontDropDown::kDownKey));
    EXPECT_TRUE(fDesign->Command(FontDropDown::kChooseKey));
    ASSERT_EQ(fDesign->fTools.size(), 1u);
    EXPECT_EQ(fDesign->fTools[0], std::string("face ") + list->FaceName(1));
    // Closed, the keys are the scene's: no text is edited, so the arrow
    // commands change nothing.
    list->Close();
    fDesign->fTools.clear();
    EXPECT_TRUE(fDesign->Command(FontDropDown::kDownKey));
    EXPECT_TRUE(fDesign->fTools.empty());
}

// Event 31 shows the Get Photos dialog a turn later, made once; the
// scanner's end (stage command 65) hides it; a restart forgets the molecule
// that went with the scene. The standing buttons' leaf stands in for the
// dialog's leaf, which the disc lacks.
TEST_F(DesignSceneTest, TheGetPhotosEventShowsTheDialogWhichTheScannersEndHides) {
    EXPECT_EQ(fDesign->PhotoDialog().Molecule(), nullptr);
    fDesign->PhotoDialog().SetLeaves(DesignScene::kStandingButtonsLeaf, GetPhotoDialog::kTwainStandInLeaf);
    Send(DesignScene::kEventGetPhotos, 0);
    Ticks(2);
    MMChildWindowMolecule* molecule = fDesign->PhotoDialog().Molecule();
    ASSERT_NE(molecule, nullptr);
    EXPECT_FALSE(molecule->IsHidden());
    ASSERT_NE(fDesign->PhotoDialog().Dialog(), nullptr);
    EXPECT_EQ(fDesign->PhotoDialog().Dialog()->BuildCount(), 1);

    EXPECT_TRUE(fDesign->Command(GetPhotoDialog::kCommandTwainShutDown));
    EXPECT_TRUE(molecule->IsHidden());
    Send(DesignScene::kEventGetPhotos, 0);
    Ticks(2);
    EXPECT_EQ(fDesign->PhotoDialog().Molecule(), molecule);
    EXPECT_FALSE(molecule->IsHidden());
    EXPECT_EQ(fDesign->PhotoDialog().Dialog()->BuildCount(), 1);

    fDesign->Stop();
    EXPECT_EQ(fDesign->PhotoDialog().Molecule(), nullptr);
    fDesign->Start();
    Ticks(3);
}

// A dialog leaf that gives no buttons leaves the dialog hidden: it could
// not be closed, and the screen keeps its input.
TEST_F(DesignSceneTest, ADialogWithoutButtonsIsNotShown) {
    fDesign->PhotoDialog().SetLeaves(MakeLeafID(0, 30000), GetPhotoDialog::kTwainStandInLeaf);
    Send(DesignScene::kEventGetPhotos, 0);
    Ticks(2);
    ASSERT_NE(fDesign->PhotoDialog().Molecule(), nullptr);
    EXPECT_TRUE(fDesign->PhotoDialog().Molecule()->IsHidden());
    Send(DesignScene::kEventSwitchTab, kBackgroundTab);
    EXPECT_EQ(fDesign->CurrentTab(), kBackgroundTab);
}

// A photo handed over by the dialog goes into slot 7 of the page shown,
// which keeps the picture's use of its own; none changes nothing.
TEST_F(DesignSceneTest, APlacedPhotoReachesSlotSevenOfTheCurrentPage) {
    Pane* pane = TheProject().Pane(0);
    ASSERT_NE(pane, nullptr);
    TheProject().MarkSaved();
    fDesign->PlacePhoto(nullptr, "");
    EXPECT_EQ(pane->FindAssetOfKind(Pane::kPrintPhotoSlot, false), nullptr);
    EXPECT_FALSE(TheProject().IsChanged());

    const std::string path = plat::ProgramFolder() + "../disc/Photos/Dogs.jpg";
    CDibPtr picture = LoadPictureFile(path.c_str());
    ASSERT_TRUE(picture);
    CDib* placed = picture.get();
    fDesign->PlacePhoto(std::move(picture), path);
    Ticks(2);
    auto* photo = dynamic_cast<PhotoAsset*>(pane->FindAssetOfKind(Pane::kPrintPhotoSlot, false));
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->Picture(), placed);
    EXPECT_EQ(placed->Uses(), 1);
    ASSERT_NE(fDesign->PageMolecule(), nullptr);
    EXPECT_EQ(fDesign->PageMolecule()->GetPane(), pane);
    EXPECT_TRUE(TheProject().IsChanged());
}

} // namespace
} // namespace zibs
