// Edition Tavik's asset tabs: table tabs read from a script file written
// with the tool's leaf writer (entry counts, visible positions, scrolling),
// the design screen's tab set (photo tab or further tabs by kind, the
// orientation's second tab), and the photo tab over a thumbnail cache of a
// folder of the sample disc's photos: thumbnails shown, pending ones filled
// as the cache makes them, a thumbnail chosen into a page's photo, and a
// folder without photos.

#include "tavik/design/AssetTabs.h"
#include "tavik/design/PhotoTabAssets.h"

#include "platform/Folders.h"
#include "platform/tests/GuiTestSupport.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/engine/tests/TempFolder.h"
#include "tavik/pages/Pane.h"
#include "tavik/pages/PhotoAsset.h"
#include "tools/TavikLeafWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tavik {
namespace {

namespace fs = std::filesystem;

constexpr ScriptedLeafID kTenOfFour = 10;  // 10 classes, 11 pictures, 4 visible
constexpr ScriptedLeafID kThreeOfFour = 11; // 3 entries, 4 visible
constexpr ScriptedLeafID kFurtherList = 12; // names table 13
constexpr ScriptedLeafID kFurtherTab = 13;  // 2 entries, 2 visible
constexpr ScriptedLeafID kNoneVisible = 14; // entries but visible count 0

TavikLeafWriter TabTable(int16_t visible, int32_t classes, int32_t pictures, int32_t firstClass) {
    TavikLeafWriter leaf;
    leaf.Short(0, visible);
    for (int32_t i = 0; i < classes; ++i) leaf.Long(1, firstClass + i);
    for (int32_t i = 0; i < pictures; ++i) leaf.Long(2, 500 + i);
    return leaf;
}

class TavikAssetTabsTest : public taviktest::TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        std::vector<std::vector<uint8_t>> entries(1303, BuildScriptEntry(10, {}, ""));
        entries[kTenOfFour] = TabTable(4, 10, 11, 0).Entry();
        entries[kThreeOfFour] = TabTable(4, 3, 3, 20).Entry();
        TavikLeafWriter further;
        further.Leaf(0, kFurtherTab);
        further.Leaf(0, kTenOfFour); // past the one further tab read
        entries[kFurtherList] = further.Entry();
        entries[kFurtherTab] = TabTable(2, 2, 2, 40).Entry();
        entries[kNoneVisible] = TabTable(0, 5, 5, 0).Entry();
        entries[AssetTabSet::kPortraitTable] = TabTable(2, 5, 5, 100).Entry();
        entries[AssetTabSet::kLandscapeTable] = TabTable(2, 5, 5, 200).Entry();
        ASSERT_TRUE(WriteFirstGenFile(fFolder, "tabs.mms", kFirstGenScriptKind, 0, entries));
        ASSERT_TRUE(MMScriptLoader::Open(fFolder, "tabs.mms"));

        fPhotos = fPath + "photos/";
        fs::create_directories(fPhotos);
        fSettings.fCacheFolder = fPath + "cache/";
        fSettings.fSignature = "TAB TEST";
        for (int i = 0; i < 256; ++i) {
            fSettings.fPalette.fEntries[i] = MMRGB::MMRGBFromValues(uint8_t(i), uint8_t(i), uint8_t(i));
        }
    }
    void TearDown() override {
        MMScriptLoader::CloseAll();
        TempFolder::TearDown();
    }

    // Copies n photos of the sample disc into the photo folder; false when
    // the disc has fewer.
    bool CopyDiscPhotos(size_t n) {
        const std::string disc = plat::ProgramFolder() + "../disc/Photos/";
        std::vector<fs::path> photos;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(disc, error)) {
            if (entry.path().extension() == ".jpg") photos.push_back(entry.path());
        }
        if (photos.size() < n) return false;
        std::sort(photos.begin(), photos.end());
        for (size_t i = 0; i < n; ++i) fs::copy_file(photos[i], fPhotos + photos[i].filename().string());
        return true;
    }

    std::string fPhotos;
    ThumbnailCacheSettings fSettings;
};

