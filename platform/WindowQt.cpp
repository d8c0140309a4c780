// The Qt side of the windows: one widget per window, on the UI thread, kept in
// line with the window records of Window.cpp; Qt input turned into messages;
// presented pixels painted; simulated input for tests.

#include "platform/SimulatedInput.h"

#include "platform/CodePage.h"
#include "platform/Gui.h"
#include "platform/WidgetsQt.h"
#include "platform/WindowSystem.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>

namespace plat {
namespace ws {
namespace {

// Declared ahead because the map and the lookup below hold pointers to it before its definition.
class WindowWidget;

// UI thread only: the widget of each window that has one.
std::unordered_map<uint32_t, WindowWidget*> gWidgets;

// Uses find rather than operator[], so asking for a window without a widget adds no null entry.
// UiDeleteAllWidgets dereferences the widget of every entry and depends on that.
WindowWidget* WidgetOf(WindowHandle window) {
    auto it = gWidgets.find(HandleValue(window));
    return it == gWidgets.end() ? nullptr : it->second;
}

// Modifiers other than these three, such as the keypad flag, are dropped.
uint32_t ToModifiers(Qt::KeyboardModifiers modifiers) {
    uint32_t result = 0;
    if (modifiers & Qt::ShiftModifier) result |= kModifierShift;
    if (modifiers & Qt::ControlModifier) result |= kModifierControl;
    if (modifiers & Qt::AltModifier) result |= kModifierAlt;
    return result;
}

Qt::KeyboardModifiers FromModifiers(uint32_t modifiers) {
    Qt::KeyboardModifiers result;
    if (modifiers & kModifierShift) result |= Qt::ShiftModifier;
    if (modifiers & kModifierControl) result |= Qt::ControlModifier;
    if (modifiers & kModifierAlt) result |= Qt::AltModifier;
    return result;
}

uint32_t ToHeld(Qt::MouseButtons buttons) {
    uint32_t held = 0;
    if (buttons & Qt::LeftButton) held |= kMouseLeftButton;
    if (buttons & Qt::RightButton) held |= kMouseRightButton;
    if (buttons & Qt::MiddleButton) held |= kMouseMiddleButton;
    return held;
}

// Buttons are numbered 1 to 3. 0 means no button, which is what Qt gives for a plain move, and
// also stands for extra buttons not handled here.
int32_t ToButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 3;
    default: return 0;
    }
}

// One row of the table below, which is searched from the top in both directions. Where several Qt
// keys share a code the first row decides the way back: kKeyReturn becomes Qt::Key_Return, not
// Qt::Key_Enter, so the order of rows matters.
struct KeyPair {
    int fQt;
    uint32_t fVirtual;
};

// Qt's keys and our virtual key codes; letters and digits share their codes
// (Qt::Key_A is 'A', Qt::Key_0 is '0') and are handled apart.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, kKeyBack}, {Qt::Key_Tab, kKeyTab},        {Qt::Key_Backtab, kKeyTab},
    {Qt::Key_Return, kKeyReturn},  {Qt::Key_Enter, kKeyReturn},   {Qt::Key_Shift, kKeyShift},
    {Qt::Key_Control, kKeyControl}, {Qt::Key_Alt, kKeyAlt},       {Qt::Key_Pause, kKeyPause},
    {Qt::Key_CapsLock, kKeyCapsLock}, {Qt::Key_Escape, kKeyEscape}, {Qt::Key_Space, kKeySpace},
    {Qt::Key_PageUp, kKeyPageUp},  {Qt::Key_PageDown, kKeyPageDown}, {Qt::Key_End, kKeyEnd},
    {Qt::Key_Home, kKeyHome},      {Qt::Key_Left, kKeyLeft},      {Qt::Key_Up, kKeyUp},
    {Qt::Key_Right, kKeyRight},    {Qt::Key_Down, kKeyDown},      {Qt::Key_Insert, kKeyInsert},
    {Qt::Key_Delete, kKeyDelete},  {Qt::Key_Help, kKeyHelp},
};

