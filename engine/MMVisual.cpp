/*
 * Implements the stage's drawable objects, from the shared base behaviour to boxes, cell grids,
 * pictures, text and nested enclosures. Public setters compare or wrap a change, and virtual
 * DoSet... hooks do the actual storing, so a subclass can react to a change without repeating the
 * repaint logic. Repainting is indirect: Invalidate passes the current Bounds to the enclosure,
 * which later calls Draw with a region, and Draw sets the clip and calls DrawContent. Because
 * Bounds is computed from current state, a setter that can move or resize the visual has to
 * invalidate on both sides of the store. Cell counts and text extents are cached, and must be
 * refreshed or marked stale before the second invalidation.
 */
#include "engine/MMVisual.h"

#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMImageDescription.h"
#include "engine/MMSurface.h"

#include <cstring>
#include <utility>

// --- MMVisual -------------------------------------------------------------------------------

MMVisual::MMVisual(int32_t layer) : fLayer(layer) {}

MMVisual::~MMVisual() = default;

void MMVisual::SetVisibility(Visibility visibility) {
    if (visibility == fVisibility) return;
    // Hiding repaints the old area (while still shown), showing the new one.
    Invalidate();
    DoSetVisibility(visibility);
    Invalidate();
}

// The layer does not affect Bounds, so one invalidation covers the visual. The layer is stored
// before SortVisuals so that the enclosure sorts with the new value.
void MMVisual::SetLayer(int32_t layer) {
    if (layer == fLayer) return;
    DoSetLayer(layer);
    Invalidate();
    if (fEnclosure) fEnclosure->SortVisuals();
}

// The two invalidations reach different enclosures: the first goes to the one being left, the
// second to the one being joined. When either is null, its call does nothing.
void MMVisual::SetEnclosure(MMEnclosure* enclosure) {
    if (enclosure == fEnclosure) return;
    Invalidate();
    DoSetEnclosure(enclosure);
    Invalidate();
}

void MMVisual::SetPosition(const UUPoint& position) {
    if (position == Position()) return;
    Invalidate();
    DoSetPosition(position);
    Invalidate();
}

void MMVisual::Invalidate() {
    InvalidateBoxOfVisual(Bounds());
}

// The single gate to the enclosure for the invalidations here: an unplaced or hidden visual
// reports nothing, which is why setters can call it without checking either condition.
void MMVisual::InvalidateBoxOfVisual(const UUBox& box) {
    if (fEnclosure && IsShown()) fEnclosure->InvalidateBox(box);
}

// Each pass narrows the clip to the overlap of region box, bounds and the surface's existing clip.
// With a region box (0, 0, 100, 100) and bounds (50, 50, 150, 150), DrawContent runs under (50,
// 50, 100, 100) if the surface's clip is no tighter. DrawContent can therefore run several times
// per redraw and must not change the visual's state.
void MMVisual::Draw(MMSurface& surface, const UURegion& region) {
    const UUBox bounds = Bounds();
    if (!bounds.IsNotEmpty()) return;
    // The region's boxes never overlap, so painting once per box clipped to
    // it paints no pixel twice.
    for (const UUBox& box : region) {
        if (!box.Intersects(bounds)) continue;
        const UUBox saved = surface.ClipBox();
        UUBox clip = box;
        clip.ClipTo(bounds);
        clip.ClipTo(saved);
        if (clip.IsNotEmpty()) {
            surface.SetClip(clip);
            DrawContent(surface);
            // The next region box is clipped against the surface's original clip, so it has to be
            // put back before the loop goes on; otherwise the clips would keep shrinking to their
            // common overlap.
            surface.SetClip(saved);
        }
    }
}

bool MMVisual::HitTest(int32_t, int32_t) const {
    return false;
}

MMVisual* MMVisual::FindHit(int32_t x, int32_t y) {
    return HitTest(x, y) ? this : nullptr;
}

void MMVisual::DoSetVisibility(Visibility visibility) {
    fVisibility = visibility;
}

