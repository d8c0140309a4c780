#include "engine/UURegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <limits>
#include <random>
#include <ostream>
#include <vector>

// Failure messages show boxes in their text form.
void PrintTo(const UUBox& box, std::ostream* os) {
    char text[64];
    box.ToText(text, sizeof text);
    *os << text;
}

namespace {

// The region's boxes in (top, left) order, for comparing with expected sets.
std::vector<UUBox> SortedBoxes(UURegion region) {
    region.Sort();
    return std::vector<UUBox>(region.begin(), region.end());
}

// Every box not empty and no two overlapping, at most kMaxBoxes of them.
::testing::AssertionResult HoldsInvariants(const UURegion& region) {
    if (region.Count() < 0 || region.Count() > UURegion::kMaxBoxes)
        return ::testing::AssertionFailure() << "count " << region.Count();
    for (int32_t i = 0; i < region.Count(); ++i) {
        if (!region.BoxAt(i).IsNotEmpty()) return ::testing::AssertionFailure() << "box " << i << " is empty";
        for (int32_t j = 0; j < i; ++j)
            if (region.BoxAt(i).Intersects(region.BoxAt(j)))
                return ::testing::AssertionFailure() << "boxes " << j << " and " << i << " overlap";
    }
    return ::testing::AssertionSuccess();
}

// A pixel grid over [0, kSide) x [0, kSide): the oracle for what a region covers.
constexpr int32_t kSide = 48;
using Grid = std::bitset<kSide * kSide>;

void Paint(Grid& grid, const UUBox& box) {
    for (int32_t y = std::max(box.fTop, 0); y < std::min(box.fBottom, kSide); ++y)
        for (int32_t x = std::max(box.fLeft, 0); x < std::min(box.fRight, kSide); ++x) grid.set(y * kSide + x);
}

Grid GridOf(const UURegion& region) {
    Grid grid;
    for (const UUBox& b : region) Paint(grid, b);
    return grid;
}

int64_t Cells(const Grid& grid) { return static_cast<int64_t>(grid.count()); }

bool Includes(const Grid& outer, const Grid& inner) { return (inner & ~outer).none(); }

// Random boxes inside the grid, some of them empty or inverted. Built from
// the raw generator output so the sequence is the same on every library.
class BoxSource {
public:
    explicit BoxSource(uint32_t seed) : fEngine(seed) {}
    int32_t Next(int32_t limit) { return static_cast<int32_t>(fEngine() % static_cast<uint32_t>(limit)); }
    UUBox NextBox(int32_t maxSize) {
        const int32_t left = Next(kSide - 1), top = Next(kSide - 1);
        if (Next(16) == 0) return UUBox(left, top, left - Next(4), top + Next(4));  // empty or inverted
        return UUBox(left, top, std::min(kSide, left + 1 + Next(maxSize)), std::min(kSide, top + 1 + Next(maxSize)));
    }

private:
    std::mt19937 fEngine;
};

// Twenty 1 x 1 boxes in a row, far from the origin; slot k at x = 100 + 10 * k.
UURegion FullRow() {
    UURegion region;
    for (int32_t k = 0; k < UURegion::kMaxBoxes; ++k) region.Add(UUBox(100 + 10 * k, 100, 101 + 10 * k, 101));
    return region;
}

TEST(UURegion, EmptyAndInvertedBoxesAddNothing) {
    const UUBox boxes[] = {UUBox(0, 0, 0, 0), UUBox(5, 5, 5, 9), UUBox(10, 0, 0, 10), UUBox(0, 10, 10, 0)};
    for (const UUBox& box : boxes) {
        UURegion region;
        region.Add(box);
        EXPECT_TRUE(region.IsEmpty()) << box.fLeft << "," << box.fTop;
        region.AddIfNotEmpty(box);
        EXPECT_EQ(region.Count(), 0);
        EXPECT_EQ(UURegion(box).Count(), 0);
    }
}

// Each case adds its boxes in order to an empty region and expects exactly
// these boxes (in top, left order) and this area.
struct AddCase {
    const char* name;
    std::vector<UUBox> added;
    std::vector<UUBox> expected;
};

TEST(UURegion, AddSplitsTrimsAndCoalesces) {
    const AddCase cases[] = {
        {"same box twice", {UUBox(0, 0, 10, 10), UUBox(0, 0, 10, 10)}, {UUBox(0, 0, 10, 10)}},
        {"inside an existing box", {UUBox(0, 0, 10, 10), UUBox(2, 2, 5, 5)}, {UUBox(0, 0, 10, 10)}},
        {"swallows an existing box", {UUBox(2, 2, 5, 5), UUBox(0, 0, 10, 10)}, {UUBox(0, 0, 10, 10)}},
        // Sticks out to the right: trimmed to (10, 0, 15, 10), then coalesced.
        {"overlap to the right", {UUBox(0, 0, 10, 10), UUBox(5, 0, 15, 10)}, {UUBox(0, 0, 15, 10)}},
        {"overlap below", {UUBox(0, 0, 10, 10), UUBox(0, 5, 10, 20)}, {UUBox(0, 0, 10, 20)}},
        {"corner",
         {UUBox(0, 0, 10, 10), UUBox(5, 5, 15, 15)},
         {UUBox(0, 0, 10, 5), UUBox(0, 5, 15, 10), UUBox(5, 10, 15, 15)}},
        {"top-left corner",
         {UUBox(5, 5, 15, 15), UUBox(0, 0, 10, 10)},
         {UUBox(0, 0, 10, 5), UUBox(0, 5, 15, 10), UUBox(5, 10, 15, 15)}},
        // Covers the right side of the old box: the old box is cut back to x < 5.
        {"covers a side",
         {UUBox(0, 2, 10, 8), UUBox(5, 0, 15, 10)},
         {UUBox(5, 0, 15, 10), UUBox(0, 2, 5, 8)}},
        // Crosses vertically: the old box loses its middle column.
        {"crosses vertically",
         {UUBox(0, 0, 10, 10), UUBox(4, -5, 6, 15)},
         {UUBox(4, -5, 6, 15), UUBox(0, 0, 4, 10), UUBox(6, 0, 10, 10)}},
        {"crosses horizontally",
         {UUBox(0, 0, 10, 10), UUBox(-5, 4, 15, 6)},
         {UUBox(0, 0, 10, 4), UUBox(-5, 4, 15, 6), UUBox(0, 6, 10, 10)}},
        {"touching only", {UUBox(0, 0, 10, 10), UUBox(10, 10, 20, 20)}, {UUBox(0, 0, 10, 10), UUBox(10, 10, 20, 20)}},
        // Coalescing repeats: the middle box joins both neighbours.
        {"chain", {UUBox(0, 0, 10, 10), UUBox(20, 0, 30, 10), UUBox(10, 0, 20, 10)}, {UUBox(0, 0, 30, 10)}},
        {"stacked", {UUBox(0, 5, 10, 10), UUBox(0, 0, 10, 5), UUBox(0, 10, 10, 12)}, {UUBox(0, 0, 10, 12)}},
        // Shared edges of different lengths do not merge.
        {"unequal edges", {UUBox(0, 0, 10, 5), UUBox(0, 5, 12, 10)}, {UUBox(0, 0, 10, 5), UUBox(0, 5, 12, 10)}},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        UURegion region;
        int64_t expectedArea = 0;
        for (const UUBox& box : c.added) region.Add(box);
        for (const UUBox& box : c.expected) expectedArea += box.Area();
        EXPECT_TRUE(HoldsInvariants(region));
        EXPECT_EQ(SortedBoxes(region), c.expected);
        EXPECT_EQ(region.Area(), expectedArea);
    }
    UURegion corner(UUBox(0, 0, 10, 10));
    corner.Add(UUBox(5, 5, 15, 15));
    EXPECT_EQ(corner.Area(), 175);
}

// Below the limit the region covers exactly the union of what was added,
// checked pixel by pixel after every Add.
TEST(UURegion, CoversExactlyTheUnionOfAddedBoxes) {
    BoxSource source(20240611);
    int32_t largestCount = 0;
    for (int run = 0; run < 400; ++run) {
        UURegion region;
        Grid oracle;
        for (int step = 0; step < 6; ++step) {
            const UUBox box = source.NextBox(24);
            region.Add(box);
            if (box.IsNotEmpty()) Paint(oracle, box);
            ASSERT_TRUE(HoldsInvariants(region)) << "run " << run << " step " << step;
            ASSERT_EQ(GridOf(region), oracle) << "run " << run << " step " << step;
            ASSERT_EQ(region.Area(), Cells(oracle));
            largestCount = std::max(largestCount, region.Count());
        }
    }
    EXPECT_LT(largestCount, UURegion::kMaxBoxes);  // the runs stayed below the merging limit
}

// Past the limit boxes are merged: the region keeps at most 20 disjoint boxes,
// never loses coverage and always covers every box added.
TEST(UURegion, StaysWithinTheLimitAndKeepsCoverage) {
    BoxSource source(7);
    int fullRuns = 0;
    for (int run = 0; run < 60; ++run) {
        UURegion region;
        Grid added;
        bool wasFull = false;
        for (int step = 0; step < 80; ++step) {
            const Grid before = GridOf(region);
            const UUBox box = source.NextBox(step % 2 == 0 ? 3 : 12);
            region.Add(box);
            if (box.IsNotEmpty()) Paint(added, box);
            const Grid after = GridOf(region);
            ASSERT_TRUE(HoldsInvariants(region)) << "run " << run << " step " << step;
            ASSERT_TRUE(Includes(after, before)) << "run " << run << " step " << step;
            ASSERT_TRUE(Includes(after, added)) << "run " << run << " step " << step;
            ASSERT_EQ(region.Area(), Cells(after));  // disjoint boxes: areas add up
            wasFull = wasFull || region.Count() == UURegion::kMaxBoxes;
        }
        fullRuns += wasFull;
    }
    EXPECT_GT(fullRuns, 0);  // the limit was really reached
}

TEST(UURegion, ChooseMergeTargetPrefersTheCheapestUnion) {
    // Slot k at x = 100 + 10 * k: a new box right of the row is cheapest to
    // merge with the nearest box, slot 19, though other slots come later.
    const UURegion row = FullRow();
    EXPECT_EQ(row.ChooseMergeTarget(UUBox(300, 100, 301, 101)), 19);
    // On the left it is slot 0, the last one examined.
    EXPECT_EQ(row.ChooseMergeTarget(UUBox(90, 100, 91, 101)), 0);
    EXPECT_EQ(UURegion().ChooseMergeTarget(UUBox(0, 0, 1, 1)), -1);
    // An inverted box spanning the coordinate range has the most negative
    // area; weighing it must not overflow.
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const int32_t anyTarget = row.ChooseMergeTarget(UUBox(kMax, kMin, kMin, kMax));
    EXPECT_GE(anyTarget, 0);
    EXPECT_LT(anyTarget, UURegion::kMaxBoxes);

    // A union that adds nothing to the coverage (cost 0) ends the search at
    // once: both neighbours of the gap qualify, the last slot wins.
    UURegion gaps;
    gaps.Add(UUBox(0, 0, 10, 10));
    for (int32_t k = 1; k < UURegion::kMaxBoxes - 1; ++k) gaps.Add(UUBox(100 + 10 * k, 100, 101 + 10 * k, 101));
    gaps.Add(UUBox(20, 0, 30, 10));
    ASSERT_EQ(gaps.Count(), UURegion::kMaxBoxes);
    EXPECT_EQ(gaps.ChooseMergeTarget(UUBox(10, 0, 20, 10)), 19);

    // A cheaper union that cuts through more boxes than it swallows is not
    // taken: merging the new box (0, 0, 10, 10) with slot 0 would cost 60 but
    // slices the two bars of slots 1 and 2; slot 1 (cost 140) wins.
    UURegion bars;
    bars.Add(UUBox(0, 20, 10, 30));
    bars.Add(UUBox(-5, 12, 15, 14));
    bars.Add(UUBox(-5, 16, 15, 18));
    for (int32_t k = 3; k < UURegion::kMaxBoxes - 1; ++k) bars.Add(UUBox(200 + 10 * k, 200, 201 + 10 * k, 201));
    bars.Add(UUBox(100, 0, 101, 1));
    ASSERT_EQ(bars.Count(), UURegion::kMaxBoxes);
    EXPECT_EQ(bars.ChooseMergeTarget(UUBox(0, 0, 10, 10)), 1);
}

TEST(UURegion, TwentyFirstBoxIsMergedIntoTheChosenTarget) {
    UURegion region = FullRow();
    ASSERT_EQ(region.Count(), UURegion::kMaxBoxes);
    const UUBox extra(300, 100, 301, 101);
    const int32_t target = region.ChooseMergeTarget(extra);
    const UUBox merged = UUBox(region.BoxAt(target).fLeft, 100, 301, 101);
    region.Add(extra);
    EXPECT_TRUE(HoldsInvariants(region));
    EXPECT_EQ(region.Count(), UURegion::kMaxBoxes);
    const std::vector<UUBox> boxes = SortedBoxes(region);
    EXPECT_EQ(boxes.back(), merged);
    EXPECT_TRUE(region.CoversBox(extra));
    EXPECT_TRUE(region.CoversRegion(FullRow()));
    EXPECT_EQ(region.Area(), 19 + merged.Area());
}

TEST(UURegion, SplitThatNeedsATwentyFirstBoxMergesInstead) {
    // Crossing slot 0 vertically would leave it in two parts: one box too many.
    UURegion region;
    region.Add(UUBox(0, 0, 10, 10));
    for (int32_t k = 1; k < UURegion::kMaxBoxes; ++k) region.Add(UUBox(100 + 10 * k, 100, 101 + 10 * k, 101));
    ASSERT_EQ(region.Count(), UURegion::kMaxBoxes);
    region.Add(UUBox(4, -5, 6, 15));
    EXPECT_TRUE(HoldsInvariants(region));
    EXPECT_EQ(region.Count(), UURegion::kMaxBoxes);
    EXPECT_EQ(SortedBoxes(region).front(), UUBox(0, -5, 10, 15));

    // Below the limit the same box splits.
    UURegion roomy(UUBox(0, 0, 10, 10));
    roomy.Add(UUBox(4, -5, 6, 15));
    EXPECT_EQ(roomy.Count(), 3);
}

TEST(UURegion, MergeAtTheLimitCoalescesWithNeighbours) {
    // The gap box is merged with slot 19 (cost 0); the union then joins slot 0.
    UURegion region;
    region.Add(UUBox(0, 0, 10, 10));
    for (int32_t k = 1; k < UURegion::kMaxBoxes - 1; ++k) region.Add(UUBox(100 + 10 * k, 100, 101 + 10 * k, 101));
    region.Add(UUBox(20, 0, 30, 10));
    region.Add(UUBox(10, 0, 20, 10));
    EXPECT_TRUE(HoldsInvariants(region));
    EXPECT_EQ(region.Count(), UURegion::kMaxBoxes - 1);
    EXPECT_EQ(SortedBoxes(region).front(), UUBox(0, 0, 30, 10));
}

TEST(UURegion, CoversBoxComparesCoveredArea) {
    UURegion region(UUBox(0, 0, 10, 10));
    region.Add(UUBox(10, 0, 20, 5));
    ASSERT_EQ(region.Count(), 2);
    struct { UUBox box; bool covered; } cases[] = {
        {UUBox(5, 0, 15, 5), true},    // split across both boxes
        {UUBox(5, 0, 15, 6), false},   // one pixel row too far
        {UUBox(5, 0, 21, 5), false},   // one pixel column too far
        {UUBox(0, 0, 10, 10), true},
        {UUBox(3, 3, 3, 30), true},    // empty: nothing to cover
        {UUBox(50, 50, 40, 60), false},  // inverted: negative area is never covered
    };
    for (const auto& c : cases) EXPECT_EQ(region.CoversBox(c.box), c.covered) << c.box.fLeft << "," << c.box.fBottom;

    UURegion inner(UUBox(1, 1, 4, 4));
    inner.Add(UUBox(12, 1, 18, 4));
    EXPECT_TRUE(region.CoversRegion(inner));
    inner.Add(UUBox(12, 4, 18, 6));
    EXPECT_FALSE(region.CoversRegion(inner));
    EXPECT_TRUE(region.CoversRegion(UURegion()));
    EXPECT_TRUE(UURegion().CoversRegion(UURegion()));
}

// Areas and coverage stay exact for boxes near the limits of the coordinates.
TEST(UURegion, HugeBoxesDoNotOverflow) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    UURegion region(UUBox(kMin, 0, 0, 1));
    region.Add(UUBox(0, 0, kMax, 1));
    EXPECT_EQ(region.Count(), 1);  // coalesced across 0
    EXPECT_EQ(region.Area(), int64_t{kMax} - kMin);
    EXPECT_TRUE(region.CoversBox(UUBox(kMin, 0, kMax, 1)));
    EXPECT_FALSE(region.CoversBox(UUBox(kMin, 0, kMax, 2)));

