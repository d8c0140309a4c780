#pragma once
// The interactive items of script-built scenes with their mouse
// interpreters; each carries a BaseButton part (BaseButton.h):
//
//   StubButton                 kind 0  a push button of two pictures
//   ShiftHotSpotMolecule       kind 1  a picture that shifts while the mouse is over it
//   TwoPictureHotSpotMolecule  kind 3  a picture swapped for a highlighted one
//   IntegerPopUpMolecule       kind 4  a number chooser (IntegerPopUpVisual)
//
// (Kind 2, the animated button, is AnimatedButtonMolecule.)
//
// The hot spots post their scene's event command: a full scene's
// (BaseScene::MakeEventCommand) or, in a dialog, the dialog's, which
// forwards to the scene below (BaseDialogScene::MakeEventCommand). Sounds
// play on the effect player (SceneServices); -1 plays nothing.
//
// Threads: the stage thread only.
// Ownership: each molecule owns its visual, interpreter and command; the
// visual sits in the scene's enclosure while the molecule lives.

#include "engine/MMMolecule.h"
#include "engine/MMMouseInterpreter.h"
#include "zibs/Geometry.h"
#include "zibs/scenes/BaseButton.h"
#include "zibs/scenes/HotSpotVisuals.h"
#include "zibs/scenes/ItemLeaves.h"

#include <array>
#include <cstdint>
#include <string>

class MMCursor;

namespace zibs {

class BaseScene;

// Four sound identifiers of an interpreter, -1 for none.
using SoundSet = std::array<int32_t, 4>;

// The scene's event command for (event, value): a BaseScene's or a
// BaseDialogScene's; empty for any other scene.
UUOwned<MMCommand> MakeSceneEventCommand(MMBaseScene* scene, EventEnum event, int32_t value);
// The scene's cursor of that identifier (BaseScene::CursorById); the
// stage's arrow for a scene of another kind.
MMCursor* SceneCursorById(MMBaseScene* scene, int32_t cursorId);
// The stage's cursor of the identifier on the edition's stage; the stage's
// arrow on any other stage.
MMCursor* StageCursorById(MMStage* stage, int32_t cursorId);
// Plays the sound on the effect player unless it is -1.
void PlaySceneSound(int32_t sound);
// Whether the identifier names a picture of some size.
bool PictureExists(int32_t pictureId);
// The four sounds of a hot-spot leaf.
SoundSet HotSpotSounds(const HotSpotLeaf& leaf);

// --- Push button -------------------------------------------------------------------------

class StubButton : public MMPictureButtonMolecule, public BaseButton {
public:
    // The two pictures at the position and layer; the push-button
    // interpreter posts the command on a click.
    StubButton(MMBaseScene* scene, const Pair& position, int32_t normalPicture, int32_t highlightedPicture,
               EventEnum event, int32_t value, UUOwned<MMCommand> command, int32_t layer,
               CaptionList captions = {});

    // The picture-button visual.
    bool IsPartHidden() const override;
    void HidePart(bool hide) override;
};

// --- Shift hot spot ------------------------------------------------------------------------

class ShiftHotSpotInterpreter : public MMStandardMouseInterpreter {
public:
    enum Sound { kEnter = 0, kLeave = 1, kPress = 2, kActivate = 3 };

    ShiftHotSpotInterpreter(MMStage* stage, UUOwned<MMCommand> command, const SoundSet& sounds, MMCursor* cursor);

    // The visual it shifts (not owned).
    void SetVisual(ShiftHotSpotVisual* visual) { fVisual = visual; }

    // Enter sound, shifted, not pressed, the next event the first one.
    void MouseEntered() override;
    // Leave sound, unshifted, not pressed.
    void MouseLeft() override;
    // The first event after entering shows the held state; a press unshifts
    // and marks pressed; a release over the picture after a press activates
    // (sound, command posted), then shifts. Never keeps the mouse.
    bool HandleEvent(const MMStageEvent& event) override;

    bool IsPressed() const { return fPressed; }

private:
    void Shift(bool on);

    SoundSet fSounds;
    ShiftHotSpotVisual* fVisual = nullptr;
    bool fPressed = false;
    bool fFirstEvent = false;
};

class ShiftHotSpotMolecule : public MMMolecule, public BaseButton {
public:
    ShiftHotSpotMolecule(int32_t picture, const Pair& position, int32_t layer, MMBaseScene* scene, EventEnum event,
                         int32_t value, const Size& shift, const SoundSet& sounds, int32_t cursorId,
                         CaptionList captions = {});
    ~ShiftHotSpotMolecule() override;

    // The shift hot spot visual.
    bool IsPartHidden() const override;
    void HidePart(bool hide) override;