uint32_t ToVirtualKey(int key) {
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return static_cast<uint32_t>(key);
    }
    // Function keys are mapped by their distance from F1: Qt::Key_F3 gives kKeyF1 + 2.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return kKeyF1 + static_cast<uint32_t>(key - Qt::Key_F1);
    for (const KeyPair& pair : kKeys) {
        if (pair.fQt == key) return pair.fVirtual;
    }
    // 0 stands for a key without a virtual code; such a press can still carry text.
    return 0;
}

// The inverse of ToVirtualKey, used for simulated keys. The modifiers matter only for Tab, which
// the table alone would always turn into Qt::Key_Tab.
int FromVirtualKey(uint32_t virtualKey, uint32_t modifiers) {
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9')) {
        return static_cast<int>(virtualKey);
    }
    if (virtualKey >= kKeyF1 && virtualKey <= kKeyF12) return Qt::Key_F1 + static_cast<int>(virtualKey - kKeyF1);
    // Qt reports Shift+Tab as Backtab.
    if (virtualKey == kKeyTab && (modifiers & kModifierShift)) return Qt::Key_Backtab;
    for (const KeyPair& pair : kKeys) {
        if (pair.fVirtual == virtualKey) return pair.fQt;
    }
    return Qt::Key_unknown;
}

// Rounds down instead of towards zero, so that positions left of or above the origin land in the
// right pixel: -0.5 becomes -1, not 0.
Point ToPoint(const QPointF& p) {
    return Point{static_cast<int32_t>(std::floor(p.x())), static_cast<int32_t>(std::floor(p.y()))};
}

// QRect takes a width and a height, not the right and bottom edges: the box (10, 20, 110, 70)
// becomes QRect(10, 20, 100, 50).
QRect ToRect(const Box& box) { return QRect(box.left, box.top, box.Width(), box.Height()); }

// The widget of one window. It only turns Qt's events into messages for the
// window's owner thread and paints what the window presented; it never calls
// a window procedure, so deleting it on the UI thread is always safe.
class WindowWidget : public QWidget {
public:
    WindowWidget(WindowHandle window, QWidget* parent, Qt::WindowFlags flags)
        : QWidget(parent, flags), fFlags(flags), fWindow(window) {
        // Without tracking, Qt reports moves only while a button is held.
        setMouseTracking(true);
        // Clicks and Tab must not move Qt's focus by themselves; it follows the focus window
        // through UiSetFocus.
        setFocusPolicy(Qt::NoFocus);
        // Qt fills nothing before paintEvent, so a child without pixels or background lets its
        // parent show through.
        setAttribute(Qt::WA_NoSystemBackground);
        // Text composed by an input method arrives as character messages.
        setAttribute(Qt::WA_InputMethodEnabled);
        gWidgets[HandleValue(window)] = this;
    }
    // Runs also for child widgets that Qt deletes along with their parent, so a whole subtree
    // unregisters itself. The entry is erased only while it still names this widget, so one
    // registered later under the same handle would stay.
    ~WindowWidget() override {
        auto it = gWidgets.find(HandleValue(fWindow));
        if (it != gWidgets.end() && it->second == this) gWidgets.erase(it);
    }

