// Edition Tavik's texts of project kind 18 drawn as glyph outlines: filled
// letters in the run's colour, at the size the screen laid them out at
// (not fitted to the line widths it measured), placed by the line list and the run's
// justification, scaling exactly with the page; through an artist as well
// as straight into a context. Pictures are written into
// <build>/tavik/glyphtext/ to look at.

#include "tavik/pages/TXTAsset.h"

#include "tavik/tests/ArtistPng.h"
#include "tavik/tests/PageAssetFixture.h"
#include "tests/PngFile.h"
#include "zibs/CentredBoxMapping.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace tavik {
namespace {

// Where a picture drawn into a 32-bit context has ink.
struct InkBox {
    int32_t left = INT32_MAX;
    int32_t top = INT32_MAX;
    int32_t right = -1;
    int32_t bottom = -1;
    int64_t red = 0; // pixels of pure red
    int32_t Width() const { return right < left ? 0 : right - left; }
    int32_t Height() const { return bottom < top ? 0 : bottom - top; }
};

class TavikGlyphTextTest : public PageAssetTest {
protected:
    void SetUp() override {
        fQueries.kind = TXTAsset::kGlyphOutlineKind;
        fQueries.unitsPerInch = 300;
        fAsset.SetCentre(500, 250);
        fAsset.SetSize(1000, 500);
        fAsset.SetTextBox(zibs::Box(0, 0, 200, 100));
        // A font 25 text-box units high: 125 layout units, 50 pixels at the
        // scale of Draw below.
        zibs::FontDescription description;
        description.SetFace(fFace.c_str());
        description.sizeClass = 1;
        RunStyle style;
        InitRunStyle(style, fList.FindOrCreate(25, description), kTestRed, kJustifyCentre);
        StyleRun* runs = NewRun(style, 4);
        fAsset.SetTextAndRuns("HIH\n", runs);
        FreeRuns(runs);
        // A wide line measured: 180 text-box units, more than three times
        // what the letters take at their size.
        fAsset.SetLineList(
            std::make_unique<std::vector<WrappedLine>>(std::vector<WrappedLine>{{0, 4, 180, 22, 6, 30}}));
    }

    // The asset drawn into a white 32-bit picture of width x width / 2,
    // the asset's box mapped onto it.
    InkBox Draw(int32_t width, const std::string& name) {
        const int32_t height = width / 2;
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height, 0xFFFFFFu);
        plat::PixelImage image{pixels.data(), width, height, 4 * width, 32};
        std::unique_ptr<plat::DrawContext> dc = plat::DrawContext::ForPixels(image, fQueries.colors.data());
        zibs::CentredBoxMapping mapping;
        mapping.SetSourceBox(fAsset.Box());
        mapping.SetDestinationBox(zibs::Box(0, 0, width, height));
        EXPECT_TRUE(fAsset.Draw(*dc, mapping));
        dc.reset();
        InkBox ink;
        std::vector<uint8_t> rgb;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t p = pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)] & 0xFFFFFFu;
                rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
                if (p == 0xFFFFFFu) continue;
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
                ink.red += p == 0xFF0000u;
            }
        }
        testpng::WriteRgbPng(OutputFolder("glyphtext") + name, width, height, rgb);
        return ink;
    }

    TXTAsset fAsset;
};

TEST_F(TavikGlyphTextTest, KindEighteenFillsTheLettersAtTheirLaidOutSizeInTheRunsColour) {
    const InkBox outlines = Draw(400, "outlines.png");
    // Filled letters in pure red, at their size (cap height about two
    // thirds of 50 pixels), not grown to the wide measured line.
    EXPECT_GT(outlines.red, 300);
    EXPECT_GT(outlines.Height(), 25);
    EXPECT_LT(outlines.Height(), 50);
    EXPECT_GT(outlines.Width(), 50);
    EXPECT_LT(outlines.Width(), 150);
    // On the first line, centred in the box.
    EXPECT_LT(outlines.bottom, 50);
    EXPECT_NEAR(outlines.left + outlines.Width() / 2, 200, 8);

    // Drawn twice as large, the letters are exactly twice as large.
    const InkBox twice = Draw(800, "outlines-twice.png");
    EXPECT_NEAR(twice.Width(), 2 * outlines.Width(), 4);
    EXPECT_NEAR(twice.Height(), 2 * outlines.Height(), 4);

    // Any other kind draws the lines as text fitted to the measured width
    // (from the kind's text size, 30 points: 125 layout units as well).
    fQueries.kind = 5;
    const InkBox lines = Draw(400, "lines.png");
    EXPECT_GT(lines.Width(), 2 * outlines.Width());
}

TEST_F(TavikGlyphTextTest, ThroughAnArtistAndOnlyOnceLaidOut) {
    std::unique_ptr<MMArtist> artist = Artist(200, 100);
    ASSERT_NE(artist, nullptr);
    EXPECT_TRUE(fAsset.DrawFitted(*artist));
    WriteArtistPng(*artist, OutputFolder("glyphtext") + "artist.png");
    const auto [first, last] = InkColumns(*artist, kTestWhite);
    EXPECT_GT(last - first, 25);
    int32_t red = 0;
    for (int32_t y = 0; y < 100; ++y) {
        for (int32_t x = 0; x < 200; ++x) red += Pixel(*artist, x, y) == kTestRed;
    }
    EXPECT_GT(red, 50);

    // Without a line list nothing is drawn.
    fAsset.SetLineList(nullptr);
    std::unique_ptr<MMArtist> empty = Artist(200, 100);
    EXPECT_TRUE(fAsset.DrawFitted(*empty));
    EXPECT_EQ(Marked(*empty, empty->Bounds(), kTestWhite), 0);
}

} // namespace
} // namespace tavik
