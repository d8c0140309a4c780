#include "engine/MMPhotoImage.h"

#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMImageImport.h"
#include "engine/MMPictureResourceFile.h"
#include "engine/MMSurface.h"
#include "engine/UUChunkStream.h"
#include "foundation/ALAllocator.h"
#include "foundation/UUStream.h"
#include "platform/DrawContext.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// The flag argument every engine allocation carries; it has no effect.
constexpr int32_t kAllocationFlag = 1;

// The most a zlib stream expands to: 1032 bytes out per byte in. A stored
// picture needs at least its pixel bytes / 1032 bytes of stream.
constexpr int64_t kMaxDeflateRatio = 1032;

// A box's width and height, computed wide.
int64_t WidthOf(const UUBox& box) {
    return int64_t{box.fRight} - box.fLeft;
}
int64_t HeightOf(const UUBox& box) {
    return int64_t{box.fBottom} - box.fTop;
}

// A point as the packed-point reader and writer take it.
struct PackedPoint {
    int32_t x;
    int32_t y;
};

// True when the bitmap has the layout its turns and row operations rely on:
// rows top-down from the start of its own block, padded as made.
bool HasMadeLayout(const MMRotatableBitmapWithPixels& bitmap) {
    return bitmap.fPixelBlock != nullptr && bitmap.fPixelBase == bitmap.fPixelBlock &&
           bitmap.fRowStride == UURowBytes(WidthOf(bitmap.fBounds) * bitmap.fBytesPerPixel);
}

// The bytes of the bitmap's pixel block.
int64_t BlockBytes(const MMRotatableBitmapWithPixels& bitmap) {
    return static_cast<int64_t>(ALArrayCount(bitmap.fPixelBlock));
}

// The bytes from the stream's position to its end; -1 when it cannot tell.
int64_t BytesToEnd(UURandomAccessStream& stream) {
    const int32_t position = stream.Tell();
    int32_t end = -1;
    if (position < 0 || !stream.Seek(0, kUUSeekEnd, &end) || !stream.Seek(position, kUUSeekBegin)) return -1;
    return int64_t{end} - position;
}

// Whether a stored bitmap of box and depthCode may be made: a known depth,
// a box that is not empty, at most the photo cap of pixels, and pixels that
// the rest of the stream can hold even at zlib's best.
bool StoredBitmapAllowed(UURandomAccessStream& stream, const UUBox& box, int32_t depthCode) {
    if (depthCode != kMMDepth8 && depthCode != kMMDepth32 && depthCode != kMMDepth24) return false;
    if (!box.IsNotEmpty()) return false;
    const int64_t width = WidthOf(box);
    const int64_t height = HeightOf(box);
    if (width * height > kMMMaxPhotoPixels) return false;
    const int64_t pixelBytes = UURowBytes(width * (MMBitsForDepth(depthCode) / 8)) * height;
    const int64_t available = BytesToEnd(stream);
    return available >= 0 && pixelBytes <= available * kMaxDeflateRatio;
}

// Exchanges the n bytes at a and b (which do not overlap).
void SwapBytes(uint8_t* a, uint8_t* b, int64_t n) {
    std::swap_ranges(a, a + n, b);
}

// --- Quarter turns ---

// The copy method: the turned image is built in the free room after the
// image, new row x from its right end leftwards with column x read from the
// top row down, then moved to the block's start.
void TurnByCopy(uint8_t* base, int64_t width, int64_t height, int64_t bytesPerPixel, int64_t rowStride,
                int64_t newStride) {
    uint8_t* turned = base + height * rowStride;
    for (int64_t x = 0; x < width; ++x) {
        uint8_t* to = turned + x * newStride + (height - 1) * bytesPerPixel;
        const uint8_t* from = base + x * bytesPerPixel;
        for (int64_t y = 0; y < height; ++y, to -= bytesPerPixel, from += rowStride) {
            std::memcpy(to, from, static_cast<size_t>(bytesPerPixel));
        }
    }
    std::memmove(base, turned, static_cast<size_t>(width * newStride));
}

