/*
 * Draws the lines and texts of a calendar page onto a surface, sizing its fonts by measurement
 * instead of using fixed sizes. Begin stores the targets of a pass, the drawing calls then use
 * them, and End drops the fonts. The first title, weekday name or day number of a pass makes the
 * font for its kind from the box it arrives with, and later texts of that kind reuse it. Sizes are
 * found by making trial fonts and measuring them on the surface, so Begin has to come before
 * drawing.
 */
#include "project/CalendarPrinter.h"

#include "engine/CalendarLocaleData.h"
#include "engine/FontInfo.h"
#include "engine/MMFont.h"
#include "engine/MMSurface.h"

#include <cstdlib>

CalendarPrinter::CalendarPrinter() = default;

CalendarPrinter::~CalendarPrinter() { DeleteFonts(); }

void CalendarPrinter::Begin(MMSurface* surface, const UUBox& box, const FontInfo* style, const MMColor& textColor,
                            const MMColor& lineColor) {
    fSurface = surface;
    fBox = box;
    fFontStyle = style;
    fTextColor = textColor;
    fLineColor = lineColor;
    // The cached fonts fit the boxes, style and surface of the last pass; if they stayed, DrawText
    // would reuse them here at the wrong size.
    DeleteFonts();
    fLineWidth = 2;
}

void CalendarPrinter::End() { DeleteFonts(); }

void CalendarPrinter::DeleteFonts() {
    fTitleFont.reset();
    fWeekdayFont.reset();
    fDayFont.reset();
    // The sizes go with the fonts, so TitleSize, WeekdaySize and DaySize have to be read before
    // End.
    fTitleSize = 0;
    fWeekdaySize = 0;
    fDaySize = 0;
}

bool CalendarPrinter::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (fSurface) fSurface->DrawLine(x1, y1, x2, y2, fLineColor, fLineWidth);
    return true;
}

bool CalendarPrinter::DrawText(int32_t kind, const UUBox& box, const char* text) {
    // Nothing to draw here is no reason to stop the page: the texts after
    // it (the day numbers above all) still go.
    if (!fSurface || text == nullptr || text[0] == '\0' || box.fRight <= box.fLeft || box.fBottom <= box.fTop) {
        return true;
    }
    MMSystemFont* font = kind == kTitle         ? TitleFont(box, text)
                         : kind == kWeekdayName ? WeekdayFont(box)
                                                : DayFont(box);
    if (!font) return true;
    // Width and cap height are measured with the font set on the surface, so this comes before
    // both.
    fSurface->SetFont(font);
    const int32_t width = fSurface->TextWidth(text);
    const int32_t cap = fSurface->FontCapHeight();
    const int32_t boxWidth = box.fRight - box.fLeft;
    const int32_t boxHeight = box.fBottom - box.fTop;
    if (kind == kDayNumber) {
        // Day numbers sit in the upper left corner: a cell 60 wide gives a pad of 6, and narrow
        // cells still get 1.
        const int32_t pad = boxWidth / 10 > 1 ? boxWidth / 10 : 1;
        fSurface->MoveTo(box.fLeft + pad, box.fTop + pad + cap);
    } else {
        // Centres by cap height: with a box 100 high and a cap of 40 the pen goes 70 below the
        // top, leaving 30 above and below the capitals.
        fSurface->MoveTo(box.fLeft + (boxWidth - width) / 2, box.fTop + (boxHeight + cap) / 2);
    }
    fSurface->DrawText(fTextColor, text);
    fSurface->ReleaseFont();
    return true;
}

std::unique_ptr<MMSystemFont> CalendarPrinter::MakeFont(int32_t size) {
    if (size <= 0 || !fFontStyle) return nullptr;
    ++fFontsMade;
    return std::make_unique<MMSystemFont>(fFontStyle->fFace, size,
                                          fFontStyle->fBold ? MMSystemFont::kWeightBold : MMSystemFont::kWeightNormal,
                                          fFontStyle->fItalic != 0, fFontStyle->fUnderline != 0);
}

// Answers 0 without a font or surface, which FitCapHeight takes as the sign to stop.
int32_t CalendarPrinter::CapHeightAt(int32_t size) {
    std::unique_ptr<MMSystemFont> font = MakeFont(size);
    if (!font || !fSurface) return 0;
    fSurface->SetFont(font.get());
    const int32_t cap = fSurface->FontCapHeight();
    fSurface->ReleaseFont();
    return cap;
}

