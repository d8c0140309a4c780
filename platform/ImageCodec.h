#pragma once
// JPEG and BMP pictures in and out, in the callback style the engine's
// importers and exporters are written for: a header callback that learns the
// picture's size and form (and may refuse it) before any pixel is read, then
// one row callback per scan line, top row first.
//
// Imports read a file (the whole file is read into memory first) or a block
// in memory; JPEG goes through libjpeg-turbo, BMP through our own reader
// (1, 4, 8, 16, 24 and 32 bits, RLE4 and RLE8, bit-field masks, top-down and
// bottom-up rows, Windows and OS/2 headers). Every size, count and offset of a
// BMP is checked against the bytes at hand before anything is allocated or
// read: a damaged or cut file gives kBadData, never a read outside the data.
// A JPEG cut short or with broken data gives kBadData as well.
//
// Rows are delivered in one of three forms (RowForm): 8-bit colour-table
// indices (BMP of 8 bits or fewer, with the 256-entry colour table given to
// the header callback), blue-green-red (3 bytes a pixel) or
// blue-green-red-fourth byte (4 bytes a pixel, the fourth byte always 0:
// opaque in the engine's terms). No alpha is ever read from a file.
//
// Errors are small codes (ImageCodecResult); no exception leaves this layer,
// and libjpeg's error exits never unwind through C++ objects.
//
// Threads: any thread may call these functions; calls on different threads
// are independent. Callbacks run on the calling thread, inside the call.
// Ownership: the caller owns every buffer it passes; a row handed to a row
// callback and the colour table handed to the header callback belong to the
// codec and are valid only during that callback.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace plat {

enum class ImageCodecResult : int32_t {
    kOk = 0,
    kOpenFailed,      // the file could not be opened or read
    kWriteFailed,     // the file could not be created or written
    kBadData,         // not a picture of the format, damaged, or cut short
    kUnsupported,     // a valid picture in a form not read here (BMP with JPEG/PNG/Huffman/RLE24 data, 2 bits ...)
    kTooLarge,        // width, height or pixel count beyond the caps below
    kStoppedByCaller, // a header or row callback returned false (or a row destination was null)
    kOutOfMemory,
    kBadArgument,     // a null pointer, no callbacks, an unknown row form, a bad export header
};

// Caps on what any import or export accepts; pictures beyond them give
// kTooLarge before anything is allocated.
inline constexpr int32_t kMaxImageSide = 65535;                // pixels, either direction
inline constexpr int64_t kMaxImagePixels = int64_t(1) << 28;   // width x height
inline constexpr int64_t kMaxImageFileBytes = int64_t(1) << 31; // bytes of a file read whole

enum class RowForm : int32_t {
    kIndex8 = 1, // one byte a pixel: an index into the 256-entry colour table
    kBgr24 = 3,  // blue, green, red
    kBgrx32 = 4, // blue, green, red, 0
};

// The unit of ImageInfo's density.
enum class DensityUnit : int32_t {
    kNone = 0,        // not known
    kAspectOnly,      // JPEG: the two numbers only give the pixel aspect ratio
    kPerInch,
    kPerCentimetre,
    kPerMetre,        // BMP stores pixels per metre
};

// What the header callback learns about the picture.
struct ImageInfo {
    int32_t fWidth = 0;               // pixels, 1 .. kMaxImageSide
    int32_t fHeight = 0;              // pixels, 1 .. kMaxImageSide (always positive; rows come top first)
    int32_t fComponents = 0;          // JPEG: 1 grey, 3 colour, 4 CMYK/YCCK; BMP: 1 with a colour table, else 3
    int32_t fBitsPerPixel = 0;        // as stored: BMP 1, 4, 8, 16, 24 or 32; JPEG 8 x components
    int32_t fDensityX = 0;            // pixels per fDensityUnit (0 when unknown)
    int32_t fDensityY = 0;
    DensityUnit fDensityUnit = DensityUnit::kNone;
    bool fProgressive = false;        // JPEG: progressive scans
    bool fTopDown = false;            // BMP: the file stores the top row first (information only)
    RowForm fRowForm = RowForm::kBgr24; // the form the rows will come in
    int32_t fRowBytes = 0;            // bytes of one delivered row: fWidth x the form's bytes a pixel
    // With RowForm::kIndex8: the colour table, 256 entries of blue, green,
    // red, 0 (1024 bytes). Entries the file does not give (a short or cut
    // table, indices beyond the colours used) are 0, 0, 0, 0. Null otherwise.
    const uint8_t* fColourTable = nullptr;
    int32_t fColoursInFile = 0;       // entries actually read from the file's colour table
};

