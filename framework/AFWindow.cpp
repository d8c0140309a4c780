#include "framework/AFWindow.h"

#include "framework/AFApplication.h"
#include "framework/AFControl.h"
#include "platform/MessageQueue.h"

#include <vector>

namespace {

// The largest client size a window may be given when TrackLimits is not
// overridden, as the platform's own default.
constexpr int32_t kLargestTrackSize = 30000;

size_t DirectChildCount(plat::WindowHandle window) {
    size_t count = 0;
    for (plat::WindowHandle child = plat::RelatedWindow(window, plat::WindowRelation::kChild);
         child != plat::kNoWindow; child = plat::RelatedWindow(child, plat::WindowRelation::kNext)) {
        ++count;
    }
    return count;
}

} // namespace

// --- Class record ---------------------------------------------------------------

bool AFWindowClass::Register() const {
    if (fClassName == nullptr || fClassName[0] == '\0') {
        return false;
    }
    if (plat::FindWindowClass(fClassName)) {
        return true;
    }
    plat::WindowClass windowClass;
    windowClass.name = fClassName;
    windowClass.style = fStyle;
    windowClass.procedure = fWindowProcedure ? fWindowProcedure : &AFWindow::WindowProcedure;
    windowClass.hasBackground = fHasBackground;
    windowClass.backgroundRgb = fBackgroundRgb;
    return plat::RegisterWindowClass(windowClass);
}

// --- Window ------------------------------------------------------------------------

AFWindow::AFWindow(const AFWindowDescription& description) {
    const AFWindowClass* windowClass = description.fClass;
    if (windowClass == nullptr || !windowClass->Register()) {
        return;
    }
    // The wanted client box is the window's box: windows have no frame.
    plat::WindowCreation creation;
    creation.className = windowClass->fClassName;
    creation.style = description.fStyle;
    creation.exStyle = description.fExStyle;
    creation.box = description.fBox.AsRECT();
    creation.creationData = this;
    const plat::WindowHandle window = plat::CreateWindow(creation);
    // The handle was kept while the window was made; a window refused on the
    // way has gone again.
    fWindow = window;
    // FIXME: no menu and no accelerator table (the class's menu name) until
    // the platform offers them.
    fMenu = 0;
    fAccelerators = 0;
}

AFWindow::~AFWindow() {
    if (AFApplication* application = AFApplication::TheApplication()) {
        if (application->ActiveWindow() == this) {
            application->SetActiveWindow(nullptr);
        }
    }
    if (fWindow == plat::kNoWindow) {
        return;
    }
    // Deleting a control destroys its window and those under it, so each
    // handle is asked for its control again when its turn comes.
    for (plat::WindowHandle child : plat::ChildWindows(fWindow)) {
        AFControl* control = AFControl::FromHandle(child);
        if (control != nullptr && control->IsDeletedWithWindow()) {
            delete control;
        }
    }
    // Without the property the messages of the destruction reach the default
    // procedure, never this half-destroyed object.
    plat::RemoveProperty(fWindow, kAFWindowPropertyName);
    plat::DestroyWindow(fWindow);
    fWindow = plat::kNoWindow;
}

void AFWindow::operator delete(AFWindow* window, std::destroying_delete_t) {
    if (window == nullptr) {
        return;
    }
    window->EndBeforeDestruction();
    // The block starts with the most-derived object, which need not be where
    // this part of it lies.
    void* block = dynamic_cast<void*>(window);
    window->~AFWindow();
    ::operator delete(block);
}

void* AFWindow::operator new(size_t size) {
    return ::operator new(size);
}

void* AFWindow::operator new(size_t size, ALAllocator* allocator, int32_t flag) noexcept {
    return ::operator new(size, allocator, flag);
}

void AFWindow::operator delete(void* block) noexcept {
    ::operator delete(block);
}

void AFWindow::operator delete(void* block, ALAllocator* allocator, int32_t flag) noexcept {
    ::operator delete(block, allocator, flag);
}

void AFWindow::EndBeforeDestruction() {}

bool AFWindow::CanClose() {
    return true;
}

void AFWindow::UpdateMenus() {}

