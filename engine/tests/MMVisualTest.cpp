#include "engine/MMVisual.h"

#include "engine/MMBitmap.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMEnclosure.h"
#include "engine/MMFont.h"
#include "engine/MMImageDescription.h"
#include "engine/MMSurface.h"
#include "engine/tests/StageFixture.h"
#include "platform/tests/GuiTestSupport.h"
#include "platform/tests/MachineNeeds.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr MMColor kRed = MMColor::MMColorFromRGB(255, 0, 0);
constexpr MMColor kBlue = MMColor::MMColorFromRGB(0, 0, 255);
constexpr uint32_t kBlackPixel = 0x000000;
constexpr uint32_t kRedPixel = 0xFF0000;
constexpr uint32_t kBluePixel = 0x0000FF;

// The root of a tree of one level that records every box its visuals
// invalidate (empty boxes are left out, as the stage's dirty region leaves
// them out). Its coordinates and bounds are those of its surface, or a large
// box without one.
class RecordingEnclosure : public MMEnclosure {
public:
    bool IsNestedIn(const MMEnclosure*) const override { return false; }
    UUBox Bounds() const override { return fSurface ? fSurface->Bounds() : UUBox(-10000, -10000, 10000, 10000); }
    void InvalidateBox(const UUBox& box) override {
        if (box.IsNotEmpty()) fBoxes.push_back(box);
    }
    void InvalidateArea(const UURegion& area) override {
        for (const UUBox& box : area) fBoxes.push_back(box);
    }

    std::vector<UUBox> fBoxes;
};

// A box visual that records the clip box of every DrawContent call.
class ProbeVisual : public MMBoxBasedVisual {
public:
    ProbeVisual(const UUBox& box, int32_t layer) : MMBoxBasedVisual(box, layer) {}
    void DrawContent(MMSurface& surface) override { fClips.push_back(surface.ClipBox()); }

    std::vector<UUBox> fClips;
};

// A cell array whose cells record their calls and draw nothing else.
class ProbeCellArray : public MMCellArrayVisual {
public:
    using MMCellArrayVisual::MMCellArrayVisual;

    struct Call {
        int32_t fColumn;
        int32_t fRow;
        UUBox fBox;
        bool fSelected;
    };
    void DrawCell(MMSurface&, int32_t column, int32_t row, const UUBox& box, bool selected) override {
        fCalls.push_back({column, row, box, selected});
    }

    std::vector<Call> fCalls;
};

MMPalette256 GreyPalette() {
    MMPalette256 palette{};
    for (int i = 0; i < 256; ++i) palette.fEntries[i] = MMRGB{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    return palette;
}

// A 32-bit offscreen surface of 200 x 100 pixels (opaque black) under a
// recording enclosure.
class MMVisualTest : public ::testing::Test {
protected:
    void SetUp() override {
        fSurface = MMMakeOffscreenSurface(32, UUBox(0, 0, 200, 100), GreyPalette());
        ASSERT_TRUE(fSurface.IsSet());
        fEnclosure.SetSurface(fSurface.Get());
    }

    // Red, green and blue of a pixel as 0xRRGGBB.
    uint32_t Pixel(int32_t x, int32_t y) const { return stagefixture::RgbAt(*fSurface, x, y); }
    // The number of pixels of the box with the colour.
    int CountPixels(const UUBox& box, uint32_t rgb) const { return stagefixture::CountRgb(*fSurface, box, rgb); }
    std::vector<UUBox> TakeBoxes() {
        std::vector<UUBox> boxes;
        boxes.swap(fEnclosure.fBoxes);
        return boxes;
    }

    UUOwned<WinMMOffscreenSurface> fSurface;
    RecordingEnclosure fEnclosure;
};

using Boxes = std::vector<UUBox>;

} // namespace

// --- Invalidation rule -------------------------------------------------------------------

