/*
 * Checks a software mixer by the exact samples it writes to a WAV capture. The fixture opens a
 * stereo capture that advances only when the test calls Mix; a test fills buffers, starts them,
 * mixes a chosen number of frames and reads the file back while the output is still open. Frames
 * accumulate in the file, so sample indexes after a second Mix carry on from the first. Tests
 * outside the fixture cover a mono output, the choice of output by environment variables, refused
 * requests and a real device.
 */
#include "platform/SoundOutput.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using plat::SoundBuffer;
using plat::SoundFormat;
using plat::SoundOutput;

// The fields are channels, frames per second and bits per sample. A stereo frame therefore takes 4
// bytes and a mono one 2, which matters because buffer sizes and cursor positions are in bytes
// while Mix counts frames.
constexpr SoundFormat kStereo16{2, 22050, 16};
constexpr SoundFormat kMono16{1, 22050, 16};

// Reads a little-endian value; the caller must make sure that at + 3 is inside the vector. The top
// byte is widened to unsigned before the shift, since a promoted int could not hold a set bit 31.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Reads a capture back; fails the test on a header that does not describe
// 16-bit PCM of the expected channels and rate, or sizes that do not match.
std::vector<int16_t> ReadWav(const std::filesystem::path& path, int32_t channels) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GE(bytes.size(), 44u);
    // EXPECT_GE records a failure but carries on, and the ASSERT forms cannot be used in a
    // function that returns a value. This return keeps the fixed offsets below inside the vector.
    if (bytes.size() < 44) {
        return {};
    }
    EXPECT_EQ(0, std::memcmp(bytes.data(), "RIFF", 4));
    EXPECT_EQ(0, std::memcmp(bytes.data() + 8, "WAVEfmt ", 8));
    // Only the low byte of the two-byte channel count is compared, and likewise for the bit depth
    // at 34; that is enough for the small values used here.
    EXPECT_EQ(bytes[22], channels);
    EXPECT_EQ(Le32(bytes, 24), 22050u);
    EXPECT_EQ(bytes[34], 16);
    // The data length leaves out the 44-byte header and the RIFF length leaves out the first 8
    // bytes. Ten stereo frames give 40 data bytes, a file of 84 and a RIFF length of 76.
    EXPECT_EQ(Le32(bytes, 40), bytes.size() - 44);
    EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
    std::vector<int16_t> samples((bytes.size() - 44) / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        // Low byte first; the cast brings back the sign, so bytes 0x30 0xF8 become -2000. Stereo
        // samples stay interleaved: frame f has its left sample at 2f and its right one at 2f + 1.
        samples[i] = static_cast<int16_t>(bytes[44 + 2 * i] | (bytes[45 + 2 * i] << 8));
    }
    return samples;
}

// Fills a whole buffer with 16-bit values, one per sample.
void Fill16(SoundBuffer& buffer, const std::vector<int16_t>& values) {
    void* region = nullptr;
    int32_t length = 0;
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // with the failure recorded. The values must fill the buffer exactly: 50 mono frames need 50
    // values, or 100 bytes.
    ASSERT_TRUE(buffer.Lock(0, buffer.Size(), &region, &length));
    ASSERT_EQ(length, static_cast<int32_t>(values.size() * 2));
    std::memcpy(region, values.data(), static_cast<size_t>(length));
    buffer.Unlock(length);
}

std::vector<int16_t> Constant(size_t count, int16_t value) { return std::vector<int16_t>(count, value); }

// Starts at 100 rather than 0, so the first frame can be told from silence and a captured value
// reveals its source frame. Counts above 327 would no longer fit in 16 bits.
std::vector<int16_t> Ramp(size_t count) {
    std::vector<int16_t> values(count);
    for (size_t i = 0; i < count; ++i) {
        values[i] = static_cast<int16_t>(100 * (i + 1));
    }
    return values;
}

class SoundMixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder, so different tests do not write to the same
        // capture.
        fFolder = std::filesystem::temp_directory_path() /
                  ("sound-mixer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(fFolder);
        fPath = fFolder / "mix.wav";
        fOutput = SoundOutput::OpenCapture(fPath.string(), kStereo16, SoundOutput::Clocking::kByHand);
        ASSERT_NE(fOutput, nullptr);
    }
    void TearDown() override {
        // The output goes first, so the capture is no longer in use when its folder is deleted.
        fOutput.reset();
        std::filesystem::remove_all(fFolder);
    }

    // Reads the file from its beginning on each call, so a later call returns the earlier samples
    // too.
    std::vector<int16_t> Captured() { return ReadWav(fPath, 2); }

    std::filesystem::path fFolder;
    std::filesystem::path fPath;
    std::unique_ptr<SoundOutput> fOutput;
};

TEST_F(SoundMixerTest, VolumeInHundredthsOfDecibelScalesTheAmplitude) {
    struct Case {
        int32_t volume;
        int16_t expected;
    };
    // 16000 x 10^(volume / 2000), rounded; -10000 is silence.
    const Case cases[] = {{0, 16000}, {-600, 8019}, {-1000, 5060}, {-2000, 1600}, {-10000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        // A fresh capture for each case, so that the file holds this case's samples alone. The
        // first round replaces the output that the framework's own SetUp call opened.
        TearDown();
        SetUp();
        auto buffer = fOutput->CreateBuffer(kMono16, 200 * 2);
        ASSERT_NE(buffer, nullptr);
        Fill16(*buffer, Constant(200, 16000));
        ASSERT_TRUE(buffer->SetVolume(c.volume));
        buffer->Play(false);
        fOutput->Mix(100);
        std::vector<int16_t> samples = Captured();
        // 100 frames with two sides each; the mono source is expected at the same level on both.
        ASSERT_EQ(samples.size(), 200u);
        for (int16_t s : samples) {
            ASSERT_EQ(s, c.expected);
        }
    }
}

TEST_F(SoundMixerTest, PanLowersTheOtherSide) {
    auto buffer = fOutput->CreateBuffer(kMono16, 100 * 2);
    Fill16(*buffer, Constant(100, 16000));
    buffer->Play(true);
    // Pan uses the same hundredths of a decibel as volume: 1000 lowers the left side from 16000 to
    // 5060 and leaves the right untouched. Each new pan applies from the next Mix on, so the three
    // settings start at samples 0, 20 and 40.
    ASSERT_TRUE(buffer->SetPan(1000)); // to the right: left 10 dB lower
    fOutput->Mix(10);
    ASSERT_TRUE(buffer->SetPan(-1000));
    fOutput->Mix(10);
    ASSERT_TRUE(buffer->SetPan(plat::kSoundPanLeft));
    fOutput->Mix(10);
    // One past the limit is refused, and the earlier pan stays in force.
    EXPECT_FALSE(buffer->SetPan(10001));
    EXPECT_EQ(buffer->Pan(), plat::kSoundPanLeft);

    std::vector<int16_t> s = Captured();
    ASSERT_EQ(s.size(), 60u);
    EXPECT_EQ(s[0], 5060);
    EXPECT_EQ(s[1], 16000);
    EXPECT_EQ(s[20], 16000);
    EXPECT_EQ(s[21], 5060);
    EXPECT_EQ(s[40], 16000);
    EXPECT_EQ(s[41], 0);
}

TEST_F(SoundMixerTest, SoundStartsAtTheFrameWhereItWasPlayed) {
    auto buffer = fOutput->CreateBuffer(kMono16, 50 * 2);
    Fill16(*buffer, Ramp(50));
    // With nothing playing, Mix still writes silence and moves time forward, so Play takes effect
    // at frame 30.
    fOutput->Mix(30);
    buffer->Play(false);
    fOutput->Mix(100);
    std::vector<int16_t> s = Captured();
    ASSERT_EQ(s.size(), 260u);
    for (size_t frame = 0; frame < 130; ++frame) {
        // Frame 30 carries 100 and frame 79 carries 5000; from frame 80 the 50-frame buffer is
        // used up and the rest is silence.
        int16_t expected = frame >= 30 && frame < 80 ? static_cast<int16_t>(100 * (frame - 30 + 1)) : 0;
        ASSERT_EQ(s[2 * frame], expected) << frame;
        ASSERT_EQ(s[2 * frame + 1], expected) << frame;
    }
    // Played once: stopped at its end, cursor back at the start.
    EXPECT_EQ(buffer->Status(), 0u);
    EXPECT_EQ(buffer->CurrentPosition(), 0);
    EXPECT_EQ(fOutput->FramesMixed(), 130);
}

TEST_F(SoundMixerTest, LoopingGoesRoundUntilStopped) {
    auto buffer = fOutput->CreateBuffer(kMono16, 40 * 2);
    Fill16(*buffer, Ramp(40));
    buffer->Play(true);
    EXPECT_EQ(buffer->Status(), plat::kSoundStatusPlaying | plat::kSoundStatusLooping);
    fOutput->Mix(100);
    // 100 frames are two rounds of 40 plus 20 more, so the cursor stands at frame 20, byte 40.
    EXPECT_EQ(buffer->CurrentPosition(), 20 * 2);
    buffer->Stop();
    EXPECT_EQ(buffer->Status(), 0u);
    fOutput->Mix(10);
    // Stop leaves the cursor where it was, unlike running off the end, which puts it back at the
    // start.
    EXPECT_EQ(buffer->CurrentPosition(), 20 * 2);

    std::vector<int16_t> s = Captured();
    ASSERT_EQ(s.size(), 220u);
    for (size_t frame = 0; frame < 100; ++frame) {
        // Frame 39 carries 4000 and frame 40 is back at 100, so no frame is lost or repeated where
        // the loop closes.
        ASSERT_EQ(s[2 * frame], 100 * (frame % 40 + 1)) << frame;
    }
    for (size_t frame = 100; frame < 110; ++frame) {
        ASSERT_EQ(s[2 * frame], 0);
    }
}

TEST_F(SoundMixerTest, FrequencySetsTheSpeedOfTheCursor) {
    // Half the rate: every frame is heard twice and the cursor moves at half
    // speed; a buffer recorded at 11025 Hz does the same at its own rate.
    auto fast = fOutput->CreateBuffer(kMono16, 100 * 2);
    Fill16(*fast, Ramp(100));
    ASSERT_TRUE(fast->SetFrequency(11025));
    fast->Play(false);
    fOutput->Mix(40);
    EXPECT_EQ(fast->CurrentPosition(), 20 * 2);
    std::vector<int16_t> s = Captured();
    for (size_t frame = 0; frame < 40; ++frame) {
        // Frames 0 and 1 both carry 100, frames 2 and 3 carry 200: source frames are repeated, not
        // interpolated.
        ASSERT_EQ(s[2 * frame], 100 * (frame / 2 + 1)) << frame;
    }
    fast->Stop();

    auto slow = fOutput->CreateBuffer(SoundFormat{1, 11025, 16}, 100 * 2);
    // A buffer's frequency starts out as the rate of its format, here half the output's, so 40
    // mixed frames use up 20 source frames without a SetFrequency call.
    EXPECT_EQ(slow->Frequency(), 11025);
    slow->Play(false);
    fOutput->Mix(40);
    EXPECT_EQ(slow->CurrentPosition(), 20 * 2);

    // Double the rate skips every other frame.
    ASSERT_TRUE(fast->SetCurrentPosition(0));
    // 44100 against 22050 moves the cursor two frames per mixed frame. The other buffer is still
    // playing but was never filled, so the values below hold only if it adds nothing.
    ASSERT_TRUE(fast->SetFrequency(44100));
    fast->Play(false);
    fOutput->Mix(10);
    EXPECT_EQ(fast->CurrentPosition(), 20 * 2);
    s = Captured();
    for (size_t frame = 80; frame < 90; ++frame) {
        // The two earlier mixes wrote 80 frames, so this run starts at frame 80 with 100, then
        // 300, then 500.
        ASSERT_EQ(s[2 * frame], 100 * (2 * (frame - 80) + 1)) << frame;
    }
    // A refused frequency leaves the current one in place.
    EXPECT_FALSE(fast->SetFrequency(99));
    EXPECT_EQ(fast->Frequency(), 44100);
}

TEST_F(SoundMixerTest, EightBitAndStereoBuffersAreConvertedAndMixesAdd) {
    auto eight = fOutput->CreateBuffer(SoundFormat{1, 22050, 8}, 10);
    void* region = nullptr;
    int32_t length = 0;
    ASSERT_TRUE(eight->Lock(0, 10, &region, &length));
    EXPECT_EQ(static_cast<uint8_t*>(region)[0], 128); // a new 8-bit buffer is silent
    // 8-bit samples are unsigned around 128, so 138 stands for an amplitude of 10, which becomes
    // 10 x 256 = 2560 in 16 bits.
    std::memset(region, 128 + 10, 10);
    eight->Unlock(10);

    auto stereo = fOutput->CreateBuffer(kStereo16, 10 * 4);
    std::vector<int16_t> pairs;
    for (int i = 0; i < 10; ++i) {
        pairs.push_back(1000);
        pairs.push_back(-2000);
    }
    Fill16(*stereo, pairs);
    eight->Play(false);
    stereo->Play(false);
    fOutput->Mix(10);
    std::vector<int16_t> s = Captured();
    ASSERT_EQ(s.size(), 20u);
    // 2560 + 1000 = 3560 on the left and 2560 - 2000 = 560 on the right. The mono buffer reaches
    // both sides, while the stereo one keeps its sides apart.
    EXPECT_EQ(s[0], 10 * 256 + 1000);
    EXPECT_EQ(s[1], 10 * 256 - 2000);
}

TEST_F(SoundMixerTest, SumIsClippedToSixteenBits) {
    auto a = fOutput->CreateBuffer(kMono16, 20);
    auto b = fOutput->CreateBuffer(kMono16, 20);
    Fill16(*a, Constant(10, 30000));
    Fill16(*b, Constant(10, 30000));
    a->Play(false);
    b->Play(false);
    fOutput->Mix(1);
    // The sum of 60000 must stop at the 16-bit limit; wrapping round would give -5536, a loud
    // click.
    EXPECT_EQ(Captured()[0], 32767);
}

TEST_F(SoundMixerTest, LockGivesOneRegionAndUnlockKeepsWhatWasNotWritten) {
    auto buffer = fOutput->CreateBuffer(kMono16, 100);
    Fill16(*buffer, Constant(50, 7));
    void* region = nullptr;
    int32_t length = 0;
    // Asks for 40 bytes from offset 80 of 100. The region is cut to the 20 that remain and does
    // not wrap to the start.
    ASSERT_TRUE(buffer->Lock(80, 40, &region, &length));
    EXPECT_EQ(length, 20); // ends at the buffer's end
    void* other = nullptr;
    int32_t otherLength = 0;
    EXPECT_FALSE(buffer->Lock(0, 10, &other, &otherLength)); // one lock at a time
    auto* samples = static_cast<int16_t*>(region);
    EXPECT_EQ(samples[0], 7);
    samples[0] = 99;
    samples[1] = 98;
    // The argument counts bytes: the 99 is kept, while the 98 in the second sample is dropped and
    // the buffer still holds 7 there.
    buffer->Unlock(2); // only the first sample counts
    // The first lock has been released by now, so these three fail because of their arguments: an
    // offset at the end, a negative offset and a zero length.
    EXPECT_FALSE(buffer->Lock(100, 1, &region, &length));
    EXPECT_FALSE(buffer->Lock(-2, 4, &region, &length));
    EXPECT_FALSE(buffer->Lock(0, 0, &region, &length));

    ASSERT_TRUE(buffer->SetCurrentPosition(80));
    buffer->Play(false);
    fOutput->Mix(3);
    std::vector<int16_t> s = Captured();
    // Playback starts at byte 80, frame 40. Samples 0 and 2 are the left sides of frames 40 and
    // 41, the two that were written under the lock.
    EXPECT_EQ(s[0], 99);
    EXPECT_EQ(s[2], 7);
}

TEST_F(SoundMixerTest, DuplicateSharesTheBytesWithItsOwnCursor) {
    auto original = fOutput->CreateBuffer(kMono16, 20 * 2);
    auto copy = fOutput->DuplicateBuffer(*original);
    ASSERT_NE(copy, nullptr);
    Fill16(*original, Ramp(20)); // written after duplicating: both hear it
    ASSERT_TRUE(copy->SetCurrentPosition(10 * 2));
    ASSERT_TRUE(copy->SetVolume(-2000));
    original->Play(false);
    copy->Play(false);
    fOutput->Mix(5);
    EXPECT_EQ(original->CurrentPosition(), 5 * 2);
    EXPECT_EQ(copy->CurrentPosition(), 15 * 2);
    EXPECT_EQ(original->Volume(), 0);
    std::vector<int16_t> s = Captured();
    // The original gives 100 from its frame 0; the copy gives 1100 from its frame 10, cut to a
    // tenth by -2000.
    EXPECT_EQ(s[0], 100 + 110);
    // The bytes outlive the original.
    original.reset();
    // Only the copy is left to sound. The 5 earlier frames fill samples 0 to 9, so sample 10 is
    // the first one of this mix.
    fOutput->Mix(5);
    s = Captured();
    EXPECT_EQ(s[10], 1600 / 10); // the copy at frame 15, 20 dB down
}

TEST_F(SoundMixerTest, PositionAtTheEndPlaysNothing) {
    auto buffer = fOutput->CreateBuffer(kMono16, 20);
    Fill16(*buffer, Constant(10, 500));
    // Byte 22 is past the 20-byte buffer and refused, but 20, the end itself, is a valid position.
    // Playing from there ends without a sound and does not wrap to the start.
    EXPECT_FALSE(buffer->SetCurrentPosition(22));
    ASSERT_TRUE(buffer->SetCurrentPosition(20));
    buffer->Play(false);
    fOutput->Mix(4);
    EXPECT_EQ(Captured()[0], 0);
    EXPECT_EQ(buffer->Status(), 0u);
}

TEST_F(SoundMixerTest, DeviceVolumeScalesTheMix) {
    uint32_t saved = 0;
    // This volume belongs to the device index, not to the output under test, so it is saved here
    // and put back for the tests that follow.
    ASSERT_TRUE(plat::GetSoundDeviceVolume(0, &saved));
    ASSERT_EQ(plat::SoundDeviceCount(), 1);
    auto buffer = fOutput->CreateBuffer(kMono16, 20);
    Fill16(*buffer, Constant(10, 0x4000));
    buffer->Play(true);
    // The low 16 bits are the left side and the high 16 the right. 0xFFFF is full scale and must
    // leave 0x4000 exactly as it was.
    ASSERT_TRUE(plat::SetSoundDeviceVolume(0, 0x0000FFFFu)); // right silent
    fOutput->Mix(1);
    EXPECT_FALSE(plat::SetSoundDeviceVolume(1, 0));
    // Restoring it before the capture is read does no harm, because the volume was applied while
    // mixing.
    ASSERT_TRUE(plat::SetSoundDeviceVolume(0, saved));
    std::vector<int16_t> s = Captured();
    EXPECT_EQ(s[0], 0x4000);
    EXPECT_EQ(s[1], 0);
}

TEST(SoundOutputTest, MonoPrimaryMixesBothSidesIntoOne) {
    auto path = std::filesystem::temp_directory_path() / "sound-mixer-mono.wav";
    {
        auto output = SoundOutput::OpenCapture(path.string(), kMono16, SoundOutput::Clocking::kByHand);
        auto buffer = output->CreateBuffer(kStereo16, 4);
        // One stereo frame of 4 bytes. Mono output takes the mean of the sides, (1000 + 3000) / 2
        // = 2000, and the second mixed frame is silent because the buffer has ended.
        Fill16(*buffer, {1000, 3000});
        buffer->Play(false);
        output->Mix(2);
        std::vector<int16_t> s = ReadWav(path, 1);
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0], 2000);
        EXPECT_EQ(s[1], 0);
    }
    std::filesystem::remove(path);
}

