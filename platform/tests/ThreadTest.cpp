/*
 * Follows threads through creation, suspension, resuming, joining, closing and moving, then checks
 * thread ids, per-thread slots and the millisecond clock. Order between threads is forced with
 * events rather than sleeps: a body signals that it has arrived or waits until it is let go. Most
 * bodies capture locals of the test by reference, so those tests join the thread before the locals
 * go away. The clock tests swap in a fake time source and must take it out again.
 */
#include "platform/Thread.h"

#include "platform/Clock.h"
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

// Only turns a hang into a failure; nothing waits for it to pass.
constexpr uint32_t kHang = 10000;

TEST(Thread, SuspendedBodyRunsOnlyAfterResume) {
    plat::Event ran(plat::EventReset::kManual);
    std::atomic<bool> resumed{false};
    std::atomic<bool> sawResumed{false};
    plat::Thread thread;
    ASSERT_TRUE(thread.Create(
        [&] {
            // Records whether Resume had been announced when the body ran; a body that started too
            // early would store false.
            sawResumed = resumed.load();
            ran.Set();
        },
        plat::ThreadStart::kSuspended));
    EXPECT_EQ(thread.Status(), plat::ThreadStatus::kSuspended);

    // A thread started at the same time runs to its end; the suspended one
    // has had as much chance to run and still has not.
    plat::Event otherRan(plat::EventReset::kManual);
    plat::Thread other;
    ASSERT_TRUE(other.Create([&] { otherRan.Set(); }, plat::ThreadStart::kRunning));
    ASSERT_TRUE(otherRan.Wait(kHang));
    EXPECT_TRUE(other.Join());
    EXPECT_FALSE(ran.Wait(0));
    EXPECT_EQ(thread.Status(), plat::ThreadStatus::kSuspended);

    // Set before Resume, not after, since the body may run before Resume returns.
    resumed = true;
    EXPECT_TRUE(thread.Resume());
    ASSERT_TRUE(ran.Wait(kHang));
    EXPECT_TRUE(thread.Join());
    EXPECT_TRUE(sawResumed) << "the body ran before Resume";
}

TEST(Thread, StatusFollowsTheLifecycle) {
    plat::Event entered(plat::EventReset::kManual);
    plat::Event go(plat::EventReset::kManual);
    plat::Thread thread;
    EXPECT_EQ(thread.Status(), plat::ThreadStatus::kNone);
    ASSERT_TRUE(thread.Create(
        [&] {
            entered.Set();
            // Holds the body here so that the status can be read as running without racing against
            // its end.
            go.Wait(kHang);
        },
        plat::ThreadStart::kSuspended));
    EXPECT_EQ(thread.Status(), plat::ThreadStatus::kSuspended);
    EXPECT_TRUE(thread.Resume());
    EXPECT_FALSE(thread.Resume()) << "a second Resume has no effect";
    ASSERT_TRUE(entered.Wait(kHang));
    EXPECT_EQ(thread.Status(), plat::ThreadStatus::kRunning);
    go.Set();
    EXPECT_TRUE(thread.Join());
    EXPECT_EQ(thread.Status(), plat::ThreadStatus::kEnded);
    EXPECT_TRUE(thread.Join()) << "joining an ended thread returns at once";
    EXPECT_EQ(thread.Status(), plat::ThreadStatus::kEnded);
    thread.Close();
    EXPECT_EQ(thread.Status(), plat::ThreadStatus::kNone);
    // Closing clears the id along with the status, leaving the object as if no thread had been
    // created.
    EXPECT_EQ(thread.Id(), 0u);
}

TEST(Thread, StartsRunningAtOnceWhenAsked) {
    plat::Event ran(plat::EventReset::kManual);
    plat::Thread thread;
    ASSERT_TRUE(thread.Create([&] { ran.Set(); }, plat::ThreadStart::kRunning));
    // The body may already have ended by now, so the status can be running or ended; only
    // suspended is ruled out.
    EXPECT_NE(thread.Status(), plat::ThreadStatus::kSuspended);
    EXPECT_TRUE(ran.Wait(kHang));
    EXPECT_TRUE(thread.Join());
    EXPECT_FALSE(thread.Resume());
}

TEST(Thread, JoinReturnsAtOnceWhenItCouldNeverEnd) {
    plat::Thread none;
    EXPECT_FALSE(none.Join());
    EXPECT_FALSE(none.Resume());

    plat::Thread suspended;
    ASSERT_TRUE(suspended.Create([] {}, plat::ThreadStart::kSuspended));
    EXPECT_FALSE(suspended.Join()) << "a thread never resumed never ends";

    // A thread joining itself would wait for ever.
    plat::Event go(plat::EventReset::kManual);
    std::atomic<int> selfJoin{-1};
    plat::Thread self;
    ASSERT_TRUE(self.Create(
        [&] {
            // Keeps the body from touching self until Create has returned in the main thread.
            go.Wait(kHang);
            selfJoin = self.Join() ? 1 : 0;
        },
        plat::ThreadStart::kRunning));
    go.Set();
    EXPECT_TRUE(self.Join());
    // The value starts at -1, so 0 shows both that the body ran and that its Join was refused. The
    // outer Join has returned by now, so the result is final.
    EXPECT_EQ(selfJoin.load(), 0);
}

