/*
 * Checks the calendar's names, weekday columns and date arithmetic against several locales and
 * code pages. Each test opens a LocaleScope before it creates a CalendarLocaleData, so the object
 * is built and read under that locale and page. SetDate then gives the object its current date,
 * and the other calls are judged by their result and by the date they leave behind. Most of the
 * checks are table-driven: a row holds the input and the expected outcome, and a trace names the
 * row that failed.
 */
#include "engine/CalendarLocaleData.h"

#include "platform/CodePage.h"
#include "platform/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Sets the locale the calendars read for the test's lifetime, and the code
// page the names are written in.
class LocaleScope {
public:
    // The initialiser saves the active page before the body changes it. LC_ALL is used because it
    // overrides the other locale variables of the environment. A page that cannot be set is only
    // an EXPECT failure, since ASSERT cannot return from a constructor.
    LocaleScope(const char* locale, int codePage) : fPage(plat::ActiveCodePage()) {
        setenv("LC_ALL", locale, 1);
        EXPECT_TRUE(plat::SetActiveCodePage(codePage));
    }
    // The page goes back to its saved value, but LC_ALL ends up unset. Scopes therefore follow one
    // another and do not nest.
    ~LocaleScope() {
        unsetenv("LC_ALL");
        plat::SetActiveCodePage(fPage);
    }

private:
    int fPage;
};

// Turns a name from the code page into UTF-8, to compare it with the literals here. Call it while
// the LocaleScope lives, as no page is passed.
std::string Utf8(const char* text) { return plat::ToUtf8(text); }

struct LocaleCase {
    const char* locale;
    int codePage;
    int firstDay; // 0 Monday .. 6 Sunday
    const char* january;
    const char* june;
    const char* firstColumnName;
    // Follows from firstDay: Sunday is 6 when Monday is 0, so the column is (6 - firstDay + 7) %
    // 7. That gives 0 for a week starting on Sunday (6), 6 for Monday (0) and 1 for Saturday (5).
    int juneFirst2025Column; // 1 June 2025 was a Sunday
    const char* sunday;
    const char* title;
};

// The names and first weekdays the locale data gives these locales.
TEST(CalendarLocaleDataTest, NamesAndFirstWeekdayFollowTheLocale) {
    const LocaleCase cases[] = {
        {"en_US.UTF-8", 1252, 6, "January", "June", "Sunday", 0, "Sunday", "June 2025"},
        {"en_GB", 1252, 0, "January", "June", "Monday", 6, "Sunday", "June 2025"},
        {"de_DE.UTF-8", 1252, 0, "Januar", "Juni", "Montag", 6, "Sonntag", "Juni 2025"},
        {"fr_FR.UTF-8", 1252, 0, "janvier", "juin", "lundi", 6, "dimanche", "juin 2025"},
        {"ja_JP.UTF-8", 932, 6, "1月", "6月", "日曜日", 0, "日曜日", "6月 2025"},
        // The Arabic locale writes its numbers in Arabic-Indic digits, which
        // the Arabic page cannot hold: the year keeps ASCII digits.
        {"ar_EG.UTF-8", 1256, 5, "يناير", "يونيو", "السبت", 1, "الأحد", "يونيو 2025"},
        {"C", 1252, 6, "January", "June", "Sunday", 0, "Sunday", "June 2025"},
    };
    for (const LocaleCase& c : cases) {
        SCOPED_TRACE(c.locale);
        // Must come before data, so that data is created under this row's locale and destroyed
        // before the locale is reset.
        LocaleScope scope(c.locale, c.codePage);
        EXPECT_EQ(plat::FirstDayOfWeek(), c.firstDay);
        CalendarLocaleData data;
        EXPECT_EQ(data.MonthCount(), 12);
        EXPECT_EQ(Utf8(data.MonthName(1)), c.january);
        EXPECT_EQ(Utf8(data.MonthName(6)), c.june);
        EXPECT_EQ(Utf8(data.DayName(0)), c.firstColumnName);
        // Columns use the numbering of FirstDayOfWeek, with Monday as 0.
        EXPECT_EQ(data.WeekdayOfColumn(0), c.firstDay);
        ASSERT_TRUE(data.SetDate(2025, 6, 1));
        // DayOfWeek counts from Sunday as 0, unlike firstDay, where the same Sunday would be 6.
        EXPECT_EQ(data.DayOfWeek(), 0);
        EXPECT_EQ(data.FirstColumn(), c.juneFirst2025Column);
        EXPECT_EQ(Utf8(data.WeekdayNameOfDate()), c.sunday);
        std::string title;
        data.TitleText(title);
        EXPECT_EQ(Utf8(title.c_str()), c.title);
        std::string longDate;
        data.LongDateText(longDate);
        // The order and wording of a long date vary by locale, so only the year is looked for. It
        // must be in ASCII digits, for the Arabic row too.
        EXPECT_NE(Utf8(longDate.c_str()).find("2025"), std::string::npos);
        // Names out of range are empty, never another name.
        EXPECT_STREQ(data.MonthName(0), "");
        EXPECT_STREQ(data.MonthName(13), "");
        EXPECT_STREQ(data.DayName(7), "");
        EXPECT_STREQ(data.DayName(-1), "");
    }
}

