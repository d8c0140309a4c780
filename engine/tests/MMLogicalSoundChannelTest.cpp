/*
 * Tests sound channels by listening to the mix. The fixture writes a small sound file to a
 * temporary directory, opens it and points the manager's output at a WAV file, which the tests
 * read back and compare sample by sample. A test usually requests a sound, calls Update on the
 * manager to make the request take effect, mixes a chosen number of frames, and calls Update again
 * so the channel can notice an end. Audio advances only through mixing and the stage clock only
 * when a test adds to fNow, so tests that check both must move both. A second fixture starts the
 * manager without an output, where the clock alone decides when a sound ends.
 */
#include "engine/MMLogicalSoundChannel.h"

#include "engine/MMPhysicalSoundChannel.h"
#include "engine/MMSoundCollection.h"
#include "engine/MMSoundHandle.h"
#include "engine/MMSoundLoader.h"
#include "engine/MMSoundManager.h"
#include "engine/MMSoundResourceFile.h"
#include "foundation/AFErrorState.h"
#include "foundation/AFPulseTask.h"
#include "foundation/MMSemaphore.h"
#include "foundation/MMStageBase.h"
#include "foundation/MMThreadScheduler.h"
#include "foundation/UUPath.h"
#include "foundation/tests/FakeStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kFileNumber = 7;
constexpr int32_t kFrames = 11025;     // 0.5 s at 22050 Hz
constexpr int32_t kDurationMs = 500;
// 50 ms at 22050 Hz is 1102.5 frames, cut down to a whole frame.
constexpr int32_t kFramesPer50Ms = 1102;
constexpr int16_t kLevel = 16000;

// Entry 0: a constant level on both sides. Entry 1: a ramp that never
// repeats within the sound and is never 0: left = 1000 + frame, right = the
// negative. Both 22050 Hz 16-bit stereo, kept whole in the cache.
enum { kConstant = 0, kRamp = 1 };

// The value gives away the source frame: 1000 is frame 0 and 3205 is frame 2205. A lost, repeated
// or shifted frame therefore fails a comparison. The largest result is 20999, so the cast to 16
// bits loses nothing.
int16_t RampLeft(int32_t frame) { return static_cast<int16_t>(1000 + frame % 20000); }

