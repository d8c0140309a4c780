/*
 * Drives a stage of 200 x 150 pixels by hand and checks how its tree of enclosures turns changes
 * to visuals into a dirty region, pixels, hits and mouse targets. A change marks an area, each
 * child clips it and moves it by its offset, and the stage collects the result until a flush
 * repaints it. Because a new stage starts wholly dirty, a test flushes before the change whose
 * dirty region it wants to read. Visuals are locals that the enclosures refer to by pointer, so
 * each test takes them out again before it ends.
 */
#include "engine/MMEnclosure.h"

#include "engine/MMBitmap.h"
#include "engine/MMCursor.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMSoundManager.h"
#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "engine/tests/StageFixture.h"
#include "foundation/MMThreadScheduler.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The MMColor constants are what visuals are painted with; the k...Pixel values are the same
// colours as 0xRRGGBB, the form in which pixels are read back for comparison.
constexpr MMColor kWhite = MMColor::MMColorFromRGB(255, 255, 255);
constexpr MMColor kRed = MMColor::MMColorFromRGB(255, 0, 0);
constexpr MMColor kGreen = MMColor::MMColorFromRGB(0, 255, 0);
constexpr MMColor kBlue = MMColor::MMColorFromRGB(0, 0, 255);
constexpr uint32_t kBlackPixel = 0x000000;
constexpr uint32_t kWhitePixel = 0xFFFFFF;
constexpr uint32_t kRedPixel = 0xFF0000;
constexpr uint32_t kGreenPixel = 0x00FF00;
constexpr uint32_t kBluePixel = 0x0000FF;

// An interpreter that only marks a visual as interactive.
class StubInterpreter : public MMMouseInterpreter {
public:
    explicit StubInterpreter(MMStage* stage) : MMMouseInterpreter(stage) {}
    // Interpreters are compared by address only, so no event has to be handled here.
    bool HandleEvent(const MMStageEvent&) override { return false; }
};

// A box visual that records the clip box of every DrawContent call.
class ProbeVisual : public MMBoxBasedVisual {
public:
    ProbeVisual(const UUBox& box, int32_t layer) : MMBoxBasedVisual(box, layer) {}
    void DrawContent(MMSurface& surface) override { fClips.push_back(surface.ClipBox()); }

    // The boxes are in the coordinates the surface has during the call, those of the enclosure
    // being drawn. An empty list therefore proves that the visual was not drawn at all.
    std::vector<UUBox> fClips;
};

// A child window visual with a new child enclosure.
UUOwned<MMChildWindowVisual> NewChildWindow(const UUBox& box) {
    // The visual receives the enclosure through UUOwned; tests keep only the raw pointer from
    // ChildEnclosure(), which they use while the visual is alive.
    UUOwned<MMChildWindowVisual> visual(new MMChildWindowVisual(UUOwned<MMChildEnclosure>(new MMChildEnclosure)));
    // The box gives the child its size as well as its place: (100, 50, 180, 110) yields child
    // bounds of (0, 0, 80, 60).
    visual->SetBox(box);
    return visual;
}

