/*
 * Turns the window messages of the stage's child window into stage events and calls on the stage's
 * input sink. Messages enter through the static window procedure, which finds the object by a
 * window property and lets HandleMessage decide; what that refuses goes to the default procedure.
 * Keys pass through a table to become codes, while mouse messages also run the capture and a timer
 * that notices when the mouse has left. Input is only queued with PostInput, but paint, cursor,
 * focus, activation and quit requests call the stage directly. The property must be set before a
 * message can reach the object and is removed before the window is destroyed.
 */
#include "engine/MMStageControl.h"

#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

namespace {

// The window property that holds a control window's object. A property and
// not the window's user data: the framework reads the user data of its child
// windows as its own control objects.
constexpr char kControlProperty[] = "MMStageControl";

// The framework's broadcasts (sent to every descendant of a framework window).
constexpr uint32_t kAppActivatedMessage = 0x8000;
constexpr uint32_t kAppDeactivatedMessage = 0x8001;
constexpr uint32_t kWindowActivatedMessage = 0x8002;
constexpr uint32_t kWindowDeactivatedMessage = 0x8003;

// The character a key of the table also types, or 0 when it types none
// (Delete types none).
uint8_t CharacterOfKey(uint32_t virtualKey) {
    // Every key that has a swallow row in kKeyTable needs a case here if it types a character. A
    // swallow row for a key that falls to the default removes nothing from the queue.
    switch (virtualKey) {
    case plat::kKeyBack: return 0x08;
    case plat::kKeyTab: return 0x09;
    case plat::kKeyReturn: return 0x0D;
    case plat::kKeyEscape: return 0x1B;
    default: return 0;
    }
}

bool RegisterControlClass() {
    if (plat::FindWindowClass(MMStageControl::kClassName)) return true;
    plat::WindowClass windowClass;
    windowClass.name = MMStageControl::kClassName;
    // Windows sends double-click messages only to classes that ask for them; without that style
    // the second click would arrive as another press and the double-click cases of HandleMouse
    // would not run.
    windowClass.style = plat::kClassOwnDc | plat::kClassDoubleClicks;
    windowClass.procedure = &MMStageControl::WindowProcedure;
    windowClass.hasBackground = false; // the stage paints everything
    // Another stage thread may have registered it meanwhile.
    return plat::RegisterWindowClass(windowClass) || plat::FindWindowClass(MMStageControl::kClassName);
}

} // namespace

constexpr uint8_t kS = MMStageControl::kKeyShift;
constexpr uint8_t kC = MMStageControl::kKeyCtrl;
constexpr uint8_t kW = MMStageControl::kKeySwallow;

// Each row gives the virtual key, the exact Shift and Ctrl state with an optional swallow flag,
// and the code posted to the stage. The swallow flag takes no part in the match, so two rows for
// one key must differ in Shift or Ctrl: FindKeyRow returns the first match and would never reach
// the second.
const MMStageControl::KeyRow MMStageControl::kKeyTable[kKeyRowCount] = {
    {plat::kKeyDelete, kW, 1},
    {plat::kKeyBack, kW, 2},
    {plat::kKeyTab, kW, 3},
    {plat::kKeyTab, kS, 4},
    {plat::kKeyEscape, kW, 5},
    {plat::kKeyReturn, kW, 6},
    {plat::kKeyReturn, kC, 7},
    {plat::kKeyHelp, 0, 8},
    {plat::kKeyInsert, 0, 9},
    {plat::kKeyLeft, 0, 10},
    {plat::kKeyRight, 0, 11},
    {plat::kKeyUp, 0, 12},
    {plat::kKeyDown, 0, 13},
    {plat::kKeyHome, 0, 14},
    {plat::kKeyEnd, 0, 15},
    {plat::kKeyHome, kC, 16},
    {plat::kKeyEnd, kC, 17},
    {plat::kKeyLeft, kC, 18},
    {plat::kKeyRight, kC, 19},
    {plat::kKeyPageUp, 0, 20},
    {plat::kKeyPageDown, 0, 21},
    {plat::kKeyLeft, kS, 22},
    {plat::kKeyRight, kS, 23},
    {plat::kKeyUp, kS, 24},
    {plat::kKeyDown, kS, 25},
    {plat::kKeyHome, kS, 26},
    {plat::kKeyEnd, kS, 27},
    {plat::kKeyHome, kS | kC, 28},
    {plat::kKeyEnd, kS | kC, 29},
    {plat::kKeyLeft, kS | kC, 30},
    {plat::kKeyRight, kS | kC, 31},
    {plat::kKeyPageUp, kS, 32},
    {plat::kKeyPageDown, kS, 33},
    {plat::kKeyF1 + 0, 0, 38},
    {plat::kKeyF1 + 1, 0, 39},
    {plat::kKeyF1 + 2, 0, 40},
    {plat::kKeyF1 + 3, 0, 41},
    {plat::kKeyF1 + 4, 0, 42},
    {plat::kKeyF1 + 5, 0, 43},
    {plat::kKeyF1 + 6, 0, 44},
    {plat::kKeyF1 + 7, 0, 45},
    {plat::kKeyF1 + 8, 0, 46},
    {plat::kKeyF1 + 9, 0, 47},
    {plat::kKeyF1 + 10, 0, 48},
    {plat::kKeyF1 + 11, 0, 49},
};

