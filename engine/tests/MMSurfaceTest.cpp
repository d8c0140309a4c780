/*
 * Checks how surfaces draw, clip, move their origin, place text and pair their uses, for three
 * kinds of target: offscreen bitmaps, a device surface over a plain pixel buffer, and a control's
 * window surface. The usual path is to draw through the surface and then read the pixels back by
 * another route, such as GetBitmap, the buffer behind the context or the fixture's Shown. Boxes
 * are half-open throughout: the right column and the bottom row lie outside. The font logic is
 * tested with a fake of fixed metrics, so expected positions can be worked out by hand, and real
 * glyphs are checked by ranges and relative shifts. Many tests end by expecting a use count of
 * zero, because each begun use must be ended for the context to be released.
 */
#include "engine/MMSurface.h"

#include "engine/MMFont.h"
#include "engine/MMVisual.h"
#include "engine/tests/StageFixture.h"
#include "platform/CodePage.h"
#include "platform/DrawContext.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr MMColor kRed = MMColor::MMColorFromRGB(255, 0, 0);
constexpr MMColor kGreen = MMColor::MMColorFromRGB(0, 255, 0);
constexpr MMColor kBlue = MMColor::MMColorFromRGB(0, 0, 255);
constexpr MMColor kBlack = MMColor::MMColorFromRGB(0, 0, 0);
constexpr MMColor kWhite = MMColor::MMColorFromRGB(255, 255, 255);

// 32-bit pixel values as they lie in memory: blue, green, red, transparency.
constexpr uint32_t kRedPixel = 0x00FF0000u;
constexpr uint32_t kGreenPixel = 0x0000FF00u;
constexpr uint32_t kBluePixel = 0x000000FFu;
constexpr uint32_t kWhitePixel = 0x00FFFFFFu;
// Drawing writes 0 into the top byte, so even black paint differs from this background and Painted
// can find it.
constexpr uint32_t kClearBlack = 0xFF000000u; // transparency 255

// Entry i is the grey of level i, so on an 8-bit surface a grey's level is also its pixel value:
// RGB(200, 200, 200) is stored as 200.
MMPalette256 GreyPalette() {
    MMPalette256 palette;
    for (int i = 0; i < MMPalette256::kEntries; ++i) {
        const uint8_t v = static_cast<uint8_t>(i);
        palette.fEntries[i] = MMRGB{v, v, v, 0};
    }
    return palette;
}

// The palette is passed for every depth, though the tests look at its effect on 8-bit surfaces.
// The returned owner is unset when the surface can't be made, so callers test IsSet before they
// use it.
UUOwned<WinMMOffscreenSurface> MakeSurface(int32_t bits, const UUBox& box) {
    return MMMakeOffscreenSurface(bits, box, GreyPalette());
}

// The 32-bit pixel at logical (x, y).
uint32_t PixelAt(const MMSurface& surface, int32_t x, int32_t y) {
    // Fetches the bitmap anew on each call, so x and y follow the surface's present origin.
    // Nothing here checks them against the bounds; the caller must pass a point inside a 32-bit
    // surface.
    MMBitmap bitmap;
    EXPECT_TRUE(surface.GetBitmap(bitmap));
    uint32_t v = 0;
    // Copying the bytes avoids reading a byte buffer through a uint32_t pointer, which the
    // aliasing rules forbid.
    std::memcpy(&v, bitmap.PixelAddress(x, y), 4);
    return v;
}

// Sets every pixel of a 32-bit surface to value, bypassing the context.
void FillRaw(const MMSurface& surface, uint32_t value) {
    MMBitmap bitmap;
    // A fatal failure here leaves only this function; the calling test goes on with unfilled
    // pixels.
    ASSERT_TRUE(surface.GetBitmap(bitmap));
    for (int32_t y = bitmap.fBounds.fTop; y < bitmap.fBounds.fBottom; ++y)
        for (int32_t x = bitmap.fBounds.fLeft; x < bitmap.fBounds.fRight; ++x)
            std::memcpy(bitmap.PixelAddress(x, y), &value, 4);
}

// The logical pixels of a 32-bit surface that differ from `background`.
std::vector<UUPoint> Painted(const MMSurface& surface, uint32_t background) {
    // Points come out row by row from the top, and left to right within a row.
    // FillBoxAndSetPixelPaintOpaqueColour relies on that order to split off the last point.
    std::vector<UUPoint> points;
    const UUBox b = surface.Bounds();
    for (int32_t y = b.fTop; y < b.fBottom; ++y)
        for (int32_t x = b.fLeft; x < b.fRight; ++x)
            if (PixelAt(surface, x, y) != background) points.push_back(UUPoint(x, y));
    return points;
}

// Gives the smallest half-open box around the points: (12, 22) and (14, 23) give (12, 22, 15, 24).
// Each point enters as a box of one pixel, and the empty starting box must not pull the result
// toward (0, 0). No points give the zero box, which is how tests recognise that nothing was
// painted.
UUBox BoundsOf(const std::vector<UUPoint>& points) {
    UUBox box = UUBox::UUBoxBaseZero();
    for (const UUPoint& p : points) box.Union(UUBox(p.fX, p.fY, p.fX + 1, p.fY + 1));
    return box;
}

// A font with fixed metrics (cap height 11, ascent 15, descent 4, 10 pixels a
// byte) that records what the surface asks of it.
class FakeFont : public MMFont {
public:
    void Select(plat::DrawContext& context) override {
        fContext = &context;
        ++fSelects;
    }
    void Deselect() override {
        fContext = nullptr;
        ++fDeselects;
    }
    int32_t TextAscent() const override { return 11; }
    int32_t Ascent() const override { return 15; }
    int32_t Descent() const override { return 4; }
    int32_t LineHeight() const override { return 21; }
    // A length of zero or less means the whole string, so "abc" is 30 wide and "abc" with length 2
    // is 20. The call is counted before the null check, so fWidthCalls shows whether the surface
    // measured at all.
    int32_t TextWidth(const char* text, int32_t length) const override {
        ++fWidthCalls;
        if (text == nullptr) return 0;
        return 10 * (length > 0 ? length : static_cast<int32_t>(std::strlen(text)));
    }
    int32_t CharPositions(int16_t*, const char*, int32_t) const override { return 0; }
    // Keeps the pointer itself rather than the character, so a test can tell at which byte of its
    // string the surface asked.
    int32_t LeftOverhang(const char* character) const override {
        fLeftAsked = character;
        return fLeft;
    }
    int32_t RightOverhang(const char* character) const override {
        fRightAsked = character;
        return fRight;
    }
    void MoveTo(int32_t x, int32_t y) override { fPosition = UUPoint(x, y); }
    UUPoint CurrentPosition() const override { return fPosition; }
    // Ignores the length and records the text up to its terminator. Nothing is painted, so a test
    // can use positions far outside its surface.
    void DrawText(const MMColor& colour, const char* text, int32_t) override {
        fDrawnColour = colour;
        fDrawn = text ? text : "";
        fDrawnAt = fPosition;
    }

