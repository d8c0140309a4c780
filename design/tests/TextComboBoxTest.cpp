// The stage-drawn combo boxes on the themed stage driven by hand: font
// lists of made-up names (faces that are not installed draw in the
// fallback face) and size lists, opened, dragged over, auto-scrolled and
// closed with the mouse; the rows' pixels read back from the row pictures
// and the stage.

#include "design/TextComboBox.h"

#include "design/ThreeDBoxVisual.h"
#include "design/tests/DesignStageFixture.h"
#include "engine/MMFont.h"
#include "framework/EnumFont.h"
#include "platform/tests/DialogScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using namespace designtest;

// The list is kept by the caller (lists cannot be copied).
const UUList<EnumFont>& Fonts(int32_t count, const char* stem = "Face") {
    static UUList<EnumFont> fonts;
    fonts.Clear();
    for (int32_t i = 0; i < count; ++i) {
        EnumFont font{};
        std::snprintf(font.fFaceName, sizeof font.fFaceName, "%s %02d", stem, static_cast<int>(i));
        fonts.PushBack(font);
    }
    return fonts;
}

// The transparency byte of a pixel of a 32-bit surface.
uint8_t Transparency(const MMSurface& surface, int32_t x, int32_t y) {
    MMBitmap pixels;
    EXPECT_TRUE(surface.GetBitmap(pixels));
    return pixels.PixelAddress(x, y)[3];
}
// Whether any pixel of the box is not clear.
bool AnyInk(const MMSurface& surface, const UUBox& box) {
    for (int32_t y = box.fTop; y < box.fBottom; ++y)
        for (int32_t x = box.fLeft; x < box.fRight; ++x)
            if (Transparency(surface, x, y) != 255) return true;
    return false;
}

const UUPoint kAt(20, 20);
constexpr int32_t kLayer = 10;

class TextComboBoxTest : public DesignStageTest {
protected:
    void SetUp() override {
        DesignStageTest::SetUp();
        StartStage();
    }
    void TearDown() override {
        delete fCombo;
        DesignStageTest::TearDown();
    }

    TextComboBox* MakeFontCombo(int32_t count) {
        auto* init = new FontListComboBoxInitializer(Fonts(count));
        init->fPosition = kAt;
        init->fNormalPicture = StorePicture(116, 30, colors::kGreen);
        init->fPressedPicture = StorePicture(116, 30, colors::kYellow);
        init->fCommand = MakeClassCommand("Font select cmd", fStage, &fPicks, &Counter::Hit);
        fCombo = new TextComboBox(fScene, UUOwned<TextComboBoxInitializer>(init), kLayer);
        fCombo->SetOwnedByScene(0);
        return fCombo;
    }

    // The middle of visible row i of the open list.
    UUPoint RowPoint(int32_t i) const {
        const int32_t h = fCombo->Initializer()->fRowHeight;
        return UUPoint(fCombo->ListBox().fLeft + 20, fCombo->ListBox().fTop + i * h + h / 2);
    }
    UUPoint DisplayPoint() const { return fCombo->Display()->Bounds().Center(); }
    // The mouse held at the point for `ms`, in idle ticks of `step` ms.
    void HoldFor(int32_t ms, int32_t step = 20) {
        for (int32_t t = 0; t < ms; t += step) TickAfter(step);
    }

    Counter fPicks;
    TextComboBox* fCombo = nullptr;
};

// --- Rows -------------------------------------------------------------------------------------

