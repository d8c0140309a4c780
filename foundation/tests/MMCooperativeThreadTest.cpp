#include "foundation/MMAbstractThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ALThread.h"
#include "foundation/MMSemaphore.h"
#include "foundation/MMStageBase.h"
#include "foundation/MMThreadScheduler.h"
#include "foundation/tests/FakeStage.h"
#include "platform/Thread.h"

namespace {

using foundationtest::FakeStage;

// Turns a hang of the hand-over into a failure: aborts the test program when
// a test has not finished within a generous time.
class Watchdog {
public:
    Watchdog()
        : fThread([this] {
              std::unique_lock<std::mutex> lock(fMutex);
              if (!fCondition.wait_for(lock, std::chrono::seconds(60), [this] { return fDone; })) {
                  std::fprintf(stderr, "cooperative hand-over hangs\n");
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fDone = true;
        }
        fCondition.notify_all();
        fThread.join();
    }

private:
    std::mutex fMutex;
    std::condition_variable fCondition;
    bool fDone = false;
    std::thread fThread;
};

// Records which side runs. Entering while the other side is inside marks an
// overlap; yielding inside widens the window in which an overlap would show.
class Turns {
public:
    void Run(const std::string& entry) {
        if (fInside.fetch_add(1) != 0) fOverlap = true;
        plat::Yield();
        fLog.push_back(entry);
        plat::Yield();
        fInside.fetch_sub(1);
    }

    std::vector<std::string> fLog; // written by one side at a time
    std::atomic<int32_t> fInside{0};
    std::atomic<bool> fOverlap{false};
};

// A body that takes one turn per slice for ever, or `fSlices` turns and then
// returns, sleeping 0 ms (ready at the next pass) between turns.
class TurnTaker : public MMCooperativeThread {
public:
    TurnTaker(MMStageBase* stage, Turns& turns, int32_t slices = -1)
        : MMCooperativeThread("turn taker", stage), fTurns(turns), fSlices(slices) {}

    void Body() override {
        ++fBodiesStarted;
        fBodyThread = ALCurrentThread();
        fBodyThreadId = plat::CurrentThreadId();
        for (int32_t i = 0; fSlices < 0 || i < fSlices; ++i) {
            fTurns.Run("body " + std::to_string(i));
            if (!SleepFor(0)) {
                fTurns.fLog.push_back("body told to end");
                return;
            }
        }
        fTurns.fLog.push_back("body returns");
    }

    int32_t fBodiesStarted = 0;
    ALThread* fBodyThread = nullptr;
    uint32_t fBodyThreadId = 0;

private:
    Turns& fTurns;
    int32_t fSlices;
};

TEST(MMCooperativeThread, BodyAndStageSideTakeStrictTurns) {
    Watchdog watchdog;
    FakeStage stage;
    Turns turns;
    TurnTaker thread(&stage, turns);

    thread.Activate();
    for (int32_t i = 0; i < 4; ++i) {
        turns.Run("stage " + std::to_string(i));
        stage.fScheduler.RunPass();
    }
    EXPECT_EQ(turns.fLog, (std::vector<std::string>{"stage 0", "body 0", "stage 1", "body 1", "stage 2", "body 2",
                                                    "stage 3", "body 3"}));
    EXPECT_FALSE(turns.fOverlap);
    EXPECT_EQ(thread.State(), 2);

    // The body runs on a thread of its own that finds the creating thread's
    // engine object as its current thread.
    EXPECT_NE(thread.fBodyThreadId, plat::CurrentThreadId());
    EXPECT_EQ(thread.fBodyThread, ALCurrentThread());
    EXPECT_NE(thread.fBodyThread, nullptr);

    // Terminating: the yielding call returns false, the body returns before
    // Terminate does.
    thread.Terminate();
    EXPECT_EQ(turns.fLog.back(), "body told to end");
    EXPECT_EQ(thread.State(), 0);
    EXPECT_FALSE(stage.fScheduler.Contains(&thread));
    EXPECT_EQ(thread.fBodiesStarted, 1);
}

TEST(MMCooperativeThread, ABodyThatReturnsEndsTheThreadAndCanStartAgain) {
    Watchdog watchdog;
    FakeStage stage;
    Turns turns;
    TurnTaker thread(&stage, turns, 2);

    thread.Activate();
    for (int32_t i = 0; i < 4; ++i) stage.fScheduler.RunPass();
    EXPECT_EQ(turns.fLog, (std::vector<std::string>{"body 0", "body 1", "body returns"}));
    EXPECT_EQ(thread.State(), 0);
    EXPECT_FALSE(stage.fScheduler.Contains(&thread));

    // Activated again, the body starts from its beginning on a new thread.
    turns.fLog.clear();
    thread.Activate();
    stage.fScheduler.RunPass();
    EXPECT_EQ(turns.fLog, (std::vector<std::string>{"body 0"}));
    EXPECT_EQ(thread.fBodiesStarted, 2);
    thread.Terminate();
    EXPECT_EQ(turns.fLog.back(), "body told to end");
}

TEST(MMCooperativeThread, TerminatedBeforeItsFirstSliceNeverRunsItsBody) {
    FakeStage stage;
    Turns turns;
    TurnTaker thread(&stage, turns);
    thread.Activate();
    thread.Terminate();
    stage.fScheduler.RunPass();
    EXPECT_EQ(thread.fBodiesStarted, 0);
    EXPECT_TRUE(turns.fLog.empty());
    EXPECT_EQ(thread.State(), 0);
}

// A body that sleeps by the stage clock and waits on a semaphore.
class Sleeper : public MMCooperativeThread {
public:
    Sleeper(MMStageBase* stage, MMSemaphore* gate) : MMCooperativeThread("", stage), fGate(gate) {}

    void Body() override {
        fSteps.push_back("start");
        if (!SleepFor(100)) return;
        fSteps.push_back("slept");
        if (!WaitFor(fGate)) return;
        fSteps.push_back("passed the gate");
        SleepUntil(0x7FFFFFFF);
        fSteps.push_back("ends");
    }

    std::vector<std::string> fSteps;

private:
    MMSemaphore* fGate;
};

TEST(MMCooperativeThread, YieldingSleepsAndWaitsFollowTheStageClockAndSemaphores) {
    Watchdog watchdog;
    FakeStage stage;
    MMManualSemaphore gate("gate", &stage);
    Sleeper thread(&stage, &gate);
    EXPECT_STREQ(thread.Name().Text(), "some cooperative thread");

    gate.Block();
    stage.fNow = 1000;
    thread.Activate();
    stage.fScheduler.RunPass();
    EXPECT_EQ(thread.fSteps, (std::vector<std::string>{"start"}));
    EXPECT_EQ(thread.WakeTime(), 1100);

    stage.fNow = 1099;
    stage.fScheduler.RunPass();
    EXPECT_EQ(thread.fSteps.size(), 1u);
    stage.fNow = 1100;
    stage.fScheduler.RunPass();
    EXPECT_EQ(thread.fSteps, (std::vector<std::string>{"start", "slept"}));

    stage.fScheduler.RunPass();
    EXPECT_EQ(thread.fSteps.size(), 2u) << "held by the blocked gate";
    gate.Unblock();
    stage.fScheduler.RunPass();
    EXPECT_EQ(thread.fSteps.size(), 3u);
    EXPECT_TRUE(thread.IsAsleep());

    thread.Terminate(); // the body ignores the flag of its last call and ends
    EXPECT_EQ(thread.fSteps.back(), "ends");
    EXPECT_EQ(thread.State(), 0);
}

} // namespace
