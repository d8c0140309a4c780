#pragma once
// MMStageBase: what the foundation's queued tasks, engine threads and
// semaphores need of the stage they belong to: the stage's scheduler (where
// commands are posted, threads queued and semaphores registered) and the stage
// clock that every engine thread sleeps by. The stage itself lives in the
// engine layer above the foundation and derives from this interface; tests
// derive small fakes from it.
//
// Threads: used on the stage thread only (and by a cooperative thread's body
// while the stage thread waits for it). The stage owns its scheduler; tasks
// and semaphores only keep a pointer to the stage and never own it.

#include <cstdint>

class MMThreadScheduler;

class MMStageBase {
public:
    virtual ~MMStageBase() = default;

    // The run queue of this stage.
    virtual MMThreadScheduler& Scheduler() = 0;
    // The stage time in milliseconds: the clock of every engine thread.
    virtual int32_t Now() const = 0;

protected:
    MMStageBase() = default;
    MMStageBase(const MMStageBase&) = default;
    MMStageBase& operator=(const MMStageBase&) = default;
};
