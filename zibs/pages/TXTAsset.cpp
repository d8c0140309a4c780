/*
 * Keeps one text as RTF bytes with a text box and a selection, stores it in packets, and draws it
 * through a rich-text control shared by the scene. Drawing loads the bytes into the control, reads
 * back styled text and line layout, and passes both to a line drawer that shrinks a line's fonts
 * until it fits. One project kind draws glyph runs as outlines instead. Because the control is
 * shared, each drawing or measuring call loads the text again before reading it back. Coordinates
 * pass through two steps: text box to asset box, then asset box to the target.
 */
#include "zibs/pages/TXTAsset.h"

#include "engine/MMSurface.h"
#include "engine/TSMStyledText.h"
#include "foundation/UUMemory.h"
#include "framework/Application.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "framework/VantorStage.h"
#include "platform/CodePage.h"
#include "platform/DrawContext.h"
#include "platform/Font.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/ViewerPictures.h"
#include "zibs/scenes/BaseScene.h"
#include "zibs/text/StyleInformation.h"
#include "zibs/text/TSMStyledText.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace zibs {

namespace {

// Header fields before the text: two packed points, the selection, n.
constexpr int32_t kFixedHeaderBytes = 5 * 4;
// Code, total length and header length, four bytes each; the header length counts these twelve
// bytes too.
constexpr int32_t kChunkHeadBytes = 12;
constexpr int32_t kViewerResolution = 300;
// The face layout item whose value 2 is an empty box's point size.
constexpr int32_t kSecondTextSlot = 11;

int32_t gDefaultFaceLeaf = kNoLeaf;
// Borrowed and shared by all text assets; it must be set back to null before the control it points
// to goes away.
TSMRichTextProxyMolecule* gDrawingProxy = nullptr;
DesignScreenMapper gDesignScreenMapper = nullptr;

// x goes into the low half and y into the high half: (-1, 2) packs to 0x0002FFFF. Without the mask
// a negative x would overwrite y with its sign bits. Coordinates outside the signed 16-bit range
// do not survive the round trip.
int32_t PackPoint(int32_t x, int32_t y) {
    return static_cast<int32_t>((static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFFu));
}

// The casts through int16_t bring the sign back, so 0x0002FFFF gives (-1, 2) again.
Pair UnpackPoint(int32_t word) {
    return Pair(static_cast<int16_t>(word & 0xFFFF), static_cast<int16_t>(static_cast<uint32_t>(word) >> 16));
}

void WritePackedBox(UURandomAccessStream& stream, const Box& box) {
    const int32_t words[2] = {PackPoint(box.fLeft, box.fTop), PackPoint(box.fRight, box.fBottom)};
    stream.WriteLongs(words, 2);
}

// The scene's rich-text control: the one registered for drawing, else the
// current scene's of the application's stage.
TSMRichTextProxyMolecule* SceneTextProxy() {
    if (gDrawingProxy != nullptr) return gDrawingProxy;
    Application* application = Application::Current();
    MMStage* stage = application != nullptr ? application->Stage() : nullptr;
    auto* scene = stage != nullptr ? dynamic_cast<BaseScene*>(stage->CurrentScene()) : nullptr;
    if (scene == nullptr) return nullptr;
    return dynamic_cast<TSMRichTextProxyMolecule*>(scene->RichTextProxy());
}

} // namespace

// Follows pane, project, screen and part in turn; a missing link gives 0, the same answer as a
// stored 0.
int32_t PaneFaceItemValue(const Pane* pane, int32_t key, int32_t sizeClass) {
    const Project* project = pane != nullptr ? pane->Owner() : nullptr;
    const LayoutScreen* screen = project != nullptr ? project->KindScreen() : nullptr;
    const LayoutPart* part = screen != nullptr ? screen->GetPart(pane->Index()) : nullptr;
    return part != nullptr ? part->GetItemValue(key, sizeClass) : 0;
}

void SetDrawingTextProxy(TSMRichTextProxyMolecule* proxy) {
    gDrawingProxy = proxy;
}

void SetDesignScreenMapper(DesignScreenMapper mapper) {
    gDesignScreenMapper = mapper;
}

void TXTAsset::SetDefaultFaceLeaf(int32_t leaf) {
    gDefaultFaceLeaf = leaf;
}

