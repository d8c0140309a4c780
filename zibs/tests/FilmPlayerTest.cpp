// The film player on a headless stage driven tick by tick with a clock moved
// by hand: frames and their pixels, deltas bounded by the frame, cues,
// pause, the end, play after the end, and sound cut when the film lags; and
// the chunk decoder alone over damaged delta records.

#include "zibs/films/FilmDecoder.h"
#include "zibs/films/FilmFile.h"
#include "zibs/films/FilmLoader.h"
#include "zibs/films/FilmPlayer.h"
#include "zibs/tests/FilmFixture.h"

#include "engine/MMStage.h"
#include "engine/tests/StageFixture.h"
#include "platform/Clock.h"
#include "platform/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zibs {
namespace {

using filmfixture::FilmFolder;

// The upper 16 bits of each film's resource ID, joined by Film() with the index of the film in the
// file. The writer in SetUp must be given the same number, or the IDs the tests load would not
// match the file.
constexpr uint16_t kFileNumber = 9;
const UUBox kBox(10, 20, 18, 26); // 8 x 6 pixels, 32 bytes a row
// Milliseconds, the same for the six films. The lag test steps to one millisecond beyond it, so a
// change here moves that test along with it.
constexpr int32_t kLead = 100;

// Milliseconds. SetUp puts it back to 1000 for each test, and afterwards it moves through Tick, so
// no test depends on real time or on the test before it.
uint32_t gNow = 1000;
uint32_t TestClock() { return gNow; }

// A 32-bit frame in memory order: blue, green, red, transparency.
std::vector<uint8_t> Frame(uint32_t seed) {
    // Six rows of 32 bytes, 192 in all. With seed 1 the second pixel (k = 4) is blue 5, green 3,
    // red 28. Seeds 1 and 9 differ in the blue and green of each pixel, so the two full pictures
    // cannot be mistaken for each other.
    std::vector<uint8_t> pixels(32 * 6);
    for (size_t k = 0; k < pixels.size(); k += 4) {
        pixels[k] = static_cast<uint8_t>(k + seed);
        pixels[k + 1] = static_cast<uint8_t>(seed * 3);
        pixels[k + 2] = static_cast<uint8_t>(k * 7);
        pixels[k + 3] = 0;
    }
    return pixels;
}

// frame0 with a block of rows 2 and 3 changed, and a run of one colour.
std::vector<uint8_t> Changed(const std::vector<uint8_t>& frame) {
    std::vector<uint8_t> next = frame;
    // Bytes 64 to 127 are rows 2 and 3 at 32 bytes a row. The transparency byte changes as well,
    // from 0 to 1, so the delta has to carry all four bytes of a pixel.
    for (size_t k = 64; k < 128; ++k) next[k] = static_cast<uint8_t>(next[k] + 1);
    // The first four pixels of row 5 (160 = 5 * 32) get one value, blue 0x11, green 0x22, red
    // 0x33. Exactly four bytes are copied, so the explicit zero becomes the transparency and the
    // literal's own terminator stays out.
    for (size_t k = 160; k < 176; k += 4) std::memcpy(&next[k], "\x11\x22\x33\x00", 4);
    return next;
}

// Target of the end and cue commands. A count rather than a flag, so that a command run twice
// would show.
struct Counter {
    void Hit() { ++fCount; }
    int fCount = 0;
};

// Writes six small films into one film file in a temporary folder, opens it, and puts a player on
// a stage without a thread. Tests pick a film by its index, move time with Tick and compare
// Pixels() with fFrames, the pictures the films were written from.
class FilmPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gNow = 1000;
        // Set before the stage is built and taken back in TearDown after the stage is gone, so the
        // stage lives wholly on the test clock.
        plat::SetMillisecondSourceForTesting(&TestClock);
        fFrames = {Frame(1), Changed(Frame(1)), Frame(9)};
        const std::vector<uint8_t> samples(200, 0x80);