// The stage and host are stored before the window is made, because creation already sends messages
// that reach HandleMessage. Without a host, or when the class or window cannot be made, fWindow
// stays kNoWindow and the host is not told of this control.
MMStageControl::MMStageControl(MMStageControlHost* window, const UUBox& box, MMStageInputSink* stage)
    : fStage(stage), fHost(window) {
    if (!fHost || !RegisterControlClass()) return;
    plat::WindowCreation creation;
    creation.className = kClassName;
    creation.style = plat::kStyleChild | plat::kStyleClipSiblings;
    creation.box = plat::Box{box.fLeft, box.fTop, box.fRight, box.fBottom};
    creation.parent = fHost->HostHandle();
    creation.creationData = this;
    // The window's procedure stores this object on kMsgNcCreate and fWindow
    // is set when the window is made; no palette is selected, as the display
    // is never a palette device.
    fWindow = plat::CreateWindow(creation);
    if (fWindow != plat::kNoWindow) fHost->SetStageControl(this);
}

MMStageControl::~MMStageControl() {
    // Mirrors the constructor: the host was given this pointer only when the window was made, so
    // it is cleared only then, and before the window goes.
    if (fHost && fWindow != plat::kNoWindow) fHost->SetStageControl(nullptr);
    if (fWindow != plat::kNoWindow) {
        // No message of the dying window reaches this object any more.
        plat::RemoveProperty(fWindow, kControlProperty);
        plat::DestroyWindow(fWindow);
    }
}

plat::LResult MMStageControl::WindowProcedure(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                              plat::LParam lParam) {
    if (message == plat::kMsgNcCreate) {
        const plat::WindowCreation* creation = plat::CreationFromParam(lParam);
        if (creation && creation->creationData) {
            auto* control = static_cast<MMStageControl*>(creation->creationData);
            // CreateWindow has not returned yet, so the handle is stored here for handlers that
            // run during the rest of the creation.
            control->fWindow = window;
            plat::SetProperty(window, kControlProperty, reinterpret_cast<uintptr_t>(control));
        }
        return plat::DefaultWindowProcedure(window, message, wParam, lParam);
    }
    // The property is missing before kMsgNcCreate and after the destructor removed it; such
    // messages get a null control and fall through to the default procedure.
    auto* control = reinterpret_cast<MMStageControl*>(plat::Property(window, kControlProperty));
    plat::LResult result = 0;
    if (control && control->HandleMessage(message, wParam, lParam, result)) return result;
    return plat::DefaultWindowProcedure(window, message, wParam, lParam);
}

// Translates the held state only; press, release and double click are added by HandleMouse. The
// right button sets two flags: right button with Shift gives kButtonHeld, kRightButtonHeld and
// kShiftHeld, while the left or middle button gives kButtonHeld alone.
int32_t MMStageControl::MouseFlags(plat::WParam wParam) {
    int32_t flags = 0;
    if (wParam & (plat::kMouseLeftButton | plat::kMouseRightButton | plat::kMouseMiddleButton))
        flags |= MMStageEvent::kButtonHeld;
    if (wParam & plat::kMouseRightButton) flags |= MMStageEvent::kRightButtonHeld;
    if (wParam & plat::kMouseShift) flags |= MMStageEvent::kShiftHeld;
    if (wParam & plat::kMouseControl) flags |= MMStageEvent::kCtrlHeld;
    return flags;
}

