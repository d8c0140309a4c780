/*
 * Draws shapes, text and pixel copies through a plat::DrawContext, whose target is pixels in
 * memory, a control's window or a context borrowed from the caller. A shape primitive opens a use
 * of the surface, fetches the context with DC(), which first applies a pending clip box, and puts
 * the null pen or brush back after using a solid one. Text work happens between SetFont and
 * ReleaseFont, which hold a use of their own; measuring and placement read the font set there. An
 * offscreen surface owns its pixels and context, and a control surface copies pixels from another
 * surface through GetBitmap.
 */
#include "engine/MMSurface.h"

#include "engine/MMFont.h"
#include "engine/MMStageControl.h"
#include "engine/MMVisual.h"
#include "engine/ProjectServices.h"
#include "platform/DrawContext.h"
#include "platform/Window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The resting state between primitives: PrepareDC selects both, and a primitive that selects a
// solid pen or brush puts the null one back, so one shape's outline or fill does not carry over
// into the next.
constexpr plat::Pen kNullPen{plat::PenKind::kNull, 0, 0};
constexpr plat::Brush kNullBrush{plat::BrushKind::kNull, 0};

plat::Pen SolidPen(const MMColor& colour, int32_t width) {
    return plat::Pen{plat::PenKind::kSolid, width, colour.ColorRef()};
}

plat::Brush SolidBrush(const MMColor& colour) { return plat::Brush{plat::BrushKind::kSolid, colour.ColorRef()}; }

// The engine's points and the platform's points have the same layout
// (UUBox.h), so point arrays pass as they are.
const plat::Point* ToPoints(const UUPoint* points) { return reinterpret_cast<const plat::Point*>(points); }

// The palette entries in the order of a 32-bit pixel, the fourth byte 0.
void ToPaletteEntries(const MMPalette256& palette, plat::PaletteEntry* entries) {
    // The caller's array needs room for MMPalette256::kEntries entries.
    for (int i = 0; i < MMPalette256::kEntries; ++i) {
        const MMRGB& e = palette.fEntries[i];
        entries[i] = plat::PaletteEntry{e.fBlue, e.fGreen, e.fRed, 0};
    }
}

// The pixels of a bitmap as the platform takes them: the top row first,
// with the bitmap's stride.
plat::PixelImage ToPixelImage(const MMBitmap& bitmap) {
    // Only the description is copied, so the bitmap's pixels must outlive the image. The stride
    // may be negative, as it is for the bottom-up offscreen surfaces.
    plat::PixelImage image;
    image.topRow = bitmap.fPixelBase;
    image.width = bitmap.fBounds.Width();
    image.height = bitmap.fBounds.Height();
    image.strideBytes = bitmap.fRowStride;
    image.bitsPerPixel = bitmap.fBitsPerPixel;
    return image;
}

} // namespace

// --- Surface ----------------------------------------------------------------------------------

MMSurface::MMSurface(plat::DrawContext* context) : fDC(context) {}

MMSurface::~MMSurface() = default;

// Takes the palette off the context but leaves the context itself alone, since this class only
// points to it.
void MMSurface::ReleaseResources() {
    if (fDC) fDC->SetPalette(nullptr);
}

// False has two forms: without pixels the caller's bitmap is left untouched, while with an empty
// clip it is filled in with an empty box and a null pixel base. The pixel base may be used only
// after true.
bool MMSurface::ClippedBitmap(MMBitmap& bitmap) const {
    MMBitmap whole;
    if (!GetBitmap(whole)) return false;
    UUBox part = Bounds();
    part.ClipTo(fClipBox);
    if (!part.IsNotEmpty()) {
        // No pixel is inside: describe no rows rather than an address
        // outside the image.
        bitmap = whole;
        bitmap.fBounds = part;
        bitmap.fPixelBase = nullptr;
        return false;
    }
    bitmap = whole.SubBitmap(part);
    return true;
}

// The primitives get the context here rather than from fDC, so that a clip box set since the last
// drawing takes effect first. The result is null when the surface has no context.
plat::DrawContext* MMSurface::DC() {
    ApplyClip();
    return fDC;
}

