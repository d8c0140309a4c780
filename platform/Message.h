#pragma once
// The window message record and the numbers carried in it: message numbers,
// mouse and key parameters, virtual key codes, window handles, points and
// boxes. Plain values that any thread may copy; nothing here owns anything.
//
// Message numbers, parameter layouts and key codes have the numeric values
// that the system's code was written against, so that tables and switches
// keep their numbers; the names are this layer's own.
//
// Contents:
//   handles and parameters    WindowHandle, WParam, LParam, LResult
//   geometry                  Point, Box (half-open)
//   the record                Message
//   message numbers           kMsg...
//   parameter helpers         MakeLongParam, LowWord, HighWord, PointFromParam
//   mouse and key values      kMouse..., kActivate..., kKey...

#include <cstdint>

namespace plat {

// --- Handles and parameters --------------------------------------------------

// A window handle: an opaque small number, never reused within a process;
// kNoWindow (0) is no window. Handles cross threads and travel in message
// parameters (ToParam / WindowFromParam).
enum class WindowHandle : uint32_t {};
inline constexpr WindowHandle kNoWindow{};

// The two message parameters are 64 bits wide so that they can carry
// pointers; the result of a window procedure likewise.
using WParam = uint64_t;
using LParam = int64_t;
using LResult = int64_t;

inline constexpr uint32_t HandleValue(WindowHandle window) { return static_cast<uint32_t>(window); }
inline constexpr WParam ToParam(WindowHandle window) { return static_cast<WParam>(HandleValue(window)); }
inline constexpr WindowHandle WindowFromParam(uint64_t param) {
    return static_cast<WindowHandle>(static_cast<uint32_t>(param));
}

// --- Geometry -------------------------------------------------------------------

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// A box covers x from left up to but not including right, and y likewise.
struct Box {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    friend bool operator==(const Box&, const Box&) = default;
};

// The overlap of two boxes; an empty box (all zero) when they do not overlap.
inline Box Intersection(const Box& a, const Box& b) {
    Box r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
          a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    return r.IsEmpty() ? Box{} : r;
}

// The smallest box covering both; an empty box does not count.
inline Box BoundingUnion(const Box& a, const Box& b) {
    if (a.IsEmpty()) return b.IsEmpty() ? Box{} : b;
    if (b.IsEmpty()) return a;
    return Box{a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
               a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// --- The record --------------------------------------------------------------------

// One message as a queue hands it out. `window` is kNoWindow for a message
// posted to a thread; `time` is the millisecond clock (platform/Clock.h) when
// the message was posted or generated; `point` is the cursor position on the
// screen at that moment.
struct Message {
    WindowHandle window = kNoWindow;
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    uint32_t time = 0;
    Point point;
};

// --- Message numbers --------------------------------------------------------------

inline constexpr uint32_t kMsgNull = 0x0000;
// Sent while a window is made: lParam points at the WindowCreation record
// (platform/Window.h) the window was made from. kMsgNcCreate answered 0 and
// kMsgCreate answered -1 refuse the window.
inline constexpr uint32_t kMsgCreate = 0x0001;
// Sent to a window being destroyed (before its children), then kMsgNcDestroy
// (after its children): see DestroyWindow.
inline constexpr uint32_t kMsgDestroy = 0x0002;
// Client origin moved: lParam = MakeLongParam(x, y) in the parent's client
// coordinates (the screen for a top-level window).
inline constexpr uint32_t kMsgMove = 0x0003;
// Client size changed: wParam 0, lParam = MakeLongParam(width, height).
inline constexpr uint32_t kMsgSize = 0x0005;
// Activation of a top-level window: wParam kActivateInactive, kActivateActive
// or kActivateClick; lParam = the other window's handle (0 when none).
inline constexpr uint32_t kMsgActivate = 0x0006;
// Keyboard focus gained (wParam = the window that lost it) or lost (wParam =
// the window that gains it), as handles; 0 when none.
inline constexpr uint32_t kMsgSetFocus = 0x0007;
inline constexpr uint32_t kMsgKillFocus = 0x0008;
// wParam 1 when the window became enabled, 0 when disabled.
inline constexpr uint32_t kMsgEnable = 0x000A;
// The window's update box is not empty; generated while it stays so (see
// BeginPaint in platform/Window.h).
inline constexpr uint32_t kMsgPaint = 0x000F;
// A request to close a top-level window (its close button, or posted by
// anyone). DefaultWindowProcedure destroys the window.
inline constexpr uint32_t kMsgClose = 0x0010;
// Ends a message loop: GetNextMessage returns false on it. wParam = exit code.
inline constexpr uint32_t kMsgQuit = 0x0012;
inline constexpr uint32_t kMsgEraseBackground = 0x0014;
// The application gained (wParam 1) or lost (wParam 0) the activation; sent
// to every top-level window.
inline constexpr uint32_t kMsgActivateApp = 0x001C;
// Posted before each mouse message while no window holds the capture:
// wParam = the window under the cursor, lParam = MakeLongParam(kHitClient,
// the mouse message that follows).
inline constexpr uint32_t kMsgSetCursor = 0x0020;
// Asks a new top-level window for its size limits: lParam points at a
// SizeLimits record (platform/Window.h).
inline constexpr uint32_t kMsgGetMinMaxInfo = 0x0024;
inline constexpr uint32_t kMsgNotify = 0x004E;
inline constexpr uint32_t kMsgNcCreate = 0x0081;
inline constexpr uint32_t kMsgNcDestroy = 0x0082;

// Keys: wParam = virtual key code (kKey...), lParam = repeat count (bits 0-15,
// always 1), scan code (16-23), extended key (24), Alt held (29), key was
// down before (30), key is being released (31). kMsgChar: wParam = one byte
// of the system code page; kMsgImeChar: wParam = lead byte << 8 | trail byte
// of a double-byte character. The "system" variants come while Alt is held.
inline constexpr uint32_t kMsgKeyFirst = 0x0100;
inline constexpr uint32_t kMsgKeyDown = 0x0100;
inline constexpr uint32_t kMsgKeyUp = 0x0101;
inline constexpr uint32_t kMsgChar = 0x0102;
inline constexpr uint32_t kMsgSysKeyDown = 0x0104;
inline constexpr uint32_t kMsgSysKeyUp = 0x0105;
inline constexpr uint32_t kMsgSysChar = 0x0106;
inline constexpr uint32_t kMsgKeyLast = 0x0108;

inline constexpr uint32_t kMsgCommand = 0x0111;
inline constexpr uint32_t kMsgSysCommand = 0x0112;
// A window timer is due: wParam = the timer's id, lParam 0.
inline constexpr uint32_t kMsgTimer = 0x0113;
inline constexpr uint32_t kMsgHScroll = 0x0114;
inline constexpr uint32_t kMsgVScroll = 0x0115;
inline constexpr uint32_t kMsgInitMenu = 0x0116;
inline constexpr uint32_t kMsgCtlColorMsgBox = 0x0132;
inline constexpr uint32_t kMsgCtlColorStatic = 0x0138;

// Mouse: wParam = kMouse... flags held after the event, lParam =
// MakeLongParam(x, y) in the receiving window's client coordinates (signed
// 16-bit values). A double click comes only to windows whose class has
// kClassDoubleClicks; others get a second button-down.
inline constexpr uint32_t kMsgMouseFirst = 0x0200;
inline constexpr uint32_t kMsgMouseMove = 0x0200;
inline constexpr uint32_t kMsgLeftButtonDown = 0x0201;
inline constexpr uint32_t kMsgLeftButtonUp = 0x0202;
inline constexpr uint32_t kMsgLeftButtonDoubleClick = 0x0203;
inline constexpr uint32_t kMsgRightButtonDown = 0x0204;
inline constexpr uint32_t kMsgRightButtonUp = 0x0205;
inline constexpr uint32_t kMsgRightButtonDoubleClick = 0x0206;
inline constexpr uint32_t kMsgMiddleButtonDown = 0x0207;
inline constexpr uint32_t kMsgMiddleButtonUp = 0x0208;
inline constexpr uint32_t kMsgMiddleButtonDoubleClick = 0x0209;
inline constexpr uint32_t kMsgMouseLast = 0x0209;

inline constexpr uint32_t kMsgImeChar = 0x0286;
inline constexpr uint32_t kMsgQueryNewPalette = 0x030F;
inline constexpr uint32_t kMsgPaletteChanged = 0x0311;

// Numbers free for a program's own window messages.
inline constexpr uint32_t kMsgUser = 0x0400;
// Numbers free for a program's own application-wide messages; the framework's
// broadcasts use 0x8000 to 0x8008.
inline constexpr uint32_t kMsgApp = 0x8000;
// Numbers handed out by RegisterMessage (platform/MessageQueue.h).
inline constexpr uint32_t kMsgRegisteredFirst = 0xC000;
inline constexpr uint32_t kMsgRegisteredLast = 0xFFFF;

// --- Parameter helpers ------------------------------------------------------------

// Two 16-bit values packed as low word and high word of the low 32 bits.
inline constexpr LParam MakeLongParam(int32_t low, int32_t high) {
    return static_cast<LParam>((static_cast<uint32_t>(low) & 0xFFFFu) |
                               ((static_cast<uint32_t>(high) & 0xFFFFu) << 16));
}
inline constexpr uint16_t LowWord(uint64_t value) { return static_cast<uint16_t>(value & 0xFFFFu); }
inline constexpr uint16_t HighWord(uint64_t value) { return static_cast<uint16_t>((value >> 16) & 0xFFFFu); }
// The signed point packed by MakeLongParam.
inline constexpr Point PointFromParam(uint64_t value) {
    return Point{static_cast<int16_t>(LowWord(value)), static_cast<int16_t>(HighWord(value))};
}

// --- Mouse, activation and key values -----------------------------------------------

// Held-state flags in the wParam of mouse messages.
inline constexpr uint32_t kMouseLeftButton = 0x0001;
inline constexpr uint32_t kMouseRightButton = 0x0002;
inline constexpr uint32_t kMouseShift = 0x0004;
inline constexpr uint32_t kMouseControl = 0x0008;
inline constexpr uint32_t kMouseMiddleButton = 0x0010;

// Hit-test code of the client area (kMsgSetCursor).
inline constexpr uint32_t kHitClient = 1;

// Low word of kMsgActivate's wParam.
inline constexpr uint32_t kActivateInactive = 0;
inline constexpr uint32_t kActivateActive = 1;
inline constexpr uint32_t kActivateClick = 2;

// Virtual key codes. Letters and digits are their upper-case ASCII codes
// ('A' to 'Z', '0' to '9').
inline constexpr uint32_t kKeyBack = 0x08;
inline constexpr uint32_t kKeyTab = 0x09;
inline constexpr uint32_t kKeyReturn = 0x0D;
inline constexpr uint32_t kKeyShift = 0x10;
inline constexpr uint32_t kKeyControl = 0x11;
inline constexpr uint32_t kKeyAlt = 0x12;
inline constexpr uint32_t kKeyPause = 0x13;
inline constexpr uint32_t kKeyCapsLock = 0x14;
inline constexpr uint32_t kKeyEscape = 0x1B;
inline constexpr uint32_t kKeySpace = 0x20;
inline constexpr uint32_t kKeyPageUp = 0x21;
inline constexpr uint32_t kKeyPageDown = 0x22;
inline constexpr uint32_t kKeyEnd = 0x23;
inline constexpr uint32_t kKeyHome = 0x24;
inline constexpr uint32_t kKeyLeft = 0x25;
inline constexpr uint32_t kKeyUp = 0x26;
inline constexpr uint32_t kKeyRight = 0x27;
inline constexpr uint32_t kKeyDown = 0x28;
inline constexpr uint32_t kKeyInsert = 0x2D;
inline constexpr uint32_t kKeyDelete = 0x2E;
inline constexpr uint32_t kKeyHelp = 0x2F;
inline constexpr uint32_t kKeyF1 = 0x70; // F2 to F12 follow: kKeyF1 + 1 ... kKeyF1 + 11
inline constexpr uint32_t kKeyF12 = 0x7B;

} // namespace plat
