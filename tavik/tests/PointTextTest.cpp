// The point-text visuals: styled strings measured and drawn from their
// baseline point, the width-limited edit visual (limits, hit testing,
// points and caching) and the caret box with its blinking.
#include "tavik/text/StyledPointTextVisual.h"

#include "platform/CodePage.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using tavik::MMShortBox;
using tavik::MMShortPoint;
using tavik::PointTextEditCursorVisual;
using tavik::RunStyle;
using tavik::StyledPointTextEditVisual;
using tavik::StyledPointTextVisual;
using tavik::StyleRun;

constexpr MMShortBox kScreen{0, 0, 400, 120};
constexpr uint8_t kPaper = 0;
constexpr int32_t kBlack = 4;
constexpr int32_t kRed = 5;

std::vector<tavik::MMColorEntry> Colors() {
    // Every entry its own colour, so that pixels keep their index.
    std::vector<tavik::MMColorEntry> colors(tavik::kColorTableEntries);
    for (int i = 0; i < tavik::kColorTableEntries; ++i)
        colors[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 100, 0};
    colors[kPaper] = {255, 255, 255, 0};
    colors[kBlack] = {0, 0, 0, 0};
    colors[kRed] = {0, 0, 255, 0};
    return colors;
}

MMShortBox Union(const MMShortBox& a, const MMShortBox& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// An enclosure with a screen-sized artist that collects what is
// invalidated.
class ArtistEnclosure : public tavik::MMVisualEnclosure {
public:
    ArtistEnclosure() : fColors(Colors()), fArtist(tavik::MMArtist::Create(kScreen, fColors.data(), false)) {}
    void InvalidateBox(const MMShortBox& box) override { fInvalid = Union(fInvalid, box); }
    tavik::MMArtist* Artist() override { return fArtist.get(); }

    // Paints the paper and draws every visual.
    void Render() {
        fArtist->FillBox(kScreen, kPaper);
        Draw(*fArtist, kScreen);
    }
    // The box of the pixels of the colour (empty when there are none).
    MMShortBox Ink(uint8_t color, const MMShortBox& within = kScreen) const {
        MMShortBox ink{};
        for (int16_t y = within.top; y < within.bottom; ++y)
            for (int16_t x = within.left; x < within.right; ++x)
                if (*fArtist->PixelMap().PixelAddress(x, y) == color)
                    ink = Union(ink, {x, y, static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1)});
        return ink;
    }

    std::vector<tavik::MMColorEntry> fColors;
    std::unique_ptr<tavik::MMArtist> fArtist;
    MMShortBox fInvalid{};
};

class PointTextTest : public ::testing::Test {
protected:
    PointTextTest() : fSmall("Sans", 16, false, false, false), fLarge("Sans", 28, true, false, false) {
        tavik::InitRunStyle(fSmallStyle, &fSmall, kBlack, tavik::kJustifyLeft);
        tavik::InitRunStyle(fLargeStyle, &fLarge, kRed, tavik::kJustifyLeft);
    }
    ~PointTextTest() override {
        for (tavik::MMVisual* visual : fPlaced) fEnclosure.RemoveVisual(visual);
        plat::SetActiveCodePage(fCodePage);
    }

    template <class Visual>
    Visual& Place(std::unique_ptr<Visual> visual) {
        fEnclosure.AddVisual(visual.get());
        fPlaced.push_back(visual.get());
        Visual& placed = *visual;
        fOwned.push_back(std::move(visual));
        return placed;
    }
    // An edit visual of the small style, placed unless told otherwise.
    StyledPointTextEditVisual& Edit(const std::string& text, int16_t maximumWidth, bool placed = true) {
        StyleRun run;
        run.style = fSmallStyle;
        run.count = static_cast<int32_t>(text.size());
        auto visual = std::make_unique<StyledPointTextEditVisual>(kOrigin, 3, text.c_str(), &run, 512, 512, 100,
                                                                  maximumWidth);
        if (placed) return Place(std::move(visual));
        StyledPointTextEditVisual& loose = *visual;
        fOwned.push_back(std::move(visual));
        return loose;
    }
    int16_t W(const char* text) const { return fSmall.TextWidth(text, 0); }

    static constexpr MMShortPoint kOrigin{20, 60};
    int fCodePage = plat::ActiveCodePage();
    tavik::MMSystemFont fSmall;
    tavik::MMSystemFont fLarge;
    RunStyle fSmallStyle;
    RunStyle fLargeStyle;
    ArtistEnclosure fEnclosure;
    std::vector<tavik::MMVisual*> fPlaced;
    std::vector<std::unique_ptr<tavik::MMVisual>> fOwned;
};

