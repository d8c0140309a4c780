#pragma once
// The floating tool palettes of the design scene: small child scenes that
// the tool bar opens for the selected asset, each with its own background
// picture, hosted in a PaletteMolecule (ManipulatorMolecule.h) and dragged
// about by its drag bar.
//
// - BaseToolPalette: what every palette has: the background, the drag bar,
//   a close button, a delete button (removable assets only) and the forward
//   and backward buttons that move the asset one step among its neighbours
//   (assets of layer 0 only). The text and calendar palettes derive from it.
// - StandardManipulatorToolPalette: the palette of every asset that is
//   neither text nor calendar: it adds the flip buttons (flags bit 4) and
//   the quarter-turn button (flags bit 3).
// - StupidOtherMouseVisualMolecule: the drag bar: an invisible hit box that
//   owns its mouse interpreter and gives back the mouse before it hides.
//
// Every asset action runs the undo hook once (one snapshot per action),
// plays its sound, then changes the asset; flips and turns put the asset to
// the placement test (AssetVisual: a refused removable asset is deleted,
// any other is taken back). Moving the palette by its drag bar changes
// nothing in the project: it takes no snapshot.
//
// Row 0 of a palette's script table, byte columns: 0 the background picture
// (int32; its size is the palette's size), 4 the drag bar box (four int16,
// palette coordinates), 12, 14, 16, 18 the descriptions (16-bit resource
// ids) of the close, delete, forward and backward buttons; the standard
// palette's table (14) adds 20, 22, 24 for flip horizontally, flip
// vertically and turn. A description is a three-state button table
// (ToolTippedButton.h). A missing table or description gives no picture or
// no button, never a crash.
//
// Positions: a palette remembers where the user left it per asset class, in
// the application's palette positions (framework/ToolPalettePositions.h):
// Close saves the palette's top-left there, held inside the stage.
//
// Coordinates: the palette's enclosure starts at (0, 0) in its top-left
// corner; its host's enclosure visual sits in the tool bar's enclosure.
//
// Threads: the stage thread only; the commands run from the stage's
// scheduler, and the registry is written on the stage thread.
// Ownership: the palette molecule owns the palette; the palette owns its
// tool-tip redirector (from Enter to Leave) and its two hooks. Its buttons
// and drag bar are molecules of the palette scene (its Leave deletes
// them). It never owns the asset, its visual or molecule: it remembers the
// molecule by serial and looks it up before every use, so an asset deleted
// meanwhile leaves the palette acting on nothing.

#include "design/ManipulatorMolecule.h"
#include "engine/MMMolecule.h"
#include "engine/MMScene.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSoundCollection.h"
#include "engine/MMStageEvent.h"
#include "engine/UUBox.h"
#include "foundation/AFCallback.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"

#include <cstdint>
#include <vector>

class Asset;
class AssetMolecule;
class AssetVisual;
class DragInterpreter;
class MMEnclosureVisual;
class MMStandardMouseInterpreter;
class ToolPalettePositions;
class ToolTipManagerBase;
class ToolTipRedirector;
class ToolTippedThreeStateButton;

// Where a palette of `size` opens (stage coordinates): `wanted` when the
// palette there lies inside `area` and covers none of the boxes to keep
// clear (the selection first, then the options panel...); else the place
// inside `area` nearest to `wanted` that covers none of them (looked for in
// steps of kPalettePlaceStep pixels); when there is none, the place that
// covers the least of the first box, the nearest of those.
inline constexpr int32_t kPalettePlaceStep = 8;
UUPoint PalettePlace(const UUPoint& wanted, const UUDelta& size, const UUBox& area,
                     const std::vector<UUBox>& keepClear);

class StupidOtherMouseVisualMolecule : public MMVisualMolecule {
public:
    // An invisible hit box (MMBoxVisual) at the layer, with the interpreter
    // (ownership passes in) attached to it.
    StupidOtherMouseVisualMolecule(MMBaseScene* scene, const UUBox& box, int32_t layer,
                                   UUOwned<MMStandardMouseInterpreter> interpreter);
    // The interpreter gives back the mouse, leaves the visual and goes.
    ~StupidOtherMouseVisualMolecule() override;

