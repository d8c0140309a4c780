#pragma once
// The user's locale as calendars see it: the names of the months and
// weekdays of the Gregorian calendar, the weekday that opens a week, and the
// formatting of a date in the locale's words. Also the local date and time.
//
// The locale is the one the environment names for time values: LC_ALL, else
// LC_TIME, else LANG (a POSIX name such as "de_DE.UTF-8"); "C", "POSIX" or
// none is English (United States). It is looked up again on every call, so a
// test can set the variable and read another locale. The names always come
// from the Gregorian calendar, even for a locale whose default calendar is
// another one.
//
// Names and formatted dates are text of the active code page
// (platform/CodePage.h); a character the page cannot hold becomes '?',
// except a digit of the locale's own script in a formatted date, which is
// written as its ASCII digit ("يناير 2027" in the Arabic page).
//
// Every function may be called from any thread.

#include <cstdint>
#include <string>

namespace plat {

// A calendar date and a time of day; month 1 to 12, day of week 0 (Sunday)
// to 6 (Saturday).
struct DateTime {
    int16_t fYear = 0;
    int16_t fMonth = 0;
    int16_t fDayOfWeek = 0;
    int16_t fDay = 0;
    int16_t fHour = 0;
    int16_t fMinute = 0;
    int16_t fSecond = 0;
    int16_t fMillisecond = 0;
};

// The local date and time now. When the environment variable PC_TODAY names
// a real date as "YYYY-MM-DD", that date at noon stands for today (so that
// a test of what depends on the date does not depend on the clock); any
// other value is not used.
DateTime LocalNow();

// The locale's weekday that opens a week: 0 Monday to 6 Sunday.
int FirstDayOfWeek();

// The full name of month 1 to 12; empty for any other month.
std::string MonthName(int month);

// The full name of a weekday, 0 Monday to 6 Sunday; empty for any other.
std::string WeekdayName(int weekday);

// The month's full name and the four-digit year in the locale's words
// (the picture "MMMM yyyy": "June 2025", "Juni 2025"); empty for a month
// that is no real month.
std::string MonthYearText(int year, int month);

// The date in the locale's long date form; empty for a date that is no real
// date.
std::string LongDateText(int year, int month, int day);

} // namespace plat
