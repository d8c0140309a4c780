#pragma once
// AIVisual: the visual that lays a pane's overlay art over the design view.
// Where the overlay art paints, the visual shows the design scene's
// background picture exactly as it lies beneath (so the art cuts the page's
// shape out of the view); everywhere else it is clear. BuildMask prepares
// that picture once for the view box; DrawContent blends it onto the stage.
// The cache's transparency also tells covered from open areas of the view
// (0 covered, 255 open).
//
// Threads: the stage thread only. Ownership: the visual owns its blob and
// its cache; its enclosure (the pane's sub-scene) owns the visual.

#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "foundation/UUOwned.h"
#include "project/AIParser.h"

#include <cstdint>

class AIVisual : public MMBoxBasedVisual {
public:
    // The design scene's background picture, which the overlay shows where
    // its art paints.
    static constexpr int32_t kBackgroundPicture = 0xC80003;

    // Loads the overlay art of blobID (-1: none; a blob that does not load
    // leaves the visual without art). No cache until BuildMask.
    AIVisual(const UUBox& box, int32_t blobID, int32_t layer = 0);
    ~AIVisual() override;

    // Gives the visual the box and builds the cache over it: clear everywhere, and where the art (drawn onto the box, upright,
    // with all its layers) paints, the background picture's pixels at the
    // same place on the stage (the box in the parent's coordinates when the
    // visual lies in a child enclosure). Without art the cache stays clear.
    void BuildMask(const UUBox& box);
    // Blends the cache onto the surface at the visual's box; nothing
    // without a cache.
    void DrawContent(MMSurface& surface) override;

    // The prepared picture; null before BuildMask or when it could not be
    // made.
    WinMMOffscreenSurface* Cache() const { return fCache.Get(); }
    const AIBlob& Blob() const { return fBlob; }

private:
    AIBlob fBlob;
    UUOwned<WinMMOffscreenSurface> fCache;
};
