/*
 * Wraps native child windows (buttons, scroll bars, edit and static text, a report list) in C++
 * objects that live and die with them. Derived constructors call CreateControl, which makes the
 * window, swaps in WindowProc and stores the object's address in the window's user data. From then
 * on WindowProc turns each message back into an object and offers it to the virtual HandleMessage;
 * whatever that declines goes to the control's former procedure. Notifications end in optional
 * callbacks, which read the new state back through the control. The list holds no text itself: it
 * asks a per-column strategy for it, naming items by a 16-bit parameter.
 */
#include "framework/AFControl.h"

#include "framework/AFWindow.h"
#include "platform/Control.h"
#include "platform/MessageQueue.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

// The parent window reads a notification's start as its own header record.
static_assert(sizeof(plat::NotifyHeader) == sizeof(AFNotifyHeader));
static_assert(offsetof(plat::NotifyHeader, from) == offsetof(AFNotifyHeader, fFrom));
static_assert(offsetof(plat::NotifyHeader, id) == offsetof(AFNotifyHeader, fId));
static_assert(offsetof(plat::NotifyHeader, code) == offsetof(AFNotifyHeader, fCode));

namespace {

plat::Box ToPlat(const UUBox& box) { return plat::Box{box.fLeft, box.fTop, box.fRight, box.fBottom}; }

// The text passes through a C string, so nothing after an embedded null is carried over.
UUFixedString Fixed(const std::string& text) {
    UUFixedString result;
    result.Set(text.c_str());
    return result;
}

// An unset callback is skipped here, so the handlers below can call this without testing first.
void Run(const UUOwned<AFCallback>& callback) {
    if (callback.IsSet()) callback->Invoke();
}

} // namespace

// --- AFControl -----------------------------------------------------------------------------------

AFControl::AFControl(AFWindow* parent) : fParent(parent) {}

// A control whose creation failed has no window and nothing to undo. Otherwise the steps run in
// order: restore the procedure, cut the link to this object, and only then destroy the window,
// which can still receive messages while it goes.
AFControl::~AFControl() {
    if (fWindow == plat::kNoWindow) return;
    // The control's own procedure gets the window back, so that it sees its
    // window's destruction and releases what it holds for it.
    if (fPreviousProcedure) plat::SetWindowProcedure(fWindow, fPreviousProcedure);
    // Cleared only if the window still points at this object. Afterwards FromHandle gives null for
    // the window rather than the address of an object that is being destroyed.
    if (plat::UserData(fWindow) == reinterpret_cast<intptr_t>(this)) plat::SetUserData(fWindow, 0);
    plat::DestroyWindow(fWindow);
}

// Creates the window first and takes over its procedure second, so messages sent during creation
// reach the control class's own procedure and not HandleMessage. Needs a parent that already has a
// window. On each failure path fWindow is left untouched and no window remains, and the members
// that test for kNoWindow then do nothing.
bool AFControl::CreateControl(const char* className, std::string_view text, uint32_t style, const UUBox& box) {
    if (fParent == nullptr || fParent->Handle() == plat::kNoWindow || !plat::RegisterControlClasses()) return false;
    plat::WindowCreation creation;
    creation.className = className;
    creation.title = std::string(text);
    creation.style = style | plat::kStyleChild;
    creation.box = ToPlat(box);
    creation.parent = fParent->Handle();
    // WindowProc reads this pointer from a kMsgNcCreate message. For windows made here the
    // procedure is swapped in after creation, so the link is really made by Attach below.
    creation.creationData = this;
    const plat::WindowHandle window = plat::CreateWindow(creation);
    if (window == plat::kNoWindow) return false;
    plat::WindowProcedure previous = plat::SetWindowProcedure(window, &AFControl::WindowProc);
    // Without a former procedure there would be nothing to draw or run the native control, so the
    // window is given up rather than kept half connected.
    if (!previous) {
        plat::DestroyWindow(window);
        return false;
    }
    // Stored before Attach: once the user data names this object, WindowProc passes declined
    // messages on through fPreviousProcedure.
    fPreviousProcedure = std::move(previous);
    Attach(window);
    return true;
}

// The box is in the parent's coordinates, the same ones SetBox takes.
UUBox AFControl::Box() {
    const plat::Box box = plat::WindowBoxInParent(fWindow);
    return UUBox(box.left, box.top, box.right, box.bottom);
}