// A stage of 200 x 150 pixels driven without its thread: its top enclosure
// over its 32-bit offscreen image, whose dirty region the tests read.
class MMEnclosureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a thread nothing redraws between two statements of a test, so the dirty region
        // can be read right after a change.
        fStage = std::make_unique<MMStage>(nullptr, UUBox(0, 0, 200, 150), 32, UUOwned<MMSoundManager>(),
                                           UUOwned<MMTopEnclosure>(), UUOwned<MMThreadScheduler>(),
                                           UUOwned<MMStageCursors>(),
                                           MMStage::ThreadMode::kWithoutThreadForTesting);
        // A fatal failure in SetUp keeps googletest from running the test body, so the tests can
        // use fTop and fSurface without checking them.
        ASSERT_TRUE(fStage->HasOffscreen());
        fTop = fStage->TopEnclosure();
        ASSERT_NE(fTop, nullptr);
        fSurface = fStage->Offscreen();
    }

    // The stage's redraw of its dirty region; the region is empty afterwards.
    void Flush() {
        // Redraw repaints and Present follows it; only after both is the region expected to be
        // empty. The ASSERT returns from Flush alone, so a failure here does not stop the calling
        // test.
        fStage->Redraw();
        fStage->Present();
        ASSERT_TRUE(fStage->DirtyArea().IsEmpty());
    }
    const UURegion& Dirty() const { return fStage->DirtyArea(); }
    // Adds the boxes one by one, giving their union; they may be apart, which a single UUBox could
    // not express.
    static UURegion Region(std::initializer_list<UUBox> boxes) {
        UURegion region;
        for (const UUBox& box : boxes) region.Add(box);
        return region;
    }
    // Whether two regions cover the same pixels.
    static bool SameArea(const UURegion& a, const UURegion& b) { return a.CoversRegion(b) && b.CoversRegion(a); }

    // Red, green and blue of a pixel as 0xRRGGBB.
    uint32_t Pixel(int32_t x, int32_t y) const { return stagefixture::RgbAt(*fSurface, x, y); }
    // The number of pixels of the box with the colour.
    int CountPixels(const UUBox& box, uint32_t rgb) const { return stagefixture::CountRgb(*fSurface, box, rgb); }
    // Only the position differs between events; the other two arguments stay 0.
    MMStageEvent MouseAt(int32_t x, int32_t y) const { return MMStageEvent::Mouse(0, plat::Point{x, y}, 0); }

    std::unique_ptr<MMStage> fStage;
    // fTop and fSurface are borrowed from fStage and are good only as long as it exists.
    MMTopEnclosure* fTop = nullptr;
    WinMMOffscreenSurface* fSurface = nullptr;
};

} // namespace

// --- The top enclosure -----------------------------------------------------------------------

TEST_F(MMEnclosureTest, SettingTheSurfaceRepaintsTheWholeImage) {
    // The stage gave its top enclosure the surface: everything is dirty.
    EXPECT_TRUE(SameArea(Dirty(), UURegion(UUBox(0, 0, 200, 150))));
    EXPECT_EQ(fTop->Bounds(), UUBox(0, 0, 200, 150));
    EXPECT_EQ(fTop->Stage(), fStage.get());

    MMSolidBoxVisual background(UUBox(0, 0, 200, 150), kWhite, 0);
    fTop->AddVisual(&background);
    Flush();
    // Painting straight onto the surface bypasses the enclosure and marks nothing dirty. It wipes
    // out the white, so white found later can only come from a new redraw.
    fSurface->FillBox(UUBox(0, 0, 200, 150), MMColor::MMColorFromRGB(0, 0, 0));
    EXPECT_EQ(CountPixels(UUBox(0, 0, 200, 150), kWhitePixel), 0);

    // The same surface is set again: the call has to mark the whole image even though the pointer
    // does not change.
    fTop->SetSurface(fSurface);
    EXPECT_TRUE(SameArea(Dirty(), UURegion(UUBox(0, 0, 200, 150))));
    Flush();
    EXPECT_EQ(CountPixels(UUBox(0, 0, 200, 150), kWhitePixel), 200 * 150);
    fTop->RemoveVisual(&background);
}

TEST_F(MMEnclosureTest, InvalidationReachesTheStageClippedToTheImage) {
    // Clears the full-image dirty region left by SetUp, which would otherwise hide what the add
    // contributes.
    Flush();
    // Sticks out at the left and at the bottom: of x -20..30 and y 140..170 only 0..30 and
    // 140..150 lie in the image.
    MMSolidBoxVisual visual(UUBox(-20, 140, 30, 170), kRed, 0);
    fTop->AddVisual(&visual);
    EXPECT_TRUE(SameArea(Dirty(), UURegion(UUBox(0, 140, 30, 150))));
    Flush();

    // One box of each kind: the first is cut at x = 200, the second lies wholly outside and
    // vanishes, the third passes unchanged.
    fTop->InvalidateArea(Region({UUBox(190, 0, 260, 10), UUBox(300, 0, 310, 10), UUBox(0, 0, 5, 5)}));
    EXPECT_TRUE(SameArea(Dirty(), Region({UUBox(190, 0, 200, 10), UUBox(0, 0, 5, 5)})));
    Flush();
    fTop->InvalidateBox(UUBox(300, 0, 310, 10));
    EXPECT_TRUE(Dirty().IsEmpty());

    // Removal repaints the area the visual leaves.
    fTop->RemoveVisual(&visual);
    EXPECT_TRUE(SameArea(Dirty(), UURegion(UUBox(0, 140, 30, 150))));
    EXPECT_EQ(visual.Enclosure(), nullptr);
    EXPECT_EQ(fTop->Visuals().Count(), 0);
    // A visual that is not in the list is left alone.
    MMTopEnclosure other(fStage.get());
    other.AddVisual(&visual);
    // Clears anything the add to the other enclosure marked, so the empty region below speaks for
    // the RemoveVisual call alone.
    Flush();
    fTop->RemoveVisual(&visual);
    EXPECT_EQ(visual.Enclosure(), &other);
    EXPECT_TRUE(Dirty().IsEmpty());
    other.RemoveVisual(&visual);
}