// Hands the clip box to the context only when SetClip has changed it. A clip box that covers the
// whole surface is passed as no clipping at all.
void MMSurface::ApplyClip() {
    if (fClipChanged == 0) return;
    fClipChanged = 0;
    if (fDC == nullptr) return;
    const UUBox bounds = Bounds();
    if (fClipBox.ContainsBox(bounds)) {
        fDC->SetClipBox(nullptr);
        return;
    }
    // An empty or inverted clip box lets nothing through.
    UUBox device = fClipBox.IsNotEmpty() ? fClipBox : UUBox::UUBoxBaseZero();
    // The context's clip box counts from the surface's top left corner. With bounds starting at
    // (100, 50), a clip box of (120, 60, 200, 100) becomes (20, 10, 100, 50). The zero box must
    // not be shifted, as it stands for "nothing".
    if (device.IsNotEmpty()) device -= UUDelta::UUDeltaBaseFromPoint(bounds.TopLeft());
    const plat::Box region = device.AsRECT();
    fDC->SetClipBox(&region);
}

void MMSurface::BeginUse() { ++fUseCount; }

void MMSurface::EndUse() {
    // An unpaired end changes nothing.
    if (fUseCount <= 0) return;
    // Uses nest, and only the outermost end releases the context; it does so while the count is
    // still 1.
    if (fUseCount == 1) ReleaseDC();
    --fUseCount;
}

void MMSurface::SetClip(const UUBox& box) {
    // Only recorded here; the next DC() or DrawText passes it on, so several changes between two
    // drawings cost one call to the context.
    fClipBox = box;
    fClipChanged = 1;
}

void MMSurface::PrepareDC() {
    // Brings a newly attached context to the state the primitives expect. The surface constructors
    // that call this set fClipBox themselves.
    if (fDC == nullptr) return;
    fDC->SetPen(kNullPen);
    fDC->SetBrush(kNullBrush);
    fDC->SetClipBox(nullptr);
}

// --- Drawing primitives -------------------------------------------------------------------------

void MMSurface::SetPixel(int32_t x, int32_t y, const MMColor& colour) {
    MMSurfaceUse use(*this);
    if (plat::DrawContext* dc = DC()) dc->SetPixel(plat::Point{x, y}, colour.ColorRef());
}

void MMSurface::FillBox(const UUBox& box, const MMColor& colour) {
    MMSurfaceUse use(*this);
    if (plat::DrawContext* dc = DC()) dc->FillBox(box.AsRECT(), colour.ColorRef());
}

void MMSurface::FrameBox(const UUBox& box, const MMColor& colour, int32_t penWidth) {
    MMSurfaceUse use(*this);
    plat::DrawContext* dc = DC();
    if (dc == nullptr) return;
    dc->SetPen(SolidPen(colour, penWidth));
    // The null brush leaves the inside of the box as it was, so only the outline is drawn.
    dc->SetBrush(kNullBrush);
    dc->Rectangle(box.AsRECT());
    dc->SetPen(kNullPen);
}

void MMSurface::DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const MMColor& colour, int32_t penWidth) {
    MMSurfaceUse use(*this);
    plat::DrawContext* dc = DC();
    if (dc == nullptr) return;
    dc->SetPen(SolidPen(colour, penWidth));
    dc->MoveTo(plat::Point{x1, y1});
    dc->LineTo(plat::Point{x2, y2});
    dc->SetPen(kNullPen);
}

void MMSurface::DrawPolyline(const UUPoint* points, int32_t count, const MMColor& colour, int32_t penWidth) {
    MMSurfaceUse use(*this);
    plat::DrawContext* dc = DC();
    if (dc == nullptr || points == nullptr || count < 2) return;
    dc->SetPen(SolidPen(colour, penWidth));
    dc->Polyline(ToPoints(points), count);
    dc->SetPen(kNullPen);
}

void MMSurface::FillPolygon(const UUPoint* points, int32_t count, const MMColor& colour) {
    MMSurfaceUse use(*this);
    plat::DrawContext* dc = DC();
    if (dc == nullptr || points == nullptr || count < 2) return;
    // Without a pen the polygon gets no outline, so the fill alone decides which pixels change.
    dc->SetPen(kNullPen);
    dc->SetBrush(SolidBrush(colour));
    dc->Polygon(ToPoints(points), count);
    dc->SetBrush(kNullBrush);
}

