/*
 * Plays memory-backed sounds through the single-paged and streamed channels and compares the mixed
 * output sample by sample. The output is a WAV file that advances when a test calls Mix, so the
 * frames mixed stand for elapsed time and the capture can be read back at any point. A channel
 * takes its volume, pan, pitch and looping from the fixture's logical channel and its bytes from a
 * TestSource. A streamed channel also needs Refill to run between mixes, which a test does by
 * calling it directly, by running the pulse manager's due tasks, or by starting the pulse thread.
 */
#include "engine/MMPhysicalSoundChannel.h"

#include "engine/MMLogicalSoundChannel.h"
#include "engine/MMSoundLoader.h"
#include "engine/MMSoundManager.h"
#include "engine/MMSoundSource.h"
#include "foundation/AFPulseTask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr MMSoundFormat kMono16{10};
constexpr MMSoundFormat kStereo16{26};
// A tenth of the 22050 frames a second that the channels report as their frequency at normal
// pitch.
constexpr int32_t kFramesPer100Ms = 2205;

// A source over bytes in memory. Reads that do not wait deliver at most
// fChunk bytes, as a streaming source whose ring is only partly read ahead.
class TestSource final : public MMSoundSource {
public:
    // The default chunk of INT32_MAX puts no limit on reads that do not wait, so such a source is
    // fully available from the start.
    TestSource(MMSoundFormat format, std::vector<uint8_t> bytes, int32_t chunk = INT32_MAX)
        : MMSoundSource(format), fBytes(std::move(bytes)), fChunk(chunk) {}

    bool AtEnd() override { return fPosition >= static_cast<int32_t>(fBytes.size()); }
    void Seek(int32_t position) override {
        // A position past the end lands on the end, where AtEnd is true. For an empty source every
        // seek does so.
        fPosition = std::clamp(position, 0, static_cast<int32_t>(fBytes.size()));
        // Counts calls, including those that do not move the position, so a test can tell how
        // often a looping stream went back.
        fSeeks += 1;
    }
    int32_t Read(void* destination, int32_t n, bool wait) override {
        // Seek and Read keep fPosition within the bytes, so the remainder is never negative. At
        // the end it is 0 and the read delivers nothing.
        int32_t count = std::min(n, static_cast<int32_t>(fBytes.size()) - fPosition);
        if (!wait) {
            count = std::min(count, fChunk);
        }
        count = std::max(count, 0);
        // An empty vector may give a null data pointer, which memcpy must not be handed even for 0
        // bytes.
        if (count > 0) {
            std::memcpy(destination, fBytes.data() + fPosition, static_cast<size_t>(count));
        }
        fPosition += count;
        return count;
    }

    int32_t fSeeks = 0;

private:
    std::vector<uint8_t> fBytes;
    int32_t fChunk;
    int32_t fPosition = 0;
};

