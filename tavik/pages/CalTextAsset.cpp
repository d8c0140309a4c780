/*
 * Draws a date heading, with a weekday line on diary pages, and saves and reloads the asset behind
 * it. The three drawing entries share one routine and differ in what they pass to it: the fitted
 * drawing measures the heading and keeps its width in layout units, and the other two scale that
 * width back as a target for the font size. The next-day flag is the second piece of state carried
 * between drawings; setters and a successful read start it afresh, and drawing to an artist flips
 * it on diary pages. Whether the page is a diary is asked through the installed page queries each
 * time.
 */
#include "tavik/pages/CalTextAsset.h"

#include "tavik/engine/MMArtist.h"
#include "tavik/pages/PageAssetSupport.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/ScriptText.h"
#include "zibs/pages/CalTextAsset.h"
#include "zibs/pages/CalendarNames.h"

#include "engine/UUChunkStream.h"
#include "platform/Font.h"

#include <algorithm>
#include <cstring>

namespace tavik {

namespace {

constexpr int32_t kCalTextAssetCode = zibs::kCalTextAssetCode;
constexpr int32_t kWeekdayFirstString = 505;

// Just the first letter counts, so it does no harm if the short buffer cuts the string.
bool WeekdayFirst() {
    char text[8];
    zibs::LoadStringToBuffer(kWeekdayFirstString, text, sizeof text);
    return text[0] == 'W' || text[0] == 'w';
}

// Builds a font for a single measurement, so a fitting run creates one font per step.
int32_t WidthAt(const CalendarFontChoice& choice, int32_t height, const std::string& text) {
    return plat::Font(choice.Description(height, 0)).TextWidth(text);
}

// The size whose width of the text comes nearest the target, stepping from
// size by the proportional correction (halved while it is larger than 1).
int32_t FitSize(const CalendarFontChoice& choice, const std::string& text, int32_t size, int32_t target,
                int32_t maxSteps) {
    // A width of 0, as an empty text gives, skips the loop and returns the starting size; the
    // division below relies on that.
    int32_t width = WidthAt(choice, size, text);
    int32_t best = size;
    int64_t bestMiss = std::llabs(int64_t{width} - target);
    for (int32_t step = 0; step < maxSteps && width > 0; ++step) {
        // The rounded change of size that would reach the target if width grew in proportion to
        // size. With size 20, width 100 and target 150 it is (20 * 50 + 50) / 100 = 10, of which
        // half is applied, so 25 is measured next.
        const int64_t e = (int64_t{size} * (target - width) + width / 2) / width;
        // A correction of 0 or 1 ends the search, while -1 is still tried.
        if (e == 0 || e == 1) break;
        const int64_t next = size + (e < -1 || e > 1 ? e / 2 : e);
        if (next < 1 || next > INT16_MAX) break;
        const int32_t measured = WidthAt(choice, static_cast<int32_t>(next), text);
        if (measured == 0) break;
        size = static_cast<int32_t>(next);
        width = measured;
        // The best size is kept apart from the current one, because widths do not grow evenly and
        // a later step may miss by more.
        if (std::llabs(int64_t{width} - target) < bestMiss) {
            bestMiss = std::llabs(int64_t{width} - target);
            best = size;
        }
    }
    return best;
}

} // namespace

CalTextAsset::CalTextAsset(int32_t role) : Asset(kCalTextAssetClass, role, kCalTextAssetType) { Reset(); }

CalTextAsset::~CalTextAsset() = default;

void CalTextAsset::Register() { BasePacket::RegisterMaker(kCalTextAssetCode, &CalTextAsset::Make); }

std::unique_ptr<BasePacket> CalTextAsset::Make() { return std::make_unique<CalTextAsset>(kNoRole); }

// With no queries installed the project kind is -1, which makes this false.
bool CalTextAsset::IsDiary() const { return PageQueries().ProjectKind(*this) == kDiaryProjectKind; }

bool CalTextAsset::Reset() {
    fColor = static_cast<int16_t>(IsDiary() ? kDiaryColor : kDefaultColor);
    fMonth = static_cast<int16_t>(zibs::TodayMonth());
    fYear = static_cast<int16_t>(zibs::TodayYear());
    fDay = static_cast<int16_t>(zibs::TodayDay());
    fFont = CalendarFontChoice{};
    fFont.SetFace(CalendarNamesText(kHeadingFaceTag));
    ResetNextDay();
    return true;
}

void CalTextAsset::SetDate(int32_t month, int32_t year, int32_t day) {
    fMonth = static_cast<int16_t>(month);
    fYear = static_cast<int16_t>(year);
    fDay = static_cast<int16_t>(day);
    // Starts the pair of diary pages over: the next DrawToArtist shows the day after the new date
    // again.
    ResetNextDay();
}

void CalTextAsset::SetFaceName(const std::string& name) {
    fFont.SetFace(name);
    ResetNextDay();
}

int32_t CalTextAsset::ToggleStyle(int32_t which) {
    ResetNextDay();
    return fFont.Toggle(which);
}

void CalTextAsset::SetSizeClass(int32_t sizeClass) {
    fFont.sizeClass = sizeClass;
    ResetNextDay();
}

void CalTextAsset::SetColor(int16_t color) {
    fColor = color;
    ResetNextDay();
}

std::string CalTextAsset::HeadingText(bool withDay, bool nextDay) const {
    zibs::CalendarDate date{fDay, fMonth, fYear};
    // Each call answers whether it carried over, and so decides whether the next one runs: 31
    // December 1999 passes through all three to become 1 January 2000, while 5 May stops after the
    // first.
    if (nextDay && zibs::NextDay(date) && zibs::NextMonth(date)) zibs::NextYear(date);
    return zibs::FormatHeading(date.day, date.month, date.year, withDay, zibs::CalendarHeadingRules::FromStrings());
}

std::string CalTextAsset::WeekdayText(bool nextDay) const {
    zibs::CalendarDate date{fDay, fMonth, fYear};
    if (nextDay && zibs::NextDay(date) && zibs::NextMonth(date)) zibs::NextYear(date);
    const zibs::CalendarNames& names = zibs::TheCalendarNames();
    // The day is numbered with the week start of the same names object that turns the number into
    // a word, so both must come from one source.
    return names.WeekdayName(zibs::dayOfWeek(date.day, date.month, date.year, names.MondayFirst()));
}

// --- Drawing ----------------------------------------------------------------------------------

int32_t CalTextAsset::DrawHeading(plat::DrawContext& dc, const zibs::Box& box, int32_t height, int32_t target,
                                  bool nextDay) {
    // The 0 tells DrawFitted that there is nothing to measure.
    if (height < 1 || box.fRight <= box.fLeft || box.fBottom <= box.fTop) return 0;
    const bool diary = IsDiary();
    const std::string heading = HeadingText(diary, nextDay);
    // The size is fitted to the heading alone; the weekday line then takes the same font, whatever
    // its own width. The cap matches the upper limit FitSize keeps for its steps.
    if (target > 0) height = FitSize(fFont, heading, std::min(height, int32_t{INT16_MAX}), target, kMaxFitSteps);
    const plat::Font font(fFont.Description(height, 0));
    const plat::TextMetrics metrics = font.Metrics();
    const int32_t width = font.TextWidth(heading);
    dc.SaveState();
    // Text larger than the box is cut at its edges instead of running into neighbouring parts of
    // the page.
    dc.IntersectClipBox(plat::Box{box.fLeft, box.fTop, box.fRight, box.fBottom});
    dc.SelectFont(&font);
    dc.SetTextColour(CalendarColour(dc, fColor));
    // A text wider than the box gets a negative offset, so it is cut equally on both sides: 140 in
    // a box of 100 starts 20 to the left.
    auto centredX = [&](int32_t textWidth) { return box.fLeft + (box.Width() - textWidth) / 2; };
    if (diary) {
        const std::string weekday = WeekdayText(nextDay);
        const bool weekdayFirst = WeekdayFirst();
        const std::string& first = weekdayFirst ? weekday : heading;
        const std::string& second = weekdayFirst ? heading : weekday;
        // The lines start one character height and 2 units below the top of the box. With height
        // 30, ascent 24 and line height 32 the baselines lie 56 and 88 below it.
        const int32_t top = box.fTop + height + 2;
        dc.TextOutAt(plat::Point{centredX(font.TextWidth(first)), top + metrics.ascent}, first);
        dc.TextOutAt(plat::Point{centredX(font.TextWidth(second)), top + metrics.height + metrics.ascent}, second);
    } else {
        dc.TextOutAt(plat::Point{centredX(width), box.fTop + (box.Height() + metrics.ascent - metrics.descent) / 2},
                     heading);
    }
    // The font is local to this call, so the context has to let go of it before the return.
    dc.SelectFont(nullptr);
    dc.RestoreState();
    return width;
}

bool CalTextAsset::DrawFitted(MMArtist& artist) {
    const zibs::CentredBoxMapping mapping = FittedMapping(*this, artist);
    const zibs::Box box = MapBox(mapping, Box());
    const int32_t height = mapping.ScaleVertical(CalendarTextUnits(*this, fFont.sizeClass));
    if (plat::DrawContext* dc = artist.GetDC()) {
        const int32_t width = DrawHeading(*dc, box, height, 0, false);
        // Stored in layout units so that drawings at another scale can use it. A width of 0 leaves
        // the earlier measurement in place.
        if (width > 0) fMeasuredWidth = mapping.UnscaleHorizontal(width);
    }
    artist.ReleaseDC();
    return true;
}

bool CalTextAsset::DrawToArtist(MMArtist& artist, const zibs::CentredBoxMapping& mapping, bool) {
    const zibs::Box box = MapBox(mapping, Box());
    const int32_t height = mapping.ScaleVertical(CalendarTextUnits(*this, fFont.sizeClass));
    // The kept width is scaled to this drawing's device units; 0 turns the fitting off.
    const int32_t target = fMeasuredWidth > 0 ? mapping.ScaleHorizontal(fMeasuredWidth) : 0;
    if (plat::DrawContext* dc = artist.GetDC()) DrawHeading(*dc, box, height, target, fNextDay);
    artist.ReleaseDC();
    // On a diary page successive calls show the next day, the stored date, the next day and so on.
    // It switches even when no context was obtained.
    fNextDay = fNextDay ? false : IsDiary();
    return true;
}

// Leaves the next-day flag as it is, so repeated calls show the same day.
bool CalTextAsset::Draw(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping) {
    const zibs::Box box = MapBox(mapping, Box());
    const int32_t height = mapping.ScaleVertical(CalendarTextUnits(*this, fFont.sizeClass));
    const int32_t target = fMeasuredWidth > 0 ? mapping.ScaleHorizontal(fMeasuredWidth) : 0;
    DrawHeading(dc, box, height, target, fNextDay);
    return true;
}

// --- Packets ----------------------------------------------------------------------------------

int32_t CalTextAsset::Write(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, kCalTextAssetCode);
    // The day comes first here, ahead of the order CalAsset uses. The four values and the font
    // choice make 152 header bytes.
    const int16_t values[4] = {fDay, fMonth, fYear, fColor};
    stream.WriteShorts(values, 4);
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
    int16_t values[4] = {0, 0, 0, 0};
    CalendarFontChoice font;
    std::memset(font.face, 0, sizeof font.face);
    font.sizeClass = 0;
    bool ok = chunk.ReadHeaderShorts(values, 4, 0) && font.Read(chunk);
    ok = ok && chunk.SeekData() && Asset::Read(stream, &chunk);
    if (ok) {
        fDay = values[0];
        fMonth = values[1];
        fYear = values[2];
        fColor = values[3];
        fFont = font;
        // The flag is not stored in the packet, so it is derived again after the asset part has
        // been read.
        ResetNextDay();
    }
    chunk.Skip();
    return ok && stream.IsGood();
}

int32_t CalTextAsset::WriteForViewer(UURandomAccessStream& stream, const Pane* pane) {
    PacketWriter writer;
    writer.Begin(stream, kCalTextAssetCode);
    const int16_t values[4] = {fDay, fMonth, fYear, fColor};
    stream.WriteShorts(values, 4);
    // The pictures are made with DrawFitted, so they show the stored date and leave the next-day
    // flag alone, but they may replace the measured width.
    WriteAssetViewerPictures(stream, *this, pane, kCalendarTextSlot);
    writer.EndHeader();
    Asset::Write(stream);
    return writer.End();
}

} // namespace tavik
