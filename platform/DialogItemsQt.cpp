/*
 * Turns dialog templates into child controls and lets the dialog script operate them. MakeItem
 * creates the controls without giving them their template ids, so an ItemList pairs windows with
 * ids and FindItem and WithItemId translate between the two. ScriptDialog takes one script line,
 * fills the named fields, then posts a button click to the dialog, so that the answer arrives as
 * an ordinary command message. Whatever goes wrong on the way becomes a note in the single log
 * line written at the end.
 */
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
// Multiplying before dividing keeps the precision, and the rest is cut off: 14 units give 182 / 8
// = 22 pixels, where dividing first would give 13.
int32_t UnitsDown(int32_t units) { return units * 13 / 8; }

// Lets a script name a button by its visible text: "&Print" becomes "Print". Every ampersand goes,
// a doubled one included.
std::string WithoutMnemonic(std::string_view text) {
    std::string plain;
    for (char c : text)
        if (c != '&') plain += c;
    return plain;
}

// Posts rather than sends, so the caller returns before the dialog acts on the click. The message
// carries both the id and the button's window.
void PostClick(WindowHandle dialog, uint16_t id, const std::function<WindowHandle(uint16_t)>& itemOf) {
    PostToWindow(dialog, kMsgCommand, ClickParam(id), static_cast<LParam>(ToParam(itemOf(id))));
}

// A script answer "<button> with <id>=<value>; <id>=<value>..." fills the
// dialog's fields first: an edit takes the value as its text, a check box is
// checked by "checked" and cleared by "unchecked". Leaves only the button in
// answer; answers what went wrong ("" when nothing did).
std::string FillFields(const DialogTemplate& dialogTemplate, std::string& answer,
                       const std::function<WindowHandle(uint16_t)>& itemOf) {
    static constexpr std::string_view kWith = " with ";
    // The first " with " splits the answer: "OK with 12=abc; 15=checked" leaves "OK" as the button
    // and "12=abc; 15=checked" as the fields.
    const size_t with = answer.find(kWith);
    if (with == std::string::npos) return {};
    std::string_view fields = std::string_view(answer).substr(with + kWith.size());
    std::string problem;
    // Stops at the first problem; fields set before it keep their new values.
    while (!fields.empty() && problem.empty()) {
        // The separator includes the space, so a value may contain a bare semicolon but not a
        // semicolon followed by a space.
        const size_t end = fields.find("; ");
        const std::string_view field = fields.substr(0, end);
        fields = end == std::string_view::npos ? std::string_view() : fields.substr(end + 2);
        // Only the first equals sign splits, so a value may contain more of them. A field without
        // one matches no item and is reported as missing.
        const size_t equals = field.find('=');
        const std::string id = std::string(field.substr(0, equals));
        const std::string value = equals == std::string_view::npos ? std::string() : std::string(field.substr(equals + 1));
        const DialogItem* item = nullptr;
        for (const DialogItem& candidate : dialogTemplate.items) {
            // Ids compare as decimal text, so "012" does not find item 12.
            if (equals != std::string_view::npos && std::to_string(candidate.id) == id) item = &candidate;
        }
        const WindowHandle window = item ? itemOf(item->id) : kNoWindow;
        if (window == kNoWindow) {
            problem = "script: no field " + QuoteForDialogLog(id);
        } else if (item->kind == DialogItemKind::kCheckBox) {
            const bool checked = EqualsIgnoringAsciiCase(value, "checked");
            if (!checked && !EqualsIgnoringAsciiCase(value, "unchecked")) {
                problem = "script: check box " + id + " takes checked or unchecked";
            } else {
                SetButtonChecked(window, checked);
            }
        } else if (item->kind == DialogItemKind::kEdit || item->kind == DialogItemKind::kNumberEdit) {
            SetControlText(window, FromUtf8(value));
        } else {
            problem = "script: item " + id + " takes no value";
        }
    }
    // Must come after the loop, because the field views point into this string. It also runs after
    // a problem, so the caller is left with the button text alone.
    answer.resize(with);
    return problem;
}

} // namespace

