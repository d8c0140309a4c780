/*
 * Supplies a picture that shifts while highlighted and a drop-down list of numbers painted into
 * two surfaces, one for the closed look and one for the open. The pop-up paints its list cells
 * once, when built; after that TrackPoint opens the list and recolours cells in place, and
 * ChooseAtPoint stores the value, closes the list and reports to the owner. fOpen is the shared
 * switch: it selects the surface DrawCell paints, the box that is hit and the image shown.
 * SetValue is the one way back to the closed state, so it clears the highlight too.
 */
#include "tavik/scenes/HotSpotVisuals.h"

#include "zibs/scenes/HotSpotVisuals.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace tavik {

namespace {

MMShortPoint Moved(MMShortPoint p, int32_t dx, int32_t dy) { return {ClampToShort(p.x + dx), ClampToShort(p.y + dy)}; }

MMShortBox BoxAt(MMShortPoint p, int32_t width, int32_t height) {
    return {p.x, p.y, ClampToShort(p.x + width), ClampToShort(p.y + height)};
}

} // namespace

// --- ShiftHotSpotVisual ----------------------------------------------------------------------

ShiftHotSpotVisual::ShiftHotSpotVisual(int32_t picture, MMShortPoint position, int16_t layer, MMShortPoint shift,
                                       std::unique_ptr<MMMouseInterpreter> interpreter)
    : MMPictureVisual(picture, position, layer), fShift(shift) {
    SetMouseInterpreter(std::move(interpreter));
}

void ShiftHotSpotVisual::SetHighlighted(bool on) {
    // The move is relative, so a repeated call must do nothing or the picture would creep. With
    // shift (2, 3) a picture at (10, 20) goes to (12, 23) when on and back to (10, 20) when off.
    if (on == IsHighlighted()) {
        return;
    }
    const int32_t sign = on ? 1 : -1;
    SetPosition(Moved(Position(), sign * fShift.x, sign * fShift.y));
    fHighlighted = on ? 1 : 0;
}

// Adding the shift to the point cancels the picture's own move. With shift (2, 3), point (10, 20)
// is tested as (12, 23) against the moved picture and so meets the same pixel as at rest.
bool ShiftHotSpotVisual::ContainsPoint(MMShortPoint point) const {
    if (IsHighlighted()) {
        return MMPictureVisual::ContainsPoint(Moved(point, fShift.x, fShift.y));
    }
    return MMPictureVisual::ContainsPoint(point);
}

// --- IntegerPopUpVisual ----------------------------------------------------------------------

