/*
 * Sets up a task's stored name, replacing a null or empty one, and its stage pointer.
 */
#include "foundation/MMQueuedTask.h"

MMQueuedTask::MMQueuedTask(const char* name, MMStageBase* stage)
    : fName(NameOr(name, "some task")), fStage(stage) {}

MMQueuedTask::~MMQueuedTask() = default;

const char* MMQueuedTask::NameOr(const char* name, const char* fallback) {
    return name && name[0] ? name : fallback;
}
