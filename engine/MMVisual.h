#pragma once
// Visuals: everything the stage draws. A visual lives in an enclosure
// (MMEnclosure.h), which keeps its visuals in layer order, draws them back to
// front for an update region and asks them front to back whether a point hits
// them.
//
// The rule every visual keeps: a change that alters what or where it draws
// invalidates its bounds before the change and again after it, so the
// enclosure collects the old and the new area and the next redraw repaints
// exactly those places. Nothing is drawn at the moment of the change. Before
// a visual is placed (and while it is hidden) the setters only store.
//
// Contents:
//   MMTextAttributes        font, colour and placement of a line of text
//   MMVisual                the base: layer, visibility, enclosure, interpreter
//   MMPointBasedVisual      anchored at a point
//   MMBoxBasedVisual        occupying a box: MMOpaqueBoxVisual, MMSolidBoxVisual,
//                           MMCellArrayVisual, MMBoxVisual (invisible hit area)
//   MMPictureBasedVisual    a picture with flips and a hit threshold:
//                           MMPictureVisual, MMPictureButtonVisual (+ MMHighlightable)
//   MMTextBasedVisual       owned text and attributes: MMPointTextVisual
//   MMEnclosureVisual       a nested enclosure: MMChildWindowVisual
//
// Threads: the stage thread only (the class-wide default hit threshold too).
// Ownership: a visual is owned by its molecule, which removes it from its
// enclosure before deleting it. A visual does not own its enclosure, its
// mouse interpreter or its font; it owns its text and, for enclosure visuals,
// its child enclosure.

#include "engine/MMColor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMPictureHandle.h"
#include "engine/UUBox.h"
#include "engine/UURegion.h"
#include "foundation/UUOwned.h"

#include <cstdint>
#include <memory>

class MMFont;
class MMMouseInterpreter;
class MMSurface;

// --- Text attributes --------------------------------------------------------------------

// How a line of text is drawn and placed about its anchor point (the surface's
// DrawStyledText and MeasureText apply it):
//   justification    0 the anchor is the text's left end, 1 its middle, 2 its right end
//   vertical anchor  0 the anchor is on the baseline, 1 half a cap height above
//                    it, 2 a cap height above it
// A plain value; the font is not owned.
class MMTextAttributes {
public:
    MMTextAttributes() = default;

    MMFont* fFont = nullptr;
    MMColor fColor;                // starts as no colour (index -2)
    int32_t fJustification = 0;
    int32_t fVerticalAnchor = 0;
};

// --- The base ----------------------------------------------------------------------------

class MMVisual {
public:
    // Only kShown counts as shown.
    enum Visibility : int32_t { kHidden = 0, kShown = 1 };

    explicit MMVisual(int32_t layer);
    // The owner removes the visual from its enclosure first.
    virtual ~MMVisual();
    MMVisual(const MMVisual&) = delete;
    MMVisual& operator=(const MMVisual&) = delete;

    // --- Common operations ---

    // When the value differs: invalidate, store, invalidate.
    void SetVisibility(Visibility visibility);
    void Show() { SetVisibility(kShown); }
    void Hide() { SetVisibility(kHidden); }
    bool IsShown() const { return fVisibility == kShown; }

    // When the layer differs: store, invalidate, and let the enclosure re-sort.
    void SetLayer(int32_t layer);
    int32_t Depth() const { return fLayer; }

    // When it differs: invalidate, store, invalidate. Only the enclosure
    // calls it (AddVisual, RemoveVisual).
    void SetEnclosure(MMEnclosure* enclosure);
    MMEnclosure* Enclosure() const { return fEnclosure; }

    // When the point differs from Position: invalidate, store, invalidate.
    void SetPosition(const UUPoint& position);

    MMMouseInterpreter* MouseInterpreter() const { return fMouseInterpreter; }
    void SetMouseInterpreter(MMMouseInterpreter* interpreter) { fMouseInterpreter = interpreter; }

    // --- Virtual operations ---

