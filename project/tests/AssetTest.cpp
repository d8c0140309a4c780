/*
 * Checks how a pane's assets are created, placed, rotated, stored, read back, built from table
 * rows, restacked, refitted and dumped. A small test kind that adds one int32 is registered for
 * both clip art and text, so direct creation, binary records and table rows lead to the same class
 * and can be compared through that one value. The fixture fills a class table and registers the
 * makers before each test, then clears the factory's static registrations afterwards. Fields,
 * Make, Record and ReadBack form the usual path: describe an asset, create it, turn it into bytes
 * and parse those bytes again. The middle list tests extend the fixture with three assets in the
 * pane, each with a visual that shows which depth it was given.
 */
#include "project/Asset.h"

#include "engine/MMScriptFile.h"
#include "engine/MMSurface.h"
#include "engine/UUChunkStream.h"
#include "foundation/UUMemory.h"
#include "project/AssetProcessor.h"
#include "project/ProjectPane.h"
#include "project/RequiredResourceManager.h"
#include "project/tests/PaintedAsset.h"
#include "project/tests/ScriptTableFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using scripttable::Rows;

constexpr uint32_t kRotatable = AssetFlags::kRotatable;

// --- A test kind: the common fields and one int32 of its own ---------------------------

class TestAsset : public Asset {
public:
    TestAsset(ProjectPane& pane, int32_t kind, const AssetFields& fields, int32_t extra)
        : Asset(pane, kind, fields), fExtra(extra) {}
    // The common fields must go first, because the reader has already consumed them when fRead
    // takes the extra int32. A failed base write stops here, so the extra value is not written
    // behind an incomplete record.
    bool WriteBinary(UUWriter& stream) const override {
        return Asset::WriteBinary(stream) && stream.WriteLongs(&fExtra, 1);
    }
    // Nothing is painted. The mapped box and the extra rotation are recorded, so a test can see
    // what the drawer passed in.
    void Draw(MMSurface&, const UUBox& box, int32_t extraRotation) const override {
        fDrawn.push_back({box, extraRotation});
    }
    // The base leaves its last line without a separator, so a kind that adds a line has to begin
    // with the comma and line break itself.
    bool WriteTextDump(UUWriter& stream, const char* prefix) const override {
        return Asset::WriteTextDump(stream, prefix) && WriteDumpLine(stream, ",\r\n    { extra(%d) }", fExtra);
    }

    int32_t fExtra;
    // Mutable because Draw is const but still has to log its calls.
    mutable std::vector<std::pair<UUBox, int32_t>> fDrawn;
};

// Builds the three makers the factory needs for one kind: from a stream, from table rows and from
// construction info. The lambdas capture kind by value because they are stored in the factory and
// outlive this call.
AssetKindMakers TestMakers(int32_t kind) {
    AssetKindMakers makers;
    makers.fRead = [kind](ProjectPane& pane, const AssetFields& fields, UURandomAccessStream& stream) {
        int32_t extra = 0;
        // An empty pointer is how a maker reports a short record. Without this check, a record cut
        // inside its last four bytes would still give an asset, with extra left at 0.
        if (!stream.ReadLongs(&extra, 1)) return std::unique_ptr<Asset>();
        return std::unique_ptr<Asset>(new TestAsset(pane, kind, fields, extra));
    };
    makers.fFromRows = [kind](ProjectPane& pane, const AssetFields& fields, const AssetRows& rows) {
        // Row(7) counts from the asset's own first row, so it is the eighth row, directly behind
        // the seven that CommonRows writes.
        return std::unique_ptr<Asset>(new TestAsset(pane, kind, fields, rows.fTable.LongAt(rows.Row(7), 2)));
    };
    makers.fCreate = [kind](ProjectPane& pane, const AssetFields& fields, const AssetConstructionInfo& info) {
        return std::unique_ptr<Asset>(new TestAsset(pane, kind, fields, info.fValue));
    };
    return makers;
}

using FakeClasses = paintedtest::Classes;
using paintedtest::CountingVisual;

