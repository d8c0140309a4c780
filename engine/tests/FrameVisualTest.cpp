#include "engine/FrameVisual.h"

#include "engine/MMEnclosure.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMStage.h"
#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "engine/tests/StageFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using stagefixture::CountRgb;
using stagefixture::RgbAt;

constexpr UUBox kFrameBox{10, 10, 20, 20};
const MMColor kRed = MMColor::MMColorFromRGB(255, 0, 0);
const MMColor kBlue = MMColor::MMColorFromRGB(0, 0, 255);

// Whether a pixel lies on the outline of kFrameBox.
bool OnOutline(int32_t x, int32_t y) {
    if (!kFrameBox.Contains(UUPoint(x, y))) return false;
    return x == 10 || x == 19 || y == 10 || y == 19;
}

// A shape that contains one point only and notes its deletion.
class PointShape : public FrameHitShape {
public:
    PointShape(UUPoint point, bool* deleted) : fPoint(point), fDeleted(deleted) {}
    ~PointShape() override { *fDeleted = true; }
    bool Contains(int32_t x, int32_t y) const override { return UUPoint(x, y) == fPoint; }

private:
    UUPoint fPoint;
    bool* fDeleted;
};

UUOwned<FrameHitShape> Shape(UUPoint point, bool* deleted) {
    return UUOwned<FrameHitShape>(new PointShape(point, deleted));
}

// A stage of 40 x 40 whose area is covered by a blue box at layer 1, so that
// what a frame leaves alone is blue.
class FrameVisualTest : public stagefixture::HandStageTest {
protected:
    void SetUp() override {
        HandStageTest::SetUp();
        StartStage(UUBox(0, 0, 40, 40));
        fStage->TopEnclosure()->AddVisual(&fBackground);
    }
    void TearDown() override {
        fStage->TopEnclosure()->RemoveVisual(&fBackground);
        HandStageTest::TearDown();
    }

    // Keeps a test's visual on the stage for the guard's scope (declared
    // after the visual, so it leaves the stage before it is deleted).
    class Placed {
    public:
        Placed(MMEnclosure* enclosure, MMVisual& visual) : fEnclosure(enclosure), fVisual(visual) {
            fEnclosure->AddVisual(&fVisual);
        }
        ~Placed() { fEnclosure->RemoveVisual(&fVisual); }

    private:
        MMEnclosure* fEnclosure;
        MMVisual& fVisual;
    };
    Placed Place(MMVisual& visual) { return Placed(fStage->TopEnclosure(), visual); }
    // Draws what changed into the stage's image.
    void Redraw() { fStage->Redraw(); }
    const MMSurface& Image() const { return *fStage->Offscreen(); }

    MMSolidBoxVisual fBackground{UUBox(0, 0, 40, 40), kBlue, 1};
};

TEST_F(FrameVisualTest, ColourFramePaintsOnlyTheOutermostPixels) {
    FrameVisual frame(kFrameBox, kRed, 5);
    EXPECT_FALSE(frame.IsXOR());
    EXPECT_EQ(frame.HitMode(), FrameVisual::kNeverHit);
    const Placed placed = Place(frame);
    Redraw();
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            const uint32_t expected = OnOutline(x, y) ? 0xFF0000u : 0x0000FFu;
            ASSERT_EQ(RgbAt(Image(), x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(CountRgb(Image(), UUBox(0, 0, 40, 40), 0xFF0000u), 36);
}

TEST_F(FrameVisualTest, FrameWithoutColourDrawsNothing) {
    // Only the exclusive-or kinds come without a colour; a colour frame
    // given none has nothing to draw with.
    FrameVisual frame(kFrameBox, MMColor(), 5);
    const Placed placed = Place(frame);
    Redraw();
    EXPECT_EQ(CountRgb(Image(), UUBox(0, 0, 40, 40), 0x0000FFu), 40 * 40);
}

TEST_F(FrameVisualTest, XorFrameInvertsTheOutlineOnTheStage) {
    UUOwned<FrameVisual> frame = FrameVisual::FrameVisualXOR(kFrameBox, 5);
    ASSERT_TRUE(frame.IsSet());
    EXPECT_TRUE(frame->IsXOR());
    EXPECT_FALSE(frame->Color().IsSet());
    EXPECT_EQ(frame->Depth(), 5);
    const Placed placed = Place(*frame);
    Redraw();
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            // Blue inverted is yellow.
            const uint32_t expected = OnOutline(x, y) ? 0xFFFF00u : 0x0000FFu;
            ASSERT_EQ(RgbAt(Image(), x, y), expected) << x << "," << y;
        }
    }
    // A repaint of the area draws the background first, so the frame stays
    // inverted rather than flipping back.
    frame->Invalidate();
    Redraw();
    EXPECT_EQ(CountRgb(Image(), UUBox(0, 0, 40, 40), 0xFFFF00u), 36);
}

