#pragma once
// What the tests of edition Tavik's text and calendar assets share: a font
// list over an installed scalable face, page answers of the tests' own
// (project kind, units per inch, text sizes, shown picture sizes, colours),
// a colour table with black at 10 and white at 11, and little-endian byte
// builders for hand-made packets.

#include "platform/Folders.h"
#include "platform/FontList.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/pages/PageAssetSupport.h"
#include "tavik/text/FontList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tavik {

inline constexpr uint8_t kTestBlack = 10;
inline constexpr uint8_t kTestWhite = 11;
inline constexpr uint8_t kTestRed = 196;

// Greys at 1-9, black 10, white 11, a 6 x 6 x 6 colour cube from 16 (196 is
// pure red) whose black and white are moved away, and colours of their own
// elsewhere: black and white have no neighbour in the palette matcher's cell,
// so a matched black or white is always 10 or 11.
inline std::vector<MMColorEntry> TestColors() {
    std::vector<MMColorEntry> colors(kColorTableEntries, MMColorEntry{255, 255, 255, 0});
    auto set = [&](int i, int r, int g, int b) {
        colors[static_cast<size_t>(i)] =
            MMColorEntry{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r), 0};
    };
    for (int i = 1; i < 10; ++i) set(i, i * 25, i * 25, i * 25);
    set(kTestBlack, 0, 0, 0);
    set(kTestWhite, 255, 255, 255);
    for (int i = 0; i < 216; ++i) set(16 + i, i / 36 * 51, i / 6 % 6 * 51, i % 6 * 51);
    set(16, 40, 40, 40);
    set(231, 220, 220, 220);
    for (int i : {0, 12, 13, 14, 15}) set(i, 30 + i, 200, 100);
    for (int i = 232; i < 256; ++i) set(i, 100, i - 100, 30);
    return colors;
}

// Every text size key answers 24 + 6 n points; 100 units per inch.
class TestPageQueries : public PageAssetQueries {
public:
    int32_t ProjectKind(const Asset&) const override { return kind; }
    int32_t UnitsPerInch(const Asset&) const override { return unitsPerInch; }
    int32_t TextSize(const Asset&, int32_t, int32_t n) const override { return n >= 0 && n < 5 ? 24 + 6 * n : 0; }
    bool ShownPictureSize(const Asset&, int32_t, int16_t& width, int16_t& height) const override {
        width = shownWidth;
        height = shownHeight;
        return shownWidth > 0;
    }
    Asset* FindAssetOfKind(const Pane&, int32_t) const override { return nullptr; }
    const MMColorEntry* PaletteColors() const override { return colors.data(); }

    int32_t kind = 5;
    int32_t unitsPerInch = 100;
    int16_t shownWidth = 0;
    int16_t shownHeight = 0;
    std::vector<MMColorEntry> colors = TestColors();
};

class PageAssetTest : public ::testing::Test {
protected:
    PageAssetTest() {
        for (const plat::FontFamily& family : plat::FontFamilies()) {
            if (family.scalable) {
                fFace = family.face;
                break;
            }
        }
        fList.SetInstalledFaces({fFace});
        fList.ChooseDefaultFace(fFace.c_str());
        FontList::SetApplicationList(&fList);
        SetPageAssetQueries(&fQueries);
    }
    ~PageAssetTest() override {
        SetPageAssetQueries(nullptr);
        FontList::SetApplicationList(nullptr);
    }

    std::unique_ptr<MMArtist> Artist(int16_t width, int16_t height, uint8_t fill = kTestWhite) {
        auto artist = MMArtist::Create(MMShortBox{0, 0, width, height}, fQueries.colors.data(), false);
        if (artist != nullptr) artist->FillBox(artist->Bounds(), fill);
        return artist;
    }
    static uint8_t Pixel(const MMArtist& artist, int32_t x, int32_t y) {
        return *artist.PixelMap().PixelAddress(x, y);
    }
    // Pixels of the box (artist coordinates) that are not `fill`.
    static int32_t Marked(const MMArtist& artist, const MMShortBox& box, uint8_t fill) {
        int32_t n = 0;
        for (int32_t y = box.top; y < box.bottom; ++y) {
            for (int32_t x = box.left; x < box.right; ++x) n += Pixel(artist, x, y) != fill ? 1 : 0;
        }
        return n;
    }
    // The columns from the first to one past the last that hold a pixel
    // other than fill.
    static std::pair<int32_t, int32_t> InkColumns(const MMArtist& artist, uint8_t fill) {
        const MMPixelMap& map = artist.PixelMap();
        int32_t first = map.width, last = -1;
        for (int32_t y = 0; y < map.height; ++y) {
            for (int32_t x = 0; x < map.width; ++x) {
                if (Pixel(artist, x, y) == fill) continue;
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
        return {first, last + 1};
    }
    static std::string OutputFolder(const char* name) {
        const std::string folder = plat::ProgramFolder() + name + "/";
        std::filesystem::create_directories(folder);
        return folder;
    }

    std::string fFace;
    FontList fList;
    TestPageQueries fQueries;
};

// Little-endian bytes of hand-made packets.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& L(int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Bytes& S(int16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        return *this;
    }
    Bytes& Text(const std::string& s, size_t padTo = 0) {
        b.insert(b.end(), s.begin(), s.end());
        for (size_t i = s.size(); i < padTo; ++i) b.push_back(0);
        return *this;
    }
    Bytes& Add(const Bytes& other) {
        b.insert(b.end(), other.b.begin(), other.b.end());
        return *this;
    }
    int32_t Size() const { return static_cast<int32_t>(b.size()); }
};

// A chunk: code, total length, header length, header, body.
inline Bytes Chunk(int32_t code, const Bytes& header, const Bytes& body = Bytes{}) {
    Bytes out;
    out.L(code).L(12 + header.Size() + body.Size()).L(12 + header.Size()).Add(header).Add(body);
    return out;
}

// The asset part: role, type, centre (0, 0), size 100 x 100, no rotation or
// flip, then the end marker.
inline Bytes AssetPart(int32_t role, int32_t type) {
    Bytes header;
    header.L(role).L(type).L(0).L(0).L(100).L(100).S(0).L(0);
    Bytes end;
    end.L(0).L(12).L(12);
    return Chunk(4, header, end);
}

} // namespace tavik