TXTAsset::TXTAsset(int32_t kind) : Asset(kTXTAssetType, kind, kTXTAssetClass) {}

TXTAsset::~TXTAsset() = default;

// --- packets ----------------------------------------------------------------------------------

int32_t TXTAsset::Write(UURandomAccessStream& stream) {
    PacketWriter writer;
    writer.Begin(stream, kTXTAssetCode);
    WritePackedBox(stream, fTextBox);
    const int32_t selection[2] = {fSelectionStart, fSelectionEnd};
    stream.WriteLongs(selection, 2);
    // The count includes the terminating zero, so no text is written as 0 and an empty string as
    // 1. Read relies on this to bring the two back as different states.
    const size_t length = fText != nullptr ? std::strlen(fText.get()) : 0;
    const int32_t n = fText != nullptr ? static_cast<int32_t>(std::min<size_t>(length + 1, INT32_MAX)) : 0;
    stream.WriteLongs(&n, 1);
    if (n > 0) stream.WriteBytes(fText.get(), n);
    writer.EndHeader();
    Asset::Write(stream);
    return writer.End();
}

bool TXTAsset::Read(UURandomAccessStream& stream, const UUChunkReader* parent) {
    UUChunkReader chunk;
    if (!chunk.Begin(stream, kTXTAssetCode, parent)) {
        chunk.Skip();
        return false;
    }
    // The old text goes before the fields are checked, so a packet that fails further on does not
    // leave it beside a new text box. A packet refused by Begin above changes nothing here.
    fText.reset();
    int32_t words[2] = {PackPoint(fTextBox.fLeft, fTextBox.fTop), PackPoint(fTextBox.fRight, fTextBox.fBottom)};
    int32_t selection[2] = {kNoSelection, kNoSelection};
    int32_t n = 0;
    chunk.ReadHeaderLongs(words, 2, 0);
    chunk.ReadHeaderLongs(selection, 2, kNoSelection);
    chunk.ReadHeaderLongs(&n, 1, 0);
    if (!stream.IsGood()) {
        chunk.Skip();
        return false;
    }
    const Pair topLeft = UnpackPoint(words[0]);
    const Pair bottomRight = UnpackPoint(words[1]);
    fTextBox = zibs::Box(topLeft.fX, topLeft.fY, bottomRight.fX, bottomRight.fY);
    fSelectionStart = selection[0];
    fSelectionEnd = selection[1];
    // The text must lie within the header and end with its terminator.
    const int64_t room = int64_t{chunk.HeaderLength()} - kChunkHeadBytes - kFixedHeaderBytes;
    // Checked before the allocation, so that a damaged count cannot ask for a huge buffer. A
    // header length of 40 leaves 40 - 12 - 20 = 8 bytes: n = 8 passes and n = 9 fails.
    if (n < 0 || n > room) {
        chunk.Skip();
        return false;
    }
    if (n > 0) {
        std::unique_ptr<char[]> text(new (std::nothrow) char[static_cast<size_t>(n)]);
        // Failing to get the memory is not a read error: the asset ends up without text and the
        // base packet is still read. The check of the last byte matters because later code finds
        // the length with strlen.
        if (text != nullptr) {
            if (!chunk.ReadHeaderBytes(text.get(), n, '\0') || text[static_cast<size_t>(n) - 1] != '\0') {
                chunk.Skip();
                return false;
            }
            fText = std::move(text);
        }
    }
    const bool ok = chunk.SeekData() && Asset::Read(stream, &chunk);
    chunk.Skip();
    return ok && stream.IsGood();
}

// Uses the same packet code as Write, but after the text box the header carries the kind and the
// drawn pictures in place of the selection and the text bytes.
int32_t TXTAsset::WriteForViewer(UURandomAccessStream& stream, const Pane* pane) {
    PacketWriter writer;
    writer.Begin(stream, kTXTAssetCode);
    WritePackedBox(stream, fTextBox);
    const int32_t kind = GetKind();
    stream.WriteLongs(&kind, 1);
    // The slot's text asset of the pane (normally this one) draws both
    // pictures, fitted: as large as the slot's text visual, and at print
    // quality.
    TXTAsset* drawer = this;
    if (pane != nullptr) {
        if (auto* text = dynamic_cast<TXTAsset*>(pane->FindAssetOfKind(kind, false))) drawer = text;
    }
    ViewerPictureDrawing drawing;
    drawing.shownSlot = kind == kSecondTextSlot ? kSecondTextSlot : 3;
    drawing.resolution = kViewerResolution;
    // The result of DrawFitted is dropped: a slot without text draws nothing on the surface, and
    // the packet is written all the same.
    drawing.drawShown = [drawer](MMSurface& surface) { drawer->DrawFitted(surface); };
    drawing.drawPrinted = drawing.drawShown;
    WriteDrawnViewerPictures(stream, GetPane(), CentreBox(), drawing);
    writer.EndHeader();
    Asset::Write(stream);
    return writer.End();
}

