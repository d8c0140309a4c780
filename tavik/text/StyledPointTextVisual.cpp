/*
 * Draws and edits one unwrapped line of styled text and blinks a caret box beside it. The edit
 * visual checks typed and pasted text against its pixel limit first, then changes the buffer
 * through Change, which brackets the edit with redraws and marks the cached bounds and caret point
 * stale. Bounds and CaretPoint recompute those caches when next asked. Whole-text extents need the
 * enclosure's artist, while partial widths add up the fonts' own widths run by run. The caret
 * visual knows nothing of the text: its owner must give it position, width and height.
 */
#include "tavik/text/StyledPointTextVisual.h"

#include "platform/CodePage.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMFont.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tavik {

namespace {

int32_t StringLength(const char* text) { return text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0; }

MMArtist* EnclosureArtist(const MMVisual& visual) {
    return visual.Enclosure() != nullptr ? visual.Enclosure()->Artist() : nullptr;
}

// Gives a zero extent when the artist, the text or the runs are missing, so callers need no check
// of their own.
StyleRunsExtent MeasureIn(const MMVisual& visual, const char* text, const StyleRun* runs) {
    MMArtist* artist = EnclosureArtist(visual);
    if (artist == nullptr || text == nullptr || runs == nullptr) return {};
    return MeasureStyleRuns(*artist, text, runs);
}

// With p (10, 50), ascent 12, descent 3 and width 40 the box is (10, 38, 50, 53).
MMShortBox BoxAround(MMShortPoint p, const StyleRunsExtent& extent) {
    return {p.x, ClampToShort(p.y - extent.ascent), ClampToShort(p.x + extent.width),
            ClampToShort(p.y + extent.descent)};
}

// Draws the runs' pieces one after another from the baseline point; a run
// that claims more characters than the text holds draws only what is there.
void DrawStyledLine(MMArtist& artist, MMShortPoint at, const char* text, const StyleRun* runs) {
    if (text == nullptr || runs == nullptr) return;
    artist.SetFont(runs->style.font);
    // The position is set only once; each further piece relies on the text position the piece
    // before it left behind.
    artist.MoveTextTo(at);
    int32_t remaining = StringLength(text);
    const char* p = text;
    for (const StyleRun* run = runs; run != nullptr && remaining > 0;) {
        // With 5 characters left and runs of 3 and 10, the pieces drawn are 3 and 2 long. A
        // negative count becomes 0 and draws nothing.
        const int32_t count = std::clamp(run->count, 0, remaining);
        if (count > 0) DrawRunText(artist, run->style.color, p, count);
        p += count;
        remaining -= count;
        artist.ReleaseFont();
        run = run->next;
        if (run != nullptr) artist.SetFont(run->style.font);
    }
    artist.ReleaseFont();
}

} // namespace

// --- StyledPointTextVisual -------------------------------------------------

StyledPointTextVisual::StyledPointTextVisual(MMShortPoint position, int16_t layer)
    : MMPointBasedVisual(position, layer) {}

StyledPointTextVisual::~StyledPointTextVisual() { FreeRuns(fRuns); }

void StyledPointTextVisual::SetText(const char* text, const RunStyle& style) {
    // Called before and after the change, because the old and the new text can cover different
    // areas.
    Invalidate();
    const int32_t length = StringLength(text);
    // A block of the same length is reused. Otherwise the old block is freed before the copy
    // below, so text must not point into this visual's own text.
    if (!fText || length != fLength) fText.reset(new char[static_cast<size_t>(length) + 1]);
    if (length > 0) std::memcpy(fText.get(), text, static_cast<size_t>(length));
    fText[length] = '\0';
    fLength = length;
    FreeRuns(fRuns);
    fRuns = NewRun(style, length);
    Invalidate();
}

void StyledPointTextVisual::AppendText(const char* text, const RunStyle& style) {
    if (!fText || fRuns == nullptr) {
        SetText(text, style);
        return;
    }
    const int32_t added = StringLength(text);
    // The run is made before anything changes, so a failure here leaves text and runs as they
    // were.
    StyleRun* run = NewRun(style, added);
    if (run == nullptr) return;
    Invalidate();
    AppendRun(fRuns, run);
    // The joined text is built beside the old one and swapped in last. Appending 3 characters to 2
    // takes a block of 6 with the final zero.
    std::unique_ptr<char[]> joined(new char[static_cast<size_t>(fLength) + static_cast<size_t>(added) + 1]);
    std::memcpy(joined.get(), fText.get(), static_cast<size_t>(fLength));
    if (added > 0) std::memcpy(joined.get() + fLength, text, static_cast<size_t>(added));
    fLength += added;
    joined[fLength] = '\0';
    fText = std::move(joined);
    Invalidate();
}

