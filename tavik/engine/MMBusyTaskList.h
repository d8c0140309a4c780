#pragma once
// Busy tasks: work that must go on every tick and also while a long operation
// keeps the main loop from turning (filling the sound buffers, animating the
// cursor). The one global list steps every task once per RunAll; the
// application runs it every tick with its tick allowance, and long operations
// run it with 1000 ms.
//
// Threads: the main loop's thread only. The list does not own its tasks; a
// task removes itself before it is deleted. A task may add or remove tasks
// (itself included) while the list runs: a removed task is not stepped again
// in that run, an added one first in the next run.

#include <cstdint>
#include <vector>

namespace tavik {

class MMBusyTask {
public:
    virtual ~MMBusyTask() = default;
    // One step; ms is the time the caller allows (at least the list's minimum).
    virtual void Step(int32_t ms) = 0;
};

class MMBusyTaskList {
public:
    static constexpr int32_t kMinimumMs = 20;
    static constexpr int32_t kDefaultTickAllowanceMs = 250;

    // The process's list.
    static MMBusyTaskList& Global();

    // Appends the task; a task already in the list is not added twice.
    void Add(MMBusyTask* task);
    // Takes the task out; nothing when it is not in the list.
    void Remove(MMBusyTask* task);
    bool Contains(const MMBusyTask* task) const;
    // Steps every task once with the larger of ms and the minimum.
    void RunAll(int32_t ms);

    // What the application passes to RunAll every tick (250 at start).
    int32_t TickAllowance() const { return fTickAllowance; }
    void SetTickAllowance(int32_t ms) { fTickAllowance = ms; }

private:
    std::vector<MMBusyTask*> fTasks;
    int32_t fTickAllowance = kDefaultTickAllowanceMs;
};

} // namespace tavik
