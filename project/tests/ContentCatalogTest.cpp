// The content catalog over hand-made packs: what a pack registers and how
// the choice pages list it, the walk of the data folder, a pack whose number
// is taken, damaged records, and blob names.

#include "project/ContentCatalog.h"

#include "engine/MMBlobFile.h"
#include "foundation/AFErrorState.h"
#include "framework/Edition.h"
#include "project/AssetClassInfo.h"
#include "project/PaperDefinition.h"
#include "project/tests/CatalogFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using catalogtest::CatalogTest;
using catalogtest::Dir;
using catalogtest::PaperIDs;
using catalogtest::PlacementRow;
using catalogtest::Record;

namespace fs = std::filesystem;

constexpr uint16_t kCards = 64;

// Entry indexes of the "Cards" pack.
enum : int32_t {
    kIndex,
    kPartFiles,
    kCategoryCards,
    kCategoryCalendars,
    kTypeCard,
    kTypePostcard,
    kTypeCalendar,
    kPaperLetter,
    kPaperPostcard,
    kPaperCalendar,
    kClassStars,
    kClassMoreStars,
    kClassText,
    kReadyBlank,
    kReadyCalendar,
    kCategoryHidden,
    kFaceFront,
    kFaceBack,
    kBlobsA,
    kBlobsB,
    kPreview,
    kTextSizes,
    kEntryCount
};

// The "Cards" pack: two categories (and a hidden one), project types 21
// (printed), 22 (e-mailed) and 23 (printed calendar), papers 0 (region 0,
// two face layouts with item pictures and prompts), 1 (region 1) and 2
// (both regions, serving 21 twice), class 100 in two records (3 and 2
// blobs), a text class with a preview table, two ready-mades.
std::vector<Record> CardsPack(const char* stringFile = "Cards.txt") {
    std::vector<Record> r(kEntryCount);
    r[kIndex]
        .Ref(0, kPartFiles)
        .Long(1, 1)
        .Long(2, 7)
        .Ref(7, kCategoryCards)
        .Ref(9, kTypeCard) // an unknown kind registers nothing
        .Ref(7, kCategoryCalendars)
        .Ref(4, kTypeCard)
        .Ref(4, kTypePostcard)
        .Ref(4, kTypeCalendar)
        .Ref(3, kPaperLetter)
        .Ref(3, kPaperPostcard)
        .Ref(3, kPaperCalendar)
        .Ref(5, kClassStars)
        .Ref(5, kClassText)
        .Ref(5, kClassMoreStars)
        .Ref(6, kReadyBlank)
        .Ref(6, kReadyCalendar)
        .Ref(7, kCategoryHidden)
        .Ref(1, kCategoryCards) // a header row: no record
        .Ref(2, kCategoryCards);
    if (stringFile) r[kPartFiles].Text(0, stringFile);
    r[kCategoryCards].Long(0, 10).Long(1, 11).Long(3, 1).Long(4, 14).Long(5, 15).Short(2, 0);
    r[kCategoryCalendars].Long(0, 12).Long(3, 2);
    r[kCategoryHidden].Long(0, 0).Long(3, 3);
    r[kTypeCard].Long(0, 1).Long(1, 21).Long(2, 20).Long(3, 21).Long(5, 0).Long(6, 1).Long(7, 0).Long(8, 1);
    r[kTypePostcard].Long(0, 1).Long(1, 22).Long(6, 2).Long(2, 22);
    r[kTypeCalendar].Long(0, 2).Long(1, 23).Long(6, 1).Long(7, 2).Long(8, 2).Long(5, 1);
    r[kPaperLetter]
        .Long(0, 30)
        .Long(1, 0)
        .Long(2, 0)
        .Long(3, 31)
        .Long(4, 21)
        .Long(3, 32)
        .Long(4, 23)
        .Short(5, 100)
        .Point(6, 850, 1100)
        .Long(7, 1)
        .Long(8, 2)
        .Point(9, 2, 2)
        .Point(10, 10, 20)
        .Ref(11, kPreview)
        .Long(12, 1)
        .Ref(13, kFaceFront)
        .Ref(13, kFaceBack)
        .Long(14, 501)
        .Long(14, 502)
        .Long(15, 40)
        .Long(15, 0)
        .Long(15, 41);
    r[kPaperPostcard].Long(0, 33).Long(1, 1).Long(2, 1).Long(3, 34).Long(4, 21).Short(5, 100).Point(6, 600, 400);
    r[kPaperCalendar]
        .Long(1, 2)
        .Long(2, 2)
        .Long(3, 35)
        .Long(4, 21)
        .Long(3, 36)
        .Long(4, 21)
        .Short(5, 100)
        .Point(6, 1100, 850)
        .Ref(13, kFaceBack);
    r[kClassStars].Long(0, 0).Long(1, 100).Long(2, 1).Long(4, 30).Long(5, 1).Long(6, 2).Ref(7, kBlobsA);
    r[kClassMoreStars].Long(0, 0).Long(1, 100).Ref(7, kBlobsB);
    r[kClassText].Long(0, 1).Long(1, 101).Ref(3, kPreview);
    r[kReadyBlank].Long(0, 77).Long(1, 50).Short(2, 1).Long(3, 21).Long(3, 22);
    r[kReadyCalendar].Long(1, 51).Long(3, 23);
    r[kFaceFront] = Record(40)
                        .Units(PlacementRow(100, 200, 500, 800, -1, 0, 1, 10, 10, -10, -10, 0, 3, 100, kTextSizes, -1))
                        .Units(PlacementRow(500, 200, 900, 800, 0x00400002, 180, 2, 0, 0, 0, 0, 1, 2, 50, -1, -1));
    r[kFaceBack] = Record(40).Units(PlacementRow(0, 0, 400, 300, -1, 90, 0, 5, 5, -5, -5, 2, 3, 100, -1, kTextSizes));
    r[kBlobsA] = Record(8).Units({1, 0, 10, 0x40}).Units({2, 0, 11, 0x40}).Units({3, 0, 12, 0x40});
    r[kBlobsB] = Record(8).Units({4, 0, 20, 0x40}).Units({5, 0, 21, 0x40});
    r[kPreview] = Record(28).Units({7, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 60, 0});
    r[kTextSizes] = Record(16).Units({8, 10, 12, 14, 18, 24, 36, 48});
    return r;
}

