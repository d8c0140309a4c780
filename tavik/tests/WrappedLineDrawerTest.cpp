// The wrapped-line drawer: the size-delta search, the geometry of quarter
// turns, which characters of a line are measured and drawn, line steps and
// the colours of the two colour modes.

#include "tavik/pages/WrappedLineDrawer.h"

#include "tavik/pages/TXTAsset.h"
#include "tavik/tests/PageAssetFixture.h"
#include "zibs/CentredBoxMapping.h"

#include "platform/DrawContext.h"

#include <map>
#include <utility>

namespace tavik {
namespace {

// A drawer whose widths come from a table (when one is given) and that
// records every measured range and delta.
class RecordingDrawer : public WrappedLineDrawer {
public:
    using WrappedLineDrawer::WrappedLineDrawer;

    // Width to report for each delta. While this is empty the real measurement runs and the drawer
    // only adds its recording.
    std::map<int32_t, int32_t> widths;
    // Kept in call order, so a test can check the path of a search as well as its result.
    std::vector<int32_t> deltas;
    std::vector<std::pair<int32_t, int32_t>> ranges;

protected:
    int32_t RangeWidth(plat::DrawContext& dc, int32_t first, int32_t end, int32_t delta,
                       const zibs::CentredBoxMapping& mapping, int32_t angle) override {
        deltas.push_back(delta);
        ranges.emplace_back(first, end);
        if (widths.empty()) return WrappedLineDrawer::RangeWidth(dc, first, end, delta, mapping, angle);
        const auto it = widths.find(delta);
        // A delta missing from the table reads as far too narrow (0) when negative and far too
        // wide (1000) otherwise, so a search that strays beyond the listed deltas is turned back
        // instead of running on.
        return it != widths.end() ? it->second : (delta < 0 ? 0 : 1000);
    }
};

// Holds the text, runs, lines and pixels that the drawers are given by raw pointer. A test that
// changes the text therefore calls SetText first and makes its drawer afterwards.
class WrappedLineDrawerTest : public PageAssetTest {
protected:
    WrappedLineDrawerTest() {
        // A 1000 x 500 box onto 200 x 200 device pixels; the text box is the
        // device's size, so text-box lengths are device lengths.
        fQueries.unitsPerInch = 300;
        fAsset.SetCentre(500, 250);
        fAsset.SetSize(1000, 500);
        fAsset.SetTextBox(zibs::Box(0, 0, 200, 100));
        // Source 1000 x 500 onto destination 200 x 100 gives a scale of 0.2 both ways, so neither
        // axis is stretched.
        fMapping.SetSourceBox(fAsset.Box());
        fMapping.SetDestinationBox(zibs::Box(0, 0, 200, 100));
        fPixels.assign(200 * 100, kTestWhite);
        // The image refers to the memory of fPixels, which must not be resized from here on. Rows
        // are 200 bytes apart with one byte per pixel.
        plat::PixelImage image{fPixels.data(), 200, 100, 200, 8};
        fDC = plat::DrawContext::ForPixels(image, fQueries.colors.data());
    }
    ~WrappedLineDrawerTest() override { FreeRuns(fRuns); }

    // One run over the text in a font of the list (size number 1).
    void SetText(const std::string& text, bool underline = false, int32_t justification = kJustifyLeft) {
        fText = text;
        // Ends the life of the previous runs, so a drawer made before this call must not be used
        // after it. On the first call fRuns is still null.
        FreeRuns(fRuns);
        zibs::FontDescription description;
        description.SetFace(fFace.c_str());
        description.sizeClass = 1;
        description.underline = underline ? 1 : 0;
        RunStyle style;
        InitRunStyle(style, fList.FindOrCreate(30, description), kTestBlack, justification);
        // The run's length is the byte count of the text, line feeds included, so it covers every
        // index a line can refer to.
        fRuns = NewRun(style, static_cast<int32_t>(text.size()));
    }