    UURegion plane(UUBox(kMin, kMin, 0, kMax));
    plane.Add(UUBox(0, kMin, kMax, kMax));
    EXPECT_TRUE(plane.CoversBox(UUBox(kMin, kMin, kMax, kMax)));
    EXPECT_EQ(plane.Area(), std::numeric_limits<int64_t>::max());
}

TEST(UURegion, IntersectWithBoxAndRegion) {
    UURegion region(UUBox(0, 0, 10, 10));
    region.Add(UUBox(20, 0, 30, 10));
    UURegion clipped = region;
    clipped.IntersectWithBox(UUBox(5, 5, 25, 20));
    EXPECT_EQ(SortedBoxes(clipped), (std::vector<UUBox>{UUBox(5, 5, 10, 10), UUBox(20, 5, 25, 10)}));
    clipped = region;
    clipped.IntersectWithBox(UUBox(10, 0, 20, 10));  // touches both, overlaps neither
    EXPECT_TRUE(clipped.IsEmpty());

    UURegion other(UUBox(5, 0, 25, 3));
    other.Add(UUBox(8, 8, 40, 40));
    UURegion both = region;
    both.IntersectWithRegion(other);
    EXPECT_TRUE(HoldsInvariants(both));
    EXPECT_EQ(SortedBoxes(both), (std::vector<UUBox>{UUBox(5, 0, 10, 3), UUBox(20, 0, 25, 3), UUBox(8, 8, 10, 10),
                                                       UUBox(20, 8, 30, 10)}));

    UURegion self = region;
    self.IntersectWithRegion(self);
    EXPECT_EQ(SortedBoxes(self), SortedBoxes(region));
    self.AddRegion(self);
    EXPECT_EQ(SortedBoxes(self), SortedBoxes(region));
}

