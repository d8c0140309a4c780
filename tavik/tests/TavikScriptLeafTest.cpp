// Edition Tavik's typed leaves read back from a script file written with the
// tool's leaf writer: row searches, every value form, 16-bit leaf references
// that keep their file's number, string lists, and damaged entries that read
// as empty or neutral, never outside the entry.

#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMScriptTable.h"
#include "tavik/engine/tests/TempFolder.h"
#include "tavik/scenes/ItemLeaves.h"
#include "tavik/scenes/ScriptLeaf.h"
#include "tools/TavikLeafWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tavik::LeafTable;
using tavik::MakeFirstGenID;
using tavik::TavikLeafWriter;
using tavik::TypedLeaf;

constexpr int32_t kFile = 2;

std::vector<uint8_t> RawEntry(int32_t count, const std::vector<uint8_t>& rest) {
    std::vector<uint8_t> entry;
    tavik::PutU32(entry, static_cast<uint32_t>(count));
    entry.insert(entry.end(), rest.begin(), rest.end());
    return entry;
}

class TavikScriptLeafTest : public taviktest::TempFolder {
protected:
    void SetUp() override {
        TempFolder::SetUp();
        std::vector<std::vector<uint8_t>> entries;
        // 0: every form, a list interleaved with other tags.
        TavikLeafWriter all;
        all.Short(0, -7);
        all.Leaf(5, 3);
        all.Byte(1, 200);
        all.Leaf(5, TavikLeafWriter::kNone);
        all.Long(2, -123456789);
        all.Leaf(5, 0);
        all.Point(3, -1, 32767);
        all.Box(4, 1, -2, 300, 400);
        all.String(6, "first");
        all.String(7, "second");
        entries.push_back(all.Entry());
        // 1: a string list of three.
        entries.push_back(tavik::BuildScriptEntry(4, {0, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 0}, std::string("a\0bc\0def", 9)));
        // 2: a row count past the entry's end.
        entries.push_back(RawEntry(3, std::vector<uint8_t>(20, 0)));
        // 3: string rows whose offsets leave the pool or find no end in it.
        std::vector<uint8_t> rows;
        for (uint32_t offset : {0u, 3u, 100u, 0xFFFFFFF0u}) {
            tavik::PutU16(rows, 6);
            tavik::PutU32(rows, offset);
            tavik::PutU32(rows, 0);
        }
        entries.push_back(tavik::BuildScriptEntry(10, rows, std::string("ok\0end", 6)));
        // 4: a negative row count.
        entries.push_back(RawEntry(-1, std::vector<uint8_t>(20, 0)));
        // 5: an item leaf with its optional rows absent.
        TavikLeafWriter button;
        button.Long(2, 9);
        entries.push_back(button.Entry());
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "leaves.mms", tavik::kFirstGenScriptKind, kFile, entries));
        ASSERT_TRUE(tavik::MMScriptLoader::Open(fFolder, "leaves.mms"));
    }
    void TearDown() override {
        tavik::MMScriptLoader::CloseAll();
        TempFolder::TearDown();
    }
    static tavik::ScriptedLeafID Leaf(int32_t entry) { return MakeFirstGenID(kFile, entry); }
};

TEST_F(TavikScriptLeafTest, EveryFormReadsBackAsWritten) {
    const TypedLeaf leaf(Leaf(0), 8);
    ASSERT_EQ(leaf.RowCount(), 10);
    EXPECT_EQ(leaf.Short(0), -7);
    EXPECT_EQ(leaf.FindRowByte(1, 0, 0), 200);
    EXPECT_EQ(leaf.Long(2), -123456789);
    EXPECT_EQ(leaf.Point(3), (tavik::MMShortPoint{-1, 32767}));
    EXPECT_EQ(leaf.Box(4), (tavik::MMShortBox{1, -2, 300, 400}));
    EXPECT_EQ(leaf.String(6), "first");
    EXPECT_EQ(leaf.String(7), "second");
    // The list of tag 5 in row order, other tags between its rows: a leaf
    // keeps this file's number, 0xFFFF is none, 0 is a real entry.
    EXPECT_EQ(leaf.Count(5), 3);
    EXPECT_EQ(leaf.Leaf(5, 0), Leaf(3));
    EXPECT_EQ(leaf.Leaf(5, 1), -1);
    EXPECT_EQ(leaf.Leaf(5, 2), Leaf(0));
    EXPECT_EQ(leaf.Leaf(5, 3), -1);
}