// Copies the samples in the machine's own byte order, two bytes each, so 1000 values make a
// 2000-byte source.
std::vector<uint8_t> Samples16(const std::vector<int16_t>& values) {
    std::vector<uint8_t> bytes(values.size() * 2);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// A stereo ramp that never repeats within the sound: left = frame % 30000,
// right = the negative.
std::vector<int16_t> StereoRamp(int32_t frames) {
    std::vector<int16_t> values;
    for (int32_t i = 0; i < frames; ++i) {
        // The wrap keeps both values inside int16_t, whose limit is 32767: frame 29999 gives 29999
        // and -29999, frame 30000 gives 0 and 0.
        values.push_back(static_cast<int16_t>(i % 30000));
        values.push_back(static_cast<int16_t>(-(i % 30000)));
    }
    return values;
}

// Skips the 44 bytes of a plain PCM WAV header and returns the interleaved samples. Tests call it
// while the output is still open, so it relies on Mix having put its samples into the file before
// returning. A shorter file records a failure and gives an empty vector, which callers may still
// index or measure.
std::vector<int16_t> ReadCapture(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44) {
        ADD_FAILURE() << "no capture";
        return {};
    }
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

// A started sound manager whose output is a WAV capture clocked by hand, a
// logical channel, and a pulse-task manager whose rounds the test runs.
class MMPhysicalSoundChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name in the path keeps the captures of different tests apart.
        fFolder = std::filesystem::temp_directory_path() /
                  ("physical-sound-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(fFolder);
        fCapture = fFolder / "mix.wav";
        ::setenv("PC_SOUND_OUTPUT", ("wav:" + fCapture.string()).c_str(), 1);
        ::setenv("PC_SOUND_CLOCK", "hand", 1);
        MMPrimarySoundFormat = kStereo16;
        // Streamed channels find their pulse-task manager through this global, so it is set before
        // any channel exists.
        gSoundPulseTaskManager.store(&fPulses);
        fManager = std::make_unique<MMSoundManager>(plat::kNoWindow);
        fManager->Start();
        // When this fails, GoogleTest skips the test body but still calls TearDown, which copes
        // with a null fLogical.
        ASSERT_NE(fManager->Output(), nullptr);
        fLogical = std::make_unique<MMLogicalSoundChannel>(fManager.get());
    }
    // Takes things down in the reverse order of their making. The logical channel holds a plain
    // pointer to the manager and so goes first. The global is cleared before fPulses, a member of
    // the fixture, is destroyed.
    void TearDown() override {
        fLogical.reset();
        fManager->Stop();
        fManager.reset();
        gSoundPulseTaskManager.store(nullptr);
        ::unsetenv("PC_SOUND_OUTPUT");
        ::unsetenv("PC_SOUND_CLOCK");
        // The format is a global that outlives the fixture, so the value set in SetUp must not
        // stay behind for later tests.
        MMPrimarySoundFormat = MMSoundFormat{10};
        std::filesystem::remove_all(fFolder);
    }

    // Writes this many stereo frames to the capture and moves the playing buffers on by the same
    // time.
    void Mix(int32_t frames) { fManager->Output()->Mix(frames); }
    // Left samples of the capture, one per frame.
    std::vector<int16_t> Left() {
        std::vector<int16_t> all = ReadCapture(fCapture);
        std::vector<int16_t> left;
        for (size_t i = 0; i < all.size(); i += 2) {
            left.push_back(all[i]);
        }
        return left;
    }
    // Makes the logical channel a looping one. Tests call it before SetPosition, because a
    // position past the end is treated differently when the channel loops.
    void Loop() {
        fLogical->RequestPlay(0, true);
        fLogical->Update();
    }

    std::filesystem::path fFolder;
    std::filesystem::path fCapture;
    // Declared before the manager and the logical channel, so it is destroyed after them.
    AFPulseTaskManager fPulses;
    std::unique_ptr<MMSoundManager> fManager;
    std::unique_ptr<MMLogicalSoundChannel> fLogical;
};

TEST(MMPhysicalSoundChannelConversionTest, VolumePanAndFrequency) {
    struct Case {
        int32_t in;
        int32_t out;
    };
    // Each halving of the volume costs 10 dB: 512 is -1000 and 256 is -2000 hundredths. 700 gives
    // 1000 x log2(700 / 1024) = -548.8, cut towards zero to -548. Zero and negative volumes take
    // the floor of -10000, which 1 reaches exactly.
    for (Case c : {Case{0, -10000}, Case{1024, 0}, Case{512, -1000}, Case{256, -2000}, Case{1, -10000},
                   Case{700, -548}, Case{-5, -10000}}) {
        EXPECT_EQ(MMPhysicalSoundChannel::VolumeInHundredthsOfDb(c.in), c.out) << c.in;
    }
    // Pan behaves as the volume of the side turned down, 1024 - |pan|, with the sign kept. 512
    // leaves half and gives 1000, while 1 leaves 1023 and gives 1.4, cut to 1. Values beyond 1024
    // are held at 10000.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{-1, -1}, Case{512, 1000}, Case{-512, -1000}, Case{1024, 10000},
                   Case{-1024, -10000}, Case{5000, 10000}}) {
        EXPECT_EQ(MMPhysicalSoundChannel::PanInHundredthsOfDb(c.in), c.out) << c.in;
    }
    // The pitch is a 16.16 fixed-point factor: 0x10000 is 1, 0x8000 is a half and 0x18000 is one
    // and a half.
    EXPECT_EQ(MMPhysicalSoundChannel::FrequencyFor(22050, 0x10000), 22050);
    EXPECT_EQ(MMPhysicalSoundChannel::FrequencyFor(22050, 0x8000), 11025);
    EXPECT_EQ(MMPhysicalSoundChannel::FrequencyFor(11025, 0x18000), 16538); // 16537.5 rounds up
}

