/*
 * Checks the artists by drawing into small in-memory surfaces and comparing the resulting pixels,
 * mostly as text with one character per pixel. MakeArtist builds an 8-bit artist over the
 * TestColors table, a test draws on it, and Picture reads the pixels back for comparison with the
 * rows that Lines joins. Sources come from Pixels, which owns raw bytes, or from RecordingPicture,
 * which draws nothing and keeps the scaling request instead. 24-bit results are compared as colour
 * bytes through Pixel24, and the last tests follow who holds an artist and when it is released.
 * Each test makes its own artists, so no drawing state passes between tests.
 */
#include "tavik/engine/MMArtist.h"

#include "tavik/engine/MMArtistAgent.h"
#include "tavik/engine/MMFont.h"
#include "tavik/engine/MMPicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tavik {
namespace {

// A colour table whose entry i is (blue i, green 2i, red 3i), except that
// entry 7 repeats entry 3's colour.
std::vector<MMColorEntry> TestColors() {
    std::vector<MMColorEntry> colors(kColorTableEntries);
    for (int32_t i = 0; i < kColorTableEntries; ++i) {
        // The casts keep the low eight bits, so higher entries wrap: entry 100 is blue 100, green
        // 200, red 300 - 256 = 44. The low indexes whose colours the tests check stay below the
        // wrap.
        colors[i] = MMColorEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(3 * i), 0};
    }
    // The duplicate tells the two ways of drawing apart. A direct pixel write keeps index 7 as 7,
    // while drawing through the context goes by colour and ends up as index 3.
    colors[7] = colors[3];
    return colors;
}

// The artist's pixels, one line per row: '.' for index 0, else the index in
// hexadecimal (indexes above 15 as '*').
std::string Picture(const MMArtist& artist) {
    // Rows are fetched through PixelAddress and not by walking the memory, so the first line of
    // text is the top row for both storage orders. Each line takes width + 1 characters, which
    // matters to a test that indexes into the text.
    const MMPixelMap& pixels = artist.PixelMap();
    std::string text;
    for (int32_t y = 0; y < pixels.height; ++y) {
        for (int32_t x = 0; x < pixels.width; ++x) {
            const uint8_t index = *pixels.PixelAddress(x, y);
            text += index == 0 ? '.' : (index < 16 ? "0123456789abcdef"[index] : '*');
        }
        text += '\n';
    }
    return text;
}

// Ends every row with a newline, the last one included, because Picture does the same and the two
// strings are compared whole.
std::string Lines(std::initializer_list<const char*> rows) {
    std::string text;
    for (const char* row : rows) text += std::string(row) + '\n';
    return text;
}

// The colour table is a local that is gone on return, so the tests rely on nothing reading through
// that pointer after Create. ASSERT macros work only in functions returning void, hence EXPECT
// here: a failed creation is recorded and the null pointer still goes back to the caller.
std::unique_ptr<MMArtist> MakeArtist(const MMShortBox& box, bool bottomUp = false) {
    const std::vector<MMColorEntry> colors = TestColors();
    std::unique_ptr<MMArtist> artist = MMArtist::Create(box, colors.data(), bottomUp);
    EXPECT_NE(artist, nullptr);
    return artist;
}

// Raw pixels for pictures and source artists.
struct Pixels {
    // The map points into the vector's storage, so bytes must be filled before the body runs and
    // must not be resized later. A copied Pixels would still point at the bytes of the one it was
    // copied from. Rows are packed, with the stride equal to the width, so values must hold width
    // * height entries.
    Pixels(int16_t width, int16_t height, std::initializer_list<uint8_t> values) : bytes(values) {
        map = MMPixelMap{width, height, bytes.data(), width, 1};
    }
    std::vector<uint8_t> bytes;
    MMPixelMap map;
};

// A picture that records the request it is asked to draw.
class RecordingPicture final : public MMPicture {
public:
    RecordingPicture(int16_t width, int16_t height) : fWidth(width), fHeight(height) {}
    bool Size(int16_t& width, int16_t& height) const override {
        width = fWidth;
        height = fHeight;
        return true;
    }
    bool IsOpaque() const override { return true; }
    // Stores a copy of the request and touches no pixels. Blit is const, which is why the list is
    // mutable; a test reads it after each call to see the step, start and destination the artist
    // worked out.
    void Blit(const MMPixelBlitRequest& request) const override { requests.push_back(request); }
    mutable std::vector<MMPixelBlitRequest> requests;

private:
    int16_t fWidth;
    int16_t fHeight;
};

