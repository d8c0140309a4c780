/*
 * Ties each semaphore's lifetime to its place in the stage scheduler's list, which the scheduler
 * walks to refresh states. The base class registers and unregisters; the derived classes supply a
 * default name and the release condition.
 */
#include "foundation/MMSemaphore.h"

#include "foundation/MMStageBase.h"
#include "foundation/MMThreadScheduler.h"

namespace {

const char* NameOr(const char* name, const char* fallback) {
    return name && name[0] ? name : fallback;
}

} // namespace

MMSemaphore::MMSemaphore(const char* name, MMStageBase* stage)
    : fName(NameOr(name, "some semaphore")), fState(kNotEvaluated), fStage(stage) {
    if (fStage) fStage->Scheduler().AddSemaphore(this);
}

MMSemaphore::~MMSemaphore() {
    // The scheduler keeps a bare pointer, so a semaphore left listed would be evaluated after its
    // destruction. The stage's scheduler must therefore still exist here.
    if (fStage) fStage->Scheduler().RemoveSemaphore(this);
}

// --- MMManualSemaphore ---------------------------------------------------

MMManualSemaphore::MMManualSemaphore(const char* name, MMStageBase* stage)
    : MMSemaphore(NameOr(name, "manual semaphore"), stage), fCount(0) {}

MMManualSemaphore::~MMManualSemaphore() = default;

UUOwned<MMCommand> MMManualSemaphore::BlockCommand() {
    MMTaskName name;
    // The task name holds 31 bytes: "Block " takes 6, so at most 25 bytes of the semaphore's name
    // remain.
    name.Format("Block %s", Name().Text());
    return MakeClassCommand(name.Text(), Stage(), this, &MMManualSemaphore::Block);
}

UUOwned<MMCommand> MMManualSemaphore::UnblockCommand() {
    MMTaskName name;
    name.Format("Unblock %s", Name().Text());
    return MakeClassCommand(name.Text(), Stage(), this, &MMManualSemaphore::Unblock);
}

// --- MMSoundFinishedSemaphore --------------------------------------------

MMSoundFinishedSemaphore::MMSoundFinishedSemaphore(const char* name, MMStageBase* stage,
                                                   const MMSoundChannelState* channel)
    : MMSemaphore(NameOr(name, "sound channel semaphore"), stage), fChannel(channel) {}

MMSoundFinishedSemaphore::~MMSoundFinishedSemaphore() = default;

bool MMSoundFinishedSemaphore::IsReleased() const {
    // Without a channel there is nothing to wait for, so waiters go on.
    return !fChannel || !fChannel->IsPlaying();
}
