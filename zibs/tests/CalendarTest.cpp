// Calendars of edition Zibs: the date arithmetic, the calendar names of the
// sample script file (Zibs/Sample.mms, entry 470) with weeks from Sunday or
// Monday, the month grid laid out by the shared engine under the edition's
// rule, the heading texts in the three date orders, the heading and grid
// assets' values and packets (through the packet factory; damaged packets
// refused), and calendar pages of the sample kinds 6 and 7 drawn to PNG
// files in <build>/zibs/calendars/.

#include "zibs/pages/CalAsset.h"
#include "zibs/pages/CalTextAsset.h"
#include "zibs/pages/CalendarNames.h"

#include "foundation/UUMemory.h"
#include "framework/CalendarDrawingEngine.h"
#include "platform/Folders.h"
#include "platform/Resources.h"
#include "zibs/Agent.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/pages/AssetFactory.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/tests/SurfacePng.h"
#include "zibs/tests/TestPages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace zibs {
namespace {

// String resources for one test, searched after the program's own.
class TestStrings {
public:
    // Fields are initialised in the order they are declared, and that order matters: the table
    // points into the buffer of fStrings, and the registration is made from the finished table.
    // Destruction runs backwards, so the registration ends while table and strings still exist.
    explicit TestStrings(std::vector<plat::StringResource> strings)
        : fStrings(std::move(strings)), fTable{fStrings.data(), fStrings.size(), nullptr, 0, 0, 0},
          fRegistration(fTable) {}

private:
    std::vector<plat::StringResource> fStrings;
    plat::ResourceTable fTable;
    plat::ResourceRegistration fRegistration;
};

// Records what the engine hands to its client.
class RecordingClient : public CalendarDrawingClient {
public:
    // Only the number of lines is kept; the tests compare counts, not places.
    bool DrawLine(int32_t, int32_t, int32_t, int32_t) override {
        ++fLines;
        return true;
    }
    // The text is copied into a std::string, so a record does not depend on the engine's buffer
    // after the call.
    bool DrawText(int32_t kind, const UUBox& box, const char* text) override {
        fTexts.push_back({kind, box, text});
        return true;
    }
    struct Text {
        int32_t kind;
        UUBox box;
        std::string text;
    };
    int32_t fLines = 0;
    std::vector<Text> fTexts;
};

// Copies everything written so far, from the start of the stream and regardless of its current
// position.
std::vector<uint8_t> Bytes(FSGrowableMemory& stream) {
    const auto* data = static_cast<const uint8_t*>(stream.Data());
    return std::vector<uint8_t>(data, data + stream.Size());
}

// Sends the bytes through BasePacket::Create, which picks the class from the packet's code, so the
// makers must be registered first. Gives null both when no packet comes back and when it is of
// another class than T. The bytes are copied because UUMemory is given a writable pointer.
template <class T>
std::unique_ptr<T> ReadBack(const std::vector<uint8_t>& bytes) {
    std::vector<uint8_t> copy = bytes;
    UUMemory in(copy.data(), static_cast<int32_t>(copy.size()));
    std::unique_ptr<BasePacket> packet = BasePacket::Create(in);
    auto* asset = dynamic_cast<T*>(packet.get());
    if (asset == nullptr) return nullptr;
    // Ownership moves from the base pointer to the typed one. Without the release both would
    // delete the same object.
    packet.release();
    return std::unique_ptr<T>(asset);
}

// --- Date arithmetic ---------------------------------------------------------------

TEST(CalendarDatesTest, WeekdaysAndLeapYears) {
    // The two results differ only in where the week starts: mondayFirst is (sundayFirst + 6) % 7.
    // Saturday 1.1.2000 gives 6 and 5, Sunday 1.2.2015 gives 0 and 6. The 1752 case shows that the
    // Gregorian rule is carried back before Britain adopted it.
    struct Case {
        int32_t day, month, year, sundayFirst, mondayFirst;
    } cases[] = {
        {1, 1, 2000, 6, 5},   {29, 2, 2000, 2, 1},  {1, 3, 1900, 4, 3}, {31, 12, 1999, 5, 4},
        {17, 12, 2026, 4, 3}, {1, 1, 1970, 4, 3},   {1, 2, 2015, 0, 6}, {1, 9, 1752, 5, 4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dayOfWeek(c.day, c.month, c.year), c.sundayFirst) << c.day << "." << c.month << "." << c.year;
        EXPECT_EQ(dayOfWeek(c.day, c.month, c.year, true), c.mondayFirst) << c.day << "." << c.month << "." << c.year;
    }
    // Century years are leap years only when 400 divides them, so 1900 is not one and 2000 is.
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_FALSE(IsLeapYear(2023));
    EXPECT_EQ(DaysInMonth(2, 1900), 28);
    EXPECT_EQ(DaysInMonth(2, 2000), 29);
    const int32_t lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int32_t m = 1; m <= 12; ++m) EXPECT_EQ(DaysInMonth(m, 2001), lengths[m - 1]) << m;
    // Months outside 1 to 12 give 0 days instead of reading past a table.
    EXPECT_EQ(DaysInMonth(0, 2001), 0);
    EXPECT_EQ(DaysInMonth(13, 2001), 0);
}

