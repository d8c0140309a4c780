/*
 * Draws small CGM pictures built in memory through CGMDrawer and compares the resulting palette
 * indices pixel by pixel. Colors() supplies the palette, and Rows() turns a pixel map into text
 * that is matched against the picture spelled out by Lines(), so a failure prints as two readable
 * grids. Most cases go through DrawInto(), which draws into an artist prefilled with navy; navy
 * left in the result therefore means "not touched". The fixture at the end repeats the idea on a
 * drawing context over a plain byte buffer, where edges are not smoothed.
 */
#include "tavik/clipart/CGMDrawer.h"

#include "tavik/clipart/EncodedArtist.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/tests/CgmBytes.h"

#include "platform/DrawContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavik {
namespace {

using taviktest::Bytes;
using taviktest::Cgm;
using taviktest::Shorts;

// Entry 0 magenta (the "not drawn" colour), 5 navy (the background), 11
// green (what entry 0's colour is drawn as), 20 red, 21 blue, 22 black, 23
// white, 24 the mean of two red and two navy samples; the rest grey.
std::vector<MMColorEntry> Colors() {
    std::vector<MMColorEntry> colors(kColorTableEntries, MMColorEntry{128, 128, 128, 0});
    // The entry is initialised blue first, so the arguments are swapped here and callers can write
    // red, green, blue.
    auto set = [&](int i, uint8_t r, uint8_t g, uint8_t b) { colors[i] = MMColorEntry{b, g, r, 0}; };
    set(0, 255, 0, 255);
    set(5, 0, 0, 128);
    set(11, 10, 200, 10);
    set(20, 255, 0, 0);
    set(21, 0, 0, 255);
    set(22, 0, 0, 0);
    set(23, 255, 255, 255);
    set(24, 127, 0, 64);
    return colors;
}

// Gives a palette index its letter for the text grids. 1, 2 and 3 keep their digits because in an
// encoded target they stand for quarters of coverage. Entry 23 has no letter, so a pixel drawn
// with the white entry shows as '?' and fails the comparison, like any other unexpected index.
char Letter(uint8_t index) {
    switch (index) {
    case 0: return '.';
    case 1: return '1';
    case 2: return '2';
    case 3: return '3';
    case 5: return 'n';
    case 11: return 'g';
    case 20: return 'R';
    case 21: return 'B';
    case 22: return 'K';
    case 24: return 'h';
    default: return '?';
    }
}

// Row 0 comes first, so the text reads top to bottom like the picture. Each row ends in a newline,
// as in Lines(); a wrong height or width therefore fails the comparison too.
std::string Rows(const MMPixelMap& pixels) {
    std::string text;
    for (int32_t y = 0; y < pixels.height; ++y) {
        for (int32_t x = 0; x < pixels.width; ++x) text += Letter(*pixels.PixelAddress(x, y));
        text += '\n';
    }
    return text;
}

// Builds the expected text in the format of Rows(). It takes C strings, so a caller holding
// std::string rows passes c_str() and must keep those strings alive for the call.
std::string Lines(std::initializer_list<const char*> rows) {
    std::string text;
    for (const char* row : rows) text += std::string(row) + '\n';
    return text;
}

// A picture with the extent 0..100 on both axes: the left half red, the top
// right quarter blue, the bottom right quarter left out.
Bytes Quadrants() {
    // Colour selection mode 1 (element 2, 2) means direct colours, which is why the fills are
    // given as RGB and not as indices. Elements of class 2 describe the picture and must come
    // before the body begins at (0, 4). Small y values end up in the top rows when drawn upright.
    // Leaving one quarter empty makes the eight flips and turns of the picture distinguishable.
    return Cgm()
        .E(0, 1).E(0, 3).E(2, 2, Shorts({1})).E(2, 6, Shorts({0, 0, 100, 100})).E(0, 4)
        .InteriorStyle(1).FillColour(255, 0, 0).Polygon({0, 0, 50, 0, 50, 100, 0, 100})
        .FillColour(0, 0, 255).Polygon({50, 0, 100, 0, 100, 50, 50, 50})
        .Close();
}

// The start of a picture whose extent is 0..100: an empty polygon that
// counts for the bounds and draws nothing; then solid fills.
Cgm Framed() {
    // No extent element is written, so the bounds come from the polygon. Its three corners already
    // span 0 to 100 on both axes. Without it a test's own shape would set the bounds and be scaled
    // to fill the box.
    Cgm cgm;
    cgm.E(0, 1).E(0, 3).E(2, 2, Shorts({1})).E(0, 4).InteriorStyle(4).Polygon({0, 0, 100, 0, 100, 100});
    cgm.InteriorStyle(1);
    return cgm;
}

// Makes an artist with its origin at 0, 0 and fills it with one index. The result is null if
// creation fails.
std::unique_ptr<MMArtist> Artist(int16_t width, int16_t height, uint8_t fill = 5) {
    const std::vector<MMColorEntry> colors = Colors();
    std::unique_ptr<MMArtist> artist = MMArtist::Create(MMShortBox{0, 0, width, height}, colors.data(), false);
    if (artist != nullptr) artist->FillBox(MMShortBox{0, 0, width, height}, fill);
    return artist;
}

// Draws with a fresh drawer and returns the result of Draw(). The clip box spans the whole 16-bit
// range, so only the target's own bounds and clip limit what is written.
bool DrawInto(MMArtist& artist, const Bytes& bytes, plat::Box box, bool hflip = false, bool upright = true,
              int16_t angle = 0, bool stretch = false, bool encoded = false, bool whiteOut = false) {
    CGMDrawer drawer(&artist);
    drawer.SetStretch(stretch);
    return drawer.Draw(bytes.data(), bytes.size(), box, MMShortBox{-32768, -32768, 32767, 32767}, hflip, upright, angle,
                       encoded, whiteOut);
}

TEST(CGMDrawer, FitsKeepingTheAspectOrStretches) {
    const Bytes bytes = Quadrants();
    auto fitted = Artist(16, 8);
    ASSERT_TRUE(DrawInto(*fitted, bytes, plat::Box{0, 0, 16, 8}));
    // The square picture is limited by the height: 8 rows give 8 columns, and the 8 left over are
    // split into 4 navy columns on each side. Stretched, each half of the picture takes 8 of the
    // 16 columns.
    EXPECT_EQ(Rows(fitted->PixelMap()), Lines({"nnnnRRRRBBBBnnnn", "nnnnRRRRBBBBnnnn", "nnnnRRRRBBBBnnnn",
                                               "nnnnRRRRBBBBnnnn", "nnnnRRRRnnnnnnnn", "nnnnRRRRnnnnnnnn",
                                               "nnnnRRRRnnnnnnnn", "nnnnRRRRnnnnnnnn"}));
    auto stretched = Artist(16, 8);
    ASSERT_TRUE(DrawInto(*stretched, bytes, plat::Box{0, 0, 16, 8}, false, true, 0, true));
    EXPECT_EQ(Rows(stretched->PixelMap()), Lines({"RRRRRRRRBBBBBBBB", "RRRRRRRRBBBBBBBB", "RRRRRRRRBBBBBBBB",
                                                  "RRRRRRRRBBBBBBBB", "RRRRRRRRnnnnnnnn", "RRRRRRRRnnnnnnnn",
                                                  "RRRRRRRRnnnnnnnn", "RRRRRRRRnnnnnnnn"}));
}

TEST(CGMDrawer, FlipsAndTurnsAboutTheCentre) {
    const Bytes bytes = Quadrants();
    // Each case gives one row for the upper half and one for the lower, since all edges fall on
    // the middle of the 8 by 8 box. A turn of 90 is counterclockwise: the blue quarter moves from
    // top right to top left. A turn of 180 gives the same picture as both flips together.
    const struct {
        const char* name;
        bool hflip;
        bool upright;
        int16_t angle;
        const char* top;    // rows 0-3
        const char* bottom; // rows 4-7
    } cases[] = {
        {"as drawn", false, true, 0, "RRRRBBBB", "RRRRnnnn"},
        {"mirrored", true, true, 0, "BBBBRRRR", "nnnnRRRR"},
        {"upside down", false, false, 0, "RRRRnnnn", "RRRRBBBB"},
        {"both flips", true, false, 0, "nnnnRRRR", "BBBBRRRR"},
        {"turned 90", false, true, 90, "BBBBnnnn", "RRRRRRRR"},
        {"turned 180", false, true, 180, "nnnnRRRR", "BBBBRRRR"},
        {"turned 270", false, true, 270, "RRRRRRRR", "nnnnBBBB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto artist = Artist(8, 8);
        ASSERT_TRUE(DrawInto(*artist, bytes, plat::Box{0, 0, 8, 8}, c.hflip, c.upright, c.angle));
        EXPECT_EQ(Rows(artist->PixelMap()), Lines({c.top, c.top, c.top, c.top, c.bottom, c.bottom, c.bottom,
                                                   c.bottom}));
    }
}

TEST(CGMDrawer, AnyOtherAngleTurnsByTheGeneralRotation) {
    // A bar across the middle turned by 45 degrees runs corner to corner.
    const Bytes bytes =
        Framed().FillColour(255, 0, 0).Polygon({0, 45, 100, 45, 100, 55, 0, 55}).Close();
    auto artist = Artist(16, 16);
    ASSERT_TRUE(DrawInto(*artist, bytes, plat::Box{0, 0, 16, 16}, false, true, 45));
    const MMPixelMap& p = artist->PixelMap();
    // The bar is 1.6 pixels thick, enough to cover all four samples of a pixel on the diagonal, so
    // plain red is expected and no mixed colour. Unturned it would cover row 8 and with it (1, 8).
    EXPECT_EQ(*p.PixelAddress(8, 8), 20);
    EXPECT_EQ(*p.PixelAddress(5, 5), 20);  // on the diagonal
    EXPECT_EQ(*p.PixelAddress(1, 8), 5);   // where the unturned bar was
    EXPECT_EQ(*p.PixelAddress(8, 14), 5);
}

TEST(CGMDrawer, EdgesOfAnEncodedTargetGetTheirCoverage) {
    // One pixel is 10 units wide, so each of its 2 by 2 samples covers 5 by 5 units. The first
    // polygon ends at x = 55 and covers two samples of column 5, giving index 2; the small square
    // covers one sample, giving 1, and the L shape three, giving 3. Full coverage gives the colour
    // itself, 20, and not 4.
    const Bytes bytes = Framed()
                            .FillColour(255, 0, 0)
                            .Polygon({0, 0, 55, 0, 55, 50, 0, 50})                 // half of column 5
                            .Polygon({50, 70, 55, 70, 55, 75, 50, 75})             // a quarter of (5, 7)
                            .Polygon({50, 80, 60, 80, 60, 90, 55, 90, 55, 85, 50, 85}) // three quarters of (5, 8)
                            .Close();
    const std::vector<MMColorEntry> colors = Colors();
    auto encoded = EncodedArtist::Create(MMShortBox{0, 0, 10, 10}, colors.data(), false);
    ASSERT_NE(encoded, nullptr);
    // Starts from index 0, not navy, so that the coverage values 1 to 3 stand out against an empty
    // target.
    encoded->FillBox(MMShortBox{0, 0, 10, 10}, 0);
    ASSERT_TRUE(DrawInto(*encoded, bytes, plat::Box{0, 0, 10, 10}, false, true, 0, false, true));
    EXPECT_EQ(Rows(encoded->PixelMap()),
              Lines({"RRRRR2....", "RRRRR2....", "RRRRR2....", "RRRRR2....", "RRRRR2....", "..........",
                     "..........", ".....1....", ".....3....", ".........."}));
}

TEST(CGMDrawer, EdgesOfAnOrdinaryArtistAverageWithWhatIsThere) {
    const Bytes bytes = Framed().FillColour(255, 0, 0).Polygon({0, 0, 55, 0, 55, 50, 0, 50}).Close();
    auto artist = Artist(10, 10);
    ASSERT_TRUE(DrawInto(*artist, bytes, plat::Box{0, 0, 10, 10}));
    // Column 5 has two red and two navy samples. Their mean is 255 * 2 / 4 = 127 red and 128 * 2 /
    // 4 = 64 blue, which is entry 24, shown as 'h'.
    const std::string half = "RRRRRhnnnn";
    const std::string none = "nnnnnnnnnn";
    EXPECT_EQ(Rows(artist->PixelMap()), Lines({half.c_str(), half.c_str(), half.c_str(), half.c_str(), half.c_str(),
                                               none.c_str(), none.c_str(), none.c_str(), none.c_str(),
                                               none.c_str()}));
}

TEST(CGMDrawer, KeyColourWhiteAndWhiteOut) {
    // Index 0 has two roles here. Magenta matches entry 0 exactly but must stay visible, so it
    // moves to 11, while white is written as 0 although entry 23 holds white. The target starts at
    // 5, so a 0 shows that the pixel was really written.
    const struct {
        const char* name;
        uint8_t r, g, b;
        bool whiteOut;
        uint8_t expected;
    } cases[] = {
        {"entry 0's colour is drawn as entry 11's", 255, 0, 255, false, 11},
        {"pure white leaves index 0", 255, 255, 255, false, 0},
        {"white-out fills a red polygon white", 255, 0, 0, true, 0},
        {"white-out keeps a black polygon black", 0, 0, 0, true, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = Framed().FillColour(c.r, c.g, c.b).Polygon({0, 0, 100, 0, 100, 100, 0, 100}).Close();
        auto artist = Artist(4, 4);
        ASSERT_TRUE(DrawInto(*artist, bytes, plat::Box{0, 0, 4, 4}, false, true, 0, false, false, c.whiteOut));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) EXPECT_EQ(*artist->PixelMap().PixelAddress(x, y), c.expected);
        }
    }
}

TEST(CGMDrawer, OnlyTheArtistsVisiblePartIsWritten) {
    const Bytes bytes = Quadrants();
    // The box hangs off the artist's left side: only its right half shows.
    auto artist = Artist(10, 10);
    ASSERT_TRUE(DrawInto(*artist, bytes, plat::Box{-5, 0, 5, 10}));
    // The box is 10 wide and starts at -5, so the picture's middle lies at column 0. The red half
    // falls outside and blue fills columns 0 to 4.
    const char* top = "BBBBBnnnnn";
    const char* bottom = "nnnnnnnnnn";
    EXPECT_EQ(Rows(artist->PixelMap()), Lines({top, top, top, top, top, bottom, bottom, bottom, bottom, bottom}));

    // The artist's clip box holds the drawing.
    auto clipped = Artist(8, 8);
    // The clip ends before row 2, so only rows 0 and 1 may change.
    clipped->PushClip(MMShortBox{0, 0, 8, 2});
    ASSERT_TRUE(DrawInto(*clipped, bytes, plat::Box{0, 0, 8, 8}));
    clipped->PopClip();
    EXPECT_EQ(Rows(clipped->PixelMap()), Lines({"RRRRBBBB", "RRRRBBBB", "nnnnnnnn", "nnnnnnnn", "nnnnnnnn",
                                                "nnnnnnnn", "nnnnnnnn", "nnnnnnnn"}));
}

TEST(CGMDrawer, RefusesEmptyBoxesBadDataAndInvisibleBoxes) {
    const Bytes good = Quadrants();
    const Bytes bad = Cgm().Open().E(4, 12, Shorts({1, 1, 1})).Close();
    auto artist = Artist(8, 8);
    CGMDrawer a(artist.get());
    // The first three calls each break one argument: a box without width, a clip box without
    // height, and null data with a nonzero size.
    EXPECT_FALSE(a.Draw(good.data(), good.size(), plat::Box{0, 0, 0, 8}, MMShortBox{0, 0, 8, 8}, false, true, 0,
                        false, false));
    CGMDrawer b(artist.get());
    EXPECT_FALSE(b.Draw(good.data(), good.size(), plat::Box{0, 0, 8, 8}, MMShortBox{0, 0, 8, 0}, false, true, 0,
                        false, false));
    CGMDrawer c(artist.get());
    EXPECT_FALSE(c.Draw(nullptr, 10, plat::Box{0, 0, 8, 8}, MMShortBox{0, 0, 8, 8}, false, true, 0, false, false));
    EXPECT_FALSE(DrawInto(*artist, bad, plat::Box{0, 0, 8, 8}));
    // The box lies wholly outside the 8 by 8 artist, so good data is refused as well.
    EXPECT_FALSE(DrawInto(*artist, good, plat::Box{20, 20, 28, 28}));
    // Cut short: the parser's pre-pass refuses it before anything is drawn.
    EXPECT_FALSE(DrawInto(*artist, Bytes(good.begin(), good.end() - 2), plat::Box{0, 0, 8, 8}));
    // All the refusals above share one artist, so this single check shows that none of them left a
    // mark.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) ASSERT_EQ(*artist->PixelMap().PixelAddress(x, y), 5);
    }
}

