/*
 * Tests the buttons a scene can hold, from their captions and labelled pictures to the way they
 * turn mouse events into scene events. The fixture's scene only records events, so each test
 * drives the mouse or calls a visual directly and then takes the list of what was sent. Labelled
 * pictures are generated copies that are shared by picture and label. The pop-up tests work from
 * fixed geometry: a closed value cell, and below it a list of cells 16 pixels high whose positions
 * give the values.
 */
#include "zibs/scenes/BaseButton.h"

#include "engine/MMBitmap.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMVisual.h"
#include "zibs/scenes/BaseScene.h"
#include "zibs/scenes/HotSpotVisuals.h"
#include "zibs/scenes/ItemLeaves.h"
#include "zibs/scenes/ItemMolecules.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zibs {
namespace {

using scenefixture::Event;
using scenefixture::RecordingScene;

constexpr int32_t kHeld = MMStageEvent::kButtonHeld;
// A press carries the held bit as well as the pressed one, while a release carries neither; moving
// with the button down is the held bit alone.
constexpr int32_t kPress = MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld;
constexpr int32_t kRelease = MMStageEvent::kButtonReleased;

// Red, green and blue of a pixel of a 32-bit bitmap as 0xRRGGBB.
uint32_t RgbOf(const MMBitmap& bitmap, int32_t x, int32_t y) {
    const uint8_t* p = bitmap.PixelAddress(x, y);
    // The bytes lie in the order blue, green, red, so the last of the three goes to the top.
    return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

class ButtonsTest : public scenefixture::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Events are recorded without reaching the base class, so one sent by a button cannot set
        // off anything else in the scene.
        fScene->fPassOn = false;
    }

    // Plain text and background are pure black and white. The highlight test below relies on that
    // to tell exact colours from the blended edges of the text.
    IntegerPopUpVisual::Colors PopUpColors() const {
        IntegerPopUpVisual::Colors colors;
        colors.fText = MMColor::MMColorFromRGB(0, 0, 0);
        colors.fBackground = MMColor::MMColorFromRGB(255, 255, 255);
        colors.fHighlightedText = MMColor::MMColorFromRGB(255, 255, 255);
        colors.fHighlightedBackground = MMColor::MMColorFromRGB(0, 0, 128);
        return colors;
    }

    // The closed cell is 40 x 16 with a border of 1, so the list starts at y = 66 + 1 = 67. The -1
    // means there is no picture, and the value cell itself is shown while closed.
    std::unique_ptr<IntegerPopUpVisual> PopUp(int32_t tag, int32_t minimum, int32_t maximum, int32_t step) {
        return std::make_unique<IntegerPopUpVisual>(fScene, nullptr, tag, minimum, maximum, step, 300, "Sans", 12, 2,
                                                    Box(400, 50, 440, 66), 1, MMColor::MMColorFromRGB(128, 128, 128),
                                                    PopUpColors(), -1, Pair(0, 0), Pair(1, 1));
    }
};

