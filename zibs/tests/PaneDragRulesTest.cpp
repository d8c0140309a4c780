// The drag arithmetic both editions' pane molecules and asset visuals
// share: anchors and offsets, a drop's move in page units, the part of a
// picture inside an area.

#include "zibs/design/PaneDragRules.h"

#include <gtest/gtest.h>

namespace zibs {
namespace {

TEST(PaneDragRulesTest, TheAnchorIsTheTopLeftOrTheTruncatedCentre) {
    const struct {
        Box slot;
        bool topLeft;
        Pair anchor;
    } cases[] = {
        {Box(10, 20, 31, 41), false, Pair(20, 30)},  // halves of 21 truncate
        {Box(-31, -41, -10, -20), false, Pair(-21, -31)},
        {Box(10, 20, 31, 41), true, Pair(10, 20)},
        {Box(5, 5, 5, 5), false, Pair(5, 5)},
    };
    for (const auto& c : cases) {
        const DragStart start = NoteDragStartOf(c.slot, nullptr, c.topLeft);
        EXPECT_EQ(start.anchor, c.anchor);
        EXPECT_EQ(start.slotOffset, Pair(c.slot.fLeft - c.anchor.fX, c.slot.fTop - c.anchor.fY));
        EXPECT_EQ(start.frameOffset, Pair(0, 0)) << "no frame, no offset";
    }
    const Box frame(8, 18, 33, 43);
    EXPECT_EQ(NoteDragStartOf(Box(10, 20, 30, 40), &frame, false).frameOffset, Pair(-12, -12));
}

TEST(PaneDragRulesTest, ADropMovesThePageBoxByTheDistanceInPageUnits) {
    // The page is twice the screen.
    CentredBoxMapping mapping;
    mapping.SetSourceBox(Box(0, 0, 800, 600));
    mapping.SetDestinationBox(Box(100, 50, 500, 350));
    const Box page(100, 100, 300, 200);
    EXPECT_EQ(DraggedPageBox(mapping, page, Pair(200, 150), Pair(210, 145)), Box(120, 90, 320, 190));
    EXPECT_EQ(DraggedPageBox(mapping, page, Pair(200, 150), Pair(200, 150)), page);
}

TEST(PaneDragRulesTest, ThePartOfAPictureInsideAnArea) {
    const Box picture(0, 0, 40, 30);
    // The picture's top-left at (100, 100).
    EXPECT_EQ(PicturePartInside(Box(110, 90, 200, 120), Pair(100, 100), picture), Box(10, 0, 40, 20));
    EXPECT_EQ(PicturePartInside(Box(0, 0, 1000, 1000), Pair(100, 100), picture), picture);
    EXPECT_FALSE(PicturePartInside(Box(140, 100, 200, 130), Pair(100, 100), picture).IsNotEmpty());
}

} // namespace
} // namespace zibs
