#include "design/ManipulatorMolecule.h"

#include "design/NewObject.h"
#include "engine/FrameVisual.h"
#include "engine/MMColor.h"
#include "engine/MMCursor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMScene.h"
#include "engine/MMStage.h"
#include "engine/MMVisual.h"
#include "foundation/MMThreadScheduler.h"
#include "project/Asset.h"
#include "project/AssetMolecule.h"
#include "project/AssetVisual.h"
#include "project/DragInterpreter.h"
#include "project/PaperDefinition.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The ordering value of a command that must run right after what runs now.
constexpr int32_t kRunNextDistance = 10;

// The least half-size of a resized asset.
constexpr int32_t kLeastHalfSize = 1;

int32_t Absolute(int32_t value) { return UUDefaultGeometryTraits::Saturate(std::llabs(int64_t{value})); }

} // namespace

// --- Construction -----------------------------------------------------------------------------

ManipulatorMolecule::ManipulatorMolecule(MMBaseScene* scene, const UUBox& limits)
    : MMMolecule(scene), fLimits(limits) {
    fFrame.Set(NewObject<FrameVisual>(UUBox::UUBoxBaseZero(), MMColor::MMColorFromRGB(0, 0, 0), kFrameLayer));
    if (fFrame.IsSet()) {
        fFrame->SetHitMode(FrameVisual::kNeverHit);
        fFrame->ResetHitShape();
    }
    for (int32_t i = 0; i < kHandleCount; ++i) {
        const HandlePictures& pictures = kHandlePictures[static_cast<size_t>(i)];
        fHandles[static_cast<size_t>(i)].Set(NewObject<MMPictureButtonVisual>(
            MMPictureHandle::MMPictureHandleFromID(pictures.fNormal),
            MMPictureHandle::MMPictureHandleFromID(pictures.fHighlighted), UUPoint(0, 0), kFrameLayer + 1 + i));
    }
    fInterpreter.Set(NewObject<DragInterpreter>(Stage(), nullptr));
    if (fInterpreter.IsSet()) {
        using Callback = MouseEventClassCallback<ManipulatorMolecule>;
        const auto own = [this](void (ManipulatorMolecule::*member)(const MMStageEvent&)) {
            return UUOwned<MouseEventCallback>(NewObject<Callback>(this, member));
        };
        fInterpreter->SetPressCallback(own(&ManipulatorMolecule::HandlePressed));
        fInterpreter->SetDragCallback(own(&ManipulatorMolecule::HandleDragged));
        fInterpreter->SetReleaseCallback(own(&ManipulatorMolecule::HandleReleased));
    }
    // Hidden before they go on the stage, so nothing flashes.
    SetVisibility(MMVisual::kHidden);
    MMEnclosure* enclosure = Enclosure();
    if (enclosure != nullptr && fFrame.IsSet()) enclosure->AddVisual(fFrame.Get());
    for (auto& handle : fHandles) {
        if (!handle.IsSet()) continue;
        handle->SetMouseInterpreter(fInterpreter.Get());
        if (enclosure != nullptr) enclosure->AddVisual(handle.Get());
    }
}

