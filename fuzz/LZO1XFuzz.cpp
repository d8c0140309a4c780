// Fuzz target: the LZO1X decoder of packed picture entries, and the
// compressor on whatever the decoder produced.
//
// Each input is decoded as a stream into a bounded output buffer. A stream
// that decodes must keep the decoder's promises: it decodes the same again
// into a buffer of exactly its output length and into buffers a few bytes
// larger, one byte less stops with an output overrun holding the same
// prefix, and packing the output (at a level taken from the input's length)
// and decoding that gives the output back. A broken promise aborts; a read or
// write out of bounds is the sanitizers' to catch. Every buffer is an
// exact-size malloc block so that the sanitizers see the first byte outside.

#include "foundation/MMLZO.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr size_t kMaxOutput = 64 * 1024;

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "LZO1X codec broke its promise: %s\n", promise);
        std::abort();
    }
}

// A malloc block of exactly `size` bytes (a copy of `from` when given).
struct Exact {
    Exact(size_t size, const uint8_t* from = nullptr) : fSize(size), fData(static_cast<uint8_t*>(std::malloc(size))) {
        Check(fData != nullptr || size == 0, "test buffer allocated");
        if (from && size > 0) {
            std::memcpy(fData, from, size);
        }
    }
    ~Exact() { std::free(fData); }
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;
    size_t fSize;
    uint8_t* fData;
};

bool SameBytes(const uint8_t* a, const uint8_t* b, size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Exact input(size, data);
    const Exact output(kMaxOutput);
    const MMLZODecodeResult result = MMLZODecompress(input.fData, input.fSize, output.fData, output.fSize);
    Check(result.fInputUsed <= size, "input used within the input");
    Check(result.fOutputLength <= kMaxOutput, "output length within the output");
    if (result.fError != kMMLZOOk) {
        return 0;
    }
    Check(result.fInputUsed == size, "a stream that decodes uses all of its input");
    const size_t length = result.fOutputLength;

    // Exactly as much room decodes the same; one byte less stops at the end.
    {
        const Exact again(length);
        const MMLZODecodeResult exact = MMLZODecompress(input.fData, input.fSize, again.fData, again.fSize);
        Check(exact.fError == kMMLZOOk && exact.fOutputLength == length, "decodes into its exact output size");
        Check(SameBytes(again.fData, output.fData, length), "decodes the same twice");
    }
    // With a little room behind the output, where the decoder's wide copies
    // may run on past the end, it decodes the same.
    for (const size_t spare : {1, 7, 12, 31}) {
        const Exact roomy(length + spare);
        const MMLZODecodeResult again = MMLZODecompress(input.fData, input.fSize, roomy.fData, roomy.fSize);
        Check(again.fError == kMMLZOOk && again.fOutputLength == length && again.fInputUsed == size,
              "decodes with room to spare");
        Check(SameBytes(roomy.fData, output.fData, length), "decodes the same with room to spare");
    }
    if (length > 0) {
        const Exact shorter(length - 1);
        const MMLZODecodeResult cut = MMLZODecompress(input.fData, input.fSize, shorter.fData, shorter.fSize);
        Check(cut.fError == kMMLZOOutputOverrun && cut.fOutputLength == length - 1, "stops at the output size");
        Check(SameBytes(shorter.fData, output.fData, length - 1), "a stopped output is a prefix");
    }

    // Packing the output and unpacking it gives it back.
    const Exact original(length, output.fData);
    const int32_t level = kMMLZOMinLevel + static_cast<int32_t>(size % kMMLZOMaxLevel);
    size_t needed = 0;
    Check(MMLZOCompress(original.fData, original.fSize, nullptr, 0, &needed, nullptr, level) == kMMLZOOutputTooSmall,
          "the size query reports the needed size");
    const Exact packed(needed);
    size_t packedSize = 0;
    Check(MMLZOCompress(original.fData, original.fSize, packed.fData, packed.fSize, &packedSize, nullptr, level) ==
                  kMMLZOCompressed &&
              packedSize == needed,
          "packs into the size it asked for");
    const Exact unpacked(length);
    const MMLZODecodeResult back = MMLZODecompress(packed.fData, packed.fSize, unpacked.fData, unpacked.fSize);
    Check(back.fError == kMMLZOOk && back.fInputUsed == packedSize && back.fOutputLength == length,
          "a packed stream decodes");
    Check(SameBytes(unpacked.fData, original.fData, length), "a packed stream decodes to what was packed");
    return 0;
}
