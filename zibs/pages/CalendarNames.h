#pragma once
// Edition Zibs' calendar reckoning: the names of the months and weekdays
// read from the main script file (not from the system), whether weeks open
// on Monday, the Gregorian month lengths and weekdays computed by the
// edition's own arithmetic, and the date steps of the calendar tools.
//
// The names leaf (a typed leaf): the row with tag 2 + i names the string
// leaf of name i, i = 0 to 11 the months January to December, 12 to 18 the
// weekdays from Sunday; tag 0 names the calendar's default face, tag 1 the
// heading's. A missing name is empty. String 502 ("Sunday First") turns
// weeks to Monday first when it begins with "M" or "m".
//
// CalendarNames is the month rule the shared calendar engine reckons with
// in this edition (framework/CalendarDrawingEngine.h).
//
// Threads: the stage thread. Ownership: the program's names object lives
// for the whole run (TheCalendarNames).

#include "framework/CalendarDrawingEngine.h"
#include "zibs/ScriptLeaf.h"

#include <cstdint>
#include <functional>
#include <string>

namespace zibs {

class Pane;

inline constexpr ScriptedLeafID kCalendarNamesLeaf = 470;

class CalendarNames : public CalendarMonthRule {
public:
    static constexpr int32_t kNameCount = 19;
    // At most 20 characters and the terminator.
    static constexpr int32_t kNameBytes = 21;
    static constexpr int32_t kFirstWeekdayName = 12;
    static constexpr int32_t kMondayFirstString = 502;

    // Every name empty, weeks from Sunday.
    CalendarNames() = default;

    // Reads the names and the two default faces from the leaf and the
    // Monday-first switch from the string table.
    void Load(ScriptedLeafID leaf = kCalendarNamesLeaf);
    // The same from a names leaf of another script form: textOfTag gives
    // the text that the leaf's row of a tag names (empty when missing).
    void Load(const std::function<std::string(int16_t tag)>& textOfTag);

    // Month 1 to 12; empty outside.
    const char* MonthName(int32_t month) const;
    // The name over a calendar column 0 to 6: Sunday first, or with Monday
    // first name (column + 1) mod 7; empty outside.
    const char* WeekdayName(int32_t column) const override;
    bool MondayFirst() const { return fMondayFirst; }
    // The calendar's and the heading's default face names.
    const std::string& CalendarFace() const { return fCalendarFace; }
    const std::string& HeadingFace() const { return fHeadingFace; }

    void MonthShape(int16_t month, int16_t year, int16_t& firstColumn, int16_t& daysInMonth) const override;
    // The edition's calendars show no title.
    std::string TitleText(int16_t, int16_t) const override { return {}; }

private:
    char fNames[kNameCount][kNameBytes] = {};
    bool fMondayFirst = false;
    std::string fCalendarFace;
    std::string fHeadingFace;
};

// The program's names (stage thread).
CalendarNames& TheCalendarNames();
// Fills the program's names from the main script file's names leaf.
void loadCalendarNames();

// A day, month and year.
struct CalendarDate {
    int32_t day = 1;
    int32_t month = 1;
    int32_t year = 2000;
};

// The system's local date.
int32_t TodayDay();
int32_t TodayMonth();
int32_t TodayYear();

bool IsLeapYear(int32_t year);
// 28 to 31; 0 for a month outside 1 to 12.
int32_t DaysInMonth(int32_t month, int32_t year);
// 0 Sunday to 6 Saturday; with Monday first 0 Monday to 6 Sunday.
int32_t dayOfWeek(int32_t day, int32_t month, int32_t year, bool mondayFirst = false);

// NextDay: after the month's last day comes 1 (month and year stay);
// NextMonth, PreviousMonth: 12 and 1 wrap (the year stays); each answers
// whether it wrapped. NextYear (at most 10000) and PreviousYear (at least
// 1970) answer whether the year moved, and turn 29 February into 28. Wherever the month changes the day
// is cut to its length.
bool NextDay(CalendarDate& date);
bool NextMonth(CalendarDate& date);
bool PreviousMonth(CalendarDate& date);
bool NextYear(CalendarDate& date);
bool PreviousYear(CalendarDate& date);

// The size in points of a calendar text of the size class: the value with
// key 3 at that index of the page's face layout; 0 without one.
int32_t CalendarTextPoints(const Pane* pane, int32_t sizeClass);

} // namespace zibs