// Sizes are converted separately from positions, so equal items stay equally large wherever they
// sit. With left 5, width 5 and origin 0, the right edge is 7 + 7 = 14; converting the edge at 10
// directly would give 15.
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

// Only the low word changes, so the event in the high word survives: 0x00050000 with id 7 becomes
// 0x00050007. A zero lParam or a window outside the list leaves wParam as it came.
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
    // The lookup matters only when registering fails, so callers can register before each dialog
    // without tracking whether the class exists.
    return RegisterWindowClass(windowClass) || FindWindowClass(className);
}

WindowHandle MakeItem(WindowHandle dialog, const DialogItem& item) {
    WindowCreation control;
    control.title = item.text;
    control.style = kStyleChild | kStyleVisible;
    switch (item.kind) {
    case DialogItemKind::kPushButton:
        control.className = kButtonClassName;
        control.style |= kButtonPush | kStyleTabStop;
        break;
    case DialogItemKind::kCheckBox:
        control.className = kButtonClassName;
        control.style |= kButtonAutoCheckBox | kStyleTabStop;
        break;
    case DialogItemKind::kEdit:
    case DialogItemKind::kNumberEdit:
        control.className = kEditClassName;
        control.style |= kEditLeft | kStyleTabStop | (item.kind == DialogItemKind::kNumberEdit ? kEditNumber : 0);
        break;
    case DialogItemKind::kCentredText:
    case DialogItemKind::kRightText:
        control.className = kStaticClassName;
        control.style |= kStaticNoPrefix;
        break;
    }
    // The origin is zero because a child's box is relative to its parent.
    control.box = PixelBox(item.box, Point{0, 0});
    control.parent = dialog;
    const WindowHandle window = CreateWindow(control);
    // The alignment is not part of the control's style; it is set on the Qt label afterwards, on
    // the UI thread, and only when there is a user interface.
    const bool text = item.kind == DialogItemKind::kCentredText || item.kind == DialogItemKind::kRightText;
    if (window != kNoWindow && text && HasGui()) {
        const Qt::Alignment alignment = item.kind == DialogItemKind::kRightText ? Qt::AlignRight | Qt::AlignVCenter
                                                                                : Qt::AlignHCenter | Qt::AlignTop;
        CallOnUiThread([window, alignment] {
            if (QWidget* host = ws::WindowWidgetOf(window))
                for (QLabel* label : host->findChildren<QLabel*>()) label->setAlignment(alignment);
        });
    }
    return window;
}

// Fields are filled before the click is posted, so the dialog finds them set when it handles the
// click. Without a script nothing is touched and only the log line is written.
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
            // A field problem prevents the button press, even when the button itself exists; the
            // dialog then counts as unanswered.
            const std::string fieldNote = FillFields(dialogTemplate, value, itemOf);
            if (!fieldNote.empty()) {
                note = fieldNote;
                break;
            }
            // Tested before the buttons, so "none" leaves the dialog open even where an unanswered
            // one would be cancelled.
            if (EqualsIgnoringAsciiCase(value, "none")) {
                answeredNone = true;
                break;
            }
            for (const DialogItem& item : dialogTemplate.items) {
                if (item.kind != DialogItemKind::kPushButton) continue;
                const std::string text = WithoutMnemonic(item.text);
                if (!EqualsIgnoringAsciiCase(value, text)) continue;
                PostClick(dialog, item.id, itemOf);
                // Logs the template's spelling, not the script's: "print" pressing "&Print" is
                // logged as "Print".
                answer = QuoteForDialogLog(ToUtf8(text));
                pressed = true;
                break;
            }
            if (!pressed) note = "script: answer " + QuoteForDialogLog(value) + " not offered";
            break;
        }
        }
        if (!pressed) {
            // Reached with no line left, a line of another kind, a field problem or an unknown
            // button; the note already says which.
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
