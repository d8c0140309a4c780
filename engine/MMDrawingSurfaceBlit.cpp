#include "engine/MMDrawingSurfaceBlit.h"

#include "engine/MMBitmap.h"
#include "engine/MMEncodedImage.h"
#include "engine/MMPictureCollection.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMSurface.h"

namespace {

// The 16.16 step that maps source extent onto destination extent. The
// set-ups get here only with a non-empty clip box, so destination > 0.
int64_t Step(int64_t source, int64_t destination) {
    return source * kMMFixedOne / destination;
}

// True for a description of 32-bit pixels that rows can be written through.
bool Is32BitPixels(const MMBitmap& bitmap) {
    return bitmap.fDepthCode == kMMDepth32 && bitmap.fBitsPerPixel == 32 && bitmap.fBytesPerPixel == 4 &&
           bitmap.fPixelBase != nullptr;
}

}  // namespace

// ----------------------------------------------------------------------------
// MMDrawingSurfaceBlitRequest

MMDrawingSurfaceBlitRequest::MMDrawingSurfaceBlitRequest()
    : fSurface(nullptr), fDestinationBox(UUBox::UUBoxBaseZero()), fClipBox(UUBox::UUBoxBaseZero()) {}

bool MMDrawingSurfaceBlitRequest::BeginSetUp(MMSurface& surface, const UUBox& destinationBox) {
    fReady = false;
    fKernel = nullptr;
    fClipBox = destinationBox.Intersection(surface.Bounds());
    if (!fClipBox.IsNotEmpty()) return false;
    fSurface = &surface;
    fDestinationBox = destinationBox;
    return true;
}

bool MMDrawingSurfaceBlitRequest::SetUpToBox(const MMImageDescription& source, MMSurface& surface,
                                             const UUBox& destinationBox) {
    // Equal extents give a step of exactly one pixel, so the whole source box
    // maps pixel to pixel.
    return SetUpBoxToBox(source, surface, source.fBounds, destinationBox);
}

bool MMDrawingSurfaceBlitRequest::SetUpBoxToBox(const MMImageDescription& source, MMSurface& surface,
                                                const UUBox& sourceBox, const UUBox& destinationBox) {
    if (!BeginSetUp(surface, destinationBox)) return false;
    fSource = &source;
    fStepX = Step(int64_t{sourceBox.fRight} - sourceBox.fLeft, int64_t{destinationBox.fRight} - destinationBox.fLeft);
    fStepY = Step(int64_t{sourceBox.fBottom} - sourceBox.fTop, int64_t{destinationBox.fBottom} - destinationBox.fTop);
    fSourceX = int64_t{sourceBox.fLeft} * kMMFixedOne;
    fSourceY = int64_t{sourceBox.fTop} * kMMFixedOne;
    fReady = ChooseKernel(surface.PixelFormat());
    return fReady;
}

bool MMDrawingSurfaceBlitRequest::Execute() {
    if (!fReady || fSurface == nullptr) return false;
    // The surface may have moved its origin since the set-up.
    UUBox visible = fClipBox.Intersection(fSurface->Bounds());
    if (!visible.IsNotEmpty()) return false;

    MMSurfaceUse use(*fSurface);
    MMBitmap pixels;
    if (!fSurface->ClippedBitmap(pixels)) return false;
    // The kernel was chosen for the surface's pixel format: rows of any other
    // layout are not written.
    if (pixels.fDepthCode != fSurface->PixelFormat() || pixels.fBitsPerPixel != MMBitsForDepth(pixels.fDepthCode) ||
        pixels.fPixelBase == nullptr)
        return false;
    visible.ClipTo(pixels.fBounds);
    if (!visible.IsNotEmpty()) return false;
    fDestination = pixels.SubBitmap(visible);

    // Line the samples up with the unclipped placement: the first visible
    // pixel takes the sample it would have taken had the whole destination
    // box been drawn, at its centre.
    const int64_t dy = int64_t{visible.fTop} - fDestinationBox.fTop;
    const int64_t dx = int64_t{visible.fLeft} - fDestinationBox.fLeft;
    fSourceY += fStepY * dy + fStepY / 2;
    fSourceX += fStepX * dx + fStepX / 2;

    // The request is spent: its positions now belong to the visible part.
    fReady = false;
    // Keeps the walk inside the source (a source box may reach beyond the
    // image) and sets the width to the visible part's.
    if (!ClipToSourceBounds()) return false;
    Run();
    return true;
}

// ----------------------------------------------------------------------------
// Pictures

