/*
 * Fills an object with the locale's month and weekday names, then answers questions about one
 * current date and moves it. The constructor refreshes the shared tables and copies what it needs,
 * so later calls read only the object's own members. The step methods work out a candidate date
 * and hand it to SetDate, which checks it before storing it. The table of month lengths describes
 * the year in fDate, so a change of year has to recompute it.
 */
#include "engine/CalendarLocaleData.h"

#include "platform/CodePage.h"
#include "platform/Sync.h"

namespace {

// The lock held while an object is made: the locale is read into the
// process-wide tables below.
plat::RecursiveLock& CalendarLock() {
    static plat::RecursiveLock lock;
    return lock;
}

// What the locale answered last, shared by every object made.
struct CalendarTables {
    int16_t fMonthCount = 12;
    int16_t fWeekdayOrder[CalendarLocaleData::kWeekdays] = {};
    int32_t fColumnOffset = 6;
};
CalendarTables gTables;

// Weekdays count from 0 Monday here, and an answer outside 0 to 6 falls back to Monday. With
// Sunday first (6) the order becomes 6, 0, 1, 2, 3, 4, 5.
void ReadCalendarLocale() {
    // The Gregorian calendar has no thirteenth month.
    gTables.fMonthCount = 12;
    const int first = plat::FirstDayOfWeek();
    const int d = first >= 0 && first <= 6 ? first : 0;
    for (int i = 0; i < CalendarLocaleData::kWeekdays; ++i) gTables.fWeekdayOrder[i] = static_cast<int16_t>((d + i) % 7);
    gTables.fColumnOffset = 6 - d;
}

// The name cut to the capacity without splitting a double-byte character.
std::string Capped(std::string name) {
    if (name.size() > CalendarLocaleData::kNameCapacity) {
        name.resize(plat::CharPrev(name, CalendarLocaleData::kNameCapacity + 1));
    }
    return name;
}

// Century years are leap only when divisible by 400: 2000 is, 1900 is not.
bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int GregorianMonthLength(int64_t year, int month) {
    static constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kLengths[month - 1];
}

// Days from 1 January 1970 (the civil-calendar count), for the weekday.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    // The year is counted from March, so a leap day falls at its end; January and February belong
    // to the year before. Eras are 400 years of 146097 days, and the 399 makes the division round
    // down for negative years. For 1 January 1970 the year is 1969, era 4, year of era 369, day of
    // year 306 and day of era 135080; 584388 + 135080 - 719468 gives 0.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// True when the date exists within the years the calendars reckon with.
bool IsRealDate(int64_t year, int64_t month, int64_t day) {
    // The month is tested before it is narrowed to int and used to look up the length.
    return year >= CalendarLocaleData::kFirstYear && year <= CalendarLocaleData::kLastYear && month >= 1 &&
           month <= 12 && day >= 1 && day <= GregorianMonthLength(year, static_cast<int>(month));
}

int16_t WeekdayOf(int64_t year, int64_t month, int64_t day) {
    // 1 January 1970 was a Thursday (4).
    const int64_t days = DaysFromCivil(year, month, day);
    // The remainder is negative for dates before 1970, so 7 is added first: 31 December 1969 is
    // day -1, giving (-1 + 7 + 4) % 7 = 3, Wednesday.
    return static_cast<int16_t>(((days % 7) + 7 + 4) % 7);
}

} // namespace

CalendarLocaleData::CalendarLocaleData() {
    plat::RecursiveLock& lock = CalendarLock();
    lock.Lock();
    ReadCalendarLocale();
    for (int i = 0; i < gTables.fMonthCount; ++i) fMonthNames[i] = Capped(plat::MonthName(i + 1));
    // Names are stored by column, not by weekday, so DayName needs no further conversion.
    for (int i = 0; i < kWeekdays; ++i) fDayNames[i] = Capped(plat::WeekdayName(gTables.fWeekdayOrder[i]));
    fFirstDay = gTables.fWeekdayOrder[0];
    fMonthCount = gTables.fMonthCount;
    lock.Unlock();
    // Needs fMonthCount already set, because the month lengths are computed from it.
    SetToday();
}

void CalendarLocaleData::SetToday() {
    fDate = plat::LocalNow();
    ComputeMonthLengths();
}

void CalendarLocaleData::ComputeMonthLengths() {
    for (int m = 1; m <= kMaxMonths; ++m) {
        // Indexed by month number, so entry 0 is unused; entries past the month count are 0.
        fMonthDays[m] = m <= fMonthCount ? static_cast<int16_t>(GregorianMonthLength(fDate.fYear, m)) : 0;
    }
}

bool CalendarLocaleData::SetDate(int32_t year, int32_t month, int32_t day) {
    if (!IsRealDate(year, month, day)) return false;
    // Compared before fYear is overwritten, or the change of year would go unnoticed.
    const bool newYear = year != fDate.fYear;
    fDate.fYear = static_cast<int16_t>(year);
    fDate.fMonth = static_cast<int16_t>(month);
    fDate.fDay = static_cast<int16_t>(day);
    fDate.fDayOfWeek = WeekdayOf(year, month, day);
    if (newYear) ComputeMonthLengths();
    return true;
}

