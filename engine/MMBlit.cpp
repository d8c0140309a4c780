#include "engine/MMBlit.h"

#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace {

// ----------------------------------------------------------------------------
// Row kernels
//
// One template, RowKernel<Source, Destination, Operator, Walk>, makes every
// kernel. The source reader fetches a pixel as blue, green, red and
// transparency; the operator combines it into the destination pixel; the walk
// says which source pixel each destination pixel takes. Each choice is a
// template argument, so a kernel's inner loop holds no dispatch on format or
// mode; the only per-pixel branches are the operators' tests of the pixel's
// own transparency.

struct Color {
    uint8_t fBlue;
    uint8_t fGreen;
    uint8_t fRed;
    uint8_t fTransparency;
};

// --- Source readers ---

// 32-bit pixels: blue, green, red, transparency.
struct Source32 {
    static constexpr int64_t kBytes = 4;
    // Copying keeps the pixel's own transparency byte.
    static constexpr bool kCopiesTransparency = true;
    explicit Source32(const MMBlitRequest&) {}
    static bool IsKey(const uint8_t* p) { return p[3] == kMMClear; }
    static Color Read(const uint8_t* p) { return Color{p[0], p[1], p[2], p[3]}; }
};

// 24-bit pixels: blue, green, red; always opaque.
struct Source24 {
    static constexpr int64_t kBytes = 3;
    static constexpr bool kCopiesTransparency = false;
    explicit Source24(const MMBlitRequest&) {}
    static bool IsKey(const uint8_t*) { return false; }
    static Color Read(const uint8_t* p) { return Color{p[0], p[1], p[2], kMMOpaque}; }
};

// 8-bit indices drawn as colour-table entries, optionally through the index
// map. The key is the raw index 0, tested before the map. An entry's fourth
// byte is its transparency for premultiplied and blend; copies write opaque
// pixels.
template <bool Mapped>
struct SourcePalette {
    static constexpr int64_t kBytes = 1;
    static constexpr bool kCopiesTransparency = false;
    explicit SourcePalette(const MMBlitRequest& request)
        : fEntries(request.fColorTable->fEntries), fMap(request.fIndexMap) {}
    static bool IsKey(const uint8_t* p) { return *p == 0; }
    Color Read(const uint8_t* p) const {
        const MMRGB& e = fEntries[Mapped ? fMap[*p] : *p];
        return Color{e.fBlue, e.fGreen, e.fRed, e.fSpare};
    }
    const MMRGB* fEntries;
    const uint8_t* fMap;
};

// 8-bit indices drawn as indices, optionally through the index map.
template <bool Mapped>
struct SourceIndex {
    static constexpr int64_t kBytes = 1;
    explicit SourceIndex(const MMBlitRequest& request) : fMap(request.fIndexMap) {}
    static bool IsKey(const uint8_t* p) { return *p == 0; }
    uint8_t Index(const uint8_t* p) const { return Mapped ? fMap[*p] : *p; }
    const uint8_t* fMap;
};

// --- Destination writers ---

struct Destination32 {
    static constexpr int64_t kBytes = 4;
    static void Write(uint8_t* d, const Color& c, uint8_t transparency) {
        d[0] = c.fBlue;
        d[1] = c.fGreen;
        d[2] = c.fRed;
        d[3] = transparency;
    }
    static void SetOpaque(uint8_t* d) { d[3] = kMMOpaque; }
};

struct Destination24 {
    static constexpr int64_t kBytes = 3;
    static void Write(uint8_t* d, const Color& c, uint8_t) {
        d[0] = c.fBlue;
        d[1] = c.fGreen;
        d[2] = c.fRed;
    }
    static void SetOpaque(uint8_t*) {}
};

struct Destination8 {
    static constexpr int64_t kBytes = 1;
};

// --- Operators ---

struct OperatorCopy {
    template <class Destination, class Source>
    static void Apply(const Source& source, const uint8_t* s, uint8_t* d) {
        const Color c = source.Read(s);
        Destination::Write(d, c, Source::kCopiesTransparency ? c.fTransparency : kMMOpaque);
    }
};

