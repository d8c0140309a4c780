/*
 * Maps between indices in a styled text buffer, the wrapped lines that show them and points on
 * screen, and edits that buffer while marking the layout out of date. An index alone is ambiguous
 * where one line ends and the next starts, so the caret and both selection ends carry region and
 * line hints, with -1 for unknown, which Resolve checks before it searches. Functions that need
 * current lines call RunPendingWrap first; edits invalidate the touched text, change the buffer
 * and then drop the hints. A second class holds the resulting boxes, in point coordinates, and
 * blinks and draws them as caret or selection.
 */
#include "tavik/text/StyledEditWordWrapVisual.h"

#include "platform/CodePage.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMFont.h"

#include <algorithm>
#include <string_view>

namespace tavik {

namespace {

bool IsBreak(char c) { return c == ' ' || c == '\n' || c == '\0'; }

// Null when no run is found at the index or when the run has no font, so callers must test the
// result.
MMFont* FontAt(const StyledTextBuffer& buffer, int32_t index, bool preferFollowing) {
    int32_t offset = 0;
    const StyleRun* run = RunAt(buffer.FirstRun(), buffer.Length(), index, preferFollowing, offset);
    return run != nullptr ? run->style.font : nullptr;
}

} // namespace

StyledEditWordWrapVisual::StyledEditWordWrapVisual(int16_t layer, const char* text, const StyleRun* runs,
                                                   int32_t maximumLength)
    : StyledWordWrapVisual(layer, text, runs, maximumLength) {
    fBuffer.SetCaret(fBuffer.Length());
}

// Must follow a change of text or style: the lines may break elsewhere, so old region and line
// numbers could name the wrong line. With -1 in place the next CaretPoint searches by index alone.
void StyledEditWordWrapVisual::ForgetHints() {
    fStartRegion = fStartLine = fEndRegion = fEndLine = -1;
    fCaretPointDirty = 1;
}

// Steps by whole characters, so a double-byte character is never split. The index is cut to the
// text length before the lookup, and 0 or less gives 0.
int32_t StyledEditWordWrapVisual::PrevChar(int32_t index) const {
    if (index <= 0) return 0;
    const std::string_view text(fBuffer.Text(), static_cast<size_t>(fBuffer.Length()));
    return static_cast<int32_t>(plat::CharPrev(text, static_cast<size_t>(std::min(index, fBuffer.Length()))));
}

// Just the lower bound is clamped here. MoveRight and IndexAtPoint call it with an index that is
// still before the end of the text.
int32_t StyledEditWordWrapVisual::NextChar(int32_t index) const {
    const std::string_view text(fBuffer.Text(), static_cast<size_t>(fBuffer.Length()));
    return static_cast<int32_t>(plat::CharNext(text, static_cast<size_t>(std::max(index, 0))));
}

// --- caret and selection ---------------------------------------------------

void StyledEditWordWrapVisual::SetCaretAt(int32_t index, int16_t region, int16_t line) {
    // The line is kept along with the index because an index on a line boundary has two places on
    // screen, the end of one line and the start of the next.
    fBuffer.SetCaret(index);
    fStartRegion = fEndRegion = region;
    fStartLine = fEndLine = line;
    fCaretPointDirty = 1;
}

// Each end has its own hints, as the two may lie on different lines or regions. Passing -1 leaves
// the place to be found by Resolve.
void StyledEditWordWrapVisual::SetSelectionHints(int32_t start, int32_t end, int16_t startRegion, int16_t startLine,
                                                 int16_t endRegion, int16_t endLine) {
    fBuffer.Select(start, end);
    fStartRegion = startRegion;
    fStartLine = startLine;
    fEndRegion = endRegion;
    fEndLine = endLine;
    fCaretPointDirty = 1;
}

// Returns the caret's bottom-left corner and caches it until the dirty flag is set. A place found
// without a hint is stored as the new hint, so later calls and moves start from the same line.
MMShortPoint StyledEditWordWrapVisual::CaretPoint() {
    RunPendingWrap();
    if (fCaretPointDirty != 0) {
        const CaretPlace place = Resolve(fBuffer.SelectionStart(), fStartRegion, fStartLine);
        if (fStartRegion == -1) {
            fStartRegion = place.region;
            fStartLine = place.line;
        }
        fCaretPoint = PointOfIndex(place.region, place.line, place.index);
        fCaretPointDirty = 0;
    }
    return fCaretPoint;
}

CaretPlace StyledEditWordWrapVisual::Resolve(int32_t index, int16_t region, int16_t line) const {
    CaretPlace place;
    place.index = std::clamp(index, 0, fBuffer.Length());
    place.region = region;
    place.line = line;
    if (IndexInLine(place.index, region, line)) return place;
    int16_t yOffset = 0;
    if (!IndexInRegion(place.index, region)) place.region = RegionOfIndex(place.index);
    place.line = place.region >= 0 ? LineOfIndex(place.region, place.index, yOffset) : 0;
    if (place.line < 0) place.line = 0;
    return place;
}

// --- points and indices ----------------------------------------------------

int32_t StyledEditWordWrapVisual::WidthOf(int32_t a, int32_t b) const {
    // Measures run by run because each run has its own font. With runs of 4 and 10 bytes, a = 2
    // and b = 7, it measures 2 bytes in the first font and 3 in the second. The offset counts for
    // the first run alone, so the loop step resets it to 0.
    int32_t offset = 0;
    const StyleRun* run = RunAt(fBuffer.FirstRun(), fBuffer.Length(), a, true, offset);
    int32_t width = 0;
    for (int32_t index = a; run != nullptr && index < b; run = run->next, offset = 0) {
        const int32_t count = std::min(run->count - offset, b - index);
        if (count > 0 && run->style.font != nullptr)
            width += run->style.font->TextWidth(fBuffer.Text() + index, ClampToShort(count));
        index += std::max(count, 0);
    }
    return width;
}

// The whole line follows the justification of its first character. The region must exist, as its
// pointer is used untested.
int32_t StyledEditWordWrapVisual::LineLeft(int32_t region, const WrappedLine& line) const {
    const TextRegion* r = Region(region);
    return r->box.left + JustifyOffset(JustificationAt(line.start), r->box.Width(), line.width);
}

int16_t StyledEditWordWrapVisual::LineSpacingAt(int32_t index) const {
    MMFont* font = FontAt(fBuffer, index, false);
    return font != nullptr ? font->LineSpacing() : 0;
}

MMShortPoint StyledEditWordWrapVisual::PointOfIndex(int16_t region, int16_t line, int32_t index) {
    const WrappedLine* l = Line(region, line);
    if (l == nullptr) {
        // No line anywhere: where the first character would stand.
        const TextRegion* first = Region(0);
        if (first == nullptr) return {};
        const MMShortBox b = first->Bounds();
        const StyleRun* run = fBuffer.FirstRun();
        const int32_t justification = run != nullptr ? run->style.justification : kJustifyLeft;
        const int32_t x = justification == kJustifyCentre ? b.left + b.Width() / 2
                          : justification == kJustifyRight ? b.right
                                                            : b.left;
        // One line spacing below the top, so that y is a line's bottom here too.
        return {ClampToShort(x), ClampToShort(b.top + LineSpacingAt(0))};
    }
    const TextRegion& r = *Region(region);
    int32_t y = r.box.top;
    for (int32_t i = 0; i <= line; ++i) y += r.lines[static_cast<size_t>(i)].height;
    const int32_t x = LineLeft(region, *l) + WidthOf(l->start, std::clamp(index, l->start, l->end));
    return {ClampToShort(x), ClampToShort(y)};
}

MMShortPoint StyledEditWordWrapVisual::PointOfIndexAnywhere(int32_t index) {
    const CaretPlace place = Resolve(index, -1, -1);
    return PointOfIndex(place.region, place.line, place.index);
}

// Finds the region, then the line by y, then the character by x. The returned place names the line
// that was hit, so an index shared by two lines stays on the clicked one, and its point is the
// snapped caret position, not the point passed in.
CaretPlace StyledEditWordWrapVisual::IndexAtPoint(MMShortPoint point) {
    RunPendingWrap();
    CaretPlace place;
    int32_t region = RegionAtPoint(point);
    const TextRegion* r = Region(region);
    if (r == nullptr || r->lines.empty()) {
        // A region without lines cannot take the caret, so it goes to the end of the nearest
        // earlier text, or to index 0 when there is none.
        region = PreviousRegionWithLines(region);
        if (region < 0) {
            place.index = 0;
            place.region = -1;
            place.line = 0;
        } else {
            const TextRegion& earlier = *Region(region);
            place.index = earlier.lines.back().end;
            place.region = static_cast<int16_t>(region);
            place.line = static_cast<int16_t>(earlier.lines.size() - 1);
        }
        place.point = PointOfIndex(place.region, place.line, place.index);
        return place;
    }
    int16_t yOffset = 0;
    place.region = static_cast<int16_t>(region);
    place.line = LineAtY(region, point, yOffset);
    const WrappedLine& line = r->lines[static_cast<size_t>(place.line)];
    place.index = line.start;
    int32_t x0 = LineLeft(region, line);
    // A point left of the text, or a line with no width, keeps the line start set above.
    if (line.width > 0 && point.x >= x0) {
        int32_t offset = 0;
        const StyleRun* run = RunAt(fBuffer.FirstRun(), fBuffer.Length(), line.start, true, offset);
        int32_t index = line.start;
        bool found = false;
        for (; run != nullptr && index < line.end && !found; run = run->next, offset = 0) {
            const int32_t count = std::min(run->count - offset, line.end - index);
            if (count <= 0 || run->style.font == nullptr) {
                index += std::max(count, 0);
                continue;
            }
            const int32_t segmentEnd = index + count;
            const int32_t segmentWidth = run->style.font->TextWidth(fBuffer.Text() + index, ClampToShort(count));
            if (point.x < x0 + segmentWidth) {
                // Past a character when the point is at or beyond its middle.
                int32_t before = 0;
                int32_t at = index;
                while (at < segmentEnd) {
                    const int32_t next = std::min(NextChar(at), segmentEnd);
                    const int32_t after =
                        run->style.font->TextWidth(fBuffer.Text() + index, ClampToShort(next - index));
                    // Both widths are measured from the start of the segment, so their mean is the
                    // middle of the character. With characters 10 and 8 wide the middles are at 5
                    // and (10 + 18) / 2 = 14; a point 12 to the right of x0 passes the first and
                    // stops before the second.
                    if (point.x < x0 + (before + after) / 2) break;
                    at = next;
                    before = after;
                }
                index = at;
                found = true;
            } else {
                // The point lies beyond this run's part of the line; x0 moves on so that the next
                // part is measured from its own left edge. A point right of the last part ends at
                // line.end.
                x0 += segmentWidth;
                index = segmentEnd;
            }
        }
        place.index = std::min(index, line.end);
    }
    place.point = PointOfIndex(place.region, place.line, place.index);
    return place;
}

void StyledEditWordWrapVisual::SetCaretFromPoint(MMShortPoint point) {
    const CaretPlace place = IndexAtPoint(point);
    // SetCaretAt marks the cached point dirty, so the point already worked out has to be stored
    // after this call, not before.
    SetCaretAt(place.index, place.region, place.line);
    fCaretPoint = place.point;
    fCaretPointDirty = 0;
}

// --- moves -----------------------------------------------------------------

CaretPlace StyledEditWordWrapVisual::MoveLeft(int32_t index, int16_t region, int16_t line) {
    RunPendingWrap();
    index = std::clamp(index, 0, fBuffer.Length());
    const WrappedLine* l = Line(region, line);
    // At a line start with a line before it, the index stays and just the line changes: the caret
    // jumps to the end of the previous line. The next move left then passes a character.
    if (l != nullptr && index == l->start && (line > 0 || PreviousRegionWithLines(region) >= 0)) {
        if (line > 0) {
            --line;
        } else {
            region = static_cast<int16_t>(PreviousRegionWithLines(region));
            // The last line of the earlier region is not looked up here; -1 makes Resolve find the
            // line from the index within that region.
            line = -1;
        }
    } else if (index > 0) {
        index = PrevChar(index);
    }
    CaretPlace place = Resolve(index, region, line);
    place.point = PointOfIndex(place.region, place.line, place.index);
    return place;
}

CaretPlace StyledEditWordWrapVisual::MoveRight(int32_t index, int16_t region, int16_t line) {
    RunPendingWrap();
    index = std::clamp(index, 0, fBuffer.Length());
    const WrappedLine* l = Line(region, line);
    // The mirror of MoveLeft: at a line end with text following, the caret goes to the start of
    // the next line with the same index. If no later region has lines, the region becomes negative
    // and Resolve searches again.
    if (l != nullptr && index == l->end && index < fBuffer.Length()) {
        if (Line(region, line + 1) != nullptr) {
            ++line;
        } else {
            region = static_cast<int16_t>(NextRegionWithLines(region));
            line = 0;
        }
    } else if (index < fBuffer.Length()) {
        index = NextChar(index);
    }
    CaretPlace place = Resolve(index, region, line);
    place.point = PointOfIndex(place.region, place.line, place.index);
    return place;
}

CaretPlace StyledEditWordWrapVisual::MoveUp(int32_t index, int16_t region, int16_t line) {
    return MoveVertically(index, region, line, true);
}

CaretPlace StyledEditWordWrapVisual::MoveDown(int32_t index, int16_t region, int16_t line) {
    return MoveVertically(index, region, line, false);
}

CaretPlace StyledEditWordWrapVisual::MoveVertically(int32_t index, int16_t region, int16_t line, bool up) {
    RunPendingWrap();
    CaretPlace place = Resolve(index, region, line);
    place.point = PointOfIndex(place.region, place.line, place.index);
    const WrappedLine* current = Line(place.region, place.line);
    if (current == nullptr) return place;
    const TextRegion& r = *Region(place.region);
    const int32_t justification = JustificationAt(place.index);
    const int32_t x = place.point.x - (r.box.left + JustifyOffset(justification, r.box.Width(), current->width));
    const int32_t width = std::max<int32_t>(current->width, 1);
    // A line of width 0 or 1 has no useful share and would divide badly; it counts as 100 percent,
    // so the caret aims at the right end of the target line.
    const int32_t percent = width == 1 ? 100 : std::clamp(x * 100 / width, 0, 100);

    int32_t targetRegion = place.region;
    int32_t targetLine = up ? place.line - 1 : place.line + 1;
    if (Line(targetRegion, targetLine) == nullptr) {
        targetRegion = up ? PreviousRegionWithLines(place.region) : NextRegionWithLines(place.region);
        if (targetRegion < 0) return place;
        targetLine = up ? static_cast<int32_t>(Region(targetRegion)->lines.size()) - 1 : 0;
    }
    const TextRegion& target = *Region(targetRegion);
    const WrappedLine& targetRecord = target.lines[static_cast<size_t>(targetLine)];
    // One unit below the top of the target line once the heights above it are added, so that the
    // lookup by y lands inside that line and not on its border.
    int32_t y = target.box.top + 1;
    for (int32_t i = 0; i < targetLine; ++i) y += target.lines[static_cast<size_t>(i)].height;
    const int32_t tx = target.box.left + JustifyOffset(justification, target.box.Width(), targetRecord.width) +
                       percent * targetRecord.width / 100;
    return IndexAtPoint({ClampToShort(tx), ClampToShort(y)});
}

// Works from a plain caret and leaves an existing selection alone. In "ab cd" a caret at 4 selects
// 3..5, and a caret at 2, just after the word, selects 0..2.
void StyledEditWordWrapVisual::SelectWord() {
    const int32_t length = fBuffer.Length();
    if (fBuffer.SelectionStart() != fBuffer.SelectionEnd() || length == 0) return;
    const char* text = fBuffer.Text();
    const int32_t caret = fBuffer.SelectionStart();
    // Spaces and newlines are single bytes and never the second byte of a
    // double-byte character, so byte steps stop on character starts.
    int32_t start = caret;
    while (start > 0 && text[start - 1] != ' ' && text[start - 1] != '\n') --start;
    int32_t end = caret;
    while (end < length && !IsBreak(text[end])) ++end;
    if (start == end) {
        // No word touches the caret. A space under it is selected by itself; at a newline or at
        // the end of the text the caret stays as it was.
        if (caret < length && text[caret] == ' ') SetSelectionHints(caret, caret + 1, -1, -1, -1, -1);
        return;
    }
    SetSelectionHints(start, end, -1, -1, -1, -1);
}

// Uses the selection start as the caret, so it also works after a double click has selected a
// word. A caret at the very end of the text selects nothing.
void StyledEditWordWrapVisual::SelectLine() {
    RunPendingWrap();
    const int32_t caret = fBuffer.SelectionStart();
    if (caret >= fBuffer.Length()) return;
    int16_t region = RegionOfIndex(caret);
    int16_t yOffset = 0;
    int16_t line = region >= 0 ? LineOfIndex(region, caret, yOffset) : -1;
    const WrappedLine* l = Line(region, line);
    if (l == nullptr) return;
    // The search may return the line that ends at the caret, but the character at the caret
    // belongs to the next line, so that one is taken.
    if (caret == l->end) {
        if (Line(region, line + 1) != nullptr) {
            ++line;
        } else {
            region = static_cast<int16_t>(NextRegionWithLines(region));
            line = 0;
        }
        l = Line(region, line);
        if (l == nullptr) return;
    }
    SetSelectionHints(l->start, l->end, region, line, region, line);
}

// --- edits -----------------------------------------------------------------

bool StyledEditWordWrapVisual::CharFits(char c, const StyleRun* runs) {
    RunPendingWrap();
    if (fBuffer.SelectionStart() != fBuffer.SelectionEnd()) return true;
    const CaretPlace place = Resolve(fBuffer.SelectionStart(), fStartRegion, fStartLine);
    const TextRegion* region = Region(place.region);
    if (region == nullptr || place.region != RegionCount() - 1 || region->kind != kRegionFixed ||
        region->lines.empty() || place.line != static_cast<int16_t>(region->lines.size() - 1))
        return true;
    MMFont* font = runs != nullptr ? runs->style.font : (fBuffer.CurrentRun() ? fBuffer.CurrentRun()->style.font : nullptr);
    if (font == nullptr) return true;
    const char one[2] = {c, '\0'};
    const int32_t w = font->TextWidth(one, 1);
    const int32_t h = font->LineSpacing();
    const WrappedLine& line = region->lines.back();
    const int32_t above = region->LinesHeight() - line.height;
    const int32_t width = region->box.Width();
    const int32_t height = region->box.Height();
    // Three cases: the character fits the line as it is; it is too wide and needs a new line of
    // height h below; or it fits in width but makes the line taller. With a box 40 high and two
    // lines of 14, a wrapped character of height 14 needs 14 + 14 + 14 = 42 and is refused.
    if (line.height >= h && line.width + w <= width) return true;
    if (line.width + w > width) return above + line.height + h <= height;
    return above + h <= height;
}

// A refused character returns before anything is changed. The selection is invalidated before the
// insert, because its indices refer to the old text; a null style leaves the choice of style to
// the buffer.
bool StyledEditWordWrapVisual::InsertChar(char c, const RunStyle* style) {
    StyleRun run;
    if (style != nullptr) {
        run.style = *style;
        run.count = 1;
    }
    if (!CharFits(c, style != nullptr ? &run : nullptr)) return false;
    InvalidateSelection();
    const bool inserted = style != nullptr ? fBuffer.InsertCharWithStyle(c, *style) : fBuffer.InsertChar(c);
    InvalidateFromIndex(fBuffer.SelectionStart());
    ForgetHints();
    return inserted;
}

// Invalidates from the position before the insert and again from the one after it, as the two may
// differ. There is no CharFits test here, so a long string may run past what the regions can show.
bool StyledEditWordWrapVisual::InsertString(const char* s, const StyleRun* runs) {
    InvalidateFromIndex(fBuffer.SelectionStart());
    const bool inserted = runs != nullptr ? fBuffer.InsertStringWithRuns(s, runs) : fBuffer.InsertString(s);
    InvalidateFromIndex(fBuffer.SelectionStart());
    ForgetHints();
    return inserted;
}

void StyledEditWordWrapVisual::Delete() {
    if (fBuffer.Length() == 0) return;
    // The region lookup below needs lines that match the text as it is before the deletion.
    RunPendingWrap();
    const int16_t a = RegionOfIndex(fBuffer.SelectionStart());
    InvalidateRegionsFrom(std::max<int32_t>(a, 0));
    fBuffer.Delete();
    if (a < 0) {
        // The deletion began in text that no region held, so there is no region to start from and
        // the whole text is wrapped at once.
        WrapAll();
        Invalidate();
    } else {
        const int16_t b = RegionOfIndex(fBuffer.SelectionStart());
        // The deletion may leave the caret in an earlier region than before; starting from the
        // lower of the two covers both.
        InvalidateRegionsFrom(b >= 0 ? std::min(a, b) : a);
    }
    ForgetHints();
}

// Undoing may move the caret, so the text is invalidated from its place before and after.
void StyledEditWordWrapVisual::Undo() {
    InvalidateFromIndex(fBuffer.SelectionStart());
    fBuffer.Undo();
    InvalidateFromIndex(fBuffer.SelectionStart());
    ForgetHints();
}

// A style can change fonts and so move line breaks. The selection is invalidated while it still
// describes the old layout, and the hints are dropped again after the change.
bool StyledEditWordWrapVisual::ApplyStyle(const RunStyle& style) {
    ForgetHints();
    InvalidateSelection();
    const bool applied = fBuffer.ApplyStyle(style);
    ForgetHints();
    InvalidateFromIndex(fBuffer.SelectionStart());
    return applied;
}

bool StyledEditWordWrapVisual::ApplyRuns(const StyleRun* runs) {
    ForgetHints();
    InvalidateSelection();
    const bool applied = fBuffer.ApplyRuns(runs);
    ForgetHints();
    InvalidateFromIndex(fBuffer.SelectionStart());
    return applied;
}

// Gives a closing newline the style of the character before it. For "abcd\n" the runs of 3..4 are
// copied and applied to 4..5. Texts shorter than 3 bytes, or not ending in a newline, are left
// alone.
void StyledEditWordWrapVisual::FixFinalNewlineStyle() {
    const int32_t length = fBuffer.Length();
    if (length < 3 || fBuffer.Text()[length - 1] != '\n') return;
    // Already in that style: nothing to do, and the undo record of the edit
    // just made stays (restyling would replace it with a style change).
    int32_t offset = 0;
    const StyleRun* before = RunAt(fBuffer.FirstRun(), length, PrevChar(length - 1), true, offset);
    const StyleRun* newline = RunAt(fBuffer.FirstRun(), length, length - 1, true, offset);
    if (before != nullptr && newline != nullptr && RunStylesEqual(before->style, newline->style)) return;
    const int32_t start = fBuffer.SelectionStart();
    const int32_t end = fBuffer.SelectionEnd();
    fBuffer.Select(PrevChar(length - 1), length - 1);
    StyleRun* runs = fBuffer.CopySelectionRuns();
    if (runs != nullptr) {
        fBuffer.Select(length - 1, length);
        fBuffer.ApplyRuns(runs);
        // The copied runs belong to this function and must be freed here once applied.
        FreeRuns(runs);
    }
    // Restores the user's selection, which was borrowed for the copy and the restyling. The line
    // hints are not touched; the cached caret point is recomputed.
    fBuffer.Select(start, end);
    fCaretPointDirty = 1;
}

// --- selection boxes -------------------------------------------------------

void StyledEditWordWrapVisual::SelectionBoxes(std::vector<MMShortBox>& boxes) {
    // Builds one box per line: from the start to its line's end, full lines between, and the last
    // line up to the end. An empty selection gives a single box of zero width.
    RunPendingWrap();
    boxes.clear();
    // Text past the last laid-out index has no line to draw on, so both ends are pulled back to
    // it.
    const int32_t last = LastLaidOutIndex();
    const int32_t s0 = std::min(fBuffer.SelectionStart(), last);
    const int32_t s1 = std::min(fBuffer.SelectionEnd(), last);
    const CaretPlace start = Resolve(s0, fStartRegion, fStartLine);
    const CaretPlace end = Resolve(s1, fEndRegion, fEndLine);
    if (Line(start.region, start.line) == nullptr || Line(end.region, end.line) == nullptr) return;
    auto add = [&](int16_t region, int16_t line, int32_t from, int32_t to) {
        const WrappedLine& l = *Line(region, line);
        const MMShortPoint a = PointOfIndex(region, line, from);
        const MMShortPoint b = PointOfIndex(region, line, to);
        // The points lie on the line's bottom, so the top is found by subtracting the line height.
        boxes.push_back({a.x, ClampToShort(a.y - l.height), b.x, a.y});
    };
    if (start.region == end.region && start.line == end.line) {
        add(start.region, start.line, s0, s1);
        return;
    }
    add(start.region, start.line, s0, Line(start.region, start.line)->end);
    int16_t region = start.region;
    int16_t line = start.line;
    while (true) {
        if (Line(region, line + 1) != nullptr) {
            ++line;
        } else {
            const int32_t next = NextRegionWithLines(region);
            // No lines are left before the end was reached; the boxes gathered so far are kept.
            if (next < 0) return;
            region = static_cast<int16_t>(next);
            line = 0;
        }
        const WrappedLine& l = *Line(region, line);
        if (region == end.region && line == end.line) {
            add(region, line, l.start, s1);
            return;
        }
        add(region, line, l.start, l.end);
    }
}

// --- the cursor ------------------------------------------------------------

WordWrapCursorVisual::WordWrapCursorVisual(int16_t layer, int16_t color, int32_t blinkPeriodMs)
    : MMVisual(layer), SimpleTask(nullptr), fColor(color), fBlinkPeriod(blinkPeriodMs) {}

// Without an enclosure there is nothing to redraw; the boxes are still kept by the callers.
void WordWrapCursorVisual::InvalidateBoxes() {
    if (Enclosure() == nullptr) return;
    for (const MMShortBox& box : fBoxes) Enclosure()->InvalidateBox(box);
}

// The point is the bottom-left corner, as CaretPoint returns it: (50, 36) with height 14 and width
// 2 gives left 50, top 22, right 52, bottom 36. Invalidating before and after the change redraws
// both the old and the new place.
void WordWrapCursorVisual::SetCaretBox(MMShortPoint point, int16_t height, int16_t width) {
    InvalidateBoxes();
    fBoxes.assign(1, MMShortBox{point.x, ClampToShort(point.y - height), ClampToShort(point.x + width), point.y});
    InvalidateBoxes();
}

void WordWrapCursorVisual::SetBoxes(const std::vector<MMShortBox>& boxes) {
    InvalidateBoxes();
    fBoxes = boxes;
    InvalidateBoxes();
}

// Flips between shown and hidden when the countdown runs out. With fShowAllowed at 0 a hidden
// cursor still appears, but a visible one is no longer hidden. While inactive, the countdown
// stands still.
void WordWrapCursorVisual::Step(int32_t elapsedMs) {
    if (fActive == 0) return;
    fCountdown -= elapsedMs;
    if (fCountdown > 0) return;
    if (IsHidden()) {
        SetHidden(false);
    } else if (fShowAllowed != 0) {
        SetHidden(true);
    }
    // Restarts with a full period and drops any overshoot, so a long step causes one flip, not
    // several.
    fCountdown = fBlinkPeriod;
}

MMShortBox WordWrapCursorVisual::Bounds() const {
    MMShortBox bounds{};
    for (const MMShortBox& box : fBoxes) {
        // Empty boxes are left out, as their corners would stretch the union without drawing
        // anything.
        if (box.IsEmpty()) continue;
        bounds = bounds.IsEmpty() ? box
                                  : MMShortBox{std::min(bounds.left, box.left), std::min(bounds.top, box.top),
                                               std::max(bounds.right, box.right), std::max(bounds.bottom, box.bottom)};
    }
    return bounds;
}

MMShortPoint WordWrapCursorVisual::Position() const {
    if (fBoxes.empty()) return {};
    // Starts at the largest 16-bit value so that the first box replaces it. Empty boxes count
    // here, unlike in Bounds, so the two may give different corners.
    MMShortPoint point{32767, 32767};
    for (const MMShortBox& box : fBoxes) {
        point.x = std::min(point.x, box.left);
        point.y = std::min(point.y, box.top);
    }
    return point;
}

void WordWrapCursorVisual::MoveTo(MMShortPoint point) {
    // Read before the loop, since the boxes it is taken from are about to move. Each box is
    // shifted by the same amount, which keeps a selection of several lines in shape.
    const MMShortPoint from = Position();
    for (MMShortBox& box : fBoxes) box = box.Offset(int32_t{point.x} - from.x, int32_t{point.y} - from.y);
}

void WordWrapCursorVisual::DrawContent(MMArtist& artist) {
    for (const MMShortBox& box : fBoxes) {
        // Drawing is cut to the clip box, so a caret or selection reaching past it is drawn in
        // part or not at all. The stored boxes stay whole.
        const MMShortBox part = Intersect(box, fClipBox);
        if (!part.IsEmpty()) artist.FillBox(part, static_cast<uint8_t>(fColor));
    }
}

} // namespace tavik