void WriteCardsTexts(const std::string& path) {
    catalogtest::WriteTexts(path, {{1, "Cards pack"},
                                   {10, "Cards"},
                                   {12, "Calendars"},
                                   {20, "Greeting card"},
                                   {21, "gcd"},
                                   {22, "E-mail postcard"},
                                   {30, "Letter"},
                                   {31, "Folded letter card"},
                                   {32, "Letter calendar"},
                                   {34, "Postcard (two-up)"},
                                   {35, "Big calendar"},
                                   {36, "Big calendar again"},
                                   {40, "Turn the paper over"},
                                   {41, "Last cell"},
                                   {50, "Blank card"},
                                   {51, "Year planner"},
                                   {60, "Stars"}});
}

class ContentCatalogTest : public CatalogTest {
protected:
    // The Cards pack (with its string file) in the relative folder.
    void WriteCards(const std::string& folder, const char* name = "Cards.mms", uint16_t number = kCards) {
        MakeFolder(folder);
        catalogtest::WritePack(Data(folder + name), number, CardsPack());
        WriteCardsTexts(Data(folder + "Cards.txt"));
    }

    static std::vector<std::string> PaperNames(const UUGrowableArray<PaperListEntry>& list) {
        std::vector<std::string> names;
        for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list.ItemAt(i)->fName.Text());
        return names;
    }
};

