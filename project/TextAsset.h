#pragma once
// TextAsset (kind 1): a block of styled text on a pane.
//
// Its text lives in three forms:
//   - the rich text of the edit control (the control's rich-text stream),
//     which is what the project file saves;
//   - a TSMStyledText (engine/TSMStyledText.h) read back from the control,
//     in display sizes, which Draw draws;
//   - the control's line layout (LineFixins), which says where each line
//     lies in the text box.
// All editing and layout goes through the design scene's one rich-text
// proxy (DesignSceneProxy): the asset loads itself into the proxy, lets the
// control lay the text out, and reads the result back. Without that proxy
// (no design scene: tools, tests) the asset keeps what it has.
//
// Sizes: a style of a ready-made or a palette names a size index 0-7. The
// pane's first placement holds two tables of eight point sizes: textSizes
// when the asset's zoom level is the pane's first zoom level, else
// zoomedTextSizes. Points p give pane units p x the project's resolution
// (the paper's faceDPI; 72 without a document) / 72, and display units are
// pane units mapped through the zoom mapping (the pane's view mapping for
// the asset's zoom level), as the vertical component of a mapped size.
//
// Project file fields after the common ones: int16 selectionStart, int16
// selectionEnd, int32 zoomLevel, int32 richTextLength, then that many bytes
// of rich text (no terminating zero). A length below 0 or beyond the bytes
// the stream still holds is refused before anything is allocated.
//
// A text asset always has rotation 0 and no flips.
//
// Threads: the stage thread only (the proxy's calls block while the UI
// thread runs the control).
// Ownership: the asset owns its styled text, its layout and its rich text;
// the pane owns the asset. The editor and the design scene's proxy are the
// scene's molecules, never owned here.

#include "engine/FontInfo.h"
#include "engine/TSMStyledText.h"
#include "foundation/UUOwned.h"
#include "project/Asset.h"
#include "project/AssetProcessor.h"
#include "project/BoxMapping.h"
#include "project/StyledTextDrawer.h"

#include <cstdint>
#include <memory>

class LineFixins;
class MMRichTextProxyMolecule;
class TSMRichTextProxyMolecule;

class TextAsset final : public Asset {
public:
    // Zoom levels: 0 fit to window, 1 fit width, 2 fit height, 3 twice the
    // fit to window (PaneZoomLevel).
    static constexpr int32_t kSizeIndexCount = 8;
    // The size index of the default style.
    static constexpr int32_t kDefaultSizeIndex = 3;
    // The edition text that names the default face.
    static constexpr uint32_t kDefaultFaceText = 104;
    // The face used when the edition text table names none.
    static constexpr char kFallbackFace[] = "DejaVu Sans";
    // The on-screen outline of an empty text: grey 178, 178, 178.
    static constexpr uint8_t kEmptyOutlineGrey = 178;
    // The growable block the rich text is streamed out into.
    static constexpr int32_t kRichTextBlockSize = 1024;
    static constexpr int32_t kRichTextBlockGrowth = 256;

    // --- the design scene's proxy
    // The design scene sets its proxy when it starts and clears it (null)
    // when it stops; every layout runs through it.
    static void SetDesignSceneProxy(TSMRichTextProxyMolecule* proxy);
    static TSMRichTextProxyMolecule* DesignSceneProxy();

    // For ready-mades and pickers: the style is copied with its size (a size
    // index) replaced by the display size; the text is a styled text of the
    // string in that style (capacity length + 2, growth step 32, no
    // practical maximum). No layout, no rich text, selection 0..0, text
    // number 0, no editor.
    TextAsset(ProjectPane& pane, int32_t assetClass, AssetFlags flags, const UUBox& location, int32_t layer,
              const StyleInfo& style, const char* string, int32_t zoomLevel);
    // For reading: no styled text, selection 0..-1, zoom level 0; ReadExtra
    // fills the rest.
    TextAsset(ProjectPane& pane, int32_t assetClass, AssetFlags flags, const UUBox& location, int32_t layer);
    ~TextAsset() override;

    // The default style of a new text: the face of edition text 104, size 0,
    // plain, black, centred.
    static StyleInfo DefaultStyle();

    // --- reading and writing
    // The kind's fields (see above); then, whatever the reads gave, the
    // asset loads into the design scene's proxy, takes its text back and
    // reflows. True when the reads succeeded.
    bool ReadExtra(UURandomAccessStream& stream);
    // When an editor is attached, takes its text first (SaveFromEditor);
    // then the common fields and the kind's.
    bool WriteBinary(UUWriter& stream) const override;
    bool WriteStyleDeclarations(UUWriter& stream, const char* namePrefix) const override;
    bool WriteTextDump(UUWriter& stream, const char* namePrefix) const override;

    // A grey outline on screen for an empty text (nothing in print);
    // otherwise the lines through a StyledTextDrawer into the box, turned by
    // the extra rotation.
    void Draw(MMSurface& surface, const UUBox& box, int32_t extraRotation) const override;

