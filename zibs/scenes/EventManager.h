#pragma once
// Event managers: lightweight threads of the stage's scheduler that take
// small reference-counted events off a queue, one step at a time.
//
// - EventManagerEvent: the event value (point, value, an owned attachment,
//   three spare numbers and the kind).
// - ReferenceCount<T>: the shared handle by which events travel; the event
//   goes when the last handle goes.
// - EventManager: the queue, the listeners (EventPeek) and the semaphore on
//   which the manager waits while its queue is empty. Posting only queues;
//   the manager's next step offers each event to the listeners and hands it
//   to HandleEvent when none took it. A handler may post to its own manager:
//   the follow-up is handled in the same step, after the events queued
//   before it.
// - EventPeek: a listener registered with one manager.
// - DSScrollBarEventManager: the manager of the design scene's animated
//   scroll bar. It owns none of its parts (two arrows, the thumb, the scene);
//   it keeps the scroll position, turns arrow, track and thumb input into the
//   thumb creature's walking, turning and paging animations, moves the
//   position at the cues of those animations and tells the scene every new
//   position (scene event 18).
//
// Threads: the stage thread only. Posters are interpreters, commands and
// animation cues run by the stage; the manager is stepped by the stage's
// scheduler. The semaphore is the scheduler's blocking object, not a lock.
// Ownership: the manager owns its queued events (through their handles) and
// its semaphore; it does not own its peeks, its stage or the scroll bar's
// parts. The owner terminates the manager before deleting it.

#include "engine/UUBox.h"
#include "foundation/MMAbstractThread.h"
#include "foundation/MMCommand.h"
#include "foundation/MMSemaphore.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <new>
#include <utility>

class MMStageBase;

namespace zibs {

class AnimatedArrowButton;
class AnimatedScrollThumb;
class BaseScene;

// An object an event may carry; deleted with the event.
class EventAttachment {
public:
    virtual ~EventAttachment() = default;
};

// One event. Copying an event moves its attachment to the copy.
struct EventManagerEvent {
    EventManagerEvent() = default;
    EventManagerEvent(int32_t kind, const Pair& point, int32_t value = 0)
        : point(point), value(value), kind(kind) {}

    Pair point{0, 0};
    int32_t value = 0;
    UUOwned<EventAttachment> attachment;
    int32_t extra1 = 0;
    int32_t extra2 = 0;
    int32_t extra3 = 0;
    int32_t kind = 0;
};

// A counted handle to a shared object. Made from a value, it copies the value
// into a new block with count 1 (an empty handle when memory runs out);
// copying the handle adds 1 to the count, destroying it subtracts 1 and the
// last one deletes the object and the block.
template <class T>
class ReferenceCount {
public:
    ReferenceCount() = default;
    explicit ReferenceCount(const T& value) : fBlock(new (std::nothrow) Block{value, 1}) {}
    ReferenceCount(const ReferenceCount& other) : fBlock(other.fBlock) {
        if (fBlock != nullptr) ++fBlock->count;
    }
    ReferenceCount& operator=(const ReferenceCount& other) {
        ReferenceCount copy(other);
        std::swap(fBlock, copy.fBlock);
        return *this;
    }
    ~ReferenceCount() { Release(); }

    bool IsSet() const { return fBlock != nullptr; }
    T* Get() const { return fBlock != nullptr ? &fBlock->value : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return fBlock->value; }
    // The number of handles sharing the object; 0 for an empty handle.
    int32_t Count() const { return fBlock != nullptr ? fBlock->count : 0; }

private:
    struct Block {
        T value;
        int32_t count;
    };
    void Release() {
        if (fBlock != nullptr && --fBlock->count == 0) delete fBlock;
        fBlock = nullptr;
    }
    Block* fBlock = nullptr;
};

using EventHandle = ReferenceCount<EventManagerEvent>;

class EventPeek;

class EventManager : public MMLightweightThread {
public:
    // The lightweight thread "Event Manager" with an empty queue and no
    // peeks, and its semaphore "Event Manager Semaphore" on the same stage.
    explicit EventManager(MMStageBase* stage);
    // Clears the queue and unlinks every registered peek (which forgets its
    // manager).
    ~EventManager() override;