// The result means different things by step. The day and month steps return true when they
// wrapped, which tells the caller to carry into the month or year. The year steps return true when
// the year moved and false at the limits 1970 and 10000.
TEST(CalendarDatesTest, StepsWrapAndCutTheDay) {
    CalendarDate d{28, 2, 1999};
    EXPECT_TRUE(NextDay(d));
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.month, 2) << "the day step leaves the month";
    d = {28, 2, 2000};
    EXPECT_FALSE(NextDay(d));
    EXPECT_EQ(d.day, 29);
    d = {29, 2, 2000};
    // 2001 has no 29 February, so the day is cut to 28 to keep the date valid.
    EXPECT_TRUE(NextYear(d));
    EXPECT_EQ(d.year, 2001);
    EXPECT_EQ(d.day, 28);
    d = {1, 6, 1970};
    EXPECT_FALSE(PreviousYear(d));
    EXPECT_EQ(d.year, 1970);
    d = {1, 6, 10000};
    EXPECT_FALSE(NextYear(d));
    EXPECT_EQ(d.year, 10000);
    // January to February does not wrap, hence false, but 31 is cut to the 28 days of February
    // 2001.
    d = {31, 1, 2001};
    EXPECT_FALSE(NextMonth(d));
    EXPECT_EQ(d.month, 2);
    EXPECT_EQ(d.day, 28);
    d = {31, 12, 2001};
    EXPECT_TRUE(NextMonth(d));
    EXPECT_EQ(d.month, 1);
    EXPECT_EQ(d.year, 2001) << "the month step leaves the year";
    // Going back from January wraps to December, and the year is again left to the caller.
    d = {31, 1, 2001};
    EXPECT_TRUE(PreviousMonth(d));
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 31);
}

// --- Names, the engine's layout, headings --------------------------------------------

class CalendarNamesTest : public ::testing::Test {
protected:
    // Runs once for each suite, so also for the suite derived from this one. The loader is held as
    // a raw pointer; if opening fails it is null, which SetUp takes as the sign to skip.
    static void SetUpTestSuite() {
        const std::string disc = plat::ProgramFolder() + "../disc/";
        sLoader = ScriptLoader::Open(UUDirectory((disc + "Zibs/").c_str()), "Sample.mms").release();
    }
    static void TearDownTestSuite() {
        // The names are one object shared by the whole program, so they are emptied for suites
        // that run afterwards.
        TheCalendarNames() = CalendarNames();
        delete sLoader;
        // The derived suite uses the same static pointer, and null keeps it from seeing a deleted
        // loader.
        sLoader = nullptr;
    }
    void SetUp() override {
        // The skip returns from this function only. TearDown still runs after it, and a derived
        // SetUp carries on unless it checks IsSkipped.
        if (sLoader == nullptr) GTEST_SKIP() << "build the target disc-zibs-II first";
        RegisterAssetPacketMakers();
        // Loaded anew for each test while no test strings are registered, so every test here
        // begins with a week from Sunday.
        TheCalendarNames().Load(MakeLeafID(0, kCalendarNamesLeaf));
    }
    void TearDown() override {
        BasePacket::RegisterMaker(kCalAssetCode, nullptr);
        BasePacket::RegisterMaker(kCalTextAssetCode, nullptr);
    }

    static ScriptLoader* sLoader;
};

ScriptLoader* CalendarNamesTest::sLoader = nullptr;

TEST_F(CalendarNamesTest, NamesFromTheScriptFileAndTheFirstDayOfTheWeek) {
    const CalendarNames& names = TheCalendarNames();
    EXPECT_STREQ(names.MonthName(1), "January");
    EXPECT_STREQ(names.MonthName(12), "December");
    // Months count from 1 and weekdays from 0. An index outside the range gives an empty text, not
    // null, so the result can be used as a string without a check.
    EXPECT_STREQ(names.MonthName(0), "");
    EXPECT_STREQ(names.MonthName(13), "");
    EXPECT_FALSE(names.MondayFirst());
    EXPECT_STREQ(names.WeekdayName(0), "Sunday");
    EXPECT_STREQ(names.WeekdayName(6), "Saturday");
    EXPECT_STREQ(names.WeekdayName(7), "");
    EXPECT_EQ(names.CalendarFace(), "Sans");
    EXPECT_EQ(names.HeadingFace(), "Serif");

    // The switch is looked up during Load, so the string must be registered before it.
    TestStrings strings({{502, "Monday First"}});
    CalendarNames monday;
    monday.Load(MakeLeafID(0, kCalendarNamesLeaf));
    EXPECT_TRUE(monday.MondayFirst());
    // The index is a column of the week, not a fixed day: column 0 is Sunday above and Monday
    // here.
    EXPECT_STREQ(monday.WeekdayName(0), "Monday");
    EXPECT_STREQ(monday.WeekdayName(6), "Sunday");

    // A leaf that is not there leaves every name empty.
    CalendarNames none;
    none.Load(MakeLeafID(0, 1));
    EXPECT_STREQ(none.MonthName(3), "");
    EXPECT_STREQ(none.WeekdayName(3), "");
}

