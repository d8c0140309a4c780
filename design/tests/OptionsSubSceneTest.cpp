// The options panel of the design scene over the sample disc's content
// pack, on the sample birthday card: one tab per class of the pane (the
// text-like classes share one), five shown with scroll buttons that count
// tabs; the picture set of each kind (clip art drawn by its class, the photo
// slots, the text-like classes) with a range that never goes below 0; the
// per-class positions, class and first tab remembered across panes unless a
// new project made them stale; and the cells' commands, which go to
// DesignScene::AddAsset.

#include "design/OptionsSubScene.h"

#include "design/CookieVisual.h"
#include "design/DesignScene.h"
#include "design/PaneSubScene.h"
#include "design/PictureScrollBar.h"
#include "design/ToolTippedButton.h"
#include "design/tests/DesignStageFixture.h"
#include "engine/MMMolecule.h"
#include "engine/MMMouseInterpreter.h"
#include "project/AIAsset.h"
#include "project/AssetClassInfo.h"
#include "project/AssetMolecule.h"
#include "project/ContentCatalog.h"
#include "project/CookieAsset.h"
#include "project/PhotoTable.h"
#include "project/ProjectDocument.h"
#include "project/ProjectPane.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using designtest::Row;
using designtest::Table;

// Classes of the sample pack.
constexpr int32_t kPartyClass = 100; // clip art, six entries
constexpr int32_t kTextClass = 200;
constexpr int32_t kCalendarClass = 300;
constexpr int32_t kPhotoClass = 400; // two shapes
constexpr int32_t kBorderClass = 600; // one entry

using AddAssetCommand = MMClassCommand2Parameters<DesignScene, void (DesignScene::*)(int32_t, const AssetConstructionInfo&),
                                                  int32_t, AssetConstructionInfo>;

class OptionsSubSceneTest : public designtest::DiscDesignStageTest {
protected:
    void SetUp() override {
        DiscDesignStageTest::SetUp();
        ASSERT_TRUE(RegisterAIAssetKinds());
        ASSERT_TRUE(RegisterCookieAssetKind());
        Row row(40);
        row.Point(0, 300, 10).Point(4, 780, 590);
        OpenTables({{16, Table{40, {row}}}});
        ASSERT_NO_FATAL_FAILURE(StartDiscScene());
        ASSERT_NO_FATAL_FAILURE(ShowBirthdayCard());
        fOptions = fDesign->Options();
        ASSERT_NE(fOptions, nullptr);
        ASSERT_TRUE(fOptions->IsStarted());
        ASSERT_EQ(CookieData::DefaultsCatalog(), fDesign->TheCatalog()) << "the source of default photos";
    }
    void TearDown() override {
        DiscDesignStageTest::TearDown();
        EXPECT_EQ(CookieData::DefaultsCatalog(), nullptr) << "gone with the scene's panel";
        AssetFactory::Unregister(kAssetKindCookie);
    }

    // The pane's restriction list, which the test changes before showing
    // the pane again.
    UUGrowableArray<AssetRestriction>& Restrictions() {
        return *const_cast<UUGrowableArray<AssetRestriction>*>(fDesign->CurrentPane()->Restrictions());
    }
    void Reshow() { fDesign->ShowPane(fDesign->ItemIndex(), fDesign->PaneIndex()); }
    std::vector<int32_t> ShownTabClasses() const {
        std::vector<int32_t> keys;
        for (int32_t i = 0; i < fOptions->ShownTabCount(); ++i) keys.push_back(fOptions->TabClass(i)->ClassKey());
        return keys;
    }
    const AssetClassInfoBase* ClassOf(int32_t key) const { return fDesign->TheCatalog()->FindAssetClass(key); }
    static bool Shown(const MMMolecule* molecule) {
        return molecule != nullptr && molecule->Visibility() == MMVisual::kShown;
    }
    // The command a cell runs when clicked: its content's (a class
    // preview or a photo), else its foreground picture's.
    MMCommand* CellCommand(int32_t i) const {
        if (auto* content = dynamic_cast<MMMouseVisualMolecule*>(fOptions->CellContent(i)))
            return content->Interpreter() != nullptr ? content->Interpreter()->Command() : nullptr;
        const AssetButton* cell = fOptions->Cell(i);
        MMVisual* visual = cell != nullptr && cell->Foreground() != nullptr ? cell->Foreground()->Visual() : nullptr;
        auto* interpreter = visual != nullptr ? dynamic_cast<MMStandardMouseInterpreter*>(visual->MouseInterpreter())
                                              : nullptr;
        return interpreter != nullptr ? interpreter->Command() : nullptr;
    }