    // A top-level window's flags as last asked for.
    Qt::WindowFlags fFlags;
    WindowHandle fWindow;
    // The geometries this side asked for lately: a window manager reports
    // them back later, and such a late report is no move by the user.
    std::deque<QRect> fRequested;
    // The background and the buffer are copies of what the window record held at the last SyncNow.
    // The buffer object is shared with the record, so its contents may be touched only under its
    // fLock.
    bool fHasBackground = false;
    QColor fBackground;
    std::shared_ptr<PresentationBuffer> fBuffer;

protected:
    // Paints the presented pixels first and the background only where they do not reach. With a
    // buffer 100 wide in a widget 120 wide, a full repaint fills just the strip from x = 100 to
    // 119.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        QRegion rest = event->region();
        if (fBuffer) {
            // Held until the drawing is done: the QImage below refers to fPixels without copying,
            // and another thread may be presenting into the same buffer.
            std::lock_guard<std::mutex> lock(fBuffer->fLock);
            if (fBuffer->fWidth > 0 && fBuffer->fHeight > 0) {
                // Rows are packed, four bytes per pixel. Format_RGB32 ignores the fourth byte, so
                // the engine's transparency byte has no effect here.
                const QImage image(reinterpret_cast<const uchar*>(fBuffer->fPixels.data()), fBuffer->fWidth,
                                   fBuffer->fHeight, fBuffer->fWidth * 4, QImage::Format_RGB32);
                // The buffer starts at the client origin, so the same rectangle serves as source
                // and target.
                const QRect area = event->rect() & image.rect();
                painter.drawImage(area.topLeft(), image, area);
                rest -= image.rect();
            }
        }
        if (fHasBackground) {
            for (const QRect& r : rest) painter.fillRect(r, fBackground);
        }
    }

    void mousePressEvent(QMouseEvent* event) override { Mouse(MouseInput::Kind::kPress, event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Mouse(MouseInput::Kind::kRelease, event); }
    // Qt sends this in place of the second press. QWidget's own handler would pass it on to
    // mousePressEvent, so overriding it keeps the two kinds apart.
    void mouseDoubleClickEvent(QMouseEvent* event) override { Mouse(MouseInput::Kind::kDoubleClick, event); }
    void mouseMoveEvent(QMouseEvent* event) override { Mouse(MouseInput::Kind::kMove, event); }

    void keyPressEvent(QKeyEvent* event) override { Key(true, event); }
    void keyReleaseEvent(QKeyEvent* event) override { Key(false, event); }
    // Text still being composed has an empty commit string and is ignored; only the final text is
    // delivered, with no key code set here.
    void inputMethodEvent(QInputMethodEvent* event) override {
        if (event->commitString().isEmpty()) return;
        KeyInput input;
        input.fWindow = fWindow;
        input.fText = FromUtf8(event->commitString().toStdString());
        DeliverKey(input);
        event->accept();
    }
    // Tab and Shift+Tab are keys for the window, not Qt's focus chain.
    bool focusNextPrevChild(bool) override { return false; }

    // Ignoring the event keeps Qt from closing the widget. The request goes to the window instead,
    // and the widget disappears only once SyncNow finds the window's record gone.
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        CloseRequestedByUser(fWindow);
    }
    void moveEvent(QMoveEvent*) override { Placed(); }
    void resizeEvent(QResizeEvent*) override { Placed(); }

    bool event(QEvent* event) override {
        switch (event->type()) {
        case QEvent::WindowActivate:
            if (isWindow()) ChangeActivation(fWindow, kActivateActive);
            break;
        case QEvent::WindowDeactivate:
            // Acts only while this window is still the active one. If another of our windows has
            // already been recorded as active, a late deactivation of this one must not clear it.
            if (isWindow() && ActiveWindow() == fWindow) ChangeActivation(kNoWindow, kActivateInactive);
            break;
        case QEvent::Leave:
            // No more moves arrive once the mouse has left, so the last known position is
            // refreshed here.
            if (isWindow()) SetCursorPosition(ToPoint(QPointF(QCursor::pos())));
            break;
        default: break;
        }
        // The base class dispatches to the handlers above; without this call nothing would be
        // painted and no input would arrive.
        return QWidget::event(event);
    }

