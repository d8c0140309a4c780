#pragma once
// The stage side of the assets of the pane shown in the design scene.
//
// AssetMolecule: one asset of the shown pane on the stage. It owns the
// asset's visual (AssetVisual) and, for a selectable asset, the drag
// interpreter that turns the mouse into selection and dragging: a click on
// an unselected asset posts its select command (and brings a layer-0 asset
// to the front of the middle list); a selected, movable asset follows the
// mouse while dragged and is then put to the placement test. A refused
// removable asset is deleted (AssetDeleteCommand posted to run next); any
// other goes back to where the drag began.
//
// AssetMoleculeHost: what the molecules need of the pane sub-scene that
// shows them (scene, scrolled pane enclosure, area, view box, overlay mask,
// class behaviour) and of the design scene around it (undo snapshot,
// selection, the selection manipulator's handles, effect sounds). The pane
// sub-scene implements it.
//
// AssetDeleteCommand: deletes an asset with its molecule, after the design
// scene has selected no asset. A command whose asset no longer has the
// molecule it had when the command was made (deleted meanwhile, or its pane
// no longer shown) does nothing.
//
// AssetPicture: a picture molecule that owns the mouse interpreter of its
// visual (the pickers attach one).
//
// AssetButton: one cell of the options picker: a background picture, a
// picture button (the design layer's tool-tipped three-state button) and a
// foreground picture that shows an asset class or picture centred in a
// 110 x 100 cell and posts a command when pressed; or, in photo mode, a photo
// molecule's visual fitted into the cell over the button.
//
// Coordinates: the visual's box is in the pane enclosure's coordinates;
// "stage" boxes are the stage's (the enclosure converts between them).
//
// Threads: the stage thread only.
// Ownership: the pane sub-scene's scene owns the molecules (its Stop deletes
// them); a molecule owns its visual, interpreter and select command, not its
// asset, host or view mapping (all three outlive it). The asset points back
// to its molecule and visual while they live. An asset button owns its two
// pictures and its button (molecules of its scene that the scene's Stop
// leaves to it), not its photo molecule.

#include "engine/MMMolecule.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMSoundCollection.h"
#include "engine/MMStageEvent.h"
#include "engine/UUBox.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class Asset;
class AssetClassInfoBase;
class AssetVisual;
class BoxMapping;
class DragInterpreter;
class MMBaseScene;
class MMCursor;
class MMEnclosure;
class MMStageCursors;
class MMSurface;

// What the molecules use of an asset's class.
struct AssetClassBehaviour {
    int32_t fBaseSizePercent = 0;
    int32_t fHitTestByPixel = 0;
    int32_t fPlacementMode = 0;
};

// The behaviour of a catalog class; all zero for null.
AssetClassBehaviour BehaviourOfClass(const AssetClassInfoBase* info);

class AssetMoleculeHost {
public:
    virtual ~AssetMoleculeHost() = default;

    // --- the pane sub-scene
    // The scene whose molecule list takes the molecules.
    virtual MMBaseScene* Scene() const = 0;
    // The scrolled enclosure the visuals go into.
    virtual MMEnclosure* PaneEnclosure() const = 0;
    // The sub-scene's visible pane area, in stage coordinates.
    virtual UUBox AreaBox() const = 0;
    // The pane's box at the current zoom, in the pane enclosure's
    // coordinates.
    virtual UUBox ViewBox() const = 0;
    // The cached drawing of the pane's overlay mask (its bounds in the pane
    // enclosure's coordinates; transparency 255 where the page is open);
    // null without a mask or before it is drawn.
    virtual const MMSurface* MaskDrawing() const = 0;
    // The behaviour of the asset class of the key (all zero when unknown).
    virtual AssetClassBehaviour ClassBehaviour(int32_t classKey) const = 0;

    // --- the design scene
    virtual void TakeUndoSnapshot() = 0;
    // The selection manipulator's handles while an asset is dragged, and
    // the manipulator following the selected asset after it moved.
    virtual void HideHandles() = 0;
    virtual void ShowHandles() = 0;
    virtual void FollowSelection() = 0;
    // A new command that selects the asset (null: no asset); empty when it
    // cannot be made.
    virtual UUOwned<MMCommand> MakeSelectCommand(Asset* asset) = 0;
    // Selects no asset at once.
    virtual void SelectNoAsset() = 0;
    // Plays the sound once on the design scene's effect channel.
    virtual void PlayEffect(int32_t soundId) = 0;
};

