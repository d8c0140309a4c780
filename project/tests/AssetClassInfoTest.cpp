// The asset class registry over hand-made class records: the class of each
// kind, every tag, the blob and bitmap tables, merging, tool tips, assets
// made through the factory by kind, and previews.

#include "project/AssetClassInfo.h"

#include "engine/MMSurface.h"
#include "project/ContentCatalog.h"
#include "project/ProjectPane.h"
#include "project/tests/CatalogFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using catalogtest::CatalogTest;
using catalogtest::Dir;
using catalogtest::Record;

// Builds a content pack out of hand-made class records, loads it into a catalog and checks the
// class objects that come back. Classes are looked up by index or by class key; their blob, bitmap
// and preview tables are further entries of the same pack, reached by entry number. The factory
// tests depend on which makers are registered at that moment, so makers are taken out again before
// the test checks its results.
constexpr uint16_t kNumber = 72;

class AssetClassInfoTest : public CatalogTest {
protected:
    // A pack whose index registers each class record (entries 1 to n), the
    // further tables behind them, and a string file.
    const ContentCatalog& Load(const std::vector<Record>& classes, const std::vector<Record>& tables = {}) {
        // Tables are numbered straight on from the classes: with five classes the first table is
        // entry 6. A Ref in a class record must be counted that way. The string numbers 5 and 6
        // are what a preview table's tool-tip field refers to.
        return LoadRecords(kNumber, "Classes", 5, classes, tables, {{5, "Balloons"}, {6, "Headline"}});
    }
};

// Twelve records go in and seven classes come out, one for each kind from 0 to 6.
TEST_F(AssetClassInfoTest, AClassOfEachKindWithEveryTag) {
    struct Kind {
        int32_t kind;
        bool blobBased;
        bool bitmap;
        bool hasText;
    };
    // Row i describes kind i, so the checks below can use one index for the row, the kind and the
    // class key 200 + i.
    const Kind kinds[] = {{0, true, false, false}, {1, false, false, true},  {2, false, false, true},
                          {3, true, false, false}, {4, true, false, false}, {5, true, false, false},
                          {6, false, true, false}};
    std::vector<Record> records;
    for (const Kind& k : kinds) {
        // Tag 3, the preview table, is left out on purpose: the checks below expect -1 for the
        // table and the picture and no tool tip.
        records.push_back(
            Record().Long(0, k.kind).Long(1, 200 + k.kind).Long(2, 2).Long(4, 40).Long(5, 1).Long(6, 1));
    }
    // Refused: an unknown kind, no kind, no class key, rows too narrow.
    records.push_back(Record().Long(0, 7).Long(1, 300));
    records.push_back(Record().Long(0, -1).Long(1, 301));
    records.push_back(Record().Long(1, 302));
    records.push_back(Record().Long(0, 1));
    // Two rows of two 16-bit units, giving kind 0 and class key 303. Both values would do for a
    // clip-art class, so the row width alone gets this record refused.
    records.push_back(Record(4).Units({0, 0}).Units({1, 303}));
    const ContentCatalog& catalog = Load(records);

    // An assert, because the loop below indexes all seven classes and must not run on a shorter
    // list.
    ASSERT_EQ(catalog.AssetClassCount(), 7);
    for (int32_t i = 0; i < 7; ++i) {
        const AssetClassInfoBase* info = catalog.AssetClassAt(i);
        SCOPED_TRACE(i);
        EXPECT_EQ(info->Kind(), kinds[i].kind);
        EXPECT_EQ(info->ClassKey(), 200 + i);
        EXPECT_EQ(info->IsBlobBased(), kinds[i].blobBased);
        EXPECT_EQ(info->IsBitmap(), kinds[i].bitmap);
        EXPECT_EQ(info->HasText(), kinds[i].hasText);
        EXPECT_EQ(info->LocationMode(), 2);
        EXPECT_EQ(info->BaseSizePercent(), 40);
        EXPECT_EQ(info->HitTestByPixel(), 1);
        EXPECT_EQ(info->PlacementMode(), 1);
        EXPECT_EQ(info->PreviewTable(), -1);
        EXPECT_EQ(info->ToolTipText(), nullptr);
        EXPECT_EQ(info->PreviewPicture(), -1);
        EXPECT_EQ(info->PackNumber(), static_cast<int16_t>(kNumber));
    }
    EXPECT_NE(dynamic_cast<const AIAssetClassInfo*>(catalog.FindAssetClass(200)), nullptr);
    EXPECT_NE(dynamic_cast<const TextAssetClassInfo*>(catalog.FindAssetClass(201)), nullptr);
    EXPECT_NE(dynamic_cast<const CalendarAssetClassInfo*>(catalog.FindAssetClass(202)), nullptr);
    EXPECT_NE(dynamic_cast<const PhotoAssetClassInfo*>(catalog.FindAssetClass(203)), nullptr);
    EXPECT_NE(dynamic_cast<const PatternAssetClassInfo*>(catalog.FindAssetClass(204)), nullptr);
    EXPECT_NE(dynamic_cast<const BorderAssetClassInfo*>(catalog.FindAssetClass(205)), nullptr);
    EXPECT_NE(dynamic_cast<const BitmapAssetClassInfo*>(catalog.FindAssetClass(206)), nullptr);
}

