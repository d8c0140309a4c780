/*
 * Shows one pane at a time in a child scene of the design scene. SetPane drives it: the held pane
 * is stopped, the new one stored, and Start sizes the host, reads the view box, derives window and
 * scroll limits from it, and then makes the asset molecules, the page and the overlay. That order
 * counts, since each step reads fields set by the one before. The asset molecules call back
 * through the host methods, which pass requests on to the design scene and do nothing, or answer
 * an empty value, when there is none.
 */
#include "design/PaneSubScene.h"

#include "design/DesignLayout.h"
#include "design/DesignScene.h"
#include "design/NewObject.h"
#include "engine/MMColor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMMolecule.h"
#include "engine/MMScriptFile.h"
#include "engine/MMVisual.h"
#include "project/AIVisual.h"
#include "project/Asset.h"
#include "project/AssetProcessor.h"
#include "project/ContentCatalog.h"
#include "project/ProjectPane.h"

#include <algorithm>

namespace {

// Makes a molecule for every asset it visits.
class MoleculeMaker : public AssetProcessor {
public:
    explicit MoleculeMaker(PaneSubScene& scene) : fScene(scene) {}
    bool Visit(Asset& asset) override {
        (void)fScene.AddAssetMolecule(&asset);
        return true;
    }

private:
    PaneSubScene& fScene;
};

} // namespace

PaneSubScene::PaneSubScene(DesignScene* scene) : DesignSubScene(scene) {
    const MMScriptTable layout(kDesignLayoutTableID);
    const UUPoint topLeft =
        TablePoint(layout, 0, kAreaColumn, UUPoint(kDefaultArea[0], kDefaultArea[1]));
    // The four columns hold edges, not a size: the defaults 240, 100, 760, 492 give an area 520
    // wide and 392 high.
    const UUPoint bottomRight =
        TablePoint(layout, 0, kAreaColumn + 4, UUPoint(kDefaultArea[2], kDefaultArea[3]));
    fArea = UUBox(topLeft.fX, topLeft.fY, bottomRight.fX, bottomRight.fY);
    const UUPoint shift = TablePoint(layout, 0, kShiftColumn, UUPoint(0, 0));
    fShift = UUDelta(shift.fX, shift.fY);
    fAreaSize = UUDelta(fArea.Width(), fArea.Height());
    fWindow = fArea;
    fLocalArea = UUBox(0, 0, fArea.Width(), fArea.Height());
}

PaneSubScene::~PaneSubScene() { Stop(); }

void PaneSubScene::SetPane(ProjectPane* pane) {
    // Stop clears fPane, so the new pane has to be stored after it. Passing the pane already held
    // rebuilds its view.
    if (fPane) Stop();
    fPane = pane;
    if (fPane) Start();
}

MMEnclosureVisual* PaneSubScene::HostVisual() const { return Host() ? Host()->EnclosureVisual() : nullptr; }

MMEnclosure* PaneSubScene::PaneEnclosure() const { return const_cast<PaneSubScene*>(this)->Enclosure(); }

void PaneSubScene::Start() {
    if (MMEnclosureVisual* host = HostVisual()) {
        host->SetBox(fArea);
        if (host->ChildEnclosure()) host->ChildEnclosure()->SetOffset(fArea.TopLeft());
    }
    if (!fPane) return;
    // Set before LayoutPane, because AddAssetMolecule answers null while this is 0 and the pane
    // would come up without assets.
    fStarted = 1;
    LayoutPane();
    BuildBackground();
}

void PaneSubScene::Stop() {
    if (!fStarted) return;
    MMBaseScene::Stop();
    // The overlay belongs to a molecule that goes with the base Stop, so this pointer would dangle
    // and MaskDrawing would read through it.
    fOverlay = nullptr;
    fPane = nullptr;
    fStarted = 0;
}