struct OperatorKeyed {
    template <class Destination, class Source>
    static void Apply(const Source& source, const uint8_t* s, uint8_t* d) {
        if (!Source::IsKey(s)) OperatorCopy::Apply<Destination>(source, s, d);
    }
};

// Both operators that weigh a pixel by its transparency: an opaque pixel is
// written as it is, a clear one leaves the destination, and any other
// combines each colour channel through Combine(source, destination, t).
template <class Combiner>
struct OperatorWeighed {
    template <class Destination, class Source>
    static void Apply(const Source& source, const uint8_t* s, uint8_t* d) {
        const Color c = source.Read(s);
        const uint32_t t = c.fTransparency;
        if (t == kMMOpaque) {
            Destination::Write(d, c, kMMOpaque);
        } else if (t != kMMClear) {
            d[0] = Combiner::Combine(c.fBlue, d[0], t);
            d[1] = Combiner::Combine(c.fGreen, d[1], t);
            d[2] = Combiner::Combine(c.fRed, d[2], t);
            Destination::SetOpaque(d);
        }
    }
};

// Adds the destination, weighted by the source's transparency, to the source.
// The sum saturates: a bright pixel over a bright background stays bright
// instead of wrapping round to dark.
struct OperatorPremultiplied : OperatorWeighed<OperatorPremultiplied> {
    static uint8_t Combine(uint32_t source, uint32_t destination, uint32_t t) {
        const uint32_t sum = source + destination * t / 255;
        return static_cast<uint8_t>(sum > 255 ? 255 : sum);
    }
};

// Mixes source and destination in the proportion of the transparency.
struct OperatorBlend : OperatorWeighed<OperatorBlend> {
    static uint8_t Combine(uint32_t source, uint32_t destination, uint32_t t) {
        return static_cast<uint8_t>((source * (255 - t) + destination * t) / 255);
    }
};

struct OperatorIndexCopy {
    template <class Destination, class Source>
    static void Apply(const Source& source, const uint8_t* s, uint8_t* d) {
        *d = source.Index(s);
    }
};

struct OperatorIndexKeyed {
    template <class Destination, class Source>
    static void Apply(const Source& source, const uint8_t* s, uint8_t* d) {
        if (!Source::IsKey(s)) *d = source.Index(s);
    }
};

// Copies whose rows are the same bytes in both images: a plain walk of these
// is one block copy per row.
template <class Source, class Destination, class Operator>
constexpr bool kIsBlockCopy =
    (std::is_same_v<Operator, OperatorCopy> &&
     ((std::is_same_v<Source, Source32> && std::is_same_v<Destination, Destination32>) ||
      (std::is_same_v<Source, Source24> && std::is_same_v<Destination, Destination24>))) ||
    (std::is_same_v<Operator, OperatorIndexCopy> && std::is_same_v<Source, SourceIndex<false>>);

// --- Whole-word copies into 32 bits ---
// The plain copies of 8-bit indices (through the colour table) and of 24-bit
// pixels into 32 bits write each destination pixel as one 32-bit word: the
// colour's three bytes with the transparency byte opaque. Same bytes as the
// byte-wise kernels, a few instructions a pixel fewer.

// The colour bytes of a pixel word; the transparency byte is cleared, which
// makes it opaque.
constexpr uint32_t kColorBits = std::bit_cast<uint32_t>(std::array<uint8_t, 4>{255, 255, 255, 0});
static_assert(kMMOpaque == 0, "clearing the transparency byte must make a pixel opaque");
static_assert(sizeof(MMRGB) == 4);

template <bool Mapped>
void PaletteCopyTo32(const uint8_t* s, uint8_t* d, const MMBlitRequest& request) {
    const MMRGB* entries = request.fColorTable->fEntries;
    const uint8_t* map = request.fIndexMap;
    const auto word = [entries, map](uint8_t index) {
        uint32_t w;
        std::memcpy(&w, &entries[Mapped ? map[index] : index], 4);
        return w & kColorBits;
    };
    const int64_t n = request.fWidth;
    int64_t i = 0;
    const auto put = [d](int64_t at, uint32_t w) { std::memcpy(d + 4 * at, &w, 4); };
    for (; i + 4 <= n; i += 4) {
        put(i, word(s[i]));
        put(i + 1, word(s[i + 1]));
        put(i + 2, word(s[i + 2]));
        put(i + 3, word(s[i + 3]));
    }
    for (; i < n; ++i) {
        const uint32_t w = word(s[i]);
        std::memcpy(d + 4 * i, &w, 4);
    }
}


