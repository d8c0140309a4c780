/*
 * Serves pictures from one open resource file through a cache of lockable blocks. Questions about
 * size, depth and transfer mode are answered from the file's tables, while pixels are lent through
 * Obtain, which has EnsureLoaded lock the entry's block or load it first. Loading has two steps:
 * LoadEntry checks the tables, allocates and locks, then ReadEntry, which needs that lock, reads,
 * unpacks, swaps and checks in that order. Each successful lending leaves one lock, which the
 * caller gives back with ReleaseData. Commit provides a packed-data buffer that ReadEntry uses
 * while it exists; otherwise ReadEntry allocates its own.
 */
#include "engine/MMPictureLoader.h"

#include "engine/MMBitmap.h"
#include "engine/MMEncodedImage.h"
#include "engine/MMImageDescription.h"
#include "engine/MMPictureResourceFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/ALAllocator.h"
#include "foundation/MMLZO.h"
#include "foundation/MMResourceTimeStamp.h"
#include "foundation/UUStream.h"

#include <cstddef>
#include <cstring>
#include <new>

namespace {

constexpr int32_t kAllocationFlag = 1;

// The largest encoded block: its offsets are 16-bit.
constexpr int64_t kMaxEncodedBlock = 65535;

// Reverses the bytes of n 32-bit words in place.
void SwapLongs(uint8_t* data, int64_t n) {
    // The first two bytes are saved before they are overwritten: 11 22 33 44 becomes 44 33 22 11.
    // Working byte by byte, it needs no alignment of data.
    for (int64_t k = 0; k < n; ++k, data += 4) {
        uint8_t b0 = data[0];
        uint8_t b1 = data[1];
        data[0] = data[3];
        data[1] = data[2];
        data[2] = b1;
        data[3] = b0;
    }
}

} // namespace

// ----------------------------------------------------------------------------
// Opening and closing

MMPictureLoader* MMPictureLoader::Open(const UUDirectory& directory, const char* name, bool readOptionalData) {
    MMPictureResourceFile* file = MMOpenFileForLoader<MMPictureResourceFile>(directory, name, readOptionalData);
    if (!file) {
        return nullptr;
    }
    // Tested before a loader exists, because constructing one passes the number to
    // MMPictureCollection. Nothing owns the file yet, so it is closed and deleted here.
    if (MMIsRunTimePictureNumber(file->FileNumber())) {
        // Numbers of this range belong to pictures the program makes.
        AFErrorState::Record(MME_RESOURCE_FILE_NUMBER_IN_USE, directory, name, 0);
        file->CloseIfOpen();
        delete file;
        return nullptr;
    }
    MMLookUpTimeStamp(file->Extension(), file->FileNumber(), file->FirstTimeStamp(), file->SecondTimeStamp());

    // The cap keeps the count within the int16_t that the constructor passes to the cache: a file
    // of 40000 entries is served up to index 32766.
    const int32_t count = file->EntryCount() < kMaxEntries ? file->EntryCount() : kMaxEntries;
    return MMLoaderOwningFile(new (ALObjectAllocator.load(), kAllocationFlag)
                                  MMPictureLoader(file, static_cast<int16_t>(file->FileNumber()), count),
                              file);
}

