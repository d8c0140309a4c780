/*
 * Reads, checks, writes and edits the sound-specific part of a sound resource file's header: two
 * flag bytes and two 32-bit values per entry, held in four parallel tables. ReadHeader lets the
 * base class read its own header first, then fills the tables and ends with CheckEntries, so a
 * header it accepts has sizes that agree with its flags. The size and duration queries combine
 * these tables with the base's entry sizes, and a value counts only when its flag says it exists.
 * The setters go through CanSetEntry and change the tables in memory; WriteHeader puts them in the
 * file.
 */
#include "engine/MMSoundResourceFile.h"

#include "foundation/UUStream.h"

#include <cstdint>

namespace {

// Format flag fields.
constexpr int32_t kRateShift = 0;
// The format byte is fully used: bits 0-1 rate code, 2 sixteen-bit, 3 stereo, 4-5 stream mode, 6-7
// envelope mode. Rate code 2, sixteen-bit, stereo, stream mode 1 gives 2 + 4 + 8 + 16 = 30.
constexpr int32_t kRateBits = 2;
constexpr int32_t kSixteenBitShift = 2;
constexpr int32_t kStereoShift = 3;
constexpr int32_t kStreamShift = 4;
constexpr int32_t kStreamBits = 2;
constexpr int32_t kEnvelopeShift = 6;
constexpr int32_t kEnvelopeBits = 2;
// Storage flag field.
constexpr int32_t kCompressedShift = 0;

// The sound header's bytes per entry (two flag bytes, two u32 values) and
// besides them (the sub-version).
constexpr uint32_t kBytesPerEntry = 1 + 1 + 4 + 4;
constexpr uint32_t kFixedBytes = 2;

// One stretch of the duration arithmetic: 40 ms against rate / 25.
constexpr int64_t kMsPerStretch = 40;
constexpr int64_t kStretchesPerSecond = 25;

constexpr uint8_t GetBits(uint8_t byte, int32_t n, int32_t shift) {
    return static_cast<uint8_t>((byte >> shift) & ((1u << n) - 1u));
}

// Masking the shifted value keeps it out of the neighbouring fields: byte 0x0F with n 2, shift 4,
// value 2 has mask 0x30 and becomes 0x2F.
constexpr uint8_t SetBits(uint8_t byte, int32_t n, int32_t shift, uint32_t value) {
    const uint32_t mask = ((1u << n) - 1u) << shift;
    return static_cast<uint8_t>((byte & ~mask) | ((value << shift) & mask));
}

// Holds a stored unsigned value to INT32_MAX, so a huge one never turns negative in the signed
// size arithmetic.
int32_t HeldInt32(uint32_t value) {
    return value > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(value);
}

} // namespace

// ----------------------------------------------------------------------------
// Duration arithmetic

int32_t MMSoundDurationMs(int32_t length, int32_t rateCode, bool sixteenBit, bool stereo) {
    // The length becomes whole frames first, in 64 bits so that the multiplication by 40 cannot
    // overflow. At 22050 Hz a stretch is 882 frames: 88200 bytes of 16-bit stereo are 22050
    // frames, and 22050 * 40 / 882 = 1000 ms.
    int64_t frames = length;
    if (sixteenBit) frames /= 2;
    if (stereo) frames /= 2;
    return static_cast<int32_t>(frames * kMsPerStretch / (MMSoundRateOfCode(rateCode) / kStretchesPerSecond));
}

