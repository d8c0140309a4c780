// The design scene's asset tabs (items, slots, first item and the scroll
// bar's mapping of positions to items), the application's font list with
// the stream form of a font description, and the row-end marking of 8-bit
// pane surfaces.

#include "zibs/scenes/TabAssets.h"

#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMSurface.h"
#include "foundation/UUMemory.h"
#include "platform/CodePage.h"
#include "platform/tests/GuiTestSupport.h"
#include "zibs/Agent.h"
#include "zibs/pages/SurfaceRef.h"
#include "zibs/tests/ScriptFileFixture.h"
#include "zibs/text/FontList.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace zibs;
using zibs::test::Entry;

namespace {

// The names are both places in the entry list SetUp writes and the arguments tests give to Leaf,
// so the order has to match; kEntries is their number.
enum : uint16_t { kTenOfFour, kThreeOfFour, kUneven, kNoSlots, kEmpty, kEntries };

// A tab leaf: slot count, values and pictures (the lists may differ in
// length).
Entry TabLeaf(int32_t slots, int32_t values, int32_t pictures) {
    Entry e;
    e.Row(0, {slots});
    // Values start at 100 and pictures at 7000, so an answer tells both its list and its index:
    // 7003 is the picture of item 3.
    for (int32_t i = 0; i < values; ++i) e.Long(1, 100 + i);
    for (int32_t i = 0; i < pictures; ++i) e.Long(2, 7000 + i);
    return e;
}

class TabAssetsTest : public test::ScriptFileFixture {
protected:
    void SetUp() override {
        ScriptFileFixture::SetUp();
        // Entries start out empty, and kEmpty is left that way on purpose: it stands for a leaf
        // that exists but holds no rows.
        std::vector<Entry> e(kEntries);
        e[kTenOfFour] = TabLeaf(4, 10, 10);
        e[kThreeOfFour] = TabLeaf(4, 3, 3);
        e[kUneven] = TabLeaf(2, 5, 3);
        e[kNoSlots] = TabLeaf(0, 4, 4);
        Write(e);
    }
};

} // namespace

TEST_F(TabAssetsTest, ReadsItemsAndKeepsTheRowFull) {
    TabAssets tab(Leaf(kTenOfFour));
    ASSERT_TRUE(tab.HasItems());
    EXPECT_EQ(tab.GetCount(), 10);
    EXPECT_EQ(tab.GetSlotCount(), 4);
    EXPECT_TRUE(tab.IsAtStart());
    EXPECT_EQ(tab.ItemOfSlot(0), 100);
    EXPECT_EQ(tab.PictureOfSlot(3), 7003);
    EXPECT_EQ(tab.SlotStatus(2), 0);

    // (given first, first kept, at the end)
    const struct { int16_t given, first; bool atEnd; } cases[] = {
        {8, 6, true}, {3, 3, false}, {6, 6, true}, {0, 0, false}, {10, 6, true},
    };
    // The row stays full as long as items allow: asked for 8 of 10 items with 4 slots only 2 would
    // follow, so the first item becomes 10 - 4 = 6. Asked for 3, 7 items follow and 3 is kept. The
    // end is reached from 6 on.
    for (const auto& c : cases) {
        EXPECT_TRUE(tab.SetFirst(c.given));
        EXPECT_EQ(tab.GetFirst(), c.first) << c.given;
        EXPECT_EQ(tab.IsAtEnd(), c.atEnd) << c.given;
    }
    tab.SetFirst(6);
    EXPECT_EQ(tab.ItemOfSlot(0), 106);
    EXPECT_EQ(tab.PictureOfSlot(3), 7009);
    EXPECT_EQ(tab.ItemOfSlot(4), -1) << "past the slots";
    // First item 6 plus slot -1 would be the valid index 5, so it is the test of the slot itself
    // that refuses it.
    EXPECT_EQ(tab.ItemOfSlot(-1), -1);
    EXPECT_EQ(tab.PictureOfSlot(4), TabAssets::kNoPicture);
}

