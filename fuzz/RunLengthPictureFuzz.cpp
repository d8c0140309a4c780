// Fuzz target: edition Tavik's row-encoded 8-bit pictures
// (tavik/engine/MMRunLengthPicture.h) on arbitrary blocks.
//
// The input is the block itself, in a malloc block of exactly its size, so
// that the sanitizers see the first byte outside; every destination is exact
// too. The check (IsValidRunLengthPicture) must refuse whatever the decoders
// could not read inside the block. A block it accepts must keep its
// promises, and a broken one aborts:
//   - every pixel that RunLengthRowPixel finds is what a plain blit into a
//     zeroed destination writes there, and what a mirrored blit writes at
//     the mirrored place;
//   - scaled, mapped and vertically stepped blits stay inside their
//     destinations;
//   - the decoded picture, encoded again, passes the check and decodes to
//     the same pixels, and measuring gives the length writing gives.
// Large pictures are decoded over a window of at most 256 x 64 pixels at
// their top-left corner.
//
// Seeds (corpus/run-length-picture/): blocks written by the encoder (runs,
// literals, zero stretches longer than a piece, transparent flag) and by
// hand from the block layout (16-bit row offsets, 255 fills of a colour and
// of 0, rows sharing one code); damaged ones: a run or literal past the
// width, a literal cut at the block's end, a row offset past the end, an
// offset table longer than the block, a header cut short, no width.

#include "tavik/engine/MMRunLengthPicture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace tavik;

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "row-encoded picture broke its promise: %s\n", promise);
        std::abort();
    }
}

struct Exact {
    explicit Exact(size_t n) : size(n), bytes(static_cast<uint8_t*>(std::malloc(n == 0 ? 1 : n))) {
        if (bytes == nullptr) std::abort();
    }
    ~Exact() { std::free(bytes); }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;
    size_t size;
    uint8_t* bytes;
};

MMPixelBlitRequest RequestInto(Exact& destination, int16_t width, int16_t height) {
    MMPixelBlitRequest request;
    request.width = width;
    request.height = height;
    request.destination = destination.bytes;
    request.destinationStride = width;
    return request;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Exact block(size);
    if (size > 0) std::memcpy(block.bytes, data, size);
    if (!IsValidRunLengthPicture(block.bytes, size)) return 0;

    const int16_t width = std::min<int16_t>(RunLengthWidth(block.bytes), 256);
    const int16_t height = std::min<int16_t>(RunLengthHeight(block.bytes), 64);
    if (height <= 0) return 0;
    const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);

    std::vector<uint8_t> pixels(area);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) pixels[static_cast<size_t>(y) * width + x] = RunLengthRowPixel(block.bytes, x, y);
    }

    // Plain: exactly the looked-up pixels.
    Exact plain(area);
    std::memset(plain.bytes, 0, area);
    BlitRunLengthPicture(RequestInto(plain, width, height), block.bytes);
    Check(std::memcmp(plain.bytes, pixels.data(), area) == 0, "a plain blit writes the pixels the look-up finds");

    // Mirrored: the same pixels, each row reversed.
    Exact mirrored(area);
    std::memset(mirrored.bytes, 0, area);
    MMPixelBlitRequest request = RequestInto(mirrored, width, height);
    request.stepX = -kFixedOne;
    request.startX = (width - 1) * kFixedOne;
    BlitRunLengthPicture(request, block.bytes);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            Check(mirrored.bytes[static_cast<size_t>(y) * width + x] ==
                      pixels[static_cast<size_t>(y) * width + (width - 1 - x)],
                  "a mirrored blit writes the rows reversed");
        }
    }

    // Scaled, mapped and stepped walks: only their destinations are written.
    std::vector<uint8_t> map(256);
    for (int32_t i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(255 - i);
    struct Walk {
        int32_t stepX, stepY;
        bool mapped;
        bool mirror;
    };
    const Walk walks[] = {
        {kFixedOne / 2, kFixedOne / 2, false, false}, {2 * kFixedOne, 3 * kFixedOne, false, false},
        {kFixedOne, kFixedOne, true, false},          {kFixedOne, kFixedOne, true, true},
        {kFixedOne / 3, -kFixedOne, true, false},     {-kFixedOne / 2, kFixedOne / 4, false, false},
    };
    for (const Walk& walk : walks) {
        // As many destination pixels as the walk's samples stay inside the
        // window: forward from 0, or backward from the last column or row.
        const int32_t stepX = walk.mirror ? -kFixedOne : walk.stepX;
        auto count = [](int32_t size, int32_t step) {
            const int64_t n = step > 0 ? (int64_t{size} * kFixedOne - 1) / step + 1
                                       : int64_t{size - 1} * kFixedOne / -step + 1;
            return static_cast<int16_t>(std::min<int64_t>(n, 2048));
        };
        const int16_t w = count(width, stepX);
        const int16_t h = count(height, walk.stepY);
        Exact destination(static_cast<size_t>(w) * h);
        std::memset(destination.bytes, 0x5A, destination.size);
        MMPixelBlitRequest walked = RequestInto(destination, w, h);
        walked.stepX = stepX;
        walked.stepY = walk.stepY;
        walked.startX = stepX < 0 ? (width - 1) * kFixedOne : 0;
        walked.startY = walk.stepY < 0 ? (height - 1) * kFixedOne : 0;
        walked.colorMap = walk.mapped ? map.data() : nullptr;
        BlitRunLengthPicture(walked, block.bytes);
    }

    // Encoded again: the same pixels.
    const MMPixelMap decoded{width, height, pixels.data(), width, 1};
    const size_t length = EncodeRunLengthPicture(decoded, false, nullptr, 1 << 24);
    Check(length > 0, "a decoded picture encodes");
    Exact again(length);
    Check(EncodeRunLengthPicture(decoded, false, again.bytes, length) == length, "measuring gives the written length");
    Check(IsValidRunLengthPicture(again.bytes, length), "what the encoder writes passes the check");
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            Check(RunLengthRowPixel(again.bytes, x, y) == pixels[static_cast<size_t>(y) * width + x],
                  "encoded again, the picture decodes to the same pixels");
        }
    }
    return 0;
}
