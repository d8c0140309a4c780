/*
 * Turns scroll values into thumb positions along a straight track and mouse points back into
 * values, and reports presses on the thumb's grab box as events. The animation and the grab box
 * are separate objects that MoveToValue places together, while the interpreter attached to the box
 * keeps the pressed state that IsDragging reads. The posted events carry the raw mouse point and
 * move nothing; a receiver has to convert the point with ValueForPosition and call MoveToValue
 * itself. A separate thread posts a command between random sleeps.
 */
#include "zibs/scenes/AnimatedScrollThumb.h"

#include "engine/MMEnclosure.h"
#include "engine/MMStage.h"
#include "foundation/UURandom.h"
#include "zibs/scenes/EventManager.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace zibs {

namespace {

// numerator / denominator rounded half away from zero; the denominator is
// above 0.
int32_t RoundedQuotient(int64_t numerator, int64_t denominator) {
    // Doubling both sides adds half the denominator without a fraction: 5 / 2 gives (10 + 2) / 4 =
    // 3. Integer division cuts toward zero, so a negative numerator is negated first, and -5 / 2
    // gives -3 rather than -2.
    const int64_t q = numerator >= 0 ? (2 * numerator + denominator) / (2 * denominator)
                                     : -((2 * -numerator + denominator) / (2 * denominator));
    return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN, INT32_MAX));
}

} // namespace

// --- PressDownReleaseEventInterpreter ----------------------------------------

PressDownReleaseEventInterpreter::PressDownReleaseEventInterpreter(MMStage* stage, EventManager* manager,
                                                                   int32_t pressKind, int32_t dragKind,
                                                                   int32_t releaseKind)
    : MMStandardMouseInterpreter(stage, UUOwned<MMCommand>(), nullptr),
      fManager(manager),
      fPressKind(pressKind),
      fDragKind(dragKind),
      fReleaseKind(releaseKind) {}

PressDownReleaseEventInterpreter::~PressDownReleaseEventInterpreter() = default;

bool PressDownReleaseEventInterpreter::HandleEvent(const MMStageEvent& event) {
    // Accepts matters only for how a press begins; once pressed, a held button is enough to keep
    // the drag going.
    const bool counts = Accepts(event) || (fPressed && (event.MouseFlags() & MMStageEvent::kButtonHeld) != 0);
    if (counts) {
        PostKind(fPressed ? fDragKind : fPressKind, event);
        fPressed = true;
    } else if (fPressed) {
        PostKind(fReleaseKind, event);
        fPressed = false;
    }
    return fPressed;
}

void PressDownReleaseEventInterpreter::MouseLeft() {
    fPressed = false;
    MMStandardMouseInterpreter::MouseLeft();
}

void PressDownReleaseEventInterpreter::PostKind(int32_t kind, const MMStageEvent& event) {
    if (fManager == nullptr) return;
    fManager->Post(EventHandle(EventManagerEvent(kind, Pair(event.fPoint.x, event.fPoint.y))));
}

// --- AnimatedScrollThumb ------------------------------------------------------

AnimatedScrollThumb::AnimatedScrollThumb(MMBaseScene* scene, ScriptedLeafID script, EventManager* manager,
                                         const Box& thumbBox, int32_t initialValue, const Pair& trackStart,
                                         const Pair& trackEnd, int32_t range, int32_t layer, int32_t boxLayerOffset,
                                         int32_t callerValue)
    : MMAnimationMolecule(scene, script, kHoldForLife, UUOwned<MMAnimationThread>()),
      fTrackStart(trackStart),
      fTrackEnd(trackEnd),
      fInitialValue(initialValue),
      fRange(range),
      fThumbBox(thumbBox),
      fManager(manager),
      fCallerValue(callerValue) {
    // MoveToValue below replaces this first place with the one for the initial value. Subtracting
    // Pair(0, 0) turns a point into a delta that can move a box.
    fBoxVisual.Set(new (std::nothrow) MMBoxVisual(thumbBox + (trackStart - Pair(0, 0)), layer + boxLayerOffset));
    fInterpreter.Set(new (std::nothrow)
                         PressDownReleaseEventInterpreter(Stage(), manager, kPressKind, kDragKind, kReleaseKind));
    if (fBoxVisual.IsSet()) {
        fBoxVisual->SetMouseInterpreter(fInterpreter.Get());
        if (MMEnclosure* enclosure = Enclosure()) enclosure->AddVisual(fBoxVisual.Get());
    }
    MoveToValue(initialValue);
    SetLayerOffset(layer);
}

