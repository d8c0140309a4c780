// Edition Korvad's record forms and paper fitting over a hand-made pack:
// project types with fit ranges and a key test, papers with keyed entries,
// the fit test's scaling and proportions, the key test, and the paper page's
// list. Damaged data (a paper of 0 dots per inch, fewer ranges than
// placements, a face layout shorter than the first) fits nothing and is never
// read beyond its lists.

#include "project/PaperFit.h"

#include "project/ContentCatalog.h"
#include "project/PaperDefinition.h"
#include "project/tests/CatalogFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using catalogtest::CatalogTest;
using catalogtest::Dir;
using catalogtest::PaperIDs;
using catalogtest::PlacementRow;
using catalogtest::Record;

constexpr uint16_t kPackNumber = 70;

// Entries of the pack.
enum : int32_t {
    kIndex,
    kPartFiles,
    kTypeScaled,    // 31: fit 300 dpi, one pane, 250..350 x 100..200, 1:1 to 3:1
    kTypeNoFit,     // 34: no fit record
    kTypeTwoPanes,  // 37: two panes, one range only
    kFitScaled,
    kFitTwoPanes,
    kRangeScaled,
    kPaperScaled,   // 1: 1000 dpi, one placement 1000 x 500, four entries
    kPaperNoDPI,    // 6: 0 dpi
    kPaperTwoPanes, // 7: 1000 dpi, two placements
    kPaperShort,    // 8: face layout 1 shorter than face layout 0
    kPaperNoFaces,  // 10: no face layouts
    kPaperBoth,     // 2: 100 dpi, 400 x 300 in face layout 0, 300 x 400 in 1
    kPaperTooWide,  // 3: 100 dpi, 401 x 300
    kPaperTooTall,  // 4: 100 dpi, 300 x 401
    kFaceOne,
    kFaceTwo,
    kFaceNoDPI,
    kFaceWide,
    kFaceTall,
    kFaceTooWide,
    kFaceTooTall,
    kTextSizes,
    kEntryCount
};

