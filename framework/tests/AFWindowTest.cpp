/*
 * Drives AFWindow through its native handle: the tests send or post platform messages and check
 * which virtual operations run, what result comes back and what child windows receive.
 * RecordingWindow writes operations and verdicts into the fixture's journal, ChildLog collects
 * what children get, and TestControl supplies controls with a chosen focus answer. Windows live on
 * the heap and go either by an explicit delete or by a close message, so a handle needed
 * afterwards is copied first. The fixture's application sees activation and the request to quit,
 * and its TearDown removes whatever windows a test left behind.
 */
#include "framework/AFWindow.h"

#include "framework/AFApplication.h"
#include "framework/AFControl.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/MessageQueue.h"
#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace {

using frameworktest::TestAllocator;
using testsupport::Drain;
using testsupport::MakeWindow;
using testsupport::RegisterTestClass;

using Journal = std::vector<std::string>;

// An application that counts its Quit calls instead of posting a quit.
class QuitCountingApplication : public AFApplication {
public:
    QuitCountingApplication() : AFApplication(TestAllocator()) {}
    void Quit() override { ++fQuits; }
    // Stays 0 while another framework window is left or a close is refused; the closing test
    // expects exactly 1 at its end.
    int fQuits = 0;
};

// The arguments are in the opposite order to the helper's, style first, so a test can give a style
// alone. The default box runs from (20, 30) to (220, 180), which is 200 wide and 150 high.
AFWindowDescription Description(uint32_t style = 0, UUBox box = UUBox(20, 30, 220, 180)) {
    return frameworktest::TestWindowDescription(box, style);
}

// Notes each virtual operation (then does what the base does) and whether
// the base handled each message. The journal and the deletion flag are the
// test's, so they outlive the window.
class RecordingWindow : public AFWindow {
public:
    // The journal must not be null, the deletion flag may be. While the AFWindow base is being
    // constructed, virtual calls still reach the base's own operations, so messages of that stage
    // leave no journal entry and do not touch fJournal before it is set.
    RecordingWindow(Journal* journal, bool* deleted = nullptr, uint32_t style = 0)
        : AFWindow(Description(style)), fJournal(journal), fDeleted(deleted) {}
    // Runs before the base destructor, so the flag is set while the native window may still exist.
    // Messages sent during the base's destruction no longer reach these overrides.
    ~RecordingWindow() override {
        if (fDeleted) *fDeleted = true;
    }

    // The base is not asked: the test decides through fCanClose whether a close message may delete
    // the window.
    bool CanClose() override {
        fJournal->push_back("CanClose");
        return fCanClose;
    }
    void UpdateMenus() override { Note("UpdateMenus", [this] { AFWindow::UpdateMenus(); }); }
    // Claims every command without asking the base. The id goes into the entry, so command 42
    // leaves "HandleCommand 42" and the test sees which part of the parameter was taken as the id.
    bool HandleCommand(int32_t commandId) override {
        fJournal->push_back("HandleCommand " + std::to_string(commandId));
        return true;
    }
    void AppActivated() override { Note("AppActivated", [this] { AFWindow::AppActivated(); }); }
    void AppDeactivated() override { Note("AppDeactivated", [this] { AFWindow::AppDeactivated(); }); }
    void WindowActivated() override { Note("WindowActivated", [this] { AFWindow::WindowActivated(); }); }
    void WindowDeactivated() override { Note("WindowDeactivated", [this] { AFWindow::WindowDeactivated(); }); }
    void MovedOrSized() override { Note("MovedOrSized", [this] { AFWindow::MovedOrSized(); }); }
    void PaletteChanged() override { Note("PaletteChanged", [this] { AFWindow::PaletteChanged(); }); }
    UUBox TrackLimits() override { return fTrackLimits; }
    // The verdict is written after the base returns, so it follows the operation the message set
    // off: a move gives "MovedOrSized", then "handled".
    bool HandleMessage(plat::WindowHandle window, uint32_t message, plat::WParam wParam, plat::LParam lParam,
                       plat::LResult& result) override {
        // The base may delete this object (kMsgClose): only locals after it.
        Journal* journal = fJournal;
        // A close or paint message gets no verdict. A refused close therefore leaves exactly
        // {"CanClose"}, and repaints add nothing to a journal that is compared entry by entry.
        const bool noted = message != plat::kMsgClose && message != plat::kMsgPaint;
        const bool handled = AFWindow::HandleMessage(window, message, wParam, lParam, result);
        if (noted) journal->push_back(handled ? "handled" : "unhandled");
        return handled;
    }