int16_t CalendarLocaleData::DaysInMonth() const { return DaysInMonth(fDate.fMonth); }

int16_t CalendarLocaleData::DaysInMonth(int32_t month) const {
    return month >= 1 && month <= fMonthCount ? fMonthDays[month] : 0;
}

// Adding 6 turns the Sunday-based day into the Monday-based numbering of fFirstDay and keeps the
// sum from going negative. A Sunday gives column 6 when weeks open on Monday (0 + 6 - 0) and
// column 0 when they open on Sunday (0 + 6 - 6).
int16_t CalendarLocaleData::FirstColumn() const {
    // The day of week counts from Sunday (0), the columns from the locale's
    // first day.
    return static_cast<int16_t>((fDate.fDayOfWeek + 6 - fFirstDay) % 7);
}

const char* CalendarLocaleData::MonthName(int32_t month) const {
    return month >= 1 && month <= fMonthCount ? fMonthNames[month - 1].c_str() : "";
}

const char* CalendarLocaleData::DayName(int32_t column) const {
    return column >= 0 && column < kWeekdays ? fDayNames[column].c_str() : "";
}

int16_t CalendarLocaleData::WeekdayOfColumn(int32_t column) const {
    return column >= 0 && column < kWeekdays ? static_cast<int16_t>((fFirstDay + column) % 7) : 0;
}

void CalendarLocaleData::TitleText(std::string& result) const {
    result = plat::MonthYearText(fDate.fYear, fDate.fMonth);
}

void CalendarLocaleData::LongDateText(std::string& result) const {
    result = plat::LongDateText(fDate.fYear, fDate.fMonth, fDate.fDay);
}

// 31 December becomes day 32, then day 1 of month 13, then 1 January of the next year.
bool CalendarLocaleData::NextDay() {
    int32_t year = fDate.fYear, month = fDate.fMonth, day = fDate.fDay + 1;
    if (day > DaysInMonth(month)) {
        day = 1;
        if (++month > fMonthCount) {
            month = 1;
            ++year;
        }
    }
    return SetDate(year, month, day);
}

bool CalendarLocaleData::PrevDay() {
    int32_t year = fDate.fYear, month = fDate.fMonth, day = fDate.fDay - 1;
    if (day < 1) {
        if (--month < 1) {
            month = fMonthCount;
            --year;
            // The last day of December of the year before.
            day = GregorianMonthLength(year, static_cast<int>(month));
        } else {
            // The month before lies in the same year, so the stored lengths apply: from 1 March
            // 2024 this gives 29.
            day = DaysInMonth(month);
        }
    }
    return SetDate(year, month, day);
}

bool CalendarLocaleData::NextMonth() {
    int32_t year = fDate.fYear, month = fDate.fMonth + 1;
    if (month > fMonthCount) {
        month = 1;
        ++year;
    }
    // The stored lengths still describe the old year until SetDate runs, so a month in another
    // year is computed directly. From 31 January 2023 the length is 28 and the date becomes 28
    // February; a later step back gives 28 January, since the original day is not remembered.
    const int32_t length = year == fDate.fYear ? DaysInMonth(month) : GregorianMonthLength(year, month);
    return SetDate(year, month, fDate.fDay < length ? fDate.fDay : length);
}

bool CalendarLocaleData::PrevMonth() {
    int32_t year = fDate.fYear, month = fDate.fMonth - 1;
    if (month < 1) {
        month = fMonthCount;
        --year;
    }
    const int32_t length = year == fDate.fYear ? DaysInMonth(month) : GregorianMonthLength(year, month);
    return SetDate(year, month, fDate.fDay < length ? fDate.fDay : length);
}

bool CalendarLocaleData::NextYear() {
    // The day is kept within the month as this year counts it, so 29
    // February asks for a day the next year does not have.
    const int32_t month = fDate.fMonth < fMonthCount ? fDate.fMonth : fMonthCount;
    const int32_t length = DaysInMonth(month);
    return SetDate(fDate.fYear + 1, month, fDate.fDay < length ? fDate.fDay : length);
}

// The length comes from the current year, so 29 February 2024 asks for 29 February 2023, and
// SetDate refuses it.
bool CalendarLocaleData::PrevYear() {
    const int32_t month = fDate.fMonth < fMonthCount ? fDate.fMonth : fMonthCount;
    const int32_t length = DaysInMonth(month);
    return SetDate(fDate.fYear - 1, month, fDate.fDay < length ? fDate.fDay : length);
}

// SetToday overwrites the date, so the year and month are saved first and put back afterwards. For
// March 2025 seen from November 2024 the result is 24303 - 24299 = 4.
int32_t CalendarLocaleData::MonthsFromToday() {
    const int32_t year = fDate.fYear;
    const int32_t month = fDate.fMonth;
    SetToday();
    const int32_t todayYear = fDate.fYear;
    const int32_t todayMonth = fDate.fMonth;
    (void)SetDate(year, month, 1);
    return (year * fMonthCount + month) - (todayYear * fMonthCount + todayMonth);
}
