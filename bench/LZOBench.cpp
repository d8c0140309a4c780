// Decoding speed of the LZO1X codec (foundation/MMLZO.h) beside liblzo2's
// bounds-checked decoder, lzo1x_decompress_safe, on the same streams.
//
// The corpus is made here, deterministically: an 8-bit picture with flat
// areas, gradients and dithered shading, a 32-bit picture with an alpha edge,
// and English-like text from a fixed word list. Each piece is packed once by
// our compressor (the format is LZO1X, so liblzo2 reads the same streams).
// Before anything is timed both decoders must give back the original bytes;
// the program stops with a message and a non-zero status when either does not.
//
// One thread; the corpus is built before the benchmarks are registered.

#include "foundation/MMLZO.h"

#include <benchmark/benchmark.h>
#include <lzo/lzo1x.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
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

struct CorpusPiece {
    const char* fName;
    Bytes fOriginal;
    Bytes fPacked;
};

std::vector<CorpusPiece>& Corpus() {
    static std::vector<CorpusPiece> sCorpus;
    return sCorpus;
}

bool Pack(CorpusPiece& piece) {
    size_t needed = 0;
    if (MMLZOCompress(piece.fOriginal.data(), piece.fOriginal.size(), nullptr, 0, &needed, nullptr, kPackLevel) !=
        kMMLZOOutputTooSmall) {
        std::fprintf(stderr, "bench_lzo: %s: the compressor refused the size query\n", piece.fName);
        return false;
    }
    piece.fPacked.resize(needed);
    size_t packedSize = 0;
    if (MMLZOCompress(piece.fOriginal.data(), piece.fOriginal.size(), piece.fPacked.data(), piece.fPacked.size(),
                      &packedSize, nullptr, kPackLevel) != kMMLZOCompressed ||
        packedSize != needed) {
        std::fprintf(stderr, "bench_lzo: %s: packing failed\n", piece.fName);
        return false;
    }
    return true;
}

// Both decoders must give back exactly the original bytes and take the whole
// stream.
bool Verify(const CorpusPiece& piece) {
    Bytes ours(piece.fOriginal.size());
    const MMLZODecodeResult result =
        MMLZODecompress(piece.fPacked.data(), piece.fPacked.size(), ours.data(), ours.size());
    if (result.fError != kMMLZOOk || result.fInputUsed != piece.fPacked.size() ||
        result.fOutputLength != piece.fOriginal.size() || ours != piece.fOriginal) {
        std::fprintf(stderr, "bench_lzo: %s: our decoder does not give back the original (error %d, %zu of %zu bytes)\n",
                     piece.fName, static_cast<int>(result.fError), result.fOutputLength, piece.fOriginal.size());
        return false;
    }
    Bytes theirs(piece.fOriginal.size());
    lzo_uint theirLength = theirs.size();
    const int status =
        lzo1x_decompress_safe(piece.fPacked.data(), piece.fPacked.size(), theirs.data(), &theirLength, nullptr);
    if (status != LZO_E_OK || theirLength != piece.fOriginal.size() || theirs != piece.fOriginal) {
        std::fprintf(stderr, "bench_lzo: %s: liblzo2 does not give back the original (status %d, %lu of %zu bytes)\n",
                     piece.fName, status, static_cast<unsigned long>(theirLength), piece.fOriginal.size());
        return false;
    }
    if (theirs != ours) {
        std::fprintf(stderr, "bench_lzo: %s: the two decoders disagree\n", piece.fName);
        return false;
    }
    return true;
}

void DecodeOurs(benchmark::State& state, const CorpusPiece* piece) {
    Bytes output(piece->fOriginal.size());
    for (auto _ : state) {
        const MMLZODecodeResult result =
            MMLZODecompress(piece->fPacked.data(), piece->fPacked.size(), output.data(), output.size());
        benchmark::DoNotOptimize(result);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(output.size()));
}

void DecodeLiblzo2Safe(benchmark::State& state, const CorpusPiece* piece) {
    Bytes output(piece->fOriginal.size());
    for (auto _ : state) {
        lzo_uint length = output.size();
        const int status =
            lzo1x_decompress_safe(piece->fPacked.data(), piece->fPacked.size(), output.data(), &length, nullptr);
        benchmark::DoNotOptimize(status);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(output.size()));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (lzo_init() != LZO_E_OK) {
        std::fprintf(stderr, "bench_lzo: lzo_init failed\n");
        return 1;
    }

    std::vector<CorpusPiece>& corpus = Corpus();
    corpus.push_back({"picture8", Picture8(800, 600), {}});
    corpus.push_back({"picture32", Picture32(400, 300), {}});
    corpus.push_back({"text", Text(512 * 1024), {}});
    for (CorpusPiece& piece : corpus) {
        if (!Pack(piece) || !Verify(piece)) return 1;
        std::fprintf(stderr, "bench_lzo: %-9s %8zu bytes packed to %8zu (%.1f%%)\n", piece.fName,
                     piece.fOriginal.size(), piece.fPacked.size(),
                     100.0 * static_cast<double>(piece.fPacked.size()) / static_cast<double>(piece.fOriginal.size()));
    }

    for (const CorpusPiece& piece : corpus) {
        benchmark::RegisterBenchmark((std::string("LZODecode/ours/") + piece.fName).c_str(), DecodeOurs, &piece);
        benchmark::RegisterBenchmark((std::string("LZODecode/liblzo2_safe/") + piece.fName).c_str(),
                                     DecodeLiblzo2Safe, &piece);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
