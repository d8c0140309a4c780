#pragma once
// Semaphores that engine threads wait on (MMAbstractThread::WaitFor). A
// semaphore registers with its stage's scheduler, which at the start of every
// pass stores each semaphore's IsReleased in its state; a waiting thread is
// ready while that state is non-zero. So a change made during a pass releases
// or holds waiters only from the next pass on. Before the first pass the
// state is 2 (reads as released).
//
//   MMManualSemaphore          released while its block count is 0
//   MMSoundFinishedSemaphore   released while a sound channel is not playing
//
// Threads: stage thread only; nothing locks. A semaphore belongs to its owner
// and keeps a pointer to its stage (not owned); owners destroy the threads
// that wait on a semaphore before the semaphore.

#include <cstdint>

#include "foundation/MMCommand.h"
#include "foundation/MMTaskName.h"

class MMStageBase;
class MMThreadScheduler;

class MMSemaphore {
public:
    // The state before the first pass.
    static constexpr int32_t kNotEvaluated = 2;

    // Copies the trace name (empty or null: "some semaphore") and registers
    // with the stage's scheduler.
    MMSemaphore(const char* name, MMStageBase* stage);
    // Unregisters from the stage's scheduler.
    virtual ~MMSemaphore();
    MMSemaphore(const MMSemaphore&) = delete;
    MMSemaphore& operator=(const MMSemaphore&) = delete;

    // Whether waiters may go on now.
    virtual bool IsReleased() const = 0;

    // The result of the latest evaluation: non-zero = released.
    int32_t State() const { return fState; }
    const MMTaskName& Name() const { return fName; }
    MMStageBase* Stage() const { return fStage; }

private:
    friend class MMThreadScheduler;
    // Called by the scheduler at the start of every pass.
    void Evaluate() { fState = IsReleased() ? 1 : 0; }

    MMTaskName fName;
    int32_t fState;
    MMStageBase* fStage;
};

// A semaphore that code blocks and unblocks by hand; released while the block
// count is 0.
class MMManualSemaphore : public MMSemaphore {
public:
    // Block count 0; an empty or null name becomes "manual semaphore".
    MMManualSemaphore(const char* name, MMStageBase* stage);
    ~MMManualSemaphore() override;

    bool IsReleased() const override { return fCount == 0; }

    void Block() { ++fCount; }
    void Unblock() { --fCount; }
    int32_t Count() const { return fCount; }

    // Commands for the semaphore's stage named "Block <name>" and
    // "Unblock <name>" that run Block and Unblock; empty when memory runs out.
    UUOwned<MMCommand> BlockCommand();
    UUOwned<MMCommand> UnblockCommand();

private:
    int32_t fCount;
};

// What a sound-finished semaphore asks of the logical sound channel it
// watches. The sound channels live in the engine layer above the foundation
// and implement this.
class MMSoundChannelState {
public:
    // Whether a sound is playing on the channel now.
    virtual bool IsPlaying() const = 0;

protected:
    ~MMSoundChannelState() = default;
};

// Released while the watched channel is not playing (and when it watches no
// channel). The channel is not owned and must outlive the semaphore.
class MMSoundFinishedSemaphore : public MMSemaphore {
public:
    // An empty or null name becomes "sound channel semaphore".
    MMSoundFinishedSemaphore(const char* name, MMStageBase* stage, const MMSoundChannelState* channel);
    ~MMSoundFinishedSemaphore() override;

    bool IsReleased() const override;

private:
    const MMSoundChannelState* fChannel;
};
