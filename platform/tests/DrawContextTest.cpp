/*
 * Draws through plat::DrawContext into pixel memory, a window and PDF pages, then checks pixels,
 * state and return values. In the pixel tests a Canvas owns the bytes and describes them to the
 * context it creates; the test sets pen, brush, clip or font, draws, and reads the same bytes back
 * as raw values, colours or a text picture. The context writes straight into the canvas, so the
 * canvas has to stay alive and its byte vector keep its size while the context is in use. The PDF
 * tests get their contexts from a PrintDocument, page by page.
 */
#include "platform/DrawContext.h"

#include "platform/Font.h"
#include "platform/PrintDocument.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace plat;

constexpr ColourValue kRed = RgbColour(255, 0, 0);
constexpr ColourValue kWhite = RgbColour(255, 255, 255);
constexpr ColourValue kBlack = RgbColour(0, 0, 0);

// A palette of distinct entries: the test colours black, white, red and
// blue first, then entry i is (i, 255 - i, i / 2).
std::vector<PaletteEntry> Ramp() {
    std::vector<PaletteEntry> palette(kPaletteSize);
    // The initializers run blue, green, red, the reverse of RgbColour's arguments. Entry 200 is
    // written as {100, 55, 200} and equals RgbColour(200, 55, 100).
    for (int i = 0; i < kPaletteSize; ++i)
        palette[static_cast<size_t>(i)] =
            PaletteEntry{static_cast<uint8_t>(i / 2), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i), 0};
    // These four go in after the loop because they replace what it wrote there. Black has to be
    // entry 0, so that a zero-filled 8-bit canvas reads as black like the other layouts; kRed is
    // entry 2 and blue entry 3.
    palette[0] = PaletteEntry{0, 0, 0, 0};
    palette[1] = PaletteEntry{255, 255, 255, 0};
    palette[2] = PaletteEntry{0, 0, 255, 0};
    palette[3] = PaletteEntry{255, 0, 0, 0};
    return palette;
}

// Pixels owned by a test, in any of the layouts the contexts take.
class Canvas {
public:
    // The stride is the row's byte count rounded up to a multiple of 4: 30 pixels at 24 bits take
    // 90 bytes and get a stride of 92. Members are initialized in the order they are declared, so
    // fStride has to stay declared before fBytes, whose size is computed from it. The zero fill is
    // black, and at 32 bits it is also opaque, since a top byte of 0 means no transparency.
    Canvas(int32_t width, int32_t height, int32_t bits, bool bottomUp = false)
        : fWidth(width), fHeight(height), fBits(bits), fBottomUp(bottomUp), fStride((width * bits / 8 + 3) / 4 * 4),
          fBytes(static_cast<size_t>(fStride) * height, 0) {
        if (bits == 8) fPalette = Ramp();
    }

    PixelImage Image() {
        // The image is described from its top row whichever way it is stored. For a bottom-up
        // canvas that row is the last in memory and the stride is negative: 4 x 3 pixels at 32
        // bits give a start at byte 32 and a stride of -16.
        uint8_t* top = fBottomUp ? fBytes.data() + static_cast<size_t>(fHeight - 1) * fStride : fBytes.data();
        return PixelImage{top, fWidth, fHeight, fBottomUp ? -fStride : fStride, fBits};
    }
    std::unique_ptr<DrawContext> Context() {
        // An empty palette marks the 24-bit and 32-bit canvases, whose contexts are given none.
        return DrawContext::ForPixels(Image(), fPalette.empty() ? nullptr : fPalette.data());
    }
    // The bytes of row y counted from the top.
    uint8_t* Row(int32_t y) {
        // Works out the address by flipping y rather than through Image, so the tests read pixels
        // independently of the negative stride the context is given. In a bottom-up canvas of
        // height 3, row 0 is stored row 2.
        return fBytes.data() + static_cast<size_t>(fBottomUp ? fHeight - 1 - y : y) * static_cast<size_t>(fStride);
    }
    // 32 bits: the whole word (transparency byte included); 24 bits:
    // 0x00RRGGBB; 8 bits: the index.
    uint32_t Raw(int32_t x, int32_t y) {
        const uint8_t* p = Row(y) + static_cast<size_t>(x) * (fBits / 8);
        if (fBits == 32) {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        // The bytes of a 24-bit pixel are stored blue, green, red, so p[2] is moved to the top to
        // match the layout of a 32-bit word.
        if (fBits == 24) return (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
        return *p;
    }
    // The colour as a ColourValue (through the palette for 8 bits).
    ColourValue Colour(int32_t x, int32_t y) {
        // The mask drops the transparency byte, so a clear and an opaque pixel of the same colour
        // compare equal here. Tests about transparency have to use Raw.
        uint32_t rgb = Raw(x, y) & 0x00FFFFFF;
        if (fBits == 8) {
            const PaletteEntry& e = fPalette[Raw(x, y)];
            return RgbColour(e.red, e.green, e.blue);
        }
        return RgbColour(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
    }
    void FillRaw(uint32_t value) {
        for (int32_t y = 0; y < fHeight; ++y)
            for (int32_t x = 0; x < fWidth; ++x) {
                uint8_t* p = Row(y) + static_cast<size_t>(x) * (fBits / 8);
                // Copies the low bytes of value, as the machine's little-endian order places them
                // first: one byte at 8 bits, three at 24. Padding at the end of a row is left as
                // it was.
                std::memcpy(p, &value, static_cast<size_t>(fBits / 8));
            }
    }
    // Where `changed` holds, as a picture: '#' where true.
    std::string Map(const std::function<bool(int32_t, int32_t)>& changed) {
        // Each row ends in a newline, so when two maps differ the failed comparison can be read as
        // two pictures.
        std::string map;
        for (int32_t y = 0; y < fHeight; ++y) {
            for (int32_t x = 0; x < fWidth; ++x) map += changed(x, y) ? '#' : '.';
            map += '\n';
        }
        return map;
    }
    std::vector<uint8_t>& Bytes() { return fBytes; }
    const std::vector<PaletteEntry>& Palette() const { return fPalette; }
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }

private:
    int32_t fWidth, fHeight, fBits;
    bool fBottomUp;
    int32_t fStride;
    std::vector<uint8_t> fBytes;
    std::vector<PaletteEntry> fPalette;
};

// The expected picture of a box, for comparison with Canvas::Map.
std::string BoxMap(int32_t width, int32_t height, const std::function<bool(int32_t, int32_t)>& inside) {
    // Takes the same walk over rows and columns as Canvas::Map, so the two strings can match only
    // when width and height are those of the canvas.
    std::string map;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) map += inside(x, y) ? '#' : '.';
        map += '\n';
    }
    return map;
}

Pen OnePixelPen(ColourValue colour) { return Pen{PenKind::kSolid, 1, colour}; }

FontDescription DejaVu(int32_t height) {
    FontDescription d;
    d.face = "DejaVu Sans";
    d.characterHeight = height;
    return d;
}

struct Layout {
    int32_t bits;
    bool bottomUp;
    const char* name;
};
constexpr Layout kLayouts[] = {
    {32, false, "32-bit top-down"}, {32, true, "32-bit bottom-up"}, {24, true, "24-bit bottom-up"},
    {24, false, "24-bit top-down"}, {8, true, "8-bit bottom-up"},
};

// --- Boxes, lines and polygons -------------------------------------------------------

TEST(DrawContext, FilledAndFramedBoxesAreExactInEveryLayout) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        // A width of 30 leaves padding at the end of the row at 24 bits (90 of 92 bytes) and at 8
        // bits (30 of 32), so drawing that ignored the stride would spoil the picture.
        Canvas canvas(30, 24, layout.bits, layout.bottomUp);
        auto dc = canvas.Context();
        ASSERT_TRUE(dc);
        // Right and bottom are exclusive: this box covers columns 2 to 8 and rows 3 to 6, 28
        // pixels in all.
        dc->FillBox(Box{2, 3, 9, 7}, kRed);
        dc->SetPen(OnePixelPen(kWhite));
        dc->SetBrush(Brush{BrushKind::kNull});
        dc->Rectangle(Box{12, 10, 22, 20});
        EXPECT_EQ(canvas.Map([&](int32_t x, int32_t y) { return canvas.Colour(x, y) == kRed; }),
                  BoxMap(30, 24, [](int32_t x, int32_t y) { return x >= 2 && x < 9 && y >= 3 && y < 7; }));
        EXPECT_EQ(canvas.Map([&](int32_t x, int32_t y) { return canvas.Colour(x, y) == kWhite; }),
                  BoxMap(30, 24, [](int32_t x, int32_t y) {
                      // A one-pixel frame lies within the box, so its right and bottom lines are
                      // at 21 and 19, one less than the box's 22 and 20.
                      const bool across = x >= 12 && x <= 21, down = y >= 10 && y <= 19;
                      return (across && (y == 10 || y == 19)) || (down && (x == 12 || x == 21));
                  }));
    }
}

