// Every project kind the title offers opens a usable design screen on the
// sample disc: a new project of the kind (as the program makes it once the
// title has chosen) starts the design screen on the disc's own files, which
// finds the kind's leaf, shows the page inside the frame of its orientation,
// the tabs it offers and the page's slots; what each offered tab picks
// stands on the page; the calendars' month and year buttons and the diary's
// day and month buttons step the date of the page's heading.

#include "tavik/design/DesignScene.h"

#include "tavik/KindTable.h"
#include "tavik/design/PaneMolecule.h"
#include "tavik/engine/MMStaticPicture.h"
#include "tavik/engine/MMVisual.h"
#include "tavik/engine/SimpleTask.h"
#include "tavik/pages/CalAsset.h"
#include "tavik/pages/CalTextAsset.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/Project.h"
#include "tavik/scenes/BaseButton.h"
#include "tavik/tests/TavikDiscScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using tavik::DesignScene;

// Whether the frame picture stands at the corner of the page area (each
// orientation's frame is drawn around its area).
bool FrameOfArea(const tavik::MMStaticPicture* frame, const tavik::MMShortBox& area) {
    const tavik::MMPictureVisual* visual = frame != nullptr ? frame->GetVisual() : nullptr;
    if (visual == nullptr) return false;
    const tavik::MMShortBox bounds = visual->Bounds();
    return bounds.left == area.left && bounds.top == area.top && bounds.Width() >= area.Width() - 1 &&
           bounds.Height() >= area.Height() - 1;
}

// The tabs of the card kinds' own leaves that do not yet keep to their
// pages: the further and pattern tabs place art that the cards' layouts have
// no slot for, and the second tab lays the folded card's and the note
// card's wide pages out as upright letter-size pages.
bool CardKindsGap(int32_t kind, int32_t tab) {
    const bool card = kind == 5 || kind == 6 || kind == 7 || kind == 22;
    return (card && (tab == DesignScene::kFurtherTab || tab == 5)) || ((kind == 6 || kind == 7) && tab == 1);
}

// The pages one turn steps over (the note card turns a sheet of two).
int32_t PagesPerTurn(int32_t kind) { return kind == 7 ? 2 : 1; }

// The box's corners within the area's (a pixel of rounding allowed).
bool Within(const zibs::Box& box, const zibs::Box& area) {
    return box.TopLeft().fX >= area.TopLeft().fX - 1 && box.TopLeft().fY >= area.TopLeft().fY - 1 &&
           box.BottomRight().fX <= area.BottomRight().fX + 1 && box.BottomRight().fY <= area.BottomRight().fY + 1;
}

class KindDesignScreensTest : public taviktest::DiscSceneApp {
protected:
    void SetUp() override {
        DiscSceneApp::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        fTasks = std::make_unique<tavik::SimpleTaskThread>(fApp.Stage(), 10);
        tavik::SimpleTaskThread::SetGlobal(fTasks.get());
        fTasks->Activate();
        DesignScene::SetKeepState(false);
        tavik::loadCalendarNames();
    }
    void TearDown() override {
        fApp.SetScene(nullptr, nullptr);
        Tick();
        if (fTasks) fTasks->StopIfScheduled();
        tavik::SimpleTaskThread::SetGlobal(nullptr);
        DiscSceneApp::TearDown();
        fTasks.reset();
    }
    // A new project of the kind on the design screen, as after the title's
    // "New".
    DesignScene* StartKind(int32_t kind) {
        if (fScene != nullptr) {
            fApp.SetScene(nullptr, nullptr);
            Tick();
        }
        fProject.SetProjectKind(kind);
        fScene = fApp.Adopt(std::make_unique<DesignScene>(&fProject));
        fServices.fScenes[DesignScene::kDesignScene] = fScene;
        Show(fScene);
        return fScene;
    }
    // The tabs whose buttons the screen shows.
    std::vector<int32_t> OfferedTabs() const {
        std::vector<int32_t> tabs;
        for (int32_t tab = 0; tab < DesignScene::kTabCount; ++tab) {
            if (Shown(fScene->LayoutButtons(), DesignScene::kEventSwitchTab, tab)) tabs.push_back(tab);
        }
        return tabs;
    }
    bool Shown(tavik::BaseButton** buttons, int32_t event, int32_t value) const {
        tavik::BaseButton* button = tavik::BaseScene::FindMolecule(buttons, event, value, 0);
        return button != nullptr && !button->IsPartHidden();
    }
    // The heading's text and date on the current page.
    std::string Heading() const {
        const tavik::Pane* pane = fScene->CurrentPane();
        const auto* heading = pane == nullptr ? nullptr
                                              : dynamic_cast<const tavik::CalTextAsset*>(pane->FindAssetOfKind(
                                                    DesignScene::kCalendarHeadingKind, true));
        return heading != nullptr ? heading->HeadingText(fProject.Kind() == 21, false) : std::string("(none)");
    }
    int32_t HeadingDate() const {
        int32_t month = 0, year = 0, day = 0;
        const tavik::Pane* pane = fScene->CurrentPane();
        if (pane == nullptr || !pane->GetCalendarTextDate(DesignScene::kCalendarHeadingKind, month, year, day)) return -1;
        return (year * 12 + month - 1) * 32 + day;
    }

