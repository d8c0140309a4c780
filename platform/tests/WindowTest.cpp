/*
 * Exercises the plat window layer on top of Qt: creation and destruction, input routing, focus and
 * activation, tree order, painting and pixel presentation. A typical test registers a class with a
 * recording or answering procedure, acts on its windows, calls Drain so that queued work is
 * handled, and compares the result with a literal list. Tests that use a second thread join it
 * before they read what it recorded. Windows, focus and capture outlive a test body, so the
 * fixture removes them after each test.
 */
#include "platform/Window.h"

#include "platform/CodePage.h"
#include "platform/Gui.h"
#include "platform/MessageQueue.h"
#include "platform/SimulatedInput.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/WidgetsQt.h"
#include "platform/tests/GuiTestSupport.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace plat;
using testsupport::Drain;
using testsupport::LoopThread;
using testsupport::MakeWindow;
using testsupport::RegisterTestClass;

// What a procedure saw: one entry per message, with the thread it ran on.
struct Seen {
    WindowHandle window;
    uint32_t message;
    WParam wParam;
    LParam lParam;
    uint32_t thread;
};

// Records the messages of one or several window procedures. Sharing one journal between classes
// puts their messages into a single order, also across threads, since each entry is appended under
// the lock. A procedure made here holds a pointer to the journal, so the journal must outlive the
// windows that use it.
class Journal {
public:
    // A procedure that notes the messages in `kinds` (all when empty) and
    // then behaves as the default procedure.
    WindowProcedure Procedure(std::vector<uint32_t> kinds = {}) {
        return [this, kinds](WindowHandle w, uint32_t msg, WParam wp, LParam lp) {
            if (kinds.empty() || std::find(kinds.begin(), kinds.end(), msg) != kinds.end()) {
                // The lock covers just the append and is free again before the default procedure
                // runs. If that led back into this procedure on the same thread, a lock still held
                // would block it, as std::mutex is not recursive.
                std::lock_guard<std::mutex> lock(fLock);
                fSeen.push_back(Seen{w, msg, wp, lp, CurrentThreadId()});
            }
            return DefaultWindowProcedure(w, msg, wp, lp);
        };
    }
    // Leaves the journal empty, so a test can call it once to discard what its setup caused and
    // again to read what its own steps caused.
    std::vector<Seen> Take() {
        std::lock_guard<std::mutex> lock(fLock);
        std::vector<Seen> seen;
        seen.swap(fSeen);
        return seen;
    }

private:
    std::mutex fLock;
    std::vector<Seen> fSeen;
};

// Drops all but the message numbers, for comparing the order alone and for readable failure
// output.
std::vector<uint32_t> MessagesOf(const std::vector<Seen>& seen) {
    std::vector<uint32_t> messages;
    for (const Seen& s : seen) messages.push_back(s.message);
    return messages;
}

class Window : public testsupport::GuardedTest {
protected:
    // Outlives TearDown, which destroys the windows whose procedures note
    // into it.
    Journal fJournal;

    // ThreadWindows gives top-level windows, and their children are destroyed with them. The last
    // Drain handles what these calls queued, so that it does not turn up in the next test.
    void TearDown() override {
        for (WindowHandle w : ThreadWindows(CurrentThreadId())) DestroyWindow(w);
        SetFocusWindow(kNoWindow);
        ReleaseMouse();
        Drain();
    }
};

// The kinds noted by the cross-thread test. Painting, sizing and activation messages are left out,
// so the exact list compared there does not depend on them.
constexpr uint32_t kInput[] = {kMsgMouseMove, kMsgLeftButtonDown, kMsgLeftButtonUp, kMsgLeftButtonDoubleClick,
                               kMsgRightButtonDown, kMsgRightButtonUp, kMsgKeyDown, kMsgKeyUp, kMsgChar,
                               kMsgSetFocus, kMsgKillFocus, kMsgDestroy, kMsgNcDestroy};