TEST_F(MMEnclosureTest, RedrawRepaintsOnlyTheDirtyRegion) {
    // Layer -1 keeps the background behind the box although it is added after it.
    MMSolidBoxVisual background(UUBox(0, 0, 200, 150), kWhite, -1);
    MMSolidBoxVisual box(UUBox(10, 10, 30, 30), kRed, 0);
    fTop->AddVisual(&box);
    fTop->AddVisual(&background);
    Flush();
    EXPECT_EQ(CountPixels(UUBox(10, 10, 30, 30), kRedPixel), 400);
    // A mark outside anything that changes must survive the next redraw.
    fSurface->FillBox(UUBox(150, 100, 160, 110), kGreen);

    // A move must mark both the old and the new place. The old one is needed so that the
    // background covers the box's former pixels; the strip between them, x 30..50, stays unmarked.
    box.SetPosition(UUPoint(50, 10));
    EXPECT_TRUE(SameArea(Dirty(), Region({UUBox(10, 10, 30, 30), UUBox(50, 10, 70, 30)})));
    Flush();
    EXPECT_EQ(CountPixels(UUBox(10, 10, 30, 30), kWhitePixel), 400);
    EXPECT_EQ(CountPixels(UUBox(50, 10, 70, 30), kRedPixel), 400);
    EXPECT_EQ(CountPixels(UUBox(150, 100, 160, 110), kGreenPixel), 100);
    // Counts over the whole image to show that the move left no red behind: 20 x 20 pixels and no
    // more.
    EXPECT_EQ(CountPixels(UUBox(0, 0, 200, 150), kRedPixel), 400);
    fTop->RemoveVisual(&box);
    fTop->RemoveVisual(&background);
}

// --- Layer order -----------------------------------------------------------------------------

TEST_F(MMEnclosureTest, LayerOrderIsStableAndFollowsSetLayer) {
    // Three boxes over the same point (50, 50).
    MMSolidBoxVisual a(UUBox(40, 40, 60, 60), kRed, 1);
    MMSolidBoxVisual b(UUBox(45, 45, 65, 65), kGreen, 0);
    MMSolidBoxVisual c(UUBox(35, 35, 55, 55), kBlue, 1);
    fTop->AddVisual(&a);
    fTop->AddVisual(&b);
    fTop->AddVisual(&c);
    // Lists the visuals from back to front, the order in which they are drawn.
    auto order = [this] {
        std::vector<MMVisual*> visuals;
        for (auto it = fTop->Visuals().Begin(); it != fTop->Visuals().End(); ++it) visuals.push_back(*it.Value());
        return visuals;
    };
    // The steps build on each other: each starts from the order and layers the previous one left,
    // so a row cannot be moved or removed alone.
    struct Step {
        MMSolidBoxVisual* raised; // null: no change
        int32_t layer;
        std::vector<MMVisual*> order;
        MMVisual* front;
        uint32_t pixel;
    };
    // The sort has to keep the current order of equal layers, not the order of adding: in the
    // third step c and a both have layer 1 and c stays behind a. The last two steps use the limits
    // of int32_t, where comparing layers by subtraction could overflow, as with the minimum minus
    // 1.
    const Step steps[] = {
        // Equal layers: the one added first is behind.
        {nullptr, 0, {&b, &a, &c}, &c, kBluePixel},
        {&a, 2, {&b, &c, &a}, &a, kRedPixel},
        // Back to layer 1: behind nothing it was not behind before the last sort.
        {&a, 1, {&b, &c, &a}, &a, kRedPixel},
        {&b, 5, {&c, &a, &b}, &b, kGreenPixel},
        {&c, std::numeric_limits<int32_t>::max(), {&a, &b, &c}, &c, kBluePixel},
        {&c, std::numeric_limits<int32_t>::min(), {&c, &a, &b}, &b, kGreenPixel},
    };
    for (const Step& step : steps) {
        if (step.raised) step.raised->SetLayer(step.layer);
        EXPECT_EQ(order(), step.order) << "layer " << step.layer;
        // Asked before the flush: hits follow the new order at once, without waiting for a redraw.
        EXPECT_EQ(fTop->FindHit(UUPoint(50, 50)), step.front);
        Flush();
        // Only dirty areas are repainted, so the right colour also shows that SetLayer marked the
        // visual.
        EXPECT_EQ(Pixel(50, 50), step.pixel);
    }
    fTop->RemoveVisual(&a);
    fTop->RemoveVisual(&b);
    fTop->RemoveVisual(&c);
}

