#pragma once
// Windows: classes, creation and destruction, the window tree and its order,
// geometry, visible and enabled state, titles, properties and user data,
// timers, mouse capture, keyboard focus, activation, invalidation and paint,
// and the presentation buffer through which a window's pixels reach the
// screen.
//
// Threads and ownership:
// - A window belongs to the thread that made it: its messages (posted input,
//   paint, timers, sent messages) are handled on that thread, and only that
//   thread may destroy it. Every other function may be called from any
//   thread; state is read and changed at once, under one lock.
// - What a window shows is a Qt widget that always lives on the UI thread
//   (platform/Gui.h): a top-level window is a Qt window there, a child window
//   a widget inside its parent's widget, even when another thread owns it
//   (the stage's control window belongs to the stage thread). Changes made
//   on another thread reach the widget when the UI thread next pumps.
//   Without a GuiSession windows still exist, only nothing is shown.
// - Input on a widget becomes mouse, key and character messages posted to the
//   owner thread of the window that receives it (the window holding the mouse
//   capture, the focus window for keys); activation messages likewise.
// - A window's pixels: the owner thread draws into a presentation buffer
//   (PresentPixels) and the UI thread shows it; a window that never presented
//   anything shows its class background.
// - Coordinates: a top-level window's box is in screen coordinates, a child
//   window's box in its parent's client coordinates. Windows have no frame of
//   their own (the window manager draws any frame outside), so a window's box
//   and its client area coincide.
// - Handles are never reused; a handle whose window is gone makes every
//   function do nothing and answer 0, false or an empty value.
//
// Contents: styles; classes; creation and destruction; the tree; geometry and
// order; state; properties and user data; timers; capture, focus, activation;
// paint; presentation.

#include "platform/Message.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// --- Styles -------------------------------------------------------------------------

// Class styles. Only kClassDoubleClicks changes behaviour (double-click
// messages); the others are kept for the caller.
inline constexpr uint32_t kClassVerticalRedraw = 0x0001;
inline constexpr uint32_t kClassHorizontalRedraw = 0x0002;
inline constexpr uint32_t kClassDoubleClicks = 0x0008;
inline constexpr uint32_t kClassOwnDc = 0x0020;

// Window styles. A window with kStyleChild and a parent is a child window;
// any other window is top-level: with kStylePopup a borderless window, else a
// window with a caption. kStyleVisible shows the window once it is made;
// kStyleDisabled makes it disabled.
inline constexpr uint32_t kStyleOverlapped = 0x00000000;
inline constexpr uint32_t kStyleTabStop = 0x00010000;
inline constexpr uint32_t kStyleGroup = 0x00020000;
inline constexpr uint32_t kStyleCaption = 0x00C00000;
inline constexpr uint32_t kStyleClipChildren = 0x02000000;
inline constexpr uint32_t kStyleClipSiblings = 0x04000000;
inline constexpr uint32_t kStyleDisabled = 0x08000000;
inline constexpr uint32_t kStyleVisible = 0x10000000;
inline constexpr uint32_t kStyleChild = 0x40000000;
inline constexpr uint32_t kStylePopup = 0x80000000;
// Extended style: the top-level window stays above the others.
inline constexpr uint32_t kExStyleTopmost = 0x00000008;

// --- Classes --------------------------------------------------------------------------

// A window procedure: (window, message, wParam, lParam) -> result. A plain
// function of that signature converts to it.
using WindowProcedure = std::function<LResult(WindowHandle, uint32_t, WParam, LParam)>;

// A window class: the procedure and defaults shared by the windows made from
// it. Names compare without regard to ASCII case.
struct WindowClass {
    std::string name;
    uint32_t style = 0;
    WindowProcedure procedure; // empty: DefaultWindowProcedure
    // What the window shows where it has no presented pixels: this colour
    // (0xRRGGBB) when hasBackground, else nothing of its own (a child window
    // lets its parent show through).
    bool hasBackground = false;
    uint32_t backgroundRgb = 0;
};

