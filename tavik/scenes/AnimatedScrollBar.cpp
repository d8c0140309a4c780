/*
 * Runs a scroll bar whose thumb and arrows are animations, as a state machine driven by events.
 * Start builds the parts and then the ambient thread. Arrow commands, track presses, thumb cues
 * and ambient ticks reach HandleEventKind, which reads the held and tracking flags and the thumb's
 * position and may request a next step. Advance looks up the pair of current state and request in
 * the transition table, plays the resulting state and adjusts which parts accept input. Event
 * kinds, requests and states are three separate number series with overlapping values, so event
 * 18, request 18 and state 18 differ in meaning.
 */
#include "tavik/scenes/AnimatedScrollBar.h"

#include "foundation/UURandom.h"
#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/scenes/BaseScene.h"

#include <algorithm>
#include <cmath>

namespace tavik {

// clang-format off
const ScrollBarTransitions kTitleScrollBarTransitions = {{
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,14,14,27,27,18,18,27,27,22,23,24,25,-1,27,28,-1,-1,-1,-1,-1,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,14,14,27,27,18,18,27,27,22,23,24,25,-1,27,28,-1,27,-1,-1,-1,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,26,26,16,16,26,26,20,20,22,23,24,25,-1,27,-1,-1,30,-1,-1,-1,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,26,26,16,16,26,26,20,20,22,23,24,25,26,-1,-1,-1,30,-1,-1,-1,0,0},
    {-1,-1,-1,-1,-1,-1,-1,5,-1,-1,-1,-1,-1,-1,14,14,27,27,18,18,27,27,22,23,24,25,-1,26,28,-1,-1,-1,22,23,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,14,14,27,27,18,18,27,27,22,23,24,25,-1,27,28,-1,-1,-1,22,23,0,0},
    {-1,-1,-1,-1,-1,-1,-1,7,-1,-1,-1,-1,-1,-1,26,26,16,16,26,26,20,20,22,23,24,25,26,-1,-1,-1,30,-1,22,23,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,26,26,16,16,26,26,20,20,22,23,24,25,26,-1,-1,-1,30,-1,22,23,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,14,14,27,27,18,18,27,27,22,23,24,25,-1,27,24,-1,-1,-1,22,23,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,26,26,16,16,26,26,18,18,22,23,24,25,26,-1,-1,-1,25,-1,22,23,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,14,14,27,27,18,18,27,27,22,23,24,25,-1,27,28,-1,-1,-1,22,23,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,26,26,16,16,26,26,20,20,22,23,24,25,26,-1,-1,-1,30,-1,22,23,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,14,14,27,27,18,18,27,27,22,23,24,25,26,-1,-1,-1,-1,-1,22,22,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,26,26,16,16,26,26,20,20,22,23,24,25,26,-1,-1,-1,-1,-1,23,23,0,0},
    {0,0,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,15,0,0,0,0,0,0,0,0,0,0,0,0,28,28,-1,-1,-1,-1,0,0},
    {-1,1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,15,1,1,1,1,1,1,1,1,1,1,1,1,28,-1,-1,-1,-1,-1,0,0},
    {-1,-1,2,2,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,2,2,-1,17,2,2,2,2,2,2,2,2,2,2,-1,-1,30,-1,-1,-1,0,0},
    {-1,-1,-1,3,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,3,3,-1,17,3,3,3,3,3,3,3,3,3,3,-1,-1,30,-1,-1,-1,0,0},
    {-1,-1,-1,-1,4,4,-1,-1,-1,-1,-1,-1,-1,-1,4,4,4,4,-1,19,4,4,4,4,4,4,4,4,28,28,-1,-1,-1,-1,0,0},
    {-1,-1,-1,-1,-1,5,-1,-1,-1,-1,-1,-1,-1,-1,5,5,5,5,-1,19,5,5,5,5,5,5,5,5,28,-1,-1,-1,-1,-1,0,0},
    {-1,-1,-1,-1,-1,-1,6,6,-1,-1,-1,-1,-1,-1,6,6,6,6,6,6,-1,21,6,6,6,6,6,6,-1,-1,30,-1,32,33,-1,-1},
    {-1,-1,-1,-1,-1,-1,-1,7,-1,-1,-1,-1,-1,-1,7,7,7,7,7,7,-1,21,7,7,7,7,7,7,-1,-1,30,-1,-1,-1,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,8,-1,-1,-1,-1,-1,24,24,24,24,24,24,24,24,22,23,24,25,24,24,24,-1,-1,-1,32,22,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,9,-1,-1,-1,-1,25,25,25,25,25,25,25,25,22,9,24,25,25,25,-1,-1,25,-1,23,33,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,10,-1,-1,-1,10,10,10,10,10,10,10,10,10,10,24,10,10,10,28,-1,30,-1,-1,-1,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,11,-1,-1,11,11,11,11,11,11,11,11,11,11,25,11,11,11,28,-1,30,-1,-1,-1,0,0},
    {12,12,-1,12,12,12,-1,-1,-1,-1,-1,-1,12,-1,14,14,27,27,18,18,27,27,12,12,12,12,12,12,-1,-1,30,-1,-1,-1,0,0},
    {-1,-1,-1,13,-1,-1,13,13,-1,-1,-1,-1,-1,13,26,26,16,16,26,26,20,20,13,13,13,13,13,13,28,-1,-1,-1,-1,-1,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,28,28,28,28,26,-1,20,-1,13,13,13,13,13,13,28,29,30,31,-1,-1,0,0},
    {-1,-1,-1,13,-1,-1,13,13,-1,-1,-1,-1,-1,13,26,-1,16,16,-1,-1,20,20,22,23,24,25,13,13,28,29,30,31,-1,-1,0,0},
    {-1,-1,-1,13,-1,-1,13,13,-1,-1,-1,-1,-1,13,30,30,30,30,26,-1,20,-1,13,13,13,13,13,13,28,29,30,31,-1,-1,0,0},
    {-1,-1,-1,13,-1,-1,13,13,-1,-1,-1,-1,-1,13,14,14,-1,-1,18,18,27,27,22,23,24,25,13,13,28,29,30,31,-1,-1,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,23,-1,0,0},
    {-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,22,0,0},
}};
// clang-format on