TEST_F(MMVisualTest, VisibilityInvalidatesTheShownAreaOnce) {
    MMSolidBoxVisual visual(UUBox(10, 10, 30, 20), kRed, 0);
    fEnclosure.AddVisual(&visual);
    EXPECT_EQ(TakeBoxes(), Boxes{UUBox(10, 10, 30, 20)});

    visual.Hide();
    EXPECT_FALSE(visual.IsShown());
    EXPECT_EQ(TakeBoxes(), Boxes{UUBox(10, 10, 30, 20)});
    visual.Hide();
    EXPECT_TRUE(TakeBoxes().empty());

    // Moved while hidden: nothing to repaint until it is shown where it now is.
    visual.SetPosition(UUPoint(50, 40));
    EXPECT_TRUE(TakeBoxes().empty());
    visual.Show();
    EXPECT_EQ(TakeBoxes(), Boxes{UUBox(50, 40, 70, 50)});
    visual.Show();
    EXPECT_TRUE(TakeBoxes().empty());

    // Only the value 1 counts as shown.
    visual.SetVisibility(static_cast<MMVisual::Visibility>(2));
    EXPECT_FALSE(visual.IsShown());
    EXPECT_EQ(TakeBoxes(), Boxes{UUBox(50, 40, 70, 50)});
    fEnclosure.RemoveVisual(&visual);
}

