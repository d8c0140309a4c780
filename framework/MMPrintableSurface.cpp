#include "framework/MMPrintableSurface.h"

#include "engine/MMBitmap.h"
#include "engine/MMSurface.h"
#include "platform/DrawContext.h"

namespace {

MMPalette256 PaletteOf(const MMDrawingSurface* surface) { return surface ? surface->Palette() : MMPalette256{}; }

} // namespace

// --- Printable surface ---------------------------------------------------------------------------

MMPrintableSurface::MMPrintableSurface(const UUBox& box, MMDrawingSurface* surface) : fBox(box), fSurface(surface) {}

bool MMPrintableSurface::PrintOn(AFPrintSession& session) {
    plat::DrawContext* dc = session.PageDC();
    if (dc == nullptr || fSurface == nullptr) return false;
    const UUBox bounds = fSurface->Bounds();
    MMSurfaceUse use(*fSurface);
    MMBitmap image;
    if (!fSurface->GetBitmap(image) || !image.IsValid()) return false;

    // The surface's palette in the order of an image file's colour table
    // (blue, green, red, spare), as the page takes the colours of 8-bit
    // pixels.
    plat::PaletteEntry colours[plat::kPaletteSize];
    const MMPalette256& palette = fSurface->Palette();
    for (int i = 0; i < MMPalette256::kEntries; ++i) {
        const MMRGB& e = palette.fEntries[i];
        colours[i] = plat::PaletteEntry{e.fBlue, e.fGreen, e.fRed, e.fSpare};
    }

    // The pixels are addressed from the image's top row, so the bounds are
    // taken relative to the image's top-left corner.
    plat::PixelImage pixels;
    pixels.topRow = image.fPixelBase;
    pixels.width = image.fBounds.Width();
    pixels.height = image.fBounds.Height();
    pixels.strideBytes = image.fRowStride;
    pixels.bitsPerPixel = image.fBitsPerPixel;
    UUBox source = bounds;
    source -= UUDelta::UUDeltaBaseFromPoint(image.fBounds.TopLeft());
    return dc->StretchPixels(pixels, colours, source.AsRECT(), fBox.AsRECT());
}

// --- Print surface -------------------------------------------------------------------------------

MMPrintSurface::MMPrintSurface(AFPrintConfiguration* configuration, MMDrawingSurface* surface)
    : AFPrintSession(configuration, PaletteOf(surface)), fSurface(surface) {
    fPrintable = std::make_unique<MMPrintableSurface>(FittedBox(), surface);
}

MMPrintSurface::~MMPrintSurface() = default;

UUBox MMPrintSurface::FittedBox() const {
    const UUPoint printable = PrintableSize();
    const UUBox bounds = fSurface ? fSurface->Bounds() : UUBox::UUBoxBaseZero();
    return FitBox(bounds, UUBox(0, 0, printable.fX, printable.fY));
}

bool MMPrintSurface::PrintPage(int16_t) {
    fPrintable->SetBox(FittedBox());
    return fPrintable->PrintOn(*this);
}
