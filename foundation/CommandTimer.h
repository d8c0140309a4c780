#pragma once
// CommandTimer: posts commands after a delay. A lightweight engine thread that
// keeps a list of pending requests (command, due time of the engine clock
// ALMilliseconds). While requests are pending it wakes every period and posts
// each command whose due time has passed, showing the wait cursor while it
// does so; while none are pending it waits on its own manual semaphore and
// costs nothing until Add unblocks it.
//
// Its ordering value is 499, so in each pass it runs before tasks of the
// default thread value 200. A posted command keeps its own ordering value:
// posting only queues a clone, which runs later in the same pass when its
// value places it behind the timer, else at the next pass.
//
// Threads: stage thread only, like every lightweight thread (Add included).
// Ownership: the owner creates, activates and deletes the timer; the timer
// owns its pending records and their commands. A pending command runs when
// due whatever happened in the meantime to the objects it is bound to, so
// callers give it only commands whose objects outlive the delay.

#include <cstdint>

#include "foundation/MMAbstractThread.h"
#include "foundation/MMCommand.h"
#include "foundation/MMSemaphore.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"

class MMStageBase;

// One pending request: the command (owned by the record's timer) and the
// engine-clock time after which it is posted.
struct CommandStruct {
    MMCommand* fCommand;
    int32_t fDueTime;
};

class CommandTimer : public MMLightweightThread {
public:
    static constexpr int32_t kOrder = 499;

    // An inactive thread with an empty list, the semaphore "Timer Semaphore"
    // (block count 0) on the stage, the period in milliseconds and ordering
    // value 499. The owner activates it.
    CommandTimer(MMStageBase* stage, const char* name, int32_t period);
    // Terminates the thread when it is scheduled, then deletes every pending
    // record, front first, with its command (never posted).
    ~CommandTimer() override;

    // Takes the command and posts it once the engine clock has passed
    // ALMilliseconds() + delay. A timer waiting on its semaphore becomes ready
    // at the next pass. An empty command is ignored.
    void Add(UUOwned<MMCommand> command, int32_t delay);
    // The same for a command handed over by plain pointer (the timer owns it
    // from here on; null is ignored).
    void QueueCommand(MMCommand* command, int32_t delay) { Add(UUOwned<MMCommand>(command), delay); }

    // State 1: sleep one period. State 2: post the due commands, then poll
    // again after a period while requests remain, else wait on the semaphore.
    // State 3: release the semaphore and finish.
    bool StepBody() override;

    int32_t PendingCount() const;
    // The requests pending in every timer of the process: 0 when no timer
    // holds a command that is still to be posted (the stage input hook's
    // idle test, framework/StageInputScript.h). Stage thread.
    static int32_t PendingInAllTimers() { return sPendingInAllTimers; }
    int32_t Period() const { return fPeriod; }
    const MMManualSemaphore& TimerSemaphore() const { return fSemaphore; }

private:
    // Posts and frees every record due before now, front first, restarting
    // the scan at the front after each one.
    void PostDueCommands();

    UUList<CommandStruct*> fRequests;
    int32_t fPeriod;
    static int32_t sPendingInAllTimers; // the sum of every timer's fRequests.Count()
    MMManualSemaphore fSemaphore;
};
