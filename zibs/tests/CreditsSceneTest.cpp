// The credits scene on a headless stage: it builds its leaf, plays the
// credits animation, hands the stage the credits palette (black and white at
// the ends) with the palette cut, quits at any input, and takes the cut back
// from the stage when it stops. Once more from the sample disc's leaves and
// pictures (data/zibs/sample.manifest, tools/zibs-art.sh).

#include "zibs/scenes/CreditsScene.h"

#include "engine/tests/StageFixture.h"
#include "engine/MMPictureLoader.h"
#include "platform/Folders.h"
#include "zibs/ScriptAnimations.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zibs {
namespace {

// A colour table whose ends are neither black nor white.
MMPalette256 TestTable() {
    MMPalette256 table{};
    for (int i = 0; i < MMPalette256::kEntries; ++i)
        table.fEntries[i] = MMRGB{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 77, 9};
    return table;
}

class CreditsSceneTest : public scenefixture::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        const MMPalette256 table = TestTable();
        fPalettePicture = AddPicture(2, 8, 8, 0x123456, &table);
        // The scene reads leaves 866 and 468 of script file 0: fill the
        // entries up to them.
        auto& w = fCreditsLeaves;
        while (w.Typed() < CreditsScene::kApplicationLeaf - 1) {}
        const int application = w.Typed();
        w.Long(application, 2, fPalettePicture);
        while (w.Typed() < CreditsScene::kSceneLeaf - 1) {}
        const int scene = w.Typed();
        const int picture = w.Picture(fRed, 300, 200, 100);
        w.LeafRow(scene, 0, picture);
        // The credits animation: one layer showing the blue picture.
        const int script = w.Typed();
        w.Short(script, 1, 1);
        w.Add4(script, 5, 1, 100, 0, 0);
        w.Add4(script, 6, 0, 0, 10, 10);
        w.Long(script, 7, fBlue);
        w.LeafRow(scene, 3, script);
        fCreditsLoader = w.Write(fFolder, "credits.mms", 0);
        ASSERT_NE(fCreditsLoader, nullptr);
        fCredits = new CreditsScene(Stage());
        // The first tick switches to the credits; the stage has not drawn
        // them yet.
        Stage()->StartForTesting(fCredits);
        Stage()->Tick();
        ASSERT_EQ(Stage()->CurrentScene(), fCredits);
    }
    // The stage's first paint and its first full tick, which draws.
    void ToFullTicks() {
        Stage()->Paint();
        Stage()->Tick();
        ASSERT_EQ(Stage()->TickMode(), 0);
    }
    void TearDown() override {
        SceneTest::TearDown();
        fCreditsLoader.reset();
    }

    struct Writer : scenefixture::LeafWriter {
        void Add4(int leaf, uint16_t tag, int16_t a, int16_t b, int16_t c, int16_t d) { BoxRow(leaf, tag, a, b, c, d); }
    };
    Writer fCreditsLeaves;
    std::unique_ptr<ScriptLoader> fCreditsLoader;
    int32_t fPalettePicture = -1;
    CreditsScene* fCredits = nullptr;
};

TEST_F(CreditsSceneTest, StartBuildsTheCreditsAndHandsTheStageItsPaletteThroughTheCut) {
    const MMPalette256 table = TestTable();
    const MMPalette256& palette = fCredits->CreditsPalette();
    // The ends are black and white whatever the table holds there.
    EXPECT_EQ(palette.fEntries[0].fRed, 0);
    EXPECT_EQ(palette.fEntries[0].fGreen, 0);
    EXPECT_EQ(palette.fEntries[0].fBlue, 0);
    EXPECT_EQ(palette.fEntries[255].fRed, 255);
    EXPECT_EQ(palette.fEntries[255].fGreen, 255);
    EXPECT_EQ(palette.fEntries[255].fBlue, 255);
    for (int i = 1; i < 255; ++i) {
        EXPECT_EQ(palette.fEntries[i].fBlue, table.fEntries[i].fBlue) << i;
        EXPECT_EQ(palette.fEntries[i].fGreen, table.fEntries[i].fGreen) << i;
        EXPECT_EQ(palette.fEntries[i].fRed, table.fEntries[i].fRed) << i;
    }
    ASSERT_NE(fCredits->PaletteCut(), nullptr);
    EXPECT_TRUE(fCredits->PaletteCut()->IsHeldByStage());
    ASSERT_NE(fCredits->Animation(), nullptr);
    EXPECT_EQ(fCredits->Animation()->LayerOffset(), CreditsScene::kAnimationLayer);
    ASSERT_NE(fCredits->Animation()->Thread(), nullptr);
    EXPECT_EQ(fCredits->Animation()->Thread()->Priority(), CreditsScene::kAnimationOrder);
    ASSERT_NE(fCredits->ClickCatcher(), nullptr);
    ToFullTicks();
    // The stage ran the cut and forgot it.
    EXPECT_FALSE(fCredits->PaletteCut()->IsHeldByStage());
    // The scene leaf's picture was built.
    EXPECT_EQ(stagefixture::RgbAt(*Stage()->Offscreen(), 310, 205), 0xFF0000u);
}