// Compares against the window's real box and makes no platform call when nothing differs. Going
// from (0, 0, 100, 20) to (5, 0, 105, 20) counts as moved but not sized, since the width stays 100
// and the height 20.
void AFControl::SetBox(const UUBox& box) {
    if (fWindow == plat::kNoWindow) return;
    const UUBox old = Box();
    const bool moved = old.fLeft != box.fLeft || old.fTop != box.fTop;
    const bool sized = old.Width() != box.Width() || old.Height() != box.Height();
    if (!moved && !sized) return;
    // Only what changed changes: keep the old position when only the size
    // changed, the old size when only the position did.
    const plat::Box target = !moved ? plat::Box{old.fLeft, old.fTop, old.fLeft + box.Width(), old.fTop + box.Height()}
                             : !sized ? plat::Box{box.fLeft, box.fTop, box.fLeft + old.Width(), box.fTop + old.Height()}
                                      : ToPlat(box);
    plat::MoveWindow(fWindow, target);
}

void AFControl::Show(bool show) {
    if (fWindow != plat::kNoWindow) plat::SetWindowVisible(fWindow, show);
}

bool AFControl::IsVisible() { return plat::IsWindowVisible(fWindow); }

void AFControl::Enable(bool enable) {
    if (fWindow != plat::kNoWindow) plat::SetWindowEnabled(fWindow, enable);
}

bool AFControl::IsEnabled() { return fWindow != plat::kNoWindow && plat::IsWindowEnabled(fWindow); }

// The handle is tested first because a control without a window would otherwise compare equal
// whenever FocusWindow reports kNoWindow.
bool AFControl::HasFocus() { return fWindow != plat::kNoWindow && plat::FocusWindow() == fWindow; }

bool AFControl::CanTakeFocus() { return false; }

bool AFControl::HandlePrivate(plat::WParam) { return false; }

void AFControl::OnAppActivated() {}
void AFControl::OnAppDeactivated() {}
void AFControl::OnWindowActivated() {}
void AFControl::OnWindowDeactivated() {}
void AFControl::OnWindowMoved() {}
// New palette colours affect everything drawn, so the whole control is repainted.
void AFControl::OnPaletteChanged() { Invalidate(); }
void AFControl::OnEnabled() {}
void AFControl::OnDisabled() {}
void AFControl::OnSetFocus() {}
void AFControl::OnKillFocus() {}
void AFControl::OnMoved() {}

// Returning true ends the message with the value in result; returning false lets WindowProc hand
// it to the control's former procedure. Focus and enable changes return false after their hook, so
// the native control still reacts to them itself, while moves and sizes stop here. Derived classes
// take their own messages first and call this for the rest.
bool AFControl::HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam,
                              plat::LResult& result) {
    switch (message) {
    case plat::kMsgMove:
    case plat::kMsgSize: OnMoved(); return true;
    case plat::kMsgSetFocus: OnSetFocus(); return false;
    case plat::kMsgKillFocus: OnKillFocus(); return false;
    case plat::kMsgEnable:
        if (wParam != 0) OnEnabled();
        else OnDisabled();
        return false;
    case plat::kMsgCommand: {
        // A command from another control goes on to it; one naming this
        // window itself would only come back here again.
        const plat::WindowHandle from = plat::WindowFromParam(static_cast<uint64_t>(lParam));
        // A zero lParam names no sending control, so there is nowhere to forward the command.
        if (lParam == 0 || from == window) return false;
        plat::SendNotify(from, message, wParam, lParam);
        return true;
    }
    case kAFAppActivatedMessage: OnAppActivated(); return true;
    case kAFAppDeactivatedMessage: OnAppDeactivated(); return true;
    case kAFWindowActivatedMessage: OnWindowActivated(); return true;
    case kAFWindowDeactivatedMessage: OnWindowDeactivated(); return true;
    case kAFWindowMovedMessage: OnWindowMoved(); return true;
    // The answer of HandlePrivate travels back to the sender as the message result, 1 or 0.
    case kAFControlPrivateMessage: result = HandlePrivate(wParam) ? 1 : 0; return true;
    case kAFPaletteChangedMessage: OnPaletteChanged(); return true;
    default: return false;
    }
}

// Ties both directions together: fWindow leads from object to window, the user data from window to
// object. FromHandle and WindowProc depend on the second link.
void AFControl::Attach(plat::WindowHandle window) {
    fWindow = window;
    plat::SetUserData(window, reinterpret_cast<intptr_t>(this));
}

