#pragma once
// Pictures in and out of the engine's bitmaps: BMP and JPEG files, DIBs in
// memory (scanner transfers), the JPEG export of a photo and the engine's own
// BMP writer.
//
//   BMPImporter, JPEGImporter, JPEGExporter   the codec's callbacks, as
//                                             objects: Header once, then Row
//                                             once per scan line (row 0 = the
//                                             picture's top row)
//   BMPToMMBitmapWithPixels                   BMP file or DIB -> turnable bitmap
//                                             (8-bit with its colour table, or
//                                             32-bit opaque)
//   JPEGToMMBitmapWithPixels                  JPEG file -> 24-bit turnable bitmap
//   MMBitmapWithPixelsToJPEG                  24-bit bitmap -> JPEG file
//   LoadImageFile, MMLoadImageFromDIB,
//   MMLoadImageFromGlobal                     the loaders: each makes a photo
//                                             (MMPhotoImage.h)
//   MMWriteBMPFile                            a 24- or 32-bit bitmap as an
//                                             uncompressed BMP
//
// Row order: the importers put the picture's top row into the bitmap's last
// memory row (y = bounds.bottom - 1 - rowIndex), so imported photos are
// bottom-up in memory, as the photo drawing paths expect. The exporter hands
// out memory row r as the picture's row r from the top.
//
// The decoding and encoding themselves are the platform's (platform/
// ImageCodec.h); these objects only receive or supply rows. Every size the
// codec reports is checked against the photo's cap (kMMMaxPhotoPixels) before
// a bitmap is made.
//
// Threads: any one thread at a time per object (the stage thread for photos;
// the UI thread turns a scanner's DIB into a photo). Callbacks run inside the
// import or export call, on the calling thread.
// Ownership: an importer owns what it builds until the caller takes it (the
// Import calls move the bitmap out; TakeColourTable the colour table). The
// exporter keeps a pointer to the bitmap it writes, not owned.

#include "engine/MMBitmap.h"
#include "engine/MMColor.h"
#include "foundation/UUOwned.h"

#include <cstddef>
#include <cstdint>

class MMPhotoImage;
class UUDirectory;
class UUWriter;

// --- Callback interfaces ---------------------------------------------------------------

// A BMP importer. The codec calls Header once, before any row, then Row for
// rows 0 (top) to height - 1. Either returning false stops the import.
class BMPImporter {
public:
    virtual ~BMPImporter() = default;
    // colourTable: 256 entries of blue, green, red, fourth byte (1024 bytes)
    // for a picture with a colour table, whose rows then hold 8-bit indices;
    // null otherwise, rows then hold 32-bit pixels (blue, green, red, 0).
    virtual bool Header(int32_t width, int32_t height, const uint8_t* colourTable) = 0;
    // rowData holds width pixels of row rowIndex, valid during the call only.
    virtual bool Row(int32_t rowIndex, const uint8_t* rowData) = 0;
};

// A JPEG importer: rows of width 24-bit pixels (blue, green, red).
// components (1 grey, 3 colour, 4 CMYK) is for information; rows are always
// three bytes a pixel.
class JPEGImporter {
public:
    virtual ~JPEGImporter() = default;
    virtual bool Header(int32_t width, int32_t height, int32_t components) = 0;
    virtual bool Row(int32_t rowIndex, const uint8_t* rowData) = 0;
};

// A JPEG exporter: Header tells the picture's size and the bytes of a pixel
// (3: blue, green, red); Row fills rowData (width x 3 bytes, the codec's
// buffer) with row rowIndex, 0 being the top.
class JPEGExporter {
public:
    virtual ~JPEGExporter() = default;
    virtual bool Header(int32_t& width, int32_t& height, int32_t& bytesPerPixel) = 0;
    virtual bool Row(int32_t rowIndex, uint8_t* rowData) = 0;
};

// --- Importers and exporter ------------------------------------------------------------

class BMPToMMBitmapWithPixels : public BMPImporter {
public:
    BMPToMMBitmapWithPixels() = default;
    BMPToMMBitmapWithPixels(const BMPToMMBitmapWithPixels&) = delete;
    BMPToMMBitmapWithPixels& operator=(const BMPToMMBitmapWithPixels&) = delete;

    // Reads the BMP file directory + name (UUJoinPath: a directory that does
    // not exist gives an empty path, which fails). Returns the bitmap; empty,
    // with the colour table released too, when the file could not be read.
    UUOwned<MMRotatableBitmapWithPixels> ImportFile(const UUDirectory& directory, const char* name);
    // Reads a DIB whose info header (with its masks and colour table,
    // headerBytes in all) and pixel bits (bitsBytes) lie in memory. Returns as
    // ImportFile. Nothing is read outside the two ranges.
    UUOwned<MMRotatableBitmapWithPixels> ImportMemory(const void* header, size_t headerBytes, const void* bits,
                                                      size_t bitsBytes);