TEST(Thread, ClosingANeverResumedThreadDropsItsBodyUnrun) {
    struct Probe {
        std::atomic<bool>* destroyed;
        ~Probe() { *destroyed = true; }
    };
    std::atomic<bool> ran{false};
    std::atomic<bool> destroyed{false};
    {
        auto probe = std::make_shared<Probe>(Probe{&destroyed});
        plat::Thread thread;
        ASSERT_TRUE(thread.Create([&ran, probe] { ran = true; }, plat::ThreadStart::kSuspended));
        probe.reset();
        thread.Close();
        EXPECT_EQ(thread.Status(), plat::ThreadStatus::kNone);
    }
    EXPECT_FALSE(ran);
    EXPECT_TRUE(destroyed) << "Close reaps the released thread and its captures";
}

TEST(Thread, ClosingARunningThreadNeitherStopsNorWaits) {
    // The detached body may still be inside Set when the test ends, so it
    // shares ownership of the events.
    auto go = std::make_shared<plat::Event>(plat::EventReset::kManual);
    auto done = std::make_shared<plat::Event>(plat::EventReset::kManual);
    {
        plat::Thread thread;
        ASSERT_TRUE(thread.Create(
            [go, done] {
                go->Wait(kHang);
                done->Set();
            },
            plat::ThreadStart::kRunning));
        thread.Close(); // returns although the body is blocked on `go`
    }
    // The body is still blocked on go, so an unsignalled done shows that Close returned without
    // waiting for it.
    EXPECT_FALSE(done->Wait(0));
    go->Set();
    EXPECT_TRUE(done->Wait(kHang)) << "the detached body carries on";
}

TEST(Thread, MoveAssignmentClosesTheOldThread) {
    std::atomic<bool> oldRan{false};
    plat::Event newRan(plat::EventReset::kManual);
    plat::Thread a;
    ASSERT_TRUE(a.Create([&] { oldRan = true; }, plat::ThreadStart::kSuspended));
    plat::Thread b;
    ASSERT_TRUE(b.Create([&] { newRan.Set(); }, plat::ThreadStart::kSuspended));
    const uint32_t bId = b.Id();
    // The suspended thread that the target held is closed and its body is dropped. The source is
    // left empty, and the id travels with the thread.
    a = std::move(b);
    EXPECT_EQ(a.Id(), bId);
    EXPECT_EQ(b.Status(), plat::ThreadStatus::kNone);
    EXPECT_TRUE(a.Resume());
    EXPECT_TRUE(newRan.Wait(kHang));
    EXPECT_TRUE(a.Join());
    // Read after the Join, when the moved thread has finished; the replaced body must not have
    // been started by the Resume above.
    EXPECT_FALSE(oldRan);
}

TEST(Thread, IdsAreNonzeroStableAndDistinct) {
    const uint32_t mainId = plat::CurrentThreadId();
    EXPECT_NE(mainId, 0u);
    EXPECT_EQ(plat::CurrentThreadId(), mainId);

    constexpr int kThreads = 8;
    std::vector<plat::Thread> threads(kThreads);
    std::vector<uint32_t> seen(kThreads, 0);
    // Filled with 1 while seen is filled with 0, so a body that never ran cannot pass as two equal
    // readings.
    std::vector<uint32_t> seenAgain(kThreads, 1);
    std::set<uint32_t> ids{mainId};
    for (int i = 0; i < kThreads; ++i) {
        // Each body writes only its own elements, and the vectors are sized beforehand and never
        // grow, so the threads need no lock between them.
        ASSERT_TRUE(threads[i].Create(
            [&seen, &seenAgain, i] {
                seen[i] = plat::CurrentThreadId();
                seenAgain[i] = plat::CurrentThreadId();
            },
            plat::ThreadStart::kSuspended));
        EXPECT_NE(threads[i].Id(), 0u) << "the id is known before the thread runs";
        ids.insert(threads[i].Id());
    }
    for (auto& t : threads) t.Resume();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_TRUE(threads[i].Join());
        // Safe to read only after the Join above. The id seen inside the body must match the one
        // handed out before the thread ran.
        EXPECT_EQ(seen[i], threads[i].Id());
        EXPECT_EQ(seenAgain[i], seen[i]);
    }
    // Eight threads plus the main one make nine; a repeated id would leave the set smaller.
    EXPECT_EQ(ids.size(), static_cast<size_t>(kThreads + 1));

    // Threads not made through plat::Thread get an id of the same series.
    uint32_t foreign = 0;
    std::thread t([&] { foreign = plat::CurrentThreadId(); });
    t.join();
    EXPECT_NE(foreign, 0u);
    EXPECT_EQ(ids.count(foreign), 0u);
}

