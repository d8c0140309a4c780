// Speed of full-canvas blits of edition Tavik's first-generation engine
// (tavik/engine/MMPixelSpans.h, MMRunLengthPicture.h): an 8-bit 640 x 480
// picture drawn whole onto a 640 x 480 canvas through BlitPixelRows, as
// artists draw raw pictures and copy artists, beside a memcpy of the same
// rows (one block, and row by row). Beside them: the transparent and the
// mirrored paths, and the same picture row-encoded and drawn through
// BlitRunLengthPicture.
//
// The picture is made deterministically with the coherent areas of real
// pictures: tiles of one colour, of varied colours and of the transparent
// index. Before anything is timed the plain and encoded blits must give back
// the picture byte for byte and the mirrored blit its rows reversed; the
// program stops with a message and a non-zero status otherwise.
//
// One thread (the blits share the engine's scaling state).

#include "tavik/engine/MMPixelSpans.h"
#include "tavik/engine/MMRunLengthPicture.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace tavik;

constexpr int16_t kWidth = 640;
constexpr int16_t kHeight = 480;
constexpr int32_t kTile = 16;
constexpr size_t kBytes = static_cast<size_t>(kWidth) * kHeight;

class Sequence {
public:
    explicit Sequence(uint32_t seed) : fState(seed) {}
    uint32_t Below(uint32_t n) {
        fState = fState * 1664525u + 1013904223u;
        return (fState >> 8) % n;
    }

private:
    uint32_t fState;
};

struct Canvas {
    Canvas() : source(kBytes), destination(kBytes) {
        Sequence random(2026);
        for (int32_t ty = 0; ty < kHeight; ty += kTile) {
            for (int32_t tx = 0; tx < kWidth; tx += kTile) {
                const uint32_t kind = random.Below(4);
                const uint8_t flat = static_cast<uint8_t>(1 + random.Below(255));
                for (int32_t y = ty; y < ty + kTile; ++y) {
                    for (int32_t x = tx; x < tx + kTile; ++x) {
                        uint8_t& pixel = source[static_cast<size_t>(y) * kWidth + x];
                        pixel = kind == 0 ? 0 : (kind == 1 ? static_cast<uint8_t>(1 + random.Below(255)) : flat);
                    }
                }
            }
        }
        sourceMap = MMPixelMap{kWidth, kHeight, source.data(), kWidth, 1};
        encoded.resize(EncodeRunLengthPicture(sourceMap, false, nullptr, 1 << 24));
        if (EncodeRunLengthPicture(sourceMap, false, encoded.data(), encoded.size()) != encoded.size()) {
            std::fprintf(stderr, "TavikBlitBench: the picture does not encode\n");
            std::exit(1);
        }
    }

    MMPixelBlitRequest Request(bool mirrored) {
        MMPixelBlitRequest request;
        request.width = kWidth;
        request.height = kHeight;
        request.destination = destination.data();
        request.destinationStride = kWidth;
        if (mirrored) {
            request.stepX = -kFixedOne;
            request.startX = (kWidth - 1) * kFixedOne;
        }
        return request;
    }

    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;
    MMPixelMap sourceMap;
    std::vector<uint8_t> encoded;
};

Canvas& TheCanvas() {
    static Canvas sCanvas;
    return sCanvas;
}

void Fail(const char* what) {
    std::fprintf(stderr, "TavikBlitBench: %s\n", what);
    std::exit(1);
}

void CheckBeforeTiming() {
    Canvas& c = TheCanvas();
    std::fill(c.destination.begin(), c.destination.end(), 0);
    BlitPixelRows(c.Request(false), c.sourceMap, false);
    if (c.destination != c.source) Fail("the plain blit does not give back the picture");
    std::fill(c.destination.begin(), c.destination.end(), 0);
    BlitRunLengthPicture(c.Request(false), c.encoded.data());
    if (c.destination != c.source) Fail("the encoded blit does not give back the picture");
    BlitPixelRows(c.Request(true), c.sourceMap, false);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            if (c.destination[static_cast<size_t>(y) * kWidth + x] !=
                c.source[static_cast<size_t>(y) * kWidth + (kWidth - 1 - x)]) {
                Fail("the mirrored blit does not reverse the rows");
            }
        }
    }
}

void Finish(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}

void Memcpy(benchmark::State& state) {
    Canvas& c = TheCanvas();
    for (auto _ : state) {
        std::memcpy(c.destination.data(), c.source.data(), kBytes);
        benchmark::ClobberMemory();
    }
    Finish(state);
}

void MemcpyRows(benchmark::State& state) {
    Canvas& c = TheCanvas();
    for (auto _ : state) {
        for (int32_t y = 0; y < kHeight; ++y) {
            std::memcpy(c.destination.data() + static_cast<size_t>(y) * kWidth,
                        c.source.data() + static_cast<size_t>(y) * kWidth, kWidth);
        }
        benchmark::ClobberMemory();
    }
    Finish(state);
}

void Blit(benchmark::State& state, bool mirrored, bool transparent) {
    Canvas& c = TheCanvas();
    for (auto _ : state) {
        BlitPixelRows(c.Request(mirrored), c.sourceMap, transparent);
        benchmark::ClobberMemory();
    }
    Finish(state);
}

void BlitPlain(benchmark::State& state) { Blit(state, false, false); }
void BlitTransparent(benchmark::State& state) { Blit(state, false, true); }
void BlitMirrored(benchmark::State& state) { Blit(state, true, false); }
void BlitMirroredTransparent(benchmark::State& state) { Blit(state, true, true); }

void BlitEncoded(benchmark::State& state) {
    Canvas& c = TheCanvas();
    for (auto _ : state) {
        BlitRunLengthPicture(c.Request(false), c.encoded.data());
        benchmark::ClobberMemory();
    }
    Finish(state);
}

BENCHMARK(Memcpy);
BENCHMARK(MemcpyRows);
BENCHMARK(BlitPlain);
BENCHMARK(BlitTransparent);
BENCHMARK(BlitMirrored);
BENCHMARK(BlitMirroredTransparent);
BENCHMARK(BlitEncoded);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CheckBeforeTiming();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
