/*
 * Drives the cooperative scheduler pass by pass through a FakeStage and checks what tasks,
 * commands, threads and semaphores do in it. A pass first evaluates the semaphores and then steps
 * the queued tasks from high to low value. Commands and threads enter the same queue, a command as
 * a clone, a thread as itself. The helper classes write names, states and counts into logs and
 * counters, which the tests compare after RunPass. Time is the stage's fNow, set by hand. The last
 * tests cover how names are defaulted and cut.
 */
#include "foundation/MMThreadScheduler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/MMAbstractThread.h"
#include "foundation/MMCommand.h"
#include "foundation/MMSemaphore.h"
#include "foundation/MMStageBase.h"
#include "foundation/MMTaskName.h"
#include "foundation/tests/FakeStage.h"
#include "platform/CodePage.h"

namespace {

using foundationtest::FakeStage;

using Log = std::vector<std::string>;

// A task that writes its name into the log when stepped, runs an optional
// action and stays queued for a given number of steps.
class RecordingTask : public MMQueuedTask {
public:
    // The log is held by reference, so the tests declare it ahead of the tasks. With the default
    // of 1 step the task leaves the queue after its first step.
    RecordingTask(const char* name, MMStageBase* stage, Log& log, int32_t steps = 1)
        : MMQueuedTask(name, stage), fLog(log), fStepsLeft(steps) {}

    // Logs before it runs the action, so a task that inserts others stands ahead of them in the
    // log. With 2 steps the results are true, then false. A finished task that is inserted again
    // counts on below 0 and so still runs once per insertion.
    bool Step() override {
        fLog.push_back(Name().Text());
        if (fAction) fAction();
        return --fStepsLeft > 0;
    }
    // Counts removals through Remove. Leaving the queue by returning false from Step must not end
    // up here.
    void Cancel() override { ++fCancels; }

    std::function<void()> fAction;
    int32_t fCancels = 0;

private:
    Log& fLog;
    int32_t fStepsLeft;
};

// A command that counts its live instances and its executions.
struct CommandCounters {
    int32_t fLive = 0;
    int32_t fExecuted = 0;
};

class CountingCommand : public MMCommand {
public:
    // Clones pass through here too, so fLive rises with each instance and falls in the destructor.
    // The counters must outlive the scheduler as well, since it may still delete queued clones
    // when it goes.
    CountingCommand(const char* name, MMStageBase* stage, CommandCounters& counters, Log* log = nullptr)
        : MMCommand(name, stage), fCounters(counters), fLog(log) {
        ++fCounters.fLive;
    }
    ~CountingCommand() override { --fCounters.fLive; }

    // Goes through the constructor because a generated copy constructor would not raise fLive. The
    // priority is not passed on here, yet the tests expect a posted command to run at the value
    // set on the original.
    UUOwned<MMCommand> Clone() const override {
        return UUOwned<MMCommand>(new CountingCommand(Name().Text(), Stage(), fCounters, fLog));
    }
    void Execute() override {
        ++fCounters.fExecuted;
        if (fLog) fLog->push_back(Name().Text());
    }

private:
    CommandCounters& fCounters;
    Log* fLog;
};

// A lightweight thread that records the state of each slice and runs a body
// given by the test (by default: go on for ever).
class TestThread : public MMLightweightThread {
public:
    TestThread(const char* name, MMStageBase* stage) : MMLightweightThread(name, stage) {}

    // Records the state before the body runs, so the list shows what the thread saw on entering
    // the slice, and its size serves as a slice count.
    bool StepBody() override {
        fSliceStates.push_back(State());
        return fBody ? fBody(*this) : true;
    }
    void Suspended() override { ++fSuspends; }
    void Resumed() override { ++fResumes; }