int32_t MMSoundBytesForMs(int32_t ms, int32_t rateCode, bool sixteenBit, bool stereo) {
    if (ms <= 0) {
        return 0;
    }
    // b is the bytes per frame, 1, 2 or 4, each of which divides 40 exactly.
    int64_t b = 1;
    if (sixteenBit) b *= 2;
    if (stereo) b *= 2;
    int64_t bytes = ms * (MMSoundRateOfCode(rateCode) / kStretchesPerSecond) / (kMsPerStretch / b);
    // Rounds up to a whole frame, so a buffer of this size never ends inside a sample. At 22050
    // Hz, 16-bit stereo, 5 ms gives 5 * 882 / 10 = 441 bytes, which becomes 444.
    if (bytes % b != 0) {
        bytes += b - bytes % b;
    }
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

// ----------------------------------------------------------------------------
// MMSoundResourceInfo

int32_t MMSoundResourceInfo::RateCode(int32_t i) const {
    return HasEntry(i) ? GetBits(*fFormatFlags.ItemAt(i), kRateBits, kRateShift) : 0;
}

bool MMSoundResourceInfo::IsSixteenBit(int32_t i) const {
    return HasEntry(i) && GetBits(*fFormatFlags.ItemAt(i), 1, kSixteenBitShift) != 0;
}

bool MMSoundResourceInfo::IsStereo(int32_t i) const {
    return HasEntry(i) && GetBits(*fFormatFlags.ItemAt(i), 1, kStereoShift) != 0;
}

int32_t MMSoundResourceInfo::StreamMode(int32_t i) const {
    return HasEntry(i) ? GetBits(*fFormatFlags.ItemAt(i), kStreamBits, kStreamShift) : 0;
}

int32_t MMSoundResourceInfo::EnvelopeMode(int32_t i) const {
    return HasEntry(i) ? GetBits(*fFormatFlags.ItemAt(i), kEnvelopeBits, kEnvelopeShift) : 0;
}

// Bounded by the storage table's own count, as this flag does not live in the format byte.
bool MMSoundResourceInfo::IsCompressed(int32_t i) const {
    return i >= 0 && i < fStorageFlags.Count() && GetBits(*fStorageFlags.ItemAt(i), 1, kCompressedShift) != 0;
}

int32_t MMSoundResourceInfo::EnvelopeSize(int32_t i) const {
    // The mode decides, not the stored number: the size table is read whole as soon as one entry
    // has an envelope, so entries without one may carry a meaningless value.
    if (EnvelopeMode(i) == 0 || i >= fEnvelopeSizes.Count()) {
        return 0;
    }
    return HeldInt32(*fEnvelopeSizes.ItemAt(i));
}

// The raw table value, whether or not the entry is compressed; DecodedLength makes that choice.
uint32_t MMSoundResourceInfo::StoredDecodedLength(int32_t i) const {
    return i >= 0 && i < fDecodedLengths.Count() ? *fDecodedLengths.ItemAt(i) : 0;
}

// ----------------------------------------------------------------------------
// MMSoundResourceFile: header and tables

MMSoundResourceFile::MMSoundResourceFile() : MMResourceFileWithNamedSubfiles(kMMSoundErrorBase) {}

MMSoundResourceFile::~MMSoundResourceFile() = default;

// Two sub-version bytes plus ten bytes per entry follow the named header, so three entries end 32
// bytes past it.
uint32_t MMSoundResourceFile::SoundHeaderEnd() const {
    return NamedHeaderEnd() + kFixedBytes + kBytesPerEntry * static_cast<uint32_t>(EntryCount());
}

bool MMSoundResourceFile::ReadHeader() {
    if (!MMResourceFileWithNamedSubfiles::ReadHeader()) {
        return false;
    }
    // The whole sound header must lie within the file: a table that no entry
    // uses is skipped rather than read, and a skip meets no end of file.
    const uint32_t headerEnd = SoundHeaderEnd();
    if (headerEnd > static_cast<uint32_t>(FileSize())) {
        return ReportError(kMMStepBadRead);
    }
    UURandomAccessStream& stream = Stream();
    const int32_t n = EntryCount();
    uint16_t subVersion = 0;
    if (!stream.ReadShorts(&subVersion, 1)) {
        return ReportError(kMMStepBadRead);
    }
    if (subVersion != kMMSoundSubVersion) {
        return ReportError(kMMStepBadVersionNumber);
    }
    // The tables must already hold n items, since the reads write straight into their storage.
    // Results are not tested one by one; the IsGood check below covers them all.
    stream.ReadBytes(fFormatFlags.Data(), n);
    stream.ReadBytes(fStorageFlags.Data(), n);
    int32_t envelopes = 0;
    int32_t compressed = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (EnvelopeMode(i) != 0) ++envelopes;
        if (IsCompressed(i)) ++compressed;
    }
    // Values are kept for every entry; the queries look at an entry's value
    // only when its flag says the value exists.
    if (envelopes == 0) {
        // The table still takes its 4 * n bytes in the file, so they must be passed over for the
        // next table to be read from the right place.
        stream.Seek(4 * n, kUUSeekCurrent);
    } else {
        stream.ReadLongs(fEnvelopeSizes.Data(), n);
    }
    if (compressed == 0) {
        stream.Seek(4 * n, kUUSeekCurrent);
    } else {
        stream.ReadLongs(fDecodedLengths.Data(), n);
    }
    if (!stream.IsGood()) {
        return ReportError(kMMStepBadRead);
    }
    return CheckEntriesStartAt(headerEnd) && CheckEntries();
}

