// The calendar month molecule: its texts, fonts and layers, and the grid
// its hash visual draws over the background and the texts.
#include "tavik/scenes/CalendarMolecule.h"

#include "platform/Font.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMColorTable.h"
#include "tavik/engine/MMFont.h"
#include "tavik/scenes/SceneMolecules.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tavik {
namespace {

constexpr MMShortBox kScreen{0, 0, 400, 300};
constexpr MMShortBox kBox{20, 10, 370, 110}; // 100 pixels high
constexpr uint8_t kPaper = 0;

class ArtistEnclosure : public MMVisualEnclosure {
public:
    // Every entry its own colour, so that pixels keep their index.
    ArtistEnclosure() : fColors(Colors()), fArtist(MMArtist::Create(kScreen, fColors.data(), false)) {}
    static std::vector<MMColorEntry> Colors() {
        std::vector<MMColorEntry> colors(kColorTableEntries);
        for (int i = 0; i < kColorTableEntries; ++i) colors[size_t(i)] = {uint8_t(i), uint8_t(255 - i), 100, 0};
        return colors;
    }
    void InvalidateBox(const MMShortBox&) override {}
    MMArtist* Artist() override { return fArtist.get(); }
    void Render() {
        fArtist->FillBox(kScreen, kPaper);
        Draw(*fArtist, kScreen);
    }
    uint8_t At(int32_t x, int32_t y) const { return *fArtist->PixelMap().PixelAddress(int16_t(x), int16_t(y)); }

private:
    std::vector<MMColorEntry> fColors;
    std::unique_ptr<MMArtist> fArtist;
};

// The engine as the molecule lays the month out: in the box less a pixel.
CalendarDrawingEngine LayoutOf(const MMShortBox& box, int16_t month, int16_t year, int16_t gap) {
    return CalendarDrawingEngine(UUBox(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1), month, year, gap, false);
}

int32_t FontHeight(const MMSystemFont* font) { return font != nullptr ? font->PlatformFont().Description().characterHeight : -1; }

TEST(CalendarMoleculeTest, EveryTextOfTheMonthWithItsFontAndStyle) {
    const int16_t layer = 40;
    CalendarMolecule molecule(kBox, 2, 2027, layer, 0, 5);
    const CalendarDrawingEngine engine = LayoutOf(kBox, 2, 2027, 0);
    // Seven weekday names, then each day; no title strip is asked for.
    ASSERT_EQ(molecule.Texts().size(), size_t(7 + engine.DaysInMonth()));
    EXPECT_EQ(molecule.Font(CalendarDrawingClient::kTitle), nullptr);
    // Fonts come from the first box of their kind: half the header cell's
    // height, a third of the first day cell's.
    const UUBox header = engine.WeekdayBox(0);
    const UUBox day = engine.DayBox(1);
    EXPECT_EQ(FontHeight(molecule.Font(CalendarDrawingClient::kWeekdayName)), int16_t(header.fBottom - header.fTop) / 2);
    EXPECT_EQ(FontHeight(molecule.Font(CalendarDrawingClient::kDayNumber)), int16_t(day.fBottom - day.fTop) / 3);
    EXPECT_EQ(molecule.Font(CalendarDrawingClient::kDayNumber)->PlatformFont().Description().face.empty(), false);

    const MMPointTextVisual& name = *molecule.Texts()[0];
    EXPECT_EQ(name.Layer(), layer);
    EXPECT_EQ(name.Position().x, header.fLeft + (header.fRight - header.fLeft) / 2);
    EXPECT_EQ(name.Position().y, header.fTop + (header.fBottom - header.fTop) / 2);
    const MMPointTextVisual& first = *molecule.Texts()[7];
    EXPECT_EQ(first.Text(), "1");
    EXPECT_EQ(first.Position().x, day.fLeft + (day.fRight - day.fLeft) / 10);
    EXPECT_EQ(first.Position().y, day.fTop + (day.fBottom - day.fTop) / 10);
    // Every text of a kind shares the font of its first.
    EXPECT_EQ(molecule.Texts().back()->Style().font, molecule.Texts()[7]->Style().font);

    // The title, when the engine gives one, takes the title colour.
    EXPECT_TRUE(molecule.DrawText(CalendarDrawingClient::kTitle, UUBox(0, 0, 100, 40), "February"));
    EXPECT_EQ(FontHeight(molecule.Font(CalendarDrawingClient::kTitle)), 20);
    EXPECT_EQ(molecule.Texts().back()->Position().x, 50);
    // An unknown kind adds nothing and stops the visit.
    const size_t count = molecule.Texts().size();
    EXPECT_FALSE(molecule.DrawText(3, UUBox(0, 0, 10, 10), "x"));
    EXPECT_EQ(molecule.Texts().size(), count);
}

TEST(CalendarMoleculeTest, GridLiesOverTheBackgroundAndTexts) {
    const int16_t layer = 40;
    CalendarMolecule molecule(kBox, 2, 2027, layer, 0, 5);
    EXPECT_EQ(molecule.HashVisual()->Layer(), layer + 1);
    EXPECT_EQ(molecule.Background()->Layer(), layer);
    ArtistEnclosure enclosure;
    molecule.AddToEnclosure(&enclosure);
    EXPECT_EQ(enclosure.VisualCount(), int32_t(2 + molecule.Texts().size()));
    enclosure.Render();
    // The background fills the box; the column lines of the grid are drawn
    // in colour 10 over it, down to the last row.
    const CalendarDrawingEngine engine = LayoutOf(kBox, 2, 2027, 0);
    EXPECT_EQ(enclosure.At(engine.ColumnX(1) - 3, engine.RowY(5) - 3), CalendarMolecule::kBackgroundColor);
    EXPECT_EQ(enclosure.At(kBox.left - 1, kBox.top + 5), kPaper);
    int32_t lines = 0;
    for (int32_t i = 1; i < 7; ++i) {
        const int32_t x = engine.ColumnX(i);
        if (enclosure.At(x, engine.RowY(5) - 2) == CalendarHashVisual::kLineColor) ++lines;
    }
    EXPECT_EQ(lines, 6);
    molecule.RemoveFromEnclosure(&enclosure);
    EXPECT_EQ(enclosure.VisualCount(), 0);
}

} // namespace
} // namespace tavik
