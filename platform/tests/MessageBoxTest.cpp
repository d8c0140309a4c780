/*
 * Tests ShowMessageBox in both of its modes: answered from a dialog script without showing
 * anything, and shown as a real QMessageBox. The scripted tests write a script, point the
 * environment at it and compare the answers and the log lines. The tests with real boxes use an
 * application-wide event filter that plays the user, because ShowMessageBox does not return until
 * its box is answered. The last test has three threads work together, to show that the UI thread
 * still answers sent messages while a box is up.
 */
#include "platform/MessageBox.h"

#include "platform/DialogScript.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace plat;
using testsupport::MakeWindow;
using testsupport::RegisterTestClass;

// The process id keeps test programs that run at the same time from sharing a file. Within one
// process a name gives the same path each time, so the fixture deletes old files.
std::string TempPath(const char* name) {
    return std::string(std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "/tmp") + "/" + name + "-" +
           std::to_string(::getpid());
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Runs each test with the dialog script and log of its choice, and without
// any afterwards.
class MessageBox : public testsupport::GuardedTest {
protected:
    void UseScript(const std::string& script) {
        fScript = TempPath("dialog-script");
        fLog = TempPath("dialog-log");
        std::ofstream(fScript) << script;
        // A log left over from earlier would upset the tests, which count its lines.
        std::remove(fLog.c_str());
        setenv("PC_DIALOG_SCRIPT", fScript.c_str(), 1);
        setenv("PC_DIALOG_LOG", fLog.c_str(), 1);
        // Comes after the environment is set, so that the restart finds the new paths.
        RestartDialogScript();
    }
    // Leaves fScript empty, so TearDown has only the log to remove. With no script the boxes
    // really show, and each test must arrange for an answer.
    void UseLogOnly() {
        fLog = TempPath("dialog-log");
        std::remove(fLog.c_str());
        unsetenv("PC_DIALOG_SCRIPT");
        setenv("PC_DIALOG_LOG", fLog.c_str(), 1);
        RestartDialogScript();
    }
    void TearDown() override {
        unsetenv("PC_DIALOG_SCRIPT");
        unsetenv("PC_DIALOG_LOG");
        RestartDialogScript();
        if (!fScript.empty()) std::remove(fScript.c_str());
        if (!fLog.empty()) std::remove(fLog.c_str());
    }
    std::string fScript;
    std::string fLog;
};

// Six script lines serve seven boxes. The comment and the blank line use up no box, and neither
// letter case, extra blanks nor a carriage return spoils an answer. The fifth box meets the "open"
// line and uses it up, so the sixth gets "messagebox no" and the seventh finds nothing left.
TEST_F(MessageBox, ScriptAnswersInOrderAndLogsWhatWouldShow) {
    UseScript("# answers for the boxes below\n"
              "messagebox yes\n"
              "\n"
              "  MessageBox   Cancel  \r\n"
              "messagebox retry\n"
              "messagebox cancel\n"
              "open /tmp/picture.bmp\n"
              "messagebox no\n");
    struct Case {
        MessageBoxButtons buttons;
        MessageBoxAnswer expected;
        // Only the end of the log line is compared per case; the full format is checked once, on
        // the first line.
        const char* logEnd;
    };
    const Case cases[] = {
        {MessageBoxButtons::kYesNoCancel, MessageBoxAnswer::kYes, "-> yes"},
        {MessageBoxButtons::kOkCancel, MessageBoxAnswer::kCancel, "-> cancel"},
        {MessageBoxButtons::kRetryCancel, MessageBoxAnswer::kRetry, "-> retry"},
        // "cancel" is not a button of a yes/no box: dismissed as No.
        {MessageBoxButtons::kYesNo, MessageBoxAnswer::kNo, "-> no (script: answer \"cancel\" not offered)"},
        // The next line is for another kind of dialog: used up, box dismissed.
        {MessageBoxButtons::kOk, MessageBoxAnswer::kOk, "-> ok (script: next line is \"open /tmp/picture.bmp\")"},
        {MessageBoxButtons::kYesNoCancel, MessageBoxAnswer::kNo, "-> no"},
        // Nothing left: dismissed.
        {MessageBoxButtons::kYesNoCancel, MessageBoxAnswer::kCancel, "-> cancel (script: no line left)"},
    };
    // Without an active script the calls below would open real boxes that nothing here answers, so
    // the test stops at once.
    ASSERT_TRUE(DialogScriptActive());
    for (const Case& c : cases) {
        EXPECT_EQ(ShowMessageBox(kNoWindow, "Text", "Caption", c.buttons, MessageBoxIcon::kQuestion), c.expected);
    }
    const std::vector<std::string> log = ReadLines(fLog);
    // Must be fatal: the loop below uses the log's index to reach into cases.
    ASSERT_EQ(log.size(), std::size(cases));
    EXPECT_EQ(log[0], "messagebox icon=question buttons=yes-no-cancel caption=\"Caption\" text=\"Text\" -> yes");
    for (size_t i = 0; i < log.size(); ++i) {
        const std::string end = cases[i].logEnd;
        // Guards the subtraction below, which is unsigned and would wrap for a line shorter than
        // the expected end.
        ASSERT_GE(log[i].size(), end.size());
        EXPECT_EQ(log[i].substr(log[i].size() - end.size()), end) << log[i];
    }
}

TEST_F(MessageBox, ScriptedBoxesFromAnyThreadLogTheirTextInUtf8) {
    UseScript("messagebox ok\nmessagebox no\n");
    // The text holds quotes, a line break and the single byte E9. In the log the quotes and the
    // break are escaped, so a box stays on one line, and E9 becomes the UTF-8 pair C3 A9.
    EXPECT_EQ(ShowMessageBox(kNoWindow, "Say \"caf\xE9\"\nnow", "Fenk", MessageBoxButtons::kOk,
                             MessageBoxIcon::kStop),
              MessageBoxAnswer::kOk);
    // Starts as kFailed, so that a call which never stored an answer cannot pass for one that did.
    std::atomic<MessageBoxAnswer> answer{MessageBoxAnswer::kFailed};
    std::thread other([&] {
        answer = ShowMessageBox(kNoWindow, "Tab\there", "", MessageBoxButtons::kYesNo, MessageBoxIcon::kInformation);
    });
    // The UI thread waits here without reading its queue, so a scripted box has to be answered on
    // the calling thread; one that needed the UI thread would hang.
    other.join();
    EXPECT_EQ(answer, MessageBoxAnswer::kNo);
    const std::vector<std::string> log = ReadLines(fLog);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "messagebox icon=stop buttons=ok caption=\"Fenk\" text=\"Say \\\"caf\xC3\xA9\\\"\\nnow\" -> ok");
    EXPECT_EQ(log[1], "messagebox icon=information buttons=yes-no caption=\"\" text=\"Tab\\there\" -> no");
}

