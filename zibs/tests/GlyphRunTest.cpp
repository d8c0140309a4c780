// Glyph-outline text: outline records converted to paths (quadratic splines
// as cubic Beziers, checked pixel for pixel against the hand-computed
// curves), letters laid out with their run fonts and size classes, and a
// banner word drawn through a page mapping. The banner picture is written
// as a PNG file into <build>/zibs/pictures/ to be looked at.

#include "zibs/text/GlyphRun.h"

#include "engine/MMSurface.h"
#include "platform/CodePage.h"
#include "platform/DrawContext.h"
#include "platform/Folders.h"
#include "platform/Font.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"
#include "zibs/pages/Project.h"
#include "zibs/tests/SurfacePng.h"
#include "zibs/text/StyleInformation.h"
#include "zibs/text/TSMStyledText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace zibs {
namespace {

constexpr const char* kFace = "DejaVu Sans";

// A text asset on a page: its box, kinds and the face layout's items.
class TestAsset : public GlyphRunAsset {
public:
    TestAsset() {
        fItems[3] = {12, 18, 24, 36, 0};   // the size classes' upper sizes for asset kind 3
        fItems[12] = {10, 20, 30, 40, 50}; // the classes' heights in points
    }
    Box AssetBox() const override { return fBox; }
    int32_t AssetKind() const override { return 3; }
    int32_t ProjectKind() const override { return fProjectKind; }
    bool KindUsesDoubleScale() const override { return Project::KindUsesDoubleScale(fProjectKind); }
    bool MapPaneToDesignScreen(CentredBoxMapping&) const override { return false; }
    int32_t UnitsPerInch() const override { return fUnitsPerInch; }
    int32_t FaceItemValue(int32_t key, int32_t index) const override {
        auto it = fItems.find(key);
        return it != fItems.end() && index >= 0 && index < 5 ? it->second[static_cast<size_t>(index)] : 0;
    }

    Box fBox{0, 0, 100000, 100000};
    int32_t fProjectKind = 16;
    int32_t fUnitsPerInch = 72;
    std::map<int32_t, std::array<int32_t, 5>> fItems;
};

std::unique_ptr<StyleInformation> Style(int16_t size, uint8_t red = 0, uint8_t green = 0, uint8_t blue = 0) {
    return std::make_unique<StyleInformation>(MMColor::MMColorFromRGB(red, green, blue), kFace, size, 0, false,
                                              false, false);
}

// A 32-bit image that a context draws into, white and opaque.
struct Canvas {
    explicit Canvas(int32_t width, int32_t height)
        : fWidth(width), fHeight(height), fPixels(static_cast<size_t>(width * height), 0x00FFFFFFu) {
        plat::PixelImage image{fPixels.data(), width, height, width * 4, 32};
        fContext = plat::DrawContext::ForPixels(image);
    }
    uint32_t At(int32_t x, int32_t y) const { return fPixels[static_cast<size_t>(y * fWidth + x)] & 0xFFFFFFu; }
    int32_t Count(uint32_t colour) const {
        int32_t n = 0;
        for (uint32_t p : fPixels) {
            n += (p & 0xFFFFFFu) == colour ? 1 : 0;
        }
        return n;
    }
    int32_t fWidth;
    int32_t fHeight;
    std::vector<uint32_t> fPixels;
    std::unique_ptr<plat::DrawContext> fContext;
};

void PutU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutI32(std::vector<uint8_t>& out, int32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    }
}
constexpr int32_t Fx(int32_t pixels) { return pixels * 65536; }

class GlyphRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        NEED_MACHINE(testsupport::MissingTestFonts());
        ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageWestern));
    }
    void TearDown() override { plat::SetActiveCodePage(plat::kCodePageWestern); }

    static std::unique_ptr<TSMStyledText> Text(const char* string, const StyleInformation& style) {
        return TSMStyledText::Create(string, &style, 8, 8, 4096);
    }

    TestAsset fAsset;
};