// Table rows are given as 16-bit units with the low half of each 32-bit value first. The blob row
// {1, 0, 0x10, 0x48} is therefore key 1 with blob id 0x00480010.
TEST_F(AssetClassInfoTest, TablesPreviewsAndToolTips) {
    // Entries: 1 to 5 classes; 6 a blob table, 7 a bitmap table, 8 a preview
    // table, 9 a preview table without a tool tip, 10 one too narrow for it,
    // 11 a blob table too narrow for its rows.
    const ContentCatalog& catalog = Load(
        {Record().Long(0, 0).Long(1, 1).Ref(7, 6).Ref(3, 8),
         Record().Long(0, 6).Long(1, 2).Ref(8, 7).Ref(7, 6),
         Record().Long(0, 1).Long(1, 3).Ref(3, 9),
         Record().Long(0, 2).Long(1, 4).Ref(3, 10),
         Record().Long(0, 4).Long(1, 5).Ref(7, 11)},
        {Record(8).Units({1, 0, 0x10, 0x48}).Units({2, 0, 0x11, 0x48}),
         Record(8).Units({9, 0, 0, 0}).Units({8, 0, 5, 0}).Area("Cake"),
         Record(28).Units({0x20, 0x48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0}),
         Record(28).Units({0x21, 0x48}),
         Record(8).Units({0x22, 0x48, 0, 0}),
         Record(6).Units({1, 0, 5})});
    ASSERT_EQ(catalog.AssetClassCount(), 5);

    // Looked up by class key, not by position: key 1 is the first record.
    const auto* art = dynamic_cast<const AIAssetClassInfoBase*>(catalog.FindAssetClass(1));
    ASSERT_NE(art, nullptr);
    ASSERT_EQ(art->BlobCount(), 2);
    EXPECT_EQ(art->BlobAt(0).fKey, 1);
    EXPECT_EQ(art->BlobAt(1).fBlobID, 0x00480011);
    // An index one past the last row gives a record with id -1 instead of failing.
    EXPECT_EQ(art->BlobAt(2).fBlobID, -1);
    EXPECT_EQ(art->PreviewTable(), MakeResourceID(kNumber, 8));
    // The picture id is the first 32-bit value of the preview row, from units 0x20 and 0x48.
    EXPECT_EQ(art->PreviewPicture(), 0x00480020);
    // Unit 12 of the 28-byte row, which is byte 24, holds 5, the number of "Balloons" in the
    // string file.
    EXPECT_STREQ(art->ToolTipText(), "Balloons");

    // A bitmap class reads its bitmap table and never the blob table.
    const auto* bitmaps = dynamic_cast<const BitmapAssetClassInfo*>(catalog.FindAssetClass(2));
    ASSERT_NE(bitmaps, nullptr);
    // This class refers to both tables: tag 8 to the bitmap table in entry 7, tag 7 to the blob
    // table in entry 6. The values 9 and 8 below can only come from entry 7.
    ASSERT_EQ(bitmaps->BitmapCount(), 2);
    EXPECT_EQ(bitmaps->BitmapAt(0).fValue, 9);
    EXPECT_STREQ(bitmaps->BitmapAt(0).fName.Text(), "Cake");
    EXPECT_EQ(bitmaps->BitmapAt(1).fValue, 8);
    EXPECT_STREQ(bitmaps->BitmapAt(1).fName.Text(), "") << "an offset outside the text area";
    EXPECT_EQ(bitmaps->BitmapAt(2).fValue, 0);

    EXPECT_EQ(catalog.FindAssetClass(3)->ToolTipText(), nullptr) << "tool-tip number 0";
    EXPECT_EQ(catalog.FindAssetClass(3)->PreviewPicture(), 0x00480021);
    EXPECT_EQ(catalog.FindAssetClass(4)->ToolTipText(), nullptr) << "the row does not reach byte 24";
    // The row is 8 bytes wide, too short for the tool tip but wide enough for the picture id in
    // its first four bytes.
    EXPECT_EQ(catalog.FindAssetClass(4)->PreviewPicture(), 0x00480022);
    // With 6-byte rows the key fits but the blob id is cut off, so the table gives no blobs. The
    // class itself is still registered.
    EXPECT_EQ(dynamic_cast<const AIAssetClassInfoBase*>(catalog.FindAssetClass(5))->BlobCount(), 0);
}

