/*
 * Holds one month of a calendar as an asset of a pane: font, colours, month and year are kept
 * here, while a drawing engine and a printer lay it out on each draw. All of them work from one
 * calendar date object, which is moved to today whenever a starting month is worked out. The
 * binary writer and reader share a field order, the two text writers a style name. Registration
 * gives the factory three ways to make the asset: from a stream, from design rows, or new.
 */
#include "project/CalAsset.h"

#include "engine/CalendarLocaleData.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSurface.h"
#include "foundation/UUStream.h"
#include "foundation/UUStrings.h"
#include "project/ProjectPane.h"
#include "project/TextStyle.h"

#include <cstdio>

namespace {

// The rows of a calendar in a ready-made design, from the asset's first.
constexpr int32_t kStyleTableRow = 7;
constexpr int32_t kMonthOffsetRow = 8;
constexpr int32_t kRowValue = 2;

// Blue takes the low byte, then green, red and the spare byte: red 1, green 2, blue 3, spare 0
// gives 0x00010203. RGBFromWord undoes this.
int32_t RGBWord(const MMRGB& colour) {
    return static_cast<int32_t>(uint32_t{colour.fBlue} | (uint32_t{colour.fGreen} << 8) |
                                (uint32_t{colour.fRed} << 16) | (uint32_t{colour.fSpare} << 24));
}

MMRGB RGBFromWord(int32_t word) {
    const auto bits = static_cast<uint32_t>(word);
    MMRGB colour = MMRGB::MMRGBFromValues(static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                                          static_cast<uint8_t>(bits));
    // Set on its own because the maker takes only three values; without it the top byte would be
    // lost between reading and writing back.
    colour.fSpare = static_cast<uint8_t>(bits >> 24);
    return colour;
}

} // namespace

CalAsset::CalAsset(ProjectPane& pane, const AssetFields& fields, CalendarLocaleData* date)
    : Asset(pane, kAssetKindCalendar, fields),
      fDate(date ? date : ProgramCalendarDate()),
      fEngine(std::make_unique<CalendarDrawingEngine>()),
      fPrinter(std::make_unique<CalendarPrinter>()) {
    fFont.SetFace(kDefaultFace);
    fFont.fSize = kDefaultSize;
    fEngine->UseCalendarDate(fDate);
    fPrinter->UseCalendarDate(fDate);
    // A new calendar shows today's month; with no calendar date, month and year keep their initial
    // values.
    if (CalendarLocaleData* calendar = Date()) {
        calendar->SetToday();
        fMonth = calendar->Month();
        fYear = calendar->Year();
    }
    fEngine->SetShowTitle(true);
    UUFixedString face;
    (void)UUGetStringWithDefault(kFaceText, face, "");
    fFont.SetFace(face.Text());
}

CalAsset::~CalAsset() = default;

CalendarLocaleData* CalAsset::Date() const { return fDate; }

void CalAsset::SetMonth(int16_t month) {
    fMonth = month;
    Invalidate();
}

void CalAsset::SetYear(int16_t year) {
    fYear = year;
    Invalidate();
}

void CalAsset::SetTextColor(const MMRGB& colour) {
    fTextColor = colour;
    Invalidate();
}

// Takes face, size and the three style flags only; a style's colour has to go through
// SetTextColor.
void CalAsset::SetFont(const FontInfo& font) {
    fFont.SetFace(font.fFace);
    fFont.fSize = font.fSize;
    fFont.fBold = font.fBold;
    fFont.fItalic = font.fItalic;
    fFont.fUnderline = font.fUnderline;
    Invalidate();
}

void CalAsset::MonthText(std::string& result) const {
    const CalendarLocaleData* calendar = Date();
    result = calendar ? calendar->MonthName(fMonth) : "";
}

void CalAsset::YearText(std::string& result) const {
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(fYear));
    result = text;
}

