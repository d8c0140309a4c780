/*
 * Runs a button whose looks are labelled sequences of an animation script and which is the mouse
 * interpreter of its own layers. A mouse event reaches HandleEvent, which tests it against the
 * shown layers and then either shows the press look and posts the click command or takes the
 * disabled route. The look methods search the script for a label before jumping to it, and keep
 * the latch and release flags beside the animation. The interpreter must be attached while the
 * button lives and detached before it goes.
 */
#include "zibs/scenes/AnimatedButtonMolecule.h"

#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "engine/MMVisual.h"
#include "zibs/scenes/BaseScene.h"
#include "zibs/scenes/ItemRules.h"
#include "zibs/scenes/SceneServices.h"

#include <utility>

namespace zibs {

// The animation base is built first, so its layers can be given the interpreter in the body. The
// interpreter base gets an empty command because HandleEvent posts fClickCommand itself.
AnimatedButtonMolecule::AnimatedButtonMolecule(MMBaseScene* scene, EventEnum event, int32_t value,
                                               ScriptedLeafID script, UUOwned<MMCommand> clickCommand, int32_t layer,
                                               int32_t cursorId, CaptionList captions, int32_t threadOrder,
                                               int32_t resourceMode, bool keepAnimatingWhenPaused)
    : MMAnimationMolecule(scene, script, resourceMode, UUOwned<MMAnimationThread>()),
      MMStandardMouseInterpreter(scene != nullptr ? scene->Stage() : nullptr, UUOwned<MMCommand>(),
                                 CursorFor(scene, cursorId)),
      BaseButton(scene, kAnimatedButton, event, value, std::move(captions)),
      fClickCommand(clickCommand),
      fCursorId(cursorId),
      fKeepAnimatingWhenPaused(keepAnimatingWhenPaused) {
    if (MMAnimationThread* thread = Thread()) thread->SetOrder(threadOrder);
    AttachInterpreter(this);
    SetLayerOffset(layer);
}

// The interpreter base is destroyed before the animation base, so the layers would otherwise still
// point to a dead interpreter.
AnimatedButtonMolecule::~AnimatedButtonMolecule() {
    ReleaseMouse();
    AttachInterpreter(nullptr);
}

// The cast also gives null for a null scene, so both cases end in the fallback.
MMCursor* AnimatedButtonMolecule::CursorFor(MMBaseScene* scene, int32_t cursorId) {
    if (auto* zibsScene = dynamic_cast<BaseScene*>(scene)) return zibsScene->CursorById(cursorId);
    return nullptr; // the arrow of the stage's cursor state
}

void AnimatedButtonMolecule::AttachInterpreter(MMMouseInterpreter* interpreter) {
    for (int32_t i = 0; i < LayerCount(); ++i) {
        if (MMPictureVisual* layer = Visual(i)) layer->SetMouseInterpreter(interpreter);
    }
}

bool AnimatedButtonMolecule::OfferCue(int32_t cue, UUOwned<MMCommand> cueCommand, UUOwned<MMCommand> clickCommand) {
    if (!HasCue(cue)) return false; // both offered commands go with their owners
    SetCommand(cue, cueCommand);
    // Replaced only once the cue is known to exist; a script without it leaves the button posting
    // its former command.
    fClickCommand = clickCommand;
    return true;
}

// Scans every row, reading the cells as signed 16-bit numbers: a stored 65535 matches label -1,
// and a label above 32767 never matches.
bool AnimatedButtonMolecule::HasSequence(int32_t label) const {
    const MMScriptTable& script = Script();
    for (int32_t row = 0; row < script.RowCount(); ++row) {
        if (static_cast<int16_t>(script.UShortAt(row, kTagColumn)) == kTagFrame &&
            static_cast<int16_t>(script.UShortAt(row, kValueColumn)) == label) {
            return true;
        }
    }
    return false;
}

bool AnimatedButtonMolecule::HasCue(int32_t cue) const {
    const MMScriptTable& script = Script();
    for (int32_t row = 0; row < script.RowCount(); ++row) {
        if (static_cast<int16_t>(script.UShortAt(row, kTagColumn)) == kTagPostCommand &&
            static_cast<int16_t>(script.UShortAt(row, kValueColumn)) == cue) {
            return true;
        }
    }
    return false;
}

// Without the label the running sequence is left alone.
bool AnimatedButtonMolecule::PlayIfPresent(int32_t label) {
    if (!HasSequence(label)) return false;
    Goto(label);
    return true;
}

void AnimatedButtonMolecule::ShowIdle() {
    PlayIfPresent(kIdleLook);
    fLatched = false;
    fReleaseLook = false;
}

void AnimatedButtonMolecule::ShowSelected(bool action) {
    fAction = action;
    // The first label present wins: a script with 1 and 7 but no 6 plays 7.
    PlayIfPresent(FirstPresentLabel(kSelectedLookLabels, [this](int32_t label) { return HasSequence(label); }));
    fLatched = false;
    fReleaseLook = false;
}

void AnimatedButtonMolecule::ShowPressed() {
    // Latched even when the script has no press sequence, so the state does not depend on the
    // artwork.
    fLatched = true;
    PlayIfPresent(kPressedLook);
}

void AnimatedButtonMolecule::ShowReleased() {
    PlayIfPresent(kIdleLook);
}

// Changes the look only; whether presses count is set separately through SetEnabled.
void AnimatedButtonMolecule::ShowDisabled() {
    fDisabledLook = true;
    PlayIfPresent(FirstPresentLabel(kDisabledLookLabels, [this](int32_t label) { return HasSequence(label); }));
}

void AnimatedButtonMolecule::PlayEndAnimation() {
    PlayIfPresent(kEndLook);
}

// Leaves fSound as it was, so a sound set earlier still plays on a disabled press.
void AnimatedButtonMolecule::SetEnabled(bool enabled, bool passThrough) {
    fEnabled = enabled;
    fPassThrough = passThrough;
}

void AnimatedButtonMolecule::SetEnabledWithSound(bool enabled, int32_t sound) {
    fEnabled = enabled;
    fPassThrough = false;
    fSound = sound;
}

void AnimatedButtonMolecule::SetOffset(const UUDelta& offset) {
    // Read before the move, since the captions shift by the difference: from (10, 10) to (30, 15)
    // they move by (20, 5).
    const UUPoint old = Anchor();
    MMAnimationMolecule::SetOffset(offset);
    MoveCaptions(Anchor() - old);
}

bool AnimatedButtonMolecule::HitTest(const UUPoint& point) const {
    for (int32_t i = 0; i < LayerCount(); ++i) {
        const MMPictureVisual* layer = Visual(i);
        if (layer != nullptr && layer->IsShown() && layer->HitTest(point.fX, point.fY)) return true;
    }
    return false;
}

bool AnimatedButtonMolecule::HandleEvent(const MMStageEvent& event) {
    if (!Accepts(event) || !HitTest(UUPoint(event.fPoint.x, event.fPoint.y))) return false;
    if (!fEnabled) {
        DisabledPress();
        return false;
    }
    // The press look comes before the post, so it cannot overwrite a look that the command brings
    // about.
    ShowPressed();
    PostClickCommand();
    return false;
}

void AnimatedButtonMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    MMAnimationMolecule::DoSetVisibility(visibility);
    // Any state but shown gives the mouse back, so a hidden button cannot go on holding it.
    if (visibility != MMVisual::kShown) ReleaseMouse();
}

// Sound and pass-through are independent; one press may do both, either or neither.
void AnimatedButtonMolecule::DisabledPress() {
    if (fSound != -1) CurrentSceneServices().PlayEffect(fSound);
    if (fPassThrough) PostClickCommand();
}

void AnimatedButtonMolecule::PostClickCommand() const {
    if (fClickCommand.IsSet()) fClickCommand->Post();
}

} // namespace zibs
