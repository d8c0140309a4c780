// The photo groups and their chunk in the project file: lookups, what is
// written for used and unused slots, and damaged chunks that keep what was
// read before the damage and leave the stream behind the chunk.

#include "project/PhotoTable.h"

#include "engine/UUChunkStream.h"
#include "project/tests/ProjectFileFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using projectfiletest::ByteStream;
using projectfiletest::BytesOf;
using projectfiletest::MakePhoto;
using projectfiletest::StoredPhoto;

constexpr int32_t kKey = 400;
constexpr int32_t kMarker = 0x5A5A1234;

UUOwned<CookieData> Entry(UUOwned<MMPhotoImage> photo, int32_t shape) {
    return UUOwned<CookieData>(new CookieData(photo, shape, UUBox(1, 2, 30, 40), UUBox(-5, -6, 70, 80)));
}

// Chunk 9 of the table followed by a marker word.
std::vector<uint8_t> Saved(const PhotoTable& table, const RequiredResourceManager& used) {
    FSGrowableMemory memory(0, 0);
    EXPECT_TRUE(table.SavePhotos(memory, used));
    memory.WriteLongs(&kMarker, 1);
    return BytesOf(memory);
}

void Put32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// Reads the bytes as a photo table into a table that already holds one
// group; answers LoadPhotos and checks that the stream is good and stands
// on the marker afterwards.
bool LoadAndCheckPosition(const std::vector<uint8_t>& bytes, PhotoTable& table) {
    ByteStream stream(bytes);
    const bool loaded = table.LoadPhotos(*stream);
    EXPECT_TRUE(stream->IsGood());
    int32_t marker = 0;
    EXPECT_TRUE(stream->ReadLongs(&marker, 1));
    EXPECT_EQ(marker, kMarker);
    return loaded;
}

TEST(PhotoTable, GroupsAreMadeOncePerKeyAndSetPhotoNeedsAGroup) {
    PhotoTable table;
    table.AddPhotoGroup(kKey);
    table.AddPhotoGroup(kKey);
    ASSERT_EQ(table.GroupCount(), 1);
    for (int32_t slot = 0; slot < 4; ++slot) {
        ASSERT_NE(table.FindPhoto(kKey, slot), nullptr) << slot;
        EXPECT_EQ(table.FindPhoto(kKey, slot)->ShapeID(), -1);
        EXPECT_FALSE(table.FindGroup(kKey)->IsUsed(slot));
    }
    EXPECT_EQ(table.FindPhoto(kKey, 4), nullptr);
    EXPECT_EQ(table.FindPhoto(kKey, -1), nullptr);
    EXPECT_EQ(table.FindPhoto(401, 0), nullptr);

    table.SetPhoto(kKey, 2, Entry(MakePhoto(4, 3, kMMDepth24), 77));
    EXPECT_EQ(table.FindPhoto(kKey, 2)->ShapeID(), 77);
    EXPECT_TRUE(table.FindGroup(kKey)->IsUsed(2));
    table.SetPhoto(401, 0, Entry(MakePhoto(4, 3, kMMDepth24), 5)); // deleted, nothing else
    table.SetPhoto(kKey, 4, Entry(MakePhoto(4, 3, kMMDepth24), 5));
    EXPECT_EQ(table.GroupCount(), 1);
    EXPECT_EQ(table.FindPhoto(kKey, 2)->ShapeID(), 77);

    PhotoTable other;
    other.AddPhotoGroup(500);
    other.AddPhotoGroup(501);
    table.Swap(other);
    EXPECT_EQ(table.GroupCount(), 2);
    EXPECT_EQ(other.GroupCount(), 1);
    EXPECT_EQ(other.FindPhoto(kKey, 2)->ShapeID(), 77);
}

TEST(PhotoTable, AGroupOfDefaultPhotosIsItsKeyAndFourZeroBytes) {
    PhotoTable table;
    table.AddPhotoGroup(kKey);
    RequiredResourceManager used(nullptr);
    used.AddUsedPhoto(kKey, 1); // used by an asset, but the slot shows its default
    const std::vector<uint8_t> bytes = Saved(table, used);
    const std::vector<uint8_t> expected = {
        9, 0, 0, 0, 28, 0, 0, 0, 16, 0, 0, 0, 1, 0, 0, 0, // id, total, header length, one group
        0x90, 1, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0,             // key 400, four slots, none used
        0x34, 0x12, 0x5A, 0x5A};
    EXPECT_EQ(bytes, expected);
}

