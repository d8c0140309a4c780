#include "foundation/CommandTimer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/ALThread.h"
#include "foundation/MMStageBase.h"
#include "foundation/MMThreadScheduler.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"

namespace {

// The hand-set clock behind ALMilliseconds and the stage time.
uint32_t gClock = 5000;
uint32_t HandClock() { return gClock; }

// A stage whose clock is the engine clock, so that due times (engine clock)
// and thread wake times (stage clock) agree as on the real stage.
class ClockStage : public MMStageBase {
public:
    MMThreadScheduler& Scheduler() override { return fScheduler; }
    int32_t Now() const override { return ALMilliseconds(); }

    MMThreadScheduler fScheduler;
};

struct Record {
    std::string fName;
    int32_t fTime; // engine clock when executed
};

// Writes its name and the time into the log when executed; counts its live
// instances so that the test sees every command deleted.
class LogCommand : public MMCommand {
public:
    LogCommand(const char* name, MMStageBase* stage, std::vector<Record>& log, int32_t& live)
        : MMCommand(name, stage), fLog(log), fLive(live) {
        ++fLive;
    }
    ~LogCommand() override { --fLive; }

    UUOwned<MMCommand> Clone() const override {
        return UUOwned<MMCommand>(new LogCommand(Name().Text(), Stage(), fLog, fLive));
    }
    void Execute() override { fLog.push_back({Name().Text(), ALMilliseconds()}); }

private:
    std::vector<Record>& fLog;
    int32_t& fLive;
};

class CommandTimerTest : public ::testing::Test {
protected:
    static constexpr int32_t kPeriod = 30;

    void SetUp() override {
        plat::SetMillisecondSourceForTesting(&HandClock);
        fStart = ALMilliseconds();
    }
    void TearDown() override {
        plat::SetMillisecondSourceForTesting(nullptr);
        plat::SetCursor(plat::SystemCursorShape(plat::SystemCursor::kArrow));
    }

    UUOwned<MMCommand> Make(const char* name) {
        return UUOwned<MMCommand>(new LogCommand(name, &fStage, fLog, fLive));
    }
    // Time since the test started.
    int32_t Elapsed() const { return ALMilliseconds() - fStart; }
    // Moves the clock to the elapsed time, running a pass every millisecond.
    void RunUntil(int32_t elapsed) {
        while (Elapsed() < elapsed) {
            ++gClock;
            fStage.fScheduler.RunPass();
        }
    }
    void Pass() { fStage.fScheduler.RunPass(); }
    // A timer that has taken its first slice and gone idle: it waits on its
    // semaphore from elapsed time kPeriod on.
    void StartIdle(CommandTimer& timer) {
        const int32_t start = Elapsed();
        timer.Activate();
        Pass();
        RunUntil(start + kPeriod);
        ASSERT_EQ(timer.WaitObject(), &timer.TimerSemaphore());
        ASSERT_EQ(timer.TimerSemaphore().Count(), 1);
    }

