#pragma once
// The selection frame of the design scene and the host of a tool palette.
//
// ManipulatorMolecule: a thin black frame (layer 4000) around the selected
// asset of every kind but text, with four corner handles (picture buttons
// at layers 4001 to 4004) that resize the asset about its centre. The frame
// never takes the mouse; the handles share one drag interpreter. A resize
// is clamped per axis by the asset molecule's half-size limits (and never
// left below one unit each side of the centre), keeps the asset's
// proportions when its flags ask for it, and is put to the placement test
// when the handle is released: a refused removable asset is
// deleted (its sound and an AssetDeleteCommand run next), any other refused
// asset goes back to the box it had before; an accepted asset that is no
// longer visible in the pane area ends the selection (deselect command).
// The frame is kept inside the limit box (the pane area); when nothing of
// the asset shows, the frame is hidden and the handles surround the whole
// asset.
//
// DSSoundEffectCallback: how the manipulator plays sounds through the
// design scene: one effect, and the looping sound of a handle drag.
//
// PaletteMolecule: the child-window molecule that shows one tool palette
// scene.
//
// Coordinates: the manipulator's visuals live in its scene's enclosure; the
// asset molecule's boxes are the stage's and are converted.
//
// Threads: the stage thread only.
// Ownership: the tool bar's scene holds the manipulator (its owner deletes
// it); the manipulator owns its frame, handles, interpreter and three
// hooks. It never owns the asset or its molecule: it remembers the
// molecule by serial and looks it up before every use, so an asset deleted
// or a pane no longer shown leaves it detached, never pointing at freed
// memory. A palette molecule owns its palette scene.

#include "engine/MMMolecule.h"
#include "engine/MMSoundCollection.h"
#include "engine/MMStageEvent.h"
#include "engine/UUBox.h"
#include "foundation/AFCallback.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"

#include <array>
#include <cstdint>

class Asset;
class AssetMolecule;
class AssetVisual;
class DragInterpreter;
class FrameVisual;
class MMChildScene;
class MMPictureButtonVisual;

class DSSoundEffectCallback {
public:
    virtual ~DSSoundEffectCallback() = default;
    // Plays the sound once on the design scene's effect channel.
    virtual void PlayEffect(MMSoundID sound) = 0;
    // Starts the sound looping, and stops it; nothing here.
    virtual void StartLoopSound(MMSoundID) {}
    virtual void StopLoopSound() {}
};

class ManipulatorMolecule : public MMMolecule {
public:
    static constexpr int32_t kFrameLayer = 4000;
    static constexpr int32_t kHandleCount = 4;
    // How far the handles sit inside the frame line.
    static constexpr int32_t kHandleInset = 4;
    // Looped while a handle is dragged; played when a resized removable
    // asset is refused.
    static constexpr MMSoundID kResizeLoopSound = 0x06B00015;
    static constexpr MMSoundID kRefusedSound = 0x06B0000D;

    // The handles in order 1 to 4: top-left, top-right, bottom-left,
    // bottom-right corner.
    enum Corner : int32_t { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };
    struct HandlePictures {
        int32_t fNormal;
        int32_t fHighlighted;
    };
    static constexpr std::array<HandlePictures, kHandleCount> kHandlePictures = {
        HandlePictures{0xC80133, 0xC80134}, HandlePictures{0xC80135, 0xC80136},
        HandlePictures{0xC8012D, 0xC8012E}, HandlePictures{0xC8012F, 0xC80130}};

    // Makes the frame and the four handles in the scene's enclosure (frame
    // first, then handles 1 to 4) and the handles' interpreter; detached
    // and hidden.
    ManipulatorMolecule(MMBaseScene* scene, const UUBox& limits);
    // Detaches, takes the frame and handles out of the enclosure and deletes
    // them with the interpreter and the hooks.
    ~ManipulatorMolecule() override;

    // The tool bar's hooks; each takes ownership and deletes the previous.
    void SetUndoCallback(UUOwned<AFCallback> callback) { fUndoHook = callback; }
    void SetSoundCallback(UUOwned<DSSoundEffectCallback> callback) { fSoundHook = callback; }
    void SetDeselectCommand(UUOwned<MMCommand> command) { fDeselectCommand = command; }
    // The box the frame never leaves (the pane area on the stage, in the
    // manipulator's coordinates); a box without area clamps nothing.
    void SetLimits(const UUBox& limits) { fLimits = limits; }
    const UUBox& Limits() const { return fLimits; }

    // Attaches the asset (null, a text asset or one with none of flags bits
    // 0 to 6: detaches). The asset already attached is only laid out again.
    void SetAsset(Asset* asset);
    // The attached asset; null when detached or when its molecule is gone.
    Asset* TheAsset() const;
    // Re-reads the asset's flags and lays out again.
    void Update();
    // The handles of a resizable asset shown (only while the manipulator
    // shows), and all four hidden.
    void ShowHandles();
    void HideHandles();

    // The handles' interpreter callbacks.
    void HandlePressed(const MMStageEvent& event);
    void HandleDragged(const MMStageEvent& event);
    void HandleReleased(const MMStageEvent& event);

    FrameVisual* Frame() const { return fFrame.Get(); }
    MMPictureButtonVisual* Handle(int32_t index) const;
    DragInterpreter* Interpreter() const { return fInterpreter.Get(); }
    bool KeepsAspect() const { return fKeepAspect; }
    bool IsResizable() const { return fResizable; }

protected:
    // Shown: the frame and (for a resizable asset) the handles; hidden:
    // all of them.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    // The attached molecule while it lives; null otherwise.
    AssetMolecule* Attached() const;
    void ReadFlags(const Asset& asset);
    void Layout();
    // The box kept inside the limit box, at least one unit each way.
    void ClampToLimits(UUBox& box) const;
    // The box the resize makes for the event, in the manipulator's
    // coordinates.
    UUBox ResizedBox(const MMStageEvent& event) const;
    UUBox StageToLocal(UUBox box) const;
    UUBox LocalToStage(UUBox box) const;
    UUPoint EventPoint(const MMStageEvent& event) const;
    void ShowFrame(bool shown);

    UUOwned<AFCallback> fUndoHook;
    UUOwned<DSSoundEffectCallback> fSoundHook;
    UUOwned<MMCommand> fDeselectCommand;
    UUOwned<FrameVisual> fFrame;
    std::array<UUOwned<MMPictureButtonVisual>, kHandleCount> fHandles;
    UUOwned<DragInterpreter> fInterpreter;
    UUBox fStartBox = UUBox::UUBoxBaseZero();
    UUPoint fCentre{0, 0};
    UUDelta fGrabOffset{0, 0};
    int32_t fGrabbed = -1; // index of the grabbed handle; -1 when none
    uint64_t fMolecule = 0; // serial of the attached asset's molecule; 0 detached
    bool fFrameWanted = false; // the last layout found some of the asset visible
    bool fKeepAspect = false;
    bool fResizable = false;
    UUDelta fAspectSize{0, 0};
    UUBox fLimits = UUBox::UUBoxBaseZero();
};

class PaletteMolecule : public MMChildWindowMolecule {
public:
    // Takes the palette scene and shows it as the base does.
    PaletteMolecule(MMBaseScene* scene, UUOwned<MMChildScene> palette);
};