// --- content ----------------------------------------------------------------------------------

bool TXTAsset::Reset() {
    // The text box and the selection stay as they were.
    fText.reset();
    return true;
}

void TXTAsset::SetText(const char* text) {
    if (text == nullptr) {
        fText.reset();
        return;
    }
    // The copy is complete before the old text is released. The asset's own text can therefore be
    // passed in, and a failed allocation keeps the old text.
    const size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new (std::nothrow) char[length + 1]);
    if (copy == nullptr) return;
    std::memcpy(copy.get(), text, length + 1);
    fText = std::move(copy);
}

void TXTAsset::SetTextBox(const TextEditorProxy& editor) {
    fTextBox = editor.EditBox();
}

void TXTAsset::GetSelection(int32_t* start, int32_t* end) const {
    if (start != nullptr) *start = fSelectionStart;
    if (end != nullptr) *end = fSelectionEnd;
}

// Stored as given, without a check against the text's length or the order of the two ends.
void TXTAsset::SetSelection(int32_t start, int32_t end) {
    fSelectionStart = start;
    fSelectionEnd = end;
}

void TXTAsset::SetBox(const zibs::Box& box) {
    // The old box has to be taken before the base class replaces it, since AdjustTextBox works
    // from the ratio of the two.
    const zibs::Box old = Box();
    Asset::SetBox(box);
    AdjustTextBox(old, Box());
}

void TXTAsset::SetSize(const Pair& size) {
    const zibs::Box old = Box();
    Asset::SetSize(size);
    AdjustTextBox(old, Box());
}

// Scales the text box along with the asset: when the asset's box grows from 100 by 50 to 200 by
// 100, a text box 80 wide becomes 160 wide. A move without a change of size, or an asset without
// text, leaves the text box alone.
void TXTAsset::AdjustTextBox(const zibs::Box& oldBox, const zibs::Box& newBox) {
    if (fText == nullptr) return;
    if (oldBox.Width() == newBox.Width() && oldBox.Height() == newBox.Height()) return;
    CentredBoxMapping mapping;
    mapping.SetSourceBox(oldBox);
    mapping.SetDestinationBox(newBox);
    mapping.MapBoxArrayInPlace(&fTextBox, 1);
}

// Sends a square of the given size from the text box to the asset's box and takes its height, so
// only the vertical ratio counts. With a text box 400 high and an asset box 800 high, size 12
// becomes 24.
int32_t TXTAsset::PointSizeToPage(int32_t size) const {
    const bool keepAspect = false;
    const BoxFitter fitter(fTextBox, Box(), keepAspect);
    return fitter.Fit(zibs::Box(0, 0, size, size)).Height();
}

// --- the page's questions -----------------------------------------------------------------------

int32_t TXTAsset::ProjectKind() const {
    const Project* project = GetPane() != nullptr ? GetPane()->Owner() : nullptr;
    return project != nullptr ? project->GetKind() : 0;
}

// The result is always positive: without a project, or with a value of 0 or less there, it is
// 1000.
int32_t TXTAsset::UnitsPerInch() const {
    const Project* project = GetPane() != nullptr ? GetPane()->Owner() : nullptr;
    return project != nullptr && project->UnitsPerInch() > 0 ? project->UnitsPerInch() : 1000;
}

int32_t TXTAsset::FaceItemValue(int32_t key, int32_t index) const {
    const LayoutPart* face = GetPane() != nullptr ? GetPane()->FaceLayout() : nullptr;
    return face != nullptr ? face->GetItemValue(key, index) : 0;
}

bool TXTAsset::KindUsesDoubleScale() const {
    const Project* project = GetPane() != nullptr ? GetPane()->Owner() : nullptr;
    return project != nullptr && project->KindUsesDoubleScale();
}

