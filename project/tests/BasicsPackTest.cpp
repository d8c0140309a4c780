// The sample disc's content pack as the build writes it (Content/Basics/),
// copied into a data folder of the test's own and read by the catalog: what
// the choice pages list, the papers in each region, the ready-mades of each
// project type, the merged asset classes, and their pictures and blobs.

#include "project/ContentCatalog.h"

#include "engine/MMBlobFile.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMSurface.h"
#include "project/AssetClassInfo.h"
#include "project/PaperDefinition.h"
#include "project/tests/CatalogFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using catalogtest::Dir;
using catalogtest::PaperIDs;

constexpr int16_t kBasics = 64;

class BasicsPackTest : public catalogtest::CatalogTest {
protected:
    void SetUp() override {
        CatalogTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(CopyBasicsPack());
    }

    static std::vector<int32_t> Codes(const UUGrowableArray<const ProjectTypeRecord*>& list) {
        std::vector<int32_t> codes;
        for (int32_t i = 0; i < list.Count(); ++i) codes.push_back((*list.ItemAt(i))->fProjectID);
        return codes;
    }
};

TEST_F(BasicsPackTest, ListsWhatTheChoicePagesShow) {
    ContentCatalog catalog(Dir(Data()));
    ASSERT_EQ(catalog.PackCount(), 1);
    EXPECT_STREQ(catalog.PackName(kBasics), "Basics");
    EXPECT_NE(catalog.PackAt(0)->Pictures(), nullptr);
    EXPECT_NE(catalog.PackAt(0)->Blobs(), nullptr);
    EXPECT_TRUE(AFErrorState::NoErrorPending());

    // Categories Cards (21, 22), Calendars (23) and Celebrations (24, 25),
    // each with its button: a category with one project type skips the
    // project page.
    ASSERT_EQ(catalog.CategoryCount(), 3);
    EXPECT_STREQ(catalog.CategoryAt(0)->Name(), "Cards");
    EXPECT_STREQ(catalog.CategoryAt(1)->Name(), "Calendars");
    EXPECT_STREQ(catalog.CategoryAt(2)->Name(), "Celebrations");
    UUGrowableArray<const ProjectTypeRecord*> types;
    ASSERT_TRUE(catalog.CollectEntriesWithKey(catalog.CategoryAt(0)->fCategoryID, types));
    EXPECT_EQ(Codes(types), (std::vector<int32_t>{21, 22}));
    ASSERT_TRUE(catalog.CollectEntriesWithKey(catalog.CategoryAt(1)->fCategoryID, types));
    EXPECT_EQ(Codes(types), (std::vector<int32_t>{23}));
    ASSERT_TRUE(catalog.CollectEntriesWithKey(catalog.CategoryAt(2)->fCategoryID, types));
    EXPECT_EQ(Codes(types), (std::vector<int32_t>{24, 25}));
    for (int32_t i = 0; i < catalog.CategoryCount(); ++i) EXPECT_NE(catalog.CategoryAt(i)->fButtonTable, -1);

    // The ready-mades of each type, blank (true) or designed, in catalog
    // order: the greeting card lists its designed one first (the program
    // starts with it); the certificate has a single one, so its ready-made
    // page is skipped.
    struct Type {
        int32_t code;
        int32_t output;
        const char* name;
        const char* extension;
        std::vector<bool> blank;
    };
    for (const Type& t : {Type{21, 1, "Greeting Card", "gcd", {false, true}},
                          Type{22, 2, "E-mail Postcard", "pcd", {true, false}},
                          Type{23, 1, "Wall Calendar", "cal", {true, false}},
                          Type{24, 1, "Party Invitation", "inv", {false, true}},
                          Type{25, 1, "Certificate", "crt", {false}}}) {
        const ProjectTypeRecord* type = catalog.FindProjectType(t.code);
        ASSERT_NE(type, nullptr) << t.code;
        EXPECT_EQ(type->fOutputKind, t.output);
        EXPECT_STREQ(type->Name(), t.name);
        EXPECT_STREQ(type->Extension(), t.extension);
        EXPECT_NE(type->fButtonTable, -1);

        // Each with a thumbnail and a name.
        UUGrowableArray<const ReadyMadeShortFormInfo*> readyMades;
        ASSERT_TRUE(catalog.ReadyMadesForProject(t.code, readyMades));
        ASSERT_EQ(readyMades.Count(), static_cast<int32_t>(t.blank.size())) << t.code;
        for (int32_t i = 0; i < readyMades.Count(); ++i) {
            const ReadyMadeShortFormInfo* readyMade = *readyMades.ItemAt(i);
            EXPECT_EQ(readyMade->fBlank, t.blank[static_cast<size_t>(i)]) << t.code << " " << i;
            EXPECT_NE(readyMade->Name(), nullptr);
            EXPECT_TRUE(MMPictureHandle::MMPictureHandleFromID(readyMade->fThumbnail).IsSet()) << readyMade->Name();
        }
    }
}

