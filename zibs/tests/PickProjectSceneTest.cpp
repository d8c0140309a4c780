// The pick-a-project scene on a headless stage, built from leaves the test
// writes: a panorama wider than the screen, animated project buttons (three
// variants of base kind 4, one of kind 13, two of kind 25), the group
// buttons 12 and 17 with three variants each, text labels, and the scroll
// bar of its table (thumb, two arrows, track). Checked: the build, the
// panorama's scrolling, the variants stepped and restored from the numbered
// settings, choosing a project (the kind reported, the design scene shown),
// the other events and keys, and the scroll-bar manager's events.

#include "zibs/scenes/PickProjectScene.h"

#include "engine/MMAnimation.h"
#include "zibs/ScriptAnimations.h"
#include "zibs/scenes/AnimatedArrowButton.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"
#include "zibs/scenes/AnimatedScrollThumb.h"
#include "zibs/tests/SceneFixture.h"
#include "zibs/tests/SurfacePng.h"

#include "engine/MMPictureLoader.h"
#include "foundation/UURegistryKey.h"
#include "platform/Folders.h"
#include "platform/tests/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zibs {
namespace {

using Manager = PPScrollBarEventManager;
using scenefixture::RecordingScene;

constexpr int32_t kPress = MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld;
constexpr int32_t kHeld = MMStageEvent::kButtonHeld;
constexpr int32_t kRelease = MMStageEvent::kButtonReleased;

// The thumb's labels (each holds its frame; none posts a cue, so a test
// posts the cue events itself).
const std::vector<int16_t> kThumbLabels = {1,  5,   6,   8,   9,   10,  11,  12,  20,  30,  40,  50,  70,
                                           71, 125, 145, 165, 185, 201, 270, 271, 600, 610, 800, 810};

int32_t PanoramaXOf(const PickAProjectScene* scene) { return scene->Panorama()->Visual()->Position().fX; }

// What the scene asks of the program, recorded.
class RecordingChoices : public PickAProjectServices {
public:
    bool OpenProjectDialog() override {
        ++fDialogs;
        return fProjectRead;
    }
    void SetProjectKind(int32_t kind) override { fKinds.push_back(kind); }

