/*
 * Exercises a scene built from resource leaves, and the scene's own services: the input blocker,
 * deferred events, quitting, scene changes and palette pictures. A test first describes its leaves
 * through fLeaves, writes them, starts the scene and only then builds from them. BuildFromLeaf
 * fills null-terminated arrays that the static Find and Free functions walk. Commands and timers
 * do their work during Tick, so the tests step the passes one at a time and look at recorded
 * events, counters and pending values between them.
 */
#include "zibs/scenes/BaseScene.h"

#include "engine/MMCursor.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMScriptFile.h"
#include "engine/tests/AnimationScriptFixture.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"
#include "zibs/scenes/ItemMolecules.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

namespace zibs {
namespace {

using scenefixture::Event;
using scenefixture::RecordingScene;

class BaseSceneTest : public scenefixture::SceneTest {
protected:

    // A scene leaf with two pictures, a labelled push button, a shift hot
    // spot, a two-picture hot spot, a pop-up and two text labels.
    int FullSceneLeaf() {
        auto& w = fLeaves;
        const int scene = w.Typed();
        w.LeafRow(scene, 0, w.Picture(fRed, 0, 0, 100));
        w.LeafRow(scene, 0, w.Picture(fBlue, 50, 0, 101));

        w.LeafRow(scene, 2, w.Selector(0, ButtonLeaf(fRed, fBlue, "OK", 100, 100)));

        const int shift = ShiftHotSpotLeaf(200, 100, 41, 1, 2, 3);
        w.Long(shift, 6, 900); // enter sound
        w.LeafRow(shift, 11, w.Text("one", 200, 140));
        w.LeafRow(shift, 11, w.Text("two", 200, 140));
        w.LeafRow(scene, 2, w.Selector(1, shift));

        const int twoPicture = w.Typed();
        w.Long(twoPicture, 0, fRed);
        w.Long(twoPicture, 1, fBlue);
        w.Point(twoPicture, 2, 300, 100);
        w.Long(twoPicture, 3, 200);
        w.Long(twoPicture, 4, 41);
        w.Long(twoPicture, 5, 2);
        w.LeafRow(scene, 2, w.Selector(2, twoPicture));

        w.LeafRow(scene, 2, w.Selector(3, PopUpLeaf('/')));

        w.LeafRow(scene, 1, w.Text("Hello", 320, 400, 4));
        w.LeafRow(scene, 1, w.Text("World", 320, 430));
        return scene;
    }
};

TEST_F(BaseSceneTest, BuildsEveryKindOfItemIntoNullTerminatedArrays) {
    const int leaf = FullSceneLeaf();
    WriteLeaves();
    StartScene(fScene);

    BaseButton** buttons = nullptr;
    MMPictureMolecule** pictures = nullptr;
    MMAnimationMolecule** animations = nullptr;
    MMVisualMolecule** texts = nullptr;
    ASSERT_TRUE(fScene->BuildFromLeaf(Id(leaf), &buttons, &pictures, &animations, &texts));
    ASSERT_NE(pictures, nullptr);
    ASSERT_NE(pictures[0], nullptr);
    ASSERT_NE(pictures[1], nullptr);
    EXPECT_EQ(pictures[2], nullptr);
    // The leaf has no animation rows, yet the array exists and holds just its terminator, so
    // callers can walk it without a separate test for null.
    ASSERT_NE(animations, nullptr);
    EXPECT_EQ(animations[0], nullptr);

    ASSERT_NE(buttons, nullptr);
    // The buttons come out in the order of their rows, which is what lets the checks below use
    // fixed indices.
    const int32_t kinds[] = {BaseButton::kPushButton, BaseButton::kShiftHotSpot, BaseButton::kTwoPictureHotSpot,
                             BaseButton::kIntegerPopUp};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(buttons[i], nullptr) << i;
        EXPECT_EQ(buttons[i]->Kind(), kinds[i]) << i;
        EXPECT_EQ(buttons[i]->Scene(), fScene);
    }
    EXPECT_EQ(buttons[4], nullptr);
    EXPECT_EQ(buttons[3]->Event(), '/');
    EXPECT_EQ(buttons[3]->Value(), -1);
    EXPECT_EQ(buttons[1]->CaptionCount(), 2);