// The cache is built first because the manager and the helper take its address. The body reads
// only the file's tables to size the packed-data buffer; no picture is loaded here.
MMPictureLoader::MMPictureLoader(MMPictureResourceFile* file, int16_t number, int32_t entryCount)
    : MMPictureCollection(number),
      fCache("picture resource cache", static_cast<int16_t>(entryCount)),
      fReferenceManager(&fCache),
      fHelper(&fCache, this),
      fFile(file),
      fEntryCount(entryCount) {
    // The sizes that pass through the packed-data buffer. An entry whose
    // declared size cannot be right (it is refused when loaded) is left out,
    // so that a damaged table cannot ask for a huge buffer.
    int64_t largestUnpacked = 0;
    int64_t largestPacked = 0;
    for (int32_t i = 0; i < fEntryCount; ++i) {
        if (!fFile->IsPacked(i)) {
            continue;
        }
        const UUDelta size = fFile->PictureSize(i);
        if (size.fDx <= 0 || size.fDy <= 0) {
            continue;
        }
        // The size of an encoded block does not follow from width and height, so its upper limit
        // is used; a plain picture has exactly its rows.
        const int64_t pixels = fFile->IsEncoded(i)
                                   ? kMaxEncodedBlock
                                   : int64_t{size.fDy} * UURowBytes(int64_t{size.fDx} * (fFile->BitsPerPixel(i) / 8));
        const int64_t unpacked = fFile->UnpackedSize(i);
        if (unpacked > fFile->PaletteBytes(i) + pixels || !fFile->UnpackedSizeFitsStoredBytes(i)) {
            continue;
        }
        // The two maxima are kept apart and may come from different entries.
        if (unpacked > largestUnpacked) largestUnpacked = unpacked;
        if (fFile->EntrySize(i) > largestPacked) largestPacked = fFile->EntrySize(i);
    }
    // A 32-bit picture of 32767 by 32767 needs more than 4294 million bytes, which an int32_t
    // cannot hold.
    fLargestUnpackedSize = largestUnpacked > INT32_MAX ? INT32_MAX : static_cast<int32_t>(largestUnpacked);
    fLargestPackedSize = static_cast<int32_t>(largestPacked);
}

MMPictureLoader::~MMPictureLoader() {
    fFile->CloseIfOpen();
    delete fFile;
    // fEntryCount keeps its value, so HasEntry would still accept an index; nothing that runs from
    // here on may ask the file about a picture.
    fFile = nullptr;
    fCache.UnloadAll();
    // The helper, the manager and the cache go in that order as members;
    // then the base unregisters the collection.
}

// ----------------------------------------------------------------------------
// Two-phase load

bool MMPictureLoader::Prepare() {
    return fHelper.Prepare();
}

void MMPictureLoader::Commit(bool ok) {
    // One buffer for the packed data of every entry this load reads. It must
    // hold the largest stored packed entry; it is never smaller than the
    // largest unpacked size. Only a successful load reads anything.
    if (ok && fLargestUnpackedSize > 0) {
        // With at most 9000 stored and 8000 unpacked bytes, the buffer takes 9000. If it cannot be
        // had, its size stays 0 and ReadEntry falls back to a buffer for each packed entry.
        const int32_t size = fLargestPackedSize > fLargestUnpackedSize ? fLargestPackedSize : fLargestUnpackedSize;
        fSharedBuffer = AllocatePurging(static_cast<size_t>(size));
        fSharedBufferSize = fSharedBuffer ? size : 0;
    }
    // The helper is told of a failed load too, in which case no buffer was set up.
    fHelper.Commit(ok);
    if (fSharedBuffer) {
        ALDeleteBlock(fSharedBuffer);
        fSharedBuffer = nullptr;
        fSharedBufferSize = 0;
    }
}

void MMPictureLoader::Cleanup() {
    fHelper.Cleanup();
}

// ----------------------------------------------------------------------------
// What a picture is

UUDelta MMPictureLoader::PictureSize(int32_t i) {
    return HasEntry(i) ? fFile->PictureSize(i) : UUDelta(0, 0);
}

int32_t MMPictureLoader::TransferMode(int32_t i) {
    // An index without an entry gets a neutral answer here and below: copy mode, 8 bits, not a
    // bitmap. A false IsBitmap therefore does not prove that the picture is encoded.
    return HasEntry(i) ? fFile->TransferMode(i) : kMMTransferCopy;
}

int32_t MMPictureLoader::BitDepth(int32_t i) {
    return HasEntry(i) && !fFile->IsEightBit(i) ? 32 : 8;
}

bool MMPictureLoader::IsBitmap(int32_t i) {
    return HasEntry(i) && !fFile->IsEncoded(i);
}

// ----------------------------------------------------------------------------
// Lending pixels