AnimatedScrollThumb::~AnimatedScrollThumb() {
    // The box leaves its enclosure and lets go of the interpreter before either is deleted, so
    // that neither the enclosure nor the box keeps a pointer to a deleted object.
    if (fBoxVisual.IsSet()) {
        if (MMEnclosure* enclosure = fBoxVisual->Enclosure()) enclosure->RemoveVisual(fBoxVisual.Get());
        fBoxVisual->SetMouseInterpreter(nullptr);
    }
    fInterpreter.Set(nullptr);
    fBoxVisual.Set(nullptr);
}

Pair AnimatedScrollThumb::PositionForValue(int32_t value) const {
    if (fRange <= 0) return fTrackStart;
    // Products are taken in 64 bits, since a track length times a value can exceed 32. The value
    // is not clamped: from x 10 to 110 with range 50, value 14 gives 38 and value 60 gives 130,
    // beyond the end.
    const int64_t dx = int64_t{fTrackEnd.fX} - fTrackStart.fX;
    const int64_t dy = int64_t{fTrackEnd.fY} - fTrackStart.fY;
    return Pair(fTrackStart.fX + RoundedQuotient(dx * value, fRange),
                fTrackStart.fY + RoundedQuotient(dy * value, fRange));
}

int32_t AnimatedScrollThumb::ValueForPosition(const Pair& point) const {
    const int64_t width = int64_t{fTrackEnd.fX} - fTrackStart.fX;
    const int64_t height = int64_t{fTrackEnd.fY} - fTrackStart.fY;
    const bool horizontal = width > height;
    const int64_t length = horizontal ? width : height;
    if (length <= 0) return 0;
    const int64_t offset = horizontal ? int64_t{point.fX} - fTrackStart.fX : int64_t{point.fY} - fTrackStart.fY;
    // On a level track from x 10 to 110 with range 50, x 37 has offset 27 and gives 13.5, rounded
    // to 14; x 200 is held to offset 100 and gives 50.
    const int64_t d = std::clamp<int64_t>(offset, 0, length);
    return RoundedQuotient(int64_t{fRange} * d, length);
}

void AnimatedScrollThumb::MoveToValue(int32_t value) {
    const Pair position = PositionForValue(value);
    if (fBoxVisual.IsSet()) fBoxVisual->SetBox(fThumbBox + (position - Pair(0, 0)));
    SetOffset(position - Pair(0, 0));
}

Box AnimatedScrollThumb::GetThumbBox() const {
    return fThumbBox + (Anchor() - Pair(0, 0));
}

bool AnimatedScrollThumb::IsDragging() const {
    return fInterpreter.IsSet() && fInterpreter->IsPressed();
}

// --- AmbientThread --------------------------------------------------------------

AmbientThread::AmbientThread(MMStageBase* stage, UUOwned<MMCommand> command, int32_t lower, int32_t upper)
    : MMLightweightThread("Ambient Thread", stage), fCommand(command), fLower(lower), fUpper(upper) {}

AmbientThread::~AmbientThread() = default;

bool AmbientThread::StepBody() {
    if (fState == kTerminating) return false;
    // A step in a state other than running skips the command but still sleeps, and so does a
    // running step with no command set.
    if (fState == kRunning && fCommand.IsSet()) fCommand->Post();
    SleepFor(RandomInRange(fLower, fUpper));
    return true;
}

} // namespace zibs