    TXTAsset fAsset;
    zibs::CentredBoxMapping fMapping;
    // Declared before fDC, which draws into it: members are destroyed in reverse order, so the
    // pixels outlive the context.
    std::vector<uint8_t> fPixels;
    std::unique_ptr<plat::DrawContext> fDC;
    std::string fText;
    StyleRun* fRuns = nullptr;
    std::vector<WrappedLine> fLines;
};

// The search steps by 10 away from 0 until the target lies between two widths, then halves that
// interval. In the first case 0 gives 190 and 10 gives 205; 5 gives 199, 7 gives 202 and 6 gives
// 201. Deltas 5 and 6 are then both off by 1, and the larger, 6, wins.
TEST_F(WrappedLineDrawerTest, TheDeltaSearchGrowsThenHalvesAndATieTakesTheLargerDelta) {
    SetText("abc");
    struct Case {
        const char* what;
        int32_t target;
        std::map<int32_t, int32_t> widths;
        // The exact sequence of deltas tried. An exact hit ends the search at once, and no delta
        // is measured twice.
        std::vector<int32_t> measured;
        int16_t answer;
    };
    // In the shrinking case the middle of -10 and -5 is -15 / 2 = -7, not -8, because integer
    // division drops the fraction. Widths 99 at -6 and 101 at -5 then tie, and -5 is the larger
    // delta. Growing goes on past 10, while shrinking stops at -10 even if the text is still too
    // wide.
    const Case cases[] = {
        {"the example: 199 and 201 are equally near", 200, {{0, 190}, {10, 205}, {5, 199}, {7, 202}, {6, 201}},
         {0, 10, 5, 7, 6}, 6},
        {"exact at 0", 200, {{0, 200}}, {0}, 0},
        {"exact at a growing step", 200, {{0, 150}, {10, 180}, {20, 200}}, {0, 10, 20}, 20},
        {"nearer below", 200, {{0, 190}, {10, 210}, {5, 199}, {7, 203}, {6, 202}}, {0, 10, 5, 7, 6}, 5},
        {"shrinking bisects between -10 and 0, halves truncated toward zero", 100,
         {{0, 120}, {-10, 90}, {-5, 101}, {-7, 98}, {-6, 99}}, {0, -10, -5, -7, -6}, -5},
        {"still too wide at -10", 100, {{0, 150}, {-10, 120}}, {0, -10}, -10},
        {"exact at -10", 100, {{0, 150}, {-10, 100}}, {0, -10}, -10},
    };
    for (const Case& c : cases) {
        // A fresh drawer for each case, so deltas starts empty.
        RecordingDrawer drawer(fText.c_str(), fRuns, &fLines, fAsset, nullptr);
        drawer.widths = c.widths;
        EXPECT_EQ(drawer.FitSizeDelta(*fDC, 0, 3, c.target, fMapping, 0), c.answer) << c.what;
        EXPECT_EQ(drawer.deltas, c.measured) << c.what;
    }
}

// In the turned offset, 3 is the distance along the line and 5 the distance across it. At 90
// degrees the line runs up the box from its bottom left corner, so 3 along becomes y - 3 and 5
// across becomes x + 5.
TEST_F(WrappedLineDrawerTest, QuarterTurnsPlaceCornersAndOffsets) {
    const zibs::Box box(10, 20, 110, 70);
    struct Case {
        int32_t angle;
        zibs::Pair corner;
        // The box is 100 wide and 50 high; a line at 90 or 270 degrees runs along the height.
        int32_t extent;
        zibs::Pair turned; // of (3, 5)
    };
    // The 45 degree case pins the fallback: an angle that is no quarter turn is treated as 0.
    const Case cases[] = {
        {0, zibs::Pair(10, 20), 100, zibs::Pair(3, 5)},
        {90, zibs::Pair(10, 70), 50, zibs::Pair(5, -3)},
        {180, zibs::Pair(110, 70), 100, zibs::Pair(-3, -5)},
        {270, zibs::Pair(110, 20), 50, zibs::Pair(-5, 3)},
        {45, zibs::Pair(10, 20), 100, zibs::Pair(3, 5)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartCorner(box, c.angle), c.corner) << c.angle;
        EXPECT_EQ(ExtentAlongLine(box, c.angle), c.extent) << c.angle;
        EXPECT_EQ(TurnOffset(3, 5, c.angle), c.turned) << c.angle;
    }
}

TEST_F(WrappedLineDrawerTest, LineFeedsAndTrailingSpacesAreLeftOutWhereTheyEndALine) {
    struct Case {
        const char* what;
        std::string text;
        bool underline;
        // First index, end index (exclusive) and then the line's measures, of which the last, 25,
        // is the step to the next line.
        WrappedLine line;
        std::pair<int32_t, int32_t> measured; // (0, 0): nothing measured
    };
    // In the third case the line covers 0 to 5: the feed at 4 goes first, then the spaces at 3 and
    // 2, leaving 0 to 2. In the first case index 4 is neither a feed nor the end of the text, so
    // the spaces stay.
    const Case cases[] = {
        {"wrapped at a space: the spaces count", "ab  cd", false, {0, 4, 60, 20, 5, 25}, {0, 4}},
        {"last line: spaces go", "cd ab  ", false, {3, 7, 60, 20, 5, 25}, {3, 5}},
        {"ended by a line feed: spaces go", "ab  \ncd", false, {0, 5, 60, 20, 5, 25}, {0, 2}},
        {"underlined spaces stay", "ab  ", true, {0, 4, 60, 20, 5, 25}, {0, 4}},
        {"only line feeds: nothing", "\n\nab", false, {0, 2, 0, 20, 5, 25}, {0, 0}},
        {"only spaces on the last line: nothing", "ab   ", false, {2, 5, 0, 20, 5, 25}, {0, 0}},
    };
    for (const Case& c : cases) {
        SetText(c.text, c.underline);
        fLines = {c.line};
        RecordingDrawer drawer(fText.c_str(), fRuns, &fLines, fAsset, nullptr);
        // The step must come back even for a line with nothing to draw, or the lines after an
        // empty one would move up.
        const zibs::Pair next = drawer.DrawLine(0, zibs::Pair(0, 0), *fDC, fMapping, zibs::Box(0, 0, 200, 100));
        // The next line starts one mapped line height further down.
        EXPECT_EQ(next, zibs::Pair(0, 25)) << c.what;
        if (c.measured == std::make_pair(0, 0)) {
            EXPECT_TRUE(drawer.ranges.empty()) << c.what;
        } else {
            // ASSERT rather than EXPECT, because front() on an empty vector is undefined.
            ASSERT_FALSE(drawer.ranges.empty()) << c.what;
            // Only the first range is compared; later entries may come from further measuring of
            // the same line.
            EXPECT_EQ(drawer.ranges.front(), c.measured) << c.what;
        }
    }
    // At 90 degrees the next line lies to the right of the first.
    SetText("\n");
    fLines = {WrappedLine{0, 1, 0, 20, 5, 25}};
    zibs::CentredBoxMapping turned = fMapping;
    turned.SetAngle(90);
    RecordingDrawer drawer(fText.c_str(), fRuns, &fLines, fAsset, nullptr);
    // (0, 100) is the bottom left corner, where text at 90 degrees starts. The line holds only a
    // feed, so just the step is tested.
    const zibs::Pair next = drawer.DrawLine(0, zibs::Pair(0, 100), *fDC, turned, zibs::Box(0, 0, 200, 100));
    EXPECT_EQ(next.fY, 100);
    EXPECT_GT(next.fX, 0);
}

TEST_F(WrappedLineDrawerTest, LinesAreDrawnDownTheBoxAndJustified) {
    SetText("Hello\nworld", false, kJustifyRight);
    // The first line's range includes its feed at index 5, so the second starts at 6 without a
    // gap.
    fLines = {WrappedLine{0, 6, 100, 30, 8, 40}, WrappedLine{6, 11, 100, 30, 8, 40}};
    WrappedLineDrawer drawer(fText.c_str(), fRuns, &fLines, fAsset, fQueries.colors.data());
    drawer.DrawLines(*fDC, fMapping, zibs::Box(0, 0, 200, 100), 1);
    // Counts black pixels in a half-open rectangle; the 200 is the row length in bytes.
    auto inkRows = [&](int32_t top, int32_t bottom, int32_t left, int32_t right) {
        int32_t n = 0;
        for (int32_t y = top; y < bottom; ++y) {
            for (int32_t x = left; x < right; ++x) n += fPixels[static_cast<size_t>(y) * 200 + x] == kTestBlack;
        }
        return n;
    };
    // Both lines hold black ink, right-justified: nothing on the left half,
    // nothing below the second line.
    EXPECT_GT(inkRows(0, 40, 100, 200), 0);
    EXPECT_GT(inkRows(40, 80, 100, 200), 0);
    EXPECT_EQ(inkRows(0, 100, 0, 80), 0);
    EXPECT_EQ(inkRows(90, 100, 0, 200), 0);
}

TEST_F(WrappedLineDrawerTest, ColourModesTreatWhiteAndBlackApart) {
    std::vector<MMColorEntry> colors = TestColors();
    // Odd values make a palette lookup distinguishable from a fixed colour. Mode 0 must ignore
    // them for white and black, while mode 1 must return them. The entry {1, 2, 3} comes out as
    // RGB (3, 2, 1), since entries are stored blue first.
    colors[kTestWhite] = MMColorEntry{1, 2, 3, 0};
    colors[kTestBlack] = MMColorEntry{4, 5, 6, 0};
    EXPECT_EQ(WrappedLineDrawer::TextColour(0, 11, colors.data()), plat::RgbColour(255, 255, 255));
    EXPECT_EQ(WrappedLineDrawer::TextColour(0, 10, colors.data()), plat::RgbColour(0, 0, 0));
    EXPECT_EQ(WrappedLineDrawer::TextColour(1, 11, colors.data()), plat::RgbColour(3, 2, 1));
    EXPECT_EQ(WrappedLineDrawer::TextColour(1, 10, colors.data()), plat::RgbColour(6, 5, 4));
    EXPECT_EQ(WrappedLineDrawer::TextColour(0, kTestRed, colors.data()), plat::RgbColour(255, 0, 0));
    // The palette index is the low 16 bits.
    EXPECT_EQ(WrappedLineDrawer::TextColour(1, 0x10000 | kTestRed, colors.data()), plat::RgbColour(255, 0, 0));
}

TEST_F(WrappedLineDrawerTest, RunSizesComeFromTheKindsTextSizes) {
    SetText("a");
    WrappedLineDrawer drawer(fText.c_str(), fRuns, &fLines, fAsset, nullptr);
    // Size number 1: 30 points at 300 units per inch = 125 units, x 0.2.
    EXPECT_EQ(drawer.RunDeviceSize(*fRuns, fMapping), 25);
    // Changed after the drawer was made: the units are read at each call, and 0 units must give
    // size 0.
    fQueries.unitsPerInch = 0;
    EXPECT_EQ(drawer.RunDeviceSize(*fRuns, fMapping), 0);
}

} // namespace
} // namespace tavik