    // Activated or running: dispatches the queue, then waits on the
    // semaphore (stays scheduled). Terminating: clears the queue and
    // finishes.
    bool StepBody() override;
    // The manager's own handling of an event no peek took.
    virtual void HandleEvent(EventHandle event) = 0;

    // Queues a copy of the handle at the end; when the manager waits for
    // events, lets the scheduler run it again. An event whose holder cannot
    // be allocated is dropped; so is an empty handle.
    void Post(EventHandle event);
    // The same for a holder made by the caller (taken over).
    void PostHandle(UUOwned<EventHandle> holder);
    // Posts a new event of the kind with the point and value.
    void PostEvent(int32_t kind, const Pair& point = Pair(0, 0), int32_t value = 0);
    // Posts the event through the stage: an "Event Command" that the
    // scheduler runs later, which posts the event here.
    void PostLater(EventHandle event);
    // A new "Event Command" that posts a copy of the handle to the manager;
    // its clones share the one event. The caller owns it.
    static UUOwned<MMCommand> MakeEventCommand(MMStageBase* stage, EventHandle event, EventManager* manager);
    // The same for a new event of the kind (point (0, 0), value 0).
    static UUOwned<MMCommand> MakeEventCommand(MMStageBase* stage, int32_t kind, EventManager* manager);

    void AddPeek(EventPeek* peek);
    // Nothing when the peek is not registered.
    void RemovePeek(EventPeek* peek);
    bool HasPeek(EventPeek* peek) const;

    // Removes and releases every queued event.
    void ClearQueue();
    // Takes the queued events off one by one: each goes to the peeks in
    // order of registration up to the first that takes it, else to
    // HandleEvent. Events posted meanwhile are handled in the same dispatch.
    void Dispatch();

    int32_t QueuedCount() const { return fQueue.Count(); }
    const MMManualSemaphore& Semaphore() const { return fSemaphore; }

private:
    UUList<UUOwned<EventHandle>> fQueue;
    UUList<EventPeek*> fPeeks;
    MMManualSemaphore fSemaphore;
};

// A listener that sees a manager's events before its handler.
class EventPeek {
public:
    // Registers with the manager (null: none).
    explicit EventPeek(EventManager* manager);
    // Unregisters when still registered.
    virtual ~EventPeek();
    EventPeek(const EventPeek&) = delete;
    EventPeek& operator=(const EventPeek&) = delete;

    // True when the peek has taken the event.
    virtual bool Peek(EventHandle event) = 0;

    bool IsRegistered() const { return fManager != nullptr; }
    EventManager* Manager() const { return fManager; }

private:
    friend class EventManager;
    EventManager* fManager; // not owned
};

// The manager of the design scene's animated scroll bar.
class DSScrollBarEventManager : public EventManager {
public:
    // The event kinds (posted by the scroll bar's parts, its scene, the
    // thumb's animation cues and the manager itself).
    enum Kind : int32_t {
        kBackPressed = 4,
        kBackReleased = 5,
        kForwardPressed = 6,
        kForwardReleased = 7,
        kTrackPressed = 8,
        kTrackDragged = 9,
        kTrackReleased = 10,
        kAmbient = 14,
        kRefresh = 15,
        kSetPosition = 16,
        kThumbPressed = 17,
        kThumbDragged = 18,
        kThumbReleased = 19,
        kArrowEntered = 20,
        kArrowLeft = 21,
        kUpdate = 22,
        kCarryThumb = 41,
        kCarriedLook = 42,
        kThumbToRest = 43,
        kEndWalkUpdate = 44,
        kEndMode = 49,
        kSetStep = 50,
        kSetPage = 51,
        kDisableAll = 52,
        kWalkBack = 54,
        kWalkForward = 55,
        kPageForward = 56,
        kPageBack = 57,
        kPageBackCue = 58,
        kPageForwardCue = 59,
        kPageBackGoOn = 60,
        kPageForwardGoOn = 61,
        kRestFacingBack = 62,
        kRestFacingForward = 63,
        kTurnForTrackBack = 64,
        kTurnForTrackForward = 65,
        kTurnedBack = 66,
        kTurnedForward = 67,
        kTurnForArrowBack = 68,
        kTurnForArrowForward = 69,
        kTurnedBackAlso = 70,
        kTurnedForwardAlso = 71,
        kWalkForwardCue = 72,
        kWalkForwardGoOn = 73,
        kWalkBackCue = 74,
        kWalkBackGoOn = 75,
    };
    // Scene event that reports a new position.
    static constexpr int32_t kScenePositionEvent = 18;