// The modifiers must match exactly. Tab alone finds code 3 and Shift+Tab code 4, but Ctrl+Tab has
// no row and gives null, so the key press is left to the default procedure.
const MMStageControl::KeyRow* MMStageControl::FindKeyRow(uint32_t virtualKey, uint8_t modifiers) {
    for (const KeyRow& row : kKeyTable) {
        if (static_cast<uint32_t>(row.fVirtualKey) == virtualKey &&
            (row.fModifiers & (kKeyShift | kKeyCtrl)) == modifiers)
            return &row;
    }
    return nullptr;
}

// Queues the command only when it is bound at this moment; false tells the caller that nothing was
// posted.
bool MMStageControl::HandlePrivate(int32_t commandId) {
    if (!fStage || !fStage->IsCommandBound(commandId)) return false;
    fStage->PostInput(MMStageEvent::Command(static_cast<int32_t>(plat::Milliseconds()), commandId));
    return true;
}

void MMStageControl::FlushInput() {
    if (fWindow == plat::kNoWindow) return;
    plat::Message m;
    // Both loops take only this window's mouse and keyboard messages, so paint and timer messages
    // stay. Events already posted to the stage's own queue are not touched.
    while (plat::PeekNextMessage(m, {fWindow, plat::kMsgMouseFirst, plat::kMsgMouseLast}, plat::PeekAction::kRemove)) {
    }
    while (plat::PeekNextMessage(m, {fWindow, plat::kMsgKeyFirst, plat::kMsgKeyLast}, plat::PeekAction::kRemove)) {
    }
}

bool MMStageControl::HandleMessage(uint32_t message, plat::WParam wParam, plat::LParam lParam,
                                   plat::LResult& result) {
    result = 0;
    if (!fStage) return false;
    if (message >= plat::kMsgMouseFirst && message <= plat::kMsgMouseLast) {
        HandleMouse(message, wParam, lParam);
        return true;
    }
    switch (message) {
    case plat::kMsgPaint: fStage->Paint(); return true;
    // A result of 1 reports the background as erased, so Windows does not ask for it again at the
    // next paint.
    case plat::kMsgEraseBackground: result = 1; return true;
    case plat::kMsgSetCursor:
        fStage->RefreshCursor();
        result = 1;
        return true;
    case plat::kMsgKeyDown: return HandleKeyDown(wParam);
    case plat::kMsgChar:
    case plat::kMsgImeChar:
        // The low byte and the next byte of wParam are passed separately: 0x41 gives 0x41 and 0, a
        // two-byte value such as 0x82A0 gives 0xA0 and 0x82.
        fStage->PostInput(MMStageEvent::Character(static_cast<int32_t>(plat::CurrentMessageTime()),
                                                  static_cast<uint8_t>(wParam & 0xFF),
                                                  static_cast<uint8_t>((wParam >> 8) & 0xFF)));
        return true;
    case plat::kMsgSysCommand:
        // The UI thread handles it without the stage thread waiting.
        plat::SendNotify(fHost->HostHandle(), message, wParam, lParam);
        return true;
    case plat::kMsgTimer:
        // The stage's idle timer runs on this same window with another identifier; its message
        // only has to wake the loop and goes to the default procedure.
        if (wParam != kLeaveTimerId) return false;
        HandleLeaveTimer();
        return true;
    // When the stage accepts, it deletes this control inside the call. Nothing after it may touch
    // a member: result refers to a local of WindowProcedure, and returning true keeps the
    // destroyed window from the default procedure.
    case kMMStageQuitMessage: result = fStage->RequestQuit() ? 1 : 0; return true;
    case kAppActivatedMessage: fStage->AppActivated(); return true;
    case kAppDeactivatedMessage: fStage->AppDeactivated(); return true;
    case kWindowActivatedMessage: fStage->WindowActivated(); return true;
    case kWindowDeactivatedMessage: fStage->WindowDeactivated(); return true;
    case plat::kMsgSetFocus: fStage->KeyboardFocusGained(); return true;
    case plat::kMsgKillFocus: fStage->KeyboardFocusLost(); return true;
    default: return false;
    }
}

