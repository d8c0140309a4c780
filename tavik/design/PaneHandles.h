#pragma once
// Pane manipulator handles: small picture handles that lie on the page next
// to the pane molecule's selection. A press lights the handle up while it is
// held; the release of a kind-0 handle deletes the selection, of a kind-1
// handle stops the looping sound. A move handle (kind 5) switches between
// the design screen's hover and drag cursors and hands every mouse event
// on to the pane molecule (PaneMolecule::TrackMouse). The pane molecule
// keeps up to five handles (PaneMolecule::SetSelectionHandle), placed by
// their centres, and deletes them with the selection frame.
//
// MMPictureButtonVisual is the first generation's picture visual with a
// normal and a highlighted picture.
//
// Threads: the main loop's thread. Ownership: a handle owns its interpreter
// (also one handed in) and its two cursor handles; the pane molecule is
// borrowed.

#include "tavik/engine/MMCursorManager.h"
#include "tavik/engine/MMMouseInterpreter.h"
#include "tavik/engine/MMVisual.h"

#include <cstdint>
#include <memory>

namespace tavik {

class PaneMolecule;
class PaneMolManipulatorVisual;

class MMPictureButtonVisual : public MMPictureVisual {
public:
    MMPictureButtonVisual(MMShortPoint position, int16_t layer);

    // -1: none.
    void SetNormalPicture(int32_t pictureID);
    void SetHighlightPicture(int32_t pictureID);
    // Shows the highlighted picture (when there is one) or the normal one.
    void SetHighlight(bool on);
    bool IsHighlighted() const { return fHighlighted != 0; }
    int32_t NormalPicture() const { return fNormal; }
    int32_t HighlightPicture() const { return fHighlight; }

private:
    void ShowPicture();

    int32_t fNormal = -1;
    int32_t fHighlight = -1;
    uint8_t fHighlighted = 0;
};

class PaneMolManipulatorInterpreter : public MMMouseInterpreter {
public:
    // No command; the cursor manager's arrow (its current one without a
    // manager).
    explicit PaneMolManipulatorInterpreter(PaneMolManipulatorVisual& manipulator);
    // The manipulator's HandleMouse (non-zero keeps the mouse).
    bool HandleEvent(const MMMouseEvent& event) override;
    // The highlight goes off; a drag goes on.
    void MouseLeft() override;

private:
    PaneMolManipulatorVisual& fManipulator;
};

class PaneMolManipulatorVisual : public MMPictureButtonVisual {
public:
    enum Kind : int32_t {
        kDeleteKind = 0,    // a release deletes the selection
        kStopSoundKind = 1, // a release stops the looping sound
        kMoveKind = 5,      // the pane molecule tracks the mouse
    };

    // Placed by its centre; interpreter null makes one of its own. The
    // cursors come from the design screen's cursor ids.
    PaneMolManipulatorVisual(PaneMolecule* paneMolecule, MMShortPoint centre, int32_t normalPicture,
                             int32_t highlightPicture, std::unique_ptr<MMMouseInterpreter> interpreter,
                             int16_t layer, int32_t kind, int32_t dragsSelection, int32_t releaseInside);
    ~PaneMolManipulatorVisual() override;

    // Top-left = centre less half the normal picture's size (int16,
    // truncating).
    void MoveCentreTo(MMShortPoint point);
    // Non-zero keeps the mouse.
    int32_t HandleMouse(const MMMouseEvent& event);

    int32_t HandleKind() const { return fHandleKind; }
    bool IsDragging() const { return fDragging != 0; }
    MMCursorHandle* HoverCursor() const { return fHoverCursor.get(); }
    MMCursorHandle* DragCursor() const { return fDragCursor.get(); }

private:
    int32_t HandleMoveMouse(const MMMouseEvent& event, bool onHandle);

    int32_t fHandleKind;
    PaneMolecule* fPaneMolecule;
    int32_t fDragging = 0;
    int32_t fDragsSelection;
    int32_t fReleaseInside;
    std::unique_ptr<MMCursorHandle> fDragCursor;
    std::unique_ptr<MMCursorHandle> fHoverCursor;
};

} // namespace tavik