StyleRunsExtent StyledPointTextVisual::Measure() const { return MeasureIn(*this, fText.get(), fRuns); }

MMShortBox StyledPointTextVisual::Bounds() const { return BoxAround(Position(), Measure()); }

void StyledPointTextVisual::DrawContent(MMArtist& artist) { DrawStyledLine(artist, Position(), fText.get(), fRuns); }

// --- StyledPointTextEditVisual ---------------------------------------------

namespace {

RunStyle FirstStyle(const StyleRun* runs) { return runs != nullptr ? runs->style : RunStyle{}; }

MMFont* FontOfRunAt(const StyledTextBuffer& buffer, int32_t index) {
    int32_t offset = 0;
    const StyleRun* run = RunAt(buffer.FirstRun(), buffer.Length(), index, false, offset);
    return run != nullptr ? run->style.font : nullptr;
}

} // namespace

StyledPointTextEditVisual::StyledPointTextEditVisual(MMShortPoint position, int16_t layer, const char* text,
                                                     const StyleRun* runs, int32_t capacity, int32_t growStep,
                                                     int32_t maximumLength, int16_t maximumWidth)
    : MMPointBasedVisual(position, layer), fBuffer(capacity, growStep, text, FirstStyle(runs), maximumLength),
      fMaximumWidth(maximumWidth) {}

// Both caches depend on the text and on the position, so edits and moves make them stale together.
void StyledPointTextEditVisual::MarkDirty() {
    fBoundsDirty = 1;
    fCaretDirty = 1;
}

// The return type is deduced, so this definition must stay above the edits that call it. The
// redraws and the marking happen even when the buffer refuses the edit.
template <class Edit>
auto StyledPointTextEditVisual::Change(Edit edit) {
    Invalidate();
    MarkDirty();
    auto result = edit();
    fPendingLead = 0;
    // Marked again because anything that asked for the bounds during the edit would have cached
    // them too early; the redraw below must measure the finished text.
    MarkDirty();
    Invalidate();
    return result;
}

// New text replaces the selection, so the selected part does not count against the limit: a text
// 100 wide with 30 selected keeps 70.
int32_t StyledPointTextEditVisual::KeptWidth() const { return Bounds().Width() - SelectionWidth(); }

// A double-byte character takes two calls: the first holds the lead byte and returns, the second
// measures both bytes and lets the buffer complete the character. fPendingLead mirrors what the
// buffer holds, so the two must be set and dropped together.
bool StyledPointTextEditVisual::InsertChar(char c, const RunStyle* style) {
    const auto byte = static_cast<uint8_t>(c);
    if (fPendingLead == 0 && byte != 0 && plat::IsLeadByte(byte)) {
        // The buffer holds a lead byte without changing anything; the
        // width is checked once the character is complete.
        if (KeptWidth() >= fMaximumWidth) return false;
        const bool held = style != nullptr ? fBuffer.InsertCharWithStyle(c, *style) : fBuffer.InsertChar(c);
        fPendingLead = held ? byte : 0;
        return held;
    }
    // A held lead byte and c form a two-byte string; a single byte is followed by zeros, so
    // StringLength below gives 2 or 1.
    const char character[3] = {fPendingLead != 0 ? static_cast<char>(fPendingLead) : c,
                               fPendingLead != 0 ? c : '\0', '\0'};
    const int32_t current = KeptWidth();
    const StyleRun* currentRun = fBuffer.CurrentRun();
    // Measures in the font the character will get: that of the given style, else that of the
    // current run. Without a font the width counts as 0.
    const MMFont* font = style != nullptr ? style->font : (currentRun != nullptr ? currentRun->style.font : nullptr);
    const int32_t width =
        font != nullptr ? font->TextWidth(character, static_cast<int16_t>(StringLength(character))) : 0;
    // Reaching the limit exactly is allowed: with a maximum of 100 and 95 kept, a width of 5 goes
    // in and 6 is refused. Once the kept text fills the limit, even a character of width 0 is
    // refused.
    if (current >= fMaximumWidth || current + width > fMaximumWidth) {
        // A zero byte is refused and makes the buffer drop a held lead byte,
        // so the next key does not pair with it.
        if (fPendingLead != 0) (void)fBuffer.InsertChar('\0');
        fPendingLead = 0;
        return false;
    }
    // Only c is passed on, since the buffer already has the lead byte from the call before.
    return Change([&] { return style != nullptr ? fBuffer.InsertCharWithStyle(c, *style) : fBuffer.InsertChar(c); });
}

