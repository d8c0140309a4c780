#pragma once
// An 8-bit artist's pixels, through its colour table, as a PNG file to look at.

#include "tavik/engine/MMArtist.h"
#include "tests/PngFile.h"

#include <string>
#include <vector>

namespace tavik {

inline bool WriteArtistPng(const MMArtist& artist, const std::string& path) {
    const MMPixelMap& pixels = artist.PixelMap();
    std::vector<uint8_t> rgb;
    rgb.reserve(static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height) * 3);
    for (int32_t y = 0; y < pixels.height; ++y) {
        for (int32_t x = 0; x < pixels.width; ++x) {
            const MMColorEntry& c = artist.Colors()[*pixels.PixelAddress(x, y)];
            rgb.insert(rgb.end(), {c.red, c.green, c.blue});
        }
    }
    return testpng::WriteRgbPng(path, pixels.width, pixels.height, rgb);
}

} // namespace tavik
