/*
 * Checks how points, lengths and boxes travel between a source and a destination box under quarter
 * turns. A point becomes its offset from the source centre, is scaled per axis, turned and laid on
 * the destination centre. With y growing downward, 90 degrees sends right to up. Each test sets
 * both boxes and then the angle before it maps anything.
 */
#include "zibs/CentredBoxMapping.h"

#include <gtest/gtest.h>

namespace zibs {
namespace {

TEST(CentredBoxMapping, AnglesNormaliseAndSetTurns) {
    struct Case { int32_t angle; int32_t stored; Pair mapped; };
    // Source and destination (0, 0, 100, 100); the point (60, 50) lies 10
    // right of the centre.
    const Case cases[] = {
        {0, 0, Pair(60, 50)}, {90, 90, Pair(50, 40)}, {-90, 270, Pair(50, 60)}, {180, 180, Pair(40, 50)},
        {720, 0, Pair(60, 50)}, {-360, 0, Pair(60, 50)}, {450, 90, Pair(50, 40)},
    };
    for (const Case& c : cases) {
        CentredBoxMapping mapping;
        mapping.SetSourceBox(Box(0, 0, 100, 100));
        mapping.SetDestinationBox(Box(0, 0, 100, 100));
        EXPECT_EQ(mapping.SetAngle(c.angle), c.stored) << c.angle;
        EXPECT_EQ(mapping.MapPoint(60, 50), c.mapped) << c.angle;
        const Pair back = mapping.UnmapPoint(c.mapped.fX, c.mapped.fY);
        EXPECT_EQ(back, Pair(60, 50)) << c.angle;
    }
    // 45 is stored but keeps the turn of the angle before it.
    CentredBoxMapping mapping;
    mapping.SetSourceBox(Box(0, 0, 100, 100));
    mapping.SetDestinationBox(Box(0, 0, 100, 100));
    mapping.SetAngle(90);
    EXPECT_EQ(mapping.SetAngle(45), 45);
    EXPECT_EQ(mapping.MapPoint(60, 50), Pair(50, 40));
    // AddAngle leaves the stored 45 alone: 330 + 45 = 375 gives 15, and the next call still works
    // from 45, as 0 - 45 = -45 gives 315.
    EXPECT_EQ(mapping.AddAngle(330), 15);
    EXPECT_EQ(mapping.SubtractAngle(0), 315);
}

TEST(CentredBoxMapping, RoundsHalfAwayFromZero) {
    CentredBoxMapping mapping;
    mapping.SetSourceBox(Box(0, 0, 10, 10));
    mapping.SetDestinationBox(Box(0, 0, 5, 5));
    mapping.SetAngle(0);
    EXPECT_EQ(mapping.MapPoint(5, 5), Pair(3, 3));   // centre 2.5
    mapping.SetDestinationBox(Box(-5, -5, 0, 0));
    EXPECT_EQ(mapping.MapPoint(5, 5), Pair(-3, -3)); // centre -2.5
    mapping.SetDestinationBox(Box(0, 0, 20, 40));
    // The offset from the source centre is 3 - 5 = -2; times 2 across and 4 down, on the centre
    // (10, 20), that makes (6, 12).
    EXPECT_EQ(mapping.MapPoint(3, 3), Pair(6, 12));
    EXPECT_EQ(mapping.ScaleHorizontal(7), 14);
    EXPECT_EQ(mapping.ScaleVertical(-7), -28);
    EXPECT_EQ(mapping.UnscaleVertical(9), 2);
    mapping.SetAngle(90);
    // Turned: a source width matches a destination height.
    EXPECT_EQ(mapping.ScaleHorizontal(10), 40);
    EXPECT_EQ(mapping.ScaleVertical(10), 20);
    // Unscaling goes by the destination's axis: its width of 20 matches the source height of 10
    // here, so 20 is divided by 2, not by 4.
    EXPECT_EQ(mapping.UnscaleHorizontal(20), 10);
}

TEST(CentredBoxMapping, TurnedBoxesComeOutNormalised) {
    CentredBoxMapping mapping;
    mapping.SetSourceBox(Box(0, 0, 200, 100));
    mapping.SetDestinationBox(Box(1000, 1000, 1100, 1200));
    mapping.SetAngle(90);
    // Seen from the source centre, the second box has the corners (50, -50) and (100, 0). Turned
    // they are (-50, -50) and (0, -100), so top and bottom must be swapped.
    const Box in[2] = {Box(0, 0, 200, 100), Box(150, 0, 200, 50)};
    Box out[2];
    ASSERT_TRUE(mapping.MapBoxesWide(out, in, 2));
    EXPECT_EQ(out[0], Box(1000, 1000, 1100, 1200));
    // The source's top-right quarter lands top-left at 90 degrees.
    EXPECT_EQ(out[1], Box(1000, 1000, 1050, 1050));
    Box back[2];
    mapping.UnmapBoxesWide(back, out, 2);
    EXPECT_EQ(back[1], in[1]);
    // The 16-bit forms cut the corners to shorts.
    mapping.SetDestinationBox(Box(40000, 0, 40100, 200));
    Box narrow;
    mapping.MapBoxArray(&narrow, &in[0], 1);
    EXPECT_EQ(narrow, Box(40000 - 65536, 0, 40100 - 65536, 200));
    Box same = in[1];
    mapping.MapBoxArray(&same, &same, 0);
    EXPECT_EQ(same, in[1]);
}

TEST(CentredBoxMapping, FixedPointsScaleWithoutTurning) {
    CentredBoxMapping mapping;
    mapping.SetSourceBox(Box(10, 10, 20, 20));
    mapping.SetDestinationBox(Box(0, 0, 100, 50));
    mapping.SetAngle(180);
    // These are 16.16 values: (15 - 10) * 10 = 50 across and (20 - 10) * 5 = 50 down, while 10.5
    // gives 5. The 180 degrees play no part.
    const FixedPair in[2] = {{15 << 16, 20 << 16}, {(10 << 16) + 0x8000, 10 << 16}};
    Pair out[2];
    mapping.ScaleFixedPoints(out, in, 2);
    EXPECT_EQ(out[0], Pair(50, 50));
    EXPECT_EQ(out[1], Pair(5, 0));
    ShortPair shorts[2];
    mapping.ScaleFixedPointsShort(shorts, in, 2);
    EXPECT_EQ(shorts[1].fX, 5);
}

TEST(CentredBoxMapping, IdenticalBoxesMapEveryPointToItself) {
    CentredBoxMapping mapping;
    // The height of 55 puts the centre at y = 30.5, a half that must cancel out again.
    mapping.SetSourceBox(Box(-7, 3, 93, 58));
    mapping.SetDestinationBox(Box(-7, 3, 93, 58));
    mapping.SetAngle(0);
    Pair points[3] = {Pair(-7, 3), Pair(92, 57), Pair(13, -400)};
    const Pair copy[3] = {points[0], points[1], points[2]};
    mapping.MapPointsInPlace(points, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(points[i], copy[i]);
}

} // namespace
} // namespace zibs
