/*
 * Checks the sound file's tables, its derived sizes and durations, and its refusal of inconsistent
 * files. HandMadeFile builds files field by field, independently of the writing code, and so
 * serves as the reference for reading and for the byte-for-byte check of the writer. It also
 * reports where each table lies, which lets the damage tests patch a single field of an otherwise
 * valid file. The arithmetic of format codes and durations is tested separately with worked
 * numbers.
 */
#include "engine/MMSoundResourceFile.h"

#include "engine/MMSoundByteCodec.h"
#include "engine/tests/ContainerFixture.h"
#include "foundation/AFErrorState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using containerfixture::Bytes;
using containerfixture::Writer;

// ----------------------------------------------------------------------------
// Hand-made files, field by field from the layout

struct FixtureEntry {
    const char* name;
    uint32_t value;
    uint8_t format;   // bits 0-1 rate, 2 sixteen-bit, 3 stereo, 4-5 stream, 6-7 envelope
    uint8_t storage;  // bit 0 compressed
    Bytes envelope;
    // An entry fills either this or bytes. Samples are written in the file's byte order, while
    // bytes go out unchanged.
    std::vector<int16_t> samples; // 16-bit PCM entries
    Bytes bytes;                  // 8-bit PCM or codes
    // Written to the file as given, even for uncompressed entries, so a test can store a value
    // that the reader has to ignore.
    uint32_t decoded;             // the stored decoded length
};

std::vector<int16_t> Ramp(size_t n) {
    std::vector<int16_t> ramp;
    for (size_t i = 0; i < n; ++i) ramp.push_back(static_cast<int16_t>(i * 7));
    return ramp;
}

// Example of a format byte: 0x9F is rate code 3, plus 4 for sixteen-bit, 8 for stereo, 0x10 for
// stream mode 1 and 0x80 for envelope mode 2.
const std::vector<FixtureEntry>& Entries() {
    static const std::vector<FixtureEntry> entries = {
        // 22050 Hz, 16-bit, mono.
        {"click", 11, 0x05, 0, {}, {100, -200, 32767, -32768}, {}, 0},
        // 11025 Hz, 8-bit, stereo, envelope mode 1 (two bytes).
        {"stereo8", 22, 0x48, 0, {5, 9}, {}, {128, 128, 0, 255, 10, 20}, 0},
        // Rate code 3 (44100 Hz), 16-bit stereo, streamed, envelope mode 2,
        // compressed: four codes of two frames.
        {"coded", 33, 0x9F, 1, {1, 2, 3}, {}, {20, 140, 121, 248}, 8},
        // 11025 Hz, 16-bit mono, stream mode 2, compressed: 441 codes of +1
        // decode to 882 bytes, 40 ms.
        {"tone", 44, 0x24, 1, {}, {}, Bytes(441, 121), 882},
        // 11025 Hz, 16-bit mono, 882 samples: 80 ms. Its stored decoded
        // length is not used (it is not compressed).
        {"ramp", 55, 0x04, 0, {}, Ramp(882), {}, 0xDEADBEEF},
    };
    return entries;
}

// Where the fields of a hand-made file are.
struct Layout {
    // Byte positions from the start of the file. Entry i of a 4-byte table lies at its position
    // plus 4 x i, and in the one-byte tables at plus i.
    size_t offsets;
    size_t subVersion;
    size_t formats;
    size_t storage;
    size_t envelopeSizes;
    size_t decodedLengths;
    size_t headerEnd;
};

constexpr uint16_t kFileNumber = 9;

// Writes the tables in their fixed order, then each entry as envelope followed by data. Entry
// offsets are known just when the entries are written, so they are patched into the earlier table.
Bytes HandMadeFile(bool bigEndian, const std::vector<FixtureEntry>& entries, Layout* layout = nullptr) {
    const uint32_t n = static_cast<uint32_t>(entries.size());
    Layout l;
    Writer w(bigEndian);
    l.offsets = containerfixture::PutNamedHeaders(w, bigEndian, "ZURO Sounds", kFileNumber, entries);
    l.subVersion = w.Size();
    w.U16(7);
    l.formats = w.Size();
    for (const FixtureEntry& e : entries) w.U8(e.format);
    l.storage = w.Size();
    for (const FixtureEntry& e : entries) w.U8(e.storage);
    l.envelopeSizes = w.Size();
    for (const FixtureEntry& e : entries) w.U32(static_cast<uint32_t>(e.envelope.size()));
    l.decodedLengths = w.Size();
    for (const FixtureEntry& e : entries) w.U32(e.decoded);
    l.headerEnd = w.Size();
    for (uint32_t i = 0; i < n; ++i) {
        const FixtureEntry& e = entries[i];
        // Patched before anything of the entry is written, so the offset points at the envelope,
        // or at the data when there is none.
        w.Patch(l.offsets + 4 * i, static_cast<uint32_t>(w.Size()), 4);
        w.Raw(e.envelope);
        for (const int16_t s : e.samples) w.U16(static_cast<uint16_t>(s));
        w.Raw(e.bytes);
    }
    containerfixture::FinishFile(w, l.offsets, n);
    if (layout != nullptr) *layout = l;
    return w.Data();
}

