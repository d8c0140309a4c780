// The vector clip-art drawer: hand-made word streams whose pixels are known
// without the drawer (filled boxes in one colour, layer switches, colour
// substitution, turns and flips, pen widths, clamping, placement), what a
// drawing leaves of the context's state, and every clip-art piece of the
// sample disc drawn into an offscreen 32-bit surface.
//
// To look at the sample art: set AI_DRAWER_PICTURES to a folder and run the
// test; each piece is written there as <name>.ppm (convert with ImageMagick's
// `convert x.ppm x.png`). With AI_DRAWER_SEEDS set to a folder, each piece's
// words are written there as <name>.art, lowest byte first, the form the
// clip-art fuzz target reads (fuzz/corpus/clip-art/ holds a few of them).

#include "project/AIDrawer.h"

#include "engine/MMBlobFile.h"
#include "engine/MMSurface.h"
#include "foundation/UUPath.h"
#include "platform/tests/GuiTestSupport.h"
#include "project/tests/AIWordStream.h"

#include <gtest/gtest.h>

#include <ctime>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using aitest::WordStream;

// 32-bit pixels: blue, green, red, transparency (0 opaque, 255 clear).
constexpr uint32_t kBackground = 0xFF808080u; // grey, clear
constexpr uint32_t Pixel(uint8_t red, uint8_t green, uint8_t blue) {
    return (uint32_t{red} << 16) | (uint32_t{green} << 8) | blue;
}
const int32_t kRed = WordStream::Colour(255, 0, 0);
const int32_t kGreen = WordStream::Colour(0, 255, 0);
const int32_t kBlue = WordStream::Colour(0, 0, 255);

// A 32-bit image with a context over it.
class Canvas {
public:
    Canvas(int32_t width, int32_t height) : fWidth(width), fHeight(height), fPixels(width * height, kBackground) {
        fContext = plat::DrawContext::ForPixels(plat::PixelImage{fPixels.data(), width, height, width * 4, 32});
    }
    plat::DrawContext& Context() { return *fContext; }
    uint32_t At(int32_t x, int32_t y) const { return fPixels[y * fWidth + x]; }
    // The pixels of the box that are not the colour.
    int32_t CountOther(const UUBox& box, uint32_t colour) const {
        int32_t n = 0;
        for (int32_t y = box.fTop; y < box.fBottom; ++y)
            for (int32_t x = box.fLeft; x < box.fRight; ++x) n += At(x, y) != colour;
        return n;
    }
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    void Draw(WordStream& s, const UUBox& target, const AIInfo* info = nullptr, int32_t rotation = 0,
              bool horizFlip = false, bool vertFlip = false) {
        AIDrawer drawer(s.Words(), info);
        drawer.Draw(*fContext, target, rotation, horizFlip, vertFlip);
    }

private:
    int32_t fWidth;
    int32_t fHeight;
    std::vector<uint32_t> fPixels;
    std::unique_ptr<plat::DrawContext> fContext;
};

// Rows of column x painted in the colour.
int32_t PaintedRows(const Canvas& canvas, int32_t x, uint32_t colour) {
    int32_t n = 0;
    for (int32_t y = 0; y < canvas.Height(); ++y) n += canvas.At(x, y) == colour;
    return n;
}

TEST(AIDrawer, FillsAPathMappedOntoTheTarget) {
    // Art box 0..100 onto 10..60: half size, moved by 10; the art's box
    // 20..80 becomes 20..50.
    WordStream s;
    s.ArtBox(0, 0, 100, 100).FillColor(kRed).BoxFigure(20, 20, 80, 80).Fill().End();
    Canvas canvas(70, 70);
    canvas.Draw(s, UUBox(10, 10, 60, 60));
    EXPECT_EQ(canvas.CountOther(UUBox(20, 20, 50, 50), Pixel(255, 0, 0)), 0);
    EXPECT_EQ(canvas.CountOther(UUBox(0, 0, 70, 20), kBackground), 0);
    EXPECT_EQ(canvas.CountOther(UUBox(0, 50, 70, 70), kBackground), 0);
    EXPECT_EQ(canvas.CountOther(UUBox(0, 20, 20, 50), kBackground), 0);
    EXPECT_EQ(canvas.CountOther(UUBox(50, 20, 70, 50), kBackground), 0);

    // Black is the colour before any colour instruction; a stroke of width
    // 1 art unit at this scale is one pixel.
    WordStream black;
    black.ArtBox(0, 0, 10, 10).BoxFigure(2, 2, 8, 8).Fill().End();
    Canvas small(10, 10);
    small.Draw(black, UUBox(0, 0, 10, 10));
    EXPECT_EQ(small.CountOther(UUBox(2, 2, 8, 8), Pixel(0, 0, 0)), 0);
    EXPECT_EQ(small.At(1, 1), kBackground);
}

