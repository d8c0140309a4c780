/*
 * Checks how visuals are layered, hit, invalidated and redrawn by the top enclosure, and how the
 * result reaches a canvas. Changes to a visual only widen the enclosure's invalid area; the next
 * Refresh redraws the visuals touching it, from the lowest layer up, and then empties it. Test
 * boxes paint the first letter of their name as a colour index and log it, so both pixels and
 * drawing order can be read back. The last test adds a canvas and a recording transition to see
 * which box and colour table are handed on.
 */
#include "tavik/engine/MMVisual.h"

#include "tavik/engine/MMScene.h"
#include "tavik/engine/MMTransitionEffect.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A filled box that logs its drawing.
class BoxVisual : public tavik::MMVisual {
public:
    // The log is held by reference and shared between boxes, which is what makes their relative
    // drawing order visible. It must outlive every box using it.
    BoxVisual(const char* name, tavik::MMShortBox box, int16_t layer, Log& log)
        : MMVisual(layer), fName(name), fBox(box), fLog(log) {}
    tavik::MMShortBox Bounds() const override { return fBox; }
    tavik::MMShortBox HitBox() const override { return fBox; }
    tavik::MMShortPoint Position() const override { return fBox.TopLeft(); }

protected:
    // Offset takes a distance, so the target is turned into one first: from left 5 to x 20 is a
    // shift by 15, and the size stays the same.
    void MoveTo(tavik::MMShortPoint p) override { fBox = fBox.Offset(p.x - fBox.left, p.y - fBox.top); }
    void DrawContent(tavik::MMArtist& artist) override {
        fLog.push_back(fName);
        artist.FillBox(fBox, static_cast<uint8_t>(fName[0]));
    }

private:
    const char* fName;
    tavik::MMShortBox fBox;
    Log& fLog;
};

class MMVisualTest : public ::testing::Test {
protected:
    // fTop is declared after fColors and so is built after it. The artist thus receives a table
    // that already exists and is already zeroed.
    MMVisualTest()
        : fTop(nullptr, nullptr, tavik::MMArtist::Create(tavik::MMShortBox{0, 0, 40, 30}, fColors, false)) {}

    // Returns the colour index in the artist's pixel map, not a colour, so it can be compared with
    // a box's letter.
    uint8_t Pixel(int x, int y) { return *fTop.ScreenArtist().PixelMap().PixelAddress(x, y); }

    tavik::MMColorEntry fColors[256] = {};
    Log fLog;
    tavik::MMTopEnclosure fTop;
};

TEST_F(MMVisualTest, VisualsDrawBackToFrontByLayerAndHitFrontToBack) {
    BoxVisual back("b", {0, 0, 20, 20}, 1, fLog);
    BoxVisual front("f", {10, 10, 30, 30}, 5, fLog);
    BoxVisual middle("m", {5, 5, 15, 15}, 3, fLog);
    // Added out of layer order on purpose: the result must follow the layers 1, 3, 5 and not the
    // order of adding. Pixel (12, 12) lies in all three boxes, (6, 6) in two and (1, 1) only in
    // the back one.
    fTop.AddVisual(&front);
    fTop.AddVisual(&back);
    fTop.AddVisual(&middle);
    fTop.Refresh(nullptr, nullptr);
    EXPECT_EQ(fLog, (Log{"b", "m", "f"}));
    EXPECT_EQ(Pixel(12, 12), 'f');
    EXPECT_EQ(Pixel(6, 6), 'm');
    EXPECT_EQ(Pixel(1, 1), 'b');
    EXPECT_EQ(fTop.FindHit({12, 12}), &front);
    EXPECT_EQ(fTop.FindHit({30, 30}), nullptr); // right and bottom edges are outside

    // Hidden visuals are neither hit nor drawn; only the invalid area redraws.
    fLog.clear();
    front.SetHidden(true);
    EXPECT_EQ(fTop.FindHit({12, 12}), &middle);
    fTop.Refresh(nullptr, nullptr);
    // Both remaining boxes overlap the area the hidden one covered, 10 to 30 in each direction, so
    // both are drawn again.
    EXPECT_EQ(fLog, (Log{"b", "m"}));
    EXPECT_TRUE(fTop.InvalidArea().IsEmpty());
    fLog.clear();
    fTop.Refresh(nullptr, nullptr);
    EXPECT_TRUE(fLog.empty());

    // A layer change re-sorts.
    back.SetLayer(9);
    EXPECT_EQ(fTop.FindHit({6, 6}), &back);
    fTop.RemoveVisual(&front);
}

