/*
 * Turns a box, a month and a year into the coordinates of a month page, then walks those
 * coordinates and sends lines and texts to a client. SetMonthYear fetches the first column and
 * length from the rule or the calendar date, Layout derives the edges from the box, and DayBox
 * combines the two. Month and box must both be set before Draw, since the walk only reads the
 * stored results. The calendar date is shared and mutable, so it is moved to the wanted month
 * before each reading.
 */
#include "framework/CalendarDrawingEngine.h"

#include "engine/CalendarLocaleData.h"
#include "framework/AFApplication.h"
#include "framework/Application.h"

namespace {

int16_t Trunc16(double value) { return static_cast<int16_t>(static_cast<int32_t>(value)); }

} // namespace

CalendarDrawingEngine::CalendarDrawingEngine() = default;

CalendarDrawingEngine::CalendarDrawingEngine(const UUBox& box, int16_t month, int16_t year, int16_t gap,
                                             bool showTitle, CalendarLocaleData* date)
    : fGap(gap), fShowTitle(showTitle), fDate(date) {
    // The box is still zero here, so SetMonthYear skips the layout and SetBox does it once. During
    // construction the virtual Layout resolves to this class's version, not to an override in a
    // derived class.
    SetMonthYear(month, year);
    SetBox(box);
}

CalendarDrawingEngine::CalendarDrawingEngine(const UUBox& box, int16_t month, int16_t year, int16_t gap,
                                             bool showTitle, const CalendarMonthRule* rule)
    : fGap(gap), fShowTitle(showTitle), fRule(rule) {
    SetMonthYear(month, year);
    SetBox(box);
}

CalendarLocaleData* ProgramCalendarDate() {
    auto* application = Application::Current();
    // The fallback object is a function static, so the month set on it persists between calls and
    // is seen by every engine using it.
    if (application && application->CalendarDate()) return application->CalendarDate();
    static CalendarLocaleData sOwnDate;
    return &sOwnDate;
}

CalendarLocaleData* CalendarDrawingEngine::Date() const { return fDate ? fDate : ProgramCalendarDate(); }

void CalendarDrawingEngine::SetMonthYear(int16_t month, int16_t year) {
    fMonth = month <= 0 ? 1 : month > 12 ? 12 : month;
    fYear = year < 0 ? 0 : year > kMaxYear ? kMaxYear : year;
    if (fRule) {
        fRule->MonthShape(fMonth, fYear, fFirstColumn, fDaysInMonth);
    } else if (CalendarLocaleData* date = Date()) {
        // A date the calendar refuses (a year before its first) leaves the
        // month it had: the page shows that one.
        (void)date->SetDate(fYear, fMonth, 1);
        fFirstColumn = date->FirstColumn();
        fDaysInMonth = date->DaysInMonth();
    }
    // Counts the cells past five full weeks: a 31-day month starting in column 6 gives 6 + 31 - 35
    // = 2.
    fSpill = static_cast<int16_t>(fFirstColumn + fDaysInMonth - 35);
    if (fBox.fLeft != fBox.fRight && fBox.fTop != fBox.fBottom) Layout();
}

void CalendarDrawingEngine::CopyLayout(const CalendarDrawingEngine& other) {
    // Copies the date and rule pointers too, so both objects must outlive the copy.
    if (&other != this) *this = other;
}

void CalendarDrawingEngine::SetBox(const UUBox& box) {
    fBox = box;
    Layout();
}

// Changing the gap or title flag does not call this; SetBox or SetMonthYear must follow. A titled
// box 490 high with gap 10 has a unit of 480 / 24 = 20: title 0 to 60, header 70 to 90, rows 80
// high.
void CalendarDrawingEngine::Layout() {
    const int32_t width = fBox.fRight - fBox.fLeft;
    const int32_t height = fBox.fBottom - fBox.fTop - fGap;
    const float unit = static_cast<float>(height) / 24.0f;
    const int32_t titleHeight = fShowTitle ? static_cast<int32_t>(3.0f * unit) : 0;
    fTitleBox = UUBox(fBox.fLeft, fBox.fTop, fBox.fRight, fBox.fTop + titleHeight);
    const float columnWidth = static_cast<float>(width) / 7.0f;
    fColumnX[0] = static_cast<int16_t>(fBox.fLeft);
    // Multiplying before truncating keeps rounding from adding up: width 800 puts columns 1 to 3
    // at 114, 228 and 342.
    for (int i = 1; i <= 7; ++i) fColumnX[i] = Trunc16(fBox.fLeft + static_cast<int32_t>(i * columnWidth));
    const int32_t headerTop = fBox.fTop + titleHeight + fGap;
    const int32_t headerHeight = static_cast<int32_t>(fShowTitle ? unit : 2.0f * unit);
    fHeaderBox = UUBox(fBox.fLeft, headerTop, fBox.fRight, headerTop + headerHeight);
    fRowY[0] = static_cast<int16_t>(fHeaderBox.fBottom);
    fRowY[5] = static_cast<int16_t>(fBox.fBottom);
    const float rowHeight = static_cast<float>(fBox.fBottom - fHeaderBox.fBottom) / 5.0f;
    for (int i = 1; i <= 4; ++i) fRowY[i] = Trunc16(fRowY[0] + static_cast<int32_t>(i * rowHeight));
}

