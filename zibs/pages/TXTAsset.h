#pragma once
// The text box of a page (slots 3 and 11) and the drawing of its lines.
//
// TXTAsset keeps its text as the rich text that the design screen's
// rich-text control streams out, with the box the control laid it out in
// (textBox) and the control's selection when editing ended. To draw, it
// loads the rich text back into the control of the current scene, reads the
// control's own line breaks and the text with each character's style, and
// draws the lines with TextLineDrawer (banner projects, kind 16: as glyph
// outlines through GlyphRun). Line positions and style sizes are in textBox
// units; drawing maps textBox onto the asset's box.
//
// Project-file packet (code 6), header:
//   textBox as two words, each a point (y << 16) | (x & 0xFFFF): (left,
//   top) then (right, bottom), each half read back sign-extended;
//   int32 selectionStart, selectionEnd (-2: none);
//   int32 n = the text's length + 1 (0 without text), then n bytes: the
//   text and its terminating 0
// body: the base-asset packet.
// A packet whose n is negative, longer than its header or whose text lacks
// its terminator is refused: the text stays empty and Read answers false.
//
// Viewer-file packet (code 6), header: textBox as two words; int32 kind; a
// 16-byte record (positions of the two bitmaps, byte size of the first, 0)
// written again once the second's position is known; bitmap 1: the text as
// the screen shows it (8 bits, application palette, rows top down); bitmap
// 2: the text at 300 dots per inch on white (32 bits, rows bottom up).
// body: the base-asset packet.
//
// TextLineDrawer draws the lines of one text: each line placed where the
// control showed it, shrunk a size step at a time until it fits the
// destination width (at least to size 1), aligned left, centre or right,
// drawn character by character with a font made for each, at any quarter
// turn. A line whose descent passes the bottom of textBox is not drawn and
// reported as overflow, ending the drawing.
//
// Threads: the stage thread (the control's read-backs run on the UI thread
// while the stage thread waits). Ownership: the page owns its text assets;
// the asset owns its text; the rich-text control belongs to the scene.

#include "zibs/pages/Asset.h"
#include "zibs/text/GlyphRun.h"
#include "zibs/text/TSMStyledText.h"

#include <cstdint>
#include <memory>
#include <vector>

class LineFixins;
class MMSurface;
class TSMStyledText;
class TSMRichTextProxyMolecule;

namespace plat {
class DrawContext;
class Font;
} // namespace plat

namespace zibs {

class StyleInformation;
class TextEditorProxy;
class TSMStyledText;

class TXTAsset : public Asset, public GlyphRunAsset {
public:
    static constexpr int32_t kNoSelection = -2;
    // The project kind whose text is drawn as glyph outlines.
    static constexpr int32_t kOutlineTextProjectKind = kBannerProjectKind;
    // The string leaf whose first string is the default face of an empty
    // box (the design scene names its script's leaf); without one an empty
    // box keeps the control's face.
    static void SetDefaultFaceLeaf(int32_t leaf);

    explicit TXTAsset(int32_t kind = 3);
    ~TXTAsset() override;

    // --- packets
    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) override;
    int32_t Write(UURandomAccessStream& stream) override;
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;

    // An empty text box is still an asset the page keeps.
    bool IsEmpty() const override { return false; }
    // Frees the text; true.
    bool Reset() override;
    bool Draw(plat::DrawContext& dc, const CentredBoxMapping& mapping) override;
    bool DrawToSurface(MMSurface& surface, const CentredBoxMapping& mapping, int32_t flag) override;
    // The text over the whole surface, without the overflow report.
    bool DrawFitted(MMSurface& surface) override;
    // The base's operation, then textBox follows the new size.
    void SetBox(const zibs::Box& box) override;
    void SetSize(const Pair& size) override;

    // --- text, box and selection
    bool HasText() const { return fText != nullptr; }
    // The rich text; null without text.
    const char* Text() const { return fText.get(); }
    // A copy of the text; null frees it.
    void SetText(const char* text);
    void SetTextBox(const zibs::Box& box) { fTextBox = box; }
    // The editor's box.
    void SetTextBox(const TextEditorProxy& editor);
    const zibs::Box& TextBox() const { return fTextBox; }
    // Either may be null.
    void GetSelection(int32_t* start, int32_t* end) const;
    void SetSelection(int32_t start, int32_t end);

    // --- the editor and drawing
    // The rich-text control of the current scene, loaded with this text
    // (or set to the defaults of an empty box) in textBox; null when the
    // scene has none.
    TSMRichTextProxyMolecule* LoadIntoEditor();
    // The text into the surface's own box, upright; false without text or
    // editor. overflow may be null.
    bool DrawInContext(MMSurface& surface, bool* overflow);
    // The text into the box of the context at the quarter-turn angle. True
    // without text (nothing to draw); false without editor.
    bool DrawTextInto(plat::DrawContext& dc, const zibs::Box& box, int32_t angle, bool* overflow);
    // The width and height of the text laid out on one line in page units;
    // (0, 0) without text, editor or characters.
    Size TextExtent();
    // True when the text of a banner (project kind 16) is longer than a
    // banner may be (220 inches); false for other projects.
    bool IsBannerTextTooLong();
    // A style size in textBox units as page units: the height of (size,
    // size) fitted from textBox onto the asset's box.
    int32_t PointSizeToPage(int32_t size) const;
    // Maps textBox with the box's change of size, so that the text keeps its
    // place and proportion; nothing for a move or without text.
    void AdjustTextBox(const zibs::Box& oldBox, const zibs::Box& newBox);