TEST_F(MMVisualTest, ChangesInvalidateTheOldAndTheNewArea) {
    MMSolidBoxVisual visual(UUBox(10, 10, 30, 20), kRed, 0);
    // Not placed: the setters only store.
    visual.SetPosition(UUPoint(0, 0));
    visual.SetBox(UUBox(10, 10, 30, 20));
    EXPECT_TRUE(TakeBoxes().empty());

    fEnclosure.AddVisual(&visual);
    TakeBoxes();
    visual.SetPosition(UUPoint(40, 10));
    EXPECT_EQ(TakeBoxes(), (Boxes{UUBox(10, 10, 30, 20), UUBox(40, 10, 60, 20)}));
    visual.SetPosition(UUPoint(40, 10));
    visual.SetBox(UUBox(40, 10, 60, 20));
    EXPECT_TRUE(TakeBoxes().empty());

    visual.SetBox(UUBox(0, 0, 5, 5));
    EXPECT_EQ(TakeBoxes(), (Boxes{UUBox(40, 10, 60, 20), UUBox(0, 0, 5, 5)}));

    // Centre of an 11 x 7 box: the halves (5, 3) are truncated.
    visual.SetBox(UUBox(0, 0, 11, 7));
    TakeBoxes();
    visual.SetCenter(UUPoint(100, 50));
    EXPECT_EQ(visual.Bounds(), UUBox(95, 47, 106, 54));
    EXPECT_EQ(visual.Position(), UUPoint(95, 47));

    // A layer change leaves the area as it is: one invalidation.
    TakeBoxes();
    visual.SetLayer(4);
    EXPECT_EQ(visual.Depth(), 4);
    EXPECT_EQ(TakeBoxes(), Boxes{UUBox(95, 47, 106, 54)});
    visual.SetLayer(4);
    EXPECT_TRUE(TakeBoxes().empty());

    fEnclosure.RemoveVisual(&visual);
    EXPECT_EQ(TakeBoxes(), Boxes{UUBox(95, 47, 106, 54)});
    EXPECT_EQ(visual.Enclosure(), nullptr);
    visual.SetPosition(UUPoint(1, 1));
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(MMVisualTest, InvisibleBoxNeverCausesARedrawButIsHit) {
    MMBoxVisual area(UUBox(10, 10, 20, 20), 0);
    fEnclosure.AddVisual(&area);
    area.SetPosition(UUPoint(30, 30));
    area.SetBox(UUBox(0, 0, 50, 50));
    area.Hide();
    area.Show();
    area.SetLayer(3);
    fEnclosure.RemoveVisual(&area);
    EXPECT_TRUE(TakeBoxes().empty());

    // Half-open hit area, for the invisible and the opaque box alike.
    MMSolidBoxVisual solid(UUBox(0, 0, 50, 50), kRed, 0);
    struct Case {
        int32_t x, y;
        bool hit;
    };
    for (const Case& c : {Case{0, 0, true}, Case{49, 49, true}, Case{50, 10, false}, Case{10, 50, false},
                          Case{-1, 0, false}}) {
        EXPECT_EQ(area.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(solid.HitTest(c.x, c.y), c.hit) << c.x << "," << c.y;
        EXPECT_EQ(area.FindHit(c.x, c.y), c.hit ? &area : nullptr);
    }
}

// --- Drawing -------------------------------------------------------------------------------

TEST_F(MMVisualTest, DrawPaintsOncePerRegionBoxClippedToItAndRestoresTheClip) {
    ProbeVisual probe(UUBox(10, 10, 60, 40), 0);
    fEnclosure.AddVisual(&probe);
    fSurface->SetClip(UUBox(0, 0, 200, 35));

    UURegion region;
    region.Add(UUBox(0, 0, 20, 20));    // meets the visual
    region.Add(UUBox(100, 0, 120, 20)); // beside it
    region.Add(UUBox(60, 30, 80, 50));  // only touches its right edge
    region.Add(UUBox(30, 30, 50, 60));  // meets it, partly below the clip
    probe.Draw(*fSurface, region);

    std::vector<UUBox> expected;
    for (const UUBox& box : region) {
        if (box == UUBox(0, 0, 20, 20)) expected.push_back(UUBox(10, 10, 20, 20));
        if (box == UUBox(30, 30, 50, 60)) expected.push_back(UUBox(30, 30, 50, 35));
    }
    EXPECT_EQ(probe.fClips, expected);
    EXPECT_EQ(fSurface->ClipBox(), UUBox(0, 0, 200, 35));

    // An empty visual draws nothing.
    ProbeVisual empty(UUBox(10, 10, 10, 40), 0);
    empty.Draw(*fSurface, UURegion(UUBox(0, 0, 200, 100)));
    EXPECT_TRUE(empty.fClips.empty());
    fEnclosure.RemoveVisual(&probe);
}

TEST_F(MMVisualTest, SolidBoxPaintsOnlyTheUpdateRegion) {
    MMSolidBoxVisual visual(UUBox(10, 10, 50, 30), kRed, 0);
    fEnclosure.AddVisual(&visual);
    UURegion region(UUBox(0, 0, 30, 100));
    fEnclosure.Draw(region);

    EXPECT_EQ(CountPixels(UUBox(10, 10, 30, 30), kRedPixel), 20 * 20);
    EXPECT_EQ(CountPixels(UUBox(30, 10, 50, 30), kBlackPixel), 20 * 20); // outside the region
    EXPECT_EQ(CountPixels(UUBox(0, 0, 200, 100), kRedPixel), 20 * 20);   // nothing outside the box
    fEnclosure.RemoveVisual(&visual);
}

// --- Cell arrays ---------------------------------------------------------------------------

TEST_F(MMVisualTest, CellArrayCountsAndLocatesCells) {
    ProbeCellArray cells(UUBox(10, 20, 35, 41), 10, 7, kBlue, kRed, 0);
    EXPECT_EQ(cells.ColumnCount(), 3); // 25 wide: a partial third cell counts
    EXPECT_EQ(cells.RowCount(), 3);
    EXPECT_EQ(cells.Selection().fX, -1);
    EXPECT_EQ(cells.CellBox(2, 1), UUBox(30, 27, 40, 34));
    EXPECT_EQ(cells.CellAt(UUPoint(29, 34)), UUPoint(1, 2));
    EXPECT_EQ(cells.CellAt(UUPoint(10, 20)), UUPoint(0, 0));

    ProbeCellArray grid(UUPoint(5, 5), 4, 2, 8, 6, kBlue, kRed, 0);
    EXPECT_EQ(grid.Bounds(), UUBox(5, 5, 37, 17));
    EXPECT_EQ(grid.ColumnCount(), 4);
    EXPECT_EQ(grid.RowCount(), 2);

    // A new box or cell size recounts.
    grid.SetBox(UUBox(0, 0, 17, 6));
    EXPECT_EQ(grid.ColumnCount(), 3);
    EXPECT_EQ(grid.RowCount(), 1);
    fEnclosure.AddVisual(&grid);
    TakeBoxes();
    grid.SetCellSize(UUDelta(17, 3));
    EXPECT_EQ(grid.ColumnCount(), 1);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(TakeBoxes(), Boxes{UUBox(0, 0, 17, 6)});

    // A cell size of 0 gives no cells rather than a division by zero.
    grid.SetCellSize(UUDelta(0, 3));
    EXPECT_EQ(grid.ColumnCount(), 0);
    EXPECT_EQ(grid.CellAt(UUPoint(3, 3)), UUPoint(-1, -1));
    fEnclosure.RemoveVisual(&grid);
}

TEST_F(MMVisualTest, CellArraySelectionRepaintsTheOldAndTheNewCell) {
    ProbeCellArray cells(UUBox(10, 20, 35, 41), 10, 7, kBlue, kRed, 0);
    fEnclosure.AddVisual(&cells);
    TakeBoxes();
    // From no selection: only the new cell.
    cells.SetSelection(UUPoint(1, 1));
    EXPECT_EQ(TakeBoxes(), Boxes{UUBox(20, 27, 30, 34)});
    cells.SetSelection(UUPoint(1, 1));
    EXPECT_TRUE(TakeBoxes().empty());
    // The partial cell is repainted within the visual's box.
    cells.SetSelection(UUPoint(2, 0));
    EXPECT_EQ(TakeBoxes(), (Boxes{UUBox(20, 27, 30, 34), UUBox(30, 20, 35, 27)}));
    cells.SetSelection(UUPoint(-1, -1));
    EXPECT_EQ(TakeBoxes(), Boxes{UUBox(30, 20, 35, 27)});
    fEnclosure.RemoveVisual(&cells);
}

TEST_F(MMVisualTest, CellArrayDrawsTheCellsInTheClipAndClipsThePartialCell) {
    ProbeCellArray cells(UUBox(10, 20, 35, 30), 10, 10, kBlue, kRed, 0);
    cells.SetSelection(UUPoint(2, 0));
    fEnclosure.AddVisual(&cells);
    fEnclosure.Draw(UURegion(UUBox(0, 0, 200, 100)));

    ASSERT_EQ(cells.fCalls.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cells.fCalls[i].fColumn, i);
        EXPECT_EQ(cells.fCalls[i].fRow, 0);
        EXPECT_EQ(cells.fCalls[i].fSelected, i == 2);
    }
    EXPECT_EQ(cells.fCalls[2].fBox, UUBox(30, 20, 40, 30));
    EXPECT_EQ(CountPixels(UUBox(10, 20, 30, 30), kBluePixel), 20 * 10);
    EXPECT_EQ(CountPixels(UUBox(30, 20, 35, 30), kRedPixel), 5 * 10);
    EXPECT_EQ(CountPixels(UUBox(35, 20, 40, 30), kBlackPixel), 5 * 10); // clipped to the box

    // A region over the first cell only asks for that cell.
    cells.fCalls.clear();
    fEnclosure.Draw(UURegion(UUBox(0, 0, 15, 100)));
    ASSERT_EQ(cells.fCalls.size(), 1u);
    EXPECT_EQ(cells.fCalls[0].fColumn, 0);
    fEnclosure.RemoveVisual(&cells);
}

// --- Pictures ------------------------------------------------------------------------------

namespace {

// A 10 x 4 32-bit picture whose transparency byte is 25 x column (0 in
// column 0 up to 225 in column 9), except column 9 of row 0, which is fully
// opaque, and row 3, which is clear; colour red in column 0, blue elsewhere.
// Slot 1 holds a plain copy picture of 3 x 3 whose pixel (x, y) is red
// 100 x, green 100 y, blue 50.
class MMPictureVisualTest : public MMVisualTest {
protected:
    MMPictureVisualTest() : fCollection(4, 31) {
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                uint8_t* p = &fPixels[static_cast<size_t>((y * 10 + x) * 4)];
                p[0] = x == 0 ? 0 : 255;
                p[1] = 0;
                p[2] = x == 0 ? 255 : 0;
                p[3] = y == 3 ? 255 : (y == 0 && x == 9) ? 0 : uint8_t(25 * x);
            }
        MMBitmap image = MMBitmap::MMBitmapOver(UUBox(0, 0, 10, 4), kMMDepth32, fPixels.data(), 40);
        image.fTransferMode = kMMTransferBlend;
        fPicture = fCollection.StoreBitmap(0, image, nullptr);
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x) {
                uint8_t* p = &fCopyPixels[static_cast<size_t>((y * 3 + x) * 4)];
                p[0] = 50;
                p[1] = uint8_t(100 * y);
                p[2] = uint8_t(100 * x);
                p[3] = 0;
            }
        MMBitmap copy = MMBitmap::MMBitmapOver(UUBox(0, 0, 3, 3), kMMDepth32, fCopyPixels.data(), 12);
        fCopy = fCollection.StoreBitmap(1, copy, nullptr);
    }
    void SetUp() override {
        MMVisualTest::SetUp();
        ASSERT_TRUE(fPicture.IsSet());
        ASSERT_TRUE(fCopy.IsSet());
    }

    std::vector<uint8_t> fPixels = std::vector<uint8_t>(10 * 4 * 4);
    std::vector<uint8_t> fCopyPixels = std::vector<uint8_t>(3 * 3 * 4);
    MMBitmapPictureCollection fCollection;
    MMPictureHandle fPicture;
    MMPictureHandle fCopy;
};

} // namespace