    // --- the proxy (each does nothing for a null proxy)
    // Empties the proxy, gives it the text box, then streams the rich text
    // in, or writes the styled text, or (neither) gives the empty control
    // the default style (LayOutInProxy); then the asset's selection.
    void LoadIntoEditor(MMRichTextProxyMolecule* proxy);
    // Takes the proxy's selection and rich text; then the styled text and
    // the layout read back from the design scene's proxy. Changed words
    // drop the number of the default text the asset came with.
    void SaveFromEditor(MMRichTextProxyMolecule* proxy);
    // With the design scene's proxy: LayOutInProxy, LoadIntoEditor,
    // RefreshLayout, SaveRichText.
    void Reflow();
    void ApplyDefaultStyle(MMRichTextProxyMolecule* proxy);
    // The default style into the control's default format, then into the
    // selection.
    void LayOutInProxy(MMRichTextProxyMolecule* proxy);
    // The proxy's content as rich text (none when empty).
    void SaveRichText(MMRichTextProxyMolecule* proxy);
    // The proxy's line layout, measured with the styled text's fonts on a
    // scratch surface.
    void RefreshLayout(TSMRichTextProxyMolecule* proxy);

    // --- sizes and zoom
    BoxMapping ZoomMapping() const;
    // Location() mapped through ZoomMapping: the box the layout is made for.
    UUBox TextBox() const;
    int32_t SizeToDisplay(int32_t sizeIndex) const;
    // A display size mapped back to pane units.
    int32_t SizeFromDisplay(int32_t displaySize) const;
    // 0 for an index outside 0-7 or a pane without placements.
    int32_t PointsForSizeIndex(int32_t sizeIndex) const;
    int32_t UnitsForSizeIndex(int32_t sizeIndex) const;
    // The index whose units equal u, else the nearest (the lowest on ties).
    int32_t NearestSizeIndex(int32_t units) const;
    bool IsAtPaneZoom() const;
    // The project's resolution: paper units per inch (72 without document).
    int32_t Resolution() const;

    // --- fonts of the application's font list
    // The index-th face; null when the list is shorter (or there is none).
    static const char* FontNameAt(int32_t index);
    // The face's position in the list, letter case ignored; 0 when absent.
    static int32_t FontIndexOf(const char* face);

    // --- fields
    void SetTextNumber(int32_t number) { fTextNumber = number; }
    int32_t TextNumber() const { return fTextNumber; }
    int32_t ZoomLevel() const { return fZoomLevel; }
    void SetZoomLevel(int32_t level) { fZoomLevel = level; }
    int16_t SelectionStart() const { return fSelectionStart; }
    int16_t SelectionEnd() const { return fSelectionEnd; }
    // The styled text (null when there is none yet) and the line layout.
    const TSMStyledText* StyledText() const { return fStyledText.Get(); }
    const LineFixins* LineLayout() const { return fLineLayout.Get(); }
    // The stored rich text and its length (null, 0 when none).
    const char* RichText() const { return fRichText.get(); }
    int32_t RichTextLength() const { return fRichTextLength; }
    // The proxy editing the asset now (the text manipulator sets it).
    MMRichTextProxyMolecule* RichTextProxy() const { return fEditor; }
    void SetRichTextProxy(MMRichTextProxyMolecule* editor) { fEditor = editor; }
    // Takes a styled text and its layout as they are (tools and tests that
    // have no control); null keeps what the asset has.
    void SetTextAndLayout(UUOwned<TSMStyledText> text, UUOwned<LineFixins> layout);

private:
    // Stores a copy of n bytes (none for 0).
    void StoreRichText(const char* bytes, int32_t n);

    UUOwned<TSMStyledText> fStyledText;
    UUOwned<LineFixins> fLineLayout;
    std::unique_ptr<char[]> fRichText; // zero-terminated; null when never stored
    int32_t fRichTextLength = 0;
    int16_t fSelectionStart = 0;
    int16_t fSelectionEnd = 0;
    int32_t fZoomLevel = 0;
    int32_t fTextNumber = 0;
    MMRichTextProxyMolecule* fEditor = nullptr;
    // The fonts of the asset's drawings, kept from one frame to the next.
    mutable StyledTextFontCache fFontCache;
};

// Lays out every text asset it visits again (TextAsset::Reflow); the other
// assets are passed over. Never stops the walk.
class TextFlesher : public AssetProcessor {
public:
    bool Visit(Asset& asset) override;
};

// Name of a zoom level in the ready-made text: "eFitToWindow",
// "eFitWidthToWindow", "eFitHeightToWindow", "eFitToWindowX2"; any other
// value "eFitToWindow".
const char* ZoomLevelName(int32_t level);

// Registers the makers of kind 1 in AssetFactory (project-file records,
// ready-made rows, pickers). True when registered.
bool RegisterTextAssetKind();