TEST_F(TavikScriptLeafTest, RowSearchesFollowTheirStartAndOccurrence) {
    const TypedLeaf leaf(Leaf(0), 8);
    struct Case {
        int16_t tag;
        int32_t start;
        int32_t n;
        int32_t row;
    } cases[] = {
        {5, 0, 0, 1}, {5, 0, 1, 3}, {5, 0, 2, 5}, {5, 2, 0, 3}, {5, 6, 0, -1}, {5, 0, 3, -1},
        {0, 4, -1, 4},  // occurrence -1: the start row whatever its tag
        {0, 10, -1, -1}, {0, -3, -1, -1}, {9, 0, 0, -1}, {5, 0, -2, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(leaf.FindRow(c.tag, c.start, c.n), c.row) << c.tag << " " << c.start << " " << c.n;
    }
    EXPECT_EQ(leaf.CountRows(5, 2), 2);
    EXPECT_EQ(leaf.CountRows(5, 10), 0);
    EXPECT_EQ(leaf.CountRows(5, 99), 0);
    EXPECT_TRUE(leaf.HasTag(7));
    EXPECT_FALSE(leaf.HasTag(8));
}

TEST_F(TavikScriptLeafTest, MissingRowsAndDamagedEntriesReadAsNeutralValues) {
    // A missing tag: neutral values of every form.
    const TypedLeaf leaf(Leaf(0), 8);
    EXPECT_EQ(leaf.Short(12), 0);
    EXPECT_EQ(leaf.Long(12), 0);
    EXPECT_EQ(leaf.Point(12), (tavik::MMShortPoint{}));
    EXPECT_EQ(leaf.Box(12), (tavik::MMShortBox{}));
    EXPECT_EQ(leaf.String(12), "");
    EXPECT_EQ(leaf.Leaf(12), -1);
    EXPECT_EQ(leaf.OptionalLong(12, -5), -5);

    // Counts past the entry, negative counts, entries and files that do not
    // exist, and no leaf: no rows.
    for (tavik::ScriptedLeafID id : {Leaf(2), Leaf(4), Leaf(77), MakeFirstGenID(3, 0), tavik::kNoLeaf, 0xFFFF}) {
        const TypedLeaf damaged(id, 3);
        EXPECT_EQ(damaged.RowCount(), 0) << id;
        EXPECT_EQ(damaged.CountRows(0, 0), 0) << id;
        EXPECT_EQ(damaged.Long(0), 0) << id;
    }

    // Text offsets: 0 names the first text; outside the pool or without an
    // end inside it, the empty text.
    const TypedLeaf texts(Leaf(3), 7);
    EXPECT_EQ(texts.String(6, 0), "ok");
    EXPECT_EQ(texts.String(6, 1), "");
    EXPECT_EQ(texts.String(6, 2), "");
    EXPECT_EQ(texts.String(6, 3), "");

    // A 4-byte-row entry read with 10-byte rows does not fit: no rows.
    EXPECT_EQ(TypedLeaf(Leaf(1), 1).RowCount(), 0);
}

TEST_F(TavikScriptLeafTest, StringListsAndItemLeafDefaults) {
    const tavik::StringListLeaf list(Leaf(1));
    EXPECT_EQ(list.StringAt(0), "a");
    EXPECT_EQ(list.StringAt(1), "bc");
    EXPECT_EQ(list.StringAt(2), "def");
    EXPECT_EQ(list.StringAt(3), "");
    EXPECT_EQ(list.StringAt(-1), "");

    const tavik::AnimatedButtonLeaf animated(Leaf(5));
    EXPECT_EQ(animated.EventCode(), 9);
    EXPECT_EQ(animated.Cue(), -1);
    EXPECT_EQ(animated.Script(), -1);
    const tavik::ShiftHotSpotLeaf hotSpot(Leaf(5));
    EXPECT_EQ(hotSpot.Sound(0), -1);
    EXPECT_EQ(hotSpot.CursorID(), 800);
    const tavik::PopUpLeaf popUp(Leaf(5));
    EXPECT_EQ(popUp.Picture(), -1);
    EXPECT_EQ(popUp.Sound(3), -1);
}

TEST(TavikLeafWriterTest, ValuesOutsideTheirFormsAreRefusedAndLeaveTheLeafAsItWas) {
    TavikLeafWriter leaf;
    EXPECT_FALSE(leaf.Short(0, 32768));
    EXPECT_FALSE(leaf.Short(-1, 0));
    EXPECT_FALSE(leaf.Short(32768, 0));
    EXPECT_FALSE(leaf.Byte(0, 256));
    EXPECT_FALSE(leaf.Long(0, int64_t{1} << 32));
    EXPECT_FALSE(leaf.Point(0, 0, -32769));
    EXPECT_FALSE(leaf.Box(0, 0, 0, 0, 40000));
    EXPECT_FALSE(leaf.Leaf(0, 16384));
    EXPECT_FALSE(leaf.Leaf(0, -2));
    EXPECT_FALSE(leaf.String(0, std::string("a\0b", 3)));
    EXPECT_EQ(leaf.RowCount(), 0);
    EXPECT_TRUE(leaf.Long(0, 0xFFFFFFFFu));
    EXPECT_EQ(leaf.RowCount(), 1);
    EXPECT_EQ(leaf.Entry().size(), 4u + 10u);
}

} // namespace