TEST(AIDrawer, FillsByTheWindingRule) {
    // Two overlapping boxes of the same direction in one path: the overlap
    // is inside (the alternate rule would leave it out).
    WordStream s;
    s.ArtBox(0, 0, 30, 10).FillColor(kBlue).BoxFigure(0, 0, 20, 10).BoxFigure(10, 0, 30, 10).Fill().End();
    Canvas canvas(30, 10);
    canvas.Context().SetFillMode(plat::FillMode::kAlternate);
    canvas.Draw(s, UUBox(0, 0, 30, 10));
    EXPECT_EQ(canvas.CountOther(UUBox(0, 0, 30, 10), Pixel(0, 0, 255)), 0);
    EXPECT_EQ(canvas.Context().SetFillMode(plat::FillMode::kAlternate), plat::FillMode::kAlternate)
        << "the context's fill mode is the same after the drawing";
}

TEST(AIDrawer, TurnsAndFlipsThroughTheBoxMapping) {
    // A red box in the art's top-left quarter.
    WordStream s;
    s.ArtBox(0, 0, 20, 20).FillColor(kRed).BoxFigure(0, 0, 10, 10).Fill().End();
    struct Case {
        int32_t rotation;
        bool horizFlip, vertFlip;
        UUBox where; // the quarter that turns red
    };
    const Case cases[] = {
        {0, false, false, UUBox(0, 0, 10, 10)},   {90, false, false, UUBox(10, 0, 20, 10)},
        {180, false, false, UUBox(10, 10, 20, 20)}, {270, false, false, UUBox(0, 10, 10, 20)},
        {0, true, false, UUBox(10, 0, 20, 10)},   {0, false, true, UUBox(0, 10, 10, 20)},
        {0, true, true, UUBox(10, 10, 20, 20)},
    };
    for (const Case& c : cases) {
        Canvas canvas(20, 20);
        canvas.Draw(s, UUBox(0, 0, 20, 20), nullptr, c.rotation, c.horizFlip, c.vertFlip);
        EXPECT_EQ(canvas.CountOther(c.where, Pixel(255, 0, 0)), 0) << c.rotation << c.horizFlip << c.vertFlip;
        int32_t red = 0;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x) red += canvas.At(x, y) == Pixel(255, 0, 0);
        EXPECT_EQ(red, 100) << c.rotation << c.horizFlip << c.vertFlip;
    }
}

TEST(AIDrawer, SwitchesLayersByTheInfo) {
    WordStream s;
    s.ArtBox(0, 0, 30, 10)
        .BeginLayer().LayerName("1").FillColor(kRed).BoxFigure(0, 0, 10, 10).Fill().EndLayer()
        .BeginLayer().LayerName("2").FillColor(kGreen).BoxFigure(10, 0, 20, 10).Fill().EndLayer()
        .BeginLayer().LayerName("3").FillColor(kBlue).BoxFigure(20, 0, 30, 10).Fill().EndLayer()
        .End();
    // Without an info every layer is painted.
    Canvas all(30, 10);
    all.Draw(s, UUBox(0, 0, 30, 10));
    EXPECT_EQ(all.CountOther(UUBox(0, 0, 10, 10), Pixel(255, 0, 0)), 0);
    EXPECT_EQ(all.CountOther(UUBox(10, 0, 20, 10), Pixel(0, 255, 0)), 0);
    EXPECT_EQ(all.CountOther(UUBox(20, 0, 30, 10), Pixel(0, 0, 255)), 0);

    // Layer 1 switched off; the info knows no layer "3": painting stays off
    // until the next name.
    AIInfo info;
    info.AddLayer("1", false, UUBox(0, 0, 0, 0));
    info.AddLayer("2", true, UUBox(0, 0, 0, 0));
    Canvas some(30, 10);
    some.Draw(s, UUBox(0, 0, 30, 10), &info);
    EXPECT_EQ(some.CountOther(UUBox(0, 0, 10, 10), kBackground), 0);
    EXPECT_EQ(some.CountOther(UUBox(10, 0, 20, 10), Pixel(0, 255, 0)), 0);
    EXPECT_EQ(some.CountOther(UUBox(20, 0, 30, 10), kBackground), 0);
}

