#include "design/TextManipulator.h"

#include "design/NewObject.h"
#include "engine/FrameVisual.h"
#include "engine/MMColor.h"
#include "engine/MMCursor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "engine/MMVisual.h"
#include "foundation/MMThreadScheduler.h"
#include "framework/Edition.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "project/AssetMolecule.h"
#include "project/AssetVisual.h"
#include "project/DragInterpreter.h"
#include "project/PaperDefinition.h"
#include "project/TextAsset.h"

#include <algorithm>

namespace {

// The ordering value of a command that must run right after what runs now.
constexpr int32_t kRunNextDistance = 10;
// The least size of a resized text, each way.
constexpr int32_t kLeastSize = 1;

} // namespace

// --- Construction -----------------------------------------------------------------------------

TextManipulatorMolecule::TextManipulatorMolecule(MMBaseScene* scene, const UUBox& limits)
    : MMMolecule(scene), fLimits(limits) {
    fFrame.Set(NewObject<FrameVisual>(UUBox::UUBoxBaseZero(), MMColor::MMColorFromRGB(0, 0, 0), kFrameLayer));
    if (fFrame.IsSet()) {
        fFrame->SetHitMode(FrameVisual::kNeverHit);
        fFrame->ResetHitShape();
    }
    for (int32_t i = 0; i < kHandleCount; ++i) {
        const HandleLook& look = kHandles[static_cast<size_t>(i)];
        fHandles[static_cast<size_t>(i)].Set(NewObject<MMPictureButtonVisual>(
            MMPictureHandle::MMPictureHandleFromID(look.fNormal),
            MMPictureHandle::MMPictureHandleFromID(look.fHighlighted), UUPoint(0, 0), look.fLayer));
    }
    fInterpreter.Set(NewObject<DragInterpreter>(Stage(), nullptr));
    if (fInterpreter.IsSet()) {
        using Callback = MouseEventClassCallback<TextManipulatorMolecule>;
        const auto own = [this](void (TextManipulatorMolecule::*member)(const MMStageEvent&)) {
            return UUOwned<MouseEventCallback>(NewObject<Callback>(this, member));
        };
        fInterpreter->SetPressCallback(own(&TextManipulatorMolecule::HandlePressed));
        fInterpreter->SetDragCallback(own(&TextManipulatorMolecule::HandleDragged));
        fInterpreter->SetReleaseCallback(own(&TextManipulatorMolecule::HandleReleased));
    }
    SetVisibility(MMVisual::kHidden);
    MMEnclosure* enclosure = Enclosure();
    if (enclosure != nullptr && fFrame.IsSet()) enclosure->AddVisual(fFrame.Get());
    for (auto& handle : fHandles) {
        if (!handle.IsSet()) continue;
        handle->Hide();
        handle->SetMouseInterpreter(fInterpreter.Get());
        if (enclosure != nullptr) enclosure->AddVisual(handle.Get());
    }
    if (fFrame.IsSet()) fFrame->Hide();

    // The editor is the scene's molecule but never the scene's to delete.
    fEditor.Set(NewObject<TSMRichTextProxyMolecule>(scene, UUBox(0, 0, 1, 1), true));
    if (fEditor.IsSet()) {
        fEditor->SetOwnedByScene(0);
        fEditor->SetVisibility(MMVisual::kHidden);
        fEditor->SetChangeCommand(MakeClassCommand("Dispatch Style Change", Stage(), this,
                                                   &TextManipulatorMolecule::DispatchStyleChange));
    }
}