TEST(UURegion, QueriesOverTheBoxes) {
    UURegion region(UUBox(0, 0, 10, 10));
    region.Add(UUBox(20, 20, 30, 30));
    EXPECT_TRUE(region.OverlapsBox(UUBox(9, 9, 11, 11)));
    EXPECT_FALSE(region.OverlapsBox(UUBox(10, 0, 20, 20)));  // touches only
    EXPECT_TRUE(region.OverlapsRegion(UURegion(UUBox(25, 0, 26, 21))));
    EXPECT_FALSE(region.OverlapsRegion(UURegion(UUBox(10, 10, 20, 20))));
    EXPECT_FALSE(region.OverlapsRegion(UURegion()));
    EXPECT_TRUE(region.ContainsPoint(UUPoint(29, 29)));
    EXPECT_FALSE(region.ContainsPoint(UUPoint(10, 5)));
    EXPECT_EQ(region.Bounds(), UUBox(0, 0, 30, 30));
    EXPECT_EQ(UURegion().Bounds(), UUBox(0, 0, 0, 0));
    EXPECT_EQ(region.Area(), 200);
}

TEST(UURegion, SetClearAndOffset) {
    UURegion region(UUBox(0, 0, 10, 10));
    region.Add(UUBox(20, 20, 30, 30));
    region.Offset(UUDelta(5, -5));
    EXPECT_EQ(SortedBoxes(region), (std::vector<UUBox>{UUBox(5, -5, 15, 5), UUBox(25, 15, 35, 25)}));
    region.Set(UUBox(1, 1, 2, 2));
    EXPECT_EQ(SortedBoxes(region), std::vector<UUBox>{UUBox(1, 1, 2, 2)});
    region.Set(UUBox(3, 3, 3, 4));
    EXPECT_TRUE(region.IsEmpty());
    region.Add(UUBox(1, 1, 2, 2));
    region.Clear();
    EXPECT_EQ(region.Count(), 0);
}

