#include "framework/CalendarDrawingEngine.h"
#include "project/CalendarPrinter.h"

#include "engine/CalendarLocaleData.h"
#include "engine/FontInfo.h"
#include "engine/MMBitmap.h"
#include "engine/MMFont.h"
#include "engine/MMSurface.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Weeks open on Sunday, names in English, for every test.
class CalendarTest : public testing::Test {
protected:
    static void SetUpTestSuite() { setenv("LC_ALL", "en_US.UTF-8", 1); }
    static void TearDownTestSuite() { unsetenv("LC_ALL"); }
    CalendarLocaleData fDate;
};

// Keeps what a walk hands over; can stop the walk at a given call.
class Recorder : public CalendarDrawingClient {
public:
    struct Line {
        int32_t x1, y1, x2, y2;
    };
    struct Text {
        int32_t kind;
        UUBox box;
        std::string text;
    };
    bool DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
        fLines.push_back({x1, y1, x2, y2});
        return ++fCalls != fStopAt;
    }
    bool DrawText(int32_t kind, const UUBox& box, const char* text) override {
        fTexts.push_back({kind, box, text});
        return ++fCalls != fStopAt;
    }
    const Text* Day(const std::string& number) const {
        for (const Text& t : fTexts) {
            if (t.kind == kDayNumber && t.text == number) return &t;
        }
        return nullptr;
    }
    std::vector<Line> fLines;
    std::vector<Text> fTexts;
    int fCalls = 0;
    int fStopAt = -1;
};

bool SameBox(const UUBox& a, const UUBox& b) {
    return a.fLeft == b.fLeft && a.fTop == b.fTop && a.fRight == b.fRight && a.fBottom == b.fBottom;
}

struct ShareCase {
    const char* name;
    int16_t month, year;
    int16_t firstColumn, days, spill;
    const char* upperDay; // in the upper half of the fifth row's shared cell
    const char* lowerDay; // in its lower half
    const char* wholeDay; // a fifth-row day with its cell to itself
};

// The sixth week shares the cells of the fifth: the fifth-week day takes the
// upper half, the sixth-week day the lower, and a half line crosses only the
// shared cells.
TEST_F(CalendarTest, TheSixthWeekSharesTheCellsOfTheFifth) {
    const ShareCase cases[] = {
        {"31 days from column 5", 3, 2024, 5, 31, 1, "24", "31", "30"},
        {"30 days from column 6", 11, 2025, 6, 30, 1, "23", "30", "29"},
        {"31 days from column 6", 8, 2026, 6, 31, 2, "24", "31", "29"},
        {"28 days from column 0", 2, 2026, 0, 28, -7, nullptr, nullptr, "28"},
    };
    const UUBox page(0, 0, 700, 480);
    for (const ShareCase& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarDrawingEngine engine(page, c.month, c.year, 0, true, &fDate);
        EXPECT_EQ(engine.FirstColumn(), c.firstColumn);
        EXPECT_EQ(engine.DaysInMonth(), c.days);
        EXPECT_EQ(engine.Spill(), c.spill);
        Recorder recorder;
        ASSERT_TRUE(engine.Draw(recorder));
        // Frame 4, title 1, header top 1, rows 5, columns 6, and the half
        // line when a week spills.
        EXPECT_EQ(recorder.fLines.size(), size_t(17 + (c.spill > 0 ? 1 : 0)));
        const int32_t middle = (engine.RowY(4) + engine.RowY(5)) / 2;
        if (c.spill > 0) {
            const Recorder::Line& half = recorder.fLines.back();
            EXPECT_EQ(half.x1, engine.ColumnX(0));
            EXPECT_EQ(half.x2, engine.ColumnX(c.spill));
            EXPECT_EQ(half.y1, middle);
            const Recorder::Text* upper = recorder.Day(c.upperDay);
            const Recorder::Text* lower = recorder.Day(c.lowerDay);
            ASSERT_TRUE(upper && lower);
            EXPECT_EQ(upper->box.fTop, engine.RowY(4));
            EXPECT_EQ(upper->box.fLeft, lower->box.fLeft);
            EXPECT_EQ(lower->box.fBottom, engine.RowY(5));
            EXPECT_EQ(upper->box.fBottom, lower->box.fTop);
            EXPECT_EQ(lower->box.fTop, engine.RowY(4) + (engine.RowY(5) - engine.RowY(4)) / 2);
        } else {
            // Four full rows: nothing in the fifth.
            for (const Recorder::Text& t : recorder.fTexts) {
                if (t.kind == CalendarDrawingClient::kDayNumber) {
                    EXPECT_LT(t.box.fTop, engine.RowY(4));
                }
            }
        }
        const Recorder::Text* whole = recorder.Day(c.wholeDay);
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->box.fBottom - whole->box.fTop,
                  c.spill > 0 ? engine.RowY(5) - engine.RowY(4) : engine.RowY(4) - engine.RowY(3));
        // One text per day, seven weekday names, one title.
        EXPECT_EQ(recorder.fTexts.size(), size_t(1 + 7 + c.days));
    }
}

