#pragma once
// The month grid of a calendar page (slot 8), under its heading
// (CalTextAsset.h): a month and year, a font and the colour of the weekday
// names and day numbers. It draws the month with the shared calendar engine
// (framework/CalendarDrawingEngine.h), reckoned by the edition's calendar
// names (CalendarNames.h), through a CalendarPrinter made for one drawing.
// The day numbers take the face layout's text size of the asset's size
// class, the weekday names always that of class 0, both in points turned
// into page units and then through the page mapping, so the grid scales
// with the page on screen and on paper. The grid lines are always black.
//
// Project-file packet (code 11), header: int16 month, int16 year, the
// colour as one int32 (blue in the low byte, then green, red, the spare
// byte), the font's 144-byte stream form; body: the base-asset packet.
//
// Viewer-file packet (code 11): header int16 month, int16 year, the red,
// green and blue bytes and the two viewer pictures (ViewerPictures.h): the
// grid drawn as large as the design screen shows it, and at 150 dots per
// inch on white under a black rule 4 pixels wide along its top edge; body:
// the base-asset packet.
//
// Threads: the stage thread.
// Ownership: the page owns the asset; a printer lives for one drawing and
// owns its fonts and its engine.

#include "engine/MMColor.h"
#include "framework/CalendarDrawingEngine.h"
#include "zibs/pages/Asset.h"
#include "zibs/text/FontList.h"

#include <cstdint>
#include <memory>
#include <string>

class MMSystemFont;

namespace zibs {

class CalendarPrinter : public CalendarDrawingClient {
public:
    // Steps the fitting of a font's ascent may take.
    static constexpr int32_t kMaxFitSteps = 16;

    // Keeps the values (both sizes halved: the target ascents), lays the
    // month out in the box (device units) by the rule.
    CalendarPrinter(const Box& box, int16_t month, int16_t year, int32_t daySize, int32_t weekdaySize,
                    const FontDescription& font, const MMRGB& color, int32_t lineWidth, const CalendarMonthRule* rule);
    ~CalendarPrinter() override;
    CalendarPrinter(const CalendarPrinter&) = delete;
    CalendarPrinter& operator=(const CalendarPrinter&) = delete;

    // Walks the month into the surface; the fonts made go afterwards.
    void Print(MMSurface& surface);

    bool DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    // A text that is empty or cannot get a font is skipped; the walk goes on.
    bool DrawText(int32_t kind, const UUBox& box, const char* text) override;

    // A font of the description whose ascent comes within 3 of the target
    // (the nearest found in a bounded search); null for a target below 1 or
    // when no font can be made.
    std::unique_ptr<MMSystemFont> FitFont(int32_t target);

    const CalendarDrawingEngine& Engine() const { return fEngine; }
    int32_t DaySize() const { return fDaySize; }
    int32_t WeekdaySize() const { return fWeekdaySize; }
    int32_t LineWidth() const { return fLineWidth; }
    // The heights of the fonts fitted in the last Print (0 none).
    int32_t DayFontHeight() const { return fDayFontHeight; }
    int32_t WeekdayFontHeight() const { return fWeekdayFontHeight; }

private:
    MMSurface* fSurface = nullptr; // not owned; set during Print
    CalendarDrawingEngine fEngine;
    Box fBox;
    int32_t fLineWidth;
    std::unique_ptr<MMSystemFont> fWeekdayFont;
    std::unique_ptr<MMSystemFont> fDayFont;
    FontDescription fFont;
    MMRGB fColor;
    int32_t fDaySize;
    int32_t fWeekdaySize;
    int32_t fDayFontHeight = 0;
    int32_t fWeekdayFontHeight = 0;
    int32_t fLastFitHeight = 0;
};

class CalAsset : public Asset {
public:
    static constexpr int32_t kDefaultKind = 8;
    static constexpr int32_t kMaxFaceCharacters = 127;
    // Grid line width in page units.
    static constexpr int32_t kLineWidth = 15;
    // Dots per inch of the printed picture in the viewer file.
    static constexpr int32_t kViewerResolution = 150;

    explicit CalAsset(int32_t kind = kDefaultKind);
    ~CalAsset() override;

    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) override;
    int32_t Write(UURandomAccessStream& stream) override;
    // On a packet of another code, a header too short or a stream error the
    // fields stay, the packet is passed over and the answer is false.
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;
    bool IsEmpty() const override { return false; }
    // Black, this month of this year, size class 2, no styles, the
    // calendar's default face.
    bool Reset() override;
    bool Draw(plat::DrawContext& dc, const CentredBoxMapping& mapping) override;
    bool DrawToSurface(MMSurface& surface, const CentredBoxMapping& mapping, int32_t flag) override;
    bool DrawFitted(MMSurface& surface) override;

    // The month and year; the calendar has no use for the day.
    void SetDate(int32_t day, int32_t month, int32_t year);
    // Cut to 127 characters; nothing for an empty name.
    void SetFaceName(const std::string& name);
    void SetSizeClass(int32_t sizeClass);
    // 0 clears bold, italic and underline; 1, 2, 3 toggle one; other
    // values change nothing.
    void ToggleStyle(int32_t which);
    void SetColor(const MMRGB& color) { fColor = color; }
    const MMRGB& Color() const { return fColor; }
    const FontDescription& Font() const { return fFont; }
    int16_t Month() const { return fMonth; }
    int16_t Year() const { return fYear; }

    // The printer a drawing through the mapping makes (its sizes in device
    // units).
    std::unique_ptr<CalendarPrinter> MakePrinter(const CentredBoxMapping& mapping) const;

private:
    int16_t fMonth = 1;
    int16_t fYear = 2000;
    FontDescription fFont;
    MMRGB fColor{};
};

struct ViewerPictureDrawing;

// The viewer packet of a calendar or its heading: the date values, the
// colour's red, green and blue bytes and the two pictures drawn as the
// drawing says, then the asset's base-asset packet; its total length.
int32_t WriteCalendarViewerPacket(UURandomAccessStream& stream, int32_t code, const int16_t* date, int32_t count,
                                  const MMRGB& color, Asset& asset, const ViewerPictureDrawing& drawing);
// Whether the header of the packet being read still holds the bytes.
bool HeaderHolds(const UUChunkReader& chunk, int32_t bytes);

} // namespace zibs