// Drawn twice straight into images of each depth: the first pass changes
// exactly the outline (inverting full-colour pixels), the second restores
// every pixel.
TEST(FrameVisualXor, DrawingTwiceRestoresThePixels) {
    MMPalette256 palette{};
    for (int i = 0; i < 256; ++i) palette.fEntries[i] = MMRGB::MMRGBFromValues(i, i, i);
    for (int32_t bits : {32, 24, 8}) {
        UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(bits, UUBox(0, 0, 30, 30), palette);
        ASSERT_TRUE(surface.IsSet()) << bits;
        // A pattern, so that every pixel differs from its neighbours.
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 30; ++x)
                surface->SetPixel(x, y, MMColor::MMColorFromIndex(static_cast<int16_t>((x * 7 + y * 13) % 256)));
        MMBitmap image;
        ASSERT_TRUE(surface->GetBitmap(image));
        const int32_t bytes = bits / 8;
        auto pixel = [&](int32_t x, int32_t y) {
            uint32_t v = 0;
            std::memcpy(&v, image.PixelAddress(x, y), static_cast<size_t>(bytes));
            return v;
        };
        std::vector<uint32_t> before;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 30; ++x) before.push_back(pixel(x, y));

        UUOwned<FrameVisual> frame = FrameVisual::FrameVisualXOR(kFrameBox, 0);
        frame->DrawFrame(*surface);
        for (int32_t y = 0; y < 30; ++y) {
            for (int32_t x = 0; x < 30; ++x) {
                const uint32_t old = before[static_cast<size_t>(y * 30 + x)];
                if (!OnOutline(x, y)) {
                    ASSERT_EQ(pixel(x, y), old) << bits << ": " << x << "," << y;
                } else if (bits == 8) {
                    // The index exclusive-or'ed with white's index (255 here).
                    ASSERT_EQ(pixel(x, y), old ^ 0xFFu) << bits << ": " << x << "," << y;
                } else {
                    ASSERT_EQ(pixel(x, y) & 0xFFFFFFu, ~old & 0xFFFFFFu) << bits << ": " << x << "," << y;
                }
            }
        }
        frame->DrawFrame(*surface);
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 30; ++x)
                ASSERT_EQ(pixel(x, y), before[static_cast<size_t>(y * 30 + x)]) << bits << ": " << x << "," << y;
    }
}

TEST(FrameVisualXor, DrawingLeavesTheRasterOperationAsItWas) {
    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, UUBox(0, 0, 30, 30), MMPalette256{});
    ASSERT_TRUE(surface.IsSet());
    UUOwned<FrameVisual> frame = FrameVisual::FrameVisualXOR(kFrameBox, 0);
    frame->DrawFrame(*surface);
    // A copy-mode rectangle after the frame paints rather than inverts.
    surface->FrameBox(UUBox(0, 0, 30, 30), kRed, 1);
    surface->FrameBox(UUBox(0, 0, 30, 30), kRed, 1);
    EXPECT_EQ(RgbAt(*surface, 0, 0), 0xFF0000u);
}

TEST(FrameVisualMakers, DefaultIsAnUnplacedXorFrame) {
    UUOwned<FrameVisual> frame = FrameVisual::FrameVisualDefault();
    ASSERT_TRUE(frame.IsSet());
    EXPECT_TRUE(frame->IsXOR());
    EXPECT_FALSE(frame->Color().IsSet());
    EXPECT_EQ(frame->Depth(), 0);
    EXPECT_EQ(frame->Bounds(), UUBox::UUBoxBaseZero());
    EXPECT_EQ(frame->HitMode(), FrameVisual::kNeverHit);
    EXPECT_EQ(frame->HitShape(), nullptr);
}