    // Found by event and value; n counts matches, a negative n is the first.
    EXPECT_EQ(BaseScene::CountMolecules(buttons, 41, 1), 1);
    EXPECT_EQ(BaseScene::FindMolecule(buttons, 41, 1, 0), buttons[1]);
    EXPECT_EQ(BaseScene::FindMolecule(buttons, 41, 2, -3), buttons[2]);
    // Only one button has event 41 and value 2, so asking for match number 1, the second, finds
    // nothing.
    EXPECT_EQ(BaseScene::FindMolecule(buttons, 41, 2, 1), nullptr);
    EXPECT_EQ(BaseScene::FindMolecule(buttons, 40, 7, 0), buttons[0]);
    // The flag is the hidden state to set: this call hides the button it returns, and the call
    // with false shows it again.
    EXPECT_EQ(BaseScene::FindMoleculePart(buttons, 41, 1, true, 0), buttons[1]);
    EXPECT_TRUE(buttons[1]->IsPartHidden());
    BaseScene::FindMoleculePart(buttons, 41, 1, false, 0);
    EXPECT_FALSE(buttons[1]->IsPartHidden());

    // Text labels: found by label number; the alignments the leaf leaves
    // out are the program's defaults.
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts[2], nullptr);
    EXPECT_EQ(BaseScene::FindTextVisual(texts, 4), texts[0]);
    EXPECT_EQ(BaseScene::FindTextVisual(texts, 9), nullptr);
    const auto* hello = dynamic_cast<StaticTextVisual*>(texts[0]->Visual());
    ASSERT_NE(hello, nullptr);
    EXPECT_STREQ(hello->Text(), "Hello");
    EXPECT_EQ(hello->Position(), UUPoint(320, 400));
    EXPECT_EQ(hello->Attributes().fJustification, 1);
    EXPECT_EQ(hello->Attributes().fVerticalAnchor, 2);
    EXPECT_EQ(hello->Depth(), 30000);
    EXPECT_NE(hello->Attributes().fFont, nullptr);

    // Freeing with deletion takes the items out of the scene.
    const int32_t before = fScene->Molecules().Count();
    BaseScene::FreeButtons(&buttons, true);
    EXPECT_EQ(buttons, nullptr);
    EXPECT_EQ(fScene->Molecules().Count(), before - 4);
    // Without deletion the caller's pointer stays set, which is why the same array can be passed
    // again on the next line and freed for good.
    BaseScene::FreePictures(&pictures, false); // walked, kept
    EXPECT_NE(pictures, nullptr);
    BaseScene::FreePictures(&pictures, true);
    BaseScene::FreeAnimations(&animations, true);
    BaseScene::FreeVisuals(&texts, true);
    EXPECT_EQ(texts, nullptr);
}