void MMVisual::DoSetLayer(int32_t layer) {
    fLayer = layer;
}

void MMVisual::DoSetEnclosure(MMEnclosure* enclosure) {
    fEnclosure = enclosure;
}

void MMVisual::DoSetPosition(const UUPoint&) {}

// --- Point-based ----------------------------------------------------------------------------

MMPointBasedVisual::MMPointBasedVisual(const UUPoint& point, int32_t layer) : MMVisual(layer), fPoint(point) {}

// --- Box-based ------------------------------------------------------------------------------

MMBoxBasedVisual::MMBoxBasedVisual(const UUBox& box, int32_t layer) : MMVisual(layer), fBox(box) {}

void MMBoxBasedVisual::SetBox(const UUBox& box) {
    if (box == fBox) return;
    Invalidate();
    DoSetBox(box);
    Invalidate();
}

// A 5 x 4 box centred on (10, 10) gets its top-left at (8, 8), as the halves are 2 and 2. Going
// through SetPosition brings the equality check and both invalidations.
void MMBoxBasedVisual::SetCenter(const UUPoint& point) {
    SetPosition(point - fBox.Size() / 2);
}

void MMBoxBasedVisual::DoSetPosition(const UUPoint& position) {
    DoSetBox(UUBox::UUBoxBaseFromPointAndSize(position, fBox.Size()));
}

void MMBoxBasedVisual::DoSetBox(const UUBox& box) {
    fBox = box;
}

bool MMOpaqueBoxVisual::HitTest(int32_t x, int32_t y) const {
    return Bounds().Contains(UUPoint(x, y));
}

MMSolidBoxVisual::MMSolidBoxVisual(const UUBox& box, const MMColor& color, int32_t layer)
    : MMOpaqueBoxVisual(box, layer), fColor(color) {}

void MMSolidBoxVisual::DrawContent(MMSurface& surface) {
    surface.FillBox(Bounds(), fColor);
}

bool MMBoxVisual::HitTest(int32_t x, int32_t y) const {
    return Bounds().Contains(UUPoint(x, y));
}

// --- Cell array -----------------------------------------------------------------------------

namespace {

// Cells of `cell` pixels needed to cover `length` pixels, a partial cell
// counted; none for a cell size that is not positive or an inverted length.
int32_t CellsToCover(int32_t length, int32_t cell) {
    if (cell <= 0 || length <= 0) return 0;
    // Rounds up: 100 pixels in cells of 30 give (100 + 29) / 30 = 4, the fourth cell being
    // partial. The sum is 64-bit so that a length near the 32-bit limit cannot overflow.
    return static_cast<int32_t>((int64_t{length} + cell - 1) / cell);
}

} // namespace

MMCellArrayVisual::MMCellArrayVisual(const UUBox& box, int32_t cellWidth, int32_t cellHeight,
                                     const MMColor& backgroundColor, const MMColor& selectionColor, int32_t layer)
    : MMOpaqueBoxVisual(box, layer), fCellWidth(cellWidth), fCellHeight(cellHeight),
      fBackgroundColor(backgroundColor), fSelectionColor(selectionColor) {
    // The base constructor stores the box directly without DoSetBox, so the counts have to be
    // worked out here.
    CountCells();
}

MMCellArrayVisual::MMCellArrayVisual(const UUPoint& topLeft, int32_t columns, int32_t rows, int32_t cellWidth,
                                     int32_t cellHeight, const MMColor& backgroundColor,
                                     const MMColor& selectionColor, int32_t layer)
    : MMOpaqueBoxVisual(UUBox::UUBoxBaseFromPointAndSize(
                            topLeft, UUDelta(UUDefaultGeometryTraits::Saturate(int64_t{columns} * cellWidth),
                                             UUDefaultGeometryTraits::Saturate(int64_t{rows} * cellHeight))),
                        layer),
      fCellWidth(cellWidth), fCellHeight(cellHeight), fBackgroundColor(backgroundColor),
      fSelectionColor(selectionColor) {
    // The counts come from the box and not from the arguments. Three columns of 20 make a width of
    // 60 and count back to 3, but a product that was saturated to the 32-bit range can count back
    // to fewer than were asked for.
    CountCells();
}

