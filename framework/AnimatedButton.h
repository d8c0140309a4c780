#pragma once
// Animated buttons: the buttons of the design scene's tool bar. A button's
// look is an animation (MMAnimation.h) whose script holds one labelled frame
// sequence per button state; the button goes to a state only when the script
// has a frame marker with that label. The button's command is bound in the
// animation's command set under key 1, so the script posts it at the frame
// that carries that key (usually the frames of the "released inside" state).
// A release inside sets the stage's switch hold: the stage reads no further
// input until the tool bar resets the button (ResetToIdle) after its command.
//
// - AnimatedButton: the molecule; owns its animation, its interpreter and
//   its three (optional) actions.
// - AnimatedButtonInterpreter: press, drag and release tracking that moves
//   the button through its states.
// - NoPauseAnimationThread: the animation thread of a button: its hit layer
//   is an InvisiblePictureVisual, and going to sleep leaves its sounds
//   playing.
// A button's interpreter is a ToolTipInterpreter<AnimatedButtonInterpreter>
// (ToolTipManagerBase.h), which also tells the design scene's tool-tip
// manager about entering, events and leaving.
//
// Threads: the stage thread only, like every molecule and interpreter.
// Ownership: the scene owns the button (or whoever clears its owned-by-scene
// flag); the button owns its animation (whose owned-by-scene flag it clears),
// its interpreter and its actions. The interpreter keeps plain pointers to
// its button and to the tool-tip manager (owned by the design scene, which
// outlives its tool bar).

#include "engine/MMAnimation.h"
#include "engine/MMMolecule.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMStageEvent.h"
#include "engine/MMVisual.h"
#include "foundation/MMCommand.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUOwned.h"
#include "framework/ToolTipManagerBase.h"

#include <cstdint>

class AnimatedButton;
class MMBaseScene;
class MMStage;

// A picture visual for the layer of an animated button that takes the mouse.
class InvisiblePictureVisual : public MMPictureVisual {
public:
    // At (0, 0) on layer 0.
    InvisiblePictureVisual();
};

// The animation thread of an animated button.
class NoPauseAnimationThread : public MMAnimationThread {
public:
    // hitLayer: the layer that takes the mouse (-1: every layer).
    NoPauseAnimationThread(MMStageBase* stage, int16_t hitLayer);
    ~NoPauseAnimationThread() override;

    // Timing stops and resources held only while running are released; the
    // sound channels play on, so a button's sound is not cut when its
    // animation goes to sleep.
    void Suspended() override;
    // The hit layer is an InvisiblePictureVisual at depth 0; every other
    // layer a picture visual at (0, 0) at the depth.
    UUOwned<MMPictureVisual> MakeLayerVisual(int32_t index, int32_t depth) override;

    int16_t HitLayer() const { return fHitLayer; }

private:
    int16_t fHitLayer;
};

// Tracks presses on an animated button and moves it through its states.
class AnimatedButtonInterpreter : public MMStandardMouseInterpreter {
public:
    // Without command, with the arrow; a press of any button is accepted.
    AnimatedButtonInterpreter(MMStage* stage, AnimatedButton* button);
    ~AnimatedButtonInterpreter() override;

    // The standard entering; state 2 when the script has it; the button's
    // enter action.
    void MouseEntered() override;
    // Press: state 4 and keep the mouse; held: keep it; release inside:
    // state 5 (else 6, else 1), the stage's switch hold and the release
    // action; release outside: state 1.
    bool HandleEvent(const MMStageEvent& event) override;
    // Not pressed any more; state 3 (else 1); the leave action; then the
    // standard leaving.
    void MouseLeft() override;

    bool IsPressed() const { return fPressed; }
    AnimatedButton* Button() const { return fButton; }

protected:
    bool fPressed = false;
    AnimatedButton* fButton; // not owned
};

class AnimatedButton : public MMMolecule {
public:
    // Button states: labels of the animation script.
    enum State : int32_t {
        kNoState = -1,       // hidden or not yet set
        kIdle = 1,
        kMouseOver = 2,
        kMouseGone = 3,      // also the reset state when the script has it
        kPressed = 4,
        kReleased = 5,
        kReleasedAlternate = 6, // released inside, when there is no state 5
    };
    // The command key of the animation's command set that posts the
    // button's command.
    static constexpr int32_t kCommandKey = 1;

    // The animation of the script (its own NoPauseAnimationThread with the
    // hit layer, the resource usage), the command bound under key 1, the
    // tool-tip interpreter attached to the hit layer (every layer for -1),
    // the animation at the layer offset and at (x, y), its thread ordered by
    // threadOrder; state 1 when the script has it and the button is shown.
    AnimatedButton(MMBaseScene* scene, int32_t animationNumber, ToolTipManagerBase* toolTips, const char* toolTipText,
                   UUOwned<MMCommand> command, int32_t layer, int32_t x, int32_t y, int32_t threadOrder,
                   int32_t resourceUsage, int16_t hitLayer);
    // The interpreter gives back the mouse; the actions, the interpreter and
    // the animation are deleted.
    ~AnimatedButton() override;

    // Hides the button and its animation, gives back the mouse; state -1.
    void Hide();
    // Shows the button and its animation; the state is not changed.
    void Show();
    // Clears the stage's switch hold, then state 3 when the script has it,
    // else state 1.
    void ResetToIdle();
    // Nothing while disabled, hidden, when the script lacks the state or it
    // is the current one; otherwise the animation goes to its label.
    void SetState(int32_t state);
    // The script has a frame marker with that label.
    bool HasState(int32_t state) const;

    // Disabled: the state stays, the mouse is given back, the interpreter is
    // detached and a running animation sleeps.
    void Disable();
    // Enabled again: the interpreter attached as at construction, state 1.
    void Enable();
    bool IsDisabled() const { return fDisabled; }
    // The animation's offset (MMAnimationMolecule::SetOffset) becomes
    // (dx, dy).
    void MoveAnimation(int32_t dx, int32_t dy);
    // The animation's layer offset.
    void SetLayer(int32_t n);

    // Over the animation's layers: the first that is shown, hit at the point
    // (in the enclosure's coordinates) and has an interpreter.
    bool HitTest(const UUPoint& point) const;
    // Release inside: state 5 (else 6, else 1), the stage's switch hold, the
    // release action.
    void ReleasedInside();
    // The enter and leave actions (none in this edition).
    void RunEnterAction();
    void RunLeaveAction();

    int32_t State() const { return fState; }
    int16_t HitLayer() const { return fHitLayer; }
    MMAnimationMolecule* Animation() const { return fAnimation.Get(); }
    MMStandardMouseInterpreter* Interpreter() const { return fInterpreter.Get(); }

protected:
    // Passes the visibility on to the animation; hiding gives back the mouse
    // and clears the state.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    // Attaches the interpreter to every layer (hit layer -1) or to the hit
    // layer when the animation has it; null detaches it.
    void AttachInterpreter(MMMouseInterpreter* interpreter);
    void ReleaseMouse();

    UUOwned<MMAnimationMolecule> fAnimation;
    UUOwned<MMStandardMouseInterpreter> fInterpreter;
    UUOwned<MMCommand> fReleaseAction;
    UUOwned<MMCommand> fEnterAction;
    UUOwned<MMCommand> fLeaveAction;
    int32_t fState = kNoState;
    int16_t fHitLayer;
    bool fDisabled = false;
};