TEST_F(BaseSceneTest, EmptyLeavesOmittedArraysAndFailuresBuildWhatTheyCan) {
    // A leaf of no rows at all builds nothing; the selector below has one
    // row of a tag no list uses.
    const int empty = fLeaves.Typed();
    const int broken = fLeaves.Typed();
    fLeaves.LeafRow(broken, 0, fLeaves.Picture(fRed, 0, 0, 100));
    const int noItem = fLeaves.Typed(); // a selector with none of its tags
    // Tag 99 gives the selector a row, so the failure comes from finding no known button tag
    // rather than from a leaf without rows.
    fLeaves.Short(noItem, 99, 0);
    fLeaves.LeafRow(broken, 2, noItem);
    fLeaves.LeafRow(broken, 1, fLeaves.Text("never", 1, 1));
    const int plain = fLeaves.Typed();
    fLeaves.LeafRow(plain, 0, fLeaves.Picture(fBlue, 0, 0, 150));
    fLeaves.LeafRow(plain, 1, fLeaves.Text("shown", 1, 300));
    WriteLeaves();
    StartScene(fScene);

    BaseButton** buttons = nullptr;
    MMPictureMolecule** pictures = nullptr;
    MMAnimationMolecule** animations = nullptr;
    MMVisualMolecule** texts = nullptr;
    ASSERT_TRUE(fScene->BuildFromLeaf(Id(empty), &buttons, &pictures, &animations, &texts));
    EXPECT_EQ(buttons[0], nullptr);
    EXPECT_EQ(pictures[0], nullptr);
    EXPECT_EQ(animations[0], nullptr);
    EXPECT_EQ(texts[0], nullptr);
    // Arrays that hold only a terminator are freed like full ones. The same pointers are filled
    // again by the build further down, so they must not still hold the old arrays.
    BaseScene::FreeButtons(&buttons, true);
    BaseScene::FreePictures(&pictures, true);
    BaseScene::FreeAnimations(&animations, true);
    BaseScene::FreeVisuals(&texts, true);

    // The selector fails after the pictures were built; they stay, the
    // text list is counted but not built.
    const int32_t molecules = fScene->Molecules().Count();
    // The build goes through pictures, buttons and texts in that order, and a failure stops it
    // without undoing what is done. The caller has to free the partial result: here one picture
    // and a button array with only its terminator.
    EXPECT_FALSE(fScene->BuildFromLeaf(Id(broken), &buttons, &pictures, nullptr, &texts));
    ASSERT_NE(pictures, nullptr);
    EXPECT_NE(pictures[0], nullptr);
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons[0], nullptr);
    EXPECT_EQ(texts, nullptr);
    EXPECT_EQ(fScene->Molecules().Count(), molecules + 1);
    BaseScene::FreeButtons(&buttons, true);
    BaseScene::FreePictures(&pictures, true);

    // Without arrays the items are still built and shown.
    EXPECT_TRUE(fScene->BuildFromLeaf(Id(plain), nullptr, nullptr, nullptr, nullptr));
    // The picture of the failed build has been freed, so the count starts from the old figure
    // again: one picture and one text make two.
    EXPECT_EQ(fScene->Molecules().Count(), molecules + 2);
    Tick();
    // The plain leaf's blue picture sits at (0, 0), so a pixel near the corner shows that it was
    // really drawn although no array was given back.
    EXPECT_EQ(stagefixture::RgbAt(*Stage()->Offscreen(), 5, 5), 0x0000FFu);

    EXPECT_FALSE(fScene->BuildFromLeaf(kNoLeaf, &buttons, nullptr, nullptr, nullptr));
}

TEST_F(BaseSceneTest, TextLabelsWithoutAFontKeepTheDefaultStyle) {
    const int text = fLeaves.Typed();
    // Longer than a label can hold: the text is cut to its first 255 characters.
    fLeaves.LeafRow(text, 0, fLeaves.Strings({std::string(300, 'w')}));
    fLeaves.LeafRow(text, 1, fLeaves.Strings({""}));
    fLeaves.Long(text, 2, 555);
    fLeaves.Point(text, 5, 7, 8);
    fLeaves.Long(text, 6, 2);
    WriteLeaves();
    StartScene(fScene);
    // The label is held by the test alone and deleted with this pointer.
    std::unique_ptr<StaticTextVisual> label(fScene->MakeStaticText(Id(text)));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(std::string(label->Text()).size(), 255u);
    EXPECT_EQ(label->Attributes().fFont, nullptr);
    // The labels of the full scene end up with justification 1 and depth 30000; without a font
    // this one stays at 0 for both, while its position is still taken from the leaf.
    EXPECT_EQ(label->Attributes().fJustification, 0);
    EXPECT_EQ(label->Depth(), 0);
    EXPECT_EQ(label->LabelNumber(), 0);
    EXPECT_EQ(label->Position(), UUPoint(7, 8));
}

