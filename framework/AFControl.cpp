#include "framework/AFControl.h"

#include "platform/Window.h"

AFControl::AFControl(AFWindow* parent) : fParent(parent) {}

AFControl::~AFControl() {
    if (fWindow != plat::kNoWindow) {
        if (plat::UserData(fWindow) == reinterpret_cast<intptr_t>(this)) {
            plat::SetUserData(fWindow, 0);
        }
        plat::DestroyWindow(fWindow);
    }
}

bool AFControl::CanTakeFocus() {
    return false;
}

void AFControl::Attach(plat::WindowHandle window) {
    fWindow = window;
    plat::SetUserData(window, reinterpret_cast<intptr_t>(this));
}

AFControl* AFControl::FromHandle(plat::WindowHandle window) {
    return reinterpret_cast<AFControl*>(plat::UserData(window));
}