TEST_F(TextComboBoxTest, RowsAreDrawnOnceIntoClearRowPicturesOfWholeRows) {
    FontListComboBoxInitializer init(Fonts(20));
    const int32_t h = init.fRowHeight;
    ASSERT_GT(h, 0);
    EXPECT_GT(init.fAscent, 0);
    EXPECT_EQ(init.fRowWidth, 110);
    EXPECT_EQ(init.fListSize, UUDelta(110, (115 / h) * h));
    ASSERT_TRUE(init.fNormalRows.IsSet());
    ASSERT_TRUE(init.fHighlightedRows.IsSet());
    EXPECT_EQ(init.fNormalRows->Bounds(), UUBox(0, 0, 110, 20 * h));
    EXPECT_EQ(init.fHighlightedRows->Bounds(), UUBox(0, 0, 110, 20 * h));
    EXPECT_EQ(init.RowCount(), 20);
    for (WinMMOffscreenSurface* rows : {init.fNormalRows.Get(), init.fHighlightedRows.Get()}) {
        // Text in every row, from x = 5; clear before it and at the right.
        for (int32_t i : {0, 7, 19}) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(AnyInk(*rows, UUBox(5, i * h, 100, (i + 1) * h)));
            EXPECT_FALSE(AnyInk(*rows, UUBox(0, i * h, 4, (i + 1) * h)));
            EXPECT_FALSE(AnyInk(*rows, UUBox(105, i * h, 110, (i + 1) * h)));
        }
    }

    // A list shorter than its box keeps only its rows.
    FontListComboBoxInitializer few(Fonts(3));
    EXPECT_EQ(few.fListSize.fDy, 3 * few.fRowHeight);
    FontListComboBoxInitializer none(Fonts(0));
    EXPECT_EQ(none.fListSize.fDy, 0);
    EXPECT_EQ(none.RowCount(), 0);
}

TEST_F(TextComboBoxTest, ATooWideNameIsCutWithAnEllipsis) {
    const char* name = "Extraordinarily Wide Font Name";
    auto a = MakeOffscreenSurface(32, UUBox(0, 0, 60, 30), MMPalette256{});
    auto b = MakeOffscreenSurface(32, UUBox(0, 0, 60, 30), MMPalette256{});
    // A font is selected into one surface at a time: one each.
    MMSystemFont font("", 14, MMSystemFont::kWeightNormal, false, false);
    MMSystemFont same("", 14, MMSystemFont::kWeightNormal, false, false);
    const MMColor black = MMColor::MMColorFromRGB(0, 0, 0);
    ClearSurfaceToTransparent(*a);
    ClearSurfaceToTransparent(*b);
    a->SetFont(&font);
    b->SetFont(&same);
    DrawFittedRowText(*a, black, name, 5, 20, 60);
    // The longest prefix that fits with "..." in 55 pixels.
    std::string expected;
    for (size_t n = 1; n <= std::strlen(name); ++n) {
        const std::string candidate = std::string(name, n) + "...";
        if (b->TextWidth(candidate.c_str(), static_cast<int32_t>(candidate.size())) > 55) break;
        expected = candidate;
    }
    ASSERT_GT(expected.size(), 3u);
    b->MoveTo(5, 20);
    b->DrawText(black, expected.c_str(), static_cast<int32_t>(expected.size()));
    a->ReleaseFont();
    b->ReleaseFont();
    MMBitmap pa;
    MMBitmap pb;
    ASSERT_TRUE(a->GetBitmap(pa));
    ASSERT_TRUE(b->GetBitmap(pb));
    for (int32_t y = 0; y < 30; ++y)
        ASSERT_EQ(std::memcmp(pa.PixelAddress(0, y), pb.PixelAddress(0, y), 60 * 4), 0) << "row " << y;
    EXPECT_FALSE(AnyInk(*a, UUBox(56, 0, 60, 30)));
}

TEST_F(TextComboBoxTest, ClearingTouchesOnlyTheTransparencyOfTheBox) {
    auto surface = MakeOffscreenSurface(32, UUBox(0, 0, 8, 8), MMPalette256{});
    surface->FillBox(UUBox(0, 0, 8, 8), MMColor::MMColorFromRGB(10, 20, 30));
    ClearSurfaceToTransparent(*surface, UUBox(2, 2, 4, 4));
    MMBitmap pixels;
    ASSERT_TRUE(surface->GetBitmap(pixels));
    EXPECT_EQ(pixels.PixelAddress(2, 2)[3], 255);
    EXPECT_EQ(pixels.PixelAddress(2, 2)[2], 10); // red kept
    EXPECT_EQ(pixels.PixelAddress(4, 4)[3], 0);
    ClearSurfaceToTransparent(*surface);
    ASSERT_TRUE(surface->GetBitmap(pixels));
    EXPECT_EQ(pixels.PixelAddress(7, 7)[3], 255);
}

// --- The list ---------------------------------------------------------------------------------