TEST_F(ContentCatalogTest, RegistersEveryRecordOfAPackInIndexOrder) {
    WriteCards("");
    ContentCatalog catalog(Dir(Data()));
    ASSERT_EQ(catalog.PackCount(), 1);
    const ContentPack* pack = catalog.PackAt(0);
    EXPECT_EQ(pack->FileNumber(), kCards);
    EXPECT_EQ(pack->Value2(), 7);
    EXPECT_STREQ(catalog.PackName(kCards), "Cards pack");
    EXPECT_EQ(catalog.PackName(kCards + 1), nullptr);
    EXPECT_TRUE(catalog.HasPack(kCards));
    EXPECT_EQ(pack->Text(9999), nullptr);

    // Categories, the hidden one (name 0) included.
    ASSERT_EQ(catalog.CategoryCount(), 3);
    EXPECT_EQ(catalog.CategoryAt(0)->fCategoryID, 1);
    EXPECT_STREQ(catalog.CategoryAt(0)->Name(), "Cards");
    EXPECT_EQ(catalog.CategoryAt(0)->fValue1, 11);
    EXPECT_EQ(catalog.CategoryAt(0)->fValue4, 14);
    EXPECT_EQ(catalog.CategoryAt(0)->fValue5, 15);
    EXPECT_EQ(catalog.CategoryAt(0)->fButtonTable, -1) << "reference 0 names no table";
    EXPECT_EQ(catalog.CategoryAt(1)->fValue5, 0) << "no tag-5 row";
    EXPECT_EQ(catalog.CategoryAt(2)->fNameText, 0);
    EXPECT_EQ(catalog.CategoryAt(2)->Name(), nullptr);
    EXPECT_EQ(catalog.CategoryAt(3), nullptr);

    // Project types of a category.
    UUGrowableArray<const ProjectTypeRecord*> types;
    ASSERT_TRUE(catalog.CollectEntriesWithKey(1, types));
    ASSERT_EQ(types.Count(), 2);
    EXPECT_EQ((*types.ItemAt(0))->fProjectID, 21);
    EXPECT_EQ((*types.ItemAt(1))->fProjectID, 22);
    ASSERT_TRUE(catalog.CollectEntriesWithKey(2, types));
    ASSERT_EQ(types.Count(), 1);
    EXPECT_FALSE(catalog.CollectEntriesWithKey(3, types));
    EXPECT_EQ(types.Count(), 0);

    const ProjectTypeRecord* card = catalog.FindProjectType(21);
    ASSERT_NE(card, nullptr);
    EXPECT_STREQ(card->Name(), "Greeting card");
    EXPECT_STREQ(card->Extension(), "gcd");
    EXPECT_EQ(card->fOutputKind, ProjectTypeRecord::kOutputPrinted);
    EXPECT_EQ(card->fDefaultPaperRegion1, 1);
    EXPECT_EQ(catalog.FindProjectType(23)->fSingleItem, 1);
    EXPECT_EQ(catalog.FindProjectType(22)->Extension(), nullptr);
    EXPECT_EQ(catalog.FindProjectType(99), nullptr);

    // Ready-mades per project type.
    UUGrowableArray<const ReadyMadeShortFormInfo*> readyMades;
    ASSERT_TRUE(catalog.ReadyMadesForProject(22, readyMades));
    ASSERT_EQ(readyMades.Count(), 1);
    const ReadyMadeShortFormInfo* blank = *readyMades.ItemAt(0);
    EXPECT_TRUE(blank->fBlank);
    EXPECT_EQ(blank->fThumbnail, 77);
    EXPECT_STREQ(blank->Name(), "Blank card");
    EXPECT_EQ(blank->fRecordID, MakeResourceID(kCards, kReadyBlank));
    EXPECT_TRUE(blank->ServesProject(21));
    EXPECT_FALSE(blank->ServesProject(23));
    ASSERT_TRUE(catalog.ReadyMadesForProject(23, readyMades));
    ASSERT_EQ(readyMades.Count(), 1);
    EXPECT_FALSE((*readyMades.ItemAt(0))->fBlank);
    EXPECT_EQ((*readyMades.ItemAt(0))->fThumbnail, -1);
    EXPECT_FALSE(catalog.ReadyMadesForProject(24, readyMades));

    // Two records of class 100 make one class with the first record's
    // fields and all five blobs, the first record's first.
    ASSERT_EQ(catalog.AssetClassCount(), 2);
    const AssetClassInfoBase* stars = catalog.FindAssetClass(100);
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars, catalog.AssetClassAt(0));
    ASSERT_TRUE(stars->IsBlobBased());
    const auto* blobs = dynamic_cast<const AIAssetClassInfoBase*>(stars);
    ASSERT_NE(blobs, nullptr);
    ASSERT_EQ(blobs->BlobCount(), 5);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(blobs->BlobAt(i).fKey, i + 1);
    EXPECT_EQ(blobs->BlobAt(0).fBlobID, 0x0040000A);
    EXPECT_EQ(blobs->BlobAt(4).fBlobID, 0x00400015);
    EXPECT_EQ(stars->LocationMode(), 1);
    EXPECT_EQ(stars->BaseSizePercent(), 30);
    EXPECT_EQ(stars->PlacementMode(), 2);
    EXPECT_EQ(stars->PackNumber(), kCards);
    EXPECT_TRUE(catalog.HasAssetClass(101));
    EXPECT_FALSE(catalog.HasAssetClass(102));

    // Papers, their lookups and the prompt the print code asks for.
    ASSERT_EQ(catalog.PaperCount(), 3);
    EXPECT_EQ(catalog.FindPaper(1), catalog.PaperAt(1));
    EXPECT_STREQ(catalog.FindPaper(0)->Name(), "Letter");
    EXPECT_STREQ(catalog.PagePrompt(0, 0), "Turn the paper over");
    EXPECT_EQ(catalog.PagePrompt(0, 1), nullptr);
    EXPECT_EQ(catalog.PagePrompt(9, 0), nullptr);
}