TEST(DrawContext, RowsAreAddressedFromTheTopWhicheverWayTheyAreStored) {
    for (bool bottomUp : {false, true}) {
        Canvas canvas(4, 3, 32, bottomUp);
        canvas.Context()->SetPixel(Point{1, 0}, kRed);
        const uint8_t* firstStored = canvas.Bytes().data();
        // A row is 4 pixels of 4 bytes, 16 bytes without padding, so the third stored row starts
        // at byte 32.
        const uint8_t* lastStored = firstStored + 2 * 16;
        const uint8_t* row = bottomUp ? lastStored : firstStored;
        // Pixel 1 starts at byte 4 of the row and red is the third byte of a pixel, hence index 6.
        EXPECT_EQ(row[4 + 2], 255) << "red byte of pixel 1 in the top row";
        EXPECT_EQ((bottomUp ? firstStored : lastStored)[4 + 2], 0);
    }
}

TEST(DrawContext, BrushAndPenTogetherAndTheInsideFrame) {
    Canvas canvas(24, 24, 32);
    auto dc = canvas.Context();
    dc->SetPen(OnePixelPen(kWhite));
    dc->SetBrush(Brush{BrushKind::kSolid, kRed});
    dc->Rectangle(Box{2, 2, 8, 8});
    // The pen is drawn over the brush: columns 2 and 7 of the box are frame, 3 to 6 are filling.
    // The corner (8, 8) is already outside.
    EXPECT_EQ(canvas.Colour(2, 2), kWhite);
    EXPECT_EQ(canvas.Colour(7, 5), kWhite);
    EXPECT_EQ(canvas.Colour(3, 3), kRed);
    EXPECT_EQ(canvas.Colour(6, 6), kRed);
    EXPECT_EQ(canvas.Colour(8, 8), kBlack);

    // A three-pixel inside-frame line covers exactly the box's three
    // outermost rings.
    dc->SetPen(Pen{PenKind::kInsideFrame, 3, kWhite});
    dc->SetBrush(Brush{BrushKind::kNull});
    dc->Rectangle(Box{10, 10, 22, 22});
    for (int32_t i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        for (int32_t ring = 0; ring < 3; ++ring) {
            EXPECT_EQ(canvas.Colour(10 + ring, 10 + 6), kWhite);
            EXPECT_EQ(canvas.Colour(21 - ring, 10 + 6), kWhite);
            EXPECT_EQ(canvas.Colour(10 + 6, 10 + ring), kWhite);
            EXPECT_EQ(canvas.Colour(10 + 6, 21 - ring), kWhite);
        }
        // The rings take columns 10 to 12 on the left and 19 to 21 on the right. Column 13 is
        // therefore the first one inside, which the null brush leaves black, while 9 and 22 are
        // the neighbours just outside the box.
        EXPECT_EQ(canvas.Colour(13, 16), kBlack);
        EXPECT_EQ(canvas.Colour(9, 16), kBlack);
        EXPECT_EQ(canvas.Colour(22, 16), kBlack);
    }
}

TEST(DrawContext, OnePixelLinesLeaveOutTheirLastPixel) {
    Canvas canvas(16, 8, 32);
    auto dc = canvas.Context();
    dc->SetPen(OnePixelPen(kWhite));
    dc->MoveTo(Point{2, 1});
    dc->LineTo(Point{10, 1});
    EXPECT_EQ(dc->CurrentPosition(), (Point{10, 1}));
    // The first segment covers columns 2 to 11 of row 3 and the second starts on the corner (12,
    // 3), so the corner is painted once. The second ends at row 6, because (12, 7) is the last
    // point and is left out.
    const Point corner[] = {{2, 3}, {12, 3}, {12, 7}};
    dc->Polyline(corner, 3);
    EXPECT_EQ(dc->CurrentPosition(), (Point{10, 1})) << "polylines leave the position";
    EXPECT_EQ(canvas.Map([&](int32_t x, int32_t y) { return canvas.Colour(x, y) == kWhite; }), "................\n"
                                                                                               "..########......\n"
                                                                                               "................\n"
                                                                                               "..###########...\n"
                                                                                               "............#...\n"
                                                                                               "............#...\n"
                                                                                               "............#...\n"
                                                                                               "................\n");
}

TEST(DrawContext, WideGeometricPensHonourCapsAndWidth) {
    // A horizontal line of width 5 from x 10 to x 30 on row 10.
    const struct {
        LineCap cap;
        // Square and round caps reach half the width past each end: 10 - 2.5 = 7.5 and 30 + 2.5 =
        // 32.5, so about columns 8 to 32. A flat cap stops at the end points.
        int32_t left;  // first covered column
        int32_t right; // last covered column
    } cases[] = {{LineCap::kFlat, 10, 29}, {LineCap::kSquare, 8, 32}, {LineCap::kRound, 8, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.cap));
        Canvas canvas(40, 20, 32);
        auto dc = canvas.Context();
        dc->SetPen(Pen{PenKind::kGeometric, 5, kWhite, c.cap, LineJoin::kMiter});
        dc->MoveTo(Point{10, 10});
        dc->LineTo(Point{30, 10});
        // The starting values lie outside what the canvas could give, so a line that was not drawn
        // fails the checks below instead of passing by chance.
        int32_t left = 99, right = -1, top = 99, bottom = -1;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 40; ++x)
                if (canvas.Colour(x, y) == kWhite) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        EXPECT_NEAR(left, c.left, 1);
        EXPECT_NEAR(right, c.right, 1);
        EXPECT_EQ(top, 8);
        EXPECT_EQ(bottom, 12) << "five rows centred on row 10";
    }
}

TEST(DrawContext, PensWiderThanTheLimitDrawAtTheLimit) {
    // A line of width 40000 on row 10 covers every row of a small image
    // (the painter refuses such a width outright; the context holds it).
    Canvas canvas(20, 20, 32);
    auto dc = canvas.Context();
    dc->SetPen(Pen{PenKind::kGeometric, 40000, kWhite, LineCap::kSquare, LineJoin::kMiter});
    dc->MoveTo(Point{0, 10});
    dc->LineTo(Point{20, 10});
    // Rows 0 and 19 lie 10 and 9 pixels from the line, so these checks hold for a limit of little
    // more than 20 pixels too and do not pin down its value.
    EXPECT_EQ(canvas.Colour(5, 0), kWhite);
    EXPECT_EQ(canvas.Colour(5, 19), kWhite);
}

TEST(DrawContext, MiterJoinsBevelPastTheLimit) {
    // A sharp V: the miter tip of a 4-pixel pen at this angle is far longer
    // than 10 widths, so the join is cut; at a right angle it is kept.
    auto tipRow = [](const Point* points, LineJoin join) {
        Canvas canvas(60, 80, 32);
        auto dc = canvas.Context();
        dc->SetPen(Pen{PenKind::kGeometric, 4, kWhite, LineCap::kFlat, join});
        dc->Polyline(points, 3);
        // The first row with ink tells how far the join sticks up: a smaller number is a longer
        // spike. The canvas has 80 rows, so 99 means nothing was drawn.
        int32_t top = 99;
        for (int32_t y = 0; y < 80; ++y)
            for (int32_t x = 0; x < 60; ++x)
                if (canvas.Colour(x, y) == kWhite) top = std::min(top, y);
        return top;
    };
    // Each leg goes 2 pixels across and 50 down, so the sine of half the angle is about 0.04 and a
    // full miter would be 1 / 0.04, or 25 pen widths. It would rise some 50 pixels above the
    // corner at row 20, past the top of the canvas.
    const Point sharp[] = {{28, 70}, {30, 20}, {32, 70}};
    EXPECT_GE(tipRow(sharp, LineJoin::kMiter), 17) << "beveled: no spike above the corner";
    // At a right angle the same ratio is 1 / 0.707, about 1.4 widths, well below the limit of 10.
    const Point square[] = {{10, 40}, {30, 20}, {50, 40}};
    EXPECT_LT(tipRow(square, LineJoin::kMiter), tipRow(square, LineJoin::kBevel)) << "a right-angle miter is kept";
}

