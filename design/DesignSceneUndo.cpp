// The design scene's one-level undo, its zoom toggle and the placing of new
// assets on the current pane.

#include "design/DesignScene.h"

#include "design/NewObject.h"
#include "design/PaneSubScene.h"
#include "design/StampCommand.h"
#include "engine/MMBitmap.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMCursor.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMEnclosure.h"
#include "engine/MMImageDescription.h"
#include "engine/MMMolecule.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/MMSurface.h"
#include "foundation/AFCallback.h"
#include "foundation/UUMemory.h"
#include "framework/AFApplication.h"
#include "framework/Application.h"
#include "framework/MMRichTextProxyMolecule.h"
#include "project/Asset.h"
#include "project/AssetClassInfo.h"
#include "project/AssetMolecule.h"
#include "project/ContentCatalog.h"
#include "project/PaperDefinition.h"
#include "project/ProjectDocument.h"
#include "project/ProjectFile.h"
#include "project/ProjectPane.h"
#include "project/TextAsset.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

struct DesignScene::PlacingState {
    UUOwned<FSGrowableMemory> fSnapshot;
    // The state before a press that has not changed anything yet.
    UUOwned<FSGrowableMemory> fPending;
    // Before the cursor, so that the cursor (which holds a picture of the
    // collection) goes first.
    std::unique_ptr<MMBitmapPictureCollection> fPictures;
    MMMouseVisualMolecule* fDragMolecule = nullptr; // owned by the scene's molecule list
    UUOwned<MMPictureCursor> fDragCursor;
};

void DesignScene::PlacingStateDeleter::operator()(PlacingState* state) const {
    // A scene destroyed without being stopped still holds the drop box in
    // its molecule list: it goes before the cursor it shows.
    if (state && state->fDragMolecule) delete state->fDragMolecule;
    delete state;
}

