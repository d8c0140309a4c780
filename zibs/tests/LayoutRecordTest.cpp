#include "zibs/pages/LayoutRecord.h"

#include "zibs/tests/ScriptFileFixture.h"

#include <gtest/gtest.h>

namespace zibs {
namespace {

using test::Entry;

// The layout leaves: a list of four screens (one of them empty), two
// screens of kind 5, a face with its word list, two item leaves and a
// content leaf, and two records.
enum : uint16_t {
    kList,
    kScreenA,
    kScreenB,
    kEmpty,
    kScreenC,
    kPart,
    kWords,
    kItemsA,
    kItemsB,
    kRecordA,
    kRecordB,
    kScreenD,
    kNoPoints,
};

// Every case runs on a little-endian and a big-endian file.
class LayoutRecordTest : public test::ScriptFileFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ScriptFileFixture::SetUp();
        fBigEndian = GetParam();
        std::vector<Entry> e(13);
        e[kList].Row(0, {kScreenA}).Row(0, {kScreenB}).Row(0, {kEmpty}).Row(0, {kScreenC}).Row(0, {kScreenD});
        e[kScreenA]
            .Long(0, 5)
            .Row(1, {1000})
            .Long(2, 3)
            .Box(5, 0, 0, 8500, 11000)
            .Long(3, 2)
            .Long(4, 1)
            .Row(9, {kPart})
            .Row(9, {kEmpty});
        e[kScreenB].Long(0, 5).Box(5, 0, 0, 11000, 8500).Row(8, {1}).Row(9, {kEmpty});
        e[kScreenC].Long(0, 7).Box(5, 0, 0, 11000, 8500).Row(9, {kNoPoints});
        e[kScreenD].Long(0, 8).Box(5, 0, 0, 10, 10);
        e[kNoPoints].Long(0, 1).Row(1, {5, 6});
        e[kPart]
            .Row(2, {kWords})
            .Long(0, 42)
            .Row(1, {8500, 11000})
            .Row(3, {0xFFFF})
            .Row(7, {kItemsA})
            .Row(8, {10, 20})
            .Row(7, {kItemsB})
            .Row(8, {30, 40})
            .Row(6, {kRecordA});
        e[kWords] = Entry(2);
        e[kWords].Raw({3}).Raw({0xFFFE}).Raw({7});
        e[kItemsA] = Entry(14);
        e[kItemsA].Raw({100, 0, 1, 2, 3, 4, 5}).Raw({200, 0, 6, 7, 8, 9, 10});
        e[kItemsB] = Entry(14);
        e[kItemsB].Raw({100, 0, 11, 12, 13, 14, 15}).Raw({0x2C, 0x1, 0, 0, 0, 0, 99}); // key 65580
        e[kRecordA]
            .Long(0, 77)
            .Box(1, 0, 0, 8500, 11000)
            .Long(2, -1)
            .Box(5, 1, 2, 3, 4)
            .Row(3, {90})
            .Long(9, 4)
            .Box(10, 10, 10, 20, 20)
            .Long(9, 0)
            .Box(10, 30, 30, 40, 40)
            .Long(9, 7);
        e[kRecordB]
            .Box(1, 0, 0, 100, 100)
            .Long(2, 12)
            .Box(5, 5, 5, 6, 6)
            .Box(4, 1, 1, 99, 99)
            .Long(7, 13)
            .Box(8, 2, 2, 3, 3);
        Write(e);
    }
};

TEST_P(LayoutRecordTest, ListKeepsLoadedScreensAndFindsTheFirstOfAKind) {
    LayoutList list;
    ASSERT_TRUE(list.Load(Leaf(kList)));
    EXPECT_TRUE(list.IsLoaded());
    EXPECT_EQ(list.Count(), 3); // the empty screen leaf and the one without faces are dropped
    EXPECT_EQ(list.FindByKind(8), nullptr);
    const LayoutScreen* screen = list.FindByKind(5);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->PageBox(), Box(0, 0, 8500, 11000)); // the first of the two
    EXPECT_EQ(screen->Scale(), 1000);
    EXPECT_EQ(screen->PrintMode(), 3);
    EXPECT_EQ(screen->LayoutMode(), 2);
    EXPECT_EQ(screen->Orientation(), 1);
    EXPECT_EQ(screen->KindFlag(), 0);
    EXPECT_FALSE(list.IsLandscape(5));
    EXPECT_TRUE(list.IsLandscape(7));
    EXPECT_EQ(list.FindByKind(99), nullptr);
    EXPECT_EQ(list.GetBoxOfKind(99), Box(0, 0, 0, 0));

    // Faces are kept whether or not they load.
    ASSERT_EQ(screen->GetPartCount(), 2);
    EXPECT_TRUE(screen->GetPart(0)->IsLoaded());
    EXPECT_FALSE(screen->GetPart(1)->IsLoaded());
    EXPECT_EQ(screen->GetPart(2), nullptr);
    // A face without item positions reports false; its fields are read.
    const LayoutPart* noPoints = list.FindByKind(7)->GetPart(0);
    EXPECT_FALSE(noPoints->IsLoaded());
    EXPECT_EQ(noPoints->FaceSize(), Pair(5, 6));

    // Loading again starts afresh; a list without screens reports false.
    EXPECT_TRUE(list.Load(Leaf(kList)));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_FALSE(list.Load(Leaf(kEmpty)));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.FindByKind(5), nullptr);
}

