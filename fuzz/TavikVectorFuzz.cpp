// The bytes as edition Tavik's vector clip art: first as one binary CGM
// metafile, then as a vector clip-art file (GRELVEC.VEC) whose every picture
// is taken the same way. A metafile, always in an exact-size block, is
// parsed and read by a plain reader (both must agree), its parsed bounds
// must hold every point the primitives get, and it is drawn into an 8-bit
// artist (fit and stretch, flipped, turned by 90 and 45 degrees) and an
// encoded artist, which must leave every pixel outside the artist's clip box
// as it was, and through a drawing context.

#include "fuzz/ContainerFuzzSupport.h"
#include "foundation/AFErrorState.h"
#include "tavik/clipart/CGMDrawer.h"
#include "tavik/clipart/EncodedArtist.h"
#include "tavik/clipart/VectorFile.h"
#include "tavik/engine/MMArtist.h"

#include "platform/DrawContext.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Checks that every primitive point lies in the parser's bounds.
class BoundsChecker : public tavik::CGMReader {
public:
    explicit BoundsChecker(const tavik::CGMExtent& bounds) : fBounds(bounds) {}

protected:
    void DrawPolygon(tavik::CGMColour, int16_t, tavik::CGMColour, tavik::CGMColour, int16_t, int16_t, int16_t,
                     const tavik::CGMPointList& points) override {
        Check(points);
    }
    void DrawPolyline(tavik::CGMColour, int16_t, tavik::CGMColour, int16_t, int16_t,
                      const tavik::CGMPointList& points) override {
        Check(points);
    }

private:
    void Check(const tavik::CGMPointList& points) const {
        for (int32_t i = 0; i < points.count; ++i) {
            const tavik::CGMPoint p = points.points[i];
            if (p.x < fBounds.x1 || p.x > fBounds.x2 || p.y < fBounds.y1 || p.y > fBounds.y2) std::abort();
        }
    }
    tavik::CGMExtent fBounds;
};

void CheckOutsideClip(const tavik::MMArtist& artist, const tavik::MMShortBox& clip, uint8_t fill) {
    const tavik::MMPixelMap& pixels = artist.PixelMap();
    for (int16_t y = 0; y < pixels.height; ++y) {
        for (int16_t x = 0; x < pixels.width; ++x) {
            if (!clip.Contains(tavik::MMShortPoint{x, y}) && *pixels.PixelAddress(x, y) != fill) std::abort();
        }
    }
}

void TakeMetafile(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> block(data, data + size); // exact size: a read past it is caught
    tavik::CGMParser parser;
    const bool parsed = parser.Parse(block.data(), block.size());
    BoundsChecker reader(parser.Bounds());
    if (reader.Read(block.data(), block.size()) != parsed || reader.Status() != parser.Status()) std::abort();
    if (!parsed) return;

    static tavik::MMColorEntry colors[tavik::kColorTableEntries] = {};
    for (int32_t i = 0; i < tavik::kColorTableEntries; ++i) {
        colors[i] = tavik::MMColorEntry{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7), static_cast<uint8_t>(i * 13), 0};
    }
    const tavik::MMShortBox clip{4, 3, 36, 27};
    auto artist = tavik::MMArtist::Create(tavik::MMShortBox{0, 0, 40, 30}, colors, false);
    if (artist != nullptr) {
        const struct {
            plat::Box box;
            bool hflip, upright, stretch;
            int16_t angle;
        } placements[] = {{{0, 0, 40, 30}, false, true, false, 0},
                          {{-10, 5, 30, 60}, true, false, true, 90},
                          {{-70000, -70000, 70000, 70000}, false, true, false, 45}};
        for (const auto& p : placements) {
            artist->FillBox(tavik::MMShortBox{0, 0, 40, 30}, 9);
            artist->PushClip(clip);
            tavik::CGMDrawer drawer(artist.get());
            drawer.SetStretch(p.stretch);
            drawer.Draw(block.data(), block.size(), p.box, tavik::MMShortBox{-5, -5, 30, 20}, p.hflip, p.upright,
                        p.angle, false, p.angle == 90);
            artist->PopClip();
            CheckOutsideClip(*artist, clip, 9);
        }
    }
    auto encoded = tavik::EncodedArtist::Create(tavik::MMShortBox{0, 0, 40, 30}, colors, false);
    if (encoded != nullptr) {
        encoded->FillBox(tavik::MMShortBox{0, 0, 40, 30}, 0);
        encoded->PushClip(clip);
        tavik::CGMDrawer drawer(encoded.get());
        drawer.Draw(block.data(), block.size(), plat::Box{0, 0, 40, 30}, tavik::MMShortBox{0, 0, 40, 30}, false, true,
                    270, true, false);
        encoded->PopClip();
        CheckOutsideClip(*encoded, clip, 0);
    }
    std::vector<uint8_t> pixels(32 * 24, 0);
    auto context = plat::DrawContext::ForPixels(plat::PixelImage{pixels.data(), 32, 24, 32, 8}, colors);
    if (context != nullptr) {
        tavik::CGMDrawer drawer(context.get());
        drawer.Draw(block.data(), block.size(), plat::Box{2, 2, 30, 22}, tavik::MMShortBox{0, 0, 32, 24}, true, true,
                    180, false, true);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static containerfuzz::WorkFolder folder("tavik-vector-fuzz");
    AFErrorState::Clear();
    TakeMetafile(data, size);

    folder.WriteInput("grelvec.vec", data, size);
    tavik::VectorFile file(folder.fDirectory, "grelvec.vec");
    if (file.IsOpen()) {
        const int32_t count = std::min<int32_t>(file.Count(), 16);
        for (int32_t index = -1; index <= count; ++index) {
            size_t length = 0;
            const uint8_t* picture = file.Picture(index, length);
            if (picture != nullptr) TakeMetafile(picture, length);
        }
    }
    AFErrorState::Clear();
    return 0;
}