// The callbacks of an import; context is passed back to each. header is
// required; at least one of rowDestination and row is required.
struct ImportCallbacks {
    void* context = nullptr;
    // Called once, before any row. False refuses the picture: the import stops
    // with kStoppedByCaller and no row is delivered.
    bool (*header)(void* context, const ImageInfo& info) = nullptr;
    // Optional, called once per row before it is decoded: where to decode row
    // rowIndex (0 = top) to; the destination must hold info.fRowBytes bytes.
    // Null stops the import (kStoppedByCaller). Without this callback the
    // codec decodes into a row buffer of its own.
    uint8_t* (*rowDestination)(void* context, int32_t rowIndex) = nullptr;
    // Optional, called once per row after it is decoded, rows in order from 0
    // (the top row) to height - 1: rowData holds info.fRowBytes bytes (the
    // caller's destination when rowDestination gave one, else the codec's
    // buffer, which the callback may change). False stops the import
    // (kStoppedByCaller).
    bool (*row)(void* context, int32_t rowIndex, uint8_t* rowData) = nullptr;
};

// How rows are to be delivered.
struct ImportOptions {
    // The form of rows that have no colour table: kBgr24 or kBgrx32. The
    // default (kBgr24 for JPEG, kBgrx32 for BMP) is what the engine's
    // importers keep.
    enum class Direct : int32_t { kDefault, kBgr24, kBgrx32 } fDirectForm = Direct::kDefault;
    // BMP: deliver pictures of 8 bits or fewer in the direct form too, the
    // colour table applied, instead of as indices.
    bool fExpandColourTable = false;
    // JPEG: decode at 1/n of the size, n 1, 2, 4 or 8 (the decoder's own
    // reduced-size inverse transform, much faster than decoding whole and
    // shrinking). The header callback then learns the reduced size, rounded
    // up. Another n gives kBadArgument. BMP imports ignore it.
    int32_t fJpegScaleDenominator = 1;
    // JPEG: when above 0, decode instead at the smallest of 1/8, 1/4, 1/2 and
    // 1/1 whose longer side still has at least this many pixels (a picture
    // drawn into a box of that side loses nothing).
    int32_t fJpegMinLongSide = 0;
};

// ---- JPEG import ----------------------------------------------------------
// Decodes the whole picture (every scan of a progressive one) and delivers
// its rows top first as blue-green-red (or the direct form asked for); grey
// pictures are expanded to three equal channels; CMYK and YCCK pictures are
// converted to RGB (inverted Adobe data recognised). kOk once every row was
// delivered. A path is in the system code page, native form.
ImageCodecResult ImportJpegFile(const char* path, const ImportCallbacks& callbacks,
                                const ImportOptions& options = ImportOptions());
ImageCodecResult ImportJpegMemory(const void* data, size_t size, const ImportCallbacks& callbacks,
                                  const ImportOptions& options = ImportOptions());

// ---- BMP import -----------------------------------------------------------
// A BMP file: the 14-byte file header ("BM", the offset of the bits), an
// info header, the colour table or masks, the bits.
ImageCodecResult ImportBmpFile(const char* path, const ImportCallbacks& callbacks,
                               const ImportOptions& options = ImportOptions());
ImageCodecResult ImportBmpMemory(const void* data, size_t size, const ImportCallbacks& callbacks,
                                 const ImportOptions& options = ImportOptions());