// Class keys of the fixture: 10 clip art (own box), 11 clip art on the
// pane's inner box, 12 on the pane's box, 13 mode 9, 20 text, 30 photo
// (kind 3, not registered), 60 bitmap.
class AssetTest : public scripttable::ScriptTableTest {
protected:
    void SetUp() override {
        ScriptTableTest::SetUp();
        // Each entry reads as key, then kind, location mode and pack number. Key 99 is left out on
        // purpose: the tests use it as the class that does not exist.
        fClasses.fClasses = {{10, {kAssetKindClipArt, 0, 7}},   {11, {kAssetKindClipArt, 1, 7}},
                             {12, {kAssetKindClipArt, 2, 7}},   {13, {kAssetKindClipArt, 9, 7}},
                             {20, {kAssetKindText, 0, 8}},      {30, {kAssetKindCookie, 0, 9}},
                             {60, {kAssetKindBitmap, 0, 7}}};
        // Only clip art and text get makers. Tests that need a valid but unregistered kind rely on
        // kind 3 staying that way.
        ASSERT_TRUE(AssetFactory::Register(kAssetKindClipArt, TestMakers(kAssetKindClipArt)));
        ASSERT_TRUE(AssetFactory::Register(kAssetKindText, TestMakers(kAssetKindText)));
    }
    void TearDown() override {
        // The registrations are static and would otherwise leak into the next test. The loop
        // covers the whole range of kinds, so a test may register or unregister kinds without
        // tidying up.
        for (int32_t kind = 0; kind < kAssetKindCount; ++kind) AssetFactory::Unregister(kind);
        ScriptTableTest::TearDown();
    }

    static AssetFields Fields(int32_t assetClass, uint32_t flags, const UUBox& box, int32_t rotation = 0,
                              bool horiz = false, bool vert = false, int32_t layer = 0) {
        AssetFields f;
        f.fAssetClass = assetClass;
        f.fFlags = AssetFlags(flags);
        f.fLocation = box;
        f.fRotation = rotation;
        f.fHorizFlip = horiz;
        f.fVertFlip = vert;
        f.fLayer = layer;
        return f;
    }
    // The kind is passed separately from the class in fields and is not derived from it here.
    // Callers using a class of another kind must name that kind too, as with class 20 and
    // kAssetKindText.
    std::unique_ptr<Asset> Make(const AssetFields& fields, int32_t kind = kAssetKindClipArt, int32_t extra = 0) {
        return AssetFactory::Create(kind, fPane, fields, AssetConstructionInfo{2, extra});
    }
    // Writes the asset to memory and returns a copy of the bytes, since the buffer dies with this
    // call. A failed write marks the test as failed but does not stop it.
    static Bytes Record(const Asset& asset) {
        FSGrowableMemory memory(64, 0);
        EXPECT_TRUE(asset.WriteAsset(memory));
        return Bytes(memory.Data(), memory.Data() + memory.Size());
    }
    // Reads one record from bytes; *left receives the bytes behind the
    // stream's position and *good its state.
    std::unique_ptr<Asset> ReadBack(const Bytes& bytes, int32_t* left = nullptr, bool* good = nullptr) {
        Bytes copy = bytes;
        UUMemory memory(copy.data(), static_cast<int32_t>(copy.size()));
        std::unique_ptr<Asset> asset = Asset::ReadAsset(fPane, memory);
        // Zero means the reader stopped exactly at the end of the bytes, neither short of the
        // record nor past it.
        if (left != nullptr) *left = static_cast<int32_t>(copy.size()) - memory.Tell();
        if (good != nullptr) *good = memory.IsGood();
        return asset;
    }

    // Declared before fPane, which keeps a pointer to it, so the class table is constructed first
    // and destroyed last. SetUp fills it after the pane exists, and the pane sees the entries
    // through that pointer.
    FakeClasses fClasses;
    ProjectPane fPane{UUBox(100, 200, 500, 600), UUBox(110, 210, 490, 590), &fClasses};
};

// --- Factory ---------------------------------------------------------------------------

TEST_F(AssetTest, OnlyRegisteredKindsMakeAssets) {
    for (const int32_t kind : {-1, kAssetKindBitmap, kAssetKindNone, 8})
        EXPECT_FALSE(AssetFactory::Register(kind, TestMakers(kind))) << kind;
    EXPECT_EQ(AssetFactory::Find(kAssetKindCookie), nullptr);
    EXPECT_EQ(Make(Fields(30, 0, UUBox(0, 0, 1, 1)), kAssetKindCookie), nullptr) << "never guessed as another kind";
    // Taking the maker away makes creation fail at once and registering it again restores it, so
    // the lookup happens on each Create call.
    AssetFactory::Unregister(kAssetKindClipArt);
    EXPECT_EQ(Make(Fields(10, 0, UUBox(0, 0, 1, 1))), nullptr);
    ASSERT_TRUE(AssetFactory::Register(kAssetKindClipArt, TestMakers(kAssetKindClipArt)));
    const auto asset = Make(Fields(10, 0, UUBox(0, 0, 1, 1)), kAssetKindClipArt, 42);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(static_cast<TestAsset&>(*asset).fExtra, 42);
    EXPECT_EQ(asset->Depth(), 1);
    EXPECT_EQ(asset->Visual(), nullptr);
}

// --- Rotation ---------------------------------------------------------------------------