TEST_F(Window, ChildOfAnotherThreadGetsItsInputThere) {
    // A top-level window of the UI thread holds a child window made by a
    // second thread, as the stage's control window is: the child's input,
    // focus and destruction messages are handled on the second thread.
    Journal& journal = fJournal;
    const std::vector<uint32_t> kinds(std::begin(kInput), std::end(kInput));
    const WindowHandle top = MakeWindow(RegisterTestClass(journal.Procedure(kinds), 0, true, 0),
                                        kStylePopup | kStyleVisible, Box{100, 100, 500, 400});
    ASSERT_NE(top, kNoWindow);
    // Without kClassDoubleClicks the double click below would arrive as a second press.
    const std::string childClass = RegisterTestClass(journal.Procedure(kinds), kClassDoubleClicks);
    // Atomic because the second thread writes these two values while this thread may read them.
    std::atomic<WindowHandle> child{kNoWindow};
    std::atomic<bool> shiftSeenWithTab{false};
    Event go(EventReset::kManual);
    // The first callable makes the child on the new thread, which is what gives the child to that
    // thread. The check that follows relies on it having finished by the time the constructor
    // returns. The second callable sees each message the loop reads.
    LoopThread stage(
        [&] { child = MakeWindow(childClass, kStyleChild | kStyleVisible, Box{50, 40, 250, 140}, top); },
        [&](const Message& m) {
            // Held here until all the input below is queued, so that the
            // order in which it is read is fixed.
            if (m.message == kMsgUser + 1) go.Wait(testsupport::kHangMs);
            // Asked at the moment the Tab message is read, not when it was posted: by then the
            // Shift that came with it must show in this thread's key state.
            if (m.message == kMsgKeyDown && m.wParam == kKeyTab) shiftSeenWithTab = IsKeyDown(kKeyShift);
            // A message posted to the thread names no window, which tells this request to stop
            // from a kMsgUser meant for a window.
            if (m.message == kMsgUser && m.window == kNoWindow) PostQuit(0);
        });
    ASSERT_NE(child.load(), kNoWindow);
    EXPECT_EQ(WindowThreadId(child), stage.Id());
    EXPECT_EQ(WindowParent(child), top);
    Drain(); // the child's widget is made on this (the UI) thread
    PostToThread(stage.Id(), kMsgUser + 1, 0, 0);

    // The points are in the client area of the window named and come back unchanged in lParam, so
    // the child's place inside its parent does not enter into them.
    ASSERT_TRUE(SimulateMouse(child, MouseAction::kMove, MouseButton::kNone, Point{10, 20}));
    ASSERT_TRUE(SimulateMouse(child, MouseAction::kPress, MouseButton::kLeft, Point{10, 20}, kModifierShift));
    ASSERT_TRUE(SimulateMouse(child, MouseAction::kRelease, MouseButton::kLeft, Point{11, 21}));
    ASSERT_TRUE(SimulateMouse(child, MouseAction::kDoubleClick, MouseButton::kLeft, Point{11, 21}));
    ASSERT_TRUE(SimulateMouse(child, MouseAction::kRelease, MouseButton::kLeft, Point{11, 21}));
    ASSERT_TRUE(SimulateMouse(top, MouseAction::kMove, MouseButton::kNone, Point{5, 6}));
    // SimulateKey names no window; keys go to the one with the focus. This call therefore has to
    // come before the first key.
    SetFocusWindow(child);
    ASSERT_TRUE(SimulateKey(true, 'A', 0, "a"));
    ASSERT_TRUE(SimulateKey(false, 'A', 0));
    ASSERT_TRUE(SimulateKey(true, kKeyTab, kModifierShift, "\t"));
    // Everything above was posted before this, so it is read before it.
    PostToThread(stage.Id(), kMsgUser, 0, 0);
    go.Set();
    stage.Join();
    Drain();

    // An lParam below zero marks a value that is not compared, as in the key messages. onStage
    // selects which of the two threads must have run the procedure.
    struct Expected {
        WindowHandle window;
        uint32_t message;
        WParam wParam;
        LParam lParam;
        bool onStage;
    };
    // The wParam of a mouse message tells what is held once the event has happened: the left
    // button and Shift at the first press, nothing at the release.
    const WindowHandle c = child;
    // The focus notice was sent, so it comes before everything posted.
    const Expected expected[] = {
        {c, kMsgSetFocus, 0, 0, true},
        {c, kMsgMouseMove, 0, MakeLongParam(10, 20), true},
        {c, kMsgLeftButtonDown, kMouseLeftButton | kMouseShift, MakeLongParam(10, 20), true},
        {c, kMsgLeftButtonUp, 0, MakeLongParam(11, 21), true},
        {c, kMsgLeftButtonDoubleClick, kMouseLeftButton, MakeLongParam(11, 21), true},
        {c, kMsgLeftButtonUp, 0, MakeLongParam(11, 21), true},
        {c, kMsgKeyDown, 'A', -1, true},
        {c, kMsgChar, 'a', -1, true},
        {c, kMsgKeyUp, 'A', -1, true},
        {c, kMsgKeyDown, kKeyTab, -1, true},
        {c, kMsgChar, 0x09, -1, true},
        {top, kMsgMouseMove, 0, MakeLongParam(5, 6), false}, // read by this thread after the join
    };
    const std::vector<Seen> seen = journal.Take();
    // The noted kinds include kMsgKillFocus, kMsgDestroy and kMsgNcDestroy, and the table has none
    // of them. The count would therefore fail if the end of the second thread brought the child's
    // procedure one of these.
    ASSERT_EQ(seen.size(), std::size(expected)) << "messages: " << ::testing::PrintToString(MessagesOf(seen));
    for (size_t i = 0; i < seen.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(seen[i].window, e.window) << i;
        EXPECT_EQ(seen[i].message, e.message) << i;
        EXPECT_EQ(seen[i].wParam, e.wParam) << i;
        if (e.lParam >= 0) {
            EXPECT_EQ(seen[i].lParam, e.lParam) << i;
        }
        EXPECT_EQ(seen[i].thread, e.onStage ? stage.Id() : CurrentThreadId()) << i;
    }
    EXPECT_TRUE(shiftSeenWithTab) << "the key state follows the messages read";
    EXPECT_EQ(FocusWindow(), kNoWindow) << "the focus went with the child's thread";
}

TEST_F(Window, KeysBecomeKeyAndCharacterMessages) {
    Journal& journal = fJournal;
    const WindowHandle w = MakeWindow(RegisterTestClass(journal.Procedure({kMsgKeyDown, kMsgChar, kMsgSysKeyDown,
                                                                           kMsgSysChar, kMsgImeChar})),
                                      kStylePopup | kStyleVisible, Box{0, 0, 50, 50});
    // The focus must be on the window before the keys are sent. What the setup caused is then
    // drained and discarded, so each case starts from an empty journal.
    SetFocusWindow(w);
    Drain();
    journal.Take();
    // The expected pairs hold the message and its wParam: the key code for a key message, the
    // character for a character message.
    struct Case {
        const char* what;
        uint32_t key;
        uint32_t modifiers;
        const char* text;
        std::vector<std::pair<uint32_t, WParam>> expected;
    };
    // Control changes what is typed: Return gives 0x0A in place of 0x0D, and a digit gives no
    // character although text came with it. Alt moves both messages to their kMsgSys forms. The
    // last case has a byte with its high bit set, which is negative where char is signed; it must
    // arrive as 0xE9 and not sign-extended.
    const Case cases[] = {
        {"a letter", 'A', 0, "a", {{kMsgKeyDown, 'A'}, {kMsgChar, 'a'}}},
        {"Return", kKeyReturn, 0, "\r", {{kMsgKeyDown, kKeyReturn}, {kMsgChar, 0x0D}}},
        {"Ctrl+Return types a line feed", kKeyReturn, kModifierControl, "\r", {{kMsgKeyDown, kKeyReturn}, {kMsgChar, 0x0A}}},
        {"Ctrl+A", 'A', kModifierControl, "\x01", {{kMsgKeyDown, 'A'}, {kMsgChar, 0x01}}},
        {"Ctrl+1 types nothing", '1', kModifierControl, "1", {{kMsgKeyDown, '1'}}},
        {"Escape", kKeyEscape, 0, "\x1b", {{kMsgKeyDown, kKeyEscape}, {kMsgChar, 0x1B}}},
        {"Delete types nothing", kKeyDelete, 0, "\x7f", {{kMsgKeyDown, kKeyDelete}}},
        {"F12", kKeyF12, 0, "", {{kMsgKeyDown, kKeyF12}}},
        {"Alt+X", 'X', kModifierAlt, "x", {{kMsgSysKeyDown, 'X'}, {kMsgSysChar, 'x'}}},
        {"a 1252 character", 'E', 0, "\xE9", {{kMsgKeyDown, 'E'}, {kMsgChar, 0xE9}}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(SimulateKey(true, c.key, c.modifiers, c.text)) << c.what;
        Drain();
        std::vector<std::pair<uint32_t, WParam>> seen;
        for (const Seen& entry : journal.Take()) seen.emplace_back(entry.message, entry.wParam);
        EXPECT_EQ(seen, c.expected) << c.what;
        // Lets go of the key so that the next case starts with it up. Key-up messages are not
        // among the noted kinds, so this leaves no entry behind.
        SimulateKey(false, c.key, c.modifiers);
        Drain();
    }

    // In a double-byte code page a character typed whole comes as one
    // message holding its lead byte.
    ASSERT_TRUE(SetActiveCodePage(kCodePageJapanese));
    // The result is kept and asserted further down. A failing ASSERT_TRUE returns from the test at
    // once, which here would leave the Japanese code page active for the tests that follow.
    const bool typed = SimulateKey(true, 0, 0, "\x82\xA0");
    Drain();
    SetActiveCodePage(kCodePageWestern);
    ASSERT_TRUE(typed);
    std::vector<std::pair<uint32_t, WParam>> seen;
    for (const Seen& entry : journal.Take()) seen.emplace_back(entry.message, entry.wParam);
    // The lead byte 0x82 goes into the high half and 0xA0 into the low half, giving 0x82A0. The
    // key code was 0, and no key-down message comes before the character.
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, WParam>>{{kMsgImeChar, 0x82A0}}));
}

