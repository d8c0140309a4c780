/*
 * Drives the engine's periodic tasks by hand: a test advances the clock, runs one scheduler pass
 * and looks at what was stepped and with which elapsed time. Simple tasks are stepped by a task
 * thread that sleeps between rounds. Busy tasks sit in a global list that is run directly, without
 * stage or scheduler. Both the global thread and the global list outlast a test, so each test that
 * uses one takes its local objects out again.
 */
#include "tavik/engine/SimpleTask.h"

#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMBusyTaskList.h"
#include "tavik/engine/tests/HandClock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using taviktest::HandClock;

class LoggingTask : public tavik::SimpleTaskBase {
public:
    LoggingTask(tavik::SimpleTaskThread* thread, std::vector<std::string>& log, const char* name)
        : SimpleTaskBase(thread), fLog(log), fName(name) {}
    // Logs name and elapsed time, such as "a:70", so one vector shows both the order and the
    // timing of steps.
    void Step(int32_t elapsed) override { fLog.push_back(fName + ":" + std::to_string(elapsed)); }

private:
    std::vector<std::string>& fLog;
    std::string fName;
};

class SimpleTaskTest : public ::testing::Test {
protected:
    // The stage's clock reads the hand clock's start at construction.
    HandClock fClock{1000};
    // Must stay below fClock, since members are built in order of declaration.
    tavik::EngineStage fStage;
    std::vector<std::string> fLog;
};

TEST_F(SimpleTaskTest, StepsReportTimeSinceTheEngineClockThenSinceThePreviousStep) {
    // Declared before the tasks that point to it, so it is destroyed after them.
    tavik::SimpleTaskThread thread(&fStage, 50);
    LoggingTask a(&thread, fLog, "a");
    LoggingTask b(&thread, fLog, "b");
    a.Register();
    b.Register();
    a.Register(); // twice: stepped twice
    thread.Activate();

    fClock.Advance(70);
    fStage.Scheduler().RunPass();
    EXPECT_EQ(fLog, (std::vector<std::string>{"a:70", "b:70", "a:70"}));
    // It sleeps one period of the engine clock.
    EXPECT_EQ(thread.WakeTime(), fStage.Now() + 50);

    fLog.clear();
    // The first of the two entries is the one removed: a, b, a becomes b, a.
    a.Unregister(); // one entry goes
    fClock.Advance(30);
    // Moves the engine clock past the wake time so that the sleeping thread runs in this pass. The
    // steps still report 30, the hand clock's advance since the previous step.
    fStage.SetLastTick(fClock.Now() + 50);
    fStage.Scheduler().RunPass();
    EXPECT_EQ(fLog, (std::vector<std::string>{"b:30", "a:30"}));
    thread.Terminate();
}

TEST_F(SimpleTaskTest, ASimpleTaskJoinsOnConstructionAndLeavesWhenDeleted) {
    tavik::SimpleTaskThread thread(&fStage, 50);
    tavik::SimpleTaskThread::SetGlobal(&thread);
    {
        class Counting : public tavik::SimpleTask {
        public:
            // With a null thread the task joins the global one, so SetGlobal has to come first.
            Counting() : SimpleTask(nullptr) {}
            void Step(int32_t) override {}
        } task;
        EXPECT_TRUE(task.IsRegistered());
        EXPECT_EQ(task.Thread(), &thread);
        EXPECT_EQ(thread.TaskCount(), 1);
    }
    EXPECT_EQ(thread.TaskCount(), 0);
    // The thread is a local, and the global pointer would dangle after the test.
    tavik::SimpleTaskThread::SetGlobal(nullptr);
}

TEST_F(SimpleTaskTest, RegisterCommandsRunInsideTheSchedulerPass) {
    tavik::SimpleTaskThread thread(&fStage, 50);
    LoggingTask a(&thread, fLog, "a");
    UUOwned<MMCommand> join = a.MakeRegisterCommand();
    ASSERT_TRUE(join.IsSet());
    EXPECT_STREQ(join->Name().Text(), "Register Task");
    EXPECT_STREQ(a.MakeUnregisterCommand()->Name().Text(), "unregister Task");
    // Posting only queues the command; the task joins during the pass, even though the thread was
    // never activated.
    join->Post();
    fStage.Scheduler().RunPass();
    EXPECT_TRUE(a.IsRegistered());
    EXPECT_EQ(thread.TaskCount(), 1);
}

class CountingBusyTask : public tavik::MMBusyTask {
public:
    void Step(int32_t ms) override {
        fSteps.push_back(ms);
        if (fOther != nullptr) {
            // Runs on every step, so the second round removes a task that has already left the
            // list.
            tavik::MMBusyTaskList::Global().Remove(fOther);
        }
    }
    std::vector<int32_t> fSteps;
    tavik::MMBusyTask* fOther = nullptr;
};

TEST(MMBusyTaskList, StepsEveryTaskWithAtLeastTheMinimumAndSkipsTasksRemovedMeanwhile) {
    tavik::MMBusyTaskList& list = tavik::MMBusyTaskList::Global();
    CountingBusyTask first;
    CountingBusyTask second;
    // The first task is stepped first and removes the second before its turn, which is why the
    // second records nothing.
    first.fOther = &second;
    list.Add(&first);
    list.Add(&second);
    list.Add(&first); // once only
    // 5 is raised to the minimum of 20, while the later 1000 passes unchanged.
    list.RunAll(5);
    EXPECT_EQ(first.fSteps, std::vector<int32_t>{20});
    EXPECT_TRUE(second.fSteps.empty());
    list.RunAll(1000);
    EXPECT_EQ(first.fSteps, (std::vector<int32_t>{20, 1000}));
    list.Remove(&first);
    EXPECT_EQ(list.TickAllowance(), 250);
}

} // namespace