private:
    // The button is the one that changed, while the held set is the state after the change:
    // releasing left while right stays down gives button 1 and only kMouseRightButton held.
    void Mouse(MouseInput::Kind kind, QMouseEvent* event) {
        MouseInput input;
        input.fWindow = fWindow;
        input.fScreen = ToPoint(event->globalPosition());
        input.fKind = kind;
        input.fButton = ToButton(event->button());
        input.fHeld = ToHeld(event->buttons());
        input.fModifiers = ToModifiers(event->modifiers());
        DeliverMouse(input);
        // An unaccepted event would be passed on to the parent widget, which would deliver it a
        // second time for the parent window.
        event->accept();
    }

    void Key(bool down, QKeyEvent* event) {
        KeyInput input;
        input.fWindow = fWindow;
        input.fDown = down;
        input.fAutoRepeat = event->isAutoRepeat();
        input.fVirtualKey = ToVirtualKey(event->key());
        input.fScanCode = event->nativeScanCode();
        input.fModifiers = ToModifiers(event->modifiers());
        // Only presses carry text, so a character is not delivered again on release. Auto-repeated
        // presses bring their text each time.
        if (down) input.fText = FromUtf8(event->text().toStdString());
        DeliverKey(input);
        event->accept();
    }

    // Only the window manager moves a top-level window's widget on its own;
    // a child's widget moves only when its record did.
    void Placed() {
        if (!isWindow() || !isVisible()) return;
        const QRect g = geometry();
        // The report echoes a geometry that SyncNow set itself, so the record already had it.
        if (std::find(fRequested.begin(), fRequested.end(), g) != fRequested.end()) return;
        // The edges are computed from the size because QRect::right() is left + width - 1: a
        // rectangle at 10 with width 100 gives the right edge 110.
        WindowMovedByUser(fWindow, Box{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    }
};

Qt::WindowFlags TopLevelFlags(const WidgetState& state) {
    Qt::WindowFlags flags = Qt::Window;
    if (state.fStyle & kStylePopup) flags |= Qt::FramelessWindowHint;
    if (state.fExStyle & kExStyleTopmost) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

// Brings one widget in line with its window record: deletes it when the record is gone, makes it
// when missing, then changes just what differs. It reads the whole current state, so it can be
// repeated at any time. UI thread only.
void SyncNow(WindowHandle window) {
    WidgetState state;
    WindowWidget* widget = WidgetOf(window);
    if (!WidgetStateOf(window, state)) {
        // Child widgets go with it and unregister in their destructors; deleting null does
        // nothing.
        delete widget;
        return;
    }
    bool made = false;
    if (!widget) {
        QWidget* parent = nullptr;
        if (state.fChild) {
            // A child widget needs its parent's widget at construction, so missing ancestors are
            // made first, from the top down. If the parent has no record any more, the child gets
            // no widget.
            if (!WidgetOf(state.fParent)) SyncNow(state.fParent);
            parent = WidgetOf(state.fParent);
            if (!parent) return;
        }
        widget = new WindowWidget(window, parent, state.fChild ? Qt::Widget : TopLevelFlags(state));
        made = true;
    }
    widget->fHasBackground = state.fHasBackground;
    widget->fBackground = QColor::fromRgb(state.fBackgroundRgb & 0xFFFFFFu);
    widget->fBuffer = state.fBuffer;
    if (!state.fChild) {
        // Compared with the flags last asked for: Qt adds hints of its own to
        // what windowFlags() answers, and setting the flags again hides the
        // window and shows it anew (it then is no longer the active one).
        const Qt::WindowFlags flags = TopLevelFlags(state);
        if (widget->fFlags != flags) {
            widget->fFlags = flags;
            // Qt hides a widget when its flags are set; the visibility check further down then
            // shows it again.
            widget->setWindowFlags(flags);
        }
        const QString title = QString::fromStdString(ToUtf8(state.fTitle));
        if (widget->windowTitle() != title) widget->setWindowTitle(title);
    }
    const QRect box = ToRect(state.fBox);
    if (widget->geometry() != box) {
        // Noted before setGeometry, which can call Placed at once; otherwise our own move would be
        // taken for the user's. The four latest requests are kept.
        widget->fRequested.push_back(box);
        if (widget->fRequested.size() > 4) widget->fRequested.pop_front();
        widget->setGeometry(box);
    }
    if (!state.fChild) {
        const SizeLimits& limits = state.fLimits;
        // Negative limits become 0, and the largest size is raised to at least the smallest: 400
        // and 300 give a fixed 400. QWIDGETSIZE_MAX is the most Qt accepts.
        const QSize smallest(std::max(0, limits.smallestTrackSize.x), std::max(0, limits.smallestTrackSize.y));
        const QSize largest(std::clamp(limits.largestTrackSize.x, smallest.width(), QWIDGETSIZE_MAX),
                            std::clamp(limits.largestTrackSize.y, smallest.height(), QWIDGETSIZE_MAX));
        if (widget->minimumSize() != smallest) widget->setMinimumSize(smallest);
        if (widget->maximumSize() != largest) widget->setMaximumSize(largest);
    }
    if (widget->isEnabled() != state.fEnabled) widget->setEnabled(state.fEnabled);
    // Qt puts a new child widget in front of its siblings, while the window tree puts a new child
    // behind them, so the order is applied again.
    if (made && state.fChild) UiRestack(state.fParent);
    // A top-level window with an owner (a dialog) belongs with its owner: the
    // window manager keeps it over the owner and places it there, instead
    // of wherever it puts a new window of its own.
    if (made && !state.fChild && state.fOwner != kNoWindow) {
        if (QWidget* owner = TopLevelWidgetOf(state.fOwner); owner != nullptr && owner->windowHandle() != nullptr) {
            // Asking for the id makes Qt create the native window; before that windowHandle() is
            // null. This happens before the widget is first shown, so the window manager knows the
            // owner from the start.
            widget->winId();
            if (QWindow* window = widget->windowHandle()) window->setTransientParent(owner->windowHandle());
        }
    }
    // Compared relative to the parent, so a child that is shown inside a hidden parent counts as
    // shown and is not switched needlessly.
    if (widget->isVisibleTo(widget->parentWidget()) != state.fVisible || (made && state.fVisible)) {
        widget->setVisible(state.fVisible);
    }
    // Background or buffer may have been replaced above, so the whole widget is repainted.
    widget->update();
}

} // namespace

// Only the handle is captured. The record is read when the call runs, so a delayed call applies
// the state of that moment.
void UiSyncWidget(WindowHandle window) {
    UiRun([window] { SyncNow(window); });
}

void UiRestack(WindowHandle parent) {
    UiRun([parent] {
        WidgetState state;
        if (!WidgetStateOf(parent, state)) return;
        // Raising from the back to the front leaves the first sibling in front.
        for (auto it = state.fChildren.rbegin(); it != state.fChildren.rend(); ++it) {
            // For the order A, B, C this raises C, then B, then A, which ends on top. Children
            // without a widget are skipped.
            if (WindowWidget* child = WidgetOf(*it)) child->raise();
        }
    });
}

void UiRaise(WindowHandle window) {
    UiRun([window] {
        if (WindowWidget* widget = WidgetOf(window)) widget->raise();
    });
}

void UiRepaint(WindowHandle window, const Box& box) {
    UiRun([window, box] {
        if (WindowWidget* widget = WidgetOf(window)) {
            // A widget last synced before its window first presented has no buffer yet, so it is
            // fetched here; otherwise the new pixels would not be drawn.
            if (!widget->fBuffer) {
                WidgetState state;
                if (WidgetStateOf(window, state)) widget->fBuffer = state.fBuffer;
            }
            widget->update(ToRect(box));
        }
    });
}

// A window without a widget, kNoWindow included, takes the focus away from whichever window widget
// has it. Other Qt widgets, such as fields in a dialog, keep theirs.
void UiSetFocus(WindowHandle window) {
    UiRun([window] {
        if (WindowWidget* widget = WidgetOf(window)) {
            widget->setFocus(Qt::OtherFocusReason);
        } else if (QWidget* focused = QApplication::focusWidget()) {
            if (dynamic_cast<WindowWidget*>(focused)) focused->clearFocus();
        }
    });
}

void UiActivate(WindowHandle window) {
    UiRun([window] {
        if (WindowWidget* widget = WidgetOf(window)) {
            widget->raise();
            widget->activateWindow();
        }
    });
}

// Deletes only top-level widgets, as Qt deletes the children with them. They are collected first
// because each destructor erases its entry from gWidgets, which would upset a loop over the map.
void UiDeleteAllWidgets() {
    std::vector<WindowWidget*> tops;
    for (auto& [handle, widget] : gWidgets) {
        if (widget->isWindow()) tops.push_back(widget);
    }
    for (WindowWidget* widget : tops) delete widget;
    gWidgets.clear();
}

QWidget* TopLevelWidgetOf(WindowHandle window) {
    WindowWidget* widget = WidgetOf(window);
    return widget ? widget->window() : nullptr;
}

// Makes the widget on demand, directly and without UiRun, so it must be called on the UI thread.
// Null when the window, or the parent a child needs, has no record.
QWidget* WindowWidgetOf(WindowHandle window) {
    if (!WidgetOf(window)) SyncNow(window);
    return WidgetOf(window);
}

// Must run on the UI thread. The size is that of the grabbed image, in device pixels: on a screen
// scaled by 2, a window of 100 by 50 gives 200 by 100.
bool UiGrab(WindowHandle window, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    WindowWidget* widget = WidgetOf(window);
    if (!widget) return false;
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    width = image.width();
    height = image.height();
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        // Qt's alpha byte is opacity; the engine's fourth byte is
        // transparency (0 = opaque).
        for (int32_t x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = row[x] & 0x00FFFFFFu;
    }
    return true;
}

} // namespace ws