int16_t CalendarPrinter::FitCapHeight(int32_t target) {
    if (target < 1) return 0;
    // Half steps towards the target; a face whose cap height jumps between
    // neighbouring sizes may never come within reach, so the search is
    // bounded and answers the nearest size it met.
    const int32_t limit = target > INT16_MAX ? INT16_MAX : target;
    int32_t size = limit;
    int32_t step = 0;
    int32_t best = 0;
    int32_t bestMiss = INT32_MAX;
    for (int32_t i = 0; i < kMaxFitSteps; ++i) {
        // The first step is 0, so the target itself is the first size tried. With a target of 30
        // and a face whose caps are 7/10 of its size, the sizes run 30, 34, 37, 39 with caps of
        // about 21, 24, 26, 27, and the last is within reach.
        size += step / 2;
        if (size < 1) size = 1;
        if (size > INT16_MAX) size = INT16_MAX;
        const int32_t cap = CapHeightAt(size);
        if (cap < 1) break;
        step = target - cap;
        if (std::abs(step) < bestMiss) {
            bestMiss = std::abs(step);
            best = size;
        }
        if (std::abs(step) <= 3) break;
    }
    return static_cast<int16_t>(best);
}

// Lowers the size by one and measures again until the text fits. Without a surface or font style
// nothing can be measured and the size comes back unchanged.
int16_t CalendarPrinter::ShrinkToWidth(int16_t size, int32_t limit, const char* text) {
    if (size <= 0 || !fSurface) return size;
    int32_t current = size;
    std::unique_ptr<MMSystemFont> font = MakeFont(current);
    while (current > 0 && font) {
        fSurface->SetFont(font.get());
        const int32_t width = fSurface->TextWidth(text);
        fSurface->ReleaseFont();
        if (width <= limit) break;
        --current;
        font = current > 0 ? MakeFont(current) : nullptr;
    }
    return static_cast<int16_t>(current > 0 ? current : 0);
}

// The box and text count only when the font is made. A strip 60 high and 200 wide asks for a cap
// height of 30 and a text at most 160 wide.
MMSystemFont* CalendarPrinter::TitleFont(const UUBox& box, const char* text) {
    if (fTitleFont) return fTitleFont.get();
    const int32_t target = (box.fBottom - box.fTop) / 2;
    if (target < 1) return nullptr;
    int16_t size = FitCapHeight(target);
    if (size < 1) return nullptr;
    size = ShrinkToWidth(size, (box.fRight - box.fLeft) * 8 / 10, text);
    if (size < 1) return nullptr;
    fTitleFont = MakeFont(size);
    fTitleSize = size;
    return fTitleFont.get();
}

MMSystemFont* CalendarPrinter::WeekdayFont(const UUBox& box) {
    if (fWeekdayFont) return fWeekdayFont.get();
    const int32_t target = (box.fBottom - box.fTop) / 2;
    if (target < 1) return nullptr;
    int16_t size = FitCapHeight(target);
    CalendarLocaleData* date = fDate ? fDate : ProgramCalendarDate();
    const int32_t limit = (box.fRight - box.fLeft) * 8 / 10;
    // Each name starts from the size the names before it left, so the final size fits them all;
    // without a calendar date the height alone decides.
    for (int32_t i = 0; date && i < CalendarLocaleData::kWeekdays && size >= 1; ++i) {
        const char* name = date->DayName(i);
        if (name[0] != '\0') size = ShrinkToWidth(size, limit, name);
    }
    if (size < 1) return nullptr;
    fWeekdayFont = MakeFont(size);
    fWeekdaySize = size;
    return fWeekdayFont.get();
}

// Width is not tested here: a first cell 90 high gives a cap height of 30, however narrow it is.
MMSystemFont* CalendarPrinter::DayFont(const UUBox& box) {
    if (fDayFont) return fDayFont.get();
    const int32_t target = (box.fBottom - box.fTop) / 3;
    if (target < 1) return nullptr;
    const int16_t size = FitCapHeight(target);
    if (size < 1) return nullptr;
    fDayFont = MakeFont(size);
    fDaySize = size;
    return fDayFont.get();
}
