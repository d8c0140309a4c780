#include "zibs/design/DesignSceneDelayThread.h"

#include <utility>

namespace zibs {

DesignSceneDelayThread::DesignSceneDelayThread(MMStageBase* stage)
    : MMLightweightThread(kThreadName, stage), fSemaphore(kSemaphoreName, stage) {
    SetOrder(kThreadOrder);
}

DesignSceneDelayThread::~DesignSceneDelayThread() {
    // The thread may still be queued when its owner forgot to stop it.
    StopIfScheduled();
}

void DesignSceneDelayThread::Post(UUOwned<MMCommand> command) {
    if (!command.IsSet()) return;
    {
        std::lock_guard<std::mutex> lock(fLock);
        fCommands.push_back(command);
    }
    // Released once, however many commands come before the next step: a
    // count below 0 would hold the semaphore for good.
    if (fSemaphore.Count() > 0) fSemaphore.Unblock();
}

int32_t DesignSceneDelayThread::PendingCount() const {
    std::lock_guard<std::mutex> lock(fLock);
    return static_cast<int32_t>(fCommands.size());
}

bool DesignSceneDelayThread::StepBody() {
    if (State() == kTerminating) return false;
    if (State() == kRunning) {
        if (!fSemaphore.IsReleased()) return true;
        std::deque<UUOwned<MMCommand>> due;
        {
            std::lock_guard<std::mutex> lock(fLock);
            due.swap(fCommands);
        }
        for (const UUOwned<MMCommand>& command : due) command->Post();
    }
    // Held until the next command; a command that came first leaves it
    // released, so that it runs in the next turn.
    if (PendingCount() == 0 && fSemaphore.Count() <= 0) fSemaphore.Block();
    WaitFor(&fSemaphore);
    return true;
}

} // namespace zibs