    ClockStage fStage;
    std::vector<Record> fLog;
    int32_t fLive = 0;
    int32_t fStart = 0;
};

TEST_F(CommandTimerTest, ActivatedTimerHasOrder499AndSleepsOnePeriodFirst) {
    CommandTimer timer(&fStage, "Kill the Button", kPeriod);
    EXPECT_EQ(timer.TimerSemaphore().Count(), 0);
    EXPECT_STREQ(timer.TimerSemaphore().Name().Text(), "Timer Semaphore");
    timer.Activate();
    EXPECT_EQ(fStage.fScheduler.OrderOf(&timer), 499);
    timer.Add(Make("early"), 0);
    Pass();
    EXPECT_EQ(timer.WakeTime(), ALMilliseconds() + kPeriod);
    RunUntil(kPeriod - 1);
    EXPECT_TRUE(fLog.empty());
    RunUntil(kPeriod + 5);
    ASSERT_EQ(fLog.size(), 1u);
    EXPECT_EQ(fLog[0].fTime - fStart, kPeriod);
}

// Due time = add time + delay; a command is posted at the first slice whose
// time is strictly past its due time. Released by the add, the idle timer
// polls at the next pass (here in the same millisecond), then every period.
TEST_F(CommandTimerTest, PostsAtFirstSliceStrictlyAfterDueTime) {
    struct Case {
        int32_t fDelay;
        int32_t fExpectedAfterAdd;
    };
    const Case cases[] = {
        {0, kPeriod},          // never in the same millisecond
        {1, kPeriod},
        {kPeriod - 1, kPeriod},
        {kPeriod, 2 * kPeriod}, // due exactly at a slice: the next one
        {100, 4 * kPeriod},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fDelay);
        fLog.clear();
        CommandTimer timer(&fStage, "timer", kPeriod);
        StartIdle(timer);
        const int32_t added = Elapsed();
        timer.Add(Make("c"), c.fDelay);
        Pass(); // released: the timer polls at once, in the same millisecond
        RunUntil(added + 5 * kPeriod);
        ASSERT_EQ(fLog.size(), 1u);
        EXPECT_EQ(fLog[0].fTime - fStart - added, c.fExpectedAfterAdd);
        EXPECT_EQ(timer.PendingCount(), 0);
    }
    EXPECT_EQ(fLive, 0);
}

TEST_F(CommandTimerTest, CommandsDueTogetherArePostedInOrderAdded) {
    CommandTimer timer(&fStage, "timer", kPeriod);
    StartIdle(timer);
    const int32_t added = Elapsed();
    timer.Add(Make("A"), 50);
    timer.Add(Make("B"), 50);
    timer.Add(Make("C"), 40); // due earlier, but first seen due at the same slice
    Pass();                   // polls at added, added + 30, added + 60
    RunUntil(added + 2 * kPeriod - 1);
    EXPECT_TRUE(fLog.empty());
    RunUntil(added + 2 * kPeriod);
    ASSERT_EQ(fLog.size(), 3u);
    EXPECT_EQ(fLog[0].fName, "A");
    EXPECT_EQ(fLog[1].fName, "B");
    EXPECT_EQ(fLog[2].fName, "C");
    EXPECT_EQ(fLog[0].fTime, fLog[2].fTime);
}

TEST_F(CommandTimerTest, AddWakesAWaitingTimerAndLeavesAPollingOneAlone) {
    CommandTimer timer(&fStage, "timer", kPeriod);
    StartIdle(timer);
    // Waiting: the semaphore holds the timer until an Add releases it.
    Pass();
    EXPECT_EQ(timer.WaitObject(), &timer.TimerSemaphore());
    timer.Add(Make("first"), 200);
    EXPECT_EQ(timer.TimerSemaphore().Count(), 0);
    Pass(); // ready at the next pass: polls again
    EXPECT_EQ(timer.WaitObject(), nullptr);
    EXPECT_EQ(timer.WakeTime(), ALMilliseconds() + kPeriod);
    // Polling: further adds keep the block count at 0.
    timer.Add(Make("second"), 200);
    timer.Add(Make("third"), 200);
    EXPECT_EQ(timer.TimerSemaphore().Count(), 0);
    RunUntil(Elapsed() + 300);
    EXPECT_EQ(fLog.size(), 3u);
    // Idle again once the list is empty.
    EXPECT_EQ(timer.WaitObject(), &timer.TimerSemaphore());
    EXPECT_EQ(timer.TimerSemaphore().Count(), 1);
}

TEST_F(CommandTimerTest, ShowsTheWaitCursorWhilePosting) {
    plat::SetCursor(plat::SystemCursorShape(plat::SystemCursor::kArrow));
    CommandTimer timer(&fStage, "timer", kPeriod);
    StartIdle(timer);
    EXPECT_EQ(plat::CurrentCursor(), plat::SystemCursorShape(plat::SystemCursor::kArrow));
    timer.Add(Make("c"), 0);
    RunUntil(Elapsed() + kPeriod);
    ASSERT_EQ(fLog.size(), 1u);
    EXPECT_EQ(plat::CurrentCursor(), plat::SystemCursorShape(plat::SystemCursor::kWait));
}