TEST(DrawContext, WindingAndAlternateFillDifferOnAStar) {
    // Joining every second point of a five-pointed star makes the outline go twice round the
    // centre. Two is even, so the alternate rule leaves the centre empty, and not zero, so the
    // winding rule fills it.
    const Point star[] = {{20, 2}, {32, 38}, {2, 14}, {38, 14}, {8, 38}};
    for (FillMode mode : {FillMode::kAlternate, FillMode::kWinding}) {
        Canvas canvas(40, 40, 32);
        auto dc = canvas.Context();
        dc->SetPen(Pen{PenKind::kNull});
        dc->SetBrush(Brush{BrushKind::kSolid, kWhite});
        dc->SetFillMode(mode);
        dc->Polygon(star, 5);
        EXPECT_EQ(canvas.Colour(20, 6), kWhite) << "a point of the star";
        EXPECT_EQ(canvas.Colour(20, 22), mode == FillMode::kWinding ? kWhite : kBlack) << "the centre";
        EXPECT_EQ(canvas.Colour(2, 2), kBlack);
    }
    // Two squares, one inside the other, as one poly-polygon: alternate
    // leaves a hole.
    const Point squares[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {5, 5}, {15, 5}, {15, 15}, {5, 15}};
    // The eight points lie in one flat array and counts cuts it into two polygons of four. The
    // fill mode is not set here, as a new context starts with kAlternate.
    const int32_t counts[] = {4, 4};
    Canvas canvas(20, 20, 32);
    auto dc = canvas.Context();
    dc->SetPen(Pen{PenKind::kNull});
    dc->SetBrush(Brush{BrushKind::kSolid, kWhite});
    dc->PolyPolygon(squares, counts, 2);
    EXPECT_EQ(canvas.Map([&](int32_t x, int32_t y) { return canvas.Colour(x, y) == kWhite; }),
              BoxMap(20, 20, [](int32_t x, int32_t y) { return !(x >= 5 && x < 15 && y >= 5 && y < 15); }));
    // A polygon count below 2 draws nothing.
    const int32_t bad[] = {4, 1};
    dc->SetBrush(Brush{BrushKind::kSolid, kRed});
    // The first polygon is valid by itself, but one bad count stops the whole call: pixel (0, 0)
    // stays white from the drawing before instead of turning red.
    dc->PolyPolygon(squares, bad, 2);
    EXPECT_EQ(canvas.Colour(0, 0), kWhite);
}

TEST(DrawContext, EllipsesStayInsideTheirBox) {
    Canvas canvas(30, 30, 32);
    auto dc = canvas.Context();
    dc->SetPen(OnePixelPen(kWhite));
    dc->SetBrush(Brush{BrushKind::kSolid, kRed});
    dc->Ellipse(Box{5, 5, 25, 25});
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 30; ++x)
            if (x < 5 || x >= 25 || y < 5 || y >= 25) {
                EXPECT_EQ(canvas.Colour(x, y), kBlack) << x << "," << y;
            }
    EXPECT_EQ(canvas.Colour(15, 15), kRed);
    EXPECT_EQ(canvas.Colour(5, 15), kWhite);
    EXPECT_EQ(canvas.Colour(24, 15), kWhite);
    // The centre is at 15 and the radius is 10. Pixel (6, 6) has its middle 8.5 away on both axes,
    // about 12 from the centre.
    EXPECT_EQ(canvas.Colour(6, 6), kBlack) << "the box's corner lies outside the ellipse";
}

// --- Raster operation, transparency, palettes ------------------------------------------

TEST(DrawContext, XorPenTwiceRestoresThePixels) {
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        Canvas canvas(40, 30, layout.bits, layout.bottomUp);
        // The factor is odd, so 256 bytes in a row hold 256 different values. At 32 bits the
        // transparency bytes get such values as well, which makes the change to opaque visible
        // below.
        for (size_t i = 0; i < canvas.Bytes().size(); ++i) canvas.Bytes()[i] = static_cast<uint8_t>(i * 37 + 11);
        const std::vector<uint8_t> before = canvas.Bytes();
        auto dc = canvas.Context();
        // The 24-bit and 32-bit contexts were made without a palette, and PaletteColour needs one
        // to have a meaning there.
        dc->SetPalette(Ramp().data());
        dc->SetRasterOp(RasterOp::kXorPen);
        // A palette colour and a colour that is palette entry 200.
        dc->SetPen(OnePixelPen(PaletteColour(0x55)));
        dc->SetBrush(Brush{BrushKind::kSolid, RgbColour(200, 55, 100)});
        // Exclusive or undoes itself only when the second pass paints the same pixels with the
        // same values. That is why the last step selects the solid brush again, after the ellipse
        // was drawn with the null one.
        auto draw = [&] {
            dc->Rectangle(Box{5, 5, 25, 20});
            dc->MoveTo(Point{0, 29});
            dc->LineTo(Point{39, 0});
            dc->SetBrush(Brush{BrushKind::kNull});
            dc->Ellipse(Box{20, 2, 38, 28});
            dc->SetBrush(Brush{BrushKind::kSolid, RgbColour(200, 55, 100)});
        };
        draw();
        if (layout.bits == 32) {
            // A changed pixel became opaque; the XOR touched the colour only.
            EXPECT_EQ(canvas.Raw(5, 5) >> 24, 0u);
        }
        EXPECT_NE(canvas.Bytes(), before);
        if (layout.bits == 32) {
            // The colours come back; the painted pixels stay opaque.
            draw();
            for (int32_t y = 0; y < 30; ++y)
                for (int32_t x = 0; x < 40; ++x) {
                    uint32_t was;
                    // The saved bytes have no Row method, so the flip for bottom-up storage is
                    // done by hand: 40 pixels of 4 bytes make rows of 160, and row y of 30 is
                    // stored as 29 - y.
                    const uint8_t* row = before.data() + static_cast<size_t>(layout.bottomUp ? 29 - y : y) * 160;
                    std::memcpy(&was, row + x * 4, 4);
                    ASSERT_EQ(canvas.Raw(x, y) & 0x00FFFFFF, was & 0x00FFFFFF) << x << "," << y;
                }
        } else {
            draw();
            // Without a transparency byte nothing is left changed, so here the bytes can be
            // compared whole.
            EXPECT_EQ(canvas.Bytes(), before);
        }
        EXPECT_EQ(dc->SetRasterOp(RasterOp::kCopyPen), RasterOp::kXorPen);
    }
}

TEST(DrawContext, XorOnEightBitPixelsCombinesIndexes) {
    // The pen's colour is first taken to its palette index.
    Canvas canvas(10, 10, 8);
    canvas.FillRaw(0x05);
    auto dc = canvas.Context();
    dc->SetRasterOp(RasterOp::kXorPen);
    dc->SetPen(OnePixelPen(PaletteColour(3)));
    dc->MoveTo(Point{0, 0});
    dc->LineTo(Point{10, 0});
    // The stored index is 5 ^ 3 = 6, worked out on the indexes and not on the colours they stand
    // for. Row 1 was not touched and keeps 5.
    EXPECT_EQ(canvas.Raw(4, 0), 0x05u ^ 0x03u);
    EXPECT_EQ(canvas.Raw(4, 1), 0x05u);
}

