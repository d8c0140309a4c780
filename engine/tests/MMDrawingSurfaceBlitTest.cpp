#include "engine/MMDrawingSurfaceBlit.h"

#include "engine/MMBitmap.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMEncodedImage.h"
#include "engine/MMPictureCollection.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMSurface.h"
#include "foundation/MMResourceCollection.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

using Pixel = std::vector<uint8_t>;

// ----------------------------------------------------------------------------
// Fixtures

MMPalette256 ZeroPalette() {
    MMPalette256 palette = {};
    return palette;
}

// An offscreen surface with direct access to its pixels.
class TestSurface {
public:
    TestSurface(int32_t bitsPerPixel, const UUBox& box)
        : fSurface(MMMakeOffscreenSurface(bitsPerPixel, box, ZeroPalette())) {
        EXPECT_TRUE(fSurface.IsSet());
        if (fSurface.IsSet()) fSurface->GetBitmap(fBitmap);
    }

    MMSurface& operator*() const { return *fSurface; }
    MMSurface* operator->() const { return fSurface.Get(); }

    uint8_t* At(int32_t x, int32_t y) const { return fBitmap.PixelAddress(x, y); }
    Pixel Get(int32_t x, int32_t y) const { return Pixel(At(x, y), At(x, y) + fBitmap.fBytesPerPixel); }
    void Set(int32_t x, int32_t y, const Pixel& pixel) const { std::memcpy(At(x, y), pixel.data(), pixel.size()); }
    void Fill(const Pixel& pixel) const {
        const UUBox& b = fBitmap.fBounds;
        for (int32_t y = b.fTop; y < b.fBottom; ++y)
            for (int32_t x = b.fLeft; x < b.fRight; ++x) Set(x, y, pixel);
    }
    // Every pixel, row by row.
    std::vector<Pixel> All() const {
        std::vector<Pixel> all;
        const UUBox& b = fBitmap.fBounds;
        for (int32_t y = b.fTop; y < b.fBottom; ++y)
            for (int32_t x = b.fLeft; x < b.fRight; ++x) all.push_back(Get(x, y));
        return all;
    }

    UUOwned<WinMMOffscreenSurface> fSurface;
    MMBitmap fBitmap;
};

// A 32-bit image of exactly its size whose pixel (x, y) is (x, y, 200, 0):
// a drawn pixel tells which source pixel it sampled.
class CoordinateImage {
public:
    explicit CoordinateImage(const UUBox& bounds)
        : fBytes(static_cast<size_t>(bounds.Width()) * bounds.Height() * 4) {
        fBitmap = MMBitmap::MMBitmapOver(bounds, kMMDepth32, fBytes.data(), bounds.Width() * 4);
        for (int32_t y = bounds.fTop; y < bounds.fBottom; ++y)
            for (int32_t x = bounds.fLeft; x < bounds.fRight; ++x) {
                uint8_t* p = fBitmap.PixelAddress(x, y);
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = 200;
                p[3] = 0;
            }
    }

    std::vector<uint8_t> fBytes;
    MMBitmap fBitmap;
};

const Pixel kMarker = {1, 2, 3, 4};

// A set-up of either form: the whole source (no source box) or a box of it.
struct Placement {
    bool boxToBox;
    UUBox sourceBox;
    UUBox destinationBox;
};

bool Place(MMDrawingSurfaceBlitRequest& request, const MMImageDescription& source, MMSurface& surface,
           const Placement& placement) {
    return placement.boxToBox
               ? request.SetUpBoxToBox(source, surface, placement.sourceBox, placement.destinationBox)
               : request.SetUpToBox(source, surface, placement.destinationBox);
}

// The source of the placement tests: pixels (3..8, 5..9).
const UUBox kSourceBounds(3, 5, 9, 10);
const UUBox kWhole(0, 0, 0, 0);

}  // namespace

// ----------------------------------------------------------------------------
// Placement and clipping