// Builds interleaved left and right samples and copies them out in the machine's own byte order.
// One entry is 11025 frames x 4 bytes = 44100 bytes.
std::vector<uint8_t> EntryBytes(int32_t entry) {
    std::vector<int16_t> samples;
    for (int32_t i = 0; i < kFrames; ++i) {
        // For the ramp the right side is the negative of the left, so swapped or merged sides show
        // up in the comparison.
        const int16_t left = entry == kConstant ? kLevel : RampLeft(i);
        samples.push_back(left);
        samples.push_back(static_cast<int16_t>(entry == kConstant ? kLevel : -left));
    }
    std::vector<uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// Writes the two entries with the sound file's own writing code.
bool WriteSoundFile(const UUDirectory& directory, const char* name) {
    MMSoundResourceFile file;
    if (!file.Create(directory, name, 2, kFileNumber)) return false;
    for (int32_t i = 0; i < 2; ++i) {
        if (!(file.SetRateCode(i, 1) && file.SetSixteenBit(i, true) && file.SetStereo(i, true) &&
              file.SetStreamMode(i, 0) && file.SetEnvelopeMode(i, 0) && file.SetCompressed(i, false) &&
              file.SetEnvelopeSize(i, 0) && file.SetDecodedLength(i, 0))) {
            return false;
        }
    }
    if (!file.RewriteHeader()) return false;
    UURandomAccessStream& stream = file.Stream();
    for (int32_t i = 0; i < 2; ++i) {
        const std::vector<uint8_t> bytes = EntryBytes(i);
        // The offset is taken from the stream position before the entry's bytes are written, so it
        // names the entry's first byte. Writing first would make it point at the end of the entry.
        if (!file.SetEntryOffset(i, static_cast<uint32_t>(stream.Tell()))) return false;
        stream.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    // The end offset is set after the last entry's bytes have been written and before the file is
    // closed with its checksum.
    return file.SetEndOffset() && file.CloseWithChecksum(true);
}

using foundationtest::FakeStage;

// A source over bytes in memory.
class MemorySource final : public MMSoundSource {
public:
    explicit MemorySource(std::vector<uint8_t> bytes) : MMSoundSource(MMSoundFormat{26}), fBytes(std::move(bytes)) {}

    bool AtEnd() override { return fPosition >= static_cast<int32_t>(fBytes.size()); }
    // Positions outside the data are clamped: a negative one goes to the start, one past the end
    // goes to the end, where AtEnd is true.
    void Seek(int32_t position) override { fPosition = std::clamp(position, 0, static_cast<int32_t>(fBytes.size())); }
    int32_t Read(void* destination, int32_t n, bool) override {
        // Returns fewer bytes than asked near the end and 0 at the end. With 44100 bytes and
        // position 44000, a request for 400 copies 100. fPosition moves by the bytes copied, not
        // by the bytes requested.
        const int32_t count = std::max(0, std::min(n, static_cast<int32_t>(fBytes.size()) - fPosition));
        std::memcpy(destination, fBytes.data() + fPosition, static_cast<size_t>(count));
        fPosition += count;
        return count;
    }

private:
    std::vector<uint8_t> fBytes;
    int32_t fPosition = 0;
};

struct Frame {
    int16_t left;
    int16_t right;
};

// A sound file with the two entries, a pulse-task manager the test runs by
// hand, a sound manager (not started: each test picks its output and starts
// it), a generic channel on the fake stage's clock.
class MMLogicalSoundChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/mmlogicalsound-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        fCapture = fRoot / "mix.wav";
        ASSERT_TRUE(fDirectory.Set((fRoot.string() + "/").c_str()));
        AFErrorState::Clear();
        ASSERT_TRUE(WriteSoundFile(fDirectory, "sounds.mma"));
        ASSERT_NE(MMOpenSoundFile(fDirectory, "sounds.mma"), nullptr);
        gSoundPulseTaskManager.store(&fPulses);
        MMPrimarySoundFormat = MMSoundFormat{26};
        // The environment has to be set before Start is called. A test that wants another output
        // can still change it until then.
        CaptureOutput();
        fManager = std::make_unique<MMSoundManager>(plat::kNoWindow);
        fChannel = std::make_unique<MMGenericSoundChannel>(fManager.get());
        // The channel reads its time from the fake stage, so elapsed time is exact and does not
        // depend on how fast the test runs.
        fChannel->SetClockStage(&fStage);
    }
    void TearDown() override {
        // The channel was built with a raw pointer to the manager, so it goes first. The manager
        // may be null here if an assertion ended SetUp early.
        fChannel.reset();
        if (fManager) {
            fManager->Stop();
            fManager.reset();
        }
        MMSoundCollection::DeleteAll();
        // The global points at a member of this fixture, so it is cleared before the fixture
        // object is destroyed.
        gSoundPulseTaskManager.store(nullptr);
        ::unsetenv("PC_SOUND_OUTPUT");
        ::unsetenv("PC_SOUND_CLOCK");
        MMPrimarySoundFormat = MMSoundFormat{10};
        AFErrorState::Clear();
        fs::remove_all(fRoot);
    }

    void CaptureOutput() {
        ::setenv("PC_SOUND_OUTPUT", ("wav:" + fCapture.string()).c_str(), 1);
        ::setenv("PC_SOUND_CLOCK", "hand", 1);
    }
    void StartWithCapture() {
        fManager->Start();
        // Pump uses the output without a null check, so a missing output is reported here.
        ASSERT_NE(fManager->Output(), nullptr);
    }
    void Play(int32_t entry, bool loop) { fChannel->Play(MMSoundHandle(MakeResourceID(kFileNumber, entry)), loop); }

    // Refills the held streamed buffer as its refill task would.
    void Refill() { Refill(*fChannel); }
    static void Refill(MMLogicalSoundChannel& channel) {
        // A channel without a physical channel gives a null pointer, and the cast of that is null
        // too, so it is skipped. Refilling repeats while the call returns 0, at most 10 times, so
        // it cannot hang.
        if (auto* streamed = dynamic_cast<MMStreamedPhysicalSoundChannel*>(channel.Physical())) {
            for (int i = 0; i < 10 && streamed->Refill() == 0; ++i) {
            }
        }
    }
    // Mixes `frames` in 50 ms steps, refilling between them. The stage clock
    // is the test's to move.
    void Pump(int32_t frames) {
        while (frames > 0) {
            // Pump(3000) mixes 1102, 1102 and 796 frames, with a refill after each part so that
            // the next one finds fresh data.
            const int32_t n = std::min(frames, kFramesPer50Ms);
            fManager->Output()->Mix(n);
            frames -= n;
            // Goes through the manager's channels and not just fChannel, because some tests create
            // channels of their own.
            for (auto it = fManager->Channels().Begin(); it != fManager->Channels().End(); ++it) {
                Refill(**it.Value());
            }
        }
    }
    // Reads the whole file again on each call, so the size of the result also tells how many
    // frames have been mixed so far. Tests use it to mark where a step begins.
    std::vector<Frame> Captured() {
        std::ifstream in(fCapture, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<Frame> frames;
        // Samples start after the 44-byte WAV header, at 4 bytes a frame. An incomplete last frame
        // is left out.
        for (size_t i = 44; i + 4 <= bytes.size(); i += 4) {
            Frame f;
            std::memcpy(&f.left, &bytes[i], 2);
            std::memcpy(&f.right, &bytes[i + 2], 2);
            frames.push_back(f);
        }
        return frames;
    }

    fs::path fRoot;
    fs::path fCapture;
    UUDirectory fDirectory;
    AFPulseTaskManager fPulses;
    FakeStage fStage{1000};
    std::unique_ptr<MMSoundManager> fManager;
    std::unique_ptr<MMGenericSoundChannel> fChannel;
};

} // namespace