TEST_F(ContentCatalogTest, PapersForAProjectTypeFollowTheRegion) {
    WriteCards("");
    ContentCatalog catalog(Dir(Data()));
    UUGrowableArray<PaperListEntry> list;
    struct Case {
        int32_t region;
        int32_t type;
        std::vector<int32_t> ids;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        // A printed type lists its default paper first, named by text 101;
        // a paper of region 2 is listed everywhere, twice when it lists the
        // type twice.
        {0, 21, {0, 0, 2, 2}, {"Default paper", "Folded letter card", "Big calendar", "Big calendar again"}},
        {1, 21, {1, 1, 2, 2}, {"Default paper", "Postcard (two-up)", "Big calendar", "Big calendar again"}},
        {2, 21, {0, 0, 1, 2, 2}, {"Default paper", "Folded letter card", "Postcard (two-up)", "Big calendar",
                                  "Big calendar again"}},
        // An e-mailed type has no default entry and here no paper.
        {0, 22, {}, {}},
        {2, 23, {2, 0}, {"Default paper", "Letter calendar"}},
        // A code no type has: only the papers that list it.
        {0, 99, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "region " << c.region << ", type " << c.type);
        EXPECT_EQ(catalog.PapersForProjectType(c.type, c.region, list), !c.ids.empty());
        EXPECT_EQ(PaperIDs(list), c.ids);
        EXPECT_EQ(PaperNames(list), c.names);
        EXPECT_EQ(list.Capacity(), list.Count());
    }
    // Without an application the region is 0.
    EXPECT_TRUE(catalog.PapersForProjectType(21, list));
    EXPECT_EQ(PaperIDs(list), (std::vector<int32_t>{0, 0, 2, 2}));
}