TEST_F(MMPictureVisualTest, WithoutPictureItIsEmptyAndNeverHit) {
    MMPictureVisual visual(UUPoint(20, 20), 0);
    EXPECT_EQ(visual.Bounds(), UUBox(0, 0, 0, 0));
    EXPECT_EQ(visual.Position(), UUPoint(20, 20));
    EXPECT_FALSE(visual.IsOpaque());
    visual.SetHitThreshold(255);
    EXPECT_FALSE(visual.HitTest(20, 20));
    EXPECT_FALSE(visual.HitTest(0, 0));
    fEnclosure.AddVisual(&visual);
    fEnclosure.Draw(UURegion(UUBox(0, 0, 200, 100)));
    EXPECT_EQ(CountPixels(UUBox(0, 0, 200, 100), kBlackPixel), 200 * 100);
    EXPECT_TRUE(TakeBoxes().empty());

    // Setting a picture paints its new area; the same picture again nothing.
    visual.SetPicture(fPicture);
    EXPECT_EQ(visual.Bounds(), UUBox(20, 20, 30, 24));
    EXPECT_EQ(TakeBoxes(), Boxes{UUBox(20, 20, 30, 24)});
    visual.SetPicture(MMPictureHandle(&fCollection, 0));
    EXPECT_TRUE(TakeBoxes().empty());
    visual.SetPicture(fCopy);
    EXPECT_EQ(TakeBoxes(), (Boxes{UUBox(20, 20, 30, 24), UUBox(20, 20, 23, 23)}));
    EXPECT_TRUE(visual.IsOpaque());
    visual.SetPicture(MMPictureHandle());
    EXPECT_EQ(TakeBoxes(), Boxes{UUBox(20, 20, 23, 23)});
    fEnclosure.RemoveVisual(&visual);
}

