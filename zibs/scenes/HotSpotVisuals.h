#pragma once
// Two visuals of the script-built scenes, made by their molecules
// (ItemMolecules.h):
//
// - ShiftHotSpotVisual: a picture that moves by a fixed offset while it is
//   highlighted, so a hot spot looks pressed. Its hit area stays where the
//   picture was, so the mouse does not slip off it as it moves.
// - IntegerPopUpVisual: a number chooser. Closed it shows the current value
//   (or a picture); pressed it opens a column of numbers from a minimum to
//   a maximum in steps, highlights the number under the pointer and reports
//   the chosen one to its scene as the event (tag, value). The photo tools
//   use three of them (tags '.' contrast, '/' brightness, '0' zoom).
//
// Cell values: cell 0 = minimum, cell count - 1 = maximum, any other cell i
// = i x step + base, where base = step x (minimum / step); no cell (-1) or a
// cell past the end gives the current value. A chooser from 5 to 97 in steps
// of 10 offers 5, 10, 20, ..., 90, 97.
//
// The photo choosers take their value from the current page's photo each
// time they open. This layer does not know pages: the design screen, which
// shows the page, installs a reader of its photo (SetPhotoValuesReader).
//
// Threads: the stage thread only.
// Ownership: the molecule owns the visual; the visual owns its font and its
// two 32-bit surfaces; the interpreter and the owner scene are not owned.

#include "engine/MMColor.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMVisual.h"
#include "zibs/Agent.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <memory>

class MMMouseInterpreter;
class MMSystemFont;

namespace zibs {

class BaseScene;

// The values of a page's photo that the photo choosers show; as they stand
// here, the values without a photo.
struct PhotoChooserValues {
    int32_t contrast = 50;
    int32_t brightness = 50;
    int32_t scalePercent = 100;
};
// Fills the values from the current page's photo; false when there is no
// page or no photo.
using PhotoValuesReader = bool (*)(PhotoChooserValues& values);
// Installs the reader (null: none; the choosers then start from the values
// without a photo).
void SetPhotoValuesReader(PhotoValuesReader reader);
// A photo chooser's value from the installed reader (or the values without
// a photo); -1 for a tag that is not a photo chooser's.
int32_t PhotoChooserValue(int32_t tag);

class ShiftHotSpotVisual : public MMPictureVisual, public MMHighlightable {
public:
    // The picture at the position and layer, not highlighted, handing its
    // mouse events to the interpreter.
    ShiftHotSpotVisual(const MMPictureHandle& picture, const Pair& position, int32_t layer, const Size& shift,
                       MMMouseInterpreter* interpreter);

    // When the state changes, moves the picture by +shift (on) or -shift
    // (off).
    void SetHighlighted(bool on) { SetHighlight(on ? 1 : 0); }
    bool IsHighlighted() const { return HighlightState() != 0; }
    void DoSetHighlight(int32_t state) override;
    // While highlighted the picture is tested at point + shift.
    bool HitTest(int32_t x, int32_t y) const override;

    const Size& Shift() const { return fShift; }

private:
    Size fShift;
};

class IntegerPopUpVisual : public MMOpaqueBoxVisual {
public:
    // The photo choosers' tags.
    static constexpr int32_t kContrastTag = '.';
    static constexpr int32_t kBrightnessTag = '/';
    static constexpr int32_t kZoomTag = '0';

    // The four colours of the cells, after the frame colour.
    struct Colors {
        MMColor fText;
        MMColor fBackground;
        MMColor fHighlightedText;
        MMColor fHighlightedBackground;
    };

    // Builds the chooser (see the .cpp for the steps). A step of 0 or less,
    // a minimum not below the maximum or an empty cell box gives a chooser
    // without cells or surfaces; a closed picture of -1 shows the value.
    IntegerPopUpVisual(BaseScene* owner, MMMouseInterpreter* interpreter, int32_t tag, int32_t minimum,
                       int32_t maximum, int32_t step, int32_t layer, const char* face, int16_t fontSize,
                       int16_t textInset, const Box& cellBox, int16_t margin, const MMColor& frameColor,
                       const Colors& colors, int32_t closedPicture, const Pair& closedPicturePosition,
                       const Pair& pressedOffset);
    ~IntegerPopUpVisual() override;

    // Un-highlights, closes the list, stores the value, redraws the value
    // cell and copies the closed look into the top of the open surface.
    void SetValue(int32_t value);
    // Drawing offset = the pressed offset (on) or none.
    void SetPressed(bool on);
    // Opens the list (after SyncFromPhoto) and moves the highlight to the
    // cell under the point (none outside the list).
    void TrackPoint(const Pair& point);
    // Sets the value of the cell under the point; when the point was on a
    // cell, reports (tag, value) to the owner scene and answers true.
    bool ChooseAtPoint(const Pair& point);
    // Takes the value of a photo chooser from the current page's photo
    // (PhotoChooserValue), then SetValue; other tags change nothing.
    void SyncFromPhoto();
    // The cell under the point: (y - list top) / cell height inside the
    // list box, else -1.
    int16_t CellAt(const Pair& point) const;
    // The value a cell offers (see the header comment).
    int32_t CellValue(int32_t cell) const;

    UUBox Bounds() const override;
    bool HitTest(int32_t x, int32_t y) const override;
    void DrawContent(MMSurface& surface) override;

    int32_t Tag() const { return fTag; }
    int32_t CurrentValue() const { return fValue; }
    int16_t CellCount() const { return fCellCount; }
    int16_t HighlightedCell() const { return fHighlightedCell; }
    bool IsOpen() const { return fOpen != 0; }
    const Box& ListBox() const { return fListBox; }
    const Box& CellBox() const { return fCellBox; }
    const Pair& DrawingOffset() const { return fDrawingOffset; }
    // The surfaces (null for a chooser without cells).
    WinMMOffscreenSurface* ClosedSurface() const { return fClosed.Surface(); }
    WinMMOffscreenSurface* OpenSurface() const { return fOpenArtist.Surface(); }

private:
    void DrawCell(int32_t cell);
    void SetOpen(bool open);
    void ToggleCellHighlight(int32_t cell);
    // Cell i's box in surface coordinates (-1: the value cell).
    Box SurfaceCellBox(int32_t cell) const;
    bool HasPicture() const;
    Box PictureBox() const;

    BaseScene* fOwner; // not owned
    int32_t fTag;
    MMPictureHandle fClosedPicture;
    Pair fClosedPicturePosition;
    int32_t fValue = 0;
    int32_t fMinimum;
    int32_t fMaximum;
    int32_t fStep;
    int32_t fBase = 0;
    int16_t fCellCount = 0;
    int16_t fHighlightedCell = -1;
    Pair fTextPoint{0, 0};
    Box fCellBox;
    Box fListBox{0, 0, 0, 0};
    Colors fColors;
    std::unique_ptr<MMSystemFont> fFont;
    ArtistAgent fClosed;
    ArtistAgent fOpenArtist;
    uint8_t fOpen = 0;
    Pair fOrigin{0, 0};
    Pair fDrawingOffset{0, 0};
    Pair fPressedOffset;
};

} // namespace zibs