TEST_F(BaseSceneTest, InputBlockerCountsPushesAndGoesAtStop) {
    StartScene(fScene);
    EXPECT_EQ(fScene->GetOverlayDepth(), 0);
    // Popping at depth 0 must leave the count at 0. If it went to -1, the next push would only
    // bring it back to 0.
    fScene->PushMouseOverlay(false); // nothing to pop
    EXPECT_EQ(fScene->GetOverlayDepth(), 0);
    // The event and the direct call feed the same counter, so one of each gives depth 2.
    fScene->HandleEvent(kPushInputBlockerEvent, -1);
    fScene->PushMouseOverlay(true);
    EXPECT_EQ(fScene->GetOverlayDepth(), 2);
    MMMouseVisualMolecule* blocker = fScene->Overlay();
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(blocker->Visual()->Depth(), BaseScene::kOverlayLayer);
    EXPECT_EQ(blocker->Visual()->Bounds(), BaseScene::kFullSceneBox);
    fScene->PushMouseOverlay(false);
    // One blocker serves every level: it stays the same object after the first pop and goes only
    // when the count reaches 0.
    EXPECT_EQ(fScene->Overlay(), blocker);
    fScene->PushMouseOverlay(false);
    EXPECT_EQ(fScene->Overlay(), nullptr);
    EXPECT_EQ(fScene->GetOverlayDepth(), 0);

    // The blocker takes the mouse from what lies below it.
    fScene->PushMouseOverlay(true);
    fScene->PushMouseOverlay(true);
    // Stopped with two pushes still open. Stop clears the count and the blocker together, so
    // unmatched pushes do not carry over.
    fScene->Stop();
    EXPECT_EQ(fScene->GetOverlayDepth(), 0);
    EXPECT_EQ(fScene->Overlay(), nullptr);
    EXPECT_EQ(fScene->TimerThread(), nullptr);
}

TEST_F(BaseSceneTest, EventCommandsRunAtOnceButtonEventsOneTimerStepLater) {
    StartScene(fScene);
    // The scene only records what reaches it from here on; nothing is handed to the base class's
    // handling.
    fScene->fPassOn = false;
    ASSERT_NE(fScene->TimerThread(), nullptr);
    EXPECT_EQ(fScene->TimerThread()->Priority(), BaseScene::kSceneThreadOrder);

    fScene->MakeEventCommand(12, 34)->Post();
    Tick();
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{12, 34}}));

    // Recorded by the command's pass; the timer sleeps 1 ms between steps, so
    // the event arrives in a later pass, and only once.
    fScene->MakeButtonEventCommand(5, 6)->Post();
    // No time passes in this step, so the command runs and stores its event while the timer is
    // still asleep. The event shows as pending but has not arrived.
    Tick(0);
    EXPECT_EQ(fScene->PendingEvent(), 5);
    EXPECT_TRUE(fScene->TakeEvents().empty());
    Tick(1);
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{5, 6}}));
    // Delivery empties the slot, back to kNoEvent and -1, so the later timer steps find nothing to
    // send.
    EXPECT_EQ(fScene->PendingEvent(), kNoEvent);
    EXPECT_EQ(fScene->PendingValue(), -1);
    Tick(5);
    EXPECT_TRUE(fScene->TakeEvents().empty());

    // A second deferred event before the timer's step replaces the first.
    fScene->PostButtonEvent(7, 1);
    // There is one pending slot and no queue: of two events posted before the timer's step only
    // the later one, (8, 2), arrives.
    fScene->PostButtonEvent(8, 2);
    Tick(2);
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{8, 2}}));
}

TEST_F(BaseSceneTest, QuitAsksFirstAndLineFeedIsSwallowed) {
    StartScene(fScene);
    // Character code 17 is Ctrl+Q and code 10, used below, is the line feed.
    const uint32_t ctrlQ = MMStageEvent::Character(0, 17, 0).fPayload;
    fServices.fMayQuit = false;
    // The key counts as handled even when the answer is no, so the result does not tell whether
    // the program will quit; the host's counter does.
    EXPECT_TRUE(fScene->KeyDown(ctrlQ));
    Tick();
    EXPECT_EQ(fServices.fQuitQuestions, 1);
    EXPECT_EQ(fHost->fQuits, 0);

    EXPECT_TRUE(fScene->KeyDown(MMStageEvent::Character(0, 10, 0).fPayload));
    EXPECT_FALSE(fScene->KeyDown(MMStageEvent::Character(0, 'a', 0).fPayload));

    fServices.fMayQuit = true;
    EXPECT_TRUE(fScene->KeyDown(ctrlQ));
    Tick();
    EXPECT_EQ(fHost->fQuits, 1);

    fScene->HandleEvent(kQuitEvent, 0); // quits without asking
    Tick();
    EXPECT_EQ(fHost->fQuits, 2);
    // Still two, one for each Ctrl+Q: the quit event went past the question.
    EXPECT_EQ(fServices.fQuitQuestions, 2);
}