// The box keeps its size and only the grid inside it changes, so a single invalidation is enough.
// The recount must follow both stores because it reads them.
void MMCellArrayVisual::SetCellSize(const UUDelta& size) {
    fCellWidth = size.fDx;
    fCellHeight = size.fDy;
    CountCells();
    Invalidate();
}

// Only the two affected cells are repainted, not the whole grid. Both calls read fSelection, the
// first while it still holds the old cell and the second after the store.
void MMCellArrayVisual::SetSelection(const UUPoint& cell) {
    if (cell == fSelection) return;
    InvalidateCell(fSelection);
    DoSetSelection(cell);
    InvalidateCell(fSelection);
}

void MMCellArrayVisual::InvalidateCell(const UUPoint& cell) {
    // "No selection" names no cell: nothing to repaint.
    if (cell.fX < 0) return;
    UUBox box = CellBox(cell.fX, cell.fY);
    // A partial cell at the right or bottom edge reaches past the visual; the cut keeps the
    // repaint inside the bounds.
    box.ClipTo(Bounds());
    InvalidateBoxOfVisual(box);
}

// Column 2 of 30-pixel cells in a box starting at x = 10 spans 70 to 100. The result is a full
// cell even at the edges, and the column and row are not checked against the counts, so callers
// clip where it matters.
UUBox MMCellArrayVisual::CellBox(int32_t column, int32_t row) const {
    const UUPoint topLeft =
        Bounds().TopLeft() + UUDelta(UUDefaultGeometryTraits::Saturate(int64_t{column} * fCellWidth),
                                     UUDefaultGeometryTraits::Saturate(int64_t{row} * fCellHeight));
    return UUBox::UUBoxBaseFromPointAndSize(topLeft, UUDelta(fCellWidth, fCellHeight));
}

// With the box's left edge at 10 and cells 30 wide, x = 75 gives 65 / 30 = column 2. The point is
// not tested against the box, so a caller that is unsure of it hit-tests first. The size check
// also guards the divisions against zero.
UUPoint MMCellArrayVisual::CellAt(const UUPoint& point) const {
    if (fCellWidth <= 0 || fCellHeight <= 0) return UUPoint(-1, -1);
    const UUBox bounds = Bounds();
    return UUPoint(static_cast<int32_t>((int64_t{point.fX} - bounds.fLeft) / fCellWidth),
                   static_cast<int32_t>((int64_t{point.fY} - bounds.fTop) / fCellHeight));
}

void MMCellArrayVisual::CountCells() {
    const UUBox bounds = Bounds();
    fColumns = CellsToCover(bounds.Width(), fCellWidth);
    fRows = CellsToCover(bounds.Height(), fCellHeight);
}

// Both SetBox and SetPosition end up here, so the counts follow every later change of the box. The
// base must store first, because CountCells reads Bounds.
void MMCellArrayVisual::DoSetBox(const UUBox& box) {
    MMOpaqueBoxVisual::DoSetBox(box);
    CountCells();
}

void MMCellArrayVisual::DrawContent(MMSurface& surface) {
    if (fBackgroundColor.IsSet()) surface.FillBox(Bounds(), fBackgroundColor);
    const UUBox clip = surface.ClipBox();
    for (int32_t row = 0; row < fRows; ++row) {
        for (int32_t column = 0; column < fColumns; ++column) {
            const UUBox cell = CellBox(column, row);
            // Draw calls this once per region box, so skipping cells outside the current clip
            // avoids drawing the whole grid each time.
            if (!cell.Intersects(clip)) continue;
            // The initial selection (-1, -1) matches no cell, since both loops start at 0.
            const bool selected = column == fSelection.fX && row == fSelection.fY;
            if (selected && fSelectionColor.IsSet()) surface.FillBox(cell, fSelectionColor);
            DrawCell(surface, column, row, cell, selected);
        }
    }
}

