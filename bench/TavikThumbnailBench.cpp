// Edition Tavik's photo thumbnail cache: a folder of photographs (3000 x 2000
// JPEGs, generated at set-up) cached into a new cache file, thumbnails made
// at once (`FillCache`), beside decoding the same JPEGs at full size with
// the platform's codec (`DecodeFull`), and at the reduced scale the cache
// decodes them at (`DecodeReduced`, the codec's share of a fill). The
// console output ends with the ratios to DecodeFull (goal for FillCache: at
// most 0.5). Before timing, the
// filled cache must hold a thumbnail of every photograph.
//
// CI's brief run (a minimum time below 0.1 s) keeps the set-up small: 6
// photographs of 750 x 500. One thread.

#include "platform/ImageCodec.h"
#include "tavik/photos/ThumbnailCache.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Setup {
    int32_t fPhotos = 200;
    int32_t fWidth = 3000;
    int32_t fHeight = 2000;
    std::string fRoot;
    std::string fPhotoFolder;
    tavik::ThumbnailCacheSettings fSettings;
};

Setup& TheSetup() {
    static Setup sSetup;
    return sSetup;
}

// A photograph-like picture: gradients and soft-edged patches with noise of
// +-4 levels (about 3 bits a pixel at quality 85, as camera photographs),
// written once and copied under every name.
bool MakePhotos(Setup& setup) {
    char root[] = "/tmp/bench-thumbnails-XXXXXX";
    if (mkdtemp(root) == nullptr) return false;
    setup.fRoot = std::string(root) + "/";
    setup.fPhotoFolder = setup.fRoot + "photos/";
    fs::create_directories(setup.fPhotoFolder);
    plat::JpegWriter writer;
    plat::ExportHeader header;
    header.fWidth = setup.fWidth;
    header.fHeight = setup.fHeight;
    if (writer.Start(header, 85) != plat::ImageCodecResult::kOk) return false;
    std::vector<uint8_t> row(static_cast<size_t>(3 * setup.fWidth));
    uint32_t noise = 12345;
    for (int32_t y = 0; y < setup.fHeight; ++y) {
        for (int32_t x = 0; x < setup.fWidth; ++x) {
            noise = noise * 1103515245u + 12345u;
            const int32_t n = static_cast<int32_t>((noise >> 16) & 7) - 4;
            const int32_t blob = ((x / 150 + y / 100) & 1) != 0 ? 40 : 0;
            const auto level = [n](int32_t v) { return static_cast<uint8_t>(std::clamp(v + n, 0, 255)); };
            row[static_cast<size_t>(3 * x)] = level(x * 200 / setup.fWidth + blob);
            row[static_cast<size_t>(3 * x + 1)] = level(y * 200 / setup.fHeight + blob / 2);
            row[static_cast<size_t>(3 * x + 2)] = level(((x + y) * 255 / (setup.fWidth + setup.fHeight)) + 20);
        }
        if (writer.WriteRow(row.data()) != plat::ImageCodecResult::kOk) return false;
    }
    const std::string first = setup.fPhotoFolder + "photo000.jpg";
    if (writer.FinishToFile(first.c_str()) != plat::ImageCodecResult::kOk) return false;
    std::error_code error;
    std::fprintf(stderr, "bench_tavik_thumbnails: %d photographs of %d x %d, %.2f bits a pixel\n", setup.fPhotos,
                 setup.fWidth, setup.fHeight,
                 8.0 * static_cast<double>(fs::file_size(first, error)) / (double(setup.fWidth) * setup.fHeight));
    for (int32_t i = 1; i < setup.fPhotos; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "photo%03d.jpg", i);
        if (!fs::copy_file(first, setup.fPhotoFolder + name, error)) return false;
    }
    setup.fSettings.fCacheFolder = setup.fRoot + "cache/";
    setup.fSettings.fSignature = "BENCH THUMBNAILS";
    setup.fSettings.fSignatureLength = 16;
    for (int i = 0; i < 256; ++i) {
        setup.fSettings.fPalette.fEntries[i] =
            MMRGB::MMRGBFromValues(uint8_t((i >> 5) * 36), uint8_t(((i >> 2) & 7) * 36), uint8_t((i & 3) * 85));
    }
    return true;
}