#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MM_BLIT_WIDE_TABLE 1
// The copy without an index map sixteen pixels a step on processors with
// AVX-512: the colour table, its transparency bytes cleared, sits in sixteen
// registers; each step widens sixteen indices to words and looks them up in
// eight 32-entry permutes, keeping for each pixel the permute of its block.
__attribute__((target("avx512f"))) void PaletteCopyTo32Wide(const uint8_t* s, uint8_t* d,
                                                            const MMBlitRequest& request) {
    const MMRGB* entries = request.fColorTable->fEntries;
    const int64_t n = request.fWidth;
    const __m512i colorBits = _mm512_set1_epi32(static_cast<int>(kColorBits));
    __m512i table[16];
    for (int k = 0; k < 16; ++k) table[k] = _mm512_and_si512(_mm512_loadu_si512(entries + 16 * k), colorBits);
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m512i index = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        const __m512i block = _mm512_srli_epi32(index, 5);
        __m512i words = _mm512_permutex2var_epi32(table[0], index, table[1]);
        for (int k = 1; k < 8; ++k) {
            const __mmask16 inBlock = _mm512_cmpeq_epi32_mask(block, _mm512_set1_epi32(k));
            const __m512i looked = _mm512_permutex2var_epi32(table[2 * k], index, table[2 * k + 1]);
            words = _mm512_mask_mov_epi32(words, inBlock, looked);
        }
        _mm512_storeu_si512(d + 4 * i, words);
    }
    for (; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, &entries[s[i]], 4);
        w &= kColorBits;
        std::memcpy(d + 4 * i, &w, 4);
    }
}

bool HasWideTable() {
    static const bool sHas = __builtin_cpu_supports("avx512f");
    return sHas;
}
#endif

// Each pixel but the row's last is read as four bytes, the fourth being the
// next pixel's blue and masked off; the last is read byte by byte, so that
// nothing past the row is read.
void RGBCopyTo32(const uint8_t* s, uint8_t* d, const MMBlitRequest& request) {
    const int64_t n = request.fWidth;
    if (n <= 0) return;
    const auto word = [s](int64_t i) {
        uint32_t w;
        std::memcpy(&w, s + 3 * i, 4);
        return w & kColorBits;
    };
    int64_t i = 0;
    for (; i + 5 <= n; i += 4) {
        const uint32_t words[4] = {word(i), word(i + 1), word(i + 2), word(i + 3)};
        std::memcpy(d + 4 * i, words, sizeof words);
    }
    for (; i + 1 < n; ++i) {
        const uint32_t w = word(i);
        std::memcpy(d + 4 * i, &w, 4);
    }
    const uint8_t* last = s + 3 * i;
    uint8_t* to = d + 4 * i;
    to[0] = last[0];
    to[1] = last[1];
    to[2] = last[2];
    to[3] = kMMOpaque;
}

// --- Walks ---

enum Walk { kPlain = 0, kMirrored = 1, kScaled = 2, kWalks = 3 };

