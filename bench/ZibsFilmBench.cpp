// Speed of edition Zibs' film decoding (zibs/films/FilmDecoder.h): a 640 x
// 480 film of 30 frames, made in the program with the film writer
// (FilmChunkWriter) as tools/zibs-film-pack makes the disc's films, decoded
// frame after frame into its frame buffer by FilmChunkDecoder, beside a
// memcpy of the same frames into the same buffer.
//
// Films (each in 8 and 32 bits a pixel, the two depths the player shows):
//   Animated    one full frame, then delta frames: a 200 x 150 patterned
//               box moves 8 pixels a frame over a still gradient, and a
//               strip of 640 x 16 changes every frame (a caption or a
//               ticker), about a fifth of the picture changing a frame
//   FullFrames  every frame a full frame of fresh pixels: the most a frame
//               can cost
// Benchmarks: `Decode/<bits>/<film>` (the whole film, chunk by chunk, from
// the stream in memory) and `Memcpy/<bits>` (the film's frames, each copied
// whole into the buffer). The console output ends with each decode's
// processor time a frame, the share of one core a film of 15 frames a
// second takes (goal: under 20%), and the ratio to memcpy of the same
// frames measured in the same run.
//
// Before anything is timed every film is decoded once and must give back
// each of its frames exactly; the program stops with a message and a
// non-zero status otherwise. One thread; the stream is in memory, so its
// refills (a pulse task in the player) cost nothing here.

#include "foundation/UUBufferedInput.h"
#include "zibs/films/FilmDecoder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kFrames = 30;
constexpr int32_t kFrameMs = 1000 / 15;
constexpr double kFramesPerSecond = 15.0;
const UUBox kBox(0, 0, kWidth, kHeight);

[[noreturn]] void Stop(const std::string& why) {
    std::fprintf(stderr, "bench_zibs_film: %s\n", why.c_str());
    std::exit(1);
}

struct Film {
    int32_t fBits = 32;
    std::vector<std::vector<uint8_t>> fFrames; // memory order
    std::vector<uint8_t> fStream;
};

size_t FrameBytes(int32_t bits) { return static_cast<size_t>(zibs::FilmRowBytes(kWidth, bits)) * kHeight; }

// Sets pixel (x, y) of a frame to a colour made from v; 8-bit frames take
// an index of v.
void Put(std::vector<uint8_t>& frame, int32_t bits, int32_t x, int32_t y, uint32_t v) {
    const size_t row = static_cast<size_t>(zibs::FilmRowBytes(kWidth, bits)) * static_cast<size_t>(y);
    if (bits == 8) {
        frame[row + static_cast<size_t>(x)] = static_cast<uint8_t>(v % 236 + 10);
        return;
    }
    uint8_t* p = &frame[row + static_cast<size_t>(x) * 4];
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = 0;
}

uint32_t Noise(uint32_t seed) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    return seed;
}

std::vector<uint8_t> AnimatedFrame(int32_t bits, int32_t k) {
    std::vector<uint8_t> frame(FrameBytes(bits));
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            Put(frame, bits, x, y, static_cast<uint32_t>(x * 255 / kWidth) | static_cast<uint32_t>(y * 255 / kHeight) << 8 |
                                       0x40u << 16);
    const int32_t left = 20 + 8 * k, top = 100 + 3 * k;
    for (int32_t y = top; y < top + 150 && y < kHeight; ++y)
        for (int32_t x = left; x < left + 200 && x < kWidth; ++x)
            Put(frame, bits, x, y, ((x - left) / 10 + (y - top) / 10) % 2 != 0 ? 0xE03020u : 0xF0E0D0u);
    for (int32_t y = 440; y < 456; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            Put(frame, bits, x, y, Noise(static_cast<uint32_t>(k * 7919 + y * kWidth + x + 1)));
    return frame;
}

std::vector<uint8_t> FreshFrame(int32_t bits, int32_t k) {
    std::vector<uint8_t> frame(FrameBytes(bits));
    uint32_t seed = static_cast<uint32_t>(k) * 2654435761u + 1;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            seed = Noise(seed);
            Put(frame, bits, x, y, seed);
        }
    return frame;
}

Film MakeFilm(int32_t bits, bool animated) {
    Film film;
    film.fBits = bits;
    zibs::FilmChunkWriter writer(bits);
    for (int32_t k = 0; k < kFrames; ++k) {
        film.fFrames.push_back(animated ? AnimatedFrame(bits, k) : FreshFrame(bits, k));
        if (k > 0) writer.FrameTime(k * kFrameMs);
        if (k == 0 || !animated) writer.FullFrame(film.fFrames.back());
        else writer.DeltaFrame(film.fFrames[static_cast<size_t>(k - 1)], film.fFrames.back(), kBox);
    }
    writer.FrameTime(kFrames * kFrameMs);
    writer.EndOfFilm();
    film.fStream = writer.Bytes();
    return film;
}

