// Three-state and six-state picture buttons on the themed stage driven by
// hand: the pictures they show as the mouse enters, presses, drags and
// leaves, the sounds they ask the design scene for, and the commands they
// post.

#include "design/ThreeStateButton.h"

#include "design/tests/DesignStageFixture.h"
#include "foundation/MMCommand.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace designtest::colors;
using designtest::LayoutTable;
using designtest::SoundID;

// The table's default sounds of every picture button.
const MMSoundID kEnter = SoundID(0);
// The layout table takes its sounds in the order enter, press, leave, release. SetSounds takes
// enter, leave, press, release, so the two argument lists must not be copied from one to the
// other.
const MMSoundID kPress = SoundID(1);
const MMSoundID kLeave = SoundID(2);
const MMSoundID kRelease = SoundID(3);

// The button's place; its pictures are 20 x 10.
constexpr int32_t kX = 40;
constexpr int32_t kY = 30;
// The middle of the button, (50, 35), for a box from (40, 30) to (60, 40). Any change to the
// picture size has to keep this point inside.
constexpr int32_t kInX = kX + 10;
constexpr int32_t kInY = kY + 5;
constexpr int32_t kOutX = 200;
constexpr int32_t kOutY = 200;


using designtest::Counter;

// Gives each of the six pictures its own colour, so that a picture id and a painted pixel both
// tell which state is shown. Single buttons count in fClicks, toggles in one counter per state.
class ThreeStateButtonTest : public designtest::DesignStageTest {
protected:
    void SetUp() override {
        DesignStageTest::SetUp();
        fNormal = StorePicture(20, 10, kRed);
        fHighlighted = StorePicture(20, 10, kGreen);
        fPressed = StorePicture(20, 10, kBlue);
        fOnNormal = StorePicture(20, 10, kYellow);
        fOnHighlighted = StorePicture(20, 10, kCyan);
        fOnPressed = StorePicture(20, 10, kMagenta);
        // Entry 16 is the design layout table, from which a new button takes its default sounds.
        // It must be open before a button is made.
        OpenTables({{16, LayoutTable(12, kEnter, kPress, kLeave, kRelease)}});
        StartStage();
    }

    // The command keeps a bare pointer to the counter, so the counter has to outlive it; the tests
    // pass members of the fixture.
    UUOwned<MMCommand> CountCommand(Counter* counter) {
        return MakeClassCommand("count", fStage, counter, &Counter::Hit);
    }

    ThreeStateButton* MakeButton() {
        return new ThreeStateButton(fScene, CountCommand(&fClicks), UUPoint(kX, kY), fNormal, fHighlighted, fPressed,
                                    5, nullptr);
    }

    // Starts from a visual without pictures and an interpreter without a command, then fills both
    // state blocks through the button's own setters. No sounds are set, so a fresh toggle plays
    // the table's defaults.
    SixStateToggleButton* MakeToggle(SixStateToggleButton::Mode mode) {
        auto* visual = new ThreeStateVisual(-1, -1, -1, UUPoint(kX, kY), 5);
        auto* interpreter = new ThreeStateInterpreter(fStage, UUOwned<MMCommand>(), nullptr);
        // The visual and the interpreter are handed over as owned pointers; the button alone
        // answers for them from here on.
        auto* button = new SixStateToggleButton(fScene, UUOwned<ThreeStateVisual>(visual),
                                                UUOwned<MMStandardMouseInterpreter>(interpreter), mode);
        button->SetPictures(false, fNormal, fHighlighted, fPressed);
        button->SetPictures(true, fOnNormal, fOnHighlighted, fOnPressed);
        // The command set for false is the one posted by a click while the button is off, that is,
        // by the click that turns it on.
        button->SetCommand(false, CountCommand(&fOffClicks));
        button->SetCommand(true, CountCommand(&fOnClicks));
        return button;
    }

    // Reads the id of the picture set on the visual, so the state can be checked without painting.
    static int32_t Shown(const ThreeStateButton* button) { return button->Visual()->Picture().GlobalID(); }

    int32_t fNormal = -1;
    int32_t fHighlighted = -1;
    int32_t fPressed = -1;
    int32_t fOnNormal = -1;
    int32_t fOnHighlighted = -1;
    int32_t fOnPressed = -1;
    Counter fClicks;
    Counter fOffClicks;
    Counter fOnClicks;
};

} // namespace

