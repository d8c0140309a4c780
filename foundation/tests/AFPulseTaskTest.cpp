#include "foundation/AFPulseTask.h"

#include "foundation/ALThread.h"
#include "platform/Clock.h"
#include "platform/Sync.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Only turns a hang into a failure; nothing waits for it to pass.
constexpr uint32_t kHang = 10000;
constexpr int32_t kNever = AFPulseTask::kNever;
constexpr int32_t kStart = 1000;

// -- The hand-driven clock --------------------------------------------------
//
// The engine clock fixes its base at its first reading, which may have been
// taken before this file installs its source; the engine time at raw reading
// 0 is measured once, and every engine time is set relative to it.

std::atomic<uint32_t> gRaw{0};
int32_t gEngineAtRawZero = 0;
uint32_t gTestThread = 0;
// While set, each clock reading made on a thread other than the test's
// releases one unit, so that the test can follow the worker's steps.
std::atomic<plat::Semaphore*> gWorkerReadings{nullptr};

uint32_t FakeMilliseconds() {
    if (plat::Semaphore* readings = gWorkerReadings.load()) {
        if (plat::CurrentThreadId() != gTestThread) readings->Release();
    }
    return gRaw.load();
}

void InstallFakeClock() {
    static const bool sInstalled = [] {
        gTestThread = plat::CurrentThreadId();
        plat::SetMillisecondSourceForTesting(FakeMilliseconds);
        gEngineAtRawZero = ALMilliseconds();
        return true;
    }();
    (void)sInstalled;
}

void SetNow(int32_t engineTime) {
    gRaw = static_cast<uint32_t>(engineTime) - static_cast<uint32_t>(gEngineAtRawZero);
}

void Advance(int32_t milliseconds) { gRaw += static_cast<uint32_t>(milliseconds); }

// -- Tasks ------------------------------------------------------------------

// Returns a fixed period, counts its runs (begun and finished), may append its
// name to a log and may do something more in between (set before it is added).
class ProbeTask : public AFPulseTask {
public:
    explicit ProbeTask(int32_t period, char name = '?', std::string* log = nullptr)
        : fPeriod(period), fName(name), fLog(log) {}

    int32_t Pulse() override {
        fRuns.fetch_add(1);
        if (fLog) fLog->push_back(fName);
        fPulsed.Release();
        if (fDuring) fDuring();
        fFinished.fetch_add(1);
        return fPeriod;
    }

    // Waits until at least `runs` Pulses have begun.
    bool AwaitRuns(int32_t runs) {
        while (fRuns.load() < runs) {
            if (!fPulsed.Wait(kHang)) return false;
        }
        return true;
    }
    int32_t Runs() const { return fRuns.load(); }
    int32_t Finished() const { return fFinished.load(); }

    std::function<void()> fDuring;

private:
    const int32_t fPeriod;
    const char fName;
    std::string* fLog;
    std::atomic<int32_t> fRuns{0};
    std::atomic<int32_t> fFinished{0};
    plat::Semaphore fPulsed{0, INT32_MAX};
};

// Added first to a running manager, it holds the worker at the start of every
// round until the test lets it pass, so that the test steps the worker round
// by round and looks at the others while it is held.
class GateTask : public AFPulseTask {
public:
    int32_t Pulse() override {
        fEntered.Release();
        if (!fOpen.load()) fGo.Wait(kHang);
        return 0;
    }

    bool AwaitRound() { return fEntered.Wait(kHang); }
    void Pass() { fGo.Release(); }
    void OpenForGood() {
        fOpen = true;
        fGo.Release();
    }

private:
    std::atomic<bool> fOpen{false};
    plat::Semaphore fEntered{0, INT32_MAX};
    plat::Semaphore fGo{0, INT32_MAX};
};

class AFPulseTaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallFakeClock();
        SetNow(kStart);
    }
    void TearDown() override { gWorkerReadings = nullptr; }
};