    std::function<bool(TestThread&)> fBody;
    std::vector<int32_t> fSliceStates;
    int32_t fSuspends = 0;
    int32_t fResumes = 0;
};

// ---------------------------------------------------------------------------
// Ordering

struct Insertion {
    // Serves as task name, log text and map key, so it must be unique within a case.
    const char* fName;
    int32_t fValue;
    const char* fDuring; // inserted when this task is stepped; null: before the pass
};

struct OrderCase {
    const char* fTitle;
    // The order of this list matters: entries without fDuring are queued in this order, which
    // decides between equal values.
    std::vector<Insertion> fInsertions;
    Log fExpected;
};

// Runs one pass per case and compares the order of the steps. A value inserted during a pass never
// lands ahead of the current entry: 1000, inserted while 200 is stepped, runs next, ahead of 100.
// A -1 inserted at 200 acts like 199: it passes B 200 and C 199 and stops ahead of D 198.
TEST(MMThreadScheduler, StepsTasksInOrderOfValueAndInsertion) {
    const OrderCase cases[] = {
        {"equal values keep their insertion order",
         {{"first 200", 200, nullptr}, {"second 200", 200, nullptr}, {"300", 300, nullptr}},
         {"300", "first 200", "second 200"}},
        {"-1 outside a pass is 30000: behind 30000, ahead of lower values",
         {{"29999", 29999, nullptr}, {"30000", 30000, nullptr}, {"minus one", -1, nullptr}, {"30001", 30001, nullptr}},
         {"30001", "30000", "minus one", "29999"}},
        {"a higher value inserted during a pass runs right after the current entry",
         {{"300", 300, nullptr}, {"200", 200, nullptr}, {"100", 100, nullptr}, {"1000", 1000, "200"}},
         {"300", "200", "1000", "100"}},
        {"-1 during a pass lands behind following tasks of the same value and value - 1",
         {{"A 200", 200, nullptr},
          {"B 200", 200, nullptr},
          {"C 199", 199, nullptr},
          {"D 198", 198, nullptr},
          {"minus one", -1, "A 200"}},
         {"A 200", "B 200", "C 199", "minus one", "D 198"}},
        {"an equal value inserted during a pass goes behind the equal ones still waiting",
         {{"A 200", 200, nullptr}, {"B 200", 200, nullptr}, {"C 100", 100, nullptr}, {"X 200", 200, "A 200"}},
         {"A 200", "B 200", "X 200", "C 100"}},
        {"an insertion made by an inserted task is stepped in the same pass",
         {{"A 200", 200, nullptr}, {"B 50", 50, nullptr}, {"X 100", 100, "A 200"}, {"Y 20", 20, "X 100"}},
         {"A 200", "X 100", "B 50", "Y 20"}},
    };

    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.fTitle);
        FakeStage stage;
        Log log;
        std::map<std::string, std::unique_ptr<RecordingTask>> tasks;
        // Creates the whole set of tasks first, so the loop below can look up a host wherever it
        // stands in the list.
        for (const Insertion& in : c.fInsertions) {
            tasks[in.fName] = std::make_unique<RecordingTask>(in.fName, &stage, log);
        }
        for (const Insertion& in : c.fInsertions) {
            RecordingTask* task = tasks[in.fName].get();
            if (!in.fDuring) {
                ASSERT_TRUE(stage.fScheduler.Insert(task, in.fValue));
                continue;
            }
            // The host must be the fName of another entry in the same case, since operator[] would
            // add a null pointer for an unknown name. A host has one action, so it can insert only
            // one task.
            RecordingTask* host = tasks[in.fDuring].get();
            int32_t value = in.fValue;
            // The task pointer and the value are captured by copy because these loop variables are
            // gone when the pass runs the action.
            host->fAction = [&stage, task, value] { stage.fScheduler.Insert(task, value); };
        }

        stage.fScheduler.RunPass();
        EXPECT_EQ(log, c.fExpected);

        // Every task returned false: the queue is empty after the pass.
        for (auto& [name, task] : tasks) EXPECT_FALSE(stage.fScheduler.Contains(task.get())) << name;
        // A second pass with a cleared log shows that no finished task is stepped again.
        log.clear();
        stage.fScheduler.RunPass();
        EXPECT_TRUE(log.empty());
    }
}

// Together with the ordering test this shows one rule for -1: it stands for the current value
// minus 1. Outside a pass that is 30001 - 1 = 30000; during the step of an entry at 200 it is 199.
TEST(MMThreadScheduler, CurrentValueIsTheSteppedEntrysValueAnd30001Outside) {
    FakeStage stage;
    Log log;
    RecordingTask task("task", &stage, log);
    RecordingTask late("late", &stage, log);
    EXPECT_EQ(stage.fScheduler.CurrentValue(), 30001);

    int32_t seen = 0;
    task.fAction = [&] {
        seen = stage.fScheduler.CurrentValue();
        // Queued behind the running task, late is still reached in this pass, hence both names in
        // the log.
        stage.fScheduler.Insert(&late, -1);
    };
    stage.fScheduler.Insert(&task, 250);
    EXPECT_EQ(stage.fScheduler.OrderOf(&task), 250);

    stage.fScheduler.RunPass();
    EXPECT_EQ(seen, 250);
    EXPECT_EQ(log, (Log{"task", "late"}));
    EXPECT_EQ(stage.fScheduler.CurrentValue(), 30001);

    stage.fScheduler.Insert(&late, -1);
    EXPECT_EQ(stage.fScheduler.OrderOf(&late), 30000);
    EXPECT_EQ(stage.fScheduler.OrderOf(&task), -1) << "not queued";
    // The tasks are declared after the stage and so are destroyed before it; the queue is emptied
    // first.
    stage.fScheduler.Remove(&late);
}

TEST(MMThreadScheduler, TaskStaysQueuedWhileStepReturnsTrue) {
    FakeStage stage;
    Log log;
    RecordingTask twice("twice", &stage, log, 2);
    RecordingTask once("once", &stage, log, 1);
    stage.fScheduler.Insert(&twice, 100);
    stage.fScheduler.Insert(&once, 100);
    // The request is a flag that RunPass clears. The passes below run without one, so RunPass
    // itself does not depend on it.
    stage.fScheduler.RequestPass();
    EXPECT_TRUE(stage.fScheduler.IsPassRequested());

    stage.fScheduler.RunPass();
    EXPECT_FALSE(stage.fScheduler.IsPassRequested());
    EXPECT_TRUE(stage.fScheduler.Contains(&twice));
    EXPECT_FALSE(stage.fScheduler.Contains(&once));
    // The second pass uses up the last step of twice; the third finds nothing to step, which is
    // why the log ends with three entries.
    stage.fScheduler.RunPass();
    stage.fScheduler.RunPass();
    EXPECT_EQ(log, (Log{"twice", "once", "twice"}));
    EXPECT_EQ(twice.fCancels + once.fCancels, 0);
}

