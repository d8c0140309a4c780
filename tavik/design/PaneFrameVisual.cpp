/*
 * Draws a picture as a frame by tiling it along the four edges of the box and leaving the middle
 * undrawn, or draws a plain outline when the picture can't be used.
 */
#include "tavik/design/PaneFrameVisual.h"

#include "tavik/engine/MMPictureCollection.h"

#include <algorithm>

namespace tavik {

PaneFrameVisual::PaneFrameVisual(int32_t pictureID, const MMShortBox& box, int16_t layer)
    : MMBoxBasedVisual(box, layer), fPictureID(pictureID) {}

void PaneFrameVisual::DrawContent(MMArtist& artist) {
    const MMShortBox box = Bounds();
    const int32_t width = box.Width();
    const int32_t height = box.Height();
    if (width <= 0 || height <= 0) return;
    const MMPictureHandle picture = MMPictureHandle::MMPictureHandleFromID(fPictureID);
    int16_t w = 0;
    int16_t h = 0;
    // Past this test w and h are positive, which the tiling loops need in order to advance and
    // end.
    if (fPictureID == -1 || !picture.IsValid() || !picture.Size(w, h) || w <= 0 || h <= 0) {
        artist.FrameBox(box, kOutlineColor);
        return;
    }
    // The band: as thick as the picture is high, at most half the box.
    const int32_t thickness = std::max<int32_t>(1, std::min<int32_t>({h, width / 2, height / 2}));
    // The bands overlap at the corners, where the side bands draw last. In a 100 by 30 box, a
    // picture 20 high gives bands 15 thick.
    const MMShortBox bands[4] = {
        {box.left, box.top, box.right, ClampToShort(box.top + thickness)},
        {box.left, ClampToShort(box.bottom - thickness), box.right, box.bottom},
        {box.left, box.top, ClampToShort(box.left + thickness), box.bottom},
        {ClampToShort(box.right - thickness), box.top, box.right, box.bottom},
    };
    for (const MMShortBox& band : bands) {
        // Tiles keep their full size, so the clip cuts off whatever overhangs the band.
        artist.PushClip(band);
        for (int32_t y = band.top; y < band.bottom; y += h) {
            for (int32_t x = band.left; x < band.right; x += w) {
                artist.DrawPicture(picture, MMShortPoint{ClampToShort(x), ClampToShort(y)}, nullptr);
            }
        }
        artist.PopClip();
    }
}

} // namespace tavik