TEST_F(Window, DestroyReachesChildrenOfAnotherThreadOnTheirThread) {
    Journal& journal = fJournal;
    const std::vector<uint32_t> kinds{kMsgDestroy, kMsgNcDestroy};
    const WindowHandle top = MakeWindow(RegisterTestClass(journal.Procedure(kinds)), kStylePopup, Box{0, 0, 100, 100});
    const std::string childClass = RegisterTestClass(journal.Procedure(kinds));
    // Written on the second thread and read on this one.
    std::atomic<WindowHandle> child{kNoWindow};
    LoopThread stage([&] { child = MakeWindow(childClass, kStyleChild, Box{0, 0, 10, 10}, top); });
    EXPECT_FALSE(DestroyWindow(child)) << "only the owner thread destroys a window";
    // The second thread's loop has to be running at this point, because the child's two messages
    // are handled there. Quit therefore comes after the destruction.
    ASSERT_TRUE(DestroyWindow(top));
    stage.Quit();
    stage.Join();
    const std::vector<Seen> seen = journal.Take();
    ASSERT_EQ(seen.size(), 4u);
    // The child's pair lies inside the parent's: entry 0 is the top window's kMsgDestroy, 1 and 2
    // are the child's messages, and 3 is the top window's kMsgNcDestroy.
    EXPECT_EQ(MessagesOf(seen), (std::vector<uint32_t>{kMsgDestroy, kMsgDestroy, kMsgNcDestroy, kMsgNcDestroy}));
    EXPECT_EQ(seen[1].window, child.load());
    EXPECT_EQ(seen[1].thread, stage.Id());
    EXPECT_EQ(seen[2].thread, stage.Id());
    EXPECT_EQ(seen[3].window, top);
}

// The tree is p with children c1 and c2, and g1 under c1. kMsgDestroy goes down it, each parent
// before its children: p, c1, g1, c2. kMsgNcDestroy comes back up, children first: g1, c1, c2, p.
// By the time a parent gets kMsgNcDestroy, its descendants have had theirs.
TEST_F(Window, DestroyOrderParentsFirstThenNcDestroyChildrenFirst) {
    Journal& journal = fJournal;
    const std::string name = RegisterTestClass(journal.Procedure({kMsgDestroy, kMsgNcDestroy}));
    const WindowHandle p = MakeWindow(name, 0, Box{0, 0, 100, 100});
    const WindowHandle c1 = MakeWindow(name, kStyleChild, Box{0, 0, 10, 10}, p);
    const WindowHandle g1 = MakeWindow(name, kStyleChild, Box{0, 0, 5, 5}, c1);
    const WindowHandle c2 = MakeWindow(name, kStyleChild, Box{20, 0, 30, 10}, p);
    std::atomic<bool> nestedRefused{false};
    // SetWindowProcedure returns the procedure it replaces. The inner call is evaluated first, as
    // part of the argument; it takes out the class's procedure, which the lambda keeps as inner.
    // The outer call then installs the lambda, which passes each message on so that the journal
    // still sees it.
    SetWindowProcedure(c2, [&, inner = SetWindowProcedure(c2, {})](WindowHandle w, uint32_t msg, WParam wp, LParam lp) {
        // Asks for the destruction of c2 from within its own destruction. The call must return
        // false and must not start a second round of messages, which would show in the order
        // below.
        if (msg == kMsgDestroy) nestedRefused = !DestroyWindow(w);
        return inner(w, msg, wp, lp);
    });

    ASSERT_TRUE(DestroyWindow(p));
    const std::vector<Seen> seen = journal.Take();
    std::vector<std::pair<WindowHandle, uint32_t>> order;
    for (const Seen& s : seen) order.emplace_back(s.window, s.message);
    const std::vector<std::pair<WindowHandle, uint32_t>> expected{
        {p, kMsgDestroy},    {c1, kMsgDestroy},    {g1, kMsgDestroy},    {c2, kMsgDestroy},
        {g1, kMsgNcDestroy}, {c1, kMsgNcDestroy}, {c2, kMsgNcDestroy}, {p, kMsgNcDestroy},
    };
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(nestedRefused) << "a window being destroyed cannot be destroyed again";
    // The handles are stale from here on: the windows no longer exist, and destroying p once more
    // is refused.
    for (WindowHandle w : {p, c1, g1, c2}) EXPECT_FALSE(WindowExists(w));
    EXPECT_FALSE(DestroyWindow(p));
}

