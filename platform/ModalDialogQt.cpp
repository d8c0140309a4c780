#include "platform/ModalDialog.h"

#include "platform/Control.h"
#include "platform/DialogItemsQt.h"
#include "platform/MessageQueue.h"
#include "platform/Printing.h"
#include "platform/Window.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace plat {
namespace {

constexpr char kModalDialogClassName[] = "PlatModalDialog";

// What one run keeps about its dialog. It lives on the running thread's
// stack for the whole run; the table below finds it by the dialog's handle.
struct ModalRecord {
    ModalDialogProcedure procedure;
    dlg::ItemList items;
    bool ended = false;
    int32_t result = 0;
};

// Guards the table and the items and end state of every record in it (the
// item lookup and the end may come from other threads).
std::mutex& RecordLock() {
    static std::mutex* sLock = new std::mutex;
    return *sLock;
}
std::map<uint32_t, ModalRecord*>& Records() {
    static auto* sRecords = new std::map<uint32_t, ModalRecord*>;
    return *sRecords;
}

ModalRecord* RecordOf(WindowHandle dialog) {
    auto it = Records().find(HandleValue(dialog));
    return it == Records().end() ? nullptr : it->second;
}

WindowHandle ItemOf(WindowHandle dialog, uint16_t id) {
    std::lock_guard<std::mutex> lock(RecordLock());
    ModalRecord* record = RecordOf(dialog);
    return record != nullptr ? dlg::FindItem(record->items, id) : kNoWindow;
}

// The Cancel click that Escape and the close request stand for.
void SendCancel(WindowHandle dialog) {
    SendToWindow(dialog, kMsgCommand, dlg::ClickParam(kDialogCancel),
                 static_cast<LParam>(ToParam(ItemOf(dialog, kDialogCancel))));
}

LResult ModalDialogWindowProcedure(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    if (message == kMsgNcCreate) {
        // The run hands its record over as the creation data, so that the
        // procedure sees the dialog's messages from its creation on.
        const WindowCreation* creation = CreationFromParam(lParam);
        if (creation != nullptr && creation->creationData != nullptr) {
            std::lock_guard<std::mutex> lock(RecordLock());
            Records()[HandleValue(window)] = static_cast<ModalRecord*>(creation->creationData);
        }
        return DefaultWindowProcedure(window, message, wParam, lParam);
    }
    if (message == kMsgNcDestroy) {
        std::lock_guard<std::mutex> lock(RecordLock());
        Records().erase(HandleValue(window));
        return DefaultWindowProcedure(window, message, wParam, lParam);
    }
    ModalRecord* record = nullptr;
    {
        std::lock_guard<std::mutex> lock(RecordLock());
        record = RecordOf(window);
        // A control's click names the control; the procedure gets the
        // item's id as well.
        if (record != nullptr && message == kMsgCommand) wParam = dlg::WithItemId(record->items, wParam, lParam);
    }
    // The record belongs to this thread's run, which outlives the window:
    // the procedure is called outside the lock (it may end the dialog).
    if (record != nullptr && record->procedure && record->procedure(window, message, wParam, lParam)) return 0;
    if (message == kMsgClose) {
        SendCancel(window);
        return 0;
    }
    return DefaultWindowProcedure(window, message, wParam, lParam);
}

bool RegisterModalDialogClass() {
    static const bool sRegistered = dlg::RegisterDialogWindowClass(kModalDialogClassName, &ModalDialogWindowProcedure);
    return sRegistered;
}

// Makes the items as child controls of the dialog; false when one cannot be
// made.
bool MakeItems(WindowHandle dialog, const DialogTemplate& dialogTemplate, ModalRecord& record) {
    for (const DialogItem& item : dialogTemplate.items) {
        const WindowHandle window = dlg::MakeItem(dialog, item);
        if (window == kNoWindow) return false;
        std::lock_guard<std::mutex> lock(RecordLock());
        record.items.emplace_back(window, item.id);
    }
    return true;
}

WindowHandle FirstButton(const DialogTemplate& dialogTemplate, WindowHandle dialog) {
    for (const DialogItem& item : dialogTemplate.items)
        if (item.kind == DialogItemKind::kPushButton) return ItemOf(dialog, item.id);
    return kNoWindow;
}

// Under the dialog script: the button to click (posted), nothing, or the
// dismissal; and the log line.
void ScriptModalDialog(WindowHandle dialog, const DialogTemplate& dialogTemplate) {
    dlg::ScriptDialog(dialog, dialogTemplate, kDialogCancel, dlg::UnansweredDialog::kCancelled,
                      [dialog](uint16_t id) { return ItemOf(dialog, id); });
}

bool HasEnded(ModalRecord& record) {
    std::lock_guard<std::mutex> lock(RecordLock());
    return record.ended;
}

bool IsInDialog(WindowHandle dialog, WindowHandle window) {
    return window == dialog || IsDescendant(dialog, window);
}

} // namespace

