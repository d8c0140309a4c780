#pragma once
// Edition Tavik's scroll-bar arrow and ambient thread, the twins of
// zibs/scenes/AnimatedArrowButton.h and zibs/scenes/AnimatedScrollThumb.h.
//
// AnimatedArrowButton: an arrow of an animated scroll bar, an animated
// button (AnimatedButtonMolecule.h) that only reports: it runs its press
// command when a press on it starts and its release command at a button
// release (also when no press came before). Besides its animation it has a
// hit box of its own (MakeHitBox) that takes the mouse as well. While the
// mouse is on the arrow the scroll bar plays no idle animation
// (ArrowScrollBar::SetIdleAllowed). A disabled arrow ignores the mouse's
// buttons.
//
// Looks: pressed (latched, label 5), released (6, else 7, else 1), disabled
// (7, else 1).
//
// AmbientThread: a lightweight thread that posts its command at random
// intervals between two bounds, so that an idle creature fidgets; its first
// step only sleeps.
//
// Threads: the main loop's thread. Ownership: the arrow owns its two
// commands and its hit box (with its molecule); the scroll bar is not owned
// and outlives its arrows. The ambient thread owns its command.

#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "tavik/engine/MMBoxVisuals.h"
#include "tavik/scenes/AnimatedButtonMolecule.h"
#include "zibs/scenes/AnimatedScrollThumb.h"

#include <cstdint>
#include <memory>

namespace tavik {

// What an arrow asks of the scroll bar that owns it.
class ArrowScrollBar {
public:
    // Whether the bar may play its idle animation (false while the mouse is
    // on one of its arrows).
    virtual void SetIdleAllowed(bool allowed) = 0;

protected:
    ~ArrowScrollBar() = default;
};

class AnimatedArrowButton : public AnimatedButtonMolecule {
public:
    static constexpr int32_t kReleasedLabel = 6;

    // An animated button with the event and value, the script, the click
    // command, the layer, cursor, captions, thread order and resource mode;
    // direction +1 when value is 1, else -1; no hit box and no commands yet.
    // The two values after value are not used.
    AnimatedArrowButton(ArrowScrollBar* scrollBar, int32_t event, int32_t value, int32_t unused1, int32_t unused2,
                        int32_t script, UUOwned<MMCommand> clickCommand, int32_t layer, int32_t cursorId,
                        CaptionList captions, int32_t threadOrder, int32_t resourceMode);
    // Unbinds and removes the hit box; deletes the commands.
    ~AnimatedArrowButton() override;

    // Store the command (taken over; empty: none).
    void SetPressCommand(UUOwned<MMCommand> command) { fPressCommand = command; }
    void SetReleaseCommand(UUOwned<MMCommand> command) { fReleaseCommand = command; }

    // A box visual of the box at the animation's layer that hands its mouse
    // events to the arrow, in a visual molecule placed with the arrow (at
    // once when the arrow is placed). A second call replaces the first box.
    void MakeHitBox(const MMShortBox& box);

    // The animation, its hot spot, the captions and the hit box.
    void AddToEnclosure(MMVisualEnclosure* enclosure) override;
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override;

    // Latched; label 5 when present.
    void ShowPressed() override;
    // Not latched; label 6, else 7, else 1.
    void ShowReleased() override;
    // Stores the flag; label 7, else 1.
    void SetDisabledLook(bool flag);

    // Hides or shows the hit box, then the animated button's part.
    void HidePart(bool hide) override;

    // In the hit box or on the animation.
    bool HitsArrow(MMShortPoint point) const;

    // Clears the hover mark; no idle animation of the bar.
    void MouseEntered() override;
    // The bar's idle animation allowed again.
    void MouseLeaving() override;
    // Ignored while not enabled. A button-down that hits the arrow runs the
    // press command (pressed); a button-up runs the release command (not
    // pressed). Keeps the mouse while pressed.
    bool HandleMouse(const MMMouseEvent& event) override;

    ArrowScrollBar* ScrollBar() const { return fScrollBar; }
    int32_t Direction() const { return fDirection; }
    bool IsPressed() const { return fPressed; }
    bool IsLatched() const { return fLatched; }
    bool DisabledLookFlag() const { return fDisabledLookFlag; }
    int32_t HoverMark() const { return fHoverMark; }
    MMBoxVisual* HitBox() const;

private:
    class HitBoxInterpreter;
    static void Run(const UUOwned<MMCommand>& command);
    void DropHitBox();

    ArrowScrollBar* fScrollBar; // not owned
    int32_t fHoverMark = 0;
    int32_t fDirection;
    UUOwned<MMCommand> fPressCommand;
    UUOwned<MMCommand> fReleaseCommand;
    std::unique_ptr<MMVisualMolecule<MMBoxVisual>> fHitBoxMolecule;
    MMVisualEnclosure* fPlaced = nullptr;
    bool fPressed = false;
    bool fLatched = false;
    bool fDisabledLookFlag = false;
};

// The same thread as edition Zibs' (zibs/scenes/AnimatedScrollThumb.h), on
// the current engine stage.
class AmbientThread : public zibs::AmbientThread {
public:
    // Bounds in milliseconds; the command is taken over.
    AmbientThread(UUOwned<MMCommand> command, int32_t lower, int32_t upper);
};

} // namespace tavik
