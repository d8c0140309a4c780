/*
 * Draws a month grid with its weekday names and day numbers, and stores it in project and viewer
 * packets. Drawing to a surface goes through MakePrinter, which turns page units into device units
 * and builds a CalendarPrinter for that one drawing. Its Print hands the printer to the calendar
 * engine, which calls back DrawLine and DrawText; these work only while Print holds the surface.
 * Write and Read must agree on the order of the header's values. WriteCalendarViewerPacket and
 * HeaderHolds also serve the calendar's heading.
 */
#include "zibs/pages/CalAsset.h"

#include "engine/MMFont.h"
#include "engine/MMSurface.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/pages/CalendarNames.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/ViewerPictures.h"

#include <cmath>
#include <cstdlib>

namespace zibs {

namespace {

// Two shorts, the four colour bytes and the font, the same sum that Write puts in the header. With
// the font's 144 bytes that makes 152; a value added to Write and Read must be added here too.
constexpr int32_t kHeaderBytes = 2 * 2 + 4 + FontDescription::kStreamBytes;

MMColor ColorOf(const MMRGB& rgb) { return MMColor::MMColorFromRGB(rgb.fRed, rgb.fGreen, rgb.fBlue); }

// MakeScreenFont is given a 16-bit height, so larger ones stop at 32767. The argument is 64-bit so
// that a caller's sum cannot overflow before the cut. Values below 1 pass through and end the
// search in FitFont.
int32_t ClampHeight(int64_t height) { return height > INT16_MAX ? INT16_MAX : static_cast<int32_t>(height); }

} // namespace

// --- Printer ---------------------------------------------------------------------

CalendarPrinter::CalendarPrinter(const Box& box, int16_t month, int16_t year, int32_t daySize, int32_t weekdaySize,
                                 const FontDescription& font, const MMRGB& color, int32_t lineWidth,
                                 const CalendarMonthRule* rule)
    : fBox(box), fLineWidth(lineWidth), fFont(font), fColor(color), fDaySize(daySize / 2),
      fWeekdaySize(weekdaySize / 2) {
    fEngine.UseMonthRule(rule);
    fEngine.SetBox(box);
    fEngine.SetMonthYear(month, year);
}

CalendarPrinter::~CalendarPrinter() = default;

// The fonts are fitted against this surface as the engine's callbacks ask for them, and dropped at
// the end so that the next Print fits anew. The two fitted heights outlive them for the getters,
// hence the reset at the start.
void CalendarPrinter::Print(MMSurface& surface) {
    fSurface = &surface;
    fDayFontHeight = fWeekdayFontHeight = 0;
    fEngine.Draw(*this);
    fWeekdayFont.reset();
    fDayFont.reset();
    fSurface = nullptr;
}

bool CalendarPrinter::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (fSurface != nullptr) fSurface->DrawLine(x1, y1, x2, y2, MMColor::MMColorFromRGB(0, 0, 0), fLineWidth);
    return true;
}

bool CalendarPrinter::DrawText(int32_t kind, const UUBox& box, const char* text) {
    // A missing name is no reason to leave the day numbers out.
    if (fSurface == nullptr || text == nullptr || text[0] == '\0') return true;
    // The font of each kind is made at its first text and kept until Print ends, so a successful
    // search runs once and not for each day. After a failure the pointer stays null and the next
    // text of that kind tries again.
    std::unique_ptr<MMSystemFont>& font = kind == kWeekdayName ? fWeekdayFont : fDayFont;
    if (font == nullptr) {
        font = FitFont(kind == kWeekdayName ? fWeekdaySize : fDaySize);
        (kind == kWeekdayName ? fWeekdayFontHeight : fDayFontHeight) = font != nullptr ? fLastFitHeight : 0;
    }
    if (font == nullptr) return true;
    fSurface->SetFont(font.get());
    const int32_t cap = fSurface->FontCapHeight();
    const int32_t width = box.fRight - box.fLeft;
    if (kind == kWeekdayName) {
        // Weekday names are centred by their ink. The baseline goes half the cap height below the
        // middle: with top 100, bottom 140 and cap height 20 it falls at 130, so capitals fill 110
        // to 130 with 10 free on either side.
        const UUBox ink = fSurface->TextInkBox(text);
        fSurface->MoveTo(box.fLeft + (width - (ink.fRight - ink.fLeft)) / 2,
                         box.fTop + (box.fBottom - box.fTop + cap) / 2);
    } else {
        // Day numbers sit in the top left corner, a tenth of the cell's width in from both edges
        // but at least one unit. A cell 70 wide gives 7, and the baseline lies the cap height plus
        // 7 below the top.
        const int32_t pad = width / 10 > 1 ? width / 10 : 1;
        fSurface->MoveTo(box.fLeft + pad, box.fTop + cap + pad);
    }
    fSurface->DrawText(ColorOf(fColor), text);
    fSurface->ReleaseFont();
    return true;
}