// Runs one round by hand at the given time and returns what it pulsed.
std::string RoundAt(AFPulseTaskManager& manager, std::string& log, int32_t now) {
    SetNow(now);
    log.clear();
    manager.RunDueTasks();
    return log;
}

// -- Rounds, run by hand ------------------------------------------------------

TEST_F(AFPulseTaskManagerTest, RunsDueTasksInListOrderAndReschedulesThemByTheirPeriod) {
    std::string log;
    ProbeTask every(0, 'a', &log);
    ProbeTask hundred(100, 'b', &log);
    ProbeTask once(kNever, 'c', &log);
    AFPulseTaskManager manager;
    manager.Add(&every);
    manager.Add(&hundred);
    manager.Add(&once);
    EXPECT_EQ(every.Manager(), &manager);

    EXPECT_EQ(RoundAt(manager, log, kStart), "abc") << "added tasks are due at once";
    EXPECT_EQ(RoundAt(manager, log, kStart), "a") << "period 0: again in the next round";
    EXPECT_EQ(RoundAt(manager, log, kStart + 99), "a");
    EXPECT_EQ(RoundAt(manager, log, kStart + 100), "ab");
    EXPECT_EQ(RoundAt(manager, log, kStart + 250), "ab") << "a late round runs it once";
    EXPECT_EQ(RoundAt(manager, log, kStart + 349), "a") << "the period counts from the round that ran it";
    EXPECT_EQ(RoundAt(manager, log, kStart + 1000), "ab") << "kNever: not again by itself";

    once.ScheduleIn(50);
    EXPECT_EQ(RoundAt(manager, log, kStart + 1049), "a");
    EXPECT_EQ(RoundAt(manager, log, kStart + 1050), "ac");
    EXPECT_EQ(RoundAt(manager, log, kStart + 5000), "ab");
    EXPECT_EQ(once.Runs(), 2);
}

