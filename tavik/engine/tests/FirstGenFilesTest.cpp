/*
 * Builds small first-generation script, picture and sound files in a temporary folder, opens them
 * through their loaders and checks what is read back, including from damaged or byte-swapped
 * copies. Further tests cover the purging of resource heaps, the safe heap that retries after a
 * purge, and pictures kept in memory. An id combines a file or collection number with an entry
 * index, so a test must open its file under the number its ids use. Open loaders are shared static
 * state, which the fixture closes after each test.
 */
#include "tavik/engine/FSFile.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMPictureCollection.h"
#include "tavik/engine/MMResourceHeap.h"
#include "tavik/engine/MMSafeHeap.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/engine/MMSoundLoader.h"
#include "tavik/engine/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using taviktest::TempFolder;

// Packs one 10-byte table row: a at offset 0, b at 2, c at 4 and d at 8. The table tests use these
// offsets as their column arguments.
std::vector<uint8_t> Row10(int16_t a, int16_t b, int32_t c, uint16_t d) {
    std::vector<uint8_t> row;
    tavik::PutU16(row, static_cast<uint16_t>(a));
    tavik::PutU16(row, static_cast<uint16_t>(b));
    tavik::PutU32(row, static_cast<uint32_t>(c));
    tavik::PutU16(row, d);
    return row;
}

class FirstGenFilesTest : public TempFolder {
protected:
    void TearDown() override {
        // The loaders are reached through static functions and would stay open into the next test;
        // they are closed before the base class finishes with the folder.
        tavik::MMScriptLoader::CloseAll();
        tavik::MMPictureLoader::CloseAll();
        tavik::MMSoundLoader::CloseAll();
        TempFolder::TearDown();
    }

    std::string ReadFile(const char* name) {
        std::ifstream in(fPath + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteFile(const char* name, const std::string& bytes) {
        std::ofstream(fPath + name, std::ios::binary) << bytes;
    }
};

TEST_F(FirstGenFilesTest, TheContainerIsVersionTwoWithItsOwnKindText) {
    ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "gvt.mms", tavik::kFirstGenScriptKind, 1,
                                         {tavik::BuildScriptText("hello")}));
    const std::string bytes = ReadFile("gvt.mms");
    ASSERT_GT(bytes.size(), 36u);
    // The kind text fills 16 bytes: 11 characters and 5 NULs. The explicit length is needed
    // because a plain literal would end at the first NUL.
    EXPECT_EQ(bytes.substr(0, 16), std::string("ZURO Script\0\0\0\0\0", 16));
    EXPECT_EQ(bytes.substr(16, 2), "II");
    // Version 2 as a 16-bit value, low byte first as the mark "II" says.
    EXPECT_EQ(bytes[18], 2);
    EXPECT_EQ(bytes[19], 0);
    EXPECT_EQ(bytes[24], 1); // file number

    ASSERT_TRUE(tavik::MMScriptLoader::Open(fFolder, "gvt.mms"));
    EXPECT_STREQ(tavik::ScriptText(tavik::MakeFirstGenID(1, 0)), "hello");
    EXPECT_STREQ(tavik::ScriptText(tavik::MakeFirstGenID(2, 0)), ""); // no such file
    EXPECT_STREQ(tavik::ScriptText(tavik::MakeFirstGenID(1, 5)), ""); // no such entry

    // A third-generation kind text, or the container's version 3, is refused.
    ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "other.mms", "ZURO Pictures", 0, {}));
    EXPECT_FALSE(tavik::MMScriptLoader::Open(fFolder, "other.mms"));
    EXPECT_TRUE(AFErrorState::IsErrorPending());
    // The refusal leaves its error pending; it is cleared before the next file is tried.
    AFErrorState::Clear();
    std::string patched = bytes;
    // The rest of the bytes are those of the file that opened above, so only the version can cause
    // the refusal.
    patched[18] = 3;
    WriteFile("v3.mms", patched);
    EXPECT_FALSE(tavik::MMScriptLoader::Open(fFolder, "v3.mms"));
}

