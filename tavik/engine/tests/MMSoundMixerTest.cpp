/*
 * Plays small synthetic sounds through the mixer without real sound hardware and compares what
 * comes out byte by byte. Output goes to a WAV file and time comes from a hand-driven clock, so
 * nothing depends on real time. Channels turn sound references into mixer voices, FillBuffers
 * mixes the voices into queued buffers, Play(n) lets the device consume them, and Update refills
 * streams and clears finished sounds. The cases therefore repeat the order fill, play, update.
 * Later cases cover the silent mode, pausing, and suspending the device, where voices are given up
 * and taken again.
 */
#include "tavik/engine/MMSoundMixer.h"

#include "tavik/engine/EngineStage.h"
#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/MMSoundLoader.h"
#include "tavik/engine/tests/HandClock.h"
#include "tavik/engine/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using taviktest::HandClock;

// Samples are unsigned 8-bit with silence at 128, so a constant fill is a constant level: 200 lies
// 72 above silence and 100 lies 28 below it.
std::vector<uint8_t> Filled(size_t n, uint8_t value) { return std::vector<uint8_t>(n, value); }

// Sounds of the test file, by entry.
enum Sound { kHigh, kLow, kShort, kFull, kSilent, kV130, kV131, kV132, kV133, kPattern, kLoopStream, kStereo };

class MMSoundMixerTest : public taviktest::TempFolder {
protected:
    // Both environment variables are set before the mixer is made and started. A test that wants
    // another output must overwrite PC_SOUND_OUTPUT before it calls Start.
    void SetUp() override {
        TempFolder::SetUp();
        fWav = fPath + "mix.wav";
        ::setenv("PC_SOUND_OUTPUT", ("wav:" + fWav).c_str(), 1);
        ::setenv("PC_SOUND_CLOCK", "hand", 1);
        std::vector<uint8_t> pattern(50000);
        // 251 does not divide the 2048-byte buffer size: 2048 is 8 * 251 + 40. A buffer that is
        // skipped or played twice therefore shifts the following values by 40 and cannot go
        // unnoticed.
        for (size_t i = 0; i < pattern.size(); ++i) {
            pattern[i] = static_cast<uint8_t>(i % 251);
        }
        // The entries must stay in the order of the Sound enum, whose values serve as sound IDs.
        // The two entries built with true are the ones the streaming tests play; the last differs
        // from the rest in its first argument, 18 instead of 2.
        ASSERT_TRUE(tavik::WriteFirstGenFile(
            fFolder, "grelsnd.snd", tavik::kFirstGenSoundKind, 0,
            {tavik::BuildSoundEntry(2, false, Filled(30000, 200)), tavik::BuildSoundEntry(2, false, Filled(30000, 100)),
             tavik::BuildSoundEntry(2, false, Filled(3000, 140)), tavik::BuildSoundEntry(2, false, Filled(30000, 255)),
             tavik::BuildSoundEntry(2, false, Filled(30000, 128)), tavik::BuildSoundEntry(2, false, Filled(30000, 130)),
             tavik::BuildSoundEntry(2, false, Filled(30000, 131)), tavik::BuildSoundEntry(2, false, Filled(30000, 132)),
             tavik::BuildSoundEntry(2, false, Filled(30000, 133)), tavik::BuildSoundEntry(2, true, pattern),
             tavik::BuildSoundEntry(2, true, Filled(1000, 150)), tavik::BuildSoundEntry(18, false, Filled(3000, 150))}));
        ASSERT_NE(tavik::MMSoundLoader::Open(fFolder, "grelsnd.snd"), nullptr);
        fMixer = std::make_unique<tavik::MMSoundMixer>();
        tavik::MMSoundMixer::SetGlobal(fMixer.get());
    }
    void TearDown() override {
        // Channels go first, while the mixer whose voices they use still exists, and the sound
        // file is closed only after both are gone.
        fChannels.clear();
        // TearDown also runs when an assertion in SetUp fails, and then the mixer may not have
        // been created yet.
        if (fMixer) {
            fMixer->Stop();
        }
        fMixer.reset();
        tavik::MMSoundLoader::CloseAll();
        ::unsetenv("PC_SOUND_OUTPUT");
        ::unsetenv("PC_SOUND_CLOCK");
        TempFolder::TearDown();
    }

