#pragma once
// The first-generation event manager of edition Tavik: a lightweight thread
// of the engine's scheduler that takes small reference-counted events off a
// queue, one step at a time, and hands each to the derived class's handler
// (edition Tavik's animated scroll bars are such managers).
//
// - EventManagerEvent: one event: a point of two int16, an int32 value and
//   the int32 event code (its kind).
// - EventHandle: the shared handle by which events travel (the counted
//   handle of edition Zibs' managers); the event goes when the last handle
//   goes.
// - EventManager: the queue and the semaphore "Event Manager Semaphore" on
//   which the manager waits while its queue is empty. Posting only queues and
//   releases the semaphore when the manager waits; the manager's next step
//   hands the queued events to HandleEvent one at a time, in the order
//   posted. A handler may post to its own manager: the follow-up is handled
//   in the same step, after the events queued before it.
// - "Event Command": a command that posts a copy of its event to a manager
//   when it runs (buttons, animation cues and ambient timers are given such
//   commands); its clones share the one event.
//
// Threads: the main loop's thread. Posters are interpreters, commands and
// animation cues; the manager is stepped by the stage's scheduler. The
// semaphore is the scheduler's blocking object, not a lock.
// Ownership: the manager owns its queued events (through their handles) and
// its semaphore; not its stage. The owner terminates the manager before
// deleting it.

#include "foundation/MMAbstractThread.h"
#include "foundation/MMCommand.h"
#include "foundation/MMSemaphore.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"
#include "tavik/engine/MMShortBox.h"
#include "zibs/scenes/EventManager.h"

#include <cstdint>

class MMStageBase;

namespace tavik {

struct EventManagerEvent {
    EventManagerEvent() = default;
    EventManagerEvent(int32_t kind, MMShortPoint point, int32_t value = 0) : point(point), value(value), kind(kind) {}

    MMShortPoint point{0, 0};
    int32_t value = 0;
    int32_t kind = 0;
};

using EventHandle = zibs::ReferenceCount<EventManagerEvent>;

class EventManager : public MMLightweightThread {
public:
    // The lightweight thread "Event Manager" with an empty queue, and its
    // semaphore "Event Manager Semaphore" on the same stage.
    explicit EventManager(MMStageBase* stage);
    // Clears the queue.
    ~EventManager() override;

    // Activated or running: dispatches the queue, then waits on the
    // semaphore (stays scheduled). Terminating: clears the queue and
    // finishes.
    bool StepBody() override;
    // The derived manager's handling of an event.
    virtual void HandleEvent(EventHandle event) = 0;

    // Queues a copy of the handle at the end; when the manager waits for
    // events, lets the scheduler run it again. An empty handle, or one whose
    // holder cannot be allocated, is dropped.
    void Post(EventHandle event);
    // Posts a new event of the kind with the point and value.
    void PostEvent(int32_t kind, MMShortPoint point = {0, 0}, int32_t value = 0);
    // A new "Event Command" that posts a copy of the handle to the manager;
    // its clones share the one event. The caller owns it.
    static UUOwned<MMCommand> MakeEventCommand(MMStageBase* stage, EventHandle event, EventManager* manager);
    // The same for a new event of the kind (point (0, 0)) and value.
    static UUOwned<MMCommand> MakeEventCommand(MMStageBase* stage, int32_t kind, EventManager* manager,
                                               int32_t value = 0);

    // Removes and releases every queued event.
    void ClearQueue();
    // Takes the queued events off one by one and hands each to HandleEvent.
    // Events posted meanwhile are handled in the same dispatch.
    void Dispatch();

    int32_t QueuedCount() const { return fQueue.Count(); }
    const MMManualSemaphore& Semaphore() const { return fSemaphore; }

private:
    UUList<UUOwned<EventHandle>> fQueue;
    MMManualSemaphore fSemaphore;
};

} // namespace tavik