TEST(DrawContext, DrawingMakesOnlyThePaintedPixelsOpaque) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    Canvas canvas(80, 40, 32);
    // The top byte counts transparency, not opacity: 0xFF is fully clear and 0 is opaque.
    canvas.FillRaw(0xFF000000u); // clear black
    auto dc = canvas.Context();
    dc->FillBox(Box{1, 1, 5, 5}, kRed);
    dc->SetPen(OnePixelPen(kWhite));
    dc->SetBrush(Brush{BrushKind::kNull});
    dc->Ellipse(Box{10, 2, 30, 22});
    dc->SetPixel(Point{3, 30}, kWhite);
    const Font font(DejaVu(16));
    dc->SelectFont(&font);
    dc->SetTextColour(kWhite);
    dc->TextOutAt(Point{40, 30}, "Wq");
    size_t opaque = 0;
    size_t textEdges = 0;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 80; ++x) {
            const uint32_t v = canvas.Raw(x, y);
            // Red and white are the two colours painted, so an opaque pixel whose word is 0 would
            // have been made opaque without receiving a colour.
            if ((v >> 24) == 0) {
                ++opaque;
                EXPECT_NE(v, 0u) << "an opaque pixel was painted: " << x << "," << y;
            } else if (x >= 40 && v != 0xFF000000u) {
                // A text edge over a clear pixel: the text's own white,
                // partly clear, not white mixed with the clear black.
                ++textEdges;
                EXPECT_EQ(v & 0x00FFFFFFu, 0x00FFFFFFu) << x << "," << y;
            } else {
                EXPECT_EQ(v, 0xFF000000u) << "an unpainted pixel is as it was: " << x << "," << y;
            }
        }
    // A lower bound put together from the drawings: 16 pixels for the 4 x 4 box, 40 for the
    // ellipse's outline, 1 for the single pixel and 20 for the solid parts of the text.
    EXPECT_GT(opaque, 16u + 40u + 1u + 20u);
    EXPECT_GT(textEdges, 0u) << "the text's edges are smoothed";
    EXPECT_EQ(canvas.Raw(2, 2), 0x00FF0000u);
    EXPECT_EQ(canvas.Raw(12, 12), 0xFF000000u) << "inside the outline";
    EXPECT_EQ(canvas.Raw(3, 30), 0x00FFFFFFu);
}

// Text edges over pixels of partial transparency: the text's colour is laid
// over the pixel's by its opacity, and the pixel becomes no clearer; over an
// opaque pixel the edge mixes the two colours and stays opaque.
TEST(DrawContext, TextEdgesBlendWithThePixelsByTheirOpacity) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const Font font(DejaVu(20));
    for (const uint32_t ground : {0x000000FFu, 0x800000FFu}) { // opaque blue, half-clear blue
        SCOPED_TRACE(ground);
        Canvas canvas(60, 30, 32);
        canvas.FillRaw(ground);
        auto dc = canvas.Context();
        dc->SelectFont(&font);
        dc->SetTextColour(kRed);
        dc->TextOutAt(Point{4, 24}, "Wq");
        size_t edges = 0;
        size_t partlyClear = 0;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 60; ++x) {
                const uint32_t v = canvas.Raw(x, y);
                // Pixels still equal to the ground were not reached by the text and pure opaque
                // red is the inside of a stroke. What remains is the smoothed edge.
                if (v == ground || v == 0x00FF0000u) continue;
                ++edges;
                partlyClear += (v >> 24) != 0 ? 1 : 0;
                // A larger top byte is a clearer pixel, so text may lower it or leave it but not
                // raise it.
                EXPECT_LE(v >> 24, ground >> 24) << x << "," << y;
                EXPECT_EQ((v >> 8) & 0xFF, 0u) << "no green from anywhere: " << x << "," << y;
                // Blending full red with full blue by weights that add up to one keeps the sum of
                // the two near 255. A share of black in the mixture would pull it down.
                EXPECT_GT(((v >> 16) & 0xFF) + (v & 0xFF), 200u) << "red and blue, not darker: " << x << "," << y;
            }
        EXPECT_GT(edges, 0u);
        // Over the half-clear ground an edge stays partly clear.
        EXPECT_EQ(partlyClear > 0, (ground >> 24) != 0);
    }
}

TEST(DrawContext, EightBitPixelsMapBackThroughThePalette) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    Canvas canvas(40, 30, 8, true);
    const std::vector<PaletteEntry>& palette = canvas.Palette();
    auto dc = canvas.Context();
    const PaletteEntry& e = palette[77];
    // A colour near entry 77 becomes 77; a palette colour is its own index.
    dc->FillBox(Box{0, 0, 5, 5}, RgbColour(static_cast<uint8_t>(e.red + 1), e.green, e.blue));
    // Entry 77 is (77, 178, 38) and the colour asked for is (78, 178, 38), off by one in red.
    // Entry 78, (78, 177, 39), is off by one in both green and blue, so 77 is the nearer.
    EXPECT_EQ(canvas.Raw(2, 2), 77u);
    dc->FillBox(Box{5, 0, 10, 5}, PaletteColour(200));
    EXPECT_EQ(canvas.Raw(7, 2), 200u);
    dc->SetPen(Pen{PenKind::kNull});
    dc->SetBrush(Brush{BrushKind::kSolid, PaletteColour(150)});
    dc->Ellipse(Box{10, 0, 20, 10});
    EXPECT_EQ(canvas.Raw(15, 5), 150u);
    // An index past the palette is entry 0.
    dc->SetPixel(Point{0, 29}, PaletteColour(999));
    EXPECT_EQ(canvas.Raw(0, 29), 0u);

    // Text comes out in the text colour's index only: no blended colours.
    canvas.FillRaw(10);
    const Font font(DejaVu(18));
    dc->SelectFont(&font);
    dc->SetTextColour(PaletteColour(90));
    dc->TextOutAt(Point{2, 22}, "Agw");
    size_t inked = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            const uint32_t index = canvas.Raw(x, y);
            EXPECT_TRUE(index == 10u || index == 90u) << index;
            inked += index == 90u;
        }
    EXPECT_GT(inked, 30u);

    // A new palette changes what the indexes mean for what follows.
    std::vector<PaletteEntry> grey(kPaletteSize);
    for (int i = 0; i < kPaletteSize; ++i)
        grey[static_cast<size_t>(i)] =
            PaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
    dc->SetPalette(grey.data());
    EXPECT_EQ(dc->Palette()[9], grey[9]);
    // Entry i of the new palette is the grey (i, i, i), so the colour (40, 40, 40) is found at
    // index 40. In the palette before, entry 40 was (40, 215, 20).
    dc->FillBox(Box{0, 0, 1, 1}, RgbColour(40, 40, 40));
    EXPECT_EQ(canvas.Raw(0, 0), 40u);
}

// --- Origin, clip, state --------------------------------------------------------------------

TEST(DrawContext, OriginMovesDrawingAndTheClipStaysOnTheDevice) {
    Canvas canvas(80, 60, 32);
    auto dc = canvas.Context();
    // SetOrigin returns the origin it replaces. The origin is the logical point shown at device
    // pixel (0, 0), so device = logical - origin, and the 80 x 60 canvas now spans -100 to -20
    // across and -50 to 10 down.
    EXPECT_EQ(dc->SetOrigin(Point{-100, -50}), (Point{0, 0}));
    EXPECT_EQ(dc->ClipBounds(), (Box{-100, -50, -20, 10}));
    dc->FillBox(Box{-100, -50, -98, -49}, kRed);
    EXPECT_EQ(canvas.Colour(0, 0), kRed);
    EXPECT_EQ(canvas.Colour(1, 0), kRed);
    EXPECT_EQ(canvas.Colour(2, 0), kBlack);

    // A device clip box does not move with the origin; a logical one is
    // turned into device pixels when it is given.
    const Box deviceClip{10, 10, 20, 20};
    dc->SetClipBox(&deviceClip);
    dc->SetOrigin(Point{0, 0});
    // The clip was given while the origin was (-100, -50). With the origin back at (0, 0) logical
    // and device coordinates agree, so getting the same box shows that it was taken as device
    // pixels.
    EXPECT_EQ(dc->ClipBounds(), deviceClip);
    dc->FillBox(Box{0, 0, 80, 60}, kWhite);
    EXPECT_EQ(canvas.Map([&](int32_t x, int32_t y) { return canvas.Colour(x, y) == kWhite; }),
              BoxMap(80, 60, [](int32_t x, int32_t y) { return x >= 10 && x < 20 && y >= 10 && y < 20; }));
    dc->SetOrigin(Point{5, 5});
    dc->IntersectClipBox(Box{10, 10, 30, 30}); // device (5, 5) to (25, 25)
    // The device clip 10 to 20 lies within the new box's 5 to 25 and so stays as it is. Reported
    // in logical coordinates it is moved by the origin: 15 to 25.
    EXPECT_EQ(dc->ClipBounds(), (Box{15, 15, 25, 25}));
    dc->SetClipBox(nullptr);
    // A null box lifts the clip, leaving the whole canvas as the bounds, again moved by the origin
    // of 5.
    EXPECT_EQ(dc->ClipBounds(), (Box{5, 5, 85, 65}));
    const Box outside{100, 100, 120, 120};
    dc->SetClipBox(&outside);
    EXPECT_TRUE(dc->ClipBounds().IsEmpty());
    dc->FillBox(Box{-1000, -1000, 1000, 1000}, kRed);
    // The clip lies wholly off the canvas, so it is empty and even a box covering everything
    // paints nothing. An empty clip must not be mistaken for having no clip.
    EXPECT_EQ(canvas.Colour(40, 40), kBlack);
}

