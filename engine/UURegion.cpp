#include "engine/UURegion.h"

#include <limits>

namespace {

// Sums of areas saturate rather than overflow; only boxes near the limits of
// the coordinate range come anywhere near them.
int64_t AddClamped(int64_t a, int64_t b) {
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return sum;
}

// a - b, saturating like AddClamped. Negating b first would overflow for the
// most negative area, which an inverted box near the coordinate limits has.
int64_t SubtractClamped(int64_t a, int64_t b) {
    int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference))
        return b > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return difference;
}

// The exact area of a valid box. Its width and height are below 2^32, so the
// product and any sum of disjoint parts of one box fit in 64 unsigned bits.
uint64_t ValidBoxArea(const UUBox& b) {
    return static_cast<uint64_t>(int64_t{b.fRight} - b.fLeft) * static_cast<uint64_t>(int64_t{b.fBottom} - b.fTop);
}

UUBox UnionOf(const UUBox& a, const UUBox& b) {
    UUBox u = a;
    u.Union(b);
    return u;
}

// Which of cur's edges lie within B's: 1 left, 2 right, 4 top, 8 bottom.
enum : int { kLeftIn = 1, kRightIn = 2, kTopIn = 4, kBottomIn = 8 };

}  // namespace

void UURegion::Set(const UUBox& box) {
    fCount = 0;
    Add(box);
}

void UURegion::AddIfNotEmpty(const UUBox& box) {
    if (box.IsNotEmpty()) Add(box);
}

void UURegion::AddRegion(const UURegion& other) {
    // A copy, so that adding a region to itself reads boxes that stay put.
    const UURegion source = other;
    for (const UUBox& box : source) Add(box);
}

void UURegion::RemoveBox(int32_t i) {
    if (i != fCount - 1) fBoxes[i] = fBoxes[fCount - 1];
    --fCount;
}

