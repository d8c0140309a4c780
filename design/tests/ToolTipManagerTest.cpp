// Tool tips on the themed stage driven by hand, with the clock advanced by
// hand: when a tip comes up over a tool-tipped button and when it goes,
// where it is drawn, that it never takes the mouse, the redirector of child
// scenes, and the tool-tipped buttons built from description tables
// (including broken ones).

#include "design/ToolTipManager.h"
#include "design/ToolTippedButton.h"

#include "design/tests/DesignStageFixture.h"
#include "engine/MMEnclosure.h"
#include "foundation/ALThread.h"
#include "framework/tests/FrameworkTestSupport.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace designtest::colors;
using designtest::Counter;
using designtest::LayoutTable;
using designtest::Row;
using designtest::SoundID;
using designtest::Table;

// These four go into the layout table and serve as the defaults for buttons whose description
// gives no sounds. The described buttons use SoundID(4) and up, so a test can tell from the number
// which table a sound came from.
const MMSoundID kEnter = SoundID(0);
const MMSoundID kPress = SoundID(1);
const MMSoundID kLeave = SoundID(2);
const MMSoundID kRelease = SoundID(3);

// The tip takes two layers: its box lies on 410 and its text on 411. The buttons here sit on
// layers below 10, so the tip is drawn over them.
constexpr int16_t kTipLayer = 410;
constexpr int16_t kTipSize = 14;

// The description tables' entries.
constexpr int32_t kButtonTable = 20;
constexpr int32_t kToggleTable = 21;
constexpr int32_t kTabTable = 22;
constexpr int32_t kShortTable = 23;
// SetUp opens no table under this number.
constexpr int32_t kMissingTable = 90;

// Text 102 gives the tip's font face. The description tables name 500 to 502 in their text cells,
// at columns 12 and 28.
const char kTexts[] =
    "102, \"DejaVu Sans\"\n"
    "500, \"Open a project\"\n"
    "501, \"Bold off\"\n"
    "502, \"Bold on\"\n";


class ToolTipManagerTest : public designtest::DesignStageTest {
protected:
    // The order matters: the pictures are stored first because the tables carry their ids, and the
    // manager is made last because it needs the started stage's scene and takes its text size from
    // the open layout table.
    void SetUp() override {
        DesignStageTest::SetUp();
        fTexts = std::make_unique<frameworktest::EditionTexts>(kTexts);
        fNormal = StorePicture(20, 10, kRed);
        fHighlighted = StorePicture(20, 10, kGreen);
        fPressed = StorePicture(20, 10, kBlue);
        fOnNormal = StorePicture(20, 10, 0xFFFF00);

        // The row's cells follow one another without gaps: three pictures at 0, 4 and 8, the tip
        // text's number at 12, the place as two shorts at 16, the layer at 20, then the highlight,
        // leave, press and release sounds from 22. The last one starts at 34 and ends at 38, the
        // row's size.
        Table button{38, {Row(38)}};
        button.fRows[0]
            .Long(0, fNormal)
            .Long(4, fHighlighted)
            .Long(8, fPressed)
            .Long(12, 500)
            .Point(16, 60, 70)
            .Short(20, 7)
            .Long(22, SoundID(4))
            .Long(26, SoundID(5))
            .Long(30, SoundID(6))
            .Long(34, SoundID(7));
        // Row 0 is left all zeros for the test of broken descriptions; the usable toggle is row 1.
        // Its off state fills bytes 0 to 15 and its on state 16 to 31, each as three pictures and
        // a text. The place and the layer follow, then four sounds for off from 38 and four for on
        // from 54, which end at 70.
        Table toggle{70, {Row(70), Row(70)}};
        toggle.fRows[1]
            .Long(0, fNormal)
            .Long(4, fHighlighted)
            .Long(8, fPressed)
            .Long(12, 501)
            .Long(16, fOnNormal)
            .Long(20, fHighlighted)
            .Long(24, fPressed)
            .Long(28, 502)
            .Point(32, 100, 50)
            .Short(36, 9)
            .Long(38, SoundID(4))
            .Long(42, SoundID(5))
            .Long(46, SoundID(6))
            .Long(50, SoundID(7))
            .Long(54, SoundID(8))
            .Long(58, SoundID(9))
            .Long(62, SoundID(10))
            .Long(66, SoundID(11));
        // Six picture cells, three for each state. The last two, at 16 and 20, stay zero, so the
        // on state has a normal picture but no highlighted or pressed one.
        Table tabs{24, {Row(24)}};
        tabs.fRows[0].Long(0, fNormal).Long(4, fHighlighted).Long(8, fPressed).Long(12, fOnNormal);
        // A row too short for anything but the normal picture and half of
        // the next cell.
        Table shortRow{6, {Row(6)}};
        // The second picture cell would need bytes 4 to 7, but the row ends after byte 5. The half
        // that exists is not zero, so a reader that took it would not get a harmless-looking 0.
        shortRow.fRows[0].Long(0, fNormal).Short(4, 0x7FFF);
        OpenTables({{16, LayoutTable(kTipSize, kEnter, kPress, kLeave, kRelease)},
                    {kButtonTable, button},
                    {kToggleTable, toggle},
                    {kTabTable, tabs},
                    {kShortTable, shortRow}});
        StartStage();
        fTips = std::make_unique<ToolTipManager>(fScene, kTipLayer);
    }

