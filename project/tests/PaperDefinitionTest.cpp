// Paper definitions from hand-made paper records, face layouts and their
// placements, the zoom levels' view boxes and the placement's file record.

#include "project/PaperDefinition.h"

#include "foundation/UUMemory.h"
#include "foundation/tests/CountingAllocator.h"
#include "project/ContentCatalog.h"
#include "project/tests/CatalogFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

using catalogtest::CatalogTest;
using catalogtest::Dir;
using catalogtest::PlacementRow;
using catalogtest::Record;

class PaperDefinitionTest : public CatalogTest {
protected:
    // A pack of the papers (entries 1 to n) and the given further tables
    // (entries n + 1 on), with a string file of texts 1 to 50 ("text <n>").
    const ContentCatalog& Load(const std::vector<Record>& papers, const std::vector<Record>& tables = {}) {
        std::vector<std::pair<uint32_t, std::string>> texts;
        for (uint32_t n = 1; n <= 50; ++n) texts.emplace_back(n, "text " + std::to_string(n));
        return LoadRecords(70, "Papers", 3, papers, tables, texts);
    }
};

TEST_F(PaperDefinitionTest, EveryTagWithItsDefault) {
    const ContentCatalog& catalog =
        Load({Record()
                  .Long(0, 1)
                  .Long(1, 7)
                  .Long(2, 1)
                  .Long(3, 2)
                  .Long(4, 21)
                  .Long(3, 3)
                  .Long(4, 23)
                  .Short(5, 100)
                  .Point(6, 850, 1100)
                  .Long(7, 9)
                  .Long(8, 2)
                  .Long(12, 1),
              Record().Long(1, 8).Point(9, 3, 2).Point(10, 10, 20).Ref(11, 3).Long(15, 4)});
    ASSERT_EQ(catalog.PaperCount(), 2);
    const PaperDefinition& plain = *catalog.PaperAt(0);
    EXPECT_EQ(plain.PaperID(), 7);
    EXPECT_STREQ(plain.Name(), "text 1");
    EXPECT_EQ(plain.Region(), 1);
    EXPECT_EQ(plain.FaceDPI(), 100);
    EXPECT_EQ(plain.CellSize(), UUPoint(850, 1100));
    EXPECT_EQ(plain.PaperSize(), 9);
    EXPECT_EQ(plain.Orientation(), 2);
    EXPECT_EQ(plain.PrintFitMode(), 1);
    // Without tags 9, 10 and 11: one cell, no gaps, no button table, one
    // prompt slot (empty).
    EXPECT_EQ(plain.CellsAcrossDown(), UUPoint(1, 1));
    EXPECT_EQ(plain.CellGap(), UUPoint(0, 0));
    EXPECT_EQ(plain.PaneButtonTable(), -1);
    EXPECT_EQ(plain.CellCount(), 1);
    EXPECT_EQ(plain.PagePrompt(0), nullptr);
    EXPECT_EQ(plain.FaceLayoutCount(), 0);
    EXPECT_EQ(plain.PaneCount(), 0);
    EXPECT_EQ(plain.ItemPicture(0), -1);
    // Project types and their names, parallel.
    ASSERT_EQ(plain.ProjectTypeCount(), 2);
    EXPECT_EQ(plain.ProjectType(0), 21);
    EXPECT_EQ(plain.ProjectType(1), 23);
    EXPECT_EQ(plain.ProjectType(2), 0);
    EXPECT_EQ(plain.ProjectType(-1), 0);
    EXPECT_STREQ(plain.NameForProjectType(1), "text 3");
    EXPECT_EQ(plain.NameForProjectType(2), nullptr);
    EXPECT_EQ(plain.NameForProjectType(-1), nullptr);

    const PaperDefinition& sheet = *catalog.PaperAt(1);
    EXPECT_EQ(sheet.CellsAcrossDown(), UUPoint(3, 2));
    EXPECT_EQ(sheet.CellGap(), UUPoint(10, 20));
    EXPECT_EQ(sheet.PaneButtonTable(), MakeResourceID(70, 3));
    EXPECT_EQ(sheet.CellCount(), 6);
    EXPECT_STREQ(sheet.PagePrompt(0), "text 4");
    EXPECT_EQ(sheet.PagePrompt(5), nullptr);
    EXPECT_EQ(sheet.FaceDPI(), 0) << "a missing mandatory tag reads its neutral value";
}

