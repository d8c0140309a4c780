/*
 * Keeps a block of text in step between the rich text that is saved, the styled text that is drawn
 * and the line layout that places it. The shared design proxy does the conversion: LoadIntoEditor
 * puts the asset's text into it, SaveFromEditor reads styled text and layout back, and Reflow
 * repeats the layout and stores the rich text again. Sizes travel from a size index through points
 * and pane units to display units, and back again for the text dump. Draw uses only the stored
 * results and never calls the proxy. The makers at the end build assets from project records,
 * ready-made rows or defaults.
 */
#include "project/TextAsset.h"

#include "engine/ProjectServices.h"

#include "engine/MMScriptFile.h"
#include "engine/MMSurface.h"
#include "foundation/UUMemory.h"
#include "foundation/UUStream.h"
#include "foundation/UUStrings.h"
#include "framework/AFApplication.h"
#include "framework/Application.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "platform/TextCompare.h"
#include "project/ProjectDocument.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/StyledTextDrawer.h"
#include "project/TextStyle.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace {

// Rows of a ready-made text asset, after the common ones.
constexpr int32_t kRowValue = 2;
constexpr int32_t kTextNumberRow = 7;
constexpr int32_t kStyleTableRow = 8;
constexpr int32_t kZoomLevelRow = 9;

// Points per inch.
constexpr int32_t kPointsPerInch = 72;

// Shared by all text assets and not owned. While it is null, Reflow returns at once and
// SaveFromEditor stops after taking the selection and rich text.
TSMRichTextProxyMolecule* gDesignSceneProxy = nullptr;

