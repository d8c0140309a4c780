/*
 * Lays out styled text as lines in an ordered list of regions, answers questions about those lines
 * and draws them. A LineBreaker hands out one measured line per call; FillRegion stacks them in a
 * region until its rule refuses one, and the same breaker then carries on in the next region.
 * Buffer changes arrive through TextChanged and lead to a wrap. Without an enclosure nothing can
 * be measured, so the wrap stays pending in fRewrapPending until RunPendingWrap can do it. Lines
 * hold text indexes and sizes but no coordinates, so drawing and lookups add up line heights from
 * the region's top.
 */
#include "tavik/text/StyledWordWrapVisual.h"

#include "platform/CodePage.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMFont.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tavik {

namespace {

// An empty box counts as nothing rather than as a point, so it cannot stretch the result toward
// its own corner.
MMShortBox Union(const MMShortBox& a, const MMShortBox& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Strict overlap on both axes.
bool Overlaps(const MMShortBox& a, const MMShortBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The fallback is static because the result is a reference and must outlive the call.
const RunStyle& FirstStyle(const StyleRun* runs) {
    static const RunStyle kNone{};
    return runs != nullptr ? runs->style : kNone;
}

int32_t TextLength(const char* text) { return text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0; }

} // namespace

// --- regions -------------------------------------------------------------

int32_t TextRegion::LinesHeight() const {
    // Summed in 32 bits because many 16-bit heights can exceed a short; callers clamp the total
    // when they store it in a box.
    int32_t sum = 0;
    for (const WrappedLine& line : lines) sum += line.height;
    return sum;
}

MMShortBox TextRegion::Bounds() const {
    if (kind != kRegionOverhang) return box;
    MMShortBox bounds = box;
    // With top 10 and box height 50, lines totalling 70 give bottom 80, while lines totalling 30
    // leave it at 60.
    bounds.bottom = ClampToShort(box.top + std::max(LinesHeight(), box.Height()));
    return bounds;
}

// --- line breaker --------------------------------------------------------

LineBreaker::LineBreaker(MMArtist& artist, const StyledTextBuffer& buffer) : fArtist(artist), fBuffer(buffer) {
    MoveTo(0);
}

// The run is looked up again with each move, because NextLine reads fRun for the font metrics at
// the end of the text.
void LineBreaker::MoveTo(int32_t index) {
    fPosition = std::clamp(index, 0, fBuffer.Length());
    fRun = RunAt(fBuffer.FirstRun(), fBuffer.Length(), fPosition, false, fOffset);
}

// The scan has to begin at a known character start: in a double-byte text the byte before index
// may be a trail byte, which cannot be told from a single character by looking at it alone. The
// result does not go below from.
int32_t LineBreaker::PreviousChar(int32_t from, int32_t index) const {
    if (index <= from) return from;
    const std::string_view piece(fBuffer.Text() + from, static_cast<size_t>(index - from));
    return from + static_cast<int32_t>(plat::CharPrev(piece, piece.size()));
}

int32_t LineBreaker::NextChar(int32_t index) const {
    const std::string_view text(fBuffer.Text(), static_cast<size_t>(fBuffer.Length()));
    return static_cast<int32_t>(plat::CharNext(text, static_cast<size_t>(index)));
}

// Height is a maximum of its own, not ascent plus descent, since it includes external leading.
// Width is left alone; the caller adds it up.
void LineBreaker::TakeMaxima(WrappedLine& line, const WrappedLine& piece) {
    line.ascent = std::max(line.ascent, piece.ascent);
    line.descent = std::max(line.descent, piece.descent);
    line.height = std::max(line.height, piece.height);
}

// Walks the runs that cover the range, adding widths and keeping the largest metrics, with each
// piece measured in its own run's font. A range that is empty or reversed after clamping gives
// zero width and zero metrics.
WrappedLine LineBreaker::MeasureRange(int32_t a, int32_t b) {
    WrappedLine result;
    const int32_t length = fBuffer.Length();
    a = std::clamp(a, 0, length);
    b = std::clamp(b, a, length);
    result.start = a;
    result.end = b;
    int32_t offset = 0;
    // The run holding a (an empty run there adds its metrics only when the
    // range is empty, for a final empty line).
    StyleRun* run = RunAt(fBuffer.FirstRun(), length, a, a < b, offset);
    int32_t index = a;
    int32_t width = 0;
    while (run != nullptr && index < b) {
        // Only the first run can be entered in its middle. With a run of 10 characters, offset 4
        // and 9 characters wanted, 6 are measured here and the other 3 come from the next run at
        // offset 0.
        const int32_t count = std::min(run->count - offset, b - index);
        if (count > 0 && run->style.font != nullptr) {
            fArtist.SetFont(run->style.font);
            result.ascent = std::max(result.ascent, fArtist.FontAscent());
            result.descent = std::max(result.descent, fArtist.FontDescent());
            result.height = std::max(result.height, fArtist.FontLineSpacing());
            width += fArtist.TextWidth(fBuffer.Text() + index, ClampToShort(count));
            fArtist.ReleaseFont();
        }
        // Characters of a run without a font add no width, but the index must still pass them to
        // stay in step with the runs.
        index += std::max(count, 0);
        run = run->next;
        offset = 0;
    }
    result.width = ClampToShort(width);
    return result;
}

// line.end marks the text accepted so far, while scan runs ahead over spaces to the next word.
// Each word is measured from line.end, so the spaces before it count with it. With characters 10
// wide and maxWidth 50, "ab cde" accepts "ab" (20), refuses " cde" (20 + 40), then takes the
// space, giving width 30 and end 3; the next line starts at "cde".
WrappedLine LineBreaker::NextLine(int32_t maxWidth) {
    WrappedLine line;
    line.start = line.end = fPosition;
    const int32_t length = fBuffer.Length();
    const char* text = fBuffer.Text();
    // At the end of the text the line is empty with zero height, and the position does not move.
    if (fPosition >= length) return line;

    int32_t width = 0;
    int32_t scan = fPosition;
    bool endedAtBreak = false; // at a newline or the terminator
    for (bool done = false; !done;) {
        while (scan < length && text[scan] == ' ') ++scan;
        const char c = scan < length ? text[scan] : '\0';
        if (c != '\0' && c != '\n') {
            // Stepping by whole characters keeps a trail byte from being compared with the space
            // or the newline.
            int32_t wordEnd = scan;
            while (wordEnd < length && text[wordEnd] != ' ' && text[wordEnd] != '\n') wordEnd = NextChar(wordEnd);
            const WrappedLine piece = MeasureRange(line.end, wordEnd);
            if (width + piece.width <= maxWidth) {
                width += piece.width;
                TakeMaxima(line, piece);
                line.end = wordEnd;
                scan = wordEnd;
                // A line that is exactly full ends here, without measuring another word.
                done = width == maxWidth;
            } else if (width > 0) {
                done = true; // the word starts the next line
            } else {
                // A word longer than a line: its largest prefix that fits,
                // whole characters only; nothing when not even one fits.
                int32_t fitEnd = scan;
                WrappedLine fitting = MeasureRange(line.end, line.end);
                // The whole word is already known not to fit, so the loop stops short of wordEnd.
                // With characters 10 wide and maxWidth 25, "abcdef" tries 10, 20 and 30, and keeps
                // "ab".
                for (int32_t next = NextChar(scan); next < wordEnd; next = NextChar(next)) {
                    const WrappedLine prefix = MeasureRange(line.end, next);
                    if (prefix.width > maxWidth) break;
                    fitEnd = next;
                    fitting = prefix;
                }
                if (fitEnd > scan) {
                    width += fitting.width;
                    TakeMaxima(line, fitting);
                    line.end = fitEnd;
                }
                done = true;
            }
        } else if (c == '\n') {
            // The newline and any spaces just before it join the line without adding to its width,
            // so centring and right alignment go by the words. The newline's run still gives its
            // metrics, which is where a blank line gets its height.
            TakeMaxima(line, MeasureRange(scan, scan + 1));
            line.end = scan + 1;
            endedAtBreak = true;
            done = true;
        } else {
            // The terminator: trailing spaces as far as they fit.
            int32_t end = length;
            WrappedLine rest = MeasureRange(line.end, end);
            // Gives back one character at a time until the rest fits; what is given back starts
            // the next line.
            while (end > line.end && width + rest.width > maxWidth) {
                end = PreviousChar(line.end, end);
                rest = MeasureRange(line.end, end);
            }
            width += rest.width;
            TakeMaxima(line, rest);
            line.end = end;
            // An empty last line still gets the height of its run's font.
            if (fRun != nullptr && fRun->style.font != nullptr) {
                WrappedLine metrics;
                metrics.ascent = fRun->style.font->Ascent();
                metrics.descent = fRun->style.font->Descent();
                metrics.height = fRun->style.font->LineSpacing();
                TakeMaxima(line, metrics);
            }
            endedAtBreak = true;
            done = true;
        }
    }
    // A line ended by a word that did not fit, or by being full, takes the following spaces one by
    // one while there is room. Those left over begin the next line.
    if (!endedAtBreak) {
        while (line.end < length && text[line.end] == ' ') {
            const WrappedLine space = MeasureRange(line.end, line.end + 1);
            if (width + space.width > maxWidth) break;
            width += space.width;
            TakeMaxima(line, space);
            ++line.end;
        }
    }
    line.width = ClampToShort(width);
    // The position must be set before the cut: a cut moves it back to the shorter end, and setting
    // it afterwards would skip the text that was cut off.
    MoveTo(line.end);
    CutAtJustificationChange(line);
    return line;
}

// Works on the finished line, so that one line has one justification and DrawContent can take it
// from the line's first character.
void LineBreaker::CutAtJustificationChange(WrappedLine& line) {
    if (line.end <= line.start) return;
    int32_t offset = 0;
    const StyleRun* run = RunAt(fBuffer.FirstRun(), fBuffer.Length(), line.start, true, offset);
    if (run == nullptr) return;
    const int32_t justification = run->style.justification;
    // Turns the offset inside the run into the run's own start. For a line starting at 12 with
    // offset 4 in a run of 10, the run starts at 8 and the next one at 18.
    int32_t runStart = line.start - offset;
    for (int32_t next = runStart + run->count; run->next != nullptr && next < line.end; next += run->count) {
        run = run->next;
        if (next > line.start && run->count > 0 && run->style.justification != justification) {
            // The metrics are replaced, not merged, so a tall font after the cut no longer affects
            // this line's height.
            const WrappedLine cut = MeasureRange(line.start, next);
            line.end = next;
            line.width = cut.width;
            line.ascent = cut.ascent;
            line.descent = cut.descent;
            line.height = cut.height;
            MoveTo(next);
            return;
        }
    }
}

// --- the visual ----------------------------------------------------------

StyledWordWrapVisual::StyledWordWrapVisual(int16_t layer, const char* text, const StyleRun* runs,
                                           int32_t maximumLength)
    : MMVisual(layer),
      fBuffer(text != nullptr ? TextLength(text) + 1 : 256, StyledTextBuffer::kWordWrapGrowStep, nullptr,
              FirstStyle(runs), maximumLength) {
    // Runs that do not cover the text exactly are not used: the text then
    // takes the first run's style.
    if (text != nullptr && *text != '\0' && (runs == nullptr || !fBuffer.InsertStringWithRuns(text, runs)))
        fBuffer.InsertString(text);
    // Keeps the initial text from being something the user can undo.
    fBuffer.ClearUndo();
    // Registered last, so inserting the initial text does not call TextChanged on a half-built
    // object.
    fBuffer.AddListener(this);
}

StyledWordWrapVisual::~StyledWordWrapVisual() { fBuffer.RemoveListener(this); }

// Regions fill in the order they are added. Lines in the argument are not copied; the pending wrap
// makes them.
void StyledWordWrapVisual::AddRegion(const TextRegion& region) {
    auto copy = std::make_unique<TextRegion>();
    copy->kind = region.kind;
    copy->box = region.box;
    fRegions.push_back(std::move(copy));
    fRewrapPending = 1;
}

const TextRegion* StyledWordWrapVisual::Region(int32_t index) const {
    return index >= 0 && index < RegionCount() ? fRegions[static_cast<size_t>(index)].get() : nullptr;
}

// The record lives in the region's vector, so the pointer is good only until the next wrap clears
// or resizes it.
const WrappedLine* StyledWordWrapVisual::Line(int32_t region, int32_t line) const {
    const TextRegion* r = Region(region);
    if (r == nullptr || line < 0 || line >= static_cast<int32_t>(r->lines.size())) return nullptr;
    return &r->lines[static_cast<size_t>(line)];
}

// The region is invalidated at its old place before its box changes, and again after the wrap, so
// both the area it leaves and the one it takes are redrawn.
void StyledWordWrapVisual::SetRegionGeometry(int32_t index, const MMShortBox& box) {
    if (index < 0 || index >= RegionCount()) return;
    InvalidateRegion(index);
    // A waiting wrap runs first so that the line ends read below belong to the current text.
    RunPendingWrap();
    TextRegion& region = *fRegions[static_cast<size_t>(index)];
    if (region.kind == kRegionColumn) {
        // A column keeps its height for now: moving the top from 10 to 30 moves the bottom from
        // 110 to 130. Filling it then sets the bottom from its lines.
        const int32_t dy = int32_t{box.top} - region.box.top;
        region.box = {box.left, box.top, box.right, ClampToShort(region.box.bottom + dy)};
    } else {
        region.box = box;
    }
    // Where this region's text ended before the change; WrapFrom must get past it before it may
    // keep a later region. The value -2 lies below any position and so sets no such limit.
    const int32_t changeEnd = region.lines.empty() ? -2 : region.lines.back().end;
    const int32_t from = index > 0 ? index - 1 : 0;
    WrapFromRegion(from, changeEnd);
    InvalidateRegionsFrom(from);
}

// Selecting the whole text first makes the insertion replace it. Null text counts as empty, and
// runs the buffer refuses fall back to a plain insertion.
void StyledWordWrapVisual::SetText(const char* text, const StyleRun* runs) {
    fBuffer.Select(0, fBuffer.Length());
    const char* s = text != nullptr ? text : "";
    if (runs == nullptr || !fBuffer.InsertStringWithRuns(s, runs)) fBuffer.InsertString(s);
    fRewrapPending = 1;
}

void StyledWordWrapVisual::AppendText(const char* text, const StyleRun* runs) {
    // Taken before the insertion, since afterwards Length() includes the new text and the redraw
    // would start too late.
    const int32_t oldEnd = fBuffer.Length();
    fBuffer.SetCaret(oldEnd);
    const char* s = text != nullptr ? text : "";
    if (runs == nullptr || !fBuffer.InsertStringWithRuns(s, runs)) fBuffer.InsertString(s);
    InvalidateFromIndex(oldEnd);
    fRewrapPending = 1;
}

void StyledWordWrapVisual::AppendTextWithStyle(const char* text, const RunStyle& style) {
    StyleRun run;
    run.style = style;
    // The one run covers the text exactly, which the buffer requires before it uses the runs.
    run.count = TextLength(text);
    AppendText(text, &run);
}

// Joins the two ranges and holds them to the text laid out so far. With a 3, b 5, c 3, d 9 and the
// last index at 7, Rewrap gets 3 and 7.
void StyledWordWrapVisual::TextChanged(int32_t a, int32_t b, int32_t c, int32_t d) {
    const int32_t last = LastLaidOutIndex();
    Rewrap(std::min(std::min(a, c), last), std::min(std::max(b, d), last));
}

// The range is for overrides; here every change wraps the whole text.
void StyledWordWrapVisual::Rewrap(int32_t /*from*/, int32_t /*to*/) { WrapAll(); }

// Made on first need and then kept, even if the visual leaves its enclosure, though it is not
// handed out while outside one.
MMArtist* StyledWordWrapVisual::MeasuringArtist() {
    if (Enclosure() == nullptr) return nullptr;
    if (!fMeasuringArtist) fMeasuringArtist = MMArtist::Create(MMShortBox{0, 0, 1, 1}, nullptr, false);
    return fMeasuringArtist.get();
}

std::unique_ptr<LineBreaker> StyledWordWrapVisual::CreateLineBreaker() {
    MMArtist* artist = MeasuringArtist();
    return artist != nullptr ? std::make_unique<LineBreaker>(*artist, fBuffer) : nullptr;
}

void StyledWordWrapVisual::RunPendingWrap() {
    if (fRewrapPending != 0 && Enclosure() != nullptr) WrapAll();
}

// Appends to the lines already in the region, so a caller that starts afresh must clear them
// first. yOffset must equal the height of the lines kept; the breaker is left at the first
// character not placed.
void StyledWordWrapVisual::FillRegion(TextRegion& region, LineBreaker& breaker, int32_t yOffset, bool finalLine) {
    const int32_t length = fBuffer.Length();
    const int32_t width = region.box.Width();
    int32_t y = region.box.top + yOffset;
    // A line of no characters makes no progress: the region takes no more
    // after one that is its first line or follows another such line.
    bool previousEmpty = region.lines.empty();
    if (region.kind == kRegionColumn) {
        while (breaker.Position() < length) {
            const WrappedLine line = breaker.NextLine(width);
            // An empty line leaves the position where it was, so going on would loop for ever.
            if (line.end == line.start) break;
            region.lines.push_back(line);
        }
        if (finalLine && length > 0 && fBuffer.Text()[length - 1] == '\n' && breaker.Position() >= length &&
            !region.lines.empty()) {
            // Copying the last line gives the extra one the same height and metrics; only its
            // range and width are reset.
            WrappedLine extra = region.lines.back();
            extra.start = extra.end = length;
            extra.width = 0;
            region.lines.push_back(extra);
        }
        // Adds up all lines, including those kept from before, so yOffset plays no part for a
        // column.
        region.box.bottom = ClampToShort(region.box.top + region.LinesHeight());
        return;
    }
    if (region.box.top >= region.box.bottom) return;
    while (y < region.box.bottom && breaker.Position() < length) {
        const int32_t lineStart = breaker.Position();
        const WrappedLine line = breaker.NextLine(width);
        const bool empty = line.end == line.start;
        if (empty && previousEmpty) break;
        previousEmpty = empty;
        const bool fits = region.kind == kRegionFixed ? y + line.height < region.box.bottom : y < region.box.bottom;
        if (fits) {
            region.lines.push_back(line);
        } else if (breaker.Position() != lineStart) {
            // Hands the refused line back, so the next region breaks the same text again at its
            // own width.
            breaker.MoveTo(lineStart);
        }
        // This counts a refused line too: it was refused because y plus its height reached the
        // bottom, so the loop ends here.
        y += line.height;
    }
}

void StyledWordWrapVisual::WrapAll() {
    std::unique_ptr<LineBreaker> breaker = CreateLineBreaker();
    if (!breaker) {
        // Nothing is cleared in this case: the old lines stay until a wrap can really run.
        fRewrapPending = 1;
        return;
    }
    fRewrapPending = 0;
    // All regions are cleared before filling, so those the text no longer reaches do not keep old
    // lines.
    for (auto& region : fRegions) region->lines.clear();
    if (fBuffer.Length() == 0 || fRegions.empty()) return;
    for (auto& region : fRegions) {
        if (breaker->Position() >= fBuffer.Length()) break;
        FillRegion(*region, *breaker, 0, false);
    }
}

// Keeps the lines above the one holding index, wraps from that line on and stops once the later
// regions are known to be still right. With no laid-out region or no artist it hands over to
// WrapAll, which marks the wrap as pending if need be.
void StyledWordWrapVisual::WrapFrom(int32_t index, int32_t changeEnd) {
    const int16_t r = RegionOfIndex(index);
    std::unique_ptr<LineBreaker> breaker = r >= 0 ? CreateLineBreaker() : nullptr;
    if (!breaker) {
        WrapAll();
        return;
    }
    TextRegion& region = *fRegions[static_cast<size_t>(r)];
    int16_t yOffset = 0;
    // An index on a line boundary finds the earlier line, so wrapping restarts one line up within
    // the region, where a word from the next line may now fit.
    int16_t line = LineOfIndex(r, index, yOffset);
    if (line < 0) {
        line = 0;
        yOffset = 0;
    }
    // Read before the resize below, which drops this line's record.
    const int32_t lineStart = line < static_cast<int32_t>(region.lines.size())
                                  ? region.lines[static_cast<size_t>(line)].start
                                  : (region.lines.empty() ? 0 : region.lines.back().end);
    region.lines.resize(static_cast<size_t>(std::min<int32_t>(line, static_cast<int32_t>(region.lines.size()))));
    breaker->MoveTo(lineStart);
    FillRegion(region, *breaker, yOffset, true);
    for (size_t i = static_cast<size_t>(r) + 1; i < fRegions.size(); ++i) {
        TextRegion& later = *fRegions[i];
        // A later region is kept, with all those after it, when its first line starts just where
        // the breaker stands and the change lies wholly before that. With changeEnd 40, a region
        // starting at 57 is kept if the breaker has arrived at 57.
        if (!later.lines.empty() && later.lines.front().start == breaker->Position() && changeEnd < breaker->Position())
            break;
        later.lines.clear();
        FillRegion(later, *breaker, 0, true);
    }
}

// Goes back to the nearest region that has lines, because an empty one offers no text index to
// start from.
void StyledWordWrapVisual::WrapFromRegion(int32_t region, int32_t changeEnd) {
    for (int32_t r = std::min(region, RegionCount() - 1); r >= 0; --r) {
        const TextRegion& candidate = *fRegions[static_cast<size_t>(r)];
        if (!candidate.lines.empty()) {
            WrapFrom(candidate.lines.front().start, changeEnd);
            return;
        }
    }
    WrapAll();
}

void StyledWordWrapVisual::WrapFromRegionLine(int32_t region, int32_t line, int32_t changeEnd) {
    if (line > 0) {
        if (const WrappedLine* previous = Line(region, line - 1)) {
            WrapFrom(previous->start, changeEnd);
            return;
        }
    }
    const int32_t earlier = region > 0 ? PreviousRegionWithLines(region) : -1;
    if (earlier < 0) {
        WrapAll();
        return;
    }
    WrapFrom(fRegions[static_cast<size_t>(earlier)]->lines.back().start, changeEnd);
}

// --- queries -------------------------------------------------------------

int16_t StyledWordWrapVisual::RegionOfIndex(int32_t index) const {
    int16_t lastWithLines = -1;
    for (int32_t r = 0; r < RegionCount(); ++r) {
        const TextRegion& region = *fRegions[static_cast<size_t>(r)];
        if (region.lines.empty()) continue;
        // The end is exclusive, so an index between two regions belongs to the one it starts. With
        // regions 0..40 and 40..90, index 40 is in the second; 90 is in neither and gets the last
        // region with lines. The result is -1 when nothing is laid out.
        if (region.lines.front().start <= index && index < region.lines.back().end) return static_cast<int16_t>(r);
        lastWithLines = static_cast<int16_t>(r);
    }
    return lastWithLines;
}

// The first match wins and all four edges count as inside. A result of 0 may also mean that no
// region was hit, or that there are none.
int16_t StyledWordWrapVisual::RegionAtPoint(MMShortPoint point) const {
    for (int32_t r = 0; r < RegionCount(); ++r) {
        const MMShortBox b = fRegions[static_cast<size_t>(r)]->Bounds();
        if (point.x >= b.left && point.x <= b.right && point.y >= b.top && point.y <= b.bottom)
            return static_cast<int16_t>(r);
    }
    return 0;
}

int16_t StyledWordWrapVisual::LineOfIndex(int32_t region, int32_t index, int16_t& yOffset) const {
    yOffset = 0;
    const TextRegion* r = Region(region);
    if (r == nullptr) return -1;
    int32_t y = 0;
    for (size_t i = 0; i < r->lines.size(); ++i) {
        const WrappedLine& line = r->lines[i];
        if (line.start <= index && index <= line.end) {
            yOffset = ClampToShort(y);
            return static_cast<int16_t>(i);
        }
        y += line.height;
    }
    return -1;
}

int16_t StyledWordWrapVisual::LineAtY(int32_t region, MMShortPoint point, int16_t& yOffset) const {
    yOffset = 0;
    const TextRegion* r = Region(region);
    if (r == nullptr || r->lines.empty() || point.y < r->box.top) return 0;
    int32_t top = r->box.top;
    for (size_t i = 0; i < r->lines.size(); ++i) {
        const int32_t height = r->lines[i].height;
        if (top <= point.y && point.y <= top + height) {
            yOffset = ClampToShort(top - r->box.top);
            return static_cast<int16_t>(i);
        }
        // Not moved past the last line, so that the fallback below returns that line's own top.
        if (i + 1 < r->lines.size()) top += height;
    }
    yOffset = ClampToShort(top - r->box.top);
    return static_cast<int16_t>(r->lines.size() - 1);
}

// Smaller than the buffer's length when the regions are too small for the text.
int32_t StyledWordWrapVisual::LastLaidOutIndex() const {
    for (int32_t r = RegionCount() - 1; r >= 0; --r) {
        const TextRegion& region = *fRegions[static_cast<size_t>(r)];
        if (!region.lines.empty()) return region.lines.back().end;
    }
    return 0;
}

bool StyledWordWrapVisual::AllTextLaidOut() {
    RunPendingWrap();
    return fBuffer.Length() == 0 || LastLaidOutIndex() >= fBuffer.Length();
}

// An index where one line ends and the next begins is in both lines.
bool StyledWordWrapVisual::IndexInLine(int32_t index, int32_t region, int32_t line) const {
    const WrappedLine* l = index <= fBuffer.Length() ? Line(region, line) : nullptr;
    return l != nullptr && l->start <= index && index <= l->end;
}

bool StyledWordWrapVisual::IndexInRegion(int32_t index, int32_t region) const {
    const TextRegion* r = index <= fBuffer.Length() ? Region(region) : nullptr;
    return r != nullptr && !r->lines.empty() && r->lines.front().start <= index && index <= r->lines.back().end;
}

bool StyledWordWrapVisual::IsLineStart(int32_t index, int32_t region, int32_t line) const {
    const WrappedLine* l = index <= fBuffer.Length() ? Line(region, line) : nullptr;
    return l != nullptr && l->start == index;
}

bool StyledWordWrapVisual::IsLineEnd(int32_t index, int32_t region, int32_t line) const {
    const WrappedLine* l = index <= fBuffer.Length() ? Line(region, line) : nullptr;
    return l != nullptr && l->end == index;
}

// Passing RegionCount() or more searches from the last region.
int32_t StyledWordWrapVisual::PreviousRegionWithLines(int32_t region) const {
    for (int32_t r = std::min(region, RegionCount()) - 1; r >= 0; --r)
        if (!fRegions[static_cast<size_t>(r)]->lines.empty()) return r;
    return -1;
}

// Passing -1 searches from the first region.
int32_t StyledWordWrapVisual::NextRegionWithLines(int32_t region) const {
    for (int32_t r = std::max(region + 1, 0); r < RegionCount(); ++r)
        if (!fRegions[static_cast<size_t>(r)]->lines.empty()) return r;
    return -1;
}

int32_t StyledWordWrapVisual::JustificationAt(int32_t index) const {
    int32_t offset = 0;
    const StyleRun* run = RunAt(fBuffer.FirstRun(), fBuffer.Length(), index, true, offset);
    return run != nullptr ? run->style.justification : kJustifyLeft;
}

int32_t StyledWordWrapVisual::JustifyOffset(int32_t justification, int32_t regionWidth, int32_t lineWidth) {
    if (justification == kJustifyCentre) return (regionWidth - lineWidth) / 2;
    if (justification == kJustifyRight) return regionWidth - lineWidth;
    return 0;
}

// --- redrawing -----------------------------------------------------------

void StyledWordWrapVisual::InvalidateRegion(int32_t index) { InvalidateRegionRange(index, index); }

// Works on whole regions and holds both ends to the list, so callers may pass an index past it.
// Outside an enclosure it does nothing.
void StyledWordWrapVisual::InvalidateRegionRange(int32_t first, int32_t last) {
    if (Enclosure() == nullptr) return;
    for (int32_t r = std::max(first, 0); r <= last && r < RegionCount(); ++r)
        Enclosure()->InvalidateBox(fRegions[static_cast<size_t>(r)]->Bounds());
}

void StyledWordWrapVisual::InvalidateRegionsFrom(int32_t index) { InvalidateRegionRange(index, RegionCount() - 1); }

void StyledWordWrapVisual::InvalidateSelection() {
    const int16_t first = RegionOfIndex(fBuffer.SelectionStart());
    const int16_t last = RegionOfIndex(fBuffer.SelectionEnd());
    // RegionOfIndex gives -1 when nothing is laid out; region 0 then stands in.
    InvalidateRegionRange(std::max<int32_t>(first, 0), std::max<int32_t>(last, 0));
}

void StyledWordWrapVisual::InvalidateFromIndex(int32_t index) {
    InvalidateRegionsFrom(std::max<int32_t>(RegionOfIndex(index), 0));
}

// --- the visual's operations ---------------------------------------------

MMShortBox StyledWordWrapVisual::Bounds() const {
    // The bounds are those of the laid-out text: a wrap that waits runs
    // first (it changes only the layout, not what the visual shows).
    const_cast<StyledWordWrapVisual*>(this)->RunPendingWrap();
    MMShortBox bounds{};
    for (const auto& region : fRegions) bounds = Union(bounds, region->Bounds());
    return bounds;
}

MMShortPoint StyledWordWrapVisual::Position() const {
    // Starts at the largest 16-bit value so that any region's corner replaces it; with no regions
    // this value is what comes back.
    MMShortPoint point{32767, 32767};
    for (const auto& region : fRegions) {
        point.x = std::min(point.x, region->box.left);
        point.y = std::min(point.y, region->box.top);
    }
    return point;
}

bool StyledWordWrapVisual::ContainsPoint(MMShortPoint point) const {
    for (const auto& region : fRegions)
        if (region->Bounds().Contains(point)) return true;
    return false;
}

// Moves only the boxes. Lines store no coordinates and the widths stay the same, so no new wrap is
// needed.
void StyledWordWrapVisual::MoveTo(MMShortPoint point) {
    const MMShortPoint from = Position();
    const int32_t dx = int32_t{point.x} - from.x;
    const int32_t dy = int32_t{point.y} - from.y;
    for (auto& region : fRegions) region->box = region->box.Offset(dx, dy);
}

void StyledWordWrapVisual::DrawContent(MMArtist& artist) {
    const MMShortBox clip = artist.ClipBox();
    const char* text = fBuffer.Text();
    for (const auto& region : fRegions) {
        if (region->lines.empty() || !Overlaps(region->Bounds(), clip)) continue;
        int32_t top = region->box.top;
        for (const WrappedLine& line : region->lines) {
            const int32_t x = region->box.left + JustifyOffset(JustificationAt(line.start), region->box.Width(),
                                                              line.width);
            // One baseline serves all runs of the line, so fonts of different sizes stand level.
            // With top 100, height 20 and descent 4 it is 116, and any external leading falls
            // above the text.
            const int32_t baseline = top + line.height - line.descent;
            int32_t offset = 0;
            StyleRun* run = RunAt(fBuffer.FirstRun(), fBuffer.Length(), line.start, true, offset);
            bool positioned = false;
            // The offset applies only to the run the line starts in; later runs are drawn from
            // their beginning.
            for (int32_t index = line.start; run != nullptr && index < line.end; run = run->next, offset = 0) {
                const int32_t count = std::min(run->count - offset, line.end - index);
                if (count <= 0 || run->style.font == nullptr) {
                    index += std::max(count, 0);
                    continue;
                }
                artist.SetFont(run->style.font);
                // Placed once per line, at its first drawable run; the runs after it rely on the
                // artist's text position moving on as text is drawn.
                if (!positioned) {
                    artist.MoveTextTo({ClampToShort(x), ClampToShort(baseline)});
                    positioned = true;
                }
                DrawRunText(artist, run->style.color, text + index, count);
                index += count;
            }
            artist.ReleaseFont();
            top += line.height;
        }
    }
}

} // namespace tavik
