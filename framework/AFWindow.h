#pragma once
// Framework windows: AFWindowClass (the class record a window's creator fills
// in), AFWindowDescription (what a window is made from) and AFWindow, the
// object that wraps one top-level window.
//
// An AFWindow registers its class on first use, makes its window with itself
// as the creation data and finds itself again for every message through the
// window property kAFWindowPropertyName. The framework's window procedure
// (AFWindow::WindowProcedure, registered for every framework class) hands each
// message to the object's HandleMessage, which turns the messages the
// framework cares about into virtual operations; what it leaves goes to the
// platform's default procedure.
//
// Broadcasts: the activation, move and palette operations send the
// framework's messages 0x8000 to 0x8004 and 0x8006 to every descendant window
// with SendNotify, so a control on another thread is never waited for. 0x8005
// is the controls' own message and is never broadcast.
//
// Where the platform differs:
// - A window's box is its client area (windows have no frame of their own),
//   so client boxes and window boxes coincide and frames count as 0 wide.
// - FIXME: the platform has no menus or accelerator tables yet. A window's
//   menu and accelerator table are always none (0): the menu services answer
//   as for a window without a menu and change nothing, and the message loops
//   never find an accelerator table. The operations stay so that callers and
//   UpdateMenus / HandleCommand keep their places.
// - The display is never a palette device: realising a palette changes no
//   system entry, so SetPalette only keeps the colours and the palette
//   messages only announce PaletteChanged.
// - The platform asks a window for its size limits once, while it is being
//   made, when the object is still only an AFWindow: a subclass's TrackLimits
//   does not reach those limits.
//
// Threads: a window belongs to the thread that made it (top-level windows to
// the UI thread); its messages, its deletion and the operations that change
// its state, order or focus run there. The queries and Invalidate / Validate
// may be called from any thread. SetPalette and palette realisation take the
// window's lock.
//
// Ownership: the creator owns the object. A window deletes itself when it is
// closed (CanClose answering true), and AFApplication::DestroyThreadWindows
// deletes the framework windows left at the end of the run; the object owns
// its window and the child controls marked as deleted with it. A subclass's
// HandleMessage must not touch the object after the base's HandleMessage
// handled kMsgClose: the object may be gone.
//
// Deletion: every delete of a window, whatever pointer type it goes through,
// first calls EndBeforeDestruction on the whole object, then runs the
// destructors. A subclass whose window other threads call into (the stage
// window) stops them there, while every part of the object still exists; its
// destructors run only after that. A window that is not deleted (one on the
// stack) skips this step.

#include "engine/MMColor.h"
#include "engine/UUBox.h"
#include "foundation/ALAllocator.h"
#include "foundation/UUFixedString.h"
#include "platform/Message.h"
#include "platform/Window.h"

#include <cstdint>
#include <new>

class AFControl;
class AFWindow;
struct AFWindowClass;

// The name of the window property that holds a framework window's object.
inline constexpr char kAFWindowPropertyName[] = "Lathmoor APFW";

// The framework's broadcast messages, sent to every descendant of a window.
inline constexpr uint32_t kAFAppActivatedMessage = 0x8000;
inline constexpr uint32_t kAFAppDeactivatedMessage = 0x8001;
inline constexpr uint32_t kAFWindowActivatedMessage = 0x8002;
inline constexpr uint32_t kAFWindowDeactivatedMessage = 0x8003;
inline constexpr uint32_t kAFWindowMovedMessage = 0x8004;
inline constexpr uint32_t kAFControlPrivateMessage = 0x8005; // the controls' own; never broadcast
inline constexpr uint32_t kAFPaletteChangedMessage = 0x8006;

// Menu and accelerator-table handles; 0 is none (see above: always none).
using AFMenuHandle = uintptr_t;
using AFAcceleratorHandle = uintptr_t;

// The head of the record that lParam of kMsgNotify points at: the control
// that sends the notification, its id and the notification's code.
struct AFNotifyHeader {
    plat::WindowHandle fFrom = plat::kNoWindow;
    uintptr_t fId = 0;
    uint32_t fCode = 0;
};

using AFWindowProcedure = plat::LResult (*)(plat::WindowHandle, uint32_t, plat::WParam, plat::LParam);

// What a window is made from: its class record, the wanted client area in
// screen coordinates, its style and its extended style (platform/Window.h).
struct AFWindowDescription {
    const AFWindowClass* fClass = nullptr;
    UUBox fBox = UUBox::UUBoxBaseZero();
    uint32_t fStyle = 0;
    uint32_t fExStyle = 0;
};

class AFWindow {
public:
    // Registers the class (when it is not known yet) and makes the window.
    // When either fails the object has no window (Handle() is kNoWindow) and
    // every later operation does nothing.
    explicit AFWindow(const AFWindowDescription& description);
    // Clears the application's active window when it is this one, deletes
    // the child controls marked as deleted with the window, removes the
    // window property and destroys the window (on its owner thread).
    virtual ~AFWindow();
    AFWindow(const AFWindow&) = delete;
    AFWindow& operator=(const AFWindow&) = delete;

    // The delete of a window (see Deletion above): EndBeforeDestruction, the
    // destructors, then the block goes back to the global operator delete.
    static void operator delete(AFWindow* window, std::destroying_delete_t);
    // The global plain and engine forms (foundation/ALAllocator.h), with the
    // deletes that free their block when a constructor throws.
    static void* operator new(size_t size);
    static void* operator new(size_t size, ALAllocator* allocator, int32_t flag) noexcept;
    static void operator delete(void* block) noexcept;
    static void operator delete(void* block, ALAllocator* allocator, int32_t flag) noexcept;