    // --- GlyphRunAsset
    zibs::Box AssetBox() const override { return Box(); }
    int32_t AssetKind() const override { return GetKind(); }
    int32_t ProjectKind() const override;
    int32_t UnitsPerInch() const override;
    int32_t FaceItemValue(int32_t key, int32_t index) const override;
    // The project's answer; false without a project.
    bool KindUsesDoubleScale() const override;
    // The installed design-screen mapper's mapping of the asset's page;
    // false without a page or a mapper.
    bool MapPaneToDesignScreen(CentredBoxMapping& mapping) const override;

    // The rich-text control's styled text as the page's styled text (each
    // run's face, size, colour, alignment and effects); null when it cannot
    // be made.
    static std::unique_ptr<TSMStyledText> FromEditorText(TSMRichTextProxyMolecule& proxy);
    static std::unique_ptr<TSMStyledText> FromControlText(const ::TSMStyledText& text);

private:
    bool DrawAsOutlines(plat::DrawContext& dc, const CentredBoxMapping& mapping);

    std::unique_ptr<char[]> fText;
    zibs::Box fTextBox{0, 0, 0, 0};
    int32_t fSelectionStart = kNoSelection;
    int32_t fSelectionEnd = kNoSelection;
};

// The size of a text of the pane for a size class (0 to 4): the item with
// the key of the pane's part of its project kind's layout screen (the
// pane's place among its project's pages selects the part). 0 when the
// pane has no project, the kind no layout screen or the screen no such
// part. The calendar heading uses key 3.
int32_t PaneFaceItemValue(const Pane* pane, int32_t key, int32_t sizeClass);

// The rich-text control the text assets draw through (not owned; null: the
// current scene's control of the application's stage). The design scene's
// tests and a scene that keeps its control elsewhere register it here.
void SetDrawingTextProxy(TSMRichTextProxyMolecule* proxy);

// How the design screen maps a page (its page box onto the screen box the
// page is shown in). The design scene installs it; the glyph-outline texts
// size their letters through it on the screen, in the preview and on paper
// alike. Null: none (sizes are then taken as page units).
using DesignScreenMapper = bool (*)(const Pane& pane, CentredBoxMapping& mapping);
void SetDesignScreenMapper(DesignScreenMapper mapper);

// Draws the measured lines of a text asset's styled text into a drawing
// context. The caller owns the asset, the text and the lines, which must
// outlive the drawer.
class TextLineDrawer {
public:
    TextLineDrawer(const TXTAsset& asset, const TSMStyledText& text, const LineFixins& lines);
    ~TextLineDrawer();
    TextLineDrawer(const TextLineDrawer&) = delete;
    TextLineDrawer& operator=(const TextLineDrawer&) = delete;

    // Every line while none overflows; overflow (may be null) tells whether
    // one did.
    void DrawLines(plat::DrawContext& dc, const CentredBoxMapping& mapping, const zibs::Box& box, bool* overflow);
    // One line; false stops the drawing (the line passed textBox's bottom).
    bool DrawLine(int32_t index, plat::DrawContext& dc, const CentredBoxMapping& mapping, const zibs::Box& box,
                  bool* overflow);
    // Device width of the bytes first..end-1 at the size delta; allAtMinimum
    // (may be null) tells whether every character's font reached size 1.
    int32_t MeasureRange(int32_t first, int32_t end, int32_t sizeDelta, const CentredBoxMapping& mapping,
                         bool* allAtMinimum);
    // The font of a style at the size delta; atMinimum (may be null) tells
    // whether the size was held at 1.
    std::unique_ptr<plat::Font> MakeFont(const StyleInformation& style, int32_t sizeDelta,
                                         const CentredBoxMapping& mapping, bool* atMinimum) const;
    // The same font, made once per description and kept while the drawer
    // lives (measuring and drawing ask for it character by character); null
    // when it cannot be made.
    const plat::Font* FontFor(const StyleInformation& style, int32_t sizeDelta, const CentredBoxMapping& mapping,
                              bool* atMinimum);
    // The style's size in device units.
    int32_t StyleSize(const StyleInformation& style, const CentredBoxMapping& mapping) const;
    // The style of the character at the byte index (a default style where
    // the text has none).
    const StyleInformation& StyleAt(int32_t byteIndex) const;
    static bool IsBlank(char c) { return c == '\n' || c == '\r' || c == ' '; }

    // The size delta the last drawn line was drawn at (0 when it fitted).
    int32_t LastSizeDelta() const { return fLastDelta; }

private:
    // The byte length of the character at the index: 2 for a lead byte with
    // its trail byte inside the text, else 1.
    int32_t CharBytes(int32_t byteIndex) const;

    const LineFixins& fLines;
    const TXTAsset& fAsset;
    const TSMStyledText& fText;
    int32_t fLastDelta = 0;
    mutable StyleRunCursor fStyleCursor;
    // The fonts made, each with the description it was asked for.
    struct KeptFont;
    std::vector<KeptFont> fFonts;
};

} // namespace zibs