TEST_F(PaperDefinitionTest, PromptsItemPicturesAndFaceLayouts) {
    // Entries: 1 and 2 papers, 3 and 4 face layouts, 5 a text-size table.
    const Record front = Record(40)
                             .Units(PlacementRow(100, 200, 500, 800, -1, 180, 1, 10, 10, -10, -10, 0, 3, 75, 5, -1))
                             .Units(PlacementRow(0, 0, 10, 10, 0x00400001, 90, 2, 0, 0, 0, 0, 1, 2, 100, -1, 5));
    const Record single = Record(40).Units(PlacementRow(1, 2, 3, 4, -1, 0, 0, 0, 0, 0, 0, 0, 0, 100, -1, -1));
    const Record sizes = Record(16).Units({8, 10, 12, 14, 18, 24, 36, 48});
    const ContentCatalog& catalog = Load(
        {Record()
             .Long(1, 1)
             .Point(9, 2, 2)
             .Long(15, 10)
             .Long(15, 0)
             .Long(15, 12)
             .Ref(13, 3)
             .Ref(13, 4)
             .Ref(13, 4)
             .Long(14, 501)
             .Long(14, 502),
         Record().Long(1, 2).Ref(13, 3).Ref(13, 4).Long(14, 601).Long(14, 602).Long(15, 1).Long(15, 2)},
        {front, single, sizes});
    ASSERT_EQ(catalog.PaperCount(), 2);
    const PaperDefinition& paper = *catalog.PaperAt(0);

    // A 2 x 2 paper with three tag-15 rows: cells 0 and 2 have prompts, 1
    // has number 0, 3 has none.
    EXPECT_STREQ(paper.PagePrompt(0), "text 10");
    EXPECT_EQ(paper.PagePrompt(1), nullptr);
    EXPECT_STREQ(paper.PagePrompt(2), "text 12");
    EXPECT_EQ(paper.PagePrompt(3), nullptr);
    EXPECT_EQ(paper.PagePrompt(4), nullptr);
    EXPECT_EQ(paper.PagePrompt(-1), nullptr);
    // Three face layouts and two tag-14 rows: no item pictures.
    EXPECT_EQ(paper.ItemPicture(0), -1);

    ASSERT_EQ(paper.FaceLayoutCount(), 3);
    EXPECT_EQ(paper.PaneCount(), 2);
    EXPECT_EQ(paper.PlacementCount(1), 1);
    EXPECT_EQ(paper.PlacementCount(3), 0);
    const PanePlacement p = paper.Placement(0, 0);
    EXPECT_EQ(p.fBox, UUBox(100, 200, 500, 800));
    EXPECT_EQ(p.fInnerBox, UUBox(110, 210, 490, 790));
    EXPECT_EQ(p.fOverlayArt, -1);
    EXPECT_EQ(p.fRotation, 180);
    EXPECT_EQ(p.fPrintFit, 1);
    EXPECT_EQ(p.fZoomLevel, eFitToWindow);
    EXPECT_EQ(p.fZoomedLevel, eFitToWindowX2);
    EXPECT_EQ(p.fPatternScale, 75);
    const int16_t expected[8] = {8, 10, 12, 14, 18, 24, 36, 48};
    const int16_t none[8] = {};
    EXPECT_EQ(std::memcmp(p.fTextSizes, expected, sizeof expected), 0);
    EXPECT_EQ(std::memcmp(p.fZoomedTextSizes, none, sizeof none), 0) << "no table: no sizes";
    const PanePlacement q = paper.Placement(0, 1);
    EXPECT_EQ(q.fOverlayArt, 0x00400001);
    EXPECT_EQ(q.fRotation, 90);
    EXPECT_EQ(std::memcmp(q.fZoomedTextSizes, expected, sizeof expected), 0);
    EXPECT_EQ(paper.Placement(1, 0).fBox, UUBox(1, 2, 3, 4));
    EXPECT_EQ(paper.Placement(0, 2).fBox, UUBox(0, 0, 0, 0)) << "outside: a default placement";
    EXPECT_EQ(paper.Placement(-1, 0).fOverlayArt, -1);

    // Two face layouts and two pictures: kept. Prompts beyond the one cell
    // are not.
    const PaperDefinition& pictured = *catalog.PaperAt(1);
    EXPECT_EQ(pictured.ItemPicture(0), 601);
    EXPECT_EQ(pictured.ItemPicture(1), 602);
    EXPECT_EQ(pictured.ItemPicture(2), -1);
    EXPECT_EQ(pictured.CellCount(), 1);
    EXPECT_STREQ(pictured.PagePrompt(0), "text 1");
}

