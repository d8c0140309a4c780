#pragma once
// The engine's geometry: a point, a delta (an offset or a size) and a box, all
// of signed 32-bit coordinates with the y axis pointing down. Clipping, hit
// testing, invalidation and scrolling everywhere rely on the exact rules kept
// here, so every subsystem uses these operations rather than its own.
//
// A box is half-open: it covers left <= x < right and top <= y < bottom.
// Three different tests of emptiness exist and callers pick deliberately:
//   IsEmpty     left == right or top == bottom (an inverted box is NOT empty)
//   IsNotEmpty  left < right and top < bottom
//   IsValid     right >= left and bottom >= top
//
// Coordinates never overflow: every sum, difference and size is computed
// wide and saturated to the 32-bit range, so data from a damaged file gives a
// usable (clamped) box rather than undefined behaviour. Saturation keeps the
// order of values, so a valid box stays valid when it is moved.
//
// Threads: plain copyable values with no owner; one thread at a time per value.
//
// Contents:
//   traits          UUDefaultGeometryTraits (the coordinate type, saturation)
//   delta           UUDeltaBase<>, short name UUDelta
//   point           UUPointBase<>, short name UUPoint
//   box             UUBoxBase<>,   short name UUBox (text form "UUBox(l,t,r,b)")

#include "platform/Message.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>

// --- Traits ---------------------------------------------------------------------------

// Fixes the coordinate type of the three geometry templates to signed 32 bits;
// the only traits argument the engine uses.
struct UUDefaultGeometryTraits {
    using Coordinate = int32_t;

    // A wide value clamped into the coordinate range.
    static constexpr Coordinate Saturate(int64_t value) {
        constexpr int64_t kLow = std::numeric_limits<Coordinate>::min();
        constexpr int64_t kHigh = std::numeric_limits<Coordinate>::max();
        return static_cast<Coordinate>(value < kLow ? kLow : (value > kHigh ? kHigh : value));
    }
};

template <class Traits> class UUPointBase;

// --- Delta ----------------------------------------------------------------------------

// An offset (dx, dy), also used as a size (width, height).
template <class Traits>
class UUDeltaBase {
public:
    using Coordinate = typename Traits::Coordinate;

    // Leaves the values unset.
    UUDeltaBase() = default;
    constexpr UUDeltaBase(Coordinate dx, Coordinate dy) : fDx(dx), fDy(dy) {}
    // The point's values taken as an offset from the origin.
    static constexpr UUDeltaBase UUDeltaBaseFromPoint(const UUPointBase<Traits>& point) {
        return UUDeltaBase(point.fX, point.fY);
    }

    friend constexpr bool operator==(const UUDeltaBase& a, const UUDeltaBase& b) {
        return a.fDx == b.fDx && a.fDy == b.fDy;
    }

    constexpr UUDeltaBase operator-() const {
        return UUDeltaBase(Traits::Saturate(-int64_t{fDx}), Traits::Saturate(-int64_t{fDy}));
    }
    // Each value divided by n, truncating toward zero. A divisor of 0 has no
    // meaningful result and gives (0, 0) instead of a crash.
    constexpr UUDeltaBase operator/(int n) const {
        if (n == 0) return UUDeltaBase(0, 0);
        return UUDeltaBase(Traits::Saturate(int64_t{fDx} / n), Traits::Saturate(int64_t{fDy} / n));
    }

    Coordinate fDx;
    Coordinate fDy;
};

// --- Point ----------------------------------------------------------------------------

template <class Traits>
class UUPointBase {
public:
    using Coordinate = typename Traits::Coordinate;
    using Delta = UUDeltaBase<Traits>;

    // Leaves the values unset.
    UUPointBase() = default;
    constexpr UUPointBase(Coordinate x, Coordinate y) : fX(x), fY(y) {}
    // From the platform's point (the window system's point record).
    static constexpr UUPointBase UUPointBaseFromPOINT(const plat::Point& point) {
        return UUPointBase(point.x, point.y);
    }

    friend constexpr bool operator==(const UUPointBase& a, const UUPointBase& b) {
        return a.fX == b.fX && a.fY == b.fY;
    }

    constexpr UUPointBase& operator+=(const Delta& d) {
        fX = Traits::Saturate(int64_t{fX} + d.fDx);
        fY = Traits::Saturate(int64_t{fY} + d.fDy);
        return *this;
    }
    constexpr UUPointBase& operator-=(const Delta& d) {
        fX = Traits::Saturate(int64_t{fX} - d.fDx);
        fY = Traits::Saturate(int64_t{fY} - d.fDy);
        return *this;
    }
    constexpr UUPointBase operator+(const Delta& d) const { UUPointBase p = *this; return p += d; }
    constexpr UUPointBase operator-(const Delta& d) const { UUPointBase p = *this; return p -= d; }
    // The delta that leads from other to this point.
    constexpr Delta operator-(const UUPointBase& other) const {
        return Delta(Traits::Saturate(int64_t{fX} - other.fX), Traits::Saturate(int64_t{fY} - other.fY));
    }