std::vector<Record> KorvadPack() {
    std::vector<Record> r(kEntryCount);
    r[kIndex]
        .Ref(0, kPartFiles)
        .Ref(4, kTypeScaled)
        .Ref(4, kTypeNoFit)
        .Ref(4, kTypeTwoPanes)
        .Ref(3, kPaperScaled)
        .Ref(3, kPaperNoDPI)
        .Ref(3, kPaperTwoPanes)
        .Ref(3, kPaperShort)
        .Ref(3, kPaperNoFaces)
        .Ref(3, kPaperBoth)
        .Ref(3, kPaperTooWide)
        .Ref(3, kPaperTooTall);
    r[kPartFiles].Text(0, "Korvad.txt");
    // Base tags 7 and 8 (default papers there) are the key and value here.
    r[kTypeScaled]
        .Long(0, 1)
        .Long(1, 31)
        .Long(2, 20)
        .Long(6, 1)
        .Long(7, 7)
        .Long(8, 3)
        .Long(9, 0x0F)
        .Long(10, 300)
        .Long(11, 900)
        .Long(12, 901)
        .Ref(13, kFitScaled)
        .Long(14, 1)
        .Long(15, 2);
    r[kTypeNoFit].Long(1, 34).Long(6, 1).Long(7, 7).Long(8, 3).Long(9, 0x0F).Long(11, 902).Long(14, 0).Long(15, 9);
    r[kTypeTwoPanes]
        .Long(1, 37)
        .Long(7, 7)
        .Long(8, 3)
        .Long(9, 0x0F)
        .Long(10, 300)
        .Ref(13, kFitTwoPanes)
        .Long(14, 1)
        .Long(15, 2);
    r[kFitScaled].Long(0, 1).Long(1, 1).Ref(2, kRangeScaled);
    r[kFitTwoPanes].Long(1, 2).Ref(2, kRangeScaled); // no tag 0: fewest panes -1
    r[kRangeScaled].Point(0, 250, 100).Point(1, 350, 200).Point(2, 3, 1).Point(3, 1, 1);
    // Entries: (name, key, value); the region tag 2 is not read.
    r[kPaperScaled]
        .Long(0, 40)
        .Long(1, 1)
        .Long(2, 5)
        .Long(3, 41)
        .Long(4, 7)
        .Long(5, 0x13)
        .Long(3, 42)
        .Long(4, 7)
        .Long(5, 0x14)
        .Long(3, 43)
        .Long(4, 8)
        .Long(5, 0x03)
        .Long(3, 44)
        .Long(4, 7)
        .Long(5, 0x23)
        .Long(3, 45) // a name without key or value: entry (45, 0, 0)
        .Short(6, 1000)
        .Point(7, 850, 1100)
        .Long(8, 3)
        .Long(9, 2)
        .Point(10, 2, 1)
        .Long(13, 1)
        .Ref(14, kFaceOne)
        .Long(16, 46);
    r[kPaperNoDPI].Long(1, 6).Long(3, 41).Long(4, 7).Long(5, 3).Short(6, 0).Ref(14, kFaceNoDPI);
    r[kPaperTwoPanes].Long(1, 7).Long(3, 41).Long(4, 7).Long(5, 3).Short(6, 1000).Ref(14, kFaceTwo);
    r[kPaperShort].Long(1, 8).Long(3, 41).Long(4, 7).Long(5, 3).Short(6, 1000).Ref(14, kFaceTwo).Ref(14, kFaceOne);
    r[kPaperNoFaces].Long(1, 10).Long(3, 41).Long(4, 7).Long(5, 3).Short(6, 100);
    r[kPaperBoth].Long(1, 2).Short(6, 100).Ref(14, kFaceWide).Ref(14, kFaceTall);
    r[kPaperTooWide].Long(1, 3).Short(6, 100).Ref(14, kFaceTooWide);
    r[kPaperTooTall].Long(1, 4).Short(6, 100).Ref(14, kFaceTooTall);
    r[kFaceWide] = Record(40).Units(PlacementRow(0, 0, 400, 300, -1, 0, 0, 0, 0, 0, 0, 0, 3, 100, kTextSizes, -1));
    r[kFaceTall] = Record(40).Units(PlacementRow(10, 10, 310, 410, -1, 0, 0, 0, 0, 0, 0, 0, 3, 100, kTextSizes, -1));
    r[kFaceTooWide] = Record(40).Units(PlacementRow(0, 0, 401, 300, -1, 0, 0, 0, 0, 0, 0, 0, 3, 100, kTextSizes, -1));
    r[kFaceTooTall] = Record(40).Units(PlacementRow(0, 0, 300, 401, -1, 0, 0, 0, 0, 0, 0, 0, 3, 100, kTextSizes, -1));
    r[kFaceOne] = Record(40).Units(PlacementRow(0, 0, 1000, 500, -1, 0, 0, 0, 0, 0, 0, 0, 3, 100, kTextSizes, -1));
    r[kFaceTwo] = Record(40)
                      .Units(PlacementRow(0, 0, 1000, 500, -1, 0, 0, 0, 0, 0, 0, 0, 3, 100, kTextSizes, -1))
                      .Units(PlacementRow(0, 600, 1000, 1100, -1, 0, 0, 0, 0, 0, 0, 0, 3, 100, kTextSizes, -1));
    r[kFaceNoDPI] = Record(40).Units(PlacementRow(0, 0, 300, 150, -1, 0, 0, 0, 0, 0, 0, 0, 3, 100, kTextSizes, -1));
    r[kTextSizes] = Record(16).Units({8, 10, 12, 14, 18, 24, 36, 48});
    return r;
}

