#pragma once
// CalAsset: a calendar on a project page (asset kind 2): one month page
// drawn into the asset's box by the calendar drawing engine and printer
// (CalendarDrawingEngine.h, CalendarPrinter.h), with a title, in one font
// style and three colours (text, grid lines, background). Calendars are
// always drawn upright: the asset's rotation and flips are not applied.
//
// A new calendar shows the current month and year, black on white, its font
// the face of text kFaceText of the edition text table. One read from a
// project file keeps its saved month, year, font and colours. One built
// from a ready-made design starts on the current month and is stepped by the
// design's month offset (its own month, not the application's shared
// calendar date), and takes the design's font and text colour.
//
// Project-file record (after the common fields): the font's stream form,
// text, line and background colours (an int32 each, blue in the low byte),
// month and year (an int16 each).
//
// Threads: the stage thread only. Ownership: the pane owns the asset; the
// asset owns its engine and printer; the calendar date is the
// application's (or the one a test gives).

#include "engine/FontInfo.h"
#include "engine/MMColor.h"
#include "project/Asset.h"
#include "framework/CalendarDrawingEngine.h"
#include "project/CalendarPrinter.h"

#include <cstdint>
#include <memory>
#include <string>

class CalendarLocaleData;
class UURandomAccessStream;

class CalAsset : public Asset {
public:
    // The edition text that names the face of new calendars.
    static constexpr uint32_t kFaceText = 104;
    static constexpr const char* kDefaultFace = "Arial";
    static constexpr int16_t kDefaultSize = 10;
    // The last month in which a new wall calendar starts with this year's
    // January; later, it starts with the coming January.
    static constexpr int16_t kLastMonthOfTheYearsCalendar = 11;

    // The current month; date null: the program's calendar date
    // (ProgramCalendarDate).
    CalAsset(ProjectPane& pane, const AssetFields& fields, CalendarLocaleData* date = nullptr);
    ~CalAsset() override;

    int16_t Month() const { return fMonth; }
    int16_t Year() const { return fYear; }
    const FontInfo& Font() const { return fFont; }
    const MMRGB& TextColor() const { return fTextColor; }
    const MMRGB& LineColor() const { return fLineColor; }
    const MMRGB& BackgroundColor() const { return fBackgroundColor; }

    // Store the value and invalidate the asset; no limits are applied.
    void SetMonth(int16_t month);
    void SetYear(int16_t year);
    void SetTextColor(const MMRGB& colour);
    // Face, size, bold, italic and underline.
    void SetFont(const FontInfo& font);

    // The locale's full name of the month; the year in decimal.
    void MonthText(std::string& result) const;
    void YearText(std::string& result) const;

    // Moves the calendar's own month by a number of months, the year
    // following; a step that leaves the years the calendar reckons with
    // stops there.
    void StepMonths(int32_t offset);
    // Sets the calendar to the first month of a new wall calendar: January
    // of the current year, or of the coming year from December on (a
    // calendar made in December is for the year ahead). A ready-made's
    // month offset counts from there, so that its sheet for January, with
    // January's picture, shows January.
    void SetToFirstMonth();
    // How many months the calendar's month lies after that first month.
    int32_t MonthsFromFirstMonth() const;

    bool WriteBinary(UUWriter& stream) const override;
    // The ready-made text: the calendar's text style (its face, bold, italic,
    // underline and colour; size 0, left justified), and after the common
    // lines its style's name and its own month offset from the first month
    // (MonthsFromFirstMonth).
    bool WriteStyleDeclarations(UUWriter& stream, const char* namePrefix) const override;
    bool WriteTextDump(UUWriter& stream, const char* namePrefix) const override;
    // Fills the box with the background, then the month page.
    void Draw(MMSurface& surface, const UUBox& box, int32_t extraRotation) const override;
    // Font, colours, month and year from a project-file record; false at
    // the first field that cannot be read.
    bool ReadExtra(UURandomAccessStream& stream);

private:
    CalendarLocaleData* Date() const;

    FontInfo fFont;
    MMRGB fTextColor = MMRGB::MMRGBFromValues(0, 0, 0);
    MMRGB fLineColor = MMRGB::MMRGBFromValues(0, 0, 0);
    MMRGB fBackgroundColor = MMRGB::MMRGBFromValues(255, 255, 255);
    int16_t fMonth = 1;
    int16_t fYear = 0;
    CalendarLocaleData* fDate; // not owned
    // Drawing changes the layout and the printer's fonts, never the asset.
    mutable std::unique_ptr<CalendarDrawingEngine> fEngine;
    mutable std::unique_ptr<CalendarPrinter> fPrinter;
};

// Puts the calendar's makers into the asset factory (project files,
// ready-made rows, pickers).
bool RegisterCalendarAssetKind();