    MMStandardMouseInterpreter* Interpreter() const { return fInterpreter.Get(); }

protected:
    // Hiding first gives back the mouse capture, then hides as the base.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    UUOwned<MMStandardMouseInterpreter> fInterpreter;
};

class BaseToolPalette : public MMChildScene {
public:
    // Row 0 of the palette's table.
    static constexpr int32_t kBackgroundColumn = 0;
    static constexpr int32_t kDragBarColumn = 4;
    static constexpr int32_t kCloseColumn = 12;
    static constexpr int32_t kDeleteColumn = 14;
    static constexpr int32_t kForwardColumn = 16;
    static constexpr int32_t kBackwardColumn = 18;
    // The background's layer, the drag bar's layer and its stage cursor.
    static constexpr int32_t kBackgroundLayer = 1;
    static constexpr int32_t kDragBarLayer = 99;
    static constexpr int32_t kDragBarCursor = 130;
    // The hit threshold of the buttons: their whole box takes the mouse.
    static constexpr int32_t kWholeBoxHitThreshold = 255;
    // The sounds of the palette actions (edition Fenk's ids; the running
    // edition's counterparts play).
    static constexpr MMSoundID kCloseSound = 0x06B00014;
    static constexpr MMSoundID kDeleteSound = 0x06B0000D;
    static constexpr MMSoundID kBackwardSound = 0x06B00010;
    static constexpr MMSoundID kForwardSound = 0x06B00011;

    // Keeps the manager, the visual (and through it the asset) and the table
    // id; no hooks, no redirector.
    BaseToolPalette(ToolTipManagerBase* manager, AssetVisual* visual, int32_t tableId);
    // Deletes the redirector when there is one, then the sound hook and the
    // undo hook.
    ~BaseToolPalette() override;

    // The tool bar's hooks; ownership passes in (the previous one goes).
    void SetUndoCallback(UUOwned<AFCallback> callback) { fUndoHook = callback; }
    void SetSoundCallback(UUOwned<DSSoundEffectCallback> callback) { fSoundHook = callback; }
    // The store Close saves the position in; null (the default) takes the
    // application's.
    void SetPositionStore(ToolPalettePositions* store) { fPositionStore = store; }

    // The palette's size: its background picture's size.
    virtual UUDelta Size() const;
    // Before the tool bar deletes the host: the close sound, the host
    // hidden, and (while the asset lives) the palette's top-left saved under
    // the asset's class key.
    void Close();

    // The scene operations: Enter builds the redirector, the buttons and the
    // drag bar; Leave deletes the scene's molecules, then the redirector.
    void Start() final { Enter(); }
    void Stop() final { Leave(); }
    virtual void Enter();
    virtual void Leave();
    // An enclosure visual of the palette's size whose enclosure starts at
    // its top-left corner (the host moves it).
    UUOwned<MMEnclosureVisual> CreateEnclosureVisual() override;

    // --- the commands' targets
    // "close palette cmd": the design scene selects no asset, which closes
    // the palette (nothing outside a design sub-scene).
    void ClosePalette();
    // "delete cmd": undo hook, sound, the asset's deletion posted.
    void DeleteAsset();
    // "palette layer chg cmd": undo hook; d <= 0 one step back, else one
    // step forward, each with its sound.
    void ChangeLayer(int32_t d);

    // --- the drag bar's callbacks
    // Notes the press point (palette coordinates); no undo snapshot.
    void DragBarPressed(const MMStageEvent& event);
    // Moves the host's enclosure visual so that the pressed point follows
    // the mouse; nothing clamps it.
    void DragBarDragged(const MMStageEvent& event);