TEST_F(ButtonsTest, CaptionsCycleAndOnlyTheCurrentOneShows) {
    StartScene(fScene);
    CaptionList captions;
    for (const char* text : {"a", "b", "c"}) captions.emplace_back(new MMPointTextVisual(UUPoint(10, 10), text, 5));
    // The pointer stays good after the list is moved into the button, because the move hands over
    // ownership and leaves the caption where it is.
    MMVisual* first = captions[0].get();
    auto button = std::make_unique<BaseButton>(fScene, BaseButton::kShiftHotSpot, 3, 4, std::move(captions));
    EXPECT_EQ(first->Enclosure(), fScene->Enclosure());
    EXPECT_TRUE(first->IsShown());
    EXPECT_FALSE(button->Caption(1)->IsShown());
    EXPECT_EQ(button->Caption(-1), nullptr);
    EXPECT_EQ(button->Caption(3), nullptr);

    struct Case {
        int32_t index;
        int16_t current;
    };
    // An index outside 0 to 2 wraps in both directions: 7 becomes 1, and -4 becomes 2. C++ gives
    // -4 % 3 as -1, so negative results have to be brought back into the range.
    for (const Case& c : {Case{-1, 2}, Case{7, 1}, Case{-4, 2}, Case{3, 0}, Case{2, 2}}) {
        EXPECT_EQ(button->SetCurrent(c.index), c.current) << c.index;
        for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(button->Caption(i)->IsShown(), i == c.current) << c.index;
    }
    EXPECT_EQ(button->Next(), 0);
    button->HidePart(true);
    EXPECT_TRUE(button->IsPartHidden());
    button->HidePart(false);
    // Moving and raising apply to hidden captions too. The hidden caption 1 goes from depth 5 to
    // 15, so it is in the right place when its turn comes.
    button->MoveCaptions(UUDelta(5, -2));
    EXPECT_EQ(button->Caption(2)->Position(), UUPoint(15, 8));
    button->RaiseCaptionLayers(10);
    EXPECT_EQ(button->Caption(1)->Depth(), 15);
    button.reset();
    // The button owns its captions, and deleting it must also take them out of the scene's
    // enclosure.
    EXPECT_EQ(fScene->Enclosure()->Visuals().Count(), 0);

    // With no captions there is no range to wrap into, and a remainder by 0 would be undefined;
    // both calls must simply give 0.
    BaseButton bare(fScene, BaseButton::kPushButton, 1, 2);
    EXPECT_EQ(bare.SetCurrent(5), 0);
    EXPECT_EQ(bare.Next(), 0);
    EXPECT_FALSE(bare.IsPartHidden());
}

TEST_F(ButtonsTest, LabelledPicturesAreDrawnOnceAndFallBackToThePicture) {
    StartScene(fScene);
    const int32_t labelled = MakeLabelledPicture(fRed, "OK");
    ASSERT_NE(labelled, fRed);
    EXPECT_EQ(MakeLabelledPicture(fRed, "OK"), labelled); // the same copy again
    const int32_t other = MakeLabelledPicture(fRed, "Cancel");
    EXPECT_NE(other, labelled);

    const MMPictureHandle picture = MMPictureHandle::MMPictureHandleFromID(labelled);
    EXPECT_EQ(picture.Size(), UUDelta(40, 20));
    MMBitmap pixels;
    const MMPalette256* palette = nullptr;
    ASSERT_TRUE(picture.GetBitmap(pixels, &palette));
    // The label's exact shape depends on the font, so the pixels are only counted by colour. Of
    // the 800 pixels more than half must stay red, more than 20 must not, and some must be pure
    // black.
    std::map<uint32_t, int> colours;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 40; ++x) ++colours[RgbOf(pixels, x, y)];
    picture.ReleaseData();
    EXPECT_GT(colours[0xFF0000], 400);       // the picture
    EXPECT_LT(colours[0xFF0000], 40 * 20 - 20); // the label's ink over it
    EXPECT_GT(colours[0x000000], 0);

    EXPECT_EQ(MakeLabelledPicture(fRed, ""), fRed);
    // A picture that does not exist cannot be copied, so its own number comes back unchanged.
    EXPECT_EQ(MakeLabelledPicture(MakeResourceID(kPictureFile, 9), "OK"), MakeResourceID(kPictureFile, 9));
    fServices.fGenerated = nullptr;
    // A pair not asked for before, so the result cannot come from an earlier copy: with nowhere to
    // store one, the plain picture is used.
    EXPECT_EQ(MakeLabelledPicture(fBlue, "OK"), fBlue);
}