class AssetMolecule : public MMMolecule {
public:
    // The stage cursors of an unselected asset, a selected one and its drag.
    static constexpr int32_t kCursorMove = 128;
    static constexpr int32_t kCursorDrag = 129;
    static constexpr int32_t kCursorPointer = 130;
    // Played when a dropped removable asset is refused, under this id in
    // every edition (where the editions' sound ids come from:
    // framework/Edition.h).
    static constexpr int32_t kDropRefusedSound = 0x06B0000D;

    // The asset's molecule becomes this one; its visual is made and placed
    // in the host's pane enclosure; a selectable asset (any of flags bits
    // 0-6) gets a drag interpreter and starts unselected with its click
    // command. selectCommand selects this asset (posted on a click).
    AssetMolecule(AssetMoleculeHost& host, const BoxMapping& viewMapping, Asset& asset,
                  UUOwned<MMCommand> selectCommand);
    // The interpreter is deleted, the visual leaves the enclosure and is
    // deleted, and the asset's molecule becomes none.
    ~AssetMolecule() override;

    // The cursor state of the molecule's stage; null without a stage.
    virtual MMStageCursors* CursorState() const;

    // Nothing when unchanged or the asset is not selectable. Selected: no
    // click command, a movable asset drags, cursors 128 (idle) and 129
    // (drag). Not selected: the click command, no dragging, cursor 130.
    void SetSelected(bool selected);
    bool IsSelected() const { return fSelected != 0; }

    // The visual's box in stage coordinates.
    UUBox StageBox() const;
    // The part of StageBox inside the host's area; all zero when none.
    UUBox EnclosureBox() const;
    // The visual shows the stage box without the asset changing.
    void ShowBox(const UUBox& stageBox);
    // The visual and the asset take the stage box.
    void SetVisualBox(const UUBox& stageBox);
    // The class's base size for resizing: the pane box's smaller side times
    // the base size percent / 100 (rounded), both ways, scaled by the view
    // mapping.
    UUDelta BaseSize() const;
    // Each half-size clamped to at least base / 16 and at most the larger
    // of 6 x base and the area's size on that axis (edition Korvad: at most
    // 6 x base).
    UUDelta ClampHalfSize(const UUDelta& halfSize) const;
    // Whether the asset may stay where its visual now is.
    bool PlacementTest();

    // The drag interpreter's callbacks.
    void DragPressed(const MMStageEvent& event);
    void DragMoved(const MMStageEvent& event);
    void DragReleased(const MMStageEvent& event);

    // Posts an AssetDeleteCommand for the asset at the ordering value (-1:
    // the command's default, before the other queued work).
    void PostDelete(int32_t order);

    Asset* TheAsset() const { return fAsset; }
    AssetVisual* Visual() const { return fVisual.Get(); }
    AssetMoleculeHost* Host() const { return fHost; }
    const BoxMapping* ViewMapping() const { return fViewMapping; }
    DragInterpreter* Interpreter() const { return fInterpreter.Get(); }
    MMCommand* SelectCommand() const { return fSelectCommand.Get(); }
    // A number no other molecule of the process ever had.
    uint64_t Serial() const { return fSerial; }
    // The living molecule of the serial; null when it is gone.
    static AssetMolecule* FindLiving(uint64_t serial);

protected:
    // A molecule of no scene, asset or host: the stand-in that tests of the
    // asset model answer CursorState with.
    AssetMolecule();

    // The visual's visibility first (hiding gives back the mouse), then the
    // molecule's.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    friend class AssetClickCommand;
    // The click on an unselected asset: the select command is posted and a
    // layer-0 asset comes to the front of the middle list.
    void ClickSelect();
    // The stage's cursor of the type; null without a themed stage.
    MMCursor* StageCursor(int32_t type) const;
    void Register();

