/*
 * Keeps the program's windows as records in one shared state and creates, destroys, moves, shows,
 * focuses and paints them by handle. User input enters through functions of plat::ws, which post
 * messages to the queue of the window's thread; the program's own calls mostly change the record
 * and then send messages directly. s.fLock is a plain std::mutex and window procedures call back
 * into these functions, so sending and the Ui calls wait until it is released. A record may vanish
 * meanwhile, so handles are looked up again after each release.
 */
#include "platform/Window.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/SimulatedInput.h"
#include "platform/TextCompare.h"
#include "platform/Thread.h"
#include "platform/WindowSystem.h"

#include <algorithm>
#include <cstring>

namespace plat {
namespace ws {

namespace {

// Names match without regard to ASCII case, so Button and BUTTON are one class. Null when none
// matches.
std::shared_ptr<ClassRecord> FindClassLocked(State& s, std::string_view name) {
    for (auto& c : s.fClasses) {
        if (EqualsIgnoringAsciiCase(c->fClass.name, name)) return c;
    }
    return nullptr;
}

// The list that holds w, front of the order first: s.fTopLevels for a top-level window, else its
// parent's fChildren. It points into the shared state, so it is good only while the lock is held
// and the parent exists; null when the parent is gone.
std::vector<WindowHandle>* SiblingsLocked(State& s, const WindowRecord& w) {
    if (!w.IsChild()) return &s.fTopLevels;
    WindowRecord* parent = FindLocked(s, w.fParent);
    return parent ? &parent->fChildren : nullptr;
}

void Unlink(std::vector<WindowHandle>& list, WindowHandle window) {
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
}

// The client area is the whole box moved to 0,0: a box from 100,50 to 300,200 gives 0,0,200,150.
// No frame is subtracted.
Box ClientBoxOf(const WindowRecord& w) { return Box{0, 0, w.fBox.Width(), w.fBox.Height()}; }

void CollectPreOrderLocked(State& s, WindowHandle window, std::vector<WindowHandle>& out) {
    WindowRecord* w = FindLocked(s, window);
    if (!w) return;
    out.push_back(window);
    for (WindowHandle child : w->fChildren) CollectPreOrderLocked(s, child, out);
}

void CollectPostOrderLocked(State& s, WindowHandle window, std::vector<WindowHandle>& out) {
    WindowRecord* w = FindLocked(s, window);
    if (!w) return;
    for (WindowHandle child : w->fChildren) CollectPostOrderLocked(s, child, out);
    out.push_back(window);
}

// The test against kNoWindow comes first so that an unset focus, capture or active window never
// counts as lying in a tree.
bool InTreeLocked(State& s, WindowHandle root, WindowHandle window) {
    return window != kNoWindow && (window == root || IsDescendantLocked(s, root, window));
}

// Takes a window and its descendants out of the state without sending any message, children first.
// The sibling entry, timers, class count, focus, capture and active handle go with each window,
// and its handle is appended to removed so that callers can update the widgets afterwards.
void RemoveLocked(State& s, WindowHandle window, std::vector<WindowHandle>& removed) {
    WindowRecord* w = FindLocked(s, window);
    if (!w) return;
    // A copy, because each recursive call unlinks the child from w->fChildren while this loop
    // runs.
    const std::vector<WindowHandle> children = w->fChildren;
    for (WindowHandle child : children) RemoveLocked(s, child, removed);
    if (std::vector<WindowHandle>* siblings = SiblingsLocked(s, *w)) Unlink(*siblings, window);
    if (std::shared_ptr<ThreadQueue> q = QueueOfLocked(s, w->fThread)) {
        auto& timers = q->fTimers;
        timers.erase(std::remove_if(timers.begin(), timers.end(),
                                    [window](const WindowTimer& t) { return t.fWindow == window; }),
                     timers.end());
    }
    // Pairs with the increment in CreateWindow; UnregisterWindowClass refuses the class until the
    // count is back to 0.
    if (w->fClass) w->fClass->fWindowCount--;
    if (s.fFocus == window) s.fFocus = kNoWindow;
    if (s.fCapture == window) s.fCapture = kNoWindow;
    if (s.fActive == window) s.fActive = kNoWindow;
    s.fWindows.erase(HandleValue(window));
    removed.push_back(window);
}

// Top-level ancestor of a window (itself when top-level).
WindowRecord* TopLevelLocked(State& s, WindowRecord* w) {
    while (w && w->IsChild()) w = FindLocked(s, w->fParent);
    return w;
}

uint32_t ModifierFlags(uint32_t modifiers) {
    uint32_t flags = 0;
    if (modifiers & kModifierShift) flags |= kMouseShift;
    if (modifiers & kModifierControl) flags |= kMouseControl;
    return flags;
}

} // namespace

// The pointer is good only while s.fLock is held; after that another thread may erase the record.
// Null means the window does not exist or is already gone.
WindowRecord* FindLocked(State& s, WindowHandle window) {
    auto it = s.fWindows.find(HandleValue(window));
    return it == s.fWindows.end() ? nullptr : it->second.get();
}

// A window is not its own descendant, and the walk stops at a top-level window, so an owned window
// does not count as inside its owner.
bool IsDescendantLocked(State& s, WindowHandle ancestor, WindowHandle window) {
    WindowRecord* w = FindLocked(s, window);
    // A window tree is shallow; the bound only guards against a damaged chain.
    for (int depth = 0; w && w->IsChild() && depth < 10000; ++depth) {
        if (w->fParent == ancestor) return true;
        w = FindLocked(s, w->fParent);
    }
    return false;
}

// Shown means that the window and each ancestor up to the top level have fVisible set; a broken
// parent chain counts as hidden.
bool IsShownLocked(State& s, const WindowRecord& record) {
    const WindowRecord* w = &record;
    while (w) {
        if (!w->fVisible) return false;
        if (!w->IsChild()) return true;
        w = FindLocked(s, w->fParent);
    }
    return false;
}

// A child's fBox is relative to its parent, so the corners add up: a top-level window at 100,50
// with a child at 10,20 puts the child's origin at 110,70.
Point ScreenOriginLocked(State& s, const WindowRecord& record) {
    Point origin;
    const WindowRecord* w = &record;
    while (w) {
        origin.x += w->fBox.left;
        origin.y += w->fBox.top;
        if (!w->IsChild()) break;
        w = FindLocked(s, w->fParent);
    }
    return origin;
}

// Adds box to the update area and puts the window once on its thread's dirty list. A box wholly
// outside the client area does nothing, not even a wake. The wake comes after the list has
// changed, so the woken thread finds the window there.
void InvalidateLocked(State& s, WindowRecord& record, const Box& box) {
    const Box clipped = Intersection(box, ClientBoxOf(record));
    if (clipped.IsEmpty()) return;
    // One bounding box is kept, not a list: 0,0,10,10 joined with 90,90,100,100 gives 0,0,100,100,
    // and the space between is painted too.
    record.fUpdate = BoundingUnion(record.fUpdate, clipped);
    std::shared_ptr<ThreadQueue> q = QueueOfLocked(s, record.fThread);
    if (!q) return;
    if (std::find(q->fDirty.begin(), q->fDirty.end(), record.fHandle) == q->fDirty.end()) {
        q->fDirty.push_back(record.fHandle);
    }
    WakeLocked(s, *q);
}

void RemoveWindowSilently(WindowHandle window, std::vector<WindowHandle>& removed) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    RemoveLocked(s, window, removed);
}

// Moves the active state to another top-level window, or to none with kNoWindow. Messages are
// posted, not sent, so the lock can be held throughout and no procedure runs halfway. The focus
// travels along: the window losing activation remembers which window of its tree had it, and the
// one gaining activation gets its remembered one back.
void ChangeActivation(WindowHandle next, uint32_t how) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    {
        WindowRecord* nextRecord = FindLocked(s, next);
        if (next != kNoWindow && (!nextRecord || nextRecord->IsChild())) return;
        const WindowHandle previous = s.fActive;
        // A repeated request ends here without any message.
        if (previous == next) return;
        s.fActive = next;
        auto post = [&](WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
            WindowRecord* w = FindLocked(s, window);
            if (!w) return;
            if (std::shared_ptr<ThreadQueue> q = QueueOfLocked(s, w->fThread)) {
                PostLocked(s, *q, QueuedMessage{Message{window, message, wParam, lParam, Milliseconds(), s.fCursor}});
            }
        };
        if (WindowRecord* previousRecord = FindLocked(s, previous)) {
            post(previous, kMsgActivate, kActivateInactive, static_cast<LParam>(HandleValue(next)));
            if (InTreeLocked(s, previous, s.fFocus)) {
                // Saved before s.fFocus is cleared; the clearing is what lets the restore below
                // run, as it needs s.fFocus to be kNoWindow.
                previousRecord->fFocusToRestore = s.fFocus;
                post(s.fFocus, kMsgKillFocus, 0, 0);
                s.fFocus = kNoWindow;
            }
        }
        if (nextRecord) {
            // The front of fTopLevels is the top of the order, so activation also raises the
            // window in it.
            Unlink(s.fTopLevels, next);
            s.fTopLevels.insert(s.fTopLevels.begin(), next);
            post(next, kMsgActivate, how, static_cast<LParam>(HandleValue(previous)));
            const WindowHandle restore = nextRecord->fFocusToRestore;
            // Used once: cleared even when it cannot be restored, because that window has gone or
            // the focus is held elsewhere.
            nextRecord->fFocusToRestore = kNoWindow;
            if (s.fFocus == kNoWindow && InTreeLocked(s, next, restore)) {
                s.fFocus = restore;
                post(restore, kMsgSetFocus, 0, 0);
            }
        }
    }
}

