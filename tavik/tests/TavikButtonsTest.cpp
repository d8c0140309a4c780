/*
 * Exercises buttons with cycling captions, two kinds of hot spot and an integer pop-up, checking
 * what they show, sound and report. Where mouse input matters, a part joins the fixture's
 * fEnclosure and Send feeds it samples one by one; other checks call the part or its visual
 * directly. Each sample acts on the state the earlier ones left, and Runs and fSounds keep adding
 * up within a test, so the order of the Send calls is part of what is expected. PopUpOf supplies
 * the layout from which the pop-up tests derive their coordinates.
 */
#include "tavik/scenes/BaseButton.h"
#include "tavik/scenes/HotSpotVisuals.h"
#include "tavik/scenes/ItemMolecules.h"
#include "tavik/tests/ItemFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace itemfixture;
using tavik::CaptionList;

// A caption: a picture visual without a picture, enough to be shown,
// hidden and moved.
CaptionList Captions(int n, int16_t layer = 3) {
    // Captions stand 10 apart, caption i at (10 * i, 0), so a moved caption can be told from its
    // neighbours by its position.
    CaptionList captions;
    for (int i = 0; i < n; ++i) captions.emplace_back(new tavik::MMPictureVisual(-1, {int16_t(10 * i), 0}, layer));
    return captions;
}

// Adds nothing to BaseButton, so the caption handling is tested without a picture or mouse input.
class PlainButton : public tavik::BaseButton {
public:
    explicit PlainButton(CaptionList captions) : BaseButton(kShiftHotSpot, 3, 4, std::move(captions)) {}
    ~PlainButton() = default;
};

using TavikButtonsTest = ItemTest;

TEST_F(TavikButtonsTest, CaptionsJoinTheEnclosureAndCycleWithOnlyTheCurrentOneShown) {
    PlainButton button(Captions(3));
    EXPECT_EQ(button.Kind(), tavik::BaseButton::kShiftHotSpot);
    // Construction only stores the captions; they belong to no enclosure until AddCaptions.
    EXPECT_EQ(button.Caption(0)->Enclosure(), nullptr);
    button.AddCaptions(&fEnclosure);
    EXPECT_EQ(fEnclosure.VisualCount(), 3);
    // Index 0 is current from the start, so joining the enclosure leaves the other captions
    // hidden.
    EXPECT_FALSE(button.Caption(0)->IsHidden());
    EXPECT_TRUE(button.Caption(1)->IsHidden());
    EXPECT_EQ(button.Caption(-1), nullptr);
    EXPECT_EQ(button.Caption(3), nullptr);

    struct Case {
        int32_t index;
        int16_t current;
    };
    // The index wraps over the three captions in both directions: 7 - 6 gives 1, and -4 + 6 gives
    // 2. A bare % would give -1 for -4, so negative values need their own handling.
    for (const Case& c : {Case{-1, 2}, Case{7, 1}, Case{-4, 2}, Case{3, 0}, Case{2, 2}}) {
        EXPECT_EQ(button.SetCurrent(c.index), c.current) << c.index;
        for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(button.Caption(i)->IsHidden(), i != c.current) << c.index;
    }
    // The last case left caption 2 current, so the first step wraps to 0. Next returns the new
    // index.
    EXPECT_EQ(button.Next(), 0);
    EXPECT_EQ(button.Next(), 1);

    // The part is the current caption.
    button.HidePart(true);
    EXPECT_TRUE(button.IsPartHidden());
    button.HidePart(false);
    EXPECT_FALSE(button.IsPartHidden());

    // The move is relative: caption 1 goes from (10, 0) to (15, -2). Raising layers is relative
    // too, from the default 3 to 5.
    button.MoveCaptions(5, -2);
    EXPECT_EQ(button.Caption(1)->Position(), (MMShortPoint{15, -2}));
    button.RaiseCaptionLayers(2);
    EXPECT_EQ(button.Caption(2)->Layer(), 5);

    // Hidden captions are taken out as well, otherwise the count would not fall to 0.
    button.RemoveCaptions(&fEnclosure);
    EXPECT_EQ(fEnclosure.VisualCount(), 0);

    // Without captions the index stays.
    PlainButton bare({});
    // There is no count to wrap by here, so 5 must neither be stored nor used as a divisor.
    EXPECT_EQ(bare.SetCurrent(5), 0);
    EXPECT_FALSE(bare.IsPartHidden());
}