namespace {

// value x percent / 100, rounded to the nearest.
int32_t PercentOf(int32_t value, int32_t percent) {
    const int64_t product = int64_t{value} * percent;
    const int64_t rounded = product >= 0 ? (product + 50) / 100 : (product - 50) / 100;
    return static_cast<int32_t>(std::clamp<int64_t>(rounded, INT32_MIN, INT32_MAX));
}

// The pane's asset block in a new stream, rewound; empty when it cannot be
// had or written.
UUOwned<FSGrowableMemory> WriteSnapshot(const ProjectPane& pane) {
    UUOwned<FSGrowableMemory> stream(
        NewObject<FSGrowableMemory>(DesignScene::kUndoInitialSize, DesignScene::kUndoGrowth));
    if (!stream.IsSet() || !ProjectFile::WriteAssets(pane, *stream)) return UUOwned<FSGrowableMemory>();
    stream->Seek(0, kUUSeekBegin);
    return stream;
}

// Takes every asset out of the pane, back to front, with its depth.
class AssetTaker : public AssetProcessor {
public:
    bool Visit(Asset& asset) override {
        fAssets.push_back(&asset);
        return true;
    }
    std::vector<Asset*> fAssets;
};

struct TakenAsset {
    std::unique_ptr<Asset> fAsset;
    int32_t fDepth = 0;
};

std::vector<TakenAsset> TakeAllAssets(ProjectPane& pane) {
    AssetTaker taker;
    (void)pane.VisitBackToFront(taker);
    std::vector<TakenAsset> taken;
    for (Asset* asset : taker.fAssets) {
        const int32_t depth = asset->Depth();
        std::unique_ptr<Asset> owner = pane.RemoveAsset(asset);
        if (owner) taken.push_back(TakenAsset{std::move(owner), depth});
    }
    return taken;
}

// The pane's assets become those of the block. A block that cannot be read
// whole leaves the pane with the assets it had, at their depths.
bool ReplaceAssetsKeepingOnFailure(ProjectPane& pane, FSGrowableMemory& block) {
    std::vector<TakenAsset> present = TakeAllAssets(pane);
    if (ProjectFile::ReadAssets(pane, block)) return true;
    (void)TakeAllAssets(pane); // what was read of the damaged block goes
    for (TakenAsset& taken : present) {
        if (Asset* asset = pane.AddAsset(std::move(taken.fAsset))) asset->SetDepth(taken.fDepth);
    }
    return false;
}

// The first restriction of the pane's list for exactly this class; null
// when the pane does not take the class.
const AssetRestriction* OwnRestriction(const ProjectPane& pane, int32_t classKey) {
    const UUGrowableArray<AssetRestriction>* list = pane.Restrictions();
    for (int32_t i = 0; list && i < list->Count(); ++i) {
        if (list->ItemAt(i)->fClassKey == classKey) return list->ItemAt(i);
    }
    return nullptr;
}

int32_t CountOfClass(const ProjectPane& pane, int32_t classKey) {
    AssetCounter counter(classKey);
    (void)pane.VisitBackToFront(counter);
    return counter.Count();
}

Asset* FirstOfClass(const ProjectPane& pane, int32_t classKey) {
    Asset* found = nullptr;
    FindThisClass finder(classKey, &found);
    (void)pane.VisitBackToFront(finder);
    return found;
}

// Takes the asset (with its molecule) out of the pane and deletes it.
void DeleteAsset(ProjectPane& pane, Asset* asset) {
    if (!asset) return;
    delete asset->Molecule();
    (void)pane.RemoveAsset(asset);
}

// A new asset of the class made with the restriction's flags and layer.
std::unique_ptr<Asset> CreateAsset(const AssetClassInfoBase& classInfo, ProjectPane& pane,
                                   const AssetRestriction& restriction, const UUBox& box,
                                   const AssetConstructionInfo& info) {
    return classInfo.CreateAsset(pane, AssetFlags(static_cast<uint32_t>(restriction.fFlags)), box, 0, false, false,
                                 restriction.fLayer, info);
}

// A 32-bit surface of the size with every pixel clear; empty when none.
UUOwned<WinMMOffscreenSurface> ClearSurface(const UUDelta& size) {
    const UUBox box(0, 0, size.fDx, size.fDy);
    UUOwned<WinMMOffscreenSurface> surface = MakeOffscreenSurface(32, box, MMPalette256{});
    if (surface.IsSet()) MMFillAlpha(*surface, box, 255);
    return surface;
}

// Room for the run-time pictures: 3 x (1 + the number of project types
// each paper of the catalog serves, summed over the papers).
int16_t RunTimePictureSlots(const ContentCatalog* catalog) {
    int64_t sum = 0;
    for (int32_t i = 0; catalog && i < catalog->PaperCount(); ++i) {
        if (const PaperDefinition* paper = catalog->PaperAt(i)) sum += paper->ProjectTypeCount();
    }
    return static_cast<int16_t>(std::clamp<int64_t>(3 * (1 + sum), 3, INT16_MAX));
}

} // namespace

DesignScene::PlacingState& DesignScene::Placing() {
    if (!fPlacing) fPlacing.reset(new PlacingState);
    return *fPlacing;
}

// --- undo -------------------------------------------------------------------------------------

void DesignScene::SaveUndoSnapshot() {
    ProjectPane* pane = CurrentPane();
    PlacingState& state = Placing();
    state.fPending.Reset();
    state.fSnapshot.Reset();
    if (!pane) return;
    state.fSnapshot = WriteSnapshot(*pane);
    // The change that follows is made whether or not it can be undone: it
    // counts as unsaved either way, so that closing still asks.
    if (Application* application = Application::Current()) application->MarkUnsaved();
}

void DesignScene::DropUndoSnapshot() {
    if (!fPlacing) return;
    fPlacing->fPending.Reset();
    fPlacing->fSnapshot.Reset();
}

void DesignScene::PrepareUndoSnapshot() {
    ProjectPane* pane = CurrentPane();
    PlacingState& state = Placing();
    state.fPending.Reset();
    if (!pane) return;
    state.fPending = WriteSnapshot(*pane);
    // Without the state before, no later check can see a change: the press
    // counts as one now, as any change without a snapshot does.
    if (!state.fPending.IsSet()) SaveUndoSnapshot();
}