    plat::DrawContext* fContext = nullptr;
    int fSelects = 0;
    int fDeselects = 0;
    // Mutable, like the two asked-for pointers below, because the measuring calls that update it
    // are const.
    mutable int fWidthCalls = 0;
    int32_t fLeft = 0;
    int32_t fRight = 0;
    mutable const char* fLeftAsked = nullptr;
    mutable const char* fRightAsked = nullptr;
    UUPoint fPosition{0, 0};
    MMColor fDrawnColour;
    std::string fDrawn;
    UUPoint fDrawnAt{0, 0};
};

// Justification 0, 1 or 2 puts the left end, middle or right end of the text at x. Anchor 0 puts
// the baseline at y, and 1 and 2 lower it by half a cap height and a whole one.
MMTextAttributes Attributes(MMFont* font, int32_t justification, int32_t anchor, const MMColor& colour = kBlack) {
    MMTextAttributes a;
    a.fFont = font;
    a.fColor = colour;
    a.fJustification = justification;
    a.fVerticalAnchor = anchor;
    return a;
}

} // namespace

// --- Making offscreen surfaces ---------------------------------------------------------------

TEST(MMMakeOffscreenSurface, LaysOutBottomUpRowsPaddedToFourBytes) {
    struct Case {
        int32_t bits;
        int32_t width;
        int32_t stride;
        int32_t depthCode;
    };
    // Strides are negative because the rows run bottom-up, and their size is the row's bytes
    // rounded up to a multiple of four: 3 pixels of 24 bits take 9 bytes, hence -12. The depth
    // codes don't rise with the depth: 8, 24 and 32 bits have 0, 2 and 1.
    const Case cases[] = {
        {8, 3, -4, 0}, {8, 5, -8, 0}, {24, 3, -12, 2}, {24, 4, -12, 2}, {24, 1, -4, 2}, {32, 3, -12, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, width " << c.width);
        // The box starts away from (0, 0), so code that mixes up logical coordinates and offsets
        // into the bitmap fails here. It is seven rows high, 20 to 26.
        const UUBox box(10, 20, 10 + c.width, 27);
        UUOwned<WinMMOffscreenSurface> surface = MakeSurface(c.bits, box);
        ASSERT_TRUE(surface.IsSet());
        MMBitmap bitmap;
        ASSERT_TRUE(surface->GetBitmap(bitmap));
        EXPECT_TRUE(bitmap.IsValid());
        EXPECT_EQ(bitmap.fBounds, box);
        EXPECT_EQ(bitmap.fRowStride, c.stride);
        EXPECT_EQ(bitmap.fBitsPerPixel, c.bits);
        EXPECT_EQ(bitmap.fBytesPerPixel, static_cast<uint32_t>(c.bits / 8));
        EXPECT_EQ(bitmap.fDepthCode, c.depthCode);
        EXPECT_EQ(bitmap.fTransferMode, kMMTransferCopy);
        EXPECT_EQ(surface->PixelFormat(), c.depthCode);
        EXPECT_EQ(surface->Bounds(), box);
        EXPECT_EQ(surface->ClipBox(), box);

        // Logical coordinates are the box's: a pixel drawn at the box's
        // top-left lands at the pixel base, and the bottom row lies lowest
        // in memory.
        surface->SetPixel(10, 20, kWhite);
        surface->SetPixel(10, 26, kWhite);
        EXPECT_EQ(bitmap.fPixelBase[0], 0xFF);
        // With a stride of -12 the bottom row starts 72 bytes below the pixel base. Stepping six
        // strides back from it, as two lines further on, must lead to the base again.
        EXPECT_EQ(bitmap.PixelAddress(10, 26), bitmap.fPixelBase + 6 * c.stride);
        EXPECT_EQ(*bitmap.PixelAddress(10, 26), 0xFF);
        EXPECT_EQ(bitmap.PixelAddress(10, 26)[-c.stride * 6], 0xFF) << "same pixel as the base";
        EXPECT_EQ(*bitmap.PixelAddress(10, 25), 0x00) << "new pixels are zero";
    }
}

TEST(MMMakeOffscreenSurface, RefusesWhatCannotBeMade) {
    // Depths of 8, 24 and 32 bits can be made; 16 and 1 must give an unset owner rather than a
    // surface of another depth.
    EXPECT_FALSE(MakeSurface(16, UUBox(0, 0, 4, 4)).IsSet());
    EXPECT_FALSE(MakeSurface(1, UUBox(0, 0, 4, 4)).IsSet());
    // A box without width and one whose right edge lies left of its left edge are both refused,
    // and so is one whose pixel size is far too large to allocate.
    EXPECT_FALSE(MakeSurface(32, UUBox(0, 0, 0, 4)).IsSet());
    EXPECT_FALSE(MakeSurface(32, UUBox(5, 5, 1, 9)).IsSet());
    EXPECT_FALSE(MakeSurface(32, UUBox(0, 0, 2000000000, 2000000000)).IsSet());
    // Taller than a 32-bit height: refused at once, not made for a height cut
    // to the 32-bit range.
    EXPECT_FALSE(MakeSurface(8, UUBox(0, -2000000000, 1, 2000000000)).IsSet());
}

TEST(WinMMOffscreenSurface, ReleasedSurfaceHasNoPixelsAndDrawsNothing) {
    UUOwned<WinMMOffscreenSurface> surface = MakeSurface(32, UUBox(0, 0, 8, 8));
    ASSERT_TRUE(surface.IsSet());
    // After this the context is null, so the drawing calls below have to notice that and return.
    // They must also leave the use count balanced, although they drew nothing.
    surface->ReleaseResources();
    MMBitmap bitmap;
    EXPECT_FALSE(surface->GetBitmap(bitmap));
    EXPECT_FALSE(surface->ClippedBitmap(bitmap));
    EXPECT_EQ(surface->DC(), nullptr);
    surface->FillBox(UUBox(0, 0, 8, 8), kRed);
    surface->DrawLine(0, 0, 7, 7, kRed, 1);
    EXPECT_EQ(surface->UseCount(), 0);
}

// --- Drawing primitives ------------------------------------------------------------------------

class MMSurfacePrimitives : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests may use fSurface without
    // checking it. The bounds start at (10, 20) to separate logical from bitmap coordinates.
    void SetUp() override {
        fSurface = MakeSurface(32, UUBox(10, 20, 50, 60));
        ASSERT_TRUE(fSurface.IsSet());
        // Clear pixels: what drawing paints must become opaque.
        FillRaw(*fSurface, kClearBlack);
    }
    std::vector<UUPoint> PaintedPoints() const { return Painted(*fSurface, kClearBlack); }

    UUOwned<WinMMOffscreenSurface> fSurface;
};