TEST_F(CalendarTest, LayoutSharesTheHeightInTwentyFourths) {
    const UUBox page(10, 20, 710, 500); // 480 high: a unit of 20
    CalendarDrawingEngine titled(page, 6, 2025, 0, true, &fDate);
    EXPECT_TRUE(SameBox(titled.TitleBox(), UUBox(10, 20, 710, 80)));
    EXPECT_TRUE(SameBox(titled.HeaderBox(), UUBox(10, 80, 710, 100)));
    EXPECT_EQ(titled.RowY(0), 100);
    EXPECT_EQ(titled.RowY(5), 500);
    EXPECT_EQ(titled.RowY(1), 180);
    EXPECT_EQ(titled.ColumnX(7), 710);
    EXPECT_EQ(titled.ColumnX(1), 110);
    EXPECT_TRUE(SameBox(titled.WeekdayBox(9), UUBox(610, 80, 710, 100)));

    CalendarDrawingEngine plain(page, 6, 2025, 0, false, &fDate);
    EXPECT_EQ(plain.TitleBox().fBottom, plain.TitleBox().fTop);
    EXPECT_TRUE(SameBox(plain.HeaderBox(), UUBox(10, 20, 710, 60)));
    Recorder recorder;
    ASSERT_TRUE(plain.DrawGrid(recorder));
    EXPECT_EQ(recorder.fLines.size(), size_t(16)); // no title line, no half line (June 2025 spills none)

    // A gap lies between the title strip and the header.
    CalendarDrawingEngine gapped(UUBox(0, 0, 700, 504), 6, 2025, 24, true, &fDate);
    EXPECT_EQ(gapped.TitleBox().fBottom, 60);
    EXPECT_EQ(gapped.HeaderBox().fTop, 84);
}

TEST_F(CalendarTest, MonthAndYearAreClampedAndARefusedDateKeepsTheLastMonth) {
    CalendarDrawingEngine engine(UUBox(0, 0, 700, 480), 0, 2025, 0, false, &fDate);
    EXPECT_EQ(engine.Month(), 1);
    EXPECT_EQ(engine.DaysInMonth(), 31);
    engine.SetMonthYear(13, 2025);
    EXPECT_EQ(engine.Month(), 12);
    engine.SetMonthYear(2, 3001);
    EXPECT_EQ(engine.Year(), 3000);
    EXPECT_EQ(engine.DaysInMonth(), 28);
    // Year 0 is before the first year the calendar reckons: the page keeps
    // February 3000's layout.
    engine.SetMonthYear(7, -5);
    EXPECT_EQ(engine.Year(), 0);
    EXPECT_EQ(engine.DaysInMonth(), 28);
    EXPECT_EQ(fDate.Year(), 3000);
}

TEST_F(CalendarTest, AClientAnswerOfFalseEndsTheWalk) {
    CalendarDrawingEngine engine(UUBox(0, 0, 700, 480), 6, 2025, 0, true, &fDate);
    for (int stopAt : {1, 3, 17, 18, 20}) {
        SCOPED_TRACE(stopAt);
        Recorder recorder;
        recorder.fStopAt = stopAt;
        EXPECT_FALSE(engine.Draw(recorder));
        EXPECT_EQ(recorder.fCalls, stopAt);
    }
}

// The printer on a 32-bit offscreen surface, as the asset's screen picture.
class CalendarPrinterTest : public CalendarTest {
protected:
    void SetUp() override {
        fStyle.SetFace("DejaVu Sans");
        fStyle.fBold = 1;
    }
    int32_t DarkPixels(WinMMOffscreenSurface& surface, const UUBox& box) {
        MMBitmap bitmap;
        surface.GetBitmap(bitmap);
        int32_t dark = 0;
        for (int32_t y = box.fTop; y < box.fBottom; ++y) {
            for (int32_t x = box.fLeft; x < box.fRight; ++x) {
                const uint8_t* p = bitmap.PixelAddress(x, y);
                dark += p[0] < 128 && p[1] < 128 && p[2] < 128;
            }
        }
        return dark;
    }
    FontInfo fStyle;
};