TEST_F(GlyphRunTest, OutlineRecordsBecomeLinesAndCubicCurves) {
    // One contour from (10, 10) (outline units: pixels, y up, turned upright
    // by the source box below): a line record to (90, 10), a quadratic
    // spline of three points (90, 50) (90, 90) (50, 90), a record of an
    // unknown type, a line back towards the start.
    std::vector<uint8_t> buffer;
    PutI32(buffer, 0);
    PutI32(buffer, 24);
    PutI32(buffer, Fx(10));
    PutI32(buffer, Fx(10));
    PutU16(buffer, 1);
    PutU16(buffer, 1);
    PutI32(buffer, Fx(90));
    PutI32(buffer, Fx(10));
    PutU16(buffer, 2);
    PutU16(buffer, 3);
    for (int32_t v : {90, 50, 90, 90, 50, 90}) {
        PutI32(buffer, Fx(v));
    }
    PutU16(buffer, 7); // passed over
    PutU16(buffer, 1);
    PutI32(buffer, Fx(0));
    PutI32(buffer, Fx(0));
    PutU16(buffer, 1);
    PutU16(buffer, 1);
    PutI32(buffer, Fx(10));
    PutI32(buffer, Fx(50));
    const auto size = static_cast<uint32_t>(buffer.size());
    std::memcpy(buffer.data(), &size, 4);

    // Outline (x, y up) onto the canvas: (0, 100) top-left to (100, 0).
    CentredBoxMapping upright;
    upright.SetSourceBox(Box(0, 100, 100, 0));
    upright.SetDestinationBox(Box(0, 0, 100, 100));

    Canvas drawn(100, 100);
    drawn.fContext->SetPen(plat::Pen{plat::PenKind::kNull});
    drawn.fContext->SetBrush(plat::Brush{plat::BrushKind::kSolid, plat::RgbColour(200, 0, 0)});
    drawn.fContext->BeginPath();
    EXPECT_EQ(GlyphRun::BuildGlyphPath(*drawn.fContext, upright, buffer.data(), buffer.size()), 1);
    drawn.fContext->EndPath();
    drawn.fContext->FillPath();

    // The same figure with the curves worked out by hand: segment 1 has the
    // control (90, 50) and ends at (90, 70), halfway to (90, 90): cubic
    // controls ((90 + 180) / 3, (10 + 100) / 3) = (90, 36.67) and (90, (70 +
    // 100) / 3) = (90, 56.67); segment 2 has the control (90, 90) and ends at
    // (50, 90): controls (90, (70 + 180) / 3) = (90, 83.33) and ((50 + 180) /
    // 3, 90) = (76.67, 90). On the canvas y is 100 - y, truncated.
    Canvas expected(100, 100);
    plat::DrawContext& dc = *expected.fContext;
    dc.SetPen(plat::Pen{plat::PenKind::kNull});
    dc.SetBrush(plat::Brush{plat::BrushKind::kSolid, plat::RgbColour(200, 0, 0)});
    dc.BeginPath();
    dc.MoveTo({10, 90});
    dc.LineTo({90, 90});
    const plat::Point curves[6] = {{90, 63}, {90, 43}, {90, 30}, {90, 16}, {76, 10}, {50, 10}};
    dc.PolyBezierTo(curves, 6);
    dc.LineTo({10, 50});
    dc.CloseFigure();
    dc.EndPath();
    dc.FillPath();
    EXPECT_EQ(drawn.fPixels, expected.fPixels);
    EXPECT_GT(drawn.Count(plat::RgbColour(0, 0, 200)), 2000); // stored blue, green, red

    // A record that claims more points than its contour holds ends the
    // reading; a contour larger than the buffer is not read at all.
    std::vector<uint8_t> damaged = buffer;
    damaged[16 + 2] = 200;
    Canvas scratch(100, 100);
    scratch.fContext->BeginPath();
    EXPECT_EQ(GlyphRun::BuildGlyphPath(*scratch.fContext, upright, damaged.data(), damaged.size()), 1);
    EXPECT_EQ(GlyphRun::BuildGlyphPath(*scratch.fContext, upright, buffer.data(), buffer.size() - 1), 0);
    EXPECT_EQ(GlyphRun::BuildGlyphPath(*scratch.fContext, upright, buffer.data(), 15), 0);
    EXPECT_EQ(GlyphRun::BuildGlyphPath(*scratch.fContext, upright, nullptr, 0), 0);
    // Every cut of the buffer and every damaged byte stays within it (the
    // sanitizer sees any read past the end of these exact-size copies).
    for (size_t cut = 0; cut <= buffer.size(); ++cut) {
        const std::vector<uint8_t> part(buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(cut));
        GlyphRun::BuildGlyphPath(*scratch.fContext, upright, part.data(), part.size());
        for (size_t at = 0; at < cut; ++at) {
            std::vector<uint8_t> bad = part;
            bad[at] = static_cast<uint8_t>(bad[at] ^ 0xA5);
            EXPECT_LE(GlyphRun::BuildGlyphPath(*scratch.fContext, upright, bad.data(), bad.size()), 1);
        }
    }
    scratch.fContext->EndPath();
}

