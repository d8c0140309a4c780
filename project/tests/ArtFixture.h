#pragma once
// Shared by the tests that draw vector art of their own: colours as the
// drawing words hold them and as pixels, a 32-bit offscreen image (the
// stage's kind of surface) read back as 0xRRGGBB pixels, and a blob file of
// hand-made drawings written into a folder and opened, so that AIBlob finds
// them by (file number, entry).

#include "engine/MMBlobFile.h"
#include "engine/MMSurface.h"
#include "foundation/UUPath.h"
#include "project/tests/AIWordStream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace arttest {

// A colour as the drawing words hold it and as a 0xRRGGBB pixel.
struct Colour {
    uint8_t r, g, b;
    int32_t Word() const { return aitest::WordStream::Colour(r, g, b); }
    uint32_t Pixel() const { return (uint32_t{r} << 16) | (uint32_t{g} << 8) | b; }
};

// An image read back as 0xRRGGBB pixels.
class Pixels {
public:
    virtual ~Pixels() = default;
    virtual uint32_t At(int32_t x, int32_t y) const = 0;
    // Pixels of the box in the colour.
    int32_t Count(const UUBox& box, uint32_t colour) const {
        int32_t n = 0;
        for (int32_t y = box.fTop; y < box.fBottom; ++y)
            for (int32_t x = box.fLeft; x < box.fRight; ++x) n += At(x, y) == colour;
        return n;
    }
    int32_t Area(const UUBox& box) const { return (box.fRight - box.fLeft) * (box.fBottom - box.fTop); }
};

// The stage's kind of surface: a 32-bit offscreen image (drawing surface),
// black at first.
class Screen : public Pixels {
public:
    explicit Screen(const UUBox& box) : fSurface(MakeOffscreenSurface(32, box, MMPalette256{})) {}
    MMSurface& Surface() { return *fSurface; }
    uint32_t At(int32_t x, int32_t y) const override {
        MMBitmap bitmap;
        fSurface->GetBitmap(bitmap);
        const uint8_t* p = bitmap.PixelAddress(x, y);
        return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    }

private:
    UUOwned<WinMMOffscreenSurface> fSurface;
};

// Writes the drawings (entry i: words[i], named names[i]) as the blob file
// `name` of the number into the folder and opens it; the caller deletes
// the loader. Call as ASSERT_NO_FATAL_FAILURE(WriteArtBlobFile(...)).
inline void WriteArtBlobFile(const std::string& folder, const char* name, int32_t fileNumber,
                             const std::vector<std::vector<int32_t>>& words, const char* const* names,
                             MMBlobLoader** loader) {
    UUDirectory directory;
    ASSERT_TRUE(directory.Set(folder.c_str()));
    const auto count = static_cast<int32_t>(words.size());
    MMBlobResourceFile file;
    ASSERT_TRUE(file.Create(directory, name, count, fileNumber));
    ASSERT_TRUE(file.SetBlobSizes(0, 0));
    for (int32_t i = 0; i < count; ++i) {
        ASSERT_TRUE(file.SetSubfileName(i, names[i]));
        ASSERT_TRUE(file.SetSubfileValue(i, 0));
        ASSERT_TRUE(file.SetEntryOffset(i, static_cast<uint32_t>(file.Stream().Tell())));
        ASSERT_TRUE(file.Stream().WriteLongs(words[i].data(), static_cast<int32_t>(words[i].size())));
    }
    ASSERT_TRUE(file.SetEndOffset());
    ASSERT_TRUE(file.CloseWithChecksum(true));
    *loader = MMBlobLoader::Open(directory, name, true);
    ASSERT_NE(*loader, nullptr);
}

} // namespace arttest