void AFControl::Invalidate() {
    // A null box marks the whole window for repainting, where InvalidateBox below passes a part of
    // it.
    if (fWindow != plat::kNoWindow) plat::InvalidateBox(fWindow, nullptr);
}

void AFControl::InvalidateBox(const UUBox& box) {
    if (fWindow == plat::kNoWindow) return;
    const plat::Box b = ToPlat(box);
    plat::InvalidateBox(fWindow, &b);
}

void AFControl::BringToTop() {
    if (fWindow != plat::kNoWindow) plat::BringToTop(fWindow);
}

// The window given first is the one that moves: other goes directly behind this control, which
// keeps its place.
void AFControl::PlaceBehindMe(AFControl* other) {
    if (other != nullptr && fWindow != plat::kNoWindow && other->fWindow != plat::kNoWindow) {
        plat::PlaceBehind(other->fWindow, fWindow);
    }
}

void AFControl::TakeFocus() {
    // Focus is requested through the parent window, not set on the platform directly, so the
    // parent takes part in each change made this way.
    if (fParent != nullptr) fParent->SetFocusTo(this);
}

// The cast is unchecked: the window's user data must be zero, which gives null, or an address
// stored by Attach or WindowProc.
AFControl* AFControl::FromHandle(plat::WindowHandle window) {
    return reinterpret_cast<AFControl*>(plat::UserData(window));
}

// Finds the object for the window, lets HandleMessage decide, then falls back to the former
// procedure and last to the platform default. A handler that returns false must leave the control
// alive, because fPreviousProcedure is read from it next.
plat::LResult AFControl::WindowProc(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                    plat::LParam lParam) {
    AFControl* control = nullptr;
    // At kMsgNcCreate the user data is not set yet, so the object comes from the creation record
    // and is stored for the messages that follow.
    if (message == plat::kMsgNcCreate) {
        const plat::WindowCreation* creation = plat::CreationFromParam(lParam);
        control = creation ? static_cast<AFControl*>(creation->creationData) : nullptr;
        if (control != nullptr) plat::SetUserData(window, reinterpret_cast<intptr_t>(control));
    } else {
        control = FromHandle(window);
    }
    // No object is linked before Attach has run or after the destructor has cleared the user data.
    if (control == nullptr) return plat::DefaultWindowProcedure(window, message, wParam, lParam);
    plat::LResult result = 0;
    // The result lives on this stack frame, so after a handled message the control is not touched
    // again, even if a callback has deleted it.
    if (control->HandleMessage(window, message, wParam, lParam, result)) return result;
    // Copied: the call may replace the procedure (the control deleted).
    const plat::WindowProcedure previous = control->fPreviousProcedure;
    if (previous) return previous(window, message, wParam, lParam);
    return plat::DefaultWindowProcedure(window, message, wParam, lParam);
}

// --- Buttons -----------------------------------------------------------------------------------

AFCheckBoxControl::AFCheckBoxControl(AFWindow* parent, const UUBox& box, const char* text, bool checked,
                                     UUOwned<AFCallback> clickCallback)
    : AFCheckBoxControl(parent, box, text, checked, plat::kButtonNotify | plat::kButtonAutoCheckBox, clickCallback) {}

AFCheckBoxControl::AFCheckBoxControl(AFWindow* parent, const UUBox& box, const char* text, bool checked,
                                     uint32_t style, UUOwned<AFCallback> clickCallback)
    : AFControl(parent), fClickCallback(clickCallback) {
    // The check mark is set only once there is a window to hold it; the button itself is where the
    // state is kept, and IsChecked reads it from there.
    if (CreateControl(plat::kButtonClassName, text ? text : "", style, box)) SetChecked(checked);
}

void AFCheckBoxControl::SetText(const char* text) { plat::SetControlText(Handle(), text ? text : ""); }

UUFixedString AFCheckBoxControl::GetText() { return Fixed(plat::ControlText(Handle())); }

bool AFCheckBoxControl::IsChecked() { return plat::IsButtonChecked(Handle()); }

void AFCheckBoxControl::SetChecked(bool checked) { plat::SetButtonChecked(Handle(), checked); }

void AFCheckBoxControl::SetClickCallback(UUOwned<AFCallback> callback) { fClickCallback = callback; }

