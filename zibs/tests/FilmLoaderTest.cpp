// The film loader: buffer sizes, the head read at once and the rest
// streamed on a pulse-task thread under the loader's lock, a second stream of
// one entry, the start-up over the film file list, the film handle and the
// sound sources.

#include "zibs/films/FilmFile.h"
#include "zibs/films/FilmLoader.h"
#include "zibs/tests/FilmFixture.h"

#include "foundation/AFPulseTask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zibs {
namespace {

using filmfixture::FilmFolder;

constexpr uint16_t kFileNumber = 41;

std::vector<uint8_t> Pattern(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    for (size_t k = 0; k < n; ++k) bytes[k] = static_cast<uint8_t>((k * 131 + seed) ^ (k >> 8));
    return bytes;
}

class FilmLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 64 kbit/s for 500 ms is 4096 bytes a read; + 100 extra bytes gives
        // a buffer of 8192 bytes.
        std::vector<FilmEntryDescription> films(3);
        for (FilmEntryDescription& film : films) {
            film.fDataRate = 64;
            film.fLeadTime = 500;
            film.fExtraBytes = 100;
            film.fBox = UUBox(0, 0, 8, 8);
        }
        films[0].fChunks = Pattern(20000, 1);
        films[0].fTracks = {0x40 | 1 | 4, 0x40 | 16};
        films[1].fChunks = Pattern(5000, 2); // shorter than the buffer
        films[2].fChunks = Pattern(3000, 3);
        films[2].fDataRate = 0; // no read size, and extra bytes below zero
        films[2].fExtraBytes = -50;
        fChunks = {films[0].fChunks, films[1].fChunks, films[2].fChunks};
        ASSERT_TRUE(MMWriteFilmFile(fFolder.Directory(), "Films.MMF", kFileNumber, films, {}, false));
    }
    void TearDown() override {
        MMDeleteAllFilmLoaders();
        AFErrorState::Clear();
    }

    // Every byte of the stream, read as the player reads: what is there,
    // waiting for the input when nothing is. between runs after every piece.
    template <class F>
    static std::vector<uint8_t> ReadAll(MMFilmStream& stream, F between) {
        std::vector<uint8_t> bytes;
        UUBufferedInput& input = stream.Input();
        while (!input.AtEnd()) {
            const uint8_t* address = nullptr;
            int32_t n = input.Peek(address);
            if (n == 0) {
                input.Fill();
                n = input.Peek(address);
                if (n == 0) break;
            }
            n = std::min(n, 1500);
            bytes.insert(bytes.end(), address, address + n);
            input.Consume(n);
            between();
        }
        return bytes;
    }
    static std::vector<uint8_t> ReadAll(MMFilmStream& stream) {
        return ReadAll(stream, [] {});
    }

    FilmFolder fFolder;
    std::vector<std::vector<uint8_t>> fChunks;
};

TEST_F(FilmLoaderTest, BufferSizes) {
    MMFilmLoader* loader = MMOpenFilmFile(fFolder.Directory(), "Films.MMF");
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->ReadSize(0), 4096);
    EXPECT_EQ(loader->BufferSize(0), 8192);
    // An entry shorter than the computed buffer gets exactly its size.
    EXPECT_EQ(loader->BufferSize(1), 5000);
    // No positive size from the tables: a page, within the entry.
    EXPECT_EQ(loader->ReadSize(2), 0);
    EXPECT_EQ(loader->BufferSize(2), 3000);
    EXPECT_EQ(loader->BufferSize(3), 0);
    EXPECT_EQ(loader->OpenStream(3), nullptr);
}

// The pulse-task thread refills the ring while this thread consumes it and,
// between pieces, reads another entry's head from the same file under the
// loader's lock.
TEST_F(FilmLoaderTest, StreamsOnThePulseThreadUnderTheLoadersLock) {
    AFPulseTaskManager manager;
    manager.Start();
    MMFilmLoader* loader = MMOpenFilmFile(fFolder.Directory(), "Films.MMF", &manager);
    ASSERT_NE(loader, nullptr);
    {
        std::unique_ptr<MMFilmStream> stream = loader->OpenStream(0);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(loader->UsedWord(0), 1);
        int round = 0;
        const std::vector<uint8_t> bytes = ReadAll(*stream, [&] {
            if (++round % 2 == 0) {
                loader->Preload(1);
            } else {
                loader->Discard(1);
            }
        });
        EXPECT_EQ(bytes, fChunks[0]);
    }
    // The stream gave its entry back.
    EXPECT_FALSE(loader->Cache().IsLoaded(0));
    manager.Stop();
}