TEST_F(MMEnclosureTest, HiddenVisualsAreNeitherDrawnNorHit) {
    MMSolidBoxVisual back(UUBox(0, 0, 100, 100), kRed, 0);
    MMSolidBoxVisual front(UUBox(0, 0, 50, 50), kBlue, 1);
    fTop->AddVisual(&back);
    fTop->AddVisual(&front);
    front.Hide();
    Flush();
    EXPECT_EQ(Pixel(10, 10), kRedPixel);
    // The hidden front visual still covers the point, but the search passes over it to the one
    // behind.
    EXPECT_EQ(fTop->FindHit(UUPoint(10, 10)), &back);
    back.Hide();
    EXPECT_EQ(fTop->FindHit(UUPoint(10, 10)), nullptr);
    fTop->RemoveVisual(&back);
    fTop->RemoveVisual(&front);
}

// --- Child enclosures ------------------------------------------------------------------------

TEST_F(MMEnclosureTest, ChildInvalidationIsClippedAndMovedByTheOffset) {
    UUOwned<MMChildWindowVisual> window = NewChildWindow(UUBox(100, 50, 180, 110));
    MMChildEnclosure* child = window->ChildEnclosure();
    EXPECT_EQ(child->Bounds(), UUBox(0, 0, 80, 60));

    // Not placed: nothing reaches the stage.
    Flush();
    // The box lies inside the child's bounds, so only the missing parent can keep it from the
    // stage.
    child->InvalidateBox(UUBox(0, 0, 10, 10));
    EXPECT_TRUE(Dirty().IsEmpty());

    fTop->AddVisual(window.Get());
    EXPECT_EQ(child->Parent(), fTop);
    Flush();
    struct Case {
        UUBox box;
        UUBox reaches; // all-zero: nothing
    };
    // Boxes exclude their right and bottom edges. The first is cut to the child's 80 x 60 bounds,
    // giving (70, 0, 80, 10), then moved by (100, 50) to (170, 50, 180, 60). The third starts at x
    // = 80, just past the last column, and reaches nothing.
    const Case cases[] = {
        {UUBox(70, -10, 90, 10), UUBox(170, 50, 180, 60)}, // partly outside
        {UUBox(0, 0, 80, 60), UUBox(100, 50, 180, 110)},
        {UUBox(80, 0, 90, 10), UUBox(0, 0, 0, 0)},          // touches the right edge
        {UUBox(-50, -50, -10, -10), UUBox(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        child->InvalidateBox(c.box);
        EXPECT_TRUE(SameArea(Dirty(), UURegion(c.reaches)));
        Flush();
    }
    // A region is clipped box by box: the first is cut, the second dropped, and (0, 50, 5, 55)
    // fits and only moves.
    child->InvalidateArea(Region({UUBox(70, -10, 90, 10), UUBox(200, 0, 210, 10), UUBox(0, 50, 5, 55)}));
    EXPECT_TRUE(SameArea(Dirty(), Region({UUBox(170, 50, 180, 60), UUBox(100, 100, 105, 105)})));
    Flush();
    child->InvalidateArea(UURegion(UUBox(200, 0, 210, 10)));
    EXPECT_TRUE(Dirty().IsEmpty());

    // Two levels: the offsets add up and each level clips.
    UUOwned<MMChildWindowVisual> inner = NewChildWindow(UUBox(10, 5, 40, 25));
    child->AddVisual(inner.Get());
    Flush();
    // The inner child is 30 x 20, so the box becomes (20, 10, 30, 20). Adding (10, 5) gives (30,
    // 15, 40, 25), which fits the outer child, and adding (100, 50) gives (130, 65, 140, 75).
    inner->ChildEnclosure()->InvalidateBox(UUBox(20, 10, 100, 100));
    EXPECT_TRUE(SameArea(Dirty(), UURegion(UUBox(130, 65, 140, 75))));
    Flush();
    child->RemoveVisual(inner.Get());
    fTop->RemoveVisual(window.Get());
}

TEST_F(MMEnclosureTest, ChildDrawsAtItsOffsetAndRestoresTheSurface) {
    UUOwned<MMChildWindowVisual> window = NewChildWindow(UUBox(100, 50, 180, 110));
    MMChildEnclosure* child = window->ChildEnclosure();
    MMSolidBoxVisual inside(UUBox(0, 0, 10, 10), kRed, 0);
    // Runs past the child's right edge at x = 80, so 15 of its 20 columns must never appear.
    MMSolidBoxVisual overhang(UUBox(75, 0, 95, 10), kBlue, 0);
    // Covers the whole child and paints nothing, so it reports the clip without disturbing the
    // pixel counts.
    ProbeVisual probe(UUBox(0, 0, 80, 60), -1);
    child->AddVisual(&inside);
    child->AddVisual(&overhang);
    child->AddVisual(&probe);
    fTop->AddVisual(window.Get());
    EXPECT_EQ(child->Surface(), fSurface);

    // In the child's coordinates this clip ends at x = 50 and y = 100. Cut with the 80 x 60 bounds
    // it leaves (0, 0, 50, 60), which excludes the blue box starting at 75.
    fSurface->SetClip(UUBox(0, 0, 150, 150));
    // Draw is called directly rather than through Flush, so that the clip set above is the one in
    // force and the probe is drawn exactly once.
    fTop->Draw(UURegion(UUBox(0, 0, 200, 150)));
    EXPECT_EQ(CountPixels(UUBox(100, 50, 110, 60), kRedPixel), 100);
    EXPECT_EQ(CountPixels(UUBox(0, 0, 200, 150), kRedPixel), 100);
    // The surface's clip box (moved into the child's coordinates) and the
    // child's bounds both limit the drawing.
    EXPECT_EQ(CountPixels(UUBox(0, 0, 200, 150), kBluePixel), 0);
    EXPECT_EQ(probe.fClips, std::vector<UUBox>{UUBox(0, 0, 50, 60)});
    // Drawing a child shifts the surface's coordinates and narrows its clip; both must be put
    // back, or whatever is drawn next would land in the wrong place.
    EXPECT_EQ(fSurface->Bounds(), UUBox(0, 0, 200, 150));
    EXPECT_EQ(fSurface->ClipBox(), UUBox(0, 0, 150, 150));

    fSurface->SetClip(MMSurface::kUnclipped);
    fTop->Draw(UURegion(UUBox(0, 0, 200, 150)));
    // Without the clip only the child's edge limits the blue box: columns 75..80 remain, 5 x 10
    // pixels.
    EXPECT_EQ(CountPixels(UUBox(175, 50, 180, 60), kBluePixel), 50);
    EXPECT_EQ(CountPixels(UUBox(0, 0, 200, 150), kBluePixel), 50);

    // A region that misses the child draws nothing there.
    probe.fClips.clear();
    // These regions touch the child's corner and its right edge without overlapping it. They are
    // not in the child's own coordinates, where the first would cover much of it.
    child->Draw(UURegion(UUBox(0, 0, 100, 50)));
    child->Draw(UURegion(UUBox(180, 0, 200, 150)));
    EXPECT_TRUE(probe.fClips.empty());
    EXPECT_EQ(fSurface->Bounds(), UUBox(0, 0, 200, 150));
    EXPECT_EQ(fSurface->ClipBox(), MMSurface::kUnclipped);

    // A hidden enclosure visual hides its whole child, for drawing and hits.
    EXPECT_EQ(fTop->FindHit(UUPoint(105, 55)), &inside);
    window->Hide();
    fTop->Draw(UURegion(UUBox(0, 0, 200, 150)));
    // The list was emptied before the two draws above and is still empty, so the probe was not
    // reached here either.
    EXPECT_TRUE(probe.fClips.empty());
    EXPECT_EQ(fTop->FindHit(UUPoint(105, 55)), nullptr);

    child->RemoveVisual(&inside);
    child->RemoveVisual(&overhang);
    child->RemoveVisual(&probe);
    fTop->RemoveVisual(window.Get());
}

TEST_F(MMEnclosureTest, ConversionsAndNestingFollowTheTree) {
    UUOwned<MMChildWindowVisual> outerVisual = NewChildWindow(UUBox(100, 50, 180, 110));
    UUOwned<MMChildWindowVisual> innerVisual = NewChildWindow(UUBox(10, 5, 40, 25));
    MMChildEnclosure* outer = outerVisual->ChildEnclosure();
    MMChildEnclosure* inner = innerVisual->ChildEnclosure();
    outer->AddVisual(innerVisual.Get());

    // Not placed yet: the inner one knows its parent, the outer one none.
    EXPECT_TRUE(inner->IsNestedIn(outer));
    EXPECT_FALSE(inner->IsNestedIn(fTop));
    EXPECT_FALSE(outer->IsNestedIn(fTop));
    fTop->AddVisual(outerVisual.Get());

    struct Case {
        const MMEnclosure* enclosure;
        const MMEnclosure* in;
        bool nested;
    };
    // Nesting means a true ancestor at any depth: an enclosure is not nested in itself, and a null
    // one contains nothing.
    for (const Case& c : {Case{inner, outer, true}, Case{inner, fTop, true}, Case{outer, fTop, true},
                          Case{outer, inner, false}, Case{inner, nullptr, false}, Case{fTop, outer, false},
                          Case{inner, inner, false}}) {
        EXPECT_EQ(c.enclosure->IsNestedIn(c.in), c.nested);
    }

    UUPoint point(115, 60);
    // The conversions change their argument in place. Taking off the outer offset (100, 50) gives
    // (15, 10), and taking off the inner (10, 5) gives (5, 5).
    inner->PointToLocal(point);
    EXPECT_EQ(point, UUPoint(5, 5));
    inner->PointToStage(point);
    EXPECT_EQ(point, UUPoint(115, 60));
    UUBox box(110, 55, 120, 65);
    inner->BoxToLocal(box);
    EXPECT_EQ(box, UUBox(0, 0, 10, 10));
    // The box now holds inner coordinates but is deliberately read as the outer child's, so only
    // (100, 50) is added and it does not return to where it began.
    outer->BoxToStage(box);
    EXPECT_EQ(box, UUBox(100, 50, 110, 60));
    UURegion area(UUBox(110, 55, 120, 65));
    inner->AreaToLocal(area);
    EXPECT_TRUE(SameArea(area, UURegion(UUBox(0, 0, 10, 10))));
    inner->AreaToStage(area);
    EXPECT_TRUE(SameArea(area, UURegion(UUBox(110, 55, 120, 65))));
    // The top enclosure's coordinates are the stage's.
    fTop->PointToLocal(point);
    EXPECT_EQ(point, UUPoint(115, 60));

    outer->RemoveVisual(innerVisual.Get());
    fTop->RemoveVisual(outerVisual.Get());
}

TEST_F(MMEnclosureTest, ATreeBuiltBeforePlacementGetsTheSurfaceWhenPlaced) {
    UUOwned<MMChildWindowVisual> outerVisual = NewChildWindow(UUBox(100, 50, 180, 110));
    UUOwned<MMChildWindowVisual> innerVisual = NewChildWindow(UUBox(10, 5, 40, 25));
    MMChildEnclosure* outer = outerVisual->ChildEnclosure();
    MMChildEnclosure* inner = innerVisual->ChildEnclosure();
    MMSolidBoxVisual box(UUBox(0, 0, 5, 5), kRed, 0);
    // The tree is built from the innermost visual outwards, so no enclosure has a surface while it
    // is being filled.
    inner->AddVisual(&box);
    outer->AddVisual(innerVisual.Get());
    EXPECT_EQ(inner->Surface(), nullptr);

    fTop->AddVisual(outerVisual.Get());
    EXPECT_EQ(outer->Surface(), fSurface);
    // Placing the outer visual has to hand the surface down through all levels, not just to the
    // enclosure directly in it.
    EXPECT_EQ(inner->Surface(), fSurface);
    Flush();
    EXPECT_EQ(CountPixels(UUBox(110, 55, 115, 60), kRedPixel), 25);
    EXPECT_EQ(CountPixels(UUBox(0, 0, 200, 150), kRedPixel), 25);

    // The inner child is still in the outer one, yet it must lose the surface too; otherwise it
    // would keep a pointer to an image it is no longer part of.
    fTop->RemoveVisual(outerVisual.Get());
    EXPECT_EQ(outer->Surface(), nullptr);
    EXPECT_EQ(inner->Surface(), nullptr);
    inner->RemoveVisual(&box);
    outer->RemoveVisual(innerVisual.Get());
}

// --- Mouse targets ---------------------------------------------------------------------------

TEST_F(MMEnclosureTest, MouseTargetIsTheFrontMostHitVisualsInterpreter) {
    StubInterpreter interpreter(fStage.get());
    // A second interpreter makes it possible to tell a nested hit from one on the button.
    StubInterpreter innerInterpreter(fStage.get());
    MMSolidBoxVisual button(UUBox(0, 0, 50, 50), kRed, 0);
    button.SetMouseInterpreter(&interpreter);
    // Has no interpreter of its own. It still blocks the button, because the front-most hit visual
    // decides and the search does not go on to those behind it.
    MMBoxVisual cover(UUBox(0, 0, 20, 20), 1);
    fTop->AddVisual(&button);
    fTop->AddVisual(&cover);

    UUOwned<MMChildWindowVisual> window = NewChildWindow(UUBox(100, 50, 180, 110));
    MMBoxVisual innerArea(UUBox(0, 0, 10, 10), 0);
    innerArea.SetMouseInterpreter(&innerInterpreter);
    window->ChildEnclosure()->AddVisual(&innerArea);
    fTop->AddVisual(window.Get());

    // The expected enclosure is the one directly holding the hit visual, so a nested hit names the
    // child and not the top. Both pointers are null when there is no target.
    struct Case {
        int32_t x, y;
        MMMouseInterpreter* interpreter;
        MMEnclosure* enclosure;
    };
    const Case cases[] = {
        {30, 30, &interpreter, fTop},                               // the button
        {10, 10, nullptr, nullptr},                                 // the cover hides it
        {70, 70, nullptr, nullptr},                                 // nothing
        {105, 55, &innerInterpreter, window->ChildEnclosure()},     // nested
        {115, 65, nullptr, nullptr},                                // inside the window, nothing there
    };
    // Two points fall in the window: (105, 55) is (5, 5) in the child, within the 10 x 10 area,
    // while (115, 65) is (15, 15) and misses it.
    for (const Case& c : cases) {
        const MMMouseTarget target = fTop->MouseTarget(MouseAt(c.x, c.y));
        EXPECT_EQ(target.fInterpreter, c.interpreter) << c.x << "," << c.y;
        EXPECT_EQ(target.fEnclosure, c.enclosure) << c.x << "," << c.y;
    }
    cover.Hide();
    // The same point that gave no target before now reaches the button, so it was the cover that
    // blocked it.
    EXPECT_EQ(fTop->MouseTarget(MouseAt(10, 10)).fInterpreter, &interpreter);

    window->ChildEnclosure()->RemoveVisual(&innerArea);
    fTop->RemoveVisual(window.Get());
    fTop->RemoveVisual(&button);
    fTop->RemoveVisual(&cover);
}

// The tests start through RunGuiTests instead of googletest's stock main.
int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