TEST_F(MMLogicalSoundChannelTest, PlaysTheSoundAudiblyAndReleasesTheSemaphoreWhenItEnds) {
    StartWithCapture();
    MMSoundFinishedSemaphore finished("", &fStage, fChannel.get());
    Play(kRamp, false);
    EXPECT_EQ(fChannel->DurationMs(), kDurationMs);
    EXPECT_FALSE(fChannel->IsPlaying()); // the next Update starts it
    fManager->Update();
    ASSERT_NE(fChannel->Physical(), nullptr);
    EXPECT_TRUE(fChannel->IsPlaying());
    // The scheduler gets a pass before the state is read, so a semaphore released too early would
    // be caught here.
    fStage.fScheduler.RunPass();
    EXPECT_EQ(finished.State(), 0);

    // Mixes four steps more than the sound is long, 11025 + 4408 = 15433 frames, so the capture
    // also shows the silence after the end.
    Pump(kFrames + 4 * kFramesPer50Ms);
    // Mixing alone does not finish the sound for the channel. This Update lets it see that the
    // buffer has played out.
    fManager->Update();
    EXPECT_FALSE(fChannel->IsPlaying());
    EXPECT_EQ(fChannel->Physical(), nullptr); // given up with the sound
    fStage.fScheduler.RunPass();
    EXPECT_NE(finished.State(), 0);

    const std::vector<Frame> frames = Captured();
    ASSERT_GT(frames.size(), static_cast<size_t>(kFrames));
    for (int32_t i = 0; i < static_cast<int32_t>(frames.size()); ++i) {
        const int16_t left = i < kFrames ? RampLeft(i) : 0;
        ASSERT_EQ(frames[i].left, left) << i;
        ASSERT_EQ(frames[i].right, -left) << i;
    }
}

TEST_F(MMLogicalSoundChannelTest, VolumeAndPanApplyWhilePlaying) {
    StartWithCapture();
    Play(kConstant, false);
    fManager->Update();
    struct Step {
        int32_t volume, pan;
        int16_t left, right;
    } const steps[] = {
        {1024, 0, kLevel, kLevel},
        {512, 0, 5060, 5060},        // -10 dB
        {1024, -1024, kLevel, 0},    // right side off
        {1024, 1024, 0, kLevel},     // left side off
        {0, 0, 0, 0},
    };
    for (const Step& s : steps) {
        // There is no Update between the setters and the mix, so both settings must act on the
        // sound already playing.
        fChannel->SetVolume(s.volume);
        fChannel->SetPan(s.pan);
        const size_t from = Captured().size();
        // Five steps of 100 frames use 500 of the 11025 frames, so a zero in the results comes
        // from the settings and not from the sound having ended.
        Pump(100);
        const std::vector<Frame> frames = Captured();
        ASSERT_EQ(frames.size(), from + 100);
        for (size_t i = from; i < frames.size(); ++i) {
            // The tolerance of 1 allows for rounding in the gain.
            ASSERT_NEAR(frames[i].left, s.left, 1) << s.volume << "/" << s.pan << " frame " << i;
            ASSERT_NEAR(frames[i].right, s.right, 1) << s.volume << "/" << s.pan << " frame " << i;
        }
    }
}