TEST(CGMDrawer, WithoutRoomForTheDoubledPictureDrawsDirectly) {
    // Twice 16400 columns pass the 16-bit range of a temporary artist.
    auto artist = Artist(16400, 4);
    ASSERT_NE(artist, nullptr);
    // 16400 fits in 16 bits, but 2 * 16400 = 32800 passes 32767. The draw must still succeed.
    // Stretching matters: fitted to 4 rows, the picture would be only 4 columns wide and miss the
    // columns checked below.
    ASSERT_TRUE(DrawInto(*artist, Quadrants(), plat::Box{0, 0, 16400, 4}, false, true, 0, true));
    const MMPixelMap& p = artist->PixelMap();
    EXPECT_EQ(*p.PixelAddress(100, 1), 20);
    EXPECT_EQ(*p.PixelAddress(16000, 0), 21);
    EXPECT_EQ(*p.PixelAddress(16000, 3), 5);
}

// Drawing through a drawing context: no smoothing, the clip box flattens.
class CGMDrawerContext : public ::testing::Test {
protected:
    // Also called by hand from a test that draws more than once; each call restores the navy
    // background and makes a new context.
    void SetUp() override {
        fPixels.assign(100, 5);
        const std::vector<MMColorEntry> colors = Colors();
        fContext = plat::DrawContext::ForPixels(plat::PixelImage{fPixels.data(), 10, 10, 10, 8}, colors.data());
        ASSERT_NE(fContext, nullptr);
    }
    std::string Text() const {
        // The map wants a writable pointer, but Rows() only reads through it.
        return Rows(MMPixelMap{10, 10, const_cast<uint8_t*>(fPixels.data()), 10, 1});
    }
    // The context draws straight into this buffer, so it must not be resized while fContext
    // exists. It is declared first and so outlives the context on destruction.
    std::vector<uint8_t> fPixels;
    std::unique_ptr<plat::DrawContext> fContext;
};

