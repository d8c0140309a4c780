/*
 * Lays a frame with four handles, or an in-place editor, over one attached text and turns handle
 * drags into new boxes for it. SetAsset passes the editor from one text to the next, saving its
 * content into the old text before loading the new one. A press records the handle and the grab
 * offset, each drag event commits a box computed from them, and the release commits once more and
 * settles the placement. While fGrabbed is zero or more, the frame stands in for the editor.
 */
#include "design/TextManipulator.h"

#include "design/NewObject.h"
#include "engine/MMEnclosure.h"
#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "engine/MMVisual.h"
#include "framework/Edition.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "project/AssetMolecule.h"
#include "project/AssetVisual.h"
#include "project/PaperDefinition.h"
#include "project/TextAsset.h"

#include <algorithm>

namespace {

// The least size of a resized text, each way.
constexpr int32_t kLeastSize = 1;

} // namespace

// --- Construction -----------------------------------------------------------------------------

TextManipulatorMolecule::TextManipulatorMolecule(MMBaseScene* scene, const UUBox& limits)
    : HandleFrameMolecule(scene, limits, kHandles) {
    // The editor is the scene's molecule but never the scene's to delete.
    fEditor.Set(NewObject<TSMRichTextProxyMolecule>(scene, UUBox(0, 0, 1, 1), true));
    if (fEditor.IsSet()) {
        fEditor->SetOwnedByScene(0);
        fEditor->SetVisibility(MMVisual::kHidden);
        fEditor->SetChangeCommand(MakeClassCommand("Dispatch Style Change", Stage(), this,
                                                   &TextManipulatorMolecule::DispatchStyleChange));
    }
}

// SetAsset(nullptr) comes first because it saves the typed text, which needs the editor alive. The
// listener goes before the editor, so a late style change finds nothing to invoke.
TextManipulatorMolecule::~TextManipulatorMolecule() {
    SetAsset(nullptr);
    fEditorChanged.Reset();
    if (fEditor.IsSet()) fEditor->SetOwnedByScene(1);
    fEditor.Reset();
}

void TextManipulatorMolecule::DispatchStyleChange() {
    if (fEditorChanged.IsSet()) fEditorChanged->Invoke();
}

// --- Attaching --------------------------------------------------------------------------------

TextAsset* TextManipulatorMolecule::TheAsset() const {
    AssetMolecule* molecule = Attached();
    return molecule != nullptr ? dynamic_cast<TextAsset*>(molecule->TheAsset()) : nullptr;
}

void TextManipulatorMolecule::SetAsset(Asset* asset) {
    TextAsset* text = TheAsset();
    // The text already attached is not loaded again, so what the user has typed is not overwritten
    // by the asset's older content.
    if (asset != nullptr && text != nullptr && text == asset) {
        Layout();
        return;
    }
    if (asset == nullptr && fMolecule == 0) return;

    // Must run before Detach, because EndEditing reaches the text through Attached(). Clearing the
    // proxy keeps the old text from referring to an editor that may soon serve another one.
    if (text != nullptr && fStylable) {
        EndEditing();
        if (AssetVisual* visual = Attached()->Visual()) visual->InvalidateDrawing();
        text->SetRichTextProxy(nullptr);
    }
    Detach();
    fEditing = false;

    auto* newText = dynamic_cast<TextAsset*>(asset);
    // A null asset casts to null, so the first test keeps Kind() from being called through a null
    // pointer.
    if (newText == nullptr || asset->Kind() != kAssetKindText || !Attach(*asset)) return;
    Layout();
    if (fStylable && fEditor.IsSet()) {
        newText->LayOutInProxy(fEditor.Get());
        BeginEditing();
        newText->SetRichTextProxy(fEditor.Get());
    }
    SetVisibility(MMVisual::kShown);
}

void TextManipulatorMolecule::ReadFlags(const Asset& asset) {
    HandleFrameMolecule::ReadFlags(asset);
    const AssetFlags flags = asset.Flags();
    fMovable = flags.IsMovable();
    fRemovable = flags.IsRemovable();
    fStylable = flags.IsStylable();
}