TEST_F(MMPhysicalSoundChannelTest, SinglePagedPlaysAtTheLogicalChannelsVolumeAndPan) {
    TestSource source(kMono16, Samples16(std::vector<int16_t>(1000, 16000)));
    MMSinglePagedPhysicalSoundChannel channel(fLogical.get(), &source, 2000);
    ASSERT_TRUE(channel.PrepareOnce());
    fLogical->SetVolume(512); // -10 dB
    fLogical->SetPan(512);    // 10 dB off the left on top
    // These setters carry the logical channel's current values over to the buffer, so they come
    // after the levels were changed.
    channel.SetVolume();
    channel.SetPan();
    channel.SetFrequency();
    EXPECT_EQ(channel.Buffer()->Volume(), -1000);
    EXPECT_EQ(channel.Buffer()->Pan(), 1000);
    EXPECT_EQ(channel.Buffer()->Frequency(), 22050);
    channel.SetPosition(0);
    EXPECT_FALSE(channel.IsFinished());
    Mix(10);
    std::vector<int16_t> all = ReadCapture(fCapture);
    ASSERT_EQ(all.size(), 20u);
    // The volume takes 10 dB off both sides and the pan another 10 dB off the left. The left is
    // therefore at -20 dB, a factor of 0.1, and the right at -10 dB: 16000 x 0.3162 = 5059.6,
    // rounded to 5060.
    EXPECT_EQ(all[0], 1600);  // 16000 x 10^-1
    EXPECT_EQ(all[1], 5060);  // 16000 x 10^-0.5
}

TEST_F(MMPhysicalSoundChannelTest, SinglePagedShortSourceLeavesSilenceAndPlaysOnce) {
    TestSource source(kMono16, Samples16({100, 200, 300}));
    // Ten bytes are five frames, but the source fills three, so the last two frames of the buffer
    // must be silence.
    MMSinglePagedPhysicalSoundChannel channel(fLogical.get(), &source, 10);
    ASSERT_TRUE(channel.PrepareOnce());
    // Positions are in bytes, so 2 is the second mono frame. The buffer then holds four more
    // frames, 200, 300, 0 and 0, and the last two of the six mixed come after it stopped.
    channel.SetPosition(2);
    Mix(6);
    EXPECT_EQ(Left(), (std::vector<int16_t>{200, 300, 0, 0, 0, 0}));
    EXPECT_TRUE(channel.IsFinished());
}

TEST_F(MMPhysicalSoundChannelTest, SinglePagedPositionBeyondTheSize) {
    TestSource source(kMono16, Samples16({100, 200, 300, 400}));
    MMSinglePagedPhysicalSoundChannel channel(fLogical.get(), &source, 8);
    ASSERT_TRUE(channel.PrepareOnce());
    // Not looping: starts at the end and plays nothing.
    channel.SetPosition(100);
    Mix(2);
    EXPECT_TRUE(channel.IsFinished());
    // Looping: the position goes round (100 mod 8 = 4, the third frame).
    Loop();
    channel.SetPosition(100);
    Mix(5);
    EXPECT_EQ(Left(), (std::vector<int16_t>{0, 0, 300, 400, 100, 200, 300}));
    EXPECT_FALSE(channel.IsFinished());
    // Ending the loop plays on to the end and stops.
    channel.EndLoop();
    // The five looped frames ended after 300, so one frame, 400, is left before the end and the
    // other two are silence.
    Mix(3);
    EXPECT_EQ(Left(), (std::vector<int16_t>{0, 0, 300, 400, 100, 200, 300, 400, 0, 0}));
    EXPECT_TRUE(channel.IsFinished());
}

