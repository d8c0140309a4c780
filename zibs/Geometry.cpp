/*
 * Computes box and pair arithmetic in 64-bit integers or doubles and brings the results back to
 * 32-bit coordinates through Sat or TruncToCoordinate. Resizing, scaling and turning a box about
 * its centre go through CenteredOn, so they share one rule for where an odd size lands. BoxFitter
 * works in two stages: its constructor fixes the scale and an offset, then Fit and MapPoint apply
 * them without changing the object. The functions keep no state between calls; those taking a
 * non-const reference change their argument in place.
 */
#include "zibs/Geometry.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace zibs {

namespace {

constexpr int32_t Sat(int64_t v) {
    return UUDefaultGeometryTraits::Saturate(v);
}

// The cast through unsigned types keeps the low bits before the sign is applied: 40000 becomes
// -25536 and 70000 becomes 4464.
int32_t Low16(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) & 0xFFFFu));
}

// A double truncated toward zero into the coordinate range (NaN gives 0).
int32_t TruncToCoordinate(double v) {
    // NaN is the one value unequal to itself. It and the two range ends must be handled before the
    // cast, because converting an out-of-range double to int32_t is undefined.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// Matches exact values only, so -90 or 450 counts as no turn unless the caller runs NormalizeAngle
// first, as Rotate does.
bool IsQuarterTurn(int32_t angle) {
    return angle == 90 || angle == 270;
}

} // namespace

int16_t NormalizeAngle(int32_t angle) {
    int64_t n = angle;
    if (n >= 360) n %= 360;
    // Plain % would leave a negative remainder. For -90, 359 + 90 = 449, 449 % 360 = 89 and 359 -
    // 89 = 270. The 64-bit n keeps 359 - n from overflowing for the lowest int32 angle.
    if (n < 0) n = 359 - ((359 - n) % 360);
    return static_cast<int16_t>(n);
}

Box Normalize(const Box& box) {
    Box b = box;
    if (b.fRight < b.fLeft) std::swap(b.fLeft, b.fRight);
    if (b.fBottom < b.fTop) std::swap(b.fTop, b.fBottom);
    return b;
}

Box Narrowed(const Box& box) {
    return Box(Low16(box.fLeft), Low16(box.fTop), Low16(box.fRight), Low16(box.fBottom));
}

Pair CornerForAngle(const Box& box, int32_t angle) {
    switch (angle) {
    case 90: return box.BottomLeft();
    case 180: return box.BottomRight();
    case 270: return box.TopRight();
    default: return box.TopLeft();
    }
}

int32_t RotatedWidth(const Box& box, int32_t angle) {
    return IsQuarterTurn(angle) ? box.Height() : box.Width();
}

int32_t RotatedHeight(const Box& box, int32_t angle) {
    return IsQuarterTurn(angle) ? box.Width() : box.Height();
}

Size RotatedSize(const Box& box, int32_t angle) {
    return Size(RotatedWidth(box, angle), RotatedHeight(box, angle));
}

Size RotatedSizePair(const Box& box) {
    return RotatedSize(box, 0);
}

// The far edges are derived from the near ones rather than from the centre, so an odd size is not
// lost to halving: centre 10 with width 5 gives left 8 and right 13.
Box CenteredOn(const Pair& center, const Size& size) {
    const int32_t left = Sat(int64_t{center.fX} - Half(size.fDx));
    const int32_t top = Sat(int64_t{center.fY} - Half(size.fDy));
    return Box(left, top, Sat(int64_t{left} + size.fDx), Sat(int64_t{top} + size.fDy));
}

void SetCenter(Box& box, const Pair& center) {
    box = CenteredOn(center, box.Size());
}

void SetSizeAboutCenter(Box& box, const Size& size) {
    box = CenteredOn(box.Center(), size);
}

void ScaleAboutCenter(Box& box, double sx, double sy) {
    const Pair center = box.Center();
    const int32_t width = TruncToCoordinate(box.Width() * sx);
    const int32_t height = TruncToCoordinate(box.Height() * sy);
    box = CenteredOn(center, Size(width, height));
}