    bool fCanClose = true;
    // Returned by TrackLimits, so a test changes the limits between messages. This starting value
    // must leave the platform's limits as they are, which is the first case of the track limit
    // test.
    UUBox fTrackLimits = UUBox(0, 0, 30000, 30000);

private:
    // The callable must name the base's operation with its class, as the lambdas above do; a plain
    // call would dispatch back to the override and recurse without end. The name is written first,
    // so anything the base sets off is listed after it.
    template <class Base>
    void Note(const char* name, Base base) {
        fJournal->push_back(name);
        base();
    }

    Journal* fJournal;
    bool* fDeleted;
};

// A control whose focus wish and deletion the test sets and sees.
class TestControl : public AFControl {
public:
    // The parent needs a native window already, because the control's window is made as its child.
    // A caller may drop the pointer: unless SetDeletedWithWindow(false) is called, the parent
    // window deletes the control.
    TestControl(AFWindow* parent, bool focusable, bool* deleted = nullptr)
        : AFControl(parent), fFocusable(focusable), fDeleted(deleted) {
        // The class is registered when the first control is made; later controls reuse the name.
        static const std::string sClass = RegisterTestClass(plat::DefaultWindowProcedure);
        Attach(MakeWindow(sClass, plat::kStyleChild | plat::kStyleVisible, plat::Box{0, 0, 10, 10},
                          parent->Handle()));
    }
    ~TestControl() override {
        if (fDeleted) *fDeleted = true;
    }
    // NextFocusControl must pass over a control that answers false here.
    bool CanTakeFocus() override { return fFocusable; }

private:
    bool fFocusable;
    bool* fDeleted;
};

// What child windows received, with the window that received it.
class ChildLog {
public:
    // The returned procedure keeps a pointer to this log, so the log must outlive every window of
    // the class registered with it. A distinctive answer such as 77 lets a test tell the child's
    // own reply from a result made by the parent.
    plat::WindowProcedure Procedure(plat::LResult answer = 0) {
        return [this, answer](plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) -> plat::LResult {
            // Broadcast messages are noted and always answered with 0, whatever answer was asked
            // for.
            if (m >= 0x8000 && m <= 0x8008) {
                Add(w, m, wp, lp);
                return 0;
            }
            // Messages a parent hands back to its control. Both ends of the colour range count,
            // and the test sends the first and the last of them.
            if (m == plat::kMsgCommand || m == plat::kMsgNotify || m == plat::kMsgHScroll ||
                m == plat::kMsgVScroll || (m >= plat::kMsgCtlColorMsgBox && m <= plat::kMsgCtlColorStatic)) {
                Add(w, m, wp, lp);
                return answer;
            }
            // Anything else, such as the messages of making and destroying a window, is not
            // logged; that is what lets the tests compare the log with an exact list.
            return plat::DefaultWindowProcedure(w, m, wp, lp);
        };
    }
    struct Entry {
        plat::WindowHandle window;
        uint32_t message;
        plat::WParam wParam;
        plat::LParam lParam;
        // Compares all four members, so a message that went to the wrong window or with a changed
        // parameter does not match.
        bool operator==(const Entry&) const = default;
    };
    // Empties the log as it hands it over, so each case in a loop sees only the messages it caused
    // itself.
    std::vector<Entry> Take() {
        std::lock_guard<std::mutex> lock(fLock);
        std::vector<Entry> taken;
        taken.swap(fEntries);
        return taken;
    }

private:
    void Add(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
        std::lock_guard<std::mutex> lock(fLock);
        fEntries.push_back(Entry{w, m, wp, lp});
    }
    // A window procedure runs on the thread that owns the window, so children of different threads
    // could share one log.
    std::mutex fLock;
    std::vector<Entry> fEntries;
};

