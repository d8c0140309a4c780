#pragma once
// MMPictureHandle: how every part of the engine refers to one picture of a
// picture collection (MMPictureCollection.h). A set handle holds a counted
// reference to the picture's entry, so the picture stays in use while the
// handle lives, and forwards the questions of drawing and hit testing to the
// collection. Pictures are named in scripts and code by their identifier (the
// collection number in the high 16 bits, the entry index in the low 16 bits,
// -1 for none); MMPictureHandleFromID turns one into a handle.
//
// A handle is a value: a copy is one more use of the entry, destroying a
// handle ends its use. An empty handle (no collection) answers every question
// as "no picture": size (0, 0), GlobalID -1, false for the lending calls,
// clear for transparency.
//
// Ownership: the handle holds its collection without owning it; the
// collection must outlive it.
//
// Threads: the stage thread only.

#include "engine/MMColor.h"
#include "engine/UUBox.h"
#include "foundation/MMResourceCollection.h"

#include <cstdint>

class MMBitmap;
class MMEncodedImage;
class MMPictureCollection;

class MMPictureHandle {
public:
    // Empty: no collection, no reference.
    MMPictureHandle() = default;
    // Picture index of collection, acquiring it through the collection's
    // reference manager; empty when collection is null.
    MMPictureHandle(MMPictureCollection* collection, int32_t index);
    // The picture of an identifier; empty for -1 or an identifier whose
    // collection is not registered.
    static MMPictureHandle MMPictureHandleFromID(int32_t id);

    MMPictureHandle(const MMPictureHandle&) = default;
    MMPictureHandle& operator=(const MMPictureHandle&) = default;
    ~MMPictureHandle() = default;

    bool IsSet() const { return fCollection != nullptr; }
    MMPictureCollection* Collection() const { return fCollection; }
    // The entry index; -1 when empty.
    int16_t Index() const { return fReference.Index(); }
    // The picture's identifier while its collection is registered; else -1.
    int32_t GlobalID() const;

    // --- forwarded to the collection (MMPictureCollection.h)

    UUDelta Size() const;
    int32_t TransferMode() const;
    int32_t BitDepth() const;
    bool IsBitmap() const;
    bool GetBitmap(MMBitmap& description, const MMPalette256** palette) const;
    bool GetEncodedImage(MMEncodedImage& description, const MMPalette256** palette) const;
    void ReleaseData() const;
    // 0 opaque to 255 clear at a point of the picture.
    int32_t TransparencyAt(const UUPoint& point) const;
    bool CopyPalette(MMPalette256& destination) const;

    // --- hit testing

    // 0 where the picture is opaque at point, 1 where it is clear, else its
    // transfer mode.
    int32_t CoverageAt(const UUPoint& point) const;
    // Whether point lies in the box from (0, 0) to the picture's size.
    bool Contains(const UUPoint& point) const;

    // The same collection (hence the same reference manager) and entry.
    friend bool operator==(const MMPictureHandle& a, const MMPictureHandle& b) {
        return a.fCollection == b.fCollection && a.Index() == b.Index();
    }

private:
    MMResourceReference fReference;
    MMPictureCollection* fCollection = nullptr;
};