TEST_F(AssetClassInfoTest, MergingTakesTheOtherClassesBlobs) {
    const ContentCatalog& catalog =
        Load({Record().Long(0, 0).Long(1, 1).Ref(7, 2)}, {Record(8).Units({1, 0, 7, 0}).Units({2, 0, 8, 0})});
    ASSERT_EQ(catalog.AssetClassCount(), 1);
    auto* first = dynamic_cast<AIAssetClassInfoBase*>(catalog.AssetClassAt(0));
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->BlobCount(), 2);

    // Blob-based classes of any kind merge; the other is emptied. Other
    // kinds neither give nor take, and a class never merges itself.
    BorderAssetClassInfo other;
    // Reads the same two-row table the first class was loaded from, so the merged list should hold
    // keys 1, 2, 1, 2. The -1 in the next call stands for no table and adds nothing.
    other.AppendBlobTable(MakeResourceID(kNumber, 2));
    other.AppendBlobTable(-1);
    ASSERT_EQ(other.BlobCount(), 2);
    first->MergeFrom(other);
    EXPECT_EQ(other.BlobCount(), 0);
    TextAssetClassInfo text;
    first->MergeFrom(text);
    first->MergeFrom(*first);
    text.MergeFrom(*first);
    // Two blobs of its own and two taken over. The merges with the text class and with itself left
    // the count alone, and the text class took none away.
    ASSERT_EQ(first->BlobCount(), 4);
    EXPECT_EQ(first->BlobAt(0).fKey, 1);
    // Index 2 is the first blob taken over: merged blobs go behind the class's own, and a key that
    // is already there is not dropped.
    EXPECT_EQ(first->BlobAt(2).fKey, 1);
    EXPECT_EQ(first->BlobAt(3).fBlobID, 8);
}

// An asset as the factory's makers see them.
class RecordedAsset : public Asset {
public:
    RecordedAsset(ProjectPane& pane, int32_t kind, const AssetFields& fields) : Asset(pane, kind, fields) {}
};

