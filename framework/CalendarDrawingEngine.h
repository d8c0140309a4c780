#pragma once
// The month page of a calendar: an optional title strip with the month and
// year, a header row with the seven weekday names, and five week rows in
// which the days of a sixth week share the cells of the fifth (the fifth-week
// day in the upper half, the sixth-week day in the lower half).
//
// CalendarDrawingEngine lays the page out for a box and a month and walks it,
// handing every line and every text to a CalendarDrawingClient; it knows
// nothing of fonts or surfaces. CalendarPrinter (CalendarPrinter.h) is the
// client that draws into a surface.
//
// The month's first weekday, its length, the weekday names and the title come
// from the calendar date (engine/CalendarLocaleData.h): the application's one,
// unless another is given (tests). Laying out or walking moves that date to
// day 1 of the month. An edition that reckons months by its own rule (its
// own weekday names, its own first day of the week) gives the engine a
// CalendarMonthRule instead; the calendar date is then left alone.
//
// Lives in the framework so that the editions' libraries, which sit on it,
// share the one engine.
//
// Threads: the stage thread. Ownership: the engine owns nothing; the
// calendar date is the application's (or the giver's), the rule the giver's.

#include "engine/UUBox.h"

#include <cstdint>
#include <string>

class CalendarLocaleData;

// Receives the lines and texts of a walk; either answer false to stop it.
class CalendarDrawingClient {
public:
    static constexpr int32_t kTitle = 0;
    static constexpr int32_t kWeekdayName = 1;
    static constexpr int32_t kDayNumber = 2;

    virtual ~CalendarDrawingClient() = default;
    virtual bool DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) = 0;
    // kind: kTitle, kWeekdayName or kDayNumber.
    virtual bool DrawText(int32_t kind, const UUBox& box, const char* text) = 0;
};

// A month reckoned by an edition's own rule.
class CalendarMonthRule {
public:
    virtual ~CalendarMonthRule() = default;
    // The column (0 to 6) of day 1 and the month's length.
    virtual void MonthShape(int16_t month, int16_t year, int16_t& firstColumn, int16_t& daysInMonth) const = 0;
    // The name over column 0 to 6; never null.
    virtual const char* WeekdayName(int32_t column) const = 0;
    // The title of the month; empty when the rule has none.
    virtual std::string TitleText(int16_t month, int16_t year) const = 0;
};

class CalendarDrawingEngine {
public:
    static constexpr int16_t kMaxYear = 3000;

    // January of year 0, all boxes and lines 0, no title.
    CalendarDrawingEngine();
    // Keeps gap and showTitle, then SetMonthYear and SetBox.
    CalendarDrawingEngine(const UUBox& box, int16_t month, int16_t year, int16_t gap, bool showTitle,
                          CalendarLocaleData* date = nullptr);
    // The same, reckoned by an edition's month rule.
    CalendarDrawingEngine(const UUBox& box, int16_t month, int16_t year, int16_t gap, bool showTitle,
                          const CalendarMonthRule* rule);
    virtual ~CalendarDrawingEngine() = default;

    // The calendar date to reckon with (null: the application's).
    void UseCalendarDate(CalendarLocaleData* date) { fDate = date; }
    // The rule to reckon with in place of the calendar date (null: the
    // date); set before SetMonthYear.
    void UseMonthRule(const CalendarMonthRule* rule) { fRule = rule; }
    // Takes another engine's month and layout (its box, lines, month data,
    // gap, title flag, date and rule), so that a copy can walk the same page
    // again later.
    void CopyLayout(const CalendarDrawingEngine& other);

    void SetShowTitle(bool show) { fShowTitle = show; }
    bool ShowsTitle() const { return fShowTitle; }
    void SetGap(int16_t gap) { fGap = gap; }
    // Month clamped to 1..12, year to 0..3000; the month's first column and
    // length from the calendar date (a date it refuses leaves the month it
    // had); laid out again when the box is not empty.
    void SetMonthYear(int16_t month, int16_t year);
    // Keeps the box and lays the page out.
    void SetBox(const UUBox& box);

    int16_t Month() const { return fMonth; }
    int16_t Year() const { return fYear; }
    const UUBox& Box() const { return fBox; }
    const UUBox& TitleBox() const { return fTitleBox; }
    const UUBox& HeaderBox() const { return fHeaderBox; }
    // The header cell of column i (clamped to 0..6).
    UUBox WeekdayBox(int32_t column) const;
    // The cell of a day (clamped to the month), the half of a shared cell
    // for a day of the fifth or sixth week.
    UUBox DayBox(int32_t day) const;
    int16_t FirstColumn() const { return fFirstColumn; }
    int16_t DaysInMonth() const { return fDaysInMonth; }
    // Days of a sixth week (0 or less: none).
    int16_t Spill() const { return fSpill; }
    int16_t ColumnX(int32_t i) const { return i >= 0 && i <= 7 ? fColumnX[i] : 0; }
    int16_t RowY(int32_t i) const { return i >= 0 && i <= 5 ? fRowY[i] : 0; }

    // The lines, then (when they all went) the texts; the last answer.
    bool Draw(CalendarDrawingClient& client);
    virtual bool DrawGrid(CalendarDrawingClient& client);
    virtual void Layout();
    bool DrawTexts(CalendarDrawingClient& client);

private:
    CalendarLocaleData* Date() const;

    UUBox fBox{0, 0, 0, 0};
    int16_t fMonth = 1;
    int16_t fYear = 0;
    UUBox fTitleBox{0, 0, 0, 0};
    UUBox fHeaderBox{0, 0, 0, 0};
    int16_t fColumnX[8] = {};
    int16_t fRowY[6] = {};
    int16_t fSpill = 0;
    int16_t fFirstColumn = 0;
    int16_t fDaysInMonth = 0;
    int16_t fGap = 0;
    bool fShowTitle = false;
    CalendarLocaleData* fDate = nullptr;     // not owned
    const CalendarMonthRule* fRule = nullptr; // not owned
};

// The application's calendar date; without an application (tools, tests) one
// of the process's own, made at first use.
CalendarLocaleData* ProgramCalendarDate();

// The day in decimal without a leading zero into text (at least 3 bytes).
void DayNumberText(int32_t day, char* text);