TEST_F(CalendarNamesTest, TheEngineReckonsByTheEditionsRuleAndCopiesItsLayout) {
    // January 2000 opens on a Saturday: column 6 from Sunday, 5 from Monday.
    CalendarDrawingEngine engine;
    engine.UseMonthRule(&TheCalendarNames());
    engine.SetBox(UUBox(0, 0, 700, 480));
    engine.SetMonthYear(1, 2000);
    EXPECT_EQ(engine.FirstColumn(), 6);
    EXPECT_EQ(engine.DaysInMonth(), 31);
    // The first column and the days need 6 + 31 = 37 cells; five weeks hold 35, so 2 days spill
    // over.
    EXPECT_EQ(engine.Spill(), 2);
    // A twenty-fourth of the height is 480 / 24 = 20, and the header takes two of them.
    EXPECT_EQ(engine.HeaderBox().Height(), 40) << "no title: the header takes 2/24";

    TestStrings strings({{502, "Monday First"}});
    CalendarNames monday;
    monday.Load(MakeLeafID(0, kCalendarNamesLeaf));
    CalendarDrawingEngine mondayEngine(UUBox(0, 0, 700, 480), 1, 2000, 0, false, &monday);
    EXPECT_EQ(mondayEngine.FirstColumn(), 5);
    RecordingClient client;
    EXPECT_TRUE(mondayEngine.Draw(client));
    // The seven weekday names come first and the day numbers after them, so entry 7 is the 1st of
    // the month.
    ASSERT_EQ(client.fTexts.size(), 7u + 31u);
    EXPECT_EQ(client.fTexts[0].text, "Monday");
    EXPECT_EQ(client.fTexts[6].text, "Sunday");
    EXPECT_EQ(client.fTexts[7].text, "1");
    // The 1st is a Saturday, which is column 5 when the week starts on Monday. Its box must begin
    // exactly where the engine places that column.
    EXPECT_EQ(client.fTexts[7].box.fLeft, mondayEngine.ColumnX(5));

    // February 2001 (28 days, opening on a Thursday) in a copy: the copy
    // walks the same lines and texts.
    engine.SetMonthYear(2, 2001);
    CalendarDrawingEngine copy;
    // The copy was given neither a rule, a box nor a month of its own, so all that it answers and
    // draws below has to come from the copied layout.
    copy.CopyLayout(engine);
    EXPECT_EQ(copy.FirstColumn(), 4);
    EXPECT_EQ(copy.DaysInMonth(), 28);
    RecordingClient first;
    RecordingClient second;
    engine.Draw(first);
    copy.Draw(second);
    EXPECT_EQ(first.fLines, second.fLines);
    // A mismatch has to stop the test here, since the loop indexes both lists by the size of the
    // first.
    ASSERT_EQ(first.fTexts.size(), second.fTexts.size());
    for (size_t i = 0; i < first.fTexts.size(); ++i) {
        EXPECT_EQ(first.fTexts[i].text, second.fTexts[i].text);
        EXPECT_EQ(first.fTexts[i].box, second.fTexts[i].box);
    }
}

TEST_F(CalendarNamesTest, HeadingTextsInTheThreeOrders) {
    CalendarHeadingRules shipped;
    EXPECT_EQ(FormatHeading(5, 1, 1999, false, shipped), "January, 1999");
    EXPECT_EQ(FormatHeading(5, 1, 1999, true, shipped), "January 5, 1999");
    CalendarHeadingRules noComma;
    // The two switches are independent. noCommaBeforeYear acts on the heading of month and year,
    // diaryPunctuation on the heading with a day, where a zero character means no mark at all.
    noComma.noCommaBeforeYear = true;
    noComma.diaryPunctuation = '\0';
    EXPECT_EQ(FormatHeading(5, 1, 1999, false, noComma), "January 1999");
    EXPECT_EQ(FormatHeading(5, 1, 1999, true, noComma), "January 5 1999");

    CalendarHeadingRules dayFirst;
    dayFirst.order = 'd';
    EXPECT_EQ(FormatHeading(5, 1, 1999, true, dayFirst), "5 January, 1999");
    dayFirst.noCommaBeforeYear = true;
    dayFirst.diaryPunctuation = '\0';
    EXPECT_EQ(FormatHeading(5, 1, 1999, true, dayFirst), "5 January 1999");
    // noCommaBeforeYear is still set here, yet the mark appears before the year, because the
    // heading with a day follows diaryPunctuation alone.
    dayFirst.diaryPunctuation = '.';
    dayFirst.daySeparator = ". ";
    dayFirst.smallMonthInDiary = true;
    // Put together as 5, the separator with its own space, january, the period, a space and 1999.
    EXPECT_EQ(FormatHeading(5, 1, 1999, true, dayFirst), "5. january. 1999");
    // The small month applies only to the heading with a day; this one keeps its capital.
    EXPECT_EQ(FormatHeading(5, 1, 1999, false, dayFirst), "January 1999");

    CalendarHeadingRules yearFirst;
    yearFirst.order = 'y';
    // With the year first the separator follows the day and closes the text; with the day first it
    // stands between day and month. Its bytes are passed through unchanged.
    yearFirst.daySeparator = "\xC8\xD5";
    EXPECT_EQ(FormatHeading(5, 1, 1999, true, yearFirst), "1999, January 5\xC8\xD5");

    // The switches as the program's strings give them.
    TestStrings strings({{501, "Day First"}, {504, "No comma"}, {506, "Period"}, {507, "."}});
    // The strings are read at this call, so they must be registered by now. String 506 names the
    // mark with a word, while the text of 507 is used as it stands.
    const CalendarHeadingRules rules = CalendarHeadingRules::FromStrings();
    EXPECT_EQ(rules.order, 'd');
    EXPECT_TRUE(rules.noCommaBeforeYear);
    EXPECT_EQ(rules.diaryPunctuation, '.');
    EXPECT_EQ(rules.daySeparator, ".");
    EXPECT_EQ(CalTextAsset::DateOrder(), 'd');
}