TEST(MMThreadScheduler, RemoveCancelsAndRequeueMoves) {
    FakeStage stage;
    Log log;
    // Ten steps are more than the passes below use up, so a task leaves the queue here only when
    // it is removed.
    RecordingTask a("a", &stage, log, 10), b("b", &stage, log, 10), c("c", &stage, log, 10);
    stage.fScheduler.Insert(&a, 300);
    stage.fScheduler.Insert(&b, 200);
    stage.fScheduler.Insert(&c, 100);

    // Moved from 100 to 400, c overtakes a at 300. With b gone, the pass logs c and then a.
    stage.fScheduler.Requeue(&c, 400);
    stage.fScheduler.Remove(&b);
    EXPECT_EQ(b.fCancels, 1);
    EXPECT_FALSE(stage.fScheduler.Contains(&b));
    stage.fScheduler.Remove(&b);
    EXPECT_EQ(b.fCancels, 1) << "a task that is not queued is not cancelled again";

    stage.fScheduler.RunPass();
    EXPECT_EQ(log, (Log{"c", "a"}));

    // During a pass: a task ahead removes one queued behind it, which is then
    // not stepped, and moves another one.
    log.clear();
    stage.fScheduler.Insert(&b, 50);
    // While c is stepped at 400, b moves from 50 to 350. That is still ahead of the walk, so b is
    // stepped in this pass, while a at 300 is gone before its turn.
    c.fAction = [&] {
        stage.fScheduler.Remove(&a);
        stage.fScheduler.Requeue(&b, 350);
    };
    stage.fScheduler.RunPass();
    EXPECT_EQ(log, (Log{"c", "b"}));
    EXPECT_EQ(a.fCancels, 1);
    EXPECT_EQ(stage.fScheduler.OrderOf(&b), 350);
    stage.fScheduler.Remove(&b);
    stage.fScheduler.Remove(&c);
}

TEST(MMThreadScheduler, TaskCanMoveOrRemoveEntriesAlreadySteppedOrItself) {
    // The system never asks for this; the queue must stay sound anyway.
    FakeStage stage;
    Log log;
    RecordingTask a("a", &stage, log, 10), b("b", &stage, log, 10), c("c", &stage, log, 10);
    stage.fScheduler.Insert(&a, 300);
    stage.fScheduler.Insert(&b, 200);
    stage.fScheduler.Insert(&c, 100);
    // Both calls touch entries the walk has already reached. When b moves itself from 200 to 50,
    // it lands behind c at 100 but must not be stepped a second time in this pass, so the log
    // reads a, b, c.
    b.fAction = [&] {
        stage.fScheduler.Remove(&a);      // stepped already
        stage.fScheduler.Requeue(&b, 50); // itself: moves after the pass
    };
    stage.fScheduler.RunPass();
    EXPECT_EQ(log, (Log{"a", "b", "c"}));
    EXPECT_FALSE(stage.fScheduler.Contains(&a));
    EXPECT_EQ(stage.fScheduler.OrderOf(&b), 50);

    log.clear();
    // Step still returns true after the action, as b has steps left. The removal must win over
    // that result, with exactly one Cancel and no return to the queue.
    b.fAction = [&] { stage.fScheduler.Remove(&b); };
    stage.fScheduler.RunPass();
    EXPECT_EQ(log, (Log{"c", "b"}));
    EXPECT_EQ(b.fCancels, 1);
    EXPECT_FALSE(stage.fScheduler.Contains(&b));
    stage.fScheduler.Remove(&c);
}

// ---------------------------------------------------------------------------
// Commands

TEST(MMCommand, PostingTwiceQueuesTwoClonesThatRunOnceAndAreDeleted) {
    // Each Post queues a clone of its own and leaves the original with the caller. Two posts
    // therefore make 3 live instances, and after the pass only the original is left.
    FakeStage stage;
    CommandCounters counters;
    {
        CountingCommand command("count", &stage, counters);
        command.Post();
        command.Post();
        EXPECT_EQ(counters.fLive, 3);
        stage.fScheduler.RunPass();
        EXPECT_EQ(counters.fExecuted, 2);
        EXPECT_EQ(counters.fLive, 1) << "each clone deletes itself after it ran";
        stage.fScheduler.RunPass();
        EXPECT_EQ(counters.fExecuted, 2);
    }
    EXPECT_EQ(counters.fLive, 0);
}

