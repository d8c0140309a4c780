// Decoding speed of the LZO1X codec (foundation/MMLZO.h) beside liblzo2's
// bounds-checked decoder, lzo1x_decompress_safe, on the same streams.
//
// The corpus is made here, deterministically: an 8-bit picture with flat
// areas, gradients and dithered shading, an 8-bit picture with fine noise
// (short matches between short literal runs), a 32-bit picture with an alpha
// edge, English-like text from a fixed word list, long runs of zero bytes,
// and incompressible bytes. Each piece is packed three times: by liblzo2's fast
// compressor (lzo1x_1_compress), by its optimising one (lzo1x_999_compress)
// and by ours; the streams differ in shape (the optimising packers code many
// short matches from near by and long literal runs), and the decoder meets
// all of them. Before anything is timed both decoders must give back the
// original bytes of every stream; the program stops with a message and a
// non-zero status when either does not. After the console output comes a
// table of every stream with both decoders' speeds and their ratio.
//
// One thread; the corpus is built before the benchmarks are registered.

#include "foundation/MMLZO.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The packing level of the tools that write packed entries: the smallest.
constexpr int32_t kPackLevel = kMMLZOMaxLevel;

// A fixed-seed generator, so the corpus is the same on every machine.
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

// An 8-bit indexed picture: a sky gradient in bands, flat shapes drawn over
// it, and a shaded area whose indices carry dither noise.
Bytes Picture8(int32_t width, int32_t height) {
    Bytes pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    Sequence random(8);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int32_t x = 0; x < width; ++x) {
            row[x] = static_cast<uint8_t>(16 + y * 32 / height); // sky bands
        }
        // A shaded ground in the lower half: a diagonal gradient with noise.
        if (y >= height / 2) {
            for (int32_t x = 0; x < width; ++x) {
                const int32_t shade = ((x + y) * 40) / (width + height);
                row[x] = static_cast<uint8_t>(64 + shade + static_cast<int32_t>(random.Below(3)));
            }
        }
    }
    // Flat rectangles and discs (runs of one index), a fixed set of shapes.
    Sequence shapes(88);
    for (int32_t i = 0; i < 60; ++i) {
        const int32_t cx = static_cast<int32_t>(shapes.Below(static_cast<uint32_t>(width)));
        const int32_t cy = static_cast<int32_t>(shapes.Below(static_cast<uint32_t>(height)));
        const int32_t r = 8 + static_cast<int32_t>(shapes.Below(60));
        const uint8_t index = static_cast<uint8_t>(128 + shapes.Below(120));
        const bool disc = (i & 1) != 0;
        for (int32_t y = cy - r; y < cy + r; ++y) {
            if (y < 0 || y >= height) continue;
            for (int32_t x = cx - r; x < cx + r; ++x) {
                if (x < 0 || x >= width) continue;
                if (disc && (x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r) continue;
                pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = index;
            }
        }
    }
    return pixels;
}

// An 8-bit picture with fine noise, as a scanned or photographed texture
// reduced to a palette: a gentle gradient whose every index carries 3 bits of
// noise. Matches are short (2 to 4 bytes) and lie between short literal
// runs, so the optimising packer saves only about a quarter (320 x 200:
// 64,000 bytes to some 49,300) and the decoder meets a short instruction
// every few bytes.
Bytes NoisyPicture8(int32_t width, int32_t height) {
    Bytes pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    Sequence random(5);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t base = 32 + x * 48 / width + y * 24 / height;
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<uint8_t>(base + static_cast<int32_t>(random.Next() >> 21)); // the top 3 bits
        }
    }
    return pixels;
}

// A 32-bit picture (blue, green, red, transparency): a smooth colour ramp
// inside an oval, clear outside it, with a soft edge.
Bytes Picture32(int32_t width, int32_t height) {
    Bytes pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const int64_t a = width / 2;
    const int64_t b = height / 2;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(width) + x) * 4;
            const int64_t dx = x - a;
            const int64_t dy = y - b;
            // 0 at the centre, 1024 on the oval.
            const int64_t d = (dx * dx * 1024) / (a * a) + (dy * dy * 1024) / (b * b);
            p[0] = static_cast<uint8_t>(x * 255 / width);
            p[1] = static_cast<uint8_t>(y * 255 / height);
            p[2] = static_cast<uint8_t>(((x + y) / 4) & 255);
            p[3] = d < 900 ? 0 : d > 1024 ? 255 : static_cast<uint8_t>((d - 900) * 255 / 124);
            if (p[3] == 255) p[0] = p[1] = p[2] = 0;
        }
    }
    return pixels;
}

