/*
 * Keeps bitmaps made at run time as pictures. One slot index ties together a record, a cache block
 * and, with a swap file, a file range. Storing fills the record first, then the block, then the
 * file, and only then marks the slot in use. Lending locks the block, refilling it from the file
 * if it was purged, and hands out pointers into it until ReleaseData. The last Release frees the
 * slot, and with it the file range, for the next store.
 */
#include "engine/MMBitmapPictureCollection.h"

#include "engine/MMBitmap.h"
#include "engine/MMEncodedImage.h"
#include "engine/MMImageDescription.h"
#include "foundation/MMResourceID.h"
#include "foundation/UUStream.h"
#include "platform/File.h"
#include "platform/Folders.h"

#include <cstring>
#include <string>

namespace {

constexpr int32_t kPaletteBytes = static_cast<int32_t>(sizeof(MMPalette256));

} // namespace

// ----------------------------------------------------------------------------
// Reference manager

int16_t MMBitmapPictureManager::EntryCount() {
    return fCollection->SlotCount();
}

void MMBitmapPictureManager::Acquire(int32_t index) {
    MMAcquirePicture(MakeResourceID(fCollection->Number(), index));
}

void MMBitmapPictureManager::Release(int32_t index) {
    MMReleasePicture(MakeResourceID(fCollection->Number(), index));
}

int16_t MMBitmapPictureManager::UseCount(int32_t index) {
    const MMBitmapPictureCollection::Slot* slot = fCollection->SlotAt(index);
    return slot ? static_cast<int16_t>(slot->fReferenceCount) : 0;
}

// ----------------------------------------------------------------------------
// Construction

MMBitmapPictureCollection::MMBitmapPictureCollection(int16_t slotCount, int16_t number)
    : MMPictureCollection(number),
      fCache("bitmap picture resource cache", slotCount),
      fManager(this),
      fHelper(&fCache, this),
      fSlotCount(slotCount > 0 ? slotCount : 0) {
    // A negative slotCount has become 0 by now, so no index passes HasSlot and every store is
    // refused.
    fSlots.Insert(0, fSlotCount, Slot());
}

MMBitmapPictureCollection::MMBitmapPictureCollection(int16_t slotCount, int16_t number,
                                                     const UUDirectory& directory, const char* name)
    : MMBitmapPictureCollection(slotCount, number) {
    // A missing or unusable name leaves the collection working without a swap file, with its
    // pictures held in the cache alone.
    if (name == nullptr || name[0] == '\0' || !fSwapName.Set(name)) {
        fSwapName.Set("");
        return;
    }
    fSwapDirectory = directory;
    // The result is not tested here. HasSwapFile goes by the name, so it stays true after a failed
    // open, and StoreBitmap then refuses each picture because the file is not open.
    fSwapFile.Open(fSwapDirectory, fSwapName.Text(), kUUFileModeCreate);
}

MMBitmapPictureCollection::~MMBitmapPictureCollection() {
    fCache.UnloadAll();
    if (HasSwapFile()) {
        // The delete depends on the open having succeeded, so a file this collection could not
        // open is left on the disk.
        if (fSwapFile.IsOpen()) {
            fSwapFile.Close();
            UUDeleteFile(fSwapDirectory, fSwapName.Text());
        }
    }
}

bool MMBitmapPictureCollection::SwapFolder(UUDirectory& directory) {
    directory.Clear();
    const std::string base = plat::UserCacheFolder();
    if (base.empty()) {
        return false;
    }
    // Make the folder and the folders above it.
    const std::string folder = base + "papercraft/";
    std::string path;
    // Each slash ends one folder to make: "/a/b/papercraft/" tries "/a/", "/a/b/", then the whole
    // path, skipping the root "/". Results are ignored because the test after the loop decides.
    // The base must end in a slash, as the name is appended directly.
    for (char c : folder) {
        path += c;
        if (c == '/' && path.size() > 1 && !plat::IsDirectory(path.c_str())) {
            (void)plat::MakeDirectory(path.c_str());
        }
    }
    if (!plat::IsDirectory(folder.c_str()) || !directory.Set(folder.c_str())) {
        directory.Clear();
        return false;
    }
    return true;
}

