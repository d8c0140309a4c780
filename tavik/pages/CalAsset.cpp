/*
 * Draws a month grid on a page, and saves and reloads the asset behind it. A drawing maps the
 * asset's box to device units, turns size classes into character heights and hands both to a
 * short-lived drawer, whose engine calls back for the lines and texts. The font choice is shared
 * with the calendar heading and travels as a fixed block in the project packet, so its write and
 * read order must stay in step. Weekday names come from the program-wide calendar names, which
 * loadCalendarNames has to fill before a drawing can show them.
 */
#include "tavik/pages/CalAsset.h"

#include "tavik/clipart/CGMAsset.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/pages/PageAssetSupport.h"
#include "tavik/scenes/ScriptLeaf.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/pages/CalendarNames.h"

#include "engine/UUChunkStream.h"
#include "platform/Font.h"

#include <algorithm>
#include <cstring>

namespace tavik {

namespace {

constexpr int32_t kCalAssetCode = zibs::kCalAssetCode;

std::unique_ptr<plat::Font> MakeFont(const CalendarFontChoice& choice, int32_t height) {
    // Heights below 1 are raised to 1, because a strongly reduced drawing can scale a text size
    // down to 0.
    return std::make_unique<plat::Font>(choice.Description(std::max(height, 1), 0));
}

} // namespace

// --- Font choice ------------------------------------------------------------------------------

void CalendarFontChoice::SetFace(const std::string& name) {
    // Clearing the whole array first matters beyond the terminator: Write stores all 128 bytes, so
    // the rest of a longer earlier name would otherwise reach the file.
    std::memset(face, 0, sizeof face);
    std::memcpy(face, name.data(), std::min<size_t>(name.size(), kMaxFaceCharacters));
}

// The length search is bounded by the array, so a face without a terminating zero cannot run past
// it.
std::string CalendarFontChoice::Face() const { return std::string(face, strnlen(face, sizeof face)); }

int32_t CalendarFontChoice::Toggle(int32_t which) {
    int32_t* flag = which == 1 ? &bold : which == 2 ? &italic : which == 3 ? &underline : nullptr;
    if (which == 0) bold = italic = underline = 0;
    // Also the way out for 0, whose flags have just been cleared.
    if (flag == nullptr) return 0;
    *flag = *flag != 0 ? 0 : 1;
    return *flag;
}

// 128 face bytes and four 32-bit values make up the 144 bytes that Read expects in this order.
void CalendarFontChoice::Write(UURandomAccessStream& stream) const {
    stream.WriteBytes(face, kFaceBytes);
    const int32_t values[4] = {sizeClass, bold, italic, underline};
    stream.WriteLongs(values, 4);
}

bool CalendarFontChoice::Read(UUChunkReader& chunk) {
    CalendarFontChoice read;
    int32_t values[4] = {0, 0, 0, 0};
    if (!chunk.ReadHeaderBytes(read.face, kFaceBytes, '\0') || !chunk.ReadHeaderLongs(values, 4, 0)) return false;
    // A stored face may fill all 128 bytes, so the last one is forced to zero, which cuts the name
    // to 127 characters.
    read.face[kFaceBytes - 1] = '\0';
    read.sizeClass = values[0];
    read.bold = values[1];
    read.italic = values[2];
    read.underline = values[3];
    *this = read;
    return true;
}

plat::FontDescription CalendarFontChoice::Description(int32_t height, int32_t angle) const {
    plat::FontDescription description;
    description.face = Face();
    description.characterHeight = height;
    description.weight = bold != 0 ? plat::kFontWeightBold : plat::kFontWeightNormal;
    description.italic = italic != 0;
    description.underline = underline != 0;
    // The angle is handed on in tenths: 90 becomes 900.
    description.escapement = angle * 10;
    return description;
}

// Goes through two leaves: the tag's row in the names leaf gives the ID of a string leaf, and the
// first string of that leaf is the text.
std::string CalendarNamesText(int16_t tag) {
    const ScriptedLeafID names = TypedLeaf(kCalendarNamesLeaf, kCalendarNamesLeafKind).Leaf(tag);
    return IsNoLeaf(names) ? std::string() : StringListLeaf(names).StringAt(0);
}

void loadCalendarNames() { zibs::TheCalendarNames().Load(CalendarNamesText); }

int32_t CalendarTextUnits(const Asset& asset, int32_t sizeClass) {
    const PageAssetQueries& queries = PageQueries();
    // Worked in 64 bits so that the product cannot overflow before the division, then capped to 32
    // bits. For example, 18 points at 1000 units per inch give 18 * 1000 / 72 = 250 units.
    const int64_t units =
        int64_t{queries.TextSize(asset, kCalendarSizeKey, sizeClass)} * queries.UnitsPerInch(asset) / 72;
    return static_cast<int32_t>(std::min<int64_t>(units, INT32_MAX));
}

plat::ColourValue CalendarColour(plat::DrawContext& dc, int32_t index) {
    // The mask keeps the index within 0 to 255, so that a stray colour value from a file cannot
    // reach outside a 256-entry palette.
    const auto entry = static_cast<uint16_t>(index & 0xFF);
    if (dc.Capabilities().bitsPerPixel == 8) return plat::PaletteColour(entry);
    const MMColorEntry* colors = ApplicationColors();
    // Without an application colour table the context's own palette supplies the colour.
    const plat::PaletteEntry& c = colors != nullptr ? colors[entry] : dc.Palette()[entry];
    return plat::RgbColour(c.red, c.green, c.blue);
}

// --- Month drawer -----------------------------------------------------------------------------

CalendarContextDrawer::CalendarContextDrawer(plat::DrawContext& dc, const zibs::Box& box, int16_t month,
                                             int16_t year, const CalendarFontChoice& font, int32_t daySize,
                                             int32_t weekdaySize, int32_t lineWidth, int32_t colour)
    : fDC(dc),
      fEngine(UUBox(box.fLeft, box.fTop, box.fRight, box.fBottom), month, year, 0, false, &zibs::TheCalendarNames()),
      fDayFont(MakeFont(font, daySize)), fWeekdayFont(MakeFont(font, weekdaySize)),
      fLineWidth(std::max(lineWidth, 1)), fColour(colour) {}

// The destructor body runs before the members are destroyed, so the context lets go of the fonts
// while they still exist.
CalendarContextDrawer::~CalendarContextDrawer() { fDC.SelectFont(nullptr); }

// The engine calls DrawLine and DrawText on this object between the save and the restore, which
// keeps their pen, font and colour changes inside this drawing.
void CalendarContextDrawer::Draw() {
    fDC.SaveState();
    fEngine.Draw(*this);
    fDC.RestoreState();
}

bool CalendarContextDrawer::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    plat::Pen pen;
    pen.width = fLineWidth;
    pen.colour = CalendarColour(fDC, kCalendarBlack);
    fDC.SetPen(pen);
    fDC.MoveTo(plat::Point{x1, y1});
    fDC.LineTo(plat::Point{x2, y2});
    return true;
}