// English-like prose: sentences of 4 to 17 words drawn from a fixed word
// list, capitalised, with commas, full stops and paragraph breaks.
Bytes Text(size_t size) {
    static const char* const kWords[] = {
        "the",    "of",     "and",    "a",      "to",     "in",      "is",     "you",    "that",   "it",
        "he",     "was",    "for",    "on",     "are",    "as",      "with",   "his",    "they",   "at",
        "be",     "this",   "have",   "from",   "or",     "one",     "had",    "by",     "word",   "but",
        "not",    "what",   "all",    "were",   "we",     "when",    "your",   "can",    "said",   "there",
        "use",    "an",     "each",   "which",  "she",    "do",      "how",    "their",  "if",     "will",
        "paper",  "card",   "fold",   "print",  "border", "picture", "colour", "page",   "corner", "edge",
        "glue",   "ribbon", "banner", "letter", "friend", "birthday", "garden", "winter", "summer", "morning",
        "bright", "small",  "little", "quiet",  "happy",  "simple",  "careful", "gentle", "green",  "yellow",
        "make",   "cut",    "draw",   "write",  "send",   "choose",  "place",  "turn",   "open",   "close",
    };
    constexpr uint32_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);
    Sequence random(20010101);
    std::string text;
    text.reserve(size + 64);
    while (text.size() < size) {
        const uint32_t sentences = 2 + random.Below(6);
        for (uint32_t s = 0; s < sentences; ++s) {
            const uint32_t words = 4 + random.Below(14);
            for (uint32_t w = 0; w < words; ++w) {
                std::string word = kWords[random.Below(kWordCount)];
                if (w == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
                text += word;
                if (w + 1 < words) text += random.Below(9) == 0 ? ", " : " ";
            }
            text += s + 1 < sentences ? ". " : ".\n\n";
        }
    }
    text.resize(size);
    return Bytes(text.begin(), text.end());
}

// Long runs of zero bytes (1,000 to 60,000) between bursts of 1 to 16
// random bytes, as in cleared image areas and padded blocks.
Bytes ZeroRuns(size_t size) {
    Bytes bytes(size, 0);
    Sequence random(4040);
    size_t at = 0;
    while (at < size) {
        at += 1000 + random.Below(59001);
        const size_t burst = 1 + random.Below(16);
        for (size_t i = 0; i < burst && at < size; ++i, ++at) {
            bytes[at] = static_cast<uint8_t>(1 + random.Below(255));
        }
    }
    return bytes;
}

// Bytes without any structure: no packer finds matches, so the streams are
// almost all literal runs.
Bytes Incompressible(size_t size) {
    Bytes bytes(size);
    Sequence random(77777);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random.Next() >> 8);
    }
    return bytes;
}

// The packers whose streams the decoders are timed on.
enum class Packer {
    kLiblzo2Fast,    // lzo1x_1_compress
    kLiblzo2Optimal, // lzo1x_999_compress
    kOurs,           // MMLZOCompress at the tools' level
};

const char* PackerName(Packer packer) {
    switch (packer) {
    case Packer::kLiblzo2Fast:
        return "lzo1x_1";
    case Packer::kLiblzo2Optimal:
        return "lzo1x_999";
    case Packer::kOurs:
        return "ours";
    }
    return "?";
}

struct Corpus {
    const char* fName;
    Bytes fOriginal;
};

// One stream: a corpus packed by one packer.
struct Stream {
    const Corpus* fCorpus;
    Packer fPacker;
    Bytes fPacked;
    std::string fName; // <corpus>/<packer>
};

bool PackOurs(const Corpus& corpus, Bytes& packed) {
    size_t needed = 0;
    if (MMLZOCompress(corpus.fOriginal.data(), corpus.fOriginal.size(), nullptr, 0, &needed, nullptr, kPackLevel) !=
        kMMLZOOutputTooSmall) {
        std::fprintf(stderr, "bench_lzo: %s: our compressor refused the size query\n", corpus.fName);
        return false;
    }
    packed.resize(needed);
    size_t packedSize = 0;
    if (MMLZOCompress(corpus.fOriginal.data(), corpus.fOriginal.size(), packed.data(), packed.size(), &packedSize,
                      nullptr, kPackLevel) != kMMLZOCompressed ||
        packedSize != needed) {
        std::fprintf(stderr, "bench_lzo: %s: our compressor failed\n", corpus.fName);
        return false;
    }
    return true;
}

