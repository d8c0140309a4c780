// Fuzz target: the sound resource file reader, the sound-byte codec and the
// loudness envelope.
//
// Each input is written to a file and opened as a sound file with and
// without the optional data and checksum verification. A refused file must
// record one of the sound file's codes (15 to 23) and be released. A file
// that opens must keep the reader's promises for every entry: its envelope
// and data lie within the entry; a compressed entry is 16-bit and decodes
// to two bytes per code; PCM data is whole frames. Each entry is then read
// as the loader reads it (envelope, then data, into exact-size malloc blocks
// so that the sanitizers see any byte read or written outside), its envelope
// looked up at and around both ends, its compressed codes decoded directly
// and through the buffered decoding read in small runs (which must agree),
// and its loudness envelope built again from the decoded PCM. Finally the
// input's own bytes are decoded as codes, mono and stereo, and the samples
// encoded and decoded again: decoding the encoder's codes must give the
// encoder's reconstruction. A broken promise aborts.
//
// Seeds (corpus/sound-file/): `sounds.mma`, `pcm.mma` and `empty.mma` are
// written by tools/sound-pack from seeds/sound-file/ (`<output
// name>.manifest`); the test sound-pack_remakes_sound-file_seeds makes them
// again and requires the very same bytes. `swapped.mma` is a sound file
// written by hand in big-endian order ("MM"): 16-bit PCM, a compressed
// stereo entry with an envelope, 8-bit data. `damaged-*.mma` are `sounds.mma`
// with one fault each (checksum made right again): the sub-version, an
// envelope larger than its entry, a decoded length that is not two bytes per
// code, a compressed 8-bit entry, 16-bit data of an odd size, a compressed
// stereo entry of half a frame, entries that start inside the sound header,
// a file cut inside the sound header.

#include "engine/MMLoudnessEnvelope.h"
#include "engine/MMSoundByteCodec.h"
#include "engine/MMSoundResourceFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/UUMemory.h"
#include "fuzz/ContainerFuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Entries whose data is larger are not read (the loader's cache would
// refuse them).
constexpr int64_t kMaxEntryData = 4 << 20;

void Check(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "sound file reader broke its promise: %s\n", promise);
        std::abort();
    }
}

using containerfuzz::Exact;

const containerfuzz::WorkFolder& Work() {
    static const containerfuzz::WorkFolder sWork("sound-fuzz");
    return sWork;
}

// A buffered input over a memory block that offers at most fRun bytes a
// Peek, as a ring that wraps would.
struct RunInput {
    const uint8_t* fBytes;
    int32_t fSize;
    int32_t fRun;
    int32_t fConsumed = 0;

    bool AtEnd() const { return fConsumed == fSize; }
    int32_t Peek(const uint8_t*& address) {
        address = fBytes + fConsumed;
        const int32_t left = fSize - fConsumed;
        return left < fRun ? left : fRun;
    }
    void Fill() {}
    void Consume(int32_t n) { fConsumed += n; }
};

// Builds the envelope of pcm and checks its length: one byte per started
// stretch.
void CheckEnvelope(const uint8_t* pcm, int32_t bytes, int32_t rateCode, bool sixteenBit, bool stereo, bool swapped) {
    const int32_t rateShift = rateCode > 2 ? 2 : rateCode;
    const int32_t channelShift = stereo ? 1 : 0;
    const int32_t stretch = kMMLoudnessStretchBase << (rateShift + channelShift);
    const int32_t units = sixteenBit ? bytes / 2 : bytes;
    const int32_t expected = (units + stretch - 1) / stretch;
    Exact sink(static_cast<size_t>(expected));
    UUMemory reader(const_cast<uint8_t*>(pcm), bytes);
    reader.SetSwapBytes(swapped);
    UUMemory writer(sink.fBytes, expected);
    int32_t count = -1;
    Check(MMLoudnessEnvelope(reader, bytes, rateShift, sixteenBit, channelShift, writer, count),
          "an envelope of whole data builds");
    Check(count == expected, "one envelope byte per started stretch");
    for (int32_t k = 0; k < count; ++k) Check(sink.fBytes[k] <= 128, "envelope bytes are 0 to 128");
}

