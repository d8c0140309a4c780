/*
 * Builds the whole PNG in memory (signature, then IHDR, IDAT and IEND chunks) before the file is
 * opened, so bad dimensions or failed compression leave an existing file untouched.
 */
#pragma once
// Tests that leave pictures to be looked at write them with this: RGB pixels,
// 8 bits a channel, rows top to bottom, as a PNG file (one deflated IDAT).

#include "platform/Deflate.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace testpng {

inline uint32_t Crc(const uint8_t* data, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        // The subtraction gives all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied only for a 1 bit, without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline void PutBig(std::vector<uint8_t>& out, uint32_t v) {
    // Highest byte first, as PNG wants: 800 (0x320) goes out as 00 00 03 20.
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    PutBig(out, static_cast<uint32_t>(data.size()));
    // Taken after the length, because the checksum covers the type and data but not the length
    // field.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig(out, Crc(out.data() + start, out.size() - start));
}

// `rgb` holds width x height pixels of three bytes (red, green, blue).
inline bool WriteRgbPng(const std::string& path, int32_t width, int32_t height, const std::vector<uint8_t>& rgb) {
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
        return false;
    }
    std::vector<uint8_t> raw;
    // One extra byte a row for the filter type: 2 x 2 pixels give 12 + 2 = 14 bytes.
    raw.reserve(rgb.size() + static_cast<size_t>(height));
    const size_t stride = static_cast<size_t>(width) * 3;
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back(0); // no row filter
        const auto row = rgb.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(y));
        raw.insert(raw.end(), row, row + static_cast<std::ptrdiff_t>(stride));
    }
    plat::Deflater deflater;
    if (!deflater.Start(9)) return false;
    // Spare room for pixels that do not compress, since a single call must finish the stream.
    std::vector<uint8_t> packed(raw.size() + raw.size() / 100 + 1024);
    deflater.SetInput(raw.data(), raw.size());
    deflater.SetOutput(packed.data(), packed.size());
    if (deflater.Deflate(true) != plat::CodecResult::kStreamEnd) return false;
    packed.resize(packed.size() - deflater.OutputLeft());
    deflater.End();
    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBig(header, static_cast<uint32_t>(width));
    PutBig(header, static_cast<uint32_t>(height));
    // 8 bits a sample, colour type 2 (RGB), then deflate, standard filtering and no interlacing.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", packed);
    Chunk(png, "IEND", {});
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    // fclose comes first so that it runs even after a short write; it can also report a failed
    // flush.
    return std::fclose(file) == 0 && written;
}

} // namespace testpng