TEST_F(MMLogicalSoundChannelTest, PitchSetBeforePlayingHalvesTheRate) {
    StartWithCapture();
    fChannel->SetPitch(0x8000);
    Play(kRamp, false);
    fManager->Update();
    ASSERT_NE(fChannel->Physical(), nullptr);
    Pump(400);
    const std::vector<Frame> frames = Captured();
    ASSERT_EQ(frames.size(), 400u);
    for (int32_t i = 0; i < 400; ++i) {
        // Each source frame is heard twice without interpolation: output frames 0 and 1 are both
        // 1000, and frame 399 is source frame 199, value 1199.
        ASSERT_EQ(frames[i].left, RampLeft(i / 2)) << i;
    }
}

TEST_F(MMLogicalSoundChannelTest, LoopsUntilEndLoopThenPlaysToTheEndOfARound) {
    StartWithCapture();
    Play(kRamp, true);
    fManager->Update();
    EXPECT_TRUE(fChannel->IsLooping());
    // Two full rounds and 3000 frames of the third, 25050 frames together, so the loop is ended in
    // the middle of a round.
    Pump(2 * kFrames + 3000);
    fManager->Update();
    EXPECT_TRUE(fChannel->IsPlaying()); // a looping sound does not end
    const int32_t endedAt = static_cast<int32_t>(Captured().size());

    fChannel->EndLoop();
    EXPECT_FALSE(fChannel->IsLooping());
    EXPECT_TRUE(fChannel->IsPlaying());
    // The step limit turns a sound that fails to stop into a failed check below instead of an
    // endless loop.
    for (int step = 0; step < 200 && fChannel->IsPlaying(); ++step) {
        Pump(kFramesPer50Ms);
        fManager->Update();
    }
    EXPECT_FALSE(fChannel->IsPlaying());

    // The rounds repeat without a gap; the sound stops at the end of a round
    // after the loop was ended.
    const std::vector<Frame> frames = Captured();
    int32_t silentFrom = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(frames.size()); ++i) {
        // The ramp is never 0, so the first zero marks the end of the sound.
        if (frames[i].left == 0) {
            silentFrom = i;
            break;
        }
        ASSERT_EQ(frames[i].left, RampLeft(i % kFrames)) << i;
    }
    // The loop was ended at frame 25050, so the first possible stop is 33075, the end of the third
    // round. Any later multiple of 11025 passes as well. If no silence was found, silentFrom is
    // still -1 and fails here.
    ASSERT_GE(silentFrom, endedAt);
    EXPECT_EQ(silentFrom % kFrames, 0);
    for (size_t i = static_cast<size_t>(silentFrom); i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].left, 0) << i;
    }
}

