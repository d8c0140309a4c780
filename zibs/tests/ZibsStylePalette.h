#pragma once
// A palette laid out as edition Zibs' stage palette is, for the tests and
// benchmarks that draw into 8-bit surfaces: 0 black, 255 white, the answers
// in 10 to 233 (a 6 x 6 x 6 colour cube and eight greys), the rest reserved
// and black. The edition's own palette comes from its script data.

#include "engine/MMColor.h"

#include <cstdint>

namespace zibs {

inline MMPalette256 ZibsStylePalette() {
    MMPalette256 palette{};
    int index = 10;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                palette.fEntries[index++] = MMRGB::MMRGBFromValues(static_cast<uint8_t>(51 * r),
                                                                   static_cast<uint8_t>(51 * g),
                                                                   static_cast<uint8_t>(51 * b));
    for (int k = 1; k <= 8; ++k) {
        const auto v = static_cast<uint8_t>(28 * k);
        palette.fEntries[index++] = MMRGB::MMRGBFromValues(v, v, v);
    }
    palette.fEntries[255] = MMRGB::MMRGBFromValues(255, 255, 255);
    return palette;
}

} // namespace zibs
