/*
 * Implements the picture collection behaviour that does not depend on how a kind stores its
 * entries: registration, use counting, preloading, and the palette and transparency queries. The
 * queries borrow an entry through GetBitmap or GetEncodedImage, whichever IsBitmap selects, read
 * what they need and give the entry back with ReleaseData. The free functions at the end start
 * from an identifier or a collection number and work through the shared registry.
 */
#include "engine/MMPictureCollection.h"

#include "engine/MMBitmap.h"
#include "engine/MMEncodedImage.h"
#include "engine/MMImageDescription.h"

#include <cstring>

MMPictureCollection::MMPictureCollection(int16_t number) : fNumber(number) {
    // The cast keeps the bit pattern, so a run-time number held as -256 registers under 0xFF00.
    gPictureRegistry.Register(this, static_cast<uint16_t>(number));
}

MMPictureCollection::~MMPictureCollection() {
    gPictureRegistry.UnregisterUnlessReplaced(this, static_cast<uint16_t>(fNumber));
}

void MMPictureCollection::Acquire(int32_t i) {
    if (MMReferenceManager* manager = ReferenceManager()) {
        manager->Acquire(i);
    }
}

void MMPictureCollection::Release(int32_t i) {
    if (MMReferenceManager* manager = ReferenceManager()) {
        manager->Release(i);
    }
}

void MMPictureCollection::Preload(int32_t i) {
    // Each kind lends its pictures only in the form they are stored in, so
    // the preload asks for that form.
    if (IsBitmap(i)) {
        MMBitmap bitmap;
        // Only a successful get holds a lock, so ReleaseData must stay inside this branch.
        if (GetBitmap(i, bitmap, nullptr)) {
            ReleaseData(i);
        }
    } else {
        MMEncodedImage image;
        if (GetEncodedImage(i, image, nullptr)) {
            ReleaseData(i);
        }
    }
}

void MMPictureCollection::Purge(int32_t) {}

int32_t MMPictureCollection::TransparencyAt(int32_t i, const UUPoint& point) {
    const int32_t mode = TransferMode(i);
    if (mode == kMMTransferCopy) {
        return kMMOpaque;
    }
    // Keyed pictures need no palette: only index 0 is clear.
    const bool wantPalette = mode == kMMTransferPremultiplied || mode == kMMTransferBlend;
    const MMPalette256* palette = nullptr;
    const MMPalette256** paletteOut = wantPalette ? &palette : nullptr;

    const uint8_t* pixel = nullptr;
    int32_t bitsPerPixel = 0;
    bool obtained = false;
    if (IsBitmap(i)) {
        MMBitmap bitmap;
        if (GetBitmap(i, bitmap, paletteOut)) {
            obtained = true;
            bitsPerPixel = bitmap.fBitsPerPixel;
            // A point outside leaves pixel null but obtained true, so the answer is clear and the
            // lock is still given back below.
            if (bitmap.fBounds.Contains(point)) {
                pixel = bitmap.PixelAddress(point.fX, point.fY);
            }
        }
    } else {
        MMEncodedImage image;
        if (GetEncodedImage(i, image, paletteOut)) {
            obtained = true;
            bitsPerPixel = image.fBitsPerPixel;
            // Null outside the image and on a transparent run.
            pixel = image.HitTest(point.fX, point.fY);
        }
    }
    // The failed get locked nothing, so this return must come before ReleaseData.
    if (!obtained) {
        return kMMClear;
    }

    int32_t result = kMMClear;
    if (pixel != nullptr) {
        if (bitsPerPixel == 8) {
            const uint8_t index = *pixel;
            if (index == 0) {
                result = kMMClear;
            } else {
                // In mode 2 or 3 an entry whose fSpare is 64 answers 64. In keyed mode palette was
                // never requested and is still null, so every index but 0 is opaque.
                result = palette != nullptr ? palette->fEntries[index].fSpare : kMMOpaque;
            }
        } else if (bitsPerPixel == 32) {
            result = pixel[3];
        } else {
            result = kMMOpaque; // 24-bit pixels have no transparency
        }
    }
    // pixel and palette point into the locked entry, so the result has to be worked out before
    // this call.
    ReleaseData(i);
    return result;
}

bool MMPictureCollection::CopyPalette(int32_t i, MMPalette256& destination) {
    const MMPalette256* palette = nullptr;
    bool obtained = false;
    if (IsBitmap(i)) {
        MMBitmap bitmap;
        obtained = GetBitmap(i, bitmap, &palette);
    } else {
        MMEncodedImage image;
        obtained = GetEncodedImage(i, image, &palette);
    }
    if (!obtained) {
        return false;
    }
    // When the caller passes the collection's own palette as destination there is nothing to copy,
    // and memcpy must not be given overlapping blocks. The answer is still true.
    if (palette != nullptr && palette != &destination) {
        std::memcpy(&destination, palette, sizeof destination);
    }
    ReleaseData(i);
    return palette != nullptr;
}

// ----------------------------------------------------------------------------
// Per-identifier forms

void MMAcquirePicture(int32_t id) {
    gPictureRegistry.AcquireEntry(id);
}

void MMReleasePicture(int32_t id) {
    gPictureRegistry.ReleaseEntry(id);
}

void MMPreloadPicture(int32_t id) {
    gPictureRegistry.PreloadEntry(id);
}

void MMPurgePicture(int32_t id) {
    gPictureRegistry.PurgeEntry(id);
}

void MMDeleteAllPictureCollections() {
    gPictureRegistry.DeleteAll();
}

int32_t MMFreeRunTimePictureNumber() {
    for (uint32_t number = kMMFirstRunTimePictureNumber; number <= kMMLastRunTimePictureNumber; ++number) {
        if (gPictureRegistry.Find(static_cast<uint16_t>(number)) == nullptr) {
            // Run-time numbers come out negative, from -256 for 0xFF00 to -2 for 0xFFFE, so -1
            // stays free to mean that none is left.
            return static_cast<int16_t>(number);
        }
    }
    return -1;
}