// Cross products compare the proportions without dividing. A 100 x 100 box with aspect 2:1 has 200
// > 100, so its height becomes 100 * 1 / 2 = 50. An aspect of (0, 0) makes both products 0 and
// leaves the box alone.
void FitAspect(Box& box, const Size& aspect) {
    const int64_t w = box.Width();
    const int64_t h = box.Height();
    const int64_t aw = aspect.fDx;
    const int64_t ah = aspect.fDy;
    const Pair center = box.Center();
    if (h * aw > w * ah) {
        if (aw == 0) return;
        const int32_t height = TruncToCoordinate(static_cast<double>(w) * ah / aw);
        box.fTop = Sat(int64_t{center.fY} - Half(height));
        box.fBottom = Sat(int64_t{box.fTop} + height);
    } else if (h * aw < w * ah) {
        if (ah == 0) return;
        const int32_t width = TruncToCoordinate(static_cast<double>(h) * aw / ah);
        box.fLeft = Sat(int64_t{center.fX} - Half(width));
        box.fRight = Sat(int64_t{box.fLeft} + width);
    }
}

void Rotate(Box& box, int32_t angle) {
    const int16_t n = NormalizeAngle(angle);
    if (IsQuarterTurn(n)) box = CenteredOn(box.Center(), Size(box.Height(), box.Width()));
}

void RotateQuarterTurns(Box& box, int32_t angle, const Pair& origin) {
    // Counts quarters in the opposite direction: 90 gives 270 / 90 = 3, and 270 gives 1. The
    // division truncates, so an angle between quarters acts as the next one up; 1 gives 359 / 90 =
    // 3, like 90.
    const int32_t q = NormalizeAngle(360 - int64_t{angle} % 360) / 90;
    Box b = box;
    b -= Size(origin.fX, origin.fY);
    auto neg = [](int32_t v) { return Sat(-int64_t{v}); };
    // Bit 2 is a half turn and bit 1 maps (x, y) to (-y, x). With q = 3 both run, giving (y, -x),
    // the same result as RotateQuarter for 90.
    if (q & 2) b = Box(neg(b.fLeft), neg(b.fTop), neg(b.fRight), neg(b.fBottom));
    if (q & 1) b = Box(neg(b.fTop), b.fLeft, neg(b.fBottom), b.fRight);
    // Negation swaps the order of opposite edges, so they are put back in order before the origin
    // is added again.
    b = Normalize(b);
    b += Size(origin.fX, origin.fY);
    box = b;
}

void UnionWith(Box& box, const Box& other) {
    box.Union(other);
}

Box Union(const Box& a, const Box& b) {
    Box r = a;
    r.Union(b);
    return r;
}

void IntersectWith(Box& box, const Box& other) {
    box.IntersectWith(other);
}

Box Intersection(const Box& a, const Box& b) {
    return a.Intersection(b);
}

double VisibleFraction(const Box& box, const Box& other) {
    // The union equals other exactly when box adds nothing to it, which also covers a box that the
    // union ignores as empty.
    if (Union(other, box) == other) return 1.0;
    const Pair center = box.Center();
    const double cx = center.fX;
    const double cy = center.fY;
    double f = 1.0;
    // A side of the box that stands on its own centre line cannot cross an
    // edge by a finite factor; such sides are skipped instead of dividing by 0.
    if (box.fLeft < other.fLeft && cx != box.fLeft) f = (cx - other.fLeft) / (cx - box.fLeft);
    // The smallest factor over the crossing sides wins. A box from 0 to 100 against an edge at 25
    // has centre 50 and gives (50 - 25) / (50 - 0) = 0.5. The factor turns negative when the
    // centre itself lies beyond the crossed edge.
    if (box.fTop < other.fTop && cy != box.fTop) f = std::min(f, (cy - other.fTop) / (cy - box.fTop));
    if (box.fRight > other.fRight && box.fRight != cx) f = std::min(f, (other.fRight - cx) / (box.fRight - cx));
    if (box.fBottom > other.fBottom && box.fBottom != cy)
        f = std::min(f, (other.fBottom - cy) / (box.fBottom - cy));
    return f;
}

Box Scaled(const Box& box, int32_t factor) {
    return Box(Sat(int64_t{box.fLeft} * factor), Sat(int64_t{box.fTop} * factor), Sat(int64_t{box.fRight} * factor),
               Sat(int64_t{box.fBottom} * factor));
}

Pair Narrowed(const Pair& pair) {
    return Pair(Low16(pair.fX), Low16(pair.fY));
}

