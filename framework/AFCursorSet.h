#pragma once
// AFCursorSet: the application's four standard mouse cursors (arrow, text,
// wait and none), which the application creates and loads in its Init and
// deletes in its Exit, and from which the stage builds its own cursors.
//
// FIXME: the platform layer offers no mouse cursors yet, so this set holds no
// cursor: Load only answers true. The cursors themselves (AFCursor, the four
// owned entries and their loading with AFE_BAD_CURSOR on failure) come with
// the platform's cursor support.
//
// Threads: created, loaded and deleted on the UI thread by the application,
// which owns it.

class AFCursorSet {
public:
    AFCursorSet() = default;
    virtual ~AFCursorSet() = default;
    AFCursorSet(const AFCursorSet&) = delete;
    AFCursorSet& operator=(const AFCursorSet&) = delete;

    // Loads the standard cursors and makes the arrow the current one; false
    // (with the pending error recorded) when one of them cannot be loaded.
    // With no cursors to load it always succeeds.
    bool Load();
};
