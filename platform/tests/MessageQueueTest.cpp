/*
 * Exercises per-thread message queues with real threads and windows: who answers a send, in which
 * order messages are read, what filters let through and when a loop ends. A typical test registers
 * a window class whose procedure is a lambda over the test's locals, creates windows on this
 * thread or a worker, sends or posts, and compares what came back. Procedures run on the thread
 * that owns the window, so results they write for another thread are atomics or sit behind a
 * mutex, and handles are published before the other side uses them. Tests share the main thread's
 * queue, so the fixture drains it.
 */
#include "platform/MessageQueue.h"

#include "platform/Sync.h"
#include "platform/Thread.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace plat;
using testsupport::LoopThread;
using testsupport::MakeWindow;
using testsupport::RegisterTestClass;

class MessageQueue : public testsupport::GuardedTest {
protected:
    void TearDown() override {
        // Leave nothing behind for the next test on this (the UI) thread.
        Message m;
        // The default peek removes what it finds and does not wait, so this ends as soon as the
        // queue is empty. With kKeep the same message would come back forever.
        while (PeekNextMessage(m)) {
        }
    }
};

TEST_F(MessageQueue, SendAnswersSendsBackWhileWaiting) {
    // The main thread sends to B on a second thread; B's procedure sends back
    // to A on the main thread, which is blocked in its own send. The send back
    // must be answered by the waiting main thread.
    std::atomic<uint32_t> ranOnA{0};
    std::atomic<uint32_t> ranOnB{0};
    // The procedure records the thread it ran on, because the value alone would not show that the
    // blocked main thread did the answering.
    const WindowHandle a = MakeWindow(RegisterTestClass([&](WindowHandle w, uint32_t msg, WParam wp, LParam lp) {
                                          if (msg == kMsgUser + 1) {
                                              ranOnA = CurrentThreadId();
                                              return LResult{41};
                                          }
                                          return DefaultWindowProcedure(w, msg, wp, lp);
                                      }),
                                      0, Box{0, 0, 10, 10});
    ASSERT_NE(a, kNoWindow);
    std::atomic<WindowHandle> b{kNoWindow};
    const std::string classB = RegisterTestClass([&](WindowHandle w, uint32_t msg, WParam wp, LParam lp) {
        if (msg == kMsgUser) {
            ranOnB = CurrentThreadId();
            // This nested send is the heart of the test: A answers 41 and the 1 added here makes
            // the 42 checked below. If a waiting sender did not serve incoming sends, both threads
            // would wait on each other here.
            return SendToWindow(a, kMsgUser + 1, 0, 0) + 1;
        }
        return DefaultWindowProcedure(w, msg, wp, lp);
    });
    // The window is created inside the worker because the creating thread owns it. The check that
    // follows relies on this setup function having finished once the LoopThread is constructed.
    LoopThread worker([&] { b = MakeWindow(classB, 0, Box{0, 0, 10, 10}); });
    ASSERT_NE(b.load(), kNoWindow);

    EXPECT_EQ(SendToWindow(b, kMsgUser, 0, 0), 42);
    EXPECT_EQ(ranOnA, CurrentThreadId());
    EXPECT_EQ(ranOnB, worker.Id());
    worker.Quit();
}

TEST_F(MessageQueue, TwoThreadsSendingToEachOtherAtOnceBothGetAnswers) {
    // Both threads are inside a send at the same time, each waiting for the
    // other: each must answer the other's send while it waits. A thread whose
    // answer came first keeps reading its queue until the other is answered
    // too (it tells by a posted "done").
    constexpr uint32_t kDone = kMsgUser + 1;
    // Holds both threads until each has stored its id and window. Without it one side could read
    // the other's window while it is still kNoWindow.
    std::barrier meet(2);
    const std::string name = RegisterTestClass([](WindowHandle w, uint32_t msg, WParam wp, LParam lp) -> LResult {
        if (msg == kMsgUser) return static_cast<LResult>(wp) * 2;
        return DefaultWindowProcedure(w, msg, wp, lp);
    });
    // Each side fills in its own entry; the other thread reads the window and thread id after the
    // barrier, and the test reads the results after both joins.
    struct Side {
        std::atomic<WindowHandle> window{kNoWindow};
        std::atomic<uint32_t> thread{0};
        std::atomic<LResult> result{0};
    } sides[2];
    // Side 0 sends 21 to side 1's window and gets 42 back, while side 1 sends 50 and gets 100. The
    // doubled values differ, so an answer delivered to the wrong sender would show.
    auto run = [&](int me, WParam value) {
        Side& self = sides[me];
        Side& other = sides[1 - me];
        self.thread = CurrentThreadId();
        self.window = MakeWindow(name, 0, Box{0, 0, 1, 1});
        meet.arrive_and_wait();
        self.result = SendToWindow(other.window, kMsgUser, value, 0);
        // Posted only after this side has its own answer, so the other side learns that its window
        // is no longer needed. A thread that left earlier would take its window with it while a
        // send to it could still be waiting.
        PostToThread(other.thread, kDone, 0, 0);
        Message m;
        while (GetNextMessage(m) && m.message != kDone) {
        }
    };
    std::thread t1(run, 0, 21);
    std::thread t2(run, 1, 50);
    t1.join();
    t2.join();
    EXPECT_EQ(sides[0].result, 42);
    EXPECT_EQ(sides[1].result, 100);
}

