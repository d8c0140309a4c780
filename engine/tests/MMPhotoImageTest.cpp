/*
 * Exercises a photo image through its public operations and compares the results with pixels
 * worked out separately. A fixture makes a photo, GridOf copies its pixels into a plain Grid, and
 * a small reference function such as Turned or AdjustedGrid predicts what the operation must leave
 * there. The same snapshots serve the stored form, drawing into surfaces, and JPEG files decoded
 * by outside programs. Expected values are taken before the photo is changed, since its operations
 * work in place. Hand-made and damaged records check that a refused read leaves no image behind.
 */
#include "engine/MMPhotoImage.h"

#include "engine/MMBitmap.h"
#include "engine/MMImageImport.h"
#include "engine/MMSurface.h"
#include "foundation/ALAllocator.h"
#include "foundation/UUMemory.h"
#include "foundation/UUPath.h"
#include "engine/tests/ImageFixture.h"
#include "engine/tests/PhotoFixture.h"
#include "platform/DrawContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>

namespace {

using imagefixture::Bytes;
using imagefixture::ReadAll;
using imagefixture::ReadPpm;
using imagefixture::RunCommand;

// ----------------------------------------------------------------------------
// Pixels as plain values

// The pixels of a bitmap in memory order (row y = memory row y), without
// row padding.
struct Grid {
    // Equality compares the three sizes as well as the bytes, so a 3 x 2 and a 2 x 3 grid differ
    // even when their bytes are the same.
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    Bytes bytes;

    // The row offset is computed in size_t before the pixel size is applied, and it relies on rows
    // lying back to back. Coordinates count from 0, whatever the origin of the bitmap the grid
    // came from.
    uint8_t* At(int32_t x, int32_t y) { return bytes.data() + (size_t(y) * width + x) * bytesPerPixel; }
    const uint8_t* At(int32_t x, int32_t y) const {
        return bytes.data() + (size_t(y) * width + x) * bytesPerPixel;
    }
    friend bool operator==(const Grid&, const Grid&) = default;
};

Grid GridOf(const MMBitmap& bitmap) {
    Grid g{bitmap.fBounds.Width(), bitmap.fBounds.Height(), static_cast<int32_t>(bitmap.fBytesPerPixel), {}};
    // Rows are fetched one at a time through PixelAddress, so the result is the same for a
    // positive or a negative row stride. Just width times bytesPerPixel bytes are taken from each,
    // which leaves padding out of comparisons.
    for (int32_t y = bitmap.fBounds.fTop; y < bitmap.fBounds.fBottom; ++y) {
        const uint8_t* row = bitmap.PixelAddress(bitmap.fBounds.fLeft, y);
        g.bytes.insert(g.bytes.end(), row, row + size_t(g.width) * g.bytesPerPixel);
    }
    return g;
}

// The quarter turn as stated: column x of memory row y goes to column
// height - 1 - y of memory row x.
Grid Turned(const Grid& g) {
    // Width and height change places while the byte count stays. In a 3 x 2 grid the pixel at (0,
    // 1) goes to column 2 - 1 - 1 = 0 of row 0, so the bottom left corner becomes the top left
    // one.
    Grid t{g.height, g.width, g.bytesPerPixel, Bytes(g.bytes.size())};
    for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x) std::memcpy(t.At(g.height - 1 - y, x), g.At(x, y), g.bytesPerPixel);
    return t;
}

// Mirrors each row from the untouched g into the copy f, so no pixel is read after it was
// overwritten. In a row of 5, column 2 maps to 5 - 1 - 2 = 2 and stays.
Grid FlippedHorizontally(const Grid& g) {
    Grid f = g;
    for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x) std::memcpy(f.At(g.width - 1 - x, y), g.At(x, y), g.bytesPerPixel);
    return f;
}

// Row y lands in row height - 1 - y with its columns in the same order; with 3 rows, row 1 stays
// where it is.
Grid FlippedVertically(const Grid& g) {
    Grid f = g;
    for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x) std::memcpy(f.At(x, g.height - 1 - y), g.At(x, y), g.bytesPerPixel);
    return f;
}

// Brightness and contrast of one channel, worked from the rule: the factor
// from contrast, a product rounded to the nearest, then clamped.
uint8_t Adjusted(int v, int brightness, int contrast) {
    // The numerator is a percentage: contrast 0 gives 50, 75 gives 150 and 100 gives 200. Both
    // slopes meet at 100 for contrast 50, so the factor has no jump there.
    const int numerator = contrast == 50 ? 100 : contrast > 50 ? 2 * contrast : contrast + 50;
    // Adding 50 before the division rounds halves up: 25 at contrast 51 gives (2550 + 50) / 100 =
    // 26. Brightness is added after scaling and the clamp comes last, so the sum may leave 0 to
    // 255 in between.
    const int scaled = numerator == 100 ? v : (v * numerator + 50) / 100;
    return static_cast<uint8_t>(std::clamp(scaled + brightness, 0, 255));
}

// Blue, green, red changed; a fourth byte kept.
Grid AdjustedGrid(const Grid& g, int brightness, int contrast) {
    // The index modulo bytesPerPixel names the channel because a Grid has no padding. With one
    // byte per pixel this would change palette indices as if they were colours, so callers pass
    // grids of 3 or 4 bytes per pixel.
    Grid a = g;
    for (size_t i = 0; i < a.bytes.size(); ++i)
        if (i % a.bytesPerPixel < 3) a.bytes[i] = Adjusted(a.bytes[i], brightness, contrast);
    return a;
}

using photofixture::MakePhoto;

// Takes the table as raw memory, so a comparison covers the spare byte of each entry along with
// the colours.
Bytes TableBytes(const MMPalette256& table) {
    const auto* p = reinterpret_cast<const uint8_t*>(&table);
    return Bytes(p, p + sizeof table);
}

// Returns whatever reached the memory stream even when Write fails. A caller can thus check that a
// refused photo left no partial record, and gets Write's answer through ok.
Bytes Stored(const MMPhotoImage& photo, bool* ok = nullptr) {
    FSGrowableMemory memory(0, 0);
    const bool written = photo.Write(memory);
    if (ok != nullptr) *ok = written;
    return Bytes(memory.Data(), memory.Data() + memory.Size());
}

// Reads a stored record into photo from a memory stream over a copy of the
// bytes; returns Read's answer and the stream's error word.
std::pair<bool, int32_t> ReadStored(MMPhotoImage& photo, Bytes bytes) {
    // An empty vector may hand out a null pointer, so the stream gets the address of a dummy byte
    // with size 0 instead. The bytes are taken by value, so the stream works on storage that lives
    // until this function returns.
    uint8_t dummy = 0;
    UUMemory stream(bytes.empty() ? &dummy : bytes.data(), static_cast<int32_t>(bytes.size()));
    const bool read = photo.Read(stream);
    return {read, stream.Error()};
}

// Loops over these depths run the palette case, which needs a colour table, and the two direct
// colour cases through the same checks.
const int32_t kDepths[] = {kMMDepth8, kMMDepth24, kMMDepth32};

