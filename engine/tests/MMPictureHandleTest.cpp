/*
 * Checks picture handles against a small bitmap collection whose slot contents are known byte for
 * byte. The fixture stores two bitmaps and keeps the handles that come back, so each slot starts
 * with one use. The tests then make, copy and re-point handles, and compare the collection's use
 * counts, slot state and cache locks with what the handles report. Pixel queries run through a
 * table of points, including points outside the picture.
 */
#include "engine/MMPictureHandle.h"

#include "engine/MMBitmap.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMEncodedImage.h"
#include "engine/MMPictureCollection.h"
#include "foundation/MMResourceID.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The collection is made with this number, and MakeResourceID(kNumber, slot) must repeat it for a
// handle made from an ID to find the collection.
constexpr int16_t kNumber = 12;

// A collection of two pictures: slot 0 a 32-bit 3 x 1 blend picture whose
// pixels are opaque, clear and half clear; slot 1 an 8-bit 2 x 2 keyed
// picture with a palette.
class MMPictureHandleTest : public ::testing::Test {
protected:
    MMPictureHandleTest() : fCollection(4, kNumber) {
        // Entry i is the grey level i, so a looked-up colour shows which entry it came from: entry
        // 200 must have red 200.
        for (int i = 0; i < 256; ++i) fPalette.fEntries[i] = MMRGB{uint8_t(i), uint8_t(i), uint8_t(i), 0};

        // The last argument is the row length in bytes: three pixels of 4 bytes make 12.
        MMBitmap blend = MMBitmap::MMBitmapOver(UUBox(0, 0, 3, 1), kMMDepth32, fBlendPixels.data(), 12);
        blend.fTransferMode = kMMTransferBlend;
        fBlend = fCollection.StoreBitmap(0, blend, nullptr);

        MMBitmap keyed = MMBitmap::MMBitmapOver(UUBox(0, 0, 2, 2), kMMDepth8, fKeyedPixels.data(), 2);
        keyed.fTransferMode = kMMTransferKeyed;
        fKeyed = fCollection.StoreBitmap(1, keyed, &fPalette);
    }

    int32_t UseCount(int32_t slot) { return fCollection.ReferenceManager()->UseCount(slot); }

    // The fourth byte of each pixel is its transparency: 0 opaque, 255 clear, and 100 in between.
    std::vector<uint8_t> fBlendPixels = {1, 2, 3, 0, 4, 5, 6, 255, 7, 8, 9, 100};
    std::vector<uint8_t> fKeyedPixels = {0, 9, 3, 0};
    MMPalette256 fPalette;
    // Members are destroyed in reverse order, so the two handles below go while the collection
    // they count uses in still exists. Keep them declared after it.
    MMBitmapPictureCollection fCollection;
    MMPictureHandle fBlend;
    MMPictureHandle fKeyed;
};

} // namespace

// Four ways to get an empty handle must behave alike: default construction, the ID -1, an ID whose
// number 999 has no collection, and a null collection with index 3, which must still report index
// -1.
TEST_F(MMPictureHandleTest, EmptyHandlesNameNoPicture) {
    MMPictureHandle none;
    const MMPictureHandle fromNone = MMPictureHandle::MMPictureHandleFromID(-1);
    const MMPictureHandle unregistered = MMPictureHandle::MMPictureHandleFromID(MakeResourceID(999, 0));
    const MMPictureHandle nullCollection(nullptr, 3);
    // as_const gives all four pointers the same type; with a mix of const and non-const pointers
    // the braced list would not deduce.
    for (const MMPictureHandle* h : {&std::as_const(none), &fromNone, &unregistered, &nullCollection}) {
        EXPECT_FALSE(h->IsSet());
        EXPECT_EQ(h->GlobalID(), -1);
        EXPECT_EQ(h->Index(), -1);
        EXPECT_EQ(h->Size(), UUDelta(0, 0));
        EXPECT_FALSE(h->Contains(UUPoint(0, 0)));
        MMBitmap bitmap;
        MMEncodedImage image;
        EXPECT_FALSE(h->GetBitmap(bitmap, nullptr));
        EXPECT_FALSE(h->GetEncodedImage(image, nullptr));
        h->ReleaseData();
        // An empty handle answers as a point outside a picture does: transparency 255 and coverage
        // 1, which both mean clear.
        EXPECT_EQ(h->TransparencyAt(UUPoint(0, 0)), 255);
        EXPECT_EQ(h->CoverageAt(UUPoint(0, 0)), 1);
        MMPalette256 palette{};
        EXPECT_FALSE(h->CopyPalette(palette));
        EXPECT_TRUE(*h == none);
    }
}

