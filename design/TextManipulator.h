#pragma once
// TextManipulatorMolecule: the frame of the selected text asset (kind 1), the
// text counterpart of the selection frame (ManipulatorMolecule.h). A black
// frame (layer 4000, never hit) with four corner handles: bottom-right and
// top-left resize the text box with the opposite corner fixed, top-right and
// bottom-left move it. Over a stylable text (flags bit 0) lies the in-place
// editor, a rich-text proxy in which the user types while the text is
// selected; then the editor shows instead of the frame.
//
// Editing begins when a stylable text is attached (its text, box and
// selection go into the editor) and ends when a handle is pressed or the
// text is let go (the editor's text and selection go back into the asset).
// A handle drag commits the box to the asset and reflows the text at every
// move; the release puts it to the placement test: refused, a removable text
// is deleted (its sound, an AssetDeleteCommand run next) and any other goes
// back to its box before the drag; accepted but no longer visible in the
// pane area, the deselect command is posted.
//
// The editor's format changes run DispatchStyleChange, which hands them to
// the listener when one is set: the text palette listens while it is open,
// so that it follows the style at the caret (TextPalette.h).
//
// Coordinates: the visuals live in the owning scene's enclosure; the asset
// molecule's boxes are the stage's and are converted.
//
// Threads: the stage thread only.
// Ownership: the tool bar's scene holds the manipulator (its owner deletes
// it); the manipulator owns its frame, handles, interpreter, three hooks, the
// listener and the editor (the editor is kept out of its scene's deletion and
// deleted here). It never owns the asset: it remembers the asset's molecule
// by serial and looks it up before every use.

#include "design/ManipulatorMolecule.h"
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
class MMPictureButtonVisual;
class TextAsset;
class TSMRichTextProxyMolecule;

class TextManipulatorMolecule : public MMMolecule {
public:
    static constexpr int32_t kFrameLayer = 4000;
    static constexpr int32_t kHandleCount = 4;
    static constexpr int32_t kHandleInset = 4;
    // Looped while a handle is dragged (by every edition but Korvad); played
    // when a refused removable text is deleted. Edition Fenk's ids: the
    // running edition's counterparts play.
    static constexpr MMSoundID kDragLoopSound = 0x06B00015;
    static constexpr MMSoundID kRefusedSound = 0x06B0000D;
    // How much of the editor's surroundings is redrawn when it gives way to
    // the frame.
    static constexpr int32_t kEditorMargin = 5;

    // The handles in the order they go into the enclosure.
    enum Handle : int32_t { kBottomRight = 0, kTopRight = 1, kTopLeft = 2, kBottomLeft = 3 };
    struct HandleLook {
        int32_t fLayer;
        int32_t fNormal;
        int32_t fHighlighted;
        bool fMoves; // moves the text; otherwise resizes it
    };
    static constexpr std::array<HandleLook, kHandleCount> kHandles = {
        HandleLook{4003, 0xC80132, 0xC80132, false}, HandleLook{4002, 0xC8012B, 0xC8012C, true},
        HandleLook{4003, 0xC80132, 0xC80132, false}, HandleLook{4002, 0xC8012B, 0xC8012C, true}};

    // The frame, the handles (frame, bottom-right, top-right, top-left,
    // bottom-left into the scene's enclosure), their interpreter and the
    // editor (the scene's proxy on (0, 0, 1, 1), hidden, kept from the
    // scene's deletion); detached and hidden.
    TextManipulatorMolecule(MMBaseScene* scene, const UUBox& limits);
    // Detaches (ending editing), takes the visuals out of the enclosure and
    // deletes them with the interpreter, the editor and the hooks.
    ~TextManipulatorMolecule() override;

    // The tool bar's hooks; each takes ownership and deletes the previous.
    void SetUndoCallback(UUOwned<AFCallback> callback) { fUndoHook = callback; }
    void SetSoundCallback(UUOwned<DSSoundEffectCallback> callback) { fSoundHook = callback; }
    void SetDeselectCommand(UUOwned<MMCommand> command) { fDeselectCommand = command; }
    // The box the frame never leaves (the pane area).
    void SetLimits(const UUBox& limits) { fLimits = limits; }
    const UUBox& Limits() const { return fLimits; }