TEST_F(ThreeStateButtonTest, FollowsTheMouseWithItsPicturesAndSoundsAndPostsOnReleaseOverIt) {
    ThreeStateButton* button = MakeButton();
    EXPECT_EQ(button->HighlightSound(), kEnter) << "defaults of the design layout table";
    EXPECT_EQ(button->PressSound(), kPress);
    EXPECT_EQ(button->LeaveSound(), kLeave);
    EXPECT_EQ(button->ReleaseSound(), kRelease);
    EXPECT_EQ(Shown(button), fNormal);
    // The id alone does not prove that anything reached the screen, so the pixel is checked after
    // a paint.
    Paint();
    EXPECT_EQ(PixelAt(kInX, kInY), kRed);

    Move(kInX, kInY);
    EXPECT_EQ(button->Visual()->State(), ThreeStateVisual::kHighlighted);
    EXPECT_EQ(Shown(button), fHighlighted);
    EXPECT_EQ(LastSound(), kEnter);
    Paint();
    EXPECT_EQ(PixelAt(kInX, kInY), kGreen);

    Press(kInX, kInY);
    EXPECT_EQ(Shown(button), fPressed);
    EXPECT_EQ(LastSound(), kPress);
    EXPECT_EQ(fClicks.fHits, 0) << "nothing before the release";
    Paint();
    EXPECT_EQ(PixelAt(kInX, kInY), kBlue);

    Release(kInX, kInY);
    EXPECT_EQ(LastSound(), kRelease);
    EXPECT_EQ(fClicks.fHits, 1);
    // The mouse is still over the button after the release, so it goes back to highlighted and not
    // to normal.
    EXPECT_EQ(Shown(button), fHighlighted);

    Move(kOutX, kOutY);
    EXPECT_EQ(Shown(button), fNormal);
    EXPECT_EQ(LastSound(), kLeave);
    EXPECT_EQ(fClicks.fHits, 1);
}

TEST_F(ThreeStateButtonTest, APressDraggedOffAndReleasedThereIsNoClick) {
    ThreeStateButton* button = MakeButton();
    Move(kInX, kInY);
    Press(kInX, kInY);
    Drag(kOutX, kOutY);
    EXPECT_EQ(Shown(button), fNormal) << "dragged off: normal";
    // Resets the last sound to kMarkerSound, which makes silence testable: if the marker is still
    // there, nothing was played.
    ForgetSound();

    // The release alone (one tick): highlighted, no release sound, no
    // command.
    fStage->PostInput(MMStageEvent::Mouse(0, plat::Point{kOutX, kOutY}, MMStageEvent::kButtonReleased));
    // A single tick after the bare event, to catch the state in between: the button is highlighted
    // for this one tick although the mouse is outside.
    TickAfter(10);
    EXPECT_EQ(Shown(button), fHighlighted);
    EXPECT_EQ(LastSound(), kMarkerSound);
    // The next tick sees where the mouse really is, and the button returns to normal with its
    // leave sound.
    TickAfter(10);
    EXPECT_EQ(fClicks.fHits, 0);
    // The mouse is no longer kept: the next look finds it outside.
    EXPECT_EQ(Shown(button), fNormal);
    EXPECT_EQ(LastSound(), kLeave);
}

TEST_F(ThreeStateButtonTest, APressDraggedOffAndBackClicksOnce) {
    ThreeStateButton* button = MakeButton();
    Move(kInX, kInY);
    Press(kInX, kInY);
    Drag(kOutX, kOutY);
    EXPECT_EQ(Shown(button), fNormal);
    // Comes back one pixel beside the point of the press: a click needs the press and the release
    // over the same button, not at the same point.
    Drag(kInX + 1, kInY);
    EXPECT_EQ(Shown(button), fPressed);
    Release(kInX + 1, kInY);
    EXPECT_EQ(fClicks.fHits, 1);
    EXPECT_EQ(LastSound(), kRelease);
    EXPECT_EQ(Shown(button), fHighlighted);
}

