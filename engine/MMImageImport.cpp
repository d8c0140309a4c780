/*
 * Turns BMP files, packed DIBs and JPEG files into engine bitmaps and photos, and writes bitmaps
 * out as JPEG or BMP. The platform codec drives the imports and the JPEG export through callbacks:
 * small thunks cast the context back to the importer or exporter, whose Header has to succeed
 * before Row has a bitmap to fill. What a running transfer shares between those calls is the
 * object's fBitmap and, for BMP, its colour table. The loaders sit on top, taking both parts from
 * an importer and wrapping them in a photo. The BMP writer uses no codec and lays out its header
 * bytes itself.
 */
#include "engine/MMImageImport.h"

#include "engine/MMPhotoImage.h"
#include "foundation/ALAllocator.h"
#include "foundation/UUFile.h"
#include "foundation/UUPath.h"
#include "foundation/UUSafeFile.h"
#include "foundation/UUStream.h"
#include "platform/ImageCodec.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {

// The flag argument every engine allocation carries; it has no effect.
constexpr int32_t kAllocationFlag = 1;

// The row of library row rowIndex (0 = top) in a bottom-up bitmap; null when
// the index lies outside it.
uint8_t* BottomUpRow(const MMBitmap& bitmap, int32_t rowIndex) {
    // The height is widened first so that a box spanning most of the int32_t range cannot overflow
    // the subtraction. For a box from top 0 to bottom 100, index 0 gives y 99, index 99 gives y 0
    // and index 100 gives null.
    const int64_t height = int64_t{bitmap.fBounds.fBottom} - bitmap.fBounds.fTop;
    if (rowIndex < 0 || rowIndex >= height) return nullptr;
    return bitmap.PixelAddress(bitmap.fBounds.fLeft, static_cast<int32_t>(bitmap.fBounds.fBottom - 1 - rowIndex));
}

// --- Callback thunks: the codec's context is the importer or exporter. ---

bool BMPHeaderThunk(void* context, const plat::ImageInfo& info) {
    // The importer takes indices with a colour table and 32-bit pixels
    // otherwise (the form it asked for); any other form cannot be its rows.
    const bool indexed = info.fRowForm == plat::RowForm::kIndex8 && info.fColourTable != nullptr;
    // Index rows that come without a colour table fail here too. Letting them through would make
    // Header build a 32-bit bitmap, and Row would then read four bytes for each one-byte index.
    if (!indexed && info.fRowForm != plat::RowForm::kBgrx32) return false;
    return static_cast<BMPImporter*>(context)->Header(info.fWidth, info.fHeight,
                                                     indexed ? info.fColourTable : nullptr);
}

bool BMPRowThunk(void* context, int32_t rowIndex, uint8_t* rowData) {
    return static_cast<BMPImporter*>(context)->Row(rowIndex, rowData);
}

bool JPEGHeaderThunk(void* context, const plat::ImageInfo& info) {
    // Row copies exactly three bytes a pixel, so any other row form has to be turned away before a
    // bitmap is made.
    if (info.fRowForm != plat::RowForm::kBgr24) return false;
    return static_cast<JPEGImporter*>(context)->Header(info.fWidth, info.fHeight, info.fComponents);
}

bool JPEGRowThunk(void* context, int32_t rowIndex, uint8_t* rowData) {
    return static_cast<JPEGImporter*>(context)->Row(rowIndex, rowData);
}

bool JPEGExportHeaderThunk(void* context, plat::ExportHeader* header) {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerPixel = 0;
    if (!static_cast<JPEGExporter*>(context)->Header(width, height, bytesPerPixel)) return false;
    header->fWidth = width;
    header->fHeight = height;
    header->fBytesPerPixel = bytesPerPixel;
    return true;
}

bool JPEGExportRowThunk(void* context, int32_t rowIndex, uint8_t* rowData) {
    return static_cast<JPEGExporter*>(context)->Row(rowIndex, rowData);
}