    Coordinate fX;
    Coordinate fY;
};

// --- Box ------------------------------------------------------------------------------

template <class Traits>
class UUBoxBase {
public:
    using Coordinate = typename Traits::Coordinate;
    using Point = UUPointBase<Traits>;
    using Delta = UUDeltaBase<Traits>;

    // Leaves the values unset; UUBoxBaseZero makes the all-zero box.
    UUBoxBase() = default;
    // The four values as passed; an inverted box is kept as it is.
    constexpr UUBoxBase(Coordinate left, Coordinate top, Coordinate right, Coordinate bottom)
        : fLeft(left), fTop(top), fRight(right), fBottom(bottom) {}
    static constexpr UUBoxBase UUBoxBaseFromCorners(const Point& topLeft, const Point& bottomRight) {
        return UUBoxBase(topLeft.fX, topLeft.fY, bottomRight.fX, bottomRight.fY);
    }
    static constexpr UUBoxBase UUBoxBaseFromPointAndSize(const Point& topLeft, const Delta& size) {
        return UUBoxBase(topLeft.fX, topLeft.fY, Traits::Saturate(int64_t{topLeft.fX} + size.fDx),
                         Traits::Saturate(int64_t{topLeft.fY} + size.fDy));
    }
    static constexpr UUBoxBase UUBoxBaseZero() { return UUBoxBase(0, 0, 0, 0); }

    // --- Measures (negative for an inverted box) ---
    constexpr Coordinate Width() const { return Traits::Saturate(WideWidth()); }
    constexpr Coordinate Height() const { return Traits::Saturate(WideHeight()); }
    constexpr Delta Size() const { return Delta(Width(), Height()); }
    // Width times height. 64 bits wide so that large boxes give their true
    // area; clamped to the 64-bit range for the few extreme boxes whose exact
    // product exceeds it.
    constexpr int64_t Area() const {
        int64_t area = 0;
        if (__builtin_mul_overflow(WideWidth(), WideHeight(), &area))
            return (WideWidth() < 0) != (WideHeight() < 0) ? std::numeric_limits<int64_t>::min()
                                                            : std::numeric_limits<int64_t>::max();
        return area;
    }
    constexpr Point TopLeft() const { return Point(fLeft, fTop); }
    constexpr Point TopRight() const { return Point(fRight, fTop); }
    constexpr Point BottomLeft() const { return Point(fLeft, fBottom); }
    constexpr Point BottomRight() const { return Point(fRight, fBottom); }
    // (left + width / 2, top + height / 2), the halves truncated toward zero.
    // Computed from the exact width, so the result always lies between the edges.
    constexpr Point Center() const {
        return Point(static_cast<Coordinate>(fLeft + WideWidth() / 2),
                     static_cast<Coordinate>(fTop + WideHeight() / 2));
    }
    constexpr void SetWidth(Coordinate width) { fRight = Traits::Saturate(int64_t{fLeft} + width); }
    constexpr void SetHeight(Coordinate height) { fBottom = Traits::Saturate(int64_t{fTop} + height); }
    constexpr void SetSize(const Delta& size) { SetWidth(size.fDx); SetHeight(size.fDy); }
    // The same four values as the platform's box record, for drawing calls.
    constexpr plat::Box AsRECT() const { return plat::Box{fLeft, fTop, fRight, fBottom}; }

    // --- Predicates ---
    constexpr bool IsEmpty() const { return fLeft == fRight || fTop == fBottom; }
    constexpr bool IsNotEmpty() const { return fLeft < fRight && fTop < fBottom; }
    constexpr bool IsValid() const { return fRight >= fLeft && fBottom >= fTop; }
    friend constexpr bool operator==(const UUBoxBase& a, const UUBoxBase& b) {
        return a.fLeft == b.fLeft && a.fTop == b.fTop && a.fRight == b.fRight && a.fBottom == b.fBottom;
    }
    constexpr bool Contains(const Point& p) const {
        return fLeft <= p.fX && p.fX < fRight && fTop <= p.fY && p.fY < fBottom;
    }
    constexpr bool ContainsPoint(const Point& p) const { return Contains(p); }
    // Edges may coincide.
    constexpr bool ContainsBox(const UUBoxBase& o) const {
        return o.fLeft >= fLeft && o.fRight <= fRight && o.fTop >= fTop && o.fBottom <= fBottom;
    }
    // Boxes that only touch do not intersect.
    constexpr bool Intersects(const UUBoxBase& o) const {
        return o.fLeft < fRight && fLeft < o.fRight && o.fTop < fBottom && fTop < o.fBottom;
    }