// The stored size without the envelope. One of the two vectors is empty, so the sum is the size of
// the other.
size_t DataBytes(const FixtureEntry& e) {
    return 2 * e.samples.size() + e.bytes.size();
}

class MMSoundResourceFileTest : public containerfixture::ContainerFileTest {
protected:
    MMSoundResourceFileTest() : ContainerFileTest("mmsound-test") {}
    // Opens bytes as a sound file; on failure returns the recorded code.
    int32_t OpenCode(const Bytes& bytes, bool verify = false) {
        // The checks in the callback can hold just for a refused file: no entries and no flags may
        // remain from tables that were read before the refusal.
        return OpenedCode<MMSoundResourceFile>("probe.mma", bytes, false, verify, [](MMSoundResourceFile& file) {
            EXPECT_EQ(file.EntryCount(), 0);
            EXPECT_FALSE(file.IsCompressed(0));
        });
    }
};

// Reads the envelope and the data of entry i as the loader does.
void ReadEntry(MMSoundResourceFile& file, int32_t i, Bytes& envelope, Bytes& data) {
    // Sizes come from the file's tables, and the data is read straight after the envelope without
    // a second seek. The bytes arrive unswapped. ASSERT macros return from the function, so it has
    // to be void and passes its results by reference.
    UURandomAccessStream& stream = file.Stream();
    envelope.assign(static_cast<size_t>(file.EnvelopeSize(i)), 0);
    data.assign(static_cast<size_t>(file.DataSize(i)), 0);
    ASSERT_TRUE(stream.Seek(static_cast<int32_t>(file.EntryOffset(i)), kUUSeekBegin));
    ASSERT_TRUE(stream.ReadBytes(envelope.data(), static_cast<int32_t>(envelope.size())));
    ASSERT_TRUE(stream.ReadBytes(data.data(), static_cast<int32_t>(data.size())));
}

} // namespace

// ----------------------------------------------------------------------------
// Format code and durations

TEST(MMSoundFormat, DerivedValues) {
    // BytesForMs multiplies a twenty-fifth of the bytes per second by the milliseconds and divides
    // by 40, truncating. The result need not be whole frames: 617 is not a multiple of the block
    // size 4.
    const struct {
        uint32_t code;
        int32_t channels, bytesPerSample, blockAlign, rate, bytesPerSecond;
        uint32_t bytesFor1000Ms, bytesFor7Ms;
    } cases[] = {
        {10, 1, 2, 2, 22050, 44100, 44100, 308},     // (1764 x 7) / 40
        {26, 2, 2, 4, 22050, 88200, 88200, 617},     // (3528 x 7) / 40
        {1, 1, 1, 1, 11025, 11025, 11025, 77},       // 441 x 7 / 40
        {28, 2, 2, 4, 44100, 176400, 176400, 1234},  // 7056 x 7 / 40
    };
    for (const auto& c : cases) {
        const MMSoundFormat format(c.code);
        EXPECT_EQ(format.Channels(), c.channels) << c.code;
        EXPECT_EQ(format.BytesPerSample(), c.bytesPerSample) << c.code;
        EXPECT_EQ(format.BlockAlign(), c.blockAlign) << c.code;
        EXPECT_EQ(format.SampleRate(), c.rate) << c.code;
        EXPECT_EQ(format.BytesPerSecond(), c.bytesPerSecond) << c.code;
        EXPECT_EQ(format.BytesForMs(1000), c.bytesFor1000Ms) << c.code;
        EXPECT_EQ(format.BytesForMs(7), c.bytesFor7Ms) << c.code;
    }
    // Unsigned 32-bit arithmetic: 7056 x 700000 wraps before the division.
    EXPECT_EQ(MMSoundFormat(28).BytesForMs(700000), static_cast<uint32_t>(7056u * 700000u) / 40u);
}

