#pragma once
// An 8-bit canvas shown in true colour: pixels that are indexes into a
// 256-colour palette are converted to 32-bit colour and presented in a
// window (platform/Window.h PresentPixels). This is how a program written for
// a 640 x 480 256-colour full-screen mode shows its screen without changing
// the user's screen mode: its canvas window sits centred on a black
// full-screen window (CentredCanvasBox), and whatever the program draws is
// shown converted.
//
// Headless: a canvas made without a window only keeps the converted image,
// which tests read with Pixel.
//
// Threads and ownership: one thread at a time (the program's drawing
// thread); the canvas borrows the window and does not own the pixels it is
// given.

#include "platform/DrawContext.h"
#include "platform/Message.h"

#include <cstdint>
#include <vector>

namespace plat {

inline constexpr int32_t kCanvasWidth = 640;
inline constexpr int32_t kCanvasHeight = 480;

// The box of a width x height canvas centred in a client box (the origin of
// the client box is its top-left): ((client width - width) / 2, (client
// height - height) / 2).
Box CentredCanvasBox(const Box& client, int32_t width = kCanvasWidth, int32_t height = kCanvasHeight);

class Canvas8 {
public:
    // A canvas of width x height pixels shown in the window (kNoWindow:
    // headless). The image starts black; the palette starts all black.
    explicit Canvas8(WindowHandle window, int32_t width = kCanvasWidth, int32_t height = kCanvasHeight);
    Canvas8(const Canvas8&) = delete;
    Canvas8& operator=(const Canvas8&) = delete;

    WindowHandle Window() const { return fWindow; }
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }

    // The canvas's palette (kPaletteSize entries, copied).
    void SetPalette(const PaletteEntry* entries);
    const PaletteEntry* Palette() const { return fPalette; }

    // Converts sourceBox of the 8-bit pixels (row 0 at topRow, strideBytes
    // from one row to the next, negative for rows stored bottom-up) through
    // `colors` (kPaletteSize entries; null: the canvas's palette), places it
    // with its top-left at `destination` in the canvas and shows that part.
    // Parts outside the source or the canvas are left out. False when
    // nothing is left.
    bool Show(const uint8_t* topRow, int32_t width, int32_t height, int32_t strideBytes, const Box& sourceBox,
              Point destination, const PaletteEntry* colors = nullptr);
    // Shows the box of the kept image again (a paint handler's work).
    bool Repaint(const Box& box);

    // The kept image's pixel as 0x00RRGGBB; 0 outside the canvas.
    uint32_t Pixel(int32_t x, int32_t y) const;

private:
    WindowHandle fWindow;
    int32_t fWidth;
    int32_t fHeight;
    PaletteEntry fPalette[kPaletteSize] = {};
    std::vector<uint32_t> fImage; // engine layout: blue, green, red, transparency 0
};

} // namespace plat
