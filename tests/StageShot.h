#pragma once
// Shared by the tests that read what a program showed: a binary portable
// pixmap (P6) as the stage input script's `shot` writes it, or a screen
// grabbed under Xvfb and converted by ImageMagick, with counts of its
// pixels by colour.
//
// Threads: the test's thread.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace stageshot {

struct Shot {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    bool Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int maximum = 0;
        if (!(in >> magic >> width >> height >> maximum) || magic != "P6" || maximum != 255 || width <= 0 ||
            height <= 0 || width > 4096 || height > 4096)
            return false;
        in.get();
        pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
        in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
        return static_cast<size_t>(in.gcount()) == pixels.size();
    }
    uint32_t At(int32_t x, int32_t y) const {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
        return uint32_t{pixels[i]} << 16 | uint32_t{pixels[i + 1]} << 8 | pixels[i + 2];
    }
    // Pixels within `near` of the colour on every channel.
    int32_t Count(uint32_t rgb, int32_t near = 0) const {
        int32_t n = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t c = At(x, y);
                bool close = true;
                for (int shift : {0, 8, 16}) {
                    const int32_t d = static_cast<int32_t>(c >> shift & 0xFF) - static_cast<int32_t>(rgb >> shift & 0xFF);
                    close = close && d <= near && -d <= near;
                }
                n += close;
            }
        return n;
    }
    // Pixels darker than 40 on every channel.
    int32_t Dark() const {
        int32_t n = 0;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t c = At(x, y);
                n += (c >> 16 & 0xFF) < 40 && (c >> 8 & 0xFF) < 40 && (c & 0xFF) < 40;
            }
        return n;
    }
};

} // namespace stageshot
