/*
 * Runs a queue of small events on a stage thread and, on top of it, the state machine of an
 * animated scroll bar. A post queues a handle and unblocks the semaphore; the next step drains the
 * queue, offering each event to the peeks and then to HandleEvent. The scroll bar's handler
 * records input as held flags and points, and Update turns these into one follow-up event that
 * starts a thumb sequence. Cue events then move the position or choose the next sequence. Because
 * handlers post instead of calling each other, most effects come after the current event has
 * finished, and the code relies on that order.
 */
#include "zibs/scenes/EventManager.h"

#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "foundation/UURandom.h"
#include "zibs/scenes/AnimatedArrowButton.h"
#include "zibs/scenes/AnimatedScrollThumb.h"
#include "zibs/design/DesignScene.h"
#include "zibs/scenes/BaseScene.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace zibs {

namespace {

using EventCommand = MMClassCommand1Parameter<EventManager, void (EventManager::*)(EventHandle), EventHandle>;

constexpr const char* kEventCommandName = "Event Command";

// value x step / 10 rounded half away from zero.
int32_t WalkDistance(int32_t step) {
    // The sum and the negation are done in 64 bits, since negating INT32_MIN would overflow 32
    // bits. Half the divisor is added before the truncating division: 100 gives 105 / 10 = 10, 25
    // gives 30 / 10 = 3, and -25 gives -3.
    const int64_t s = step;
    const int64_t q = s >= 0 ? (s + 5) / 10 : -((-s + 5) / 10);
    return static_cast<int32_t>(q);
}

// Adds in 64 bits so that a large change cannot wrap before it is limited. The upper bound is
// raised to at least low because std::clamp requires low <= high; with high below low the result
// is low.
int32_t ClampedSum(int32_t position, int64_t change, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{position} + change, low, std::max(low, high)));
}

} // namespace

// --- EventManager ---------------------------------------------------------------

EventManager::EventManager(MMStageBase* stage)
    : MMLightweightThread("Event Manager", stage), fSemaphore("Event Manager Semaphore", stage) {}

EventManager::~EventManager() {
    ClearQueue();
    // The back pointers are cleared directly, because RemovePeek would erase from the list being
    // walked. A peek that outlives the manager then finds null in its destructor and does not call
    // into a deleted object.
    for (auto it = fPeeks.Begin(); it != fPeeks.End(); ++it) (*it.Value())->fManager = nullptr;
    fPeeks.Clear();
}