// The square method: the rows are spread to a square of side max(width,
// height), which turns ring by ring (one edge saved in the spare row after
// the square), and the turned image is packed to its own stride.
void TurnInSquare(uint8_t* base, int64_t width, int64_t height, int64_t bytesPerPixel, int64_t rowStride,
                  int64_t newStride) {
    const int64_t side = std::max(width, height);
    const int64_t squareStride = UURowBytes(side * bytesPerPixel);
    if (width < side) {
        // The rows move to wider places: the last one first, so none is
        // overwritten before it moved.
        for (int64_t y = height - 1; y >= 0; --y) {
            std::memmove(base + y * squareStride, base + y * rowStride, static_cast<size_t>(width * bytesPerPixel));
        }
    }

    const auto at = [&](int64_t x, int64_t y) { return base + y * squareStride + x * bytesPerPixel; };
    const auto move = [&](uint8_t* to, const uint8_t* from) {
        std::memcpy(to, from, static_cast<size_t>(bytesPerPixel));
    };
    uint8_t* spare = base + side * squareStride;
    for (int64_t i = 0; i < side / 2; ++i) {
        const int64_t n = side - 2 * i - 1;
        const int64_t far = side - 1 - i;
        for (int64_t k = 0; k < n; ++k) move(spare + k * bytesPerPixel, at(i + k, i));
        for (int64_t k = 0; k < n; ++k) move(at(i + k, i), at(i, far - k));
        for (int64_t k = 0; k < n; ++k) move(at(i, far - k), at(far - k, far));
        for (int64_t k = 0; k < n; ++k) move(at(far - k, far), at(far, i + k));
        for (int64_t k = 0; k < n; ++k) move(at(far, i + k), spare + k * bytesPerPixel);
    }

    // The turned image lies in the last `height` columns of the first `width`
    // rows; rows only ever move to lower addresses, in increasing order.
    const int64_t skip = (side - height) * bytesPerPixel;
    if (skip == 0 && squareStride == newStride) return;
    for (int64_t x = 0; x < width; ++x) {
        std::memmove(base + x * newStride, base + x * squareStride + skip, static_cast<size_t>(height * bytesPerPixel));
    }
}

}  // namespace

// --- Construction ---------------------------------------------------------------------------

UUOwned<MMRotatableBitmapWithPixels> MMMakePhotoBitmap(const UUBox& box, int32_t depthCode) {
    // The stored form keeps the box's corners as packed points: a photo
    // beyond them could not be saved in a project and read back.
    if (!box.IsNotEmpty() || WidthOf(box) * HeightOf(box) > kMMMaxPhotoPixels || !UUBoxFitsPackedPoints(box))
        return UUOwned<MMRotatableBitmapWithPixels>();
    UUOwned<MMRotatableBitmapWithPixels> bitmap = MMMakeRotatableBitmap(box, depthCode, ALObjectAllocator.load());
    if (bitmap.IsSet()) std::memset(bitmap->fPixelBlock, 0, ALArrayCount(bitmap->fPixelBlock));
    return bitmap;
}

MMPhotoImage::MMPhotoImage(UUOwned<MMRotatableBitmapWithPixels> bitmap, UUOwned<MMPalette256> colourTable)
    : fBitmap(bitmap), fColourTable(colourTable) {}

MMPhotoImage::MMPhotoImage(MMPhotoImage&& other) noexcept
    : fBitmap(other.fBitmap), fColourTable(other.fColourTable) {}

MMPhotoImage& MMPhotoImage::operator=(MMPhotoImage&& other) noexcept {
    fBitmap.Assign(other.fBitmap);
    fColourTable.Assign(other.fColourTable);
    return *this;
}

void MMPhotoImage::Clear() {
    fBitmap.Reset();
    fColourTable.Reset();
}

bool MMPhotoImage::HasImage() const {
    return fBitmap.IsSet() && fBitmap->IsValid() && (fBitmap->fDepthCode != kMMDepth8 || fColourTable.IsSet());
}