TEST(MMSoundFormat, DurationAndItsInverse) {
    // Duration is the number of whole frames x 40 / (rate / 25), truncated. The largest length
    // gives a product of about 86 billion before the division, so the calculation has to avoid
    // 32-bit overflow.
    const struct {
        int32_t length, rateCode;
        bool sixteenBit, stereo;
        int32_t ms;
    } durations[] = {
        {88200, 1, true, true, 1000},  // 22050 frames x 40 / 882
        {88200, 3, true, true, 500},   // rate code 3 is 44100 Hz
        {88200, 2, true, true, 500},
        {11025, 0, false, false, 1000},
        {11024, 0, false, false, 999},  // truncating
        {7, 0, true, true, 0},           // 7 bytes: 1 frame
        {INT32_MAX, 0, false, false, 194783097}, // no overflow on the way
    };
    for (const auto& d : durations)
        EXPECT_EQ(MMSoundDurationMs(d.length, d.rateCode, d.sixteenBit, d.stereo), d.ms) << d.length;

    // bytes = ms x (rate / 25) / (40 / b), rounded up to a multiple of b.
    const struct {
        int32_t ms, rateCode;
        bool sixteenBit, stereo;
        int32_t bytes;
    } inverses[] = {
        {1, 0, true, true, 44},      // 441 / 10, a multiple of 4 already
        {13, 0, true, true, 576},    // 5733 / 10 = 573, rounded up
        {3, 1, true, true, 264},     // 2646 / 10 = 264 (truncated), whole frames
        {1, 0, true, false, 22},     // 441 / 20
        {21, 0, true, false, 464},   // 9261 / 20 = 463, rounded up
        {1, 0, false, false, 11},    // 441 / 40
        {1, 2, false, true, 88},     // 1764 / 20
        {1, 3, false, true, 88},     // rate code 3 is 44100 Hz
        {0, 2, true, true, 0},
        {-5, 0, true, true, 0},
        {INT32_MAX, 2, true, true, INT32_MAX},
    };
    // Zero and negative times give no bytes. A result too large for 32 bits is held at INT32_MAX,
    // which takes precedence over rounding to whole frames.
    for (const auto& b : inverses)
        EXPECT_EQ(MMSoundBytesForMs(b.ms, b.rateCode, b.sixteenBit, b.stereo), b.bytes) << b.ms;
}

// ----------------------------------------------------------------------------
// Reading

