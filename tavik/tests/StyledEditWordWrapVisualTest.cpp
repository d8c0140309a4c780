/*
 * Lays out short texts in a word-wrapping visual and checks how text indices, line hints and
 * points map to one another, and how the caret moves, selects and deletes. The fixture builds each
 * visual from one style run and one region and wraps it before handing it out, so a test can ask
 * for lines and points at once. Expected text widths and line heights are measured with the same
 * font that the run uses. Visuals stay registered with a shared enclosure until teardown, which
 * also restores the active code page.
 */
#include "tavik/text/StyledEditWordWrapVisual.h"

#include "platform/CodePage.h"
#include "tavik/engine/MMFont.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using tavik::CaretPlace;
using tavik::MMShortBox;
using tavik::MMShortPoint;
using tavik::StyledEditWordWrapVisual;
using tavik::StyleRun;
using tavik::TextRegion;

// Drops invalidation requests, so visuals can be registered and edited without a window to
// repaint.
class NullEnclosure : public tavik::MMVisualEnclosure {
public:
    void InvalidateBox(const MMShortBox&) override {}
};

class StyledEditWordWrapVisualTest : public ::testing::Test {
protected:
    StyledEditWordWrapVisualTest() : fFont("Sans", 16, false, false, false) {}
    // Members are destroyed in reverse order, fVisuals before fEnclosure, so the raw pointers are
    // taken out of the enclosure while the visuals still exist. The code page outlives a test and
    // must be put back for the next one.
    ~StyledEditWordWrapVisualTest() override {
        for (auto& visual : fVisuals) fEnclosure.RemoveVisual(visual.get());
        plat::SetActiveCodePage(fCodePage);
    }

    // The region is added before WrapAll because the lines are laid out in its box. A test may
    // call this repeatedly: earlier references stay valid, since the vector moves only the owning
    // pointers when it grows.
    StyledEditWordWrapVisual& Make(const std::string& text, const MMShortBox& box,
                                   int32_t justification = tavik::kJustifyLeft, int32_t kind = tavik::kRegionFixed) {
        StyleRun run;
        tavik::InitRunStyle(run.style, &fFont, 1, justification);
        // Counts bytes, not characters: the double-byte test's text has four characters and a
        // count of 6.
        run.count = static_cast<int32_t>(text.size());
        fVisuals.push_back(std::make_unique<StyledEditWordWrapVisual>(3, text.c_str(), &run, 1000));
        StyledEditWordWrapVisual& visual = *fVisuals.back();
        TextRegion region;
        region.kind = kind;
        region.box = box;
        visual.AddRegion(region);
        fEnclosure.AddVisual(&visual);
        visual.WrapAll();
        return visual;
    }
    int16_t Width(const char* text) { return fFont.TextWidth(text, 0); }

    // Read while the fixture is constructed, before a test body can switch the page.
    int fCodePage = plat::ActiveCodePage();
    tavik::MMSystemFont fFont;
    NullEnclosure fEnclosure;
    std::vector<std::unique_ptr<StyledEditWordWrapVisual>> fVisuals;
};

TEST_F(StyledEditWordWrapVisualTest, ACaretAtASoftBreakStandsOnTheLineItsHintNames) {
    // Room for the first word and its space plus two pixels, but not for the second word, so the
    // soft break falls at index 5.
    const int16_t right = static_cast<int16_t>(10 + Width("mmmm ") + 2);
    StyledEditWordWrapVisual& visual = Make("mmmm mmmm", {10, 10, right, 200});
    ASSERT_EQ(visual.Region(0)->lines.size(), 2u);
    const int16_t h = fFont.LineSpacing();
    // Index 5 ends line 0 and starts line 1.
    CaretPlace place = visual.MoveRight(5, 0, 0);
    // The step right changes the line but not the index, because index 5 has two places on screen.
    // Region and line must therefore travel with the index from one move to the next.
    EXPECT_EQ(place.index, 5);
    EXPECT_EQ(place.line, 1);
    // A caret point lies at the bottom of its line: top 10 plus (line + 1) line heights.
    EXPECT_EQ(place.point, (MMShortPoint{10, static_cast<int16_t>(10 + 2 * h)}));
    place = visual.MoveLeft(place.index, place.region, place.line);
    EXPECT_EQ(place.index, 5);
    EXPECT_EQ(place.line, 0);
    EXPECT_EQ(place.point, (MMShortPoint{static_cast<int16_t>(10 + Width("mmmm ")), static_cast<int16_t>(10 + h)}));
    // Without hints the index is found on the first line that holds it.
    visual.SetCaretAt(5, -1, -1);
    EXPECT_EQ(visual.CaretPoint(), place.point);
    visual.SetCaretAt(5, 0, 1);
    EXPECT_EQ(visual.CaretPoint(), (MMShortPoint{10, static_cast<int16_t>(10 + 2 * h)}));
    // Plain moves go character by character; the text's ends hold.
    EXPECT_EQ(visual.MoveRight(1, 0, 0).index, 2);
    EXPECT_EQ(visual.MoveLeft(0, 0, 0).index, 0);
    EXPECT_EQ(visual.MoveRight(9, 0, 1).index, 9);
}

