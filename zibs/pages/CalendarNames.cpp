/*
 * Reads the month and weekday names, two default faces and the week's first day into one shared
 * object, and reckons dates with free functions that need no loaded state. The leaf form of Load
 * wraps its table in a function and hands it to the other form, which fills the fields. The Monday
 * switch read there steers both the column names and a month's first column, so the two agree. The
 * date steps change one field of a date and report the wrap, leaving the carry to the caller.
 */
#include "zibs/pages/CalendarNames.h"

#include "zibs/ScriptText.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/Pane.h"

#include <cstring>
#include <ctime>

namespace zibs {

namespace {

// The names leaf's layout kind.
constexpr int16_t kNamesLeafKind = 21;
constexpr int32_t kFirstNameTag = 2;
constexpr int32_t kCalendarFaceTag = 0;
constexpr int32_t kHeadingFaceTag = 1;
constexpr int32_t kTextSizeKey = 3;
constexpr int32_t kMaxFaceCharacters = 127;
constexpr int32_t kLastYear = 10000;
constexpr int32_t kFirstYear = 1970;

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

std::string LeafText(const TypedLeaf& table, int16_t tag) {
    if (table.FindRow(tag, 0, 0) < 0) return {};
    return LoadScriptText(table.FindRowResourceID(tag, 0, 0));
}

} // namespace

void CalendarNames::Load(ScriptedLeafID leaf) {
    const TypedLeaf table(leaf, kNamesLeafKind);
    // The function holds the table by reference, which works because Load calls it only before
    // returning.
    Load([&table](int16_t tag) { return LeafText(table, tag); });
}

void CalendarNames::Load(const std::function<std::string(int16_t tag)>& textOfTag) {
    for (int32_t i = 0; i < kNameCount; ++i) {
        const std::string name = textOfTag(static_cast<int16_t>(kFirstNameTag + i));
        // Clearing first keeps the terminator and removes the rest of a longer earlier name. A
        // 25-byte name keeps its first 20 bytes.
        std::memset(fNames[i], 0, kNameBytes);
        std::memcpy(fNames[i], name.data(), name.size() < kNameBytes - 1 ? name.size() : kNameBytes - 1);
    }
    fCalendarFace = textOfTag(kCalendarFaceTag).substr(0, kMaxFaceCharacters);
    fHeadingFace = textOfTag(kHeadingFaceTag).substr(0, kMaxFaceCharacters);
    char sundayFirst[8];
    LoadStringToBuffer(kMondayFirstString, sundayFirst, sizeof sundayFirst);
    fMondayFirst = sundayFirst[0] == 'M' || sundayFirst[0] == 'm';
}

const char* CalendarNames::MonthName(int32_t month) const {
    // The pointer leads into the name table, so a later Load changes the text behind it.
    return month >= 1 && month <= 12 ? fNames[month - 1] : "";
}

const char* CalendarNames::WeekdayName(int32_t column) const {
    if (column < 0 || column > 6) return "";
    // With Monday first, column 0 takes name 1 (Monday) and column 6 takes (6 + 1) % 7 = 0
    // (Sunday).
    const int32_t day = fMondayFirst ? (column + 1) % 7 : column;
    return fNames[kFirstWeekdayName + day];
}

void CalendarNames::MonthShape(int16_t month, int16_t year, int16_t& firstColumn, int16_t& daysInMonth) const {
    firstColumn = static_cast<int16_t>(dayOfWeek(1, month, year, fMondayFirst));
    daysInMonth = static_cast<int16_t>(DaysInMonth(month, year));
}

CalendarNames& TheCalendarNames() {
    static CalendarNames sNames;
    return sNames;
}

void loadCalendarNames() { TheCalendarNames().Load(kCalendarNamesLeaf); }

int32_t TodayDay() { return LocalNow().tm_mday; }
// tm_mon counts from 0 and tm_year from 1900.
int32_t TodayMonth() { return LocalNow().tm_mon + 1; }
int32_t TodayYear() { return LocalNow().tm_year + 1900; }

bool IsLeapYear(int32_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int32_t DaysInMonth(int32_t month, int32_t year) {
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int32_t dayOfWeek(int32_t day, int32_t month, int32_t year, bool mondayFirst) {
    // Zeller-like reckoning from March; months outside 1 to 12 are taken as
    // January or December so that the answer stays a column.
    const int32_t m0 = month < 1 ? 1 : month > 12 ? 12 : month;
    // 1 for January and February, otherwise 0: they count as months 11 and 12 of the year before,
    // which puts the leap day at the year's end.
    const int32_t a = (14 - m0) / 12;
    const int32_t y = year - a;
    const int32_t m = m0 + 12 * a - 2;
    // 1 March 2000 gives 1 + 2000 + 500 - 20 + 5 + 2 = 2488, and 2488 % 7 = 3, a Wednesday.
    int32_t w = (day + y + y / 4 - y / 100 + y / 400 + 31 * m / 12) % 7;
    // The remainder of a negative sum is negative in C++, so it is lifted back into 0 to 6.
    if (w < 0) w += 7;
    return mondayFirst ? (w + 6) % 7 : w;
}

namespace {

void CutDay(CalendarDate& date) {
    const int32_t length = DaysInMonth(date.month, date.year);
    if (date.day > length) date.day = length;
}

} // namespace

bool NextDay(CalendarDate& date) {
    ++date.day;
    if (date.day <= DaysInMonth(date.month, date.year)) return false;
    date.day = 1;
    return true;
}

bool NextMonth(CalendarDate& date) {
    const bool wrapped = ++date.month > 12;
    if (wrapped) date.month = 1;
    CutDay(date);
    return wrapped;
}

bool PreviousMonth(CalendarDate& date) {
    const bool wrapped = --date.month < 1;
    if (wrapped) date.month = 12;
    CutDay(date);
    return wrapped;
}

bool NextYear(CalendarDate& date) {
    const bool stepped = date.year < kLastYear;
    if (stepped) ++date.year;
    // The years next to a leap year are not leap years, so 29 February has no counterpart after a
    // step.
    if (date.month == 2 && date.day == 29) date.day = 28;
    return stepped;
}

bool PreviousYear(CalendarDate& date) {
    const bool stepped = date.year > kFirstYear;
    if (stepped) --date.year;
    if (date.month == 2 && date.day == 29) date.day = 28;
    return stepped;
}

int32_t CalendarTextPoints(const Pane* pane, int32_t sizeClass) {
    const LayoutPart* face = pane != nullptr ? pane->FaceLayout() : nullptr;
    // The size class serves as the value index, so a class outside 0 to 4 also gives 0.
    return face != nullptr ? face->GetItemValue(kTextSizeKey, sizeClass) : 0;
}

} // namespace zibs