bool TXTAsset::MapPaneToDesignScreen(CentredBoxMapping& mapping) const {
    // Without a pane or a registered mapper the answer is false and the mapping is left untouched.
    return GetPane() != nullptr && gDesignScreenMapper != nullptr && gDesignScreenMapper(*GetPane(), mapping);
}

// --- the editor -------------------------------------------------------------------------------

TSMRichTextProxyMolecule* TXTAsset::LoadIntoEditor() {
    TSMRichTextProxyMolecule* proxy = SceneTextProxy();
    if (proxy == nullptr) return nullptr;
    // The control gets the text box and not the asset's box, so the layout read back later is in
    // text box units. TextLineDrawer::DrawLine relies on this when it maps lines onto the asset's
    // box.
    proxy->SetBox(fTextBox);
    if (fText != nullptr) {
        const auto length = static_cast<int32_t>(std::min<size_t>(std::strlen(fText.get()), INT32_MAX));
        UUMemory reader(fText.get(), length);
        proxy->ReadRTF(reader, length);
        return proxy;
    }
    // The defaults of an empty box. The control's own text goes too (the
    // selection is cleared), or an empty box would start editing with the
    // text the control held last.
    proxy->SetSelection(0, -1);
    proxy->Clear();
    Reset();
    proxy->SetFormatTarget(true);
    proxy->ClearEffects();
    proxy->SetAlignment(0);
    if (gDefaultFaceLeaf != kNoLeaf) {
        const std::string face = StringListLeaf(gDefaultFaceLeaf).StringAt(0);
        if (!face.empty()) proxy->SetFace(face.c_str(), 0, 1);
    }
    const int32_t points = FaceItemValue(GetKind(), 2);
    // SetPointSize takes 16 bits, hence the cap at 32767. When the layout gives no size, the
    // control keeps the one it has.
    if (points > 0) proxy->SetPointSize(static_cast<int16_t>(std::min(points, 0x7FFF)));
    proxy->SetColor(MMColor::MMColorFromRGB(0, 0, 0));
    proxy->SetFormatTarget(false);
    return proxy;
}

std::unique_ptr<TSMStyledText> TXTAsset::FromEditorText(TSMRichTextProxyMolecule& proxy) {
    UUOwned<::TSMStyledText> read = proxy.ReadStyledText();
    return read.IsSet() ? FromControlText(*read) : nullptr;
}

// Rebuilds the control's text run by run, each run appended with its own style. A run that fails
// to insert makes the whole result null, so callers do not get a text with a hole in it.
std::unique_ptr<TSMStyledText> TXTAsset::FromControlText(const ::TSMStyledText& read) {
    std::unique_ptr<TSMStyledText> text = TSMStyledText::Create("", nullptr, 128, 32, 0xFFFFFFFEu);
    if (text == nullptr) return nullptr;
    int32_t offset = 0;
    for (const ::TSMStyleRun* run = read.FirstRun(); run != nullptr && run->fBytes > 0; run = run->fNext) {
        // Keeps the copy inside the text's bytes. With 10 bytes and runs of 6 and 5, the second
        // would end at 11, so only the first 6 bytes are taken over.
        if (offset + run->fBytes > read.ByteLength()) break;
        const StyleInfo& s = run->fStyle;
        const StyleInformation style(s.fColour, s.fFace, s.fSize, s.fJustification, s.fUnderline != 0,
                                     s.fItalic != 0, s.fBold != 0);
        const std::string bytes(read.Text() + offset, static_cast<size_t>(run->fBytes));
        // The insert position counts characters while offset counts bytes; the two drift apart
        // once the text holds double-byte characters.
        if (!text->InsertText(text->CharacterCount(), bytes.c_str(), style)) return nullptr;
        offset += run->fBytes;
        if (run == read.LastRun()) break;
    }
    return text;
}

// --- drawing ----------------------------------------------------------------------------------