    // Attaches a selectable text asset (kind 1); anything else (null, other
    // kinds, no flags bits 0 to 6) detaches. The text already attached is
    // only laid out again.
    void SetAsset(Asset* asset);
    // The attached text; null when detached or when it is gone.
    TextAsset* TheAsset() const;
    // The frame around the text's visible part (clamped into the limit box;
    // hidden, with the handles around the whole text, when none of it
    // shows), the handles, then the editor (the tool bar calls it where it
    // updates the frame manipulator).
    void Layout();
    // The handles the text's flags allow (only while shown), and none.
    void ShowHandles();
    void HideHandles();

    // The editor's listener: invoked for every format change the editor
    // reports while set (ownership passes in; empty: none).
    void SetEditorChangedCallback(UUOwned<AFCallback> callback) { fEditorChanged = callback; }
    // "Dispatch Style Change": the editor's change command.
    void DispatchStyleChange();

    // The handles' interpreter callbacks.
    void HandlePressed(const MMStageEvent& event);
    void HandleDragged(const MMStageEvent& event);
    void HandleReleased(const MMStageEvent& event);

    TSMRichTextProxyMolecule* Editor() const { return fEditor.Get(); }
    FrameVisual* Frame() const { return fFrame.Get(); }
    MMPictureButtonVisual* HandleVisual(int32_t index) const;
    DragInterpreter* Interpreter() const { return fInterpreter.Get(); }
    bool IsEditing() const { return fEditing; }
    bool IsMovable() const { return fMovable; }
    bool IsResizable() const { return fResizable; }
    bool IsStylable() const { return fStylable; }

protected:
    // Shown: the frame and handles (ShowParts); hidden: frame, handles and
    // editor.
    void DoSetVisibility(MMVisual::Visibility visibility) override;

private:
    AssetMolecule* Attached() const;
    void ReadFlags(const Asset& asset);
    // The frame and the allowed handles; over a stylable text the editor
    // instead of the frame, unless a handle is being dragged.
    void ShowParts();
    // The editor over the text: its whole box as the edit box, the part in
    // the pane area as the page box.
    void PlaceEditor();
    void BeginEditing();
    void EndEditing();
    // Which handle a press grabbed, its corner and the opposite corner.
    void FindGrabbedHandle(const UUPoint& point);
    // The box the drag makes for the event (manipulator's coordinates).
    UUBox ResizedBox(const MMStageEvent& event) const;
    // The box committed to the asset, its drawing dropped, its text
    // reflowed, the frame laid out.
    void Commit(const UUBox& localBox);
    void ClampToLimits(UUBox& box) const;
    UUBox StageToLocal(UUBox box) const;
    UUBox LocalToStage(UUBox box) const;
    void ShowFrame(bool shown);

    UUOwned<AFCallback> fUndoHook;
    UUOwned<DSSoundEffectCallback> fSoundHook;
    UUOwned<MMCommand> fDeselectCommand;
    UUOwned<FrameVisual> fFrame;
    std::array<UUOwned<MMPictureButtonVisual>, kHandleCount> fHandles;
    UUOwned<DragInterpreter> fInterpreter;
    UUBox fStartBox = UUBox::UUBoxBaseZero();
    UUDelta fGrabOffset{0, 0};
    int32_t fGrabbed = -1;
    uint64_t fMolecule = 0; // serial of the attached text's molecule; 0 detached
    bool fKeepAspect = false;
    bool fResizable = false;
    UUDelta fAspectSize{0, 0};
    UUBox fLimits = UUBox::UUBoxBaseZero();
    bool fMoveMode = false;
    UUPoint fOpposite{0, 0};
    bool fMovable = false;
    bool fRemovable = false;
    bool fStylable = false;
    bool fEditing = false;
    bool fFrameWanted = false;
    UUOwned<TSMRichTextProxyMolecule> fEditor;
    UUOwned<AFCallback> fEditorChanged;
};