TEST_F(MessageQueue, SentMessagesComeBeforePostedOnes) {
    std::mutex lock;
    std::vector<uint32_t> order;
    const std::string name = RegisterTestClass([&](WindowHandle w, uint32_t msg, WParam wp, LParam lp) {
        if (msg >= kMsgUser && msg < kMsgUser + 10) {
            std::lock_guard<std::mutex> guard(lock);
            order.push_back(msg);
            // The + 9 message is posted last, so quitting on it ends the worker's loop after the
            // other four have been recorded.
            if (msg == kMsgUser + 9) PostQuit(0);
            return LResult{0};
        }
        return DefaultWindowProcedure(w, msg, wp, lp);
    });
    Event made(EventReset::kManual);
    Event go(EventReset::kManual);
    std::atomic<WindowHandle> window{kNoWindow};
    std::thread worker([&] {
        window = MakeWindow(name, 0, Box{0, 0, 1, 1});
        // The handle is stored before the event is set, so the main thread never posts to
        // kNoWindow.
        made.Set();
        // Let everything be queued before the first read.
        go.Wait(testsupport::kHangMs);
        Message m;
        while (GetNextMessage(m)) DispatchToWindow(m);
    });
    ASSERT_TRUE(made.Wait(testsupport::kHangMs));
    // The worker does not read until go: queue in a mixed order.
    ASSERT_TRUE(PostToWindow(window, kMsgUser + 1, 0, 0));
    // SendNotify must return without waiting for the handler: the worker is held at go and reads
    // nothing yet, so a waiting send would get no answer.
    ASSERT_TRUE(SendNotify(window, kMsgUser + 2, 0, 0));
    ASSERT_TRUE(PostToWindow(window, kMsgUser + 3, 0, 0));
    ASSERT_TRUE(SendNotify(window, kMsgUser + 4, 0, 0));
    ASSERT_TRUE(PostToWindow(window, kMsgUser + 9, 0, 0));
    go.Set();
    worker.join();
    // Queued as 1, 2, 3, 4, 9, with 2 and 4 sent and the rest posted. The sent ones are handled
    // first, and each group keeps its own order: 2, 4, then 1, 3, 9.
    EXPECT_EQ(order, (std::vector<uint32_t>{kMsgUser + 2, kMsgUser + 4, kMsgUser + 1, kMsgUser + 3, kMsgUser + 9}));
}

