/*
 * Builds the clickable items of a scene and turns mouse events into sounds, changes of look and
 * commands. Apart from the push button, each item makes an interpreter, hands it to its visual,
 * which owns it, and then links the interpreter back to that visual. ItemInterpreter reduces the
 * engine's cursor and leave calls to Entered and Left, and HandleEvent in the derived classes
 * works from the state Entered resets. Items go into an enclosure before their captions and come
 * out after them. One sound player is shared by all items.
 */
#include "tavik/scenes/ItemMolecules.h"

#include "tavik/engine/MMCursorManager.h"
#include "tavik/engine/MMVisual.h"
#include "tavik/scenes/SceneMolecules.h"
#include "zibs/scenes/ItemRules.h"

#include <utility>

namespace tavik {

namespace {

// A static inside the function is created on first use, so the player can be set or asked for at
// any point of start-up. It begins empty, which means silence.
std::function<void(int32_t)>& SoundPlayer() {
    static std::function<void(int32_t)> player;
    return player;
}

// WentDown and WentUp look for a change of the button, Held for its present state. The handlers
// act on the changes and use Held where a button may already be down on arrival.
bool WentDown(const MMMouseEvent& event) { return (event.flags & kMouseWentDown) != 0; }
bool WentUp(const MMMouseEvent& event) { return (event.flags & kMouseWentUp) != 0; }
bool Held(const MMMouseEvent& event) { return (event.flags & kMouseDown) != 0; }

// Places or removes a visual that may be null.
void Place(MMVisualEnclosure* enclosure, MMVisual* visual) {
    // A visual that already has an enclosure is left where it is, so adding an item twice does not
    // add its visual twice.
    if (enclosure != nullptr && visual != nullptr && visual->Enclosure() == nullptr) {
        enclosure->AddVisual(visual);
    }
}
// The enclosure is taken from the visual itself, so this also works in destructors, where none is
// passed in.
void Unplace(MMVisual* visual) {
    if (visual != nullptr && visual->Enclosure() != nullptr) {
        visual->Enclosure()->RemoveVisual(visual);
    }
}

} // namespace

void SetItemSoundPlayer(std::function<void(int32_t sound)> player) { SoundPlayer() = std::move(player); }

void PlayItemSound(int32_t sound) {
    // Calling an empty std::function throws, so the player is tested as well as the sound number.
    if (sound != kNoSound && SoundPlayer()) {
        SoundPlayer()(sound);
    }
}

// The arrow cursor is shared and leaves owned untouched. For other cursors the result points into
// owned, so the caller must keep that alive for as long as the cursor is in use.
MMCursorHandle* ItemCursor(int32_t cursorId, std::unique_ptr<MMCursorHandle>& owned) {
    if (cursorId == kCursorArrow) {
        return ArrowCursor();
    }
    owned = std::make_unique<MMCursorHandle>(cursorId);
    return owned.get();
}

// --- ItemInterpreter ---------------------------------------------------------------------

ItemInterpreter::ItemInterpreter(UUOwned<MMCommand> command, int32_t cursorId)
    : MMMouseInterpreter(command, nullptr) {
    // Set in the body because ItemCursor writes to fOwnedCursor, and members do not exist yet
    // while the base class is being constructed. The base is given a null cursor until then.
    SetCursor(ItemCursor(cursorId, fOwnedCursor));
}

ItemInterpreter::~ItemInterpreter() {
    // Leave before the cursor goes (the base would call MouseLeft after this
    // part is gone).
    if (Current() == this) {
        SetCurrent(nullptr);
    }
}

// Serves as the entry signal: fInside lets only the first call after a leave run Entered, and
// later calls just show the cursor.
void ItemInterpreter::ShowCursor() {
    if (!fInside) {
        fInside = true;
        Entered();
    }
    MMMouseInterpreter::ShowCursor();
}

void ItemInterpreter::MouseLeft() {
    // Re-arms ShowCursor, so the next visit counts as a new entry.
    fInside = false;
    Left();
}

// --- StubButton --------------------------------------------------------------------------

StubButton::StubButton(MMShortPoint position, int32_t normalPicture, int32_t highlightedPicture, int32_t event,
                       int32_t value, UUOwned<MMCommand> command, int32_t layer, CaptionList captions)
    : MMStandardButtonMolecule(new MMPictureVisual(normalPicture, position, ClampToShort(layer)),
                               new MMPictureVisual(highlightedPicture >= 0 ? highlightedPicture : normalPicture,
                                                   position, ClampToShort(layer))),
      BaseButton(BaseButton::kPushButton, event, value, std::move(captions)) {
    SetCommand(command);
}

StubButton::~StubButton() { RemoveCaptions(nullptr); }

void StubButton::AddToEnclosure(MMVisualEnclosure* enclosure) {
    MMStandardButtonMolecule::AddToEnclosure(enclosure);
    AddCaptions(enclosure);
}

// Undoes AddToEnclosure in reverse: captions first, then the button.
void StubButton::RemoveFromEnclosure(MMVisualEnclosure* enclosure) {
    RemoveCaptions(enclosure);
    MMStandardButtonMolecule::RemoveFromEnclosure(enclosure);
}

bool StubButton::IsPartHidden() const { return CurrentVisual() != nullptr && CurrentVisual()->IsHidden(); }

void StubButton::HidePart(bool hide) {
    // Both looks are hidden, not just the current one, or a later change of highlight could bring
    // up a visible picture on a hidden button.
    for (int16_t i = 0; i < VisualCount(); ++i) {
        if (MMVisual* visual = Visual(i)) {
            visual->SetHidden(hide);
        }
    }
    BaseButton::HidePart(hide);
}

// --- Shift hot spot ------------------------------------------------------------------------

ShiftHotSpotInterpreter::ShiftHotSpotInterpreter(UUOwned<MMCommand> command, const SoundSet& sounds,
                                                 int32_t cursorId)
    : ItemInterpreter(command, cursorId), fSounds(sounds) {}

void ShiftHotSpotInterpreter::Shift(bool on) {
    // The interpreter is made before its visual, so there is none until SetVisual has been called.
    if (fVisual != nullptr) {
        fVisual->SetHighlighted(on);
    }
}

// Clearing fPressed means a press made before this entry cannot fire the command. fFirstEvent
// marks the next event as the arrival, which HandleEvent handles apart.
void ShiftHotSpotInterpreter::Entered() {
    PlayItemSound(fSounds[kEnter]);
    Shift(true);
    fPressed = false;
    fFirstEvent = true;
}

void ShiftHotSpotInterpreter::Left() {
    PlayItemSound(fSounds[kLeave]);
    Shift(false);
    fPressed = false;
}

bool ShiftHotSpotInterpreter::HandleEvent(const MMMouseEvent& event) {
    if (fFirstEvent) {
        // A mouse that comes in with its button held shows the resting
        // look; the event itself is not taken.
        fFirstEvent = false;
        Shift(!Held(event));
        return false;
    }
    // The picture is shifted while the mouse is over it, so going back to rest is what shows the
    // press. A full click runs press sound, rest, then on release the activate sound, the command
    // and the shift again.
    if (WentDown(event)) {
        PlayItemSound(fSounds[kPress]);
        Shift(false);
        fPressed = true;
    } else if (WentUp(event)) {
        // Needs a press since the last entry and a release on the picture. ContainsPoint tests the
        // resting area in either state, so the picture's move does not affect the answer.
        if (fPressed && fVisual != nullptr && fVisual->ContainsPoint({event.x, event.y})) {
            PlayItemSound(fSounds[kActivate]);
            Fire();
        }
        Shift(true);
    }
    return false;
}

ShiftHotSpotMolecule::ShiftHotSpotMolecule(int32_t picture, MMShortPoint position, int32_t layer, int32_t event,
                                           int32_t value, MMShortPoint shift, const SoundSet& sounds,
                                           int32_t cursorId, UUOwned<MMCommand> command, CaptionList captions)
    : BaseButton(BaseButton::kShiftHotSpot, event, value, std::move(captions)) {
    auto interpreter = std::make_unique<ShiftHotSpotInterpreter>(command, sounds, cursorId);
    // The plain pointer is taken before the move below, since the visual becomes the owner and the
    // local pointer is then empty.
    fInterpreter = interpreter.get();
    fVisual = std::make_unique<ShiftHotSpotVisual>(picture, position, ClampToShort(layer), shift,
                                                   std::move(interpreter));
    fInterpreter->SetVisual(fVisual.get());
}

ShiftHotSpotMolecule::~ShiftHotSpotMolecule() {
    // The enclosure was given a plain pointer, so the visual has to leave it before the members
    // are destroyed and the visual with them.
    Unplace(fVisual.get());
    RemoveCaptions(nullptr);
}

void ShiftHotSpotMolecule::AddToEnclosure(MMVisualEnclosure* enclosure) {
    Place(enclosure, fVisual.get());
    AddCaptions(enclosure);
}

void ShiftHotSpotMolecule::RemoveFromEnclosure(MMVisualEnclosure* enclosure) {
    RemoveCaptions(enclosure);
    Unplace(fVisual.get());
}

bool ShiftHotSpotMolecule::IsPartHidden() const { return fVisual->IsHidden(); }

void ShiftHotSpotMolecule::HidePart(bool hide) {
    fVisual->SetHidden(hide);
    BaseButton::HidePart(hide);
}

// --- Two-picture hot spot ---------------------------------------------------------------------

TwoPictureHotSpotInterpreter::TwoPictureHotSpotInterpreter(UUOwned<MMCommand> command, const SoundSet& sounds,
                                                           int32_t cursorId)
    : ItemInterpreter(command, cursorId), fSounds(sounds) {}

// The visual is borrowed, not owned. Both picture numbers are kept here because Entered and Left
// switch the one visual between them.
void TwoPictureHotSpotInterpreter::SetVisual(MMPictureVisual* visual, int32_t normal, int32_t highlighted) {
    fVisual = visual;
    fNormal = normal;
    fHighlighted = highlighted;
}

void TwoPictureHotSpotInterpreter::Entered() {
    if (fVisual != nullptr) {
        fVisual->SetPicture(fHighlighted);
    }
    // Makes HandleEvent pass over the first event after entry, so a press that arrives together
    // with the mouse does not fire.
    fReady = false;
    PlayItemSound(fSounds[kEnter]);
}

void TwoPictureHotSpotInterpreter::Left() {
    fReady = false;
    PlayItemSound(fSounds[kLeave]);
    if (fVisual != nullptr) {
        fVisual->SetPicture(fNormal);
    }
}

// Fires on the press, not the release. The first event only sets fReady: if it carries a press,
// nothing happens, and the next press on the picture fires. The release sound needs no earlier
// press here; any release over the picture plays it once fReady is set.
bool TwoPictureHotSpotInterpreter::HandleEvent(const MMMouseEvent& event) {
    if (fReady && fVisual != nullptr && fVisual->ContainsPoint({event.x, event.y})) {
        if (WentDown(event)) {
            Fire();
            PlayItemSound(fSounds[kActivate]);
        } else if (WentUp(event)) {
            PlayItemSound(fSounds[kRelease]);
        }
    }
    // Set even when the event missed the picture, since its purpose is only to mark the first
    // event as past.
    fReady = true;
    return false;
}

TwoPictureHotSpotMolecule::TwoPictureHotSpotMolecule(int32_t normalPicture, int32_t highlightedPicture,
                                                     MMShortPoint position, int32_t layer, int32_t event,
                                                     int32_t value, const SoundSet& sounds, int32_t cursorId,
                                                     UUOwned<MMCommand> command, CaptionList captions)
    : BaseButton(BaseButton::kTwoPictureHotSpot, event, value, std::move(captions)) {
    auto interpreter = std::make_unique<TwoPictureHotSpotInterpreter>(command, sounds, cursorId);
    fInterpreter = interpreter.get();
    fVisual = std::make_unique<MMPictureVisual>(normalPicture, position, ClampToShort(layer));
    fVisual->SetMouseInterpreter(std::move(interpreter));
    // A negative highlighted picture falls back to the normal one: with 120 and -1, entering sets
    // 120 again and the look stays the same.
    fInterpreter->SetVisual(fVisual.get(), normalPicture, highlightedPicture >= 0 ? highlightedPicture : normalPicture);
}

TwoPictureHotSpotMolecule::~TwoPictureHotSpotMolecule() {
    Unplace(fVisual.get());
    RemoveCaptions(nullptr);
}

void TwoPictureHotSpotMolecule::AddToEnclosure(MMVisualEnclosure* enclosure) {
    Place(enclosure, fVisual.get());
    AddCaptions(enclosure);
}

void TwoPictureHotSpotMolecule::RemoveFromEnclosure(MMVisualEnclosure* enclosure) {
    RemoveCaptions(enclosure);
    Unplace(fVisual.get());
}

bool TwoPictureHotSpotMolecule::IsPartHidden() const { return fVisual->IsHidden(); }

void TwoPictureHotSpotMolecule::HidePart(bool hide) {
    // One visual shows both pictures, so a single call hides the item in either state.
    fVisual->SetHidden(hide);
    BaseButton::HidePart(hide);
}

// --- Integer pop-up ------------------------------------------------------------------------

IntegerPopUpInterpreter::IntegerPopUpInterpreter(const SoundSet& sounds, int32_t cursorId)
    : ItemInterpreter(UUOwned<MMCommand>(), cursorId), fSounds(sounds) {}

void IntegerPopUpInterpreter::Entered() {
    PlayItemSound(fSounds[0]);
    // A button held from outside must look newly pressed to PopUpMouseSample, so each entry starts
    // from not held.
    fHeld = false;
}

// Leaving only plays the sound; the list is neither closed nor cleared here.
void IntegerPopUpInterpreter::Left() { PlayItemSound(fSounds[1]); }

// Passes the earlier held state, the present one and the point to the shared rule, whose answer is
// returned as it is. The command given to the base is empty, because a choice reaches the scene
// through the visual's owner function.
bool IntegerPopUpInterpreter::HandleEvent(const MMMouseEvent& event) {
    return zibs::PopUpMouseSample(fVisual, fHeld, Held(event), MMShortPoint{event.x, event.y});
}

IntegerPopUpMolecule::IntegerPopUpMolecule(EventReporter owner, const PopUpFields& fields, CaptionList captions)
    : BaseButton(BaseButton::kIntegerPopUp, fields.event, -1, std::move(captions)) {
    // The base gets -1 as its value since the real one is known only when a number is chosen. The
    // event number doubles as the visual's tag, which ChooseAtPoint reports along with the choice.
    auto interpreter = std::make_unique<IntegerPopUpInterpreter>(fields.sounds, fields.cursorId);
    fInterpreter = interpreter.get();
    fVisual = std::make_unique<IntegerPopUpVisual>(
        std::move(owner), std::move(interpreter), fields.event, fields.minimum, fields.maximum, fields.step,
        fields.layer, fields.face, fields.fontSize, fields.spacing, fields.cellBox, fields.margin, fields.frameColor,
        fields.colors, fields.picture, fields.picturePosition, fields.pressedOffset);
    fInterpreter->SetVisual(fVisual.get());
}

IntegerPopUpMolecule::~IntegerPopUpMolecule() {
    // As with the hot spots, the visual leaves its enclosure while it still exists; its
    // interpreter is destroyed along with it.
    Unplace(fVisual.get());
    RemoveCaptions(nullptr);
}

void IntegerPopUpMolecule::AddToEnclosure(MMVisualEnclosure* enclosure) {
    Place(enclosure, fVisual.get());
    AddCaptions(enclosure);
}

void IntegerPopUpMolecule::RemoveFromEnclosure(MMVisualEnclosure* enclosure) {
    RemoveCaptions(enclosure);
    Unplace(fVisual.get());
}

bool IntegerPopUpMolecule::IsPartHidden() const {
    // Either source is enough: the item counts as hidden when the base says so, even if the visual
    // itself is not.
    if (BaseButton::IsPartHidden()) {
        return true;
    }
    return fVisual->IsHidden();
}

void IntegerPopUpMolecule::HidePart(bool hide) {
    BaseButton::HidePart(hide);
    fVisual->SetHidden(hide);
}

} // namespace tavik