// A decoder that counts the frames it has put together.
class FrameCounter : public zibs::FilmChunkDecoder {
public:
    int32_t fFrames = 0;

protected:
    void FullFrame(uint32_t length) override {
        FilmChunkDecoder::FullFrame(length);
        ++fFrames;
    }
    void DeltaFrame(uint32_t length) override {
        FilmChunkDecoder::DeltaFrame(length);
        ++fFrames;
    }
};

// Decodes the whole film into the frame; after each frame, check (when
// given) sees the frame's number. The number of frames decoded.
template <typename Check>
int32_t DecodeFilm(const Film& film, std::vector<uint8_t>& frame, Check check) {
    UUBufferedInputFromMemory input(film.fStream.data(), static_cast<int32_t>(film.fStream.size()), false);
    FrameCounter decoder;
    decoder.SetInput(&input);
    decoder.SetFrame(frame.data(), kBox, film.fBits);
    int32_t seen = 0;
    for (int32_t step = 0; step < 4 * kFrames; ++step) {
        const bool more = decoder.ProcessChunk();
        if (decoder.fFrames != seen) {
            seen = decoder.fFrames;
            check(seen - 1);
        }
        if (!more && !decoder.IsDamaged() && input.AtEnd()) break;
        if (decoder.IsDamaged()) Stop("a film is damaged");
    }
    return seen;
}

std::map<std::string, Film>& Films() {
    static std::map<std::string, Film> films;
    return films;
}

void Decode(benchmark::State& state, const std::string& name) {
    const Film& film = Films().at(name);
    std::vector<uint8_t> frame(FrameBytes(film.fBits));
    for (auto _ : state) {
        benchmark::DoNotOptimize(DecodeFilm(film, frame, [](int32_t) {}));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrames * static_cast<int64_t>(frame.size()));
}

void Memcpy(benchmark::State& state, const std::string& name) {
    const Film& film = Films().at(name);
    std::vector<uint8_t> frame(FrameBytes(film.fBits));
    for (auto _ : state) {
        for (const std::vector<uint8_t>& source : film.fFrames) {
            std::memcpy(frame.data(), source.data(), frame.size());
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFrames * static_cast<int64_t>(frame.size()));
}

// The console output, then each decode's processor time a frame, its share
// of one core at 15 frames a second and its ratio to memcpy of the same
// frames.
class FilmReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0) continue;
            // Plain runs, or the mean of repetitions.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
            const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            fSeconds[run.run_name.function_name] = seconds / kFrames;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nprocessor time a frame, share of one core at 15 frames a second (goal: under 20%%), "
                    "ratio to memcpy:\n");
        for (const auto& [name, perFrame] : fSeconds) {
            if (name.rfind("Decode/", 0) != 0) continue;
            const std::string bits = name.substr(7, name.find('/', 7) - 7);
            const auto peer = fSeconds.find("Memcpy/" + bits);
            std::printf("  %-24s %8.1f us  %5.2f%%", name.c_str(), perFrame * 1e6, perFrame * kFramesPerSecond * 100);
            if (peer != fSeconds.end() && peer->second > 0) std::printf("  %6.2f x memcpy", perFrame / peer->second);
            std::printf("\n");
        }
    }

private:
    std::map<std::string, double> fSeconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (const int32_t bits : {8, 32}) {
        for (const bool animated : {true, false}) {
            const std::string name = std::to_string(bits) + (animated ? "/Animated" : "/FullFrames");
            Film film = MakeFilm(bits, animated);
            // Every frame must come back as written before anything is timed.
            std::vector<uint8_t> frame(FrameBytes(bits));
            const int32_t frames = DecodeFilm(film, frame, [&](int32_t k) {
                if (k >= kFrames || frame != film.fFrames[static_cast<size_t>(k)])
                    Stop("film " + name + ": frame " + std::to_string(k) + " does not decode as written");
            });
            if (frames != kFrames) Stop("film " + name + ": " + std::to_string(frames) + " frames decoded");
            std::printf("film %s: %zu bytes of stream for %d frames\n", name.c_str(), film.fStream.size(), kFrames);
            Films().emplace(name, std::move(film));
            benchmark::RegisterBenchmark(("Decode/" + name).c_str(), Decode, name)->Unit(benchmark::kMillisecond);
        }
        benchmark::RegisterBenchmark(("Memcpy/" + std::to_string(bits)).c_str(), Memcpy,
                                     std::to_string(bits) + "/Animated")
            ->Unit(benchmark::kMillisecond);
    }
    FilmReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