TEST_F(FilmLoaderTest, TheHeadIsReadOnceAndTheFirstStreamTakesIt) {
    MMFilmLoader* loader = MMOpenFilmFile(fFolder.Directory(), "Films.MMF");
    ASSERT_NE(loader, nullptr);
    loader->Preload(0);
    ASSERT_TRUE(loader->Cache().IsLoaded(0));
    EXPECT_FALSE(loader->Cache().IsLocked(0));
    std::unique_ptr<MMFilmStream> stream = loader->OpenStream(0);
    ASSERT_NE(stream, nullptr);
    // The ring already holds the head: nothing was read for it.
    EXPECT_EQ(stream->AsyncInput().Filled(), 8192);
    const uint8_t* address = nullptr;
    ASSERT_EQ(stream->Input().Peek(address), 8192);
    EXPECT_EQ(std::memcmp(address, fChunks[0].data(), 8192), 0);
    EXPECT_EQ(ReadAll(*stream), fChunks[0]);
    // Seeking back to 0 reads the start from the file again.
    stream->Input().SeekTo(0);
    EXPECT_EQ(ReadAll(*stream), fChunks[0]);
}

// A second stream of an entry while the first lives reads the file into a
// ring of its own; neither disturbs the other.
TEST_F(FilmLoaderTest, ASecondStreamOfOneEntryReadsItsOwnRing) {
    MMFilmLoader* loader = MMOpenFilmFile(fFolder.Directory(), "Films.MMF");
    ASSERT_NE(loader, nullptr);
    std::unique_ptr<MMFilmStream> first = loader->OpenStream(0);
    std::unique_ptr<MMFilmStream> second = loader->OpenStream(0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->AsyncInput().Filled(), 0);
    const uint8_t* address = nullptr;
    std::vector<uint8_t> a;
    std::vector<uint8_t> b;
    // Interleaved reads.
    for (int k = 0; k < 40; ++k) {
        for (auto [stream, out] : {std::pair{first.get(), &a}, std::pair{second.get(), &b}}) {
            UUBufferedInput& input = stream->Input();
            if (input.Peek(address) == 0) input.Fill();
            const int32_t n = std::min(input.Peek(address), 777);
            out->insert(out->end(), address, address + n);
            input.Consume(n);
        }
    }
    first.reset();
    EXPECT_FALSE(loader->Cache().IsLoaded(0));
    const std::vector<uint8_t> rest = ReadAll(*second);
    b.insert(b.end(), rest.begin(), rest.end());
    EXPECT_EQ(b, fChunks[0]);
    a.resize(std::min(a.size(), fChunks[0].size()));
    EXPECT_TRUE(std::equal(a.begin(), a.end(), fChunks[0].begin()));
}

TEST_F(FilmLoaderTest, StartUpStopsAtAMissingFile) {
    EXPECT_FALSE(MMOpenFilmFiles(fFolder.Directory(), {"Films.MMF", "ZibsMore.MMF"}));
    EXPECT_EQ(AFErrorState::Code(), MME_FILM_RESOURCE_FILE_NOT_FOUND);
    EXPECT_NE(FindFilmLoader(kFileNumber), nullptr);
    AFErrorState::Clear();
    // A second file under a number in use is refused.
    EXPECT_EQ(MMOpenFilmFile(fFolder.Directory(), "Films.MMF"), nullptr);
    EXPECT_EQ(AFErrorState::Code(), MME_RESOURCE_FILE_NUMBER_IN_USE);
}