TEST_F(ButtonsTest, RebuildingButtonsThousandsOfTimesKeepsOneLabelledPicturePerPictureAndLabel) {
    // Three buttons needing three labelled copies: (red, OK), (blue, OK) and
    // (red, Cancel); the third button repeats the first's.
    const int scene = fLeaves.Typed();
    fLeaves.LeafRow(scene, 2, fLeaves.Selector(0, ButtonLeaf(fRed, fBlue, "OK", 100, 100, 40, 1)));
    // Without a highlighted picture this button needs one copy, not two, which keeps the total at
    // three.
    fLeaves.LeafRow(scene, 2, fLeaves.Selector(0, ButtonLeaf(fRed, -1, "Cancel", 100, 150, 40, 2)));
    fLeaves.LeafRow(scene, 2, fLeaves.Selector(0, ButtonLeaf(fRed, fBlue, "OK", 100, 200, 40, 3)));
    WriteLeaves();
    StartScene(fScene);
    const int32_t molecules = fScene->Molecules().Count();

    BaseButton** buttons = nullptr;
    for (int i = 0; i < 3000; ++i) {
        ASSERT_TRUE(fScene->BuildFromLeaf(Id(scene), &buttons, nullptr, nullptr, nullptr)) << i;
        // The last build is kept so that its buttons can be clicked and compared below.
        if (i < 2999) BaseScene::FreeButtons(&buttons, true);
    }
    // A copy made anew for each build would have used thousands of slots; finding the earlier one
    // by picture and label keeps it at three.
    EXPECT_EQ(fGenerated->FreeSlot(), 3); // slots 0 to 2 in use, the rest free
    EXPECT_EQ(fScene->Molecules().Count(), molecules + 3);
    // The last build's buttons still show their copies and work.
    Click(110, 205);
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{40, 3}}));
    auto* first = dynamic_cast<StubButton*>(buttons[0]);
    auto* third = dynamic_cast<StubButton*>(buttons[2]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    const auto* firstVisual = dynamic_cast<const MMPictureButtonVisual*>(first->Visual());
    const auto* thirdVisual = dynamic_cast<const MMPictureButtonVisual*>(third->Visual());
    ASSERT_NE(firstVisual, nullptr);
    ASSERT_NE(thirdVisual, nullptr);
    EXPECT_EQ(firstVisual->Picture().GlobalID(), thirdVisual->Picture().GlobalID());
    BaseScene::FreeButtons(&buttons, true);
}

TEST_F(ButtonsTest, PushButtonsShowTheirLabelAndSendTheirEventOnAClick) {
    // A label of 70 characters is longer than the leaf keeps, and is cut to kMaxLabel.
    const int plain = ButtonLeaf(fRed, -1, std::string(70, 'x'), 100, 100);
    const int missing = ButtonLeaf(MakeResourceID(kPictureFile, 9), fBlue, "No", 100, 200);
    WriteLeaves();
    // The class has to be named with its namespace, since the plain name here means the fixture's
    // helper that writes such a leaf.
    EXPECT_EQ(zibs::ButtonLeaf(Id(plain)).Label().size(), zibs::ButtonLeaf::kMaxLabel);
    StartScene(fScene);

    auto* button = dynamic_cast<StubButton*>(fScene->MakeButton(Id(plain)));
    ASSERT_NE(button, nullptr);
    // A button whose normal picture is missing is not made at all, even though its highlighted
    // picture exists.
    EXPECT_EQ(fScene->MakeButton(Id(missing)), nullptr);

    // Without a highlighted picture both states show the labelled normal one.
    auto* visual = dynamic_cast<MMPictureButtonVisual*>(button->Visual());
    ASSERT_NE(visual, nullptr);
    const int32_t normal = visual->Picture().GlobalID();
    EXPECT_EQ(MMResourceFileNumber(normal), static_cast<uint16_t>(kGeneratedFile));
    visual->Highlight();
    EXPECT_EQ(visual->Picture().GlobalID(), normal);
    visual->Unhighlight();

    Click(110, 105);
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{40, 7}}));
    button->HidePart(true);
    EXPECT_TRUE(button->IsPartHidden());
    // The same point as before: a hidden button must not take the click.
    Click(110, 105);
    EXPECT_TRUE(fScene->TakeEvents().empty());
}

