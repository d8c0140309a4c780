#pragma once
// Styled text between the text assets and the rich-text control. Text assets
// keep their text as styled text (TSMStyledText) and draw it themselves; the
// user edits it in the rich-text control. Here:
//
// - LineFixins: the lines of a text as the control laid them out (first and
//   end byte, where the control shows the line), measured with the styled
//   text's fonts (width, ascent, descent, justification), so that an asset
//   draws its lines exactly where the control showed them.
// - TSMTextAndLayout: a styled text and its line layout as one owned pair.
// - TSMRichTextProxyMolecule: the proxy the design scene makes; it reads the
//   control's text back character by character with each character's style
//   (ReadStyledText), and the control's lines (ReadLineLayout).
// - ReadTextAndLayout: both read-backs, the lines measured on a surface.
// Writing a styled text into the control is the base proxy's
// (MMRichTextProxyMolecule::WriteStyledText).
//
// Threads: the proxy and its read-backs belong to the stage thread; each
// read-back body runs on the UI thread while the stage thread waits, and
// writes only the proxy's format copy and working slots. A LineFixins or a
// pair is a plain object used by one thread at a time.
//
// Ownership: the read-backs hand their results to the caller; the working
// slots hold a result only while a read-back runs. A pair owns its text and
// its layout. The read-back changes the control's selection (it ends on the
// last character); callers save and restore the selection around it.

#include "engine/TSMStyledText.h"
#include "engine/UUBox.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"
#include "framework/MMRichTextProxyMolecule.h"

#include <cstdint>

class MMBaseScene;
class MMSurface;

// --- Line layout ---------------------------------------------------------------------------

class LineFixins {
public:
    struct LineInfo {
        int32_t fFirst = 0;         // byte index of the line's first character
        int32_t fEnd = 0;           // byte index after its last character
        UUPoint fPosition{0, 0};    // where the control shows the first character (rich-text window's client coordinates)
        int16_t fWidth = 0;         // measured width of the line's characters
        int16_t fAscent = 0;        // tallest (ascent + descent) of the line's fonts, less the deepest descent
        int16_t fDescent = 0;       // deepest descent of the line's fonts
        int32_t fJustification = 0; // of the style at the line's first character (StyleInfo::kJustify...)
    };

    LineFixins() = default;
    virtual ~LineFixins() = default;
    LineFixins(const LineFixins&) = delete;
    LineFixins& operator=(const LineFixins&) = delete;

    // Fills width, ascent, descent and justification of every line from the
    // text's runs, measured on the surface (each run's font selected in
    // turn). A line at the end of the text takes the style of the text's last
    // run; bytes outside the text measure as nothing. Nothing when the list
    // is empty or the text or the surface is null.
    void MeasureLines(const TSMStyledText* text, MMSurface* surface);

    // The lines, in order.
    UUList<LineInfo> fLines;
};

// A styled text and its line layout; deleting the pair deletes both, the
// layout first.
struct TSMTextAndLayout {
    TSMTextAndLayout() = default;
    ~TSMTextAndLayout() { fLayout.Reset(); }
    TSMTextAndLayout(const TSMTextAndLayout&) = delete;
    TSMTextAndLayout& operator=(const TSMTextAndLayout&) = delete;

    UUOwned<TSMStyledText> fText;
    UUOwned<LineFixins> fLayout;
};

// --- The design scene's proxy --------------------------------------------------------------

class TSMRichTextProxyMolecule : public MMRichTextProxyMolecule {
public:
    // The capacity and growth of a read-back styled text.
    static constexpr uint32_t kReadCapacity = 128;
    static constexpr uint32_t kReadGrowth = 32;

    // As the base proxy; both working slots empty.
    TSMRichTextProxyMolecule(MMBaseScene* scene, const UUBox& box, bool startHidden);
    // Deletes the line layout, then the styled text, then as the base.
    ~TSMRichTextProxyMolecule() override;

    // Stage thread. The control's text with the style of each character (an
    // empty styled text without control); empty when the styled text cannot
    // be made. Leaves the selection on the last character.
    UUOwned<TSMStyledText> ReadStyledText();
    // Stage thread. The control's lines; empty without control or when the
    // layout cannot be made.
    UUOwned<LineFixins> ReadLineLayout();

private:
    // UI thread, while the stage thread waits: the read-back bodies.
    void ReadStyledTextOnUIThread();
    void ReadLineLayoutOnUIThread();

    UUOwned<TSMStyledText> fStyledText; // working slot of ReadStyledText
    UUOwned<LineFixins> fLineLayout;    // working slot of ReadLineLayout
};

// Stage thread. The proxy's styled text and lines, the lines measured with
// that text on the surface; empty when the pair cannot be made.
UUOwned<TSMTextAndLayout> ReadTextAndLayout(TSMRichTextProxyMolecule* proxy, MMSurface* surface);
