// Edition Tavik's title scene on a running first-generation application:
// the intro cut short, the content with its scroll bar, the category
// choices kept in the preferences file, a new project's kind, quitting into
// the credits, and the panorama's scrolling.

#include "tavik/engine/FirstGenWriter.h"
#include "tavik/engine/Preferences.h"
#include "tavik/scenes/CreditsScene.h"
#include "tavik/scenes/TitleScene.h"
#include "tavik/KindTable.h"
#include "tavik/scenes/SceneMolecules.h"
#include "tavik/tests/TavikDiscScenes.h"
#include "tavik/tests/TavikSceneFixture.h"
#include "tools/TavikLeafWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <set>
#include <string>
#include <vector>

namespace {

using tavik::TavikLeafWriter;
using tavik::TitleScene;

// The fixture's script file plus the title's leaves:
//  20 category button 13 (event 13, value 0) with three captions; 21 its
//  selector; 22, 23 decorations of kind 5 (event 11, value 5); 24, 25 their
//  selectors; 30 the scroll bar's entry, 31 its thumb's and arrows'
//  animation; 564 the scene (picture 2, the items, intro 4, bar 30); 565
//  the quit animation 4; 441 palette pictures 0 and 0, credits 1; 442 key 1
//  named "Cards".
std::vector<std::vector<uint8_t>> TitleEntries() {
    auto entries = taviktest::SceneScriptEntries();
    const auto put = [&](size_t index, const TavikLeafWriter& leaf) { entries[index] = leaf.Entry(); };
    auto button = [&](size_t index, int32_t x, int32_t event, int32_t value, int captions) {
        TavikLeafWriter leaf;
        leaf.Long(0, 0);
        leaf.Long(1, 0);
        leaf.String(2, "");
        leaf.Point(3, x, 300);
        leaf.Long(4, 9);
        leaf.Long(5, event);
        leaf.Long(6, value);
        for (int i = 0; i < captions; ++i) leaf.Leaf(7, 3);
        put(index, leaf);
        TavikLeafWriter selector;
        selector.Leaf(0, static_cast<int32_t>(index));
        put(index + 1, selector);
    };
    button(20, 100, 13, 0, 3);
    button(22, 200, 11, 5, 0);
    button(24, 300, 11, 5, 0);
    entries[31] = tavik::BuildAnimationEntry({{tavik::kAnimationLabel, {1, 0, 0, 0, 0}},
                                              {tavik::kAnimationFrame, {0, 0, 0, 0, 100}}});
    TavikLeafWriter bar;
    bar.Leaf(0, 31);
    bar.Leaf(1, 31);
    bar.Leaf(2, 31);
    bar.Long(5, 100);
    bar.Long(6, 1);
    bar.Box(7, 100, 440, 330, 460);
    bar.Point(8, 100, 440);
    bar.Long(9, 16);
    bar.Long(17, 1000);
    bar.Long(18, 2000);
    bar.Box(21, 60, 440, 90, 460);
    bar.Box(22, 340, 440, 370, 460);
    put(30, bar);
    TavikLeafWriter scene;
    scene.Leaf(0, 2);
    scene.Leaf(2, 21);
    scene.Leaf(2, 23);
    scene.Leaf(2, 25);
    scene.Leaf(3, 4);
    scene.Leaf(4, 30);
    put(564, scene);
    TavikLeafWriter quit;
    quit.Leaf(0, 4);
    quit.Long(1, 10);
    put(565, quit);
    TavikLeafWriter application;
    application.Long(0, 0);
    application.Long(1, 0);
    application.Long(3, 1);
    put(441, application);
    TavikLeafWriter keys;
    keys.Short(0, 1);
    keys.String(1, "Cards");
    put(442, keys);
    return entries;
}

class Services : public taviktest::SceneServicesForTest {
public:
    using SceneServicesForTest::SceneServicesForTest;
    const char* PreferenceFile() override { return fPreferences.c_str(); }
    std::string fPreferences;
};

class TitleSceneTest : public taviktest::RunningSceneApp {
protected:
    void SetUp() override {
        RunningSceneApp::SetUp();
        tavik::MMScriptLoader::CloseAll();
        ASSERT_TRUE(tavik::WriteFirstGenFile(fFolder, "GVT.MMS", tavik::kFirstGenScriptKind, 0, TitleEntries()));
        ASSERT_TRUE(tavik::MMScriptLoader::Open(fFolder, "GVT.MMS"));
        fTitleServices.fPreferences = fPath + "grelpref.ini";
        tavik::SetSceneServices(&fTitleServices);
    }
    TitleScene* ShowTitle() {
        auto* title = fApp.Adopt(std::make_unique<TitleScene>());
        fTitleServices.fScenes[0] = title;
        Show(title);
        return title;
    }
    int16_t Stored() {
        int16_t value = -1;
        tavik::ReadPreferenceShort(fTitleServices.fPreferences.c_str(), "Cards", -1, &value);
        return value;
    }