    OptionsSubScene* fOptions = nullptr;
};

TEST_F(OptionsSubSceneTest, FiveOfThePanesTabsShowAndTheScrollButtonsCountTabs) {
    // The card allows 100, 101, 102, 103, 200 (text), 400, 500, 600.
    const int32_t entries = Restrictions().Count();
    EXPECT_EQ(fOptions->TabCount(), entries);
    EXPECT_EQ(fOptions->ShownTabCount(), OptionsSubScene::kVisibleTabs);
    EXPECT_EQ(ShownTabClasses(), (std::vector<int32_t>{100, 101, 102, 103, kTextClass}));
    EXPECT_FALSE(Shown(fOptions->ScrollUpButton()));
    EXPECT_TRUE(Shown(fOptions->ScrollDownButton()));
    // A column from (7, 119), each tab 2 below the one above it.
    UUBox above = fOptions->Tab(0)->Visual()->Bounds();
    EXPECT_EQ(above.TopLeft(), UUPoint(OptionsSubScene::kTabX, OptionsSubScene::kFirstTabY));
    for (int32_t i = 1; i < fOptions->ShownTabCount(); ++i) {
        const UUBox tab = fOptions->Tab(i)->Visual()->Bounds();
        EXPECT_GT(tab.Height(), 0);
        EXPECT_EQ(tab.TopLeft(), UUPoint(OptionsSubScene::kTabX, above.fBottom + OptionsSubScene::kTabGap)) << i;
        above = tab;
    }

    // A calendar class joins the text tab: one entry more, no tab more.
    AssetRestriction calendar;
    calendar.fClassKey = kCalendarClass;
    Restrictions().InsertAt(2, calendar);
    Reshow();
    ASSERT_EQ(fOptions->TabCount(), entries);
    for (int32_t step = 0; step < 10; ++step) fOptions->ScrollTabsDown();
    EXPECT_EQ(fOptions->FirstTabIndex(), entries - OptionsSubScene::kVisibleTabs) << "stops at the last tab";
    EXPECT_EQ(fOptions->ShownTabCount(), OptionsSubScene::kVisibleTabs) << "never fewer than five shown";
    EXPECT_TRUE(Shown(fOptions->ScrollUpButton()));
    EXPECT_FALSE(Shown(fOptions->ScrollDownButton()));
    for (int32_t step = 0; step < 10; ++step) fOptions->ScrollTabsUp();
    EXPECT_EQ(fOptions->FirstTabIndex(), 0);
    EXPECT_FALSE(Shown(fOptions->ScrollUpButton()));

    // A click on the scroll-down button scrolls by one.
    Click(OptionsSubScene::kScrollDownPosition.fX + 5, OptionsSubScene::kScrollDownPosition.fY + 5);
    EXPECT_EQ(fOptions->FirstTabIndex(), 1);
    EXPECT_EQ(ShownTabClasses().front(), 101);
}