TEST_F(MMSurfacePrimitives, FillBoxAndSetPixelPaintOpaqueColour) {
    fSurface->FillBox(UUBox(12, 22, 15, 24), kRed);
    fSurface->SetPixel(40, 50, kGreen);
    const std::vector<UUPoint> painted = PaintedPoints();
    // The box is 3 by 2 pixels, and the single pixel makes seven.
    ASSERT_EQ(painted.size(), 7u);
    // The pixel at (40, 50) lies in a lower row than the box, so the scan finds it last and
    // leaving out the last point leaves just the box.
    EXPECT_EQ(BoundsOf({painted.begin(), painted.end() - 1}), UUBox(12, 22, 15, 24));
    EXPECT_EQ(PixelAt(*fSurface, 12, 22), kRedPixel);
    EXPECT_EQ(PixelAt(*fSurface, 40, 50), kGreenPixel);
    EXPECT_EQ(fSurface->UseCount(), 0);
}

TEST_F(MMSurfacePrimitives, OutlinesStayOnTheEdgeAndFillsHaveNoOutline) {
    fSurface->FrameBox(UUBox(12, 22, 22, 32), kRed, 1);
    EXPECT_EQ(BoundsOf(PaintedPoints()), UUBox(12, 22, 22, 32));
    EXPECT_EQ(PixelAt(*fSurface, 12, 22), kRedPixel);
    // The last outlined corner is (21, 31), one less than the box's right and bottom, since those
    // edges lie outside.
    EXPECT_EQ(PixelAt(*fSurface, 21, 31), kRedPixel);
    EXPECT_EQ(PixelAt(*fSurface, 17, 27), kClearBlack) << "outline only";

    FillRaw(*fSurface, kClearBlack);
    fSurface->FrameEllipse(UUBox(12, 22, 32, 42), kBlue, 1);
    EXPECT_EQ(BoundsOf(PaintedPoints()), UUBox(12, 22, 32, 42));
    EXPECT_EQ(PixelAt(*fSurface, 22, 32), kClearBlack);
    // The outline touches the box's left edge halfway down, at y = 22 + 20 / 2 = 32.
    EXPECT_EQ(PixelAt(*fSurface, 12, 32), kBluePixel);

    FillRaw(*fSurface, kClearBlack);
    fSurface->FillEllipse(UUBox(12, 22, 32, 42), kBlue);
    EXPECT_EQ(PixelAt(*fSurface, 22, 32), kBluePixel);
    // Without an outline the filled shape may fall a little short of its box, so the test asks for
    // containment where the framed ellipse had to match exactly.
    const UUBox filled = BoundsOf(PaintedPoints());
    EXPECT_TRUE(UUBox(12, 22, 32, 42).ContainsBox(filled));

    // A filled polygon without outline: the brush alone, nothing of a pen.
    FillRaw(*fSurface, kClearBlack);
    const UUPoint square[] = {{20, 30}, {30, 30}, {30, 40}, {20, 40}};
    fSurface->FillPolygon(square, 4, kGreen);
    // The fill leaves out the polygon's right and bottom edges: corners at 20 and 30 paint columns
    // 20 to 29.
    EXPECT_EQ(BoundsOf(PaintedPoints()), UUBox(20, 30, 30, 40));
    EXPECT_EQ(PixelAt(*fSurface, 25, 35), kGreenPixel);

    // The primitives leave the null pen and brush selected.
    plat::DrawContext* dc = fSurface->DC();
    // SetPen and SetBrush return what was selected before, so reading the selection replaces it.
    // The two calls after these checks put the null pen and brush back.
    EXPECT_EQ(dc->SetPen(plat::Pen{}).kind, plat::PenKind::kNull);
    EXPECT_EQ(dc->SetBrush(plat::Brush{}).kind, plat::BrushKind::kNull);
    dc->SetPen(plat::Pen{plat::PenKind::kNull, 0, 0});
    dc->SetBrush(plat::Brush{plat::BrushKind::kNull, 0});
}

TEST_F(MMSurfacePrimitives, LinesCoverTheirStartAndLeaveOutTheirEnd) {
    fSurface->DrawLine(15, 25, 25, 25, kRed, 1);
    EXPECT_EQ(BoundsOf(PaintedPoints()), UUBox(15, 25, 25, 26));
    // Ten pixels, x from 15 to 24; the end point at 25 stays clear.
    EXPECT_EQ(PaintedPoints().size(), 10u);

    FillRaw(*fSurface, kClearBlack);
    const UUPoint path[] = {{15, 25}, {25, 25}, {25, 35}};
    fSurface->DrawPolyline(path, 3, kGreen, 1);
    // The corner (25, 25) is painted because the second segment starts there, which makes the
    // right bound 26. The final point (25, 35) is left out, so the bottom bound is 35.
    EXPECT_EQ(BoundsOf(PaintedPoints()), UUBox(15, 25, 26, 35));
    EXPECT_EQ(PixelAt(*fSurface, 25, 30), kGreenPixel);
}

