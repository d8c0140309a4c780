/*
 * Sorts the flags of each tracked mouse event into press, drag and release callbacks, with
 * fDragging as the state that tells a first press from what follows it. TrackMove keeps a copy of
 * each event, so that EndTracking can close a drag that got no release. EndDrag is the common end
 * of both paths. The same flag decides whether a newly set cursor is shown at once or only stored.
 */
#include "project/DragInterpreter.h"

#include "engine/MMCursor.h"
#include "engine/MMStage.h"

namespace {

// The cursor to show for a wanted one: the stage's arrow stands in for none.
MMCursor* Shown(MMStage* stage, MMCursor* wanted) {
    if (wanted != nullptr) return wanted;
    MMStageCursors* cursors = stage != nullptr ? stage->CursorState() : nullptr;
    return cursors != nullptr ? cursors->ArrowCursor() : nullptr;
}

void RunIfSet(const UUOwned<MouseEventCallback>& callback, const MMStageEvent& event) {
    if (callback.IsSet()) callback->Call(event);
}

} // namespace

DragInterpreter::DragInterpreter(MMStage* stage, MMCursor* idleCursor)
    : MMModalInterpreter(stage, UUOwned<MMCommand>(), idleCursor), fIdleCursor(idleCursor) {}

void DragInterpreter::SetCursor(MMCursor* cursor) {
    fDragCursor = cursor;
    if (fDragging) MMStandardMouseInterpreter::SetCursor(Shown(fStage, fDragCursor));
}

void DragInterpreter::SetIdleCursor(MMCursor* cursor) {
    fIdleCursor = cursor;
    if (!fDragging) MMStandardMouseInterpreter::SetCursor(Shown(fStage, fIdleCursor));
}

bool DragInterpreter::TrackMove(const MMStageEvent& event) {
    const int32_t flags = event.MouseFlags();
    fLastEvent = event;
    if ((flags & MMStageEvent::kButtonPressed) != 0 && !fDragging) {
        fDragging = true;
        if (fDragCursor != nullptr) MMStandardMouseInterpreter::SetCursor(fDragCursor);
        RunIfSet(fPressCallback, event);
    } else if ((flags & MMStageEvent::kButtonHeld) != 0) {
        RunIfSet(fDragCallback, event);
    } else {
        EndDrag(event);
    }
    return true;
}

void DragInterpreter::EndTracking() {
    if (fDragging) EndDrag(fLastEvent);
}

void DragInterpreter::EndDrag(const MMStageEvent& event) {
    // The flag is cleared before the callback runs, so a release callback that asks IsDragging, or
    // sets the idle cursor, finds the drag already over.
    fDragging = false;
    if (fDragCursor != nullptr) MMStandardMouseInterpreter::SetCursor(Shown(fStage, fIdleCursor));
    RunIfSet(fReleaseCallback, event);
}