bool MMPictureLoader::Obtain(int32_t i, bool encoded, uint8_t*& data, int64_t& size,
                             const MMPalette256** palette) {
    // EnsureLoaded comes last because it takes a lock: an entry refused for its index or its kind
    // leaves nothing to release.
    if (!HasEntry(i) || fFile->IsEncoded(i) != encoded || !EnsureLoaded(i)) {
        return false;
    }
    data = static_cast<uint8_t*>(fCache.EntryData(i));
    size = fFile->EntryDataSize(i);
    const int32_t kind = fFile->PaletteKind(i);
    // An inline palette is the head of the entry's own block, so the pointer may be used only
    // while the block stays locked.
    if (palette) {
        if (kind == kMMPaletteInline) {
            *palette = reinterpret_cast<const MMPalette256*>(data);
        } else if (kind == kMMPaletteShared) {
            *palette = fFile->SharedPalette(fFile->SharedPaletteIndex(i));
        } else {
            *palette = nullptr;
        }
    }
    // Skipped even when the caller did not ask for the palette, so that data points at the pixels
    // or the encoded block.
    if (kind == kMMPaletteInline) {
        data += kMMPaletteBytes;
        size -= kMMPaletteBytes;
    }
    return true;
}

void MMPictureLoader::Describe(int32_t i, MMImageDescription& description) const {
    const UUDelta box = fFile->PictureSize(i);
    description.fBitsPerPixel = fFile->BitsPerPixel(i);
    description.fBytesPerPixel = static_cast<uint32_t>(description.fBitsPerPixel / 8);
    description.fDepthCode = fFile->IsEightBit(i) ? kMMDepth8 : kMMDepth32;
    description.fTransferMode = fFile->TransferMode(i);
    description.fBounds = UUBox(0, 0, box.fDx, box.fDy);
}

bool MMPictureLoader::GetBitmap(int32_t i, MMBitmap& description, const MMPalette256** palette) {
    uint8_t* pixels = nullptr;
    int64_t size = 0;
    if (!Obtain(i, false, pixels, size, palette)) {
        return false;
    }
    Describe(i, description);
    // The stride below uses the same UURowBytes formula as the file's PlainPixelBytes, with which
    // CheckEntry compares the data size; the two must stay in step.
    description.fPixelBase = pixels;
    description.fRowStride =
        static_cast<int32_t>(UURowBytes(int64_t{description.fBounds.fRight} * description.fBytesPerPixel));
    return true;
}

bool MMPictureLoader::GetEncodedImage(int32_t i, MMEncodedImage& description, const MMPalette256** palette) {
    uint8_t* block = nullptr;
    int64_t size = 0;
    if (!Obtain(i, true, block, size, palette)) {
        return false;
    }
    Describe(i, description);
    description.fBlock = block;
    // The cast fits, since CheckEntry limits a block to 65535 bytes.
    description.fBlockBytes = static_cast<int32_t>(size);
    return true;
}

void MMPictureLoader::ReleaseData(int32_t i) {
    fCache.Unlock(i);
}

void MMPictureLoader::Purge(int32_t i) {
    fCache.Purge(i);
}

// ----------------------------------------------------------------------------
// Loading

uint8_t* MMPictureLoader::AllocatePurging(size_t n) {
    // Each round allocates, purges something or gives up, so the loop ends at the latest when
    // PurgeOne reports 0.
    for (;;) {
        if (void* block = ALNewBlock(n, alignof(std::max_align_t), ALDefaultAllocator.load())) {
            return static_cast<uint8_t*>(block);
        }
        if (MMResourceCache::PurgeOne() == 0) {
            return nullptr;
        }
    }
}

bool MMPictureLoader::LoadEntry(int32_t i) {
    if (!HasEntry(i) || !fFile->CheckEntry(i)) {
        return false;
    }
    const int64_t size = fFile->EntryDataSize(i);
    // The cache takes 32-bit sizes, hence the test before the cast.
    if (size > UINT32_MAX || !fCache.Allocate(i, static_cast<uint32_t>(size))) {
        return false;
    }
    if (!fCache.Lock(i)) {
        fCache.Unload(i);
        return false;
    }
    return true;
}