// Answers the next message box that shows itself, as a person would: by
// clicking one of its buttons or pressing Escape. It notes what the box
// showed.
class Answerer : public QObject {
public:
    // Installed on the application object, the filter sees the box's events although the box is
    // created inside ShowMessageBox, out of the test's reach. It must exist before the call, and
    // one Answerer serves one box.
    explicit Answerer(QMessageBox::StandardButton click) : fClick(click) { qApp->installEventFilter(this); }
    ~Answerer() override { qApp->removeEventFilter(this); }

    // When set, called on the UI thread as the box shows; the box is then
    // answered when the function it is given is called (from any thread).
    std::function<void(std::function<void()>)> fWhileShown;
    QString fText;
    QString fCaption;
    QMessageBox::Icon fIcon = QMessageBox::NoIcon;
    std::vector<QMessageBox::StandardButton> fButtons;
    QMessageBox::StandardButton fDefault = QMessageBox::NoButton;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(object);
        // Returns false here and at the end, so that every event still reaches its object and the
        // box shows normally. fAnswered keeps a second Show event from answering again.
        if (!box || event->type() != QEvent::Show || fAnswered) return false;
        fAnswered = true;
        fText = box->text();
        fCaption = box->windowTitle();
        fIcon = box->icon();
        for (QAbstractButton* b : box->buttons()) fButtons.push_back(box->standardButton(b));
        fDefault = box->standardButton(box->defaultButton());
        // Copied so that answerNow holds no pointer to this object; it may be called later and
        // from another thread.
        const QMessageBox::StandardButton click = fClick;
        auto answerNow = [box, click] {
            // The answer is queued on the UI thread; from another thread it
            // gets there through the platform's own hand-off first (Qt's
            // queue is invisible to race checkers).
            auto queueAnswer = [box, click] {
                // Queued, so the click comes from the box's event loop after the Show event has
                // been handled, not in the middle of it. With the box as context, Qt drops the
                // call if the box is destroyed first.
                QMetaObject::invokeMethod(
                    box,
                    [box, click] {
                        // Escape is a flag of Qt's enum and not a button, so it can stand for the
                        // key press here.
                        if (click == QMessageBox::Escape) {
                            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                            QApplication::sendEvent(box, &escape);
                        } else {
                            // The chosen button must be one the box offers, since button() gives
                            // null for others.
                            box->button(click)->click();
                        }
                    },
                    Qt::QueuedConnection);
            };
            CallOnUiThread(queueAnswer);
        };
        // Runs inside the Show event, before the box's loop can go on, so the function must not
        // wait for the UI thread itself; it may start a thread that does.
        if (fWhileShown) fWhileShown(answerNow);
        else answerNow();
        return false;
    }

private:
    QMessageBox::StandardButton fClick;
    bool fAnswered = false;
};