ManipulatorMolecule::~ManipulatorMolecule() {
    SetAsset(nullptr);
    if (fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
    for (auto& handle : fHandles) {
        if (!handle.IsSet()) continue;
        handle->SetMouseInterpreter(nullptr);
        if (MMEnclosure* enclosure = handle->Enclosure()) enclosure->RemoveVisual(handle.Get());
    }
    if (fFrame.IsSet()) {
        if (MMEnclosure* enclosure = fFrame->Enclosure()) enclosure->RemoveVisual(fFrame.Get());
    }
    fInterpreter.Reset();
    for (auto& handle : fHandles) handle.Reset();
    fFrame.Reset();
}

MMPictureButtonVisual* ManipulatorMolecule::Handle(int32_t index) const {
    if (index < 0 || index >= kHandleCount) return nullptr;
    return fHandles[static_cast<size_t>(index)].Get();
}

// --- Attaching --------------------------------------------------------------------------------

AssetMolecule* ManipulatorMolecule::Attached() const {
    return fMolecule != 0 ? AssetMolecule::FindLiving(fMolecule) : nullptr;
}

Asset* ManipulatorMolecule::TheAsset() const {
    AssetMolecule* molecule = Attached();
    return molecule != nullptr ? molecule->TheAsset() : nullptr;
}

void ManipulatorMolecule::SetAsset(Asset* asset) {
    // A molecule that went meanwhile (its asset deleted, its pane no longer
    // shown) still counts as attached here, so that the frame goes.
    const bool wasAttached = fMolecule != 0;
    AssetMolecule* current = Attached();
    if (asset != nullptr && current != nullptr && current->TheAsset() == asset) {
        Update();
        return;
    }
    if (asset == nullptr && !wasAttached) return;

    SetVisibility(MMVisual::kHidden);
    if (current != nullptr) current->SetSelected(false);
    fMolecule = 0;
    fGrabbed = -1;

    AssetMolecule* molecule = asset != nullptr ? asset->Molecule() : nullptr;
    if (molecule == nullptr || molecule->TheAsset() != asset || asset->Kind() == kAssetKindText ||
        !asset->Flags().IsSelectable()) {
        return;
    }
    fMolecule = molecule->Serial();
    molecule->SetSelected(true);
    ReadFlags(*asset);
    Layout();
    SetVisibility(MMVisual::kShown);
}

void ManipulatorMolecule::ReadFlags(const Asset& asset) {
    fKeepAspect = asset.Flags().KeepsAspect();
    fResizable = asset.Flags().IsResizable();
    fAspectSize = asset.Location().Size();
}

void ManipulatorMolecule::Update() {
    AssetMolecule* molecule = Attached();
    if (molecule == nullptr || molecule->TheAsset() == nullptr) return;
    ReadFlags(*molecule->TheAsset());
    Layout();
}

// --- Showing and hiding ------------------------------------------------------------------------

void ManipulatorMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    MMMolecule::DoSetVisibility(visibility);
    if (visibility == MMVisual::kShown) {
        ShowFrame(fFrameWanted);
        ShowHandles();
    } else {
        if (fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
        ShowFrame(false);
        HideHandles();
    }
}

void ManipulatorMolecule::ShowFrame(bool shown) {
    if (fFrame.IsSet()) fFrame->SetVisibility(shown ? MMVisual::kShown : MMVisual::kHidden);
}

void ManipulatorMolecule::ShowHandles() {
    if (!fResizable || IsHidden() || Attached() == nullptr) return;
    for (auto& handle : fHandles)
        if (handle.IsSet()) handle->Show();
}

void ManipulatorMolecule::HideHandles() {
    for (auto& handle : fHandles)
        if (handle.IsSet()) handle->Hide();
}

// --- Layout -----------------------------------------------------------------------------------

UUBox ManipulatorMolecule::StageToLocal(UUBox box) const {
    if (MMEnclosure* enclosure = Enclosure()) enclosure->BoxToLocal(box);
    return box;
}

UUBox ManipulatorMolecule::LocalToStage(UUBox box) const {
    if (MMEnclosure* enclosure = Enclosure()) enclosure->BoxToStage(box);
    return box;
}

UUPoint ManipulatorMolecule::EventPoint(const MMStageEvent& event) const {
    UUPoint point = UUPoint::UUPointBaseFromPOINT(event.fPoint);
    if (MMEnclosure* enclosure = Enclosure()) enclosure->PointToLocal(point);
    return point;
}

void ManipulatorMolecule::ClampToLimits(UUBox& box) const {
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

void ManipulatorMolecule::Layout() {
    AssetMolecule* molecule = Attached();
    if (molecule == nullptr) return;
    UUBox box = molecule->EnclosureBox();
    if (box.IsNotEmpty()) {
        box = StageToLocal(box);
        fFrameWanted = true;
        if (!IsHidden()) ShowFrame(true);
        ClampToLimits(box);
        if (fFrame.IsSet()) fFrame->SetBox(box);
    } else {
        fFrameWanted = false;
        ShowFrame(false);
        box = StageToLocal(molecule->StageBox());
    }
    box.Shrink(kHandleInset);
    for (int32_t i = 0; i < kHandleCount; ++i) {
        MMPictureButtonVisual* handle = Handle(i);
        if (handle == nullptr) continue;
        const UUDelta size = handle->Bounds().Size();
        const bool left = i == kTopLeft || i == kBottomLeft;
        const bool top = i == kTopLeft || i == kTopRight;
        handle->SetPosition(UUPoint(left ? box.fLeft - size.fDx : box.fRight, top ? box.fTop - size.fDy : box.fBottom));
    }
}

// --- Resizing ---------------------------------------------------------------------------------

void ManipulatorMolecule::HandlePressed(const MMStageEvent& event) {
    AssetMolecule* molecule = Attached();
    if (molecule == nullptr) return;
    if (fUndoHook.IsSet()) fUndoHook->Invoke();

    const UUPoint point = EventPoint(event);
    fGrabbed = kTopLeft;
    for (int32_t i = kBottomRight; i > kTopLeft; --i) {
        MMPictureButtonVisual* handle = Handle(i);
        if (handle != nullptr && handle->IsShown() && handle->HitTest(point.fX, point.fY)) {
            fGrabbed = i;
            break;
        }
    }
    const UUBox local = StageToLocal(molecule->StageBox());
    const bool left = fGrabbed == kTopLeft || fGrabbed == kBottomLeft;
    const bool top = fGrabbed == kTopLeft || fGrabbed == kTopRight;
    const UUPoint corner(left ? local.fLeft : local.fRight, top ? local.fTop : local.fBottom);
    if (MMPictureButtonVisual* grabbed = Handle(fGrabbed)) grabbed->Highlight();
    fGrabOffset = point - corner;
    fStartBox = molecule->StageBox();
    fCentre = local.Center();

    HideHandles();
    if (MMPictureButtonVisual* grabbed = Handle(fGrabbed)) grabbed->Show();
    MMStageCursors* cursors = Stage() != nullptr ? Stage()->CursorState() : nullptr;
    if (fInterpreter.IsSet() && cursors != nullptr) fInterpreter->SetCursor(cursors->NoCursor());
    if (fSoundHook.IsSet()) fSoundHook->StartLoopSound(kResizeLoopSound);
}

UUBox ManipulatorMolecule::ResizedBox(const MMStageEvent& event) const {
    AssetMolecule* molecule = Attached();
    const UUPoint corner = EventPoint(event) - fGrabOffset;
    const UUDelta distance = corner - fCentre;
    UUDelta half(Absolute(distance.fDx), Absolute(distance.fDy));
    if (molecule != nullptr) half = molecule->ClampHalfSize(half);
    // A class without a base size would let the asset shrink to nothing,
    // where it could never be caught again.
    half = UUDelta(std::max(half.fDx, kLeastHalfSize), std::max(half.fDy, kLeastHalfSize));
    // Centre - half to centre + half: the same growth on every side.
    using Traits = UUDefaultGeometryTraits;
    const int32_t left = Traits::Saturate(int64_t{fCentre.fX} - half.fDx);
    const int32_t top = Traits::Saturate(int64_t{fCentre.fY} - half.fDy);
    UUBox box(left, top, Traits::Saturate(int64_t{left} + 2 * int64_t{half.fDx}),
              Traits::Saturate(int64_t{top} + 2 * int64_t{half.fDy}));
    if (fKeepAspect) FitBoxToAspect(box, fAspectSize);
    return box;
}

void ManipulatorMolecule::HandleDragged(const MMStageEvent& event) {
    AssetMolecule* molecule = Attached();
    if (molecule == nullptr || fGrabbed < 0) return;
    molecule->ShowBox(LocalToStage(ResizedBox(event)));
    Layout();
}

void ManipulatorMolecule::HandleReleased(const MMStageEvent& event) {
    if (fSoundHook.IsSet()) fSoundHook->StopLoopSound();
    AssetMolecule* molecule = Attached();
    const int32_t grabbed = fGrabbed;
    fGrabbed = -1;
    if (MMPictureButtonVisual* handle = Handle(grabbed)) handle->Unhighlight();
    MMStageCursors* cursors = Stage() != nullptr ? Stage()->CursorState() : nullptr;
    if (fInterpreter.IsSet() && cursors != nullptr) fInterpreter->SetCursor(cursors->ArrowCursor());
    if (molecule == nullptr || grabbed < 0) return;

    molecule->SetVisualBox(LocalToStage(ResizedBox(event)));
    ShowHandles();
    Layout();

    Asset* asset = molecule->TheAsset();
    if (asset == nullptr) return;
    if (molecule->PlacementTest()) {
        if (molecule->EnclosureBox().IsNotEmpty() || !fDeselectCommand.IsSet()) return;
        fDeselectCommand->Post();
    } else if (asset->Flags().IsRemovable()) {
        if (fSoundHook.IsSet()) fSoundHook->PlayEffect(kRefusedSound);
        MMStage* stage = Stage();
        molecule->PostDelete(stage != nullptr ? stage->Scheduler().CurrentValue() - kRunNextDistance : -1);
    } else {
        molecule->SetVisualBox(fStartBox);
        Layout();
    }
}

// --- PaletteMolecule --------------------------------------------------------------------------

PaletteMolecule::PaletteMolecule(MMBaseScene* scene, UUOwned<MMChildScene> palette)
    : MMChildWindowMolecule(scene, palette) {}