    // The vector holds pointers, so a returned reference stays valid when further channels are
    // added. It dangles once fChannels is cleared.
    tavik::MMSoundChannel& Channel() {
        fChannels.push_back(std::make_unique<tavik::MMSoundChannel>("test channel"));
        return *fChannels.back();
    }
    // The argument type picks the overload: a Sound enumerator starts a sound on a new channel,
    // while a plain integer such as 2048 makes the device consume that many bytes.
    void Play(Sound sound, bool loop = false) { Channel().PlayNow(tavik::SoundReferenceFromID(sound), loop); }
    // The device plays n bytes.
    void Play(int32_t n) { fMixer->Device()->Output().Mix(n); }

    // The captured samples as the 8-bit bytes they came from.
    std::vector<uint8_t> Captured() {
        std::ifstream in(fWav, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> samples;
        // Samples start after the 44-byte WAV header, whose size fields are not consulted. A
        // missing file or a lone last byte yields no sample.
        for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
            // Two little-endian bytes form one signed sample. An 8-bit 200 is captured as (200 -
            // 128) * 256 = 18432, and 18432 / 256 + 128 gives 200 again.
            const auto value = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
            samples.push_back(static_cast<uint8_t>(value / 256 + 128));
        }
        return samples;
    }

    HandClock fClock;
    std::string fWav;
    std::unique_ptr<tavik::MMSoundMixer> fMixer;
    std::vector<std::unique_ptr<tavik::MMSoundChannel>> fChannels;
};

TEST_F(MMSoundMixerTest, QueuesAtMostElevenOfTwelveBuffersAndReclaimsThemInOrder) {
    fMixer->Start();
    ASSERT_NE(fMixer->Device(), nullptr);
    Play(kHigh);
    Play(kLow);
    fMixer->FillBuffers(1000);
    // Eleven buffers of 2048 bytes make 22528 bytes, about 1021 ms at 22050 bytes per second. The
    // twelfth stays free, so the write index does not catch up with the oldest index while buffers
    // are queued.
    EXPECT_EQ(fMixer->WriteIndex(), 11);
    EXPECT_EQ(fMixer->OldestIndex(), 0);
    EXPECT_EQ(fMixer->QueuedBytes(), 22528);
    EXPECT_EQ(fMixer->LatencyMs(), 22528 * 1000 / 22050);

    Play(4096); // two buffers played
    fMixer->FillBuffers(1000);
    EXPECT_EQ(fMixer->OldestIndex(), 2);
    // Two buffers were reclaimed, so two more are filled, at indexes 11 and 0. The write index
    // wraps to 1, again one slot short of the oldest.
    EXPECT_EQ(fMixer->WriteIndex(), 1);
    EXPECT_EQ(fMixer->QueuedBytes(), 22528);

    // Two voices: 200 + 100 - 128.
    EXPECT_EQ(Captured(), Filled(4096, 172));
}