IntegerPopUpVisual::IntegerPopUpVisual(EventReporter owner, std::unique_ptr<MMMouseInterpreter> interpreter,
                                       int32_t tag, int32_t minimum, int32_t maximum, int32_t step, int32_t layer,
                                       const std::string& face, int16_t fontSize, int16_t textInset,
                                       const MMShortBox& cellBox, int16_t margin, uint8_t frameColor,
                                       const Colors& colors, int32_t closedPicture,
                                       MMShortPoint closedPicturePosition, MMShortPoint pressedOffset)
    : MMVisual(ClampToShort(layer)), fOwner(std::move(owner)), fTag(tag),
      fClosedPicture(closedPicture >= 0 ? MMPictureHandle::MMPictureHandleFromID(closedPicture) : MMPictureHandle()),
      fClosedPicturePosition(closedPicturePosition), fCellBox(cellBox), fFrameColor(frameColor), fColors(colors),
      fPressedOffset(pressedOffset) {
    // 1. The start value.
    fValue = zibs::PopUpStartValue(tag, minimum, maximum);
    // Done before the early returns below, so a chooser without cells still owns its interpreter.
    SetMouseInterpreter(std::move(interpreter));

    // 2, 3. The cells; none for a bad range or an empty cell box.
    const int32_t height = cellBox.Height();
    fCells = zibs::PopUpCells::Make(minimum, maximum, step, cellBox.IsEmpty() ? 0 : height);
    if (cellBox.IsEmpty()) {
        fCells.count = 0;
    }
    if (fCells.count == 0) {
        return;
    }
    const int32_t count = fCells.count;

    // 4. Placement.
    fOrigin = {ClampToShort(cellBox.left - margin), ClampToShort(cellBox.top - margin)};
    // Relative to the surface, not the scene, so MoveTo has no need to change it.
    fTextPoint = {ClampToShort(cellBox.right - fOrigin.x - textInset),
                  ClampToShort(cellBox.bottom - fOrigin.y - textInset)};

    // 5. The list box.
    fListBox = cellBox;
    // The list starts one margin below the value cell. For a cell box from y 50 to 66, margin 2
    // and 3 cells, it runs from 50 + 2 + 16 = 68 to 66 + 2 + 16 + 32 = 116, which is three rows of
    // 16.
    fListBox.top = ClampToShort(cellBox.top + margin + height);
    fListBox.bottom = ClampToShort(cellBox.bottom + margin + height + (count - 1) * height);

    // 6. The two surfaces, in the frame colour with their insides in the
    // background colour.
    const int32_t closedWidth = cellBox.Width() + 2 * margin;
    const int32_t closedHeight = height + 2 * margin;
    // The open surface is the closed one plus the rows and one more margin as the bottom frame:
    // with height 16, margin 2 and 3 cells, 20 + 2 + 48 = 70.
    const int32_t openHeight = closedHeight + margin + count * height;
    fClosed = MMArtist::Create({0, 0, ClampToShort(closedWidth), ClampToShort(closedHeight)}, nullptr, false);
    fOpenSurface = MMArtist::Create({0, 0, ClampToShort(closedWidth), ClampToShort(openHeight)}, nullptr, false);
    // Both surfaces or neither: a half-built pair is dropped and the chooser left without cells.
    if (fClosed == nullptr || fOpenSurface == nullptr) {
        fClosed.reset();
        fOpenSurface.reset();
        fCells.count = 0;
        return;
    }
    fClosed->FillBox(fClosed->Bounds(), fFrameColor);
    fClosed->FillBox({margin, margin, ClampToShort(closedWidth - margin), ClampToShort(closedHeight - margin)},
                     fColors.background);
    fOpenSurface->FillBox(fOpenSurface->Bounds(), fFrameColor);
    CopyClosedIntoOpen();
    fOpenSurface->FillBox({margin, ClampToShort(closedHeight), ClampToShort(closedWidth - margin),
                           ClampToShort(closedHeight + count * height)},
                          fColors.background);

    // 7. The visual's box.
    fBox = BoxAt(fOrigin, closedWidth, closedHeight);

    // 8. The font.
    fFont = std::make_unique<MMSystemFont>(face.c_str(), fontSize, false, false, false);

    // 9. Every cell drawn into the open surface, then the value shown.
    fOpen = 1;
    // DrawCell picks its surface by fOpen, so fOpen is raised by hand for this loop. SetOpen would
    // also change the layer and the box. Cell -1 is the value cell.
    for (int32_t cell = -1; cell < count; ++cell) {
        DrawCell(cell);
    }
    // Cleared before SetValue, whose SetOpen(false) then returns at once; otherwise it would lower
    // the layer by 1 with no opening to match.
    fOpen = 0;
    SetValue(fValue);
}

IntegerPopUpVisual::~IntegerPopUpVisual() = default;

int16_t IntegerPopUpVisual::CellAt(MMShortPoint point) const {
    if (!fListBox.Contains(point)) {
        return -1;
    }
    // With the list top at 68 and cells 16 high, y 90 gives (90 - 68) / 16 = cell 1.
    return fCells.CellAtY(point.y, fListBox.top, fCellBox.Height());
}

MMShortBox IntegerPopUpVisual::SurfaceCellBox(int32_t cell) const {
    // Scene coordinates become surface coordinates by subtracting fOrigin. With origin (98, 48)
    // and a cell box from y 50 to 66, the value cell spans 2 to 18, and cell 1 with a list top of
    // 68 lies 18 + 16 = 34 lower, at 36 to 52.
    MMShortBox box = fCellBox.Offset(-fOrigin.x, -fOrigin.y);
    if (cell >= 0) {
        box = box.Offset(fListBox.left - fCellBox.left, fListBox.top - fCellBox.top + cell * fCellBox.Height());
    }
    return box;
}

void IntegerPopUpVisual::CopyClosedIntoOpen() {
    if (fClosed != nullptr && fOpenSurface != nullptr) {
        fOpenSurface->CopyArtist(*fClosed, {0, 0}, false, nullptr);
    }
}

