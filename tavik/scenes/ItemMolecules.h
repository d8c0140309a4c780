#pragma once
// Edition Tavik's interactive scene items on the first-generation engine,
// each with a BaseButton part (BaseButton.h), twins of edition Zibs' items
// (zibs/scenes/ItemMolecules.h):
//
//   StubButton                 kind 0  a push button of two pictures
//   ShiftHotSpotMolecule       kind 1  a picture that shifts while the mouse is over it
//   TwoPictureHotSpotMolecule  kind 3  a picture swapped for a highlighted one
//   IntegerPopUpMolecule       kind 4  a number chooser (IntegerPopUpVisual)
//
// (Kind 2, the animated buttons, is AnimatedButtonMolecule.h.)
//
// The scene's builders hand every item its command (the scene's event
// command); an item places its visual and its captions in the enclosure its
// molecule is added to and takes them out when it is removed. Cursor 800 is
// the engine's arrow; any other identifier makes a cursor of its own, owned
// by the item's interpreter. Sounds go to the program's item sound player
// (SetItemSoundPlayer); -1 plays nothing.
//
// Threads: the main loop's thread. Ownership: a visual owns its interpreter
// (the engine's rule), the molecule owns its visual; the interpreters own
// their commands and their own cursors.

#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "tavik/engine/MMGenericButtonMolecule.h"
#include "tavik/engine/MMMolecule.h"
#include "tavik/engine/MMMouseInterpreter.h"
#include "tavik/scenes/BaseButton.h"
#include "tavik/scenes/HotSpotVisuals.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tavik {

class MMCursorHandle;

// Four sound identifiers of an interpreter, -1 for none.
using SoundSet = std::array<int32_t, 4>;
inline constexpr int32_t kNoSound = -1;
inline constexpr SoundSet kNoSounds{kNoSound, kNoSound, kNoSound, kNoSound};

// The program's player of item sounds (empty: items are silent).
void SetItemSoundPlayer(std::function<void(int32_t sound)> player);
// Plays the sound unless it is -1 or no player is set.
void PlayItemSound(int32_t sound);

// The cursor handle of an identifier: the cursor manager's arrow for 800
// (null without a manager: the manager's current one), else a new handle of
// that identifier for the caller to own (owned is set).
MMCursorHandle* ItemCursor(int32_t cursorId, std::unique_ptr<MMCursorHandle>& owned);

// A mouse interpreter that knows when the mouse enters its visual (it
// becomes the current interpreter) and leaves it, with the item's cursor.
class ItemInterpreter : public MMMouseInterpreter {
public:
    ItemInterpreter(UUOwned<MMCommand> command, int32_t cursorId);
    ~ItemInterpreter() override;

    // The first call after the mouse came in runs Entered, then shows the
    // cursor.
    void ShowCursor() final;
    // Runs Left.
    void MouseLeft() final;

    bool IsInside() const { return fInside; }

protected:
    virtual void Entered() {}
    virtual void Left() {}

private:
    std::unique_ptr<MMCursorHandle> fOwnedCursor;
    bool fInside = false;
};

// --- Push button ------------------------------------------------------------------------

class StubButton : public MMStandardButtonMolecule, public BaseButton {
public:
    // The two pictures at the position and layer (the normal one in both
    // states when the highlighted one is -1); a click posts the command.
    StubButton(MMShortPoint position, int32_t normalPicture, int32_t highlightedPicture, int32_t event,
               int32_t value, UUOwned<MMCommand> command, int32_t layer, CaptionList captions = {});
    ~StubButton() override;

    // The visuals and the captions.
    void AddToEnclosure(MMVisualEnclosure* enclosure) override;
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override;
    // The picture visuals and the current caption together.
    bool IsPartHidden() const override;
    void HidePart(bool hide) override;
};

// --- Shift hot spot ------------------------------------------------------------------------

class ShiftHotSpotInterpreter : public ItemInterpreter {
public:
    enum Sound { kEnter = 0, kLeave = 1, kPress = 2, kActivate = 3 };

    ShiftHotSpotInterpreter(UUOwned<MMCommand> command, const SoundSet& sounds, int32_t cursorId);

    void SetVisual(ShiftHotSpotVisual* visual) { fVisual = visual; }

    // The first event after entering shows the held state; a press unshifts
    // and marks pressed; a release over the picture after a press activates
    // (sound, command posted), then shifts. Never keeps the mouse.
    bool HandleEvent(const MMMouseEvent& event) override;

    bool IsPressed() const { return fPressed; }

protected:
    // Enter sound, shifted, not pressed, the next event the first one.
    void Entered() override;
    // Leave sound, unshifted, not pressed.
    void Left() override;

private:
    void Shift(bool on);

    SoundSet fSounds;
    ShiftHotSpotVisual* fVisual = nullptr;
    bool fPressed = false;
    bool fFirstEvent = false;
};

class ShiftHotSpotMolecule : public MMMolecule, public BaseButton {
public:
    ShiftHotSpotMolecule(int32_t picture, MMShortPoint position, int32_t layer, int32_t event, int32_t value,
                         MMShortPoint shift, const SoundSet& sounds, int32_t cursorId, UUOwned<MMCommand> command,
                         CaptionList captions = {});
    ~ShiftHotSpotMolecule() override;