// A locale whose preferred calendar is not the Gregorian one still names the
// Gregorian months.
TEST(CalendarLocaleDataTest, ALocaleWithAnotherCalendarStillNamesGregorianMonths) {
    LocaleScope scope("fa_IR.UTF-8", 1252);
    CalendarLocaleData data;
    // Persian has its own names for the months of its own calendar; the
    // Gregorian January is "ژانویه", never the first Persian month.
    EXPECT_EQ(plat::ToUtf8(data.MonthName(1)).find("فروردین"), std::string::npos);
    // Page 1252 has no Arabic letters, so the expected name is put through the same conversion
    // instead of turning the result back into UTF-8.
    EXPECT_EQ(plat::MonthName(1), plat::FromUtf8("ژانویه"));
}

// A refused date must leave the earlier one fully in place, including its weekday.
TEST(CalendarLocaleDataTest, SetDateAcceptsOnlyRealDates) {
    LocaleScope scope("en_US", 1252);
    CalendarLocaleData data;
    ASSERT_TRUE(data.SetDate(2024, 5, 17));
    struct Case {
        int year, month, day;
        bool accepted;
    };
    // The rows cover the leap rule (1900 is divisible by 100 but not by 400, 2000 by both), months
    // and days just outside their range, and both ends of the accepted years, 1601 to 30827.
    const Case cases[] = {
        {2001, 2, 29, false}, {2000, 2, 29, true}, {1900, 2, 29, false}, {2024, 4, 31, false},
        {2024, 13, 1, false}, {2024, 0, 1, false}, {2024, 1, 0, false},  {1600, 12, 31, false},
        {1601, 1, 1, true},   {30827, 12, 31, true}, {30828, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << "-" << c.month << "-" << c.day);
        // Every row starts from the same known date; otherwise the date left by an accepted row
        // would be the one a later refusal has to keep.
        ASSERT_TRUE(data.SetDate(2024, 5, 17));
        EXPECT_EQ(data.SetDate(c.year, c.month, c.day), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(data.Year(), c.year);
            EXPECT_EQ(data.Day(), c.day);
        } else {
            EXPECT_EQ(data.Year(), 2024);
            EXPECT_EQ(data.Month(), 5);
            EXPECT_EQ(data.Day(), 17);
            EXPECT_EQ(data.DayOfWeek(), 5); // a Friday
        }
    }
    // Fixed weekdays at two awkward points: the leap day of a century year, and the first date
    // that is accepted.
    ASSERT_TRUE(data.SetDate(2000, 2, 29));
    EXPECT_EQ(data.DayOfWeek(), 2); // a Tuesday
    ASSERT_TRUE(data.SetDate(1601, 1, 1));
    EXPECT_EQ(data.DayOfWeek(), 1); // a Monday
}

TEST(CalendarLocaleDataTest, AChangeOfYearRecomputesTheMonthLengths) {
    LocaleScope scope("en_US", 1252);
    CalendarLocaleData data;
    ASSERT_TRUE(data.SetDate(2023, 1, 10));
    EXPECT_EQ(data.DaysInMonth(2), 28);
    ASSERT_TRUE(data.SetDate(2024, 1, 10));
    EXPECT_EQ(data.DaysInMonth(2), 29);
    EXPECT_EQ(data.DaysInMonth(12), 31);
    EXPECT_EQ(data.DaysInMonth(4), 30);
    // A month outside 1 to 12 has length 0 and does not fail in another way.
    EXPECT_EQ(data.DaysInMonth(0), 0);
    EXPECT_EQ(data.DaysInMonth(13), 0);
}

