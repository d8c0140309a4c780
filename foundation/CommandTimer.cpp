#include "foundation/CommandTimer.h"

#include "foundation/ALAllocator.h"
#include "foundation/ALThread.h"
#include "platform/Cursor.h"

int32_t CommandTimer::sPendingInAllTimers = 0;

CommandTimer::CommandTimer(MMStageBase* stage, const char* name, int32_t period)
    : MMLightweightThread(name, stage), fPeriod(period), fSemaphore("Timer Semaphore", stage) {
    SetOrder(kOrder);
}

CommandTimer::~CommandTimer() {
    // The final slice (state 3) releases the semaphore while this object is
    // still whole.
    StopIfScheduled();
    while (fRequests.Count() > 0) {
        CommandStruct* record = fRequests.Front();
        fRequests.PopFront();
        --sPendingInAllTimers;
        MMCommand::Delete(record->fCommand);
        delete record;
    }
}

void CommandTimer::Add(UUOwned<MMCommand> command, int32_t delay) {
    if (!command.IsSet()) return;
    // The engine clock wraps: the due time wraps with it (a plain signed sum
    // would overflow near the wrap, or for a long delay).
    const int32_t due = ALClockAfter(ALMilliseconds(), delay);
    CommandStruct* record = new (ALObjectAllocator, 1) CommandStruct{nullptr, due};
    if (!record) ALStopOutOfMemory("command timer request");
    record->fCommand = command.Release();
    fRequests.PushBack(record);
    ++sPendingInAllTimers;
    if (fSemaphore.Count() == 1) fSemaphore.Unblock();
}

int32_t CommandTimer::PendingCount() const {
    return fRequests.Count();
}

void CommandTimer::PostDueCommands() {
    const int32_t now = ALMilliseconds();
    for (;;) {
        auto it = fRequests.Begin();
        // Wrap-around difference: the engine clock is a signed 32-bit reading.
        while (it != fRequests.End() && ALClockDistance((*it.Value())->fDueTime, now) <= 0) {
            ++it;
        }
        if (it == fRequests.End()) return;
        CommandStruct* record = *it.Value();
        plat::SetCursor(plat::SystemCursorShape(plat::SystemCursor::kWait));
        record->fCommand->Post();
        MMCommand::Delete(record->fCommand);
        fRequests.Erase(it);
        --sPendingInAllTimers;
        delete record;
    }
}

bool CommandTimer::StepBody() {
    switch (State()) {
    case kActivated:
        SleepFor(fPeriod);
        return true;
    case kRunning:
        PostDueCommands();
        if (fRequests.Count() > 0) {
            SleepFor(fPeriod);
        } else if (fSemaphore.Count() == 0) {
            fSemaphore.Block();
            WaitFor(&fSemaphore);
        }
        return true;
    case kTerminating:
        while (fSemaphore.Count() > 0) fSemaphore.Unblock();
        return false;
    default:
        return false;
    }
}