// --- Creation and coordinates ---------------------------------------------------------------

TEST(MMArtist, CoordinatesAreThoseOfTheBoxWhereverTheRowsAreStored) {
    for (bool bottomUp : {false, true}) {
        SCOPED_TRACE(bottomUp ? "bottom-up" : "top-down");
        // A box away from zero, 200 x 100, so that box coordinates and pixel offsets differ: (100,
        // 50) is pixel (0, 0) and (299, 149) is pixel (199, 99). Right and bottom edges are
        // exclusive, which puts x = 300 outside.
        std::unique_ptr<MMArtist> artist = MakeArtist({100, 50, 300, 150}, bottomUp);
        EXPECT_EQ(artist->Bounds(), (MMShortBox{100, 50, 300, 150}));
        EXPECT_EQ(artist->ClipBox(), (MMShortBox{100, 50, 300, 150}));
        EXPECT_EQ(artist->Depth(), 8);

        artist->SetPixel({100, 50}, 9);
        artist->SetPixel({299, 149}, 4);
        artist->SetPixel({300, 149}, 5); // outside: nothing
        const MMPixelMap& pixels = artist->PixelMap();
        // PixelMap describes the picture from its top row. With bottom-up storage the next row
        // down lies 200 bytes earlier in memory, so the stride is negative.
        EXPECT_EQ(pixels.stride, bottomUp ? -200 : 200);
        EXPECT_EQ(*pixels.PixelAddress(0, 0), 9);
        EXPECT_EQ(*pixels.PixelAddress(199, 99), 4);

        // The first row in memory is the bottom row of a bottom-up artist.
        const MMBitmapInfo* info = nullptr;
        // Opens an access to the memory in storage order and sets info through the reference;
        // EndPixelRowInfo closes it. A negative height in the bitmap header marks top-down rows.
        const uint8_t* memory = artist->PixelRowInfo(info);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->height, bottomUp ? 100 : -100);
        // Bottom-up, the first stored row is y = 149, so the 4 set at x = 299 is at offset 199.
        // Top-down, offset 0 is the 9 set at (100, 50).
        EXPECT_EQ(memory[bottomUp ? 199 : 0], bottomUp ? 4 : 9);
        artist->EndPixelRowInfo();
    }
    // Neither box gives an artist: the first has no columns, and the second is 40000 columns wide
    // although each of its corners fits an int16_t.
    EXPECT_EQ(MMArtist::Create({0, 0, 0, 10}, nullptr, false), nullptr);
    EXPECT_EQ(MMArtist::Create({-20000, 0, 20000, 10}, nullptr, false), nullptr);
}

TEST(MMArtist, AccessBracketsCountAndHoldKeepsTheSurfaceAcquired) {
    std::unique_ptr<MMArtist> artist = MakeArtist({0, 0, 4, 4});
    EXPECT_EQ(artist->SurfaceState(), MMSurfaceState::kReleased);
    (void)artist->LockPixels();
    (void)artist->LockPixels();
    // Two locks need two unlocks. The surface stays in the pixel state after the first unlock and
    // is released when the count returns to zero.
    EXPECT_EQ(artist->SurfaceState(), MMSurfaceState::kPixels);
    artist->UnlockPixels();
    EXPECT_EQ(artist->SurfaceState(), MMSurfaceState::kPixels);
    artist->UnlockPixels();
    EXPECT_EQ(artist->SurfaceState(), MMSurfaceState::kReleased);

    // Under a hold, ReleaseDC leaves the surface in the draw context state it was last used in;
    // Unhold then lets it go.
    artist->Hold();
    EXPECT_NE(artist->GetDC(), nullptr);
    artist->ReleaseDC();
    EXPECT_EQ(artist->SurfaceState(), MMSurfaceState::kDrawContext);
    artist->Unhold();
    EXPECT_EQ(artist->SurfaceState(), MMSurfaceState::kReleased);
}

// --- Direct pixel operations ----------------------------------------------------------------------