namespace {

// Rows of the bar's script table take 10 bytes, and the value of a row starts at byte 2 whatever
// its type (number, resource reference, point or box).
constexpr int32_t kRowBytes = 10;
constexpr int32_t kValueOffset = 2;
constexpr int16_t kAmbientOrder = 100;
// The track is divided into 23 equal steps, which gives 24 resting places counting both ends.
constexpr int32_t kStepsPerTrack = 23;

// The first row of the tag in the bar's table; -1 when there is none.
int32_t TagRow(const MMScriptTable& table, int16_t tag) { return table.FindRow(0, 0, 0, tag); }

} // namespace

// --- ScrollBarInterpreter ----------------------------------------------------------------

ScrollBarInterpreter::ScrollBarInterpreter(AnimatedScrollBar* bar)
    : MMMouseInterpreter(UUOwned<MMCommand>(), nullptr), fBar(bar) {}

// Turns mouse events over the track into bar events. The answer stays true from the press until
// the release, and a disabled interpreter posts nothing.
bool ScrollBarInterpreter::HandleEvent(const MMMouseEvent& event) {
    if (!fEnabled) return false;
    // Both the press itself and later events with the button still down post kTrackPressed. The
    // repeats matter: they refresh the target point while the thumb pages toward the mouse, and
    // the bar ignores them as new presses while it is tracking.
    if ((event.flags & (kMouseDown | kMouseWentDown)) != 0) {
        fBar->PostEvent(AnimatedScrollBar::kTrackPressed, {event.x, event.y});
        fPressed = true;
    } else if ((event.flags & kMouseWentUp) != 0) {
        fBar->PostEvent(AnimatedScrollBar::kTrackReleased, {event.x, event.y});
        fPressed = false;
    }
    return fPressed;
}

// Notes the stage time at which the cursor is shown (0 without a stage), then leaves the cursor
// itself to the base class.
void ScrollBarInterpreter::ShowCursor() {
    EngineStage* stage = EngineStage::Current();
    fEnteredAt = stage != nullptr ? stage->Now() : 0;
    MMMouseInterpreter::ShowCursor();
}

// --- AnimatedScrollBar ---------------------------------------------------------------------

AnimatedScrollBar::AnimatedScrollBar(int32_t scriptEntry, BaseScene* owner, const ScrollBarTransitions* transitions)
    : BaseButton(kAnimatedScrollBar, kValueEvent, -1, {}), EventManager(EngineStage::Current()),
      fScriptEntry(scriptEntry), fOwner(owner), fTransitions(transitions) {}