void DesignScene::CommitUndoSnapshot() {
    ProjectPane* pane = CurrentPane();
    if (!fPlacing || !fPlacing->fPending.IsSet() || !pane) return;
    const UUOwned<FSGrowableMemory> present = WriteSnapshot(*pane);
    const FSGrowableMemory& pending = *fPlacing->fPending;
    if (present.IsSet() && present->Size() == pending.Size() &&
        std::equal(pending.Data(), pending.Data() + pending.Size(), present->Data())) {
        return;
    }
    fPlacing->fSnapshot = fPlacing->fPending;
    if (Application* application = Application::Current()) application->MarkUnsaved();
}

FSGrowableMemory* DesignScene::UndoSnapshot() const { return fPlacing ? fPlacing->fSnapshot.Get() : nullptr; }

UUOwned<AFCallback> DesignScene::MakeUndoSnapshotCallback() {
    return UUOwned<AFCallback>(NewObject<AFClassCallback<DesignScene>>(this, &DesignScene::SaveUndoSnapshot));
}

void DesignScene::Undo() {
    // A text being edited undoes its own last edit first.
    Asset* selected = SelectedAsset();
    if (selected && selected->Kind() == kAssetKindText && selected->Flags().IsStylable()) {
        MMRichTextProxyMolecule* proxy = static_cast<TextAsset*>(selected)->RichTextProxy();
        if (proxy && proxy->IsModified()) {
            proxy->Undo();
            return;
        }
    }
    if (fPlacing) fPlacing->fPending.Reset();
    FSGrowableMemory* snapshot = UndoSnapshot();
    ProjectPane* pane = CurrentPane();
    if (!snapshot || !pane) return;
    UUOwned<FSGrowableMemory> present = WriteSnapshot(*pane);
    if (!present.IsSet()) return;

    SelectAsset(nullptr);
    if (fPaneSubScene) fPaneSubScene->SetPane(nullptr);
    snapshot->Seek(0, kUUSeekBegin);
    const bool read = ReplaceAssetsKeepingOnFailure(*pane, *snapshot);
    if (fPaneSubScene) fPaneSubScene->SetPane(pane);
    if (!read) {
        // Kept for another try; the pane is as it was, so nothing counts.
        snapshot->SetError(0);
        snapshot->Seek(0, kUUSeekBegin);
        return;
    }
    fPlacing->fSnapshot = present;

    // One change undone is no change; undoing it again is one change; of
    // several changes, one undone leaves others.
    if (Application* application = Application::Current()) {
        const int32_t count = application->UnsavedCount();
        if (count == 1) application->SetUnsaved(0);
        else if (count == 0) application->SetUnsaved(1);
    }
}

// --- zoom -------------------------------------------------------------------------------------

bool DesignScene::ChangeZoom() {
    ProjectPane* pane = CurrentPane();
    if (!pane || !pane->CanZoom()) return false;
    // The assets are kept in pane units, which no zoom changes: the snapshot
    // outlives showing the pane again (a cleared zoomed pane goes back to
    // its first level and can still be undone).
    UUOwned<FSGrowableMemory> kept;
    if (fPlacing) kept = fPlacing->fSnapshot;
    pane->SetZoom(pane->ToggledZoom());
    ShowPane(fItemIndex, fPaneIndex);
    if (kept.IsSet()) Placing().fSnapshot = kept;
    return true;
}

// --- placing new assets -----------------------------------------------------------------------