TEST(ThreadSlot, HoldsOneValuePerThread) {
    const int32_t index = plat::ThreadSlotAlloc();
    ASSERT_GE(index, 0);
    int mine = 0;
    int theirs = 0;
    EXPECT_EQ(plat::ThreadSlotGet(index), nullptr);
    EXPECT_TRUE(plat::ThreadSlotSet(index, &mine));

    // Starts as something other than null, so a null afterwards proves that the thread really read
    // an empty slot.
    void* initial = &mine;
    void* after = nullptr;
    plat::Thread thread;
    ASSERT_TRUE(thread.Create(
        [&] {
            initial = plat::ThreadSlotGet(index);
            plat::ThreadSlotSet(index, &theirs);
            after = plat::ThreadSlotGet(index);
        },
        plat::ThreadStart::kRunning));
    EXPECT_TRUE(thread.Join());
    EXPECT_EQ(initial, nullptr) << "a new thread starts with an empty slot";
    EXPECT_EQ(after, &theirs);
    // The other thread stored its own pointer under the same index, yet this thread's value is
    // unchanged.
    EXPECT_EQ(plat::ThreadSlotGet(index), &mine);
    EXPECT_TRUE(plat::ThreadSlotFree(index));
}

TEST(ThreadSlot, ReallocatedSlotStartsEmpty) {
    int value = 0;
    const int32_t first = plat::ThreadSlotAlloc();
    ASSERT_GE(first, 0);
    ASSERT_TRUE(plat::ThreadSlotSet(first, &value));
    ASSERT_TRUE(plat::ThreadSlotFree(first));
    const int32_t second = plat::ThreadSlotAlloc(); // usually the same index
    ASSERT_GE(second, 0);
    // If the index is reused, the pointer stored before the free must not show through.
    EXPECT_EQ(plat::ThreadSlotGet(second), nullptr);
    EXPECT_TRUE(plat::ThreadSlotFree(second));
}

TEST(ThreadSlot, InvalidIndexesAreRefused) {
    int value = 0;
    for (int32_t index : {-1, -7}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(plat::ThreadSlotGet(index), nullptr);
        EXPECT_FALSE(plat::ThreadSlotSet(index, &value));
        EXPECT_FALSE(plat::ThreadSlotFree(index));
    }
    const int32_t freed = plat::ThreadSlotAlloc();
    ASSERT_GE(freed, 0);
    ASSERT_TRUE(plat::ThreadSlotFree(freed));
    // A freed index counts as invalid until it is allocated again, so both a second free and a
    // store are refused.
    EXPECT_FALSE(plat::ThreadSlotFree(freed)) << "a slot is freed once";
    EXPECT_FALSE(plat::ThreadSlotSet(freed, &value));
}

// -- Clock --

std::atomic<uint32_t> gFakeNow{0};
// The clock takes a plain function, which cannot capture anything, so the fake time lives in a
// global.
uint32_t FakeNow() { return gFakeNow.load(); }

TEST(Clock, SleepAdvancesTheMonotonicClock) {
    const uint32_t before = plat::Milliseconds();
    plat::Sleep(20);
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 gives 32.
    const uint32_t elapsed = plat::Milliseconds() - before;
    EXPECT_GE(elapsed, 20u);
    // A generous limit for slow machines that still catches a clock running backwards, since the
    // difference would then wrap to a huge number.
    EXPECT_LT(elapsed, 60000u);
}

TEST(Clock, TestSourceReplacesTheClockUntilCleared) {
    plat::SetMillisecondSourceForTesting(FakeNow);
    gFakeNow = 0xFFFFFFFFu;
    EXPECT_EQ(plat::Milliseconds(), 0xFFFFFFFFu);
    // Going from the largest value down to 5 shows that the source's values are passed on as they
    // are, with no attempt to keep them rising.
    gFakeNow = 5;
    EXPECT_EQ(plat::Milliseconds(), 5u);
    // Without this, later code in the same process would go on reading the frozen fake time.
    plat::SetMillisecondSourceForTesting(nullptr);
    const uint32_t a = plat::Milliseconds();
    plat::Sleep(2);
    EXPECT_GE(plat::Milliseconds() - a, 2u) << "the monotonic clock is back";
}

} // namespace