TEST(AIDrawer, PaintsColourLayersInTheirCurrentColour) {
    WordStream s;
    s.ArtBox(0, 0, 20, 10)
        .ColorLayer(kRed, "Color 1- 0.0.255")
        .FillColor(kRed).BoxFigure(0, 0, 10, 10).Fill()
        .StrokeColor(kRed).FillColor(kGreen).LineWidth(2).MoveTo(10, 5).LineTo({{20, 5}}).FillAndStroke()
        .End();
    auto info = GrabAIInfo(s.Words(), true);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->ColorLayerCount(), 1);

    // The current colour is the art colour: painted as it stands.
    Canvas same(20, 10);
    same.Draw(s, UUBox(0, 0, 20, 10), info.get());
    EXPECT_EQ(same.CountOther(UUBox(0, 0, 10, 10), Pixel(255, 0, 0)), 0);

    // Another current colour replaces red in fills and strokes alike;
    // green, which no colour layer names, stays.
    info->ColorLayerAt(0).SetColorOrDefault(MMColor::MMColorFromRGB(255, 255, 0));
    Canvas yellow(20, 10);
    yellow.Draw(s, UUBox(0, 0, 20, 10), info.get());
    EXPECT_EQ(yellow.CountOther(UUBox(0, 0, 10, 10), Pixel(255, 255, 0)), 0);
    EXPECT_EQ(PaintedRows(yellow, 15, Pixel(255, 255, 0)), 2) << "the stroke, 2 pixels wide";

    // No colour: the layer's default colour (blue).
    info->ColorLayerAt(0).SetColorOrDefault(MMColor());
    Canvas blue(20, 10);
    blue.Draw(s, UUBox(0, 0, 20, 10), info.get());
    EXPECT_EQ(blue.CountOther(UUBox(0, 0, 10, 10), Pixel(0, 0, 255)), 0);
}

TEST(AIDrawer, MapsThePenWidth) {
    // A width of 2 art units in a drawing scaled by 3 strokes 6 pixels wide,
    // turned by 180 degrees as wide; flat caps end it at the mapped ends.
    WordStream s;
    s.ArtBox(0, 0, 20, 20).StrokeColor(kGreen).LineWidth(2).MoveTo(2, 10).LineTo({{18, 10}}).Stroke().End();
    for (int32_t rotation : {0, 180}) {
        Canvas canvas(60, 60);
        canvas.Draw(s, UUBox(0, 0, 60, 60), nullptr, rotation);
        EXPECT_EQ(PaintedRows(canvas, 30, Pixel(0, 255, 0)), 6) << rotation;
        EXPECT_EQ(PaintedRows(canvas, 3, Pixel(0, 255, 0)), 0) << rotation << ": flat cap";
    }
    // Turned by 90 degrees the line runs down; the pen is as wide.
    Canvas turned(60, 60);
    turned.Draw(s, UUBox(0, 0, 60, 60), nullptr, 90);
    int32_t columns = 0;
    for (int32_t x = 0; x < 60; ++x) columns += turned.At(x, 30) == Pixel(0, 255, 0);
    EXPECT_EQ(columns, 6);
}