bool CalendarContextDrawer::DrawText(int32_t kind, const UUBox& box, const char* text) {
    // A missing name is no reason to leave the day numbers out.
    if (text == nullptr || text[0] == '\0' || kind == kTitle) return true;
    const plat::Font& font = kind == kWeekdayName ? *fWeekdayFont : *fDayFont;
    fDC.SelectFont(&font);
    fDC.SetTextColour(CalendarColour(fDC, fColour));
    const plat::TextMetrics metrics = font.Metrics();
    const int32_t width = box.fRight - box.fLeft;
    if (kind == kWeekdayName) {
        // Centred in the header cell.
        const int32_t textWidth = font.TextWidth(text);
        // The vertical term gives the baseline that centres ascent and descent together: in a cell
        // 40 high with ascent 16 and descent 4 it is (40 + 16 - 4) / 2 = 26, so the text reaches
        // from 10 to 30.
        fDC.TextOutAt(plat::Point{box.fLeft + (width - textWidth) / 2,
                                  box.fTop + (box.fBottom - box.fTop + metrics.ascent - metrics.descent) / 2},
                      text);
    } else {
        // In the cell's top-left corner, a tenth of the cell in.
        const int32_t pad = std::max(width / 10, 1);
        fDC.TextOutAt(plat::Point{box.fLeft + pad, box.fTop + pad + metrics.ascent}, text);
    }
    return true;
}

// --- Calendar asset ---------------------------------------------------------------------------

CalAsset::CalAsset(int32_t role) : Asset(kCalAssetClass, role, kCalAssetType) { Reset(); }