TEST_F(Window, CreationPassesItsDataAndMayBeRefused) {
    // ncCreate and create are what the procedure returns to the two creation messages. For
    // kMsgNcCreate zero refuses the window; for kMsgCreate it is -1 that refuses and 0 that
    // accepts.
    struct Case {
        const char* what;
        LResult ncCreate;
        LResult create;
        bool made;
        std::vector<uint32_t> messages;
    };
    // A window refused at kMsgNcCreate never got kMsgCreate and gets no kMsgDestroy either. One
    // refused at kMsgCreate gets both closing messages. In both cases kMsgNcDestroy comes last, so
    // data attached at kMsgNcCreate can be released there.
    const Case cases[] = {
        {"accepted", 1, 0, true, {kMsgNcCreate, kMsgCreate, kMsgGetMinMaxInfo, kMsgSize, kMsgMove}},
        {"refused at kMsgNcCreate", 0, 0, false, {kMsgNcCreate, kMsgNcDestroy}},
        {"refused at kMsgCreate", 1, -1, false, {kMsgNcCreate, kMsgCreate, kMsgDestroy, kMsgNcDestroy}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> messages;
        void* dataSeen = nullptr;
        LParam sizeSeen = 0;
        // The procedure refers to locals of this loop pass. The class is therefore unregistered,
        // and its window destroyed, before the pass ends.
        const std::string name = RegisterTestClass([&](WindowHandle w, uint32_t msg, WParam wp, LParam lp) -> LResult {
            messages.push_back(msg);
            // lParam leads to the creation data in these two messages; in others, such as
            // kMsgSize, it means something else and must not be converted this way.
            if (msg == kMsgNcCreate || msg == kMsgCreate) dataSeen = CreationFromParam(lp)->creationData;
            if (msg == kMsgSize) sizeSeen = lp;
            if (msg == kMsgNcCreate) return c.ncCreate;
            if (msg == kMsgCreate) return c.create;
            return DefaultWindowProcedure(w, msg, wp, lp);
        });
        int payload = 0;
        WindowCreation creation;
        creation.className = name;
        creation.box = Box{10, 20, 110, 70};
        creation.creationData = &payload;
        const WindowHandle w = CreateWindow(creation);
        EXPECT_EQ(w != kNoWindow, c.made) << c.what;
        EXPECT_EQ(messages, c.messages) << c.what;
        EXPECT_EQ(dataSeen, &payload) << c.what;
        if (c.made) {
            // The box runs from 10 to 110 across and from 20 to 70 down, so the size reported is
            // 100 by 50.
            EXPECT_EQ(sizeSeen, MakeLongParam(100, 50)) << c.what;
            EXPECT_FALSE(UnregisterWindowClass(name)) << "a window of the class exists";
            DestroyWindow(w);
        }
        // This succeeds for the refused cases too, which shows that a refused creation leaves no
        // window of the class behind.
        EXPECT_TRUE(UnregisterWindowClass(name)) << c.what;
    }
    WindowCreation unknown;
    unknown.className = "NoSuchClass";
    EXPECT_EQ(CreateWindow(unknown), kNoWindow);
    WindowCreation orphan;
    orphan.className = RegisterTestClass(DefaultWindowProcedure);
    orphan.style = kStyleChild;
    EXPECT_EQ(CreateWindow(orphan), kNoWindow) << "a child window needs a parent";
}

TEST_F(Window, SizeLimitsAnsweredAtCreationBindTheUser) {
    // The procedure fixes the size at 640 x 480, as a window that may not be
    // resized does; the widget the user sees takes those limits.
    const std::string name = RegisterTestClass([](WindowHandle w, uint32_t msg, WParam wp, LParam lp) -> LResult {
        if (msg == kMsgGetMinMaxInfo) {
            // lParam refers to a structure that is already filled with the default limits. The
            // procedure answers by changing it in place, and the values it leaves there become the
            // widget's limits.
            SizeLimits* limits = SizeLimitsFromParam(lp);
            EXPECT_EQ(limits->largestTrackSize, (Point{30000, 30000}));
            limits->smallestTrackSize = Point{640, 480};
            limits->largestTrackSize = Point{640, 480};
            return 0;
        }
        return DefaultWindowProcedure(w, msg, wp, lp);
    });
    WindowCreation creation;
    creation.className = name;
    creation.title = "Fixed size";
    creation.style = kStyleCaption | kStyleVisible;
    creation.box = Box{0, 0, 640, 480};
    ASSERT_NE(CreateWindow(creation), kNoWindow);
    Drain();
    QWidget* shown = nullptr;
    // The widget is found by its title, so no other top-level widget may carry the same one while
    // this test runs.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowTitle() == "Fixed size") shown = widget;
    }
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->minimumSize(), QSize(640, 480));
    EXPECT_EQ(shown->maximumSize(), QSize(640, 480));

    // Titles are text of the system code page; the widget shows them in
    // Unicode.
    const WindowHandle w = ThreadWindows(CurrentThreadId()).front();
    // The handle was not kept at creation, so it is taken from the thread's list of top-level
    // windows, where this test has put just one.
    ASSERT_TRUE(SetWindowTitle(w, "Caf\xE9"));
    EXPECT_EQ(WindowTitle(w), "Caf\xE9");
    Drain();
    // Byte 0xE9 is U+00E9 in code page 1252, which UTF-8 writes as the two bytes C3 A9.
    // WindowTitle, in contrast, gives back the bytes as they were set.
    EXPECT_EQ(shown->windowTitle(), QString::fromUtf8("Caf\xC3\xA9"));
}