void AFCheckBoxControl::Notify() { Run(fClickCallback); }

// The button's command arrives here with the notification code in the high word of wParam. A click
// is consumed, and any other code goes on to the base class.
bool AFCheckBoxControl::HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                      plat::LParam lParam, plat::LResult& result) {
    if (message == plat::kMsgCommand && plat::HighWord(wParam) == plat::kButtonClicked) {
        Notify();
        return true;
    }
    return AFControl::HandleMessage(window, message, wParam, lParam, result);
}

// The group style marks the first button of a group, and the automatic radio style clears the
// others in it. Three buttons made in a row with continuesGroup false, true, true therefore form
// one group.
AFRadioButtonControl::AFRadioButtonControl(AFWindow* parent, const UUBox& box, const char* text, bool checked,
                                           bool continuesGroup, UUOwned<AFCallback> clickCallback)
    : AFCheckBoxControl(parent, box, text, checked,
                        plat::kButtonNotify | plat::kButtonAutoRadio | (continuesGroup ? 0u : plat::kStyleGroup),
                        clickCallback) {}

AFTextButtonControl::AFTextButtonControl(AFWindow* parent, const UUBox& box, const char* text,
                                         UUOwned<AFCallback> clickCallback)
    : AFControl(parent), fClickCallback(clickCallback) {
    CreateControl(plat::kButtonClassName, text ? text : "", plat::kButtonPush, box);
}

void AFTextButtonControl::SetText(const char* text) { plat::SetControlText(Handle(), text ? text : ""); }

void AFTextButtonControl::SetClickCallback(UUOwned<AFCallback> callback) { fClickCallback = callback; }

void AFTextButtonControl::Notify() { Run(fClickCallback); }

// Works as in the check box: only the clicked code runs the callback, and nothing of the control
// is used after it, before returning.
bool AFTextButtonControl::HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                        plat::LParam lParam, plat::LResult& result) {
    if (message == plat::kMsgCommand && plat::HighWord(wParam) == plat::kButtonClicked) {
        Notify();
        return true;
    }
    return AFControl::HandleMessage(window, message, wParam, lParam, result);
}

// --- Scroll bar ----------------------------------------------------------------------------------

AFScrollBarControl::AFScrollBarControl(AFWindow* parent, const UUBox& box, bool vertical,
                                       UUOwned<AFCallback> changeCallback)
    : AFControl(parent), fVertical(vertical), fChangeCallback(changeCallback) {
    CreateControl(plat::kScrollBarClassName, "",
                  plat::kScrollBarBottomAlign | (vertical ? plat::kScrollBarVertical : 0u), box);
}

// Positions run from 0 to range - page. With range 100 and page 10 the platform is told 0 to 99
// with a page of 10, and the last position reached by scrolling is 90. The given position is
// stored as it is, so the caller must keep it in range. The callback runs even if nothing changed,
// unlike in SetPosition.
void AFScrollBarControl::SetRange(int16_t range, int16_t page, int16_t line, int16_t position) {
    fRange = range;
    fPage = page;
    fLineStep = line;
    fPosition = position;
    if (page < range) {
        plat::SetScrollBarInfo(Handle(), 0, range - 1, page, position);
    } else {
        // When one page shows everything there is nothing to scroll, so the bar gets an empty
        // range and ApplyEnabled disables it.
        plat::SetScrollBarInfo(Handle(), 0, 0, 0, 0);
    }
    ApplyEnabled();
    Notify();
}

void AFScrollBarControl::SetPosition(int16_t position) {
    // An unchanged position ends here without a notification, so a change callback that sets the
    // same position again does not call itself endlessly.
    if (position == fPosition) return;
    // Updated before Notify so that the callback already finds the new position.
    fPosition = position;
    plat::SetScrollBarPosition(Handle(), position);
    Notify();
}

int32_t AFScrollBarControl::StandardWidth() { return plat::ScrollBarThickness(); }

// Records what the caller wants apart from what the window shows. A wish to enable made while the
// content fits on one page takes effect when SetRange later makes scrolling possible.
void AFScrollBarControl::Enable(bool enable) {
    if (enable == fEnableWish) return;
    fEnableWish = enable;
    ApplyEnabled();
}

// Reports the caller's wish, not the window's state: it stays true while the bar is disabled for
// having nothing to scroll.
bool AFScrollBarControl::IsEnabled() { return fEnableWish; }