// Posts a change of the whole program's activation to its top-level windows; a report of the
// present state posts nothing. DestroyWindow reads fAppActive before it hands activation to an
// owner.
void ChangeAppActivation(bool active) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    if (s.fAppActive == active) return;
    s.fAppActive = active;
    for (WindowHandle window : s.fTopLevels) {
        WindowRecord* w = FindLocked(s, window);
        if (!w) continue;
        if (std::shared_ptr<ThreadQueue> q = QueueOfLocked(s, w->fThread)) {
            PostLocked(s, *q, QueuedMessage{Message{window, kMsgActivateApp, active ? 1u : 0u, 0, Milliseconds(),
                                                    s.fCursor}});
        }
    }
}

// Posts a mouse event to the window holding the capture, else to the one the event names. The
// position is made relative to the target, so with the capture it can be negative. A disabled
// target gets nothing, and the event does not go on to its parent.
void DeliverMouse(const MouseInput& input) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    // Set before any early return, so CursorPosition follows the pointer even over windows that
    // drop the event.
    s.fCursor = input.fScreen;
    const bool captured = s.fCapture != kNoWindow && FindLocked(s, s.fCapture);
    const WindowHandle target = captured ? s.fCapture : input.fWindow;
    WindowRecord* w = FindLocked(s, target);
    if (!w || !w->fEnabled) return;
    std::shared_ptr<ThreadQueue> q = QueueOfLocked(s, w->fThread);
    if (!q) return;

    uint32_t message = kMsgMouseMove;
    if (input.fKind != MouseInput::Kind::kMove) {
        static constexpr uint32_t kDown[] = {kMsgLeftButtonDown, kMsgRightButtonDown, kMsgMiddleButtonDown};
        static constexpr uint32_t kUp[] = {kMsgLeftButtonUp, kMsgRightButtonUp, kMsgMiddleButtonUp};
        static constexpr uint32_t kDouble[] = {kMsgLeftButtonDoubleClick, kMsgRightButtonDoubleClick,
                                               kMsgMiddleButtonDoubleClick};
        // Buttons count 1 left, 2 right, 3 middle, while the tables start at 0: button 2 reads
        // index 1.
        if (input.fButton < 1 || input.fButton > 3) return;
        const size_t b = static_cast<size_t>(input.fButton - 1);
        const bool doubleClicks = w->fClass && (w->fClass->fClass.style & kClassDoubleClicks);
        switch (input.fKind) {
        case MouseInput::Kind::kPress: message = kDown[b]; break;
        case MouseInput::Kind::kRelease: message = kUp[b]; break;
        // A class without kClassDoubleClicks gets the second press as an ordinary button down, so
        // fast clicks are not lost to it.
        case MouseInput::Kind::kDoubleClick: message = doubleClicks ? kDouble[b] : kDown[b]; break;
        case MouseInput::Kind::kMove: break;
        }
    }
    const Point origin = ScreenOriginLocked(s, *w);
    const LParam where = MakeLongParam(input.fScreen.x - origin.x, input.fScreen.y - origin.y);
    const WParam flags = input.fHeld | ModifierFlags(input.fModifiers);
    const uint32_t now = Milliseconds();
    const int32_t modifiers = static_cast<int32_t>(input.fModifiers);

    // As the system's queues do, a move replaces a move still waiting at the
    // end of the queue for the same window and buttons (with the cursor
    // notice posted before it).
    auto& posted = q->fPosted;
    // Only the end of the queue is looked at, so a move never crosses a click: move, move, press,
    // move leaves move, press, move. Equal wParam means the same buttons and modifiers.
    if (message == kMsgMouseMove && !posted.empty() && posted.back().fMessage.message == kMsgMouseMove &&
        posted.back().fMessage.window == target && posted.back().fMessage.wParam == flags) {
        posted.pop_back();
        if (!posted.empty() && posted.back().fMessage.message == kMsgSetCursor &&
            posted.back().fMessage.window == target) {
            posted.pop_back();
        }
    }
    if (!captured) {
        PostLocked(s, *q, QueuedMessage{Message{target, kMsgSetCursor, ToParam(target),
                                                MakeLongParam(kHitClient, static_cast<int32_t>(message)), now,
                                                input.fScreen},
                                        modifiers});
    }
    PostLocked(s, *q, QueuedMessage{Message{target, message, flags, where, now, input.fScreen}, modifiers});
}