void Exercise(MMSoundResourceFile& file, size_t fileSize) {
    const int32_t n = file.EntryCount();
    UURandomAccessStream& stream = file.Stream();
    const bool swapped = stream.SwapBytes();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t size = file.EntrySize(i);
        const int32_t envelopeSize = file.EnvelopeSize(i);
        const int32_t dataSize = file.DataSize(i);
        Check(file.EntryOffset(i) + static_cast<uint64_t>(size) <= fileSize, "an entry lies within the file");
        Check(envelopeSize >= 0 && envelopeSize <= size, "an envelope lies within its entry");
        Check(envelopeSize + dataSize == size, "envelope and data fill the entry");
        Check(envelopeSize == 0 || file.EnvelopeMode(i) != 0, "only an envelope mode gives an envelope");
        const bool stereo = file.IsStereo(i);
        const bool sixteenBit = file.IsSixteenBit(i);
        const int32_t channels = stereo ? 2 : 1;
        const int32_t decoded = file.DecodedLength(i);
        if (file.IsCompressed(i)) {
            Check(sixteenBit, "a compressed entry is 16-bit");
            Check(int64_t{decoded} == 2 * int64_t{dataSize}, "two decoded bytes per code");
            Check(dataSize % channels == 0, "compressed data is whole frames");
        } else {
            Check(decoded == dataSize, "PCM decodes to itself");
            Check(dataSize % (channels * (sixteenBit ? 2 : 1)) == 0, "PCM data is whole frames");
        }
        Check(file.DurationMs(i) >= 0, "durations are not negative");
        (void)file.StreamMode(i);
        (void)file.SubfileName(i);

        if (size > kMaxEntryData) continue;
        Exact envelope(static_cast<size_t>(envelopeSize));
        Exact data(static_cast<size_t>(dataSize));
        const bool read = stream.Seek(static_cast<int32_t>(file.EntryOffset(i)), kUUSeekBegin) &&
                          stream.ReadBytes(envelope.fBytes, envelopeSize) && stream.ReadBytes(data.fBytes, dataSize);
        Check(read, "an entry within the file reads");

        // The stored envelope, looked up around both of its ends.
        uint8_t* owned = MMByteBlock::NewBytes(envelopeSize);
        if (owned != nullptr) std::memcpy(owned, envelope.fBytes, static_cast<size_t>(envelopeSize));
        const MMByteBlock block(owned, envelopeSize);
        const MMByteBlock copy(block);
        const int32_t end = 40 * envelopeSize;
        for (const int32_t ms : {-41, -40, -1, 0, 39, end - 1, end, end + 40}) {
            const int32_t loudness = MMLoudnessAt(copy, ms);
            Check(loudness >= 0 && loudness <= 255, "loudness is a byte");
            if (ms < -39 || ms >= end) Check(loudness == 0, "no loudness outside the envelope");
        }

        if (!file.IsCompressed(i)) {
            CheckEnvelope(data.fBytes, dataSize, file.RateCode(i), sixteenBit, stereo, swapped);
            continue;
        }
        // Decoded directly, and through the buffered read in runs of whole
        // frames, as the sources read: the same samples.
        Exact samples(static_cast<size_t>(decoded));
        MMSoundByteDecoderState direct;
        direct.fChannels = channels;
        UUSoundBytesDecode(direct, data.fBytes, dataSize, samples.Samples());
        Exact streamed(static_cast<size_t>(decoded));
        RunInput input{data.fBytes, dataSize, 6 * channels};
        MMSoundByteDecoderState state;
        state.fChannels = channels;
        Check(UUSoundBytesReadDecoded(input, state, streamed.fBytes, decoded, true) == decoded,
              "the decoding read delivers every sample");
        Check(std::memcmp(samples.fBytes, streamed.fBytes, static_cast<size_t>(decoded)) == 0,
              "runs of whole frames decode as one call");
        CheckEnvelope(samples.fBytes, decoded, file.RateCode(i), true, stereo, false);
    }
    Check(file.DataSize(n) == 0 && file.DecodedLength(-1) == 0 && file.EnvelopeSize(n) == 0,
          "no entry outside the tables");
}

// The input's own bytes as codes: decoded, encoded again and decoded again.
void ExerciseCodec(const uint8_t* data, size_t size) {
    const auto n = static_cast<int32_t>(size < 65536 ? size : 65536);
    for (const int32_t channels : {1, 2}) {
        Exact samples(2 * static_cast<size_t>(n));
        MMSoundByteDecoderState decoder;
        decoder.fChannels = channels;
        UUSoundBytesDecode(decoder, data, n, samples.Samples());
        Exact codes(static_cast<size_t>(n));
        MMSoundByteEncoderState encoder;
        encoder.fChannels = channels;
        UUSoundBytesCompress(encoder, samples.Samples(), n, codes.fBytes);
        Exact again(2 * static_cast<size_t>(n));
        MMSoundByteDecoderState second;
        second.fChannels = channels;
        UUSoundBytesDecode(second, codes.fBytes, n, again.Samples());
        Check(second.fPrevious[0] == encoder.fPrevious[0] && second.fPrevious[1] == encoder.fPrevious[1],
              "decoding the encoder's codes ends where the encoder did");
        for (int32_t i = 0; i < n; ++i) {
            const int32_t error = std::abs(int32_t{again.Samples()[i]} - int32_t{samples.Samples()[i]});
            Check(error <= 1942, "no sample further than the widest step of the scale");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) {
        return 0;
    }
    const containerfuzz::WorkFolder& work = Work();
    work.WriteInput("input.mma", data, size);

    for (int mode = 0; mode < 4; ++mode) {
        const bool optional = (mode & 1) != 0;
        const bool verify = (mode & 2) != 0;
        AFErrorState::Clear();
        MMSoundResourceFile file;
        if (file.Open(work.fDirectory, "input.mma", optional, verify)) {
            Check(AFErrorState::NoErrorPending(), "an open file records no error");
            Exercise(file, size);
            Check(file.CloseIfOpen(), "a read file closes");
        } else {
            const int32_t code = AFErrorState::Code();
            Check(code >= MME_SOUND_RESOURCE_FILE_BAD_OPEN_FOR_READ && code <= MME_SOUND_RESOURCE_FILE_BAD_SEEK,
                  "a refused file records a sound file code");
            Check(!file.IsInUse() && file.EntryCount() == 0 && !file.IsCompressed(0) && file.EnvelopeSize(0) == 0,
                  "a refused file is released");
        }
    }
    AFErrorState::Clear();
    ExerciseCodec(data, size);
    return 0;
}