TEST(CalendarLocaleDataTest, SteppingKeepsTheDayWithinTheMonth) {
    LocaleScope scope("en_US", 1252);
    CalendarLocaleData data;
    using Step = bool (CalendarLocaleData::*)();
    // The pointer to a member function lets one table drive all six steps. The arrays hold year,
    // month, day; a step that returns false must leave to equal to from.
    struct Case {
        const char* name;
        Step step;
        int from[3];
        bool result;
        int to[3];
    };
    // Month steps shorten the day to fit: 31 January 2024 becomes 29 February. A year step does
    // not: 29 February 2024 has no counterpart in 2025, so NextYear returns false and the date
    // stays.
    const Case cases[] = {
        {"next month from 31 January", &CalendarLocaleData::NextMonth, {2024, 1, 31}, true, {2024, 2, 29}},
        {"next month across the year", &CalendarLocaleData::NextMonth, {2024, 12, 15}, true, {2025, 1, 15}},
        {"previous month from 31 March", &CalendarLocaleData::PrevMonth, {2023, 3, 31}, true, {2023, 2, 28}},
        {"previous month across the year", &CalendarLocaleData::PrevMonth, {2024, 1, 31}, true, {2023, 12, 31}},
        {"next year from 29 February", &CalendarLocaleData::NextYear, {2024, 2, 29}, false, {2024, 2, 29}},
        {"previous year", &CalendarLocaleData::PrevYear, {2024, 3, 31}, true, {2023, 3, 31}},
        {"next day at a month's end", &CalendarLocaleData::NextDay, {2023, 2, 28}, true, {2023, 3, 1}},
        {"next day at the year's end", &CalendarLocaleData::NextDay, {2023, 12, 31}, true, {2024, 1, 1}},
        {"previous day at a month's start", &CalendarLocaleData::PrevDay, {2024, 3, 1}, true, {2024, 2, 29}},
        {"previous day at the year's start", &CalendarLocaleData::PrevDay, {2024, 1, 1}, true, {2023, 12, 31}},
        {"previous day before the first year", &CalendarLocaleData::PrevDay, {1601, 1, 1}, false, {1601, 1, 1}},
        {"next year after the last", &CalendarLocaleData::NextYear, {30827, 6, 1}, false, {30827, 6, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(data.SetDate(c.from[0], c.from[1], c.from[2]));
        // The inner parentheses are required, because a call binds tighter than the .* operator.
        EXPECT_EQ((data.*c.step)(), c.result);
        EXPECT_EQ(data.Year(), c.to[0]);
        EXPECT_EQ(data.Month(), c.to[1]);
        EXPECT_EQ(data.Day(), c.to[2]);
    }
}

TEST(CalendarLocaleDataTest, MonthsFromTodayCountsWholeMonthsAndLeavesTheFirstOfTheMonth) {
    LocaleScope scope("en_US", 1252);
    CalendarLocaleData data;
    // MonthsFromToday takes no date, so the expected values have to be built from the real clock.
    const plat::DateTime today = plat::LocalNow();
    int year = today.fYear;
    int month = today.fMonth + 3;
    // Carries into the next year: from November, 11 + 3 = 14 becomes month 2 of the following
    // year.
    if (month > 12) {
        month -= 12;
        ++year;
    }
    // Day 20 exists in every month, so the date is valid whatever today is. It also differs from
    // 1, which makes the move to the first visible below.
    ASSERT_TRUE(data.SetDate(year, month, 20));
    EXPECT_EQ(data.MonthsFromToday(), 3);
    EXPECT_EQ(data.Year(), year);
    EXPECT_EQ(data.Month(), month);
    EXPECT_EQ(data.Day(), 1);

    // The same month one year back is exactly -12, whichever day of the month it is today.
    ASSERT_TRUE(data.SetDate(today.fYear - 1, today.fMonth, 5));
    EXPECT_EQ(data.MonthsFromToday(), -12);
}

} // namespace
