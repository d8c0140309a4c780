/*
 * Makes a button out of a scripted animation: its state selects which labelled part of the script
 * plays, and the mouse makes it post a command. An invisible hot spot in front of the animation
 * passes the mouse through its interpreter to HandleMouse, which asks HitTest about the shown
 * layers. The looks go through PlayIfPresent, so a script may leave labels out. Animation, hot
 * spot and captions enter and leave an enclosure together. The plain button posts at the press,
 * while AnimatedClickAndHoldButton posts repeatedly during a hold or once at the release.
 */
#include "tavik/scenes/AnimatedButtonMolecule.h"

#include "tavik/engine/EngineStage.h"
#include "tavik/scenes/ItemMolecules.h"
#include "zibs/scenes/ItemRules.h"

#include <algorithm>
#include <utility>

namespace tavik {

// The invisible visual in front of the animation that takes the mouse where
// the animation's shown pictures are; it owns the button's interpreter.
class AnimatedButtonMolecule::HotSpotVisual : public MMVisual {
public:
    explicit HotSpotVisual(AnimatedButtonMolecule* button) : MMVisual(0), fButton(button) {}

    // The union of the shown layers' boxes.
    MMShortBox Bounds() const override {
        MMShortBox all{};
        for (int32_t i = 0; i < fButton->LayerCount(); ++i) {
            const MMAnimationLayer* layer = fButton->LayerVisual(i);
            if (layer == nullptr || layer->IsHidden()) continue;
            const MMShortBox box = layer->Bounds();
            if (box.IsEmpty()) continue;
            // The first box is copied rather than merged, as merging would drag in the edges of
            // the empty start value. Layers spanning 40 to 60 and 50 to 90 across then give 40 to
            // 90.
            if (all.IsEmpty()) {
                all = box;
            } else {
                all = {std::min(all.left, box.left), std::min(all.top, box.top), std::max(all.right, box.right),
                       std::max(all.bottom, box.bottom)};
            }
        }
        return all;
    }
    MMShortBox HitBox() const override { return Bounds(); }
    MMShortPoint Position() const override { return fButton->Position(); }
    // The union box can cover gaps between layers, so the decision is left to the layers
    // themselves.
    bool ContainsPoint(MMShortPoint point) const override { return fButton->HitTest(point); }

protected:
    // The hot spot has no place of its own: position and bounds are read from the button at each
    // call, so there is nothing to move.
    void MoveTo(MMShortPoint) override {}
    void DrawContent(MMArtist&) override {}

private:
    AnimatedButtonMolecule* fButton;
};

// Hands the hot spot's mouse to the button: entering and leaving always,
// the samples only while the button is enabled.
class AnimatedButtonMolecule::HotSpotInterpreter : public ItemInterpreter {
public:
    HotSpotInterpreter(AnimatedButtonMolecule* button, int32_t cursorId)
        : ItemInterpreter(UUOwned<MMCommand>(), cursorId), fButton(button) {}