bool MMPictureLoader::ReadEntry(int32_t i) {
    // The lock is required because AllocatePurging below may purge cached blocks to find memory,
    // and the destination must stay in place meanwhile.
    if (!HasEntry(i) || !fCache.IsLocked(i)) {
        return false;
    }
    const bool packed = fFile->IsPacked(i);
    const int32_t stored = fFile->EntrySize(i);
    const int64_t size = fFile->EntryDataSize(i);
    uint8_t* destination = static_cast<uint8_t*>(fCache.EntryData(i));
    if (destination == nullptr || size <= 0 || fCache.EntrySizeInCache(i) < size) {
        return false;
    }

    // Packed bytes go to the shared buffer of a running Commit, else to a
    // buffer of their own; plain bytes straight to the block.
    uint8_t* privateBuffer = nullptr;
    uint8_t* input = destination;
    if (packed) {
        // An entry left out of the constructor's scan can have more stored bytes than the shared
        // buffer holds, so the size is compared each time.
        if (fSharedBuffer && stored <= fSharedBufferSize) {
            input = fSharedBuffer;
        } else {
            privateBuffer = AllocatePurging(static_cast<size_t>(stored > 0 ? stored : 1));
            input = privateBuffer;
        }
    } else if (stored != size) {
        input = nullptr; // CheckEntry makes this impossible; never read past the block
    }

    bool ok = input != nullptr;
    UURandomAccessStream& stream = fFile->Stream();
    if (ok) {
        ok = stream.Seek(static_cast<int32_t>(fFile->EntryOffset(i)), kUUSeekBegin) && stream.ReadBytes(input, stored);
        if (!ok) {
            fFile->ReportError(kMMStepBadRead);
            // One failed read must not fail every later one.
            stream.SetError(kUUErrorNone);
        }
    }
    if (ok && packed) {
        const MMLZODecodeResult result =
            MMLZODecompress(input, static_cast<size_t>(stored), destination, static_cast<size_t>(size));
        // Data that unpacks without error but too short is refused too, since the rest of the
        // block would not have been written.
        if (result.fError != kMMLZOOk || result.fOutputLength != static_cast<size_t>(size)) {
            ok = fFile->ReportError(kMMStepBadRead);
        }
    }
    if (privateBuffer) {
        ALDeleteBlock(privateBuffer);
    }
    // Swapping waits for unpacking because the packed data is a sequence of bytes; the words to
    // swap appear only in the result. A failed swap becomes a reported error, which relies on
    // ReportError giving false.
    if (ok && stream.SwapBytes()) {
        ok = SwapEntryData(i, destination, size) || fFile->ReportError(kMMStepBadRead);
    }
    if (ok) {
        // This must follow the swap, because an encoded block's tables are examined in native byte
        // order.
        ok = fFile->CheckEntryData(i, destination, size);
    }
    if (!ok) {
        std::memset(destination, 0, static_cast<size_t>(size));
    }
    return ok;
}

bool MMPictureLoader::SwapEntryData(int32_t i, uint8_t* data, int64_t size) {
    if (fFile->PaletteKind(i) == kMMPaletteInline) {
        if (size < kMMPaletteBytes) {
            return false;
        }
        SwapLongs(data, MMPalette256::kEntries);
        data += kMMPaletteBytes;
        size -= kMMPaletteBytes;
    }
    const int32_t bytesPerPixel = fFile->BitsPerPixel(i) / 8;
    if (fFile->IsEncoded(i)) {
        // Tested first so that the size cast below stays in range.
        if (size > kMaxEncodedBlock) {
            return false;
        }
        return MMSwapEncodedImage(data, fFile->PictureSize(i).fDy, bytesPerPixel, static_cast<int32_t>(size));
    }
    // Pixels of 8 bits are single bytes and have no order to change.
    if (bytesPerPixel == 4) {
        SwapLongs(data, size / 4);
    }
    return true;
}

bool MMPictureLoader::EnsureLoaded(int32_t i) {
    if (!HasEntry(i)) {
        return false;
    }
    return MMLockOrLoadEntry(fCache, *this, i);
}
