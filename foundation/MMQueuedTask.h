#pragma once
// MMQueuedTask: anything the stage's scheduler runs: engine threads, which
// step one slice at a time, and one-shot commands. The scheduler calls Step
// once per pass while the task is queued; Step's result says whether the task
// stays queued. Cancel tells a task that it was taken out of the queue before
// it finished.
//
// Threads: stage thread only. The scheduler never owns a task: threads belong
// to their owners, and a queued command deletes itself when it has run. A task
// keeps a pointer to its stage (not owned).

#include "foundation/MMTaskName.h"

class MMStageBase;

class MMQueuedTask {
public:
    // Copies the trace name (an empty or null name becomes "some task") and
    // keeps the stage.
    MMQueuedTask(const char* name, MMStageBase* stage);
    virtual ~MMQueuedTask();
    MMQueuedTask& operator=(const MMQueuedTask&) = delete;

    // One step in a scheduler pass: true to stay queued, false to leave.
    virtual bool Step() = 0;
    // Called when the task is taken out of the queue before it finished.
    virtual void Cancel() = 0;

    const MMTaskName& Name() const { return fName; }
    // Renames the task (a thread that learns its name from its script): an
    // empty or null name keeps the current one.
    void Rename(const char* name) {
        if (name && *name) {
            fName.Assign(name);
        }
    }
    MMStageBase* Stage() const { return fStage; }

protected:
    // Copies trace name and stage (used by commands that clone themselves).
    MMQueuedTask(const MMQueuedTask& other) = default;

    // The name to use: `name` unless it is null or empty, else `fallback`.
    static const char* NameOr(const char* name, const char* fallback);

private:
    MMTaskName fName;
    MMStageBase* fStage;
};
