/*
 * Turns mouse events that the stage hands to its current interpreter into posted commands, cursor
 * requests and highlighting. The stage drives the calls: MouseEntered, then HandleEvent for the
 * events, then MouseLeft, and the answer of HandleEvent decides whether the mouse is kept.
 * Single-event kinds act at once and answer false. Modal kinds carry fTracking from an accepted
 * press to the release, asking TrackMove, and through it IsOver, whether the release should act.
 * Both routes end in Act, which posts the owned command if there is one.
 */
#include "engine/MMMouseInterpreter.h"

#include "engine/MMCursor.h"
#include "engine/MMStage.h"
#include "engine/MMVisual.h"

namespace {

MMStageCursors* CursorsOf(MMStage* stage) {
    return stage ? stage->CursorState() : nullptr;
}

void PostIfSet(const UUOwned<MMCommand>& command) {
    if (command.IsSet()) command->Post();
}

} // namespace

// --- MMMouseInterpreter ------------------------------------------------------------

MMMouseInterpreter::MMMouseInterpreter(MMStage* stage) : fStage(stage) {}

MMMouseInterpreter::~MMMouseInterpreter() {
    // The kinds' parts are gone by now, so the MouseLeft that the stage calls
    // here is the base's and touches nothing of them.
    if (IsCurrent()) fStage->SetMouseInterpreter(nullptr, nullptr);
}

// The stage check comes first, so callers that go on to use fStage after a true answer need no
// null check of their own.
bool MMMouseInterpreter::IsCurrent() const {
    return fStage && fStage->MouseInterpreter() == this;
}

void MMMouseInterpreter::MouseEntered() {
    if (MMStageCursors* cursors = CursorsOf(fStage)) cursors->SetCursor(fCursor);
}

void MMMouseInterpreter::MouseLeft() {}

// --- MMStandardMouseInterpreter ---------------------------------------------------------

MMStandardMouseInterpreter::MMStandardMouseInterpreter(MMStage* stage, UUOwned<MMCommand> command, MMCursor* cursor)
    : MMMouseInterpreter(stage), fCommand(command) {
    // With neither a cursor given nor a cursor state to ask for the arrow, fCursor stays null.
    if (cursor) {
        SetCursor(cursor);
    } else if (MMStageCursors* cursors = CursorsOf(stage)) {
        SetCursor(cursors->ArrowCursor());
    }
}

MMStandardMouseInterpreter::~MMStandardMouseInterpreter() = default;

// Bits outside the mask are ignored: with the default mask and value, a press passes whatever
// other flags come with it, while a plain move or release fails.
bool MMStandardMouseInterpreter::Accepts(const MMStageEvent& event) const {
    return (event.MouseFlags() & fAcceptMask) == fAcceptValue;
}

void MMStandardMouseInterpreter::Act() {
    PostIfSet(fCommand);
}

void MMStandardMouseInterpreter::SetCursor(MMCursor* cursor) {
    if (cursor == fCursor) return;
    fCursor = cursor;
    // An interpreter that is not current only stores the cursor; MouseEntered requests it later.
    // Requesting it here would change the cursor while another interpreter has the mouse.
    if (IsCurrent()) {
        if (MMStageCursors* cursors = CursorsOf(fStage)) cursors->SetCursor(fCursor);
    }
}

// Unlike in the base destructor, the object is still whole here, so the kind's own MouseLeft runs
// and can end a tracking or remove a highlight.
void MMStandardMouseInterpreter::ReleaseMouse() {
    if (IsCurrent()) fStage->SetMouseInterpreter(nullptr, nullptr);
}

void MMStandardMouseInterpreter::SetClickCommand(UUOwned<MMCommand> command) {
    fCommand = command;
}

// --- MMSingleEventInterpreter -------------------------------------------------------------

MMSingleEventInterpreter::MMSingleEventInterpreter(MMStage* stage)
    : MMStandardMouseInterpreter(stage, UUOwned<MMCommand>(), nullptr) {}

MMSingleEventInterpreter::MMSingleEventInterpreter(MMStage* stage, UUOwned<MMCommand> command, MMCursor* cursor)
    : MMStandardMouseInterpreter(stage, command, cursor) {}

bool MMSingleEventInterpreter::HandleEvent(const MMStageEvent& event) {
    if (Accepts(event)) Act();
    return false;
}

// --- MMTrackActivationInterpreter -----------------------------------------------------------

MMTrackActivationInterpreter::MMTrackActivationInterpreter(MMStage* stage, UUOwned<MMCommand> command,
                                                           MMCursor* cursor)
    : MMSingleEventInterpreter(stage, command, cursor) {}