TEST(AIDrawer, KeepsToTheFirstArtBoxAndClampsCoordinates) {
    // A second art box does not change the mapping.
    WordStream s;
    s.ArtBox(0, 0, 10, 10).ArtBox(0, 0, 100, 100).FillColor(kRed).BoxFigure(0, 0, 5, 5).Fill().End();
    Canvas canvas(10, 10);
    canvas.Draw(s, UUBox(0, 0, 10, 10));
    EXPECT_EQ(canvas.CountOther(UUBox(0, 0, 5, 5), Pixel(255, 0, 0)), 0);
    EXPECT_EQ(canvas.At(5, 5), kBackground);

    // Points mapped beyond 32000 are drawn at 32000: a box reaching to
    // x = 40000 ends at 32000. The canvas shows x 31990..32010.
    WordStream far;
    far.ArtBox(0, 0, 1, 1).FillColor(kBlue).BoxFigure(0, 0, 40000, 10).Fill().End();
    Canvas edge(20, 10);
    edge.Context().SetOrigin(plat::Point{31990, 0});
    edge.Draw(far, UUBox(0, 0, 1, 1));
    EXPECT_EQ(edge.CountOther(UUBox(0, 0, 10, 10), Pixel(0, 0, 255)), 0);
    EXPECT_EQ(edge.CountOther(UUBox(10, 0, 20, 10), kBackground), 0);

    // Coordinates before any art box paint nothing.
    WordStream early;
    early.FillColor(kRed).BoxFigure(0, 0, 5, 5).Fill().ArtBox(0, 0, 10, 10).End();
    Canvas none(10, 10);
    none.Draw(early, UUBox(0, 0, 10, 10));
    EXPECT_EQ(none.CountOther(UUBox(0, 0, 10, 10), kBackground), 0);
}

TEST(AIDrawer, RepeatsTheDrawingIntoPlacedBoxes) {
    // The placed layer "5" spans art units 0..10; two elements in a 40 x 10
    // layout, drawn into a target twice as large.
    WordStream s;
    s.ArtBox(0, 0, 10, 10).BeginLayer().LayerName("5").FillColor(kGreen).BoxFigure(0, 0, 10, 10).Fill().EndLayer().End();
    auto info = GrabAIInfo(s.Words(), true);
    ASSERT_NE(info, nullptr);
    const UUBox boxes[] = {UUBox(0, 0, 10, 10), UUBox(30, 0, 40, 10), UUBox(0, 0, 40, 10)};
    info->SetPlacement(boxes, 2, 5);
    Canvas canvas(80, 20);
    canvas.Draw(s, UUBox(0, 0, 80, 20), info.get());
    EXPECT_EQ(canvas.CountOther(UUBox(0, 0, 20, 20), Pixel(0, 255, 0)), 0);
    EXPECT_EQ(canvas.CountOther(UUBox(20, 0, 60, 20), kBackground), 0);
    EXPECT_EQ(canvas.CountOther(UUBox(60, 0, 80, 20), Pixel(0, 255, 0)), 0);
}

// A drawing of thousands of named layers, switched and looked up by name:
// names are found through the info's index, so the time grows with the
// layers, not with their square (8000 layers once took minutes to draw in a
// sanitizer build; now about a second). Bounded by processor time, ten
// times above what it takes.
TEST(AIDrawer, DrawsThousandsOfNamedLayersInLinearTime) {
    constexpr int32_t kLayers = 8000;
    constexpr int32_t kColumns = 100;
    WordStream s;
    s.ManyLayers(kLayers, kColumns, kRed);
    const std::clock_t start = std::clock();
    const std::unique_ptr<AIInfo> info = GrabAIInfo(s.Words(), true);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->Layers().Count(), kLayers);
    for (int32_t k = 0; k < kLayers; ++k) {
        const std::string name = WordStream::LayerNameOf(k);
        if (k % 3 == 0) info->SetLayerEnabled(name.c_str(), false);
        ASSERT_EQ(info->LayerBounds(name.c_str()), WordStream::LayerBoxOf(k, kColumns)) << name;
    }
    const UUBox art = WordStream::ManyLayersArtBox(kLayers, kColumns);
    Canvas canvas(art.fRight, art.fBottom);
    canvas.Draw(s, art, info.get());
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    for (int32_t k = 0; k < kLayers; ++k) {
        const UUBox box = WordStream::LayerBoxOf(k, kColumns);
        ASSERT_EQ(canvas.CountOther(box, k % 3 == 0 ? kBackground : Pixel(255, 0, 0)), 0) << k;
    }
    EXPECT_LT(seconds, 15.0);
}

