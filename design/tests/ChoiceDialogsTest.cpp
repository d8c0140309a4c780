// The choice pages on the themed stage without thread, hosted in the test's
// scene as the design scene hosts them (a child-window molecule at depth
// 400), with a choice table of the test's: the grid rule, the cells and the
// centring of a last row that is not full, paging with the scroll bar, the
// Close button and a press outside the page, where Back leads, picks that
// keep their value and take the page's buttons away, the category page's
// buttons in step with the catalog's categories when some category makes no
// button, the paper names drawn into pictures of the page's own collection,
// clicks made while a page was built, which never reach it, and
// Back on the design scene's road over the sample disc's catalog.

#include "design/ChoiceDialogs.h"

#include "design/DesignScene.h"
#include "design/PictureScrollBar.h"
#include "design/ThreeStateButton.h"
#include "design/ToolTippedButton.h"
#include "design/tests/DesignStageFixture.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMMolecule.h"
#include "engine/MMPictureCollection.h"
#include "engine/MMStageControl.h"
#include "platform/SimulatedInput.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"
#include "project/AIAsset.h"
#include "project/TextAsset.h"
#include "project/tests/CatalogFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using designtest::Row;
using designtest::Table;
using namespace designtest::colors;

// The choice table's layout on the 320 x 240 test stage: the page picture
// (300 x 220) at (10, 10), a margin of 10, so the page box is (20, 20, 300,
// 220); the scroll bar's box (20 wide) at the right of the page box.
const UUPoint kPagePosition(10, 10);
constexpr int32_t kPageWidth = 300;
constexpr int32_t kPageHeight = 220;
constexpr int32_t kMargin = 10;
const UUBox kScrollBox(270, 10, 290, 190); // relative to the page position
const UUPoint kClosePosition(200, 12);
const UUPoint kBackPosition(12, 12);
constexpr int32_t kRows = 2;
constexpr int32_t kPaperRows = 3;
constexpr int32_t kNameSize = 20;
// Entries of the test's script file (file 0): the choice table, and the
// button tables it names.
constexpr int32_t kCloseTable = 20;
constexpr int32_t kBackTable = 21;
constexpr int32_t kUpTable = 22;
constexpr int32_t kDownTable = 23;
constexpr int32_t kThumbTable = 24;
constexpr int32_t kEntryTable = 25;
// Entry buttons are 80 x 60: three columns fit the page box (280 / 80 = 3,
// spare 40 / 2 = 20).
constexpr int32_t kEntryWidth = 80;
constexpr int32_t kEntryHeight = 60;
constexpr int32_t kPackNumber = 64;

Table ButtonTable(int32_t normal, int32_t highlighted, int32_t pressed) {
    Row row(12);
    row.Long(0, normal).Long(4, highlighted).Long(8, pressed);
    return Table{12, {row}};
}

// A hand-made project type whose buttons are the test's entry button table.
std::unique_ptr<ProjectTypeRecord> ProjectType(GlobalProjectID id) {
    auto type = std::make_unique<ProjectTypeRecord>();
    type->fProjectID = id;
    type->fButtonTable = kEntryTable;
    return type;
}

// The host molecule of a page in the scene, at the design scene's depth.
MMChildWindowMolecule* HostPage(MMBaseScene* scene, BaseChoiceDialog* page) {
    auto* host = new MMChildWindowMolecule(scene, UUOwned<MMChildScene>(page));
    if (host->EnclosureVisual()) host->EnclosureVisual()->SetLayer(400);
    return host;
}