TEST(MMCommand, PostedWithoutValueRunsAtTheRightPlace) {
    FakeStage stage;
    Log log;
    CommandCounters counters;
    // The command is never given a value at first, so it keeps -1 and the scheduler picks its
    // place.
    CountingCommand command("command", &stage, counters, &log);

    // Outside a pass: at 30000, ahead of every lower value.
    RecordingTask high("30000", &stage, log), low("29999", &stage, log);
    stage.fScheduler.Insert(&low, 29999);
    stage.fScheduler.Insert(&high, 30000);
    command.Post();
    stage.fScheduler.RunPass();
    EXPECT_EQ(log, (Log{"30000", "command", "29999"}));

    // During a pass: behind the poster and the following tasks of the same
    // value and of that value - 1.
    log.clear();
    RecordingTask a("A 200", &stage, log), b("B 200", &stage, log), c("C 199", &stage, log),
        d("D 198", &stage, log);
    a.fAction = [&] { command.Post(); };
    for (RecordingTask* t : {&a, &b}) stage.fScheduler.Insert(t, 200);
    stage.fScheduler.Insert(&c, 199);
    stage.fScheduler.Insert(&d, 198);
    stage.fScheduler.RunPass();
    EXPECT_EQ(log, (Log{"A 200", "B 200", "C 199", "command", "D 198"}));

    // With a value of its own, below the scheduler's current value - 10.
    log.clear();
    // The tasks are used again with new values, so their names no longer match: B 200 now stands
    // at 195 and C 199 at 189.
    stage.fScheduler.Insert(&a, 200);
    stage.fScheduler.Insert(&b, 195);
    stage.fScheduler.Insert(&c, 189);
    a.fAction = [&] {
        // Gives 200 - 10 = 190, which falls between 195 and 189. The cast is harmless, as even
        // 30001 fits into 16 signed bits.
        command.SetPriority(int16_t(stage.fScheduler.CurrentValue() - 10));
        command.Post();
    };
    stage.fScheduler.RunPass();
    EXPECT_EQ(log, (Log{"A 200", "B 200", "command", "C 199"}));
    EXPECT_EQ(command.Priority(), 190);
    EXPECT_EQ(counters.fLive, 1);
}

// Its members differ in their parameters so that the commands below cover no argument, one, two
// and a value. The log shows which member ran and with what.
struct Target {
    void Touch() { fLog.push_back("touch"); }
    void Take(int32_t n) { fLog.push_back("take " + std::to_string(n)); }
    void Pair(short a, bool b) { fLog.push_back("pair " + std::to_string(a) + (b ? " yes" : " no")); }
    void Value(short v) { fLog.push_back("value " + std::to_string(v)); }
    Log fLog;
};

TEST(MMCommand, ClassCommandsCallTheirMemberWithTheBoundArguments) {
    FakeStage stage;
    Target target;
    // The commands call through a pointer to target, which therefore has to live until the pass
    // has run.
    UUOwned<MMCommand> touch = MakeClassCommand("touch", &stage, &target, &Target::Touch);
    UUOwned<MMCommand> take = MakeClassCommand("take", &stage, &target, &Target::Take, int32_t(7));
    UUOwned<MMCommand> pair = MakeClassCommand("pair", &stage, &target, &Target::Pair, short(-3), true);
    UUOwned<MMCommand> value = MakeValuedClassCommand("value", &stage, &target, &Target::Value, short(12));
    ASSERT_TRUE(touch.IsSet() && take.IsSet() && pair.IsSet() && value.IsSet());

    // Clones of the class command start at -1; the others copy their value.
    touch->SetPriority(500);
    take->SetPriority(400);
    value->SetPriority(300);
    // Although this clone reads -1, the posted touch must run at 500. At -1 it would take 30000
    // and, being posted first, would run ahead of pair.
    EXPECT_EQ(touch->Clone()->Priority(), -1);
    EXPECT_EQ(take->Clone()->Priority(), 400);
    EXPECT_EQ(value->Clone()->Priority(), 300);
    // The clone is a temporary that lives until the comparison is done, and its name's text with
    // it.
    EXPECT_STREQ(pair->Clone()->Name().Text(), "pair");
    EXPECT_EQ(pair->Clone()->Stage(), &stage);

    touch->Post();
    take->Post();
    pair->Post();
    value->Post();
    stage.fScheduler.RunPass();
    // The pair command kept -1 and so runs first, at 30000.
    EXPECT_EQ(target.fLog, (Log{"pair -3 yes", "touch", "take 7", "value 12"}));
}

TEST(MMCommand, ClonesLeftInTheQueueGoWithTheScheduler) {
    // The counters stand outside the block because destructors still write to them. At its end the
    // original goes first, then the stage, whose scheduler must delete the queued clone without
    // executing it.
    CommandCounters counters;
    {
        FakeStage stage;
        CountingCommand command("count", &stage, counters);
        command.Post();
        EXPECT_EQ(counters.fLive, 2);
    }
    EXPECT_EQ(counters.fLive, 0);
    EXPECT_EQ(counters.fExecuted, 0);
}