bool StyledPointTextEditVisual::InsertString(const char* s, const StyleRun* runs) {
    MMArtist* artist = EnclosureArtist(*this);
    if (artist == nullptr || s == nullptr) return false;
    // Without runs the string takes the style typing gets at the caret, so
    // it is measured in that style throughout.
    StyleRun own;
    if (runs == nullptr) {
        if (fBuffer.CurrentRun() != nullptr) own.style = fBuffer.CurrentRun()->style;
        own.count = StringLength(s);
    }
    const int32_t width = MeasureStyleRuns(*artist, s, runs != nullptr ? runs : &own).width;
    // The string must fit as a whole; nothing is cut off. With a maximum of 100 and 70 kept, a
    // width of 30 goes in and 31 is refused.
    if (width + KeptWidth() > fMaximumWidth) return false;
    return Change([&] { return runs != nullptr ? fBuffer.InsertStringWithRuns(s, runs) : fBuffer.InsertString(s); });
}

bool StyledPointTextEditVisual::Delete() {
    return Change([&] { return fBuffer.Delete(); });
}

void StyledPointTextEditVisual::Undo() {
    // Change stores the edit's result in a variable, which cannot be void, so the lambda returns a
    // value that nobody uses.
    Change([&] {
        fBuffer.Undo();
        return true;
    });
}

bool StyledPointTextEditVisual::ApplyStyle(const RunStyle& style) {
    return Change([&] { return fBuffer.ApplyStyle(style); });
}

bool StyledPointTextEditVisual::ApplyRuns(const StyleRun* runs) {
    return Change([&] { return fBuffer.ApplyRuns(runs); });
}

// The text stays the same, so only the caret point goes stale; the bounds stay cached and no
// redraw is asked for. A half-typed character is forgotten.
void StyledPointTextEditVisual::SetCaret(int32_t index) {
    fBuffer.SetCaret(index);
    fPendingLead = 0;
    fCaretDirty = 1;
}

void StyledPointTextEditVisual::Select(int32_t start, int32_t end) {
    fBuffer.Select(start, end);
    fPendingLead = 0;
    fCaretDirty = 1;
}

MMShortPoint StyledPointTextEditVisual::CaretPoint() {
    if (fCaretDirty != 0) {
        fCaretPoint = PointOfIndex(fBuffer.SelectionStart());
        fCaretDirty = 0;
    }
    return fCaretPoint;
}

// Both ends are clamped to the text and b to at least a, so a reversed range has width 0. With
// runs of 3 and 4 characters, 2..5 takes 1 character from the first run and 2 from the second.
int32_t StyledPointTextEditVisual::WidthBetween(int32_t a, int32_t b) const {
    a = std::clamp(a, 0, fBuffer.Length());
    b = std::clamp(b, a, fBuffer.Length());
    int32_t offset = 0;
    const StyleRun* run = RunAt(fBuffer.FirstRun(), fBuffer.Length(), a, true, offset);
    int32_t width = 0;
    // The offset applies only to the run that holds a; later runs are measured from their start. A
    // run without a font adds no width, but its characters are still passed.
    for (int32_t index = a; run != nullptr && index < b; run = run->next, offset = 0) {
        const int32_t count = std::min(run->count - offset, b - index);
        if (count > 0 && run->style.font != nullptr)
            width += run->style.font->TextWidth(fBuffer.Text() + index, ClampToShort(count));
        index += std::max(count, 0);
    }
    return width;
}

MMShortPoint StyledPointTextEditVisual::PointOfIndex(int32_t index) const {
    const MMShortPoint p = Position();
    return {ClampToShort(p.x + WidthBetween(0, index)), p.y};
}

// Skips whole runs that end at or before the point, then walks the characters of the run that
// contains it. Left of the text gives 0, right of it the length.
int32_t StyledPointTextEditVisual::IndexAtX(MMShortPoint point) const {
    int32_t x = Position().x;
    if (point.x <= x) return 0;
    const char* text = fBuffer.Text();
    const int32_t length = fBuffer.Length();
    const std::string_view view(text, static_cast<size_t>(length));
    int32_t index = 0;
    for (const StyleRun* run = fBuffer.FirstRun(); run != nullptr && index < length; run = run->next) {
        const int32_t count = std::clamp(run->count, 0, length - index);
        const MMFont* font = run->style.font;
        if (count == 0 || font == nullptr) {
            index += count;
            continue;
        }
        const int32_t end = index + count;
        const int32_t runWidth = font->TextWidth(text + index, ClampToShort(count));
        if (point.x < x + runWidth) {
            while (index < end) {
                // Kept within the run, so that no character is measured with bytes of the next
                // run.
                const auto next = std::min(static_cast<int32_t>(plat::CharNext(view, static_cast<size_t>(index))), end);
                const int32_t w = font->TextWidth(text + index, ClampToShort(next - index));
                // With the text at x 10 and characters 8 wide, a point at 14 gives index 0, since
                // 10 + 4 reaches it; a point at 15 passes the first character and gives 1.
                if (x + w / 2 >= point.x) break;
                x += w;
                index = next;
            }
            return index;
        }
        x += runWidth;
        index = end;
    }
    return length;
}

