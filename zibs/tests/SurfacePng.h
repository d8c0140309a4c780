#pragma once
// Writes a drawing surface's pixels as a PNG file (RGB, 8 bits a channel;
// 8-bit surfaces through their palette), for tests that leave pictures in
// the build folder to be looked at.

#include "engine/MMSurface.h"
#include "tests/PngFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zibs {

inline bool WritePng(MMDrawingSurface& surface, const std::string& path) {
    MMBitmap bitmap;
    if (!surface.GetBitmap(bitmap)) return false;
    const Box b = bitmap.fBounds;
    std::vector<uint8_t> rgb;
    for (int32_t y = b.fTop; y < b.fBottom; ++y) {
        for (int32_t x = b.fLeft; x < b.fRight; ++x) {
            const uint8_t* p = bitmap.PixelAddress(x, y);
            if (bitmap.fDepthCode == kMMDepth8) {
                const MMRGB& c = surface.Palette().fEntries[*p];
                rgb.insert(rgb.end(), {c.fRed, c.fGreen, c.fBlue});
            } else {
                rgb.insert(rgb.end(), {p[2], p[1], p[0]});
            }
        }
    }
    return testpng::WriteRgbPng(path, b.Width(), b.Height(), rgb);
}

} // namespace zibs