TEST_F(MMSoundResourceFileTest, ReadsAHandMadeFileInEitherByteOrder) {
    const std::vector<FixtureEntry>& entries = Entries();
    // Both byte orders and both settings for the optional data must give the same answers, apart
    // from the entry names. Each round rewrites the same file and verifies its checksum.
    for (const bool bigEndian : {false, true}) {
        for (const bool optional : {false, true}) {
            SCOPED_TRACE(std::string(bigEndian ? "MM" : "II") + (optional ? " with optional data" : ""));
            WriteFile("sounds.mma", HandMadeFile(bigEndian, entries));
            MMSoundResourceFile file;
            ASSERT_TRUE(file.Open(fDirectory, "sounds.mma", optional, true));
            EXPECT_STREQ(file.Extension(), "MMA");
            EXPECT_STREQ(file.KindName(), "ZURO Sounds");
            EXPECT_EQ(file.FileNumber(), kFileNumber);
            ASSERT_EQ(file.EntryCount(), 5);
            // The stream swaps for the big-endian file, as expected on a little-endian machine.
            EXPECT_EQ(file.Stream().SwapBytes(), bigEndian);
            for (int32_t i = 0; i < 5; ++i) {
                const FixtureEntry& e = entries[static_cast<size_t>(i)];
                SCOPED_TRACE(e.name);
                EXPECT_EQ(file.RateCode(i), e.format & 3);
                EXPECT_EQ(file.IsSixteenBit(i), (e.format & 4) != 0);
                EXPECT_EQ(file.IsStereo(i), (e.format & 8) != 0);
                EXPECT_EQ(file.StreamMode(i), (e.format >> 4) & 3);
                EXPECT_EQ(file.EnvelopeMode(i), e.format >> 6);
                EXPECT_EQ(file.IsCompressed(i), e.storage != 0);
                EXPECT_EQ(file.EnvelopeSize(i), static_cast<int32_t>(e.envelope.size()));
                EXPECT_EQ(file.DataSize(i), static_cast<int32_t>(DataBytes(e)));
                // Names belong to the optional data; when that is not loaded the answer is an
                // empty string and not null.
                EXPECT_STREQ(file.SubfileName(i), optional ? e.name : "");

                Bytes envelope;
                Bytes data;
                ReadEntry(file, i, envelope, data);
                EXPECT_EQ(envelope, e.envelope);
                if (!e.samples.empty()) {
                    // 16-bit data in the file's byte order: read as the
                    // stream swaps it.
                    std::vector<int16_t> samples(e.samples.size());
                    // ReadEntry has moved the stream to the end of the data, so it has to seek
                    // again, this time past the envelope.
                    ASSERT_TRUE(file.Stream().Seek(static_cast<int32_t>(file.EntryOffset(i)) + file.EnvelopeSize(i),
                                                   kUUSeekBegin));
                    ASSERT_TRUE(file.Stream().ReadShorts(samples.data(), static_cast<int32_t>(samples.size())));
                    EXPECT_EQ(samples, e.samples);
                } else {
                    EXPECT_EQ(data, e.bytes);
                }
            }
            // The values that follow from the tables.
            const int32_t decoded[] = {8, 6, 8, 882, 1764};
            // The first three entries hold 4, 3 and 2 frames, well below a millisecond, and
            // truncate to 0.
            const int32_t durations[] = {0, 0, 0, 40, 80};
            for (int32_t i = 0; i < 5; ++i) {
                EXPECT_EQ(file.DecodedLength(i), decoded[i]) << i;
                EXPECT_EQ(file.DurationMs(i), durations[i]) << i;
            }
            // The compressed stereo entry decodes channel by channel.
            Bytes envelope;
            Bytes codes;
            ReadEntry(file, 2, envelope, codes);
            MMSoundByteDecoderState state;
            state.fChannels = 2;
            int16_t samples[4];
            UUSoundBytesDecode(state, codes.data(), 4, samples);
            // Left and right alternate and each keeps its own running value. The third code, 121,
            // adds 1 to the left 3391; with one value shared by both channels it would have given
            // -941.
            EXPECT_EQ(std::vector<int16_t>(samples, samples + 4), (std::vector<int16_t>{3391, -942, 3392, 0}));

            // Outside the tables.
            EXPECT_EQ(file.RateCode(5), 0);
            EXPECT_FALSE(file.IsSixteenBit(-1));
            EXPECT_EQ(file.EnvelopeSize(-1), 0);
            EXPECT_EQ(file.DataSize(5), 0);
            EXPECT_EQ(file.DecodedLength(5), 0);
            EXPECT_TRUE(file.CloseIfOpen());
            EXPECT_TRUE(AFErrorState::NoErrorPending());
            // A closed file keeps no tables.
            EXPECT_FALSE(file.IsCompressed(2));
            EXPECT_EQ(file.EnvelopeSize(1), 0);
        }
    }
}