void IntegerPopUpVisual::DrawCell(int32_t cell) {
    MMArtist* target = fOpen != 0 ? fOpenSurface.get() : fClosed.get();
    if (target == nullptr) {
        return;
    }
    const MMShortBox box = SurfaceCellBox(cell);
    // Filling first wipes the old number, which the new text need not cover.
    target->FillBox(box, fColors.background);
    char text[24];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(CellValue(cell)));
    MMTextStyle style;
    style.font = fFont.get();
    style.color = fColors.text;
    style.horizontalAlignment = 2;
    style.verticalAlignment = 0;
    const MMShortBox unmoved = SurfaceCellBox(-1);
    // fTextPoint belongs to the value cell; the distance between the two boxes carries it to the
    // requested one.
    target->DrawAlignedText(text, Moved(fTextPoint, box.left - unmoved.left, box.top - unmoved.top), style);
    Invalidate();
}

// Swaps the box and the layer with the state. The early return keeps the layer steps paired, one
// up for each opening and one down for each closing. The area is invalidated before and after
// because the two boxes differ in height.
void IntegerPopUpVisual::SetOpen(bool open) {
    if ((fOpen != 0) == open) {
        return;
    }
    Invalidate();
    MMArtist* surface = open ? fOpenSurface.get() : fClosed.get();
    if (surface != nullptr) {
        const MMPixelMap& pixels = surface->PixelMap();
        fBox = BoxAt(fOrigin, pixels.width, pixels.height);
    }
    fOpen = open ? 1 : 0;
    SetLayer(ClampToShort(Layer() + (open ? 1 : -1)));
    Invalidate();
}

// The order matters. The highlight is undone while the list is still open, the list is closed so
// that DrawCell paints the closed surface, and fValue is stored before the value cell is drawn
// from it. The final copy keeps the top of the open surface in step.
void IntegerPopUpVisual::SetValue(int32_t value) {
    if (fHighlightedCell >= 0 && fOpen != 0) {
        ToggleCellHighlight(fHighlightedCell);
    }
    fHighlightedCell = -1;
    SetOpen(false);
    fValue = value;
    DrawCell(-1);
    CopyClosedIntoOpen();
}

void IntegerPopUpVisual::SetPressed(bool on) {
    // The drawing moves with the offset: invalidate where it was and where
    // it goes.
    Invalidate();
    // Assigned, not added, so repeated calls do not push the drawing further.
    fDrawingOffset = on ? fPressedOffset : MMShortPoint{};
    Invalidate();
}

void IntegerPopUpVisual::TrackPoint(MMShortPoint point) {
    const int16_t cell = CellAt(point);
    if (fOpen == 0) {
        // SyncFromPhoto may call SetValue, which closes the list, so it has to come before the
        // opening.
        SyncFromPhoto();
        SetOpen(true);
    }
    if (cell != fHighlightedCell) {
        // The old cell is restored first: ToggleCellHighlight overwrites fHighlightedCell, and
        // lighting the new cell first would leave the old one lit for good.
        if (fHighlightedCell >= 0) {
            ToggleCellHighlight(fHighlightedCell);
        }
        if (cell >= 0) {
            ToggleCellHighlight(cell);
        }
    }
}

// The value is set even when the point is off the list, because SetValue is also what closes it.
bool IntegerPopUpVisual::ChooseAtPoint(MMShortPoint point) {
    const int16_t cell = CellAt(point);
    const int32_t value = CellValue(cell);
    SetValue(value);
    if (cell < 0) {
        return false;
    }
    if (!fOwner) {
        return true;
    }
    // The owner may delete this visual while it handles the event: call a
    // copy, and touch nothing of this afterwards.
    const EventReporter owner = fOwner;
    return owner(fTag, value);
}

void IntegerPopUpVisual::SyncFromPhoto() {
    // A negative reading leaves both the value and the open state alone.
    const int32_t value = zibs::PhotoChooserValue(fTag);
    if (value >= 0) {
        SetValue(value);
    }
}

