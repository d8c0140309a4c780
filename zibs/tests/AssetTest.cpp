#include "zibs/pages/Asset.h"

#include "engine/MMBitmap.h"
#include "foundation/UUMemory.h"
#include "platform/DrawContext.h"
#include "zibs/Agent.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/pages/AIAsset.h"
#include "zibs/pages/AssetFactory.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/tests/ScriptFileFixture.h"
#include "zibs/tests/TestPages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace zibs {
namespace {

using test::Entry;

// An asset kind that draws nothing and counts the sizes it is given.
class TestAsset : public Asset {
public:
    // Only the kind varies between tests; type and class are fixed, so packets written by this
    // class carry the same type number, 1, whatever the kind.
    explicit TestAsset(int32_t kind = 0) : Asset(kAIAssetType, kind, kAIAssetClass) {}
    int32_t WriteForViewer(UURandomAccessStream& stream, const Pane*) override { return Write(stream); }
    bool IsEmpty() const override { return false; }
    bool Reset() override { return true; }
    bool Draw(plat::DrawContext&, const CentredBoxMapping&) override { return false; }
    bool DrawToSurface(MMSurface&, const CentredBoxMapping&, int32_t) override { return false; }
    bool DrawFitted(MMSurface&) override { return false; }
    // Counts the call and then passes it on, so the box still changes and a test can see both the
    // result and the route it took.
    void SetSize(const Pair& size) override {
        ++fSizesSet;
        Asset::SetSize(size);
    }
    int32_t fSizesSet = 0;
};

// Copies the bytes out, so a test may patch, shorten or compare them without touching the stream,
// and later writes to the stream cannot disturb them.
std::vector<uint8_t> Bytes(FSGrowableMemory& stream) {
    const auto* data = static_cast<const uint8_t*>(stream.Data());
    return std::vector<uint8_t>(data, data + stream.Size());
}

// Copies four bytes in the host's order rather than casting the pointer, since packet fields also
// lie at offsets such as 34 that are not multiples of four. There is no bounds check: at + 4 must
// not exceed the size.
int32_t WordAt(const std::vector<uint8_t>& bytes, size_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

// The counterpart of WordAt, under the same rule that four bytes must exist at the offset. It
// overwrites in place and never grows the vector.
void PutWord(std::vector<uint8_t>& bytes, size_t at, int32_t v) {
    std::memcpy(bytes.data() + at, &v, 4);
}

TEST(Asset, BoxFromCentreAndSize) {
    TestAsset asset;
    // A new asset is centred on the origin and measures 100 by 100. Later tests that never call
    // SetBox draw with this box.
    EXPECT_EQ(asset.Box(), Box(-50, -50, 50, 50));
    struct Case {
        Box box;
        Pair size, centre;
    };
    // Odd sizes show the rounding. The centre is rounded down, not towards zero: -5 to 0 gives
    // -2.5 and so -3. Taking half the size, cut to a whole number, from the centre gives the
    // corner back: -3 - 2 = -5, and 12 - 2 = 10 in the first case. With other rounding a box would
    // creep each time it was set and read.
    for (const Case& c : {Case{Box(10, 20, 15, 27), Pair(5, 7), Pair(12, 23)},
                          Case{Box(-5, -5, 0, 0), Pair(5, 5), Pair(-3, -3)},
                          Case{Box(-7, 3, -2, 4), Pair(5, 1), Pair(-5, 3)}}) {
        asset.SetBox(c.box);
        EXPECT_EQ(asset.AssetSize(), c.size);
        EXPECT_EQ(asset.Centre(), c.centre);
        EXPECT_EQ(asset.Box(), c.box);
    }
    // Width and height go through the kind's own SetSize.
    asset.SetBox(Box(0, 0, 100, 60));
    // Cleared after SetBox, so that the count of 2 below comes from SetWidth and SetHeight alone.
    // Each changes one dimension and leaves the centre at (50, 30).
    asset.fSizesSet = 0;
    asset.SetWidth(40);
    EXPECT_EQ(asset.AssetSize(), Pair(40, 60));
    EXPECT_EQ(asset.Centre(), Pair(50, 30));
    asset.SetHeight(10);
    EXPECT_EQ(asset.AssetSize(), Pair(40, 10));
    EXPECT_EQ(asset.fSizesSet, 2);
    asset.SetRotation(450);
    EXPECT_EQ(asset.Rotation(), 450); // stored unchanged
    asset.ToggleFlip();
    EXPECT_EQ(asset.Flip(), 1);
    asset.ToggleFlip();
    EXPECT_EQ(asset.Flip(), 0);
}

TEST(Asset, AttributesByKind) {
    // Kinds 3, 7, 10 and 12 are the exceptions. The loop covers the whole range 0 to 13, so a rule
    // that spreads to a neighbouring kind by mistake fails here, and the trace names the kind.
    for (int32_t kind = 0; kind <= 13; ++kind) {
        SCOPED_TRACE(kind);
        TestAsset asset(kind);
        EXPECT_EQ(asset.CanRotate(), kind != 3);
        EXPECT_EQ(asset.CanFlip(), kind != 3);
        EXPECT_TRUE(asset.CanMoveAndSize());
        EXPECT_EQ(asset.HasLayoutPlace(), kind != 10);
        EXPECT_EQ(asset.StaysAtBack(), kind == 7 || kind == 10);
        EXPECT_EQ(asset.CanClear(), kind != 12);
    }
}

TEST(Asset, BasePacketLayoutAndRoundTrip) {
    TestAsset asset(9);
    // The box is stored as centre and size: -10 to 30 and 20 to 60 give centre (10, 40) and size
    // 40 by 40, the four longs expected at offsets 16 to 28.
    asset.SetBox(Box(-10, 20, 30, 60));
    asset.SetRotation(270);
    asset.ToggleFlip();
    FSGrowableMemory stream(64, 64);
    EXPECT_EQ(asset.Write(stream), 54);
    const std::vector<uint8_t> bytes = Bytes(stream);
    ASSERT_EQ(bytes.size(), 54u);
    EXPECT_EQ(WordAt(bytes, 0), kBaseAssetCode);
    EXPECT_EQ(WordAt(bytes, 4), 54);
    // This word is the offset of the body: 12 + 5 * 4 + 2 + 4 = 38. The kind stands there,
    // followed by a 12-byte end marker, which makes 38 + 4 + 12 = 54 in all.
    EXPECT_EQ(WordAt(bytes, 8), 38); // head, five longs, a short, a long
    EXPECT_EQ(WordAt(bytes, 12), 1); // type number
    EXPECT_EQ(WordAt(bytes, 16), 10);
    EXPECT_EQ(WordAt(bytes, 20), 40);
    EXPECT_EQ(WordAt(bytes, 24), 40);
    EXPECT_EQ(WordAt(bytes, 28), 40);
    // Rotation is a 16-bit field, low byte first: 14 + 1 * 256 = 270. Being two bytes long, it
    // puts the flip at offset 34.
    EXPECT_EQ(bytes[32] | (bytes[33] << 8), 270);
    EXPECT_EQ(WordAt(bytes, 34), 1);
    EXPECT_EQ(WordAt(bytes, 38), 9); // kind
    EXPECT_EQ(WordAt(bytes, 42), 0); // end marker
    EXPECT_EQ(WordAt(bytes, 46), 12);

    std::vector<uint8_t> copy = bytes;
    PutWord(copy, 34, 7); // any stored flip other than 0 reads as 1
    UUMemory in(copy.data(), static_cast<int32_t>(copy.size()));
    // Starts with kind 0 so that the 9 found afterwards can only have come from the packet.
    TestAsset read(0);
    ASSERT_TRUE(read.Read(in, nullptr));
    // The position must land after the end marker, not just after the kind, or a packet that
    // follows in the same stream would be read from the wrong place.
    EXPECT_EQ(in.Tell(), 54);
    EXPECT_EQ(read.Box(), Box(-10, 20, 30, 60));
    EXPECT_EQ(read.Rotation(), 270);
    EXPECT_EQ(read.Flip(), 1);
    EXPECT_EQ(read.GetKind(), 9);
    EXPECT_EQ(read.TypeNumber(), 1);
}

TEST(Asset, DamagedOrForeignPacketsAreRefused) {
    TestAsset asset(2);
    FSGrowableMemory stream(64, 64);
    asset.Write(stream);
    const std::vector<uint8_t> good = Bytes(stream);

    // Another type code: skipped, the asset unchanged.
    std::vector<uint8_t> other = good;
    PutWord(other, 0, kAIAssetCode);
    {
        UUMemory in(other.data(), static_cast<int32_t>(other.size()));
        TestAsset read(5);
        read.SetBox(Box(1, 2, 3, 4));
        EXPECT_FALSE(read.Read(in, nullptr));
        // A refused packet of another type is still stepped over by its full length, so the reader
        // can go on with whatever comes next.
        EXPECT_EQ(in.Tell(), 54);
        EXPECT_EQ(read.GetKind(), 5);
        EXPECT_EQ(read.Box(), Box(1, 2, 3, 4));
    }
    // A body too short for the kind, a missing end marker, a length beyond
    // the data.
    std::vector<uint8_t> noKind(good.begin(), good.begin() + 38);
    // The stored length is cut along with the data, here and for noMarker. Otherwise both cases
    // would fail as a length beyond the data, and the missing kind and missing marker would go
    // untested.
    PutWord(noKind, 4, 38);
    std::vector<uint8_t> noMarker(good.begin(), good.begin() + 42);
    PutWord(noMarker, 4, 42);
    std::vector<uint8_t> tooLong = good;
    PutWord(tooLong, 4, 400);
    for (std::vector<uint8_t>* bytes : {&noKind, &noMarker, &tooLong}) {
        UUMemory in(bytes->data(), static_cast<int32_t>(bytes->size()));
        TestAsset read(5);
        EXPECT_FALSE(read.Read(in, nullptr));
        // Where the position ends up after a failure is left open, but it must not lie past the
        // end of the data.
        EXPECT_LE(in.Tell(), static_cast<int32_t>(bytes->size()));
    }
}

// --- Pixels ---------------------------------------------------------------------

class PixelTest : public ::testing::Test {
protected:
    static WinMMOffscreenSurface* Make(ArtistAgent& agent, int32_t w, int32_t h) {
        return agent.CreateSurfaceFilled(Size(w, h), MMColor::MMColorFromRGB(0, 0, 0));
    }
    // The address points into the surface's own pixels, so writing through it changes the surface,
    // and it is usable only while the agent holding the surface is in scope. EXPECT is used
    // because ASSERT cannot appear in a function that returns a value.
    static uint8_t* Pixel(MMSurface& surface, int32_t x, int32_t y) {
        MMBitmap bitmap;
        EXPECT_TRUE(surface.GetBitmap(bitmap));
        return bitmap.PixelAddress(x, y);
    }
    // Bytes go blue, green, red, transparency. The last runs the opposite way to alpha: 0 is
    // opaque and 255 is clear.
    static void Set(MMSurface& surface, int32_t x, int32_t y, uint8_t b, uint8_t g, uint8_t r, uint8_t t) {
        uint8_t* p = Pixel(surface, x, y);
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = t;
    }
};

TEST_F(PixelTest, DownsampleWeighsColoursByOpacity) {
    ArtistAgent small;
    ArtistAgent large;
    WinMMOffscreenSurface* to = Make(small, 3, 1);
    WinMMOffscreenSurface* from = Make(large, 6, 2);
    ASSERT_NE(to, nullptr);
    ASSERT_NE(from, nullptr);
    // Block 0: four opaque pixels, red 200, 100, 0, 0.
    Set(*from, 0, 0, 0, 0, 200, 0);
    Set(*from, 1, 0, 0, 0, 100, 0);
    Set(*from, 0, 1, 0, 0, 0, 0);
    Set(*from, 1, 1, 0, 0, 0, 0);
    // Block 1: four clear pixels with colour.
    for (int32_t x = 2; x < 4; ++x) {
        for (int32_t y = 0; y < 2; ++y) Set(*from, x, y, 90, 90, 90, 255);
    }
    // Block 2: one opaque white pixel and three clear ones.
    Set(*from, 4, 0, 255, 255, 255, 0);
    Set(*from, 5, 0, 255, 255, 255, 255);
    Set(*from, 4, 1, 0, 0, 0, 255);
    Set(*from, 5, 1, 0, 0, 0, 255);
    // Each 2 by 2 block becomes one pixel, whose colours are weighted by opacity and divided by
    // the full four. Block 0 gives red (200 + 100) / 4 = 75. Block 1 has no weight, so its grey
    // vanishes and only 255 remains. Block 2 gives 255 / 4 = 63 and transparency 3 * 255 / 4 =
    // 191, both rounded down; the clear white pixel adds no colour.
    DownsampleByTwo(*to, *from);
    const uint8_t* p = Pixel(*to, 0, 0);
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0, 0, 75, 0}));
    p = Pixel(*to, 1, 0);
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0, 0, 0, 255}));
    p = Pixel(*to, 2, 0);
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{63, 63, 63, 191}));
}

