/*
 * Calls a list of tasks at intervals from one scheduler thread. Tasks put themselves on the list
 * of the thread chosen at construction, directly or through a command, and StepBody passes each
 * one the elapsed milliseconds. The list holds plain pointers, so a task must be off it before it
 * is destroyed.
 */
#include "tavik/engine/SimpleTask.h"

#include "foundation/MMStageBase.h"
#include "platform/Clock.h"

#include <algorithm>

namespace tavik {

namespace {
SimpleTaskThread* gGlobalThread = nullptr;
}

// The global thread is looked up once, here; a later SetGlobal does not move existing tasks.
SimpleTaskBase::SimpleTaskBase(SimpleTaskThread* thread)
    : fThread(thread != nullptr ? thread : SimpleTaskThread::Global()) {}

SimpleTaskBase::~SimpleTaskBase() = default;

void SimpleTaskBase::Register() {
    if (fThread != nullptr) {
        fThread->Add(this);
        fRegistered = 1;
    }
}

void SimpleTaskBase::Unregister() {
    if (fThread != nullptr) {
        fThread->Remove(this);
    }
    fRegistered = 0;
}

UUOwned<MMCommand> SimpleTaskBase::MakeRegisterCommand() {
    MMStageBase* stage = fThread != nullptr ? fThread->Stage() : nullptr;
    return MakeClassCommand("Register Task", stage, this, &SimpleTaskBase::Register);
}

UUOwned<MMCommand> SimpleTaskBase::MakeUnregisterCommand() {
    MMStageBase* stage = fThread != nullptr ? fThread->Stage() : nullptr;
    return MakeClassCommand("unregister Task", stage, this, &SimpleTaskBase::Unregister);
}

// Inside a constructor the virtual call reaches this class's version, so an override of Register
// in a derived class is not run.
SimpleTask::SimpleTask(SimpleTaskThread* thread) : SimpleTaskBase(thread) { Register(); }

SimpleTask::~SimpleTask() {
    if (IsRegistered()) {
        Unregister();
    }
}

SimpleTaskThread::SimpleTaskThread(MMStageBase* stage, int32_t periodMs)
    : MMLightweightThread("Simple Task Thread", stage), fPeriod(periodMs),
      fLastStep(stage != nullptr ? static_cast<uint32_t>(stage->Now()) : plat::Milliseconds()) {}

SimpleTaskThread::~SimpleTaskThread() {
    // Cleared so that Global() does not hand out a deleted thread.
    if (gGlobalThread == this) {
        gGlobalThread = nullptr;
    }
}

bool SimpleTaskThread::StepBody() {
    const uint32_t now = plat::Milliseconds();
    // Unsigned subtraction survives the clock's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    const auto elapsed = static_cast<int32_t>(now - fLastStep);
    bool goesOn = false;
    if (State() == kActivated || State() == kRunning) {
        // A task may leave (or others join) during its step: step a copy and
        // skip tasks that are gone.
        const std::vector<SimpleTaskBase*> tasks = fTasks;
        for (SimpleTaskBase* task : tasks) {
            // Only the pointer is compared, so a task deleted by an earlier one is never touched.
            if (std::find(fTasks.begin(), fTasks.end(), task) != fTasks.end()) {
                task->Step(elapsed);
            }
        }
        SleepFor(fPeriod);
        goesOn = true;
    }
    // Read again after the steps, so the time the tasks took is not part of the next elapsed
    // value.
    fLastStep = plat::Milliseconds();
    return goesOn;
}

void SimpleTaskThread::Remove(SimpleTaskBase* task) {
    auto it = std::find(fTasks.begin(), fTasks.end(), task);
    if (it != fTasks.end()) {
        fTasks.erase(it);
    }
}

SimpleTaskThread* SimpleTaskThread::Global() { return gGlobalThread; }

void SimpleTaskThread::SetGlobal(SimpleTaskThread* thread) { gGlobalThread = thread; }

} // namespace tavik