TEST_F(ContentCatalogTest, WalksTheDataFolderBreadthFirstAndFollowsNoLink) {
    // Packs: PAPERS.MMS at the top (66), Cards.mms two folders down (64), a
    // link loop and a link to a pack outside the data folder (67); names
    // that are not packs.
    WriteCards("sub/deeper/");
    catalogtest::WritePack(Data("PAPERS.MMS"), 66, {Record().Long(1, 0)});
    catalogtest::WritePack(Data(".mms"), 68, {Record().Long(1, 0)});
    catalogtest::WritePack(Data("x.MMS2"), 69, {Record().Long(1, 0)});
    testsupport::TempFolder outside;
    catalogtest::WritePack(outside.File("Outside.mms"), 67, {Record().Long(1, 0)});
    fs::create_directory_symlink(Data(), Data("sub/loop"));
    fs::create_symlink(outside.File("Outside.mms"), Data("sub/Outside.mms"));
    fs::create_directory_symlink(outside.Path(), Data("sub/outside"));

    ContentCatalog catalog(Dir(Data()));
    ASSERT_EQ(catalog.PackCount(), 2);
    EXPECT_EQ(catalog.PackAt(0)->FileNumber(), 66) << "the top folder's files come first";
    EXPECT_EQ(catalog.PackAt(1)->FileNumber(), kCards);
    EXPECT_FALSE(catalog.HasPack(67));
    EXPECT_EQ(catalog.CategoryCount(), 3) << "the looped folder is walked once";
    EXPECT_TRUE(AFErrorState::NoErrorPending());

    struct Name {
        const char* name;
        bool pack;
    };
    for (const Name& n : {Name{".mms", false}, Name{"x.MMS2", false}, Name{"PAPERS.MMS", true},
                          Name{"a.mms", true}, Name{"mms", false}, Name{"a.mmsx", false}}) {
        EXPECT_EQ(ContentCatalog::IsPackName(n.name), n.pack) << n.name;
    }

    ContentCatalog missing(Dir(Data("nothing/")));
    EXPECT_EQ(missing.PackCount(), 0);
}

TEST_F(ContentCatalogTest, APackWhoseNumberIsTakenIsRefusedWhole) {
    // The same number in a subfolder: the second pack is refused with the
    // pack error and registers nothing; the first keeps its number.
    WriteCards("");
    MakeFolder("more");
    std::vector<Record> other = CardsPack(nullptr);
    other[kCategoryCards] = Record().Long(0, 90).Long(3, 90);
    catalogtest::WritePack(Data("more/Other.mms"), kCards, other);

    ContentCatalog catalog(Dir(Data()));
    ASSERT_EQ(catalog.PackCount(), 1);
    EXPECT_EQ(catalog.CategoryCount(), 3);
    EXPECT_EQ(catalog.CategoryAt(0)->fCategoryID, 1);
    EXPECT_STREQ(catalog.PackName(kCards), "Cards pack") << "the first pack still reads its own entries";
    EXPECT_TRUE(AFErrorState::NoErrorPending()) << "the box clears the pending error";
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("caption=\"Application Error\""), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("has a taken number"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("Other.mms"), std::string::npos) << log[0];

    // Adding the same file again is refused the same way.
    EXPECT_FALSE(catalog.AddPack(Dir(Data()), "Cards.mms"));
    EXPECT_EQ(catalog.PackCount(), 1);
}

TEST_F(ContentCatalogTest, PacksWhosePartFilesFailAreSkipped) {
    // A string file that does not exist fails the pack without a box; a
    // picture file or blob file that does not open fails it with the box; a
    // part-file name with a folder in it is not opened.
    struct Case {
        const char* name;
        Record parts;
        bool box;
    };
    const Case cases[] = {
        {"NoTexts.mms", Record().Text(0, "Missing.txt"), false},
        {"OutsideTexts.mms", Record().Text(0, "../Cards.txt"), false},
        {"BadOffset.mms", Record().TextOffset(0, 5000), false},
        {"NoPictures.mms", Record().Text(2, "Missing.mmp"), true},
        {"NoBlobs.mms", Record().Text(1, "Missing.mmb"), true},
        {"UpBlobs.mms", Record().Text(1, "../x.mmb"), true},
    };
    uint16_t number = 80;
    size_t boxes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Record> pack = CardsPack();
        pack[kPartFiles] = c.parts;
        MakeFolder("parts");
        catalogtest::WritePack(Data(std::string("parts/") + c.name), number++, pack);
        ContentCatalog catalog(Dir(Data("parts/")));
        EXPECT_EQ(catalog.PackCount(), 0);
        EXPECT_EQ(catalog.CategoryCount(), 0);
        EXPECT_TRUE(AFErrorState::NoErrorPending());
        boxes += c.box ? 1 : 0;
        EXPECT_EQ(Log().size(), boxes);
        fs::remove_all(Data("parts"));
    }
}