// Posts the key message and then the characters it types, to the focus window or, when that does
// not exist, to the window the event names. A release types nothing.
void DeliverKey(const KeyInput& input) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowHandle target = FindLocked(s, s.fFocus) ? s.fFocus : input.fWindow;
    WindowRecord* w = FindLocked(s, target);
    if (!w || !w->fEnabled) return;
    std::shared_ptr<ThreadQueue> q = QueueOfLocked(s, w->fThread);
    if (!q) return;
    const bool alt = (input.fModifiers & kModifierAlt) != 0;
    const bool control = (input.fModifiers & kModifierControl) != 0;
    // The low 16 bits hold a repeat count of 1 and the next 8 the scan code; bit 29 is Alt, bit 30
    // a key that was already down, bit 31 a release. Scan code 0x1E gives 0x001E0001 pressed,
    // 0x401E0001 repeating, 0x201E0001 with Alt and 0xC01E0001 released.
    uint32_t keyData = 1u | ((input.fScanCode & 0xFFu) << 16);
    if (alt) keyData |= 1u << 29;
    if (!input.fDown) keyData |= (1u << 30) | (1u << 31);
    else if (input.fAutoRepeat) keyData |= 1u << 30;
    const int32_t modifiers = static_cast<int32_t>(input.fModifiers);
    const uint32_t now = Milliseconds();
    auto post = [&](uint32_t message, WParam wParam) {
        PostLocked(s, *q, QueuedMessage{Message{target, message, wParam, static_cast<LParam>(keyData), now, s.fCursor},
                                        modifiers});
    };
    // The Alt key itself counts as a system key even when fModifiers lacks the Alt bit at its own
    // press or release.
    const bool systemKey = alt || input.fVirtualKey == kKeyAlt;
    // With virtual key 0 the key message is left out, but the text below is still posted.
    if (input.fVirtualKey != 0) {
        post(input.fDown ? (systemKey ? kMsgSysKeyDown : kMsgKeyDown) : (systemKey ? kMsgSysKeyUp : kMsgKeyUp),
             input.fVirtualKey);
    }
    if (!input.fDown) return;

    // The characters the key types, as the keyboard translation of the
    // system's programs produces them: control characters for Backspace,
    // Tab, Return (line feed with Ctrl), Escape and Ctrl with a letter;
    // otherwise the typed text, without control characters.
    const uint32_t charMessage = alt ? kMsgSysChar : kMsgChar;
    const uint32_t vk = input.fVirtualKey;
    // The character to post in place of the text; -1 lets fText decide. Ctrl+C gives 'C' - 'A' + 1
    // = 3. Ctrl together with Alt goes on to the text, which keyboards with AltGr need for some of
    // their characters.
    int32_t control8 = -1;
    if (vk == kKeyBack) control8 = 0x08;
    else if (vk == kKeyTab) control8 = 0x09;
    else if (vk == kKeyReturn) control8 = control ? 0x0A : 0x0D;
    else if (vk == kKeyEscape) control8 = 0x1B;
    else if (control && !alt && vk >= 'A' && vk <= 'Z') control8 = static_cast<int32_t>(vk - 'A' + 1);
    else if (control && !alt) return; // Ctrl with anything else types nothing
    if (control8 >= 0) {
        post(charMessage, static_cast<WParam>(control8));
        return;
    }
    const std::string& text = input.fText;
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<uint8_t>(text[i]);
        const size_t next = CharNext(text, i);
        // A step of two bytes is a double-byte character, posted whole: 0xB0 0xA1 becomes 0xB0A1.
        if (next == i + 2) {
            post(kMsgImeChar, (static_cast<WParam>(c) << 8) | static_cast<uint8_t>(text[i + 1]));
        } else if (c >= 0x20 && c != 0x7F) {
            post(charMessage, c);
        }
        // Moves on by at least one byte, so a step that does not advance cannot hang the loop with
        // the lock held.
        i = next > i ? next : i + 1;
    }
}

// Records a box the user gave the window and, unlike MoveWindow, makes no Ui call for it. A box
// that is already stored, such as one set by MoveWindow, posts nothing. Size is posted before
// move, and each only when it changed.
void WindowMovedByUser(WindowHandle window, const Box& box) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w || w->IsChild() || w->fBox == box) return;
    const Box old = w->fBox;
    w->fBox = box;
    std::shared_ptr<ThreadQueue> q = QueueOfLocked(s, w->fThread);
    if (!q) return;
    const uint32_t now = Milliseconds();
    if (old.Width() != box.Width() || old.Height() != box.Height()) {
        InvalidateLocked(s, *w, ClientBoxOf(*w));
        PostLocked(s, *q, QueuedMessage{Message{window, kMsgSize, 0, MakeLongParam(box.Width(), box.Height()), now,
                                                s.fCursor}});
    }
    if (old.left != box.left || old.top != box.top) {
        PostLocked(s, *q, QueuedMessage{Message{window, kMsgMove, 0, MakeLongParam(box.left, box.top), now, s.fCursor}});
    }
}

void CloseRequestedByUser(WindowHandle window) {
    // The close button is input like any other: a disabled window (the owner
    // of a running modal dialog) takes none, else the window would be closed
    // from under the dialog and the code waiting on it.
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w || !w->fEnabled) return;
    std::shared_ptr<ThreadQueue> q = QueueOfLocked(s, w->fThread);
    if (!q) return;
    PostLocked(s, *q, QueuedMessage{Message{window, kMsgClose, 0, 0, Milliseconds(), s.fCursor}});
}

void SetCursorPosition(Point screen) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    s.fCursor = screen;
}