TEST_F(PixelTest, DownsampleNeedsExactlyTwiceTheSize) {
    ArtistAgent small;
    ArtistAgent large;
    WinMMOffscreenSurface* to = Make(small, 100, 50);
    // One row too many: twice 50 is 100, not 101. The call must then leave the target alone. The
    // target is marked with transparency 77 while the source holds 0, so a single copied pixel
    // would show.
    WinMMOffscreenSurface* from = Make(large, 200, 101);
    ASSERT_NE(from, nullptr);
    SetTransparencyInBox(*to, to->Bounds(), 77);
    DownsampleByTwo(*to, *from);
    EXPECT_EQ(Pixel(*to, 10, 10)[3], 77);
    EXPECT_EQ(Pixel(*to, 99, 49)[3], 77);
}

TEST_F(PixelTest, TransparencyOnlyInsideTheBox) {
    ArtistAgent agent;
    WinMMOffscreenSurface* surface = Make(agent, 8, 8);
    // Right and bottom edges are outside the box: it covers x 2 to 3 and y 3 to 4, which is why
    // (4, 4) and (3, 5) keep 0.
    SetTransparencyInBox(*surface, Box(2, 3, 4, 5), 255);
    SetTransparencyInBox(*surface, Box(6, 6, 20, 20), 9); // cut to the bounds
    EXPECT_EQ(Pixel(*surface, 2, 3)[3], 255);
    EXPECT_EQ(Pixel(*surface, 3, 4)[3], 255);
    EXPECT_EQ(Pixel(*surface, 4, 4)[3], 0);
    EXPECT_EQ(Pixel(*surface, 3, 5)[3], 0);
    EXPECT_EQ(Pixel(*surface, 7, 7)[3], 9);
    EXPECT_EQ(Pixel(*surface, 2, 3)[0], 0); // colours untouched
}

