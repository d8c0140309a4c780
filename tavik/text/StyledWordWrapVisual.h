#pragma once
// StyledWordWrapVisual: a styled text (StyledTextBuffer) broken into lines
// and poured into an ordered list of text regions. The lines fill the first
// region; what does not fit continues in the next one, and so on.
//
// Region kinds:
// - kRegionFixed: a line is placed only when its bottom lies strictly above
//   the box's bottom edge; the rest goes to the next region.
// - kRegionColumn: left, top and right are fixed; every remaining line is
//   placed and the bottom becomes top + the sum of the line heights.
// - kRegionOverhang: a line is placed while its top lies above the bottom
//   edge, so the last one may hang below; the bounds reach down to top +
//   max(sum of line heights, box height).
//
// Lines break between words (the spaces after a line's last word stay on it
// while they fit), after newlines (which belong to the line they end), at a
// change of justification, and inside a word only when it is longer than a
// line. A double-byte character is never cut. Lines are measured with the fonts of
// the runs through a small measuring artist of the visual's own, so the
// layout does not depend on the screen; it is made only while the visual is
// in an enclosure (a change made outside one wraps on the next question).
//
// The visual listens to its buffer: every change wraps the whole text again.
//
// Threads: the main loop's thread. Ownership: the visual owns its regions,
// their lines, its buffer and its measuring artist; fonts belong to the
// application's FontList.

#include "tavik/engine/MMShortBox.h"
#include "tavik/engine/MMVisual.h"
#include "tavik/text/StyledTextBuffer.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

class MMArtist;

inline constexpr int32_t kRegionFixed = 0;
inline constexpr int32_t kRegionColumn = 1;
inline constexpr int32_t kRegionOverhang = 2;

// One laid-out line: characters start..end-1 (a final newline included),
// its width and the largest metrics of the fonts it touches (height = line
// spacing, that is height plus external leading).
struct WrappedLine {
    int32_t start = 0;
    int32_t end = 0;
    int16_t width = 0;
    int16_t ascent = 0;
    int16_t descent = 0;
    int16_t height = 0;
};

struct TextRegion {
    int32_t kind = kRegionFixed;
    MMShortBox box{};
    std::vector<WrappedLine> lines;

    // The box, with an overhang region's bottom lowered to its lines.
    MMShortBox Bounds() const;
    int32_t LinesHeight() const;
};

// Makes one line at a time from a buffer, measuring with an artist.
class LineBreaker {
public:
    LineBreaker(MMArtist& artist, const StyledTextBuffer& buffer);

    // The next line no wider than maxWidth, from the position on; the
    // position moves to its end.
    WrappedLine NextLine(int32_t maxWidth);
    void MoveTo(int32_t index);
    int32_t Position() const { return fPosition; }

    // Width and largest metrics of a..b (held to the text).
    WrappedLine MeasureRange(int32_t a, int32_t b);

private:
    // Ends the line early at the first run boundary inside it where a
    // non-empty run of another justification begins; measures it again then.
    void CutAtJustificationChange(WrappedLine& line);
    // The start of the character before index, scanning from a character
    // start at or below it.
    int32_t PreviousChar(int32_t from, int32_t index) const;
    int32_t NextChar(int32_t index) const;
    static void TakeMaxima(WrappedLine& line, const WrappedLine& piece);

    MMArtist& fArtist;
    const StyledTextBuffer& fBuffer;
    int32_t fPosition = 0;
    StyleRun* fRun = nullptr;
    int32_t fOffset = 0;
};

class StyledWordWrapVisual : public TextStateCallback, public MMVisual {
public:
    // The buffer holds the text with copies of the runs (the first run's
    // style when the text is empty); nothing to undo; no regions yet.
    StyledWordWrapVisual(int16_t layer, const char* text, const StyleRun* runs, int32_t maximumLength);
    ~StyledWordWrapVisual() override;