// ----------------------------------------------------------------------------
// Storing

int32_t MMBitmapPictureCollection::FreeSlot() const {
    for (int32_t i = 0; i < fSlotCount; ++i) {
        if (fSlots.ItemAt(i)->fInUse == 0) {
            return i;
        }
    }
    return -1;
}

int64_t MMBitmapPictureCollection::SwapFileOffset(int64_t size) const {
    // Start at 0; a candidate range that overlaps a slot in use moves to that
    // slot's end and the scan starts again from the first slot. Each move
    // passes one slot's end, so the scan ends.
    int64_t offset = 0;
    bool moved = true;
    while (moved) {
        moved = false;
        for (int32_t j = 0; j < fSlotCount; ++j) {
            const Slot* other = fSlots.ItemAt(j);
            // The slot being stored is not yet marked in use, so its own record, already filled
            // in, does not block its range.
            if (other->fInUse == 0) {
                continue;
            }
            const int64_t start = other->fSwapFileOffset;
            const int64_t end = start + other->fByteSize;
            // Ranges are half-open, so touching ones do not overlap. With slots at [0, 100) and
            // [160, 200), 60 bytes move from 0 to 100 and fit exactly; 61 bytes also overlap the
            // second slot and move on to 200.
            if (offset < end && start < offset + size) {
                offset = end;
                moved = true;
                // Slot order is not file order: a slot already passed may lie at the new offset,
                // so the scan must start over.
                break;
            }
        }
    }
    // The record keeps the offset in 32 signed bits, so the whole range must end within that
    // limit.
    return offset + size <= INT32_MAX ? offset : -1;
}

MMPictureHandle MMBitmapPictureCollection::StoreBitmap(int32_t slot, const MMBitmap& bitmap,
                                                       const MMPalette256* palette) {
    // A slot in use still has references: storing over it would change a
    // picture under its holders.
    if (!HasSlot(slot) || InUse(slot) || !bitmap.IsValid()) {
        return MMPictureHandle();
    }
    // Widened before subtracting, since the difference of two 32-bit edges may not fit in 32 bits.
    const int64_t width = int64_t{bitmap.fBounds.fRight} - bitmap.fBounds.fLeft;
    const int64_t height = int64_t{bitmap.fBounds.fBottom} - bitmap.fBounds.fTop;
    const int64_t rowBytes = width * bitmap.fBytesPerPixel;
    const int64_t rowStride = UURowBytes(rowBytes);
    // For example, 4 rows of 30 pixel bytes with a stride of 32 take 128 bytes, or 1152 with a
    // palette.
    const int64_t byteSize = height * rowStride + (palette ? kPaletteBytes : 0);
    if (width > INT32_MAX || height > INT32_MAX || byteSize > INT32_MAX) {
        return MMPictureHandle();
    }

    // 1. The record.
    Slot& record = *fSlots.ItemAt(slot);
    record.fReferenceCount = 0;
    record.fRowStride = static_cast<int32_t>(rowStride);
    record.fBitsPerPixel = bitmap.fBitsPerPixel;
    record.fDepthCode = bitmap.fDepthCode;
    record.fTransferMode = bitmap.fTransferMode;
    record.fWidth = static_cast<int32_t>(width);
    record.fHeight = static_cast<int32_t>(height);
    record.fSwapFileOffset = 0;
    record.fHasPalette = palette ? 1 : 0;
    record.fByteSize = static_cast<int32_t>(byteSize);

    // 2. A block of exactly the record's size: a free slot keeps no block.
    fCache.Unload(slot);
    // LoadEntry sizes the block from the record, so the record must be complete first. It also
    // leaves the block locked, which keeps the pointer below valid until the Unlock.
    if (!LoadEntry(slot)) {
        return MMPictureHandle();
    }

    // 3. The palette, then the rows.
    uint8_t* block = static_cast<uint8_t*>(fCache.EntryData(slot));
    uint8_t* row = block;
    if (palette) {
        std::memcpy(row, palette, kPaletteBytes);
        row += kPaletteBytes;
    }
    for (int32_t y = bitmap.fBounds.fTop; y < bitmap.fBounds.fBottom; ++y) {
        std::memcpy(row, bitmap.PixelAddress(bitmap.fBounds.fLeft, y), static_cast<size_t>(rowBytes));
        if (rowStride > rowBytes) {
            // Clears the padding so that no leftover memory reaches the block or the swap file.
            std::memset(row + rowBytes, 0, static_cast<size_t>(rowStride - rowBytes));
        }
        row += rowStride;
    }

    // 4. The swap file's copy.
    if (HasSwapFile()) {
        const int64_t offset = SwapFileOffset(byteSize);
        bool written = offset >= 0 && fSwapFile.IsOpen();
        if (written) {
            record.fSwapFileOffset = static_cast<int32_t>(offset);
            written = fSwapFile.Seek(record.fSwapFileOffset, kUUSeekBegin) &&
                      fSwapFile.WriteBytes(block, record.fByteSize);
        }
        if (!written) {
            fSwapFile.SetError(kUUErrorNone);
            // The slot was never marked in use, so dropping the block is enough to leave both slot
            // and file range free.
            fCache.Unlock(slot);
            fCache.Unload(slot);
            return MMPictureHandle();
        }
    }

    // 5. In use; without a swap file the block is the only copy.
    fCache.MarkUsed(slot);
    if (!HasSwapFile()) {
        fCache.MarkValuable(slot);
    }
    fCache.Unlock(slot);
    // Set last, so that every failure above leaves the slot free. The handle made next brings the
    // count from 0 to 1.
    record.fInUse = 1;
    return MMPictureHandle(this, slot);
}

