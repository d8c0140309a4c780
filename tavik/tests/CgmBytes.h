#pragma once
// Shared by the clip-art tests: binary CGM metafiles put together by hand,
// element by element, straight from the encoding (big-endian header words:
// class in bits 15-12, id in bits 11-5, parameter length in bits 4-0, odd
// lengths padded), so that the reader is not tested against a writer of its
// own. Test thread only.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace taviktest {

using Bytes = std::vector<uint8_t>;

// Big-endian 16-bit values.
inline Bytes Shorts(std::initializer_list<int32_t> values) {
    Bytes b;
    for (int32_t v : values) {
        b.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        b.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    return b;
}

class Cgm {
public:
    // A short-form element (at most 30 bytes of parameters), padded.
    Cgm& E(int cls, int id, const Bytes& parameters = {}) {
        Word((cls << 12) | (id << 5) | static_cast<int>(parameters.size()));
        Append(parameters);
        if (parameters.size() % 2 != 0) fBytes.push_back(0);
        return *this;
    }
    // Bytes as they stand (headers, partitions, damage).
    Cgm& Raw(const Bytes& bytes) {
        Append(bytes);
        return *this;
    }
    Cgm& Word(int value) { return Raw(Shorts({value})); }

    // BEGIN METAFILE; BEGIN PICTURE; COLOUR SELECTION MODE direct; BEGIN
    // PICTURE BODY.
    Cgm& Open() { return E(0, 1).E(0, 3).E(2, 2, Shorts({1})).E(0, 4); }
    // END PICTURE; END METAFILE.
    Cgm& Close() { return E(0, 5).E(0, 2); }

    // Attributes and primitives.
    Cgm& Polyline(std::initializer_list<int32_t> xy) { return E(4, 1, Shorts(xy)); }
    Cgm& Polygon(std::initializer_list<int32_t> xy) { return E(4, 7, Shorts(xy)); }
    Cgm& LineColour(uint8_t r, uint8_t g, uint8_t b) { return E(5, 4, Bytes{r, g, b}); }
    Cgm& FillColour(uint8_t r, uint8_t g, uint8_t b) { return E(5, 23, Bytes{r, g, b}); }
    Cgm& EdgeColour(uint8_t r, uint8_t g, uint8_t b) { return E(5, 29, Bytes{r, g, b}); }
    Cgm& InteriorStyle(int style) { return E(5, 22, Shorts({style})); }
    Cgm& EdgeVisibility(int on) { return E(5, 30, Shorts({on})); }

    const Bytes& Data() const { return fBytes; }
    operator const Bytes&() const { return fBytes; }

private:
    void Append(const Bytes& bytes) { fBytes.insert(fBytes.end(), bytes.begin(), bytes.end()); }
    Bytes fBytes;
};

} // namespace taviktest