// The choice table of the test, its pictures and button tables, in the
// test's script file (file 0) with the design layout table; the road's test
// starts the design scene over the sample disc on it.
class ChoiceTableTest : public designtest::DiscDesignStageTest {
protected:
    void SetUp() override {
        DiscDesignStageTest::SetUp();
        setenv("XDG_CACHE_HOME", fCache.Path().c_str(), 1);
        SetChosenCategory(0);
        SetChosenProject(0);
        SetChosenPaper(0);
        SetChosenReadyMade(nullptr);
        const int32_t page = StorePicture(kPageWidth, kPageHeight, kGrey);
        const int32_t close = StorePicture(16, 16, kRed);
        const int32_t back = StorePicture(16, 16, kGreen);
        const int32_t arrow = StorePicture(20, 20, kYellow);
        const int32_t thumb = StorePicture(20, 30, kCyan);
        const int32_t track = StorePicture(20, 140, kWhite);
        fEntryNormal = StorePicture(kEntryWidth, kEntryHeight, kBlue);
        fEntryLit = StorePicture(kEntryWidth, kEntryHeight, kMagenta);
        Row row(70);
        row.Long(0, page)
            .Point(4, kPagePosition.fX, kPagePosition.fY)
            .Long(8, kMargin)
            .Point(12, kScrollBox.fLeft, kScrollBox.fTop)
            .Point(16, kScrollBox.fRight, kScrollBox.fBottom)
            .Short(20, kCloseTable + 1)
            .Point(22, kClosePosition.fX, kClosePosition.fY)
            .Long(26, track)
            .Short(30, kUpTable + 1)
            .Short(32, kDownTable + 1)
            .Short(34, kThumbTable + 1)
            .Short(36, kBackTable + 1)
            .Point(38, kBackPosition.fX, kBackPosition.fY)
            .Short(42, 0)
            .Short(44, 0)
            .Short(46, 255) // normal names blue
            .Short(50, 255)
            .Short(52, 0)
            .Short(54, 0) // lit names red
            .Long(58, kNameSize)
            .Long(62, kRows)
            .Long(66, kPaperRows);
        Row layout(40);
        layout.Point(0, 20, 10).Point(4, 300, 230);
        OpenTables({{15, Table{70, {row}}},
                    {16, Table{40, {layout}}},
                    {kCloseTable, ButtonTable(close, close, close)},
                    {kBackTable, ButtonTable(back, back, back)},
                    {kUpTable, ButtonTable(arrow, arrow, arrow)},
                    {kDownTable, ButtonTable(arrow, arrow, arrow)},
                    {kThumbTable, ButtonTable(thumb, thumb, thumb)},
                    {kEntryTable, ButtonTable(fEntryNormal, fEntryLit, fEntryNormal)}});
    }
    void TearDown() override {
        DiscDesignStageTest::TearDown();
        unsetenv("XDG_CACHE_HOME");
    }

    static UUPoint CentreOf(ThreeStateButton* button) { return button->Visual()->Bounds().Center(); }
    void ClickOn(ThreeStateButton* button) {
        const UUPoint centre = CentreOf(button);
        Move(centre.fX, centre.fY);
        Click(centre.fX, centre.fY);
    }

    int32_t fEntryNormal = -1;
    int32_t fEntryLit = -1;
    frameworktest::TempFolder fCache;
};

class ChoiceDialogsTest : public ChoiceTableTest {
protected:
    void SetUp() override {
        ChoiceTableTest::SetUp();
        StartStage();
    }
    void TearDown() override {
        // The pages go with the stage, then the catalog they read, before
        // the fixture closes the script files.
        fHost.fStage.Reset();
        fCatalog.reset();
        ChoiceTableTest::TearDown();
    }

    // A project page of n hand-made project types (ids 100, 101, ...).
    ProjectDialog* ShowProjects(int32_t n) {
        fTypes.clear();
        UUGrowableArray<const ProjectTypeRecord*> list;
        for (int32_t i = 0; i < n; ++i) {
            fTypes.push_back(ProjectType(100 + i));
            list.InsertAt(list.Count(), fTypes.back().get());
        }
        auto* page = new ProjectDialog(list);
        fHostMolecule = HostPage(fScene, page);
        return page;
    }

    // The catalog of a pack whose categories are given as (name or "" for
    // none, id); every named one uses the entry button pictures.
    const ContentCatalog* Categories(const std::vector<std::pair<std::string, int32_t>>& categories) {
        using catalogtest::Record;
        const auto lo = [](int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu); };
        const auto hi = [](int32_t v) { return static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16); };
        const int32_t n = static_cast<int32_t>(categories.size());
        // Entries: 0 the index, 1..n the categories, n + 1 the button table,
        // n + 2 the part-file record.
        std::vector<Record> entries(1);
        entries[0].Ref(0, n + 2);
        std::vector<std::pair<uint32_t, std::string>> texts;
        for (int32_t i = 0; i < n; ++i) {
            entries[0].Ref(kCatalogCategory, i + 1);
            Record category;
            if (!categories[static_cast<size_t>(i)].first.empty()) {
                texts.emplace_back(static_cast<uint32_t>(texts.size() + 1), categories[static_cast<size_t>(i)].first);
                category.Long(0, static_cast<int32_t>(texts.size()));
            }
            category.Ref(2, n + 1).Long(3, categories[static_cast<size_t>(i)].second);
            entries.push_back(category);
        }
        entries.push_back(
            Record(12).Units({lo(fEntryNormal), hi(fEntryNormal), lo(fEntryLit), hi(fEntryLit), lo(fEntryNormal),
                              hi(fEntryNormal)}));
        entries.push_back(Record().Text(0, "Cats"));
        catalogtest::WritePack(fPack.Path() + "Cats.mms", kPackNumber, entries);
        catalogtest::WriteTexts(fPack.Path() + "Cats.txt", texts);
        fCatalog = std::make_unique<ContentCatalog>(catalogtest::Dir(fPack.Path()));
        return fCatalog.get();
    }

    // The stage box of a button's visual.
    static UUBox BoxOf(ThreeStateButton* button) { return button->Visual()->Bounds(); }
    static bool Shown(ThreeStateButton* button) { return !button->IsHidden() && button->Visual()->IsShown(); }
    std::vector<int32_t> ShownButtons(const BaseChoiceDialog& page) const {
        std::vector<int32_t> shown;
        for (size_t i = 0; i < page.Buttons().size(); ++i) {
            if (Shown(page.Buttons()[i])) shown.push_back(static_cast<int32_t>(i));
        }
        return shown;
    }
    std::vector<std::unique_ptr<ProjectTypeRecord>> fTypes;
    MMChildWindowMolecule* fHostMolecule = nullptr;
    frameworktest::TempFolder fPack;
    std::unique_ptr<ContentCatalog> fCatalog;
};