// False when a class of that name exists already, or the name is empty.
bool RegisterWindowClass(const WindowClass& windowClass);
// False when no such class exists or a window of it still exists.
bool UnregisterWindowClass(std::string_view name);
// True when the class exists; copies it into `out` when given.
bool FindWindowClass(std::string_view name, WindowClass* out = nullptr);

// --- Creation and destruction ---------------------------------------------------------

// What a window is made from. `title` is text of the system code page.
// `creationData` is handed to the procedure with kMsgNcCreate and kMsgCreate,
// whose lParam points at this record (CreationFromParam).
struct WindowCreation {
    std::string className;
    std::string title;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    Box box;
    // The parent of a child window; for a top-level window its owner (kept,
    // see WindowOwner).
    WindowHandle parent = kNoWindow;
    void* creationData = nullptr;
};

inline const WindowCreation* CreationFromParam(LParam lParam) {
    return reinterpret_cast<const WindowCreation*>(static_cast<intptr_t>(lParam));
}

// The size limits of a top-level window (widths in x, heights in y). When a
// top-level window is made, kMsgGetMinMaxInfo is sent with lParam pointing at
// this record filled with the defaults below; what the procedure leaves in
// it bounds the sizes the user can give the window (a smallest size equal to
// the largest fixes the size). The maximised size and position are kept for
// the procedure's use only.
struct SizeLimits {
    Point maximizedSize{30000, 30000};
    Point maximizedPosition{0, 0};
    Point smallestTrackSize{0, 0};
    Point largestTrackSize{30000, 30000};
};

inline SizeLimits* SizeLimitsFromParam(LParam lParam) {
    return reinterpret_cast<SizeLimits*>(static_cast<intptr_t>(lParam));
}

// Makes a window owned by the calling thread: sends kMsgNcCreate (answered 0:
// refused) and kMsgCreate (answered -1: refused), then for a top-level window
// kMsgGetMinMaxInfo, then kMsgSize and kMsgMove, then shows it when the style
// says kStyleVisible. New top-level windows go to the front, new children
// behind their existing siblings. kNoWindow when the class is unknown, a
// child names no existing parent, or the procedure refused (the window is
// then destroyed again).
WindowHandle CreateWindow(const WindowCreation& creation);

// Destroys the window and its descendants; only the owner thread may. Hides
// the window, drops focus, capture and activation held inside it, sends
// kMsgDestroy to the window and then to its descendants (parents before
// children, siblings in order), then kMsgNcDestroy to the descendants
// (children before parents) and last to the window itself. Messages for a
// descendant owned by another thread are sent to that thread. Timers of the
// destroyed windows stop. False when the window does not exist, is being
// destroyed already, or belongs to another thread.
bool DestroyWindow(WindowHandle window);

bool WindowExists(WindowHandle window);

// The behaviour of a window for messages its procedure leaves alone:
// kMsgNcCreate answers 1, kMsgClose destroys the window, kMsgPaint validates
// the window, kMsgEraseBackground answers 1; everything else answers 0.
LResult DefaultWindowProcedure(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);

// Replaces the window's procedure (subclassing) and returns the previous one,
// which the new one may call; empty when the window does not exist.
WindowProcedure SetWindowProcedure(WindowHandle window, WindowProcedure procedure);

// --- The tree --------------------------------------------------------------------------

uint32_t WindowThreadId(WindowHandle window);
// A child window's parent; kNoWindow for a top-level window.
WindowHandle WindowParent(WindowHandle window);
// The window a top-level window was made with as its parent; kNoWindow else.
WindowHandle WindowOwner(WindowHandle window);
// True when `window` is a child, grandchild ... of `ancestor`.
bool IsDescendant(WindowHandle ancestor, WindowHandle window);