TEST_F(CalendarNamesTest, TheHeadingOfTheNextDayStepsMonthAndYear) {
    CalTextAsset heading;
    // The order here is month, year, day, unlike CalAsset::SetDate, which takes day, month, year.
    // All are integers, so the compiler will not notice a swap.
    heading.SetDate(12, 1999, 31);
    EXPECT_EQ(heading.HeadingText(true), "December 31, 1999");
    heading.SetNextDay(true);
    // The heading has to carry the step itself: NextDay leaves the month and NextMonth leaves the
    // year, so 31 December needs both carries to reach 1 January 2000.
    EXPECT_EQ(heading.HeadingText(true), "January 1, 2000");
    heading.SetColor(MMRGB::MMRGBFromValues(1, 2, 3));
    EXPECT_FALSE(heading.NextDay()) << "every setter clears the flag";
}

// --- Asset values and packets --------------------------------------------------------

TEST_F(CalendarNamesTest, NewAssetsShowTodayInTheDefaultFontAndResetBringsItBack) {
    CalAsset calendar;
    CalTextAsset heading;
    // Used on new assets and again after Reset, so that both ways to the defaults are held to the
    // same list. The defaults read today's date at each call instead of keeping a fixed one.
    const auto expectDefaults = [](const CalAsset& c, const CalTextAsset& h) {
        EXPECT_EQ(c.Month(), TodayMonth());
        EXPECT_EQ(c.Year(), TodayYear());
        EXPECT_STREQ(c.Font().face, "Sans");
        EXPECT_EQ(c.Font().sizeClass, 2);
        EXPECT_EQ(c.Font().bold + c.Font().italic + c.Font().underline, 0);
        EXPECT_EQ(c.Color().fRed + c.Color().fGreen + c.Color().fBlue, 0);
        EXPECT_EQ(h.Month(), TodayMonth());
        EXPECT_EQ(h.Year(), TodayYear());
        EXPECT_EQ(h.Day(), TodayDay());
        EXPECT_STREQ(h.Font().face, "Serif");
        EXPECT_EQ(h.Font().sizeClass, 2);
        EXPECT_EQ(h.Font().bold + h.Font().italic + h.Font().underline, 0);
    };
    expectDefaults(calendar, heading);
    // The kind is a different number from the packet code: the calendar has kind 8 and code 11,
    // the heading kind 9 and code 15.
    EXPECT_EQ(calendar.GetKind(), 8);
    EXPECT_EQ(heading.GetKind(), 9);
    EXPECT_FALSE(calendar.IsEmpty());
    EXPECT_FALSE(heading.IsEmpty());

    // Longer than a face name may be: 200 characters are cut to the first 127 rather than refused.
    const std::string longFace(200, 'f');
    calendar.SetFaceName(longFace);
    heading.SetFaceName(longFace);
    EXPECT_EQ(std::string(calendar.Font().face), longFace.substr(0, 127));
    EXPECT_EQ(std::string(heading.Font().face), longFace.substr(0, 127));
    calendar.SetFaceName("");
    EXPECT_EQ(std::string(calendar.Font().face), longFace.substr(0, 127)) << "an empty name changes nothing";

    calendar.ToggleStyle(2);
    EXPECT_EQ(calendar.Font().italic, 1);
    calendar.ToggleStyle(2);
    EXPECT_EQ(calendar.Font().italic, 0);
    calendar.ToggleStyle(1);
    calendar.ToggleStyle(3);
    // Style 1 is bold, 2 italic and 3 underline. 5 is no style and leaves bold and underline set,
    // so their sum is 2.
    calendar.ToggleStyle(5);
    EXPECT_EQ(calendar.Font().bold + calendar.Font().underline, 2);
    // Style 0 is not a toggle; it clears all three at once.
    calendar.ToggleStyle(0);
    EXPECT_EQ(calendar.Font().bold + calendar.Font().italic + calendar.Font().underline, 0);
    // The result is the new state of the style: true once switched on, false once switched off
    // again.
    EXPECT_TRUE(heading.ToggleStyle(3));
    EXPECT_FALSE(heading.ToggleStyle(3));

    // A calendar shows a whole month, so the impossible 31 February is accepted and only month and
    // year are checked.
    calendar.SetDate(31, 2, 2001);
    EXPECT_EQ(calendar.Month(), 2);
    EXPECT_EQ(calendar.Year(), 2001);
    // Each of these values differs from the defaults, or Reset would have nothing to prove.
    calendar.SetSizeClass(4);
    calendar.SetColor(MMRGB::MMRGBFromValues(200, 0, 0));
    heading.SetDate(3, 1999, 7);
    heading.SetSizeClass(0);
    EXPECT_TRUE(calendar.Reset());
    EXPECT_TRUE(heading.Reset());
    expectDefaults(calendar, heading);
}

