#pragma once
// Edition Tavik's text box on a page (slots 2 and 9): plain text with its
// style runs (StyleRuns.h) and the line list the design screen's word-wrap
// layout measured (WrappedLine records); until the text is laid out it has
// no line list and draws nothing. Line metrics and style sizes are in units
// of the text box, the box the layout poured the text into; drawing maps the
// text box onto the asset's box.
//
// A new asset has an empty text and one run of count 0 in the default
// style: the font list's default face at size number 2 (converted for the
// slot by the design scene, DesignSceneTextSize.h), no bold, italic or
// underline, colour 10, centred.
//
// Project-file packet (code 6; values in the stream's byte order):
//   header: text box as four int16 (left, top, right, bottom); int32 the
//     asset's role; int32 line-list flag (1: a line list follows)
//   body: when the flag is set, chunk 9 (header: int32 line count, then per
//     line int32 first character, int32 end character, int16 width, ascent,
//     descent, height); chunk 8 (header: int32 text length, the text's bytes
//     without terminator); chunk 10 (header: the run list as StyleRuns.h
//     stores it: count and 150-byte style per run, closed by a count of 0);
//     the asset part (Asset.h)
// Read refuses another code, a header that ends inside its fields, a line
// count that is negative or more than the chunk holds, lines outside the
// text, a text longer than its chunk or holding a zero byte, and runs that
// are bad or add up to more than the text. A header shorter than its fields
// reads the missing ones as 0 (an empty text box, no line list). The header's
// role only converts the stored run sizes; the asset part's role holds.
//
// Viewer-file packet (code 6): header: the text box (8 bytes); int32 role;
// the viewer pictures of slot 9, else 2 (PageAssetSupport.h); body: the
// asset part.
//
// Drawing into an artist: the text is drawn three times larger into an
// 8-bit picture that covers the mapped box with a margin of 15 pixels, and
// reduced by 3 onto the artist (ReducePicture), so the small screen text is
// smoothed. Into a device context the lines are drawn straight, within the
// context's clip. Texts of project kind 18 are drawn as glyph outlines
// instead, line by line of the line list, through edition Zibs' glyph runs
// (zibs/text/GlyphRun.h): each line's characters are laid out at the size
// the design screen laid them out at (the run's font, in layout units by
// the smaller of the text box's scales onto the asset's box) and filled in
// their runs' colours through the mapping, so
// the letters scale with the page exactly; a line starts where the line list
// puts it and is placed left, centred or right in the asset's box by its
// first run. As edition Zibs' banner text, the glyphs are scaled with the
// page, never turned.
//
// Threads: the stage thread. Ownership: the page owns its assets; the asset
// owns its text, runs and lines; the fonts of the runs belong to the font
// list.

#include "tavik/Asset.h"
#include "tavik/text/StyleRuns.h"
#include "tavik/text/StyledWordWrapVisual.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavik {

class TXTAsset : public Asset {
public:
    static constexpr int32_t kFirstTextSlot = 2;
    static constexpr int32_t kSecondTextSlot = 9;
    static constexpr int32_t kDefaultSizeNumber = 2;
    static constexpr int32_t kDefaultColor = 10;
    // Drawing into an artist: the scale and the margin of the picture.
    static constexpr int32_t kDrawScale = 3;
    static constexpr int32_t kDrawMargin = 5;
    // The resolution of the viewer's printed picture.
    static constexpr int32_t kViewerDotsPerInch = 300;
    // The project kind whose texts are drawn as glyph outlines.
    static constexpr int32_t kGlyphOutlineKind = 18;

    explicit TXTAsset(int32_t role = kFirstTextSlot);
    ~TXTAsset() override;
    TXTAsset(const TXTAsset&) = delete;
    TXTAsset& operator=(const TXTAsset&) = delete;

    static void Register();
    static std::unique_ptr<BasePacket> Make();

    int32_t Write(UURandomAccessStream& stream) override;
    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane* pane) override;
    bool Read(UURandomAccessStream& stream, const UUChunkReader* parent) override;

    bool CanRotate() const override { return false; }
    bool CanFlip() const override { return false; }
    bool CanMove() const override { return true; }
    bool CanResize() const override { return true; }
    bool CanClear() const override { return false; }
    // A text box stays on its page even without text.
    bool IsEmpty() const override { return false; }
    // Frees the text and the runs; true.
    bool Reset() override;
    bool Draw(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping) override;
    bool DrawToArtist(MMArtist& artist, const zibs::CentredBoxMapping& mapping, bool encodedTarget) override;
    bool DrawFitted(MMArtist& artist) override;

    // Drops the text and runs, then keeps copies of both (null text: none).
    void SetTextAndRuns(const char* text, const StyleRun* runs);
    // The text into buffer (empty without text); a copy of the runs, which
    // the caller frees (FreeRuns).
    StyleRun* TextAndRuns(std::string& buffer) const;
    // Replaces the line list; null drops it.
    void SetLineList(std::unique_ptr<std::vector<WrappedLine>> lines);
    void SetTextBox(const zibs::Box& box);

    const char* Text() const { return fText.get(); }
    const StyleRun* Runs() const { return fRuns; }
    const std::vector<WrappedLine>* Lines() const { return fLines.get(); }
    const zibs::Box& TextBox() const { return fTextBox; }

    // The extent of the text set on one line at the page's sizes, in page
    // units; 0 x 0 without text.
    zibs::Size TextExtent() const;
    // A vertical and a horizontal length of the text box in page units: the
    // height and width of (length, length) fitted from the text box onto
    // the asset's box.
    int32_t PointSizeToPage(int32_t size) const;
    int32_t LengthToPage(int32_t length) const;

private:
    // The line drawer into a context through the mapping, within box.
    void DrawLinesInto(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping, const zibs::Box& box,
                       int32_t colourMode, const MMColorEntry* colors) const;
    // The glyph-outline form of DrawLinesInto (project kind 18).
    void DrawGlyphOutlines(plat::DrawContext& dc, const zibs::CentredBoxMapping& mapping, int32_t colourMode,
                           const MMColorEntry* colors) const;
    void MakeDefaultRun();

    std::unique_ptr<char[]> fText;
    StyleRun* fRuns = nullptr; // owned
    std::unique_ptr<std::vector<WrappedLine>> fLines;
    zibs::Box fTextBox{0, 0, 0, 0};
};

} // namespace tavik