    int fDialogs = 0;
    bool fProjectRead = false;
    std::vector<int32_t> fKinds;
};

// The stage's scenes by number.
class NumberedScenes : public scenefixture::RecordingServices {
public:
    MMBaseScene* StageScene(int32_t n) override {
        const auto found = fScenes.find(n);
        return found != fScenes.end() ? found->second : nullptr;
    }
    std::map<int32_t, MMBaseScene*> fScenes;
};

class PickProjectSceneTest : public scenefixture::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        SetSceneServices(&fNumbered);
        fNumbered.fGenerated = fGenerated.get();
        fCredits = new RecordingScene(Stage(), BaseScene::kSceneThreadOrder);
        fNumbered.fScenes[2] = fScene; // the design scene's stand-in
        fNumbered.fScenes[4] = fCredits;
    }
    void TearDown() override {
        fHost.reset(); // the stage and its scenes, before the animation scripts go
        SceneTest::TearDown();
    }

    // A script with a holding frame for each label showing the picture at
    // (x, y).
    int Looks(const std::vector<int16_t>& labels, int16_t x, int16_t y, int32_t picture) {
        const int script = fLeaves.Typed();
        fLeaves.Short(script, 1, 1);
        for (int16_t label : labels) {
            fLeaves.BoxRow(script, 5, label, 0, 0, 0);
            fLeaves.BoxRow(script, 6, 0, 0, x, y);
            fLeaves.Long(script, 7, picture);
        }
        return script;
    }
    // A selector of an animated button of the event and value at (x, y),
    // with a caption for each text.
    int Animated(int32_t event, int32_t value, int16_t x, int16_t y, const std::vector<std::string>& captions = {}) {
        const int button = fLeaves.Typed();
        fLeaves.LeafRow(button, 0, Looks({1, 5, 6, 7}, x, y, fRed));
        fLeaves.Long(button, 1, 200);
        fLeaves.Long(button, 2, event);
        fLeaves.Long(button, 3, value);
        fLeaves.Long(button, 4, 800);
        for (const std::string& caption : captions)
            fLeaves.LeafRow(button, 7, fLeaves.Text(caption, x, static_cast<int16_t>(y + 30)));
        return fLeaves.Selector(4, button);
    }

    // Writes the scene's leaves with a panorama of the width and makes the
    // scene (not started).
    void Write(int32_t panoramaWidth = 1280, bool withScrollBar = true) {
        fPanoramaPicture = AddPicture(2, panoramaWidth, 100, 0x00FF00);
        auto& w = fLeaves;
        const int scene = w.Typed();
        w.LeafRow(scene, 0, w.Picture(fPanoramaPicture, 0, 0, 10));
        w.LeafRow(scene, 1, w.Text("Cards", 100, 120, 5));
        w.LeafRow(scene, 1, w.Text("Pick", 20, 20));
        w.LeafRow(scene, 2, Animated(10, 4, 100, 150));
        w.LeafRow(scene, 2, Animated(10, 4, 160, 150));
        w.LeafRow(scene, 2, Animated(10, 4, 220, 150));
        w.LeafRow(scene, 2, Animated(10, 13, 300, 150));
        w.LeafRow(scene, 2, Animated(10, 25, 400, 150));
        w.LeafRow(scene, 2, Animated(10, 25, 460, 150));
        w.LeafRow(scene, 2, Animated(12, -1, 100, 250, {"one", "two", "three"}));
        w.LeafRow(scene, 2, Animated(17, -1, 400, 250, {"a", "b", "c"}));
        w.LeafRow(scene, 2, Animated(5, 0, 600, 20));

        const int table = w.Typed();
        w.LeafRow(table, 0, Looks(kThumbLabels, 0, 0, fBlue));
        w.LeafRow(table, 1, Looks({1, 2, 4, 5, 6, 7}, 560, 440, fBlue));
        w.LeafRow(table, 2, Looks({1, 2, 4, 5, 6, 7}, 60, 440, fBlue));
        w.Long(table, 5, 100);
        w.BoxRow(table, 7, 100, 440, 540, 460);
        w.Point(table, 8, 100, 440);
        w.Long(table, 9, 20);
        w.Long(table, 17, 1000);
        w.Long(table, 18, 2000);
        w.BoxRow(table, 20, 0, 0, 20, 20);
        if (withScrollBar) w.LeafRow(scene, 4, table);

        WriteLeaves();
        ASSERT_NE(RegisterScriptAnimations(kScriptFile), nullptr);
        fPick = new PickAProjectScene(Stage(), Id(scene));
        fPick->SetServices(&fChoices);
    }
    void Start() {
        StartScene(fPick);
        ASSERT_EQ(Stage()->CurrentScene(), fPick);
        ASSERT_NE(fPick->Manager(), nullptr);
        Tick();
    }
    void WriteAndStart(int32_t panoramaWidth = 1280) {
        Write(panoramaWidth);
        Start();
    }

    // The i-th project button of the base kind.
    AnimatedButtonMolecule* Project(int32_t kind, int32_t i) {
        return dynamic_cast<AnimatedButtonMolecule*>(
            BaseScene::FindMolecule(fPick->Molecules(), PickAProjectScene::kProjectEvent, kind, i));
    }
    BaseButton* Group(int32_t code) { return BaseScene::FindMolecule(fPick->Molecules(), code, -1, 0); }
    // Which project buttons of the base kind are shown.
    std::vector<bool> Shown(int32_t kind, int32_t count) {
        std::vector<bool> shown;
        for (int32_t i = 0; i < count; ++i) shown.push_back(!Project(kind, i)->IsHidden());
        return shown;
    }
    int32_t PanoramaX() { return PanoramaXOf(fPick); }
    // The label the thumb's animation last went to (-1: none).
    int32_t ThumbLabel() {
        const MMAnimationMolecule* thumb = fPick->Thumb();
        const MMScriptTable& script = thumb->Script();
        for (int32_t row = thumb->Thread()->PC() - 1; row >= 0; --row)
            if (static_cast<int16_t>(script.UShortAt(row, 0)) == MMScriptedAnimationContext::kTagFrame)
                return static_cast<int16_t>(script.UShortAt(row, 2));
        return -1;
    }
    void Post(int32_t kind, Pair point = Pair(0, 0), int32_t value = 0) {
        fPick->Manager()->PostEvent(kind, point, value);
        fPick->Manager()->Dispatch();
        Tick(); // the animations step to the labels they were sent to
    }
    void Ticks(int32_t n) {
        for (int32_t i = 0; i < n; ++i) Tick(10);
    }

    NumberedScenes fNumbered;
    RecordingChoices fChoices;
    RecordingScene* fCredits = nullptr;
    PickAProjectScene* fPick = nullptr;
    int32_t fPanoramaPicture = -1;
};