TEST_F(MMVisualTest, AMoveRedrawsWhereTheVisualWasAndWhereItIs) {
    BoxVisual box("x", {0, 0, 4, 4}, 1, fLog);
    fTop.AddVisual(&box);
    fTop.Refresh(nullptr, nullptr);
    box.SetPosition({10, 10});
    // The invalid area is one rectangle around the old box and the new one, here 0 to 4 joined
    // with 10 to 14, including the untouched space between them.
    EXPECT_EQ(fTop.InvalidArea(), (tavik::MMShortBox{0, 0, 14, 14}));
    box.SetPosition({10, 10}); // unchanged: nothing more
    EXPECT_EQ(fTop.InvalidArea(), (tavik::MMShortBox{0, 0, 14, 14}));
}

// Hidden, moved or taken away, a visual leaves what is below it, or the
// empty screen where nothing is, at the next refresh.
TEST_F(MMVisualTest, AVisualGoneFromAnAreaLeavesWhatIsBelowOrTheEmptyScreen) {
    BoxVisual back("b", {0, 0, 10, 30}, 1, fLog);
    BoxVisual front("f", {5, 5, 15, 15}, 5, fLog);
    fTop.AddVisual(&back);
    fTop.AddVisual(&front);
    fTop.Refresh(nullptr, nullptr);
    ASSERT_EQ(Pixel(12, 12), 'f');
    const uint8_t empty = tavik::MMTopEnclosure::kEmptyScreenIndex;

    front.SetHidden(true);
    EXPECT_EQ(fTop.InvalidArea(), (tavik::MMShortBox{5, 5, 15, 15}));
    fTop.Refresh(nullptr, nullptr);
    for (int y = 5; y < 15; ++y) {
        for (int x = 5; x < 15; ++x) {
            // The back box covers columns 0 to 9 only. From column 10 on nothing lies below the
            // hidden box, so stale letters would stay if the refresh did not clear the area first.
            ASSERT_EQ(Pixel(x, y), x < 10 ? 'b' : empty) << x << "," << y;
        }
    }
    front.SetHidden(false);
    fTop.Refresh(nullptr, nullptr);
    ASSERT_EQ(Pixel(12, 12), 'f');

    front.SetPosition({20, 20});
    fTop.Refresh(nullptr, nullptr);
    EXPECT_EQ(Pixel(12, 12), empty);
    EXPECT_EQ(Pixel(7, 7), 'b');
    EXPECT_EQ(Pixel(25, 25), 'f');

    fTop.RemoveVisual(&front);
    fTop.Refresh(nullptr, nullptr);
    EXPECT_EQ(Pixel(25, 25), empty);
    EXPECT_EQ(Pixel(5, 25), 'b');
    fTop.RemoveVisual(&back);
}

TEST_F(MMVisualTest, ADeletedVisualLeavesItsEnclosure) {
    {
        BoxVisual box("x", {0, 0, 4, 4}, 1, fLog);
        fTop.AddVisual(&box);
        // The box is destroyed without RemoveVisual. Its destructor must take it off the list, or
        // the enclosure would keep a dangling pointer.
        EXPECT_EQ(fTop.VisualCount(), 1);
    }
    EXPECT_EQ(fTop.VisualCount(), 0);
}

