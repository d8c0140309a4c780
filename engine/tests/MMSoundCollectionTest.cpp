/*
 * Checks how an opened sound file is registered, cached and turned into sources that deliver PCM
 * bytes. The fixture writes a file of six entries, opens it and hands the loader to its tests,
 * which compare what sources deliver with the entries kept in memory. Sounds that fit the budget
 * are served from a locked cache block; longer ones begin in the block and continue from the file.
 * Loaders belong to a shared collection, so teardown deletes them, and the tests destroy their
 * sources before that.
 */
#include "engine/MMSoundCollection.h"

#include "engine/MMSoundByteCodec.h"
#include "engine/MMSoundHandle.h"
#include "engine/MMSoundLoader.h"
#include "engine/MMSoundResourceFile.h"
#include "engine/MMSoundSource.h"
#include "foundation/AFErrorState.h"
#include "foundation/AFPulseTask.h"
#include "foundation/UUPath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// MakeResourceID joins this with an entry index to form a sound ID. The big-endian file and the
// damaged file below carry the same number as the fixture's file, so their IDs coincide with its
// IDs.
constexpr uint16_t kFileNumber = 5;

// One entry as the tests want it written, kept afterwards as the reference for what a source must
// deliver. The defaults describe an 11025 Hz 8-bit mono sound that is neither streamed nor
// compressed.
struct Entry {
    int32_t rateCode = 0;
    bool sixteenBit = false;
    bool stereo = false;
    int32_t streamMode = 0;
    Bytes envelope;  // written first, envelope mode 1 when not empty
    Bytes data;      // as stored in the file
    // Has no initializer: the elements of a sized vector are value-initialised and get 0, but a
    // plain local Entry must assign it, as Compressed does.
    int32_t decoded; // compressed entries: decoded length; else 0
    bool compressed = false;
};

