/*
 * Keeps the requested cursor apart from the shown one: SetCursor and the wait count settle what
 * should show, and ShowCursor swaps and applies it. Track ties the cursors in those two roles back
 * to the state, so that deleting one reaches Forget through ~MMCursor. A picture cursor joins in
 * through its Show and Hide, which set a flag; Update combines that flag with the stage's last
 * mouse event to place or hide the visual.
 */
#include "engine/MMCursor.h"

#include "engine/MMEnclosure.h"
#include "engine/MMStage.h"
#include "foundation/AFCallback.h"
#include "foundation/AFCursorSet.h"
#include "foundation/ALAllocator.h"

namespace {

// Without a cursor set the result is null, which ShowCursor skips when it applies a cursor.
AFCursor* ApplicationCursor(AFCursor* (AFCursorSet::*which)() const) {
    AFCursorSet* set = AFCursorSet::TheCursorSet();
    return set ? (set->*which)() : nullptr;
}

} // namespace

// --- MMCursor ------------------------------------------------------------------------

MMCursor::MMCursor(AFCursor* cursorHandle) : fCursorHandle(cursorHandle) {}

// Derived destructors have already run here, so a virtual Hide would no longer reach the derived
// class; Forget therefore clears the shown cursor without calling it.
MMCursor::~MMCursor() {
    if (fCursorState) fCursorState->Forget(this);
}

void MMCursor::Show() {}

void MMCursor::Hide() {}

// --- MMOwningCursor ------------------------------------------------------------------------

MMOwningCursor::MMOwningCursor(UUOwned<AFCursor> cursor) : MMCursor(cursor.Get()), fOwnedCursor(cursor) {}

// The state forgets this cursor (in ~MMCursor) before the application cursor
// goes, but nothing applies it in between.
MMOwningCursor::~MMOwningCursor() = default;

// --- MMStageCursors ------------------------------------------------------------------------

MMStageCursors::MMStageCursors(MMStage* stage) : fStage(stage) {
    fArrow.Set(new (ALObjectAllocator, 1) MMCursor(ApplicationCursor(&AFCursorSet::ArrowCursor)));
    fText.Set(new (ALObjectAllocator, 1) MMCursor(ApplicationCursor(&AFCursorSet::TextCursor)));
    fWait.Set(new (ALObjectAllocator, 1) MMCursor(ApplicationCursor(&AFCursorSet::WaitCursor)));
    fNone.Set(new (ALObjectAllocator, 1) MMCursor(ApplicationCursor(&AFCursorSet::NoCursor)));
    SetCursor(fArrow.Get());
}

MMStageCursors::~MMStageCursors() {
    // SetCursorHandle may have given the arrow an application cursor that it does not own.
    if (fArrow.IsSet()) fArrow->SetCursorHandle(ApplicationCursor(&AFCursorSet::ArrowCursor));
    Refresh();
    SetCursor(fArrow.Get());
    while (fWaitCount > 0) EndWait();
    Refresh();
    MMCursor* requested = fRequested;
    MMCursor* shown = fShown;
    // Both fields must be null before Track runs, or it would set the back pointers again instead
    // of clearing them. Cleared pointers keep the Resets below from calling Forget, and a cursor
    // that outlives this state from reaching it later.
    fRequested = nullptr;
    fShown = nullptr;
    Track(requested);
    Track(shown);
    fArrow.Reset();
    fText.Reset();
    fWait.Reset();
    fNone.Reset();
}

void MMStageCursors::Track(MMCursor* previous) {
    if (fRequested) fRequested->fCursorState = this;
    if (fShown) fShown->fCursorState = this;
    // A cursor can hold both roles, so losing one is not enough to cut the link. When the request
    // goes from A to B outside a wait, A is still shown at the first Track and keeps its pointer;
    // ShowCursor's Track then clears it.
    if (previous && previous != fRequested && previous != fShown && previous->fCursorState == this) {
        previous->fCursorState = nullptr;
    }
}

void MMStageCursors::SetCursor(MMCursor* cursor) {
    if (cursor == fRequested) return;
    MMCursor* previous = fRequested;
    fRequested = cursor;
    Track(previous);
    if (fWaitCount == 0) ShowCursor(fRequested);
}

void MMStageCursors::Refresh() {
    ShowCursor(fWaitCount > 0 ? fWait.Get() : fRequested);
}

void MMStageCursors::BeginWait() {
    if (fWaitCount == 0) ShowCursor(fWait.Get());
    ++fWaitCount;
}

