/*
 * Joins a visual, a mouse interpreter and a BaseButton into each clickable item of a scene.
 * Interpreters turn mouse events into sounds and changes of look, and either act with the command
 * made for the scene or, for the pop-up, pass the pointer on to the visual. In the hot spots and
 * the pop-up the visual and the interpreter point at each other, so the molecule links them before
 * placing the visual in its enclosure, and takes the visual out again before either is freed.
 */
#include "zibs/scenes/ItemMolecules.h"

#include "zibs/scenes/ItemRules.h"

#include "engine/MMCursor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "framework/VantorStage.h"
#include "zibs/scenes/BaseDialogScene.h"
#include "zibs/scenes/BaseScene.h"
#include "zibs/scenes/SceneServices.h"

namespace zibs {

// The scene's real type decides who makes the command. A null scene, or one of neither type, fails
// both casts and gives an empty command.
UUOwned<MMCommand> MakeSceneEventCommand(MMBaseScene* scene, EventEnum event, int32_t value) {
    if (auto* full = dynamic_cast<BaseScene*>(scene)) return full->MakeEventCommand(event, value);
    if (auto* dialog = dynamic_cast<BaseDialogScene*>(scene)) return dialog->MakeEventCommand(event, value);
    return UUOwned<MMCommand>();
}

// A scene of neither type falls back to the cursors of its stage; a null scene passes on a null
// stage, for which the answer is null.
MMCursor* SceneCursorById(MMBaseScene* scene, int32_t cursorId) {
    if (auto* full = dynamic_cast<BaseScene*>(scene)) return full->CursorById(cursorId);
    if (auto* dialog = dynamic_cast<BaseDialogScene*>(scene)) return dialog->CursorById(cursorId);
    return StageCursorById(scene != nullptr ? scene->Stage() : nullptr, cursorId);
}

// Only a VantorStage looks at the cursor id. Any other stage gives its arrow whatever the id, or
// null when it has no cursor state.
MMCursor* StageCursorById(MMStage* stage, int32_t cursorId) {
    if (auto* themed = dynamic_cast<VantorStage*>(stage)) return themed->CursorForType(cursorId);
    return stage != nullptr && stage->CursorState() != nullptr ? stage->CursorState()->ArrowCursor() : nullptr;
}

// An id counts as a picture only if its handle is set and both sides are above 0, so a picture of
// 20 by 0 does not exist here. The id -1 is turned away before a handle is asked for.
bool PictureExists(int32_t pictureId) {
    if (pictureId == -1) return false;
    const MMPictureHandle picture = MMPictureHandle::MMPictureHandleFromID(pictureId);
    if (!picture.IsSet()) return false;
    const UUDelta size = picture.Size();
    return size.fDx > 0 && size.fDy > 0;
}

SoundSet HotSpotSounds(const HotSpotLeaf& leaf) {
    return {leaf.Sound(0), leaf.Sound(1), leaf.Sound(2), leaf.Sound(3)};
}

// The value -1 is what the leaves give for an absent sound row, so an item without a sound stays
// silent and callers need no check.
void PlaySceneSound(int32_t sound) {
    if (sound != -1) CurrentSceneServices().PlayEffect(sound);
}

namespace {

bool PointHits(const MMVisual* visual, const MMStageEvent& event) {
    return visual != nullptr && visual->HitTest(event.fPoint.x, event.fPoint.y);
}

// A molecule without an enclosure leaves its visual unplaced; UnplaceVisual then finds no
// enclosure and does nothing.
void PlaceVisual(MMMolecule& molecule, MMVisual* visual) {
    if (visual != nullptr && molecule.Enclosure() != nullptr) molecule.Enclosure()->AddVisual(visual);
}

// Asks the visual, not the molecule, for the enclosure, so it is taken out of the one it is really
// in.
void UnplaceVisual(MMVisual* visual) {
    if (visual != nullptr && visual->Enclosure() != nullptr) visual->Enclosure()->RemoveVisual(visual);
}

// Hides or shows a visual; hiding it first takes the mouse from its
// interpreter, so no hidden item keeps the mouse.
void HideVisual(MMVisual* visual, MMStandardMouseInterpreter* interpreter, bool hide) {
    if (visual == nullptr) return;
    if (hide && interpreter != nullptr) interpreter->ReleaseMouse();
    visual->SetVisibility(hide ? MMVisual::kHidden : MMVisual::kShown);
}

} // namespace

// --- StubButton ----------------------------------------------------------------------------

StubButton::StubButton(MMBaseScene* scene, const Pair& position, int32_t normalPicture, int32_t highlightedPicture,
                       EventEnum event, int32_t value, UUOwned<MMCommand> command, int32_t layer,
                       CaptionList captions)
    : MMPictureButtonMolecule(scene, position, normalPicture, highlightedPicture, command, layer, nullptr,
                              UUOwned<MMPushButtonInterpreter>()),
      BaseButton(scene, kPushButton, event, value, std::move(captions)) {}

// Without a visual the button counts as not hidden.
bool StubButton::IsPartHidden() const { return Visual() != nullptr && !Visual()->IsShown(); }

void StubButton::HidePart(bool hide) { HideVisual(Visual(), Interpreter(), hide); }

// --- Shift hot spot ------------------------------------------------------------------------

ShiftHotSpotInterpreter::ShiftHotSpotInterpreter(MMStage* stage, UUOwned<MMCommand> command, const SoundSet& sounds,
                                                 MMCursor* cursor)
    : MMStandardMouseInterpreter(stage, command, cursor), fSounds(sounds) {}

void ShiftHotSpotInterpreter::Shift(bool on) {
    if (fVisual != nullptr) fVisual->SetHighlighted(on);
}

// Entering lights the hot spot at once, but the button state is not known yet. fFirstEvent leaves
// that to HandleEvent, and clearing fPressed forgets any earlier press.
void ShiftHotSpotInterpreter::MouseEntered() {
    PlaySceneSound(fSounds[kEnter]);
    Shift(true);
    fPressed = false;
    fFirstEvent = true;
    MMStandardMouseInterpreter::MouseEntered();
}

void ShiftHotSpotInterpreter::MouseLeft() {
    PlaySceneSound(fSounds[kLeave]);
    Shift(false);
    fPressed = false;
    MMStandardMouseInterpreter::MouseLeft();
}

// A click is a press and a release that both come while the pointer stays inside. The picture is
// shifted while the pointer rests on it, drops back while the button is down and shifts again on
// release.
bool ShiftHotSpotInterpreter::HandleEvent(const MMStageEvent& event) {
    const int32_t flags = event.MouseFlags();
    if (fFirstEvent) {
        fFirstEvent = false;
        // The first event after entering only settles the look and is then used up, even if it is
        // a press. A pointer dragged in with the button held finds the picture unshifted.
        Shift((flags & MMStageEvent::kButtonHeld) == 0);
        return false;
    }
    if ((flags & MMStageEvent::kButtonPressed) != 0) {
        PlaySceneSound(fSounds[kPress]);
        Shift(false);
        fPressed = true;
    } else if ((flags & MMStageEvent::kButtonReleased) != 0) {
        // Hit-tested where the picture is now (unshifted while pressed).
        if (fPressed && PointHits(fVisual, event)) {
            PlaySceneSound(fSounds[kActivate]);
            Act();
        }
        // Comes after the hit test and runs even when nothing was activated, so the hot spot looks
        // highlighted again after every release.
        Shift(true);
    }
    return false;
}

ShiftHotSpotMolecule::ShiftHotSpotMolecule(int32_t picture, const Pair& position, int32_t layer, MMBaseScene* scene,
                                           EventEnum event, int32_t value, const Size& shift, const SoundSet& sounds,
                                           int32_t cursorId, CaptionList captions)
    : MMMolecule(scene), BaseButton(scene, kShiftHotSpot, event, value, std::move(captions)) {
    // The interpreter is made first because the visual's constructor takes its pointer. The link
    // back follows through SetVisual, and placing comes last, when both ends are joined.
    fInterpreter = std::make_unique<ShiftHotSpotInterpreter>(Stage(), MakeSceneEventCommand(scene, event, value),
                                                             sounds, SceneCursorById(scene, cursorId));
    fVisual = std::make_unique<ShiftHotSpotVisual>(MMPictureHandle::MMPictureHandleFromID(picture), position, layer,
                                                   shift, fInterpreter.get());
    fInterpreter->SetVisual(fVisual.get());
    PlaceVisual(*this, fVisual.get());
}

// The enclosure holds a plain pointer to the visual, so the visual must leave it before the
// members are destroyed.
ShiftHotSpotMolecule::~ShiftHotSpotMolecule() { UnplaceVisual(fVisual.get()); }

// The constructor makes fVisual and it lives as long as the molecule, so there is no null case
// here as there is in StubButton.
bool ShiftHotSpotMolecule::IsPartHidden() const { return !fVisual->IsShown(); }

void ShiftHotSpotMolecule::HidePart(bool hide) { HideVisual(fVisual.get(), fInterpreter.get(), hide); }

// --- Two-picture hot spot ---------------------------------------------------------------------

TwoPictureHotSpotInterpreter::TwoPictureHotSpotInterpreter(MMStage* stage, UUOwned<MMCommand> command,
                                                           MMPictureButtonVisual* visual, const SoundSet& sounds,
                                                           MMCursor* cursor)
    : MMHighlightHotSpotInterpreter(stage, command, visual, visual, cursor), fSounds(sounds) {}

// Clearing fReady makes HandleEvent use up the first event after entering, so a press arriving as
// that event does not act.
void TwoPictureHotSpotInterpreter::MouseEntered() {
    MMHighlightHotSpotInterpreter::MouseEntered();
    fReady = false;
    PlaySceneSound(fSounds[kEnter]);
}

void TwoPictureHotSpotInterpreter::MouseLeft() {
    fReady = false;
    PlaySceneSound(fSounds[kLeave]);
    MMHighlightHotSpotInterpreter::MouseLeft();
}

// Unlike the shift hot spot, this one acts on the press, and before its sound is played. A release
// over the picture only plays a sound, and does so even when the press began elsewhere.
bool TwoPictureHotSpotInterpreter::HandleEvent(const MMStageEvent& event) {
    if (!fReady) {
        fReady = true;
        return false;
    }
    const int32_t flags = event.MouseFlags();
    if ((flags & MMStageEvent::kButtonPressed) != 0 && PointHits(Visual(), event)) {
        Act();
        PlaySceneSound(fSounds[kActivate]);
    } else if ((flags & MMStageEvent::kButtonReleased) != 0 && PointHits(Visual(), event)) {
        PlaySceneSound(fSounds[kRelease]);
    }
    fReady = true;
    return false;
}

TwoPictureHotSpotMolecule::TwoPictureHotSpotMolecule(int32_t normalPicture, int32_t highlightedPicture,
                                                     const Pair& position, int32_t layer, MMBaseScene* scene,
                                                     EventEnum event, int32_t value, const SoundSet& sounds,
                                                     int32_t cursorId, CaptionList captions)
    : MMMolecule(scene), BaseButton(scene, kTwoPictureHotSpot, event, value, std::move(captions)) {
    fVisual = std::make_unique<MMPictureButtonVisual>(MMPictureHandle::MMPictureHandleFromID(normalPicture),
                                                      MMPictureHandle::MMPictureHandleFromID(highlightedPicture),
                                                      position, layer);
    // Here the visual comes first, because the interpreter's constructor takes it; the visual
    // learns of its interpreter afterwards.
    fInterpreter = std::make_unique<TwoPictureHotSpotInterpreter>(
        Stage(), MakeSceneEventCommand(scene, event, value), fVisual.get(), sounds, SceneCursorById(scene, cursorId));
    fVisual->SetMouseInterpreter(fInterpreter.get());
    PlaceVisual(*this, fVisual.get());
}

TwoPictureHotSpotMolecule::~TwoPictureHotSpotMolecule() { UnplaceVisual(fVisual.get()); }

bool TwoPictureHotSpotMolecule::IsPartHidden() const { return !fVisual->IsShown(); }

void TwoPictureHotSpotMolecule::HidePart(bool hide) { HideVisual(fVisual.get(), fInterpreter.get(), hide); }

// --- Integer pop-up ------------------------------------------------------------------------

IntegerPopUpInterpreter::IntegerPopUpInterpreter(MMStage* stage, const SoundSet& sounds, MMCursor* cursor)
    : MMStandardMouseInterpreter(stage, UUOwned<MMCommand>(), cursor), fSounds(sounds) {}

void IntegerPopUpInterpreter::MouseEntered() {
    PlaySceneSound(fSounds[0]);
    // Forgets a button state left from an earlier visit, so each entry starts as not held.
    fHeld = false;
    MMStandardMouseInterpreter::MouseEntered();
}

void IntegerPopUpInterpreter::MouseLeft() {
    PlaySceneSound(fSounds[1]);
    MMStandardMouseInterpreter::MouseLeft();
}

// Reduces the event to the pointer and whether the button is down. PopUpMouseSample works out the
// rest from these, fHeld and the visual.
bool IntegerPopUpInterpreter::HandleEvent(const MMStageEvent& event) {
    const bool held = (event.MouseFlags() & MMStageEvent::kButtonHeld) != 0;
    return PopUpMouseSample(fVisual, fHeld, held, Pair(event.fPoint.x, event.fPoint.y));
}

// The event code is also the visual's tag, so a chosen number reaches the scene as (event, value).
// The -1 given to BaseButton stands in the place of the fixed value that the hot spots pass.
IntegerPopUpMolecule::IntegerPopUpMolecule(BaseScene* scene, const PopUpFields& fields, CaptionList captions)
    : MMMolecule(scene), BaseButton(scene, kIntegerPopUp, fields.fEvent, -1, std::move(captions)) {
    fInterpreter = std::make_unique<IntegerPopUpInterpreter>(Stage(), fields.fSounds,
                                                             SceneCursorById(scene, kArrowCursorId));
    // fSpacing arrives as the visual's text inset, the distance of the text point from the cell's
    // right and bottom edges.
    fVisual = std::make_unique<IntegerPopUpVisual>(
        scene, fInterpreter.get(), fields.fEvent, fields.fMinimum, fields.fMaximum, fields.fStep, fields.fLayer,
        fields.fFace.c_str(), fields.fFontSize, fields.fSpacing, fields.fCellBox, fields.fMargin, fields.fFrameColor,
        fields.fColors, fields.fPicture, fields.fPicturePosition, fields.fPressedOffset);
    fInterpreter->SetVisual(fVisual.get());
    PlaceVisual(*this, fVisual.get());
}

IntegerPopUpMolecule::~IntegerPopUpMolecule() { UnplaceVisual(fVisual.get()); }

bool IntegerPopUpMolecule::IsPartHidden() const { return !fVisual->IsShown(); }

// Besides hiding the visual, this also passes the state to BaseButton, which the hot spots do not
// do.
void IntegerPopUpMolecule::HidePart(bool hide) {
    BaseButton::HidePart(hide);
    HideVisual(fVisual.get(), fInterpreter.get(), hide);
}

} // namespace zibs
