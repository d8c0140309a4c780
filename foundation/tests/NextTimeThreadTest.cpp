/*
 * Checks how a thread holds added commands and hands them to its stage when the scheduler gives it
 * a turn. Commands, a competing task and the pass helper all write to one log, so a single vector
 * shows what ran, in which order and in which pass. A live-instance counter, raised and lowered by
 * the commands themselves, shows whether commands that never ran were still deleted.
 */
#include "foundation/NextTimeThread.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/MMStageBase.h"
#include "foundation/MMThreadScheduler.h"
#include "foundation/tests/FakeStage.h"

namespace {

using foundationtest::FakeStage;

using Log = std::vector<std::string>;

// Writes its name into the log when executed and counts live instances.
class LogCommand : public MMCommand {
public:
    LogCommand(const char* name, MMStageBase* stage, Log& log, int32_t& live)
        : MMCommand(name, stage), fLog(log), fLive(live) {
        ++fLive;
    }
    ~LogCommand() override { --fLive; }

    UUOwned<MMCommand> Clone() const override {
        // The clone goes through the counting constructor, so it raises fLive as well and shares
        // the same log.
        return UUOwned<MMCommand>(new LogCommand(Name().Text(), Stage(), fLog, fLive));
    }
    void Execute() override { fLog.push_back(Name().Text()); }

private:
    Log& fLog;
    int32_t& fLive;
};

// A task at the default thread value that logs each step and runs an action.
class ActionTask : public MMQueuedTask {
public:
    ActionTask(MMStageBase* stage, Log& log) : MMQueuedTask("task", stage), fLog(log) {}
    bool Step() override {
        fLog.push_back("task");
        if (fAction) fAction();
        return true;
    }
    void Cancel() override {}

    std::function<void()> fAction;

private:
    Log& fLog;
};

class NextTimeThreadTest : public ::testing::Test {
protected:
    UUOwned<MMCommand> Make(const char* name) { return UUOwned<MMCommand>(new LogCommand(name, &fStage, fLog, fLive)); }
    void Pass() {
        // The bar goes in before the pass, so the entries after it belong to that pass.
        fLog.push_back("|");
        fStage.fScheduler.RunPass();
    }

    FakeStage fStage;
    Log fLog;
    int32_t fLive = 0;
};

TEST_F(NextTimeThreadTest, PostsCommandsInOrderAddedAtItsNextTurn) {
    NextTimeThread thread(&fStage);
    EXPECT_STREQ(thread.Name().Text(), "Next time thread");
    ActionTask task(&fStage, fLog);
    // The task is inserted before the thread is activated, yet the expected log has A and B ahead
    // of "task": the thread's turn comes first.
    fStage.fScheduler.Insert(&task, MMAbstractThread::kDefaultOrder);
    thread.Activate();
    EXPECT_EQ(fStage.fScheduler.OrderOf(&thread), 30000);

    thread.Add(Make("A"));
    thread.Add(Make("B"));
    thread.Add(UUOwned<MMCommand>()); // empty: ignored
    EXPECT_EQ(thread.WaitingCount(), 2);
    // A command added during a pass, after the thread's turn, waits for the
    // next pass.
    task.fAction = [&] {
        thread.Add(Make("C"));
        // Without this, the second pass would add another C and WaitingCount would end at 1.
        task.fAction = nullptr;
    };
    Pass();
    Pass();
    const Log expected = {"|", "A", "B", "task", "|", "C", "task"};
    EXPECT_EQ(fLog, expected);
    EXPECT_EQ(thread.WaitingCount(), 0);
    // The scheduler holds the address of this local task and outlives it, so the task must be
    // taken out first.
    fStage.fScheduler.Remove(&task);
    EXPECT_EQ(fLive, 0);
}

TEST_F(NextTimeThreadTest, EmptyThreadStaysScheduled) {
    NextTimeThread thread(&fStage);
    thread.Activate();
    for (int i = 0; i < 3; ++i) Pass();
    EXPECT_TRUE(fStage.fScheduler.Contains(&thread));
    EXPECT_EQ(thread.State(), MMAbstractThread::kRunning);
    EXPECT_EQ(fLog, (Log{"|", "|", "|"}));
}

TEST_F(NextTimeThreadTest, DestroyingAScheduledThreadDeletesWaitingCommandsUnposted) {
    {
        NextTimeThread thread(&fStage);
        thread.Activate();
        Pass();
        thread.Add(Make("A"));
        // The count falling from 1 to 0 shows the deletion; the absence of "A" in the log shows
        // that it never ran.
        EXPECT_EQ(fLive, 1);
    }
    EXPECT_EQ(fLive, 0);
    Pass(); // the scheduler kept no pointer to the thread
    EXPECT_EQ(fLog, (Log{"|", "|"}));
}

TEST_F(NextTimeThreadTest, TerminatingThreadPostsNothing) {
    NextTimeThread thread(&fStage);
    thread.Activate();
    Pass();
    thread.Add(Make("A"));
    thread.Terminate();
    EXPECT_FALSE(fStage.fScheduler.Contains(&thread));
    Pass();
    EXPECT_EQ(fLog, (Log{"|", "|"}));
    // Terminate takes the thread off the scheduler but leaves the waiting command in its queue.
    EXPECT_EQ(thread.WaitingCount(), 1);
}

} // namespace