TEST_F(MMSurfacePrimitives, PolyPolygonFillsEachPolygonUpToTheLimit) {
    const UUPoint points[] = {{12, 22}, {16, 22}, {16, 26}, {12, 26}, {30, 40}, {34, 40}, {34, 44}, {30, 44}};
    // Each count takes that many points from the shared array in turn: the first four make one
    // square and the next four the other. Two squares of 4 by 4 pixels give 32.
    const int16_t counts[] = {4, 4};
    fSurface->FillPolyPolygon(points, counts, 2, kRed);
    EXPECT_EQ(PaintedPoints().size(), 32u);
    EXPECT_EQ(PixelAt(*fSurface, 14, 24), kRedPixel);
    EXPECT_EQ(PixelAt(*fSurface, 32, 42), kRedPixel);

    FillRaw(*fSurface, kClearBlack);
    fSurface->FillPolyPolygon(points, counts, 1, kRed);
    EXPECT_EQ(BoundsOf(PaintedPoints()), UUBox(12, 22, 16, 26));

    // Past the limit of 50 polygons, or with a negative count: nothing.
    FillRaw(*fSurface, kClearBlack);
    std::vector<UUPoint> many;
    std::vector<int16_t> manyCounts(MMSurface::kMaxPolygons + 1, 4);
    // Squares of 2 x 2 pixels, ten to a row, 4 pixels apart.
    for (int i = 0; i <= MMSurface::kMaxPolygons; ++i) {
        // The last of the 51 squares, i = 50, starts at (10, 40). That is still inside the
        // surface, so it would show if the call drew it.
        const int32_t x = 10 + (i % 10) * 4, y = 20 + (i / 10) * 4;
        for (const UUPoint& p : {UUPoint(x, y), UUPoint(x + 2, y), UUPoint(x + 2, y + 2), UUPoint(x, y + 2)})
            many.push_back(p);
    }
    fSurface->FillPolyPolygon(many.data(), manyCounts.data(), MMSurface::kMaxPolygons + 1, kRed);
    // The first polygon is valid, but one negative count must refuse the whole call, so not even
    // that square may appear.
    const int16_t negative[] = {4, -4};
    fSurface->FillPolyPolygon(points, negative, 2, kRed);
    EXPECT_TRUE(PaintedPoints().empty());
    fSurface->FillPolyPolygon(many.data(), manyCounts.data(), MMSurface::kMaxPolygons, kRed);
    // At exactly the limit everything is drawn: 50 squares of 4 pixels. The last one, i = 49,
    // starts at (46, 36), which gives the bounds' right and bottom of 48 and 38.
    EXPECT_EQ(PaintedPoints().size(), 200u);
    EXPECT_EQ(BoundsOf(PaintedPoints()), UUBox(10, 20, 48, 38));
}

TEST(MMDrawingSurface, PaletteGivesIndexedColoursAndEightBitPixels) {
    UUOwned<WinMMOffscreenSurface> surface = MakeSurface(8, UUBox(0, 0, 8, 4));
    ASSERT_TRUE(surface.IsSet());
    MMPalette256 palette = GreyPalette();
    // MMRGB holds blue first, so this entry is red 30, green 20, blue 10, the colour passed as
    // RGB(30, 20, 10) below.
    palette.fEntries[7] = MMRGB{10, 20, 30, 0};
    surface->SetPalette(palette);
    EXPECT_EQ(surface->Palette(), palette);
    // The palette has to reach the context as well as the surface, or drawing would still match
    // colours against the old entries.
    EXPECT_EQ(surface->DC()->Palette()[7], (plat::PaletteEntry{10, 20, 30, 0}));

    // An index colour is stored as that index, while an RGB colour is matched to a palette entry.
    // Both routes must end at pixel value 7.
    surface->FillBox(UUBox(0, 0, 2, 4), MMColor::MMColorFromIndex(7));
    surface->FillBox(UUBox(2, 0, 4, 4), MMColor::MMColorFromRGB(30, 20, 10)); // entry 7's colour
    surface->SetPixel(5, 1, MMColor::MMColorFromRGB(200, 200, 200));
    MMBitmap bitmap;
    ASSERT_TRUE(surface->GetBitmap(bitmap));
    EXPECT_EQ(*bitmap.PixelAddress(1, 3), 7);
    EXPECT_EQ(*bitmap.PixelAddress(3, 0), 7);
    EXPECT_EQ(*bitmap.PixelAddress(5, 1), 200);
    EXPECT_EQ(*bitmap.PixelAddress(6, 1), 0);
}

// --- Clipping ---------------------------------------------------------------------------------------

TEST(MMSurfaceClip, TakesEffectOnTheNextDrawingCall) {
    UUOwned<WinMMOffscreenSurface> surface = MakeSurface(32, UUBox(100, 200, 140, 230));
    ASSERT_TRUE(surface.IsSet());
    plat::DrawContext* dc = surface->DC();
    // SetClip only notes the box; the context keeps its old clip until a drawing call applies the
    // new one. Code that draws on the context directly after SetClip would still use the old clip.
    surface->SetClip(UUBox(110, 210, 120, 220));
    EXPECT_EQ(dc->ClipBounds(), (plat::Box{100, 200, 140, 230})) << "not applied before a drawing call";
    surface->FillBox(surface->Bounds(), kWhite);
    EXPECT_EQ(dc->ClipBounds(), (plat::Box{110, 210, 120, 220}));
    // The clip box is in the surface's coordinates, the region in device
    // pixels: the painted pixels are the clip box's.
    EXPECT_EQ(BoundsOf(Painted(*surface, 0)), UUBox(110, 210, 120, 220));
}

TEST(MMSurfaceClip, WholeBoundsSelectNoClipOnePixelLessDoes) {
    const UUBox bounds(0, 0, 30, 20);
    struct Case {
        UUBox clip;
        UUBox painted;
    };
    // A clip that covers the whole bounds or more counts as no clip, while one that is a single
    // pixel short must cut. The last three, empty, outside and inverted, must paint nothing and
    // not be taken for "no clip".
    const Case cases[] = {
        {bounds, bounds},
        {MMSurface::kUnclipped, bounds},
        {UUBox(-5, -5, 40, 40), bounds},
        {UUBox(0, 0, 29, 20), UUBox(0, 0, 29, 20)},
        {UUBox(1, 0, 30, 20), UUBox(1, 0, 30, 20)},
        {UUBox(0, 0, 30, 19), UUBox(0, 0, 30, 19)},
        {UUBox(5, 5, 5, 10), UUBox::UUBoxBaseZero()},
        {UUBox(50, 50, 60, 60), UUBox::UUBoxBaseZero()},
        {UUBox(10, 10, 5, 5), UUBox::UUBoxBaseZero()},
    };
    for (const Case& c : cases) {
        char text[64];
        c.clip.ToText(text, sizeof text);
        SCOPED_TRACE(text);
        UUOwned<WinMMOffscreenSurface> surface = MakeSurface(32, bounds);
        ASSERT_TRUE(surface.IsSet());
        // A smaller clip first, so that selecting none is seen to undo it.
        surface->SetClip(UUBox(3, 3, 4, 4));
        // Black is stored as 0, the value of a new pixel, so this fill applies the small clip to
        // the context without counting as painted.
        surface->FillBox(bounds, kBlack);
        surface->SetClip(c.clip);
        surface->FillBox(bounds, kWhite);
        EXPECT_EQ(BoundsOf(Painted(*surface, 0)), c.painted);
        // Equal bounds alone would allow holes; a count equal to the area shows that each pixel
        // inside was painted.
        EXPECT_EQ(Painted(*surface, 0).size(), static_cast<size_t>(c.painted.Area()));
    }
}