    // The buttons go before the manager they call, the manager before the
    // stage whose scene holds its molecules.
    void TearDown() override {
        for (MMMolecule* button : fButtons) delete button;
        fTips.reset();
        DesignStageTest::TearDown();
        fTexts.reset();
    }

    // Takes over a button made with new and hands the same pointer back. TearDown deletes it, so a
    // test must not.
    template <class T>
    T* Keep(T* button) {
        fButtons.push_back(button);
        return button;
    }

    // The pictures are 20 x 10, so a button made at (40, 30) covers x 40 to 59 and y 30 to 39. The
    // tests rely on this: (50, 35) is on that button and (200, 200) is off it. The button has no
    // command and lies on layer 5.
    ToolTippedThreeStateButton* MakeButton(const char* text, int32_t x, int32_t y) {
        return Keep(new ToolTippedThreeStateButton(fScene, text, fTips.get(), UUOwned<MMCommand>(), UUPoint(x, y),
                                                   fNormal, fHighlighted, fPressed, 5, nullptr));
    }

    // Milliseconds until the manager's due time (negative when passed).
    int32_t UntilDue() const { return ALClockDistance(ALMilliseconds(), fTips->Due()); }

    // Rests the mouse until just before the due time, then past it.
    void RestUntilShown() {
        ASSERT_EQ(fTips->State(), ToolTipManager::kWaiting);
        // The due time must have passed, not just been reached: with a distance of 0 the manager
        // still waits, and one more millisecond brings the tip up.
        TickAfter(UntilDue());
        ASSERT_EQ(fTips->State(), ToolTipManager::kWaiting) << "not at the due time itself";
        TickAfter(1);
        ASSERT_EQ(fTips->State(), ToolTipManager::kShown);
    }

    // Null while no tip is up, which the tests use as the sign that nothing is on the stage.
    MMVisual* TipText() const { return fTips->TextMolecule() ? fTips->TextMolecule()->Visual() : nullptr; }
    MMVisual* TipBox() const { return fTips->BoxMolecule() ? fTips->BoxMolecule()->Visual() : nullptr; }

    std::unique_ptr<frameworktest::EditionTexts> fTexts;
    // Held by pointer because it can be made only after the stage has started and must go before
    // the stage is torn down.
    std::unique_ptr<ToolTipManager> fTips;
    // Owned through Keep, although the pointers are plain.
    std::vector<MMMolecule*> fButtons;
    int32_t fNormal = -1;
    int32_t fHighlighted = -1;
    int32_t fPressed = -1;
    int32_t fOnNormal = -1;
};

} // namespace