bool TXTAsset::DrawTextInto(plat::DrawContext& dc, const zibs::Box& box, int32_t angle, bool* overflow) {
    // Cleared first, so the caller's flag holds a value on each return below. The function answers
    // false only when there is no control; no text, or a failed measurement, answers true with
    // nothing drawn.
    if (overflow != nullptr) *overflow = false;
    if (fText == nullptr) return true;
    CentredBoxMapping mapping;
    mapping.SetSourceBox(Box());
    mapping.SetDestinationBox(box);
    mapping.SetAngle(angle);
    TSMRichTextProxyMolecule* proxy = LoadIntoEditor();
    if (proxy == nullptr) return false;
    // The control's text and lines, measured with the text's own fonts on a
    // surface of the screen's form.
    UUOwned<WinMMOffscreenSurface> measure = MMMakeOffscreenSurface(32, UUBox(0, 0, 1, 1), MMPalette256{});
    if (!measure.IsSet()) return true;
    UUOwned<TSMTextAndLayout> read = ReadTextAndLayout(proxy, measure.Get());
    if (!read.IsSet() || !read->fText.IsSet() || !read->fLayout.IsSet()) return true;
    std::unique_ptr<TSMStyledText> text = FromControlText(*read->fText);
    if (text == nullptr) return true;
    TextLineDrawer drawer(*this, *text, *read->fLayout);
    drawer.DrawLines(dc, mapping, box, overflow);
    return true;
}

bool TXTAsset::DrawInContext(MMSurface& surface, bool* overflow) {
    if (overflow != nullptr) *overflow = false;
    // No text answers false here, whereas DrawTextInto and DrawAsOutlines answer true for it.
    if (fText == nullptr) return false;
    MMSurfaceUse use(surface);
    plat::DrawContext* dc = surface.DC();
    if (dc == nullptr) return false;
    return DrawTextInto(*dc, surface.Bounds(), 0, overflow);
}

bool TXTAsset::DrawFitted(MMSurface& surface) {
    return DrawInContext(surface, nullptr);
}

// Answers true on each path, even when there was nothing to draw. Layout gets no mapping: the
// mapping is applied in Draw, with the top-left of the asset's box as the origin.
bool TXTAsset::DrawAsOutlines(plat::DrawContext& dc, const CentredBoxMapping& mapping) {
    if (fText == nullptr) return true;
    TSMRichTextProxyMolecule* proxy = LoadIntoEditor();
    if (proxy == nullptr) return true;
    std::unique_ptr<TSMStyledText> text = FromEditorText(*proxy);
    if (text == nullptr || text->ByteLength() == 0) return true;
    GlyphRun run;
    run.Layout(*text, true, nullptr, *this, 0);
    const zibs::Box box = Box();
    run.Draw(dc, mapping, Pair(box.fLeft, box.fTop));
    return true;
}

bool TXTAsset::Draw(plat::DrawContext& dc, const CentredBoxMapping& mapping) {
    if (ProjectKind() == kOutlineTextProjectKind) return DrawAsOutlines(dc, mapping);
    zibs::Box mapped;
    const zibs::Box box = Box();
    mapping.MapBoxes(&mapped, &box, 1);
    // Only the mapped box and the angle are handed on; DrawTextInto builds its own mapping from
    // them and the asset's box.
    return DrawTextInto(dc, mapped, mapping.Angle(), nullptr);
}

bool TXTAsset::DrawToSurface(MMSurface& surface, const CentredBoxMapping& mapping, int32_t) {
    MMSurfaceUse use(surface);
    plat::DrawContext* dc = surface.DC();
    return dc != nullptr && Draw(*dc, mapping);
}

Size TXTAsset::TextExtent() {
    if (fText == nullptr) return Size(0, 0);
    TSMRichTextProxyMolecule* proxy = LoadIntoEditor();
    if (proxy == nullptr) return Size(0, 0);
    std::unique_ptr<TSMStyledText> text = FromEditorText(*proxy);
    if (text == nullptr || text->ByteLength() == 0) return Size(0, 0);
    // Maps a 1 by 1 box onto itself, so the extent comes back unscaled.
    CentredBoxMapping unit;
    unit.SetSourceBox(zibs::Box(0, 0, 1, 1));
    unit.SetDestinationBox(zibs::Box(0, 0, 1, 1));
    GlyphRun run;
    run.Layout(*text, false, &unit, *this, 0);
    return run.Extent();
}

bool TXTAsset::IsBannerTextTooLong() {
    if (ProjectKind() != kBannerProjectKind) return false;
    // The qualifier is needed: the bare name would find this member and not the free function.
    return zibs::IsBannerTextTooLong(TextExtent().fDx, UnitsPerInch());
}

// --- TextLineDrawer ---------------------------------------------------------------------------