TEST_F(MessageQueue, PeekKeepsOrRemovesAndFilters) {
    const std::string name = RegisterTestClass(DefaultWindowProcedure);
    const WindowHandle parent = MakeWindow(name, 0, Box{0, 0, 50, 50});
    const WindowHandle child = MakeWindow(name, kStyleChild, Box{0, 0, 10, 10}, parent);
    const WindowHandle other = MakeWindow(name, 0, Box{0, 0, 50, 50});
    ASSERT_NE(child, kNoWindow);
    // Four messages for four different targets, the last addressed to the thread and no window.
    // The wParams 11 to 14 let a check tell that the whole message was copied out, not just its
    // number.
    ASSERT_TRUE(PostToWindow(parent, kMsgUser + 1, 11, 0));
    ASSERT_TRUE(PostToWindow(child, kMsgUser + 2, 12, 0));
    ASSERT_TRUE(PostToWindow(other, kMsgUser + 3, 13, 0));
    ASSERT_TRUE(PostToThread(CurrentThreadId(), kMsgUser + 4, 14, 0));

    struct Case {
        const char* what;
        MessageFilter filter;
        uint32_t expected; // 0: nothing
    };
    const Case cases[] = {
        {"no filter: the oldest", {}, kMsgUser + 1},
        {"a window", {other, 0, 0}, kMsgUser + 3},
        {"a window takes its children's messages", {parent, kMsgUser + 2, kMsgUser + 2}, kMsgUser + 2},
        {"a range", {kNoWindow, kMsgUser + 4, kMsgUser + 9}, kMsgUser + 4},
        {"a window filter leaves thread messages out", {parent, kMsgUser + 4, kMsgUser + 4}, 0},
        {"a range matching nothing", {kNoWindow, kMsgUser + 5, kMsgUser + 6}, 0},
    };
    for (const Case& c : cases) {
        Message m;
        // Keeping the message leaves the same four queued for every row, so no row depends on
        // those before it.
        const bool found = PeekNextMessage(m, c.filter, PeekAction::kKeep);
        EXPECT_EQ(found, c.expected != 0) << c.what;
        if (found) {
            EXPECT_EQ(m.message, c.expected) << c.what;
        }
    }

    // Looking without removing twice gives the same message; removing takes
    // them in order.
    Message m;
    ASSERT_TRUE(PeekNextMessage(m, {}, PeekAction::kKeep));
    EXPECT_EQ(m.message, kMsgUser + 1);
    ASSERT_TRUE(PeekNextMessage(m, {}, PeekAction::kKeep));
    EXPECT_EQ(m.message, kMsgUser + 1);
    // A filtered removal takes a message out of the middle: + 3 leaves although + 1 and + 2 are
    // older, and the others stay in their order, which the loop below confirms as 1, 2, 4.
    ASSERT_TRUE(PeekNextMessage(m, {other, 0, 0}, PeekAction::kRemove));
    EXPECT_EQ(m.message, kMsgUser + 3);
    EXPECT_EQ(m.wParam, 13u);
    std::vector<uint32_t> rest;
    while (PeekNextMessage(m, {}, PeekAction::kRemove)) rest.push_back(m.message);
    EXPECT_EQ(rest, (std::vector<uint32_t>{kMsgUser + 1, kMsgUser + 2, kMsgUser + 4}));
    EXPECT_FALSE(PeekNextMessage(m));
    for (WindowHandle w : {child, parent, other}) DestroyWindow(w);
}

TEST_F(MessageQueue, QuitComesAfterPostedMessagesAndEndsTheLoop) {
    ASSERT_TRUE(PostToThread(CurrentThreadId(), kMsgUser + 1, 0, 0));
    // Asked for between the two posts, yet read after both: a quit request waits until the posted
    // messages are used up.
    PostQuit(7);
    ASSERT_TRUE(PostToThread(CurrentThreadId(), kMsgUser + 2, 0, 0));
    Message m;
    ASSERT_TRUE(GetNextMessage(m));
    EXPECT_EQ(m.message, kMsgUser + 1);
    ASSERT_TRUE(GetNextMessage(m));
    EXPECT_EQ(m.message, kMsgUser + 2);
    // GetNextMessage answers false for the quit but still fills in the message, so the exit code 7
    // can be read from wParam.
    EXPECT_FALSE(GetNextMessage(m));
    EXPECT_EQ(m.message, kMsgQuit);
    EXPECT_EQ(m.wParam, 7u);
    EXPECT_FALSE(PeekNextMessage(m)) << "the quit request is used up";

    // A quit passes every filter, also one that names a window.
    const WindowHandle w = MakeWindow(RegisterTestClass(DefaultWindowProcedure), 0, Box{0, 0, 1, 1});
    // A quit can be posted as a message, here with code 4, or requested with PostQuit, below with
    // 5. Nothing queued matches the filter, so if the quit were held back by it, these reads would
    // block.
    ASSERT_TRUE(PostToThread(CurrentThreadId(), kMsgQuit, 4, 0));
    EXPECT_FALSE(GetNextMessage(m, MessageFilter{w, kMsgUser, kMsgUser}));
    EXPECT_EQ(m.wParam, 4u);
    PostQuit(5);
    EXPECT_FALSE(GetNextMessage(m, MessageFilter{w, kMsgUser, kMsgUser}));
    EXPECT_EQ(m.wParam, 5u);
    DestroyWindow(w);
}

