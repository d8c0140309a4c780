/*
 * Copies a box of screen pixels to the canvas in one call, with no intermediate steps.
 */
#include "tavik/engine/MMTransitionEffect.h"

namespace tavik {

MMTransitionEffect::~MMTransitionEffect() = default;

void MMTransitionCut::Show(plat::Canvas8& canvas, const MMPixelMap& pixels, const MMShortBox& box,
                           const MMColorEntry* colors) const {
    if (box.IsEmpty()) {
        return;
    }
    // The box's top left corner is also the destination point, so the pixels keep their place.
    canvas.Show(pixels.topRow, pixels.width, pixels.height, pixels.stride,
                plat::Box{box.left, box.top, box.right, box.bottom}, plat::Point{box.left, box.top}, colors);
}

} // namespace tavik
