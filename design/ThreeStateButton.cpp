/*
 * Turns mouse events on a picture into picture changes, sounds and a posted command. The
 * interpreter receives the events, sets the visual's state and asks its button to play the
 * matching sound; a release over the visual runs the click command. In the toggle button that
 * command leads back into the button, which posts the command of its current state and then loads
 * another set of pictures and sounds into the same visual and sound fields. Visual, interpreter
 * and button are linked by plain pointers, so they are joined in the constructors and taken apart
 * in a fixed order in the destructor.
 */
#include "design/ThreeStateButton.h"

#include "design/DesignLayout.h"
#include "design/NewObject.h"
#include "engine/MMEnclosure.h"
#include "engine/MMScene.h"
#include "engine/MMScriptFile.h"
#include "engine/MMStage.h"
#include "framework/DesignSceneServices.h"
#include "framework/VantorStage.h"


void PlayDesignSoundEffect(MMStage* stage, MMSoundID sound) {
    // Both values count as silence because sound ids read from the layout table are stored
    // unfiltered and first checked here.
    if (sound == -1 || sound == kNoSoundMarker) return;
    auto* themed = dynamic_cast<VantorStage*>(stage);
    if (!themed || !themed->DesignScene()) return;
    themed->DesignScene()->PlaySoundEffect(sound);
}

// --- ThreeStateVisual ---------------------------------------------------------------------

ThreeStateVisual::ThreeStateVisual(int32_t normalPicture, int32_t highlightedPicture, int32_t pressedPicture,
                                   const UUPoint& position, int32_t layer)
    : MMPictureVisual(position, layer), fNormalPicture(MMPictureHandle::MMPictureHandleFromID(normalPicture)),
      fPressedPicture(MMPictureHandle::MMPictureHandleFromID(pressedPicture)),
      fHighlightedPicture(MMPictureHandle::MMPictureHandleFromID(highlightedPicture)) {
    // Set directly, since fState already is kNormal and SetState(kNormal) would return without
    // showing a picture.
    SetPicture(fNormalPicture);
}

const MMPictureHandle& ThreeStateVisual::PictureOf(int32_t state) const {
    switch (state) {
    case kNormal: return fNormalPicture;
    case kPressed: return fPressedPicture;
    default: return fHighlightedPicture;
    }
}

void ThreeStateVisual::SetNormalPicture(int32_t picture) {
    fNormalPicture = MMPictureHandle::MMPictureHandleFromID(picture);
    if (fState == kNormal) SetPicture(fNormalPicture);
}

void ThreeStateVisual::SetPressedPicture(int32_t picture) {
    fPressedPicture = MMPictureHandle::MMPictureHandleFromID(picture);
    if (fState == kPressed) SetPicture(fPressedPicture);
}

void ThreeStateVisual::SetHighlightedPicture(int32_t picture) {
    fHighlightedPicture = MMPictureHandle::MMPictureHandleFromID(picture);
    // Tests for neither of the other two states, to match the default case of PictureOf: a state
    // of 5 shows the highlighted picture and so must be refreshed here too.
    if (fState != kNormal && fState != kPressed) SetPicture(fHighlightedPicture);
}

void ThreeStateVisual::SetState(int32_t state) {
    // Because an equal state is skipped, a replaced picture reaches the screen through the three
    // setters above, not by setting the state again.
    if (state == fState) return;
    fState = state;
    SetPicture(PictureOf(state));
}

// --- ThreeStateInterpreter ----------------------------------------------------------------

ThreeStateInterpreter::ThreeStateInterpreter(MMStage* stage, ThreeStateVisual* visual, UUOwned<MMCommand> command,
                                             MMCursor* cursor)
    : MMStandardMouseInterpreter(stage, command, cursor), fVisual(visual) {}

ThreeStateInterpreter::ThreeStateInterpreter(MMStage* stage, UUOwned<MMCommand> command, MMCursor* cursor)
    : MMStandardMouseInterpreter(stage, command, cursor) {}

ThreeStateInterpreter::~ThreeStateInterpreter() = default;

void ThreeStateInterpreter::SetButton(ThreeStateButton* button) {
    // The button pointer can be replaced but not cleared through this call.
    if (button) fButton = button;
}

bool ThreeStateInterpreter::ShowHit(const MMStageEvent& event) {
    // Without a visual this is false, so a release then neither plays the release sound nor acts.
    const bool hit = fVisual && fVisual->HitTest(event.fPoint.x, event.fPoint.y);
    if (fVisual) fVisual->SetState(hit ? ThreeStateVisual::kPressed : ThreeStateVisual::kNormal);
    return hit;
}

void ThreeStateInterpreter::MouseEntered() {
    if (fVisual) fVisual->SetState(ThreeStateVisual::kHighlighted);
    if (fButton) fButton->PlaySound(fButton->HighlightSound());
    MMStandardMouseInterpreter::MouseEntered();
}