TEST_F(AssetTest, ConstructedRotationSurvivesOnlyOnRotatableQuarterTurns) {
    // Angles are brought into 0 to 359 first: -90 becomes 270 and 450 becomes 90. What is not a
    // quarter turn, such as 45, falls back to 0, and so does any angle on an asset without the
    // rotatable flag, even when the other selectable flags are set.
    const struct {
        int32_t given;
        uint32_t flags;
        int32_t kept;
    } cases[] = {{45, kRotatable, 0}, {270, 0, 0},           {180, kRotatable, 180},
                 {-90, kRotatable, 270}, {450, kRotatable, 90}, {90, AssetFlags::kSelectableMask & ~kRotatable, 0}};
    for (const auto& c : cases) {
        const auto asset = Make(Fields(10, c.flags, UUBox(0, 0, 10, 10), c.given));
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->Rotation(), c.kept) << c.given << " flags " << c.flags;
    }
    // A text asset is always upright and unflipped.
    const auto text = Make(Fields(20, kRotatable | AssetFlags::kFlippable, UUBox(0, 0, 10, 10), 90, true, true),
                           kAssetKindText);
    EXPECT_EQ(text->Rotation(), 0);
    EXPECT_FALSE(text->HorizFlip());
    EXPECT_FALSE(text->VertFlip());
}

TEST_F(AssetTest, SetRotationNormalisesAndTurnsTheBoxBetweenUprightAndSideways) {
    const auto asset = Make(Fields(10, kRotatable, UUBox(0, 0, 200, 100)));
    CountingVisual visual;
    asset->SetVisual(&visual);

    // Going from upright to sideways swaps width and height about the centre: 200 x 100 about
    // (100, 50) becomes 100 x 200, so left is 100 - 50 = 50 and top is 50 - 100 = -50. The visual
    // is invalidated once because the box changed.
    asset->SetRotation(90);
    EXPECT_EQ(asset->Rotation(), 90);
    EXPECT_EQ(asset->OwnLocation(), UUBox(50, -50, 150, 150)) << "100 x 200 about the centre (100, 50)";
    EXPECT_EQ(visual.fInvalidations, 1);

    asset->SetRotation(-90); // 270: still sideways, the box stays
    EXPECT_EQ(asset->Rotation(), 270);
    EXPECT_EQ(asset->OwnLocation(), UUBox(50, -50, 150, 150));
    EXPECT_EQ(visual.fInvalidations, 1);

    asset->SetRotation(450); // 90
    EXPECT_EQ(asset->Rotation(), 90);
    asset->SetRotation(90); // unchanged: nothing happens
    EXPECT_EQ(visual.fInvalidations, 1);

    // Sideways to upright swaps the sides back about the same centre, so the original box returns
    // exactly and the turns leave no drift.
    asset->SetRotation(180);
    EXPECT_EQ(asset->OwnLocation(), UUBox(0, 0, 200, 100));
    EXPECT_EQ(visual.fInvalidations, 2);

    // Odd sizes halve toward zero: 3 x 2 at (0, 0) has centre (1, 1).
    const auto odd = Make(Fields(10, kRotatable, UUBox(0, 0, 3, 2)));
    // The turned box is 2 x 3, so its left is 1 - 2/2 = 0 and its top is 1 - 3/2 = 0 in integer
    // division. Rounding the half up instead would put the top at -1.
    odd->SetRotation(270);
    EXPECT_EQ(odd->OwnLocation(), UUBox(0, 0, 2, 3));

    // Each toggle returns the new state, hence true and then false for the same flip.
    EXPECT_TRUE(asset->ToggleHorizFlip());
    EXPECT_FALSE(asset->ToggleHorizFlip());
    EXPECT_TRUE(asset->ToggleVertFlip());
}

// --- Location ---------------------------------------------------------------------------

TEST_F(AssetTest, LocationFollowsTheClassMode) {
    // A box unlike either pane box, so each result shows which source was used.
    const UUBox own(1, 2, 3, 4);
    EXPECT_EQ(Make(Fields(10, 0, own))->Location(), own);
    EXPECT_EQ(Make(Fields(11, 0, own))->Location(), fPane.InnerBox());
    EXPECT_EQ(Make(Fields(12, 0, own))->Location(), fPane.Box());
    EXPECT_EQ(Make(Fields(13, 0, own))->Location(), fPane.Box()) << "any other mode";
    EXPECT_EQ(Make(Fields(99, 0, own))->Location(), own) << "no class: own box";
}

// --- The record ------------------------------------------------------------------------

