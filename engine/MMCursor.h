#pragma once
// The stage's cursors: which cursor the stage shows and the cursors it can
// show.
//
//   MMCursor              a cursor: the application cursor (AFCursor) made
//                         current while it is shown, and Show/Hide hooks
//   MMOwningCursor        a cursor that owns its application cursor
//   MMStageCursors        the stage's cursor state: the cursor requested by
//                         the interpreter under the mouse, the wait cursor
//                         while waits are in progress (they nest), and the
//                         four standard cursors (arrow, text, wait, none)
//   MMPictureCursor       a picture that follows the mouse inside the stage
//                         while the system pointer is hidden
//   MMPictureCursorVisual the picture cursor's visual: never hit
//
// Which cursor is on screen: the current interpreter requests its cursor
// when the mouse enters it (the arrow when no interpreter is under the
// mouse); during waits the wait cursor shows while the request stays stored;
// on every cursor request of the control window (Refresh) the right one is
// applied again.
//
// Threads: the stage's cursor state is made and deleted with the stage on
// the UI thread; everything else runs on the stage thread. Applying a cursor
// sets the calling thread's cursor (platform/Cursor.h), so the stage thread's
// cursor shows over the stage's control window.
//
// Ownership: the stage owns its cursor state, which owns the four standard
// cursors. Other cursors belong to whoever made them (an interpreter only
// points at its cursor). A cursor deleted while the state requests or shows
// it is forgotten by the state first (the arrow is requested instead), so the
// state never keeps a deleted cursor. An MMCursor does not own its
// application cursor (MMOwningCursor does). A picture cursor owns its visual
// and keeps it in the stage's top enclosure.

#include "engine/MMPictureHandle.h"
#include "engine/MMStageEvent.h"
#include "engine/MMVisual.h"
#include "engine/UUBox.h"
#include "foundation/MMSharedStuff.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class AFCursor;
class MMStage;
class MMStageCursors;

class MMCursor {
public:
    // The application cursor made current when this cursor shows (null:
    // none is applied).
    explicit MMCursor(AFCursor* cursorHandle);
    // Forgotten by the cursor state that requests or shows it.
    virtual ~MMCursor();
    MMCursor(const MMCursor&) = delete;
    MMCursor& operator=(const MMCursor&) = delete;

    // It became the shown cursor; nothing here.
    virtual void Show();
    // Another cursor replaced it; nothing here.
    virtual void Hide();

    AFCursor* CursorHandle() const { return fCursorHandle; }
    void SetCursorHandle(AFCursor* cursorHandle) { fCursorHandle = cursorHandle; }

private:
    friend class MMStageCursors;

    AFCursor* fCursorHandle;                 // not owned
    MMStageCursors* fCursorState = nullptr;  // the state requesting or showing it
};

// A cursor that owns its application cursor and deletes it with itself.
class MMOwningCursor : public MMCursor {
public:
    explicit MMOwningCursor(UUOwned<AFCursor> cursor);
    ~MMOwningCursor() override;

private:
    UUOwned<AFCursor> fOwnedCursor;
};

class MMStageCursors {
public:
    // Builds the four standard cursors on the application's cursor set
    // (AFCursorSet::TheCursorSet; without one their application cursors are
    // none) and requests the arrow.
    explicit MMStageCursors(MMStage* stage);
    // Puts the application's arrow back into the arrow cursor and refreshes,
    // requests the arrow, ends every outstanding wait, refreshes, forgets the
    // shown and requested cursors and deletes the standard cursors.
    ~MMStageCursors();
    MMStageCursors(const MMStageCursors&) = delete;
    MMStageCursors& operator=(const MMStageCursors&) = delete;

    // When it differs from the requested cursor: it becomes the request and,
    // unless a wait is in progress, is shown.
    void SetCursor(MMCursor* cursor);
    // Shows the wait cursor while waits are in progress, else the request.
    // The control window calls it on every cursor request.
    void Refresh();
    // The first wait shows the wait cursor; waits nest.
    void BeginWait();
    // The last wait ending shows the request again. An EndWait without a
    // wait in progress does nothing.
    void EndWait();
    // When it is not the shown cursor: the shown one gets Hide, this one
    // becomes the shown one and gets Show. In every case its application
    // cursor is made current.
    void ShowCursor(MMCursor* cursor);

    // The requested cursor.
    MMCursor* Current() const { return fRequested; }
    MMCursor* Shown() const { return fShown; }
    int32_t WaitCount() const { return fWaitCount; }
    // A wait is in progress.
    bool IsWaiting() const { return fWaitCount > 0; }
    MMCursor* ArrowCursor() const { return fArrow.Get(); }
    MMCursor* TextCursor() const { return fText.Get(); }
    MMCursor* WaitCursor() const { return fWait.Get(); }
    MMCursor* NoCursor() const { return fNone.Get(); }
    MMStage* Stage() const { return fStage; }

private:
    friend class MMCursor;

    // The cursor is being deleted: it stops being shown (without Hide) and
    // requested (the arrow is requested and shown instead).
    void Forget(MMCursor* cursor);
    // Keeps each cursor's back pointer in line with requested and shown.
    void Track(MMCursor* previous);

    int16_t fWaitCount = 0;
    MMCursor* fRequested = nullptr;
    MMCursor* fShown = nullptr;
    UUOwned<MMCursor> fArrow;
    UUOwned<MMCursor> fText;
    UUOwned<MMCursor> fWait;
    UUOwned<MMCursor> fNone;
    MMStage* fStage; // not owned
};

// The picture visual of a picture cursor: at (0, 0) until the mouse moves
// it, and never hit, so what lies under the picture keeps reacting.
class MMPictureCursorVisual : public MMPictureVisual {
public:
    MMPictureCursorVisual(const MMPictureHandle& picture, int32_t layer);

    bool HitTest(int32_t x, int32_t y) const override;
    MMVisual* FindHit(int32_t x, int32_t y) override;
};

// A picture that follows the mouse inside the stage. Its application cursor
// is the none cursor, so the system pointer is hidden while it shows. It
// follows the stage's last mouse event: each mouse event places the picture
// at the point plus the offset and shows it; the mouse leaving the stage
// hides it; while another cursor is shown it stays hidden.
class MMPictureCursor : public MMCursor {
public:
    // A new picture cursor visual (picture, layer), hidden, in the stage's
    // top enclosure.
    MMPictureCursor(MMStage* stage, const MMPictureHandle& picture, const UUDelta& offset, int32_t layer);
    // The given visual, hidden, in the stage's top enclosure.
    MMPictureCursor(MMStage* stage, UUOwned<MMVisual> visual, const UUDelta& offset);
    // Takes the visual out of the top enclosure, leaves the last mouse event
    // and deletes the visual.
    ~MMPictureCursor() override;

    // Active, then Update.
    void Show() override;
    // Not active, then Update.
    void Hide() override;
    // Places and shows, or hides, the visual after the stage's last mouse
    // event (called back on every change of it).
    void Update();

    MMVisual* Visual() const { return fVisual.Get(); }
    UUDelta Offset() const { return fOffset; }
    bool IsActive() const { return fActive; }

private:
    // Hides the visual, adds it to the top enclosure and follows the last
    // mouse event.
    void Attach();

    MMStage* fStage; // not owned
    UUOwned<MMVisual> fVisual;
    UUDelta fOffset;
    bool fActive = false;
    MMSharedStuffHandle<MMStageEvent> fMouseEvents{nullptr};
};