TEST(MMArtist, BoxesAndFramesStayInsideTheClip) {
    std::unique_ptr<MMArtist> artist = MakeArtist({0, 0, 8, 6});
    // The clip leaves columns 1 to 6 and rows 1 to 4. The fill from -3 to 3 therefore shrinks to
    // columns 1 and 2 of rows 1 and 2.
    artist->PushClip({1, 1, 7, 5});
    artist->FillBox({-3, -3, 3, 3}, 2);
    // Each edge is clipped by itself. The frame of the clipped box would show a right edge in
    // column 6, but here just the left edge in column 4 and the bottom edge in row 3 remain.
    artist->FrameBox({4, 0, 9, 4}, 3); // top and right edges outside the clip
    artist->FrameBox({5, 4, 6, 5}, 4); // 1 x 1: the single pixel
    artist->SetPixel({0, 5}, 5);       // outside the clip
    EXPECT_EQ(Picture(*artist), Lines({"........",
                                       ".22.3...",
                                       ".22.3...",
                                       "....333.",
                                       ".....4..",
                                       "........"}));
    artist->PopClip();
    artist->FrameBox({0, 0, 8, 6}, 1);
    EXPECT_EQ(Picture(*artist), Lines({"11111111",
                                       "122.3..1",
                                       "122.3..1",
                                       "1...3331",
                                       "1....4.1",
                                       "11111111"}));
}

TEST(MMArtist, ClipStackAndOriginMoves) {
    std::unique_ptr<MMArtist> artist = MakeArtist({10, 10, 18, 14});
    // A pushed clip is intersected with the current one, so the right edge 30 becomes 18 and the
    // bottom edge 30 becomes 14.
    artist->PushClip({12, 10, 30, 30});
    EXPECT_EQ(artist->ClipBox(), (MMShortBox{12, 10, 18, 14}));
    artist->PushClip({0, 0, 11, 11}); // no overlap: nothing may be drawn
    EXPECT_TRUE(artist->ClipBox().IsEmpty());
    // One direct fill and one line through the context, because an empty clip has to stop both
    // ways of drawing.
    artist->FillBox({0, 0, 100, 100}, 9);
    artist->DrawLine({10, 10}, {18, 10}, 9, 1);
    EXPECT_EQ(Picture(*artist), Lines({"........", "........", "........", "........"}));
    artist->PopClip();

    // The moved origin keeps the current clip on the same pixels; the box
    // below it on the stack does not move.
    artist->SetOrigin({0, 0});
    EXPECT_EQ(artist->Origin(), (MMShortPoint{0, 0}));
    // The origin goes from (10, 10) to (0, 0), so the clip {12, 10, 18, 14} is now written {2, 0,
    // 8, 4}. The fill and the line below start at x = 0 but first show in column 2, which proves
    // that both ways of drawing follow the move.
    EXPECT_EQ(artist->ClipBox(), (MMShortBox{2, 0, 8, 4}));
    EXPECT_EQ(artist->Bounds(), (MMShortBox{0, 0, 8, 4}));
    artist->FillBox({0, 1, 3, 2}, 6);
    artist->DrawLine({0, 3}, {8, 3}, 5, 1);
    EXPECT_EQ(Picture(*artist), Lines({"........", "..6.....", "........", "..555555"}));
    artist->PopClip();
    // The saved box comes back with its old numbers although Bounds now starts at 0. Code that
    // moves the origin under a pushed clip has to move it back before the pop to get the same
    // pixels again.
    EXPECT_EQ(artist->ClipBox(), (MMShortBox{10, 10, 18, 14}));
}

TEST(MMArtist, PicturesAreDrawnClippedMappedAndTransparent) {
    const Pixels source(3, 2, {1, 0, 2, 3, 4, 5});
    const MMRawPicture transparent(source.map, false);
    const MMRawPicture opaque(source.map, true);
    std::vector<uint8_t> map(256);
    // Entry 0 stays 0 and the others move up by 6, so a mapped pixel can't be mistaken for an
    // unmapped one: source index 1 arrives as 7.
    for (int32_t i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i == 0 ? 0 : i + 6);

    std::unique_ptr<MMArtist> artist = MakeArtist({0, 0, 6, 3});
    artist->FillBox({0, 0, 6, 3}, 15);
    // Column 0 shows source column 1. In the top row that is index 0, which leaves the 15 beneath
    // it; in the second row it is 4. The opaque picture drawn next writes its index 0, the '.' in
    // the top row.
    artist->DrawPicture(transparent, {-1, 0}, nullptr); // the first column falls outside
    artist->DrawPicture(opaque, {2, 0}, nullptr);
    artist->DrawPicture(transparent, {4, 2}, map.data()); // only the top row fits
    EXPECT_EQ(Picture(*artist), Lines({"f21.2f", "45345f", "ffff7f"}));
}