TEST(PhotoTable, OnlyUsedPhotosThatTheProjectShowsAreStoredAndReadBack) {
    PhotoTable table;
    table.AddPhotoGroup(kKey);
    table.AddPhotoGroup(kKey + 1);
    table.SetPhoto(kKey, 0, Entry(MakePhoto(5, 4, kMMDepth8, 1), 10));
    table.SetPhoto(kKey, 2, Entry(MakePhoto(7, 3, kMMDepth24, 2), 12));
    table.SetPhoto(kKey, 3, Entry(MakePhoto(3, 9, kMMDepth32, 3), 13)); // chosen, but no asset shows it
    table.SetPhoto(kKey + 1, 1, Entry(UUOwned<MMPhotoImage>(), 14));     // an entry without picture
    RequiredResourceManager used(nullptr);
    used.AddUsedPhoto(kKey, 0);
    used.AddUsedPhoto(kKey, 2);
    used.AddUsedPhoto(kKey + 1, 1);

    PhotoTable loaded;
    loaded.AddPhotoGroup(999); // reading appends
    EXPECT_TRUE(LoadAndCheckPosition(Saved(table, used), loaded));
    ASSERT_EQ(loaded.GroupCount(), 3);
    const GroupedCookieData& group = *loaded.FindGroup(kKey);
    for (int32_t slot : {0, 2}) {
        SCOPED_TRACE(slot);
        EXPECT_TRUE(group.IsUsed(slot));
        const CookieData& entry = *group.Entry(slot);
        EXPECT_EQ(entry.ShapeID(), 10 + slot);
        EXPECT_EQ(entry.CropBox(), UUBox(1, 2, 30, 40));
        EXPECT_EQ(entry.PhotoBox(), UUBox(-5, -6, 70, 80));
        EXPECT_EQ(StoredPhoto(entry.Photo()), StoredPhoto(table.FindPhoto(kKey, slot)->Photo()));
    }
    for (int32_t slot : {1, 3}) {
        EXPECT_FALSE(group.IsUsed(slot)) << slot;
        ASSERT_NE(group.Entry(slot), nullptr) << slot;
        EXPECT_EQ(group.Entry(slot)->ShapeID(), -1) << "the default entry";
    }
    EXPECT_TRUE(loaded.FindGroup(kKey + 1)->IsUsed(1));
    EXPECT_EQ(loaded.FindPhoto(kKey + 1, 1)->ShapeID(), 14);
}

// A slot emptied by SetPhoto (an entry of none) keeps its place in the
// file: the used photo behind it reads back in its own slot, not one early.
TEST(PhotoTable, AnEmptiedSlotKeepsTheSlotsBehindItInPlace) {
    PhotoTable table;
    table.AddPhotoGroup(kKey);
    table.SetPhoto(kKey, 1, UUOwned<CookieData>());
    table.SetPhoto(kKey, 2, Entry(MakePhoto(6, 5, kMMDepth24), 12));
    RequiredResourceManager used(nullptr);
    used.AddUsedPhoto(kKey, 2);

    PhotoTable loaded;
    EXPECT_TRUE(LoadAndCheckPosition(Saved(table, used), loaded));
    const GroupedCookieData& group = *loaded.FindGroup(kKey);
    EXPECT_TRUE(group.IsUsed(2));
    ASSERT_NE(group.Entry(2), nullptr);
    EXPECT_EQ(group.Entry(2)->ShapeID(), 12);
    EXPECT_EQ(StoredPhoto(group.Entry(2)->Photo()), StoredPhoto(table.FindPhoto(kKey, 2)->Photo()));
    for (int32_t slot : {0, 1, 3}) {
        EXPECT_FALSE(group.IsUsed(slot)) << slot;
        ASSERT_NE(group.Entry(slot), nullptr) << slot;
        EXPECT_EQ(group.Entry(slot)->ShapeID(), -1) << "the default entry of slot " << slot;
    }
}

// The offsets below are those of a table of one group (key 400) whose slot
// 0 holds a 24-bit 6 x 5 photo: chunk head 16 bytes, key at 16, slot count
// at 20, used byte at 24, shape at 25, boxes at 29, the photo at 61 (two
// flag bytes, bounds at 63, depth code at 71, image block at 75).
TEST(PhotoTable, DamagedTablesKeepTheGroupsBeforeTheDamageAndEndBehindTheChunk) {
    PhotoTable table;
    table.AddPhotoGroup(kKey);
    table.SetPhoto(kKey, 0, Entry(MakePhoto(6, 5, kMMDepth24), 10));
    table.AddPhotoGroup(kKey + 1);
    RequiredResourceManager used(nullptr);
    used.AddUsedPhoto(kKey, 0);
    const std::vector<uint8_t> good = Saved(table, used);

    struct Case {
        const char* what;
        size_t at;
        int32_t value;
        int32_t groupsKept;
    };
    const Case cases[] = {
        {"a group of five slots", 20, 5, 0},
        {"a negative slot count", 20, -1, 0},
        {"more groups than the body holds", 12, 1000, 0},
        {"a negative group count", 12, -2, 0},
        {"photo bounds of 30000 x 30000 pixels", 67, (30000 << 16) | 30000, 0},
        {"an unknown depth code", 71, 12345, 0},
        {"the image block's id", 75, 13, 0},
        {"the second group's slot count", good.size() - 4 - 8, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        Put32(bytes, c.at, c.value);
        PhotoTable loaded;
        EXPECT_FALSE(LoadAndCheckPosition(bytes, loaded));
        EXPECT_EQ(loaded.GroupCount(), c.groupsKept);
    }
}

TEST(PhotoTable, ATableCutAnywhereIsRefusedWithoutReadingPastTheCut) {
    PhotoTable table;
    table.AddPhotoGroup(kKey);
    table.SetPhoto(kKey, 1, Entry(MakePhoto(6, 5, kMMDepth8), 10));
    RequiredResourceManager used(nullptr);
    used.AddUsedPhoto(kKey, 1);
    std::vector<uint8_t> bytes = Saved(table, used);
    bytes.resize(bytes.size() - 4);
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ByteStream stream(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
        PhotoTable loaded;
        EXPECT_FALSE(loaded.LoadPhotos(*stream)) << cut;
        EXPECT_EQ(loaded.GroupCount(), 0) << cut;
    }
    ByteStream whole(bytes);
    PhotoTable loaded;
    EXPECT_TRUE(loaded.LoadPhotos(*whole));
}

} // namespace