TEST(AIDrawer, LeavesTheContextsStateAsItFoundIt) {
    // Saves without restores and restores without saves: the caller's own
    // saved state and pen survive, and nothing is painted outside paint
    // instructions (lines outside a path, a stream that stops mid-path).
    WordStream s;
    s.ArtBox(0, 0, 10, 10).Restore().Restore().Save().Save().LineTo({{9, 9}}).FillColor(kRed).MoveTo(0, 0)
        .LineTo({{9, 0}, {9, 9}}).End();
    Canvas canvas(10, 10);
    plat::DrawContext& context = canvas.Context();
    context.SetPen(plat::Pen{plat::PenKind::kSolid, 3, plat::RgbColour(1, 2, 3)});
    context.SaveState();
    context.SetBrush(plat::Brush{plat::BrushKind::kSolid, plat::RgbColour(4, 5, 6)});
    context.SetFillMode(plat::FillMode::kAlternate);
    canvas.Draw(s, UUBox(0, 0, 10, 10));
    EXPECT_EQ(canvas.CountOther(UUBox(0, 0, 10, 10), kBackground), 0);
    EXPECT_EQ(context.SetBrush(plat::Brush{}).colour, plat::RgbColour(4, 5, 6));
    EXPECT_EQ(context.SetFillMode(plat::FillMode::kAlternate), plat::FillMode::kAlternate);
    EXPECT_EQ(context.SetPen(plat::Pen{}).width, 3);
    EXPECT_FALSE(context.EndPath()) << "no path left open";
    EXPECT_TRUE(context.RestoreState()) << "the caller's saved state is still there";
    EXPECT_FALSE(context.RestoreState());
}

// --- The sample disc's clip art ---------------------------------------------------------------

// Collects the colours a drawing paints with.
class ColourCollector : public AIParser {
public:
    using AIParser::AIParser;
    bool StrokeColor(const MMRGB& c) override { return Add(c); }
    bool FillColor(const MMRGB& c) override { return Add(c); }
    bool Add(const MMRGB& c) {
        fColours.insert(Pixel(c.fRed, c.fGreen, c.fBlue));
        return true;
    }
    std::set<uint32_t> fColours;
};

void WritePicture(const std::string& path, const MMBitmap& bitmap, const UUBox& box) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << box.fRight - box.fLeft << " " << box.fBottom - box.fTop << "\n255\n";
    for (int32_t y = box.fTop; y < box.fBottom; ++y)
        for (int32_t x = box.fLeft; x < box.fRight; ++x) {
            const uint8_t* p = bitmap.PixelAddress(x, y);
            out.put(static_cast<char>(p[2])).put(static_cast<char>(p[1])).put(static_cast<char>(p[0]));
        }
}

