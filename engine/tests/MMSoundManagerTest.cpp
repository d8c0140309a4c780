/*
 * Drives the sound manager through its stop and pause counts and checks that the output, the
 * buffers and the channels follow them. The output exists while the stop count is zero; channels
 * copy both counts when they are made and are then kept in step by the manager. The fixture sends
 * the output to a capture file through environment variables, which are set before a manager is
 * built.
 */
#include "engine/MMSoundManager.h"

#include "engine/MMLogicalSoundChannel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

class MMSoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Includes the running test's name, so tests running at the same time do not write to one
        // file.
        fCapture = std::filesystem::temp_directory_path() /
                   ("sound-manager-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                    ".wav");
        ::setenv("PC_SOUND_OUTPUT", ("wav:" + fCapture.string()).c_str(), 1);
        ::setenv("PC_SOUND_CLOCK", "hand", 1);
        // 26 is 2 + 8 + 16: 22050 Hz, 16-bit, stereo. It is a global, so teardown puts 10, the
        // mono default, back.
        MMPrimarySoundFormat = MMSoundFormat{26};
    }
    void TearDown() override {
        ::unsetenv("PC_SOUND_OUTPUT");
        ::unsetenv("PC_SOUND_CLOCK");
        MMPrimarySoundFormat = MMSoundFormat{10};
        std::filesystem::remove(fCapture);
    }

    // Copies the channel pointers in list order, so one comparison checks both membership and
    // order.
    std::vector<MMLogicalSoundChannel*> Listed(MMSoundManager& manager) {
        std::vector<MMLogicalSoundChannel*> list;
        for (auto it = manager.Channels().Begin(); it != manager.Channels().End(); ++it) {
            list.push_back(*it.Value());
        }
        return list;
    }

    std::filesystem::path fCapture;
};

TEST_F(MMSoundManagerTest, StartsStoppedWithTheDefaultPrimaryFormat) {
    EXPECT_EQ(MMSoundFormat{10}.Code(), 10u);
    MMSoundManager manager(plat::kNoWindow);
    // A new manager counts as stopped once, so the first Start brings the count to zero and opens
    // the output.
    EXPECT_EQ(manager.StopCount(), 1);
    EXPECT_EQ(manager.PauseCount(), 0);
    EXPECT_EQ(manager.Output(), nullptr);
    EXPECT_EQ(manager.CreateBuffer(MMSoundFormat{26}, 4096, kDSBCapsStatic), nullptr);
}

TEST_F(MMSoundManagerTest, StartOpensTheOutputInThePrimaryFormatAndStopClosesIt) {
    MMSoundManager manager(plat::kNoWindow);
    // Start and Stop return the new stop count.
    EXPECT_EQ(manager.Start(), 0);
    ASSERT_NE(manager.Output(), nullptr);
    EXPECT_EQ(manager.Output()->Format().channels, 2);
    EXPECT_EQ(manager.Output()->Format().sampleRate, 22050);
    EXPECT_EQ(manager.Output()->Format().bitsPerSample, 16);

    auto buffer = manager.CreateBuffer(MMSoundFormat{9}, 1000, 0); // 11025 Hz, 16-bit, mono
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->Format().sampleRate, 11025);
    EXPECT_EQ(buffer->Format().channels, 1);
    EXPECT_EQ(buffer->Format().bitsPerSample, 16);
    EXPECT_EQ(buffer->Size(), 1000);
    auto copy = manager.DuplicateBuffer(*buffer);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Size(), 1000);
    // Both buffers are released before Stop closes the output they were created from.
    copy.reset();
    buffer.reset();

    // Stop and Start nest: only the outermost pair closes and opens.
    EXPECT_EQ(manager.Stop(), 1);
    EXPECT_EQ(manager.Output(), nullptr);
    EXPECT_EQ(manager.Stop(), 2);
    // The count goes from 2 to 1 here, so the output stays closed; StartSound below takes it to 0
    // and opens it.
    EXPECT_EQ(manager.Start(), 1);
    EXPECT_EQ(manager.Output(), nullptr);
    manager.StartSound();
    EXPECT_EQ(manager.StopCount(), 0);
    EXPECT_NE(manager.Output(), nullptr);
    manager.StopSound();
    EXPECT_EQ(manager.StopCount(), 1);
}