class AFWindowTest : public testsupport::GuardedTest {
protected:
    // The first pass deletes the framework objects, whose destructors take their native windows
    // with them. The second asks for the list again, since it has changed, and destroys windows
    // that had no object. fApplication and fJournal are members of the fixture and so are still
    // alive while those destructors run.
    void TearDown() override {
        for (plat::WindowHandle w : plat::ThreadWindows(plat::CurrentThreadId())) {
            delete AFWindow::FromHandle(w);
        }
        for (plat::WindowHandle w : plat::ThreadWindows(plat::CurrentThreadId())) plat::DestroyWindow(w);
        // Focus is cleared and the queue emptied last, so that nothing left over from this test is
        // delivered in the next one.
        plat::SetFocusWindow(plat::kNoWindow);
        Drain();
    }

    // No test hands the application to a window, yet activating a window changes its
    // ActiveWindow().
    QuitCountingApplication fApplication;
    Journal fJournal;
};

// --- Class and property --------------------------------------------------------

TEST_F(AFWindowTest, RegistersItsClassOnFirstUseAndFindsItselfThroughItsProperty) {
    // A class name not used before in this process.
    static int sRound = 0;
    // A registered class stays known to the process, so the counter gives each repeat of the test
    // a new name: "AFWindowTestFirstUse1", then 2 and so on. The string must stay alive and
    // unchanged while windows are made, because the class record holds only its character pointer.
    const std::string name = "AFWindowTestFirstUse" + std::to_string(++sRound);
    AFWindowClass windowClass;
    windowClass.fClassName = name.c_str();
    ASSERT_FALSE(plat::FindWindowClass(name));
    AFWindowDescription description = Description();
    description.fClass = &windowClass;
    auto* first = new AFWindow(description);
    ASSERT_NE(first->Handle(), plat::kNoWindow);
    EXPECT_TRUE(plat::FindWindowClass(name));
    auto* second = new AFWindow(description);
    ASSERT_NE(second->Handle(), plat::kNoWindow) << "a known class is used again";

    // The property holds the object's address as an integer; FromHandle gives back the same kind
    // of pointer for the second window.
    EXPECT_EQ(plat::Property(first->Handle(), "Lathmoor APFW"), reinterpret_cast<uintptr_t>(first));
    EXPECT_EQ(AFWindow::FromHandle(second->Handle()), second);
    // Copied now because the object cannot be asked for its handle once it is deleted.
    const plat::WindowHandle handle = first->Handle();
    delete first;
    EXPECT_FALSE(plat::WindowExists(handle));
    delete second;
}

TEST_F(AFWindowTest, AWindowThatCouldNotBeMadeDoesNothing) {
    AFWindowClass nameless;
    AFWindowDescription description = Description();
    // A class record without a name makes the window's creation fail, but the object itself still
    // exists and each call below has to cope with the missing handle. TearDown finds objects by
    // their windows and would miss this one, so the test must delete it.
    description.fClass = &nameless;
    auto* window = new AFWindow(description);
    EXPECT_EQ(window->Handle(), plat::kNoWindow);
    window->Show(true);
    window->SetTitle("x");
    window->SetClientBox(UUBox(0, 0, 5, 5));
    window->AppActivated();
    EXPECT_TRUE(window->IsHidden());
    EXPECT_STREQ(window->Title().Text(), "");
    EXPECT_EQ(window->NextFocusControl(nullptr, true), nullptr);
    delete window;
}

// --- Dispatch --------------------------------------------------------------------

