#pragma once
// The visuals that show assets on the stage.
//
// CacheVisual: a box visual that draws its content once into a cached
// 32-bit drawing (transparency byte 0 opaque, 255 clear) and blends that
// drawing onto the stage on every redraw. With supersampling on, the content
// is drawn at twice the size and halved with the transparency as weight, so
// its edges come out smooth. The cached drawing is made on the first redraw
// (or hit test) after an invalidation; moving the visual keeps it.
//
// AssetVisual: the cache visual of one asset on its molecule. Its box is the
// asset's location mapped by the pane sub-scene's view mapping (pane
// coordinates to the scrolled pane enclosure); it draws the asset, answers
// hit tests by the opaque pixels of its drawing when the asset's class asks
// for that, moves and resizes the asset, and flips and turns it, taking the
// change back (or deleting a removable asset) when the molecule's placement
// test refuses the result. The assets reach their visual through
// Asset::Visual: the pane gives it the asset's depth as its layer
// (SetLayer) and the asset drops its drawing when it changes
// (InvalidateDrawing); both are virtual so that tests of the model can count
// them on a visual made without stage (the protected constructor).
//
// Threads: the stage thread only.
// Ownership: a cache visual owns its cached drawing. The asset's molecule
// owns the asset visual; the visual points to its molecule, asset and view
// mapping without owning them, and the asset points back to the visual
// while the visual lives.

#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "engine/UUBox.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class Asset;
class AssetMolecule;
class BoxMapping;

class CacheVisual : public MMBoxBasedVisual {
public:
    // An empty box.
    CacheVisual(bool supersample, int32_t layer);
    CacheVisual(bool supersample, const UUBox& box, int32_t layer);
    ~CacheVisual() override;

    // When the flag changes: stores it and drops the drawing.
    void SetSupersample(bool supersample);
    bool Supersample() const { return fSupersample != 0; }

    // Drops the cached drawing (when there is one) and invalidates the box.
    virtual void InvalidateDrawing();
    // Makes the cached drawing when there is none; null when no offscreen
    // surface could be had. Its bounds are (0, 0, width, height) of the box
    // it was made for.
    WinMMOffscreenSurface* MakeCache();
    WinMMOffscreenSurface* Cache() const { return fCache.Get(); }

    // Blends the cached drawing (made when needed) onto the surface at the
    // box; without one, draws the content directly.
    void DrawContent(MMSurface& surface) override;
    // Draws the content into box of the surface, whose pixels start clear.
    virtual void DrawInto(MMSurface& surface, const UUBox& box) = 0;

private:
    void DropCache();

    uint8_t fSupersample;
    UUOwned<WinMMOffscreenSurface> fCache;
};

class AssetVisual : public CacheVisual {
public:
    // Supersampled unless the asset is text or its pane is not at its first
    // zoom; the asset's visual becomes this one; hit testing by pixel as the
    // asset's class says; the box from the asset's location; the layer is
    // the asset's depth.
    AssetVisual(AssetMolecule& molecule, const BoxMapping& viewMapping, Asset& asset);
    // The asset's visual becomes none.
    ~AssetVisual() override;

    // The layer in the enclosure.
    virtual void SetLayer(int32_t layer) { MMVisual::SetLayer(layer); }

    // The box = the view mapping of the asset's location; the drawing is
    // dropped when the size changes.
    void UpdateBox();
    // Outside the box false; inside true, unless the class hit-tests by
    // pixel: then true where the drawing's pixel is not clear.
    bool HitTest(int32_t x, int32_t y) const override;
    // The asset's Draw into the box, without extra rotation.
    void DrawInto(MMSurface& surface, const UUBox& box) override;
    // Moves the box (size kept) to the top-left; the asset's location
    // becomes the box mapped back into the pane. Nothing when the box is
    // there already.
    void MoveTo(const UUPoint& topLeft);
    // Only the box changes (the drawing is stretched to it while a handle
    // is dragged).
    void ShowBox(const UUBox& box) { SetBox(box); }
    // The box changes, the drawing is dropped and the asset's location
    // becomes the box mapped back.
    void CommitBox(const UUBox& box);

    // A flip as seen on the page: a turned asset (90, 270) flips the other
    // way of its own. A refused result deletes a removable asset (through a
    // posted AssetDeleteCommand) and is taken back on any other.
    void FlipHorizontally();
    void FlipVertically();
    // A quarter turn clockwise: 270 becomes 0; 90 becomes 0 with both flips
    // toggled (the same picture as 180); any other value gains 90. Refused
    // as the flips.
    void Turn();

    Asset* TheAsset() const { return fAsset; }
    AssetMolecule* Molecule() const { return fMolecule; }
    bool HitTestByPixel() const { return fHitTestByPixel != 0; }

protected:
    // A visual of no asset and no molecule, never placed: the stand-in that
    // tests of the asset model count calls on.
    AssetVisual();

private:
    // Toggles the flip of the asset (horizontal when horizontal is true),
    // then as FlipHorizontally.
    void Flip(bool horizontal);
    // When the placement test refuses the asset where it is now: true, and
    // a removable asset's deletion is posted.
    bool Refused();

    AssetMolecule* fMolecule = nullptr;     // not owned
    Asset* fAsset = nullptr;                // not owned
    const BoxMapping* fViewMapping = nullptr; // not owned
    uint8_t fHitTestByPixel = 0;
};