TEST_F(BaseSceneTest, GoesToAnotherSceneByNumber) {
    auto* other = new RecordingScene(Stage(), BaseScene::kSceneThreadOrder);
    fServices.fSceneNumber = 3;
    fServices.fScene = other;
    StartScene(fScene);
    fScene->GoToScene(2); // none of that number
    // Two passes are given here as well as for the real change below, so a wrongly started change
    // would have had the same time to show.
    Tick();
    Tick();
    EXPECT_EQ(Stage()->CurrentScene(), fScene);
    fScene->GoToScene(3);
    Tick();
    Tick();
    EXPECT_EQ(Stage()->CurrentScene(), other);
    // The change stops the scene that is left, and Stop gives up its timer thread.
    EXPECT_EQ(fScene->TimerThread(), nullptr); // stopped
}

TEST_F(BaseSceneTest, PalettePictureBecomesThePaletteTwoStepsAfterStart) {
    MMPalette256 palette{};
    // Three different values, so that a mix-up of colour channels would show in the check of the
    // green part.
    palette.fEntries[7] = MMRGB::MMRGBFromValues(1, 2, 3);
    // The picture has to be set before the scene starts, since Start is what creates the
    // background and the timer for it.
    fScene->SetPalettePicture(AddPicture(2, 4, 4, 0x010203, &palette));
    StartScene(fScene);
    ASSERT_NE(fScene->Background(), nullptr);
    EXPECT_EQ(fScene->Background()->Visual()->Depth(), BaseScene::kOverlayLayer);
    // More passes than the palette needs: the count of 1 then also shows that the change is not
    // repeated.
    for (int i = 0; i < 5; ++i) Tick(2);
    EXPECT_EQ(fServices.fPaletteChanges, 1);
    EXPECT_EQ(fServices.fPalette.fEntries[7].fGreen, 2);
    fScene->Stop();
    // Stop forgets the picture as well as the timer, so a later start would not use it unless it
    // is set again.
    EXPECT_EQ(fScene->PalettePicture(), -1);
    EXPECT_EQ(fScene->PaletteTimer(), nullptr);

    // A palette picture that does not exist changes nothing.
    auto* plain = new RecordingScene(Stage(), BaseScene::kSceneThreadOrder);
    plain->SetPalettePicture(MakeResourceID(kPictureFile, 9));
    plain->Start();
    EXPECT_EQ(plain->Background(), nullptr);
    EXPECT_EQ(plain->PaletteTimer(), nullptr);
    plain->Stop();
}