TEST_F(MMPictureVisualTest, HitThresholdDecidesWhichPixelsHit) {
    MMPictureVisual visual(UUPoint(100, 0), fPicture, 0);
    EXPECT_FALSE(visual.IsOpaque()); // a blend picture
    struct Case {
        int32_t threshold;
        int32_t column;
        int32_t row;
        bool hit;
    };
    const Case cases[] = {
        {0, 0, 1, true},     // opaque
        {0, 1, 1, false},    // transparency 25
        {0, 9, 0, true},     // the opaque pixel of column 9
        {25, 1, 1, true},    {24, 1, 1, false}, {200, 8, 2, true}, {199, 8, 2, false},
        {254, 5, 3, false},  // clear
        {255, 5, 3, true},   // 255: every point of the bounds, clear pixels included
        {255, 10, 0, false}, // outside the bounds
    };
    for (const Case& c : cases) {
        visual.SetHitThreshold(c.threshold);
        EXPECT_EQ(visual.HitTest(100 + c.column, c.row), c.hit)
            << "threshold " << c.threshold << " at " << c.column << "," << c.row;
    }
}

TEST_F(MMPictureVisualTest, FlipsMirrorTheHitTest) {
    MMPictureVisual visual(UUPoint(100, 0), fPicture, 0);
    fEnclosure.AddVisual(&visual);
    TakeBoxes();
    // (100, 0) is column 0 (opaque) unflipped; flipped it tests column 9,
    // whose row 0 is opaque and row 1 not.
    EXPECT_TRUE(visual.HitTest(100, 1));
    visual.SetHorizontalFlip(true);
    EXPECT_EQ(TakeBoxes(), Boxes{UUBox(100, 0, 110, 4)});
    EXPECT_TRUE(visual.HorizontalFlip());
    EXPECT_TRUE(visual.HitTest(100, 0));
    EXPECT_FALSE(visual.HitTest(100, 1));
    EXPECT_TRUE(visual.HitTest(109, 1)); // column 0
    // Vertically flipped, row 3 (clear) comes to the top.
    visual.SetHorizontalFlip(false);
    visual.SetVerticalFlip(true);
    EXPECT_FALSE(visual.HitTest(100, 0));
    EXPECT_TRUE(visual.HitTest(100, 3)); // row 0, column 0
    EXPECT_TRUE(visual.HitTest(109, 3)); // row 0, column 9
    EXPECT_FALSE(visual.HitTest(109, 2));
    fEnclosure.RemoveVisual(&visual);
}

