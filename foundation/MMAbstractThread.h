#pragma once
// Engine threads: cooperative tasks that the stage's scheduler steps one slice
// at a time while they are ready. A thread sleeps until a time of the stage
// clock (MMStageBase::Now) or waits on a semaphore whose state the scheduler
// re-evaluates at the start of every pass.
//
//   MMAbstractThread     states, wake conditions, queueing; RunSlice is the
//                        subclass's slice
//   MMLightweightThread  runs its slices on the stage thread (StepBody)
//   MMCooperativeThread  runs its Body on an operating-system thread of its
//                        own that takes strict turns with the stage thread
//
// States: 0 inactive, 1 activated (queued, not yet stepped), 2 running,
// 3 terminating (one final slice after Terminate of a running thread).
//
// Threads: stage thread only (a cooperative body also uses its own thread
// while the stage thread waits for it). Each thread belongs to its owner,
// which activates it and terminates it (when scheduled) before deleting it;
// the scheduler never owns a thread. The stage and the wait object are not
// owned.

#include <cstdint>
#include <memory>

#include "foundation/MMCommand.h"
#include "foundation/MMQueuedTask.h"
#include "platform/Sync.h"
#include "platform/Thread.h"

class ALThread;
class MMSemaphore;

class MMAbstractThread : public MMQueuedTask {
public:
    enum : int32_t {
        kInactive = 0,
        kActivated = 1,
        kRunning = 2,
        kTerminating = 3,
    };
    // The wake time of a thread that sleeps without end.
    static constexpr int32_t kNever = 0x7FFFFFFF;
    static constexpr int32_t kDefaultOrder = 200;

    // State 0, wake time 0, no wait object, ordering value 200; an empty or
    // null name becomes "some abstract thread".
    MMAbstractThread(const char* name, MMStageBase* stage);
    ~MMAbstractThread() override;
    MMAbstractThread(const MMAbstractThread&) = delete;

    // Not ready: stays queued, state unchanged. Ready: one RunSlice; state 2
    // when it wants more slices, else 0 (and the thread leaves the queue).
    bool Step() override;
    // Taken out of the queue: a running thread gets one final slice in state
    // 3; then the state is 0.
    void Cancel() override;

    // Waiting on a semaphore: its state is non-zero. Else false when sleeping
    // without end, else whether the stage clock has reached the wake time.
    virtual bool IsReady() const;
    // One slice of work; true when the thread wants more slices.
    virtual bool RunSlice() = 0;
    // A running thread went to sleep without end. Nothing here.
    virtual void Suspended();
    // Such a thread got a wake time or a wait object again. Nothing here.
    virtual void Resumed();

    // Queues an inactive thread at its ordering value, ready at once (state
    // 1). Nothing for a thread that is not inactive, or when the queue has no
    // memory for it.
    void Activate();
    // Takes a queued thread out of the queue (which cancels it), then wake
    // time 0 and no wait object.
    void Terminate();
    // Stores the ordering value; a queued thread moves to it.
    void SetOrder(int32_t value);
    int32_t Priority() const { return fOrder; }

    // Sleeps ms milliseconds of stage time; 0x7FFFFFFF sleeps without end.
    void SleepFor(int32_t ms);
    // Sleeps until the stage time reaches the time (no wait object).
    void SleepUntil(int32_t time);
    // Waits until the semaphore is released (no wake time).
    void WaitFor(MMSemaphore* semaphore);
    void SleepForever() { SleepUntil(kNever); }
    void WakeNow() { SleepFor(0); }
    // Sleeping without end and waiting on nothing.
    bool IsAsleep() const { return fWakeTime == kNever && !fWaitObject; }
    int32_t State() const { return fState; }
    int32_t WakeTime() const { return fWakeTime; }
    MMSemaphore* WaitObject() const { return fWaitObject; }

    // Commands for the thread's stage that run Activate, Terminate,
    // SleepForever and WakeNow on this thread, named "Activate ",
    // "Terminate ", "Suspend " and "Resume " followed by the thread's name,
    // with the ordering value of the thread + 1. Empty when memory runs out.
    UUOwned<MMCommand> ActivateCommand();
    UUOwned<MMCommand> TerminateCommand();
    UUOwned<MMCommand> SuspendCommand();
    UUOwned<MMCommand> ResumeCommand();

protected:
    int32_t fState;

private:
    // Sets the wake condition and tells a running thread when it fell asleep
    // without end or woke from such a sleep.
    void SetWakeCondition(int32_t time, MMSemaphore* semaphore);
    UUOwned<MMCommand> MakeCommand(const char* prefix, void (MMAbstractThread::*member)());

    int32_t fWakeTime;
    MMSemaphore* fWaitObject;
    int32_t fOrder;
};

// A thread whose slices run on the stage thread: each slice is one StepBody.
class MMLightweightThread : public MMAbstractThread {
public:
    // An empty or null name becomes "some lightweight thread".
    MMLightweightThread(const char* name, MMStageBase* stage);
    ~MMLightweightThread() override;

    // Clears the yield flag and runs StepBody.
    bool RunSlice() override;
    // The slice's work; false when the thread has finished.
    virtual bool StepBody() = 0;

    // Set the yield flag, then as MMAbstractThread.
    void SleepFor(int32_t ms);
    void SleepUntil(int32_t time);
    void WaitFor(MMSemaphore* semaphore);

    // The state is not 0.
    bool IsScheduled() const { return fState != kInactive; }
    // Terminate when scheduled.
    void StopIfScheduled();

private:
    bool fYield;
};

// A thread whose Body runs on an operating-system thread of its own. The body
// and the stage thread take strict turns through two auto-reset events: a
// slice hands control to the body and waits until the body yields (through
// one of the yielding sleeps or waits) or returns, so at any time exactly one
// of them runs and the body may use every stage-thread structure. A yielding
// call returns false once the thread is being terminated; the body must then
// return. The body's thread finds the creating thread's ALThread object as
// its current thread.
//
// When the operating-system thread cannot be started the thread stays in
// state 1 and tries again at its next ready slice.
class MMCooperativeThread : public MMAbstractThread {
public:
    // An empty or null name becomes "some cooperative thread".
    MMCooperativeThread(const char* name, MMStageBase* stage);
    // Owners terminate the thread (and its body returns) before deleting it.
    ~MMCooperativeThread() override;

    // Keeps the state at 1 while the operating-system thread has not started.
    bool Step() override;
    // Starts the body's thread on the first slice, then hands control to the
    // body until it yields or returns; false once the body has returned.
    bool RunSlice() override;

    // Starts the body's thread (it waits for the first hand-over); false when
    // it cannot be created.
    virtual bool StartOSThread();
    // Releases the body's thread and the thread's own event.
    virtual void CloseOSThread();
    // The thread's work, run on its own thread.
    virtual void Body() = 0;

protected:
    // The yielding forms, for the body only: the sleep or wait of
    // MMAbstractThread, then Yield. False tells the body to end.
    bool SleepFor(int32_t ms);
    bool SleepUntil(int32_t time);
    bool WaitFor(MMSemaphore* semaphore);
    // Hands control back to the stage thread and waits for the next slice;
    // returns the continue flag. For the body only.
    bool Yield();

private:
    // The body's thread: waits for the first hand-over, runs Body, reports
    // that it finished and hands control back for the last time.
    void Entry();

    // Written by the side that runs and read by the other after the hand-over
    // events have passed control, which orders the accesses.
    bool fContinue;
    bool fFinished;
    plat::Thread fOSThread;
    std::unique_ptr<plat::Event> fOwnEvent;
    plat::Event* fHandOver;
    ALThread* fCreator;
};