// The result tells whether the interpreter keeps the mouse. Example: a press on the picture shows
// pressed, plays the sound and returns true; dragging off shows normal and still returns true;
// dragging back shows pressed without a second sound; releasing there plays the release sound,
// acts, ends highlighted and returns false.
bool ThreeStateInterpreter::HandleEvent(const MMStageEvent& event) {
    const int32_t flags = event.MouseFlags();
    // A held button counts only while tracking, so holding it down is not by itself enough to
    // begin a press here.
    if (Accepts(event) || (fTracking && (flags & MMStageEvent::kButtonHeld))) {
        (void)ShowHit(event);
        if (!fTracking) {
            if (fButton) fButton->PlaySound(fButton->PressSound());
            fTracking = true;
        }
        return true;
    }
    if (!fTracking) return false;
    // The release flag is tested first: when tracking ends without a release, ShowHit is not run
    // and no command goes out.
    if ((flags & MMStageEvent::kButtonReleased) && ShowHit(event)) {
        if (fButton) fButton->PlaySound(fButton->ReleaseSound());
        Act();
    }
    // Replaces whatever ShowHit has just set, so tracking that ends here leaves the picture
    // highlighted until the mouse leaves.
    if (fVisual) fVisual->SetState(ThreeStateVisual::kHighlighted);
    fTracking = false;
    return false;
}

void ThreeStateInterpreter::MouseLeft() {
    MMStandardMouseInterpreter::MouseLeft();
    // A press dragged out of the stage's reach ends here without a release.
    fTracking = false;
    if (fVisual) fVisual->SetState(ThreeStateVisual::kNormal);
    if (fButton) fButton->PlaySound(fButton->LeaveSound());
}

// --- ThreeStateButton ---------------------------------------------------------------------

ThreeStateButton::ThreeStateButton(MMBaseScene* scene, UUOwned<MMCommand> command, const UUPoint& position,
                                   int32_t normalPicture, int32_t highlightedPicture, int32_t pressedPicture,
                                   int32_t layer, MMCursor* cursor)
    : MMMolecule(scene) {
    // The visual must exist before the interpreter, which takes a plain pointer to it.
    fVisual.Set(NewObject<ThreeStateVisual>(normalPicture, highlightedPicture, pressedPicture, position, layer));
    fInterpreter.Set(NewObject<ThreeStateInterpreter>(Stage(), fVisual.Get(), command, cursor));
    if (fVisual.IsSet()) fVisual->SetMouseInterpreter(fInterpreter.Get());
    if (MMEnclosure* enclosure = Enclosure(); enclosure && fVisual.IsSet()) enclosure->AddVisual(fVisual.Get());
    if (auto* interpreter = dynamic_cast<ThreeStateInterpreter*>(fInterpreter.Get())) interpreter->SetButton(this);
    LoadDefaultSounds();
}

ThreeStateButton::ThreeStateButton(MMBaseScene* scene, UUOwned<ThreeStateVisual> visual,
                                   UUOwned<MMStandardMouseInterpreter> interpreter)
    : MMMolecule(scene), fVisual(visual), fInterpreter(interpreter) {
    // Null for an interpreter of another kind; such a one gets no visual or button pointer from
    // here, so the button's sounds are not played through it.
    auto* threeState = dynamic_cast<ThreeStateInterpreter*>(fInterpreter.Get());
    // Links that the caller has already made are kept; just the missing ones are filled in.
    if (fVisual.IsSet() && !fVisual->MouseInterpreter()) fVisual->SetMouseInterpreter(fInterpreter.Get());
    if (threeState && !threeState->Visual()) threeState->SetVisual(fVisual.Get());
    if (MMEnclosure* enclosure = Enclosure(); enclosure && fVisual.IsSet()) enclosure->AddVisual(fVisual.Get());
    if (threeState) threeState->SetButton(this);
    LoadDefaultSounds();
}