template <class Source, class Destination, class Operator, Walk W>
void RowKernel(const uint8_t* s, uint8_t* d, const MMBlitRequest& request) {
    const Source source(request);
    if constexpr (W == kPlain) {
        const int64_t n = request.fWidth;
        if constexpr (kIsBlockCopy<Source, Destination, Operator>) {
            // memmove: a blit within one image may overlap itself.
            if (n > 0) std::memmove(d, s, static_cast<size_t>(n * Destination::kBytes));
        } else {
            for (int64_t i = 0; i < n; ++i)
                Operator::template Apply<Destination>(source, s + i * Source::kBytes, d + i * Destination::kBytes);
        }
    } else {
        const MMBitmap& destination = request.fDestination;
        const int64_t n = int64_t{destination.fBounds.fRight} - destination.fBounds.fLeft;
        if constexpr (W == kMirrored) {
            for (int64_t i = 0; i < n; ++i)
                Operator::template Apply<Destination>(source, s - i * Source::kBytes, d + i * Destination::kBytes);
        } else {
            int64_t f = request.fSourceX & 0xFFFF;
            const int64_t step = request.fStepX;
            for (int64_t i = 0; i < n; ++i, f += step)
                Operator::template Apply<Destination>(source, s + (f >> 16) * Source::kBytes,
                                                      d + i * Destination::kBytes);
        }
    }
}

// --- Fast routines ---
// Of the four plain kernels that MMEnableFastKernels speeds up, the two copies
// are block copies already; these are the two keyed ones. Same results as the
// kernels they replace, for every transparency value. Sixteen bytes at a time through the compiler's vector types (SSE2 registers
// on x86-64), with a select in place of a branch per pixel.

using ByteLanes = uint8_t __attribute__((vector_size(16)));
using WordLanes = uint32_t __attribute__((vector_size(16)));
using WordMask = int32_t __attribute__((vector_size(16)));

// 8 into 8 bits keyed: each destination byte takes the source byte where that
// is not 0.
void FastKeyed8(const uint8_t* s, uint8_t* d, const MMBlitRequest& request) {
    const int64_t n = request.fWidth;
    int64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        ByteLanes source;
        ByteLanes destination;
        std::memcpy(&source, s + i, 16);
        std::memcpy(&destination, d + i, 16);
        const ByteLanes keep = reinterpret_cast<ByteLanes>(source == 0);
        destination = (destination & keep) | (source & ~keep);
        std::memcpy(d + i, &destination, 16);
    }
    for (; i < n; ++i)
        if (s[i] != 0) d[i] = s[i];
}

// 32 into 32 bits keyed: each destination pixel takes the source pixel unless
// that is clear.
void FastKeyed32(const uint8_t* s, uint8_t* d, const MMBlitRequest& request) {
    const int64_t n = request.fWidth;
    int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        WordLanes source;
        WordLanes destination;
        std::memcpy(&source, s + 4 * i, 16);
        std::memcpy(&destination, d + 4 * i, 16);
        const WordMask clear = (source >> 24) == WordLanes{kMMClear, kMMClear, kMMClear, kMMClear};
        const WordLanes keep = reinterpret_cast<WordLanes>(clear);
        destination = (destination & keep) | (source & ~keep);
        std::memcpy(d + 4 * i, &destination, 16);
    }
    for (; i < n; ++i)
        if (s[4 * i + 3] != kMMClear) std::memcpy(d + 4 * i, s + 4 * i, 4);
}

// --- The table ---

struct KernelWalks {
    MMRowKernel fWalk[kWalks];
};

// The plain walk's kernel: the whole-word copy where there is one.
template <class Source, class Destination, class Operator>
constexpr MMRowKernel PlainKernel() {
    constexpr bool copyTo32 = std::is_same_v<Operator, OperatorCopy> && std::is_same_v<Destination, Destination32>;
    if constexpr (copyTo32 && std::is_same_v<Source, SourcePalette<false>>) return &PaletteCopyTo32<false>;
    if constexpr (copyTo32 && std::is_same_v<Source, SourcePalette<true>>) return &PaletteCopyTo32<true>;
    if constexpr (copyTo32 && std::is_same_v<Source, Source24>) return &RGBCopyTo32;
    return &RowKernel<Source, Destination, Operator, kPlain>;
}

template <class Source, class Destination, class Operator>
constexpr KernelWalks Walks() {
    return KernelWalks{{PlainKernel<Source, Destination, Operator>(),
                        &RowKernel<Source, Destination, Operator, kMirrored>,
                        &RowKernel<Source, Destination, Operator, kScaled>}};
}

// The four transfer modes of one source and destination, by mode.
struct ModeRow {
    KernelWalks fMode[4];
};

