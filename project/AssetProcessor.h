#pragma once
// AssetProcessor: a visitor over a pane's assets (the pane walks its back,
// middle and front lists and stops when Visit answers false). Two visitors
// live here: AssetDrawer draws every asset through a box mapping (printing,
// pane pictures) and AssetRejigger refits every asset after the pane's box
// changed. Other visitors live with the code that uses them.
//
// Threads: the stage thread only.
// Ownership: a drawer keeps its surface and mapping without owning them
// (both must outlive it); a rejigger owns its mapping.

#include "engine/UUBox.h"
#include "project/BoxMapping.h"

#include <cstdint>

class Asset;
class MMSurface;

class AssetProcessor {
public:
    virtual ~AssetProcessor() = default;
    // True to go on with the next asset, false to stop the walk.
    virtual bool Visit(Asset& asset) = 0;
};

class AssetDrawer : public AssetProcessor {
public:
    AssetDrawer(MMSurface& surface, const BoxMapping& mapping) : fMapping(mapping), fSurface(surface) {}
    // Draws the asset into its mapped Location turned by the mapping's
    // rotation. Always true.
    bool Visit(Asset& asset) override;

private:
    const BoxMapping& fMapping;
    MMSurface& fSurface;
};

class AssetRejigger : public AssetProcessor {
public:
    AssetRejigger(const UUBox& oldBox, int32_t oldScale, const UUBox& newBox, int32_t newScale)
        : fMapping(oldBox, newBox), fOldScale(oldScale), fNewScale(newScale) {}
    // Maps the asset's Location from the old pane box to the new one; a
    // fixed-size asset (neither resizable nor keeping its aspect) keeps its
    // size scaled by new scale / old scale (rounded to nearest; unscaled
    // when the old scale is 0) about the mapped centre; one that keeps its
    // aspect is fitted to its old proportions about the mapped centre; a
    // resizable one takes the mapped box. Always true.
    bool Visit(Asset& asset) override;

private:
    BoxMapping fMapping;
    int32_t fOldScale;
    int32_t fNewScale;
};