// A value table is read whatever number of entries uses it (as the file's
// sparse or dense form), and a value is taken only from an entry whose flag
// says it has one.
TEST_F(MMSoundResourceFileTest, ValueTablesAnswerOnlyForFlaggedEntries) {
    // The counts run from no flagged entry through half of the ten to all of them, so the value
    // table is read at very different fillings.
    for (const int compressedCount : {0, 1, 5, 6, 10}) {
        SCOPED_TRACE(compressedCount);
        std::vector<FixtureEntry> entries;
        for (int i = 0; i < 10; ++i) {
            const bool compressed = i < compressedCount;
            // Sizes run from 2 to 11 codes or samples, so a value taken from the wrong entry would
            // show.
            const size_t n = static_cast<size_t>(2 + i);
            FixtureEntry e{"e", 0, 0x04, static_cast<uint8_t>(compressed ? 1 : 0), {}, {}, {}, 0};
            if (compressed) {
                e.bytes = Bytes(n, 120);
                e.decoded = static_cast<uint32_t>(2 * n);
            } else {
                e.samples = std::vector<int16_t>(n, 1);
                e.decoded = 0xFFFFFF00u + static_cast<uint32_t>(i); // not used: not compressed
            }
            // Entries without an envelope hold envelope values of their
            // own in some files; they are not used either.
            entries.push_back(e);
        }
        Layout l;
        Bytes bytes = HandMadeFile(true, entries, &l);
        Writer w(true);
        // Puts the finished file back into a big-endian writer, because Patch then stores the new
        // values in the file's own byte order.
        w.Data() = bytes;
        // These sizes exceed the entries they belong to. With envelope mode 0 they must be
        // ignored; taken seriously, they would make the file inconsistent.
        for (size_t i = 0; i < 10; ++i) w.Patch(l.envelopeSizes + 4 * i, 1000 + static_cast<uint32_t>(i), 4);
        WriteFile("values.mma", w.Data());
        MMSoundResourceFile file;
        // Opened without verification, since the patches came after the checksum was written.
        ASSERT_TRUE(file.Open(fDirectory, "values.mma", false, false));
        for (int32_t i = 0; i < 10; ++i) {
            EXPECT_EQ(file.EnvelopeSize(i), 0) << i;
            // Entry 3 holds 5 codes in 5 bytes when compressed and 5 samples in 10 bytes
            // otherwise. Its decoded length is 10 either way.
            EXPECT_EQ(file.DataSize(i), 2 * (2 + i) / (i < compressedCount ? 2 : 1)) << i;
            EXPECT_EQ(file.DecodedLength(i), 2 * (2 + i)) << i;
        }
    }
}

TEST_F(MMSoundResourceFileTest, RefusesDamagedFilesWithTheSoundCodes) {
    const std::vector<FixtureEntry>& entries = Entries();
    Layout l;
    const Bytes good = HandMadeFile(false, entries, &l);
    // The undamaged file must pass, checksum included, so that each refusal below can be put down
    // to its one patched field.
    ASSERT_EQ(OpenCode(good, true), 0);

    struct Damage {
        const char* what;
        size_t at;
        uint32_t value;
        int width;
        // Zero means that the patched file must still open.
        int32_t code;
    };
    // Numbers behind some cases: entry 1 is 2 + 6 = 8 bytes, so an envelope of 9 cannot fit.
    // Format 0x4C makes it 16-bit stereo, where 6 bytes are one and a half frames. Entry 3 has 441
    // codes, so its decoded length must be 882, and as stereo it would end in half a frame.
    const Damage damages[] = {
        {"sub-version 6", l.subVersion, 6, 2, MME_SOUND_RESOURCE_FILE_BAD_VERSION_NUMBER},
        {"entries start inside the sound header", l.offsets, static_cast<uint32_t>(l.headerEnd - 1), 4,
         MME_SOUND_RESOURCE_FILE_BAD_HEADER},
        {"an envelope larger than its entry", l.envelopeSizes + 4, 9, 4, MME_SOUND_RESOURCE_FILE_BAD_HEADER},
        {"an envelope of 4 GB", l.envelopeSizes + 4, 0xFFFFFFFFu, 4, MME_SOUND_RESOURCE_FILE_BAD_HEADER},
        {"a compressed 8-bit entry", l.storage + 1, 1, 1, MME_SOUND_RESOURCE_FILE_BAD_HEADER},
        {"a decoded length that is not two bytes per code", l.decodedLengths + 12, 880, 4,
         MME_SOUND_RESOURCE_FILE_BAD_HEADER},
        {"a compressed stereo entry of half a frame", l.formats + 3, 0x2C, 1, MME_SOUND_RESOURCE_FILE_BAD_HEADER},
        {"16-bit data of an odd size", l.formats + 1, 0x4C, 1, MME_SOUND_RESOURCE_FILE_BAD_HEADER},
        {"8-bit stereo data of half a frame", l.formats + 4, 0x08, 1, 0}, // 1764 bytes: whole frames
        {"a streamed entry with rate code 3", l.formats, 0x37, 1, 0},
    };
    for (const Damage& d : damages) {
        Writer w(false);
        // Each round starts from a fresh copy, so damages do not add up. The file is opened
        // without verification, because otherwise the stale checksum would be reported instead of
        // the field's own error.
        w.Data() = good;
        w.Patch(d.at, d.value, d.width);
        EXPECT_EQ(OpenCode(w.Data()), d.code) << d.what;
    }

    // The file ends inside the sound header; its entries (all empty) start
    // where it ends, so the container's own checks pass.
    {
        std::vector<FixtureEntry> empty;
        for (int i = 0; i < 3; ++i) empty.push_back({"x", 0, 0x04, 0, {}, {}, {}, 0});
        Layout e;
        Bytes bytes = HandMadeFile(false, empty, &e);
        // Three storage bytes are kept, so the file ends exactly where the envelope sizes should
        // begin.
        const size_t cut = e.storage + 3;
        bytes.resize(cut);
        Writer w(false);
        w.Data() = bytes;
        // All four offsets, the end offset included, are moved to the new file end. Left alone,
        // they would point past it and a different check would fail first.
        for (size_t i = 0; i <= 3; ++i) w.Patch(e.offsets + 4 * i, static_cast<uint32_t>(cut), 4);
        EXPECT_EQ(OpenCode(w.Data()), MME_SOUND_RESOURCE_FILE_BAD_READ);
        // Cut in the decoded lengths: the same.
        Bytes longer = HandMadeFile(false, empty, &e);
        // Two bytes into the first decoded length: a partly present value is a read error too.
        longer.resize(e.decodedLengths + 2);
        Writer v(false);
        v.Data() = longer;
        for (size_t i = 0; i <= 3; ++i) v.Patch(e.offsets + 4 * i, static_cast<uint32_t>(longer.size()), 4);
        EXPECT_EQ(OpenCode(v.Data()), MME_SOUND_RESOURCE_FILE_BAD_READ);
    }

    // A file of another kind.
    Bytes pictures = good;
    // Replaces the whole 16-byte kind name, zero padding included, and leaves the rest of the file
    // valid.
    std::memcpy(pictures.data(), "ZURO Pictures\0\0\0", 16);
    EXPECT_EQ(OpenCode(pictures), MME_SOUND_RESOURCE_FILE_BAD_HEADER);
    // A changed byte fails the checksum when verified.
    Bytes changed = good;
    // The last byte belongs to the samples of the last entry, which no header check looks at, so
    // the checksum alone can reveal the change.
    changed.back() ^= 1;
    EXPECT_EQ(OpenCode(changed, true), MME_SOUND_RESOURCE_FILE_BAD_CHECKSUM);
    EXPECT_EQ(OpenCode(changed, false), 0);
}

