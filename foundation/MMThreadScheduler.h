#pragma once
// MMThreadScheduler: the stage's run queue. The stage thread runs one pass per
// tick; a pass first re-evaluates every registered semaphore and then steps
// each queued task in turn: engine threads one slice at a time, one-shot
// commands once. Tasks are ordered by a signed ordering value, higher values
// first; equal values keep their order of insertion. A task inserted during a
// pass always lands behind the task being stepped, so it is stepped later in
// the same pass.
//
// Threads: the scheduler, its queue and its semaphores belong to the stage
// thread and take no locks; a cooperative thread's body uses them only while
// the stage thread waits for it (see HandOverEvent).
//
// Ownership: the stage owns the scheduler. The scheduler owns its queue
// entries but not the tasks: threads belong to their owners and a command
// deletes itself after it ran. Only queued commands that never ran are
// deleted with the scheduler. Semaphores register themselves and belong to
// their owners.

#include <cstdint>

#include "foundation/UUList.h"
#include "platform/Sync.h"

class MMQueuedTask;
class MMSemaphore;

class MMThreadScheduler {
public:
    // The current value outside a pass.
    static constexpr int32_t kOutsidePassValue = 30001;
    // The value that Insert reads as "one below the current value".
    static constexpr int32_t kBelowCurrent = -1;

    MMThreadScheduler();
    ~MMThreadScheduler();
    MMThreadScheduler(const MMThreadScheduler&) = delete;
    MMThreadScheduler& operator=(const MMThreadScheduler&) = delete;

    // Queues a task at the value; -1 means CurrentValue() - 1. False (and
    // nothing queued) only when memory for the entry runs out.
    bool Insert(MMQueuedTask* task, int32_t value);
    // Takes the task out of the queue and calls its Cancel; nothing when the
    // task is not queued.
    void Remove(MMQueuedTask* task);
    // Moves the task to the value (-1 is taken as it stands); nothing when the
    // task is not queued.
    void Requeue(MMQueuedTask* task, int32_t value);
    bool Contains(const MMQueuedTask* task) const;
    // The task's ordering value; -1 when it is not queued.
    int32_t OrderOf(const MMQueuedTask* task) const;
    // The value of the entry being stepped; 30001 outside a pass.
    int32_t CurrentValue() const;

    // One pass: the semaphores in registration order store their state, then
    // each entry from the head is stepped; a task whose Step returns false
    // leaves the queue after the pass. Clears the pass-requested flag.
    void RunPass();

    void AddSemaphore(MMSemaphore* semaphore);
    void RemoveSemaphore(MMSemaphore* semaphore);

    // Sets the pass-requested flag (the stage does so before a scene switch);
    // every pass clears it.
    void RequestPass() { fPassRequested = true; }
    bool IsPassRequested() const { return fPassRequested; }

    // The event that a cooperative thread's body signals when it hands control
    // back to the stage thread (auto-reset, initially unsignalled).
    plat::Event& HandOverEvent() { return fHandOver; }

private:
    struct Entry {
        Entry* fNext;
        int32_t fValue;
        MMQueuedTask* fTask; // null: drop after the pass
    };

    // Links a new entry by the insertion rule; false when out of memory.
    bool Link(MMQueuedTask* task, int32_t value);
    void LinkEntry(Entry* entry);
    // The link that points at the task's entry (searching the whole queue),
    // or null when the task is not queued.
    Entry** FindLink(const MMQueuedTask* task);
    const Entry* FindEntry(const MMQueuedTask* task) const;
    // Unlinks and frees every entry whose task is null.
    void DropNulledEntries();
    // Restores descending order (stable) after the entry being stepped was
    // given a new value during the pass.
    void SortQueue();

    Entry* fHead;
    Entry* fCurrent;          // the entry being stepped; null outside a pass
    bool fPassRequested;
    UUList<MMSemaphore*> fSemaphores;
    plat::Event fHandOver;
    bool fMustDrop;           // some entry's task was nulled in this pass
    bool fMustSort;           // the entry being stepped changed its value
};
