#pragma once
// The sound resource file (kind "ZURO Sounds", extension "MMA"): every sound
// of the system lives in one. MMSoundResourceFile reads the sound part of the
// header and keeps its per-entry tables (MMSoundResourceInfo); the sound
// loader reads each entry's envelope and data through it. This header also
// holds the sound format code (MMSoundFormat) that sources, channels and the
// sound manager share, and the duration arithmetic.
//
// Sound header, directly behind the named-subfile header (MMResourceFile.h),
// N = the entry count, every value in the file's byte order:
//
//   u16       sub-version, 7
//   byte x N  format flags: bits 0-1 rate code (0 = 11025 Hz, 1 = 22050 Hz,
//             2 and 3 = 44100 Hz), bit 2 sixteen-bit (clear: 8-bit unsigned
//             samples), bit 3 stereo (two interleaved channels), bits 4-5
//             stream mode (0: the whole sound is cached; else streamed),
//             bits 6-7 envelope mode (0: no envelope block)
//   byte x N  storage flags: bit 0 = the data is in the sound-byte code
//             (MMSoundByteCodec.h), one byte per 16-bit sample
//   u32 x N   envelope size per entry (0 for entries without an envelope)
//   u32 x N   decoded length per entry (0 for entries not compressed)
//
// Entry i (the bytes the container gives it): the envelope block of
// EnvelopeSize (i) bytes when its envelope mode is non-zero (one byte per
// 40 ms, MMLoudnessEnvelope.h), then DataSize (i) bytes of sound data:
// interleaved PCM frames (16-bit samples in the file's byte order) or, when
// compressed, one code per 16-bit sample decoding to DecodedLength (i) bytes.
//
// Checks: ReadHeader refuses a file that ends inside the sound header (code 6
// over the sounds' base 15), a sub-version other than 7 (code 4), entries
// that start inside the header (code 3) and any entry whose tables do not
// fit its bytes (code 3): an envelope larger than the entry, a data size that
// is not whole frames, a compressed entry that is not 16-bit or whose decoded
// length is not two bytes per code. So every value a reader takes from an
// open file lies within the file.
//
// Writing (the data tools; the system itself never writes sounds): Create,
// the setters below, RewriteHeader, then each entry's bytes appended with
// SetEntryOffset, SetEndOffset and CloseWithChecksum(true).
//
// Threads: as every resource file, used by one thread at a time (the stage
// thread in the engine, under the sound loader's lock). The file owns its
// tables.

#include "foundation/MMResourceFile.h"
#include "foundation/UUGrowableArray.h"

#include <cstdint>

// --- Sound format code ------------------------------------------------------------

// The rates of the rate codes.
inline constexpr int32_t kMMSoundRate11025 = 11025;
inline constexpr int32_t kMMSoundRate22050 = 22050;
inline constexpr int32_t kMMSoundRate44100 = 44100;

// The 32-bit sound format code: bits 0-2 the sample rate divided by 11025
// (1, 2 or 4), bit 3 (8) 16-bit samples, bit 4 (16) stereo. 10 is 22050 Hz,
// 16-bit, mono; 26 the same in stereo.
class MMSoundFormat {
public:
    static constexpr uint32_t kRateMask = 7;
    static constexpr uint32_t kSixteenBit = 8;
    static constexpr uint32_t kStereo = 16;

    constexpr MMSoundFormat() = default;
    constexpr explicit MMSoundFormat(uint32_t code) : fCode(code) {}

    constexpr uint32_t Code() const { return fCode; }
    constexpr int32_t Channels() const { return (fCode & kStereo) != 0 ? 2 : 1; }
    constexpr int32_t BytesPerSample() const { return (fCode & kSixteenBit) != 0 ? 2 : 1; }
    constexpr int16_t BlockAlign() const { return static_cast<int16_t>(Channels() * BytesPerSample()); }
    constexpr int32_t SampleRate() const { return static_cast<int32_t>(fCode & kRateMask) * kMMSoundRate11025; }
    constexpr int32_t BytesPerSecond() const { return BlockAlign() * SampleRate(); }
    // The bytes of ms milliseconds: ((bytes per second / 25) x ms) / 40 in
    // unsigned 32-bit arithmetic, each division truncating.
    constexpr uint32_t BytesForMs(uint32_t ms) const {
        return ((static_cast<uint32_t>(BytesPerSecond()) / 25u) * ms) / 40u;
    }

    constexpr bool operator==(const MMSoundFormat&) const = default;

private:
    uint32_t fCode = 0;
};

// The rate of a rate code: 0 gives 11025, 1 gives 22050, anything else 44100.
constexpr int32_t MMSoundRateOfCode(int32_t rateCode) {
    return rateCode == 0 ? kMMSoundRate11025 : rateCode == 1 ? kMMSoundRate22050 : kMMSoundRate44100;
}