// Saturates instead of wrapping, since style sizes are 16-bit: 40000 becomes 32767, where a plain
// cast would give a negative size.
int16_t ToShort(int32_t value) {
    return static_cast<int16_t>(
        std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

const UUList<EnumFont>* ApplicationFonts() {
    auto* application = Application::Current();
    return application != nullptr ? &application->FontList() : nullptr;
}

// Null is treated as an empty string. The copy is lowered in place, so the caller's text stays
// untouched.
std::string Lowered(const char* text) {
    std::string copy(text != nullptr ? text : "");
    plat::LowerText(copy.data(), copy.size());
    return copy;
}

} // namespace

// --- The design scene's proxy -----------------------------------------------------------------

void TextAsset::SetDesignSceneProxy(TSMRichTextProxyMolecule* proxy) { gDesignSceneProxy = proxy; }

TSMRichTextProxyMolecule* TextAsset::DesignSceneProxy() { return gDesignSceneProxy; }

// --- Making -------------------------------------------------------------------------------------

TextAsset::TextAsset(ProjectPane& pane, int32_t assetClass, AssetFlags flags, const UUBox& location, int32_t layer,
                     const StyleInfo& style, const char* string, int32_t zoomLevel)
    : Asset(pane, kAssetKindText, assetClass, flags, location, 0, false, false, layer), fZoomLevel(zoomLevel) {
    // The caller's style carries a size index, while the styled text holds display sizes, so a
    // copy is converted. SizeToDisplay reads fZoomLevel, which is why the zoom level must already
    // be set in the initialiser list.
    StyleInfo display = style;
    display.fSize = ToShort(SizeToDisplay(style.fSize));
    const size_t length = string != nullptr ? std::strlen(string) : 0;
    // Two bytes more than the string needs, computed in 64 bits and capped before the narrowing
    // cast below. A five-byte string gives a capacity of 7.
    const uint64_t capacity = std::min<uint64_t>(uint64_t{length} + 2, TSMStyledText::kNoPracticalMaximum);
    fStyledText.Set(TSMStyledText::Create(string, &display, static_cast<uint32_t>(capacity),
                                          TSMStyledText::kAssetGrowthStep, TSMStyledText::kNoPracticalMaximum)
                        .release());
}

// Leaves the asset without text until ReadExtra runs. The selection 0..-1 is the same default
// ReadExtra starts from, so a failed read of the fields leaves it in place.
TextAsset::TextAsset(ProjectPane& pane, int32_t assetClass, AssetFlags flags, const UUBox& location, int32_t layer)
    : Asset(pane, kAssetKindText, assetClass, flags, location, 0, false, false, layer), fSelectionEnd(-1) {}

TextAsset::~TextAsset() {
    fLineLayout.Reset();
    fStyledText.Reset();
}

// The size 0 set here is a size index, not a display size. The constructor converts it with
// SizeToDisplay, and ApplyDefaultStyle replaces it with the display size of kDefaultSizeIndex.
StyleInfo TextAsset::DefaultStyle() {
    StyleInfo style;
    UUFixedString face;
    UUGetStringWithDefault(kDefaultFaceText, face, kFallbackFace);
    // Checked again after the lookup so that an empty face name also ends in the fallback; the
    // style is never given an empty face here.
    style.SetFace(face.Text()[0] != '\0' ? face.Text() : kFallbackFace);
    style.fSize = 0;
    style.fColour = MMColor::MMColorFromRGB(0, 0, 0);
    style.fJustification = StyleInfo::kJustifyCentre;
    return style;
}

// Each part is replaced on its own, and nothing checks that they match. A caller passing only one
// must make sure it fits the other that stays, because Draw uses the two together.
void TextAsset::SetTextAndLayout(UUOwned<TSMStyledText> text, UUOwned<LineFixins> layout) {
    if (text.IsSet()) fStyledText = text;
    if (layout.IsSet()) fLineLayout = layout;
}

// --- Sizes and zoom -----------------------------------------------------------------------------

BoxMapping TextAsset::ZoomMapping() const { return Pane().ViewMappingFor(fZoomLevel); }

UUBox TextAsset::TextBox() const { return ZoomMapping().MapBox(Location()); }

// A missing document or a face DPI of 0 or less falls back to 72, which makes one point equal one
// pane unit in UnitsForSizeIndex.
int32_t TextAsset::Resolution() const {
    const ProjectDocument* document = Document();
    return document != nullptr && document->FaceDPI() > 0 ? document->FaceDPI() : kPointsPerInch;
}

// The table is chosen by comparing the asset's own zoom level with the pane's first zoom level,
// not with the zoom the pane shows now. Only placement 0 is consulted, so further placements have
// no effect on text sizes.
int32_t TextAsset::PointsForSizeIndex(int32_t sizeIndex) const {
    if (sizeIndex < 0 || sizeIndex >= kSizeIndexCount || Pane().PlacementCount() == 0) return 0;
    const PanePlacement placement = Pane().Placement(0);
    return fZoomLevel == Pane().FirstZoom() ? placement.fTextSizes[sizeIndex] : placement.fZoomedTextSizes[sizeIndex];
}

// The product is taken in 64 bits before dividing, and the division drops the fraction: 12 points
// at 300 units per inch give 3600 / 72 = 50, while 10 points give 3000 / 72 = 41.
int32_t TextAsset::UnitsForSizeIndex(int32_t sizeIndex) const {
    return static_cast<int32_t>(int64_t{PointsForSizeIndex(sizeIndex)} * Resolution() / kPointsPerInch);
}

// The result depends on the asset's zoom level as well as the index. A bad index or a pane without
// placements gives 0 units, so a zero vector is mapped.
int32_t TextAsset::SizeToDisplay(int32_t sizeIndex) const {
    const int32_t units = UnitsForSizeIndex(sizeIndex);
    return std::abs(ZoomMapping().MapDelta(UUDelta(units, units)).fDy);
}

// The way back from SizeToDisplay: two destination points displaySize apart vertically are
// unmapped, and the distance between their y values is the size. Starting at the anchor and
// saturating the sum keeps a large size from overflowing the coordinate. The result need not hit a
// table size exactly, so WriteStyleDeclarations passes it to NearestSizeIndex.
int32_t TextAsset::SizeFromDisplay(int32_t displaySize) const {
    const BoxMapping mapping = ZoomMapping();
    const UUPoint origin = mapping.DestinationAnchor();
    const UUPoint top = mapping.UnmapPoint(origin);
    const UUPoint bottom = mapping.UnmapPoint(UUPoint(origin.fX, UUDefaultGeometryTraits::Saturate(int64_t{origin.fY} + displaySize)));
    return std::abs(bottom.fY - top.fY);
}

int32_t TextAsset::NearestSizeIndex(int32_t units) const {
    int32_t best = 0;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (int32_t i = 0; i < kSizeIndexCount; ++i) {
        const int64_t distance = std::abs(int64_t{UnitsForSizeIndex(i)} - units);
        if (distance == 0) return i;
        // The strict comparison keeps the earlier index on a tie: for 40 units between entries of
        // 36 and 44, both are 4 away and the one met first stays. When no placement exists, each
        // entry measures 0 and the answer is 0.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

bool TextAsset::IsAtPaneZoom() const { return fZoomLevel == Pane().Zoom(); }

// --- Fonts --------------------------------------------------------------------------------------

const char* TextAsset::FontNameAt(int32_t index) {
    // The list is walked from its start and counted, so an index past the end simply runs out and
    // gives null. The name returned is the list entry's own, not a copy, so it must not be used
    // after the list changes.
    const UUList<EnumFont>* fonts = ApplicationFonts();
    if (fonts == nullptr || index < 0) return nullptr;
    int32_t i = 0;
    for (auto it = fonts->Begin(); it != fonts->End(); ++it, ++i)
        if (i == index) return it.Value()->fFaceName;
    return nullptr;
}

// The result 0 is also the index of the first font, so a caller cannot tell a missing face from
// the first one. Compare the name from FontNameAt if the difference matters.
int32_t TextAsset::FontIndexOf(const char* face) {
    const UUList<EnumFont>* fonts = ApplicationFonts();
    if (fonts == nullptr || face == nullptr) return 0;
    const std::string wanted = Lowered(face);
    int32_t i = 0;
    for (auto it = fonts->Begin(); it != fonts->End(); ++it, ++i)
        if (Lowered(it.Value()->fFaceName) == wanted) return i;
    return 0;
}

// --- The proxy ----------------------------------------------------------------------------------

void TextAsset::StoreRichText(const char* bytes, int32_t n) {
    // The old text is dropped before the new is copied, so bytes must not point into fRichText.
    // Null bytes, a count of 0 or less, or a failed allocation all leave the asset with no rich
    // text and length 0.
    fRichText.reset();
    fRichTextLength = 0;
    if (bytes == nullptr || n <= 0) return;
    std::unique_ptr<char[]> copy(new (std::nothrow) char[static_cast<size_t>(n) + 1]);
    if (!copy) return;
    std::memcpy(copy.get(), bytes, static_cast<size_t>(n));
    // The terminating zero is not counted in fRichTextLength, so WriteBinary does not write it to
    // the file.
    copy[static_cast<size_t>(n)] = '\0';
    fRichText = std::move(copy);
    fRichTextLength = n;
}

// The order matters: the whole content is selected and cleared first, so nothing of the asset
// loaded before remains in the shared proxy, and the box is set before the text arrives so that it
// is laid out in this asset's width. Stored rich text takes precedence over styled text.
void TextAsset::LoadIntoEditor(MMRichTextProxyMolecule* proxy) {
    if (proxy == nullptr) return;
    proxy->SetSelection(0, -1);
    proxy->Clear();
    proxy->SetBox(TextBox());
    if (fRichText && fRichTextLength > 0) {
        UUMemory stream(fRichText.get(), fRichTextLength);
        proxy->ReadRTF(stream, fRichTextLength);
    } else if (fStyledText.IsSet() && fStyledText->CharacterCount() > 0) {
        proxy->WriteStyledText(*fStyledText);
    } else {
        // An empty control keeps no format of a selection, so the default
        // style goes into its default format too (what it types with).
        LayOutInProxy(proxy);
    }
    // Comes last because the steps above move the selection: the clearing selects everything, and
    // LayOutInProxy ends at 0..0.
    proxy->SetSelection(fSelectionStart, fSelectionEnd);
}

void TextAsset::SaveRichText(MMRichTextProxyMolecule* proxy) {
    if (proxy == nullptr) return;
    FSGrowableMemory block(kRichTextBlockSize, kRichTextBlockGrowth);
    const int32_t written = proxy->WriteRTF(block);
    // The smaller of the two counts keeps the copy inside what the block really holds. A count of
    // 0 or below makes StoreRichText drop the old text and store none.
    StoreRichText(reinterpret_cast<const char*>(block.Data()), std::min(written, block.Size()));
}

void TextAsset::RefreshLayout(TSMRichTextProxyMolecule* proxy) {
    if (proxy == nullptr) return;
    // The old layout is given up even when the proxy returns none, and an asset without a layout
    // draws no lines. Call this after fStyledText is up to date, since the lines are measured with
    // its fonts.
    fLineLayout = proxy->ReadLineLayout();
    if (!fLineLayout.IsSet()) return;
    // Serves only as something to measure on; it is released on return. If it cannot be made, the
    // layout stays as it was read, unmeasured.
    UUOwned<WinMMOffscreenSurface> scratch = MakeOffscreenSurface(32, UUBox(0, 0, 100, 100), MMPalette256{});
    if (scratch.IsSet()) fLineLayout->MeasureLines(fStyledText.Get(), scratch.Get());
}

// Two proxies may be involved: the one passed in supplies selection and rich text, then the design
// proxy is loaded with them and read back as styled text and layout. ReadExtra passes the design
// proxy itself, which works too. Without a design proxy only the selection and rich text change,
// and the styled text stays as it was.
void TextAsset::SaveFromEditor(MMRichTextProxyMolecule* proxy) {
    if (proxy == nullptr) return;
    proxy->GetSelection(fSelectionStart, fSelectionEnd);
    SaveRichText(proxy);
    TSMRichTextProxyMolecule* design = DesignSceneProxy();
    if (design == nullptr) return;
    LoadIntoEditor(design);
    UUOwned<TSMStyledText> text = design->ReadStyledText();
    if (text.IsSet()) {
        // Words the user changed are no longer the numbered default text
        // the asset came with: the ready-made lines must name the words.
        // (A text read from a file has no words before this.)
        const bool changed = fStyledText.IsSet() &&
                             (fStyledText->ByteLength() != text->ByteLength() ||
                              std::memcmp(fStyledText->Text(), text->Text(), static_cast<size_t>(text->ByteLength())) != 0);
        if (changed) fTextNumber = 0;
        fStyledText = text;
    }
    RefreshLayout(design);
}

// Uses index 3 and the first colour of the design layout's table in place of the size 0 and black
// of DefaultStyle. The style goes to the whole content, and the selection is then collapsed to the
// start.
void TextAsset::ApplyDefaultStyle(MMRichTextProxyMolecule* proxy) {
    if (proxy == nullptr) return;
    proxy->SetSelection(0, -1);
    StyleInfo style = DefaultStyle();
    style.fSize = ToShort(SizeToDisplay(kDefaultSizeIndex));
    style.fColour = ColorTable::OfDesignLayout().ColorAt(0);
    proxy->ApplyStyle(style);
    proxy->SetSelection(0, 0);
}

// The target is switched back to the selection before the second pass, so later ApplyStyle calls
// on the shared proxy do not change its default format by mistake.
void TextAsset::LayOutInProxy(MMRichTextProxyMolecule* proxy) {
    if (proxy == nullptr) return;
    proxy->SetFormatTarget(true);
    ApplyDefaultStyle(proxy);
    proxy->SetFormatTarget(false);
    ApplyDefaultStyle(proxy);
}

// The default style goes in before the text, because LoadIntoEditor then clears the content and
// brings the asset's own formats. The layout is read only after that load. Unlike SaveFromEditor,
// this does not read the styled text back.
void TextAsset::Reflow() {
    TSMRichTextProxyMolecule* proxy = DesignSceneProxy();
    if (proxy == nullptr) return;
    LayOutInProxy(proxy);
    LoadIntoEditor(proxy);
    RefreshLayout(proxy);
    SaveRichText(proxy);
}

// --- Reading and writing ------------------------------------------------------------------------

bool TextAsset::ReadExtra(UURandomAccessStream& stream) {
    int16_t selection[2] = {0, -1};
    int32_t zoomAndLength[2] = {0, 0};
    bool good = stream.ReadShorts(selection, 2) && stream.ReadLongs(zoomAndLength, 2);
    if (good) {
        fSelectionStart = selection[0];
        fSelectionEnd = selection[1];
        fZoomLevel = zoomAndLength[0];
        const int32_t length = zoomAndLength[1];
        // The length is checked against what the stream still holds before
        // anything is allocated for it.
        const int32_t here = stream.Tell();
        int32_t end = -1;
        // Going to the end only finds the stream's size; the position must be restored before the
        // text bytes are read.
        good = here >= 0 && stream.Seek(0, kUUSeekEnd, &end) && stream.Seek(here, kUUSeekBegin);
        // With 120 bytes left, a length of 500 is refused here, while 120 is accepted. A length of
        // 0 is valid and means no rich text.
        if (good && (length < 0 || length > end - here)) {
            stream.SetError(kUUErrorMemory); // a damaged length
            good = false;
        }
        if (good && length > 0) {
            std::unique_ptr<char[]> bytes(new (std::nothrow) char[static_cast<size_t>(length) + 1]);
            good = bytes && stream.ReadBytes(bytes.get(), length);
            if (good) StoreRichText(bytes.get(), length);
        }
    }
    // Loading and saving through the same proxy is what turns the rich text just read into styled
    // text. With a null proxy all three calls return at once, leaving the asset with its rich text
    // but nothing to draw.
    TSMRichTextProxyMolecule* proxy = DesignSceneProxy();
    LoadIntoEditor(proxy);
    SaveFromEditor(proxy);
    Reflow();
    return good;
}

bool TextAsset::WriteBinary(UUWriter& stream) const {
    // Saving an edited text saves what the editor holds now; the asset takes
    // it over first, which is why writing changes the asset.
    if (fEditor != nullptr) const_cast<TextAsset*>(this)->SaveFromEditor(fEditor);
    const int16_t selection[2] = {fSelectionStart, fSelectionEnd};
    // The length must be exactly the number of bytes written after it, since ReadExtra reads that
    // many. It is taken after SaveFromEditor, which may have replaced the rich text.
    const int32_t zoomAndLength[2] = {fZoomLevel, fRichText ? fRichTextLength : 0};
    bool good = Asset::WriteBinary(stream) && stream.WriteShorts(selection, 2) && stream.WriteLongs(zoomAndLength, 2);
    if (good && zoomAndLength[1] != 0) good = stream.WriteBytes(fRichText.get(), zoomAndLength[1]);
    return good;
}

// Declares the style of the first run only; later runs with other styles are not written. The name
// built from prefix, item, pane and layer must stay the same as in the styleID line of
// WriteTextDump, or the reference no longer finds its declaration. An empty text writes nothing
// and counts as success.
bool TextAsset::WriteStyleDeclarations(UUWriter& stream, const char* namePrefix) const {
    if (!fStyledText.IsSet() || fStyledText->CharacterCount() == 0) return true;
    const char* prefix = namePrefix != nullptr ? namePrefix : "";
    const StyleInfo& style = fStyledText->FirstRun()->fStyle;
    const ColorTable colours = ColorTable::OfDesignLayout();
    return WriteDumpLine(stream, "\r\nTextStyle %sTextStyleItem%dPane%dLayer%d [] = {\r\n", prefix, ItemIndex(),
                         Pane().PaneIndex(), Depth()) &&
           WriteDumpLine(stream, " { \"%s\", %d, %d, %d, %d, %s, %s }", style.fFace,
                         NearestSizeIndex(SizeFromDisplay(style.fSize)), style.fBold ? 1 : 0, style.fItalic ? 1 : 0,
                         style.fUnderline ? 1 : 0, JustifyName(style.fJustification), colours.ColorName(style.fColour)) &&
           WriteDumpLine(stream, "\r\n};\r\n");
}

namespace {

// Only the digits of a text number (at most nine of them).
bool IsTextNumber(const char* text) {
    // Nine digits at most keep the value within 999999999, so the atoi in WriteTextDump cannot
    // overflow. "0042" passes; "12a", "-5" and an empty string do not.
    size_t n = 0;
    for (; text[n] != '\0'; ++n) {
        if (text[n] < '0' || text[n] > '9' || n >= 9) return false;
    }
    return n > 0;
}

// The text with backslash, double quote and line breaks escaped, so that it
// stands as one quoted string on its line.
std::string QuotedDumpText(const char* text) {
    // A lead byte with nothing after it is handled as a single byte, so the loop cannot step past
    // the terminating zero.
    std::string quoted;
    for (const char* c = text; *c != '\0'; ++c) {
        // The second byte of a double-byte character may look like a
        // backslash; the character is copied whole.
        if (UUCharByteCount(static_cast<uint8_t>(*c)) == 2 && c[1] != '\0') {
            quoted.append(c, 2);
            ++c;
            continue;
        }
        switch (*c) {
        case '\\': quoted += "\\\\"; break;
        case '"': quoted += "\\\""; break;
        case '\r': quoted += "\\r"; break;
        case '\n': quoted += "\\n"; break;
        default: quoted += *c; break;
        }
    }
    return quoted;
}

} // namespace

bool TextAsset::WriteTextDump(UUWriter& stream, const char* namePrefix) const {
    if (!Asset::WriteTextDump(stream, namePrefix)) return false;
    const bool hasText = fStyledText.IsSet() && fStyledText->CharacterCount() > 0;
    // A text number alone is enough to go on, even when no words are loaded. With neither, the
    // three rows are still written, with placeholders for text and style.
    if (fTextNumber == 0 && !hasText)
        return WriteDumpLine(stream, ",\r\n    { text(0) }") && WriteDumpLine(stream, ",\r\n    { styleID(invalid) }") &&
               WriteDumpLine(stream, ",\r\n    { zoomLevel(eFitToWindow) }");
    const char* prefix = namePrefix != nullptr ? namePrefix : "";
    bool written = false;
    // The number takes precedence over the words; SaveFromEditor sets it to 0 once the words
    // differ, so edited text is written as typed.
    if (fTextNumber != 0) {
        written = WriteDumpLine(stream, ",\r\n    { text(%d) }", fTextNumber);
    } else if (IsTextNumber(fStyledText->Text())) {
        // A developer typed the number of a text of the text table.
        written = WriteDumpLine(stream, ",\r\n    { text(%d) }", std::atoi(fStyledText->Text()));
    } else {
        // Any other typed text is written as itself, quoted, never read as
        // a number it is not.
        written = WriteDumpLine(stream, ",\r\n    { text(\"%s\") }", QuotedDumpText(fStyledText->Text()).c_str());
    }
    return written &&
           WriteDumpLine(stream, ",\r\n    { styleID(%sTextStyleItem%dPane%dLayer%d) }", prefix, ItemIndex(),
                         Pane().PaneIndex(), Depth()) &&
           WriteDumpLine(stream, ",\r\n    { zoomLevel(%s) }", ZoomLevelName(fZoomLevel));
}

// --- Drawing ------------------------------------------------------------------------------------

void TextAsset::Draw(MMSurface& surface, const UUBox& box, int32_t extraRotation) const {
    if (!fStyledText.IsSet() || fStyledText->CharacterCount() == 0) {
        // The cast tells a screen surface from others: on any other surface an empty text leaves
        // no mark.
        if (dynamic_cast<MMDrawingSurface*>(&surface) != nullptr) {
            const MMColor grey = MMColor::MMColorFromRGB(kEmptyOutlineGrey, kEmptyOutlineGrey, kEmptyOutlineGrey);
            surface.FrameBox(box, grey, 1);
        }
        return;
    }
    // TextBox gives the box in the units the layout was made in, while the box parameter is the
    // destination; the drawer maps between them. The font cache is mutable so that this const
    // method can keep fonts between frames.
    StyledTextDrawer drawer(TextBox(), fStyledText.Get(), fLineLayout.Get(), &fFontCache);
    // The sum may pass a full turn, as 270 + 180 = 450 does, and the drawer takes only 0, 90, 180
    // or 270.
    drawer.Draw(surface, box, NormalizeRotation(Rotation() + extraRotation));
}

// --- Layout of whole panes ----------------------------------------------------------------------

bool TextFlesher::Visit(Asset& asset) {
    if (asset.Kind() == kAssetKindText) {
        if (auto* text = dynamic_cast<TextAsset*>(&asset)) text->Reflow();
    }
    return true;
}

const char* ZoomLevelName(int32_t level) {
    switch (level) {
    case 1: return "eFitWidthToWindow";
    case 2: return "eFitHeightToWindow";
    case 3: return "eFitToWindowX2";
    default: return "eFitToWindow";
    }
}

// --- Registration -------------------------------------------------------------------------------

bool RegisterTextAssetKind() {
    AssetKindMakers makers;
    makers.fRead = [](ProjectPane& pane, const AssetFields& fields, UURandomAccessStream& stream) -> std::unique_ptr<Asset> {
        auto text = std::make_unique<TextAsset>(pane, fields.fAssetClass, fields.fFlags, fields.fLocation, fields.fLayer);
        // A failed read discards the asset, even though ReadExtra has by then also run its text
        // through the design proxy.
        if (!text->ReadExtra(stream)) return nullptr;
        return text;
    };
    makers.fFromRows = [](ProjectPane& pane, const AssetFields& fields, const AssetRows& rows) -> std::unique_ptr<Asset> {
        const int32_t number = rows.fTable.LongAt(rows.Row(kTextNumberRow), kRowValue);
        const int32_t styleTable = rows.fTable.ResourceIDAt(rows.Row(kStyleTableRow), kRowValue);
        // A ready-made needs both a text number and a style table; without either one, or with a
        // style table that cannot be read, no asset is made.
        if (number == 0 || styleTable == -1) return nullptr;
        StyleInfo style;
        const ColorTable colours = ColorTable::OfDesignLayout();
        if (!StyleInfoFromStyleTable(MMScriptTable(styleTable), colours, style)) return nullptr;
        // A number without a string still makes an asset: it has no words, but it keeps its
        // number, so WriteTextDump writes that number again.
        const char* string = rows.fTexts ? rows.fTexts(number) : nullptr;
        auto text = std::make_unique<TextAsset>(pane, fields.fAssetClass, fields.fFlags, fields.fLocation, fields.fLayer,
                                                style, string != nullptr ? string : "",
                                                rows.fTable.LongAt(rows.Row(kZoomLevelRow), kRowValue));
        // Set afterwards because the constructor leaves the number at 0. No layout is made here,
        // so the asset needs a Reflow, for instance through TextFlesher, before its lines can be
        // drawn.
        text->SetTextNumber(number);
        return text;
    };
    makers.fCreate = [](ProjectPane& pane, const AssetFields& fields,
                        const AssetConstructionInfo& info) -> std::unique_ptr<Asset> {
        // The value is a zoom level only when the tag says so; otherwise the new text gets level
        // 0, fit to window.
        const int32_t zoom = info.fTag == AssetConstructionInfo::kZoomLevel ? info.fValue : 0;
        return std::make_unique<TextAsset>(pane, fields.fAssetClass, fields.fFlags, fields.fLocation, fields.fLayer,
                                           TextAsset::DefaultStyle(), "", zoom);
    };
    return AssetFactory::Register(kAssetKindText, std::move(makers));
}