void PaneSubScene::LayoutPane() {
    fViewBox = fPane->ViewBox();
    LayoutView();
    ComputeScrollLimits();
    // Has to be current before the visit below, as each new asset molecule is given this mapping.
    fViewMapping = fPane->ViewMapping();
    MoleculeMaker maker(*this);
    (void)fPane->VisitBackToFront(maker);
}

void PaneSubScene::LayoutView() {
    const int32_t w = fViewBox.Width();
    const int32_t h = fViewBox.Height();
    const int32_t cx = (fArea.fLeft + fArea.fRight) / 2;
    const int32_t cy = (fArea.fTop + fArea.fBottom) / 2;
    UUBox window = fArea;
    if (w < fArea.Width()) {
        // With the default area the centre is 500, so a pane 300 wide gets a window from 350 to
        // 650. An odd width puts its extra pixel on the right.
        window.fLeft = cx - w / 2;
        window.fRight = window.fLeft + w;
    }
    if (h < fArea.Height()) {
        window.fTop = cy - h / 2;
        window.fBottom = window.fTop + h;
    }
    // The child offset starts from the area's corner, not the window's. A small pane therefore
    // fills its window when its view box is itself centred in the local area: 110 to 410, offset
    // by 240, lands on 350 to 650.
    UUPoint origin = fArea.TopLeft();
    // The horizontal shift follows the height and the vertical one the
    // width, as the layout table's values were made for.
    if (h <= fArea.Height()) {
        window.fLeft += fShift.fDx;
        window.fRight += fShift.fDx;
        origin.fX += fShift.fDx;
    }
    if (w <= fArea.Width()) {
        window.fTop += fShift.fDy;
        window.fBottom += fShift.fDy;
        origin.fY += fShift.fDy;
    }
    fWindow = window;
    if (MMEnclosureVisual* host = HostVisual()) {
        host->SetBox(fWindow);
        if (host->ChildEnclosure()) host->ChildEnclosure()->SetOffset(origin);
    }
}

// Measures how far the view box overhangs the local area on each side, then adds the area's corner
// to get child offsets, the unit ScrollView clamps in. With a local width of 520 and a view box
// from -100 to 620, the overhangs are -100 and 100, and an area left of 240 makes the limits 140
// and 340. An axis without overhang gets the area's edge for both limits.
void PaneSubScene::ComputeScrollLimits() {
    UUBox limits(0, 0, 0, 0);
    if (fViewBox.fLeft < fLocalArea.fLeft) limits.fLeft = fViewBox.fLeft - fLocalArea.fLeft;
    if (fViewBox.fRight > fLocalArea.fRight) limits.fRight = fViewBox.fRight - fLocalArea.fRight;
    if (fViewBox.fTop < fLocalArea.fTop) limits.fTop = fViewBox.fTop - fLocalArea.fTop;
    if (fViewBox.fBottom > fLocalArea.fBottom) limits.fBottom = fViewBox.fBottom - fLocalArea.fBottom;
    limits.fLeft += fArea.fLeft;
    limits.fRight += fArea.fLeft;
    limits.fTop += fArea.fTop;
    limits.fBottom += fArea.fTop;
    fScrollLimits = limits;
}

// Takes absolute child offsets, not steps; the axis that the mode leaves out keeps its present
// offset.
void PaneSubScene::ScrollView(int32_t x, int32_t y, int32_t mode) {
    MMEnclosureVisual* host = HostVisual();
    MMChildEnclosure* child = host ? host->ChildEnclosure() : nullptr;
    if (!child) return;
    const UUDelta offset = child->Offset();
    int32_t ox = offset.fDx;
    int32_t oy = offset.fDy;
    // std::clamp requires its low bound not to exceed the high one, which the inner max
    // guarantees.
    if (mode != kScrollVertical) ox = std::clamp(x, fScrollLimits.fLeft, std::max(fScrollLimits.fLeft, fScrollLimits.fRight));
    if (mode != kScrollHorizontal) oy = std::clamp(y, fScrollLimits.fTop, std::max(fScrollLimits.fTop, fScrollLimits.fBottom));
    // Invalidated before and after the move, so that both the old and the new picture are marked
    // for redrawing.
    host->Invalidate();
    child->SetOffset(UUPoint(ox, oy));
    host->Invalidate();
}

