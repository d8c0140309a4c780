// Clip-art, pattern and border assets over hand-made vector drawings in a
// blob file of the test's own: box fitting, the record and ready-made text,
// required packs, drawing into offscreen images (on-screen path) and through
// a plain drawing context (printing path) with pixels checked, pattern cells,
// border element layout and colour matching, guarded divisors, and the wait
// cursor. The sample disc's pattern, border and clip art are compared with
// reference pictures in AIAssetReferenceTest.cpp.

#include "project/AIAsset.h"

#include "engine/MMBlobFile.h"
#include "engine/MMCursor.h"
#include "engine/MMSurface.h"
#include "engine/UUChunkStream.h"
#include "foundation/AFErrorState.h"
#include "foundation/UUMemory.h"
#include "foundation/UUPath.h"
#include "framework/Edition.h"
#include "platform/DrawContext.h"
#include "project/AssetMolecule.h"
#include "project/AIVisual.h"
#include "project/AssetVisual.h"
#include "project/PaperDefinition.h"
#include "project/ProjectPane.h"
#include "project/RequiredResourceManager.h"
#include "project/tests/AIWordStream.h"
#include "project/tests/ArtFixture.h"
#include "project/tests/PaintedAsset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using aitest::WordStream;

// The high half of the blob ids, and also the pack that an asset with such a blob requires. It
// differs from kClassPack so that the pack test can tell the two sources apart.
constexpr int32_t kFileNumber = 0x51;
constexpr int32_t kClassPack = 7;

// Entry 2 gives 0x510002. The entry has to stay within 16 bits, or its upper bits would change the
// file number.
int32_t Id(int32_t entry) { return (kFileNumber << 16) | entry; }

using arttest::Colour;
constexpr Colour kRed{255, 0, 0};
constexpr Colour kBlue{0, 0, 255};
constexpr Colour kMagenta{255, 0, 255};
// One colour per border element 1 to 12.
constexpr Colour kElement[13] = {{0, 0, 0},       {200, 0, 0},   {0, 200, 0},   {0, 0, 200},   {200, 200, 0},
                                 {200, 0, 200},   {0, 200, 200}, {100, 0, 0},   {0, 100, 0},   {0, 0, 100},
                                 {100, 100, 0},   {100, 0, 100}, {0, 100, 100}};

// --- The drawings of the blob file (entry = index) -----------------------------------

enum Entry : int32_t {
    kWide,      // 200 x 100, red
    kQuarters,  // 20 x 20: blue with a red top-left quarter
    kBorder,    // 1200 x 1200: elements "1" to "12" and a "Clip" layer
    kHugeBorder, // 100000 x 100000: one row element "9" 1000 x 500
    kEmptyArt,  // an art box without area, a layer "1"
    kTinted,    // colour layers of regions 1, 2, 3
    kPalette,   // colour layers of regions 1, 2 (a pattern's)
    kCells,     // 250 x 100: a pattern 2.5 cells wide
    kSpot,      // 20 x 20: only a red top-left quarter painted
    // Sizes kEntryNames and ends the loop that writes the blob file. A new drawing goes before it
    // and needs a case in Drawing and a name at the same index.
    kEntryCount
};

void Layer(WordStream& s, const char* name, Colour colour, const UUBox& box) {
    s.BeginLayer().LayerName(name).FillColor(colour.Word()).BoxFigure(box.fLeft, box.fTop, box.fRight, box.fBottom);
    s.Fill().EndLayer();
}

constexpr MMColor RGB(uint8_t red, uint8_t green, uint8_t blue) { return MMColor::MMColorFromRGB(red, green, blue); }

// Where each element of kBorder lies (art units).
const UUBox kElementBox[13] = {
    UUBox(0, 0, 0, 0),
    UUBox(0, 0, 100, 100),        UUBox(1100, 0, 1200, 100),    UUBox(0, 1100, 100, 1200),
    UUBox(1100, 1100, 1200, 1200), UUBox(550, 0, 650, 100),     UUBox(1100, 550, 1200, 650),
    UUBox(550, 1100, 650, 1200),  UUBox(0, 550, 100, 650),      UUBox(100, 0, 200, 50),
    UUBox(1150, 100, 1200, 200),  UUBox(100, 1150, 200, 1200),  UUBox(0, 100, 50, 200)};

// Builds the words of one blob: the art box first, then the layers, then the end mark. The test
// cases rely on the exact sizes and colours used here, so a change to a drawing changes the
// expected numbers further down.
std::vector<int32_t> Drawing(int32_t entry) {
    WordStream s;
    switch (entry) {
    case kWide:
        s.ArtBox(0, 0, 200, 100);
        Layer(s, "Art", kRed, UUBox(0, 0, 200, 100));
        break;
    case kQuarters:
        s.ArtBox(0, 0, 20, 20);
        s.BeginLayer().LayerName("Art").FillColor(kBlue.Word()).BoxFigure(0, 0, 20, 20).Fill();
        // Filled after the blue, so the red covers the top-left quarter: 100 of the 400 square
        // units are red and 300 blue. With one corner marked, each quarter turn and each single
        // flip gives a different picture.
        s.FillColor(kRed.Word()).BoxFigure(0, 0, 10, 10).Fill().EndLayer();
        break;
    case kBorder:
        s.ArtBox(0, 0, 1200, 1200);
        // Magenta is used by no element, so counting magenta pixels shows whether this layer was
        // painted.
        Layer(s, "Clip", kMagenta, UUBox(300, 300, 900, 900));
        // Elements 1 to 4 are the corners, 5 to 8 the middles of the edges, 9 and 11 the tiles of
        // the top and bottom rows, 10 and 12 those of the right and left columns.
        for (int32_t i = 1; i <= 12; ++i) Layer(s, std::to_string(i).c_str(), kElement[i], kElementBox[i]);
        break;
    case kHugeBorder:
        s.ArtBox(0, 0, 100000, 100000);
        // One tile is a hundredth of the art's width. Art this fine is what lets the end margin of
        // a row come out at whole art units instead of zero.
        Layer(s, "9", kRed, UUBox(0, 0, 1000, 500));
        break;
    case kEmptyArt:
        // The blob loads and has a layer, but its art box has no width or height to divide by.
        // This separates the case of art without area from the case of no art.
        s.ArtBox(0, 0, 0, 0);
        Layer(s, "1", kRed, UUBox(0, 0, 10, 10));
        break;
    case kTinted:
        s.ArtBox(0, 0, 10, 10);
        // The name repeats the painted colour here, so the layer's default and its painted colour
        // agree, and a reset to the default is easy to recognise.
        s.ColorLayer(WordStream::Colour(1, 1, 1), "Color 1- 1.1.1");
        s.ColorLayer(WordStream::Colour(2, 2, 2), "Color 2- 2.2.2");
        s.ColorLayer(WordStream::Colour(3, 3, 3), "Color 3- 3.3.3");
        Layer(s, "1", Colour{1, 1, 1}, UUBox(0, 0, 10, 10));
        break;
    case kPalette:
        s.ArtBox(0, 0, 10, 10);
        // The name carries other values than the painted colour: 10, 20, 30 against 9, 9, 9. A
        // border that takes over this palette must end up with the values from the name, which
        // shows where the matched colour is read.
        s.ColorLayer(WordStream::Colour(9, 9, 9), "Color 1- 10.20.30");
        s.ColorLayer(WordStream::Colour(8, 8, 8), "Color 2- 40.50.60");
        Layer(s, "Art", Colour{9, 9, 9}, UUBox(0, 0, 10, 10));
        break;
    case kCells:
        s.ArtBox(0, 0, 250, 100);
        Layer(s, "Art", kBlue, UUBox(0, 0, 250, 100));
        break;
    case kSpot:
        s.ArtBox(0, 0, 20, 20);
        // The other three quarters stay unpainted, so whatever lies beneath the pattern has to
        // show through there.
        Layer(s, "Art", kRed, UUBox(0, 0, 10, 10));
        break;
    default: break;
    }
    s.End();
    return s.Raw();
}