TEST(SoundOutputTest, EnvironmentChoosesTheOutput) {
    auto path = std::filesystem::temp_directory_path() / "sound-mixer-env.wav";
    ::setenv("PC_SOUND_OUTPUT", "none", 1);
    EXPECT_EQ(SoundOutput::Open(kStereo16), nullptr);

    ::setenv("PC_SOUND_OUTPUT", ("wav:" + path.string()).c_str(), 1);
    ::setenv("PC_SOUND_CLOCK", "hand", 1);
    {
        auto output = SoundOutput::Open(kStereo16);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->GetClocking(), SoundOutput::Clocking::kByHand);
        output->Mix(3);
        EXPECT_EQ(ReadWav(path, 2).size(), 6u);
    }
    ::unsetenv("PC_SOUND_CLOCK");
    {
        // Real time: a thread of its own mixes; closing stops it.
        auto output = SoundOutput::Open(kStereo16);
        // With PC_SOUND_CLOCK unset, the same capture runs in real time.
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->GetClocking(), SoundOutput::Clocking::kRealTime);
        output->Mix(3); // ignored: the clock is not ours
    }
    ::unsetenv("PC_SOUND_OUTPUT");
    std::filesystem::remove(path);

    // No application object, so no device: the layer reports none.
    EXPECT_EQ(SoundOutput::OpenDevice(kStereo16), nullptr);
    EXPECT_EQ(SoundOutput::OpenCapture("", kStereo16, SoundOutput::Clocking::kByHand), nullptr);
    // Three channels are refused; the formats opened elsewhere in these tests have one or two.
    EXPECT_EQ(SoundOutput::OpenCapture(path.string(), SoundFormat{3, 22050, 16}, SoundOutput::Clocking::kByHand),
              nullptr);
}

