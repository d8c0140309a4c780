/*
 * Drives a scripted animation as a clickable button. Enter, press, release and leave events reach
 * the interpreter attached to the animation's layers, which turns them into state numbers.
 * SetState checks each number against the script and the button's condition before sending the
 * animation there. Commands held by the button run on entering, on leaving and on a release inside
 * it. The interpreter and the button point at each other, so the destructor releases the mouse and
 * detaches the interpreter before deleting it.
 */
#include "framework/AnimatedButton.h"

#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "foundation/ALAllocator.h"

#include <utility>

namespace {

constexpr int32_t kAllocationFlag = 1;

template <class T, class... A>
T* New(A&&... arguments) {
    return new (ALObjectAllocator.load(), kAllocationFlag) T(std::forward<A>(arguments)...);
}

} // namespace

// --- InvisiblePictureVisual ------------------------------------------------------------------

InvisiblePictureVisual::InvisiblePictureVisual() : MMPictureVisual(UUPoint(0, 0), 0) {}

// --- NoPauseAnimationThread ------------------------------------------------------------------

NoPauseAnimationThread::NoPauseAnimationThread(MMStageBase* stage, int16_t hitLayer)
    : MMAnimationThread(stage), fHitLayer(hitLayer) {}

NoPauseAnimationThread::~NoPauseAnimationThread() = default;

// The base class's version is not called. Resources go only for a molecule marked
// kHoldWhileRunning; with other usages they stay loaded across the suspension.
void NoPauseAnimationThread::Suspended() {
    StopTiming();
    if (fMolecule && fMolecule->ResourceUsage() == kHoldWhileRunning) {
        ReleaseResources();
    }
}

UUOwned<MMPictureVisual> NoPauseAnimationThread::MakeLayerVisual(int32_t index, int32_t depth) {
    // The hit layer's depth argument is dropped, since its visual is always built with 0. A hit
    // layer of -1 matches no layer index, so each layer then gets an ordinary picture.
    if (index == fHitLayer) {
        return UUOwned<MMPictureVisual>(New<InvisiblePictureVisual>());
    }
    return UUOwned<MMPictureVisual>(New<MMPictureVisual>(UUPoint(0, 0), depth));
}

// --- AnimatedButtonInterpreter ---------------------------------------------------------------

AnimatedButtonInterpreter::AnimatedButtonInterpreter(MMStage* stage, AnimatedButton* button)
    : MMStandardMouseInterpreter(stage, UUOwned<MMCommand>(), nullptr), fButton(button) {}

AnimatedButtonInterpreter::~AnimatedButtonInterpreter() = default;

void AnimatedButtonInterpreter::MouseEntered() {
    MMStandardMouseInterpreter::MouseEntered();
    if (!fButton) return;
    // The state changes before the action runs, so the action finds the button already in its new
    // state. The action runs even when SetState refuses the change.
    fButton->SetState(AnimatedButton::kMouseOver);
    fButton->RunEnterAction();
}

// Tracks one press from start to end. A press counts only inside the button, and further events
// answer true while the button is held, even outside it. For example, press inside, drag off and
// release: the state goes to kPressed, then kIdle, and the release action does not run.
bool AnimatedButtonInterpreter::HandleEvent(const MMStageEvent& event) {
    const int32_t flags = event.MouseFlags();
    const UUPoint point(event.fPoint.x, event.fPoint.y);
    if ((flags & MMStageEvent::kButtonPressed) && Accepts(event) && fButton && fButton->HitTest(point)) {
        if (!fPressed) {
            fPressed = true;
            fButton->SetState(AnimatedButton::kPressed);
        }
        return true;
    }
    if (!fPressed) return false;
    if (flags & MMStageEvent::kButtonHeld) return true;
    // The button is no longer held: the tracking ends here, whatever the
    // event. Cleared first, so that what the release runs finds it ended.
    fPressed = false;
    if ((flags & MMStageEvent::kButtonReleased) && fButton) {
        if (fButton->HitTest(point)) {
            fButton->ReleasedInside();
        } else {
            fButton->SetState(AnimatedButton::kIdle);
        }
    }
    return false;
}