TEST_F(MMLogicalSoundChannelTest, PauseFreezesTheSoundAndItsClock) {
    StartWithCapture();
    // Started while paused: it does not advance.
    fManager->Pause();
    Play(kRamp, false);
    fManager->Update();
    ASSERT_NE(fChannel->Physical(), nullptr);
    // The channel holds its physical channel while paused, which gives this state. Without one, a
    // pause gives kMMSoundClockFrozenNoPhysical instead.
    EXPECT_EQ(fChannel->ClockState(), kMMSoundClockFrozenPaused);
    Pump(kFramesPer50Ms);
    EXPECT_EQ(fChannel->ElapsedMs(), 0);

    // After resume it plays from its start.
    fManager->Resume();
    fManager->Update();
    EXPECT_EQ(fChannel->ClockState(), kMMSoundClockRunning);
    // 2205 frames are exactly 100 ms at 22050 Hz, so the clock and the audio move by the same
    // amount.
    fStage.fNow += 100;
    Pump(2205);
    EXPECT_EQ(fChannel->ElapsedMs(), 100);

    // Paused in the middle: silence, a frozen clock; resumed where it was.
    fManager->Pause();
    fManager->Update();
    // These 300 ms pass during the pause and must not count: the elapsed time stays at 100.
    fStage.fNow += 300;
    Pump(kFramesPer50Ms);
    fManager->Update();
    EXPECT_EQ(fChannel->ElapsedMs(), 100);
    EXPECT_TRUE(fChannel->IsPlaying()); // paused is not finished
    fManager->Resume();
    fManager->Update();
    fStage.fNow += 45;
    // 1000 frames last 45.35 ms, which matches the 45 ms added to the clock to the whole
    // millisecond.
    Pump(1000);
    EXPECT_EQ(fChannel->ElapsedMs(), 145);

    const std::vector<Frame> frames = Captured();
    ASSERT_EQ(frames.size(), static_cast<size_t>(kFramesPer50Ms + 2205 + kFramesPer50Ms + 1000));
    // The expected capture is one step of silence, ramp frames 0 to 2204, another step of silence,
    // then frames 2205 to 3204. Going on at 2205 shows that the pause neither skipped nor repeated
    // a frame.
    std::vector<int16_t> expected(kFramesPer50Ms, 0);
    for (int32_t i = 0; i < 2205; ++i) expected.push_back(RampLeft(i));
    expected.insert(expected.end(), kFramesPer50Ms, 0);
    for (int32_t i = 2205; i < 3205; ++i) expected.push_back(RampLeft(i));
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(frames[i].left, expected[i]) << i;
    }
}

TEST_F(MMLogicalSoundChannelTest, ARequestWhileStoppedRunsTheClockAndResumesAtItsPosition) {
    // The manager starts stopped: the channel is suspended and holds nothing.
    EXPECT_EQ(fChannel->SuspendCount(), 1);
    Play(kRamp, false);
    fManager->Update();
    EXPECT_TRUE(fChannel->IsPlaying());
    EXPECT_EQ(fChannel->Physical(), nullptr);
    // Time counts although no physical channel is held, so the sound is 100 ms in when the output
    // appears.
    fStage.fNow += 100;
    fManager->Update();

    // Started: the next Update takes a buffer and seeks to 100 ms, 3528 x
    // 100 / 40 = 8820 bytes = frame 2205.
    StartWithCapture();
    EXPECT_EQ(fChannel->SuspendCount(), 0);
    fManager->Update();
    ASSERT_NE(fChannel->Physical(), nullptr);
    EXPECT_EQ(fChannel->ElapsedMs(), 100);
    Pump(500);
    const std::vector<Frame> frames = Captured();
    ASSERT_EQ(frames.size(), 500u);
    for (int32_t i = 0; i < 500; ++i) {
        // The first frame heard must be 3205, the ramp at frame 2205. A start from the beginning
        // would give 1000.
        ASSERT_EQ(frames[i].left, RampLeft(2205 + i)) << i;
    }

    // Stopping gives the buffer up again; the clock goes on.
    fManager->Stop();
    EXPECT_EQ(fChannel->Physical(), nullptr);
    EXPECT_TRUE(fChannel->IsPlaying());
}

TEST_F(MMLogicalSoundChannelTest, ANewRequestReplacesTheCurrentSoundFromItsStart) {
    StartWithCapture();
    Play(kConstant, false);
    fManager->Update();
    Pump(100);
    Play(kRamp, false);
    fManager->Update();
    EXPECT_EQ(fChannel->SoundID(), MakeResourceID(kFileNumber, kRamp));
    Pump(100);
    const std::vector<Frame> frames = Captured();
    ASSERT_EQ(frames.size(), 200u);
    for (int32_t i = 0; i < 200; ++i) {
        // The new sound begins right at captured frame 100, with no gap and no rest of the old
        // one: 16000 at frame 99, 1000 at frame 100.
        ASSERT_EQ(frames[i].left, i < 100 ? kLevel : RampLeft(i - 100)) << i;
    }
}