    Asset* fAsset = nullptr;                   // not owned
    UUOwned<AssetVisual> fVisual;
    AssetMoleculeHost* fHost = nullptr;        // not owned
    const BoxMapping* fViewMapping = nullptr;  // not owned
    UUPoint fStartPoint{0, 0};
    UUDelta fGrabOffset{0, 0};
    UUOwned<DragInterpreter> fInterpreter;
    UUOwned<MMCommand> fSelectCommand;
    uint8_t fSelected = 0;
    uint64_t fSerial = 0;
};

class AssetDeleteCommand : public MMCommand {
public:
    // The asset and its molecule as they are now; no stage without a
    // molecule.
    explicit AssetDeleteCommand(Asset* asset);

    UUOwned<MMCommand> Clone() const override;
    // When the asset still has the same molecule: the design scene selects
    // no asset, the molecule is deleted (its visual leaves the stage), the
    // pane takes the asset out of its list and the asset is deleted.
    void Execute() override;

private:
    AssetDeleteCommand(const AssetDeleteCommand& other) = default;

    Asset* fAsset;          // not owned
    uint64_t fMolecule = 0; // serial of the asset's molecule
};

class AssetPicture : public MMPictureMolecule {
public:
    using MMPictureMolecule::MMPictureMolecule;
    // Detaches and deletes the mouse interpreter of its visual first.
    ~AssetPicture() override;
};

class AssetButton : public MMMolecule {
public:
    // The button's sounds when the mouse enters it and when it is pressed,
    // the same in every edition.
    static constexpr MMSoundID kEnterSound = 0x06B00020;
    static constexpr MMSoundID kPressSound = 0x06B0001F;
    // The cell a picture is centred in and the inset of a photo's cell.
    static constexpr int32_t kCellWidth = 110;
    static constexpr int32_t kCellHeight = 100;
    static constexpr int32_t kPhotoInset = 4;

    // Takes the background picture and the button (any picture button with
    // SetHighlightSound and SetPressSound), gives the button its sounds and
    // makes the foreground picture (no picture yet) at the background's
    // position, one layer above it, with a single-event interpreter.
    template <class Button>
    AssetButton(MMBaseScene* scene, UUOwned<AssetPicture> background, UUOwned<Button> button)
        : AssetButton(scene, background, WithSounds(button)) {}
    // Deletes the foreground, the button and the background.
    ~AssetButton() override;

    // Hides the two pictures, or in photo mode the button and the photo.
    void Hide();
    // Leaves photo mode: the foreground shows the picture centred in the
    // cell at the background's top-left and posts the command when pressed;
    // both pictures are shown.
    void ShowPicture(const MMPictureHandle& picture, UUOwned<MMCommand> command);
    // Enters photo mode: the pictures are hidden; the photo's visual (a box
    // visual) takes the cell inset by 4 (to 110 x 100 from the background's
    // top-left) fitted about its centre to the size's proportions; the
    // button and the photo are shown.
    void ShowPhoto(MMVisualMolecule* photo, const UUDelta& size);

    bool InPhotoMode() const { return fPhotoMode != 0; }
    AssetPicture* Background() const { return fBackground.Get(); }
    AssetPicture* Foreground() const { return fForeground.Get(); }
    MMMolecule* Button() const { return fButton.Get(); }
    MMVisualMolecule* Photo() const { return fPhoto; }

private:
    AssetButton(MMBaseScene* scene, UUOwned<AssetPicture> background, UUOwned<MMMolecule> button);
    template <class Button>
    static UUOwned<MMMolecule> WithSounds(UUOwned<Button>& button) {
        if (button.IsSet()) {
            button->SetHighlightSound(kEnterSound);
            button->SetPressSound(kPressSound);
        }
        return UUOwned<MMMolecule>(button.Release());
    }
    // The background's top-left on the stage; (0, 0) without a background.
    UUPoint Origin() const;

    UUOwned<AssetPicture> fBackground;
    UUOwned<MMMolecule> fButton;
    UUOwned<AssetPicture> fForeground;
    MMVisualMolecule* fPhoto = nullptr; // not owned
    uint8_t fPhotoMode = 0;
};
