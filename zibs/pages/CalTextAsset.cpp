/*
 * Composes the heading of a calendar from a date and a set of wording rules, draws it centred in
 * its box and stores it in packets. DrawFitted, the screen's way, records the width the text took
 * in page units; DrawPrinted later searches for a font size that gives the same width on its own
 * surface. Both read the text first and then clear fNextDay, so the shift to the following day
 * lasts for one drawing. Viewer pictures are made with DrawFitted too, and the recorded width is
 * put back afterwards.
 */
#include "zibs/pages/CalTextAsset.h"

#include "engine/MMFont.h"
#include "engine/MMSurface.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/ScriptText.h"
#include "zibs/pages/CalAsset.h"
#include "zibs/pages/CalendarNames.h"
#include "zibs/pages/PageDrawing.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/ViewerPictures.h"

#include <cctype>
#include <cstdlib>

namespace zibs {

namespace {

// Of these strings only the first character counts, in either case, except for the day separator,
// which is used whole.
constexpr int32_t kDateOrderString = 501;
constexpr int32_t kSmallMonthString = 503;
constexpr int32_t kNoCommaString = 504;
constexpr int32_t kDiaryCommaString = 506;
constexpr int32_t kDaySeparatorString = 507;
// Steps the width fitting may take: a face whose widths jump between
// neighbouring sizes could otherwise keep it going back and forth.
constexpr int32_t kMaxFitSteps = 16;
// Three shorts, four colour bytes and the font: 154 bytes with a font of 144. It must follow any
// change to the header in Write and Read.
constexpr int32_t kHeaderBytes = 3 * 2 + 4 + FontDescription::kStreamBytes;

// Callers compare the result with a few letters, and any other character selects their default.
char FirstCharacter(int32_t id) {
    char text[8];
    LoadStringToBuffer(id, text, sizeof text);
    return text[0];
}

MMColor ColorOf(const MMRGB& rgb) { return MMColor::MMColorFromRGB(rgb.fRed, rgb.fGreen, rgb.fBlue); }

// Width of the text in a new font of the height; 0 when no font can be made.
int32_t MeasureAt(MMSurface& surface, const FontDescription& font, int32_t height, const std::string& text) {
    // The font lives only for this measurement, so it is taken off the surface before it is
    // destroyed on return. FitFontToWidth relies on the 0 to tell that a size cannot be used.
    std::unique_ptr<MMSystemFont> made = MakeScreenFont(static_cast<int16_t>(height), &font);
    if (made == nullptr) return 0;
    surface.SetFont(made.get());
    const int32_t width = surface.TextWidth(text.c_str());
    surface.ReleaseFont();
    return width;
}

// Draws the text centred across the box, its baseline half the text's
// height below the box's middle.
int32_t DrawCentred(MMSurface& surface, MMFont* font, const Box& box, const std::string& text, const MMRGB& color) {
    surface.SetFont(font);
    const int32_t width = surface.TextWidth(text.c_str());
    const int32_t height = surface.FontAscent() + surface.FontDescent();
    // In a box 100 high, an ascent of 30 and a descent of 10 put the baseline 70 below the top. A
    // text wider than the box gets a negative offset and sticks out on both sides alike.
    surface.MoveTo(box.fLeft + (box.Width() - width) / 2, box.fTop + (box.Height() + height) / 2);
    surface.DrawText(ColorOf(color), text.c_str());
    surface.ReleaseFont();
    return width;
}

} // namespace

// --- Heading text -------------------------------------------------------------

CalendarHeadingRules CalendarHeadingRules::FromStrings() {
    CalendarHeadingRules rules;
    rules.order = CalTextAsset::DateOrder();
    const char small = FirstCharacter(kSmallMonthString);
    rules.smallMonthInDiary = small == 'L' || small == 'l';
    const char noComma = FirstCharacter(kNoCommaString);
    rules.noCommaBeforeYear = noComma == 'N' || noComma == 'n';
    const char diary = FirstCharacter(kDiaryCommaString);
    // N means no punctuation, P a full stop and anything else a comma. FormatHeading looks at this
    // only for headings with a day, and only when the comma before the year is switched off.
    rules.diaryPunctuation = diary == 'N' || diary == 'n' ? '\0' : diary == 'P' || diary == 'p' ? '.' : ',';
    char separator[32];
    LoadStringToBuffer(kDaySeparatorString, separator, sizeof separator);
    // An empty string becomes a blank, so the day-first order never runs the day and the month
    // name together.
    rules.daySeparator = separator[0] != '\0' ? separator : " ";
    return rules;
}

// With day 5, a month named March, year 2024, a comma before the year and a blank separator, the
// orders give "March 5, 2024" for m, "5 March, 2024" for d and "2024, March 5" for y. Without the
// day, m and d both give "March, 2024".
std::string FormatHeading(int32_t day, int32_t month, int32_t year, bool withDay, const CalendarHeadingRules& rules) {
    std::string monthName = TheCalendarNames().MonthName(month);
    if (withDay && rules.smallMonthInDiary && !monthName.empty()) {
        // The cast to unsigned char is required: tolower is undefined for negative values, which
        // accented letters have where char is signed. Only a single byte is changed.
        monthName[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(monthName[0])));
    }
    std::string punctuation;
    if (!rules.noCommaBeforeYear) {
        punctuation = ",";
    } else if (withDay && rules.diaryPunctuation != '\0') {
        punctuation = std::string(1, rules.diaryPunctuation);
    }
    const std::string dayText = std::to_string(day);
    const std::string yearText = std::to_string(year);
    // A separator of a single blank (or nothing) is left out after the day
    // in the orders where a blank follows anyway.
    const bool plainSeparator = rules.daySeparator.empty() || rules.daySeparator == " ";
    // In the m and y orders a separator such as a full stop follows the day directly, as in "2024,
    // March 5.", while a lone blank would only double or trail. The d order uses the separator as
    // it stands, since nothing else parts the day from the month.
    const std::string daySuffix = plainSeparator ? std::string() : rules.daySeparator;
    std::string text;
    switch (rules.order) {
    case 'y':
        text = yearText + punctuation + " " + monthName;
        if (withDay) text += " " + dayText + daySuffix;
        break;
    case 'd':
        if (withDay) text = dayText + rules.daySeparator;
        text += monthName + punctuation + " " + yearText;
        break;
    default:
        text = monthName;
        if (withDay) text += " " + dayText + daySuffix;
        text += punctuation + " " + yearText;
        break;
    }
    return text;
}