void MMSurface::FillPolyPolygon(const UUPoint* points, const int16_t* counts, int32_t polygonCount,
                                const MMColor& colour) {
    // The limit on polygonCount also guards the fixed array below. A bad argument, including one
    // negative count among good ones, drops the whole call before anything is drawn.
    if (points == nullptr || counts == nullptr || polygonCount < 1 || polygonCount > kMaxPolygons) return;
    int32_t wide[kMaxPolygons];
    for (int32_t i = 0; i < polygonCount; ++i) {
        if (counts[i] < 0) return;
        // PolyPolygon takes 32-bit counts, so the 16-bit ones are widened into a local copy.
        wide[i] = counts[i];
    }
    MMSurfaceUse use(*this);
    plat::DrawContext* dc = DC();
    if (dc == nullptr) return;
    dc->SetPen(kNullPen);
    dc->SetBrush(SolidBrush(colour));
    if (polygonCount == 1)
        dc->Polygon(ToPoints(points), wide[0]);
    else
        dc->PolyPolygon(ToPoints(points), wide, polygonCount);
    dc->SetBrush(kNullBrush);
}

void MMSurface::FrameEllipse(const UUBox& box, const MMColor& colour, int32_t penWidth) {
    MMSurfaceUse use(*this);
    plat::DrawContext* dc = DC();
    if (dc == nullptr) return;
    dc->SetPen(SolidPen(colour, penWidth));
    dc->SetBrush(kNullBrush);
    dc->Ellipse(box.AsRECT());
    dc->SetPen(kNullPen);
}

void MMSurface::FillEllipse(const UUBox& box, const MMColor& colour) {
    MMSurfaceUse use(*this);
    plat::DrawContext* dc = DC();
    if (dc == nullptr) return;
    dc->SetPen(kNullPen);
    dc->SetBrush(SolidBrush(colour));
    dc->Ellipse(box.AsRECT());
    dc->SetBrush(kNullBrush);
}

// --- Text -----------------------------------------------------------------------------------------

void MMSurface::SetFont(MMFont* font) {
    // The use is opened even for a null font, because ReleaseFont ends one in either case. Each
    // SetFont therefore needs exactly one ReleaseFont, and the context stays in use for the text
    // calls between them.
    BeginUse();
    fFont = font;
    if (fFont == nullptr) return;
    if (plat::DrawContext* dc = DC()) fFont->Select(*dc);
}

void MMSurface::ReleaseFont() {
    // The font lets go of the context before EndUse, which may release that context.
    if (fFont) fFont->Deselect();
    fFont = nullptr;
    EndUse();
}

// Without a font the metrics and widths are 0, so the placement methods below answer the given
// point unchanged.
int32_t MMSurface::FontCapHeight() const { return fFont ? fFont->TextAscent() : 0; }
int32_t MMSurface::FontAscent() const { return fFont ? fFont->Ascent() : 0; }
int32_t MMSurface::FontDescent() const { return fFont ? fFont->Descent() : 0; }
int32_t MMSurface::FontLineHeight() const { return fFont ? fFont->LineHeight() : 0; }

int32_t MMSurface::TextWidth(const char* text, int32_t length) const {
    return fFont ? fFont->TextWidth(text, length) : 0;
}

int32_t MMSurface::LeftOverhang(const char* character) const {
    return fFont && character ? fFont->LeftOverhang(character) : 0;
}

int32_t MMSurface::RightOverhang(const char* character) const {
    return fFont && character ? fFont->RightOverhang(character) : 0;
}

void MMSurface::MoveTo(int32_t x, int32_t y) {
    if (fFont) fFont->MoveTo(x, y);
}

UUPoint MMSurface::CurrentPosition() const { return fFont ? fFont->CurrentPosition() : UUPoint(0, 0); }

void MMSurface::DrawText(const MMColor& colour, const char* text, int32_t length) {
    // The font draws without passing through DC(), so a clip box changed since SetFont has to be
    // applied here.
    ApplyClip();
    if (fFont) fFont->DrawText(colour, text, length);
}

// --- Text placement -------------------------------------------------------------------------------

int32_t MMSurface::PlacementEntry(int32_t setting, int32_t reference) {
    if (setting < 0 || setting > 2 || reference < 0 || reference > 2) return 0;
    // The result counts half extents to move by, from -2 to 2. Setting 1 against reference 0 gives
    // -1, half the text's size; setting 2 gives -2, the full size. Values out of range give 0, no
    // move.
    return reference - setting;
}