// Complete before the constructor, which destroys the kept fonts' vector
// when it throws.
struct TextLineDrawer::KeptFont {
    plat::FontDescription description;
    // Held by pointer so that the font's address survives when the vector grows. Callers keep that
    // address across further FontFor calls.
    std::unique_ptr<plat::Font> font;
};

TextLineDrawer::TextLineDrawer(const TXTAsset& asset, const TSMStyledText& text, const LineFixins& lines)
    : fLines(lines), fAsset(asset), fText(text) {}

TextLineDrawer::~TextLineDrawer() = default;

void TextLineDrawer::DrawLines(plat::DrawContext& dc, const CentredBoxMapping& mapping, const zibs::Box& box,
                               bool* overflow) {
    bool over = false;
    const int32_t count = fLines.fLines.Count();
    // DrawLine answers false only for a line that passes the bottom of the text box, so drawing
    // ends at the first such line. Empty lines answer true and are passed over.
    for (int32_t i = 0; i < count && !over; ++i)
        if (!DrawLine(i, dc, mapping, box, &over)) break;
    if (overflow != nullptr) *overflow = over;
}

// A lead byte that ends the text or stands before a zero counts as one byte, so adding the result
// to an index inside the text does not step past its end.
int32_t TextLineDrawer::CharBytes(int32_t byteIndex) const {
    const char* bytes = fText.Text();
    if (plat::IsLeadByte(static_cast<uint8_t>(bytes[byteIndex])) && byteIndex + 1 < fText.ByteLength() &&
        bytes[byteIndex + 1] != '\0')
        return 2;
    return 1;
}

const StyleInformation& TextLineDrawer::StyleAt(int32_t byteIndex) const {
    // Static because a reference to it is returned when no style is found.
    static const StyleInformation kDefault;
    // The drawer walks the text forward character by character: one cursor
    // kept from call to call moves on from where it stood.
    if (!fStyleCursor.IsValid() || fStyleCursor.ByteOffset() > byteIndex) fStyleCursor.Attach(&fText);
    // Going back to an earlier byte attaches the cursor anew above, which happens when a line is
    // measured again at a smaller size.
    fStyleCursor.SeekToByte(byteIndex);
    const auto* style = dynamic_cast<const StyleInformation*>(fStyleCursor.GetStyle());
    return style != nullptr ? *style : kDefault;
}

int32_t TextLineDrawer::StyleSize(const StyleInformation& style, const CentredBoxMapping& mapping) const {
    // Two steps, text box to asset box and then to the target: size 12 with ratios of 2 and 0.5
    // becomes 24 and then 12.
    return mapping.ScaleVertical(fAsset.PointSizeToPage(style.Size()));
}

namespace {

// The description of a style's font at the size delta through the mapping.
plat::FontDescription DescribeFont(const StyleInformation& style, int32_t size, const CentredBoxMapping& mapping,
                                   bool* atMinimum) {
    // A size of exactly 1 already counts as the minimum, because shrinking further would change
    // nothing. Size 12 with a delta of -11 gives 1, and with -20 gives -8, which is raised to 1.
    const bool minimum = size <= 1;
    if (minimum) size = 1;
    if (atMinimum != nullptr) *atMinimum = minimum;
    plat::FontDescription description;
    description.face = style.Face() != nullptr ? style.Face() : "";
    description.characterHeight = size;
    description.weight = style.Bold() ? 700 : 400;
    description.italic = style.Italic();
    description.underline = style.Underline();
    // The font's escapement is in tenths of a degree: an angle of 90 becomes 900.
    description.escapement = mapping.Angle() * 10;
    return description;
}

} // namespace

// Makes a new font that the caller owns and that is not added to the kept ones.
std::unique_ptr<plat::Font> TextLineDrawer::MakeFont(const StyleInformation& style, int32_t sizeDelta,
                                                     const CentredBoxMapping& mapping, bool* atMinimum) const {
    const plat::FontDescription description =
        DescribeFont(style, StyleSize(style, mapping) + sizeDelta, mapping, atMinimum);
    return std::unique_ptr<plat::Font>(new (std::nothrow) plat::Font(description));
}