// Copies the record under one lock, so the values belong together. fBuffer is the buffer that
// PresentPixels writes, to be read under its own lock. state is left alone when the window is
// gone.
bool WidgetStateOf(WindowHandle window, WidgetState& state) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return false;
    state.fParent = w->fParent;
    state.fOwner = w->fOwner;
    state.fChild = w->IsChild();
    state.fStyle = w->fStyle;
    state.fExStyle = w->fExStyle;
    state.fBox = w->fBox;
    state.fVisible = w->fVisible;
    state.fEnabled = w->fEnabled;
    state.fTitle = w->fTitle;
    state.fHasBackground = w->fClass && w->fClass->fClass.hasBackground;
    state.fBackgroundRgb = w->fClass ? w->fClass->fClass.backgroundRgb : 0;
    state.fLimits = w->fLimits;
    state.fChildren = w->fChildren;
    state.fBuffer = w->fBuffer;
    return true;
}

std::vector<WindowHandle> AllWindows() {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    std::vector<WindowHandle> all;
    for (WindowHandle top : s.fTopLevels) CollectPreOrderLocked(s, top, all);
    return all;
}

} // namespace ws

using namespace ws;

// --- Classes --------------------------------------------------------------------------

bool RegisterWindowClass(const WindowClass& windowClass) {
    if (windowClass.name.empty()) return false;
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    if (FindClassLocked(s, windowClass.name)) return false;
    auto record = std::make_shared<ClassRecord>();
    record->fClass = windowClass;
    s.fClasses.push_back(record);
    return true;
}

bool UnregisterWindowClass(std::string_view name) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    std::shared_ptr<ClassRecord> record = FindClassLocked(s, name);
    // A window counts until RemoveLocked takes it out, so its class stays registered through the
    // last messages of its destruction.
    if (!record || record->fWindowCount > 0) return false;
    s.fClasses.erase(std::remove(s.fClasses.begin(), s.fClasses.end(), record), s.fClasses.end());
    return true;
}

bool FindWindowClass(std::string_view name, WindowClass* out) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    std::shared_ptr<ClassRecord> record = FindClassLocked(s, name);
    if (!record) return false;
    if (out) *out = record->fClass;
    return true;
}

// --- Creation and destruction ---------------------------------------------------------

WindowHandle CreateWindow(const WindowCreation& creation) {
    // Inserts the record first, then lets the procedure take part: kMsgNcCreate may refuse with 0
    // and kMsgCreate with -1, and kMsgGetMinMaxInfo may set limits for a top-level window. The
    // widget is synchronised next, and size, move and showing follow. The procedure may destroy
    // the window on the way, hence the repeated WindowExists checks.
    State& s = Sys();
    std::shared_ptr<ThreadQueue> self = CurrentQueue();
    WindowHandle window = kNoWindow;
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        std::shared_ptr<ClassRecord> windowClass = FindClassLocked(s, creation.className);
        if (!windowClass) return kNoWindow;
        // kStyleChild decides what creation.parent means: a child must have it as its parent,
        // while for a top-level window it is an optional owner.
        const bool child = (creation.style & kStyleChild) != 0;
        if (child && !FindLocked(s, creation.parent)) return kNoWindow;
        if (!child && creation.parent != kNoWindow && !FindLocked(s, creation.parent)) return kNoWindow;
        window = static_cast<WindowHandle>(s.fNextHandle++);
        auto record = std::make_unique<WindowRecord>();
        record->fHandle = window;
        record->fClass = windowClass;
        record->fProcedure = windowClass->fClass.procedure;
        record->fThread = self->fThreadId;
        record->fParent = child ? creation.parent : kNoWindow;
        record->fOwner = child ? kNoWindow : creation.parent;
        // The visible and disabled states live in fVisible and fEnabled instead; WindowStyle puts
        // the two bits back.
        record->fStyle = creation.style & ~(kStyleVisible | kStyleDisabled);
        record->fExStyle = creation.exStyle;
        record->fTitle = creation.title;
        record->fBox = creation.box;
        // An inverted box collapses to an empty one: left 100 and right 40 give right 100, so the
        // width is 0 and not negative.
        if (record->fBox.right < record->fBox.left) record->fBox.right = record->fBox.left;
        if (record->fBox.bottom < record->fBox.top) record->fBox.bottom = record->fBox.top;
        record->fEnabled = (creation.style & kStyleDisabled) == 0;
        windowClass->fWindowCount++;
        if (child) {
            FindLocked(s, creation.parent)->fChildren.push_back(window);
        } else {
            // A new top-level window starts in front of the others, whereas a new child is
            // appended behind its siblings.
            s.fTopLevels.insert(s.fTopLevels.begin(), window);
        }
        s.fWindows[HandleValue(window)] = std::move(record);
    }
    const LParam data = static_cast<LParam>(reinterpret_cast<intptr_t>(&creation));
    // A refusal this early gets kMsgNcDestroy without kMsgDestroy, and the record is dropped
    // without the steps of DestroyWindow.
    if (SendToWindow(window, kMsgNcCreate, 0, data) == 0) {
        SendToWindow(window, kMsgNcDestroy, 0, 0);
        std::vector<WindowHandle> removed;
        RemoveWindowSilently(window, removed);
        return kNoWindow;
    }
    // By now the window has passed kMsgNcCreate, so a refusal goes through DestroyWindow and the
    // procedure gets both kMsgDestroy and kMsgNcDestroy.
    if (SendToWindow(window, kMsgCreate, 0, data) == -1) {
        DestroyWindow(window);
        return kNoWindow;
    }
    if (!WindowExists(window)) return kNoWindow;
    if (!(creation.style & kStyleChild)) {
        // Its address travels in the message, so the procedure must write to it before returning
        // and must not keep it. What it leaves alone keeps the default of SizeLimits.
        SizeLimits limits;
        SendToWindow(window, kMsgGetMinMaxInfo, 0, static_cast<LParam>(reinterpret_cast<intptr_t>(&limits)));
        std::lock_guard<std::mutex> lock(s.fLock);
        if (WindowRecord* w = FindLocked(s, window)) w->fLimits = limits;
    }
    if (!WindowExists(window)) return kNoWindow;
    UiSyncWidget(window);
    const Box box = WindowBoxInParent(window);
    SendToWindow(window, kMsgSize, 0, MakeLongParam(box.Width(), box.Height()));
    SendToWindow(window, kMsgMove, 0, MakeLongParam(box.left, box.top));
    if (creation.style & kStyleVisible) SetWindowVisible(window, true);
    return WindowExists(window) ? window : kNoWindow;
}

