// The intro scene on a headless stage: it plays film id 0 under a click
// catcher, and the film's end, a click or Space changes to the
// pick-a-project scene (scene 1).

#include "zibs/films/FilmDecoder.h"
#include "zibs/films/FilmFile.h"
#include "zibs/films/FilmLoader.h"
#include "zibs/films/FilmPlayer.h"
#include "zibs/films/IntroScene.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace zibs {
namespace {

class IntroSceneTest : public scenefixture::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Film 0 of film file 0: two frames of 100 ms over the whole stage.
        const UUBox box(0, 0, 640, 480);
        std::vector<uint8_t> first(static_cast<size_t>(640 * 4 * 480), 0);
        for (size_t k = 0; k < first.size(); k += 4) first[k + 2] = 200; // red
        std::vector<uint8_t> second = first;
        for (size_t k = 0; k < 4000; ++k) second[k] = 9;
        FilmChunkWriter writer(32);
        writer.FullFrame(first);
        writer.Time(0);
        writer.FrameTime(100);
        writer.DeltaFrame(first, second, box);
        writer.FrameTime(200);
        writer.EndOfFilm();
        std::vector<FilmEntryDescription> films(1);
        films[0].fName = "intro";
        films[0].fBox = box;
        films[0].fChunks = writer.Bytes();
        films[0].fDataRate = 1000;
        films[0].fLeadTime = 500;
        ASSERT_TRUE(MMWriteFilmFile(UUDirectory(fFolder.c_str()), "ZibsIntr.MMF", 0, films, {}, false));
        ASSERT_TRUE(MMOpenFilmFiles(UUDirectory(fFolder.c_str()), {"ZibsIntr.MMF"}));
        fServices.fSceneNumber = 1;
        fServices.fScene = fScene; // the pick-a-project scene's stand-in
        fIntro = new IntroScene(Stage());
        StartScene(fIntro);
        ASSERT_EQ(Stage()->CurrentScene(), fIntro);
        ASSERT_NE(fIntro->Player(), nullptr);
    }
    void TearDown() override {
        SceneTest::TearDown(); // the stage and its scenes, the players with them
        MMDeleteAllFilmLoaders();
    }

    IntroScene* fIntro = nullptr;
};

TEST_F(IntroSceneTest, PlaysTheFilmAndFollowsItsEnd) {
    MMFilmPlayerMolecule* player = fIntro->Player();
    EXPECT_EQ(player->Film().ResourceID(), 0);
    EXPECT_EQ(player->FilmState(), MMFilmPlayerMolecule::kPlaying);
    Tick(0);
    Tick(0);
    // The first frame is on the stage.
    EXPECT_EQ(stagefixture::RgbAt(*Stage()->Offscreen(), 320, 240), 0xC80000u);
    Tick(100);
    EXPECT_EQ(player->FrameCounter(), 1);
    Tick(100);
    Tick(1);
    Tick(1);
    EXPECT_EQ(Stage()->CurrentScene(), fScene);
}

TEST_F(IntroSceneTest, AClickAnywhereSkipsTheFilm) {
    Tick(0);
    Click(600, 20);
    Tick(1);
    EXPECT_EQ(Stage()->CurrentScene(), fScene);
}

TEST_F(IntroSceneTest, SpaceSkipsTheFilm) {
    Tick(0);
    Stage()->PostInput(MMStageEvent::Character(static_cast<int32_t>(scenefixture::gNow), ' ', 0));
    Tick(1);
    Tick(1);
    EXPECT_EQ(Stage()->CurrentScene(), fScene);
}

} // namespace
} // namespace zibs