int32_t MMSurface::JustifyX(int32_t x, int32_t justification, int32_t reference, const char* text,
                            int32_t length) const {
    const int32_t entry = PlacementEntry(justification, reference);
    // No move means that the text need not be measured.
    if (entry == 0) return x;
    // With x 100 and a text 40 wide, justification 2 against reference 0 gives 100 + 40 * -2 / 2 =
    // 60, and justification 1 gives 80. The 64-bit sum is saturated so that extreme coordinates do
    // not wrap round.
    return UUDefaultGeometryTraits::Saturate(int64_t{x} + int64_t{TextWidth(text, length)} * entry / 2);
}

int32_t MMSurface::JustifyWidth(int32_t x, int32_t justification, int32_t reference, int32_t width) const {
    // The same rule as JustifyX for a caller that already knows the width, which saves measuring
    // the text again.
    const int32_t entry = PlacementEntry(justification, reference);
    return UUDefaultGeometryTraits::Saturate(int64_t{x} + int64_t{width} * entry / 2);
}

int32_t MMSurface::AnchorY(int32_t y, int32_t anchor, int32_t reference) const {
    const int32_t entry = PlacementEntry(anchor, reference);
    // The sign is opposite to JustifyX, so the same entry moves down instead of left. With y 100
    // and a cap height of 10, anchor 2 against reference 0 gives 100 + 10 = 110.
    return UUDefaultGeometryTraits::Saturate(int64_t{y} - int64_t{FontCapHeight()} * entry / 2);
}

void MMSurface::DrawStyledText(const char* text, int32_t x, int32_t y, const MMTextAttributes& attributes) {
    // Placement reads the font's metrics, so the font must be set before JustifyX and AnchorY are
    // called. ReleaseFont runs for a null font too, which keeps the uses paired.
    SetFont(attributes.fFont);
    if (fFont) {
        const int32_t left = JustifyX(x, attributes.fJustification, 0, text, 0);
        const int32_t baseline = AnchorY(y, attributes.fVerticalAnchor, 0);
        // The context draws text on its baseline, so the anchor's y is where
        // the baseline goes.
        MoveTo(left, baseline);
        DrawText(attributes.fColor, text, 0);
    }
    ReleaseFont();
}

UUBox MMSurface::MeasureText(const char* text, int32_t x, int32_t y, const MMTextAttributes& attributes) {
    // Leaves before SetFont, so there is no use to end on this path.
    if (text == nullptr) return UUBox(x, y, x, y);
    SetFont(attributes.fFont);
    const int32_t width = TextWidth(text, 0);
    // The box starts from the advance width and then grows by the overhangs of the first and last
    // characters. With x 100, width 40 and justification 2 it runs from 60 to 100; overhangs of 2
    // and 3 make that 58 to 103.
    int32_t left = JustifyWidth(x, attributes.fJustification, 0, width);
    const int32_t baseline = AnchorY(y, attributes.fVerticalAnchor, 0);
    int32_t right = UUDefaultGeometryTraits::Saturate(int64_t{left} + width);
    const size_t length = std::strlen(text);
    if (length > 0) {
        // The last character starts at the last lead position reached by
        // whole characters, so a double-byte character is never split.
        size_t last = 0;
        for (size_t i = 0; i < length; i += static_cast<size_t>(UUCharByteCount(static_cast<uint8_t>(text[i]))))
            last = i;
        left = UUDefaultGeometryTraits::Saturate(int64_t{left} - LeftOverhang(text));
        right = UUDefaultGeometryTraits::Saturate(int64_t{right} + RightOverhang(text + last));
    }
    const UUBox box(left, UUDefaultGeometryTraits::Saturate(int64_t{baseline} - FontAscent()), right,
                    UUDefaultGeometryTraits::Saturate(int64_t{baseline} + FontDescent()));
    ReleaseFont();
    return box;
}