TEST_F(FilmLoaderTest, TheHandleCountsItsUses) {
    MMFilmLoader* loader = MMOpenFilmFile(fFolder.Directory(), "Films.MMF");
    ASSERT_NE(loader, nullptr);
    const int32_t id = (kFileNumber << 16) | 0;
    {
        MMFilm film(id);
        EXPECT_EQ(film.ResourceID(), id);
        EXPECT_EQ(film.TrackCount(), 2);
        EXPECT_EQ(film.LeadTime(), 500);
        EXPECT_EQ(film.DepthCode(), 1);
        EXPECT_FALSE(film.HasPalette());
        EXPECT_EQ(film.Box(), UUBox(0, 0, 8, 8));
        EXPECT_EQ(loader->ReferenceManager()->UseCount(0), 1);
        MMFilm copy = film;
        EXPECT_EQ(loader->ReferenceManager()->UseCount(0), 2);
        EXPECT_EQ(film.MakeSoundSource(2), nullptr);
        EXPECT_EQ(film.MakeSoundSource(0)->Format().Code(), 2u | 8u);
    }
    EXPECT_EQ(loader->ReferenceManager()->UseCount(0), 0);
    EXPECT_EQ(MMFilm(-1).ResourceID(), -1);
    EXPECT_EQ(MMFilm((kFileNumber + 1) << 16).ResourceID(), -1);
    EXPECT_EQ(MMFilm(id + 3).ResourceID(), -1);
}

TEST(FilmSoundSourceTest, FormatsAndKinds) {
    struct Case {
        uint8_t flags;
        uint32_t format;
    };
    for (const Case& c : std::vector<Case>{{0x40, 1}, {0x41, 2}, {0x42, 4}, {0x43, 1}, {0x44, 9}, {0x4A, 0x14},
                                           {0x5E, 0x1C}}) {
        EXPECT_EQ(FilmTrackFormat(c.flags).Code(), c.format) << int(c.flags);
    }
    EXPECT_NE(dynamic_cast<MMFilmSoundSourceNormal*>(MakeFilmSoundSource(0x40).get()), nullptr);
    EXPECT_NE(dynamic_cast<MMFilmSoundSourceSwapWords*>(MakeFilmSoundSource(0x44).get()), nullptr);
    EXPECT_NE(dynamic_cast<MMFilmSoundSourceSoundBytesUncompress*>(MakeFilmSoundSource(0x54).get()), nullptr);
}

TEST(FilmSoundSourceTest, PiecesAreDeliveredOnce) {
    const uint8_t samples[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    uint8_t out[8] = {};
    MMFilmSoundSourceSwapWords words(MMSoundFormat(9));
    words.SetData(samples, 5);
    // Whole samples only, in the machine's order.
    EXPECT_EQ(words.Fill(out, 8), 4);
    EXPECT_EQ(out[0], 0x34);
    EXPECT_EQ(out[1], 0x12);
    EXPECT_EQ(words.Remaining(), 1);
    EXPECT_FALSE(words.IsEnded());
    words.ClearData();
    EXPECT_EQ(words.Fill(out, 8), 0);
    words.MarkEnded();
    EXPECT_TRUE(words.IsEnded());
    EXPECT_TRUE(words.AtEnd());
    words.SetData(samples, 2);
    EXPECT_FALSE(words.IsEnded());

    MMFilmSoundSourceNormal normal(MMSoundFormat(1));
    normal.SetData(samples, 6);
    EXPECT_EQ(normal.Fill(out, 4), 4);
    EXPECT_EQ(normal.Fill(out, 4), 2);
    EXPECT_EQ(out[1], 0xBC);
    // What the channel did not take of a piece (it has no ring before its
    // sound starts) comes first with the next piece.
    normal.SetData(samples, 4);
    EXPECT_EQ(normal.Fill(out, 1), 1);
    normal.ClearData();
    EXPECT_EQ(normal.Remaining(), 3);
    normal.SetData(samples + 4, 2);
    EXPECT_EQ(normal.Fill(out, 8), 5);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 5), (std::vector<uint8_t>{0x34, 0x56, 0x78, 0x9A, 0xBC}));
    normal.SetData(samples, 6);
    normal.ClearData();
    normal.DropData();
    EXPECT_EQ(normal.Remaining(), 0);

    // A compressed mono track gives two output bytes a code.
    MMFilmSoundSourceSoundBytesUncompress codes(FilmTrackFormat(0x50 | 4));
    codes.SetData(samples, 6);
    EXPECT_EQ(codes.Fill(out, 7), 6);
    EXPECT_EQ(codes.Remaining(), 3);
    EXPECT_EQ(codes.Fill(out, 100), 6);
    EXPECT_EQ(codes.Fill(out, 100), 0);
}

} // namespace
} // namespace zibs