// ----------------------------------------------------------------------------
// Parts, moves and copies

TEST(MMPhotoImage, HasAnImageOnlyWithAValidBitmapAndATableFor8Bits) {
    EXPECT_FALSE(MMPhotoImage().HasImage());
    EXPECT_EQ(MMPhotoImage().Bitmap(), nullptr);

    UUOwned<MMPhotoImage> eight = MakePhoto(3, 2, kMMDepth8);
    EXPECT_TRUE(eight->HasImage());
    // The bitmap here is valid, yet Bitmap() answers null: an 8-bit photo without a table counts
    // as having no image, and callers get no way to its pixels through that method.
    MMPhotoImage withoutTable(MMMakePhotoBitmap(UUBox(0, 0, 3, 2), kMMDepth8), UUOwned<MMPalette256>());
    EXPECT_FALSE(withoutTable.HasImage());
    EXPECT_EQ(withoutTable.Bitmap(), nullptr);

    // A move takes both parts and leaves the source empty.
    MMPhotoImage moved(std::move(*eight));
    EXPECT_TRUE(moved.HasImage());
    EXPECT_FALSE(eight->HasImage());
    EXPECT_EQ(eight->ColourTable(), nullptr);
    MMPhotoImage assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(assigned.HasImage());
    EXPECT_EQ(assigned.Bounds(), UUBox(0, 0, 3, 2));
    assigned.Clear();
    EXPECT_FALSE(assigned.HasImage());
    EXPECT_EQ(assigned.ColourTable(), nullptr);
}

TEST(MMPhotoImage, CopyIsDeep) {
    for (int32_t depthCode : kDepths) {
        SCOPED_TRACE(depthCode);
        UUOwned<MMPhotoImage> photo = MakePhoto(5, 3, depthCode);
        // The snapshot is taken before copying and checked twice: against the copy, and against
        // the original after the copy was changed.
        const Grid before = GridOf(*photo->Bitmap());
        UUOwned<MMPhotoImage> copy = photo->Copy();
        ASSERT_TRUE(copy.IsSet());
        ASSERT_TRUE(copy->HasImage());
        // Equal pixels alone would also hold for two photos sharing one block, so the addresses
        // are compared too.
        EXPECT_NE(copy->Bitmap()->fPixelBlock, photo->Bitmap()->fPixelBlock);
        EXPECT_EQ(GridOf(*copy->Bitmap()), before);
        EXPECT_EQ(copy->Bitmap()->fDepthCode, depthCode);
        if (depthCode == kMMDepth8) {
            ASSERT_NE(copy->ColourTable(), photo->ColourTable());
            EXPECT_EQ(TableBytes(*copy->ColourTable()), TableBytes(*photo->ColourTable()));
        }
        // Changing the copy leaves the original alone.
        copy->FlipHorizontal();
        // For 8 bits the flip changes the indices and the adjustment changes the table, so the two
        // calls together show that neither part is shared with the original.
        copy->AdjustBrightnessContrast(30, 80);
        EXPECT_EQ(GridOf(*photo->Bitmap()), before);
        if (depthCode == kMMDepth8) {
            EXPECT_NE(TableBytes(*copy->ColourTable()), TableBytes(*photo->ColourTable()));
        }
    }
    // Copying a photo without an image gives an unset owner, which callers must test before using
    // the result.
    EXPECT_FALSE(MMPhotoImage().Copy().IsSet());
}

TEST(MMPhotoImage, CopyPixelsFromNeedsTheSameLayout) {
    UUOwned<MMPhotoImage> a = MakePhoto(4, 3, kMMDepth24, 1);
    UUOwned<MMPhotoImage> b = MakePhoto(4, 3, kMMDepth24, 2);
    // The two photos must differ beforehand, or the equality after the copy would prove nothing.
    ASSERT_NE(GridOf(*a->Bitmap()), GridOf(*b->Bitmap()));
    EXPECT_TRUE(a->CopyPixelsFrom(*b));
    EXPECT_EQ(GridOf(*a->Bitmap()), GridOf(*b->Bitmap()));

    // Another size or depth: nothing is copied (a copy would run past the
    // smaller block).
    const Grid before = GridOf(*a->Bitmap());
    EXPECT_FALSE(a->CopyPixelsFrom(*MakePhoto(8, 6, kMMDepth24)));
    EXPECT_FALSE(a->CopyPixelsFrom(*MakePhoto(4, 3, kMMDepth32)));
    // 3 x 4 has as many pixels as 4 x 3, so this call shows that a matching pixel count is not
    // enough; the shape has to match.
    EXPECT_FALSE(a->CopyPixelsFrom(*MakePhoto(3, 4, kMMDepth24)));
    EXPECT_FALSE(a->CopyPixelsFrom(MMPhotoImage()));
    EXPECT_EQ(GridOf(*a->Bitmap()), before);
}

// ----------------------------------------------------------------------------
// Brightness and contrast

TEST(MMPhotoImage, BrightnessAndContrastScaleFromBlack) {
    struct Case {
        int brightness, contrast;
        uint8_t in[3], out[3];
    };
    // The expected bytes are written out as numbers and do not depend on Adjusted. For brightness
    // -20 and contrast 75 the factor is 1.5: 10 becomes 15 - 20 = -5, clamped to 0; 100 becomes
    // 130; 200 becomes 280, clamped to 255. At contrast 49, 255 gives (25245 + 50) / 100 = 252.
    const Case cases[] = {
        {10, 50, {250, 100, 0}, {255, 110, 10}},
        {0, 100, {100, 200, 20}, {200, 255, 40}},
        {0, 0, {100, 200, 20}, {50, 100, 10}},
        {-20, 75, {10, 100, 200}, {0, 130, 255}},
        {0, 50, {1, 2, 3}, {1, 2, 3}},
        {0, 51, {25, 50, 1}, {26, 51, 1}},     // 1.02: 25.5 rounds up, 1.02 rounds down
        {0, 49, {1, 3, 255}, {1, 3, 252}},     // 0.99: 0.99, 2.97, 252.45
        {-300, 50, {255, 255, 255}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "brightness " << c.brightness << " contrast " << c.contrast);
        // 8 bits is left out because its pixel is a single index byte, while the case writes three
        // colour bytes into the pixel.
        for (int32_t depthCode : {kMMDepth24, kMMDepth32}) {
            UUOwned<MMPhotoImage> photo = MakePhoto(1, 1, depthCode);
            uint8_t* p = photo->Bitmap()->PixelAddress(0, 0);
            std::memcpy(p, c.in, 3);
            // A marker in the fourth byte makes a change to it visible. A 24-bit pixel has no such
            // byte, and p[3] would lie outside it.
            if (depthCode == kMMDepth32) p[3] = 0x5A;
            photo->AdjustBrightnessContrast(c.brightness, c.contrast);
            EXPECT_EQ(Bytes(p, p + 3), Bytes(c.out, c.out + 3));
            if (depthCode == kMMDepth32) {
                EXPECT_EQ(p[3], 0x5A) << "the transparency byte stays";
            }
        }
    }
}