TEST_F(MessageBox, ShownBoxesAnswerWhatWasChosen) {
    UseLogOnly();
    struct Case {
        MessageBoxButtons buttons;
        MessageBoxIcon icon;
        QMessageBox::StandardButton click; // Escape: the box is dismissed
        MessageBoxAnswer expected;
        // The first entry must be the expected default button, as the loop checks it against
        // front().
        std::vector<QMessageBox::StandardButton> shown;
        QMessageBox::Icon qtIcon;
    };
    // Escape counts as Cancel where the box has that button and as No in a yes/no box.
    const Case cases[] = {
        {MessageBoxButtons::kOk, MessageBoxIcon::kInformation, QMessageBox::Ok, MessageBoxAnswer::kOk,
         {QMessageBox::Ok}, QMessageBox::Information},
        {MessageBoxButtons::kOkCancel, MessageBoxIcon::kQuestion, QMessageBox::Escape, MessageBoxAnswer::kCancel,
         {QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Question},
        {MessageBoxButtons::kRetryCancel, MessageBoxIcon::kStop, QMessageBox::Retry, MessageBoxAnswer::kRetry,
         {QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::Critical},
        {MessageBoxButtons::kYesNo, MessageBoxIcon::kQuestion, QMessageBox::Escape, MessageBoxAnswer::kNo,
         {QMessageBox::Yes, QMessageBox::No}, QMessageBox::Question},
        {MessageBoxButtons::kYesNoCancel, MessageBoxIcon::kQuestion, QMessageBox::No, MessageBoxAnswer::kNo,
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Question},
    };
    const WindowHandle owner = MakeWindow(RegisterTestClass(DefaultWindowProcedure), kStylePopup | kStyleVisible,
                                          Box{0, 0, 200, 100});
    for (const Case& c : cases) {
        Answerer answerer(c.click);
        EXPECT_EQ(ShowMessageBox(owner, "Save the changes to \"Card\xE9\"?", "Fenk", c.buttons, c.icon), c.expected);
        EXPECT_EQ(answerer.fText, QString::fromUtf8("Save the changes to \"Card\xC3\xA9\"?"));
        EXPECT_EQ(answerer.fCaption, QString("Fenk"));
        EXPECT_EQ(answerer.fIcon, c.qtIcon);
        std::vector<QMessageBox::StandardButton> shown = answerer.fButtons;
        // Both lists are sorted because only the set of buttons matters here, not the order in
        // which Qt returns them.
        std::sort(shown.begin(), shown.end());
        std::vector<QMessageBox::StandardButton> expectedShown = c.shown;
        std::sort(expectedShown.begin(), expectedShown.end());
        EXPECT_EQ(shown, expectedShown);
        EXPECT_EQ(answerer.fDefault, c.shown.front()) << "the first button is the default";
    }
    EXPECT_EQ(ReadLines(fLog).size(), std::size(cases)) << "shown boxes are logged too";
    DestroyWindow(owner);
}

TEST_F(MessageBox, BoxOfAnotherThreadRunsOnTheUiThreadWhichStillAnswersSends) {
    // A second thread asks for a box while the UI thread (this one) reads its
    // queue. The box runs here; while it is up, a third thread sends to a
    // window of this thread and must be answered from inside the box's loop.
    unsetenv("PC_DIALOG_SCRIPT");
    unsetenv("PC_DIALOG_LOG");
    RestartDialogScript();
    constexpr uint32_t kDone = kMsgUser + 3;
    // Answers kMsgUser with 77, a value the test can recognise as coming from this procedure.
    const WindowHandle ui = MakeWindow(RegisterTestClass([](WindowHandle w, uint32_t msg, WParam wp, LParam lp) {
                                           if (msg == kMsgUser) return LResult{77};
                                           return DefaultWindowProcedure(w, msg, wp, lp);
                                       }),
                                       0, Box{0, 0, 1, 1});
    const uint32_t uiThread = CurrentThreadId();
    std::atomic<LResult> sentDuringBox{0};
    std::thread third;
    Answerer answerer(QMessageBox::Retry);
    answerer.fWhileShown = [&](std::function<void()> answerNow) {
        // Answered from inside the box's own loop, or this hangs.
        third = std::thread([&, answerNow] {
            // Blocks until the UI thread has handled the message. The box is answered only after
            // that, so the reply can come only while the box is still up.
            sentDuringBox = SendToWindow(ui, kMsgUser, 0, 0);
            answerNow();
        });
    };
    std::atomic<MessageBoxAnswer> answer{MessageBoxAnswer::kFailed};
    std::thread asker([&] {
        answer = ShowMessageBox(kNoWindow, "Printer not ready", "", MessageBoxButtons::kRetryCancel,
                                MessageBoxIcon::kStop);
        // Posted once the box has returned its answer; this is what ends the message loop below.
        PostToThread(uiThread, kDone, 0, 0);
    });
    // The asker's box is run from within this loop, so the UI thread must read its queue before it
    // joins any thread. Joining first would leave the box without a thread to show it.
    Message m;
    while (GetNextMessage(m) && m.message != kDone) DispatchToWindow(m);
    // Both joins come before the checks and before the locals that the threads use by reference go
    // away.
    asker.join();
    third.join();
    EXPECT_EQ(answer, MessageBoxAnswer::kRetry);
    EXPECT_EQ(answerer.fText, QString("Printer not ready"));
    EXPECT_EQ(sentDuringBox, 77);
    DestroyWindow(ui);
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