TEST_F(TavikButtonsTest, PushButtonClicksShowsItsPressedPictureAndHidesWithItsCaption) {
    // One visual for the button and one for each of the two captions make the three in the
    // enclosure.
    tavik::StubButton button({100, 100}, Pic(0), Pic(1), 7, 8, Command("click"), 4, Captions(2));
    button.AddToEnclosure(&fEnclosure);
    EXPECT_EQ(fEnclosure.VisualCount(), 3);
    EXPECT_EQ(button.Kind(), tavik::BaseButton::kPushButton);
    EXPECT_EQ(button.Event(), 7);
    EXPECT_EQ(button.Value(), 8);

    EXPECT_TRUE(Send({105, 105}, kPressFlags));
    // Visual(0) is the normal picture and Visual(1) the pressed one.
    EXPECT_EQ(button.CurrentVisual(), button.Visual(1));
    Send({106, 105}, kReleaseFlags);
    EXPECT_EQ(Runs("click"), 1);
    // A release outside does not click.
    Send({105, 105}, kPressFlags);
    // The release must land on the button too. Runs counts from the start of the test, so an
    // unchanged 1 means no second click.
    Send({300, 300}, kReleaseFlags);
    EXPECT_EQ(Runs("click"), 1);

    // Making caption 1 current first shows that HidePart acts on the current caption together with
    // the button.
    EXPECT_EQ(button.Next(), 1);
    button.HidePart(true);
    EXPECT_TRUE(button.IsPartHidden());
    EXPECT_TRUE(button.Caption(1)->IsHidden());
    // A hidden button takes no hits, so the point that was pressed above now finds nothing.
    EXPECT_EQ(fEnclosure.FindHit({105, 105}), nullptr);
    button.HidePart(false);
    EXPECT_FALSE(button.Caption(1)->IsHidden());
    button.RemoveFromEnclosure(&fEnclosure);
    EXPECT_EQ(fEnclosure.VisualCount(), 0);

    // Without a highlighted picture the normal one serves both states.
    tavik::StubButton single({0, 0}, Pic(0), -1, 1, 1, Command("other"), 4);
    // Visual(1) has the 20 x 10 bounds of the normal picture instead of being null.
    EXPECT_EQ(static_cast<tavik::MMPictureVisual*>(single.Visual(1))->Bounds(), (MMShortBox{0, 0, 20, 10}));
}

TEST_F(TavikButtonsTest, ShiftHotSpotShiftsOnEnteringAndActivatesOnAReleaseAfterAPressOverIt) {
    // The four sounds are, in order, for entering, leaving, pressing and releasing, as the
    // sequences below show.
    tavik::ShiftHotSpotMolecule spot(Pic(0), {50, 50}, 2, 9, 1, {2, 3}, {11, 12, 13, 14}, 800, Command("spot"),
                                     Captions(1));
    spot.AddToEnclosure(&fEnclosure);
    tavik::ShiftHotSpotVisual* visual = spot.Visual();
    EXPECT_EQ(spot.Kind(), tavik::BaseButton::kShiftHotSpot);

    Send({55, 55}, 0); // enters: shifted; the first sample only shows the state
    EXPECT_EQ(fSounds, (std::vector<int32_t>{11}));
    EXPECT_TRUE(visual->IsHighlighted());
    EXPECT_EQ(visual->Position(), (MMShortPoint{52, 53}));
    // The hit area stays where the picture was.
    EXPECT_TRUE(visual->ContainsPoint({50, 50}));
    // The picture is 20 x 10 and now covers (52, 53)-(72, 63). The point (70, 62) lies in that box
    // but outside the original (50, 50)-(70, 60), so it tells the two apart.
    EXPECT_FALSE(visual->ContainsPoint({70, 62}));

    // Pressing drops the highlight; the release over the spot brings it back and runs the command.
    Send({55, 55}, kPressFlags);
    EXPECT_FALSE(visual->IsHighlighted());
    EXPECT_TRUE(spot.Interpreter()->IsPressed());
    Send({55, 55}, kReleaseFlags);
    EXPECT_TRUE(visual->IsHighlighted());
    EXPECT_EQ(Runs("spot"), 1);
    EXPECT_EQ(fSounds, (std::vector<int32_t>{11, 13, 14}));

    // Pressed, dragged out and back in before the release: no activation.
    Send({55, 55}, kPressFlags);
    Send({200, 200}, kHeldFlags); // leaves
    EXPECT_FALSE(visual->IsHighlighted());
    Send({55, 55}, kHeldFlags); // enters with the button held: not shifted
    EXPECT_FALSE(visual->IsHighlighted());
    // Leaving has ended the press, so this release neither runs the command nor plays 14. The
    // second round adds only 13, 12 and 11.
    Send({55, 55}, kReleaseFlags);
    EXPECT_EQ(Runs("spot"), 1);
    EXPECT_EQ(fSounds, (std::vector<int32_t>{11, 13, 14, 13, 12, 11}));

    spot.HidePart(true);
    EXPECT_TRUE(spot.IsPartHidden());
    EXPECT_TRUE(spot.Caption(0)->IsHidden());
}