TEST(MMPhotoImage, BrightnessAndContrastReachEveryPixel) {
    for (int32_t depthCode : {kMMDepth24, kMMDepth32}) {
        UUOwned<MMPhotoImage> photo = MakePhoto(7, 5, depthCode);
        // The reference result is computed from a snapshot before the call changes the pixels.
        // Contrast 64 gives the factor 1.28, and with -7 a channel of 100 becomes 121.
        const Grid expected = AdjustedGrid(GridOf(*photo->Bitmap()), -7, 64);
        photo->AdjustBrightnessContrast(-7, 64);
        EXPECT_EQ(GridOf(*photo->Bitmap()), expected);
    }
}

TEST(MMPhotoImage, An8BitPhotoAdjustsOnlyItsColourTable) {
    UUOwned<MMPhotoImage> photo = MakePhoto(5, 4, kMMDepth8);
    const Grid pixels = GridOf(*photo->Bitmap());
    // A copy by value, because the adjustment rewrites the photo's own table and the old entries
    // are needed for the comparison below.
    const MMPalette256 table = *photo->ColourTable();
    photo->AdjustBrightnessContrast(15, 30);
    EXPECT_EQ(GridOf(*photo->Bitmap()), pixels);
    for (int i = 0; i < 256; ++i) {
        const MMRGB& before = table.fEntries[i];
        const MMRGB& after = photo->ColourTable()->fEntries[i];
        EXPECT_EQ(after.fBlue, Adjusted(before.fBlue, 15, 30));
        EXPECT_EQ(after.fGreen, Adjusted(before.fGreen, 15, 30));
        EXPECT_EQ(after.fRed, Adjusted(before.fRed, 15, 30));
        // The spare byte is not a colour and has to keep its value, as the fourth byte of a 32-bit
        // pixel does.
        EXPECT_EQ(after.fSpare, before.fSpare);
    }
}

// The same operation on other bitmaps: a surface's bottom-up pixels.
TEST(MMBitmap, AdjustBrightnessContrastWalksRowsEitherWayAndLeaves8BitsAlone) {
    MMPalette256 palette = {};
    UUOwned<WinMMOffscreenSurface> surface = MMMakeOffscreenSurface(32, UUBox(0, 0, 5, 3), palette);
    ASSERT_TRUE(surface.IsSet());
    MMBitmap pixels;
    ASSERT_TRUE(surface->GetBitmap(pixels));
    // The rest is about rows that run backwards in memory, so the test stops here if the surface's
    // stride is not negative.
    ASSERT_LT(pixels.fRowStride, 0);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x) std::memset(pixels.PixelAddress(x, y), 10 * (x + y), 4);
    // Values reach at most 10 * (4 + 2) = 60, and contrast 90 with brightness 5 turns that into
    // 108 + 5 = 113. Nothing is clamped, so a pixel left out or adjusted twice would not be
    // hidden, apart from small values near 0.
    const Grid expected = AdjustedGrid(GridOf(pixels), 5, 90);
    pixels.AdjustBrightnessContrast(5, 90);
    EXPECT_EQ(GridOf(pixels), expected);

    Bytes indices = {1, 2, 3, 4};
    const MMBitmap eight = MMBitmap::MMBitmapOver(UUBox(0, 0, 4, 1), kMMDepth8, indices.data(), 4);
    // A bare MMBitmap has no colour table to adjust, and its 8-bit values are indices, so changing
    // them would pick other colours instead of brighter ones.
    MMBitmap(eight).AdjustBrightnessContrast(40, 90);
    EXPECT_EQ(indices, (Bytes{1, 2, 3, 4}));
}

// ----------------------------------------------------------------------------
// Turns and flips

TEST(MMPhotoImage, AQuarterTurnPutsTheFirstColumnBottomToTopIntoTheFirstRow) {
    UUOwned<MMPhotoImage> photo = MakePhoto(3, 2, kMMDepth32);
    // The reference is used again after the turn, so the test relies on Rotate changing this
    // bitmap object in place and not putting a new one into the photo.
    const MMRotatableBitmapWithPixels& bitmap = *photo->Bitmap();
    // The corner pixels are copied out first, because the turn moves other pixels to these
    // addresses.
    const Bytes bottomLeft(bitmap.PixelAddress(0, 1), bitmap.PixelAddress(0, 1) + 4);
    const Bytes topLeft(bitmap.PixelAddress(0, 0), bitmap.PixelAddress(0, 0) + 4);
    photo->Rotate();
    EXPECT_EQ(photo->Bounds(), UUBox(0, 0, 2, 3));
    // Two pixels of 4 bytes make a row of 8 bytes; the stride has to follow the new width, not the
    // old one of 3 pixels.
    EXPECT_EQ(bitmap.fRowStride, 8);
    EXPECT_EQ(Bytes(bitmap.PixelAddress(0, 0), bitmap.PixelAddress(0, 0) + 4), bottomLeft);
    EXPECT_EQ(Bytes(bitmap.PixelAddress(1, 0), bitmap.PixelAddress(1, 0) + 4), topLeft);
}

// Every turn against the stated mapping, for both methods (the block
// layout MMMakeRotatableBitmap picks by shape) and every pixel size.
TEST(MMPhotoImage, TurnsFollowTheMappingForBothMethodsAndEveryPixelSize) {
    // Wide, tall, square, one-pixel and very long shapes are mixed so that both block layouts
    // occur at each depth. The set filled below proves that they did.
    const std::pair<int32_t, int32_t> shapes[] = {{3, 2}, {2, 3}, {8, 5}, {5, 8}, {7, 7}, {6, 6}, {1, 1},
                                                  {1, 9}, {9, 1}, {100, 10}, {10, 100}, {33, 4}, {4, 33}};
    std::set<std::pair<int32_t, int32_t>> methodsSeen;  // (depth code, squareTurn)
    for (int32_t depthCode : kDepths)
        for (const auto& [width, height] : shapes) {
            SCOPED_TRACE(testing::Message() << width << " x " << height << " depth " << depthCode);
            UUOwned<MMPhotoImage> photo = MakePhoto(width, height, depthCode);
            MMRotatableBitmapWithPixels& bitmap = *photo->Bitmap();
            methodsSeen.insert({depthCode, bitmap.fSquareTurn});
            const Grid start = GridOf(bitmap);
            Grid expected = start;
            // The prediction is turned along with the photo, so each step is checked against the
            // state before it and an error shows at the turn that made it. The bounds alternate
            // between width x height and height x width.
            for (int turn = 1; turn <= 4; ++turn) {
                photo->Rotate();
                expected = Turned(expected);
                ASSERT_EQ(photo->Bounds(), UUBox(0, 0, expected.width, expected.height)) << "turn " << turn;
                ASSERT_EQ(bitmap.fRowStride, UURowBytes(int64_t{expected.width} * expected.bytesPerPixel));
                ASSERT_EQ(GridOf(bitmap), expected) << "turn " << turn;
            }
            // Four quarter turns make a full circle, so the first snapshot has to come back
            // without using the reference function.
            EXPECT_EQ(GridOf(bitmap), start);
        }
    for (int32_t depthCode : kDepths) {
        // Without these two checks a change in how the layout is picked could leave one method
        // untested while the mapping checks still pass.
        EXPECT_TRUE(methodsSeen.count({depthCode, 0})) << "copy method, depth " << depthCode;
        EXPECT_TRUE(methodsSeen.count({depthCode, 1})) << "square method, depth " << depthCode;
    }
}

