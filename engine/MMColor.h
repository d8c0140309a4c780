#pragma once
// The engine's colour values: MMRGB (one colour in the byte order of a 32-bit
// pixel), MMColor (what every drawing operation that takes a colour takes: no
// colour, an RGB colour, or an entry of the current 256-entry palette) and
// MMPalette256 (a 256-entry colour table).
//
// MMRGB's fourth byte (fSpare) carries no meaning for a colour: nothing gives
// it a defined value and no colour comparison reads it. In a palette the blit
// kernels read it as transparency, which is why palettes keep it.
//
// Threads: plain copyable values with no owner; one thread at a time per value.

#include <cstdint>

// Blue, green, red and a spare byte, in this order: the order of a 32-bit
// pixel in memory.
struct MMRGB {
    static constexpr MMRGB MMRGBFromValues(uint8_t red, uint8_t green, uint8_t blue) {
        MMRGB rgb{};
        rgb.fBlue = blue;
        rgb.fGreen = green;
        rgb.fRed = red;
        return rgb;
    }

    uint8_t fBlue;
    uint8_t fGreen;
    uint8_t fRed;
    uint8_t fSpare;
};
static_assert(sizeof(MMRGB) == 4);

// A signed 16-bit palette index followed directly by an MMRGB:
//   -2      no colour (the default; the RGB part is left unset)
//   -1      the colour is the RGB part
//   0..255  an entry of the current palette (the RGB part is not used)
// Drawing code tests IsSet before it draws with a colour that may be unset.
class MMColor {
public:
    static constexpr int16_t kNoColor = -2;
    static constexpr int16_t kRGBIndex = -1;

    constexpr MMColor() : fIndex(kNoColor) {}
    static constexpr MMColor MMColorFromIndex(int16_t index) {
        MMColor color;
        color.fIndex = index;
        return color;
    }
    static constexpr MMColor MMColorFromRGB(uint8_t red, uint8_t green, uint8_t blue) {
        MMColor color;
        color.fIndex = kRGBIndex;
        color.fRGB = MMRGB::MMRGBFromValues(red, green, blue);
        return color;
    }
    // From a 32-bit pixel value taken unchanged: its bytes, lowest first, are
    // blue, green, red and spare (a pixel, not a GDI colour value).
    static constexpr MMColor MMColorFromPixel(uint32_t pixel) {
        MMColor color;
        color.fIndex = kRGBIndex;
        color.fRGB.fBlue = static_cast<uint8_t>(pixel);
        color.fRGB.fGreen = static_cast<uint8_t>(pixel >> 8);
        color.fRGB.fRed = static_cast<uint8_t>(pixel >> 16);
        color.fRGB.fSpare = static_cast<uint8_t>(pixel >> 24);
        return color;
    }

    constexpr bool IsSet() const { return fIndex >= kRGBIndex; }
    constexpr bool IsRGB() const { return fIndex == kRGBIndex; }
    // The GDI colour value: red + green x 256 + blue x 65536 for an RGB
    // colour; otherwise the palette-index form 0x01000000 + the index read as
    // an unsigned 16-bit number (so no colour gives 0x0100FFFE).
    constexpr uint32_t ColorRef() const {
        if (IsRGB())
            return uint32_t{fRGB.fRed} | (uint32_t{fRGB.fGreen} << 8) | (uint32_t{fRGB.fBlue} << 16);
        return 0x01000000u + static_cast<uint16_t>(fIndex);
    }

    // Same index and, for RGB colours only, the same red, green and blue.
    friend constexpr bool operator==(const MMColor& a, const MMColor& b) {
        if (a.fIndex != b.fIndex) return false;
        if (!a.IsRGB()) return true;
        return a.fRGB.fRed == b.fRGB.fRed && a.fRGB.fGreen == b.fRGB.fGreen && a.fRGB.fBlue == b.fRGB.fBlue;
    }

    int16_t fIndex;
    MMRGB fRGB;
};
static_assert(sizeof(MMColor) == 6 && alignof(MMColor) == 2);

// A 256-entry colour table, 1024 bytes: blue, green, red and a fourth byte
// that the blit kernels read as transparency. Held beside 8-bit bitmaps by
// their owners and copied whole.
struct MMPalette256 {
    static constexpr int kEntries = 256;

    // Compares blue, green and red of every entry; the fourth byte is ignored.
    friend bool operator==(const MMPalette256& a, const MMPalette256& b) {
        for (int i = 0; i < kEntries; ++i) {
            const MMRGB& x = a.fEntries[i];
            const MMRGB& y = b.fEntries[i];
            if (x.fBlue != y.fBlue || x.fGreen != y.fGreen || x.fRed != y.fRed) return false;
        }
        return true;
    }

    // Reverses the four bytes of every entry, for tables read as 32-bit words
    // of the other byte order.
    void SwapByteOrder() {
        for (MMRGB& e : fEntries) e = MMRGB{e.fSpare, e.fRed, e.fGreen, e.fBlue};
    }

    MMRGB fEntries[kEntries];
};
static_assert(sizeof(MMPalette256) == 1024);