// Takes the bar apart in dependency order: the ambient thread goes first because its command
// targets this bar, then the bar's own event handling, then the parts.
AnimatedScrollBar::~AnimatedScrollBar() {
    if (fAmbient != nullptr) fAmbient->Terminate();
    Terminate();
    MMMouseInterpreter* current = MMMouseInterpreter::Current();
    // The track's visual owns this interpreter and dies with the bar, so the global current
    // interpreter must not keep pointing at it.
    if (current != nullptr && current == fTrackInterpreter) MMMouseInterpreter::SetCurrent(nullptr);
    // The parts are taken out of the enclosure they were placed in while they still exist; the
    // members themselves are released after this body ends.
    if (fPlaced != nullptr) {
        if (fThumb) fThumb->RemoveFromEnclosure(fPlaced);
        if (fForwardArrow) fForwardArrow->RemoveFromEnclosure(fPlaced);
        if (fBackArrow) fBackArrow->RemoveFromEnclosure(fPlaced);
        if (fTrack) fTrack->RemoveFromEnclosure(fPlaced);
    }
}

// The stage clock, or 0 when there is no current stage.
int32_t AnimatedScrollBar::Now() {
    EngineStage* stage = EngineStage::Current();
    return stage != nullptr ? stage->Now() : 0;
}

// Build has to come first, since the limits given to the ambient thread are read from the script
// table in MakeParts.
void AnimatedScrollBar::Start() {
    Build();
    fAmbient = std::make_unique<AmbientThread>(MakeEventCommand(Stage(), kAmbientTick, this), fAmbientMin,
                                               fAmbientMax);
    fAmbient->SetOrder(kAmbientOrder);
    fAmbient->Activate();
}

// The order is fixed: the cues are bound on the thumb that MakeParts creates, and label 1 starts
// only after the binding, so cues posted from its first frames already have their commands.
void AnimatedScrollBar::Build() {
    MakeParts();
    BindThumbCues();
    fThumb->Restart(1);
}

// Reads the bar's settings by tag and builds thumb, arrows and track from them. A missing row is
// tolerated: a reference becomes -1, a number 0, and a box or point all zeros.
void AnimatedScrollBar::MakeParts() {
    const MMScriptTable table(fScriptEntry, kRowBytes);
    auto reference = [&](int16_t tag) {
        const int32_t row = TagRow(table, tag);
        return row < 0 ? -1 : table.ResourceIDAt(row, kValueOffset);
    };
    auto number = [&](int16_t tag) {
        const int32_t row = TagRow(table, tag);
        return row < 0 ? 0 : table.LongAt(row, kValueOffset);
    };
    auto box = [&](int16_t tag) {
        int16_t b[4] = {0, 0, 0, 0};
        const int32_t row = TagRow(table, tag);
        if (row >= 0) table.BoxAt(row, kValueOffset, b);
        return MMShortBox{b[0], b[1], b[2], b[3]};
    };
    fLayer = static_cast<int16_t>(number(5));
    fAxis = number(6);
    const MMShortBox track = box(7);
    int16_t start[2] = {0, 0};
    if (const int32_t row = TagRow(table, 8); row >= 0) table.PointAt(row, kValueOffset, start);
    const int32_t width = number(9);
    const auto inset = static_cast<int16_t>(number(10));
    // The steps are forced into 0 to kMaxValue here, so a script value beyond the range is cut
    // down, while SetArrowStep and SetPageStep refuse one that is too large.
    fArrowStep = std::clamp(number(15), 0, kMaxValue);
    fPageStep = std::clamp(number(16), 0, kMaxValue);
    fAmbientMin = number(17);
    // The upper limit is raised to the lower one when the script gives less. With 500 in tag 17
    // and no tag 18 both limits are 500, so the range is never reversed.
    fAmbientMax = std::max(fAmbientMin, number(18));
    fIdleCount = static_cast<uint16_t>(number(19));
    fPlaced = fOwner != nullptr ? fOwner->Enclosure() : nullptr;

    // The thumb is placed ten layers above the track and the arrows one layer above it, so the
    // parts keep distinct layers where they overlap.
    fThumb = std::make_unique<AnimatedThumbButton>(this, reference(0), fLayer + 10, track, inset,
                                                   MMShortPoint{start[0], start[1]}, width, fAxis);
    fThumb->AddToEnclosure(fPlaced);

    // Builds one arrow. Its click command stays empty because the bar needs to hear the press and
    // the release separately: the two events set and clear the held flag that decides whether the
    // motion goes on.
    auto makeArrow = [&](int32_t value, int16_t scriptTag, int16_t boxTag, int32_t press, int32_t release) {
        auto arrow = std::make_unique<AnimatedArrowButton>(this, 0, value, 0, 0, reference(scriptTag),
                                                           UUOwned<MMCommand>(), fLayer + 1,
                                                           AnimatedButtonMolecule::kArrowCursor, CaptionList{},
                                                           kAmbientOrder, 1);
        arrow->SetPressCommand(MakeEventCommand(Stage(), press, this));
        arrow->SetReleaseCommand(MakeEventCommand(Stage(), release, this));
        arrow->MakeHitBox(box(boxTag));
        arrow->AddToEnclosure(fPlaced);
        return arrow;
    };
    fForwardArrow = makeArrow(1, 1, 22, kForwardPressed, kForwardReleased);
    fBackArrow = makeArrow(0, 2, 21, kBackPressed, kBackReleased);
    // The starting look suits a thumb at the minimum: only the forward arrow can be used.
    // kRefreshArrows recomputes both arrows from the real position.
    ArrowAtRest(fForwardArrow.get(), true);
    ArrowDisabled(fBackArrow.get());

    auto visual = std::make_unique<MMBoxVisual>(track, fLayer);
    auto interpreter = std::make_unique<ScrollBarInterpreter>(this);
    // The raw pointer is taken before ownership moves to the visual. It stays usable for as long
    // as fTrack lives and is what Advance uses to switch the track on and off.
    fTrackInterpreter = interpreter.get();
    visual->SetMouseInterpreter(std::move(interpreter));
    fTrack = std::make_unique<MMVisualMolecule<MMBoxVisual>>(std::move(visual));
    fTrack->AddToEnclosure(fPlaced);
    Touch();
}