TEST_F(PickProjectSceneTest, BuildsItsItemsAndScrollBarFromTheLeaves) {
    WriteAndStart();
    ASSERT_NE(fPick->Panorama(), nullptr);
    EXPECT_EQ(fPick->Panorama()->Visual()->Bounds().Width(), 1280);
    int32_t count = 0;
    while (fPick->Molecules()[count] != nullptr) ++count;
    EXPECT_EQ(count, 9);

    // The arrows post the manager's arrow events; the +1 arrow goes right.
    ASSERT_NE(fPick->PlusArrow(), nullptr);
    ASSERT_NE(fPick->MinusArrow(), nullptr);
    EXPECT_EQ(fPick->PlusArrow()->Direction(), 1);
    EXPECT_EQ(fPick->MinusArrow()->Direction(), -1);
    EXPECT_EQ(fPick->PlusArrow()->CursorId(), 800);
    // The thumb travels from the start over the track less its width, at
    // the base layer + 10, with the range and every cue bound.
    AnimatedScrollThumb* thumb = fPick->Thumb();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->GetRange(), 15000);
    EXPECT_EQ(thumb->TrackStart(), Pair(100, 440));
    EXPECT_EQ(thumb->TrackEnd(), Pair(520, 440));
    EXPECT_EQ(thumb->LayerOffset(), 110);
    for (int32_t cue : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33, 34})
        EXPECT_NE(thumb->FindCommand(cue), nullptr) << cue;
    EXPECT_EQ(thumb->FindCommand(14), nullptr);
    EXPECT_EQ(ThumbLabel(), 1);
    // The track and the ambient thread.
    ASSERT_NE(fPick->TrackArea(), nullptr);
    EXPECT_EQ(fPick->TrackArea()->Bounds(), UUBox(100, 440, 540, 460));
    ASSERT_NE(fPick->Ambient(), nullptr);
    EXPECT_EQ(fPick->Ambient()->Lower(), 1000);
    EXPECT_EQ(fPick->Ambient()->Upper(), 2000);
    EXPECT_EQ(fPick->Ambient()->Priority(), 100);
    // At value 0 the -1 arrow is disabled, the +1 arrow enabled.
    EXPECT_EQ(fPick->Manager()->GetValue(), 0);
    EXPECT_FALSE(fPick->MinusArrow()->IsEnabled());
    EXPECT_TRUE(fPick->PlusArrow()->IsEnabled());
    EXPECT_TRUE(fPick->UsesRichTextProxy());
}

TEST_F(PickProjectSceneTest, ScrollingMovesThePanoramaButtonsAndNumberedLabels) {
    WriteAndStart();
    AnimatedButtonMolecule* kind13 = Project(13, 0);
    ASSERT_NE(kind13, nullptr);
    const UUPoint buttonAt = kind13->Anchor();
    MMVisualMolecule* cards = BaseScene::FindTextVisual(fPick->Visuals(), 5);
    ASSERT_NE(cards, nullptr);
    MMVisual* plain = fPick->Visuals()[1]->Visual();
    ASSERT_NE(plain, nullptr);
    const UUPoint cardsAt = cards->Visual()->Position();
    const UUPoint plainAt = plain->Position();

    struct Case {
        int32_t value;
        int32_t x;
    };
    // extent = 1280 - 640; the quotient truncates toward zero.
    const Case cases[] = {{0, 0}, {7500, -320}, {15000, -640}, {1, 0}, {24, -1}, {14999, -639}, {3000, -128}};
    for (const Case& c : cases) {
        Post(Manager::kSetValue, Pair(0, 0), c.value);
        EXPECT_EQ(PanoramaX(), c.x) << c.value;
        EXPECT_EQ(fPick->Manager()->GetValue(), c.value);
        EXPECT_EQ(kind13->Anchor().fX, buttonAt.fX + c.x) << c.value;
        EXPECT_EQ(cards->Visual()->Position().fX, cardsAt.fX + c.x) << c.value;
        EXPECT_EQ(plain->Position(), plainAt) << c.value;
    }
    // Scene event 18 scrolls at once.
    fPick->HandleEvent(PickAProjectScene::kScrollEvent, 15000);
    EXPECT_EQ(PanoramaX(), -640);
    EXPECT_EQ(cards->Visual()->Position().fX, cardsAt.fX - 640);
    // The group buttons move with the panorama too.
    auto* group = dynamic_cast<AnimatedButtonMolecule*>(Group(12));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Anchor().fX, -640);
}

TEST_F(PickProjectSceneTest, APanoramaAsWideAsTheScreenNeverMoves) {
    WriteAndStart(640);
    for (int32_t value : {0, 1, 7500, 15000}) {
        fPick->HandleEvent(PickAProjectScene::kScrollEvent, value);
        EXPECT_EQ(PanoramaX(), 0) << value;
    }
}

TEST_F(PickProjectSceneTest, GroupButtonsStepTheirVariantsAndRememberThem) {
    WriteAndStart();
    BaseButton* group = Group(12);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->CaptionCount(), 3);
    EXPECT_EQ(Shown(4, 3), (std::vector<bool>{true, false, false}));
    // A click on the group button steps it.
    Click(110, 255);
    Tick();
    EXPECT_EQ(group->Current(), 1);
    EXPECT_EQ(fChoices.RegistrySlot(2), 1);
    EXPECT_EQ(Shown(4, 3), (std::vector<bool>{false, true, false}));
    // Four presses of three variants from the second wrap to the second
    // again... from 1: 2, 0, 1, 2.
    for (int32_t i = 0; i < 3; ++i) fPick->HandleEvent(12, -1);
    EXPECT_EQ(group->Current(), 1);
    EXPECT_EQ(fChoices.RegistrySlot(2), 1);
    fPick->HandleEvent(12, -1);
    EXPECT_EQ(group->Current(), 2);
    EXPECT_EQ(fChoices.RegistrySlot(2), 2);
    EXPECT_EQ(Shown(4, 3), (std::vector<bool>{false, false, true}));
    // A group whose button the scene lacks changes nothing.
    fPick->HandleEvent(13, -1);
    EXPECT_EQ(fChoices.RegistrySlot(5), 0);
    // Group 17 (base kind 25) has two project buttons for three variants.
    fPick->HandleEvent(17, -1);
    fPick->HandleEvent(17, -1);
    EXPECT_EQ(fChoices.RegistrySlot(9), 2);
    EXPECT_EQ(Shown(25, 2), (std::vector<bool>{true, false}));
}