TEST_F(MMPhysicalSoundChannelTest, PitchChangesTheFrequency) {
    TestSource source(kMono16, Samples16({100, 200, 300, 400, 500, 600}));
    MMSinglePagedPhysicalSoundChannel channel(fLogical.get(), &source, 12);
    ASSERT_TRUE(channel.PrepareOnce());
    fLogical->SetPitch(0x8000);
    channel.SetFrequency();
    EXPECT_EQ(channel.Buffer()->Frequency(), 11025);
    channel.SetPosition(0);
    Mix(6);
    // At half the frequency every source frame fills two output frames. Six output frames use up
    // three source frames, which are the 6 bytes the position then shows.
    EXPECT_EQ(Left(), (std::vector<int16_t>{100, 100, 200, 200, 300, 300}));
    EXPECT_EQ(channel.Buffer()->CurrentPosition(), 6);
}

TEST_F(MMPhysicalSoundChannelTest, PauseHoldsAndResumeGoesOnLooping) {
    TestSource source(kMono16, Samples16({100, 200, 300}));
    MMSinglePagedPhysicalSoundChannel channel(fLogical.get(), &source, 6);
    ASSERT_TRUE(channel.PrepareOnce());
    Loop();
    channel.SetPosition(0);
    Mix(2);
    channel.Pause();
    EXPECT_FALSE(channel.IsFinished()); // paused is not finished
    Mix(2);
    channel.SetPosition(0); // positioned while paused: does not play
    channel.EndLoop();      // nor does ending the loop
    Mix(1);
    channel.Resume();       // plays on without looping
    // Playing goes on from the position set during the pause, byte 0, and not from the third frame
    // where the pause fell.
    Mix(5);
    EXPECT_EQ(Left(), (std::vector<int16_t>{100, 200, 0, 0, 0, 100, 200, 300, 0, 0}));
    EXPECT_TRUE(channel.IsFinished());
}

TEST_F(MMPhysicalSoundChannelTest, DuplicateHasItsOwnPosition) {
    TestSource source(kMono16, Samples16({100, 200, 300, 400}));
    MMSinglePagedPhysicalSoundChannel first(fLogical.get(), &source, 8);
    // The duplicate is made before the first channel has a buffer, and still takes over its size
    // and format.
    MMSinglePagedPhysicalSoundChannel second(fLogical.get(), first);
    ASSERT_TRUE(first.PrepareOnce());
    ASSERT_TRUE(second.PrepareOnce());
    EXPECT_EQ(second.Size(), 8);
    EXPECT_EQ(second.Format(), kMono16);
    first.SetPosition(0);
    second.SetPosition(4);
    Mix(2);
    // The mixer adds the two channels: 100 + 300 and 200 + 400. The second started at byte 4 of 8,
    // so these two frames also bring it to its end.
    EXPECT_EQ(Left(), (std::vector<int16_t>{400, 600}));
    first.Release();
    EXPECT_FALSE(first.IsPrepared());
    EXPECT_EQ(first.Buffer(), nullptr);
    EXPECT_TRUE(second.IsFinished());
}