// The window is enabled only when the caller wants it and the page is smaller than the range, so
// this must run after a change to any of the three values.
void AFScrollBarControl::ApplyEnabled() {
    if (Handle() != plat::kNoWindow) plat::SetWindowEnabled(Handle(), fEnableWish && fPage < fRange);
}

void AFScrollBarControl::SetChangeCallback(UUOwned<AFCallback> callback) { fChangeCallback = callback; }

void AFScrollBarControl::Notify() { Run(fChangeCallback); }

// Turns each scroll request into a target position, limits it, and lets SetPosition move the bar
// and notify. With range 100, page 10 and position 85, a page down asks for 95 and ends at 90.
bool AFScrollBarControl::HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                       plat::LParam lParam, plat::LResult& result) {
    if (message != plat::kMsgHScroll && message != plat::kMsgVScroll) {
        return AFControl::HandleMessage(window, message, wParam, lParam, result);
    }
    // Held in 32 bits so that adding a step or page near the 16-bit limit cannot overflow before
    // the clamp.
    int32_t position = fPosition;
    switch (plat::LowWord(wParam)) {
    case plat::kScrollLineUp: position -= fLineStep; break;
    case plat::kScrollLineDown: position += fLineStep; break;
    case plat::kScrollPageUp: position -= fPage; break;
    case plat::kScrollPageDown: position += fPage; break;
    case plat::kScrollThumbPosition:
    // While the thumb is dragged, wParam itself carries the position in its high word, so it
    // replaces the old one instead of adding to it.
    case plat::kScrollThumbTrack: position = static_cast<int16_t>(plat::HighWord(wParam)); break;
    default: break;
    }
    // Zero when everything fits on a page, which keeps the clamp's upper bound from falling below
    // its lower one.
    const int32_t maximum = fPage < fRange ? fRange - fPage : 0;
    position = std::clamp(position, 0, maximum);
    SetPosition(static_cast<int16_t>(position));
    return true;
}

// --- Edit and static text ----------------------------------------------------------------------

AFWindowsSystemControl::AFWindowsSystemControl(AFWindow* parent, const UUBox&) : AFControl(parent) {}

AFEditTextControl::AFEditTextControl(AFWindow* parent, const UUBox& box, const char* initialText, uint32_t style)
    : AFWindowsSystemControl(parent, box) {
    CreateControl(plat::kEditClassName, initialText ? initialText : "", style, box);
}

void AFEditTextControl::SetTextLimit(uint16_t limit) { plat::SetEditLimit(Handle(), limit); }

int32_t AFEditTextControl::TextLimit() { return plat::EditLimit(Handle()); }

// 0 is left, 1 is centre and any other value is right. The list's column alignment numbers differ:
// there 1 is right and 2 is centre.
void AFEditTextControl::SetAlignment(int32_t alignment) {
    plat::SetEditAlignment(Handle(), alignment == 0   ? plat::kEditLeft
                                     : alignment == 1 ? plat::kEditCenter
                                                      : plat::kEditRight);
}

int32_t AFEditTextControl::Alignment() {
    const uint32_t style = plat::WindowStyle(Handle());
    // Left is what remains when neither the centre nor the right bit is set, so the result matches
    // the numbers SetAlignment takes.
    return (style & plat::kEditCenter) ? 1 : (style & plat::kEditRight) ? 2 : 0;
}

UUFixedString AFEditTextControl::GetText() { return Fixed(plat::ControlText(Handle())); }

// Measures the control's full text directly, not the fixed string that GetText returns.
int32_t AFEditTextControl::TextLength() { return static_cast<int32_t>(plat::ControlText(Handle()).size()); }

void AFEditTextControl::SetText(const char* text) { plat::SetControlText(Handle(), text ? text : ""); }

void AFEditTextControl::GetSelection(int16_t& start, int16_t& end) {
    int32_t from = 0;
    int32_t to = 0;
    plat::EditSelection(Handle(), from, to);
    start = static_cast<int16_t>(from);
    end = static_cast<int16_t>(to);
}

void AFEditTextControl::SetSelection(int16_t start, int16_t end) { plat::SetEditSelection(Handle(), start, end); }

void AFEditTextControl::SetChangeCallback(UUOwned<AFCallback> callback) { fChangeCallback = callback; }