TEST_F(PickProjectSceneTest, StoredSettingsChooseTheVariantsAtStart) {
    struct Case {
        int32_t stored;
        int16_t current;
        std::vector<bool> shown;
    };
    const Case cases[] = {
        {0, 0, {true, false, false}}, {1, 1, {false, true, false}}, {2, 2, {false, false, true}},
        {4, 1, {false, true, false}}, {-1, 2, {false, false, true}}, {2000000000, 2, {false, false, true}},
    };
    Write();
    fNumbered.fScenes[1] = fPick;
    StartScene(fScene);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        fChoices.SetRegistrySlot(2, c.stored);
        fScene->GoToScene(1);
        Tick();
        Tick();
        ASSERT_EQ(Stage()->CurrentScene(), fPick);
        EXPECT_EQ(Group(12)->Current(), c.current);
        EXPECT_EQ(Shown(4, 3), c.shown);
        // The stored value itself is left as it was.
        EXPECT_EQ(fChoices.RegistrySlot(2), c.stored);
        fPick->GoToScene(2);
        Tick();
        Tick();
        ASSERT_EQ(Stage()->CurrentScene(), fScene);
    }
}

TEST_F(PickProjectSceneTest, ChoosingAProjectSetsItsKindAndShowsTheDesignScene) {
    struct Case {
        int32_t groupPresses; // of group 12 (base kind 4) and 17 (base kind 25)
        int32_t base;
        std::vector<int32_t> kinds;
    };
    const Case cases[] = {
        {0, 4, {4}},  {1, 4, {5}},   {2, 4, {6}},
        {0, 13, {13}}, // no group button for 13: the kind itself
        {1, 25, {26}}, {2, 25, {}},  // 25 + 2 is not a kind: unchanged, but still the design scene
        {0, 99, {}},
    };
    Write();
    fNumbered.fScenes[1] = fPick;
    StartScene(fPick);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        ASSERT_EQ(Stage()->CurrentScene(), fPick);
        for (int32_t i = 0; i < c.groupPresses; ++i) {
            fPick->HandleEvent(12, -1);
            fPick->HandleEvent(17, -1);
        }
        fChoices.fKinds.clear();
        fPick->HandleEvent(PickAProjectScene::kProjectEvent, c.base);
        EXPECT_EQ(fChoices.fKinds, c.kinds);
        Tick();
        Tick();
        EXPECT_EQ(Stage()->CurrentScene(), fScene);
        // Back, with every variant at the first.
        fChoices.SetRegistrySlot(2, 0);
        fChoices.SetRegistrySlot(9, 0);
        fScene->GoToScene(1);
        Tick();
        Tick();
    }
    // A click on a project button chooses it.
    ASSERT_EQ(Stage()->CurrentScene(), fPick);
    Click(310, 155);
    Tick();
    Tick();
    EXPECT_EQ(fChoices.fKinds, (std::vector<int32_t>{13}));
    EXPECT_EQ(Stage()->CurrentScene(), fScene);
}

TEST_F(PickProjectSceneTest, OpenCreditsAndKeys) {
    Write();
    StartScene(fPick);
    // The dialog cancelled: the scene stays.
    fPick->HandleEvent(PickAProjectScene::kOpenProjectEvent, 0);
    Tick();
    Tick();
    EXPECT_EQ(fChoices.fDialogs, 1);
    EXPECT_EQ(Stage()->CurrentScene(), fPick);
    // Key 19 does nothing; key 15 opens the dialog.
    EXPECT_TRUE(fPick->KeyDown(19));
    EXPECT_EQ(fChoices.fDialogs, 1);
    EXPECT_TRUE(fPick->KeyDown(15));
    EXPECT_EQ(fChoices.fDialogs, 2);
    // While an overlay is pushed no key does anything; an event other than
    // 0 and 1 lowers it.
    fPick->PushMouseOverlay(true);
    EXPECT_TRUE(fPick->KeyDown(15));
    EXPECT_EQ(fChoices.fDialogs, 2);
    fPick->HandleEvent(1, 0);
    EXPECT_EQ(fPick->GetOverlayDepth(), 1);
    fPick->HandleEvent(PickAProjectScene::kScrollEvent, 0);
    EXPECT_EQ(fPick->GetOverlayDepth(), 0);
    // A project read: the design scene.
    fChoices.fProjectRead = true;
    fPick->HandleEvent(PickAProjectScene::kOpenProjectEvent, 0);
    Tick();
    Tick();
    EXPECT_TRUE(fChoices.fKinds.empty());
    EXPECT_EQ(Stage()->CurrentScene(), fScene);
}

TEST_F(PickProjectSceneTest, TheCreditsButtonShowsTheCredits) {
    WriteAndStart();
    Click(610, 25);
    Tick();
    Tick();
    EXPECT_EQ(Stage()->CurrentScene(), fCredits);
}