// The duration of length bytes of PCM: frames = length, halved (truncating)
// when sixteen-bit and again when stereo; frames x 40 / (rate / 25), signed
// integer division (computed in 64 bits, so no length overflows).
int32_t MMSoundDurationMs(int32_t length, int32_t rateCode, bool sixteenBit, bool stereo);

// The inverse, for building files: b = 1, doubled when sixteen-bit and again
// when stereo; bytes = ms x (rate / 25) / (40 / b), rounded up to a multiple
// of b. 1 ms at 11025 Hz, 16-bit stereo, is 44 bytes. Results beyond 32 bits
// are held at INT32_MAX; ms below 0 gives 0.
int32_t MMSoundBytesForMs(int32_t ms, int32_t rateCode, bool sixteenBit, bool stereo);

// --- Per-entry tables -------------------------------------------------------------

// The flag tables of a sound file and their fields. An index outside the
// tables answers 0 or false.
class MMSoundResourceInfo {
public:
    // 0 .. 3 (3 plays as 44100 Hz, like 2).
    int32_t RateCode(int32_t i) const;
    bool IsSixteenBit(int32_t i) const;
    bool IsStereo(int32_t i) const;
    // 0 .. 3; non-zero: the sound is streamed.
    int32_t StreamMode(int32_t i) const;
    // 0 .. 3; non-zero: the entry begins with an envelope block.
    int32_t EnvelopeMode(int32_t i) const;
    bool IsCompressed(int32_t i) const;
    // 0 when the envelope mode is 0, else the stored value (held at
    // INT32_MAX; a file that opens never holds more than its entry).
    int32_t EnvelopeSize(int32_t i) const;

protected:
    MMSoundResourceInfo() = default;
    ~MMSoundResourceInfo() = default;
    MMSoundResourceInfo(const MMSoundResourceInfo&) = delete;
    MMSoundResourceInfo& operator=(const MMSoundResourceInfo&) = delete;

    bool HasEntry(int32_t i) const { return i >= 0 && i < fFormatFlags.Count(); }
    // The stored decoded length of entry i (0 outside the tables).
    uint32_t StoredDecodedLength(int32_t i) const;

    // Every table is dense: one value per entry, zeros for entries whose
    // flags say the value is absent (the file's own layout).
    UUGrowableArray<uint8_t> fFormatFlags;
    UUGrowableArray<uint8_t> fStorageFlags;
    UUGrowableArray<uint32_t> fEnvelopeSizes;
    UUGrowableArray<uint32_t> fDecodedLengths;
};

// --- The file ---------------------------------------------------------------------

class MMSoundResourceFile : public MMResourceFileWithNamedSubfiles, public MMSoundResourceInfo {
public:
    MMSoundResourceFile();
    ~MMSoundResourceFile() override;

    const char* Extension() const override { return kMMSoundExtension; }
    const char* KindName() const override { return kMMSoundKindName; }

    // The named-subfile forms extended by the sound header (see the checks
    // above). WriteHeader records code 7 when a write fails.
    bool ReadHeader() override;
    bool WriteHeader() override;
    // After the container's tables: N zero flag bytes and N zero values in
    // each value table (a new file being built, or one about to be read).
    bool AllocateTables() override;
    bool FreeTables(bool deleteFile, bool release) override;

    // --- per-entry values

    // The entry's size minus its envelope (0 outside the tables, never below 0).
    int32_t DataSize(int32_t i) const;
    // The decoded PCM bytes: the stored value when compressed (held at
    // INT32_MAX), else DataSize.
    int32_t DecodedLength(int32_t i) const;
    // MMSoundDurationMs of DecodedLength and the entry's format.
    int32_t DurationMs(int32_t i) const;
    // --- writing side: each returns like the container's setters (false
    // after recording a failure without error when the file is not in use,
    // its stream has an error, or an index or value does not fit its field)

    // rate code 0 .. 3, modes 0 .. 3.
    bool SetRateCode(int32_t i, int32_t rateCode);
    bool SetSixteenBit(int32_t i, bool sixteenBit);
    bool SetStereo(int32_t i, bool stereo);
    bool SetStreamMode(int32_t i, int32_t mode);
    bool SetEnvelopeMode(int32_t i, int32_t mode);
    bool SetCompressed(int32_t i, bool compressed);
    bool SetEnvelopeSize(int32_t i, uint32_t size);
    bool SetDecodedLength(int32_t i, uint32_t length);

private:
    // The end of the sound header: the named-subfile end + 2 + 10 x N.
    uint32_t SoundHeaderEnd() const;
    // The per-entry checks of ReadHeader; code 3 for the first entry that
    // fails.
    bool CheckEntries();
    bool CanSetEntry(int32_t i);
    bool SetFlagBits(UUGrowableArray<uint8_t>& table, int32_t i, int32_t n, int32_t shift, int32_t value);
};
