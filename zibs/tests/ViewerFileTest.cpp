// The viewer file of edition Zibs: a small project's bytes read back field
// by field at the layout's offsets (header, layout record, project part,
// title bitmap, page packets, clip-art part); a project of 21 pages fills
// every per-page entry and one of 22 is refused.
#include "zibs/pages/ViewerFile.h"

#include "foundation/UUMemory.h"
#include "zibs/pages/AIAsset.h"
#include "zibs/pages/LayoutRecord.h"
#include "zibs/tests/PagesFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zibs {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads little-endian values from a position on.
class Cursor {
public:
    Cursor(const Bytes& bytes, size_t at) : fBytes(bytes), fAt(at) {}
    // A read that would pass the end yields 0 but still moves on, so later fields keep their
    // offsets. memcpy is used because positions such as 54 are not multiples of 4.
    int32_t Long() {
        int32_t v = 0;
        if (fAt + 4 <= fBytes.size()) std::memcpy(&v, fBytes.data() + fAt, 4);
        fAt += 4;
        return v;
    }
    int16_t Short() {
        int16_t v = 0;
        if (fAt + 2 <= fBytes.size()) std::memcpy(&v, fBytes.data() + fAt, 2);
        fAt += 2;
        return v;
    }
    Box LongBox() {
        // Separate declarators are initialised left to right; calling Long() four times in Box's
        // argument list would leave the order of the reads unspecified.
        const int32_t l = Long(), t = Long(), r = Long(), b = Long();
        return Box(l, t, r, b);
    }
    Box ShortBox() {
        const int16_t l = Short(), t = Short(), r = Short(), b = Short();
        return Box(l, t, r, b);
    }
    void Skip(size_t n) { fAt += n; }
    size_t At() const { return fAt; }

private:
    // Held by reference, so the bytes must outlive the cursor.
    const Bytes& fBytes;
    size_t fAt;
};

// The layout record follows a 54-byte header: 2 mark bytes, three longs (to 14), a 32-byte text
// field (to 46) and two longs.
constexpr size_t kRecord = 54;
// The shapes differ (100 by 130 against 140 by 90), so a box read back shows which of the two was
// written.
constexpr ViewerScreenBoxes kScreen{Box(10, 20, 110, 150), Box(10, 20, 150, 110)};

class ViewerFileTest : public test::PagesFixture {
protected:
    static Bytes Write(Project& project, bool* result = nullptr) {
        FSGrowableMemory memory(1024, 4096);
        const bool ok = WriteViewerFile(project, memory, kScreen);
        if (result != nullptr) *result = ok;
        // The memory is local, so its content is copied out before it goes; a writer that leaves
        // nothing behind gives an empty vector.
        return Bytes(memory.Data(), memory.Data() + memory.Size());
    }
    // Checks the half-open range from..to without a bounds check: to must not exceed the size. An
    // empty range counts as zero.
    static bool AllZero(const Bytes& bytes, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            if (bytes[i] != 0) return false;
        }
        return true;
    }
};