// --- Pictures -------------------------------------------------------------------------------

int32_t MMPictureBasedVisual::sDefaultHitThreshold = 0;

MMPictureBasedVisual::MMPictureBasedVisual(int32_t layer)
    : MMVisual(layer), fHitThreshold(sDefaultHitThreshold) {}

void MMPictureBasedVisual::SetHorizontalFlip(bool flip) {
    fHorizontalFlip = flip ? 1 : 0;
    Invalidate();
}

void MMPictureBasedVisual::SetVerticalFlip(bool flip) {
    fVerticalFlip = flip ? 1 : 0;
    Invalidate();
}

// The bounds test comes first, so the offset into the picture stays within 0 to width - 1 and 0 to
// height - 1, and mirroring keeps it there: in a 10-pixel width, offset 3 becomes 10 - 3 - 1 = 6.
// The offset is not scaled, so a kind whose bounds differ from the picture's size would need its
// own mapping.
bool MMPictureBasedVisual::HitTestPicture(int32_t x, int32_t y) const {
    const UUBox bounds = Bounds();
    if (!fPicture.IsSet() || !bounds.Contains(UUPoint(x, y))) return false;
    UUPoint p = UUPoint(x, y) - UUDelta::UUDeltaBaseFromPoint(Position());
    if (fHorizontalFlip) p.fX = bounds.Width() - p.fX - 1;
    if (fVerticalFlip) p.fY = bounds.Height() - p.fY - 1;
    return fHitThreshold >= fPicture.TransparencyAt(p);
}

void MMPictureBasedVisual::DrawContent(MMSurface& surface) {
    if (!fPicture.IsSet()) return;
    const UUDelta size = fPicture.Size();
    // A source box with exchanged edges draws mirrored.
    UUBox source(0, 0, size.fDx, size.fDy);
    if (fHorizontalFlip) std::swap(source.fLeft, source.fRight);
    if (fVerticalFlip) std::swap(source.fTop, source.fBottom);
    MMDrawPicture(surface, fPicture, source, Bounds(), nullptr, nullptr);
}

bool MMPictureBasedVisual::IsOpaque() const {
    return fPicture.IsSet() && fPicture.TransferMode() == kMMTransferCopy;
}

MMPictureVisual::MMPictureVisual(const UUPoint& position, int32_t layer)
    : MMPictureBasedVisual(layer), fPosition(position) {}

MMPictureVisual::MMPictureVisual(const UUPoint& position, const MMPictureHandle& picture, int32_t layer)
    : MMPictureBasedVisual(layer), fPosition(position) {
    // Stores without invalidating, as a visual under construction is in no enclosure. A virtual
    // call made here does not reach an override in a derived class.
    DoSetPicture(picture);
}

// The bounds take their size from the picture, so exchanging a large picture for a small one must
// repaint the large area as well as the small one.
void MMPictureVisual::SetPicture(const MMPictureHandle& picture) {
    if (picture == Picture()) return;
    Invalidate();
    DoSetPicture(picture);
    Invalidate();
}

UUBox MMPictureVisual::Bounds() const {
    if (!Picture().IsSet()) return UUBox::UUBoxBaseZero();
    return UUBox::UUBoxBaseFromPointAndSize(fPosition, Picture().Size());
}

void MMHighlightable::SetHighlight(int32_t state) {
    if (state != fHighlight) DoSetHighlight(state);
}

MMPictureButtonVisual::MMPictureButtonVisual(const MMPictureHandle& normalPicture,
                                             const MMPictureHandle& highlightPicture, const UUPoint& position,
                                             int32_t layer)
    : MMPictureVisual(position, normalPicture, layer), fNormalPicture(normalPicture),
      fHighlightPicture(highlightPicture) {}

