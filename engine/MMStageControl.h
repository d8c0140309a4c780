#pragma once
// MMStageControl: the stage's one child window, through which the stage sees
// the user. It turns the mouse, key, timer and paint messages of its window
// into stage events (MMStageEvent) queued on the stage, forwards the
// framework's activation and focus broadcasts to the stage, routes bound
// command identifiers into the stage's input queue and answers the quit
// request of the stage window's destructor.
//
// Also here, the two sides the control talks to:
// - MMStageInputSink: what the control (and the stage window) calls on the
//   stage. MMStage (engine/MMStage.h) implements it; the control's tests
//   give a recording fake.
// - MMStageControlHost: what the control needs of the stage window (its
//   handle, and being told which control it has). The stage window derives
//   from it through MMStageHost (engine/MMStage.h), which adds what the
//   stage itself needs of the window.
//
// Threads: the stage thread makes the control (so its window, its messages,
// its timer and the capture it takes belong to that thread) and deletes it.
// HandlePrivate runs on the UI thread (commands routed by the stage window);
// it touches only the stage's command lookup and input queue, which the stage
// guards. FlushInput runs on the stage thread.
//
// Ownership: the stage owns the control; the control keeps plain pointers to
// the stage and the window, which both outlive it. The control owns its
// window and destroys it when it is deleted.

#include "engine/MMStageEvent.h"
#include "engine/UUBox.h"
#include "platform/Message.h"

#include <cstdint>

class MMStageControl;

// What the stage control calls on the stage.
class MMStageInputSink {
public:
    virtual ~MMStageInputSink() = default;

    // Queues an input event (any thread; the stage guards its queue).
    virtual void PostInput(const MMStageEvent& event) = 0;
    // Serves a paint request of the control window (stage thread): takes and
    // validates the window's update box.
    virtual void Paint() = 0;
    // The quit request (stage thread): true when the stage accepted it (it
    // then deletes the control); false while it is inside a tick.
    virtual bool RequestQuit() = 0;
    // The quit handshake (UI thread): repeats the control's quit request
    // until it is accepted, then waits for the stage thread to end.
    virtual void QuitAndWait() = 0;
    // True when the command identifier is bound to a command (any thread).
    virtual bool IsCommandBound(int32_t commandId) = 0;
    // Activation and keyboard focus (stage thread).
    virtual void AppActivated() = 0;
    virtual void AppDeactivated() = 0;
    virtual void WindowActivated() = 0;
    virtual void WindowDeactivated() = 0;
    virtual void KeyboardFocusGained() = 0;
    virtual void KeyboardFocusLost() = 0;
    // Shows the cursor the stage wants (stage thread).
    virtual void RefreshCursor() = 0;

protected:
    MMStageInputSink() = default;
    MMStageInputSink(const MMStageInputSink&) = default;
    MMStageInputSink& operator=(const MMStageInputSink&) = default;
};

// What the stage control needs of the stage window.
class MMStageControlHost {
public:
    virtual ~MMStageControlHost() = default;

    // The stage window's handle: the control window's parent.
    virtual plat::WindowHandle HostHandle() const = 0;
    // The control registers itself (non-null) when it is made and clears
    // itself (null) when it is deleted; stage thread.
    virtual void SetStageControl(MMStageControl* control) = 0;

protected:
    MMStageControlHost() = default;
    MMStageControlHost(const MMStageControlHost&) = default;
    MMStageControlHost& operator=(const MMStageControlHost&) = default;
};

// The quit request that the stage window's destructor sends to the control
// window: answered 1 when the stage accepted it, 0 when it refused.
inline constexpr uint32_t kMMStageQuitMessage = 0x8008;

class MMStageControl {
public:
    // Key-table modifier bits: the exact Shift / Ctrl state a row needs, and
    // whether the row removes the character message its key also produces.
    static constexpr uint8_t kKeyShift = 0x01;
    static constexpr uint8_t kKeyCtrl = 0x02;
    static constexpr uint8_t kKeySwallow = 0x04;

    // One row of the key table.
    struct KeyRow {
        int16_t fVirtualKey;
        uint8_t fModifiers; // kKeyShift | kKeyCtrl | kKeySwallow
        uint16_t fCode;
    };
    static constexpr int kKeyRowCount = 45;
    // The rows, in the order they are searched.
    static const KeyRow kKeyTable[kKeyRowCount];

    // The leave test's timer and its period.
    static constexpr uintptr_t kLeaveTimerId = 1;
    static constexpr uint32_t kLeaveTimerPeriodMs = 500;

    // Stage thread. Registers the window class when needed and makes the
    // control window (a hidden child of the host window, at `box` in the
    // host's client coordinates), then registers with the host. When the
    // class cannot be registered or the window cannot be made, the control
    // has no window (Handle() is kNoWindow): the stage then gets no input and
    // no paint.
    MMStageControl(MMStageControlHost* window, const UUBox& box, MMStageInputSink* stage);
    // Stage thread. Tells the host it has no control any more, then destroys
    // the window.
    ~MMStageControl();
    MMStageControl(const MMStageControl&) = delete;
    MMStageControl& operator=(const MMStageControl&) = delete;

    plat::WindowHandle Handle() const { return fWindow; }

    // The control may always take the keyboard focus.
    bool CanTakeFocus() const { return true; }

    // UI thread (from the stage window's command handling): when the stage
    // has the identifier bound, queues a command event and answers true;
    // else false.
    bool HandlePrivate(int32_t commandId);

    // Stage thread: removes every pending mouse and key message of the control
    // window from the queue.
    void FlushInput();

    // The messages of the control window (stage thread); true when handled,
    // with `result` for the sender.
    bool HandleMessage(uint32_t message, plat::WParam wParam, plat::LParam lParam, plat::LResult& result);

    // The held-state bits of a mouse message's wParam.
    static int32_t MouseFlags(plat::WParam wParam);

    // The row for a virtual key with the exact modifier state (kKeyShift |
    // kKeyCtrl), or null.
    static const KeyRow* FindKeyRow(uint32_t virtualKey, uint8_t modifiers);

    // The class name and the procedure of every control window.
    static constexpr char kClassName[] = "MMStageControlClass";
    static plat::LResult WindowProcedure(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                         plat::LParam lParam);

private:
    bool HandleKeyDown(plat::WParam wParam);
    void HandleMouse(uint32_t message, plat::WParam wParam, plat::LParam lParam);
    void HandleLeaveTimer();
    // Removes the character message the key also typed, when that is the
    // next key message of the window; a key that types none removes nothing.
    void SwallowCharacterOf(uint32_t virtualKey);

    MMStageInputSink* fStage;     // not owned
    MMStageControlHost* fHost;    // not owned; the parent window
    plat::WindowHandle fWindow = plat::kNoWindow;
    bool fLeaveTimerRunning = false;
};