TEST_F(AssetTest, RecordRoundTripsFieldByField) {
    // The values are picked to expose mistakes in width, sign and byte order: the location touches
    // both 16-bit limits, the layer is negative, 270 needs two bytes, and the extra value has four
    // different bytes.
    const auto asset =
        Make(Fields(10, kRotatable | AssetFlags::kMovable, UUBox(-5, -32768, 32767, 40), 270, true, false, -3),
             kAssetKindClipArt, 0x01020304);
    const Bytes bytes = Record(*asset);
    // Numbers are little-endian. The header takes 16 bytes, class, flags and layer 12, the four
    // location words 8, the rotation 4, the two flips 1 each and the kind's own int32 4, which
    // adds up to the stated 46. Stored records depend on this layout, so a change here means old
    // data reads differently.
    const Bytes expected = {
        5, 0, 0, 0, 46, 0, 0, 0, 16, 0, 0, 0,   // chunk id, total length, header length
        0, 0, 0, 0,                             // kind
        10, 0, 0, 0, 10, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF, // class, flags, layer
        0xFB, 0xFF, 0x00, 0x80, 0xFF, 0x7F, 40, 0,       // location words
        0x0E, 0x01, 0, 0, 1, 0,                 // rotation, flips
        4, 3, 2, 1};                            // the kind's own field
    EXPECT_EQ(bytes, expected);

    int32_t left = -1;
    const auto back = ReadBack(bytes, &left);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(back->Kind(), kAssetKindClipArt);
    EXPECT_EQ(back->AssetClass(), 10);
    // Compared with the asset rather than a literal, so bits that creation might adjust are still
    // expected to survive storage unchanged.
    EXPECT_EQ(back->Flags(), asset->Flags());
    EXPECT_EQ(back->Layer(), -3);
    EXPECT_EQ(back->OwnLocation(), UUBox(-5, -32768, 32767, 40));
    EXPECT_EQ(back->Rotation(), 270);
    EXPECT_TRUE(back->HorizFlip());
    EXPECT_FALSE(back->VertFlip());
    EXPECT_EQ(static_cast<TestAsset&>(*back).fExtra, 0x01020304);

    // Coordinates beyond the record's 16 bits are clamped, not wrapped.
    const auto wide = Make(Fields(10, 0, UUBox(-40000, 0, 40000, 70000)));
    EXPECT_EQ(ReadBack(Record(*wide))->OwnLocation(), UUBox(-32768, 0, 32767, 32767));
}

TEST_F(AssetTest, ATextRecordComesBackUprightAndUnflipped) {
    // Stored by hand with rotation 90 and both flips.
    Bytes bytes = Record(*Make(Fields(20, kRotatable, UUBox(0, 0, 10, 10)), kAssetKindText));
    // Byte 36 is the low byte of the rotation and bytes 40 and 41 are the flips, behind 16 header
    // bytes and 20 bytes of class, flags, layer and location. These offsets must follow any change
    // to the record.
    bytes[36] = 90;
    bytes[40] = 1;
    bytes[41] = 1;
    const auto back = ReadBack(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Kind(), kAssetKindText);
    EXPECT_EQ(back->Rotation(), 0);
    EXPECT_FALSE(back->HorizFlip());
    EXPECT_FALSE(back->VertFlip());
}

TEST_F(AssetTest, RecordsThatMakeNoAssetAreSkippedWhole) {
    const Bytes good = Record(*Make(Fields(10, 0, UUBox(0, 0, 10, 10))));
    // kind field absent (header length 12), kinds 6, 7, 9 and the
    // unregistered 3, and a chunk of another id: each gives no asset and the
    // stream stands behind the chunk, still good.
    std::vector<Bytes> cases;
    Bytes noKind = {5, 0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0};
    // Drops the four kind bytes at offset 12, so the fields follow a 12-byte header directly. The
    // total length then has to be set again, from 46 to 42, or the chunk would claim bytes of its
    // successor.
    noKind.insert(noKind.end(), good.begin() + 16, good.end());
    noKind[4] = static_cast<uint8_t>(noKind.size());
    cases.push_back(noKind);
    for (const uint8_t kind : {6, 7, 9, 3}) {
        Bytes other = good;
        other[12] = kind;
        cases.push_back(other);
    }
    Bytes otherId = good;
    otherId[0] = 6;
    cases.push_back(otherId);
    for (size_t i = 0; i < cases.size(); ++i) {
        Bytes stream = cases[i];
        // A good record follows each rejected one. The second read can only succeed if the first
        // moved on by exactly the rejected chunk's length, whatever was inside it.
        stream.insert(stream.end(), good.begin(), good.end());
        Bytes copy = stream;
        UUMemory memory(copy.data(), static_cast<int32_t>(copy.size()));
        EXPECT_EQ(Asset::ReadAsset(fPane, memory), nullptr) << "case " << i;
        EXPECT_TRUE(memory.IsGood()) << "case " << i;
        EXPECT_NE(Asset::ReadAsset(fPane, memory), nullptr) << "the reader goes on after case " << i;
    }
}