class PaperFitTest : public CatalogTest {
protected:
    const ContentCatalog& Load() {
        catalogtest::WritePack(Data("Korvad.mms"), kPackNumber, KorvadPack());
        catalogtest::WriteTexts(Data("Korvad.txt"), {{20, "Photo card"},
                                                     {40, "Big sheet"},
                                                     {41, "Card A"},
                                                     {42, "Card B"},
                                                     {43, "Card C"},
                                                     {44, "Card D"},
                                                     {45, "Card E"},
                                                     {46, "Put the sheet in face up"}});
        fCatalog = std::make_unique<ContentCatalog>(Dir(Data()), CatalogRecordForm::kKorvad);
        return *fCatalog;
    }

    static std::vector<std::string> Names(const UUGrowableArray<PaperListEntry>& list) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list.ItemAt(i)->fName.Text());
        return names;
    }
};

TEST_F(PaperFitTest, ReadsKorvadProjectTypesAndPapersInTheirOwnForm) {
    const ContentCatalog& catalog = Load();
    ASSERT_EQ(catalog.ProjectTypeCount(), 3);
    ASSERT_EQ(catalog.PaperCount(), 8);

    const ProjectTypeRecord* type = catalog.FindProjectType(31);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->Name(), "Photo card");
    EXPECT_EQ(type->fOutputKind, 1);
    EXPECT_EQ(type->fPaperKey, 7);
    EXPECT_EQ(type->fPaperValue, 3);
    EXPECT_EQ(type->fPaperMask, 0x0F);
    EXPECT_EQ(type->fFitDPI, 300);
    EXPECT_EQ(type->fDefaultPaper, 900);
    EXPECT_EQ(type->fDefaultPaperRegion1, 901);
    EXPECT_EQ(type->fMinFaceLayouts, 1);
    EXPECT_EQ(type->fMaxFaceLayouts, 2);
    ASSERT_TRUE(type->fPaperFit.IsSet());
    EXPECT_EQ(type->fPaperFit->fMinPanes, 1);
    EXPECT_EQ(type->fPaperFit->fMaxPanes, 1);
    ASSERT_EQ(type->fPaperFit->fRanges.Count(), 1);
    const PaneFitRange& range = *type->fPaperFit->fRanges.ItemAt(0);
    EXPECT_EQ(range.fMinSize, UUPoint(250, 100));
    EXPECT_EQ(range.fMaxSize, UUPoint(350, 200));
    EXPECT_EQ(range.fRatioA, UUPoint(3, 1));
    EXPECT_EQ(range.fRatioB, UUPoint(1, 1));

    // Missing rows keep their defaults.
    const ProjectTypeRecord* twoPanes = catalog.FindProjectType(37);
    ASSERT_NE(twoPanes, nullptr);
    EXPECT_EQ(twoPanes->fPaperFit->fMinPanes, -1);
    EXPECT_EQ(twoPanes->fPaperFit->fMaxPanes, 2);
    const ProjectTypeRecord* noFit = catalog.FindProjectType(34);
    ASSERT_NE(noFit, nullptr);
    ASSERT_TRUE(noFit->fPaperFit.IsSet());
    EXPECT_EQ(noFit->fPaperFit->fMaxPanes, -1);
    EXPECT_EQ(noFit->fPaperFit->fRanges.Count(), 0);

    const PaperDefinition* paper = catalog.FindPaper(1);
    ASSERT_NE(paper, nullptr);
    EXPECT_STREQ(paper->Name(), "Big sheet");
    EXPECT_EQ(paper->Region(), 0) << "no region in this form";
    EXPECT_EQ(paper->FaceDPI(), 1000);
    EXPECT_EQ(paper->CellSize(), UUPoint(850, 1100));
    EXPECT_EQ(paper->PaperSize(), 3);
    EXPECT_EQ(paper->Orientation(), 2);
    EXPECT_EQ(paper->CellsAcrossDown(), UUPoint(2, 1));
    EXPECT_EQ(paper->CellGap(), UUPoint(0, 0));
    EXPECT_EQ(paper->PaneButtonTable(), -1);
    EXPECT_EQ(paper->PrintFitMode(), 1);
    EXPECT_EQ(paper->FaceLayoutCount(), 1);
    EXPECT_STREQ(paper->PagePrompt(0), "Put the sheet in face up");
    ASSERT_EQ(paper->ProjectTypeCount(), 5);
    EXPECT_EQ(paper->EntryKey(1), 7);
    EXPECT_EQ(paper->EntryValue(1), 0x14);
    EXPECT_EQ(paper->EntryKey(3), 7);
    EXPECT_EQ(paper->EntryValue(3), 0x23);
    EXPECT_STREQ(paper->NameForProjectType(4), "Card E");
    EXPECT_EQ(paper->EntryKey(4), 0) << "beyond the keys";
    EXPECT_EQ(paper->EntryValue(4), 0) << "beyond the values";
    EXPECT_EQ(paper->EntryValue(-1), 0);
}