TEST_F(CGMDrawerContext, APolygonOutsideTheClipIsDroppedAndOneAcrossItFlattened) {
    const Bytes bytes = Framed()
                            .FillColour(255, 0, 0).Polygon({30, 0, 80, 0, 80, 100, 30, 100})
                            .FillColour(0, 0, 255).Polygon({60, 0, 100, 0, 100, 50, 60, 50})
                            .Close();
    CGMDrawer drawer(fContext.get());
    ASSERT_TRUE(drawer.Draw(bytes.data(), bytes.size(), plat::Box{0, 0, 10, 10}, MMShortBox{0, 0, 5, 10}, false, true,
                            0, false, false));
    // The red polygon covers columns 3 to 7 and is cut at the clip edge, 5, leaving columns 3 and
    // 4. The blue one starts at column 6, beyond the clip, and leaves nothing.
    const char* row = "nnnRRnnnnn";
    EXPECT_EQ(Text(), Lines({row, row, row, row, row, row, row, row, row, row}));
}

TEST_F(CGMDrawerContext, ABoxBeyondTheShortRangeIsMappedIn32Bits) {
    const Bytes bytes = Quadrants();
    CGMDrawer drawer(fContext.get());
    // Stretching is what produces the large coordinates. Fitted to the height, the picture would
    // be 10 pixels wide around the centre and give the same pixels without leaving the short
    // range.
    drawer.SetStretch(true);
    ASSERT_TRUE(drawer.Draw(bytes.data(), bytes.size(), plat::Box{-50000, 0, 50010, 10}, MMShortBox{0, 0, 10, 10},
                            false, true, 0, false, false));
    // The middle of the box is (-50000 + 50010) / 2 = 5, so red meets blue at column 5.
    const char* top = "RRRRRBBBBB";
    const char* bottom = "RRRRRnnnnn";
    EXPECT_EQ(Text(), Lines({top, top, top, top, top, bottom, bottom, bottom, bottom, bottom}));
}