bool EventManager::StepBody() {
    switch (fState) {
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

// The holder is a separately allocated handle to the same event, so posting shares the event and
// does not copy its contents. If the allocation fails, the unset holder is dropped by PostHandle.
void EventManager::Post(EventHandle event) {
    if (!event.IsSet()) return;
    PostHandle(UUOwned<EventHandle>(new (std::nothrow) EventHandle(event)));
}

void EventManager::PostHandle(UUOwned<EventHandle> holder) {
    if (!holder.IsSet() || !holder->IsSet()) return;
    fQueue.PushBack(holder);
    // The event is already in the queue when the semaphore is unblocked, so a manager that is run
    // again finds it. With a count of 0 there is nothing to unblock.
    if (fSemaphore.Count() > 0) fSemaphore.Unblock();
}

void EventManager::PostEvent(int32_t kind, const Pair& point, int32_t value) {
    Post(EventHandle(EventManagerEvent(kind, point, value)));
}

// Unlike Post, this leaves the queue untouched until the command runs, so events posted directly
// in the meantime come first. If the command cannot be allocated, the event is dropped.
void EventManager::PostLater(EventHandle event) {
    UUOwned<MMCommand> command = MakeEventCommand(Stage(), event, this);
    if (command.IsSet()) command->Post();
}

UUOwned<MMCommand> EventManager::MakeEventCommand(MMStageBase* stage, EventHandle event, EventManager* manager) {
    return UUOwned<MMCommand>(new (std::nothrow)
                                  EventCommand(kEventCommandName, stage, manager, &EventManager::Post, event));
}

UUOwned<MMCommand> EventManager::MakeEventCommand(MMStageBase* stage, int32_t kind, EventManager* manager) {
    return MakeEventCommand(stage, EventHandle(EventManagerEvent(kind, Pair(0, 0))), manager);
}

// Registration does not look for duplicates and does not set the peek's own manager pointer; the
// EventPeek constructor does that. A peek added twice has two entries and needs two RemovePeek
// calls.
void EventManager::AddPeek(EventPeek* peek) {
    if (peek != nullptr) fPeeks.PushBack(peek);
}

void EventManager::RemovePeek(EventPeek* peek) {
    for (auto it = fPeeks.Begin(); it != fPeeks.End(); ++it) {
        if (*it.Value() == peek) {
            fPeeks.Erase(it);
            // Returning at once keeps the loop from advancing an iterator whose element has just
            // been erased.
            return;
        }
    }
}

bool EventManager::HasPeek(EventPeek* peek) const {
    for (auto it = fPeeks.Begin(); it != fPeeks.End(); ++it) {
        if (*it.Value() == peek) return true;
    }
    return false;
}

void EventManager::ClearQueue() {
    fQueue.Clear();
}

void EventManager::Dispatch() {
    // The semaphore is blocked before the queue is drained, so that StepBody can wait on it
    // afterwards. PostHandle unblocks it when its count is above 0.
    fSemaphore.Block();
    // The count is read again on each pass, which is how follow-ups posted by a handler are
    // handled in the same dispatch. A handler that posted a new event for every event it got would
    // keep this loop from ending.
    while (fQueue.Count() > 0) {
        // The holder leaves the queue before any listener runs, so the event stays alive through
        // its handling even if a handler posts or clears the queue.
        UUOwned<EventHandle> holder = fQueue.Front(); // takes it over
        fQueue.PopFront();
        if (!holder.IsSet()) continue;
        bool taken = false;
        for (auto it = fPeeks.Begin(); it != fPeeks.End() && !taken; ++it) {
            taken = (*it.Value())->Peek(*holder);
        }
        if (!taken) HandleEvent(*holder);
    }
}

// --- EventPeek ------------------------------------------------------------------

EventPeek::EventPeek(EventManager* manager) : fManager(manager) {
    if (fManager != nullptr) fManager->AddPeek(this);
}

EventPeek::~EventPeek() {
    if (fManager != nullptr) {
        fManager->RemovePeek(this);
        fManager = nullptr;
    }
}

// --- DSScrollBarEventManager -------------------------------------------------------

DSScrollBarEventManager::DSScrollBarEventManager(MMStageBase* stage) : EventManager(stage) {}

DSScrollBarEventManager::~DSScrollBarEventManager() = default;

// The mode is reset because the cues that would end it belong to the previous thumb's animation.
// The held flags, position and facing stay as they are.
void DSScrollBarEventManager::SetThumb(AnimatedScrollThumb* thumb) {
    fMode = kIdle;
    fThumb = thumb;
}

bool DSScrollBarEventManager::CanScrollBack() const {
    return fThumb != nullptr && fPosition > 0;
}

bool DSScrollBarEventManager::CanScrollForward() const {
    // Compared as unsigned numbers, a negative position counts as very large: -1 becomes
    // 4294967295, so with a range of 200 forward scrolling is refused.
    return fThumb != nullptr && static_cast<uint32_t>(fPosition) < static_cast<uint32_t>(fThumb->GetRange());
}

bool DSScrollBarEventManager::IsTrackPressed() const {
    // Only the design scene has a track; other scenes report none pressed.
    const auto* design = dynamic_cast<const DesignScene*>(fScene);
    // A missing scene also ends up here as false, since dynamic_cast of a null pointer gives null.
    return design != nullptr && design->IsTrackPressed();
}

bool DSScrollBarEventManager::IsBusy() const {
    if (fBackArrow == nullptr || fForwardArrow == nullptr || fThumb == nullptr) return false;
    return fBackArrow->IsLatched() || fForwardArrow->IsLatched() || fThumb->IsDragging() || IsTrackPressed();
}

void DSScrollBarEventManager::Play(int32_t sequence) {
    if (fThumb != nullptr) fThumb->Goto(sequence);
}

// In the calls here the back-facing sequence is the forward one plus 200, such as 5 and 205.
void DSScrollBarEventManager::PlayFacing(int32_t forward, int32_t back) {
    Play(fFacingForward ? forward : back);
}

bool DSScrollBarEventManager::TrackOnThumb() const {
    if (fThumb == nullptr) return false;
    const Box box = fThumb->GetThumbBox();
    // Left and top belong to the box, right and bottom do not. With top 40 and bottom 60, a height
    // of 40 is on the thumb and 60 is not.
    return fTrackPoint.fX >= box.fLeft && fTrackPoint.fX < box.fRight && fTrackPoint.fY >= box.fTop &&
           fTrackPoint.fY < box.fBottom;
}

// Only the height decides once the point is off the thumb. A point beside the thumb, within its
// height, is neither above nor below, so paging does not start from there.
bool DSScrollBarEventManager::TrackAboveThumb() const {
    return fThumb != nullptr && !TrackOnThumb() && fTrackPoint.fY < fThumb->GetThumbBox().fTop;
}

bool DSScrollBarEventManager::TrackBelowThumb() const {
    return fThumb != nullptr && !TrackOnThumb() && fTrackPoint.fY > fThumb->GetThumbBox().fBottom;
}

// The value is taken as posted; the cue handlers limit it before posting. The position must be
// stored before ReportPosition, which sends the field. Clearing both turning flags lets a later
// turn event start its sequence again. The arrows follow through the queued kRefresh.
void DSScrollBarEventManager::SetPositionNow(int32_t value) {
    fTurningForward = false;
    fTurningBack = false;
    fPosition = value;
    if (fThumb != nullptr) fThumb->MoveToValue(value);
    ReportPosition();
    PostEvent(kRefresh);
}

void DSScrollBarEventManager::ReportPosition() {
    if (fScene != nullptr) fScene->HandleEvent(kScenePositionEvent, fPosition);
}

// The arrow must not be null; HandleEvent checks that first. The mouse is tested at its last known
// place because the button may be released away from the arrow. Without a stage the arrow counts
// as not under the mouse.
void DSScrollBarEventManager::ReleaseArrow(AnimatedArrowButton* arrow) {
    arrow->ShowReleased();
    bool over = false;
    if (MMStage* stage = arrow->Stage()) {
        const MMStageEvent mouse = stage->LastMouseEventValue();
        over = arrow->HitTest(UUPoint(mouse.fPoint.x, mouse.fPoint.y));
    }
    arrow->Goto(over ? 2 : 4);
}

namespace {

void DisableArrow(AnimatedArrowButton* arrow) {
    arrow->SetEnabled(false, false);
    arrow->SetDisabledLook(true);
}

} // namespace

void DSScrollBarEventManager::Refresh() {
    struct Side {
        AnimatedArrowButton* arrow;
        bool held;
        bool canScroll;
    };
    const Side sides[] = {{fBackArrow, fBackHeld, CanScrollBack()}, {fForwardArrow, fForwardHeld, CanScrollForward()}};
    for (const Side& side : sides) {
        // A held arrow is left alone so that its pressed look survives reaching the end of the
        // range. It is brought up to date by a refresh after its release.
        if (side.arrow == nullptr || side.held) continue;
        if (!side.canScroll) {
            // An arrow that can scroll is touched only when it was disabled, so repeated refreshes
            // do not put a working arrow back to its idle look.
            DisableArrow(side.arrow);
        } else if (!side.arrow->IsEnabled()) {
            side.arrow->SetEnabled(true, false);
            side.arrow->ShowIdle();
        }
    }
}

// The facing is set before anything is posted, because Update chooses by it. For example, back
// held while facing forward leads to kTurnForArrowBack and sequence 11; when kTurnedBack arrives,
// facing becomes back, and the posted kUpdate now chooses kWalkBack instead of another turn.
void DSScrollBarEventManager::EndTurn(bool forward) {
    fTurningForward = false;
    fTurningBack = false;
    fFacingForward = forward;
    if (fTrackPressed) {
        PostEvent(forward ? kPageForward : kPageBack);
    } else {
        fMode = kIdle;
        Play(forward ? 1 : 201);
        PostEvent(kUpdate);
    }
}

void DSScrollBarEventManager::Update() {
    switch (fMode) {
    case kWalkingForward:
        // Releasing the forward arrow does not stop the walk here; kWalkForwardGoOn does that by
        // playing 125 instead of 30. Only a competing input ends the mode at this point, and the
        // posted kUpdate then looks at the input afresh in idle mode.
        if ((fBackArrow != nullptr && fBackArrow->IsLatched()) || IsTrackPressed()) {
            fMode = kIdle;
            PostEvent(kUpdate);
        }
        return;
    case kWalkingBack:
        if ((fForwardArrow != nullptr && fForwardArrow->IsLatched()) || IsTrackPressed()) {
            fMode = kIdle;
            PostEvent(kUpdate);
        }
        return;
    case kIdle:
        break;
    // While paging or being carried, input changes start nothing; those modes last until a cue
    // event or a new thumb sets the mode back to idle.
    default:
        return;
    }
    // The order is the priority when several inputs are active: back arrow, forward arrow, thumb,
    // track. A thumb facing the wrong way is sent to turn first. The ends of the range are not
    // tested here; the walk cue handlers post no new position there.
    if (fBackHeld) {
        PostEvent(fFacingForward ? kTurnForArrowBack : kWalkBack);
        if (fBackArrow != nullptr) fBackArrow->Goto(5);
    } else if (fForwardHeld) {
        PostEvent(fFacingForward ? kWalkForward : kTurnForArrowForward);
        if (fForwardArrow != nullptr) fForwardArrow->Goto(5);
    } else if (fThumbDragged) {
        PostEvent(kCarryThumb);
    } else if (fTrackPressed && fThumb != nullptr && !TrackOnThumb()) {
        const Pair p = fThumb->PositionForValue(fPosition);
        // The press is compared with the place the thumb has for the current position, which
        // settles the direction even when the thumb faces the other way.
        if (fTrackPoint.fY < p.fY) {
            PostEvent(fFacingForward ? kTurnForTrackBack : kPageBack);
        } else {
            PostEvent(fFacingForward ? kPageForward : kTurnForTrackForward);
        }
    }
}

void DSScrollBarEventManager::HandleEvent(EventHandle handle) {
    if (!handle.IsSet()) return;
    const EventManagerEvent& event = *handle;
    const int32_t range = fThumb != nullptr ? fThumb->GetRange() : 0;
    switch (event.kind) {
    case kBackPressed:
        if (fBackArrow != nullptr && CanScrollBack()) fBackArrow->ShowPressed();
        // The flag is set even when scrolling back is impossible, so it records the button and not
        // whether a walk can happen.
        fBackHeld = true;
        PostEvent(kUpdate);
        break;
    case kBackReleased:
        if (fBackArrow != nullptr) {
            ReleaseArrow(fBackArrow);
        } else {
            PostEvent(kRefresh);
        }
        fBackHeld = false;
        break;
    case kForwardPressed:
        if (fForwardArrow != nullptr && CanScrollForward()) fForwardArrow->ShowPressed();
        fForwardHeld = true;
        PostEvent(kUpdate);
        break;
    case kForwardReleased:
        if (fForwardArrow != nullptr && CanScrollForward()) {
            ReleaseArrow(fForwardArrow);
        } else {
            // This only queues the refresh, so it runs after the held flag below is cleared;
            // Refresh would otherwise skip this arrow.
            PostEvent(kRefresh);
        }
        fForwardHeld = false;
        break;
    case kTrackPressed:
        fTrackPressed = true;
        fTrackPoint = event.point;
        PostEvent(kUpdate);
        break;
    case kTrackDragged:
        // Only the point is stored. A paging run picks it up at its next cue, which compares the
        // thumb with the new point.
        fTrackPoint = event.point;
        break;
    case kTrackReleased:
        fTrackPressed = false;
        break;
    case kAmbient:
        // The idle sequences must not interrupt anything. The thumb is tested separately because
        // IsBusy reports false when a part is missing.
        if (fHoverCount == 0 && fMode == kIdle && fThumb != nullptr && !IsBusy()) {
            const int32_t r = RandomInRange(0, 100);
            if (fFacingForward) {
                Play(r < 50 ? 70 : 71);
            } else {
                Play(r < 50 ? 270 : 271);
            }
        }
        break;
    case kRefresh:
        Refresh();
        break;
    case kSetPosition:
        SetPositionNow(event.value);
        break;
    case kThumbPressed:
        fThumbDragged = true;
        fDragPoint = event.point;
        // Keeps the distance from the pointer to the thumb's anchor, so the thumb does not jump to
        // the pointer. With the anchor at (10, 50) and a press at (12, 58) the offset is (-2, -8);
        // a drag to (12, 78) then asks for the value at (10, 70).
        if (fThumb != nullptr) fGrabOffset = fThumb->Anchor() - event.point;
        PostEvent(kUpdate);
        break;
    case kThumbDragged:
        fDragPoint = event.point;
        // Until kCarryThumb has set the carried mode, a drag only updates the stored point and the
        // position stays put.
        if (fMode == kCarried) {
            if (fThumb != nullptr) {
                PostEvent(kSetPosition, Pair(0, 0), fThumb->ValueForPosition(event.point + fGrabOffset));
            }
            PostEvent(kUpdate);
        }
        break;
    case kThumbReleased:
        fThumbDragged = false;
        PostEvent(kUpdate);
        break;
    case kArrowEntered:
        ++fHoverCount;
        break;
    case kArrowLeft:
        --fHoverCount;
        break;
    case kUpdate:
        Update();
        break;
    case kCarryThumb:
        PlayFacing(5, 205);
        fMode = kCarried;
        break;
    case kCarriedLook:
        // The flag may have been cleared since the thumb was picked up, so the look is chosen from
        // its state when the cue arrives.
        if (fThumbDragged) {
            PlayFacing(8, 208);
        } else {
            PlayFacing(6, 206);
        }
        break;
    case kThumbToRest:
        PlayFacing(1, 201);
        fMode = kIdle;
        PostEvent(kUpdate);
        PostEvent(kRefresh);
        break;
    case kEndWalkUpdate:
        fMode = kIdle;
        // Called directly, not posted, so the next action is chosen before events already in the
        // queue are handled.
        Update();
        break;
    case kEndMode:
        fMode = kIdle;
        break;
    case kSetStep:
        fStep = event.value;
        break;
    case kSetPage:
        fPage = event.value;
        break;
    case kDisableAll:
        if (fBackArrow != nullptr) DisableArrow(fBackArrow);
        if (fForwardArrow != nullptr) DisableArrow(fForwardArrow);
        fPosition = 0;
        PostEvent(kUpdate);
        break;
    case kWalkBack:
        Play(40);
        fMode = kWalkingBack;
        break;
    case kWalkForward:
        Play(20);
        fMode = kWalkingForward;
        break;
    case kPageForward:
        // Facing may have taken a turn to change, so the pointer is checked again; if the thumb is
        // no longer above it, neither sequence nor mode changes.
        if (TrackBelowThumb()) {
            Play(600);
            fMode = kPagingForward;
        }
        break;
    case kPageBack:
        if (TrackAboveThumb()) {
            Play(800);
            fMode = kPagingBack;
        }
        break;
    case kPageBackCue:
        if (CanScrollBack() && TrackAboveThumb()) {
            // Position 100 with page 125 gives -25, which is limited to 0. A position left above
            // the range is also brought down to the range here.
            PostEvent(kSetPosition, Pair(0, 0), ClampedSum(fPosition, -int64_t{fPage}, 0, range));
        }
        break;
    case kPageForwardCue:
        if (CanScrollForward() && TrackBelowThumb()) {
            // The range caps the last page: position 400 plus page 125 with range 450 gives 450,
            // not 525.
            PostEvent(kSetPosition, Pair(0, 0), ClampedSum(fPosition, fPage, INT32_MIN, range));
        }
        break;
    case kPageBackGoOn:
        // Paging continues at 802 only while the track is still pressed and the thumb has not
        // reached the pointer; otherwise 185 is played.
        if (fTrackPressed && TrackAboveThumb()) {
            if (CanScrollBack()) Play(802);
        } else {
            Play(185);
        }
        break;
    case kPageForwardGoOn:
        if (fTrackPressed && TrackBelowThumb()) {
            if (CanScrollForward()) Play(603);
        } else {
            Play(165);
        }
        break;
    case kRestFacingBack:
        fMode = kIdle;
        Play(201);
        PostEvent(kUpdate);
        PostEvent(kRefresh);
        break;
    case kRestFacingForward:
        fMode = kIdle;
        Play(1);
        PostEvent(kUpdate);
        PostEvent(kRefresh);
        break;
    case kTurnForTrackBack:
        // The mode stays idle during a turn, so each kUpdate may post the same turn again. The
        // flag keeps a repeat from restarting the sequence, while a turn the other way replaces
        // it.
        if (!fTurningBack) {
            fTurningForward = false;
            fTurningBack = true;
            Play(9);
        }
        break;
    case kTurnForTrackForward:
        if (!fTurningForward) {
            fTurningForward = true;
            fTurningBack = false;
            Play(10);
        }
        break;
    case kTurnedBack:
    case kTurnedBackAlso:
        EndTurn(false);
        break;
    case kTurnedForward:
    case kTurnedForwardAlso:
        EndTurn(true);
        break;
    case kTurnForArrowBack:
        if (!fTurningBack) {
            fTurningForward = false;
            fTurningBack = true;
            Play(11);
        }
        break;
    case kTurnForArrowForward:
        if (!fTurningForward) {
            fTurningForward = true;
            fTurningBack = false;
            Play(12);
        }
        break;
    case kWalkForwardCue:
        if (CanScrollForward()) {
            // Each cue moves a tenth of the step: with step 100 and range 100, position 95 becomes
            // 105 and is limited to 100.
            PostEvent(kSetPosition, Pair(0, 0), ClampedSum(fPosition, WalkDistance(fStep), INT32_MIN, range));
        }
        break;
    case kWalkForwardGoOn:
        Play(CanScrollForward() && fForwardHeld ? 30 : 125);
        break;
    case kWalkBackCue:
        if (CanScrollBack()) {
            // There is no upper limit at the range, so a position beyond it comes down by the
            // normal distance: 300 with step 100 becomes 290 even if the range is 200. Near the
            // start, 4 becomes -6 and is limited to 0.
            PostEvent(kSetPosition, Pair(0, 0), ClampedSum(fPosition, -int64_t{WalkDistance(fStep)}, 0, INT32_MAX));
        }
        break;
    case kWalkBackGoOn:
        Play(CanScrollBack() && fBackHeld ? 52 : 145);
        break;
    default:
        break; // released without effect
    }
}

} // namespace zibs
