// Speed of full-stage blits (engine/MMBlit.h): an 800 x 600 image of each
// depth drawn whole onto an 800 x 600 bitmap, in each transfer mode the
// kernel table has for it, beside a plain memcpy of the same number of
// destination bytes between bitmaps of the same layout (as one block, and
// row by row).
//
// Each timed blit is what a caller does: fill a request, set it up, run it.
// The sources are made deterministically, with the coherent areas of real
// pictures: opaque, clear and partly transparent tiles, and 8-bit images with
// runs of the transparent index. Before anything is timed every case must set
// up (and the plain copies must give back their source byte for byte); the
// program stops with a message and a non-zero status otherwise.
//
// One thread. The fast keyed routines are switched on only around the cases
// that measure them.

#include "engine/MMBitmap.h"
#include "engine/MMBlit.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr int32_t kStageWidth = 800;
constexpr int32_t kStageHeight = 600;
constexpr int32_t kTile = 16;

const UUBox kStage(0, 0, kStageWidth, kStageHeight);

// A fixed-seed generator, so the images are the same on every machine.
class Sequence {
public:
    explicit Sequence(uint32_t seed) : fState(seed) {}
    uint32_t Next() {
        fState = fState * 1664525u + 1013904223u;
        return fState >> 8;
    }
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint32_t fState;
};

// The images, indexed by depth code (kMMDepth8, kMMDepth32, kMMDepth24).
struct Images {
    UUOwned<MMBitmapWithPixels> fSource[3];
    UUOwned<MMBitmapWithPixels> fDestination[3];
    MMPalette256 fPalette;
};

Images& TheImages() {
    static Images sImages;
    return sImages;
}

size_t BlockBytes(const MMBitmap& bitmap) {
    return static_cast<size_t>(bitmap.fRowStride) * static_cast<size_t>(kStageHeight);
}

// What a 16 x 16 tile holds: about half opaque, a third clear, the rest partly
// transparent (a soft edge).
enum class TileKind { kOpaque, kClear, kPartial };

TileKind KindOf(uint32_t pick) {
    return pick < 8 ? TileKind::kOpaque : pick < 13 ? TileKind::kClear : TileKind::kPartial;
}

void MakeSources(Images& images) {
    Sequence tiles(1201);
    Sequence noise(77);
    MMBitmap& s8 = *images.fSource[kMMDepth8];
    MMBitmap& s32 = *images.fSource[kMMDepth32];
    MMBitmap& s24 = *images.fSource[kMMDepth24];
    for (int32_t ty = 0; ty < kStageHeight; ty += kTile) {
        for (int32_t tx = 0; tx < kStageWidth; tx += kTile) {
            const TileKind kind = KindOf(tiles.Below(16));
            const uint8_t base = static_cast<uint8_t>(1 + tiles.Below(200));
            for (int32_t y = ty; y < ty + kTile && y < kStageHeight; ++y) {
                for (int32_t x = tx; x < tx + kTile && x < kStageWidth; ++x) {
                    const uint8_t blue = static_cast<uint8_t>(x * 255 / kStageWidth);
                    const uint8_t green = static_cast<uint8_t>(y * 255 / kStageHeight);
                    const uint8_t red = static_cast<uint8_t>(base + (noise.Next() & 7));
                    const uint8_t t = kind == TileKind::kOpaque  ? kMMOpaque
                                      : kind == TileKind::kClear ? kMMClear
                                                                 : static_cast<uint8_t>(1 + (x + y) % 254);
                    uint8_t* p32 = s32.PixelAddress(x, y);
                    p32[0] = blue;
                    p32[1] = green;
                    p32[2] = red;
                    p32[3] = t;
                    uint8_t* p24 = s24.PixelAddress(x, y);
                    p24[0] = blue;
                    p24[1] = green;
                    p24[2] = red;
                    // Index 0 is the key; partial tiles use the palette's
                    // partly transparent entries (224 and up).
                    *s8.PixelAddress(x, y) = kind == TileKind::kClear    ? 0
                                             : kind == TileKind::kOpaque ? static_cast<uint8_t>(base + (x & 15))
                                                                         : static_cast<uint8_t>(224 + (x & 31));
                }
            }
        }
    }
    for (int i = 0; i < 256; ++i) {
        MMRGB& entry = images.fPalette.fEntries[i];
        entry = MMRGB::MMRGBFromValues(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                       static_cast<uint8_t>(i * 7));
        entry.fSpare = i == 0 ? kMMClear : i >= 224 ? static_cast<uint8_t>((i - 223) * 7) : kMMOpaque;
    }
}

struct BlitCase {
    const char* fName;
    int32_t fSourceDepth;
    int32_t fMode;
    int32_t fDestinationDepth;
    bool fFast; // with the fast keyed routines installed
};