// Repeatable noise from a linear congruential generator, taking bits 16 to 23 of each state. Seed
// 1 gives the state 1103527590, whose first byte is 198. Different seeds keep the entries
// distinguishable, so data served from the wrong entry shows up as a mismatch.
Bytes Pattern(size_t n, uint32_t seed) {
    Bytes bytes(n);
    uint32_t x = seed;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// Smooth 16-bit samples, so that the sound-byte code has something to follow.
std::vector<int16_t> Wave(size_t n) {
    std::vector<int16_t> samples(n);
    // A ramp in steps of 37 that wraps within -10000 to 9999: sample 540 is 9980 and sample 541 is
    // -9983.
    for (size_t i = 0; i < n; ++i) samples[i] = static_cast<int16_t>((static_cast<int32_t>(i * 37) % 20000) - 10000);
    return samples;
}

// Builds an entry by encoding Wave at one code byte per 16-bit sample. The sample count covers
// both channels together, so 3000 stereo samples are 1500 frames, stored in 3000 bytes and decoded
// to 6000.
Entry Compressed(int32_t rateCode, bool stereo, int32_t streamMode, size_t samples) {
    Entry e;
    e.rateCode = rateCode;
    e.sixteenBit = true;
    e.stereo = stereo;
    e.streamMode = streamMode;
    e.compressed = true;
    const std::vector<int16_t> wave = Wave(samples);
    MMSoundByteEncoderState state;
    state.fChannels = stereo ? 2 : 1;
    e.data.resize(samples);
    UUSoundBytesCompress(state, wave.data(), static_cast<int32_t>(samples), e.data.data());
    e.decoded = static_cast<int32_t>(2 * samples);
    return e;
}

// The PCM bytes a compressed entry decodes to, in one call.
Bytes Decoded(const Entry& e) {
    // One code yields one sample, so the stored byte count is also the sample count. The copy
    // below keeps the samples in the machine's byte order, which is the order sources deliver.
    std::vector<int16_t> samples(e.data.size());
    MMSoundByteDecoderState state;
    state.fChannels = e.stereo ? 2 : 1;
    UUSoundBytesDecode(state, e.data.data(), static_cast<int32_t>(e.data.size()), samples.data());
    Bytes out(2 * samples.size());
    std::memcpy(out.data(), samples.data(), out.size());
    return out;
}

// The entries of the test file.
//   0  11025 Hz 16-bit mono, not streamed
//   1  streamed mode but short (fits the budget), with an envelope
//   2  11025 Hz 8-bit mono, streamed and longer than its budget (16384),
//      with an envelope
//   3  compressed 22050 Hz stereo, not streamed
//   4  compressed 22050 Hz stereo, streamed: 100000 codes, budget 131072 of
//      decoded bytes = 65536 codes cached
//   5  44100 Hz (rate code 3) 16-bit stereo, not streamed
std::vector<Entry> Entries() {
    std::vector<Entry> entries(6);
    entries[0].sixteenBit = true;
    entries[0].data = Pattern(2000, 1);
    entries[1].streamMode = 1;
    entries[1].envelope = Pattern(7, 2);
    entries[1].data = Pattern(3000, 3);
    entries[2].streamMode = 2;
    entries[2].envelope = Pattern(91, 4);
    entries[2].data = Pattern(40000, 5);
    entries[3] = Compressed(1, true, 0, 3000);
    // With 65536 codes cached, the remaining 34464 have to come from the file while the source is
    // read.
    entries[4] = Compressed(1, true, 1, 100000);
    entries[5].rateCode = 3;
    entries[5].sixteenBit = true;
    entries[5].stereo = true;
    entries[5].data = Pattern(400, 6);
    return entries;
}

// Writes the entries with the sound file's own writing code.
bool WriteSoundFile(const UUDirectory& directory, const char* name, const std::vector<Entry>& entries) {
    // The order matters: the tables are filled first, RewriteHeader then leaves the stream where
    // the entries begin, and each offset is taken from the stream position. The return value is
    // false as soon as a table, offset or closing step is refused.
    MMSoundResourceFile file;
    const auto n = static_cast<int32_t>(entries.size());
    if (!file.Create(directory, name, n, kFileNumber)) return false;
    for (int32_t i = 0; i < n; ++i) {
        const Entry& e = entries[static_cast<size_t>(i)];
        if (!(file.SetRateCode(i, e.rateCode) && file.SetSixteenBit(i, e.sixteenBit) && file.SetStereo(i, e.stereo) &&
              file.SetStreamMode(i, e.streamMode) && file.SetEnvelopeMode(i, e.envelope.empty() ? 0 : 1) &&
              file.SetCompressed(i, e.compressed) &&
              file.SetEnvelopeSize(i, static_cast<uint32_t>(e.envelope.size())) &&
              file.SetDecodedLength(i, static_cast<uint32_t>(e.decoded)))) {
            return false;
        }
    }
    if (!file.RewriteHeader()) return false;
    UURandomAccessStream& stream = file.Stream();
    for (int32_t i = 0; i < n; ++i) {
        const Entry& e = entries[static_cast<size_t>(i)];
        // Taken before the envelope is written, because an entry starts with its envelope and the
        // data follows directly.
        if (!file.SetEntryOffset(i, static_cast<uint32_t>(stream.Tell()))) return false;
        stream.WriteBytes(e.envelope.data(), static_cast<int32_t>(e.envelope.size()));
        stream.WriteBytes(e.data.data(), static_cast<int32_t>(e.data.size()));
    }
    // The end offset bounds the last entry, whose size has no following entry to be measured
    // against.
    return file.SetEndOffset() && file.CloseWithChecksum(true);
}

// Everything a source delivers, read with the wait flag in odd-sized chunks.
Bytes ReadAll(UUInputStream& source) {
    Bytes out;
    // An odd length makes requests end inside 16-bit samples and stereo frames, so a source has to
    // carry on correctly from the middle of one.
    Bytes buffer(777);
    for (;;) {
        const int32_t got = source.Read(buffer.data(), static_cast<int32_t>(buffer.size()), true);
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
        // With the wait flag set, zero bytes means the end of the sound and not merely that no
        // data is ready yet.
        if (got == 0) break;
    }
    return out;
}

// Reads the counter in the first four bytes of a cache block: the number of memory sources, or -1
// while one source streams. It has meaning just for entries with a stream mode, since other blocks
// start directly with sound data, and the entry must be loaded.
int32_t UseCounter(MMSoundLoader& loader, int32_t index) {
    int32_t counter = 0;
    std::memcpy(&counter, loader.Cache().EntryData(index), sizeof counter);
    return counter;
}

class MMSoundCollectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, since mkdtemp replaces the X characters in place with the name it
        // created.
        char pattern[] = "/tmp/mmsoundcollection-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = std::string(pattern) + "/";
        ASSERT_TRUE(fDirectory.Set(fRoot.c_str()));
        AFErrorState::Clear();
        fEntries = Entries();
        ASSERT_TRUE(WriteSoundFile(fDirectory, "sounds.mma", fEntries));
        fLoader = MMOpenSoundFile(fDirectory, "sounds.mma");
        ASSERT_NE(fLoader, nullptr);
    }
    void TearDown() override {
        // Frees the loader behind fLoader and its open file before the directory is removed.
        MMSoundCollection::DeleteAll();
        // Streamed tests point this global at a manager on their own stack, so it must not outlive
        // the test.
        gSoundPulseTaskManager.store(nullptr);
        AFErrorState::Clear();
        fs::remove_all(fRoot);
    }

    std::string fRoot;
    UUDirectory fDirectory;
    std::vector<Entry> fEntries;
    MMSoundLoader* fLoader = nullptr; // deleted by DeleteAll
};

} // namespace