        std::vector<FilmEntryDescription> films(6);
        for (FilmEntryDescription& film : films) {
            film.fBox = kBox;
            film.fTracks = {0x40};
            film.fLeadTime = kLead;
            film.fDataRate = 8;
            film.fTransparencyMode = 1;
        }
        // 0: three frames at 0, 40 and 80 ms, a sound starting with frame 1,
        // a cue with frame 1 and sound data for a track the film lacks.
        FilmChunkWriter a(32);
        a.FullFrame(fFrames[0]);
        a.SoundData(0, 1, samples.data(), 150);
        // Track 3 does not exist, since fTracks names a single track. The film must still play
        // undamaged with a track count of 1.
        a.SoundData(3, 0, samples.data(), 10);
        a.Time(0);
        a.FrameTime(40);
        a.DeltaFrame(fFrames[0], fFrames[1], kBox);
        a.Cue(7);
        a.FrameTime(80);
        a.FullFrame(fFrames[2]);
        a.SoundEnd(0);
        a.FrameTime(120);
        a.EndOfFilm();
        films[0].fChunks = a.Bytes();
        // 1: a delta whose skip leaves the frame.
        FilmChunkWriter b(32);
        b.FullFrame(fFrames[0]);
        b.Time(0);
        b.FrameTime(40);
        // 160 zero bytes fill the place of the delta's rectangles; the run records begin after
        // them.
        std::vector<uint8_t> bad(160, 0);
        // The skip is the big-endian 0x00C0, 192, which is the whole size of the frame. The first
        // byte to write would already lie just past the last pixel.
        for (uint8_t v : {0x00, 0xC0, 0x00, 0x04, 1, 2, 3, 4}) bad.push_back(v); // skip 192, 4 bytes
        b.Raw(kFilmChunkDeltaFrame, bad);
        b.FrameTime(80);
        b.EndOfFilm();
        films[1].fChunks = b.Bytes();
        // 2: a pause mark after the first frame.
        FilmChunkWriter c(32);
        c.FullFrame(fFrames[0]);
        c.Time(0);
        c.FrameTime(40);
        c.PauseMark();
        c.FrameTime(80);
        c.FullFrame(fFrames[2]);
        c.EndOfFilm();
        films[2].fChunks = c.Bytes();
        // 3: sound that keeps coming, for the lag.
        FilmChunkWriter d(32);
        d.FullFrame(fFrames[0]);
        d.SoundData(0, 0, samples.data(), 100);
        d.Time(0);
        // Frames due at 40, 80, 120 and 160 ms bring sound but no new picture, so each step offers
        // the track fresh data after it has been cut.
        for (int32_t f = 1; f <= 4; ++f) {
            d.FrameTime(40 * f);
            d.SoundData(0, f, samples.data(), 100);
        }
        d.EndOfFilm();
        films[3].fChunks = d.Bytes();
        // 4: the next frame due at the largest time there is.
        FilmChunkWriter e(32);
        e.FullFrame(fFrames[0]);
        e.Time(0);
        // Any start time above 0 added to this value leaves the range of int32_t. A sum that
        // wrapped to a negative time would make the frame look long overdue.
        e.FrameTime(INT32_MAX);
        e.FullFrame(fFrames[2]);
        e.EndOfFilm();
        films[4].fChunks = e.Bytes();
        // 5: a box of 32767 x 32767 pixels.
        films[5].fChunks = e.Bytes();
        // At four bytes a pixel this box would need 4,294,705,156 bytes, more than an int32_t can
        // hold. The chunks are those of film 4, so the box is what sets this film apart.
        films[5].fBox = UUBox(-16384, -16384, 16383, 16383);
        // A failed assertion leaves SetUp at once and the test body is skipped, but TearDown still
        // runs. fPlayer and fStage are null until after these two lines, and deleting null does
        // nothing.
        ASSERT_TRUE(MMWriteFilmFile(fFolder.Directory(), "Test.MMF", kFileNumber, films, {}, false));
        ASSERT_NE(MMOpenFilmFile(fFolder.Directory(), "Test.MMF"), nullptr);

