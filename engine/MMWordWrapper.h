#pragma once
// Word wrapping through a sequence of boxes.
//
// MMWordWrapper breaks a zero-terminated 8-bit text into lines that fit a
// sequence of boxes: the text flows through box 0, then box 1 and so on,
// each box taking lines from its top for as long as the next line's descent
// stays inside it. A line ends after the last word that fits the box's
// width, at a line feed (which is consumed) or, when even its first word is
// too wide, after the longest part of that word that fits (the word is cut,
// whole characters only). Spaces at a break are dropped; spaces before the
// first word of a line belong to the line. Carriage returns and tabs are
// measured like any other character. Words are measured together with the
// words before them on the line (the width of the line so far), so kerning
// and overhangs of the whole line count. A kind receives each line with its
// baseline point (EmitLine) and hears where each box starts and ends.
//
// MMWordWrapMolecule lays a text out with the wrapper as one point-text
// visual per line in its scene's enclosure, and lays it out again when its
// text, boxes, font or visibility change. Each box remembers where its text
// began, so boxes can be hidden and shown again (paging) without wrapping
// from the start.
//
// Measuring happens through a surface into which the font is selected (the
// font source); positions handed to BeginBox, EndBox and EmitLine point into
// the text being wrapped.
//
// Threads: the stage thread only (the molecule); a wrapper is used by one
// thread at a time.
// Ownership: the wrapper owns its boxes; the molecule owns its copy of the
// text, its box states and its line visuals (it takes them out of the
// enclosure before deleting them). The font and the surface are not owned.

#include "engine/MMColor.h"
#include "engine/MMMolecule.h"
#include "engine/UUBox.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"

#include <cstdint>
#include <memory>

class MMBaseScene;
class MMPointTextVisual;
class MMSurface;
class MMSystemFont;

class MMWordWrapper {
public:
    // boxCount boxes, all empty (a count below 0 counts as 0); boxes used 0,
    // all fitted 1, word broken 0.
    explicit MMWordWrapper(int32_t boxCount);
    virtual ~MMWordWrapper();
    MMWordWrapper(const MMWordWrapper&) = delete;
    MMWordWrapper& operator=(const MMWordWrapper&) = delete;

    // An index outside the boxes is ignored (BoxAt: the all-zero box).
    void SetBox(int32_t index, const UUBox& box);
    UUBox BoxAt(int32_t index) const;
    int32_t BoxCount() const { return fBoxCount; }

    // Lays the whole text out from box 0 until it is placed or the boxes are
    // used up. A null text counts as empty.
    void Wrap(MMSurface& fontSource, const char* text);
    // Lays out one box from the text position given; returns the position
    // after the box (the text itself for a bad index).
    const char* WrapBox(int32_t index, MMSurface& fontSource, const char* text);

    // What the last Wrap did: the boxes it filled or started, whether the
    // whole text was placed, whether a word had to be cut.
    int16_t BoxesUsed() const { return fBoxesUsed; }
    bool AllFitted() const { return fAllFitted != 0; }
    bool WordBroken() const { return fWordBroken != 0; }

protected:
    // A box starts at the text position; nothing here.
    virtual void BeginBox(int32_t index, const char* position);
    // One line: length bytes from text (0 for an empty line), baseline point
    // (x, y).
    virtual void EmitLine(int32_t index, const char* text, int32_t length, int32_t x, int32_t y) = 0;
    // The box ends before the text position; nothing here.
    virtual void EndBox(int32_t index, const char* position);

private:
    // Lays out one line from begin with the pen at its baseline's left end;
    // returns where the next line starts.
    const char* WrapLine(int32_t index, const char* begin, const UUPoint& pen, int32_t width,
                         MMSurface& fontSource);

    int32_t fBoxCount;
    std::unique_ptr<UUBox[]> fBoxes;
    int16_t fBoxesUsed = 0;
    uint8_t fAllFitted = 1;
    uint8_t fWordBroken = 0;
};

// Where a box's text lies: start and end are byte offsets into the
// molecule's text (kNoPosition before the first wrap).
struct MMWordWrapBoxState {
    static constexpr int32_t kNoPosition = -1;

    int32_t fStart = kNoPosition;
    int32_t fEnd = kNoPosition;
    uint8_t fShown = 1;
};

class MMWordWrapMolecule : public MMMolecule, public MMWordWrapper {
public:
    // No font, no colour (index -2), layer 1, no text, every box shown
    // without a start; to be wrapped in full.
    MMWordWrapMolecule(MMBaseScene* scene, int32_t boxCount);
    // The same with those values, then SetText (text).
    MMWordWrapMolecule(MMBaseScene* scene, int32_t boxCount, const MMColor& colour, MMSystemFont* font,
                       int32_t layer, const char* text);
    // One box, SetBox (0, box), then SetText (text).
    MMWordWrapMolecule(MMBaseScene* scene, const UUBox& box, const MMColor& colour, MMSystemFont* font,
                       int32_t layer, const char* text);
    // Takes the line visuals out of the enclosure and deletes them.
    ~MMWordWrapMolecule() override;

    // Each marks the text for a full wrap and lays it out again. A null text
    // leaves none.
    void SetText(const char* text);
    void SetBox(int32_t index, const UUBox& box);
    void SetFont(MMSystemFont* font);
    // Hides or shows one box's lines; the boxes keep their text positions
    // (no full wrap). An index outside the boxes is ignored (BoxShown: false).
    void SetBoxShown(int32_t index, bool shown);
    bool BoxShown(int32_t index) const;
    // Stored and given to every line visual.
    void SetLayer(int32_t layer);
    void SetColour(const MMColor& colour);
    // While frozen (count above 0) nothing is laid out; Thaw lays out again.
    void Freeze();
    void Thaw();

    const char* Text() const { return fText.get(); }
    MMSystemFont* Font() const { return fFont; }
    const MMColor& Colour() const { return fColour; }
    int32_t Layer() const { return fLayer; }
    const MMWordWrapBoxState& BoxState(int32_t index) const;
    // The line visuals, in the order they were laid out.
    const UUList<UUOwned<MMPointTextVisual>>& Lines() const { return fLines; }

protected:
    // Stores the visibility; shown: lays out again; hidden: deletes the
    // line visuals.
    void DoSetVisibility(MMVisual::Visibility visibility) override;
    // Note where each box's text starts and ends.
    void BeginBox(int32_t index, const char* position) override;
    void EndBox(int32_t index, const char* position) override;
    // A point-text visual for a non-empty line of a shown box.
    void EmitLine(int32_t index, const char* text, int32_t length, int32_t x, int32_t y) override;

private:
    // Replaces the line visuals with a new layout (see the .cpp).
    void Relayout();
    // Takes the line visuals out of the enclosure and deletes them.
    void DeleteLines();
    bool IsBoxIndex(int32_t index) const { return index >= 0 && index < BoxCount(); }
    // The offset of a position in the text, kNoPosition without one.
    int32_t OffsetOf(const char* position) const;

    std::unique_ptr<MMWordWrapBoxState[]> fBoxStates;
    std::unique_ptr<char[]> fText;
    MMSystemFont* fFont = nullptr; // not owned
    MMColor fColour;
    int32_t fLayer = 1;
    int16_t fFreezeCount = 0;
    UUList<UUOwned<MMPointTextVisual>> fLines;
    uint8_t fRewrap = 1;
};