TEST_F(ViewerFileTest, ASmallProjectFollowsTheLayout) {
    Project& project = *fProject;
    project.SetProjectKind(0);
    ASSERT_EQ(project.PaneCount(), 2);
    Pane& front = *project.Pane(0);
    front.SetClipArt(Pane::kBannerSlot, kArt2);
    ASSERT_TRUE(front.SetPhotoFromFile(Pane::kPrintPhotoSlot, fFolder + "beach.bmp", true));
    Pane& inside = *project.Pane(1);
    inside.ApplyLayout();
    ASSERT_NE(inside.LayoutID(), -1);
    project.SetCurrentPane(0);

    bool ok = false;
    const Bytes b = Write(project, &ok);
    ASSERT_TRUE(ok);

    // Header.
    ASSERT_GT(b.size(), 1610u);
    EXPECT_EQ(b[0], 'I');
    EXPECT_EQ(b[1], 'I');
    Cursor head(b, 2);
    EXPECT_EQ(head.Long(), 7);
    // The stored length leaves out the two mark bytes. The next field does the same: 1608 stands
    // for the project part at absolute position 1610.
    EXPECT_EQ(head.Long(), static_cast<int32_t>(b.size()) - 2);
    EXPECT_EQ(head.Long(), 1608);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 14)), "Viewer File Version 1.0");
    EXPECT_EQ(b[14 + 31], 0);
    head.Skip(32);
    EXPECT_EQ(head.Long(), 1);
    EXPECT_EQ(head.Long(), 0); // kind

    // Layout record.
    Cursor r(b, kRecord);
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Short(), 2);
    EXPECT_EQ(r.Short(), 2); // landscape
    EXPECT_EQ(r.Short(), 0);
    EXPECT_EQ(r.Long(), kFaceWidth);
    EXPECT_EQ(r.Long(), kFaceHeight);
    EXPECT_EQ(r.Long(), 0); // print mode
    const Box outer(-50, -50, kFaceWidth + 50, kFaceHeight + 50);
    // Four shorts and three longs take 20 bytes, so the first per-page array starts at record
    // offset 20.
    EXPECT_EQ(Cursor(b, kRecord + 20).LongBox(), outer);
    EXPECT_EQ(Cursor(b, kRecord + 36).LongBox(), outer);
    // Each per-page array has room for 21 entries: boxes take 21 * 16 = 336 bytes (20 to 356),
    // centres 21 * 8 = 168 (356 to 524). The next ones start at 860, 1196 and 1532.
    for (size_t i = 0; i < 2; ++i) {
        Cursor centre(b, kRecord + 356 + 8 * i);
        EXPECT_EQ(centre.Long(), 2500);
        EXPECT_EQ(centre.Long(), 3500);
        EXPECT_EQ(Cursor(b, kRecord + 524 + 16 * i).LongBox(), Box(10, 10, 20, 20));
        // A source entry is 16 bytes: width and height as longs, two shorts, then a long.
        Cursor source(b, kRecord + 860 + 16 * i);
        EXPECT_EQ(source.Long(), kFaceWidth);
        EXPECT_EQ(source.Long(), kFaceHeight);
        EXPECT_EQ(source.Short(), 0);
        EXPECT_EQ(source.Short(), static_cast<int16_t>(i)); // side
        EXPECT_EQ(source.Long(), -50);
        EXPECT_EQ(Cursor(b, kRecord + 1196 + 16 * i).LongBox(), kScreen.portrait);
    }
    // Entries beyond the page count stay zero.
    for (size_t array : {20u, 524u, 860u, 1196u}) EXPECT_TRUE(AllZero(b, kRecord + array + 32, kRecord + array + 336));
    EXPECT_TRUE(AllZero(b, kRecord + 356 + 16, kRecord + 524));
    // This single box is the landscape one, although the per-page entries above hold the portrait
    // one.
    EXPECT_EQ(Cursor(b, kRecord + 1532).LongBox(), kScreen.landscape);
    Cursor offsets(b, kRecord + 1548);
    // Unlike the header's 1608, the record's offsets count from the start of the file: 54 + 1556 =
    // 1610.
    EXPECT_EQ(offsets.Long(), 1610);
    const int32_t clipArtAt = offsets.Long();

    // Project part.
    Cursor p(b, 1610);
    EXPECT_EQ(p.Long(), 2);
    const int32_t projectLength = p.Long();
    EXPECT_EQ(1610 + projectLength, clipArtAt);
    const int32_t projectHeader = p.Long();
    // The inner length leaves out the three longs just read, 12 bytes in all.
    EXPECT_EQ(projectHeader, projectLength - 12);
    EXPECT_EQ(p.Long(), 0);
    EXPECT_EQ(p.Long(), 2);
    EXPECT_EQ(p.Long(), 0); // second-side flag
    EXPECT_EQ(p.Short(), project.FaceCount());
    EXPECT_EQ(p.LongBox(), Project::kLetterLandscape);
    EXPECT_EQ(p.Long(), 1000);
    EXPECT_EQ(p.Long(), 2);
    // The bitmap's byte count: a row of 366 one-bit pixels needs 46 bytes, padded to 48, and 55
    // rows make 2640.
    EXPECT_EQ(p.Long(), 2640);
    EXPECT_EQ(p.Long(), 40);
    EXPECT_EQ(p.Long(), 366);
    EXPECT_EQ(p.Long(), 55);
    EXPECT_EQ(p.Short(), 1);
    EXPECT_EQ(p.Short(), 1);
    EXPECT_TRUE(AllZero(b, p.At(), p.At() + 24));
    p.Skip(24);
    const uint8_t colours[8] = {0x30, 0x8B, 0x32, 0, 0x27, 0xEB, 0xF9, 0};
    EXPECT_EQ(std::memcmp(b.data() + p.At(), colours, 8), 0);
    // Passes the 8 colour bytes and the bitmap rows, which leaves the cursor on the first page
    // packet.
    p.Skip(8 + 2640);

    // The first page's viewer packet.
    const size_t pageAt = p.At();
    EXPECT_EQ(p.Long(), 3);
    const int32_t pageLength = p.Long();
    // Read only to move past the field; its value is not checked.
    p.Long();
    EXPECT_EQ(p.Long(), front.FaceValue());
    EXPECT_EQ(p.Long(), 2500);
    EXPECT_EQ(p.Long(), 3500);
    EXPECT_EQ(p.Long(), kFaceWidth);
    EXPECT_EQ(p.Long(), kFaceHeight);
    // A packed point holds x in the low and y in the high 16 bits; -50 is 0xFFCE in each half. The
    // bottom-right corner below is packed the same way.
    EXPECT_EQ(static_cast<uint32_t>(p.Long()), 0xFFCEFFCEu); // packed top-left (-50, -50)
    EXPECT_EQ(p.Long(), ((kFaceHeight + 50) << 16) | (kFaceWidth + 50));
    EXPECT_EQ(p.Short(), front.Rotation());
    EXPECT_EQ(p.Short(), front.Side());
    EXPECT_EQ(p.Short(), front.LayoutCycle());
    EXPECT_EQ(p.Long(), front.FirstOverlayID());
    EXPECT_EQ(p.Long(), front.SecondOverlayID());
    // Fatal on a mismatch, because the item count decides where the asset count lies: one item
    // adds two short boxes, 16 bytes.
    ASSERT_EQ(p.Long(), 1);
    EXPECT_EQ(p.ShortBox(), front.PrintItemBox(0));
    EXPECT_EQ(p.ShortBox(), outer);
    EXPECT_EQ(p.Long(), front.AssetCount()); // empty assets too
    // The second page follows right after the first.
    Cursor second(b, pageAt + static_cast<size_t>(pageLength));
    EXPECT_EQ(second.Long(), 3);
    // Passes the length and the third long, to reach the face value.
    second.Skip(8);
    EXPECT_EQ(second.Long(), inside.FaceValue());

    // Clip-art part: the frame record's first overlay and a clip-art packet.
    Cursor art(b, static_cast<size_t>(clipArtAt));
    EXPECT_EQ(art.Long(), kArt3);
    EXPECT_EQ(art.Long(), kAIAssetCode);
    // The packet's length counts from its code, behind the 4-byte art number, and the packet's end
    // is the end of the file.
    EXPECT_EQ(static_cast<size_t>(clipArtAt) + 4 + static_cast<size_t>(art.Long()), b.size());
}