void AnimatedButtonInterpreter::MouseLeft() {
    // Ends the tracking, so a release that arrives after the mouse has left finds no press and
    // runs nothing.
    fPressed = false;
    if (fButton) {
        fButton->SetState(fButton->HasState(AnimatedButton::kMouseGone) ? AnimatedButton::kMouseGone
                                                                         : AnimatedButton::kIdle);
        fButton->RunLeaveAction();
    }
    MMStandardMouseInterpreter::MouseLeft();
}

// --- AnimatedButton --------------------------------------------------------------------------

AnimatedButton::AnimatedButton(MMBaseScene* scene, int32_t animationNumber, ToolTipManagerBase* toolTips,
                               const char* toolTipText, UUOwned<MMCommand> command, int32_t layer, int32_t x,
                               int32_t y, int32_t threadOrder, int32_t resourceUsage, int16_t hitLayer)
    : MMMolecule(scene), fHitLayer(hitLayer) {
    MMStage* stage = Stage();
    UUOwned<MMAnimationThread> thread(New<NoPauseAnimationThread>(stage, hitLayer));
    fAnimation.Set(New<MMAnimationMolecule>(scene, animationNumber, resourceUsage, thread));
    if (fAnimation.IsSet()) {
        // The button deletes its animation, not the scene.
        fAnimation->SetOwnedByScene(0);
    }
    // Made even when there is no animation; the constructor stops only after this, and
    // AttachInterpreter then has no layers to work on.
    fInterpreter.Set(New<ToolTipInterpreter<AnimatedButtonInterpreter>>(toolTipText, toolTips, stage, this));
    if (!fAnimation.IsSet()) return;

    fAnimation->SetCommand(kCommandKey, command);
    AttachInterpreter(fInterpreter.Get());
    fAnimation->SetLayerOffset(layer);
    fAnimation->SetOffset(UUDelta(x, y));
    if (MMAnimationThread* animationThread = fAnimation->Thread()) {
        animationThread->SetOrder(threadOrder);
    }
    if (HasState(kIdle) && !IsHidden()) {
        SetState(kIdle);
    }
}

AnimatedButton::~AnimatedButton() {
    ReleaseMouse();
    fReleaseAction.Reset();
    fEnterAction.Reset();
    fLeaveAction.Reset();
    // Detached first, so no layer keeps a pointer to the deleted interpreter
    // while the animation goes.
    AttachInterpreter(nullptr);
    fInterpreter.Reset();
    if (fAnimation.IsSet()) {
        fAnimation->SetOwnedByScene(1);
    }
    fAnimation.Reset();
}

void AnimatedButton::DoSetVisibility(MMVisual::Visibility visibility) {
    MMMolecule::DoSetVisibility(visibility);
    if (fAnimation.IsSet()) {
        fAnimation->SetVisibility(visibility);
    }
    // Forgetting the state matters because SetState ignores the state already recorded: without
    // this, asking for the same state after showing the button again would not reach the
    // animation.
    if (visibility != MMVisual::kShown) {
        ReleaseMouse();
        fState = kNoState;
    }
}

void AnimatedButton::Hide() {
    SetVisibility(MMVisual::kHidden);
    ReleaseMouse();
    fState = kNoState;
}

void AnimatedButton::Show() { SetVisibility(MMVisual::kShown); }

// Also lifts the switch hold that ReleasedInside puts on the stage.
void AnimatedButton::ResetToIdle() {
    if (MMStage* stage = Stage()) {
        stage->ClearSwitchHold();
    }
    SetState(HasState(kMouseGone) ? kMouseGone : kIdle);
}

// Asking for the current state does not restart its animation. HasState answers false without an
// animation, so passing the check also guarantees that fAnimation is set for Goto.
void AnimatedButton::SetState(int32_t state) {
    if (fDisabled || !HasState(state) || IsHidden() || state == fState) return;
    fState = state;
    fAnimation->Goto(state);
}