TEST_F(PointTextTest, StyledTextIsMeasuredAndDrawnRunByRunFromItsBaselinePoint) {
    auto& visual = Place(std::make_unique<StyledPointTextVisual>(kOrigin, 3));
    EXPECT_EQ(visual.Text(), nullptr);
    EXPECT_EQ(visual.Bounds(), (MMShortBox{20, 60, 20, 60}));

    // One run: the first font's ascent without its internal leading above
    // the baseline, its descent below.
    visual.SetText("Hello", fSmallStyle);
    const int16_t hello = W("Hello");
    EXPECT_EQ(visual.Bounds(), (MMShortBox{20, static_cast<int16_t>(60 - fSmall.AscentLessLeading()),
                                           static_cast<int16_t>(20 + hello),
                                           static_cast<int16_t>(60 + fSmall.Descent())}));

    // Appending in another font: a run of its own, the later font's full
    // ascent and its descent count.
    visual.AppendText(" Big", fLargeStyle);
    const int16_t big = fLarge.TextWidth(" Big", 0);
    EXPECT_EQ(std::string(visual.Text()), "Hello Big");
    const tavik::StyleRunsExtent extent = visual.Measure();
    EXPECT_EQ(extent.width, hello + big);
    EXPECT_EQ(extent.ascent, std::max(fSmall.AscentLessLeading(), fLarge.Ascent()));
    EXPECT_EQ(extent.descent, std::max(fSmall.Descent(), fLarge.Descent()));

    // The small run is drawn in its colour left of the big one; all ink
    // lies inside the bounds.
    fEnclosure.Render();
    const MMShortBox bounds = visual.Bounds();
    const MMShortBox black = fEnclosure.Ink(kBlack);
    const MMShortBox red = fEnclosure.Ink(kRed);
    ASSERT_FALSE(black.IsEmpty());
    ASSERT_FALSE(red.IsEmpty());
    EXPECT_EQ(Union(Union(black, red), bounds), bounds);
    EXPECT_LE(black.right, 20 + hello + 1);
    EXPECT_GE(red.left, 20 + hello);
    EXPECT_LT(black.bottom, 60 + fSmall.Descent() + 1);
    EXPECT_GT(red.top, 60 - fLarge.Ascent() - 1);

    // Appending twice in one style leaves two runs; replacing the text
    // makes one run again and redraws where the old, wider text stood.
    visual.AppendText("!", fLargeStyle);
    visual.AppendText("!", fLargeStyle);
    int32_t runs = 0;
    for (const StyleRun* run = visual.Runs(); run != nullptr; run = run->next) ++runs;
    EXPECT_EQ(runs, 4);
    EXPECT_EQ(tavik::TotalCount(visual.Runs()), 11);
    const MMShortBox wide = visual.Bounds();
    fEnclosure.fInvalid = {};
    visual.SetText("Hi", fSmallStyle);
    EXPECT_EQ(fEnclosure.fInvalid, wide);
    EXPECT_EQ(visual.Runs()->next, nullptr);
    EXPECT_EQ(visual.Runs()->count, 2);
    fEnclosure.Render();
    EXPECT_TRUE(fEnclosure.Ink(kRed).IsEmpty());
}

TEST_F(PointTextTest, EditsAreRefusedWhenTheTextWouldGrowPastTheMaximumWidth) {
    // The field holds exactly one more "i": a wider "W" is refused, the
    // "i" fits to the pixel, and then nothing more fits.
    const std::string text = "mmmm";
    const int16_t limit = static_cast<int16_t>(W("mmmm") + W("i"));
    ASSERT_GT(W("W"), W("i"));
    StyledPointTextEditVisual& visual = Edit(text, limit);
    visual.SetCaret(4);
    EXPECT_FALSE(visual.InsertChar('W', nullptr));
    EXPECT_EQ(std::string(visual.Buffer().Text()), "mmmm");
    EXPECT_TRUE(visual.InsertChar('i', nullptr));
    EXPECT_EQ(visual.Bounds().Width(), W("mmmmi"));
    EXPECT_FALSE(visual.InsertChar('i', nullptr));

    // A selection's width is freed for what replaces it.
    visual.Select(0, 1);
    EXPECT_EQ(visual.SelectionWidth(), W("m"));
    EXPECT_TRUE(visual.InsertChar('W', nullptr));
    EXPECT_EQ(std::string(visual.Buffer().Text()), "Wmmmi");

    // A string is measured in the style it gets: too wide is refused
    // whole; over a selection it fits.
    visual.Select(0, 0);
    EXPECT_FALSE(visual.InsertString("ii", nullptr));
    visual.Select(1, 3);
    EXPECT_TRUE(visual.InsertString("ii", nullptr));
    EXPECT_EQ(std::string(visual.Buffer().Text()), "Wiimi");
    // With runs the string is measured in their fonts.
    StyleRun large;
    large.style = fLargeStyle;
    large.count = 2;
    visual.Select(1, 3);
    const int32_t room = limit - (W("Wiimi") - W("ii"));
    ASSERT_GT(fLarge.TextWidth("mm", 0), room);
    ASSERT_LE(W("mm"), room);
    EXPECT_FALSE(visual.InsertString("mm", &large));
    EXPECT_TRUE(visual.InsertString("mm", nullptr));
    EXPECT_EQ(std::string(visual.Buffer().Text()), "Wmmmi");

    // Without an enclosure a string cannot be measured and is refused.
    StyledPointTextEditVisual& loose = Edit("", 300, false);
    EXPECT_FALSE(loose.InsertString("abc", nullptr));
    EXPECT_EQ(loose.SelectionWidth(), 0);
    EXPECT_TRUE(loose.InsertChar('a', nullptr));
}