TEST(MMPhotoImage, FlipsReverseRowsOrColumns) {
    const std::pair<int32_t, int32_t> shapes[] = {{1, 1}, {1, 4}, {4, 1}, {3, 3}, {6, 4}, {5, 7}};
    for (int32_t depthCode : kDepths)
        for (const auto& [width, height] : shapes) {
            SCOPED_TRACE(testing::Message() << width << " x " << height << " depth " << depthCode);
            UUOwned<MMPhotoImage> photo = MakePhoto(width, height, depthCode);
            const Grid start = GridOf(*photo->Bitmap());
            photo->FlipHorizontal();
            EXPECT_EQ(GridOf(*photo->Bitmap()), FlippedHorizontally(start));
            // The second flip undoes the first, which also puts the photo back to start, so the
            // vertical flip below can be compared with the same snapshot.
            photo->FlipHorizontal();
            EXPECT_EQ(GridOf(*photo->Bitmap()), start);
            photo->FlipVertical();
            EXPECT_EQ(GridOf(*photo->Bitmap()), FlippedVertically(start));
        }
    // The edge cases by name: a one-pixel-wide column and a middle row stay.
    UUOwned<MMPhotoImage> column = MakePhoto(1, 5, kMMDepth24);
    const Grid columnStart = GridOf(*column->Bitmap());
    column->FlipHorizontal();
    EXPECT_EQ(GridOf(*column->Bitmap()), columnStart);
    UUOwned<MMPhotoImage> threeRows = MakePhoto(4, 3, kMMDepth32);
    // 16 bytes are the whole middle row, 4 pixels of 4 bytes. With three rows it is its own
    // partner in the flip.
    const Bytes middle(threeRows->Bitmap()->PixelAddress(0, 1), threeRows->Bitmap()->PixelAddress(0, 1) + 16);
    threeRows->FlipVertical();
    EXPECT_EQ(Bytes(threeRows->Bitmap()->PixelAddress(0, 1), threeRows->Bitmap()->PixelAddress(0, 1) + 16), middle);
}

TEST(MMPhotoImage, OperationsOnAPhotoWithoutAnImageDoNothing) {
    MMPhotoImage empty;
    empty.Rotate();
    empty.FlipHorizontal();
    empty.FlipVertical();
    empty.AdjustBrightnessContrast(10, 60);
    EXPECT_FALSE(empty.HasImage());
    EXPECT_FALSE(empty.SaveJPEG(UUDirectory("/tmp/"), "never.jpg"));

    // 8 bits without a colour table: no image; the pixels stay as they are.
    MMPhotoImage noTable(MMMakePhotoBitmap(UUBox(0, 0, 3, 2), kMMDepth8), UUOwned<MMPalette256>());
    const MMRotatableBitmapWithPixels* bitmap = noTable.Bitmap();
    EXPECT_EQ(bitmap, nullptr);
    noTable.Rotate();
    noTable.AdjustBrightnessContrast(10, 60);
    // Bounds() still reports the box of the hidden bitmap. A turn would have made it 2 x 3, so the
    // unchanged box shows that Rotate did nothing.
    EXPECT_EQ(noTable.Bounds(), UUBox(0, 0, 3, 2));
}

// ----------------------------------------------------------------------------
// Stored form

TEST(MMPhotoImage, StoredFormRoundTripsEveryDepthBitForBit) {
    for (int32_t depthCode : kDepths)
        for (bool turned : {false, true}) {
            SCOPED_TRACE(testing::Message() << "depth " << depthCode << (turned ? " turned" : ""));
            UUOwned<MMPhotoImage> photo = MakePhoto(9, 4, depthCode);
            // A turned photo has other bounds and another stride than it was made with, 4 x 9
            // instead of 9 x 4, and the record has to describe the state at the time of writing.
            if (turned) photo->Rotate();
            bool ok = false;
            const Bytes stored = Stored(*photo, &ok);
            ASSERT_TRUE(ok);
            // The flags and, for 8 bits, the table as 256 words.
            ASSERT_GE(stored.size(), 2u);
            // The first byte tells whether a colour table follows, the second whether a bitmap
            // follows.
            EXPECT_EQ(stored[0], depthCode == kMMDepth8 ? 1 : 0);
            EXPECT_EQ(stored[1], 1);
            if (depthCode == kMMDepth8) {
                // The table takes 256 * 4 = 1024 bytes right after the two flags, which gives the
                // range 2 to 1026.
                EXPECT_EQ(Bytes(stored.begin() + 2, stored.begin() + 1026), TableBytes(*photo->ColourTable()));
            }

            MMPhotoImage read;
            const auto [readOk, error] = ReadStored(read, stored);
            ASSERT_TRUE(readOk);
            EXPECT_EQ(error, kUUErrorNone);
            ASSERT_TRUE(read.HasImage());
            EXPECT_EQ(read.Bounds(), photo->Bounds());
            EXPECT_EQ(read.Bitmap()->fDepthCode, depthCode);
            EXPECT_EQ(read.Bitmap()->fRowStride, photo->Bitmap()->fRowStride);
            EXPECT_EQ(GridOf(*read.Bitmap()), GridOf(*photo->Bitmap()));
            EXPECT_EQ(read.ColourTable() != nullptr, depthCode == kMMDepth8);
            if (depthCode == kMMDepth8) {
                EXPECT_EQ(TableBytes(*read.ColourTable()), TableBytes(*photo->ColourTable()));
            }
            // Writing the photo read back has to give the same bytes, so nothing is lost or added
            // by going through the stored form.
            EXPECT_EQ(Stored(read), stored);
            // The photo read back turns like the original.
            read.Rotate();
            photo->Rotate();
            EXPECT_EQ(GridOf(*read.Bitmap()), GridOf(*photo->Bitmap()));
        }
}