TEST_F(TextComboBoxTest, ScrollToShowMovesLittleForNearRowsAndCentresFarOnes) {
    FontListComboBoxInitializer init(Fonts(20));
    const int32_t h = init.fRowHeight;
    struct Case {
        int32_t top, row, expected;
    };
    // Five rows visible out of 20.
    const Case cases[] = {
        {5, 6, 5},   {5, 9, 5},   // already shown (not the top itself)
        {5, 4, 4},   {5, 3, 3},   // up to two above: becomes the top
        {5, 10, 6},  {5, 11, 7},  // up to two below: becomes the last
        {5, 15, 13}, {5, 2, 0},   // farther: centred, clamped at the start
        {5, 5, 3},                // the top itself is centred
        {5, 19, 15}, {5, 18, 15}, // centred past the end: the last page
        {5, 20, 5},  {5, -1, 5},  // not a row: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        ListVisual list(init.fNormalRows.Get(), init.fHighlightedRows.Get(), UUBox(0, 0, 110, 5 * h + 3), 110, h,
                        int16_t{0}, int16_t{-1}, 1);
        ASSERT_EQ(list.VisibleRows(), 5);
        ASSERT_EQ(list.TotalRows(), 20);
        list.SetTop(c.top);
        list.ScrollToShow(c.row);
        EXPECT_EQ(list.Top(), c.expected);
    }
    // A one-row list takes the row as its top; an invalid top is refused.
    ListVisual one(init.fNormalRows.Get(), init.fHighlightedRows.Get(), UUBox(0, 0, 110, h), 110, h, int16_t{0},
                   int16_t{0}, 1);
    one.ScrollToShow(12);
    EXPECT_EQ(one.Top(), 12);
    one.SetTop(20);
    EXPECT_EQ(one.Top(), 12);
}

TEST_F(TextComboBoxTest, TheListShowsItsRowsAndTheHighlightedOneFromItsOwnPicture) {
    MakeFontCombo(20);
    const TextComboBoxInitializer& init = *fCombo->Initializer();
    const int32_t h = init.fRowHeight;
    EXPECT_EQ(fCombo->Display()->Bounds(), UUBox(kAt.fX, kAt.fY, kAt.fX + 110, kAt.fY + h));
    EXPECT_EQ(fCombo->ListBox(), UUBox(kAt.fX, kAt.fY + h + 2, kAt.fX + 110, kAt.fY + h + 2 + init.fListSize.fDy));
    EXPECT_FALSE(fCombo->IsOpen());
    EXPECT_FALSE(fCombo->ListFrame()->IsShown());

    Press(DisplayPoint().fX, DisplayPoint().fY);
    ASSERT_TRUE(fCombo->IsOpen());
    EXPECT_TRUE(fCombo->ListFrame()->IsShown());
    EXPECT_EQ(fCombo->Picture()->Picture().GlobalID(), init.fPressedPicture);
    Drag(RowPoint(2).fX, RowPoint(2).fY);
    EXPECT_EQ(fCombo->Selection(), 2);
    EXPECT_EQ(fCombo->List()->Highlight(), 2);
    EXPECT_TRUE(fCombo->HighlightBar()->IsShown());
    EXPECT_EQ(fCombo->HighlightBar()->Bounds().fTop, fCombo->ListBox().fTop + 2 * h - 1);

    // The stage shows the row pictures' pixels: row 1 normal, row 2
    // highlighted (where the row pictures are opaque).
    Paint();
    MMBitmap normal;
    MMBitmap lit;
    ASSERT_TRUE(init.fNormalRows->GetBitmap(normal));
    ASSERT_TRUE(init.fHighlightedRows->GetBitmap(lit));
    int32_t compared = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < 110; ++x) {
            const uint8_t* n = normal.PixelAddress(x, h + y);
            const uint8_t* l = lit.PixelAddress(x, 2 * h + y);
            if (n[3] == 0) {
                EXPECT_EQ(PixelAt(fCombo->ListBox().fLeft + x, fCombo->ListBox().fTop + h + y),
                          (uint32_t{n[2]} << 16) | (uint32_t{n[1]} << 8) | n[0]);
                ++compared;
            }
            if (l[3] == 0) {
                EXPECT_EQ(PixelAt(fCombo->ListBox().fLeft + x, fCombo->ListBox().fTop + 2 * h + y),
                          (uint32_t{l[2]} << 16) | (uint32_t{l[1]} << 8) | l[0]);
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 10);
    Release(RowPoint(2).fX, RowPoint(2).fY);
}