TEST_F(AFPulseTaskManagerTest, EarliestDueTimeIsTheSoonestOnTheWrappingClock) {
    struct Case {
        const char* what;
        int32_t now;
        std::vector<int32_t> scheduleIn; // one task each
        int32_t expected;
    };
    const Case cases[] = {
        {"no task", kStart, {}, kNever},
        {"only tasks that wait for ScheduleIn", kStart, {kNever, kNever}, kNever},
        {"the soonest of several", kStart, {300, kNever, 200, 250}, kStart + 200},
        {"overdue tasks come first", kStart, {-5, 0, 40}, kStart - 5},
        {"across the wrap point", INT32_MAX - 10, {20, 5}, INT32_MAX - 5},
        {"both past the wrap point", INT32_MAX - 10, {30, 20}, INT32_MIN + 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetNow(c.now);
        AFPulseTaskManager manager;
        std::vector<std::unique_ptr<ProbeTask>> tasks;
        for (int32_t in : c.scheduleIn) {
            tasks.push_back(std::make_unique<ProbeTask>(kNever));
            manager.Add(tasks.back().get());
            tasks.back()->ScheduleIn(in);
        }
        EXPECT_EQ(manager.EarliestDueTime(), c.expected);
        for (auto& task : tasks) manager.Remove(task.get());
    }
}

// The engine clock wraps from INT32_MAX to INT32_MIN after about 24.8 days;
// plain comparisons of due times would stall every task there.
TEST_F(AFPulseTaskManagerTest, DueTimesFollowTheWrappingClock) {
    std::string log;
    ProbeTask hundred(100, 'p', &log);
    AFPulseTaskManager manager;

    SetNow(INT32_MAX - 50);
    manager.Add(&hundred);
    EXPECT_EQ(RoundAt(manager, log, INT32_MAX - 50), "p");
    EXPECT_EQ(manager.EarliestDueTime(), INT32_MIN + 49);
    EXPECT_EQ(RoundAt(manager, log, INT32_MAX - 1), "") << "due after the wrap, not before it";
    EXPECT_EQ(RoundAt(manager, log, INT32_MIN + 48), "");
    EXPECT_EQ(RoundAt(manager, log, INT32_MIN + 49), "p");

    ProbeTask added(kNever, 'q', &log);
    manager.Add(&added);
    EXPECT_EQ(RoundAt(manager, log, INT32_MIN + 49), "q") << "added while the clock reads negative: due at once";

    // A period that ends exactly on the value meaning "never" still ends.
    ProbeTask landing(100, 'r', &log);
    manager.Remove(&hundred);
    SetNow(INT32_MAX - 100);
    manager.Add(&landing);
    EXPECT_EQ(RoundAt(manager, log, INT32_MAX - 100), "r");
    EXPECT_NE(manager.EarliestDueTime(), kNever);
    EXPECT_EQ(RoundAt(manager, log, INT32_MAX), "");
    EXPECT_EQ(RoundAt(manager, log, INT32_MIN), "r");
}

TEST_F(AFPulseTaskManagerTest, ChangesMadeByAPulseTakeEffectInTheSameRound) {
    std::string log;
    AFPulseTaskManager manager;
    ProbeTask selfFirst(0, 's', &log); // removes itself; it is the first task
    ProbeTask adder(0, 'a', &log);     // adds d and removes b, the first time
    ProbeTask removed(0, 'b', &log);
    ProbeTask selfLater(0, 'e', &log); // removes itself further on
    ProbeTask follower(0, 'f', &log);
    ProbeTask appended(0, 'd', &log);
    selfFirst.fDuring = [&] { manager.Remove(&selfFirst); };
    selfLater.fDuring = [&] { manager.Remove(&selfLater); };
    bool added = false;
    adder.fDuring = [&] {
        if (added) return;
        added = true;
        manager.Add(&appended);
        manager.Remove(&removed);
    };
    for (ProbeTask* task : {&selfFirst, &adder, &removed, &selfLater, &follower}) manager.Add(task);

    EXPECT_EQ(RoundAt(manager, log, kStart), "saefd");
    EXPECT_EQ(RoundAt(manager, log, kStart), "afd");
    EXPECT_EQ(selfFirst.Manager(), nullptr);
    EXPECT_EQ(selfLater.Manager(), nullptr);
    EXPECT_EQ(removed.Manager(), nullptr);
    EXPECT_EQ(appended.Manager(), &manager);
}

// The worker may overwrite the due time that ScheduleIn writes while the task
// runs; the earlier request wins, so a task that said "never" can still be
// woken by a ScheduleIn that raced with its Pulse.
TEST_F(AFPulseTaskManagerTest, ScheduleInDuringThePulseIsNotLost) {
    struct Case {
        int32_t returned;
        int32_t scheduledDuring;
        int32_t expectedIn;
    };
    const Case cases[] = {
        {kNever, 0, 0}, {kNever, 30, 30}, {10, 500, 10}, {500, 10, 10}, {20, kNever, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "returned " << c.returned << ", scheduled " << c.scheduledDuring);
        SetNow(kStart);
        std::string log;
        ProbeTask task(c.returned, 't', &log);
        bool scheduled = false;
        task.fDuring = [&] {
            if (scheduled) return;
            scheduled = true;
            task.ScheduleIn(c.scheduledDuring);
        };
        AFPulseTaskManager manager;
        manager.Add(&task);
        EXPECT_EQ(RoundAt(manager, log, kStart), "t");
        EXPECT_EQ(manager.EarliestDueTime(), kStart + c.expectedIn);
        EXPECT_EQ(RoundAt(manager, log, kStart + c.expectedIn), "t");
        manager.Remove(&task);
    }
}

TEST_F(AFPulseTaskManagerTest, RemovedTaskIsInNoManagerAndNeverRunsAgain) {
    std::string log;
    ProbeTask kept(0, 'k', &log);
    ProbeTask gone(0, 'g', &log);
    ProbeTask stranger(0, 'x', &log);
    AFPulseTaskManager manager;
    manager.Add(&kept);
    manager.Add(&gone);
    EXPECT_EQ(RoundAt(manager, log, kStart), "kg");

    manager.Remove(&gone);
    EXPECT_EQ(gone.Manager(), nullptr);
    gone.ScheduleIn(0); // in no manager: only its due time changes
    EXPECT_EQ(RoundAt(manager, log, kStart + 1), "k");

    manager.Remove(&stranger); // never added: the list stays as it is
    EXPECT_EQ(stranger.Manager(), nullptr);
    EXPECT_EQ(RoundAt(manager, log, kStart + 2), "k");

    manager.Remove(&kept);
    EXPECT_EQ(manager.EarliestDueTime(), kNever);
    EXPECT_EQ(RoundAt(manager, log, kStart + 3), "");
}

// -- The worker thread --------------------------------------------------------

TEST_F(AFPulseTaskManagerTest, SleepingWorkerWakesForAddAndScheduleIn) {
    plat::Semaphore readings(0, INT32_MAX);
    gWorkerReadings = &readings;
    ProbeTask task(kNever);
    AFPulseTaskManager manager;
    manager.Start();
    EXPECT_TRUE(manager.IsRunning());

    // The worker reads the clock as each round starts and once more, after
    // looking at the due times, to compute its wait. After these two readings
    // it has found nothing due ever and sleeps without time-out: only a
    // signal can bring it back.
    ASSERT_TRUE(readings.Wait(kHang));
    ASSERT_TRUE(readings.Wait(kHang));
    manager.Add(&task);
    ASSERT_TRUE(task.AwaitRuns(1)) << "Add wakes the sleeping worker";

    ASSERT_TRUE(readings.Wait(kHang));
    ASSERT_TRUE(readings.Wait(kHang));
    EXPECT_EQ(task.Runs(), 1) << "kNever: the worker sleeps again without running it";
    task.ScheduleIn(0);
    ASSERT_TRUE(task.AwaitRuns(2)) << "ScheduleIn wakes the sleeping worker";

    manager.Stop();
    gWorkerReadings = nullptr;
    EXPECT_FALSE(manager.IsRunning());
    EXPECT_EQ(task.Runs(), 2);
}

TEST_F(AFPulseTaskManagerTest, WorkerWakesByItselfWhenATaskFallsDue) {
    ProbeTask task(20);
    AFPulseTaskManager manager;
    manager.Add(&task);
    manager.Start();
    ASSERT_TRUE(task.AwaitRuns(1));
    Advance(20);
    // Nothing signals the worker now; only its timed wait brings it back.
    ASSERT_TRUE(task.AwaitRuns(2));
    manager.Stop();
}

TEST_F(AFPulseTaskManagerTest, WorkerRunsRoundsAndNeverRunsARemovedTaskAgain) {
    GateTask gate;
    ProbeTask hundred(100);
    ProbeTask every(0);
    ProbeTask late(kNever);
    AFPulseTaskManager manager;
    manager.Add(&gate);
    manager.Add(&hundred);
    manager.Add(&every);
    manager.Start();

    // The clock is read as a round starts, before the gate holds it: a change
    // made while the gate holds round n is seen by round n + 1.
    ASSERT_TRUE(gate.AwaitRound()); // round 1 at kStart
    EXPECT_EQ(hundred.Runs(), 0);
    gate.Pass();
    ASSERT_TRUE(gate.AwaitRound()); // round 2 at kStart
    EXPECT_EQ(hundred.Runs(), 1);
    EXPECT_EQ(every.Runs(), 1);
    Advance(99);
    gate.Pass();
    ASSERT_TRUE(gate.AwaitRound()); // round 3 at kStart + 99
    EXPECT_EQ(hundred.Runs(), 1);
    EXPECT_EQ(every.Runs(), 2);
    Advance(1);
    gate.Pass();
    ASSERT_TRUE(gate.AwaitRound()); // round 4 at kStart + 100
    EXPECT_EQ(hundred.Runs(), 1) << "not due in round 3";
    EXPECT_EQ(every.Runs(), 3);
    gate.Pass();
    ASSERT_TRUE(gate.AwaitRound()); // round 5
    EXPECT_EQ(hundred.Runs(), 2);

    manager.Add(&late); // while round 5 is held: reached in round 5
    manager.Remove(&every);
    EXPECT_EQ(every.Manager(), nullptr);
    const int32_t everyRuns = every.Runs();
    gate.Pass();
    ASSERT_TRUE(gate.AwaitRound()); // round 6
    EXPECT_EQ(late.Runs(), 1);
    gate.Pass();
    ASSERT_TRUE(gate.AwaitRound()); // round 7
    EXPECT_EQ(every.Runs(), everyRuns);
    EXPECT_EQ(late.Runs(), 1);

    gate.OpenForGood();
    manager.Stop();
}

// Remove of the task being pulsed returns only after its Pulse has returned.
// The Pulse is held until just before Remove is called, so a Remove that did
// not wait would usually overtake it; the loop makes that near certain, and
// under the sanitizer a premature erase shows as a use after free.
TEST_F(AFPulseTaskManagerTest, RemoveWaitsUntilTheRunningPulseHasReturned) {
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        plat::Event removing(plat::EventReset::kManual);
        ProbeTask task(0);
        task.fDuring = [&] { removing.Wait(kHang); };
        ProbeTask marker(0);
        AFPulseTaskManager manager; // last, so that it ends first
        manager.Start();
        manager.Add(&task);
        ASSERT_TRUE(task.AwaitRuns(1)); // the worker is inside the Pulse

        removing.Set();
        manager.Remove(&task);
        const int32_t finished = task.Finished();
        const int32_t runs = task.Runs();
        EXPECT_EQ(finished, runs) << "every Pulse begun has returned";
        EXPECT_EQ(task.Manager(), nullptr);

        // Two runs of a task added afterwards span a whole later round.
        manager.Add(&marker);
        ASSERT_TRUE(marker.AwaitRuns(2));
        EXPECT_EQ(task.Runs(), runs) << "no Pulse after Remove";
        manager.Stop();
    }
}