// --- The grid ------------------------------------------------------------------------------

TEST(ChoiceGridRule, ColumnsOfTheWidestPictureWithRoomBetweenThem) {
    struct Case {
        int32_t width, widest, columns;
    };
    for (const Case& c : {Case{390, 100, 3},  // spare 90 / 2 = 45
                          Case{305, 100, 2},  // 3 fit, but spare 5 / 2 = 2 is under 5
                          Case{310, 100, 3},  // spare 10 / 2 = 5 is enough
                          Case{150, 100, 1},  // one column needs no spare
                          Case{99, 100, 1},   // none fits: still one
                          Case{200, 100, 1},  // 2 fit with no spare at all
                          Case{500, 0, 1}}) { // no picture: one column
        EXPECT_EQ(BaseChoiceDialog::ColumnsFor(c.width, c.widest), c.columns) << c.width << " / " << c.widest;
    }
}

// Entry counts against one page of 3 x 2: the cells' height, the scroll bar
// and its range, and which buttons the first page shows.
TEST_F(ChoiceDialogsTest, TheGridFollowsTheEntryCount) {
    struct Case {
        int32_t count, cellHeight;
        bool scrollBar;
        int32_t range, shown;
    };
    // The area is the page box with 5 more off its bottom: 280 x 195.
    for (const Case& c : {Case{1, 195, false, 1, 1}, Case{3, 195, false, 1, 3}, Case{4, 97, false, 1, 4},
                          Case{6, 97, false, 1, 6}, Case{7, 97, true, 1, 6}, Case{13, 97, true, 3, 6}}) {
        SCOPED_TRACE("count " + std::to_string(c.count));
        ProjectDialog* page = ShowProjects(c.count);
        EXPECT_EQ(page->Columns(), 3);
        ASSERT_EQ(page->CellCount(), 6);
        const int32_t cellWidth = (280 - kScrollBox.Width()) / 3;
        EXPECT_EQ(page->Cell(0), UUBox(20, 20, 20 + cellWidth, 20 + c.cellHeight));
        EXPECT_EQ(page->Cell(4), UUBox(20 + cellWidth, 20 + c.cellHeight, 20 + 2 * cellWidth, 20 + 2 * c.cellHeight));
        ASSERT_NE(page->ScrollBar(), nullptr);
        EXPECT_EQ(!page->ScrollBar()->IsHidden(), c.scrollBar);
        EXPECT_EQ(page->ScrollBar()->Range(), c.range);
        EXPECT_EQ(page->ScrollBar()->PageStep(), kRows);
        EXPECT_EQ(static_cast<int32_t>(ShownButtons(*page).size()), c.shown);
        delete fHostMolecule;
    }
}

TEST_F(ChoiceDialogsTest, ButtonsAreCentredInTheirCellsAndALastShortRowSpreadsOverThePage) {
    ProjectDialog* page = ShowProjects(5);
    ASSERT_EQ(page->Buttons().size(), 5u);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(CentreOf(page->Buttons()[static_cast<size_t>(i)]), page->Cell(i).Center());
    // Buttons 3 and 4 share the page picture's whole width (300 / 2 each),
    // not the first two cells of their row.
    const UUBox row = page->Cell(3);
    EXPECT_EQ(CentreOf(page->Buttons()[3]), UUPoint(kPagePosition.fX + 75, row.Center().fY));
    EXPECT_EQ(CentreOf(page->Buttons()[4]), UUPoint(kPagePosition.fX + 225, row.Center().fY));
    // The buttons take the mouse over their whole box.
    EXPECT_EQ(page->Buttons()[0]->Visual()->HitThreshold(), 255);
}