TEST(MMPhotoImage, RecordsWithoutABitmapReadAsPhotosWithoutAnImage) {
    MMPhotoImage photo;
    // A record with both flags clear is complete and valid: the read succeeds although the photo
    // has no image afterwards. Callers therefore need HasImage() as well as Read's answer.
    const std::pair<bool, int32_t> nothing = ReadStored(photo, Bytes{0, 0});
    EXPECT_TRUE(nothing.first);
    EXPECT_FALSE(photo.HasImage());

    // A table only; a flag byte other than 1 counts as set.
    Bytes tableOnly{7, 0};
    for (int i = 0; i < 1024; ++i) tableOnly.push_back(static_cast<uint8_t>(i));
    EXPECT_TRUE(ReadStored(photo, tableOnly).first);
    EXPECT_FALSE(photo.HasImage());
    ASSERT_NE(photo.ColourTable(), nullptr);
    // The table bytes count up from 0 and an entry is 4 bytes long, so entry 1 begins with byte 4,
    // which is its blue value.
    EXPECT_EQ(photo.ColourTable()->fEntries[1].fBlue, 4);

    // An empty photo stores exactly its two flags.
    EXPECT_EQ(Stored(MMPhotoImage()), (Bytes{0, 0}));
}

TEST(MMPhotoImage, DamagedRecordsFailWithoutCrashing) {
    UUOwned<MMPhotoImage> source = MakePhoto(6, 5, kMMDepth8);
    const Bytes stored = Stored(*source);
    MMPhotoImage photo;
    // Every cut.
    for (size_t size = 0; size < stored.size(); ++size) {
        const std::pair<bool, int32_t> result = ReadStored(photo, Bytes(stored.begin(), stored.begin() + size));
        ASSERT_FALSE(result.first) << size;
        EXPECT_FALSE(photo.HasImage()) << size;
        EXPECT_EQ(photo.ColourTable(), nullptr) << "a failed read leaves the photo cleared";
    }
    // Every byte after the table changed: either refused or a sound photo.
    for (size_t at = 1026; at < stored.size(); ++at)
        for (uint8_t flip : {0x01, 0x80, 0xFF}) {
            Bytes damaged = stored;
            damaged[at] ^= flip;
            if (ReadStored(photo, damaged).first && photo.HasImage()) {
                // Turning and flipping go through the pixels, so an accepted record whose box did
                // not fit its pixel block would show up here as a bad memory access.
                photo.Rotate();
                photo.FlipHorizontal();
            }
        }
}