TEST_F(CommandTimerTest, DestroyingDeletesPendingCommandsUnposted) {
    {
        CommandTimer timer(&fStage, "timer", kPeriod);
        StartIdle(timer);
        timer.Add(Make("A"), 10);
        timer.Add(Make("B"), 1000);
        timer.Add(UUOwned<MMCommand>(), 0); // empty: ignored
        EXPECT_EQ(timer.PendingCount(), 2);
        Pass();
        EXPECT_EQ(fLive, 2);
    }
    EXPECT_EQ(fLive, 0);
    RunUntil(Elapsed() + 100); // the scheduler kept nothing of the timer
    EXPECT_TRUE(fLog.empty());
}

TEST_F(CommandTimerTest, TerminatingAWaitingTimerReleasesItsSemaphore) {
    CommandTimer timer(&fStage, "timer", kPeriod);
    StartIdle(timer);
    timer.Terminate();
    EXPECT_EQ(timer.State(), MMAbstractThread::kInactive);
    EXPECT_EQ(timer.TimerSemaphore().Count(), 0);
    EXPECT_FALSE(fStage.fScheduler.Contains(&timer));
}

// The engine clock runs since the program started, the stage clock since the
// stage did: after weeks of running the engine clock crosses its wrap point
// while the stage's clock is still small. Due times wrap with the engine clock.
TEST_F(CommandTimerTest, DueTimesWrapWithTheEngineClock) {
    // Stage time counts from the stage's start, as on the real stage.
    class StartedStage : public MMStageBase {
    public:
        MMThreadScheduler& Scheduler() override { return fScheduler; }
        int32_t Now() const override {
            return static_cast<int32_t>(static_cast<uint32_t>(ALMilliseconds()) - static_cast<uint32_t>(fBase));
        }
        MMThreadScheduler fScheduler;
        int32_t fBase = ALMilliseconds();
    };
    struct Case {
        int32_t fBeforeWrap; // engine clock INT32_MAX - this when the command is added
        int32_t fDelay;
        int32_t fExpectedAfterAdd; // -1: not posted
    };
    const Case cases[] = {
        {200, 20, kPeriod},           // due before the wrap point
        {10, 50, 2 * kPeriod},        // due after it
        {0, 1, kPeriod},              // added at the last reading before it
        {100000, INT32_MAX, -1},      // the longest delay
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fBeforeWrap);
        // ALMilliseconds is the source's reading less a fixed base.
        const uint32_t base = gClock - static_cast<uint32_t>(ALMilliseconds());
        gClock = base + static_cast<uint32_t>(INT32_MAX - c.fBeforeWrap - kPeriod);
        StartedStage stage;
        std::vector<Record> log;
        CommandTimer timer(&stage, "timer", kPeriod);
        timer.Activate();
        stage.fScheduler.RunPass();
        for (int32_t i = 0; i < kPeriod; ++i) {
            ++gClock;
            stage.fScheduler.RunPass();
        }
        ASSERT_EQ(timer.WaitObject(), &timer.TimerSemaphore());
        ASSERT_EQ(ALMilliseconds(), INT32_MAX - c.fBeforeWrap);
        const uint32_t added = gClock;
        timer.Add(UUOwned<MMCommand>(new LogCommand("c", &stage, log, fLive)), c.fDelay);
        stage.fScheduler.RunPass();
        while (log.empty() && gClock - added < 5u * kPeriod) {
            ++gClock;
            stage.fScheduler.RunPass();
        }
        if (c.fExpectedAfterAdd < 0) {
            EXPECT_TRUE(log.empty());
            EXPECT_EQ(timer.PendingCount(), 1);
        } else {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(static_cast<int32_t>(gClock - added), c.fExpectedAfterAdd);
            EXPECT_EQ(timer.PendingCount(), 0);
        }
    }
}

} // namespace
