/*
 * Builds and shows a masked copy of the scene background for one view box. The constructor only
 * loads the art. BuildMask then composes an offscreen cache in the coordinates of the box, and
 * DrawContent blends that cache onto the target surface, so nothing appears until BuildMask has
 * succeeded. Alpha runs inverted here: 255 means clear and lower values mean covered.
 */
#include "project/AIVisual.h"

#include "engine/MMBitmap.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMEnclosure.h"
#include "engine/MMImageDescription.h"
#include "engine/MMPictureHandle.h"
#include "project/AIDrawer.h"

#include <cstring>

AIVisual::AIVisual(const UUBox& box, int32_t blobID, int32_t layer) : MMBoxBasedVisual(box, layer) {
    if (blobID != -1) fBlob.Load(blobID);
}

AIVisual::~AIVisual() {
    if (fCache.IsSet()) fCache->ReleaseResources();
}

void AIVisual::BuildMask(const UUBox& box) {
    // The visual takes the box itself (not only its top-left), so that the
    // cache is shown pixel for pixel.
    SetBox(box);
    if (fCache.IsSet()) fCache->ReleaseResources();
    fCache = MakeOffscreenSurface(32, box, MMPalette256{});
    if (!fCache.IsSet()) return;
    MMFillAlpha(*fCache, box, 255);
    if (!fBlob.IsLoaded()) return;

    // The background beneath the box, in 32-bit pixels whatever the
    // picture's own depth.
    UUBox onStage = box;
    if (auto* child = dynamic_cast<MMChildEnclosure*>(Enclosure())) onStage = child->BoxToParent(box);
    UUOwned<WinMMOffscreenSurface> background = MakeOffscreenSurface(32, box, MMPalette256{});
    if (!background.IsSet()) return;
    // Source and target rectangles differ on purpose: the picture is read at its stage position
    // but drawn at box, so one x, y pair addresses the same spot in both bitmaps below.
    MMDrawPicture(*background, MMPictureHandle::MMPictureHandleFromID(kBackgroundPicture), onStage, box, nullptr,
                  nullptr);

    AIDrawArt(fBlob.Words(), *fCache, box, 0, false, false, nullptr);
    MMBitmap cache;
    MMBitmap under;
    if (fCache->GetBitmap(cache) && background->GetBitmap(under)) {
        for (int32_t y = box.fTop; y < box.fBottom; ++y) {
            for (int32_t x = box.fLeft; x < box.fRight; ++x) {
                uint8_t* pixel = cache.PixelAddress(x, y);
                // Any alpha but 255 counts as covered, so a partly covered edge pixel also takes
                // all four background bytes, alpha included.
                if (pixel[3] != 255) std::memcpy(pixel, under.PixelAddress(x, y), 4);
            }
        }
    }
    background->ReleaseResources();
}

void AIVisual::DrawContent(MMSurface& surface) {
    if (!fCache.IsSet()) return;
    MMBitmap picture;
    if (!fCache->GetBitmap(picture)) return;
    picture.fTransferMode = kMMTransferBlend;
    MMDrawingSurfaceBlitRequest request;
    if (request.SetUpToBox(picture, surface, Bounds())) request.Execute();
}
