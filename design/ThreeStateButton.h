#pragma once
// Picture buttons of the design scene, its sub-scenes and palettes.
//
// - ThreeStateVisual: a picture visual that shows one of three pictures:
//   normal (state 0), pressed (1) or highlighted (2).
// - ThreeStateInterpreter: switches its visual between the states as the
//   mouse enters, presses, drags and leaves, plays its button's four sounds
//   (mouse enters, press, mouse leaves, release) and posts the command when
//   a press is released over the visual.
// - ThreeStateButton: the molecule holding one such visual and interpreter
//   and the four sounds, which start as the design layout table's defaults.
// - SixStateToggleButton: a three-state button with two states, off and on,
//   each with its own three pictures, four sounds and command. A click
//   either flips the state (toggle mode) or shows the on pictures (select
//   mode).
//
// Sounds play once on the design scene's effect channel; the ids -1 and
// kNoSoundMarker play nothing, and nothing plays when the stage has no
// design scene.
//
// Threads: the stage thread only, like every molecule and interpreter.
// Ownership: the scene owns its buttons (its Stop deletes them); a button
// owns its visual (in the scene's enclosure from construction to
// destruction), its interpreter and, for the toggle button, both state
// commands. The interpreter keeps plain pointers to its visual and button.

#include "engine/MMMolecule.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMSoundCollection.h"
#include "engine/MMStageEvent.h"
#include "engine/MMVisual.h"
#include "engine/UUBox.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class MMBaseScene;
class MMCursor;
class MMStage;
class ThreeStateButton;

// A sound id that, like -1, means no sound to a picture button (the fill
// value of unset table cells).
inline constexpr MMSoundID kNoSoundMarker = static_cast<MMSoundID>(0xA3A3A3A3u);

// Plays the sound once on the effect channel of the stage's design scene:
// nothing for -1 or kNoSoundMarker, nor when the stage is not the themed
// stage or has no design scene.
void PlayDesignSoundEffect(MMStage* stage, MMSoundID sound);

class ThreeStateVisual : public MMPictureVisual {
public:
    enum State : int32_t {
        kNormal = 0,
        kPressed = 1,
        kHighlighted = 2,
    };

    // At the position and layer, state 0, showing the normal picture. The
    // pictures are identifiers; -1 (or one of no registered collection)
    // gives no picture.
    ThreeStateVisual(int32_t normalPicture, int32_t highlightedPicture, int32_t pressedPicture,
                     const UUPoint& position, int32_t layer);

    // Store the picture; when the visual is in that picture's state it is
    // shown at once.
    void SetNormalPicture(int32_t picture);
    void SetPressedPicture(int32_t picture);
    void SetHighlightedPicture(int32_t picture);

    // When the state differs: store it and show its picture (0 normal, 1
    // pressed, any other value highlighted). An equal state changes nothing.
    virtual void SetState(int32_t state);
    int32_t State() const { return fState; }

    const MMPictureHandle& NormalPicture() const { return fNormalPicture; }
    const MMPictureHandle& PressedPicture() const { return fPressedPicture; }
    const MMPictureHandle& HighlightedPicture() const { return fHighlightedPicture; }

private:
    // The picture of a state (any value but 0 and 1 is highlighted).
    const MMPictureHandle& PictureOf(int32_t state) const;

    int32_t fState = kNormal;
    MMPictureHandle fNormalPicture;
    MMPictureHandle fPressedPicture;
    MMPictureHandle fHighlightedPicture;
};

class ThreeStateInterpreter : public MMStandardMouseInterpreter {
public:
    // A standard interpreter with the command (ownership passes in) and the
    // cursor (null: the stage's arrow); no button, not tracking. The second
    // form has no visual until its button gives it one.
    ThreeStateInterpreter(MMStage* stage, ThreeStateVisual* visual, UUOwned<MMCommand> command, MMCursor* cursor);
    ThreeStateInterpreter(MMStage* stage, UUOwned<MMCommand> command, MMCursor* cursor);
    ~ThreeStateInterpreter() override;

    // Highlighted, the highlight sound, then the standard entering.
    void MouseEntered() override;
    // A press accepted here (or a held button while tracking) shows whether
    // the point is over the visual and keeps the mouse; the first such
    // event plays the press sound and starts tracking. The end of tracking
    // (no button held) plays the release sound and posts the command when
    // it is a release over the visual, highlights, and gives the mouse back.
    // Without tracking nothing happens and the mouse is not kept.
    bool HandleEvent(const MMStageEvent& event) override;
    // The standard leaving, then normal and the leave sound.
    void MouseLeft() override;

    // A null button changes nothing.
    void SetButton(ThreeStateButton* button);
    void SetVisual(ThreeStateVisual* visual) { fVisual = visual; }
    ThreeStateVisual* Visual() const { return fVisual; }
    ThreeStateButton* Button() const { return fButton; }
    bool IsTracking() const { return fTracking; }

protected:
    // Pressed and true when the visual is hit at the event's point, else
    // normal and false.
    bool ShowHit(const MMStageEvent& event);

private:
    ThreeStateVisual* fVisual = nullptr; // not owned
    ThreeStateButton* fButton = nullptr; // not owned
    bool fTracking = false;
};

