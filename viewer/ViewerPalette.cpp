/*
 * Decodes the built-in palette bitmap into the viewer's colour table and sets up colour matchers
 * over such tables. The bitmap is parsed once, into a static table; callers hand a table to the
 * matcher functions, which repack it as a palette first. One matcher is shared between calls, so a
 * reference obtained earlier follows whichever table was passed last.
 */
#include "viewer/ViewerPalette.h"

#include "zibs/ColorMatcher.h"

namespace viewer {

namespace {

// Joins four bytes, lowest first, so the position needs no alignment; the caller makes sure that
// at + 3 lies inside the buffer.
uint32_t Word(const uint8_t* bytes, size_t at) {
    return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
           uint32_t{bytes[at + 3]} << 24;
}

} // namespace

bool ReadPaletteBitmap(const uint8_t* bytes, size_t size, tavik::MMColorEntry* colors) {
    constexpr size_t kHeaderBytes = 40;
    constexpr size_t kTableBytes = 4 * tavik::kColorTableEntries;
    if (bytes == nullptr || size < kHeaderBytes + kTableBytes) return false;
    const auto width = static_cast<int32_t>(Word(bytes, 4));
    const auto height = static_cast<int32_t>(Word(bytes, 8));
    // Two 16-bit fields read as one word: 1 plane in the low half and 8 bits in the high half give
    // 0x00080001.
    const uint32_t planesAndBits = Word(bytes, 12);
    const uint32_t used = Word(bytes, 32);
    // A bitmap's height may be negative (rows stored top down), so only zero is refused.
    if (Word(bytes, 0) != kHeaderBytes || width <= 0 || height == 0 || planesAndBits != (1u | 8u << 16) ||
        Word(bytes, 16) != 0 || (used != 0 && used != tavik::kColorTableEntries)) {
        return false;
    }
    for (int32_t i = 0; i < tavik::kColorTableEntries; ++i) {
        const uint8_t* entry = bytes + kHeaderBytes + 4 * static_cast<size_t>(i);
        colors[i] = tavik::MMColorEntry{entry[0], entry[1], entry[2], 0};
    }
    return true;
}

const tavik::MMColorEntry* ViewerColorTable() {
    // The bitmap is the program's own: a table that does not read stays
    // black, which the palette's test catches.
    static const struct Table {
        tavik::MMColorEntry entries[tavik::kColorTableEntries] = {};
        Table() { ReadPaletteBitmap(kViewerPaletteBitmap, kViewerPaletteBitmapBytes, entries); }
    } table;
    return table.entries;
}

namespace {

MMPalette256 PaletteOf(const tavik::MMColorEntry* colors) {
    MMPalette256 palette{};
    for (int32_t i = 0; i < tavik::kColorTableEntries; ++i) {
        palette.fEntries[i] = MMRGB::MMRGBFromValues(colors[i].red, colors[i].green, colors[i].blue);
    }
    return palette;
}

const int16_t kReserved[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 256};

} // namespace

std::unique_ptr<zibs::ColorMatcher> MakeViewerColorMatcher(const tavik::MMColorEntry* colors) {
    auto matcher = std::make_unique<zibs::ColorMatcher>(PaletteOf(colors), int16_t{-1}, kReserved);
    matcher->ForceEntry(kViewerPageBackground);
    return matcher;
}

zibs::ColorMatcher& ViewerColorMatcher(const tavik::MMColorEntry* colors) {
    static std::unique_ptr<zibs::ColorMatcher> matcher;
    // Compared by value below, so a table edited in place at the same address is noticed too.
    const MMPalette256 palette = PaletteOf(colors);
    if (matcher == nullptr) {
        matcher = MakeViewerColorMatcher(colors);
    } else if (!matcher->IsSamePalette(palette, -1, kReserved)) {
        matcher->SetPalette(palette, -1, kReserved);
        // Forced again after the palette changes, so both paths leave the matcher set up alike.
        matcher->ForceEntry(kViewerPageBackground);
    }
    return *matcher;
}

} // namespace viewer