TEST_F(MMSoundMixerTest, MixesUpToThreeVoicesWithClampingAndTheOldestGoesOnSilently) {
    // Each expected level is the sum of the offsets from 128, clamped to a byte. Two full voices
    // give 127 + 127 + 128 = 382, held at 255; the four-voice case gives 5 + 4 + 3 + 128 = 140,
    // where hearing the fourth voice too would give 142.
    struct Case {
        std::vector<Sound> sounds;
        uint8_t mixed;
    } cases[] = {
        {{kFull, kFull}, 255},
        {{kSilent, kSilent}, 128},
        {{kHigh, kHigh, kHigh}, 255},
        {{kV130, kV131, kV132, kV133}, 133 + 132 + 131 - 256}, // the three newest
        {{kHigh}, 200},
    };
    for (const Case& c : cases) {
        // Each Start opens the device afresh: a new capture.
        fMixer->Start();
        for (Sound sound : c.sounds) {
            Play(sound);
        }
        fMixer->FillBuffers(100);
        Play(2048);
        EXPECT_EQ(Captured(), Filled(2048, c.mixed)) << int(c.mixed);
        if (c.sounds.size() == 4) {
            // The unheard oldest voice advanced with the others.
            const int16_t oldest = fChannels[fChannels.size() - 4]->Voice();
            // Voice numbers are read here because the channels that know them are destroyed a few
            // lines below.
            const int16_t newest = fChannels.back()->Voice();
            EXPECT_EQ(fMixer->VoicePosition(oldest), fMixer->VoicePosition(newest));
        }
        fChannels.clear();
        fMixer->Stop();
    }
}

TEST_F(MMSoundMixerTest, AVoiceIsFinishedOnlyWhenTheDeviceHasPlayedItsLastBytes) {
    fMixer->Start();
    tavik::MMSoundChannel& channel = Channel();
    channel.PlayNow(tavik::SoundReferenceFromID(kShort), false);
    fMixer->FillBuffers(1000);
    EXPECT_EQ(fMixer->WriteIndex(), 2); // 2048 + 952 bytes
    EXPECT_EQ(fMixer->Header(1).length, 952);
    // The bit for the channel's voice in the header's user field marks the buffer that carries the
    // end of that voice. Reclaiming this buffer is what ends the sound.
    EXPECT_NE(fMixer->Header(1).user & (1u << channel.Voice()), 0u);

    Play(2048);
    // Only the first buffer has been played. The mixer has already read the whole sound, yet the
    // channel must not report its end while 952 bytes are still queued.
    fMixer->FillBuffers(1000);
    fMixer->Update();
    EXPECT_FALSE(channel.IsFinished());
    tavik::EngineStage stage;
    MMSoundFinishedSemaphore silent(nullptr, &stage, &channel);
    EXPECT_STREQ(silent.Name().Text(), "sound channel semaphore");
    EXPECT_FALSE(silent.IsReleased());
    Play(952);
    // This call reclaims the last buffer, after which IsFinished is already true. The Update that
    // follows empties the channel and gives its voice back.
    fMixer->FillBuffers(1000);
    EXPECT_TRUE(channel.IsFinished());
    fMixer->Update();
    EXPECT_TRUE(channel.CurrentSound().IsEmpty());
    EXPECT_TRUE(silent.IsReleased());
    EXPECT_EQ(channel.Voice(), -1);
    EXPECT_EQ(Captured(), Filled(3000, 140));
}

TEST_F(MMSoundMixerTest, AStreamedSoundIsRefilledThroughItsWindowByteForByte) {
    fMixer->Start();
    tavik::MMSoundChannel& channel = Channel();
    channel.Queue(tavik::SoundReferenceFromID(kPattern), false);
    // A queued sound has no voice until Update starts it, unlike one given to PlayNow.
    fMixer->Update();
    ASSERT_NE(channel.Voice(), -1);
    // The sound needs 25 buffers, as 24 * 2048 is 49152 and 848 bytes remain. The limit of 100
    // rounds only keeps a sound that never ends from hanging the test.
    for (int i = 0; i < 100 && !channel.CurrentSound().IsEmpty(); ++i) {
        fMixer->FillBuffers(1000);
        Play(2048);
        fMixer->Update();
    }
    EXPECT_TRUE(channel.CurrentSound().IsEmpty());
    std::vector<uint8_t> captured = Captured();
    ASSERT_GE(captured.size(), 50000u);
    for (size_t i = 0; i < 50000; ++i) {
        ASSERT_EQ(captured[i], i % 251) << i;
    }
    for (size_t i = 50000; i < captured.size(); ++i) {
        ASSERT_EQ(captured[i], 128) << i;
    }
}