TEST_F(PickProjectSceneTest, TheScrollValueSurvivesLeavingAndComingBack) {
    Write();
    fNumbered.fScenes[1] = fPick;
    StartScene(fPick);
    Tick();
    Post(Manager::kSetValue, Pair(0, 0), 7500);
    EXPECT_EQ(PanoramaX(), -320);
    fPick->GoToScene(2);
    Tick();
    Tick();
    ASSERT_EQ(Stage()->CurrentScene(), fScene);
    EXPECT_EQ(fPick->Manager(), nullptr);
    EXPECT_EQ(fPick->Molecules(), nullptr);
    EXPECT_EQ(fPick->RememberedValue(), 7500);
    EXPECT_FALSE(fPick->IsFirstActivation());
    fScene->GoToScene(1);
    Tick();
    Tick();
    ASSERT_EQ(Stage()->CurrentScene(), fPick);
    Ticks(2);
    EXPECT_EQ(fPick->Manager()->GetValue(), 7500);
    EXPECT_EQ(PanoramaX(), -320);
    EXPECT_TRUE(fPick->MinusArrow()->IsEnabled());
}

// A scene leaf without its scroll-bar table: the bar's parts have nothing to
// show, and the scene still scrolls by its event and chooses projects.
TEST_F(PickProjectSceneTest, ASceneWithoutItsScrollBarTableStillWorks) {
    Write(1280, false);
    fNumbered.fScenes[1] = fPick;
    Start();
    Ticks(5);
    Post(Manager::kOneStepUp);
    Post(Manager::kPlusPressed);
    Post(Manager::kTrackPressed, Pair(300, 450));
    fPick->HandleEvent(PickAProjectScene::kScrollEvent, 15000);
    EXPECT_EQ(PanoramaX(), -640);
    fPick->HandleEvent(PickAProjectScene::kProjectEvent, 13);
    Tick();
    Tick();
    EXPECT_EQ(fChoices.fKinds, (std::vector<int32_t>{13}));
    EXPECT_EQ(Stage()->CurrentScene(), fScene);
}

