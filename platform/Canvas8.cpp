/*
 * Keeps a 32-bit copy of 8-bit pictures and shows it in a window. Show clips to the source and
 * then to the canvas, converts through a palette into the kept image and hands the changed box to
 * Repaint, which presents it. Colours are fixed at conversion, so a new palette affects only later
 * Show calls.
 */
#include "platform/Canvas8.h"

#include "platform/Window.h"

#include <algorithm>
#include <cstring>

namespace plat {

// A 1920 x 1080 client and a 640 x 480 canvas give left 640, top 300; a client 600 wide gives left
// -20.
Box CentredCanvasBox(const Box& client, int32_t width, int32_t height) {
    const int32_t left = (client.Width() - width) / 2;
    const int32_t top = (client.Height() - height) / 2;
    return Box{left, top, left + width, top + height};
}

// Negative sizes become 0. fImage is sized from the clamped members, so they must stay declared
// before it.
Canvas8::Canvas8(WindowHandle window, int32_t width, int32_t height)
    : fWindow(window), fWidth(std::max(width, 0)), fHeight(std::max(height, 0)),
      fImage(static_cast<size_t>(fWidth) * static_cast<size_t>(fHeight), 0u) {}

void Canvas8::SetPalette(const PaletteEntry* entries) {
    if (entries != nullptr) std::memcpy(fPalette, entries, sizeof fPalette);
}

bool Canvas8::Show(const uint8_t* topRow, int32_t width, int32_t height, int32_t strideBytes, const Box& sourceBox,
                   Point destination, const PaletteEntry* colors) {
    if (topRow == nullptr || width <= 0 || height <= 0) return false;
    // The part of the source box that lies in the source, then the part of
    // that which lands in the canvas.
    Box part = Intersection(sourceBox, Box{0, 0, width, height});
    if (part.IsEmpty()) return false;
    // Taken from the unclipped source box: with its left at -10 and destination x 0, source column
    // 0 lands in canvas column 10.
    const int32_t dx = destination.x - sourceBox.left;
    const int32_t dy = destination.y - sourceBox.top;
    part = Intersection(part, Box{-dx, -dy, fWidth - dx, fHeight - dy});
    if (part.IsEmpty()) return false;

    // The palette as 32-bit pixels once, then one look-up per pixel.
    const PaletteEntry* table = colors != nullptr ? colors : fPalette;
    uint32_t lookup[kPaletteSize];
    for (int32_t i = 0; i < kPaletteSize; ++i) {
        lookup[i] = uint32_t{table[i].blue} | (uint32_t{table[i].green} << 8) | (uint32_t{table[i].red} << 16);
    }
    for (int32_t y = part.top; y < part.bottom; ++y) {
        // The offset is signed, so a negative stride steps back through memory.
        const uint8_t* in = topRow + static_cast<ptrdiff_t>(strideBytes) * y;
        uint32_t* out = fImage.data() + static_cast<size_t>(y + dy) * static_cast<size_t>(fWidth) + (part.left + dx);
        for (int32_t x = part.left; x < part.right; ++x) *out++ = lookup[in[x]];
    }
    return Repaint(Box{part.left + dx, part.top + dy, part.right + dx, part.bottom + dy});
}

bool Canvas8::Repaint(const Box& box) {
    const Box part = Intersection(box, Box{0, 0, fWidth, fHeight});
    if (part.IsEmpty()) return false;
    // Without a window the kept image is all there is to update, so a box that meets the canvas
    // counts as shown.
    if (fWindow == kNoWindow) return true;
    return PresentPixels(fWindow, fImage.data(), fWidth, fHeight, fWidth * 4, part, Point{part.left, part.top});
}

uint32_t Canvas8::Pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= fWidth || y >= fHeight) return 0;
    return fImage[static_cast<size_t>(y) * static_cast<size_t>(fWidth) + x] & 0x00FFFFFFu;
}

} // namespace plat