TEST_F(ChoiceDialogsTest, TheReadyMadePageCentresEveryButtonInItsOwnCell) {
    std::vector<std::unique_ptr<ReadyMadeShortFormInfo>> readyMades;
    UUGrowableArray<const ReadyMadeShortFormInfo*> list;
    for (int32_t i = 0; i < 4; ++i) {
        readyMades.push_back(std::make_unique<ReadyMadeShortFormInfo>());
        readyMades.back()->fThumbnail = fEntryNormal;
        list.InsertAt(list.Count(), readyMades.back().get());
    }
    auto* page = new ReadyMadeDialog(list, nullptr);
    HostPage(fScene, page);
    // The scroll bar's width is kept free: (280 - 20) / 80 = 3, spare 20 / 2.
    EXPECT_EQ(page->Columns(), 3);
    ASSERT_EQ(page->Buttons().size(), 4u);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(CentreOf(page->Buttons()[static_cast<size_t>(i)]), page->Cell(i).Center());
    // A ready-made without thumbnail shows the stand-in picture in all
    // three states.
    auto* visual = page->Buttons()[0]->Visual();
    EXPECT_EQ(visual->NormalPicture().GlobalID(), fEntryNormal);
    EXPECT_EQ(visual->PressedPicture().GlobalID(), fEntryNormal);
}