TEST(FrameVisualHit, EachModeAnswersItsOwnWay) {
    struct Case {
        const char* what;
        int32_t mode;
        bool withShape;
        UUPoint point;
        bool hit;
    };
    // The shape contains (30, 30) only, outside the box.
    const Case cases[] = {
        {"mode 0 inside", 0, true, {15, 15}, false},
        {"mode 0 on the shape", 0, true, {30, 30}, false},
        {"mode 1 top-left pixel", 1, false, {10, 10}, true},
        {"mode 1 last pixel", 1, false, {19, 19}, true},
        {"mode 1 right edge", 1, false, {20, 15}, false},
        {"mode 1 ignores the shape", 1, true, {30, 30}, false},
        {"mode 2 on the shape", 2, true, {30, 30}, true},
        {"mode 2 inside the box", 2, true, {15, 15}, false},
        {"mode 2 without a shape", 2, false, {30, 30}, false},
        {"any other mode asks the shape", 7, true, {30, 30}, true},
    };
    for (const Case& c : cases) {
        bool deleted = false;
        FrameVisual frame(kFrameBox, kRed, 0);
        frame.SetHitMode(c.mode);
        if (c.withShape) frame.SetHitShape(Shape(UUPoint(30, 30), &deleted));
        EXPECT_EQ(frame.HitTest(c.point.fX, c.point.fY), c.hit) << c.what;
        EXPECT_EQ(frame.FindHit(c.point.fX, c.point.fY) != nullptr, c.hit) << c.what;
    }
}

TEST(FrameVisualHit, TheFrameOwnsItsShape) {
    bool deleted = false;
    {
        FrameVisual frame(kFrameBox, kRed, 0);
        frame.SetHitMode(FrameVisual::kHitShape);
        frame.SetHitShape(Shape(UUPoint(1, 1), &deleted));
        EXPECT_TRUE(frame.HitTest(1, 1));
        frame.ResetHitShape();
        EXPECT_TRUE(deleted);
        EXPECT_EQ(frame.HitShape(), nullptr);
        EXPECT_FALSE(frame.HitTest(1, 1));

        // A second shape replaces (and deletes) the first.
        bool first = false, second = false;
        frame.SetHitShape(Shape(UUPoint(2, 2), &first));
        frame.SetHitShape(Shape(UUPoint(3, 3), &second));
        EXPECT_TRUE(first);
        EXPECT_FALSE(second);
        deleted = false;
        frame.SetHitShape(Shape(UUPoint(4, 4), &deleted));
        EXPECT_TRUE(second);
    }
    // The frame's destructor deletes the shape it holds.
    EXPECT_TRUE(deleted);
}

TEST_F(FrameVisualTest, NeverHitFrameLetsClicksReachTheVisualBehind) {
    MMBoxVisual behind(UUBox(0, 0, 40, 40), 2);
    MMSingleEventInterpreter interpreter(fStage);
    behind.SetMouseInterpreter(&interpreter);
    const Placed placedBehind = Place(behind);
    FrameVisual frame(kFrameBox, kRed, 4000);
    const Placed placedFrame = Place(frame);

    const MMStageEvent click = MMStageEvent::Mouse(0, plat::Point{10, 10}, MMStageEvent::kButtonPressed);
    EXPECT_EQ(fStage->TopEnclosure()->FindHit(UUPoint(10, 10)), &behind);
    EXPECT_EQ(fStage->TopEnclosure()->MouseTarget(click).fInterpreter, &interpreter);

    // Hit inside its box, the frame is in front and has no interpreter:
    // nothing takes the mouse there.
    frame.SetHitMode(FrameVisual::kHitInsideBox);
    EXPECT_EQ(fStage->TopEnclosure()->FindHit(UUPoint(10, 10)), &frame);
    EXPECT_EQ(fStage->TopEnclosure()->MouseTarget(click).fInterpreter, nullptr);
}

TEST_F(FrameVisualTest, InvalidateEdgesRepaintsOnlyTheOutlineEvenWhileHidden) {
    FrameVisual frame(kFrameBox, kRed, 5);
    // Not placed: nothing to repaint.
    frame.InvalidateEdges();
    const Placed placed = Place(frame);
    Redraw();
    ASSERT_TRUE(fStage->DirtyArea().IsEmpty());

    frame.Hide();
    Redraw();
    ASSERT_TRUE(fStage->DirtyArea().IsEmpty());
    // Hidden, the base invalidation does nothing, the edges still do.
    frame.Invalidate();
    EXPECT_TRUE(fStage->DirtyArea().IsEmpty());
    frame.InvalidateEdges();
    const UURegion& dirty = fStage->DirtyArea();
    for (int32_t y = 5; y < 25; ++y)
        for (int32_t x = 5; x < 25; ++x)
            EXPECT_EQ(dirty.ContainsPoint(UUPoint(x, y)), OnOutline(x, y)) << x << "," << y;

    // The base invalidation of a shown frame is the whole box.
    Redraw();
    frame.Show();
    EXPECT_TRUE(fStage->DirtyArea().CoversBox(kFrameBox));
}

} // namespace