// Works on one running count of months, in 64 bits so that a large offset cannot overflow.
// November 2023 plus 3 gives 2023 * 12 + 10 + 3 = 24289, which is year 2024 with 1 left over, so
// February.
void CalAsset::StepMonths(int32_t offset) {
    // Whole years first, then the months left; the year stays within what
    // a calendar can show.
    int64_t months = int64_t{fYear} * 12 + (fMonth - 1) + offset;
    const int64_t first = int64_t{CalendarLocaleData::kFirstYear} * 12;
    const int64_t last = int64_t{CalendarDrawingEngine::kMaxYear} * 12 + 11;
    // Clamped before the narrowing casts: a step too far stops at January of the first year or
    // December of the last.
    if (months < first) months = first;
    if (months > last) months = last;
    fYear = static_cast<int16_t>(months / 12);
    fMonth = static_cast<int16_t>(months % 12 + 1);
    Invalidate();
}

namespace {

// The year and month a new wall calendar starts with, from the calendar
// date set to today.
void FirstMonth(CalendarLocaleData& calendar, int32_t& year, int32_t& month) {
    calendar.SetToday();
    // Once the month is past kLastMonthOfTheYearsCalendar, the start is January of next year.
    year = calendar.Year() + (calendar.Month() >= CalAsset::kLastMonthOfTheYearsCalendar + 1 ? 1 : 0);
    month = 1;
}

} // namespace

void CalAsset::SetToFirstMonth() {
    CalendarLocaleData* calendar = Date();
    if (!calendar) return;
    int32_t year = 0, month = 0;
    FirstMonth(*calendar, year, month);
    fYear = static_cast<int16_t>(year);
    fMonth = static_cast<int16_t>(month);
    Invalidate();
}

// Undoes SetToFirstMonth followed by StepMonths: March of the starting year gives 2, the December
// before it -1. The count depends on today's date, so the same month gives another number once the
// starting year moves on. Though const, it sets the shared calendar date to today.
int32_t CalAsset::MonthsFromFirstMonth() const {
    CalendarLocaleData* calendar = Date();
    if (!calendar) return 0;
    int32_t year = 0, month = 0;
    FirstMonth(*calendar, year, month);
    return (int32_t{fYear} * 12 + fMonth) - (year * 12 + month);
}

// ReadExtra takes the font, colours, month and year back in exactly this order, so both must
// change together.
bool CalAsset::WriteBinary(UUWriter& stream) const {
    if (!Asset::WriteBinary(stream) || !fFont.Write(stream)) return false;
    const int32_t colours[3] = {RGBWord(fTextColor), RGBWord(fLineColor), RGBWord(fBackgroundColor)};
    const int16_t date[2] = {fMonth, fYear};
    return stream.WriteLongs(colours, 3) && stream.WriteShorts(date, 2);
}

// WriteTextDump builds the same array name, from prefix, item index, pane index and depth, in its
// styleID entry; the two formats must stay alike.
bool CalAsset::WriteStyleDeclarations(UUWriter& stream, const char* namePrefix) const {
    const char* prefix = namePrefix != nullptr ? namePrefix : "";
    const MMColor text = MMColor::MMColorFromRGB(fTextColor.fRed, fTextColor.fGreen, fTextColor.fBlue);
    return WriteDumpLine(stream, "\r\nTextStyle %sCalendarTextStyleItem%dPane%dLayer%d [] = {\r\n", prefix,
                         ItemIndex(), Pane().PaneIndex(), Depth()) &&
           WriteDumpLine(stream, " { \"%s\", %d, %d, %d, %d, %s, %s }", fFont.fFace, 0, fFont.fBold ? 1 : 0,
                         fFont.fItalic ? 1 : 0, fFont.fUnderline ? 1 : 0, JustifyName(StyleInfo::kJustifyLeft),
                         ColorTable::OfDesignLayout().ColorName(text)) &&
           WriteDumpLine(stream, "\r\n};\r\n");
}