TEST_F(ToolTipManagerTest, TakesItsLookFromTheEditionTextsAndTheLayoutTable) {
    EXPECT_STREQ(fTips->Face(), "DejaVu Sans");
    EXPECT_EQ(fTips->Size(), kTipSize);
    EXPECT_EQ(fTips->State(), ToolTipManager::kIdle);
    // The text a manager holds before the first SetText; an empty string would mean that somebody
    // had given it one.
    EXPECT_STREQ(fTips->Text(), "uninitialized");
    EXPECT_EQ(fTips->NotedPoint(), UUPoint(-1, -1));

    // With the loaders gone no layout table can be found, so a manager made from here on falls
    // back to its built-in size. The one made in SetUp has already read its own.
    MMDeleteAllScriptLoaders();
    ToolTipManager withoutTable(fScene, kTipLayer);
    EXPECT_EQ(withoutTable.Size(), ToolTipManager::kFallbackSize);
}

TEST_F(ToolTipManagerTest, ARestingMouseShowsTheTipAfterHalfASecondAndItGoesFourSecondsLater) {
    MakeButton("Open", 40, 30);
    Move(50, 35);
    EXPECT_EQ(fTips->State(), ToolTipManager::kWaiting);
    EXPECT_STREQ(fTips->Text(), "Open");
    EXPECT_EQ(fTips->NotedPoint(), UUPoint(50, 35));
    // The wait counts from the mouse event, and Move lets 10 ms pass after it, so that much is
    // already used up.
    EXPECT_EQ(UntilDue(), ToolTipManager::kRestMs - 10) << "noted at the event, one tick ago";
    EXPECT_EQ(TipText(), nullptr);

    RestUntilShown();
    ASSERT_NE(TipText(), nullptr);
    ASSERT_NE(TipBox(), nullptr);
    EXPECT_EQ(TipText()->Position(), UUPoint(50, 35)) << "at the mouse point";
    EXPECT_EQ(TipText()->Depth(), kTipLayer + 1);
    EXPECT_EQ(TipBox()->Depth(), kTipLayer);
    // A copy, because the same area is counted again after the tip and its molecules are gone.
    const UUBox bounds = TipText()->Bounds();
    EXPECT_EQ(TipBox()->Bounds(), bounds);
    EXPECT_GT(bounds.Width(), 10);
    // The cast is unchecked and relies on the tip's text molecule carrying a point text visual.
    EXPECT_STREQ(static_cast<MMPointTextVisual*>(TipText())->Text(), "Open");

    // Showing the tip sets a new due time, counted from the tick that brought it up and not from
    // the mouse event.
    EXPECT_EQ(UntilDue(), ToolTipManager::kShowMs);

    // Drawn: a white box with black text in it.
    auto count = [this, &bounds](uint32_t rgb) {
        // Counts the pixels of exactly this colour; the right and bottom edges are outside the
        // box.
        int n = 0;
        for (int32_t y = bounds.fTop; y < bounds.fBottom; ++y) {
            for (int32_t x = bounds.fLeft; x < bounds.fRight; ++x) n += PixelAt(x, y) == rgb;
        }
        return n;
    };
    Paint();
    EXPECT_GT(count(kWhite), 0);
    EXPECT_GT(count(0), 0);

    // Hiding follows the same rule as showing: at the due time itself the tip is still up, and it
    // goes one millisecond later.
    TickAfter(UntilDue());
    EXPECT_EQ(fTips->State(), ToolTipManager::kShown);
    TickAfter(1);
    EXPECT_EQ(fTips->State(), ToolTipManager::kIdle);
    EXPECT_EQ(TipText(), nullptr);
    EXPECT_EQ(TipBox(), nullptr);
    Paint();
    // This works because neither the stage nor the button's coloured pictures have white in this
    // area, so white found here could come only from the box.
    EXPECT_EQ(count(kWhite), 0) << "the box is gone from the stage";

    // Far longer than the rest and show times together. Once a tip has run out, time alone does
    // not start another.
    TickAfter(10000); // the mouse still rests: no second tip
    EXPECT_EQ(fTips->State(), ToolTipManager::kIdle);
}