TEST(MMSurfaceClip, ClippedBitmapIsThePartInsideTheClip) {
    UUOwned<WinMMOffscreenSurface> surface = MakeSurface(32, UUBox(0, 0, 20, 20));
    ASSERT_TRUE(surface.IsSet());
    MMBitmap whole;
    ASSERT_TRUE(surface->GetBitmap(whole));
    MMBitmap part;
    // No clip has been set yet, so the part is the whole bitmap.
    EXPECT_TRUE(surface->ClippedBitmap(part));
    EXPECT_EQ(part.fBounds, whole.fBounds);

    // The clip reaches down to 30 but the surface ends at 20, so the bitmap's bounds are cut to
    // 20.
    surface->SetClip(UUBox(5, 6, 15, 30));
    ASSERT_TRUE(surface->ClippedBitmap(part));
    EXPECT_EQ(part.fBounds, UUBox(5, 6, 15, 20));
    // The pixel base moves to the clip's top-left pixel while the stride stays that of the full
    // surface. Both are needed for row steps inside the part to land on the right pixels.
    EXPECT_EQ(part.fPixelBase, whole.PixelAddress(5, 6));
    EXPECT_EQ(part.fRowStride, whole.fRowStride);

    surface->SetClip(UUBox(30, 30, 40, 40));
    // On failure the bounds are emptied too, so the values of the earlier call don't linger in
    // part.
    EXPECT_FALSE(surface->ClippedBitmap(part));
    EXPECT_FALSE(part.fBounds.IsNotEmpty());
}

// --- Origin --------------------------------------------------------------------------------------------

TEST(MMDrawingSurface, OriginMovesBoundsAndPixelAddressesTogether) {
    UUOwned<WinMMOffscreenSurface> surface = MakeSurface(32, UUBox(0, 0, 800, 600));
    ASSERT_TRUE(surface.IsSet());
    MMBitmap before;
    ASSERT_TRUE(surface->GetBitmap(before));

    // Renames the top-left pixel to (-100, -50) and keeps the size, so the right edge becomes -100
    // + 800 = 700. No pixel moves in memory.
    surface->SetOrigin(-100, -50);
    EXPECT_EQ(surface->Bounds(), UUBox(-100, -50, 700, 550));
    MMBitmap after;
    ASSERT_TRUE(surface->GetBitmap(after));
    EXPECT_EQ(after.fPixelBase, before.fPixelBase) << "the same top-left pixel";
    surface->SetPixel(-100, -50, kRed);
    EXPECT_EQ(PixelAt(*surface, -100, -50), kRedPixel);
    uint32_t topLeft = 0;
    // Reads through the address taken before the move, which shows that the new coordinates reach
    // the same memory.
    std::memcpy(&topLeft, before.fPixelBase, 4);
    EXPECT_EQ(topLeft, kRedPixel);

    surface->SetOrigin(0, 0);
    EXPECT_EQ(surface->Bounds(), UUBox(0, 0, 800, 600));
    EXPECT_EQ(PixelAt(*surface, 0, 0), kRedPixel);
}

// --- Uses --------------------------------------------------------------------------------------------------

namespace {

// A device surface that counts its ReleaseDC calls.
class CountingSurface : public DeviceSurface {
public:
    using DeviceSurface::DeviceSurface;
    // Counts and does nothing else; the context belongs to the test and must outlive the surface.
    void ReleaseDC() override { ++fReleases; }
    int fReleases = 0;
};

// Owns a 32-bit pixel buffer and a context that draws into it. The rows run top-down, so pixel (x,
// y) is fPixels[y * width + x]. The context works on the vector's storage, so fPixels must not be
// resized while it lives. It is declared first and therefore destroyed after the context.
struct PixelContext {
    PixelContext(int32_t width, int32_t height) : fPixels(static_cast<size_t>(width * height), 0) {
        fContext = plat::DrawContext::ForPixels(plat::PixelImage{fPixels.data(), width, height, width * 4, 32});
    }
    std::vector<uint32_t> fPixels;
    std::unique_ptr<plat::DrawContext> fContext;
};

} // namespace

TEST(MMSurfaceUse, OutermostEndReleasesTheContextAndUnpairedEndsAreHarmless) {
    PixelContext pixels(10, 10);
    ASSERT_TRUE(pixels.fContext);
    CountingSurface surface(*pixels.fContext);
    {
        MMSurfaceUse outer(surface);
        {
            MMSurfaceUse inner(surface);
            EXPECT_EQ(surface.UseCount(), 2);
        }
        EXPECT_EQ(surface.fReleases, 0);
        // A drawing call opens a use of its own. Inside the outer use it isn't the outermost, so
        // its end releases nothing.
        surface.FillBox(UUBox(0, 0, 1, 1), kRed);
        EXPECT_EQ(surface.fReleases, 0);
    }
    EXPECT_EQ(surface.fReleases, 1);
    // With no use open, the drawing call's own use is the outermost, and its end releases the
    // context a second time.
    surface.FillBox(UUBox(0, 0, 1, 1), kRed);
    EXPECT_EQ(surface.fReleases, 2);
    // An end without a beginning must neither take the count below zero nor release again.
    surface.EndUse();
    EXPECT_EQ(surface.UseCount(), 0);
    EXPECT_EQ(surface.fReleases, 2);
}

// --- Device surface ---------------------------------------------------------------------------------------