TEST_F(Window, PropertiesAndUserData) {
    const WindowHandle w = MakeWindow(RegisterTestClass(DefaultWindowProcedure), 0, Box{0, 0, 10, 10});
    int object = 0;
    // The address serves as a distinctive number; the window stores it as an integer and nothing
    // here dereferences it.
    const auto value = reinterpret_cast<uintptr_t>(&object);
    // A missing property reads as 0, so Property alone cannot tell a stored 0 from no entry.
    EXPECT_EQ(Property(w, "Lathmoor APFW"), 0u);
    EXPECT_TRUE(SetProperty(w, "Lathmoor APFW", value));
    EXPECT_EQ(Property(w, "lathmoor apfw"), value) << "names compare without case";
    EXPECT_TRUE(SetProperty(w, "Other", 5));
    EXPECT_TRUE(SetProperty(w, "other", 6)) << "setting again replaces";
    EXPECT_EQ(Property(w, "OTHER"), 6u);
    // Removal returns the value that was stored, or 0 when there is none, as the second removal
    // below shows.
    EXPECT_EQ(RemoveProperty(w, "Lathmoor APFW"), value);
    EXPECT_EQ(Property(w, "Lathmoor APFW"), 0u);
    EXPECT_EQ(RemoveProperty(w, "Lathmoor APFW"), 0u);
    EXPECT_FALSE(SetProperty(w, "", 1));

    // User data starts at 0, and SetUserData returns the value it replaces. A result of 0 thus has
    // two meanings: the old value was 0, or, as after the destruction below, the window does not
    // exist.
    EXPECT_EQ(UserData(w), 0);
    EXPECT_EQ(SetUserData(w, 1234), 0);
    EXPECT_EQ(SetUserData(w, -7), 1234);
    EXPECT_EQ(UserData(w), -7);

    ASSERT_TRUE(DestroyWindow(w));
    EXPECT_FALSE(SetProperty(w, "Other", 1));
    EXPECT_EQ(Property(w, "Other"), 0u);
    EXPECT_EQ(SetUserData(w, 1), 0);
    EXPECT_EQ(UserData(w), 0);
}

TEST_F(Window, TreeOrderAndGeometry) {
    const std::string name = RegisterTestClass(DefaultWindowProcedure);
    // The client area of p is 300 by 200. Children a and b overlap between 40 and 60 in both
    // directions; c covers the whole area but is hidden; aa lies inside a. The hit tests and
    // coordinates below rest on these boxes.
    const WindowHandle p = MakeWindow(name, kStyleVisible, Box{100, 50, 400, 250});
    const WindowHandle a = MakeWindow(name, kStyleChild | kStyleVisible, Box{10, 10, 60, 60}, p);
    const WindowHandle b = MakeWindow(name, kStyleChild | kStyleVisible, Box{40, 40, 90, 90}, p);
    const WindowHandle c = MakeWindow(name, kStyleChild, Box{0, 0, 300, 200}, p);
    const WindowHandle aa = MakeWindow(name, kStyleChild | kStyleVisible, Box{1, 2, 11, 12}, a);

    // New children go behind their siblings.
    EXPECT_EQ(RelatedWindow(p, WindowRelation::kChild), a);
    EXPECT_EQ(RelatedWindow(a, WindowRelation::kNext), b);
    EXPECT_EQ(RelatedWindow(b, WindowRelation::kNext), c);
    EXPECT_EQ(RelatedWindow(c, WindowRelation::kNext), kNoWindow);
    EXPECT_EQ(RelatedWindow(c, WindowRelation::kPrevious), b);
    EXPECT_EQ(RelatedWindow(b, WindowRelation::kFirst), a);
    EXPECT_EQ(RelatedWindow(a, WindowRelation::kLast), c);
    // The list goes into the depth: each child is followed at once by its own children, and
    // siblings come front to back.
    EXPECT_EQ(ChildWindows(p), (std::vector<WindowHandle>{a, aa, b, c}));
    EXPECT_TRUE(IsDescendant(p, aa));
    EXPECT_FALSE(IsDescendant(a, b));

    // Hit testing: front first, hidden and disabled children skipped on request.
    SetWindowEnabled(a, false);
    // The point is in the client area of p, and skip holds the flags for the children to be passed
    // over.
    struct Hit {
        Point point;
        uint32_t skip;
        WindowHandle expected;
    };
    // Point (45, 45) lies in both a and b. The front one, a, is found although disabled, unless
    // kSkipDisabled passes on to b. Point (5, 5) lies only in c, and with hidden windows skipped
    // the parent itself is the answer. The right edge does not belong to the window: 299 is inside
    // and 300 is outside.
    const Hit hits[] = {
        {{45, 45}, 0, a},
        {{45, 45}, kSkipDisabled, b},
        {{5, 5}, 0, c},
        {{5, 5}, kSkipInvisible, p},
        {{299, 199}, kSkipInvisible, p},
        {{300, 5}, 0, kNoWindow},
    };
    for (const Hit& h : hits) {
        EXPECT_EQ(ChildWindowAt(p, h.point, h.skip), h.expected) << h.point.x << "," << h.point.y << " skip " << h.skip;
    }

    BringToTop(c);
    EXPECT_EQ(RelatedWindow(p, WindowRelation::kChild), c);
    // Moves c from the front to just behind b, which restores the order the test began with.
    EXPECT_TRUE(PlaceBehind(c, b));
    EXPECT_EQ(ChildWindows(p), (std::vector<WindowHandle>{a, aa, b, c}));
    EXPECT_FALSE(PlaceBehind(aa, b)) << "not siblings";

    // The offsets of the ancestors add up: 100 + 10 + 1 = 111 across and 50 + 10 + 2 = 62 down,
    // and the size stays 10 by 10.
    EXPECT_EQ(WindowBox(aa), (Box{111, 62, 121, 72}));
    EXPECT_EQ(ClientToScreen(aa, Point{0, 0}), (Point{111, 62}));
    // The client area of b starts at (140, 90) on the screen, so (150, 100) becomes (10, 10).
    EXPECT_EQ(ScreenToClient(b, Point{150, 100}), (Point{10, 10}));
    EXPECT_EQ(ClientBox(b), (Box{0, 0, 50, 50}));
    // The new box is in the parent's coordinates. Moving a by 10 both ways carries aa along. a is
    // now just 10 high while aa reaches down to 12 inside it, so the box reported for aa is not
    // cut to its parent.
    EXPECT_TRUE(MoveWindow(a, Box{20, 20, 40, 30}));
    EXPECT_EQ(WindowBox(aa), (Box{121, 72, 131, 82}));

    EXPECT_TRUE(IsWindowVisible(aa));
    SetWindowVisible(p, false);
    EXPECT_FALSE(IsWindowVisible(aa)) << "a hidden parent hides its children";
    // Hiding p leaves the style bit of aa as it was. IsWindowVisible takes the ancestors into
    // account, while the style tells just the window's own setting.
    EXPECT_TRUE((WindowStyle(aa) & kStyleVisible) != 0);
    EXPECT_TRUE((WindowStyle(a) & kStyleDisabled) != 0);

    const std::vector<WindowHandle> mine = ThreadWindows(CurrentThreadId());
    EXPECT_NE(std::find(mine.begin(), mine.end(), p), mine.end());
    EXPECT_EQ(std::find(mine.begin(), mine.end(), a), mine.end()) << "only top-level windows";
}