    // Makes the bitmap for box (0, 0, width, height): 8-bit with a copy of the
    // colour table, else 32-bit. False when the size is not positive or beyond
    // the photo cap, or an allocation fails.
    bool Header(int32_t width, int32_t height, const uint8_t* colourTable) override;
    // Copies the row to y = bounds.bottom - 1 - rowIndex; 32-bit pixels get
    // transparency 0 (opaque). False for a row outside the bitmap.
    bool Row(int32_t rowIndex, const uint8_t* rowData) override;

    // Moves the colour table out (empty for a picture without one).
    UUOwned<MMPalette256> TakeColourTable();

private:
    // The import's end: the bitmap moved out, or everything released.
    UUOwned<MMRotatableBitmapWithPixels> Finish(bool imported);

    UUOwned<MMRotatableBitmapWithPixels> fBitmap;
    UUOwned<MMPalette256> fColourTable;
};

class JPEGToMMBitmapWithPixels : public JPEGImporter {
public:
    JPEGToMMBitmapWithPixels() = default;
    JPEGToMMBitmapWithPixels(const JPEGToMMBitmapWithPixels&) = delete;
    JPEGToMMBitmapWithPixels& operator=(const JPEGToMMBitmapWithPixels&) = delete;

    // Reads the JPEG file directory + name. Returns the 24-bit bitmap; empty
    // when the file could not be read.
    UUOwned<MMRotatableBitmapWithPixels> ImportFile(const UUDirectory& directory, const char* name);

    // Makes a 24-bit bitmap for box (0, 0, width, height); components is not
    // used. False as BMPToMMBitmapWithPixels::Header.
    bool Header(int32_t width, int32_t height, int32_t components) override;
    // Copies width x 3 bytes to y = bounds.bottom - 1 - rowIndex.
    bool Row(int32_t rowIndex, const uint8_t* rowData) override;

private:
    UUOwned<MMRotatableBitmapWithPixels> fBitmap;
};

class MMBitmapWithPixelsToJPEG : public JPEGExporter {
public:
    MMBitmapWithPixelsToJPEG() = default;
    MMBitmapWithPixelsToJPEG(const MMBitmapWithPixelsToJPEG&) = delete;
    MMBitmapWithPixelsToJPEG& operator=(const MMBitmapWithPixelsToJPEG&) = delete;

    // Writes bitmap (kept, not owned, for the call) as the JPEG file
    // directory + name at quality (1 to 100). False for a null bitmap, one
    // that is not a valid 24-bit bitmap, or when the file cannot be written
    // (an existing file is then left as it was).
    bool Export(const UUDirectory& directory, const char* name, const MMBitmap* bitmap, int32_t quality);

    // The bitmap's width and height and 3 bytes a pixel; false unless it is
    // valid and 24-bit.
    bool Header(int32_t& width, int32_t& height, int32_t& bytesPerPixel) override;
    // Copies width x 3 bytes of memory row bounds.top + rowIndex.
    bool Row(int32_t rowIndex, uint8_t* rowData) override;

private:
    const MMBitmap* fBitmap = nullptr;
};

// --- Loaders -----------------------------------------------------------------------------

// The photo of the picture file directory + name. The reader is chosen by
// the file's content, not its name: a file that starts with the JPEG
// signature (FF D8 FF) is read as JPEG (a 24-bit photo), any other as BMP (an
// 8-bit photo with its colour table, or a 32-bit one). Empty when the file
// cannot be read as a picture or memory runs out.
UUOwned<MMPhotoImage> LoadImageFile(const UUDirectory& directory, const char* name);

// The photo of a packed DIB (an info header, its masks and colour table,
// then the bits) of size bytes, as a scanner transfer hands it over. The bits
// start after the info header, the bit-field masks a 40-byte header with
// BI_BITFIELDS carries, and the colour table of biClrUsed entries (2^bits
// when biClrUsed is 0 and bits are 8 or fewer). Empty for a null dib or when
// memory for the photo runs out; otherwise a photo, without an image when the
// DIB could not be read.
UUOwned<MMPhotoImage> MMLoadImageFromDIB(const void* dib, size_t size);

// A block of memory handed over by a device transfer (what a movable global
// memory handle is elsewhere): its bytes and their count. The block stays
// its owner's; loading a photo from it neither changes nor frees it.
struct MMGlobalHandle {
    const void* fBlock = nullptr;
    size_t fSize = 0;
};

// MMLoadImageFromDIB on the handle's block while it is held. Empty when the
// handle has no block.
UUOwned<MMPhotoImage> MMLoadImageFromGlobal(const MMGlobalHandle& handle);

// --- BMP writer ----------------------------------------------------------------------------

// Writes bitmap as an uncompressed BMP file to writer: the 14-byte file
// header ("BM", file size, 0, 0, bits offset 54), a 40-byte info header
// (width and a positive height: rows bottom-up; 1 plane; bitsPerPixel; no
// compression, no colour table), then the rows from bounds.bottom - 1 up to
// bounds.top, each padded to a multiple of 4 bytes. Only valid 24- and 32-bit
// bitmaps are written; anything else, or a file that would pass 4 GB, writes
// nothing and gives false. Otherwise returns the writer's state.
bool MMWriteBMPFile(const MMBitmap& bitmap, UUWriter& writer);