TEST_F(ButtonsTest, ShiftHotSpotActivatesOnlyOnAReleaseAfterAPressInside) {
    StartScene(fScene);
    auto* hotSpot = new ShiftHotSpotMolecule(fRed, Pair(200, 100), 200, fScene, 41, 1, Size(2, 3),
                                             SoundSet{900, 901, 902, 903}, kArrowCursorId);
    ShiftHotSpotVisual* visual = hotSpot->Visual();

    Mouse(210, 110, 0);
    EXPECT_TRUE(visual->IsHighlighted());
    // The highlight draws the picture moved by (2, 3), from (200, 100) to (202, 103).
    EXPECT_EQ(visual->Position(), UUPoint(202, 103));
    EXPECT_EQ(fServices.fSounds, (std::vector<int32_t>{900}));
    // Its hit area stays where the picture was.
    EXPECT_TRUE(visual->HitTest(200, 100));
    // This point is inside the moved picture, which reaches to (242, 123), but outside the
    // original 40 x 20 area. If the hit area moved along, the highlight could flicker at the
    // edges.
    EXPECT_FALSE(visual->HitTest(241, 122));

    // Pressed, dragged out and back in: entering clears the press.
    Mouse(210, 110, kPress);
    EXPECT_FALSE(visual->IsHighlighted());
    EXPECT_TRUE(hotSpot->Interpreter()->IsPressed());
    // Leaving drops the press at once, so coming back with the button still down does not count as
    // pressing.
    Mouse(100, 300, kHeld);
    EXPECT_FALSE(hotSpot->Interpreter()->IsPressed());
    Mouse(210, 110, kHeld);
    EXPECT_FALSE(visual->IsHighlighted()); // the first event inside, a button held
    Mouse(210, 110, kRelease);
    EXPECT_TRUE(visual->IsHighlighted());
    // The release came inside, but the press that belonged to it was lost on the way out, so
    // nothing is sent.
    EXPECT_TRUE(fScene->TakeEvents().empty());

    Mouse(210, 110, kPress);
    Mouse(210, 110, kRelease);
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{41, 1}}));
    // The order is enter 900, press 902, leave 901, enter 900, then press 902 and the activating
    // release 903. The release that sent nothing made no sound either.
    EXPECT_EQ(fServices.fSounds, (std::vector<int32_t>{900, 902, 901, 900, 902, 903}));
}

TEST_F(ButtonsTest, TwoPictureHotSpotActivatesOnThePress) {
    StartScene(fScene);
    auto* hotSpot = new TwoPictureHotSpotMolecule(fRed, fBlue, Pair(300, 100), 200, fScene, 42, 2,
                                                  SoundSet{-1, -1, 905, 906}, kArrowCursorId);
    Mouse(310, 110, 0);
    EXPECT_EQ(hotSpot->Visual()->HighlightState(), 1);
    EXPECT_EQ(hotSpot->Visual()->Picture().GlobalID(), fBlue);
    Mouse(310, 110, kPress);
    // This kind sends its event with the press already; the release that follows adds no second
    // one.
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{42, 2}}));
    Mouse(310, 110, kRelease);
    EXPECT_TRUE(fScene->TakeEvents().empty());
    EXPECT_EQ(fServices.fSounds, (std::vector<int32_t>{905, 906}));
    Mouse(100, 300, 0);
    EXPECT_EQ(hotSpot->Visual()->HighlightState(), 0);
}