// Sibling order is front to back: the first sibling is in front.
enum class WindowRelation {
    kFirst,    // the first (frontmost) sibling of the window
    kLast,     // the last sibling
    kNext,     // the sibling behind the window
    kPrevious, // the sibling in front of the window
    kOwner,    // WindowOwner
    kChild,    // the window's first child
};
// Top-level windows of all threads are siblings of each other.
WindowHandle RelatedWindow(WindowHandle window, WindowRelation relation);

// Every descendant, depth first, each window before its children, siblings
// front to back.
std::vector<WindowHandle> ChildWindows(WindowHandle window);
// The top-level windows of the thread, front to back.
std::vector<WindowHandle> ThreadWindows(uint32_t threadId);

inline constexpr uint32_t kSkipInvisible = 0x1;
inline constexpr uint32_t kSkipDisabled = 0x2;
// The frontmost direct child of `parent` whose box holds the point (in the
// parent's client coordinates), skipping hidden or disabled children when
// asked; the parent itself when the point is in its client area but in no
// such child; kNoWindow when the point is outside the parent.
WindowHandle ChildWindowAt(WindowHandle parent, Point clientPoint, uint32_t skip);

// --- Geometry and order ----------------------------------------------------------------

// The window's box on the screen.
Box WindowBox(WindowHandle window);
// The window's box where its parent places it: in the parent's client
// coordinates for a child, on the screen for a top-level window.
Box WindowBoxInParent(WindowHandle window);
// The client area in its own coordinates: (0, 0, width, height).
Box ClientBox(WindowHandle window);
Point ClientToScreen(WindowHandle window, Point point);
Point ScreenToClient(WindowHandle window, Point point);

// Moves and sizes the window (box as WindowBoxInParent). Sends kMsgSize when
// the size changed (the whole window then needs painting) and kMsgMove when
// the position changed. False when the window does not exist.
bool MoveWindow(WindowHandle window, const Box& box);

// Puts the window in front of its siblings.
bool BringToTop(WindowHandle window);
// Puts the window right behind `sibling` (another child of the same parent,
// or another top-level window).
bool PlaceBehind(WindowHandle window, WindowHandle sibling);
// Keeps a top-level window above the others (kExStyleTopmost) or not.
bool SetTopmost(WindowHandle window, bool topmost);

// --- State ---------------------------------------------------------------------------------

uint32_t WindowStyle(WindowHandle window);
uint32_t WindowExStyle(WindowHandle window);
// Replaces the style bits that have no state of their own (all but
// kStyleVisible, kStyleDisabled, kStyleChild and kStylePopup, which keep
// their values; use the functions below for those).
bool SetWindowStyle(WindowHandle window, uint32_t style);

// Shows or hides the window; returns whether it was shown before. Showing
// makes the window and its shown descendants need painting.
bool SetWindowVisible(WindowHandle window, bool visible);
// True when the window and all its ancestors are shown.
bool IsWindowVisible(WindowHandle window);

// Enables or disables the window (a disabled window gets no mouse or key
// input, nor the user's close request); sends kMsgEnable when the state
// changes. Returns whether it was enabled before.
bool SetWindowEnabled(WindowHandle window, bool enabled);
bool IsWindowEnabled(WindowHandle window);

// Titles are text of the system code page.
bool SetWindowTitle(WindowHandle window, std::string_view title);
std::string WindowTitle(WindowHandle window);

// --- Properties and user data --------------------------------------------------------------

// A table of named values per window (names compare without regard to ASCII
// case). Property answers 0 for a name that is not set; RemoveProperty
// answers the value it removed, or 0.
bool SetProperty(WindowHandle window, std::string_view name, uintptr_t value);
uintptr_t Property(WindowHandle window, std::string_view name);
uintptr_t RemoveProperty(WindowHandle window, std::string_view name);

// One pointer-sized value per window; Set answers the previous value.
intptr_t SetUserData(WindowHandle window, intptr_t value);
intptr_t UserData(WindowHandle window);