UUBox MMSurface::TextInkBox(const char* text, int32_t length) const {
    if (text == nullptr) return UUBox::UUBoxBaseZero();
    // A length of 0 or less means the whole string up to its terminator.
    const int32_t n = length > 0 ? length : static_cast<int32_t>(std::strlen(text));
    int64_t left = 0;
    int64_t right = 0;
    for (int32_t offset = 0; offset < n;) {
        // A lead byte at the very end has no second byte to go with it and is taken as one byte,
        // so the loop stays within n.
        const int32_t bytes = UUCharByteCount(static_cast<uint8_t>(text[offset])) == 2 && offset + 1 < n ? 2 : 1;
        // An empty prefix is not passed on, since a length of 0 asks for the whole string, as
        // MeasureText does.
        const int64_t before = offset == 0 ? 0 : TextWidth(text, offset);
        const int64_t through = TextWidth(text, offset + bytes);
        // Every character is checked, not just the outer two, because one inside may reach further
        // than its neighbours. Both extremes start at 0, so the box always includes the starting
        // point; y 0 is the baseline.
        left = std::min(left, before - LeftOverhang(text + offset));
        right = std::max(right, through + RightOverhang(text + offset));
        offset += bytes;
    }
    return UUBox(UUDefaultGeometryTraits::Saturate(left), UUDefaultGeometryTraits::Saturate(-int64_t{FontAscent()}),
                 UUDefaultGeometryTraits::Saturate(right), FontDescent());
}

// --- Drawing surface ----------------------------------------------------------------------------

MMDrawingSurface::MMDrawingSurface(plat::DrawContext* context) : MMSurface(context) {
    // An empty image with no pixels, until a derived class fills it in. GetImage answers true even
    // then, so its result does not tell whether there are pixels.
    fImage.fBitsPerPixel = 0;
    fImage.fBytesPerPixel = 0;
    fImage.fDepthCode = -1;
    fImage.fTransferMode = kMMTransferCopy;
    fImage.fBounds = UUBox::UUBoxBaseZero();
    fImage.fPixelBase = nullptr;
    fImage.fRowStride = 0;
    std::memset(&fPalette, 0, sizeof fPalette);
}

bool MMDrawingSurface::GetImage(MMBitmap& bitmap) const {
    // Copies the description only; the pixel pointer in it still refers to the surface's own
    // memory.
    bitmap = fImage;
    return true;
}

void MMDrawingSurface::SetOrigin(int32_t x, int32_t y) {
    // The context answers its former origin, and the image box moves by the difference, keeping
    // its size. Going from (0, 0) to (10, 20) turns (0, 0, 100, 50) into (10, 20, 110, 70).
    const UUPoint previous = fDC ? UUPoint::UUPointBaseFromPOINT(fDC->SetOrigin(plat::Point{x, y}))
                                 : fImage.fBounds.TopLeft();
    fImage.fBounds += UUPoint(x, y) - previous;
}

void MMDrawingSurface::SetPalette(const MMPalette256& palette) {
    // The copy is kept even when there is no context to take the entries.
    fPalette = palette;
    if (fDC == nullptr) return;
    plat::PaletteEntry entries[plat::kPaletteSize];
    ToPaletteEntries(fPalette, entries);
    fDC->SetPalette(entries);
}

// --- Offscreen surface --------------------------------------------------------------------------

WinMMOffscreenSurface::WinMMOffscreenSurface(Pixels pixels, const MMBitmap& image,
                                             std::unique_ptr<plat::DrawContext> context,
                                             const MMPalette256& palette)
    : MMDrawingSurface(context.get()), fPixels(std::move(pixels)), fContext(std::move(context)) {
    // The base class took the raw context pointer before the members were initialised; moving the
    // owner into fContext does not change the address.
    fImage = image;
    fClipBox = image.fBounds;
    PrepareDC();
    SetPalette(palette);
    // Goes to the context directly, because the image box already starts at this point and
    // MMDrawingSurface::SetOrigin would move it a second time.
    fContext->SetOrigin(plat::Point{image.fBounds.fLeft, image.fBounds.fTop});
}

WinMMOffscreenSurface::~WinMMOffscreenSurface() { WinMMOffscreenSurface::ReleaseResources(); }