// ----------------------------------------------------------------------------
// Writing

TEST_F(MMSoundResourceFileTest, WriterWritesTheLayoutByteForByte) {
    const std::vector<FixtureEntry>& entries = Entries();
    const auto n = static_cast<int32_t>(entries.size());
    {
        MMSoundResourceFile file;
        ASSERT_TRUE(file.Create(fDirectory, "written.mma", n, kFileNumber));
        // The tables are complete before RewriteHeader, and the offsets follow as the entries are
        // written. Setting a value does not depend on the flags: the last entry's decoded length
        // is stored although it is not compressed.
        for (int32_t i = 0; i < n; ++i) {
            const FixtureEntry& e = entries[static_cast<size_t>(i)];
            ASSERT_TRUE(file.SetRateCode(i, e.format & 3));
            ASSERT_TRUE(file.SetSixteenBit(i, (e.format & 4) != 0));
            ASSERT_TRUE(file.SetStereo(i, (e.format & 8) != 0));
            ASSERT_TRUE(file.SetStreamMode(i, (e.format >> 4) & 3));
            ASSERT_TRUE(file.SetEnvelopeMode(i, e.format >> 6));
            ASSERT_TRUE(file.SetCompressed(i, e.storage != 0));
            ASSERT_TRUE(file.SetEnvelopeSize(i, static_cast<uint32_t>(e.envelope.size())));
            ASSERT_TRUE(file.SetDecodedLength(i, e.decoded));
            ASSERT_TRUE(file.SetSubfileName(i, e.name));
            ASSERT_TRUE(file.SetSubfileValue(i, e.value));
        }
        ASSERT_TRUE(file.RewriteHeader());
        for (int32_t i = 0; i < n; ++i) {
            const FixtureEntry& e = entries[static_cast<size_t>(i)];
            UURandomAccessStream& stream = file.Stream();
            ASSERT_TRUE(file.SetEntryOffset(i, static_cast<uint32_t>(stream.Tell())));
            stream.WriteBytes(e.envelope.data(), static_cast<int32_t>(e.envelope.size()));
            stream.WriteShorts(e.samples.data(), static_cast<int32_t>(e.samples.size()));
            ASSERT_TRUE(stream.WriteBytes(e.bytes.data(), static_cast<int32_t>(e.bytes.size())));
        }
        ASSERT_TRUE(file.SetEndOffset());
        ASSERT_TRUE(file.CloseWithChecksum(true));
    }
    EXPECT_TRUE(AFErrorState::NoErrorPending());
    // Equality covers offsets, checksum and padding as well as the tables. The reference is
    // little-endian because that is the order the writer produces.
    EXPECT_EQ(ReadFile("written.mma"), HandMadeFile(false, entries));

    // And it reads back.
    MMSoundResourceFile file;
    ASSERT_TRUE(file.Open(fDirectory, "written.mma", true, true));
    EXPECT_EQ(file.DecodedLength(3), 882);
    EXPECT_EQ(file.EnvelopeSize(2), 3);
}