ThreeStateButton::~ThreeStateButton() {
    // The mouse is given back while the interpreter is still alive, and the visual is unhooked
    // from interpreter and enclosure before either is deleted, so that neither is left with a
    // pointer to a deleted object.
    if (fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
    if (fVisual.IsSet()) {
        // A visual that came with a different interpreter keeps it, as this button did not set
        // that link.
        if (fVisual->MouseInterpreter() == fInterpreter.Get()) fVisual->SetMouseInterpreter(nullptr);
        if (MMEnclosure* enclosure = fVisual->Enclosure()) enclosure->RemoveVisual(fVisual.Get());
    }
    fInterpreter.Reset();
    fVisual.Reset();
}

// A toggle button also starts with these sounds, although its blocks hold -1. They last until
// ShowSounds first runs, which overwrites all four, even with -1.
void ThreeStateButton::LoadDefaultSounds() {
    const MMScriptTable layout(kDesignLayoutTableID);
    fHighlightSound = TableLong(layout, 0, kDesignLayoutHighlightSoundColumn, -1);
    fPressSound = TableLong(layout, 0, kDesignLayoutPressSoundColumn, -1);
    fLeaveSound = TableLong(layout, 0, kDesignLayoutLeaveSoundColumn, -1);
    fReleaseSound = TableLong(layout, 0, kDesignLayoutReleaseSoundColumn, -1);
}

void ThreeStateButton::PlaySound(MMSoundID sound) { PlayDesignSoundEffect(Stage(), sound); }

void ThreeStateButton::DoSetVisibility(MMVisual::Visibility visibility) {
    if (visibility == MMVisual::kHidden && fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
    if (fVisual.IsSet()) fVisual->SetVisibility(visibility);
    MMMolecule::DoSetVisibility(visibility);
}

// --- SixStateToggleButton -----------------------------------------------------------------

SixStateToggleButton::SixStateToggleButton(MMBaseScene* scene, UUOwned<ThreeStateVisual> visual,
                                           UUOwned<MMStandardMouseInterpreter> interpreter, Mode mode)
    : ThreeStateButton(scene, visual, interpreter) {
    UUOwned<MMCommand> click = mode == kToggleMode
                                   ? MakeClassCommand("SSTB select cmd", Stage(), this,
                                                      &SixStateToggleButton::ToggleClicked)
                                   : MakeClassCommand("SSTB select cmd2", Stage(), this,
                                                      &SixStateToggleButton::SelectClicked);
    // The interpreter's command is the click handler; the commands given to SetCommand are posted
    // from that handler instead.
    if (Interpreter()) Interpreter()->SetClickCommand(click);
}

SixStateToggleButton::~SixStateToggleButton() {
    fBlocks[0].fCommand.Reset();
    fBlocks[1].fCommand.Reset();
}

// Posts no command, so the owner can set the state without causing an action. fOn is stored last:
// an override of ShowPictures or ShowSounds still reads the old state from IsOn here, but the new
// one when called from ToggleClicked.
void SixStateToggleButton::SetState(bool on) {
    if (on == fOn) return;
    ShowPictures(on);
    ShowSounds(on);
    fOn = on;
}

void SixStateToggleButton::SetPictures(bool on, int32_t normalPicture, int32_t highlightedPicture,
                                       int32_t pressedPicture) {
    StateBlock& block = Block(on);
    block.fNormalPicture = normalPicture;
    block.fHighlightedPicture = highlightedPicture;
    block.fPressedPicture = pressedPicture;
    // The other state's pictures just wait in their block until that state is shown.
    if (on == fOn) ShowPictures(on);
}

void SixStateToggleButton::SetSounds(bool on, MMSoundID entered, MMSoundID left, MMSoundID pressed,
                                     MMSoundID released) {
    StateBlock& block = Block(on);
    block.fEnteredSound = entered;
    block.fLeftSound = left;
    block.fPressedSound = pressed;
    block.fReleasedSound = released;
    if (on == fOn) ShowSounds(on);
}

void SixStateToggleButton::SetCommand(bool on, UUOwned<MMCommand> command) { Block(on).fCommand = command; }

// Leaves the visual's own state alone: all three pictures are replaced, and the setter that
// matches the present state shows its picture at once.
void SixStateToggleButton::ShowPictures(bool on) {
    ThreeStateVisual* visual = Visual();
    if (!visual) return;
    const StateBlock& block = Block(on);
    visual->SetNormalPicture(block.fNormalPicture);
    visual->SetHighlightedPicture(block.fHighlightedPicture);
    visual->SetPressedPicture(block.fPressedPicture);
}

void SixStateToggleButton::ShowSounds(bool on) {
    const StateBlock& block = Block(on);
    SetHighlightSound(block.fEnteredSound);
    SetLeaveSound(block.fLeftSound);
    SetPressSound(block.fPressedSound);
    SetReleaseSound(block.fReleasedSound);
}

void SixStateToggleButton::PostCommand(bool on) {
    const StateBlock& block = Block(on);
    if (block.fCommand.IsSet()) block.fCommand->Post();
}

void SixStateToggleButton::ToggleClicked() {
    // Must come before the flip: a click on an off button posts the off command, then sets fOn and
    // shows the on block.
    PostCommand(fOn);
    fOn = !fOn;
    ShowPictures(fOn);
    ShowSounds(fOn);
}

void SixStateToggleButton::SelectClicked() {
    // fOn is left as it is, so a further click posts the same state's command again unless
    // SetState has changed the state in between.
    PostCommand(fOn);
    ShowPictures(true);
    ShowSounds(true);
}
