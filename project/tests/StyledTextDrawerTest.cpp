/*
 * Draws short styled texts onto a black offscreen surface and checks the drawer by the box of
 * pixels it painted. A test builds a text from styled pieces, lays byte ranges of it out as
 * measured lines, hands both to a StyledTextDrawer with the box they belong to, and draws into a
 * destination box at a turn of 0 or 90. The drawer is given raw pointers, so text and layout must
 * outlive it. The surface keeps its pixels between draws, so a test that measures two pictures has
 * to clear it in between.
 */
#include "project/StyledTextDrawer.h"

#include "engine/MMBitmap.h"
#include "engine/MMSurface.h"
#include "engine/TSMStyledText.h"
#include "framework/TSMRichTextProxyMolecule.h"
#include "platform/Font.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Side of the square surface and of the pixel scan in Ink. Destinations have to stay within 0 to
// 400, as ink beyond that is not counted.
constexpr int32_t kCanvas = 400;

// White, so that Ink can tell the text from the black surface; black text would leave no trace in
// these checks. `size` is in units of the text box, before the drawer scales it to the
// destination.
StyleInfo Style(int16_t size, int32_t justification = StyleInfo::kJustifyLeft, bool bold = false) {
    StyleInfo style;
    style.SetFace("DejaVu Sans");
    style.fSize = size;
    style.fBold = bold ? 1 : 0;
    style.fColour = MMColor::MMColorFromRGB(255, 255, 255);
    style.fJustification = justification;
    return style;
}

using Pieces = std::vector<std::pair<std::string, StyleInfo>>;

// Appends by inserting at the current character count, so a piece starts where the last one ended:
// "Hi" takes characters 0 and 1, "gh" 2 and 3.
std::unique_ptr<TSMStyledText> Styled(const Pieces& pieces) {
    auto text = TSMStyledText::Create(nullptr, nullptr, 16, 16, TSMStyledText::kNoPracticalMaximum);
    for (const auto& [bytes, style] : pieces) EXPECT_TRUE(text->InsertText(text->CharacterCount(), bytes.c_str(), style));
    return text;
}

// Lines of the given byte ranges, each `height` below the last, measured
// with the text's fonts (as the proxy's layout is).
std::unique_ptr<LineFixins> Lines(const TSMStyledText& text, std::vector<std::pair<int32_t, int32_t>> ranges,
                                  int32_t height, MMSurface& surface) {
    auto layout = std::make_unique<LineFixins>();
    int32_t top = 0;
    for (const auto& [first, end] : ranges) {
        LineFixins::LineInfo line;
        // The end is one past the last byte: {0, 4} covers bytes 0 to 3.
        line.fFirst = first;
        line.fEnd = end;
        line.fPosition = UUPoint(0, top);
        layout->fLines.PushBack(line);
        top += height;
    }
    // Has to come after the lines are in place: it fills in the widths and ascents that the tests
    // read back from them.
    layout->MeasureLines(&text, &surface);
    return layout;
}

class StyledTextDrawerTest : public ::testing::Test {
protected:
    // A fatal failure in here keeps the test body from running, so the tests can use fSurface
    // without checking it again.
    void SetUp() override {
        fSurface = MMMakeOffscreenSurface(32, UUBox(0, 0, kCanvas, kCanvas), MMPalette256{});
        ASSERT_TRUE(fSurface.IsSet());
    }

    // The box of every painted (not black) pixel; empty when none.
    UUBox Ink() const {
        MMBitmap bitmap;
        if (!fSurface->GetBitmap(bitmap)) return UUBox(0, 0, 0, 0);
        // The edges start crossed over, so a scan without a hit leaves right below left and yields
        // the empty box. Right and bottom are one past the last painted pixel: a single pixel at
        // (3, 4) gives (3, 4, 4, 5).
        int32_t left = kCanvas, top = kCanvas, right = 0, bottom = 0;
        for (int32_t y = 0; y < kCanvas; ++y)
            for (int32_t x = 0; x < kCanvas; ++x) {
                const uint8_t* p = bitmap.PixelAddress(x, y);
                if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
        return right > left ? UUBox(left, top, right, bottom) : UUBox(0, 0, 0, 0);
    }
    // Without this between two draws, Ink would return the box around both pictures.
    void Clear() { fSurface->FillBox(UUBox(0, 0, kCanvas, kCanvas), MMColor::MMColorFromRGB(0, 0, 0)); }

    UUOwned<WinMMOffscreenSurface> fSurface;
};

} // namespace