TextManipulatorMolecule::~TextManipulatorMolecule() {
    SetAsset(nullptr);
    fEditorChanged.Reset();
    if (fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
    for (auto& handle : fHandles) {
        if (!handle.IsSet()) continue;
        handle->SetMouseInterpreter(nullptr);
        if (MMEnclosure* enclosure = handle->Enclosure()) enclosure->RemoveVisual(handle.Get());
    }
    if (fFrame.IsSet()) {
        if (MMEnclosure* enclosure = fFrame->Enclosure()) enclosure->RemoveVisual(fFrame.Get());
    }
    if (fEditor.IsSet()) fEditor->SetOwnedByScene(1);
    fEditor.Reset();
    fInterpreter.Reset();
    for (auto& handle : fHandles) handle.Reset();
    fFrame.Reset();
}

MMPictureButtonVisual* TextManipulatorMolecule::HandleVisual(int32_t index) const {
    if (index < 0 || index >= kHandleCount) return nullptr;
    return fHandles[static_cast<size_t>(index)].Get();
}

void TextManipulatorMolecule::DispatchStyleChange() {
    if (fEditorChanged.IsSet()) fEditorChanged->Invoke();
}

// --- Attaching --------------------------------------------------------------------------------

AssetMolecule* TextManipulatorMolecule::Attached() const {
    return fMolecule != 0 ? AssetMolecule::FindLiving(fMolecule) : nullptr;
}

TextAsset* TextManipulatorMolecule::TheAsset() const {
    AssetMolecule* molecule = Attached();
    return molecule != nullptr ? dynamic_cast<TextAsset*>(molecule->TheAsset()) : nullptr;
}

void TextManipulatorMolecule::SetAsset(Asset* asset) {
    const bool wasAttached = fMolecule != 0;
    AssetMolecule* current = Attached();
    TextAsset* text = TheAsset();
    if (asset != nullptr && text != nullptr && text == asset) {
        Layout();
        return;
    }
    if (asset == nullptr && !wasAttached) return;

    if (text != nullptr && fStylable) {
        EndEditing();
        if (AssetVisual* visual = current->Visual()) visual->InvalidateDrawing();
        text->SetRichTextProxy(nullptr);
    }
    SetVisibility(MMVisual::kHidden);
    if (current != nullptr) current->SetSelected(false);
    fMolecule = 0;
    fGrabbed = -1;
    fEditing = false;

    AssetMolecule* molecule = asset != nullptr ? asset->Molecule() : nullptr;
    auto* newText = dynamic_cast<TextAsset*>(asset);
    if (molecule == nullptr || newText == nullptr || molecule->TheAsset() != asset ||
        asset->Kind() != kAssetKindText || !asset->Flags().IsSelectable()) {
        return;
    }
    fMolecule = molecule->Serial();
    molecule->SetSelected(true);
    ReadFlags(*asset);
    Layout();
    if (fStylable && fEditor.IsSet()) {
        newText->LayOutInProxy(fEditor.Get());
        BeginEditing();
        newText->SetRichTextProxy(fEditor.Get());
    }
    SetVisibility(MMVisual::kShown);
}

void TextManipulatorMolecule::ReadFlags(const Asset& asset) {
    const AssetFlags flags = asset.Flags();
    fKeepAspect = flags.KeepsAspect();
    fResizable = flags.IsResizable();
    fMovable = flags.IsMovable();
    fRemovable = flags.IsRemovable();
    fStylable = flags.IsStylable();
    fAspectSize = asset.Location().Size();
}

void TextManipulatorMolecule::BeginEditing() {
    TextAsset* text = TheAsset();
    if (text == nullptr || !fEditor.IsSet()) return;
    text->LoadIntoEditor(fEditor.Get());
    PlaceEditor();
    fEditor->SetModified(false);
    fEditing = true;
}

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
    if (fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
    ShowFrame(false);
    HideHandles();
    if (fEditor.IsSet()) fEditor->SetVisibility(MMVisual::kHidden);
}

void TextManipulatorMolecule::ShowFrame(bool shown) {
    if (fFrame.IsSet()) fFrame->SetVisibility(shown ? MMVisual::kShown : MMVisual::kHidden);
}

void TextManipulatorMolecule::ShowParts() {
    if (IsHidden() || Attached() == nullptr) return;
    ShowFrame(fFrameWanted);
    ShowHandles();
    if (fStylable && fGrabbed < 0) {
        ShowFrame(false);
        if (fEditor.IsSet()) fEditor->SetVisibility(MMVisual::kShown);
    }
}

void TextManipulatorMolecule::ShowHandles() {
    if (IsHidden() || Attached() == nullptr) return;
    for (int32_t i = 0; i < kHandleCount; ++i) {
        const bool moves = kHandles[static_cast<size_t>(i)].fMoves;
        if (moves ? fMovable : (fResizable || fKeepAspect)) {
            if (MMPictureButtonVisual* handle = HandleVisual(i)) handle->Show();
        }
    }
}

void TextManipulatorMolecule::HideHandles() {
    for (auto& handle : fHandles)
        if (handle.IsSet()) handle->Hide();
}

// --- Layout -----------------------------------------------------------------------------------

UUBox TextManipulatorMolecule::StageToLocal(UUBox box) const {
    if (MMEnclosure* enclosure = Enclosure()) enclosure->BoxToLocal(box);
    return box;
}

UUBox TextManipulatorMolecule::LocalToStage(UUBox box) const {
    if (MMEnclosure* enclosure = Enclosure()) enclosure->BoxToStage(box);
    return box;
}

void TextManipulatorMolecule::ClampToLimits(UUBox& box) const {
    if (!fLimits.IsNotEmpty()) return;
    const auto clamp = [](int32_t& low, int32_t& high, int32_t lowest, int32_t highest) {
        if (low < lowest) {
            low = lowest;
            if (low >= high) high = low + 1;
        }
        if (high > highest) {
            high = highest;
            if (low >= highest) low = highest - 1;
        }
    };
    clamp(box.fLeft, box.fRight, fLimits.fLeft, fLimits.fRight);
    clamp(box.fTop, box.fBottom, fLimits.fTop, fLimits.fBottom);
}

void TextManipulatorMolecule::Layout() {
    AssetMolecule* molecule = Attached();
    if (molecule == nullptr) return;
    UUBox box = molecule->EnclosureBox();
    if (box.IsNotEmpty()) {
        box = StageToLocal(box);
        fFrameWanted = true;
        ClampToLimits(box);
        if (fFrame.IsSet()) fFrame->SetBox(box);
    } else {
        fFrameWanted = false;
        box = StageToLocal(molecule->StageBox());
    }
    // The frame shows unless the editor stands in for it.
    const bool editorShows = fStylable && fGrabbed < 0;
    if (!IsHidden()) ShowFrame(fFrameWanted && !editorShows);
    box.Shrink(kHandleInset);
    for (int32_t i = 0; i < kHandleCount; ++i) {
        MMPictureButtonVisual* handle = HandleVisual(i);
        if (handle == nullptr) continue;
        const UUDelta size = handle->Bounds().Size();
        const bool left = i == kTopLeft || i == kBottomLeft;
        const bool top = i == kTopLeft || i == kTopRight;
        handle->SetPosition(UUPoint(left ? box.fLeft - size.fDx : box.fRight, top ? box.fTop - size.fDy : box.fBottom));
    }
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
    const auto hit = [&](int32_t index) {
        MMPictureButtonVisual* handle = HandleVisual(index);
        return handle != nullptr && handle->IsShown() && handle->HitTest(point.fX, point.fY);
    };
    UUPoint corner(box.fLeft, box.fTop);
    if (hit(kTopRight)) {
        fGrabbed = kTopRight;
        fMoveMode = true;
        corner = UUPoint(box.fRight, box.fTop);
    } else if (hit(kBottomRight)) {
        fGrabbed = kBottomRight;
        fMoveMode = false;
        corner = UUPoint(box.fRight, box.fBottom);
        fOpposite = UUPoint(box.fLeft, box.fTop);
    } else if (hit(kBottomLeft)) {
        fGrabbed = kBottomLeft;
        fMoveMode = true;
        corner = UUPoint(box.fLeft, box.fBottom);
    } else {
        // The press lies on one of the four: the last one needs no test.
        fGrabbed = kTopLeft;
        fMoveMode = false;
        fOpposite = UUPoint(box.fRight, box.fBottom);
    }
    fGrabOffset = point - corner;
}

void TextManipulatorMolecule::HandlePressed(const MMStageEvent& event) {
    AssetMolecule* molecule = Attached();
    if (molecule == nullptr) return;
    if (fUndoHook.IsSet()) fUndoHook->Invoke();

    // The stage hands the event in the manipulator's enclosure's
    // coordinates.
    FindGrabbedHandle(UUPoint::UUPointBaseFromPOINT(event.fPoint));
    if (MMPictureButtonVisual* grabbed = HandleVisual(fGrabbed)) grabbed->Highlight();
    fStartBox = molecule->StageBox();
    HideHandles();
    if (MMPictureButtonVisual* grabbed = HandleVisual(fGrabbed)) grabbed->Show();
    MMStageCursors* cursors = Stage() != nullptr ? Stage()->CursorState() : nullptr;
    if (fInterpreter.IsSet() && cursors != nullptr) fInterpreter->SetCursor(cursors->NoCursor());

    if (fStylable) {
        EndEditing();
        if (AssetVisual* visual = molecule->Visual()) visual->InvalidateDrawing();
        UUBox editorArea = fEditor.IsSet() ? fEditor->EditBox() : UUBox::UUBoxBaseZero();
        if (fEditor.IsSet()) fEditor->SetVisibility(MMVisual::kHidden);
        ShowFrame(fFrameWanted);
        editorArea.Inflate(kEditorMargin);
        if (MMEnclosure* enclosure = Enclosure()) enclosure->InvalidateBox(editorArea);
    }
    // Edition Korvad's frame loops no sound while a handle is dragged.
    if (fSoundHook.IsSet() && CurrentEditionKind() != EditionKind::kKorvad)
        fSoundHook->StartLoopSound(EditionSoundID(kDragLoopSound));
}

UUBox TextManipulatorMolecule::ResizedBox(const MMStageEvent& event) const {
    AssetMolecule* molecule = Attached();
    const UUPoint p = UUPoint::UUPointBaseFromPOINT(event.fPoint) - fGrabOffset;
    using Traits = UUDefaultGeometryTraits;
    if (fMoveMode) {
        // The box keeps its size; the grabbed corner follows the mouse.
        UUBox box = molecule != nullptr ? StageToLocal(molecule->StageBox()) : UUBox::UUBoxBaseZero();
        const UUPoint corner = fGrabbed == kTopRight ? UUPoint(box.fRight, box.fTop) : UUPoint(box.fLeft, box.fBottom);
        box += p - corner;
        return box;
    }
    // The grabbed corner at p, the opposite one fixed.
    UUDelta size = fGrabbed == kBottomRight ? p - fOpposite : fOpposite - p;
    if (molecule != nullptr) size = molecule->ClampHalfSize(size);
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
    if (fSoundHook.IsSet() && CurrentEditionKind() != EditionKind::kKorvad) fSoundHook->StopLoopSound();
    AssetMolecule* molecule = Attached();
    const int32_t grabbed = fGrabbed;
    if (molecule != nullptr && grabbed >= 0) Commit(ResizedBox(event));
    fGrabbed = -1;
    if (MMPictureButtonVisual* handle = HandleVisual(grabbed)) handle->Unhighlight();
    MMStageCursors* cursors = Stage() != nullptr ? Stage()->CursorState() : nullptr;
    if (fInterpreter.IsSet() && cursors != nullptr) fInterpreter->SetCursor(cursors->ArrowCursor());
    if (molecule == nullptr || grabbed < 0) return;
    ShowParts();

    Asset* asset = molecule->TheAsset();
    if (asset == nullptr) return;
    if (molecule->PlacementTest()) {
        if (molecule->EnclosureBox().IsNotEmpty() || !fDeselectCommand.IsSet()) return;
        fDeselectCommand->Post();
    } else if (fRemovable) {
        if (fSoundHook.IsSet()) fSoundHook->PlayEffect(EditionSoundID(kRefusedSound));
        MMStage* stage = Stage();
        molecule->PostDelete(stage != nullptr ? stage->Scheduler().CurrentValue() - kRunNextDistance : -1);
    } else {
        molecule->SetVisualBox(fStartBox);
        if (TextAsset* text = TheAsset()) text->Reflow();
        Layout();
    }
}