// ----------------------------------------------------------------------------
// Registry, facts and layout

TEST_F(MMSoundCollectionTest, RegistersUnderItsFileNumberAndAnswersTheFileFacts) {
    const MMSoundID id = MakeResourceID(kFileNumber, 3);
    EXPECT_EQ(MMSoundCollection::FromSoundID(id), fLoader);
    EXPECT_EQ(MMSoundCollection::FromSoundID(-1), nullptr);
    EXPECT_EQ(MMSoundCollection::GlobalSoundID(fLoader, 3), id);
    EXPECT_EQ(MMSoundCollection::GlobalSoundID(nullptr, 3), -1);

    // The code is a sum: 1, 2 or 4 for 11025, 22050 or 44100 Hz, plus 8 for 16-bit and 16 for
    // stereo. Entry 3 thus gives 2 + 8 + 16 = 26.
    EXPECT_EQ(fLoader->Format(0).Code(), 1u + 8u);
    EXPECT_EQ(fLoader->Format(2).Code(), 1u);
    EXPECT_EQ(fLoader->Format(3).Code(), 2u + 8u + 16u);
    EXPECT_EQ(fLoader->Format(5).Code(), 4u + 8u + 16u); // rate code 3 plays at 44100 Hz
    EXPECT_EQ(fLoader->DecodedLength(4), 200000);
    // 2000 bytes of 16-bit mono are 1000 frames, which last 90 ms after truncation.
    EXPECT_EQ(fLoader->DurationMs(0), 1000 * 1000 / 11025);
    EXPECT_FALSE(fLoader->HasEnvelope(0));
    EXPECT_TRUE(fLoader->HasEnvelope(2));

    // Invalidates fLoader, so the check that follows goes through the ID alone. Teardown calls
    // DeleteAll again, which must be harmless on an empty collection.
    MMSoundCollection::DeleteAll();
    EXPECT_EQ(MMSoundCollection::FromSoundID(id), nullptr);
}

// The figures before rounding are 1.48 times the bytes per second. For 88200 that is 130536, or
// 31.87 pages of 4096 bytes, so the budget becomes 32 pages, 131072 bytes.
TEST(MMSoundStreamBudget, IsAboutOneAndAHalfSecondsInWholePages) {
    struct Case {
        uint32_t format;
        int32_t budget;
    } const cases[] = {
        {2 + 8 + 16, 32 * 4096}, // 88200 bytes a second: 130536 rounded up
        {1, 4 * 4096},           // 11025: 16317 rounded up
        {4 + 8 + 16, 64 * 4096}, // 176400: 261072 rounded up
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MMSoundStreamBudget(MMSoundFormat(c.format)), c.budget) << c.format;
    }
}