void MMDrawPicture(MMSurface& surface, const MMPictureHandle& picture, const UUBox& sourceBox,
                   const UUBox& destinationBox, const uint8_t* indexMap, const MMPalette256* colourTable) {
    // A counted use of its own keeps the picture in use while it is drawn,
    // whatever the caller does with its handle meanwhile.
    const MMPictureHandle held = picture;
    if (!held.IsSet()) return;

    MMDrawingSurfaceBlitRequest request;
    request.fIndexMap = indexMap;

    // An 8-bit surface takes indices; the picture's colour table would go
    // unused.
    const bool wantsTable = surface.PixelFormat() != kMMDepth8;
    const MMPalette256* pictureTable = nullptr;
    const MMPalette256** tableOut = wantsTable ? &pictureTable : nullptr;
    MMBitmap bitmap;
    MMEncodedImage encoded;
    const MMImageDescription* description = nullptr;
    if (held.IsBitmap()) {
        if (held.GetBitmap(bitmap, tableOut)) description = &bitmap;
    } else {
        if (held.GetEncodedImage(encoded, tableOut)) description = &encoded;
    }
    if (description == nullptr) return;

    request.fColorTable = colourTable != nullptr ? colourTable : pictureTable;
    if (request.SetUpBoxToBox(*description, surface, sourceBox, destinationBox)) request.Execute();
    // The pixels were lent whether or not anything was drawn: end the loan in
    // every case, or the entry would stay locked.
    held.ReleaseData();
}

// ----------------------------------------------------------------------------
// Transparency

void MMFillAlpha(MMSurface& surface, const UUBox& box, uint8_t value) {
    MMSurfaceUse use(surface);
    MMBitmap pixels;
    if (!surface.GetBitmap(pixels) || !Is32BitPixels(pixels)) return;
    const UUBox part = box.Intersection(pixels.fBounds);
    if (!part.IsNotEmpty()) return;
    for (int32_t y = part.fTop; y < part.fBottom; ++y) {
        uint8_t* pixel = pixels.PixelAddress(part.fLeft, y);
        for (int32_t x = part.fLeft; x < part.fRight; ++x, pixel += 4) pixel[3] = value;
    }
}

void MMHalveWithAlpha(MMSurface& destinationSurface, MMSurface& sourceSurface) {
    if (destinationSurface.PixelFormat() != kMMDepth32 || sourceSurface.PixelFormat() != kMMDepth32) return;
    MMSurfaceUse destinationUse(destinationSurface);
    MMSurfaceUse sourceUse(sourceSurface);
    MMBitmap destination;
    MMBitmap source;
    if (!destinationSurface.GetBitmap(destination) || !sourceSurface.GetBitmap(source)) return;
    if (!Is32BitPixels(destination) || !Is32BitPixels(source)) return;
    const int64_t width = int64_t{destination.fBounds.fRight} - destination.fBounds.fLeft;
    const int64_t height = int64_t{destination.fBounds.fBottom} - destination.fBounds.fTop;
    if (int64_t{source.fBounds.fRight} - source.fBounds.fLeft != 2 * width ||
        int64_t{source.fBounds.fBottom} - source.fBounds.fTop != 2 * height)
        return;

    const UUBox& from = source.fBounds;
    const UUBox& to = destination.fBounds;
    for (int64_t i = 0; i < height; ++i) {
        const uint8_t* p = source.PixelAddress(from.fLeft, static_cast<int32_t>(from.fTop + 2 * i));
        const uint8_t* q = source.PixelAddress(from.fLeft, static_cast<int32_t>(from.fTop + 2 * i + 1));
        uint8_t* d = destination.PixelAddress(to.fLeft, static_cast<int32_t>(to.fTop + i));
        for (int64_t j = 0; j < width; ++j, p += 8, q += 8, d += 4) {
            const uint8_t* four[4] = {p, p + 4, q, q + 4};
            uint32_t notClear = 0;
            uint32_t sum[3] = {0, 0, 0};
            uint32_t transparency = 0;
            for (const uint8_t* s : four) {
                const uint32_t t = s[3];
                const uint32_t opacity = 255 - t;
                if (t != kMMClear) ++notClear;
                for (int c = 0; c < 3; ++c) sum[c] += s[c] * opacity;
                transparency += t;
            }
            // Four clear pixels have a weighted sum of 0 and nothing to divide
            // it by: their colour is 0.
            const uint32_t divisor = 255 * notClear;
            for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(divisor > 0 ? sum[c] / divisor : 0);
            d[3] = static_cast<uint8_t>(transparency / 4);
        }
    }
}