// In the order of Entry, since the position is the entry number in the blob file. The ready-made
// text puts BID_ before the name, so entry 0 is written as BID_Wide.
const char* const kEntryNames[kEntryCount] = {"Wide",   "Quarters", "Border", "HugeBorder", "Empty",
                                              "Tinted", "Palette",  "Cells",  "Spot"};

// --- Surfaces --------------------------------------------------------------------------

using arttest::Pixels;
using arttest::Screen;

// A printer page's kind: a plain context over pixels of the test's own.
class Page : public Pixels {
public:
    // The pixels start at zero, so a pixel that no drawing touched reads as 0, which the tests
    // count as unpainted.
    Page(int32_t width, int32_t height) : fWidth(width), fPixels(static_cast<size_t>(width * height), 0) {
        // The context draws straight into fPixels, with rows of width x 4 bytes. The vector must
        // therefore keep its size for as long as the context exists.
        fContext = plat::DrawContext::ForPixels(plat::PixelImage{fPixels.data(), width, height, width * 4, 32});
        fSurface = std::make_unique<DeviceSurface>(*fContext);
    }
    MMSurface& Surface() { return *fSurface; }
    // Drops the top byte, so a comparison looks at red, green and blue and not at what the drawing
    // left in the fourth byte.
    uint32_t At(int32_t x, int32_t y) const override { return fPixels[static_cast<size_t>(y * fWidth + x)] & 0xFFFFFFu; }

private:
    int32_t fWidth;
    std::vector<uint32_t> fPixels;
    // Declared after the pixels and before the surface: members end in reverse order, so the
    // surface goes first, then the context it refers to, then the memory that both draw into.
    std::unique_ptr<plat::DrawContext> fContext;
    std::unique_ptr<DeviceSurface> fSurface;
};

// --- Fixture ---------------------------------------------------------------------------

using FakeClasses = paintedtest::Classes;
using paintedtest::CountingVisual;

// Gives an asset a cursor state to count its waits on. It borrows the pointer, so the cursors have
// to outlive the molecule.
class FakeMolecule : public AssetMolecule {
public:
    explicit FakeMolecule(MMStageCursors* cursors) : fCursors(cursors) {}
    MMStageCursors* CursorState() const override { return fCursors; }
    MMStageCursors* fCursors;
};

// Asset classes: 100 clip art (own box), 400 pattern (the pane's inner box),
// 500 border (the pane's box), 300 photo in a shape (own box).
constexpr int32_t kClipArtClass = 100;
constexpr int32_t kPatternClass = 400;
constexpr int32_t kBorderClass = 500;
constexpr int32_t kCookieClass = 300;

class AIAssetTest : public ::testing::Test {
protected:
    // Writes one blob file for the whole suite and opens it once. The tests read the drawings
    // through blob ids and change only the info objects of their own assets.
    static void SetUpTestSuite() {
        std::string pattern = "/tmp/aiasset-test-XXXXXX";
        // mkdtemp writes the folder's final name over the six X characters, so the string must be
        // a modifiable one.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        sRoot = pattern + "/";
        std::vector<std::vector<int32_t>> words;
        for (int32_t i = 0; i < kEntryCount; ++i) words.push_back(Drawing(i));
        // A fatal assertion inside a called function returns from that function alone; the wrapper
        // makes this one stop too, before a test runs without its art.
        ASSERT_NO_FATAL_FAILURE(arttest::WriteArtBlobFile(sRoot, "art.mmb", kFileNumber, words, kEntryNames, &sLoader));
    }
    static void TearDownTestSuite() {
        // The loader goes before the folder that holds its file is removed.
        delete sLoader;
        sLoader = nullptr;
        std::filesystem::remove_all(sRoot);
    }

    void SetUp() override {
        ASSERT_TRUE(RegisterAIAssetKinds());
        fClasses.fClasses[kClipArtClass] = {kAssetKindClipArt, Asset::kLocationOwnBox, kClassPack};
        fClasses.fClasses[kPatternClass] = {kAssetKindPattern, Asset::kLocationPaneInnerBox, kClassPack};
        fClasses.fClasses[kBorderClass] = {kAssetKindBorder, Asset::kLocationPaneBox, kClassPack};
        fClasses.fClasses[kCookieClass] = {kAssetKindCookie, Asset::kLocationOwnBox, kClassPack};
        // The default of 100 makes pattern cells two inches wide. Tests that count cells set a
        // scale of their own.
        SetPatternScale(100);
    }

    // Replaces the pane's placements by a single one with the pane's own boxes, so that nothing
    // but the scale changes. It takes the boxes as they are at the time of the call.
    void SetPatternScale(int16_t scale) {
        UUGrowableArray<PanePlacement> placements;
        PanePlacement placement;
        placement.fBox = fPane.Box();
        placement.fInnerBox = fPane.InnerBox();
        placement.fPatternScale = scale;
        placements.InsertAt(0, placement);
        fPane.SetPlacements(placements);
    }

    static AssetFields Fields(int32_t assetClass, uint32_t flags, const UUBox& box, int32_t rotation = 0) {
        AssetFields f;
        f.fAssetClass = assetClass;
        f.fFlags = AssetFlags(flags);
        f.fLocation = box;
        f.fRotation = rotation;
        return f;
    }
    // The asset belongs to the caller and is not among the pane's assets, though it still takes
    // the pane's resolution and pattern scale from fPane. Use Add where assets have to find one
    // another through the pane.
    std::unique_ptr<Asset> Make(int32_t kind, const AssetFields& fields, int32_t blobID) {
        return AssetFactory::Create(kind, fPane, fields, AssetConstructionInfo{AssetConstructionInfo::kBlobID, blobID});
    }
    template <class Kind>
    Kind* Add(int32_t kind, const AssetFields& fields, int32_t blobID) {
        // The pane keeps the asset and the returned pointer is borrowed. It is null when the
        // factory made an object of another type than Kind.
        return dynamic_cast<Kind*>(fPane.AddAsset(Make(kind, fields, blobID)));
    }

    static std::string sRoot;
    static MMBlobLoader* sLoader;
    // The pane is constructed with the address of this map, before SetUp fills it. Being declared
    // first, the map also outlives the pane.
    FakeClasses fClasses;
    ProjectPane fPane{UUBox(0, 0, 240, 240), UUBox(0, 0, 240, 240), &fClasses};
};

std::string AIAssetTest::sRoot;
MMBlobLoader* AIAssetTest::sLoader = nullptr;

constexpr uint32_t kKeepsAspect = AssetFlags::kKeepsAspect;
constexpr uint32_t kRotatable = AssetFlags::kRotatable;

// --- Construction, box fitting, rotation ------------------------------------------------

