#pragma once
// CalendarLocaleData: what calendars take from the user's locale (the names
// of the months and weekdays and the weekday that opens a week) together
// with one current date and the lengths of the months of that date's year.
//
// The application makes exactly one at start-up and keeps it for the whole
// run; every calendar shares it and moves its date to the month it is about
// to lay out, draw or step, so the date is scratch state: whoever needs a
// month sets it first. The locale is read only when an object is made
// (platform/Locale.h): a change of the user's settings during the run is not
// seen.
//
// Dates are Gregorian, from 1 January 1601 to 31 December 30827; a date
// outside that range or one that does not exist (30 February) is refused and
// leaves the object as it was. The names are always the Gregorian
// calendar's, whatever calendar the locale prefers, so a year always has 12
// months.
//
// Threads: objects are made under one process-wide lock (the name tables
// they are filled from are shared); everything else runs on the stage thread
// without locking. Ownership: the application owns its one object.

#include "platform/Locale.h"

#include <cstdint>
#include <string>

class CalendarLocaleData {
public:
    static constexpr int16_t kMaxMonths = 13;
    static constexpr int16_t kWeekdays = 7;
    // Longest name kept, in bytes; longer names are cut at a character
    // boundary.
    static constexpr size_t kNameCapacity = 255;
    static constexpr int16_t kFirstYear = 1601;
    static constexpr int16_t kLastYear = 30827;

    // Names from the locale; the date becomes the local time.
    CalendarLocaleData();
    ~CalendarLocaleData() = default;

    // The date becomes the local time.
    void SetToday();
    // True when the date exists (the day of week is filled in); when the year
    // changes the month lengths are worked out again. False leaves the date
    // as it was.
    bool SetDate(int32_t year, int32_t month, int32_t day);

    int16_t Year() const { return fDate.fYear; }
    int16_t Month() const { return fDate.fMonth; }
    int16_t Day() const { return fDate.fDay; }
    // 0 Sunday to 6 Saturday.
    int16_t DayOfWeek() const { return fDate.fDayOfWeek; }
    int16_t MonthCount() const { return fMonthCount; }
    // The length of the date's month.
    int16_t DaysInMonth() const;
    // The length of month m (1-based) of the date's year; 0 out of range.
    int16_t DaysInMonth(int32_t month) const;
    // The column (0 to 6) of the date's weekday in a week that opens on the
    // locale's first day; with the date on day 1, the column of the month's
    // first day.
    int16_t FirstColumn() const;
    // The full name of month m from 1; empty out of range.
    const char* MonthName(int32_t month) const;
    // The full name of the weekday in column i (0 is the locale's first day
    // of the week); empty out of range.
    const char* DayName(int32_t column) const;
    const char* WeekdayNameOfDate() const { return DayName(FirstColumn()); }
    // The month's full name and four-digit year as the locale writes them;
    // empty when the locale cannot format the date.
    void TitleText(std::string& result) const;
    // The date in the locale's long date form; empty when it cannot.
    void LongDateText(std::string& result) const;

    // Move the date by a day, a month or a year (the day kept within the
    // new month; a month step also keeps the day within it); each answers
    // SetDate's result, so a step to a date that does not exist (29
    // February of a common year) leaves the date as it was.
    bool NextDay();
    bool PrevDay();
    bool NextMonth();
    bool PrevMonth();
    bool NextYear();
    bool PrevYear();
    // The number of months from today's month to the date's month (negative
    // for a month in the past); leaves the date on day 1 of its month.
    int32_t MonthsFromToday();

    // The weekday numbering of the columns: column i shows weekday
    // WeekdayOfColumn(i), 0 Monday to 6 Sunday.
    int16_t WeekdayOfColumn(int32_t column) const;

private:
    void ComputeMonthLengths();

    plat::DateTime fDate;
    int16_t fMonthCount = 12;
    int16_t fMonthDays[kMaxMonths + 1] = {};
    // The locale's first day of the week, 0 Monday to 6 Sunday.
    int16_t fFirstDay = 0;
    std::string fMonthNames[kMaxMonths];
    std::string fDayNames[kWeekdays];
};