CalAsset::~CalAsset() = default;

void CalAsset::Register() { BasePacket::RegisterMaker(kCalAssetCode, &CalAsset::Make); }

// Made from the packet code alone, so there is no role to pass yet.
std::unique_ptr<BasePacket> CalAsset::Make() { return std::make_unique<CalAsset>(kNoRole); }

bool CalAsset::Reset() {
    fColor = kDefaultColor;
    fMonth = static_cast<int16_t>(zibs::TodayMonth());
    fYear = static_cast<int16_t>(zibs::TodayYear());
    fFont = CalendarFontChoice{};
    // If the names leaf has no default face, the text is empty and so is the face.
    fFont.SetFace(CalendarNamesText(kCalendarFaceTag));
    return true;
}

// The order is day, month, year here, but month, year, day in CalTextAsset::SetDate; the plain
// integers would let a mix-up compile.
void CalAsset::SetDate(int32_t, int32_t month, int32_t year) {
    fMonth = static_cast<int16_t>(month);
    fYear = static_cast<int16_t>(year);
}

void CalAsset::SetFaceName(const std::string& name) {
    if (!name.empty()) fFont.SetFace(name);
}

void CalAsset::DrawInto(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping) {
    const zibs::Box box = MapBox(mapping, Box());
    // A box that maps to no area draws nothing, and the drawer is not even built.
    if (box.fRight <= box.fLeft || box.fBottom <= box.fTop) return;
    // The asset's size class steers the day numbers alone; the weekday names stay at class 0,
    // whatever class is chosen.
    const int32_t daySize = mapping.ScaleVertical(CalendarTextUnits(*this, fFont.sizeClass)) / 2;
    const int32_t weekdaySize = mapping.ScaleVertical(CalendarTextUnits(*this, 0)) / 2;
    CalendarContextDrawer drawer(dc, box, fMonth, fYear, fFont, daySize, weekdaySize,
                                 mapping.ScaleVertical(CGMAsset::LengthOnPage(kLineWidth, PageQueries().UnitsPerInch(*this))),
                                 fColor);
    drawer.Draw();
}

bool CalAsset::Draw(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping) {
    DrawInto(dc, mapping);
    return true;
}

bool CalAsset::DrawToArtist(MMArtist& artist, const zibs::CentredBoxMapping& mapping, bool) {
    if (plat::DrawContext* dc = artist.GetDC()) DrawInto(*dc, mapping);
    // Released whether or not a context was obtained.
    artist.ReleaseDC();
    return true;
}

bool CalAsset::DrawFitted(MMArtist& artist) {
    const zibs::CentredBoxMapping mapping = FittedMapping(*this, artist);
    return DrawToArtist(artist, mapping, false);
}

int32_t CalAsset::Write(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, kCalAssetCode);
    // Month, year and colour, then the 144-byte font choice: 150 header bytes that Read takes back
    // in the same order.
    const int16_t values[3] = {fMonth, fYear, fColor};
    stream.WriteShorts(values, 3);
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
    int16_t values[3] = {0, 0, 0};
    CalendarFontChoice font;
    std::memset(font.face, 0, sizeof font.face);
    font.sizeClass = 0;
    // Read into locals first. The members change once the header, the seek to the body and the
    // asset part have all succeeded.
    bool ok = chunk.ReadHeaderShorts(values, 3, 0) && font.Read(chunk);
    ok = ok && chunk.SeekData() && Asset::Read(stream, &chunk);
    if (ok) {
        fMonth = values[0];
        fYear = values[1];
        fColor = values[2];
        fFont = font;
    }
    // Runs after success and failure alike, so that the stream leaves this chunk either way.
    chunk.Skip();
    // A stream found bad at this point makes the answer false even though the fields have been
    // taken over.
    return ok && stream.IsGood();
}

int32_t CalAsset::WriteForViewer(UURandomAccessStream& stream, const Pane* pane) {
    PacketWriter writer;
    writer.Begin(stream, kCalAssetCode);
    const int16_t values[3] = {fMonth, fYear, fColor};
    stream.WriteShorts(values, 3);
    // The pictures stand where the project packet has its font choice, so this form does not fit
    // Read.
    WriteAssetViewerPictures(stream, *this, pane, kCalendarSlot);
    writer.EndHeader();
    Asset::Write(stream);
    return writer.End();
}

} // namespace tavik