// Each placement is drawn twice: onto a surface large enough for the whole
// destination box (the unclipped placement), and onto a small surface that
// the box only partly covers. The small surface must show exactly the
// overlap, pixel for pixel as the large one has it, and one probe pixel is
// checked by hand.
TEST(MMDrawingSurfaceBlitRequest, APartlyVisibleBoxDrawsTheOverlapAsTheWholePlacementWould) {
    struct Case {
        const char* name;
        Placement placement;
        UUPoint probe;
        Pixel atProbe;
    } cases[] = {
        // Same size, sticking out left and top: (0, 0) is (2, 1) into the box.
        {"plain", {false, kWhole, UUBox(-2, -1, 4, 4)}, UUPoint(0, 0), {5, 6, 200, 0}},
        // Twice the size: x = 3 + (4 + 0.5) / 2, y = 5 + (3 + 0.5) / 2.
        {"enlarged", {false, kWhole, UUBox(-4, -3, 8, 7)}, UUPoint(0, 0), {5, 6, 200, 0}},
        // Shrunk to 3 x 3: x = 3 + 2 x 1.5, y = 5 + 5/3 x 2.5 (truncated step).
        {"reduced", {false, kWhole, UUBox(-1, -2, 2, 1)}, UUPoint(0, 0), {6, 9, 200, 0}},
        // Mirrored left to right: column 0 of the box takes 8, column 2 takes 6.
        {"mirrored", {true, UUBox(9, 5, 3, 10), UUBox(-2, 0, 4, 5)}, UUPoint(0, 0), {6, 5, 200, 0}},
        // Upside down, sticking out right and bottom: its first row takes row 9.
        {"flipped", {true, UUBox(3, 10, 9, 5), UUBox(6, 4, 12, 9)}, UUPoint(6, 4), {3, 9, 200, 0}},
        // A source box reaching beyond the image: samples outside it are not
        // drawn (rows 3 and 4 here), the others line up.
        {"beyond the source", {true, UUBox(0, 0, 12, 12), UUBox(-3, -3, 9, 9)}, UUPoint(0, 2), {3, 5, 200, 0}},
    };
    CoordinateImage source(kSourceBounds);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSurface whole(32, UUBox(-40, -40, 40, 40));
        whole.Fill(kMarker);
        MMDrawingSurfaceBlitRequest reference;
        ASSERT_TRUE(Place(reference, source.fBitmap, *whole, c.placement));
        ASSERT_TRUE(reference.Execute());

        TestSurface part(32, UUBox(0, 0, 10, 8));
        part.Fill(kMarker);
        MMDrawingSurfaceBlitRequest request;
        ASSERT_TRUE(Place(request, source.fBitmap, *part, c.placement));
        EXPECT_EQ(request.fClipBox, c.placement.destinationBox.Intersection(UUBox(0, 0, 10, 8)));
        ASSERT_TRUE(request.Execute());

        int drawn = 0;
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 10; ++x) {
                const bool inBox = c.placement.destinationBox.Contains(UUPoint(x, y));
                EXPECT_EQ(part.Get(x, y), inBox ? whole.Get(x, y) : kMarker) << x << "," << y;
                drawn += part.Get(x, y) != kMarker;
            }
        EXPECT_GT(drawn, 0);
        EXPECT_EQ(part.Get(c.probe.fX, c.probe.fY), c.atProbe);
    }
}

TEST(MMDrawingSurfaceBlitRequest, ABoxOutsideTheSurfaceSetsUpNothing) {
    CoordinateImage source(kSourceBounds);
    TestSurface surface(32, UUBox(0, 0, 10, 8));
    surface.Fill(kMarker);
    for (const UUBox& box : {UUBox(10, 0, 16, 5),     // touches the right edge
                             UUBox(-6, -5, 0, 0),     // touches the top-left corner
                             UUBox(100, 100, 106, 105), UUBox(2, 2, 2, 7),  // empty
                             UUBox(8, 6, 2, 1)}) {    // inverted
        MMDrawingSurfaceBlitRequest whole;
        EXPECT_FALSE(whole.SetUpToBox(source.fBitmap, *surface, box));
        EXPECT_FALSE(whole.Execute());
        MMDrawingSurfaceBlitRequest part;
        EXPECT_FALSE(part.SetUpBoxToBox(source.fBitmap, *surface, kSourceBounds, box));
        EXPECT_FALSE(part.Execute());
    }
    EXPECT_EQ(surface.All(), std::vector<Pixel>(80, kMarker));
}

