#pragma once
// Edition Tavik's animated buttons on the first-generation engine, the twins
// of zibs/scenes/AnimatedButtonMolecule.h.
//
// AnimatedButtonMolecule: a scene item (BaseButton kind 2) drawn by a
// scripted animation (MMAnimationMolecule) whose labels hold one frame
// sequence per look, with a hot spot: an invisible visual in front of the
// animation that takes the mouse where the animation's shown pictures are.
// A press on an enabled button plays its pressed look and posts its click
// command; while the button is not enabled its hot spot does nothing.
//
// Looks (labels; a look the script lacks falls back as said, ItemRules.h):
//   rest 1 (not pressed); pressed 5 (pressed); released 1;
//   disabled 7, else 1 (recorded); inactive 6, else 7, else 1; end 999.
//
// A button offered a cue binds one command to the cue and clicks with
// another, so the click starts the animation and the cue sends the real
// event. It takes the offer only when its script posts that cue and the cue
// number does not exceed the number of cues the script declares.
//
// AnimatedClickAndHoldButton: an animated button that, while the left
// button stays held after a press on it, runs its command again each time
// the repeat interval has passed on the engine clock; a release over it
// plays 6, else 7, else 1 and runs the command once when it did not repeat;
// a release elsewhere returns to label 1.
//
// Threads: the main loop's thread. Ownership: the scene owns the button (a
// molecule of the scene); the button owns its click command, its hot spot
// (which owns the interpreter), its captions and what the animation owns.

#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "tavik/engine/MMAnimationMolecule.h"
#include "tavik/engine/MMMouseInterpreter.h"
#include "tavik/engine/MMVisual.h"
#include "tavik/scenes/BaseButton.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tavik {

class AnimatedButtonMolecule : public MMAnimationMolecule, public BaseButton {
public:
    // The arrow cursor's identifier.
    static constexpr int32_t kArrowCursor = 800;

    // The animation of the script (thread at the order; resource mode 1
    // keeps the script's cadence, any other paces each frame), the button
    // part (kind 2, the event, value and captions), the click command (taken
    // over; may be empty), the animation at the layer, the hot spot with the
    // cursor of the identifier. Enabled; the animation is not started.
    AnimatedButtonMolecule(int32_t event, int32_t value, int32_t script, UUOwned<MMCommand> clickCommand,
                           int32_t layer, int32_t cursorId, CaptionList captions, int32_t threadOrder,
                           int32_t resourceMode);
    ~AnimatedButtonMolecule() override;

    // The animation, the hot spot and the captions.
    void AddToEnclosure(MMVisualEnclosure* enclosure) override;
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override;

    // Offered a cue and two commands: when accepted (see the header
    // comment), binds the cue command to the cue, replaces the click command
    // with the new one and answers true; otherwise deletes both offered
    // commands, keeps the click command and answers false.
    bool OfferCue(int32_t cue, UUOwned<MMCommand> cueCommand, UUOwned<MMCommand> clickCommand);
    // The number of cue rows of distinct numbers the script holds.
    int32_t DeclaredCueCount() const { return static_cast<int32_t>(fCues.size()); }
    bool HasCue(int32_t cue) const;

    // Label 1 when present; not pressed.
    void ShowRest();
    // Pressed; label 5 when present.
    virtual void ShowPressed();
    // Label 1 when present.
    virtual void ShowReleased();
    // Records the disabled look; label 7, else 1.
    void ShowDisabled();
    // Label 6, else 7, else 1.
    void ShowInactive();
    // Label 999 when present.
    void PlayEndAnimation();
    // Starts the label when the script has it; true when it did.
    bool PlayIfPresent(int32_t label);

    void SetEnabled(bool enabled) { fEnabled = enabled; }
    bool IsEnabled() const { return fEnabled; }

    // Moves the animation to the offset, and the captions by the change
    // (the hot spot follows the animation).
    void SetOffset(MMShortPoint offset);
    // Whether the point (in the enclosure's coordinates) lies on a shown
    // picture of the animation.
    bool HitTest(MMShortPoint point) const;

    // The current caption, the animation and the hot spot: hiding stops the
    // animation and deactivates the hot spot (giving back the mouse it
    // holds); showing restarts label 1.
    bool IsPartHidden() const override { return fHidden; }
    void HidePart(bool hide) override;

    // Mouse handling of the hot spot (only while enabled). A press over the
    // shown picture: pressed look and the click command; never keeps the
    // mouse.
    virtual bool HandleMouse(const MMMouseEvent& event);
    virtual void MouseEntered() {}
    virtual void MouseLeaving() {}

    bool IsPressedLook() const { return fPressed; }
    bool HasDisabledLook() const { return fDisabledLook; }
    int32_t CursorId() const { return fCursorId; }
    MMCommand* ClickCommand() const { return fClickCommand.Get(); }
    // The hot spot's interpreter (owned by the hot spot).
    MMMouseInterpreter* Interpreter() const;
    // The hot spot visual.
    MMVisual* HotSpot() const;

protected:
    void PostClickCommand() const;
    void SetPressedLook(bool pressed) { fPressed = pressed; }
    // Whether the event is a press of the left button (went down).
    static bool IsPress(const MMMouseEvent& event);

private:
    class HotSpotVisual;
    class HotSpotInterpreter;

    UUOwned<MMCommand> fClickCommand;
    int32_t fCursorId;
    std::vector<int16_t> fCues;
    std::unique_ptr<HotSpotVisual> fHotSpot;
    MMVisualEnclosure* fEnclosure = nullptr;
    bool fEnabled = true;
    bool fPressed = false;
    bool fDisabledLook = false;
    bool fHidden = false;
};

class AnimatedClickAndHoldButton : public AnimatedButtonMolecule {
public:
    // An animated button (no cue offer is made to it) with the timing value
    // (kept for its owner) and the repeat interval in milliseconds.
    AnimatedClickAndHoldButton(int32_t event, int32_t value, int32_t timing, int32_t repeatInterval, int32_t script,
                               UUOwned<MMCommand> command, int32_t layer, int32_t cursorId, CaptionList captions,
                               int32_t threadOrder, int32_t resourceMode);

    // A press over it: label 5 when present, held. While held: the command
    // each time the interval has passed since the press or the last run.
    // The release: over it 6, else 7, else 1, and the command once when it
    // did not repeat; elsewhere label 1. Keeps the mouse while held.
    bool HandleMouse(const MMMouseEvent& event) override;

    int32_t Timing() const { return fTiming; }
    int32_t RepeatInterval() const { return fRepeatInterval; }
    bool IsHeld() const { return fHeld; }
    bool HasRepeated() const { return fRepeated; }

private:
    static int32_t Now();

    int32_t fTiming;
    int32_t fRepeatInterval;
    bool fHeld = false;
    bool fRepeated = false;
    int32_t fLastRun = 0;
};

} // namespace tavik