TEST(MMCommandSet, KeepsCommandsByKeyAndTheFirstOfAKeyCounts) {
    FakeStage stage;
    Log log;
    CommandCounters counters;
    // Only the addresses of these variables act as keys; their equal values play no part.
    int keyA = 0, keyB = 0, missing = 0;
    MMCommandSet set;
    set.Add(&keyA, UUOwned<MMCommand>(new CountingCommand("a first", &stage, counters, &log)));
    set.Add(&keyB, UUOwned<MMCommand>(new CountingCommand("b", &stage, counters, &log)));
    set.Add(&keyA, UUOwned<MMCommand>(new CountingCommand("a second", &stage, counters, &log)));

    EXPECT_STREQ(set.Find(&keyA)->Name().Text(), "a first");
    EXPECT_EQ(set.Find(&missing), nullptr);
    EXPECT_FALSE(set.PostFor(&missing));
    // Posting queues a clone, so the set keeps its own command and can find it again afterwards.
    EXPECT_TRUE(set.PostFor(&keyA));
    stage.fScheduler.RunPass();
    EXPECT_EQ(log, (Log{"a first"}));

    // Replaces the first entry of the key and deletes the old command, so 3 stay alive: a new, b
    // and a second.
    set.Replace(&keyA, UUOwned<MMCommand>(new CountingCommand("a new", &stage, counters, &log)));
    EXPECT_STREQ(set.Find(&keyA)->Name().Text(), "a new");
    EXPECT_EQ(counters.fLive, 3);
    // Removes only the first entry of the key, which uncovers the second one added under it.
    set.Remove(&keyA);
    EXPECT_STREQ(set.Find(&keyA)->Name().Text(), "a second");
    EXPECT_EQ(counters.fLive, 2);

    // A missing key changes nothing; the replacement offered is deleted.
    set.Replace(&missing, UUOwned<MMCommand>(new CountingCommand("lost", &stage, counters, &log)));
    set.Remove(&missing);
    EXPECT_EQ(counters.fLive, 2);
    EXPECT_NE(set.Find(&keyB), nullptr);

    set.RemoveAll();
    EXPECT_EQ(set.Find(&keyA), nullptr);
    EXPECT_EQ(set.Find(&keyB), nullptr);
    EXPECT_EQ(counters.fLive, 0);
}

// ---------------------------------------------------------------------------
// Threads

TEST(MMAbstractThread, StatesFollowActivationSlicesAndTermination) {
    // The states as seen here: 0 is not active, 1 activated but not yet run, 2 has run at least
    // one slice, and 3 the final slice during termination. A body that returns false leads back to
    // 0 and out of the queue.
    FakeStage stage;
    TestThread thread("walker", &stage);
    EXPECT_EQ(thread.State(), 0);
    EXPECT_FALSE(thread.IsScheduled());

    thread.Activate();
    EXPECT_EQ(thread.State(), 1);
    // A thread whose order was never set is queued at 200.
    EXPECT_EQ(stage.fScheduler.OrderOf(&thread), 200);
    thread.Activate();
    stage.fScheduler.RunPass();
    EXPECT_EQ(thread.fSliceStates, (std::vector<int32_t>{1})) << "activating twice queues once";
    EXPECT_EQ(thread.State(), 2);

    thread.fBody = [](TestThread&) { return false; };
    stage.fScheduler.RunPass();
    EXPECT_EQ(thread.State(), 0);
    EXPECT_FALSE(stage.fScheduler.Contains(&thread));
    stage.fScheduler.RunPass();
    EXPECT_EQ(thread.fSliceStates, (std::vector<int32_t>{1, 2}));

    // Terminating an activated thread that never ran: no slice.
    thread.fBody = nullptr;
    thread.Activate();
    // In state 1 the thread has done no work that would need cleaning up, so it goes straight to 0
    // and the slice count stays at 2.
    thread.Terminate();
    EXPECT_EQ(thread.State(), 0);
    EXPECT_FALSE(stage.fScheduler.Contains(&thread));
    EXPECT_EQ(thread.fSliceStates.size(), 2u);
}