// --- Timers ----------------------------------------------------------------------------------

// Starts (or restarts) the window's timer `id` (not 0): kMsgTimer with wParam
// = id comes to the owner thread every `periodMs` milliseconds (at least 10).
// A timer message is made only when the thread reads its queue and the
// timer is due, and only one per timer however many periods have passed.
// Answers id, or 0 when the window does not exist or id is 0.
uintptr_t StartWindowTimer(WindowHandle window, uintptr_t id, uint32_t periodMs);
bool StopWindowTimer(WindowHandle window, uintptr_t id);

// --- Capture, focus and activation ---------------------------------------------------------------

// All threads share one input state: one capture window, one focus window and
// one active window for the whole process.

// While a window holds the capture, every mouse message goes to it (in its
// client coordinates), wherever the mouse is. Answers the previous holder.
WindowHandle CaptureMouse(WindowHandle window);
bool ReleaseMouse();
WindowHandle MouseCaptureWindow();

// Gives the keyboard focus to the window (kNoWindow: to none). The window
// losing it gets kMsgKillFocus, the one gaining it kMsgSetFocus: called at
// once for windows of the calling thread, queued ahead of posted messages for
// others (SendNotify). Key and character messages go to the focus window.
// Answers the previous focus window (kNoWindow also when the window does not
// exist and nothing changed).
WindowHandle SetFocusWindow(WindowHandle window);
WindowHandle FocusWindow();

// Activates a top-level window and brings it to the front; kMsgActivate is
// posted to the window losing and the one gaining the activation, and
// kMsgActivateApp to every top-level window when the application as a whole
// gains or loses it. The same happens when the user activates a window. A
// window deactivated while it holds the focus window loses the focus
// (kMsgKillFocus) and gets it back (kMsgSetFocus) when it is activated again.
// Answers the previously active window.
WindowHandle ActivateWindow(WindowHandle window);
WindowHandle ActiveWindow();

// The last known position of the mouse on the screen.
Point CursorPosition();

// --- Paint -------------------------------------------------------------------------------------

// Each window has an update box (the bounding box of what needs painting, in
// client coordinates). While it is not empty and the window is visible, the
// owner thread reads kMsgPaint for it.

// Adds the box (null: the whole client area) to the update box.
bool InvalidateBox(WindowHandle window, const Box* box = nullptr);
// Removes the box (null: everything) from the update box; a partial box that
// leaves part of the update box uncovered leaves the update box as it is.
bool ValidateBox(WindowHandle window, const Box* box = nullptr);
// The update box; false when it is empty.
bool UpdateBox(WindowHandle window, Box& box);
// For the handler of kMsgPaint: answers the update box (clipped to the client
// area) and validates the window.
Box TakeUpdateBox(WindowHandle window);
// When the window belongs to the calling thread and needs painting, calls its
// procedure with kMsgPaint at once.
bool PaintNow(WindowHandle window);

// --- Presentation --------------------------------------------------------------------------------

// Copies `sourceBox` of a 32-bit pixel area (the engine's layout: blue, green,
// red, then a transparency byte that is ignored here; `strideBytes` per row)
// into the window's presentation buffer with its top-left corner at
// `destination` (client coordinates), and has that part of the window shown
// again. The buffer has the window's client size; parts that fall outside the
// source or the buffer are left out. Any thread may present; the owner thread
// normally does, from its kMsgPaint handler. False when the window does not
// exist or the arguments describe no pixels.
bool PresentPixels(WindowHandle window, const uint32_t* pixels, int32_t width, int32_t height, int32_t strideBytes,
                   const Box& sourceBox, Point destination);

// What the window shows now (with its children), as 32-bit pixels in the
// engine's layout (transparency byte 0: opaque), row after row. Runs on the
// UI thread (the caller waits). False without a GuiSession or widget.
bool GrabWindowPixels(WindowHandle window, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);

} // namespace plat