TEST(SoundOutputTest, BadBufferRequestsGiveNone) {
    auto path = std::filesystem::temp_directory_path() / "sound-mixer-bad.wav";
    auto output = SoundOutput::OpenCapture(path.string(), kStereo16, SoundOutput::Clocking::kByHand);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->CreateBuffer(kStereo16, 0), nullptr);
    EXPECT_EQ(output->CreateBuffer(kStereo16, 3), nullptr); // not one frame
    // 6 bytes are one and a half stereo frames. The size is kept as asked, not rounded, and
    // positions up to that size are accepted.
    auto partial = output->CreateBuffer(kStereo16, 6);
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->Size(), 6);
    EXPECT_TRUE(partial->SetCurrentPosition(6));
    EXPECT_EQ(output->CreateBuffer(SoundFormat{2, 22050, 12}, 8), nullptr);
    EXPECT_EQ(output->CreateBuffer(kStereo16, -4), nullptr);
    auto buffer = output->CreateBuffer(kStereo16, 8);
    ASSERT_NE(buffer, nullptr);
    // Volume only lowers: the range is -10000 to 0, and these two values lie just outside its
    // ends.
    EXPECT_FALSE(buffer->SetVolume(1));
    EXPECT_FALSE(buffer->SetVolume(-10001));
    // A buffer may outlive its output: it plays nowhere.
    output.reset();
    buffer->Play(true);
    EXPECT_EQ(buffer->Status(), plat::kSoundStatusPlaying | plat::kSoundStatusLooping);
    buffer.reset();
    std::filesystem::remove(path);
}

TEST(SoundOutputTest, DeviceOpensOrReportsNoneAndClosesCleanly) {
    // With the application object the device is looked for. Without a sound
    // server (as on the build machines) the layer reports none; with one the
    // device plays in real time and closing it stops it.
    static int argc = 1;
    // QCoreApplication keeps referring to argc and argv for as long as it lives, so they are
    // static.
    static char name[] = "SoundMixerTest";
    static char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    auto output = SoundOutput::OpenDevice(kStereo16);
    if (output != nullptr) {
        EXPECT_EQ(output->GetClocking(), SoundOutput::Clocking::kRealTime);
        auto buffer = output->CreateBuffer(kStereo16, 400);
        ASSERT_NE(buffer, nullptr);
        buffer->Play(false);
    }
    // Closed while the application object still exists; the buffer has already gone with its
    // block.
    output.reset();
}

} // namespace
