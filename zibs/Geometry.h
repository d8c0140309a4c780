#pragma once
// Edition Zibs' value operations on boxes and pairs, the box fitter and the
// typed list searches.
//
// `Box` is the engine's UUBox (int32 left, top, right, bottom; right and
// bottom exclusive) and `Pair` its point (x, y), used as point, offset and
// size; sizes are UUDelta. The operations here add to the engine's own ones
// (Union, Intersection, Center, the emptiness tests), which they use as they
// are. Pages, previews and assets compare the results pixel for pixel, so the
// rounding of each operation is part of its contract:
//   - "half" of an integer is the signed division by 2 truncating toward
//     zero (-5 halves to -2);
//   - an angle is a count of degrees; only exactly 90, 180 and 270 change a
//     result, except where an operation says it reduces the angle first.
// Coordinates are computed wide and saturated to the 32-bit range, so a
// damaged box gives a clamped result, never undefined behaviour.
//
// Threads: plain values and functions; no shared state.

#include "engine/UUBox.h"
#include "foundation/UUList.h"

#include <cstdint>

namespace zibs {

using Box = UUBox;
using Pair = UUPoint;
using Size = UUDelta;

// Half of v, truncated toward zero.
constexpr int32_t Half(int64_t v) {
    return UUDefaultGeometryTraits::Saturate(v / 2);
}

// An angle reduced to 0..359: 360 and above lose whole turns; a negative n
// becomes 359 - ((359 - n) mod 360), so -90 is 270 and -360 is 0.
int16_t NormalizeAngle(int32_t angle);

// --- Box operations ---------------------------------------------------------

// Left and right swapped when right < left, top and bottom when bottom < top.
Box Normalize(const Box& box);
// Each coordinate cut to its low 16 bits and sign-extended.
Box Narrowed(const Box& box);
// For 90: (left, bottom); 180: (right, bottom); 270: (right, top); any other
// angle: (left, top).
Pair CornerForAngle(const Box& box, int32_t angle);
// Width (height) of the box; the height (width) when the angle is exactly 90
// or 270. Angles are not reduced: 450 gives the width.
int32_t RotatedWidth(const Box& box, int32_t angle);
int32_t RotatedHeight(const Box& box, int32_t angle);
Size RotatedSize(const Box& box, int32_t angle);
Size RotatedSizePair(const Box& box);
// The box of a size centred on a point: left = x - half the width, right =
// left + width, likewise vertically.
Box CenteredOn(const Pair& center, const Size& size);
inline Box UUBoxBaseCentered(const Pair& center, const Size& size) { return CenteredOn(center, size); }
// Moves the box, size unchanged, so that it is its size centred on the point.
void SetCenter(Box& box, const Pair& center);
// Keeps the centre, takes the new size.
void SetSizeAboutCenter(Box& box, const Size& size);
// New width = trunc(width x sx), new height = trunc(height x sy), about the
// old centre.
void ScaleAboutCenter(Box& box, double sx, double sy);
// Shrinks one side about the centre to the proportions of aspect (width,
// height); a box already in proportion stays.
void FitAspect(Box& box, const Size& aspect);
// Turns the box about its centre: after reducing the angle, 90 and 270 give
// the box of size (height, width) centred on the old centre.
void Rotate(Box& box, int32_t angle);
// Turns the box by quarter turns about origin; 90 turns it a quarter
// counter-clockwise on the screen (y down). The result is normalised.
void RotateQuarterTurns(Box& box, int32_t angle, const Pair& origin);
// The smallest box holding both; a box empty by IsEmpty does not count.
void UnionWith(Box& box, const Box& other);
Box Union(const Box& a, const Box& b);
// The common part; the zero box when it is not valid.
void IntersectWith(Box& box, const Box& other);
Box Intersection(const Box& a, const Box& b);
// The factor by which box, scaled about its centre, just fits inside other
// on every side where it crosses other's edge; 1 when it lies inside.
double VisibleFraction(const Box& box, const Box& other);
// Every coordinate multiplied by factor.
Box Scaled(const Box& box, int32_t factor);

// --- Pair operations --------------------------------------------------------

Pair Narrowed(const Pair& pair);
// In place: 90 gives (y, -x), 180 (-x, -y), 270 (-y, x); other angles leave
// the pair as it is.
void RotateQuarter(Pair& pair, int32_t angle);
// The integer length of a vector: a first guess refined by three Newton
// steps in integer arithmetic; the sum of squares is 64 bits wide, so long
// vectors do not overflow.
int32_t Length(const Size& vector);
// x = x * n / length, y = n * y / length (truncating); a zero vector stays.
void SetLength(Size& vector, int32_t n);
constexpr int32_t Min(int32_t a, int32_t b) { return a < b ? a : b; }

// --- Box fitter -------------------------------------------------------------

// Maps boxes and points of a source frame into a destination frame, each
// axis scaled by the ratio of the frames and rounded half up
// (floor(v + 0.5)); optionally the destination is first cut to the source's
// proportions, centred. A fitter built from an empty frame is inactive and
// maps everything to itself.
class BoxFitter {
public:
    // keepAspect is taken by reference as callers pass their setting; it is
    // only read.
    BoxFitter(const Box& source, const Box& destination, const bool& keepAspect);

    Box Fit(const Box& box) const;
    Pair MapPoint(const Pair& point) const;
    bool IsActive() const { return fActive; }

private:
    int32_t MapX(int32_t x) const;
    int32_t MapY(int32_t y) const;

    double fDestinationWidth = 1.0;
    double fDestinationHeight = 1.0;
    double fSourceWidth = 1.0;
    double fSourceHeight = 1.0;
    Size fOffset{0, 0};
    bool fActive = false;
};

// --- Typed list searches ----------------------------------------------------

// The first element, in list order, whose int32 member equals key; null
// when none.
template <class T>
T* FindByMember(const UUList<T*>& list, int32_t T::*member, int32_t key) {
    for (auto it = list.Begin(); it != list.End(); ++it) {
        T* element = *it.Value();
        if (element != nullptr && element->*member == key) return element;
    }
    return nullptr;
}

// The first element whose getter returns key; null when none.
template <class T>
T* FindByGetter(const UUList<T*>& list, int32_t (T::*getter)() const, int32_t key) {
    for (auto it = list.Begin(); it != list.End(); ++it) {
        T* element = *it.Value();
        if (element != nullptr && (element->*getter)() == key) return element;
    }
    return nullptr;
}

} // namespace zibs