TEST_F(CalendarPrinterTest, DrawsAPageWithFontsFittedToTheirBoxes) {
    const UUBox page(0, 0, 700, 480);
    UUOwned<WinMMOffscreenSurface> surface = MakeOffscreenSurface(32, page, MMPalette256{});
    ASSERT_TRUE(surface.IsSet());
    surface->FillBox(page, MMColor::MMColorFromRGB(255, 255, 255));
    CalendarDrawingEngine engine(page, 9, 2027, 0, true, &fDate);
    CalendarPrinter printer;
    printer.UseCalendarDate(&fDate);
    printer.Begin(surface.Get(), page, &fStyle, MMColor::MMColorFromRGB(0, 0, 0), MMColor::MMColorFromRGB(0, 0, 0));
    ASSERT_TRUE(engine.Draw(printer));

    // The weekday names share one size, no name wider than 8/10 of a cell,
    // capitals of about half the header's height.
    const UUBox header = engine.WeekdayBox(0);
    ASSERT_GT(printer.WeekdaySize(), 0);
    MMSystemFont weekday(fStyle.fFace, printer.WeekdaySize(), MMSystemFont::kWeightBold, false, false);
    surface->SetFont(&weekday);
    for (int i = 0; i < 7; ++i) EXPECT_LE(surface->TextWidth(fDate.DayName(i)), header.Width() * 8 / 10);
    surface->ReleaseFont();
    EXPECT_GT(printer.DaySize(), 0);
    EXPECT_GT(printer.TitleSize(), printer.WeekdaySize());
    // The fitting of three sizes makes a bounded number of trial fonts.
    EXPECT_LT(printer.FontsMade(), 3 * (CalendarPrinter::kMaxFitSteps + 40));

    // Ink where the texts go: the title, day 1 (column 3 in September 2027)
    // and day 30, none in an unused cell.
    EXPECT_GT(DarkPixels(*surface, UUBox(page.fLeft + 2, 2, page.fRight - 2, engine.TitleBox().fBottom - 2)), 50);
    const UUBox dayOne = engine.DayBox(1);
    EXPECT_EQ(dayOne.fLeft, engine.ColumnX(3));
    EXPECT_GT(DarkPixels(*surface, UUBox(dayOne.fLeft + 3, dayOne.fTop + 3, dayOne.fRight - 3, dayOne.fBottom - 3)), 10);
    const UUBox unused(engine.ColumnX(0) + 3, engine.RowY(0) + 3, engine.ColumnX(1) - 3, engine.RowY(1) - 3);
    EXPECT_EQ(DarkPixels(*surface, unused), 0);
    printer.End();
    EXPECT_EQ(printer.DaySize(), 0);
}

// Nothing to draw for one text never costs the others: an empty title or a
// page too small for a title strip still gets its day numbers.
TEST_F(CalendarPrinterTest, AnEmptyTextOrBoxIsSkippedAndTheWalkGoesOn) {
    CalendarPrinter printer;
    printer.UseCalendarDate(&fDate);
    const UUBox page(0, 0, 350, 7);
    UUOwned<WinMMOffscreenSurface> surface = MakeOffscreenSurface(32, page, MMPalette256{});
    ASSERT_TRUE(surface.IsSet());
    printer.Begin(surface.Get(), page, &fStyle, MMColor::MMColorFromRGB(0, 0, 0), MMColor::MMColorFromRGB(0, 0, 0));
    EXPECT_TRUE(printer.DrawText(CalendarDrawingClient::kTitle, UUBox(0, 0, 100, 40), ""));
    EXPECT_TRUE(printer.DrawText(CalendarDrawingClient::kTitle, UUBox(0, 0, 100, 40), nullptr));
    EXPECT_TRUE(printer.DrawText(CalendarDrawingClient::kDayNumber, UUBox(0, 0, 0, 40), "3"));
    CalendarDrawingEngine tiny(page, 6, 2025, 0, true, &fDate);
    EXPECT_EQ(tiny.TitleBox().Height(), 0);
    EXPECT_TRUE(tiny.Draw(printer));
    printer.End();

    // The walk reaches every day when the title is empty.
    class EmptyTitle : public Recorder {
    public:
        bool DrawText(int32_t kind, const UUBox& box, const char* text) override {
            return Recorder::DrawText(kind, box, kind == kTitle ? "" : text) && fPrinter.DrawText(kind, box, "");
        }
        CalendarPrinter fPrinter;
    } walk;
    CalendarDrawingEngine engine(UUBox(0, 0, 700, 480), 6, 2025, 0, true, &fDate);
    EXPECT_TRUE(engine.Draw(walk));
    EXPECT_NE(walk.Day("30"), nullptr);
}

TEST_F(CalendarPrinterTest, FittingIsBoundedAndKeepsTheNearestSize) {
    const UUBox page(0, 0, 100, 100);
    UUOwned<WinMMOffscreenSurface> surface = MakeOffscreenSurface(32, page, MMPalette256{});
    ASSERT_TRUE(surface.IsSet());
    CalendarPrinter printer;
    printer.Begin(surface.Get(), page, &fStyle, MMColor::MMColorFromRGB(0, 0, 0), MMColor::MMColorFromRGB(0, 0, 0));
    for (int32_t target : {1, 5, 40, 300, 2000}) {
        SCOPED_TRACE(target);
        const int32_t before = printer.FontsMade();
        const int16_t size = printer.FitCapHeight(target);
        EXPECT_LE(printer.FontsMade() - before, CalendarPrinter::kMaxFitSteps);
        ASSERT_GT(size, 0);
        MMSystemFont font(fStyle.fFace, size, MMSystemFont::kWeightBold, false, false);
        surface->SetFont(&font);
        EXPECT_LE(std::abs(surface->FontCapHeight() - target), std::max(3, target / 10));
        surface->ReleaseFont();
    }
    EXPECT_EQ(printer.FitCapHeight(0), 0);
    EXPECT_EQ(printer.ShrinkToWidth(40, 0, "Wednesday"), 0);
    printer.End();
}

} // namespace