    ShiftHotSpotVisual* Visual() const { return fVisual.get(); }
    ShiftHotSpotInterpreter* Interpreter() const { return fInterpreter.get(); }

private:
    std::unique_ptr<ShiftHotSpotInterpreter> fInterpreter;
    std::unique_ptr<ShiftHotSpotVisual> fVisual;
};

// --- Two-picture hot spot ---------------------------------------------------------------------

class TwoPictureHotSpotInterpreter : public MMHighlightHotSpotInterpreter {
public:
    enum Sound { kEnter = 0, kLeave = 1, kActivate = 2, kRelease = 3 };

    // The visual is the target and, as its highlightable part, what the
    // base highlights (not owned).
    TwoPictureHotSpotInterpreter(MMStage* stage, UUOwned<MMCommand> command, MMPictureButtonVisual* visual,
                                 const SoundSet& sounds, MMCursor* cursor);

    // Highlighted (base), not ready, enter sound.
    void MouseEntered() override;
    // Not ready, leave sound, unhighlighted (base).
    void MouseLeft() override;
    // The first event after entering only makes it ready; later a press over
    // the visual activates (command posted, activation sound), a release
    // over it plays the release sound. Never keeps the mouse.
    bool HandleEvent(const MMStageEvent& event) override;

private:
    SoundSet fSounds;
    bool fReady = false;
};

class TwoPictureHotSpotMolecule : public MMMolecule, public BaseButton {
public:
    TwoPictureHotSpotMolecule(int32_t normalPicture, int32_t highlightedPicture, const Pair& position, int32_t layer,
                              MMBaseScene* scene, EventEnum event, int32_t value, const SoundSet& sounds,
                              int32_t cursorId, CaptionList captions = {});
    ~TwoPictureHotSpotMolecule() override;

    // The picture-button visual.
    bool IsPartHidden() const override;
    void HidePart(bool hide) override;

    MMPictureButtonVisual* Visual() const { return fVisual.get(); }
    TwoPictureHotSpotInterpreter* Interpreter() const { return fInterpreter.get(); }

private:
    std::unique_ptr<TwoPictureHotSpotInterpreter> fInterpreter;
    std::unique_ptr<MMPictureButtonVisual> fVisual;
};

// --- Integer pop-up ------------------------------------------------------------------------

class IntegerPopUpInterpreter : public MMStandardMouseInterpreter {
public:
    // Sounds: enter, leave, then two kept and not played.
    IntegerPopUpInterpreter(MMStage* stage, const SoundSet& sounds, MMCursor* cursor);

    void SetVisual(IntegerPopUpVisual* visual) { fVisual = visual; }

    // Enter sound, not held, the cursor shown.
    void MouseEntered() override;
    // Leave sound.
    void MouseLeft() override;
    // A press opens the list (SetPressed, TrackPoint), moves track it, the
    // release chooses (ChooseAtPoint). Keeps the mouse while a button is
    // held.
    bool HandleEvent(const MMStageEvent& event) override;

private:
    SoundSet fSounds;
    IntegerPopUpVisual* fVisual = nullptr;
    bool fHeld = false;
};

// What a pop-up leaf gives its molecule.
struct PopUpFields {
    int32_t fEvent = 0;
    int32_t fMinimum = 0;
    int32_t fMaximum = 0;
    int32_t fStep = 0;
    int32_t fLayer = 0;
    std::string fFace;
    int16_t fFontSize = 0;
    int16_t fSpacing = 0;
    Box fCellBox{0, 0, 0, 0};
    int16_t fMargin = 0;
    MMColor fFrameColor;
    IntegerPopUpVisual::Colors fColors;
    SoundSet fSounds{kNoSoundId, kNoSoundId, kNoSoundId, kNoSoundId};
    int32_t fPicture = -1;
    Pair fPicturePosition{0, 0};
    Pair fPressedOffset{0, 0};

    static constexpr int32_t kNoSoundId = -1;
};

class IntegerPopUpMolecule : public MMMolecule, public BaseButton {
public:
    // Event = the pop-up's event code, value -1; the visual is made only
    // when the interpreter could be.
    IntegerPopUpMolecule(BaseScene* scene, const PopUpFields& fields, CaptionList captions = {});
    ~IntegerPopUpMolecule() override;

    // The current caption and the pop-up visual.
    bool IsPartHidden() const override;
    void HidePart(bool hide) override;

    IntegerPopUpVisual* Visual() const { return fVisual.get(); }
    IntegerPopUpInterpreter* Interpreter() const { return fInterpreter.get(); }

private:
    std::unique_ptr<IntegerPopUpInterpreter> fInterpreter;
    std::unique_ptr<IntegerPopUpVisual> fVisual;
};

} // namespace zibs