TEST_F(OptionsSubSceneTest, EachKindFillsThePictureSetAndTheRangeIsNeverNegative) {
    struct Case {
        int32_t key;
        int32_t range;
        int32_t cells; // cells showing something
    };
    const auto* party = dynamic_cast<const AIAssetClassInfoBase*>(ClassOf(kPartyClass));
    ASSERT_NE(party, nullptr);
    ASSERT_GT(party->BlobCount(), 4);
    for (const Case& c : {Case{kPartyClass, party->BlobCount() - 4, 4}, Case{kBorderClass, 0, 1},
                          Case{kPhotoClass, 0, 4}, Case{kTextClass, 0, 1}}) {
        SCOPED_TRACE(c.key);
        fOptions->ChangeAssetClass(ClassOf(c.key));
        ASSERT_EQ(fOptions->CurrentClass()->ClassKey(), c.key);
        EXPECT_EQ(OptionsSubScene::PictureSetRange(ClassOf(c.key)), c.range);
        EXPECT_EQ(fOptions->ScrollBar()->Range(), c.range);
        EXPECT_EQ(fOptions->ScrollBar()->Position(), 0);
        const bool barShown = c.key == kPartyClass || c.key == kBorderClass;
        EXPECT_EQ(Shown(fOptions->ScrollBar()), barShown);
        int32_t showing = 0;
        for (int32_t i = 0; i < OptionsSubScene::kCellCount; ++i) showing += CellCommand(i) != nullptr ? 1 : 0;
        EXPECT_EQ(showing, c.cells);
    }
    // The photo cells show the four slots of the class's group in photo
    // mode, each a photo in its shape.
    fOptions->ChangeAssetClass(ClassOf(kPhotoClass));
    for (int32_t slot = 0; slot < 4; ++slot) {
        auto* photo = dynamic_cast<CookieMolecule*>(fOptions->CellContent(slot));
        ASSERT_NE(photo, nullptr) << slot;
        EXPECT_TRUE(fOptions->Cell(slot)->InPhotoMode());
        EXPECT_EQ(photo->TheVisual()->GroupKey(), kPhotoClass);
        EXPECT_EQ(photo->TheVisual()->Slot(), slot);
        EXPECT_NE(photo->TheVisual()->Entry(), nullptr);
    }
    // Moving the bar of the clip art shows the entries from its position.
    fOptions->ChangeAssetClass(ClassOf(kPartyClass));
    fOptions->ScrollBar()->SetPosition(2);
    fOptions->RedrawPictureSet();
    EXPECT_EQ(fOptions->PositionOf(kPartyClass), 2);
}

TEST_F(OptionsSubSceneTest, EveryCellsCommandGoesToAddAssetWithItsClassAndEntry) {
    struct Case {
        int32_t key;
        const char* name;
    };
    for (const Case& c : {Case{kPartyClass, "Return Selected Asset"}, Case{kPhotoClass, "Photo Asset Chosen"},
                          Case{kTextClass, "Return Selected Asset"}}) {
        fOptions->ChangeAssetClass(ClassOf(c.key));
        MMCommand* command = CellCommand(0);
        ASSERT_NE(command, nullptr) << c.key;
        EXPECT_STREQ(command->Name().Text(), c.name);
        EXPECT_NE(dynamic_cast<AddAssetCommand*>(command), nullptr) << "runs DesignScene::AddAsset";
        command->Clone()->Execute();
    }
    // A click on a tab changes the class through its command (once the
    // asset the cells started to carry is put down again).
    fDesign->EndAssetDrag();
    const UUBox tab = fOptions->Tab(1)->Visual()->Bounds();
    Click((tab.fLeft + tab.fRight) / 2, (tab.fTop + tab.fBottom) / 2);
    EXPECT_EQ(fOptions->CurrentClass()->ClassKey(), 101);
}

TEST_F(OptionsSubSceneTest, ThePanelComesBackAsItWasUnlessANewProjectMadeItStale) {
    fOptions->ScrollTabsDown();
    fOptions->ChangeAssetClass(ClassOf(kPartyClass));
    fOptions->ScrollBar()->SetPosition(2);
    fOptions->RedrawPictureSet();
    fOptions->ChangeAssetClass(ClassOf(kBorderClass));

    // Another pane and back: the class, its position and the first tab stay.
    fDesign->ShowPane(0, 1);
    fDesign->ShowPane(0, 0);
    ASSERT_TRUE(fOptions->IsStarted());
    EXPECT_EQ(fOptions->CurrentClass()->ClassKey(), kBorderClass);
    EXPECT_EQ(fOptions->FirstTabIndex(), 1);
    EXPECT_EQ(fOptions->PositionOf(kPartyClass), 2);
    fOptions->ChangeAssetClass(ClassOf(kPartyClass));
    EXPECT_EQ(fOptions->ScrollBar()->Position(), 2);

    // A new project: the old panel saves nothing; the new one starts fresh.
    fDesign->MarkOptionsStateStale();
    ASSERT_NO_FATAL_FAILURE(ShowBirthdayCard());
    EXPECT_FALSE(fDesign->IsOptionsStateStale()) << "cleared by the panel's start";
    EXPECT_EQ(fOptions->CurrentClass()->ClassKey(), kPartyClass) << "the first class of the pane";
    EXPECT_EQ(fOptions->FirstTabIndex(), 0);
    EXPECT_EQ(fOptions->PositionOf(kPartyClass), 0);
}

} // namespace