// Connects cues in the thumb's animation to events of this bar, so the pictures tell the state
// machine when a phase is over or the thumb should move.
void AnimatedScrollBar::BindThumbCues() {
    struct Binding {
        int16_t cue;
        int32_t event;
    };
    // Cues 0 to 11 map to events 10 to 21, but the later pairs follow no single offset. Cues 24
    // and 25 give events 30 and 31, while cues 26 and 27 give 28 and 29, so the two groups cross
    // over.
    static constexpr Binding kBindings[] = {{0, 10},  {1, 11},  {2, 12},  {3, 13},  {4, 14},  {5, 15},
                                            {6, 16},  {7, 17},  {8, 18},  {9, 19},  {10, 20}, {11, 21},
                                            {14, 22}, {15, 23}, {20, 24}, {21, 25}, {22, 26}, {23, 27},
                                            {24, 30}, {25, 31}, {26, 28}, {27, 29}, {28, 32}, {29, 33}};
    for (const Binding& b : kBindings) fThumb->SetCommand(b.cue, MakeEventCommand(Stage(), b.event, this));
}

MMBoxVisual* AnimatedScrollBar::Track() const { return fTrack != nullptr ? fTrack->GetVisual() : nullptr; }

// Hides or shows the parts together. Idle animations are barred while hidden, otherwise an ambient
// tick could start one on the hidden thumb.
void AnimatedScrollBar::HidePart(bool hide) {
    fHidden = hide;
    if (fForwardArrow) fForwardArrow->HidePart(hide);
    if (fBackArrow) fBackArrow->HidePart(hide);
    if (fThumb) fThumb->HidePart(hide);
    if (MMBoxVisual* track = Track()) track->SetHidden(hide);
    fIdleAllowed = !hide;
}

// Passing false for enabled does not disable the arrow; it leaves the flag as it is and changes
// only the look.
void AnimatedScrollBar::ArrowAtRest(AnimatedArrowButton* arrow, bool enabled) {
    if (arrow == nullptr) return;
    if (enabled) arrow->SetEnabled(true);
    arrow->ShowRest();
}

void AnimatedScrollBar::ArrowDisabled(AnimatedArrowButton* arrow) {
    if (arrow == nullptr) return;
    arrow->SetEnabled(false);
    arrow->SetDisabledLook(true);
}

// Records the direction three times: for this bar, in the static flag shared by all bars, and on
// the thumb as 1 or -1. The ambient tick copies the shared flag back to the thumb, so a change
// here also affects other bars.
void AnimatedScrollBar::Face(bool max) {
    fFacingMax = max;
    sFacingMax = max;
    if (fThumb) fThumb->SetFacing(max ? 1 : -1);
}