// Entry counts, positions in and out of the row, and scrolling, from one
// table of cases.
TEST_F(TavikAssetTabsTest, TableTabsAnswerTheVisiblePositionsOfTheirEntries) {
    TabAssets tab(kTenOfFour);
    ASSERT_TRUE(tab.IsValid());
    EXPECT_EQ(tab.Count(), 10); // the shorter of the two lists
    EXPECT_EQ(tab.VisibleCount(), 4);
    EXPECT_EQ(tab.AssetClass(0), 0);
    EXPECT_EQ(tab.Picture(3).fPictureID, 503);
    EXPECT_EQ(tab.ItemIndex(2), 0);
    for (int16_t outside : {int16_t{-1}, int16_t{4}}) {
        EXPECT_TRUE(tab.Picture(outside).IsEmpty()) << outside;
        EXPECT_EQ(tab.AssetClass(outside), -1) << outside;
    }
    struct Case {
        ScriptedLeafID table;
        int16_t first;
        int16_t expected;
    };
    for (const Case& c : {Case{kTenOfFour, 8, 6}, Case{kTenOfFour, 3, 3}, Case{kTenOfFour, -5, 0},
                          Case{kThreeOfFour, 2, 0}, Case{kThreeOfFour, 0, 0}}) {
        TabAssets scrolled(c.table);
        EXPECT_TRUE(scrolled.SetFirstVisible(c.first));
        EXPECT_EQ(scrolled.FirstVisible(), c.expected) << c.table << " " << c.first;
    }
    tab.SetFirstVisible(8);
    EXPECT_EQ(tab.AssetClass(0), 6);
    EXPECT_EQ(tab.Picture(3).fPictureID, 509);
    // A row longer than its entries shows nothing past the last.
    TabAssets short3(kThreeOfFour);
    EXPECT_EQ(short3.AssetClass(2), 22);
    EXPECT_TRUE(short3.Picture(3).IsEmpty());
    EXPECT_EQ(short3.AssetClass(3), -1);
    // No table, and a table whose row shows nothing: empty tabs.
    for (ScriptedLeafID empty : {kNoLeaf, kNoneVisible}) {
        TabAssets none(empty);
        EXPECT_FALSE(none.IsValid());
        EXPECT_EQ(none.Count(), 0);
        EXPECT_TRUE(none.Picture(0).IsEmpty());
    }
}

// Kinds without photos get the further tab; a kind with photos and a usable
// cache gets the photo tab instead; the second tab follows the orientation.
TEST_F(TavikAssetTabsTest, TheTabSetFollowsTheKindAndTheOrientation) {
    for (int32_t kind = 0; kind < 32; ++kind) {
        EXPECT_EQ(ProjectKindTakesPhotos(kind), kind == 0 || kind == 2 || kind == 5 || kind == 8 || kind == 10 ||
                                                    kind == 12)
            << kind;
    }
    ASSERT_TRUE(CopyDiscPhotos(1)) << "build the target disc-photos";
    ThumbnailCache cache(fSettings, nullptr, nullptr);
    ASSERT_TRUE(cache.IsUsable());
    ASSERT_EQ(cache.CacheFolder("L", fPhotos.c_str(), 2), 1);

    AssetTabSet plain;
    plain.SetUp(kTenOfFour, kThreeOfFour, kFurtherList, 1, &cache);
    EXPECT_EQ(plain.First()->Count(), 10);
    EXPECT_EQ(plain.Second()->Count(), 3);
    EXPECT_EQ(plain.Photo(), nullptr);
    ASSERT_EQ(plain.FurtherCount(), 1);
    EXPECT_EQ(plain.Further(0)->AssetClass(1), 41);
    EXPECT_EQ(plain.Further(1), nullptr);

    AssetTabSet photos;
    photos.SetUp(kTenOfFour, kThreeOfFour, kFurtherList, 2, &cache);
    ASSERT_NE(photos.Photo(), nullptr);
    EXPECT_EQ(photos.Photo()->VisibleCount(), 3);
    EXPECT_EQ(photos.Photo()->Count(), 1); // reloaded at once
    EXPECT_EQ(photos.FurtherCount(), 0);
    // Without a cache the kind falls back to the further tabs.
    AssetTabSet uncached;
    uncached.SetUp(kTenOfFour, kThreeOfFour, kFurtherList, 2, nullptr);
    EXPECT_EQ(uncached.Photo(), nullptr);
    EXPECT_EQ(uncached.FurtherCount(), 1);

    // Portrait 1301, landscape 1302; the remembered position is clamped.
    TabAssets* portrait = photos.ReplaceSecond(1, 9);
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait->FirstVisible(), 3);
    EXPECT_EQ(portrait->AssetClass(0), 103);
    EXPECT_EQ(photos.ReplaceSecond(2, 0)->AssetClass(0), 200);
    photos.Clear();
    EXPECT_EQ(photos.First(), nullptr);
    EXPECT_EQ(photos.Photo(), nullptr);
}