UUBox CalendarDrawingEngine::WeekdayBox(int32_t column) const {
    const int32_t i = column < 0 ? 0 : column > 6 ? 6 : column;
    // Starts at the title's bottom edge, so the gap is included, unlike the header boxes in
    // DrawTexts.
    return UUBox(fColumnX[i], fTitleBox.fBottom, fColumnX[i + 1], fRowY[0]);
}

UUBox CalendarDrawingEngine::DayBox(int32_t day) const {
    if (fDaysInMonth < 1) return UUBox(0, 0, 0, 0);
    const int32_t d = day < 1 ? 1 : day > fDaysInMonth ? fDaysInMonth : day;
    const int32_t cell = fFirstColumn + d - 1;
    const int32_t column = cell % 7;
    int32_t row = cell / 7;
    const bool lower = row >= 5;
    if (lower) row = 4;
    // True for a fifth-week day with another day a week later. With first column 6 and 31 days,
    // day 23 (cell 28) gets the upper half, day 30 (cell 35) the lower, and day 25 the whole cell.
    const bool upper = d + 7 <= fDaysInMonth && cell >= 28;
    UUBox box(fColumnX[column], fRowY[row], fColumnX[column + 1], fRowY[row + 1]);
    const int32_t half = (box.fBottom - box.fTop) / 2;
    if (lower) {
        box.fTop += half;
    } else if (upper) {
        box.fBottom -= half;
    }
    return box;
}

bool CalendarDrawingEngine::Draw(CalendarDrawingClient& client) {
    return DrawGrid(client) && DrawTexts(client);
}

bool CalendarDrawingEngine::DrawGrid(CalendarDrawingClient& client) {
    const int32_t l = fBox.fLeft, t = fBox.fTop, r = fBox.fRight, b = fBox.fBottom;
    // Right and bottom edges are exclusive, hence the - 1 that keeps the frame inside the box.
    if (!client.DrawLine(l, t, l, b - 1) || !client.DrawLine(l, t, r - 1, t) ||
        !client.DrawLine(r - 1, b - 1, r - 1, t) || !client.DrawLine(r - 1, b - 1, l, b - 1)) {
        return false;
    }
    if (fShowTitle && !client.DrawLine(l, fTitleBox.fBottom, r, fTitleBox.fBottom)) return false;
    if (!client.DrawLine(l, fHeaderBox.fTop, r, fHeaderBox.fTop)) return false;
    for (int i = 0; i <= 4; ++i) {
        if (!client.DrawLine(l, fRowY[i], r, fRowY[i])) return false;
    }
    for (int i = 1; i <= 6; ++i) {
        if (!client.DrawLine(fColumnX[i], fHeaderBox.fTop, fColumnX[i], b)) return false;
    }
    if (fSpill > 0) {
        const int32_t middle = (fRowY[4] + fRowY[5]) / 2;
        // Only the shared cells are split, so the line ends after fSpill columns; the cap at 7
        // keeps the index within fColumnX.
        if (!client.DrawLine(fColumnX[0], middle, fColumnX[fSpill < 7 ? fSpill : 7], middle)) return false;
    }
    return true;
}

bool CalendarDrawingEngine::DrawTexts(CalendarDrawingClient& client) {
    CalendarLocaleData* date = fRule ? nullptr : Date();
    // Another user of the shared date may have moved it since the layout, so it is set again
    // before the title and names are read.
    if (date) (void)date->SetDate(fYear, fMonth, 1);
    if (fShowTitle) {
        std::string title;
        if (fRule) {
            title = fRule->TitleText(fMonth, fYear);
        } else if (date) {
            date->TitleText(title);
        }
        if (!client.DrawText(CalendarDrawingClient::kTitle, fTitleBox, title.c_str())) return false;
    }
    for (int i = 1; i <= 7; ++i) {
        const UUBox box(fColumnX[i - 1], fHeaderBox.fTop, fColumnX[i], fHeaderBox.fBottom);
        const char* name = fRule ? fRule->WeekdayName(i - 1) : date ? date->DayName(i - 1) : "";
        if (!client.DrawText(CalendarDrawingClient::kWeekdayName, box, name)) {
            return false;
        }
    }
    for (int day = 1; day <= fDaysInMonth; ++day) {
        char number[4];
        DayNumberText(day, number);
        if (!client.DrawText(CalendarDrawingClient::kDayNumber, DayBox(day), number)) return false;
    }
    return true;
}

void DayNumberText(int32_t day, char* text) {
    // Clamping to 0..99 bounds the text to two digits and the terminator; 120 becomes "99".
    const int32_t d = day < 0 ? 0 : day > 99 ? 99 : day;
    if (d < 10) {
        text[0] = static_cast<char>('0' + d);
        text[1] = '\0';
    } else {
        text[0] = static_cast<char>('0' + d / 10);
        text[1] = static_cast<char>('0' + d % 10);
        text[2] = '\0';
    }
}
