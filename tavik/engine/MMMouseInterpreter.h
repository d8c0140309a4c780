#pragma once
// First-generation mouse input: the event handed to interpreters, and
// MMMouseInterpreter, the object under the mouse that gets every sample
// (repeated ones too) while the mouse is over its visual or held by it.
//
// Event flags: 0x01 a button is down, 0x02 a button went down since the last
// sample, 0x04 a button went up since the last sample, 0x10 the right button
// is down, 0x20 Shift, 0x40 Ctrl.
//
// Threads: the main loop's thread. Ownership: an interpreter owns its
// command; the cursor handle is not owned.

#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"

#include <cstdint>

namespace tavik {

class MMCursorHandle;

inline constexpr int16_t kMouseDown = 0x01;
inline constexpr int16_t kMouseWentDown = 0x02;
inline constexpr int16_t kMouseWentUp = 0x04;
inline constexpr int16_t kMouseRight = 0x10;
inline constexpr int16_t kMouseShiftDown = 0x20;
inline constexpr int16_t kMouseCtrlDown = 0x40;

struct MMMouseEvent {
    int16_t x = -1;
    int16_t y = -1;
    int16_t flags = 0;
};

class MMMouseInterpreter {
public:
    // A null cursor handle means the cursor manager's current one.
    MMMouseInterpreter(UUOwned<MMCommand> command, MMCursorHandle* cursor);
    // When it holds the mouse it gets MouseLeft and stops being current (the
    // cursor manager shows its current cursor again).
    virtual ~MMMouseInterpreter();
    MMMouseInterpreter(const MMMouseInterpreter&) = delete;
    MMMouseInterpreter& operator=(const MMMouseInterpreter&) = delete;

    // Shows the interpreter's cursor (on mouse entry).
    virtual void ShowCursor();
    // True keeps the mouse.
    virtual bool HandleEvent(const MMMouseEvent& event);
    virtual void MouseLeft();
    // Fires the command, when there is one.
    virtual void Fire();

    void SetCursor(MMCursorHandle* cursor);
    MMCommand* Command() const { return fCommand.Get(); }

    // The interpreter under the mouse: a different one makes the old one
    // leave and shows the new one's cursor (the arrow when none).
    static void SetCurrent(MMMouseInterpreter* interpreter);
    static MMMouseInterpreter* Current();

private:
    UUOwned<MMCommand> fCommand;
    MMCursorHandle* fCursor;
};

// Takes nothing and keeps nothing.
class MMDummyMouseInterpreter : public MMMouseInterpreter {
public:
    MMDummyMouseInterpreter() : MMMouseInterpreter(UUOwned<MMCommand>(), nullptr) {}
    bool HandleEvent(const MMMouseEvent&) override { return false; }
};

} // namespace tavik