class ThreeStateButton : public MMMolecule {
public:
    // A visual of the three pictures at the position and layer, and a
    // ThreeStateInterpreter on the stage with that visual, the command
    // (ownership passes in) and the cursor (null: the stage's arrow); then
    // as the other constructor.
    ThreeStateButton(MMBaseScene* scene, UUOwned<MMCommand> command, const UUPoint& position, int32_t normalPicture,
                     int32_t highlightedPicture, int32_t pressedPicture, int32_t layer, MMCursor* cursor);
    // Takes over both. A visual without interpreter gets this one; a
    // three-state interpreter without visual gets this visual. The visual
    // goes into the scene's enclosure, the interpreter learns its button,
    // and the four sounds are loaded from the design layout table.
    ThreeStateButton(MMBaseScene* scene, UUOwned<ThreeStateVisual> visual,
                     UUOwned<MMStandardMouseInterpreter> interpreter);
    // The interpreter gives back the mouse; the visual leaves the enclosure;
    // the interpreter, then the visual are deleted.
    ~ThreeStateButton() override;

    ThreeStateVisual* Visual() const { return fVisual.Get(); }
    MMStandardMouseInterpreter* Interpreter() const { return fInterpreter.Get(); }

    void SetHighlightSound(MMSoundID sound) { fHighlightSound = sound; }
    void SetPressSound(MMSoundID sound) { fPressSound = sound; }
    void SetLeaveSound(MMSoundID sound) { fLeaveSound = sound; }
    void SetReleaseSound(MMSoundID sound) { fReleaseSound = sound; }
    MMSoundID HighlightSound() const { return fHighlightSound; }
    MMSoundID PressSound() const { return fPressSound; }
    MMSoundID LeaveSound() const { return fLeaveSound; }
    MMSoundID ReleaseSound() const { return fReleaseSound; }

    // PlayDesignSoundEffect on the button's stage.
    void PlaySound(MMSoundID sound);

protected:
    // The visual's visibility, then the molecule's; hiding gives back the
    // mouse first, so the stage does not keep a hidden button's interpreter.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    // The four defaults of the design layout table, row 0 (none where the
    // table or the cell is missing).
    void LoadDefaultSounds();

    UUOwned<ThreeStateVisual> fVisual;
    UUOwned<MMStandardMouseInterpreter> fInterpreter;
    MMSoundID fHighlightSound = -1;
    MMSoundID fPressSound = -1;
    MMSoundID fLeaveSound = -1;
    MMSoundID fReleaseSound = -1;
};

class SixStateToggleButton : public ThreeStateButton {
public:
    enum Mode : bool {
        kSelectMode = false,
        kToggleMode = true,
    };

    // A three-state button of the visual and interpreter (ownership passes
    // in), off, both state blocks without pictures, sounds (-1) or command.
    // The click command ("SSTB select cmd" running ToggleClicked in toggle
    // mode, "SSTB select cmd2" running SelectClicked in select mode) becomes
    // the interpreter's, so it is posted when the button is released over
    // it. The owner sets the pictures of both states before showing it.
    SixStateToggleButton(MMBaseScene* scene, UUOwned<ThreeStateVisual> visual,
                         UUOwned<MMStandardMouseInterpreter> interpreter, Mode mode);
    // Deletes both state commands, then ends as ThreeStateButton.
    ~SixStateToggleButton() override;

    // Nothing when equal to the current state; else shows the pictures and
    // sounds of the state and stores it.
    void SetState(bool on);
    bool IsOn() const { return fOn; }

    // Store them in the state's block; when it is the current state they
    // are shown (pictures) or become the button's (sounds) at once.
    void SetPictures(bool on, int32_t normalPicture, int32_t highlightedPicture, int32_t pressedPicture);
    void SetSounds(bool on, MMSoundID entered, MMSoundID left, MMSoundID pressed, MMSoundID released);
    // The state's command (ownership passes in; the old one is deleted).
    void SetCommand(bool on, UUOwned<MMCommand> command);

    // The block's normal, highlighted and pressed pictures go to the visual.
    virtual void ShowPictures(bool on);
    // The block's entered, left, pressed and released sounds become the
    // button's highlight, leave, press and release sounds.
    virtual void ShowSounds(bool on);

    // The click in toggle mode: posts the current state's command (when
    // there is one), flips the state and shows the new state's block.
    void ToggleClicked();
    // The click in select mode: posts the current state's command and shows
    // the on block; the stored state does not change.
    void SelectClicked();

private:
    struct StateBlock {
        int32_t fNormalPicture = -1;
        int32_t fHighlightedPicture = -1;
        int32_t fPressedPicture = -1;
        MMSoundID fEnteredSound = -1;
        MMSoundID fLeftSound = -1;
        MMSoundID fPressedSound = -1;
        MMSoundID fReleasedSound = -1;
        UUOwned<MMCommand> fCommand;
    };
    StateBlock& Block(bool on) { return fBlocks[on ? 1 : 0]; }
    // Posts the state's command when there is one.
    void PostCommand(bool on);

    bool fOn = false;
    StateBlock fBlocks[2]; // off, then on
};
