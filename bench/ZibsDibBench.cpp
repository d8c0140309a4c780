// Speed of edition Zibs' picture drawing: an 800 x 600 photograph (a CDib
// of 24 bits) drawn scaled into a 640 x 480 surface of 8 bits (area
// averaging and error diffusion with the stage's colour matcher, in one
// pass) beside the same scaling into 32 bits alone and into 32 bits followed
// by the matcher over every row; and the full-stage blits that show an 8-bit
// (or 24-bit) stage on a true-colour screen, beside memcpy of the 32-bit
// frame.
//
// Goals: the direct 8-bit drawing at most 1.2 times the 32-bit scaling alone;
// the 8-to-32 and 24-to-32 blits at most 3 times memcpy.
//
// The photograph is made deterministically (smooth gradients with a fixed
// noise), so every machine draws the same pixels. One thread.

#include "engine/MMBitmap.h"
#include "engine/MMBlit.h"
#include "engine/MMSurface.h"
#include "zibs/CDib.h"
#include "zibs/ColorMatcher.h"
#include "zibs/ScaledDibRenderer.h"
#include "zibs/tests/ZibsStylePalette.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kPhotoWidth = 800;
constexpr int32_t kPhotoHeight = 600;
const zibs::Box kTarget(0, 0, 640, 480);
const UUBox kStage(0, 0, 800, 600);

zibs::CDibPtr Photograph() {
    const int32_t rowBytes = zibs::DibRowBytes(kPhotoWidth, 24);
    const size_t size = 40 + static_cast<size_t>(rowBytes) * kPhotoHeight;
    auto block = std::make_unique<uint8_t[]>(size);
    std::memset(block.get(), 0, size);
    const int32_t header[5] = {40, kPhotoWidth, kPhotoHeight, 0x00180001, 0};
    std::memcpy(block.get(), header, sizeof header);
    uint32_t noise = 12345;
    for (int32_t y = 0; y < kPhotoHeight; ++y) {
        uint8_t* row = block.get() + 40 + static_cast<size_t>(y) * rowBytes;
        for (int32_t x = 0; x < kPhotoWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const int n = static_cast<int>((noise >> 24) & 15) - 8;
            row[3 * x] = static_cast<uint8_t>(std::clamp(x * 255 / kPhotoWidth + n, 0, 255));
            row[3 * x + 1] = static_cast<uint8_t>(std::clamp(y * 255 / kPhotoHeight + n, 0, 255));
            row[3 * x + 2] = static_cast<uint8_t>(std::clamp((x + y) * 255 / 1400 + n, 0, 255));
        }
    }
    zibs::CDibPtr dib(new zibs::CDib);
    if (!dib->AttachBlock(std::move(block), size)) {
        std::fprintf(stderr, "bench_zibs: the photograph does not attach\n");
        std::exit(1);
    }
    return dib;
}

struct Fixture {
    zibs::CDibPtr fPhoto = Photograph();
    MMPalette256 fPalette = zibs::ZibsStylePalette();
    zibs::ColorMatcher fMatcher{fPalette, 0, zibs::kZibsExcludedIndices};
    UUOwned<WinMMOffscreenSurface> fEight = MMMakeOffscreenSurface(8, kTarget, fPalette);
    UUOwned<WinMMOffscreenSurface> fFull = MMMakeOffscreenSurface(32, kTarget, MMPalette256{});
    UUOwned<MMBitmapWithPixels> fStage8 = MMMakeBitmap(kStage, kMMDepth8, nullptr);
    UUOwned<MMBitmapWithPixels> fStage24 = MMMakeBitmap(kStage, kMMDepth24, nullptr);
    UUOwned<MMBitmapWithPixels> fFrame = MMMakeBitmap(kStage, kMMDepth32, nullptr);
    UUOwned<MMBitmapWithPixels> fFrameCopy = MMMakeBitmap(kStage, kMMDepth32, nullptr);

    Fixture() {
        if (!fEight.IsSet() || !fFull.IsSet() || !fStage8.IsSet() || !fStage24.IsSet() || !fFrame.IsSet() ||
            !fFrameCopy.IsSet()) {
            std::fprintf(stderr, "bench_zibs: no surfaces\n");
            std::exit(1);
        }
        zibs::SetStageColorMatcher(&fMatcher);
        for (int32_t y = 0; y < 600; ++y) {
            for (int32_t x = 0; x < 800; ++x) {
                *fStage8->PixelAddress(x, y) = static_cast<uint8_t>(10 + (x / 4 + y / 3) % 224);
                uint8_t* p = fStage24->PixelAddress(x, y);
                p[0] = static_cast<uint8_t>(x);
                p[1] = static_cast<uint8_t>(y);
                p[2] = static_cast<uint8_t>(x + y);
            }
        }
    }
};

Fixture& TheFixture() {
    static Fixture sFixture;
    return sFixture;
}

void RenderEightBit(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.fPhoto->DrawTo(*f.fEight, kTarget));
        benchmark::ClobberMemory();
    }
}

void RenderThirtyTwoBit(benchmark::State& state) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.fPhoto->DrawTo(*f.fFull, kTarget));
        benchmark::ClobberMemory();
    }
}

// The 32-bit drawing, then each row turned into indices by the ditherer.
void RenderThirtyTwoBitThenMatch(benchmark::State& state) {
    Fixture& f = TheFixture();
    MMBitmap full, eight;
    f.fFull->GetBitmap(full);
    f.fEight->GetBitmap(eight);
    std::vector<uint8_t> row(3 * 640);
    for (auto _ : state) {
        f.fPhoto->DrawTo(*f.fFull, kTarget);
        zibs::ErrorDiffusionDitherer ditherer(640, &f.fMatcher, 11, 10);
        for (int32_t y = 0; y < 480; ++y) {
            const uint8_t* p = full.PixelAddress(0, y);
            for (int32_t x = 0; x < 640; ++x) std::memcpy(&row[3 * x], p + 4 * x, 3);
            ditherer.DitherRowBGR(row.data(), eight.PixelAddress(0, y), 640);
        }
        benchmark::ClobberMemory();
    }
}

void BlitToFrame(benchmark::State& state, MMBitmapWithPixels* source) {
    Fixture& f = TheFixture();
    for (auto _ : state) {
        MMBlitRequest request;
        request.fColorTable = &f.fPalette;
        if (!request.SetUpToBox(*source, *f.fFrame, kStage)) {
            state.SkipWithError("the blit does not set up");
            return;
        }
        request.Run();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * int64_t{800 * 600 * 4});
}

void BlitEightToFrame(benchmark::State& state) {
    BlitToFrame(state, TheFixture().fStage8.Get());
}

void BlitTwentyFourToFrame(benchmark::State& state) {
    BlitToFrame(state, TheFixture().fStage24.Get());
}

void MemcpyFrame(benchmark::State& state) {
    Fixture& f = TheFixture();
    const size_t bytes = static_cast<size_t>(f.fFrame->fRowStride) * 600;
    for (auto _ : state) {
        std::memcpy(f.fFrameCopy->fPixelBase, f.fFrame->fPixelBase, bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

BENCHMARK(RenderEightBit)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderThirtyTwoBit)->Unit(benchmark::kMillisecond);
BENCHMARK(RenderThirtyTwoBitThenMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BlitEightToFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BlitTwentyFourToFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(MemcpyFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
