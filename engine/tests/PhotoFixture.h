#pragma once
// Photos for the tests of every layer that keeps them (the photo image's own
// tests, the project file's and the photo table's): a photo whose bytes all
// differ from their neighbours', so that a byte moved, lost or swapped on
// the way through a writer and a reader shows. Test thread only; the caller
// owns the photo.

#include "engine/MMPhotoImage.h"
#include "foundation/UUMemory.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace photofixture {

// A photo of width x height in depthCode whose every byte differs from its
// neighbours'; 8-bit photos get a colour table of distinct entries. Null
// (and a failed expectation) when the bitmap cannot be made.
inline UUOwned<MMPhotoImage> MakePhoto(int32_t width, int32_t height, int32_t depthCode, uint32_t seed = 1) {
    UUOwned<MMRotatableBitmapWithPixels> bitmap = MMMakePhotoBitmap(UUBox(0, 0, width, height), depthCode);
    EXPECT_TRUE(bitmap.IsSet());
    if (!bitmap.IsSet()) return UUOwned<MMPhotoImage>();
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = bitmap->PixelAddress(x, y);
            for (uint32_t c = 0; c < bitmap->fBytesPerPixel; ++c)
                p[c] = static_cast<uint8_t>(x * 7 + y * 13 + c * 101 + seed * 31 + x * y);
        }
    UUOwned<MMPalette256> table;
    if (depthCode == kMMDepth8) {
        table.Set(new MMPalette256);
        for (int i = 0; i < 256; ++i)
            table->fEntries[i] = MMRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                       static_cast<uint8_t>(i * 3 + seed), static_cast<uint8_t>(i & 1)};
    }
    return UUOwned<MMPhotoImage>(new MMPhotoImage(bitmap, table));
}

} // namespace photofixture