TEST(DrawContext, ClipLimitsEveryKindOfDrawing) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const Box clip{10, 10, 30, 30};
    auto inClip = [&](int32_t x, int32_t y) { return x >= 10 && x < 30 && y >= 10 && y < 30; };
    // Each entry paints across the borders of the clip, except "pixel", which sets one point
    // outside it and so must leave the canvas black.
    const std::vector<std::pair<const char*, std::function<void(DrawContext&)>>> drawings = {
        {"fill",
         [](DrawContext& dc) {
             dc.FillBox(Box{0, 0, 40, 40}, kWhite);
         }},
        {"shape",
         [](DrawContext& dc) {
             dc.SetBrush(Brush{BrushKind::kSolid, kWhite});
             dc.Rectangle(Box{0, 0, 40, 40});
         }},
        {"pixel",
         [](DrawContext& dc) {
             dc.SetPixel(Point{5, 5}, kWhite);
         }},
        {"text",
         [](DrawContext& dc) {
             // Static, so that the font still exists after the lambda returns, while the context
             // it was selected into lives on.
             static const Font font(DejaVu(30));
             dc.SelectFont(&font);
             dc.SetTextColour(kWhite);
             dc.TextOutAt(Point{0, 30}, "MMM");
         }},
        {"stretch",
         [](DrawContext& dc) {
             uint32_t white = 0x00FFFFFF;
             // One source pixel with a stride of 4 bytes, enlarged to the whole canvas.
             dc.StretchPixels(PixelImage{&white, 1, 1, 4, 32}, nullptr, Box{0, 0, 1, 1}, Box{0, 0, 40, 40});
         }},
        {"copy",
         [](DrawContext& dc) {
             std::vector<uint32_t> white(40 * 40, 0x00FFFFFF);
             dc.StretchPixels(PixelImage{white.data(), 40, 40, 160, 32}, nullptr, Box{0, 0, 40, 40}, Box{0, 0, 40, 40});
         }},
    };
    for (const auto& [name, draw] : drawings) {
        SCOPED_TRACE(name);
        Canvas canvas(40, 40, 32);
        auto dc = canvas.Context();
        dc->SetClipBox(&clip);
        draw(*dc);
        bool any = false;
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x)
                if (canvas.Colour(x, y) != kBlack) {
                    any = true;
                    ASSERT_TRUE(inClip(x, y)) << x << "," << y;
                }
        // Guards against a drawing that passes merely because nothing was drawn.
        EXPECT_EQ(any, std::string(name) != "pixel");
    }
}

TEST(DrawContext, PathsFillStrokeAndClip) {
    Canvas canvas(40, 40, 32);
    auto dc = canvas.Context();
    // No ended path: nothing to use.
    EXPECT_FALSE(dc->FillPath());
    EXPECT_FALSE(dc->EndPath());
    EXPECT_FALSE(dc->CloseFigure());

    // A triangle built from lines and a curve; drawing calls inside the
    // bracket only build.
    dc->SetPen(OnePixelPen(kRed));
    dc->SetBrush(Brush{BrushKind::kSolid, kWhite});
    dc->BeginPath();
    dc->MoveTo(Point{2, 2});
    dc->LineTo(Point{20, 2});
    const Point curve[] = {{20, 10}, {20, 10}, {20, 20}};
    // The curve starts at the current position (20, 2) and takes three points, two controls and
    // the end, which becomes the new position. With both controls on column 20 the curve is a
    // straight edge down to (20, 20).
    dc->PolyBezierTo(curve, 3);
    EXPECT_EQ(dc->CurrentPosition(), (Point{20, 20}));
    // Closing adds the edge back to (2, 2), where MoveTo began the figure. The triangle then lies
    // above the diagonal: (15, 5) is inside and (5, 15) is not.
    EXPECT_TRUE(dc->CloseFigure());
    EXPECT_FALSE(dc->StrokePath()) << "the path is still open";
    EXPECT_TRUE(dc->EndPath());
    EXPECT_EQ(canvas.Colour(15, 5), kBlack) << "nothing drawn while building";
    EXPECT_TRUE(dc->FillPath());
    EXPECT_EQ(canvas.Colour(15, 5), kWhite);
    EXPECT_EQ(canvas.Colour(5, 15), kBlack);
    // Filling consumes the path, so an outline needed twice has to be built twice.
    EXPECT_FALSE(dc->FillPath()) << "a used path is gone";

    // The same outline stroked: only the edges.
    dc->BeginPath();
    dc->MoveTo(Point{22, 22});
    dc->LineTo(Point{38, 22});
    dc->LineTo(Point{38, 38});
    dc->CloseFigure();
    dc->EndPath();
    // The red pen selected before the first path is still in force. The white brush is too, but
    // stroking does not use it, so (34, 26) inside the triangle stays black.
    EXPECT_TRUE(dc->StrokePath());
    EXPECT_EQ(canvas.Colour(30, 22), kRed);
    EXPECT_EQ(canvas.Colour(34, 26), kBlack);

    // An ellipse path as the clip: the box's corners stay untouched.
    Canvas clipped(40, 40, 32);
    auto cdc = clipped.Context();
    cdc->BeginPath();
    cdc->Ellipse(Box{0, 0, 40, 40});
    cdc->EndPath();
    EXPECT_TRUE(cdc->ClipToPath());
    // The bounds are the smallest box round the clip, so they are the ellipse's full box although
    // its corners are clipped away.
    EXPECT_EQ(cdc->ClipBounds(), (Box{0, 0, 40, 40}));
    cdc->FillBox(Box{0, 0, 40, 40}, kWhite);
    cdc->SetPixel(Point{0, 0}, kWhite);
    EXPECT_EQ(clipped.Colour(20, 20), kWhite);
    EXPECT_EQ(clipped.Colour(1, 1), kBlack);
    EXPECT_EQ(clipped.Colour(0, 0), kBlack);
    EXPECT_EQ(clipped.Colour(38, 38), kBlack);
    // A box intersected with the ellipse.
    cdc->IntersectClipBox(Box{20, 0, 40, 40});
    cdc->FillBox(Box{0, 0, 40, 40}, kRed);
    EXPECT_EQ(clipped.Colour(25, 20), kRed);
    EXPECT_EQ(clipped.Colour(15, 20), kWhite);
}

TEST(DrawContext, SaveAndRestoreKeepTheWholeState) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    Canvas canvas(20, 20, 32);
    auto dc = canvas.Context();
    const Font font(DejaVu(12));
    EXPECT_FALSE(dc->RestoreState());
    // SaveState returns the number of states now saved, so the second call below gives 2.
    // RestoreState returns false when none is left.
    EXPECT_EQ(dc->SaveState(), 1);
    dc->SetPen(OnePixelPen(kRed));
    dc->SetBrush(Brush{BrushKind::kNull});
    dc->SetFillMode(FillMode::kWinding);
    dc->SetRasterOp(RasterOp::kXorPen);
    dc->SetTextColour(kRed);
    dc->SelectFont(&font);
    dc->SetOrigin(Point{3, 4});
    dc->MoveTo(Point{7, 7});
    const Box clip{1, 1, 2, 2};
    dc->SetClipBox(&clip);
    EXPECT_EQ(dc->SaveState(), 2);
    // Changed after the second save, so the two restores can be told apart: the first brings back
    // (3, 4) and the second (0, 0).
    dc->SetOrigin(Point{9, 9});
    EXPECT_TRUE(dc->RestoreState());
    EXPECT_EQ(dc->Origin(), (Point{3, 4}));
    EXPECT_TRUE(dc->RestoreState());
    EXPECT_EQ(dc->Origin(), (Point{0, 0}));
    EXPECT_EQ(dc->CurrentPosition(), (Point{0, 0}));
    EXPECT_EQ(dc->ClipBounds(), (Box{0, 0, 20, 20}));
    // The setters return the value they replace, which is how the restored state is read here.
    // What comes back are the values of a new context, such as a black pen and a solid brush.
    EXPECT_EQ(dc->SetPen(Pen{}).colour, kBlack);
    EXPECT_EQ(dc->SetBrush(Brush{}).kind, BrushKind::kSolid);
    EXPECT_EQ(dc->SetFillMode(FillMode::kAlternate), FillMode::kAlternate);
    EXPECT_EQ(dc->SetRasterOp(RasterOp::kCopyPen), RasterOp::kCopyPen);
    EXPECT_EQ(dc->SetTextColour(kBlack), kBlack);
    EXPECT_EQ(dc->SelectFont(nullptr), nullptr);
    EXPECT_FALSE(dc->RestoreState());
}