plat::ImportCallbacks BMPCallbacks(BMPImporter* importer) {
    plat::ImportCallbacks callbacks;
    callbacks.context = importer;
    callbacks.header = BMPHeaderThunk;
    callbacks.row = BMPRowThunk;
    return callbacks;
}

plat::ImportOptions BMPOptions() {
    plat::ImportOptions options;
    options.fDirectForm = plat::ImportOptions::Direct::kBgrx32;
    return options;
}

// A photo of the engine allocator holding both parts; empty (and both parts
// released) when memory runs out.
UUOwned<MMPhotoImage> NewPhoto(UUOwned<MMRotatableBitmapWithPixels> bitmap, UUOwned<MMPalette256> colourTable) {
    return UUOwned<MMPhotoImage>(new (ALObjectAllocator.load(), kAllocationFlag) MMPhotoImage(bitmap, colourTable));
}

// True when the file starts with the JPEG signature: start of image (FF D8)
// followed by the first marker's FF.
bool HasJPEGSignature(const UUDirectory& directory, const char* name) {
    UUFile file(directory, name);
    uint8_t start[3] = {0, 0, 0};
    // A file that cannot be opened, or whose three bytes cannot be read, counts as not JPEG, so
    // LoadImageFile goes on to try the BMP importer with it.
    return file.IsOpen() && file.ReadBytes(start, 3) && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF;
}

void PutU16(uint8_t* at, uint32_t value) {
    // Low byte first, whatever the machine's own byte order: 0x1234 is stored as 34 12, and bits
    // above the low 16 are dropped.
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(uint8_t* at, uint32_t value) {
    // The low half goes first as well, so 0x12345678 is stored as 78 56 34 12.
    PutU16(at, value & 0xFFFFu);
    PutU16(at + 2, value >> 16);
}

}  // namespace

// --- BMP importer -------------------------------------------------------------------------

UUOwned<MMRotatableBitmapWithPixels> BMPToMMBitmapWithPixels::ImportFile(const UUDirectory& directory,
                                                                          const char* name) {
    UUPathName path;
    UUJoinPath(path, directory, name);
    return Finish(plat::ImportBmpFile(path.Text(), BMPCallbacks(this), BMPOptions()) == plat::ImageCodecResult::kOk);
}

UUOwned<MMRotatableBitmapWithPixels> BMPToMMBitmapWithPixels::ImportMemory(const void* header, size_t headerBytes,
                                                                            const void* bits, size_t bitsBytes) {
    const plat::ImageCodecResult result =
        plat::ImportBmpDib(header, headerBytes, bits, bitsBytes, BMPCallbacks(this), BMPOptions());
    return Finish(result == plat::ImageCodecResult::kOk);
}

UUOwned<MMRotatableBitmapWithPixels> BMPToMMBitmapWithPixels::Finish(bool imported) {
    // A failed import may already have made the bitmap and filled some rows; dropping both parts
    // keeps a half-read picture from reaching the caller. After a success the colour table stays
    // here until TakeColourTable is called.
    if (!imported) {
        fBitmap.Reset();
        fColourTable.Reset();
    }
    return fBitmap;
}

bool BMPToMMBitmapWithPixels::Header(int32_t width, int32_t height, const uint8_t* colourTable) {
    // One picture per import: a second header would replace rows already read.
    if (fBitmap.IsSet()) return false;
    int32_t depthCode = kMMDepth32;
    if (colourTable != nullptr) {
        fColourTable.Set(new (ALObjectAllocator.load(), kAllocationFlag) MMPalette256);
        if (!fColourTable.IsSet()) return false;
        // Copies the full table, so the codec has to supply all 256 entries even for a picture
        // that uses fewer colours. The copy is needed because rows keep only indices and the photo
        // needs the table after the import.
        std::memcpy(fColourTable->fEntries, colourTable, sizeof(MMPalette256));
        depthCode = kMMDepth8;
    }
    // When this fails the colour table made above is still held; the false answer stops the
    // import, and Finish then releases the table.
    fBitmap = MMMakePhotoBitmap(UUBox(0, 0, width, height), depthCode);
    return fBitmap.IsSet();
}