TEST_F(MMPictureVisualTest, DrawsThePictureMirroredByTheFlips) {
    MMPictureVisual visual(UUPoint(10, 20), fCopy, 0);
    fEnclosure.AddVisual(&visual);
    struct Case {
        bool horizontal;
        bool vertical;
    };
    for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        visual.SetHorizontalFlip(c.horizontal);
        visual.SetVerticalFlip(c.vertical);
        fEnclosure.Draw(UURegion(UUBox(0, 0, 200, 100)));
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 3; ++x) {
                const uint32_t sx = c.horizontal ? 2 - x : x;
                const uint32_t sy = c.vertical ? 2 - y : y;
                EXPECT_EQ(Pixel(10 + x, 20 + y), (100 * sx) << 16 | (100 * sy) << 8 | 50)
                    << "flips " << c.horizontal << c.vertical << " at " << x << "," << y;
            }
    }
    EXPECT_EQ(CountPixels(UUBox(0, 0, 200, 100), kBlackPixel), 200 * 100 - 9);

    // Only the region's part is repainted.
    fSurface->FillBox(UUBox(0, 0, 200, 100), MMColor::MMColorFromRGB(0, 0, 0));
    fEnclosure.Draw(UURegion(UUBox(11, 0, 200, 21)));
    EXPECT_EQ(CountPixels(UUBox(0, 0, 200, 100), kBlackPixel), 200 * 100 - 2);
    EXPECT_EQ(Pixel(11, 20), (100u << 16) | (200u << 8) | 50); // both flips: source (1, 2)
    fEnclosure.RemoveVisual(&visual);
}

TEST_F(MMPictureVisualTest, DefaultThresholdAppliesToLaterVisuals) {
    MMPictureVisual before(UUPoint(0, 0), fPicture, 0);
    MMPictureBasedVisual::SetDefaultHitThreshold(100);
    MMPictureVisual after(UUPoint(0, 0), fPicture, 0);
    MMPictureBasedVisual::SetDefaultHitThreshold(0);
    EXPECT_EQ(before.HitThreshold(), 0);
    EXPECT_EQ(after.HitThreshold(), 100);
    EXPECT_FALSE(before.HitTest(4, 1));
    EXPECT_TRUE(after.HitTest(4, 1));
}

TEST_F(MMPictureVisualTest, ButtonShowsThePictureOfItsState) {
    MMPictureButtonVisual button(fPicture, fCopy, UUPoint(5, 5), 0);
    EXPECT_TRUE(button.Picture() == fPicture);
    fEnclosure.AddVisual(&button);
    TakeBoxes();

    button.Highlight();
    EXPECT_EQ(button.HighlightState(), 1);
    EXPECT_TRUE(button.Picture() == fCopy);
    EXPECT_EQ(TakeBoxes(), (Boxes{UUBox(5, 5, 15, 9), UUBox(5, 5, 8, 8)}));
    button.Highlight();
    EXPECT_TRUE(TakeBoxes().empty());

    // The picture of the other state is stored without being shown.
    button.SetNormalPicture(MMPictureHandle());
    EXPECT_TRUE(button.Picture() == fCopy);
    EXPECT_TRUE(TakeBoxes().empty());
    button.Unhighlight();
    EXPECT_FALSE(button.Picture().IsSet());
    button.SetNormalPicture(fPicture);
    EXPECT_TRUE(button.Picture() == fPicture);
    button.SetHighlight(1);
    EXPECT_TRUE(button.Picture() == fCopy);
    // Seen as a highlightable (as the interpreters see it).
    MMHighlightable& highlightable = button;
    highlightable.Unhighlight();
    EXPECT_TRUE(button.Picture() == fPicture);
    fEnclosure.RemoveVisual(&button);
}