TEST_F(MMSoundCollectionTest, TheCacheBlockHoldsCounterDataThenEnvelope) {
    const struct {
        int32_t index, prefix, body, tail;
    } cases[] = {
        {0, 0, 2000, 0},
        {1, 4, 3000, 7},
        {2, 4, 16384, 91},      // streamed: only the budget is cached
        {4, 4, 131072 / 2, 0},  // compressed: half the decoded budget
    };
    // The prefix is the use counter, and it depends on the stream mode rather than the length:
    // entry 1 fits the budget and still has one, while entry 0 has none.
    for (const auto& c : cases) {
        const MMSoundCacheLayout layout = fLoader->Layout(c.index);
        EXPECT_EQ(layout.fPrefix, c.prefix) << c.index;
        EXPECT_EQ(layout.fBody, c.body) << c.index;
        EXPECT_EQ(layout.fTail, c.tail) << c.index;
    }
    // The envelope precedes the data in the file and follows it in the block.
    ASSERT_TRUE(fLoader->EnsureLoaded(2));
    const auto* block = static_cast<const uint8_t*>(fLoader->Cache().EntryData(2));
    EXPECT_EQ(fLoader->Cache().EntrySizeInCache(2), 4u + 16384u + 91u);
    // Loading alone creates no source, so the counter starts at zero.
    EXPECT_EQ(UseCounter(*fLoader, 2), 0);
    EXPECT_EQ(Bytes(block + 4, block + 4 + 16384), Bytes(fEntries[2].data.begin(), fEntries[2].data.begin() + 16384));
    EXPECT_EQ(Bytes(block + 4 + 16384, block + 4 + 16384 + 91), fEntries[2].envelope);
    // Gives back the lock that EnsureLoaded took; the Purge further down needs an unlocked entry.
    fLoader->Cache().Unlock(2);

    // Envelope serves from the cache, or loads the entry for it.
    const MMByteBlock cached = fLoader->Envelope(2);
    ASSERT_EQ(cached.Length(), 91);
    EXPECT_EQ(Bytes(cached.Bytes(), cached.Bytes() + 91), fEntries[2].envelope);
    fLoader->Purge(2);
    EXPECT_FALSE(fLoader->Cache().IsLoaded(2));
    // Entry 1 has not been loaded in this test, so this call takes the loading path. It must leave
    // the block cached but hold no lock on it.
    const MMByteBlock envelope = fLoader->Envelope(1);
    ASSERT_EQ(envelope.Length(), 7);
    EXPECT_EQ(Bytes(envelope.Bytes(), envelope.Bytes() + 7), fEntries[1].envelope);
    EXPECT_TRUE(fLoader->Cache().IsLoaded(1));
    EXPECT_FALSE(fLoader->Cache().IsLocked(1));
    EXPECT_EQ(fLoader->Envelope(0).Length(), 0);
}

// ----------------------------------------------------------------------------
// Sources from memory

TEST_F(MMSoundCollectionTest, CachedSoundsAreServedFromMemoryToSeveralSources) {
    // These entries have no stream mode and so no counter; the lock alone keeps their block in
    // memory while a source exists.
    for (int32_t index : {0, 3, 5}) {
        UUOwned<MMLoaderSoundSource> source = fLoader->CreateSource(index);
        ASSERT_TRUE(source.IsSet()) << index;
        EXPECT_EQ(source->Format(), fLoader->Format(index));
        const Entry& e = fEntries[static_cast<size_t>(index)];
        EXPECT_EQ(ReadAll(*source), e.compressed ? Decoded(e) : e.data) << index;
        EXPECT_TRUE(source->AtEnd());
        // Reaching the end does not release the block, because the source could still seek back.
        // The lock goes with the source.
        EXPECT_TRUE(fLoader->Cache().IsLocked(index));
        source.Delete();
        EXPECT_FALSE(fLoader->Cache().IsLocked(index));
        EXPECT_TRUE(fLoader->Cache().IsLoaded(index));
    }

    // A short streamed-mode sound: any number of sources, counted.
    UUOwned<MMLoaderSoundSource> first = fLoader->CreateSource(1);
    UUOwned<MMLoaderSoundSource> second = fLoader->CreateSource(1);
    ASSERT_TRUE(first.IsSet());
    ASSERT_TRUE(second.IsSet());
    EXPECT_EQ(UseCounter(*fLoader, 1), 2);
    EXPECT_EQ(ReadAll(*second), fEntries[1].data);
    // Positions count from the start of the sound data, not of the block, so the counter in front
    // is not included. Reading without the wait flag still gives all ten bytes, since the sound is
    // entirely in memory.
    second->Seek(1000);
    Bytes some(10);
    EXPECT_EQ(second->Read(some.data(), 10, false), 10);
    EXPECT_EQ(some, Bytes(fEntries[1].data.begin() + 1000, fEntries[1].data.begin() + 1010));
    second.Delete();
    EXPECT_EQ(UseCounter(*fLoader, 1), 1);
    EXPECT_EQ(ReadAll(*first), fEntries[1].data);
    first.Delete();
    EXPECT_EQ(UseCounter(*fLoader, 1), 0);
    EXPECT_TRUE(fLoader->Cache().IsLoaded(1));
    EXPECT_FALSE(fLoader->Cache().IsLocked(1));
}

