#pragma once
// MMPictureCollection: the base of every collection of pictures. It hands
// pictures to the stage: for an entry it answers size, depth and transfer
// mode without loading, and lends the entry's pixels as an MMBitmap or
// MMEncodedImage description while the caller draws. Two kinds derive from
// it: MMPictureLoader (MMPictureLoader.h) serves the pictures of one picture
// resource file, MMBitmapPictureCollection (MMBitmapPictureCollection.h)
// holds pictures made at run time.
//
// Every picture collection registers in the picture registry (gPictureRegistry,
// foundation/MMResourceID.h) under its collection number from construction to
// destruction, so every picture has one resource identifier: the collection
// number in the high 16 bits, the entry index in the low 16 bits.
//
// Lending pixels: a successful GetBitmap or GetEncodedImage locks the entry
// (loading it when needed); the description and the palette it gives point
// into the collection's cache (or its shared palettes) and stay good until the
// caller ends the use with ReleaseData. A picture that cannot be had (no
// memory, a read failure, a damaged entry) answers false and is not drawn.
//
// The per-kind forms MMAcquirePicture, MMReleasePicture, MMPreloadPicture,
// MMPurgePicture and MMDeleteAllPictureCollections are here as well; an
// identifier whose collection is not registered is ignored by them.
//
// Ownership: the registry does not own collections; their creator does, or
// MMDeleteAllPictureCollections deletes what is left at shut-down. A
// collection must outlive every picture handle of its entries.
//
// Threads: the stage thread only; no locks.

#include "engine/MMColor.h"
#include "engine/UUBox.h"
#include "foundation/MMResourceCache.h"
#include "foundation/MMResourceCollection.h"
#include "foundation/MMResourceID.h"

#include <cstdint>

class MMBitmap;
class MMEncodedImage;
class MMImageDescription;

class MMPictureCollection : public MMResourceCollection {
public:
    // Registers the collection in the picture registry under number.
    explicit MMPictureCollection(int16_t number);
    // Unregisters it (when it still holds its number: a direct slot that a
    // later collection of the same number took over stays that one's).
    ~MMPictureCollection() override;

    // The collection number: the high 16 bits of its pictures' identifiers.
    int16_t Number() const { return fNumber; }

    // --- what a picture is (no loading); an index that names no picture
    // answers (0, 0), 0, 8 or false

    // (width, height).
    virtual UUDelta PictureSize(int32_t i) = 0;
    // 0 copy, 1 keyed, 2 premultiplied, 3 blend.
    virtual int32_t TransferMode(int32_t i) = 0;
    // 8 or 32.
    virtual int32_t BitDepth(int32_t i) = 0;
    // True for a plain bitmap, false for an encoded image.
    virtual bool IsBitmap(int32_t i) = 0;

    // --- lending pixels

    // Locks picture i (loading it when needed) and describes it. palette,
    // when not null, receives the picture's palette or null when it has none.
    // False when the picture cannot be had or is not a plain bitmap; nothing
    // is then locked. A true answer must be ended with ReleaseData (i).
    virtual bool GetBitmap(int32_t i, MMBitmap& description, const MMPalette256** palette) = 0;
    // The same for an encoded image (false for a plain bitmap).
    virtual bool GetEncodedImage(int32_t i, MMEncodedImage& description, const MMPalette256** palette) = 0;
    // Ends the use that a successful GetBitmap or GetEncodedImage began.
    virtual void ReleaseData(int32_t i) = 0;

    // --- counting uses

    // The manager that counts the uses of this collection's entries.
    virtual MMReferenceManager* ReferenceManager() = 0;
    // The manager's Acquire (i) and Release (i).
    virtual void Acquire(int32_t i);
    virtual void Release(int32_t i);
    // Loads picture i and leaves it loaded and unlocked: gets the picture (as
    // a bitmap or an encoded image, as it is stored) without palette and ends
    // the use again.
    virtual void Preload(int32_t i);
    // Frees picture i's loaded data where the collection can load it again;
    // nothing here.
    virtual void Purge(int32_t i);

    // --- questions of hit testing

    // The transparency of picture i at point (picture coordinates, (0, 0) is
    // its top left): 0 opaque to 255 clear. A copy-mode picture is opaque at
    // every point. Otherwise an 8-bit pixel of index 0 is clear, another index
    // takes the fourth byte of its palette entry in modes 2 and 3 and is
    // opaque in mode 1 or without palette; a 32-bit pixel gives its own
    // fourth byte; a point on a transparent run of an encoded image, outside
    // the picture, or of a picture that cannot be had is clear.
    int32_t TransparencyAt(int32_t i, const UUPoint& point);
    // Copies picture i's palette (1024 bytes) into destination; false (and
    // destination unchanged) when it has none or cannot be had.
    bool CopyPalette(int32_t i, MMPalette256& destination);

private:
    int16_t fNumber;
};

// --- Per-identifier forms over the picture registry -----------------------------------

// The collection's Acquire, Release, Preload or Purge of the identifier's
// entry; nothing when the identifier's collection is not registered.
void MMAcquirePicture(int32_t id);
void MMReleasePicture(int32_t id);
void MMPreloadPicture(int32_t id);
void MMPurgePicture(int32_t id);
// Deletes every registered picture collection (each unregisters itself).
void MMDeleteAllPictureCollections();

// --- Numbers of collections made at run time --------------------------------------------

// Collection numbers kept for picture collections the program makes at run
// time (MMBitmapPictureCollection): no picture file may carry one (the
// picture loader refuses such a file), so the pictures of a run-time
// collection and those of an engine file or a content pack never take each
// other's identifiers, whichever is opened first. 0xFFFF stays out: its
// entry -1 would be the identifier that means no resource.
inline constexpr uint16_t kMMFirstRunTimePictureNumber = 0xFF00;
inline constexpr uint16_t kMMLastRunTimePictureNumber = 0xFFFE;
constexpr bool MMIsRunTimePictureNumber(uint16_t number) {
    return number >= kMMFirstRunTimePictureNumber && number <= kMMLastRunTimePictureNumber;
}
// The lowest run-time number that no registered picture collection holds
// now (a number is free again once its collection is deleted), as the
// collection constructors take it; -1 when every one is taken.
int32_t MMFreeRunTimePictureNumber();

// Locks entry i of a collection's cache, loading and reading it first when it
// is not loaded; an entry whose read fails is unlocked and unloaded again.
// Serves every collection that keeps its entries in a resource cache and
// offers LoadEntry (make room) and ReadEntry (fill it).
template <class Collection>
bool MMLockOrLoadEntry(MMResourceCache& cache, Collection& collection, int32_t i) {
    if (cache.Lock(i)) {
        return true;
    }
    cache.Unload(i);
    if (!collection.LoadEntry(i)) {
        return false;
    }
    if (!collection.ReadEntry(i)) {
        cache.Unlock(i);
        cache.Unload(i);
        return false;
    }
    return true;
}