TEST_F(ContentCatalogTest, DamagedRecordsAreSkippedAndNothingReadsOutsideAnEntry) {
    // Entry 0 the index; the records behind it are each damaged one way.
    std::vector<Record> r(14);
    r[0]
        .Ref(7, 1)    // a category without its id
        .Ref(4, 2)    // a project type without its code
        .Ref(3, 3)    // a paper whose face layout rows are too narrow
        .Ref(3, 4)    // a paper of 32767 x 32767 cells without face layouts
        .Ref(5, 5)    // a class of an unknown kind
        .Ref(5, 6)    // a class without its key
        .Ref(5, 7)    // a blob class whose table reference counts back past the first entry
        .Short(3, 0)  // a reference to no entry
        .Short(6, 200) // a reference past the last entry
        .Ref(7, 9)    // a record of rows too narrow for a value
        .Ref(6, 10)   // a ready-made with no rows of its own but its name
        .Ref(3, 11)   // a paper without its code
        .Ref(4, 12)   // a project type whose rows hold only tags and short values
        .Ref(7, 13);  // a sound category
    r[1].Long(0, 5);
    r[2].Long(0, 1).Long(6, 1);
    r[3].Long(1, 40).Ref(13, 8);
    r[4].Long(1, 41).Point(9, 32767, 32767).Point(10, -5, -5);
    r[5].Long(0, 9).Long(1, 500);
    r[6].Long(0, 0);
    r[7].Long(0, 4).Long(1, 501).Short(7, -100);
    r[8] = Record(20).Units({0, 0, 10, 10});
    r[9] = Record(4).Units({7, 3}).Units({3, 3});
    r[10].Long(1, 5);
    r[11].Long(0, 1).Long(4, 21);
    r[12] = Record(6).Units({1, 23}).Units({6, 1});
    r[13].Long(3, 4).TextOffset(0, 99999);
    catalogtest::WritePack(Data("Broken.mms"), 90, r);

    ContentCatalog catalog(Dir(Data()));
    ASSERT_EQ(catalog.PackCount(), 1);
    ASSERT_EQ(catalog.CategoryCount(), 1);
    EXPECT_EQ(catalog.CategoryAt(0)->fCategoryID, 4);
    EXPECT_EQ(catalog.CategoryAt(0)->fNameText, 99999) << "a number, never read as a text of this entry";
    ASSERT_EQ(catalog.ProjectTypeCount(), 1);
    EXPECT_EQ(catalog.ProjectTypeAt(0)->fProjectID, 23);
    EXPECT_EQ(catalog.ProjectTypeAt(0)->fOutputKind, 1);
    EXPECT_EQ(catalog.ProjectTypeAt(0)->fCategoryID, 0) << "no tag 0: the neutral value";
    ASSERT_EQ(catalog.PaperCount(), 1);
    const PaperDefinition* huge = catalog.PaperAt(0);
    EXPECT_EQ(huge->PaperID(), 41);
    EXPECT_LE(huge->CellCount(), PaperDefinition::kMaxCells);
    EXPECT_EQ(huge->FaceLayoutCount(), 0);
    EXPECT_EQ(huge->PaneCount(), 0);
    EXPECT_EQ(huge->PagePrompt(0), nullptr) << "no string file";
    ASSERT_EQ(catalog.AssetClassCount(), 1);
    EXPECT_EQ(catalog.AssetClassAt(0)->ClassKey(), 501);
    EXPECT_EQ(dynamic_cast<const AIAssetClassInfoBase*>(catalog.AssetClassAt(0))->BlobCount(), 0);
    ASSERT_EQ(catalog.ReadyMadeCount(), 1);
    EXPECT_EQ(catalog.ReadyMadeAt(0)->fProjects.Count(), 0);
    EXPECT_EQ(catalog.ReadyMadeAt(0)->Name(), nullptr);
    EXPECT_TRUE(AFErrorState::NoErrorPending());
}

