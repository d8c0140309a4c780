/*
 * Checks calendar assets through creation, saving, reading, building from table rows, month
 * stepping, text export and drawing. The fixture fixes the locale and today's date through
 * environment variables, registers the calendar kind and makes assets through the factory. An
 * asset reaches a test new, read back from its own record bytes, or built from the rows of a
 * ready-made design. The program's shared calendar date outlives a single asset, so two tests move
 * it elsewhere first, to show that an asset's month does not follow it.
 */
#include "project/CalAsset.h"

#include "engine/CalendarLocaleData.h"
#include "engine/MMBitmap.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSurface.h"
#include "foundation/UUMemory.h"
#include "platform/Locale.h"
#include "project/ProjectPane.h"
#include "project/tests/PaintedAsset.h"
#include "project/tests/ScriptTableFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using scripttable::Rows;
using scripttable::Table;

// Ties three places together: the class table in SetUp, the fields for the factory and the class
// rows of the ready-made designs must all carry this number.
constexpr int32_t kCalendarClass = 40;

class CalAssetTest : public scripttable::ScriptTableTest {
protected:
    // Today is a day of the tests' own, not the clock's.
    static void SetUpTestSuite() {
        // German month names are what the month text test expects ("März").
        setenv("LC_ALL", "de_DE.UTF-8", 1);
        setenv("PC_TODAY", "2026-06-15", 1);
    }
    static void TearDownTestSuite() {
        unsetenv("LC_ALL");
        unsetenv("PC_TODAY");
    }
    void SetUp() override {
        ScriptTableTest::SetUp();
        // The pane holds a pointer to this table, so filling it here, after the pane was
        // constructed, still reaches the pane.
        fClasses.fClasses = {{kCalendarClass, {kAssetKindCalendar, 0, 7}}};
        ASSERT_TRUE(RegisterCalendarAssetKind());
        // Read after SetUpTestSuite has set PC_TODAY, so this is 15 June 2026. It is a snapshot: a
        // test that changes PC_TODAY later does not change it.
        fToday = plat::LocalNow();
    }
    void TearDown() override {
        AssetFactory::Unregister(kAssetKindCalendar);
        ScriptTableTest::TearDown();
    }
    static AssetFields Fields() {
        AssetFields f;
        f.fAssetClass = kCalendarClass;
        f.fFlags = AssetFlags(AssetFlags::kStylable | AssetFlags::kMovable);
        f.fLocation = UUBox(10, 20, 360, 260);
        f.fLayer = 0;
        return f;
    }
    // The factory hands out the base type. The downcast relies on the kind requested here being
    // the calendar's; a null result stays null through the cast, so callers can test for it.
    std::unique_ptr<CalAsset> Make() {
        std::unique_ptr<Asset> asset = AssetFactory::Create(kAssetKindCalendar, fPane, Fields(), {});
        return std::unique_ptr<CalAsset>(static_cast<CalAsset*>(asset.release()));
    }
    // Copies the written bytes out, since the growable memory ends with this call.
    static Bytes Record(const Asset& asset) {
        FSGrowableMemory memory(64, 0);
        EXPECT_TRUE(asset.WriteAsset(memory));
        return Bytes(memory.Data(), memory.Data() + memory.Size());
    }
    // Takes the bytes by value, so the reader works on a copy that lives until the read is over
    // and the caller's record stays unchanged.
    std::unique_ptr<Asset> ReadBack(Bytes bytes) {
        UUMemory memory(bytes.data(), static_cast<int32_t>(bytes.size()));
        return Asset::ReadAsset(fPane, memory);
    }

    // Must stay declared before the pane: members are constructed in this order, and the pane's
    // initializer takes this table's address.
    paintedtest::Classes fClasses;
    ProjectPane fPane{UUBox(0, 0, 400, 300), UUBox(5, 5, 395, 295), &fClasses};
    plat::DateTime fToday;
};

