#pragma once
// Modal dialogs made from the program's dialog templates (platform/
// Printing.h: RegisterDialogTemplate; a caption, a box in dialog units and
// push buttons and centred texts).
//
// RunModalDialog makes the dialog, owned by the owner window (a child
// window's top-level window owns it), disables the owner, hands the dialog
// kMsgInitDialog, shows and activates it, and reads and dispatches the
// calling thread's messages until the dialog's procedure calls
// EndModalDialog; then it enables and activates the owner again, destroys the
// dialog and answers the result given to EndModalDialog. The dialog is a
// captioned window that the user can move.
//
// The procedure sees every message of the dialog window from its creation
// on (kMsgCreate, kMsgGetMinMaxInfo, kMsgSize, kMsgMove ... come before
// kMsgInitDialog) until its destruction; it answers true for what it
// handled. A push button's click arrives as kMsgCommand with the button's id
// in the low word of wParam, kButtonClicked in the high word and the button
// in lParam. Escape pressed in the dialog, and closing it from its caption,
// arrive as the click of the button of id kDialogCancel (lParam kNoWindow
// when the template has no such button). What the procedure leaves goes to
// the default window behaviour, except the close request, which becomes that
// Cancel click: a dialog ends only through EndModalDialog.
//
// Each dialog has a value of its own for the procedure to keep: the
// window's user data (platform/Window.h, SetUserData / UserData), 0 at the
// start.
//
// Dialog script (platform/DialogScript.h): when it is active the dialog is
// still made and run, and after kMsgInitDialog it takes the line
//   dialog <button text>   that button is clicked (posted, so the click
//                          arrives when the loop reads it)
//   dialog none            nothing is pressed: the dialog must end itself
//   dialog <button text> with <id>=<value>; <id>=<value> ...
//                          the fields are filled first (an edit takes the
//                          value as its text; a check box "checked" or
//                          "unchecked"), then the button is clicked; a field
//                          the dialog does not have dismisses it
// A line of another kind, a button the dialog does not have or no line left
// dismiss it as Escape would, so an unattended run never hangs. Each run logs
//   dialog caption="<caption>" -> "<button text>" | none | cancel | shown
// with the reason of a dismissal in parentheses ("shown" without a script).
//
// Threads: the dialog belongs to the thread that calls RunModalDialog, which
// runs its procedure and loop; the owner may belong to another thread.
// EndModalDialog and ModalDialogItem may be called from any thread. The
// procedure is the caller's; the dialog and its items are destroyed when the
// run ends. Texts are in the system code page.

#include "platform/Message.h"

#include <cstdint>
#include <functional>

namespace plat {

// Sent once the dialog and its items exist, before it is shown: wParam is
// the first push button (kNoWindow when it has none), lParam the run's
// initial parameter.
inline constexpr uint32_t kMsgInitDialog = 0x0110;

// Button ids with a meaning of their own.
inline constexpr uint16_t kDialogOk = 1;
inline constexpr uint16_t kDialogCancel = 2;

// The answer of a run whose dialog could not be made (no template of that
// number, no window) or was destroyed by other means than EndModalDialog.
inline constexpr int32_t kModalDialogFailed = -1;

using ModalDialogProcedure = std::function<bool(WindowHandle dialog, uint32_t message, WParam wParam, LParam lParam)>;

// Runs the dialog of the template number over the owner (kNoWindow: none).
int32_t RunModalDialog(uint16_t templateId, WindowHandle owner, ModalDialogProcedure procedure, LParam initParam);

// Ends the running dialog with the result once the current message has been
// handled; false when the window is no running modal dialog.
bool EndModalDialog(WindowHandle dialog, int32_t result);

// The item of that id of a running modal dialog; kNoWindow when it has none.
WindowHandle ModalDialogItem(WindowHandle dialog, uint16_t id);

} // namespace plat
