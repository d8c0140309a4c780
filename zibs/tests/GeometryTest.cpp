/*
 * Checks the integer arithmetic for boxes, pairs and sizes, the BoxFitter mapping and two list
 * searches, with expected values small enough to work out by hand. Boxes are written left, top,
 * right, bottom. Many cases pin down rounding: plain geometry truncates toward zero, while the
 * fitter rounds halves upward, so the two must not be swapped for each other. Several functions
 * change their argument in place, so some checks start from the previous result.
 */
#include "zibs/Geometry.h"

#include <gtest/gtest.h>

namespace zibs {
namespace {

TEST(Geometry, CenteredOnHalvesTowardZero) {
    // The left edge is 10 - 5/2 = 8 and the right is 8 + 5 = 13: only the offset is halved, so odd
    // sizes survive intact.
    EXPECT_EQ(CenteredOn(Pair(10, 10), Size(5, 3)), Box(8, 9, 13, 12));
    EXPECT_EQ(CenteredOn(Pair(-10, -10), Size(5, 3)), Box(-12, -11, -7, -8));
    // An arithmetic right shift would give -3 here.
    EXPECT_EQ(Half(-5), -2);
    Box box(0, 0, 10, 10);
    SetSizeAboutCenter(box, Size(3, 5));
    EXPECT_EQ(box, Box(4, 3, 7, 8));
    SetCenter(box, Pair(0, 0));
    EXPECT_EQ(box, Box(-1, -2, 2, 3));
}

TEST(Geometry, RotateReducesTheAngle) {
    // The box's centre is (50, 25). A quarter turn swaps the half sizes 50 and 25 about it, giving
    // x 25 to 75 and y -25 to 75; 45 is no quarter turn and changes nothing.
    struct Case { int32_t angle; Box expected; };
    const Case cases[] = {
        {90, Box(25, -25, 75, 75)}, {-90, Box(25, -25, 75, 75)}, {270, Box(25, -25, 75, 75)},
        {630, Box(25, -25, 75, 75)}, {180, Box(0, 0, 100, 50)}, {45, Box(0, 0, 100, 50)},
        {-360, Box(0, 0, 100, 50)},
    };
    for (const Case& c : cases) {
        Box box(0, 0, 100, 50);
        Rotate(box, c.angle);
        EXPECT_EQ(box, c.expected) << c.angle;
    }
    EXPECT_EQ(NormalizeAngle(-90), 270);
    EXPECT_EQ(NormalizeAngle(720), 0);
}

TEST(Geometry, RotatedSizesDoNotReduceTheAngle) {
    const Box box(0, 0, 100, 50);
    for (int32_t angle : {90, 270}) EXPECT_EQ(RotatedWidth(box, angle), 50);
    // 450 and -90 would be quarter turns if reduced, but here they count as unrotated; callers
    // holding such angles need NormalizeAngle first.
    for (int32_t angle : {0, 180, 450, -90}) EXPECT_EQ(RotatedWidth(box, angle), 100) << angle;
    EXPECT_EQ(RotatedSize(box, 90), Size(50, 100));
    EXPECT_EQ(CornerForAngle(box, 90), Pair(0, 50));
    EXPECT_EQ(CornerForAngle(box, 180), Pair(100, 50));
    EXPECT_EQ(CornerForAngle(box, 270), Pair(100, 0));
    EXPECT_EQ(CornerForAngle(box, 360), Pair(0, 0));
}

TEST(Geometry, QuarterTurnsAboutAnOrigin) {
    Box box(10, 20, 30, 60);
    // A turn of 90 takes (x, y) to (y, -x): corners (10, 20) and (30, 60) go to (20, -10) and (60,
    // -30), and the edges are then put back in order.
    RotateQuarterTurns(box, 90, Pair(0, 0));
    EXPECT_EQ(box, Box(20, -30, 60, -10));
    // Four quarter turns about any origin give the box back; a half turn
    // about the box's own centre keeps it.
    Box round(10, 20, 30, 60);
    for (int i = 0; i < 4; ++i) RotateQuarterTurns(round, 90, Pair(7, -3));
    EXPECT_EQ(round, Box(10, 20, 30, 60));
    Box half(10, 20, 30, 60);
    RotateQuarterTurns(half, 180, Pair(20, 40));
    EXPECT_EQ(half, Box(10, 20, 30, 60));
    Pair p(3, 4);
    RotateQuarter(p, 90);
    EXPECT_EQ(p, Pair(4, -3));
    RotateQuarter(p, 270);
    EXPECT_EQ(p, Pair(3, 4));
}

TEST(Geometry, UnionIntersectionAndFraction) {
    // A box of zero width adds nothing, in either argument position; plain minimums and maximums
    // would give (0, 0, 8, 10).
    EXPECT_EQ(Union(Box(0, 0, 0, 10), Box(5, 5, 8, 8)), Box(5, 5, 8, 8));
    EXPECT_EQ(Union(Box(5, 5, 8, 8), Box(0, 0, 0, 10)), Box(5, 5, 8, 8));
    // Touching boxes keep the shared edge as a zero-width box, whereas separate ones give all
    // zeros.
    EXPECT_EQ(Intersection(Box(0, 0, 10, 10), Box(10, 0, 20, 10)), Box(10, 0, 10, 10));
    EXPECT_EQ(Intersection(Box(0, 0, 10, 10), Box(20, 20, 30, 30)), Box(0, 0, 0, 0));
    EXPECT_DOUBLE_EQ(VisibleFraction(Box(2, 2, 8, 8), Box(0, 0, 10, 10)), 1.0);
    // Centre 10: the right side sticks out by 10 of 20.
    EXPECT_DOUBLE_EQ(VisibleFraction(Box(0, 0, 20, 20), Box(0, 0, 15, 20)), 0.5);
    // Half the box still overlaps, yet the overhang of 10 counts double, as 20 of 20.
    EXPECT_DOUBLE_EQ(VisibleFraction(Box(0, 0, 20, 20), Box(10, 0, 30, 20)), 0.0);
    EXPECT_EQ(Scaled(Box(1, -2, 3, 4), 2), Box(2, -4, 6, 8));
    EXPECT_EQ(Normalize(Box(5, 6, 1, 2)), Box(1, 2, 5, 6));
    // Each coordinate keeps its low 16 bits, read as signed: 0x18000 becomes 0x8000, which is
    // -0x8000.
    EXPECT_EQ(Narrowed(Box(0x12345, -1, 0x18000, 0)), Box(0x2345, -1, -0x8000, 0));
}

TEST(Geometry, ScaleAndAspectTruncate) {
    Box box(0, 0, 101, 101);
    ScaleAboutCenter(box, 0.5, 0.5);
    EXPECT_EQ(box, Box(25, 25, 75, 75));
    Box wide(0, 0, 100, 100);
    FitAspect(wide, Size(4, 3));
    // The width stays 100 and the height becomes 75; the top is 50 - 75/2 = 13.
    EXPECT_EQ(wide, Box(0, 13, 100, 88));
    Box tall(0, 0, 100, 100);
    FitAspect(tall, Size(1, 2));
    EXPECT_EQ(tall, Box(25, 0, 75, 100));
    Box same(0, 0, 40, 30);
    FitAspect(same, Size(4, 3));
    EXPECT_EQ(same, Box(0, 0, 40, 30));
}

TEST(Geometry, LengthIsWideAndSetLengthTruncates) {
    EXPECT_EQ(Length(Size(0, 0)), 0);
    EXPECT_EQ(Length(Size(3, 4)), 5);
    EXPECT_EQ(Length(Size(1, 1)), 1);
    // Past about 46,000 the squares no longer fit 32 bits.
    EXPECT_EQ(Length(Size(300000, 400000)), 500000);
    // Each square fits a signed 32-bit integer, but their sum, 2,500,000,000, does not.
    EXPECT_EQ(Length(Size(-30000, 40000)), 50000);
    Size v(3, 4);
    SetLength(v, 10);
    EXPECT_EQ(v, Size(6, 8));
    Size odd(-3, 4);
    SetLength(odd, 7);
    // -3 x 7/5 = -4.2 and 4 x 7/5 = 5.6 both lose their fractions, so the resulting length falls
    // short of 7.
    EXPECT_EQ(odd, Size(-4, 5));
    Size zero(0, 0);
    // A zero vector has no direction to scale and stays as it is.
    SetLength(zero, 10);
    EXPECT_EQ(zero, Size(0, 0));
}

TEST(BoxFitter, KeepsOrIgnoresTheAspect) {
    const bool keep = true;
    const bool stretch = false;
    const BoxFitter fitter(Box(0, 0, 100, 50), Box(0, 0, 300, 300), keep);
    // The smaller factor, 300/100 = 3, wins over 300/50 = 6; the 150 high result is centred in
    // 300.
    EXPECT_EQ(fitter.Fit(Box(0, 0, 100, 50)), Box(0, 75, 300, 225));
    EXPECT_EQ(fitter.MapPoint(Pair(50, 25)), Pair(150, 150));
    const BoxFitter stretched(Box(0, 0, 100, 50), Box(0, 0, 300, 300), stretch);
    EXPECT_EQ(stretched.Fit(Box(0, 0, 100, 50)), Box(0, 0, 300, 300));
    // Halves round upward: -0.5 x 5 = -2.5 goes to -2.
    const BoxFitter half(Box(0, 0, 2, 2), Box(0, 0, 5, 5), stretch);
    EXPECT_EQ(half.MapPoint(Pair(-1, 1)), Pair(-2, 3));
    // A source without width gives no scale, so the fitter passes boxes through unchanged.
    const BoxFitter inactive(Box(0, 0, 0, 10), Box(0, 0, 5, 5), keep);
    EXPECT_FALSE(inactive.IsActive());
    EXPECT_EQ(inactive.Fit(Box(1, 2, 3, 4)), Box(1, 2, 3, 4));
}

struct Record {
    int32_t fKind;
    // Differs from the field on purpose, so that a search by getter cannot pass by reading fKind.
    int32_t Kind() const { return fKind * 10; }
};

TEST(ListSearch, FindsTheFirstMatchInListOrder) {
    Record a{1}, b{2}, c{2};
    UUList<Record*> list;
    list.PushBack(&a);
    list.PushBack(&b);
    list.PushBack(&c);
    EXPECT_EQ(FindByMember(list, &Record::fKind, 2), &b);
    EXPECT_EQ(FindByMember(list, &Record::fKind, 3), nullptr);
    EXPECT_EQ(FindByGetter(list, &Record::Kind, 10), &a);
    EXPECT_EQ(FindByGetter(list, &Record::Kind, 2), nullptr);
}

} // namespace
} // namespace zibs