TEST_F(PaperFitTest, TheKeyTestComparesTheKeyAndTheMaskedValue) {
    ProjectTypeRecord type;
    type.fPaperKey = 7;
    type.fPaperValue = 3;
    type.fPaperMask = 0x0F;
    struct Case {
        int32_t key;
        int32_t value;
        bool matches;
    };
    const Case cases[] = {{7, 0x13, true}, {7, 0x14, false}, {7, 0x03, true}, {8, 0x13, false}, {7, -13, true}};
    for (const Case& c : cases) EXPECT_EQ(PaperEntryMatches(type, c.key, c.value), c.matches) << c.key << " " << c.value;
}

// The fit test on the pack's papers for project types made here: one range,
// the counts and sizes varied.
TEST_F(PaperFitTest, FitsByFaceCountsScaledSizesAndProportions) {
    const ContentCatalog& catalog = Load();
    struct Case {
        const char* what;
        int32_t paper;
        int32_t fitDPI;
        int32_t minLayouts, maxLayouts, minPanes, maxPanes;
        UUPoint minSize, maxSize, ratioA, ratioB;
        int32_t ranges;
        bool fits;
    };
    const UUPoint any0(0, 0);
    const UUPoint anyMax(30000, 30000);
    const Case cases[] = {
        {"1000 x 500 at 1000 dpi is 300 x 150 at 300", 1, 300, 1, 1, 1, 1, {300, 150}, {300, 150}, {2, 1}, {2, 1}, 1,
         true},
        {"scaled size above the range", 1, 300, 1, 1, 1, 1, {0, 0}, {299, 150}, {2, 1}, {2, 1}, 1, false},
        {"scaled height below the range", 1, 300, 1, 1, 1, 1, {0, 151}, {300, 200}, {2, 1}, {2, 1}, 1, false},
        {"equal dpi: unscaled", 1, 1000, 1, 1, 1, 1, {1000, 500}, {1000, 500}, {1, 1}, {3, 1}, 1, true},
        {"proportion on the unscaled size, outside", 1, 300, 1, 1, 1, 1, any0, anyMax, {3, 4}, {4, 3}, 1, false},
        {"too few face layouts allowed", 1, 300, 2, 2, 1, 1, any0, anyMax, {1, 1}, {3, 1}, 1, false},
        {"too many panes", 1, 300, 1, 1, 2, 2, any0, anyMax, {1, 1}, {3, 1}, 1, false},
        {"most panes -1", 1, 300, 1, 1, -1, -1, any0, anyMax, {1, 1}, {3, 1}, 1, false},
        {"no placements: no range consulted", 10, 300, 0, 0, 0, 0, {9, 9}, {0, 0}, {1, 1}, {1, 1}, 0, true},
        {"0 dpi cannot be scaled", 6, 300, 1, 1, 1, 1, any0, anyMax, {1, 1}, {3, 1}, 1, false},
        {"0 dpi and 0 fit dpi: unscaled", 6, 0, 1, 1, 1, 1, {300, 150}, {300, 150}, {1, 1}, {3, 1}, 1, true},
        {"fewer ranges than placements", 7, 300, 1, 1, 2, 2, any0, anyMax, {1, 1}, {3, 1}, 1, false},
        {"a range for each placement", 7, 300, 1, 1, 2, 2, any0, anyMax, {1, 1}, {3, 1}, 2, true},
        {"a face layout shorter than the first", 8, 300, 1, 2, 2, 2, any0, anyMax, {1, 1}, {3, 1}, 2, false},
    };
    for (const Case& c : cases) {
        ProjectTypeRecord type;
        type.fFitDPI = c.fitDPI;
        type.fMinFaceLayouts = c.minLayouts;
        type.fMaxFaceLayouts = c.maxLayouts;
        PaperFitSet* fit = new PaperFitSet();
        fit->fMinPanes = c.minPanes;
        fit->fMaxPanes = c.maxPanes;
        for (int32_t i = 0; i < c.ranges; ++i) {
            PaneFitRange range;
            range.fMinSize = c.minSize;
            range.fMaxSize = c.maxSize;
            range.fRatioA = c.ratioA;
            range.fRatioB = c.ratioB;
            fit->fRanges.InsertAt(i, range);
        }
        type.fPaperFit.Set(fit);
        const PaperDefinition* paper = catalog.FindPaper(c.paper);
        ASSERT_NE(paper, nullptr) << c.what;
        EXPECT_EQ(PaperFitsProjectType(type, *paper), c.fits) << c.what;
    }
    // A project type without a fit set fits nothing.
    ProjectTypeRecord bare;
    EXPECT_FALSE(PaperFitsProjectType(bare, *catalog.FindPaper(10)));
}