TEST_F(MMPhysicalSoundChannelTest, StreamedPlaysContinuouslyThenSilenceThenStops) {
    // 2.5 s of sound through a 1.5 s ring (135168 bytes), reading ahead at
    // most 16384 bytes a time without waiting.
    const int32_t frames = 55125;
    std::vector<int16_t> ramp = StereoRamp(frames);
    TestSource source(kStereo16, Samples16(ramp), 16384);
    MMStreamedPhysicalSoundChannel channel(fLogical.get(), &source, 1500);
    // 1500 ms at 22050 frames of 4 bytes is 132300 bytes. The ring is the next multiple of 4096,
    // 33 x 4096 = 135168.
    EXPECT_EQ(channel.RingSize(), 135168);
    ASSERT_TRUE(channel.PrepareOnce());
    channel.SetPosition(0);
    EXPECT_TRUE(channel.HasRefillTask());
    EXPECT_EQ(channel.FillState(), 1);
    // The task is due at once: one round of the pulse-task manager refills.
    fPulses.RunDueTasks();

    std::vector<int32_t> states;
    int32_t last = 0;
    // Refill answers when it wants to run next: kNever once the sound is over, 0 for at once. The
    // step limit ends the test if kNever does not come.
    for (int step = 0; step < 50 && last != AFPulseTask::kNever; ++step) {
        Mix(kFramesPer100Ms);
        last = channel.Refill();
        states.push_back(channel.FillState());
        // In the states that wait for the play position, refill each 10 ms.
        for (int i = 0; i < 10 && last == 0; ++i) {
            Mix(kFramesPer100Ms / 10);
            last = channel.Refill();
        }
    }
    EXPECT_EQ(last, AFPulseTask::kNever);
    EXPECT_EQ(channel.FillState(), 0);
    EXPECT_TRUE(channel.IsFinished());

    std::vector<int16_t> all = ReadCapture(fCapture);
    ASSERT_GT(all.size(), ramp.size());
    // Comparing each sample catches data lost, repeated or shifted where the ring wraps, since the
    // sound is longer than the ring.
    for (size_t i = 0; i < ramp.size(); ++i) {
        ASSERT_EQ(all[i], ramp[i]) << "sample " << i;
    }
    for (size_t i = ramp.size(); i < all.size(); ++i) {
        ASSERT_EQ(all[i], 0) << "sample " << i;
    }
    // The buffer stopped before going round the ring again.
    EXPECT_LT(all.size() - ramp.size(), static_cast<size_t>(channel.RingSize() / 2));
    // It went through playing out (state 3) to idle.
    EXPECT_TRUE(std::find(states.begin(), states.end(), 3) != states.end());
}

// The 44100 bytes fit the 135168-byte ring, so the data ends long before the first wrap. Refill
// has to notice this and stop the buffer before it comes round to the start of the ring again.
TEST_F(MMPhysicalSoundChannelTest, StreamedShorterThanItsRingPlaysOnceAndStops) {
    const int32_t frames = 11025; // 0.5 s
    std::vector<int16_t> ramp = StereoRamp(frames);
    TestSource source(kStereo16, Samples16(ramp));
    MMStreamedPhysicalSoundChannel channel(fLogical.get(), &source, 1500);
    ASSERT_TRUE(channel.PrepareOnce());
    channel.SetPosition(0);
    int32_t last = 0;
    std::vector<int32_t> states;
    for (int step = 0; step < 200 && last != AFPulseTask::kNever; ++step) {
        Mix(kFramesPer100Ms / 2);
        last = channel.Refill();
        states.push_back(channel.FillState());
    }
    EXPECT_EQ(last, AFPulseTask::kNever);
    EXPECT_TRUE(std::find(states.begin(), states.end(), 3) != states.end());
    EXPECT_TRUE(channel.IsFinished());
    std::vector<int16_t> all = ReadCapture(fCapture);
    for (size_t i = 0; i < all.size(); ++i) {
        ASSERT_EQ(all[i], i < ramp.size() ? ramp[i] : 0) << "sample " << i;
    }
    // The bound of 4410 samples is 2205 stereo frames, so the buffer has to stop within 100 ms of
    // the last sample.
    EXPECT_LT(all.size(), ramp.size() + 2 * kFramesPer100Ms);
}

