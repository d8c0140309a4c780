#include "viewer/ViewerPalette.h"

#include "zibs/ColorMatcher.h"

namespace viewer {

namespace {

struct Table {
    tavik::MMColorEntry entries[tavik::kColorTableEntries];

    Table() {
        const auto set = [this](int32_t i, uint8_t r, uint8_t g, uint8_t b) {
            entries[i] = tavik::MMColorEntry{b, g, r, 0};
        };
        // Entries 12-227: a 6 x 6 x 6 colour cube; 228-245: greys; the
        // window system's entries 1-9 and 246-255 its usual colours.
        for (int32_t i = 0; i < 216; ++i) {
            set(12 + i, static_cast<uint8_t>(i / 36 * 51), static_cast<uint8_t>(i / 6 % 6 * 51),
                static_cast<uint8_t>(i % 6 * 51));
        }
        for (int32_t i = 0; i < 18; ++i) {
            const auto v = static_cast<uint8_t>(8 + i * 14);
            set(228 + i, v, v, v);
        }
        const uint8_t system[19][3] = {{128, 0, 0},     {0, 128, 0},     {128, 128, 0},   {0, 0, 128},
                                       {128, 0, 128},   {0, 128, 128},   {192, 192, 192}, {192, 220, 192},
                                       {166, 202, 240}, {255, 251, 240}, {160, 160, 164}, {128, 128, 128},
                                       {255, 0, 0},     {0, 255, 0},     {255, 255, 0},   {0, 0, 255},
                                       {255, 0, 255},   {0, 255, 255},   {255, 255, 254}};
        for (int32_t i = 0; i < 9; ++i) set(1 + i, system[i][0], system[i][1], system[i][2]);
        for (int32_t i = 0; i < 10; ++i) set(246 + i, system[9 + i][0], system[9 + i][1], system[9 + i][2]);
        set(kViewerWhite, 255, 255, 255);
        set(kViewerTeal, 0, 128, 128);
        set(kViewerBlack, 0, 0, 0);
        set(kViewerPageBackground, 250, 250, 250);
    }
};

} // namespace

const tavik::MMColorEntry* ViewerColorTable() {
    static const Table table;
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
    const MMPalette256 palette = PaletteOf(colors);
    if (matcher == nullptr) {
        matcher = MakeViewerColorMatcher(colors);
    } else if (!matcher->IsSamePalette(palette, -1, kReserved)) {
        matcher->SetPalette(palette, -1, kReserved);
        matcher->ForceEntry(kViewerPageBackground);
    }
    return *matcher;
}

} // namespace viewer