TEST(DrawContext, FarAwayCoordinatesAreHandled) {
    // Extreme values are bad data, not a reason to fail: what lies on the
    // device is drawn, nothing overflows.
    constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    Canvas canvas(20, 20, 32);
    auto dc = canvas.Context();
    // The width of this box is 2 to the power 32 minus 1, more than an int32_t can hold, so it
    // cannot be computed in that type before clipping.
    dc->FillBox(Box{kMin, kMin, kMax, kMax}, kRed);
    EXPECT_EQ(canvas.Colour(0, 0), kRed);
    EXPECT_EQ(canvas.Colour(19, 19), kRed);
    dc->SetPixel(Point{kMax, kMax}, kWhite);
    dc->SetPixel(Point{kMin, 0}, kWhite);
    dc->SetPen(Pen{PenKind::kGeometric, 3, kWhite, LineCap::kSquare, LineJoin::kMiter});
    dc->MoveTo(Point{kMin, 10});
    dc->LineTo(Point{kMax, 10});
    EXPECT_EQ(canvas.Colour(10, 10), kWhite);
    // Right and bottom are smaller than left and top here. This call and the shapes after it have
    // no pixel check: they only have to get through without overflowing.
    dc->Rectangle(Box{kMax, kMax, kMin, kMin});
    dc->Ellipse(Box{kMin, kMin, kMax, kMax});
    const Point far[] = {{kMin, kMin}, {kMax, 0}, {0, kMax}};
    dc->Polygon(far, 3);
    dc->Polyline(far, 3);
    dc->PolyBezierTo(far, 3);
    Box uncovered;
    EXPECT_TRUE(dc->Scroll(Box{kMin, kMin, kMax, kMax}, kMin, kMax, uncovered));
    // Such a distance moves all the content off the device, so the whole canvas is uncovered, and
    // the box is reported cut to its 20 x 20 pixels.
    EXPECT_EQ(uncovered, (Box{0, 0, 20, 20}));
    const Box clip{kMin, kMin, kMax, kMax};
    dc->SetClipBox(&clip);
    dc->IntersectClipBox(Box{kMin, kMin, kMax, kMax});
    dc->SetOrigin(Point{kMax, kMax});
    const Box bounds = dc->ClipBounds();
    // With this origin the right edge would be kMax + 20. It is held at kMax instead of wrapping
    // round to a negative number.
    EXPECT_EQ(bounds.right, kMax);
    dc->FillBox(Box{kMax - 5, kMax - 5, kMax, kMax}, kBlack);
    dc->MoveTo(Point{kMax - 1, kMax - 1});
    dc->TextOut("far away");
    // The text starts one short of the limit, so adding its width would overflow. The position
    // stops at kMax.
    EXPECT_EQ(dc->CurrentPosition().x, kMax);
}

TEST(DrawContext, ClipPathsReachingFarAwayStillClipOnTheDevice) {
    // Path clips whose device coordinates lie past the integer range: the
    // part on the device is drawn, as with any other clip.
    constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    // Device coordinates are path minus origin. In the first case the right edge becomes kMax +
    // 1000, and in the second the left edge becomes kMin - 1000; both are outside int32_t. The
    // third mixes the two, one on each axis. In each case the path still covers the whole 10 x 10
    // canvas.
    const struct {
        Point origin;
        Box path;
    } cases[] = {
        {Point{-1000, -1000}, Box{-2000, -2000, kMax, kMax}}, // ends right of and below the range
        {Point{1000, 1000}, Box{kMin, kMin, 1010, 1010}},     // starts left of and above it
        {Point{-1000, 1000}, Box{-2000, kMin, kMax, 1010}},
    };
    for (const auto& c : cases) {
        Canvas canvas(10, 10, 32);
        auto dc = canvas.Context();
        dc->SetOrigin(c.origin);
        dc->BeginPath();
        dc->Rectangle(c.path);
        dc->EndPath();
        ASSERT_TRUE(dc->ClipToPath());
        // The canvas in logical coordinates: device pixel (0, 0) is the origin itself.
        const Box device{c.origin.x, c.origin.y, c.origin.x + 10, c.origin.y + 10};
        EXPECT_EQ(dc->ClipBounds(), device) << c.origin.x << "," << c.origin.y;
        dc->FillBox(device, kRed);
        EXPECT_EQ(canvas.Map([&](int32_t x, int32_t y) { return canvas.Colour(x, y) == kRed; }),
                  BoxMap(10, 10, [](int32_t, int32_t) { return true; }))
            << c.origin.x << "," << c.origin.y;
    }
}

// --- Text -------------------------------------------------------------------------------------------

// The rows and columns holding ink.
struct Ink {
    // The edges start the wrong way round, so the first Add sets all four of them. They are
    // inclusive: a single pixel at (5, 7) gives left and right 5, top and bottom 7. Right stays -1
    // until something is added, which is what Any looks at.
    int32_t left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    void Add(int32_t x, int32_t y) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    bool Any() const { return right >= 0; }
};

TEST(DrawContext, TextLandsOnItsBaselineAndMovesThePosition) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    Canvas canvas(160, 80, 32);
    auto dc = canvas.Context();
    const Font font(DejaVu(20));
    const TextMetrics m = font.Metrics();
    dc->SelectFont(&font);
    dc->SetTextColour(kWhite);
    dc->MoveTo(Point{10, 40});
    dc->TextOut("Hxg");
    const int32_t width = font.TextWidth("Hxg");
    EXPECT_EQ(dc->CurrentPosition(), (Point{10 + width, 40}));

    Ink ink;
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 0; x < 160; ++x)
            if (canvas.Colour(x, y) != kBlack) ink.Add(x, y);
    ASSERT_TRUE(ink.Any());
    // The ascent reaches up from the baseline at row 40 and the descent down from it, so the two
    // metrics bound the rows that may hold ink.
    EXPECT_GE(ink.top, 40 - m.ascent) << "nothing above the ascent";
    EXPECT_LE(ink.top, 40 - 12) << "capital H reaches well above the baseline";
    EXPECT_GT(ink.bottom, 40) << "the g descends";
    EXPECT_LT(ink.bottom, 40 + m.descent + 1);
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.left, 13);
    EXPECT_LE(ink.right, 10 + width);
    bool stem = false;
    // Smoothing may leave the sides of the stem grey, so several columns are tried, six rows above
    // the baseline, and one pure white pixel is enough.
    for (int32_t x = 11; x <= 15; ++x) stem = stem || canvas.Colour(x, 40 - 6) == kWhite;
    EXPECT_TRUE(stem) << "the H's left stem";

    // The next text continues where the first ended.
    dc->TextOut("H");
    EXPECT_EQ(dc->CurrentPosition(), (Point{10 + width + font.TextWidth("H"), 40}));
    Ink second;
    for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 10 + width; x < 160; ++x)
            if (canvas.Colour(x, y) != kBlack) second.Add(x, y);
    ASSERT_TRUE(second.Any());
    EXPECT_LE(second.left, 10 + width + 3);

    // TextOutAt leaves the position; the default font draws when none is
    // selected.
    Canvas other(100, 40, 32);
    auto odc = other.Context();
    odc->SetTextColour(kRed);
    odc->TextOutAt(Point{5, 30}, "Ok");
    EXPECT_EQ(odc->CurrentPosition(), (Point{0, 0}));
    bool red = false;
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 100; ++x) red = red || other.Colour(x, y) != kBlack;
    EXPECT_TRUE(red);
}

