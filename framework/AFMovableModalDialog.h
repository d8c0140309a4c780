#pragma once
// AFMovableModalDialog: the framework's base of a modal dialog made from one
// of the program's dialog templates (platform/Printing.h,
// RegisterDialogTemplate) and handled by a framework object. Run shows the
// dialog over the application's main window and returns when the dialog
// ends; every message of the dialog goes to one virtual operation,
// HandleMessage, so a kind overrides that alone. The base ends the dialog on
// Cancel (the Cancel button, Escape or closing the dialog) with result 0.
//
// The framework's dialog procedure finds the object through the dialog's
// user data (platform/Window.h), which it sets from kMsgInitDialog on:
// messages that come before it (the window's creation) are answered false.
//
// Threads: Run and HandleMessage run on the calling thread, which owns the
// dialog while it runs (the UI thread, normally). Ownership: the caller owns
// the object, which must outlive Run; the dialog window is made and
// destroyed by Run.

#include "platform/Message.h"

#include <cstdint>

class AFMovableModalDialog {
public:
    // The result of a Run whose dialog could not be made.
    static constexpr int32_t kRunFailed = -1;

    explicit AFMovableModalDialog(uint16_t templateId) : fTemplateId(templateId) {}
    virtual ~AFMovableModalDialog();
    AFMovableModalDialog(const AFMovableModalDialog&) = delete;
    AFMovableModalDialog& operator=(const AFMovableModalDialog&) = delete;

    // One message of the dialog; true when handled. Here: the Cancel click
    // (kMsgCommand whose low word of wParam is the Cancel id) ends the dialog
    // with 0 and is handled; anything else is not.
    virtual bool HandleMessage(plat::WindowHandle dialog, uint32_t message, plat::WParam wParam,
                               plat::LParam lParam);

    // Runs the dialog of the template, owned by the application's main window
    // (none without application or main window); returns the result given
    // to EndDialog, or kRunFailed when no template has the number or the
    // dialog cannot be made.
    int32_t Run();

    uint16_t TemplateId() const { return fTemplateId; }

    // The framework's dialog procedure: kMsgInitDialog stores lParam (the
    // object) as the dialog's user data; every message, that one included,
    // goes to the stored object's HandleMessage, or is answered false while
    // none is stored.
    static bool DialogProcedure(plat::WindowHandle dialog, uint32_t message, plat::WParam wParam,
                                plat::LParam lParam);

protected:
    // Ends the dialog with the result once the current message is handled.
    static void EndDialog(plat::WindowHandle dialog, int32_t result);

private:
    uint16_t fTemplateId;
};