TEST_F(CreditsSceneTest, EveryInputQuitsWithoutAsking) {
    struct Case {
        const char* fName;
        void (*fInput)(MMStage&, CreditsScene&);
        int16_t fBlockers;
    };
    // Keys and commands come through the stage's input queue.
    const Case cases[] = {
        {"line feed", [](MMStage& st, CreditsScene&) { st.PostInput(MMStageEvent::Character(0, 10, 0)); }, 0},
        {"Ctrl+Q", [](MMStage& st, CreditsScene&) { st.PostInput(MMStageEvent::Character(0, 17, 0)); }, 0},
        {"a", [](MMStage& st, CreditsScene&) { st.PostInput(MMStageEvent::Character(0, 'a', 0)); }, 0},
        {"command", [](MMStage& st, CreditsScene&) { st.PostInput(MMStageEvent::Command(0, 40001)); }, 0},
        {"animation click", [](MMStage&, CreditsScene& s) { s.HandleEvent(kQuitEvent, 1); }, 0},
        {"click catcher", [](MMStage&, CreditsScene& s) { s.HandleEvent(CreditsScene::kCatcherEvent, -1); }, 1},
    };
    ToFullTicks();
    int quits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fName);
        const int16_t before = fCredits->GetOverlayDepth();
        c.fInput(*Stage(), *fCredits);
        Tick();
        Tick();
        EXPECT_EQ(fHost->fQuits, ++quits);
        EXPECT_EQ(fCredits->GetOverlayDepth() - before, c.fBlockers);
    }
    EXPECT_EQ(fServices.fQuitQuestions, 0);
}

TEST_F(CreditsSceneTest, AClickAnywhereQuits) {
    ToFullTicks();
    Click(5, 470);
    Tick();
    EXPECT_GE(fHost->fQuits, 1);
    EXPECT_EQ(fCredits->GetOverlayDepth(), 1);
}

TEST_F(CreditsSceneTest, StoppingBeforeTheStageDrewTakesTheCutBack) {
    MMTransitionPaletteCut* cut = fCredits->PaletteCut();
    ASSERT_NE(cut, nullptr);
    ASSERT_TRUE(cut->IsHeldByStage());
    // The scene stops before the stage drew: the cut is freed, and the
    // stage's next drawing must not run it (the address sanitizer reports a
    // freed cut being run).
    fCredits->Stop();
    EXPECT_EQ(fCredits->PaletteCut(), nullptr);
    Stage()->Redraw();
    Stage()->Present();
    // Started again, the scene hands over a fresh cut.
    fCredits->Start();
    ASSERT_NE(fCredits->PaletteCut(), nullptr);
    EXPECT_TRUE(fCredits->PaletteCut()->IsHeldByStage());
}

TEST(MMTransitionPaletteCutTest, TheStageForgetsTheCutOnceItRanOrWasTakenBack) {
    scenefixture::gNow = 1000;
    plat::SetMillisecondSourceForTesting(&scenefixture::TestClock);
    stagefixture::CountingHost host;
    new MMStage(&host, UUBox(0, 0, 640, 480), 32, MMStage::ThreadMode::kWithoutThreadForTesting);
    MMTransitionPaletteCut cut;
    EXPECT_FALSE(cut.IsHeldByStage());
    cut.HandTo(*host.fStage);
    EXPECT_TRUE(cut.IsHeldByStage());
    cut.TakeBackFrom(*host.fStage);
    EXPECT_FALSE(cut.IsHeldByStage());
    cut.HandTo(*host.fStage);
    cut.Run(nullptr, nullptr, UUBox(0, 0, 10, 10), nullptr); // as the stage's drawing update
    EXPECT_FALSE(cut.IsHeldByStage());
    plat::SetMillisecondSourceForTesting(nullptr);
}

// The disc's credits: the application leaf names the palette picture,
// whose colour table is entry i = (red i, green i / 2, blue 255 - i).
class DiscCreditsSceneTest : public scenefixture::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string folder = plat::ProgramFolder() + "../disc/Zibs/";
        ASSERT_TRUE(std::filesystem::exists(folder + "Sample.mmp")) << "build the disc's Zibs files first";
        fLoader = ScriptLoader::Open(UUDirectory(folder.c_str()), "Sample.mms");
        ASSERT_NE(fLoader, nullptr);
        fArt = MMPictureLoader::Open(UUDirectory(folder.c_str()), "Sample.mmp", false);
        ASSERT_NE(fArt, nullptr);
        ASSERT_NE(RegisterScriptAnimations(fLoader->FileNumber()), nullptr);
        fCredits = new CreditsScene(Stage());
        StartScene(fCredits);
    }
    void TearDown() override {
        fHost.reset(); // the stage and the scene's molecules, before their pictures go
        delete fArt;
        SceneTest::TearDown();
    }

    MMPictureLoader* fArt = nullptr;
    CreditsScene* fCredits = nullptr;
};

TEST_F(DiscCreditsSceneTest, ShowsTheDiscsCreditsInTheirPalette) {
    const MMPalette256& palette = fCredits->CreditsPalette();
    for (int i : {0, 1, 100, 254, 255}) {
        SCOPED_TRACE(i);
        const int red = i == 0 ? 0 : i == 255 ? 255 : i;
        const int green = i == 0 ? 0 : i == 255 ? 255 : i / 2;
        const int blue = i == 0 ? 0 : i == 255 ? 255 : 255 - i;
        EXPECT_EQ(palette.fEntries[i].fRed, red);
        EXPECT_EQ(palette.fEntries[i].fGreen, green);
        EXPECT_EQ(palette.fEntries[i].fBlue, blue);
    }
    ASSERT_NE(fCredits->Animation(), nullptr);
    EXPECT_GE(fCredits->Animation()->LayerCount(), 1);
    Tick(10);
    Tick(10);
    // The backdrop's dark blue sky at the top left, not the empty stage.
    const uint32_t sky = stagefixture::RgbAt(*Stage()->Offscreen(), 4, 4);
    EXPECT_LT(sky >> 16, 0x40u);
    EXPECT_LT((sky >> 8) & 0xFF, 0x40u);
    EXPECT_GT(sky & 0xFF, 0x30u);
    // A click quits.
    Click(600, 300);
    Tick();
    EXPECT_GE(fHost->fQuits, 1);
}

} // namespace
} // namespace zibs