void MMPictureButtonVisual::SetNormalPicture(const MMPictureHandle& picture) {
    fNormalPicture = picture;
    // Uses the same test as DoSetHighlight: any state other than 1 shows the normal picture. While
    // highlighted, the new picture is only kept and appears at the next unhighlight.
    if (fHighlight != 1) SetPicture(fNormalPicture);
}

void MMPictureButtonVisual::SetHighlightPicture(const MMPictureHandle& picture) {
    fHighlightPicture = picture;
    if (fHighlight == 1) SetPicture(fHighlightPicture);
}

void MMPictureButtonVisual::DoSetHighlight(int32_t state) {
    fHighlight = state;
    // SetPicture does the repainting, and does none when both states share the same picture.
    SetPicture(state == 1 ? fHighlightPicture : fNormalPicture);
}

// --- Text -----------------------------------------------------------------------------------

MMTextBasedVisual::MMTextBasedVisual(int32_t layer) : MMVisual(layer) {}

MMTextBasedVisual::~MMTextBasedVisual() = default;

UUBox MMTextBasedVisual::Extent() const {
    MMEnclosure* enclosure = Enclosure();
    MMSurface* surface = enclosure ? enclosure->Surface() : nullptr;
    // Only the enclosure's surface can measure; without it (or a font) the
    // extent stays unknown and is asked again next time.
    if (!surface || !fAttributes.fFont) return UUBox::UUBoxBaseZero();
    // The extent is measured at the origin, so moving the anchor leaves the cache valid; a change
    // of text, attributes or enclosure has to mark it stale.
    if (!fExtentValid) {
        fExtent = surface->MeasureText(fText.get(), 0, 0, fAttributes);
        fExtentValid = 1;
    }
    return fExtent;
}

// SetEnclosure's first invalidation has already used the old extent by now. Marking it stale here
// makes the second one measure with the new enclosure's surface.
void MMTextBasedVisual::DoSetEnclosure(MMEnclosure* enclosure) {
    MMVisual::DoSetEnclosure(enclosure);
    MarkExtentStale();
}

// The text must have at least length readable bytes. The copy is finished before the old block is
// released, so text may point into the current text, and a failed allocation leaves the old text
// in place.
void MMTextBasedVisual::StoreText(const char* text, int32_t length) {
    if (!text || length <= 0) {
        fText.reset();
        return;
    }
    std::unique_ptr<char[]> block(new char[static_cast<size_t>(length) + 1]);
    std::memcpy(block.get(), text, static_cast<size_t>(length));
    block[length] = '\0';
    fText = std::move(block);
}

MMPointTextVisual::MMPointTextVisual(const UUPoint& point, int32_t layer) : MMTextBasedVisual(layer), fAnchor(point) {}