TEST_F(GlyphRunTest, ALetterOutlineIsConvertedAndFilledWithItsHole) {
    plat::FontDescription description;
    description.face = kFace;
    description.characterHeight = 80;
    plat::Font font(description);
    plat::GlyphOutline outline;
    ASSERT_TRUE(font.Outline("O", outline));
    ASSERT_EQ(outline.contours.size(), 2u); // the ring's outer and inner edges
    const std::vector<uint8_t> buffer = GlyphRun::NativeOutline(outline);

    // The native form: contours back to back, each sized and typed, starting
    // where the platform's contour starts.
    size_t at = 0;
    for (const plat::OutlineContour& contour : outline.contours) {
        ASSERT_LE(at + 16, buffer.size());
        uint32_t size = 0;
        uint32_t type = 0;
        int32_t x = 0;
        std::memcpy(&size, buffer.data() + at, 4);
        std::memcpy(&type, buffer.data() + at + 4, 4);
        std::memcpy(&x, buffer.data() + at + 8, 4);
        EXPECT_EQ(type, 24u);
        EXPECT_EQ(x, contour.start.x);
        at += size;
    }
    EXPECT_EQ(at, buffer.size());

    // Drawn: the ring is filled in the style's colour, its hole is not.
    const auto style = Style(72, 0, 0, 255); // a banner halves it: 36 points, class 3
    auto text = Text("O", *style);
    GlyphRun run;
    ASSERT_TRUE(run.Layout(*text, true, nullptr, fAsset, 0));
    ASSERT_EQ(run.CharacterCount(), 1);
    const GlyphRun::Character& o = run.CharacterAt(0);
    ASSERT_TRUE(o.hasOutline);
    const int32_t width = o.extent.fDx;
    const int32_t height = run.LineHeight();
    CentredBoxMapping page;
    page.SetSourceBox(Box(0, 0, width, height));
    page.SetDestinationBox(Box(0, 0, width * 2, height * 2)); // drawn at twice the size
    Canvas canvas(width * 2, height * 2);
    run.Draw(*canvas.fContext, page, Pair(0, 0));
    const uint32_t blue = 0xFF; // stored blue, green, red
    const int32_t middleY = (run.LargestAscent() - o.ascent / 2) * 2 + 2;
    EXPECT_NE(canvas.At(width, middleY), blue) << "the hole";
    int32_t ringPixels = 0;
    for (int32_t x = 0; x < width; ++x) {
        ringPixels += canvas.At(x, middleY) == blue ? 1 : 0;
    }
    EXPECT_GT(ringPixels, 4) << "the left side of the ring";
    EXPECT_GT(canvas.Count(blue), 100);
}

TEST_F(GlyphRunTest, LayoutTakesEachCharacterWithItsRunsFont) {
    const auto small = Style(12);
    const auto large = Style(48, 10, 20, 30);
    auto text = Text("Ab\nc", *small);
    ASSERT_TRUE(text->InsertText(4, " e\xe9", *large));

    GlyphRun run;
    EXPECT_TRUE(run.Layout(*text, true, nullptr, fAsset, 7));
    EXPECT_FALSE(run.Layout(*text, true, nullptr, fAsset, 0)) << "laid out once only";
    ASSERT_EQ(run.CharacterCount(), 7);
    EXPECT_EQ(run.CharacterAt(2).bytes[0], ' ') << "the line feed becomes a blank";
    EXPECT_FALSE(run.CharacterAt(2).hasOutline) << "without an outline";
    EXPECT_TRUE(run.CharacterAt(4).hasOutline) << "a blank typed as such has one";
    EXPECT_TRUE(run.CharacterAt(4).outline.empty());
    EXPECT_TRUE(run.CharacterAt(0).hasOutline);
    EXPECT_EQ(run.CharacterAt(0).color, 0u);
    EXPECT_EQ(run.CharacterAt(6).color, plat::RgbColour(10, 20, 30));

    // Code 0xE9 is the glyph of code 233 (e acute): the e's contours and
    // the accent's.
    const auto contours = [](const std::vector<uint8_t>& buffer) {
        int32_t n = 0;
        for (size_t at = 0; at + 16 <= buffer.size(); ++n) {
            uint32_t size = 0;
            std::memcpy(&size, buffer.data() + at, 4);
            at += size;
        }
        return n;
    };
    EXPECT_EQ(contours(run.CharacterAt(6).outline), contours(run.CharacterAt(5).outline) + 1);

    // The fonts (a banner halves the sizes): 6 points is class 0 (10
    // points high), 24 class 2 (30).
    plat::FontDescription description;
    description.face = kFace;
    description.characterHeight = 10;
    const plat::TextMetrics smallMetrics = plat::Font(description).Metrics();
    description.characterHeight = 30;
    const plat::Font largeFont(description);
    const plat::TextMetrics largeMetrics = largeFont.Metrics();
    EXPECT_EQ(run.CharacterAt(0).ascent, smallMetrics.ascent);
    EXPECT_EQ(run.CharacterAt(5).ascent, largeMetrics.ascent);
    EXPECT_EQ(run.LargestAscent(), largeMetrics.ascent);
    EXPECT_EQ(run.LineHeight(), largeMetrics.ascent + largeMetrics.descent);
    EXPECT_EQ(run.CharacterAt(5).extent, Size(largeFont.TextWidth("e"), largeMetrics.height));
    int32_t total = 0;
    for (int32_t i = 0; i < run.CharacterCount(); ++i) {
        total += run.CharacterAt(i).extent.fDx;
    }
    EXPECT_EQ(run.TotalWidth(), total); // overhangs are 0 here
    EXPECT_EQ(run.Extent(), Size(total, run.LineHeight()));

    // Without outlines none are fetched.
    GlyphRun plain;
    EXPECT_TRUE(plain.Layout(*text, false, nullptr, fAsset, 0));
    EXPECT_FALSE(plain.CharacterAt(0).hasOutline);
    EXPECT_EQ(plain.TotalWidth(), run.TotalWidth());
}

