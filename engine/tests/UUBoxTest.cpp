/*
 * Pins down the arithmetic of integer boxes, points and deltas, mostly through tables of literal
 * inputs and expected results. A box keeps its four edges as given, so inverted boxes are ordinary
 * inputs here and each operation has a stated result for them. Right and bottom edges lie outside
 * the box when points are tested, and results beyond 32 bits clamp to the range instead of
 * wrapping. The tests share just the two range limits and can run in any order.
 */
#include "engine/UUBox.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>

// Failure messages show boxes in their text form.
void PrintTo(const UUBox& box, std::ostream* os) {
    // The longest form has four 11-character numbers, 54 characters in all, so 64 bytes are
    // enough. PrintTo stays outside the unnamed namespace because googletest looks it up in the
    // namespace of UUBox.
    char text[64];
    box.ToText(text, sizeof text);
    *os << text;
}

namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A box is empty when either pair of opposite edges is equal, not empty when both pairs are
// strictly in order, and valid when neither pair is reversed. An inverted box can fail all three,
// so the negation of IsEmpty cannot replace IsNotEmpty.
struct EmptinessCase {
    UUBox box;
    bool empty, notEmpty, valid;
};

TEST(UUBox, ThreeNotionsOfEmptinessDiffer) {
    const EmptinessCase cases[] = {
        {UUBox(0, 0, 10, 10), false, true, true},
        {UUBox(0, 0, 0, 0), true, false, true},
        {UUBox(5, 5, 5, 9), true, false, true},      // zero width
        {UUBox(10, 0, 10, 10), true, false, true},   // what clipping to a touching box leaves
        {UUBox(0, 3, 7, 3), true, false, true},      // zero height
        {UUBox(10, 0, 0, 10), false, false, false},  // inverted in x: none of the three
        {UUBox(0, 10, 10, 0), false, false, false},  // inverted in y
        {UUBox(5, 10, 5, 0), true, false, false},    // zero width but inverted height
        {UUBox(-3, -3, -2, -2), false, true, true},
    };
    for (const EmptinessCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.box.fLeft << "," << c.box.fTop << "," << c.box.fRight << ","
                                          << c.box.fBottom);
        EXPECT_EQ(c.box.IsEmpty(), c.empty);
        EXPECT_EQ(c.box.IsNotEmpty(), c.notEmpty);
        EXPECT_EQ(c.box.IsValid(), c.valid);
    }
}