TEST_F(AFWindowTest, DispatchesMessagesToVirtualOperations) {
    auto* window = new RecordingWindow(&fJournal);
    // Only its handle matters: it stands for the other window in the palette cases.
    auto* other = new AFWindow(Description());
    const plat::WindowHandle self = window->Handle();
    struct Case {
        const char* name;
        uint32_t message;
        plat::WParam wParam;
        plat::LParam lParam;
        // The full expected sequence, verdict included, so an extra or missing operation fails the
        // case as well.
        Journal journal;
        plat::LResult result;
    };
    // MakeLongParam puts its first argument in the low word and its second in the high word. A
    // command of (43, 1) is id 43 from source 1, the accelerator, and reaches HandleCommand; (44,
    // 5) with no control in lParam is neither menu nor accelerator and stays unhandled. For
    // kMsgPaletteChanged wParam names the window that made the change: another window's handle
    // gives result 1, the window's own is left alone.
    const Case cases[] = {
        {"move", plat::kMsgMove, 0, plat::MakeLongParam(3, 4), {"MovedOrSized", "handled"}, 0},
        {"size", plat::kMsgSize, 0, plat::MakeLongParam(30, 40), {"MovedOrSized", "handled"}, 0},
        {"activated", plat::kMsgActivate, plat::kActivateActive, 0, {"WindowActivated", "handled"}, 0},
        {"activated by a click, minimised flag set", plat::kMsgActivate,
         static_cast<plat::WParam>(plat::MakeLongParam(plat::kActivateClick, 1)), 0, {"WindowActivated", "handled"}, 0},
        {"deactivated", plat::kMsgActivate, plat::kActivateInactive, 0, {"WindowDeactivated", "handled"}, 0},
        {"application activated", plat::kMsgActivateApp, 1, 0, {"AppActivated", "handled"}, 0},
        {"application deactivated", plat::kMsgActivateApp, 0, 0, {"AppDeactivated", "handled"}, 0},
        {"menu opens", plat::kMsgInitMenu, 0, 0, {"UpdateMenus", "handled"}, 0},
        {"menu command", plat::kMsgCommand, static_cast<plat::WParam>(plat::MakeLongParam(42, 0)), 0,
         {"HandleCommand 42", "handled"}, 0},
        {"accelerator command", plat::kMsgCommand, static_cast<plat::WParam>(plat::MakeLongParam(43, 1)), 0,
         {"HandleCommand 43", "handled"}, 0},
        {"command of no known source", plat::kMsgCommand, static_cast<plat::WParam>(plat::MakeLongParam(44, 5)), 0,
         {"unhandled"}, 0},
        {"new palette asked for", plat::kMsgQueryNewPalette, 0, 0, {"PaletteChanged", "handled"}, 1},
        {"palette changed by another window", plat::kMsgPaletteChanged, plat::ToParam(other->Handle()), 0,
         {"PaletteChanged", "handled"}, 1},
        {"palette changed by this window itself", plat::kMsgPaletteChanged, plat::ToParam(self), 0, {"unhandled"}, 0},
        {"size limits without a record", plat::kMsgGetMinMaxInfo, 0, 0, {"unhandled"}, 0},
        {"notification without a record", plat::kMsgNotify, 0, 0, {"unhandled"}, 0},
        {"scroll message of the window's own", plat::kMsgHScroll, 0, static_cast<plat::LParam>(plat::ToParam(self)),
         {"unhandled"}, 0},
        {"a message of the program's own", plat::kMsgUser + 1, 0, 0, {"unhandled"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the entries of the previous case. The send returns only after the message is
        // handled, so the journal is complete when it is compared.
        fJournal.clear();
        EXPECT_EQ(plat::SendToWindow(self, c.message, c.wParam, c.lParam), c.result);
        EXPECT_EQ(fJournal, c.journal);
    }
    // Activation makes the window the application's active one.
    fApplication.SetActiveWindow(nullptr);
    // The cases above activated this window too; with the active window reset to null, the check
    // rests on this one message.
    plat::SendToWindow(self, plat::kMsgActivate, plat::kActivateActive, 0);
    EXPECT_EQ(fApplication.ActiveWindow(), window);
    delete window;
    // Otherwise the application would be left with a pointer to a deleted object.
    EXPECT_EQ(fApplication.ActiveWindow(), nullptr) << "deleting the active window clears it";
    delete other;
}

TEST_F(AFWindowTest, TrackLimitsBoundTheSizes) {
    auto* window = new RecordingWindow(&fJournal);
    struct Case {
        const char* name;
        UUBox track;
        plat::SizeLimits given;
        plat::SizeLimits expected;
    };
    const plat::SizeLimits defaults;
    // In the track box, left and top are the smallest width and height, right and bottom the
    // largest. In the last case (100, 50, 800, 600) cuts the maximised height from 900 to 600,
    // raises the smallest height from 20 to 50 and cuts the largest width from 1000 to 800. Values
    // already inside the bounds stay, and so does the position {5, 6}.
    const Case cases[] = {
        {"the default leaves the platform's limits", UUBox(0, 0, 30000, 30000), defaults, defaults},
        {"a fixed 640 x 480", UUBox(640, 480, 640, 480), defaults,
         plat::SizeLimits{{640, 480}, {0, 0}, {640, 480}, {640, 480}}},
        {"limits are only narrowed", UUBox(100, 50, 800, 600),
         plat::SizeLimits{{700, 900}, {5, 6}, {200, 20}, {1000, 500}},
         plat::SizeLimits{{700, 600}, {5, 6}, {200, 50}, {800, 500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->fTrackLimits = c.track;
        // A copy, because the window writes its answer into the record whose address travels in
        // lParam. The send is synchronous, so the local record outlives its use.
        plat::SizeLimits limits = c.given;
        plat::SendToWindow(window->Handle(), plat::kMsgGetMinMaxInfo, 0,
                           static_cast<plat::LParam>(reinterpret_cast<intptr_t>(&limits)));
        EXPECT_EQ(limits.maximizedSize, c.expected.maximizedSize);
        EXPECT_EQ(limits.maximizedPosition, c.expected.maximizedPosition);
        EXPECT_EQ(limits.smallestTrackSize, c.expected.smallestTrackSize);
        EXPECT_EQ(limits.largestTrackSize, c.expected.largestTrackSize);
    }
    delete window;
}

TEST_F(AFWindowTest, ControlMessagesGoBackToTheControl) {
    auto* window = new AFWindow(Description());
    ChildLog log;
    const plat::WindowHandle control =
        MakeWindow(RegisterTestClass(log.Procedure(77)), plat::kStyleChild, plat::Box{0, 0, 10, 10}, window->Handle());
    const plat::LParam controlParam = static_cast<plat::LParam>(plat::ToParam(control));
    // The record names its sender in its first member, and that is where the message has to be
    // returned to; lParam is the record's address here, not a window handle.
    AFNotifyHeader header{control, 9, 123};
    const plat::LParam headerParam = static_cast<plat::LParam>(reinterpret_cast<intptr_t>(&header));
    // Id 5 in the low word, notification code 0x300 in the high word. The control's handle in
    // lParam sets it apart from the menu and accelerator commands, which carry 0 there.
    const plat::WParam notification = static_cast<plat::WParam>(plat::MakeLongParam(5, 0x300));
    struct Case {
        const char* name;
        uint32_t message;
        plat::WParam wParam;
        plat::LParam lParam;
        plat::LResult result;
    };
    // For a command the window answers 1 itself and the control's 77 is dropped; for the other
    // messages the control's 77 comes back as the result.
    const Case cases[] = {
        {"a control's command notification", plat::kMsgCommand, notification, controlParam, 1},
        {"a notification record", plat::kMsgNotify, 9, headerParam, 77},
        {"a scroll bar's scroll", plat::kMsgHScroll, 2, controlParam, 77},
        {"a scroll bar's vertical scroll", plat::kMsgVScroll, 3, controlParam, 77},
        {"first colour question", plat::kMsgCtlColorMsgBox, 11, controlParam, 77},
        {"last colour question", plat::kMsgCtlColorStatic, 12, controlParam, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plat::SendToWindow(window->Handle(), c.message, c.wParam, c.lParam), c.result);
        // Exactly one entry: the control gets the message once, with the same number and both
        // parameters unchanged.
        EXPECT_EQ(log.Take(), (std::vector<ChildLog::Entry>{{control, c.message, c.wParam, c.lParam}}));
    }
    delete window;
}

// --- Broadcasts --------------------------------------------------------------------

TEST_F(AFWindowTest, BroadcastsReachEveryDescendant) {
    auto* window = new AFWindow(Description());
    ChildLog log;
    const std::string childClass = RegisterTestClass(log.Procedure());
    const plat::Box box{0, 0, 10, 10};
    const plat::WindowHandle first = MakeWindow(childClass, plat::kStyleChild, box, window->Handle());
    // A child of first, not of the window, so it is reached only if the broadcast goes below the
    // direct children.
    const plat::WindowHandle grandchild = MakeWindow(childClass, plat::kStyleChild, box, first);
    const plat::WindowHandle second = MakeWindow(childClass, plat::kStyleChild, box, window->Handle());
    struct Case {
        const char* name;
        uint32_t message;
        plat::WParam wParam;
        uint32_t broadcast;
    };
    // Moving and sizing share one broadcast, 0x8004. The broadcast carries no parameters:
    // application activation arrives with wParam 1, but the children get 0 for both.
    const Case cases[] = {
        {"application activated", plat::kMsgActivateApp, 1, 0x8000},
        {"application deactivated", plat::kMsgActivateApp, 0, 0x8001},
        {"window activated", plat::kMsgActivate, plat::kActivateActive, 0x8002},
        {"window deactivated", plat::kMsgActivate, plat::kActivateInactive, 0x8003},
        {"moved", plat::kMsgMove, 0, 0x8004},
        {"sized", plat::kMsgSize, 0, 0x8004},
        {"palette", plat::kMsgQueryNewPalette, 0, 0x8006},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::SendToWindow(window->Handle(), c.message, c.wParam, 0);
        // The order is part of the check: each child comes before its own children, and those
        // before the next sibling, so first, grandchild, second.
        EXPECT_EQ(log.Take(), (std::vector<ChildLog::Entry>{{first, c.broadcast, 0, 0},
                                                            {grandchild, c.broadcast, 0, 0},
                                                            {second, c.broadcast, 0, 0}}));
    }
    window->SetPalette(MMPalette256{});
    // One message for each of the three descendants; the loop's last Take left the log empty.
    EXPECT_EQ(log.Take().size(), 3u) << "a new palette is announced too";
    delete window;
}

TEST_F(AFWindowTest, BroadcastNeverWaitsForAChildOfAnotherThread) {
    auto* window = new AFWindow(Description());
    const plat::WindowHandle parent = window->Handle();
    // Both events are declared outside the block of the other thread, because the child's
    // procedure uses them by reference. Being manual, each stays set once set, so it does not
    // matter whether the wait or the Set comes first.
    plat::Event release(plat::EventReset::kManual);
    plat::Event received(plat::EventReset::kManual);
    const std::string childClass =
        RegisterTestClass([&](plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) -> plat::LResult {
            if (m == 0x8000) {
                // Holds its thread until the broadcast has returned.
                EXPECT_TRUE(release.Wait(testsupport::kHangMs));
                received.Set();
                return 0;
            }
            return plat::DefaultWindowProcedure(w, m, wp, lp);
        });
    {
        // The child is made inside the function given to the thread, so it belongs to that thread
        // although its parent belongs to this one.
        testsupport::LoopThread other(
            [&] { MakeWindow(childClass, plat::kStyleChild, plat::Box{0, 0, 10, 10}, parent); });
        // If the broadcast waited, neither side could go on: the child waits for release, which is
        // set only after this call. The child's wait would then run out after kHangMs and fail the
        // test.
        window->AppActivated(); // returns although the child's thread is held
        release.Set();
        // Shows that the child did get the message, so skipping children of other threads would
        // not pass.
        EXPECT_TRUE(received.Wait(testsupport::kHangMs));
        other.Quit();
    }
    delete window;
}

// --- Closing and deleting -------------------------------------------------------------

TEST_F(AFWindowTest, ClosingTheLastFrameworkWindowQuits) {
    bool firstDeleted = false;
    bool secondDeleted = false;
    auto* first = new RecordingWindow(&fJournal, &firstDeleted);
    auto* second = new RecordingWindow(&fJournal, &secondDeleted);
    // A window without a framework object does not keep the program alive.
    MakeWindow(RegisterTestClass(plat::DefaultWindowProcedure), 0, plat::Box{0, 0, 10, 10});
    // Each object is deleted by its own close message, so the handles are copied before and the
    // pointers must not be used after it.
    const plat::WindowHandle firstHandle = first->Handle();
    const plat::WindowHandle secondHandle = second->Handle();

    // Posted rather than sent: nothing happens until Drain takes the message from the queue, and
    // by then the close has run to its end.
    plat::PostToWindow(firstHandle, plat::kMsgClose, 0, 0);
    Drain();
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(plat::WindowExists(firstHandle));
    EXPECT_EQ(fApplication.fQuits, 0) << "another framework window is left";

    second->fCanClose = false;
    fJournal.clear();
    plat::PostToWindow(secondHandle, plat::kMsgClose, 0, 0);
    Drain();
    EXPECT_EQ(fJournal, Journal{"CanClose"});
    EXPECT_FALSE(secondDeleted) << "a window that cannot close stays";
    EXPECT_TRUE(plat::WindowExists(secondHandle));
    EXPECT_EQ(fApplication.fQuits, 0);

    // The earlier refusal must leave no trace: the same window closes once it agrees. It is now
    // the last framework window, so Quit is called although the plain window still exists.
    second->fCanClose = true;
    plat::PostToWindow(secondHandle, plat::kMsgClose, 0, 0);
    Drain();
    EXPECT_TRUE(secondDeleted);
    EXPECT_FALSE(plat::WindowExists(secondHandle));
    EXPECT_EQ(fApplication.fQuits, 1);
}

TEST_F(AFWindowTest, DeletingAWindowDeletesTheControlsMarkedToGoWithIt) {
    auto* window = new AFWindow(Description());
    bool markedDeleted = false;
    bool keptDeleted = false;
    // The pointer is dropped on purpose, since deletion with the window is the default; the flag
    // tells whether it happened.
    new TestControl(window, false, &markedDeleted);
    auto* kept = new TestControl(window, false, &keptDeleted);
    // From here the test owns the object and has to delete it itself.
    kept->SetDeletedWithWindow(false);
    delete window;
    EXPECT_TRUE(markedDeleted);
    EXPECT_FALSE(keptDeleted);
    EXPECT_FALSE(plat::WindowExists(kept->Handle())) << "its window went with the parent's";
    delete kept; // its window is gone already
    EXPECT_TRUE(keptDeleted);
}

// --- Focus --------------------------------------------------------------------------------

TEST_F(AFWindowTest, NextFocusControlWrapsAroundOnce) {
    auto* window = new AFWindow(Description());
    // Children front to back in the order made.
    AFControl* c0 = new TestControl(window, true);
    // Sits between two willing controls, so a search from c0 forward or from c2 backward has to
    // step over it.
    AFControl* c1 = new TestControl(window, false);
    AFControl* c2 = new TestControl(window, true);
    MakeWindow(RegisterTestClass(plat::DefaultWindowProcedure), plat::kStyleChild, plat::Box{0, 0, 5, 5},
               window->Handle()); // a child without a control
    auto* single = new AFWindow(Description());
    AFControl* alone = new TestControl(single, true);
    auto* none = new AFWindow(Description());
    AFControl* refusing = new TestControl(none, false);
    auto* empty = new AFWindow(Description());

    struct Case {
        const char* name;
        AFWindow* window;
        AFControl* start;
        bool forward;
        AFControl* expected;
    };
    // The children form a ring of c0, c1, c2 and the plain child. Forward from c2 passes the plain
    // child, which has no control, and wraps to c0. The search ends after one round: alone comes
    // back to itself, while refusing gives null instead of circling for ever. A start that belongs
    // to another window is treated like null, so alone in the first window gives c0.
    const Case cases[] = {
        {"forward skips a control that takes no focus", window, c0, true, c2},
        {"forward from the last wraps to the first", window, c2, true, c0},
        {"backward from the first wraps to the last", window, c0, false, c2},
        {"backward from a middle one", window, c2, false, c0},
        {"forward from none: the first", window, nullptr, true, c0},
        {"backward from none: the last that takes focus", window, nullptr, false, c2},
        {"the only control comes round to itself", single, alone, true, alone},
        {"no control takes the focus", none, refusing, true, nullptr},
        {"none given, none takes the focus", none, nullptr, false, nullptr},
        {"no children", empty, nullptr, true, nullptr},
        {"a control of another window counts as none", window, alone, true, c0},
        {"and so it does going backward", none, c1, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.window->NextFocusControl(c.start, c.forward), c.expected);
    }
    delete window;
    delete single;
    delete none;
    delete empty;
}

TEST_F(AFWindowTest, FocusServices) {
    auto* window = new AFWindow(Description(plat::kStyleVisible));
    AFControl* control = new TestControl(window, true);
    auto* grandchildOwner = new TestControl(window, true);
    // A plain native window inside the second control, with no control object of its own.
    const plat::WindowHandle grandchild = MakeWindow(RegisterTestClass(plat::DefaultWindowProcedure),
                                                     plat::kStyleChild | plat::kStyleVisible, plat::Box{0, 0, 5, 5},
                                                     grandchildOwner->Handle());
    window->SetFocusTo(control);
    EXPECT_EQ(plat::FocusWindow(), control->Handle());
    EXPECT_EQ(window->FocusedControl(), control);
    plat::SetFocusWindow(grandchild);
    EXPECT_EQ(window->FocusedControl(), nullptr) << "only direct children count";
    // Null takes the focus away altogether instead of leaving it where it was.
    window->SetFocusTo(nullptr);
    EXPECT_EQ(plat::FocusWindow(), plat::kNoWindow);
    EXPECT_EQ(window->FocusedControl(), nullptr);
    delete window;
}

// --- Plain services -------------------------------------------------------------------------

TEST_F(AFWindowTest, PlainServices) {
    auto* window = new RecordingWindow(&fJournal);
    EXPECT_TRUE(window->IsHidden());
    window->Show(true);
    EXPECT_FALSE(window->IsHidden());
    window->Show(false);
    EXPECT_TRUE(window->IsHidden());

    window->SetTitle("Greeting card");
    EXPECT_STREQ(window->Title().Text(), "Greeting card");

    window->SetTopmost(true);
    EXPECT_TRUE(window->IsTopmost());
    window->SetTopmost(false);
    EXPECT_FALSE(window->IsTopmost()) << "the flag can be taken back";

    fJournal.clear();
    // The box is the client area in screen coordinates, so ClientBox() starts at (0, 0) and
    // measures 250 - 50 = 200 by 210 - 60 = 150.
    window->SetClientBox(UUBox(50, 60, 250, 210));
    EXPECT_EQ(window->ClientBoxOnScreen(), UUBox(50, 60, 250, 210));
    EXPECT_EQ(window->ClientBox(), UUBox(0, 0, 200, 150));
    // Searched for rather than compared, because the journal also holds the verdicts of the
    // messages involved.
    EXPECT_NE(std::find(fJournal.begin(), fJournal.end(), "MovedOrSized"), fJournal.end());
    fJournal.clear();
    window->SetClientBox(UUBox(50, 60, 250, 210));
    // Every message but close and paint leaves at least a verdict, so an empty journal means that
    // none of those arrived.
    EXPECT_TRUE(fJournal.empty()) << "nothing changed, nothing moved";

    // Clears what is already waiting to be repainted; otherwise the update box would cover that as
    // well and not be exactly (5, 6, 15, 16).
    window->Validate(UUBox(0, 0, 200, 150));
    window->Invalidate(UUBox(5, 6, 15, 16));
    plat::Box update;
    ASSERT_TRUE(plat::UpdateBox(window->Handle(), update));
    EXPECT_EQ(update, (plat::Box{5, 6, 15, 16}));
    window->Validate(UUBox(0, 0, 200, 150));
    EXPECT_FALSE(plat::UpdateBox(window->Handle(), update));

    // No menus on this platform: the services answer as for a window
    // without one, and the shown state still follows the requests.
    EXPECT_FALSE(window->HasMenu());
    EXPECT_EQ(window->Accelerators(), 0u);
    EXPECT_TRUE(window->IsMenuShown());
    window->ShowMenu(false);
    EXPECT_FALSE(window->IsMenuShown());
    window->ShowMenu(true);
    EXPECT_TRUE(window->IsMenuShown());
    EXPECT_FALSE(window->HasMenuItem(100));
    // Without a menu the request has no effect, and the item still reads as unchecked.
    window->CheckMenuItem(100, true);
    EXPECT_FALSE(window->IsMenuItemChecked(100));

    // The window was hidden near the start of the test, so it is shown again before it is brought
    // forward; Drain then lets the activation arrive before the state is read.
    window->Show(true);
    window->BringToForeground();
    Drain();
    EXPECT_TRUE(window->IsActive());
    EXPECT_EQ(fApplication.ActiveWindow(), window) << "activation tells the application";
    delete window;
}

} // namespace

// The tests run through RunGuiTests, so this program has its own main instead of the one
// GoogleTest can supply.
int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
