/*
 * Pairs a collection with a counted reference to one of its entries and forwards each question to
 * that collection. A handle without a collection answers by itself, with the values a collection
 * gives for an index that names no picture.
 */
#include "engine/MMPictureHandle.h"

#include "engine/MMImageDescription.h"
#include "engine/MMPictureCollection.h"
#include "foundation/MMResourceID.h"

MMPictureHandle::MMPictureHandle(MMPictureCollection* collection, int32_t index) : fCollection(collection) {
    if (collection) {
        fReference.AttachEntry(collection->ReferenceManager(), index);
    }
}

MMPictureHandle MMPictureHandle::MMPictureHandleFromID(int32_t id) {
    // -1 means no resource, so it must not be split into a collection number and an entry index.
    if (id == -1) {
        return MMPictureHandle();
    }
    return MMPictureHandle(MMPictureCollectionFromID(id), MMResourceEntryIndex(id));
}

int32_t MMPictureHandle::GlobalID() const {
    // The -1 of an empty handle turns back into an empty handle in MMPictureHandleFromID.
    return fCollection ? MMPictureIDOf(fCollection, Index()) : -1;
}

UUDelta MMPictureHandle::Size() const {
    return fCollection ? fCollection->PictureSize(Index()) : UUDelta(0, 0);
}

int32_t MMPictureHandle::TransferMode() const {
    return fCollection ? fCollection->TransferMode(Index()) : kMMTransferCopy;
}

int32_t MMPictureHandle::BitDepth() const {
    return fCollection ? fCollection->BitDepth(Index()) : 8;
}

bool MMPictureHandle::IsBitmap() const {
    return fCollection && fCollection->IsBitmap(Index());
}

bool MMPictureHandle::GetBitmap(MMBitmap& description, const MMPalette256** palette) const {
    // Without a collection neither output is written, so callers must test the result first.
    return fCollection && fCollection->GetBitmap(Index(), description, palette);
}

bool MMPictureHandle::GetEncodedImage(MMEncodedImage& description, const MMPalette256** palette) const {
    return fCollection && fCollection->GetEncodedImage(Index(), description, palette);
}

void MMPictureHandle::ReleaseData() const {
    if (fCollection) {
        fCollection->ReleaseData(Index());
    }
}

int32_t MMPictureHandle::TransparencyAt(const UUPoint& point) const {
    return fCollection ? fCollection->TransparencyAt(Index(), point) : kMMClear;
}

bool MMPictureHandle::CopyPalette(MMPalette256& destination) const {
    return fCollection && fCollection->CopyPalette(Index(), destination);
}

int32_t MMPictureHandle::CoverageAt(const UUPoint& point) const {
    const int32_t transparency = TransparencyAt(point);
    if (transparency == kMMOpaque) {
        return 0;
    }
    if (transparency == kMMClear) {
        return 1;
    }
    // Partly clear pixels answer with the mode: transparency 100 in a blend picture gives 3. A
    // 32-bit keyed pixel gives 1, the same as a clear one.
    return TransferMode();
}

bool MMPictureHandle::Contains(const UUPoint& point) const {
    const UUDelta size = Size();
    // Tests the picture's rectangle only, so a clear pixel inside it still counts.
    return UUBox(0, 0, size.fDx, size.fDy).Contains(point);
}