TEST(MMDrawingSurfaceBlitRequest, FormatsWithoutAKernelSetUpNothing) {
    CoordinateImage trueColour(kSourceBounds);
    std::vector<uint8_t> indices(30, 7);
    const MMBitmap indexed = MMBitmap::MMBitmapOver(kSourceBounds, kMMDepth8, indices.data(), 6);

    TestSurface eightBit(8, UUBox(0, 0, 10, 8));
    MMDrawingSurfaceBlitRequest intoIndices;
    EXPECT_FALSE(intoIndices.SetUpToBox(trueColour.fBitmap, *eightBit, UUBox(0, 0, 6, 5)));
    EXPECT_FALSE(intoIndices.Execute());

    // 8-bit pixels into 32 bits need a colour table.
    TestSurface thirtyTwo(32, UUBox(0, 0, 10, 8));
    thirtyTwo.Fill(kMarker);
    MMDrawingSurfaceBlitRequest noTable;
    EXPECT_FALSE(noTable.SetUpToBox(indexed, *thirtyTwo, UUBox(0, 0, 6, 5)));
    EXPECT_FALSE(noTable.Execute());
    EXPECT_EQ(thirtyTwo.All(), std::vector<Pixel>(80, kMarker));
}

// The surface's clip box is read when the request runs, not when it is set up.
TEST(MMDrawingSurfaceBlitRequest, TheClipBoxAtExecuteLimitsTheBlit) {
    CoordinateImage source(kSourceBounds);
    const Placement placement{false, kWhole, UUBox(-4, -3, 8, 7)};
    TestSurface whole(32, UUBox(-40, -40, 40, 40));
    MMDrawingSurfaceBlitRequest reference;
    ASSERT_TRUE(Place(reference, source.fBitmap, *whole, placement));
    ASSERT_TRUE(reference.Execute());

    const UUBox clip(2, 1, 5, 9);
    TestSurface surface(32, UUBox(0, 0, 10, 8));
    surface.Fill(kMarker);
    MMDrawingSurfaceBlitRequest request;
    ASSERT_TRUE(Place(request, source.fBitmap, *surface, placement));
    surface->SetClip(clip);
    ASSERT_TRUE(request.Execute());
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            const bool drawn = clip.Contains(UUPoint(x, y)) && placement.destinationBox.Contains(UUPoint(x, y));
            EXPECT_EQ(surface.Get(x, y), drawn ? whole.Get(x, y) : kMarker) << x << "," << y;
        }
    EXPECT_EQ(surface->UseCount(), 0);

    // A clip box that misses the placement draws nothing and says so.
    surface.Fill(kMarker);
    MMDrawingSurfaceBlitRequest missed;
    ASSERT_TRUE(Place(missed, source.fBitmap, *surface, placement));
    surface->SetClip(UUBox(9, 0, 10, 8));
    EXPECT_FALSE(missed.Execute());
    EXPECT_EQ(surface.All(), std::vector<Pixel>(80, kMarker));
}

// Execute moves the request's source position to the visible part, so a
// second Execute would draw shifted; it draws nothing instead.
TEST(MMDrawingSurfaceBlitRequest, ARequestDrawsOnce) {
    CoordinateImage source(kSourceBounds);
    TestSurface surface(32, UUBox(0, 0, 10, 8));
    MMDrawingSurfaceBlitRequest request;
    ASSERT_TRUE(request.SetUpToBox(source.fBitmap, *surface, UUBox(-2, -1, 4, 4)));
    ASSERT_TRUE(request.Execute());
    surface.Fill(kMarker);
    EXPECT_FALSE(request.Execute());
    EXPECT_EQ(surface.All(), std::vector<Pixel>(80, kMarker));
}

// ----------------------------------------------------------------------------
// Pictures

