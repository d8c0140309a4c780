#pragma once
// Private to the platform layer (included only by its own .cpp files): the
// state shared by the message queues and the windows, and the calls between
// that core (MessageQueue.cpp, Window.cpp, which hold no Qt) and its Qt side
// (GuiQt.cpp, WindowQt.cpp).
//
// One lock (State::fLock) guards every queue and window record. It is never
// held while a window procedure, a sent call or anything of Qt runs; the Qt
// side takes it only through the functions below. Qt widgets are touched on
// the UI thread only.

#include "platform/Message.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace plat::ws {

using Clock = std::chrono::steady_clock;

struct ThreadQueue;

// A message sent to another thread, or a call to run there. The sender keeps
// a reference and waits until `fDone` (unless it is a notification).
struct SentItem {
    WindowHandle fWindow = kNoWindow;
    uint32_t fMessage = 0;
    WParam fWParam = 0;
    LParam fLParam = 0;
    std::function<void()> fCall; // set: run this instead of a procedure
    bool fWantsReply = true;
    bool fDone = false;
    LResult fResult = 0;
    std::shared_ptr<ThreadQueue> fSender; // woken when done; null for notifications
};

// A posted message and the modifier keys (kModifier... of
// platform/SimulatedInput.h) its input event saw; -1 when not input.
struct QueuedMessage {
    Message fMessage;
    int32_t fModifiers = -1;
};

struct WindowTimer {
    WindowHandle fWindow = kNoWindow;
    uintptr_t fId = 0;
    uint32_t fPeriodMs = 0;
    Clock::time_point fDue;
};

struct ThreadQueue {
    uint32_t fThreadId = 0;
    bool fAlive = true;
    std::deque<QueuedMessage> fPosted;
    std::deque<std::shared_ptr<SentItem>> fSent;
    bool fQuitPending = false;
    int32_t fQuitCode = 0;
    std::vector<WindowTimer> fTimers;
    // Windows of this thread that may need painting, in invalidation order;
    // entries whose update box became empty are dropped when next looked at.
    std::vector<WindowHandle> fDirty;
    std::condition_variable fWake;
};

struct ClassRecord {
    WindowClass fClass;
    int32_t fWindowCount = 0;
};

// A window's presented pixels, in Qt's 32-bit RGB layout (0xFFRRGGBB), with
// their own lock so that copying them never holds the state lock.
struct PresentationBuffer {
    std::mutex fLock;
    std::vector<uint32_t> fPixels;
    int32_t fWidth = 0;
    int32_t fHeight = 0;
};

struct WindowRecord {
    WindowHandle fHandle = kNoWindow;
    std::shared_ptr<ClassRecord> fClass;
    WindowProcedure fProcedure;
    uint32_t fThread = 0;
    WindowHandle fParent = kNoWindow; // child windows only
    WindowHandle fOwner = kNoWindow;  // top-level windows only
    std::vector<WindowHandle> fChildren; // front to back
    uint32_t fStyle = 0; // without kStyleVisible and kStyleDisabled
    uint32_t fExStyle = 0;
    std::string fTitle;
    Box fBox; // in the parent's client coordinates, or the screen's
    bool fVisible = false;
    bool fEnabled = true;
    bool fDestroying = false;
    std::vector<std::pair<std::string, uintptr_t>> fProperties;
    intptr_t fUserData = 0;
    Box fUpdate; // client coordinates
    WindowHandle fFocusToRestore = kNoWindow; // top-level: focus held when deactivated
    SizeLimits fLimits; // top-level: what the user may do with the size
    std::shared_ptr<PresentationBuffer> fBuffer;

    bool IsChild() const { return fParent != kNoWindow; }
};

struct AtomEntry {
    std::string fName; // empty: a free slot
    uint32_t fUses = 0;
    bool fPinned = false; // a registered message: never forgotten
};

struct State {
    std::mutex fLock;
    std::unordered_map<uint32_t, std::shared_ptr<ThreadQueue>> fQueues;
    std::unordered_map<uint32_t, std::unique_ptr<WindowRecord>> fWindows;
    std::vector<WindowHandle> fTopLevels; // front to back
    std::vector<std::shared_ptr<ClassRecord>> fClasses;
    uint32_t fNextHandle = 0x10;
    WindowHandle fFocus = kNoWindow;
    WindowHandle fCapture = kNoWindow;
    WindowHandle fActive = kNoWindow;
    bool fAppActive = false;
    Point fCursor;
    std::array<bool, 256> fKeyDown{};
    std::vector<AtomEntry> fAtoms;
    uint32_t fUiThread = 0; // 0 without a GuiSession
};

// The process's state; never destroyed, so threads ending late still find it.
State& Sys();

// --- Core helpers (MessageQueue.cpp, Window.cpp); "Locked": caller holds fLock ---