TEST_F(Window, PaintComesAfterPostedMessagesUntilValidated) {
    // On a thread of its own, so that the UI thread's activation notices
    // (posted when Qt shows the windows) cannot come between.
    std::thread painter([] {
        // While this is true, the procedure validates the window at each paint message; when
        // false, it ignores the request and the window stays invalid.
        std::atomic<bool> validate{true};
        Box painted;
        const std::string name = RegisterTestClass([&](WindowHandle w, uint32_t msg, WParam wp, LParam lp) -> LResult {
            if (msg == kMsgPaint) {
                // Taking the update box also validates the window. Without this call the same
                // paint message would be produced again.
                if (validate) painted = TakeUpdateBox(w);
                return 0;
            }
            return DefaultWindowProcedure(w, msg, wp, lp);
        });
        // Locals are destroyed in reverse order, so this object goes while validate and painted,
        // which the procedure refers to, still exist.
        testsupport::WindowSweep sweep;
        const WindowHandle hidden = MakeWindow(name, 0, Box{0, 0, 100, 100});
        const WindowHandle w = MakeWindow(name, kStyleVisible, Box{0, 0, 100, 100});
        // The first painting of the new window happens here, with validation on, so that
        // afterwards just the boxes invalidated below are outstanding.
        Drain();
        validate = false;
        // Only a visible window is painted; the hidden one waits.
        InvalidateBox(hidden);
        Box one{10, 10, 20, 20};
        Box two{50, 60, 70, 80};
        InvalidateBox(w, &one);
        InvalidateBox(w, &two);
        PostToWindow(w, kMsgUser, 0, 0);
        Message m;
        ASSERT_TRUE(PeekNextMessage(m));
        EXPECT_EQ(m.message, kMsgUser) << "posted messages first";
        // Each dispatch runs the procedure without validating, so the second round finds the
        // window as invalid as the first did.
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(PeekNextMessage(m));
            EXPECT_EQ(m.message, kMsgPaint) << "paint again while the window stays invalid";
            EXPECT_EQ(m.window, w);
            DispatchToWindow(m);
        }
        validate = true;
        ASSERT_TRUE(PeekNextMessage(m));
        DispatchToWindow(m);
        // The two invalid boxes are joined into the smallest one that holds both: left and top
        // from the first, right and bottom from the second.
        EXPECT_EQ(painted, (Box{10, 10, 70, 80}));
        EXPECT_FALSE(PeekNextMessage(m)) << "validated; the hidden window is not painted";
        // The hidden window kept its invalid state all along, so showing it brings the paint
        // message at once, for its full 100 by 100 area.
        SetWindowVisible(hidden, true);
        ASSERT_TRUE(PeekNextMessage(m));
        EXPECT_EQ(m.window, hidden);
        EXPECT_EQ(m.message, kMsgPaint);
        DispatchToWindow(m);
        EXPECT_EQ(painted, (Box{0, 0, 100, 100}));
    });
    painter.join();
    Drain();
}

TEST_F(Window, CaptureTakesTheMouseAndClassesWithoutDoubleClicksGetPresses) {
    Journal& journal = fJournal;
    // Registered without kClassDoubleClicks, although the journal would note a double click if one
    // came.
    const std::string name = RegisterTestClass(journal.Procedure({kMsgMouseMove, kMsgLeftButtonDown,
                                                                  kMsgLeftButtonDoubleClick}));
    const WindowHandle p = MakeWindow(name, kStylePopup | kStyleVisible, Box{0, 0, 200, 100});
    const WindowHandle left = MakeWindow(name, kStyleChild | kStyleVisible, Box{0, 0, 100, 100}, p);
    const WindowHandle right = MakeWindow(name, kStyleChild | kStyleVisible, Box{100, 0, 200, 100}, p);
    Drain();
    journal.Take();
    // CaptureMouse returns the window that held the capture before, here none.
    EXPECT_EQ(CaptureMouse(left), kNoWindow);
    EXPECT_EQ(MouseCaptureWindow(), left);
    // Aimed at right but delivered to left. The child right starts at 100 inside the parent and
    // left at 0, so the point (5, 7) becomes (105, 7).
    ASSERT_TRUE(SimulateMouse(right, MouseAction::kMove, MouseButton::kNone, Point{5, 7}));
    ASSERT_TRUE(ReleaseMouse());
    ASSERT_TRUE(SimulateMouse(right, MouseAction::kMove, MouseButton::kNone, Point{6, 7}));
    ASSERT_TRUE(SimulateMouse(right, MouseAction::kDoubleClick, MouseButton::kLeft, Point{6, 7}));
    // Ends the press so that no button stays down. Releases are not among the noted kinds, which
    // leaves three entries: the captured move, the plain move and the press.
    SimulateMouse(right, MouseAction::kRelease, MouseButton::kLeft, Point{6, 7});
    Drain();
    const std::vector<Seen> seen = journal.Take();
    ASSERT_EQ(seen.size(), 3u) << ::testing::PrintToString(MessagesOf(seen));
    EXPECT_EQ(seen[0].window, left);
    EXPECT_EQ(seen[0].lParam, MakeLongParam(105, 7)) << "in the capturing window's coordinates";
    EXPECT_EQ(seen[1].window, right);
    EXPECT_EQ(seen[2].message, kMsgLeftButtonDown) << "the class asked for no double clicks";
}

