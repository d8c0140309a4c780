#pragma once
// A small asset kind for the tests of panes and documents: it fills its
// drawn box with its class's colour; a class directory of the test's own
// classes and a visual that counts its calls. Registered in the asset factory for the clip-art kind
// (and, through the fixture, any other kind the test asks for) so that
// ready-made rows and pickers make it; offscreen surfaces and a pixel
// reader to check where it drew.

#include "engine/MMColor.h"
#include "engine/MMSurface.h"
#include "project/Asset.h"
#include "project/AssetVisual.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

namespace paintedtest {

// Colours as the tests compare them: 0xRRGGBB.
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x00FF00;

// The colour of a class key: 10 red, 11 blue, anything else green.
inline uint32_t ColourOf(int32_t classKey) { return classKey == 10 ? kRed : classKey == 11 ? kBlue : kGreen; }

class PaintedAsset : public Asset {
public:
    PaintedAsset(ProjectPane& pane, int32_t kind, const AssetFields& fields) : Asset(pane, kind, fields) {}
    void Draw(MMSurface& surface, const UUBox& box, int32_t) const override {
        const uint32_t c = ColourOf(AssetClass());
        surface.FillBox(box, MMColor::MMColorFromRGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
        ++fDraws;
    }
    mutable int32_t fDraws = 0;
};

inline AssetKindMakers PaintedMakers(int32_t kind) {
    AssetKindMakers makers;
    makers.fFromRows = [kind](ProjectPane& pane, const AssetFields& fields, const AssetRows&) {
        return std::unique_ptr<Asset>(new PaintedAsset(pane, kind, fields));
    };
    makers.fCreate = [kind](ProjectPane& pane, const AssetFields& fields, const AssetConstructionInfo&) {
        return std::unique_ptr<Asset>(new PaintedAsset(pane, kind, fields));
    };
    return makers;
}

// Registers the painted kind for the kinds given and forgets every kind
// afterwards.
class ScopedPaintedKinds {
public:
    explicit ScopedPaintedKinds(std::initializer_list<int32_t> kinds) {
        for (int32_t kind : kinds) EXPECT_TRUE(AssetFactory::Register(kind, PaintedMakers(kind)));
    }
    ~ScopedPaintedKinds() {
        for (int32_t kind = 0; kind < kAssetKindCount; ++kind) AssetFactory::Unregister(kind);
    }
    ScopedPaintedKinds(const ScopedPaintedKinds&) = delete;
    ScopedPaintedKinds& operator=(const ScopedPaintedKinds&) = delete;
};

class Classes : public AssetClassDirectory {
public:
    bool FindClass(int32_t classKey, AssetClassFacts& facts) const override {
        const auto found = fClasses.find(classKey);
        if (found == fClasses.end()) return false;
        facts = found->second;
        return true;
    }
    std::map<int32_t, AssetClassFacts> fClasses;
};

// A visual that counts what the assets ask of it.
class CountingVisual : public AssetVisual {
public:
    void SetLayer(int32_t layer) override { fLayer = layer; }
    void InvalidateDrawing() override { ++fInvalidations; }
    int32_t fLayer = -1;
    int32_t fInvalidations = 0;
};

// A white 32-bit offscreen image of the box and its pixels.
class Image {
public:
    explicit Image(const UUBox& box) {
        MMPalette256 palette{};
        fSurface = MMMakeOffscreenSurface(32, box, palette);
        EXPECT_TRUE(fSurface.IsSet());
        if (!fSurface.IsSet()) return;
        fSurface->FillBox(box, MMColor::MMColorFromRGB(255, 255, 255));
        fSurface->GetBitmap(fBitmap);
    }
    ~Image() {
        if (fSurface.IsSet()) fSurface->ReleaseResources();
    }
    MMSurface& Surface() { return *fSurface; }
    // 0xRRGGBB of the pixel.
    uint32_t At(int32_t x, int32_t y) const {
        uint32_t v = 0;
        std::memcpy(&v, fBitmap.PixelAddress(x, y), 4);
        return v & 0xFFFFFF;
    }
    // The pixels of the box (within the image) that are not the colour.
    int32_t CountOther(const UUBox& box, uint32_t colour) const {
        int32_t n = 0;
        for (int32_t y = box.fTop; y < box.fBottom; ++y)
            for (int32_t x = box.fLeft; x < box.fRight; ++x) n += At(x, y) != colour;
        return n;
    }
    int32_t Count(const UUBox& box, uint32_t colour) const {
        return static_cast<int32_t>(box.Area()) - CountOther(box, colour);
    }

private:
    UUOwned<WinMMOffscreenSurface> fSurface;
    MMBitmap fBitmap;
};

} // namespace paintedtest