// Each case on a new manager (the scene started again) at the value, then
// the events in order, each with its follow-ups.
TEST_F(PickProjectSceneTest, ScrollBarManagerEvents) {
    struct Step {
        int32_t kind;
        Pair point = Pair(0, 0);
    };
    struct Case {
        const char* name;
        int32_t value;
        std::vector<Step> steps;
        int32_t wantValue;
        int32_t wantMode;
        int32_t wantLabel;
        bool wantFacingMinus = false;
    };
    // The thumb is 20 wide at x = 100 + 420 x value / 15000 on y 440 to 460.
    const Pair onThumbAtZero(110, 450);
    const Case cases[] = {
        {"one step up", 0, {{Manager::kOneStepUp}}, 125, Manager::kIdle, 1},
        {"one step up clamps", 14950, {{Manager::kOneStepUp}}, 15000, Manager::kIdle, 1},
        {"one step up at the end", 15000, {{Manager::kOneStepUp}}, 15000, Manager::kIdle, 1},
        {"one step down clamps", 100, {{Manager::kOneStepDown}}, 0, Manager::kIdle, 1},
        {"one step down at 0", 0, {{Manager::kOneStepDown}}, 0, Manager::kIdle, 1},
        {"step up", 0, {{Manager::kStepUp}}, 0, Manager::kSteppingUp, 20},
        {"step up at the end", 15000, {{Manager::kStepUp}}, 15000, Manager::kSteppingUp, 1},
        {"step down", 500, {{Manager::kStepDown}}, 500, Manager::kSteppingDown, 40},
        {"step down at 0", 0, {{Manager::kStepDown}}, 0, Manager::kSteppingDown, 1},
        {"step up ends without the arrow", 0, {{Manager::kStepUpGoesOn}}, 0, Manager::kIdle, 125},
        {"step down ends without the arrow", 500, {{Manager::kStepDownGoesOn}}, 500, Manager::kIdle, 145},
        {"step ended", 0, {{Manager::kStepUp}, {Manager::kStepEnded}}, 0, Manager::kIdle, 20},
        {"+1 press steps up", 0, {{Manager::kPlusPressed}}, 0, Manager::kSteppingUp, 20},
        {"+1 held goes on", 0, {{Manager::kPlusPressed}, {Manager::kStepUpGoesOn}}, 0, Manager::kSteppingUp, 30},
        {"-1 press turns first", 0, {{Manager::kMinusPressed}}, 0, Manager::kIdle, 11},
        {"-1 press, turned, at 0",
         0,
         {{Manager::kMinusPressed}, {Manager::kFacedMinus}},
         0,
         Manager::kSteppingDown,
         11,
         true},
        {"faced +1", 0, {{Manager::kFacedPlus}}, 0, Manager::kIdle, 1},
        {"thumb press starts a drag", 0, {{Manager::kThumbPressed, onThumbAtZero}}, 0, Manager::kDragging, 5},
        {"drag goes on while held",
         0,
         {{Manager::kThumbPressed, onThumbAtZero}, {Manager::kDragGoesOn}},
         0,
         Manager::kDragging,
         8},
        {"drag goes on after the release",
         0,
         {{Manager::kThumbPressed, onThumbAtZero}, {Manager::kThumbReleased}, {Manager::kDragGoesOn}},
         0,
         Manager::kDragging,
         6},
        {"drag ends",
         0,
         {{Manager::kThumbPressed, onThumbAtZero}, {Manager::kThumbReleased}, {Manager::kDragEnds}},
         0,
         Manager::kIdle,
         1},
        {"drag ends with the thumb still held: drags again",
         0,
         {{Manager::kThumbPressed, onThumbAtZero}, {Manager::kDragEnds}},
         0,
         Manager::kDragging,
         5},
        {"drag to the middle",
         0,
         {{Manager::kThumbPressed, onThumbAtZero}, {Manager::kThumbDragged, Pair(320, 450)}},
         7500,
         Manager::kDragging,
         5},
        {"track right of the thumb pages up", 0, {{Manager::kTrackPressed, Pair(300, 450)}}, 0, Manager::kPagingUp,
         800},
        {"page step up",
         0,
         {{Manager::kTrackPressed, Pair(300, 450)}, {Manager::kPageStepUp}},
         200,
         Manager::kPagingUp,
         800},
        {"page step up clamps",
         14900,
         {{Manager::kTrackPressed, Pair(539, 450)}, {Manager::kPageStepUp}},
         15000,
         Manager::kPagingUp,
         800},
        {"paging up goes on", 0, {{Manager::kTrackPressed, Pair(300, 450)}, {Manager::kPagingUpGoesOn}}, 0,
         Manager::kPagingUp, 810},
        {"paging up stops on release",
         0,
         {{Manager::kTrackPressed, Pair(300, 450)}, {Manager::kTrackReleased}, {Manager::kPagingUpGoesOn}},
         0,
         Manager::kPagingUp,
         185},
        {"paging up ends",
         0,
         {{Manager::kTrackPressed, Pair(300, 450)}, {Manager::kTrackReleased}, {Manager::kPagingUpEnds}},
         0,
         Manager::kIdle,
         1},
        {"paging up ends with the track held: pages again",
         0,
         {{Manager::kTrackPressed, Pair(300, 450)}, {Manager::kPagingUpEnds}},
         0,
         Manager::kPagingUp,
         800},
        {"track left of the thumb turns", 7500, {{Manager::kTrackPressed, Pair(150, 450)}}, 7500, Manager::kIdle,
         10},
        {"turned on the track, pages down",
         7500,
         {{Manager::kTrackPressed, Pair(150, 450)}, {Manager::kFacedMinusForTrack}},
         7500,
         Manager::kPagingDown,
         600,
         true},
        {"page step down clamps",
         100,
         {{Manager::kTrackPressed, Pair(100, 450)}, {Manager::kPageStepDown}},
         0,
         Manager::kIdle,
         10},
        {"paging down goes on",
         7500,
         {{Manager::kTrackPressed, Pair(150, 450)}, {Manager::kPagingDownGoesOn}},
         7500,
         Manager::kIdle,
         610},
        {"track on the thumb does nothing",
         0,
         {{Manager::kTrackPressed, onThumbAtZero}, {Manager::kPageUp}, {Manager::kPageStepUp}},
         0,
         Manager::kIdle,
         1},
        {"paging down ends", 7500, {{Manager::kPagingDownEnds}}, 7500, Manager::kIdle, 201},
        {"back to idle", 0, {{Manager::kStepUp}, {Manager::kBackToIdle}}, 0, Manager::kIdle, 20},
        {"events without meaning", 500, {{4}, {5}, {6}, {7}, {11}, {12}, {13}}, 500, Manager::kIdle, 1},
        {"no idle while hovered", 0, {{Manager::kArrowEntered}, {Manager::kAmbient}}, 0, Manager::kIdle, 1},
    };
    Write();
    fNumbered.fScenes[1] = fPick;
    StartScene(fScene);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fScene->GoToScene(1);
        Tick();
        Tick();
        ASSERT_EQ(Stage()->CurrentScene(), fPick);
        Post(Manager::kSetValue, Pair(0, 0), c.value);
        for (const Step& step : c.steps) Post(step.kind, step.point);
        Manager* manager = fPick->Manager();
        EXPECT_EQ(manager->GetValue(), c.wantValue);
        EXPECT_EQ(manager->GetMode(), c.wantMode);
        EXPECT_EQ(ThumbLabel(), c.wantLabel);
        EXPECT_EQ(manager->IsFacingMinus(), c.wantFacingMinus);
        fPick->GoToScene(2);
        Tick();
        Tick();
        ASSERT_EQ(Stage()->CurrentScene(), fScene);
    }
}