TEST(MMArtist, ScaledPicturesStepAndStartAtPixelCentres) {
    std::unique_ptr<MMArtist> artist = MakeArtist({0, 0, 40, 20});
    const RecordingPicture picture(10, 5);

    // Steps are 16.16 fixed point, source size over destination size: 10 / 20 gives 0x8000. The
    // start is half a step, 0x4000, so the columns read source positions 0.25, 0.75, 1.25 and so
    // on, each source column twice. The height is not scaled, and there the start is exactly 0.
    artist->DrawPictureScaled(picture, {0, 0, 20, 5}, nullptr);
    ASSERT_EQ(picture.requests.size(), 1u);
    EXPECT_EQ(picture.requests[0].stepX, 0x8000);
    EXPECT_EQ(picture.requests[0].startX, 0x4000);
    EXPECT_EQ(picture.requests[0].stepY, kFixedOne);
    EXPECT_EQ(picture.requests[0].startY, 0);
    EXPECT_EQ(picture.requests[0].width, 20);

    // Clipped on the left: the start moves by the step per clipped column.
    artist->PushClip({4, 1, 40, 20});
    artist->DrawPictureScaled(picture, {0, 0, 20, 10}, nullptr);
    ASSERT_EQ(picture.requests.size(), 2u);
    // Four columns are clipped at half a source pixel each, so the start is 2 + 0.25. One clipped
    // row gives 0.5 + 0.25, and the destination is the first pixel inside the clip.
    EXPECT_EQ(picture.requests[1].startX, 4 * 0x8000 + 0x4000);
    EXPECT_EQ(picture.requests[1].stepY, 0x8000);
    EXPECT_EQ(picture.requests[1].startY, 0x8000 + 0x4000);
    EXPECT_EQ(picture.requests[1].destination, artist->PixelMap().PixelAddress(4, 1));
    artist->PopClip();

    // A part of the picture at its own size starts at the part's corner.
    artist->DrawPicturePart(picture, {2, 1, 6, 3}, {10, 10, 14, 12}, nullptr);
    ASSERT_EQ(picture.requests.size(), 3u);
    EXPECT_EQ(picture.requests[2].stepX, kFixedOne);
    EXPECT_EQ(picture.requests[2].startX, 2 * kFixedOne);
    EXPECT_EQ(picture.requests[2].startY, 1 * kFixedOne);
}

TEST(MMArtist, CopiesBetweenArtistsIgnoreTheSourcesOriginAndClip) {
    std::unique_ptr<MMArtist> source = MakeArtist({50, 50, 53, 52});
    source->FillBox({50, 50, 53, 52}, 3);
    source->SetPixel({51, 50}, 0);
    source->SetPixel({52, 51}, 5);
    // Set after drawing, so that the source's pixels are complete but its clip covers one pixel
    // and its coordinates have moved. The copies below still bring over the full 3 x 2 pixels: 3 0
    // 3 over 3 3 5.
    source->PushClip({50, 50, 51, 51});
    source->SetOrigin({7, 7});
    std::vector<uint8_t> map(256);
    for (int32_t i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i + 1);

    std::unique_ptr<MMArtist> artist = MakeArtist({0, 0, 8, 3});
    artist->FillBox({0, 0, 8, 3}, 9);
    // At x = -1 source column 0 is cut off. The 0 at the top is left out because the copy is
    // transparent, so the 9 stays. The second copy is not transparent and maps 0 to 1, which turns
    // the row 3 0 3 into 4 1 4.
    artist->CopyArtist(*source, {-1, 0}, true, nullptr);
    artist->CopyArtist(*source, {4, 1}, false, map.data());
    EXPECT_EQ(Picture(*artist), Lines({"93999999", "35994149", "99994469"}));
}