// --- Picking ----------------------------------------------------------------------------------

TEST_F(TextComboBoxTest, ReleasingPostsTheCommandWithTheLastHighlightedRow) {
    MakeFontCombo(20);
    const int32_t h = fCombo->Initializer()->fRowHeight;
    Press(DisplayPoint().fX, DisplayPoint().fY);
    Drag(RowPoint(3).fX, RowPoint(3).fY);
    // A point on the border of rows 3 and 4 belongs to row 3.
    Drag(RowPoint(3).fX, fCombo->ListBox().fTop + 4 * h);
    EXPECT_EQ(fCombo->Selection(), 3);
    Release(RowPoint(3).fX, RowPoint(3).fY);
    EXPECT_EQ(fPicks.fHits, 1);
    EXPECT_EQ(fCombo->Selection(), 3);
    EXPECT_FALSE(fCombo->IsOpen());
    EXPECT_FALSE(fCombo->HighlightBar()->IsShown());
    EXPECT_EQ(fCombo->Picture()->Picture().GlobalID(), fCombo->Initializer()->fNormalPicture);
    EXPECT_EQ(fCombo->Display()->Top(), 3);

    // Released far outside the list: the last highlighted row, posted again.
    Press(DisplayPoint().fX, DisplayPoint().fY);
    Drag(RowPoint(1).fX, RowPoint(1).fY);
    Drag(300, 200);
    Release(300, 200);
    EXPECT_EQ(fPicks.fHits, 2);
    EXPECT_EQ(fCombo->Selection(), 1);

    // Pressed on the display, dragged over no row and released there:
    // posted all the same, the selection kept.
    Press(DisplayPoint().fX, DisplayPoint().fY);
    Drag(DisplayPoint().fX + 3, DisplayPoint().fY);
    Drag(RowPoint(0).fX, fCombo->ListBox().fTop - 1);
    EXPECT_TRUE(fCombo->IsOpen());
    Release(RowPoint(0).fX, fCombo->ListBox().fTop - 1);
    EXPECT_TRUE(fCombo->IsOpen()) << "no row was gone over: the list stays";
    Click(RowPoint(2).fX, RowPoint(2).fY);
    EXPECT_EQ(fPicks.fHits, 3);
    EXPECT_EQ(fCombo->Selection(), 2);
    EXPECT_FALSE(fCombo->IsOpen());
}

// A plain click opens the list and leaves it open, keeping the mouse:
// moves highlight the row under them, a click on a row picks it; a click
// elsewhere, on the display too, closes the list with the selection it had
// and posts nothing.
TEST_F(TextComboBoxTest, AClickOpensTheListAndASecondClickPicks) {
    MakeFontCombo(20);
    Click(DisplayPoint().fX, DisplayPoint().fY);
    ASSERT_TRUE(fCombo->IsOpen());
    EXPECT_EQ(fPicks.fHits, 0);
    TickAfter(20); // an idle tick repeats the release as a move
    EXPECT_TRUE(fCombo->IsOpen());
    Move(RowPoint(4).fX, RowPoint(4).fY);
    EXPECT_EQ(fCombo->List()->Highlight(), 4);
    EXPECT_TRUE(fCombo->HighlightBar()->IsShown());
    Click(RowPoint(3).fX, RowPoint(3).fY);
    EXPECT_FALSE(fCombo->IsOpen());
    EXPECT_EQ(fPicks.fHits, 1);
    EXPECT_EQ(fCombo->Selection(), 3);
    EXPECT_EQ(fCombo->Display()->Top(), 3);
    EXPECT_EQ(fCombo->Picture()->Picture().GlobalID(), fCombo->Initializer()->fNormalPicture);

    for (const UUPoint elsewhere : {UUPoint(300, 200), DisplayPoint()}) {
        SCOPED_TRACE(elsewhere.fX);
        Click(DisplayPoint().fX, DisplayPoint().fY);
        ASSERT_TRUE(fCombo->IsOpen());
        Move(RowPoint(1).fX, RowPoint(1).fY);
        Click(elsewhere.fX, elsewhere.fY);
        EXPECT_FALSE(fCombo->IsOpen());
        EXPECT_FALSE(fCombo->ListFrame()->IsShown());
        EXPECT_EQ(fPicks.fHits, 1) << "nothing picked";
        EXPECT_EQ(fCombo->Selection(), 3);
    }

    // Hiding the combo closes an open list without a pick.
    Click(DisplayPoint().fX, DisplayPoint().fY);
    ASSERT_TRUE(fCombo->IsOpen());
    fCombo->SetVisibility(MMVisual::kHidden);
    EXPECT_FALSE(fCombo->IsOpen());
    EXPECT_EQ(fPicks.fHits, 1);
}