// Swaps the two colours of a cell directly in the open surface, with no text redrawn; the
// direction depends on whether the cell is the lit one. The else matters when the colour pairs are
// mirrored: with background 0, text 1 and the reverse for the highlight, a pixel turned from 0 to
// 1 must not be turned back.
void IntegerPopUpVisual::ToggleCellHighlight(int32_t cell) {
    if (cell < 0 || cell >= fCells.count || fOpenSurface == nullptr) {
        return;
    }
    const bool lit = cell == fHighlightedCell;
    const uint8_t oldBackground = lit ? fColors.highlightedBackground : fColors.background;
    const uint8_t oldText = lit ? fColors.highlightedText : fColors.text;
    const uint8_t newBackground = lit ? fColors.background : fColors.highlightedBackground;
    const uint8_t newText = lit ? fColors.text : fColors.highlightedText;
    const MMPixelMap pixels = fOpenSurface->LockPixels();
    // Clipped to the surface so that the loops never write outside its pixels.
    const MMShortBox box = Intersect(SurfaceCellBox(cell), {0, 0, pixels.width, pixels.height});
    if (pixels.topRow != nullptr) {
        for (int32_t y = box.top; y < box.bottom; ++y) {
            for (int32_t x = box.left; x < box.right; ++x) {
                // Exact matches only, so other colours (edges) keep theirs.
                uint8_t* p = pixels.PixelAddress(x, y);
                if (*p == oldBackground) {
                    *p = newBackground;
                } else if (*p == oldText) {
                    *p = newText;
                }
            }
        }
    }
    fOpenSurface->UnlockPixels();
    fHighlightedCell = static_cast<int16_t>(lit ? -1 : cell);
    Invalidate();
}

bool IntegerPopUpVisual::HasPicture() const {
    int16_t width = 0;
    int16_t height = 0;
    return fClosedPicture.IsValid() && fClosedPicture.Size(width, height) && width > 0;
}

MMShortBox IntegerPopUpVisual::PictureBox() const {
    int16_t width = 0;
    int16_t height = 0;
    fClosedPicture.Size(width, height);
    return BoxAt(Moved(fClosedPicturePosition, fDrawingOffset.x, fDrawingOffset.y), width, height);
}

// The closed picture replaces only the closed look; an open list uses fBox even when there is a
// picture. Both answers include the drawing offset.
MMShortBox IntegerPopUpVisual::Bounds() const {
    if (fOpen == 0 && HasPicture()) {
        return PictureBox();
    }
    return fBox.Offset(fDrawingOffset.x, fDrawingOffset.y);
}

MMShortBox IntegerPopUpVisual::HitBox() const { return Bounds(); }

bool IntegerPopUpVisual::ContainsPoint(MMShortPoint point) const {
    if (fOpen != 0 || !HasPicture()) {
        return fBox.Contains(point);
    }
    const MMShortBox box = PictureBox();
    if (!box.Contains(point)) {
        return false;
    }
    // Pixels of index 0 count as holes in a picture that is not opaque, so the mouse passes
    // through them.
    return fClosedPicture.IsOpaque() || fClosedPicture.PixelAt(point.x - box.left, point.y - box.top) != 0;
}

// Everything kept in scene coordinates moves by the same distance. SurfaceCellBox works from
// differences between these members, so leaving one out would misplace the cells within the
// surfaces.
void IntegerPopUpVisual::MoveTo(MMShortPoint point) {
    const int32_t dx = int32_t{point.x} - fBox.left;
    const int32_t dy = int32_t{point.y} - fBox.top;
    fBox = fBox.Offset(dx, dy);
    fCellBox = fCellBox.Offset(dx, dy);
    fListBox = fListBox.Offset(dx, dy);
    fOrigin = Moved(fOrigin, dx, dy);
    fClosedPicturePosition = Moved(fClosedPicturePosition, dx, dy);
}

void IntegerPopUpVisual::DrawContent(MMArtist& artist) {
    if (fOpen == 0 && HasPicture()) {
        artist.DrawPicture(fClosedPicture, PictureBox().TopLeft(), nullptr);
        return;
    }
    // The source is null for a chooser without cells, which then draws nothing unless it has a
    // closed picture.
    MMArtist* source = fOpen != 0 ? fOpenSurface.get() : fClosed.get();
    if (source != nullptr) {
        artist.CopyArtist(*source, Moved(fOrigin, fDrawingOffset.x, fDrawingOffset.y), false, nullptr);
    }
}

} // namespace tavik