TEST_F(MMSoundManagerTest, NoOutputMeansNoBuffers) {
    ::setenv("PC_SOUND_OUTPUT", "none", 1);
    MMSoundManager manager(plat::kNoWindow);
    manager.Start();
    EXPECT_EQ(manager.Output(), nullptr);
    EXPECT_EQ(manager.CreateBuffer(MMSoundFormat{26}, 4096, 0), nullptr);
    manager.Stop();
}

TEST_F(MMSoundManagerTest, ChannelsJoinInOrderAndFollowStopStartPauseResume) {
    MMSoundManager manager(plat::kNoWindow);
    // Made while stopped: suspended once.
    MMLogicalSoundChannel first(&manager);
    EXPECT_EQ(first.SuspendCount(), 1);
    manager.Start();
    EXPECT_EQ(first.SuspendCount(), 0);
    manager.Pause();
    MMLogicalSoundChannel second(&manager); // copies the manager's counts
    EXPECT_EQ(second.SuspendCount(), 0);
    EXPECT_EQ(second.PauseCount(), 1);
    {
        // The inner scope ends the third channel's life, and the list must close up without
        // disturbing the order of the others.
        MMLogicalSoundChannel third(&manager);
        EXPECT_EQ(Listed(manager), (std::vector<MMLogicalSoundChannel*>{&first, &second, &third}));
    }
    EXPECT_EQ(Listed(manager), (std::vector<MMLogicalSoundChannel*>{&first, &second}));

    EXPECT_EQ(first.PauseCount(), 1);
    EXPECT_EQ(manager.Resume(), 0);
    EXPECT_EQ(first.PauseCount(), 0);
    EXPECT_EQ(second.PauseCount(), 0);

    manager.Stop();
    EXPECT_EQ(first.SuspendCount(), 1);
    EXPECT_EQ(second.SuspendCount(), 1);
    EXPECT_EQ(manager.Output(), nullptr);
    manager.Start();
    EXPECT_EQ(second.SuspendCount(), 0);

    // Update reaches every channel.
    first.RequestPlay(0, true);
    second.RequestPlay(0, true);
    // RequestPlay just records the request; the channel takes it up at the next Update.
    EXPECT_FALSE(first.IsLooping());
    manager.Update();
    EXPECT_TRUE(first.IsLooping());
    EXPECT_TRUE(second.IsLooping());
    manager.Stop();
}

TEST_F(MMSoundManagerTest, SystemVolume) {
    uint32_t saved = 0;
    // The device volume outlasts the test, so it is saved here and written back at the end.
    ASSERT_TRUE(plat::GetSoundDeviceVolume(0, &saved));
    struct Case {
        int32_t set;
        uint32_t word;
        int32_t read;
    };
    // The word holds the left level in its low 16 bits and the right in its high 16. The expected
    // levels fit v x 64 + v / 16: 512 gives 32768 + 32 = 32800, and 1023 gives 65472 + 63 = 65535.
    const Case cases[] = {
        {512, 32800u | (32800u << 16), 512},
        {1024, 0xFFFFFFFFu, 1024}, // 1024 counts as 1023, which reads back as 1024
        {0, 0, 0},
        {1, 64u | (64u << 16), 1},
    };
    for (const Case& c : cases) {
        MMSetSystemVolume(c.set);
        uint32_t word = 0;
        ASSERT_TRUE(plat::GetSoundDeviceVolume(0, &word));
        EXPECT_EQ(word, c.word) << c.set;
        EXPECT_EQ(MMGetSystemVolume(), c.read) << c.set;
    }
    // The left level decides.
    ASSERT_TRUE(plat::SetSoundDeviceVolume(0, 0xFFFF0000u));
    EXPECT_EQ(MMGetSystemVolume(), 0);
    ASSERT_TRUE(plat::SetSoundDeviceVolume(0, saved));
}

} // namespace