TEST_F(MMSoundMixerTest, AStreamedLoopingSoundShorterThanItsWindowNeverEnds) {
    fMixer->Start();
    tavik::MMSoundChannel& channel = Channel();
    channel.PlayNow(tavik::SoundReferenceFromID(kLoopStream), true);
    for (int i = 0; i < 20; ++i) {
        fMixer->FillBuffers(1000);
        Play(2048);
        fMixer->Update();
    }
    EXPECT_FALSE(channel.IsFinished());
    EXPECT_NE(fMixer->VoiceFlags(channel.Voice()) & tavik::kVoicePlaying, 0);
    // Twenty buffers are 40960 bytes, so the 1000-byte sound wraps about 41 times. A gap at one of
    // the seams would show up as 128 among the 150s.
    EXPECT_EQ(Captured(), Filled(20 * 2048, 150));
}

TEST_F(MMSoundMixerTest, ASoundOfAnotherFormatPlaysNoVoiceButIsTimed) {
    fMixer->Start();
    tavik::MMSoundChannel& channel = Channel();
    channel.PlayNow(tavik::SoundReferenceFromID(kStereo), false);
    EXPECT_EQ(channel.Voice(), -1);
    EXPECT_FALSE(channel.IsFinished());
    // With no voice, no buffer can report the end, so the channel goes by the clock. 2000 ms is
    // well beyond the length of 3000 bytes.
    fClock.Advance(2000);
    EXPECT_TRUE(channel.IsFinished());
}

TEST_F(MMSoundMixerTest, WithoutADeviceTheMixerIsSilentAndSoundsEndByTheirDuration) {
    ::setenv("PC_SOUND_OUTPUT", "none", 1);
    fMixer->Start();
    EXPECT_EQ(fMixer->Device(), nullptr);
    EXPECT_FALSE(tavik::MMBusyTaskList::Global().Contains(nullptr));
    tavik::MMSoundChannel& channel = Channel();
    channel.PlayNow(tavik::SoundReferenceFromID(kShort), false); // 3000 bytes: 136 ms
    fMixer->FillBuffers(1000);
    fMixer->Update();
    EXPECT_FALSE(channel.IsFinished());
    EXPECT_EQ(channel.ElapsedMs(), 0);
    // 3000 bytes at 22050 per second last 136.05 ms, so 137 is the first whole millisecond past
    // the end.
    fClock.Advance(137);
    EXPECT_TRUE(channel.IsFinished());
    fMixer->Update();
    // Once Update has cleared the finished sound, the elapsed time reads INT_MAX, which is later
    // than any time a caller may wait for.
    EXPECT_EQ(channel.ElapsedMs(), INT_MAX);
}

TEST_F(MMSoundMixerTest, PausedChannelsKeepTheirTimeAndALoopRestartsPaused) {
    fMixer->Start();
    tavik::MMSoundChannel& channel = Channel();
    channel.PlayNow(tavik::SoundReferenceFromID(kHigh), true);
    channel.Pause();
    EXPECT_EQ(fMixer->VoiceFlags(channel.Voice()) & tavik::kVoicePlaying, 0);
    fMixer->Stop(); // the application pauses
    EXPECT_EQ(channel.Voice(), -1);
    fMixer->Start(); // and resumes: the loop restarts, still paused
    ASSERT_NE(channel.Voice(), -1);
    EXPECT_EQ(fMixer->VoiceFlags(channel.Voice()) & tavik::kVoicePlaying, 0);
    fClock.Advance(500);
    channel.Resume();
    EXPECT_NE(fMixer->VoiceFlags(channel.Voice()) & tavik::kVoicePlaying, 0);
    // The 500 ms passed while the channel was paused, so they do not count as playing time.
    EXPECT_EQ(channel.ElapsedMs(), 0);

    // Pause keeps the voice and only clears its playing flag, whereas PushPause gives the voice up
    // and PopPause takes one again for the loop.
    channel.PushPause();
    EXPECT_EQ(channel.Voice(), -1);
    channel.PopPause();
    EXPECT_NE(channel.Voice(), -1);
}