TEST(DrawContext, UnderlineAndEscapement) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    // Underline: a row of ink below the baseline all along the text.
    FontDescription d = DejaVu(20);
    d.underline = true;
    const Font underlined(d);
    Canvas canvas(120, 40, 32);
    auto dc = canvas.Context();
    dc->SelectFont(&underlined);
    dc->SetTextColour(kWhite);
    dc->TextOutAt(Point{10, 25}, "a a");
    const int32_t width = underlined.TextWidth("a a");
    bool fullRow = false;
    for (int32_t y = 26; y < 25 + underlined.Metrics().descent + 1; ++y) {
        bool all = true;
        // The text has a space in the middle, so letters alone cannot fill a row from end to end;
        // only the underline can. Two pixels at either end are left out of the check.
        for (int32_t x = 12; x < 10 + width - 2; ++x) all = all && canvas.Colour(x, y) != kBlack;
        fullRow = fullRow || all;
    }
    EXPECT_TRUE(fullRow);

    // Escapement 900: the text runs upwards from the start point and the
    // position moves up by its width.
    d.underline = false;
    // The angle is in tenths of a degree, so 900 is a quarter turn. TextWidth still measures along
    // the baseline, which is why the run is taken from y below.
    d.escapement = 900;
    const Font turned(d);
    Canvas upright(40, 120, 32);
    auto udc = upright.Context();
    udc->SelectFont(&turned);
    udc->SetTextColour(kWhite);
    udc->MoveTo(Point{25, 110});
    udc->TextOut("HHHH");
    const int32_t run = turned.TextWidth("HHHH");
    EXPECT_EQ(udc->CurrentPosition(), (Point{25, 110 - run}));
    Ink ink;
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (upright.Colour(x, y) != kBlack) ink.Add(x, y);
    ASSERT_TRUE(ink.Any());
    // With the text turned to run upwards, what was above the baseline is now to its left, so the
    // ascent bounds the columns and not the rows.
    EXPECT_LE(ink.right, 25) << "the glyphs stand left of the turned baseline";
    EXPECT_GE(ink.left, 25 - turned.Metrics().ascent);
    EXPECT_GE(ink.top, 110 - run - 1);
    EXPECT_LE(ink.bottom, 110);
    EXPECT_GT(ink.bottom - ink.top, run - 6);
}

TEST(DrawContext, DrawsOnAnotherThreadThanTheOneThatMadeIt) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    Canvas canvas(60, 30, 32);
    auto dc = canvas.Context();
    const Font font(DejaVu(16));
    std::thread stage([&] {
        dc->SelectFont(&font);
        dc->SetTextColour(kWhite);
        dc->TextOutAt(Point{2, 20}, "Tx");
        dc->FillBox(Box{50, 0, 60, 10}, kRed);
    });
    // The pixels may be read only after the join, which also orders the thread's writes before the
    // checks.
    stage.join();
    EXPECT_EQ(canvas.Colour(55, 5), kRed);
    bool ink = false;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) ink = ink || canvas.Colour(x, y) == kWhite;
    EXPECT_TRUE(ink);
}

// --- Pixels ---------------------------------------------------------------------------------------------

TEST(DrawContext, StretchSamplesTheNearestSourcePixel) {
    // A 2 x 2 source: red, white / black, blue, stored bottom-up.
    const uint32_t kBlue = 0x000000FF;
    uint32_t rows[2][2] = {{0x00000000, kBlue}, {0x00FF0000, 0xFFFFFFFF}}; // bottom row first
    // The pointer is to the second array row because that is the top of the picture; the stride of
    // -8 steps back to the first. White carries a full transparency byte, which the copy must not
    // pass on.
    const PixelImage source{&rows[1][0], 2, 2, -8, 32};
    for (const Layout& layout : kLayouts) {
        SCOPED_TRACE(layout.name);
        Canvas canvas(8, 8, layout.bits, layout.bottomUp);
        auto dc = canvas.Context();
        // Two pixels stretched over four make each source pixel a 2 x 2 block, and column 1 and
        // row 1 before the target stay untouched.
        ASSERT_TRUE(dc->StretchPixels(source, nullptr, Box{0, 0, 2, 2}, Box{2, 2, 6, 6}));
        auto expect = [&](int32_t x, int32_t y, ColourValue colour) {
            EXPECT_EQ(canvas.Colour(x, y), colour) << x << "," << y;
        };
        expect(2, 2, kRed), expect(3, 3, kRed), expect(4, 2, kWhite), expect(5, 3, kWhite);
        expect(2, 4, kBlack), expect(3, 5, kBlack), expect(4, 4, RgbColour(0, 0, 255)),
            expect(5, 5, RgbColour(0, 0, 255));
        expect(1, 1, kBlack), expect(6, 6, kBlack);
        if (layout.bits == 32) {
            EXPECT_EQ(canvas.Raw(4, 2) >> 24, 0u) << "source transparency is ignored";
        }
    }

    // An 8-bit source through its own palette, partly: one pixel made wide.
    uint8_t indexes[4] = {1, 2, 3, 4};
    std::vector<PaletteEntry> palette(kPaletteSize);
    palette[3] = PaletteEntry{0, 255, 0, 0};
    Canvas canvas(10, 4, 24);
    auto dc = canvas.Context();
    // The source box picks column 0 of row 1, which is indexes[2] = 3, the green entry, and
    // spreads it over the whole canvas.
    ASSERT_TRUE(dc->StretchPixels(PixelImage{indexes, 2, 2, 2, 8}, palette.data(), Box{0, 1, 1, 2}, Box{0, 0, 10, 4}));
    EXPECT_EQ(canvas.Colour(0, 0), RgbColour(0, 255, 0));
    EXPECT_EQ(canvas.Colour(9, 3), RgbColour(0, 255, 0));

    // Refused: no palette for 8 bits, a source box outside the source, empty
    // boxes, a source that is not usable.
    EXPECT_FALSE(dc->StretchPixels(PixelImage{indexes, 2, 2, 2, 8}, nullptr, Box{0, 0, 2, 2}, Box{0, 0, 4, 4}));
    EXPECT_FALSE(dc->StretchPixels(source, nullptr, Box{0, 0, 3, 2}, Box{0, 0, 4, 4}));
    EXPECT_FALSE(dc->StretchPixels(source, nullptr, Box{1, 1, 1, 2}, Box{0, 0, 4, 4}));
    EXPECT_FALSE(dc->StretchPixels(source, nullptr, Box{0, 0, 2, 2}, Box{4, 4, 4, 8}));
    // The stride of 1 byte is too short for a row of two 8-bit pixels.
    EXPECT_FALSE(dc->StretchPixels(PixelImage{indexes, 2, 2, 1, 8}, palette.data(), Box{0, 0, 2, 2}, Box{0, 0, 4, 4}));
    EXPECT_FALSE(DrawContext::ForPixels(PixelImage{indexes, 2, 2, 2, 16}));
    EXPECT_FALSE(DrawContext::ForPixels(PixelImage{nullptr, 2, 2, 8, 32}));
}