// Moving boxes against the edge of the coordinate range squeezes them; the
// region must still hold only non-empty, disjoint boxes.
TEST(UURegion, OffsetPastTheCoordinateLimitKeepsInvariants) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    UURegion region(UUBox(0, 0, 10, 10));
    region.Add(UUBox(20, 0, 30, 5));
    region.Offset(UUDelta(kMax - 25, 0));
    EXPECT_TRUE(HoldsInvariants(region));
    EXPECT_EQ(SortedBoxes(region), (std::vector<UUBox>{UUBox(kMax - 25, 0, kMax - 15, 10),
                                                       UUBox(kMax - 5, 0, kMax, 5)}));
    region.Offset(UUDelta(kMax, 0));
    EXPECT_TRUE(HoldsInvariants(region));
    EXPECT_TRUE(region.IsEmpty());
}

TEST(UURegion, SortOrdersByTopThenLeft) {
    UURegion region;
    region.Add(UUBox(0, 5, 1, 6));
    region.Add(UUBox(9, 0, 10, 1));
    region.Add(UUBox(3, 0, 4, 1));
    region.Sort();
    ASSERT_EQ(region.Count(), 3);
    EXPECT_EQ(region.BoxAt(0), UUBox(3, 0, 4, 1));
    EXPECT_EQ(region.BoxAt(1), UUBox(9, 0, 10, 1));
    EXPECT_EQ(region.BoxAt(2), UUBox(0, 5, 1, 6));
}

}  // namespace