TEST_F(PointTextTest, BoundsAndTheCaretPointAreCachedUntilAnEditOrAMove) {
    StyledPointTextEditVisual& visual = Edit("abc", 200);
    const MMShortBox before = visual.Bounds();
    EXPECT_EQ(before.Width(), W("abc"));
    EXPECT_EQ(visual.CaretPoint(), kOrigin);

    // An edit redraws the old and the new bounds.
    visual.SetCaret(3);
    EXPECT_EQ(visual.CaretPoint(), (MMShortPoint{static_cast<int16_t>(20 + W("abc")), 60}));
    fEnclosure.fInvalid = {};
    ASSERT_TRUE(visual.InsertChar('d', nullptr));
    EXPECT_EQ(visual.Bounds().Width(), W("abcd"));
    EXPECT_EQ(fEnclosure.fInvalid, visual.Bounds());
    EXPECT_EQ(visual.CaretPoint().x, 20 + W("abcd"));
    ASSERT_TRUE(visual.Delete());
    EXPECT_EQ(visual.Bounds(), before);
    EXPECT_EQ(visual.CaretPoint().x, 20 + W("abc"));

    // A move takes the cached bounds and caret point along.
    visual.SetPosition({50, 80});
    EXPECT_EQ(visual.Bounds(), before.Offset(30, 20));
    EXPECT_EQ(visual.CaretPoint(), (MMShortPoint{static_cast<int16_t>(50 + W("abc")), 80}));

    // The hit box reaches to the maximum width; a width of 0 (or 32767)
    // leaves the bounds.
    EXPECT_EQ(visual.HitBox(), (MMShortBox{50, visual.Bounds().top, 250, visual.Bounds().bottom}));
    EXPECT_TRUE(visual.ContainsPoint({249, 80}));
    EXPECT_FALSE(visual.ContainsPoint({250, 80}));
    const StyledPointTextEditVisual& unlimited = Edit("abc", 0);
    EXPECT_EQ(unlimited.HitBox(), unlimited.Bounds());
    EXPECT_EQ(Edit("abc", 32767).HitBox().Width(), W("abc"));

    // Undo puts the deleted character back; a style change re-measures.
    visual.Undo();
    EXPECT_EQ(std::string(visual.Buffer().Text()), "abcd");
    visual.Select(1, 2);
    ASSERT_TRUE(visual.ApplyStyle(fLargeStyle));
    EXPECT_EQ(visual.Bounds().Width(), W("a") + fLarge.TextWidth("b", 0) + W("cd"));
    EXPECT_EQ(visual.Measure().descent, std::max(fSmall.Descent(), fLarge.Descent()));
    EXPECT_EQ(visual.LineHeightAt(1), fLarge.Ascent() + fLarge.Descent());
    EXPECT_EQ(visual.LineHeightAt(3), fSmall.Ascent() + fSmall.Descent());
    EXPECT_EQ(visual.SelectionWidth(), fLarge.TextWidth("b", 0));
}