void DesignScene::AddAsset(int32_t classKey, const AssetConstructionInfo& info) {
    ProjectPane* pane = CurrentPane();
    if (!pane || !fCatalog) return;
    const AssetRestriction* restriction = OwnRestriction(*pane, classKey);
    if (!restriction) return;
    const int32_t count = CountOfClass(*pane, classKey);
    const AssetClassInfoBase* classInfo = fCatalog->FindAssetClass(classKey);
    if (!classInfo) return;
    if (restriction->fLimit > 1 && count >= restriction->fLimit) {
        PlaySoundEffect(kAssetRefusedSound);
        return;
    }
    SelectAsset(nullptr);

    // The one asset of a class limited to one gives its place to the new.
    Asset* replaced = restriction->fLimit == 1 && count >= 1 ? FirstOfClass(*pane, classKey) : nullptr;
    UUBox box(0, 0, 0, 0);
    if (replaced) box = replaced->Location();
    if (!box.IsNotEmpty()) {
        if (classInfo->LocationMode() == 1) box = pane->InnerBox();
        else if (classInfo->LocationMode() == 2) box = pane->Box();
    }
    if (!box.IsNotEmpty()) {
        // The user places it; the drop takes the snapshot, so a pick that
        // is never dropped changes nothing.
        StartAssetDrag(*classInfo, info);
        return;
    }

    std::unique_ptr<Asset> made = CreateAsset(*classInfo, *pane, *restriction, box, info);
    if (!made) return;
    SaveUndoSnapshot();
    DeleteAsset(*pane, replaced);
    Asset* asset = pane->AddAsset(std::move(made));
    if (fPaneSubScene) (void)fPaneSubScene->AddAssetMolecule(asset);
    SelectAsset(asset);
    PlaySoundEffect(kAssetPlacedSound);
}

void DesignScene::StartAssetDrag(const AssetClassInfoBase& classInfo, const AssetConstructionInfo& info) {
    ProjectPane* pane = CurrentPane();
    MMStage* stage = Stage();
    if (!pane || !stage) return;
    EndAssetDrag();

    const int32_t percent = classInfo.BaseSizePercent();
    const UUBox& paneBox = pane->Box();
    const int32_t side = std::max(0, std::min(PercentOf(paneBox.Width(), percent), PercentOf(paneBox.Height(), percent)));
    const UUDelta mapped = pane->ViewMapping().MapDelta(UUDelta(side, side));
    const UUDelta view(std::abs(mapped.fDx), std::abs(mapped.fDy));

    // The preview drawn at twice the size and halved, for smooth edges.
    PlacingState& state = Placing();
    MMPictureHandle picture;
    UUOwned<WinMMOffscreenSurface> large = ClearSurface(UUDelta(2 * view.fDx, 2 * view.fDy));
    UUOwned<WinMMOffscreenSurface> small = ClearSurface(view);
    if (large.IsSet() && small.IsSet()) {
        classInfo.DrawPreview(*large, UUBox(0, 0, 2 * view.fDx, 2 * view.fDy), info);
        MMHalveWithAlpha(*small, *large);
        MMBitmap bitmap;
        // A number of the run-time range, which no picture file can hold.
        const int32_t number = state.fPictures ? -1 : MMFreeRunTimePictureNumber();
        if (number != -1) {
            state.fPictures = std::make_unique<MMBitmapPictureCollection>(RunTimePictureSlots(fCatalog.get()),
                                                                          static_cast<int16_t>(number));
        }
        // The clear pixels around the preview let the page show through.
        if (state.fPictures && small->GetBitmap(bitmap)) {
            bitmap.fTransferMode = kMMTransferBlend;
            picture = state.fPictures->StoreBitmapInFreeSlot(bitmap, nullptr);
        }
    }

    UUOwned<MMCommand> stamp(NewObject<StampCommand>(stage, classInfo.ClassKey(), info, side, side, this));
    // Without a picture the arrow carries the asset.
    if (picture.IsSet()) {
        state.fDragCursor.Set(
            NewObject<MMPictureCursor>(stage, picture, UUDelta(-(view.fDx / 2), -(view.fDy / 2)), kDragCursorLayer));
    }
    UUOwned<MMStandardMouseInterpreter> interpreter(
        NewObject<MMSingleEventInterpreter>(stage, std::move(stamp), state.fDragCursor.Get()));
    if (!interpreter.IsSet()) {
        state.fDragCursor.Reset();
        return;
    }
    const UUBox& stageBox = stage->Box();
    state.fDragMolecule = NewObject<MMMouseVisualMolecule>(
        this, std::move(interpreter), UUBox(0, 0, stageBox.Width(), stageBox.Height()), kDragBoxLayer);
    if (!state.fDragMolecule) state.fDragCursor.Reset();
}