TEST_F(StyledTextDrawerTest, NoLayoutOrNoLinesOrBlankLinesDrawNothing) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    auto text = Styled({{"Hello   \r\n", Style(20)}});
    LineFixins none;
    StyledTextDrawer(UUBox(0, 0, 200, 40), text.get(), nullptr).Draw(*fSurface, UUBox(0, 0, 200, 40), 0);
    StyledTextDrawer(UUBox(0, 0, 200, 40), text.get(), &none).Draw(*fSurface, UUBox(0, 0, 200, 40), 0);
    // Bytes 0 to 4 are "Hello"; 5 to 9 are the three spaces, the carriage return and the line
    // feed, so this line holds nothing but blanks.
    auto blanks = Lines(*text, {{5, 10}}, 30, *fSurface);
    StyledTextDrawerTest::Clear();
    StyledTextDrawer(UUBox(0, 0, 200, 40), text.get(), blanks.get()).Draw(*fSurface, UUBox(0, 0, 200, 40), 0);
    EXPECT_EQ(Ink(), UUBox(0, 0, 0, 0));
    EXPECT_TRUE(IsBlankCharacter(' ') && IsBlankCharacter('\r') && IsBlankCharacter('\n'));
    EXPECT_FALSE(IsBlankCharacter('a'));
}

// The text box maps onto the destination: the same text drawn into a box
// moved by (100, 150) lands moved by (100, 150); drawn at half size, its
// fonts are half as high.
TEST_F(StyledTextDrawerTest, TextLandsWhereItsBoxMaps) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    const UUBox box(0, 0, 200, 60);
    auto text = Styled({{"Hi", Style(40)}, {"gh", Style(40, 0, true)}});
    auto layout = Lines(*text, {{0, 4}}, 60, *fSurface);
    // The line's top is at 0 and the box is drawn at its own size, so the ascent is also the y of
    // the baseline on the surface.
    const int32_t ascent = layout->fLines.Begin().Value()->fAscent;
    ASSERT_GT(ascent, 20);

    StyledTextDrawer(box, text.get(), layout.get()).Draw(*fSurface, box, 0);
    const UUBox home = Ink();
    ASSERT_FALSE(home.IsEmpty());
    EXPECT_LT(home.fLeft, 8);
    EXPECT_LE(home.fTop, ascent);
    EXPECT_GT(home.fBottom, ascent) << "the descender of g hangs below the baseline";
    Clear();
    // The destination is 200 by 60 like the text box, so the scale stays 1 and the ink must move
    // without changing size.
    StyledTextDrawer(box, text.get(), layout.get()).Draw(*fSurface, UUBox(100, 150, 300, 210), 0);
    EXPECT_EQ(Ink(), UUBox(home.fLeft + 100, home.fTop + 150, home.fRight + 100, home.fBottom + 150));

    StyledTextDrawer drawer(box, text.get(), layout.get());
    // Starts as true so that the check for false below proves that MakeFont sets it.
    bool atMinimum = true;
    // 200 by 60 onto 100 by 30 halves both directions, which turns the style's size of 40 into a
    // character height of 20.
    const BoxMapping half(box, UUBox(0, 0, 100, 30));
    const SharedFont font = drawer.MakeFont(text->FirstRun()->fStyle, 0, half, atMinimum);
    ASSERT_TRUE(font);
    EXPECT_EQ(font.Get()->PlatformFont()->Description().characterHeight, 20);
    EXPECT_FALSE(atMinimum);
    // Position 2 is the "g", the first character of the bold piece.
    EXPECT_EQ(drawer.StyleAt(2).fBold, 1);
}

// A line too wide for the box shrinks one unit per step until it fits; a
// line that can never fit stops at size 1.
TEST_F(StyledTextDrawerTest, ShrinksALineToFitTheBox) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    auto text = Styled({{"Shrinking text", Style(40)}});
    auto layout = Lines(*text, {{0, text->ByteLength()}}, 60, *fSurface);
    const int32_t natural = layout->fLines.Begin().Value()->fWidth;
    // Half the measured width, so the line can't fit at its own size and Draw has to shrink it.
    const UUBox box(0, 0, natural / 2, 60);
    StyledTextDrawer drawer(box, text.get(), layout.get());
    const BoxMapping same(box, box);
    bool atMinimum = false;
    EXPECT_GT(drawer.MeasureLine(*fSurface, 0, text->ByteLength(), 0, same, atMinimum).fDx, box.Width());
    drawer.Draw(*fSurface, box, 0);
    const UUBox ink = Ink();
    ASSERT_FALSE(ink.IsEmpty());
    // Two pixels of slack, since the ink of a glyph may reach slightly past the width it advances
    // by.
    EXPECT_LE(ink.fRight, box.fRight + 2) << "drawn within the box's width";
    EXPECT_GT(ink.Width(), box.Width() * 3 / 4) << "shrunk no more than it must";

    // Far too narrow: every font ends at size 1.
    EXPECT_GT(drawer.MeasureLine(*fSurface, 0, 4, -1000, same, atMinimum).fDx, 0);
    // The fourth argument changes the font size: 40 - 1000 is far below 1, so the size is held at
    // 1, the flag is set, and the width stays above 0.
    EXPECT_TRUE(atMinimum);
}