TEST_F(GlyphRunTest, RunFontsFollowTheProjectKindScreenMappingAndSizeClass) {
    struct Case {
        int32_t projectKind;
        int16_t size;
        int32_t screenScale; // the page at 1/n of its size on the screen
        int32_t unitsPerInch;
        int32_t height;
    } cases[] = {
        {9, 20, 1, 72, 10},      // double scale: 20 is taken as 10, class 0
        {16, 48, 1, 72, 30},     // a banner too: 24, class 2
        {1, 20, 1, 72, 30},      // 20 points: class 2 (up to 24)
        {1, 24, 1, 72, 30},      // exactly the class's limit
        {1, 25, 1, 72, 40},
        {1, 37, 1, 72, 50},      // past every limit: class 4
        {1, 10, 2, 72, 30},      // 10 on the screen is 20 on the page
        {22, 12, 1, 144, 20},    // 6 = 3 points, class 0: 10 points at 144 units an inch
        {1, 20, 1, 7200, 1000},  // 20 units = 0.2 points, class 0 (10 points)
        {1, -30, 1, 72, 10},     // a damaged negative size: the smallest class
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.projectKind << " size " << c.size);
        fAsset.fProjectKind = c.projectKind;
        fAsset.fUnitsPerInch = c.unitsPerInch;
        CentredBoxMapping screen;
        screen.SetSourceBox(Box(0, 0, 1000 * c.screenScale, 1000 * c.screenScale));
        screen.SetDestinationBox(Box(0, 0, 1000, 1000));
        const auto style = Style(c.size);
        const auto font = GlyphRun::CreateRunFont(style.get(), fAsset, &screen);
        EXPECT_EQ(font->Description().characterHeight, c.height);
    }
    EXPECT_TRUE(Project::KindUsesDoubleScale(8));
    EXPECT_TRUE(Project::KindUsesDoubleScale(18));
    EXPECT_FALSE(Project::KindUsesDoubleScale(13));
    EXPECT_FALSE(Project::KindUsesDoubleScale(23));
    EXPECT_EQ(GlyphRun::FontHeightForIndex(fAsset, 9), 0) << "no such class";
}

