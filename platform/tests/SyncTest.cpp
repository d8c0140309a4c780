/*
 * Pins down how events, semaphores and recursive locks behave when waited on. Most checks poll
 * with Wait(0), which takes what is there without blocking and so needs no second thread.
 */
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(Event, AutoResetLetsOneWaitThrough) {
    plat::Event ev(plat::EventReset::kAuto);
    EXPECT_FALSE(ev.Wait(0));
    ev.Set();
    EXPECT_TRUE(ev.Wait(0));
    EXPECT_FALSE(ev.Wait(0)) << "an auto-reset event falls back after one wait";
}

TEST(Event, ManualResetStaysSignalledUntilReset) {
    plat::Event ev(plat::EventReset::kManual, true);
    EXPECT_TRUE(ev.Wait(0));
    EXPECT_TRUE(ev.Wait(0));
    ev.Reset();
    EXPECT_FALSE(ev.Wait(0));
}

TEST(Event, WakesWaiterOnAnotherThread) {
    plat::Event ready(plat::EventReset::kAuto);
    plat::Event done(plat::EventReset::kAuto);
    std::thread t([&] {
        ready.Wait();
        done.Set();
    });
    // Works in either order: if Set comes before the thread waits, the event stays signalled until
    // that wait.
    ready.Set();
    EXPECT_TRUE(done.Wait(10000));
    t.join();
}

TEST(Semaphore, CountsAndRefusesReleaseBeyondMaximum) {
    plat::Semaphore sem(1, 2);
    EXPECT_TRUE(sem.Wait(0));
    EXPECT_FALSE(sem.Wait(0));
    int32_t previous = -1;
    EXPECT_TRUE(sem.Release(2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(sem.Release(1)) << "the count may not pass the maximum";
    // Exactly two waits succeed, so the refused release added nothing.
    EXPECT_TRUE(sem.Wait(0));
    EXPECT_TRUE(sem.Wait(0));
    EXPECT_FALSE(sem.Wait(0));
}

TEST(RecursiveLock, SameThreadMayEnterTwice) {
    plat::RecursiveLock lock;
    lock.Lock();
    EXPECT_TRUE(lock.TryLock());
    lock.Unlock();
    lock.Unlock();
    bool tookIt = false;
    std::thread t([&] {
        // Tried from another thread because the owner could re-enter anyway; it succeeds only if
        // both Unlocks counted.
        tookIt = lock.TryLock();
        if (tookIt) lock.Unlock();
    });
    t.join();
    EXPECT_TRUE(tookIt);
}

} // namespace