TEST_F(CalAssetTest, ANewCalendarShowsTheCurrentMonthBlackOnWhite) {
    const auto calendar = Make();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->Kind(), kAssetKindCalendar);
    EXPECT_EQ(calendar->Month(), fToday.fMonth);
    EXPECT_EQ(calendar->Year(), fToday.fYear);
    // The sum of the channels is 0 when each is 0; in the next check the AND is 255 when each
    // channel has all eight bits set.
    EXPECT_EQ(calendar->TextColor().fRed + calendar->TextColor().fGreen + calendar->TextColor().fBlue, 0);
    EXPECT_EQ(calendar->BackgroundColor().fRed & calendar->BackgroundColor().fGreen & calendar->BackgroundColor().fBlue,
              255);
    EXPECT_EQ(calendar->Font().fSize, CalAsset::kDefaultSize);
    EXPECT_EQ(fToday.fMonth, 6);
    // Counted from January of this year, as 6 - 1 = 5.
    EXPECT_EQ(calendar->MonthsFromFirstMonth(), 5) << "June is five months after January";
    calendar->SetMonth(3);
    calendar->SetYear(2031);
    std::string text;
    calendar->MonthText(text);
    EXPECT_EQ(plat::ToUtf8(text), "März");
    calendar->YearText(text);
    EXPECT_EQ(text, "2031");
}

TEST_F(CalAssetTest, AReadCalendarKeepsItsSavedMonthFontAndColours) {
    auto calendar = Make();
    calendar->SetMonth(2);
    calendar->SetYear(1999);
    FontInfo font;
    font.SetFace("DejaVu Serif");
    font.fSize = 18;
    font.fItalic = 1;
    calendar->SetFont(font);
    calendar->SetTextColor(MMRGB::MMRGBFromValues(200, 10, 30));
    const Bytes whole = Record(*calendar);

    const auto read = ReadBack(whole);
    ASSERT_NE(read, nullptr);
    const auto& back = static_cast<const CalAsset&>(*read);
    EXPECT_EQ(back.Month(), 2);
    EXPECT_EQ(back.Year(), 1999);
    EXPECT_STREQ(back.Font().fFace, "DejaVu Serif");
    EXPECT_EQ(back.Font().fSize, 18);
    EXPECT_EQ(back.Font().fItalic, 1);
    EXPECT_EQ(back.TextColor().fRed, 200);
    EXPECT_EQ(back.TextColor().fGreen, 10);
    EXPECT_EQ(back.TextColor().fBlue, 30);
    // Writing the read asset again must give the same bytes, which also covers fields that have no
    // check above.
    EXPECT_EQ(Record(back), whole);

    // A record cut anywhere in the calendar's own fields makes no asset.
    for (size_t cut = whole.size() - 1; cut > whole.size() - 30; --cut) {
        // The cuts run from one byte short to 29 bytes short, each on a fresh copy of the whole
        // record.
        Bytes shortened(whole.begin(), whole.begin() + static_cast<long>(cut));
        // The chunk's length follows the cut, so the fields end early.
        const uint32_t length = static_cast<uint32_t>(cut);
        // Stores the low 16 bits of the length, low byte first: a cut of 300 (0x012C) gives 0x2C
        // here and 0x01 in the next byte. The higher length bytes keep their old values, which is
        // right for records under 65536 bytes.
        shortened[4] = static_cast<uint8_t>(length);
        shortened[5] = static_cast<uint8_t>(length >> 8);
        EXPECT_EQ(ReadBack(shortened), nullptr) << "cut at " << cut;
    }
}

