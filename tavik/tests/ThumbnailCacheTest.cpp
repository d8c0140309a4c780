#include "tavik/photos/ThumbnailCache.h"

#include "platform/DialogScript.h"
#include "platform/ImageCodec.h"
#include "platform/tests/GuiTestSupport.h"
#include "zibs/PhotoFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace tavik {
namespace {

// Thumbnail colours are matched at 5 bits a channel: grey levels come back
// within 5.

// A JPEG of one grey level.
void WriteJpeg(const std::string& path, int32_t width, int32_t height, uint8_t grey) {
    plat::JpegWriter writer;
    plat::ExportHeader header;
    header.fWidth = width;
    header.fHeight = height;
    ASSERT_EQ(writer.Start(header, 90), plat::ImageCodecResult::kOk);
    std::vector<uint8_t> row(static_cast<size_t>(3 * width), grey);
    for (int32_t y = 0; y < height; ++y) writer.WriteRow(row.data());
    ASSERT_EQ(writer.FinishToFile(path.c_str()), plat::ImageCodecResult::kOk);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Calls : PhotoCacheCallback {
    void ThumbnailReady(int32_t n, const uint8_t* pixels) override {
        ready.push_back(n);
        centre = pixels[50 * kThumbnailSide + 50];
    }
    void ThumbnailFailed(int32_t n) override { failed.push_back(n); }
    std::vector<int32_t> ready;
    std::vector<int32_t> failed;
    uint8_t centre = 0;
};

class ThumbnailCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/thumbsXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        fRoot = std::string(folder) + "/";
        fPhotos = fRoot + "photos/";
        fs::create_directories(fPhotos);
        fSettings.fCacheFolder = fRoot + "cache/";
        fSettings.fSignature = "TAVIK THUMBS";
        fSettings.fSignatureLength = 16;
        fSettings.fExtensions = {".jpg", ".bmp"};
        for (int i = 0; i < 256; ++i) {
            fSettings.fPalette.fEntries[i] = MMRGB::MMRGBFromValues(uint8_t(i), uint8_t(i), uint8_t(i));
        }
        setenv("PC_DIALOG_LOG", (fRoot + "log").c_str(), 1);
        plat::RestartDialogScript();
    }
    void TearDown() override {
        unsetenv("PC_DIALOG_SCRIPT");
        unsetenv("PC_DIALOG_LOG");
        plat::RestartDialogScript();
        fs::remove_all(fRoot);
    }

    std::string CachePath() const { return fSettings.fCacheFolder + fSettings.fFileName; }
    int32_t InUse(const ThumbnailCache& cache) const {
        int32_t n = 0;
        for (const ThumbnailRecord& record : cache.Records()) n += record.fInUse;
        return n;
    }

    std::string fRoot;
    std::string fPhotos;
    ThumbnailCacheSettings fSettings;
};

