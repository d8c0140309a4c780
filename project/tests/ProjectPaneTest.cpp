// Panes on their own: the three asset lists and their depths, the walks,
// taking assets out, and drawing a placement (upright, turned, shrunk,
// clipped to the inner box) into an offscreen image.

#include "project/ProjectPane.h"

#include "project/Asset.h"
#include "project/tests/PaintedAsset.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using paintedtest::CountingVisual;
using paintedtest::Image;
using paintedtest::kBlue;
using paintedtest::kRed;
using paintedtest::kWhite;

// Records the assets it visits; answers false at the asset given.
class Recorder : public AssetProcessor {
public:
    bool Visit(Asset& asset) override {
        // The asset is stored before the answer is worked out, so the one that stops a walk is the
        // last entry in fSeen.
        fSeen.push_back(&asset);
        return &asset != fStopAt;
    }
    std::vector<Asset*> fSeen;
    // Null stops nothing, since the address of a visited asset is never null; the walk then runs
    // to its end.
    Asset* fStopAt = nullptr;
};

// Classes: 10 red clip art, 11 blue clip art, 40 a pattern on the pane's
// box, 50 a border on the pane's box, 30 a photo in a shape.
class ProjectPaneTest : public ::testing::Test {
protected:
    ProjectPaneTest() {
        // This body runs after fPane has been built with the directory's address, so the pane sees
        // these classes through that pointer.
        fClasses.fClasses = {{10, {kAssetKindClipArt, 0, 1}}, {11, {kAssetKindClipArt, 0, 1}},
                             {40, {kAssetKindPattern, 2, 1}}, {50, {kAssetKindBorder, 2, 1}},
                             {30, {kAssetKindCookie, 0, 1}}};
    }

    // The pane takes ownership, and the raw pointer returned is for comparing and poking. It
    // dangles once the asset is destroyed, which after RemoveAsset happens when the returned
    // unique_ptr goes.
    Asset* Add(int32_t classKey, int32_t layer, const UUBox& box = UUBox(0, 0, 10, 10), uint32_t flags = 0) {
        return fPane.AddAsset(Make(classKey, layer, box, flags));
    }
    // Looks the kind up in fClasses and has the factory build an asset for fPane without putting
    // it in a list; Add does that. The result of FindClass is not checked, so classKey must be one
    // of the five from the constructor.
    std::unique_ptr<Asset> Make(int32_t classKey, int32_t layer, const UUBox& box, uint32_t flags = 0) {
        AssetFacts facts;
        fClasses.FindClass(classKey, facts);
        AssetFields fields;
        fields.fAssetClass = classKey;
        fields.fLayer = layer;
        fields.fLocation = box;
        fields.fFlags = AssetFlags(flags);
        return AssetFactory::Create(facts.fKind, fPane, fields, AssetConstructionInfo{});
    }
    std::vector<int32_t> Depths(const UUList<UUOwned<Asset>>& list) {
        std::vector<int32_t> depths;
        // Value() points at the owning element, hence two dereferences to reach the asset. The
        // depths come out in list order, so a misplaced asset shows as well as a wrong number.
        for (auto it = list.Begin(); it != list.End(); ++it) depths.push_back((*it.Value())->Depth());
        return depths;
    }
    std::vector<Asset*> BackToFront() {
        Recorder recorder;
        fPane.VisitBackToFront(recorder);
        return recorder.fSeen;
    }

    using AssetFacts = AssetClassFacts;
    // Member order matters: members are destroyed in reverse, so the pane and its assets go first,
    // while the directory the pane points at and the painted kinds still exist.
    paintedtest::ScopedPaintedKinds fKinds{kAssetKindClipArt, kAssetKindPattern, kAssetKindBorder, kAssetKindCookie};
    paintedtest::Classes fClasses;
    ProjectPane fPane{UUBox(0, 0, 100, 200), UUBox(10, 10, 90, 190), &fClasses};
};

// --- Lists and depths ----------------------------------------------------------------------