TEST_F(PointTextTest, AnXHitsTheNearestCharacterBoundary) {
    // "m" in the small font, then "W" in the large one.
    StyledPointTextEditVisual& visual = Edit("mm", 300);
    visual.SetCaret(2);
    ASSERT_TRUE(visual.InsertChar('W', &fLargeStyle));
    const int16_t m = W("m");
    const int16_t w = fLarge.TextWidth("W", 0);
    const int16_t x = kOrigin.x;
    struct Case {
        int32_t px;
        int32_t index;
    };
    const Case cases[] = {
        {x - 5, 0},
        {x, 0},
        {x + m / 2, 0},     // exactly the middle does not pass the character
        {x + m / 2 + 1, 1}, // one pixel further does
        {x + m + m / 2, 1},
        {x + m + m / 2 + 1, 2},
        {x + 2 * m + w / 2, 2}, // the middle of the large character
        {x + 2 * m + w / 2 + 1, 3},
        {x + 2 * m + w + 40, 3}, // past the text: its length
    };
    for (const Case& c : cases) EXPECT_EQ(visual.IndexAtX({static_cast<int16_t>(c.px), 0}), c.index) << c.px;
    visual.SetCaretFromPoint({static_cast<int16_t>(x + m / 2 + 1), 60});
    EXPECT_EQ(visual.CaretIndex(), 1);
    EXPECT_EQ(visual.PointOfIndex(3).x, x + 2 * m + w);
}

TEST_F(PointTextTest, DoubleByteCharactersAreHitMeasuredAndTypedWhole) {
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    const std::string text = "A\x82\xa0\x88\x9f" "B";
    StyledPointTextEditVisual& visual = Edit(text, 300);
    for (int16_t x = 0; x < kOrigin.x + W(text.c_str()) + 4; ++x) {
        const int32_t index = visual.IndexAtX({x, 60});
        EXPECT_TRUE(index == 0 || index == 1 || index == 3 || index == 5 || index == 6) << x << ": " << index;
    }
    EXPECT_EQ(visual.PointOfIndex(3).x, kOrigin.x + W("A\x82\xa0"));

    // A double-byte character is measured as one: the limit admits it only
    // when it fits whole. A refused one leaves no lead byte waiting.
    const int16_t kanji = W("\x88\x9f");
    StyledPointTextEditVisual& field = Edit("A", static_cast<int16_t>(W("A") + kanji - 1));
    field.SetCaret(1);
    EXPECT_TRUE(field.InsertChar('\x88', nullptr));
    EXPECT_FALSE(field.InsertChar('\x9f', nullptr));
    EXPECT_EQ(std::string(field.Buffer().Text()), "A");
    ASSERT_LT(W("x"), kanji);
    EXPECT_TRUE(field.InsertChar('x', nullptr));
    EXPECT_EQ(std::string(field.Buffer().Text()), "Ax");
    StyledPointTextEditVisual& roomy = Edit("A", static_cast<int16_t>(W("A") + kanji));
    roomy.SetCaret(1);
    EXPECT_TRUE(roomy.InsertChar('\x88', nullptr));
    EXPECT_TRUE(roomy.InsertChar('\x9f', nullptr));
    EXPECT_EQ(std::string(roomy.Buffer().Text()), "A\x88\x9f");
    EXPECT_EQ(roomy.CaretIndex(), 3);
}

TEST_F(PointTextTest, TheCaretIsAFilledBoxThatBlinksWhileActive) {
    auto& caret = Place(std::make_unique<PointTextEditCursorVisual>(MMShortPoint{30, 50}, 2, kRed, 2, 400, 18));
    EXPECT_EQ(caret.Bounds(), (MMShortBox{30, 32, 32, 50}));
    fEnclosure.Render();
    EXPECT_EQ(fEnclosure.Ink(kRed), (MMShortBox{30, 32, 32, 50}));

    // Resizing redraws the old and the new box; a stretched caret covers a
    // selection.
    fEnclosure.fInvalid = {};
    caret.SetWidth(40);
    EXPECT_EQ(fEnclosure.fInvalid, (MMShortBox{30, 32, 70, 50}));
    fEnclosure.Render();
    EXPECT_EQ(fEnclosure.Ink(kRed), (MMShortBox{30, 32, 70, 50}));

    // A caret of height 0 (or width 0) draws nothing.
    caret.SetHeight(0);
    fEnclosure.Render();
    EXPECT_TRUE(fEnclosure.Ink(kRed).IsEmpty());
    caret.SetHeight(18);

    // Inactive: no blinking. Active: the first step toggles, then one
    // period at a time; a caret that may not hide stays shown.
    caret.BlinkStep(1000);
    EXPECT_FALSE(caret.IsHidden());
    caret.SetActive(true);
    caret.BlinkStep(50);
    EXPECT_TRUE(caret.IsHidden());
    caret.BlinkStep(350);
    EXPECT_TRUE(caret.IsHidden());
    caret.BlinkStep(50);
    EXPECT_FALSE(caret.IsHidden());
    caret.SetShowAllowed(false);
    caret.BlinkStep(400);
    caret.BlinkStep(400);
    EXPECT_FALSE(caret.IsHidden());
}

} // namespace