// A new cache makes its file at its full size; a pass takes the photo
// files only and makes their thumbnails (fitted and centred); a reopened
// cache keeps them; another volume label with the same folder is cached
// apart.
TEST_F(ThumbnailCacheTest, CreatesFillsAndReopens) {
    WriteJpeg(fPhotos + "wide.jpg", 40, 20, 250);
    WriteJpeg(fPhotos + "TALL.JPG", 20, 40, 100);
    WriteBytes(fPhotos + "notes.txt", {1, 2, 3});
    fs::create_directories(fPhotos + "sub.jpg");
    std::vector<uint8_t> wide(kThumbnailBytes);
    {
        ThumbnailCache cache(fSettings, nullptr, nullptr);
        ASSERT_TRUE(cache.IsUsable());
        EXPECT_TRUE(cache.WasRebuilt());
        EXPECT_EQ(static_cast<int64_t>(fs::file_size(CachePath())), ThumbnailCacheFileSize(16));
        EXPECT_EQ(cache.CacheFolder("DISC", fPhotos.c_str(), 0), 2);
        EXPECT_EQ(cache.Count(), 2);
        for (int32_t n = 0; n < 2; ++n) {
            std::string folder, name;
            ASSERT_TRUE(cache.GetFile(n, folder, name));
            EXPECT_EQ(folder, fPhotos);
            std::vector<uint8_t> pixels(kThumbnailBytes);
            ASSERT_EQ(cache.GetThumbnail(n, pixels.data()), ThumbnailCache::Thumbnail::kPicture);
            if (name == "wide.jpg") {
                wide = pixels;
                EXPECT_EQ(pixels[10 * kThumbnailSide + 50], 0);  // above the 100 x 50 box
                EXPECT_NEAR(pixels[50 * kThumbnailSide + 50], 250, 5);
            } else {
                EXPECT_EQ(pixels[50 * kThumbnailSide + 10], 0); // left of the 50 x 100 box
                EXPECT_NEAR(pixels[50 * kThumbnailSide + 50], 100, 5);
            }
        }
        std::vector<uint8_t> pixels(kThumbnailBytes);
        EXPECT_EQ(cache.GetThumbnail(2, pixels.data()), ThumbnailCache::Thumbnail::kNone);
        EXPECT_EQ(cache.GetThumbnail(-1, pixels.data()), ThumbnailCache::Thumbnail::kNone);
    }
    ThumbnailCache again(fSettings, nullptr, nullptr);
    ASSERT_TRUE(again.IsUsable());
    EXPECT_FALSE(again.WasRebuilt());
    EXPECT_EQ(again.DroppedRecords(), 0);
    EXPECT_EQ(InUse(again), 2);
    EXPECT_EQ(again.CacheFolder("DISC", fPhotos.c_str(), 1), 2);
    const int16_t r = again.FindRecord("DISC", fPhotos.c_str(), "wide.jpg");
    ASSERT_GE(r, 0);
    EXPECT_EQ(again.Records()[static_cast<size_t>(r)].fHasThumbnail, 1);
    std::vector<uint8_t> pixels(kThumbnailBytes);
    int32_t n = again.RecordIndexOf(0) == r ? 0 : 1;
    ASSERT_EQ(again.GetThumbnail(n, pixels.data()), ThumbnailCache::Thumbnail::kPicture);
    EXPECT_EQ(pixels, wide);

    EXPECT_EQ(again.CacheFolder("OTHER", fPhotos.c_str(), 0), 2);
    EXPECT_EQ(InUse(again), 4);
    EXPECT_EQ(again.CacheFolder("OTHER", (fRoot + "missing/").c_str(), 0), 0);
}

// Every damage of the file is met before anything is trusted: a wrong
// signature or size makes a new empty cache, a damaged record is dropped
// while its neighbours stay.
TEST_F(ThumbnailCacheTest, DamagedCacheFilesAreRebuiltOrLoseTheRecord) {
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) WriteJpeg(fPhotos + name, 16, 16, 200);
    {
        ThumbnailCache cache(fSettings, nullptr, nullptr);
        ASSERT_EQ(cache.CacheFolder("L", fPhotos.c_str(), 0), 4);
    }
    const std::vector<uint8_t> good = ReadBytes(CachePath());
    const size_t records = 16;
    auto at = [&](int record, int field) { return records + static_cast<size_t>(record) * kThumbnailRecordSize + field; };
    struct Damage {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        bool rebuilt;
        int32_t dropped;
    } damages[] = {
        {"other signature", [](std::vector<uint8_t>& b) { b[0] ^= 0x20; }, true, 0},
        {"cut by a byte", [](std::vector<uint8_t>& b) { b.pop_back(); }, true, 0},
        {"cut inside the records", [](std::vector<uint8_t>& b) { b.resize(1000); }, true, 0},
        {"longer", [](std::vector<uint8_t>& b) { b.push_back(0); }, true, 0},
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, true, 0},
        {"slot offset of another record", [&](std::vector<uint8_t>& b) { b[at(0, 408)] += 0x10; }, false, 1},
        {"slot offset past the file", [&](std::vector<uint8_t>& b) { b[at(1, 411)] = 0x7F; }, false, 1},
        {"label without end", [&](std::vector<uint8_t>& b) { std::memset(&b[at(2, 12)], 'A', 64); }, false, 1},
        {"folder without end", [&](std::vector<uint8_t>& b) { std::memset(&b[at(3, 76)], 'F', 256); }, false, 1},
        {"name without end", [&](std::vector<uint8_t>& b) { std::memset(&b[at(0, 332)], 'N', 64); }, false, 1},
        {"name leaving its folder", [&](std::vector<uint8_t>& b) { std::memcpy(&b[at(3, 332)], "../x.jpg", 9); }, false, 1},
        {"flag out of range", [&](std::vector<uint8_t>& b) { b[at(1, 4)] = 7; }, false, 1},
        {"thumbnail of no file", [&](std::vector<uint8_t>& b) { b[at(2, 4)] = 0; }, false, 1},
        {"two records at once",
         [&](std::vector<uint8_t>& b) {
             b[at(0, 0)] = 9;
             b[at(199, 408)] = 0;
         },
         false, 2},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<uint8_t> bytes = good;
        d.change(bytes);
        WriteBytes(CachePath(), bytes);
        ThumbnailCache cache(fSettings, nullptr, nullptr);
        ASSERT_TRUE(cache.IsUsable());
        EXPECT_EQ(cache.WasRebuilt(), d.rebuilt);
        EXPECT_EQ(cache.DroppedRecords(), d.dropped);
        if (d.rebuilt) {
            EXPECT_EQ(InUse(cache), 0);
            EXPECT_EQ(static_cast<int64_t>(fs::file_size(CachePath())), ThumbnailCacheFileSize(16));
        } else {
            EXPECT_EQ(InUse(cache), 3); // the last damage hits a record not in use
        }
        for (int32_t i = 0; i < kThumbnailRecords; ++i) {
            EXPECT_EQ(cache.Records()[static_cast<size_t>(i)].fSlotOffset, ThumbnailSlotOffset(16, i));
        }
        // The pass makes what was lost again.
        EXPECT_EQ(cache.CacheFolder("L", fPhotos.c_str(), 0), 4);
        std::vector<uint8_t> pixels(kThumbnailBytes);
        for (int32_t n = 0; n < 4; ++n) EXPECT_EQ(cache.GetThumbnail(n, pixels.data()), ThumbnailCache::Thumbnail::kPicture);
    }
}