std::unique_ptr<MMSystemFont> CalendarPrinter::FitFont(int32_t target) {
    if (target < 1 || fSurface == nullptr) return nullptr;
    // Half steps towards the target ascent; a face whose ascent jumps
    // between neighbouring heights may never come within reach, so the
    // search is bounded and keeps the nearest height it met.
    int32_t size = ClampHeight(target);
    int32_t best = 0;
    // Starting from the largest miss makes the first height measured the best so far, so a result
    // exists as soon as one font could be made.
    int32_t bestMiss = INT32_MAX;
    for (int32_t step = 0; step < kMaxFitSteps && size >= 1; ++step) {
        std::unique_ptr<MMSystemFont> font = MakeScreenFont(static_cast<int16_t>(size), &fFont);
        if (font == nullptr) break;
        fSurface->SetFont(font.get());
        const int32_t ascent = fSurface->FontAscent();
        fSurface->ReleaseFont();
        // A positive miss means the ascent is too small and raises the height by half of it. For a
        // target of 40, height 40 with ascent 32 leads to 44; ascent 35 there leads to 46; ascent
        // 37 misses by 3 and ends the search at 46.
        const int32_t miss = target - ascent;
        if (std::abs(miss) < bestMiss) {
            bestMiss = std::abs(miss);
            best = size;
        }
        if (std::abs(miss) <= 3) break;
        size = ClampHeight(int64_t{size} + miss / 2);
    }
    fLastFitHeight = best;
    // The trial fonts are gone by now, so the winning height is made once more. A best of 0 means
    // that not even the first trial gave a font.
    return best >= 1 ? MakeScreenFont(static_cast<int16_t>(best), &fFont) : nullptr;
}

// --- Values ----------------------------------------------------------------------

CalAsset::CalAsset(int32_t kind) : Asset(kCalAssetType, kind, kCalAssetClass) { Reset(); }

CalAsset::~CalAsset() = default;

bool CalAsset::Reset() {
    fColor = MMRGB::MMRGBFromValues(0, 0, 0);
    fMonth = static_cast<int16_t>(TodayMonth());
    fYear = static_cast<int16_t>(TodayYear());
    fFont = FontDescription{};
    fFont.sizeClass = 2;
    fFont.SetFace(TheCalendarNames().CalendarFace().c_str());
    return true;
}

// The order here is day, month, year, while the heading's SetDate takes month, year, day; both
// take plain integers, so a mix-up compiles.
void CalAsset::SetDate(int32_t, int32_t month, int32_t year) {
    fMonth = static_cast<int16_t>(month);
    fYear = static_cast<int16_t>(year);
}

void CalAsset::SetFaceName(const std::string& name) {
    if (name.empty()) return;
    fFont.SetFace(name.substr(0, kMaxFaceCharacters).c_str());
}

void CalAsset::SetSizeClass(int32_t sizeClass) { fFont.sizeClass = sizeClass; }

void CalAsset::ToggleStyle(int32_t which) {
    switch (which) {
    case 0:
        fFont.bold = fFont.italic = fFont.underline = 0;
        break;
    case 1:
        fFont.bold = fFont.bold != 0 ? 0 : 1;
        break;
    case 2:
        fFont.italic = fFont.italic != 0 ? 0 : 1;
        break;
    case 3:
        fFont.underline = fFont.underline != 0 ? 0 : 1;
        break;
    default:
        break;
    }
}

// --- Drawing ---------------------------------------------------------------------

std::unique_ptr<CalendarPrinter> CalAsset::MakePrinter(const CentredBoxMapping& mapping) const {
    // The qualified name is needed because the member function Box hides the type inside the
    // class.
    zibs::Box box = Box();
    mapping.MapBoxes(&box, &box, 1);
    const Project* project = GetPane() != nullptr ? GetPane()->Owner() : nullptr;
    // An asset without a pane or project has no scale: both text sizes become 0 page units.
    const int64_t unitsPerInch = project != nullptr ? project->UnitsPerInch() : 0;
    // The day size is rounded to the nearest unit, halves away from zero, by doubling before the
    // division. 10 points at 300 units per inch are 41.67 units: (6000 + 72) / 144 gives 42.
    const int64_t dayPoints = CalendarTextPoints(GetPane(), fFont.sizeClass);
    // Rounded as a multiply-then-divide of the system rounds.
    const int64_t dayUnits = (dayPoints * unitsPerInch * 2 + (dayPoints * unitsPerInch >= 0 ? 72 : -72)) / 144;
    const int32_t daySize = mapping.ScaleVertical(static_cast<int32_t>(dayUnits));
    // The weekday size is cut off instead of rounded, so the same 10 points give 41 here. Sharing
    // one formula would change the size of the names.
    const double weekdayUnits = CalendarTextPoints(GetPane(), 0) * static_cast<double>(unitsPerInch) / 72.0;
    const int32_t weekdaySize = mapping.ScaleVertical(static_cast<int32_t>(weekdayUnits));
    return std::make_unique<CalendarPrinter>(box, fMonth, fYear, daySize, weekdaySize, fFont, fColor,
                                             mapping.ScaleVertical(kLineWidth), &TheCalendarNames());
}