    // The attached asset and its visual; null once the asset is gone.
    Asset* TheAsset() const;
    AssetVisual* TheVisual() const;
    const UUBox& DragBarBox() const { return fDragBarBox; }
    ToolTippedThreeStateButton* CloseButton() const { return fCloseButton; }
    ToolTippedThreeStateButton* DeleteButton() const { return fDeleteButton; }
    ToolTippedThreeStateButton* ForwardButton() const { return fForwardButton; }
    ToolTippedThreeStateButton* BackwardButton() const { return fBackwardButton; }
    StupidOtherMouseVisualMolecule* DragBar() const { return fDragBar; }
    ToolTipRedirector* Redirector() const { return fRedirector.Get(); }

protected:
    // A button of the palette scene from the description at the column of
    // row 0 (the redirector as its tip manager, the whole box hit); null
    // when the table names no description.
    ToolTippedThreeStateButton* BuildButton(int32_t column, UUOwned<MMCommand> command);
    // The same from a description table's id (-1: none).
    ToolTippedThreeStateButton* BuildButtonFromDescription(int32_t description, UUOwned<MMCommand> command);
    // The undo hook (when set), then the sound (when a sound hook is set).
    void BeginAction(MMSoundID sound);
    // The undo hook alone (when set): one snapshot, no sound, for the
    // actions that play none.
    void TakeUndoSnapshot();
    void PlaySound(MMSoundID sound);
    // The palette's table.
    const MMScriptTable& Table() const { return fTable; }
    ToolTipManagerBase* TipManager() const { return fToolTipManager; }

private:
    void BuildButtons();
    void BuildDragBar();
    AssetMolecule* Attached() const;

    ToolTippedThreeStateButton* fCloseButton = nullptr;    // the scene's molecules
    ToolTippedThreeStateButton* fDeleteButton = nullptr;
    ToolTippedThreeStateButton* fForwardButton = nullptr;
    ToolTippedThreeStateButton* fBackwardButton = nullptr;
    ToolTipManagerBase* fToolTipManager;                 // not owned
    UUOwned<ToolTipRedirector> fRedirector;
    uint64_t fMolecule = 0; // serial of the asset's molecule; 0 none
    UUOwned<AFCallback> fUndoHook;
    UUOwned<DSSoundEffectCallback> fSoundHook;
    UUDelta fGrabOffset{0, 0};
    UUBox fDragBarBox = UUBox::UUBoxBaseZero();
    MMScriptTable fTable;
    StupidOtherMouseVisualMolecule* fDragBar = nullptr; // the scene's molecule
    ToolPalettePositions* fPositionStore = nullptr;     // not owned
};

class StandardManipulatorToolPalette : public BaseToolPalette {
public:
    static constexpr int32_t kTableId = 14;
    static constexpr int32_t kFlipHorizontallyColumn = 20;
    static constexpr int32_t kFlipVerticallyColumn = 22;
    static constexpr int32_t kTurnColumn = 24;
    static constexpr MMSoundID kFlipHorizontallySound = 0x06B0000E;
    static constexpr MMSoundID kFlipVerticallySound = 0x06B0000F;
    static constexpr MMSoundID kTurnSound = 0x06B00014;

    StandardManipulatorToolPalette(ToolTipManagerBase* manager, AssetVisual* visual);

    // The base's, then the flip buttons (flags bit 4) and the turn button
    // (flags bit 3).
    void Enter() override;

    // "Hflip cmd", "Vflip cmd", "Rotate cmd": undo hook, sound, then the
    // asset visual's flip or turn (with its placement test); a turn then
    // asks the design scene to make the frame follow the asset.
    void FlipHorizontally();
    void FlipVertically();
    void Rotate();

    ToolTippedThreeStateButton* FlipHorizontallyButton() const { return fFlipHorizontallyButton; }
    ToolTippedThreeStateButton* FlipVerticallyButton() const { return fFlipVerticallyButton; }
    ToolTippedThreeStateButton* TurnButton() const { return fTurnButton; }

private:
    ToolTippedThreeStateButton* fFlipHorizontallyButton = nullptr; // the scene's molecules
    ToolTippedThreeStateButton* fFlipVerticallyButton = nullptr;
    ToolTippedThreeStateButton* fTurnButton = nullptr;
};