TEST_F(PickProjectSceneTest, IdleTicksAndHoverCounts) {
    WriteAndStart();
    Post(Manager::kArrowEntered);
    Post(Manager::kArrowEntered);
    Post(Manager::kArrowLeft);
    EXPECT_EQ(fPick->Manager()->GetHoverCount(), 1);
    Post(Manager::kAmbient);
    EXPECT_EQ(ThumbLabel(), 1);
    Post(Manager::kArrowLeft);
    Post(Manager::kAmbient);
    EXPECT_TRUE(ThumbLabel() == 70 || ThumbLabel() == 71) << ThumbLabel();
    // Facing the -1 side, the idle looks are 270 and 271.
    Post(Manager::kFacedMinus);
    Post(Manager::kAmbient);
    EXPECT_TRUE(ThumbLabel() == 270 || ThumbLabel() == 271) << ThumbLabel();
}

TEST_F(PickProjectSceneTest, TheArrowsAndThumbDriveTheManagerWithTheMouse) {
    WriteAndStart();
    Manager* manager = fPick->Manager();
    // The +1 arrow pressed: held, pressed look, the thumb walks up.
    Mouse(570, 450, 0);
    Mouse(570, 450, kPress);
    Tick();
    EXPECT_TRUE(manager->IsPlusHeld());
    EXPECT_TRUE(fPick->PlusArrow()->IsLatched());
    EXPECT_EQ(manager->GetMode(), Manager::kSteppingUp);
    EXPECT_EQ(ThumbLabel(), 20);
    Mouse(570, 450, kRelease);
    Tick();
    EXPECT_FALSE(manager->IsPlusHeld());
    EXPECT_FALSE(fPick->PlusArrow()->IsLatched());
    // The walk's cue moves the value; the walk ends.
    Post(Manager::kOneStepUp);
    Post(Manager::kStepEnded);
    EXPECT_EQ(manager->GetValue(), 125);
    Tick();
    EXPECT_TRUE(fPick->MinusArrow()->IsEnabled());

    // The thumb dragged to the middle of its travel scrolls the panorama.
    const Pair at = fPick->Thumb()->PositionForValue(125);
    Mouse(at.fX + 5, 450, 0);
    Mouse(at.fX + 5, 450, kPress);
    Tick();
    EXPECT_TRUE(manager->IsThumbHeld());
    EXPECT_EQ(manager->GetMode(), Manager::kDragging);
    Mouse(315, 450, kHeld);
    Tick();
    EXPECT_NEAR(manager->GetValue(), 7500, 50);
    EXPECT_NEAR(PanoramaX(), -320, 3);
    Mouse(315, 450, kRelease);
    Tick();
    EXPECT_FALSE(manager->IsThumbHeld());

    // The track pressed and released.
    Mouse(530, 450, 0);
    Mouse(530, 450, kPress);
    Tick();
    EXPECT_TRUE(fPick->IsTrackPressed());
    EXPECT_TRUE(manager->IsTrackHeld());
    Mouse(530, 450, kRelease);
    Tick();
    EXPECT_FALSE(fPick->IsTrackPressed());
    EXPECT_FALSE(manager->IsTrackHeld());
}

// The disc's scene (entry 585 of Zibs/Sample.mms, pictures of Zibs/Sample.mmp)
// with the thumb's own cues: the scene's leaves, the walking thumb and the
// pixels it shows.
class PickProjectDiscTest : public scenefixture::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        if (HasFatalFailure()) return;
        const std::string folder = plat::ProgramFolder() + "../disc/Zibs/";
        ASSERT_TRUE(std::filesystem::exists(folder + "Sample.mmp")) << "build the disc's Zibs files first";
        fDisc = ScriptLoader::Open(UUDirectory(folder.c_str()), "Sample.mms");
        ASSERT_NE(fDisc, nullptr);
        fArt = MMPictureLoader::Open(UUDirectory(folder.c_str()), "Sample.mmp", false);
        ASSERT_NE(fArt, nullptr);
        ASSERT_NE(RegisterScriptAnimations(fDisc->FileNumber()), nullptr);
        SetSceneServices(&fNumbered);
        fNumbered.fGenerated = fGenerated.get();
        fPick = new PickAProjectScene(Stage());
        fPick->SetServices(&fChoices);
        fNumbered.fScenes[1] = fPick;
        fNumbered.fScenes[2] = fScene;
        StartScene(fPick);
        ASSERT_EQ(Stage()->CurrentScene(), fPick);
        Ticks(3);
    }
    void TearDown() override {
        fHost.reset(); // the stage and the scene's molecules, before their pictures go
        delete fArt;
        fDisc.reset();
        SceneTest::TearDown();
    }
    void Ticks(int32_t n, uint32_t ms = 10) {
        for (int32_t i = 0; i < n; ++i) Tick(ms);
    }
    uint32_t Rgb(int32_t x, int32_t y) { return stagefixture::RgbAt(*Stage()->Offscreen(), x, y); }
    AnimatedButtonMolecule* Project(int32_t kind, int32_t i) {
        return dynamic_cast<AnimatedButtonMolecule*>(
            BaseScene::FindMolecule(fPick->Molecules(), PickAProjectScene::kProjectEvent, kind, i));
    }

    NumberedScenes fNumbered;
    RecordingChoices fChoices;
    std::unique_ptr<ScriptLoader> fDisc;
    MMPictureLoader* fArt = nullptr;
    PickAProjectScene* fPick = nullptr;
};