char CalTextAsset::DateOrder() {
    const char first = FirstCharacter(kDateOrderString);
    // Month first is the fallback for any other letter.
    if (first == 'D' || first == 'd') return 'd';
    if (first == 'Y' || first == 'y') return 'y';
    return 'm';
}

std::string CalTextAsset::HeadingText(bool withDay) const {
    CalendarDate date{fDay, fMonth, fYear};
    // The steps run on a copy, so the stored date stays. The chain moves on to the month only when
    // NextDay answers true, and to the year only when NextMonth does too.
    if (fNextDay && zibs::NextDay(date) && NextMonth(date)) NextYear(date);
    return FormatHeading(date.day, date.month, date.year, withDay, CalendarHeadingRules::FromStrings());
}

// --- Values ---------------------------------------------------------------------

CalTextAsset::CalTextAsset(int32_t kind) : Asset(kCalTextAssetType, kind, kCalTextAssetClass) { Reset(); }

CalTextAsset::~CalTextAsset() = default;

bool CalTextAsset::Reset() {
    fColor = MMRGB::MMRGBFromValues(0, 0, 0);
    fMonth = static_cast<int16_t>(TodayMonth());
    fYear = static_cast<int16_t>(TodayYear());
    fDay = static_cast<int16_t>(TodayDay());
    fFont = FontDescription{};
    fFont.sizeClass = 2;
    fFont.SetFace(TheCalendarNames().HeadingFace().c_str());
    fNextDay = false;
    return true;
}

// Like the other setters, this drops a pending shift to the next day, so that the next drawing
// shows exactly the date given.
void CalTextAsset::SetDate(int32_t month, int32_t year, int32_t day) {
    fMonth = static_cast<int16_t>(month);
    fYear = static_cast<int16_t>(year);
    fDay = static_cast<int16_t>(day);
    fNextDay = false;
}

void CalTextAsset::GetDate(int32_t& month, int32_t& year, int32_t& day) const {
    month = fMonth;
    year = fYear;
    day = fDay;
}

void CalTextAsset::SetFaceName(const std::string& name) {
    fFont.SetFace(name.substr(0, kMaxFaceCharacters).c_str());
    fNextDay = false;
}

bool CalTextAsset::ToggleStyle(int32_t which) {
    fNextDay = false;
    // Returns the new state of the toggled style. Which 0 clears all three and leaves the flag
    // null, so it answers false, as does an unknown value, which changes no style.
    uint8_t* flag = which == 1 ? &fFont.bold : which == 2 ? &fFont.italic : which == 3 ? &fFont.underline : nullptr;
    if (which == 0) fFont.bold = fFont.italic = fFont.underline = 0;
    if (flag == nullptr) return false;
    *flag = *flag != 0 ? 0 : 1;
    return *flag != 0;
}