// Justification by the line's first style within the box's width: a
// centred line exactly as wide as the box starts at its left edge; a right
// aligned line is aligned by its last character that is not blank.
TEST_F(StyledTextDrawerTest, JustifiesWithinTheBox) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    auto centred = Styled({{"Centred", Style(30, StyleInfo::kJustifyCentre)}});
    auto layout = Lines(*centred, {{0, centred->ByteLength()}}, 40, *fSurface);
    const int32_t width = layout->fLines.Begin().Value()->fWidth;
    StyledTextDrawer(UUBox(0, 0, 20, 40), centred.get(), layout.get()).Draw(*fSurface, UUBox(0, 0, 20, 40), 0);
    const UUBox alone = Ink();
    Clear();
    // The box is as wide as the line was measured, so there is no spare room to split and centring
    // adds no offset. The same layout serves both boxes, as its width was measured without one.
    StyledTextDrawer(UUBox(0, 0, width, 40), centred.get(), layout.get()).Draw(*fSurface, UUBox(0, 0, width, 40), 0);
    const UUBox exact = Ink();
    EXPECT_LT(exact.fLeft, 6) << "starts at the box's left edge";
    EXPECT_LT(alone.fLeft, exact.fLeft + 1) << "shrunk into the narrow box, from its left";

    // Four trailing blanks: if they counted towards the width, the "B" would end well left of 290
    // instead of next to the box's right edge at 300.
    auto right = Styled({{"AB    ", Style(30, StyleInfo::kJustifyRight)}});
    auto rightLayout = Lines(*right, {{0, right->ByteLength()}}, 40, *fSurface);
    Clear();
    StyledTextDrawer(UUBox(0, 0, 300, 40), right.get(), rightLayout.get()).Draw(*fSurface, UUBox(0, 0, 300, 40), 0);
    const UUBox ink = Ink();
    EXPECT_GT(ink.fRight, 290);
    EXPECT_LE(ink.fRight, 300);
}

// Turned by 90, lines run down the page inside the turned box, in fonts
// whose baseline runs the same way.
TEST_F(StyledTextDrawerTest, RotatedTextStaysInItsBox) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    auto text = Styled({{"Turned", Style(30)}});
    const UUBox box(0, 0, 200, 40);
    auto layout = Lines(*text, {{0, text->ByteLength()}}, 40, *fSurface);
    // 40 wide and 200 high, the text box with its sides swapped. A quarter turn therefore fits it
    // at scale 1 and the line needs no shrinking to match the box.
    const UUBox destination(100, 100, 140, 300);
    StyledTextDrawer drawer(box, text.get(), layout.get());
    drawer.Draw(*fSurface, destination, 90);
    const UUBox ink = Ink();
    ASSERT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.fLeft, destination.fLeft - 2);
    EXPECT_LE(ink.fRight, destination.fRight + 2);
    EXPECT_GE(ink.fTop, destination.fTop - 2);
    EXPECT_LE(ink.fBottom, destination.fBottom + 2);
    EXPECT_GT(ink.Height(), ink.Width() * 2) << "the line runs down";

    // The escapement is in tenths of a degree and runs against the mapping's turn: 90 gives 3600 -
    // 900 = 2700, and 270 gives 900. A turn of 0 gives 0, not 3600.
    const UUBox unit(0, 0, 1, 1);
    EXPECT_EQ(StyledTextDrawer::EscapementOf(BoxMapping(unit, unit, 0)), 0);
    EXPECT_EQ(StyledTextDrawer::EscapementOf(BoxMapping(unit, unit, 90)), 2700);
    EXPECT_EQ(StyledTextDrawer::EscapementOf(BoxMapping(unit, unit, 180)), 1800);
    EXPECT_EQ(StyledTextDrawer::EscapementOf(BoxMapping(unit, unit, 270)), 900);
}

// One font per style and scale, not per character: a cache kept between
// draws makes no font on the second frame.
TEST_F(StyledTextDrawerTest, FontsAreMadeOncePerStyle) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    auto text = Styled({{"Many characters in ", Style(20)}, {"two styles", Style(20, 0, true)}});
    const UUBox box(0, 0, 390, 40);
    auto layout = Lines(*text, {{0, text->ByteLength()}}, 40, *fSurface);
    // Declared outside the drawers because each draw below uses a new temporary one; the cache is
    // what carries fonts from one frame to the next.
    StyledTextFontCache cache;
    StyledTextDrawer(box, text.get(), layout.get(), &cache).Draw(*fSurface, box, 0);
    EXPECT_EQ(cache.Creations(), 2);
    StyledTextDrawer(box, text.get(), layout.get(), &cache).Draw(*fSurface, box, 0);
    EXPECT_EQ(cache.Creations(), 2) << "the second frame made no font";
    // 390 by 40 onto 195 by 20 is half scale, so both styles need fonts of another size. The count
    // is a running total: the first two plus two new ones.
    StyledTextDrawer(box, text.get(), layout.get(), &cache).Draw(*fSurface, UUBox(0, 0, 195, 20), 0);
    EXPECT_EQ(cache.Creations(), 4) << "another scale, two more";
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