TEST_F(ToolTipManagerTest, MovingWhileWaitingRestartsTheHalfSecond) {
    MakeButton("Open", 40, 30);
    Move(50, 35);
    TickAfter(400);
    Move(51, 35);
    EXPECT_EQ(fTips->NotedPoint(), UUPoint(51, 35));
    EXPECT_EQ(UntilDue(), ToolTipManager::kRestMs - 10);
    // With a rest of 500 ms, the move at about 410 ms sets the due time to about 910. After this
    // tick some 720 ms have passed since entering, yet about 190 ms are still to wait.
    TickAfter(300);
    EXPECT_EQ(fTips->State(), ToolTipManager::kWaiting) << "over 500 ms since entering, not since resting";
    RestUntilShown();
    // The tip comes up at the point noted last, not where the mouse entered the button.
    EXPECT_EQ(TipText()->Position(), UUPoint(51, 35));
}

TEST_F(ToolTipManagerTest, PressesControlAndLeavingHideTheTip) {
    MakeButton("Open", 40, 30);
    const struct {
        const char* name;
        int32_t flags; // at the button's point; -1: leave the button
    } cases[] = {
        {"press", MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld},
        {"double click", MMStageEvent::kDoubleClick | MMStageEvent::kButtonHeld},
        {"control held while moving", MMStageEvent::kCtrlHeld},
        {"leaving the button", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts off the button, so that the next move enters it anew. The tip hidden by
        // the case before would not return for a mouse that had stayed.
        Move(200, 200);
        Move(50, 35);
        RestUntilShown();
        if (c.flags < 0) {
            Move(200, 200);
        } else {
            // (52, 35) is still on the button, so it is the flags that hide the tip and not the
            // mouse leaving.
            Mouse(52, 35, c.flags);
        }
        EXPECT_EQ(fTips->State(), ToolTipManager::kIdle);
        EXPECT_EQ(TipText(), nullptr);
        EXPECT_EQ(TipBox(), nullptr);
        // Lets go of what the press cases hold down, so that the next case begins with the mouse
        // button up.
        Release(52, 35);
    }
}

TEST_F(ToolTipManagerTest, LeavingWhileWaitingShowsNothing) {
    MakeButton("Open", 40, 30);
    Move(50, 35);
    TickAfter(200);
    Move(200, 200);
    EXPECT_EQ(fTips->State(), ToolTipManager::kIdle);
    // Well past the due time of the wait that was cut off, so a show still pending would have come
    // up by now.
    TickAfter(2000);
    EXPECT_EQ(TipText(), nullptr);
}

TEST_F(ToolTipManagerTest, ATipStaysInsideTheSceneMovedLeftAndUpOnly) {
    // With its 20 x 10 pictures, this button fills the scene's bottom right corner exactly.
    MakeButton("A rather long tip text", designtest::kStageWidth - 20, designtest::kStageHeight - 10);
    MakeButton("A rather long tip text", 0, 100);
    // At the bottom right: shifted so that its edges meet the scene's.
    Move(designtest::kStageWidth - 5, designtest::kStageHeight - 2);
    RestUntilShown();
    UUBox bounds = TipText()->Bounds();
    // The text is wider than the 5 pixels between the mouse and the edge, so it is moved left just
    // far enough to end at the edge.
    EXPECT_EQ(bounds.fRight, designtest::kStageWidth);
    EXPECT_LE(bounds.fBottom, designtest::kStageHeight);
    EXPECT_LT(TipText()->Position().fX, designtest::kStageWidth - 5);
    EXPECT_EQ(TipBox()->Bounds(), bounds);

    // Near the left edge: where the mouse is.
    Move(200, 20);
    // Here there is room to the right and below, so the tip is not shifted, however close the left
    // edge is.
    Move(2, 105);
    RestUntilShown();
    EXPECT_EQ(TipText()->Position(), UUPoint(2, 105));
}

TEST_F(ToolTipManagerTest, TheTipNeverTakesTheMouseFromTheButtonUnderIt) {
    ToolTippedThreeStateButton* button = MakeButton("Open", 40, 30);
    Move(42, 32);
    RestUntilShown();
    const UUBox tip = TipText()->Bounds();
    // A point of both the tip and the button.
    const UUPoint inBoth(std::max(tip.fLeft, 40) + 1, std::max(tip.fTop, 30) + 1);
    // The point is one pixel inside the larger of the two left edges and of the two top edges.
    // These checks make sure that the boxes really overlap there; without them the move could miss
    // one of the two and prove nothing.
    ASSERT_TRUE(tip.Contains(inBoth));
    ASSERT_TRUE(UUBox(40, 30, 60, 40).Contains(inBoth));
    Move(inBoth.fX, inBoth.fY);
    // A plain move with a tip up does not hide it. It would go only if the tip had taken the mouse
    // and the button had been told that it was left.
    EXPECT_EQ(fTips->State(), ToolTipManager::kShown) << "the button was not left";
    EXPECT_EQ(button->Visual()->State(), ThreeStateVisual::kHighlighted);
}

TEST_F(ToolTipManagerTest, WithoutATextTheManagerStaysIdleAndLongTextsAreCut) {
    // The manager is called directly, with no button involved. A mouse event starts a wait only
    // after SetText, so neither this one nor the one after a second has any effect.
    fTips->HandleEvent(MMStageEvent::Mouse(0, plat::Point{5, 5}, 0));
    TickAfter(1000);
    fTips->HandleEvent(MMStageEvent::Mouse(0, plat::Point{5, 5}, 0));
    EXPECT_EQ(fTips->State(), ToolTipManager::kIdle);
    fTips->Hide();
    EXPECT_EQ(fTips->State(), ToolTipManager::kIdle);

    const std::string longText(300, 'a');
    fTips->SetText(longText.c_str());
    // Of the 300 letters, 255 are kept.
    EXPECT_EQ(std::strlen(fTips->Text()), 255u);
    fTips->SetText(nullptr);
    EXPECT_STREQ(fTips->Text(), "");
    // It is the call that moves the state on, not the text: a null text is kept as an empty string
    // and still counts as given.
    EXPECT_EQ(fTips->State(), ToolTipManager::kTextGiven);
}

TEST_F(ToolTipManagerTest, ANewTextWhileShownTakesTheOldTipAway) {
    MakeButton("Open", 40, 30);
    Move(50, 35);
    RestUntilShown();
    // A new text does not replace the words in the tip that is up but removes the tip. The next
    // mouse event then starts a full wait for the new text.
    fTips->SetText("Other");
    EXPECT_EQ(TipText(), nullptr);
    fTips->HandleEvent(MMStageEvent::Mouse(0, plat::Point{50, 35}, 0));
    EXPECT_EQ(fTips->State(), ToolTipManager::kWaiting);
}

TEST_F(ToolTipManagerTest, TheRedirectorConvertsChildPointsIntoTheDesignScene) {
    // Declared before the redirector, which is given a plain pointer to it, so it is destroyed
    // after the redirector. The offset turns the child's (5, 7) into (65, 47) in the design scene.
    UUOwned<MMChildEnclosure> child = MMChildEnclosure::MMChildEnclosureWithOffset(UUDelta(60, 40));
    ToolTipRedirector redirector(fTips.get(), child.Get());
    redirector.SetText("Palette");
    EXPECT_EQ(fTips->State(), ToolTipManager::kTextGiven);
    EXPECT_STREQ(fTips->Text(), "Palette");
    redirector.HandleEvent(MMStageEvent::Mouse(0, plat::Point{5, 7}, 0));
    EXPECT_EQ(fTips->State(), ToolTipManager::kWaiting);
    EXPECT_EQ(fTips->NotedPoint(), UUPoint(65, 47));
    TickAfter(ToolTipManager::kRestMs + 1);
    // The same point again does not restart the wait, as a changed point would. No button is under
    // the mouse here, so the test passes the event on by hand.
    redirector.HandleEvent(MMStageEvent::Mouse(0, plat::Point{5, 7}, 0));
    ASSERT_EQ(fTips->State(), ToolTipManager::kShown);
    EXPECT_EQ(TipText()->Position(), UUPoint(65, 47));
    redirector.Hide();
    EXPECT_EQ(fTips->State(), ToolTipManager::kIdle);
    EXPECT_EQ(TipText(), nullptr);

    ToolTipRedirector nowhere(nullptr, child.Get()); // passes nothing on
    nowhere.SetText("x");
    nowhere.HandleEvent(MMStageEvent::Mouse(0, plat::Point{5, 7}, 0));
    nowhere.Hide();
}

// --- Buttons built from description tables -----------------------------------------------------

TEST_F(ToolTipManagerTest, AThreeStateDescriptionGivesPicturesTipPlaceAndSounds) {
    auto* button = Keep(new ToolTippedThreeStateButton(fScene, fTips.get(), UUOwned<MMCommand>(), kButtonTable,
                                                       nullptr));
    EXPECT_EQ(button->Visual()->Picture().GlobalID(), fNormal);
    EXPECT_EQ(button->Visual()->HighlightedPicture().GlobalID(), fHighlighted);
    EXPECT_EQ(button->Visual()->PressedPicture().GlobalID(), fPressed);
    EXPECT_EQ(button->Visual()->Position(), UUPoint(60, 70));
    EXPECT_EQ(button->Visual()->Depth(), 7);
    EXPECT_STREQ(button->TipInterpreter()->ToolTipText(), "Open a project");
    EXPECT_EQ(button->HighlightSound(), SoundID(4));
    EXPECT_EQ(button->LeaveSound(), SoundID(5));
    EXPECT_EQ(button->PressSound(), SoundID(6));
    EXPECT_EQ(button->ReleaseSound(), SoundID(7));

    Move(65, 72);
    // The description's own sound is heard, not the layout table's kEnter.
    EXPECT_EQ(LastSound(), SoundID(4));
    RestUntilShown();
    EXPECT_STREQ(fTips->Text(), "Open a project");
    // This changes the button's own text only. The manager gets it when the mouse next enters the
    // button, hence the move away and back below.
    button->SetTipText("Changed");
    EXPECT_STREQ(static_cast<MMPointTextVisual*>(TipText())->Text(), "Open a project") << "a shown tip stays";
    Move(200, 200);
    Move(65, 72);
    EXPECT_STREQ(fTips->Text(), "Changed");
}

TEST_F(ToolTipManagerTest, BrokenDescriptionsGiveButtonsWithoutWhatIsMissing) {
    // A table that does not exist: no pictures, no text, at (0, 0) on layer
    // 0, the layout table's sounds.
    auto* missing = Keep(new ToolTippedThreeStateButton(fScene, fTips.get(), UUOwned<MMCommand>(), kMissingTable,
                                                        nullptr));
    EXPECT_FALSE(missing->Visual()->Picture().IsSet());
    EXPECT_STREQ(missing->TipInterpreter()->ToolTipText(), "");
    EXPECT_EQ(missing->Visual()->Position(), UUPoint(0, 0));
    EXPECT_EQ(missing->HighlightSound(), kEnter);

    // A short row: its normal picture only; the cut cell is not read.
    auto* cut = Keep(new ToolTippedThreeStateButton(fScene, fTips.get(), UUOwned<MMCommand>(), kShortTable, nullptr));
    EXPECT_EQ(cut->Visual()->Picture().GlobalID(), fNormal);
    EXPECT_FALSE(cut->Visual()->HighlightedPicture().IsSet());
    // The sound cells start at column 22, beyond this row's 6 bytes, so the layout table's sounds
    // stay.
    EXPECT_EQ(cut->ReleaseSound(), kRelease);

    // Toggle rows out of range, and row 0 of zeros (picture 0 of collection
    // 0 and text 0 exist nowhere).
    for (int32_t row : {-1, 0, 2, 1000000}) {
        // The table has rows 0 and 1, so -1, 2 and 1000000 lie outside it, just past the end and
        // far past it. Row 0 exists but holds only zeros.
        SCOPED_TRACE(row);
        auto* toggle = Keep(new ToolTippedSixStateToggleButton(fScene, fTips.get(), kToggleTable,
                                                               UUOwned<MMCommand>(), UUOwned<MMCommand>(), row,
                                                               nullptr));
        EXPECT_FALSE(toggle->Visual()->Picture().IsSet());
        EXPECT_STREQ(toggle->TipText(false), "");
        EXPECT_STREQ(toggle->TipText(true), "");
    }
    // The stage goes on: hovering and clicking the broken buttons is safe.
    Move(1, 1);
    Click(1, 1);
    // Longer than the rest time, so a tip that the hovering started has its chance to come up as
    // well.
    TickAfter(1000);
}

TEST_F(ToolTipManagerTest, AToggleButtonTipsTheStateItShows) {
    Counter off;
    Counter on;
    // The first command belongs to the off state and the second to the on state; the 1 picks the
    // filled row of the table.
    auto* toggle = Keep(new ToolTippedSixStateToggleButton(
        fScene, fTips.get(), kToggleTable, MakeClassCommand("off", fStage, &off, &Counter::Hit),
        MakeClassCommand("on", fStage, &on, &Counter::Hit), 1, nullptr));
    EXPECT_EQ(toggle->Visual()->Position(), UUPoint(100, 50));
    EXPECT_EQ(toggle->Visual()->Depth(), 9);
    EXPECT_STREQ(toggle->TipText(false), "Bold off");
    EXPECT_STREQ(toggle->TipText(true), "Bold on");
    EXPECT_STREQ(toggle->TipInterpreter()->ToolTipText(), "Bold off");
    EXPECT_EQ(toggle->HighlightSound(), SoundID(4)) << "the off state's sounds";

    Move(105, 55);
    RestUntilShown();
    EXPECT_STREQ(fTips->Text(), "Bold off");
    Click(105, 55);
    // Gives the click's command a pass to run in before its effects are checked.
    TickAfter(10);
    EXPECT_TRUE(toggle->IsOn());
    // A click runs the command of the state being left, here off, and then the button shows the
    // other state.
    EXPECT_EQ(off.fHits, 1);
    EXPECT_EQ(toggle->Visual()->NormalPicture().GlobalID(), fOnNormal);
    // The on state's sounds begin at column 54 of the row, with SoundID(8).
    EXPECT_EQ(toggle->HighlightSound(), SoundID(8));

    // The mouse has to leave and come back, since the manager takes the button's text on entering.
    Move(200, 200);
    Move(105, 55);
    RestUntilShown();
    EXPECT_STREQ(fTips->Text(), "Bold on");
}

TEST_F(ToolTipManagerTest, ATabButtonTakesItsPicturesFromTheTabTableAndKeepsTheDefaultSounds) {
    // The text, the place and the layer 4 come from the arguments; the table supplies nothing but
    // pictures. The one text serves both states.
    auto* tab = Keep(new ToolTippedSixStateToggleButton(fScene, fTips.get(), "Borders", kTabTable, UUPoint(10, 200),
                                                        UUOwned<MMCommand>(), UUOwned<MMCommand>(), 4,
                                                        SixStateToggleButton::kSelectMode, 0, nullptr));
    EXPECT_EQ(tab->Visual()->Position(), UUPoint(10, 200));
    EXPECT_EQ(tab->Visual()->Depth(), 4);
    EXPECT_EQ(tab->Visual()->Picture().GlobalID(), fNormal);
    EXPECT_STREQ(tab->TipText(false), "Borders");
    EXPECT_STREQ(tab->TipText(true), "Borders");
    // Tab rows have no sound cells, so the layout table's defaults remain.
    EXPECT_EQ(tab->HighlightSound(), kEnter);
    Move(15, 205);
    Click(15, 205);
    TickAfter(10);
    // In select mode a click shows the on state's picture, while IsOn still answers false.
    EXPECT_FALSE(tab->IsOn()) << "select mode";
    EXPECT_EQ(tab->Visual()->NormalPicture().GlobalID(), fOnNormal);
    // The on state's highlighted picture is the cell at column 16, which SetUp left at zero.
    EXPECT_FALSE(tab->Visual()->HighlightedPicture().IsSet()) << "zeros name no picture";
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
