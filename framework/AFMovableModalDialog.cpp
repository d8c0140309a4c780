/*
 * Connects a modal dialog's messages to a framework object. Run passes the object's address as the
 * dialog's creation parameter, DialogProcedure moves it into the window's user data, and from then
 * on messages travel through it to the virtual HandleMessage.
 */
#include "framework/AFMovableModalDialog.h"

#include "framework/AFApplication.h"
#include "framework/AFWindow.h"
#include "platform/ModalDialog.h"
#include "platform/Window.h"

AFMovableModalDialog::~AFMovableModalDialog() = default;

bool AFMovableModalDialog::HandleMessage(plat::WindowHandle dialog, uint32_t message, plat::WParam wParam,
                                         plat::LParam) {
    if (message == plat::kMsgCommand && plat::LowWord(wParam) == plat::kDialogCancel) {
        EndDialog(dialog, 0);
        return true;
    }
    return false;
}

int32_t AFMovableModalDialog::Run() {
    AFApplication* application = AFApplication::TheApplication();
    AFWindow* mainWindow = application ? application->MainWindow() : nullptr;
    const plat::WindowHandle owner = mainWindow ? mainWindow->Handle() : plat::kNoWindow;
    return plat::RunModalDialog(fTemplateId, owner, &AFMovableModalDialog::DialogProcedure,
                                static_cast<plat::LParam>(reinterpret_cast<intptr_t>(this)));
}

bool AFMovableModalDialog::DialogProcedure(plat::WindowHandle dialog, uint32_t message, plat::WParam wParam,
                                           plat::LParam lParam) {
    // Storing comes before the lookup, so kMsgInitDialog itself already reaches the object.
    // Without that order an override could not set up its items on that message.
    if (message == plat::kMsgInitDialog) plat::SetUserData(dialog, static_cast<intptr_t>(lParam));
    auto* object = reinterpret_cast<AFMovableModalDialog*>(plat::UserData(dialog));
    // The call is virtual, so an override that still wants Cancel to work passes unhandled
    // messages on to the base version.
    return object != nullptr && object->HandleMessage(dialog, message, wParam, lParam);
}

void AFMovableModalDialog::EndDialog(plat::WindowHandle dialog, int32_t result) {
    plat::EndModalDialog(dialog, result);
}