bool PackLiblzo2(const Corpus& corpus, Packer packer, Bytes& packed) {
    // The bound liblzo2 documents for incompressible data.
    const size_t size = corpus.fOriginal.size();
    packed.resize(size + size / 16 + 64 + 3);
    std::vector<unsigned char> work(packer == Packer::kLiblzo2Optimal ? LZO1X_999_MEM_COMPRESS
                                                                      : LZO1X_1_MEM_COMPRESS);
    lzo_uint packedSize = packed.size();
    const int status =
        packer == Packer::kLiblzo2Optimal
            ? lzo1x_999_compress(corpus.fOriginal.data(), size, packed.data(), &packedSize, work.data())
            : lzo1x_1_compress(corpus.fOriginal.data(), size, packed.data(), &packedSize, work.data());
    if (status != LZO_E_OK) {
        std::fprintf(stderr, "bench_lzo: %s: %s failed (status %d)\n", corpus.fName, PackerName(packer), status);
        return false;
    }
    packed.resize(packedSize);
    return true;
}

bool Pack(Stream& stream) {
    return stream.fPacker == Packer::kOurs ? PackOurs(*stream.fCorpus, stream.fPacked)
                                           : PackLiblzo2(*stream.fCorpus, stream.fPacker, stream.fPacked);
}

// Both decoders must give back exactly the original bytes and take the whole
// stream.
bool Verify(const Stream& stream) {
    const Bytes& original = stream.fCorpus->fOriginal;
    Bytes ours(original.size());
    const MMLZODecodeResult result = MMLZODecompress(stream.fPacked.data(), stream.fPacked.size(), ours.data(), ours.size());
    if (result.fError != kMMLZOOk || result.fInputUsed != stream.fPacked.size() ||
        result.fOutputLength != original.size() || ours != original) {
        std::fprintf(stderr, "bench_lzo: %s: our decoder does not give back the original (error %d, %zu of %zu bytes)\n",
                     stream.fName.c_str(), static_cast<int>(result.fError), result.fOutputLength, original.size());
        return false;
    }
    Bytes theirs(original.size());
    lzo_uint theirLength = theirs.size();
    const int status =
        lzo1x_decompress_safe(stream.fPacked.data(), stream.fPacked.size(), theirs.data(), &theirLength, nullptr);
    if (status != LZO_E_OK || theirLength != original.size() || theirs != original) {
        std::fprintf(stderr, "bench_lzo: %s: liblzo2 does not give back the original (status %d, %lu of %zu bytes)\n",
                     stream.fName.c_str(), status, static_cast<unsigned long>(theirLength), original.size());
        return false;
    }
    return true;
}

void DecodeOurs(benchmark::State& state, const Stream* stream) {
    Bytes output(stream->fCorpus->fOriginal.size());
    for (auto _ : state) {
        const MMLZODecodeResult result =
            MMLZODecompress(stream->fPacked.data(), stream->fPacked.size(), output.data(), output.size());
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(output.size()));
}

void DecodeLiblzo2Safe(benchmark::State& state, const Stream* stream) {
    Bytes output(stream->fCorpus->fOriginal.size());
    for (auto _ : state) {
        lzo_uint length = output.size();
        const int status =
            lzo1x_decompress_safe(stream->fPacked.data(), stream->fPacked.size(), output.data(), &length, nullptr);
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(output.size()));
}

constexpr const char* kOursName = "ours";
constexpr const char* kTheirsName = "liblzo2_safe";

