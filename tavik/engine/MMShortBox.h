#pragma once
// The first-generation engine's geometry: a point of two int16 (x, y) and a
// box of four int16 (left, top, right, bottom), half-open like every box of
// the system: it covers left <= x < right and top <= y < bottom.
//
// Sums are made in 32 bits and held to the int16 range, so a damaged file
// gives a clamped box, never undefined behaviour.
//
// Threads: plain values, one thread at a time per value.

#include <cstdint>

namespace tavik {

struct MMShortPoint {
    int16_t x = 0;
    int16_t y = 0;
    friend bool operator==(const MMShortPoint&, const MMShortPoint&) = default;
};

// An int32 held to the int16 range.
constexpr int16_t ClampToShort(int32_t value) {
    return static_cast<int16_t>(value < -32768 ? -32768 : (value > 32767 ? 32767 : value));
}

struct MMShortBox {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;

    constexpr int32_t Width() const { return int32_t{right} - left; }
    constexpr int32_t Height() const { return int32_t{bottom} - top; }
    // True when the box covers no pixel (an inverted box covers none either).
    constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
    constexpr bool Contains(MMShortPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    constexpr MMShortPoint TopLeft() const { return {left, top}; }
    // The box moved by (dx, dy).
    constexpr MMShortBox Offset(int32_t dx, int32_t dy) const {
        return {ClampToShort(left + dx), ClampToShort(top + dy), ClampToShort(right + dx), ClampToShort(bottom + dy)};
    }
    friend bool operator==(const MMShortBox&, const MMShortBox&) = default;
};

// The overlap of two boxes; the box (0, 0, 0, 0) when they do not overlap.
constexpr MMShortBox Intersect(const MMShortBox& a, const MMShortBox& b) {
    const MMShortBox r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                       a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    return r.IsEmpty() ? MMShortBox{} : r;
}

} // namespace tavik