TEST_F(TavikButtonsTest, TwoPictureHotSpotActivatesOnThePressAndSoundsOnTheRelease) {
    tavik::TwoPictureHotSpotMolecule spot(Pic(0), Pic(1), {0, 0}, 2, 9, 2, {21, 22, 23, 24}, 800, Command("two"));
    spot.AddToEnclosure(&fEnclosure);
    Send({5, 5}, 0); // enters: the highlighted picture, ready after this sample
    EXPECT_EQ(spot.Visual()->HitBox(), (MMShortBox{0, 0, 20, 10}));
    Send({5, 5}, kPressFlags);
    // Unlike the shifting spot, the command has already run here, and the release below must not
    // run it again.
    EXPECT_EQ(Runs("two"), 1);
    Send({5, 5}, kReleaseFlags);
    EXPECT_EQ(Runs("two"), 1);
    // Moving away adds the leaving sound 22, the last of the four.
    Send({100, 100}, 0);
    EXPECT_EQ(fSounds, (std::vector<int32_t>{21, 23, 24, 22}));
}

// --- Integer pop-up -------------------------------------------------------------------------

tavik::PopUpFields PopUpOf(int32_t tag, int32_t minimum, int32_t maximum, int32_t step) {
    tavik::PopUpFields fields;
    fields.event = tag;
    fields.minimum = minimum;
    fields.maximum = maximum;
    fields.step = step;
    fields.layer = 10;
    fields.face = "Sans";
    fields.fontSize = 10;
    fields.spacing = 2;
    // A cell is 40 wide and 16 high. The list rows have the same height, so row i starts 16 * i
    // below the top of the list.
    fields.cellBox = {100, 50, 140, 66};
    fields.margin = 1;
    fields.frameColor = 9;
    // The drawing test reads back 2 as the background of an unlit cell and 4 as that of the lit
    // one.
    fields.colors = {1, 2, 3, 4};
    fields.sounds = {31, 32, 33, 34};
    return fields;
}

