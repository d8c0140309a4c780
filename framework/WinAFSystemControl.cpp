/*
 * Show and hide requests become an integer state, and a request that matches the current state
 * stops before it reaches the native window.
 */
#include "framework/WinAFSystemControl.h"

#include "platform/Window.h"

WinAFSystemControl::WinAFSystemControl(AFWindow* parent, const UUBox& box) : AFWindowsSystemControl(parent, box) {}

void WinAFSystemControl::SetStateIfChanged(int32_t state) {
    if (state != fVisibilityState) ChangeVisibility(state);
}

void WinAFSystemControl::Show(bool show) { SetStateIfChanged(show ? kStateShown : kStateHidden); }

bool WinAFSystemControl::IsVisible() { return IsStateOne(); }

void WinAFSystemControl::ChangeVisibility(int32_t state) {
    // Stored before the handle test, so IsVisible answers from the last requested state even while
    // the control has no window.
    fVisibilityState = state;
    if (Handle() != plat::kNoWindow) (void)plat::SetWindowVisible(Handle(), state == kStateShown);
}
