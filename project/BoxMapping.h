#pragma once
// BoxMapping: maps points, offsets and boxes from a source rectangle to a
// destination rectangle with a quarter-turn rotation and flips. Panes map
// their boxes to the stage and to printed placements with it, asset visuals
// map between pane and stage coordinates, vector art maps onto its target
// box and text assets map their layout.
//
// Made from (source, destination, rotation, horizFlip, vertFlip): a
// horizontal flip exchanges the source's left and right, a vertical flip its
// top and bottom, so a flipped source has a negative width or height. The
// rotation is brought into 0..359 and acts as a quarter turn: 0 stays 0,
// 180 stays 180, any other value up to 180 turns by 90 and any value above
// 180 by 270. The source anchor is the (exchanged) source's top-left corner;
// it maps to the destination's top-left (0), top-right (90), bottom-right
// (180) or bottom-left (270) corner.
//
// A point p maps as d = p - source anchor, then by the turn (sw, sh the
// source's width and height, dw, dh the destination's):
//     0: ( dx*dw/sw,  dy*dh/sh)      90: (-dy*dw/sh,  dx*dh/sw)
//   180: (-dx*dw/sw, -dy*dh/sh)     270: ( dy*dw/sh, -dx*dh/sw)
// plus the destination anchor. Products are taken wide enough never to
// overflow and divisions truncate toward zero; results are saturated to the
// coordinate range. A zero divisor (an empty source or, when unmapping, an
// empty destination) gives 0 for that term instead of a crash, so data
// describing an empty box maps everything onto the anchor.
//
// Also here: NormalizeRotation, which brings degrees into 0..359.
//
// Threads: a plain value, copied freely; one thread at a time per value.

#include "engine/UUBox.h"

#include <cstdint>

class BoxMapping {
public:
    // Maps the empty box at the origin onto itself (every point to (0, 0)).
    BoxMapping();
    BoxMapping(const UUBox& source, const UUBox& destination, int32_t rotation = 0, bool horizFlip = false,
               bool vertFlip = false);

    // --- mapping from the source to the destination
    UUPoint MapPoint(const UUPoint& point) const;
    // n points in place, or from in to out (in and out may be the same).
    void MapPoint(UUPoint* points, int32_t n) const { MapPoint(points, points, n); }
    void MapPoint(const UUPoint* in, UUPoint* out, int32_t n) const;
    // A size or offset by the scale and the turn alone (no anchors).
    UUDelta MapDelta(const UUDelta& delta) const;
    void MapDelta(UUDelta* deltas, int32_t n) const;
    // A box: its top-left and bottom-right corners mapped, then ordered so
    // that left <= right and top <= bottom.
    UUBox MapBox(const UUBox& box) const;
    void MapBox(const UUBox* in, UUBox* out, int32_t n) const;
    void MapBoxesInPlace(UUBox* boxes, int32_t n) const { MapBox(boxes, boxes, n); }

    // --- mapping back from the destination to the source
    UUPoint UnmapPoint(const UUPoint& point) const;
    UUBox UnmapBox(const UUBox& box) const;
    void UnmapBox(const UUBox* in, UUBox* out, int32_t n) const;

    // The rotation as given, brought into 0..359.
    int32_t Rotation() const { return fRotation; }
    // The source after the flips' exchanges.
    const UUBox& Source() const { return fSource; }
    const UUBox& Destination() const { return fDestination; }
    const UUPoint& SourceAnchor() const { return fSourceAnchor; }
    const UUPoint& DestinationAnchor() const { return fDestinationAnchor; }

private:
    // 0, 90, 180 or 270: the turn the rotation acts as.
    int32_t QuarterTurn() const;
    // A point of wide coordinates: a turned and scaled delta before the
    // anchor is added and the result saturated.
    struct WidePoint {
        __int128 fX;
        __int128 fY;
    };
    // The turn and scale of a delta (dx, dy), forward or back.
    WidePoint Turn(int64_t dx, int64_t dy) const;
    WidePoint TurnBack(int64_t dx, int64_t dy) const;

    UUBox fSource;
    UUBox fDestination;
    UUPoint fSourceAnchor;
    UUPoint fDestinationAnchor;
    int32_t fRotation;
};

// Degrees brought into 0..359: a negative value gains the multiple of 360
// that brings it into range, 360 or more loses multiples of 360.
int32_t NormalizeRotation(int32_t degrees);