TEST_F(ThreeStateButtonTest, APressedPictureSetWhileNormalShowsOnlyAtTheNextPress) {
    ThreeStateButton* button = MakeButton();
    const int32_t other = StorePicture(20, 10, kMagenta);
    button->Visual()->SetPressedPicture(other);
    EXPECT_EQ(Shown(button), fNormal);
    // The yellow picture is merely a spare here; this button has no on state.
    button->Visual()->SetNormalPicture(fOnNormal);
    EXPECT_EQ(Shown(button), fOnNormal) << "the state's own picture shows at once";
    Move(kInX, kInY);
    Press(kInX, kInY);
    EXPECT_EQ(Shown(button), other);
    Paint();
    EXPECT_EQ(PixelAt(kInX, kInY), kMagenta);
}

TEST_F(ThreeStateButtonTest, NoSoundIdsPlayNothing) {
    ThreeStateButton* button = MakeButton();
    // Both values mean no sound: the plain -1 and the marker constant.
    for (MMSoundID none : {MMSoundID{-1}, kNoSoundMarker}) {
        SCOPED_TRACE(none);
        button->SetHighlightSound(none);
        button->SetPressSound(none);
        button->SetReleaseSound(none);
        button->SetLeaveSound(none);
        // Set again in each pass, after the setters and before the mouse moves, so that the check
        // covers the whole enter, click and leave.
        ForgetSound();
        Move(kInX, kInY);
        Click(kInX, kInY);
        Move(kOutX, kOutY);
        EXPECT_EQ(LastSound(), kMarkerSound);
    }
    // One click per pass: a silent button still posts its command.
    EXPECT_EQ(fClicks.fHits, 2);
}

TEST_F(ThreeStateButtonTest, MissingPicturesAndAMissingLayoutTableDoNoHarm) {
    // The loaders go before the button is made, since the constructor looks up the default sounds.
    // With no table they come out as -1.
    MMDeleteAllScriptLoaders(); // no design layout table any more
    const int32_t unknown = MakeResourceID(99, 0);
    // Three kinds of bad picture id: an unknown resource number, -1, and a known number with an
    // index that was never stored.
    auto* button = new ThreeStateButton(fScene, CountCommand(&fClicks), UUPoint(kX, kY), unknown, -1,
                                        MakeResourceID(designtest::kPictureNumber, 200), 5, nullptr);
    EXPECT_EQ(button->HighlightSound(), -1);
    EXPECT_EQ(button->ReleaseSound(), -1);
    EXPECT_FALSE(button->Visual()->Picture().IsSet());
    Move(kInX, kInY);
    Click(kInX, kInY);
    Paint();
    EXPECT_EQ(fClicks.fHits, 0) << "a button without picture is not hit";
    delete button;
}

TEST_F(ThreeStateButtonTest, ABeingDeletedOrHiddenUnderTheMouseGivesItBack) {
    ThreeStateButton* button = MakeButton();
    Move(kInX, kInY);
    Press(kInX, kInY);
    // Hidden between press and release: the button lets go of the mouse, so the release below is
    // not a click.
    button->SetVisibility(MMVisual::kHidden);
    EXPECT_FALSE(button->Visual()->IsShown());
    Release(kInX, kInY);
    EXPECT_EQ(fClicks.fHits, 0);
    button->SetVisibility(MMVisual::kShown);
    Move(kInX, kInY + 1);
    Press(kInX, kInY + 1);
    delete button; // while it holds the mouse
    // These events arrive after the button is gone. The stage must have dropped it as holder of
    // the mouse, or they would reach a deleted object.
    Release(kInX, kInY + 1);
    Move(kOutX, kOutY);
    EXPECT_EQ(fClicks.fHits, 0);
}

// --- SixStateToggleButton ------------------------------------------------------------------