        // Without a thread the stage advances when Tick is called, so each test decides how many
        // steps the player takes.
        fStage = new MMStage(nullptr, UUBox(0, 0, 640, 480), 32, MMStage::ThreadMode::kWithoutThreadForTesting);
        fScene = new stagefixture::EmptyScene(fStage);
        stagefixture::StartToFullTicks(*fStage, fScene);
        fPlayer = new MMFilmPlayerMolecule(fScene);
        fPlayer->SetEndCommand(MakeClassCommand("ended", fStage, &fEnded, &Counter::Hit));
        fPlayer->SetCueCommand(7, MakeClassCommand("cue", fStage, &fCues, &Counter::Hit));
    }
    void TearDown() override {
        // The player goes before the stage whose scene it was built on, and the loaders go once no
        // player is left.
        delete fPlayer;
        delete fStage;
        MMDeleteAllFilmLoaders();
        plat::SetMillisecondSourceForTesting(nullptr);
    }

    // The shift binds tighter than the bar: entry 2 gives 9 * 65536 + 2 = 589826.
    static MMFilm Film(uint16_t entry) { return MMFilm(static_cast<int32_t>(kFileNumber) << 16 | entry); }
    // Moves the clock first and then takes one stage step, however long the span. A large value
    // therefore makes the film late instead of playing several frames, and Tick(0) gives posted
    // commands a step without letting time pass.
    void Tick(uint32_t ms) {
        gNow += ms;
        fStage->Tick();
    }
    // A copy of the 192 bytes, so a later tick cannot change what was read. Without a frame the
    // result is empty and differs from each picture in fFrames.
    std::vector<uint8_t> Pixels() const {
        const MMBitmapWithPixels* frame = fPlayer->Frame();
        if (frame == nullptr) return {};
        return std::vector<uint8_t>(frame->fPixelBlock, frame->fPixelBlock + 32 * 6);
    }
    // Loads and plays the film and ticks once: the clock starts now.
    void LoadAndStart(uint16_t entry) {
        fPlayer->Load(Film(entry));
        Tick(0);
        fPlayer->Play();
        Tick(0);
        // Read after the tick that follows Play, because that tick sets the film's zero. A failed
        // assertion here returns from this helper alone; the calling test goes on.
        fStart = static_cast<int32_t>(fStage->Now());
        ASSERT_EQ(fPlayer->StartTime(), fStart);
    }

    // Declared first, so it is constructed before the other members and before SetUp builds the
    // stage, and is destroyed last.
    testsupport::ScopedEnvironment fNoSound{"PC_SOUND_OUTPUT", "none"};
    FilmFolder fFolder;
    std::vector<std::vector<uint8_t>> fFrames;
    MMStage* fStage = nullptr;
    stagefixture::EmptyScene* fScene = nullptr;
    MMFilmPlayerMolecule* fPlayer = nullptr;
    Counter fEnded;
    Counter fCues;
    int32_t fStart = 0;
};

TEST_F(FilmPlayerTest, FramesComeOnTimeWithTheirPixels) {
    EXPECT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kEmpty);
    fPlayer->Load(Film(0));
    ASSERT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kLoaded);
    Tick(0);
    // The first frame shows before play.
    EXPECT_EQ(Pixels(), fFrames[0]);
    EXPECT_EQ(fPlayer->FrameCounter(), 0);
    EXPECT_EQ(fPlayer->TrackStartFrame(0), 1);
    ASSERT_EQ(fPlayer->TrackCount(), 1);

    fPlayer->Play();
    Tick(0);
    fStart = static_cast<int32_t>(fStage->Now());
    EXPECT_EQ(fPlayer->DueTime(), 40);
    // One millisecond before frame 1 is due; the next tick lands on 40 exactly and must show it.
    Tick(39);
    EXPECT_EQ(fPlayer->FrameCounter(), 0);
    EXPECT_EQ(Pixels(), fFrames[0]);
    Tick(1);
    EXPECT_EQ(fPlayer->FrameCounter(), 1);
    EXPECT_EQ(Pixels(), fFrames[1]);
    Tick(0); // the cue command runs; the sound is current
    EXPECT_EQ(fCues.fCount, 1);
    // The track starts with its frame.
    ASSERT_NE(fPlayer->TrackChannel(0), nullptr);
    EXPECT_TRUE(fPlayer->TrackChannel(0)->IsPlaying());
    Tick(40);
    EXPECT_EQ(Pixels(), fFrames[2]);
    EXPECT_EQ(fPlayer->TrackStartFrame(0), MMFilmPlayerMolecule::kDataComplete);
    // The command is posted by the step that ends the film and runs in a later one, so the count
    // is still 0 here and becomes 1 two ticks on.
    EXPECT_EQ(fEnded.fCount, 0);
    Tick(40);
    EXPECT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kEnded);
    EXPECT_FALSE(fPlayer->WasDamaged());
    Tick(0);
    EXPECT_EQ(fEnded.fCount, 1);
    EXPECT_EQ(fPlayer->TrackStartFrame(0), MMFilmPlayerMolecule::kNotStarted);

    // The visual shows the frame on the stage: transparency 0 is opaque.
    Tick(0);
    // Row 2, column 3 is byte 76 of the frame and pixel (13, 22) on the stage. With seed 9 it
    // holds blue 85, green 27 and red 20 (532 modulo 256), so the stage must show 0x141B55.
    const uint8_t* p = &fFrames[2][(2 * 8 + 3) * 4];
    EXPECT_EQ(stagefixture::RgbAt(*fStage->Offscreen(), kBox.fLeft + 3, kBox.fTop + 2),
              uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
    // The right edge is outside: x = 10 hits and x = 18 does not.
    EXPECT_TRUE(fPlayer->Visual()->HitTest(kBox.fLeft, kBox.fTop));
    EXPECT_FALSE(fPlayer->Visual()->HitTest(kBox.fRight, kBox.fTop));
}