void CalTextAsset::SetSizeClass(int32_t sizeClass) {
    fFont.sizeClass = sizeClass;
    fNextDay = false;
}

void CalTextAsset::SetColor(const MMRGB& color) {
    fColor = color;
    fNextDay = false;
}

// --- Drawing --------------------------------------------------------------------

int32_t CalTextAsset::FontHeight(const CentredBoxMapping& mapping) const {
    const Project* project = GetPane() != nullptr ? GetPane()->Owner() : nullptr;
    const int32_t unitsPerInch = project != nullptr ? project->UnitsPerInch() : 0;
    // The product is taken in 64 bits and the division cuts off: 14 points at 300 units per inch
    // are 4200 / 72, giving 58. Without a pane or project the result is 0 page units.
    const int64_t pageUnits = int64_t{CalendarTextPoints(GetPane(), fFont.sizeClass)} * unitsPerInch / 72;
    return mapping.ScaleVertical(static_cast<int32_t>(pageUnits));
}

std::unique_ptr<MMSystemFont> CalTextAsset::MakeFont(int32_t height) const {
    // The range is checked before the cast, since a height beyond 16 bits would turn into a
    // different number.
    return height > 0 && height <= INT16_MAX ? MakeScreenFont(static_cast<int16_t>(height), &fFont) : nullptr;
}

int32_t CalTextAsset::FitFontToWidth(MMSurface& surface, const std::string& text, int32_t size,
                                     int32_t target) const {
    // If the starting size gives no width, the loop is skipped and that size is returned
    // unchanged. The width test in the loop also guards the division by it.
    int32_t width = MeasureAt(surface, fFont, size, text);
    int32_t best = size;
    int64_t bestMiss = std::llabs(int64_t{width} - target);
    for (int32_t step = 0; step < kMaxFitSteps && width > 0; ++step) {
        // The change of size that would meet the target if width grew in proportion, rounded by
        // adding half the divisor. For target 240, size 40 with width 200 gives 8, so 44 is tried;
        // width 220 there gives 4, so 46; width 230 gives 2, so 47; width 235 gives 1 and the
        // search ends.
        const int64_t e = (int64_t{size} * (target - width) + width / 2) / width;
        if (e == 0 || e == 1) break;
        // Half the change is taken to damp overshooting. A change of -1 is used whole, because
        // halving it would give 0 and measure the same size again; a change of 1 has already ended
        // the loop as close enough.
        const int64_t next = size + (e < -1 || e > 1 ? e / 2 : e);
        if (next < 1 || next > INT16_MAX) break;
        const int32_t measured = MeasureAt(surface, fFont, static_cast<int32_t>(next), text);
        // A size that cannot be measured ends the search, and the best size found up to then
        // stands.
        if (measured == 0) break;
        size = static_cast<int32_t>(next);
        width = measured;
        if (std::llabs(int64_t{width} - target) < bestMiss) {
            bestMiss = std::llabs(int64_t{width} - target);
            best = size;
        }
    }
    // The best size need not be the last one tried, as widths can jump back and forth around the
    // target.
    return best;
}

bool CalTextAsset::DrawFitted(MMSurface& surface) {
    CentredBoxMapping mapping;
    mapping.SetSourceBox(Box());
    mapping.SetDestinationBox(surface.Bounds());
    zibs::Box box = Box();
    mapping.MapBoxes(&box, &box, 1);
    const std::string text = HeadingText(false);
    const int32_t height = FontHeight(mapping);
    // This font comes from the application's shared list and is held by a plain pointer, so it is
    // not deleted here. Printing makes and owns its fonts instead.
    MMSystemFont* font =
        height > 0 && height <= INT16_MAX ? FontList::Application().FindOrCreate(static_cast<int16_t>(height), fFont)
                                          : nullptr;
    // Must come after HeadingText, which reads the flag, and before the early return, so that the
    // shift is used up even when no font is found.
    fNextDay = false;
    if (font == nullptr) return true;
    const int32_t width = DrawCentred(surface, font, box, text, fColor);
    // Stored in page units, so that DrawPrinted can scale it through a mapping of another
    // resolution. When no font was found, the earlier width stays.
    fMeasuredWidth = mapping.UnscaleHorizontal(width);
    return true;
}