bool DestroyWindow(WindowHandle window) {
    // Only the thread that created the window may destroy it, and a second call while it is going,
    // as from a kMsgDestroy handler, returns false. kMsgDestroy goes to parents first, before any
    // record is removed; kMsgNcDestroy then goes to children first, each record being removed
    // right after its message.
    State& s = Sys();
    std::vector<WindowHandle> preOrder;
    std::vector<WindowHandle> postOrder;
    WindowHandle lostFocus = kNoWindow;
    WindowHandle owner = kNoWindow;
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        WindowRecord* w = FindLocked(s, window);
        if (!w || w->fDestroying || w->fThread != CurrentThreadId()) return false;
        CollectPreOrderLocked(s, window, preOrder);
        CollectPostOrderLocked(s, window, postOrder);
        // The handles were collected under this same lock, so the lookups cannot return null. The
        // mark also makes StartWindowTimer refuse these windows.
        for (WindowHandle h : preOrder) FindLocked(s, h)->fDestroying = true;
        // Focus, capture and activation are taken away before any message goes out, so a handler
        // that asks for them is not given a window that is going.
        if (InTreeLocked(s, window, s.fFocus)) {
            lostFocus = s.fFocus;
            s.fFocus = kNoWindow;
        }
        if (InTreeLocked(s, window, s.fCapture)) s.fCapture = kNoWindow;
        if (InTreeLocked(s, window, s.fActive)) s.fActive = kNoWindow;
        // Read while the window is still shown; a hidden window that goes does not pass activation
        // to its owner.
        if (IsShownLocked(s, *w)) owner = w->fOwner;
    }
    SetWindowVisible(window, false);
    if (lostFocus != kNoWindow) SendNotify(lostFocus, kMsgKillFocus, 0, 0);
    for (WindowHandle h : preOrder) SendToWindow(h, kMsgDestroy, 0, 0);
    for (WindowHandle h : postOrder) {
        SendToWindow(h, kMsgNcDestroy, 0, 0);
        std::vector<WindowHandle> removed;
        // Children that handlers created after postOrder was collected go here too, so removed can
        // hold more than h.
        RemoveWindowSilently(h, removed);
        for (WindowHandle r : removed) UiSyncWidget(r);
    }
    // As the system does, the owner of a shown window that goes becomes the
    // active window (with the focus it had) when the program is the active
    // one and no other of its windows is, so that the keyboard goes on to
    // reach it. A window system without a window manager (offscreen)
    // activates a window when it shows it and nothing when it goes; the
    // window may even be gone before the window system tells of its
    // activation, and that late news deactivates the owner. Asking again for
    // the owner's activation (also when it is still the active one here)
    // comes after that news and makes the owner active again.
    bool activateOwner = false;
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        WindowRecord* o = FindLocked(s, owner);
        activateOwner = o && !o->fDestroying && IsShownLocked(s, *o) && s.fAppActive &&
                        (s.fActive == kNoWindow || s.fActive == owner);
    }
    if (activateOwner) ActivateWindow(owner);
    return true;
}

bool WindowExists(WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    return FindLocked(s, window) != nullptr;
}

// What a procedure gets by passing a message on: 1 lets kMsgNcCreate succeed, 0 lets kMsgCreate go
// on, and kMsgPaint empties the update box, without which the area would still count as unpainted.
LResult DefaultWindowProcedure(WindowHandle window, uint32_t message, WParam, LParam) {
    switch (message) {
    case kMsgNcCreate: return 1;
    case kMsgClose: DestroyWindow(window); return 0;
    case kMsgPaint: ValidateBox(window, nullptr); return 0;
    case kMsgEraseBackground: return 1;
    default: return 0;
    }
}

// Hands back the former procedure so that the caller can chain to it or restore it; empty when the
// window is unknown.
WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return {};
    WindowProcedure previous = std::move(w->fProcedure);
    w->fProcedure = std::move(procedure);
    return previous;
}

// --- The tree --------------------------------------------------------------------------

uint32_t WindowThreadId(WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    return w ? w->fThread : 0;
}

// kNoWindow for a top-level window as well as for an unknown one.
WindowHandle WindowParent(WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    return w ? w->fParent : kNoWindow;
}

WindowHandle WindowOwner(WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    return w ? w->fOwner : kNoWindow;
}

bool IsDescendant(WindowHandle ancestor, WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    return IsDescendantLocked(s, ancestor, window);
}

// kNext goes towards the back of the order, kPrevious towards the front, and kNoWindow marks
// either end. Top-level windows are siblings of each other, whichever thread they belong to.
WindowHandle RelatedWindow(WindowHandle window, WindowRelation relation) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return kNoWindow;
    if (relation == WindowRelation::kOwner) return w->fOwner;
    if (relation == WindowRelation::kChild) return w->fChildren.empty() ? kNoWindow : w->fChildren.front();
    std::vector<WindowHandle>* siblings = SiblingsLocked(s, *w);
    if (!siblings || siblings->empty()) return kNoWindow;
    auto it = std::find(siblings->begin(), siblings->end(), window);
    switch (relation) {
    case WindowRelation::kFirst: return siblings->front();
    case WindowRelation::kLast: return siblings->back();
    case WindowRelation::kNext:
        return (it == siblings->end() || std::next(it) == siblings->end()) ? kNoWindow : *std::next(it);
    case WindowRelation::kPrevious: return (it == siblings->end() || it == siblings->begin()) ? kNoWindow : *std::prev(it);
    default: return kNoWindow;
    }
}

// Descendants of every depth, parents before their children; the first entry collected is the
// window itself and is erased.
std::vector<WindowHandle> ChildWindows(WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    std::vector<WindowHandle> all;
    CollectPreOrderLocked(s, window, all);
    if (!all.empty()) all.erase(all.begin());
    return all;
}

std::vector<WindowHandle> ThreadWindows(uint32_t threadId) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    std::vector<WindowHandle> windows;
    for (WindowHandle top : s.fTopLevels) {
        WindowRecord* w = FindLocked(s, top);
        if (w && w->fThread == threadId) windows.push_back(top);
    }
    return windows;
}

// Looks at direct children only, from the front, so the topmost one wins where they overlap. The
// point needs no conversion, since a child's fBox is in its parent's client coordinates. Outside
// the parent gives kNoWindow; inside it but over no child gives the parent.
WindowHandle ChildWindowAt(WindowHandle parent, Point clientPoint, uint32_t skip) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* p = FindLocked(s, parent);
    if (!p || !ClientBoxOf(*p).Contains(clientPoint)) return kNoWindow;
    for (WindowHandle child : p->fChildren) {
        WindowRecord* c = FindLocked(s, child);
        if (!c) continue;
        if ((skip & kSkipInvisible) && !c->fVisible) continue;
        if ((skip & kSkipDisabled) && !c->fEnabled) continue;
        if (c->fBox.Contains(clientPoint)) return child;
    }
    return parent;
}

// --- Geometry and order ----------------------------------------------------------------

