#pragma once
// MMEncodedImage: an image description over a run-length encoded block, the
// form most interface art takes in the picture files. Each row is a list of
// alternating transparent and opaque runs; only the opaque pixels are stored.
// Drawing walks the runs, so transparent areas cost nothing, and the runs give
// a cheap hit test of the opaque pixels. Encoded images draw through the same
// blit requests and row kernels as bitmaps (MMBlit.h).
//
// The block of an image W pixels wide and H rows high (the bounds give W and
// H; rows are numbered 0 .. H - 1 from the top). Offsets are unsigned 16-bit
// and count from the block's first byte, so a block is below 65536 bytes:
//
//   H x u16      runOffset[r]: where row r's run list starts
//   H + 1 x u16  pixelOffset[r]: where row r's opaque pixels start;
//                pixelOffset[H] is the end of the block (its size)
//   run lists    row by row, one byte per run length
//   padding      32-bit images only: 0 to 3 bytes, so that pixelOffset[0] is
//                a multiple of 4
//   pixels       row by row, the opaque pixels left to right, whole (a 32-bit
//                pixel keeps its transparency byte, which the kernels honour)
//
// A run list starts with a transparent run (0 when the row starts opaque),
// alternates kinds, and ends with the run that reaches W; the lengths add up
// to W. A run longer than 255 is written as (n - 1) / 255 pairs 255, 0 (a full
// run and an empty run of the other kind) and then (n - 1) mod 255 + 1.
// Transparent pixels are index 0 in 8-bit images and transparency 255 in
// 32-bit images. 24-bit images are never encoded.
//
// Bounds: a block comes from a file, so the description also records how many
// bytes lie at the block (fBlockBytes). IsValid checks every offset and run
// against them; HitTest and DrawRows walk the runs within them even for a
// block that is not valid (they may then draw nonsense, never outside the
// block or the destination). Callers draw only blocks that are valid.
//
// Threads: a description is a plain value used by one thread at a time. It
// owns nothing: the block stays its owner's (a picture entry held by the
// picture cache, or the buffer given to Encode) and must outlive its use.

#include "engine/MMImageDescription.h"

#include <cstdint>

class MMBitmap;
class MMBlitRequest;

class MMEncodedImage : public MMImageDescription {
public:
    // The width of the row that a scaled or mirrored walk decodes into: 640
    // pixels of 32 bits, 2560 of 8 bits.
    static constexpr int32_t kScratchRowBytes = 2560;

    // No block; the description's fields are unset until filled.
    MMEncodedImage() = default;
    MMEncodedImage(const MMEncodedImage&) = default;
    MMEncodedImage& operator=(const MMEncodedImage&) = default;
    ~MMEncodedImage() override = default;

    // The description is valid, is 8 or 32 bits, the block is set and holds
    // its tables (4H + 2 bytes) and its end pixelOffset[H]; the run lists
    // start behind the tables at strictly rising offsets, the last before
    // pixelOffset[0]; the pixel offsets never fall; every row's runs, read
    // before the next row's list (the pixels for the last row), add up to
    // exactly W; and each row's pixel bytes are its opaque count x bytes per
    // pixel.
    bool IsValid() const override;

    // The run walk of a blit from this image, called by MMBlitRequest::Run.
    // A plain walk hands each visible part of an opaque run to the (plain)
    // kernel with the request's width set to the part's length, and restores
    // the width afterwards. Any other walk decodes each source row into a
    // scratch row on the stack (transparent runs as index 0 or transparency
    // 255) and runs the kernel on it; destination pixels whose sample lies
    // beyond the scratch row are left unchanged.
    void DrawRows(MMBlitRequest& request, MMRowKernel kernel) const override;

    // Row r's run list and opaque pixels; null for a row outside 0 .. H - 1 or
    // an offset beyond the block.
    const uint8_t* RunList(int32_t r) const;
    const uint8_t* RowPixels(int32_t r) const;
    // pixelOffset[H]; 0 when the tables do not fit the block.
    int32_t BlockSize() const;

    // The address of the stored pixel at (x, y), image-relative (0 .. W - 1,
    // 0 .. H - 1), when it lies on an opaque run; null on a transparent run,
    // outside the image, or where the block ends first.
    const uint8_t* HitTest(int32_t x, int32_t y) const;

    // Encodes an 8-bit or 32-bit bitmap into buffer[0, capacity) and makes
    // this description describe the result (the bitmap's format, transfer
    // mode and bounds; the block is buffer). Returns the block size, or 0 when
    // the block does not fit capacity or the bitmap cannot be encoded (24 bits,
    // empty, inconsistent); this description is then unchanged and nothing is
    // promised about the buffer's content. Nothing is written beyond capacity.
    int32_t Encode(const MMBitmap& bitmap, uint8_t* buffer, uint16_t capacity);

    const uint8_t* fBlock = nullptr; // the encoded block; not owned
    int32_t fBlockBytes = 0;         // the bytes readable at fBlock
};

// The bytes the encoding of an 8-bit or 32-bit bitmap needs: the tables
// (4H + 2), every row's run bytes and opaque pixel bytes, and the padding of
// 32-bit images. 0 when the total reaches 65536, when a single row needs more
// than 1024 bytes of runs and pixels, or when the bitmap cannot be encoded.
int32_t MMEncodedImageSize(const MMBitmap& bitmap);

// Converts a block read from a big-endian file in place: the 2H + 1 table
// entries as 16-bit words, then, for 4 bytes per pixel, the pixel data from
// pixelOffset[0] to pixelOffset[H] as 32-bit words. blockBytes is the bytes
// at block. False, with nothing swapped beyond the tables, when the tables
// or the pixel range do not lie within the block.
bool MMSwapEncodedImage(uint8_t* block, int32_t height, int32_t bytesPerPixel, int32_t blockBytes);