TEST_F(ChoiceDialogsTest, TheScrollBarPagesTheGridByRows) {
    ProjectDialog* page = ShowProjects(11); // 4 rows of 3, 2 rows a page
    ASSERT_NE(page->ScrollBar(), nullptr);
    EXPECT_EQ(page->ScrollBar()->Range(), 2);
    EXPECT_EQ(page->ScrollBar()->Command()->Name().Text(), std::string("scroll buttons"));
    page->ScrollBar()->ScrollTo(1);
    TickAfter(10);
    EXPECT_EQ(ShownButtons(*page), (std::vector<int32_t>{3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(CentreOf(page->Buttons()[3]), page->Cell(0).Center());
    page->ScrollBar()->ScrollTo(2);
    TickAfter(10);
    // The last row holds two: they spread over the page's width.
    EXPECT_EQ(ShownButtons(*page), (std::vector<int32_t>{6, 7, 8, 9, 10}));
    EXPECT_EQ(CentreOf(page->Buttons()[9]).fX, kPagePosition.fX + 75);
    // The arrows step too: back one row.
    Click(kPagePosition.fX + kScrollBox.fLeft + 10, kPagePosition.fY + kScrollBox.fTop - 10);
    EXPECT_EQ(page->ScrollBar()->Position(), 1);
    EXPECT_EQ(ShownButtons(*page).front(), 3);
}

// --- Close and Back ----------------------------------------------------------------------

TEST_F(ChoiceDialogsTest, CloseAndAPressOutsideThePageHideTheHost) {
    ProjectDialog* page = ShowProjects(2);
    ASSERT_NE(page->CloseButton(), nullptr);
    EXPECT_EQ(page->CloseButton()->Interpreter()->Command()->Name().Text(), std::string("close cmd"));
    ClickOn(page->CloseButton());
    EXPECT_TRUE(fHostMolecule->IsHidden());
    EXPECT_EQ(ChosenProject(), 0);
    delete fHostMolecule;

    page = ShowProjects(2);
    Press(page->Buttons()[0]->Visual()->Bounds().fLeft - 3, 220); // on the page picture, between cells
    Release(page->Buttons()[0]->Visual()->Bounds().fLeft - 3, 220);
    EXPECT_FALSE(fHostMolecule->IsHidden()) << "the page itself is no place to close it";
    Press(3, 235); // off the page, on the blocker
    Release(3, 235);
    EXPECT_TRUE(fHostMolecule->IsHidden());
    EXPECT_EQ(ChosenProject(), 0);
}

TEST_F(ChoiceDialogsTest, BackLeadsToTheStepBefore) {
    // Without a design scene the targets are still worked out.
    ProjectDialog* projects = ShowProjects(2);
    EXPECT_EQ(projects->Back(), BaseChoiceDialog::BackTarget::kCategoryPage);
    EXPECT_EQ(projects->BackButton()->Interpreter()->Command()->Name().Text(), std::string("back cmd"));
    EXPECT_FALSE(projects->BackButton()->IsHidden());

    const ContentCatalog* catalog = Categories({{"Cards", 1}, {"Calendars", 2}});
    auto* categories = new CategoryDialog(catalog);
    HostPage(fScene, categories);
    EXPECT_EQ(categories->Back(), BaseChoiceDialog::BackTarget::kNone);
    EXPECT_TRUE(categories->BackButton()->IsHidden());

    // The paper page: the chosen category's page, since the catalog's
    // category has no single project type.
    SetChosenCategory(1);
    UUGrowableArray<PaperListEntry> papers;
    papers.InsertAt(0, PaperListEntry{7, UUFixedString("Letter")});
    auto* paper = new PaperDialog(papers, catalog);
    HostPage(fScene, paper);
    EXPECT_EQ(paper->Back(), BaseChoiceDialog::BackTarget::kChosenCategory);

    // The ready-made page: the project type's papers (none here: not one).
    UUGrowableArray<const ReadyMadeShortFormInfo*> none;
    auto* readyMades = new ReadyMadeDialog(none, catalog);
    HostPage(fScene, readyMades);
    EXPECT_EQ(readyMades->Back(), BaseChoiceDialog::BackTarget::kChosenProject);
}

// --- Picks -------------------------------------------------------------------------------

TEST_F(ChoiceDialogsTest, APickKeepsItsValueAndTakesThePagesButtonsAway) {
    ProjectDialog* page = ShowProjects(3);
    ThreeStateButton* second = page->Buttons()[1];
    EXPECT_EQ(second->Interpreter()->Command()->Name().Text(), std::string("Project Cmd"));
    ClickOn(second);
    EXPECT_EQ(ChosenProject(), 101);
    EXPECT_TRUE(page->Buttons().empty());
    for (auto it = page->Molecules().Begin(); it != page->Molecules().End(); ++it)
        EXPECT_NE(*it.Value(), second) << "the button left the scene";
    // The page is the design scene's to replace or hide: it stays.
    EXPECT_FALSE(fHostMolecule->IsHidden());

    UUGrowableArray<PaperListEntry> papers;
    papers.InsertAt(0, PaperListEntry{7, UUFixedString("Letter")});
    papers.InsertAt(1, PaperListEntry{9, UUFixedString("A4")});
    auto* paper = new PaperDialog(papers, nullptr);
    HostPage(fScene, paper);
    ClickOn(paper->Buttons()[1]);
    EXPECT_EQ(ChosenPaper(), 9);
    EXPECT_EQ(paper->Pictures(), nullptr) << "the rendered names go with the buttons";
    EXPECT_EQ(ChosenProject(), 101);

    ReadyMadeShortFormInfo readyMade;
    readyMade.fThumbnail = fEntryNormal;
    UUGrowableArray<const ReadyMadeShortFormInfo*> list;
    list.InsertAt(0, &readyMade);
    list.InsertAt(1, &readyMade);
    auto* readyMades = new ReadyMadeDialog(list, nullptr);
    HostPage(fScene, readyMades);
    ClickOn(readyMades->Buttons()[0]);
    EXPECT_EQ(ChosenReadyMade(), &readyMade);
    EXPECT_EQ(ChosenPaper(), 9);
}

// A category without a name makes no button; the buttons that are made are
// laid out and paged as the entries shown, each picking its own category.
TEST_F(ChoiceDialogsTest, CategoryButtonsStayInStepWithTheCategoriesWhenSomeMakeNoButton) {
    const ContentCatalog* catalog = Categories({{"Cards", 11}, {"", 12}, {"Calendars", 13}, {"", 14}, {"Gifts", 15}});
    ASSERT_EQ(catalog->CategoryCount(), 5);
    auto* page = new CategoryDialog(catalog);
    fHostMolecule = HostPage(fScene, page);
    EXPECT_EQ(page->EntryCount(), 3);
    ASSERT_EQ(page->Buttons().size(), 3u);
    EXPECT_EQ(ShownButtons(*page), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_TRUE(page->ScrollBar()->IsHidden());
    // One row of three: each in its own cell, none spread or left out.
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(CentreOf(page->Buttons()[static_cast<size_t>(i)]), page->Cell(i).Center());
    const std::vector<std::string> tips{"Cards", "Calendars", "Gifts"};
    for (size_t i = 0; i < 3; ++i) {
        auto* button = dynamic_cast<ToolTippedThreeStateButton*>(page->Buttons()[i]);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(std::string(button->TipInterpreter()->ToolTipText()), tips[i]);
    }
    ClickOn(page->Buttons()[2]);
    EXPECT_EQ(ChosenCategory(), 15);
}

// --- Paper names -------------------------------------------------------------------------

// The paper page: one column, the paper rows per page, and buttons showing
// the names drawn in the table's colours, the lit and pressed forms moved
// by one pixel each way.
TEST_F(ChoiceDialogsTest, ThePaperPageShowsTheRenderedNames) {
    UUGrowableArray<PaperListEntry> papers;
    for (const char* name : {"Folded letter card", "Postcard", "Photo paper", "Wall calendar"})
        papers.InsertAt(papers.Count(), PaperListEntry{papers.Count(), UUFixedString(name)});
    auto* page = new PaperDialog(papers, nullptr);
    HostPage(fScene, page);
    EXPECT_EQ(page->Columns(), 1);
    EXPECT_EQ(page->RowsPerPage(), kPaperRows);
    EXPECT_FALSE(page->ScrollBar()->IsHidden());
    EXPECT_EQ(ShownButtons(*page), (std::vector<int32_t>{0, 1, 2}));
    ASSERT_NE(page->Pictures(), nullptr);
    const int16_t number = page->Pictures()->Number();
    EXPECT_TRUE(MMIsRunTimePictureNumber(static_cast<uint16_t>(number)));

    ThreeStateVisual* visual = page->Buttons()[0]->Visual();
    const MMPictureHandle normal = visual->NormalPicture();
    const MMPictureHandle lit = visual->HighlightedPicture();
    const MMPictureHandle pressed = visual->PressedPicture();
    ASSERT_TRUE(normal.IsSet() && lit.IsSet() && pressed.IsSet());
    EXPECT_EQ(normal.Collection(), page->Pictures());
    EXPECT_EQ(normal.Size(), lit.Size());
    EXPECT_GT(normal.Size().fDx, 80) << "the whole name";
    EXPECT_LT(normal.Size().fDx, kPageWidth);
    EXPECT_GE(normal.Size().fDy, kNameSize);

    // The ink of each form: its colour and its box in the picture.
    struct Ink {
        UUBox box = UUBox(10000, 10000, -1, -1);
        bool blue = false, red = false, clearCorner = false;
    };
    const auto inkOf = [](const MMPictureHandle& picture) {
        Ink ink;
        MMBitmap bitmap;
        const MMPalette256* palette = nullptr;
        EXPECT_TRUE(picture.GetBitmap(bitmap, &palette));
        const UUBox bounds = bitmap.fBounds;
        for (int32_t y = bounds.fTop; y < bounds.fBottom; ++y) {
            for (int32_t x = bounds.fLeft; x < bounds.fRight; ++x) {
                const uint8_t* p = bitmap.PixelAddress(x, y);
                if (p[3] != 0) continue; // clear or partly clear
                ink.box = UUBox(std::min(ink.box.fLeft, x), std::min(ink.box.fTop, y),
                                std::max(ink.box.fRight, x + 1), std::max(ink.box.fBottom, y + 1));
                ink.blue = ink.blue || (p[0] > 200 && p[2] < 60);
                ink.red = ink.red || (p[2] > 200 && p[0] < 60);
            }
        }
        ink.clearCorner = bitmap.PixelAddress(bounds.fLeft, bounds.fTop)[3] == 255;
        picture.ReleaseData();
        return ink;
    };
    const Ink a = inkOf(normal);
    const Ink b = inkOf(lit);
    const Ink c = inkOf(pressed);
    EXPECT_TRUE(a.blue && !a.red);
    EXPECT_TRUE(b.red && !b.blue);
    EXPECT_TRUE(c.red && !c.blue);
    EXPECT_TRUE(a.clearCorner && b.clearCorner && c.clearCorner);
    EXPECT_EQ(b.box.fLeft - a.box.fLeft, 1);
    EXPECT_EQ(b.box.fTop - a.box.fTop, -1);
    EXPECT_EQ(c.box.fLeft - a.box.fLeft, -1);
    EXPECT_EQ(c.box.fTop - a.box.fTop, 1);

    // On the stage only the letters cover the page.
    Paint();
    const UUBox shown = BoxOf(page->Buttons()[0]);
    EXPECT_EQ(PixelAt(shown.fLeft + 1, shown.fTop + 1), kGrey);
    EXPECT_EQ(PixelAt(shown.fRight - 2, shown.fBottom - 2), kGrey);

    // Another paper page takes a collection number of its own.
    auto* second = new PaperDialog(papers, nullptr);
    HostPage(fScene, second);
    ASSERT_NE(second->Pictures(), nullptr);
    EXPECT_NE(second->Pictures()->Number(), number);
    EXPECT_TRUE(second->Buttons()[0]->Visual()->NormalPicture().IsSet());
}

// --- A damaged choice table --------------------------------------------------------------------

// Rows a page of 0, below 0 or beyond reason: the page still lays its
// entries out, at least one row and never more cells than a page can hold.
class DamagedChoiceTableTest : public designtest::DesignStageTest,
                               public ::testing::WithParamInterface<std::pair<int32_t, int32_t>> {};

TEST_P(DamagedChoiceTableTest, RowsAPageStayWithinReason) {
    const auto [rows, kept] = GetParam();
    const int32_t page = StorePicture(kPageWidth, kPageHeight, kGrey);
    const int32_t entry = StorePicture(kEntryWidth, kEntryHeight, kBlue);
    Row row(70);
    row.Long(0, page).Point(4, kPagePosition.fX, kPagePosition.fY).Long(8, kMargin).Long(62, rows);
    OpenTables({{15, Table{70, {row}}}, {kEntryTable, ButtonTable(entry, entry, entry)}});
    StartStage();
    std::vector<std::unique_ptr<ProjectTypeRecord>> types;
    UUGrowableArray<const ProjectTypeRecord*> list;
    for (int32_t i = 0; i < 4; ++i) {
        types.push_back(ProjectType(100 + i));
        list.InsertAt(list.Count(), types.back().get());
    }
    auto* dialog = new ProjectDialog(list);
    HostPage(fScene, dialog);
    EXPECT_EQ(dialog->RowsPerPage(), kept);
    EXPECT_EQ(dialog->CellCount(), dialog->Columns() * kept);
    EXPECT_TRUE(dialog->Buttons()[0]->Visual()->IsShown());
}

INSTANTIATE_TEST_SUITE_P(Rows, DamagedChoiceTableTest,
                         ::testing::Values(std::make_pair(0, 1), std::make_pair(-3, 1),
                                           std::make_pair(1 << 30, BaseChoiceDialog::kMaxRowsPerPage)));

// --- Input while a page is built --------------------------------------------------

// A stage whose control window is a child of a real window, so that input
// reaches it as window messages, as on the stage thread.
class ControlledStage : public VantorStage {
public:
    using VantorStage::VantorStage;
    void MakeControl() { CreateControl(); }
};

class WindowHost : public stagefixture::CountingHost {
public:
    WindowHost() {
        static const std::string sClass = testsupport::RegisterTestClass(plat::DefaultWindowProcedure);
        fWindow = testsupport::MakeWindow(sClass, plat::kStylePopup | plat::kStyleVisible,
                                          plat::Box{0, 0, designtest::kStageWidth, designtest::kStageHeight});
    }
    // The stage (and its control window) goes before the window.
    ~WindowHost() override {
        fStage.Reset();
        plat::DestroyWindow(fWindow);
    }
    plat::WindowHandle HostHandle() const override { return fWindow; }

    plat::WindowHandle fWindow = plat::kNoWindow;
};

TEST_F(ChoiceDialogsTest, ClicksMadeWhileAPageIsBuiltNeverReachIt) {
    const ContentCatalog* catalog = Categories({{"Cards", 11}, {"Calendars", 13}});
    plat::EnsureMessageQueue();
    WindowHost host;
    auto* stage = new ControlledStage(&host, UUBox(0, 0, designtest::kStageWidth, designtest::kStageHeight),
                                      MMStage::ThreadMode::kWithoutThreadForTesting);
    auto* scene = new stagefixture::EmptyScene(stage);
    stagefixture::StartToFullTicks(*stage, scene);
    stage->MakeControl();
    ASSERT_NE(stage->StageControl(), nullptr);
    const plat::WindowHandle control = stage->StageControl()->Handle();
    ASSERT_NE(control, plat::kNoWindow);
    plat::SetWindowVisible(control, true);
    testsupport::Drain();

    // Where the first category button will stand, and a place off the page.
    const auto clickAt = [&](int32_t x, int32_t y) {
        EXPECT_TRUE(plat::SimulateMouse(control, plat::MouseAction::kPress, plat::MouseButton::kLeft, {x, y}));
        EXPECT_TRUE(plat::SimulateMouse(control, plat::MouseAction::kRelease, plat::MouseButton::kLeft, {x, y}));
    };
    const auto settle = [&] {
        for (int32_t i = 0; i < 8; ++i) {
            testsupport::Drain();
            designtest::gClock += 10;
            stage->Tick();
        }
    };

    // Made while the page is built: thrown away.
    clickAt(3, 235);
    auto* page = new CategoryDialog(catalog);
    MMChildWindowMolecule* pageHost = HostPage(scene, page);
    settle();
    EXPECT_FALSE(pageHost->IsHidden());
    EXPECT_EQ(ChosenCategory(), 0);

    // Made afterwards: they reach the page.
    const UUPoint on = page->Buttons()[0]->Visual()->Bounds().Center();
    clickAt(on.fX, on.fY);
    settle();
    EXPECT_EQ(ChosenCategory(), 11);
    clickAt(3, 235);
    settle();
    EXPECT_TRUE(pageHost->IsHidden());

    // The next page: the same.
    clickAt(3, 235);
    fTypes.push_back(ProjectType(100));
    fTypes.push_back(ProjectType(101));
    UUGrowableArray<const ProjectTypeRecord*> list;
    list.InsertAt(0, fTypes[0].get());
    list.InsertAt(1, fTypes[1].get());
    auto* projects = new ProjectDialog(list);
    MMChildWindowMolecule* projectsHost = HostPage(scene, projects);
    settle();
    EXPECT_FALSE(projectsHost->IsHidden());
    const UUPoint second = projects->Buttons()[1]->Visual()->Bounds().Center();
    clickAt(second.fX, second.fY);
    settle();
    EXPECT_EQ(ChosenProject(), 101);
}

} // namespace

// --- Back on the road of a new project -------------------------------------------------------

// The design scene on the sample disc's catalog (Cards: greeting card and
// postcard, the postcard with a single paper; Calendars: one project type),
// its choice pages laid out by the test's choice table.
class ChoiceRoadTest : public ChoiceTableTest {
protected:
    void SetUp() override {
        ChoiceTableTest::SetUp();
        ASSERT_TRUE(RegisterAIAssetKinds());
        ASSERT_TRUE(RegisterTextAssetKind());
        ASSERT_NO_FATAL_FAILURE(StartDesignScene(UUBox(0, 0, designtest::kStageWidth, designtest::kStageHeight)));
        RunCommands(); // the scene opens with the category page
    }

    // The one choice page on screen; null (and a failure) otherwise.
    BaseChoiceDialog* ShownPage() const {
        std::vector<BaseChoiceDialog*> pages;
        const UUList<MMMolecule*>& molecules = fDesign->Molecules();
        for (auto it = molecules.Begin(); it != molecules.End(); ++it) {
            auto* host = dynamic_cast<MMChildWindowMolecule*>(*it.Value());
            if (host && !host->IsHidden()) {
                if (auto* page = dynamic_cast<BaseChoiceDialog*>(host->ChildScene())) pages.push_back(page);
            }
        }
        EXPECT_EQ(pages.size(), 1u);
        return pages.size() == 1 ? pages.front() : nullptr;
    }
    // Picks entry i of the page on screen by a click on its button.
    void Pick(int32_t i) {
        BaseChoiceDialog* page = ShownPage();
        ASSERT_NE(page, nullptr);
        ASSERT_LT(static_cast<size_t>(i), page->Buttons().size());
        if (page->ScrollBar() != nullptr) {
            page->ScrollBar()->ScrollTo(i / page->Columns());
            RunCommands();
        }
        ClickOn(page->Buttons()[static_cast<size_t>(i)]);
        RunCommands();
    }
    void Back() {
        BaseChoiceDialog* page = ShownPage();
        ASSERT_NE(page, nullptr);
        ASSERT_FALSE(page->BackButton()->IsHidden());
        ClickOn(page->BackButton());
        RunCommands();
    }
    template <class Page>
    bool Shows() const {
        return dynamic_cast<Page*>(ShownPage()) != nullptr;
    }
};

TEST_F(ChoiceRoadTest, BackGoesToTheStepBeforeAndOverSkippedPages) {
    ASSERT_TRUE(Shows<CategoryDialog>());
    Pick(0); // Cards: the greeting card and the postcard
    ASSERT_TRUE(Shows<ProjectDialog>());
    Back();
    ASSERT_TRUE(Shows<CategoryDialog>());

    Pick(0);
    Pick(0); // the greeting card: three papers
    ASSERT_TRUE(Shows<PaperDialog>());
    EXPECT_EQ(ChosenProject(), 21);
    Back(); // the category's project types again
    ASSERT_TRUE(Shows<ProjectDialog>());
    EXPECT_EQ(ChosenCategory(), 1);

    Pick(1); // the postcard: its single paper is skipped
    ASSERT_TRUE(Shows<ReadyMadeDialog>());
    EXPECT_EQ(ChosenProject(), 22);
    Back(); // over the skipped paper page, to the project types
    ASSERT_TRUE(Shows<ProjectDialog>());

    Back();
    Pick(1); // Calendars: its single project type is skipped
    ASSERT_TRUE(Shows<PaperDialog>());
    EXPECT_EQ(ChosenProject(), 23);
    Back(); // over the skipped project page, to the categories
    ASSERT_TRUE(Shows<CategoryDialog>());
}

// Input reaches the control window through the platform's windows, which
// need the Qt application: the main thread makes it and runs the tests.
int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
