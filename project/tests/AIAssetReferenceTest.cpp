// The sample disc's border, patterns and photo shapes drawn as assets into
// small offscreen images and compared with the reference pictures in
// project/tests/reference/ (binary PPM files).
//
// Tolerance: a pixel differs when one of its channels is off by more than
// kChannelTolerance; a picture passes while at most kDifferingPerMille of
// its pixels differ (edges of curves may move by a pixel when the art or
// the drawing context changes slightly, whole elements may not).
//
// Regenerate the pictures only when the art or its drawing changes on
// purpose, and look at them before committing:
//   AI_ASSET_REFERENCES=$PWD/project/tests/reference build-x/project/project_AIAssetReferenceTest
// (run from the repository's root; the test then writes every picture
// instead of comparing it, and passes).

#include "project/AIAsset.h"

#include "engine/MMBlobFile.h"
#include "engine/MMSurface.h"
#include "foundation/UUPath.h"
#include "project/PaperDefinition.h"
#include "project/ProjectPane.h"
#include "project/tests/PaintedAsset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kChannelTolerance = 48;
constexpr int32_t kDifferingPerMille = 15;

struct Picture {
    int32_t fWidth = 0;
    int32_t fHeight = 0;
    std::vector<uint8_t> fRGB; // rows top to bottom, red, green, blue
};

Picture PictureOf(MMSurface& surface) {
    MMBitmap bitmap;
    Picture picture;
    if (!surface.GetBitmap(bitmap)) return picture;
    const UUBox& box = bitmap.fBounds;
    picture.fWidth = box.fRight - box.fLeft;
    picture.fHeight = box.fBottom - box.fTop;
    for (int32_t y = box.fTop; y < box.fBottom; ++y)
        for (int32_t x = box.fLeft; x < box.fRight; ++x) {
            const uint8_t* p = bitmap.PixelAddress(x, y);
            picture.fRGB.insert(picture.fRGB.end(), {p[2], p[1], p[0]});
        }
    return picture;
}

bool WritePPM(const std::string& path, const Picture& picture) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "P6\n" << picture.fWidth << " " << picture.fHeight << "\n255\n";
    out.write(reinterpret_cast<const char*>(picture.fRGB.data()), static_cast<std::streamsize>(picture.fRGB.size()));
    return static_cast<bool>(out);
}

bool ReadPPM(const std::string& path, Picture& picture) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int32_t maxValue = 0;
    if (!(in >> magic >> picture.fWidth >> picture.fHeight >> maxValue) || magic != "P6" || maxValue != 255)
        return false;
    in.get();
    if (picture.fWidth <= 0 || picture.fHeight <= 0 || picture.fWidth > 4096 || picture.fHeight > 4096) return false;
    picture.fRGB.resize(static_cast<size_t>(picture.fWidth) * picture.fHeight * 3);
    in.read(reinterpret_cast<char*>(picture.fRGB.data()), static_cast<std::streamsize>(picture.fRGB.size()));
    return static_cast<bool>(in);
}

class AIAssetReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterAIAssetKinds());
        fClasses.fClasses = {{1, {kAssetKindClipArt, Asset::kLocationOwnBox, 64}},
                             {2, {kAssetKindPattern, Asset::kLocationPaneInnerBox, 64}},
                             {3, {kAssetKindBorder, Asset::kLocationPaneBox, 64}}};
        UUDirectory folder(PC_DISC_FOLDER "/Content/Basics/");
        fLoader = MMBlobLoader::Open(folder, "Basics.mmb", true);
        ASSERT_NE(fLoader, nullptr);
    }
    void TearDown() override { delete fLoader; }

    // The blob id of the disc's clip-art piece of that name; -1 when none.
    int32_t Blob(const char* name) const {
        for (int32_t i = 0; i < fLoader->EntryCount(); ++i)
            if (std::strcmp(fLoader->File().SubfileName(i), name) == 0) return MMBlobIDOf(fLoader, i);
        ADD_FAILURE() << name << " is not on the disc";
        return -1;
    }

    // A pane of box (paper units at 100 per inch) with the pattern scale.
    std::unique_ptr<ProjectPane> Pane(const UUBox& box, int16_t patternScale) {
        auto pane = std::make_unique<ProjectPane>(box, box, &fClasses);
        UUGrowableArray<PanePlacement> placements;
        PanePlacement placement;
        placement.fBox = box;
        placement.fInnerBox = box;
        placement.fPatternScale = patternScale;
        placements.InsertAt(0, placement);
        pane->SetPlacements(placements);
        return pane;
    }
    Asset* Add(ProjectPane& pane, int32_t kind, int32_t assetClass, uint32_t flags, const UUBox& box, const char* art) {
        AssetFields fields;
        fields.fAssetClass = assetClass;
        fields.fFlags = AssetFlags(flags);
        fields.fLocation = box;
        return pane.AddAsset(AssetFactory::Create(kind, pane, fields,
                                                  AssetConstructionInfo{AssetConstructionInfo::kBlobID, Blob(art)}));
    }

    // Compares the surface's pixels with the reference picture of the name,
    // or writes them as that picture when AI_ASSET_REFERENCES names a folder.
    void Check(MMSurface& surface, const char* name) {
        const Picture drawn = PictureOf(surface);
        ASSERT_GT(drawn.fWidth, 0);
        if (const char* folder = std::getenv("AI_ASSET_REFERENCES"); folder != nullptr && *folder != '\0') {
            EXPECT_TRUE(WritePPM(std::string(folder) + "/" + name + ".ppm", drawn)) << name;
            return;
        }
        Picture reference;
        ASSERT_TRUE(ReadPPM(std::string(PC_REFERENCE_FOLDER "/") + name + ".ppm", reference)) << name;
        ASSERT_EQ(reference.fWidth, drawn.fWidth) << name;
        ASSERT_EQ(reference.fHeight, drawn.fHeight) << name;
        int32_t differing = 0;
        for (size_t i = 0; i < drawn.fRGB.size(); i += 3) {
            bool differs = false;
            for (size_t c = 0; c < 3; ++c)
                differs = differs || std::abs(int32_t{drawn.fRGB[i + c]} - reference.fRGB[i + c]) > kChannelTolerance;
            differing += differs;
        }
        const int32_t pixels = drawn.fWidth * drawn.fHeight;
        EXPECT_LE(differing * 1000, pixels * kDifferingPerMille)
            << name << ": " << differing << " of " << pixels << " pixels differ";
    }

    paintedtest::Classes fClasses;
    MMBlobLoader* fLoader = nullptr;
};