// Keeps a copy of every write of the layout record's size at its place.
class RecordingMemory : public FSGrowableMemory {
public:
    RecordingMemory() : FSGrowableMemory(1024, 4096) {}
    bool Write(const void* buffer, int32_t n) override {
        // Size and position are both tested, and before the base class call, since writing moves
        // the position that Tell reports.
        if (n == kZibsViewerRecordSize && Tell() == static_cast<int32_t>(kRecord)) {
            const auto* bytes = static_cast<const uint8_t*>(buffer);
            fRecords.emplace_back(bytes, bytes + n);
        }
        return FSGrowableMemory::Write(buffer, n);
    }
    std::vector<Bytes> fRecords;
};

TEST_F(ViewerFileTest, TheSecondRecordAddsOnlyThePageScreenBoxAndTheClipArtOffset) {
    Project& project = *fProject;
    project.SetProjectKind(0);
    project.Pane(0)->SetClipArt(Pane::kBannerSlot, kArt2);
    project.Pane(1)->ApplyLayout();
    RecordingMemory memory;
    ASSERT_TRUE(WriteViewerFile(project, memory, kScreen));
    // The record is written twice at the same place: first ahead of the parts, then again with the
    // values filled in later.
    ASSERT_EQ(memory.fRecords.size(), 2u);
    const Bytes& first = memory.fRecords[0];
    const Bytes& second = memory.fRecords[1];
    for (size_t i = 0; i < first.size(); ++i) {
        // Bytes 1532 to 1547 are the page screen box and 1552 to 1555 the clip-art offset. The
        // project part's offset between them, at 1548, must already be final in the first record.
        const bool changes = (i >= 1532 && i < 1548) || (i >= 1552 && i < 1556);
        if (!changes) {
            ASSERT_EQ(first[i], second[i]) << i;
        }
    }
    EXPECT_TRUE(AllZero(first, 1532, 1548));
    EXPECT_TRUE(AllZero(first, 1552, 1556));
    EXPECT_EQ(Cursor(second, 1532).LongBox(), kScreen.landscape);
    EXPECT_GT(Cursor(second, 1552).Long(), 1610);
}