int32_t RunModalDialog(uint16_t templateId, WindowHandle owner, ModalDialogProcedure procedure, LParam initParam) {
    DialogTemplate dialogTemplate;
    if (!FindDialogTemplate(templateId, &dialogTemplate)) return kModalDialogFailed;
    if (!RegisterModalDialogClass() || !RegisterControlClasses()) return kModalDialogFailed;

    // A child window cannot own a dialog: its top-level window does.
    if (!WindowExists(owner)) owner = kNoWindow;
    while (owner != kNoWindow && WindowParent(owner) != kNoWindow) owner = WindowParent(owner);

    ModalRecord record;
    record.procedure = std::move(procedure);
    WindowCreation creation;
    creation.className = kModalDialogClassName;
    creation.title = dialogTemplate.caption;
    creation.style = kStyleCaption;
    creation.box = dlg::PixelBox(dialogTemplate.box, owner != kNoWindow ? ClientToScreen(owner, Point{0, 0}) : Point{0, 0});
    creation.parent = owner;
    creation.creationData = &record;
    const WindowHandle dialog = CreateWindow(creation);
    if (dialog == kNoWindow) return kModalDialogFailed;
    if (!MakeItems(dialog, dialogTemplate, record)) {
        DestroyWindow(dialog);
        return kModalDialogFailed;
    }

    // While the dialog runs the owner takes no input.
    const bool ownerWasEnabled = owner != kNoWindow && SetWindowEnabled(owner, false);
    SendToWindow(dialog, kMsgInitDialog, ToParam(FirstButton(dialogTemplate, dialog)), initParam);
    // A procedure that ended the dialog while it was set up never shows it.
    if (!HasEnded(record) && WindowExists(dialog)) {
        SetWindowVisible(dialog, true);
        ActivateWindow(dialog);
        SetFocusWindow(dialog);
        ScriptModalDialog(dialog, dialogTemplate);
    }

    bool destroyedElsewhere = false;
    Message message;
    while (!HasEnded(record)) {
        if (!GetNextMessage(message)) {
            // The thread's loop is asked to end: the dialog ends as
            // dismissed and the request goes on to the loop outside.
            PostQuit(static_cast<int32_t>(message.wParam));
            std::lock_guard<std::mutex> lock(RecordLock());
            record.ended = true;
            record.result = 0;
            break;
        }
        if (message.message == kMsgKeyDown && message.wParam == kKeyEscape && IsInDialog(dialog, message.window)) {
            SendCancel(dialog);
        } else {
            DispatchToWindow(message);
        }
        if (!WindowExists(dialog)) {
            destroyedElsewhere = !HasEnded(record);
            break;
        }
    }

    if (ownerWasEnabled) SetWindowEnabled(owner, true);
    if (WindowExists(dialog)) DestroyWindow(dialog);
    if (owner != kNoWindow) ActivateWindow(owner);
    if (destroyedElsewhere) return kModalDialogFailed;
    std::lock_guard<std::mutex> lock(RecordLock());
    return record.result;
}

bool EndModalDialog(WindowHandle dialog, int32_t result) {
    {
        std::lock_guard<std::mutex> lock(RecordLock());
        ModalRecord* record = RecordOf(dialog);
        if (record == nullptr) return false;
        record->ended = true;
        record->result = result;
    }
    // Wakes the run's loop when the end comes from outside a message it
    // read (a click handled while it waited, another thread).
    PostToWindow(dialog, kMsgNull, 0, 0);
    return true;
}

WindowHandle ModalDialogItem(WindowHandle dialog, uint16_t id) { return ItemOf(dialog, id); }

} // namespace plat
