#pragma once
// MMBitmapPictureCollection: a picture collection of bitmaps made at run time
// (pictures that the program draws itself and then shows like any other).
// Each stored bitmap is copied into a slot of the collection's own cache
// ("bitmap picture resource cache"); StoreBitmap returns a picture handle that
// holds the slot's one first reference, and the slot is freed when its last
// reference goes.
//
// Without a swap file a stored picture exists only in its cache block, which
// is therefore marked valuable and never purged. With a swap file every
// stored picture is also written to the file, so its block may be purged
// under memory pressure and is read back when next wanted. Slots take the
// lowest file range that no slot in use occupies; the file is emptied when no
// slot is in use any more.
//
// Where the swap file goes: files the program writes for itself belong in the
// user's cache folder, never the program folder; SwapFolder gives that folder
// for callers to pass.
//
// A slot's block holds the palette (1024 bytes, when one was stored) followed
// by the rows, each UURowBytes (width x bytes per pixel) long.
//
// MMBitmapPictureManager counts the uses of the slots: it goes through
// MMAcquirePicture / MMReleasePicture of the slot's identifier, that is to
// the collection's own Acquire and Release, which keep the count in the slot
// record.
//
// Ownership: the collection owns its cache, manager, helper, slot records and
// swap file (deleted from the disk by the destructor). Its creator owns the
// collection; every handle of its pictures must go first.
//
// Threads: the stage thread only; no locks.

#include "engine/MMPictureCollection.h"
#include "engine/MMPictureHandle.h"
#include "foundation/MMResourceCache.h"
#include "foundation/MMResourceCollection.h"
#include "foundation/UUFile.h"
#include "foundation/UUGrowableArray.h"
#include "foundation/UUPath.h"

#include <cstdint>

class MMBitmapPictureCollection;

// The use counts of a bitmap collection's slots, kept in its slot records.
class MMBitmapPictureManager : public MMReferenceManager {
public:
    explicit MMBitmapPictureManager(MMBitmapPictureCollection* collection) : fCollection(collection) {}

    // The slot count.
    int16_t EntryCount() override;
    // MMAcquirePicture / MMReleasePicture of (collection number, index).
    void Acquire(int32_t index) override;
    void Release(int32_t index) override;
    // The slot's reference count (0 for an index that names no slot).
    int16_t UseCount(int32_t index) override;

private:
    MMBitmapPictureCollection* fCollection;
};

class MMBitmapPictureCollection : public MMPictureCollection {
public:
    // One slot's record.
    struct Slot {
        uint8_t fInUse = 0;
        uint16_t fReferenceCount = 0;
        int32_t fRowStride = 0; // UURowBytes (width x bytes per pixel)
        int32_t fBitsPerPixel = 0;
        int32_t fDepthCode = 0;
        int32_t fTransferMode = 0;
        int32_t fWidth = 0;
        int32_t fHeight = 0;
        uint8_t fHasPalette = 0;
        int32_t fSwapFileOffset = 0;
        int32_t fByteSize = 0; // height x row stride, plus 1024 with a palette
    };

    // slotCount slots, all free, no swap file; registered under number.
    MMBitmapPictureCollection(int16_t slotCount, int16_t number);
    // The same with a swap file: directory + name is created (replacing a
    // file of that name) and opened for reading and writing. When it cannot
    // be created, every store fails.
    MMBitmapPictureCollection(int16_t slotCount, int16_t number, const UUDirectory& directory, const char* name);
    // Unloads every slot; closes and deletes the swap file.
    ~MMBitmapPictureCollection() override;

    // The folder for swap files: "papercraft/" in the user's cache folder,
    // made when missing. False (directory cleared) when it cannot be had.
    static bool SwapFolder(UUDirectory& directory);

    // --- storing

    // The first slot not in use; -1 when every slot is in use.
    int32_t FreeSlot() const;
    // Copies bitmap (its bounds' rows) and palette (or none) into slot and
    // returns the handle of (collection number, slot), which holds one
    // reference. Empty when the slot is outside the collection or in use,
    // the bitmap is not valid or too large, no memory can be had, or the swap
    // file cannot be written.
    MMPictureHandle StoreBitmap(int32_t slot, const MMBitmap& bitmap, const MMPalette256* palette);
    // StoreBitmap into FreeSlot; empty when every slot is in use.
    MMPictureHandle StoreBitmapInFreeSlot(const MMBitmap& bitmap, const MMPalette256* palette);

    // --- two-phase load (MMResourceCollection)

    bool Prepare() override;
    void Commit(bool ok) override;
    void Cleanup() override;

    // --- MMPictureCollection (a slot not in use answers as no picture)

    UUDelta PictureSize(int32_t i) override;
    int32_t TransferMode(int32_t i) override;
    int32_t BitDepth(int32_t i) override;
    // Every stored picture is a plain bitmap.
    bool IsBitmap(int32_t i) override;
    bool GetBitmap(int32_t i, MMBitmap& description, const MMPalette256** palette) override;
    // Never: nothing here is encoded.
    bool GetEncodedImage(int32_t i, MMEncodedImage& description, const MMPalette256** palette) override;
    void ReleaseData(int32_t i) override;
    MMReferenceManager* ReferenceManager() override { return &fManager; }
    // One more reference to the slot.
    void Acquire(int32_t i) override;
    // One reference less; the last frees the slot (and empties the swap file
    // when no slot is in use any more). A slot without references is left
    // alone.
    void Release(int32_t i) override;

    // --- loading (the resource helper calls LoadEntry and ReadEntry)

    // Locks the slot's block, giving it a block of the slot's byte size when
    // it has none. False (entry unloaded) when no block can be had.
    bool LoadEntry(int32_t i);
    // Reads the slot's bytes from the swap file into its locked block; false
    // without a swap file or when the read fails.
    bool ReadEntry(int32_t i);
    // Locks the slot's block, reading it back from the swap file when it was
    // purged. False (entry unloaded) when it cannot be had.
    bool EnsureLoaded(int32_t i);

    // --- access

    int16_t SlotCount() const { return fSlotCount; }
    // Slot i's record; null outside the collection.
    const Slot* SlotAt(int32_t i) const { return HasSlot(i) ? fSlots.ItemAt(i) : nullptr; }
    bool HasSwapFile() const { return fSwapName.IsSet(); }
    MMResourceCache& Cache() { return fCache; }

private:
    bool HasSlot(int32_t i) const { return i >= 0 && i < fSlotCount; }
    bool InUse(int32_t i) const { return HasSlot(i) && fSlots.ItemAt(i)->fInUse != 0; }
    // The lowest swap-file offset at which size bytes overlap no slot in use;
    // -1 when the file cannot hold them.
    int64_t SwapFileOffset(int64_t size) const;

    MMResourceCache fCache;
    MMBitmapPictureManager fManager;
    MMStandardResourceHelper<MMBitmapPictureCollection> fHelper;
    int16_t fSlotCount;
    UUGrowableArray<Slot> fSlots;
    UUDirectory fSwapDirectory;
    UUPathName fSwapName; // not set: no swap file
    UUFile fSwapFile;
};