template <class Source, class Destination>
constexpr ModeRow Modes() {
    return ModeRow{{Walks<Source, Destination, OperatorCopy>(), Walks<Source, Destination, OperatorKeyed>(),
                    Walks<Source, Destination, OperatorPremultiplied>(),
                    Walks<Source, Destination, OperatorBlend>()}};
}

// 8 into 8 bits, by [index map set][mode 0 or 1].
constexpr KernelWalks kIndexKernels[2][2] = {
    {Walks<SourceIndex<false>, Destination8, OperatorIndexCopy>(),
     Walks<SourceIndex<false>, Destination8, OperatorIndexKeyed>()},
    {Walks<SourceIndex<true>, Destination8, OperatorIndexCopy>(),
     Walks<SourceIndex<true>, Destination8, OperatorIndexKeyed>()},
};

// 8 into 32 and 24 bits through the colour table, by [destination 32, 24]
// [index map set].
constexpr ModeRow kPaletteKernels[2][2] = {
    {Modes<SourcePalette<false>, Destination32>(), Modes<SourcePalette<true>, Destination32>()},
    {Modes<SourcePalette<false>, Destination24>(), Modes<SourcePalette<true>, Destination24>()},
};

// 32 into 32 and 24 bits, by [destination 32, 24].
constexpr ModeRow kTrueColorKernels[2] = {Modes<Source32, Destination32>(), Modes<Source32, Destination24>()};

// 24 into 32 and 24 bits (mode 0 only), by [destination 32, 24].
constexpr KernelWalks kRGBKernels[2] = {Walks<Source24, Destination32, OperatorCopy>(),
                                        Walks<Source24, Destination24, OperatorCopy>()};

std::atomic<bool> sFastKernels{false};

// True when a description's bit and byte counts are those of its depth code,
// which the kernels and the pixel addressing both rely on.
bool FormatMatches(const MMImageDescription& image) {
    const int32_t bits = MMBitsForDepth(image.fDepthCode);
    return bits != 0 && image.fBitsPerPixel == bits && int64_t{image.fBytesPerPixel} * 8 == bits;
}

// 16.16 division toward minus infinity by a positive divisor.
int64_t FloorDivide(int64_t a, int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// Destination pixel i of n samples source position floor((start + i x step)
// / 0x10000). Narrows [first, last) (starting as [0, n)) to the pixels whose
// sample lies in [low, high). The samples move in one direction, so the
// pixels inside form one run.
void SampledRun(int64_t start, int64_t step, int64_t n, int64_t low, int64_t high, int64_t& first,
                int64_t& last) {
    const int64_t lowFixed = low * kMMFixedOne;
    const int64_t highFixed = high * kMMFixedOne;
    if (step > 0) {
        // i >= ceil((lowFixed - start) / step) and i < ceil((highFixed - start) / step)
        first = -FloorDivide(start - lowFixed, step);
        last = -FloorDivide(start - highFixed, step);
    } else if (step < 0) {
        // i > (start - highFixed) / -step and i <= (start - lowFixed) / -step
        first = FloorDivide(start - highFixed, -step) + 1;
        last = FloorDivide(start - lowFixed, -step) + 1;
    } else {
        const int64_t sample = FloorDivide(start, kMMFixedOne);
        const bool inside = low <= sample && sample < high;
        first = 0;
        last = inside ? n : 0;
    }
    if (first < 0) first = 0;
    if (last > n) last = n;
}

// One axis of a source span [sourceLow, sourceHigh) stretched onto the
// destination span [destinationLow, destinationHigh), drawn from clipLow on:
// the 16.16 source advance per destination pixel and the 16.16 source
// position of the first drawn pixel. Spans of one length copy pixel for pixel;
// others sample each destination pixel at its centre.
void StretchAxis(int32_t sourceLow, int32_t sourceHigh, int32_t destinationLow, int32_t destinationHigh,
                 int32_t clipLow, int64_t& step, int64_t& start) {
    const int64_t sourceLength = int64_t{sourceHigh} - sourceLow;
    const int64_t destinationLength = int64_t{destinationHigh} - destinationLow;
    const int64_t skipped = int64_t{clipLow} - destinationLow;
    if (sourceLength == destinationLength) {
        step = kMMFixedOne;
        start = (sourceLow + skipped) * kMMFixedOne;
    } else {
        step = sourceLength * kMMFixedOne / destinationLength;
        start = step * skipped + sourceLow * kMMFixedOne + step / 2;
    }
}

}  // namespace