void DesignScene::EndAssetDrag() {
    if (!fPlacing) return;
    if (MMMouseVisualMolecule* molecule = fPlacing->fDragMolecule) {
        fPlacing->fDragMolecule = nullptr;
        if (molecule->Interpreter()) molecule->Interpreter()->ReleaseMouse();
        delete molecule;
    }
    fPlacing->fDragCursor.Reset();
}

bool DesignScene::IsCarryingAsset() const { return fPlacing && fPlacing->fDragMolecule; }

MMMouseVisualMolecule* DesignScene::DragMolecule() const { return fPlacing ? fPlacing->fDragMolecule : nullptr; }

MMPictureCursor* DesignScene::DragCursor() const { return fPlacing ? fPlacing->fDragCursor.Get() : nullptr; }

void DesignScene::DropAsset(int32_t classKey, const AssetConstructionInfo& info, int32_t width, int32_t height) {
    // A second press queued before the first drop ran finds nothing carried.
    if (!IsCarryingAsset()) return;
    EndAssetDrag();

    ProjectPane* pane = CurrentPane();
    MMStage* stage = Stage();
    if (!pane || !stage || !fCatalog || !fPaneSubScene || !fPaneSubScene->PaneEnclosure()) return;
    const AssetRestriction* restriction = pane->FindRestriction(classKey);
    const AssetClassInfoBase* classInfo = fCatalog->FindAssetClass(classKey);
    if (!restriction || !classInfo) return;

    const plat::Point mouse = stage->LastMouseEventValue().fPoint;
    UUPoint point(mouse.x, mouse.y);
    fPaneSubScene->PaneEnclosure()->PointToLocal(point);
    point = fPaneSubScene->ViewMapping().UnmapPoint(point);
    const UUBox box(point.fX - width / 2, point.fY - height / 2, point.fX - width / 2 + width,
                    point.fY - height / 2 + height);
    if (!box.Intersects(pane->Box())) {
        PlaySoundEffect(kAssetRefusedSound);
        return;
    }

    // The class's limit holds at the drop too (the pane may have changed
    // while the asset was carried).
    Asset* replaced = nullptr;
    if (restriction->fClassKey == classKey) {
        const int32_t count = CountOfClass(*pane, classKey);
        if (restriction->fLimit > 1 && count >= restriction->fLimit) {
            PlaySoundEffect(kAssetRefusedSound);
            return;
        }
        if (restriction->fLimit == 1 && count >= 1) replaced = FirstOfClass(*pane, classKey);
    }

    std::unique_ptr<Asset> made = CreateAsset(*classInfo, *pane, *restriction, box, info);
    if (!made) return;
    // The state before the drop, kept only when the asset stays.
    UUOwned<FSGrowableMemory> before = WriteSnapshot(*pane);
    Asset* asset = pane->AddAsset(std::move(made));
    AssetMolecule* molecule = fPaneSubScene->AddAssetMolecule(asset);
    if (!molecule || !molecule->PlacementTest()) {
        PlaySoundEffect(AssetMolecule::kDropRefusedSound);
        DeleteAsset(*pane, asset);
        return;
    }
    Placing().fPending.Reset();
    Placing().fSnapshot = before;
    if (Application* application = Application::Current()) application->MarkUnsaved();
    if (replaced) {
        SelectAsset(nullptr);
        DeleteAsset(*pane, replaced);
    }
    if (molecule->EnclosureBox().IsNotEmpty()) {
        SelectAsset(asset);
        PlaySoundEffect(kAssetPlacedSound);
    }
}