void WinMMOffscreenSurface::ReleaseResources() {
    // The order matters: the font is deselected and the palette removed while the context still
    // exists, the base's pointer is cleared before the context is destroyed, and the pixels go
    // last because the context draws into them. The destructor runs this again after an earlier
    // call, and the null checks make that harmless.
    if (fFont) {
        fFont->Deselect();
        fFont = nullptr;
    }
    MMSurface::ReleaseResources();
    SetContext(nullptr);
    fContext.reset();
    fPixels.reset();
    fImage.fPixelBase = nullptr;
}

bool WinMMOffscreenSurface::GetBitmap(MMBitmap& bitmap) const {
    // After ReleaseResources there are no pixels, and the image still kept in fImage must not be
    // handed out.
    if (!fPixels) return false;
    return GetImage(bitmap);
}

UUOwned<WinMMOffscreenSurface> MMMakeOffscreenSurface(int32_t bitsPerPixel, const UUBox& box,
                                                       const MMPalette256& palette) {
    // Every failure in this function answers an empty UUOwned: an unsupported depth, an empty box,
    // a size too large, or no memory or context.
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return UUOwned<WinMMOffscreenSurface>();
    if (!box.IsNotEmpty()) return UUOwned<WinMMOffscreenSurface>();
    // The true extents (Width and Height saturate): the pixels must cover the
    // whole box, and the platform takes 32-bit sizes.
    const int64_t width = int64_t{box.fRight} - box.fLeft;
    const int64_t height = int64_t{box.fBottom} - box.fTop;
    const int64_t rowBytes = UURowBytes(int64_t{bitsPerPixel} * width / 8);
    // The two limits are tested first, so the product is formed only from 32-bit values and cannot
    // overflow 64 bits. They also make the later casts of stride, width and height lossless.
    if (rowBytes > INT32_MAX || height > INT32_MAX || rowBytes * height > INT64_MAX / 2)
        return UUOwned<WinMMOffscreenSurface>();

    // Zero pixels: opaque black, as a new device-independent bitmap starts.
    // calloc hands out large blocks as untouched zero pages.
    WinMMOffscreenSurface::Pixels pixels(
        static_cast<uint8_t*>(std::calloc(static_cast<size_t>(rowBytes * height), 1)));
    if (!pixels) return UUOwned<WinMMOffscreenSurface>();

    // Bottom-up rows: the top row is the last one in memory.
    const int32_t depthCode = bitsPerPixel == 8 ? kMMDepth8 : bitsPerPixel == 24 ? kMMDepth24 : kMMDepth32;
    // A negative stride steps from the top row back through memory. With 4 rows of 12 bytes the
    // top row starts at byte 36 and each following row lies 12 bytes lower, the last at byte 0.
    const int32_t stride = -static_cast<int32_t>(rowBytes);
    uint8_t* topRow = pixels.get() + (height - 1) * rowBytes;
    MMBitmap image = MMBitmap::MMBitmapOver(box, depthCode, topRow, stride);

    plat::PaletteEntry entries[plat::kPaletteSize];
    ToPaletteEntries(palette, entries);
    std::unique_ptr<plat::DrawContext> context = plat::DrawContext::ForPixels(
        plat::PixelImage{topRow, static_cast<int32_t>(width), static_cast<int32_t>(height), stride, bitsPerPixel},
        entries);
    if (!context) return UUOwned<WinMMOffscreenSurface>();

    return UUOwned<WinMMOffscreenSurface>(new (std::nothrow)
                                              WinMMOffscreenSurface(std::move(pixels), image, std::move(context), palette));
}

// --- Control surface ----------------------------------------------------------------------------

MMControlSurface::MMControlSurface(MMStageControl* control) : MMSurface(nullptr), fControl(control) {
    // Without a control there is no context, and the drawing methods then do nothing.
    if (fControl) fContext = plat::DrawContext::ForWindow(fControl->Handle());
    SetContext(fContext.get());
}

MMControlSurface::~MMControlSurface() {
    // A font still selected would keep pointing at the context.
    if (fFont) fFont->Deselect();
    fFont = nullptr;
    // Cleared before fContext is destroyed, so the base never holds a pointer to a dead context.
    SetContext(nullptr);
}

UUBox MMControlSurface::Bounds() const {
    if (fControl == nullptr) return UUBox::UUBoxBaseZero();
    // Asked of the window on each call, so the box follows a change of the window's size.
    const plat::Box client = plat::ClientBox(fControl->Handle());
    return UUBox(client.left, client.top, client.right, client.bottom);
}