    // --- Arithmetic ---
    constexpr void Offset(const Delta& d) { MoveBy(d.fDx, d.fDy); }
    constexpr UUBoxBase& operator+=(const Delta& d) { MoveBy(d.fDx, d.fDy); return *this; }
    constexpr UUBoxBase& operator-=(const Delta& d) { MoveBy(-int64_t{d.fDx}, -int64_t{d.fDy}); return *this; }
    constexpr UUBoxBase operator+(const Delta& d) const { UUBoxBase b = *this; return b += d; }
    constexpr void Inflate(Coordinate n) { InflateBy(n); }
    constexpr void Shrink(Coordinate n) { InflateBy(-int64_t{n}); }
    // In place: the overlap with other; the all-zero box when the overlap is
    // not valid (disjoint boxes). Boxes that only touch keep a valid empty box.
    constexpr void ClipTo(const UUBoxBase& o) {
        if (o.fLeft > fLeft) fLeft = o.fLeft;
        if (o.fTop > fTop) fTop = o.fTop;
        if (o.fRight < fRight) fRight = o.fRight;
        if (o.fBottom < fBottom) fBottom = o.fBottom;
        if (!IsValid()) *this = UUBoxBaseZero();
    }
    constexpr void IntersectWith(const UUBoxBase& o) { ClipTo(o); }
    constexpr UUBoxBase Intersection(const UUBoxBase& o) const { UUBoxBase b = *this; b.ClipTo(o); return b; }
    // In place: the smallest box holding both. A box empty by IsEmpty does not
    // count; an inverted box does.
    constexpr void Union(const UUBoxBase& o) {
        if (IsEmpty()) { *this = o; return; }
        if (o.IsEmpty()) return;
        if (o.fLeft < fLeft) fLeft = o.fLeft;
        if (o.fTop < fTop) fTop = o.fTop;
        if (o.fRight > fRight) fRight = o.fRight;
        if (o.fBottom > fBottom) fBottom = o.fBottom;
    }
    // The point limited to the closed range [left, right] x [top, bottom]: the
    // result may lie on the right or bottom edge, just outside the box.
    constexpr Point ClampPoint(const Point& p) const {
        Point r = p;
        if (r.fX > fRight) r.fX = fRight;
        if (r.fX < fLeft) r.fX = fLeft;
        if (r.fY > fBottom) r.fY = fBottom;
        if (r.fY < fTop) r.fY = fTop;
        return r;
    }

    // --- Text form ---
    static constexpr const char* kTextFormat = "UUBox(%d,%d,%d,%d)";
    // Writes "UUBox(left,top,right,bottom)" into buffer (capacity bytes,
    // always terminated when capacity > 0); false when it had to be cut.
    bool ToText(char* buffer, size_t capacity) const {
        if (buffer == nullptr || capacity == 0) return false;
        int n = std::snprintf(buffer, capacity, kTextFormat, static_cast<int>(fLeft), static_cast<int>(fTop),
                              static_cast<int>(fRight), static_cast<int>(fBottom));
        return n >= 0 && static_cast<size_t>(n) < capacity;
    }

    Coordinate fLeft;
    Coordinate fTop;
    Coordinate fRight;
    Coordinate fBottom;

private:
    constexpr int64_t WideWidth() const { return int64_t{fRight} - fLeft; }
    constexpr int64_t WideHeight() const { return int64_t{fBottom} - fTop; }
    constexpr void MoveBy(int64_t dx, int64_t dy) {
        fLeft = Traits::Saturate(fLeft + dx);
        fRight = Traits::Saturate(fRight + dx);
        fTop = Traits::Saturate(fTop + dy);
        fBottom = Traits::Saturate(fBottom + dy);
    }
    constexpr void InflateBy(int64_t n) {
        fLeft = Traits::Saturate(fLeft - n);
        fTop = Traits::Saturate(fTop - n);
        fRight = Traits::Saturate(fRight + n);
        fBottom = Traits::Saturate(fBottom + n);
    }
};

// --- Short names ----------------------------------------------------------------------

using UUDelta = UUDeltaBase<UUDefaultGeometryTraits>;
using UUPoint = UUPointBase<UUDefaultGeometryTraits>;
using UUBox = UUBoxBase<UUDefaultGeometryTraits>;

// A box is four 32-bit values in the order left, top, right, bottom, laid out
// like the platform's box record; a point two, like the platform's point.
static_assert(sizeof(UUBox) == 16 && sizeof(plat::Box) == 16);
static_assert(sizeof(UUPoint) == 8 && sizeof(plat::Point) == 8);
static_assert(sizeof(UUDelta) == 8);
