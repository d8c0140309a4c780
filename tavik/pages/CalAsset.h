#pragma once
// Edition Tavik's calendars on a page: the month grid (CalAsset, slot 6)
// and what both calendar assets share: the font choice and the drawing of
// a month through the shared calendar engine (framework/
// CalendarDrawingEngine.h), reckoned by the edition's calendar names
// (zibs/pages/CalendarNames.h: weekday names, first day of the week, month
// lengths).
//
// Font choice, stored as 144 bytes: the face name (128 bytes, zero-
// terminated), int32 size class (0 to 4), int32 bold, italic and underline
// flags, read back as stored.
//
// Sizes: the project kind's text sizes of key 2 (the first text slot's)
// give the points of a size class; points x layout units per inch / 72 are
// layout units, mapped vertically through the drawing's mapping. The day
// numbers are drawn at half the size of the asset's size class, the weekday
// names at half the size of class 0; the grid lines are black (palette index
// 10), 15 layout units wide, the texts in the asset's palette colour.
//
// Project-file packet (code 11), header: int16 month, int16 year, int16
// colour (palette index), the font choice; body: the asset part.
// Viewer-file packet (code 11), header: int16 month, int16 year, int16
// colour, then the viewer pictures (PageAssetSupport.h): the page's calendar
// drawn fitted into a picture as large as the design screen shows it, and
// the asset's box at 300 dots per inch filled with index 0 with the
// calendar drawn into it; body: the asset part.
// Read refuses another code, a header that ends inside a field, and a
// damaged asset part; a header shorter than its fields keeps the defaults
// of the missing ones (month and year 0, colour 0, an empty font choice).
//
// Threads: the stage thread. Ownership: the page owns its assets; a
// calendar drawer lives for one drawing and owns its fonts.

#include "framework/CalendarDrawingEngine.h"
#include "platform/DrawContext.h"
#include "platform/Font.h"
#include "tavik/Asset.h"
#include "tavik/engine/MMColorTable.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tavik {

inline constexpr int32_t kCalendarSlot = 6;
inline constexpr int32_t kCalendarTextSlot = 7;
// The key of the kind table's text sizes that calendars read.
inline constexpr int32_t kCalendarSizeKey = 2;
inline constexpr int32_t kCalendarBlack = 10;

struct CalendarFontChoice {
    static constexpr int32_t kFaceBytes = 128;
    static constexpr int32_t kStreamBytes = 144;
    static constexpr int32_t kMaxFaceCharacters = 127;

    char face[kFaceBytes] = {};
    int32_t sizeClass = 2;
    int32_t bold = 0;
    int32_t italic = 0;
    int32_t underline = 0;

    // Cut to 127 characters.
    void SetFace(const std::string& name);
    std::string Face() const;
    // 0 clears the three flags (answers 0); 1, 2, 3 switch bold, italic or
    // underline between 0 and 1 and answer the new value; others change
    // nothing and answer 0.
    int32_t Toggle(int32_t which);
    void Write(UURandomAccessStream& stream) const;
    // From the header of the chunk being read; false when the header ends
    // inside the choice (the choice keeps its values then).
    bool Read(UUChunkReader& chunk);
    // A platform font description of the choice at a character height.
    plat::FontDescription Description(int32_t height, int32_t angle) const;
};

// The calendar names leaf: the row of tag 0 references the string leaf of
// the calendar's default face, tag 1 the heading's, tags 2 to 20 the names
// of the months from January and of the weekdays from Sunday.
inline constexpr int32_t kCalendarNamesLeaf = 443;
inline constexpr int16_t kCalendarNamesLeafKind = 21;
inline constexpr int16_t kCalendarFaceTag = 0;
inline constexpr int16_t kHeadingFaceTag = 1;
// The text that the calendar names leaf's row of the tag names (for tags 0
// and 1 a default face); empty when the leaf or its string is missing.
std::string CalendarNamesText(int16_t tag);
// Fills the program's calendar names (zibs::TheCalendarNames: the month and
// weekday names, the default faces, the first day of the week) from the
// names leaf of the script file; names the leaf lacks are empty.
void loadCalendarNames();

// The size in layout units of a calendar text of the size class.
int32_t CalendarTextUnits(const Asset& asset, int32_t sizeClass);
// A colour of the palette as a drawing context takes it: the index itself
// on an 8-bit picture, the colour table's colour elsewhere.
plat::ColourValue CalendarColour(plat::DrawContext& dc, int32_t index);

// Draws one month into a drawing context: lines and texts of the engine.
class CalendarContextDrawer final : public CalendarDrawingClient {
public:
    // box in device units; sizes are character heights (below 1: 1).
    CalendarContextDrawer(plat::DrawContext& dc, const zibs::Box& box, int16_t month, int16_t year,
                          const CalendarFontChoice& font, int32_t daySize, int32_t weekdaySize, int32_t lineWidth,
                          int32_t colour);
    ~CalendarContextDrawer() override;

    void Draw();
    bool DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    bool DrawText(int32_t kind, const UUBox& box, const char* text) override;

    const CalendarDrawingEngine& Engine() const { return fEngine; }

private:
    plat::DrawContext& fDC;
    CalendarDrawingEngine fEngine;
    std::unique_ptr<plat::Font> fDayFont;
    std::unique_ptr<plat::Font> fWeekdayFont;
    int32_t fLineWidth;
    int32_t fColour;
};

class CalAsset : public Asset {
public:
    static constexpr int32_t kDefaultColor = kCalendarBlack;
    // Grid line width in thousandths of an inch (the page units of the
    // kinds that measure in thousandths), converted by the kind's units per
    // inch, so that a page measured in hundredths gets as thin a line.
    static constexpr int32_t kLineWidth = 15;

    explicit CalAsset(int32_t role = kCalendarSlot);
    ~CalAsset() override;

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
    // Colour 10, this month of this year, size class 2, no styles, the
    // calendar's default face (CalendarNamesText).
    bool Reset() override;
    bool Draw(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping) override;
    bool DrawToArtist(MMArtist& artist, const zibs::CentredBoxMapping& mapping, bool encodedTarget) override;
    bool DrawFitted(MMArtist& artist) override;

    // The month and year; a calendar has no use for the day.
    void SetDate(int32_t day, int32_t month, int32_t year);
    // Cut to 127 characters; nothing for an empty name.
    void SetFaceName(const std::string& name);
    void SetSizeClass(int32_t sizeClass) { fFont.sizeClass = sizeClass; }
    void ToggleStyle(int32_t which) { fFont.Toggle(which); }
    void SetColor(int16_t color) { fColor = color; }
    int16_t Color() const { return fColor; }
    const CalendarFontChoice& Font() const { return fFont; }
    int16_t Month() const { return fMonth; }
    int16_t Year() const { return fYear; }

private:
    void DrawInto(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping);

    int16_t fMonth = 1;
    int16_t fYear = 2000;
    int16_t fColor = kDefaultColor;
    CalendarFontChoice fFont;
};

} // namespace tavik