bool AFWindow::HandleCommand(int32_t) {
    return false;
}

AFControl* AFWindow::NextFocusControl(AFControl* control, bool forward) {
    if (fWindow == plat::kNoWindow) {
        return nullptr;
    }
    // A control that is not a child of this window is no place to start
    // from: the walk then starts as with none.
    plat::WindowHandle start = control ? control->Handle() : plat::kNoWindow;
    if (start != plat::kNoWindow && plat::WindowParent(start) != fWindow) {
        start = plat::kNoWindow;
    }
    const plat::WindowRelation step = forward ? plat::WindowRelation::kNext : plat::WindowRelation::kPrevious;
    // Every child is visited at most once.
    const size_t children = DirectChildCount(fWindow);
    plat::WindowHandle current = start;
    for (size_t visited = 0; visited < children; ++visited) {
        plat::WindowHandle next = current != plat::kNoWindow ? plat::RelatedWindow(current, step) : plat::kNoWindow;
        if (next == plat::kNoWindow) {
            next = plat::RelatedWindow(fWindow, plat::WindowRelation::kChild);
            if (next == plat::kNoWindow) {
                return nullptr;
            }
            if (!forward) {
                next = plat::RelatedWindow(next, plat::WindowRelation::kLast);
            }
        }
        AFControl* candidate = AFControl::FromHandle(next);
        if (candidate != nullptr && candidate->CanTakeFocus()) {
            return candidate;
        }
        if (next == start) {
            return nullptr;
        }
        current = next;
    }
    return nullptr;
}

void AFWindow::AppActivated() {
    Broadcast(kAFAppActivatedMessage);
}

void AFWindow::AppDeactivated() {
    Broadcast(kAFAppDeactivatedMessage);
}

void AFWindow::WindowActivated() {
    Broadcast(kAFWindowActivatedMessage);
}

void AFWindow::WindowDeactivated() {
    Broadcast(kAFWindowDeactivatedMessage);
}

void AFWindow::MovedOrSized() {
    Broadcast(kAFWindowMovedMessage);
}

void AFWindow::PaletteChanged() {
    Broadcast(kAFPaletteChangedMessage);
}

UUBox AFWindow::TrackLimits() {
    return UUBox(0, 0, kLargestTrackSize, kLargestTrackSize);
}

bool AFWindow::HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam,
                             plat::LResult& result) {
    switch (message) {
    case plat::kMsgMove:
    case plat::kMsgSize:
        MovedOrSized();
        return true;

    case plat::kMsgActivate: {
        const uint32_t state = plat::LowWord(wParam);
        if (state == plat::kActivateActive || state == plat::kActivateClick) {
            if (AFApplication* application = AFApplication::TheApplication()) {
                application->SetActiveWindow(this);
            }
            WindowActivated();
        } else {
            WindowDeactivated();
        }
        return true;
    }

    case plat::kMsgClose:
        if (CanClose()) {
            delete this;
            // Nothing of this object may be touched from here on.
            AFApplication* application = AFApplication::TheApplication();
            if (application != nullptr && application->FirstThreadWindow() == nullptr) {
                application->Quit();
            }
        }
        return true;

    case plat::kMsgActivateApp:
        if (wParam != 0) {
            AppActivated();
        } else {
            AppDeactivated();
        }
        return true;

    case plat::kMsgGetMinMaxInfo:
        if (plat::SizeLimits* limits = plat::SizeLimitsFromParam(lParam)) {
            ApplyTrackLimits(*limits);
            return true;
        }
        return false;

    case plat::kMsgNotify: {
        // The notification goes back to the control that sent it.
        const auto* header = reinterpret_cast<const AFNotifyHeader*>(static_cast<intptr_t>(lParam));
        if (header == nullptr) {
            return false;
        }
        result = plat::SendToWindow(header->fFrom, message, wParam, lParam);
        return true;
    }

    case plat::kMsgCommand: {
        // A control handles its own notifications; menus (source 0) and
        // accelerators (source 1) give commands.
        if (lParam != 0) {
            result = plat::SendNotify(plat::WindowFromParam(static_cast<uint64_t>(lParam)), message, wParam, lParam)
                         ? 1
                         : 0;
            return true;
        }
        const uint16_t source = plat::HighWord(wParam);
        if (source == 0 || source == 1) {
            HandleCommand(plat::LowWord(wParam));
            return true;
        }
        return false;
    }

    case plat::kMsgHScroll:
    case plat::kMsgVScroll: {
        // From a scroll-bar control: back to the control.
        const plat::WindowHandle control = plat::WindowFromParam(static_cast<uint64_t>(lParam));
        if (control == plat::kNoWindow || control == window) {
            return false;
        }
        result = plat::SendToWindow(control, message, wParam, lParam);
        return true;
    }

    case plat::kMsgInitMenu:
        UpdateMenus();
        return true;

    case plat::kMsgQueryNewPalette:
        result = RealizePalette();
        return true;

    case plat::kMsgPaletteChanged:
        // A change this window caused itself needs no realisation (which
        // would cause the next change).
        if (plat::WindowFromParam(wParam) == window) {
            return false;
        }
        result = RealizePalette();
        return true;

    default:
        if (message >= plat::kMsgCtlColorMsgBox && message <= plat::kMsgCtlColorStatic) {
            // The control chooses its own colours.
            result = plat::SendToWindow(plat::WindowFromParam(static_cast<uint64_t>(lParam)), message, wParam, lParam);
            return true;
        }
        return false;
    }
}