void PaneSubScene::BuildBackground() {
    (void)NewObject<MMVisualMolecule>(
        this, UUOwned<MMVisual>(NewObject<MMSolidBoxVisual>(fViewBox, MMColor::MMColorFromRGB(255, 255, 255),
                                                               kPageLayer)));
    // Stays null on each early return below, which makes MaskDrawing answer null.
    fOverlay = nullptr;
    const int32_t art = fPane->OverlayArt(0);
    if (art == -1) return;
    UUBox box = fViewBox;
    // The art reaches one column and one row past the view box, and its mask is built over the
    // same enlarged box.
    box.fRight += 1;
    box.fBottom += 1;
    auto* overlay = NewObject<AIVisual>(box, art, kOverlayLayer);
    if (!overlay) return;
    auto* molecule = NewObject<MMVisualMolecule>(this, UUOwned<MMVisual>(overlay));
    // The overlay was handed over to the molecule's owner, so without a molecule it must not be
    // touched any more.
    if (!molecule) return;
    overlay->BuildMask(box);
    fOverlay = overlay;
}

AssetMolecule* PaneSubScene::AddAssetMolecule(Asset* asset) {
    // A stopped sub-scene shows no pane: a molecule made now would outlive
    // the next start's.
    if (!asset || !fStarted) return nullptr;
    // Keeps one molecule per asset, so adding an asset twice is harmless to the count.
    if (asset->Molecule()) return asset->Molecule();
    UUOwned<MMCommand> select = MakeSelectCommand(asset);
    return NewObject<AssetMolecule>(*this, fViewMapping, *asset, std::move(select));
}

// --- AssetMoleculeHost ------------------------------------------------------------------------

const MMSurface* PaneSubScene::MaskDrawing() const { return fOverlay ? fOverlay->Cache() : nullptr; }

AssetClassBehaviour PaneSubScene::ClassBehaviour(int32_t classKey) const {
    // Qualified because plain Scene() is this class's own override, which answers the sub-scene
    // rather than the design scene.
    DesignScene* scene = DesignSubScene::Scene();
    const ContentCatalog* catalog = scene ? scene->TheCatalog() : nullptr;
    return BehaviourOfClass(catalog ? catalog->FindAssetClass(classKey) : nullptr);
}

void PaneSubScene::TakeUndoSnapshot() {
    if (DesignScene* scene = DesignSubScene::Scene()) scene->PrepareUndoSnapshot();
}

void PaneSubScene::HideHandles() {
    if (DesignScene* scene = DesignSubScene::Scene()) scene->HideManipulatorHandles();
}

void PaneSubScene::ShowHandles() {
    DesignScene* scene = DesignSubScene::Scene();
    if (!scene) return;
    // Completes what TakeUndoSnapshot prepared; FollowSelection does the same but updates the
    // manipulator instead of showing its handles.
    scene->CommitUndoSnapshot();
    scene->ShowManipulatorHandles();
}

void PaneSubScene::FollowSelection() {
    DesignScene* scene = DesignSubScene::Scene();
    if (!scene) return;
    scene->CommitUndoSnapshot();
    scene->UpdateManipulator();
}

UUOwned<MMCommand> PaneSubScene::MakeSelectCommand(Asset* asset) {
    DesignScene* scene = DesignSubScene::Scene();
    return scene ? scene->MakeSelectAssetCommand(asset) : UUOwned<MMCommand>();
}

void PaneSubScene::SelectNoAsset() {
    if (DesignScene* scene = DesignSubScene::Scene()) scene->SelectAsset(nullptr);
}

void PaneSubScene::PlayEffect(int32_t soundId) {
    if (DesignScene* scene = DesignSubScene::Scene()) scene->PlaySoundEffect(soundId);
}