TEST_F(TextComboBoxTest, HoldingBelowOrAboveScrollsOneRowPer100MsUpToTheEnds) {
    MakeFontCombo(20);
    ListVisual* list = fCombo->List();
    Press(DisplayPoint().fX, DisplayPoint().fY);
    const int32_t visible = list->VisibleRows();
    ASSERT_LT(visible, 20);
    // Holding below before the mouse was in the list scrolls nothing.
    const UUPoint below = fCombo->AreaBelow().Center();
    Drag(below.fX, below.fY);
    HoldFor(300);
    EXPECT_EQ(list->Top(), 0);

    Drag(RowPoint(0).fX, RowPoint(0).fY);
    Drag(below.fX, below.fY);
    const int32_t afterFirst = list->Top();
    EXPECT_EQ(afterFirst, 1);
    HoldFor(60); // too soon for another step
    EXPECT_EQ(list->Top(), 1);
    HoldFor(60);
    EXPECT_EQ(list->Top(), 2);
    HoldFor(5000);
    EXPECT_EQ(list->Top(), 20 - visible);
    // The selection stayed with the row last under the mouse, now out of
    // sight: no bar.
    EXPECT_EQ(fCombo->Selection(), 0);
    EXPECT_FALSE(fCombo->HighlightBar()->IsShown());

    const UUPoint above = fCombo->AreaAbove().Center();
    Drag(above.fX, above.fY);
    HoldFor(5000);
    EXPECT_EQ(list->Top(), 0);
    EXPECT_TRUE(fCombo->HighlightBar()->IsShown());
    Release(above.fX, above.fY);
    EXPECT_EQ(fPicks.fHits, 1);
}

TEST_F(TextComboBoxTest, AListAsTallAsItsEntriesNeverScrolls) {
    MakeFontCombo(4);
    ListVisual* list = fCombo->List();
    EXPECT_EQ(list->VisibleRows(), 4);
    EXPECT_FALSE(list->CanScroll());
    Press(DisplayPoint().fX, DisplayPoint().fY);
    Drag(RowPoint(3).fX, RowPoint(3).fY);
    Drag(fCombo->AreaBelow().Center().fX, fCombo->AreaBelow().Center().fY);
    HoldFor(1000);
    EXPECT_EQ(list->Top(), 0);
    Drag(fCombo->AreaAbove().Center().fX, fCombo->AreaAbove().Center().fY);
    HoldFor(1000);
    EXPECT_EQ(list->Top(), 0);
    Release(0, 0);
    EXPECT_EQ(fCombo->Selection(), 3);
}

TEST_F(TextComboBoxTest, OpeningScrollsTheListToTheSelection) {
    MakeFontCombo(20);
    ListVisual* list = fCombo->List();
    const int32_t visible = list->VisibleRows();
    // Two below the last visible row: just enough to show it last.
    fCombo->SetSelection(visible + 1);
    EXPECT_EQ(fCombo->Display()->Top(), visible + 1);
    Press(DisplayPoint().fX, DisplayPoint().fY);
    EXPECT_EQ(list->Top(), 2);
    EXPECT_EQ(list->Highlight(), visible + 1);
    EXPECT_EQ(fCombo->HighlightBar()->Bounds().fTop,
              fCombo->ListBox().fTop + (visible - 1) * fCombo->Initializer()->fRowHeight - 1);
    // Released on the display the list stays; a click there closes it.
    Release(DisplayPoint().fX, DisplayPoint().fY);
    Click(DisplayPoint().fX, DisplayPoint().fY);
    ASSERT_FALSE(fCombo->IsOpen());

    // Far away: centred.
    fCombo->SetSelection(15);
    Press(DisplayPoint().fX, DisplayPoint().fY);
    EXPECT_EQ(list->Top(), std::min(15 - visible / 2, 20 - visible));
    Release(DisplayPoint().fX, DisplayPoint().fY);
}