// --- Text ----------------------------------------------------------------------------------

namespace {

class MMPointTextVisualTest : public MMVisualTest {
protected:
    MMSystemFont fFont{"DejaVu Sans", 20, MMSystemFont::kWeightNormal, false, false};
};

} // namespace

TEST_F(MMPointTextVisualTest, SetTextTakesALengthOrTheWholeText) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    MMPointTextVisual visual(UUPoint(10, 20), "hello", 0);
    EXPECT_STREQ(visual.Text(), "hello");
    struct Case {
        const char* text;
        int32_t length;
        const char* expected; // null: no text
    };
    const Case cases[] = {
        {"hello", 3, "hel"}, {"hello", 0, "hello"}, {"hello", -4, "hello"},
        {nullptr, 0, nullptr}, {"", 0, nullptr}, {nullptr, 5, nullptr},
    };
    for (const Case& c : cases) {
        visual.SetText(c.text, c.length);
        if (c.expected) {
            EXPECT_STREQ(visual.Text(), c.expected);
        } else {
            EXPECT_EQ(visual.Text(), nullptr);
        }
    }
    // A new visual: no font, no colour, left and baseline placement.
    MMPointTextVisual fresh(UUPoint(1, 2), 0);
    EXPECT_EQ(fresh.Text(), nullptr);
    EXPECT_EQ(fresh.Attributes().fFont, nullptr);
    EXPECT_EQ(fresh.Attributes().fColor.fIndex, MMColor::kNoColor);
    EXPECT_EQ(fresh.Attributes().fJustification, 0);
    EXPECT_EQ(fresh.Attributes().fVerticalAnchor, 0);
}

TEST_F(MMPointTextVisualTest, BoundsFollowTheFontOnceMeasurable) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    MMPointTextVisual visual(UUPoint(40, 60), "Hello", 0);
    visual.SetStyle(&fFont, kRed, 0, 1);
    EXPECT_EQ(visual.Attributes().fVerticalAnchor, 0);
    EXPECT_EQ(visual.Attributes().fJustification, 1);
    // Not placed: nothing can measure it.
    EXPECT_EQ(visual.Bounds(), UUBox(40, 60, 40, 60));

    fEnclosure.AddVisual(&visual);
    const UUBox expected = fSurface->MeasureText("Hello", 40, 60, visual.Attributes());
    EXPECT_TRUE(expected.IsNotEmpty());
    EXPECT_EQ(visual.Bounds(), expected);
    EXPECT_EQ(TakeBoxes(), Boxes{expected});
    EXPECT_LT(expected.fTop, 60);
    EXPECT_GT(expected.fBottom, 60);

    // A style change repaints the old and the new extent.
    visual.SetJustification(0);
    const UUBox left = fSurface->MeasureText("Hello", 40, 60, visual.Attributes());
    EXPECT_EQ(left.fLeft, 40);
    EXPECT_EQ(left.Width(), expected.Width());
    EXPECT_EQ(expected.fLeft, 40 - expected.Width() / 2);
    EXPECT_EQ(visual.Bounds(), left);
    EXPECT_EQ(TakeBoxes(), (Boxes{expected, left}));

    visual.SetText("Hi", 0);
    EXPECT_EQ(visual.Bounds(), fSurface->MeasureText("Hi", 40, 60, visual.Attributes()));

    // Without a font it has empty bounds and draws nothing.
    visual.SetFont(nullptr);
    EXPECT_EQ(visual.Bounds(), UUBox(40, 60, 40, 60));
    fEnclosure.Draw(UURegion(UUBox(0, 0, 200, 100)));
    EXPECT_EQ(CountPixels(UUBox(0, 0, 200, 100), kBlackPixel), 200 * 100);

    // Removed: the extent is unknown again.
    visual.SetFont(&fFont);
    fEnclosure.RemoveVisual(&visual);
    EXPECT_EQ(visual.Bounds(), UUBox(40, 60, 40, 60));
}