TEST_F(AssetTest, ADamagedRecordNeverMakesAnAssetNorReadsPastItsChunk) {
    const Bytes whole = Record(*Make(Fields(10, kRotatable, UUBox(1, 2, 3, 4), 90), kAssetKindClipArt, 7));
    // Covers each cut from an empty stream to one byte short, through the header, the common
    // fields and the kind's own value. Unlike a skipped chunk, a truncated one must leave the
    // stream in a failed state.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        bool good = true;
        EXPECT_EQ(ReadBack(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), nullptr, &good),
                  nullptr)
            << "cut at " << cut;
        EXPECT_FALSE(good) << "cut at " << cut;
    }
    // A chunk whose stated length ends inside the fields while the stream
    // goes on: the fields behind the chunk are not taken.
    for (const uint8_t length : {16, 30, 41, 45}) {
        Bytes shortened = whole;
        shortened[4] = length;
        bool good = true;
        EXPECT_EQ(ReadBack(shortened, nullptr, &good), nullptr) << "length " << int{length};
        EXPECT_FALSE(good);
    }
}

// --- Ready-made rows ---------------------------------------------------------------------

Rows& CommonRows(Rows& rows, int32_t assetClass, UUBox box, int32_t layer, uint32_t flags, int16_t rotation,
                 bool horiz, bool vert) {
    // Appends the seven rows shared by the kinds, in the order the walk expects, and returns rows
    // so that callers can chain the kind's own rows. The casts keep the bit pattern of negative
    // numbers: -10 is stored as 0xFFF6 and reads back as -10. The vertical flip is stored as 2,
    // not 1, so the reader has to accept a nonzero value other than 1 as true.
    return rows.Long(1, assetClass)
        .Row(2, {static_cast<uint16_t>(box.fLeft), static_cast<uint16_t>(box.fTop), static_cast<uint16_t>(box.fRight),
                 static_cast<uint16_t>(box.fBottom)})
        .Long(3, layer)
        .Long(4, static_cast<int32_t>(flags))
        .Row(5, {static_cast<uint16_t>(rotation)})
        .Row(6, {horiz ? uint16_t{1} : uint16_t{0}})
        .Row(7, {vert ? uint16_t{2} : uint16_t{0}});
}