TEST_F(StyledEditWordWrapVisualTest, PointsBecomeIndicesByCharacterMiddlesWithinTheJustifiedLine) {
    StyledEditWordWrapVisual& visual = Make("Hello", {0, 0, 200, 100}, tavik::kJustifyCentre);
    // The slack beside the text is split evenly, so x0 is the left edge of the H.
    const int16_t x0 = static_cast<int16_t>((200 - Width("Hello")) / 2);
    const int16_t y = 5;
    EXPECT_EQ(visual.IndexAtPoint({2, y}).index, 0);        // left of the centred line
    EXPECT_EQ(visual.IndexAtPoint({198, y}).index, 5);      // past its end
    const int16_t w = Width("H");
    // The two probes straddle the middle of the H for odd and even widths: a width of 11 gives
    // offsets 4 and 6, a width of 12 gives 5 and 6.
    EXPECT_EQ(visual.IndexAtPoint({static_cast<int16_t>(x0 + w / 2 - 1), y}).index, 0);
    EXPECT_EQ(visual.IndexAtPoint({static_cast<int16_t>(x0 + (w + 1) / 2), y}).index, 1);
    // The arguments here are region, line, index, while the Move methods take the index first.
    EXPECT_EQ(visual.PointOfIndex(0, 0, 5).x, x0 + Width("Hello"));
    // Below the lines: the last line.
    const CaretPlace below = visual.IndexAtPoint({198, 90});
    EXPECT_EQ(below.index, 5);
    EXPECT_EQ(below.line, 0);
}

TEST_F(StyledEditWordWrapVisualTest, TheCaretOfAnEmptyTextStandsWhereItsJustificationPutsIt) {
    const int16_t h = fFont.LineSpacing();
    const struct {
        int32_t justification;
        int16_t x;
    } cases[] = {{tavik::kJustifyLeft, 20}, {tavik::kJustifyCentre, 70}, {tavik::kJustifyRight, 120}};
    for (const auto& c : cases) {
        // An empty text still has a caret one line height below the box's top. Its x is the left
        // edge 20, the middle (20 + 120) / 2 = 70, or the right edge 120.
        StyledEditWordWrapVisual& visual = Make("", {20, 30, 120, 100}, c.justification);
        EXPECT_EQ(visual.CaretPoint(), (MMShortPoint{c.x, static_cast<int16_t>(30 + h)})) << c.justification;
        EXPECT_EQ(visual.IndexAtPoint({50, 50}).index, 0);
    }
}

TEST_F(StyledEditWordWrapVisualTest, UpAndDownKeepTheCaretsShareOfTheLine) {
    // Line 0 is twice as wide as line 1; 75% along line 0 lands near 75% of
    // line 1.
    StyledEditWordWrapVisual& visual = Make("mmmmmmmm\nmmmm", {0, 0, 300, 200});
    const int16_t wide = Width("mmmmmmmm");
    const CaretPlace up = visual.MoveUp(6, 0, 0);
    EXPECT_EQ(up.index, 6); // no line above: the caret stays
    const CaretPlace down = visual.MoveDown(6, 0, 0);
    EXPECT_EQ(down.line, 1);
    EXPECT_EQ(down.index, 9 + 3);
    EXPECT_NEAR(down.point.x, wide * 3 / 8, Width("m") / 2 + 1);
    const CaretPlace back = visual.MoveUp(down.index, down.region, down.line);
    EXPECT_EQ(back.line, 0);
    EXPECT_EQ(back.index, 6);
}