TEST_F(MessageQueue, PostFromAnotherThreadWakesABlockedReader) {
    // A plain thread waits on its queue, the UI thread (this one) inside Qt's
    // event loop; a post from the other thread wakes each.
    EnsureMessageQueue();
    const uint32_t ui = CurrentThreadId();
    std::atomic<uint32_t> workerId{0};
    std::atomic<uint32_t> workerGot{0};
    Event workerReady(EventReset::kManual);
    std::thread worker([&] {
        // The queue must exist before workerReady is set, because the main thread posts to this id
        // right after the wait. The id is stored first for the same reason.
        EnsureMessageQueue();
        workerId = CurrentThreadId();
        workerReady.Set();
        Message m;
        GetNextMessage(m);
        workerGot = m.message;
        PostToThread(ui, kMsgUser + 7, 0, 0);
    });
    ASSERT_TRUE(workerReady.Wait(testsupport::kHangMs));
    // Starts a chain: + 5 wakes the worker, which then posts + 7 back, and that wakes the read
    // below.
    ASSERT_TRUE(PostToThread(workerId, kMsgUser + 5, 0, 0));
    Message m;
    ASSERT_TRUE(GetNextMessage(m));
    EXPECT_EQ(m.message, kMsgUser + 7);
    EXPECT_EQ(m.window, kNoWindow);
    worker.join();
    EXPECT_EQ(workerGot, kMsgUser + 5);
}

TEST_F(MessageQueue, TimersArriveOnTheOwnerThreadAndCoalesce) {
    std::atomic<int> ticks{0};
    std::atomic<bool> wrongThread{false};
    std::atomic<uint32_t> ownerId{0};
    const std::string name = RegisterTestClass([&](WindowHandle w, uint32_t msg, WParam wp, LParam lp) {
        if (msg == kMsgTimer) {
            if (CurrentThreadId() != ownerId || wp != 5) wrongThread = true;
            // The handler runs on the worker, so this PostQuit ends the worker's loop. That is why
            // the test can simply join it without calling Quit.
            if (++ticks == 3) {
                StopWindowTimer(w, 5);
                PostQuit(0);
            }
            return LResult{0};
        }
        return DefaultWindowProcedure(w, msg, wp, lp);
    });
    LoopThread worker([&] {
        ownerId = CurrentThreadId();
        const WindowHandle w = MakeWindow(name, 0, Box{0, 0, 1, 1});
        EXPECT_EQ(StartWindowTimer(w, 5, 10), 5u);
    });
    worker.Join();
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(wrongThread);

    // A timer left unread for several periods yields one message, not one per
    // period; reading it restarts the period.
    const WindowHandle w = MakeWindow(name, 0, Box{0, 0, 1, 1});
    // The class's procedure would flag id 9 as wrong, but these timer messages are only peeked and
    // not dispatched, so they do not reach it.
    ASSERT_EQ(StartWindowTimer(w, 9, 100), 9u);
    WaitForMessage(); // the first period has passed
    Event never(EventReset::kManual);
    // Nobody sets this event; the wait just runs out. With a period of 100, 350 covers three more
    // periods while the queue is not read.
    never.Wait(350); // let more than three further periods pass unread
    Message m;
    ASSERT_TRUE(PeekNextMessage(m, {w, kMsgTimer, kMsgTimer}, PeekAction::kRemove));
    EXPECT_EQ(m.wParam, 9u);
    // Reading the first message restarted the period of 100, so an immediate second look must find
    // nothing. A queue that stored one message per period would still have some here.
    EXPECT_FALSE(PeekNextMessage(m, {w, kMsgTimer, kMsgTimer}, PeekAction::kRemove));
    EXPECT_TRUE(StopWindowTimer(w, 9));
    EXPECT_FALSE(StopWindowTimer(w, 9));
    DestroyWindow(w);
}

TEST_F(MessageQueue, ReplyToSenderReleasesTheSenderEarly) {
    Event senderReleased(EventReset::kManual);
    std::atomic<bool> handlerSawRelease{false};
    const std::string name = RegisterTestClass([&](WindowHandle w, uint32_t msg, WParam wp, LParam lp) {
        if (msg == kMsgUser) {
            // The first reply fixes the sender's answer at 5 and lets it go on; the second is
            // refused. The wait that follows succeeds only if the sender really was released, as
            // the event is set after its send returns.
            EXPECT_TRUE(ReplyToSender(5));
            EXPECT_FALSE(ReplyToSender(6)) << "only one answer";
            // The sender goes on while this handler still runs.
            handlerSawRelease = senderReleased.Wait(testsupport::kHangMs);
            // This value reaches nobody, since the sender already has its 5.
            return LResult{99};
        }
        return DefaultWindowProcedure(w, msg, wp, lp);
    });
    std::atomic<WindowHandle> window{kNoWindow};
    LoopThread worker([&] { window = MakeWindow(name, 0, Box{0, 0, 1, 1}); });
    EXPECT_EQ(SendToWindow(window, kMsgUser, 0, 0), 5);
    senderReleased.Set();
    EXPECT_FALSE(ReplyToSender(1)) << "nothing sent to this thread is being handled";
    worker.Quit();
    // The handler may still be running when the send returns, so its flag is read only after the
    // worker has ended.
    worker.Join();
    EXPECT_TRUE(handlerSawRelease);
}

