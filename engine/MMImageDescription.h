#pragma once
// MMImageDescription: what a pixel array is (pixel format, how its
// transparency combines with what lies under it, the box it covers). Bitmaps
// (MMBitmap.h) add where the rows lie in memory; run-length encoded images
// add their run lists. Every blit (MMBlit.h) reads one description and writes
// into an MMBitmap.
//
// Pixel formats, by depth code:
//   0  8 bits, 1 byte: an index into a 256-entry colour table (MMPalette256);
//      index 0 is the transparent index wherever transparency applies
//   1  32 bits, 4 bytes: blue, green, red, transparency (0 opaque .. 255 clear)
//   2  24 bits, 3 bytes: blue, green, red; always opaque
// Transfer modes: 0 copy, 1 keyed, 2 premultiplied add, 3 blend (the kernels
// of MMBlit.cpp say exactly what each does). A 24-bit image has mode 0 only.
//
// This header also holds the colour table's stream input and output.
//
// Threads: descriptions are plain values; one thread at a time per value. A
// description owns nothing; one that points into pixels of another object is
// good only while that object keeps them.

#include "engine/MMColor.h"
#include "engine/UUBox.h"

#include <cstdint>

class MMBlitRequest;
class UUReader;
class UUWriter;

// --- Formats and transfer modes ---------------------------------------------------

inline constexpr int32_t kMMDepth8 = 0;
inline constexpr int32_t kMMDepth32 = 1;
inline constexpr int32_t kMMDepth24 = 2;

inline constexpr int32_t kMMTransferCopy = 0;
inline constexpr int32_t kMMTransferKeyed = 1;
inline constexpr int32_t kMMTransferPremultiplied = 2;
inline constexpr int32_t kMMTransferBlend = 3;

// The transparency byte of a 32-bit pixel: 0 opaque, 255 clear.
inline constexpr uint8_t kMMOpaque = 0;
inline constexpr uint8_t kMMClear = 255;

// Bits per pixel of a depth code: 8 for 0, 32 for 1, 24 for 2; 0 for any
// other code.
constexpr int32_t MMBitsForDepth(int32_t depthCode) {
    return depthCode == kMMDepth8 ? 8 : depthCode == kMMDepth32 ? 32 : depthCode == kMMDepth24 ? 24 : 0;
}

// A row kernel combines one row of source pixels into one row of destination
// pixels as the request says (MMBlit.h).
using MMRowKernel = void (*)(const uint8_t* sourceRow, uint8_t* destinationRow, const MMBlitRequest& request);

// --- Description ------------------------------------------------------------------

class MMImageDescription {
public:
    // Leaves every field unset until filled.
    MMImageDescription() = default;
    MMImageDescription(const MMImageDescription&) = default;
    MMImageDescription& operator=(const MMImageDescription&) = default;
    virtual ~MMImageDescription() = default;

    // True when bounds is not empty, the depth code and transfer mode are
    // known (a 24-bit image has mode 0 only), and the bit and byte counts
    // agree with the depth code.
    virtual bool IsValid() const;

    // Walks the destination rows of request, handing each source row to
    // kernel: row by row for bitmaps, run by run for encoded images. Called by
    // MMBlitRequest::Run; the request's set-up has clipped it to both images.
    virtual void DrawRows(MMBlitRequest& request, MMRowKernel kernel) const = 0;

    int32_t fBitsPerPixel;
    uint32_t fBytesPerPixel;
    int32_t fDepthCode;
    int32_t fTransferMode;
    UUBox fBounds;
};

// --- Colour table input and output ------------------------------------------------

// Reads count colour tables as count x 256 32-bit words, each swapped when the
// stream reads with swapping. Reads nothing while the stream is in error.
// Returns the stream's state afterwards; when it is false, the table whose
// read failed may be partly filled and the later ones are untouched.
bool MMReadPalettes(UUReader& stream, MMPalette256* palettes, int32_t count);
// Writes count colour tables as count x 256 32-bit words (blue in the lowest
// byte). Writes nothing while the stream is in error; returns its state.
bool MMWritePalettes(UUWriter& stream, const MMPalette256* palettes, int32_t count);