    Services fTitleServices{&fApp};
};

TEST_F(TitleSceneTest, TheIntroPlaysUntilAKeyThenTheContentShows) {
    TitleScene* title = ShowTitle();
    ASSERT_NE(title->Intro(), nullptr);
    EXPECT_EQ(title->Intro()->Layer(), TitleScene::kIntroLayer);
    ASSERT_NE(title->ClickCatcher(), nullptr);
    ASSERT_NE(title->ScrollBar(), nullptr);
    EXPECT_TRUE(title->ScrollBar()->IsPartHidden());
    EXPECT_FALSE(title->IsBuilt());
    EXPECT_EQ(title->CategoryButton(13), nullptr);

    title->HandleChar('a');
    Tick();
    EXPECT_TRUE(title->IsBuilt());
    EXPECT_EQ(title->ClickCatcher(), nullptr);
    EXPECT_FALSE(title->Intro()->IsPlaying());
    EXPECT_FALSE(title->ScrollBar()->IsPartHidden());
    ASSERT_NE(title->Panorama(), nullptr);
    ASSERT_NE(title->CategoryButton(13), nullptr);
    EXPECT_EQ(title->DecorationCount(5), 2);
    // Nothing stored: alternative 0 and the first decoration.
    EXPECT_EQ(title->CategoryButton(13)->Current(), 0);
    EXPECT_FALSE(title->Decoration(5, 0)->IsPartHidden());
    EXPECT_TRUE(title->Decoration(5, 1)->IsPartHidden());
    // The bar's arrows are refreshed: the thumb stands at the minimum.
    Tick(3);
    EXPECT_FALSE(title->ScrollBar()->BackArrow()->IsEnabled());
    EXPECT_TRUE(title->ScrollBar()->ForwardArrow()->IsEnabled());
}

TEST_F(TitleSceneTest, CategoryChoicesCycleAndAreKeptInThePreferences) {
    // A stored 4 with three alternatives starts on alternative 1.
    ASSERT_TRUE(tavik::WritePreferenceShort(fTitleServices.fPreferences.c_str(), "Cards", 4));
    TitleScene* title = ShowTitle();
    title->HandleEvent(TitleScene::kShowEvent, 1);
    tavik::BaseButton* button = title->CategoryButton(13);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Current(), 1);
    // Decoration 4 modulo 2.
    EXPECT_FALSE(title->Decoration(5, 0)->IsPartHidden());
    // The next alternative: 2, stored; then round to 0.
    title->HandleEvent(13, 0);
    EXPECT_EQ(button->Current(), 2);
    EXPECT_EQ(Stored(), 2);
    EXPECT_FALSE(title->Decoration(5, 0)->IsPartHidden());
    EXPECT_TRUE(title->Decoration(5, 1)->IsPartHidden());
    title->HandleEvent(13, 0);
    EXPECT_EQ(button->Current(), 0);
    EXPECT_EQ(Stored(), 0);
    // A new project of the category takes the alternative's kind.
    title->HandleEvent(13, 0);
    title->HandleEvent(TitleScene::kNewProjectEvent, 5);
    EXPECT_EQ(title->ChosenKind(), 6);
    // A kind base of no category counts alternative 0; beyond 31 nothing.
    title->HandleEvent(TitleScene::kNewProjectEvent, 20);
    EXPECT_EQ(title->ChosenKind(), 20);
    title->HandleEvent(TitleScene::kNewProjectEvent, 40);
    EXPECT_EQ(title->ChosenKind(), 20);
}