TEST_F(AssetTest, BuildAssetsFromRowsWalksEachKindsRows) {
    Rows rows(10);
    CommonRows(rows, 10, UUBox(-10, 20, 30, 40), 5, kRotatable, -90, true, true).Long(8, 77); // rows 0-7
    CommonRows(rows, 60, UUBox(0, 0, 1, 1), 0, 0, 0, false, false);                          // 8-14: bitmap
    CommonRows(rows, 30, UUBox(0, 0, 1, 1), 0, 0, 0, false, false).Long(8, 1);                // 15-22: photo, unregistered
    CommonRows(rows, 20, UUBox(1, 2, 3, 4), 0, kRotatable, 90, true, false).Long(8, 5).Long(9, 1).Long(10, 3); // 23-32
    CommonRows(rows, 20, UUBox(1, 2, 3, 4), 0, 0, 0, false, false).Long(8, 0).Long(9, 1).Long(10, 3); // text 0
    CommonRows(rows, 20, UUBox(1, 2, 3, 4), 0, 0, 0, false, false).Long(8, 5).Long(9, 0).Long(10, 3); // no style
    CommonRows(rows, 99, UUBox(0, 0, 1, 1), 0, 0, 0, false, false).Long(8, 1);                // 53: unknown class
    CommonRows(rows, 10, UUBox(0, 0, 1, 1), 0, 0, 0, false, false).Long(8, 1);
    Rows cut(10);
    CommonRows(cut, 10, UUBox(0, 0, 1, 1), 0, 0, 0, false, false); // 7 of the 8 rows
    // The order given here fixes the numbers used below: TableID(0) is the full table and
    // TableID(1) the cut one.
    OpenTables({rows.Done(), cut.Done()});
    const MMScriptTable table(TableID(0));
    // 8 + 7 + 8 + 10 + 10 + 10 + 8 + 8 rows. The cursor values below are running sums of these, so
    // adding or resizing an asset shifts the ones behind it.
    ASSERT_EQ(table.RowCount(), 69);

    int32_t cursor = 0;
    // An empty std::function throws when called, so these walks also show that no text is looked
    // up on the way.
    const std::function<const char*(int32_t)> texts;
    // Each call handles one asset and leaves the cursor on the next one's first row. A null result
    // alone does not mean the end: the caller has to compare the cursor with the row count.
    auto clipArt = Asset::BuildAssetsFromRows(fPane, table, &cursor, fClasses, texts);
    ASSERT_NE(clipArt, nullptr);
    EXPECT_EQ(cursor, 8);
    EXPECT_EQ(clipArt->AssetClass(), 10);
    EXPECT_EQ(clipArt->OwnLocation(), UUBox(-10, 20, 30, 40));
    EXPECT_EQ(clipArt->Layer(), 5);
    EXPECT_EQ(clipArt->Rotation(), 270) << "int16 -90, sign-extended";
    EXPECT_TRUE(clipArt->HorizFlip());
    EXPECT_TRUE(clipArt->VertFlip());
    EXPECT_EQ(static_cast<TestAsset&>(*clipArt).fExtra, 77);

    EXPECT_EQ(Asset::BuildAssetsFromRows(fPane, table, &cursor, fClasses, texts), nullptr);
    EXPECT_EQ(cursor, 15) << "a bitmap takes 7 rows";
    EXPECT_EQ(Asset::BuildAssetsFromRows(fPane, table, &cursor, fClasses, texts), nullptr);
    EXPECT_EQ(cursor, 23) << "an unregistered kind still takes its rows";
    auto text = Asset::BuildAssetsFromRows(fPane, table, &cursor, fClasses, texts);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(cursor, 33) << "a text takes 10 rows";
    // The row holds 90 and a horizontal flip on a rotatable asset, yet a text drops both, just as
    // it does when created directly or read from a record.
    EXPECT_EQ(text->Rotation(), 0);
    EXPECT_FALSE(text->HorizFlip());
    EXPECT_EQ(Asset::BuildAssetsFromRows(fPane, table, &cursor, fClasses, texts), nullptr);
    EXPECT_EQ(cursor, 43) << "text number 0: no asset, still 10 rows";
    EXPECT_EQ(Asset::BuildAssetsFromRows(fPane, table, &cursor, fClasses, texts), nullptr);
    EXPECT_EQ(cursor, 53) << "no style table: no asset, still 10 rows";
    EXPECT_EQ(Asset::BuildAssetsFromRows(fPane, table, &cursor, fClasses, texts), nullptr);
    // The class decides the kind and the kind decides the number of rows, so with an unknown class
    // the next start cannot be found. The cursor goes to the end, although a valid asset still
    // waits at row 61.
    EXPECT_EQ(cursor, 69) << "an unknown class stops the walk";
    EXPECT_EQ(Asset::BuildAssetsFromRows(fPane, table, &cursor, fClasses, texts), nullptr);
    EXPECT_EQ(cursor, 69);

    // A design cut inside an asset's rows gives no asset and ends the walk;
    // a cursor outside the table too.
    for (int32_t start : {68, -1, 1000}) {
        // Row 68 is the last row of the last asset, so a walk starting there has one row left. The
        // cursor is set to 69 in each case, also from -1 and 1000, so a loop over the table ends.
        cursor = start;
        EXPECT_EQ(Asset::BuildAssetsFromRows(fPane, table, &cursor, fClasses, texts), nullptr) << start;
        EXPECT_EQ(cursor, 69) << start;
    }
    const MMScriptTable cutTable(TableID(1));
    cursor = 0;
    EXPECT_EQ(Asset::BuildAssetsFromRows(fPane, cutTable, &cursor, fClasses, texts), nullptr);
    EXPECT_EQ(cursor, 7);
    // 53 + 8 = 61. Started here, the same rows do give an asset, so it was only the unknown class
    // in front that hid them.
    cursor = 61; // the last asset's full 8 rows
    EXPECT_NE(Asset::BuildAssetsFromRows(fPane, table, &cursor, fClasses, texts), nullptr);
}

// --- Middle list ----------------------------------------------------------------------------

class MiddleListTest : public AssetTest {
protected:
    void SetUp() override {
        AssetTest::SetUp();
        for (int i = 0; i < 3; ++i) {
            // The pane takes ownership and the test keeps plain pointers. Being added replaces the
            // initial depth of 1: the three get 1500, 1508 and 1516, in steps of 8.
            fAssets[i] = fPane.AddAsset(Make(Fields(10, 0, UUBox(0, 0, 1, 1))));
            fAssets[i]->SetVisual(&fVisuals[i]);
        }
    }
    // Lists the assets from back to front, as the pane holds them, so position and depth can be
    // checked separately.
    std::vector<Asset*> Order() {
        std::vector<Asset*> order;
        for (auto it = fPane.MiddleList().Begin(); it != fPane.MiddleList().End(); ++it) order.push_back(it.Value()->Get());
        return order;
    }
    Asset* fAssets[3] = {};
    CountingVisual fVisuals[3];
};