TEST_F(Window, ActivationMovesTheFocusOutAndBack) {
    // Hidden windows, so that only the activation asked for here happens.
    Journal& journal = fJournal;
    const std::string name = RegisterTestClass(journal.Procedure({kMsgActivate, kMsgSetFocus, kMsgKillFocus}));
    const WindowHandle one = MakeWindow(name, kStylePopup, Box{0, 0, 10, 10});
    const WindowHandle field = MakeWindow(name, kStyleChild, Box{0, 0, 5, 5}, one);
    const WindowHandle two = MakeWindow(name, kStylePopup, Box{0, 0, 10, 10});
    // Puts the focus on a child of the first window, so that there is something to lose and to get
    // back. The notices of this setup are then discarded.
    ActivateWindow(one);
    SetFocusWindow(field);
    Drain();
    journal.Take();

    // ActivateWindow returns the window that was active before. Nothing in two has ever had the
    // focus, so with two active there is no focus window.
    EXPECT_EQ(ActivateWindow(two), one);
    EXPECT_EQ(ActiveWindow(), two);
    EXPECT_EQ(FocusWindow(), kNoWindow);
    EXPECT_EQ(ActivateWindow(one), two);
    EXPECT_EQ(FocusWindow(), field) << "the focus comes back with the activation";
    Drain();
    std::vector<std::pair<WindowHandle, uint32_t>> order;
    std::vector<WParam> activation;
    for (const Seen& s : journal.Take()) {
        order.emplace_back(s.window, s.message);
        if (s.message == kMsgActivate) activation.push_back(s.wParam);
    }
    const std::vector<std::pair<WindowHandle, uint32_t>> expected{
        {one, kMsgActivate}, {field, kMsgKillFocus}, {two, kMsgActivate},
        {two, kMsgActivate}, {one, kMsgActivate},    {field, kMsgSetFocus},
    };
    // Leaving goes first: the old window hears that it is inactive, its field loses the focus, and
    // then the new window is activated. On the way back the focus arrives last, after the
    // activation.
    EXPECT_EQ(order, expected);
    EXPECT_EQ(activation, (std::vector<WParam>{kActivateInactive, kActivateActive, kActivateInactive,
                                               kActivateActive}));
}

TEST_F(Window, AnOwnedWindowThatGoesGivesTheActivationBackToItsOwner) {
    // A window system without a window manager (offscreen) activates a
    // window when it shows it and nothing when it goes.
    const std::string name = RegisterTestClass(DefaultWindowProcedure);
    const WindowHandle owner = MakeWindow(name, kStyleCaption | kStyleVisible, Box{20, 20, 220, 120});
    const WindowHandle field = MakeWindow(name, kStyleChild | kStyleVisible, Box{0, 0, 50, 20}, owner);
    // Activation and focus are asked for explicitly, so the test does not depend on whether the
    // window system activates what it shows.
    ActivateWindow(owner);
    SetFocusWindow(field);
    Drain();
    // Without kStyleChild the last argument names an owner and not a parent: the new window is a
    // top-level one with a widget of its own.
    const WindowHandle owned = MakeWindow(name, kStyleCaption | kStyleVisible, Box{40, 40, 140, 90}, owner);
    ActivateWindow(owned);
    Drain();
    ASSERT_EQ(ActiveWindow(), owned);
    // A new title leaves the window shown and active.
    EXPECT_TRUE(SetWindowTitle(owned, "Another title"));
    Drain();
    EXPECT_EQ(ActiveWindow(), owned);
    QWidget* widget = ws::TopLevelWidgetOf(owned);
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), widget);
    // The window manager is told whose it is, so that it opens over its
    // owner.
    ASSERT_NE(widget->windowHandle(), nullptr);
    // The transient parent is a relation between native windows, which is why it is compared
    // through windowHandle; Qt returns null there until the native window has been made.
    EXPECT_EQ(widget->windowHandle()->transientParent(), ws::TopLevelWidgetOf(owner)->windowHandle());

    EXPECT_TRUE(DestroyWindow(owned));
    Drain();
    // Nobody asks for this activation: destroying the owned window must hand it to the owner, and
    // the focus must return to the field that had it.
    EXPECT_EQ(ActiveWindow(), owner);
    EXPECT_EQ(FocusWindow(), field) << "the owner's focus comes back with the activation";
}

TEST_F(Window, PresentedPixelsReachTheScreen) {
    // A black top-level window with a child; another thread presents red
    // pixels into a part of the child, which the UI thread then shows.
    const WindowHandle top = MakeWindow(RegisterTestClass(DefaultWindowProcedure, 0, true, 0x000000),
                                        kStylePopup | kStyleVisible, Box{0, 0, 80, 60});
    const WindowHandle child =
        MakeWindow(RegisterTestClass(DefaultWindowProcedure), kStyleChild | kStyleVisible, Box{10, 10, 50, 40}, top);
    Drain();
    constexpr uint32_t kRed = 0x00FF0000; // blue 0, green 0, red 255, opaque
    const int32_t w = 30;
    const int32_t h = 20;
    // 30 by 20 pixels of four bytes, so a row takes 120 bytes, which is the w * 4 passed below.
    std::vector<uint32_t> source(static_cast<size_t>(w) * h, kRed);
    std::thread painter([&] {
        // Copies the top left 20 by 10 pixels of the source to (5, 5) in the child, whose own
        // origin is (10, 10) in the top window. Red thus covers 15 to 34 across and 15 to 24 down
        // there.
        EXPECT_TRUE(PresentPixels(child, source.data(), w, h, w * 4, Box{0, 0, 20, 10}, Point{5, 5}));
        // Arguments that describe no pixels are refused.
        EXPECT_FALSE(PresentPixels(child, source.data(), w, h, 4, Box{0, 0, 20, 10}, Point{0, 0}));
        // The call above this one is refused because a row length of 4 bytes cannot hold 30
        // pixels; this one has no pixels at all.
        EXPECT_FALSE(PresentPixels(child, nullptr, w, h, w * 4, Box{0, 0, 20, 10}, Point{0, 0}));
        // Parts outside the source or the window are left out.
        EXPECT_TRUE(PresentPixels(child, source.data(), w, h, w * 4, Box{-50, -50, 500, 500}, Point{1000, 1000}));
    });
    // The thread uses source and child by reference, so it has to end before they do. The Drain
    // that follows lets this thread show what was presented.
    painter.join();
    Drain();
    std::vector<uint32_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_TRUE(GrabWindowPixels(top, pixels, width, height));
    ASSERT_EQ(width, 80);
    ASSERT_EQ(height, 60);
    // The pixels lie row after row from the top, so (15, 15) in the 80 wide window is entry 15 *
    // 80 + 15 = 1215.
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; };
    EXPECT_EQ(at(15, 15), kRed) << "child (5, 5) is top (15, 15)";
    // The last red pixel: 15 + 20 - 1 = 34 across and 15 + 10 - 1 = 24 down. The next check takes
    // the neighbour to its right.
    EXPECT_EQ(at(34, 24), kRed);
    EXPECT_EQ(at(35, 24), 0u) << "past the presented box";
    EXPECT_EQ(at(2, 2), 0u) << "the top window's black background";
    EXPECT_EQ(at(70, 50), 0u);
}