    // The anchor point.
    virtual UUPoint Position() const = 0;
    // When placed and shown: the enclosure invalidates Bounds.
    virtual void Invalidate();
    // Paints the visual once per box of the update region that meets its
    // bounds, each time clipped to that box (and the surface's clip box).
    virtual void Draw(MMSurface& surface, const UURegion& region);
    // The box the visual occupies, in its enclosure's coordinates.
    virtual UUBox Bounds() const = 0;
    // Whether the point hits the visual; false here.
    virtual bool HitTest(int32_t x, int32_t y) const;
    // The visual the point hits: this one when HitTest is true, else null.
    virtual MMVisual* FindHit(int32_t x, int32_t y);
    // Stores of the setters above; the base position store does nothing.
    virtual void DoSetVisibility(Visibility visibility);
    virtual void DoSetLayer(int32_t layer);
    virtual void DoSetEnclosure(MMEnclosure* enclosure);
    virtual void DoSetPosition(const UUPoint& position);
    // Paints into a surface whose clip box is already set.
    virtual void DrawContent(MMSurface& surface) = 0;

protected:
    // Invalidates a box of the visual when it is placed and shown.
    void InvalidateBoxOfVisual(const UUBox& box);

private:
    int32_t fLayer;
    Visibility fVisibility = kShown;
    MMEnclosure* fEnclosure = nullptr;
    MMMouseInterpreter* fMouseInterpreter = nullptr;
};

// --- Point-based ----------------------------------------------------------------------------

// Anchored at a point; the bounds are left to the kind.
class MMPointBasedVisual : public MMVisual {
public:
    MMPointBasedVisual(const UUPoint& point, int32_t layer);

    UUPoint Position() const override { return fPoint; }
    void DoSetPosition(const UUPoint& position) override { fPoint = position; }

private:
    UUPoint fPoint;
};

// --- Box-based ------------------------------------------------------------------------------

// Occupies a box: the bounds are the box, the position its top-left. Moving
// the position moves the box (size kept) through DoSetBox, so kinds that
// follow their box see moves too.
class MMBoxBasedVisual : public MMVisual {
public:
    MMBoxBasedVisual(const UUBox& box, int32_t layer);

    // When the box differs: invalidate, store, invalidate.
    void SetBox(const UUBox& box);
    // SetPosition with point - (size / 2), each half truncated toward zero.
    void SetCenter(const UUPoint& point);

    UUPoint Position() const override { return fBox.TopLeft(); }
    UUBox Bounds() const override { return fBox; }
    void DoSetPosition(const UUPoint& position) override;
    virtual void DoSetBox(const UUBox& box);

private:
    UUBox fBox;
};

// A box that draws its own content; the box (half-open) is its hit area.
class MMOpaqueBoxVisual : public MMBoxBasedVisual {
public:
    MMOpaqueBoxVisual(const UUBox& box, int32_t layer) : MMBoxBasedVisual(box, layer) {}

    bool HitTest(int32_t x, int32_t y) const override;
};

// A box filled with one colour.
class MMSolidBoxVisual : public MMOpaqueBoxVisual {
public:
    MMSolidBoxVisual(const UUBox& box, const MMColor& color, int32_t layer);

    void DrawContent(MMSurface& surface) override;

private:
    MMColor fColor;
};

// A grid of equal cells over the box, one of them selected. The counts are
// worked out from the box; a partial cell at the right or bottom edge counts
// (and is clipped when drawn). Kinds draw the cells (DrawCell).
class MMCellArrayVisual : public MMOpaqueBoxVisual {
public:
    // Cells counted from the box.
    MMCellArrayVisual(const UUBox& box, int32_t cellWidth, int32_t cellHeight, const MMColor& backgroundColor,
                      const MMColor& selectionColor, int32_t layer);
    // The box from topLeft to topLeft + (columns x cell width, rows x cell height).
    MMCellArrayVisual(const UUPoint& topLeft, int32_t columns, int32_t rows, int32_t cellWidth,
                      int32_t cellHeight, const MMColor& backgroundColor, const MMColor& selectionColor,
                      int32_t layer);

    // Stores the size, recounts and invalidates once.
    void SetCellSize(const UUDelta& size);
    // (column, row); a column below 0 means no selection. When it differs:
    // the old cell is invalidated, the new one stored and invalidated.
    void SetSelection(const UUPoint& cell);
    UUPoint Selection() const { return fSelection; }
    void InvalidateCell(const UUPoint& cell);
    // The cell's box: top-left = box top-left + (column x width, row x height).
    UUBox CellBox(int32_t column, int32_t row) const;
    // ((x - left) / width, (y - top) / height), truncating; (-1, -1) while a
    // cell size is not positive.
    UUPoint CellAt(const UUPoint& point) const;
    // Columns = (width + cell width - 1) / cell width, rows likewise.
    void CountCells();

    int32_t ColumnCount() const { return fColumns; }
    int32_t RowCount() const { return fRows; }
    int32_t CellWidth() const { return fCellWidth; }
    int32_t CellHeight() const { return fCellHeight; }

