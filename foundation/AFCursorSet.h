#pragma once
// The application's mouse cursors.
//
// AFCursor: one cursor of the application: a system shape, a cursor from the
// program's cursor resources (static or animated) or from an animated-cursor
// file in the program's folder, or the none cursor that hides the mouse
// pointer. A load that fails records AFE_BAD_CURSOR with the system error
// number as the pending error (foundation/AFErrorState.h) and answers false.
//
// AFCursorSet: the application's four standard cursors (arrow, text, wait
// and none). The application creates and loads it in its Init and deletes it
// in its Exit; the stage's cursor state builds its standard cursors from it
// (engine/MMCursor.h), which it finds through TheCursorSet.
//
// These live below the engine because the engine's cursors apply them.
//
// Threads: the application makes, loads and deletes its set on the UI
// thread, before any stage exists and after the last one is gone. A loaded
// cursor is then only read: Apply may be called from any thread and sets the
// calling thread's cursor (platform/Cursor.h). Ownership: the set owns its
// four cursors; a cursor owns its shape (shared with the platform layer while
// a window shows it).

#include "foundation/UUOwned.h"
#include "platform/Cursor.h"

#include <cstdint>

class AFCursor {
public:
    // Not loaded: no shape.
    AFCursor() = default;
    AFCursor(const AFCursor&) = delete;
    AFCursor& operator=(const AFCursor&) = delete;

    // The cursor of that number: from the program's animated cursor resource
    // when there is one (when its data is refused, from the file
    // "CUR<id>.ANI" in the program's folder instead), else from the
    // program's static cursor resource of that number.
    bool LoadAnimated(int32_t id);
    // A system shape.
    bool LoadSystem(plat::SystemCursor name);
    // The program's static cursor resource of that number.
    bool LoadFromModule(uint16_t name);
    // No shape, loaded: applying it hides the mouse pointer. Always true.
    bool SetNone();
    // Makes this the calling thread's cursor. The none cursor hides the
    // pointer; a cursor that never loaded shows the system arrow, so a
    // failed load never leaves the user without a pointer.
    void Apply() const;

    bool IsLoaded() const { return fLoaded != 0; }
    // The shape; null for the none cursor and before a load.
    const plat::CursorRef& Handle() const { return fCursorHandle; }

private:
    // Keeps a loaded shape (true), or records AFE_BAD_CURSOR (false).
    bool Take(plat::CursorLoad load);

    int32_t fLoaded = 0;
    plat::CursorRef fCursorHandle;
};

class AFCursorSet {
public:
    // Four empty owners; becomes the application's set (TheCursorSet).
    AFCursorSet();
    // Deletes the four cursors; stops being the application's set.
    ~AFCursorSet();
    AFCursorSet(const AFCursorSet&) = delete;
    AFCursorSet& operator=(const AFCursorSet&) = delete;

    // Puts a new cursor into each owner (deleting earlier ones) and loads
    // them in order, stopping at the first failure: the system arrow, I-beam
    // and wait shapes, then the none cursor. On a failure records a failure
    // without error (the cursor's own error is pending already) and answers
    // false; else applies the arrow and answers true.
    bool Load();

    AFCursor* ArrowCursor() const { return fArrow.Get(); }
    AFCursor* TextCursor() const { return fText.Get(); }
    AFCursor* WaitCursor() const { return fWait.Get(); }
    AFCursor* NoCursor() const { return fNone.Get(); }

    // The application's set: the one made last, while it exists; null
    // before one is made and after it is deleted.
    static AFCursorSet* TheCursorSet();

private:
    UUOwned<AFCursor> fArrow;
    UUOwned<AFCursor> fText;
    UUOwned<AFCursor> fWait;
    UUOwned<AFCursor> fNone;
};