void AFWindow::Broadcast(uint32_t message) {
    if (fWindow == plat::kNoWindow) {
        return;
    }
    for (plat::WindowHandle child : plat::ChildWindows(fWindow)) {
        plat::SendNotify(child, message, 0, 0);
    }
}

plat::LResult AFWindow::RealizePalette() {
    {
        ALCriticalSectionLock lock(fLock);
        // The display is never a palette device: realising the palette
        // changes no system entry, so nothing needs painting again.
        const int32_t changedEntries = 0;
        if (changedEntries != 0) {
            plat::InvalidateBox(fWindow);
        }
    }
    PaletteChanged();
    return 1;
}

void AFWindow::ApplyTrackLimits(plat::SizeLimits& limits) {
    const UUBox track = TrackLimits();
    // Windows have no frame, so the frame adds nothing to the client sizes.
    const int32_t largestWidth = track.fRight;
    const int32_t largestHeight = track.fBottom;
    if (limits.maximizedSize.x > largestWidth) limits.maximizedSize.x = largestWidth;
    if (limits.maximizedSize.y > largestHeight) limits.maximizedSize.y = largestHeight;
    if (limits.largestTrackSize.x > largestWidth) limits.largestTrackSize.x = largestWidth;
    if (limits.largestTrackSize.y > largestHeight) limits.largestTrackSize.y = largestHeight;
    if (limits.smallestTrackSize.x < track.fLeft) limits.smallestTrackSize.x = track.fLeft;
    if (limits.smallestTrackSize.y < track.fTop) limits.smallestTrackSize.y = track.fTop;
}

// --- Plain services -----------------------------------------------------------------

void AFWindow::Show(bool shown) {
    plat::SetWindowVisible(fWindow, shown);
}

bool AFWindow::IsHidden() const {
    return !plat::IsWindowVisible(fWindow);
}

void AFWindow::SetTitle(const char* title) {
    plat::SetWindowTitle(fWindow, title ? title : "");
}

UUFixedString AFWindow::Title() const {
    return UUFixedString(plat::WindowTitle(fWindow).c_str());
}

void AFWindow::BringToForeground() {
    plat::ActivateWindow(fWindow);
}

bool AFWindow::IsActive() const {
    return fWindow != plat::kNoWindow && plat::ActiveWindow() == fWindow;
}

void AFWindow::SetTopmost(bool topmost) {
    plat::SetTopmost(fWindow, topmost);
    plat::BringToTop(fWindow);
}

bool AFWindow::IsTopmost() const {
    return (plat::WindowExStyle(fWindow) & plat::kExStyleTopmost) != 0;
}

UUBox AFWindow::ClientBox() const {
    const plat::Box box = plat::ClientBox(fWindow);
    return UUBox(box.left, box.top, box.right, box.bottom);
}