    void DoSetBox(const UUBox& box) override;
    // Fills the box with the background colour (when set), then, for each
    // cell that meets the clip box, fills the selected cell with the
    // selection colour (when set) and lets the kind draw the cell.
    void DrawContent(MMSurface& surface) override;
    virtual void DoSetSelection(const UUPoint& cell) { fSelection = cell; }
    virtual void DrawCell(MMSurface& surface, int32_t column, int32_t row, const UUBox& cellBox,
                          bool selected) = 0;

private:
    int32_t fColumns = 0;
    int32_t fRows = 0;
    int32_t fCellWidth;
    int32_t fCellHeight;
    // No selection until the owner sets one.
    UUPoint fSelection{-1, -1};
    MMColor fBackgroundColor;
    MMColor fSelectionColor;
};

// An invisible hit area: hit when the box contains the point; it never draws
// and never invalidates, so moving or resizing it causes no redraw.
class MMBoxVisual : public MMBoxBasedVisual {
public:
    MMBoxVisual(const UUBox& box, int32_t layer) : MMBoxBasedVisual(box, layer) {}

    bool HitTest(int32_t x, int32_t y) const override;
    void Invalidate() override {}
    void DrawContent(MMSurface&) override {}
};

// --- Pictures -------------------------------------------------------------------------------

// A picture with horizontal and vertical mirroring and a hit threshold: a
// point hits where the picture's transparency (0 opaque to 255 clear) is at
// most the threshold. The bounds are left to the kind.
class MMPictureBasedVisual : public MMVisual {
public:
    explicit MMPictureBasedVisual(int32_t layer);

    // The threshold of later-constructed picture visuals; 0 at start-up
    // (only fully opaque pixels hit).
    static void SetDefaultHitThreshold(int32_t threshold) { sDefaultHitThreshold = threshold; }
    static int32_t DefaultHitThreshold() { return sDefaultHitThreshold; }

    // 0 to 255.
    void SetHitThreshold(int32_t threshold) { fHitThreshold = threshold; }
    int32_t HitThreshold() const { return fHitThreshold; }
    // Store the flag and invalidate once (the bounds stay).
    void SetHorizontalFlip(bool flip);
    void SetVerticalFlip(bool flip);
    bool HorizontalFlip() const { return fHorizontalFlip != 0; }
    bool VerticalFlip() const { return fVerticalFlip != 0; }
    const MMPictureHandle& Picture() const { return fPicture; }

    // Whether the point hits an opaque-enough pixel of the picture, mirrored
    // as the picture is drawn.
    bool HitTestPicture(int32_t x, int32_t y) const;

    bool HitTest(int32_t x, int32_t y) const override { return HitTestPicture(x, y); }
    // The picture drawn into the bounds, mirrored by the flips.
    void DrawContent(MMSurface& surface) override;
    // A picture is set and it is a plain copy without transparent pixels.
    virtual bool IsOpaque() const;
    // Assigns the handle: the old entry's use ends, the new one's begins.
    virtual void DoSetPicture(const MMPictureHandle& picture) { fPicture = picture; }

private:
    static int32_t sDefaultHitThreshold;

    uint8_t fHorizontalFlip = 0;
    uint8_t fVerticalFlip = 0;
    int32_t fHitThreshold;
    MMPictureHandle fPicture;
};

// A picture at a position; its bounds are the position and the picture's
// size, or the all-zero box while it has no picture.
class MMPictureVisual : public MMPictureBasedVisual {
public:
    MMPictureVisual(const UUPoint& position, int32_t layer);
    MMPictureVisual(const UUPoint& position, const MMPictureHandle& picture, int32_t layer);

    // When it differs from the current picture: invalidate, assign, invalidate.
    void SetPicture(const MMPictureHandle& picture);

    UUPoint Position() const override { return fPosition; }
    void DoSetPosition(const UUPoint& position) override { fPosition = position; }
    UUBox Bounds() const override;

private:
    UUPoint fPosition;
};

// Something that can be highlighted (a mix-in): state 0 normal, 1 highlighted.
class MMHighlightable {
public:
    MMHighlightable() = default;
    virtual ~MMHighlightable() = default;

    // When the state differs: DoSetHighlight.
    void SetHighlight(int32_t state);
    void Highlight() { SetHighlight(1); }
    void Unhighlight() { SetHighlight(0); }
    int32_t HighlightState() const { return fHighlight; }

    // Stores the state.
    virtual void DoSetHighlight(int32_t state) { fHighlight = state; }

protected:
    int32_t fHighlight = 0;
};

// A picture visual that shows a second picture while highlighted.
class MMPictureButtonVisual : public MMPictureVisual, public MMHighlightable {
public:
    // State 0, showing the normal picture.
    MMPictureButtonVisual(const MMPictureHandle& normalPicture, const MMPictureHandle& highlightPicture,
                          const UUPoint& position, int32_t layer);