TEST(UUBox, ContainsIsHalfOpen) {
    const UUBox box(0, 0, 10, 10);
    // Left and top edges belong to the box, right and bottom edges do not: for 0 to 10 the last
    // point inside is 9.
    struct { int32_t x, y; bool in; } cases[] = {
        {0, 0, true}, {9, 9, true}, {10, 5, false}, {5, 10, false}, {-1, 5, false}, {5, -1, false}, {10, 10, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(box.Contains(UUPoint(c.x, c.y)), c.in) << c.x << "," << c.y;
        EXPECT_EQ(box.ContainsPoint(UUPoint(c.x, c.y)), c.in) << c.x << "," << c.y;
    }
    EXPECT_FALSE(UUBox(0, 0, 0, 10).Contains(UUPoint(0, 0)));  // an empty box holds not even its corner
}

TEST(UUBox, ContainsBoxAllowsSharedEdges) {
    const UUBox box(0, 0, 10, 10);
    EXPECT_TRUE(box.ContainsBox(box));
    EXPECT_TRUE(box.ContainsBox(UUBox(0, 0, 10, 5)));
    // Edges are compared inclusively here, so the empty box at (10, 10) is contained although the
    // point (10, 10) is not.
    EXPECT_TRUE(box.ContainsBox(UUBox(10, 10, 10, 10)));  // an empty box on the far corner
    EXPECT_FALSE(box.ContainsBox(UUBox(1, 1, 11, 9)));
    EXPECT_FALSE(box.ContainsBox(UUBox(-1, 0, 5, 5)));
}

TEST(UUBox, IntersectsOnlyWhenAreasOverlap) {
    const UUBox box(0, 0, 10, 10);
    struct { UUBox other; bool hit; } cases[] = {
        {UUBox(10, 0, 20, 10), false},   // shares the right edge
        {UUBox(0, 10, 10, 20), false},   // shares the bottom edge
        {UUBox(-5, 0, 0, 10), false},    // shares the left edge
        {UUBox(10, 10, 20, 20), false},  // shares a corner point
        {UUBox(9, 9, 20, 20), true},     // one pixel
        {UUBox(2, 2, 3, 3), true},       // inside
        {UUBox(-5, -5, 20, 20), true},   // around
        {UUBox(20, 20, 30, 30), false},
    };
    for (const auto& c : cases) {
        // Asked both ways round, because the answer must not depend on which box is the receiver.
        EXPECT_EQ(box.Intersects(c.other), c.hit) << c.other.fLeft << "," << c.other.fTop;
        EXPECT_EQ(c.other.Intersects(box), c.hit) << c.other.fLeft << "," << c.other.fTop;
    }
}

TEST(UUBox, ClipToKeepsTouchingResultButZeroesDisjoint) {
    // The result takes the larger left and top and the smaller right and bottom: 0..10 by 0..10
    // with (5,-5,15,5) gives (5,0,10,5). If that reverses an edge pair, as with left 11 and right
    // 10, the whole box becomes zero, not just the axis with the gap.
    struct { UUBox a, b, expected; } cases[] = {
        {UUBox(0, 0, 10, 10), UUBox(20, 20, 30, 30), UUBox(0, 0, 0, 0)},
        {UUBox(0, 0, 10, 10), UUBox(10, 0, 20, 10), UUBox(10, 0, 10, 10)},  // touching: valid, empty
        {UUBox(0, 0, 10, 10), UUBox(10, 10, 20, 20), UUBox(10, 10, 10, 10)},
        {UUBox(0, 0, 10, 10), UUBox(5, -5, 15, 5), UUBox(5, 0, 10, 5)},
        {UUBox(0, 0, 10, 10), UUBox(2, 3, 4, 5), UUBox(2, 3, 4, 5)},
        {UUBox(0, 0, 10, 10), UUBox(11, 0, 20, 10), UUBox(0, 0, 0, 0)},  // a gap in x only
        {UUBox(0, 0, 10, 10), UUBox(0, 12, 10, 20), UUBox(0, 0, 0, 0)},  // a gap in y only
        {UUBox(10, 0, 0, 10), UUBox(0, 0, 10, 10), UUBox(0, 0, 0, 0)},   // inverted clips to nothing
    };
    for (const auto& c : cases) {
        // ClipTo and IntersectWith change the box they are called on, so each gets a fresh copy.
        // Intersection returns its result and leaves c.a alone.
        UUBox clipped = c.a;
        clipped.ClipTo(c.b);
        EXPECT_EQ(clipped, c.expected) << c.b.fLeft << "," << c.b.fTop;
        UUBox viaAlias = c.a;
        viaAlias.IntersectWith(c.b);
        EXPECT_EQ(viaAlias, c.expected);
        EXPECT_EQ(c.a.Intersection(c.b), c.expected);
    }
    const UUBox touching = UUBox(0, 0, 10, 10).Intersection(UUBox(10, 0, 20, 10));
    // Touching boxes leave a valid result, so IsValid does not tell whether areas overlap;
    // IsNotEmpty does.
    EXPECT_TRUE(touching.IsValid());
    EXPECT_TRUE(touching.IsEmpty());
    EXPECT_FALSE(touching.IsNotEmpty());
}

TEST(UUBox, UnionSkipsBoxesEmptyByEqualityButNotInvertedOnes) {
    // The result takes the smaller left and top and the larger right and bottom. Without the skip,
    // the empty (5,5,5,9) would stretch (0,0,2,2) to (0,0,5,9). The inverted (8,1,4,3) is not
    // skipped: left is min(0,8) = 0 and right is max(2,4) = 4.
    struct { UUBox a, b, expected; } cases[] = {
        {UUBox(5, 5, 5, 9), UUBox(0, 0, 2, 2), UUBox(0, 0, 2, 2)},    // empty this: copy of other
        {UUBox(0, 0, 2, 2), UUBox(5, 5, 5, 9), UUBox(0, 0, 2, 2)},    // empty other: unchanged
        {UUBox(0, 0, 0, 0), UUBox(3, 3, 3, 3), UUBox(3, 3, 3, 3)},    // both empty: the other
        {UUBox(0, 0, 2, 2), UUBox(5, 6, 7, 8), UUBox(0, 0, 7, 8)},
        {UUBox(0, 0, 2, 2), UUBox(8, 1, 4, 3), UUBox(0, 0, 4, 3)},    // inverted other counts
        {UUBox(8, 1, 4, 3), UUBox(0, 0, 2, 2), UUBox(0, 0, 4, 3)},
    };
    for (const auto& c : cases) {
        UUBox u = c.a;
        u.Union(c.b);
        EXPECT_EQ(u, c.expected) << c.b.fLeft << "," << c.b.fTop;
    }
}

TEST(UUBox, MeasuresAndCorners) {
    const UUBox box(2, 3, 12, 8);
    EXPECT_EQ(box.Width(), 10);
    EXPECT_EQ(box.Height(), 5);
    EXPECT_EQ(box.Size(), UUDelta(10, 5));
    EXPECT_EQ(box.Area(), 50);
    EXPECT_EQ(box.TopLeft(), UUPoint(2, 3));
    EXPECT_EQ(box.TopRight(), UUPoint(12, 3));
    EXPECT_EQ(box.BottomLeft(), UUPoint(2, 8));
    EXPECT_EQ(box.BottomRight(), UUPoint(12, 8));
    EXPECT_EQ(UUBox(10, 0, 0, 4).Width(), -10);  // inverted: negative, not normalised
    EXPECT_EQ(UUBox(10, 0, 0, 4).Area(), -40);

    EXPECT_EQ(UUBox::UUBoxBaseFromCorners(UUPoint(1, 2), UUPoint(3, 4)), UUBox(1, 2, 3, 4));
    // The second argument is a size added to the point, 1 + 3 = 4 and 2 + 4 = 6, whereas the
    // corner form above takes it as the far corner itself.
    EXPECT_EQ(UUBox::UUBoxBaseFromPointAndSize(UUPoint(1, 2), UUDelta(3, 4)), UUBox(1, 2, 4, 6));
    EXPECT_EQ(UUBox::UUBoxBaseZero(), UUBox(0, 0, 0, 0));

    UUBox sized(5, 5, 0, 0);
    // The setters keep left and top and move the opposite edge. A negative height is accepted: 5 -
    // 2 puts the bottom at 3, above the top.
    sized.SetWidth(3);
    sized.SetHeight(-2);
    EXPECT_EQ(sized, UUBox(5, 5, 8, 3));
    sized.SetSize(UUDelta(1, 1));
    EXPECT_EQ(sized, UUBox(5, 5, 6, 6));
}

TEST(UUBox, CenterTruncatesHalfSizeTowardZero) {
    // The centre is the left edge plus half the width, which differs from halving the sum of the
    // edges: -5 to 0 gives -5 + 2 = -3, not -2. The full-range case needs the exact width
    // 4294967295, whose half added to the minimum is -1; the clamped Width would give another
    // answer.
    struct { UUBox box; UUPoint center; } cases[] = {
        {UUBox(0, 0, 5, 5), UUPoint(2, 2)},
        {UUBox(-5, -5, 0, 0), UUPoint(-3, -3)},  // -5 + 5 / 2
        {UUBox(10, 10, 5, 5), UUPoint(8, 8)},    // inverted: 10 + (-5) / 2
        {UUBox(0, 0, 0, 0), UUPoint(0, 0)},
        {UUBox(kMin, kMin, kMax, kMax), UUPoint(-1, -1)},  // exact even for the full range
    };
    for (const auto& c : cases) EXPECT_EQ(c.box.Center(), c.center) << c.box.fLeft;
}

TEST(UUBox, ClampPointUsesClosedRange) {
    const UUBox box(0, 0, 10, 10);
    // The far corner is a possible result even though Contains is false for it, so a clamped point
    // is not necessarily inside the box.
    EXPECT_EQ(box.ClampPoint(UUPoint(100, 100)), UUPoint(10, 10));
    EXPECT_EQ(box.ClampPoint(UUPoint(-4, 5)), UUPoint(0, 5));
    EXPECT_EQ(box.ClampPoint(UUPoint(3, -9)), UUPoint(3, 0));
    EXPECT_EQ(box.ClampPoint(UUPoint(3, 4)), UUPoint(3, 4));
}

TEST(UUBox, MovingAndInflating) {
    UUBox box(0, 0, 10, 10);
    box.Offset(UUDelta(3, -2));
    EXPECT_EQ(box, UUBox(3, -2, 13, 8));
    box += UUDelta(1, 1);
    EXPECT_EQ(box, UUBox(4, -1, 14, 9));
    box -= UUDelta(4, -1);
    EXPECT_EQ(box, UUBox(0, 0, 10, 10));
    EXPECT_EQ(box + UUDelta(5, 5), UUBox(5, 5, 15, 15));
    EXPECT_EQ(box, UUBox(0, 0, 10, 10));  // operator+ leaves the original
    // Each edge moves by the amount, so the width grows by twice that, from 10 to 14.
    box.Inflate(2);
    EXPECT_EQ(box, UUBox(-2, -2, 12, 12));
    box.Shrink(3);
    EXPECT_EQ(box, UUBox(1, 1, 9, 9));
    // Left goes from 1 to 6 and right from 9 to 4, so the edges pass each other.
    box.Shrink(5);  // past the centre: inverted, not normalised
    EXPECT_EQ(box, UUBox(6, 6, 4, 4));
}

// Boxes from damaged data must not overflow: results clamp to the range and
// keep their order, so a valid box stays valid.
TEST(UUBox, ArithmeticSaturatesAtTheCoordinateLimits) {
    const UUBox wide(kMin, 0, kMax, 1);
    // The true width is 4294967295, which Width clamps to the 32-bit maximum. Area works from the
    // exact width, so it is not simply Width times Height.
    EXPECT_EQ(wide.Width(), kMax);
    EXPECT_EQ(wide.Area(), int64_t{kMax} - kMin);
    EXPECT_EQ(UUBox(kMax, 0, kMin, 1).Width(), kMin);
    // The exact product is near 1.8e19, beyond 64 bits signed, so Area clamps too; with one axis
    // inverted it clamps at the negative end.
    EXPECT_EQ(UUBox(kMin, kMin, kMax, kMax).Area(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(UUBox(kMax, kMin, kMin, kMax).Area(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(UUBox(0, 0, 50000, 50000).Area(), int64_t{2500000000});  // beyond 32 bits

    UUBox moved(kMax - 10, 0, kMax - 5, 5);
    // Both edges hit the limit, so the width of 5 is lost and the box becomes empty, but left does
    // not pass right and it stays valid.
    moved.Offset(UUDelta(100, 0));
    EXPECT_EQ(moved, UUBox(kMax, 0, kMax, 5));
    EXPECT_TRUE(moved.IsValid());
    // Subtracting the minimum means adding 2147483648, which a 32-bit value cannot hold. The box
    // already lies at the maximum and must stay there.
    moved -= UUDelta(kMin, 0);  // negating the minimum
    EXPECT_EQ(moved, UUBox(kMax, 0, kMax, 5));

    UUBox grown(-10, -10, 10, 10);
    grown.Inflate(kMax);
    EXPECT_EQ(grown, UUBox(kMin, kMin, kMax, kMax));
    UUBox shrunk(0, 0, 10, 10);
    // Left becomes 0 - 2147483648, exactly the minimum, while right would be 2147483658 and clamps
    // to the maximum.
    shrunk.Shrink(kMin);  // inflating by 2^31
    EXPECT_EQ(shrunk, UUBox(kMin, kMin, kMax, kMax));

    UUBox sized(kMax - 1, 0, 0, 0);
    sized.SetWidth(10);
    EXPECT_EQ(sized.fRight, kMax);
    // The minimum plus 1 minus 5 falls below the range, so the right edge clamps to the minimum.
    EXPECT_EQ(UUBox::UUBoxBaseFromPointAndSize(UUPoint(kMin + 1, 0), UUDelta(-5, 1)).fRight, kMin);
}

TEST(UUBox, WritesItsTextFormBounded) {
    char text[64];
    EXPECT_TRUE(UUBox(-1, 2, 30, 400).ToText(text, sizeof text));
    EXPECT_STREQ(text, "UUBox(-1,2,30,400)");
    EXPECT_TRUE(UUBox(kMin, kMin, kMax, kMax).ToText(text, sizeof text));
    EXPECT_STREQ(text, "UUBox(-2147483648,-2147483648,2147483647,2147483647)");

    char small[8];
    // The filler makes a missing terminator visible. Eight bytes hold the first seven characters
    // and the terminator, and the false result reports the cut.
    std::memset(small, 'x', sizeof small);
    EXPECT_FALSE(UUBox(1, 2, 3, 4).ToText(small, sizeof small));
    EXPECT_STREQ(small, "UUBox(1");
    // With size 0 there is no room even for a terminator, so a null buffer is accepted and the
    // call just reports failure.
    EXPECT_FALSE(UUBox(1, 2, 3, 4).ToText(nullptr, 0));
}

TEST(UUBox, SeenAsThePlatformBox) {
    const plat::Box r = UUBox(1, 2, 3, 4).AsRECT();
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);
}

TEST(UUPoint, ArithmeticWithDeltas) {
    UUPoint p(3, 4);
    EXPECT_EQ(UUPoint::UUPointBaseFromPOINT(plat::Point{3, 4}), p);
    EXPECT_TRUE(p != UUPoint(3, 5));
    EXPECT_EQ(p + UUDelta(1, -1), UUPoint(4, 3));
    EXPECT_EQ(p - UUDelta(1, -1), UUPoint(2, 5));
    // Subtracting a point gives a delta, while subtracting a delta, as in the line above, gives a
    // point.
    EXPECT_EQ(p - UUPoint(10, 10), UUDelta(-7, -6));
    p += UUDelta(2, 2);
    EXPECT_EQ(p, UUPoint(5, 6));
    p -= UUDelta(5, 6);
    EXPECT_EQ(p, UUPoint(0, 0));

    // Each coordinate clamps on its own: the maximum plus 1 and the minimum minus 1 both stay
    // where they are.
    EXPECT_EQ(UUPoint(kMax, kMin) + UUDelta(1, -1), UUPoint(kMax, kMin));
    EXPECT_EQ(UUPoint(kMax, kMin) - UUPoint(kMin, kMax), UUDelta(kMax, kMin));
}

TEST(UUDelta, NegationAndDivision) {
    EXPECT_EQ(UUDelta::UUDeltaBaseFromPoint(UUPoint(7, -8)), UUDelta(7, -8));
    EXPECT_EQ(-UUDelta(7, -8), UUDelta(-7, 8));
    EXPECT_TRUE(UUDelta(1, 2) != UUDelta(2, 1));
    EXPECT_EQ(UUDelta(7, -7) / 2, UUDelta(3, -3));  // toward zero
    EXPECT_EQ(UUDelta(7, -7) / -2, UUDelta(-3, 3));
    // The cases that would trap or overflow give defined values.
    EXPECT_EQ(-UUDelta(kMin, kMax), UUDelta(kMax, -kMax));
    // The minimum divided by -1 would be 2147483648, one above the range, so it clamps to the
    // maximum. Division by 0 gives a zero delta.
    EXPECT_EQ(UUDelta(kMin, 4) / -1, UUDelta(kMax, -4));
    EXPECT_EQ(UUDelta(5, 6) / 0, UUDelta(0, 0));
}

}  // namespace