void AFEditTextControl::Notify() { Run(fChangeCallback); }

// Only a changed text runs the callback, but every command is consumed, so none reaches the
// forwarding code in AFControl.
bool AFEditTextControl::HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                      plat::LParam lParam, plat::LResult& result) {
    if (message == plat::kMsgCommand) {
        if (plat::HighWord(wParam) == plat::kEditChanged) Notify();
        return true;
    }
    return AFWindowsSystemControl::HandleMessage(window, message, wParam, lParam, result);
}

AFStaticTextControl::AFStaticTextControl(AFWindow* parent, const UUBox& box, const char* text)
    : AFWindowsSystemControl(parent, box) {
    CreateControl(plat::kStaticClassName, text ? text : "", plat::kStaticNoPrefix | plat::kStaticLeftNoWordWrap, box);
}

void AFStaticTextControl::SetText(const char* text) { plat::SetControlText(Handle(), text ? text : ""); }

UUFixedString AFStaticTextControl::GetText() { return Fixed(plat::ControlText(Handle())); }

bool AFStaticTextControl::HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                        plat::LParam lParam, plat::LResult& result) {
    if (message == plat::kMsgCtlColorStatic) {
        // The static text draws on its parent's background.
        result = 0;
        return true;
    }
    return AFWindowsSystemControl::HandleMessage(window, message, wParam, lParam, result);
}

// --- List ----------------------------------------------------------------------------------------

AFListControl::AFListControl(AFWindow* parent, const UUBox& box) : AFWindowsSystemControl(parent, box) {
    CreateControl(plat::kListViewClassName, "", plat::kListReport | plat::kListSingleSelection, box);
}

// The list owns the strategies in its slots. They go before the base destructor destroys the
// window, and nulling each slot means a lookup in between finds no strategy instead of a deleted
// one. Unused slots must hold null, which the column methods preserve.
AFListControl::~AFListControl() {
    for (AFListTextStrategy*& strategy : fStrategies) {
        delete strategy;
        strategy = nullptr;
    }
}

// Makes room in fStrategies before asking the list for the column, so a text request during the
// insertion already finds columns and strategies in step. Ownership passes to the list only on
// success; on failure the slots are moved back and the strategy stays with the argument.
bool AFListControl::InsertColumn(int16_t index, UUOwned<AFListTextStrategy> strategy, const char* title,
                                 int16_t width, int16_t alignment) {
    if (fColumnCount >= kMaxColumns || index < 0) return false;
    // The list appends a column asked for past the end; the strategy goes
    // to the same place so that column and strategy stay together.
    index = std::min(index, fColumnCount);
    // Runs from the top down so no slot is overwritten before it is copied. With three columns and
    // index 1, slot 2 goes to 3, slot 1 to 2, and slot 1 is free.
    for (int16_t i = fColumnCount; i > index; --i) fStrategies[i] = fStrategies[i - 1];
    fStrategies[index] = strategy.Get();
    ++fColumnCount;
    const plat::ColumnAlignment align = alignment == 1   ? plat::ColumnAlignment::kRight
                                        : alignment == 2 ? plat::ColumnAlignment::kCenter
                                                         : plat::ColumnAlignment::kLeft;
    if (plat::ListInsertColumn(Handle(), index, title ? title : "", width, align) == -1) {
        // Undoes the shift: the later strategies move down again and the vacated last slot returns
        // to null, so the destructor cannot delete a strategy twice.
        --fColumnCount;
        for (int16_t i = index; i < fColumnCount; ++i) fStrategies[i] = fStrategies[i + 1];
        fStrategies[fColumnCount] = nullptr;
        return false;
    }
    // The array now owns the strategy, so the argument must let go of it or it would be deleted
    // twice.
    strategy.Release();
    return true;
}

// Takes the strategy out first but deletes it only after the list has dropped the column, so a
// refusal can put everything back as it was.
bool AFListControl::DeleteColumn(int16_t index) {
    if (index < 0 || index >= fColumnCount) return false;
    AFListTextStrategy* taken = fStrategies[index];
    for (int16_t i = index; i + 1 < fColumnCount; ++i) fStrategies[i] = fStrategies[i + 1];
    --fColumnCount;
    fStrategies[fColumnCount] = nullptr;
    if (!plat::ListDeleteColumn(Handle(), index)) {
        for (int16_t i = fColumnCount; i > index; --i) fStrategies[i] = fStrategies[i - 1];
        fStrategies[index] = taken;
        ++fColumnCount;
        return false;
    }
    delete taken;
    // The sort column is an index and must follow the shift: sorted by column 3, deleting column 1
    // makes it 2. Deleting the sorted column itself leaves the list with none.
    if (fSortColumn == index) fSortColumn = kNoSortColumn;
    else if (fSortColumn > index) --fSortColumn;
    return true;
}