namespace {

constexpr int16_t kBitmapNumber = 41;
constexpr int16_t kEncodedNumber = 42;

// Entry i of "ours" is (i, 1, 2), of "theirs" (0, i, 3): which table drew
// a pixel shows in its bytes.
MMPalette256 Palette(bool ours) {
    MMPalette256 palette = {};
    for (int i = 0; i < 256; ++i)
        palette.fEntries[i] = ours ? MMRGB{uint8_t(i), 1, 2, 0} : MMRGB{0, uint8_t(i), 3, 0};
    return palette;
}

// A picture collection of encoded images made in memory: entry 0 a 32-bit
// keyed image, entry 1 an 8-bit keyed image with a colour table. It counts
// the loans of its pixels and notes whether a colour table was asked for.
class EncodedCollection : public MMPictureCollection {
public:
    EncodedCollection() : MMPictureCollection(kEncodedNumber), fManager(2) {
        // Row 0 of the 32-bit image: opaque, clear, opaque.
        const uint8_t rgba[] = {10, 11, 12, 0, 99, 99, 99, 255, 30, 31, 32, 0};
        std::vector<uint8_t> pixels(rgba, rgba + sizeof rgba);
        MMBitmap trueColour = MMBitmap::MMBitmapOver(UUBox(0, 0, 3, 1), kMMDepth32, pixels.data(), 12);
        trueColour.fTransferMode = kMMTransferKeyed;
        Encode(0, trueColour);
        // The 8-bit image: indices 5, 0 (clear), 9.
        std::vector<uint8_t> indices = {5, 0, 9};
        MMBitmap indexed = MMBitmap::MMBitmapOver(UUBox(0, 0, 3, 1), kMMDepth8, indices.data(), 3);
        indexed.fTransferMode = kMMTransferKeyed;
        Encode(1, indexed);
    }

    bool Prepare() override { return true; }
    void Commit(bool) override {}
    void Cleanup() override {}
    UUDelta PictureSize(int32_t) override { return UUDelta(3, 1); }
    int32_t TransferMode(int32_t) override { return kMMTransferKeyed; }
    int32_t BitDepth(int32_t i) override { return i == 0 ? 32 : 8; }
    bool IsBitmap(int32_t) override { return false; }
    bool GetBitmap(int32_t, MMBitmap&, const MMPalette256**) override { return false; }
    bool GetEncodedImage(int32_t i, MMEncodedImage& description, const MMPalette256** palette) override {
        if (fFails || i < 0 || i > 1) return false;
        ++fLoans;
        fTableAsked = palette != nullptr;
        if (palette != nullptr) *palette = i == 1 ? &fTable : nullptr;
        description = fImages[i];
        return true;
    }
    void ReleaseData(int32_t) override { --fLoans; }
    MMReferenceManager* ReferenceManager() override { return &fManager; }

    int fLoans = 0;
    bool fTableAsked = false;
    bool fFails = false;
    MMPalette256 fTable = Palette(true);
    MMDummyReferenceManager fManager;

private:
    void Encode(int i, const MMBitmap& bitmap) {
        ASSERT_GT(fImages[i].Encode(bitmap, fBlocks[i], sizeof fBlocks[i]), 0);
        fImages[i].fBlockBytes = static_cast<int32_t>(sizeof fBlocks[i]);
    }
    uint8_t fBlocks[2][256];
    MMEncodedImage fImages[2];
};

// Bitmaps stored at run time: slot 0 an 8-bit keyed 2 x 2 picture with our
// colour table, slot 1 an 8-bit copy picture without one.
class MMDrawPictureTest : public ::testing::Test {
protected:
    MMDrawPictureTest() : fCollection(4, kBitmapNumber) {
        MMBitmap keyed = MMBitmap::MMBitmapOver(UUBox(0, 0, 2, 2), kMMDepth8, fKeyedPixels.data(), 2);
        keyed.fTransferMode = kMMTransferKeyed;
        fKeyed = fCollection.StoreBitmap(0, keyed, &fOurs);
        MMBitmap plain = MMBitmap::MMBitmapOver(UUBox(0, 0, 2, 1), kMMDepth8, fPlainPixels.data(), 2);
        fPlain = fCollection.StoreBitmap(1, plain, nullptr);
    }

    // Lent pixels were all given back and only the fixture's handles use the
    // pictures.
    void ExpectNothingHeld() {
        for (int32_t slot : {0, 1}) {
            EXPECT_EQ(fCollection.Cache().LockCount(slot), 0) << slot;
            EXPECT_EQ(fCollection.ReferenceManager()->UseCount(slot), 1) << slot;
        }
    }