TEST_F(PickProjectDiscTest, BuildsTheDiscsScene) {
    ASSERT_NE(fPick->Panorama(), nullptr);
    EXPECT_EQ(fPick->Panorama()->Visual()->Bounds(), UUBox(0, 0, 1280, 360));
    int32_t count = 0;
    while (fPick->Molecules()[count] != nullptr) ++count;
    EXPECT_EQ(count, 11);
    EXPECT_EQ(BaseScene::CountMolecules(fPick->Molecules(), PickAProjectScene::kProjectEvent, 0), 2);
    EXPECT_EQ(BaseScene::CountMolecules(fPick->Molecules(), PickAProjectScene::kProjectEvent, 6), 1);
    EXPECT_EQ(BaseScene::CountMolecules(fPick->Molecules(), PickAProjectScene::kProjectEvent, 4), 2);
    EXPECT_NE(BaseScene::FindTextVisual(fPick->Visuals(), 5), nullptr);
    // The first variants show; the thumb rests at the track's start.
    EXPECT_FALSE(Project(0, 0)->IsHidden());
    EXPECT_TRUE(Project(0, 1)->IsHidden());
    EXPECT_EQ(fPick->Thumb()->TrackStart(), Pair(56, 430));
    EXPECT_EQ(fPick->Thumb()->TrackEnd(), Pair(560, 430));
    EXPECT_FALSE(fPick->MinusArrow()->IsEnabled());
    EXPECT_TRUE(fPick->PlusArrow()->IsEnabled());
    // The panorama's sky is on the stage; the kind-23 button lies beyond the
    // right edge.
    EXPECT_NE(Rgb(20, 70), 0u);
    EXPECT_GT(Project(23, 0)->Visual(0)->Bounds().fLeft, 640);
}

TEST_F(PickProjectDiscTest, HoldingTheRightArrowWalksTheThumbAndScrolls) {
    Mouse(600, 440, 0);
    Mouse(600, 440, kPress);
    for (int32_t i = 0; i < 60; ++i) {
        Mouse(600, 440, kHeld);
        Tick(20);
    }
    Mouse(600, 440, kRelease);
    Ticks(30);
    Manager* manager = fPick->Manager();
    EXPECT_GT(manager->GetValue(), 0);
    EXPECT_EQ(manager->GetValue() % Manager::kStep, 0);
    EXPECT_LT(PanoramaXOf(fPick), 0);
    EXPECT_EQ(fPick->Thumb()->Anchor(), fPick->Thumb()->PositionForValue(manager->GetValue()));
    EXPECT_TRUE(fPick->MinusArrow()->IsEnabled());
    EXPECT_EQ(manager->GetMode(), Manager::kIdle);
    // The scrolled scene, for a look: <build>/test-shots/zibs-pick-a-project.png.
    const std::string shots = plat::ProgramFolder() + "../test-shots/";
    std::filesystem::create_directories(shots);
    Stage()->Paint();
    EXPECT_TRUE(WritePng(*Stage()->Offscreen(), shots + "zibs-pick-a-project.png"));
}

TEST_F(PickProjectDiscTest, AGroupButtonAndAProjectButton) {
    // Group 12 (base kind 4) to its second variant, then that project.
    Click(400, 260);
    Ticks(2);
    EXPECT_TRUE(Project(4, 0)->IsHidden());
    EXPECT_FALSE(Project(4, 1)->IsHidden());
    EXPECT_EQ(fChoices.RegistrySlot(2), 1);
    Click(400, 160);
    Ticks(2);
    EXPECT_EQ(fChoices.fKinds, (std::vector<int32_t>{5}));
    EXPECT_EQ(Stage()->CurrentScene(), fScene);
}

// The default services keep each group's variant in the registry key under
// the name the disc's settings-name leaf gives its slot, so that a later
// run finds it.
TEST_F(PickProjectDiscTest, VariantsAreKeptInTheRegistryKeyUnderTheLeafsNames) {
    testsupport::ScopedEnvironment config("PC_CONFIG_HOME", (fFolder + "config").c_str());
    UURegistryKey key(UURegistryRoot::kLocalMachine, "Software\\Test\\Zibs");
    ASSERT_TRUE(key.IsOpen());
    PickAProjectServices stored(&key);
    fPick->SetServices(&stored);
    fPick->HandleEvent(12, -1);
    uint32_t value = 0;
    EXPECT_TRUE(key.GetNumber("Project Group 12", 0, value));
    EXPECT_EQ(value, 1u);
    // Another run of the program reads it back; a slot the leaf does not
    // name is kept for the run only.
    PickAProjectServices later(&key);
    EXPECT_EQ(later.RegistrySlot(2), 1);
    EXPECT_EQ(later.RegistrySlot(3), 0);
    later.SetRegistrySlot(4, 7);
    EXPECT_EQ(later.RegistrySlot(4), 7);
    EXPECT_EQ(PickAProjectServices(&key).RegistrySlot(4), 0);
    fPick->SetServices(nullptr);
}

} // namespace
} // namespace zibs