TEST_F(CalendarNamesTest, PacketsRoundTripThroughTheFactory) {
    CalAsset calendar;
    calendar.SetDate(31, 2, 2001);
    calendar.SetFaceName("Serif");
    calendar.SetSizeClass(3);
    calendar.ToggleStyle(1);
    calendar.SetColor(MMRGB::MMRGBFromValues(0x12, 0x34, 0x56));
    calendar.SetBox(Box(100, 200, 1300, 1000));
    FSGrowableMemory stream(256, 256);
    const int32_t length = calendar.Write(stream);
    const std::vector<uint8_t> bytes = Bytes(stream);
    EXPECT_EQ(length, static_cast<int32_t>(bytes.size()));
    // Code 11; the header's month, year and colour word.
    EXPECT_EQ(bytes[0] | bytes[1] << 8, 11);
    // The asset's fields begin at byte 12, two bytes each and low byte first: 2001 is stored as D1
    // 07.
    EXPECT_EQ(bytes[12] | bytes[13] << 8, 2);
    EXPECT_EQ(bytes[14] | bytes[15] << 8, 2001);
    // The colour is stored as the word 0x00123456 with the low byte first, so blue leads and red
    // comes third.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.begin() + 20),
              (std::vector<uint8_t>{0x56, 0x34, 0x12, 0}));
    // Goes through the factory rather than CalAsset::Read, so the maker registered for code 11 is
    // tested as well.
    std::unique_ptr<CalAsset> read = ReadBack<CalAsset>(bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Month(), 2);
    EXPECT_EQ(read->Year(), 2001);
    EXPECT_STREQ(read->Font().face, "Serif");
    EXPECT_EQ(read->Font().sizeClass, 3);
    EXPECT_EQ(read->Font().bold, 1);
    EXPECT_EQ(read->Color().fRed, 0x12);
    EXPECT_EQ(read->Color().fGreen, 0x34);
    EXPECT_EQ(read->Color().fBlue, 0x56);
    // The box is set through the asset but belongs to every kind of asset, so this shows that the
    // shared part of the packet is carried too.
    EXPECT_EQ(read->Box(), Box(100, 200, 1300, 1000));
    EXPECT_EQ(read->GetKind(), 8);

    CalTextAsset heading;
    heading.SetDate(7, 1998, 14);
    heading.SetFaceName("Mono");
    heading.ToggleStyle(2);
    heading.SetSizeClass(1);
    heading.SetColor(MMRGB::MMRGBFromValues(9, 8, 7));
    heading.SetBox(Box(0, 0, 500, 100));
    FSGrowableMemory headingStream(256, 256);
    heading.Write(headingStream);
    const std::vector<uint8_t> headingBytes = Bytes(headingStream);
    EXPECT_EQ(headingBytes[0] | headingBytes[1] << 8, 15);
    std::unique_ptr<CalTextAsset> readHeading = ReadBack<CalTextAsset>(headingBytes);
    ASSERT_NE(readHeading, nullptr);
    int32_t month = 0, year = 0, day = 0;
    readHeading->GetDate(month, year, day);
    EXPECT_EQ(month, 7);
    EXPECT_EQ(year, 1998);
    EXPECT_EQ(day, 14);
    EXPECT_STREQ(readHeading->Font().face, "Mono");
    EXPECT_EQ(readHeading->Font().italic, 1);
    EXPECT_EQ(readHeading->Font().sizeClass, 1);
    EXPECT_EQ(readHeading->Color().fRed, 9);
    EXPECT_EQ(readHeading->Color().fBlue, 7);
    EXPECT_EQ(readHeading->Box(), Box(0, 0, 500, 100));

    // The viewer forms carry the date and the colour's red, green and blue.
    FSGrowableMemory viewer(256, 256);
    calendar.WriteForViewer(viewer, nullptr);
    const std::vector<uint8_t> viewerBytes = Bytes(viewer);
    EXPECT_EQ(viewerBytes[0] | viewerBytes[1] << 8, 11);
    // Here red leads, the reverse of the stored form above. Code that reads one form cannot take
    // colours from the other.
    EXPECT_EQ(std::vector<uint8_t>(viewerBytes.begin() + 16, viewerBytes.begin() + 19),
              (std::vector<uint8_t>{0x12, 0x34, 0x56}));
}