// --- Positions -----------------------------------------------------------------------------

MMShortPoint AnimatedScrollBar::ThumbPosition() const {
    return fThumb != nullptr ? fThumb->Position() : MMShortPoint{0, 0};
}

void AnimatedScrollBar::SetThumbPosition(MMShortPoint point) {
    if (fThumb) fThumb->SetPosition(point);
}

// The comparison is strict: a thumb exactly at its limit cannot move further, and this is how the
// event code recognises an end of the track.
bool AnimatedScrollBar::CanMoveTowardMin() const { return fThumb != nullptr && fThumb->Position().x > fThumb->MinX(); }

bool AnimatedScrollBar::CanMoveTowardMax() const { return fThumb != nullptr && fThumb->Position().x < fThumb->MaxX(); }

// Only x is limited; y passes through unchanged. Without a thumb the point comes back as it was.
MMShortPoint AnimatedScrollBar::ClampToMin(MMShortPoint point) const {
    if (fThumb != nullptr) point.x = std::max(point.x, fThumb->MinX());
    return point;
}

MMShortPoint AnimatedScrollBar::ClampToMax(MMShortPoint point) const {
    if (fThumb != nullptr) point.x = std::min(point.x, fThumb->MaxX());
    return point;
}

// Rounds the thumb's own x to the nearest step; of the given point only y is used. With limits 100
// and 330 a step is 10, so a thumb at 147 gives trunc(4.7 + 0.5) = 5 and lands on 150.
MMShortPoint AnimatedScrollBar::SnapToStep(MMShortPoint point) const {
    if (fThumb == nullptr) return point;
    const double step = double(fThumb->MaxX() - fThumb->MinX()) / kStepsPerTrack;
    // A track without length has no steps, and stopping here avoids the division by zero below.
    if (step <= 0) return {fThumb->Position().x, point.y};
    const double k = std::trunc((fThumb->Position().x - fThumb->MinX()) / step + 0.5);
    return {static_cast<int16_t>(std::trunc(fThumb->MinX() + k * step + 0.5)), point.y};
}

// --- Values --------------------------------------------------------------------------------

void AnimatedScrollBar::SetValue(int32_t value) {
    if (fThumb == nullptr) return;
    // The owner is told only when MoveToValue answers true. The arrows are then set for the two
    // end values even if nothing was reported.
    if (fThumb->MoveToValue(value)) ReportValue(value);
    if (value == 0) {
        ArrowDisabled(fBackArrow.get());
        ArrowAtRest(fForwardArrow.get(), true);
    } else if (value == kMaxValue) {
        ArrowDisabled(fForwardArrow.get());
        ArrowAtRest(fBackArrow.get(), true);
    }
}

int32_t AnimatedScrollBar::Value() const { return fThumb != nullptr ? fThumb->Value() : 0; }

// A step above kMaxValue is refused with false and the old one stays in force.
bool AnimatedScrollBar::SetArrowStep(int32_t step) {
    if (step > kMaxValue) return false;
    fArrowStep = step;
    return true;
}

bool AnimatedScrollBar::SetPageStep(int32_t step) {
    if (step > kMaxValue) return false;
    fPageStep = step;
    return true;
}

// Stores the value before calling the owner, so an owner that reads fValue during the call finds
// the new one.
void AnimatedScrollBar::ReportValue(int32_t value) {
    fValue = value;
    if (fOwner != nullptr) fOwner->HandleEvent(kValueEvent, value);
}

int32_t AnimatedScrollBar::Facing() const { return fThumb != nullptr ? fThumb->Facing() : 1; }

// Plays a turn to the other side, falling back to the rest label of the new side when the script
// lacks the turn: 12 or else 1 toward the maximum, 11 or else 201 toward the minimum. It bypasses
// the transition table, so fBarState is unchanged.
void AnimatedScrollBar::TurnAround() {
    if (fThumb == nullptr) return;
    if (fThumb->Facing() == -1) {
        if (!fThumb->PlayIfPresent(12)) fThumb->PlayIfPresent(1);
        Face(true);
    } else {
        if (!fThumb->PlayIfPresent(11)) fThumb->PlayIfPresent(201);
        Face(false);
    }
}

// --- Events --------------------------------------------------------------------------------

void AnimatedScrollBar::HandleEvent(EventHandle event) {
    const EventManagerEvent* e = event.Get();
    if (e == nullptr) return;
    HandleEventKind(e->kind, e->point, e->value);
}

