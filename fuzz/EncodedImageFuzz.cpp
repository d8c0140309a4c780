// Fuzz target: the run-length encoded image (validation, hit test, drawing,
// byte-order conversion and encoding) on arbitrary blocks.
//
// An input is four bytes of description, then the block:
//   byte 0   bit 0: 32 bits (else 8); bits 1-2: the transfer mode
//   byte 1-2 width - 1, little-endian, low 10 bits (1 .. 1024 pixels, so
//            that rows wider than the 640-pixel scratch row occur)
//   byte 3   height - 1, low 6 bits (1 .. 64 rows)
// The block lies in a malloc block of exactly its size, and every
// destination too, so that the sanitizers see the first byte outside.
//
// Every block, valid or not, is hit-tested and drawn in a plain, a clipped,
// a mirrored and a scaled walk, and swapped as if read from a big-endian
// file: nothing may read outside the block or write outside a destination.
// A block that IsValid accepts must keep its promises: each row's stored
// pixels are exactly the ones HitTest finds, in order; decoded, encoded again
// and decoded, it gives the same image; and BlockSize is within its bytes.
// A broken promise aborts.
//
// Seeds (corpus/encoded-image/): blocks written field by field from the
// block layout: 8-bit rows 0 7 7 0, a row that starts opaque, runs of 300
// and 510 pixels (pairs 255, 0), a fully transparent image; 32-bit blocks
// with padding before the pixels and partly transparent pixels; a 700-pixel
// 32-bit row wider than the scratch row; and damaged ones: runs that add up
// to more or less than the width, pixel offsets that fall or end beyond the
// block, run lists inside the tables, a block cut inside its tables.

#include "engine/MMBitmap.h"
#include "engine/MMBlit.h"
#include "engine/MMEncodedImage.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "encoded image broke its promise: %s\n", promise);
        std::abort();
    }
}

// Bytes in a malloc block of exactly their size.
struct Exact {
    explicit Exact(size_t n) : fSize(n), fBytes(static_cast<uint8_t*>(std::malloc(n == 0 ? 1 : n))) {
        if (fBytes == nullptr) std::abort();
    }
    ~Exact() { std::free(fBytes); }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;
    size_t fSize;
    uint8_t* fBytes;
};

MMPalette256 TestPalette() {
    MMPalette256 palette;
    for (int i = 0; i < 256; ++i)
        palette.fEntries[i] = MMRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), static_cast<uint8_t>(i * 7),
                                    static_cast<uint8_t>(i == 0 ? 255 : i % 5 == 0 ? 128 : 0)};
    return palette;
}

// Draws image through SetUpBoxToBox into an exact-size destination of the
// given depth code.
void DrawInto(const MMEncodedImage& image, int32_t depth, const UUBox& sourceBox, const UUBox& destinationBox,
              int32_t width, int32_t height, const MMPalette256* palette) {
    const int32_t bytes = MMBitsForDepth(depth) / 8;
    Exact pixels(static_cast<size_t>(width) * height * bytes);
    std::memset(pixels.fBytes, 0x5A, pixels.fSize);
    const MMBitmap destination = MMBitmap::MMBitmapOver(UUBox(0, 0, width, height), depth, pixels.fBytes, width * bytes);
    MMBlitRequest request;
    request.fColorTable = palette;
    if (request.SetUpBoxToBox(image, destination, sourceBox, destinationBox)) request.Run();
}

// The image decoded by a plain copy into a canvas of transparent pixels;
// pixels of transparency 255 are all made the canonical clear pixel.
std::vector<uint8_t> Decode(const MMEncodedImage& image) {
    const int32_t w = image.fBounds.fRight;
    const int32_t h = image.fBounds.fBottom;
    const int32_t bytes = static_cast<int32_t>(image.fBytesPerPixel);
    std::vector<uint8_t> canvas(static_cast<size_t>(w) * h * bytes, bytes == 4 ? 0xFF : 0x00);
    const MMBitmap destination =
        MMBitmap::MMBitmapOver(image.fBounds, image.fDepthCode, canvas.data(), w * bytes);
    MMEncodedImage copy = image;
    copy.fTransferMode = kMMTransferCopy;
    MMBlitRequest request;
    Check(request.SetUpToBox(copy, destination, image.fBounds), "a valid image draws onto its own size");
    request.Run();
    if (bytes == 4) {
        for (size_t at = 0; at < canvas.size(); at += 4)
            if (canvas[at + 3] == kMMClear) std::memset(&canvas[at], 0xFF, 4);
    }
    return canvas;
}