Box WindowBox(WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return Box{};
    const Point origin = ScreenOriginLocked(s, *w);
    return Box{origin.x, origin.y, origin.x + w->fBox.Width(), origin.y + w->fBox.Height()};
}

Box WindowBoxInParent(WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    return w ? w->fBox : Box{};
}

Box ClientBox(WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    return w ? ClientBoxOf(*w) : Box{};
}

// An unknown window returns the point unchanged, which cannot be told from a window at 0,0.
Point ClientToScreen(WindowHandle window, Point point) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return point;
    const Point origin = ScreenOriginLocked(s, *w);
    return Point{point.x + origin.x, point.y + origin.y};
}

Point ScreenToClient(WindowHandle window, Point point) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return point;
    const Point origin = ScreenOriginLocked(s, *w);
    return Point{point.x - origin.x, point.y - origin.y};
}

// Takes a box relative to the parent, or to the screen for a top-level window, and sends kMsgSize
// and kMsgMove only for what changed. Going from 0,0,100,50 to 10,0,110,50 is a move alone, as
// width and height stay 100 and 50.
bool MoveWindow(WindowHandle window, const Box& box) {
    State& s = Sys();
    Box placed = box;
    if (placed.right < placed.left) placed.right = placed.left;
    if (placed.bottom < placed.top) placed.bottom = placed.top;
    bool moved = false;
    bool sized = false;
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        WindowRecord* w = FindLocked(s, window);
        if (!w) return false;
        const Box old = w->fBox;
        w->fBox = placed;
        moved = old.left != placed.left || old.top != placed.top;
        sized = old.Width() != placed.Width() || old.Height() != placed.Height();
        if (sized) {
            // Dropped first because a box from before a shrink could reach outside the new client
            // area, which is then invalidated whole.
            w->fUpdate = Box{};
            InvalidateLocked(s, *w, ClientBoxOf(*w));
        }
    }
    if (!moved && !sized) return true;
    UiSyncWidget(window);
    if (sized) SendToWindow(window, kMsgSize, 0, MakeLongParam(placed.Width(), placed.Height()));
    if (moved) SendToWindow(window, kMsgMove, 0, MakeLongParam(placed.left, placed.top));
    return true;
}

bool BringToTop(WindowHandle window) {
    State& s = Sys();
    WindowHandle parent = kNoWindow;
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        WindowRecord* w = FindLocked(s, window);
        if (!w) return false;
        std::vector<WindowHandle>* siblings = SiblingsLocked(s, *w);
        if (!siblings) return false;
        Unlink(*siblings, window);
        siblings->insert(siblings->begin(), window);
        parent = w->fParent;
    }
    // Only a top-level window has no parent here.
    if (parent == kNoWindow) UiRaise(window);
    else UiRestack(parent);
    return true;
}

// Both must have the same fParent; two top-level windows pass because theirs is kNoWindow. With
// the order A, B, C, placing A behind B gives B, A, C.
bool PlaceBehind(WindowHandle window, WindowHandle sibling) {
    State& s = Sys();
    WindowHandle parent = kNoWindow;
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        WindowRecord* w = FindLocked(s, window);
        WindowRecord* other = FindLocked(s, sibling);
        if (!w || !other || window == sibling || w->fParent != other->fParent) return false;
        std::vector<WindowHandle>* siblings = SiblingsLocked(s, *w);
        if (!siblings) return false;
        Unlink(*siblings, window);
        // Searched only after Unlink, because the erase shifts the elements and an earlier
        // iterator would no longer be valid.
        auto it = std::find(siblings->begin(), siblings->end(), sibling);
        siblings->insert(it == siblings->end() ? it : std::next(it), window);
        parent = w->fParent;
    }
    // Top-level windows keep the order for RelatedWindow only: stacking
    // behind another is the window manager's business.
    if (parent != kNoWindow) UiRestack(parent);
    return true;
}

bool SetTopmost(WindowHandle window, bool topmost) {
    State& s = Sys();
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        WindowRecord* w = FindLocked(s, window);
        if (!w || w->IsChild()) return false;
        if (topmost) w->fExStyle |= kExStyleTopmost;
        else w->fExStyle &= ~kExStyleTopmost;
        Unlink(s.fTopLevels, window);
        s.fTopLevels.insert(s.fTopLevels.begin(), window);
    }
    UiSyncWidget(window);
    UiRaise(window);
    return true;
}

// --- State ---------------------------------------------------------------------------------

uint32_t WindowStyle(WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return 0;
    // kStyleVisible here speaks for the window alone, while IsWindowVisible also asks its
    // ancestors.
    return w->fStyle | (w->fVisible ? kStyleVisible : 0) | (w->fEnabled ? 0 : kStyleDisabled);
}

uint32_t WindowExStyle(WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    return w ? w->fExStyle : 0;
}

// Child and popup keep their values from creation, as kStyleChild has already decided which list
// holds the window. Visible and disabled bits in style are ignored; SetWindowVisible and
// SetWindowEnabled change those states.
bool SetWindowStyle(WindowHandle window, uint32_t style) {
    constexpr uint32_t kKept = kStyleVisible | kStyleDisabled | kStyleChild | kStylePopup;
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return false;
    w->fStyle = (w->fStyle & (kStyleChild | kStylePopup)) | (style & ~kKept);
    return true;
}

// Returns the window's own former visibility, whatever its ancestors show; an unknown window also
// gives false. No change means no repaint and no Ui call.
bool SetWindowVisible(WindowHandle window, bool visible) {
    State& s = Sys();
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        WindowRecord* w = FindLocked(s, window);
        if (!w) return false;
        const bool was = w->fVisible;
        if (was == visible) return was;
        w->fVisible = visible;
        if (visible) {
            // Descendants come into view together with the window, so the whole tree is marked for
            // painting, except windows whose own fVisible is unset.
            std::vector<WindowHandle> tree;
            CollectPreOrderLocked(s, window, tree);
            for (WindowHandle h : tree) {
                WindowRecord* r = FindLocked(s, h);
                if (r->fVisible) InvalidateLocked(s, *r, ClientBoxOf(*r));
            }
        }
    }
    UiSyncWidget(window);
    return !visible;
}

bool IsWindowVisible(WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    return w && IsShownLocked(s, *w);
}

// Returns whether the window was enabled before: disabling an enabled one gives true. kMsgEnable
// is sent only on a change and after the flag is set, so a handler sees the new state.
bool SetWindowEnabled(WindowHandle window, bool enabled) {
    State& s = Sys();
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        WindowRecord* w = FindLocked(s, window);
        if (!w) return false;
        if (w->fEnabled == enabled) return enabled;
        w->fEnabled = enabled;
    }
    UiSyncWidget(window);
    SendToWindow(window, kMsgEnable, enabled ? 1 : 0, 0);
    return !enabled;
}