TEST_F(TitleSceneTest, QuittingLeadsIntoTheCredits) {
    auto* credits = fApp.Adopt(std::make_unique<tavik::CreditsScene>());
    fTitleServices.fScenes[3] = credits;
    TitleScene* title = ShowTitle();
    title->HandleEvent(TitleScene::kShowEvent, 1);
    title->HandleEvent(TitleScene::kQuitEvent, 0);
    ASSERT_NE(title->QuitAnimation(), nullptr);
    EXPECT_EQ(title->QuitAnimation()->Layer(), TitleScene::kQuitLayer);
    Tick(3);
    EXPECT_EQ(fApp.CurrentScene(), credits);
    // Left, the title keeps its bar's place and shows no intro again.
    EXPECT_FALSE(title->IntroPending());
    EXPECT_EQ(title->ScrollBar(), nullptr);
    EXPECT_EQ(title->SavedScrollPosition().x, 100);
}

TEST_F(TitleSceneTest, ThePanoramaScrollsWithTheValue) {
    struct Case {
        int32_t value;
        int32_t width;
        int16_t x;
    };
    for (const Case& c : {Case{15000, 1280, -640}, Case{0, 1280, 0}, Case{7500, 1280, -320}, Case{15000, 600, 0},
                          Case{1, 1280, 0}, Case{14999, 1280, -639}}) {
        EXPECT_EQ(TitleScene::PanoramaX(c.value, c.width), c.x) << c.value << " " << c.width;
    }
    EXPECT_EQ(TitleScene::PreferenceKeyName(1), "Cards");
    EXPECT_EQ(TitleScene::PreferenceKeyName(2), "");
}

// The title of the sample disc: its seven category buttons reach every
// project kind once, each by the category's "New" button after the
// category button has been turned to it, and the caption shown names the
// kind that the button gives.
class TitleOnTheDiscTest : public taviktest::DiscSceneApp {
protected:
    class DesignStandIn : public tavik::BaseScene {
    public:
        DesignStandIn() : BaseScene(kSceneThreadOrder) {}
    };
};

TEST_F(TitleOnTheDiscTest, TheCategoriesReachEveryProjectKindOnceAndNameIt) {
    auto* title = fApp.Adopt(std::make_unique<TitleScene>());
    fServices.fScenes[0] = title;
    fServices.fScenes[1] = fApp.Adopt(std::make_unique<DesignStandIn>());
    Show(title);
    title->HandleEvent(TitleScene::kShowEvent, 1);
    ASSERT_TRUE(title->IsBuilt());
    std::vector<int32_t> reached;
    std::set<std::string> keys;
    for (const TitleScene::Category& category : TitleScene::kCategories) {
        SCOPED_TRACE(category.button);
        tavik::BaseButton* button = title->CategoryButton(category.button);
        ASSERT_NE(button, nullptr);
        EXPECT_GE(title->DecorationCount(category.firstKind), 1) << "a button that makes the project";
        keys.insert(TitleScene::PreferenceKeyName(category.key));
        ASSERT_GT(button->CaptionCount(), 0);
        for (int16_t i = 0; i < button->CaptionCount(); ++i) {
            ASSERT_EQ(button->Current(), i);
            title->HandleEvent(TitleScene::kNewProjectEvent, category.firstKind);
            const int32_t kind = title->ChosenKind();
            reached.push_back(kind);
            const auto* caption = dynamic_cast<const tavik::StaticTextVisual*>(button->Caption(i));
            ASSERT_NE(caption, nullptr);
            EXPECT_FALSE(caption->IsHidden());
            EXPECT_EQ(caption->Text(), tavik::TheKindTable().Name(kind));
            title->HandleEvent(category.button, 0);
            EXPECT_TRUE(caption->IsHidden() || button->CaptionCount() == 1);
        }
        EXPECT_EQ(button->Current(), 0) << "the choice goes round";
    }
    std::sort(reached.begin(), reached.end());
    std::vector<int32_t> every(tavik::kKindCount);
    std::iota(every.begin(), every.end(), 0);
    EXPECT_EQ(reached, every);
    // Each category keeps its choice under a name of its own.
    EXPECT_EQ(keys.size(), TitleScene::kCategories.size());
    EXPECT_EQ(keys.count(""), 0u);
}

} // namespace