// The new box is cut against every box already held, from the last to the
// first. Where it meets a box it either shrinks itself, shrinks that box, or
// splits that box (the parts go to the end, out of the scan), and for corner
// overlaps it takes over the overlapping band of that box and leaves the rest
// of itself on a pending stack for a later pass. When a split would need a
// 21st box, or the pending stack is full, or the region is full when the
// remainder is to be appended, the remainder is united with a held box and
// that union is added again in its place.
void UURegion::Add(const UUBox& box) {
    UUBox pending[kMaxBoxes];
    int32_t pendingCount = 0;
    UUBox incoming = box;
    bool added = false;

    for (;;) {
        if (pendingCount == 0 && !incoming.IsNotEmpty()) break;
        UUBox cur;
        if (incoming.IsEmpty()) {
            cur = pending[--pendingCount];
        } else {
            cur = incoming;
            incoming = UUBox::UUBoxBaseZero();
        }

        int32_t target = -1;
        bool full = false;
        for (int32_t i = fCount - 1; i >= 0 && !cur.IsEmpty(); --i) {
            UUBox& b = fBoxes[i];
            if (!cur.Intersects(b)) continue;
            if (b.ContainsBox(cur)) {
                cur = UUBox::UUBoxBaseZero();
                continue;
            }
            if (cur.ContainsBox(b)) {
                RemoveBox(i);
                continue;
            }
            const int code = (cur.fLeft >= b.fLeft ? kLeftIn : 0) + (cur.fRight <= b.fRight ? kRightIn : 0) +
                             (cur.fTop >= b.fTop ? kTopIn : 0) + (cur.fBottom <= b.fBottom ? kBottomIn : 0);
            const bool regionFull = fCount == kMaxBoxes;
            const bool stackFull = pendingCount == kMaxBoxes;
            const UUBox old = cur;  // the corner rules use cur's edges before the step
            const UUBox bOld = b;
            switch (code) {
            case kLeftIn:  // cur covers B's right side across its full height
                b.fRight = cur.fLeft;
                break;
            case kRightIn:  // B's left side
                b.fLeft = cur.fRight;
                break;
            case kTopIn:  // B's bottom side across its full width
                b.fBottom = cur.fTop;
                break;
            case kBottomIn:  // B's top side
                b.fTop = cur.fBottom;
                break;
            case kLeftIn + kRightIn + kTopIn:  // sticks out only below
                cur.fTop = b.fBottom;
                break;
            case kLeftIn + kRightIn + kBottomIn:  // only above
                cur.fBottom = b.fTop;
                break;
            case kLeftIn + kTopIn + kBottomIn:  // only to the right
                cur.fLeft = b.fRight;
                break;
            case kRightIn + kTopIn + kBottomIn:  // only to the left
                cur.fRight = b.fLeft;
                break;
            case kLeftIn + kRightIn: {  // crosses B vertically: B loses a middle column
                if (regionFull) { target = i; full = true; break; }
                RemoveBox(i);
                const UUBox left(bOld.fLeft, bOld.fTop, old.fLeft, bOld.fBottom);
                const UUBox right(old.fRight, bOld.fTop, bOld.fRight, bOld.fBottom);
                if (left.IsNotEmpty()) AppendBox(left);
                if (right.IsNotEmpty()) AppendBox(right);
                break;
            }
            case kTopIn + kBottomIn: {  // crosses B horizontally: B loses a middle row
                if (regionFull) { target = i; full = true; break; }
                RemoveBox(i);
                const UUBox top(bOld.fLeft, bOld.fTop, bOld.fRight, old.fTop);
                const UUBox bottom(bOld.fLeft, old.fBottom, bOld.fRight, bOld.fBottom);
                if (top.IsNotEmpty()) AppendBox(top);
                if (bottom.IsNotEmpty()) AppendBox(bottom);
                break;
            }
            case kLeftIn + kTopIn:      // covers B's bottom-right corner
            case kRightIn + kTopIn: {   // bottom-left corner
                const bool limited = code == kLeftIn + kTopIn ? stackFull : (regionFull || stackFull);
                if (limited) { target = i; full = true; break; }
                const UUBox below(old.fLeft, bOld.fBottom, old.fRight, old.fBottom);
                if (below.IsNotEmpty()) pending[pendingCount++] = below;
                cur = code == kLeftIn + kTopIn ? UUBox(bOld.fLeft, old.fTop, old.fRight, bOld.fBottom)
                                               : UUBox(old.fLeft, old.fTop, bOld.fRight, bOld.fBottom);
                RemoveBox(i);
                const UUBox rest(bOld.fLeft, bOld.fTop, bOld.fRight, old.fTop);
                if (rest.IsNotEmpty()) AppendBox(rest);
                break;
            }
            case kLeftIn + kBottomIn:      // covers B's top-right corner
            case kRightIn + kBottomIn: {   // top-left corner
                if (regionFull || stackFull) { target = i; full = true; break; }
                const UUBox above(old.fLeft, old.fTop, old.fRight, bOld.fTop);
                if (above.IsNotEmpty()) pending[pendingCount++] = above;
                cur = code == kLeftIn + kBottomIn ? UUBox(bOld.fLeft, bOld.fTop, old.fRight, old.fBottom)
                                                  : UUBox(old.fLeft, bOld.fTop, bOld.fRight, old.fBottom);
                RemoveBox(i);
                const UUBox rest(bOld.fLeft, old.fBottom, bOld.fRight, bOld.fBottom);
                if (rest.IsNotEmpty()) AppendBox(rest);
                break;
            }
            default:  // 0 and 15 mean containment, handled above
                break;
            }
            if (full) break;
        }

        if (!full) {
            if (cur.IsEmpty()) continue;
            if (fCount < kMaxBoxes) {
                AppendBox(cur);
                added = true;
                continue;
            }
            target = ChooseMergeTarget(cur);
        }
        // Full: the remainder and the target box are replaced by their union,
        // which is added next, before any pending box.
        incoming = UnionOf(cur, fBoxes[target]);
        RemoveBox(target);
    }

    if (added) Coalesce();
}

int32_t UURegion::ChooseMergeTarget(const UUBox& box) const {
    int32_t best = -1;
    int64_t bestCost = 0;
    for (int32_t i = fCount - 1; i >= 0; --i) {
        const UUBox u = UnionOf(box, fBoxes[i]);
        int64_t cost = SubtractClamped(u.Area(), box.Area());
        int32_t swallowed = 0;
        for (int32_t k = fCount - 1; k >= 0; --k) {
            const UUBox& other = fBoxes[k];
            if (!other.Intersects(u)) continue;
            const int outside = (other.fLeft < u.fLeft) + (other.fRight > u.fRight) + (other.fTop < u.fTop) +
                                (other.fBottom > u.fBottom);
            if (outside == 4) continue;
            // What the union covers of this box is already covered; what box
            // itself covers of it would be counted twice otherwise.
            const int64_t inside = outside == 0 ? other.Area() : other.Intersection(u).Area();
            cost = AddClamped(cost, -inside);
            cost = AddClamped(cost, other.Intersection(box).Area());
            if (outside == 0) ++swallowed;
            if (outside == 2) --swallowed;
        }
        if (best < 0 || (swallowed > 0 && cost < bestCost)) {
            best = i;
            bestCost = cost;
            if (cost == 0) break;
        }
    }
    return best;
}