// --- Clip art -------------------------------------------------------------------

// A picture of bounds (0, 0, 100, 100): path A (order 5) fills the whole
// square red, path B (order 3) fills the left half blue and strokes nothing;
// the group lists A before B and names itself as a child.
enum : uint16_t {
    // The values are both positions in the entry list built by SetUp and the numbers that rows use
    // to refer to each other, so the two must stay in step.
    kGroup,
    kPathA,
    kPathB,
    kCommandsA,
    kCommandsB,
    kPointsSquare,
    kPointsLeft,
    kLeftOnly,
    kPathLeft,
    kNoBounds,
    kBadCommands,
    kPathBad,
    kBadGroup,
    kStrokeGroup,
    kPathStroke,
    kCommandsStroke,
    kPointsLine,
};

// Script coordinates are 16.16 fixed point: 100 becomes 6553600. Values above 32767 do not fit in
// the 32-bit result.
constexpr int32_t Fixed(int32_t v) {
    return v * 65536;
}

// Every case runs on a little-endian and a big-endian file.
class ClipArtTest : public test::ScriptFileFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ScriptFileFixture::SetUp();
        // Set before the entries are written at the end of this method, since it decides the byte
        // order of the file.
        fBigEndian = GetParam();
        RegisterAssetPacketMakers();
        // One entry for each enum value, 0 to 16; a new value needs a larger count here.
        std::vector<Entry> e(17);
        // In a group, row 4 names a path and row 3 names another group. The group naming itself
        // would recurse without end if visited groups were not remembered.
        e[kGroup].Box(1, 0, 0, 100, 100).Row(0, {}).Row(4, {kPathA}).Row(3, {kGroup}).Row(4, {kPathB});
        // The path row gives the command entry and, last, the drawing order; lower orders are
        // painted first.
        e[kPathA].Row(0, {0, kCommandsA, 5});
        e[kPathB].Row(0, {0, kCommandsB, 3});
        // Row 1 picks the points, row 6 sets the fill colour as red, green, blue, row 2 moves to
        // one point, row 3 draws lines through the given number of points, and operation 7 with
        // value 1 fills. Move and lines take points in sequence: 1 + 3 uses up the four corners.
        e[kCommandsA].Row(1, {kPointsSquare}).Row(6, {255, 0, 0, 0}).Row(2, {0}).Row(3, {3}).Long(7, 1);
        e[kCommandsB].Row(1, {kPointsLeft}).Row(6, {0, 0, 255, 0}).Row(2, {0}).Row(3, {3}).Long(7, 1);
        e[kPointsSquare] = Entry(8);
        e[kPointsSquare].Longs({0, 0}).Longs({Fixed(100), 0}).Longs({Fixed(100), Fixed(100)}).Longs({0, Fixed(100)});
        e[kPointsLeft] = Entry(8);
        e[kPointsLeft].Longs({0, 0}).Longs({Fixed(50), 0}).Longs({Fixed(50), Fixed(100)}).Longs({0, Fixed(100)});
        e[kLeftOnly].Box(1, 0, 0, 100, 100).Row(4, {kPathLeft});
        e[kPathLeft].Row(0, {0, kCommandsB, 0});
        // Has a path but no box, so its bounds must come from the default of 10 by 10.
        e[kNoBounds].Row(4, {kPathLeft});
        // Rows asking for more points than there are, or than the buffer
        // holds, are passed over; the fill still paints the one line's figure.
        e[kBadCommands]
            .Row(1, {kPointsSquare})
            .Row(6, {0, 255, 0, 0})
            .Row(3, {9})
            .Row(4, {6000})
            .Row(2, {0})
            .Row(3, {3})
            .Long(7, 5) // a restore without a save
            .Long(7, 4) // a save never restored
            .Long(7, 1);
        e[kPathBad].Row(0, {0, kBadCommands, 0});
        e[kBadGroup].Box(1, 0, 0, 100, 100).Row(4, {kPathBad});
        e[kStrokeGroup].Box(1, 0, 0, 100, 100).Row(4, {kPathStroke});
        e[kPathStroke].Row(0, {0, kCommandsStroke, 0});
        // Row 5 sets the stroke colour, operation 10 the pen width in fixed point, and operation 7
        // with value 0 strokes instead of filling.
        e[kCommandsStroke]
            .Row(1, {kPointsLine})
            .Row(5, {0, 255, 0, 7})
            .Long(8, 7)
            .Long(9, 0)
            .Long(10, Fixed(10))
            .Row(2, {0})
            .Row(3, {1})
            .Long(7, 0);
        e[kPointsLine] = Entry(8);
        e[kPointsLine].Longs({Fixed(10), Fixed(50)}).Longs({Fixed(90), Fixed(50)});
        Write(e);
    }
    void TearDown() override {
        // The makers are held by the class, not by the fixture, so they would stay in force for
        // later tests unless cleared here.
        BasePacket::RegisterMaker(kAIAssetCode, nullptr);
        BasePacket::RegisterMaker(kPhotoAssetCode, nullptr);
        ScriptFileFixture::TearDown();
    }

    // An opaque black surface of the size, held by the agent.
    static WinMMOffscreenSurface* Black(ArtistAgent& agent, int32_t width, int32_t height) {
        return agent.CreateSurfaceFilled(Size(width, height), MMColor::MMColorFromRGB(0, 0, 0));
    }
    static std::vector<int> Colour(MMSurface& surface, int32_t x, int32_t y) {
        MMBitmap bitmap;
        EXPECT_TRUE(surface.GetBitmap(bitmap));
        const uint8_t* p = bitmap.PixelAddress(x, y);
        return std::vector<int>(p, p + 4);
    }
    // These follow the pixel's byte order, blue first, while the script's colour rows put red
    // first: script {255, 0, 0, 0} is read back as {0, 0, 255, 0}.
    const std::vector<int> kRed{0, 0, 255, 0};
    const std::vector<int> kBlue{255, 0, 0, 0};
    const std::vector<int> kGreen{0, 255, 0, 0};
    const std::vector<int> kBlack{0, 0, 0, 0};
};

