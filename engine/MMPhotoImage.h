#pragma once
// MMPhotoImage: one photo (a photo placed in a shape, the photo being edited,
// a scanned picture, the picture of a page sent by e-mail): a turnable bitmap
// with pixels and, for an 8-bit picture, its colour table. Also the photo
// tools' pixel operations: quarter turns in place, flips, brightness and
// contrast.
//
// A photo has an image (HasImage) when its bitmap exists and is valid and, if
// it is 8-bit, a colour table is present. Drawing, saving and the pixel
// operations of a photo without an image do nothing (drawing and saving
// answer false).
//
// Row order: photos made by the importers keep the picture bottom-up (memory
// row 0 is the picture's bottom row), and both drawing paths show memory row
// 0 at the bottom. SaveJPEG hands out memory row r as the picture's row r from
// the top: a photo to be saved holds its picture top-down.
//
// Stored form inside a project file (Write, Read):
//   u8   1 when a colour table is present, else 0
//   u8   1 when a bitmap is present, else 0
//   [colour table: 256 x u32]
//   [bitmap: bounds as two packed point words (top-left, bottom-right; y in
//    the high 16 bits, x in the low 16), depth code as i32, then the image
//    block (chunk 12, UUChunkStream.h)]
//
// Threads: photos are used on the stage thread; a scanned photo is made on
// the UI thread and handed over whole. No locking.
// Ownership: a photo owns its bitmap and colour table; photos are made on the
// engine allocator and passed around through UUOwned<MMPhotoImage>. Moving a
// photo moves both parts.

#include "engine/MMBitmap.h"
#include "engine/MMColor.h"
#include "engine/UUBox.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class MMDrawingSurface;
class MMSurface;
class UUDirectory;
class UURandomAccessStream;

// The most pixels a photo may have: larger pictures (from a file, a scanner
// or a project file) are refused before anything is allocated for them.
inline constexpr int64_t kMMMaxPhotoPixels = int64_t{1} << 28;

// A turnable bitmap for a photo of box and depthCode, from the engine's
// object allocator, every byte of its block zero (so that row padding and
// the room for turns never carry stale memory into a saved file). Empty for a
// box that is empty, holds more than kMMMaxPhotoPixels or has a corner beyond
// 16-bit coordinates (the stored form's), or when memory runs out.
UUOwned<MMRotatableBitmapWithPixels> MMMakePhotoBitmap(const UUBox& box, int32_t depthCode);

// The quality SaveJPEG writes at.
inline constexpr int32_t kMMPhotoJPEGQuality = 80;

class MMPhotoImage {
public:
    // No bitmap, no colour table.
    MMPhotoImage() = default;
    // Takes both parts (either may be empty).
    MMPhotoImage(UUOwned<MMRotatableBitmapWithPixels> bitmap, UUOwned<MMPalette256> colourTable);
    // Take both parts of the other photo, which is left empty.
    MMPhotoImage(MMPhotoImage&& other) noexcept;
    MMPhotoImage& operator=(MMPhotoImage&& other) noexcept;
    MMPhotoImage(const MMPhotoImage&) = delete;
    MMPhotoImage& operator=(const MMPhotoImage&) = delete;
    ~MMPhotoImage() = default;

    // Releases the bitmap and the colour table.
    void Clear();

    bool HasImage() const;
    // The bitmap when the photo has an image, else null.
    MMRotatableBitmapWithPixels* Bitmap() const;
    // The bitmap's bounds; only for a photo with an image.
    UUBox Bounds() const;
    // The colour table, or null.
    MMPalette256* ColourTable() const { return fColourTable.Get(); }

    // --- Drawing. sourceBox (bitmap coordinates; null: the whole bitmap) lands
    // on destinationBox (surface coordinates), memory row sourceBox.top at the
    // bottom. ---

    // False without an image. True, drawing nothing, when destinationBox does
    // not meet the surface's clip box. Otherwise draws by blit into a drawing
    // surface, through the surface's context into any other.
    bool Draw(MMSurface& surface, const UUBox& destinationBox, const UUBox* sourceBox = nullptr) const;
    // A blit stretching the source box, its top and bottom exchanged, onto
    // destinationBox. Returns the blit's result; false when it cannot be set up.
    bool DrawIntoDrawingSurface(MMDrawingSurface& surface, const UUBox& destinationBox,
                                const UUBox* sourceBox = nullptr) const;
    // A stretch of the bottom-up pixels through the surface's drawing context
    // (nearest pixel, colour table for 8-bit pixels). False when the surface
    // has no context.
    bool DrawThroughDIB(MMSurface& surface, const UUBox& destinationBox, const UUBox* sourceBox = nullptr) const;

    // Writes the bitmap as the JPEG file directory + name at quality 80. False
    // without a bitmap, for a bitmap that is not 24-bit, or when the file
    // cannot be written.
    bool SaveJPEG(const UUDirectory& directory, const char* name) const;

    // A new photo with copies of the colour table and the pixels; empty for a
    // photo without an image or when memory runs out.
    UUOwned<MMPhotoImage> Copy() const;
    // Copies the other photo's pixels into this one's. Both must have images
    // of the same bounds, depth and row stride; otherwise nothing is copied
    // and the result is false.
    bool CopyPixelsFrom(const MMPhotoImage& other);

    // The stored form (see the top of this header). Write returns false as
    // soon as a flag byte or the colour table fails to write, else the image
    // block's result (true without a bitmap). Read clears the photo first;
    // it fails, leaving the photo cleared, on a short or damaged record, a
    // stored picture beyond the cap or larger than the rest of the stream can
    // hold, or a failed allocation.
    bool Write(UURandomAccessStream& stream) const;
    bool Read(UURandomAccessStream& stream);

    // --- Pixel operations (nothing without an image) ---

    // brightness is added to every channel; contrast 50 keeps the scale,
    // above 50 up to 100 scales by 2 x contrast / 100, below 50 by
    // (contrast + 50) / 100, from black. An 8-bit photo adjusts only its
    // colour table.
    void AdjustBrightnessContrast(int32_t brightness, int32_t contrast);
    // Exchanges row top + k with row bottom - 1 - k; a middle row stays.
    void FlipVertical();
    // Reverses every row.
    void FlipHorizontal();
    // One quarter turn in place: the pixel at column x of memory row y moves
    // to column height - 1 - y of memory row x; the bounds become (left, top,
    // left + height, top + width).
    void Rotate();

private:
    UUOwned<MMRotatableBitmapWithPixels> fBitmap;
    UUOwned<MMPalette256> fColourTable;
};
