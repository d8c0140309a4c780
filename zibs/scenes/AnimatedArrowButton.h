#pragma once
// AnimatedArrowButton: an arrow of an animated scroll bar, an animated button
// (AnimatedButtonMolecule.h) whose mouse handling only reports: it runs its
// press command once when a press starts, its release command once when the
// press ends, and its enter and leave commands whenever the mouse crosses
// it. The owner of the scroll bar makes each command post a fixed event to
// the bar's event manager (EventManager.h), which decides what the arrow
// shows. A disabled arrow ignores presses but still reports entering and
// leaving.
//
// Looks: pressed (latched, label 5), released (label 6, else 7, else 1),
// disabled (label 7, else 1).
//
// Threads: the stage thread only.
// Ownership: the arrow owns its four commands (and what the animated button
// owns).

#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"

#include <cstdint>

namespace zibs {

class AnimatedArrowButton : public AnimatedButtonMolecule {
public:
    // Label of the released look.
    static constexpr int32_t kReleasedLook = 6;

    // An animated button with the scene, event and value, the script, no
    // click command, the layer, cursor, captions, thread order, resource
    // mode and pause flag; direction +1 when value is 1, else -1; no
    // commands. The two values after value are not used.
    AnimatedArrowButton(MMBaseScene* scene, EventEnum event, int32_t value, int32_t unused1, int32_t unused2,
                        ScriptedLeafID script, int32_t layer, bool keepAnimatingWhenPaused, int32_t cursorId,
                        CaptionList captions, int32_t threadOrder, int32_t resourceMode);
    ~AnimatedArrowButton() override;

    // Store the command (taken over; empty: none).
    void SetPressCommand(UUOwned<MMCommand> command) { fPressCommand = command; }
    void SetReleaseCommand(UUOwned<MMCommand> command) { fReleaseCommand = command; }
    void SetEnterCommand(UUOwned<MMCommand> command) { fEnterCommand = command; }
    void SetLeaveCommand(UUOwned<MMCommand> command) { fLeaveCommand = command; }

    // Clears the release-look and latched flags; label 6, else 7, else 1.
    void ShowReleased() override;
    // Stores the flag as the action flag; label 7, else 1.
    void SetDisabledLook(bool flag);

    // The entering of the button; clears the hover mark; the enter command.
    void MouseEntered() override;
    // Ignored while not enabled. A press counts while the event is an
    // accepted press on the arrow's picture, or while the arrow is pressed
    // and a button is still held: the first counting event runs the press
    // command; the first that no longer counts runs the release command.
    // Keeps the mouse while pressed.
    bool HandleEvent(const MMStageEvent& event) override;
    // The leave command, then the leaving of the button.
    void MouseLeft() override;

    int32_t Direction() const { return fDirection; }
    bool IsPressed() const { return fPressed; }
    uint8_t HoverMark() const { return fHoverMark; }

private:
    static void Run(const UUOwned<MMCommand>& command);

    uint8_t fHoverMark = 0;
    int32_t fDirection;
    UUOwned<MMCommand> fPressCommand;
    UUOwned<MMCommand> fReleaseCommand;
    UUOwned<MMCommand> fEnterCommand;
    UUOwned<MMCommand> fLeaveCommand;
    bool fPressed = false;
};

} // namespace zibs