TEST_F(GlyphRunTest, DrawingStopsAtTheAssetsBoxAndBannersHaveALimit) {
    const auto style = Style(48, 0, 128, 0);
    auto text = Text("HHHHHH", *style);
    GlyphRun run;
    ASSERT_TRUE(run.Layout(*text, true, nullptr, fAsset, 0));
    const int32_t advance = run.CharacterAt(0).extent.fDx;
    // The box holds the pen positions of the first three letters.
    fAsset.fBox = Box(0, 0, 2 * advance + 1, 100);
    CentredBoxMapping identity;
    identity.SetSourceBox(Box(0, 0, 400, 100));
    identity.SetDestinationBox(Box(0, 0, 400, 100));
    Canvas canvas(400, 100);
    run.Draw(*canvas.fContext, identity, Pair(0, 0));
    const uint32_t green = 0x008000;
    int32_t beyond = 0;
    int32_t within = 0;
    for (int32_t y = 0; y < 100; ++y) {
        for (int32_t x = 0; x < 400; ++x) {
            (x >= 3 * advance ? beyond : within) += canvas.At(x, y) == green ? 1 : 0;
        }
    }
    EXPECT_GT(within, 100);
    EXPECT_EQ(beyond, 0);

    // An empty run draws nothing.
    auto empty = TSMStyledText::Create(nullptr, nullptr, 8, 8, 64);
    GlyphRun nothing;
    EXPECT_TRUE(nothing.Layout(*empty, true, nullptr, fAsset, 0));
    EXPECT_EQ(nothing.Extent(), Size(0, 0));
    Canvas blank(10, 10);
    nothing.Draw(*blank.fContext, identity, Pair(0, 0));
    EXPECT_EQ(blank.Count(0xFFFFFF), 100);

    EXPECT_FALSE(IsBannerTextTooLong(220 * 300, 300));
    EXPECT_TRUE(IsBannerTextTooLong(220 * 300 + 1, 300));
    EXPECT_TRUE(IsBannerTextTooLong(221 * 300, 300));
}

TEST_F(GlyphRunTest, ADoubleByteCharacterIsFetchedWithBothBytes) {
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    const auto style = Style(48);
    auto text = Text("a\x82\xa0" "b", *style);
    GlyphRun run;
    ASSERT_TRUE(run.Layout(*text, true, nullptr, fAsset, 0));
    ASSERT_EQ(run.CharacterCount(), 3);
    const GlyphRun::Character& wide = run.CharacterAt(1);
    EXPECT_EQ(wide.byteCount, 2);
    EXPECT_EQ(static_cast<uint8_t>(wide.bytes[1]), 0xa0);

    plat::FontDescription description;
    description.face = kFace;
    description.characterHeight = 30;
    const plat::Font font(description);
    plat::GlyphOutline outline;
    ASSERT_TRUE(font.Outline("\x82\xa0", outline));
    EXPECT_EQ(wide.outline, GlyphRun::NativeOutline(outline));
    EXPECT_EQ(wide.extent.fDx, font.TextWidth("\x82\xa0"));
    EXPECT_EQ(run.CharacterAt(2).bytes[0], 'b');
}

TEST_F(GlyphRunTest, ABannerWordIsDrawnThroughThePageMapping) {
    // A banner 30 inches long at 100 units an inch, its text 2 inches high
    // (100 points after halving: class 4, 144 points), shown at 1/10 of its
    // size.
    fAsset.fUnitsPerInch = 100;
    fAsset.fItems[12] = {10, 20, 30, 40, 144};
    fAsset.fBox = Box(0, 0, 3000, 300);
    auto style = Style(200, 200, 30, 40);
    style->SetBold(true);
    auto text = Text("Banner", *style);
    GlyphRun run;
    ASSERT_TRUE(run.Layout(*text, true, nullptr, fAsset, 0));
    EXPECT_FALSE(IsBannerTextTooLong(run.TotalWidth(), fAsset.fUnitsPerInch));

    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, UUBox(0, 0, 300, 30), MMPalette256());
    ASSERT_TRUE(surface.IsSet());
    surface->FillBox(UUBox(0, 0, 300, 30), MMColor::MMColorFromRGB(255, 255, 255));
    plat::DrawContext* dc = surface->DC();
    ASSERT_NE(dc, nullptr);
    CentredBoxMapping page;
    page.SetSourceBox(fAsset.fBox);
    page.SetDestinationBox(Box(0, 0, 300, 30));
    run.Draw(*dc, page, Pair(0, 0));

    MMBitmap bitmap;
    ASSERT_TRUE(surface->GetBitmap(bitmap));
    int32_t ink = 0;
    int32_t rightmost = 0;
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 300; ++x) {
            const uint8_t* p = bitmap.PixelAddress(x, y);
            if (p[2] == 200 && p[1] == 30 && p[0] == 40) {
                ++ink;
                rightmost = std::max(rightmost, x);
            }
        }
    }
    EXPECT_GT(ink, 200);
    // The word ends where its width, mapped, ends.
    EXPECT_NEAR(rightmost, run.TotalWidth() / 10, 3);

    const std::string folder = plat::ProgramFolder() + "pictures/";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(WritePng(*surface, folder + "glyph-banner.png"));
}

} // namespace
} // namespace zibs

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