MMPointTextVisual::MMPointTextVisual(const UUPoint& point, const char* text, int32_t layer)
    : MMTextBasedVisual(layer), fAnchor(point) {
    StoreText(text, text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

// The first invalidation needs the old extent and the second the new one, so the stale mark must
// fall between them; without it, the second would reuse the cached box and longer text would not
// be fully repainted. There is no equality check, so setting the same value repaints too.
template <class Change>
void MMPointTextVisual::ChangeText(Change change) {
    Invalidate();
    change();
    MarkExtentStale();
    Invalidate();
}

void MMPointTextVisual::SetText(const char* text, int32_t length) {
    ChangeText([&] {
        int32_t used = length;
        // For example, a length of 0 with the text "abc" stores 3 characters. A positive length is
        // taken as it is, without looking for a terminating zero.
        if (used < 1) used = text ? static_cast<int32_t>(std::strlen(text)) : 0;
        StoreText(text, used);
    });
}

void MMPointTextVisual::SetStyle(MMFont* font, const MMColor& color, int32_t verticalAnchor, int32_t justification) {
    ChangeText([&] {
        // Only the pointer is kept, so the font has to outlive its use here: later measuring and
        // drawing pass it to the surface.
        fAttributes.fFont = font;
        fAttributes.fColor = color;
        fAttributes.fVerticalAnchor = verticalAnchor;
        fAttributes.fJustification = justification;
    });
}

void MMPointTextVisual::SetAttributes(const MMTextAttributes& attributes) {
    ChangeText([&] { fAttributes = attributes; });
}

void MMPointTextVisual::SetFont(MMFont* font) {
    ChangeText([&] { fAttributes.fFont = font; });
}

void MMPointTextVisual::SetJustification(int32_t justification) {
    ChangeText([&] { fAttributes.fJustification = justification; });
}

void MMPointTextVisual::SetVerticalAnchor(int32_t verticalAnchor) {
    ChangeText([&] { fAttributes.fVerticalAnchor = verticalAnchor; });
}

UUBox MMPointTextVisual::Bounds() const {
    return Extent() + UUDelta::UUDeltaBaseFromPoint(fAnchor);
}

void MMPointTextVisual::DrawContent(MMSurface& surface) {
    if (!fText || !fAttributes.fFont) return;
    surface.DrawStyledText(fText.get(), fAnchor.fX, fAnchor.fY, fAttributes);
}

// --- Enclosure visuals ----------------------------------------------------------------------

MMEnclosureVisual::MMEnclosureVisual(UUOwned<MMChildEnclosure> childEnclosure)
    : MMBoxBasedVisual(UUBox::UUBoxBaseZero(), 10000), fChildEnclosure(childEnclosure) {
    // Gives the child its link back to this visual. The box is still empty at this point, so hit
    // tests find nothing until a box is set.
    if (fChildEnclosure.IsSet()) fChildEnclosure->SetEnclosureVisual(this);
}

MMEnclosureVisual::~MMEnclosureVisual() = default;

// Replaces the base's clipping loop: the child receives the whole region, not cut to this visual's
// bounds, and the surface argument is ignored in favour of the one passed on in DoSetEnclosure.
void MMEnclosureVisual::Draw(MMSurface&, const UURegion& region) {
    if (fChildEnclosure.IsSet()) fChildEnclosure->Draw(region);
}

MMVisual* MMEnclosureVisual::FindHit(int32_t x, int32_t y) {
    if (!fChildEnclosure.IsSet() || !Bounds().Contains(UUPoint(x, y))) return nullptr;
    // The point is handed on in this visual's enclosure's coordinates, without subtracting the
    // box's corner.
    return fChildEnclosure->FindHit(UUPoint(x, y));
}

// Lying inside the box is not enough: a point over an empty part of the child misses, so visuals
// behind it can still be hit.
bool MMEnclosureVisual::HitTest(int32_t x, int32_t y) const {
    if (!fChildEnclosure.IsSet() || !Bounds().Contains(UUPoint(x, y))) return false;
    return fChildEnclosure->FindHit(UUPoint(x, y)) != nullptr;
}

void MMEnclosureVisual::DoSetEnclosure(MMEnclosure* enclosure) {
    MMBoxBasedVisual::DoSetEnclosure(enclosure);
    if (!fChildEnclosure.IsSet()) return;
    MMSurface* surface = enclosure ? enclosure->Surface() : nullptr;
    // A null surface on removal detaches the child from a surface it should no longer draw into.
    // The comparison avoids setting the same surface again when both enclosures share it.
    if (fChildEnclosure->Surface() != surface) fChildEnclosure->SetSurface(surface);
}

MMChildWindowVisual::MMChildWindowVisual(UUOwned<MMChildEnclosure> childEnclosure)
    : MMEnclosureVisual(childEnclosure) {}

// Moves arrive here as well as resizes, because DoSetPosition goes through DoSetBox. A box whose
// corner is at (40, 30) gives the child the offset (40, 30).
void MMChildWindowVisual::DoSetBox(const UUBox& box) {
    MMEnclosureVisual::DoSetBox(box);
    if (ChildEnclosure()) ChildEnclosure()->SetOffset(box.TopLeft());
}