    void AddToEnclosure(MMVisualEnclosure* enclosure) override;
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override;
    // The visual and the current caption together.
    bool IsPartHidden() const override;
    void HidePart(bool hide) override;

    ShiftHotSpotVisual* Visual() const { return fVisual.get(); }
    ShiftHotSpotInterpreter* Interpreter() const { return fInterpreter; }

private:
    std::unique_ptr<ShiftHotSpotVisual> fVisual;
    ShiftHotSpotInterpreter* fInterpreter; // owned by the visual
};

// --- Two-picture hot spot ---------------------------------------------------------------------

class TwoPictureHotSpotInterpreter : public ItemInterpreter {
public:
    enum Sound { kEnter = 0, kLeave = 1, kActivate = 2, kRelease = 3 };

    TwoPictureHotSpotInterpreter(UUOwned<MMCommand> command, const SoundSet& sounds, int32_t cursorId);

    // The visual and its two pictures (not owned).
    void SetVisual(MMPictureVisual* visual, int32_t normal, int32_t highlighted);

    // The first event after entering only makes it ready; later a press over
    // the visual activates (command posted, activation sound), a release
    // over it plays the release sound. Never keeps the mouse.
    bool HandleEvent(const MMMouseEvent& event) override;

protected:
    // Highlighted picture, not ready, enter sound.
    void Entered() override;
    // Not ready, leave sound, normal picture.
    void Left() override;

private:
    SoundSet fSounds;
    MMPictureVisual* fVisual = nullptr;
    int32_t fNormal = -1;
    int32_t fHighlighted = -1;
    bool fReady = false;
};

class TwoPictureHotSpotMolecule : public MMMolecule, public BaseButton {
public:
    TwoPictureHotSpotMolecule(int32_t normalPicture, int32_t highlightedPicture, MMShortPoint position,
                              int32_t layer, int32_t event, int32_t value, const SoundSet& sounds, int32_t cursorId,
                              UUOwned<MMCommand> command, CaptionList captions = {});
    ~TwoPictureHotSpotMolecule() override;

    void AddToEnclosure(MMVisualEnclosure* enclosure) override;
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override;
    bool IsPartHidden() const override;
    void HidePart(bool hide) override;

    MMPictureVisual* Visual() const { return fVisual.get(); }
    TwoPictureHotSpotInterpreter* Interpreter() const { return fInterpreter; }

private:
    std::unique_ptr<MMPictureVisual> fVisual;
    TwoPictureHotSpotInterpreter* fInterpreter; // owned by the visual
};

// --- Integer pop-up ------------------------------------------------------------------------

class IntegerPopUpInterpreter : public ItemInterpreter {
public:
    // Sounds: enter, leave, then two kept and not played.
    IntegerPopUpInterpreter(const SoundSet& sounds, int32_t cursorId);

    void SetVisual(IntegerPopUpVisual* visual) { fVisual = visual; }

    // A press opens the list (SetPressed, TrackPoint), moves track it, the
    // release chooses (ChooseAtPoint, SetPressed (false)). Keeps the mouse
    // while a button is held.
    bool HandleEvent(const MMMouseEvent& event) override;

    const SoundSet& Sounds() const { return fSounds; }

protected:
    // Enter sound, not held.
    void Entered() override;
    // Leave sound.
    void Left() override;

private:
    SoundSet fSounds;
    IntegerPopUpVisual* fVisual = nullptr;
    bool fHeld = false;
};

// What a pop-up leaf gives its molecule (colours are palette indices).
struct PopUpFields {
    int32_t event = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 0;
    int32_t layer = 0;
    std::string face;
    int16_t fontSize = 0;
    int16_t spacing = 0;
    MMShortBox cellBox{};
    int16_t margin = 0;
    uint8_t frameColor = 0;
    IntegerPopUpVisual::Colors colors;
    SoundSet sounds = kNoSounds;
    int32_t picture = -1;
    MMShortPoint picturePosition{};
    MMShortPoint pressedOffset{};
    int32_t cursorId = 800;
};

class IntegerPopUpMolecule : public MMMolecule, public BaseButton {
public:
    // Event = the pop-up's event code, value -1; the chosen values go to the
    // owner.
    IntegerPopUpMolecule(EventReporter owner, const PopUpFields& fields, CaptionList captions = {});
    ~IntegerPopUpMolecule() override;

    void AddToEnclosure(MMVisualEnclosure* enclosure) override;
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override;
    // The current caption first, then the pop-up visual.
    bool IsPartHidden() const override;
    void HidePart(bool hide) override;

    IntegerPopUpVisual* Visual() const { return fVisual.get(); }
    IntegerPopUpInterpreter* Interpreter() const { return fInterpreter; }

private:
    std::unique_ptr<IntegerPopUpVisual> fVisual;
    IntegerPopUpInterpreter* fInterpreter; // owned by the visual
};

} // namespace tavik