    std::vector<uint8_t> fKeyedPixels = {7, 0, 200, 13};
    std::vector<uint8_t> fPlainPixels = {0, 66};
    MMPalette256 fOurs = Palette(true);
    MMPalette256 fTheirs = Palette(false);
    MMBitmapPictureCollection fCollection;
    MMPictureHandle fKeyed;
    MMPictureHandle fPlain;
};

}  // namespace

TEST_F(MMDrawPictureTest, OnTrueColourTheCallersTableReplacesThePictures) {
    ASSERT_TRUE(fKeyed.IsSet());
    struct Case {
        const MMPalette256* table;
        Pixel topLeft;
        Pixel bottomLeft;
    } cases[] = {
        {nullptr, {7, 1, 2, 0}, {200, 1, 2, 0}},
        {&fTheirs, {0, 7, 3, 0}, {0, 200, 3, 0}},
    };
    for (const Case& c : cases) {
        TestSurface surface(32, UUBox(0, 0, 3, 3));
        surface.Fill(kMarker);
        MMDrawPicture(*surface, fKeyed, UUBox(0, 0, 2, 2), UUBox(1, 1, 3, 3), nullptr, c.table);
        EXPECT_EQ(surface.Get(1, 1), c.topLeft);
        EXPECT_EQ(surface.Get(2, 1), kMarker);  // index 0 is the key
        EXPECT_EQ(surface.Get(1, 2), c.bottomLeft);
        EXPECT_EQ(surface.Get(0, 0), kMarker);
        ExpectNothingHeld();
    }
}

TEST_F(MMDrawPictureTest, OnEightBitsIndicesAreDrawnWithoutAColourTable) {
    uint8_t reversed[256];
    for (int i = 0; i < 256; ++i) reversed[i] = static_cast<uint8_t>(255 - i);
    struct Case {
        const uint8_t* indexMap;
        const MMPalette256* table;
        Pixel drawn;  // the top row of the keyed picture
    } cases[] = {
        {nullptr, nullptr, {7, 9}},
        {nullptr, &fTheirs, {7, 9}},
        {reversed, nullptr, {248, 9}},
    };
    for (const Case& c : cases) {
        TestSurface surface(8, UUBox(0, 0, 2, 2));
        surface.Fill({9});
        MMDrawPicture(*surface, fKeyed, UUBox(0, 0, 2, 2), UUBox(0, 0, 2, 2), c.indexMap, c.table);
        EXPECT_EQ(Pixel({surface.Get(0, 0)[0], surface.Get(1, 0)[0]}), c.drawn);
    }
    // A picture without a colour table draws on 8 bits, not on 32.
    TestSurface indices(8, UUBox(0, 0, 2, 1));
    MMDrawPicture(*indices, fPlain, UUBox(0, 0, 2, 1), UUBox(0, 0, 2, 1), nullptr, nullptr);
    EXPECT_EQ(indices.Get(1, 0), Pixel({66}));
    TestSurface trueColour(32, UUBox(0, 0, 2, 1));
    trueColour.Fill(kMarker);
    MMDrawPicture(*trueColour, fPlain, UUBox(0, 0, 2, 1), UUBox(0, 0, 2, 1), nullptr, nullptr);
    EXPECT_EQ(trueColour.All(), std::vector<Pixel>(2, kMarker));
    ExpectNothingHeld();
}

TEST_F(MMDrawPictureTest, ASwappedSourceBoxDrawsMirrored) {
    TestSurface surface(8, UUBox(0, 0, 2, 2));
    surface.Fill({9});
    MMDrawPicture(*surface, fKeyed, UUBox(2, 2, 0, 0), UUBox(0, 0, 2, 2), nullptr, nullptr);
    EXPECT_EQ(surface.All(), std::vector<Pixel>({{13}, {200}, {9}, {7}}));
    ExpectNothingHeld();
}