TEST_F(TabAssetsTest, ShortAndUnreadableTabs) {
    TabAssets three(Leaf(kThreeOfFour));
    // With 3 items for 4 slots there is nothing to scroll, and whatever first item is asked for
    // becomes 0.
    three.SetFirst(2);
    EXPECT_EQ(three.GetFirst(), 0) << "all items fit";
    EXPECT_EQ(three.ItemOfSlot(2), 102);
    // Slot 3 is within the 4 slots, but index 3 is past the last item: the second of the two tests
    // refuses it.
    EXPECT_EQ(three.ItemOfSlot(3), -1) << "a slot past the last item";
    EXPECT_EQ(three.PictureOfSlot(3), TabAssets::kNoPicture);

    TabAssets uneven(Leaf(kUneven));
    // Five values and three pictures give three items, so an item never lacks one of its halves.
    EXPECT_EQ(uneven.GetCount(), 3) << "the shorter of the two lists";
    EXPECT_EQ(uneven.PictureOfSlot(1), 7001);

    // No slots, an empty leaf, a missing leaf and leaf -1: no item array.
    for (ScriptedLeafID leaf : {Leaf(kNoSlots), Leaf(kEmpty), Leaf(60), ScriptedLeafID{-1}}) {
        TabAssets tab(leaf);
        // The leaf without slots still counts its 4 items, so HasItems and not GetCount is the
        // test for a usable tab.
        EXPECT_FALSE(tab.HasItems()) << leaf;
        EXPECT_EQ(tab.ItemOfSlot(0), -1);
        EXPECT_EQ(tab.PictureOfSlot(0), TabAssets::kNoPicture);
    }
    TabAssets none(-1);
    EXPECT_EQ(none.GetCount(), 0);
    EXPECT_EQ(none.GetSlotCount(), 0);
}

TEST_F(TabAssetsTest, ScrollStepsAndPositionsToFirstItems) {
    const struct { int32_t items, slots, step, page; } sizes[] = {
        {10, 4, 2501, 7500}, {5, 4, 15000, 15000}, {20, 4, 938, 2811},
    };
    for (const auto& s : sizes) {
        // For 20 items and 4 slots 16 are hidden: 15000 / 16 = 937, so the step is 938 and the
        // page 3 x 937 = 2811. With a single hidden item both are the whole range.
        EXPECT_EQ(TabScrollStep(s.items, s.slots), s.step) << s.items;
        EXPECT_EQ(TabScrollPage(s.items, s.slots), s.page) << s.items;
    }
    TabAssets tab(Leaf(kTenOfFour));
    // Half a step is added before dividing: (1250 + 1250) / 2501 = 0, but (1251 + 1250) / 2501 =
    // 1. The sign of the position is dropped, so -15000 and 15000 both give 6.
    const struct { int32_t position, step, first; } positions[] = {
        {15000, 2501, 6}, {1250, 2501, 0}, {1251, 2501, 1}, {-15000, 2501, 6},
        {7500, 0, 3},       // no manager: the step is 15000 / 6 = 2500
        {0x7FFFFFFF, 1, 0}, // a first item beyond 15 bits
    };
    for (const auto& p : positions)
        EXPECT_EQ(TabFirstForPosition(tab, p.position, p.step), p.first) << p.position;
    // Fewer items than slots give -1, which is no valid first item, so a caller has to test for it
    // before using the result.
    EXPECT_EQ(TabFirstForPosition(TabAssets(Leaf(kThreeOfFour)), 100, 10), -1) << "nothing to scroll";
    EXPECT_EQ(TabFirstForPosition(TabAssets(-1), 100, 10), -1);
}

// --- Fonts ----------------------------------------------------------------------------------

namespace {

// The description is the part of the list's key that the tests vary; the size in the first
// argument of FindOrCreate is the other part.
FontDescription Description(const char* face, int32_t sizeClass, bool bold = false) {
    FontDescription d;
    d.SetFace(face);
    d.sizeClass = sizeClass;
    d.bold = bold ? 1 : 0;
    return d;
}

} // namespace

TEST(FontListTest, SharesFontsByDescriptionAndSize) {
    FontList list;
    const FontDescription sans = Description("DejaVu Sans", 2);
    MMSystemFont* first = list.FindOrCreate(24, sans);
    ASSERT_NE(first, nullptr);
    // The same size and description give back the same font object, and the count stays 1.
    EXPECT_EQ(list.FindOrCreate(24, sans), first);
    EXPECT_EQ(list.Count(), 1);

    // Each difference makes a font of its own: size, face case, size class,
    // bold.
    const MMSystemFont* others[] = {
        list.FindOrCreate(25, sans),
        list.FindOrCreate(24, Description("dejavu sans", 2)),
        list.FindOrCreate(24, Description("DejaVu Sans", 3)),
        list.FindOrCreate(24, Description("DejaVu Sans", 2, true)),
    };
    for (const MMSystemFont* font : others) {
        ASSERT_NE(font, nullptr);
        EXPECT_NE(font, first);
    }
    // The loop compares each font with the first one only; the count of 1 + 4 = 5 shows that the
    // four also differ among themselves.
    EXPECT_EQ(list.Count(), 5);

    const FontDescription* info = list.GetInfo(others[1]);
    ASSERT_NE(info, nullptr);
    // The description is kept as it was given, so the face comes back in the spelling of that
    // request.
    EXPECT_STREQ(info->face, "dejavu sans");
    EXPECT_EQ(list.GetInfo(nullptr), nullptr);
    // Made with the same size and description as the first font but outside the list: GetInfo
    // looks for the font object and not for an equal description.
    std::unique_ptr<MMSystemFont> stranger = MakeScreenFont(24, &sans);
    ASSERT_NE(stranger, nullptr);
    EXPECT_EQ(list.GetInfo(stranger.get()), nullptr) << "a font the list does not hold";

    // Sizes 0 and below make nothing and keep nothing.
    EXPECT_EQ(list.FindOrCreate(0, sans), nullptr);
    EXPECT_EQ(list.FindOrCreate(-3, sans), nullptr);
    EXPECT_EQ(list.Count(), 5);
    // Without a description no font is made, even for a valid size.
    EXPECT_EQ(MakeScreenFont(12, nullptr), nullptr);
}