MMRotatableBitmapWithPixels* MMPhotoImage::Bitmap() const {
    return HasImage() ? fBitmap.Get() : nullptr;
}

UUBox MMPhotoImage::Bounds() const {
    return fBitmap.IsSet() ? fBitmap->fBounds : UUBox::UUBoxBaseZero();
}

// --- Drawing -----------------------------------------------------------------------------------

bool MMPhotoImage::Draw(MMSurface& surface, const UUBox& destinationBox, const UUBox* sourceBox) const {
    if (!HasImage()) return false;
    if (!destinationBox.Intersects(surface.ClipBox())) return true;
    if (auto* drawingSurface = dynamic_cast<MMDrawingSurface*>(&surface))
        return DrawIntoDrawingSurface(*drawingSurface, destinationBox, sourceBox);
    return DrawThroughDIB(surface, destinationBox, sourceBox);
}

bool MMPhotoImage::DrawIntoDrawingSurface(MMDrawingSurface& surface, const UUBox& destinationBox,
                                          const UUBox* sourceBox) const {
    if (!HasImage()) return false;
    // Top and bottom exchanged: the blit walks the bottom-up rows from the
    // last, so the picture comes out upright.
    UUBox box = sourceBox != nullptr ? *sourceBox : fBitmap->fBounds;
    std::swap(box.fTop, box.fBottom);
    MMDrawingSurfaceBlitRequest request;
    if (fColourTable.IsSet()) request.fColorTable = fColourTable.Get();
    if (!request.SetUpBoxToBox(*fBitmap, surface, box, destinationBox)) return false;
    return request.Execute();
}

bool MMPhotoImage::DrawThroughDIB(MMSurface& surface, const UUBox& destinationBox, const UUBox* sourceBox) const {
    if (!HasImage()) return false;
    MMSurfaceUse use(surface);
    plat::DrawContext* context = surface.DC();
    if (context == nullptr) return false;

    // The pixels as the context takes them: the picture's top row (the last
    // memory row) first.
    const MMRotatableBitmapWithPixels& bitmap = *fBitmap;
    const UUBox& bounds = bitmap.fBounds;
    plat::PixelImage image;
    image.topRow = bitmap.PixelAddress(bounds.fLeft, bounds.fBottom - 1);
    image.width = bounds.Width();
    image.height = bounds.Height();
    image.strideBytes = -bitmap.fRowStride;
    image.bitsPerPixel = bitmap.fBitsPerPixel;

    plat::PaletteEntry palette[plat::kPaletteSize];
    const bool indexed = bitmap.fDepthCode == kMMDepth8;
    if (indexed) {
        for (int i = 0; i < plat::kPaletteSize; ++i) {
            const MMRGB& entry = fColourTable->fEntries[i];
            palette[i] = plat::PaletteEntry{entry.fBlue, entry.fGreen, entry.fRed, 0};
        }
    }

    // Memory rows top .. bottom - 1 of the source box, counted from the
    // picture's top row.
    const UUBox source = sourceBox != nullptr ? *sourceBox : bounds;
    const plat::Box from{static_cast<int32_t>(int64_t{source.fLeft} - bounds.fLeft),
                         static_cast<int32_t>(int64_t{bounds.fBottom} - source.fBottom),
                         static_cast<int32_t>(int64_t{source.fRight} - bounds.fLeft),
                         static_cast<int32_t>(int64_t{bounds.fBottom} - source.fTop)};
    context->StretchPixels(image, indexed ? palette : nullptr, from, destinationBox.AsRECT());
    return true;
}

// --- JPEG ----------------------------------------------------------------------------------------

bool MMPhotoImage::SaveJPEG(const UUDirectory& directory, const char* name) const {
    if (!fBitmap.IsSet()) return false;
    MMBitmapWithPixelsToJPEG exporter;
    return exporter.Export(directory, name, fBitmap.Get(), kMMPhotoJPEGQuality);
}

// --- Copies --------------------------------------------------------------------------------------

