#pragma once
// DragInterpreter: the mouse interpreter of every drag in the design scene
// (moving an asset, resizing it by a handle, moving a palette...). It turns
// the events of a tracked press into three callbacks, press, drag and
// release, and shows its drag cursor while a drag is under way and its idle
// cursor otherwise. Only a press starts the tracking (the standard filter);
// a release acts (posts the click command, when one is set) as every modal
// interpreter does.
//
// Threads: the stage thread only.
// Ownership: the molecule that owns the visual owns the interpreter; the
// interpreter owns its three callbacks (each callback's object must outlive
// it), not its cursors.

#include "engine/MMMouseInterpreter.h"
#include "engine/MMStageEvent.h"
#include "foundation/UUOwned.h"

class MMCursor;
class MMStage;

class DragInterpreter : public MMModalInterpreter {
public:
    // No command, no callbacks, not dragging, no drag cursor; idleCursor
    // (null: the stage's arrow) is the interpreter's cursor.
    DragInterpreter(MMStage* stage, MMCursor* idleCursor);

    // Each takes the callback (empty: none) and deletes the previous one.
    void SetPressCallback(UUOwned<MouseEventCallback> callback) { fPressCallback = callback; }
    void SetDragCallback(UUOwned<MouseEventCallback> callback) { fDragCallback = callback; }
    void SetReleaseCallback(UUOwned<MouseEventCallback> callback) { fReleaseCallback = callback; }

    // The drag cursor; shown at once while a drag is under way.
    void SetCursor(MMCursor* cursor);
    // The idle cursor; shown at once while no drag is under way.
    void SetIdleCursor(MMCursor* cursor);
    MMCursor* DragCursor() const { return fDragCursor; }
    MMCursor* IdleCursor() const { return fIdleCursor; }
    bool IsDragging() const { return fDragging; }

    // A press starts the drag (press callback); a move with the button held
    // drags (drag callback); anything else ends it (release callback).
    // Always true: the point is over the target wherever the mouse goes.
    bool TrackMove(const MMStageEvent& event) override;
    // The tracking ended without a release (the mouse was taken away): a
    // drag under way ends with the release callback and the last event.
    void EndTracking() override;

private:
    // Back to the idle cursor when a drag cursor was shown; release callback.
    void EndDrag(const MMStageEvent& event);

    UUOwned<MouseEventCallback> fPressCallback;
    UUOwned<MouseEventCallback> fDragCallback;
    UUOwned<MouseEventCallback> fReleaseCallback;
    MMStageEvent fLastEvent;
    bool fDragging = false;
    MMCursor* fIdleCursor; // not owned
    MMCursor* fDragCursor = nullptr; // not owned
};