bool MMSoundResourceFile::CheckEntries() {
    const int32_t n = EntryCount();
    for (int32_t i = 0; i < n; ++i) {
        const int64_t size = EntrySize(i);
        // Uses the unclamped size in 64 bits, so a stored value above INT32_MAX is compared as it
        // is and not as EnvelopeSize would hold it.
        const int64_t envelope = EnvelopeMode(i) != 0 ? int64_t{*fEnvelopeSizes.ItemAt(i)} : 0;
        if (envelope > size) {
            return ReportError(kMMStepBadHeader);
        }
        const int64_t data = size - envelope;
        const int64_t channels = IsStereo(i) ? 2 : 1;
        if (IsCompressed(i)) {
            // One code per 16-bit sample, whole frames, two bytes decoded per
            // code.
            if (!IsSixteenBit(i) || data % channels != 0 || int64_t{*fDecodedLengths.ItemAt(i)} != 2 * data ||
                2 * data > INT32_MAX) {
                // For example, 1000 data bytes of a compressed stereo sound must state a decoded
                // length of exactly 2000.
                return ReportError(kMMStepBadHeader);
            }
        } else if (data % (channels * (IsSixteenBit(i) ? 2 : 1)) != 0) {
            // Plain data must be whole frames too: a multiple of 4 for 16-bit stereo, of 1 for
            // 8-bit mono.
            return ReportError(kMMStepBadHeader);
        }
    }
    return true;
}

bool MMSoundResourceFile::WriteHeader() {
    if (!MMResourceFileWithNamedSubfiles::WriteHeader()) {
        return false;
    }
    UURandomAccessStream& stream = Stream();
    const int32_t n = EntryCount();
    // The writes below take n items from each table's storage, so a table of another length would
    // be read past its end or written in part.
    if (fFormatFlags.Count() != n || fStorageFlags.Count() != n || fEnvelopeSizes.Count() != n ||
        fDecodedLengths.Count() != n) {
        return ReportError(kMMStepBadWrite);
    }
    const uint16_t subVersion = kMMSoundSubVersion;
    stream.WriteShorts(&subVersion, 1);
    stream.WriteBytes(fFormatFlags.Data(), n);
    stream.WriteBytes(fStorageFlags.Data(), n);
    // Both value tables are written even when no entry uses them, which keeps the length equal to
    // SoundHeaderEnd and lets ReadHeader skip by a fixed amount.
    stream.WriteLongs(fEnvelopeSizes.Data(), n);
    stream.WriteLongs(fDecodedLengths.Data(), n);
    if (!stream.IsGood()) {
        return ReportError(kMMStepBadWrite);
    }
    return true;
}

bool MMSoundResourceFile::AllocateTables() {
    if (!MMResourceFileWithNamedSubfiles::AllocateTables()) {
        return false;
    }
    const int32_t n = EntryCount();
    // Emptying first makes a repeated call end with exactly n items. The zeros mean 8-bit, mono,
    // no envelope and not compressed.
    fFormatFlags.RemoveAll();
    fStorageFlags.RemoveAll();
    fEnvelopeSizes.RemoveAll();
    fDecodedLengths.RemoveAll();
    fFormatFlags.Insert(0, n, 0);
    fStorageFlags.Insert(0, n, 0);
    fEnvelopeSizes.Insert(0, n, 0u);
    fDecodedLengths.Insert(0, n, 0u);
    return true;
}