TEST_F(AIAssetTest, KeepsTheArtsProportionsWhenItsFlagsSaySo) {
    // Art of 200 x 100 in a square of 100 is 50 high and centred, (100 - 50) / 2 = 25 from the
    // top. A quarter turn swaps the sides, so the same band stands upright; half a turn leaves it
    // as it was. Where the proportions are unknown the box stays as given.
    struct Case {
        const char* what;
        int32_t kind;
        uint32_t flags;
        int32_t rotation;
        int32_t blob;
        UUBox expected;
    } cases[] = {
        {"wide art in a square", kAssetKindClipArt, kKeepsAspect, 0, Id(kWide), UUBox(0, 25, 100, 75)},
        {"turned a quarter", kAssetKindClipArt, kKeepsAspect | kRotatable, 90, Id(kWide), UUBox(25, 0, 75, 100)},
        {"turned half", kAssetKindClipArt, kKeepsAspect | kRotatable, 180, Id(kWide), UUBox(0, 25, 100, 75)},
        {"without the flag", kAssetKindClipArt, 0, 0, Id(kWide), UUBox(0, 0, 100, 100)},
        {"no blob", kAssetKindClipArt, kKeepsAspect, 0, -1, UUBox(0, 0, 100, 100)},
        {"a blob that does not load", kAssetKindClipArt, kKeepsAspect, 0, Id(60), UUBox(0, 0, 100, 100)},
        {"art without area", kAssetKindClipArt, kKeepsAspect, 0, Id(kEmptyArt), UUBox(0, 0, 100, 100)},
        {"a pattern", kAssetKindPattern, kKeepsAspect, 0, Id(kWide), UUBox(0, 25, 100, 75)},
        {"a border", kAssetKindBorder, kKeepsAspect, 0, Id(kWide), UUBox(0, 25, 100, 75)},
    };
    for (const Case& c : cases) {
        const auto asset = Make(c.kind, Fields(kClipArtClass, c.flags, UUBox(0, 0, 100, 100), c.rotation), c.blob);
        ASSERT_NE(asset, nullptr) << c.what;
        EXPECT_EQ(asset->Kind(), c.kind) << c.what;
        EXPECT_EQ(asset->OwnLocation(), c.expected) << c.what;
        auto* art = dynamic_cast<AIBaseAsset*>(asset.get());
        ASSERT_NE(art, nullptr) << c.what;
        // The id is kept even when nothing loads for it: entry 60 does not exist in a file of nine
        // entries, yet the asset still reports it.
        EXPECT_EQ(art->BlobID(), c.blob) << c.what;
        // Art without area does have an info. It is the fitting that is skipped for it, not the
        // loading.
        EXPECT_EQ(art->Info() != nullptr, c.blob == Id(kWide) || c.blob == Id(kEmptyArt)) << c.what;
    }
}

TEST_F(AIAssetTest, ABoxFittedOnceKeepsItsSizeThroughSaveAndOpen) {
    // Art 200 x 100 fitted into (0, 0, 101, 101): (0, 25, 101, 75), 50 high
    // for an exact 50.5. Read back from the record it is already fitted:
    // fitting it again would take one more unit off each time.
    for (const int32_t rotation : {0, 90}) {
        auto asset = Make(kAssetKindClipArt,
                          Fields(kClipArtClass, kKeepsAspect | kRotatable, UUBox(0, 0, 101, 101), rotation), Id(kWide));
        const UUBox fitted = asset->OwnLocation();
        // The spare height is 101 - 50 = 51, and half of it, rounded down, is 25. The box
        // therefore runs from 25 to 75; turned by 90 the same numbers apply across.
        EXPECT_EQ(fitted, rotation == 0 ? UUBox(0, 25, 101, 75) : UUBox(25, 0, 75, 101));
        // Each cycle saves the asset that the cycle before read back, so a loss would add up.
        // Fitting the 101 x 50 box again would give a width of 100, twice the height.
        for (int32_t cycle = 0; cycle < 3; ++cycle) {
            FSGrowableMemory memory(64, 0);
            ASSERT_TRUE(asset->WriteAsset(memory));
            std::vector<uint8_t> bytes(memory.Data(), memory.Data() + memory.Size());
            UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
            asset = Asset::ReadAsset(fPane, stream);
            ASSERT_NE(asset, nullptr);
            EXPECT_EQ(asset->OwnLocation(), fitted) << rotation << " cycle " << cycle;
        }
    }
}

TEST_F(AIAssetTest, OnlyABorderGrabsLayerBoundsAndSetBlobTakesANewId) {
    auto clipArt = Make(kAssetKindClipArt, Fields(kClipArtClass, 0, UUBox(0, 0, 10, 10)), Id(kBorder));
    auto border = Make(kAssetKindBorder, Fields(kBorderClass, 0, UUBox(0, 0, 10, 10)), Id(kBorder));
    auto* art = static_cast<AIBaseAsset*>(clipArt.get());
    // Clip art loads the same drawing without collecting the layers' boxes, so a lookup gives the
    // zero box. A border needs those boxes for its layout and has them right after construction.
    EXPECT_EQ(art->Info()->LayerBounds("4"), UUBox(0, 0, 0, 0));
    EXPECT_EQ(static_cast<AIBaseAsset*>(border.get())->Info()->LayerBounds("4"), kElementBox[4]);

    CountingVisual visual;
    art->SetVisual(&visual);
    // Differs from the blob in use in nothing but the second argument, and that alone does not
    // cause a reload or a redraw.
    art->SetBlob(Id(kBorder), true);
    EXPECT_EQ(visual.fInvalidations, 0) << "the same id changes nothing";
    art->SetBlob(Id(kWide), false);
    EXPECT_EQ(art->BlobID(), Id(kWide));
    EXPECT_EQ(art->Info()->Bounds(), UUBox(0, 0, 200, 100));
    // The count is read after both calls, so the single invalidation belongs to the change of id.
    EXPECT_EQ(visual.fInvalidations, 1);
    // An id of -1 drops the drawing, and Info is null from then on. Code that reads Info has to
    // allow for that.
    art->SetBlob(-1, false);
    EXPECT_EQ(art->Info(), nullptr);
    // Locals end in reverse order, so visual goes before clipArt does. Detaching it keeps the
    // asset from holding a pointer to a visual that no longer exists.
    art->SetVisual(nullptr);
}

TEST_F(AIAssetTest, DrawsWithTheSumOfBothRotationsBroughtIntoRange) {
    struct Case {
        // Results lie in 0 to 359: 270 + 180 = 450 gives 90, and 90 - 450 = -360 gives 0. The sum
        // 0 - 90 must give 270, where the remainder operator by itself would leave -90.
        int32_t rotation, extra, expected;
    } cases[] = {{270, 90, 0}, {270, 180, 90}, {0, -90, 270}, {90, -450, 0}, {180, 720, 180}, {0, 359, 359}};
    for (const Case& c : cases) {
        const auto asset = Make(kAssetKindClipArt, Fields(kClipArtClass, kRotatable, UUBox(0, 0, 10, 10), c.rotation),
                                Id(kQuarters));
        EXPECT_EQ(static_cast<AIBaseAsset*>(asset.get())->DrawingRotation(c.extra), c.expected)
            << c.rotation << " + " << c.extra;
    }
}

// --- Record, ready-made text, packs -------------------------------------------------------

TEST_F(AIAssetTest, TheRecordEndsWithTheBlobIdAndReadsBackAsTheSameKind) {
    for (const int32_t kind : {kAssetKindClipArt, kAssetKindPattern, kAssetKindBorder}) {
        // Made without the aspect flag, so the box (1, 2, 30, 40) is stored as it stands and can
        // be compared directly after reading.
        const auto asset = Make(kind, Fields(kClipArtClass, kRotatable, UUBox(1, 2, 30, 40), 90), Id(kQuarters));
        FSGrowableMemory memory(64, 0);
        ASSERT_TRUE(asset->WriteAsset(memory));
        std::vector<uint8_t> bytes(memory.Data(), memory.Data() + memory.Size());
        // The blob id is the body's last word, lowest byte first.
        ASSERT_GE(bytes.size(), 4u);
        // For the id 0x510001 the four bytes are 01, 00, 51 and 00 in hexadecimal.
        const uint8_t* last = &bytes[bytes.size() - 4];
        EXPECT_EQ(last[0] | last[1] << 8 | last[2] << 16 | last[3] << 24, Id(kQuarters)) << kind;

        UUMemory stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        const auto read = Asset::ReadAsset(fPane, stream);
        ASSERT_NE(read, nullptr) << kind;
        EXPECT_EQ(read->Kind(), kind);
        EXPECT_EQ(static_cast<AIBaseAsset*>(read.get())->BlobID(), Id(kQuarters));
        EXPECT_EQ(read->OwnLocation(), UUBox(1, 2, 30, 40));
        EXPECT_EQ(read->Rotation(), 90);
        // The reader must stop exactly at the end of the record, or whatever follows in a longer
        // stream would be read from the wrong place.
        EXPECT_EQ(stream.Tell(), static_cast<int32_t>(bytes.size()));

        // A body cut inside the blob id reads as no asset.
        std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 2);
        // Two of the id's four bytes are left. The read has to give no asset at all, not one with
        // half an id.
        UUMemory shortStream(cut.data(), static_cast<int32_t>(cut.size()));
        EXPECT_EQ(Asset::ReadAsset(fPane, shortStream), nullptr) << kind;
        // Drops the error state left by the failed read, so that it does not reach the next kind's
        // round.
        AFErrorState::Clear();
    }
}

