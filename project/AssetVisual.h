#pragma once
// AssetVisual: the visual that shows an asset on the stage. This is the
// least form the assets rely on: taking a new layer (the asset's depth) and
// being drawn again. The stage visual of the assets replaces it.
//
// Threads: the stage thread only. Ownership: the asset's molecule owns the
// visual; the asset only points to it.

#include <cstdint>

class AssetVisual {
public:
    virtual ~AssetVisual() = default;
    // Takes the layer in its enclosure.
    virtual void SetLayer(int32_t layer) = 0;
    // Invalidates its area and drops its cached drawing, so it is drawn again.
    virtual void InvalidateDrawing() = 0;
};
