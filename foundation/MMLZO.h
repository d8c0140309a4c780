#pragma once
// The LZO1X codec of packed picture entries, and an older flag-byte LZSS
// decoder kept with it.
//
// MMLZODecompress is what the picture loader uses to unpack an entry.
// MMLZOCompress is the matching optimising compressor (the system itself never
// packs; the tools that write packed entries use it). Both are plain functions
// over caller-owned buffers: the decoder allocates nothing, the compressor
// takes its dictionary and coder state from the allocator it is given and
// gives them back before it returns. Any thread may call them on buffers it
// owns.
//
// The stream, as the decoder reads it (counts in bytes; an offset counts back
// from the current output position, 1 being the byte just written):
//
//   start   first byte t > 17: t - 17 literals follow; fewer than 4 -> state B
//           with the next byte, else state C. t <= 17: state A.
//   A       t = next. t >= 16: state B with t. Else a literal run of t + 3
//           bytes (t = 0: 18 + 255 per further zero byte + the first non-zero
//           byte), then state C.
//   C       t = next. t >= 16: state B with t. Else a match of 3 bytes at
//           offset 2049 + (t >> 2) + (next << 2).
//   B       t >= 64: length (t >> 5) + 1, offset 1 + ((t >> 2) & 7) +
//           (next << 3).
//           t 32..63: length (t & 31) + 2 (0: 33 + 255 per zero byte + the
//           first non-zero byte), then d0, d1: offset 1 + (d0 >> 2) + (d1 << 6).
//           t 16..31: length (t & 7) + 2 (0: 9 + zeros and a byte as above),
//           then d0, d1: distance ((t & 8) << 11) + (d0 >> 2) + (d1 << 6);
//           distance 0 ends the stream, else the offset is distance + 0x4000.
//           t < 16 (only after 1 to 3 trailing literals): 2 bytes at offset
//           1 + (t >> 2) + (next << 2).
//   after a match: the low two bits of the byte two places before the input
//           position (the instruction's first byte, or d0) count 0 to 3
//           trailing literals; 0 -> state A, else copy them, state B with the
//           next byte.
//
// A stream written by MMLZOCompress ends with 17, 0, 0.

#include <cstddef>
#include <cstdint>

class ALAllocator;

// ----------------------------------------------------------------------------
// Decoder

// Why decoding stopped. Every result other than kMMLZOOk marks a damaged
// stream; the output then holds what was decoded before the fault.
enum MMLZOError : int32_t {
    kMMLZOOk = 0,
    kMMLZOInputOverrun = 1,       // the input ends before the end marker
    kMMLZOOutputOverrun = 2,      // the stream would write past the output size
    kMMLZOLookBehindOverrun = 3,  // a match reaches before the output start
    kMMLZOInputNotConsumed = 4,   // bytes follow the end marker
};

struct MMLZODecodeResult {
    MMLZOError fError = kMMLZOOk;
    size_t fInputUsed = 0;    // input position after the stream, or where it stopped
    size_t fOutputLength = 0; // bytes written to the output
};

// Decodes the stream in input[0, inputSize) into output[0, outputSize) until
// the end marker. Never reads outside the input nor writes outside the output:
// a stream that would write more is truncated at the output size (the output
// then holds exactly its first outputSize bytes) and reported as
// kMMLZOOutputOverrun. A match reaching before the output start is refused
// before anything of it is copied. Output bytes past fOutputLength are
// scratch space: where the output has room behind a copy, the decoder copies
// in whole 8- or 16-byte moves that may run past it, so a stream that ends or
// fails before the output is full may leave bytes changed there.
MMLZODecodeResult MMLZODecompress(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputSize);

// ----------------------------------------------------------------------------
// Compressor

enum MMLZOCompressResult : int32_t {
    kMMLZOCompressed = 0,    // resultSize holds the packed size
    kMMLZOOutputTooSmall = 1, // resultSize holds the size the packed data needs
    kMMLZOCompressFailed = 2, // no memory, a level outside 1 to 9 or a null buffer; resultSize 0
};

inline constexpr int32_t kMMLZOMinLevel = 1;
inline constexpr int32_t kMMLZOMaxLevel = 9;

// Packs input[0, inputSize) into output[0, outputCapacity) at the given level
// (1 fastest to 9 smallest), then optimises the packed data in place
// (MMLZOOptimize). The dictionary and the coder state come from `allocator`
// (null: the standard heap). Nothing is written beyond outputCapacity; output
// may be null when outputCapacity is 0, which asks for the packed size alone.
MMLZOCompressResult MMLZOCompress(const uint8_t* input, size_t inputSize, uint8_t* output, size_t outputCapacity,
                                  size_t* resultSize, ALAllocator* allocator, int32_t level);

// The optimising pass that MMLZOCompress runs on its result: walks the packed
// stream and, where a literal run of 1 to 3 bytes is followed by a match whose
// instruction is as long as the match and then by another match, rewrites the
// instructions in place so that the run and the match become one literal run
// (which decodes faster). The stream keeps its size and decodes to the same
// bytes; `original` is the data the stream decodes to. Stops at the first
// byte it cannot follow, leaving the rest as it is. Returns the number of
// matches turned into literals.
size_t MMLZOOptimize(uint8_t* packed, size_t packedSize, const uint8_t* original, size_t originalSize);

// ----------------------------------------------------------------------------
// Flag-byte LZSS decoder

// A flag byte precedes each group of eight items; its bits, lowest first,
// mark a literal byte (1) or a two-byte reference b0, b1 (0). A reference
// copies (b0 >> 2) + 3 bytes from the ring position ((b0 & 3) << 8) | b1 of
// a 1024-byte ring whose position 0 is output index 66; ring bytes before the
// output start read as 0. Decodes input[0, inputSize) into output until
// outputSize bytes are written; true when the output was filled, false when
// the input ended first (the output then holds what was decoded).
bool MMLZSSDecode(uint8_t* output, const uint8_t* input, size_t inputSize, size_t outputSize);