TEST_F(AFPulseTaskManagerTest, StopWaitsForTheRunningPulseAndStartRunsAgain) {
    plat::Event stopping(plat::EventReset::kManual);
    ProbeTask task(0);
    task.fDuring = [&] { stopping.Wait(kHang); };
    AFPulseTaskManager manager;
    EXPECT_FALSE(manager.IsRunning());
    manager.Add(&task);
    manager.Start();
    ASSERT_TRUE(task.AwaitRuns(1)); // the worker is inside the Pulse

    stopping.Set();
    manager.Stop();
    const int32_t runs = task.Runs();
    EXPECT_EQ(task.Finished(), runs) << "Stop returned while a Pulse ran";
    EXPECT_FALSE(manager.IsRunning());
    manager.Stop(); // again: nothing left to stop

    manager.Start();
    EXPECT_TRUE(manager.IsRunning());
    ASSERT_TRUE(task.AwaitRuns(runs + 1)) << "a restarted manager runs its list again";
    manager.Stop();
    EXPECT_EQ(task.Finished(), task.Runs());
}

TEST_F(AFPulseTaskManagerTest, DestroyingARunningManagerStopsItsThreadFirst) {
    ProbeTask task(0);
    auto manager = std::make_unique<AFPulseTaskManager>();
    manager->Add(&task);
    manager->Start();
    ASSERT_TRUE(task.AwaitRuns(2));
    manager.reset();
    EXPECT_EQ(task.Finished(), task.Runs());
    EXPECT_EQ(task.Manager(), nullptr) << "no task keeps pointing at a deleted manager";
}

} // namespace