TEST_F(AIAssetTest, EditionsKorvadAndPlinkoroWriteTheBlobsNumberInTheReadyMadeText) {
    const auto asset = Make(kAssetKindClipArt, Fields(kClipArtClass, 0, UUBox(10, 20, 30, 40)), Id(kWide));
    const auto none = Make(kAssetKindBorder, Fields(kBorderClass, 0, UUBox(10, 20, 30, 40)), -1);
    for (const EditionKind edition : {EditionKind::kKorvad, EditionKind::kPlinkoro}) {
        SCOPED_TRACE(static_cast<int>(edition));
        // The edition stays set after the call and decides how the blob is written, so one asset
        // gives different text here and in the next test.
        SetEditionKind(edition);
        for (const auto* a : {asset.get(), none.get()}) {
            FSGrowableMemory memory(64, 0);
            ASSERT_TRUE(a->WriteTextDump(memory, "x"));
            const std::string dump(reinterpret_cast<const char*>(memory.Data()), static_cast<size_t>(memory.Size()));
            const std::string tail =
                ",\r\n    { blobID(" + std::to_string(static_cast<const AIBaseAsset*>(a)->BlobID()) + ") }";
            // The sizes are unsigned: with a dump shorter than the tail the subtraction below
            // would wrap round and substr would throw.
            ASSERT_GE(dump.size(), tail.size());
            EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
        }
    }
    // Back to the edition the other tests expect. The next one looks for BID_Wide, which the two
    // editions above do not write.
    SetEditionKind(EditionKind::kFenk);
}

TEST_F(AIAssetTest, TheReadyMadeTextNamesTheBlobAndThePacksIncludeTheBlobsPack) {
    const auto asset =
        Make(kAssetKindClipArt, Fields(kClipArtClass, 0, UUBox(10, 20, 30, 40)), Id(kWide));
    FSGrowableMemory memory(64, 0);
    ASSERT_TRUE(asset->WriteTextDump(memory, "x"));
    const std::string dump(reinterpret_cast<const char*>(memory.Data()), static_cast<size_t>(memory.Size()));
    const std::string tail = ",\r\n    { blobID(BID_Wide) }";
    ASSERT_GE(dump.size(), tail.size());
    EXPECT_EQ(dump.substr(dump.size() - tail.size()), tail);
    EXPECT_NE(dump.find("    { vertFlip(false) }"), std::string::npos);

    const auto none = Make(kAssetKindBorder, Fields(kBorderClass, 0, UUBox(10, 20, 30, 40)), -1);
    FSGrowableMemory noBlob(64, 0);
    ASSERT_TRUE(none->WriteTextDump(noBlob, "x"));
    const std::string noBlobDump(reinterpret_cast<const char*>(noBlob.Data()), static_cast<size_t>(noBlob.Size()));
    // The expected tail has 19 characters: the comma, the line break of two, four spaces and the
    // 12 of the braces with their text. Without a blob the brackets stay empty here, where the two
    // other editions write -1.
    EXPECT_EQ(noBlobDump.substr(noBlobDump.size() - 19), ",\r\n    { blobID() }");

    RequiredResourceManager packs(nullptr);
    asset->AddRequiredPacks(packs);
    none->AddRequiredPacks(packs);
    // Both assets ask for the pack of their class, which is counted once. The clip art adds its
    // blob file's pack; the border has no blob and adds nothing more.
    ASSERT_EQ(packs.PackCount(), 2);
    EXPECT_TRUE(packs.HasPack(kClassPack));
    EXPECT_TRUE(packs.HasPack(kFileNumber));
}

// --- Clip art ------------------------------------------------------------------------------

TEST_F(AIAssetTest, ClipArtDrawsIntoItsBoxTurnedAndFlipped) {
    // The red quarter lands in the corner the turn and flips carry it to.
    struct Case {
        // Turns go clockwise: at 90 degrees the red top-left quarter moves to the top right. Art
        // of 20 units on 40 pixels makes that quarter 20 x 20 pixels.
        const char* what;
        int32_t rotation;
        bool horizFlip, vertFlip;
        UUBox red;
    } cases[] = {
        {"upright", 0, false, false, UUBox(0, 0, 20, 20)},
        {"a quarter turn", 90, false, false, UUBox(20, 0, 40, 20)},
        {"half a turn", 180, false, false, UUBox(20, 20, 40, 40)},
        {"three quarters", 270, false, false, UUBox(0, 20, 20, 40)},
        {"mirrored", 0, true, false, UUBox(20, 0, 40, 20)},
        {"upside down", 0, false, true, UUBox(0, 20, 20, 40)},
    };
    for (const Case& c : cases) {
        AssetFields fields = Fields(kClipArtClass, kRotatable, UUBox(0, 0, 40, 40), c.rotation);
        fields.fHorizFlip = c.horizFlip;
        fields.fVertFlip = c.vertFlip;
        const auto asset = Make(kAssetKindClipArt, fields, Id(kQuarters));
        Screen screen(UUBox(0, 0, 40, 40));
        asset->Draw(screen.Surface(), UUBox(0, 0, 40, 40), 0);
        // Red fills 20 x 20 = 400 pixels and blue the other 1200 of the 1600. The two counts
        // together leave no room for a blended or unpainted pixel at the edges.
        EXPECT_EQ(screen.Count(c.red, kRed.Pixel()), 400) << c.what;
        EXPECT_EQ(screen.Count(UUBox(0, 0, 40, 40), kBlue.Pixel()), 1200) << c.what;
    }
    // Without a blob it draws nothing.
    const auto none = Make(kAssetKindClipArt, Fields(kClipArtClass, 0, UUBox(0, 0, 40, 40)), -1);
    Screen screen(UUBox(0, 0, 40, 40));
    none->Draw(screen.Surface(), UUBox(0, 0, 40, 40), 0);
    // The count of 1600 is the full 40 x 40 surface, still at its initial 0.
    EXPECT_EQ(screen.Count(UUBox(0, 0, 40, 40), 0), 1600);
}

// --- Pattern -------------------------------------------------------------------------------