// Whatever stops the drawing, the picture's pixels are given back and its
// use ends.
TEST_F(MMDrawPictureTest, NothingToDrawLeavesNothingHeld) {
    TestSurface surface(32, UUBox(0, 0, 3, 3));
    surface.Fill(kMarker);
    // Outside the surface: the pixels were lent and must come back.
    MMDrawPicture(*surface, fKeyed, UUBox(0, 0, 2, 2), UUBox(5, 5, 7, 7), nullptr, nullptr);
    // A slot without a picture, and no picture at all.
    MMDrawPicture(*surface, MMPictureHandle(&fCollection, 3), UUBox(0, 0, 2, 2), UUBox(0, 0, 2, 2), nullptr, nullptr);
    MMDrawPicture(*surface, MMPictureHandle(), UUBox(0, 0, 2, 2), UUBox(0, 0, 2, 2), nullptr, nullptr);
    EXPECT_EQ(surface.All(), std::vector<Pixel>(9, kMarker));
    EXPECT_EQ(fCollection.ReferenceManager()->UseCount(3), 0);
    ExpectNothingHeld();
}

TEST(MMDrawPicture, EncodedImagesDrawTheirOpaqueRuns) {
    EncodedCollection collection;
    const MMPictureHandle trueColour(&collection, 0);
    const MMPictureHandle indexed(&collection, 1);
    ASSERT_EQ(collection.fManager.UseCount(0), 2);

    TestSurface surface(32, UUBox(0, 0, 3, 2));
    surface.Fill(kMarker);
    MMDrawPicture(*surface, trueColour, UUBox(0, 0, 3, 1), UUBox(0, 0, 3, 1), nullptr, nullptr);
    MMDrawPicture(*surface, indexed, UUBox(0, 0, 3, 1), UUBox(0, 1, 3, 2), nullptr, nullptr);
    EXPECT_TRUE(collection.fTableAsked);
    EXPECT_EQ(surface.All(), std::vector<Pixel>({{10, 11, 12, 0}, kMarker, {30, 31, 32, 0},
                                                 {5, 1, 2, 0}, kMarker, {9, 1, 2, 0}}));

    // On 8 bits the picture's table is not even asked for.
    TestSurface indices(8, UUBox(0, 0, 3, 1));
    indices.Fill({4});
    MMDrawPicture(*indices, indexed, UUBox(0, 0, 3, 1), UUBox(0, 0, 3, 1), nullptr, nullptr);
    EXPECT_FALSE(collection.fTableAsked);
    EXPECT_EQ(indices.All(), std::vector<Pixel>({{5}, {4}, {9}}));

    // A picture whose pixels cannot be had draws nothing.
    collection.fFails = true;
    indices.Fill({4});
    MMDrawPicture(*indices, indexed, UUBox(0, 0, 3, 1), UUBox(0, 0, 3, 1), nullptr, nullptr);
    EXPECT_EQ(indices.All(), std::vector<Pixel>(3, {4}));

    EXPECT_EQ(collection.fLoans, 0);
    EXPECT_EQ(collection.fManager.UseCount(0), 2);  // the two handles above
}

// ----------------------------------------------------------------------------
// Transparency bytes

TEST(MMFillAlpha, SetsTheTransparencyOfTheBoxWithinTheSurface) {
    const UUBox bounds(10, 20, 14, 23);
    TestSurface surface(32, bounds);
    surface.Fill({50, 60, 70, 0});
    MMFillAlpha(*surface, UUBox(12, 21, 30, 40), 255);
    for (int32_t y = bounds.fTop; y < bounds.fBottom; ++y)
        for (int32_t x = bounds.fLeft; x < bounds.fRight; ++x) {
            const uint8_t t = x >= 12 && y >= 21 ? 255 : 0;
            EXPECT_EQ(surface.Get(x, y), Pixel({50, 60, 70, t})) << x << "," << y;
        }
    EXPECT_EQ(surface->UseCount(), 0);

    // Surfaces without a transparency byte are left as they are.
    for (int32_t bits : {8, 24}) {
        TestSurface other(bits, UUBox(0, 0, 3, 2));
        other.Fill(Pixel(bits / 8, 17));
        MMFillAlpha(*other, UUBox(0, 0, 3, 2), 255);
        EXPECT_EQ(other.All(), std::vector<Pixel>(6, Pixel(bits / 8, 17))) << bits;
    }
}

