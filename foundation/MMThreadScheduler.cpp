#include "foundation/MMThreadScheduler.h"

#include <climits>

#include "foundation/ALAllocator.h"
#include "foundation/MMCommand.h"
#include "foundation/MMQueuedTask.h"
#include "foundation/MMSemaphore.h"

MMThreadScheduler::MMThreadScheduler()
    : fHead(nullptr), fCurrent(nullptr), fPassRequested(false), fHandOver(plat::EventReset::kAuto, false),
      fMustDrop(false), fMustSort(false) {}

MMThreadScheduler::~MMThreadScheduler() {
    // The stage terminates its threads before it destroys the scheduler; what
    // may still be queued are commands that never ran. Nobody else owns those
    // clones, so they go with their entries. Any other task belongs to its
    // owner and is left alone.
    while (fHead) {
        Entry* entry = fHead;
        fHead = entry->fNext;
        if (MMCommand* command = dynamic_cast<MMCommand*>(entry->fTask)) MMCommand::Delete(command);
        delete entry;
    }
}

bool MMThreadScheduler::Insert(MMQueuedTask* task, int32_t value) {
    if (!task) return false;
    if (value == kBelowCurrent) {
        int32_t current = CurrentValue();
        value = current == INT32_MIN ? current : current - 1;
    }
    return Link(task, value);
}

bool MMThreadScheduler::Link(MMQueuedTask* task, int32_t value) {
    Entry* entry = new (ALObjectAllocator, 1) Entry{nullptr, value, task};
    if (!entry) return false;
    LinkEntry(entry);
    return true;
}

void MMThreadScheduler::LinkEntry(Entry* entry) {
    // During a pass the search starts at the entry being stepped, so a new
    // entry never lands at or before it; among equal values it goes last.
    Entry** link = fCurrent ? &fCurrent->fNext : &fHead;
    while (*link && (*link)->fValue >= entry->fValue) link = &(*link)->fNext;
    entry->fNext = *link;
    *link = entry;
}

MMThreadScheduler::Entry** MMThreadScheduler::FindLink(const MMQueuedTask* task) {
    // During a pass tasks are meant to reach only the entries behind the one
    // being stepped, so those are searched first; then the whole queue.
    if (fCurrent) {
        for (Entry** link = &fCurrent->fNext; *link; link = &(*link)->fNext) {
            if ((*link)->fTask == task) return link;
        }
    }
    for (Entry** link = &fHead; *link; link = &(*link)->fNext) {
        if ((*link)->fTask == task) return link;
    }
    return nullptr;
}

const MMThreadScheduler::Entry* MMThreadScheduler::FindEntry(const MMQueuedTask* task) const {
    for (const Entry* entry = fHead; entry; entry = entry->fNext) {
        if (entry->fTask == task) return entry;
    }
    return nullptr;
}

void MMThreadScheduler::Remove(MMQueuedTask* task) {
    if (!task) return;
    Entry** link = FindLink(task);
    if (!link) return;
    Entry* entry = *link;
    if (entry == fCurrent) {
        // The pass still walks on from this entry: leave it linked and drop
        // it after the pass.
        entry->fTask = nullptr;
        fMustDrop = true;
    } else {
        *link = entry->fNext;
        delete entry;
    }
    task->Cancel();
}

void MMThreadScheduler::Requeue(MMQueuedTask* task, int32_t value) {
    if (!task) return;
    Entry** link = FindLink(task);
    if (!link) return;
    Entry* entry = *link;
    if (entry == fCurrent) {
        // The pass still walks on from this entry: it keeps its place until
        // the pass ends and is then moved to where its new value belongs.
        entry->fValue = value;
        fMustSort = true;
        return;
    }
    *link = entry->fNext;
    entry->fValue = value;
    LinkEntry(entry);
}

bool MMThreadScheduler::Contains(const MMQueuedTask* task) const {
    return task && FindEntry(task);
}

int32_t MMThreadScheduler::OrderOf(const MMQueuedTask* task) const {
    const Entry* entry = task ? FindEntry(task) : nullptr;
    return entry ? entry->fValue : -1;
}

int32_t MMThreadScheduler::CurrentValue() const {
    return fCurrent ? fCurrent->fValue : kOutsidePassValue;
}

void MMThreadScheduler::RunPass() {
    // A pass started from inside a pass would walk the queue under the outer
    // one's feet; the stage never does that, and it is refused here.
    if (fCurrent) return;

    for (auto it = fSemaphores.Begin(); it != fSemaphores.End(); ++it) (*it.Value())->Evaluate();

    for (fCurrent = fHead; fCurrent; fCurrent = fCurrent->fNext) {
        MMQueuedTask* task = fCurrent->fTask;
        if (!task) continue;
        if (!task->Step()) {
            // The task may be gone already (a command deletes itself).
            fCurrent->fTask = nullptr;
            fMustDrop = true;
        }
    }

    if (fMustDrop) DropNulledEntries();
    if (fMustSort) SortQueue();
    fPassRequested = false;
}

void MMThreadScheduler::DropNulledEntries() {
    Entry** link = &fHead;
    while (*link) {
        Entry* entry = *link;
        if (entry->fTask) {
            link = &entry->fNext;
        } else {
            *link = entry->fNext;
            delete entry;
        }
    }
    fMustDrop = false;
}

void MMThreadScheduler::SortQueue() {
    // Stable insertion sort, descending: each entry goes behind every entry
    // whose value is at least its own, as Insert would put it.
    Entry* rest = fHead;
    fHead = nullptr;
    while (rest) {
        Entry* entry = rest;
        rest = rest->fNext;
        Entry** link = &fHead;
        while (*link && (*link)->fValue >= entry->fValue) link = &(*link)->fNext;
        entry->fNext = *link;
        *link = entry;
    }
    fMustSort = false;
}

void MMThreadScheduler::AddSemaphore(MMSemaphore* semaphore) {
    if (semaphore) fSemaphores.PushBack(semaphore);
}

void MMThreadScheduler::RemoveSemaphore(MMSemaphore* semaphore) {
    for (auto it = fSemaphores.Begin(); it != fSemaphores.End(); ++it) {
        if (*it.Value() == semaphore) {
            fSemaphores.Erase(it);
            return;
        }
    }
}