TEST_F(BasicsPackTest, PapersInEachRegion) {
    ContentCatalog catalog(Dir(Data()));
    UUGrowableArray<PaperListEntry> list;
    struct Case {
        int32_t type;
        int32_t region;
        std::vector<int32_t> ids;
    };
    const Case cases[] = {
        {21, 0, {0, 0, 1}}, {21, 1, {0, 0, 1}}, {21, 2, {0, 0, 1}}, {22, 0, {1}},       {22, 1, {1}},
        {22, 2, {1}},       {23, 0, {2, 2}},    {23, 1, {3, 3}},    {23, 2, {2, 2, 3}}, {24, 0, {0, 0, 1}},
        {25, 0, {4, 4}},    {25, 1, {4, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(catalog.PapersForProjectType(c.type, c.region, list));
        EXPECT_EQ(PaperIDs(list), c.ids) << "type " << c.type << ", region " << c.region;
    }
    ASSERT_TRUE(catalog.PapersForProjectType(21, 0, list));
    EXPECT_STREQ(list.ItemAt(0)->fName.Text(), "Default paper");
    EXPECT_STREQ(list.ItemAt(1)->fName.Text(), "Folded card (letter, quarter fold)");

    // The folded card: four placements, the inside upside down.
    const PaperDefinition* folded = catalog.FindPaper(0);
    ASSERT_NE(folded, nullptr);
    ASSERT_EQ(folded->FaceLayoutCount(), 1);
    ASSERT_EQ(folded->PaneCount(), 4);
    EXPECT_EQ(folded->Placement(0, 1).fRotation, 180);
    EXPECT_EQ(folded->Placement(0, 0).fRotation, 0);
    EXPECT_NE(folded->Placement(0, 0).fZoomLevel, folded->Placement(0, 0).fZoomedLevel);
    EXPECT_NE(folded->Placement(0, 0).fTextSizes[0], 0);
    EXPECT_NE(folded->Placement(0, 0).fZoomedTextSizes[0], 0);
    const PanePlacement front = folded->Placement(0, 0);
    EXPECT_TRUE(front.fInnerBox.IsNotEmpty());

    // The postcard paper asks before its second cell prints.
    const PaperDefinition* postcard = catalog.FindPaper(1);
    ASSERT_NE(postcard, nullptr);
    EXPECT_EQ(postcard->CellCount(), 2);
    EXPECT_EQ(postcard->PagePrompt(0), nullptr);
    ASSERT_NE(postcard->PagePrompt(1), nullptr);
    EXPECT_STREQ(catalog.PagePrompt(1, 1), postcard->PagePrompt(1));

    // The certificate: one landscape sheet, one pane.
    const PaperDefinition* certificate = catalog.FindPaper(4);
    ASSERT_NE(certificate, nullptr);
    EXPECT_EQ(certificate->FaceLayoutCount(), 1);
    EXPECT_EQ(certificate->PaneCount(), 1);

    // The calendar papers: twelve face layouts with an item picture each.
    for (int32_t code : {2, 3}) {
        const PaperDefinition* calendar = catalog.FindPaper(code);
        ASSERT_NE(calendar, nullptr);
        ASSERT_EQ(calendar->FaceLayoutCount(), 12);
        for (int32_t i = 0; i < 12; ++i)
            EXPECT_TRUE(MMPictureHandle::MMPictureHandleFromID(calendar->ItemPicture(i)).IsSet()) << i;
    }
}

TEST_F(BasicsPackTest, MergedAssetClassesWithTheirBlobsAndPreviews) {
    ContentCatalog catalog(Dir(Data()));
    std::set<int32_t> kinds;
    for (int32_t i = 0; i < catalog.AssetClassCount(); ++i) kinds.insert(catalog.AssetClassAt(i)->Kind());
    EXPECT_EQ(kinds, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6}));
    std::set<int32_t> keys;
    for (int32_t i = 0; i < catalog.AssetClassCount(); ++i) {
        const AssetClassInfoBase* info = catalog.AssetClassAt(i);
        EXPECT_TRUE(keys.insert(info->ClassKey()).second) << "one class per key: " << info->ClassKey();
        EXPECT_NE(info->ToolTipText(), nullptr) << info->ClassKey();
        EXPECT_TRUE(MMPictureHandle::MMPictureHandleFromID(info->PreviewPicture()).IsSet()) << info->ClassKey();
        EXPECT_EQ(info->PackNumber(), kBasics);
        if (const auto* blobs = dynamic_cast<const AIAssetClassInfoBase*>(info)) {
            EXPECT_GT(blobs->BlobCount(), 0) << info->ClassKey();
            for (int32_t b = 0; b < blobs->BlobCount(); ++b) {
                const int32_t id = blobs->BlobAt(b).fBlobID;
                MMBlobCollection* collection = MMBlobCollectionFromID(id);
                ASSERT_NE(collection, nullptr) << std::hex << id;
                EXPECT_GT(collection->EntrySize(MMResourceEntryIndex(id)), 0) << std::hex << id;
            }
        }
        if (const auto* bitmaps = dynamic_cast<const BitmapAssetClassInfo*>(info)) {
            EXPECT_GT(bitmaps->BitmapCount(), 0);
        }
    }

    // The two records of class 100 are one class with the blobs of both.
    const auto* party = dynamic_cast<const AIAssetClassInfoBase*>(catalog.FindAssetClass(100));
    ASSERT_NE(party, nullptr);
    EXPECT_EQ(party->BlobCount(), 11);
    EXPECT_EQ(party->BlobAt(0).fKey, 1);
    EXPECT_EQ(party->BlobAt(6).fKey, 7);

    // Previews, drawn inside their box only: text and calendar classes draw
    // their preview pictures through the engine's picture drawing, clip-art
    // and pattern classes the blob they are given; a photo class has no
    // photo table to draw from yet, a bitmap class draws nothing.
    struct Preview {
        int32_t classKey;
        AssetConstructionInfo info;
        bool draws;
    };
    const int32_t balloon = party->BlobAt(0).fBlobID;
    for (const Preview& p : {Preview{200, {AssetConstructionInfo::kZoomLevel, 0}, true},
                             Preview{300, {0, 0}, true},
                             Preview{100, {AssetConstructionInfo::kBlobID, balloon}, true},
                             Preview{500, {AssetConstructionInfo::kBlobID, balloon}, true},
                             Preview{400, {AssetConstructionInfo::kCookieIndex, 0}, false},
                             Preview{700, {0, 0}, false}}) {
        const AssetClassInfoBase* info = catalog.FindAssetClass(p.classKey);
        ASSERT_NE(info, nullptr) << p.classKey;
        MMPalette256 palette = {};
        UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, UUBox(0, 0, 64, 64), palette);
        ASSERT_TRUE(surface.IsSet());
        MMBitmap bitmap;
        ASSERT_TRUE(surface->GetBitmap(bitmap));
        const auto pixels = [&bitmap](int32_t top, int32_t bottom) {
            std::vector<uint8_t> bytes;
            for (int32_t y = top; y < bottom; ++y) {
                bytes.insert(bytes.end(), bitmap.PixelAddress(0, y), bitmap.PixelAddress(0, y) + 64 * 4);
            }
            return bytes;
        };
        const std::vector<uint8_t> before = pixels(0, 64);
        info->DrawPreview(*surface, UUBox(8, 8, 56, 56), p.info);
        EXPECT_EQ(pixels(0, 64) != before, p.draws) << p.classKey;
        EXPECT_EQ(pixels(0, 8), std::vector<uint8_t>(before.begin(), before.begin() + 8 * 64 * 4))
            << "nothing above the box: " << p.classKey;
    }
}

TEST_F(BasicsPackTest, BlobNamesForADeveloper) {
    ContentCatalog catalog(Dir(Data("nothing/")));
    ASSERT_TRUE(catalog.AddPack(Dir(Data("Content/Basics/")), "Basics.mms", true));
    EXPECT_STREQ(BlobIdName(0x00400000).Text(), "BID_Balloon");
    EXPECT_STREQ(BlobIdName(0x00400001).Text(), "BID_BirthdayCake");
}

} // namespace