// The decision half of the state machine. Each case reads the flags and position and may ask for a
// next state with Request; the state itself changes in Advance at the end, apart from
// kRefreshArrows, which sets it directly. In fDirection 1 means toward the maximum, 0 toward the
// minimum and 2 no motion.
void AnimatedScrollBar::HandleEventKind(int32_t kind, MMShortPoint point, int32_t value) {
    // MakeParts creates the thumb and both arrows together, so this one test also covers the
    // arrows used without a check below.
    if (fThumb == nullptr) return;
    if ((kind >= 0 && kind <= 8) || kind == 32 || kind == 33) Touch();
    fAdvance = false;
    // These three are snapshots from before the switch. A case that moves the thumb still sees the
    // old position and limits in them.
    const bool canMax = CanMoveTowardMax();
    const bool canMin = CanMoveTowardMin();
    const MMShortPoint thumb = fThumb->Position();
    switch (kind) {
    case kForwardPressed:
        // A press during forward motion starts nothing new. If the last request was the end
        // animation, that request is run through the table again instead.
        if (fBarState == 14 || fBarState == 15 || fBarState == 24 || fRequested == 28) {
            if (fRequested == 28) fAdvance = true;
        } else if (canMax) {
            ArrowAtRest(fBackArrow.get(), true);
            fForwardArrow->ShowPressed();
            fForwardHeld = true;
            fDirection = 1;
            // With the title table, state 1 and request 15 give state 14. From state 3, which
            // faces the other way, the same request gives 26; event 13 then finds the arrow still
            // held and requests 14, which leads from 26 to 14.
            Request(15);
        }
        break;
    case kForwardReleased:
        // Only the flag is cleared. The motion ends at the next event 14 or 15, which sees the
        // arrow is no longer held, so the animation finishes its current phase.
        fForwardHeld = false;
        break;
    case kBackPressed:
        if (fBarState == 16 || fBarState == 17 || fBarState == 25 || fRequested == 30) {
            if (fRequested == 30) fAdvance = true;
        } else if (canMin) {
            ArrowAtRest(fForwardArrow.get(), true);
            fBackArrow->ShowPressed();
            fBackHeld = true;
            fDirection = 0;
            Request(17);
        }
        break;
    case kBackReleased:
        fBackHeld = false;
        break;
    case kTrackPressed:
        // Updated even when the press starts nothing, because paging compares the thumb with the
        // latest mouse point.
        fTargetPoint = point;
        if (!fTracking && !(fBarState >= 18 && fBarState <= 21) && fBarState != 28 && fBarState != 30) {
            fPressPoint = point;
            fTracking = true;
            // The side is judged from the thumb's middle. With x 100 and width 40 the middle is
            // 120: a press at 121 pages forward, one at 120 pages back.
            if (point.x > thumb.x + fThumb->Width() / 2) {
                if (canMax) {
                    ArrowAtRest(fForwardArrow.get(), false);
                    ArrowAtRest(fBackArrow.get(), true);
                    fDirection = 1;
                    Request(19);
                } else {
                    // With no room on that side tracking is withdrawn, so that a later event with
                    // the button still down can try again.
                    fTracking = false;
                }
            } else if (canMin) {
                ArrowAtRest(fForwardArrow.get(), true);
                ArrowAtRest(fBackArrow.get(), false);
                fDirection = 0;
                Request(21);
            } else {
                fTracking = false;
            }
        }
        break;
    case kTrackReleased:
        fTracking = false;
        break;
    case kThumbGrabbed:
        if (fFacingMax) {
            fDirection = 1;
            Request(22);
        } else {
            fDirection = 0;
            Request(23);
        }
        // The distance from mouse to thumb is kept so the thumb does not jump under the mouse.
        // Grabbed at 112 with the thumb at 100 the offset is -12, and a drag to 130 puts it at
        // 118.
        fGrabOffset = {static_cast<int16_t>(thumb.x - point.x), static_cast<int16_t>(thumb.y - point.y)};
        fTargetPoint = {thumb.x, point.y};
        ArrowAtRest(fForwardArrow.get(), true);
        ArrowAtRest(fBackArrow.get(), true);
        break;
    case kThumbLetGo:
        // A let-go counts only while dragging; the thumb then settles on the nearest step.
        if (fBarState == 22 || fBarState == 23 || fBarState == 32 || fBarState == 33) {
            fDirection = 2;
            Request(fFacingMax ? 24 : 25);
            fThumb->SetPosition({SnapToStep(thumb).x, thumb.y});
        }
        break;
    case kThumbDragged: {
        MMShortPoint to = ClampToMax(ClampToMin({static_cast<int16_t>(point.x + fGrabOffset.x), thumb.y}));
        // The thumb turns only when the limited position moves against the current direction.
        // Pulling on past an end leaves x equal to the last target, so nothing turns there.
        if (to.x < fTargetPoint.x && fDirection == 1) {
            fDirection = 0;
            Face(false);
            Request(32);
        } else if (to.x > fTargetPoint.x && fDirection == 0) {
            fDirection = 1;
            Face(true);
            Request(33);
        }
        fTargetPoint = to;
        fThumb->SetPosition(to);
        break;
    }
    // Event 12 completes a turn toward the minimum. What follows depends on what is still held:
    // the back arrow continues with 16, a track press with 20, and neither means rest with 3.
    // Event 13 mirrors this with 14, 18 and 1.
    case 12:
        if (fRequested == 28) break;
        Face(false);
        if (fBackHeld) {
            fDirection = 0;
            Request(16);
        } else if (fTracking) {
            fDirection = 0;
            Request(20);
        } else {
            fDirection = 2;
            ArrowAtRest(fBackArrow.get(), false);
            Request(3);
        }
        break;
    case 13:
        Face(true);
        if (fRequested == 30) break;
        if (fForwardHeld) {
            fDirection = 1;
            Request(14);
        } else if (fTracking) {
            fDirection = 1;
            Request(18);
        } else {
            fDirection = 2;
            ArrowAtRest(fForwardArrow.get(), false);
            Request(1);
        }
        break;
    // Reached at phase ends of forward arrow motion: the limit leads to the end animation (28), a
    // held arrow repeats the motion (15), and a released one goes to rest (1). Events 16 and 17 do
    // the same toward the minimum.
    case 14:
    case 15:
        if (!canMax) {
            fDirection = 2;
            fForwardHeld = false;
            Request(28);
        } else if (fForwardHeld) {
            fDirection = 1;
            Request(15);
        } else {
            fDirection = 2;
            ArrowAtRest(fForwardArrow.get(), false);
            Request(1);
        }
        break;
    case 16:
    case 17:
        if (!canMin) {
            fDirection = 2;
            fBackHeld = false;
            Request(30);
        } else if (fBackHeld) {
            fDirection = 0;
            Request(17);
        } else {
            fDirection = 2;
            ArrowAtRest(fBackArrow.get(), false);
            Request(3);
        }
        break;
    // These follow paging toward the minimum, which was requested as 21, not 19. The thumb stops
    // with request 7 once its left edge is at or before the target, and otherwise pages on while
    // there is room.
    case 18:
    case 19:
        if (fTracking) {
            if (fTargetPoint.x >= thumb.x) {
                fDirection = 2;
                Request(7);
            } else if (canMin) {
                fDirection = 0;
                Request(21);
            } else {
                fDirection = 2;
                Request(30);
            }
        } else if (canMin) {
            fDirection = 2;
            Request(7);
        } else {
            Request(30);
        }
        break;
    // The counterpart toward the maximum, measured from the thumb's middle. With width 40 and
    // target 150, a thumb at 100 has its middle at 120 and requests 19 again; at 130 the middle is
    // 150 and request 5 stops it.
    case 20:
    case 21: {
        const int32_t centre = thumb.x + fThumb->Width() / 2;
        if (fTracking && centre >= fTargetPoint.x) {
            fDirection = 2;
            Request(5);
        } else if (fTracking && canMax) {
            fDirection = 1;
            Request(19);
        } else if (!fTracking && canMax) {
            fDirection = 2;
            Request(5);
        } else {
            fDirection = 2;
            Request(28);
        }
        break;
    }
    case 22:
    case 23:
        fDirection = 2;
        // After a let-go the ends come first: no room forward gives 28, no room back gives 30, and
        // only a thumb between them returns to rest with 11 or 10.
        Request(!canMax ? 28 : canMin ? (kind == 22 ? 11 : 10) : 30);
        break;
    // Events 24 to 31 move the thumb while an animation runs. They request no state, so the
    // running animation continues, and the room is tested before each step.
    case 24:
    case 25:
        if (canMax) fThumb->Step(1, kind == 24 ? 7 : 6);
        break;
    case 26:
    case 27:
        if (canMin) fThumb->Step(-1, kind == 26 ? 7 : 6);
        break;
    case 28:
    case 29:
        if (canMax) fThumb->Step(1, 3);
        break;
    case 30:
    case 31:
        if (canMin) fThumb->Step(-1, 3);
        break;
    case 32:
        fDirection = 2;
        Face(false);
        Request(29);
        break;
    case 33:
        fDirection = 2;
        Face(true);
        Request(31);
        break;
    case kAmbientTick: {
        fThumb->SetFacing(sFacingMax ? 1 : -1);
        // Idle animations may start only from the resting states 0 to 13, 29 and 31, so they never
        // cut into a motion or a drag. The test on fIdleCount also keeps the random range from
        // becoming 0 to -1.
        const bool atRest = (fBarState >= 0 && fBarState <= 13) || fBarState == 29 || fBarState == 31;
        if (atRest && Now() - fLastActivity > kIdleDelay && fIdleAllowed && fIdleCount > 0) {
            fThumb->PlayIdle(RandomInRange(0, fIdleCount - 1));
        }
        break;
    }
    // Brings the arrows in line with the actual position: one with room ahead is enabled, the
    // other is disabled and shows its inactive look.
    case kRefreshArrows:
        for (AnimatedArrowButton* arrow : {fForwardArrow.get(), fBackArrow.get()}) {
            if (arrow == fForwardArrow.get() ? canMax : canMin) {
                ArrowAtRest(arrow, true);
            } else {
                arrow->SetEnabled(false);
                arrow->ShowRest();
                arrow->ShowInactive();
            }
        }
        // Unless the shared direction is the maximum and there is room that way, the thumb is
        // reset to face the minimum at label 201. State 3 is set by hand because this restart does
        // not go through the table.
        if (!sFacingMax || !canMax) {
            Face(false);
            fThumb->Restart(201);
            fBarState = 3;
        }
        break;
    case kSetValue:
        SetValue(value);
        break;
    default:
        break;
    }
    if (fAdvance) Advance();
}