void AFListControl::SetColumnWidth(int16_t column, int16_t width) { plat::ListSetColumnWidth(Handle(), column, width); }

int32_t AFListControl::ColumnWidth(int16_t column) { return plat::ListColumnWidth(Handle(), column); }

void AFListControl::SetColumnTitle(int16_t column, const char* title) {
    plat::ListSetColumnTitle(Handle(), column, title ? title : "");
}

UUFixedString AFListControl::ColumnTitle(int16_t column) {
    std::string title;
    if (!plat::ListColumnTitle(Handle(), column, title)) title.clear();
    return Fixed(title);
}

// Gives null for an index outside the present columns, so callers must test the result. The list
// keeps ownership.
AFListTextStrategy* AFListControl::ColumnStrategy(int16_t column) const {
    return column >= 0 && column < fColumnCount ? fStrategies[column] : nullptr;
}

int32_t AFListControl::ItemCount() { return plat::ListItemCount(Handle()); }

// Only the low 16 bits of the stored parameter identify an item. It stays with the item when
// sorting moves the row, so it is not a row number.
int16_t AFListControl::ItemParam(int32_t item) {
    int64_t param = 0;
    plat::ListItemParam(Handle(), item, param);
    return static_cast<int16_t>(param & 0xFFFF);
}

// Tries the selected row first, which saves the walk through all items in the common case. Row
// numbers are returned in 16 bits, so the search stops after INT16_MAX; kNoItem means not found.
int16_t AFListControl::FindItem(int16_t param) {
    if (fSelectedItem >= 0 && ItemParam(fSelectedItem) == param) return fSelectedItem;
    const int32_t count = ItemCount();
    for (int32_t i = 0; i < count && i <= INT16_MAX; ++i) {
        if (ItemParam(i) == param) return static_cast<int16_t>(i);
    }
    return kNoItem;
}

// New items get their row at insertion as their parameter: with 3 items present, adding 2 gives
// them 3 and 4. If an insertion fails, the items already added stay.
bool AFListControl::AppendItems(int32_t count) {
    const int32_t first = ItemCount();
    for (int32_t i = 0; i < count; ++i) {
        if (plat::ListInsertItem(Handle(), first + i, first + i) == -1) return false;
    }
    return true;
}

// Clears the old row before selecting the new one, and a parameter that is not found leaves
// nothing selected.
void AFListControl::SelectItemByParam(int16_t param) {
    const int16_t found = FindItem(param);
    if (found == fSelectedItem) return;
    if (fSelectedItem >= 0) plat::ListSetItemSelected(Handle(), fSelectedItem, false);
    if (found >= 0) plat::ListSetItemSelected(Handle(), found, true);
    // Set here as well because HandleMessage records only rows that become selected; without this,
    // clearing the selection would leave the old row on record.
    fSelectedItem = found;
}

// Records column and direction even when the column has no strategy; the rows then stay put, yet
// the sorted callback still runs. Strategies compare item parameters, not row numbers.
void AFListControl::Sort(int16_t column, bool descending) {
    fSortColumn = column;
    fSortDescending = descending;
    if (AFListTextStrategy* strategy = ColumnStrategy(column)) {
        plat::ListSortItems(Handle(), [strategy, descending](int64_t a, int64_t b) {
            const auto pa = static_cast<int16_t>(a & 0xFFFF);
            const auto pb = static_cast<int16_t>(b & 0xFFFF);
            // Descending order swaps the arguments rather than negating the result, so equal items
            // still compare as equal.
            return descending ? strategy->Compare(pb, pa) : strategy->Compare(pa, pb);
        });
        // The items moved: the selected item is where its item went.
        if (fSelectedItem >= 0) {
            const int32_t selected = plat::ListSelectedItem(Handle());
            fSelectedItem = selected >= 0 ? static_cast<int16_t>(selected) : kNoItem;
        }
    }
    Run(fSortedCallback);
}