// The window's own flag only; a disabled parent does not count.
bool IsWindowEnabled(WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    return w && w->fEnabled;
}

bool SetWindowTitle(WindowHandle window, std::string_view title) {
    State& s = Sys();
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        WindowRecord* w = FindLocked(s, window);
        if (!w) return false;
        w->fTitle = std::string(title);
    }
    UiSyncWidget(window);
    return true;
}

std::string WindowTitle(WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    return w ? w->fTitle : std::string();
}

// --- Properties and user data --------------------------------------------------------------

bool SetProperty(WindowHandle window, std::string_view name, uintptr_t value) {
    if (name.empty()) return false;
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return false;
    // Names match without regard to ASCII case, and the spelling given first is kept when a value
    // is replaced.
    for (auto& [key, stored] : w->fProperties) {
        if (EqualsIgnoringAsciiCase(key, name)) {
            stored = value;
            return true;
        }
    }
    w->fProperties.emplace_back(std::string(name), value);
    return true;
}

// 0 can mean an unknown window, a missing property or a stored 0.
uintptr_t Property(WindowHandle window, std::string_view name) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return 0;
    for (const auto& [key, stored] : w->fProperties) {
        if (EqualsIgnoringAsciiCase(key, name)) return stored;
    }
    return 0;
}

// Hands the value back so that a caller who stored a pointer can free what it points to; only the
// entry is dropped here.
uintptr_t RemoveProperty(WindowHandle window, std::string_view name) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return 0;
    for (auto it = w->fProperties.begin(); it != w->fProperties.end(); ++it) {
        if (EqualsIgnoringAsciiCase(it->first, name)) {
            const uintptr_t value = it->second;
            w->fProperties.erase(it);
            return value;
        }
    }
    return 0;
}

intptr_t SetUserData(WindowHandle window, intptr_t value) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return 0;
    const intptr_t previous = w->fUserData;
    w->fUserData = value;
    return previous;
}

intptr_t UserData(WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    return w ? w->fUserData : 0;
}

// --- Timers ----------------------------------------------------------------------------------

uintptr_t StartWindowTimer(WindowHandle window, uintptr_t id, uint32_t periodMs) {
    // 0 is the failure result, so it cannot serve as an id.
    if (id == 0) return 0;
    constexpr uint32_t kShortestPeriodMs = 10;
    const uint32_t period = periodMs < kShortestPeriodMs ? kShortestPeriodMs : periodMs;
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w || w->fDestroying) return 0;
    std::shared_ptr<ThreadQueue> q = QueueOfLocked(s, w->fThread);
    if (!q) return 0;
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(period);
    // Window and id together name a timer: starting it again changes its period and counts from
    // now instead of adding a second one.
    auto it = std::find_if(q->fTimers.begin(), q->fTimers.end(),
                           [&](const WindowTimer& t) { return t.fWindow == window && t.fId == id; });
    if (it != q->fTimers.end()) {
        it->fPeriodMs = period;
        it->fDue = due;
    } else {
        q->fTimers.push_back(WindowTimer{window, id, period, due});
    }
    // The owner may be waiting without a deadline: let it take the new one.
    WakeLocked(s, *q);
    return id;
}

bool StopWindowTimer(WindowHandle window, uintptr_t id) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return false;
    std::shared_ptr<ThreadQueue> q = QueueOfLocked(s, w->fThread);
    if (!q) return false;
    auto it = std::find_if(q->fTimers.begin(), q->fTimers.end(),
                           [&](const WindowTimer& t) { return t.fWindow == window && t.fId == id; });
    if (it == q->fTimers.end()) return false;
    // Nobody is woken, as taking a timer away can only move the next deadline later.
    q->fTimers.erase(it);
    return true;
}

// --- Capture, focus and activation ---------------------------------------------------------------

WindowHandle CaptureMouse(WindowHandle window) {
    // Returns the former holder, to which no message is sent. From now on DeliverMouse aims at
    // this window wherever the pointer is, until ReleaseMouse, another capture or the window's
    // end.
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    if (!FindLocked(s, window)) return kNoWindow;
    const WindowHandle previous = s.fCapture;
    s.fCapture = window;
    return previous;
}

bool ReleaseMouse() {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    s.fCapture = kNoWindow;
    return true;
}

WindowHandle MouseCaptureWindow() {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    return s.fCapture;
}

// Changes s.fFocus first and tells the windows after, so a handler that calls FocusWindow gets the
// new one. kNoWindow takes the focus away. A result of kNoWindow can mean an unknown window or
// that nothing had the focus.
WindowHandle SetFocusWindow(WindowHandle window) {
    State& s = Sys();
    WindowHandle previous = kNoWindow;
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        if (window != kNoWindow && !FindLocked(s, window)) return kNoWindow;
        previous = s.fFocus;
        if (previous == window) return previous;
        s.fFocus = window;
    }
    if (previous != kNoWindow) SendNotify(previous, kMsgKillFocus, ToParam(window), 0);
    if (window != kNoWindow) SendNotify(window, kMsgSetFocus, ToParam(previous), 0);
    UiSetFocus(window);
    return previous;
}

WindowHandle FocusWindow() {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    return s.fFocus;
}

// A child stands for its top-level window. The formerly active window is returned even when the
// handle is unknown and nothing was activated.
WindowHandle ActivateWindow(WindowHandle window) {
    State& s = Sys();
    WindowHandle previous = kNoWindow;
    WindowHandle top = kNoWindow;
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        previous = s.fActive;
        WindowRecord* w = TopLevelLocked(s, FindLocked(s, window));
        if (!w) return previous;
        top = w->fHandle;
    }
    ChangeActivation(top, kActivateActive);
    // Asked even when ChangeActivation found the window active already; DestroyWindow relies on
    // this to make an owner active again.
    UiActivate(top);
    return previous;
}

WindowHandle ActiveWindow() {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    return s.fActive;
}

// The place last reported through DeliverMouse or SetCursorPosition; the window system is not
// asked.
Point CursorPosition() {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    return s.fCursor;
}

// --- Paint -------------------------------------------------------------------------------------

bool InvalidateBox(WindowHandle window, const Box* box) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return false;
    InvalidateLocked(s, *w, box ? *box : ClientBoxOf(*w));
    return true;
}

// With 0,0,100,100 to update, validating 0,0,200,200 empties the update box, while 0,0,50,100
// changes nothing.
bool ValidateBox(WindowHandle window, const Box* box) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return false;
    // The update box is one box, so only a box covering all of it can
    // validate it; a smaller one leaves it as it is.
    if (!box || Intersection(*box, w->fUpdate) == w->fUpdate) w->fUpdate = Box{};
    return true;
}