// Hand-made records: flags, no table, two packed points, a depth code and
// whatever follows.
Bytes BitmapRecord(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t depthCode, const Bytes& rest) {
    Bytes b{0, 1};
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    // A point is one 32-bit word, vertical in the high half and horizontal in the low half,
    // written low byte first. A right edge of -5 with a bottom of 10 packs to 0x000AFFFB, stored
    // as FB FF 0A 00; the mask stops the sign bits from running into the vertical half.
    u32((uint32_t(top) << 16) | (uint32_t(left) & 0xFFFF));
    u32((uint32_t(bottom) << 16) | (uint32_t(right) & 0xFFFF));
    u32(static_cast<uint32_t>(depthCode));
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// Takes blocks from the standard heap and keeps the largest size asked for.
class LargestAllocation : public ALAllocator {
public:
    void* Allocate(size_t size, const ALAllocationSite& site) override {
        // The size is noted before the request is passed on, so a request that then fails still
        // counts.
        fLargest = std::max(fLargest, size);
        return ALAllocator::Allocate(size, site);
    }
    size_t fLargest = 0;
};

// Installs an allocator as the engine's object allocator for a scope.
class ObjectAllocatorScope {
public:
    // exchange installs the new allocator and returns the old one in a single step. The object
    // keeps only a pointer, so the allocator has to outlive the scope.
    explicit ObjectAllocatorScope(ALAllocator* allocator) : fPrevious(ALObjectAllocator.exchange(allocator)) {}
    // Restoring in the destructor covers early returns from a failed assertion too. Nested scopes
    // must end in reverse order, which block scoping gives.
    ~ObjectAllocatorScope() { ALObjectAllocator.store(fPrevious); }

private:
    ALAllocator* fPrevious;
};

TEST(MMPhotoImage, StoredSizesAreCheckedBeforeAnythingIsAllocated) {
    const Bytes someBytes(200, 0);
    struct Case {
        const char* what;
        Bytes record;
    };
    // The records differ in the reason for refusal: a size too large, a size the 200 bytes cannot
    // fill (16384 * 16384 * 4 is 1073741824 bytes), a width of -5, a width of 0, an undefined
    // depth code, and a plausible box followed by zeros where an image block belongs.
    const Case cases[] = {
        // 32767 x 32767 pixels: beyond the photo cap.
        {"beyond the cap", BitmapRecord(0, 0, 32767, 32767, kMMDepth32, someBytes)},
        // Within the cap, but 1 GB of pixels cannot come from 200 bytes.
        {"more than the stream holds", BitmapRecord(0, 0, 16384, 16384, kMMDepth32, someBytes)},
        {"negative box", BitmapRecord(0, 0, -5, 10, kMMDepth24, someBytes)},
        {"empty box", BitmapRecord(3, 3, 3, 10, kMMDepth24, someBytes)},
        {"unknown depth", BitmapRecord(0, 0, 4, 4, 7, someBytes)},
        {"no image block", BitmapRecord(0, 0, 4, 4, kMMDepth24, someBytes)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the photo, so it is destroyed after it and is still there if the photo
        // has blocks to give back.
        LargestAllocation allocator;
        MMPhotoImage photo;
        std::pair<bool, int32_t> result;
        {
            // The inner block limits the exchange to the read, so allocations made by the checks
            // that follow are not counted.
            ObjectAllocatorScope scope(&allocator);
            result = ReadStored(photo, c.record);
        }
        EXPECT_FALSE(result.first);
        EXPECT_NE(result.second, kUUErrorNone);
        EXPECT_FALSE(photo.HasImage());
        // Nothing near the size the record claims was asked for.
        EXPECT_LT(allocator.fLargest, 4096u);
    }
}

TEST(MMPhotoImage, PhotosFitTheStoredFormsSixteenBitCorners) {
    // A photo the stored form cannot hold would be saved with a wrong box and
    // never read back: such photos are not made at all.
    EXPECT_TRUE(MMMakePhotoBitmap(UUBox(0, 0, 32767, 2), kMMDepth8).IsSet());
    EXPECT_TRUE(MMMakePhotoBitmap(UUBox(0, 0, 2, 32767), kMMDepth8).IsSet());
    EXPECT_FALSE(MMMakePhotoBitmap(UUBox(0, 0, 32768, 2), kMMDepth8).IsSet());
    EXPECT_FALSE(MMMakePhotoBitmap(UUBox(0, 0, 2, 40000), kMMDepth8).IsSet());
    EXPECT_FALSE(MMMakePhotoBitmap(UUBox(-32769, 0, 0, 2), kMMDepth8).IsSet());

    // A photo away from the origin whose turn carries its far corner past 16
    // bits is not stored, and nothing of it reaches the stream.
    UUOwned<MMRotatableBitmapWithPixels> bitmap = MMMakePhotoBitmap(UUBox(30000, 0, 30010, 30000), kMMDepth8);
    // Before the turn the corners are at most 30010 and 30000, which both fit. The box is 10 wide
    // and 30000 high, so once turned it reaches 30000 + 30000 = 60000 to the right, too far for 16
    // bits.
    ASSERT_TRUE(bitmap.IsSet());
    MMPhotoImage photo(bitmap, UUOwned<MMPalette256>(new MMPalette256{}));
    // The same photo is storable before the turn, so the refusal afterwards comes from its new box
    // and not from another property.
    ASSERT_FALSE(Stored(photo).empty());
    photo.Rotate();
    bool written = true;
    EXPECT_TRUE(Stored(photo, &written).empty());
    EXPECT_FALSE(written);
}

TEST(MMPhotoImage, AnImageBlockOfAnotherSizeThanItsRecordFails) {
    // The block of a 4 x 3 picture behind a record that says 3 x 4.
    UUOwned<MMPhotoImage> photo = MakePhoto(4, 3, kMMDepth24);
    const Bytes stored = Stored(*photo);
    // The image block starts at 14: 2 flags, 8 bytes for two points and 4 for the depth code, with
    // no table at 24 bits. Both shapes have 12 pixels, so only comparing width and height reveals
    // the mismatch.
    Bytes swapped = BitmapRecord(0, 0, 3, 4, kMMDepth24, Bytes(stored.begin() + 14, stored.end()));
    MMPhotoImage read;
    EXPECT_FALSE(ReadStored(read, swapped).first);
    EXPECT_FALSE(read.HasImage());
}

// ----------------------------------------------------------------------------
// Drawing

// An offscreen surface with direct access to its pixels.
struct TestSurface {
    // Uses EXPECT and a separate test because the fatal ASSERT macros return from the function and
    // cannot be used in a constructor. fBitmap is fetched once and then describes the surface's
    // pixels, so drawing done later shows up in Pixels().
    TestSurface(int32_t bitsPerPixel, const UUBox& box) {
        MMPalette256 palette = {};
        fSurface = MMMakeOffscreenSurface(bitsPerPixel, box, palette);
        EXPECT_TRUE(fSurface.IsSet());
        if (fSurface.IsSet()) fSurface->GetBitmap(fBitmap);
    }
    Grid Pixels() const { return GridOf(fBitmap); }
    void Fill(uint8_t value) {
        // Goes row by row, since with a negative stride the address of the first row is not the
        // start of the block. Bytes beyond the row's width are not touched.
        for (int32_t y = fBitmap.fBounds.fTop; y < fBitmap.fBounds.fBottom; ++y)
            std::memset(fBitmap.PixelAddress(fBitmap.fBounds.fLeft, y), value,
                        size_t(fBitmap.fBounds.Width()) * fBitmap.fBytesPerPixel);
    }

    UUOwned<WinMMOffscreenSurface> fSurface;
    MMBitmap fBitmap;
};

// What a 32-bit surface shows of a photo drawn at pixel scale: memory row
// sourceTop is the bottom row, the colours as blue, green, red, 0.
Grid Upright32(const MMPhotoImage& photo, const UUBox& source) {
    const MMRotatableBitmapWithPixels& bitmap = *photo.Bitmap();
    Grid g{source.Width(), source.Height(), 4, Bytes(size_t(source.Width()) * source.Height() * 4)};
    for (int32_t y = 0; y < g.height; ++y)
        for (int32_t x = 0; x < g.width; ++x) {
            // Reads the rows from the bottom up, since the first memory row is shown at the
            // bottom. For a source from row 1 to 3, the top row of the result comes from memory
            // row 2 and the next from row 1.
            const uint8_t* p = bitmap.PixelAddress(source.fLeft + x, source.fBottom - 1 - y);
            uint8_t* q = g.At(x, y);
            if (bitmap.fDepthCode == kMMDepth8) {
                // The pixel byte is an index, so the colour comes from the photo's table and the
                // drawing shows the table as it is at that moment.
                const MMRGB& e = photo.ColourTable()->fEntries[*p];
                q[0] = e.fBlue;
                q[1] = e.fGreen;
                q[2] = e.fRed;
            } else {
                std::memcpy(q, p, 3);
            }
            q[3] = 0;
        }
    return g;
}

TEST(MMPhotoImage, DrawingShowsThePictureUprightOnBothPaths) {
    for (int32_t depthCode : kDepths) {
        UUOwned<MMPhotoImage> photo = MakePhoto(6, 4, depthCode);
        if (depthCode == kMMDepth32) {
            // Opaque pixels: the copy would carry other transparency bytes.
            for (int32_t y = 0; y < 4; ++y)
                for (int32_t x = 0; x < 6; ++x) photo->Bitmap()->PixelAddress(x, y)[3] = 0;
        }
        struct Case {
            const char* what;
            bool hasSource;
            UUBox source;
            UUBox destination;
        };
        const Case cases[] = {
            {"whole", false, UUBox(0, 0, 6, 4), UUBox(0, 0, 6, 4)},
            {"part", true, UUBox(1, 1, 4, 3), UUBox(2, 1, 5, 3)},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " depth " << depthCode);
            // Uses c.source in both cases; for the whole picture it equals the photo's bounds,
            // while the call itself gets a null pointer and has to take the full photo by itself.
            const Grid expected = Upright32(*photo, c.source);
            // Path 0 is the general entry, 1 and 2 call the two ways of drawing directly. Each
            // gets a fresh surface filled with a marker, so pixels drawn by an earlier path cannot
            // make a later one pass.
            for (int path = 0; path < 3; ++path) {
                SCOPED_TRACE(path);
                TestSurface surface(32, UUBox(0, 0, 8, 5));
                surface.Fill(0x33);
                const UUBox* source = c.hasSource ? &c.source : nullptr;
                bool drawn = false;
                if (path == 0) drawn = photo->Draw(*surface.fSurface, c.destination, source);
                if (path == 1) drawn = photo->DrawIntoDrawingSurface(*surface.fSurface, c.destination, source);
                if (path == 2) drawn = photo->DrawThroughDIB(*surface.fSurface, c.destination, source);
                EXPECT_TRUE(drawn);
                const Grid all = surface.Pixels();
                for (int32_t y = 0; y < 5; ++y)
                    for (int32_t x = 0; x < 8; ++x) {
                        const bool inside = x >= c.destination.fLeft && x < c.destination.fRight &&
                                            y >= c.destination.fTop && y < c.destination.fBottom;
                        // The fourth byte is compared as well: 0 inside the destination, and the
                        // marker 0x33 outside, where the draw must not write.
                        const Bytes got(all.At(x, y), all.At(x, y) + 4);
                        if (inside) {
                            // Moves from surface to picture coordinates: with the destination at
                            // (2, 1), surface pixel (3, 2) is picture pixel (1, 1).
                            const uint8_t* e = expected.At(x - c.destination.fLeft, y - c.destination.fTop);
                            ASSERT_EQ(got, Bytes(e, e + 4)) << x << "," << y;
                        } else {
                            ASSERT_EQ(got, Bytes(4, 0x33)) << x << "," << y;
                        }
                    }
            }
        }
    }
}

TEST(MMPhotoImage, StretchedDrawingsAgreeOnBothPaths) {
    UUOwned<MMPhotoImage> photo = MakePhoto(5, 3, kMMDepth24);
    TestSurface blitted(32, UUBox(0, 0, 10, 6));
    TestSurface stretched(32, UUBox(0, 0, 10, 6));
    ASSERT_TRUE(photo->DrawIntoDrawingSurface(*blitted.fSurface, UUBox(0, 0, 10, 6)));
    ASSERT_TRUE(photo->DrawThroughDIB(*stretched.fSurface, UUBox(0, 0, 10, 6)));
    // Agreement alone could mean that both are wrong in the same way, so one of them is also
    // compared with the expected picture below.
    EXPECT_EQ(blitted.Pixels(), stretched.Pixels());
    // Twice the size: each pixel becomes a 2 x 2 block.
    const Grid expected = Upright32(*photo, UUBox(0, 0, 5, 3));
    const Grid all = blitted.Pixels();
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            // Integer division maps a target pixel back to its source: (7, 3) comes from (3, 1).
            // The comparison is exact, so the stretch has to repeat pixels and may not blend
            // neighbours.
            const uint8_t* e = expected.At(x / 2, y / 2);
            ASSERT_EQ(Bytes(all.At(x, y), all.At(x, y) + 4), Bytes(e, e + 4)) << x << "," << y;
        }
}

