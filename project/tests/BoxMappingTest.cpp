/*
 * Exercises BoxMapping, which carries points, deltas and boxes from a source box onto a
 * destination box with scaling, quarter turns and flips, and carries boxes back again. The corner
 * table comes first, then inner points and rounding, then odd rotation angles, and finally empty
 * boxes and coordinates at the ends of the integer range. Most mappings share one pair of boxes,
 * so the expected values can be worked out by hand from their sizes.
 */
#include "project/BoxMapping.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// The source is 100 x 50 and the destination 50 x 100, so a 90 or 270 turn maps at scale 1, while
// an unturned mapping halves x and doubles y. The destination's offset of 10 exposes a forgotten
// anchor.
const UUBox kSource(0, 0, 100, 50);
const UUBox kDestination(10, 10, 60, 110);

TEST(BoxMapping, QuarterTurnsAndFlipsMapTheSourceCornersToTheDestinationCorners) {
    // Where the source's top-left and bottom-right corners land.
    struct Case {
        int32_t rotation;
        bool horiz;
        bool vert;
        UUPoint topLeft;
        UUPoint bottomRight;
    };
    // Flips act in the source's own axes, before the turn. For 90 with a horizontal flip, the
    // top-left takes the place of the source's top-right (100, 0), which the turn sends to (60,
    // 110).
    const Case cases[] = {
        {0, false, false, {10, 10}, {60, 110}},    {90, false, false, {60, 10}, {10, 110}},
        {180, false, false, {60, 110}, {10, 10}},  {270, false, false, {10, 110}, {60, 10}},
        {0, true, false, {60, 10}, {10, 110}},     {0, false, true, {10, 110}, {60, 10}},
        {0, true, true, {60, 110}, {10, 10}},      {90, true, false, {60, 110}, {10, 10}},
        {180, true, false, {10, 110}, {60, 10}},   {270, false, true, {60, 110}, {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rotation << " h" << c.horiz << " v" << c.vert);
        const BoxMapping m(kSource, kDestination, c.rotation, c.horiz, c.vert);
        EXPECT_EQ(m.MapPoint(kSource.TopLeft()), c.topLeft);
        EXPECT_EQ(m.MapPoint(kSource.BottomRight()), c.bottomRight);
        // The whole source always covers the whole destination, and back.
        EXPECT_EQ(m.MapBox(kSource), kDestination);
        EXPECT_EQ(m.UnmapBox(kDestination), kSource);
    }
}

TEST(BoxMapping, ScalesAndTurnsInnerPointsTruncatingTowardZero) {
    const BoxMapping turned(kSource, kDestination, 90);
    EXPECT_EQ(turned.MapPoint(UUPoint(100, 0)), UUPoint(60, 110));
    EXPECT_EQ(turned.MapBox(UUBox(0, 0, 100, 50)), UUBox(10, 10, 60, 110));
    // d = (33, 7): x = 60 - 7 * 50 / 50, y = 10 + 33 * 100 / 100.
    EXPECT_EQ(turned.MapPoint(UUPoint(33, 7)), UUPoint(53, 43));
    // Deltas: scale and turn alone.
    EXPECT_EQ(turned.MapDelta(UUDelta(10, 4)), UUDelta(-4, 10));

    // Truncation toward zero on both sides of the anchor: 3 x 2 / 3 and -1 x 2 / 3.
    const BoxMapping scaled(UUBox(0, 0, 3, 3), UUBox(0, 0, 2, 2));
    // Flooring instead of truncating would give y = -1 here and y = -2 on the next line.
    EXPECT_EQ(scaled.MapPoint(UUPoint(3, -1)), UUPoint(2, 0));
    EXPECT_EQ(scaled.MapPoint(UUPoint(2, -2)), UUPoint(1, -1));
    // A box maps ordered and unmapping runs the inverse.
    const BoxMapping half(UUBox(0, 0, 200, 100), UUBox(0, 0, 100, 50), 180);
    // The half turn swaps the corners: x 20 and 60 become 100 - 10 = 90 and 100 - 30 = 70, so the
    // edges must be sorted again.
    EXPECT_EQ(half.MapBox(UUBox(20, 10, 60, 30)), UUBox(70, 35, 90, 45));
    EXPECT_EQ(half.UnmapBox(UUBox(70, 35, 90, 45)), UUBox(20, 10, 60, 30));

    UUBox boxes[2] = {UUBox(0, 0, 100, 50), UUBox(50, 25, 100, 50)};
    turned.MapBoxesInPlace(boxes, 2);
    EXPECT_EQ(boxes[0], kDestination);
    EXPECT_EQ(boxes[1], UUBox(10, 60, 35, 110));
}

TEST(BoxMapping, RotationIsNormalisedAndActsAsAQuarterTurn) {
    struct Case {
        int32_t given;
        int32_t stored;
        int32_t actsAs;
    };
    // Rotation() keeps an angle such as 45 as given, though it maps like a quarter turn. 359 acts
    // as 270 and does not wrap round to 0. An actsAs of -1 skips the mapping comparison.
    const Case cases[] = {{450, 90, 90},   {-90, 270, 270},   {720, 0, 0},     {-360, 0, 0},
                          {45, 45, 90},    {180, 180, 180},   {181, 181, 270}, {359, 359, 270},
                          {INT_MAX, INT_MAX % 360, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        const BoxMapping m(kSource, kDestination, c.given);
        EXPECT_EQ(m.Rotation(), c.stored);
        if (c.actsAs >= 0) {
            const BoxMapping plain(kSource, kDestination, c.actsAs);
            EXPECT_EQ(m.MapPoint(UUPoint(33, 7)), plain.MapPoint(UUPoint(33, 7)));
        }
    }
    const BoxMapping lowest(kSource, kDestination, INT_MIN);
    EXPECT_GE(lowest.Rotation(), 0);
    EXPECT_LT(lowest.Rotation(), 360);
    // Widened to 64 bits because subtracting a positive rotation from INT_MIN would overflow an
    // int.
    EXPECT_EQ((int64_t{INT_MIN} - lowest.Rotation()) % 360, 0);
}

TEST(BoxMapping, EmptyBoxesAndExtremeCoordinatesNeitherDivideByZeroNorOverflow) {
    // No width, no height, and neither, so each divisor is zero on its own and both together.
    const UUBox empties[] = {UUBox(5, 5, 5, 50), UUBox(5, 5, 50, 5), UUBox(0, 0, 0, 0)};
    for (const UUBox& empty : empties) {
        for (const int32_t rotation : {0, 90, 180, 270}) {
            SCOPED_TRACE(testing::Message() << rotation);
            // The terms with a zero divisor give 0, so those coordinates
            // stay on the destination's anchor.
            const BoxMapping fromEmpty(empty, kDestination, rotation);
            const UUBox mapped = fromEmpty.MapBox(UUBox(-1000, -1000, 1000, 1000));
            EXPECT_TRUE(mapped.IsValid());
            // Unmapping divides by the destination's size, so here the destination is the empty
            // one.
            const BoxMapping toEmpty(kSource, empty, rotation);
            EXPECT_TRUE(toEmpty.UnmapBox(UUBox(1, 2, 3, 4)).IsValid());
            (void)toEmpty.MapDelta(UUDelta(7, 7));
        }
    }
    const BoxMapping nothing;
    EXPECT_EQ(nothing.MapPoint(UUPoint(12, 34)), UUPoint(0, 0));
    EXPECT_EQ(BoxMapping(UUBox(5, 5, 5, 5), kDestination).MapPoint(UUPoint(99, -99)), kDestination.TopLeft());

    // Coordinates at the ends of the range: the products need more than 64
    // bits and the results saturate.
    const UUBox huge(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    const BoxMapping up(UUBox(0, 0, 1, 1), huge);
    EXPECT_EQ(up.MapPoint(UUPoint(INT_MAX, INT_MIN)), UUPoint(INT_MAX, INT_MIN));
    const BoxMapping down(huge, UUBox(0, 0, 1000, 1000), 90, true, true);
    EXPECT_EQ(down.MapBox(huge), UUBox(0, 0, 1000, 1000));
    // Both extents are 2^32 - 1, and their product, close to 2^64, does not fit a signed 64-bit
    // integer.
    const BoxMapping same(huge, huge, 270);
    EXPECT_EQ(same.MapBox(huge), huge);
}

} // namespace