TEST_F(StyledEditWordWrapVisualTest, WordsAndLinesAreSelectedAroundTheCaret) {
    StyledEditWordWrapVisual& visual = Make("one two three\nfour", {0, 0, 300, 200});
    const struct {
        int32_t caret;
        int32_t start;
        int32_t end;
    } words[] = {
        {5, 4, 7},   // inside a word with spaces on both sides
        {7, 4, 7},   // on the space right after a word
        {0, 0, 3},   // at the start of the text
        {14, 14, 18}, // at the start of the line after a newline
    };
    for (const auto& c : words) {
        visual.SetCaretAt(c.caret, -1, -1);
        visual.SelectWord();
        EXPECT_EQ(visual.Buffer().SelectionStart(), c.start) << c.caret;
        EXPECT_EQ(visual.Buffer().SelectionEnd(), c.end) << c.caret;
    }
    // Between two spaces the space at the caret is selected alone.
    StyledEditWordWrapVisual& spaces = Make("a  b", {0, 0, 300, 200});
    // Index 2 has a space before it and a space at it, so there is no word to extend to on either
    // side.
    spaces.SetCaretAt(2, -1, -1);
    spaces.SelectWord();
    EXPECT_EQ(spaces.Buffer().SelectionStart(), 2);
    EXPECT_EQ(spaces.Buffer().SelectionEnd(), 3);

    // A caret at a line's end selects the next line; at the text's end
    // nothing.
    visual.SetCaretAt(3, -1, -1);
    visual.SelectLine();
    // The line's selection includes its newline at 13, so it ends at 14, where the next line
    // starts.
    EXPECT_EQ(visual.Buffer().SelectionEnd(), 14);
    visual.SetCaretAt(14, -1, -1);
    visual.SelectLine();
    EXPECT_EQ(visual.Buffer().SelectionStart(), 14);
    EXPECT_EQ(visual.Buffer().SelectionEnd(), 18);
    visual.SetCaretAt(18, -1, -1);
    visual.SelectLine();
    EXPECT_EQ(visual.Buffer().SelectionStart(), 18);
    EXPECT_EQ(visual.Buffer().SelectionEnd(), 18);
}

TEST_F(StyledEditWordWrapVisualTest, DoubleByteCharactersAreSteppedOverAndHitWhole) {
    // Switched before Make, so the text is read as double-byte from its first layout on.
    ASSERT_TRUE(plat::SetActiveCodePage(932));
    // Characters start at 0, 1, 3 and 5, and the text ends at 6. The literal is split before B
    // because B is a hex digit and would be read as part of the escape.
    const std::string text = "A\x82\xa0\x88\x9f" "B";
    StyledEditWordWrapVisual& visual = Make(text, {0, 0, 300, 100});
    EXPECT_EQ(visual.MoveRight(1, 0, 0).index, 3);
    EXPECT_EQ(visual.MoveRight(3, 0, 0).index, 5);
    EXPECT_EQ(visual.MoveLeft(5, 0, 0).index, 3);
    EXPECT_EQ(visual.MoveLeft(3, 0, 0).index, 1);
    // Every point along the line gives a character start.
    for (int16_t x = 0; x < visual.Region(0)->lines[0].width + 4; ++x) {
        const int32_t index = visual.IndexAtPoint({x, 5}).index;
        EXPECT_TRUE(index == 0 || index == 1 || index == 3 || index == 5 || index == 6) << x << ": " << index;
    }
    // Deleting before the caret takes the whole character.
    visual.SetCaretAt(5, -1, -1);
    visual.Delete();
    EXPECT_EQ(std::string(visual.Buffer().Text()), "A\x82\xa0" "B");
    EXPECT_EQ(visual.Buffer().SelectionStart(), 3);
}

} // namespace
