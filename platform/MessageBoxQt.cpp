/*
 * Answers a message box request in one of three ways: from the dialog script when it is active,
 * else with a Qt box when there is a GUI, else by printing to standard error and returning
 * kFailed. The button set is picked first, as it fixes which answers are offered, what a dismissed
 * box gives and the name that is logged. Each route then ends in the same single log line, with a
 * note in brackets when a route had something to report.
 */
#include "platform/MessageBox.h"

#include "platform/CodePage.h"
#include "platform/DialogScript.h"
#include "platform/Gui.h"
#include "platform/TextCompare.h"
#include "platform/Window.h"
#include "platform/WidgetsQt.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>
#include <string>
#include <vector>

namespace plat {
namespace {

// fDismissed has to be one of fAnswers: Shown finds the escape button by comparing the two, and
// would pass Qt a null button if none matched.
struct ButtonSet {
    const char* fName;
    std::vector<MessageBoxAnswer> fAnswers; // in the order they are shown
    MessageBoxAnswer fDismissed;            // what closing the box answers
};

// The sets are function statics, built on the first call and kept until exit, so a caller may hold
// on to the reference. A value outside the enum leaves the switch and gets the plain OK set.
const ButtonSet& ButtonsOf(MessageBoxButtons buttons) {
    using A = MessageBoxAnswer;
    static const ButtonSet kOk{"ok", {A::kOk}, A::kOk};
    static const ButtonSet kOkCancel{"ok-cancel", {A::kOk, A::kCancel}, A::kCancel};
    static const ButtonSet kRetryCancel{"retry-cancel", {A::kRetry, A::kCancel}, A::kCancel};
    static const ButtonSet kYesNo{"yes-no", {A::kYes, A::kNo}, A::kNo};
    static const ButtonSet kYesNoCancel{"yes-no-cancel", {A::kYes, A::kNo, A::kCancel}, A::kCancel};
    switch (buttons) {
    case MessageBoxButtons::kOkCancel: return kOkCancel;
    case MessageBoxButtons::kRetryCancel: return kRetryCancel;
    case MessageBoxButtons::kYesNo: return kYesNo;
    case MessageBoxButtons::kYesNoCancel: return kYesNoCancel;
    case MessageBoxButtons::kOk: break;
    }
    return kOk;
}

const char* IconName(MessageBoxIcon icon) {
    switch (icon) {
    case MessageBoxIcon::kQuestion: return "question";
    case MessageBoxIcon::kStop: return "stop";
    case MessageBoxIcon::kNone: return "none";
    case MessageBoxIcon::kInformation: break;
    }
    return "information";
}

struct AnswerName {
    MessageBoxAnswer fAnswer;
    const char* fName;
    QMessageBox::StandardButton fButton;
};

// Ties each answer to its script and log word and to its Qt button. An answer added to a ButtonSet
// needs a row here: without one, Shown would add no button for it and NameOf would call it failed.
constexpr AnswerName kAnswerNames[] = {
    {MessageBoxAnswer::kOk, "ok", QMessageBox::Ok},          {MessageBoxAnswer::kCancel, "cancel", QMessageBox::Cancel},
    {MessageBoxAnswer::kRetry, "retry", QMessageBox::Retry}, {MessageBoxAnswer::kYes, "yes", QMessageBox::Yes},
    {MessageBoxAnswer::kNo, "no", QMessageBox::No},
};

const char* NameOf(MessageBoxAnswer answer) {
    for (const AnswerName& n : kAnswerNames) {
        if (n.fAnswer == answer) return n.fName;
    }
    return "failed";
}

// With the yes-no set, a scripted "YES" gives kYes, while "cancel" is not offered and so gives kNo
// with a note. An empty note on return means that the script's answer was used as given.
MessageBoxAnswer Scripted(const ButtonSet& set, std::string& note) {
    std::string value;
    switch (TakeDialogAnswer("messagebox", value)) {
    case ScriptResult::kExhausted: note = "script: no line left"; return set.fDismissed;
    case ScriptResult::kMismatch: note = "script: next line is " + QuoteForDialogLog(value); return set.fDismissed;
    case ScriptResult::kAnswered: break;
    }
    for (MessageBoxAnswer offered : set.fAnswers) {
        if (EqualsIgnoringAsciiCase(value, NameOf(offered))) return offered;
    }
    note = "script: answer " + QuoteForDialogLog(value) + " not offered";
    return set.fDismissed;
}

// The lambda writes answer through a reference to this frame, so CallOnUiThread must not return
// before the lambda has finished. If the lambda is not run, kFailed stands.
MessageBoxAnswer Shown(WindowHandle owner, const std::string& text, const std::string& caption, const ButtonSet& set,
                       MessageBoxIcon icon) {
    MessageBoxAnswer answer = MessageBoxAnswer::kFailed;
    CallOnUiThread([&] {
        // Without an owner the box still belongs over the program's window
        // that is active, so that it opens there.
        QWidget* parent = ws::TopLevelWidgetOf(owner);
        if (parent == nullptr) parent = QApplication::activeWindow();
        const QMessageBox::Icon qtIcon = icon == MessageBoxIcon::kQuestion ? QMessageBox::Question
                                         : icon == MessageBoxIcon::kStop   ? QMessageBox::Critical
                                         : icon == MessageBoxIcon::kNone   ? QMessageBox::NoIcon
                                                                            : QMessageBox::Information;
        QMessageBox box(qtIcon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::NoButton,
                        parent);
        QPushButton* first = nullptr;
        QPushButton* dismiss = nullptr;
        for (MessageBoxAnswer a : set.fAnswers) {
            for (const AnswerName& n : kAnswerNames) {
                if (n.fAnswer != a) continue;
                QPushButton* button = box.addButton(n.fButton);
                if (!first) first = button;
                if (a == set.fDismissed) dismiss = button;
            }
        }
        if (first) box.setDefaultButton(first);
        // Named outright instead of left to Qt's own choice. For retry-cancel the default button
        // is Retry while Escape answers Cancel.
        box.setEscapeButton(dismiss);
        box.exec();
        // This stands when no row matches the click. Without a clicked button, for example,
        // standardButton gives NoButton, which the table does not hold.
        answer = set.fDismissed;
        const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
        for (const AnswerName& n : kAnswerNames) {
            if (n.fButton == clicked) answer = n.fAnswer;
        }
    });
    return answer;
}

} // namespace

MessageBoxAnswer ShowMessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
                                MessageBoxButtons buttons, MessageBoxIcon icon) {
    const ButtonSet& set = ButtonsOf(buttons);
    // Converted before the branches, because the box, standard error and the log line all take the
    // UTF-8 form.
    const std::string textUtf8 = ToUtf8(text);
    const std::string captionUtf8 = ToUtf8(caption);
    MessageBoxAnswer answer = MessageBoxAnswer::kFailed;
    std::string note;
    if (DialogScriptActive()) {
        answer = Scripted(set, note);
    } else if (HasGui()) {
        answer = Shown(owner, textUtf8, captionUtf8, set, icon);
    } else {
        std::fprintf(stderr, "%s: %s\n", captionUtf8.c_str(), textUtf8.c_str());
        note = "no user interface";
    }
    // A yes-no question answered Yes logs icon=question buttons=yes-no, the quoted caption and
    // text, then "-> yes". Without script or GUI the line ends in "-> failed (no user interface)".
    std::string line = std::string("messagebox icon=") + IconName(icon) + " buttons=" + set.fName +
                       " caption=" + QuoteForDialogLog(captionUtf8) + " text=" + QuoteForDialogLog(textUtf8) +
                       " -> " + NameOf(answer);
    if (!note.empty()) line += " (" + note + ")";
    LogDialog(line);
    return answer;
}

} // namespace plat
