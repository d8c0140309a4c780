/*
 * Draws and hit-tests two mouse-driven items: a picture that shifts while highlighted, and a
 * number chooser that opens into a column of values. The chooser draws both of its looks up front,
 * into a closed and an open surface, and later only redraws the value cell or recolours single
 * rows. TrackPoint refreshes the value from the photo, opens the list and moves the highlight;
 * ChooseAtPoint then closes it through SetValue and reports to the owner scene. fOpen selects the
 * surface, bounds and hit area in use, and fHighlightedCell names the recoloured row.
 */
#include "zibs/scenes/HotSpotVisuals.h"

#include "engine/MMBitmap.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMFont.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMSurface.h"
#include "zibs/scenes/BaseScene.h"
#include "zibs/scenes/ItemRules.h"

#include <algorithm>
#include <cstdio>

namespace zibs {

// --- ShiftHotSpotVisual ----------------------------------------------------------------------

ShiftHotSpotVisual::ShiftHotSpotVisual(const MMPictureHandle& picture, const Pair& position, int32_t layer,
                                       const Size& shift, MMMouseInterpreter* interpreter)
    : MMPictureVisual(position, picture, layer), fShift(shift) {
    SetMouseInterpreter(interpreter);
}

// The new state is compared with the old one before the base call passes it on, so repeating a
// state does not move the picture a second time. Each +fShift is matched by one -fShift, which
// brings the picture back to where it began.
void ShiftHotSpotVisual::DoSetHighlight(int32_t state) {
    const bool on = state != 0;
    if (on != IsHighlighted()) SetPosition(on ? Position() + fShift : Position() - fShift);
    MMHighlightable::DoSetHighlight(on ? 1 : 0);
}

// Undoes the move for the test. With a shift of (2, 3), a picture at (10, 10) stands at (12, 13)
// while highlighted; a pointer at (10, 10) is tested at (12, 13) and still meets the picture's
// top-left pixel.
bool ShiftHotSpotVisual::HitTest(int32_t x, int32_t y) const {
    if (IsHighlighted()) return HitTestPicture(x + fShift.fDx, y + fShift.fDy);
    return HitTestPicture(x, y);
}

// --- IntegerPopUpVisual ----------------------------------------------------------------------

namespace {

PhotoValuesReader gPhotoValuesReader = nullptr;

// A colour as the four bytes of a 32-bit pixel: blue, green, red, then the
// transparency (0 opaque); a colour that is not set is a clear black.
uint32_t PixelOf(const MMColor& color) {
    if (!color.IsRGB()) return uint32_t{kMMClear} << 24;
    return uint32_t{color.fRGB.fBlue} | uint32_t{color.fRGB.fGreen} << 8 | uint32_t{color.fRGB.fRed} << 16;
}

uint32_t ReadPixel(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void WritePixel(uint8_t* p, uint32_t pixel) {
    p[0] = static_cast<uint8_t>(pixel);
    p[1] = static_cast<uint8_t>(pixel >> 8);
    p[2] = static_cast<uint8_t>(pixel >> 16);
    p[3] = static_cast<uint8_t>(pixel >> 24);
}

// Copies the source's pixels to the top-left of the target, as far as both
// reach.
void CopyPixels(MMSurface& source, MMSurface& target) {
    MMBitmap from;
    MMBitmap to;
    if (!source.GetBitmap(from) || !target.GetBitmap(to) || from.fPixelBase == nullptr || to.fPixelBase == nullptr)
        return;
    const Box both = Box(0, 0, std::min(from.fBounds.Width(), to.fBounds.Width()),
                         std::min(from.fBounds.Height(), to.fBounds.Height()));
    // Each row is addressed separately in both bitmaps, so their row lengths may differ. A pixel
    // takes four bytes.
    for (int32_t y = 0; y < both.fBottom; ++y)
        std::copy_n(from.PixelAddress(from.fBounds.fLeft, from.fBounds.fTop + y), size_t(both.fRight) * 4,
                    to.PixelAddress(to.fBounds.fLeft, to.fBounds.fTop + y));
}

} // namespace

void SetPhotoValuesReader(PhotoValuesReader reader) { gPhotoValuesReader = reader; }

int32_t PhotoChooserValue(int32_t tag) {
    // A negative default marks a tag that is no photo chooser's. Ruling those out here leaves the
    // default case below for the scale alone.
    if (PhotoChooserDefault(tag) < 0) return -1;
    PhotoChooserValues values;
    // A reader that answers false may already have written some fields, so the values are set back
    // to those without a photo.
    if (gPhotoValuesReader == nullptr || !gPhotoValuesReader(values)) values = PhotoChooserValues();
    switch (tag) {
    case kContrastChooserTag:
        return values.contrast;
    case kBrightnessChooserTag:
        return values.brightness;
    default:
        return values.scalePercent;
    }
}

IntegerPopUpVisual::IntegerPopUpVisual(BaseScene* owner, MMMouseInterpreter* interpreter, int32_t tag,
                                       int32_t minimum, int32_t maximum, int32_t step, int32_t layer,
                                       const char* face, int16_t fontSize, int16_t textInset, const Box& cellBox,
                                       int16_t margin, const MMColor& frameColor, const Colors& colors,
                                       int32_t closedPicture, const Pair& closedPicturePosition,
                                       const Pair& pressedOffset)
    : MMOpaqueBoxVisual(Box(0, 0, 0, 0), layer), fOwner(owner), fTag(tag),
      fClosedPicture(closedPicture >= 0 ? MMPictureHandle::MMPictureHandleFromID(closedPicture) : MMPictureHandle()),
      fClosedPicturePosition(closedPicturePosition), fMinimum(minimum), fMaximum(maximum), fStep(step),
      fCellBox(cellBox), fColors(colors), fPressedOffset(pressedOffset) {
    // 1. The start value.
    fValue = PopUpStartValue(tag, minimum, maximum);
    // Set before the early returns, so a chooser without cells has its interpreter too.
    SetMouseInterpreter(interpreter);

    // 2. A chooser without cells.
    if (step <= 0 || minimum >= maximum || !cellBox.IsNotEmpty()) return;

    // 3. The cells (ItemRules.h). A list longer than a 16-bit count can hold
    // is refused (no stage could show it).
    const int32_t height = cellBox.Height();
    const PopUpCells cells = PopUpCells::Make(minimum, maximum, step, height);
    if (cells.count == 0) return;
    fBase = cells.base;
    fCellCount = cells.count;

    // 4. Placement.
    fOrigin = Pair(cellBox.fLeft - margin, cellBox.fTop - margin);
    // Surface coordinates count from fOrigin. A cell box (100, 50, 140, 70) with margin 2 and
    // inset 4 gives the origin (98, 48) and the text point (140 - 98 - 4, 70 - 48 - 4) = (38, 18).
    fTextPoint = Pair(cellBox.fRight - fOrigin.fX - textInset, cellBox.fBottom - fOrigin.fY - textInset);

    // 5. The list box.
    fListBox = cellBox;
    // The list starts one margin below the value cell, in the same coordinates as the cell box. In
    // the example above, three cells give a top of 50 + 2 + 20 = 72 and a bottom of 70 + 2 + 20 +
    // 2 x 20 = 132, which is 60 high.
    fListBox.fTop += margin + height;
    fListBox.fBottom += margin + height + (fCellCount - 1) * height;

    // 6. The two surfaces.
    const Size closedSize(cellBox.Width() + 2 * margin, cellBox.Height() + 2 * margin);
    // The whole surface takes the frame colour first; filling the inside with the background then
    // leaves a border as wide as the margin.
    WinMMOffscreenSurface* closed = fClosed.CreateSurfaceFilled(closedSize, frameColor);
    if (closed != nullptr)
        closed->FillBox(Box(margin, margin, closedSize.fDx - margin, closedSize.fDy - margin), fColors.fBackground);
    // The open surface is the closed look, the rows and one more margin below them: in the example
    // 24 + 2 + 60 = 86 high, with the first row at y = 24.
    const Size openSize(closedSize.fDx, closedSize.fDy + margin + fCellCount * height);
    WinMMOffscreenSurface* open = fOpenArtist.CreateSurfaceFilled(openSize, frameColor);
    // Both surfaces are kept or neither. The count goes back to 0 with them, which makes CellAt
    // answer -1 everywhere.
    if (closed == nullptr || open == nullptr) {
        fClosed.Release();
        fOpenArtist.Release();
        fCellCount = 0;
        return;
    }
    CopyPixels(*closed, *open);
    open->FillBox(Box(margin, closedSize.fDy, openSize.fDx - margin, closedSize.fDy + fCellCount * height),
                  fColors.fBackground);

    // 7. The visual's box.
    SetBox(Box::UUBoxBaseFromPointAndSize(fOrigin, closedSize));

    // 8. The font.
    fFont = std::make_unique<MMSystemFont>(face != nullptr ? face : "", fontSize, MMSystemFont::kWeightNormal,
                                           false, false);

    // 9. Every cell drawn into the open surface, then the value shown.
    fOpen = 1;
    // fOpen is set directly here, not through SetOpen, so that DrawCell paints the open surface
    // while the visual's box and layer stay those of the closed chooser.
    for (int32_t cell = -1; cell < fCellCount; ++cell) DrawCell(cell);
    fOpen = 0;
    // With fOpen back at 0 this draws the value into the closed surface, then copies that look
    // over the top of the open one.
    SetValue(fValue);
}

IntegerPopUpVisual::~IntegerPopUpVisual() = default;

int32_t IntegerPopUpVisual::CellValue(int32_t cell) const {
    return PopUpCells{fMinimum, fMaximum, fStep, fBase, fCellCount}.Value(cell, fValue);
}

// With the list top at 72 and cells 20 high, a point at y = 95 gives 23 / 20 = cell 1. The list
// box is fixed, so the answer does not depend on whether the list is open.
int16_t IntegerPopUpVisual::CellAt(const Pair& point) const {
    const int32_t height = fCellBox.Height();
    if (fCellCount == 0 || height <= 0 || !fListBox.Contains(point)) return -1;
    return static_cast<int16_t>((point.fY - fListBox.fTop) / height);
}

// The value cell is moved into surface coordinates first and list cells are placed relative to it.
// In the example above the value cell is (2, 2, 42, 22), and cell 1 lies 72 - 50 + 20 = 42 lower,
// at (2, 44, 42, 64).
Box IntegerPopUpVisual::SurfaceCellBox(int32_t cell) const {
    Box box = fCellBox;
    box -= Size(fOrigin.fX, fOrigin.fY);
    if (cell >= 0) box += Size(fListBox.fLeft - fCellBox.fLeft, fListBox.fTop - fCellBox.fTop + cell * fCellBox.Height());
    return box;
}

// Paints into whichever surface fOpen selects, so callers must set the state first. The text point
// belongs to the value cell and is moved by the same distance as the cell's box.
void IntegerPopUpVisual::DrawCell(int32_t cell) {
    WinMMOffscreenSurface* target = fOpen != 0 ? fOpenArtist.Surface() : fClosed.Surface();
    if (target == nullptr) return;
    const Box box = SurfaceCellBox(cell);
    target->FillBox(box, fColors.fBackground);
    char text[24];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(CellValue(cell)));
    MMTextAttributes attributes;
    attributes.fFont = fFont.get();
    attributes.fColor = fColors.fText;
    attributes.fJustification = 2;
    const Box unmoved = SurfaceCellBox(-1);
    target->DrawStyledText(text, fTextPoint.fX + box.fLeft - unmoved.fLeft, fTextPoint.fY + box.fTop - unmoved.fTop,
                           attributes);
    Invalidate();
}

void IntegerPopUpVisual::SetOpen(bool open) {
    // Leaving when nothing changes keeps the layer steps paired: one up on opening, one down on
    // closing. Without it, repeated calls would let the layer drift.
    if ((fOpen != 0) == open) return;
    WinMMOffscreenSurface* surface = open ? fOpenArtist.Surface() : fClosed.Surface();
    if (surface != nullptr) SetBox(Box::UUBoxBaseFromPointAndSize(fOrigin, surface->Bounds().Size()));
    fOpen = open ? 1 : 0;
    SetLayer(Depth() + (open ? 1 : -1));
}

void IntegerPopUpVisual::SetValue(int32_t value) {
    // The highlight is painted into the open surface itself, so it must be taken out here or the
    // row would still be lit at the next opening.
    if (fHighlightedCell >= 0 && fOpen != 0) ToggleCellHighlight(fHighlightedCell);
    SetOpen(false);
    // The value is stored as given, not fitted to the minimum, maximum or step. It must be set
    // before DrawCell(-1), which reads it back through CellValue.
    fValue = value;
    DrawCell(-1);
    if (fClosed.Surface() != nullptr && fOpenArtist.Surface() != nullptr)
        CopyPixels(*fClosed.Surface(), *fOpenArtist.Surface());
}

void IntegerPopUpVisual::SetPressed(bool on) {
    // The drawing moves with the offset: invalidate where it was and where
    // it goes.
    Invalidate();
    fDrawingOffset = on ? fPressedOffset : Pair(0, 0);
    Invalidate();
}

void IntegerPopUpVisual::TrackPoint(const Pair& point) {
    const int16_t cell = CellAt(point);
    if (fOpen == 0) {
        // The order matters: SyncFromPhoto may call SetValue, which closes the list, so the list
        // can be opened only afterwards.
        SyncFromPhoto();
        SetOpen(true);
    }
    if (cell != fHighlightedCell) {
        // The old row is restored before the new one is lit, because ToggleCellHighlight knows a
        // lit row only by fHighlightedCell, which the new row takes over.
        if (fHighlightedCell >= 0) ToggleCellHighlight(fHighlightedCell);
        if (cell >= 0) ToggleCellHighlight(cell);
    }
}

// Off the list, CellValue(-1) gives the current value, so SetValue only closes the list and
// nothing is reported. On a cell, the chooser is already closed and holds the new value when the
// scene hears of it.
bool IntegerPopUpVisual::ChooseAtPoint(const Pair& point) {
    const int16_t cell = CellAt(point);
    const int32_t value = CellValue(cell);
    SetValue(value);
    if (cell < 0) return false;
    if (fOwner != nullptr) fOwner->HandleEvent(fTag, value);
    return true;
}

void IntegerPopUpVisual::SyncFromPhoto() {
    const int32_t value = PhotoChooserValue(fTag);
    if (value >= 0) SetValue(value);
}

// Lights a row or restores it by swapping colours in the finished pixels, without drawing the text
// again. Whether the row is lit decides the direction, and fHighlightedCell ends as the cell or
// -1.
void IntegerPopUpVisual::ToggleCellHighlight(int32_t cell) {
    WinMMOffscreenSurface* open = fOpenArtist.Surface();
    if (cell < 0 || cell >= fCellCount || open == nullptr) return;
    const bool lit = cell == fHighlightedCell;
    const uint32_t oldBackground = PixelOf(lit ? fColors.fHighlightedBackground : fColors.fBackground);
    const uint32_t oldText = PixelOf(lit ? fColors.fHighlightedText : fColors.fText);
    const uint32_t newBackground = PixelOf(lit ? fColors.fBackground : fColors.fHighlightedBackground);
    const uint32_t newText = PixelOf(lit ? fColors.fText : fColors.fHighlightedText);
    MMBitmap pixels;
    if (open->GetBitmap(pixels) && pixels.fPixelBase != nullptr) {
        const Box box = SurfaceCellBox(cell).Intersection(pixels.fBounds);
        for (int32_t y = box.fTop; y < box.fBottom; ++y) {
            for (int32_t x = box.fLeft; x < box.fRight; ++x) {
                uint8_t* p = pixels.PixelAddress(x, y);
                // Blue, green and red decide; an exact match only, so
                // anti-aliased edges keep their colours.
                const uint32_t rgb = ReadPixel(p) & 0xFFFFFFu;
                // The pixel is read once and at most one colour replaced, so a background pixel
                // just changed is not taken for text when the new background equals the old text
                // colour.
                if (rgb == (oldBackground & 0xFFFFFFu)) WritePixel(p, newBackground);
                else if (rgb == (oldText & 0xFFFFFFu)) WritePixel(p, newText);
            }
        }
    }
    fHighlightedCell = static_cast<int16_t>(lit ? -1 : cell);
    Invalidate();
}

bool IntegerPopUpVisual::HasPicture() const { return fClosedPicture.IsSet() && fClosedPicture.Size().fDx > 0; }

Box IntegerPopUpVisual::PictureBox() const {
    return Box::UUBoxBaseFromPointAndSize(fClosedPicturePosition + Size(fDrawingOffset.fX, fDrawingOffset.fY),
                                          fClosedPicture.Size());
}

// The picture counts only while the chooser is closed; the open list uses its box. Both follow
// fDrawingOffset, which is why SetPressed invalidates before and after changing it.
UUBox IntegerPopUpVisual::Bounds() const {
    if (fOpen == 0 && HasPicture()) return PictureBox();
    Box box = MMOpaqueBoxVisual::Bounds();
    box += Size(fDrawingOffset.fX, fDrawingOffset.fY);
    return box;
}

// A closed picture is hit only where it is not fully clear, so the pointer passes through its
// clear parts. The point is first made relative to the picture's box, pressed offset included.
bool IntegerPopUpVisual::HitTest(int32_t x, int32_t y) const {
    if (!HasPicture() || fOpen != 0) return MMOpaqueBoxVisual::HitTest(x, y);
    const Box box = PictureBox();
    if (!box.Contains(Pair(x, y))) return false;
    return fClosedPicture.TransparencyAt(Pair(x - box.fLeft, y - box.fTop)) != kMMClear;
}

void IntegerPopUpVisual::DrawContent(MMSurface& surface) {
    if (fOpen == 0 && HasPicture()) {
        const Box box = PictureBox();
        MMDrawPicture(surface, fClosedPicture, Box::UUBoxBaseFromPointAndSize(Pair(0, 0), box.Size()), box, nullptr,
                      nullptr);
        return;
    }
    WinMMOffscreenSurface* source = fOpen != 0 ? fOpenArtist.Surface() : fClosed.Surface();
    if (source == nullptr) return;
    MMBitmap pixels;
    if (!source->GetBitmap(pixels)) return;
    MMBlitBitmapAt(surface, pixels, fOrigin + Size(fDrawingOffset.fX, fDrawingOffset.fY), 0);
}

} // namespace zibs
