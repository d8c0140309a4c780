/*
 * Carries points, boxes and lengths from a source box to a destination box and back, with quarter
 * turns about the centres. The two box setters and SetAngle store independent state and ratios are
 * worked out at each call, so they may be called in any order. Array calls run through two shared
 * loops that are handed one of the four point-mapping methods, and those end in MapPoint or
 * UnmapPoint. Fixed-point scaling goes by the box corners instead and takes no account of the
 * angle.
 */
#include "zibs/CentredBoxMapping.h"

#include "platform/DrawContext.h"

#include <algorithm>
#include <cmath>

namespace zibs {

namespace {

// Rounds half away from zero into the coordinate range.
int32_t RoundAway(double v) {
    // Only NaN differs from itself. It and the two range ends are dealt with before the cast,
    // because converting a double that int32_t can't hold is undefined.
    if (!(v == v)) return 0;
    const double r = v >= 0 ? v + 0.5 : v - 0.5;
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

// Truncates toward zero into the coordinate range.
int32_t TruncSat(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A zero extent yields 0, so in point mapping the coordinate lands on the target box's centre, and
// in ScaleFixedPoints on the destination's left or top edge.
double Ratio(double a, double b) {
    return b == 0.0 ? 0.0 : a / b;
}

// Multiplies before dividing, in 64 bits so that the product can't overflow. Scale(7, 3, 2) is 21
// / 2 = 10, where dividing first would give 9.
int32_t Scale(int32_t v, int32_t numerator, int32_t denominator) {
    if (denominator == 0) return 0;
    return UUDefaultGeometryTraits::Saturate(int64_t{v} * numerator / denominator);
}

// Keeps the low 16 bits and reads them as signed, so larger values wrap instead of stopping at the
// limit: 40000 becomes -25536.
int16_t Short(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu));
}

} // namespace

// The sum is formed in double, so large coordinates can't overflow, and the centre may lie on a
// half: edges 0 and 5 give 2.5.
void CentredBoxMapping::SetSourceBox(const Box& box) {
    fSource = box;
    fSourceCenterX = (double(box.fLeft) + box.fRight) * 0.5;
    fSourceCenterY = (double(box.fTop) + box.fBottom) * 0.5;
}

void CentredBoxMapping::SetDestinationBox(const Box& box) {
    fDestination = box;
    fDestinationCenterX = (double(box.fLeft) + box.fRight) * 0.5;
    fDestinationCenterY = (double(box.fTop) + box.fBottom) * 0.5;
}

// The angle is cut to 16 bits before it is normalised, so it should already fit that range. fAngle
// selects the axis swap in the four scale methods, while fSin selects it in MapPoint and
// UnmapPoint.
int32_t CentredBoxMapping::SetAngle(int32_t angle) {
    fAngle = NormalizeAngle(static_cast<int16_t>(angle));
    switch (fAngle) {
    case 0: fCos = 1; fSin = 0; fBackCos = 1; fBackSin = 0; break;
    // With y growing downward, sine -1 takes the offset (10, 0) to (0, -10). The back pair holds
    // the opposite sine and takes it to (10, 0) again.
    case 90: fCos = 0; fSin = -1; fBackCos = 0; fBackSin = 1; break;
    case 180: fCos = -1; fSin = 0; fBackCos = -1; fBackSin = 0; break;
    case 270: fCos = 0; fSin = 1; fBackCos = 0; fBackSin = -1; break;
    default: break;
    }
    return fAngle;
}

// The sum is normalised too: 180 added to a stored 270 is 450, which gives 90.
int16_t CentredBoxMapping::AddAngle(int32_t a) const {
    return NormalizeAngle(static_cast<int16_t>(a + fAngle));
}

// A negative difference comes back into range: 90 less a stored 270 is -180, which gives 180.
int16_t CentredBoxMapping::SubtractAngle(int32_t a) const {
    return NormalizeAngle(static_cast<int16_t>(a - fAngle));
}

// After a quarter turn a source height lies along the destination's width. With a source 50 high
// and a destination 100 wide, 10 becomes 10 * 100 / 50 = 20.
int32_t CentredBoxMapping::ScaleVertical(int32_t v) const {
    const bool turned = fAngle == 90 || fAngle == 270;
    return Scale(v, turned ? fDestination.Width() : fDestination.Height(), fSource.Height());
}

int32_t CentredBoxMapping::ScaleHorizontal(int32_t v) const {
    const bool turned = fAngle == 90 || fAngle == 270;
    return Scale(v, turned ? fDestination.Height() : fDestination.Width(), fSource.Width());
}

// Takes a vertical destination length. At 90 and 270 that was a horizontal source length, so this
// undoes ScaleHorizontal there, not ScaleVertical, apart from truncation. UnscaleHorizontal pairs
// with ScaleVertical in the same way.
int32_t CentredBoxMapping::UnscaleVertical(int32_t v) const {
    const bool turned = fAngle == 90 || fAngle == 270;
    return turned ? Scale(v, fSource.Width(), fDestination.Height())
                  : Scale(v, fSource.Height(), fDestination.Height());
}

int32_t CentredBoxMapping::UnscaleHorizontal(int32_t v) const {
    const bool turned = fAngle == 90 || fAngle == 270;
    return turned ? Scale(v, fSource.Height(), fDestination.Width())
                  : Scale(v, fSource.Width(), fDestination.Width());
}

// Turns the offset from the source centre, scales it, then adds the destination centre; rounding
// comes last so that half units in the centres survive. Unturned, with source x 0..100 and
// destination x 200..400, x = 25 has offset -25, scaled to -50, and gives 300 - 50 = 250.
Pair CentredBoxMapping::MapPoint(int32_t x, int32_t y) const {
    const double dx = x - fSourceCenterX;
    const double dy = y - fSourceCenterY;
    const double rx = fCos * dx - fSin * dy;
    const double ry = fCos * dy + fSin * dx;
    double X, Y;
    if (fSin != 0) {
        X = Ratio(rx * fDestination.Height(), fSource.Width()) + fDestinationCenterX;
        Y = Ratio(ry * fDestination.Width(), fSource.Height()) + fDestinationCenterY;
    } else {
        X = Ratio(rx * fDestination.Width(), fSource.Width()) + fDestinationCenterX;
        Y = Ratio(ry * fDestination.Height(), fSource.Height()) + fDestinationCenterY;
    }
    return Pair(RoundAway(X), RoundAway(Y));
}

// Inverse of MapPoint up to rounding. In the turned branch the X ratio here is the reciprocal of
// MapPoint's Y ratio and the other way round, because the back turn exchanges the axes; a change
// to one method's ratios needs the matching change in the other.
Pair CentredBoxMapping::UnmapPoint(int32_t x, int32_t y) const {
    const double dx = x - fDestinationCenterX;
    const double dy = y - fDestinationCenterY;
    const double rx = fBackCos * dx - fBackSin * dy;
    const double ry = fBackCos * dy + fBackSin * dx;
    double X, Y;
    if (fSin != 0) {
        X = Ratio(rx * fSource.Height(), fDestination.Width()) + fSourceCenterX;
        Y = Ratio(ry * fSource.Width(), fDestination.Height()) + fSourceCenterY;
    } else {
        X = Ratio(rx * fSource.Width(), fDestination.Width()) + fSourceCenterX;
        Y = Ratio(ry * fSource.Height(), fDestination.Height()) + fSourceCenterY;
    }
    return Pair(RoundAway(X), RoundAway(Y));
}

Pair CentredBoxMapping::MapShortPoint(int32_t x, int32_t y) const {
    const Pair p = MapPoint(x, y);
    return Pair(Short(p.fX), Short(p.fY));
}

Pair CentredBoxMapping::UnmapShortPoint(int32_t x, int32_t y) const {
    const Pair p = UnmapPoint(x, y);
    return Pair(Short(p.fX), Short(p.fY));
}

// Null arrays write nothing and still return true. Two opposite corners are enough because quarter
// turns keep the sides parallel to the axes.
template <class Map>
bool CentredBoxMapping::MapBoxArrayWith(Box* out, const Box* in, int32_t n, Map map) const {
    if (out == nullptr || in == nullptr) return true;
    for (int32_t i = 0; i < n; ++i) {
        // Copied first, so that writing out[i] can't disturb the input when both arrays are the
        // same.
        const Box box = in[i];
        const Pair a = (this->*map)(box.fRight, box.fBottom);
        const Pair b = (this->*map)(box.fLeft, box.fTop);
        // A turn can swap the corners. At 180 degrees within 0..100 boxes, (10, 20, 30, 40) maps
        // to (90, 80, 70, 60), which is put in order as (70, 60, 90, 80).
        out[i] = Normalize(Box(b.fX, b.fY, a.fX, a.fY));
    }
    return true;
}

// Each corner is cut to 16 bits before the box is normalised, so a coordinate beyond that range
// wraps and can change which edge comes first. The wide form keeps 32 bits.
bool CentredBoxMapping::MapBoxArray(Box* out, const Box* in, int32_t n) const {
    return MapBoxArrayWith(out, in, n, &CentredBoxMapping::MapShortPoint);
}

bool CentredBoxMapping::MapBoxArrayWide(Box* out, const Box* in, int32_t n) const {
    return MapBoxArrayWith(out, in, n, &CentredBoxMapping::MapPoint);
}

bool CentredBoxMapping::UnmapBoxArray(Box* out, const Box* in, int32_t n) const {
    return MapBoxArrayWith(out, in, n, &CentredBoxMapping::UnmapShortPoint);
}

bool CentredBoxMapping::UnmapBoxArrayWide(Box* out, const Box* in, int32_t n) const {
    return MapBoxArrayWith(out, in, n, &CentredBoxMapping::UnmapPoint);
}

template <class P, class Map>
bool CentredBoxMapping::MapPointArray(P* out, const P* in, int32_t n, Map map) const {
    if (out == nullptr || in == nullptr) return true;
    for (int32_t i = 0; i < n; ++i) {
        const Pair p = (this->*map)(in[i].fX, in[i].fY);
        // Chosen at compile time by the point's size: 16-bit points need the cut whichever mapping
        // method was passed, while 32-bit points take the pair as it is.
        if constexpr (sizeof(P) == sizeof(ShortPair)) {
            out[i] = P{Short(p.fX), Short(p.fY)};
        } else {
            out[i] = p;
        }
    }
    return true;
}

bool CentredBoxMapping::MapPoints(Pair* out, const Pair* in, int32_t n) const {
    return MapPointArray(out, in, n, &CentredBoxMapping::MapShortPoint);
}
bool CentredBoxMapping::MapPoints(ShortPair* out, const ShortPair* in, int32_t n) const {
    return MapPointArray(out, in, n, &CentredBoxMapping::MapShortPoint);
}
bool CentredBoxMapping::MapPointsWide(Pair* out, const Pair* in, int32_t n) const {
    return MapPointArray(out, in, n, &CentredBoxMapping::MapPoint);
}
// Storage is 16 bits here, so the results equal those of MapPoints for the same type; only the
// Pair overloads differ between wide and short.
bool CentredBoxMapping::MapPointsWide(ShortPair* out, const ShortPair* in, int32_t n) const {
    return MapPointArray(out, in, n, &CentredBoxMapping::MapPoint);
}
bool CentredBoxMapping::UnmapPoints(Pair* out, const Pair* in, int32_t n) const {
    return MapPointArray(out, in, n, &CentredBoxMapping::UnmapShortPoint);
}
bool CentredBoxMapping::UnmapPoints(ShortPair* out, const ShortPair* in, int32_t n) const {
    return MapPointArray(out, in, n, &CentredBoxMapping::UnmapShortPoint);
}
bool CentredBoxMapping::UnmapPointsWide(Pair* out, const Pair* in, int32_t n) const {
    return MapPointArray(out, in, n, &CentredBoxMapping::UnmapPoint);
}
bool CentredBoxMapping::UnmapPointsWide(ShortPair* out, const ShortPair* in, int32_t n) const {
    return MapPointArray(out, in, n, &CentredBoxMapping::UnmapPoint);
}

// A raw 98304 is 1.5; with source x 0..100 and destination x 10..210 it gives 200 * 1.5 / 100 + 10
// = 13. Truncation applies after the offset is added, to the final coordinate.
bool CentredBoxMapping::ScaleFixedPoints(Pair* out, const FixedPair* in, int32_t n) const {
    if (out == nullptr || in == nullptr) return true;
    for (int32_t i = 0; i < n; ++i) {
        const double x = in[i].fX / 65536.0;
        const double y = in[i].fY / 65536.0;
        const double X = Ratio(fDestination.Width() * (x - fSource.fLeft), fSource.Width()) + fDestination.fLeft;
        const double Y = Ratio(fDestination.Height() * (y - fSource.fTop), fSource.Height()) + fDestination.fTop;
        out[i] = Pair(TruncSat(X), TruncSat(Y));
    }
    return true;
}

bool CentredBoxMapping::ScaleFixedPointsShort(ShortPair* out, const FixedPair* in, int32_t n) const {
    if (out == nullptr || in == nullptr) return true;
    for (int32_t i = 0; i < n; ++i) {
        Pair p;
        // Goes through a 32-bit pair one point at a time, since the output elements are too narrow
        // to receive it directly.
        ScaleFixedPoints(&p, &in[i], 1);
        out[i] = ShortPair{Short(p.fX), Short(p.fY)};
    }
    return true;
}

Box ClipBoxToDC(plat::DrawContext& dc, const Box& box) {
    const plat::Box clip = dc.ClipBounds();
    Box r(std::max(box.fLeft, clip.left), std::max(box.fTop, clip.top), std::min(box.fRight, clip.right),
          std::min(box.fBottom, clip.bottom));
    // Boxes that don't meet leave crossed edges, such as left 20 and right 10 for 0..10 against a
    // clip of 20..30; they are all returned as the same zero box.
    return r.IsNotEmpty() ? r : Box(0, 0, 0, 0);
}

} // namespace zibs