constexpr BlitCase kCases[] = {
    {"8to8/copy", kMMDepth8, kMMTransferCopy, kMMDepth8, false},
    {"8to8/keyed", kMMDepth8, kMMTransferKeyed, kMMDepth8, false},
    {"8to8/keyed_fast", kMMDepth8, kMMTransferKeyed, kMMDepth8, true},
    {"8to32/copy", kMMDepth8, kMMTransferCopy, kMMDepth32, false},
    {"8to32/keyed", kMMDepth8, kMMTransferKeyed, kMMDepth32, false},
    {"8to32/blend", kMMDepth8, kMMTransferBlend, kMMDepth32, false},
    {"24to24/copy", kMMDepth24, kMMTransferCopy, kMMDepth24, false},
    {"24to32/copy", kMMDepth24, kMMTransferCopy, kMMDepth32, false},
    {"32to32/copy", kMMDepth32, kMMTransferCopy, kMMDepth32, false},
    {"32to32/keyed", kMMDepth32, kMMTransferKeyed, kMMDepth32, false},
    {"32to32/keyed_fast", kMMDepth32, kMMTransferKeyed, kMMDepth32, true},
    {"32to32/blend", kMMDepth32, kMMTransferBlend, kMMDepth32, false},
    {"32to24/blend", kMMDepth32, kMMTransferBlend, kMMDepth24, false},
};

// One full-stage blit as a caller makes it.
bool Blit(const BlitCase& c) {
    Images& images = TheImages();
    MMBlitRequest request;
    request.fColorTable = &images.fPalette;
    if (!request.SetUpToBox(*images.fSource[c.fSourceDepth], *images.fDestination[c.fDestinationDepth], kStage)) {
        return false;
    }
    request.Run();
    return true;
}

// Sets the case's transfer mode, fast routines and a cleared destination.
void Prepare(const BlitCase& c) {
    Images& images = TheImages();
    images.fSource[c.fSourceDepth]->fTransferMode = c.fMode;
    MMEnableFastKernels(c.fFast);
    MMBitmap& destination = *images.fDestination[c.fDestinationDepth];
    std::memset(destination.fPixelBase, 0x40, BlockBytes(destination));
}

bool Verify() {
    Images& images = TheImages();
    for (const BlitCase& c : kCases) {
        Prepare(c);
        const bool ready = Blit(c);
        MMEnableFastKernels(false);
        if (!ready) {
            std::fprintf(stderr, "bench_blit: %s does not set up\n", c.fName);
            return false;
        }
        const MMBitmap& source = *images.fSource[c.fSourceDepth];
        const MMBitmap& destination = *images.fDestination[c.fDestinationDepth];
        if (c.fMode == kMMTransferCopy && c.fSourceDepth == c.fDestinationDepth &&
            std::memcmp(source.fPixelBase, destination.fPixelBase, BlockBytes(source)) != 0) {
            std::fprintf(stderr, "bench_blit: %s does not copy its source\n", c.fName);
            return false;
        }
    }
    return true;
}

void RunBlit(benchmark::State& state, const BlitCase* c) {
    Prepare(*c);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Blit(*c));
        benchmark::ClobberMemory();
    }
    MMEnableFastKernels(false);
    const MMBitmap& destination = *TheImages().fDestination[c->fDestinationDepth];
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(BlockBytes(destination)));
}

// The same bytes as a full-stage blit into a bitmap of this depth writes,
// between two bitmaps of the same layout.
void RunMemcpy(benchmark::State& state, int32_t depth) {
    Images& images = TheImages();
    const MMBitmap& source = *images.fSource[depth];
    const MMBitmap& destination = *images.fDestination[depth];
    const size_t bytes = BlockBytes(destination);
    for (auto _ : state) {
        std::memcpy(destination.fPixelBase, source.fPixelBase, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// The same bytes row by row, one memcpy per row: what any blit that walks
// rows pays at least. Shows how much of a copy blit's distance from one
// block memcpy is the row walk itself.
void RunMemcpyRows(benchmark::State& state, int32_t depth) {
    Images& images = TheImages();
    const MMBitmap& source = *images.fSource[depth];
    const MMBitmap& destination = *images.fDestination[depth];
    const size_t rowBytes = static_cast<size_t>(kStageWidth) * destination.fBytesPerPixel;
    for (auto _ : state) {
        for (int32_t y = 0; y < kStageHeight; ++y) {
            std::memcpy(destination.PixelAddress(0, y), source.PixelAddress(0, y), rowBytes);
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(BlockBytes(destination)));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    Images& images = TheImages();
    for (int32_t depth : {kMMDepth8, kMMDepth32, kMMDepth24}) {
        images.fSource[depth] = MMMakeBitmap(kStage, depth, nullptr);
        images.fDestination[depth] = MMMakeBitmap(kStage, depth, nullptr);
        if (!images.fSource[depth].IsSet() || !images.fDestination[depth].IsSet()) {
            std::fprintf(stderr, "bench_blit: no memory for the stage bitmaps\n");
            return 1;
        }
    }
    MakeSources(images);
    if (!Verify()) return 1;

    for (const auto& [name, depth] : {std::pair{"8bit", kMMDepth8}, std::pair{"24bit", kMMDepth24},
                                      std::pair{"32bit", kMMDepth32}}) {
        benchmark::RegisterBenchmark((std::string("Memcpy/") + name).c_str(), RunMemcpy, depth);
        benchmark::RegisterBenchmark((std::string("MemcpyRows/") + name).c_str(), RunMemcpyRows, depth);
    }
    for (const BlitCase& c : kCases) {
        benchmark::RegisterBenchmark((std::string("Blit/") + c.fName).c_str(), RunBlit, &c);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