// A packed DIB, as clipboard and scanner transfers hand it over: the info
// header, then the masks (BI_BITFIELDS with a 40-byte header: 3 u32;
// BI_ALPHABITFIELDS: 4), then the colour table (biClrUsed entries, at most
// 256 with 8 bits or fewer; 2^bits when biClrUsed is 0 and bits are 8 or
// fewer; biClrUsed entries, not read, with more bits), then the bits right
// after. size is the bytes of the whole block.
ImageCodecResult ImportBmpPackedDib(const void* dib, size_t size, const ImportCallbacks& callbacks,
                                    const ImportOptions& options = ImportOptions());

// A DIB whose bits lie apart from its header: headerBytes cover the info
// header with its masks and colour table, bitsBytes the pixel bits.
ImageCodecResult ImportBmpDib(const void* header, size_t headerBytes, const void* bits, size_t bitsBytes,
                              const ImportCallbacks& callbacks, const ImportOptions& options = ImportOptions());

// Where the parts of a packed DIB lie, from its info header alone.
struct PackedDibLayout {
    size_t fHeaderBytes = 0;      // the info header (biSize)
    size_t fColourTableBytes = 0; // masks and colour table as stored after the header
    size_t fBitsOffset = 0;       // fHeaderBytes + fColourTableBytes
    size_t fBitsBytes = 0;        // bytes of the pixel bits: rows x stride, or biSizeImage for RLE (may be 0)
    size_t fTotalBytes = 0;       // fBitsOffset + fBitsBytes
};
// Reads the info header at dib (available bytes readable there; at least
// the header's own size is needed) and computes the layout. kBadData when
// the header is not a valid one, kUnsupported / kTooLarge as for an import.
// Nothing beyond the info header is read.
ImageCodecResult MeasurePackedDib(const void* dib, size_t available, PackedDibLayout* layout);

// ---- JPEG export ----------------------------------------------------------
// What the exporter's header callback tells: the picture's size and the
// bytes of each row pixel it will hand over: 3 (blue, green, red), 4 (blue,
// green, red, a byte that is ignored) or 1 (grey: the JPEG is written grey).
struct ExportHeader {
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    int32_t fBytesPerPixel = 3;
    int32_t fDensityX = 0; // optional, with fDensityUnit kPerInch or kPerCentimetre (written in the JFIF header)
    int32_t fDensityY = 0;
    DensityUnit fDensityUnit = DensityUnit::kNone;
};

// The pulled form of an export: the codec asks for the header, then for each
// row from 0 (the top) to height - 1.
struct ExportCallbacks {
    void* context = nullptr;
    // Fills header. False stops the export (kStoppedByCaller); a header with a
    // size beyond the caps or another pixel size gives kBadArgument.
    bool (*header)(void* context, ExportHeader* header) = nullptr;
    // Fills rowData (width x bytesPerPixel bytes, the codec's buffer) with
    // row rowIndex. False stops the export (kStoppedByCaller); no file is
    // left behind.
    bool (*row)(void* context, int32_t rowIndex, uint8_t* rowData) = nullptr;
};

// quality 1 .. 100 (clamped); baseline JPEG, 4:2:0 for colour, JFIF header.
// The file is written only once the whole picture was encoded: a stopped or
// failed encoding leaves an existing file as it was; a failed write removes
// the partial file.
ImageCodecResult ExportJpegFile(const char* path, const ExportCallbacks& callbacks, int32_t quality);
// The JPEG bytes replace what *out held.
ImageCodecResult ExportJpegMemory(std::vector<uint8_t>* out, const ExportCallbacks& callbacks, int32_t quality);

// The pushed form: Start, one WriteRow per row from the top, Finish.
// Once a call has failed, every later call returns that failure.
class JpegWriter {
public:
    JpegWriter();
    ~JpegWriter();
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;

    // Begins a picture; the JPEG bytes collect in memory.
    ImageCodecResult Start(const ExportHeader& header, int32_t quality);
    // Encodes the next row: width x bytesPerPixel bytes. kBadArgument after the
    // last row or before Start.
    ImageCodecResult WriteRow(const uint8_t* rowData);
    // Ends the picture (every row must have been written) and moves the JPEG
    // bytes to *out, or writes them to the file at path.
    ImageCodecResult Finish(std::vector<uint8_t>* out);
    ImageCodecResult FinishToFile(const char* path);

private:
    struct Impl;
    std::unique_ptr<Impl> fImpl;
};

} // namespace plat
