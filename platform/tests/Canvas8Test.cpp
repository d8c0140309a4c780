/*
 * Tests the 8-bit canvas from its placing to the screen. The first two tests need no window: they
 * check the centring arithmetic, then palette conversion and clipping by reading pixels back from
 * the canvas. The last one shows a picture in a child window and grabs the parent's pixels.
 * Expected colours come from Rgb, which repeats the formula of TestPalette, so the two must change
 * together.
 */
#include "platform/Canvas8.h"

#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace plat;

// Entry i is blue i, green 2i, red 3i.
std::vector<PaletteEntry> TestPalette() {
    std::vector<PaletteEntry> palette(kPaletteSize);
    for (int32_t i = 0; i < kPaletteSize; ++i) {
        palette[i] = PaletteEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(2 * i), static_cast<uint8_t>(3 * i), 0};
    }
    return palette;
}

// The colour of palette entry `index` as 0xRRGGBB, each part wrapped to 8 bits as in the palette:
// entry 100 has red 300 - 256 = 44, green 200 and blue 100, giving 0x2CC864.
constexpr uint32_t Rgb(uint32_t index) {
    return ((3 * index & 0xFF) << 16) | ((2 * index & 0xFF) << 8) | (index & 0xFF);
}

TEST(Canvas8, CentredBoxes) {
    // Without a size the canvas is 640 x 480: (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144.
    // Boxes hold left, top, right and bottom.
    EXPECT_EQ(CentredCanvasBox(Box{0, 0, 1024, 768}), (Box{192, 144, 832, 624}));
    EXPECT_EQ(CentredCanvasBox(Box{0, 0, 640, 480}), (Box{0, 0, 640, 480}));
    EXPECT_EQ(CentredCanvasBox(Box{0, 0, 1366, 768}, 640, 480), (Box{363, 144, 1003, 624}));
}

TEST(Canvas8, ShownPixelsAreConvertedThroughThePaletteAndClipped) {
    const std::vector<PaletteEntry> palette = TestPalette();
    Canvas8 canvas(kNoWindow, 8, 6);
    canvas.SetPalette(palette.data());
    EXPECT_EQ(canvas.Pixel(0, 0), 0u);

    // A 4 x 3 picture stored bottom-up: row 0 (the top) is 1 2 3 4.
    const uint8_t stored[3][4] = {{9, 10, 11, 12}, {5, 6, 7, 8}, {1, 2, 3, 4}};
    // The top row is the last one in memory, so the pitch of -4 steps back through the array to
    // reach the rows below it.
    const uint8_t* top = &stored[2][0];
    EXPECT_TRUE(canvas.Show(top, 4, 3, -4, Box{0, 0, 4, 3}, Point{0, 0}));
    EXPECT_EQ(canvas.Pixel(0, 0), Rgb(1));
    EXPECT_EQ(canvas.Pixel(3, 2), Rgb(12));

    // The part outside the source and the part outside the canvas are left
    // out: box (2, 1)-(9, 9) at (6, 4) shows source (2, 1)-(4, 3) at (6, 4).
    EXPECT_TRUE(canvas.Show(top, 4, 3, -4, Box{2, 1, 9, 9}, Point{6, 4}));
    // Source (2, 1) is the third pixel of 5 6 7 8, hence 7; source (3, 2) is 12 and lands in the
    // canvas's last pixel, (7, 5).
    EXPECT_EQ(canvas.Pixel(6, 4), Rgb(7));
    EXPECT_EQ(canvas.Pixel(7, 5), Rgb(12));
    EXPECT_EQ(canvas.Pixel(5, 4), 0u);
    // Nothing is left after clipping: x = 8 is just past the canvas, and in the next call just
    // past the 4-pixel-wide source.
    EXPECT_FALSE(canvas.Show(top, 4, 3, -4, Box{0, 0, 4, 3}, Point{8, 0}));
    EXPECT_FALSE(canvas.Show(top, 4, 3, -4, Box{4, 0, 8, 3}, Point{0, 0}));
    EXPECT_EQ(canvas.Pixel(8, 0), 0u);

    // Colours given with the pixels take the place of the palette.
    std::vector<PaletteEntry> white(kPaletteSize, PaletteEntry{255, 255, 255, 0});
    EXPECT_TRUE(canvas.Show(top, 4, 3, -4, Box{0, 0, 1, 1}, Point{0, 0}, white.data()));
    EXPECT_EQ(canvas.Pixel(0, 0), 0xFFFFFFu);
}

// The canvas window sits centred on a black window; what the canvas shows is
// what reaches the screen, in true colour.
TEST(Canvas8, CanvasWindowShowsTheConvertedPixelsCentredOnBlack) {
    testsupport::WindowSweep sweep;
    const WindowHandle main = testsupport::MakeWindow(
        testsupport::RegisterTestClass(DefaultWindowProcedure, 0, true, 0x000000), kStylePopup | kStyleVisible,
        Box{0, 0, 100, 80});
    const Box canvasBox = CentredCanvasBox(ClientBox(main), 40, 20);
    ASSERT_EQ(canvasBox, (Box{30, 30, 70, 50}));
    const WindowHandle window = testsupport::MakeWindow(
        testsupport::RegisterTestClass(DefaultWindowProcedure, 0, true, 0x000000), kStyleChild | kStyleVisible,
        canvasBox, main);
    testsupport::Drain();

    const std::vector<PaletteEntry> palette = TestPalette();
    Canvas8 canvas(window, 40, 20);
    canvas.SetPalette(palette.data());
    std::vector<uint8_t> pixels(40 * 20, 20);
    // One differing pixel in the top left corner reveals a picture that is shifted or upside down.
    pixels[0] = 60;
    ASSERT_TRUE(canvas.Show(pixels.data(), 40, 20, 40, Box{0, 0, 40, 20}, Point{0, 0}));
    testsupport::Drain();

    std::vector<uint32_t> shown;
    int32_t width = 0;
    int32_t height = 0;
    // Grabbed from the parent, so the child's position is tested along with its colours.
    ASSERT_TRUE(GrabWindowPixels(main, shown, width, height));
    ASSERT_EQ(width, 100);
    // The mask drops the top byte, which is no part of the colour.
    auto at = [&](int32_t x, int32_t y) { return shown[static_cast<size_t>(y) * width + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(30, 30), Rgb(60));
    EXPECT_EQ(at(31, 30), Rgb(20));
    // Right and bottom edges are exclusive: (69, 49) is the canvas's last pixel, while x = 29 and
    // x = 70 already show the black parent.
    EXPECT_EQ(at(69, 49), Rgb(20));
    EXPECT_EQ(at(29, 30), 0u);
    EXPECT_EQ(at(70, 49), 0u);
    EXPECT_EQ(at(5, 5), 0u);
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
