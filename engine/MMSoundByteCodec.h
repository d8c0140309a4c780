#pragma once
// The sound-byte codec: 16-bit sound data stored at one byte per sample.
//
// Each byte is a code into one fixed table of 256 signed 16-bit values
// (MMSoundByteTable). A code either names an absolute level on a roughly
// cubic scale, or a signed difference to the previous sample of the same
// channel:
//
//   codes        value
//   0 .. 47      absolute levels L[c], ascending, 1 .. 30826
//   48 .. 119    difference (8 + (c & 7)) << ((119 - c) >> 3): 48-55 give
//                2048 .. 3840, 56-63 give 1024 .. 1920, ..., 112-119 give
//                8 .. 15
//   120 .. 127   difference c - 120 (0 .. 7)
//   128 .. 255   the negative of code c - 128
//
// A code c is a difference code when (c & 127) >= 48 and c is not 248; code
// 248 (the negative of difference 0) is the absolute level 0, silence, and
// code 120 repeats the previous sample. Samples of a stereo sound alternate
// channel 0, 1, 0, 1 ..., and every call starts again at channel 0, so
// callers decode and encode whole frames per call.
//
// The decoder (UUSoundBytesDecode) turns codes into samples exactly as the
// table gives them; the encoder (UUSoundBytesCompress) picks, for each
// sample, the nearer of the closest absolute level and the difference code
// that the previous reconstructed sample allows, so that decoding its codes
// gives back the encoder's own reconstruction.
//
// The reads over a buffered input (UUSoundBytesReadDecoded and
// UUSoundBytesReadEncoded) are the Read operations of the decoding input
// stream that the sound loader puts over a compressed entry
// (UUSoundBytesUncompressFromBufferedInput reads through the first), and of
// an encoding stream for building files (nothing in the running system
// encodes, so the second has no stream class). Both take the available runs
// of the buffered input one call per run; they are templates over any type
// with the buffered input's operations, so that they are tested over a plain
// memory input.
//
// Threads: everything here is plain computation on the caller's state and
// buffers; a state belongs to one thread at a time.

#include <array>
#include <cstdint>

inline constexpr int32_t kMMSoundByteCodes = 256;
inline constexpr int32_t kMMSoundByteLevels = 48;
// The code of silence (absolute level 0).
inline constexpr uint8_t kMMSoundByteSilence = 248;
// A difference of more than this is always coded as an absolute level.
inline constexpr int32_t kMMSoundByteLargestDifference = 4095;

// The absolute levels L[0..47], ascending.
extern const std::array<int16_t, kMMSoundByteLevels> MMSoundByteLevels;
// The code table: the value of each code byte.
extern const std::array<int16_t, kMMSoundByteCodes> MMSoundByteTable;

// Whether code c adds its value to the channel's previous sample.
constexpr bool MMSoundByteIsDifference(uint8_t code) {
    return (code & 127) >= kMMSoundByteLevels && code != kMMSoundByteSilence;
}

// The previous sample of each channel and the channel count (1 or 2; any
// other count is taken as the nearer of the two, so that bad data never
// indexes outside the two channels).
struct MMSoundByteDecoderState {
    int16_t fPrevious[2] = {0, 0};
    int32_t fChannels = 1;
};

struct MMSoundByteEncoderState {
    int16_t fPrevious[2] = {0, 0};
    int32_t fChannels = 1;
};

// Decodes n codes into n samples, updating the state's previous samples.
// Difference codes add in 16 bits and wrap. n of 0 or below does nothing.
void UUSoundBytesDecode(MMSoundByteDecoderState& state, const uint8_t* codes, int32_t n, int16_t* samples);

// Encodes n samples into n codes, updating the state's previous samples to
// what the decoder will reconstruct. n of 0 or below does nothing.
void UUSoundBytesCompress(MMSoundByteEncoderState& state, const int16_t* samples, int32_t n, uint8_t* codes);

// The absolute code nearest to v (a tie goes to the lower level; 0 is 248).
uint8_t MMSoundByteAbsoluteCode(int16_t v);

// ----------------------------------------------------------------------------
// Reads over a buffered input
//
// BufferedInput is the buffered input that delivers the bytes: it has
// AtEnd() -> bool, Peek(const uint8_t*& address) -> int32_t (the bytes
// readable at address without wrapping), Fill() and Consume(int32_t n).
// The decoding stream's Seek (p) sets both previous samples to 0 and seeks
// the buffered input to code p / 2; after a seek to a position other than 0
// difference codes add to 0 until each channel meets an absolute code.

// Delivers up to count / 2 decoded samples into buffer (aligned for 16-bit
// samples, in the machine's byte order): while samples are wanted and the
// input is not at its end, decodes the run that Peek offers (at most what is
// still wanted) with one UUSoundBytesDecode call and consumes it; an empty
// run ends the read unless wait is set, in which case the input is asked to
// Fill and the read tries again. A fill after which the input still offers
// nothing (its read failed) ends the read too, so a failing file never
// holds the caller in the loop. Returns the bytes delivered (twice the
// samples).
template <class BufferedInput>
int32_t UUSoundBytesReadDecoded(BufferedInput& input, MMSoundByteDecoderState& state, void* buffer,
                                int32_t count, bool wait) {
    int16_t* samples = static_cast<int16_t*>(buffer);
    int32_t wanted = count / 2;
    int32_t total = 0;
    while (wanted > 0 && !input.AtEnd()) {
        const uint8_t* codes = nullptr;
        int32_t run = input.Peek(codes);
        if (run <= 0 && wait) {
            input.Fill();
            run = input.Peek(codes);
        }
        if (run <= 0 || codes == nullptr) {
            break; // nothing now, or a fill that brought nothing: a failed read
        }
        const int32_t n = run < wanted ? run : wanted;
        UUSoundBytesDecode(state, codes, n, samples);
        input.Consume(n);
        samples += n;
        wanted -= n;
        total += 2 * n;
    }
    return total;
}

// The encoding read, for building files: over a buffered input of 16-bit
// samples (aligned, in the machine's byte order), delivers up to count codes,
// one UUSoundBytesCompress call per run of whole samples, consuming two bytes
// per code. A run that holds bytes but no whole sample cannot advance and
// ends the read, as does a fill that brings nothing. Returns the number of
// codes.
template <class BufferedInput>
int32_t UUSoundBytesReadEncoded(BufferedInput& input, MMSoundByteEncoderState& state, uint8_t* codes,
                                int32_t count, bool wait) {
    int32_t wanted = count;
    int32_t total = 0;
    while (wanted > 0 && !input.AtEnd()) {
        const uint8_t* bytes = nullptr;
        int32_t available = input.Peek(bytes);
        if (available <= 0 && wait) {
            input.Fill();
            available = input.Peek(bytes);
        }
        const int32_t run = available / 2;
        if (run <= 0 || bytes == nullptr) {
            break; // nothing now, half a sample, or a fill that brought nothing
        }
        const int32_t n = run < wanted ? run : wanted;
        UUSoundBytesCompress(state, reinterpret_cast<const int16_t*>(bytes), n, codes);
        input.Consume(2 * n);
        codes += n;
        wanted -= n;
        total += n;
    }
    return total;
}