TEST_P(ClipArtTest, PathsAreCollectedInDrawingOrderOnce) {
    const PathState state(Leaf(kGroup));
    std::vector<ScriptedLeafID> paths;
    Box bounds;
    state.CollectLeaves(paths, bounds);
    EXPECT_EQ(bounds, Box(0, 0, 100, 100));
    // The group names itself: visited once all the same.
    EXPECT_EQ(paths, (std::vector<ScriptedLeafID>{Leaf(kPathB), Leaf(kPathA)}));
    EXPECT_EQ(PathState(Leaf(kNoBounds)).Bounds(), Box(0, 0, 10, 10));
    EXPECT_EQ(PathState(kNoLeaf).Bounds(), Box(0, 0, 10, 10));
}

TEST_P(ClipArtTest, DrawsFilledPathsInOrderAndKeepsTheAspect) {
    ArtistAgent agent;
    WinMMOffscreenSurface* surface = Black(agent, 100, 100);
    ASSERT_NE(surface, nullptr);
    AIAsset asset(0);
    asset.DrawFitted(*surface);
    EXPECT_EQ(Colour(*surface, 50, 50), kBlack); // empty: nothing drawn
    asset.SetLeaf(Leaf(kGroup));
    EXPECT_TRUE(asset.DrawFitted(*surface));
    // B (order 3) first, A (order 5) over it: red everywhere.
    EXPECT_EQ(Colour(*surface, 25, 50), kRed);
    EXPECT_EQ(Colour(*surface, 0, 0), kRed);
    EXPECT_EQ(Colour(*surface, 99, 99), kRed);

    // A square picture in a 200 x 100 box keeps its shape, centred; turned a
    // quarter it covers the same square.
    for (int16_t rotation : {0, 90}) {
        SCOPED_TRACE(rotation);
        ArtistAgent wide;
        WinMMOffscreenSurface* s = Black(wide, 200, 100);
        AIAsset art(0);
        art.SetLeaf(Leaf(kGroup));
        art.SetBox(Box(0, 0, 200, 100));
        art.SetRotation(rotation);
        art.DrawFitted(*s);
        // The picture's side is the smaller of 200 and 100, leaving (200 - 100) / 2 = 50 units on
        // either side. It therefore covers x 50 to 149, and the four samples straddle both edges.
        EXPECT_EQ(Colour(*s, 49, 50), kBlack);
        EXPECT_EQ(Colour(*s, 50, 0), kRed);
        EXPECT_EQ(Colour(*s, 149, 99), kRed);
        EXPECT_EQ(Colour(*s, 150, 50), kBlack);
    }
    // Kind 2 is stretched over the whole box.
    ArtistAgent stretchedAgent;
    WinMMOffscreenSurface* s = Black(stretchedAgent, 200, 100);
    AIAsset stretched(2);
    stretched.SetLeaf(Leaf(kGroup));
    stretched.SetBox(Box(0, 0, 200, 100));
    stretched.DrawFitted(*s);
    EXPECT_EQ(Colour(*s, 0, 50), kRed);
    EXPECT_EQ(Colour(*s, 199, 50), kRed);
}