namespace {
// Buttons held by simulated input, so that releases and moves report them.
Qt::MouseButtons gSimulatedButtons;
} // namespace

// Builds a Qt event and sends it to the widget, so simulated input takes the same path through
// WindowWidget as real input. False without a GUI or a widget for the window.
bool SimulateMouse(WindowHandle window, MouseAction action, MouseButton button, Point clientPoint, uint32_t modifiers) {
    if (!HasGui()) return false;
    bool delivered = false;
    CallOnUiThread([&] {
        ws::WindowWidget* widget = ws::WidgetOf(window);
        if (!widget) return;
        const Qt::MouseButton qtButton = button == MouseButton::kLeft    ? Qt::LeftButton
                                         : button == MouseButton::kRight  ? Qt::RightButton
                                         : button == MouseButton::kMiddle ? Qt::MiddleButton
                                                                          : Qt::NoButton;
        QEvent::Type type = QEvent::MouseMove;
        switch (action) {
        case MouseAction::kMove: type = QEvent::MouseMove; break;
        case MouseAction::kPress:
            type = QEvent::MouseButtonPress;
            // The held set is updated before the event is built, as Qt reports the state after the
            // change. After pressing left and right, releasing left sends the left button with
            // only right held.
            gSimulatedButtons |= qtButton;
            break;
        case MouseAction::kDoubleClick:
            type = QEvent::MouseButtonDblClick;
            gSimulatedButtons |= qtButton;
            break;
        case MouseAction::kRelease:
            type = QEvent::MouseButtonRelease;
            gSimulatedButtons &= ~Qt::MouseButtons(qtButton);
            break;
        }
        const Point screen = ClientToScreen(window, clientPoint);
        // A move names no changed button, whatever the caller passed; held ones still show in the
        // button set.
        QMouseEvent event(type, QPointF(clientPoint.x, clientPoint.y), QPointF(screen.x, screen.y),
                          action == MouseAction::kMove ? Qt::NoButton : qtButton, gSimulatedButtons,
                          ws::FromModifiers(modifiers));
        QApplication::sendEvent(widget, &event);
        delivered = true;
    });
    return delivered;
}

// The key goes to the focus window's widget, or to the active window's when there is none; with
// neither, nothing is sent and the answer is false.
bool SimulateKey(bool down, uint32_t virtualKey, uint32_t modifiers, std::string_view text) {
    if (!HasGui()) return false;
    bool delivered = false;
    CallOnUiThread([&] {
        ws::WindowWidget* widget = ws::WidgetOf(FocusWindow());
        if (!widget) widget = ws::WidgetOf(ActiveWindow());
        if (!widget) return;
        // This constructor sets no native scan code, so the window receives 0 for it. The text is
        // converted to Unicode here and back again in WindowWidget::Key.
        QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, ws::FromVirtualKey(virtualKey, modifiers),
                        ws::FromModifiers(modifiers), QString::fromStdString(ToUtf8(text)));
        QApplication::sendEvent(widget, &event);
        delivered = true;
    });
    return delivered;
}

} // namespace plat