TEST(DeviceSurface, HasNoPixelImageAndStaysUsable) {
    PixelContext pixels(40, 30);
    ASSERT_TRUE(pixels.fContext);
    const plat::Box oldClip{5, 5, 10, 10};
    // Leaves a clip on the context beforehand, so the checks below show that constructing the
    // surface removes it.
    pixels.fContext->SetClipBox(&oldClip);
    DeviceSurface surface(*pixels.fContext);
    EXPECT_EQ(surface.Bounds(), UUBox(0, 0, 40, 30));
    EXPECT_EQ(surface.PixelFormat(), 2);
    EXPECT_EQ(surface.ClipBox(), UUBox(0, 0, 40, 30)) << "prepared: no clip";
    MMBitmap bitmap;
    EXPECT_FALSE(surface.GetBitmap(bitmap));
    EXPECT_FALSE(surface.ClippedBitmap(bitmap));

    surface.FillBox(UUBox(0, 0, 2, 2), kRed);
    surface.SetClip(UUBox(20, 20, 22, 22));
    surface.FillBox(UUBox(0, 0, 40, 30), kGreen);
    EXPECT_EQ(pixels.fPixels[0], kRedPixel);
    EXPECT_EQ(pixels.fPixels[20 * 40 + 20], kGreenPixel);
    // Index 19 * 40 + 20 is the pixel straight above the clip's first one, so the green fill must
    // not have reached it.
    EXPECT_EQ(pixels.fPixels[19 * 40 + 20], 0u);
}

// --- Text ---------------------------------------------------------------------------------------------------

class MMSurfaceText : public ::testing::Test {
protected:
    void SetUp() override {
        fSurface = MakeSurface(32, UUBox(0, 0, 16, 16));
        ASSERT_TRUE(fSurface.IsSet());
    }

    UUOwned<WinMMOffscreenSurface> fSurface;
    FakeFont fFont;
};

// The width 101 and cap height 11 are odd, so the rounding shows. Setting 0 against reference 1
// moves y by -11 / 2 = -5 to 45, where rounding down would give 44. Setting 1 against reference 0
// moves x by -50 to 150, not to 149. The y shift has the opposite sign to the x shift.
TEST_F(MMSurfaceText, PlacementTableShiftsByHalfWidthsTruncatingTowardZero) {
    struct Case {
        int32_t setting;
        int32_t reference;
        int32_t x;    // JustifyWidth (200, setting, reference, 101)
        int32_t y;    // AnchorY (50, setting, reference) with cap height 11
    };
    const Case cases[] = {
        {0, 0, 200, 50}, {1, 0, 150, 55}, {2, 0, 99, 61},  {0, 1, 250, 45},  {1, 1, 200, 50},
        {2, 1, 150, 55}, {0, 2, 301, 39}, {1, 2, 250, 45}, {2, 2, 200, 50},
        // Outside the table: no shift.
        {3, 0, 200, 50}, {-1, 0, 200, 50}, {1, 3, 200, 50},
    };
    fSurface->SetFont(&fFont);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "setting " << c.setting << ", reference " << c.reference);
        EXPECT_EQ(fSurface->JustifyWidth(200, c.setting, c.reference, 101), c.x);
        EXPECT_EQ(fSurface->AnchorY(50, c.setting, c.reference), c.y);
    }
    // JustifyX measures the text (10 a byte) only when it has to shift.
    const int callsBefore = fFont.fWidthCalls;
    // Equal setting and reference mean no shift, so the text must not be measured; the call count
    // two lines down confirms it.
    EXPECT_EQ(fSurface->JustifyX(200, 0, 0, "abcde", 0), 200);
    EXPECT_EQ(fSurface->JustifyX(200, 2, 2, "abcde", 0), 200);
    EXPECT_EQ(fFont.fWidthCalls, callsBefore);
    // Five bytes are 50 wide, and half of that moves 200 to 175. The next call measures just three
    // bytes, 30 wide, and moves the whole width to 170.
    EXPECT_EQ(fSurface->JustifyX(200, 1, 0, "abcde", 0), 175);
    EXPECT_EQ(fSurface->JustifyX(200, 2, 0, "abcde", 3), 170);
    EXPECT_EQ(fSurface->JustifyX(200, 0, 2, "abcde", 0), 250) << "the text edit's cursor";
    fSurface->ReleaseFont();
    EXPECT_EQ(fSurface->UseCount(), 0);
}

TEST_F(MMSurfaceText, FontOperationsForwardAndPairWithAUse) {
    EXPECT_EQ(fSurface->FontAscent(), 0) << "no font selected";
    EXPECT_EQ(fSurface->TextWidth("abc"), 0);
    fSurface->SetFont(&fFont);
    // SetFont opens a use that stays open until ReleaseFont, which keeps the context the font is
    // selected into from being released between text calls.
    EXPECT_EQ(fSurface->UseCount(), 1);
    EXPECT_EQ(fFont.fSelects, 1);
    EXPECT_EQ(fFont.fContext, fSurface->DC());
    EXPECT_EQ(fSurface->FontCapHeight(), 11);
    EXPECT_EQ(fSurface->FontAscent(), 15);
    EXPECT_EQ(fSurface->FontDescent(), 4);
    EXPECT_EQ(fSurface->FontLineHeight(), 21);
    EXPECT_EQ(fSurface->TextWidth("abc"), 30);
    EXPECT_EQ(fSurface->TextWidth("abc", 2), 20);
    fSurface->MoveTo(3, 4);
    EXPECT_EQ(fSurface->CurrentPosition(), UUPoint(3, 4));
    fSurface->DrawText(kRed, "hi");
    EXPECT_EQ(fFont.fDrawn, "hi");
    fSurface->ReleaseFont();
    EXPECT_EQ(fFont.fDeselects, 1);
    EXPECT_EQ(fSurface->SelectedFont(), nullptr);
    EXPECT_EQ(fSurface->UseCount(), 0);
}

TEST_F(MMSurfaceText, MeasureTextCoversAscentDescentAndOverhangs) {
    EXPECT_EQ(fSurface->MeasureText(nullptr, 10, 20, Attributes(&fFont, 1, 2)), UUBox(10, 20, 10, 20));
    EXPECT_EQ(fFont.fSelects, 0) << "a null text selects nothing";
    // An empty text has no width but still the font's height: 20 - 15 = 5 to 20 + 4 = 24.
    EXPECT_EQ(fSurface->MeasureText("", 10, 20, Attributes(&fFont, 0, 0)), UUBox(10, 5, 10, 24));

    fFont.fLeft = 2;
    fFont.fRight = 3;
    const char* text = "abc";
    // Width 30 centred at 100: 85..115; baseline a cap height below 50: 61.
    EXPECT_EQ(fSurface->MeasureText(text, 100, 50, Attributes(&fFont, 1, 2)), UUBox(83, 46, 118, 65));
    EXPECT_EQ(fFont.fLeftAsked, text);
    // The right overhang is asked of the last character, so the pointer must be into the caller's
    // own string, two bytes in.
    EXPECT_EQ(fFont.fRightAsked, text + 2);
    EXPECT_EQ(fSurface->UseCount(), 0);
    EXPECT_EQ(fSurface->SelectedFont(), nullptr);
    EXPECT_EQ(fSurface->MeasureText(text, 100, 50, Attributes(nullptr, 1, 2)), UUBox(100, 50, 100, 50))
        << "no font measures nothing";
}