TEST_P(ClipArtTest, FlippedAssetsAreMirroredLeftToRight) {
    for (bool flip : {false, true}) {
        ArtistAgent agent;
        WinMMOffscreenSurface* s = Black(agent, 100, 100);
        AIAsset asset(0);
        asset.SetLeaf(Leaf(kLeftOnly));
        if (flip) asset.ToggleFlip();
        asset.DrawFitted(*s);
        EXPECT_EQ(Colour(*s, 10, 50), flip ? kBlack : kBlue);
        EXPECT_EQ(Colour(*s, 90, 50), flip ? kBlue : kBlack);
        // Never mirrored top to bottom: the half covers every row.
        EXPECT_EQ(Colour(*s, flip ? 90 : 10, 0), kBlue);
        EXPECT_EQ(Colour(*s, flip ? 90 : 10, 99), kBlue);
    }
}

TEST_P(ClipArtTest, PatternsAreTiledFromTheBoxCorner) {
    // One device unit per page unit: a 2250 x 1000 pattern has tiles of side
    // 1000, three in the row, the last cut by the box.
    ArtistAgent agent;
    WinMMOffscreenSurface* s = Black(agent, 2600, 1000);
    ASSERT_NE(s, nullptr);
    AIAsset pattern(1);
    pattern.SetLeaf(Leaf(kLeftOnly));
    pattern.SetBox(Box(0, 0, 2250, 1000));
    CentredBoxMapping mapping;
    mapping.SetSourceBox(Box(0, 0, 2600, 1000));
    mapping.SetDestinationBox(Box(0, 0, 2600, 1000));
    pattern.DrawToSurface(*s, mapping, 0);
    // Each tile is blue in its left half: 0 to 499, 1000 to 1499, and 2000 up to the box edge at
    // 2250. The surface is wider than the box so that 2250 and 2599 can show nothing spills over.
    for (int32_t x : {0, 499, 1000, 1499, 2000, 2249}) EXPECT_EQ(Colour(*s, x, 500), kBlue) << x;
    for (int32_t x : {500, 999, 1500, 2250, 2599}) EXPECT_EQ(Colour(*s, x, 500), kBlack) << x;
}