bool MMSoundResourceFile::FreeTables(bool deleteFile, bool release) {
    fFormatFlags.RemoveAll();
    fFormatFlags.Compact();
    fStorageFlags.RemoveAll();
    fStorageFlags.Compact();
    fEnvelopeSizes.RemoveAll();
    fEnvelopeSizes.Compact();
    fDecodedLengths.RemoveAll();
    fDecodedLengths.Compact();
    return MMResourceFileWithNamedSubfiles::FreeTables(deleteFile, release);
}

// ----------------------------------------------------------------------------
// Per-entry values

int32_t MMSoundResourceFile::DataSize(int32_t i) const {
    if (!HasEntry(i) || i >= EntryCount()) {
        return 0;
    }
    // While a file is being built the envelope size can be set before it fits the entry, so a
    // negative remainder counts as no data. An entry of 5000 bytes with a 200-byte envelope has
    // 4800.
    const int64_t data = int64_t{EntrySize(i)} - EnvelopeSize(i);
    return data > 0 ? static_cast<int32_t>(data) : 0;
}

int32_t MMSoundResourceFile::DecodedLength(int32_t i) const {
    return IsCompressed(i) ? HeldInt32(StoredDecodedLength(i)) : DataSize(i);
}

// Works from the decoded length, because a compressed sound stores half as many bytes as it plays
// and would otherwise seem half as long.
int32_t MMSoundResourceFile::DurationMs(int32_t i) const {
    return MMSoundDurationMs(DecodedLength(i), RateCode(i), IsSixteenBit(i), IsStereo(i));
}

// ----------------------------------------------------------------------------
// Writing side

bool MMSoundResourceFile::CanSetEntry(int32_t i) {
    if (!CanSet()) {
        return false;
    }
    if (!HasEntry(i) || i >= EntryCount()) {
        return AFErrorState::RecordFailureWithoutError();
    }
    return true;
}

bool MMSoundResourceFile::SetFlagBits(UUGrowableArray<uint8_t>& table, int32_t i, int32_t n, int32_t shift,
                                      int32_t value) {
    if (!CanSetEntry(i)) {
        return false;
    }
    // Refuses a value too wide for its field before SetBits would cut it: mode 4 in a two-bit
    // field would silently become 0.
    if (value < 0 || value >= (1 << n) || i >= table.Count()) {
        return AFErrorState::RecordFailureWithoutError();
    }
    uint8_t& flags = *table.ItemAt(i);
    flags = SetBits(flags, n, shift, static_cast<uint32_t>(value));
    return true;
}

bool MMSoundResourceFile::SetRateCode(int32_t i, int32_t rateCode) {
    return SetFlagBits(fFormatFlags, i, kRateBits, kRateShift, rateCode);
}

bool MMSoundResourceFile::SetSixteenBit(int32_t i, bool sixteenBit) {
    return SetFlagBits(fFormatFlags, i, 1, kSixteenBitShift, sixteenBit ? 1 : 0);
}

bool MMSoundResourceFile::SetStereo(int32_t i, bool stereo) {
    return SetFlagBits(fFormatFlags, i, 1, kStereoShift, stereo ? 1 : 0);
}

bool MMSoundResourceFile::SetStreamMode(int32_t i, int32_t mode) {
    return SetFlagBits(fFormatFlags, i, kStreamBits, kStreamShift, mode);
}

bool MMSoundResourceFile::SetEnvelopeMode(int32_t i, int32_t mode) {
    return SetFlagBits(fFormatFlags, i, kEnvelopeBits, kEnvelopeShift, mode);
}

bool MMSoundResourceFile::SetCompressed(int32_t i, bool compressed) {
    return SetFlagBits(fStorageFlags, i, 1, kCompressedShift, compressed ? 1 : 0);
}

// Leaves the envelope mode alone; until SetEnvelopeMode gives a nonzero mode, EnvelopeSize still
// answers 0.
bool MMSoundResourceFile::SetEnvelopeSize(int32_t i, uint32_t size) {
    if (!CanSetEntry(i)) {
        return false;
    }
    *fEnvelopeSizes.ItemAt(i) = size;
    return true;
}

// For a compressed entry the length must be twice its data size, or CheckEntries rejects the file
// when it is read back.
bool MMSoundResourceFile::SetDecodedLength(int32_t i, uint32_t length) {
    if (!CanSetEntry(i)) {
        return false;
    }
    *fDecodedLengths.ItemAt(i) = length;
    return true;
}
