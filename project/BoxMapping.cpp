/*
 * Carries points, offsets and boxes between two rectangles, forward and back. The constructor
 * turns flips into the sign of the source's extent and the rotation into a choice of destination
 * corner, so the later arithmetic has no flip cases. Points are taken relative to one anchor,
 * turned and scaled in wide integers, then moved to the other anchor and narrowed last. Boxes go
 * through two corners, offsets through the turn alone.
 */
#include "project/BoxMapping.h"

#include <algorithm>
#include <cstdint>

namespace {

using Wide = __int128;

// a x b / c, truncating toward zero; 0 when c is 0. Never overflows: the
// factors are at most 34 bits wide.
Wide MulDivTrunc(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    return static_cast<Wide>(a) * b / c;
}


int32_t SatWide(Wide value) {
    if (value < INT32_MIN) return INT32_MIN;
    if (value > INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(value);
}

// Widened before subtracting, as edges near both ends of the int32 range lie further apart than it
// can hold. A flipped source gives a negative result, and that sign performs the flip.
int64_t WidthOf(const UUBox& b) { return int64_t{b.fRight} - b.fLeft; }
int64_t HeightOf(const UUBox& b) { return int64_t{b.fBottom} - b.fTop; }

UUBox Ordered(const UUPoint& a, const UUPoint& b) {
    return UUBox(std::min(a.fX, b.fX), std::min(a.fY, b.fY), std::max(a.fX, b.fX), std::max(a.fY, b.fY));
}

} // namespace

int32_t NormalizeRotation(int32_t degrees) {
    const int64_t a = degrees;
    // -90 gives 449 / 360 = 1 turn added, so 270; -360 gives 719 / 360 = 1, so 0.
    if (a < 0) return static_cast<int32_t>(a + 360 * ((359 - a) / 360));
    return static_cast<int32_t>(a % 360);
}

BoxMapping::BoxMapping() : BoxMapping(UUBox::UUBoxBaseZero(), UUBox::UUBoxBaseZero()) {}

BoxMapping::BoxMapping(const UUBox& source, const UUBox& destination, int32_t rotation, bool horizFlip,
                       bool vertFlip)
    : fSource(source), fDestination(destination), fRotation(NormalizeRotation(rotation)) {
    // The exchange must come before the anchor is taken. For a flipped source 0..100 the anchor is
    // x = 100 and the width -100, so x = 0 has dx = -100 and lands at -100 * dw / -100 = dw, the
    // far edge.
    if (horizFlip) std::swap(fSource.fLeft, fSource.fRight);
    if (vertFlip) std::swap(fSource.fTop, fSource.fBottom);
    fSourceAnchor = fSource.TopLeft();
    switch (QuarterTurn()) {
    case 90: fDestinationAnchor = fDestination.TopRight(); break;
    case 180: fDestinationAnchor = fDestination.BottomRight(); break;
    case 270: fDestinationAnchor = fDestination.BottomLeft(); break;
    default: fDestinationAnchor = fDestination.TopLeft(); break;
    }
}

int32_t BoxMapping::QuarterTurn() const {
    if (fRotation == 0 || fRotation == 180) return fRotation;
    return fRotation > 180 ? 270 : 90;
}

// A 100 x 50 source turned by 90 onto a 50 x 100 destination at the origin: corner (100, 0) gives
// (0, 100), and with the anchor (50, 0) ends at (50, 100).
BoxMapping::WidePoint BoxMapping::Turn(int64_t dx, int64_t dy) const {
    const int64_t sw = WidthOf(fSource), sh = HeightOf(fSource);
    const int64_t dw = WidthOf(fDestination), dh = HeightOf(fDestination);
    switch (QuarterTurn()) {
    case 90: return {MulDivTrunc(-dy, dw, sh), MulDivTrunc(dx, dh, sw)};
    case 180: return {MulDivTrunc(-dx, dw, sw), MulDivTrunc(-dy, dh, sh)};
    case 270: return {MulDivTrunc(dy, dw, sh), MulDivTrunc(-dx, dh, sw)};
    default: return {MulDivTrunc(dx, dw, sw), MulDivTrunc(dy, dh, sh)};
    }
}

// Inverts Turn, exactly only where truncation lost nothing: with width 3 mapped onto 2, x = 2 maps
// to 1 and comes back as 1.
BoxMapping::WidePoint BoxMapping::TurnBack(int64_t dx, int64_t dy) const {
    const int64_t sw = WidthOf(fSource), sh = HeightOf(fSource);
    const int64_t dw = WidthOf(fDestination), dh = HeightOf(fDestination);
    switch (QuarterTurn()) {
    case 90: return {MulDivTrunc(dy, sw, dh), MulDivTrunc(-dx, sh, dw)};
    case 180: return {MulDivTrunc(-dx, sw, dw), MulDivTrunc(-dy, sh, dh)};
    case 270: return {MulDivTrunc(-dy, sw, dh), MulDivTrunc(dx, sh, dw)};
    default: return {MulDivTrunc(dx, sw, dw), MulDivTrunc(dy, sh, dh)};
    }
}

UUPoint BoxMapping::MapPoint(const UUPoint& point) const {
    const WidePoint turned = Turn(int64_t{point.fX} - fSourceAnchor.fX, int64_t{point.fY} - fSourceAnchor.fY);
    return UUPoint(SatWide(turned.fX + fDestinationAnchor.fX), SatWide(turned.fY + fDestinationAnchor.fY));
}

void BoxMapping::MapPoint(const UUPoint* in, UUPoint* out, int32_t n) const {
    for (int32_t i = 0; i < n; ++i) out[i] = MapPoint(in[i]);
}

UUDelta BoxMapping::MapDelta(const UUDelta& delta) const {
    const WidePoint turned = Turn(delta.fDx, delta.fDy);
    return UUDelta(SatWide(turned.fX), SatWide(turned.fY));
}

void BoxMapping::MapDelta(UUDelta* deltas, int32_t n) const {
    for (int32_t i = 0; i < n; ++i) deltas[i] = MapDelta(deltas[i]);
}

// Each edge truncates on its own, so boxes of equal size can come out unequal: with width 3 mapped
// onto 2, 0..1 becomes 0..0 but 1..2 becomes 0..1.
UUBox BoxMapping::MapBox(const UUBox& box) const { return Ordered(MapPoint(box.TopLeft()), MapPoint(box.BottomRight())); }

void BoxMapping::MapBox(const UUBox* in, UUBox* out, int32_t n) const {
    for (int32_t i = 0; i < n; ++i) out[i] = MapBox(in[i]);
}

UUPoint BoxMapping::UnmapPoint(const UUPoint& point) const {
    const WidePoint turned =
        TurnBack(int64_t{point.fX} - fDestinationAnchor.fX, int64_t{point.fY} - fDestinationAnchor.fY);
    return UUPoint(SatWide(turned.fX + fSourceAnchor.fX), SatWide(turned.fY + fSourceAnchor.fY));
}

UUBox BoxMapping::UnmapBox(const UUBox& box) const {
    return Ordered(UnmapPoint(box.TopLeft()), UnmapPoint(box.BottomRight()));
}

void BoxMapping::UnmapBox(const UUBox* in, UUBox* out, int32_t n) const {
    for (int32_t i = 0; i < n; ++i) out[i] = UnmapBox(in[i]);
}