TEST_F(MMPhysicalSoundChannelTest, LoopingStreamRewindsItsSourceAndNeverEnds) {
    const int32_t frames = 22050; // 1 s, shorter than the ring
    std::vector<int16_t> ramp = StereoRamp(frames);
    TestSource source(kStereo16, Samples16(ramp), 16384);
    Loop();
    MMStreamedPhysicalSoundChannel channel(fLogical.get(), &source, 1500);
    ASSERT_TRUE(channel.PrepareOnce());
    channel.SetPosition(0);
    for (int step = 0; step < 40; ++step) { // 4 s
        Mix(kFramesPer100Ms);
        int32_t next = channel.Refill();
        // A read that does not wait brings at most 16384 bytes, so a refill answering 0 is
        // repeated until the ring has caught up. Nothing is mixed meanwhile.
        for (int i = 0; i < 10 && next == 0; ++i) {
            next = channel.Refill();
        }
        // A looping stream stays in its filling state. Leaving state 1 would mean that the
        // source's end was taken for the end of the sound.
        ASSERT_EQ(channel.FillState(), 1) << step;
    }
    EXPECT_GE(source.fSeeks, 4);
    EXPECT_FALSE(channel.IsFinished());
    std::vector<int16_t> all = ReadCapture(fCapture);
    ASSERT_EQ(all.size(), static_cast<size_t>(40 * kFramesPer100Ms * 2));
    for (size_t i = 0; i < all.size(); ++i) {
        // The 88200 frames mixed are exactly four passes of the source, and the modulo checks that
        // each pass joins the next without a gap.
        ASSERT_EQ(all[i], ramp[i % ramp.size()]) << "sample " << i;
    }
}

TEST_F(MMPhysicalSoundChannelTest, StreamedDataEndingWhilePausedStaysSilentUntilResume) {
    // The whole sound fits the ring, so the first refill finds its data ended
    // and switches the ring from looping to playing once: that must not start
    // a paused buffer.
    const int32_t frames = 2000;
    std::vector<int16_t> ramp = StereoRamp(frames);
    TestSource source(kStereo16, Samples16(ramp));
    MMStreamedPhysicalSoundChannel channel(fLogical.get(), &source, 1500);
    ASSERT_TRUE(channel.PrepareOnce());
    channel.SetPosition(0);
    channel.Pause();
    // SetPosition left the task due, so this round runs the first refill while the buffer is
    // paused.
    fPulses.RunDueTasks();
    ASSERT_GE(channel.FillState(), 2);
    EXPECT_EQ(channel.Buffer()->Status(), 0u);
    EXPECT_FALSE(channel.IsFinished());
    Mix(100);
    std::vector<int16_t> paused = ReadCapture(fCapture);
    // The 100 silent frames take 200 samples, which is why the sound is looked for from index 200
    // below.
    ASSERT_EQ(paused.size(), 200u);
    EXPECT_TRUE(std::all_of(paused.begin(), paused.end(), [](int16_t s) { return s == 0; }));

    // Resumed, it plays its data once, then silence, and stops.
    channel.Resume();
    int32_t last = 0;
    for (int step = 0; step < 100 && last != AFPulseTask::kNever; ++step) {
        Mix(kFramesPer100Ms / 10);
        last = channel.Refill();
    }
    EXPECT_EQ(last, AFPulseTask::kNever);
    EXPECT_TRUE(channel.IsFinished());
    std::vector<int16_t> all = ReadCapture(fCapture);
    ASSERT_GT(all.size(), 200 + ramp.size());
    for (size_t i = 0; i < ramp.size(); ++i) {
        ASSERT_EQ(all[200 + i], ramp[i]) << "sample " << i;
    }
    for (size_t i = 200 + ramp.size(); i < all.size(); ++i) {
        ASSERT_EQ(all[i], 0) << "sample " << i;
    }
}

TEST_F(MMPhysicalSoundChannelTest, LoopingEmptySourceDoesNotKeepThePulseThreadBusy) {
    // Rewinding a source that holds nothing leaves it at its end at once: the
    // refill must not ask to run again at once, round after round.
    TestSource source(kStereo16, {});
    Loop();
    MMStreamedPhysicalSoundChannel channel(fLogical.get(), &source, 1500);
    ASSERT_TRUE(channel.PrepareOnce());
    channel.SetPosition(0);
    // A positive answer is a delay before the next round. An answer of 0 would have the pulse
    // thread call Refill again without pause.
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_GT(channel.Refill(), 0) << pass;
    }
    EXPECT_EQ(channel.FillState(), 1);
    Mix(100);
    std::vector<int16_t> all = ReadCapture(fCapture);
    ASSERT_EQ(all.size(), 200u);
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](int16_t s) { return s == 0; }));
    EXPECT_FALSE(channel.IsFinished());
}