bool BMPToMMBitmapWithPixels::Row(int32_t rowIndex, const uint8_t* rowData) {
    if (!fBitmap.IsSet()) return false;
    uint8_t* destination = BottomUpRow(*fBitmap, rowIndex);
    if (destination == nullptr) return false;
    const int64_t width = int64_t{fBitmap->fBounds.fRight} - fBitmap->fBounds.fLeft;
    // Only the pixels are copied, not any padding at the row's end: a row 10 pixels wide is 10
    // bytes when indexed and 40 bytes in 32 bits.
    std::memcpy(destination, rowData, static_cast<size_t>(width * fBitmap->fBytesPerPixel));
    if (fBitmap->fDepthCode == kMMDepth32) {
        // The engine reads the fourth byte of a pixel as transparency, so it is set here rather
        // than left to whatever the codec put there. For pixel 1 that is byte 7.
        for (int64_t x = 0; x < width; ++x) destination[x * 4 + 3] = kMMOpaque;
    }
    return true;
}

UUOwned<MMPalette256> BMPToMMBitmapWithPixels::TakeColourTable() {
    return fColourTable;
}

// --- JPEG importer ------------------------------------------------------------------------

UUOwned<MMRotatableBitmapWithPixels> JPEGToMMBitmapWithPixels::ImportFile(const UUDirectory& directory,
                                                                           const char* name) {
    UUPathName path;
    UUJoinPath(path, directory, name);
    plat::ImportCallbacks callbacks;
    // The thunks turn the void pointer back into a JPEGImporter*, so it must be stored as that
    // type and not as a pointer to the derived class.
    callbacks.context = static_cast<JPEGImporter*>(this);
    callbacks.header = JPEGHeaderThunk;
    callbacks.row = JPEGRowThunk;
    plat::ImportOptions options;
    options.fDirectForm = plat::ImportOptions::Direct::kBgr24;
    // Any result but kOk discards the rows received so far, so the caller sees either a whole
    // picture or an empty pointer.
    if (plat::ImportJpegFile(path.Text(), callbacks, options) != plat::ImageCodecResult::kOk) fBitmap.Reset();
    return fBitmap;
}

bool JPEGToMMBitmapWithPixels::Header(int32_t width, int32_t height, int32_t /*components*/) {
    if (fBitmap.IsSet()) return false;
    fBitmap = MMMakePhotoBitmap(UUBox(0, 0, width, height), kMMDepth24);
    return fBitmap.IsSet();
}

bool JPEGToMMBitmapWithPixels::Row(int32_t rowIndex, const uint8_t* rowData) {
    if (!fBitmap.IsSet()) return false;
    uint8_t* destination = BottomUpRow(*fBitmap, rowIndex);
    if (destination == nullptr) return false;
    const int64_t width = int64_t{fBitmap->fBounds.fRight} - fBitmap->fBounds.fLeft;
    std::memcpy(destination, rowData, static_cast<size_t>(width * 3));
    return true;
}

// --- JPEG exporter ------------------------------------------------------------------------