    std::unique_ptr<tavik::SimpleTaskThread> fTasks;
    tavik::Project fProject;
    DesignScene* fScene = nullptr;
};

TEST_F(KindDesignScreensTest, EveryKindOpensItsPageInItsFrameWithTheTabsAndTheSlots) {
    for (int32_t kind = 0; kind < tavik::kKindCount; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind) + " " + tavik::TheKindTable().Name(kind));
        DesignScene* scene = StartKind(kind);
        ASSERT_GT(fProject.PaneCount(), 0);
        EXPECT_FALSE(tavik::IsNoLeaf(scene->DesignLeaf())) << "the kind's design-screen leaf";
        const tavik::Pane* pane = scene->CurrentPane();
        ASSERT_NE(pane, nullptr);
        // The page stands in the frame of its orientation.
        const tavik::MMShortBox frame = scene->AreaOfPane(*pane);
        EXPECT_TRUE(FrameOfArea(scene->PageFrame(), frame));
        const tavik::PaneMolecule* page = scene->PageMolecule();
        ASSERT_NE(page, nullptr);
        const zibs::Box area = page->PageScreenBox();
        EXPECT_GT(area.Width(), 0);
        EXPECT_GT(area.Height(), 0);
        EXPECT_TRUE(Within(area, zibs::Box(frame.left, frame.top, frame.right, frame.bottom)));
        // The tabs (the text tab on every kind, the first tab one of those
        // offered),
        // the page buttons and the standing buttons.
        EXPECT_TRUE(Shown(scene->LayoutButtons(), DesignScene::kEventSwitchTab, DesignScene::kTextTab));
        EXPECT_TRUE(Shown(scene->LayoutButtons(), DesignScene::kEventSwitchTab, scene->CurrentTab()));
        EXPECT_NE(tavik::BaseScene::FindMolecule(scene->LayoutButtons(), DesignScene::kEventTurnPage, 0, 0), nullptr);
        EXPECT_TRUE(Shown(scene->StandingButtons(), DesignScene::kEventSave, 0));
        // The current tab shows its slots (the text tab has none).
        if (scene->CurrentTab() != DesignScene::kTextTab) {
            EXPECT_TRUE(Shown(scene->TabButtons(), DesignScene::kEventPickSlot, 0)) << "tab " << scene->CurrentTab();
        }
        // The page is laid out by a layout of its kind, whose every slot
        // stands on the page.
        const std::unique_ptr<tavik::Layout> layout = tavik::TheLayoutTable().LayoutFor(pane->LayoutID(), pane->FrameBox());
        ASSERT_NE(layout, nullptr) << "the page's layout";
        EXPECT_EQ(layout->kind, kind);
        EXPECT_GT(layout->ItemCount(), 0);
        for (const tavik::LayoutItem& item : layout->items) {
            SCOPED_TRACE("slot " + std::to_string(item.id));
            zibs::Box box(0, 0, 0, 0);
            ASSERT_TRUE(page->Mapping().MapBoxArray(&box, &item.box, 1));
            EXPECT_GT(box.Width(), 0);
            EXPECT_GT(box.Height(), 0);
            EXPECT_TRUE(Within(box, area));
        }
        // Every tab offered opens; the page stays.
        for (const int32_t tab : OfferedTabs()) {
            scene->HandleEvent(DesignScene::kEventSwitchTab, tab);
            EXPECT_EQ(scene->CurrentTab(), tab);
            EXPECT_NE(scene->PageMolecule(), nullptr);
        }
        // The page buttons reach every page, each in its frame.
        for (int32_t n = 1; scene->CurrentPaneIndex() + PagesPerTurn(kind) < fProject.PaneCount() && n < 4; ++n) {
            const int32_t before = scene->CurrentPaneIndex();
            scene->HandleEvent(DesignScene::kEventTurnPage, 0);
            ASSERT_GT(scene->CurrentPaneIndex(), before);
            EXPECT_TRUE(FrameOfArea(scene->PageFrame(), scene->AreaOfPane(*scene->CurrentPane())));
        }
    }
}