TEST_F(FilmPlayerTest, PlayAfterTheEndStartsFromTheFirstFrame) {
    LoadAndStart(0);
    // The end is due at 120 ms, so the fourth tick finds the film already ended and must leave it
    // so.
    for (int k = 0; k < 4; ++k) Tick(40);
    ASSERT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kEnded);
    fPlayer->Play();
    EXPECT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kPlaying);
    EXPECT_EQ(fPlayer->FrameCounter(), 0);
    Tick(0);
    EXPECT_EQ(Pixels(), fFrames[0]);
    Tick(0); // the first frame's due time
    Tick(40);
    EXPECT_EQ(fPlayer->FrameCounter(), 1);
    EXPECT_EQ(Pixels(), fFrames[1]);
}

TEST_F(FilmPlayerTest, PauseMovesTheStartOnByThePausedSpan) {
    LoadAndStart(0);
    Tick(10);
    fPlayer->Pause();
    EXPECT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kPaused);
    Tick(0);
    Tick(500);
    Tick(500);
    EXPECT_EQ(fPlayer->FrameCounter(), 0);
    fPlayer->Play();
    Tick(0);
    // The film stood still at 10 ms while 1000 ms went by. Moving the start by the same span keeps
    // the film's own time at 10.
    EXPECT_EQ(fPlayer->StartTime(), fStart + 1000);
    EXPECT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kPlaying);
    // Every frame comes, one step each: the one that was due, then the next
    // on the moved clock.
    EXPECT_EQ(fPlayer->FrameCounter(), 1);
    // The film's time goes from 10 to 79, one short of the 80 at which frame 2 is due.
    Tick(69);
    EXPECT_EQ(fPlayer->FrameCounter(), 1);
    Tick(1);
    EXPECT_EQ(fPlayer->FrameCounter(), 2);
    EXPECT_EQ(Pixels(), fFrames[2]);
    EXPECT_EQ(fPlayer->TrackChannel(0)->PauseCount(), 0);
}

// A pause is undone whatever follows it, also for a track that had not
// started when the film paused.
TEST_F(FilmPlayerTest, RewindAfterPauseLeavesNoChannelPaused) {
    LoadAndStart(0);
    fPlayer->Pause();
    // The channel is paused although its sound starts with frame 1 and has not begun. The second
    // Pause must not raise the count, since one resume has to be enough to undo it.
    EXPECT_EQ(fPlayer->TrackChannel(0)->PauseCount(), 1);
    fPlayer->Pause();
    EXPECT_EQ(fPlayer->TrackChannel(0)->PauseCount(), 1);
    fPlayer->Rewind();
    EXPECT_EQ(fPlayer->TrackChannel(0)->PauseCount(), 0);
    fPlayer->Play();
    Tick(0);
    Tick(0);
    Tick(40);
    Tick(0);
    EXPECT_EQ(fPlayer->FrameCounter(), 1);
    EXPECT_TRUE(fPlayer->TrackChannel(0)->IsPlaying());
}

