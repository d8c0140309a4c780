/*
 * Draws a frame with four corner handles around the selected asset and turns handle drags into
 * resizes about its centre; it also hides and restores a tool palette under a page. SetAsset
 * attaches by molecule serial, lays out, then shows. The shared interpreter sends a press, drags
 * and a release to the virtual handlers: the press records start box, centre and grab offset,
 * which the later events depend on. The release settles the placement as kept, deleted or put
 * back. Asset boxes are in stage coordinates while frame, handles and mouse points are local, so
 * boxes are converted on the way in and out.
 */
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
#include "framework/Edition.h"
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

// Widened to 64 bits first, because the absolute value of -2147483648 does not fit in int32_t; the
// result is then saturated.
int32_t Absolute(int32_t value) { return UUDefaultGeometryTraits::Saturate(std::llabs(int64_t{value})); }

} // namespace

// --- HandleFrameMolecule: construction ---------------------------------------------------------

HandleFrameMolecule::HandleFrameMolecule(MMBaseScene* scene, const UUBox& limits, const HandleLooks& looks)
    : MMMolecule(scene), fLimits(limits) {
    // The box is empty and the handles start at (0, 0); LayOutFrame gives them their real places
    // once an asset is attached.
    fFrame.Set(NewObject<FrameVisual>(UUBox::UUBoxBaseZero(), MMColor::MMColorFromRGB(0, 0, 0), kFrameLayer));
    if (fFrame.IsSet()) {
        fFrame->SetHitMode(FrameVisual::kNeverHit);
        fFrame->ResetHitShape();
    }
    for (size_t i = 0; i < looks.size(); ++i) {
        const HandleLook& look = looks[i];
        // The corner is kept apart from the index, so a subclass may list its looks in any corner
        // order.
        fCorners[i] = look.fCorner;
        fHandles[i].Set(NewObject<MMPictureButtonVisual>(MMPictureHandle::MMPictureHandleFromID(look.fNormal),
                                                         MMPictureHandle::MMPictureHandleFromID(look.fHighlighted),
                                                         UUPoint(0, 0), look.fLayer));
    }
    fInterpreter.Set(NewObject<DragInterpreter>(Stage(), nullptr));
    if (fInterpreter.IsSet()) {
        // The members are virtual: the callbacks reach the subclass's.
        using Callback = MouseEventClassCallback<HandleFrameMolecule>;
        const auto own = [this](void (HandleFrameMolecule::*member)(const MMStageEvent&)) {
            return UUOwned<MouseEventCallback>(NewObject<Callback>(this, member));
        };
        fInterpreter->SetPressCallback(own(&HandleFrameMolecule::HandlePressed));
        fInterpreter->SetDragCallback(own(&HandleFrameMolecule::HandleDragged));
        fInterpreter->SetReleaseCallback(own(&HandleFrameMolecule::HandleReleased));
    }
    // Hidden before they go on the stage, so nothing flashes.
    SetVisibility(MMVisual::kHidden);
    // The parts are hidden by hand because a virtual call made during construction cannot reach
    // the subclass's DoSetVisibility, which would otherwise do it.
    ShowFrame(false);
    HideHandles();
    MMEnclosure* enclosure = Enclosure();
    if (enclosure != nullptr && fFrame.IsSet()) enclosure->AddVisual(fFrame.Get());
    for (auto& handle : fHandles) {
        if (!handle.IsSet()) continue;
        handle->SetMouseInterpreter(fInterpreter.Get());
        if (enclosure != nullptr) enclosure->AddVisual(handle.Get());
    }
}