// The acting half of the state machine: row is the current state, column the request. No table, an
// index out of range or an entry of -1 all lead to state 1, so a pair without a transition falls
// back to rest.
void AnimatedScrollBar::Advance() {
    fAdvance = false;
    int32_t next = 1;
    if (fTransitions != nullptr && fBarState >= 0 && fBarState < kStateCount && fRequested >= 0 &&
        fRequested < kRequestCount) {
        next = (*fTransitions)[static_cast<size_t>(fBarState)][static_cast<size_t>(fRequested)];
    }
    fBarState = next < 0 || next >= kStateCount ? 1 : next;
    if (fThumb == nullptr) return;
    // Played before the switch because states 32 and 33 are replaced there, and the thumb must
    // still receive the original number.
    fThumb->PlayState(fBarState, fRequested);
    switch (fBarState) {
    case 4: case 5: case 6: case 7:
        ArrowAtRest(fForwardArrow.get(), true);
        ArrowAtRest(fBackArrow.get(), true);
        break;
    // At an end of the track all input is switched off while the end animation plays. The track is
    // enabled again only in states 29 and 31, which events 32 and 33 request, so the thumb's
    // script has to post the matching cues.
    case 28:
    case 30: {
        AnimatedArrowButton* end = fBarState == 28 ? fForwardArrow.get() : fBackArrow.get();
        if (fTrackInterpreter) fTrackInterpreter->SetEnabled(false);
        fForwardArrow->SetEnabled(false);
        fBackArrow->SetEnabled(false);
        fThumb->SetEnabled(false);
        end->SetDisabledLook(true);
        end->PlayEndAnimation();
        break;
    }
    case 29:
    case 31: {
        // Only the arrow leading away from the end is enabled; the one at the end stays disabled,
        // since there is no room left on its side.
        AnimatedArrowButton* other = fBarState == 29 ? fBackArrow.get() : fForwardArrow.get();
        other->SetEnabled(true);
        fThumb->SetEnabled(true);
        if (fTrackInterpreter) fTrackInterpreter->SetEnabled(true);
        break;
    }
    // States 32 and 33 are turns during a drag and last only for this call. Dragging in state 22
    // with request 32 plays 32 and is stored as 23, so the next lookup uses the drag row for the
    // new direction.
    case 32:
        fBarState = 23;
        break;
    case 33:
        fBarState = 22;
        break;
    default:
        break;
    }
}

} // namespace tavik