TEST_F(ProjectPaneTest, MiddleDepthsStepByEightThenOneThenRenumberAround1500) {
    for (int i = 0; i < 4; ++i) Add(10, 0);
    EXPECT_EQ(Depths(fPane.MiddleList()), (std::vector<int32_t>{1500, 1508, 1516, 1524}));

    // Near the band's end: +1 while below 2000, then the whole list again.
    (*(--fPane.MiddleList().End()).Value())->SetDepth(1995);
    // The last depth is 1995, and a step of 8 would give 2003, past the middle band, so the new
    // asset gets 1995 + 1 = 1996.
    Add(10, 0);
    EXPECT_EQ(Depths(fPane.MiddleList()).back(), 1996);
    (*(--fPane.MiddleList().End()).Value())->SetDepth(1999);
    CountingVisual visual;
    // After 1999 even a step of 1 gives 2000, so adding this asset renumbers the list. Six assets
    // 8 apart span 5 * 8 = 40, and centred on 1500 they run from 1480 to 1520.
    Asset* sixth = Add(10, 0);
    sixth->SetVisual(&visual);
    EXPECT_EQ(Depths(fPane.MiddleList()), (std::vector<int32_t>{1480, 1488, 1496, 1504, 1512, 1520}));
    // The renumbering inside Add ran before the visual was attached. This second one leaves the
    // depths as they are but hands 1520 to the visual.
    fPane.RenumberMiddle();
    EXPECT_EQ(visual.fLayer, 1520) << "renumbering moves the visuals too";
    // The visual is a local and dies with the test body, while the asset lives on in the fixture's
    // pane, so it must be detached here.
    sixth->SetVisual(nullptr);
}

TEST_F(ProjectPaneTest, RenumberingNarrowsTheStepForLongLists) {
    for (int i = 0; i < 300; ++i) Add(10, 0);
    // Adding 300 assets may already have renumbered the list on the way. Calling it once more
    // makes the depths depend on the count alone.
    fPane.RenumberMiddle();
    const std::vector<int32_t> depths = Depths(fPane.MiddleList());
    // The step is down to 4: 299 gaps of 4 span 1196, so the list starts at 1500 - 598 = 902 and
    // ends at 2098. A long list may thus pass 2000.
    EXPECT_EQ(depths.front(), 902);
    EXPECT_EQ(depths[1], 906);
    EXPECT_EQ(depths.back(), 2098);
}

TEST_F(ProjectPaneTest, LayersChooseTheListAndEqualDepthsKeepTheirOrder) {
    Asset* back = Add(10, -5);
    Asset* front = Add(10, 3);
    Asset* middle = Add(10, 0);
    // A negative layer counts down from 100 and a positive one up from 2000, so -5 gives 95 and 3
    // gives 2003. Layer 0 goes to the middle list, whose first depth is 1500.
    EXPECT_EQ(back->Depth(), 95);
    EXPECT_EQ(front->Depth(), 2003);
    EXPECT_EQ(middle->Depth(), 1500);

    Asset* fourA = Add(11, 4);
    Asset* fourB = Add(11, 4);
    // Added last but with a lower layer than the front assets before it, so it has to be inserted
    // ahead of them. The two assets of layer 4 stay in the order they were added.
    Asset* two = Add(11, 2);
    EXPECT_EQ(BackToFront(), (std::vector<Asset*>{back, middle, two, front, fourA, fourB}));
    EXPECT_EQ(fPane.AssetCount(), 6);
}

TEST_F(ProjectPaneTest, WalksRunBothWaysAndStopAtTheFirstFalse) {
    Asset* back1 = Add(10, -2);
    Asset* back2 = Add(10, -1);
    Asset* mid1 = Add(10, 0);
    Asset* mid2 = Add(10, 0);
    Asset* front1 = Add(10, 1);
    Asset* front2 = Add(10, 2);

    Recorder reverse;
    // True means that no visit answered false. The order is the exact reverse of back to front,
    // both between the lists and inside each one.
    EXPECT_TRUE(fPane.VisitFrontToBack(reverse));
    EXPECT_EQ(reverse.fSeen, (std::vector<Asset*>{front2, front1, mid2, mid1, back2, back1}));

    Recorder stopping;
    stopping.fStopAt = back1;
    // The stop comes in the back list, at the very first asset, so the false has to end the walk
    // over the other lists too and reach the caller.
    EXPECT_FALSE(fPane.VisitBackToFront(stopping));
    EXPECT_EQ(stopping.fSeen, (std::vector<Asset*>{back1})) << "no middle or front asset after the stop";
}