bool MMStageControl::HandleKeyDown(plat::WParam wParam) {
    const uint32_t virtualKey = static_cast<uint32_t>(wParam);
    const uint8_t modifiers =
        (plat::IsKeyDown(plat::kKeyShift) ? kKeyShift : 0) | (plat::IsKeyDown(plat::kKeyControl) ? kKeyCtrl : 0);
    const KeyRow* row = FindKeyRow(virtualKey, modifiers);
    if (!row) return false;
    fStage->PostInput(MMStageEvent::Key(static_cast<int32_t>(plat::CurrentMessageTime()), row->fCode));
    // Without this, Backspace, for example, would reach the stage twice: as key code 2 and again
    // as character 0x08.
    if (row->fModifiers & kKeySwallow) SwallowCharacterOf(virtualKey);
    return true;
}

void MMStageControl::SwallowCharacterOf(uint32_t virtualKey) {
    // Only the character the key itself typed goes: a key that typed none
    // must not take the next character the user types.
    const uint8_t character = CharacterOfKey(virtualKey);
    plat::Message next;
    if (character == 0 ||
        !plat::PeekNextMessage(next, {fWindow, plat::kMsgKeyFirst, plat::kMsgKeyLast}, plat::PeekAction::kKeep))
        return;
    // The next keyboard message is first looked at and left in place, then removed only if it is
    // the expected character. If a different key message comes first, nothing is taken.
    if (next.message != plat::kMsgChar || next.window != fWindow || (next.wParam & 0xFF) != character) return;
    plat::PeekNextMessage(next, {fWindow, plat::kMsgChar, plat::kMsgChar}, plat::PeekAction::kRemove);
}

void MMStageControl::HandleMouse(uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    int32_t flags = 0;
    switch (message) {
    case plat::kMsgLeftButtonDown:
    case plat::kMsgRightButtonDown:
    case plat::kMsgMiddleButtonDown:
        flags = MMStageEvent::kButtonPressed;
        // With the capture, moves and the release still arrive here when the mouse is dragged out
        // of the window.
        plat::CaptureMouse(fWindow);
        break;
    case plat::kMsgLeftButtonUp:
    case plat::kMsgRightButtonUp:
    case plat::kMsgMiddleButtonUp:
        flags = MMStageEvent::kButtonReleased;
        // wParam tells which buttons are still down after this release. With left and right held,
        // letting go of the left keeps the capture until the right is released too.
        if ((wParam & (plat::kMouseLeftButton | plat::kMouseRightButton | plat::kMouseMiddleButton)) == 0)
            plat::ReleaseMouse();
        break;
    case plat::kMsgLeftButtonDoubleClick:
    case plat::kMsgRightButtonDoubleClick:
    case plat::kMsgMiddleButtonDoubleClick:
        flags = MMStageEvent::kDoubleClick;
        plat::CaptureMouse(fWindow);
        break;
    default: break; // a move
    }
    // Any mouse message shows that the mouse is here, so the watch for its leaving starts now. If
    // the timer cannot be started the flag stays false and the next mouse message tries again.
    if (!fLeaveTimerRunning)
        fLeaveTimerRunning = plat::StartWindowTimer(fWindow, kLeaveTimerId, kLeaveTimerPeriodMs) != 0;
    fStage->PostInput(MMStageEvent::Mouse(static_cast<int32_t>(plat::CurrentMessageTime()),
                                          plat::PointFromParam(static_cast<uint64_t>(lParam)),
                                          flags | MouseFlags(wParam)));
}

// Runs at each timer period until the mouse is found outside, then posts one mouse-left event and
// stops the timer. The next mouse message starts it again through HandleMouse.
void MMStageControl::HandleLeaveTimer() {
    // A drag holds the capture: the mouse has not left until it ends.
    if (plat::MouseCaptureWindow() == fWindow) return;
    const plat::WindowHandle host = fHost->HostHandle();
    const plat::Point point = plat::ScreenToClient(host, plat::CursorPosition());
    // The lookup takes client coordinates of the host, hence the conversion from screen
    // coordinates. Another visible, enabled child at that point counts as having left, just like a
    // point outside the host.
    if (plat::ChildWindowAt(host, point, plat::kSkipInvisible | plat::kSkipDisabled) == fWindow) return;
    fStage->PostInput(MMStageEvent::MouseLeft(static_cast<int32_t>(plat::CurrentMessageTime())));
    plat::StopWindowTimer(fWindow, kLeaveTimerId);
    fLeaveTimerRunning = false;
}