TEST_F(ContentCatalogTest, BlobIdNameKeepsLettersAndDigitsOfTheEntryName) {
    // A blob file with entry names, opened with names kept (developer).
    MMBlobResourceFile file;
    const char* names[] = {"Star-1.ai", "a b~c", "balloon", ""};
    ASSERT_TRUE(file.Create(Dir(Data()), "Cards.mmb", 4, kCards));
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(file.SetSubfileName(i, names[i]));
        ASSERT_TRUE(file.SetEntryOffset(i, static_cast<uint32_t>(file.Stream().Tell())));
        ASSERT_TRUE(file.Stream().WriteBytes("ab", 2));
    }
    ASSERT_TRUE(file.SetEndOffset());
    ASSERT_TRUE(file.CloseWithChecksum(true));
    std::vector<Record> pack = CardsPack();
    pack[kPartFiles].Text(1, "Cards.mmb");
    catalogtest::WritePack(Data("Cards.mms"), kCards, pack);
    WriteCardsTexts(Data("Cards.txt"));

    {
        // Without an application (the developer flag off) the names are not
        // read: no blob has a name.
        ContentCatalog catalog(Dir(Data()));
        ASSERT_EQ(catalog.PackCount(), 1);
        ASSERT_NE(catalog.PackAt(0)->Blobs(), nullptr);
        EXPECT_FALSE(catalog.PackAt(0)->IsDeveloper());
        EXPECT_STREQ(BlobIdName(MakeResourceID(kCards, 0)).Text(), "");
    }
    // Editions Korvad and Plinkoro keep no developer flag: the names are
    // never read.
    for (const EditionKind edition : {EditionKind::kKorvad, EditionKind::kPlinkoro}) {
        SetEditionKind(edition);
        ContentCatalog catalog(Dir(Data("nothing/")));
        const bool added = catalog.AddPack(Dir(Data()), "Cards.mms", true);
        SetEditionKind(EditionKind::kFenk);
        ASSERT_TRUE(added);
        EXPECT_FALSE(catalog.PackAt(0)->IsDeveloper());
        EXPECT_STREQ(BlobIdName(MakeResourceID(kCards, 0)).Text(), "");
    }
    ContentCatalog catalog(Dir(Data("nothing/")));
    ASSERT_TRUE(catalog.AddPack(Dir(Data()), "Cards.mms", true));
    ASSERT_NE(catalog.PackAt(0)->Blobs(), nullptr);
    EXPECT_TRUE(catalog.PackAt(0)->IsDeveloper());
    EXPECT_STREQ(BlobIdName(MakeResourceID(kCards, 0)).Text(), "BID_Star_1");
    EXPECT_STREQ(BlobIdName(MakeResourceID(kCards, 1)).Text(), "BID_a_b");
    EXPECT_STREQ(BlobIdName(MakeResourceID(kCards, 2)).Text(), "BID_balloon");
    EXPECT_STREQ(BlobIdName(MakeResourceID(kCards, 3)).Text(), "") << "an entry without a name";
    EXPECT_STREQ(BlobIdName(MakeResourceID(kCards, 9)).Text(), "");
    EXPECT_STREQ(BlobIdName(MakeResourceID(kCards + 1, 0)).Text(), "") << "no blob file has the number";
    EXPECT_STREQ(BlobIdName(-1).Text(), "");
}

} // namespace