TEST(MMArtist, TurnedCopiesPutEachPixelWhereTheTurnTakesIt) {
    // Source area 3 x 2:  1 2 3 / 4 0 6
    std::unique_ptr<MMArtist> source = MakeArtist({0, 0, 5, 4});
    const uint8_t area[2][3] = {{1, 2, 3}, {4, 0, 6}};
    for (int16_t y = 0; y < 2; ++y) {
        for (int16_t x = 0; x < 3; ++x) source->SetPixel({static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1)}, area[y][x]);
    }
    // For a turned copy the source's clip selects what is copied, unlike CopyArtist, which ignores
    // it. Without it the empty margin around the area would be turned as well and shift the
    // result.
    source->PushClip({1, 1, 4, 3});
    struct Case {
        int16_t angle;
        std::string expected;
    };
    // Turns are counter-clockwise and the result's top-left corner goes to the given point. At 90
    // degrees source pixel (x, y) lands at (y, 2 - x), so the 3 at (2, 0) comes to (0, 0) and the
    // result is 2 wide and 3 high. Index 0 is left out, so a 15 shows there. An angle that is no
    // quarter turn draws nothing.
    const Case cases[] = {
        {0, Lines({"123f", "4f6f", "ffff", "ffff"})},
        {90, Lines({"36ff", "2fff", "14ff", "ffff"})},
        {180, Lines({"6f4f", "321f", "ffff", "ffff"})},
        {270, Lines({"41ff", "f2ff", "63ff", "ffff"})},
        {45, Lines({"ffff", "ffff", "ffff", "ffff"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        std::unique_ptr<MMArtist> artist = MakeArtist({0, 0, 4, 4});
        artist->FillBox({0, 0, 4, 4}, 15);
        artist->CopyArtistRotated(*source, {0, 0}, c.angle);
        EXPECT_EQ(Picture(*artist), c.expected);
    }
    // Placed partly outside, only the part inside is written.
    std::unique_ptr<MMArtist> artist = MakeArtist({0, 0, 4, 4});
    // The turned rows are 36, 20 and 14. Their first column falls at x = -1 and the third row
    // below the artist, which leaves the 6 and a 0 that is not drawn.
    artist->CopyArtistRotated(*source, {-1, 2}, 90);
    EXPECT_EQ(Picture(*artist), Lines({"....", "....", "6...", "...."}));
}

TEST(MMArtist, MirrorRowsReversesEveryRow) {
    // An odd width, so the middle column has no partner and stays, and bottom-up storage, where a
    // mirror must still keep each row in its place. Columns 0 and 1 go to 4 and 3.
    std::unique_ptr<MMArtist> artist = MakeArtist({0, 0, 5, 2}, true);
    artist->FillBox({0, 0, 2, 1}, 1);
    artist->SetPixel({4, 1}, 2);
    artist->MirrorRows();
    EXPECT_EQ(Picture(*artist), Lines({"...11", "2...."}));
}

// --- Drawing through the context ----------------------------------------------------------------------

// A colour index stands for its table entry's colour, which becomes the
// first entry of that colour (entry 7 repeats entry 3's colour).
TEST(MMArtist, ShapesAreDrawnInTheirColourInsideTheClip) {
    std::unique_ptr<MMArtist> artist = MakeArtist({0, 0, 8, 6});
    artist->PushClip({0, 0, 6, 6});
    artist->DrawLine({0, 0}, {8, 0}, 7, 1);
    // Right and bottom edges are not filled: corners from (1, 2) to (4, 5) give columns 1 to 3 of
    // rows 2 to 4.
    const MMShortPoint square[] = {{1, 2}, {4, 2}, {4, 5}, {1, 5}};
    artist->FillPolygon(square, 4, 2);
    // Two closed quadrilaterals in one point list, split by counts, whose sum must match the
    // number of points. The clip ends at column 6, so just column 5 of each one shows.
    const MMShortPoint outlines[] = {{5, 1}, {8, 1}, {8, 3}, {5, 3}, {5, 4}, {8, 4}, {8, 6}, {5, 6}};
    const int16_t counts[] = {4, 4};
    artist->FillPolyPolygon(outlines, counts, 2, 4);
    EXPECT_EQ(Picture(*artist), Lines({"333333..",
                                       ".....4..",
                                       ".222.4..",
                                       ".222....",
                                       ".222.4..",
                                       ".....4.."}));
    artist->PopClip();
    artist->FillEllipse({0, 0, 8, 6}, 9);
    // The exact outline of an ellipse is left to the drawing system, so the test looks at a corner
    // and at points well inside. A text row is 9 characters long with its newline, so 3 * 9 + 4 is
    // column 4 of row 3.
    const std::string picture = Picture(*artist);
    EXPECT_EQ(picture[0], '3');         // the corners stay
    EXPECT_EQ(picture[3 * 9 + 4], '9'); // the centre is filled
    EXPECT_EQ(picture[3 * 9 + 1], '9');
    EXPECT_EQ(picture[3 * 9 + 6], '9');
}

TEST(MMArtist, StretchCopyScalesBetweenArtistCoordinates) {
    std::unique_ptr<MMArtist> source = MakeArtist({10, 10, 12, 12});
    source->SetPixel({10, 10}, 1);
    source->SetPixel({11, 10}, 2);
    source->SetPixel({10, 11}, 3);
    source->SetPixel({11, 11}, 4);
    std::unique_ptr<MMArtist> artist = MakeArtist({0, 0, 5, 4});
    // Each box is in the coordinates of its own artist. The 2 x 2 source fills 4 x 4 pixels, so
    // each source pixel becomes a 2 x 2 block, and column 0 stays untouched.
    artist->StretchCopy(*source, {10, 10, 12, 12}, {1, 0, 5, 4});
    EXPECT_EQ(Picture(*artist), Lines({".1122", ".1122", ".3344", ".3344"}));
}

TEST(MMArtist, AlignedTextIsDrawnInItsBoxAndMeasuredThroughTheFont) {
    MMSystemFont font("Sans", 16, false, false, false);
    std::unique_ptr<MMArtist> artist = MakeArtist({0, 0, 120, 40});
    MMTextStyle style{&font, 0x10005, 1, 2}; // centred, the point a whole ascent above the baseline
    const MMShortPoint point{60, 8};
    const MMShortBox box = artist->AlignedTextBox("Mix", point, style);
    // The style brings its own font and the artist is left without one. TextWidth and the
    // alignment calls take no font, so SetFont must come before them.
    EXPECT_EQ(artist->Font(), nullptr);
    artist->SetFont(&font);
    const int16_t width = artist->TextWidth("Mix", 0);
    EXPECT_GT(width, 0);
    // Measuring stops at the first newline: a trailing one adds nothing, and a leading one leaves
    // no text to measure.
    EXPECT_EQ(artist->TextWidth("Mix\n", 0), width);
    EXPECT_EQ(artist->TextWidth("\nMix", 0), 0);
    EXPECT_EQ(artist->AlignX(10, 0, 2, "Mix", 3), 10 + width);
    EXPECT_EQ(artist->AlignY(30, 0, 2), 30 - font.AscentLessLeading());
    const int16_t baseline = static_cast<int16_t>(point.y + font.AscentLessLeading());
    artist->ReleaseFont();
    // Inequalities, because glyphs may reach past their advance width and the box must enclose
    // them. The vertical edges are exact: the baseline is placed with the ascent less leading, but
    // the box rises by the full ascent.
    EXPECT_LE(box.left, 60 - width / 2);
    EXPECT_GE(box.right, 60 - width / 2 + width);
    EXPECT_EQ(box.top, baseline - font.Ascent());
    EXPECT_EQ(box.bottom, baseline + font.Descent());

    artist->DrawAlignedText("Mix", point, style);
    // Glyph shapes depend on the installed font, so no picture is compared. Each inked pixel must
    // have index 5, with no blended edge colours, and lie in the measured box; the final count
    // keeps a blank result from passing.
    int32_t inked = 0;
    const MMPixelMap& pixels = artist->PixelMap();
    for (int16_t y = 0; y < 40; ++y) {
        for (int16_t x = 0; x < 120; ++x) {
            const uint8_t index = *pixels.PixelAddress(x, y);
            if (index == 0) continue;
            ++inked;
            EXPECT_EQ(index, 5);
            EXPECT_TRUE(box.Contains({x, y})) << x << ", " << y;
        }
    }
    EXPECT_GT(inked, 10);
    EXPECT_EQ(artist->Font(), nullptr);
}

// --- 24-bit artists ----------------------------------------------------------------------------------

std::vector<uint8_t> Pixel24(const MMArtist& artist, int32_t x, int32_t y) {
    // Three bytes per pixel in the order blue, green, red, so colour index 10 of the test table
    // reads 10, 20, 30.
    const uint8_t* p = artist.PixelMap().PixelAddress(x, y);
    return {p[0], p[1], p[2]};
}

TEST(MM24BitArtist, PicturesAndEightBitArtistsGoThroughTheCompanion) {
    const std::vector<MMColorEntry> colors = TestColors();
    // The third argument asks for the companion, an 8-bit artist of the same box through which
    // indexed pictures and 8-bit copies reach the 24-bit pixels. Four pixels of three bytes give
    // the stride of 12.
    std::unique_ptr<MM24BitArtist> artist = MM24BitArtist::Create({0, 0, 4, 2}, colors.data(), true, false);
    ASSERT_NE(artist, nullptr);
    EXPECT_EQ(artist->Depth(), 24);
    EXPECT_EQ(artist->PixelMap().stride, 12);
    artist->FillBox({0, 0, 4, 2}, 10);
    artist->SetPixel({0, 0}, 1); // does nothing on 24-bit pixels
    EXPECT_EQ(Pixel24(*artist, 0, 0), (std::vector<uint8_t>{10, 20, 30}));

    const Pixels source(2, 1, {0, 2});
    artist->DrawPicture(MMRawPicture(source.map, false), {0, 0}, nullptr);
    EXPECT_EQ(Pixel24(*artist, 0, 0), (std::vector<uint8_t>{10, 20, 30})); // index 0 left out
    EXPECT_EQ(Pixel24(*artist, 1, 0), (std::vector<uint8_t>{2, 4, 6}));
    artist->DrawPicture(MMRawPicture(source.map, true), {2, 1}, nullptr);
    EXPECT_EQ(Pixel24(*artist, 2, 1), (std::vector<uint8_t>{0, 0, 0})); // an opaque picture writes index 0
    EXPECT_EQ(Pixel24(*artist, 3, 1), (std::vector<uint8_t>{2, 4, 6}));

    // Clips follow to the companion.
    artist->PushClip({0, 0, 1, 2});
    EXPECT_EQ(artist->Companion()->ClipBox(), (MMShortBox{0, 0, 1, 2}));
    std::unique_ptr<MMArtist> eight = MakeArtist({0, 0, 2, 2});
    eight->FillBox({0, 0, 2, 2}, 4);
    // The source covers two columns, but the clip leaves column 0. Pixel (1, 0) therefore keeps
    // the colour the first picture gave it.
    artist->CopyArtist(*eight, {0, 0}, false, nullptr);
    EXPECT_EQ(Pixel24(*artist, 0, 1), (std::vector<uint8_t>{4, 8, 12}));
    EXPECT_EQ(Pixel24(*artist, 1, 0), (std::vector<uint8_t>{2, 4, 6})); // outside the clip
    artist->PopClip();
    EXPECT_EQ(artist->Companion()->ClipBox(), (MMShortBox{0, 0, 4, 2}));

    std::unique_ptr<MM24BitArtist> alone = MM24BitArtist::Create({0, 0, 2, 1}, colors.data(), false, false);
    ASSERT_NE(alone, nullptr);
    // Without a companion an indexed picture is not drawn. Pixel (1, 0) is the one to check, since
    // index 2 would have made it 2, 4, 6.
    alone->DrawPicture(MMRawPicture(source.map, true), {0, 0}, nullptr);
    EXPECT_EQ(Pixel24(*alone, 1, 0), (std::vector<uint8_t>{0, 0, 0}));
}

TEST(MM24BitArtist, TwentyFourBitSourcesAreCopiedDirectlyWithWhiteAsClear) {
    const std::vector<MMColorEntry> colors = TestColors();
    std::unique_ptr<MM24BitArtist> source = MM24BitArtist::Create({5, 5, 7, 6}, colors.data(), false, false);
    ASSERT_NE(source, nullptr);
    // The bytes are written directly because SetPixel has no effect on 24-bit pixels and the test
    // table contains no white: blue 255 comes with green 254.
    uint8_t* p = source->PixelMap().PixelAddress(0, 0);
    const uint8_t row[6] = {255, 255, 255, 1, 2, 3};
    std::copy(row, row + 6, p);
    std::unique_ptr<MM24BitArtist> artist = MM24BitArtist::Create({0, 0, 3, 1}, colors.data(), false, false);
    ASSERT_NE(artist, nullptr);
    artist->FillBox({0, 0, 3, 1}, 9);
    // Neither artist has a companion, so this copy needs none. The white pixel is skipped and the
    // 9, 18, 27 beneath it stays; the copy without transparency further down writes the white.
    artist->CopyArtist(*source, {1, 0}, true, nullptr);
    EXPECT_EQ(Pixel24(*artist, 1, 0), (std::vector<uint8_t>{9, 18, 27}));
    EXPECT_EQ(Pixel24(*artist, 2, 0), (std::vector<uint8_t>{1, 2, 3}));
    artist->CopyArtist(*source, {0, 0}, false, nullptr);
    EXPECT_EQ(Pixel24(*artist, 0, 0), (std::vector<uint8_t>{255, 255, 255}));
}

// --- Agents ------------------------------------------------------------------------------------------

// A further artist kind made outside the engine's own file, as the encoded
// artist is: its own Create over the base's surface.
class DerivedArtist final : public MMArtist {
public:
    // Returns null when the surface can't be made, and then no artist exists to set the flag. The
    // constructor is private, so make_unique can't reach it and the pointer is wrapped by hand.
    // The flag must outlive the artist, whose destructor writes to it.
    static std::unique_ptr<DerivedArtist> Create(const MMShortBox& box, bool* destroyed) {
        SurfaceHolder surface = CreateSurface(box, nullptr, true, 8);
        if (surface == nullptr) return nullptr;
        return std::unique_ptr<DerivedArtist>(new DerivedArtist(std::move(surface), box, destroyed));
    }
    ~DerivedArtist() override { *fDestroyed = true; }

private:
    DerivedArtist(SurfaceHolder surface, const MMShortBox& box, bool* destroyed)
        : MMArtist(std::move(surface), box, nullptr), fDestroyed(destroyed) {}
    bool* fDestroyed;
};

TEST(ArtistAgent, HoldsFurtherArtistKindsAndReleasesThemOnce) {
    bool destroyed = false;
    {
        ArtistAgent agent;
        // The agent takes ownership and hands back a plain pointer that is valid as long as the
        // agent holds the artist. The inner scope ends the agent's life before the flag is
        // checked.
        MMArtist* artist = agent.SetArtist(DerivedArtist::Create({0, 0, 3, 3}, &destroyed));
        ASSERT_NE(artist, nullptr);
        artist->FillBox({0, 0, 3, 3}, 4);
        EXPECT_EQ(Picture(*artist), Lines({"444", "444", "444"}));
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

TEST(ArtistAgent, AgentsReleaseWhatTheyHoldOnce) {
    const std::vector<MMColorEntry> colors = TestColors();
    ArtistAgent agent;
    agent.Release(); // empty: nothing
    ASSERT_NE(agent.Create({0, 0, 4, 4}, colors.data(), false), nullptr);
    agent.Release();
    EXPECT_EQ(agent.Artist(), nullptr);
    // A released agent can be used again; this second artist is left for the agent's destructor.
    EXPECT_NE(agent.Create({0, 0, 4, 4}, colors.data(), false), nullptr);

    Artist24Agent agent24;
    EXPECT_NE(agent24.Create({0, 0, 4, 4}, colors.data(), true, false), nullptr);
    EXPECT_NE(agent24.Artist()->Companion(), nullptr);
    agent24.Release();
    EXPECT_EQ(agent24.Artist(), nullptr);
}

TEST(ArtistAgent, BitmapAgentDescribesABoxOfAnArtist) {
    std::unique_ptr<MMArtist> artist = MakeArtist({10, 20, 30, 40}, true);
    BitmapAgent agent;
    // The box is cut to the artist's bounds: {25, 35, 50, 50} becomes {25, 35, 30, 40}, which is 5
    // x 5 starting at pixel (15, 15). The result is a view of the artist's own memory with its
    // negative stride, so it is valid only while the artist lives.
    const MMPixelMap part = agent.FromArtistBox(*artist, {25, 35, 50, 50});
    EXPECT_EQ(agent.Artist(), artist.get());
    EXPECT_EQ(part.width, 5);
    EXPECT_EQ(part.height, 5);
    EXPECT_EQ(part.stride, artist->PixelMap().stride);
    EXPECT_EQ(part.topRow, artist->PixelMap().PixelAddress(15, 15));

    agent.Release();
    EXPECT_EQ(agent.Bitmap().topRow, nullptr);
    EXPECT_EQ(part.topRow, artist->PixelMap().PixelAddress(15, 15)); // the copy handed out stays

    // This box doesn't meet the artist's bounds, so the agent gives an empty map and remembers no
    // artist.
    const MMPixelMap none = agent.FromArtistBox(*artist, {0, 0, 10, 10});
    EXPECT_EQ(none.topRow, nullptr);
    EXPECT_EQ(agent.Artist(), nullptr);
}

} // namespace
} // namespace tavik