bool AnimatedButton::HasState(int32_t state) const {
    if (!fAnimation.IsSet()) return false;
    const MMScriptTable& script = fAnimation->Script();
    for (int32_t row = script.FindRow(0, MMScriptedAnimationContext::kTagColumn, 0,
                                      MMScriptedAnimationContext::kTagFrame);
         row >= 0; row = script.FindRow(row + 1, MMScriptedAnimationContext::kTagColumn, 0,
                                         MMScriptedAnimationContext::kTagFrame)) {
        // The cell is read as unsigned but compared as signed 16-bit: a stored 65535 becomes -1
        // and so matches state -1.
        if (static_cast<int16_t>(script.UShortAt(row, MMScriptedAnimationContext::kValueColumn)) == state) {
            return true;
        }
    }
    return false;
}

void AnimatedButton::Disable() {
    // Set before the mouse is released, so a state change requested during the release is refused.
    fDisabled = true;
    ReleaseMouse();
    AttachInterpreter(nullptr);
    if (fAnimation.IsSet() && fAnimation->IsRunning()) {
        fAnimation->Sleep();
    }
}

void AnimatedButton::Enable() {
    // Must be cleared before SetState, which refuses any change while it is set.
    fDisabled = false;
    AttachInterpreter(fInterpreter.Get());
    // The animation slept while disabled: going to state 1 must wake it even
    // when 1 is still the recorded state.
    fState = kNoState;
    SetState(kIdle);
}

void AnimatedButton::MoveAnimation(int32_t dx, int32_t dy) {
    if (fAnimation.IsSet()) fAnimation->SetOffset(UUDelta(dx, dy));
}

void AnimatedButton::SetLayer(int32_t n) {
    if (fAnimation.IsSet()) fAnimation->SetLayerOffset(n);
}

// A layer counts only if it carries an interpreter, so the hit area follows AttachInterpreter.
// After Disable has detached the layers, no point hits.
bool AnimatedButton::HitTest(const UUPoint& point) const {
    if (!fAnimation.IsSet()) return false;
    for (int32_t i = 0; i < fAnimation->LayerCount(); ++i) {
        const MMPictureVisual* visual = fAnimation->Visual(i);
        if (visual && visual->IsShown() && visual->HitTest(point.fX, point.fY) && visual->MouseInterpreter()) {
            return true;
        }
    }
    return false;
}

// Picks the first release state the script has, falling back to kIdle. The switch hold is set
// before the action executes, so the action runs with it in place.
void AnimatedButton::ReleasedInside() {
    if (HasState(kReleased)) {
        SetState(kReleased);
    } else if (HasState(kReleasedAlternate)) {
        SetState(kReleasedAlternate);
    } else {
        SetState(kIdle);
    }
    if (MMStage* stage = Stage()) {
        stage->SetSwitchHold();
    }
    // The actions are the button's own and run again next time: executed,
    // not stepped (a stepped command deletes itself).
    if (fReleaseAction.IsSet()) fReleaseAction->Execute();
}

void AnimatedButton::RunEnterAction() {
    if (fEnterAction.IsSet()) fEnterAction->Execute();
}

void AnimatedButton::RunLeaveAction() {
    if (fLeaveAction.IsSet()) fLeaveAction->Execute();
}

// With hit layer 2 of 4, attaching touches only layer 2, while passing null clears layers 0 to 3.
// With -1, attaching reaches each layer that has a visual.
void AnimatedButton::AttachInterpreter(MMMouseInterpreter* interpreter) {
    if (!fAnimation.IsSet()) return;
    const int32_t count = fAnimation->LayerCount();
    for (int32_t i = 0; i < count; ++i) {
        // Detaching clears every layer; attaching follows the hit layer.
        if (interpreter && fHitLayer != -1 && i != fHitLayer) continue;
        if (MMPictureVisual* visual = fAnimation->Visual(i)) visual->SetMouseInterpreter(interpreter);
    }
}

void AnimatedButton::ReleaseMouse() {
    if (fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
}