// A photo written since its thumbnail was made gets a new one; a photo
// gone loses its record.
TEST_F(ThumbnailCacheTest, ChangedPhotosAreMadeAgain) {
    WriteJpeg(fPhotos + "a.jpg", 30, 30, 40);
    WriteJpeg(fPhotos + "b.jpg", 30, 30, 90);
    ThumbnailCache cache(fSettings, nullptr, nullptr);
    ASSERT_EQ(cache.CacheFolder("L", fPhotos.c_str(), 0), 2);
    const int16_t r = cache.FindRecord("L", fPhotos.c_str(), "a.jpg");
    ASSERT_GE(r, 0);
    const int32_t n = cache.RecordIndexOf(0) == r ? 0 : 1;
    std::vector<uint8_t> pixels(kThumbnailBytes);
    ASSERT_EQ(cache.GetThumbnail(n, pixels.data()), ThumbnailCache::Thumbnail::kPicture);
    EXPECT_NEAR(pixels[5050], 40, 5);

    WriteJpeg(fPhotos + "a.jpg", 30, 30, 220);
    fs::last_write_time(fPhotos + "a.jpg", fs::last_write_time(fPhotos + "a.jpg") + std::chrono::seconds(5));
    cache.Refresh();
    EXPECT_EQ(cache.Records()[static_cast<size_t>(r)].fHasThumbnail, 0);
    EXPECT_EQ(cache.GetThumbnail(n, pixels.data()), ThumbnailCache::Thumbnail::kPlaceholder);
    ASSERT_EQ(cache.CacheFolder("L", fPhotos.c_str(), 0), 2);
    EXPECT_EQ(cache.FindRecord("L", fPhotos.c_str(), "a.jpg"), r);
    ASSERT_EQ(cache.GetThumbnail(n, pixels.data()), ThumbnailCache::Thumbnail::kPicture);
    EXPECT_NEAR(pixels[5050], 220, 5);

    fs::remove(fPhotos + "b.jpg");
    EXPECT_EQ(cache.CacheFolder("L", fPhotos.c_str(), 0), 1);
    EXPECT_EQ(cache.FindRecord("L", fPhotos.c_str(), "b.jpg"), -1);
}

