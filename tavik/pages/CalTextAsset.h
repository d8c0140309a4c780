#pragma once
// Edition Tavik's calendar heading (slot 7): a date, a font choice and a
// palette colour; it draws the month name and year (the order and
// punctuation the edition's strings give, zibs/pages/CalTextAsset.h)
// centred in its box. Diary pages (project kind 21) show the day too, and
// the weekday on a line of its own: above the heading when string 505
// ("Date before Weekday in Diary") begins with "W" or "w", else below it.
//
// The heading looks the same on screen and on paper: the screen drawing
// (DrawFitted) remembers the heading's width in layout units, and the other
// drawings fit the font size until the heading is that wide through their
// mapping (nothing to fit before the first screen drawing).
//
// Next-day flag: on a diary page the flag is set by the constructor, Reset
// and every setter, elsewhere cleared. While it is set, Draw and
// DrawToArtist make the heading for the day after the stored date;
// DrawToArtist then switches the flag (set again only on a diary page), so
// that successive pictures of a diary's two pages show two days. DrawFitted
// always shows the stored date.
//
// Project-file packet (code 15), header: int16 day, int16 month, int16 year,
// int16 colour, the font choice (CalAsset.h); body: the asset part.
// Viewer-file packet (code 15), header: int16 day, month, year and colour,
// then the viewer pictures (PageAssetSupport.h) of the page's calendar
// heading; body: the asset part. Read refuses what CalAsset's Read refuses;
// a short header keeps the defaults of its missing fields (0).
//
// Threads: the stage thread. Ownership: the page owns its assets.

#include "tavik/pages/CalAsset.h"

#include <cstdint>
#include <string>

namespace tavik {

inline constexpr int32_t kDiaryProjectKind = 21;

class CalTextAsset : public Asset {
public:
    static constexpr int32_t kDefaultColor = kCalendarBlack;
    static constexpr int32_t kDiaryColor = 230;
    // Steps the width fitting may take: a face whose widths jump between
    // neighbouring sizes could otherwise keep it going back and forth.
    static constexpr int32_t kMaxFitSteps = 16;

    explicit CalTextAsset(int32_t role = kCalendarTextSlot);
    ~CalTextAsset() override;

    static void Register();
    static std::unique_ptr<BasePacket> Make();

    int32_t Write(UURandomAccessStream& stream) override;
    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) override;
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;

    bool CanRotate() const override { return false; }
    bool CanFlip() const override { return false; }
    bool CanMove() const override { return true; }
    bool CanResize() const override { return true; }
    bool IsEmpty() const override { return false; }
    // Colour 10 (230 on a diary page), today's date, size class 2, no
    // styles, the heading's default face (CalendarNamesText).
    bool Reset() override;
    bool Draw(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping) override;
    bool DrawToArtist(MMArtist& artist, const zibs::CentredBoxMapping& mapping, bool encodedTarget) override;
    bool DrawFitted(MMArtist& artist) override;

    void SetDate(int32_t month, int32_t year, int32_t day);
    // Cut to 127 characters.
    void SetFaceName(const std::string& name);
    // As CalendarFontChoice::Toggle.
    int32_t ToggleStyle(int32_t which);
    void SetSizeClass(int32_t sizeClass);
    void SetColor(int16_t color);

    int16_t Month() const { return fMonth; }
    int16_t Year() const { return fYear; }
    int16_t Day() const { return fDay; }
    int16_t Color() const { return fColor; }
    const CalendarFontChoice& Font() const { return fFont; }
    bool NextDay() const { return fNextDay; }
    // The heading's width in layout units at the last screen drawing; 0
    // before.
    int32_t MeasuredWidth() const { return fMeasuredWidth; }

    // The heading of the stored date, or of the next day.
    std::string HeadingText(bool withDay, bool nextDay) const;
    // The weekday name of the date, or of the next day.
    std::string WeekdayText(bool nextDay) const;

private:
    bool IsDiary() const;
    // The flag a setter leaves: set on a diary page.
    void ResetNextDay() { fNextDay = IsDiary(); }
    // Draws the heading (and weekday line) into the box; fits the font to
    // target (0: no fitting); answers the heading's width.
    int32_t DrawHeading(plat::DrawContext& dc, const zibs::Box& box, int32_t height, int32_t target, bool nextDay);

    int16_t fMonth = 1;
    int16_t fYear = 2000;
    int16_t fDay = 1;
    int16_t fColor = kDefaultColor;
    CalendarFontChoice fFont;
    bool fNextDay = false;
    int32_t fMeasuredWidth = 0;
};

} // namespace tavik
