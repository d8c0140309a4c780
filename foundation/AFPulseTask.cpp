#include "foundation/AFPulseTask.h"

#include "platform/Thread.h"

namespace {

constexpr int32_t kNever = AFPulseTask::kNever;


// The due time `period` milliseconds after `now`. A sum that wraps onto
// kNever is moved one millisecond on, because that value means never.
int32_t DueTimeAfter(int32_t now, int32_t period) {
    if (period == kNever) return kNever;
    const int32_t due = ALClockAfter(now, period);
    return due == kNever ? INT32_MIN : due;
}

bool IsDue(int32_t due, int32_t now) { return due != kNever && ALClockDistance(now, due) <= 0; }

// True when due time `a` comes before due time `b`. Live due times lie within
// a few periods of the present, far less than half the clock's range apart,
// so their wrap-around distance orders them.
bool IsEarlier(int32_t a, int32_t b) {
    if (a == kNever) return false;
    if (b == kNever) return true;
    return ALClockDistance(b, a) < 0;
}

} // namespace

// -- AFPulseTask --

AFPulseTask::~AFPulseTask() = default;

void AFPulseTask::ScheduleIn(int32_t milliseconds) {
    fDueTime.store(DueTimeAfter(ALMilliseconds(), milliseconds), std::memory_order_release);
    if (AFPulseTaskManager* manager = Manager()) manager->Wake();
}

// -- AFPulseTaskManager --

AFPulseTaskManager::AFPulseTaskManager() : fRoundCursor(fTasks.End()), fRemovalCursor(fTasks.End()) {}

AFPulseTaskManager::~AFPulseTaskManager() {
    if (IsRunning()) Stop();
    // The tasks outlive the manager; none may keep pointing at it.
    for (TaskList::Iterator it = fTasks.Begin(); it != fTasks.End(); ++it) {
        AFPulseTaskManager* self = this;
        (*it.Value())->fManager.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    }
}

void AFPulseTaskManager::Start() {
    if (IsRunning()) return;
    WinAFPulseTaskThread* worker = new (ALObjectAllocator, 1) WinAFPulseTaskThread(this);
    if (!worker) return;
    fWorker.Set(worker);
    fStopFlag.store(false, std::memory_order_release);
    fWorker->Resume();
}

void AFPulseTaskManager::Stop() {
    fStopFlag.store(true, std::memory_order_release);
    Wake();
    if (!IsRunning()) return;
    fWorker->Join();
    fWorker.Reset();
}

void AFPulseTaskManager::Add(AFPulseTask* task) {
    // Due at once: the present rather than a fixed time, which a wrapped
    // clock would place in the future.
    task->fDueTime.store(ALMilliseconds(), std::memory_order_release);
    task->fManager.store(this, std::memory_order_release);
    {
        ALCriticalSectionLock lock(fLock);
        fTasks.PushBack(task);
    }
    Wake();
}

void AFPulseTaskManager::Remove(AFPulseTask* task) {
    fLock.Enter();
    TaskList::Iterator position = fTasks.Begin();
    while (position != fTasks.End() && *position.Value() != task) ++position;
    if (position != fTasks.End()) {
        while (fRoundCursor == position) {
            if (fRoundThread == plat::CurrentThreadId()) {
                // The task removes itself from its own Pulse: the round is
                // held inside this very call, so waiting would never end.
                // The cursor steps back, so that the round goes on with the
                // task that follows (for the first task it steps back to the
                // end position, and the next step starts at the new first
                // task: the same walk), and the round leaves the removed task
                // alone after its Pulse.
                --fRoundCursor;
                fHandedOutTaskRemoved = true;
                break;
            }
            // The worker is pulsing the task, or has just handed it out: let
            // it move on. The worker never holds the lock across a Pulse.
            fRemovalCursor = position;
            fLock.Leave();
            Wake();
            ALYield();
            fLock.Enter();
        }
        fRemovalCursor = fTasks.End();
        fTasks.Erase(position);
    }
    fLock.Leave();
    task->fManager.store(nullptr, std::memory_order_release);
}

AFPulseTask* AFPulseTaskManager::NextTask() {
    ALCriticalSectionLock lock(fLock);
    if (fRoundCursor == fTasks.End()) {
        fRoundCursor = fTasks.Begin();
    } else {
        ++fRoundCursor;
    }
    // The list is circular: stepping past the anchor would start over.
    if (fRoundCursor == fRemovalCursor && fRoundCursor != fTasks.End()) ++fRoundCursor;
    fHandedOutTaskRemoved = false;
    if (fRoundCursor == fTasks.End()) return nullptr;
    fRoundThread = plat::CurrentThreadId();
    return *fRoundCursor.Value();
}

void AFPulseTaskManager::RunDueTasks() {
    const int32_t now = ALMilliseconds();
    while (AFPulseTask* task = NextTask()) {
        if (!IsDue(task->fDueTime.load(std::memory_order_acquire), now)) continue;

        // While Pulse runs the task counts as never due. A ScheduleIn made
        // meanwhile (by another thread, or by the task itself) therefore
        // shows afterwards as a real due time and is not overwritten by the
        // period Pulse returns: the earlier of the two wins. Otherwise a task
        // returning kNever could lose the ScheduleIn that should wake it, and
        // never run again. The Pulse runs without the lock.
        task->fDueTime.store(kNever, std::memory_order_release);
        const int32_t requested = DueTimeAfter(now, task->Pulse());

        ALCriticalSectionLock lock(fLock);
        if (fHandedOutTaskRemoved) continue; // it removed itself; it may be gone
        int32_t current = task->fDueTime.load(std::memory_order_acquire);
        while (!task->fDueTime.compare_exchange_weak(current, IsEarlier(current, requested) ? current : requested,
                                                      std::memory_order_acq_rel)) {
        }
    }
}

int32_t AFPulseTaskManager::EarliestDueTime() const {
    ALCriticalSectionLock lock(fLock);
    int32_t earliest = kNever;
    for (TaskList::Iterator it = fTasks.Begin(); it != fTasks.End(); ++it) {
        const int32_t due = (*it.Value())->fDueTime.load(std::memory_order_acquire);
        if (IsEarlier(due, earliest)) earliest = due;
    }
    return earliest;
}

// -- WinAFPulseTaskThread --

void WinAFPulseTaskThread::Run() {
    AFPulseTaskManager& manager = *fManager;
    while (!manager.fStopFlag.load(std::memory_order_acquire)) {
        manager.RunDueTasks();
        const int32_t earliest = manager.EarliestDueTime();
        const int32_t now = ALMilliseconds();
        uint32_t wait = plat::kForever;
        if (earliest != kNever) {
            const int32_t left = ALClockDistance(now, earliest);
            wait = left < 0 ? 0 : static_cast<uint32_t>(left);
        }
        manager.fWakeEvent.Wait(wait);
    }
}