TEST_F(CalendarNamesTest, DamagedPacketsAreRefusedAndLeaveTheAssetAsItWas) {
    CalAsset calendar;
    calendar.SetDate(1, 5, 2003);
    FSGrowableMemory stream(256, 256);
    calendar.Write(stream);
    const std::vector<uint8_t> good = Bytes(stream);

    // Cut inside the header or the body, a header length that leaves no
    // room for the font, a total length past the end.
    std::vector<std::vector<uint8_t>> damaged;
    // The first cut ends before the month at byte 12; the last one drops only 3 bytes, so even a
    // nearly whole packet has to be refused.
    for (size_t cut : {size_t{10}, size_t{30}, size_t{170}, good.size() - 3}) {
        damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    }
    std::vector<uint8_t> shortHeader = good;
    // The header length sits at byte 8, low byte first. Setting it to 40 and clearing the upper
    // bytes keeps the data complete but leaves too little header for the font.
    shortHeader[8] = 40;
    shortHeader[9] = shortHeader[10] = shortHeader[11] = 0;
    damaged.push_back(shortHeader);
    std::vector<uint8_t> longTotal = good;
    // Raises the low half of the total length at byte 4 to 0x7FFF, or 32767, far more than the
    // stream holds.
    longTotal[4] = 0xFF;
    longTotal[5] = 0x7F;
    damaged.push_back(longTotal);
    for (size_t i = 0; i < damaged.size(); ++i) {
        EXPECT_EQ(ReadBack<CalAsset>(damaged[i]), nullptr) << "case " << i;
        CalAsset target;
        target.SetDate(1, 9, 1990);
        std::vector<uint8_t> copy = damaged[i];
        UUMemory in(copy.data(), static_cast<int32_t>(copy.size()));
        EXPECT_FALSE(target.Read(in, nullptr)) << "case " << i;
        // Case 4 is the short header, because the four cuts take cases 0 to 3. Adding a cut moves
        // this index. For the other cases only the refusal is checked.
        if (i == 4) {
            EXPECT_EQ(target.Month(), 9) << "a header too short for the fields is not read";
            EXPECT_EQ(target.Year(), 1990);
        }
    }

    // A heading's packet read as a calendar: another code.
    CalTextAsset heading;
    FSGrowableMemory headingStream(256, 256);
    heading.Write(headingStream);
    std::vector<uint8_t> headingBytes = Bytes(headingStream);
    UUMemory in(headingBytes.data(), static_cast<int32_t>(headingBytes.size()));
    CalAsset target;
    target.SetDate(1, 9, 1990);
    // The packet itself is sound but has code 15, so it must be refused before its date can
    // replace the one in target.
    EXPECT_FALSE(target.Read(in, nullptr));
    EXPECT_EQ(target.Month(), 9);
}

// --- Calendar pages drawn ------------------------------------------------------------

class CalendarPagesTest : public CalendarNamesTest {
protected:
    void SetUp() override {
        CalendarNamesTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // layouts would be loaded without a script file.
        if (IsSkipped()) return;
        ASSERT_TRUE(fLayouts.Load(kLayoutListLeaf));
        fOutput = plat::ProgramFolder() + "calendars/";
        fs::create_directories(fOutput);
    }

    // Counts the pixels of the box that are near the colour.
    static int64_t PixelsNear(MMSurface& surface, const Box& box, uint8_t red, uint8_t green, uint8_t blue) {
        MMBitmap bitmap;
        if (!surface.GetBitmap(bitmap)) return 0;
        // Mapped boxes may reach past the surface; cutting them to its bounds keeps PixelAddress
        // inside the bitmap.
        const Box cut = Intersection(box, bitmap.fBounds);
        int64_t count = 0;
        for (int32_t y = cut.fTop; y < cut.fBottom; ++y) {
            for (int32_t x = cut.fLeft; x < cut.fRight; ++x) {
                const uint8_t* p = bitmap.PixelAddress(x, y);
                // Pixels are stored blue, green, red. Each channel may be off by up to 59, which
                // takes in some of the softened edges of text but still keeps black, 200 red and
                // 160 blue apart.
                if (std::abs(p[2] - red) < 60 && std::abs(p[1] - green) < 60 && std::abs(p[0] - blue) < 60) ++count;
            }
        }
        return count;
    }

    LayoutList fLayouts;
    LayoutRecordList fRecords;
    std::string fOutput;
};

