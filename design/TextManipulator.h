#pragma once
// TextManipulatorMolecule: the frame of the selected text asset (kind 1), the
// text counterpart of the selection frame, with which it shares its base
// (HandleFrameMolecule, ManipulatorMolecule.h). A black frame (layer 4000,
// never hit) with four corner handles: bottom-right and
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
// Ownership: the tool bar's scene holds the text frame for the scene's life
// (its owner deletes it); the frame owns its frame visual, handles,
// interpreter, three hooks, the listener and the editor (the editor is kept
// out of its scene's deletion and deleted here). It never owns the asset: it
// remembers the asset's molecule by serial and looks it up before every use.

#include "design/ManipulatorMolecule.h"
#include "engine/MMStageEvent.h"
#include "engine/UUBox.h"
#include "foundation/AFCallback.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class Asset;
class TextAsset;
class TSMRichTextProxyMolecule;

class TextManipulatorMolecule : public HandleFrameMolecule {
public:
    // How much of the editor's surroundings is redrawn when it gives way to
    // the frame.
    static constexpr int32_t kEditorMargin = 5;

    // The handles in the order they go into the enclosure; bottom-right and
    // top-left resize, top-right and bottom-left move.
    enum Handle : int32_t { kBottomRight = 0, kTopRight = 1, kTopLeft = 2, kBottomLeft = 3 };
    static constexpr HandleLooks kHandles = {HandleLook{4003, 0xC80132, 0xC80132, FrameCorner::kBottomRight},
                                             HandleLook{4002, 0xC8012B, 0xC8012C, FrameCorner::kTopRight},
                                             HandleLook{4003, 0xC80132, 0xC80132, FrameCorner::kTopLeft},
                                             HandleLook{4002, 0xC8012B, 0xC8012C, FrameCorner::kBottomLeft}};
    static constexpr bool Moves(int32_t handle) { return handle == kTopRight || handle == kBottomLeft; }

    // The frame, the handles (frame, bottom-right, top-right, top-left,
    // bottom-left into the scene's enclosure), their interpreter and the
    // editor (the scene's proxy on (0, 0, 1, 1), hidden, kept from the
    // scene's deletion); detached and hidden.
    TextManipulatorMolecule(MMBaseScene* scene, const UUBox& limits);
    // Detaches (ending editing) and deletes the editor and the listener; the
    // base deletes the visuals, the interpreter and the hooks.
    ~TextManipulatorMolecule() override;

    // Attaches a selectable text asset (kind 1); anything else (null, other
    // kinds, no flags bits 0 to 6) detaches. The text already attached is
    // only laid out again.
    void SetAsset(Asset* asset);
    // The attached text; null when detached or when it is gone.
    TextAsset* TheAsset() const;
    // The frame around the text's visible part (clamped into the limit box;
    // hidden, with the handles around the whole text, when none of it
    // shows), the handles, then the editor (the tool bar calls it where it
    // updates the frame manipulator, so that both follow a scroll or zoom).
    void Layout();

    // The editor's listener: invoked for every format change the editor
    // reports while set (ownership passes in; empty: none).
    void SetEditorChangedCallback(UUOwned<AFCallback> callback) { fEditorChanged = callback; }
    // "Dispatch Style Change": the editor's change command.
    void DispatchStyleChange();

    void HandlePressed(const MMStageEvent& event) override;
    void HandleDragged(const MMStageEvent& event) override;
    void HandleReleased(const MMStageEvent& event) override;

    TSMRichTextProxyMolecule* Editor() const { return fEditor.Get(); }
    bool IsEditing() const { return fEditing; }
    bool IsMovable() const { return fMovable; }
    bool IsStylable() const { return fStylable; }

protected:
    // Shown: the frame and handles (ShowParts); hidden: frame, handles and
    // editor.
    void DoSetVisibility(MMVisual::Visibility visibility) override;
    // The move handles of a movable text, the resize handles of one that is
    // resizable or keeps its aspect.
    bool HandleAllowed(int32_t index) const override;

private:
    // The base's, then movable, removable and stylable.
    void ReadFlags(const Asset& asset) override;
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

    bool fMoveMode = false;
    UUPoint fOpposite{0, 0};
    bool fMovable = false;
    bool fRemovable = false;
    bool fStylable = false;
    bool fEditing = false;
    UUOwned<TSMRichTextProxyMolecule> fEditor;
    UUOwned<AFCallback> fEditorChanged;
};
