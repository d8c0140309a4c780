#pragma once
// Pulse tasks: small periodic jobs that must run on time whatever the user
// interface or the stage is doing (refilling a streamed sound buffer, reading
// a sound file ahead).
//
// An AFPulseTaskManager keeps a list of tasks and runs them on one
// operating-system thread of its own, a WinAFPulseTaskThread. The thread runs
// the list in rounds: each round pulses, in list order, every task whose due
// time has come; then the thread sleeps on an auto-reset event until the
// earliest due time, or until Add, ScheduleIn, Remove or Stop wakes it.
//
// Time is the engine clock (ALMilliseconds). It wraps, so due times are
// compared by their wrap-around distance from the present, never by plain
// value; a due time of AFPulseTask::kNever means "not until rescheduled".
//
// Threads: Pulse is only ever called on the manager's own thread (or, with no
// thread started, by whoever calls RunDueTasks), so a task needs no lock
// against itself. Start, Stop and the destructor belong to the manager's
// owner. Add, Remove and ScheduleIn may be called from any thread, including
// from inside a Pulse. Remove waits while the task it removes is being pulsed
// on another thread, so its caller must not hold a lock that that Pulse takes.
//
// Ownership: the manager does not own its tasks. Whoever adds a task removes
// it before deleting it; Remove returns only once no Pulse of the task runs
// and none will. The manager owns its thread object from Start to Stop.

#include "foundation/ALAllocator.h"
#include "foundation/ALThread.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"
#include "platform/Sync.h"

#include <atomic>
#include <cstdint>

class AFPulseTaskManager;
class WinAFPulseTaskThread;

// The base of every pulse task. A task is in at most one manager at a time.
class AFPulseTask {
public:
    // The due time, and the period Pulse returns, that mean "never".
    static constexpr int32_t kNever = INT32_MAX;

    // Not in a manager, never due.
    AFPulseTask() = default;
    // The task must have been removed from its manager first.
    virtual ~AFPulseTask();
    AFPulseTask(const AFPulseTask&) = delete;
    AFPulseTask& operator=(const AFPulseTask&) = delete;

    // Does the task's work (on the manager's thread) and returns the number of
    // milliseconds until it wants to run again (0: in the next round), or
    // kNever for not again until ScheduleIn.
    virtual int32_t Pulse() = 0;

    // Makes the task due `milliseconds` from now (kNever: never) and wakes its
    // manager's thread. A ScheduleIn made while the task's Pulse runs is kept
    // when it asks for an earlier run than Pulse's result. Without a manager
    // only the due time changes.
    void ScheduleIn(int32_t milliseconds);

    // The manager holding the task; null when it is in none.
    AFPulseTaskManager* Manager() const { return fManager.load(std::memory_order_acquire); }

private:
    friend class AFPulseTaskManager;

    // Written by the manager's thread after each Pulse and by ScheduleIn and
    // Add on other threads, hence atomic.
    std::atomic<int32_t> fDueTime{kNever};
    std::atomic<AFPulseTaskManager*> fManager{nullptr};
};

// Keeps the tasks and the thread that pulses them.
class AFPulseTaskManager {
public:
    // Empty list, no round in progress, no thread yet.
    AFPulseTaskManager();
    // Stops the thread when it still runs; the tasks still in the list are
    // left in no manager.
    virtual ~AFPulseTaskManager();
    AFPulseTaskManager(const AFPulseTaskManager&) = delete;
    AFPulseTaskManager& operator=(const AFPulseTaskManager&) = delete;

    // One round over the list: pulses every task that is due now, in list
    // order, and gives it the due time its Pulse asks for. A task added during
    // the round is reached in the same round. Called by the manager's thread;
    // by hand only while no thread is started.
    virtual void RunDueTasks();

    // Creates the thread and lets it run. Does nothing while a thread exists,
    // or when the thread object cannot be allocated.
    void Start();
    // Asks the thread to end, wakes it and waits without time-out until it
    // has ended (a Pulse in progress finishes first; no further round starts),
    // then deletes it. Does nothing more without a thread.
    void Stop();
    // True between Start and Stop.
    bool IsRunning() const { return fWorker.IsSet(); }

    // Appends the task, due at once, and wakes the thread. The task must not
    // be in a manager.
    void Add(AFPulseTask* task);
    // Takes the task out of the list, waiting first while another thread is
    // pulsing it; afterwards the task's manager is null and its Pulse is not
    // called again. A task not in the list is only given a null manager. A task
    // may remove itself from inside its own Pulse: it is taken out at once and
    // the round goes on with the next task.
    void Remove(AFPulseTask* task);

    // The earliest due time of all tasks; kNever when none is due ever.
    int32_t EarliestDueTime() const;

private:
    friend class AFPulseTask;
    friend class WinAFPulseTaskThread;

    using TaskList = UUList<AFPulseTask*>;

    // Hands out the next task of the current round, or null when the round is
    // over (the next call starts a new one). Skips the task that Remove waits
    // for, so that a busy worker cannot keep it from being removed.
    AFPulseTask* NextTask();
    // Wakes the thread.
    void Wake() { fWakeEvent.Set(); }

    TaskList fTasks;                     // in the order added; not owned
    TaskList::Iterator fRoundCursor;     // the task handed out last; End: no round
    mutable ALCriticalSection fLock;     // guards the list, both cursors and the two fields below
    TaskList::Iterator fRemovalCursor;   // the task Remove waits for; End: none
    UUOwned<WinAFPulseTaskThread> fWorker;
    std::atomic<bool> fStopFlag{false};  // set by Stop, read by the thread
    plat::Event fWakeEvent{plat::EventReset::kAuto};
    uint32_t fRoundThread = 0;           // the thread that runs the current round
    bool fHandedOutTaskRemoved = false;  // the task handed out last removed itself
};

// The manager's thread: created suspended by Start; its body is the worker
// loop, which runs a round, sleeps until the earliest due time or a wake-up,
// and ends as soon as it finds the stop flag set before a round.
class WinAFPulseTaskThread final : public ALUserThread {
public:
    explicit WinAFPulseTaskThread(AFPulseTaskManager* manager) : fManager(manager) {}

protected:
    void Run() override;

private:
    AFPulseTaskManager* fManager; // not owned; owns this thread
};