TEST_F(MMPhysicalSoundChannelTest, StreamedSetPositionSeeksAndReleaseRemovesTheTask) {
    std::vector<int16_t> ramp = StereoRamp(44100);
    TestSource source(kStereo16, Samples16(ramp));
    MMStreamedPhysicalSoundChannel channel(fLogical.get(), &source, 1500);
    ASSERT_TRUE(channel.PrepareOnce());
    channel.SetPosition(4000 * 4);
    channel.SetPosition(1000 * 4); // a second task replaces the first
    EXPECT_EQ(fPulses.EarliestDueTime() != AFPulseTask::kNever, true);
    // No refill has run yet, so the samples heard were put into the ring by SetPosition itself.
    // Byte 4000 is frame 1000, and the sixth sample is the right side of frame 1002.
    Mix(3);
    std::vector<int16_t> all = ReadCapture(fCapture);
    EXPECT_EQ(all[0], 1000);
    EXPECT_EQ(all[5], -1002);
    channel.Stop();
    EXPECT_EQ(channel.WritePosition(), 0);
    channel.Release();
    EXPECT_FALSE(channel.HasRefillTask());
    // With the channel's task removed the manager has nothing left to run, and nothing can call
    // into the channel after its destruction.
    EXPECT_EQ(fPulses.EarliestDueTime(), AFPulseTask::kNever);
    EXPECT_TRUE(channel.IsFinished());
}

TEST_F(MMPhysicalSoundChannelTest, RefillOnARunningPulseThreadStopsOnRelease) {
    // The real pulse-task thread refills while the stage side releases.
    std::vector<int16_t> ramp = StereoRamp(88200);
    TestSource source(kStereo16, Samples16(ramp), 16384);
    MMStreamedPhysicalSoundChannel channel(fLogical.get(), &source, 1500);
    ASSERT_TRUE(channel.PrepareOnce());
    fPulses.Start();
    for (int i = 0; i < 20; ++i) {
        // Each step is 1024 frames further on. The samples are not compared, because how far the
        // thread has filled the ring at each Mix depends on timing.
        channel.SetPosition(i * 4096);
        Mix(kFramesPer100Ms);
    }
    // Released while the thread still runs, so that the task is removed under a possible refill.
    // Stopping the thread first would leave that untested.
    channel.Release();
    fPulses.Stop();
    EXPECT_FALSE(channel.HasRefillTask());
    EXPECT_EQ(channel.Buffer(), nullptr);
}

TEST_F(MMPhysicalSoundChannelTest, NoOutputGivesNoBuffer) {
    // The output is chosen when the manager starts, so it is stopped and started again for the new
    // setting to count.
    fManager->Stop();
    ::setenv("PC_SOUND_OUTPUT", "none", 1);
    fManager->Start();
    EXPECT_EQ(fManager->Output(), nullptr);
    TestSource source(kMono16, Samples16({1, 2}));
    MMSinglePagedPhysicalSoundChannel single(fLogical.get(), &source, 4);
    EXPECT_FALSE(single.PrepareOnce());
    MMStreamedPhysicalSoundChannel streamed(fLogical.get(), &source, 1500);
    EXPECT_FALSE(streamed.PrepareOnce());
    // Every operation is harmless without a buffer.
    streamed.SetPosition(0);
    single.SetPosition(0);
    single.SetVolume();
    // Answering kNever keeps a task without a buffer from being run again, and a channel without a
    // buffer counts as finished.
    EXPECT_EQ(streamed.Refill(), AFPulseTask::kNever);
    EXPECT_TRUE(single.IsFinished());
    streamed.Release();
}

} // namespace