// What each tab offered puts on the page stands inside the page, which keeps
// its orientation: every tab places into a slot of a layout of the page's
// shape (except the card kinds' gaps above).
TEST_F(KindDesignScreensTest, WhatEachTabOfferedPicksStandsOnThePage) {
    for (int32_t kind = 0; kind < tavik::kKindCount; ++kind) {
        StartKind(kind);
        for (const int32_t tab : OfferedTabs()) {
            if (CardKindsGap(kind, tab)) continue;
            SCOPED_TRACE("kind " + std::to_string(kind) + " tab " + std::to_string(tab));
            DesignScene* scene = StartKind(kind);
            scene->HandleEvent(DesignScene::kEventSwitchTab, tab);
            if (scene->CurrentTabAssets() == nullptr) continue;
            if (scene->CurrentTabAssets()->Count() == 0) continue; // an empty photo folder
            const int32_t before = scene->CurrentPane()->AssetCount();
            const int32_t orientation = scene->CurrentPane()->PageOrientation();
            scene->HandleEvent(DesignScene::kEventPickSlot, 0);
            const tavik::Pane* pane = scene->CurrentPane();
            const tavik::PaneMolecule* page = scene->PageMolecule();
            ASSERT_NE(page, nullptr);
            EXPECT_GT(pane->AssetCount(), before) << "the picked clip art";
            // The page keeps the shape of its paper.
            EXPECT_EQ(pane->PageOrientation(), orientation) << "layout " << pane->LayoutID();
            const zibs::Box area = page->PageScreenBox();
            for (int32_t i = 0; i < pane->AssetCount(); ++i) {
                const int32_t slot = pane->AssetAt(i)->Role();
                const zibs::Box box = page->SlotScreenBox(slot);
                EXPECT_TRUE(box.Width() > 0 && Within(box, area)) << "slot " << slot << " layout " << pane->LayoutID();
            }
        }
    }
}

TEST_F(KindDesignScreensTest, TheDatedKindsButtonsStepTheirHeading) {
    // Per kind its stepping events and the one it has not.
    const struct {
        int32_t kind;
        std::vector<int32_t> events;
        int32_t absent;
    } kinds[] = {
        {8, {DesignScene::kEventMonth, DesignScene::kEventYear}, DesignScene::kEventDay},
        {9, {DesignScene::kEventMonth, DesignScene::kEventYear}, DesignScene::kEventDay},
        {21, {DesignScene::kEventDay, DesignScene::kEventMonth}, DesignScene::kEventYear},
    };
    for (const auto& k : kinds) {
        DesignScene* scene = StartKind(k.kind);
        EXPECT_EQ(tavik::BaseScene::FindMolecule(scene->LayoutButtons(), k.absent, 1, 0), nullptr) << k.kind;
        for (const int32_t event : k.events) {
            SCOPED_TRACE("kind " + std::to_string(k.kind) + " event " + std::to_string(event));
            for (const int32_t value : {0, 1}) {
                EXPECT_TRUE(Shown(scene->LayoutButtons(), event, value)) << value;
            }
            const std::string heading = Heading();
            const int32_t date = HeadingDate();
            ASSERT_GE(date, 0);
            ASSERT_NE(heading, "(none)");
            // Back and on again (months and days go round within their
            // year and month).
            scene->HandleEvent(event, 0);
            EXPECT_NE(HeadingDate(), date);
            EXPECT_NE(Heading(), heading);
            scene->HandleEvent(event, 1);
            EXPECT_EQ(HeadingDate(), date);
            EXPECT_EQ(Heading(), heading);
            scene->HandleEvent(event, 1);
            EXPECT_NE(Heading(), heading);
            scene->HandleEvent(event, 0);
            // The calendar's grid shows the heading's month.
            if (k.kind != 21) {
                const tavik::Pane* pane = scene->CurrentPane();
                const auto* grid = dynamic_cast<const tavik::CalAsset*>(
                    pane->FindAssetOfKind(DesignScene::kCalendarKind, true));
                ASSERT_NE(grid, nullptr);
                int32_t month = 0, year = 0, day = 0;
                ASSERT_TRUE(pane->GetCalendarTextDate(DesignScene::kCalendarHeadingKind, month, year, day));
                EXPECT_EQ(grid->Month(), month);
                EXPECT_EQ(grid->Year(), year);
            }
        }
    }
}

// No two buttons of a kind's screen cover each other: its layout's (tabs,
// page turning, date buttons) and the standing ones, all on the screen.
TEST_F(KindDesignScreensTest, NoButtonOfAKindsScreenCoversAnother) {
    using taviktest::Placed;
    const auto buttonsOf = [](tavik::ScriptedLeafID sceneLeaf, std::vector<Placed>& placed) {
        for (const taviktest::PlacedButton& button : taviktest::PlacedButtons(sceneLeaf))
            placed.push_back({button.label + " (" + std::to_string(button.event) + ":" + std::to_string(button.value) + ")",
                              button.box});
    };
    tavik::DesignScreenIndex index;
    index.Read(DesignScene::kIndexLeaf);
    for (int32_t kind = 0; kind < tavik::kKindCount; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind) + " " + tavik::TheKindTable().Name(kind));
        const tavik::TypedLeaf leaf(index.LeafOfKind(kind), DesignScene::kDesignLeafKind);
        std::vector<Placed> placed;
        buttonsOf(leaf.Leaf(22), placed);
        buttonsOf(DesignScene::kStandingButtonsLeaf, placed);
        EXPECT_GT(placed.size(), 4u);
        taviktest::ExpectOnScreenAndApart(placed);
    }
}

} // namespace
