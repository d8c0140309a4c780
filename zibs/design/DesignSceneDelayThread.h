#pragma once
// DesignSceneDelayThread: runs design-scene commands one scheduler turn after
// they were handed over, for work that must not run while the rich-text
// editor is being torn down (ending text editing deletes the editor whose
// own command may be running). It sleeps on its semaphore ("TextDelaySem")
// between commands; Post queues a command and releases the semaphore, and
// the thread's next step, in a later pass of the scheduler, posts every
// queued command to the stage's scheduler in the order they came.
//
// Commands handed over before the thread's step all run, in order: a second
// command never drops the first (it may be a save).
//
// Threads: a lightweight thread of the stage's scheduler; every operation is
// called on the stage thread. The queue is under a lock all the same, so a
// command handed over from another thread is never lost or torn.
// Ownership: the design scene owns the thread, activates it at its start and
// terminates and deletes it at its end; commands still queued then are
// deleted without running. The thread owns its queued commands and its
// semaphore; the stage is not owned.

#include "foundation/MMAbstractThread.h"
#include "foundation/MMCommand.h"
#include "foundation/MMSemaphore.h"
#include "foundation/UUOwned.h"

#include <cstdint>
#include <deque>
#include <mutex>

class MMStageBase;

namespace zibs {

class DesignSceneDelayThread : public MMLightweightThread {
public:
    static constexpr const char* kThreadName = "DesignSceneDelayThread";
    static constexpr const char* kSemaphoreName = "TextDelaySem";
    static constexpr int32_t kThreadOrder = 220;

    explicit DesignSceneDelayThread(MMStageBase* stage);
    ~DesignSceneDelayThread() override;

    // Queues the command (an empty owner queues nothing) and releases the
    // semaphore, so that the command runs in a later turn.
    void Post(UUOwned<MMCommand> command);

    // Waiting: stays while the semaphore holds; otherwise posts the queued
    // commands, blocks the semaphore again and waits on it. Ending: false.
    // First step: blocks the semaphore and waits on it.
    bool StepBody() override;

    // Commands queued and not yet posted.
    int32_t PendingCount() const;
    MMManualSemaphore& Semaphore() { return fSemaphore; }

private:
    MMManualSemaphore fSemaphore;
    mutable std::mutex fLock;
    std::deque<UUOwned<MMCommand>> fCommands; // under fLock
};

} // namespace zibs