bool CalTextAsset::DrawPrinted(MMSurface& surface, const CentredBoxMapping& mapping) {
    zibs::Box box = Box();
    mapping.MapBoxes(&box, &box, 1);
    SurfaceClipSaver clip(surface, box);
    const std::string text = HeadingText(false);
    fNextDay = false;
    int32_t size = FontHeight(mapping);
    if (size < 1) return true;
    // The width the screen measured keeps paper and screen alike; before
    // the heading was ever shown there is nothing to match, and the size of
    // the layout stands.
    if (fMeasuredWidth > 0) size = FitFontToWidth(surface, text, size, mapping.ScaleHorizontal(fMeasuredWidth));
    // Made anew at the fitted size, as the measuring fonts are already gone. Without a font the
    // heading is left out and the drawing still counts as done.
    std::unique_ptr<MMSystemFont> font = MakeFont(size);
    if (font != nullptr) DrawCentred(surface, font.get(), box, text, fColor);
    return true;
}

bool CalTextAsset::DrawToSurface(MMSurface& surface, const CentredBoxMapping& mapping, int32_t) {
    return DrawPrinted(surface, mapping);
}

bool CalTextAsset::Draw(plat::DrawContext& dc, const CentredBoxMapping& mapping) {
    DeviceSurface surface(dc);
    return DrawPrinted(surface, mapping);
}

// --- Packets ---------------------------------------------------------------------

int32_t CalTextAsset::Write(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, kCalTextAssetCode);
    // The day comes first here, while the grid's packet starts with the month; Read takes the
    // values back in this same order.
    const int16_t date[3] = {fDay, fMonth, fYear};
    stream.WriteShorts(date, 3);
    const uint8_t color[4] = {fColor.fBlue, fColor.fGreen, fColor.fRed, fColor.fSpare};
    stream.WriteBytes(color, 4);
    fFont.Write(stream);
    writer.EndHeader();
    Asset::Write(stream);
    return writer.End();
}

bool CalTextAsset::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    if (!chunk.Begin(stream, kCalTextAssetCode, parent)) {
        chunk.Skip();
        return false;
    }
    // A header too short for the fields is a damaged packet; the fields are
    // read only from one that holds them all.
    bool ok = HeaderHolds(chunk, kHeaderBytes);
    // Locals hold the header until all of it has been read, so a failure partway leaves the old
    // date, colour and font together.
    int16_t date[3] = {fDay, fMonth, fYear};
    uint8_t color[4] = {};
    FontDescription font = fFont;
    ok = ok && chunk.ReadHeaderShorts(date, 3, 0) && chunk.ReadHeaderBytes(color, 4, 0) && font.Read(stream);
    if (ok) {
        fDay = date[0];
        fMonth = date[1];
        fYear = date[2];
        fColor.fBlue = color[0];
        fColor.fGreen = color[1];
        fColor.fRed = color[2];
        fColor.fSpare = color[3];
        fFont = font;
        fNextDay = false;
    }
    ok = ok && chunk.SeekData() && Asset::Read(stream, &chunk);
    chunk.Skip();
    return ok && stream.IsGood();
}

int32_t CalTextAsset::WriteForViewer(UURandomAccessStream& stream, const Pane* pane) {
    const int16_t date[3] = {fDay, fMonth, fYear};
    CalTextAsset* drawer = this;
    // The pictures are drawn by the given pane's heading of the same kind if it has one, otherwise
    // by this asset. The date, the colour bytes and the body of the packet still come from this
    // asset.
    if (pane != nullptr) {
        if (auto* heading = dynamic_cast<CalTextAsset*>(pane->FindAssetOfKind(GetKind(), false))) drawer = heading;
    }
    // The fitted drawings measure the heading again; the width the screen
    // measured stays what printing fits to.
    const int32_t measured = drawer->fMeasuredWidth;
    ViewerPictureDrawing drawing;
    drawing.shownSlot = GetKind();
    drawing.resolution = kViewerResolution;
    drawing.drawShown = [drawer](MMSurface& surface) { drawer->DrawFitted(surface); };
    // Both pictures use the fitted drawing, so the one at print resolution fills its surface too
    // and is not matched to the screen's width.
    drawing.drawPrinted = drawing.drawShown;
    const int32_t length = WriteCalendarViewerPacket(stream, kCalTextAssetCode, date, 3, fColor, *this, drawing);
    // Goes back to the asset that drew, which may be another than this one. Without it, later
    // printing would fit to the width measured in a viewer picture.
    drawer->fMeasuredWidth = measured;
    return length;
}

} // namespace zibs
