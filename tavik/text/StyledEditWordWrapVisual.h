#pragma once
// The editable word-wrapped text and its caret.
//
// StyledEditWordWrapVisual adds to StyledWordWrapVisual what an editor needs:
// a caret that knows on which line it stands, conversion between character
// indices and points, caret moves by character and by line, word and line
// selection, edits that lay out and redraw what they touch, and the boxes
// that show a selection.
//
// Hints: the same index is both the end of one line and the start of the
// next at a soft line break. A (region, line) hint says on which of the two
// the caret stands; -1 means "find it by the index" (edits forget the hints,
// the mouse and the arrow keys set them). Caret points are (x, bottom of the
// caret's line) in the enclosure's coordinates.
//
// WordWrapCursorVisual draws the caret or the selection as filled boxes,
// clipped to a box, and blinks (as a simple task) while active; a selection
// (show allowed 0) stays steadily visible.
//
// Threads: the main loop's thread. Ownership: each visual owns its own
// records; the cursor's boxes are values.

#include "tavik/engine/MMVisual.h"
#include "tavik/engine/SimpleTask.h"
#include "tavik/text/StyledWordWrapVisual.h"

#include <cstdint>
#include <vector>

namespace tavik {

// A caret place: index, the line it stands on (hints), and its point.
struct CaretPlace {
    int32_t index = 0;
    int16_t region = -1;
    int16_t line = -1;
    MMShortPoint point{};
};

class StyledEditWordWrapVisual : public StyledWordWrapVisual {
public:
    // Caret at the end of the text, no hints.
    StyledEditWordWrapVisual(int16_t layer, const char* text, const StyleRun* runs, int32_t maximumLength);

    // --- Caret and selection ---
    void SetCaretAt(int32_t index, int16_t region, int16_t line);
    void SetSelectionHints(int32_t start, int32_t end, int16_t startRegion, int16_t startLine, int16_t endRegion,
                           int16_t endLine);
    // The point of the selection start.
    MMShortPoint CaretPoint();
    int16_t StartRegionHint() const { return fStartRegion; }
    int16_t StartLineHint() const { return fStartLine; }
    int16_t EndRegionHint() const { return fEndRegion; }
    int16_t EndLineHint() const { return fEndLine; }

    // --- Points and indices ---
    MMShortPoint PointOfIndex(int16_t region, int16_t line, int32_t index);
    MMShortPoint PointOfIndexAnywhere(int32_t index);
    CaretPlace IndexAtPoint(MMShortPoint point);
    void SetCaretFromPoint(MMShortPoint point);
    // Line spacing of the font of the run at index (0 without a font).
    int16_t LineSpacingAt(int32_t index) const;

    // --- Moves (the new place with its point) ---
    CaretPlace MoveLeft(int32_t index, int16_t region, int16_t line);
    CaretPlace MoveRight(int32_t index, int16_t region, int16_t line);
    CaretPlace MoveUp(int32_t index, int16_t region, int16_t line);
    CaretPlace MoveDown(int32_t index, int16_t region, int16_t line);
    // Region and line of index: the hints when they hold it, else found.
    CaretPlace Resolve(int32_t index, int16_t region, int16_t line) const;

    void SelectWord();
    void SelectLine();

    // --- Edits (each redraws what it touches and forgets the hints) ---
    bool InsertChar(char c, const RunStyle* style);
    bool InsertString(const char* s, const StyleRun* runs);
    void Delete();
    void Undo();
    bool ApplyStyle(const RunStyle& style);
    bool ApplyRuns(const StyleRun* runs);
    // Whether one more character fits the last fixed region.
    bool CharFits(char c, const StyleRun* runs);
    // A final newline takes the style of the character before it.
    void FixFinalNewlineStyle();

    // The boxes that show the selection, one per line it covers.
    void SelectionBoxes(std::vector<MMShortBox>& boxes);

private:
    void ForgetHints();
    // Width of a..b measured run by run with the runs' fonts.
    int32_t WidthOf(int32_t a, int32_t b) const;
    int32_t LineLeft(int32_t region, const WrappedLine& line) const;
    CaretPlace MoveVertically(int32_t index, int16_t region, int16_t line, bool up);
    int32_t PrevChar(int32_t index) const;
    int32_t NextChar(int32_t index) const;

    int32_t fCaretPointDirty = 1;
    MMShortPoint fCaretPoint{};
    int16_t fStartRegion = -1;
    int16_t fStartLine = -1;
    int16_t fEndRegion = -1;
    int16_t fEndLine = -1;
};

class WordWrapCursorVisual : public MMVisual, public SimpleTask {
public:
    // No boxes, not active, shows when allowed. Registered with the global
    // simple-task thread when there is one.
    WordWrapCursorVisual(int16_t layer, int16_t color, int32_t blinkPeriodMs);

    // Redraws the old boxes, then one box (x, y - height, x + width, y).
    void SetCaretBox(MMShortPoint point, int16_t height, int16_t width);
    // Replaces the boxes (redrawing before and after).
    void SetBoxes(const std::vector<MMShortBox>& boxes);
    const std::vector<MMShortBox>& Boxes() const { return fBoxes; }
    void SetClipBox(const MMShortBox& box) { fClipBox = box; }
    const MMShortBox& ClipBox() const { return fClipBox; }
    void SetActive(bool active) { fActive = active ? 1 : 0; }
    bool IsActive() const { return fActive != 0; }
    void SetColor(int16_t color) { fColor = color; }
    void SetBlinkPeriod(int32_t ms) { fBlinkPeriod = ms; }
    void SetShowAllowed(bool allowed) { fShowAllowed = allowed ? 1 : 0; }
    bool ShowAllowed() const { return fShowAllowed != 0; }

    // The blink step.
    void Step(int32_t elapsedMs) override;

    MMShortBox Bounds() const override;
    MMShortPoint Position() const override;

protected:
    void MoveTo(MMShortPoint point) override;
    void DrawContent(MMArtist& artist) override;

private:
    void InvalidateBoxes();

    std::vector<MMShortBox> fBoxes;
    int32_t fActive = 0;
    int16_t fColor;
    int32_t fBlinkPeriod;
    int32_t fCountdown = 0;
    int32_t fShowAllowed = 1;
    MMShortBox fClipBox{};
};

} // namespace tavik
