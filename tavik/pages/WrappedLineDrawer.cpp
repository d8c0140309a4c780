/*
 * Draws the laid-out lines of a text asset character by character, turning positions by quarter
 * turns with small free helpers. DrawLines passes a start point from one DrawLine call to the
 * next; DrawLine trims the range, asks FitSizeDelta for a size correction, places the line by its
 * justification and draws it. Measuring and drawing both go through SelectRunFont, which keeps the
 * current font in fFont, so whichever ran last decides what is selected in the context.
 */
#include "tavik/pages/WrappedLineDrawer.h"

#include "tavik/engine/MMFont.h"
#include "tavik/pages/PageAssetSupport.h"
#include "tavik/pages/TXTAsset.h"
#include "tavik/text/StyleRuns.h"
#include "zibs/CentredBoxMapping.h"

#include "platform/Font.h"

#include <cstring>

namespace tavik {

namespace {

constexpr char kLineFeed = '\n';
constexpr int32_t kWhiteIndex = 11;
constexpr int32_t kBlackIndex = 10;

// Compares the fields SelectRunFont fills in. A further field set there has to be compared here
// too, or a run differing in that field alone would keep the previous font.
bool SameDescription(const plat::FontDescription& a, const plat::FontDescription& b) {
    return a.face == b.face && a.characterHeight == b.characterHeight && a.weight == b.weight &&
           a.italic == b.italic && a.underline == b.underline && a.escapement == b.escapement;
}

// Angles other than 90, 180 and 270 count as 0, so 45 or -90 is drawn unturned.
int32_t NormalAngle(int32_t angle) { return angle == 90 || angle == 180 || angle == 270 ? angle : 0; }

} // namespace

zibs::Pair StartCorner(const zibs::Box& box, int32_t angle) {
    switch (NormalAngle(angle)) {
    case 90: return zibs::Pair(box.fLeft, box.fBottom);
    case 180: return zibs::Pair(box.fRight, box.fBottom);
    case 270: return zibs::Pair(box.fRight, box.fTop);
    default: return zibs::Pair(box.fLeft, box.fTop);
    }
}

int32_t ExtentAlongLine(const zibs::Box& box, int32_t angle) {
    const int32_t a = NormalAngle(angle);
    return a == 90 || a == 270 ? box.Height() : box.Width();
}

// dx runs along the line and dy across it towards the next line, with y growing downwards. At 90
// the pair (5, 12) becomes (12, -5): the text climbs the page and following lines lie further
// right, which is why StartCorner answers the left bottom corner there.
zibs::Pair TurnOffset(int32_t dx, int32_t dy, int32_t angle) {
    switch (NormalAngle(angle)) {
    case 90: return zibs::Pair(dy, -dx);
    case 180: return zibs::Pair(-dx, -dy);
    case 270: return zibs::Pair(-dy, dx);
    default: return zibs::Pair(dx, dy);
    }
}

WrappedLineDrawer::WrappedLineDrawer(const char* text, const StyleRun* runs, const std::vector<WrappedLine>* lines,
                                     const TXTAsset& asset, const MMColorEntry* colors)
    : fText(text), fRuns(runs), fLines(lines), fAsset(asset), fColors(colors) {}

WrappedLineDrawer::~WrappedLineDrawer() = default;

const StyleRun* WrappedLineDrawer::RunOf(int32_t index) const {
    // Walks the run list adding up counts: with runs of 3 and 4 characters, index 5 fails 5 < 3
    // and then falls within 3 to 6, the second run. The 64-bit start keeps the sum of counts from
    // overflowing.
    int64_t start = 0;
    const StyleRun* run = fRuns;
    for (; run != nullptr; run = run->next) {
        if (index >= start && index < start + run->count) return run;
        if (run->next == nullptr) break;
        start += run->count;
    }
    return run;
}

zibs::FontDescription WrappedLineDrawer::RunDescription(const StyleRun& run) {
    const FontList* list = FontList::ApplicationList();
    const zibs::FontDescription* info = list != nullptr ? list->GetInfo(run.style.font) : nullptr;
    return info != nullptr ? *info : zibs::FontDescription{};
}

plat::ColourValue WrappedLineDrawer::TextColour(int32_t colourMode, int32_t index, const MMColorEntry* colors) {
    // Masking turns a negative index into a large positive one, -1 into 65535, so the upper bound
    // check below also covers negative values before colors is read.
    index &= 0xFFFF;
    if (colourMode == 0 && index == kWhiteIndex) return plat::RgbColour(255, 255, 255);
    if (colourMode == 0 && index == kBlackIndex) return plat::RgbColour(0, 0, 0);
    if (colors == nullptr || index >= kColorTableEntries) return plat::RgbColour(0, 0, 0);
    const MMColorEntry& c = colors[index];
    return plat::RgbColour(c.red, c.green, c.blue);
}

int32_t WrappedLineDrawer::Vertical(int32_t length, const zibs::CentredBoxMapping& mapping) const {
    return mapping.ScaleVertical(fAsset.PointSizeToPage(length));
}

int32_t WrappedLineDrawer::Horizontal(int32_t length, const zibs::CentredBoxMapping& mapping) const {
    return mapping.ScaleHorizontal(fAsset.LengthToPage(length));
}

void WrappedLineDrawer::DrawLines(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping,
                                  const zibs::Box& box, int32_t colourMode) {
    if (fLines == nullptr || fLines->empty() || fText == nullptr || fText[0] == '\0') return;
    fColourMode = colourMode;
    zibs::Pair point = StartCorner(box, mapping.Angle());
    for (int32_t i = 0; i < static_cast<int32_t>(fLines->size()); ++i) point = DrawLine(i, point, dc, mapping, box);
    if (fFont != nullptr) {
        // The font is deselected before it is destroyed, so the context is not left referring to a
        // deleted font.
        dc.SelectFont(nullptr);
        fFont.reset();
    }
}

zibs::Pair WrappedLineDrawer::DrawLine(int32_t index, zibs::Pair start, plat::DrawContext& dc,
                                       const zibs::CentredBoxMapping& mapping, const zibs::Box& box) {
    if (fLines == nullptr || index < 0 || index >= static_cast<int32_t>(fLines->size()) || fText == nullptr) {
        return start;
    }
    const WrappedLine& line = (*fLines)[static_cast<size_t>(index)];
    const int32_t angle = NormalAngle(mapping.Angle());
    const zibs::Pair ascent = TurnOffset(0, Vertical(line.ascent, mapping), angle);
    const zibs::Pair height = TurnOffset(0, Vertical(line.height, mapping), angle);
    zibs::Pair baseline(start.fX + ascent.fX, start.fY + ascent.fY);
    // Worked out before any trimming, so that a line with nothing to draw still takes up its
    // height and the lines below keep their places.
    const zibs::Pair next(start.fX + height.fX, start.fY + height.fY);
    const int32_t target = Horizontal(line.width, mapping);

    // The stored line may reach past the text when the text changed after
    // the layout: only the characters that exist are drawn.
    const auto textLength = static_cast<int32_t>(std::strlen(fText));
    const int32_t first = line.start < 0 ? 0 : line.start;
    int32_t end = line.end > textLength ? textLength : line.end;
    bool removedLineFeed = false;
    while (end > first && fText[end - 1] == kLineFeed) {
        --end;
        removedLineFeed = true;
    }
    if (end <= first) return next;
    // Spaces stay on a line that was merely wrapped in mid-paragraph. For "ab  \n" the line feed
    // goes first and removedLineFeed then lets both spaces go, leaving "ab" to be measured and
    // justified.
    if (end == textLength || removedLineFeed) {
        while (end > first && fText[end - 1] == ' ') {
            const StyleRun* run = RunOf(end - 1);
            if (run != nullptr && RunDescription(*run).underline != 0) break;
            --end;
        }
    }
    if (end <= first) return next;

    const int16_t delta = FitSizeDelta(dc, first, end, target, mapping, angle);
    const auto width = static_cast<int16_t>(RangeWidth(dc, first, end, delta, mapping, angle));
    // The first character's run decides the justification of the whole line.
    const StyleRun* firstRun = RunOf(first);
    const int32_t justification = firstRun != nullptr ? firstRun->style.justification : kJustifyLeft;
    const int32_t extent = ExtentAlongLine(box, angle);
    zibs::Pair shift(0, 0);
    // With an extent of 400 and a width of 300, centring moves the start 50 along the line and
    // right justification 100. TurnOffset makes the 50 into (50, 0) at angle 0 but (0, -50) at 90.
    if (justification == kJustifyCentre) shift = TurnOffset((extent - width) / 2, 0, angle);
    if (justification == kJustifyRight) shift = TurnOffset(extent - width, 0, angle);
    baseline = zibs::Pair(baseline.fX + shift.fX, baseline.fY + shift.fY);

    dc.SetPen(plat::Pen{});
    dc.MoveTo(plat::Point{baseline.fX, baseline.fY});
    for (int32_t i = first; i < end; ++i) {
        const StyleRun* run = RunOf(i);
        if (run == nullptr) break;
        dc.SetTextColour(TextColour(fColourMode, run->style.color, fColors));
        SelectRunFont(*run, delta, mapping, angle, dc);
        dc.TextOut(std::string_view(fText + i, 1));
    }
    return next;
}

int32_t WrappedLineDrawer::RangeWidth(plat::DrawContext& dc, int32_t first, int32_t end, int32_t delta,
                                      const zibs::CentredBoxMapping& mapping, int32_t angle) {
    // Uses the same per-character fonts as the drawing loop in DrawLine, and leaves the last
    // character's font selected. The sum is 64-bit and clamped to INT32_MAX on return.
    int64_t width = 0;
    for (int32_t i = first; i < end; ++i) {
        const StyleRun* run = RunOf(i);
        if (run == nullptr) break;
        SelectRunFont(*run, delta, mapping, angle, dc);
        if (fFont != nullptr) width += fFont->TextWidth(std::string_view(fText + i, 1));
    }
    return width > INT32_MAX ? INT32_MAX : static_cast<int32_t>(width);
}

// Brackets the target between low and high, then halves the interval, which relies on a larger
// delta not making the line narrower. With a width of 80 plus 2 per unit of delta and a target of
// 105, growing stops at 20 (width 120), the halving tries 10, 15, 12 and 13, and as 12 and 13 both
// miss by 1, 13 is answered.
int16_t WrappedLineDrawer::FitSizeDelta(plat::DrawContext& dc, int32_t first, int32_t end, int32_t target,
                                        const zibs::CentredBoxMapping& mapping, int32_t angle) {
    auto width = [&](int32_t d) { return RangeWidth(dc, first, end, d, mapping, angle); };
    const int32_t w0 = width(0);
    if (w0 == target) return 0;
    int32_t low = 0, high = 0, lowWidth = w0, highWidth = w0;
    if (w0 < target) {
        // Growing: a line whose width no longer changes (a font that cannot
        // grow) would otherwise be measured forever; the int16 delta bounds
        // the steps.
        int32_t d = 0;
        int32_t w = w0;
        do {
            d += kGrowStep;
            w = width(d);
        } while (w < target && d + kGrowStep <= INT16_MAX);
        if (w == target) return static_cast<int16_t>(d);
        if (w < target) return static_cast<int16_t>(d);
        high = d;
        highWidth = w;
    } else {
        // Shrinking takes one step: still too wide at -10 answers -10.
        const int32_t w = width(-kGrowStep);
        if (w == target) return -kGrowStep;
        if (w > target) return -kGrowStep;
        low = -kGrowStep;
        lowWidth = w;
        high = 0;
        highWidth = w0;
    }
    while (high - low > 1) {
        const int32_t m = (low + high) / 2;
        const int32_t w = width(m);
        if (w == target) return static_cast<int16_t>(m);
        if (w < target) {
            low = m;
            lowWidth = w;
        } else {
            high = m;
            highWidth = w;
        }
    }
    return static_cast<int16_t>(int64_t{target} - lowWidth < int64_t{highWidth} - target ? low : high);
}

int32_t WrappedLineDrawer::RunDeviceSize(const StyleRun& run, const zibs::CentredBoxMapping& mapping) const {
    const zibs::FontDescription description = RunDescription(run);
    const PageAssetQueries& queries = PageQueries();
    const int32_t points = queries.TextSize(fAsset, fAsset.Role(), description.sizeClass);
    const double pageUnits = static_cast<double>(points) * queries.UnitsPerInch(fAsset) / 72.0;
    // Converting a double outside the int32 range is undefined in C++, hence the clamp first. 12
    // points at 300 units per inch give 12 * 300 / 72 = 50 before mapping.
    const double clamped = pageUnits > INT32_MAX ? INT32_MAX : pageUnits < INT32_MIN ? INT32_MIN : pageUnits;
    return mapping.ScaleVertical(static_cast<int32_t>(clamped));
}

void WrappedLineDrawer::SelectRunFont(const StyleRun& run, int32_t delta, const zibs::CentredBoxMapping& mapping,
                                      int32_t angle, plat::DrawContext& dc) {
    const zibs::FontDescription description = RunDescription(run);
    int32_t size = static_cast<int16_t>(RunDeviceSize(run, mapping) + delta);
    // A size of 6 with a delta of -10 would come to -4; the floor keeps the height positive.
    if (size < 1) size = 1;
    plat::FontDescription wanted;
    wanted.face.assign(description.face, strnlen(description.face, sizeof description.face));
    wanted.characterHeight = size;
    wanted.weight = description.bold != 0 ? plat::kFontWeightBold : plat::kFontWeightNormal;
    wanted.italic = description.italic != 0;
    wanted.underline = description.underline != 0;
    wanted.escapement = NormalAngle(angle) * 10;
    if (fFont != nullptr && SameDescription(wanted, fFontDescription)) return;
    auto font = std::make_unique<plat::Font>(wanted);
    // The new font is selected while the old one still exists; the assignment to fFont then
    // destroys the old one when the context no longer uses it.
    dc.SelectFont(font.get());
    fFont = std::move(font);
    fFontDescription = wanted;
}

} // namespace tavik