// ----------------------------------------------------------------------------
// Streamed sources

class MMSoundCollectionStreamTest : public MMSoundCollectionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MMSoundCollectionStreamTest, LongSoundsStreamOneSourceAtATime) {
    // Runs once without a pulse manager and once with a started one; the bytes delivered must be
    // the same both ways. The global is set before any source is created.
    AFPulseTaskManager manager;
    if (GetParam()) {
        manager.Start();
        gSoundPulseTaskManager.store(&manager);
    }
    for (int32_t index : {2, 4}) {
        const Entry& e = fEntries[static_cast<size_t>(index)];
        for (int round = 0; round < 2; ++round) {
            UUOwned<MMLoaderSoundSource> source = fLoader->CreateSource(index);
            ASSERT_TRUE(source.IsSet()) << index;
            EXPECT_EQ(UseCounter(*fLoader, index), -1);
            // Streaming already: no second source.
            EXPECT_FALSE(fLoader->CreateSource(index).IsSet());
            // The refused request must not leave a lock behind, or the entry could not be unloaded
            // when the real source goes.
            EXPECT_EQ(fLoader->Cache().LockCount(index), 1);
            EXPECT_EQ(ReadAll(*source), e.compressed ? Decoded(e) : e.data) << index << " round " << round;
            source.Delete();
            // The ring no longer holds the sound's start: unloaded, and the
            // next source reloads it from the file.
            EXPECT_FALSE(fLoader->Cache().IsLoaded(index));
        }
    }
    manager.Stop();
}

// Bool supplies false and true, for the big-endian test below as well, since it uses the same
// fixture.
INSTANTIATE_TEST_SUITE_P(PulseThread, MMSoundCollectionStreamTest, ::testing::Bool());

// ----------------------------------------------------------------------------
// Files in the other byte order

namespace {

// A sound file in big-endian order ("MM"), field by field from the layout:
// the writing code only writes "II". Entries are 11025 Hz 16-bit mono; the
// stream modes are given.
Bytes BigEndianFile(const std::vector<std::vector<int16_t>>& sounds, const std::vector<uint8_t>& streamModes) {
    // For two sounds the tables take 144 bytes, so the first entry begins at 144. With 1000 and
    // 20000 samples the second begins at 2144 and the file ends at 42144.
    Bytes out;
    auto put = [&out](uint32_t v, int width) {
        for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto text = [&out](const char* t, size_t width) {
        for (size_t i = 0; i < width; ++i) out.push_back(i < std::strlen(t) ? static_cast<uint8_t>(t[i]) : 0);
    };
    const auto n = static_cast<uint32_t>(sounds.size());
    text("ZURO Sounds", 16);
    text("MM", 2);
    put(3, 2);
    put(0, 4); // checksum, not verified when a sound file is opened
    put(kFileNumber, 2);
    put(0, 4);
    put(0, 4);
    put(n, 2);
    const size_t offsets = out.size();
    // Placeholders for one offset per entry plus the end offset; patch fills them in once the
    // positions are known.
    for (uint32_t i = 0; i <= n; ++i) put(0, 4);
    put(0, 2);
    for (uint32_t i = 0; i < n; ++i) text("big", 32);
    for (uint32_t i = 0; i < n; ++i) put(0, 4);
    put(7, 2);
    // 0x04 marks 16-bit data and the stream mode sits from bit 4 up, so mode 1 gives 0x14. Rate,
    // stereo and envelope bits stay zero.
    for (uint32_t i = 0; i < n; ++i) put(0x04u | (static_cast<uint32_t>(streamModes[i]) << 4), 1);
    for (uint32_t i = 0; i < n; ++i) put(0, 1);
    for (uint32_t i = 0; i < 2 * n; ++i) put(0, 4);
    // Stores the current size as offset i, highest byte first, so it has to be called before the
    // entry's samples are appended.
    auto patch = [&out, offsets](uint32_t i) {
        const auto v = static_cast<uint32_t>(out.size());
        for (int k = 0; k < 4; ++k) out[offsets + 4 * i + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * (3 - k)));
    };
    for (uint32_t i = 0; i < n; ++i) {
        patch(i);
        // The first Wave sample, -10000, is 0xD8F0 and goes out as D8, F0.
        for (const int16_t sample : sounds[i]) put(static_cast<uint16_t>(sample), 2);
    }
    patch(n);
    return out;
}

} // namespace