TEST(MMAbstractThread, TerminatingARunningThreadGivesOneFinalSliceInState3) {
    FakeStage stage;
    TestThread thread("walker", &stage);
    bool cleanedUp = false;
    // The body returns true even in state 3. Termination must end the thread all the same, without
    // asking for another slice.
    thread.fBody = [&](TestThread& t) {
        if (t.State() == 3) cleanedUp = true;
        return true;
    };
    thread.Activate();
    stage.fScheduler.RunPass();
    thread.SleepFor(1000);

    // Runs the final slice at once, inside this call and without a pass. The sleep of 1000 does
    // not hold it back, and the wake time is reset to 0.
    thread.Terminate();
    EXPECT_TRUE(cleanedUp);
    EXPECT_EQ(thread.fSliceStates, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(thread.State(), 0);
    EXPECT_EQ(thread.WakeTime(), 0);
    EXPECT_FALSE(stage.fScheduler.Contains(&thread));
    // The thread is no longer scheduled, so this must not give it another final slice.
    thread.StopIfScheduled();
    EXPECT_EQ(thread.fSliceStates.size(), 2u);
}

TEST(MMAbstractThread, TerminateCommandEndsAThreadQueuedBehindIt) {
    FakeStage stage;
    TestThread thread("walker", &stage);
    thread.Activate();
    stage.fScheduler.RunPass();

    UUOwned<MMCommand> terminate = thread.TerminateCommand();
    terminate->Post(); // at 201: ahead of the thread
    stage.fScheduler.RunPass();
    // The 1 comes from the first pass, the 3 from inside the command. Had the thread been stepped
    // ahead of the command, a 2 would stand between them.
    EXPECT_EQ(thread.fSliceStates, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(thread.State(), 0);
}

TEST(MMAbstractThread, SleepsByTheStageClock) {
    FakeStage stage;
    TestThread thread("sleeper", &stage);
    thread.fBody = [](TestThread& t) {
        t.SleepFor(50);
        return true;
    };
    stage.fNow = 100;
    thread.Activate();
    stage.fScheduler.RunPass(); // first slice at 100: sleeps until 150
    EXPECT_EQ(thread.WakeTime(), 150);
    // The wake time is 100 + 50 = 150 and is inclusive: at 149 the thread is passed over, at 150
    // it gets its slice.
    stage.fNow = 149;
    stage.fScheduler.RunPass();
    EXPECT_EQ(thread.fSliceStates.size(), 1u);
    stage.fNow = 150;
    stage.fScheduler.RunPass();
    EXPECT_EQ(thread.fSliceStates.size(), 2u);
    EXPECT_TRUE(stage.fScheduler.Contains(&thread)) << "a sleeping thread stays queued";
    thread.Terminate();
}

TEST(MMAbstractThread, SleepingWithoutEndSuspendsAndWakingResumes) {
    FakeStage stage;
    TestThread thread("sleeper", &stage);
    // Sleep without end is noted even on an inactive thread, but Suspended is called only for one
    // that runs. The activation below ends this sleep without calling Resumed, as the count of 1
    // further down shows.
    thread.SleepForever(); // not running: no Suspended
    EXPECT_EQ(thread.fSuspends, 0);
    thread.Activate();
    EXPECT_FALSE(thread.IsAsleep()) << "activation wakes";
    stage.fScheduler.RunPass(); // first slice, state 1 -> 2

    thread.fBody = [](TestThread& t) {
        // The largest signed 32-bit number stands for a sleep without end, not for a wake time to
        // be added to the clock.
        t.SleepFor(0x7FFFFFFF);
        return true;
    };
    stage.fScheduler.RunPass();
    EXPECT_EQ(thread.fSuspends, 1);
    EXPECT_TRUE(thread.IsAsleep());

    // Moves the clock close to its largest signed value to show that no wake time is reached. The
    // slice count stays at 2: the first slice and the one that went to sleep.
    stage.fNow = 0x7FFFFFF0;
    for (int i = 0; i < 3; ++i) stage.fScheduler.RunPass();
    EXPECT_EQ(thread.fSliceStates.size(), 2u);

    // Waking through the resume command (posted at 201) makes it step in the
    // same pass.
    thread.fBody = nullptr;
    // The body was cleared because it would send the thread back to sleep in the resumed slice and
    // raise fSuspends to 2.
    UUOwned<MMCommand> resume = thread.ResumeCommand();
    resume->Post();
    stage.fScheduler.RunPass();
    EXPECT_EQ(thread.fResumes, 1);
    EXPECT_EQ(thread.fSliceStates.size(), 3u);

    // A change that does not cross "asleep" tells nothing.
    thread.SleepFor(10);
    // Only sleep without end counts as asleep for the two hooks, so starting and ending a timed
    // sleep leaves both counts at 1.
    thread.WakeNow();
    EXPECT_EQ(thread.fSuspends, 1);
    EXPECT_EQ(thread.fResumes, 1);
    thread.Terminate();
}

TEST(MMAbstractThread, TraceCommandsAreNamedAndOrderedAfterTheThread) {
    FakeStage stage;
    TestThread thread("walker", &stage);
    // Set before the commands are made, because their value is derived from it: 300 + 1 = 301,
    // which puts them ahead of the thread.
    thread.SetOrder(300);
    EXPECT_EQ(thread.Priority(), 300);

    struct Expect {
        UUOwned<MMCommand> fCommand;
        const char* fName;
    } expects[] = {
        {thread.ActivateCommand(), "Activate walker"},
        {thread.TerminateCommand(), "Terminate walker"},
        {thread.SuspendCommand(), "Suspend walker"},
        {thread.ResumeCommand(), "Resume walker"},
    };
    for (auto& e : expects) {
        ASSERT_TRUE(e.fCommand.IsSet());
        EXPECT_STREQ(e.fCommand->Name().Text(), e.fName);
        EXPECT_EQ(e.fCommand->Priority(), 301);
    }

    // Activated by a command, the thread lands behind it and takes its first
    // slice in the same pass. A queued thread moves with its ordering value.
    expects[0].fCommand->Post();
    stage.fScheduler.RunPass();
    EXPECT_EQ(thread.fSliceStates, (std::vector<int32_t>{1}));
    EXPECT_EQ(thread.State(), 2);
    EXPECT_EQ(stage.fScheduler.OrderOf(&thread), 300);
    thread.SetOrder(120);
    EXPECT_EQ(stage.fScheduler.OrderOf(&thread), 120);
    thread.Terminate();

    TestThread longName("a thread with a rather long name", &stage);
    // A name holds 31 bytes: "Terminate " takes 10 of them, which leaves 21 for the thread's name.
    EXPECT_STREQ(longName.TerminateCommand()->Name().Text(), "Terminate a thread with a rathe");
}

// ---------------------------------------------------------------------------
// Semaphores

TEST(MMSemaphore, BlockedBeforeTheFirstPassHoldsWaitersFromTheFirstPass) {
    FakeStage stage;
    // A new semaphore reads 2 until a pass evaluates it. From then on 0 means that waiters are
    // held, and other values mean released.
    MMManualSemaphore gate("gate", &stage);
    TestThread waiter("waiter", &stage);
    EXPECT_EQ(gate.State(), 2);

    gate.Block();
    waiter.Activate();
    waiter.WaitFor(&gate);
    EXPECT_TRUE(waiter.IsReady()) << "before any pass the state 2 reads as released";

    // The semaphores are evaluated ahead of the tasks, so the gate reads 0 before the waiter's
    // turn comes and no first slice is run.
    stage.fScheduler.RunPass();
    EXPECT_EQ(gate.State(), 0);
    EXPECT_TRUE(waiter.fSliceStates.empty());

    gate.Unblock();
    stage.fScheduler.RunPass();
    EXPECT_EQ(waiter.fSliceStates.size(), 1u);
    waiter.Terminate();
}

// The state of a semaphore is fixed at the start of a pass, so waiters see the same answer
// wherever they stand in the queue. Block and Unblock change the count at once but the state only
// at the next evaluation.
TEST(MMSemaphore, ChangesDuringAPassCountFromTheNextPass) {
    FakeStage stage;
    MMManualSemaphore gate("gate", &stage);
    TestThread waiter("waiter", &stage);
    // Waits again in each slice, so the gate is asked before every slice after the first.
    waiter.fBody = [&](TestThread& t) {
        t.WaitFor(&gate);
        return true;
    };
    waiter.Activate();
    stage.fScheduler.RunPass(); // first slice: waits on an open gate
    stage.fScheduler.RunPass(); // so it is ready at the next pass
    EXPECT_EQ(waiter.fSliceStates.size(), 2u);

    // Blocked by a command ahead of the waiter: the waiter still runs in
    // this pass and is held from the next.
    UUOwned<MMCommand> block = gate.BlockCommand();
    UUOwned<MMCommand> unblock = gate.UnblockCommand();
    EXPECT_STREQ(block->Name().Text(), "Block gate");
    EXPECT_STREQ(unblock->Name().Text(), "Unblock gate");
    block->Post();
    stage.fScheduler.RunPass();
    // The count is already 1, but this pass began with the gate open, so the waiter still gets its
    // third slice. The next pass evaluates the gate as closed.
    EXPECT_EQ(gate.Count(), 1);
    EXPECT_EQ(waiter.fSliceStates.size(), 3u);
    stage.fScheduler.RunPass();
    EXPECT_EQ(waiter.fSliceStates.size(), 3u);

    // Unblocked by a command ahead of the waiter: released from the next pass.
    unblock->Post();
    stage.fScheduler.RunPass();
    // The reverse case: the count is back at 0, yet the waiter stays held for the rest of this
    // pass and gets its fourth slice in the next.
    EXPECT_EQ(gate.Count(), 0);
    EXPECT_EQ(waiter.fSliceStates.size(), 3u);
    stage.fScheduler.RunPass();
    EXPECT_EQ(waiter.fSliceStates.size(), 4u);
    waiter.Terminate();
}

class FakeChannel : public MMSoundChannelState {
public:
    bool IsPlaying() const override { return fPlaying; }
    bool fPlaying = true;
};

TEST(MMSemaphore, SoundFinishedSemaphoreIsReleasedWhileTheChannelIsSilent) {
    FakeStage stage;
    FakeChannel channel;
    MMSoundFinishedSemaphore finished("", &stage, &channel);
    // Without a channel there is nothing to wait for, so this one must read as released even after
    // an evaluation.
    MMSoundFinishedSemaphore watchingNothing("", &stage, nullptr);
    stage.fScheduler.RunPass();
    EXPECT_EQ(finished.State(), 0);
    EXPECT_NE(watchingNothing.State(), 0);
    // The semaphore asks the channel only when a pass evaluates it, so the change shows after the
    // next RunPass.
    channel.fPlaying = false;
    stage.fScheduler.RunPass();
    EXPECT_NE(finished.State(), 0);
}

TEST(MMSemaphore, ADestroyedSemaphoreIsNoLongerEvaluated) {
    FakeStage stage;
    auto first = std::make_unique<MMManualSemaphore>("first", &stage);
    MMManualSemaphore second("second", &stage);
    // The second semaphore is blocked so that its state must drop from 2 to 0. That proves it is
    // still registered and evaluated after the first has been taken out.
    second.Block();
    first.reset();
    stage.fScheduler.RunPass(); // would touch freed memory if still registered
    EXPECT_EQ(second.State(), 0);
}

// ---------------------------------------------------------------------------
// Trace names

class BareThread : public MMAbstractThread {
public:
    using MMAbstractThread::MMAbstractThread;
    // Here only to make the class concrete. The test reads the name the base constructor chose and
    // runs no slice.
    bool RunSlice() override { return false; }
};

class BareCooperativeThread : public MMCooperativeThread {
public:
    using MMCooperativeThread::MMCooperativeThread;
    // Never run by the tests here; a cooperative thread is only constructed and asked for its
    // name.
    void Body() override {}
};

class BareSemaphore : public MMSemaphore {
public:
    using MMSemaphore::MMSemaphore;
    bool IsReleased() const override { return true; }
};

TEST(MMTaskName, EmptyNamesBecomeTheDefaults) {
    FakeStage stage;
    Log log;
    CommandCounters counters;
    RecordingTask task("", &stage, log);
    // A null name is treated like an empty one and gives the default.
    CountingCommand command(nullptr, &stage, counters);
    BareThread abstractThread("", &stage);
    TestThread lightweight("", &stage);
    BareCooperativeThread cooperative("", &stage);
    BareSemaphore semaphore("", &stage);
    MMManualSemaphore manual("", &stage);
    MMSoundFinishedSemaphore sound("", &stage, nullptr);

    EXPECT_STREQ(task.Name().Text(), "some task");
    EXPECT_STREQ(command.Name().Text(), "some command");
    EXPECT_STREQ(abstractThread.Name().Text(), "some abstract thread");
    EXPECT_STREQ(lightweight.Name().Text(), "some lightweight thread");
    EXPECT_STREQ(cooperative.Name().Text(), "some cooperative thread");
    EXPECT_STREQ(semaphore.Name().Text(), "some semaphore");
    EXPECT_STREQ(manual.Name().Text(), "manual semaphore");
    EXPECT_STREQ(sound.Name().Text(), "sound channel semaphore");
    // The default counts as the real name afterwards, so commands derived from the semaphore carry
    // it too.
    EXPECT_STREQ(manual.BlockCommand()->Name().Text(), "Block manual semaphore");
}

TEST(MMTaskName, KeepsAtMost31BytesOfWholeCharacters) {
    MMTaskName name("0123456789012345678901234567890123456789");
    EXPECT_STREQ(name.Text(), "0123456789012345678901234567890");
    name.Assign("abc");
    // Only what fits is appended: 3 bytes are in use, so 28 of the 31 new ones are taken.
    name.Append("0123456789012345678901234567890");
    EXPECT_STREQ(name.Text(), "abc0123456789012345678901234567");
    name.Format("%s-%d", "x", 42);
    EXPECT_STREQ(name.Text(), "x-42");
    // Formatting would give 100 digits, the bar and 53 more characters, 154 in all. The result is
    // cut twice, by the buffer and then by the 31 bytes of the name.
    name.Format("%0100d|%s", 7, "tail beyond the 132-byte buffer that is cut off there");
    EXPECT_EQ(std::strlen(name.Text()), 31u);
    name.Assign(nullptr);
    EXPECT_TRUE(name.IsEmpty());

    // Copying copies all 32 bytes, what lies behind the text included.
    static_assert(sizeof(MMTaskName) == 32);
    MMTaskName longer("a long name of thirty-one bytes");
    MMTaskName shorter = longer;
    shorter.Assign("short");
    // Filled to the last byte beforehand, so an assignment that copied only "short" and its
    // terminator would leave z characters behind and fail the comparison.
    MMTaskName copy("zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz");
    copy = shorter;
    EXPECT_EQ(std::memcmp(&copy, &shorter, sizeof copy), 0);
}

TEST(MMTaskName, NeverCutsADoubleByteCharacter) {
    // MMTaskName follows the active code page without being passed one, so the previous page is
    // put back at the end for the sake of other tests.
    const int previous = plat::ActiveCodePage();
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // Cutting between these two bytes would leave a lone lead byte, which a reader would join with
    // whatever follows it.
    const std::string kana = "\x82\xA0"; // one double-byte character

    struct {
        std::string fText;
        size_t fKeptBytes;
    } cases[] = {
        {std::string(30, 'a') + kana, 30}, // would end at byte 32: left out
        {std::string(29, 'a') + kana + "b", 31},
        {kana + std::string(40, 'a'), 31},
        {std::string(1, 'a') + kana + kana + kana + kana + kana + kana + kana + kana + kana + kana + kana + kana +
             kana + kana + kana + kana,
         31},
    };
    for (const auto& c : cases) {
        // In the first case 30 + 2 = 32 bytes are too many, so the whole character goes and 30
        // stay. In the second, 29 + 2 = 31 fits exactly and only the b is lost.
        MMTaskName name(c.fText.c_str());
        EXPECT_EQ(std::strlen(name.Text()), c.fKeptBytes) << c.fText;
        EXPECT_EQ(std::string(name.Text()), c.fText.substr(0, c.fKeptBytes));
    }

    MMTaskName appended(std::string(28, 'a').c_str());
    appended.Append(kana.c_str());
    // The first character brings the length to 30. The second would need 32, so it is left out
    // whole and one byte stays unused.
    appended.Append(kana.c_str());
    EXPECT_EQ(std::string(appended.Text()), std::string(28, 'a') + kana);

    plat::SetActiveCodePage(previous);
}

} // namespace
