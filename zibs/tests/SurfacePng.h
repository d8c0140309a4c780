#pragma once
// Writes a drawing surface's pixels as a PNG file (RGB, 8 bits a channel;
// 8-bit surfaces through their palette), for tests that leave pictures in
// the build folder to be looked at.

#include "engine/MMSurface.h"
#include "platform/Deflate.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zibs {
namespace testpng {

inline uint32_t Crc(const uint8_t* data, size_t n, uint32_t crc = 0xFFFFFFFFu) {
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

inline void PutBig(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    testpng::PutBig(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    testpng::PutBig(out, Crc(out.data() + start, out.size() - start) ^ 0xFFFFFFFFu);
}

} // namespace testpng

// The RGB pixels of a surface (8-bit through its palette) as a PNG file.
inline bool WritePng(MMDrawingSurface& surface, const std::string& path) {
    MMBitmap bitmap;
    if (!surface.GetBitmap(bitmap)) return false;
    const Box b = bitmap.fBounds;
    std::vector<uint8_t> raw;
    for (int32_t y = b.fTop; y < b.fBottom; ++y) {
        raw.push_back(0);
        for (int32_t x = b.fLeft; x < b.fRight; ++x) {
            const uint8_t* p = bitmap.PixelAddress(x, y);
            if (bitmap.fDepthCode == kMMDepth8) {
                const MMRGB& c = surface.Palette().fEntries[*p];
                raw.insert(raw.end(), {c.fRed, c.fGreen, c.fBlue});
            } else {
                raw.insert(raw.end(), {p[2], p[1], p[0]});
            }
        }
    }
    plat::Deflater deflater;
    if (!deflater.Start(9)) return false;
    std::vector<uint8_t> zlib(raw.size() + raw.size() / 100 + 1024);
    deflater.SetInput(raw.data(), raw.size());
    deflater.SetOutput(zlib.data(), zlib.size());
    if (deflater.Deflate(true) != plat::CodecResult::kStreamEnd) return false;
    zlib.resize(zlib.size() - deflater.OutputLeft());
    deflater.End();
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    testpng::PutBig(header, static_cast<uint32_t>(b.Width()));
    testpng::PutBig(header, static_cast<uint32_t>(b.Height()));
    header.insert(header.end(), {8, 2, 0, 0, 0});
    testpng::Chunk(png, "IHDR", header);
    testpng::Chunk(png, "IDAT", zlib);
    testpng::Chunk(png, "IEND", {});
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    return std::fclose(file) == 0 && written;
}

} // namespace zibs