TEST_F(ViewerFileTest, TheTitleIsDrawnInOneBitRowsBottomFirst) {
    const std::vector<uint8_t> rows = DrawViewerTitle("Zibs", "Sans");
    ASSERT_EQ(rows.size(), static_cast<size_t>(kViewerTitleWidth * kViewerTitleHeight));
    size_t ink = 0;
    // Each pixel has its own byte here, so the sum counts the inked pixels as long as they are
    // stored as 1.
    for (uint8_t v : rows) ink += v;
    EXPECT_GT(ink, 50u);
    EXPECT_LT(ink, rows.size() / 2);

    FSGrowableMemory memory(256, 4096);
    ASSERT_TRUE(WriteViewerTitle(memory, "Zibs", "Sans", MMRGB::MMRGBFromValues(1, 2, 3),
                                 MMRGB::MMRGBFromValues(4, 5, 6)));
    // A 4-byte size, 48 bytes of bitmap header and colours (40 + 8), then the rows, which
    // therefore start at 52.
    ASSERT_EQ(memory.Size(), 4 + 48 + 2640);
    const uint8_t* bits = memory.Data() + 52;
    for (int32_t y = 0; y < kViewerTitleHeight; ++y) {
        for (int32_t x = 0; x < kViewerTitleWidth; ++x) {
            // The rows are stored bottom up with the leftmost pixel in the highest bit. With 55
            // rows, pixel x = 9, y = 0 is in byte 54 * 48 + 1 = 2593 under mask 0x40.
            const bool set = (bits[(kViewerTitleHeight - 1 - y) * 48 + x / 8] & (0x80 >> (x % 8))) != 0;
            ASSERT_EQ(set, rows[static_cast<size_t>(y * kViewerTitleWidth + x)] != 0) << x << ',' << y;
        }
    }
    // The padding bits after the last pixel of each row stay clear.
    for (int32_t row = 0; row < kViewerTitleHeight; ++row) {
        EXPECT_EQ(bits[row * 48 + 45] & 0x3F, 0);
        EXPECT_EQ(bits[row * 48 + 46], 0);
        EXPECT_EQ(bits[row * 48 + 47], 0);
    }

    EXPECT_EQ(ViewerKindDescription(27), "Description");
    EXPECT_EQ(ViewerKindDescription(-1), "Description");
}

TEST_F(ViewerFileTest, TwentyOnePagesFillEveryEntryAndMoreAreRefused) {
    Project& project = *fProject;
    // The project must hold no panes after this, or the loop would go past the limit of 21.
    project.SetProjectKind(Project::kNoKind);
    for (int32_t i = 0; i < kViewerMostPages; ++i) {
        auto pane = std::make_unique<Pane>();
        // Every page gets its own width, so an entry filled from the wrong page shows: the last, i
        // = 20, is 120 wide.
        pane->SetPageBox(Box(0, 0, 100 + i, 200));
        project.AppendPane(std::move(pane));
    }
    bool ok = false;
    Bytes b = Write(project, &ok);
    ASSERT_TRUE(ok);
    Cursor last(b, kRecord + 860 + 16 * 20);
    EXPECT_EQ(last.Long(), 120);
    EXPECT_EQ(last.Long(), 200);

    project.AppendPane(std::make_unique<Pane>());
    b = Write(project, &ok);
    EXPECT_FALSE(ok);
    // A refused project leaves nothing in the memory, not even a header.
    EXPECT_TRUE(b.empty());
}

} // namespace
} // namespace zibs