// Records what the top enclosure hands to a transition, then cuts.
class RecordingTransition : public tavik::MMTransitionEffect {
public:
    void Show(plat::Canvas8& canvas, const tavik::MMPixelMap& pixels, const tavik::MMShortBox& box,
              const tavik::MMColorEntry* colors) const override {
        // The box is recorded and a real cut still done, so a test can check both the arguments
        // and the canvas pixels. Only the address of the colour table is kept, to show which table
        // was passed.
        fBoxes.push_back(box);
        fColors = colors;
        tavik::MMTransitionCut().Show(canvas, pixels, box, colors);
    }
    // Show is const in the base class, so the fields it records into have to be mutable.
    mutable std::vector<tavik::MMShortBox> fBoxes;
    mutable const tavik::MMColorEntry* fColors = nullptr;
};

TEST(MMTopEnclosureTransition, ACutShowsTheInvalidAreaAtOnceAndAGivenTransitionGetsItWithTheColours) {
    tavik::MMColorEntry grey[256];
    tavik::MMColorEntry red[256];
    for (int i = 0; i < 256; ++i) {
        // The third byte of an entry is red: index 120 gives 0x787878 through the grey table and
        // 0x780000 through the red one.
        grey[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
        red[i] = {0, 0, static_cast<uint8_t>(i), 0};
    }
    plat::Canvas8 canvas(plat::kNoWindow, 40, 30);
    // The artist's bounds start away from 0: the canvas gets pixel columns.
    tavik::MMTopEnclosure top(nullptr, &canvas, tavik::MMArtist::Create(tavik::MMShortBox{10, 5, 50, 35}, grey, false));
    Log log;
    BoxVisual background("b", {10, 5, 50, 35}, 0, log);
    // Less the artist's origin (10, 5), this box covers canvas pixels 10 to 13 both ways. Pixel
    // (14, 14) is thus the first one outside it and shows the background.
    BoxVisual box("x", {20, 15, 24, 19}, 1, log);
    top.AddVisual(&background);
    top.AddVisual(&box);

    // Null: a cut of the invalid area through the artist's colours.
    top.Refresh(nullptr, nullptr);
    EXPECT_EQ(canvas.Pixel(10, 10), 0x787878u); // 'x' is 120
    EXPECT_EQ(canvas.Pixel(14, 14), 0x626262u); // 'b' is 98
    EXPECT_TRUE(top.InvalidArea().IsEmpty());

    RecordingTransition transition;
    top.Refresh(&transition, nullptr); // nothing invalid: nothing shown
    EXPECT_TRUE(transition.fBoxes.empty());
    box.SetPosition({30, 15});
    top.Refresh(&transition, nullptr);
    ASSERT_EQ(transition.fBoxes.size(), 1u);
    // The move from x 20 to x 30 invalidates 20 to 34 across and 15 to 19 down. Less the origin
    // (10, 5) this gives the canvas box 10, 10, 24, 14.
    EXPECT_EQ(transition.fBoxes[0], (tavik::MMShortBox{10, 10, 24, 14}));
    EXPECT_EQ(transition.fColors, top.ScreenArtist().Colors());
    EXPECT_EQ(canvas.Pixel(10, 10), 0x626262u);
    EXPECT_EQ(canvas.Pixel(20, 10), 0x787878u);

    // A colour table shows the whole screen through it.
    top.Refresh(&transition, red);
    ASSERT_EQ(transition.fBoxes.size(), 2u);
    // Nothing was invalid before this call, yet all 40 by 30 pixels are shown, because new colours
    // affect every pixel and not just the changed ones.
    EXPECT_EQ(transition.fBoxes[1], (tavik::MMShortBox{0, 0, 40, 30}));
    EXPECT_EQ(transition.fColors, red);
    EXPECT_EQ(canvas.Pixel(20, 10), 0x780000u);
    top.RemoveVisual(&box);
    top.RemoveVisual(&background);
}

} // namespace