TEST_F(MessageQueue, DispatchCallsOnlyThisThreadsWindows) {
    std::atomic<int> calls{0};
    const std::string name = RegisterTestClass([&](WindowHandle w, uint32_t msg, WParam wp, LParam lp) {
        if (msg == kMsgUser) {
            ++calls;
            return LResult{7};
        }
        return DefaultWindowProcedure(w, msg, wp, lp);
    });
    const WindowHandle mine = MakeWindow(name, 0, Box{0, 0, 1, 1});
    std::atomic<WindowHandle> theirs{kNoWindow};
    LoopThread worker([&] { theirs = MakeWindow(name, 0, Box{0, 0, 1, 1}); });
    // Only the first of these three dispatches runs the procedure and returns its 7. The other
    // thread's window and kNoWindow both give 0, and the count of 1 shows the procedure was not
    // entered for them.
    EXPECT_EQ(DispatchToWindow(Message{mine, kMsgUser, 0, 0, 0, {}}), 7);
    EXPECT_EQ(DispatchToWindow(Message{theirs, kMsgUser, 0, 0, 0, {}}), 0);
    EXPECT_EQ(DispatchToWindow(Message{kNoWindow, kMsgUser, 0, 0, 0, {}}), 0);
    EXPECT_EQ(calls, 1);
    worker.Quit();
    worker.Join();
    EXPECT_FALSE(WindowExists(theirs)) << "a thread's windows end with it";
    // The handle and the thread id now name things that are gone. Sending gives 0 and posting
    // gives false, rather than blocking on a thread that no longer reads.
    EXPECT_EQ(SendToWindow(theirs, kMsgUser, 0, 0), 0);
    EXPECT_FALSE(PostToWindow(theirs, kMsgUser, 0, 0));
    EXPECT_FALSE(PostToThread(worker.Id(), kMsgUser, 0, 0));
    DestroyWindow(mine);
}

TEST_F(MessageQueue, RegisteredMessagesAndAtoms) {
    const uint32_t a = RegisterMessage("KorvadFolivant::InitializeTwain");
    EXPECT_GE(a, kMsgRegisteredFirst);
    EXPECT_LE(a, kMsgRegisteredLast);
    EXPECT_EQ(RegisterMessage("korvadfolivant::initializetwain"), a) << "names compare without case";
    const uint32_t b = RegisterMessage("KorvadFolivant::DestroyTwain");
    EXPECT_NE(b, a);
    EXPECT_EQ(RegisterMessage(""), 0u);

    const uint16_t atom = AddAtom("Lathmoor APFW");
    ASSERT_NE(atom, 0);
    // Adding the name again, in another case, gives the same atom and counts a second use. It
    // therefore takes two deletes before the name is no longer found, and a third one fails.
    EXPECT_EQ(AddAtom("LATHMOOR apfw"), atom);
    EXPECT_EQ(FindAtom("Lathmoor APFW"), atom);
    EXPECT_TRUE(DeleteAtom(atom));
    EXPECT_EQ(FindAtom("Lathmoor APFW"), atom) << "one use is left";
    EXPECT_TRUE(DeleteAtom(atom));
    EXPECT_EQ(FindAtom("Lathmoor APFW"), 0);
    EXPECT_FALSE(DeleteAtom(atom));

    // A registered message name stays however its atom uses come and go.
    EXPECT_EQ(AddAtom("KorvadFolivant::DestroyTwain"), b);
    // Message names and atoms share their numbers: adding this name as an atom gave b, which
    // therefore fits in 16 bits. The delete succeeds, but the registration keeps the name.
    EXPECT_TRUE(DeleteAtom(static_cast<uint16_t>(b)));
    EXPECT_EQ(FindAtom("KorvadFolivant::DestroyTwain"), b);
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
