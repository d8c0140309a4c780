/*
 * Turns presses and releases on a scroll-bar arrow into two commands and keeps the bar from idling
 * while the mouse is on the arrow. The mouse arrives by two routes, the inherited hot spot and the
 * optional hit box, and both end in the same MouseEntered, MouseLeaving and HandleMouse. The hit
 * box may be made before or after the arrow is placed, since fPlaced remembers the enclosure for
 * it. Mouse state (fPressed) and latched look (fLatched) are separate: HandleMouse starts no
 * animation, and the Show methods run neither command.
 */
#include "tavik/scenes/AnimatedArrowButton.h"

#include "tavik/engine/EngineStage.h"
#include "tavik/scenes/ItemMolecules.h"
#include "zibs/scenes/ItemRules.h"

#include <utility>

namespace tavik {

// Hands the hit box's mouse to its arrow, as the animation's hot spot does.
class AnimatedArrowButton::HitBoxInterpreter : public ItemInterpreter {
public:
    HitBoxInterpreter(AnimatedArrowButton* arrow, int32_t cursorId)
        : ItemInterpreter(UUOwned<MMCommand>(), cursorId), fArrow(arrow) {}

    // The enabled test belongs here because HandleMouse does not make it; entering and leaving are
    // passed on even while the arrow is disabled.
    bool HandleEvent(const MMMouseEvent& event) override {
        return fArrow->IsEnabled() && fArrow->HandleMouse(event);
    }

protected:
    void Entered() override { fArrow->MouseEntered(); }
    void Left() override { fArrow->MouseLeaving(); }

private:
    AnimatedArrowButton* fArrow;
};

// The click command goes to the base, but the arrow's own HandleMouse runs the press and release
// commands instead of posting it.
AnimatedArrowButton::AnimatedArrowButton(ArrowScrollBar* scrollBar, int32_t event, int32_t value, int32_t /*unused1*/,
                                         int32_t /*unused2*/, int32_t script, UUOwned<MMCommand> clickCommand,
                                         int32_t layer, int32_t cursorId, CaptionList captions, int32_t threadOrder,
                                         int32_t resourceMode)
    : AnimatedButtonMolecule(event, value, script, clickCommand, layer, cursorId, std::move(captions), threadOrder,
                             resourceMode),
      fScrollBar(scrollBar), fDirection(value == 1 ? 1 : -1) {}

AnimatedArrowButton::~AnimatedArrowButton() {
    // Leaving while the arrow is whole lets the bar idle again.
    MMMouseInterpreter* current = MMMouseInterpreter::Current();
    // Either route's interpreter may be the current one. This has to happen in this destructor:
    // once the base destructor runs, a virtual call no longer reaches the arrow's MouseLeaving.
    if (current != nullptr && (current == Interpreter() || (HitBox() != nullptr && current == HitBox()->MouseInterpreter()))) {
        MMMouseInterpreter::SetCurrent(nullptr);
    }
    DropHitBox();
}

MMBoxVisual* AnimatedArrowButton::HitBox() const {
    return fHitBoxMolecule != nullptr ? fHitBoxMolecule->GetVisual() : nullptr;
}

void AnimatedArrowButton::DropHitBox() {
    if (fHitBoxMolecule == nullptr) {
        return;
    }
    // The visual itself is asked for its enclosure, so the box can be taken out even after fPlaced
    // was cleared.
    if (MMBoxVisual* box = HitBox(); box != nullptr && box->Enclosure() != nullptr) {
        fHitBoxMolecule->RemoveFromEnclosure(box->Enclosure());
    }
    fHitBoxMolecule.reset();
}

void AnimatedArrowButton::MakeHitBox(const MMShortBox& box) {
    DropHitBox();
    auto visual = std::make_unique<MMBoxVisual>(box, Layer());
    visual->SetMouseInterpreter(std::make_unique<HitBoxInterpreter>(this, CursorId()));
    // A box made while the arrow is hidden starts hidden too; otherwise HitsArrow would accept
    // points on an arrow that is not shown.
    visual->SetHidden(IsPartHidden());
    fHitBoxMolecule = std::make_unique<MMVisualMolecule<MMBoxVisual>>(std::move(visual));
    if (fPlaced != nullptr) {
        fHitBoxMolecule->AddToEnclosure(fPlaced);
    }
}

void AnimatedArrowButton::AddToEnclosure(MMVisualEnclosure* enclosure) {
    AnimatedButtonMolecule::AddToEnclosure(enclosure);
    // A box that already has an enclosure, for example one placed at once by MakeHitBox, is not
    // added a second time.
    if (enclosure != nullptr && fHitBoxMolecule != nullptr && HitBox()->Enclosure() == nullptr) {
        fHitBoxMolecule->AddToEnclosure(enclosure);
    }
    fPlaced = enclosure;
}

void AnimatedArrowButton::RemoveFromEnclosure(MMVisualEnclosure* enclosure) {
    if (enclosure != nullptr && fHitBoxMolecule != nullptr && HitBox()->Enclosure() == enclosure) {
        fHitBoxMolecule->RemoveFromEnclosure(enclosure);
    }
    AnimatedButtonMolecule::RemoveFromEnclosure(enclosure);
    fPlaced = nullptr;
}

void AnimatedArrowButton::ShowPressed() {
    fLatched = true;
    AnimatedButtonMolecule::ShowPressed();
}

void AnimatedArrowButton::ShowReleased() {
    fLatched = false;
    SetPressedLook(false);
    PlayIfPresent(zibs::FirstPresentLabel(zibs::kSelectedLookLabels,
                                          [this](int32_t label) { return HasLabel(static_cast<int16_t>(label)); }));
}

void AnimatedArrowButton::SetDisabledLook(bool flag) {
    fDisabledLookFlag = flag;
    PlayIfPresent(zibs::FirstPresentLabel(zibs::kDisabledLookLabels,
                                          [this](int32_t label) { return HasLabel(static_cast<int16_t>(label)); }));
}

void AnimatedArrowButton::HidePart(bool hide) {
    if (MMBoxVisual* box = HitBox()) {
        box->SetHidden(hide);
        // A hidden box must not stay the current mouse target; the base call below does the same
        // for the hot spot's interpreter.
        if (hide && MMMouseInterpreter::Current() == box->MouseInterpreter()) {
            MMMouseInterpreter::SetCurrent(nullptr);
        }
    }
    AnimatedButtonMolecule::HidePart(hide);
}

bool AnimatedArrowButton::HitsArrow(MMShortPoint point) const {
    const MMBoxVisual* box = HitBox();
    if (box != nullptr && !box->IsHidden() && box->ContainsPoint(point)) {
        return true;
    }
    return HitTest(point);
}

void AnimatedArrowButton::MouseEntered() {
    fHoverMark = 0;
    if (fScrollBar != nullptr) {
        fScrollBar->SetIdleAllowed(false);
    }
}

void AnimatedArrowButton::MouseLeaving() {
    if (fScrollBar != nullptr) {
        fScrollBar->SetIdleAllowed(true);
    }
}

void AnimatedArrowButton::Run(const UUOwned<MMCommand>& command) {
    if (command.IsSet()) {
        command->Post();
    }
}

// The result tells whether the arrow keeps the mouse. A press on the arrow gives true, later
// samples without a button change still give true wherever the mouse is, and the release gives
// false. The release is not hit-tested, so letting go beside the arrow also runs the release
// command.
bool AnimatedArrowButton::HandleMouse(const MMMouseEvent& event) {
    if (IsPress(event) && HitsArrow({event.x, event.y})) {
        fPressed = true;
        Run(fPressCommand);
    } else if ((event.flags & kMouseWentUp) != 0) {
        // Also without a press before: the bar's manager settles it.
        fPressed = false;
        Run(fReleaseCommand);
    }
    return fPressed;
}

// --- AmbientThread -----------------------------------------------------------------------

AmbientThread::AmbientThread(UUOwned<MMCommand> command, int32_t lower, int32_t upper)
    : zibs::AmbientThread(EngineStage::Current(), command, lower, upper) {}

} // namespace tavik