TEST_P(ClipArtTest, PatternsKeepOffABackgroundsEdge) {
    Pane pane;
    // The pane takes ownership and hands back a plain pointer, which is valid only while the pane
    // keeps the asset. The pattern below is merely pointed at the pane, which is enough for it to
    // find this background.
    auto* background = static_cast<AIAsset*>(pane.InsertInLayoutOrder(std::make_unique<AIAsset>(10)));
    background->SetLeaf(Leaf(kGroup));
    ArtistAgent agent;
    WinMMOffscreenSurface* s = Black(agent, 2300, 1000);
    ASSERT_NE(s, nullptr);
    AIAsset pattern(1);
    pattern.SetPane(&pane);
    pattern.SetLeaf(Leaf(kLeftOnly));
    pattern.SetBox(Box(0, 0, 2250, 1000));
    CentredBoxMapping mapping;
    mapping.SetSourceBox(Box(0, 0, 2300, 1000));
    mapping.SetDestinationBox(Box(0, 0, 2300, 1000));
    pattern.DrawToSurface(*s, mapping, 0);
    // Tiles start 20 units in.
    for (int32_t x : {20, 519, 1020, 1519, 2020}) EXPECT_EQ(Colour(*s, x, 500), kBlue) << x;
    for (int32_t x : {19, 520, 1019, 2250}) EXPECT_EQ(Colour(*s, x, 500), kBlack) << x;
}