    // --- Virtual operations (their defaults below) ---

    // Called on the whole object when it is deleted, before any destructor
    // runs; does nothing. A subclass ends here the work of other threads
    // that use the object.
    virtual void EndBeforeDestruction();

    // Asked on kMsgClose: true lets the window be deleted.
    virtual bool CanClose();
    // Called on kMsgInitMenu; does nothing.
    virtual void UpdateMenus();
    // A menu or accelerator command; the default takes none (false).
    virtual bool HandleCommand(int32_t commandId);
    // The next child control after `control` in the given direction that
    // accepts the focus, wrapping around once; null when there is none. With
    // no control (or one that is not a child of this window) the walk starts
    // before the first child, or after the last going backward.
    virtual AFControl* NextFocusControl(AFControl* control, bool forward);
    // Broadcast 0x8000 / 0x8001: the application gained / lost activation.
    virtual void AppActivated();
    virtual void AppDeactivated();
    // Broadcast 0x8002 / 0x8003: this window gained / lost activation.
    virtual void WindowActivated();
    virtual void WindowDeactivated();
    // Broadcast 0x8004: the window moved or changed size.
    virtual void MovedOrSized();
    // Broadcast 0x8006: the palette was realised.
    virtual void PaletteChanged();
    // The smallest client size (left, top) and the largest (right, bottom);
    // (0, 0, 30000, 30000).
    virtual UUBox TrackLimits();
    // The dispatch of the framework's messages to the operations above; true
    // when the message was handled (`result` then goes back to the sender),
    // false to leave it to the default procedure.
    virtual bool HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam,
                               plat::LResult& result);

    // --- Plain services ---

    plat::WindowHandle Handle() const { return fWindow; }
    AFAcceleratorHandle Accelerators() const { return fAccelerators; }
    void Show(bool shown);
    bool IsHidden() const;
    void SetTitle(const char* title);
    UUFixedString Title() const;
    // Activates the window and brings it to the front.
    void BringToForeground();
    bool IsActive() const;
    // Keeps the window above the others (true) or no longer (false); either
    // way it comes to the front of its kind, without activation.
    void SetTopmost(bool topmost);
    bool IsTopmost() const;
    // The client area in its own coordinates, and on the screen.
    UUBox ClientBox() const;
    UUBox ClientBoxOnScreen() const;
    // Adds the box (client coordinates) to, or removes it from, what needs
    // painting; Update paints what needs it now.
    void Invalidate(const UUBox& box);
    void Validate(const UUBox& box);
    void Update();
    // Moves and sizes the window so that its client area is the box (screen
    // coordinates); only what changed is changed.
    void SetClientBox(const UUBox& screenBox);
    // Keeps the colours as the window's palette and realises it.
    void SetPalette(const MMPalette256& colors);

    // --- Menus (by command id; see above: no menus yet) ---

    void ShowMenu(bool shown);
    bool IsMenuShown() const { return !fMenuHidden; }
    bool HasMenu() const { return fMenu != 0; }
    bool HasMenuItem(int32_t commandId) const;
    bool IsMenuItemChecked(int32_t commandId) const;
    void CheckMenuItem(int32_t commandId, bool checked);
    void EnableMenuItem(int32_t commandId, bool enabled);

    // --- Focus ---

    // The control whose window has the keyboard focus when that window is a
    // direct child of this window, else null.
    AFControl* FocusedControl() const;
    // Gives the focus to the control's window (null: to no window).
    void SetFocusTo(AFControl* control);

    // --- Finding framework windows ---

    // The framework object of a window (its window property), or null.
    static AFWindow* FromHandle(plat::WindowHandle window);
    // The first framework window behind the given one among its siblings (for
    // a top-level window: all top-level windows), or null.
    static AFWindow* NextFrameworkWindow(AFWindow* window);
    // The procedure of every framework window class.
    static plat::LResult WindowProcedure(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                         plat::LParam lParam);

private:
    // Sends the message to every descendant window without waiting.
    void Broadcast(uint32_t message);
    // The answer to kMsgQueryNewPalette and kMsgPaletteChanged.
    plat::LResult RealizePalette();
    // Bounds the platform's size limits by TrackLimits.
    void ApplyTrackLimits(plat::SizeLimits& limits);

    plat::WindowHandle fWindow = plat::kNoWindow; // set while the window is made
    AFMenuHandle fMenu = 0;
    AFAcceleratorHandle fAccelerators = 0;
    bool fMenuHidden = false;
    ALCriticalSection fLock; // guards the colours and their realisation
    MMPalette256 fColors{};
};

// The class record of a framework window. Icons, cursor and menu name are kept
// for the platform that offers them (see above); the background is a plain
// colour.
struct AFWindowClass {
    uint32_t fStyle = 0;             // plat::kClass...
    int16_t fClassExtraBytes = 0;
    int16_t fWindowExtraBytes = 0;
    bool fIconsFromProgram = false;  // icons from the program's resources, else the system's
    uint32_t fIcon = 0;              // resource numbers; 0: none
    uint32_t fSmallIcon = 0;
    bool fCursorFromProgram = false;
    uint32_t fCursor = 0;
    bool fHasBackground = false;     // the class background: this colour (0xRRGGBB)
    uint32_t fBackgroundRgb = 0;
    const char* fMenuName = nullptr; // also names the accelerator table; may be null
    const char* fClassName = nullptr;
    AFWindowProcedure fWindowProcedure = &AFWindow::WindowProcedure;

    // True when a class of the name is known already or was registered now.
    bool Register() const;
};
