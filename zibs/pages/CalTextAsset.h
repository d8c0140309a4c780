#pragma once
// The heading of a calendar page (slot 9): a date, a font and a colour; it
// draws the month name and year, in the order the edition's strings give,
// centred in its box. The heading looks the same on screen and on paper:
// the screen drawing remembers the heading's width in page units, and the
// printed heading's font size is adjusted until its width matches that.
//
// Project-file packet (code 15), header: int16 day, int16 month, int16
// year; the colour as 4 bytes (blue, green, red, spare); the font's 144-byte
// stream form; body: the base-asset packet.
//
// Viewer-file packet (code 15): header int16 day, month, year, the red,
// green and blue bytes and the two viewer pictures (ViewerPictures.h) of the
// page's first heading (this one when the page has none): drawn fitted as
// large as the design screen shows it, and at 300 dots per inch on white;
// body: the base-asset packet. Writing leaves the width the screen measured
// as it was, so e-mailing does not change how the heading prints.
//
// Threads: the stage thread.
// Ownership: the page owns the asset.

#include "engine/MMColor.h"
#include "zibs/pages/Asset.h"
#include "zibs/text/FontList.h"

#include <cstdint>
#include <memory>
#include <string>

class MMSystemFont;

namespace zibs {

// The switches of the edition's strings that shape a heading.
struct CalendarHeadingRules {
    // 'm' month first, 'd' day first, 'y' year first (string 501).
    char order = 'm';
    // The month name starts with a small letter when the day is shown
    // (string 503 "L").
    bool smallMonthInDiary = false;
    // No comma between month and year (string 504 "N").
    bool noCommaBeforeYear = false;
    // After the day part, when 504 allows no comma: ',' a comma, '.' a
    // full stop, 0 nothing (string 506).
    char diaryPunctuation = ',';
    // After the day number (string 507; " " when missing or empty).
    std::string daySeparator = " ";

    // The switches from the program's strings 501 and 503 to 507.
    static CalendarHeadingRules FromStrings();
};

// The heading text of a date: month name from the program's calendar names.
std::string FormatHeading(int32_t day, int32_t month, int32_t year, bool withDay, const CalendarHeadingRules& rules);

class CalTextAsset : public Asset {
public:
    static constexpr int32_t kDefaultKind = 9;
    static constexpr int32_t kMaxFaceCharacters = 127;
    // Dots per inch of the printed picture in the viewer file.
    static constexpr int32_t kViewerResolution = 300;

    explicit CalTextAsset(int32_t kind = kDefaultKind);
    ~CalTextAsset() override;

    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) override;
    int32_t Write(UURandomAccessStream& stream) override;
    // Reads the header fields first: on a packet of another code the fields
    // stay, the packet is passed over and the answer is false.
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;
    bool IsEmpty() const override { return false; }
    // Black, today's date, size class 2, no styles, the default face.
    bool Reset() override;
    bool Draw(plat::DrawContext& dc, const CentredBoxMapping& mapping) override;
    bool DrawToSurface(MMSurface& surface, const CentredBoxMapping& mapping, int32_t flag) override;
    // The screen drawing: also remembers the heading's width.
    bool DrawFitted(MMSurface& surface) override;

    // Each setter clears the next-day flag.
    void SetDate(int32_t month, int32_t year, int32_t day);
    void GetDate(int32_t& month, int32_t& year, int32_t& day) const;
    // Cut to 127 characters.
    void SetFaceName(const std::string& name);
    // 0 clears bold, italic and underline (answers false); 1, 2, 3 toggle
    // one and answer its new value; others change nothing (false).
    bool ToggleStyle(int32_t which);
    void SetSizeClass(int32_t sizeClass);
    void SetColor(const MMRGB& color);
    // The heading is made for the day after the stored date while set.
    void SetNextDay(bool nextDay) { fNextDay = nextDay; }
    bool NextDay() const { return fNextDay; }

    int16_t Month() const { return fMonth; }
    int16_t Year() const { return fYear; }
    int16_t Day() const { return fDay; }
    const MMRGB& Color() const { return fColor; }
    const FontDescription& Font() const { return fFont; }
    // The heading's width in page units at the last screen drawing; 0
    // before.
    int32_t MeasuredWidth() const { return fMeasuredWidth; }

    // 'd' day first, 'y' year first, 'm' month first (string 501).
    static char DateOrder();
    // The heading of the asset's date (the next day while the flag is set),
    // with or without the day.
    std::string HeadingText(bool withDay) const;

    // The size whose text width comes nearest the target, from size; the
    // surface has no font selected before or after.
    int32_t FitFontToWidth(MMSurface& surface, const std::string& text, int32_t size, int32_t target) const;

private:
    // The font height of the size class in device units of the mapping.
    int32_t FontHeight(const CentredBoxMapping& mapping) const;
    std::unique_ptr<MMSystemFont> MakeFont(int32_t height) const;
    // Draws the heading fitted to the remembered width; clears the flag.
    bool DrawPrinted(MMSurface& surface, const CentredBoxMapping& mapping);

    int16_t fMonth = 1;
    int16_t fYear = 2000;
    int16_t fDay = 1;
    FontDescription fFont;
    MMRGB fColor{};
    bool fNextDay = false;
    int32_t fMeasuredWidth = 0;
};

} // namespace zibs