// A folder of the disc's four photos cached with three thumbnails made at
// once: the tab shows the three and marks one pending; the background steps fill
// them through SetThumbnail; a position chosen loads its file into the
// page's photo; the thumbnail visual draws the pixels.
TEST_F(TavikAssetTabsTest, ThePhotoTabShowsTheFolderAndLoadsTheChosenPhoto) {
    ASSERT_TRUE(CopyDiscPhotos(4)) << "build the target disc-photos";
    struct Ready : PhotoCacheCallback {
        void ThumbnailReady(int32_t n, const uint8_t* pixels) override { tab->SetThumbnail(n, pixels); }
        void ThumbnailFailed(int32_t) override {}
        PhotoTabAssets* tab = nullptr;
    } ready;
    ThumbnailCache cache(fSettings, &ready, nullptr);
    ASSERT_EQ(cache.CacheFolder("L", fPhotos.c_str(), 2), 4);
    PhotoTabAssets tab(&cache, 3);
    ready.tab = &tab;
    EXPECT_FALSE(tab.IsValid());
    ASSERT_TRUE(tab.Reload());
    ASSERT_EQ(tab.Count(), 4);
    // Each entry scrolled into the row as far as the row allows.
    const auto countShown = [&] {
        int32_t pictures = 0;
        int32_t pending = 0;
        for (int16_t entry = 0; entry < tab.Count(); ++entry) {
            tab.SetFirstVisible(entry);
            const auto p = static_cast<int16_t>(entry - tab.FirstVisible());
            const TabPicture picture = tab.Picture(p);
            pictures += picture.fThumbnail != nullptr;
            pending += picture.fPending;
            EXPECT_EQ(tab.ItemIndex(p), entry);
            EXPECT_EQ(tab.AssetClass(p), -1);
        }
        return std::make_pair(pictures, pending);
    };
    EXPECT_EQ(countShown(), std::make_pair(3, 1));
    while (cache.RunSlice()) {
    }
    EXPECT_EQ(countShown(), std::make_pair(4, 0));
    EXPECT_EQ(tab.PictureKey(3), cache.RecordIndexOf(3));
    // Out of range: nothing changes.
    tab.SetThumbnail(4, nullptr);
    tab.SetThumbnail(-1, nullptr);
    EXPECT_EQ(countShown(), std::make_pair(4, 0));

    tab.SetFirstVisible(0);
    std::string path;
    ASSERT_TRUE(tab.PhotoPath(1, path));
    std::string folder;
    std::string name;
    ASSERT_TRUE(cache.GetFile(1, folder, name));
    EXPECT_EQ(fs::path(path), fs::path(folder) / name);
    Pane page;
    ASSERT_TRUE(tab.ChoosePhoto(1, page, false));
    auto* photo = dynamic_cast<PhotoAsset*>(page.FindAssetOfKind(PhotoTabAssets::kPhotoSlot, false));
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(fs::path(photo->SourcePath()), fs::path(path));
    EXPECT_FALSE(tab.ChoosePhoto(3, page, false)); // outside the row

    // The visual shows the thumbnail as it is, opaque, at its point.
    const TabPicture shown = tab.Picture(0);
    ASSERT_NE(shown.fThumbnail, nullptr);
    std::vector<MMColorEntry> colors(kColorTableEntries, MMColorEntry{0, 0, 0, 0});
    auto artist = MMArtist::Create(MMShortBox{0, 0, 120, 120}, colors.data(), false);
    ASSERT_NE(artist, nullptr);
    artist->FillBox(artist->Bounds(), 7);
    TabPictureVisual visual(shown, MMShortPoint{10, 10}, 5);
    EXPECT_EQ(visual.Bounds(), (MMShortBox{10, 10, 110, 110}));
    visual.Draw(*artist, artist->Bounds());
    const ThumbnailPixels& pixels = *shown.fThumbnail;
    for (int32_t y : {0, 50, 99}) {
        for (int32_t x : {0, 37, 99}) {
            EXPECT_EQ(*artist->PixelMap().PixelAddress(10 + x, 10 + y), pixels[static_cast<size_t>(y * 100 + x)]);
        }
    }
    EXPECT_EQ(*artist->PixelMap().PixelAddress(5, 5), 7);
}

// A folder without photos leaves the tab without entries: every position
// empty, its item index -1, nothing to choose.
TEST_F(TavikAssetTabsTest, AFolderWithoutPhotosLeavesThePhotoTabEmpty) {
    ThumbnailCache cache(fSettings, nullptr, nullptr);
    ASSERT_EQ(cache.CacheFolder("L", fPhotos.c_str(), 2), 0);
    PhotoTabAssets tab(&cache, 3);
    EXPECT_FALSE(tab.Reload());
    EXPECT_FALSE(tab.IsValid());
    EXPECT_EQ(tab.Count(), 0);
    Pane page;
    for (int16_t p = 0; p < 3; ++p) {
        EXPECT_TRUE(tab.Picture(p).IsEmpty());
        EXPECT_EQ(tab.ItemIndex(p), -1);
        EXPECT_FALSE(tab.ChoosePhoto(p, page, false));
    }
    PhotoTabAssets noCache(nullptr, 3);
    EXPECT_FALSE(noCache.Reload());
}

} // namespace
} // namespace tavik

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