// Fills a new cache with the folder's thumbnails; the number made.
int32_t Fill(const Setup& setup) {
    std::error_code error;
    fs::remove(setup.fSettings.fCacheFolder + setup.fSettings.fFileName, error);
    tavik::ThumbnailCache cache(setup.fSettings, nullptr, nullptr);
    if (cache.CacheFolder("BENCH", setup.fPhotoFolder.c_str(), 0) != setup.fPhotos) return -1;
    int32_t made = 0;
    std::vector<uint8_t> pixels(tavik::kThumbnailBytes);
    for (int32_t n = 0; n < setup.fPhotos; ++n) {
        made += cache.GetThumbnail(n, pixels.data()) == tavik::ThumbnailCache::Thumbnail::kPicture;
    }
    return made;
}

void FillCache(benchmark::State& state) {
    const Setup& setup = TheSetup();
    for (auto _ : state) benchmark::DoNotOptimize(Fill(setup));
    state.counters["photos"] = setup.fPhotos;
}

bool IgnoreHeader(void*, const plat::ImageInfo&) {
    return true;
}
bool IgnoreRow(void*, int32_t, uint8_t*) {
    return true;
}

// Every photograph through the platform's codec, at full size or at the
// reduced scale the cache asks for.
void Decode(benchmark::State& state, bool reduced) {
    const Setup& setup = TheSetup();
    plat::ImportCallbacks callbacks;
    callbacks.header = IgnoreHeader;
    callbacks.row = IgnoreRow;
    plat::ImportOptions options;
    if (reduced) options.fJpegMinLongSide = tavik::kThumbnailSide;
    for (auto _ : state) {
        for (int32_t i = 0; i < setup.fPhotos; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "photo%03d.jpg", i);
            const std::string path = setup.fPhotoFolder + name;
            if (plat::ImportJpegFile(path.c_str(), callbacks, options) != plat::ImageCodecResult::kOk) {
                state.SkipWithError("a photograph did not decode");
                return;
            }
        }
    }
    state.counters["photos"] = setup.fPhotos;
}

void DecodeFull(benchmark::State& state) {
    Decode(state, false);
}

void DecodeReduced(benchmark::State& state) {
    Decode(state, true);
}

// The console output, then the ratio of the two.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                fTimes[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto fill = fTimes.find("FillCache");
        const auto decode = fTimes.find("DecodeFull");
        if (fill != fTimes.end() && decode != fTimes.end() && decode->second > 0) {
            std::printf("\nFillCache / DecodeFull = %.3f (goal: at most 0.5)\n", fill->second / decode->second);
            const auto reduced = fTimes.find("DecodeReduced");
            if (reduced != fTimes.end()) {
                std::printf("DecodeReduced / DecodeFull = %.3f (the codec's share of a fill)\n",
                            reduced->second / decode->second);
            }
        }
    }

private:
    std::map<std::string, double> fTimes;
};

} // namespace

int main(int argc, char** argv) {
    Setup& setup = TheSetup();
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0 && std::atof(argv[i] + 21) < 0.1) {
            setup.fPhotos = 6;
            setup.fWidth = 750;
            setup.fHeight = 500;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!MakePhotos(setup) || Fill(setup) != setup.fPhotos) {
        std::fprintf(stderr, "bench_tavik_thumbnails: the set-up or the first fill failed\n");
        return 1;
    }
    benchmark::RegisterBenchmark("FillCache", FillCache)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("DecodeFull", DecodeFull)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("DecodeReduced", DecodeReduced)->Unit(benchmark::kMillisecond)->UseRealTime();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code error;
    fs::remove_all(setup.fRoot, error);
    return 0;
}