TEST_P(ClipArtTest, FramesKeepTheirShapeOnlyInOneProjectKind) {
    for (int32_t projectKind : {0, 26}) {
        SCOPED_TRACE(projectKind);
        // Declared before the pane, the project is destroyed after it, so the pane's owner pointer
        // stays valid for the pane's whole life.
        test::TestProject project(projectKind);
        Pane pane;
        pane.SetOwner(&project);
        ArtistAgent agent;
        WinMMOffscreenSurface* s = Black(agent, 200, 100);
        AIAsset frame(12);
        frame.SetPane(&pane);
        frame.SetLeaf(Leaf(kGroup));
        frame.SetBox(Box(0, 0, 200, 100));
        frame.DrawFitted(*s);
        // In kind 26 the square picture sits at x 50 to 149, so the left edge stays black;
        // otherwise it is stretched to the edge. The middle is red either way, which shows that
        // something was drawn.
        EXPECT_EQ(Colour(*s, 0, 50), projectKind == 26 ? kBlack : kRed);
        EXPECT_EQ(Colour(*s, 100, 50), kRed);
    }
    // Overlay pictures by leaf: whole, stretched over the box.
    ArtistAgent agent;
    WinMMOffscreenSurface* s = Black(agent, 200, 100);
    PathState::DrawLeaf(*s, Leaf(kGroup), Box(0, 0, 200, 100), 0);
    EXPECT_EQ(Colour(*s, 0, 50), kRed);
    EXPECT_EQ(Colour(*s, 199, 50), kRed);
}

TEST_P(ClipArtTest, BadRowsArePassedOverAndStrokesShow) {
    ArtistAgent agent;
    WinMMOffscreenSurface* s = Black(agent, 100, 100);
    AIAsset bad(0);
    bad.SetLeaf(Leaf(kBadGroup));
    bad.DrawFitted(*s);
    // The move and the three lines after the refused rows take points 0-3.
    EXPECT_EQ(Colour(*s, 50, 50), kGreen);
    // The save the picture left open was undone: no state is left saved.
    plat::DrawContext* dc = s->DC();
    ASSERT_NE(dc, nullptr);
    // RestoreState reports false when there is no saved state to return to, so a leftover save
    // would make this call succeed.
    EXPECT_FALSE(dc->RestoreState());

    ArtistAgent strokeAgent;
    WinMMOffscreenSurface* t = Black(strokeAgent, 100, 100);
    AIAsset stroke(0);
    stroke.SetLeaf(Leaf(kStrokeGroup));
    stroke.DrawFitted(*t);
    // A pen 10 units wide along y = 50 from x = 10 to 90, square ends.
    EXPECT_EQ(Colour(*t, 50, 50), kGreen);
    // Half the width lies on each side of the line, so the stroke spans y 45 to 55 and its square
    // end begins at x = 10 - 5 = 5. The samples keep clear of those exact edges.
    EXPECT_EQ(Colour(*t, 50, 46), kGreen);
    EXPECT_EQ(Colour(*t, 6, 50), kGreen); // the square end reaches past the line
    EXPECT_EQ(Colour(*t, 50, 40), kBlack);
    EXPECT_EQ(Colour(*t, 2, 50), kBlack);
}

