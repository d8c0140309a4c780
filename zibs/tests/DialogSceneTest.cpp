/*
 * Builds dialog scenes from scripted leaves, lays them over a running scene and checks what gets
 * built and where the button events go. Each test adds its rows to the shared leaf fixture, writes
 * them out, starts a scene and then shows the dialog. The rows have to be written before the
 * dialog is shown, because the dialog reads its leaf as it starts. Button events travel down to
 * the recording scene, where the tests collect them with TakeEvents.
 */
#include "zibs/scenes/BaseDialogScene.h"

#include "engine/MMMolecule.h"
#include "engine/MMVisual.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"
#include "zibs/scenes/BaseScene.h"
#include "zibs/scenes/ItemMolecules.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

namespace zibs {
namespace {

using scenefixture::Event;
using scenefixture::RecordingScene;

// A dialog that builds its leaf when it starts and keeps the answer.
class LeafDialog : public BaseDialogScene {
public:
    explicit LeafDialog(ScriptedLeafID leaf) : fLeaf(leaf) {}
    void Start() override { fBuilt = BuildFromLeaf(fLeaf); }

    ScriptedLeafID fLeaf;
    // Stays false until Start has run, so a true value also proves that the host molecule started
    // the dialog.
    bool fBuilt = false;
};

class DialogSceneTest : public scenefixture::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        fScene->fPassOn = false;
    }

    // A dialog leaf: a picture, a push button, a shift hot spot, a pop-up
    // (not built in dialogs), a button without highlighted picture (not
    // built either), a tag-1 text (ignored) and a tag-6 point text.
    int DialogLeaf() {
        auto& w = fLeaves;
        const int dialog = w.Typed();
        w.LeafRow(dialog, 0, w.Picture(fBlue, 0, 0, 100));

        // The selector's first number picks the kind of button: 0 gives a push button, 1 a shift
        // hot spot, 3 a pop-up and 4 an animated button.
        w.LeafRow(dialog, 2, w.Selector(0, ButtonLeaf(fRed, fBlue, "Go", 100, 100)));
        w.LeafRow(dialog, 2, w.Selector(1, ShiftHotSpotLeaf(200, 100, 41, 1, 1, 1)));
        w.LeafRow(dialog, 2, w.Selector(3, PopUpLeaf('/')));
        w.LeafRow(dialog, 2, w.Selector(0, ButtonLeaf(fRed, -1, "No", 100, 200)));

        w.LeafRow(dialog, 1, w.Text("ignored", 10, 300));
        const int pointText = w.Text("Choose", 320, 200);
        // Row 6 of the text leaf becomes its justification, read back as 1 in the first test.
        w.Long(pointText, 6, 1);
        w.LeafRow(dialog, 6, pointText);
        return dialog;
    }

    // Shows the dialog over the scene (its host molecule starts it).
    LeafDialog* ShowDialog(MMBaseScene* scene, int leaf) {
        auto* dialog = new LeafDialog(Id(leaf));
        // The molecule takes the dialog over through UUOwned, so the pointer returned here is only
        // borrowed and must not be deleted.
        new MMChildWindowMolecule(scene, UUOwned<MMChildScene>(dialog));
        return dialog;
    }
};

