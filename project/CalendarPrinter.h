#pragma once
// CalendarPrinter: the calendar page client that draws into a surface (the
// screen picture of a calendar asset or a printer page). For each kind of
// text it chooses, once per pass, a font whose cap height fits the boxes, so
// the page scales with its box and the surface's resolution: the title at
// half its strip's height and at most 8/10 of its width, every weekday name
// with one size fitted to the first header cell and the widest name, every
// day number at a third of day 1's cell.
//
// A text that is empty or a box with no room draws nothing and the walk goes
// on, so a title the locale cannot format never costs the day numbers. The
// fitting of a size takes a bounded number of steps and keeps the best size
// it met.
//
// One pass: CalendarDrawingEngine::SetBox, SetMonthYear, Begin, the engine's
// Draw with this printer, End.
//
// Threads: the stage thread. Ownership: the printer owns its three fonts;
// the surface and the font style are the caller's and must outlive the pass.

#include "engine/MMColor.h"
#include "framework/CalendarDrawingEngine.h"

#include <cstdint>
#include <memory>

class CalendarLocaleData;
struct FontInfo;
class MMSurface;
class MMSystemFont;

class CalendarPrinter : public CalendarDrawingClient {
public:
    // Steps the fitting of a cap height may take.
    static constexpr int32_t kMaxFitSteps = 24;

    CalendarPrinter();
    ~CalendarPrinter() override;

    // The calendar date whose weekday names the weekday font must fit (null:
    // the application's).
    void UseCalendarDate(CalendarLocaleData* date) { fDate = date; }

    // Keeps the surface, box, style and colours for a pass; the fonts of the
    // last pass go; lines are two units wide.
    void Begin(MMSurface* surface, const UUBox& box, const FontInfo* style, const MMColor& textColor,
               const MMColor& lineColor);
    // The fonts of the pass go.
    void End();

    bool DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    bool DrawText(int32_t kind, const UUBox& box, const char* text) override;

    // The sizes chosen in this pass (0 until a font of that kind was made).
    int16_t TitleSize() const { return fTitleSize; }
    int16_t WeekdaySize() const { return fWeekdaySize; }
    int16_t DaySize() const { return fDaySize; }
    // Fonts made since construction (the fitting's trial fonts included).
    int32_t FontsMade() const { return fFontsMade; }

    // The size whose cap height comes nearest the target (0 for a target
    // below 1 or when no font can be made).
    int16_t FitCapHeight(int32_t target);
    // The size lowered from `size` until the text is at most `limit` wide;
    // 0 when even size 1 is too wide.
    int16_t ShrinkToWidth(int16_t size, int32_t limit, const char* text);

private:
    std::unique_ptr<MMSystemFont> MakeFont(int32_t size);
    int32_t CapHeightAt(int32_t size);
    MMSystemFont* TitleFont(const UUBox& box, const char* text);
    MMSystemFont* WeekdayFont(const UUBox& box);
    MMSystemFont* DayFont(const UUBox& box);
    void DeleteFonts();

    MMSurface* fSurface = nullptr; // not owned
    UUBox fBox{0, 0, 0, 0};
    const FontInfo* fFontStyle = nullptr; // not owned
    MMColor fTextColor = MMColor::MMColorFromRGB(0, 0, 0);
    MMColor fLineColor = MMColor::MMColorFromRGB(0, 0, 0);
    int16_t fLineWidth = 1;
    std::unique_ptr<MMSystemFont> fTitleFont;
    std::unique_ptr<MMSystemFont> fWeekdayFont;
    std::unique_ptr<MMSystemFont> fDayFont;
    int16_t fTitleSize = 0;
    int16_t fWeekdaySize = 0;
    int16_t fDaySize = 0;
    int32_t fFontsMade = 0;
    CalendarLocaleData* fDate = nullptr; // not owned
};