bool CalAsset::DrawToSurface(MMSurface& surface, const CentredBoxMapping& mapping, int32_t) {
    MakePrinter(mapping)->Print(surface);
    return true;
}

bool CalAsset::Draw(plat::DrawContext& dc, const CentredBoxMapping& mapping) {
    DeviceSurface surface(dc);
    return DrawToSurface(surface, mapping, 0);
}

// The asset's own box is mapped onto the whole surface, so the grid fills it whatever its place on
// the page.
bool CalAsset::DrawFitted(MMSurface& surface) {
    CentredBoxMapping mapping;
    mapping.SetSourceBox(Box());
    mapping.SetDestinationBox(surface.Bounds());
    return DrawToSurface(surface, mapping, 0);
}

// --- Packets ---------------------------------------------------------------------

int32_t CalAsset::Write(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, kCalAssetCode);
    const int16_t date[2] = {fMonth, fYear};
    stream.WriteShorts(date, 2);
    // Red 255, green 128 and blue 0 with a zero spare byte pack to 0x00FF8000. Each byte is
    // widened to unsigned first, so the shift by 24 cannot reach a sign bit.
    const uint32_t color = uint32_t{fColor.fBlue} | uint32_t{fColor.fGreen} << 8 | uint32_t{fColor.fRed} << 16 |
                           uint32_t{fColor.fSpare} << 24;
    stream.WriteLongs(&color, 1);
    fFont.Write(stream);
    writer.EndHeader();
    Asset::Write(stream);
    return writer.End();
}

bool CalAsset::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    if (!chunk.Begin(stream, kCalAssetCode, parent)) {
        chunk.Skip();
        return false;
    }
    bool ok = HeaderHolds(chunk, kHeaderBytes);
    // The header is read into locals and copied to the members only when all of it arrived, so a
    // read that fails halfway cannot mix old and new values.
    int16_t date[2] = {fMonth, fYear};
    uint32_t color = 0;
    FontDescription font = fFont;
    ok = ok && chunk.ReadHeaderShorts(date, 2, 0) && chunk.ReadHeaderLongs(&color, 1, 0) && font.Read(stream);
    if (ok) {
        fMonth = date[0];
        fYear = date[1];
        fColor.fBlue = static_cast<uint8_t>(color);
        fColor.fGreen = static_cast<uint8_t>(color >> 8);
        fColor.fRed = static_cast<uint8_t>(color >> 16);
        fColor.fSpare = static_cast<uint8_t>(color >> 24);
        fFont = font;
    }
    ok = ok && chunk.SeekData() && Asset::Read(stream, &chunk);
    chunk.Skip();
    return ok && stream.IsGood();
}

int32_t CalAsset::WriteForViewer(UURandomAccessStream& stream, const Pane*) {
    const int16_t date[2] = {fMonth, fYear};
    ViewerPictureDrawing drawing;
    drawing.shownSlot = GetKind();
    drawing.resolution = kViewerResolution;
    drawing.topRule = true;
    drawing.drawShown = [this](MMSurface& surface) { DrawFitted(surface); };
    drawing.drawPrinted = [this](MMSurface& surface) {
        CentredBoxMapping mapping;
        // The printed picture maps from CentreBox, whereas DrawFitted, used for the shown one,
        // maps from Box.
        mapping.SetSourceBox(CentreBox());
        mapping.SetDestinationBox(surface.Bounds());
        DrawToSurface(surface, mapping, 1);
    };
    return WriteCalendarViewerPacket(stream, kCalAssetCode, date, 2, fColor, *this, drawing);
}

int32_t WriteCalendarViewerPacket(UURandomAccessStream& stream, int32_t code, const int16_t* date, int32_t count,
                                  const MMRGB& color, Asset& asset, const ViewerPictureDrawing& drawing) {
    PacketWriter writer;
    writer.Begin(stream, code);
    stream.WriteShorts(date, count);
    // The viewer packet puts red first and has no spare byte, unlike the project packet, which
    // starts with blue.
    const uint8_t rgb[3] = {color.fRed, color.fGreen, color.fBlue};
    stream.WriteBytes(rgb, 3);
    // The pictures belong to the header, so they must be written before EndHeader. The qualified
    // calls here and below bypass overrides; a plain Write would put the whole project packet into
    // the body.
    WriteDrawnViewerPictures(stream, asset.GetPane(), asset.Asset::Box(), drawing);
    writer.EndHeader();
    asset.Asset::Write(stream);
    return writer.End();
}

bool HeaderHolds(const UUChunkReader& chunk, int32_t bytes) {
    // Counts from the stream's present position, so it must run before header values are consumed.
    // With start 1000, header length 160 and the stream at 1008, 152 bytes are left: enough for
    // the grid's header but two short of the heading's 154.
    return chunk.Stream() != nullptr && int64_t{chunk.Start()} + chunk.HeaderLength() - chunk.Stream()->Tell() >= bytes;
}

} // namespace zibs
