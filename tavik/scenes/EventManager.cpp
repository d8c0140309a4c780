/*
 * Queues events and hands them to the derived handler when the scheduler steps the manager. Post
 * stores each handle in a holder of its own; StepBody drains the queue through Dispatch and then
 * waits on the semaphore until a later Post releases it.
 */
#include "tavik/scenes/EventManager.h"

#include <new>

namespace tavik {

namespace {

using EventCommand = MMClassCommand1Parameter<EventManager, void (EventManager::*)(EventHandle), EventHandle>;

constexpr const char* kEventCommandName = "Event Command";

} // namespace

EventManager::EventManager(MMStageBase* stage)
    : MMLightweightThread("Event Manager", stage), fSemaphore("Event Manager Semaphore", stage) {}

EventManager::~EventManager() { ClearQueue(); }

bool EventManager::StepBody() {
    switch (State()) {
    case kActivated:
    case kRunning:
        Dispatch();
        WaitFor(&fSemaphore);
        return true;
    case kTerminating:
        ClearQueue();
        return false;
    default:
        return true;
    }
}

void EventManager::Post(EventHandle event) {
    // Empty handles stop here, so HandleEvent gets only set ones.
    if (!event.IsSet()) return;
    UUOwned<EventHandle> holder(new (std::nothrow) EventHandle(event));
    if (!holder.IsSet()) return;
    fQueue.PushBack(holder);
    // Several posts in a row unblock only while the count is above 0, so one wake-up serves them
    // all.
    if (fSemaphore.Count() > 0) fSemaphore.Unblock();
}

void EventManager::PostEvent(int32_t kind, MMShortPoint point, int32_t value) {
    Post(EventHandle(EventManagerEvent(kind, point, value)));
}

// The command refers to the manager by plain pointer, so it must not run once the manager is gone.
UUOwned<MMCommand> EventManager::MakeEventCommand(MMStageBase* stage, EventHandle event, EventManager* manager) {
    return UUOwned<MMCommand>(new (std::nothrow)
                                  EventCommand(kEventCommandName, stage, manager, &EventManager::Post, event));
}

UUOwned<MMCommand> EventManager::MakeEventCommand(MMStageBase* stage, int32_t kind, EventManager* manager,
                                                  int32_t value) {
    return MakeEventCommand(stage, EventHandle(EventManagerEvent(kind, MMShortPoint{0, 0}, value)), manager);
}

void EventManager::ClearQueue() { fQueue.Clear(); }

void EventManager::Dispatch() {
    // Blocked before the loop, so a handler that posts to this manager already finds the semaphore
    // blocked and releases it.
    fSemaphore.Block();
    while (fQueue.Count() > 0) {
        // Taken off the queue before the handler runs, so the handler may post or clear the queue
        // while its event stays alive in the holder.
        UUOwned<EventHandle> holder = fQueue.Front(); // takes it over
        fQueue.PopFront();
        if (holder.IsSet()) HandleEvent(*holder);
    }
}

} // namespace tavik