void TextManipulatorMolecule::BeginEditing() {
    TextAsset* text = TheAsset();
    if (text == nullptr || !fEditor.IsSet()) return;
    text->LoadIntoEditor(fEditor.Get());
    PlaceEditor();
    // Cleared after the load, so that loading and placing do not count as the user's edits.
    fEditor->SetModified(false);
    fEditing = true;
}

// Saves whenever there is a text and an editor, without asking fEditing: a handle press clears
// that flag, yet the editor shows again after the release and can be typed in.
void TextManipulatorMolecule::EndEditing() {
    TextAsset* text = TheAsset();
    if (text == nullptr || !fEditor.IsSet()) return;
    text->SaveFromEditor(fEditor.Get());
    fEditor->SetModified(false);
    fEditing = false;
}

// --- Showing and hiding -----------------------------------------------------------------------

void TextManipulatorMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    MMMolecule::DoSetVisibility(visibility);
    if (visibility == MMVisual::kShown) {
        ShowParts();
        return;
    }
    HideParts();
    if (fEditor.IsSet()) fEditor->SetVisibility(MMVisual::kHidden);
}

void TextManipulatorMolecule::ShowParts() {
    if (IsHidden() || Attached() == nullptr) return;
    ShowFrame(fFrameWanted);
    ShowHandles();
    // Below zero means that no handle is held. HandleReleased therefore lets go of the handle
    // before it calls ShowParts, or the editor would stay hidden.
    if (fStylable && fGrabbed < 0) {
        ShowFrame(false);
        if (fEditor.IsSet()) fEditor->SetVisibility(MMVisual::kShown);
    }
}

bool TextManipulatorMolecule::HandleAllowed(int32_t index) const {
    return Moves(index) ? fMovable : (fResizable || fKeepAspect);
}

// --- Layout -----------------------------------------------------------------------------------

void TextManipulatorMolecule::Layout() {
    if (Attached() == nullptr) return;
    // The frame shows unless the editor stands in for it.
    LayOutFrame(!(fStylable && fGrabbed < 0));
    PlaceEditor();
}

void TextManipulatorMolecule::PlaceEditor() {
    AssetMolecule* molecule = Attached();
    if (molecule == nullptr || !fEditor.IsSet()) return;
    const UUBox visible = molecule->EnclosureBox();
    fEditor->SetBoxes(StageToLocal(molecule->StageBox()),
                      visible.IsNotEmpty() ? StageToLocal(visible) : UUBox::UUBoxBaseZero());
}

// --- Handles ----------------------------------------------------------------------------------

void TextManipulatorMolecule::FindGrabbedHandle(const UUPoint& point) {
    AssetMolecule* molecule = Attached();
    const UUBox box = molecule != nullptr ? StageToLocal(molecule->StageBox()) : UUBox::UUBoxBaseZero();
    fGrabbed = HitHandle(point, {kTopRight, kBottomRight, kBottomLeft, kTopLeft});
    fMoveMode = Moves(fGrabbed);
    // A resize keeps the corner across from the grabbed one.
    if (fGrabbed == kBottomRight) fOpposite = CornerOf(box, kTopLeft);
    if (fGrabbed == kTopLeft) fOpposite = CornerOf(box, kBottomRight);
    // Keeps the corner from jumping to the mouse. With the corner at (100, 50) and a press at
    // (103, 52) the offset is (3, 2), so a later mouse at (110, 60) puts the corner at (107, 58).
    fGrabOffset = point - CornerOf(box, fGrabbed);
}