TEST_F(FilmPlayerTest, APauseMarkPausesTheFilm) {
    LoadAndStart(2);
    Tick(40);
    EXPECT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kPaused);
    Tick(1000);
    EXPECT_EQ(Pixels(), fFrames[0]);
    fPlayer->Play();
    Tick(0);
    Tick(40);
    EXPECT_EQ(Pixels(), fFrames[2]);
}

TEST_F(FilmPlayerTest, ADeltaOutsideTheFrameEndsTheFilm) {
    LoadAndStart(1);
    Tick(40);
    // Damage ends the film the way its own end does: the end command still runs on the next tick,
    // and the last good picture stays.
    EXPECT_TRUE(fPlayer->WasDamaged());
    EXPECT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kEnded);
    EXPECT_EQ(Pixels(), fFrames[0]);
    Tick(0);
    EXPECT_EQ(fEnded.fCount, 1);
}

TEST_F(FilmPlayerTest, LaggingBeyondTheLeadTimeCutsTheSound) {
    LoadAndStart(3);
    EXPECT_EQ(fPlayer->TrackStartFrame(0), 0);
    // The step of frame 1 (whose successor is due at 80 ms) comes more than
    // the lead time late: the pictures go on, the sound stops for the rest
    // of the play.
    Tick(80 + kLead + 1);
    EXPECT_EQ(fPlayer->FrameCounter(), 1);
    EXPECT_EQ(fPlayer->TrackStartFrame(0), MMFilmPlayerMolecule::kCut);
    EXPECT_FALSE(fPlayer->TrackChannel(0)->IsPlaying());
    // Frames 2 and 3 were due at 80 and 120 ms and now come one a tick without the clock moving.
    // The sound data they bring must not start the track again.
    Tick(0);
    Tick(0);
    EXPECT_EQ(fPlayer->FrameCounter(), 3);
    EXPECT_EQ(fPlayer->TrackStartFrame(0), MMFilmPlayerMolecule::kCut);
    Tick(1000);
    EXPECT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kEnded);
}

TEST_F(FilmPlayerTest, AFrameDueAtTheEndOfTimeWaits) {
    LoadAndStart(4);
    // 500 seconds in all, far beyond any real frame delay, yet still short of the due time.
    for (int k = 0; k < 5; ++k) Tick(100000);
    EXPECT_EQ(fPlayer->FrameCounter(), 0);
    EXPECT_EQ(Pixels(), fFrames[0]);
    EXPECT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kPlaying);
}

TEST_F(FilmPlayerTest, LoadingAnotherFilmEjectsTheFirst) {
    LoadAndStart(0);
    // Frame 1 is showing when the next film is loaded, so the first one is ejected in the middle
    // of play.
    Tick(40);
    fPlayer->Load(Film(2));
    EXPECT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kLoaded);
    EXPECT_EQ(fPlayer->FrameCounter(), 0);
    EXPECT_EQ(fPlayer->Film().ResourceID(), static_cast<int32_t>(kFileNumber) << 16 | 2);
    fPlayer->Eject();
    EXPECT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kEmpty);
    EXPECT_EQ(fPlayer->Frame(), nullptr);
    EXPECT_EQ(fPlayer->Film().ResourceID(), -1);
    // A film that cannot be opened, or whose box is beyond any stage,
    // leaves the player empty.
    fPlayer->Load(Film(7));
    EXPECT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kEmpty);
    fPlayer->Load(Film(5));
    EXPECT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kEmpty);
    // The commands carry the film.
    fPlayer->LoadAndPlayCommand(Film(0))->Post();
    Tick(0);
    EXPECT_EQ(fPlayer->FilmState(), MMFilmPlayerMolecule::kPlaying);
}

// --- The decoder alone ------------------------------------------------------------------------

class RecordingDecoder : public FilmChunkDecoder {
public:
    using FilmChunkDecoder::ProcessChunk;
    // Counted, so the tests can tell an end that came from damage, or came twice, from a plain
    // one.
    void EndOfFilm() override { ++fEnds; }
    void FrameChanged(const UUBox& box) override { fChanged.push_back(box); }
    int fEnds = 0;
    std::vector<UUBox> fChanged;
};