void RotateQuarter(Pair& pair, int32_t angle) {
    auto neg = [](int32_t v) { return Sat(-int64_t{v}); };
    switch (angle) {
    case 90: pair = Pair(pair.fY, neg(pair.fX)); break;
    case 180: pair = Pair(neg(pair.fX), neg(pair.fY)); break;
    case 270: pair = Pair(neg(pair.fY), pair.fX); break;
    default: break;
    }
}

int32_t Length(const Size& vector) {
    const int64_t ax = std::llabs(int64_t{vector.fDx});
    const int64_t ay = std::llabs(int64_t{vector.fDy});
    // The guess is the longer side plus half the shorter. For (30, 40) it is 55; the first step
    // gives (2500 / 55 + 55) / 2 = 50, where it stays. Only a zero vector gives 0, which must
    // return before the division by g.
    int64_t g = ax > ay ? ax + ay / 2 : ay + ax / 2;
    if (g == 0) return 0;
    const int64_t s = ax * ax + ay * ay;
    for (int step = 0; step < 3; ++step) g = (s / g + g) / 2;
    return Sat(g);
}

void SetLength(Size& vector, int32_t n) {
    const int64_t length = Length(vector);
    if (length == 0) return;
    // Multiplying before dividing keeps the precision: (30, 40) set to 5 gives 150 / 50 = 3 and
    // 200 / 50 = 4. Truncation can leave the result slightly shorter than n.
    vector.fDx = Sat(int64_t{vector.fDx} * n / length);
    vector.fDy = Sat(int64_t{n} * vector.fDy / length);
}

// --- BoxFitter ----------------------------------------------------------------

BoxFitter::BoxFitter(const Box& source, const Box& destination, const bool& keepAspect) {
    // Returning here leaves fActive false, so Fit and MapPoint hand back their argument unchanged.
    if (!source.IsNotEmpty() || !destination.IsNotEmpty()) return;
    Box d = destination;
    if (keepAspect) {
        const double w1 = source.Width();
        const double h1 = source.Height();
        const double w2 = destination.Width();
        const double h2 = destination.Height();
        // True when the destination is too wide for the source's proportions, so its width is cut;
        // otherwise its height is. Source 100 x 50 into 200 x 200 gives height 200 * 50 / 100 =
        // 100, moved down by (200 - 100) / 2 = 50.
        if (h2 * w1 < w2 * h1) {
            const int32_t width = TruncToCoordinate(std::floor(h2 * w1 / h1 + 0.5));
            d.fLeft = Sat(int64_t{destination.fLeft} + Half(int64_t{destination.Width()} - width));
            d.fRight = Sat(int64_t{d.fLeft} + width);
        } else {
            const int32_t height = TruncToCoordinate(std::floor(w2 * h1 / w1 + 0.5));
            d.fTop = Sat(int64_t{destination.fTop} + Half(int64_t{destination.Height()} - height));
            d.fBottom = Sat(int64_t{d.fTop} + height);
        }
    }
    // Must be set, along with the four sizes, before MapPoint is called below, since an inactive
    // fitter would return the corner unscaled. fOffset is still zero then, so the difference makes
    // the source's top left land exactly on d's.
    fActive = true;
    fDestinationWidth = d.Width();
    fDestinationHeight = d.Height();
    fSourceWidth = source.Width();
    fSourceHeight = source.Height();
    const Pair mapped = MapPoint(source.TopLeft());
    fOffset = d.TopLeft() - mapped;
}

int32_t BoxFitter::MapX(int32_t x) const {
    // floor(v + 0.5) rounds halves upward for negative values too: at half scale 3 maps to 2 and
    // -3 to -1.
    return TruncToCoordinate(std::floor(x * fDestinationWidth / fSourceWidth + 0.5)) ;
}

int32_t BoxFitter::MapY(int32_t y) const {
    return TruncToCoordinate(std::floor(y * fDestinationHeight / fSourceHeight + 0.5));
}

Box BoxFitter::Fit(const Box& box) const {
    if (!fActive) return box;
    // Edges are mapped one by one, not as position and size, so boxes sharing an edge still share
    // it afterwards. Mapped sizes can therefore differ by one: at half scale, before the offset,
    // 1..2 becomes 1..1 and 2..3 becomes 1..2.
    Box b(MapX(box.fLeft), MapY(box.fTop), MapX(box.fRight), MapY(box.fBottom));
    return b + fOffset;
}

Pair BoxFitter::MapPoint(const Pair& point) const {
    if (!fActive) return point;
    return Pair(MapX(point.fX), MapY(point.fY)) + fOffset;
}

} // namespace zibs