TEST_F(CGMDrawerContext, NarrowLinesAreOnePixel) {
    for (int32_t width : {0, 3}) { // 0: a one-pixel pen; 3: 0.03 pixels
        SCOPED_TRACE(width);
        // Clears the line of the previous pass, which would otherwise hide a pass that draws
        // nothing.
        SetUp();
        Cgm cgm;
        // Framed() does not fit here: the line width mode (2, 3) has to precede the picture body.
        // Mode 0 makes widths absolute, in picture units.
        cgm.E(0, 1).E(0, 3).E(2, 2, Shorts({1})).E(2, 3, Shorts({0})).E(0, 4);
        // The empty triangle sets the bounds to 1000 by 1000, as the horizontal line alone has no
        // height. At 100 units a pixel, y = 500 falls on row 5.
        cgm.InteriorStyle(4).Polygon({0, 0, 1000, 0, 1000, 1000}).LineColour(255, 0, 0);
        cgm.E(5, 3, Shorts({width})).Polyline({0, 500, 1000, 500}).Close();
        CGMDrawer drawer(fContext.get());
        ASSERT_TRUE(drawer.Draw(cgm.Data().data(), cgm.Data().size(), plat::Box{0, 0, 10, 10},
                                MMShortBox{0, 0, 10, 10}, false, true, 0, false, false));
        const char* n = "nnnnnnnnnn";
        EXPECT_EQ(Text(), Lines({n, n, n, n, n, "RRRRRRRRRR", n, n, n, n}));
    }
}

} // namespace
} // namespace tavik