// The order matters: the mouse is released and each handle loses its pointer to the interpreter
// before the interpreter is deleted, and each visual leaves its enclosure before it is deleted
// itself.
HandleFrameMolecule::~HandleFrameMolecule() {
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

MMPictureButtonVisual* HandleFrameMolecule::HandleVisual(int32_t index) const {
    // Also covers fGrabbed at -1, so callers may pass it unchecked and test the result for null.
    if (index < 0 || index >= kHandleCount) return nullptr;
    return fHandles[static_cast<size_t>(index)].Get();
}

// --- HandleFrameMolecule: attaching -----------------------------------------------------------

AssetMolecule* HandleFrameMolecule::Attached() const {
    return fMolecule != 0 ? AssetMolecule::FindLiving(fMolecule) : nullptr;
}

void HandleFrameMolecule::Detach() {
    // A molecule that went meanwhile (its asset deleted, its pane no longer
    // shown) is only forgotten.
    AssetMolecule* current = Attached();
    SetVisibility(MMVisual::kHidden);
    if (current != nullptr) current->SetSelected(false);
    fMolecule = 0;
    // With no handle grabbed, a drag or release that still arrives after this changes no asset.
    fGrabbed = -1;
}

// On refusal the earlier serial stays in place, so SetAsset detaches first. Nothing is laid out or
// shown here; the caller does that after success.
bool HandleFrameMolecule::Attach(Asset& asset) {
    AssetMolecule* molecule = asset.Molecule();
    if (molecule == nullptr || molecule->TheAsset() != &asset || !asset.Flags().IsSelectable()) return false;
    fMolecule = molecule->Serial();
    molecule->SetSelected(true);
    ReadFlags(asset);
    return true;
}

void HandleFrameMolecule::ReadFlags(const Asset& asset) {
    fKeepAspect = asset.Flags().KeepsAspect();
    fResizable = asset.Flags().IsResizable();
    // Read on attaching and on Update, not at each drag step, so every step of a drag fits to the
    // same proportions and rounding does not build up.
    fAspectSize = asset.Location().Size();
}

// --- HandleFrameMolecule: showing and layout --------------------------------------------------

void HandleFrameMolecule::ShowFrame(bool shown) {
    if (fFrame.IsSet()) fFrame->SetVisibility(shown ? MMVisual::kShown : MMVisual::kHidden);
}

void HandleFrameMolecule::ShowHandles() {
    // Handles stay hidden without a living molecule, even if the frame molecule itself has not
    // been detached yet.
    if (IsHidden() || Attached() == nullptr) return;
    for (int32_t i = 0; i < kHandleCount; ++i) {
        MMPictureButtonVisual* handle = HandleVisual(i);
        if (handle != nullptr && HandleAllowed(i)) handle->Show();
    }
}

void HandleFrameMolecule::HideHandles() {
    for (auto& handle : fHandles)
        if (handle.IsSet()) handle->Hide();
}

// The mouse is let go first, so a drag does not go on with handles that are no longer shown.
void HandleFrameMolecule::HideParts() {
    if (fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
    ShowFrame(false);
    HideHandles();
}

UUBox HandleFrameMolecule::StageToLocal(UUBox box) const {
    if (MMEnclosure* enclosure = Enclosure()) enclosure->BoxToLocal(box);
    return box;
}

UUBox HandleFrameMolecule::LocalToStage(UUBox box) const {
    if (MMEnclosure* enclosure = Enclosure()) enclosure->BoxToStage(box);
    return box;
}

UUPoint HandleFrameMolecule::EventPoint(const MMStageEvent& event) {
    return UUPoint::UUPointBaseFromPOINT(event.fPoint);
}

// Each axis keeps at least one unit even when the box lies wholly outside. With limits 0 to 100, a
// span of -20 to -5 becomes 0 to 1, and 120 to 140 becomes 99 to 100.
void HandleFrameMolecule::ClampToLimits(UUBox& box) const {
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

namespace {

bool IsLeft(HandleFrameMolecule::FrameCorner corner) {
    return corner == HandleFrameMolecule::FrameCorner::kTopLeft ||
           corner == HandleFrameMolecule::FrameCorner::kBottomLeft;
}

bool IsTop(HandleFrameMolecule::FrameCorner corner) {
    return corner == HandleFrameMolecule::FrameCorner::kTopLeft ||
           corner == HandleFrameMolecule::FrameCorner::kTopRight;
}

} // namespace

HandleFrameMolecule::FrameCorner HandleFrameMolecule::CornerKind(int32_t handle) const {
    return handle >= 0 && handle < kHandleCount ? fCorners[static_cast<size_t>(handle)] : FrameCorner::kTopLeft;
}

// Gives the exact corner of the box passed in, without the inset that LayOutFrame applies for
// drawing.
UUPoint HandleFrameMolecule::CornerOf(const UUBox& box, int32_t handle) const {
    const FrameCorner corner = CornerKind(handle);
    return UUPoint(IsLeft(corner) ? box.fLeft : box.fRight, IsTop(corner) ? box.fTop : box.fBottom);
}

// Uses the visible part of the asset when there is one, else the whole asset box, which is not
// clamped. fFrameWanted is stored for DoSetVisibility, so this must run before the molecule is
// shown.
void HandleFrameMolecule::LayOutFrame(bool frameShows) {
    AssetMolecule* molecule = Attached();
    if (molecule == nullptr) return;
    UUBox box = molecule->EnclosureBox();
    fFrameWanted = box.IsNotEmpty();
    if (fFrameWanted) {
        box = StageToLocal(box);
        ClampToLimits(box);
        if (fFrame.IsSet()) fFrame->SetBox(box);
    } else {
        box = StageToLocal(molecule->StageBox());
    }
    // While the molecule is hidden, a layout may turn the frame off but not on; showing it is left
    // to DoSetVisibility.
    if (!IsHidden()) {
        ShowFrame(fFrameWanted && frameShows);
    } else if (!fFrameWanted) {
        ShowFrame(false);
    }
    // Each handle sits diagonally outside its corner of the inset box.
    box.Shrink(kHandleInset);
    for (int32_t i = 0; i < kHandleCount; ++i) {
        MMPictureButtonVisual* handle = HandleVisual(i);
        if (handle == nullptr) continue;
        const UUDelta size = handle->Bounds().Size();
        // Which side comes from the handle's corner, not from comparing
        // coordinates: an inset box of no width has left == right.
        const UUPoint corner = CornerOf(box, i);
        const bool left = IsLeft(CornerKind(i));
        const bool top = IsTop(CornerKind(i));
        // Position is the handle's top-left point, so left and top handles step back by their own
        // size while right and bottom ones start at the corner.
        handle->SetPosition(UUPoint(left ? corner.fX - size.fDx : corner.fX, top ? corner.fY - size.fDy : corner.fY));
    }
}

// --- HandleFrameMolecule: dragging a handle ---------------------------------------------------

int32_t HandleFrameMolecule::HitHandle(const UUPoint& point, const std::array<int32_t, kHandleCount>& order) const {
    // Handles can overlap on a small asset; the order passed in then decides which one is grabbed.
    for (size_t i = 0; i + 1 < order.size(); ++i) {
        MMPictureButtonVisual* handle = HandleVisual(order[i]);
        if (handle != nullptr && handle->IsShown() && handle->HitTest(point.fX, point.fY)) return order[i];
    }
    // The press lies on one of the handles: the last needs no test.
    return order.back();
}

void HandleFrameMolecule::RunUndoHook() {
    if (fUndoHook.IsSet()) fUndoHook->Invoke();
}

void HandleFrameMolecule::ShowGrabbedHandleOnly() {
    MMPictureButtonVisual* grabbed = HandleVisual(fGrabbed);
    if (grabbed != nullptr) grabbed->Highlight();
    // All four are hidden before the grabbed one is shown again; the other way round it would
    // vanish too.
    HideHandles();
    if (grabbed != nullptr) grabbed->Show();
    MMStageCursors* cursors = Stage() != nullptr ? Stage()->CursorState() : nullptr;
    if (fInterpreter.IsSet() && cursors != nullptr) fInterpreter->SetCursor(cursors->NoCursor());
}

// The index is saved before fGrabbed is cleared, as the caller still needs to know whether a drag
// was under way.
int32_t HandleFrameMolecule::LetGoOfHandle() {
    const int32_t grabbed = fGrabbed;
    fGrabbed = -1;
    if (MMPictureButtonVisual* handle = HandleVisual(grabbed)) handle->Unhighlight();
    MMStageCursors* cursors = Stage() != nullptr ? Stage()->CursorState() : nullptr;
    if (fInterpreter.IsSet() && cursors != nullptr) fInterpreter->SetCursor(cursors->ArrowCursor());
    return grabbed;
}

void HandleFrameMolecule::StartDragLoop() {
    if (fSoundHook.IsSet()) fSoundHook->StartLoopSound(EditionSoundID(kDragLoopSound));
}

void HandleFrameMolecule::StopDragLoop() {
    if (fSoundHook.IsSet()) fSoundHook->StopLoopSound();
}

// Expects the new box to be set on the molecule already and fStartBox to hold the box from the
// press.
HandleFrameMolecule::Settled HandleFrameMolecule::SettlePlacement(AssetMolecule& molecule, bool removable) {
    if (molecule.PlacementTest()) {
        // The command is only posted, so the asset is still attached when this returns kKept.
        if (!molecule.EnclosureBox().IsNotEmpty() && fDeselectCommand.IsSet()) fDeselectCommand->Post();
        return Settled::kKept;
    }
    if (removable) {
        if (fSoundHook.IsSet()) fSoundHook->PlayEffect(EditionSoundID(kRefusedSound));
        MMStage* stage = Stage();
        // Ordered 10 below the scheduler's current value, for example 490 when that is 500;
        // without a stage the value is -1.
        molecule.PostDelete(stage != nullptr ? stage->Scheduler().CurrentValue() - kRunNextDistance : -1);
        return Settled::kDeleted;
    }
    // fStartBox was stored in stage coordinates, so it goes back without conversion.
    molecule.SetVisualBox(fStartBox);
    return Settled::kRefused;
}

// --- ManipulatorMolecule ----------------------------------------------------------------------

ManipulatorMolecule::ManipulatorMolecule(MMBaseScene* scene, const UUBox& limits)
    : HandleFrameMolecule(scene, limits, kHandlePictures) {}

// Detaching here, not in the base destructor, lets the virtual hide call still reach this class's
// DoSetVisibility and HideParts.
ManipulatorMolecule::~ManipulatorMolecule() { SetAsset(nullptr); }

Asset* ManipulatorMolecule::TheAsset() const {
    AssetMolecule* molecule = Attached();
    return molecule != nullptr ? molecule->TheAsset() : nullptr;
}

void ManipulatorMolecule::SetAsset(Asset* asset) {
    AssetMolecule* current = Attached();
    // Choosing the same asset again skips Detach, so the molecule is not deselected and selected
    // again.
    if (asset != nullptr && current != nullptr && current->TheAsset() == asset) {
        Update();
        return;
    }
    // A molecule that went meanwhile still counts as attached here, so
    // that the frame goes.
    if (asset == nullptr && fMolecule == 0) return;
    Detach();
    // The old asset is already detached here, so a text asset or a refused one leaves nothing
    // selected.
    if (asset == nullptr || asset->Kind() == kAssetKindText || !Attach(*asset)) return;
    // Layout comes before showing because DoSetVisibility reads the fFrameWanted that it sets.
    Layout();
    SetVisibility(MMVisual::kShown);
}

void ManipulatorMolecule::Update() {
    AssetMolecule* molecule = Attached();
    if (molecule == nullptr || molecule->TheAsset() == nullptr) return;
    ReadFlags(*molecule->TheAsset());
    Layout();
}

void ManipulatorMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    // The base goes first, since ShowHandles does nothing while IsHidden() is true.
    MMMolecule::DoSetVisibility(visibility);
    if (visibility == MMVisual::kShown) {
        ShowFrame(fFrameWanted);
        ShowHandles();
    } else {
        HideParts();
    }
}

void ManipulatorMolecule::HandlePressed(const MMStageEvent& event) {
    AssetMolecule* molecule = Attached();
    if (molecule == nullptr) return;
    // Runs before any box changes, so the hook sees the asset as it was before the drag.
    RunUndoHook();
    // Handles 4, 3, 2 tested, else handle 1.
    const UUPoint point = EventPoint(event);
    fGrabbed = HitHandle(point, {kBottomRight, kBottomLeft, kTopRight, kTopLeft});
    const UUBox local = StageToLocal(molecule->StageBox());
    // Measured to the corner of the whole asset, not of the clamped frame, so the first drag step
    // does not jump. If the asset's right edge is at 300 but its handle is pressed at 202, the
    // offset is -98, and moving to 212 puts the edge at 310.
    fGrabOffset = point - CornerOf(local, fGrabbed);
    fStartBox = molecule->StageBox();
    // Fixed for the whole drag, so the asset grows about one point and does not drift.
    fCentre = local.Center();
    ShowGrabbedHandleOnly();
    StartDragLoop();
}

// With centre (50, 50), offset (2, 2) and the mouse at (82, 72), the corner is (80, 70), the
// half-size 30 by 20 and the box (20, 30) to (80, 70), before any limits or aspect. The sign of
// the distance is dropped, so dragging past the centre makes the asset grow again.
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
    // Right and bottom are counted from the saturated left and top, in 64 bits, so the sums cannot
    // overflow.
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
    // The loop stops and the handle is let go before the checks below, so sound and pointer
    // recover even if the asset went during the drag.
    StopDragLoop();
    AssetMolecule* molecule = Attached();
    const int32_t grabbed = LetGoOfHandle();
    if (molecule == nullptr || grabbed < 0) return;

    // Computed afresh from the release point; ResizedBox needs the stored offset and centre but
    // not fGrabbed, which is already cleared.
    molecule->SetVisualBox(LocalToStage(ResizedBox(event)));
    ShowHandles();
    Layout();

    Asset* asset = molecule->TheAsset();
    if (asset == nullptr) return;
    // Only a refusal moves the box after the layout above, so only then are frame and handles
    // placed again.
    if (SettlePlacement(*molecule, asset->Flags().IsRemovable()) == Settled::kRefused) Layout();
}

// --- PaletteMolecule --------------------------------------------------------------------------

PaletteMolecule::PaletteMolecule(MMBaseScene* scene, UUOwned<MMChildScene> palette)
    : MMChildWindowMolecule(scene, palette) {}

void PaletteMolecule::SetCoveredByPage(bool covered) {
    if (covered) {
        // The flag is set only if this call does the hiding, so a palette that was already hidden
        // is not opened when the page goes.
        if (!IsHidden()) {
            fCoveredByPage = true;
            SetVisibility(MMVisual::kHidden);
        }
    } else if (fCoveredByPage) {
        fCoveredByPage = false;
        SetVisibility(MMVisual::kShown);
    }
}