TEST_F(TavikButtonsTest, PopUpCellsRunFromTheMinimumToTheMaximumInSteps) {
    struct Case {
        int32_t tag, minimum, maximum, step;
        int16_t count;
        std::vector<int32_t> values; // the cells' values
        int32_t start;
    };
    // The ends are the minimum and maximum themselves and the cells between are multiples of the
    // step: 5 to 97 by 10 gives 5, 10, 20 and so on to 90, 97. Tag 'x' starts at half the span,
    // (97 - 5) / 2 = 46, which need not be a cell's value; tag '0' starts at 100. A zero step or
    // an empty span gives no cells.
    const Case cases[] = {
        {'x', 0, 100, 10, 11, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, 50},
        {'0', 50, 200, 25, 7, {50, 75, 100, 125, 150, 175, 200}, 100},
        {'x', 5, 97, 10, 11, {5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 97}, 46},
        {'x', 0, 100, 0, 0, {}, 50},
        {'x', 40, 40, 5, 0, {}, 0},
    };
    for (const Case& c : cases) {
        tavik::IntegerPopUpMolecule popUp(nullptr, PopUpOf(c.tag, c.minimum, c.maximum, c.step));
        const tavik::IntegerPopUpVisual* visual = popUp.Visual();
        EXPECT_EQ(visual->CellCount(), c.count) << c.minimum << ".." << c.maximum;
        std::vector<int32_t> values;
        for (int32_t i = 0; i < visual->CellCount(); ++i) values.push_back(visual->CellValue(i));
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(visual->CurrentValue(), c.start);
        // An index outside the cells answers the current value, so callers cannot tell it from a
        // real cell by the result.
        EXPECT_EQ(visual->CellValue(-1), c.start);
        EXPECT_EQ(visual->CellValue(c.count), c.start);
        EXPECT_EQ(visual->ClosedSurface() == nullptr, c.count == 0);
        EXPECT_EQ(popUp.Event(), c.tag);
        EXPECT_EQ(popUp.Value(), -1);
    }
}

TEST_F(TavikButtonsTest, PopUpOpensOnAPressTracksTheHighlightAndReportsTheChosenCell) {
    std::vector<std::pair<int32_t, int32_t>> reports;
    tavik::IntegerPopUpMolecule popUp(
        [&](int32_t event, int32_t value) {
            reports.emplace_back(event, value);
            return true;
        },
        PopUpOf('x', 0, 100, 10), Captions(1));
    popUp.AddToEnclosure(&fEnclosure);
    tavik::IntegerPopUpVisual* visual = popUp.Visual();
    // Cell box (100, 50)-(140, 66), margin 1: the list starts at 67, 16 high.
    EXPECT_EQ(visual->ListBox(), (MMShortBox{100, 67, 140, 67 + 11 * 16}));
    // Closed, the visual covers the cell box grown by the margin of 1 on each side.
    EXPECT_EQ(visual->Bounds(), (MMShortBox{99, 49, 141, 67}));
    const int16_t layer = visual->Layer();

    Send({110, 55}, 0); // enters
    EXPECT_TRUE(Send({110, 55}, kPressFlags));
    EXPECT_TRUE(visual->IsOpen());
    // The open list lies one layer higher, and closing must give that layer back.
    EXPECT_EQ(visual->Layer(), layer + 1);
    EXPECT_EQ(visual->DrawingOffset(), (MMShortPoint{0, 0}));
    // The press fell on the closed cell, above the first list row, so no cell is lit yet.
    EXPECT_EQ(visual->HighlightedCell(), -1);

    // Cell 2 lit: its background pixels take the highlighted background,
    // other colours stay.
    Send({110, 67 + 2 * 16 + 3}, kHeldFlags);
    EXPECT_EQ(visual->HighlightedCell(), 2);
    tavik::MMArtist* open = visual->OpenSurface();
    const tavik::MMPixelMap pixels = open->LockPixels();
    // Margin, closed cell, margin and two rows: 1 + 16 + 1 + 32 = 50. The surface starts at y 49,
    // so this is y 99, the same as 67 + 2 * 16.
    const int y = 1 + 16 + 1 + 2 * 16; // the surface's row of cell 2's top
    EXPECT_EQ(*pixels.PixelAddress(2, y), 4);
    EXPECT_EQ(*pixels.PixelAddress(2, y - 16), 2); // cell 1 not lit
    EXPECT_EQ(*pixels.PixelAddress(0, y), 9);       // the frame keeps its colour
    open->UnlockPixels();

    // y 147 is the first row of cell 5, so a cell's top edge belongs to it and not to cell 4.
    Send({110, 67 + 5 * 16}, kHeldFlags);
    EXPECT_EQ(visual->HighlightedCell(), 5);
    EXPECT_FALSE(Send({110, 67 + 5 * 16}, kReleaseFlags));
    EXPECT_FALSE(visual->IsOpen());
    EXPECT_EQ(visual->Layer(), layer);
    EXPECT_EQ(visual->CurrentValue(), 50);
    // The value was 50 before the choice too, so only this report proves that cell 5 was taken.
    EXPECT_EQ(reports, (std::vector<std::pair<int32_t, int32_t>>{{'x', 50}}));

    // A release above or below the list chooses nothing.
    Send({110, 55}, kPressFlags);
    Send({110, 40}, kReleaseFlags);
    Send({110, 55}, kPressFlags);
    // y 243 is the bottom of the list box, which is exclusive: the last cell ends at 242.
    Send({110, 67 + 11 * 16}, kReleaseFlags);
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_EQ(visual->CurrentValue(), 50);
    EXPECT_EQ(fSounds, (std::vector<int32_t>{31}));

    popUp.HidePart(true);
    EXPECT_TRUE(popUp.IsPartHidden());
    EXPECT_TRUE(visual->IsHidden());
}

