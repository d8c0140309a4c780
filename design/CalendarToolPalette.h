#pragma once
// CalendarToolPalette: the tool palette of a calendar asset (CalAsset,
// table 13). A text-based palette (TextPalette.h): its style controls set
// the calendar's face, bold, italic, underline and text colour; for a
// stylable calendar (flags bit 0) it adds month and year controls: a "down"
// and an "up" button each and a text between them showing the calendar's
// month name or year.
//
// The month steps round within the year (up on December gives January of
// the same year); the year steps without limits (the drawing shows the last
// month it can set for a year out of its range).
//
// Every user action takes one undo snapshot (the undo hook runs once), then
// changes the calendar; the calendar's actions play no sound.
//
// Row 0 of table 13, beyond the text-based palette's columns (16-bit
// resource ids): 32 the month controls' table, 34 the year controls' table.
// Row 0 of a controls' table: 0 and 2 the descriptions of the "down" and
// "up" buttons (ToolTippedButton.h), 4 the text's anchor (two int16, palette
// coordinates; the anchor lies on the baseline at the middle of the text),
// 12 the text's layer (int16). A missing table gives no controls.
//
// Threads: the stage thread only.
// Ownership: as the text-based palette; the palette owns its font from
// entering to leaving; the buttons and the two text molecules are
// molecules of the palette scene (Leave deletes them).

#include "design/TextPalette.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class CalAsset;
class MMPointTextVisual;
class MMSystemFont;

class CalendarToolPalette : public TextBasedToolPalette {
public:
    static constexpr int32_t kTableId = 13;
    static constexpr int32_t kMonthControlsColumn = 32;
    static constexpr int32_t kYearControlsColumn = 34;
    // Row 0 of a controls' table.
    static constexpr int32_t kDownColumn = 0;
    static constexpr int32_t kUpColumn = 2;
    static constexpr int32_t kAnchorColumn = 4;
    static constexpr int32_t kLayerColumn = 12;
    // The labels' font: the face of the edition text naming the calendars'
    // face, at this size and weight.
    static constexpr int32_t kLabelSize = 14;
    static constexpr int32_t kLabelWeight = 400;

    CalendarToolPalette(ToolTipManagerBase* manager, AssetVisual* visual);
    ~CalendarToolPalette() override;

    // The text-based palette's; then for a stylable calendar the labels'
    // font, the month and year controls, and the style controls set from
    // the calendar's font and text colour.
    void Enter() override;
    // As the base; then the labels' font goes.
    void Leave() override;

    // The palette's asset as a calendar; null for another kind or once the
    // asset is gone.
    CalAsset* Calendar() const;

    // "month down cmd" / "month up cmd": the month by d, round within the
    // year.
    void StepMonth(short d);
    // "year down cmd" / "year up cmd": the year by d, without limits.
    void StepYear(short d);

    // The texts shown (null without the controls).
    MMPointTextVisual* MonthTextVisual() const { return fMonthText; }
    MMPointTextVisual* YearTextVisual() const { return fYearText; }

protected:
    // Each takes one undo snapshot, then gives the calendar the style's
    // font (flags and face) or text colour.
    void StyleFlagsChanged() override;
    void ColorChanged() override;
    void FaceChanged() override;

private:
    void MakePaletteFont();
    // The month's and the year's down and up buttons and their text.
    void BuildMonthControls();
    void BuildYearControls();
    // The two buttons and the text of the controls' table at the column;
    // the text is returned (null without the table).
    MMPointTextVisual* BuildControls(int32_t column, const char* downName, const char* upName,
                                     void (CalendarToolPalette::*step)(short));
    void ApplyFont();
    // The month and year texts from the calendar.
    void ShowDate();

    UUOwned<MMSystemFont> fPaletteFont;
    MMPointTextVisual* fMonthText = nullptr; // visuals of the scene's molecules
    MMPointTextVisual* fYearText = nullptr;
};