// Changed content in the sorted column may break its order, so the list stops calling itself
// sorted and tells the owner. It does not sort again; that is left to a new call of Sort.
void AFListControl::SortColumnChanged(int16_t column) {
    if (column == fSortColumn) {
        fSortColumn = kNoSortColumn;
        Run(fSortedCallback);
    }
}

void AFListControl::ColumnChanged(int16_t column) {
    SortColumnChanged(column);
    // Redrawing is enough to show new content, since the list requests the text again through
    // kListGetDisplayInfo.
    plat::ListRedrawItems(Handle(), 0, ItemCount());
}

void AFListControl::ItemChanged(int32_t item, int16_t column) {
    SortColumnChanged(column);
    plat::ListRedrawItems(Handle(), item, item);
}

void AFListControl::SetSelectionChangedCallback(UUOwned<AFCallback> callback) { fSelectionChangedCallback = callback; }
void AFListControl::SetSortedCallback(UUOwned<AFCallback> callback) { fSortedCallback = callback; }
void AFListControl::SetClickCallback(UUOwned<AFCallback> callback) { fClickCallback = callback; }
void AFListControl::SetDoubleClickCallback(UUOwned<AFCallback> callback) { fDoubleClickCallback = callback; }
void AFListControl::SetReturnCallback(UUOwned<AFCallback> callback) { fReturnCallback = callback; }
void AFListControl::SetEscapeCallback(UUOwned<AFCallback> callback) { fEscapeCallback = callback; }

bool AFListControl::CanTakeFocus() { return true; }

// Handles the list's own notifications. The header is the start of a larger record whose type
// depends on the code, so each case casts only to the record that belongs to its code.
bool AFListControl::HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                  plat::LParam lParam, plat::LResult& result) {
    const auto* header = reinterpret_cast<const plat::NotifyHeader*>(static_cast<intptr_t>(lParam));
    // The message is tested first because lParam is a pointer to a header only for kMsgNotify.
    // Notifications sent by another window are left to the base class.
    if (message != plat::kMsgNotify || header == nullptr || header->from != window) {
        return AFWindowsSystemControl::HandleMessage(window, message, wParam, lParam, result);
    }
    switch (header->code) {
    case plat::kListKeyDown:
        if (reinterpret_cast<const plat::ListKeyNotify*>(header)->virtualKey == plat::kKeyEscape) Run(fEscapeCallback);
        return true;
    case plat::kListGetDisplayInfo: {
        const auto* info = reinterpret_cast<const plat::ListDisplayInfo*>(header);
        // Without a buffer no text is wanted, and the length computed below needs a capacity of at
        // least 1.
        if (info->text == nullptr || info->capacity <= 0) return true;
        UUFixedString text;
        if (AFListTextStrategy* strategy = ColumnStrategy(static_cast<int16_t>(info->column))) {
            strategy->ItemText(static_cast<int16_t>(info->param & 0xFFFF), text);
        }
        // Cuts the text to the buffer and keeps one place for the terminator: with a capacity of
        // 10, a text of 12 characters gives 9 and a null.
        const size_t length = std::min(std::strlen(text.Text()), static_cast<size_t>(info->capacity - 1));
        std::memcpy(info->text, text.Text(), length);
        info->text[length] = '\0';
        return true;
    }
    case plat::kListColumnClick: {
        const auto column = static_cast<int16_t>(reinterpret_cast<const plat::ListNotify*>(header)->column);
        // A first click on a column sorts it ascending, a second descending, a third ascending
        // again; clicking another column starts over with ascending.
        Sort(column, column == fSortColumn && !fSortDescending);
        return true;
    }
    case plat::kListItemChanged: {
        const auto* notify = reinterpret_cast<const plat::ListNotify*>(header);
        // Selecting another row can report both the row that lost the selection and the one that
        // gained it. Only the gain counts, so the callback does not run for the loss.
        if (notify->newState & plat::kListItemSelected) {
            fSelectedItem = static_cast<int16_t>(notify->item);
            Run(fSelectionChangedCallback);
        }
        return true;
    }
    case plat::kNotifyReturn: Run(fReturnCallback); return true;
    case plat::kNotifyDoubleClick: Run(fDoubleClickCallback); return true;
    case plat::kNotifyClick: Run(fClickCallback); return true;
    default: return AFWindowsSystemControl::HandleMessage(window, message, wParam, lParam, result);
    }
}