const plat::Font* TextLineDrawer::FontFor(const StyleInformation& style, int32_t sizeDelta,
                                         const CentredBoxMapping& mapping, bool* atMinimum) {
    const plat::FontDescription wanted =
        DescribeFont(style, StyleSize(style, mapping) + sizeDelta, mapping, atMinimum);
    // Compares each field that DescribeFont sets. A field added there must be compared here too,
    // or two styles that differ only in it would share a font. Equal descriptions give the same
    // pointer, which lets the callers find runs by comparing pointers.
    for (const KeptFont& kept : fFonts) {
        const plat::FontDescription& d = kept.description;
        if (d.face == wanted.face && d.characterHeight == wanted.characterHeight && d.weight == wanted.weight &&
            d.italic == wanted.italic && d.underline == wanted.underline && d.escapement == wanted.escapement)
            return kept.font.get();
    }
    std::unique_ptr<plat::Font> made(new (std::nothrow) plat::Font(wanted));
    if (made == nullptr) return nullptr;
    fFonts.push_back(KeptFont{wanted, std::move(made)});
    return fFonts.back().font.get();
}

int32_t TextLineDrawer::MeasureRange(int32_t first, int32_t end, int32_t sizeDelta, const CentredBoxMapping& mapping,
                                     bool* allAtMinimum) {
    int32_t width = 0;
    // Stays true only while each character is at size 1, so one larger character keeps the
    // shrinking in DrawLine going. An empty range also answers true.
    bool all = true;
    end = std::min(end, fText.ByteLength());
    // Each character in its style's font; neighbours of one font are
    // measured together (a text's width is the sum of its characters'
    // advances).
    const plat::Font* runFont = nullptr;
    int32_t runStart = 0;
    auto flush = [&](int32_t at) {
        if (runFont != nullptr && at > runStart)
            width += runFont->TextWidth(std::string_view(fText.Text() + runStart, static_cast<size_t>(at - runStart)));
        runFont = nullptr;
    };
    // A range that ends inside a double-byte character measures the whole
    // character.
    int32_t i = std::max(first, 0);
    while (i < end) {
        const int32_t n = CharBytes(i);
        bool atMinimum = false;
        const plat::Font* font = FontFor(StyleAt(i), sizeDelta, mapping, &atMinimum);
        all = all && atMinimum;
        // A character whose font could not be made has a null font: it ends the run before it and
        // adds no width.
        if (font != runFont) {
            flush(i);
            runFont = font;
            runStart = i;
        }
        i += n;
    }
    flush(i);
    if (allAtMinimum != nullptr) *allAtMinimum = all;
    return width;
}