TEST_P(ClipArtTest, PacketsRoundTripThroughTheFactory) {
    AIAsset asset(6);
    asset.SetLeaf(Leaf(kGroup));
    asset.SetBox(Box(100, 200, 300, 500));
    FSGrowableMemory stream(64, 64);
    // A 12-byte head, four bytes for the leaf, then a complete base-asset packet of 54 bytes with
    // its own end marker.
    EXPECT_EQ(asset.Write(stream), 12 + 4 + 54);
    AIAsset empty(3);
    // Written straight after the first packet, so the second Create works only if the first one
    // stopped exactly at byte 70.
    empty.Write(stream);

    stream.Seek(0, kUUSeekBegin);
    std::unique_ptr<BasePacket> read = BasePacket::Create(stream);
    ASSERT_NE(read, nullptr);
    auto* art = dynamic_cast<AIAsset*>(read.get());
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->Leaf(), Leaf(kGroup));
    EXPECT_EQ(art->Paths().Leaf(), Leaf(kGroup));
    EXPECT_EQ(art->GetKind(), 6);
    EXPECT_EQ(art->Box(), Box(100, 200, 300, 500));
    EXPECT_EQ(art->ClassNumber(), BasePacket::kAIAssetClass);
    std::unique_ptr<BasePacket> second = BasePacket::Create(stream);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(static_cast<AIAsset&>(*second).IsEmpty());
    EXPECT_EQ(static_cast<AIAsset&>(*second).GetKind(), 3);
    EXPECT_EQ(stream.Position(), stream.Size());

    // Damaged: the inner packet cut short, the outer length past the data.
    std::vector<uint8_t> bytes = Bytes(stream);
    // Drops the second packet, leaving 70 bytes. An outer length of 60 then leaves 60 - 16 = 44
    // bytes for an inner packet of 54, and a length of 90 runs 20 past the data.
    bytes.resize(70);
    std::vector<uint8_t> cut = bytes;
    PutWord(cut, 4, 60);
    std::vector<uint8_t> beyond = bytes;
    PutWord(beyond, 4, 90);
    for (std::vector<uint8_t>* b : {&cut, &beyond}) {
        UUMemory in(b->data(), static_cast<int32_t>(b->size()));
        EXPECT_EQ(BasePacket::Create(in), nullptr);
    }
    // A base-asset packet is not clip art.
    FSGrowableMemory base(64, 64);
    TestAsset plain;
    plain.Write(base);
    base.Seek(0, kUUSeekBegin);
    AIAsset other(0);
    EXPECT_FALSE(other.Read(base, nullptr));
    // Refused but stepped over, as the base class does with a foreign type.
    EXPECT_EQ(base.Position(), base.Size());
}

TEST_P(ClipArtTest, ViewerFormCarriesThePicture) {
    AIAsset asset(0);
    asset.SetLeaf(Leaf(kLeftOnly));
    FSGrowableMemory stream(64, 64);
    const int32_t size = asset.WriteForViewer(stream, nullptr);
    const std::vector<uint8_t> b = Bytes(stream);
    ASSERT_EQ(static_cast<size_t>(size), b.size());
    EXPECT_EQ(WordAt(b, 0), kAIAssetCode);
    // The header lies between the 12-byte head and the body offset stored at 8. Here it is 76
    // bytes long, so the body starts at 88.
    std::vector<uint8_t> header(b.begin() + 12, b.begin() + WordAt(b, 8));
    std::vector<uint8_t> expected;
    const auto put16 = [&](int32_t v) { Entry::Put16(expected, static_cast<uint32_t>(v)); };
    const auto put32 = [&](int32_t v) { Entry::Put32(expected, static_cast<uint32_t>(v)); };
    // 1 says a picture follows; the empty asset below stores 0 here and nothing more, so its body
    // offset is 12 + 4 = 16. The same expected bytes serve both runs, so the viewer form must not
    // depend on the script file's byte order.
    put32(1);
    for (int32_t v : {0, 0, 100, 100}) put16(v);
    put16(1);  // one path
    put32(4);  // its four points
    for (int32_t v : {0, 0, Fixed(50), 0, Fixed(50), Fixed(100), 0, Fixed(100)}) put32(v);
    put16(5);  // five command rows
    // The points are already written out above, so the reference to their script entry is left out
    // and only the row's number remains.
    put16(1);  // the points row carries nothing
    put16(6);
    for (int32_t v : {0, 0, 255, 0}) put16(v);
    put16(2);
    put16(0);
    put16(3);
    put16(3);
    // The script holds this operand as a long, but the viewer form narrows it to 16 bits.
    put16(7);
    put16(1);
    EXPECT_EQ(header, expected);
    // The body is the base-asset packet.
    EXPECT_EQ(WordAt(b, WordAt(b, 8)), kBaseAssetCode);

    AIAsset empty(0);
    FSGrowableMemory e(64, 64);
    empty.WriteForViewer(e, nullptr);
    const std::vector<uint8_t> eb = Bytes(e);
    EXPECT_EQ(WordAt(eb, 8), 16);
    EXPECT_EQ(WordAt(eb, 12), 0);
}

// Bool yields false and then true, which become the little-endian and big-endian runs through
// GetParam in SetUp.
INSTANTIATE_TEST_SUITE_P(ByteOrders, ClipArtTest, ::testing::Bool());

} // namespace
} // namespace zibs
