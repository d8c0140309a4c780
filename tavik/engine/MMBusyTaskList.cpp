#include "tavik/engine/MMBusyTaskList.h"

#include <algorithm>

namespace tavik {

MMBusyTaskList& MMBusyTaskList::Global() {
    static MMBusyTaskList list;
    return list;
}

void MMBusyTaskList::Add(MMBusyTask* task) {
    if (task != nullptr && !Contains(task)) {
        fTasks.push_back(task);
    }
}

void MMBusyTaskList::Remove(MMBusyTask* task) {
    auto it = std::find(fTasks.begin(), fTasks.end(), task);
    if (it != fTasks.end()) {
        fTasks.erase(it);
    }
}

bool MMBusyTaskList::Contains(const MMBusyTask* task) const {
    return std::find(fTasks.begin(), fTasks.end(), task) != fTasks.end();
}

void MMBusyTaskList::RunAll(int32_t ms) {
    const int32_t allowed = std::max(ms, kMinimumMs);
    // A copy, so that tasks may join or leave the list while it runs; a task
    // that left is skipped.
    const std::vector<MMBusyTask*> tasks = fTasks;
    for (MMBusyTask* task : tasks) {
        if (Contains(task)) {
            task->Step(allowed);
        }
    }
}

} // namespace tavik