bool MMBitmapWithPixelsToJPEG::Export(const UUDirectory& directory, const char* name, const MMBitmap* bitmap,
                                      int32_t quality) {
    // Header and Row reach the bitmap through this member while the codec runs, so it has to be
    // set before ExportJpegMemory is called.
    fBitmap = bitmap;
    if (fBitmap == nullptr) return false;
    plat::ExportCallbacks callbacks;
    callbacks.context = static_cast<JPEGExporter*>(this);
    callbacks.header = JPEGExportHeaderThunk;
    callbacks.row = JPEGExportRowThunk;
    std::vector<uint8_t> bytes;
    // The picture is encoded completely in memory first; a bitmap that Header refuses, or an
    // encoder error, therefore ends the export before any file is created.
    const bool encoded = plat::ExportJpegMemory(&bytes, callbacks, quality) == plat::ImageCodecResult::kOk;
    // The caller owns the bitmap and may free it after the export, so the pointer is dropped as
    // soon as the codec has finished with it.
    fBitmap = nullptr;
    // The file's Write takes an int32_t count, so a result above 2147483647 bytes is refused
    // instead of being cut by the cast below.
    if (!encoded || bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    // Through a temporary file that replaces the file only when written
    // whole: a failed write never costs the user the file that was there.
    UUSafeFile file;
    if (!file.Create(directory, name)) return false;
    if (!file.Write(bytes.data(), static_cast<int32_t>(bytes.size()))) {
        file.Discard();
        return false;
    }
    return file.Commit();
}

bool MMBitmapWithPixelsToJPEG::Header(int32_t& width, int32_t& height, int32_t& bytesPerPixel) {
    // Row copies three bytes a pixel without looking at the format again, so this test is what
    // keeps 8-bit and 32-bit bitmaps out of it.
    if (fBitmap == nullptr || !fBitmap->IsValid() || fBitmap->fDepthCode != kMMDepth24) return false;
    width = fBitmap->fBounds.Width();
    height = fBitmap->fBounds.Height();
    bytesPerPixel = fBitmap->fBitsPerPixel / 8;
    return true;
}

bool MMBitmapWithPixelsToJPEG::Row(int32_t rowIndex, uint8_t* rowData) {
    if (fBitmap == nullptr) return false;
    const UUBox& bounds = fBitmap->fBounds;
    if (rowIndex < 0 || rowIndex >= int64_t{bounds.fBottom} - bounds.fTop) return false;
    // There is no flip here: row 0 is read from bounds.fTop, whereas the importers store row 0 at
    // bounds.fBottom - 1. A bitmap has to hold its top row first in memory to come out upright.
    const uint8_t* source = fBitmap->PixelAddress(bounds.fLeft, static_cast<int32_t>(bounds.fTop + rowIndex));
    std::memcpy(rowData, source, static_cast<size_t>((int64_t{bounds.fRight} - bounds.fLeft) * 3));
    return true;
}

// --- Loaders ----------------------------------------------------------------------------------

UUOwned<MMPhotoImage> LoadImageFile(const UUDirectory& directory, const char* name) {
    UUOwned<MMRotatableBitmapWithPixels> bitmap;
    UUOwned<MMPalette256> colourTable;
    if (HasJPEGSignature(directory, name)) {
        JPEGToMMBitmapWithPixels importer;
        bitmap = importer.ImportFile(directory, name);
    } else {
        BMPToMMBitmapWithPixels importer;
        bitmap = importer.ImportFile(directory, name);
        // Has to follow ImportFile, because the table is filled during the import. It stays empty
        // for a 32-bit picture.
        colourTable = importer.TakeColourTable();
    }
    if (!bitmap.IsSet()) return UUOwned<MMPhotoImage>();
    return NewPhoto(bitmap, colourTable);
}

UUOwned<MMPhotoImage> MMLoadImageFromDIB(const void* dib, size_t size) {
    if (dib == nullptr) return UUOwned<MMPhotoImage>();
    UUOwned<MMRotatableBitmapWithPixels> bitmap;
    UUOwned<MMPalette256> colourTable;
    // Where the bits start follows from the info header: its size, the masks
    // and the colour table of the colours it says it uses.
    plat::PackedDibLayout layout;
    // The offset test protects the unsigned subtraction below: with size 100 and an offset of 104,
    // size - fBitsOffset would wrap round to an enormous length.
    if (plat::MeasurePackedDib(dib, size, &layout) == plat::ImageCodecResult::kOk && layout.fBitsOffset <= size) {
        BMPToMMBitmapWithPixels importer;
        bitmap = importer.ImportMemory(dib, layout.fBitsOffset, static_cast<const uint8_t*>(dib) + layout.fBitsOffset,
                                       size - layout.fBitsOffset);
        colourTable = importer.TakeColourTable();
    }
    // Unlike LoadImageFile, this does not stop at an empty bitmap: an unreadable DIB still yields
    // a photo, only without an image, so a caller must check for the image as well as the photo.
    return NewPhoto(bitmap, colourTable);
}

UUOwned<MMPhotoImage> MMLoadImageFromGlobal(const MMGlobalHandle& handle) {
    if (handle.fBlock == nullptr) return UUOwned<MMPhotoImage>();
    return MMLoadImageFromDIB(handle.fBlock, handle.fSize);
}

// --- BMP writer -------------------------------------------------------------------------------

bool MMWriteBMPFile(const MMBitmap& bitmap, UUWriter& writer) {
    // IsValid comes first because the sizes below rely on it: the box is not empty and
    // fBytesPerPixel matches the depth, 3 or 4.
    if (!bitmap.IsValid() || (bitmap.fDepthCode != kMMDepth24 && bitmap.fDepthCode != kMMDepth32)) return false;
    constexpr int32_t kHeadersBytes = 54;
    const UUBox& bounds = bitmap.fBounds;
    const int64_t width = int64_t{bounds.fRight} - bounds.fLeft;
    const int64_t height = int64_t{bounds.fBottom} - bounds.fTop;
    // Rows of a BMP file are padded to 4 bytes whatever the bitmap's stride.
    const int64_t pixelBytes = width * bitmap.fBytesPerPixel;
    // A 24-bit row of 5 pixels has 15 bytes and is stored as 16; three such rows make a file of 16
    // * 3 + 54 = 102 bytes.
    const int64_t rowBytes = UURowBytes(pixelBytes);
    const int64_t fileSize = rowBytes * height + kHeadersBytes;
    // The header's size field has 32 bits. Testing before the first write means that a bitmap too
    // large for it leaves the writer untouched.
    if (fileSize > std::numeric_limits<uint32_t>::max()) return false;

    uint8_t headers[kHeadersBytes] = {};
    headers[0] = 'B';
    headers[1] = 'M';
    PutU32(headers + 2, static_cast<uint32_t>(fileSize));
    PutU32(headers + 10, kHeadersBytes);
    PutU32(headers + 14, 40);
    PutU32(headers + 18, static_cast<uint32_t>(width));
    PutU32(headers + 22, static_cast<uint32_t>(height));
    PutU16(headers + 26, 1);
    PutU16(headers + 28, static_cast<uint32_t>(bitmap.fBitsPerPixel));
    // Compression, image size, both resolutions and both colour counts: 0.
    if (!writer.WriteBytes(headers, kHeadersBytes)) return false;

    const uint8_t padding[3] = {0, 0, 0};
    // A positive height in the header promises the bottom row first, so a box from 0 to 3 is
    // written as y 2, 1, 0. The 64-bit counter can step below fTop even when that is the lowest
    // int32_t.
    for (int64_t y = int64_t{bounds.fBottom} - 1; y >= bounds.fTop; --y) {
        writer.WriteBytes(bitmap.PixelAddress(bounds.fLeft, static_cast<int32_t>(y)), static_cast<int32_t>(pixelBytes));
        // Adds 0 to 3 bytes; a 32-bit row never needs any, since its length is already a multiple
        // of 4.
        writer.WriteBytes(padding, static_cast<int32_t>(rowBytes - pixelBytes));
        // One test of the writer's state covers both writes above and ends the loop at the first
        // row that fails.
        if (writer.Error() != kUUErrorNone) return false;
    }
    return writer.Error() == kUUErrorNone;
}