TEST_F(MiddleListTest, ForwardAndBackwardSwapPlacesAndDepths) {
    Asset* a = fAssets[0];
    Asset* b = fAssets[1];
    Asset* c = fAssets[2];
    EXPECT_EQ(a->Depth(), 1500);
    // Neighbours exchange their depths as well as their places: a takes 1508 and b takes 1500. No
    // new numbers are made, so any number of such moves stays within the range, and both visuals
    // are told their new layer.
    a->MoveForward();
    EXPECT_EQ(Order(), (std::vector<Asset*>{b, a, c}));
    EXPECT_EQ(a->Depth(), 1508);
    EXPECT_EQ(b->Depth(), 1500);
    EXPECT_EQ(fVisuals[0].fLayer, 1508);
    EXPECT_EQ(fVisuals[1].fLayer, 1500);
    c->MoveForward(); // already last
    b->MoveBackward(); // already first
    EXPECT_EQ(Order(), (std::vector<Asset*>{b, a, c}));
    // c held 1516 and a held 1508, and they trade.
    c->MoveBackward();
    EXPECT_EQ(Order(), (std::vector<Asset*>{b, c, a}));
    EXPECT_EQ(c->Depth(), 1508);
    EXPECT_EQ(a->Depth(), 1516);
}

TEST_F(MiddleListTest, FrontAndBackTakeTheNeighboursDepthAndRenumberAtTheLimits) {
    Asset* a = fAssets[0];
    Asset* b = fAssets[1];
    Asset* c = fAssets[2];
    c->MoveToFront(); // the last: out and back with its former neighbour's depth + 1
    EXPECT_EQ(Order(), (std::vector<Asset*>{a, b, c}));
    EXPECT_EQ(c->Depth(), 1509);
    a->MoveToBack(); // already first: nothing
    EXPECT_EQ(a->Depth(), 1500);
    // The asset in front so far had 1500, so c goes in at 1500 - 1 = 1499. The others keep their
    // depths, which makes this cheap but uses up the range one step at a time.
    c->MoveToBack();
    EXPECT_EQ(Order(), (std::vector<Asset*>{c, a, b}));
    EXPECT_EQ(c->Depth(), 1499);
    EXPECT_EQ(fVisuals[2].fLayer, 1499);
    c->MoveToFront();
    EXPECT_EQ(Order(), (std::vector<Asset*>{a, b, c}));
    EXPECT_EQ(c->Depth(), 1509);

    // Reaching 2000 renumbers the list around the pane's first depth.
    c->SetDepth(1999);
    // c is last at 1999, so a would get 2000. That is the limit, and the three are spread out
    // again in steps of 8 with the middle one at 1500.
    a->MoveToFront();
    EXPECT_EQ(Order(), (std::vector<Asset*>{b, c, a}));
    EXPECT_EQ(b->Depth(), 1492);
    EXPECT_EQ(c->Depth(), 1500);
    EXPECT_EQ(a->Depth(), 1508);
    // Reaching 100 or less renumbers too.
    b->SetDepth(101);
    // b is first at 101, so a would get 101 - 1 = 100, which already counts as too low. The new
    // order is then numbered from 1492 again.
    a->MoveToBack();
    EXPECT_EQ(Order(), (std::vector<Asset*>{a, b, c}));
    EXPECT_EQ(a->Depth(), 1492);

    // An asset that is not in the list, or a list of one, changes nothing.
    const auto outsider = Make(Fields(10, 0, UUBox(0, 0, 1, 1)));
    outsider->MoveToFront();
    outsider->MoveForward();
    EXPECT_EQ(Order(), (std::vector<Asset*>{a, b, c}));
    EXPECT_EQ(outsider->Depth(), 1);
}

// --- Visitors, dump, packs ------------------------------------------------------------------