TEST(AIDrawer, DrawsEverySampleClipArtPiece) {
    UUDirectory folder(PC_DISC_FOLDER "/Content/Basics/");
    MMBlobLoader* loader = MMBlobLoader::Open(folder, "Basics.mmb", true);
    ASSERT_NE(loader, nullptr);
    ASSERT_GT(loader->EntryCount(), 0);
    const char* pictures = std::getenv("AI_DRAWER_PICTURES");
    const char* seeds = std::getenv("AI_DRAWER_SEEDS");
    const UUBox box(0, 0, 96, 96);
    for (int32_t i = 0; i < loader->EntryCount(); ++i) {
        const int32_t id = MMBlobIDOf(loader, i);
        AIBlob blob(id);
        ASSERT_TRUE(blob.IsLoaded()) << std::hex << id;

        // What it declares: a box, layers with bounds inside it, a colour
        // layer for every colour it paints with: our own art's colours of
        // regions from 1, the art set's of the region 1000 + 0xRRGGBB.
        auto info = GrabAIInfo(blob.Words(), true);
        ASSERT_NE(info, nullptr) << std::hex << id;
        const UUBox bounds = info->Bounds();
        EXPECT_TRUE(bounds.fLeft < bounds.fRight && bounds.fTop < bounds.fBottom) << std::hex << id;
        ASSERT_GE(info->Layers().Count(), 1) << std::hex << id;
        for (auto it = info->Layers().Begin(); it != info->Layers().End(); ++it) {
            const UUBox& layer = it.Value()->fBounds;
            EXPECT_TRUE(layer.fLeft <= layer.fRight && layer.fTop <= layer.fBottom) << it.Value()->fName;
            // Curve control points may stand outside the painted box, not far.
            const int32_t w = bounds.fRight - bounds.fLeft, h = bounds.fBottom - bounds.fTop;
            EXPECT_GE(layer.fLeft, bounds.fLeft - w / 2) << it.Value()->fName;
            EXPECT_LE(layer.fRight, bounds.fRight + w / 2) << it.Value()->fName;
            EXPECT_GE(layer.fTop, bounds.fTop - h / 2) << it.Value()->fName;
            EXPECT_LE(layer.fBottom, bounds.fBottom + h / 2) << it.Value()->fName;
            EXPECT_TRUE(layer.fLeft < bounds.fRight && bounds.fLeft < layer.fRight) << it.Value()->fName;
        }
        ColourCollector colours(blob.Words());
        ASSERT_TRUE(colours.Parse());
        ASSERT_GE(info->ColorLayerCount(), 1) << std::hex << id;
        std::set<int32_t> regions;
        for (int32_t c = 0; c < info->ColorLayerCount(); ++c) {
            const MMColor art = info->ColorLayerAt(c).fArtColor;
            ASSERT_TRUE(art.IsSet());
            const int32_t region = info->ColorLayerAt(c).fRegionNumber;
            const int32_t artSetRegion =
                1000 + static_cast<int32_t>(Pixel(art.fRGB.fRed, art.fRGB.fGreen, art.fRGB.fBlue) & 0xFFFFFF);
            EXPECT_TRUE((region >= 1 && region <= info->ColorLayerCount()) || region == artSetRegion) << region;
            EXPECT_TRUE(regions.insert(region).second) << "region " << region << " twice";
            EXPECT_EQ(colours.fColours.count(Pixel(art.fRGB.fRed, art.fRGB.fGreen, art.fRGB.fBlue)), 1u);
        }

        // Drawn into a 32-bit offscreen surface: not blank, and every pixel
        // it paints has one of the art's colours (no antialiasing blends).
        MMPalette256 palette{};
        auto surface = MMMakeOffscreenSurface(32, box, palette);
        ASSERT_TRUE(surface.IsSet());
        surface->FillBox(box, MMColor::MMColorFromRGB(1, 2, 3));
        AIDrawArt(blob.Words(), *surface, box, 0, false, false, info.get());
        MMBitmap bitmap;
        ASSERT_TRUE(surface->GetBitmap(bitmap));
        int32_t painted = 0;
        std::set<uint32_t> foreign;
        for (int32_t y = 0; y < 96; ++y)
            for (int32_t x = 0; x < 96; ++x) {
                uint32_t pixel = 0;
                std::memcpy(&pixel, bitmap.PixelAddress(x, y), 4);
                pixel &= 0xFFFFFF;
                if (pixel == Pixel(1, 2, 3)) continue;
                ++painted;
                if (colours.fColours.count(pixel) == 0) foreign.insert(pixel);
            }
        EXPECT_GT(painted, 96 * 96 / 20) << std::hex << id << ": hardly anything drawn";
        EXPECT_TRUE(foreign.empty()) << std::hex << id << ": " << foreign.size() << " colours not of the art";
        if (pictures != nullptr) {
            WritePicture(std::string(pictures) + "/" + loader->File().SubfileName(i) + ".ppm", bitmap, box);
        }
        if (seeds != nullptr) {
            std::ofstream out(std::string(seeds) + "/" + loader->File().SubfileName(i) + ".art", std::ios::binary);
            for (int32_t w = 0; w < blob.Words().fCount; ++w) {
                const auto word = static_cast<uint32_t>(blob.Words().fWords[w]);
                for (int b = 0; b < 4; ++b) out.put(static_cast<char>(word >> (8 * b)));
            }
        }
    }
    delete loader;
}

} // namespace

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