// Only looks, and leaves the update box in place. It is clipped again because WindowMovedByUser
// can shrink a window while an older, larger update box is pending.
bool UpdateBox(WindowHandle window, Box& box) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    box = w ? Intersection(w->fUpdate, ClientBoxOf(*w)) : Box{};
    return !box.IsEmpty();
}

// Reads and empties the update box under one lock, so an area that another thread invalidates
// meanwhile is in this result or in the next, not lost between them.
Box TakeUpdateBox(WindowHandle window) {
    State& s = Sys();
    std::lock_guard<std::mutex> lock(s.fLock);
    WindowRecord* w = FindLocked(s, window);
    if (!w) return Box{};
    const Box box = Intersection(w->fUpdate, ClientBoxOf(*w));
    w->fUpdate = Box{};
    return box;
}

// Paints at once, on the window's own thread only; false means there was nothing to paint or the
// caller may not. The inner block ends the lock before dispatching, since CursorPosition and the
// procedure take it again.
bool PaintNow(WindowHandle window) {
    {
        State& s = Sys();
        std::lock_guard<std::mutex> lock(s.fLock);
        WindowRecord* w = FindLocked(s, window);
        if (!w || w->fThread != CurrentThreadId() || w->fUpdate.IsEmpty() || !IsShownLocked(s, *w)) return false;
    }
    DispatchToWindow(Message{window, kMsgPaint, 0, 0, Milliseconds(), CursorPosition()});
    return true;
}

// --- Presentation --------------------------------------------------------------------------------

bool PresentPixels(WindowHandle window, const uint32_t* pixels, int32_t width, int32_t height, int32_t strideBytes,
                   const Box& sourceBox, Point destination) {
    // A row must hold width pixels of 4 bytes: width 100 needs a stride of at least 400, so a
    // negative stride is refused too.
    if (!pixels || width <= 0 || height <= 0 || strideBytes / 4 < width) return false;
    // s.fLock and buffer->fLock are taken one after the other, never together, so a long copy does
    // not hold up other window calls. The shared pointer keeps the buffer alive if the window is
    // destroyed meanwhile.
    State& s = Sys();
    std::shared_ptr<PresentationBuffer> buffer;
    Box client;
    {
        std::lock_guard<std::mutex> lock(s.fLock);
        WindowRecord* w = FindLocked(s, window);
        if (!w) return false;
        if (!w->fBuffer) w->fBuffer = std::make_shared<PresentationBuffer>();
        buffer = w->fBuffer;
        client = ClientBoxOf(*w);
    }
    Box shown;
    {
        std::lock_guard<std::mutex> lock(buffer->fLock);
        if (buffer->fWidth != client.Width() || buffer->fHeight != client.Height()) {
            // Follow the window's size, keeping what overlaps.
            std::vector<uint32_t> resized(static_cast<size_t>(client.Width()) * static_cast<size_t>(client.Height()),
                                          0xFF000000u);
            const int32_t keepW = std::min(buffer->fWidth, client.Width());
            const int32_t keepH = std::min(buffer->fHeight, client.Height());
            for (int32_t y = 0; y < keepH; ++y) {
                // Copied row by row because the old and new widths put rows at different offsets;
                // newly uncovered pixels keep the opaque black of the fill.
                std::memcpy(&resized[static_cast<size_t>(y) * static_cast<size_t>(client.Width())],
                            &buffer->fPixels[static_cast<size_t>(y) * static_cast<size_t>(buffer->fWidth)],
                            static_cast<size_t>(keepW) * 4);
            }
            buffer->fPixels.swap(resized);
            buffer->fWidth = client.Width();
            buffer->fHeight = client.Height();
        }
        // Clip the source to the pixel area, then the destination to the
        // buffer, moving the other side along. The arithmetic is 64-bit:
        // boxes and places anywhere in the 32-bit range must not overflow.
        const Box src = Intersection(sourceBox, Box{0, 0, width, height});
        // An empty source fails, whereas one that lands wholly outside the buffer returns true
        // below without a repaint.
        if (src.IsEmpty()) return false;
        int64_t srcLeft = src.left;
        int64_t srcTop = src.top;
        // What was cut off the source's left edge moves the target right: a source box from -10
        // with destination 0 starts at 0 with dx = 10.
        int64_t dx = static_cast<int64_t>(destination.x) + (srcLeft - sourceBox.left);
        int64_t dy = static_cast<int64_t>(destination.y) + (srcTop - sourceBox.top);
        // dx is negative, so subtracting it moves the source right: dx = -5 turns srcLeft 0 into
        // 5, and dx becomes 0.
        if (dx < 0) { srcLeft -= dx; dx = 0; }
        if (dy < 0) { srcTop -= dy; dy = 0; }
        // With src.right 50, srcLeft 5 and dx 0, 45 pixels remain; a buffer 40 wide cuts them to
        // 40.
        const int64_t copyW = std::min<int64_t>(src.right - srcLeft, buffer->fWidth - dx);
        const int64_t copyH = std::min<int64_t>(src.bottom - srcTop, buffer->fHeight - dy);
        if (copyW <= 0 || copyH <= 0) return true;
        const auto* base = reinterpret_cast<const uint8_t*>(pixels);
        for (int64_t y = 0; y < copyH; ++y) {
            // Steps in bytes, as a stride may hold padding after a row's pixels.
            const auto* row = reinterpret_cast<const uint32_t*>(base + (srcTop + y) * static_cast<int64_t>(strideBytes)) +
                              srcLeft;
            uint32_t* out = &buffer->fPixels[static_cast<size_t>((dy + y) * buffer->fWidth + dx)];
            // The engine's fourth byte is transparency; what reaches the
            // screen is opaque.
            for (int64_t x = 0; x < copyW; ++x) out[x] = row[x] | 0xFF000000u;
        }
        shown = Box{static_cast<int32_t>(dx), static_cast<int32_t>(dy), static_cast<int32_t>(dx + copyW),
                    static_cast<int32_t>(dy + copyH)};
    }
    UiRepaint(window, shown);
    return true;
}

bool GrabWindowPixels(WindowHandle window, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    // Reset first, so that without a gui the caller gets an empty picture and not a stale one.
    pixels.clear();
    width = 0;
    height = 0;
    if (!HasGui()) return false;
    bool ok = false;
    // The lambda writes to ok and the outputs by reference, so this relies on CallOnUiThread
    // returning only after it has run.
    CallOnUiThread([&] { ok = UiGrab(window, pixels, width, height); });
    return ok;
}

} // namespace plat