TEST_F(AssetTest, DrawerMapsAndRejiggerRefitsByFlags) {
    auto asset = Make(Fields(10, 0, UUBox(100, 200, 300, 300)));
    // Halves the coordinates and adds a quarter turn, so both the box and the rotation handed to
    // Draw differ from the asset's own.
    const BoxMapping mapping(UUBox(0, 0, 1000, 1000), UUBox(0, 0, 500, 500), 90);
    MMPalette256 palette{};
    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, UUBox(0, 0, 8, 8), palette);
    ASSERT_TRUE(surface.IsSet());
    AssetDrawer drawer(*surface, mapping);
    EXPECT_TRUE(drawer.Visit(*asset));
    const auto& drawn = static_cast<TestAsset&>(*asset).fDrawn;
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].first, mapping.MapBox(UUBox(100, 200, 300, 300)));
    EXPECT_EQ(drawn[0].second, 90);

    // Old pane (0,0)-(1000,1000) at scale 1000, new (0,0)-(500,500) at 500.
    AssetRejigger rejigger(UUBox(0, 0, 1000, 1000), 1000, UUBox(0, 0, 500, 500), 500);
    // Without the resizable flag only the scale sets the size: 201 x 100 at 500/1000 gives 101 x
    // 50. The centre (200, 150) maps to (100, 75), so left is 100 - 50 = 50 and right is 151.
    auto fixed = Make(Fields(10, 0, UUBox(100, 100, 301, 200)));
    EXPECT_TRUE(rejigger.Visit(*fixed));
    EXPECT_EQ(fixed->OwnLocation(), UUBox(50, 50, 151, 100)) << "halved (201 -> 101 rounded) about the mapped centre";
    // With the flag set the edges themselves are mapped, here each one halved.
    auto resizable = Make(Fields(10, AssetFlags::kResizable, UUBox(100, 100, 300, 200)));
    rejigger.Visit(*resizable);
    EXPECT_EQ(resizable->OwnLocation(), UUBox(50, 50, 150, 100));
    AssetRejigger stretch(UUBox(0, 0, 100, 100), 1, UUBox(0, 0, 200, 100), 1);
    // The doubled width would give 200 x 100. Keeping the aspect brings that back to a 100 x 100
    // square about the centre (100, 50), hence left 50 and right 150.
    auto keeps = Make(Fields(10, AssetFlags::kKeepsAspect | AssetFlags::kResizable, UUBox(0, 0, 100, 100)));
    stretch.Visit(*keeps);
    EXPECT_EQ(keeps->OwnLocation(), UUBox(50, 0, 150, 100)) << "back to the old proportions";
    // An old scale of 0 allows no ratio, so the size stays as it is instead of being divided by
    // zero.
    AssetRejigger zeroScale(UUBox(0, 0, 100, 100), 0, UUBox(0, 0, 100, 100), 5);
    auto unscaled = Make(Fields(10, 0, UUBox(10, 10, 20, 20)));
    zeroScale.Visit(*unscaled);
    EXPECT_EQ(unscaled->OwnLocation(), UUBox(10, 10, 20, 20));
    // An asset that fills the pane keeps drawing in the pane's box; its own
    // box is refitted from its design once, not from the pane's box again.
    AssetRejigger toPane(UUBox(0, 0, 400, 400), 1, fPane.Box(), 1);
    auto filling = Make(Fields(12, AssetFlags::kResizable, UUBox(0, 0, 400, 400)));
    toPane.Visit(*filling);
    EXPECT_EQ(filling->OwnLocation(), fPane.Box());
    EXPECT_EQ(filling->Location(), fPane.Box());
}

TEST_F(AssetTest, TextDumpLinesAreRelativeToThePane) {
    const auto asset = Make(Fields(10, kRotatable, UUBox(110, 220, 130, 240), 180, false, true, 2),
                            kAssetKindClipArt, 9);
    FSGrowableMemory memory(64, 0);
    ASSERT_TRUE(asset->WriteTextDump(memory, "x"));
    const std::string dump(reinterpret_cast<const char*>(memory.Data()), static_cast<size_t>(memory.Size()));
    // The pane's box starts at (100, 200), so 110, 220, 130, 240 is written as 10, 20, 30, 40. The
    // prefix does not show up in these lines, and the last one has no line break because whoever
    // continues the dump adds the separator.
    EXPECT_EQ(dump,
              "    { assetClass(10) },\r\n"
              "    { location(UUBox(10,20,30,40)) },\r\n"
              "    { layer(2) },\r\n"
              "    { flags(8) },\r\n"
              "    { rotation(180) },\r\n"
              "    { horizFlip(false) },\r\n"
              "    { vertFlip(true) },\r\n"
              "    { extra(9) }");
    FSGrowableMemory declarations(16, 0);
    EXPECT_TRUE(asset->WriteStyleDeclarations(declarations, "x"));
    EXPECT_EQ(declarations.Size(), 0);

    RequiredResourceManager packs(nullptr);
    // Packs come from the class, not the asset: classes 10 and 11 both name pack 7, which is
    // listed once, class 20 adds 8, and the unknown class 99 adds nothing.
    asset->AddRequiredPacks(packs);
    Make(Fields(20, 0, UUBox(0, 0, 1, 1)), kAssetKindText)->AddRequiredPacks(packs);
    Make(Fields(11, 0, UUBox(0, 0, 1, 1)))->AddRequiredPacks(packs);
    Make(Fields(99, 0, UUBox(0, 0, 1, 1)))->AddRequiredPacks(packs);
    std::vector<int32_t> numbers;
    for (auto it = packs.Packs().Begin(); it != packs.Packs().End(); ++it) numbers.push_back(it.Value()->fPack);
    EXPECT_EQ(numbers, (std::vector<int32_t>{7, 8}));
}

} // namespace