TEST_F(ButtonsTest, PopUpCellsFollowMinimumMaximumAndStep) {
    StartScene(fScene);
    struct Case {
        int32_t tag, minimum, maximum, step;
        int16_t count;
        int32_t start;
        std::vector<int32_t> cells;
    };
    // The first and last cells are exactly the minimum and maximum, with multiples of the step
    // between: 5 to 97 by 10 gives 5, 10, 20 and so on to 90, then 97. For tag 'x' the start is
    // half the span, (97 - 5) / 2 = 46, without the minimum added; tag '0' starts at 100. A step
    // of 0 or an empty span gives no cells.
    const Case cases[] = {
        {'x', 0, 100, 10, 11, 50, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        {'0', 50, 200, 25, 7, 100, {50, 75, 100, 125, 150, 175, 200}},
        {'x', 5, 97, 10, 11, 46, {5, 10, 20, 30, 40, 50, 60, 70, 80, 90, 97}},
        {'x', 0, 100, 0, 0, 50, {}},
        {'x', 30, 30, 5, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum * 1000 + c.step);
        auto popUp = PopUp(c.tag, c.minimum, c.maximum, c.step);
        EXPECT_EQ(popUp->CellCount(), c.count);
        EXPECT_EQ(popUp->CurrentValue(), c.start);
        for (size_t i = 0; i < c.cells.size(); ++i) EXPECT_EQ(popUp->CellValue(static_cast<int32_t>(i)), c.cells[i]);
        // An index outside the cells answers with the current value, so the caller gets a usable
        // number even for -1, the result of CellAt for a miss.
        EXPECT_EQ(popUp->CellValue(-1), c.start);
        EXPECT_EQ(popUp->CellValue(c.count), c.start);
        EXPECT_EQ(popUp->ClosedSurface() != nullptr, c.count > 0);
    }

    // Points above and below the list choose nothing and report nothing.
    auto popUp = PopUp('x', 0, 100, 10);
    // Eleven cells of 16 pixels: 67 + 176 = 243. The bottom edge is exclusive, so y = 242 is still
    // cell 10 and y = 243 is outside.
    EXPECT_EQ(popUp->ListBox(), Box(400, 67, 440, 243));
    EXPECT_EQ(popUp->CellAt(Pair(420, 66)), -1);
    EXPECT_EQ(popUp->CellAt(Pair(420, 67)), 0);
    EXPECT_EQ(popUp->CellAt(Pair(420, 242)), 10);
    EXPECT_EQ(popUp->CellAt(Pair(420, 243)), -1);
    EXPECT_FALSE(popUp->ChooseAtPoint(Pair(420, 20)));
    EXPECT_FALSE(popUp->ChooseAtPoint(Pair(420, 300)));
    EXPECT_TRUE(fScene->TakeEvents().empty());
    // The y is 134, and (134 - 67) / 16 is 4, the cell with value 40.
    EXPECT_TRUE(popUp->ChooseAtPoint(Pair(420, 67 + 16 * 4 + 3)));
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{'x', 40}}));
    EXPECT_EQ(popUp->CurrentValue(), 40);
}

TEST_F(ButtonsTest, PopUpHighlightSwapsOnlyExactColours) {
    StartScene(fScene);
    auto popUp = PopUp('x', 0, 100, 10);
    const Box cell2(1, 50, 41, 66); // cell 2 in the open surface
    MMBitmap pixels;
    ASSERT_TRUE(popUp->OpenSurface()->GetBitmap(pixels));
    // Taken before the highlight, which changes these same pixels in place.
    std::vector<uint32_t> before;
    for (int32_t y = cell2.fTop; y < cell2.fBottom; ++y)
        for (int32_t x = cell2.fLeft; x < cell2.fRight; ++x) before.push_back(RgbOf(pixels, x, y));
    int others = 0;
    // Counts the blended pixels at the edges of the digits, neither black nor white. The highlight
    // has to leave all of them as they are.
    for (uint32_t rgb : before) others += rgb != 0xFFFFFF && rgb != 0x000000;

    popUp->TrackPoint(Pair(420, 67 + 16 * 2 + 5));
    EXPECT_TRUE(popUp->IsOpen());
    EXPECT_EQ(popUp->HighlightedCell(), 2);
    size_t i = 0;
    int kept = 0;
    for (int32_t y = cell2.fTop; y < cell2.fBottom; ++y) {
        for (int32_t x = cell2.fLeft; x < cell2.fRight; ++x, ++i) {
            const uint32_t now = RgbOf(pixels, x, y);
            if (before[i] == 0xFFFFFF) EXPECT_EQ(now, 0x000080u);
            else if (before[i] == 0x000000) EXPECT_EQ(now, 0xFFFFFFu);
            else kept += now == before[i];
        }
    }
    EXPECT_EQ(kept, others);

    // Moving on restores the cell; leaving the list highlights nothing.
    popUp->TrackPoint(Pair(420, 67 + 16 * 5 + 5));
    EXPECT_EQ(popUp->HighlightedCell(), 5);
    // Column 2, row 51 is the second pixel of the cell's second row, so its place in the saved
    // list is 40 + 1 = 41.
    EXPECT_EQ(RgbOf(pixels, 2, 51), before[cell2.Width() + 1]);
    popUp->TrackPoint(Pair(420, 300));
    EXPECT_EQ(popUp->HighlightedCell(), -1);
}

