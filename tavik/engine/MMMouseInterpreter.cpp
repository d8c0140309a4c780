/*
 * Keeps one file-level pointer to the interpreter that has the mouse and passes cursor changes to
 * the cursor manager as it moves. SetCurrent makes the switch, HandleEvent turns a button release
 * into Fire, and the destructor clears the pointer so that it cannot dangle.
 */
#include "tavik/engine/MMMouseInterpreter.h"

#include "tavik/engine/MMCursorManager.h"
#include "tavik/engine/MMFocusManager.h"

namespace tavik {

namespace {
MMMouseInterpreter* gCurrent = nullptr;
}

MMMouseInterpreter::MMMouseInterpreter(UUOwned<MMCommand> command, MMCursorHandle* cursor)
    : fCommand(command), fCursor(cursor) {
    if (fCursor == nullptr) {
        if (MMCursorManager* manager = MMCursorManager::Global()) {
            fCursor = manager->Current();
        }
    }
}

MMMouseInterpreter::~MMMouseInterpreter() {
    if (gCurrent == this) {
        MouseLeft();
        gCurrent = nullptr;
        if (MMCursorManager* manager = MMCursorManager::Global()) {
            manager->ShowCurrent();
        }
    }
}

void MMMouseInterpreter::ShowCursor() {
    if (MMCursorManager* manager = MMCursorManager::Global()) {
        manager->SetCursor(fCursor);
    }
}

bool MMMouseInterpreter::HandleEvent(const MMMouseEvent& event) {
    // A release fires even while another button stays down: flags 0x05 fire the command and still
    // return true, which keeps the mouse.
    if ((event.flags & kMouseWentUp) != 0) {
        Fire();
    }
    return (event.flags & kMouseDown) != 0;
}

void MMMouseInterpreter::MouseLeft() {}

void MMMouseInterpreter::Fire() {
    if (fCommand.IsSet()) {
        FireCommand(*fCommand);
    }
}

void MMMouseInterpreter::SetCursor(MMCursorHandle* cursor) {
    fCursor = cursor;
    // Without the mouse the new handle just waits for the next ShowCursor.
    if (gCurrent == this) {
        ShowCursor();
    }
}

void MMMouseInterpreter::SetCurrent(MMMouseInterpreter* interpreter) {
    if (interpreter == gCurrent) {
        return;
    }
    MMMouseInterpreter* old = gCurrent;
    // Replaced before MouseLeft runs, so an override that calls Current() already sees the new
    // interpreter.
    gCurrent = interpreter;
    if (old != nullptr) {
        old->MouseLeft();
    }
    if (interpreter != nullptr) {
        interpreter->ShowCursor();
    } else if (MMCursorManager* manager = MMCursorManager::Global()) {
        manager->SetCursor(manager->ArrowHandle());
    }
}

MMMouseInterpreter* MMMouseInterpreter::Current() { return gCurrent; }

} // namespace tavik