TEST_F(MMSurfaceText, MeasureTextFindsTheLastDoubleByteCharacter) {
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    // In the Japanese code page 0x82 is a lead byte and takes 0xA0 with it, so the last character
    // starts at byte 1, not at byte 2.
    const char* text = "a\x82\xA0";
    fSurface->MeasureText(text, 0, 0, Attributes(&fFont, 0, 0));
    EXPECT_EQ(fFont.fRightAsked, text + 1);
    // The literal is split because a hex escape takes in all hex digits that follow, and "b" is
    // one. The text is a double-byte character, "b", and another double-byte character that starts
    // at byte 3.
    const char* trail = "\x82\xA0" "b" "\x88\x9F";
    fSurface->MeasureText(trail, 0, 0, Attributes(&fFont, 0, 0));
    EXPECT_EQ(fFont.fRightAsked, trail + 3);
    // From here on a character is one byte, so the same text now ends with the character at byte
    // 2.
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageWestern));
    fSurface->MeasureText(text, 0, 0, Attributes(&fFont, 0, 0));
    EXPECT_EQ(fFont.fRightAsked, text + 2);
}

TEST_F(MMSurfaceText, DrawStyledTextPlacesTheBaselineAndReleasesTheFont) {
    fSurface->DrawStyledText("abcd", 100, 50, Attributes(&fFont, 2, 1, kGreen));
    EXPECT_EQ(fFont.fDrawn, "abcd");
    // Four bytes are 40 wide and right-justified, so x is 100 - 40 = 60. The middle anchor lowers
    // the baseline by 11 / 2 = 5 to 55.
    EXPECT_EQ(fFont.fDrawnAt, UUPoint(60, 55));
    EXPECT_EQ(fFont.fDrawnColour, kGreen);
    EXPECT_EQ(fFont.fDeselects, 1);
    EXPECT_EQ(fSurface->UseCount(), 0);
    // Without a font the call must still end whatever use it began.
    fSurface->DrawStyledText("abcd", 100, 50, Attributes(nullptr, 0, 0));
    EXPECT_EQ(fSurface->UseCount(), 0);
}

// Real glyphs: placement is checked by ranges, not glyph pixels.
TEST(MMSurfaceRealText, InkLiesWhereJustificationAndAnchorPutIt) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    MMSystemFont font("DejaVu Sans", 24, MMSystemFont::kWeightNormal, false, false);
    const UUBox box(0, 0, 300, 100);
    // Draws black text on a fresh white surface, so whatever isn't white is ink, including blended
    // edge pixels. Returns the ink's bounds and puts the measured box in the reference argument,
    // which each run overwrites.
    auto inkOf = [&](int32_t justification, int32_t anchor, UUBox& measured) {
        UUOwned<WinMMOffscreenSurface> surface = MakeSurface(32, box);
        EXPECT_TRUE(surface.IsSet());
        surface->FillBox(box, kWhite);
        const MMTextAttributes attributes = Attributes(&font, justification, anchor, kBlack);
        surface->DrawStyledText("HIH", 150, 60, attributes);
        measured = surface->MeasureText("HIH", 150, 60, attributes);
        EXPECT_EQ(surface->UseCount(), 0);
        return BoundsOf(Painted(*surface, kWhitePixel));
    };
    UUBox measured;
    const UUBox left = inkOf(0, 0, measured);
    ASSERT_TRUE(left.IsNotEmpty());
    EXPECT_TRUE(measured.ContainsBox(left));
    // Taken from the first run. The exact shifts below hold as long as "H" has no overhang that
    // would make the measured box wider than the text.
    const int32_t width = measured.Width();
    EXPECT_GE(left.fLeft, 150);
    EXPECT_LE(left.fLeft, 155);
    EXPECT_GE(left.fBottom, 59) << "capitals end on the baseline";
    EXPECT_LE(left.fBottom, 61);

    const UUBox centred = inkOf(1, 0, measured);
    EXPECT_TRUE(measured.ContainsBox(centred));
    // Ink needn't be centred exactly, because the blank space at the two ends of the text can
    // differ, hence the tolerance of 2.
    EXPECT_LE(std::abs((centred.fLeft + centred.fRight) / 2 - 150), 2);
    EXPECT_EQ(centred.fLeft - left.fLeft, -(width / 2)) << "the same ink, shifted by half the width";

    const UUBox right = inkOf(2, 0, measured);
    EXPECT_EQ(right.fLeft - left.fLeft, -width);

    const UUBox hanging = inkOf(0, 2, measured);
    EXPECT_TRUE(measured.ContainsBox(hanging));
    UUOwned<WinMMOffscreenSurface> probe = MakeSurface(32, box);
    probe->SetFont(&font);
    // The cap height can be asked only while a font is selected, so a separate surface selects it
    // and releases it again.
    const int32_t cap = probe->FontCapHeight();
    probe->ReleaseFont();
    EXPECT_EQ(hanging.fTop - left.fTop, cap);
    EXPECT_EQ(hanging.fBottom - left.fBottom, cap);
}

// --- Window surface --------------------------------------------------------------------------------------------

namespace {

// A 200 x 150 stage control with its window surface, and a 32-bit source
// image of the same size.
class MMControlSurfaceTest : public stagefixture::ShownControlTest {
protected:
    // A constructor can't use fatal assertions, so tests that draw on fSource check IsSet
    // themselves.
    MMControlSurfaceTest() : ShownControlTest(UUBox(0, 0, 200, 150), plat::Box{0, 0, 240, 180}) {
        fSource = MakeSurface(32, UUBox(0, 0, 200, 150));
    }

    UUOwned<WinMMOffscreenSurface> fSource;
};

} // namespace