TEST_F(ButtonsTest, PopUpWithAPictureShowsItWhileClosed) {
    StartScene(fScene);
    auto popUp = std::make_unique<IntegerPopUpVisual>(fScene, nullptr, 'x', 0, 100, 10, 300, "Sans", 12, 2,
                                                      Box(400, 50, 440, 66), 1, MMColor::MMColorFromRGB(0, 0, 0),
                                                      PopUpColors(), fRed, Pair(500, 300), Pair(2, 1));
    EXPECT_EQ(popUp->Bounds(), Box(500, 300, 540, 320));
    EXPECT_TRUE(popUp->HitTest(505, 305));
    EXPECT_FALSE(popUp->HitTest(420, 58)); // the value cell is not shown
    popUp->SetPressed(true);
    // The pressed offset (2, 1) moves the picture and its bounds together.
    EXPECT_EQ(popUp->Bounds(), Box(502, 301, 542, 321));
    popUp->TrackPoint(Pair(420, 67 + 16 * 2));
    // Unmoved, the open pop-up is the cell and list with the border around them, (399, 49) to
    // (441, 244); the offset adds 2 to each x and 1 to each y.
    EXPECT_EQ(popUp->Bounds(), Box(401, 50, 443, 245)); // the open list, moved by the pressed offset
    EXPECT_TRUE(popUp->HitTest(420, 100));
}

TEST_F(ButtonsTest, PopUpOpensOnAPressAndReportsTheCellReleasedOn) {
    const int leaf = PopUpLeaf('/');
    WriteLeaves();
    StartScene(fScene);
    auto* popUp = dynamic_cast<IntegerPopUpMolecule*>(fScene->MakePopUp(Id(leaf)));
    ASSERT_NE(popUp, nullptr);
    IntegerPopUpVisual* visual = popUp->Visual();
    ASSERT_NE(visual, nullptr);
    EXPECT_EQ(visual->Depth(), 300);

    Mouse(420, 58, 0);
    EXPECT_EQ(fServices.fSounds, (std::vector<int32_t>{901}));
    Mouse(420, 58, kPress);
    EXPECT_TRUE(visual->IsOpen());
    // One layer above its usual 300 while open, so the list lies over items of its own layer;
    // closing puts it back.
    EXPECT_EQ(visual->Depth(), 301);
    EXPECT_EQ(visual->DrawingOffset(), Pair(0, 0)); // the leaf gives no pressed offset
    EXPECT_EQ(visual->CurrentValue(), 50);          // brightness without a photo
    // The y is 123, and (123 - 67) / 16 is 3, the cell with value 30. While the button is held the
    // cell is only highlighted; the release chooses it and reports the value.
    Mouse(420, 67 + 16 * 3 + 8, kHeld);
    EXPECT_EQ(visual->HighlightedCell(), 3);
    Mouse(420, 67 + 16 * 3 + 8, kRelease);
    EXPECT_FALSE(visual->IsOpen());
    EXPECT_EQ(visual->Depth(), 300);
    EXPECT_EQ(visual->CurrentValue(), 30);
    EXPECT_EQ(fScene->TakeEvents(), (std::vector<Event>{{'/', 30}}));

    // Released outside the list: nothing chosen, nothing reported.
    Mouse(420, 58, kPress);
    Mouse(420, 400, kHeld);
    Mouse(420, 400, kRelease);
    EXPECT_TRUE(fScene->TakeEvents().empty());
    // A release outside still closes the list, so it cannot stay open without a button held.
    EXPECT_FALSE(visual->IsOpen());
}

} // namespace
} // namespace zibs