TEST_F(FirstGenFilesTest, ScriptTablesReadRowsAndTextsInTheFilesByteOrder) {
    std::vector<uint8_t> rows;
    // The third value is an offset into the text pool "abc\0xyz\0": 0 finds "abc", 4 finds "xyz",
    // and 99 lies beyond its 8 bytes. The last value is a 16-bit resource id: 0x4005 is entry 5 of
    // file 2, and 0xFFFF reads as -1.
    for (const auto& row : {Row10(7, -2, 0, 0x4005), Row10(7, 3, 4, 0xFFFF), Row10(8, 3, 99, 1)}) {
        rows.insert(rows.end(), row.begin(), row.end());
    }
    ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "t.mms", tavik::kFirstGenScriptKind, 2,
                                         {tavik::BuildScriptEntry(10, rows, std::string("abc\0xyz\0", 8))}));
    ASSERT_TRUE(tavik::MMScriptLoader::Open(fFolder, "t.mms"));
    const tavik::MMScriptTable table(tavik::MakeFirstGenID(2, 0), 10);
    ASSERT_EQ(table.RowCount(), 3);
    EXPECT_EQ(table.ShortAt(0, 2), -2);
    EXPECT_EQ(table.StringAt(0, 4), "abc");
    EXPECT_EQ(table.StringAt(1, 4), "xyz");
    EXPECT_EQ(table.StringAt(2, 4), ""); // offset past the pool
    EXPECT_EQ(table.ResourceIDAt(0, 8), tavik::MakeFirstGenID(2, 5));
    EXPECT_EQ(table.ResourceIDAt(1, 8), -1);
    // Rows 0 and 1 hold 7 at offset 0, which makes the count 2.
    EXPECT_EQ(table.CountRows(0, 0, 7), 2);
    // Only rows 1 and 2 hold 3 at offset 2.
    EXPECT_EQ(table.FindRow(0, 2, 1, 3), 2);
    EXPECT_EQ(table.FindRow(0, 2, 2, 3), -1);
    // Outside the row or the table reads as 0.
    EXPECT_EQ(table.LongAt(0, 8), 0);
    EXPECT_EQ(table.UShortAt(3, 0), 0);

    // The same table big-endian ("MM") reads the same values.
    std::string bytes = ReadFile("t.mms");
    std::string big = bytes;
    // Changing the mark alone would make the reader misread each number, so every numeric field
    // below is reversed in its own width. The kind text and the text pool are single bytes and
    // stay as they are.
    big[16] = 'M';
    big[17] = 'M';
    auto swap16 = [&](size_t at) { std::swap(big[at], big[at + 1]); };
    auto swap32 = [&](size_t at) {
        std::swap(big[at], big[at + 3]);
        std::swap(big[at + 1], big[at + 2]);
    };
    swap16(18);
    swap32(20);
    swap16(24);
    swap32(26);
    swap32(30);
    swap16(34);
    swap32(36);
    swap32(40);
    // With a single entry the header fields end at byte 44. The entry starts there with its 32-bit
    // row count, and the rows follow at 48.
    const size_t entry = 44;
    swap32(entry);
    for (size_t r = 0; r < 3; ++r) {
        // Row 2, for example, starts at 44 + 4 + 20 = 68.
        const size_t at = entry + 4 + r * 10;
        swap16(at);
        swap16(at + 2);
        swap32(at + 4);
        swap16(at + 8);
    }
    WriteFile("big.mms", big);
    // Both files carry number 2, so the first must be closed or the ids below could still be
    // answered from it.
    tavik::MMScriptLoader::CloseAll();
    ASSERT_TRUE(tavik::MMScriptLoader::Open(fFolder, "big.mms"));
    const tavik::MMScriptTable swapped(tavik::MakeFirstGenID(2, 0), 10);
    EXPECT_EQ(swapped.RowCount(), 3);
    EXPECT_EQ(swapped.ShortAt(0, 2), -2);
    EXPECT_EQ(swapped.StringAt(1, 4), "xyz");
}

