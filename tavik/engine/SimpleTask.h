#pragma once
// Simple tasks: objects called periodically with the time that passed,
// without a thread of their own (blinking text cursors, the design scene).
// One lightweight thread, SimpleTaskThread, holds the registered tasks and
// steps each of them once per period. The application makes one global thread
// with a period of 50 ms with its scenes; a task that names no thread uses it.
//
// Threads: the main loop's thread (the thread runs as a scheduler entry).
// Ownership: the thread does not own its tasks; a SimpleTask leaves its
// thread when deleted. The global thread belongs to whoever set it.

#include "foundation/MMAbstractThread.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"

#include <cstdint>
#include <vector>

namespace tavik {

class SimpleTaskThread;

class SimpleTaskBase {
public:
    // Not registered; a null thread means the global one (when there is one).
    explicit SimpleTaskBase(SimpleTaskThread* thread);
    virtual ~SimpleTaskBase();
    SimpleTaskBase(const SimpleTaskBase&) = delete;
    SimpleTaskBase& operator=(const SimpleTaskBase&) = delete;

    // The task's work; elapsed is the time since the thread's previous step.
    virtual void Step(int32_t elapsedMs) = 0;
    // Appends the task to its thread's list (no check for duplicates).
    virtual void Register();
    // Removes one entry of the task from the list.
    virtual void Unregister();

    // Commands that register or unregister the task when they run, so that a
    // task can join or leave from inside a scheduler pass; empty when memory
    // runs out.
    UUOwned<MMCommand> MakeRegisterCommand();
    UUOwned<MMCommand> MakeUnregisterCommand();

    bool IsRegistered() const { return fRegistered != 0; }
    SimpleTaskThread* Thread() const { return fThread; }

private:
    SimpleTaskThread* fThread;
    int32_t fRegistered = 0;
};

// Registers itself when made and unregisters when deleted.
class SimpleTask : public SimpleTaskBase {
public:
    explicit SimpleTask(SimpleTaskThread* thread);
    ~SimpleTask() override;
};

class SimpleTaskThread : public MMLightweightThread {
public:
    static constexpr int32_t kDefaultPeriodMs = 50;

    // The last-step time starts at the engine clock of the stage.
    SimpleTaskThread(MMStageBase* stage, int32_t periodMs);
    ~SimpleTaskThread() override;

    // While activated or running: every task's Step(elapsed) in registration
    // order, then a sleep of one period; true. Otherwise false (finished).
    bool StepBody() override;

    void Add(SimpleTaskBase* task) { fTasks.push_back(task); }
    void Remove(SimpleTaskBase* task);
    int32_t TaskCount() const { return static_cast<int32_t>(fTasks.size()); }

    static SimpleTaskThread* Global();
    static void SetGlobal(SimpleTaskThread* thread);

private:
    std::vector<SimpleTaskBase*> fTasks;
    int32_t fPeriod;
    uint32_t fLastStep;
};

} // namespace tavik