bool CalAsset::WriteTextDump(UUWriter& stream, const char* namePrefix) const {
    const char* prefix = namePrefix != nullptr ? namePrefix : "";
    // The offset is this calendar's own month, never the shared calendar
    // date's, which holds whatever month was laid out last.
    return Asset::WriteTextDump(stream, namePrefix) &&
           WriteDumpLine(stream, ",\r\n    { styleID(%sCalendarTextStyleItem%dPane%dLayer%d) }", prefix, ItemIndex(),
                         Pane().PaneIndex(), Depth()) &&
           WriteDumpLine(stream, ",\r\n    { cookieIndex(%d) }", MonthsFromFirstMonth());
}

// A failed read returns false with the earlier fields already changed, so the caller must discard
// the asset, as the fRead maker does.
bool CalAsset::ReadExtra(UURandomAccessStream& stream) {
    if (!fFont.Read(stream)) return false;
    int32_t colours[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (!stream.ReadLongs(&colours[i], 1)) return false;
        (i == 0 ? fTextColor : i == 1 ? fLineColor : fBackgroundColor) = RGBFromWord(colours[i]);
    }
    if (!stream.ReadShorts(&fMonth, 1) || !stream.ReadShorts(&fYear, 1)) return false;
    Invalidate();
    return true;
}

// The asset's setters only store and invalidate; their values reach the engine and printer here,
// on each draw. The third argument is ignored.
void CalAsset::Draw(MMSurface& surface, const UUBox& box, int32_t) const {
    MMSurfaceUse use(surface);
    surface.FillBox(box, MMColor::MMColorFromRGB(fBackgroundColor.fRed, fBackgroundColor.fGreen,
                                                 fBackgroundColor.fBlue));
    fEngine->SetBox(box);
    fEngine->SetMonthYear(fMonth, fYear);
    fPrinter->Begin(&surface, box, &fFont,
                    MMColor::MMColorFromRGB(fTextColor.fRed, fTextColor.fGreen, fTextColor.fBlue),
                    MMColor::MMColorFromRGB(fLineColor.fRed, fLineColor.fGreen, fLineColor.fBlue));
    (void)fEngine->Draw(*fPrinter);
    // The result of the engine's Draw is dropped, so End follows Begin whatever it returned.
    fPrinter->End();
}

// --- Registration -----------------------------------------------------------------------------

bool RegisterCalendarAssetKind() {
    AssetKindMakers makers;
    makers.fRead = [](ProjectPane& pane, const AssetFields& fields,
                      UURandomAccessStream& stream) -> std::unique_ptr<Asset> {
        auto asset = std::make_unique<CalAsset>(pane, fields);
        if (!asset->ReadExtra(stream)) return nullptr;
        return asset;
    };
    makers.fFromRows = [](ProjectPane& pane, const AssetFields& fields,
                          const AssetRows& rows) -> std::unique_ptr<Asset> {
        auto asset = std::make_unique<CalAsset>(pane, fields);
        const int32_t styleTable = rows.fTable.ResourceIDAt(rows.Row(kStyleTableRow), kRowValue);
        // With -1, or a table that yields no style, the constructor's font and colour stay.
        if (styleTable != -1) {
            MMScriptTable table;
            table.Load(styleTable);
            StyleInfo style;
            if (StyleInfoFromStyleTable(table, ColorTable::OfDesignLayout(), style)) {
                asset->SetFont(style);
                asset->SetTextColor(style.fColour.fRGB);
            }
        }
        // StepMonths is relative and the constructor left the month at today's, so the start must
        // be set first: an offset of 2 then gives March.
        asset->SetToFirstMonth();
        asset->StepMonths(rows.fTable.LongAt(rows.Row(kMonthOffsetRow), kRowValue));
        return asset;
    };
    // Nothing is added to the constructor's state, so the calendar stays on today's month.
    makers.fCreate = [](ProjectPane& pane, const AssetFields& fields,
                        const AssetConstructionInfo&) -> std::unique_ptr<Asset> {
        return std::make_unique<CalAsset>(pane, fields);
    };
    return AssetFactory::Register(kAssetKindCalendar, makers);
}