TEST_F(Window, PresentingAtTheEndsOfTheCoordinateRange) {
    // Boxes and places at the ends of the 32-bit range: only the part that
    // falls inside both the pixels and the window is painted (nothing but
    // in the last case, whose source pixel (0, 0) lands on (0, 0)).
    const WindowHandle top = MakeWindow(RegisterTestClass(DefaultWindowProcedure, 0, true, 0x000000),
                                        kStylePopup | kStyleVisible, Box{0, 0, 40, 30});
    ASSERT_NE(top, kNoWindow);
    Drain();
    constexpr int32_t kMin = INT32_MIN;
    constexpr int32_t kMax = INT32_MAX;
    constexpr uint32_t kRed = 0x00FF0000;
    const int32_t size = 8;
    const std::vector<uint32_t> source(static_cast<size_t>(size) * size, kRed);
    // Placing pixels takes the difference between destination and source origin, which may leave
    // the 32-bit range: the fifth case gives INT32_MIN + 1 - 2. The widest boxes are also wider
    // than an int32_t can tell. In the last case both origins are INT32_MIN, so the shift is 0 and
    // all 8 * 8 = 64 pixels land in the window.
    const struct {
        Box sourceBox;
        Point destination;
        int32_t painted; // red pixels the window shows afterwards
    } cases[] = {
        {Box{kMin, 0, size, size}, Point{0, 0}, 0},
        {Box{0, kMin, size, size}, Point{0, 0}, 0},
        {Box{0, 0, size, size}, Point{kMin, 0}, 0},
        {Box{0, 0, size, size}, Point{0, kMin}, 0},
        {Box{2, 2, size, size}, Point{kMin + 1, kMin + 1}, 0},
        {Box{kMin, kMin, kMax, kMax}, Point{kMax, kMax}, 0},
        {Box{kMin, kMin, kMax, kMax}, Point{kMin, kMin}, size * size},
    };
    // The cases share one window that is not cleared in between. The one that paints has to stay
    // last, or its red pixels would be counted in those after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "source " << c.sourceBox.left << "," << c.sourceBox.top << " at "
                                          << c.destination.x << "," << c.destination.y);
        // The call succeeds even when no pixel falls inside the window; an empty result is not an
        // error.
        EXPECT_TRUE(PresentPixels(top, source.data(), size, size, size * 4, c.sourceBox, c.destination));
        Drain();
        std::vector<uint32_t> pixels;
        int32_t width = 0;
        int32_t height = 0;
        ASSERT_TRUE(GrabWindowPixels(top, pixels, width, height));
        ASSERT_EQ(width, 40);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), kRed), c.painted);
        if (c.painted > 0) {
            // The count alone would accept a shifted square. The corners (0, 0) and (7, 7) fix its
            // place; the second is entry 7 * 40 + 7 = 287.
            EXPECT_EQ(pixels[0], kRed);
            EXPECT_EQ(pixels[static_cast<size_t>(size - 1) * width + size - 1], kRed);
        }
    }
}

TEST_F(Window, UsersCloseReachesOnlyAnEnabledWindow) {
    // A window disabled under a modal dialog takes no input, and the close
    // button of its frame is input: closing it there would pull the window
    // away from under the dialog and the code that runs it.
    Journal& journal = fJournal;
    const std::string name = RegisterTestClass(journal.Procedure({kMsgClose}));
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        const WindowHandle w = MakeWindow(name, kStyleCaption | kStyleVisible, Box{20, 20, 220, 120});
        ASSERT_NE(w, kNoWindow);
        // Set before the drain, so that whatever the change causes is discarded along with the
        // setup messages and just the close request is recorded.
        SetWindowEnabled(w, enabled);
        Drain();
        journal.Take();
        QWidget* widget = ws::TopLevelWidgetOf(w);
        ASSERT_NE(widget, nullptr);
        ASSERT_NE(widget->windowHandle(), nullptr);
        // The window manager's close request, as the close button sends it.
        widget->windowHandle()->close();
        Drain();
        // An enabled window gets one kMsgClose, and the default procedure behind the journal then
        // destroys it. A disabled one gets no message and stays.
        EXPECT_EQ(MessagesOf(journal.Take()), enabled ? std::vector<uint32_t>{kMsgClose} : std::vector<uint32_t>{});
        EXPECT_EQ(WindowExists(w), !enabled);
        // The disabled window is still there and is removed here, so that the next pass or test
        // starts without it.
        if (WindowExists(w)) DestroyWindow(w);
        Drain();
    }
}

TEST_F(Window, MonitorsAreKnown) {
    const std::vector<MonitorInfo> monitors = Monitors();
    ASSERT_FALSE(monitors.empty());
    EXPECT_TRUE(monitors.front().primary);
    EXPECT_GT(monitors.front().box.Width(), 0);
    MonitorInfo found;
    // The point lies far outside usual desktops, so the call must fall back to the nearest monitor
    // instead of failing. The comparison below expects that to be the first one listed, as it is
    // with a single monitor.
    ASSERT_TRUE(MonitorAt(Point{-100000, -100000}, found)) << "the nearest monitor";
    EXPECT_EQ(found.box, monitors.front().box);
}

} // namespace

// Qt needs its application object before a widget can be made, so the run goes through the GUI
// test support and not through the stock main of GoogleTest.
int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