TEST(FontDescriptionTest, StreamFormIs144BytesWithTheWholeFaceField) {
    FontDescription d = Description("Serif", 4, true);
    d.underline = 1;
    d.face[100] = 'x'; // a byte behind the terminator travels too
    // The buffer is 8 bytes longer than the stream form and filled with 0xEE, so the position
    // after writing can be told from the buffer's end.
    std::vector<uint8_t> bytes(FontDescription::kStreamBytes + 8, 0xEE);
    UUMemory out(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_TRUE(d.Write(out));
    int32_t end = 0;
    // Moves by 0 from the current position, which only asks how many bytes Write has used.
    out.Seek(0, 1, &end);
    EXPECT_EQ(end, FontDescription::kStreamBytes);
    EXPECT_EQ(bytes[100], 'x');
    // Four numbers of 4 bytes each follow the 128 bytes of the face: size class at 128, bold at
    // 132, italic at 136, underline at 140, which makes 144. The low byte comes first.
    EXPECT_EQ(bytes[128], 4);
    EXPECT_EQ(bytes[132], 1);
    EXPECT_EQ(bytes[136], 0);
    EXPECT_EQ(bytes[140], 1);

    // Flags read back as 0 or 1; the face is terminated whatever it holds.
    bytes[132] = 7;
    // Fills the whole face field and leaves no terminator in it, so Read has to set the last byte
    // itself: 127 characters remain.
    std::memset(bytes.data(), 'A', FontDescription::kFaceBytes);
    FontDescription back;
    UUMemory in(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.sizeClass, 4);
    EXPECT_EQ(back.bold, 1);
    EXPECT_EQ(back.italic, 0);
    EXPECT_EQ(back.underline, 1);
    EXPECT_EQ(std::strlen(back.face), 127u);

    // A short stream fails and leaves the values.
    FontDescription kept = Description("Kept", 1);
    // 100 bytes end inside the face field. The read fails as a whole, and even the face keeps its
    // old text.
    UUMemory shortStream(bytes.data(), 100);
    EXPECT_FALSE(kept.Read(shortStream));
    EXPECT_STREQ(kept.face, "Kept");
    EXPECT_EQ(kept.sizeClass, 1);
}

TEST(FontDescriptionTest, LongFacesAreCutAtAWholeCharacter) {
    // The cut depends on the active code page, which says which bytes begin a double-byte
    // character. It is shared by the whole process, so the test sets it back to Western before it
    // ends.
    ASSERT_TRUE(plat::SetActiveCodePage(plat::kCodePageJapanese));
    // 126 single bytes, then a double-byte character that would end at byte
    // 128: it is left out whole.
    std::string name(126, 'a');
    // The pair would fill bytes 126 and 127 and leave no room for the terminator, so the name ends
    // after the 126 single bytes.
    name += "\x82\xa0";
    name += "tail";
    FontDescription d;
    d.SetFace(name.c_str());
    EXPECT_EQ(std::strlen(d.face), 126u);
    // One byte earlier it fits.
    d.SetFace(name.substr(1).c_str());
    EXPECT_EQ(std::strlen(d.face), 127u);
    EXPECT_EQ(static_cast<uint8_t>(d.face[126]), 0xa0);
    plat::SetActiveCodePage(plat::kCodePageWestern);
    // A null name is accepted and empties the face set before.
    d.SetFace(nullptr);
    EXPECT_FALSE(d.HasFace());
}

// --- Surfaces -------------------------------------------------------------------------------

namespace {

// Copies one row, counted from the top of the surface. It takes one byte for each pixel, so it
// fits 8-bit surfaces only; the copy is made while the agent still holds the bitmap.
std::vector<uint8_t> Row(MMSurface& surface, int32_t y) {
    BitmapAgent agent;
    MMBitmap b = agent.FromSurface(surface);
    const uint8_t* p = b.PixelAddress(b.fBounds.fLeft, b.fBounds.fTop + y);
    return std::vector<uint8_t>(p, p + b.fBounds.Width());
}

void SetRow(MMSurface& surface, int32_t y, const std::vector<uint8_t>& values) {
    BitmapAgent agent;
    MMBitmap b = agent.FromSurface(surface);
    // The length comes from the values and is not compared with the surface, so they must not be
    // longer than one row.
    std::memcpy(b.PixelAddress(b.fBounds.fLeft, b.fBounds.fTop + y), values.data(), values.size());
}

} // namespace

TEST(SurfaceRefTest, MarksRowEndsOfAnOverlappedSurface) {
    UUOwned<WinMMOffscreenSurface> pane = MMMakeOffscreenSurface(8, UUBox(0, 0, 8, 3), MMPalette256{});
    UUOwned<WinMMOffscreenSurface> source = MMMakeOffscreenSurface(32, UUBox(0, 0, 4, 4), MMPalette256{});
    ASSERT_TRUE(pane.IsSet());
    ASSERT_TRUE(source.IsSet());
    // The three rows cover the cases: zeros at both ends with a gap between, nothing but zeros,
    // and no zero at either end.
    const std::vector<uint8_t> rows[3] = {
        {0, 0, 5, 0, 0, 7, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {9, 0, 0, 0, 0, 0, 0, 3}};
    for (int32_t y = 0; y < 3; ++y) SetRow(*pane, y, rows[y]);

    SurfaceRef ref;
    EXPECT_FALSE(ref.MarkOutsideIfOverlapping(*source, Pair(0, 0))) << "no surface held";
    ref.Set(pane.Get());
    EXPECT_FALSE(ref.MarkOutsideIfOverlapping(*source, Pair(20, 0))) << "the source lies beside it";
    for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(Row(*pane, y), rows[y]) << "unchanged";

    // At (6, 1) the 4 x 4 source overlaps only the pane's lower right corner, yet row 0 is marked
    // too: the overlap decides whether to mark, not which rows.
    EXPECT_TRUE(ref.MarkOutsideIfOverlapping(*source, Pair(6, 1)));
    // Zeros become 11 from each end inward up to the first other value; the two zeros between 5
    // and 7 are inside and stay.
    EXPECT_EQ(Row(*pane, 0), (std::vector<uint8_t>{11, 11, 5, 0, 0, 7, 11, 11}));
    EXPECT_EQ(Row(*pane, 1), std::vector<uint8_t>(8, 11)) << "an empty row is all outside";
    EXPECT_EQ(Row(*pane, 2), rows[2]) << "no zero at either end";
}

TEST(SurfaceRefTest, DrawsClippedThroughTransparency) {
    UUOwned<WinMMOffscreenSurface> target = MMMakeOffscreenSurface(32, UUBox(0, 0, 10, 10), MMPalette256{});
    UUOwned<WinMMOffscreenSurface> source = MMMakeOffscreenSurface(32, UUBox(0, 0, 4, 4), MMPalette256{});
    ASSERT_TRUE(target.IsSet());
    ASSERT_TRUE(source.IsSet());
    target->FillBox(target->Bounds(), MMColor::MMColorFromRGB(255, 255, 255));
    source->FillBox(source->Bounds(), MMColor::MMColorFromRGB(0, 200, 0));
    // The source's left half is clear.
    MMFillAlpha(*source, UUBox(0, 0, 2, 4), 255);

    SurfaceRef ref;
    EXPECT_FALSE(ref.DrawClipped(*source, Pair(0, 0))) << "no surface held";
    ref.Set(target.Get());
    EXPECT_FALSE(ref.DrawClipped(*source, Pair(10, 0))) << "wholly outside";
    // At (8, 0) only source columns 0 and 1 fall on the target, and both are clear. Nothing would
    // change, so the answer is false although the boxes overlap.
    EXPECT_FALSE(ref.DrawClipped(*source, Pair(8, 0))) << "only its clear half inside";
    // At (7, 7) source columns 0 to 2 land on target columns 7 to 9: 7 and 8 get clear pixels, 9
    // an opaque one. That is why (8, 8) stays white and (9, 9) turns green.
    EXPECT_TRUE(ref.DrawClipped(*source, Pair(7, 7))) << "partly inside";
    BitmapAgent agent;
    MMBitmap b = agent.FromSurface(*target);
    const uint8_t* clear = b.PixelAddress(8, 8);
    const uint8_t* opaque = b.PixelAddress(9, 9);
    EXPECT_EQ(clear[1], 255);
    EXPECT_EQ(clear[0], 255) << "a clear pixel leaves the target";
    EXPECT_EQ(opaque[1], 200);
    EXPECT_EQ(opaque[0], 0);
}

// The tests start through RunGuiTests instead of gtest's own main.
int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