void MMStageCursors::EndWait() {
    // An end without a begin would leave the count below zero, and the next
    // wait would then never show.
    if (fWaitCount <= 0) return;
    // Two nested waits count 2, 1, 0: the first end leaves the wait cursor up, the second shows
    // the latest request, even one made during the wait.
    --fWaitCount;
    if (fWaitCount == 0) ShowCursor(fRequested);
}

void MMStageCursors::ShowCursor(MMCursor* cursor) {
    if (cursor != fShown) {
        MMCursor* previous = fShown;
        if (previous) previous->Hide();
        fShown = cursor;
        Track(previous);
        if (cursor) cursor->Show();
    }
    // Outside the test above, so that Refresh applies the cursor again even when the shown one has
    // not changed.
    if (cursor && cursor->CursorHandle()) cursor->CursorHandle()->Apply();
}

void MMStageCursors::Forget(MMCursor* cursor) {
    cursor->fCursorState = nullptr;
    const bool wasShown = fShown == cursor;
    if (wasShown) fShown = nullptr;
    if (fRequested == cursor) {
        // The arrow stands in for a request that went away (a standard
        // cursor itself goes only when the state is being deleted).
        fRequested = cursor == fArrow.Get() ? nullptr : fArrow.Get();
        Track(nullptr);
        // During a wait only the stored request changes, and the arrow appears when the last wait
        // ends.
        if (wasShown && fWaitCount == 0) ShowCursor(fRequested);
    }
}

// --- MMPictureCursorVisual ---------------------------------------------------------------------

MMPictureCursorVisual::MMPictureCursorVisual(const MMPictureHandle& picture, int32_t layer)
    : MMPictureVisual(UUPoint(0, 0), picture, layer) {}

bool MMPictureCursorVisual::HitTest(int32_t, int32_t) const {
    return false;
}

MMVisual* MMPictureCursorVisual::FindHit(int32_t, int32_t) {
    return nullptr;
}

// --- MMPictureCursor ---------------------------------------------------------------------------------

MMPictureCursor::MMPictureCursor(MMStage* stage, const MMPictureHandle& picture, const UUDelta& offset,
                                 int32_t layer)
    : MMCursor(ApplicationCursor(&AFCursorSet::NoCursor)), fStage(stage),
      fVisual(new (ALObjectAllocator, 1) MMPictureCursorVisual(picture, layer)), fOffset(offset),
      fMouseEvents(stage ? stage->LastMouseEvent().Stuff() : nullptr) {
    Attach();
}

MMPictureCursor::MMPictureCursor(MMStage* stage, UUOwned<MMVisual> visual, const UUDelta& offset)
    : MMCursor(ApplicationCursor(&AFCursorSet::NoCursor)), fStage(stage), fVisual(visual), fOffset(offset),
      fMouseEvents(stage ? stage->LastMouseEvent().Stuff() : nullptr) {
    Attach();
}

void MMPictureCursor::Attach() {
    if (fVisual.IsSet()) {
        // Hidden before it joins the enclosure, so it does not appear at its initial position.
        fVisual->Hide();
        if (MMTopEnclosure* top = fStage ? fStage->TopEnclosure() : nullptr) top->AddVisual(fVisual.Get());
    }
    fMouseEvents.SetCallback(MakeClassCallback(this, &MMPictureCursor::Update));
}

MMPictureCursor::~MMPictureCursor() {
    if (fVisual.IsSet() && fVisual->Enclosure()) fVisual->Enclosure()->RemoveVisual(fVisual.Get());
    // The callback points at this object, so it goes before the handle changes what it shares and
    // before the visual is deleted.
    fMouseEvents.SetCallback(UUOwned<AFCallback>());
    const MMSharedStuffHandle<MMStageEvent> none(nullptr);
    fMouseEvents.Share(none);
    fVisual.Reset();
}

void MMPictureCursor::Show() {
    fActive = true;
    Update();
}

void MMPictureCursor::Hide() {
    fActive = false;
    Update();
}

void MMPictureCursor::Update() {
    if (!fVisual.IsSet()) return;
    const MMStageEvent* last = fMouseEvents.Payload();
    if (fActive && last && last->fKind == MMStageEvent::kMouse) {
        // Moved before it is shown, so it does not appear at its old place. A mouse point of (200,
        // 150) with an offset of (-8, -8) gives (192, 142).
        fVisual->SetPosition(UUPoint::UUPointBaseFromPOINT(last->fPoint) + fOffset);
        fVisual->Show();
    } else {
        fVisual->Hide();
    }
}
