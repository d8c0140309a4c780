#pragma once
// AnimatedButtonMolecule: a scene item (BaseButton kind 2) drawn by an
// animation whose script holds one labelled frame sequence per look, and
// that is its own mouse interpreter (the hot spot is the animation's shown
// picture). A press on an enabled button plays its press look (label 5) and
// posts its click command. A button offered a cue that its script posts binds
// one command to the cue and clicks with another: the click then only starts
// the animation, whose cue sends the real event.
//
// Looks (labels of the script; a look the script lacks falls back as said):
//   idle 1; pressed 5 (latched); released 1; selected 6, else 7, else 1;
//   disabled 7, else 1; end animation 999.
//
// While the button is not enabled a press does not press it: it plays the
// button's sound on the effect player when one is set, and posts the click
// command only when the button passes presses through.
//
// Threads: the stage thread only.
// Ownership: the scene owns the button (a molecule of the scene); the button
// owns its click command, its captions (BaseButton) and what its animation
// owns. The interpreter part is the button itself, attached to every layer
// visual of the animation.

#include "engine/MMAnimation.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMStageEvent.h"
#include "engine/UUBox.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "zibs/ScriptLeaf.h"
#include "zibs/scenes/BaseButton.h"

#include <cstdint>

class MMBaseScene;
class MMCursor;
class MMStage;

namespace zibs {

class AnimatedButtonMolecule : public MMAnimationMolecule, public MMStandardMouseInterpreter, public BaseButton {
public:
    // Labels of the looks.
    enum Look : int32_t {
        kIdleLook = 1,
        kPressedLook = 5,
        kSelectedLook = 6,
        kDisabledLook = 7,
        kEndLook = 999,
    };
    // The arrow cursor's identifier; the edition's stage has others.
    static constexpr int32_t kArrowCursor = 800;

    // The animation of the script (its thread at the thread order, the
    // resource mode), the button part (kind 2, the event, value and
    // captions), the click command (taken over), the cursor of the
    // identifier (the scene's, else the arrow); the interpreter attached to every layer; the animation at
    // the layer. Enabled; the animation is not started.
    AnimatedButtonMolecule(MMBaseScene* scene, EventEnum event, int32_t value, ScriptedLeafID script,
                           UUOwned<MMCommand> clickCommand, int32_t layer, int32_t cursorId, CaptionList captions,
                           int32_t threadOrder, int32_t resourceMode, bool keepAnimatingWhenPaused);
    // Gives back the mouse and detaches the interpreter from the layers.
    ~AnimatedButtonMolecule() override;

    // Offered a cue and two commands: when the script posts the cue (a row
    // of tag 10 with the number), binds the first command to it and makes
    // the second the click command (the old one is deleted) and answers
    // true; otherwise deletes both, keeps the click command and answers
    // false.
    bool OfferCue(int32_t cue, UUOwned<MMCommand> cueCommand, UUOwned<MMCommand> clickCommand);

    // Label 1 when present; the latched and release-look flags cleared.
    void ShowIdle();
    // Stores the action flag; label 6, else 7, else 1; the latched and
    // release-look flags cleared.
    void ShowSelected(bool action);
    // Latched; label 5 when present.
    virtual void ShowPressed();
    // Label 1 when present.
    virtual void ShowReleased();
    // Records the disabled look; label 7, else 1.
    void ShowDisabled();
    // Label 999 when present.
    void PlayEndAnimation();

    // The enabled flag and whether a press on the disabled button still
    // posts the click command.
    void SetEnabled(bool enabled, bool passThrough);
    // The same, with the sound a press on the disabled button plays (-1:
    // none); presses are not passed through.
    void SetEnabledWithSound(bool enabled, int32_t sound);
    bool IsEnabled() const { return fEnabled; }

    // Moves the animation to the offset and the captions by the change.
    void SetOffset(const UUDelta& offset);
    // Whether the point (in the enclosure's coordinates) lies on a shown
    // picture of the animation.
    bool HitTest(const UUPoint& point) const;
    // The script has a frame sequence with the label / posts the cue.
    bool HasSequence(int32_t label) const;
    bool HasCue(int32_t cue) const;
    // Goes to the label when the script has it; true when it did.
    bool PlayIfPresent(int32_t label);

    // A press over an enabled button: pressed look and the click command.
    // The mouse is never kept.
    bool HandleEvent(const MMStageEvent& event) override;

    bool IsLatched() const { return fLatched; }
    bool HasReleaseLook() const { return fReleaseLook; }
    bool ActionFlag() const { return fAction; }
    bool HasDisabledLook() const { return fDisabledLook; }
    bool PassesThrough() const { return fPassThrough; }
    int32_t Sound() const { return fSound; }
    bool KeepsAnimatingWhenPaused() const { return fKeepAnimatingWhenPaused; }
    int32_t CursorId() const { return fCursorId; }
    MMCommand* ClickCommand() const { return fClickCommand.Get(); }
    MMBaseScene* Scene() const { return MMAnimationMolecule::Scene(); }
    MMStage* Stage() const { return MMAnimationMolecule::Stage(); }

protected:
    // As the animation (hiding stops it, showing starts label 1); hiding
    // also gives back the mouse the button holds.
    void DoSetVisibility(MMVisual::Visibility visibility) override;
    // The press of a disabled button: its sound, and the click command when
    // it passes presses through.
    void DisabledPress();
    void PostClickCommand() const;
    void SetActionFlag(bool action) { fAction = action; }
    void SetReleaseLook(bool releaseLook) { fReleaseLook = releaseLook; }
    void SetLatched(bool latched) { fLatched = latched; }

private:
    static MMCursor* CursorFor(MMBaseScene* scene, int32_t cursorId);
    void AttachInterpreter(MMMouseInterpreter* interpreter);

    UUOwned<MMCommand> fClickCommand;
    int32_t fCursorId;
    bool fKeepAnimatingWhenPaused;
    bool fEnabled = true;
    bool fPassThrough = false;
    int32_t fSound = -1;
    bool fLatched = false;
    bool fReleaseLook = false;
    bool fAction = false;
    bool fDisabledLook = false;
};

} // namespace zibs
