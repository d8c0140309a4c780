#pragma once
// Point text: one line of styled text drawn from a point, the left end of
// its baseline, without wrapping.
//
// StyledPointTextVisual shows a styled string. StyledPointTextEditVisual
// holds an editable StyledTextBuffer whose text may not grow wider than a
// maximum width in pixels; it keeps its bounds and its caret point cached
// until an edit or a move makes them stale. PointTextEditCursorVisual is
// the editor's blinking caret, a filled box that also stretches over a
// selection (then it stays steadily visible).
//
// Measuring for the bounds (and for the width limit of a pasted string)
// goes through the artist of the visual's enclosure; without an enclosure
// the bounds are the bare position. Widths of parts of the text (caret
// points, hit testing) come from the runs' fonts, which measure on their
// own. Double-byte characters are measured, hit and typed whole.
//
// Threads: the main loop's thread. Ownership: each visual owns its text
// and runs (the edit visual through its buffer); fonts belong to the
// application's FontList; the caret is a simple task of the global
// simple-task thread while it lives.

#include "tavik/engine/MMVisual.h"
#include "tavik/engine/SimpleTask.h"
#include "tavik/text/StyledTextBuffer.h"

#include <cstdint>
#include <memory>

namespace tavik {

class StyledPointTextVisual : public MMPointBasedVisual {
public:
    // No text, no runs.
    StyledPointTextVisual(MMShortPoint position, int16_t layer);
    ~StyledPointTextVisual() override;

    // The text (null: empty) in one run of the style.
    void SetText(const char* text, const RunStyle& style);
    // Appends the text in a run of its own (never merged with the last
    // one). A visual without text takes it as SetText does.
    void AppendText(const char* text, const RunStyle& style);
    // Width, ascent and descent of the whole text; zeros without text or
    // without an enclosure to measure in.
    StyleRunsExtent Measure() const;

    const char* Text() const { return fText.get(); }
    const StyleRun* Runs() const { return fRuns; }

    // (x, y - ascent, x + width, y + descent) around the position (x, y).
    MMShortBox Bounds() const override;

protected:
    void DrawContent(MMArtist& artist) override;

private:
    std::unique_ptr<char[]> fText;
    int32_t fLength = 0;
    StyleRun* fRuns = nullptr;
};

class StyledPointTextEditVisual : public MMPointBasedVisual {
public:
    // The buffer holds the text in one run of the first run's style (the
    // default style without runs); caret at 0.
    StyledPointTextEditVisual(MMShortPoint position, int16_t layer, const char* text, const StyleRun* runs,
                              int32_t capacity, int32_t growStep, int32_t maximumLength, int16_t maximumWidth);

    // --- Edits (false when refused; each redraws what changes) ---
    // One typed byte in the style (null: the style typing gets at the
    // caret). Refused when the text would grow wider than the maximum
    // width; a lead byte is held until the byte that completes its
    // character, which is then measured with it.
    bool InsertChar(char c, const RunStyle* style);
    // The string with the runs (null: in the style typing gets at the
    // caret), replacing the selection; refused without an enclosure and
    // when the text would grow wider than the maximum width.
    bool InsertString(const char* s, const StyleRun* runs);
    bool Delete();
    void Undo();
    bool ApplyStyle(const RunStyle& style);
    bool ApplyRuns(const StyleRun* runs);

    // --- Caret and selection ---
    void SetCaret(int32_t index);
    void Select(int32_t start, int32_t end);
    int32_t CaretIndex() const { return fBuffer.SelectionStart(); }
    // The point of the selection start on the baseline.
    MMShortPoint CaretPoint();

    // --- Points and indices ---
    // (position x + width of the text before index, position y).
    MMShortPoint PointOfIndex(int32_t index) const;
    // The character boundary nearest to the point's x: a character is
    // passed only when the point lies beyond its middle.
    int32_t IndexAtX(MMShortPoint point) const;
    void SetCaretFromPoint(MMShortPoint point);
    // Ascent plus descent of the font of the run at index (0 without one).
    int16_t LineHeightAt(int32_t index) const;
    // The descent of that font (0 without one).
    int16_t DescentAt(int32_t index) const;
    // Width of the selected characters; 0 at a caret or without an
    // enclosure.
    int32_t SelectionWidth() const;
    // The extent of the whole text (zeros without an enclosure).
    StyleRunsExtent Measure() const;

    StyledTextBuffer& Buffer() { return fBuffer; }
    const StyledTextBuffer& Buffer() const { return fBuffer; }
    int16_t MaximumWidth() const { return fMaximumWidth; }

    // As StyledPointTextVisual's, cached until the next change or move.
    MMShortBox Bounds() const override;
    // The bounds reaching right to the maximum width (when it is 1 to
    // 32766), so that a press anywhere along the field hits it.
    MMShortBox HitBox() const override;

protected:
    void MoveTo(MMShortPoint point) override;
    void DrawContent(MMArtist& artist) override;

private:
    // Width of the characters a..b, run by run with the runs' fonts.
    int32_t WidthBetween(int32_t a, int32_t b) const;
    // Bounds width less the selection's width: what the text keeps.
    int32_t KeptWidth() const;
    void MarkDirty();
    // The redraw-change-redraw bracket of every edit.
    template <class Edit>
    auto Change(Edit edit);

    StyledTextBuffer fBuffer;
    int16_t fMaximumWidth;
    mutable MMShortBox fBounds{};
    MMShortPoint fCaretPoint{};
    mutable int32_t fBoundsDirty = 1;
    int32_t fCaretDirty = 1;
    uint8_t fPendingLead = 0; // a typed lead byte the buffer holds
};

class PointTextEditCursorVisual : public MMPointBasedVisual, public SimpleTask {
public:
    // Not active, countdown 0, shows when allowed. The position is the
    // bottom-left corner of the box.
    PointTextEditCursorVisual(MMShortPoint position, int16_t layer, int16_t color, int16_t width,
                              int16_t blinkPeriodMs, int16_t height);

    // Both redraw before and after the change.
    void SetWidth(int16_t width);
    void SetHeight(int16_t height);
    void SetActive(bool active) { fActive = active ? 1 : 0; }
    bool IsActive() const { return fActive != 0; }
    void SetBlinkPeriod(int16_t ms) { fBlinkPeriod = ms; }
    // Allowed: the blink hides the caret in turn; else it stays shown.
    void SetShowAllowed(bool allowed) { fShowAllowed = allowed ? 1 : 0; }
    bool ShowAllowed() const { return fShowAllowed != 0; }
    int16_t Width() const { return fWidth; }
    int16_t Height() const { return fHeight; }

    // While active: when the countdown runs out, a hidden caret shows and a
    // shown one hides (if allowed); the countdown starts again.
    void BlinkStep(int32_t elapsedMs);
    void Step(int32_t elapsedMs) override { BlinkStep(elapsedMs); }

    // (x, y - height, x + width, y).
    MMShortBox Bounds() const override;

protected:
    void DrawContent(MMArtist& artist) override;

private:
    int32_t fActive = 0;
    int16_t fColor;
    int16_t fWidth;
    int16_t fBlinkPeriod;
    int32_t fCountdown = 0;
    int16_t fHeight;
    int32_t fShowAllowed = 1;
};

} // namespace tavik