TEST_F(BaseSceneTest, AnimatedButtonsWhoseCueIsNotInTheirScriptSendTheirEventAtOnce) {
    const int button = fLeaves.Typed();
    fLeaves.LeafRow(button, 0, -1); // no script the engine knows
    fLeaves.Long(button, 1, 500);
    fLeaves.Long(button, 2, 44);
    fLeaves.Long(button, 3, 9);
    fLeaves.Long(button, 4, 800);
    // The cue the button waits for after a click. The script reference above names no script, so
    // this cue can never come.
    fLeaves.Short(button, 5, 3); // a cue the script does not post
    fLeaves.Byte(button, 6, 1);
    fLeaves.LeafRow(button, 7, fLeaves.Text("cap", 10, 10));
    const int scene = fLeaves.Typed();
    fLeaves.LeafRow(scene, 2, fLeaves.Selector(4, button));
    WriteLeaves();
    StartScene(fScene);
    fScene->fPassOn = false;

    BaseButton** buttons = nullptr;
    ASSERT_TRUE(fScene->BuildFromLeaf(Id(scene), &buttons, nullptr, nullptr, nullptr));
    auto* animated = dynamic_cast<AnimatedButtonMolecule*>(buttons[0]);
    ASSERT_NE(animated, nullptr);
    EXPECT_EQ(animated->Kind(), BaseButton::kAnimatedButton);
    EXPECT_EQ(animated->Event(), 44);
    EXPECT_EQ(animated->Value(), 9);
    EXPECT_EQ(animated->CaptionCount(), 1);
    EXPECT_TRUE(animated->KeepsAnimatingWhenPaused());
    ASSERT_NE(animated->ClickCommand(), nullptr);
    animated->ClickCommand()->Post();
    Tick();
    // With no cue to wait for, the click sends event 44 with value 9 straight away and leaves the
    // blocker down, hence the depth of 0 below.
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{44, 9}}));
    EXPECT_EQ(fScene->GetOverlayDepth(), 0);
    BaseScene::FreeButtons(&buttons, true);
}

TEST_F(BaseSceneTest, AnimatedButtonCueRaisesTheBlockerAndSendsItsEventThroughTheTimer) {
    // The button's script is entry 1 of the script files of the leaves'
    // number, so the leaf reference names it.
    const int scene = fLeaves.Typed();
    // The order in which the leaves are made matters: the scene is leaf 0 and this is leaf 1,
    // matching the place of the looks in the script file written below, behind an empty script at
    // entry 0.
    const int script = fLeaves.Typed();
    fLeaves.Short(script, 99, 0);
    const int button = fLeaves.Typed();
    fLeaves.LeafRow(button, 0, script);
    fLeaves.Long(button, 1, 500);
    fLeaves.Long(button, 2, 44);
    fLeaves.Long(button, 3, 9);
    fLeaves.Long(button, 4, 800);
    fLeaves.Short(button, 5, 3);
    fLeaves.LeafRow(scene, 2, fLeaves.Selector(4, button));
    WriteLeaves();
    animationscript::Script looks;
    looks.Layers(1);
    looks.Frame(1).Place(0, 0).Picture(fRed);
    // Frame 6 posts cue 3, the number the button's leaf waits for; frame 1 only shows the red
    // picture.
    looks.Frame(6).Place(0, 0).Picture(fBlue).Post(3);
    ASSERT_TRUE(animationscript::WriteScriptFile(UUDirectory(fFolder.c_str()), "anim.mms", kScriptFile,
                                                 {animationscript::Script(), looks}));
    // The script file has to be open before the button is built, or the button would not find its
    // cue and would act as in the test above.
    ASSERT_NE(MMScriptLoader::Open(UUDirectory(fFolder.c_str()), "anim.mms"), nullptr);
    StartScene(fScene);

    BaseButton** buttons = nullptr;
    ASSERT_TRUE(fScene->BuildFromLeaf(Id(scene), &buttons, nullptr, nullptr, nullptr));
    auto* animated = dynamic_cast<AnimatedButtonMolecule*>(buttons[0]);
    ASSERT_NE(animated, nullptr);
    ASSERT_TRUE(animated->HasCue(3));

    // The click raises the input blocker ...
    animated->ClickCommand()->Post();
    Tick();
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{kPushInputBlockerEvent, -1}}));
    // Unlike the test above, fPassOn is left alone here: the push event is recorded and must also
    // reach the base class, which raises the blocker.
    EXPECT_EQ(fScene->GetOverlayDepth(), 1);
    // ... and the cue's event comes through the timer, a pass later.
    animated->Goto(6);
    Tick(0);
    Tick(0);
    EXPECT_EQ(fScene->PendingEvent(), 44);
    EXPECT_TRUE(fScene->TakeEvents().empty());
    Tick(1);
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{44, 9}}));
    BaseScene::FreeButtons(&buttons, true);
}

} // namespace
} // namespace zibs