// The month offset of a ready-made design counts from January of this
// year (today is 15 June 2026); the style table gives its font.
TEST_F(CalAssetTest, AReadyMadeCalendarIsSteppedByItsOwnMonthOffset) {
    // A style table: face offset 0 in the text area, size 12, bold.
    Table style{22, {0, 0, 12, 0, 1, 0, 0, 0, 0, 0, 0}, std::string("DejaVu Sans\0", 12)};
    Rows rows(10);
    // Adds one design of nine rows, tags 1 to 9. Tag 8 refers to the style table as its entry
    // index plus one, with 0 for none, and tag 9 holds the month offset.
    const auto common = [&rows](int32_t offset, int32_t styleTable) {
        rows.Long(1, kCalendarClass)
            .Row(2, {10, 20, 360, 260})
            .Long(3, 0)
            .Long(4, 1)
            .Row(5, {0})
            .Row(6, {0})
            .Row(7, {0})
            .Long(8, styleTable)
            .Long(9, offset);
    };
    common(3, 2); // entry 1 of the same file
    common(-14, 0); // no style table
    // The order matters: the rows become entry 0 and the style entry 1, which the first design's
    // reference of 2 names.
    OpenTables({rows.Done(), style});
    const MMScriptTable table(TableID(0));
    ASSERT_EQ(table.RowCount(), 18);

    CalendarLocaleData* shared = ProgramCalendarDate();
    // Puts the shared date in another year, so a design that took its month from there would fail
    // the checks below.
    ASSERT_TRUE(shared->SetDate(2010, 7, 4));
    int32_t cursor = 0;
    const std::function<const char*(int32_t)> texts;
    const auto ahead = Asset::BuildAssetsFromRows(fPane, table, &cursor, fClasses, texts);
    ASSERT_NE(ahead, nullptr);
    // Building moves the cursor past the nine rows it used, so the next call starts at the second
    // design.
    EXPECT_EQ(cursor, 9);
    const auto& first = static_cast<const CalAsset&>(*ahead);
    EXPECT_EQ(first.MonthsFromFirstMonth(), 3);
    EXPECT_EQ(first.Year(), 2026);
    // January 2026 plus 3 months is April 2026.
    EXPECT_EQ(first.Month(), 4);
    EXPECT_STREQ(first.Font().fFace, "DejaVu Sans");
    EXPECT_EQ(first.Font().fBold, 1);

    const auto behind = Asset::BuildAssetsFromRows(fPane, table, &cursor, fClasses, texts);
    ASSERT_NE(behind, nullptr);
    EXPECT_EQ(static_cast<const CalAsset&>(*behind).MonthsFromFirstMonth(), -14);
    // January 2026 less 12 months is January 2025, and 2 more back is November 2024.
    EXPECT_EQ(static_cast<const CalAsset&>(*behind).Year(), 2024);
    EXPECT_EQ(static_cast<const CalAsset&>(*behind).Month(), 11);
    // Each calendar keeps its own month: building the second did not move
    // the first.
    EXPECT_EQ(first.MonthsFromFirstMonth(), 3);
}

// A wall calendar made in December is for the year ahead: its sheets run
// from the coming January. Up to November they run from this January.
TEST_F(CalAssetTest, AWallCalendarMadeInDecemberStartsWithTheComingJanuary) {
    struct Case {
        const char* today;
        int32_t offset;
        int16_t year;
        int16_t month;
    };
    // The dates sit on both sides of the switch: 30 November 2026 still counts from January 2026,
    // 1 December from January 2027, so offset 11 there gives December 2027. An offset of -1 on 31
    // December leads back to December 2026.
    const Case cases[] = {{"2026-12-17", 0, 2027, 1}, {"2026-12-01", 11, 2027, 12}, {"2026-11-30", 0, 2026, 1},
                          {"2027-01-01", 6, 2027, 7}, {"2026-12-31", -1, 2026, 12}};
    for (const Case& c : cases) {
        // Must come before the calendar is made and stay set through the checks, because the first
        // month depends on today.
        setenv("PC_TODAY", c.today, 1);
        auto calendar = Make();
        calendar->SetToFirstMonth();
        calendar->StepMonths(c.offset);
        EXPECT_EQ(calendar->Year(), c.year) << c.today << " + " << c.offset;
        EXPECT_EQ(calendar->Month(), c.month) << c.today << " + " << c.offset;
        EXPECT_EQ(calendar->MonthsFromFirstMonth(), c.offset) << c.today;
    }
    // The environment belongs to the whole process and the suite sets it once, so later tests
    // would otherwise run on the last case's date.
    setenv("PC_TODAY", "2026-06-15", 1);
}