TEST_F(AssetClassInfoTest, AssetsComeFromTheFactoryByKind) {
    std::vector<Record> records;
    // Keys run from 10 to 16, so FindAssetClass(10 + kind) gives the class of that kind.
    for (int32_t kind = 0; kind <= 6; ++kind) records.push_back(Record().Long(0, kind).Long(1, 10 + kind));
    const ContentCatalog& catalog = Load(records);
    ASSERT_EQ(catalog.AssetClassCount(), 7);
    ProjectPane pane(UUBox(0, 0, 100, 100), UUBox(5, 5, 95, 95), nullptr);
    const AssetFlags flags(AssetFlags::kRotatable | AssetFlags::kMovable);
    const AssetConstructionInfo info{AssetConstructionInfo::kBlobID, 0x00400003};

    // No kind is registered: no class makes an asset, none is guessed.
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_EQ(catalog.AssetClassAt(i)->CreateAsset(pane, flags, UUBox(1, 2, 30, 40), 90, true, true, 3, info),
                  nullptr)
            << "kind " << i;
    }

    // With clip art and text registered: all fields through, but a text
    // asset is never turned or flipped.
    std::vector<AssetFields> seen;
    std::vector<AssetConstructionInfo> infos;
    for (int32_t kind : {kAssetKindClipArt, kAssetKindText}) {
        AssetKindMakers makers;
        // The maker holds references to the two vectors above, while the kind is copied because
        // the loop variable changes.
        makers.fCreate = [&seen, &infos, kind](ProjectPane& p, const AssetFields& fields,
                                               const AssetConstructionInfo& i) -> std::unique_ptr<Asset> {
            seen.push_back(fields);
            infos.push_back(i);
            return std::make_unique<RecordedAsset>(p, kind, fields);
        };
        ASSERT_TRUE(AssetFactory::Register(kind, makers));
    }
    const std::unique_ptr<Asset> art =
        catalog.FindAssetClass(10)->CreateAsset(pane, flags, UUBox(1, 2, 30, 40), 90, true, true, 3, info);
    const std::unique_ptr<Asset> text =
        catalog.FindAssetClass(11)->CreateAsset(pane, flags, UUBox(1, 2, 30, 40), 90, true, true, 3, info);
    // Kind 6 has no maker at this point, so the result is null and neither vector grows.
    const std::unique_ptr<Asset> bitmap =
        catalog.FindAssetClass(16)->CreateAsset(pane, flags, UUBox(1, 2, 30, 40), 90, true, true, 3, info);
    // Done before the asserts, since a failing assert leaves the test at once. The makers would
    // then stay registered with references to vectors that are gone.
    AssetFactory::Unregister(kAssetKindClipArt);
    AssetFactory::Unregister(kAssetKindText);
    ASSERT_NE(art, nullptr);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(bitmap, nullptr);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].fAssetClass, 10);
    EXPECT_EQ(seen[0].fRotation, 90);
    EXPECT_TRUE(seen[0].fHorizFlip);
    EXPECT_TRUE(seen[0].fVertFlip);
    EXPECT_EQ(seen[0].fLayer, 3);
    EXPECT_EQ(seen[0].fLocation, UUBox(1, 2, 30, 40));
    EXPECT_EQ(seen[0].fFlags, flags);
    EXPECT_EQ(infos[0].fValue, 0x00400003);
    EXPECT_EQ(seen[1].fAssetClass, 11);
    // The same call asked for a turn of 90 and both flips. The maker already receives them
    // cleared, so it does not have to drop them itself.
    EXPECT_EQ(seen[1].fRotation, 0);
    EXPECT_FALSE(seen[1].fHorizFlip);
    EXPECT_FALSE(seen[1].fVertFlip);
    EXPECT_EQ(text->Rotation(), 0);
}

TEST_F(AssetClassInfoTest, PreviewsWithoutTheirPictureOrBlobDrawNothing) {
    // No preview tables, and a blob id whose file is not open: nothing is
    // drawn, nothing fails.
    std::vector<Record> records;
    for (int32_t kind = 0; kind <= 6; ++kind) records.push_back(Record().Long(0, kind).Long(1, 10 + kind));
    const ContentCatalog& catalog = Load(records);
    MMPalette256 palette = {};
    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, UUBox(0, 0, 16, 16), palette);
    ASSERT_TRUE(surface.IsSet());
    MMBitmap bitmap;
    ASSERT_TRUE(surface->GetBitmap(bitmap));
    // Copies the image row by row through PixelAddress, 16 pixels of 4 bytes each, so that the
    // result does not depend on how the rows lie in memory.
    const auto pixels = [&bitmap] {
        std::vector<uint8_t> bytes;
        for (int32_t y = 0; y < 16; ++y) {
            bytes.insert(bytes.end(), bitmap.PixelAddress(0, y), bitmap.PixelAddress(0, y) + 16 * 4);
        }
        return bytes;
    };
    const std::vector<uint8_t> blank = pixels();
    // The first id names entry 5 of file 0x40, which is not open; -1 names no blob at all.
    for (const int32_t blob : {0x00400005, -1}) {
        const AssetConstructionInfo info{AssetConstructionInfo::kBlobID, blob};
        for (int32_t i = 0; i < 7; ++i) catalog.AssetClassAt(i)->DrawPreview(*surface, UUBox(0, 0, 16, 16), info);
    }
    // All fourteen previews, seven kinds with two ids each, must leave every byte as it was.
    EXPECT_EQ(pixels(), blank);
}

} // namespace