TEST_P(MMSoundCollectionStreamTest, BigEndianSamplesComeOutInTheMachinesOrder) {
    // The file opened below has the file number of the fixture's file, so that loader is removed
    // first. fLoader must not be used from here on.
    MMSoundCollection::DeleteAll();
    AFPulseTaskManager manager;
    if (GetParam()) {
        manager.Start();
        gSoundPulseTaskManager.store(&manager);
    }
    // 20000 samples are 40000 bytes: more than the 32768 of the budget.
    std::vector<std::vector<int16_t>> sounds{Wave(1000), Wave(20000)};
    // The first sound is served wholly from memory and the second is streamed, so both paths have
    // to swap the bytes.
    const Bytes file = BigEndianFile(sounds, {0, 1});
    {
        FILE* f = std::fopen((fRoot + "big.mma").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    MMSoundLoader* loader = MMOpenSoundFile(fDirectory, "big.mma");
    ASSERT_NE(loader, nullptr) << AFErrorState::Code();
    // 22050 bytes a second times 1.48 is 32634, rounded up to eight pages. The last 7232 bytes of
    // the sound are therefore read while streaming.
    EXPECT_EQ(loader->Layout(1).fBody, 32768);
    for (int32_t index : {0, 1}) {
        UUOwned<MMLoaderSoundSource> source = loader->CreateSource(index);
        ASSERT_TRUE(source.IsSet());
        EXPECT_FALSE(source->IsSwapped());
        const std::vector<int16_t>& wave = sounds[static_cast<size_t>(index)];
        Bytes expected(2 * wave.size());
        std::memcpy(expected.data(), wave.data(), expected.size());
        EXPECT_EQ(ReadAll(*source), expected) << index;
    }
    // Done here and not left to teardown, which runs after the local manager has been destroyed.
    MMSoundCollection::DeleteAll();
    manager.Stop();
}

// ----------------------------------------------------------------------------
// Damaged files

TEST_F(MMSoundCollectionTest, ADamagedFileIsRefusedWithItsError) {
    // Entry 0's envelope claims more bytes than the entry holds.
    std::vector<Entry> entries(1);
    entries[0].envelope = Pattern(4, 9);
    entries[0].data = Pattern(10, 9);
    ASSERT_TRUE(WriteSoundFile(fDirectory, "damaged.mma", entries));
    // Patch the envelope size (the first value table behind the flags).
    MMSoundResourceFile probe;
    ASSERT_TRUE(probe.Open(fDirectory, "damaged.mma", false, false));
    // With one entry, each of the two value tables is a single 4-byte number, so the envelope size
    // lies 8 bytes before this offset.
    const uint32_t entryOffset = probe.EntryOffset(0);
    probe.CloseIfOpen();
    // The entry follows the sound header, whose last two values are its
    // envelope size and decoded length.
    const uint32_t envelopeSizeAt = entryOffset - 8;
    {
        FILE* f = std::fopen((fRoot + "damaged.mma").c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        // Little-endian 65535, against an entry of 14 bytes. Opening does not verify the checksum,
        // so the refusal comes from the size check.
        const uint8_t huge[4] = {0xFF, 0xFF, 0, 0};
        std::fseek(f, static_cast<long>(envelopeSizeAt), SEEK_SET);
        std::fwrite(huge, 1, 4, f);
        std::fclose(f);
    }
    AFErrorState::Clear();
    EXPECT_EQ(MMOpenSoundFile(fDirectory, "damaged.mma"), nullptr);
    EXPECT_FALSE(AFErrorState::NoErrorPending());
    // The failed open must not displace the loader already registered under the same file number.
    EXPECT_EQ(MMSoundCollection::FromSoundID(MakeResourceID(kFileNumber, 0)), fLoader);
}

TEST_F(MMSoundCollectionTest, AnEntryThatCannotBeReadGivesNoSource) {
    // The file loses its tail after it was opened: the last entries' reads
    // fail, and nothing of them stays cached.
    fs::resize_file(fRoot + "sounds.mma", fLoader->File()->EntryOffset(5) + 10);
    // Entry 5 needs 400 bytes and the shortened file has 10 of them left.
    EXPECT_FALSE(fLoader->CreateSource(5).IsSet());
    EXPECT_FALSE(fLoader->Cache().IsLoaded(5));
    // One below and one above the valid indices 0 to 5.
    EXPECT_FALSE(fLoader->CreateSource(-1).IsSet());
    EXPECT_FALSE(fLoader->CreateSource(6).IsSet());
}

// ----------------------------------------------------------------------------
// Handles

TEST_F(MMSoundCollectionTest, HandlesHoldOneUseOfTheirEntryEach) {
    MMStandardReferenceManager* uses = fLoader->ReferenceManager();
    const MMSoundID id = MakeResourceID(kFileNumber, 1);
    {
        MMSoundHandle none(-1);
        EXPECT_EQ(none.SoundID(), -1);
        EXPECT_TRUE(none.IsEmpty());
        // No loader has this file number, so the handle falls back to the empty ID instead of
        // keeping one it cannot resolve.
        MMSoundHandle unknown(MakeResourceID(kFileNumber + 1, 1));
        EXPECT_EQ(unknown.SoundID(), -1);
        EXPECT_FALSE(unknown.CreateSource().IsSet());

        MMSoundHandle handle(id);
        EXPECT_EQ(handle.SoundID(), id);
        EXPECT_EQ(uses->UseCount(1), 1);
        EXPECT_TRUE(fLoader->Cache().IsUsed(1));
        {
            MMSoundHandle copy = handle;
            MMSoundHandle other(fLoader, 2);
            // One use each for handle and copy; other still holds entry 2 at this point.
            EXPECT_EQ(uses->UseCount(1), 2);
            other = copy; // acquires 1, releases 2
            EXPECT_EQ(uses->UseCount(1), 3);
            EXPECT_EQ(uses->UseCount(2), 0);
        }
        EXPECT_EQ(uses->UseCount(1), 1);
        EXPECT_EQ(handle.Format(), fLoader->Format(1));
        EXPECT_EQ(handle.DecodedLength(), 3000);
        EXPECT_TRUE(handle.HasEnvelope());
        EXPECT_EQ(handle.Envelope().Length(), 7);
        // Declared after the handle and so destroyed before it: the source ends while the entry is
        // still in use.
        UUOwned<MMLoaderSoundSource> source = handle.CreateSource();
        ASSERT_TRUE(source.IsSet());
        EXPECT_EQ(ReadAll(*source), fEntries[1].data);
    }
    EXPECT_EQ(uses->UseCount(1), 0);

    // The free functions keep the same count as the handles but have no destructor behind them, so
    // the caller must pair them.
    MMAcquireSound(id);
    EXPECT_EQ(uses->UseCount(1), 1);
    MMReleaseSound(id);
    EXPECT_EQ(uses->UseCount(1), 0);
    // Loads the block without holding a lock, which is why the purge below can drop it at once.
    MMPreloadSound(MakeResourceID(kFileNumber, 0));
    EXPECT_TRUE(fLoader->Cache().IsLoaded(0));
    EXPECT_FALSE(fLoader->Cache().IsLocked(0));
    MMPurgeSound(MakeResourceID(kFileNumber, 0));
    EXPECT_FALSE(fLoader->Cache().IsLoaded(0));
}