// The console output, followed by a table of every stream with both
// decoders' speeds (mean and median of the repetitions) and their ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(const std::vector<Stream>& streams) : fStreams(streams) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        ConsoleReporter::ReportRuns(reports);
        for (const Run& run : reports) {
            const auto speed = run.counters.find("bytes_per_second");
            if (run.error_occurred || speed == run.counters.end()) {
                continue;
            }
            Speeds& speeds = fSpeeds[run.run_name.function_name];
            if (run.run_type == Run::RT_Iteration) {
                speeds.fRuns.push_back(speed->second.value);
            } else if (run.aggregate_name == "mean") {
                speeds.fMean = speed->second.value;
            } else if (run.aggregate_name == "median") {
                speeds.fMedian = speed->second.value;
            }
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::FILE* out = stdout;
        std::fprintf(out, "\nGB/s of output, mean (median) of the repetitions; ratio = ours / liblzo2 safe\n");
        std::fprintf(out, "%-24s %20s %15s %15s %13s\n", "stream", "bytes -> packed", "ours", "liblzo2 safe",
                     "ratio");
        for (const Stream& stream : fStreams) {
            const Speeds* ours = Find(stream, kOursName);
            const Speeds* theirs = Find(stream, kTheirsName);
            if (!ours || !theirs) {
                continue;
            }
            const double oursMean = ours->Mean();
            const double theirsMean = theirs->Mean();
            const double oursMedian = ours->Median();
            const double theirsMedian = theirs->Median();
            std::fprintf(out, "%-24s %9zu -> %7zu %6.2f (%5.2f) %6.2f (%5.2f) %5.2f (%5.2f)\n", stream.fName.c_str(),
                         stream.fCorpus->fOriginal.size(), stream.fPacked.size(), oursMean / 1e9, oursMedian / 1e9,
                         theirsMean / 1e9, theirsMedian / 1e9, oursMean / theirsMean, oursMedian / theirsMedian);
        }
        std::fflush(out);
    }

private:
    // One benchmark's speeds: every repetition when they are reported, and
    // the aggregates (with --benchmark_report_aggregates_only only these).
    struct Speeds {
        std::vector<double> fRuns;
        double fMean = 0;
        double fMedian = 0;

        double Mean() const {
            if (fMean > 0 || fRuns.empty()) {
                return fMean;
            }
            double sum = 0;
            for (double value : fRuns) {
                sum += value;
            }
            return sum / static_cast<double>(fRuns.size());
        }
        double Median() const {
            if (fMedian > 0 || fRuns.empty()) {
                return fMedian;
            }
            std::vector<double> sorted = fRuns;
            std::sort(sorted.begin(), sorted.end());
            const size_t half = sorted.size() / 2;
            return sorted.size() % 2 != 0 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
        }
    };

    const Speeds* Find(const Stream& stream, const char* decoder) const {
        const auto found = fSpeeds.find("LZODecode/" + stream.fName + "/" + decoder);
        return found == fSpeeds.end() || found->second.Mean() <= 0 ? nullptr : &found->second;
    }

    const std::vector<Stream>& fStreams;
    std::map<std::string, Speeds> fSpeeds;
};

} // namespace

int main(int argc, char** argv) {
    // The ratio table goes with the console output only; another format
    // asked for is written as it stands.
    bool console = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 && std::strcmp(argv[i] + 19, "console") != 0) {
            console = false;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (lzo_init() != LZO_E_OK) {
        std::fprintf(stderr, "bench_lzo: lzo_init failed\n");
        return 1;
    }

    const std::vector<Corpus> corpora = {
        {"picture8", Picture8(800, 600)},     {"noisy8", NoisyPicture8(320, 200)},
        {"picture32", Picture32(400, 300)},   {"text", Text(512 * 1024)},
        {"zeros", ZeroRuns(1024 * 1024)},     {"random", Incompressible(256 * 1024)},
    };
    std::vector<Stream> streams;
    for (const Corpus& corpus : corpora) {
        for (Packer packer : {Packer::kLiblzo2Fast, Packer::kLiblzo2Optimal, Packer::kOurs}) {
            streams.push_back({&corpus, packer, {}, std::string(corpus.fName) + "/" + PackerName(packer)});
        }
    }
    for (Stream& stream : streams) {
        if (!Pack(stream) || !Verify(stream)) return 1;
        std::fprintf(stderr, "bench_lzo: %-20s %8zu bytes packed to %8zu (%.1f%%)\n", stream.fName.c_str(),
                     stream.fCorpus->fOriginal.size(), stream.fPacked.size(),
                     100.0 * static_cast<double>(stream.fPacked.size()) /
                         static_cast<double>(stream.fCorpus->fOriginal.size()));
    }

    for (const Stream& stream : streams) {
        const std::string name = "LZODecode/" + stream.fName + "/";
        benchmark::RegisterBenchmark((name + kOursName).c_str(), DecodeOurs, &stream);
        benchmark::RegisterBenchmark((name + kTheirsName).c_str(), DecodeLiblzo2Safe, &stream);
    }
    if (console) {
        RatioReporter reporter(streams);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}