// ----------------------------------------------------------------------------
// MMBlitRequest

MMBlitRequest::MMBlitRequest()
    : fWidth(0),
      fSourceX(0),
      fSourceY(0),
      fStepX(kMMFixedOne),
      fStepY(kMMFixedOne),
      fSource(nullptr),
      fColorTable(nullptr),
      fIndexMap(nullptr),
      fKernel(nullptr),
      fReady(false) {}

bool MMBlitRequest::Execute() {
    return RunIfReady();
}

bool MMBlitRequest::SetUpToBox(const MMImageDescription& source, const MMBitmap& destinationBitmap,
                               const UUBox& destinationBox) {
    fReady = false;
    fKernel = nullptr;
    const UUBox clip = destinationBox.Intersection(destinationBitmap.fBounds);
    if (!clip.IsNotEmpty()) return false;
    fSource = &source;
    fDestination = destinationBitmap.SubBitmap(clip);

    const UUBox& from = source.fBounds;
    StretchAxis(from.fTop, from.fBottom, destinationBox.fTop, destinationBox.fBottom, clip.fTop, fStepY, fSourceY);
    StretchAxis(from.fLeft, from.fRight, destinationBox.fLeft, destinationBox.fRight, clip.fLeft, fStepX, fSourceX);
    return FinishSetUp(destinationBitmap.fDepthCode);
}

bool MMBlitRequest::SetUpBoxToBox(const MMImageDescription& source, const MMBitmap& destinationBitmap,
                                  const UUBox& sourceBox, const UUBox& destinationBox) {
    fReady = false;
    fKernel = nullptr;
    const UUBox clip = destinationBox.Intersection(destinationBitmap.fBounds);
    if (!clip.IsNotEmpty()) return false;
    fSource = &source;
    fDestination = destinationBitmap.SubBitmap(clip);

    // The clip is not empty, so neither is destinationBox: both divisors are
    // positive.
    fStepY = (int64_t{sourceBox.fBottom} - sourceBox.fTop) * kMMFixedOne /
             (int64_t{destinationBox.fBottom} - destinationBox.fTop);
    fSourceY = fStepY * (int64_t{clip.fTop} - destinationBox.fTop) + sourceBox.fTop * kMMFixedOne + fStepY / 2;
    fStepX = (int64_t{sourceBox.fRight} - sourceBox.fLeft) * kMMFixedOne /
             (int64_t{destinationBox.fRight} - destinationBox.fLeft);
    fSourceX = fStepX * (int64_t{clip.fLeft} - destinationBox.fLeft) + sourceBox.fLeft * kMMFixedOne + fStepX / 2;
    return FinishSetUp(destinationBitmap.fDepthCode);
}

bool MMBlitRequest::FinishSetUp(int32_t destinationDepthCode) {
    if (!FormatMatches(fDestination) || fDestination.fDepthCode != destinationDepthCode) return false;
    if (!ClipToSourceBounds() || !ChooseKernel(destinationDepthCode)) return false;
    fReady = true;
    return true;
}