TEST_F(CalendarPagesTest, CalendarPagesOfTheSampleKindsDrawnToPng) {
    for (const int32_t kind : {Pane::kCalendarKind, Pane::kCalendarKind2}) {
        Project project(fLayouts, fRecords);
        project.SetProjectKind(kind);
        ASSERT_GE(project.PaneCount(), 1) << kind;
        Pane* pane = project.Pane(0);
        pane->SetCalendarDate(Pane::kCalendarSlot, 1, 2, 2026, false);
        // Both calls mean 1 February 2026, but the grid takes day, month, year and the heading
        // month, year, day.
        pane->SetCalendarTextDate(Pane::kCalendarTextSlot, 2, 2026, 1, false);
        // Grid and heading get different colours so that the pixel counts below can tell whose ink
        // lies in which box.
        pane->SetCalendarColor(Pane::kCalendarSlot, MMRGB::MMRGBFromValues(200, 0, 0), false);
        pane->SetCalendarTextColor(Pane::kCalendarTextSlot, MMRGB::MMRGBFromValues(0, 0, 160), false);
        pane->ApplyLayout(Pane::kResetPhotos);
        Asset* grid = pane->FindAssetOfKind(Pane::kCalendarSlot, false);
        Asset* heading = pane->FindAssetOfKind(Pane::kCalendarTextSlot, false);
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(heading, nullptr);

        const Box sheet = project.ScaleBoxToResolution(100, project.PageBox());
        ArtistAgent artist;
        WinMMOffscreenSurface* surface =
            artist.CreateSurfaceFilled(sheet.Size(), MMColor::MMColorFromRGB(255, 255, 255));
        ASSERT_NE(surface, nullptr);
        // The heading on screen first, so that the page fits its width.
        ArtistAgent headingArtist;
        CentredBoxMapping pageMapping;
        // Maps page units to pixels of the sheet. The checks use it to find where the page should
        // have put each asset.
        pageMapping.SetSourceBox(project.PageBox());
        pageMapping.SetDestinationBox(sheet);
        Box headingBox = heading->Box();
        // Source and destination are the same box, so it is mapped in place.
        pageMapping.MapBoxes(&headingBox, &headingBox, 1);
        WinMMOffscreenSurface* screen =
            headingArtist.CreateSurfaceFilled(headingBox.Size(), MMColor::MMColorFromRGB(255, 255, 255));
        ASSERT_NE(screen, nullptr);
        // This drawing records the width that MeasuredWidth returns. It has to come before
        // RenderFace, and the comparison at the end depends on it too.
        heading->DrawFitted(*screen);
        auto* headingAsset = static_cast<CalTextAsset*>(heading);
        EXPECT_GT(headingAsset->MeasuredWidth(), 0);

        pane->RenderFace(*surface, sheet);
        const std::string name = fOutput + "calendar-kind-" + std::to_string(kind) + ".png";
        EXPECT_TRUE(WritePng(*surface, name)) << name;

        Box gridBox = grid->Box();
        pageMapping.MapBoxes(&gridBox, &gridBox, 1);
        // Black lines and red numbers in the grid; the blue heading in its
        // own box.
        EXPECT_GT(PixelsNear(*surface, gridBox, 0, 0, 0), gridBox.Width()) << kind;
        // Both limits are deliberately low: they show that text was drawn, without tying the test
        // to the exact shapes of one font.
        EXPECT_GT(PixelsNear(*surface, gridBox, 200, 0, 0), 50) << kind;
        // No heading blue may show up in the grid, which would mean that the heading had left its
        // own box.
        EXPECT_EQ(PixelsNear(*surface, gridBox, 0, 0, 160), 0) << kind;
        EXPECT_GT(PixelsNear(*surface, headingBox, 0, 0, 160), 50) << kind;
        // The printed heading's width matches the screen's: its ink spans
        // about as much of the box.
        MMBitmap bitmap;
        ASSERT_TRUE(surface->GetBitmap(bitmap));
        // The edges start swapped. If no ink is found, right - left stays negative and the width
        // check fails instead of passing by chance.
        int32_t left = headingBox.fRight, right = headingBox.fLeft;
        for (int32_t y = headingBox.fTop; y < headingBox.fBottom; ++y) {
            for (int32_t x = headingBox.fLeft; x < headingBox.fRight; ++x) {
                const uint8_t* p = bitmap.PixelAddress(x, y);
                // Takes blue ink and its darker edges, while white paper drops out because its red
                // is 255.
                if (p[0] > 100 && p[2] < 100) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        // Allows a fifth of the expected width plus 3 pixels: for 300 pixels the ink may span 237
        // to 363.
        EXPECT_NEAR(right - left, pageMapping.ScaleHorizontal(headingAsset->MeasuredWidth()),
                    pageMapping.ScaleHorizontal(headingAsset->MeasuredWidth()) / 5 + 3)
            << kind;
    }
}

TEST_F(CalendarPagesTest, DaySizesFollowTheSizeClassAndWeekdayNamesStayAtClassZero) {
    Project project(fLayouts, fRecords);
    project.SetProjectKind(Pane::kCalendarKind);
    ASSERT_GE(project.PaneCount(), 1);
    Pane* pane = project.Pane(0);
    pane->SetCalendarDate(Pane::kCalendarSlot, 1, 3, 2026, false);
    pane->ApplyLayout(Pane::kResetPhotos);
    auto* calendar = dynamic_cast<CalAsset*>(pane->FindAssetOfKind(Pane::kCalendarSlot, false));
    ASSERT_NE(calendar, nullptr);
    CentredBoxMapping mapping;
    mapping.SetSourceBox(project.PageBox());
    mapping.SetDestinationBox(project.ScaleBoxToResolution(300, project.PageBox()));
    // The sample sizes by class are 10, 14, 18, 24 and 32 points; at 300
    // dots per inch a point is 300 / 72 dots, and the printer aims at half.
    const int32_t points[5] = {10, 14, 18, 24, 32};
    for (int32_t sizeClass = 0; sizeClass < 5; ++sizeClass) {
        calendar->SetSizeClass(sizeClass);
        std::unique_ptr<CalendarPrinter> printer = calendar->MakePrinter(mapping);
        // In whole numbers class 0 gives 10 x 300 / 72 = 41, halved to 20, and class 4 gives 133,
        // halved to 66. The margin of 1 takes up differences in rounding.
        EXPECT_NEAR(printer->DaySize(), points[sizeClass] * 300 / 72 / 2, 1) << sizeClass;
        // The weekday names use the 10 points of class 0 whatever the loop sets, so this value
        // must not move.
        EXPECT_NEAR(printer->WeekdaySize(), 10 * 300 / 72 / 2, 1) << sizeClass;
        // 15 x 300 / 1000 is 4 after the whole-number division.
        EXPECT_NEAR(printer->LineWidth(), 15 * 300 / 1000, 1);
        // The fitted fonts' ascents come near their targets.
        ArtistAgent artist;
        WinMMOffscreenSurface* surface =
            artist.CreateSurfaceFilled(Size(2550, 3300), MMColor::MMColorFromRGB(255, 255, 255));
        ASSERT_NE(surface, nullptr);
        std::unique_ptr<MMSystemFont> font = printer->FitFont(printer->DaySize());
        ASSERT_EQ(font, nullptr) << "no surface outside a drawing";
        // The font heights read below are set while printing, so they have to be asked for after
        // this call.
        printer->Print(*surface);
        EXPECT_GT(printer->DayFontHeight(), 0);
        EXPECT_GT(printer->WeekdayFontHeight(), 0);
        // At class 0 both fonts aim at the same size, so neither has to be taller; from class 1 on
        // the day numbers must be.
        if (sizeClass > 0) {
            EXPECT_GT(printer->DayFontHeight(), printer->WeekdayFontHeight()) << sizeClass;
        }
    }
}

TEST_F(CalendarPagesTest, DrawingIntoADrawingContextMatchesTheSurfaceDrawing) {
    Project project(fLayouts, fRecords);
    project.SetProjectKind(Pane::kCalendarKind);
    ASSERT_GE(project.PaneCount(), 1);
    Pane* pane = project.Pane(0);
    // No colour is set in this test, so both assets draw in their default black, which is what the
    // counts below look for.
    pane->SetCalendarDate(Pane::kCalendarSlot, 1, 5, 2027, false);
    pane->SetCalendarTextDate(Pane::kCalendarTextSlot, 5, 2027, 1, false);
    pane->ApplyLayout(Pane::kResetPhotos);
    const Box sheet = project.ScaleBoxToResolution(72, project.PageBox());
    CentredBoxMapping mapping;
    mapping.SetSourceBox(project.PageBox());
    mapping.SetDestinationBox(sheet);
    for (const int32_t slot : {Pane::kCalendarSlot, Pane::kCalendarTextSlot}) {
        Asset* asset = pane->FindAssetOfKind(slot, false);
        ASSERT_NE(asset, nullptr);
        // An agent holds one surface at a time.
        ArtistAgent surfaceArtist;
        ArtistAgent contextArtist;
        WinMMOffscreenSurface* bySurface =
            surfaceArtist.CreateSurfaceFilled(sheet.Size(), MMColor::MMColorFromRGB(255, 255, 255));
        WinMMOffscreenSurface* byContext =
            contextArtist.CreateSurfaceFilled(sheet.Size(), MMColor::MMColorFromRGB(255, 255, 255));
        ASSERT_NE(bySurface, nullptr);
        ASSERT_NE(byContext, nullptr);
        ASSERT_NE(byContext->DC(), nullptr);
        // The same asset is drawn with the same mapping along two paths, once onto the surface and
        // once into a drawing context.
        EXPECT_TRUE(asset->DrawToSurface(*bySurface, mapping, 0));
        EXPECT_TRUE(asset->Draw(*byContext->DC(), mapping));
        Box box = asset->Box();
        mapping.MapBoxes(&box, &box, 1);
        const int64_t inked = PixelsNear(*bySurface, box, 0, 0, 0);
        // Two blank surfaces would also agree, so some ink is required before the counts are
        // compared.
        EXPECT_GT(inked, 20) << slot;
        // The counts have to match exactly, with no margin. They compare the amount of ink in the
        // box, not the place of each pixel.
        EXPECT_EQ(PixelsNear(*byContext, box, 0, 0, 0), inked) << slot;
    }
}

} // namespace
} // namespace zibs