TEST_F(TavikButtonsTest, PopUpWhoseSceneDeletesItOnTheChoiceIsNotTouchedAfterwards) {
    // The scene's handler may rebuild the scene, deleting the pop-up.
    std::unique_ptr<tavik::IntegerPopUpMolecule> popUp;
    int reports = 0;
    // The handler runs while the pop-up is still handling the release. Once reset has run, no
    // member of the pop-up may be read, so closing and restoring its state cannot be left until
    // after the call.
    popUp = std::make_unique<tavik::IntegerPopUpMolecule>(
        [&](int32_t, int32_t) {
            ++reports;
            popUp->RemoveFromEnclosure(&fEnclosure);
            popUp.reset();
            return true;
        },
        PopUpOf('x', 0, 100, 10));
    popUp->AddToEnclosure(&fEnclosure);
    Send({110, 55}, kPressFlags);
    // y 115 is the top of cell 3. The release must still return false although the pop-up no
    // longer exists.
    EXPECT_FALSE(Send({110, 67 + 3 * 16}, kReleaseFlags));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(popUp, nullptr);
}

TEST_F(TavikButtonsTest, PhotoChoosersTakeTheirNoPhotoValuesWhenTheyOpen) {
    struct Case {
        int32_t tag;
        int32_t start;
        int32_t synced;
    };
    for (const Case& c : {Case{'.', 50, 50}, Case{'/', 50, 50}, Case{'0', 100, 100}, Case{'x', 50, 70}}) {
        tavik::IntegerPopUpMolecule popUp(nullptr, PopUpOf(c.tag, 0, 100, 10));
        tavik::IntegerPopUpVisual* visual = popUp.Visual();
        EXPECT_EQ(visual->CurrentValue(), c.start);
        // 70 differs from each start value, so a value reset on opening can be told from one that
        // was kept; only 'x' keeps it.
        visual->SetValue(70);
        // A point outside the list still opens the pop-up and chooses no cell.
        visual->TrackPoint({0, 0});
        EXPECT_TRUE(visual->IsOpen());
        EXPECT_EQ(visual->CurrentValue(), c.synced) << char(c.tag);
    }
}

TEST_F(TavikButtonsTest, PopUpWithAPictureShowsItClosedAndIsHitOnlyOnItsPixels) {
    tavik::PopUpFields fields = PopUpOf('x', 0, 100, 10);
    fields.picture = Pic(2);
    fields.picturePosition = {300, 300};
    fields.pressedOffset = {1, 1};
    tavik::IntegerPopUpMolecule popUp(nullptr, fields);
    tavik::IntegerPopUpVisual* visual = popUp.Visual();
    EXPECT_EQ(visual->Bounds(), (MMShortBox{300, 300, 320, 310}));
    EXPECT_FALSE(visual->ContainsPoint({305, 305})); // transparent half
    EXPECT_TRUE(visual->ContainsPoint({315, 305}));
    visual->SetPressed(true);
    EXPECT_EQ(visual->Bounds(), (MMShortBox{301, 301, 321, 311}));
    visual->TrackPoint({0, 0});
    // Open, the picture's place no longer counts. The surface is 40 + 2 wide and 1 + 16 + 1 + 176
    // + 1 = 195 high, laid from the cell box's corner (100, 50) to (142, 245).
    EXPECT_EQ(visual->Bounds(), (MMShortBox{100, 50, 142, 67 + 11 * 16 + 2}));
}

} // namespace
