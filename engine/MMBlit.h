#pragma once
// MMBlitRequest: all software drawing of images into pixel memory. A request
// maps a box of a source image (any MMImageDescription) onto a box of a
// destination MMBitmap with 16.16 fixed-point steps, and picks one row kernel
// from a table by the source's format and transfer mode, the destination's
// format, whether an index map is used, and the walk:
//   plain     stepX =  0x10000: destination pixel i takes source pixel i
//   mirrored  stepX = -0x10000: destination pixel i takes source pixel -i
//   scaled    any other stepX:  source pixel (sourceX & 0xFFFF) + i x stepX,
//                               integer part
// The source walks its own rows (MMImageDescription::DrawRows) and the kernel
// combines one row. The drawing-surface request derives from this one and
// overrides Execute.
//
// Pixel operators (t is the source pixel's transparency byte, 0 opaque, 255
// clear; channels are blue, green, red):
//   copy           the source pixel (32 to 32 bits: all four bytes; 24 to 32,
//                  and a colour-table entry to 32: transparency 0)
//   keyed          as copy, but t = 255 (8-bit: raw index 0) leaves the
//                  destination unchanged
//   premultiplied  t = 0 copies, t = 255 leaves the destination, otherwise
//                  channel = min(255, source + destination x t / 255)
//   blend          t = 0 copies, t = 255 leaves the destination, otherwise
//                  channel = (source x (255 - t) + destination x t) / 255
// Premultiplied and blend leave a 32-bit destination with transparency 0. An
// 8-bit source drawn into 32 or 24 bits reads colorTable[index] (through the
// index map when set: colorTable[indexMap[index]]); 8 into 8 bits writes the
// index, mapped when the map is set. Kernels exist for 8 into 8 bits in modes
// 0 and 1; 8 and 32 into 32 and 24 bits in modes 0 to 3; 24 into 32 and 24
// bits in mode 0. Nothing draws into 8 bits from 32 or 24 bits.
//
// Every set-up clips against both images: the destination part is narrowed
// to the destination bitmap's bounds and then to the pixels whose source
// samples lie inside the source's bounds, so no request reads or writes
// outside either image. Positions and steps are 16.16 numbers held in 64 bits,
// so images of any size the engine can hold map without overflow.
//
// Threads: a request belongs to the thread that fills it. The kernel table is
// read-only except for MMEnableFastKernels, which start-up calls before any
// blit.

#include "engine/MMBitmap.h"
#include "engine/MMColor.h"
#include "engine/MMImageDescription.h"

#include <cstdint>

// One in 16.16 fixed point: the step of a plain walk.
inline constexpr int64_t kMMFixedOne = 0x10000;

class MMBlitRequest {
public:
    // No source, no kernel, not ready, no colour table or index map; the
    // destination description is unset. Callers set fColorTable and fIndexMap
    // before a set-up that needs them.
    MMBlitRequest();
    MMBlitRequest(const MMBlitRequest&) = default;
    MMBlitRequest& operator=(const MMBlitRequest&) = default;
    virtual ~MMBlitRequest() = default;

    // Draws the request. Here: RunIfReady. The drawing-surface request
    // borrows the surface's pixels first.
    virtual bool Execute();

    // --- Set-up: each returns whether the request is ready to run ---
    // The whole source stretched onto destinationBox of destinationBitmap.
    // Equal sizes map pixel to pixel; other sizes sample each destination
    // pixel's centre.
    bool SetUpToBox(const MMImageDescription& source, const MMBitmap& destinationBitmap, const UUBox& destinationBox);
    // sourceBox of the source onto destinationBox, always sampling centres. A
    // sourceBox with left > right (top > bottom) draws mirrored, starting from
    // column left - 1 (row top - 1).
    bool SetUpBoxToBox(const MMImageDescription& source, const MMBitmap& destinationBitmap, const UUBox& sourceBox,
                       const UUBox& destinationBox);
    // Narrows the destination part (and moves sourceX, sourceY) to the pixels
    // whose source samples lie inside the source's bounds, and sets width to
    // the destination part's width. False when nothing is left; the request
    // then has no kernel and is not ready, so Run draws nothing. The set-ups
    // call it; a request that moves sourceX or sourceY after its set-up calls
    // it again before it runs.
    bool ClipToSourceBounds();
    // Picks the kernel for the source and a destination of the given depth
    // code. False (and no kernel) when the table has none, when the source's
    // bits do not match its depth code, or when an 8-bit source drawn into 32
    // or 24 bits has no colour table.
    bool ChooseKernel(int32_t destinationDepthCode);

    // --- Running ---
    // Draws: the source walks its rows through the kernel.
    void Run();
    // Run and true when a set-up made the request ready; else false.
    bool RunIfReady();

    int32_t fWidth;     // destination pixels a plain kernel writes per call
    int64_t fSourceX;   // 16.16 source x of the first destination column
    int64_t fSourceY;   // 16.16 source y of the first destination row
    int64_t fStepX;     // 16.16 source x advance per destination pixel
    int64_t fStepY;     // 16.16 source y advance per destination row
    const MMImageDescription* fSource;  // not owned
    MMBitmap fDestination;              // the part to be written
    const MMPalette256* fColorTable;    // for 8-bit sources into 32 or 24 bits
    const uint8_t* fIndexMap;           // 256 bytes applied to 8-bit indices, or null
    MMRowKernel fKernel;
    bool fReady;

private:
    // The common end of both set-ups.
    bool FinishSetUp(int32_t destinationDepthCode);
};

// Installs (fastCopiesOffered true) or removes the fast row routines for four
// plain kernels: 32 into 32 bits copy and keyed, 8 into 8 bits copy and keyed
// without an index map. Their results equal the other kernels'. Start-up
// calls it once with the processor check's answer, before any blit.
// True for the plain-walk kernels that copy a row as one block of bytes
// (8 into 8 bits without an index map, 32 into 32, 24 into 24, mode 0).
bool MMIsBlockCopyKernel(MMRowKernel kernel);

void MMEnableFastKernels(bool fastCopiesOffered);
// Whether the fast routines are installed.
bool MMFastKernelsEnabled();