TEST_F(MMPointTextVisualTest, DrawsItsTextInsideItsBounds) {
    NEED_MACHINE(testsupport::MissingTestFonts());
    MMPointTextVisual visual(UUPoint(20, 50), "Hello", 0);
    MMTextAttributes attributes;
    attributes.fFont = &fFont;
    attributes.fColor = MMColor::MMColorFromRGB(255, 255, 255);
    visual.SetAttributes(attributes);
    fEnclosure.AddVisual(&visual);
    fEnclosure.Draw(UURegion(UUBox(0, 0, 200, 100)));

    const UUBox bounds = visual.Bounds();
    const int ink = 200 * 100 - CountPixels(UUBox(0, 0, 200, 100), kBlackPixel);
    EXPECT_GT(ink, 20);
    // Every inked pixel lies inside the bounds.
    EXPECT_EQ(bounds.Area() - CountPixels(bounds, kBlackPixel), ink);

    // Moving the anchor moves the bounds with it.
    TakeBoxes();
    visual.SetPosition(UUPoint(30, 50));
    EXPECT_EQ(visual.Bounds(), bounds + UUDelta(10, 0));
    EXPECT_EQ(TakeBoxes(), (Boxes{bounds, bounds + UUDelta(10, 0)}));
    fEnclosure.RemoveVisual(&visual);
}

// --- Enclosure visuals ---------------------------------------------------------------------

TEST_F(MMVisualTest, EnclosureVisualOwnsItsChildAndHandsItTheSurface) {
    UUOwned<MMChildEnclosure> owned(new MMChildEnclosure);
    MMChildEnclosure* child = owned.Get();
    MMChildWindowVisual window(owned);
    EXPECT_FALSE(owned.IsSet());
    EXPECT_EQ(window.ChildEnclosure(), child);
    EXPECT_EQ(child->EnclosureVisual(), &window);
    EXPECT_EQ(window.Bounds(), UUBox(0, 0, 0, 0));
    EXPECT_EQ(window.Depth(), 10000);

    // The offset follows the box's top-left, by box and by position.
    window.SetBox(UUBox(100, 50, 180, 90));
    EXPECT_EQ(child->Offset(), UUDelta(100, 50));
    window.SetPosition(UUPoint(60, 10));
    EXPECT_EQ(child->Offset(), UUDelta(60, 10));
    EXPECT_EQ(window.Bounds(), UUBox(60, 10, 140, 50));

    EXPECT_EQ(child->Surface(), nullptr);
    fEnclosure.AddVisual(&window);
    EXPECT_EQ(child->Surface(), fSurface.Get());
    fEnclosure.RemoveVisual(&window);
    EXPECT_EQ(child->Surface(), nullptr);

    // A plain enclosure visual keeps the child's offset.
    MMEnclosureVisual plain(MMChildEnclosure::MMChildEnclosureWithOffset(UUDelta(7, 8)));
    plain.SetBox(UUBox(0, 0, 20, 20));
    EXPECT_EQ(plain.ChildEnclosure()->Offset(), UUDelta(7, 8));
}

TEST_F(MMVisualTest, EnclosureVisualIsHitWhereItsChildIs) {
    MMChildWindowVisual window(UUOwned<MMChildEnclosure>(new MMChildEnclosure));
    window.SetBox(UUBox(100, 50, 150, 80));
    MMSolidBoxVisual inner(UUBox(0, 0, 10, 10), kRed, 0);      // (100, 50)-(110, 60) outside
    MMSolidBoxVisual overhang(UUBox(45, 0, 70, 10), kRed, 0);  // reaches beyond the box
    window.ChildEnclosure()->AddVisual(&inner);
    window.ChildEnclosure()->AddVisual(&overhang);
    fEnclosure.AddVisual(&window);

    EXPECT_EQ(window.FindHit(105, 55), &inner);
    EXPECT_TRUE(window.HitTest(105, 55));
    EXPECT_EQ(window.FindHit(120, 55), nullptr); // in the box, nothing there
    EXPECT_FALSE(window.HitTest(120, 55));
    EXPECT_EQ(window.FindHit(147, 55), &overhang);
    EXPECT_EQ(window.FindHit(160, 55), nullptr); // the overhang outside the box
    EXPECT_EQ(fEnclosure.FindHit(UUPoint(105, 55)), &inner);

    window.ChildEnclosure()->RemoveVisual(&inner);
    window.ChildEnclosure()->RemoveVisual(&overhang);
    fEnclosure.RemoveVisual(&window);
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