MMPictureHandle MMBitmapPictureCollection::StoreBitmapInFreeSlot(const MMBitmap& bitmap,
                                                                 const MMPalette256* palette) {
    const int32_t slot = FreeSlot();
    return slot >= 0 ? StoreBitmap(slot, bitmap, palette) : MMPictureHandle();
}

// ----------------------------------------------------------------------------
// Two-phase load

bool MMBitmapPictureCollection::Prepare() {
    return fHelper.Prepare();
}

void MMBitmapPictureCollection::Commit(bool ok) {
    fHelper.Commit(ok);
}

void MMBitmapPictureCollection::Cleanup() {
    fHelper.Cleanup();
}

// ----------------------------------------------------------------------------
// What a picture is

UUDelta MMBitmapPictureCollection::PictureSize(int32_t i) {
    // Release leaves the old sizes in the record, so this test keeps a freed slot from reporting
    // them.
    if (!InUse(i)) {
        return UUDelta(0, 0);
    }
    const Slot* slot = fSlots.ItemAt(i);
    return UUDelta(slot->fWidth, slot->fHeight);
}

int32_t MMBitmapPictureCollection::TransferMode(int32_t i) {
    return InUse(i) ? fSlots.ItemAt(i)->fTransferMode : kMMTransferCopy;
}

int32_t MMBitmapPictureCollection::BitDepth(int32_t i) {
    return InUse(i) ? fSlots.ItemAt(i)->fBitsPerPixel : 8;
}

bool MMBitmapPictureCollection::IsBitmap(int32_t) {
    return true;
}

// ----------------------------------------------------------------------------
// Lending pixels

bool MMBitmapPictureCollection::GetBitmap(int32_t i, MMBitmap& description, const MMPalette256** palette) {
    // On success the block stays locked, and both the pixel and palette pointers lead into it; the
    // caller must finish with ReleaseData.
    if (!InUse(i) || !EnsureLoaded(i)) {
        return false;
    }
    const Slot* slot = fSlots.ItemAt(i);
    uint8_t* block = static_cast<uint8_t*>(fCache.EntryData(i));
    if (palette) {
        *palette = slot->fHasPalette ? reinterpret_cast<const MMPalette256*>(block) : nullptr;
    }
    description.fBitsPerPixel = slot->fBitsPerPixel;
    description.fBytesPerPixel = static_cast<uint32_t>(slot->fBitsPerPixel / 8);
    description.fDepthCode = slot->fDepthCode;
    description.fTransferMode = slot->fTransferMode;
    // The stored bitmap's origin is not kept: bounds of (10, 20) to (40, 60) come back as (0, 0)
    // to (30, 40).
    description.fBounds = UUBox(0, 0, slot->fWidth, slot->fHeight);
    // The palette is skipped even when the caller did not ask for it.
    description.fPixelBase = block + (slot->fHasPalette ? kPaletteBytes : 0);
    description.fRowStride = slot->fRowStride;
    return true;
}