TEST_F(PaperDefinitionTest, AFaceLayoutThatCannotBeBuiltRefusesThePaper) {
    // Entries: 1 to 3 papers, 4 a face layout of 38-byte rows, 5 a good one.
    const ContentCatalog& catalog =
        Load({Record().Long(1, 1).Ref(13, 5).Ref(13, 4), Record().Long(1, 2).Short(13, 0),
              Record().Long(1, 3).Ref(13, 5)},
             {Record(38).Units({0, 0, 10, 10}), Record(40).Units(PlacementRow(0, 0, 9, 9, -1, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                               100, -1, -1))});
    ASSERT_EQ(catalog.PaperCount(), 1);
    EXPECT_EQ(catalog.PaperAt(0)->PaperID(), 3);
}

// Adds up the bytes of the blocks it hands out.
class ByteCounter : public ALAllocator {
public:
    void* Allocate(size_t size, const ALAllocationSite& site) override {
        fBytes += size;
        return ALAllocator::Allocate(size, site);
    }
    std::atomic<size_t> fBytes{0};
};

// A record may name one face layout table in every tag-13 row: the rows
// share the table's placements, read once, so n rows naming a table of n
// rows hold n placements, not n times n (2000 x 2000 placements would take
// hundreds of megabytes from a pack of a hundred kilobytes).
TEST_F(PaperDefinitionTest, FaceLayoutRowsNamingOneTableShareIt) {
    constexpr int32_t kRows = 2000;
    // Entries: 1 the paper, 2 the face layout, 3 a text-size table.
    Record paper;
    paper.Long(1, 9);
    for (int32_t i = 0; i < kRows; ++i) paper.Ref(13, 2);
    Record layout(40);
    for (int32_t row = 0; row < kRows; ++row)
        layout.Units(PlacementRow(static_cast<int16_t>(row), 0, static_cast<int16_t>(row + 10), 10, -1, 0, 0, 0, 0,
                                  0, 0, 0, 0, 100, 3, 3));
    const Record sizes = Record(16).Units({8, 10, 12, 14, 18, 24, 36, 48});

    // A static counter: blocks made while it counts may be freed after the
    // test through it.
    static ByteCounter counter;
    counter.fBytes = 0;
    const ContentCatalog* catalog = nullptr;
    {
        const ScopedAllocatorPointer counting(UUGrowableArrayAllocator, &counter);
        catalog = &Load({paper}, {layout, sizes});
    }
    ASSERT_EQ(catalog->PaperCount(), 1);
    const PaperDefinition& read = *catalog->PaperAt(0);
    ASSERT_EQ(read.FaceLayoutCount(), kRows);
    const int16_t expected[8] = {8, 10, 12, 14, 18, 24, 36, 48};
    for (int32_t i : {0, 1, kRows - 1}) {
        ASSERT_EQ(read.PlacementCount(i), kRows) << i;
        for (int32_t j : {0, kRows - 1}) {
            const PanePlacement placement = read.Placement(i, j);
            EXPECT_EQ(placement.fBox, UUBox(j, 0, j + 10, 10)) << i << ' ' << j;
            EXPECT_EQ(std::memcmp(placement.fTextSizes, expected, sizeof expected), 0) << i << ' ' << j;
            EXPECT_EQ(std::memcmp(placement.fZoomedTextSizes, expected, sizeof expected), 0) << i << ' ' << j;
        }
    }
    // One copy of the placements and the layouts' list, with room to grow.
    EXPECT_LT(counter.fBytes.load(), size_t{8} * kRows * sizeof(PanePlacement)) << counter.fBytes.load();
}

TEST(PaneZoom, ViewBoxesOfTheZoomLevels) {
    const UUBox area(0, 0, 400, 400);
    const UUBox pane(0, 0, 400, 300);
    struct Case {
        int32_t level;
        UUBox pane;
        UUBox area;
        UUBox view;
    };
    const Case cases[] = {
        {eFitToWindow, pane, area, UUBox(0, 50, 400, 350)},
        {eFitToWindowX2, pane, area, UUBox(-200, -100, 600, 500)},
        {eFitWidthToWindow, pane, area, UUBox(0, 50, 400, 350)},
        {eFitHeightToWindow, pane, area, UUBox(-66, 0, 467, 400)},
        {eFitHeightToWindow, UUBox(0, 0, 300, 400), area, UUBox(50, 0, 350, 400)},
        {eFitWidthToWindow, UUBox(0, 0, 300, 400), UUBox(10, 10, 311, 211), UUBox(10, -90, 311, 311)},
        {7, pane, area, UUBox(0, 50, 400, 350)},
        {-1, pane, area, UUBox(0, 50, 400, 350)},
        // A pane without area never divides by zero: the area itself.
        {eFitWidthToWindow, UUBox(5, 5, 5, 50), area, area},
        {eFitHeightToWindow, UUBox(5, 5, 50, 5), area, area},
        {eFitToWindowX2, UUBox(0, 0, -10, -10), area, area},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanePlacement::ViewBox(c.level, c.pane, c.area), c.view)
            << "level " << c.level << " pane " << c.pane.fRight << "x" << c.pane.fBottom;
    }
}