    bool HandleEvent(const MMMouseEvent& event) override {
        return fButton->IsEnabled() && fButton->HandleMouse(event);
    }

protected:
    void Entered() override { fButton->MouseEntered(); }
    void Left() override { fButton->MouseLeaving(); }

private:
    AnimatedButtonMolecule* fButton;
};

AnimatedButtonMolecule::AnimatedButtonMolecule(int32_t event, int32_t value, int32_t script,
                                               UUOwned<MMCommand> clickCommand, int32_t layer, int32_t cursorId,
                                               CaptionList captions, int32_t threadOrder, int32_t resourceMode)
    : MMAnimationMolecule(script, resourceMode == 1 ? kAnimationRealtime : kAnimationPaced),
      BaseButton(BaseButton::kAnimatedButton, event, value, std::move(captions)),
      fClickCommand(clickCommand), fCursorId(cursorId) {
    SetOrder(ClampToShort(threadOrder));
    SetLayer(ClampToShort(layer));
    if (IsValid()) {
        // Keeps each cue number the script posts once, in the order first met: cue rows 3, 1, 3
        // leave 3 and 1. For an invalid animation the list stays empty, and OfferCue then refuses
        // every cue.
        for (const AnimationRow& row : ReadAnimationRows(script)) {
            if (row.type == kAnimationCue &&
                std::find(fCues.begin(), fCues.end(), row.values[0]) == fCues.end()) {
                fCues.push_back(row.values[0]);
            }
        }
    }
    fHotSpot = std::make_unique<HotSpotVisual>(this);
    fHotSpot->SetMouseInterpreter(std::make_unique<HotSpotInterpreter>(this, cursorId));
}

AnimatedButtonMolecule::~AnimatedButtonMolecule() {
    // The enclosure was given a plain pointer to a visual owned here, so the hot spot has to be
    // taken out before it is deleted.
    if (fHotSpot->Enclosure() != nullptr) {
        fHotSpot->Enclosure()->RemoveVisual(fHotSpot.get());
    }
    // The interpreter goes with the hot spot, before the animation's
    // layers it asks about.
    fHotSpot.reset();
    RemoveCaptions(nullptr);
}

MMMouseInterpreter* AnimatedButtonMolecule::Interpreter() const { return fHotSpot->MouseInterpreter(); }

MMVisual* AnimatedButtonMolecule::HotSpot() const { return fHotSpot.get(); }

void AnimatedButtonMolecule::AddToEnclosure(MMVisualEnclosure* enclosure) {
    if (enclosure == nullptr) {
        return;
    }
    MMAnimationMolecule::AddToEnclosure(enclosure);
    // In front of every layer of the animation (added after them).
    int16_t top = Layer();
    // The highest layer in use decides: with the button on layer 10 and animation layers on 10 and
    // 12, the hot spot goes to 12.
    for (int32_t i = 0; i < LayerCount(); ++i) {
        top = std::max(top, LayerVisual(i)->Layer());
    }
    fHotSpot->SetLayer(top);
    if (fHotSpot->Enclosure() == nullptr) {
        enclosure->AddVisual(fHotSpot.get());
    }
    AddCaptions(enclosure);
    fEnclosure = enclosure;
}

// Takes the parts out in the reverse of the order in which AddToEnclosure put them in.
void AnimatedButtonMolecule::RemoveFromEnclosure(MMVisualEnclosure* enclosure) {
    if (enclosure == nullptr) {
        return;
    }
    RemoveCaptions(enclosure);
    if (fHotSpot->Enclosure() == enclosure) {
        enclosure->RemoveVisual(fHotSpot.get());
    }
    MMAnimationMolecule::RemoveFromEnclosure(enclosure);
    fEnclosure = nullptr;
}

bool AnimatedButtonMolecule::HasCue(int32_t cue) const {
    return std::find(fCues.begin(), fCues.end(), cue) != fCues.end();
}

bool AnimatedButtonMolecule::OfferCue(int32_t cue, UUOwned<MMCommand> cueCommand, UUOwned<MMCommand> clickCommand) {
    // A cue the script never posts would leave the click's event unsent, so
    // the offer needs the cue itself as well as a number within the count.
    if (cue < 1 || cue > DeclaredCueCount() || !HasCue(cue)) {
        return false; // both offered commands go with their owners
    }
    // Both commands change together or not at all. If three cues are declared but the script posts
    // only 1 and 3, an offer for cue 2 is refused and the earlier click command stays in use.
    SetCommand(static_cast<int16_t>(cue), cueCommand);
    fClickCommand = clickCommand;
    return true;
}

bool AnimatedButtonMolecule::PlayIfPresent(int32_t label) {
    // The range is tested before narrowing, since a label such as 65537 would otherwise turn into
    // 1 and play the wrong part.
    if (label < INT16_MIN || label > INT16_MAX || !HasLabel(static_cast<int16_t>(label))) {
        return false;
    }
    return StartAt(static_cast<int16_t>(label));
}

// The pressed state is cleared even when the script has no rest label, so it does not depend on
// what the animation offers.
void AnimatedButtonMolecule::ShowRest() {
    PlayIfPresent(zibs::kRestLabel);
    fPressed = false;
}

void AnimatedButtonMolecule::ShowPressed() {
    fPressed = true;
    PlayIfPresent(zibs::kPressedLabel);
}

void AnimatedButtonMolecule::ShowReleased() { PlayIfPresent(zibs::kRestLabel); }

void AnimatedButtonMolecule::ShowDisabled() {
    fDisabledLook = true;
    PlayIfPresent(zibs::FirstPresentLabel(zibs::kDisabledLookLabels,
                                          [this](int32_t label) { return HasLabel(static_cast<int16_t>(label)); }));
}

// Plays from the selected-look labels; the click-and-hold button uses this look after a release on
// the button.
void AnimatedButtonMolecule::ShowInactive() {
    PlayIfPresent(zibs::FirstPresentLabel(zibs::kSelectedLookLabels,
                                          [this](int32_t label) { return HasLabel(static_cast<int16_t>(label)); }));
}

void AnimatedButtonMolecule::PlayEndAnimation() { PlayIfPresent(zibs::kEndLabel); }

void AnimatedButtonMolecule::SetOffset(MMShortPoint offset) {
    // The old position must be read before SetPosition, because the captions are moved by the
    // difference: going from (10, 20) to (15, 18) shifts them by (5, -2). The difference is taken
    // in 32 bits, as -30000 to 30000 already exceeds a short.
    const MMShortPoint old = Position();
    SetPosition(offset);
    MoveCaptions(int32_t{offset.x} - old.x, int32_t{offset.y} - old.y);
}

bool AnimatedButtonMolecule::HitTest(MMShortPoint point) const {
    if (fHidden) {
        return false;
    }
    for (int32_t i = 0; i < LayerCount(); ++i) {
        const MMAnimationLayer* layer = LayerVisual(i);
        if (layer != nullptr && !layer->IsHidden() && layer->ContainsPoint(point)) {
            return true;
        }
    }
    return false;
}

void AnimatedButtonMolecule::HidePart(bool hide) {
    BaseButton::HidePart(hide);
    // The base is told each time, but the rest runs only on a real change; showing a visible
    // button again therefore does not restart its animation.
    if (hide == fHidden) {
        return;
    }
    fHidden = hide;
    if (hide) {
        Stop();
        // The hot spot gives up the mouse before it is hidden, so a button that is no longer shown
        // does not remain the current target.
        if (MMMouseInterpreter::Current() == Interpreter()) {
            MMMouseInterpreter::SetCurrent(nullptr);
        }
        for (int32_t i = 0; i < LayerCount(); ++i) {
            LayerVisual(i)->SetHidden(true);
        }
        fHotSpot->SetHidden(true);
        return;
    }
    for (int32_t i = 0; i < LayerCount(); ++i) {
        MMAnimationLayer* layer = LayerVisual(i);
        // Layers with a negative picture number stay hidden; unhiding them all would also make
        // HitTest and Bounds count layers that show no picture.
        layer->SetHidden(layer->PictureID() < 0);
    }
    fHotSpot->SetHidden(false);
    // Hiding stopped the animation, so it is started again from the rest label.
    PlayIfPresent(zibs::kRestLabel);
}

// True for the sample in which a button goes down, not for those while it is held, and not when
// the right-button flag is set.
bool AnimatedButtonMolecule::IsPress(const MMMouseEvent& event) {
    return (event.flags & kMouseWentDown) != 0 && (event.flags & kMouseRight) == 0;
}

// The command goes out at the press, not at the release. The result is false even then, so the
// plain button does not hold on to the mouse.
bool AnimatedButtonMolecule::HandleMouse(const MMMouseEvent& event) {
    if (IsPress(event) && HitTest({event.x, event.y})) {
        ShowPressed();
        PostClickCommand();
    }
    return false;
}

void AnimatedButtonMolecule::PostClickCommand() const {
    if (fClickCommand.IsSet()) {
        fClickCommand->Post();
    }
}

// --- AnimatedClickAndHoldButton ----------------------------------------------------------------

AnimatedClickAndHoldButton::AnimatedClickAndHoldButton(int32_t event, int32_t value, int32_t timing,
                                                       int32_t repeatInterval, int32_t script,
                                                       UUOwned<MMCommand> command, int32_t layer, int32_t cursorId,
                                                       CaptionList captions, int32_t threadOrder,
                                                       int32_t resourceMode)
    : AnimatedButtonMolecule(event, value, script, command, layer, cursorId, std::move(captions), threadOrder,
                             resourceMode),
      fTiming(timing), fRepeatInterval(repeatInterval) {}

// Without a stage the time stands at 0, so no interval above 0 ever passes and a hold does not
// repeat.
int32_t AnimatedClickAndHoldButton::Now() {
    EngineStage* stage = EngineStage::Current();
    return stage != nullptr ? stage->Now() : 0;
}

// A press on the button only starts the hold; the command comes later. With an interval of 200 and
// a press at 1000, a sample at 1100 posts nothing, one at 1250 posts and restarts the count from
// 1250, and the next post needs a sample at 1450 or later. Late samples are not made up for. While
// held the point is not tested, so repeats go on beside the button.
bool AnimatedClickAndHoldButton::HandleMouse(const MMMouseEvent& event) {
    const MMShortPoint point{event.x, event.y};
    // A press starts afresh, also after a hold the button lost track of
    // (disabled or hidden while held).
    if (!fHeld || IsPress(event)) {
        // Clearing first means that a new press which misses the button also ends an old hold.
        fHeld = false;
        if (IsPress(event) && HitTest(point)) {
            fHeld = true;
            fRepeated = false;
            fLastRun = Now();
            PlayIfPresent(zibs::kPressedLabel);
        }
        return fHeld;
    }
    if ((event.flags & kMouseDown) != 0 && (event.flags & kMouseWentUp) == 0) {
        // Held: the command again each time the interval has passed. An
        // interval of 0 or less repeats at every sample.
        const int32_t now = Now();
        if (now - fLastRun >= fRepeatInterval) {
            fLastRun = now;
            fRepeated = true;
            PostClickCommand();
        }
        return true;
    }
    // Reached at the release, and also by a sample that shows the button no longer down, so a
    // missed release still ends the hold.
    fHeld = false;
    if (HitTest(point)) {
        ShowInactive();
        // A short press posts its single command here. After a repeat nothing more is sent, and a
        // release beside the button sends nothing, which lets the user back out of a short press.
        if (!fRepeated) {
            PostClickCommand();
        }
    } else {
        PlayIfPresent(zibs::kRestLabel);
    }
    return false;
}

} // namespace tavik
