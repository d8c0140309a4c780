#include "project/AssetVisual.h"

#include "engine/MMBitmap.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMImageDescription.h"
#include "project/Asset.h"
#include "project/AssetMolecule.h"
#include "project/BoxMapping.h"
#include "project/ProjectPane.h"

#include <cstdint>

namespace {

// The transparency byte of a clear pixel.
constexpr uint8_t kClear = 255;

// A 32-bit offscreen surface of the box, every pixel clear; empty when it
// cannot be had.
UUOwned<WinMMOffscreenSurface> MakeClearSurface(const UUBox& box) {
    UUOwned<WinMMOffscreenSurface> surface = MakeOffscreenSurface(32, box, MMPalette256{});
    if (surface.IsSet()) MMFillAlpha(*surface, box, kClear);
    return surface;
}

} // namespace

// --- CacheVisual ----------------------------------------------------------------------------

CacheVisual::CacheVisual(bool supersample, int32_t layer) : CacheVisual(supersample, UUBox(0, 0, 0, 0), layer) {}

CacheVisual::CacheVisual(bool supersample, const UUBox& box, int32_t layer)
    : MMBoxBasedVisual(box, layer), fSupersample(supersample ? 1 : 0) {}

CacheVisual::~CacheVisual() { DropCache(); }

void CacheVisual::SetSupersample(bool supersample) {
    if ((fSupersample != 0) == supersample) return;
    fSupersample = supersample ? 1 : 0;
    InvalidateDrawing();
}

void CacheVisual::InvalidateDrawing() {
    DropCache();
    Invalidate();
}

void CacheVisual::DropCache() {
    if (!fCache.IsSet()) return;
    fCache->ReleaseResources();
    fCache.Reset();
}

WinMMOffscreenSurface* CacheVisual::MakeCache() {
    if (fCache.IsSet()) return fCache.Get();
    const UUBox box = Bounds();
    const UUBox atOrigin(0, 0, box.Width(), box.Height());
    UUOwned<WinMMOffscreenSurface> cache = MakeClearSurface(atOrigin);
    if (!cache.IsSet()) return nullptr;
    if (fSupersample != 0) {
        const UUBox doubled(0, 0, static_cast<int32_t>(2 * int64_t{atOrigin.fRight}),
                            static_cast<int32_t>(2 * int64_t{atOrigin.fBottom}));
        UUOwned<WinMMOffscreenSurface> large = MakeClearSurface(doubled);
        if (large.IsSet()) {
            DrawInto(*large, doubled);
            MMHalveWithAlpha(*cache, *large);
            large->ReleaseResources();
            fCache = cache;
            return fCache.Get();
        }
        // No room for the double size: this visual draws at its own size.
        fSupersample = 0;
    }
    DrawInto(*cache, atOrigin);
    fCache = cache;
    return fCache.Get();
}

void CacheVisual::DrawContent(MMSurface& surface) {
    WinMMOffscreenSurface* cache = MakeCache();
    if (cache == nullptr) {
        DrawInto(surface, Bounds());
        return;
    }
    MMBitmap drawing;
    if (!cache->GetBitmap(drawing)) return;
    drawing.fTransferMode = kMMTransferBlend;
    MMDrawingSurfaceBlitRequest request;
    if (request.SetUpToBox(drawing, surface, Bounds())) request.Execute();
}

// --- AssetVisual ----------------------------------------------------------------------------

AssetVisual::AssetVisual() : CacheVisual(false, 0) {}

AssetVisual::AssetVisual(AssetMolecule& molecule, const BoxMapping& viewMapping, Asset& asset)
    : CacheVisual(true, asset.Depth()), fMolecule(&molecule), fAsset(&asset), fViewMapping(&viewMapping) {
    fAsset->SetVisual(this);
    if (AssetMoleculeHost* host = molecule.Host())
        fHitTestByPixel = host->ClassBehaviour(asset.AssetClass()).fHitTestByPixel != 0 ? 1 : 0;
    const ProjectPane& pane = asset.Pane();
    if (asset.Kind() == kAssetKindText || pane.Zoom() != pane.FirstZoom()) SetSupersample(false);
    UpdateBox();
}

AssetVisual::~AssetVisual() {
    if (fAsset != nullptr && fAsset->Visual() == this) fAsset->SetVisual(nullptr);
}