// Builds a delta chunk with a time chunk after it. The rectangle goes in front as big-endian
// 16-bit values in the order top, left, bottom, right; the rest of the 160 bytes stays zero and
// must not be reported as further rectangles.
std::vector<uint8_t> Delta(std::vector<uint8_t> runs, std::vector<int16_t> rect = {}) {
    std::vector<uint8_t> payload(160, 0);
    for (size_t k = 0; k < rect.size(); ++k) {
        payload[2 * k] = static_cast<uint8_t>(rect[k] >> 8);
        payload[2 * k + 1] = static_cast<uint8_t>(rect[k]);
    }
    payload.insert(payload.end(), runs.begin(), runs.end());
    FilmChunkWriter writer(8);
    writer.Raw(kFilmChunkDeltaFrame, payload);
    writer.Time(0);
    return writer.Bytes();
}

// Run records over an 8-bit frame of 4 x 3 pixels (4-byte rows, 12 bytes)
// kept between guard bytes.
TEST(FilmChunkDecoderTest, DeltaRecordsStayInsideTheFrame) {
    struct Case {
        const char* what;
        std::vector<uint8_t> runs;
        bool damaged;
        std::vector<uint8_t> frame;
    };
    const std::vector<uint8_t> blank(12, 0);
    // A record is a signed 16-bit skip and a signed 16-bit count, high byte first. A positive
    // count copies that many bytes; a negative one repeats a 4-byte value, so 0xFFF8 fills 8 bytes
    // and 0xFFF9 just one word. The skip counts from the end of the previous run: in "two records"
    // the first ends at 2, and 2 + 9 = 11 is the last byte. A run that does not fit writes
    // nothing, not even the part that would.
    const std::vector<Case> cases = {
        {"a literal run", {0, 2, 0, 3, 7, 8, 9}, false, {0, 0, 7, 8, 9, 0, 0, 0, 0, 0, 0, 0}},
        {"a fill run", {0, 4, 0xFF, 0xF8, 1, 2, 3, 4}, false, {0, 0, 0, 0, 1, 2, 3, 4, 1, 2, 3, 4}},
        {"a fill of 7 bytes writes one word", {0, 0, 0xFF, 0xF9, 5, 5, 5, 5}, false,
         {5, 5, 5, 5, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"two records", {0, 1, 0, 1, 6, 0, 9, 0, 1, 4}, false, {0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}},
        {"a literal to the last byte", {0, 11, 0, 1, 3}, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3}},
        {"a literal past the end", {0, 10, 0, 3, 1, 2, 3}, true, blank},
        {"a fill past the end", {0, 8, 0xFF, 0xF8, 1, 2, 3, 4}, true, blank},
        {"a skip past the end", {0, 13, 0, 0}, true, blank},
        {"a skip before the start", {0xFF, 0xFF, 0, 1, 1}, true, blank},
        {"a literal longer than the payload", {0, 0, 0, 9, 1, 2}, true, blank},
        {"a record cut short", {0, 0, 0}, true, blank},
        {"a fill without its value", {0, 0, 0xFF, 0xFC, 1, 2}, true, blank},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 32 guard bytes, the 12 of the frame, and 32 more guard bytes. A stray write on either
        // side changes an 0xEE.
        std::vector<uint8_t> memory(12 + 64, 0xEE);
        uint8_t* frame = memory.data() + 32;
        std::memset(frame, 0, 12);
        const std::vector<uint8_t> bytes = Delta(c.runs, {1, 0, 2, 4});
        UUBufferedInputFromMemory input(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        RecordingDecoder decoder;
        decoder.SetInput(&input);
        decoder.SetFrame(frame, UUBox(0, 0, 4, 3), 8);
        while (decoder.ProcessChunk()) {
        }
        EXPECT_EQ(decoder.IsDamaged(), c.damaged);
        // The bytes hold no end chunk, so the one end counted in the damaged cases comes from the
        // damage itself.
        EXPECT_EQ(decoder.fEnds, c.damaged ? 1 : 0);
        EXPECT_EQ(std::vector<uint8_t>(frame, frame + 12), c.frame);
        for (size_t k = 0; k < memory.size(); ++k) {
            if (k < 32 || k >= 44) {
                ASSERT_EQ(memory[k], 0xEE) << k;
            }
        }
        // The rectangle (top 1, left 0, bottom 2, right 4) is reported.
        ASSERT_EQ(decoder.fChanged.size(), 1u);
        // UUBox takes left, top, right, bottom, so the payload's 1, 0, 2, 4 turns into 0, 1, 4, 2.
        EXPECT_EQ(decoder.fChanged[0], UUBox(0, 1, 4, 2));
    }
}

TEST(FilmChunkDecoderTest, ShortPayloadsAndUnknownChunks) {
    struct Case {
        const char* what;
        uint32_t type;
        std::vector<uint8_t> payload;
        bool damaged;
    };
    // The frame is 12 bytes: 11 are too few, while a 13th is passed over. The delta is one byte
    // short of its 160 for the rectangles. An unknown type is no damage; its payload is skipped.
    const std::vector<Case> cases = {
        {"a full frame shorter than the frame", kFilmChunkFullFrame, std::vector<uint8_t>(11, 1), true},
        {"a delta without its rectangles", kFilmChunkDeltaFrame, std::vector<uint8_t>(159, 0), true},
        {"a cue without its number", kFilmChunkCue, {0, 0}, true},
        {"a time without its value", kFilmChunkTime, {0, 0, 0}, true},
        {"sound without its header", kFilmChunkSoundData, std::vector<uint8_t>(11, 0), true},
        {"an unknown chunk", 0x12345678u, {1, 2, 3}, false},
        {"a full frame with bytes to spare", kFilmChunkFullFrame, std::vector<uint8_t>(13, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FilmChunkWriter writer(8);
        writer.Raw(c.type, c.payload);
        writer.EndOfFilm();
        const std::vector<uint8_t>& bytes = writer.Bytes();
        UUBufferedInputFromMemory input(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        std::vector<uint8_t> frame(12, 0);
        RecordingDecoder decoder;
        decoder.SetInput(&input);
        decoder.SetFrame(frame.data(), UUBox(0, 0, 4, 3), 8);
        while (decoder.ProcessChunk()) {
        }
        EXPECT_EQ(decoder.IsDamaged(), c.damaged);
        // One end either way. An intact stream reaches the end chunk; a damaged one ends at the
        // bad chunk and must not go on to count the end chunk as well.
        EXPECT_EQ(decoder.fEnds, 1);
    }
}

// The writer's deltas rebuild the next frame exactly, 8 and 32 bits.
TEST(FilmChunkDecoderTest, WrittenDeltasRebuildTheFrame) {
    for (int32_t bits : {8, 32}) {
        SCOPED_TRACE(bits);
        const UUBox box(0, 0, 37, 50);
        // Taken from FilmRowBytes, so any padding at the end of a row is part of the comparison.
        const size_t size = static_cast<size_t>(FilmRowBytes(37, bits)) * 50;
        std::vector<uint8_t> first(size);
        std::vector<uint8_t> second(size);
        for (size_t k = 0; k < size; ++k) {
            first[k] = static_cast<uint8_t>(k * 13);
            // The first 97 bytes of every 291 change and the other 194 stay. Where k is a multiple
            // of 32 the two products agree modulo 256, which leaves single unchanged bytes inside
            // the changed stretches.
            second[k] = (k / 97) % 3 == 0 ? static_cast<uint8_t>(k * 5) : first[k];
        }
        // The bytes 0, 1, 2, 3 over and over: 100 equal words, the kind of stretch a fill record
        // can hold.
        for (size_t k = 400; k < 800; ++k) second[k] = static_cast<uint8_t>(k % 4);
        FilmChunkWriter writer(bits);
        writer.FullFrame(first);
        writer.DeltaFrame(first, second, box);
        writer.EndOfFilm();
        const std::vector<uint8_t>& bytes = writer.Bytes();
        UUBufferedInputFromMemory input(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        std::vector<uint8_t> frame(size, 0);
        RecordingDecoder decoder;
        decoder.SetInput(&input);
        decoder.SetFrame(frame.data(), box, bits);
        // Each call takes one chunk: the full frame, then the delta, then the end, which returns
        // false without being damage.
        ASSERT_TRUE(decoder.ProcessChunk());
        EXPECT_EQ(frame, first);
        ASSERT_TRUE(decoder.ProcessChunk());
        EXPECT_EQ(frame, second);
        EXPECT_FALSE(decoder.ProcessChunk());
        EXPECT_FALSE(decoder.IsDamaged());
    }
}

} // namespace
} // namespace zibs