TEST_P(LayoutRecordTest, PartReadsWordsItemsAndPoints) {
    LayoutPart part;
    ASSERT_TRUE(part.Load(Leaf(kPart)));
    EXPECT_EQ(part.FaceValue(), 42);
    EXPECT_EQ(part.FaceSize(), Pair(8500, 11000));
    EXPECT_EQ(part.Side(), -1);
    EXPECT_EQ(part.FaceShort2(), 1); // default
    EXPECT_EQ(part.ContentLeaf(), Leaf(kRecordA));

    ASSERT_EQ(part.GetWordCount(), 3);
    EXPECT_EQ(part.GetWord(0), 3);
    EXPECT_EQ(part.GetWord(1), -2);
    EXPECT_EQ(part.GetWord(3), 0);
    EXPECT_EQ(part.FirstWords().Leaf(), Leaf(kWords));
    EXPECT_EQ(part.GetSecondWordCount(), 0);
    EXPECT_FALSE(part.SecondWords().HasData());

    // Items from both leaves in order; the first of a key wins.
    struct Case {
        int32_t key, index, value;
    };
    for (const Case& c : {Case{100, 0, 1}, Case{100, 4, 5}, Case{200, 2, 8}, Case{65580, 4, 99}, Case{100, 5, 0},
                          Case{100, -1, 0}, Case{999, 0, 0}}) {
        EXPECT_EQ(part.GetItemValue(c.key, c.index), c.value) << c.key << " " << c.index;
    }
    ASSERT_EQ(part.GetPointCount(), 2);
    EXPECT_EQ(part.GetPoint(1), Pair(30, 40));
    EXPECT_EQ(part.GetPoint(2), Pair(0, 0));

    // An empty leaf empties the lists and reports false.
    EXPECT_FALSE(part.Load(Leaf(kEmpty)));
    EXPECT_EQ(part.GetPointCount(), 0);
    EXPECT_EQ(part.GetWordCount(), 0);
    EXPECT_EQ(part.GetItemValue(100, 0), 0);
}

TEST_P(LayoutRecordTest, RecordDefaultsAndPlacements) {
    LayoutRecord a;
    ASSERT_TRUE(a.Load(Leaf(kRecordA)));
    EXPECT_EQ(a.RecordValue(), 77);
    EXPECT_EQ(a.Picture(), kNoLeaf);
    EXPECT_EQ(a.PictureBox(), Box(0, 0, 0, 0)); // tag 5 is not read without a picture
    // Box 4 defaults to the record box, boxes 6 and 8 to box 4.
    EXPECT_EQ(a.OuterBox(), Box(0, 0, 8500, 11000));
    EXPECT_EQ(a.ScreenFrame(), Box(0, 0, 8500, 11000));
    EXPECT_EQ(a.SecondPictureBox(), Box(0, 0, 8500, 11000));
    EXPECT_EQ(a.SecondPicture(), kNoLeaf);
    EXPECT_EQ(a.Rotation(), 90);
    EXPECT_EQ(a.LeafID(), Leaf(kRecordA));
    // Three kinds and two boxes give two placements.
    ASSERT_EQ(a.GetEntryCount(), 2);
    EXPECT_EQ(a.GetAssetAt(1)->fKind, 0);
    EXPECT_EQ(a.GetAssetAt(1)->fBox, Box(30, 30, 40, 40));
    EXPECT_EQ(a.GetAssetAt(2), nullptr);
    Box box;
    EXPECT_TRUE(a.GetAssetBox(4, box));
    EXPECT_EQ(box, Box(10, 10, 20, 20));
    EXPECT_FALSE(a.GetAssetBox(7, box));

    // Without placements a record reports false; its fields are read.
    LayoutRecord b;
    EXPECT_FALSE(b.Load(Leaf(kRecordB)));
    EXPECT_EQ(b.Picture(), 12);
    EXPECT_EQ(b.PictureBox(), Box(5, 5, 6, 6));
    EXPECT_EQ(b.OuterBox(), Box(1, 1, 99, 99));
    EXPECT_EQ(b.ScreenFrame(), Box(1, 1, 99, 99)); // box 6 follows box 4
    EXPECT_EQ(b.SecondPicture(), 13);
    EXPECT_EQ(b.SecondPictureBox(), Box(2, 2, 3, 3));
    EXPECT_EQ(b.GetEntryCount(), 0);

    LayoutRecord none;
    EXPECT_FALSE(none.Load(Leaf(kEmpty)));
    EXPECT_FALSE(none.Load(kNoLeaf));
    EXPECT_FALSE(none.Load(Leaf(200))); // no such entry
}

TEST_P(LayoutRecordTest, RecordListReadsOnceAndRetriesEmptyLeaves) {
    LayoutRecordList list;
    const LayoutRecord* first = list.FindOrLoad(Leaf(kRecordA));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(list.FindOrLoad(Leaf(kRecordA)), first);
    EXPECT_EQ(list.FindOrLoad(Leaf(kRecordB)), nullptr); // no placements
    EXPECT_EQ(list.FindOrLoad(Leaf(kEmpty)), nullptr);
    EXPECT_EQ(list.FindOrLoad(Leaf(kEmpty)), nullptr);
    EXPECT_EQ(list.Count(), 1);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, LayoutRecordTest, ::testing::Bool());

} // namespace
} // namespace zibs