void UURegion::Coalesce() {
    bool merged = true;
    while (merged) {
        merged = false;
        for (int32_t a = fCount - 1; a >= 0 && !merged; --a) {
            for (int32_t j = a - 1; j >= 0; --j) {
                const UUBox& A = fBoxes[a];
                const UUBox& B = fBoxes[j];
                const bool stacked = A.fLeft == B.fLeft && A.fRight == B.fRight &&
                                     (A.fTop == B.fBottom || A.fBottom == B.fTop);
                const bool sideBySide = A.fLeft != B.fLeft && A.fTop == B.fTop && A.fBottom == B.fBottom &&
                                        (A.fLeft == B.fRight || A.fRight == B.fLeft);
                if (stacked || sideBySide) {
                    fBoxes[j] = UnionOf(A, B);
                    RemoveBox(a);
                    merged = true;
                    break;
                }
            }
        }
    }
}

void UURegion::Offset(const UUDelta& delta) {
    bool clamped = false;
    for (int32_t i = 0; i < fCount; ++i) {
        const UUDelta size = fBoxes[i].Size();
        fBoxes[i].Offset(delta);
        if (fBoxes[i].Size() != size) clamped = true;
    }
    // Boxes pushed against the limits of the coordinate range lose their
    // outer part and may collapse onto each other; build the region again so
    // that its boxes stay non-empty and disjoint.
    if (clamped) {
        const UURegion moved = *this;
        fCount = 0;
        AddRegion(moved);
    }
}

void UURegion::IntersectWithBox(const UUBox& box) {
    UURegion result;
    for (const UUBox& b : *this) {
        const UUBox part = b.Intersection(box);
        if (part.IsNotEmpty()) result.Add(part);
    }
    *this = result;
}

void UURegion::IntersectWithRegion(const UURegion& other) {
    UURegion result;
    for (const UUBox& c : other) {
        for (const UUBox& b : *this) {
            const UUBox part = c.Intersection(b);
            if (part.IsNotEmpty()) result.Add(part);
        }
    }
    *this = result;
}

void UURegion::Sort() {
    for (int32_t slot = 0; slot < fCount; ++slot) {
        int32_t smallest = slot;
        for (int32_t k = slot + 1; k < fCount; ++k) {
            const UUBox& a = fBoxes[k];
            const UUBox& s = fBoxes[smallest];
            if (a.fTop < s.fTop || (a.fTop == s.fTop && a.fLeft < s.fLeft)) smallest = k;
        }
        if (smallest != slot) {
            const UUBox t = fBoxes[slot];
            fBoxes[slot] = fBoxes[smallest];
            fBoxes[smallest] = t;
        }
    }
}

bool UURegion::OverlapsBox(const UUBox& box) const {
    for (const UUBox& b : *this)
        if (b.Intersects(box)) return true;
    return false;
}

bool UURegion::OverlapsRegion(const UURegion& other) const {
    for (const UUBox& b : *this)
        if (other.OverlapsBox(b)) return true;
    return false;
}

bool UURegion::ContainsPoint(const UUPoint& point) const {
    for (const UUBox& b : *this)
        if (b.Contains(point)) return true;
    return false;
}

bool UURegion::CoversBox(const UUBox& box) const {
    // An inverted box clips to nothing everywhere; it counts as covered only
    // when its area is 0, as the sum of its (empty) parts is.
    if (!box.IsValid()) return box.Area() == 0;
    // The boxes are disjoint, so their parts inside box add up to at most
    // box's area, exactly, in 64 unsigned bits.
    uint64_t covered = 0;
    for (const UUBox& b : *this) covered += ValidBoxArea(b.Intersection(box));
    return covered == ValidBoxArea(box);
}

bool UURegion::CoversRegion(const UURegion& other) const {
    for (const UUBox& b : other)
        if (!CoversBox(b)) return false;
    return true;
}

UUBox UURegion::Bounds() const {
    UUBox bounds = UUBox::UUBoxBaseZero();
    for (const UUBox& b : *this) bounds.Union(b);
    return bounds;
}

int64_t UURegion::Area() const {
    int64_t area = 0;
    for (const UUBox& b : *this) area = AddClamped(area, b.Area());
    return area;
}