    // --- Regions ---
    void AddRegion(const TextRegion& region);
    // Kinds fixed and overhang take the box; a column takes left, top and
    // right (its bottom moves with the top). Lays out again and redraws.
    void SetRegionGeometry(int32_t index, const MMShortBox& box);
    int32_t RegionCount() const { return static_cast<int32_t>(fRegions.size()); }
    // Null for an index out of range.
    const TextRegion* Region(int32_t index) const;

    // --- Text ---
    void SetText(const char* text, const StyleRun* runs);
    void AppendText(const char* text, const StyleRun* runs);
    void AppendTextWithStyle(const char* text, const RunStyle& style);
    StyledTextBuffer& Buffer() { return fBuffer; }
    const StyledTextBuffer& Buffer() const { return fBuffer; }

    // --- Wrapping ---
    void TextChanged(int32_t a, int32_t b, int32_t c, int32_t d) override;
    virtual void WrapAll();
    virtual void WrapFrom(int32_t index, int32_t changeEnd);
    virtual void WrapFromRegion(int32_t region, int32_t changeEnd);
    virtual void Rewrap(int32_t from, int32_t to);
    virtual void WrapFromRegionLine(int32_t region, int32_t line, int32_t changeEnd);
    bool RewrapPending() const { return fRewrapPending != 0; }
    // Runs a pending full wrap when the visual can measure.
    void RunPendingWrap();

    // --- Queries ---
    int16_t RegionOfIndex(int32_t index) const;
    int16_t RegionAtPoint(MMShortPoint point) const;
    // The first line with start <= index <= end, and the heights above it;
    // line -1 when the region has no such line.
    int16_t LineOfIndex(int32_t region, int32_t index, int16_t& yOffset) const;
    int16_t LineAtY(int32_t region, MMShortPoint point, int16_t& yOffset) const;
    int32_t LastLaidOutIndex() const;
    bool AllTextLaidOut();
    bool IndexInLine(int32_t index, int32_t region, int32_t line) const;
    bool IndexInRegion(int32_t index, int32_t region) const;
    bool IsLineStart(int32_t index, int32_t region, int32_t line) const;
    bool IsLineEnd(int32_t index, int32_t region, int32_t line) const;
    // The line record, or null when out of range.
    const WrappedLine* Line(int32_t region, int32_t line) const;
    // The nearest region before region that has lines; -1 when none.
    int32_t PreviousRegionWithLines(int32_t region) const;
    int32_t NextRegionWithLines(int32_t region) const;

    // --- Redrawing ---
    void InvalidateRegion(int32_t index);
    void InvalidateRegionRange(int32_t first, int32_t last);
    void InvalidateRegionsFrom(int32_t index);
    void InvalidateSelection();
    void InvalidateFromIndex(int32_t index);

    // --- Visual ---
    MMShortBox Bounds() const override;
    MMShortBox HitBox() const override { return Bounds(); }
    MMShortPoint Position() const override;
    // Inside the bounds of some region.
    bool ContainsPoint(MMShortPoint point) const override;

protected:
    void MoveTo(MMShortPoint point) override;
    void DrawContent(MMArtist& artist) override;
    virtual std::unique_ptr<LineBreaker> CreateLineBreaker();
    // The artist the layout measures with; null when the visual is in no
    // enclosure (it cannot lay out then).
    MMArtist* MeasuringArtist();
    // Fills a region from the breaker's position with its kind's rule, y
    // starting at top + yOffset; with finalLine, a column whose text ends
    // in a newline gets an empty line after it.
    void FillRegion(TextRegion& region, LineBreaker& breaker, int32_t yOffset, bool finalLine);
    // The justification of the run at index.
    int32_t JustificationAt(int32_t index) const;
    // x offset of a line of the width in a region of the width.
    static int32_t JustifyOffset(int32_t justification, int32_t regionWidth, int32_t lineWidth);

    std::vector<std::unique_ptr<TextRegion>> fRegions;
    StyledTextBuffer fBuffer;
    int32_t fRewrapPending = 0;

private:
    std::unique_ptr<MMArtist> fMeasuringArtist;
};

} // namespace tavik