TEST_F(MMLogicalSoundChannelTest, EmptyHandleAndStopLeaveTheChannelIdle) {
    StartWithCapture();
    fChannel->Play(MMSoundHandle(), false);
    // An empty handle leaves -1 as the sound ID, and the next Update starts nothing.
    EXPECT_EQ(fChannel->SoundID(), -1);
    fManager->Update();
    EXPECT_FALSE(fChannel->IsPlaying());

    Play(kRamp, false);
    fManager->Update();
    Pump(100);
    Play(kConstant, false); // pending, dropped by Stop too
    fChannel->Stop();
    EXPECT_FALSE(fChannel->IsPlaying());
    EXPECT_EQ(fChannel->Physical(), nullptr);
    EXPECT_EQ(fChannel->ElapsedMs(), 0);
    // If Stop had left the pending request in place, this Update would start the constant sound
    // and frame 100 would be 16000 instead of 0.
    fManager->Update();
    EXPECT_FALSE(fChannel->IsPlaying());
    Pump(100);
    const std::vector<Frame> frames = Captured();
    ASSERT_EQ(frames.size(), 200u);
    EXPECT_EQ(frames[99].left, RampLeft(99));
    EXPECT_EQ(frames[100].left, 0);
}

// Without an output the channel plays silently on its clock.
class MMLogicalSoundChannelClockTest : public MMLogicalSoundChannelTest {
protected:
    void SetUp() override {
        // The base SetUp selects the WAV capture, so the variable is overwritten after it and
        // before Start.
        MMLogicalSoundChannelTest::SetUp();
        ::setenv("PC_SOUND_OUTPUT", "none", 1);
        fManager->Start();
        ASSERT_EQ(fManager->Output(), nullptr);
    }
};

TEST_F(MMLogicalSoundChannelClockTest, TheSoundEndsWhenItsDurationHasPassed) {
    MMSoundFinishedSemaphore finished("", &fStage, fChannel.get());
    Play(kConstant, false);
    fManager->Update();
    EXPECT_EQ(fChannel->Physical(), nullptr);
    const int32_t start = fStage.fNow;
    // Checks both sides of the limit: at 499 ms the sound still plays, at 500 ms the next Update
    // ends it and the semaphore is released.
    fStage.fNow = start + kDurationMs - 1;
    fManager->Update();
    fStage.fScheduler.RunPass();
    EXPECT_TRUE(fChannel->IsPlaying());
    EXPECT_EQ(finished.State(), 0);
    EXPECT_EQ(fChannel->ElapsedMs(), kDurationMs - 1);
    fStage.fNow = start + kDurationMs;
    fManager->Update();
    fStage.fScheduler.RunPass();
    EXPECT_FALSE(fChannel->IsPlaying());
    EXPECT_NE(finished.State(), 0);
}

TEST_F(MMLogicalSoundChannelClockTest, PauseStopsTheClockAndALoopNeverEndsByItself) {
    Play(kConstant, true);
    fManager->Update();
    fStage.fNow += 200;
    fManager->Pause();
    fManager->Update();
    EXPECT_EQ(fChannel->ClockState(), kMMSoundClockFrozenNoPhysical);
    // Ten seconds pass while paused and none of them count. The same step after Resume does count,
    // giving 200 + 10000 = 10200.
    fStage.fNow += 10000;
    fManager->Update();
    EXPECT_EQ(fChannel->ElapsedMs(), 200);
    fManager->Resume();
    fManager->Update();
    EXPECT_EQ(fChannel->ClockState(), kMMSoundClockRunning);
    fStage.fNow += 10000;
    fManager->Update();
    EXPECT_TRUE(fChannel->IsPlaying()); // looping: long past its duration
    EXPECT_EQ(fChannel->ElapsedMs(), 10200);
    fChannel->EndLoop();
    // The elapsed time is already far past the 500 ms duration, so the sound ends at the first
    // Update after the loop flag is gone. With an output it would play on to the end of a round.
    fManager->Update();
    EXPECT_FALSE(fChannel->IsPlaying());
}