TEST_F(FirstGenFilesTest, DamagedEntriesReadAsEmptyNeverOutOfBounds) {
    std::vector<uint8_t> huge;
    tavik::PutU32(huge, 0x7FFFFFFF); // more rows than the entry holds
    // The pool lacks its closing NUL, so a search for the end of the text would run out of the
    // entry.
    std::vector<uint8_t> unterminated = tavik::BuildScriptEntry(4, {0, 0, 0, 0}, "abc");
    // The unnamed vector of 4 x 4 = 16 pixels lives until the end of this statement, which covers
    // the call that reads its data.
    std::vector<uint8_t> picture = tavik::BuildPictureEntry(4, 4, true, nullptr, std::vector<uint8_t>(16, 1).data());
    picture.resize(picture.size() - 1); // one pixel short
    std::vector<uint8_t> sound = tavik::BuildSoundEntry(2, false, std::vector<uint8_t>(100, 128));
    sound[4] = 101; // says one byte more than it holds
    ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "s.mms", tavik::kFirstGenScriptKind, 0, {huge, unterminated}));
    ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "p.pic", tavik::kFirstGenPictureKind, 0, {picture}));
    ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "a.snd", tavik::kFirstGenSoundKind, 0, {sound}));
    // The three containers are intact and open normally; the damage shows only when an entry is
    // used.
    ASSERT_TRUE(tavik::MMScriptLoader::Open(fFolder, "s.mms"));
    // In file number 0 an id equals the entry index, so 0 is the huge row count and 1 the
    // unterminated text.
    EXPECT_EQ(tavik::MMScriptTable(0, 10).RowCount(), 0);
    EXPECT_STREQ(tavik::ScriptText(1), "");
    ASSERT_NE(tavik::MMPictureLoader::Open(fFolder, "p.pic"), nullptr);
    const auto handle = tavik::MMPictureHandle::MMPictureHandleFromID(0);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_EQ(handle.PixelAt(0, 0), 0);
    tavik::MMSoundLoader* loader = tavik::MMSoundLoader::Open(fFolder, "a.snd");
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->SoundFormat(0), 0);
    EXPECT_EQ(loader->LockBlock(0), nullptr);
}

TEST_F(FirstGenFilesTest, PicturesAndSoundsAreFoundByTheTopBitsOfTheirIds) {
    tavik::MMColorEntry colors[256] = {};
    colors[5] = {10, 20, 30, 0};
    // Pixels are stored row by row: (2, 1) in a picture 3 wide is index 1 * 3 + 2 = 5, which holds
    // 5.
    const uint8_t pixels[6] = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "int.pic", tavik::kFirstGenPictureKind, 1,
                                         {tavik::BuildPictureEntry(3, 2, false, colors, pixels)}));
    ASSERT_NE(tavik::MMPictureLoader::Open(fFolder, "int.pic"), nullptr);
    const auto picture = tavik::MMPictureHandle::MMPictureHandleFromID(tavik::MakeFirstGenID(1, 0));
    int16_t width = 0;
    int16_t height = 0;
    ASSERT_TRUE(picture.Size(width, height));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_FALSE(picture.IsOpaque());
    EXPECT_EQ(picture.PixelAt(2, 1), 5);
    tavik::MMColorEntry read[256];
    ASSERT_TRUE(picture.Colors(read));
    EXPECT_EQ(read[5], colors[5]);
    EXPECT_FALSE(tavik::MMPictureHandle::MMPictureHandleFromID(0).IsValid()); // collection 0 is not open

    std::vector<uint8_t> samples(22050, 200);
    ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "s.snd", tavik::kFirstGenSoundKind, 3,
                                         {tavik::BuildSoundEntry(2, true, samples)}));
    tavik::MMSoundLoader* loader = tavik::MMSoundLoader::Open(fFolder, "s.snd");
    ASSERT_EQ(tavik::MMSoundLoader::Loader(tavik::MakeFirstGenID(3, 0)), loader);
    EXPECT_EQ(loader->SoundFormat(0), 2);
    // 22050 one-byte samples last 1000 ms, so this format plays 22050 of them per second.
    EXPECT_EQ(loader->DurationMs(0), 1000);
    EXPECT_EQ(loader->ByteLength(0), 22050);
    EXPECT_TRUE(loader->IsStreamed(0));
    uint8_t part[4] = {};
    // 22046 + 4 ends exactly at the last byte, 22050; starting one byte later would pass the end
    // and is refused whole.
    EXPECT_TRUE(loader->ReadBytes(0, part, 22046, 4));
    EXPECT_FALSE(loader->ReadBytes(0, part, 22047, 4));
    EXPECT_EQ(part[3], 200);
}