// Ratio bounds (4, 3) and (3, 4), in either order, admit 3:4 to 4:3 with both
// ends (paper 2 has both in its two face layouts); just beyond either end
// fails.
TEST_F(PaperFitTest, ProportionBoundsWorkInEitherOrderAndIncludeTheirEnds) {
    const ContentCatalog& catalog = Load();
    struct Case {
        int32_t paper;
        int32_t layouts;
        bool fits;
    };
    const Case cases[] = {{2, 2, true}, {3, 1, false}, {4, 1, false}};
    for (const bool swapped : {false, true}) {
        for (const Case& c : cases) {
            ProjectTypeRecord type;
            type.fFitDPI = 100;
            type.fMinFaceLayouts = c.layouts;
            type.fMaxFaceLayouts = c.layouts;
            PaneFitRange range;
            range.fMinSize = UUPoint(0, 0);
            range.fMaxSize = UUPoint(30000, 30000);
            range.fRatioA = swapped ? UUPoint(3, 4) : UUPoint(4, 3);
            range.fRatioB = swapped ? UUPoint(4, 3) : UUPoint(3, 4);
            PaperFitSet* fit = new PaperFitSet();
            fit->fMinPanes = 1;
            fit->fMaxPanes = 1;
            fit->fRanges.InsertAt(0, range);
            type.fPaperFit.Set(fit);
            const PaperDefinition* paper = catalog.FindPaper(c.paper);
            ASSERT_NE(paper, nullptr);
            EXPECT_EQ(PaperFitsProjectType(type, *paper), c.fits) << "paper " << c.paper << (swapped ? " swapped" : "");
        }
    }
}