// The calling thread's queue, made on first use and ended with the thread.
std::shared_ptr<ThreadQueue> CurrentQueue();
std::shared_ptr<ThreadQueue> QueueOfLocked(State& s, uint32_t threadId);
// Wakes a thread waiting on the queue (the UI thread through Qt as well).
void WakeLocked(State& s, ThreadQueue& queue);
void PostLocked(State& s, ThreadQueue& queue, const QueuedMessage& message);

WindowRecord* FindLocked(State& s, WindowHandle window);
bool IsDescendantLocked(State& s, WindowHandle ancestor, WindowHandle window);
bool IsShownLocked(State& s, const WindowRecord& record); // itself and all ancestors
Point ScreenOriginLocked(State& s, const WindowRecord& record);
// Adds `box` (client coordinates, clipped to the client area) to the update box.
void InvalidateLocked(State& s, WindowRecord& record, const Box& box);

// Calls the window's procedure on the calling thread (no owner check).
LResult CallProcedure(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// Handles one message or call sent to the queue; false when none waited.
bool HandleOneSent(ThreadQueue& queue);
// Queues a call for the thread and waits for it as SendToWindow waits. False
// when that thread has no queue (nothing ran).
bool SendCall(uint32_t threadId, const std::function<void()>& call);

// Removes the window and what is left of its descendants without any
// message; `removed` receives their handles (their widgets still need
// UiSyncWidget).
void RemoveWindowSilently(WindowHandle window, std::vector<WindowHandle>& removed);

// Ends a thread's queue (its thread is ending): its windows vanish, every
// sender waiting on it is answered 0.
void EndQueue(const std::shared_ptr<ThreadQueue>& queue);

// Moves the activation (API or the user through Qt); posts kMsgActivate and
// moves the focus out of and back into the windows concerned.
void ChangeActivation(WindowHandle next, uint32_t how);
// The application gained or lost the activation: kMsgActivateApp to every
// top-level window.
void ChangeAppActivation(bool active);

// --- Input from the Qt side (UI thread) ----------------------------------------------------

struct MouseInput {
    WindowHandle fWindow = kNoWindow; // the widget's window that got the event
    Point fScreen;
    int32_t fButton = 0; // 0 none, 1 left, 2 right, 3 middle
    enum class Kind { kMove, kPress, kRelease, kDoubleClick } fKind = Kind::kMove;
    uint32_t fHeld = 0; // kMouse... buttons held after the event
    uint32_t fModifiers = 0; // kModifier...
};
void DeliverMouse(const MouseInput& input);

struct KeyInput {
    WindowHandle fWindow = kNoWindow; // the widget's window that got the event
    bool fDown = true;
    bool fAutoRepeat = false;
    uint32_t fVirtualKey = 0; // 0: a key without a code of ours (typing only)
    uint32_t fScanCode = 0;
    uint32_t fModifiers = 0;
    std::string fText; // what it types, in the system code page
};
void DeliverKey(const KeyInput& input);

// The user moved or resized a top-level window (box on the screen).
void WindowMovedByUser(WindowHandle window, const Box& box);
// The user asked to close a top-level window.
void CloseRequestedByUser(WindowHandle window);
void SetCursorPosition(Point screen);

// What the widget of a window needs to know, copied under the lock.
struct WidgetState {
    WindowHandle fParent = kNoWindow;
    WindowHandle fOwner = kNoWindow; // a top-level window's owner
    bool fChild = false;
    uint32_t fStyle = 0;
    uint32_t fExStyle = 0;
    Box fBox;
    bool fVisible = false;
    bool fEnabled = true;
    std::string fTitle;
    bool fHasBackground = false;
    uint32_t fBackgroundRgb = 0;
    SizeLimits fLimits;
    std::vector<WindowHandle> fChildren;
    std::shared_ptr<PresentationBuffer> fBuffer;
};
bool WidgetStateOf(WindowHandle window, WidgetState& state);
std::vector<WindowHandle> AllWindows();

// --- The Qt side (GuiQt.cpp, WindowQt.cpp); each safe from any thread unless said ---

bool GuiActive();
// Wakes the UI thread's Qt event loop.
void UiWake();
// UI thread: processes Qt's pending events; with `wait`, first waits for one
// (at most timeoutMs milliseconds when that is not negative).
void UiPump(bool wait, int64_t timeoutMs);
// Runs `call` on the UI thread: at once there, else queued behind the UI
// thread's other Qt events (dropped without a GuiSession).
void UiRun(std::function<void()> call);
// Brings the window's widget in line with its record (makes, changes or
// deletes it); queued when called off the UI thread.
void UiSyncWidget(WindowHandle window);
// Restacks the widgets of the children of `parent` in their sibling order.
void UiRestack(WindowHandle parent);
// Raises a top-level window's widget above the others.
void UiRaise(WindowHandle window);
void UiRepaint(WindowHandle window, const Box& box);
void UiSetFocus(WindowHandle window);
void UiActivate(WindowHandle window);
// UI thread: deletes every window's widget (the session ends).
void UiDeleteAllWidgets();
// UI thread: what the window's widget shows; false without one.
bool UiGrab(WindowHandle window, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);

} // namespace plat::ws