// Two heaps are filled in turn to show that the age of entries is compared across heaps. From
// oldest to newest the order is a299, b0, a1, b1.
TEST(MMResourceHeap, PurgesTheLeastRecentlyUsedEntryThatNothingHoldsOverEveryHeap) {
    tavik::MMResourceHeap a("a", 300);
    tavik::MMResourceHeap b("b", 2);
    ASSERT_NE(a.Allocate(299, 10), nullptr); // the second block of entries
    ASSERT_NE(b.Allocate(0, 10), nullptr);
    ASSERT_NE(a.Allocate(1, 10), nullptr);
    ASSERT_NE(b.Allocate(1, 10), nullptr);
    // Each of these three calls protects one entry in a different way: a flag, a reference and a
    // lock. That leaves b1 as the only candidate, although it is the newest.
    a.SetFlags(299, tavik::MMResourceHeap::kNeverPurge);
    b.AddReference(0);
    ASSERT_NE(a.Lock(1), nullptr);

    // Left: b1 (newest); a299 is kept, b0 referenced, a1 locked.
    EXPECT_TRUE(tavik::MMResourceHeap::PurgeLeastRecentlyUsed());
    EXPECT_FALSE(b.IsLoaded(1));
    EXPECT_FALSE(tavik::MMResourceHeap::PurgeLeastRecentlyUsed());
    a.Unlock(1);
    b.RemoveReference(0);
    // With the lock and the reference gone, both a1 and b0 may go, and the older b0 goes first.
    EXPECT_TRUE(tavik::MMResourceHeap::PurgeLeastRecentlyUsed());
    EXPECT_FALSE(b.IsLoaded(0)); // older than a1
    // Takes a1 as well, while the flag still keeps a299, which nothing references.
    a.PurgeUnreferenced();
    EXPECT_FALSE(a.IsLoaded(1));
    EXPECT_TRUE(a.IsLoaded(299));
    // A heap of 300 entries has the indexes 0 to 299.
    EXPECT_EQ(a.Allocate(300, 1), nullptr); // outside the heap
}

// The C heap fails a number of times.
class FailingSafeHeap : public tavik::MMSafeHeap {
public:
    int fFailures = 0;

protected:
    // Answers null while fFailures is above 0, counting it down, then passes requests on to the
    // real allocation.
    void* SystemAllocate(size_t size) override {
        if (fFailures > 0) {
            --fFailures;
            return nullptr;
        }
        return MMSafeHeap::SystemAllocate(size);
    }
};

TEST(MMSafeHeap, RetriesWhileTheResourceHeapsCanGiveMemoryBack) {
    tavik::MMResourceHeap cache("cache", 2);
    cache.Allocate(0, 8);
    cache.Allocate(1, 8);
    FailingSafeHeap heap;
    // Two failures cost two purges: each one frees a cached entry before the next try, and the
    // third try succeeds. Both entries are therefore gone afterwards.
    heap.fFailures = 2;
    void* block = heap.Allocate(16, ALDefaultAllocationSite());
    EXPECT_NE(block, nullptr);
    EXPECT_FALSE(cache.IsLoaded(0));
    EXPECT_FALSE(cache.IsLoaded(1));
    heap.Free(block, ALDefaultAllocationSite());
    heap.fFailures = 1;
    // The cache is empty now, so the one failure is final: without a purge there is no second try,
    // though that one would have succeeded.
    EXPECT_EQ(heap.Allocate(16, ALDefaultAllocationSite()), nullptr); // nothing left to purge
}