TEST(DrawContext, ScrollMovesPixelsAndReportsTheUncoveredStrip) {
    // The strip left behind is on the side the content moves away from: 10 to the right uncovers
    // columns 0 to 9. A move of 200 exceeds the width of 100 and uncovers the whole box, and no
    // move uncovers nothing.
    const struct {
        int32_t dx, dy;
        Box uncovered;
    } cases[] = {
        {10, 0, Box{0, 0, 10, 50}},
        {-10, 0, Box{90, 0, 100, 50}},
        {0, 5, Box{0, 0, 100, 5}},
        {0, -5, Box{0, 45, 100, 50}},
        {0, 0, Box{}},
        {200, 0, Box{0, 0, 100, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        Canvas canvas(120, 60, 32);
        auto dc = canvas.Context();
        dc->SetPixel(Point{50, 20}, kRed);
        dc->SetPixel(Point{110, 55}, kWhite); // outside the box
        // Starts out as a value that no case expects, so a call that left it alone would be
        // noticed, even for the move by 0.
        Box uncovered{1, 1, 1, 1};
        ASSERT_TRUE(dc->Scroll(Box{0, 0, 100, 50}, c.dx, c.dy, uncovered));
        EXPECT_EQ(uncovered, c.uncovered);
        // When moved by 200 the red pixel leaves the box and there is no place to look for it.
        if (std::abs(c.dx) < 100) {
            EXPECT_EQ(canvas.Colour(50 + c.dx, 20 + c.dy), kRed);
        }
        EXPECT_EQ(canvas.Colour(110, 55), kWhite);
    }
}

// --- Window and printer page -----------------------------------------------------------------------

TEST(DrawContext, WindowContextPresentsWhatItDraws) {
    testsupport::WindowSweep sweep;
    const WindowHandle window =
        testsupport::MakeWindow(testsupport::RegisterTestClass(DefaultWindowProcedure, 0, true, 0x000000),
                                kStylePopup | kStyleVisible, Box{0, 0, 64, 48});
    testsupport::Drain();
    auto dc = DrawContext::ForWindow(window);
    ASSERT_TRUE(dc);
    EXPECT_EQ(dc->Capabilities().width, 64);
    EXPECT_EQ(dc->Capabilities().height, 48);
    EXPECT_EQ(dc->Capabilities().bitsPerPixel, 32);
    dc->FillBox(Box{4, 4, 20, 20}, kRed);
    dc->SetRasterOp(RasterOp::kXorPen);
    dc->SetPen(OnePixelPen(kWhite));
    dc->SetBrush(Brush{BrushKind::kNull});
    dc->Rectangle(Box{10, 10, 40, 40}); // over red: cyan; over black: white
    testsupport::Drain();
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(GrabWindowPixels(window, pixels, width, height));
    ASSERT_EQ(width, 64);
    auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; };
    EXPECT_EQ(at(6, 6), 0x00FF0000u);
    // White is 0xFFFFFF and red 0xFF0000, so their exclusive or is 0x00FFFF. Column 10 of row 15
    // is on the frame's left edge, where it crosses the red box of columns 4 to 19.
    EXPECT_EQ(at(10, 15), 0x0000FFFFu) << "XOR of white over red";
    EXPECT_EQ(at(39, 30), 0x00FFFFFFu) << "XOR of white over black";
    EXPECT_EQ(at(30, 30), 0u);

    EXPECT_FALSE(DrawContext::ForWindow(kNoWindow));
}

// Reads a whole file.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Count(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++n;
    return n;
}

TEST(PrintDocument, PdfPagesAreDrawnThroughContexts) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/draw-context-test.pdf";
    // A file left by an earlier run must not be mistaken for the one written now.
    std::remove(path.c_str());
    PageSetup setup;
    setup.dpi = 300;
    setup.marginLeftMm = setup.marginTopMm = setup.marginRightMm = setup.marginBottomMm = 10.0;
    auto document = PrintDocument::ToPdfFile(path, setup);
    ASSERT_TRUE(document);

    // A4 at 300 pixels per inch, 10 mm (118 pixels) of margin on each side.
    const DeviceCaps caps = document->Capabilities();
    // The default paper is 210 x 297 mm: 210 / 25.4 * 300 is about 2480 and 297 / 25.4 * 300 about
    // 3508. Ten millimetres come to 118 pixels, so two margins take 236 off either side.
    EXPECT_NEAR(caps.physicalWidth, 2480, 1);
    EXPECT_NEAR(caps.physicalHeight, 3508, 1);
    EXPECT_NEAR(caps.physicalOffsetX, 118, 1);
    EXPECT_NEAR(caps.physicalOffsetY, 118, 1);
    EXPECT_NEAR(caps.width, 2480 - 236, 2);
    EXPECT_NEAR(caps.height, 3508 - 236, 2);
    EXPECT_EQ(caps.dpiX, 300);
    EXPECT_EQ(caps.dpiY, 300);
    EXPECT_NEAR(caps.widthMm, 190, 1);

    EXPECT_EQ(document->StartPage(), nullptr) << "no document yet";
    ASSERT_TRUE(document->StartDocument("Test document"));
    EXPECT_FALSE(document->StartDocument("again"));
    for (int page = 0; page < 2; ++page) {
        // The page's context is a plain pointer which the test uses until EndPage and does not
        // delete. It is null before StartDocument and while another page is open.
        DrawContext* dc = document->StartPage();
        ASSERT_NE(dc, nullptr);
        EXPECT_EQ(document->StartPage(), nullptr) << "a page is open";
        EXPECT_EQ(dc->Capabilities().width, caps.width);
        dc->FillBox(Box{0, 0, 300, 300}, kRed);
        dc->SetPen(Pen{PenKind::kInsideFrame, 10, kBlack});
        dc->SetBrush(Brush{BrushKind::kNull});
        dc->Rectangle(Box{100, 100, 1000, 600});
        const Font font(DejaVu(80));
        dc->SelectFont(&font);
        dc->MoveTo(Point{200, 400});
        dc->TextOut("Page");
        uint32_t pixels[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
        EXPECT_TRUE(
            dc->StretchPixels(PixelImage{pixels, 2, 2, 8, 32}, nullptr, Box{0, 0, 2, 2}, Box{1200, 100, 1800, 700}));
        Box uncovered;
        EXPECT_FALSE(dc->Scroll(Box{0, 0, 10, 10}, 1, 0, uncovered)) << "pages do not scroll";
        EXPECT_TRUE(document->EndPage());
    }
    EXPECT_FALSE(document->EndPage());
    ASSERT_TRUE(document->EndDocument());
    EXPECT_FALSE(document->EndDocument());
    const std::string pdf = FileText(path);
    ASSERT_GT(pdf.size(), 100u);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    // The character after "Page" is part of each search, because the page tree is written as
    // "/Type /Pages" and would otherwise be counted as a page.
    EXPECT_EQ(Count(pdf, "/Type /Page\n") + Count(pdf, "/Type /Page\r") + Count(pdf, "/Type /Page "), 2u);
    EXPECT_EQ(pdf.find("/DCTDecode"), std::string::npos) << "pixels are kept exactly, not as JPEG";
    // The title, as UTF-16 with its byte-order mark.
    std::string title = "\xFE\xFF";
    // Each ASCII character becomes a zero byte followed by the character, so "T" is 00 54. The
    // zero is built with a count because a string literal holding it would be taken as empty.
    for (char c : std::string("Test document")) title += std::string(1, '\0') + c;
    EXPECT_NE(pdf.find(title), std::string::npos) << "the title";
    std::remove(path.c_str());
}

TEST(PrintDocument, AbortRemovesTheFileAndBadSetupsAreRefused) {
    const std::string path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/draw-context-abort.pdf";
    auto document = PrintDocument::ToPdfFile(path, PageSetup{});
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->StartDocument("aborted"));
    ASSERT_NE(document->StartPage(), nullptr);
    document->AbortDocument();
    EXPECT_EQ(FileText(path), "");
    // FileText gives an empty string for a missing file and for an empty one alike, so this second
    // check is what shows that the file is gone.
    EXPECT_FALSE(std::ifstream(path).good());
    EXPECT_FALSE(document->EndPage());
    EXPECT_FALSE(document->EndDocument());

    PageSetup landscape;
    landscape.landscape = true;
    auto turned = PrintDocument::ToPdfFile(path, landscape);
    ASSERT_TRUE(turned);
    EXPECT_GT(turned->Capabilities().width, turned->Capabilities().height);

    PageSetup bad;
    bad.dpi = 0;
    EXPECT_FALSE(PrintDocument::ToPdfFile(path, bad));
    bad = PageSetup{};
    // 150 + 60 mm is the full 210 mm of the paper's width, so nothing would be left to print on.
    bad.marginLeftMm = 150.0;
    bad.marginRightMm = 60.0;
    EXPECT_FALSE(PrintDocument::ToPdfFile(path, bad));
    bad = PageSetup{};
    bad.paperHeightMm = -1.0;
    EXPECT_FALSE(PrintDocument::ToPdfFile(path, bad));
    EXPECT_FALSE(PrintDocument::ToPdfFile("", PageSetup{}));

    // A file that cannot be written cannot start.
    auto nowhere = PrintDocument::ToPdfFile("/nonexistent-folder/x.pdf", PageSetup{});
    // The path is not tried until the document starts: making the object succeeds and
    // StartDocument reports the failure.
    ASSERT_TRUE(nowhere);
    EXPECT_FALSE(nowhere->StartDocument("x"));
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
