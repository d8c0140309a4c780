#pragma once
// The selection frame of the design scene, the base it shares with the text
// frame (TextManipulator.h), and the host of a tool palette.
//
// HandleFrameMolecule: the frame, handles and drag handling both frames
// have (see the class).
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
// DSSoundEffectCallback: how the frames play sounds through the design
// scene: one effect, and the looping sound of a handle drag. The sounds are
// the running edition's counterparts of edition Fenk's ids.
//
// PaletteMolecule: the child-window molecule that shows one tool palette
// scene.
//
// Coordinates: the manipulator's visuals live in its scene's enclosure; the
// asset molecule's boxes are the stage's and are converted.
//
// Threads: the stage thread only.
// Ownership: the tool bar's scene holds the manipulator (its owner deletes
// it) for the scene's life; the manipulator owns its frame, handles,
// interpreter and three hooks. It never owns the asset or its molecule: it remembers the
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

// HandleFrameMolecule: what the selection frame and the text frame share.
// A black frame (layer 4000) that never takes the mouse, four corner handles
// (picture buttons) sharing one drag interpreter whose press, drag and
// release run the subclass's HandlePressed, HandleDragged and
// HandleReleased, the tool bar's three hooks and limit box, the attached
// asset's molecule (by serial), the frame laid around the asset's visible
// part and clamped into the limit box (hidden, with the handles around the
// whole asset, when none of it shows), the handles placed diagonally outside
// the corners of the frame inset by 4, the cursors and looping sound of a
// handle drag, and the settling of the placement test when a handle is let
// go. The subclass says which asset it takes, which handles its asset
// allows and how a drag changes the box.
class HandleFrameMolecule : public MMMolecule {
public:
    static constexpr int32_t kFrameLayer = 4000;
    static constexpr int32_t kHandleCount = 4;
    // How far the handles sit inside the frame line.
    static constexpr int32_t kHandleInset = 4;
    // Looped while a handle is dragged; played when a refused removable
    // asset is deleted. Edition Fenk's ids: the running edition's
    // counterparts play (EditionSoundID).
    static constexpr MMSoundID kDragLoopSound = 0x06B00015;
    static constexpr MMSoundID kRefusedSound = 0x06B0000D;

    // The corner of the frame a handle sits at.
    enum class FrameCorner : int32_t { kTopLeft, kTopRight, kBottomLeft, kBottomRight };
    struct HandleLook {
        int32_t fLayer;
        int32_t fNormal;
        int32_t fHighlighted;
        FrameCorner fCorner;
    };
    using HandleLooks = std::array<HandleLook, kHandleCount>;

    // Makes the frame and the handles of the looks (hidden) in the scene's
    // enclosure, frame first, then the handles in the looks' order, and
    // their interpreter; detached and hidden.
    HandleFrameMolecule(MMBaseScene* scene, const UUBox& limits, const HandleLooks& looks);
    // Takes the frame and handles out of the enclosure and deletes them with
    // the interpreter and the hooks. (The subclass detaches first.)
    ~HandleFrameMolecule() override;

    // The tool bar's hooks; each takes ownership and deletes the previous.
    void SetUndoCallback(UUOwned<AFCallback> callback) { fUndoHook = callback; }
    void SetSoundCallback(UUOwned<DSSoundEffectCallback> callback) { fSoundHook = callback; }
    void SetDeselectCommand(UUOwned<MMCommand> command) { fDeselectCommand = command; }
    // The box the frame never leaves (the pane area on the stage, in the
    // manipulator's coordinates); a box without area clamps nothing.
    void SetLimits(const UUBox& limits) { fLimits = limits; }
    const UUBox& Limits() const { return fLimits; }

    // The handles the asset allows (only while shown and attached), and all
    // four hidden.
    void ShowHandles();
    void HideHandles();

    // The handles' interpreter callbacks.
    virtual void HandlePressed(const MMStageEvent& event) = 0;
    virtual void HandleDragged(const MMStageEvent& event) = 0;
    virtual void HandleReleased(const MMStageEvent& event) = 0;

    FrameVisual* Frame() const { return fFrame.Get(); }
    MMPictureButtonVisual* HandleVisual(int32_t index) const;
    DragInterpreter* Interpreter() const { return fInterpreter.Get(); }
    bool KeepsAspect() const { return fKeepAspect; }
    bool IsResizable() const { return fResizable; }

protected:
    // Whether the handle may show for the attached asset's flags.
    virtual bool HandleAllowed(int32_t index) const = 0;