int32_t MMControlSurface::PixelFormat() const {
    // Without a context the answer is 3, the same as for any depth other than 8 bits.
    if (fContext && fContext->Capabilities().bitsPerPixel == 8) return 0;
    return 3;
}

// Displays here are always direct colour, so a copy is a plain pixel copy
// (no dithering through a palette display's drawing library).
void MMControlSurface::CopyFrom(MMSurface& source, const UUBox& box) {
    CopyFromTo(source, box.TopLeft(), box);
}

void MMControlSurface::CopyFromTo(MMSurface& source, const UUPoint& sourcePoint, const UUBox& destinationBox) {
    MMSurfaceUse useThis(*this);
    MMSurfaceUse useSource(source);
    plat::DrawContext* dc = DC();
    MMBitmap pixels;
    // A source that has no pixels to offer copies nothing.
    if (dc == nullptr || !source.GetBitmap(pixels) || !pixels.IsValid()) return;

    // The source box, cut to the source's pixels; the destination box is cut
    // the same way, so that every copied pixel keeps its place.
    const UUBox wanted = UUBox::UUBoxBaseFromPointAndSize(sourcePoint, destinationBox.Size());
    UUBox from = wanted;
    from.ClipTo(pixels.fBounds);
    if (!from.IsNotEmpty()) return;
    // Moves the cut source box by the distance between the two places. With source bounds (0, 0,
    // 100, 100), source point (-10, 0) and destination (50, 50, 80, 80), the source is cut to (0,
    // 0, 20, 30) and lands on (60, 50, 80, 80); the ten columns on the left stay as they were.
    UUBox to = from + (destinationBox.TopLeft() - sourcePoint);
    // StretchPixels counts from the image's first pixel, not in surface coordinates. This must
    // follow the line above, which needs the unshifted box.
    from -= UUDelta::UUDeltaBaseFromPoint(pixels.fBounds.TopLeft());

    const plat::DrawContext* sourceContext = ContextOf(source);
    const plat::PaletteEntry* palette = sourceContext ? sourceContext->Palette() : nullptr;
    dc->StretchPixels(ToPixelImage(pixels), palette, from.AsRECT(), to.AsRECT());
}

bool MMControlSurface::ScrollBox(const UUBox& box, int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return true;
    MMSurfaceUse use(*this);
    plat::DrawContext* dc = DC();
    if (dc == nullptr) return false;
    plat::Box uncovered;
    if (!dc->Scroll(box.AsRECT(), dx, dy, uncovered)) return false;
    // The strip that a plain scroll leaves open: for the box (0, 0, 100, 100), a dx of 10 gives
    // (0, 0, 10, 100) and a dx of -10 gives (90, 0, 100, 100).
    UUBox strip = box;
    if (dx > 0)
        strip.fRight = UUDefaultGeometryTraits::Saturate(int64_t{box.fLeft} + dx);
    else if (dx < 0)
        strip.fLeft = UUDefaultGeometryTraits::Saturate(int64_t{box.fRight} + dx);
    else if (dy > 0)
        strip.fBottom = UUDefaultGeometryTraits::Saturate(int64_t{box.fTop} + dy);
    else
        strip.fTop = UUDefaultGeometryTraits::Saturate(int64_t{box.fBottom} + dy);
    // False here means that something other than the expected strip was uncovered, although the
    // pixels have already moved.
    return uncovered == strip.AsRECT();
}

void MMControlSurface::FillBlack(const UUBox& box) {
    MMSurfaceUse use(*this);
    if (plat::DrawContext* dc = DC()) dc->FillBox(box.AsRECT(), plat::RgbColour(0, 0, 0));
}

// --- Device surface --------------------------------------------------------------------------------

DeviceSurface::DeviceSurface(plat::DrawContext& context) : MMSurface(&context) {
    // Any clip box is taken off first, so that ClipBounds is read without it. The context belongs
    // to the caller and must outlive this surface.
    PrepareDC();
    const plat::Box clip = context.ClipBounds();
    fClipBox = UUBox(clip.left, clip.top, clip.right, clip.bottom);
}

UUBox DeviceSurface::Bounds() const {
    const plat::DeviceCaps caps = fDC->Capabilities();
    return UUBox(0, 0, caps.width, caps.height);
}