UUOwned<MMPhotoImage> MMPhotoImage::Copy() const {
    if (!HasImage()) return UUOwned<MMPhotoImage>();
    ALAllocator* allocator = ALObjectAllocator.load();
    UUOwned<MMPalette256> colourTable;
    if (fColourTable.IsSet()) {
        colourTable.Set(new (allocator, kAllocationFlag) MMPalette256(*fColourTable));
        if (!colourTable.IsSet()) return UUOwned<MMPhotoImage>();
    }
    UUOwned<MMRotatableBitmapWithPixels> bitmap = MMMakePhotoBitmap(fBitmap->fBounds, fBitmap->fDepthCode);
    if (!bitmap.IsSet() || bitmap->fRowStride != fBitmap->fRowStride) return UUOwned<MMPhotoImage>();
    const int64_t height = HeightOf(fBitmap->fBounds);
    std::memcpy(bitmap->fPixelBase, fBitmap->fPixelBase, static_cast<size_t>(height * fBitmap->fRowStride));
    bitmap->fTransferMode = fBitmap->fTransferMode;
    return UUOwned<MMPhotoImage>(new (allocator, kAllocationFlag) MMPhotoImage(bitmap, colourTable));
}

bool MMPhotoImage::CopyPixelsFrom(const MMPhotoImage& other) {
    if (!HasImage() || !other.HasImage() || &other == this) return false;
    const MMRotatableBitmapWithPixels& from = *other.fBitmap;
    MMRotatableBitmapWithPixels& to = *fBitmap;
    if (!(from.fBounds == to.fBounds) || from.fDepthCode != to.fDepthCode || from.fRowStride != to.fRowStride ||
        to.fRowStride <= 0)
        return false;
    std::memcpy(to.fPixelBase, from.fPixelBase, static_cast<size_t>(HeightOf(to.fBounds) * to.fRowStride));
    return true;
}

// --- Stored form ---------------------------------------------------------------------------------

bool MMPhotoImage::Write(UURandomAccessStream& stream) const {
    // A turn can move the far corner of a photo placed away from the origin
    // past 16 bits: refused before anything is written, so no half record
    // is left in the stream.
    if (fBitmap.IsSet() && !UUBoxFitsPackedPoints(fBitmap->fBounds)) return false;
    const uint8_t hasColourTable = fColourTable.IsSet() ? 1 : 0;
    const uint8_t hasBitmap = fBitmap.IsSet() ? 1 : 0;
    if (!stream.WriteBytes(&hasColourTable, 1) || !stream.WriteBytes(&hasBitmap, 1)) return false;
    if (hasColourTable && !MMWritePalette(stream, *fColourTable)) return false;
    if (!hasBitmap) return true;

    const UUBox& box = fBitmap->fBounds;
    const PackedPoint corners[2] = {{box.fLeft, box.fTop}, {box.fRight, box.fBottom}};
    UUWritePackedPoints(stream, corners, 2);
    stream.WriteLongs(&fBitmap->fDepthCode, 1);
    return MMWriteImageBlock(stream, *fBitmap);
}

bool MMPhotoImage::Read(UURandomAccessStream& stream) {
    Clear();
    const auto fail = [this] {
        Clear();
        return false;
    };
    uint8_t flags[2] = {0, 0};
    if (!stream.ReadBooleans(flags, 2)) return false;
    ALAllocator* allocator = ALObjectAllocator.load();
    if (flags[0]) {
        fColourTable.Set(new (allocator, kAllocationFlag) MMPalette256);
        if (!fColourTable.IsSet() || !MMReadPalette(stream, *fColourTable)) return fail();
    }
    if (!flags[1]) return true;

    PackedPoint corners[2] = {{0, 0}, {0, 0}};
    int32_t depthCode = -1;
    UUReadPackedPoints(stream, corners, 2);
    stream.ReadLongs(&depthCode, 1);
    if (!stream.IsGood()) return fail();
    const UUBox box(corners[0].x, corners[0].y, corners[1].x, corners[1].y);
    // Checked before the block is made: a damaged record must not make the
    // reader ask for more memory than any stored picture can fill.
    if (!StoredBitmapAllowed(stream, box, depthCode)) {
        if (stream.IsGood()) stream.SetError(kUUErrorMemory);
        return fail();
    }
    fBitmap = MMMakePhotoBitmap(box, depthCode);
    if (!fBitmap.IsSet() || !MMReadImageBlock(stream, *fBitmap)) return fail();
    return true;
}