TEST_F(MMPictureHandleTest, HandlesCountTheirUses) {
    EXPECT_EQ(UseCount(0), 1); // the store's own handle
    {
        const MMPictureHandle a = MMPictureHandle::MMPictureHandleFromID(MakeResourceID(kNumber, 0));
        const MMPictureHandle b = MMPictureHandle::MMPictureHandleFromID(MakeResourceID(kNumber, 0));
        EXPECT_EQ(UseCount(0), 3);
        EXPECT_TRUE(a == b);
        EXPECT_TRUE(a == fBlend);
        EXPECT_FALSE(a == fKeyed);
        EXPECT_EQ(a.GlobalID(), MakeResourceID(kNumber, 0));

        MMPictureHandle c = a; // a copy is a use of its own
        EXPECT_EQ(UseCount(0), 4);
        c = fKeyed; // re-pointing releases the old entry
        EXPECT_EQ(UseCount(0), 3);
        EXPECT_EQ(UseCount(1), 2);
        c = fKeyed; // the same entry again changes nothing
        EXPECT_EQ(UseCount(1), 2);
        c = c;
        EXPECT_EQ(UseCount(1), 2);
    }
    // Leaving the block destroys a, b and c: slot 0 falls from 3 to 1 and slot 1 from 2 to 1,
    // which leaves the fixture's own handles.
    EXPECT_EQ(UseCount(0), 1);
    EXPECT_EQ(UseCount(1), 1);

    // The last use frees the picture's slot.
    fBlend = MMPictureHandle();
    EXPECT_EQ(UseCount(0), 0);
    EXPECT_EQ(fCollection.FreeSlot(), 0);
    EXPECT_EQ(fCollection.SlotAt(0)->fInUse, 0);
    EXPECT_FALSE(fCollection.Cache().IsLoaded(0));
}

TEST_F(MMPictureHandleTest, ForwardsToTheCollection) {
    EXPECT_EQ(fBlend.Size(), UUDelta(3, 1));
    EXPECT_EQ(fBlend.TransferMode(), kMMTransferBlend);
    EXPECT_EQ(fBlend.BitDepth(), 32);
    EXPECT_TRUE(fBlend.IsBitmap());
    EXPECT_EQ(fKeyed.BitDepth(), 8);

    MMBitmap bitmap;
    const MMPalette256* palette = nullptr;
    ASSERT_TRUE(fKeyed.GetBitmap(bitmap, &palette));
    // A successful GetBitmap leaves the slot locked until ReleaseData, so the palette and pixel
    // pointers are read before the release below.
    EXPECT_EQ(fCollection.Cache().LockCount(1), 1);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->fEntries[200].fRed, 200);
    // Rows are 2 bytes long, {0, 9} and {3, 0}, so (1, 0) holds 9 and (0, 1) holds 3.
    EXPECT_EQ(bitmap.PixelAddress(1, 0)[0], 9);
    EXPECT_EQ(bitmap.PixelAddress(0, 1)[0], 3);
    fKeyed.ReleaseData();
    EXPECT_EQ(fCollection.Cache().LockCount(1), 0);

    MMPalette256 copy{};
    EXPECT_TRUE(fKeyed.CopyPalette(copy));
    EXPECT_TRUE(copy == fPalette);
    // The blend picture was stored with a null palette, so there is nothing to copy.
    EXPECT_FALSE(fBlend.CopyPalette(copy));
}

TEST_F(MMPictureHandleTest, CoverageAndContainment) {
    struct Case {
        const MMPictureHandle* handle;
        UUPoint point;
        int32_t transparency;
        int32_t coverage;
        bool contains;
    };
    const Case cases[] = {
        {&fBlend, {0, 0}, 0, 0, true},                  // opaque
        {&fBlend, {1, 0}, 255, 1, true},                // clear
        {&fBlend, {2, 0}, 100, kMMTransferBlend, true}, // partly clear: the transfer mode
        {&fBlend, {3, 0}, 255, 1, false},               // right and bottom are outside
        {&fBlend, {0, 1}, 255, 1, false},
        {&fBlend, {-1, 0}, 255, 1, false},
        {&fKeyed, {0, 0}, 255, 1, true}, // index 0
        {&fKeyed, {1, 0}, 0, 0, true},
        {&fKeyed, {1, 1}, 255, 1, true},
        {&fKeyed, {2, 2}, 255, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.handle->Index() << " at " << c.point.fX << "," << c.point.fY);
        EXPECT_EQ(c.handle->TransparencyAt(c.point), c.transparency);
        EXPECT_EQ(c.handle->CoverageAt(c.point), c.coverage);
        EXPECT_EQ(c.handle->Contains(c.point), c.contains);
    }
    // The pixel queries above had no matching ReleaseData, so they must have given back whatever
    // lock they took.
    EXPECT_FALSE(fCollection.Cache().IsLocked(0));
    EXPECT_FALSE(fCollection.Cache().IsLocked(1));
}