TEST_F(ThreeStateButtonTest, AToggleClickPostsTheStateCommandAndFlipsPicturesAndSounds) {
    SixStateToggleButton* button = MakeToggle(SixStateToggleButton::kToggleMode);
    // In the order enter, leave, press, release: leaving plays 5 and pressing 6.
    button->SetSounds(false, SoundID(4), SoundID(5), SoundID(6), SoundID(7));
    button->SetSounds(true, SoundID(8), SoundID(9), SoundID(10), SoundID(11));
    EXPECT_FALSE(button->IsOn());
    EXPECT_EQ(Shown(button), fNormal);
    EXPECT_EQ(button->HighlightSound(), SoundID(4));

    Move(kInX, kInY);
    EXPECT_EQ(LastSound(), SoundID(4));
    Press(kInX, kInY);
    EXPECT_EQ(LastSound(), SoundID(6));
    Release(kInX, kInY);
    EXPECT_EQ(LastSound(), SoundID(7)) << "the off state's release sound, before the flip";
    TickAfter(10);
    EXPECT_TRUE(button->IsOn());
    // The command posted is that of the state before the flip, so the first click counts as an off
    // click.
    EXPECT_EQ(fOffClicks.fHits, 1);
    EXPECT_EQ(fOnClicks.fHits, 0);
    EXPECT_EQ(Shown(button), fOnHighlighted) << "highlighted, now from the on block";
    // All four sounds are now those of the on block, without any further call from outside.
    EXPECT_EQ(button->HighlightSound(), SoundID(8));
    EXPECT_EQ(button->LeaveSound(), SoundID(9));
    EXPECT_EQ(button->PressSound(), SoundID(10));
    EXPECT_EQ(button->ReleaseSound(), SoundID(11));

    Click(kInX, kInY);
    TickAfter(10);
    EXPECT_FALSE(button->IsOn());
    EXPECT_EQ(fOnClicks.fHits, 1);
    EXPECT_EQ(Shown(button), fHighlighted);
    Move(kOutX, kOutY);
    EXPECT_EQ(Shown(button), fNormal);
    // Back in the off state, the leave sound is again 5 and not the on block's 9.
    EXPECT_EQ(LastSound(), SoundID(5));
}

// In this mode the pictures and the stored state part ways: after a click the on pictures show,
// while IsOn and the choice of command still follow the stored state.
TEST_F(ThreeStateButtonTest, SelectModeShowsTheOnPicturesAndPostsTheSameCommandAgain) {
    SixStateToggleButton* button = MakeToggle(SixStateToggleButton::kSelectMode);
    Move(kInX, kInY);
    Click(kInX, kInY);
    TickAfter(10);
    EXPECT_EQ(Shown(button), fOnHighlighted);
    EXPECT_FALSE(button->IsOn()) << "the stored state stays";
    Click(kInX, kInY);
    TickAfter(10);
    // Both clicks post the off command, because the stored state never changed.
    EXPECT_EQ(fOffClicks.fHits, 2);
    EXPECT_EQ(fOnClicks.fHits, 0);
    button->SetState(true); // still shows the on block
    Move(kOutX, kOutY);
    EXPECT_EQ(Shown(button), fOnNormal);
}

TEST_F(ThreeStateButtonTest, TheOtherStatesSoundsAndPicturesWaitForItsTurn) {
    SixStateToggleButton* button = MakeToggle(SixStateToggleButton::kToggleMode);
    button->SetSounds(true, SoundID(8), SoundID(9), SoundID(10), SoundID(11));
    button->SetPictures(true, fOnNormal, fOnHighlighted, fOnPressed);
    // Setting sounds for the on block while the button is off only stores them. The off block was
    // given none, so the table's default still applies.
    EXPECT_EQ(button->HighlightSound(), kEnter) << "the off block's sounds were never shown: the defaults";
    EXPECT_EQ(Shown(button), fNormal);
    Move(kInX, kInY);
    EXPECT_EQ(LastSound(), kEnter);

    button->SetState(true);
    // The switch keeps the mouse state: still under the mouse, the button goes from the off
    // block's highlighted picture to the on block's.
    EXPECT_EQ(Shown(button), fOnHighlighted);
    EXPECT_EQ(button->HighlightSound(), SoundID(8));
    button->SetState(true); // equal: nothing changes
    EXPECT_TRUE(button->IsOn());
}

TEST_F(ThreeStateButtonTest, AnEmptyStateCommandStillFlips) {
    SixStateToggleButton* button = MakeToggle(SixStateToggleButton::kToggleMode);
    // Replaces the counting command from MakeToggle with an empty one, so the flip is shown not to
    // depend on a command being posted.
    button->SetCommand(false, UUOwned<MMCommand>());
    Move(kInX, kInY);
    Click(kInX, kInY);
    TickAfter(10);
    EXPECT_TRUE(button->IsOn());
    EXPECT_EQ(fOffClicks.fHits, 0);
    EXPECT_EQ(Shown(button), fOnHighlighted);
}
