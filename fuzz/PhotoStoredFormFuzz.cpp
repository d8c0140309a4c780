// Fuzz target: a photo's stored form inside a project file
// (MMPhotoImage::Read, engine/MMPhotoImage.h).
//
// Each input is read as one stored photo from a memory block of exactly its
// size. Promises checked (a broken one aborts): a failed read leaves the photo
// empty; a photo that reads has an image of at most the cap's pixels; what it
// writes reads back into a photo that writes the same bytes again; the pixel
// operations (brightness and contrast, both flips, four quarter turns) work on
// whatever was read, and four turns and two flips each way give the pixels
// back. Inputs larger than 64 KiB are skipped (a stored picture cannot be
// larger than its stream can decompress to, so this also bounds the
// allocations), and the pixel operations run only on pictures of up to
// 1 << 20 pixels.
//
// Seeds (corpus/photo-stored/): stored photos of 8, 24 and 32 bits, one with
// a colour table and no bitmap, an empty record, and damaged ones (cut in the
// colour table and in the image block, a depth code no bitmap has, a box
// turned inside out).

#include "engine/MMPhotoImage.h"
#include "foundation/UUMemory.h"
#include "fuzz/ContainerFuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "photo stored form broke its promise: %s\n", promise);
        std::abort();
    }
}

std::vector<uint8_t> Stored(const MMPhotoImage& photo) {
    FSGrowableMemory memory(0, 0);
    Check(photo.Write(memory), "a photo that reads writes");
    return std::vector<uint8_t>(memory.Data(), memory.Data() + memory.Size());
}

// The bitmap's pixel rows as bytes (padding left out).
std::vector<uint8_t> Pixels(const MMPhotoImage& photo) {
    std::vector<uint8_t> pixels;
    const MMRotatableBitmapWithPixels* bitmap = photo.Bitmap();
    if (bitmap == nullptr) return pixels;
    const UUBox box = photo.Bounds();
    const size_t rowBytes = size_t(box.fRight - box.fLeft) * size_t(bitmap->fBitsPerPixel / 8);
    for (int32_t y = box.fTop; y < box.fBottom; ++y) {
        const auto* row = static_cast<const uint8_t*>(bitmap->PixelAddress(box.fLeft, y));
        pixels.insert(pixels.end(), row, row + rowBytes);
    }
    return pixels;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536) return 0;
    containerfuzz::Exact block(size);
    if (size > 0) std::memcpy(block.fBytes, data, size);
    UUMemory stream(block.fBytes, static_cast<int32_t>(size));
    MMPhotoImage photo;
    if (!photo.Read(stream)) {
        Check(photo.Bitmap() == nullptr && photo.ColourTable() == nullptr, "a failed read leaves the photo empty");
        return 0;
    }
    if (photo.Bitmap() == nullptr) return 0;
    const UUBox box = photo.Bounds();
    const int64_t pixels = int64_t(box.fRight - box.fLeft) * (box.fBottom - box.fTop);
    Check(pixels > 0 && pixels <= kMMMaxPhotoPixels, "a photo within the cap");

    const std::vector<uint8_t> first = Stored(photo);
    MMPhotoImage again;
    UUMemory back(const_cast<uint8_t*>(first.data()), static_cast<int32_t>(first.size()));
    Check(again.Read(back), "what a photo writes reads back");
    Check(Stored(again) == first, "writing what was read gives the same bytes");

    if (pixels > (int64_t(1) << 20)) return 0;
    const std::vector<uint8_t> before = Pixels(photo);
    for (int turn = 0; turn < 4; ++turn) photo.Rotate();
    photo.FlipHorizontal();
    photo.FlipHorizontal();
    photo.FlipVertical();
    photo.FlipVertical();
    Check(Pixels(photo) == before, "four turns and two flips each way give the pixels back");
    photo.AdjustBrightnessContrast(40, 80);
    UUOwned<MMPhotoImage> copy = photo.Copy();
    Check(copy.Get() != nullptr && Pixels(*copy) == Pixels(photo), "a copy has the same pixels");
    return 0;
}