TEST(MMPhotoImage, DrawingOutsideTheClipDrawsNothingAndSucceeds) {
    UUOwned<MMPhotoImage> photo = MakePhoto(4, 4, kMMDepth24);
    TestSurface surface(32, UUBox(0, 0, 8, 8));
    surface.Fill(0x44);
    surface.fSurface->SetClip(UUBox(0, 0, 4, 4));
    // The right and bottom edges of a box are not part of it, so the destination starting at (4,
    // 4) has no pixel in common with the clip. Having nothing to draw counts as success.
    EXPECT_TRUE(photo->Draw(*surface.fSurface, UUBox(4, 4, 8, 8)));
    EXPECT_EQ(surface.Pixels().bytes, Bytes(8 * 8 * 4, 0x44));
    // A photo without an image answers false, which sets it apart from the clipped case even
    // though neither changes a pixel.
    EXPECT_FALSE(MMPhotoImage().Draw(*surface.fSurface, UUBox(0, 0, 4, 4)));
    EXPECT_EQ(surface.Pixels().bytes, Bytes(8 * 8 * 4, 0x44));
}

TEST(MMPhotoImage, DrawingIntoADeviceGoesThroughItsContext) {
    UUOwned<MMPhotoImage> photo = MakePhoto(3, 2, kMMDepth8);
    // The context draws into this vector, so it is declared first and outlives the context. A row
    // is 4 pixels of 4 bytes, which gives the 16 used in the address computation below.
    Bytes pixels(4 * 3 * 4, 0x55);
    std::unique_ptr<plat::DrawContext> context =
        plat::DrawContext::ForPixels(plat::PixelImage{pixels.data(), 4, 3, 16, 32});
    ASSERT_NE(context, nullptr);
    DeviceSurface device(*context);
    ASSERT_TRUE(photo->Draw(device, UUBox(1, 1, 4, 3)));
    const Grid expected = Upright32(*photo, UUBox(0, 0, 3, 2));
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const uint8_t* p = pixels.data() + y * 16 + x * 4;
            if (x >= 1 && y >= 1) {
                const uint8_t* e = expected.At(x - 1, y - 1);
                // Only blue, green and red are compared where the photo was drawn, so the test
                // leaves the value of the fourth byte open. Outside, all four bytes must keep the
                // marker.
                EXPECT_EQ(Bytes(p, p + 3), Bytes(e, e + 3)) << x << "," << y;
            } else {
                EXPECT_EQ(Bytes(p, p + 4), Bytes(4, 0x55)) << x << "," << y;
            }
        }
}

// ----------------------------------------------------------------------------
// Files: JPEG out, and the whole life of an imported photo

class PhotoFiles : public imagefixture::ImageFolderTest {
protected:
    // Writes a PPM of width x height whose pixels differ from row to row and
    // column to column, smooth enough for JPEG.
    void WriteSourcePpm(int32_t width, int32_t height) {
        std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        Bytes bytes(head.begin(), head.end());
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                bytes.push_back(static_cast<uint8_t>(x * 255 / (width - 1)));
                bytes.push_back(static_cast<uint8_t>(y * 255 / (height - 1)));
                // At 29 x 17 the largest value is 60 + 84 + 80 = 224. Sizes that push it past 255
                // would wrap around and put hard edges into the picture, which JPEG reproduces
                // badly.
                bytes.push_back(static_cast<uint8_t>(60 + x * 3 + y * 5));
            }
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before a command reads it.
        std::ofstream(Path("source.ppm"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                   static_cast<std::streamsize>(bytes.size()));
    }
};

// How a decoded JPEG (top row first) differs from the photo's memory rows
// taken top-down, as SaveJPEG hands them out: the largest and the mean
// channel difference; -1 for both when the sizes differ.
struct Difference {
    // The negative start values mark a comparison that did not take place, so callers check for at
    // least 0 as well as for the upper limit.
    int largest = -1;
    double mean = -1;
};
// Expects a photo with an image of at least 3 bytes per pixel and its box at the origin, since x
// and y are used as bitmap coordinates directly.
Difference SavedDifference(const MMPhotoImage& photo, int32_t width, int32_t height, const Bytes& rgb) {
    const MMRotatableBitmapWithPixels& bitmap = *photo.Bitmap();
    if (width != bitmap.fBounds.Width() || height != bitmap.fBounds.Height()) return Difference();
    Difference d{0, 0};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* p = bitmap.PixelAddress(x, y);
            const uint8_t* q = rgb.data() + (size_t(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c) {
                // The bitmap keeps blue, green, red and the decoded file red, green, blue, so
                // channel c is compared with byte 2 - c. The int casts let the difference go
                // negative before abs.
                const int difference = std::abs(int(p[2 - c]) - int(q[c]));
                d.largest = std::max(d.largest, difference);
                d.mean += difference;
            }
        }
    // d.mean holds the sum up to here; dividing by width * height * 3 makes it an average per
    // channel value.
    d.mean /= double(width) * height * 3;
    return d;
}