void MMTrackActivationInterpreter::MouseEntered() {
    MMSingleEventInterpreter::MouseEntered();
    PostIfSet(fEnterCommand);
}

// The leave command is posted on every loss of the mouse, including ReleaseMouse, not just when
// the pointer moves off the visual.
void MMTrackActivationInterpreter::MouseLeft() {
    PostIfSet(fLeaveCommand);
    MMSingleEventInterpreter::MouseLeft();
}

// --- MMHighlightInterpreter --------------------------------------------------------------------

MMHighlightInterpreter::MMHighlightInterpreter(MMStage* stage, UUOwned<MMCommand> command,
                                               MMHighlightable* highlightable, MMCursor* cursor)
    : MMSingleEventInterpreter(stage, command, cursor), fHighlightable(highlightable) {}

void MMHighlightInterpreter::MouseEntered() {
    MMSingleEventInterpreter::MouseEntered();
    if (fHighlightable) fHighlightable->Highlight();
}

void MMHighlightInterpreter::MouseLeft() {
    if (fHighlightable) fHighlightable->Unhighlight();
    MMSingleEventInterpreter::MouseLeft();
}

// --- MMModalInterpreter ----------------------------------------------------------------------------

MMModalInterpreter::MMModalInterpreter(MMStage* stage)
    : MMStandardMouseInterpreter(stage, UUOwned<MMCommand>(), nullptr) {}

MMModalInterpreter::MMModalInterpreter(MMStage* stage, UUOwned<MMCommand> command, MMCursor* cursor)
    : MMStandardMouseInterpreter(stage, command, cursor) {}

bool MMModalInterpreter::HandleEvent(const MMStageEvent& event) {
    const int32_t flags = event.MouseFlags();
    // A press (a double click is one too) that passes the filter starts the
    // tracking, or goes on with it.
    if ((flags & MMStageEvent::kButtonPressed) != 0 && Accepts(event)) {
        // Shows the pressed state at once, without waiting for a move. The answer is not used:
        // tracking starts even when the point is not over the target.
        TrackMove(event);
        fTracking = true;
        return true;
    }
    // Without an accepted press first, a drag or release that began elsewhere does nothing here
    // and does not keep the mouse.
    if (!fTracking) return false;
    // Tested before the release: with two buttons down, letting go of one still reports a held
    // button, so it counts as a move and tracking goes on.
    if ((flags & MMStageEvent::kButtonHeld) != 0) {
        TrackMove(event);
        return true;
    }
    // All buttons are up: a release over the target acts.
    if ((flags & MMStageEvent::kButtonReleased) != 0 && TrackMove(event)) Act();
    // Reached also when no button is held and no release is reported; tracking then ends without
    // Act.
    EndTracking();
    fTracking = false;
    return false;
}

void MMModalInterpreter::MouseLeft() {
    // After a normal release fTracking is already false, so EndTracking is not called a second
    // time when the mouse later leaves.
    if (fTracking) {
        EndTracking();
        fTracking = false;
    }
    MMStandardMouseInterpreter::MouseLeft();
}

// --- MMHighlightModalInterpreter ---------------------------------------------------------------------

MMHighlightModalInterpreter::MMHighlightModalInterpreter(MMStage* stage, UUOwned<MMCommand> command,
                                                         MMHighlightable* highlightable, MMCursor* cursor)
    : MMModalInterpreter(stage, command, cursor), fHighlightable(highlightable) {}

bool MMHighlightModalInterpreter::TrackMove(const MMStageEvent& event) {
    const UUPoint point = UUPoint::UUPointBaseFromPOINT(event.fPoint);
    const bool over = IsOver(point);
    if (fHighlightable) fHighlightable->SetHighlight(over ? 1 : 0);
    return IsOver(point);
}

void MMHighlightModalInterpreter::EndTracking() {
    if (fHighlightable) fHighlightable->Unhighlight();
}

// --- MMPushButtonInterpreter ----------------------------------------------------------------------------

MMPushButtonInterpreter::MMPushButtonInterpreter(MMStage* stage, UUOwned<MMCommand> command, MMVisual* visual,
                                                 MMCursor* cursor)
    : MMHighlightModalInterpreter(stage, command, dynamic_cast<MMHighlightable*>(visual), cursor), fTarget(visual) {}

MMPushButtonInterpreter::MMPushButtonInterpreter(MMStage* stage, MMVisual* visual)
    : MMPushButtonInterpreter(stage, UUOwned<MMCommand>(), visual, nullptr) {}

// Without a target the answer is false, so a release never posts the command.
bool MMPushButtonInterpreter::IsOver(const UUPoint& point) {
    return fTarget && fTarget->HitTest(point.fX, point.fY);
}
