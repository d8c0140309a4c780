#pragma once
// Edition Tavik's shift hot-spot picture and integer pop-up on the
// first-generation engine (the twins of zibs/scenes/HotSpotVisuals.h; the
// cells follow zibs/scenes/ItemRules.h):
//
// - ShiftHotSpotVisual: a picture that moves by a fixed offset while it is
//   highlighted, so a hot spot looks pressed. Its hit area stays where the
//   picture was, so the mouse does not slip off it as it moves.
// - IntegerPopUpVisual: a number chooser drawn in palette colours. Closed it
//   shows the current value (or a picture); pressed it opens a column of
//   numbers from a minimum to a maximum in steps, highlights the number
//   under the pointer and reports the chosen one as the event (tag, value).
//
// Threads: the main loop's thread. Ownership: a visual owns its mouse
// interpreter (the engine's rule); the pop-up owns its font and its two
// 8-bit surfaces.

#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMFont.h"
#include "tavik/engine/MMPictureCollection.h"
#include "tavik/engine/MMVisual.h"
#include "zibs/scenes/ItemRules.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tavik {

// Hands a chosen value to the scene as the event (event, value); answers
// the scene's answer.
using EventReporter = std::function<bool(int32_t event, int32_t value)>;

class ShiftHotSpotVisual : public MMPictureVisual {
public:
    // The picture at the position and layer, not highlighted, with its
    // interpreter (may be null).
    ShiftHotSpotVisual(int32_t picture, MMShortPoint position, int16_t layer, MMShortPoint shift,
                       std::unique_ptr<MMMouseInterpreter> interpreter);

    // When the state changes, moves the picture by +shift (on) or -shift
    // (off).
    void SetHighlighted(bool on);
    bool IsHighlighted() const { return fHighlighted != 0; }
    // While highlighted the picture is tested at point + shift.
    bool ContainsPoint(MMShortPoint point) const override;

    MMShortPoint Shift() const { return fShift; }

private:
    MMShortPoint fShift;
    uint8_t fHighlighted = 0;
};

class IntegerPopUpVisual : public MMVisual {
public:
    // The four palette colours of the cells, after the frame colour.
    struct Colors {
        uint8_t text = 0;
        uint8_t background = 0;
        uint8_t highlightedText = 0;
        uint8_t highlightedBackground = 0;
    };

    // Builds the chooser: the start value (100 for the zoom tag, else the
    // middle of the range), the cells, the closed and open surfaces with
    // every cell drawn, then the value shown. A step of 0 or less, a minimum
    // not below the maximum or an empty cell box gives a chooser without
    // cells or surfaces; a closed picture of -1 shows the value.
    IntegerPopUpVisual(EventReporter owner, std::unique_ptr<MMMouseInterpreter> interpreter, int32_t tag,
                       int32_t minimum, int32_t maximum, int32_t step, int32_t layer, const std::string& face,
                       int16_t fontSize, int16_t textInset, const MMShortBox& cellBox, int16_t margin,
                       uint8_t frameColor, const Colors& colors, int32_t closedPicture,
                       MMShortPoint closedPicturePosition, MMShortPoint pressedOffset);
    ~IntegerPopUpVisual() override;

    // Un-highlights, closes the list, stores the value, redraws the value
    // cell and copies the closed look into the top of the open surface.
    void SetValue(int32_t value);
    // Drawing offset = the pressed offset (on) or none.
    void SetPressed(bool on);
    // Opens the list (after SyncFromPhoto) and moves the highlight to the
    // cell under the point (none outside the list).
    void TrackPoint(MMShortPoint point);
    // Sets the value of the cell under the point; when the point was on a
    // cell, reports (tag, value) to the owner and answers its answer (true
    // without an owner); otherwise false.
    bool ChooseAtPoint(MMShortPoint point);
    // The photo choosers take their start value from the current page's
    // photo, through the reader the design screen installs (both editions
    // share it); without a photo, the values they have without one (50
    // contrast, 50 brightness, 100 zoom). Other tags change nothing.
    void SyncFromPhoto();
    // The cell under the point: (y - list top) / cell height inside the
    // list box, else -1.
    int16_t CellAt(MMShortPoint point) const;
    // The value a cell offers (ItemRules.h).
    int32_t CellValue(int32_t cell) const { return fCells.Value(cell, fValue); }

    MMShortBox Bounds() const override;
    MMShortBox HitBox() const override;
    MMShortPoint Position() const override { return fBox.TopLeft(); }
    bool ContainsPoint(MMShortPoint point) const override;

    int32_t Tag() const { return fTag; }
    int32_t CurrentValue() const { return fValue; }
    int16_t CellCount() const { return fCells.count; }
    int16_t HighlightedCell() const { return fHighlightedCell; }
    bool IsOpen() const { return fOpen != 0; }
    const MMShortBox& ListBox() const { return fListBox; }
    const MMShortBox& CellBox() const { return fCellBox; }
    MMShortPoint DrawingOffset() const { return fDrawingOffset; }
    // The surfaces (null for a chooser without cells).
    MMArtist* ClosedSurface() const { return fClosed.get(); }
    MMArtist* OpenSurface() const { return fOpenSurface.get(); }

protected:
    void MoveTo(MMShortPoint point) override;
    void DrawContent(MMArtist& artist) override;

private:
    void DrawCell(int32_t cell);
    void SetOpen(bool open);
    void ToggleCellHighlight(int32_t cell);
    // Cell i's box in surface coordinates (-1: the value cell).
    MMShortBox SurfaceCellBox(int32_t cell) const;
    bool HasPicture() const;
    MMShortBox PictureBox() const;
    void CopyClosedIntoOpen();

    EventReporter fOwner;
    int32_t fTag;
    MMPictureHandle fClosedPicture;
    MMShortPoint fClosedPicturePosition;
    int32_t fValue = 0;
    zibs::PopUpCells fCells;
    int16_t fHighlightedCell = -1;
    MMShortPoint fTextPoint{};
    MMShortBox fCellBox;
    MMShortBox fListBox{};
    MMShortBox fBox{};
    uint8_t fFrameColor;
    Colors fColors;
    std::unique_ptr<MMSystemFont> fFont;
    std::unique_ptr<MMArtist> fClosed;
    std::unique_ptr<MMArtist> fOpenSurface;
    uint8_t fOpen = 0;
    MMShortPoint fOrigin{};
    MMShortPoint fDrawingOffset{};
    MMShortPoint fPressedOffset;
};

} // namespace tavik