void StyledPointTextEditVisual::SetCaretFromPoint(MMShortPoint point) { SetCaret(IndexAtX(point)); }

int16_t StyledPointTextEditVisual::LineHeightAt(int32_t index) const {
    const MMFont* font = FontOfRunAt(fBuffer, index);
    return font != nullptr ? ClampToShort(int32_t{font->Ascent()} + font->Descent()) : 0;
}

int16_t StyledPointTextEditVisual::DescentAt(int32_t index) const {
    const MMFont* font = FontOfRunAt(fBuffer, index);
    return font != nullptr ? font->Descent() : 0;
}

int32_t StyledPointTextEditVisual::SelectionWidth() const {
    // Without an enclosure the bounds have no width either, so KeptWidth then comes to 0 and not
    // to a negative number.
    if (fBuffer.SelectionStart() == fBuffer.SelectionEnd() || EnclosureArtist(*this) == nullptr) return 0;
    return WidthBetween(fBuffer.SelectionStart(), fBuffer.SelectionEnd());
}

StyleRunsExtent StyledPointTextEditVisual::Measure() const {
    return MeasureIn(*this, fBuffer.Text(), fBuffer.FirstRun());
}

MMShortBox StyledPointTextEditVisual::Bounds() const {
    // Returned without touching the cache or its flag, so bounds still marked stale are measured
    // once there is an enclosure.
    if (EnclosureArtist(*this) == nullptr) return BoxAround(Position(), {});
    if (fBoundsDirty != 0) {
        fBounds = BoxAround(Position(), Measure());
        fBoundsDirty = 0;
    }
    return fBounds;
}

MMShortBox StyledPointTextEditVisual::HitBox() const {
    MMShortBox box = Bounds();
    // A field at x 10 with a maximum width of 200 is hit up to x 210, even while its text is
    // empty.
    if (fMaximumWidth >= 1 && fMaximumWidth <= 32766) box.right = ClampToShort(box.left + fMaximumWidth);
    return box;
}

void StyledPointTextEditVisual::MoveTo(MMShortPoint point) {
    MMPointBasedVisual::MoveTo(point);
    // The cached box and caret point are in absolute coordinates, so they must follow the new
    // position.
    MarkDirty();
}

void StyledPointTextEditVisual::DrawContent(MMArtist& artist) {
    DrawStyledLine(artist, Position(), fBuffer.Text(), fBuffer.FirstRun());
}

// --- PointTextEditCursorVisual ---------------------------------------------

PointTextEditCursorVisual::PointTextEditCursorVisual(MMShortPoint position, int16_t layer, int16_t color,
                                                     int16_t width, int16_t blinkPeriodMs, int16_t height)
    : MMPointBasedVisual(position, layer), SimpleTask(nullptr), fColor(color), fWidth(width),
      fBlinkPeriod(blinkPeriodMs), fHeight(height) {}

void PointTextEditCursorVisual::SetWidth(int16_t width) {
    Invalidate();
    fWidth = width;
    Invalidate();
}

void PointTextEditCursorVisual::SetHeight(int16_t height) {
    Invalidate();
    fHeight = height;
    Invalidate();
}

// The countdown starts at 0, so the first step after activation acts at once. With a period of 500
// and steps of 200 the next change comes on the third step; the 100 ms overshoot is dropped.
void PointTextEditCursorVisual::BlinkStep(int32_t elapsedMs) {
    if (fActive == 0) return;
    fCountdown -= elapsedMs;
    if (fCountdown > 0) return;
    // A hidden caret is shown whether or not hiding is allowed, so fShowAllowed at 0 ends in a
    // steadily visible box.
    if (IsHidden()) {
        SetHidden(false);
    } else if (fShowAllowed != 0) {
        SetHidden(true);
    }
    fCountdown = fBlinkPeriod;
}

MMShortBox PointTextEditCursorVisual::Bounds() const {
    const MMShortPoint p = Position();
    return {p.x, ClampToShort(p.y - fHeight), ClampToShort(p.x + fWidth), p.y};
}

void PointTextEditCursorVisual::DrawContent(MMArtist& artist) {
    // A caret not yet given a height, or a selection box without width, draws nothing.
    if (fWidth < 1 || fHeight < 1) return;
    artist.FillBox(Bounds(), static_cast<uint8_t>(fColor));
}

} // namespace tavik