    enum Mode : int32_t {
        kIdle = 0,
        kWalkingForward = 1,
        kWalkingBack = 2,
        kPagingForward = 3,
        kPagingBack = 4,
        kCarried = 5,
    };

    explicit DSScrollBarEventManager(MMStageBase* stage);
    ~DSScrollBarEventManager() override;

    // Store the part (null detaches). SetThumb also returns to mode 0.
    void SetBackArrow(AnimatedArrowButton* arrow) { fBackArrow = arrow; }
    void SetForwardArrow(AnimatedArrowButton* arrow) { fForwardArrow = arrow; }
    void SetThumb(AnimatedScrollThumb* thumb);
    void SetScene(BaseScene* scene) { fScene = scene; }

    int32_t GetPosition() const { return fPosition; }
    int32_t GetStep() const { return fStep; }
    int32_t GetPage() const { return fPage; }

    // A thumb and a position above 0.
    bool CanScrollBack() const;
    // A thumb and a position below the thumb's range.
    bool CanScrollForward() const;
    // False without both arrows and the thumb; else whether an arrow is
    // latched, the thumb is being dragged or the scene's track is pressed.
    bool IsBusy() const;
    // Starts what the held arrow, the carried thumb or the pressed track
    // asks for, or ends a walk the user no longer asks for.
    void Update();

    void HandleEvent(EventHandle event) override;

    // State, for tests.
    int32_t GetMode() const { return fMode; }
    int32_t GetHoverCount() const { return fHoverCount; }
    bool IsFacingForward() const { return fFacingForward; }
    bool IsBackHeld() const { return fBackHeld; }
    bool IsForwardHeld() const { return fForwardHeld; }
    bool IsThumbDragged() const { return fThumbDragged; }
    bool IsTrackHeld() const { return fTrackPressed; }
    const Pair& GetTrackPoint() const { return fTrackPoint; }
    const Pair& GetDragPoint() const { return fDragPoint; }

private:
    // Whether the scene reports its track pressed.
    bool IsTrackPressed() const;
    // The thumb plays the sequence (nothing without a thumb).
    void Play(int32_t sequence);
    // The first sequence when facing forward, else the second.
    void PlayFacing(int32_t forward, int32_t back);
    // The track point is off the thumb and above its top / below its bottom.
    bool TrackAboveThumb() const;
    bool TrackBelowThumb() const;
    bool TrackOnThumb() const;
    void SetPositionNow(int32_t value);
    // The scene, when set, gets its position event with the position.
    void ReportPosition();
    // Released look, then sequence 2 when the mouse is over the arrow, else 4.
    void ReleaseArrow(AnimatedArrowButton* arrow);
    void Refresh();
    // The end of a turn: facing set; pages on when the track is pressed,
    // else rests facing that way.
    void EndTurn(bool forward);

    int32_t fPosition = 0;
    int32_t fHoverCount = 0;
    AnimatedArrowButton* fBackArrow = nullptr;    // not owned
    AnimatedArrowButton* fForwardArrow = nullptr; // not owned
    AnimatedScrollThumb* fThumb = nullptr;        // not owned
    BaseScene* fScene = nullptr;                  // not owned
    bool fBackHeld = false;
    bool fForwardHeld = false;
    bool fThumbDragged = false;
    Pair fDragPoint{0, 0};
    UUDelta fGrabOffset{0, 0};
    bool fTrackPressed = false;
    Pair fTrackPoint{0, 0};
    int32_t fMode = kIdle;
    int32_t fStep = 100;
    int32_t fPage = 125;
    bool fFacingForward = true;
    bool fTurningForward = false;
    bool fTurningBack = false;
};

} // namespace zibs