TEST_F(ProjectPaneTest, TakingOutAPatternInvalidatesTheBorderAndThePhotos) {
    // The layers spread the assets over the three lists: the pattern in the back, the border in
    // front, the photo and the clip art in the middle at 1500 and 1508.
    Asset* pattern = Add(40, -1);
    Asset* border = Add(50, 1);
    Asset* photo = Add(30, 0);
    Asset* art = Add(10, 0);
    CountingVisual borderVisual, photoVisual, artVisual;
    border->SetVisual(&borderVisual);
    photo->SetVisual(&photoVisual);
    art->SetVisual(&artVisual);
    EXPECT_EQ(fPane.FindPattern(), pattern);
    EXPECT_EQ(fPane.FindBorder(), border);
    EXPECT_EQ(fPane.ListCookies(), (std::vector<Asset*>{photo}));

    // A photo taken out invalidates nothing else; the others keep depths.
    std::unique_ptr<Asset> taken = fPane.RemoveAsset(photo);
    EXPECT_EQ(taken.get(), photo);
    EXPECT_EQ(borderVisual.fInvalidations, 0);
    // The photo at 1500 is gone, yet the clip art is not moved down to close the gap.
    EXPECT_EQ(art->Depth(), 1508);
    // The pointer is still valid here because taken owns the photo. The lookup fails since the
    // pane no longer lists it.
    EXPECT_EQ(fPane.RemoveAsset(photo), nullptr) << "no longer in its list";
    // The photo goes back in so that the pattern's removal below has a photo to invalidate.
    fPane.AddAsset(std::move(taken));

    std::unique_ptr<Asset> removed = fPane.RemoveAsset(pattern);
    EXPECT_EQ(removed.get(), pattern);
    EXPECT_EQ(borderVisual.fInvalidations, 1);
    EXPECT_EQ(photoVisual.fInvalidations, 1);
    // Clip art is neither border nor photo, so losing the pattern leaves its visual alone.
    EXPECT_EQ(artVisual.fInvalidations, 0);
    EXPECT_EQ(fPane.FindPattern(), nullptr);

    // An asset of another pane is not in this one's lists.
    ProjectPane other(UUBox(0, 0, 10, 10), UUBox(0, 0, 10, 10), &fClasses);
    // Built for the other pane but added to neither. It is declared after that pane, so it is
    // destroyed before it.
    std::unique_ptr<Asset> stranger = AssetFactory::Create(kAssetKindClipArt, other, AssetFields{}, {});
    EXPECT_EQ(fPane.RemoveAsset(stranger.get()), nullptr);
    EXPECT_EQ(fPane.RemoveAsset(nullptr), nullptr);
    // The three visuals are locals that die before the fixture's pane, so its assets must let go
    // of them.
    for (Asset* a : {border, photo, art}) a->SetVisual(nullptr);
}

TEST_F(ProjectPaneTest, PlacementsOutsideTheListReadAsDefaults) {
    // No SetPlacements has run, so every index is out of range, 0 included. Each query then
    // answers a neutral value: no overlay art, an empty box, 100 percent for no shrinking.
    EXPECT_EQ(fPane.PlacementCount(), 0);
    EXPECT_EQ(fPane.OverlayArt(0), -1);
    EXPECT_EQ(fPane.PlacementBox(-1), UUBox(0, 0, 0, 0));
    EXPECT_EQ(fPane.FitPercent(3, UUBox(0, 0, 10, 10), UUBox(0, 0, 10, 10)), 100);
    EXPECT_EQ(fPane.FindRestriction(10), nullptr) << "a free-standing pane has no restrictions";
    paintedtest::Image image(UUBox(0, 0, 20, 20));
    // Drawing a placement that does not exist must leave the image untouched, so it is still white
    // throughout.
    fPane.DrawPlacement(0, BoxMapping(UUBox(0, 0, 100, 200), UUBox(0, 0, 10, 20)), image.Surface(), 100);
    EXPECT_EQ(image.CountOther(UUBox(0, 0, 20, 20), kWhite), 0);
}