bool MMBitmapPictureCollection::GetEncodedImage(int32_t, MMEncodedImage&, const MMPalette256**) {
    return false;
}

void MMBitmapPictureCollection::ReleaseData(int32_t i) {
    fCache.Unlock(i);
}

// ----------------------------------------------------------------------------
// Counting uses

void MMBitmapPictureCollection::Acquire(int32_t i) {
    if (HasSlot(i)) {
        Slot* slot = fSlots.ItemAt(i);
        // Stops at 65535, since a wrap to 0 would look like a slot without references.
        if (slot->fReferenceCount < UINT16_MAX) {
            ++slot->fReferenceCount;
        }
    }
}

void MMBitmapPictureCollection::Release(int32_t i) {
    if (!HasSlot(i)) {
        return;
    }
    Slot* slot = fSlots.ItemAt(i);
    // A count of 2 drops to 1 and returns; 1 drops to 0 and goes on to free the slot. At 0 the
    // decrement is not reached, so the count cannot wrap.
    if (slot->fReferenceCount == 0 || --slot->fReferenceCount != 0) {
        return;
    }
    if (!HasSwapFile()) {
        fCache.ClearValuable(i);
    }
    fCache.ClearUsed(i);
    fCache.Unload(i);
    // Must precede the scan below, which would otherwise find this slot still in use and never
    // empty the file.
    slot->fInUse = 0;

    if (HasSwapFile()) {
        bool anyInUse = false;
        for (int32_t j = 0; j < fSlotCount && !anyInUse; ++j) {
            anyInUse = fSlots.ItemAt(j)->fInUse != 0;
        }
        if (!anyInUse && fSwapFile.IsOpen()) {
            // Emptying only saves disk space, because new offsets are chosen from the slot
            // records. Errors are therefore cleared instead of reported.
            fSwapFile.Seek(0, kUUSeekBegin);
            fSwapFile.SetError(kUUErrorNone);
            fSwapFile.Truncate();
            fSwapFile.SetError(kUUErrorNone);
        }
    }
}

// ----------------------------------------------------------------------------
// Loading

bool MMBitmapPictureCollection::LoadEntry(int32_t i) {
    if (!HasSlot(i)) {
        return false;
    }
    if (fCache.Lock(i)) {
        return true;
    }
    const int32_t size = fSlots.ItemAt(i)->fByteSize;
    // A slot that never held a picture has size 0 and gets no block.
    if (size <= 0 || !fCache.Allocate(i, static_cast<uint32_t>(size))) {
        return false;
    }
    if (!fCache.Lock(i)) {
        // An unfilled block must not stay behind, or a later Lock could take it for the picture.
        fCache.Unload(i);
        return false;
    }
    return true;
}

bool MMBitmapPictureCollection::ReadEntry(int32_t i) {
    if (!HasSlot(i) || !HasSwapFile() || !fSwapFile.IsOpen() || !fCache.IsLocked(i)) {
        return false;
    }
    const Slot* slot = fSlots.ItemAt(i);
    void* block = fCache.EntryData(i);
    // A block smaller than the record's size would be overrun by the read.
    if (block == nullptr || fCache.EntrySizeInCache(i) < static_cast<uint32_t>(slot->fByteSize)) {
        return false;
    }
    if (fSwapFile.Seek(slot->fSwapFileOffset, kUUSeekBegin) && fSwapFile.ReadBytes(block, slot->fByteSize)) {
        return true;
    }
    fSwapFile.SetError(kUUErrorNone);
    return false;
}

bool MMBitmapPictureCollection::EnsureLoaded(int32_t i) {
    if (!HasSlot(i)) {
        return false;
    }
    // Without a swap file ReadEntry fails, so a lost block could not be refilled; the valuable
    // mark set in StoreBitmap guards against that.
    return MMLockOrLoadEntry(fCache, *this, i);
}