// --- Sizes ------------------------------------------------------------------------------------

TEST_F(TextComboBoxTest, SizesMapToTheNearerRowAndTheLargerOnATie) {
    const FontSizeComboBoxInitializer::Sizes display{8, 10, 12, 14, 18, 24, 36, 48};
    const FontSizeComboBoxInitializer::Sizes points{6, 8, 9, 10, 13, 18, 27, 36};
    FontSizeComboBoxInitializer init(display, points);
    EXPECT_EQ(init.RowCount(), 8);
    EXPECT_EQ(init.fListSize.fDx, 40);
    EXPECT_EQ(init.fListSize.fDy, std::min(200 / init.fRowHeight, 8) * init.fRowHeight);
    const std::pair<int32_t, int32_t> cases[] = {{1, 0},  {8, 0},  {9, 1},  {11, 2}, {13, 3}, {15, 3},
                                                 {16, 4}, {17, 4}, {30, 6}, {48, 7}, {99, 7}};
    for (const auto& [size, row] : cases) EXPECT_EQ(init.IndexOfSize(size), row) << size;
    EXPECT_EQ(init.SizeAt(4), 18);
    EXPECT_EQ(init.SizeAt(9), 8);
}

} // namespace

// --- The pick list ------------------------------------------------------------------------------

namespace {

using PickListDialogTest = testsupport::DialogScriptTest;

TEST_F(PickListDialogTest, ShowsTheNamesInOrderWithTheFirstSelectedAndTakesTheChosenLinesValue) {
    struct Case {
        const char* answer;
        bool taken;
        int32_t result;
        const char* logged;
    };
    const Case cases[] = {
        {"choice ok\n", true, 30, "\"Serif\""},
        {"choice select Mono\n", true, 10, "\"Mono\""},
        {"choice cancel\n", false, -1, "cancel"},
        {"choice select Script\n", false, -1, "cancel (script: no entry \"Script\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Answer(c.answer);
        PickListDialog dialog("Fonts");
        dialog.AddEntry("Serif", 30);
        dialog.AddEntry("Sans", 20);
        dialog.AddEntry("Mono", 10);
        dialog.SetResult(-1);
        EXPECT_EQ(dialog.Run(plat::kNoWindow), c.taken);
        EXPECT_EQ(dialog.Result(), c.result);
        const std::vector<std::string> log = Log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), std::string("choice caption=\"Fonts\" items=\"Serif|Sans|Mono\" selected=\"Serif\" -> ") +
                              c.logged);
    }
}

TEST_F(PickListDialogTest, AnEmptyListTakesNothingAndALongNameIsCutToWholeCharacters) {
    Answer("choice ok\n");
    PickListDialog empty;
    empty.SetResult(7);
    EXPECT_FALSE(empty.Run(plat::kNoWindow));
    EXPECT_EQ(empty.Result(), 7);

    PickListDialog dialog;
    dialog.AddEntry(std::string(300, 'x').c_str(), 1);
    dialog.AddEntry(nullptr, 2);
    ASSERT_EQ(dialog.EntryCount(), 2);
    Answer("choice ok\n");
    EXPECT_TRUE(dialog.Run(plat::kNoWindow));
    EXPECT_EQ(dialog.Result(), 1);
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 2u) << "the empty list's, then this one's";
    EXPECT_EQ(log[0], "choice caption=\"\" items=\"\" selected=\"\" -> cancel (script: nothing selected)");
    EXPECT_NE(log[1].find("items=\"" + std::string(255, 'x') + "|\""), std::string::npos) << log[1];
}

} // namespace