// --- Zoom ---------------------------------------------------------------------------------------

TEST_F(ProjectPaneTest, TheZoomTogglesBetweenTheFirstPlacementsTwoLevels) {
    const UUBox area(0, 0, 400, 300);
    struct Case {
        int32_t first;
        int32_t second;
        bool zooms;
    };
    // The third case has the same level twice, so there is nothing to toggle to. It also starts at
    // another level than the one the second case ends on, so new placements must bring the pane to
    // their own first level.
    for (const Case c : {Case{eFitToWindow, eFitToWindowX2, true}, Case{eFitToWindow, eFitWidthToWindow, true},
                         Case{eFitHeightToWindow, eFitHeightToWindow, false}}) {
        SCOPED_TRACE(testing::Message() << c.first << " " << c.second);
        PanePlacement placement;
        placement.fBox = UUBox(0, 0, 100, 200);
        placement.fZoomLevel = c.first;
        placement.fZoomedLevel = c.second;
        UUGrowableArray<PanePlacement> placements;
        placements.InsertAt(0, placement);
        fPane.SetPlacements(placements);
        fPane.SetViewArea(area);
        EXPECT_EQ(fPane.Zoom(), c.first) << "a pane starts at its first level";
        EXPECT_EQ(fPane.CanZoom(), c.zooms);
        const UUBox normal = fPane.ViewBox();
        EXPECT_EQ(normal, PanePlacement::ViewBox(c.first, fPane.Box(), area));

        fPane.SetZoom(fPane.ToggledZoom());
        EXPECT_EQ(fPane.Zoom(), c.second);
        // With equal levels the toggle lands on the same level and the box must not move.
        EXPECT_EQ(fPane.ViewBox(), c.zooms ? PanePlacement::ViewBox(c.second, fPane.Box(), area) : normal);
        // The view mapping has to follow the zoom: it takes the pane's own box exactly onto the
        // current view box.
        EXPECT_EQ(fPane.ViewMapping().MapBox(fPane.Box()), fPane.ViewBox());
        fPane.SetZoom(fPane.ToggledZoom());
        EXPECT_EQ(fPane.Zoom(), c.first) << "and toggles back";
        EXPECT_EQ(fPane.ViewBox(), normal);
    }
    // A level that is neither goes back to the first.
    fPane.SetZoom(eFitWidthToWindow);
    EXPECT_EQ(fPane.ToggledZoom(), fPane.FirstZoom());
}

// --- Drawing a placement -----------------------------------------------------------------------

// A pane of 100 x 200 paper units with its inner box 10 in from every side,
// a red square at its top-left corner and a blue one reaching past the
// inner box's bottom-right, drawn at half size into a 50 x 100 image.
class PaneDrawingTest : public ProjectPaneTest {
protected:
    void SetUp() override {
        Add(10, 0, UUBox(10, 10, 30, 30));
        Add(11, 0, UUBox(70, 170, 100, 200));
    }
    // Gives the pane a single placement, index 0, replacing any earlier one, so a test can call it
    // again for another rotation. Box and inner box equal the pane's own, which leaves rotation
    // and fit as the only changes.
    void Place(int16_t rotation, int32_t printFit = 0) {
        PanePlacement placement;
        placement.fBox = UUBox(0, 0, 100, 200);
        placement.fInnerBox = UUBox(10, 10, 90, 190);
        placement.fRotation = rotation;
        placement.fPrintFit = printFit;
        UUGrowableArray<PanePlacement> placements;
        placements.InsertAt(0, placement);
        fPane.SetPlacements(placements);
    }
};