void AssetVisual::UpdateBox() {
    if (fAsset == nullptr || fViewMapping == nullptr) return;
    const UUBox box = fViewMapping->MapBox(fAsset->Location());
    const bool resized = box.Size() != Bounds().Size();
    SetBox(box);
    if (resized) InvalidateDrawing();
}

bool AssetVisual::HitTest(int32_t x, int32_t y) const {
    const UUBox box = Bounds();
    if (!box.Contains(UUPoint(x, y))) return false;
    if (fHitTestByPixel == 0) return true;
    // The cached drawing is made on demand; asking where it is opaque does
    // not change what the visual shows.
    WinMMOffscreenSurface* cache = const_cast<AssetVisual*>(this)->MakeCache();
    MMBitmap drawing;
    if (cache == nullptr || !cache->GetBitmap(drawing)) return false;
    const UUPoint inDrawing(x - box.fLeft, y - box.fTop);
    // A box shown larger than its drawing (a resize under way) has no
    // pixels beyond the drawing.
    if (!drawing.fBounds.Contains(inDrawing)) return false;
    return drawing.PixelAddress(inDrawing.fX, inDrawing.fY)[3] != kClear;
}

void AssetVisual::DrawInto(MMSurface& surface, const UUBox& box) {
    if (fAsset != nullptr) fAsset->Draw(surface, box, 0);
}

void AssetVisual::MoveTo(const UUPoint& topLeft) {
    // The pane's box goes through a rounding mapping and back: staying put
    // must leave the asset where it is, not a unit off.
    if (topLeft == Bounds().TopLeft()) return;
    SetPosition(topLeft);
    if (fAsset == nullptr || fViewMapping == nullptr) return;
    // A move keeps the asset's size: only the corner goes back into pane
    // units, since each edge rounds on its own and the size could change
    // by a unit.
    const UUBox own = fAsset->OwnLocation();
    const UUBox unmapped = fViewMapping->UnmapBox(Bounds());
    fAsset->SetBox(UUBox(unmapped.fLeft, unmapped.fTop, unmapped.fLeft + own.Width(), unmapped.fTop + own.Height()));
}

void AssetVisual::CommitBox(const UUBox& box) {
    SetBox(box);
    InvalidateDrawing();
    if (fAsset != nullptr && fViewMapping != nullptr) fAsset->SetBox(fViewMapping->UnmapBox(box));
}

void AssetVisual::FlipHorizontally() { Flip(true); }

void AssetVisual::FlipVertically() { Flip(false); }

void AssetVisual::Flip(bool horizontal) {
    if (fAsset == nullptr) return;
    const int32_t rotation = fAsset->Rotation();
    const bool turned = rotation == 90 || rotation == 270;
    // The flip as seen: a sideways asset's own axes are exchanged.
    const bool ownHorizontal = turned ? !horizontal : horizontal;
    const auto toggle = [this, ownHorizontal] {
        if (ownHorizontal)
            fAsset->ToggleHorizFlip();
        else
            fAsset->ToggleVertFlip();
        InvalidateDrawing();
    };
    toggle();
    if (Refused() && !fAsset->Flags().IsRemovable()) toggle();
}

void AssetVisual::Turn() {
    if (fAsset == nullptr) return;
    const int32_t oldRotation = fAsset->Rotation();
    bool flipsToggled = false;
    if (oldRotation == 270) {
        fAsset->SetRotation(0);
    } else if (oldRotation == 90) {
        fAsset->SetRotation(0);
        fAsset->ToggleHorizFlip();
        fAsset->ToggleVertFlip();
        flipsToggled = true;
    } else {
        fAsset->SetRotation(oldRotation + 90);
    }
    InvalidateDrawing();
    UpdateBox();
    if (!Refused() || fAsset->Flags().IsRemovable()) return;
    fAsset->SetRotation(oldRotation);
    if (flipsToggled) {
        fAsset->ToggleHorizFlip();
        fAsset->ToggleVertFlip();
    }
    InvalidateDrawing();
    UpdateBox();
}

bool AssetVisual::Refused() {
    if (fMolecule == nullptr || fMolecule->PlacementTest()) return false;
    if (fAsset->Flags().IsRemovable()) fMolecule->PostDelete(-1);
    return true;
}
