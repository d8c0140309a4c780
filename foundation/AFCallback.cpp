#include "foundation/AFCallback.h"

#include "platform/MessageQueue.h"

bool AFCallInWindowThread(plat::WindowHandle window, UUOwned<AFCallback> callback) {
    if (!callback.IsSet()) return false;
    // The send returns only once the receiving procedure has returned, so the
    // callback (and whatever its arguments point at) is no longer in use when
    // it is deleted below.
    const plat::LResult handled = plat::SendToWindow(window, kAFRunCallbackMessage, 0,
                                                     reinterpret_cast<plat::LParam>(callback.Get()));
    callback.Reset();
    return handled != 0;
}

plat::LResult AFHandleCallbackMessage(plat::WParam /*wParam*/, plat::LParam lParam) {
    if (AFCallback* callback = reinterpret_cast<AFCallback*>(lParam)) callback->Invoke();
    return 1;
}