TEST_F(FirstGenFilesTest, FSFileReadsAnyMarkButIIAsSwappedAndWritesInItsOwnOrder) {
    tavik::FSFile out;
    ASSERT_TRUE(out.Open(fFolder, "f.bin", kUUFileModeCreate));
    out.SetWriteSwap(true);
    const uint16_t shortValue = 0x1234;
    const uint32_t longValue = 0x01020304;
    EXPECT_TRUE(out.WriteByteOrder());
    EXPECT_TRUE(out.WriteShorts(&shortValue, 1));
    EXPECT_TRUE(out.WriteLongs(&longValue, 1));
    out.Close();
    // With swapping on, the mark is "MM" and the numbers stand highest byte first: 0x1234 is
    // written as 12 34.
    EXPECT_EQ(ReadFile("f.bin"), std::string("MM\x12\x34\x01\x02\x03\x04", 8));

    // "XY" is no real mark, yet it is read like "MM", so the bytes 12 34 give 0x1234 in both
    // cases.
    for (const char* mark : {"MM", "XY"}) {
        WriteFile("g.bin", std::string(mark) + std::string("\x12\x34", 2));
        tavik::FSFile in(fFolder, "g.bin");
        uint16_t value = 0;
        EXPECT_TRUE(in.ReadByteOrder()) << mark;
        EXPECT_TRUE(in.ReadShorts(&value, 1));
        EXPECT_EQ(value, 0x1234) << mark;
    }
}

TEST_F(FirstGenFilesTest, GeneratedPicturesAreDrawnByIdUntilTheirCollectionIsFull) {
    tavik::MMColorEntry colors[256] = {};
    colors[9] = {1, 2, 3, 0};
    const uint8_t pixels[6] = {9, 9, 9, 9, 9, 4};
    // Collection number 3 with room for two pictures; Add answers the index that goes into the id,
    // or -1.
    tavik::MMGeneratedPictureCollection* generated = tavik::MMPictureLoader::OpenGenerated(3, 2);
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(generated->File(), nullptr);
    EXPECT_EQ(generated->Add(tavik::BuildPictureEntry(3, 2, true, colors, pixels)), 0);
    // The three bytes are no picture, but Add does not examine them, so they take the second and
    // last place.
    EXPECT_EQ(generated->Add({1, 2, 3}), 1) << "kept; refused when it is drawn";
    EXPECT_EQ(generated->Add(tavik::BuildPictureEntry(3, 2, true, colors, pixels)), -1) << "full";
    EXPECT_EQ(generated->Add({}), -1);

    {
        // The inner block ends this handle before the purge below, so that it cannot keep the
        // entry loaded.
        const auto picture = tavik::MMPictureHandle::MMPictureHandleFromID(tavik::MakeFirstGenID(3, 0));
        int16_t width = 0;
        int16_t height = 0;
        ASSERT_TRUE(picture.Size(width, height));
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 2);
        EXPECT_TRUE(picture.IsOpaque());
        EXPECT_EQ(picture.PixelAt(2, 1), 4);
        tavik::MMColorEntry read[256];
        ASSERT_TRUE(picture.Colors(read));
        EXPECT_EQ(read[9], colors[9]);
    }
    // Purged from the heap, the picture comes back from what was kept.
    generated->PurgeUnreferenced();
    // The collection has no file, so the pixel can only come from the bytes given to Add.
    EXPECT_EQ(tavik::MMPictureHandle::MMPictureHandleFromID(tavik::MakeFirstGenID(3, 0)).PixelAt(0, 0), 9);
    // Index 1 is the malformed entry, refused only here; index 2 was never filled.
    EXPECT_FALSE(tavik::MMPictureHandle::MMPictureHandleFromID(tavik::MakeFirstGenID(3, 1)).IsValid());
    EXPECT_FALSE(tavik::MMPictureHandle::MMPictureHandleFromID(tavik::MakeFirstGenID(3, 2)).IsValid());
    EXPECT_EQ(tavik::MMPictureLoader::OpenGenerated(4, 2), nullptr);
    EXPECT_EQ(tavik::MMPictureLoader::OpenGenerated(3, 0), nullptr);
    tavik::MMPictureLoader::CloseAll();
}

} // namespace