TEST_F(AIAssetReferenceTest, ABorderAloneAndInThePatternsColours) {
    // A landscape pane 4 x 3 inches drawn at 40 pixels per inch.
    const UUBox box(0, 0, 400, 300);
    const UUBox target(0, 0, 160, 120);
    {
        auto pane = Pane(box, 50);
        Asset* border = Add(*pane, kAssetKindBorder, 3, 0, box, "BorderBlossom");
        auto screen = MakeOffscreenSurface(32, target, MMPalette256{});
        border->Draw(*screen, target, 0);
        Check(*screen, "border-blossom");
    }
    {
        auto pane = Pane(box, 25);
        Asset* pattern = Add(*pane, kAssetKindPattern, 2, 0, box, "PatternDots");
        Asset* border = Add(*pane, kAssetKindBorder, 3, 0, box, "BorderBlossom");
        auto screen = MakeOffscreenSurface(32, target, MMPalette256{});
        pattern->Draw(*screen, target, 0);
        border->Draw(*screen, target, 0);
        Check(*screen, "border-on-dots");
    }
}

TEST_F(AIAssetReferenceTest, APatternOfBlossoms) {
    const UUBox box(0, 0, 400, 300);
    const UUBox target(0, 0, 120, 90);
    auto pane = Pane(box, 40);
    Asset* pattern = Add(*pane, kAssetKindPattern, 2, 0, box, "PatternBlossoms");
    auto screen = MakeOffscreenSurface(32, target, MMPalette256{});
    pattern->Draw(*screen, target, 0);
    Check(*screen, "pattern-blossoms");
}

TEST_F(AIAssetReferenceTest, PhotoShapesLeaveTheirClipLayerUnpainted) {
    // Each shape kept to its proportions in a square, drawn as a photo in a
    // shape draws it: without its "Clip" layer, over a grey "photo".
    const UUBox box(0, 0, 200, 100);
    const UUBox target(0, 0, 120, 60);
    auto pane = Pane(box, 50);
    auto screen = MakeOffscreenSurface(32, target, MMPalette256{});
    screen->FillBox(target, MMColor::MMColorFromRGB(255, 255, 255));
    const struct {
        const char* art;
        UUBox box;
    } shapes[] = {{"ShapeHeart", UUBox(0, 0, 100, 100)}, {"ShapeOval", UUBox(100, 0, 200, 100)}};
    for (const auto& shape : shapes) {
        auto* asset = dynamic_cast<AIBaseAsset*>(Add(*pane, kAssetKindClipArt, 1, AssetFlags::kKeepsAspect, shape.box,
                                                    shape.art));
        ASSERT_NE(asset, nullptr);
        ASSERT_NE(asset->Info(), nullptr);
        ASSERT_TRUE(asset->Info()->IsLayerEnabled("Clip")) << shape.art;
        const UUBox drawnBox = BoxMapping(box, target).MapBox(asset->OwnLocation());
        const UUBox photo(drawnBox.fLeft + 6, drawnBox.fTop + 6, drawnBox.fRight - 6, drawnBox.fBottom - 6);
        screen->FillBox(photo, MMColor::MMColorFromRGB(128, 128, 128));
        asset->Info()->SetLayerEnabled("Clip", false);
        asset->Draw(*screen, drawnBox, 0);
    }
    Check(*screen, "photo-shapes");
}

} // namespace