TEST_F(MMControlSurfaceTest, DescribesTheControlAndHasNoPixelImage) {
    EXPECT_EQ(fSurface.Bounds(), UUBox(0, 0, 200, 150));
    EXPECT_EQ(fSurface.PixelFormat(), 3);
    MMBitmap bitmap;
    EXPECT_FALSE(fSurface.GetBitmap(bitmap));
    EXPECT_FALSE(fSurface.ClippedBitmap(bitmap));
    EXPECT_NE(fSurface.DC(), nullptr);
}

TEST_F(MMControlSurfaceTest, CopyFromCopiesTheSourcePixelsInPlace) {
    ASSERT_TRUE(fSource.IsSet());
    fSource->FillBox(UUBox(0, 0, 100, 150), kRed);
    fSource->FillBox(UUBox(100, 0, 200, 150), kBlue);
    fSource->SetPixel(30, 40, kGreen);
    // The box names the same place in source and target. It covers columns 20 to 119 and rows 30
    // to 69, and the zeros below probe just outside it.
    fSurface.CopyFrom(*fSource, UUBox(20, 30, 120, 70));
    EXPECT_EQ(Shown(30, 40), kGreenPixel);
    EXPECT_EQ(Shown(20, 30), kRedPixel);
    EXPECT_EQ(Shown(119, 69), kBluePixel);
    EXPECT_EQ(Shown(19, 30), 0u);
    EXPECT_EQ(Shown(120, 69), 0u);
    EXPECT_EQ(Shown(20, 70), 0u);
    EXPECT_EQ(fSurface.UseCount(), 0);
    EXPECT_EQ(fSource->UseCount(), 0);

    // From a point of the source into another place.
    fSurface.CopyFromTo(*fSource, UUPoint(30, 40), UUBox(150, 100, 160, 110));
    EXPECT_EQ(Shown(150, 100), kGreenPixel);
    EXPECT_EQ(Shown(151, 100), kRedPixel);

    fSurface.FillBlack(UUBox(25, 35, 35, 45));
    EXPECT_EQ(Shown(30, 40), 0u);
    EXPECT_EQ(Shown(36, 40), kRedPixel);
}

TEST_F(MMControlSurfaceTest, CopyFromLeavesOutWhatTheSourceDoesNotHave) {
    UUOwned<WinMMOffscreenSurface> small = MakeSurface(32, UUBox(0, 0, 50, 50));
    ASSERT_TRUE(small.IsSet());
    small->FillBox(UUBox(0, 0, 50, 50), kRed);
    // The source ends at 50, so columns and rows 40 to 49 are copied and the rest of the box keeps
    // what it showed.
    fSurface.CopyFrom(*small, UUBox(40, 40, 100, 100));
    EXPECT_EQ(Shown(45, 45), kRedPixel);
    EXPECT_EQ(Shown(49, 49), kRedPixel);
    EXPECT_EQ(Shown(50, 50), 0u);
    // The source has nothing at negative coordinates, so the first ten columns and rows of the box
    // are skipped. Source (0, 0) must still land at (110, 110) and not slide to the box's corner.
    fSurface.CopyFromTo(*small, UUPoint(-10, -10), UUBox(100, 100, 120, 120));
    EXPECT_EQ(Shown(100, 100), 0u);
    EXPECT_EQ(Shown(110, 110), kRedPixel);

    // An 8-bit source shows its palette's colours; a source without pixels
    // copies nothing.
    UUOwned<WinMMOffscreenSurface> indexed = MakeSurface(8, UUBox(0, 0, 20, 20));
    ASSERT_TRUE(indexed.IsSet());
    MMPalette256 palette = GreyPalette();
    palette.fEntries[9] = MMRGB{30, 200, 10, 0};
    indexed->SetPalette(palette);
    indexed->FillBox(UUBox(0, 0, 20, 20), MMColor::MMColorFromIndex(9));
    fSurface.CopyFrom(*indexed, UUBox(0, 0, 20, 20));
    // The entry is stored blue first: red 10, green 200, blue 30, which are 0A, C8 and 1E.
    EXPECT_EQ(Shown(5, 5), 0x000AC81Eu);
    PixelContext pixels(20, 20);
    DeviceSurface device(*pixels.fContext);
    device.FillBox(UUBox(0, 0, 20, 20), kWhite);
    // The device surface has no pixel image to copy from, so its white must not show and the
    // indexed colour stays.
    fSurface.CopyFrom(device, UUBox(0, 0, 20, 20));
    EXPECT_EQ(Shown(5, 5), 0x000AC81Eu);
}

TEST_F(MMControlSurfaceTest, ScrollBoxReportsWhetherOnlyTheUncoveredStripNeedsPainting) {
    ASSERT_TRUE(fSource.IsSet());
    fSource->FillBox(UUBox(0, 0, 200, 150), kBlue);
    fSource->SetPixel(50, 50, kRed);
    fSurface.CopyFrom(*fSource, fSource->Bounds());
    // Moves the box's content ten pixels to the right. The red pixel goes from x = 50 to 60, and
    // the blue one at 40 takes its place.
    ASSERT_TRUE(fSurface.ScrollBox(UUBox(0, 0, 100, 100), 10, 0));
    EXPECT_EQ(Shown(60, 50), kRedPixel);
    EXPECT_EQ(Shown(50, 50), kBluePixel);

    struct Case {
        UUBox box;
        int32_t dx;
        int32_t dy;
        bool exact;
    };
    // True means the repaint is limited to the strip the move uncovers, or to nothing for a zero
    // move. A diagonal move uncovers two sides, a move by 150 leaves nothing of a box 100 wide,
    // and the last box reaches past the 200 by 150 control; these give false. The cases run on one
    // surface, but only the result is checked, so the shifted content doesn't matter.
    const Case cases[] = {
        {UUBox(0, 0, 100, 100), 10, 0, true},   {UUBox(0, 0, 100, 100), -10, 0, true},
        {UUBox(0, 0, 100, 100), 0, 7, true},    {UUBox(0, 0, 100, 100), 0, -7, true},
        {UUBox(0, 0, 100, 100), 0, 0, true},    {UUBox(0, 0, 100, 100), 5, 5, false},
        {UUBox(0, 0, 100, 100), 150, 0, false}, {UUBox(150, 100, 250, 200), 10, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        EXPECT_EQ(fSurface.ScrollBox(c.box, c.dx, c.dy), c.exact);
    }
    EXPECT_EQ(fSurface.UseCount(), 0);
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