TEST_F(MMSoundMixerTest, SuspendingTheDevicePausesEveryChannelAndResumingRestartsOnlyTheLoops) {
    fMixer->Start();
    tavik::MMSoundChannel& loop = Channel();
    loop.PlayNow(tavik::SoundReferenceFromID(kHigh), true);
    tavik::MMSoundChannel& once = Channel();
    once.PlayNow(tavik::SoundReferenceFromID(kLow), false);
    ASSERT_NE(once.Voice(), -1);

    fMixer->SuspendDevice();
    EXPECT_EQ(fMixer->Device(), nullptr);
    for (const tavik::MMSoundChannel* channel : {&loop, &once}) {
        EXPECT_EQ(channel->Voice(), -1);
        EXPECT_EQ(channel->PauseCount(), 1);
    }
    fMixer->FillBuffers(1000); // no device: nothing to fill

    fMixer->ResumeDevice();
    ASSERT_NE(fMixer->Device(), nullptr);
    EXPECT_EQ(loop.PauseCount(), 0);
    EXPECT_EQ(once.PauseCount(), 0);
    EXPECT_NE(loop.Voice(), -1);
    EXPECT_EQ(once.Voice(), -1);
    // The reopened device hears the loop alone.
    fMixer->FillBuffers(100);
    // Had the one-shot sound restarted as well, the level would be 172 instead of 200.
    Play(2048);
    EXPECT_EQ(Captured(), Filled(2048, 200));

    // A resume without a suspension leaves the channels as they are.
    fMixer->PauseAll();
    // This must not undo the PauseAll before it, as only a suspension's own pause is taken back
    // here.
    fMixer->ResumeDevice();
    EXPECT_EQ(loop.PauseCount(), 1);
    EXPECT_EQ(loop.Voice(), -1);
    fMixer->ResumeAll();
    EXPECT_NE(loop.Voice(), -1);
}

TEST_F(MMSoundMixerTest, PauseAllNestsKeepsTheDeviceOpenAndAChannelMadeMeanwhileStartsPaused) {
    fMixer->Start();
    tavik::MMSoundChannel& first = Channel();
    first.PlayNow(tavik::SoundReferenceFromID(kHigh), true);
    fMixer->PauseAll();
    fMixer->PauseAll();
    EXPECT_NE(fMixer->Device(), nullptr);
    EXPECT_EQ(first.PauseCount(), 2);
    EXPECT_EQ(first.Voice(), -1);
    // A new channel takes over the current pause depth, so that the same number of ResumeAll calls
    // releases old and new channels alike.
    tavik::MMSoundChannel& late = Channel();
    EXPECT_EQ(late.PauseCount(), 2);
    late.PlayNow(tavik::SoundReferenceFromID(kLow), true);
    EXPECT_EQ(late.Voice(), -1);

    fMixer->ResumeAll();
    EXPECT_EQ(first.PauseCount(), 1);
    EXPECT_EQ(first.Voice(), -1);
    fMixer->ResumeAll();
    EXPECT_NE(first.Voice(), -1);
    EXPECT_NE(late.Voice(), -1);
    fMixer->ResumeAll(); // one more than paused: nothing
    EXPECT_EQ(first.PauseCount(), 0);
    // A channel made now shows the mixer's own depth, which the surplus ResumeAll must not have
    // pushed below zero.
    EXPECT_EQ(tavik::MMSoundChannel("after").PauseCount(), 0);

    fMixer->FillBuffers(100);
    Play(2048);
    EXPECT_EQ(Captured(), Filled(2048, 172)); // both loops, 200 + 100 - 128
}

} // namespace