TEST_F(PaneDrawingTest, UprightThePaneLandsAsDesignedClippedToItsInnerBox) {
    Place(0);
    Image image(UUBox(0, 0, 50, 100));
    const UUBox clip = image.Surface().ClipBox();
    fPane.DrawPlacement(0, BoxMapping(UUBox(0, 0, 100, 200), UUBox(0, 0, 50, 100)), image.Surface(), 100);
    // At half size the red square (10, 10)-(30, 30) lands on (5, 5)-(15, 15).
    EXPECT_EQ(image.CountOther(UUBox(5, 5, 15, 15), kRed), 0);
    // The blue square maps to (35, 85)-(50, 100), but the inner box ends at (45, 95), so the part
    // beyond stays white.
    EXPECT_EQ(image.CountOther(UUBox(35, 85, 45, 95), kBlue), 0);
    EXPECT_EQ(image.CountOther(UUBox(45, 95, 50, 100), kWhite), 0) << "outside the inner box";
    EXPECT_EQ(image.CountOther(UUBox(16, 16, 34, 84), kWhite), 0) << "the page between stays white";
    EXPECT_EQ(image.Surface().ClipBox(), clip) << "the surface's clip comes back";
}

TEST_F(PaneDrawingTest, ATurnedPlacementTurnsThePane) {
    // Turned half round: the red corner goes to the bottom right.
    Place(180);
    Image image(UUBox(0, 0, 50, 100));
    fPane.DrawPlacement(0, BoxMapping(UUBox(0, 0, 100, 200), UUBox(0, 0, 50, 100)), image.Surface(), 100);
    // A half turn takes (x, y) to (50 - x, 100 - y), so red moves from (5, 5)-(15, 15) to (35,
    // 85)-(45, 95), and the visible part of blue goes the opposite way.
    EXPECT_EQ(image.CountOther(UUBox(35, 85, 45, 95), kRed), 0);
    EXPECT_EQ(image.CountOther(UUBox(5, 5, 15, 15), kBlue), 0);

    // A quarter turn lays the tall pane on its side in the same centre:
    // 100 wide and 50 high in a 100 x 100 image, the red corner top right.
    Place(90);
    Image side(UUBox(0, 0, 100, 100));
    // The target is 50 x 100 about (50, 50); turned, it covers (0, 25)-(100, 75). Red, upright at
    // (30, 5)-(40, 15), turns clockwise to (85, 30)-(95, 40).
    fPane.DrawPlacement(0, BoxMapping(UUBox(0, 0, 100, 200), UUBox(25, 0, 75, 100)), side.Surface(), 100);
    EXPECT_EQ(side.CountOther(UUBox(85, 30, 95, 40), kRed), 0);
    EXPECT_EQ(side.CountOther(UUBox(5, 60, 15, 70), kBlue), 0);
    EXPECT_EQ(side.CountOther(UUBox(0, 0, 100, 25), kWhite), 0) << "nothing above the laid pane";
}

TEST_F(PaneDrawingTest, AShrunkPlacementKeepsItsCentre) {
    Place(0, 1);
    Image image(UUBox(0, 0, 50, 100));
    fPane.DrawPlacement(0, BoxMapping(UUBox(0, 0, 100, 200), UUBox(0, 0, 50, 100)), image.Surface(), 50);
    // Half size about (25, 50): the pane covers (13, 25)-(38, 75).
    EXPECT_EQ(image.CountOther(UUBox(15, 28, 19, 32), kRed), 0);
    EXPECT_EQ(image.CountOther(UUBox(0, 0, 50, 24), kWhite), 0);
    EXPECT_EQ(image.CountOther(UUBox(0, 0, 11, 100), kWhite), 0);
}

TEST_F(PaneDrawingTest, AnInnerBoxOutsideTheClipDrawsNothing) {
    Place(0);
    Image image(UUBox(0, 0, 50, 100));
    const UUBox clip = image.Surface().ClipBox();
    // This clip misses the inner box, which ends at (45, 95), but lies within the blue square's
    // full extent up to (50, 100). Blue would show here if the inner box did not clip it.
    image.Surface().SetClip(UUBox(46, 96, 50, 100));
    fPane.DrawPlacement(0, BoxMapping(UUBox(0, 0, 100, 200), UUBox(0, 0, 50, 100)), image.Surface(), 100);
    image.Surface().SetClip(clip);
    EXPECT_EQ(image.CountOther(UUBox(0, 0, 50, 100), kWhite), 0);
}

} // namespace
