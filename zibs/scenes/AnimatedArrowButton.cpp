#include "zibs/scenes/AnimatedArrowButton.h"

#include "zibs/scenes/ItemRules.h"

#include <utility>

namespace zibs {

AnimatedArrowButton::AnimatedArrowButton(MMBaseScene* scene, EventEnum event, int32_t value, int32_t /*unused1*/,
                                         int32_t /*unused2*/, ScriptedLeafID script, int32_t layer,
                                         bool keepAnimatingWhenPaused, int32_t cursorId, CaptionList captions,
                                         int32_t threadOrder, int32_t resourceMode)
    : AnimatedButtonMolecule(scene, event, value, script, UUOwned<MMCommand>(), layer, cursorId, std::move(captions),
                             threadOrder, resourceMode, keepAnimatingWhenPaused),
      fDirection(value == 1 ? 1 : -1) {}

AnimatedArrowButton::~AnimatedArrowButton() = default;

void AnimatedArrowButton::Run(const UUOwned<MMCommand>& command) {
    if (command.IsSet()) command->Post();
}

void AnimatedArrowButton::ShowReleased() {
    SetReleaseLook(false);
    // The latch ends with the press: a latch left standing would keep the
    // scroll bar busy (no idle animation) and stop the other arrow's walks.
    SetLatched(false);
    PlayIfPresent(FirstPresentLabel(kSelectedLookLabels, [this](int32_t label) { return HasSequence(label); }));
}

void AnimatedArrowButton::SetDisabledLook(bool flag) {
    SetActionFlag(flag);
    PlayIfPresent(FirstPresentLabel(kDisabledLookLabels, [this](int32_t label) { return HasSequence(label); }));
}

void AnimatedArrowButton::MouseEntered() {
    AnimatedButtonMolecule::MouseEntered();
    fHoverMark = 0;
    Run(fEnterCommand);
}

void AnimatedArrowButton::MouseLeft() {
    Run(fLeaveCommand);
    AnimatedButtonMolecule::MouseLeft();
}

bool AnimatedArrowButton::HandleEvent(const MMStageEvent& event) {
    if (!IsEnabled()) {
        // A press that was under way when the arrow was disabled still ends,
        // so that the manager does not keep the arrow held.
        if (fPressed) {
            fPressed = false;
            Run(fReleaseCommand);
        }
        return false;
    }
    const bool onArrow = HitTest(UUPoint(event.fPoint.x, event.fPoint.y));
    const bool counts = (Accepts(event) && onArrow) ||
                        (fPressed && (event.MouseFlags() & MMStageEvent::kButtonHeld) != 0);
    if (counts) {
        if (!fPressed) {
            fPressed = true;
            Run(fPressCommand);
        }
        return true;
    }
    if (fPressed) {
        fPressed = false;
        Run(fReleaseCommand);
    }
    return false;
}

} // namespace zibs
