#pragma once
// Shared by the tests that read cursor files (the platform's cursor reader
// and the cursor set above it): little-endian bytes written field by field,
// RIFF chunks, the 40-byte header of a cursor image and the cursor directory
// of one image, laid out as the formats store them.
//
// Threads: any; the values are the caller's.

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace cursorbytes {

// Bytes in little-endian order.
struct Bytes : std::vector<uint8_t> {
    Bytes& U16(uint32_t v) {
        push_back(static_cast<uint8_t>(v));
        push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    Bytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    Bytes& Tag(const char* tag) {
        insert(end(), tag, tag + 4);
        return *this;
    }
    Bytes& Raw(std::initializer_list<uint8_t> bytes) {
        insert(end(), bytes);
        return *this;
    }
    Bytes& Add(const Bytes& other) {
        insert(end(), other.begin(), other.end());
        return *this;
    }
};

// A chunk: tag, size, body, a pad byte after an odd body. `sizeDelta` makes
// the recorded size lie.
inline Bytes Chunk(const char* tag, const Bytes& body, int32_t sizeDelta = 0) {
    Bytes b;
    b.Tag(tag).U32(static_cast<uint32_t>(static_cast<int64_t>(body.size()) + sizeDelta)).Add(body);
    if (body.size() % 2) b.push_back(0);
    return b;
}

// What a bitmap image of a cursor may get wrong.
struct BitmapFaults {
    uint32_t compression = 0;
    uint16_t bits = 0; // 0: the image's own
    uint32_t colorsUsed = 0;
};

// The 40-byte header of a cursor image: the height counts colour and mask.
inline Bytes BitmapHeader(int32_t width, int32_t height, uint16_t bits, uint32_t colorsUsed,
                          const BitmapFaults& f = {}) {
    Bytes b;
    b.U32(40).U32(static_cast<uint32_t>(width)).U32(static_cast<uint32_t>(height * 2)).U16(1);
    b.U16(f.bits ? f.bits : bits).U32(f.compression).U32(0).U32(0).U32(0);
    b.U32(f.colorsUsed ? f.colorsUsed : colorsUsed).U32(0);
    return b;
}

// A cursor directory of one image (type 2: the entry holds the hot spot).
inline Bytes Directory(const Bytes& image, int width, int height, int hotX, int hotY, uint16_t type = 2,
                       uint32_t offsetDelta = 0) {
    Bytes b;
    b.U16(0).U16(type).U16(1);
    b.push_back(static_cast<uint8_t>(width));
    b.push_back(static_cast<uint8_t>(height));
    b.Raw({0, 0});
    b.U16(static_cast<uint32_t>(hotX)).U16(static_cast<uint32_t>(hotY));
    b.U32(static_cast<uint32_t>(image.size())).U32(22 + offsetDelta);
    return b.Add(image);
}

} // namespace cursorbytes