TEST(PaneZoom, FitBoxToAspectShortensOrLengthensOneSide) {
    struct Case {
        UUBox box;
        UUDelta size;
        UUBox fitted;
        UUBox covering;
    };
    const Case cases[] = {
        {UUBox(0, 0, 100, 100), UUDelta(1, 1), UUBox(0, 0, 100, 100), UUBox(0, 0, 100, 100)},
        {UUBox(0, 0, 100, 50), UUDelta(1, 1), UUBox(25, 0, 75, 50), UUBox(0, -25, 100, 75)},
        {UUBox(0, 0, 100, 100), UUDelta(4, 3), UUBox(0, 13, 100, 88), UUBox(-16, 0, 117, 100)},
        // Nothing to fit: unchanged.
        {UUBox(0, 0, 100, 100), UUDelta(0, 3), UUBox(0, 0, 100, 100), UUBox(0, 0, 100, 100)},
        {UUBox(0, 0, 0, 100), UUDelta(1, 1), UUBox(0, 0, 0, 100), UUBox(0, 0, 0, 100)},
    };
    for (const Case& c : cases) {
        UUBox box = c.box;
        FitBoxToAspect(box, c.size);
        EXPECT_EQ(box, c.fitted);
        box = c.box;
        FitBoxToAspectPhoto(box, c.size);
        EXPECT_EQ(box, c.covering);
    }
}

TEST(PanePlacementRecord, SixtyEightBytesLittleEndianWithSixteenBitCoordinates) {
    PanePlacement p;
    p.fBox = UUBox(-2, 3, 70000, 5);
    p.fOverlayArt = 0x00400007;
    p.fRotation = 270;
    p.fPrintFit = 2;
    p.fInnerBox = UUBox(1, 2, 3, 4);
    p.fZoomLevel = 1;
    p.fZoomedLevel = 3;
    p.fPatternScale = 50;
    for (int16_t i = 0; i < 8; ++i) {
        p.fTextSizes[i] = static_cast<int16_t>(10 + i);
        p.fZoomedTextSizes[i] = static_cast<int16_t>(20 + i);
    }
    uint8_t bytes[PanePlacement::kRecordSize + 4] = {};
    UUMemory out(bytes, PanePlacement::kRecordSize);
    ASSERT_TRUE(p.Save(out));
    EXPECT_FALSE(p.Save(out)) << "no room for a second record";

    // The layout by hand: box left/top packed, right/bottom packed, the art.
    const uint8_t head[] = {0xFE, 0xFF, 0x03, 0x00, 0x70, 0x11, 0x05, 0x00, 0x07, 0x00, 0x40, 0x00, 0x0E, 0x01};
    EXPECT_EQ(std::memcmp(bytes, head, sizeof head), 0);
    EXPECT_EQ(bytes[36], 10);
    EXPECT_EQ(bytes[38], 20) << "the sizes go in pairs";
    EXPECT_EQ(bytes[66], 27);

    PanePlacement back;
    UUMemory in(bytes, PanePlacement::kRecordSize);
    ASSERT_TRUE(back.Load(in));
    EXPECT_EQ(back.fBox, UUBox(-2, 3, 4464, 5)) << "70000 keeps its low 16 bits";
    EXPECT_EQ(back.fInnerBox, p.fInnerBox);
    EXPECT_EQ(back.fOverlayArt, p.fOverlayArt);
    EXPECT_EQ(back.fRotation, p.fRotation);
    EXPECT_EQ(back.fPrintFit, p.fPrintFit);
    EXPECT_EQ(back.fZoomLevel, 1);
    EXPECT_EQ(back.fZoomedLevel, 3);
    EXPECT_EQ(back.fPatternScale, 50);
    EXPECT_EQ(std::memcmp(back.fTextSizes, p.fTextSizes, sizeof p.fTextSizes), 0);
    EXPECT_EQ(std::memcmp(back.fZoomedTextSizes, p.fZoomedTextSizes, sizeof p.fZoomedTextSizes), 0);

    UUMemory cut(bytes, PanePlacement::kRecordSize - 1);
    EXPECT_FALSE(PanePlacement().Load(cut));
}

} // namespace