bool MMBlitRequest::ClipToSourceBounds() {
    const UUBox part = fDestination.fBounds;
    const int64_t columns = int64_t{part.fRight} - part.fLeft;
    const int64_t rows = int64_t{part.fBottom} - part.fTop;
    int64_t firstColumn = 0, lastColumn = 0, firstRow = 0, lastRow = 0;
    if (fSource != nullptr && columns > 0 && rows > 0) {
        const UUBox& from = fSource->fBounds;
        SampledRun(fSourceX, fStepX, columns, from.fLeft, from.fRight, firstColumn, lastColumn);
        SampledRun(fSourceY, fStepY, rows, from.fTop, from.fBottom, firstRow, lastRow);
    }
    if (firstColumn >= lastColumn || firstRow >= lastRow) {
        // Nothing of the source lies under the destination part: a later Run
        // draws nothing.
        fReady = false;
        fKernel = nullptr;
        return false;
    }

    if (firstColumn > 0 || lastColumn < columns || firstRow > 0 || lastRow < rows) {
        const UUBox inside(static_cast<int32_t>(part.fLeft + firstColumn), static_cast<int32_t>(part.fTop + firstRow),
                           static_cast<int32_t>(part.fLeft + lastColumn), static_cast<int32_t>(part.fTop + lastRow));
        fDestination = fDestination.SubBitmap(inside);
        fSourceX += firstColumn * fStepX;
        fSourceY += firstRow * fStepY;
    }
    fWidth = static_cast<int32_t>(lastColumn - firstColumn);
    return true;
}

bool MMBlitRequest::ChooseKernel(int32_t destinationDepthCode) {
    fKernel = nullptr;
    if (fSource == nullptr || !FormatMatches(*fSource)) return false;
    const Walk walk = fStepX == kMMFixedOne ? kPlain : fStepX == -kMMFixedOne ? kMirrored : kScaled;
    const int32_t mode = fSource->fTransferMode;
    const bool mapped = fIndexMap != nullptr;
    if (mode < kMMTransferCopy || mode > kMMTransferBlend) return false;
    // Row 0 of the destination-indexed tables is 32 bits, row 1 is 24 bits.
    const bool toTrueColor = destinationDepthCode == kMMDepth32 || destinationDepthCode == kMMDepth24;
    const int destinationRow = destinationDepthCode == kMMDepth32 ? 0 : 1;

    switch (fSource->fDepthCode) {
    case kMMDepth8:
        if (destinationDepthCode == kMMDepth8) {
            if (mode > kMMTransferKeyed) return false;
            fKernel = kIndexKernels[mapped][mode].fWalk[walk];
            if (walk == kPlain && !mapped && mode == kMMTransferKeyed && sFastKernels.load(std::memory_order_acquire))
                fKernel = &FastKeyed8;
        } else if (toTrueColor && fColorTable != nullptr) {
            fKernel = kPaletteKernels[destinationRow][mapped].fMode[mode].fWalk[walk];
#ifdef MM_BLIT_WIDE_TABLE
            if (fKernel == &PaletteCopyTo32<false> && HasWideTable()) fKernel = &PaletteCopyTo32Wide;
#endif
        }
        break;
    case kMMDepth32:
        if (!toTrueColor) return false;
        fKernel = kTrueColorKernels[destinationRow].fMode[mode].fWalk[walk];
        if (walk == kPlain && destinationDepthCode == kMMDepth32 && mode == kMMTransferKeyed &&
            sFastKernels.load(std::memory_order_acquire))
            fKernel = &FastKeyed32;
        break;
    case kMMDepth24:
        if (toTrueColor && mode == kMMTransferCopy) fKernel = kRGBKernels[destinationRow].fWalk[walk];
        break;
    default:
        break;
    }
    return fKernel != nullptr;
}

void MMBlitRequest::Run() {
    if (fSource != nullptr && fKernel != nullptr) fSource->DrawRows(*this, fKernel);
}

bool MMBlitRequest::RunIfReady() {
    if (!fReady) return false;
    Run();
    return true;
}

// ----------------------------------------------------------------------------
// Fast kernels

bool MMIsBlockCopyKernel(MMRowKernel kernel) {
    return kernel == kIndexKernels[0][0].fWalk[kPlain] || kernel == kTrueColorKernels[0].fMode[0].fWalk[kPlain] ||
           kernel == kRGBKernels[1].fWalk[kPlain];
}

void MMEnableFastKernels(bool fastCopiesOffered) {
    // The plain copies are block copies already and stay as they are; the
    // keyed ones get their word-at-a-time routines.
    sFastKernels.store(fastCopiesOffered, std::memory_order_release);
}

bool MMFastKernelsEnabled() {
    return sFastKernels.load(std::memory_order_acquire);
}