TEST_F(MMLogicalSoundChannelTest, ArcadeChannelsOfARingShareTheSoundWithPositionsOfTheirOwn) {
    StartWithCapture();
    const MMSoundHandle sound(MakeResourceID(kFileNumber, kRamp));
    MMArcadeSoundChannel first(fManager.get(), sound);
    ASSERT_NE(first.Physical(), nullptr); // acquired at construction
    {
        // Copying a channel links the copy into the ring of the original. The inner scope destroys
        // it again, so the ring can be checked afterwards.
        MMArcadeSoundChannel second(first);
        EXPECT_EQ(first.Next(), &second);
        EXPECT_EQ(second.Next(), &first);
        ASSERT_NE(second.Physical(), nullptr);
        EXPECT_EQ(second.DurationMs(), kDurationMs);

        first.Replay(false);
        fManager->Update();
        Pump(100);
        second.Replay(false);
        fManager->Update();
        Pump(100);
        const std::vector<Frame> frames = Captured();
        ASSERT_EQ(frames.size(), 200u);
        for (int32_t i = 0; i < 200; ++i) {
            // The second channel starts 100 frames later from its own beginning, and the mix is
            // the plain sum. Frame 150 is 1150 + 1050 = 2200, and the largest sum is 2298, well
            // below clipping.
            const int32_t sum = RampLeft(i) + (i < 100 ? 0 : RampLeft(i - 100));
            ASSERT_EQ(frames[i].left, sum) << i;
        }
    }
    EXPECT_EQ(first.Next(), &first); // the second left the ring
    MMArcadeSoundChannel third(first);
    EXPECT_NE(third.Physical(), nullptr);
}

TEST_F(MMLogicalSoundChannelTest, AStreamedChannelEndsWithItsSource) {
    StartWithCapture();
    // The channel gets a plain pointer to this source. Declared first, the source is destroyed
    // after the channel.
    MemorySource source(EntryBytes(kRamp));
    MMStreamedSoundChannel channel(fManager.get(), &source, 1500);
    channel.Replay(false);
    fManager->Update();
    ASSERT_NE(channel.Physical(), nullptr);
    for (int step = 0; step < 100 && channel.IsPlaying(); ++step) {
        // The channel reaches its refills through the manager's list, as it is not fChannel. The
        // limit of 100 steps is about ten times the length of the sound.
        Pump(kFramesPer50Ms);
        fManager->Update();
    }
    EXPECT_FALSE(channel.IsPlaying());
    const std::vector<Frame> frames = Captured();
    ASSERT_GT(frames.size(), static_cast<size_t>(kFrames));
    for (int32_t i = 0; i < static_cast<int32_t>(frames.size()); ++i) {
        ASSERT_EQ(frames[i].left, i < kFrames ? RampLeft(i) : 0) << i;
    }
}

TEST_F(MMLogicalSoundChannelClockTest, EachKindEndsItsSoundByItsOwnMeasure) {
    const MMSoundHandle sound(MakeResourceID(kFileNumber, kConstant));
    MMArcadeSoundChannel arcade(fManager.get(), sound);
    MMSpecialSoundChannel special(fManager.get(), new MemorySource(EntryBytes(kConstant)), 300);
    // Both channels are put on the fake clock that fChannel already uses, so one change of fNow
    // moves all three.
    arcade.SetClockStage(&fStage);
    special.SetClockStage(&fStage);
    EXPECT_EQ(arcade.Physical(), nullptr);
    EXPECT_EQ(special.Physical(), nullptr);
    Play(kConstant, false);
    arcade.Replay(false);
    special.Replay(false);
    fManager->Update();
    // Taken after the Update that starts the three sounds and before the clock moves, so it is
    // their common start time.
    const int32_t start = fStage.fNow;
    struct Case {
        int32_t at;
        bool generic, arcade, special;
    } const cases[] = {
        {300, true, true, true},
        {301, true, true, false},  // special: length < elapsed
        {499, true, true, false},
        {500, false, true, false}, // generic: elapsed >= duration
        {501, false, false, false}, // arcade: duration < elapsed
    };
    for (const Case& c : cases) {
        fStage.fNow = start + c.at;
        fManager->Update();
        EXPECT_EQ(fChannel->IsPlaying(), c.generic) << c.at;
        EXPECT_EQ(arcade.IsPlaying(), c.arcade) << c.at;
        EXPECT_EQ(special.IsPlaying(), c.special) << c.at;
    }
}