void TextManipulatorMolecule::HandlePressed(const MMStageEvent& event) {
    AssetMolecule* molecule = Attached();
    if (molecule == nullptr) return;
    RunUndoHook();
    FindGrabbedHandle(EventPoint(event));
    fStartBox = molecule->StageBox();
    ShowGrabbedHandleOnly();

    if (fStylable) {
        // The typed text must be back in the asset before the drag, since each Commit reflows the
        // asset and not the editor.
        EndEditing();
        if (AssetVisual* visual = molecule->Visual()) visual->InvalidateDrawing();
        UUBox editorArea = fEditor.IsSet() ? fEditor->EditBox() : UUBox::UUBoxBaseZero();
        if (fEditor.IsSet()) fEditor->SetVisibility(MMVisual::kHidden);
        ShowFrame(fFrameWanted);
        editorArea.Inflate(kEditorMargin);
        if (MMEnclosure* enclosure = Enclosure()) enclosure->InvalidateBox(editorArea);
    }
    // Edition Korvad's frame loops no sound while a handle is dragged.
    if (CurrentEditionKind() != EditionKind::kKorvad) StartDragLoop();
}

UUBox TextManipulatorMolecule::ResizedBox(const MMStageEvent& event) const {
    AssetMolecule* molecule = Attached();
    const UUPoint p = EventPoint(event) - fGrabOffset;
    using Traits = UUDefaultGeometryTraits;
    if (fMoveMode) {
        // The box keeps its size; the grabbed corner follows the mouse.
        UUBox box = molecule != nullptr ? StageToLocal(molecule->StageBox()) : UUBox::UUBoxBaseZero();
        // The previous event's Commit has already moved the molecule's box, so only the distance
        // still missing is added.
        box += p - CornerOf(box, fGrabbed);
        return box;
    }
    // The grabbed corner at p, the opposite one fixed.
    UUDelta size = fGrabbed == kBottomRight ? p - fOpposite : fOpposite - p;
    if (molecule != nullptr) size = molecule->ClampHalfSize(size);
    // Dragging past the fixed corner gives a negative size, which is raised to 1 so that the box
    // never turns inside out. With top-left grabbed, fOpposite (60, 40) and p (70, 20), the size
    // (-10, 20) becomes (1, 20), if ClampHalfSize leaves it alone, and the box (59, 20, 60, 40).
    size = UUDelta(std::max(size.fDx, kLeastSize), std::max(size.fDy, kLeastSize));
    const UUPoint topLeft =
        fGrabbed == kBottomRight
            ? fOpposite
            : UUPoint(Traits::Saturate(int64_t{fOpposite.fX} - size.fDx), Traits::Saturate(int64_t{fOpposite.fY} - size.fDy));
    UUBox box(topLeft.fX, topLeft.fY, Traits::Saturate(int64_t{topLeft.fX} + size.fDx),
              Traits::Saturate(int64_t{topLeft.fY} + size.fDy));
    if (fKeepAspect) FitBoxToAspect(box, fAspectSize);
    return box;
}

void TextManipulatorMolecule::Commit(const UUBox& localBox) {
    AssetMolecule* molecule = Attached();
    TextAsset* text = TheAsset();
    if (molecule == nullptr || text == nullptr) return;
    // The box is set first because Layout reads it back through StageBox to place the frame and
    // editor.
    molecule->SetVisualBox(LocalToStage(localBox));
    if (AssetVisual* visual = molecule->Visual()) visual->InvalidateDrawing();
    text->Reflow();
    Layout();
}

void TextManipulatorMolecule::HandleDragged(const MMStageEvent& event) {
    if (fGrabbed < 0 || Attached() == nullptr) return;
    Commit(ResizedBox(event));
}

void TextManipulatorMolecule::HandleReleased(const MMStageEvent& event) {
    // Makes the same edition test as HandlePressed and comes before the early returns, so a
    // started loop stops even when the text has gone.
    if (CurrentEditionKind() != EditionKind::kKorvad) StopDragLoop();
    AssetMolecule* molecule = Attached();
    if (molecule != nullptr && fGrabbed >= 0) Commit(ResizedBox(event));
    const int32_t grabbed = LetGoOfHandle();
    if (molecule == nullptr || grabbed < 0) return;
    ShowParts();

    if (molecule->TheAsset() == nullptr) return;
    if (SettlePlacement(*molecule, fRemovable) == Settled::kRefused) {
        if (TextAsset* text = TheAsset()) text->Reflow();
        Layout();
    }
}
