#pragma once
// Shared by the tests of animations on a stage (the engine's animation
// molecule and the framework's animated button): a headless stage driven by
// hand on a hand-set clock, a collection of pictures the test stores, the
// silent 500 ms sound file open, and script files written on demand. The
// sound output is off: sounds play by their clock alone.
//
// Threads: the test thread only. The fixture owns the stage (which owns its
// scene), the picture collection and a handle to each stored picture; the
// temporary folder and the files in it go when the test ends.

#include "engine/MMBitmap.h"
#include "engine/MMBitmapPictureCollection.h"
#include "engine/MMCursor.h"
#include "engine/MMEnclosure.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSoundCollection.h"
#include "engine/MMSoundLoader.h"
#include "engine/MMSoundManager.h"
#include "engine/MMSoundResourceFile.h"
#include "engine/MMStage.h"
#include "engine/tests/AnimationScriptFixture.h"
#include "engine/tests/StageFixture.h"
#include "foundation/AFErrorState.h"
#include "foundation/MMResourceID.h"
#include "foundation/MMThreadScheduler.h"
#include "foundation/UUPath.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace animationstage {

// The engine clock while a fixture lives, in milliseconds; the stage's time
// 0 is kClockStart.
inline uint32_t gClock = 0;
inline uint32_t HandClock() { return gClock; }
inline constexpr uint32_t kClockStart = 100000;

// The number of the picture collection and of the first script file.
inline constexpr int16_t kPictureNumber = 5;
inline constexpr uint16_t kScriptFileNumber = 6;

// Counts how often its commands ran.
struct Counter {
    void Hit() { ++fHits; }
    int32_t fHits = 0;
};

class AnimationStageFixture : public ::testing::Test {
protected:
    // Sets the clock to kClockStart, stores the pictures (StorePictures),
    // opens the sound file and starts an empty scene on a 200 x 150 stage at
    // full ticks, at stage time 0.
    void SetUp() override {
        ::setenv("PC_SOUND_OUTPUT", "none", 1);
        gClock = kClockStart;
        plat::SetMillisecondSourceForTesting(&HandClock);
        char pattern[] = "/tmp/animation-stage-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fRoot = pattern;
        ASSERT_TRUE(fDirectory.Set((fRoot.string() + "/").c_str()));
        AFErrorState::Clear();

        fPictures = std::make_unique<MMBitmapPictureCollection>(int16_t{8}, kPictureNumber);
        StorePictures();
        if (HasFatalFailure()) return;

        ASSERT_TRUE(animationscript::WriteSoundFile(fDirectory, "sounds.mma"));
        ASSERT_NE(MMOpenSoundFile(fDirectory, "sounds.mma"), nullptr);

        fStage = std::make_unique<MMStage>(nullptr, UUBox(0, 0, 200, 150), 32, UUOwned<MMSoundManager>(),
                                           UUOwned<MMTopEnclosure>(), UUOwned<MMThreadScheduler>(),
                                           UUOwned<MMStageCursors>(), MMStage::ThreadMode::kWithoutThreadForTesting);
        ASSERT_TRUE(fStage->HasOffscreen());
        fScene = new stagefixture::EmptyScene(fStage.get()); // the stage deletes it
        stagefixture::StartToFullTicks(*fStage, fScene);
        ASSERT_EQ(fStage->Now(), 0);
    }

    void TearDown() override {
        fStage.reset(); // stops the scene: its molecules go
        fHandles.clear();
        fPictures.reset();
        MMDeleteAllScriptLoaders();
        MMSoundCollection::DeleteAll();
        plat::SetMillisecondSourceForTesting(nullptr);
        ::unsetenv("PC_SOUND_OUTPUT");
        AFErrorState::Clear();
        std::filesystem::remove_all(fRoot);
    }

    // Fills the picture collection (StorePicture) before the stage starts.
    virtual void StorePictures() = 0;

    // Stores an opaque width x height picture of one colour (0xRRGGBB,
    // black unless given) in the first free slot; the fixture keeps a handle
    // to it.
    void StorePicture(int32_t width, int32_t height, uint32_t rgb = 0) {
        std::vector<uint8_t> bytes(static_cast<size_t>(width * height * 4), 0);
        for (size_t i = 0; i < bytes.size(); i += 4) {
            bytes[i] = static_cast<uint8_t>(rgb);
            bytes[i + 1] = static_cast<uint8_t>(rgb >> 8);
            bytes[i + 2] = static_cast<uint8_t>(rgb >> 16);
        }
        const MMBitmap bitmap = MMBitmap::MMBitmapOver(UUBox(0, 0, width, height), kMMDepth32, bytes.data(), width * 4);
        MMPictureHandle handle = fPictures->StoreBitmapInFreeSlot(bitmap, nullptr);
        ASSERT_TRUE(handle.IsSet());
        fHandles.push_back(handle);
    }
    static int32_t PictureID(int32_t slot) { return MakeResourceID(kPictureNumber, slot); }

    // Writes the scripts into a new script file, opens it and returns the
    // identifier of the first script; the others follow it.
    int32_t Load(const std::vector<animationscript::Script>& scripts) {
        const std::string name = "script" + std::to_string(fFiles) + ".mms";
        const uint16_t number = static_cast<uint16_t>(kScriptFileNumber + 10 * fFiles);
        ++fFiles;
        EXPECT_TRUE(animationscript::WriteScriptFile(fDirectory, name.c_str(), number, scripts));
        EXPECT_NE(MMScriptLoader::Open(fDirectory, name.c_str()), nullptr);
        return MakeResourceID(number, 0);
    }

    std::filesystem::path fRoot;
    UUDirectory fDirectory;
    std::unique_ptr<MMBitmapPictureCollection> fPictures;
    std::vector<MMPictureHandle> fHandles;
    std::unique_ptr<MMStage> fStage;
    stagefixture::EmptyScene* fScene = nullptr;
    int32_t fFiles = 0;
};

}  // namespace animationstage
