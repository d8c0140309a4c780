#include "foundation/AFCallback.h"

#include "foundation/tests/CountingAllocator.h"
#include "platform/MessageQueue.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace {

using testsupport::MakeWindow;
using testsupport::RegisterTestClass;

struct Box {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Records how its members were called.
class Recorder {
public:
    void Mark() { ++fCalls; }
    void SetBold(bool on) {
        ++fCalls;
        fBold = on;
    }
    void SetBox(const Box& box) {
        ++fCalls;
        fBox = box;
    }
    void SetSelection(int16_t from, int16_t to) {
        ++fCalls;
        fFrom = from;
        fTo = to;
    }
    void GetSelection(int16_t* from, int16_t* to) const {
        *from = fFrom;
        *to = fTo;
    }
    void GetText(char* buffer, int16_t size) const {
        std::strncpy(buffer, "text", static_cast<size_t>(size) - 1);
        buffer[size - 1] = '\0';
    }

    int32_t fCalls = 0;
    bool fBold = false;
    Box fBox{};
    int16_t fFrom = 0;
    int16_t fTo = 0;
};

TEST(AFCallback, RunsTheMemberWithTheBoundValuesEachTimeItIsInvoked) {
    Recorder r;
    UUOwned<AFCallback> none = MakeClassCallback(&r, &Recorder::Mark);
    UUOwned<AFCallback> one = MakeClassCallback(&r, &Recorder::SetBold, true);
    UUOwned<AFCallback> two = MakeClassCallback(&r, &Recorder::SetSelection, int16_t(3), int16_t(-7));
    ASSERT_TRUE(none.IsSet() && one.IsSet() && two.IsSet());

    none->Invoke();
    none->Invoke();
    EXPECT_EQ(r.fCalls, 2);
    one->Invoke();
    EXPECT_TRUE(r.fBold);
    two->Invoke();
    EXPECT_EQ(r.fFrom, 3);
    EXPECT_EQ(r.fTo, -7);

    // Read-only members write through pointers to the caller's variables.
    int16_t from = 0;
    int16_t to = 0;
    MakeClassCallback(&r, &Recorder::GetSelection, &from, &to)->Invoke();
    EXPECT_EQ(from, 3);
    EXPECT_EQ(to, -7);
    char buffer[3] = {'x', 'x', 'x'};
    MakeClassCallback(&r, &Recorder::GetText, buffer, int16_t(sizeof buffer))->Invoke();
    EXPECT_STREQ(buffer, "te");
}

TEST(AFCallback, KeepsReferenceArgumentsAsReferencesAndValueArgumentsAsCopies) {
    Recorder r;
    Box box{1, 2, 3, 4};
    bool bold = true;
    UUOwned<AFCallback> byReference = MakeClassCallback(&r, &Recorder::SetBox, box);
    UUOwned<AFCallback> byValue = MakeClassCallback(&r, &Recorder::SetBold, bold);
    box.right = 30;
    bold = false;
    byReference->Invoke();
    byValue->Invoke();
    EXPECT_EQ(r.fBox.right, 30) << "the box argument is the caller's box, not a copy made at binding";
    EXPECT_TRUE(r.fBold) << "a value argument is the value at binding";
}

// A class with several bases: a member of the second base must be called on
// that base's part of the object.
struct FirstBase {
    virtual ~FirstBase() = default;
    int64_t fFirst = 11;
};
struct SecondBase {
    virtual ~SecondBase() = default;
    void Store(int32_t value) { fSecond = value; }
    virtual void Hit() { fHits += 1; }
    int32_t fSecond = 0;
    int32_t fHits = 0;
};
struct Both : FirstBase, SecondBase {
    void Hit() override { fHits += 100; }
};

TEST(AFCallback, CallsMembersOfAnyBaseOnTheRightPartOfTheObject) {
    Both both;
    MakeClassCallback(&both, &Both::Store, 9)->Invoke();
    EXPECT_EQ(both.fSecond, 9);
    EXPECT_EQ(both.fFirst, 11);
    // A virtual member bound through the base runs the override.
    SecondBase* base = &both;
    MakeClassCallback(base, &SecondBase::Hit)->Invoke();
    EXPECT_EQ(both.fHits, 100);
}

TEST(AFCallback, WithoutObjectOrMemberRunsNothing) {
    Recorder r;
    AFClassCallback<Recorder> noObject(nullptr, &Recorder::Mark);
    AFClassCallback<Recorder> noMember(&r, nullptr);
    AFClassCallback1Parameter<Recorder, void (Recorder::*)(bool)> noMember1(&r, nullptr, true);
    noObject.Invoke();
    noMember.Invoke();
    noMember1.Invoke();
    EXPECT_EQ(r.fCalls, 0);
}

TEST(AFCallback, IsAnObjectBlockFreedByItsOwnerAndEmptyWhenMemoryRunsOut) {
    CountingAllocator objects;
    ScopedAllocatorPointer use(ALObjectAllocator, &objects);
    Recorder r;
    {
        UUOwned<AFCallback> callback = MakeClassCallback(&r, &Recorder::SetSelection, int16_t(1), int16_t(2));
        ASSERT_TRUE(callback.IsSet());
        EXPECT_EQ(objects.Live(), 1);
    }
    EXPECT_EQ(objects.Live(), 0);

    objects.fRefuse = true;
    UUOwned<AFCallback> refused = MakeClassCallback(&r, &Recorder::Mark);
    EXPECT_FALSE(refused.IsSet());
    EXPECT_EQ(objects.fRefused, 1);
}

// --- running on a window's thread --------------------------------------------------

constexpr uint32_t kSenderDone = plat::kMsgUser + 50;

// The callbacks' view of the sender: filled on the receiving thread.
struct Seen {
    uint32_t thread = 0;
    bool senderWaiting = false;
    int32_t written = 0;
    uint32_t innerThread = 0;
    bool innerRan = false;
};

// Runs `body` on a second thread while the calling (UI) thread reads and
// dispatches its messages; returns when the body has ended.
void RunOnSenderThread(const std::function<void()>& body) {
    const uint32_t ui = plat::CurrentThreadId();
    std::thread sender([&] {
        body();
        plat::PostToThread(ui, kSenderDone, 0, 0);
    });
    plat::Message m;
    while (plat::GetNextMessage(m)) {
        if (m.window == plat::kNoWindow && m.message == kSenderDone) break;
        plat::DispatchToWindow(m);
    }
    sender.join();
}

// A window procedure that runs the callbacks it receives, counting them.
plat::WindowProcedure CallbackReceiver(std::atomic<int32_t>& received) {
    return [&received](plat::WindowHandle w, uint32_t msg, plat::WParam wp, plat::LParam lp) -> plat::LResult {
        if (msg == kAFRunCallbackMessage) {
            ++received;
            return AFHandleCallbackMessage(wp, lp);
        }
        return plat::DefaultWindowProcedure(w, msg, wp, lp);
    };
}

constexpr plat::Box kSmall{0, 0, 8, 8};

// A window of the calling thread that runs the callbacks it receives.
plat::WindowHandle MakeReceiver(std::atomic<int32_t>& received) {
    return MakeWindow(RegisterTestClass(CallbackReceiver(received)), 0, kSmall);
}

// Notes where it ran and where it was deleted.
struct Trace {
    std::atomic<int32_t> runs{0};
    std::atomic<uint32_t> ranOn{0};
    std::atomic<uint32_t> deletedOn{0};
};
class TracingCallback : public AFCallback {
public:
    explicit TracingCallback(Trace& trace) : fTrace(trace) {}
    ~TracingCallback() override { fTrace.deletedOn = plat::CurrentThreadId(); }
    void Invoke() override {
        ++fTrace.runs;
        fTrace.ranOn = plat::CurrentThreadId();
    }

private:
    Trace& fTrace;
};

// What the UI thread does for the sender.
class UiWork {
public:
    // Proves the thread, that the sender still waits, and writes the
    // sender's local.
    void Record(Seen* seen, const std::atomic<bool>* senderReturned) {
        seen->thread = plat::CurrentThreadId();
        seen->senderWaiting = !senderReturned->load();
        seen->written = 42;
    }
    // Runs on the UI thread and sends back to the sender's window while the
    // sender is still waiting for this very call.
    void SendBack(plat::WindowHandle senderWindow, Seen* seen) {
        seen->thread = plat::CurrentThreadId();
        seen->innerRan = AFCallInWindowThread(senderWindow, MakeClassCallback(this, &UiWork::Inner, seen));
    }
    void Inner(Seen* seen) { seen->innerThread = plat::CurrentThreadId(); }
};

class AFCallInWindowThreadTest : public testsupport::GuardedTest {};

TEST_F(AFCallInWindowThreadTest, RunsOnTheWindowThreadWhileTheSenderWaits) {
    std::atomic<int32_t> received{0};
    UiWork work;
    Seen result;
    bool ran = false;
    uint32_t senderId = 0;
    testsupport::WindowSweep sweep;
    const plat::WindowHandle window = MakeReceiver(received);
    ASSERT_NE(window, plat::kNoWindow);

    RunOnSenderThread([&] {
        senderId = plat::CurrentThreadId();
        Seen seen; // the sender's local, written by the UI thread
        std::atomic<bool> returned{false};
        ran = AFCallInWindowThread(window, MakeClassCallback(&work, &UiWork::Record, &seen, &returned));
        returned = true;
        result = seen;
    });

    EXPECT_TRUE(ran);
    EXPECT_EQ(received, 1);
    EXPECT_EQ(result.thread, plat::CurrentThreadId()) << "ran on the UI thread";
    EXPECT_NE(result.thread, senderId);
    EXPECT_TRUE(result.senderWaiting);
    EXPECT_EQ(result.written, 42);
}

TEST_F(AFCallInWindowThreadTest, AnswersSendsToTheWaitingSender) {
    // The UI thread's callback sends a callback back to a window of the
    // sender, which is blocked in its own send: it must run there.
    std::atomic<int32_t> receivedOnUi{0};
    std::atomic<int32_t> receivedOnSender{0};
    UiWork work;
    Seen result;
    bool ran = false;
    uint32_t senderId = 0;
    testsupport::WindowSweep sweep;
    const plat::WindowHandle uiWindow = MakeReceiver(receivedOnUi);
    const std::string senderClass = RegisterTestClass(CallbackReceiver(receivedOnSender));

    RunOnSenderThread([&] {
        senderId = plat::CurrentThreadId();
        const plat::WindowHandle back = MakeWindow(senderClass, 0, kSmall);
        Seen seen;
        ran = AFCallInWindowThread(uiWindow, MakeClassCallback(&work, &UiWork::SendBack, back, &seen));
        result = seen;
        plat::DestroyWindow(back);
    });

    EXPECT_TRUE(ran);
    EXPECT_EQ(result.thread, plat::CurrentThreadId());
    EXPECT_TRUE(result.innerRan);
    EXPECT_EQ(result.innerThread, senderId) << "the send back ran on the waiting sender";
    EXPECT_EQ(receivedOnUi, 1);
    EXPECT_EQ(receivedOnSender, 1);
}

TEST_F(AFCallInWindowThreadTest, DeletesTheCallbackOnTheSenderBeforeReturningWhetherOrNotItRan) {
    std::atomic<int32_t> received{0};
    testsupport::WindowSweep sweep;
    const plat::WindowHandle receiver = MakeReceiver(received);
    const plat::WindowHandle ignorer = MakeWindow(RegisterTestClass(plat::DefaultWindowProcedure), 0, kSmall);
    const plat::WindowHandle destroyed = MakeReceiver(received);
    plat::DestroyWindow(destroyed);

    struct Case {
        const char* name;
        plat::WindowHandle window;
        bool runs;
    } const cases[] = {
        {"stage-like window", receiver, true},
        {"window that does not handle the message", ignorer, false},
        {"destroyed window", destroyed, false},
        {"no window", plat::kNoWindow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trace trace;
        bool ran = !c.runs;
        uint32_t senderId = 0;
        uint32_t deletedOnReturn = 0;
        RunOnSenderThread([&] {
            senderId = plat::CurrentThreadId();
            UUOwned<AFCallback> callback(new (ALObjectAllocator, 1) TracingCallback(trace));
            ran = AFCallInWindowThread(c.window, callback);
            deletedOnReturn = trace.deletedOn;
        });
        EXPECT_EQ(ran, c.runs);
        EXPECT_EQ(trace.runs, c.runs ? 1 : 0);
        if (c.runs) {
            EXPECT_EQ(trace.ranOn, plat::CurrentThreadId());
        }
        EXPECT_EQ(deletedOnReturn, senderId);
    }
    EXPECT_EQ(received, 1);
}

TEST_F(AFCallInWindowThreadTest, RunsAtOnceForAWindowOfTheCallingThreadAndSendsNothingWhenEmpty) {
    std::atomic<int32_t> received{0};
    testsupport::WindowSweep sweep;
    const plat::WindowHandle window = MakeReceiver(received);
    Trace trace;
    UUOwned<AFCallback> callback(new (ALObjectAllocator, 1) TracingCallback(trace));
    EXPECT_TRUE(AFCallInWindowThread(window, callback));
    EXPECT_FALSE(callback.IsSet()) << "the owner handed over is emptied";
    EXPECT_EQ(trace.runs, 1);
    EXPECT_EQ(trace.deletedOn, plat::CurrentThreadId());

    // A callback that could not be made arrives as an empty owner: no message.
    EXPECT_FALSE(AFCallInWindowThread(window, UUOwned<AFCallback>()));
    EXPECT_EQ(received, 1);
    // A receiver given no callback handles the message and runs nothing.
    EXPECT_EQ(plat::SendToWindow(window, kAFRunCallbackMessage, 0, 0), 1);
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
