#pragma once
// Private to the platform layer's Qt files: what the modeless dialogs
// (platform/Printing.h) and the modal dialogs (platform/ModalDialog.h) share
// in building a dialog from a template and answering it under the dialog
// script. The functions may be called from any thread; the windows they make
// belong to the calling thread.

#include "platform/Message.h"
#include "platform/Printing.h"
#include "platform/Window.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace plat::dlg {

// A dialog's item windows with their template ids, in template order.
using ItemList = std::vector<std::pair<WindowHandle, uint16_t>>;

// A box in dialog units, placed at origin, in pixels.
Box PixelBox(const Box& units, Point origin);

// The kMsgCommand wParam of a click on the button of that id.
WParam ClickParam(uint16_t id);

// The item of that id in the list; kNoWindow when there is none.
WindowHandle FindItem(const ItemList& items, uint16_t id);

// A control's click names the control in lParam: the wParam with the item's
// id put in its low word, so that the dialog's procedure sees the id too.
WParam WithItemId(const ItemList& items, WParam wParam, LParam lParam);

// Registers a dialog window class of that name and procedure (the dialog
// background); true when it is registered, by this call or an earlier one.
bool RegisterDialogWindowClass(const char* className, WindowProcedure procedure);

// Makes the template's item as a visible child control of the dialog (a push
// button or top-centred text); kNoWindow when it cannot be made.
WindowHandle MakeItem(WindowHandle dialog, const DialogItem& item);

// What a dialog stands for when the script gives no button of it.
enum class UnansweredDialog { kLeftOpen, kCancelled };

// Under the dialog script: takes the "dialog" line and posts the click of the
// button it names (a person's click, arriving when the owner thread next
// reads its messages); when no button is named ("none" aside), either leaves
// the dialog open or posts the click of the Cancel id. Logs the dialog and
// its answer either way ("shown" without a script). itemOf finds an item's
// window by id.
void ScriptDialog(WindowHandle dialog, const DialogTemplate& dialogTemplate, uint16_t cancelId,
                  UnansweredDialog unanswered, const std::function<WindowHandle(uint16_t)>& itemOf);

} // namespace plat::dlg