    // Store the picture and show it when it belongs to the current state.
    void SetNormalPicture(const MMPictureHandle& picture);
    void SetHighlightPicture(const MMPictureHandle& picture);

    // Stores the state and shows the highlighted picture for 1, else the
    // normal one.
    void DoSetHighlight(int32_t state) override;

private:
    MMPictureHandle fNormalPicture;
    MMPictureHandle fHighlightPicture;
};

// --- Text -----------------------------------------------------------------------------------

// Owned text (a zero-terminated copy, null when empty) and its attributes.
// The extent (the text's box measured at the origin) is cached; it can only
// be measured through the enclosure's surface, so it stays all-zero while the
// visual is not placed or has no font.
class MMTextBasedVisual : public MMVisual {
public:
    explicit MMTextBasedVisual(int32_t layer);
    ~MMTextBasedVisual() override;

    const char* Text() const { return fText.get(); }
    const MMTextAttributes& Attributes() const { return fAttributes; }
    UUBox Extent() const;

    // The surface may differ: the extent is measured again.
    void DoSetEnclosure(MMEnclosure* enclosure) override;

protected:
    // Replaces the text with the first length bytes of text (length >= 1) or
    // frees it (length 0 or a null text).
    void StoreText(const char* text, int32_t length);
    void MarkExtentStale() { fExtentValid = 0; }

    std::unique_ptr<char[]> fText;
    MMTextAttributes fAttributes;

private:
    mutable uint8_t fExtentValid = 0;
    mutable UUBox fExtent = UUBox::UUBoxBaseZero();
};

// One line of text at an anchor point; its bounds are the extent moved by the
// anchor. Without a font the bounds are empty and nothing is drawn.
class MMPointTextVisual : public MMTextBasedVisual {
public:
    MMPointTextVisual(const UUPoint& point, int32_t layer);
    // Copies the text up to its terminating zero.
    MMPointTextVisual(const UUPoint& point, const char* text, int32_t layer);

    // A length below 1 means up to the terminating zero (0 for a null text);
    // a length of 0 leaves no text. Invalidates before and after.
    void SetText(const char* text, int32_t length);
    // Each invalidates, stores and invalidates again. Note the order of
    // SetStyle: the vertical anchor before the justification.
    void SetStyle(MMFont* font, const MMColor& color, int32_t verticalAnchor, int32_t justification);
    void SetAttributes(const MMTextAttributes& attributes);
    void SetFont(MMFont* font);
    void SetJustification(int32_t justification);
    void SetVerticalAnchor(int32_t verticalAnchor);

    UUPoint Position() const override { return fAnchor; }
    void DoSetPosition(const UUPoint& position) override { fAnchor = position; }
    UUBox Bounds() const override;
    void DrawContent(MMSurface& surface) override;

private:
    // Invalidate, change, mark the extent stale, invalidate.
    template <class Change> void ChangeText(Change change);

    UUPoint fAnchor;
};

// --- Enclosure visuals ----------------------------------------------------------------------

// Shows a child enclosure (owned) inside the enclosure that holds this
// visual: drawing and hit testing are handed to the child, and the child
// draws into this visual's enclosure's surface. Box (0, 0, 0, 0), layer 10000.
class MMEnclosureVisual : public MMBoxBasedVisual {
public:
    // Takes the child enclosure and becomes its enclosure visual.
    explicit MMEnclosureVisual(UUOwned<MMChildEnclosure> childEnclosure);
    // Deletes the child enclosure.
    ~MMEnclosureVisual() override;

    MMChildEnclosure* ChildEnclosure() const { return fChildEnclosure.Get(); }

    // The child enclosure draws the region (with the surface it was given).
    void Draw(MMSurface& surface, const UURegion& region) override;
    // Inside the box: the child enclosure's hit for the point; else null.
    MMVisual* FindHit(int32_t x, int32_t y) override;
    bool HitTest(int32_t x, int32_t y) const override;
    // Also hands the child the new enclosure's surface (none when removed).
    void DoSetEnclosure(MMEnclosure* enclosure) override;
    // Never used: the child enclosure draws.
    void DrawContent(MMSurface&) override {}

private:
    UUOwned<MMChildEnclosure> fChildEnclosure;
};

// An enclosure visual whose child's coordinates start at (0, 0) in the
// visual's top-left corner: the child's offset follows the box.
class MMChildWindowVisual : public MMEnclosureVisual {
public:
    explicit MMChildWindowVisual(UUOwned<MMChildEnclosure> childEnclosure);

    void DoSetBox(const UUBox& box) override;
};