    // The attached molecule while it lives; null otherwise.
    AssetMolecule* Attached() const;
    // Lets go of the attached asset: hidden, its molecule no longer
    // selected, nothing grabbed.
    void Detach();
    // Holds the asset when its molecule shows it and it is selectable
    // (flags bits 0 to 6), selects its molecule and reads its flags.
    bool Attach(Asset& asset);
    // Keep aspect, resizable and the aspect size of the asset (a kind of
    // frame reads its own flags too).
    virtual void ReadFlags(const Asset& asset);
    // The frame around the visible part of the asset (shown while the
    // molecule shows, when the asset is visible and frameShows), then the
    // handles.
    void LayOutFrame(bool frameShows);
    // The box kept inside the limit box, at least one unit each way.
    void ClampToLimits(UUBox& box) const;
    // The corner of the box at which the handle sits.
    UUPoint CornerOf(const UUBox& box, int32_t handle) const;
    // The corner a handle stands for (top-left outside the handles).
    FrameCorner CornerKind(int32_t handle) const;
    // The first shown handle under the point, testing in the order given;
    // the last one of the order when none is hit.
    int32_t HitHandle(const UUPoint& point, const std::array<int32_t, kHandleCount>& order) const;
    // The drag's start: the undo hook run before anything changes.
    void RunUndoHook();
    // The grabbed handle highlighted and the only one shown; the pointer
    // hidden.
    void ShowGrabbedHandleOnly();
    // The grabbed handle let go: no longer highlighted, nothing grabbed, the
    // arrow pointer back. Answers the handle that was grabbed (-1: none).
    int32_t LetGoOfHandle();
    // The looping sound of a drag, and its end, through the sound hook.
    void StartDragLoop();
    void StopDragLoop();
    // How the placement test on the molecule's asset after a drag ended.
    enum class Settled { kKept, kDeleted, kRefused };
    // Accepted: the deselect command posted when the asset is no longer
    // visible; refused and removable: the refused sound and the asset's
    // deletion, run next; refused otherwise: the asset back in the start
    // box (the caller lays out again).
    Settled SettlePlacement(AssetMolecule& molecule, bool removable);
    // Hidden parts: the interpreter lets go of the mouse, the frame and the
    // handles hide.
    void HideParts();
    void ShowFrame(bool shown);
    UUBox StageToLocal(UUBox box) const;
    UUBox LocalToStage(UUBox box) const;
    // The stage hands the handles' events in the manipulator's enclosure's
    // coordinates.
    static UUPoint EventPoint(const MMStageEvent& event);

    UUOwned<AFCallback> fUndoHook;
    UUOwned<DSSoundEffectCallback> fSoundHook;
    UUOwned<MMCommand> fDeselectCommand;
    UUOwned<FrameVisual> fFrame;
    std::array<UUOwned<MMPictureButtonVisual>, kHandleCount> fHandles;
    std::array<FrameCorner, kHandleCount> fCorners{};
    UUOwned<DragInterpreter> fInterpreter;
    UUBox fStartBox = UUBox::UUBoxBaseZero();
    UUDelta fGrabOffset{0, 0};
    int32_t fGrabbed = -1; // index of the grabbed handle; -1 when none
    uint64_t fMolecule = 0; // serial of the attached asset's molecule; 0 detached
    bool fFrameWanted = false; // the last layout found some of the asset visible
    bool fKeepAspect = false;
    bool fResizable = false;
    UUDelta fAspectSize{0, 0};
    UUBox fLimits = UUBox::UUBoxBaseZero();
};

class ManipulatorMolecule : public HandleFrameMolecule {
public:
    // The handles in order 1 to 4: top-left, top-right, bottom-left,
    // bottom-right corner.
    enum Corner : int32_t { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };
    static constexpr HandleLooks kHandlePictures = {
        HandleLook{kFrameLayer + 1, 0xC80133, 0xC80134, FrameCorner::kTopLeft},
        HandleLook{kFrameLayer + 2, 0xC80135, 0xC80136, FrameCorner::kTopRight},
        HandleLook{kFrameLayer + 3, 0xC8012D, 0xC8012E, FrameCorner::kBottomLeft},
        HandleLook{kFrameLayer + 4, 0xC8012F, 0xC80130, FrameCorner::kBottomRight}};

    // Makes the frame and the four handles in the scene's enclosure (frame
    // first, then handles 1 to 4) and the handles' interpreter; detached
    // and hidden.
    ManipulatorMolecule(MMBaseScene* scene, const UUBox& limits);
    // Detaches; the base deletes the visuals, the interpreter and the hooks.
    ~ManipulatorMolecule() override;

    // Attaches the asset (null, a text asset or one with none of flags bits
    // 0 to 6: detaches). The asset already attached is only laid out again.
    void SetAsset(Asset* asset);
    // The attached asset; null when detached or when its molecule is gone.
    Asset* TheAsset() const;
    // Re-reads the asset's flags and lays out again.
    void Update();

    void HandlePressed(const MMStageEvent& event) override;
    void HandleDragged(const MMStageEvent& event) override;
    void HandleReleased(const MMStageEvent& event) override;

    MMPictureButtonVisual* Handle(int32_t index) const { return HandleVisual(index); }

protected:
    // Shown: the frame and (for a resizable asset) the handles; hidden:
    // all of them.
    void DoSetVisibility(MMVisual::Visibility visibility) override;
    // All four handles of a resizable asset.
    bool HandleAllowed(int32_t) const override { return fResizable; }

private:
    void Layout() { LayOutFrame(true); }
    // The box the resize makes for the event, in the manipulator's
    // coordinates.
    UUBox ResizedBox(const MMStageEvent& event) const;

    UUPoint fCentre{0, 0};
};

class PaletteMolecule : public MMChildWindowMolecule {
public:
    // Takes the palette scene and shows it as the base does.
    PaletteMolecule(MMBaseScene* scene, UUOwned<MMChildScene> palette);

    // A choice page over the design scene hides a shown palette; when the
    // page goes the palette shows again (a palette closed meanwhile stays
    // closed).
    void SetCoveredByPage(bool covered);
    bool IsCoveredByPage() const { return fCoveredByPage; }

private:
    bool fCoveredByPage = false;
};