TEST(MMHalveWithAlpha, CombinesEachBlockWeighedByOpacity) {
    const Pixel a = {10, 20, 30, 0}, b = {30, 20, 10, 0}, c = {0, 0, 0, 0}, d = {40, 40, 40, 0};
    const Pixel clear = {1, 2, 3, 255};
    struct Case {
        const char* name;
        Pixel p0, p1, q0, q1;
        Pixel expected;
    } cases[] = {
        {"opaque average", a, b, c, d, {20, 20, 20, 0}},
        {"two clear", a, b, clear, clear, {20, 20, 20, 127}},
        {"two clear, diagonal", clear, d, a, clear, {25, 30, 35, 127}},
        // 100 x 204 x 4 / 1020: partial transparency darkens.
        {"partial", {100, 100, 100, 51}, {100, 100, 100, 51}, {100, 100, 100, 51}, {100, 100, 100, 51},
         {80, 80, 80, 51}},
        // (200 x 255 + 100 x 100) / 510 and (0 + 155 + 255 + 255) / 4.
        {"partial and clear", {200, 0, 0, 0}, {100, 0, 0, 155}, clear, clear, {119, 0, 0, 166}},
        // Nothing to average: colour 0, clear.
        {"all clear", clear, clear, clear, clear, {0, 0, 0, 255}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        TestSurface source(32, UUBox(0, 0, 2, 2));
        source.Set(0, 0, k.p0);
        source.Set(1, 0, k.p1);
        source.Set(0, 1, k.q0);
        source.Set(1, 1, k.q1);
        TestSurface destination(32, UUBox(0, 0, 1, 1));
        destination.Fill({7, 7, 7, 7});
        MMHalveWithAlpha(*destination, *source);
        EXPECT_EQ(destination.Get(0, 0), k.expected);
    }
}

// Positions are relative to each surface's bounds: block (2j, 2i) of the
// source lands on (j, i) of the destination.
TEST(MMHalveWithAlpha, EachBlockLandsAtHalfItsPosition) {
    TestSurface source(32, UUBox(10, 10, 16, 14));
    for (int32_t y = 10; y < 14; ++y)
        for (int32_t x = 10; x < 16; ++x)
            source.Set(x, y, {uint8_t((x - 10) / 2), uint8_t((y - 10) / 2), uint8_t(x + y), 0});
    TestSurface destination(32, UUBox(-3, 5, 0, 7));
    MMHalveWithAlpha(*destination, *source);
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 3; ++j) {
            // x + y over the block: 4 x (20 + 2j + 2i) + 4, divided by 4.
            const uint8_t red = static_cast<uint8_t>(21 + 2 * j + 2 * i);
            EXPECT_EQ(destination.Get(-3 + j, 5 + i), Pixel({uint8_t(j), uint8_t(i), red, 0})) << j << "," << i;
        }
    EXPECT_EQ(source->UseCount(), 0);
    EXPECT_EQ(destination->UseCount(), 0);
}

TEST(MMHalveWithAlpha, OtherSizesOrFormatsLeaveTheDestinationUnchanged) {
    struct Case {
        int32_t sourceBits;
        UUBox sourceBox;
        int32_t destinationBits;
    } cases[] = {
        {32, UUBox(0, 0, 4, 3), 32}, {32, UUBox(0, 0, 3, 4), 32}, {32, UUBox(0, 0, 5, 4), 32},
        {32, UUBox(0, 0, 2, 2), 32}, {32, UUBox(0, 0, 8, 8), 32}, {24, UUBox(0, 0, 4, 4), 32},
        {32, UUBox(0, 0, 4, 4), 8},  {32, UUBox(0, 0, 4, 4), 24},
    };
    for (const Case& c : cases) {
        TestSurface source(c.sourceBits, c.sourceBox);
        source.Fill(Pixel(c.sourceBits / 8, 100));
        TestSurface destination(c.destinationBits, UUBox(0, 0, 2, 2));
        const Pixel marker(c.destinationBits / 8, 9);
        destination.Fill(marker);
        MMHalveWithAlpha(*destination, *source);
        EXPECT_EQ(destination.All(), std::vector<Pixel>(4, marker))
            << c.sourceBits << " " << c.sourceBox.Width() << "x" << c.sourceBox.Height() << " " << c.destinationBits;
    }
}