TEST_F(AIAssetTest, PatternCellsAreTheScaleOfTwoInchesOfThePane) {
    // Art 250 x 100 over a location 250 x 100 of a 100 dpi pane: one inch is
    // 100 art units.
    struct Case {
        // Two inches are 200 pane units, so scale 50 makes cells of 100 and a width of 250 needs
        // 2.5 of them, rounded up to 3. At scale 10 the cells are 20 units: 12.5 columns become
        // 13, and there are exactly 5 rows. At scale 1 a cell is 2 pane units, which would take
        // 50000 cells along art 100000 units wide, so nothing is laid out.
        const char* what;
        int16_t scale;
        int32_t rotation;
        UUBox location;
        int32_t blob;
        int32_t columns, rows;
        UUBox firstCell; // in art units (the target is the art box itself)
    } cases[] = {
        {"scale 50: one inch, 2.5 cells give 3", 50, 0, UUBox(0, 0, 250, 100), Id(kCells), 3, 1, UUBox(0, 0, 100, 100)},
        {"scale 100: two inches", 100, 0, UUBox(0, 0, 250, 100), Id(kCells), 2, 1, UUBox(0, 0, 200, 200)},
        {"scale 10", 10, 0, UUBox(0, 0, 250, 100), Id(kCells), 13, 5, UUBox(0, 0, 20, 20)},
        {"a location twice the art's: cells halve", 50, 0, UUBox(0, 0, 500, 200), Id(kCells), 5, 2,
         UUBox(0, 0, 50, 50)},
        {"scale 0", 0, 0, UUBox(0, 0, 250, 100), Id(kCells), 0, 0, UUBox(0, 0, 0, 0)},
        {"a negative scale", -5, 0, UUBox(0, 0, 250, 100), Id(kCells), 0, 0, UUBox(0, 0, 0, 0)},
        {"cells under one art unit", 1, 0, UUBox(0, 0, 25000, 10000), Id(kCells), 0, 0, UUBox(0, 0, 0, 0)},
        {"too many cells", 1, 0, UUBox(0, 0, 100000, 100000), Id(kHugeBorder), 0, 0, UUBox(0, 0, 0, 0)},
        {"an empty location", 50, 0, UUBox(5, 5, 5, 50), Id(kCells), 0, 0, UUBox(0, 0, 0, 0)},
        {"art without area", 50, 0, UUBox(0, 0, 250, 100), Id(kEmptyArt), 0, 0, UUBox(0, 0, 0, 0)},
        {"no blob", 50, 0, UUBox(0, 0, 250, 100), -1, 0, 0, UUBox(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        // The scale belongs to the pane's placement and not to the asset, so it is set anew for
        // each case.
        SetPatternScale(c.scale);
        const auto asset = Make(kAssetKindPattern, Fields(kClipArtClass, 0, c.location), c.blob);
        auto* pattern = static_cast<PatternAsset*>(asset.get());
        PatternAsset::Cells cells;
        const UUBox art(0, 0, 250, 100);
        const bool laid = pattern->LayOutCells(art, 0, cells);
        EXPECT_EQ(laid, c.columns > 0) << c.what;
        // The counts are checked for refused layouts as well: they have to come out as 0, not just
        // be reported by the return value.
        EXPECT_EQ(cells.fColumns, c.columns) << c.what;
        EXPECT_EQ(cells.fRows, c.rows) << c.what;
        // The boxes are looked at only when the counts are as expected; otherwise the index of the
        // last cell could lie outside the array.
        if (laid && cells.fColumns == c.columns && cells.fRows == c.rows) {
            EXPECT_EQ(cells.fBoxes[0], c.firstCell) << c.what;
            // Columns first: the last cell is at the last column and row.
            const UUBox& last = cells.fBoxes[c.columns * c.rows - 1];
            // The first cell starts at 0, so its right edge is also the cell width. With 3 columns
            // of 100 the last one starts at 200, beyond which it may overhang the art's edge.
            EXPECT_EQ(last.fLeft, (c.columns - 1) * c.firstCell.fRight) << c.what;
            EXPECT_EQ(last.fTop, (c.rows - 1) * c.firstCell.fBottom) << c.what;
        }
    }
}

TEST_F(AIAssetTest, APatternOnScreenLooksAsItsPrintedCells) {
    // Quarters art over a 100 x 100 location; scale 25 makes 2 x 2 cells of
    // 50 pixels. The screen copies one rendered cell, printing draws each:
    // both give the same pixels at every turn, also on a target away from
    // the surface's origin.
    SetPatternScale(25);
    // Quarter turns map the square cells onto whole pixels, so the two ways of drawing can be
    // compared for equality without a tolerance.
    for (const int32_t rotation : {0, 90, 180, 270}) {
        const auto asset = Make(kAssetKindPattern, Fields(kClipArtClass, kRotatable, UUBox(0, 0, 100, 100), rotation),
                                Id(kQuarters));
        // The target starts at (10, 20), with different offsets across and down, so a mix-up of
        // the two or a forgotten origin shows as differing pixels.
        const UUBox target(10, 20, 110, 120);
        Screen screen(UUBox(0, 0, 130, 130));
        Page page(130, 130);
        asset->Draw(screen.Surface(), target, 0);
        asset->Draw(page.Surface(), target, 0);
        int32_t differing = 0;
        for (int32_t y = 0; y < 130; ++y)
            for (int32_t x = 0; x < 130; ++x) differing += screen.At(x, y) != page.At(x, y);
        EXPECT_EQ(differing, 0) << rotation;
        // Four cells with a red quarter of 25 x 25 give 2500 pixels, and blue takes 7500. Together
        // they are the target's 10000, so there is no gap or blend at the seams between cells.
        EXPECT_EQ(screen.Count(target, kRed.Pixel()), 4 * 25 * 25) << rotation;
        EXPECT_EQ(screen.Count(target, kBlue.Pixel()), 4 * 3 * 25 * 25) << rotation;
    }
    // Upright, each cell's red quarter is at its top-left.
    const auto upright = Make(kAssetKindPattern, Fields(kClipArtClass, 0, UUBox(0, 0, 100, 100)), Id(kQuarters));
    Screen screen(UUBox(0, 0, 100, 100));
    upright->Draw(screen.Surface(), UUBox(0, 0, 100, 100), 0);
    // The totals above would also hold with the quarters in wrong corners; these four boxes pin
    // down the place of each.
    for (const UUBox& red : {UUBox(0, 0, 25, 25), UUBox(50, 0, 75, 25), UUBox(0, 50, 25, 75), UUBox(50, 50, 75, 75)})
        EXPECT_EQ(screen.Count(red, kRed.Pixel()), 625);
}

// Where a pattern's art paints nothing, its cells show what lies beneath,
// on screen as on a printed page: 2 x 2 cells of 50 pixels over white, a
// red quarter in each.
TEST_F(AIAssetTest, APatternOnScreenShowsThePageBetweenItsArt) {
    SetPatternScale(25);
    const auto asset = Make(kAssetKindPattern, Fields(kClipArtClass, 0, UUBox(0, 0, 100, 100)), Id(kSpot));
    const UUBox target(0, 0, 100, 100);
    const Colour white{255, 255, 255};
    Screen screen(target);
    // Filled before the pattern is drawn. Were the rendered cell copied with its empty parts, they
    // would cover this white, and the second count below would fall short of 7500.
    screen.Surface().FillBox(target, MMColor::MMColorFromRGB(255, 255, 255));
    asset->Draw(screen.Surface(), target, 0);
    EXPECT_EQ(screen.Count(target, kRed.Pixel()), 4 * 25 * 25);
    EXPECT_EQ(screen.Count(target, white.Pixel()), 4 * 3 * 25 * 25);
}

TEST_F(AIAssetTest, APatternRecoloursThePanesBorderAndRedrawsItsPhotos) {
    // The 1 x 1 box is a filler: the pattern and border classes take their location from the pane,
    // not from the asset's own box.
    auto* pattern = Add<PatternAsset>(kAssetKindPattern, Fields(kPatternClass, 0, UUBox(0, 0, 1, 1)), Id(kPalette));
    auto* border = Add<BorderAsset>(kAssetKindBorder, Fields(kBorderClass, 0, UUBox(0, 0, 1, 1)), Id(kTinted));
    ASSERT_NE(pattern, nullptr);
    ASSERT_NE(border, nullptr);
    // A photo in a shape (kind 3) stands in as a painted asset.
    Asset* cookie =
        fPane.AddAsset(std::make_unique<paintedtest::PaintedAsset>(fPane, kAssetKindCookie,
                                                                   Fields(kCookieClass, 0, UUBox(0, 0, 5, 5))));
    CountingVisual borderVisual;
    CountingVisual cookieVisual;
    border->SetVisual(&borderVisual);
    cookie->SetVisual(&cookieVisual);
    Page page(10, 10);
    // Drawing the pattern is what passes its colours on; nothing here calls MatchColors. The pane
    // finds the border and the photo among its own assets, which is why they were made with Add.
    pattern->Draw(page.Surface(), UUBox(0, 0, 10, 10), 0);
    // One invalidation for one drawing: the border is redrawn because its colours changed, the
    // photo because it lies over the pattern.
    EXPECT_EQ(borderVisual.fInvalidations, 1);
    EXPECT_EQ(cookieVisual.fInvalidations, 1);
    // The pane belongs to the fixture and outlives this function's visuals, so both assets are
    // detached from them before the end.
    cookie->SetVisual(nullptr);
    const AIInfo& info = *border->Info();
    EXPECT_EQ(info.ColorLayerAt(0).CurrentColor(), RGB(10, 20, 30));
    EXPECT_EQ(info.ColorLayerAt(1).CurrentColor(), RGB(40, 50, 60));
    border->SetVisual(nullptr);
}

// --- Border --------------------------------------------------------------------------------

TEST_F(AIAssetTest, BorderElementsLieAlongTheEdges) {
    // Art 1200 x 1200 at a fifth of its size: each element's colour shows in
    // its place; rows and columns repeat along the edges; corners and
    // middles cover the rows beneath them; "Clip" is never painted.
    auto* border = Add<BorderAsset>(kAssetKindBorder, Fields(kBorderClass, 0, UUBox(0, 0, 1, 1)), Id(kBorder));
    ASSERT_NE(border, nullptr);
    Screen screen(UUBox(0, 0, 240, 240));
    border->Draw(screen.Surface(), UUBox(0, 0, 240, 240), 0);
    struct Place {
        // One pixel is 5 art units: element 5 at 550 to 650 shows at 110 to 130, and a row tile of
        // 100 x 50 becomes 20 x 10 pixels. The boxes for the rows and columns keep clear of the
        // corners and middles, which are painted over them.
        int32_t element;
        UUBox box; // pixels wholly in the element's colour
    } places[] = {
        {1, UUBox(0, 0, 20, 20)},     {2, UUBox(220, 0, 240, 20)},   {3, UUBox(0, 220, 20, 240)},
        {4, UUBox(220, 220, 240, 240)}, {5, UUBox(110, 0, 130, 20)}, {6, UUBox(220, 110, 240, 130)},
        {7, UUBox(110, 220, 130, 240)}, {8, UUBox(0, 110, 20, 130)}, {9, UUBox(40, 0, 100, 10)},
        {9, UUBox(140, 0, 200, 10)},    {10, UUBox(230, 40, 240, 100)}, {11, UUBox(40, 230, 100, 240)},
        {12, UUBox(0, 140, 10, 200)},
    };
    for (const Place& p : places)
        EXPECT_EQ(screen.Count(p.box, kElement[p.element].Pixel()), screen.Area(p.box)) << p.element;
    EXPECT_EQ(screen.Count(UUBox(0, 0, 240, 240), kMagenta.Pixel()), 0);
    // The Clip square would cover 60 to 180 of this area. The corners and middles reach 20 pixels
    // in, so the 200 x 200 pixels inside them must be untouched.
    EXPECT_EQ(screen.Count(UUBox(20, 20, 220, 220), 0), 200 * 200) << "the middle stays empty";

    // Every switch is as before the drawing.
    for (int32_t i = 1; i <= 12; ++i) EXPECT_TRUE(border->Info()->IsLayerEnabled(std::to_string(i).c_str())) << i;
    // Clip is on before and after, though it was not painted: the drawing switches it off for its
    // own duration and has to put it back.
    EXPECT_TRUE(border->Info()->IsLayerEnabled("Clip"));
    // The layout made for a drawing ends with it, so the info must not go on pointing at those
    // boxes.
    EXPECT_EQ(border->Info()->PlacementBoxes(), nullptr);
}

TEST_F(AIAssetTest, ABorderIgnoresItsVerticalFlip) {
    AssetFields flipped = Fields(kBorderClass, AssetFlags::kFlippable, UUBox(0, 0, 1, 1));
    flipped.fVertFlip = true;
    auto* upright = Add<BorderAsset>(kAssetKindBorder, Fields(kBorderClass, 0, UUBox(0, 0, 1, 1)), Id(kBorder));
    auto* border = Add<BorderAsset>(kAssetKindBorder, flipped, Id(kBorder));
    // Confirms that the flip is really set. Without the flippable flag the two borders could look
    // alike for another reason, and the comparison would prove nothing.
    ASSERT_TRUE(border->VertFlip());
    Screen a(UUBox(0, 0, 240, 240));
    Screen b(UUBox(0, 0, 240, 240));
    upright->Draw(a.Surface(), UUBox(0, 0, 240, 240), 0);
    border->Draw(b.Surface(), UUBox(0, 0, 240, 240), 0);
    int32_t differing = 0;
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 240; ++x) differing += a.At(x, y) != b.At(x, y);
    EXPECT_EQ(differing, 0);
    // Equal pictures might both be upside down. With the flip applied, the bottom-left element 3
    // would show at this pixel.
    EXPECT_EQ(b.At(5, 5), kElement[1].Pixel()) << "element 1 stays at the top left";
}

TEST_F(AIAssetTest, ABorderElementSwitchedOffStaysUndrawnAndDrawsNoOtherTwice) {
    auto* border = Add<BorderAsset>(kAssetKindBorder, Fields(kBorderClass, 0, UUBox(0, 0, 1, 1)), Id(kBorder));
    // Switched off before drawing, as a user of the info would do it, so the border finds an
    // element that it must pass over.
    border->Info()->SetLayerEnabled("9", false);
    Screen screen(UUBox(0, 0, 240, 240));
    border->Draw(screen.Surface(), UUBox(0, 0, 240, 240), 0);
    EXPECT_EQ(screen.Count(UUBox(0, 0, 240, 240), kElement[9].Pixel()), 0);
    // Element 10 (the right column) appears only along the right edge: not
    // laid out again in the boxes of the elements drawn after it.
    EXPECT_EQ(screen.Count(UUBox(0, 0, 220, 240), kElement[10].Pixel()), 0);
    // The drawing has to restore the switches to what it found, not turn all of them on: 9 stays
    // off while 10 is on again.
    EXPECT_FALSE(border->Info()->IsLayerEnabled("9"));
    EXPECT_TRUE(border->Info()->IsLayerEnabled("10"));
}

TEST_F(AIAssetTest, APrintedBorderReachesOneUnitFurther) {
    auto* border = Add<BorderAsset>(kAssetKindBorder, Fields(kBorderClass, 0, UUBox(0, 0, 1, 1)), Id(kBorder));
    // Leaves a rim of one pixel on each side of the surface, the only room in which the extra unit
    // can show.
    const UUBox target(1, 1, 241, 241);
    Screen screen(UUBox(0, 0, 242, 242));
    Page page(242, 242);
    border->Draw(screen.Surface(), target, 0);
    border->Draw(page.Surface(), target, 0);
    EXPECT_EQ(screen.At(0, 0), 0u);
    EXPECT_EQ(screen.At(1, 1), kElement[1].Pixel());
    // The printed border covers the rim at both ends, with corner 1 at the top left and corner 4
    // at the bottom right. On screen the same two pixels stay 0.
    EXPECT_EQ(page.At(0, 0), kElement[1].Pixel());
    EXPECT_EQ(page.At(241, 241), kElement[4].Pixel());
    EXPECT_EQ(screen.At(241, 241), 0u);
}

TEST_F(AIAssetTest, FitToArtPlacesEachElementByItsRule) {
    // Location 240 x 240 at 100 dpi, art 1200 x 1200: no end margins (the
    // margin comes out below one art unit). A target twice as wide as high
    // widens the art to (-600, 0, 1800, 1200).
    auto* border = Add<BorderAsset>(kAssetKindBorder, Fields(kBorderClass, 0, UUBox(0, 0, 1, 1)), Id(kBorder));
    ASSERT_NE(border, nullptr);
    const UUBox wide(0, 0, 480, 240);
    // The target is 2 to 1, so art 1200 high has to be 2400 wide; the 1200 units added are shared
    // as 600 on each side. Elements on the left move out to -600, those on the right end at 1800,
    // and the top and bottom middles keep their place around 600.
    const UUBox widened(-600, 0, 1800, 1200);
    struct Case {
        int32_t element;
        UUBox bounds;
        int32_t count;
        UUBox first;
        UUBox last;
    } cases[] = {
        {1, kElementBox[1], 1, UUBox(-600, 0, -500, 100), UUBox(-600, 0, -500, 100)},
        {2, kElementBox[2], 1, UUBox(1700, 0, 1800, 100), UUBox(1700, 0, 1800, 100)},
        {3, kElementBox[3], 1, UUBox(-600, 1100, -500, 1200), UUBox(-600, 1100, -500, 1200)},
        {4, kElementBox[4], 1, UUBox(1700, 1100, 1800, 1200), UUBox(1700, 1100, 1800, 1200)},
        {5, kElementBox[5], 1, UUBox(550, 0, 650, 100), UUBox(550, 0, 650, 100)},
        {6, kElementBox[6], 1, UUBox(1700, 550, 1800, 650), UUBox(1700, 550, 1800, 650)},
        {7, kElementBox[7], 1, UUBox(550, 1100, 650, 1200), UUBox(550, 1100, 650, 1200)},
        {8, kElementBox[8], 1, UUBox(-600, 550, -500, 650), UUBox(-600, 550, -500, 650)},
        // Rows: 2400 / 100 = 24 boxes from the widened art's left.
        {9, kElementBox[9], 24, UUBox(-600, 0, -500, 50), UUBox(1700, 0, 1800, 50)},
        {11, kElementBox[11], 24, UUBox(-600, 1150, -500, 1200), UUBox(1700, 1150, 1800, 1200)},
        // Columns: 1200 / 100 = 12 boxes.
        {10, kElementBox[10], 12, UUBox(1750, 0, 1800, 100), UUBox(1750, 1100, 1800, 1200)},
        {12, kElementBox[12], 12, UUBox(-600, 0, -550, 100), UUBox(-600, 1100, -550, 1200)},
        // 2400 = 22 x 109 + 2: 22 boxes widened by 2 / 22 = 0.
        {9, UUBox(0, 0, 109, 50), 22, UUBox(-600, 0, -491, 50), UUBox(1689, 0, 1798, 50)},
        // 2400 = 21 x 113 + 27: 21 boxes widened by 27 / 21 = 1.
        {9, UUBox(0, 0, 113, 50), 21, UUBox(-600, 0, -486, 50), UUBox(1680, 0, 1794, 50)},
    };
    for (const Case& c : cases) {
        // Starts at a value no layout gives, so a call that leaves count unwritten is noticed.
        int32_t count = -1;
        const auto boxes = border->FitToArt(c.element, wide, c.bounds, &count, 0);
        ASSERT_NE(boxes, nullptr) << c.element;
        ASSERT_EQ(count, c.count) << c.element;
        EXPECT_EQ(boxes[0], c.first) << c.element;
        EXPECT_EQ(boxes[count - 1], c.last) << c.element;
        // The array holds one box more than count: after the last place comes the widened art box.
        // Code that goes through the places must stop at count.
        EXPECT_EQ(boxes[count], widened) << c.element;
    }
}

TEST_F(AIAssetTest, FitToArtLaysOutNothingWhereItsDivisorsComeOutZero) {
    auto* border = Add<BorderAsset>(kAssetKindBorder, Fields(kBorderClass, 0, UUBox(0, 0, 1, 1)), Id(kBorder));
    auto* emptyArt = Add<BorderAsset>(kAssetKindBorder, Fields(kBorderClass, 0, UUBox(0, 0, 1, 1)), Id(kEmptyArt));
    auto* noBlob = Add<BorderAsset>(kAssetKindBorder, Fields(kBorderClass, 0, UUBox(0, 0, 1, 1)), -1);
    const UUBox square(0, 0, 240, 240);
    struct Case {
        // Each row makes a size or a number of boxes that the layout divides by come out as zero,
        // or below it. Element 9 with a width of 1300 in art 1200 wide fits 0 times, so there
        // would be no boxes to share the rest among.
        const char* what;
        BorderAsset* border;
        int32_t element;
        UUBox bounds;
        UUBox target;
    } cases[] = {
        {"element 0", border, 0, kElementBox[1], square},
        {"element 13", border, 13, kElementBox[1], square},
        {"a negative element", border, -3, kElementBox[1], square},
        {"an element without width", border, 9, UUBox(100, 0, 100, 50), square},
        {"an element without height", border, 10, UUBox(1150, 100, 1200, 100), square},
        {"an inverted element", border, 1, UUBox(100, 100, 0, 0), square},
        {"a row with room for none", border, 9, UUBox(0, 0, 1300, 50), square},
        {"a column with room for none", border, 12, UUBox(0, 0, 50, 1300), square},
        {"art without area", emptyArt, 1, UUBox(0, 0, 10, 10), square},
        {"no art", noBlob, 1, UUBox(0, 0, 10, 10), square},
        {"a row in a target without area", border, 9, kElementBox[9], UUBox(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        int32_t count = -1;
        EXPECT_EQ(c.border->FitToArt(c.element, c.target, c.bounds, &count, 0), nullptr) << c.what;
        // A refusal has two signs that must agree, the null result and a count of 0, so a loop
        // over count does nothing even without a look at the pointer.
        EXPECT_EQ(count, 0) << c.what;
    }
    // A location without area: no layout, and drawing paints nothing.
    fPane.SetBox(UUBox(0, 0, 0, 240));
    int32_t count = -1;
    EXPECT_EQ(border->FitToArt(1, square, kElementBox[1], &count, 0), nullptr);
    EXPECT_EQ(count, 0);
    Screen screen(square);
    border->Draw(screen.Surface(), square, 0);
    emptyArt->Draw(screen.Surface(), square, 0);
    noBlob->Draw(screen.Surface(), square, 0);
    EXPECT_EQ(screen.Count(square, 0), 240 * 240);
}

TEST_F(AIAssetTest, RowsKeepAMarginWhenTheArtIsFineEnough) {
    // A location 850 wide at 100 dpi gives a margin of 10 pane units; on art
    // 100000 units wide that is 10 art units: 99990 = 99 x 1000 + 990, so 99
    // boxes widened by 990 / 99 = 10, starting 10 / 2 in.
    fPane.SetBox(UUBox(0, 0, 850, 850));
    // Made after SetBox, though the location would follow the pane in either order. The elements'
    // bounds are passed to FitToArt by hand.
    auto* border = Add<BorderAsset>(kAssetKindBorder, Fields(kBorderClass, 0, UUBox(0, 0, 1, 1)), Id(kHugeBorder));
    int32_t count = 0;
    const auto boxes = border->FitToArt(9, UUBox(0, 0, 850, 850), UUBox(0, 0, 1000, 500), &count, 0);
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(count, 99);
    EXPECT_EQ(boxes[0], UUBox(5, 0, 1015, 500));
    // The last box ends at 5 + 99 x 1010 = 99995, which leaves 5 units at the right as at the
    // left: the margin of 10 is split evenly.
    EXPECT_EQ(boxes[98], UUBox(5 + 98 * 1010, 0, 5 + 99 * 1010, 500));
}

TEST_F(AIAssetTest, ABorderTakesThePatternsColoursByRegion) {
    auto* border = Add<BorderAsset>(kAssetKindBorder, Fields(kBorderClass, 0, UUBox(0, 0, 1, 1)), Id(kTinted));
    const auto pattern = Make(kAssetKindPattern, Fields(kPatternClass, 0, UUBox(0, 0, 1, 1)), Id(kPalette));
    AIInfo& info = *border->Info();
    // Gives region 3 a colour that is neither its default nor in the pattern, so that being left
    // alone can be told from being reset to 3, 3, 3.
    info.ColorLayerAt(2).SetColorOrDefault(RGB(7, 7, 7));
    // Layers are paired by the region number in their names. The pattern has regions 1 and 2, so
    // the border's first two layers change and the third finds no partner.
    border->MatchColors(static_cast<const AIBaseAsset*>(pattern.get()));
    EXPECT_EQ(info.ColorLayerAt(0).CurrentColor(), RGB(10, 20, 30));
    EXPECT_EQ(info.ColorLayerAt(1).CurrentColor(), RGB(40, 50, 60));
    EXPECT_EQ(info.ColorLayerAt(2).CurrentColor(), RGB(7, 7, 7)) << "region 3 has no match";
    // Null means that there is no pattern: the layers go back to their defaults, including the
    // third, which was changed by hand.
    border->MatchColors(nullptr);
    EXPECT_EQ(info.ColorLayerAt(0).CurrentColor(), RGB(1, 1, 1));
    EXPECT_EQ(info.ColorLayerAt(1).CurrentColor(), RGB(2, 2, 2));
    EXPECT_EQ(info.ColorLayerAt(2).CurrentColor(), RGB(3, 3, 3));
    // A pattern without art leaves the border's colours.
    const auto bare = Make(kAssetKindPattern, Fields(kPatternClass, 0, UUBox(0, 0, 1, 1)), -1);
    info.ColorLayerAt(0).SetColorOrDefault(RGB(5, 5, 5));
    // A pattern without art is not treated like null. The 5, 5, 5 set just before stays, where a
    // reset would have brought back 1, 1, 1.
    border->MatchColors(static_cast<const AIBaseAsset*>(bare.get()));
    EXPECT_EQ(info.ColorLayerAt(0).CurrentColor(), RGB(5, 5, 5));
}

// --- The wait cursor -----------------------------------------------------------------------

TEST_F(AIAssetTest, OnScreenDrawingsEndExactlyTheWaitsTheyBegan) {
    MMStageCursors cursors(nullptr);
    FakeMolecule molecule(&cursors);
    auto* pattern = Add<PatternAsset>(kAssetKindPattern, Fields(kPatternClass, 0, UUBox(0, 0, 1, 1)), Id(kQuarters));
    auto* border = Add<BorderAsset>(kAssetKindBorder, Fields(kBorderClass, 0, UUBox(0, 0, 1, 1)), Id(kBorder));
    pattern->SetMolecule(&molecule);
    border->SetMolecule(&molecule);
    Screen screen(UUBox(0, 0, 240, 240));
    Page page(240, 240);
    // Another command's wait is in progress throughout.
    cursors.BeginWait();
    // Drawn on screen and on a page, since the two take different paths through Draw and neither
    // may change the balance of waits.
    for (MMSurface* surface : {&screen.Surface(), &page.Surface()}) {
        pattern->Draw(*surface, UUBox(0, 0, 240, 240), 0);
        // The count starts at 1. A drawing that set it to 0 at its end, or forgot to end its own
        // wait, would leave another number here.
        EXPECT_EQ(cursors.WaitCount(), 1);
        border->Draw(*surface, UUBox(0, 0, 240, 240), 0);
        EXPECT_EQ(cursors.WaitCount(), 1) << "the other command's wait goes on";
    }
    cursors.EndWait();
    // Repeated with no other wait in progress: the count must come back to exactly 0, not below it
    // and not above.
    border->Draw(screen.Surface(), UUBox(0, 0, 240, 240), 0);
    EXPECT_EQ(cursors.WaitCount(), 0);
    // The molecule and the cursors are locals, while the pane keeps its assets until the fixture
    // ends, so both assets let go of them here.
    pattern->SetMolecule(nullptr);
    border->SetMolecule(nullptr);
}

// --- The overlay visual --------------------------------------------------------------------

TEST_F(AIAssetTest, TheOverlayShowsTheBackgroundWhereItsArtPaintsAndIsClearElsewhere) {
    // The border drawing without an info paints every layer once where it
    // lies: at a tenth of its size the corners, the first tiles of the rows
    // and columns and the "Clip" square are covered. No background picture
    // is registered here, so covered parts show black.
    AIVisual visual(UUBox(0, 0, 1, 1), Id(kBorder));
    // The constructor does not render; the cache appears with BuildMask.
    EXPECT_EQ(visual.Cache(), nullptr);
    // The box is 120 x 120 for art of 1200, a tenth. It lies away from the origin, so the cache
    // has to be addressed in surface coordinates, as the lambda below does by adding the box's
    // corner.
    const UUBox box(20, 30, 140, 150);
    visual.BuildMask(box);
    EXPECT_EQ(visual.Bounds().TopLeft(), box.TopLeft());
    ASSERT_NE(visual.Cache(), nullptr);
    MMBitmap cache;
    ASSERT_TRUE(visual.Cache()->GetBitmap(cache));
    // Byte 3 of a 32-bit pixel. The sense is the reverse of usual opacity: 0 marks a place that
    // the art covers, 255 one that it leaves open.
    const auto alpha = [&](int32_t x, int32_t y) { return cache.PixelAddress(box.fLeft + x, box.fTop + y)[3]; };
    EXPECT_EQ(alpha(5, 5), 0) << "corner 1";
    EXPECT_EQ(alpha(60, 60), 0) << "the Clip square";
    // Beyond the corner, which ends at 10, and before the Clip square, which starts at 30, so no
    // layer reaches this point.
    EXPECT_EQ(alpha(25, 25), 255) << "open";
    EXPECT_EQ(alpha(60, 5), 0) << "middle 5";
    // The one tile of element 9 lies at 10 to 20 and the middle starts at 55. An asset's border
    // would repeat the tile across this point, but the visual has no layout.
    EXPECT_EQ(alpha(40, 5), 255) << "the row's other tiles are not repeated";

    // Drawn over white: covered parts take the background, open ones stay.
    Screen screen(UUBox(0, 0, 160, 160));
    screen.Surface().FillBox(UUBox(0, 0, 160, 160), MMColor::MMColorFromRGB(255, 255, 255));
    visual.DrawContent(screen.Surface());
    EXPECT_EQ(screen.At(box.fLeft + 5, box.fTop + 5), 0u);
    EXPECT_EQ(screen.At(box.fLeft + 25, box.fTop + 25), 0xFFFFFFu);
    // This point is outside the box, and must keep the white even though the corner at the same
    // offset inside the box is black.
    EXPECT_EQ(screen.At(5, 5), 0xFFFFFFu);

    // Without art the cache is clear; before BuildMask nothing is drawn.
    AIVisual bare(UUBox(0, 0, 10, 10), -1);
    // Called before there is a cache, and must do nothing. Its box covers the point (5, 5), which
    // the last check finds still white.
    bare.DrawContent(screen.Surface());
    bare.BuildMask(UUBox(0, 0, 10, 10));
    ASSERT_NE(bare.Cache(), nullptr);
    ASSERT_TRUE(bare.Cache()->GetBitmap(cache));
    EXPECT_EQ(cache.PixelAddress(5, 5)[3], 255);
    EXPECT_EQ(screen.At(5, 5), 0xFFFFFFu);
}

// --- The factory ---------------------------------------------------------------------------

TEST_F(AIAssetTest, TheFactoryMakesEachKindFromAPickersBlobId) {
    struct Case {
        // The value counts as a blob id only when the info's type says so: the last case passes a
        // valid id as a cookie index, and the clip art is made without a blob.
        int32_t kind;
        AssetConstructionInfo info;
        int32_t blob;
    } cases[] = {
        {kAssetKindClipArt, {AssetConstructionInfo::kBlobID, Id(kWide)}, Id(kWide)},
        {kAssetKindPattern, {AssetConstructionInfo::kBlobID, Id(kCells)}, Id(kCells)},
        {kAssetKindBorder, {AssetConstructionInfo::kBlobID, Id(kBorder)}, Id(kBorder)},
        {kAssetKindClipArt, {AssetConstructionInfo::kCookieIndex, Id(kWide)}, -1},
    };
    for (const Case& c : cases) {
        const auto asset = AssetFactory::Create(c.kind, fPane, Fields(kClipArtClass, 0, UUBox(0, 0, 5, 5)), c.info);
        ASSERT_NE(asset, nullptr) << c.kind;
        EXPECT_EQ(asset->Kind(), c.kind);
        EXPECT_EQ(static_cast<AIBaseAsset*>(asset.get())->BlobID(), c.blob);
    }
}

} // namespace