UUBox AFWindow::ClientBoxOnScreen() const {
    const plat::Box box = plat::ClientBox(fWindow);
    const plat::Point origin = plat::ClientToScreen(fWindow, plat::Point{0, 0});
    return UUBox(origin.x, origin.y, origin.x + box.Width(), origin.y + box.Height());
}

void AFWindow::Invalidate(const UUBox& box) {
    const plat::Box rect = box.AsRECT();
    plat::InvalidateBox(fWindow, &rect);
}

void AFWindow::Validate(const UUBox& box) {
    const plat::Box rect = box.AsRECT();
    plat::ValidateBox(fWindow, &rect);
}

void AFWindow::Update() {
    plat::PaintNow(fWindow);
}

void AFWindow::SetClientBox(const UUBox& screenBox) {
    if (fWindow == plat::kNoWindow || ClientBoxOnScreen() == screenBox) {
        return;
    }
    // The platform moves and sizes only what changed and says so to the
    // window (kMsgMove, kMsgSize).
    plat::MoveWindow(fWindow, screenBox.AsRECT());
}

void AFWindow::SetPalette(const MMPalette256& colors) {
    {
        ALCriticalSectionLock lock(fLock);
        fColors = colors;
    }
    if (fWindow != plat::kNoWindow) {
        RealizePalette();
    }
}

// --- Menus ---------------------------------------------------------------------------------

void AFWindow::ShowMenu(bool shown) {
    if (shown == IsMenuShown()) {
        return;
    }
    fMenuHidden = !shown;
    // FIXME: attaching and detaching the menu waits for platform menus.
}

bool AFWindow::HasMenuItem(int32_t) const {
    return false;
}

bool AFWindow::IsMenuItemChecked(int32_t) const {
    return false;
}

void AFWindow::CheckMenuItem(int32_t, bool) {}

void AFWindow::EnableMenuItem(int32_t, bool) {}

// --- Focus -------------------------------------------------------------------------------------

AFControl* AFWindow::FocusedControl() const {
    const plat::WindowHandle focus = plat::FocusWindow();
    if (fWindow == plat::kNoWindow || focus == plat::kNoWindow || plat::WindowParent(focus) != fWindow) {
        return nullptr;
    }
    return AFControl::FromHandle(focus);
}

void AFWindow::SetFocusTo(AFControl* control) {
    plat::SetFocusWindow(control ? control->Handle() : plat::kNoWindow);
}

// --- Finding framework windows -----------------------------------------------------------------

AFWindow* AFWindow::FromHandle(plat::WindowHandle window) {
    return reinterpret_cast<AFWindow*>(plat::Property(window, kAFWindowPropertyName));
}

AFWindow* AFWindow::NextFrameworkWindow(AFWindow* window) {
    if (window == nullptr) {
        return nullptr;
    }
    for (plat::WindowHandle next = plat::RelatedWindow(window->Handle(), plat::WindowRelation::kNext);
         next != plat::kNoWindow; next = plat::RelatedWindow(next, plat::WindowRelation::kNext)) {
        if (AFWindow* object = FromHandle(next)) {
            return object;
        }
    }
    return nullptr;
}

plat::LResult AFWindow::WindowProcedure(plat::WindowHandle window, uint32_t message, plat::WParam wParam,
                                        plat::LParam lParam) {
    AFWindow* object = nullptr;
    if (message == plat::kMsgNcCreate) {
        // The first message of a new window: its object comes as the
        // creation data and is found through the property from now on.
        const plat::WindowCreation* creation = plat::CreationFromParam(lParam);
        object = creation ? static_cast<AFWindow*>(creation->creationData) : nullptr;
        if (object != nullptr) {
            plat::SetProperty(window, kAFWindowPropertyName, reinterpret_cast<uintptr_t>(object));
            object->fWindow = window;
        }
    } else {
        object = FromHandle(window);
    }
    if (object != nullptr) {
        plat::LResult result = 0;
        if (object->HandleMessage(window, message, wParam, lParam, result)) {
            return result;
        }
    }
    return plat::DefaultWindowProcedure(window, message, wParam, lParam);
}