TEST_F(MMSoundResourceFileTest, SettersChangeOnlyTheirFieldAndRefuseWhatDoesNotFit) {
    MMSoundResourceFile file;
    // Not in use: refused without touching anything.
    EXPECT_FALSE(file.SetRateCode(0, 1));
    // The refusal must leave an error recorded, not just return false. It is cleared so that the
    // steps below start without one.
    EXPECT_EQ(AFErrorState::Code(), AFE_FAILURE_WITHOUT_ERROR);
    AFErrorState::Clear();

    ASSERT_TRUE(file.Create(fDirectory, "fields.mma", 2, 1));
    ASSERT_TRUE(file.SetRateCode(1, 3));
    ASSERT_TRUE(file.SetSixteenBit(1, true));
    ASSERT_TRUE(file.SetStereo(1, true));
    ASSERT_TRUE(file.SetStreamMode(1, 2));
    ASSERT_TRUE(file.SetEnvelopeMode(1, 1));
    ASSERT_TRUE(file.SetCompressed(1, true));
    // Replaces mode 2 by mode 1. A setter that merely added bits would leave 3, so the old field
    // has to be cleared first.
    ASSERT_TRUE(file.SetStreamMode(1, 1));
    // Accepted although the entry is marked compressed: setters look at one field at a time, and
    // the combination is refused when a file is opened.
    ASSERT_TRUE(file.SetSixteenBit(1, false));
    EXPECT_EQ(file.RateCode(1), 3);
    EXPECT_FALSE(file.IsSixteenBit(1));
    EXPECT_TRUE(file.IsStereo(1));
    EXPECT_EQ(file.StreamMode(1), 1);
    EXPECT_EQ(file.EnvelopeMode(1), 1);
    EXPECT_TRUE(file.IsCompressed(1));
    // Entry 0 was not set at all, so it shows whether a setter reached beyond its own entry.
    EXPECT_EQ(file.RateCode(0), 0);
    EXPECT_FALSE(file.IsCompressed(0));

    const struct {
        const char* what;
        // The lambdas capture nothing, which is what lets them convert to plain function pointers.
        bool (*set)(MMSoundResourceFile&);
    } refusals[] = {
        {"rate code 4", [](MMSoundResourceFile& f) { return f.SetRateCode(0, 4); }},
        {"stream mode -1", [](MMSoundResourceFile& f) { return f.SetStreamMode(0, -1); }},
        {"envelope mode 4", [](MMSoundResourceFile& f) { return f.SetEnvelopeMode(0, 4); }},
        {"entry 2", [](MMSoundResourceFile& f) { return f.SetStereo(2, true); }},
        {"entry -1", [](MMSoundResourceFile& f) { return f.SetEnvelopeSize(-1, 1); }},
        {"entry 2's length", [](MMSoundResourceFile& f) { return f.SetDecodedLength(2, 1); }},
    };
    for (const auto& r : refusals) {
        // Cleared in each round, so the code checked below comes from this refusal and not from
        // the one before.
        AFErrorState::Clear();
        EXPECT_FALSE(r.set(file)) << r.what;
        EXPECT_EQ(AFErrorState::Code(), AFE_FAILURE_WITHOUT_ERROR) << r.what;
    }
    AFErrorState::Clear();
    // Refused values must leave the field as it was and not store their low bits.
    EXPECT_EQ(file.RateCode(0), 0);
    EXPECT_EQ(file.StreamMode(0), 0);
    // Given up: the half-written file is deleted.
    EXPECT_FALSE(file.FreeTables(true, true));
    EXPECT_FALSE(fs::exists(fRoot + "fields.mma"));
}