// The ready-made text names the calendar's style with size 0, left
// justified, and its own month offset, whatever month the shared calendar
// date was last moved to.
TEST_F(CalAssetTest, ReadyMadeLinesCarryTheCalendarsOwnMonthOffset) {
    auto calendar = Make();
    calendar->SetToFirstMonth();
    calendar->StepMonths(5);
    FontInfo font;
    font.SetFace("DejaVu Serif");
    font.fSize = 30;
    font.fBold = 1;
    calendar->SetFont(font);
    // Counted from January 2026, this date would give an offset of -324 instead of the 5 expected
    // in the dump.
    ASSERT_TRUE(ProgramCalendarDate()->SetDate(1999, 1, 1));

    FSGrowableMemory declarations(64, 0);
    ASSERT_TRUE(calendar->WriteStyleDeclarations(declarations, "Wall"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(declarations.Data()), size_t(declarations.Size())),
              "\r\nTextStyle WallCalendarTextStyleItem0Pane0Layer1 [] = {\r\n"
              " { \"DejaVu Serif\", 0, 1, 0, 0, eJustifyLeft, eColor1 }\r\n};\r\n");
    FSGrowableMemory dump(64, 0);
    ASSERT_TRUE(calendar->WriteTextDump(dump, "Wall"));
    const std::string lines(reinterpret_cast<const char*>(dump.Data()), size_t(dump.Size()));
    // The dump must refer to the style by the same name the declarations gave it, or the two
    // outputs would not fit together.
    EXPECT_NE(lines.find(",\r\n    { styleID(WallCalendarTextStyleItem0Pane0Layer1) },\r\n    { cookieIndex(5) }"),
              std::string::npos)
        << lines;
}

TEST_F(CalAssetTest, SteppingStaysWithinTheYearsACalendarShows) {
    auto calendar = Make();
    calendar->SetYear(1601);
    calendar->SetMonth(2);
    // Five months before February 1601 is September 1600, so the step stops at January 1601, the
    // first month of the range.
    calendar->StepMonths(-5);
    EXPECT_EQ(calendar->Year(), 1601);
    EXPECT_EQ(calendar->Month(), 1);
    calendar->SetYear(2999);
    calendar->SetMonth(11);
    // Crosses a year's end inside the range, so nothing is clamped: November 2999 plus 3 is
    // February 3000.
    calendar->StepMonths(3);
    EXPECT_EQ(calendar->Year(), 3000);
    EXPECT_EQ(calendar->Month(), 2);
    // A step far past the end stops at December 3000, the last month of the range.
    calendar->StepMonths(1000000);
    EXPECT_EQ(calendar->Year(), 3000);
    EXPECT_EQ(calendar->Month(), 12);
}

TEST_F(CalAssetTest, DrawsItsMonthUprightOnItsBackground) {
    auto calendar = Make();
    calendar->SetMonth(5);
    calendar->SetYear(2026);
    FontInfo font;
    font.SetFace("DejaVu Sans");
    calendar->SetFont(font);
    const UUBox box(0, 0, 350, 240);
    UUOwned<WinMMOffscreenSurface> surface = MakeOffscreenSurface(32, box, MMPalette256{});
    ASSERT_TRUE(surface.IsSet());
    calendar->Draw(*surface, box, 90);
    MMBitmap bitmap;
    surface->GetBitmap(bitmap);
    int32_t white = 0;
    int32_t dark = 0;
    for (int32_t y = 0; y < box.fBottom; ++y) {
        for (int32_t x = 0; x < box.fRight; ++x) {
            const uint8_t* p = bitmap.PixelAddress(x, y);
            // Each comparison adds 0 or 1. Pixels between white and dark, such as smoothed text
            // edges, count in neither total.
            white += p[0] == 255 && p[1] == 255 && p[2] == 255;
            dark += p[0] < 100 && p[1] < 100 && p[2] < 100;
        }
    }
    // The box has 350 x 240 = 84000 pixels, so more than 42000 must be pure white; the dark count
    // below then rules out an empty page.
    EXPECT_GT(white, box.Area() / 2);
    EXPECT_GT(dark, 500);
    // The frame's top line runs along the top edge: drawn upright even with
    // an extra quarter turn.
    const uint8_t* top = bitmap.PixelAddress(box.fRight / 2, 0);
    EXPECT_LT(top[0], 100);
}

} // namespace