// Modes other than 0 make three thumbnails at once and the rest one per
// background step, telling the callback; an unreadable photo is reported
// as failed and loses its record. No system thread is started: the steps
// are run here as the scheduler would run them.
TEST_F(ThumbnailCacheTest, BackgroundStepsFillTheRest) {
    for (int i = 0; i < 6; ++i) WriteJpeg(fPhotos + "p" + std::to_string(i) + ".jpg", 24, 24, 120);
    Calls calls;
    ThumbnailCache cache(fSettings, &calls, nullptr);
    ASSERT_EQ(cache.CacheFolder("L", fPhotos.c_str(), 2), 6);
    int32_t made = 0;
    std::vector<uint8_t> pixels(kThumbnailBytes);
    for (int32_t n = 0; n < 6; ++n) made += cache.GetThumbnail(n, pixels.data()) == ThumbnailCache::Thumbnail::kPicture;
    EXPECT_EQ(made, 3);
    EXPECT_TRUE(calls.ready.empty());
    // One of the photos still waiting (which ones come first is the folder
    // listing's order) becomes unreadable before the steps reach it.
    bool damaged = false;
    for (int i = 0; i < 6 && !damaged; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        const int32_t r = cache.FindRecord("L", fPhotos.c_str(), name.c_str());
        ASSERT_GE(r, 0) << name;
        if (cache.Records()[static_cast<size_t>(r)].fHasThumbnail != 0) continue;
        WriteBytes(fPhotos + name, {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3});
        damaged = true;
    }
    ASSERT_TRUE(damaged);
    int32_t steps = 0;
    while (cache.RunSlice() && steps < 20) ++steps;
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(calls.ready.size() + calls.failed.size(), 3u);
    EXPECT_EQ(calls.failed.size(), 1u);
    EXPECT_NEAR(calls.centre, 120, 5);
    EXPECT_EQ(cache.Count(), 5);
    for (int32_t n = 0; n < 5; ++n) EXPECT_EQ(cache.GetThumbnail(n, pixels.data()), ThumbnailCache::Thumbnail::kPicture);
}

// Stop in the loading window ends the loop: the rest keep the placeholder.
// The window opens after the first thumbnail; the script presses Stop.
TEST_F(ThumbnailCacheTest, StopLeavesPlaceholders) {
    for (int i = 0; i < 4; ++i) WriteJpeg(fPhotos + "p" + std::to_string(i) + ".jpg", 24, 24, 60);
    WriteBytes(fRoot + "script", {'d', 'i', 'a', 'l', 'o', 'g', ' ', 'S', 't', 'o', 'p', '\n'});
    setenv("PC_DIALOG_SCRIPT", (fRoot + "script").c_str(), 1);
    plat::RestartDialogScript();
    ThumbnailCache cache(fSettings, nullptr, nullptr);
    ASSERT_EQ(cache.CacheFolder("L", fPhotos.c_str(), 0), 4);
    std::vector<uint8_t> pixels(kThumbnailBytes);
    int32_t placeholders = 0;
    for (int32_t n = 0; n < 4; ++n) placeholders += cache.GetThumbnail(n, pixels.data()) == ThumbnailCache::Thumbnail::kPlaceholder;
    EXPECT_EQ(placeholders, 3);
    const std::vector<uint8_t> log = ReadBytes(fRoot + "log");
    EXPECT_NE(std::string(log.begin(), log.end()).find("dialog caption=\"Loading Thumbnails\" -> \"Stop\""),
              std::string::npos);
}

// Mode 5 takes a file with the mode's ending only when its companion file
// is missing; an unknown mode takes nothing. A cache whose folder cannot be
// made is not usable and answers nothing.
TEST_F(ThumbnailCacheTest, ModesAndAnUnusableCache) {
    fSettings.fMode5Ending = ".jpg";
    fSettings.fMode5Companion = ".TMB";
    for (const char* name : {"a.jpg", "b.JPG", "c.bmp"}) WriteJpeg(fPhotos + name, 8, 8, 30);
    WriteBytes(fPhotos + "a.TMB", {1});
    ThumbnailCache cache(fSettings, nullptr, nullptr);
    EXPECT_EQ(cache.CacheFolder("L", fPhotos.c_str(), 5), 1);
    std::string folder, name;
    ASSERT_TRUE(cache.GetFile(0, folder, name));
    EXPECT_EQ(name, "b.JPG");
    EXPECT_EQ(cache.CacheFolder("M", fPhotos.c_str(), 3), 0);
    EXPECT_EQ(cache.CacheFolder("M", fPhotos.c_str(), 4), 3);

    WriteBytes(fRoot + "plain", {1});
    fSettings.fCacheFolder = fRoot + "plain/cache/";
    ThumbnailCache unusable(fSettings, nullptr, nullptr);
    EXPECT_FALSE(unusable.IsUsable());
    EXPECT_EQ(unusable.CacheFolder("L", fPhotos.c_str(), 0), 0);
    std::vector<uint8_t> pixels(kThumbnailBytes);
    EXPECT_EQ(unusable.GetThumbnail(0, pixels.data()), ThumbnailCache::Thumbnail::kNone);
}

