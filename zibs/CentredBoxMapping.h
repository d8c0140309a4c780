#pragma once
// Maps coordinates from a source box to a destination box with a turn of 0,
// 90, 180 or 270 degrees about the boxes' centres, each axis scaled by the
// ratio of the box sizes (at 90 and 270 a source width corresponds to a
// destination height). Pages use it to draw an item somewhere else: page
// units onto the stage, a printer or a bitmap, a text's layout box onto its
// asset box, and back.
//
// Results round half away from zero (2.5 gives 3, -2.5 gives -3); the
// integer scale operations truncate toward zero. At 90 degrees a point right
// of the centre goes above it (y grows downward).
//
// Degenerate boxes (zero width or height) have no mapping; callers never
// pass them. A term divided by such an extent counts as 0 instead of
// dividing by zero.
//
// Threads: a value; one thread at a time.

#include "zibs/Geometry.h"

#include <cstdint>

namespace plat {
class DrawContext;
}

namespace zibs {

// A point of 16-bit coordinates, as the short forms of the mapping produce.
struct ShortPair {
    int16_t fX;
    int16_t fY;
};

// A point in 16.16 fixed point: a 16-bit fraction, then a 16-bit integer
// part, for x and then y (as the clip-art data stores vector points).
struct FixedPair {
    int32_t fX;
    int32_t fY;
};

class CentredBoxMapping {
public:
    CentredBoxMapping() = default;

    void SetSourceBox(const Box& box);
    void SetSourceBoxCopy(const Box& box) { SetSourceBox(box); }
    void SetDestinationBox(const Box& box);
    void SetDestinationBoxCopy(const Box& box) { SetDestinationBox(box); }
    // Normalises the angle into 0..359 and stores it; 0, 90, 180 and 270 set
    // both turns, any other angle keeps the turns there were. Returns it.
    int32_t SetAngle(int32_t angle);
    int16_t AddAngle(int32_t a) const;
    int16_t SubtractAngle(int32_t a) const;

    int32_t ScaleVertical(int32_t v) const;
    int32_t ScaleHorizontal(int32_t v) const;
    int32_t UnscaleVertical(int32_t v) const;
    int32_t UnscaleHorizontal(int32_t v) const;

    Pair MapPoint(int32_t x, int32_t y) const;
    Pair UnmapPoint(int32_t x, int32_t y) const;
    // The same, each coordinate cut to 16 bits (taken as a signed short).
    Pair MapShortPoint(int32_t x, int32_t y) const;
    Pair UnmapShortPoint(int32_t x, int32_t y) const;

    // Box arrays (out, in, n): both corners mapped, the result normalised.
    // True; nothing happens for n < 1. out may be in.
    bool MapBoxArray(Box* out, const Box* in, int32_t n) const;
    bool MapBoxes(Box* out, const Box* in, int32_t n) const { return MapBoxArray(out, in, n); }
    bool MapBoxArrayWide(Box* out, const Box* in, int32_t n) const;
    bool MapBoxesWide(Box* out, const Box* in, int32_t n) const { return MapBoxArrayWide(out, in, n); }
    bool UnmapBoxArray(Box* out, const Box* in, int32_t n) const;
    bool UnmapBoxes(Box* out, const Box* in, int32_t n) const { return UnmapBoxArray(out, in, n); }
    bool UnmapBoxArrayWide(Box* out, const Box* in, int32_t n) const;
    bool UnmapBoxesWide(Box* out, const Box* in, int32_t n) const { return UnmapBoxArrayWide(out, in, n); }
    bool MapBoxesInPlace(Box* boxes, int32_t n) const { return MapBoxesWide(boxes, boxes, n); }
    bool MapBoxArrayInPlace(Box* boxes, int32_t n) const { return MapBoxArray(boxes, boxes, n); }

    // Point arrays (out, in, n), for 32-bit and 16-bit points alike.
    bool MapPoints(Pair* out, const Pair* in, int32_t n) const;
    bool MapPoints(ShortPair* out, const ShortPair* in, int32_t n) const;
    bool MapPointsWide(Pair* out, const Pair* in, int32_t n) const;
    bool MapPointsWide(ShortPair* out, const ShortPair* in, int32_t n) const;
    bool UnmapPoints(Pair* out, const Pair* in, int32_t n) const;
    bool UnmapPoints(ShortPair* out, const ShortPair* in, int32_t n) const;
    bool UnmapPointsWide(Pair* out, const Pair* in, int32_t n) const;
    bool UnmapPointsWide(ShortPair* out, const ShortPair* in, int32_t n) const;
    bool MapPointsInPlace(Pair* points, int32_t n) const { return MapPointsWide(points, points, n); }

    // 16.16 points mapped by scale and offset only (no turn): X = destination
    // width x (x - source left) / source width + destination left, likewise Y,
    // truncated toward zero.
    bool ScaleFixedPoints(Pair* out, const FixedPair* in, int32_t n) const;
    bool ScaleFixedPointsShort(ShortPair* out, const FixedPair* in, int32_t n) const;

    const Box& SourceBox() const { return fSource; }
    const Box& DestinationBox() const { return fDestination; }
    int16_t Angle() const { return fAngle; }

private:
    bool IsTurned() const { return fSin != 0; }
    template <class P, class Map>
    bool MapPointArray(P* out, const P* in, int32_t n, Map map) const;
    template <class Map>
    bool MapBoxArrayWith(Box* out, const Box* in, int32_t n, Map map) const;

    Box fSource{0, 0, 0, 0};
    Box fDestination{0, 0, 0, 0};
    double fSourceCenterX = 0.0;
    double fSourceCenterY = 0.0;
    double fDestinationCenterX = 0.0;
    double fDestinationCenterY = 0.0;
    int16_t fAngle = 0;
    int16_t fCos = 1;
    int16_t fSin = 0;
    int16_t fBackCos = 1;
    int16_t fBackSin = 0;
};

// The box cut to the context's clip box: left and top the larger, right and
// bottom the smaller; the zero box when the result is not a proper box.
Box ClipBoxToDC(plat::DrawContext& dc, const Box& box);

} // namespace zibs