// --- Pixel operations ----------------------------------------------------------------------------

void MMPhotoImage::AdjustBrightnessContrast(int32_t brightness, int32_t contrast) {
    if (!HasImage()) return;
    if (fBitmap->fDepthCode == kMMDepth8) {
        // The pixels are indices: their colours change in the table, taken
        // as 256 four-byte pixels.
        MMBitmap table = MMBitmap::MMBitmapOver(UUBox(0, 0, MMPalette256::kEntries, 1), kMMDepth32,
                                                reinterpret_cast<uint8_t*>(fColourTable->fEntries),
                                                static_cast<int32_t>(sizeof(MMPalette256)));
        table.AdjustBrightnessContrast(brightness, contrast);
    } else {
        fBitmap->AdjustBrightnessContrast(brightness, contrast);
    }
}

void MMPhotoImage::FlipVertical() {
    if (!HasImage() || fBitmap->fRowStride <= 0) return;
    MMRotatableBitmapWithPixels& bitmap = *fBitmap;
    const int64_t height = HeightOf(bitmap.fBounds);
    const int64_t rowBytes = WidthOf(bitmap.fBounds) * bitmap.fBytesPerPixel;
    for (int64_t k = 0; k < height / 2; ++k) {
        SwapBytes(bitmap.fPixelBase + k * bitmap.fRowStride, bitmap.fPixelBase + (height - 1 - k) * bitmap.fRowStride,
                  rowBytes);
    }
}

void MMPhotoImage::FlipHorizontal() {
    if (!HasImage() || fBitmap->fRowStride <= 0) return;
    MMRotatableBitmapWithPixels& bitmap = *fBitmap;
    const int64_t width = WidthOf(bitmap.fBounds);
    const int64_t height = HeightOf(bitmap.fBounds);
    const int64_t bytesPerPixel = bitmap.fBytesPerPixel;
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* row = bitmap.fPixelBase + y * bitmap.fRowStride;
        for (int64_t k = 0; k < width / 2; ++k) {
            SwapBytes(row + k * bytesPerPixel, row + (width - 1 - k) * bytesPerPixel, bytesPerPixel);
        }
    }
}

void MMPhotoImage::Rotate() {
    if (!HasImage() || !HasMadeLayout(*fBitmap)) return;
    MMRotatableBitmapWithPixels& bitmap = *fBitmap;
    const int64_t width = WidthOf(bitmap.fBounds);
    const int64_t height = HeightOf(bitmap.fBounds);
    const int64_t bytesPerPixel = bitmap.fBytesPerPixel;
    const int64_t rowStride = bitmap.fRowStride;
    const int64_t newStride = UURowBytes(height * bytesPerPixel);
    const int64_t side = std::max(width, height);

    // The room each method works in must be there: a block made for this
    // bitmap always has it.
    const int64_t needed = bitmap.fSquareTurn ? UURowBytes(side * bytesPerPixel) * (side + 1)
                                              : height * rowStride + width * newStride;
    if (newStride > INT32_MAX || BlockBytes(bitmap) < needed) return;

    if (bitmap.fSquareTurn)
        TurnInSquare(bitmap.fPixelBase, width, height, bytesPerPixel, rowStride, newStride);
    else
        TurnByCopy(bitmap.fPixelBase, width, height, bytesPerPixel, rowStride, newStride);

    const UUBox& old = bitmap.fBounds;
    bitmap.fBounds = UUBox(old.fLeft, old.fTop, static_cast<int32_t>(old.fLeft + height),
                           static_cast<int32_t>(old.fTop + width));
    bitmap.fRowStride = static_cast<int32_t>(newStride);
}