// With more photo files than records, a later pass takes the records of
// the oldest earlier pass, and a file without record is left out.
TEST_F(ThumbnailCacheTest, RecordsOfOlderPassesAreReused) {
    const std::string other = fRoot + "other/";
    fs::create_directories(other);
    std::vector<uint8_t> bmp{'B', 'M'};
    for (int i = 0; i < 205; ++i) WriteBytes(fPhotos + "f" + std::to_string(i) + ".bmp", bmp);
    WriteJpeg(other + "x.jpg", 8, 8, 10);
    ThumbnailCache cache(fSettings, nullptr, nullptr);
    EXPECT_EQ(cache.CacheFolder("L", other.c_str(), 1), 1);
    // The unreadable pictures lose their records as they are tried; the
    // pass counts the files it could take.
    EXPECT_EQ(cache.CacheFolder("L", fPhotos.c_str(), 1), 200);
    EXPECT_EQ(cache.FindRecord("L", other.c_str(), "x.jpg"), -1);
}

} // namespace
} // namespace tavik

namespace tavik {
namespace {

// The fuzz target's seeds: record tables of a real cache, whole and with
// one fault each. Written into the folder PC_THUMBNAIL_CACHE_SEEDS names;
// every seed is checked to decode as it should either way.
TEST_F(ThumbnailCacheTest, WritesFuzzSeeds) {
    const std::string head = PaddedCacheSignature("TAVIK THUMBS", 16);
    std::vector<uint8_t> empty;
    {
        ThumbnailCache cache(fSettings, nullptr, nullptr);
        empty = ReadBytes(CachePath());
        for (const char* name : {"a.jpg", "b.jpg", "c.bmp", "d.jpg"}) WriteJpeg(fPhotos + name, 12, 9, 80);
        ASSERT_EQ(cache.CacheFolder("DISC", fPhotos.c_str(), 0), 4); // c.bmp fails and is emptied
    }
    const std::vector<uint8_t> filled = ReadBytes(CachePath());
    auto table = [](const std::vector<uint8_t>& file) {
        return std::vector<uint8_t>(file.begin() + 16, file.begin() + 16 + kThumbnailRecordTableSize);
    };
    struct Seed {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t dropped;
    };
    std::vector<Seed> seeds{{"filled.bin", table(filled), 0}, {"empty.bin", table(empty), 0}};
    auto damaged = [&](const char* name, size_t offset, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> seed = table(filled);
        std::copy(bytes.begin(), bytes.end(), seed.begin() + static_cast<std::ptrdiff_t>(offset));
        seeds.push_back({name, seed, 1});
    };
    damaged("damaged-offset.bin", 408, {0, 0, 0, 0});
    damaged("damaged-label.bin", kThumbnailRecordSize + 12, std::vector<uint8_t>(64, 'L'));
    damaged("damaged-flags.bin", 2 * kThumbnailRecordSize + 8, {2});
    damaged("damaged-orphan-thumbnail.bin", 0, {1, 0, 0, 0, 0, 0, 0, 0});
    const char* folder = std::getenv("PC_THUMBNAIL_CACHE_SEEDS");
    for (const Seed& seed : seeds) {
        SCOPED_TRACE(seed.name);
        std::vector<uint8_t> file(head.begin(), head.end());
        file.insert(file.end(), seed.bytes.begin(), seed.bytes.end());
        ThumbnailRecords records;
        int32_t dropped = -1;
        ASSERT_TRUE(DecodeThumbnailRecords(file.data(), file.size(), head, records, &dropped));
        EXPECT_EQ(dropped, seed.dropped);
        if (folder != nullptr) WriteBytes(std::string(folder) + "/" + seed.name, seed.bytes);
    }
}

} // namespace
} // namespace tavik

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