TEST_F(PaperFitTest, ThePaperPageListsEveryMatchingEntryOfTheFittingPapers) {
    const ContentCatalog& catalog = Load();
    UUGrowableArray<PaperListEntry> list;
    // Paper 1 fits and has two matching entries (0x13 and 0x23 under 0x0F);
    // 0x14 and the other key do not match; paper 6 (0 dpi), 7 (two panes)
    // and 8 do not fit.
    ASSERT_TRUE(catalog.PapersForProjectType(31, 0, list));
    EXPECT_EQ(PaperIDs(list), (std::vector<int32_t>{900, 1, 1}));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Default paper", "Card A", "Card D"}));
    ASSERT_TRUE(catalog.PapersForProjectType(31, 1, list));
    EXPECT_EQ(PaperIDs(list), (std::vector<int32_t>{901, 1, 1}));

    // No fit record: only the default paper.
    ASSERT_TRUE(catalog.PapersForProjectType(34, 0, list));
    EXPECT_EQ(PaperIDs(list), (std::vector<int32_t>{902}));
    // Up to two panes with one range (fewest panes -1 does not restrict),
    // not printed: paper 1 fits, paper 7's second placement has no range.
    ASSERT_TRUE(catalog.PapersForProjectType(37, 0, list));
    EXPECT_EQ(PaperIDs(list), (std::vector<int32_t>{1, 1}));
    EXPECT_FALSE(catalog.PapersForProjectType(99, 0, list));
}

TEST_F(PaperFitTest, TheBaseFormReadsTheSamePackWithoutKorvadFields) {
    catalogtest::WritePack(Data("Korvad.mms"), kPackNumber, KorvadPack());
    catalogtest::WriteTexts(Data("Korvad.txt"), {{20, "Photo card"}});
    const ContentCatalog catalog(Dir(Data()));
    EXPECT_EQ(catalog.RecordForm(), CatalogRecordForm::kBase);
    const ProjectTypeRecord* type = catalog.FindProjectType(31);
    ASSERT_NE(type, nullptr);
    EXPECT_FALSE(type->fPaperFit.IsSet());
    EXPECT_EQ(type->fDefaultPaper, 7) << "base tag 7";
    const PaperDefinition* paper = catalog.FindPaper(10);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->Region(), 0);
    EXPECT_EQ(paper->EntryValue(0), 0) << "the base form keeps no entry values";
}

// Edition Korvad's sample pack (the sample disc's pack with its script file
// in Korvad's forms) offers the same papers as the sample pack in the base
// form, through the fit ranges and key test in place of regions and codes.
TEST_F(PaperFitTest, KorvadsSamplePackOffersTheSamplePapers) {
    ASSERT_NO_FATAL_FAILURE(CopyBasicsPack());
    // What the base form offers; the catalog goes before the other opens the
    // pack's file number. Every sample paper serves region 0 (letter) or
    // both, but the A4 calendar serves region 1: region 2 lists them all.
    std::map<GlobalProjectID, std::pair<std::vector<int32_t>, std::vector<std::string>>> expected;
    {
        const ContentCatalog base(Dir(Data()));
        ASSERT_EQ(base.ProjectTypeCount(), 5);
        for (int32_t i = 0; i < base.ProjectTypeCount(); ++i) {
            UUGrowableArray<PaperListEntry> list;
            const GlobalProjectID code = base.ProjectTypeAt(i)->fProjectID;
            (void)base.PapersForProjectType(code, 2, list);
            expected[code] = {PaperIDs(list), Names(list)};
        }
    }
    std::filesystem::copy_file(std::filesystem::path(PC_KORVAD_DISC_FOLDER) / "Content/Basics/Basics.mms",
                               Data("Content/Basics/Basics.mms"), std::filesystem::copy_options::overwrite_existing);
    const ContentCatalog korvad(Dir(Data()), CatalogRecordForm::kKorvad);
    ASSERT_EQ(korvad.ProjectTypeCount(), 5);
    ASSERT_EQ(korvad.PaperCount(), 5);
    for (const auto& [code, lists] : expected) {
        UUGrowableArray<PaperListEntry> offered;
        (void)korvad.PapersForProjectType(code, 0, offered);
        EXPECT_EQ(PaperIDs(offered), lists.first) << "project type " << code;
        EXPECT_EQ(Names(offered), lists.second) << "project type " << code;
    }
}

} // namespace
