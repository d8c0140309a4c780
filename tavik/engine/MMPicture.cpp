/*
 * Reports a raw picture's size, treating a null top row as no picture, and blits with transparency
 * as the opaque flag's opposite.
 */
#include "tavik/engine/MMPicture.h"

namespace tavik {

bool MMRawPicture::Size(int16_t& width, int16_t& height) const {
    if (fPixels.topRow == nullptr) {
        width = 0;
        height = 0;
        return false;
    }
    width = fPixels.width;
    height = fPixels.height;
    return true;
}

void MMRawPicture::Blit(const MMPixelBlitRequest& request) const { BlitPixelRows(request, fPixels, !fOpaque); }

} // namespace tavik