TEST_F(DialogSceneTest, BuildsWhatItCanAndSaysWhetherEverythingWasBuilt) {
    const int leaf = DialogLeaf();
    const int plain = fLeaves.Typed();
    fLeaves.LeafRow(plain, 0, fLeaves.Picture(fRed, 0, 0, 100));
    WriteLeaves();
    StartScene(fScene);
    LeafDialog* dialog = ShowDialog(fScene, leaf);

    EXPECT_FALSE(dialog->fBuilt); // the pop-up and the lonely button
    EXPECT_EQ(dialog->Pictures().size(), 1u);
    // An item that cannot be built does not stop the build: of the four selector rows the first
    // two remain, in leaf order.
    ASSERT_EQ(dialog->Buttons().size(), 2u);
    EXPECT_EQ(dialog->Buttons()[0]->Kind(), BaseButton::kPushButton);
    EXPECT_EQ(dialog->Buttons()[1]->Kind(), BaseButton::kShiftHotSpot);
    ASSERT_EQ(dialog->Texts().size(), 1u);
    const auto* text = dynamic_cast<const MMPointTextVisual*>(dialog->Texts()[0]->Visual());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->Text(), "Choose");
    EXPECT_EQ(text->Position(), UUPoint(320, 200));
    EXPECT_EQ(text->Depth(), 30000);
    EXPECT_EQ(text->Attributes().fJustification, 1);
    EXPECT_EQ(text->Attributes().fVerticalAnchor, 0); // the visual's own default
    EXPECT_NE(text->Attributes().fFont, nullptr);
    // The enclosure equals the point text's, so the picture and the buttons do not widen it.
    EXPECT_EQ(dialog->Enclosure(), text->Enclosure());

    EXPECT_TRUE(dialog->BuildFromLeaf(Id(plain)));
    // A second build adds to the first instead of replacing it, so the pictures go from one to
    // two.
    EXPECT_EQ(dialog->Pictures().size(), 2u);
    // Having no leaf counts as success, since there is nothing that could fail to build.
    EXPECT_TRUE(dialog->BuildFromLeaf(kNoLeaf));
    dialog->Stop();
    EXPECT_TRUE(dialog->Buttons().empty());
    EXPECT_TRUE(dialog->Pictures().empty());
}

TEST_F(DialogSceneTest, ItsButtonsSendTheirEventsToTheSceneBelow) {
    const int leaf = DialogLeaf();
    WriteLeaves();
    StartScene(fScene);
    ShowDialog(fScene, leaf);
    Tick();

    Click(110, 105);
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{40, 7}}));
    Click(210, 105);
    // Only the hot spot's event is here, with the 41 and 1 given in its leaf, because the earlier
    // TakeEvents emptied the list.
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{41, 1}}));
    // Outside the dialog's items the blocker keeps the scene's mouse.
    Click(500, 400);
    EXPECT_TRUE(fScene->TakeEvents().empty());
}

TEST_F(DialogSceneTest, UnderASceneOfAnotherKindItsCommandsDoNothing) {
    const int leaf = DialogLeaf();
    WriteLeaves();
    auto* other = new stagefixture::EmptyScene(Stage());
    StartScene(other);
    LeafDialog* dialog = ShowDialog(other, leaf);
    Tick();
    Click(110, 105);
    dialog->MakeEventCommand(6, 0)->Post(); // would quit under a BaseScene
    Tick();
    EXPECT_TRUE(fScene->TakeEvents().empty());
    EXPECT_EQ(fHost->fQuits, 0);
}

TEST_F(DialogSceneTest, AnAnimatedButtonWhoseCueIsNotInItsScriptStillSendsItsEvent) {
    const int button = fLeaves.Typed();
    fLeaves.LeafRow(button, 0, -1); // no script the engine knows
    fLeaves.Long(button, 2, 44);
    fLeaves.Long(button, 3, 9);
    fLeaves.Long(button, 4, 800);
    fLeaves.Short(button, 5, 0);
    fLeaves.LeafRow(button, 7, fLeaves.Text("not attached", 10, 10));
    const int leaf = fLeaves.Typed();
    fLeaves.LeafRow(leaf, 2, fLeaves.Selector(4, button));
    WriteLeaves();
    StartScene(fScene);
    LeafDialog* dialog = ShowDialog(fScene, leaf);
    // Unlike the button without a highlighted picture, an animated button with an unknown script
    // still counts as built.
    EXPECT_TRUE(dialog->fBuilt);
    ASSERT_EQ(dialog->Buttons().size(), 1u);
    auto* animated = dynamic_cast<AnimatedButtonMolecule*>(dialog->Buttons()[0]);
    ASSERT_NE(animated, nullptr);
    EXPECT_EQ(animated->CaptionCount(), 0);
    ASSERT_NE(animated->ClickCommand(), nullptr);
    // Posting the command directly tests the event, 44 with value 9 from rows 2 and 3, without
    // depending on where the button lies on screen.
    animated->ClickCommand()->Post();
    Tick();
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{44, 9}}));
}

} // namespace
} // namespace zibs