TEST_F(PhotoFiles, SaveJPEGWritesMemoryRowsTopDownAtQuality80) {
    REQUIRE_TOOLS("djpeg", "identify");
    // A top-down gradient: rows far apart in the picture differ a lot.
    UUOwned<MMRotatableBitmapWithPixels> bitmap = MMMakePhotoBitmap(UUBox(0, 0, 24, 16), kMMDepth24);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x) {
            uint8_t* p = bitmap->PixelAddress(x, y);
            p[0] = 90;
            p[1] = static_cast<uint8_t>(x * 10);
            // Red runs from 0 in the first row to 240 in the last. Had the rows been written in
            // reverse, the first row would be off by about 240, far beyond the 12 allowed below,
            // so the check also fixes the row order.
            p[2] = static_cast<uint8_t>(y * 16);
        }
    MMPhotoImage photo(bitmap, UUOwned<MMPalette256>());
    ASSERT_TRUE(photo.SaveJPEG(fDirectory, "saved.jpg"));
    ASSERT_TRUE(RunCommand("djpeg -ppm '" + Path("saved.jpg") + "' > '" + Path("saved.ppm") + "'"));
    int32_t width = 0, height = 0;
    Bytes rgb;
    ASSERT_TRUE(ReadPpm(Path("saved.ppm"), width, height, rgb));
    const Difference difference = SavedDifference(photo, width, height, rgb);
    // Excludes the -1 that stands for different sizes, which the upper limit alone would let pass.
    EXPECT_GE(difference.largest, 0);
    EXPECT_LE(difference.largest, 12);
    // identify works the quality out from the file's quantisation tables, so this checks what was
    // really written.
    ASSERT_TRUE(RunCommand("identify -format '%Q' '" + Path("saved.jpg") + "' > '" + Path("quality.txt") + "'"));
    const Bytes quality = ReadAll(Path("quality.txt"));
    EXPECT_EQ(std::string(quality.begin(), quality.end()), "80");

    // Only 24-bit photos are saved; nothing is left behind otherwise.
    UUOwned<MMPhotoImage> thirtyTwo = MakePhoto(4, 4, kMMDepth32);
    UUOwned<MMPhotoImage> eight = MakePhoto(4, 4, kMMDepth8);
    EXPECT_FALSE(thirtyTwo->SaveJPEG(fDirectory, "32.jpg"));
    EXPECT_FALSE(eight->SaveJPEG(fDirectory, "8.jpg"));
    // A false answer is not enough; the refusal has to come before a file is created, or any file
    // has to be removed again.
    EXPECT_FALSE(std::filesystem::exists(Path("32.jpg")));
    EXPECT_FALSE(std::filesystem::exists(Path("8.jpg")));
}

// Photos imported from files other programs made go through every tool,
// then their stored form and a reload give them back bit for bit.
TEST_F(PhotoFiles, ImportedPhotosTurnFlipAdjustAndStoreBitForBit) {
    REQUIRE_TOOLS("convert", "cjpeg", "djpeg");
    // The sides are unequal, so a turn shows in the bounds, and odd, so both flips have a middle
    // line that stays.
    WriteSourcePpm(29, 17);
    ASSERT_TRUE(RunCommand("cjpeg -quality 90 '" + Path("source.ppm") + "' > '" + Path("photo.jpg") + "'"));
    ASSERT_TRUE(RunCommand("convert '" + Path("source.ppm") + "' BMP3:'" + Path("photo.bmp") + "'"));
    // At most 200 colours with a palette type gives a file that loads as 8 bits with a colour
    // table, unlike the other two.
    ASSERT_TRUE(RunCommand("convert '" + Path("source.ppm") + "' -colors 200 -type Palette -compress None BMP3:'" +
                           Path("paletted.bmp") + "'"));

    for (const char* name : {"photo.jpg", "photo.bmp", "paletted.bmp"}) {
        SCOPED_TRACE(name);
        UUOwned<MMPhotoImage> photo = LoadImageFile(fDirectory, name);
        ASSERT_TRUE(photo.IsSet());
        ASSERT_TRUE(photo->HasImage());
        const bool paletted = photo->Bitmap()->fDepthCode == kMMDepth8;
        EXPECT_EQ(paletted, std::string(name) == "paletted.bmp");

        // What the tools must make of it, worked out on plain values.
        Grid expected = Turned(GridOf(*photo->Bitmap()));
        // The order matches the calls made on the photo below. The two flips could change places,
        // but a turn done after just one of them would give another picture.
        expected = FlippedVertically(FlippedHorizontally(expected));
        MMPalette256 expectedTable = {};
        if (paletted) {
            expectedTable = *photo->ColourTable();
            // Treats the table as a picture of 256 x 1 pixels with 4 bytes each, so AdjustedGrid
            // can predict it and keeps each spare byte as it would keep transparency.
            MMBitmap table = MMBitmap::MMBitmapOver(UUBox(0, 0, 256, 1), kMMDepth32,
                                                    reinterpret_cast<uint8_t*>(expectedTable.fEntries), 1024);
            Grid tableGrid = AdjustedGrid(GridOf(table), 12, 70);
            // GridOf and AdjustedGrid work on copies, so the result has to be written back into
            // the expected table.
            std::memcpy(expectedTable.fEntries, tableGrid.bytes.data(), 1024);
        } else {
            // Direct colour pixels carry the adjustment themselves. For a paletted photo expected
            // stays at the turned and flipped indices, and the change is looked for in the table.
            expected = AdjustedGrid(expected, 12, 70);
        }

        photo->Rotate();
        photo->FlipHorizontal();
        photo->FlipVertical();
        photo->AdjustBrightnessContrast(12, 70);
        ASSERT_EQ(photo->Bounds(), UUBox(0, 0, 17, 29));
        EXPECT_EQ(GridOf(*photo->Bitmap()), expected);
        if (paletted) {
            EXPECT_EQ(TableBytes(*photo->ColourTable()), TableBytes(expectedTable));
        }

        bool ok = false;
        const Bytes stored = Stored(*photo, &ok);
        ASSERT_TRUE(ok);
        MMPhotoImage reloaded;
        ASSERT_TRUE(ReadStored(reloaded, stored).first);
        ASSERT_TRUE(reloaded.HasImage());
        EXPECT_EQ(reloaded.Bounds(), photo->Bounds());
        EXPECT_EQ(reloaded.Bitmap()->fDepthCode, photo->Bitmap()->fDepthCode);
        EXPECT_EQ(GridOf(*reloaded.Bitmap()), GridOf(*photo->Bitmap()));
        if (paletted) {
            EXPECT_EQ(TableBytes(*reloaded.ColourTable()), TableBytes(*photo->ColourTable()));
        }
        EXPECT_EQ(Stored(reloaded), stored);

        // A JPEG photo saves as JPEG again, readable by the reference decoder.
        if (photo->Bitmap()->fDepthCode == kMMDepth24) {
            // Saves the reloaded photo and not the first one, so the picture has been through its
            // stored form before it is encoded.
            ASSERT_TRUE(reloaded.SaveJPEG(fDirectory, "again.jpg"));
            ASSERT_TRUE(RunCommand("djpeg -ppm '" + Path("again.jpg") + "' > '" + Path("again.ppm") + "'"));
            int32_t width = 0, height = 0;
            Bytes rgb;
            ASSERT_TRUE(ReadPpm(Path("again.ppm"), width, height, rgb));
            const Difference difference = SavedDifference(reloaded, width, height, rgb);
            EXPECT_GE(difference.mean, 0);
            // Limits the average only, so a few channel values may be further off, as lossy coding
            // can cause at sharp changes.
            EXPECT_LE(difference.mean, 4);
        }
    }
}

}  // namespace