bool TextLineDrawer::DrawLine(int32_t index, plat::DrawContext& dc, const CentredBoxMapping& mapping,
                              const zibs::Box& box, bool* overflow) {
    const zibs::Box& textBox = fAsset.TextBox();
    const int32_t angle = mapping.Angle();
    // The room along the line: the box's width upright and turned half
    // round, its height at a quarter turn (the line then runs up or down).
    const int32_t w = RotatedWidth(box, angle);
    // 1. Text box onto the asset's box.
    CentredBoxMapping t;
    t.SetSourceBox(textBox);
    t.SetDestinationBox(fAsset.Box());
    // 2.
    auto it = fLines.fLines.Begin();
    for (int32_t i = 0; i < index && it != fLines.fLines.End(); ++i) ++it;
    if (it == fLines.fLines.End()) return true;
    const LineFixins::LineInfo& line = *it.Value();
    // The left end of the baseline, in text box units. With a top of 100, a line at 40 and an
    // ascent of 15 it lies at 155; a descent of 5 then reaches 160, which overflows a box ending
    // at 158. The line's own x is not used, since the alignment is worked out again below.
    const Pair p(textBox.fLeft, textBox.fTop + line.fPosition.fY + line.fAscent);
    // 3.
    if (int64_t{p.fY} + line.fDescent > textBox.fBottom) {
        if (overflow != nullptr) *overflow = true;
        return false;
    }
    // 4.
    const int32_t lineWidth = std::min(mapping.ScaleHorizontal(t.ScaleHorizontal(line.fWidth)), w);
    // Also leaves when the box has no room along the line, so w is at least 1 from here on.
    if (lineWidth < 1) return true;
    // 5. Trailing blanks and breaks are not part of the line.
    const int32_t first = std::max(line.fFirst, 0);
    const int32_t end = std::min(line.fEnd, fText.ByteLength());
    // Moves past each visible character, so blanks between words stay in. For "ab", two spaces and
    // a line break starting at byte 10, it ends at 12.
    int32_t visibleEnd = first;
    for (int32_t i = first; i < end;) {
        const int32_t n = CharBytes(i);
        if (n == 2 || !IsBlank(fText.Text()[i])) visibleEnd = i + n;
        i += n;
    }
    if (visibleEnd == first) return true;
    // 6. Shrink until the line fits, or every character is at size 1.
    int32_t delta = 0;
    int32_t width = MeasureRange(first, visibleEnd, 0, mapping, nullptr);
    // Each pass takes one unit off every font's height, so at a delta of -10 sizes 20 and 8 become
    // 10 and 1. The loop must end, as each size reaches 1 sooner or later; a line still too wide
    // then is drawn at that size. Each line starts again from 0 and finds its own delta.
    while (width > w) {
        bool allAtMinimum = false;
        --delta;
        width = MeasureRange(first, visibleEnd, delta, mapping, &allAtMinimum);
        if (allAtMinimum) break;
    }
    fLastDelta = delta;
    // 7. 8.
    const int32_t alignment = StyleAt(first).Alignment();
    // The baseline goes from the text box to the asset's box and from there to the target. The
    // style of the first character decides the alignment of the whole line.
    const Pair inText = t.MapPoint(p.fX, p.fY);
    Pair start = mapping.MapPoint(inText.fX, inText.fY);
    if (alignment == StyleInformation::kCentre || alignment == StyleInformation::kRight) {
        // Uses the width after shrinking. With w = 200 and a width of 120, a centred line moves by
        // 40 and a right-aligned one by 80; the turn then points this shift along the line.
        Pair shift(alignment == StyleInformation::kCentre ? (w - width) / 2 : w - width, 0);
        RotateQuarter(shift, angle);
        start = Pair(start.fX + shift.fX, start.fY + shift.fY);
    }
    // 9.
    const plat::Pen oldPen = dc.SetPen(plat::Pen{});
    dc.MoveTo(plat::Point{start.fX, start.fY});
    // 10. Character by character in each one's style; neighbours of one
    // font and colour go to the context as one text (the context places
    // each glyph by its whole-pixel advance, as drawing them one by one
    // would).
    const char* bytes = fText.Text();
    const plat::Font* runFont = nullptr;
    uint32_t runColour = 0;
    int32_t runStart = first;
    auto flush = [&](int32_t end) {
        if (runFont != nullptr && end > runStart) {
            dc.SetTextColour(runColour);
            const plat::Font* old = dc.SelectFont(runFont);
            dc.TextOut(std::string_view(bytes + runStart, static_cast<size_t>(end - runStart)));
            // The old font goes back at once, so the context does not keep a font that is
            // destroyed with this drawer.
            dc.SelectFont(old);
        }
        runFont = nullptr;
    };
    for (int32_t i = first; i < visibleEnd;) {
        const int32_t n = CharBytes(i);
        const char c = bytes[i];
        const StyleInformation& style = StyleAt(i);
        const plat::Font* font = FontFor(style, delta, mapping, nullptr);
        const std::string_view character(bytes + i, static_cast<size_t>(n));
        if (n == 1 && (c == '\r' || c == '\n' || c == '\t')) {
            // Skipped by its width, not drawn.
            flush(i);
            // The flush has to come first: the current position is right only after the waiting
            // characters are out. The advance is turned like the line, so at a quarter turn it
            // moves up or down.
            Pair advance(font != nullptr ? font->TextWidth(character) : 0, 0);
            RotateQuarter(advance, angle);
            const plat::Point at = dc.CurrentPosition();
            dc.MoveTo(plat::Point{at.x + advance.fX, at.y + advance.fY});
        } else if (font == nullptr) {
            // Neither drawn nor advanced over, which agrees with the zero width MeasureRange gives
            // it.
            flush(i);
        } else {
            const uint32_t colour = style.Color().ColorRef();
            // Colour is not part of the font's description, so it needs its own comparison.
            if (font != runFont || colour != runColour) {
                flush(i);
                runFont = font;
                runColour = colour;
                runStart = i;
            }
        }
        i += n;
    }
    // Draws the last run, which no later change of font or colour would push out.
    flush(visibleEnd);
    dc.SetPen(oldPen);
    return true;
}

} // namespace zibs