void CheckValidImage(const MMEncodedImage& image) {
    const int32_t w = image.fBounds.fRight;
    const int32_t h = image.fBounds.fBottom;
    const int64_t bytes = image.fBytesPerPixel;
    Check(image.BlockSize() > 0 && image.BlockSize() <= image.fBlockBytes, "the block ends within its bytes");
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* stored = image.RowPixels(y);
        Check(stored != nullptr, "a valid row has pixels");
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* hit = image.HitTest(x, y);
            if (hit != nullptr) {
                Check(hit == stored, "hit pixels are the row's stored pixels in order");
                stored += bytes;
            }
        }
        const uint8_t* end = y + 1 < h ? image.RowPixels(y + 1) : image.fBlock + image.BlockSize();
        Check(stored == end, "every stored pixel of a row is hit");
    }

    // Decoded, encoded again and decoded: the same image.
    std::vector<uint8_t> decoded = Decode(image);
    MMBitmap bitmap = MMBitmap::MMBitmapOver(image.fBounds, image.fDepthCode, decoded.data(),
                                             w * static_cast<int32_t>(bytes));
    bitmap.fTransferMode = image.fTransferMode;
    std::vector<uint8_t> block(0xFFFF);
    MMEncodedImage again;
    const int32_t size = again.Encode(bitmap, block.data(), 0xFFFF);
    const int32_t predicted = MMEncodedImageSize(bitmap);
    Check(predicted == 0 || predicted == size, "the size computation agrees with the encoder");
    if (size > 0) {
        Check(again.IsValid(), "an encoding is valid");
        Check(Decode(again) == decoded, "an encoding decodes to its bitmap");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > 70000) {
        return 0;
    }
    const bool thirtyTwo = (data[0] & 1) != 0;
    const int32_t mode = (data[0] >> 1) & 3;
    const int32_t width = 1 + ((data[1] | (data[2] << 8)) & 0x3FF);
    const int32_t height = 1 + (data[3] & 0x3F);
    Exact block(size - 4);
    if (block.fSize > 0) std::memcpy(block.fBytes, data + 4, block.fSize);

    MMEncodedImage image;
    image.fBitsPerPixel = thirtyTwo ? 32 : 8;
    image.fBytesPerPixel = thirtyTwo ? 4 : 1;
    image.fDepthCode = thirtyTwo ? kMMDepth32 : kMMDepth8;
    image.fTransferMode = mode;
    image.fBounds = UUBox(0, 0, width, height);
    image.fBlock = block.fBytes;
    image.fBlockBytes = static_cast<int32_t>(block.fSize);

    const bool valid = image.IsValid();
    if (valid) {
        CheckValidImage(image);
    }

    // Whatever the block holds: hit tests and every walk stay in bounds.
    for (int32_t y = -1; y <= height; y += 3)
        for (int32_t x = -1; x <= width; x += 7) (void)image.HitTest(x, y);
    (void)image.RunList(height - 1);
    (void)image.RowPixels(height - 1);
    const MMPalette256 palette = TestPalette();
    const UUBox all(0, 0, width, height);
    const UUBox mirrored(width, 0, 0, height);
    const int32_t depths[] = {kMMDepth32, kMMDepth24, kMMDepth8};
    for (const int32_t depth : depths) {
        if (depth == kMMDepth8 && (thirtyTwo || mode > kMMTransferKeyed)) continue;
        DrawInto(image, depth, all, UUBox(0, 0, width, height), width, height, &palette);
        DrawInto(image, depth, all, UUBox(-3, -2, width - 3, height - 2), width, height, &palette);
        DrawInto(image, depth, mirrored, UUBox(0, 0, width, height), width, height, &palette);
        DrawInto(image, depth, UUBox(0, height, width, 0), UUBox(1, 0, width / 2 + 2, height + 3), width / 2 + 2,
                 height + 3, &palette);
        DrawInto(image, depth, all, UUBox(0, 0, 2 * width + 1, 2 * height), 2 * width + 1, 2 * height, &palette);
    }

    // Swapping as a big-endian file's block stays within the bytes.
    Exact swapped(block.fSize);
    if (block.fSize > 0) std::memcpy(swapped.fBytes, block.fBytes, block.fSize);
    if (MMSwapEncodedImage(swapped.fBytes, height, thirtyTwo ? 4 : 1, static_cast<int32_t>(swapped.fSize))) {
        Check(swapped.fSize >= static_cast<size_t>(4 * height + 2), "swapped tables lie in the block");
    }
    return 0;
}
