#include "platform/DialogItemsQt.h"

#include "platform/CodePage.h"
#include "platform/Control.h"
#include "platform/DialogScript.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/TextCompare.h"
#include "platform/WidgetsQt.h"

#include <QLabel>
#include <QWidget>

#include <string>
#include <string_view>

namespace plat::dlg {
namespace {

// Dialog units of the template's font in pixels.
int32_t UnitsAcross(int32_t units) { return units * 6 / 4; }
int32_t UnitsDown(int32_t units) { return units * 13 / 8; }

std::string WithoutMnemonic(std::string_view text) {
    std::string plain;
    for (char c : text)
        if (c != '&') plain += c;
    return plain;
}

void PostClick(WindowHandle dialog, uint16_t id, const std::function<WindowHandle(uint16_t)>& itemOf) {
    PostToWindow(dialog, kMsgCommand, ClickParam(id), static_cast<LParam>(ToParam(itemOf(id))));
}

} // namespace

Box PixelBox(const Box& units, Point origin) {
    const int32_t left = origin.x + UnitsAcross(units.left), top = origin.y + UnitsDown(units.top);
    return Box{left, top, left + UnitsAcross(units.Width()), top + UnitsDown(units.Height())};
}

WParam ClickParam(uint16_t id) { return (static_cast<WParam>(kButtonClicked) << 16) | id; }

WindowHandle FindItem(const ItemList& items, uint16_t id) {
    for (const auto& [window, itemId] : items)
        if (itemId == id) return window;
    return kNoWindow;
}

WParam WithItemId(const ItemList& items, WParam wParam, LParam lParam) {
    if (lParam == 0) return wParam;
    for (const auto& [item, id] : items)
        if (ToParam(item) == static_cast<WParam>(lParam)) wParam = (wParam & ~WParam{0xFFFF}) | id;
    return wParam;
}

bool RegisterDialogWindowClass(const char* className, WindowProcedure procedure) {
    WindowClass windowClass;
    windowClass.name = className;
    windowClass.procedure = std::move(procedure);
    windowClass.hasBackground = true;
    windowClass.backgroundRgb = 0xF0F0F0;
    return RegisterWindowClass(windowClass) || FindWindowClass(className);
}

WindowHandle MakeItem(WindowHandle dialog, const DialogItem& item) {
    const bool button = item.kind == DialogItemKind::kPushButton;
    WindowCreation control;
    control.className = button ? kButtonClassName : kStaticClassName;
    control.title = item.text;
    control.style = kStyleChild | kStyleVisible | (button ? kButtonPush | kStyleTabStop : kStaticNoPrefix);
    control.box = PixelBox(item.box, Point{0, 0});
    control.parent = dialog;
    const WindowHandle window = CreateWindow(control);
    if (window != kNoWindow && !button && HasGui()) {
        CallOnUiThread([window] {
            if (QWidget* host = ws::WindowWidgetOf(window))
                for (QLabel* label : host->findChildren<QLabel*>()) label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        });
    }
    return window;
}

void ScriptDialog(WindowHandle dialog, const DialogTemplate& dialogTemplate, uint16_t cancelId,
                  UnansweredDialog unanswered, const std::function<WindowHandle(uint16_t)>& itemOf) {
    std::string answer = "shown";
    std::string note;
    if (DialogScriptActive()) {
        bool answeredNone = false;
        bool pressed = false;
        std::string value;
        switch (TakeDialogAnswer("dialog", value)) {
        case ScriptResult::kExhausted: note = "script: no line left"; break;
        case ScriptResult::kMismatch: note = "script: next line is " + QuoteForDialogLog(value); break;
        case ScriptResult::kAnswered: {
            if (EqualsIgnoringAsciiCase(value, "none")) {
                answeredNone = true;
                break;
            }
            for (const DialogItem& item : dialogTemplate.items) {
                if (item.kind != DialogItemKind::kPushButton) continue;
                const std::string text = WithoutMnemonic(item.text);
                if (!EqualsIgnoringAsciiCase(value, text)) continue;
                PostClick(dialog, item.id, itemOf);
                answer = QuoteForDialogLog(ToUtf8(text));
                pressed = true;
                break;
            }
            if (!pressed) note = "script: answer " + QuoteForDialogLog(value) + " not offered";
            break;
        }
        }
        if (!pressed) {
            if (!answeredNone && unanswered == UnansweredDialog::kCancelled) {
                PostClick(dialog, cancelId, itemOf);
                answer = "cancel";
            } else {
                answer = "none";
            }
        }
    }
    std::string line = "dialog caption=" + QuoteForDialogLog(ToUtf8(dialogTemplate.caption)) + " -> " + answer;
    if (!note.empty()) line += " (" + note + ")";
    LogDialog(line);
}

} // namespace plat::dlg
