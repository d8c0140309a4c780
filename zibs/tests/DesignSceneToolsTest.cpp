// The design scene's text, calendar and photo tools on the headless stage
// with the disc's design screens: the text tools on the calendar and its
// heading in both calendar projects (kinds 6 and 7), the month and year
// steps with the date labels, the style group following the scene's own
// toggles, and the photo steps and values with their limits, refusals and
// the step buttons' enabled state.
#include "zibs/design/DesignScene.h"

#include "platform/Folders.h"
#include "zibs/design/FontDropDown.h"
#include "zibs/design/PaneMolecule.h"
#include "zibs/pages/CalAsset.h"
#include "zibs/pages/CalTextAsset.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/pages/Project.h"
#include "zibs/scenes/AnimatedButtonMolecule.h"
#include "zibs/tests/DesignSceneFixture.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace zibs {
namespace {

using designfixture::DesignSceneTest;

AnimatedButtonMolecule* ToolButton(const DesignScene& scene, int32_t event, int32_t value) {
    BaseButton* button = BaseScene::FindMolecule(scene.TabButtons(), event, value, 0);
    return button != nullptr && button->Kind() == BaseButton::kAnimatedButton
               ? static_cast<AnimatedButtonMolecule*>(button)
               : nullptr;
}

std::string LabelText(const DesignScene& scene, int16_t label) {
    MMVisualMolecule* molecule = BaseScene::FindTextVisual(scene.LayoutTexts(), label);
    if (molecule == nullptr) return "(none)";
    auto* text = dynamic_cast<MMPointTextVisual*>(molecule->Visual());
    return text != nullptr ? std::string(text->Text()) : "(no text)";
}

bool SameColor(const MMRGB& a, const MMRGB& b) {
    return a.fRed == b.fRed && a.fGreen == b.fGreen && a.fBlue == b.fBlue;
}

// The pressed buttons of the style group (a pressed button is disabled).
std::set<int32_t> PressedStyles(const DesignScene& scene) {
    std::set<int32_t> pressed;
    for (int32_t value = 0; value < 4; ++value) {
        const AnimatedButtonMolecule* button = ToolButton(scene, DesignScene::kStyleGroup, value);
        if (button != nullptr && !button->IsEnabled()) pressed.insert(value);
    }
    return pressed;
}

// --- Calendar projects ---------------------------------------------------------------------------

class DesignSceneCalendarTest : public DesignSceneTest, public ::testing::WithParamInterface<int32_t> {
protected:
    int32_t ProjectKind() const override { return GetParam(); }
    // The disc's calendar faces bring no content: the page is given its
    // calendar and heading (dated 15 June 2026) and shown again.
    void SetUp() override {
        DesignSceneTest::SetUp();
        if (HasFatalFailure()) return;
        Page().SetCalendarDate(Pane::kCalendarSlot, 15, 6, 2026, true);
        Page().SetCalendarTextDate(Pane::kCalendarTextSlot, 6, 2026, 15, true);
        fDesign->ShowPane(TheProject().CurrentPaneIndex(), -1);
        Ticks(2);
        ASSERT_NE(Page().FindAssetOfKind(Pane::kCalendarTextSlot, false), nullptr);
    }
    Pane& Page() const { return *TheProject().Pane(TheProject().CurrentPaneIndex()); }
};

// The text tab's events act on the heading while it is selected (the text
// tab selects it first) and on the calendar otherwise; the alignment has no
// meaning there and changes nothing.
TEST_P(DesignSceneCalendarTest, TextToolsSetTheHeadingOrTheCalendar) {
    Send(DesignScene::kEventSwitchTab, DesignScene::kTextTab);
    ASSERT_NE(fDesign->PageMolecule(), nullptr);
    ASSERT_EQ(fDesign->PageMolecule()->SelectedSlot(), Pane::kCalendarTextSlot);
    FontDropDown* list = fDesign->FontList();
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->Count(), 0);
    const std::string face = list->FaceName(list->Count() - 1);

    for (const int32_t slot : {Pane::kCalendarTextSlot, Pane::kCalendarSlot}) {
        SCOPED_TRACE(slot);
        ASSERT_TRUE(fDesign->PageMolecule()->SelectSlot(slot, false));
        const int32_t other = slot == Pane::kCalendarSlot ? Pane::kCalendarTextSlot : Pane::kCalendarSlot;
        const FontDescription* otherFont =
            other == Pane::kCalendarSlot ? Page().CalendarFont(other) : Page().CalendarTextFont(other);
        ASSERT_NE(otherFont, nullptr);
        const std::string otherFace = otherFont->face;
        const int32_t otherSize = otherFont->sizeClass;

        Send(DesignScene::kEventTextFace, list->Count() - 1);
        Send(DesignScene::kEventTextSize, 4);
        Send(DesignScene::kEventTextColor, 5);
        Send(DesignScene::kEventTextStyle, 2);
        ASSERT_NE(fDesign->PageMolecule(), nullptr);
        EXPECT_EQ(fDesign->PageMolecule()->SelectedSlot(), slot);
        const bool heading = slot == Pane::kCalendarTextSlot;
        const FontDescription* font = heading ? Page().CalendarTextFont(slot) : Page().CalendarFont(slot);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(std::string(font->face), face);
        EXPECT_EQ(font->sizeClass, 4);
        EXPECT_TRUE(SameColor(heading ? Page().CalendarTextColor(slot) : Page().CalendarColor(slot),
                            fDesign->ColorTableEntry(5)));
        EXPECT_TRUE(heading ? Page().CalendarTextItalic(slot) : Page().CalendarItalic(slot));
        EXPECT_EQ(PressedStyles(*fDesign), std::set<int32_t>{2});
        // The same style again turns it off; the group shows plain.
        Send(DesignScene::kEventTextStyle, 2);
        EXPECT_FALSE(heading ? Page().CalendarTextItalic(slot) : Page().CalendarItalic(slot));
        EXPECT_EQ(PressedStyles(*fDesign), std::set<int32_t>{0});
        // The other asset kept its face and size.
        otherFont = other == Pane::kCalendarSlot ? Page().CalendarFont(other) : Page().CalendarTextFont(other);
        ASSERT_NE(otherFont, nullptr);
        EXPECT_EQ(std::string(otherFont->face), otherFace);
        EXPECT_EQ(otherFont->sizeClass, otherSize);
    }
    // A size class outside the group changes nothing.
    Send(DesignScene::kEventTextSize, 7);
    EXPECT_EQ(Page().CalendarSize(Pane::kCalendarSlot), 4);

    // Alignment: neither the editor nor the group.
    std::vector<bool> before;
    for (int32_t value = 0; value <= 2; ++value) {
        const AnimatedButtonMolecule* button = ToolButton(*fDesign, DesignScene::kAlignmentGroup, value);
        ASSERT_NE(button, nullptr);
        before.push_back(button->IsEnabled());
    }
    fDesign->fTools.clear();
    Send(DesignScene::kEventTextAlignment, 2);
    EXPECT_TRUE(fDesign->fTools.empty());
    for (int32_t value = 0; value <= 2; ++value)
        EXPECT_EQ(ToolButton(*fDesign, DesignScene::kAlignmentGroup, value)->IsEnabled(), before[static_cast<size_t>(value)]);
}

// Month and year steps from the heading's date: the day is cut to the new
// month's length, both calendar assets take the date, and the labels show
// it.
TEST_P(DesignSceneCalendarTest, MonthAndYearStepsDateTheCalendarAndTheLabels) {
    Page().SetCalendarTextDate(Pane::kCalendarTextSlot, 1, 2000, 31, false);
    struct Case {
        int32_t event;
        int32_t value;
        int32_t day, month, year;
    };
    const Case cases[] = {
        {DesignScene::kEventMonth, 1, 29, 2, 2000},   // leap February
        {DesignScene::kEventYear, 0, 28, 2, 1999},    // 29 February is gone
        {DesignScene::kEventMonth, 0, 28, 1, 1999},   // any value but 1 steps back
        {DesignScene::kEventMonth, 5, 28, 12, 1999},  // wraps, the year stays
        {DesignScene::kEventMonth, 1, 28, 1, 1999},
        {DesignScene::kEventYear, 1, 28, 1, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.event << " " << c.value);
        Send(c.event, c.value);
        int32_t month = 0, year = 0, day = 0;
        ASSERT_TRUE(Page().GetCalendarTextDate(Pane::kCalendarTextSlot, month, year, day));
        EXPECT_EQ(day, c.day);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(year, c.year);
        const auto* calendar = dynamic_cast<const CalAsset*>(Page().FindAssetOfKind(Pane::kCalendarSlot, false));
        ASSERT_NE(calendar, nullptr);
        EXPECT_EQ(calendar->Month(), c.month);
        EXPECT_EQ(calendar->Year(), c.year);
        EXPECT_EQ(LabelText(*fDesign, DesignScene::kYearLabel), std::to_string(c.year));
        EXPECT_EQ(LabelText(*fDesign, DesignScene::kMonthLabel), std::to_string(c.month));
        EXPECT_EQ(LabelText(*fDesign, DesignScene::kDayLabel), std::to_string(c.day));
    }
}

INSTANTIATE_TEST_SUITE_P(WallAndDesk, DesignSceneCalendarTest, ::testing::Values(6, 7));

// --- Text tools elsewhere ------------------------------------------------------------------------

// With no text edited the style group follows the scene's own toggles: a
// style pressed once is on, pressed again off (plain then shows); plain
// clears them all; entering the text tab clears them.
TEST_F(DesignSceneTest, TheStyleGroupFollowsTheScenesToggles) {
    Send(DesignScene::kEventSwitchTab, DesignScene::kTextTab);
    EXPECT_EQ(PressedStyles(*fDesign), std::set<int32_t>{0});
    struct Case {
        int32_t style;
        std::set<int32_t> pressed;
    };
    const Case cases[] = {
        {1, {1}}, {1, {0}}, {1, {1}}, {3, {1, 3}}, {2, {1, 2, 3}}, {1, {2, 3}}, {0, {0}}, {2, {2}},
    };
    for (const Case& c : cases) {
        fDesign->fTools.clear();
        Send(DesignScene::kEventTextStyle, c.style);
        EXPECT_EQ(PressedStyles(*fDesign), c.pressed) << c.style;
        // The editor is asked first (it edits the selected text if any).
        ASSERT_EQ(fDesign->fTools.size(), 1u);
        EXPECT_EQ(fDesign->fTools[0], "style " + std::to_string(c.style));
    }
    // A pressed style button still answers, so it can turn its style off.
    const AnimatedButtonMolecule* italic = ToolButton(*fDesign, DesignScene::kStyleGroup, 2);
    ASSERT_NE(italic, nullptr);
    EXPECT_TRUE(italic->PassesThrough());

    Send(DesignScene::kEventSwitchTab, 4);
    Send(DesignScene::kEventSwitchTab, DesignScene::kTextTab);
    EXPECT_FALSE(fDesign->StyleToggle(2));
    EXPECT_EQ(PressedStyles(*fDesign), std::set<int32_t>{0});

    // The editor's styles (bold and underline) shown on the group.
    fDesign->SetStyleButtons(true, false, true);
    EXPECT_EQ(PressedStyles(*fDesign), (std::set<int32_t>{1, 3}));
    fDesign->SetStyleButtons(false, false, false);
    EXPECT_EQ(PressedStyles(*fDesign), std::set<int32_t>{0});
}

// Delete: the kept clip art (slot 12) cannot be cleared, so deleting it
// only sounds the refusal; a clip art that can goes; nothing selected does
// nothing.
TEST_F(DesignSceneTest, DeleteRemovesOnlyWhatMayBeCleared) {
    Pane& page = *TheProject().Pane(TheProject().CurrentPaneIndex());
    const ScriptedLeafID art = MakeLeafID(0, 1500); // the disc's first clip art
    page.SetClipArt(Pane::kKeptClipArtSlot, art);
    page.SetClipArt(Pane::kBannerSlot, art);
    ASSERT_NE(page.FindAssetOfKind(Pane::kKeptClipArtSlot, false), nullptr);
    ASSERT_NE(page.FindAssetOfKind(Pane::kBannerSlot, false), nullptr);
    fDesign->ShowPane(TheProject().CurrentPaneIndex(), -1);
    Ticks(2);
    ASSERT_NE(fDesign->PageMolecule(), nullptr);
    const size_t before = fServices.fSounds.size();

    ASSERT_TRUE(fDesign->PageMolecule()->SelectSlot(Pane::kKeptClipArtSlot, false));
    Send(DesignScene::kEventDeleteAsset, 0);
    EXPECT_NE(page.FindAssetOfKind(Pane::kKeptClipArtSlot, false), nullptr);
    EXPECT_EQ(fServices.fSounds.size(), before + 1);

    ASSERT_TRUE(fDesign->PageMolecule()->SelectSlot(Pane::kBannerSlot, false));
    Send(DesignScene::kEventDeleteAsset, 0);
    EXPECT_EQ(page.FindAssetOfKind(Pane::kBannerSlot, false), nullptr);
    EXPECT_EQ(fServices.fSounds.size(), before + 1);

    ASSERT_NE(fDesign->PageMolecule(), nullptr);
    fDesign->PageMolecule()->Deselect();
    Send(DesignScene::kEventDeleteAsset, 0);
    EXPECT_EQ(fServices.fSounds.size(), before + 1);
}

// --- Photo tools ---------------------------------------------------------------------------------

class DesignScenePhotoTest : public DesignSceneTest {
protected:
    void SetUp() override {
        DesignSceneTest::SetUp();
        if (HasFatalFailure()) return;
        Send(DesignScene::kEventSwitchTab, DesignScene::kPhotoToolsTab);
        ASSERT_EQ(fDesign->CurrentTab(), DesignScene::kPhotoToolsTab);
    }
    Pane& Page() const { return *TheProject().Pane(TheProject().CurrentPaneIndex()); }
    // The step buttons that do not answer.
    std::set<int32_t> DisabledSteps() const {
        std::set<int32_t> disabled;
        for (int32_t value = 0; value < 8; ++value) {
            const AnimatedButtonMolecule* button = ToolButton(*fDesign, DesignScene::kEventPhotoStep, value);
            if (button == nullptr) {
                ADD_FAILURE() << "no step button " << value;
                continue;
            }
            if (!button->IsEnabled()) disabled.insert(value);
        }
        return disabled;
    }
    size_t Sounds() const { return fServices.fSounds.size(); }
};

// Without a photo the scale and tone buttons refuse with the refusal sound;
// mirror and turn stay enabled but refuse themselves, as do the pop-ups.
TEST_F(DesignScenePhotoTest, WithoutAPhotoTheStepsAreDisabledAndTheToolsRefuse) {
    ASSERT_EQ(Page().FindAssetOfKind(Pane::kPrintPhotoSlot, false), nullptr);
    EXPECT_EQ(DisabledSteps(), (std::set<int32_t>{0, 1, 4, 5, 6, 7}));
    for (int32_t value : {0, 1, 4, 5, 6, 7}) {
        const AnimatedButtonMolecule* button = ToolButton(*fDesign, DesignScene::kEventPhotoStep, value);
        EXPECT_EQ(button->Sound(), fDesign->RefusalSound()) << value;
        EXPECT_FALSE(button->PassesThrough()) << value;
    }
    TheProject().MarkSaved();
    struct Case {
        int32_t event;
        int32_t value;
        size_t sounds;
    };
    const Case cases[] = {
        {DesignScene::kEventPhotoStep, 2, 1}, {DesignScene::kEventPhotoStep, 3, 1}, {DesignScene::kEventPhotoStep, 0, 0},
        {DesignScene::kEventPhotoStep, 5, 0}, {DesignScene::kEventContrast, 60, 1}, {DesignScene::kEventBrightness, 60, 1},
        {DesignScene::kEventScale, 120, 1},   {DesignScene::kEventPhotoStep, 9, 0},
    };
    for (const Case& c : cases) {
        const size_t before = Sounds();
        Send(c.event, c.value);
        EXPECT_EQ(Sounds() - before, c.sounds) << c.event << " " << c.value;
    }
    EXPECT_EQ(Page().FindAssetOfKind(Pane::kPrintPhotoSlot, false), nullptr);
    EXPECT_FALSE(TheProject().IsChanged());
    EXPECT_EQ(Page().ScalePercent(Pane::kPrintPhotoSlot), 75);
    EXPECT_EQ(Page().Brightness(Pane::kPrintPhotoSlot), 50);
}

// The steps and values on a photo: each stays within its range, and a
// button whose step would leave it is disabled (the steps themselves never
// sound).
TEST_F(DesignScenePhotoTest, StepsAndValuesKeepTheirRangesAndTheButtonsFollow) {
    PlaceDiscPhoto();
    EXPECT_TRUE(DisabledSteps().empty());
    EXPECT_EQ(Page().ScalePercent(Pane::kPrintPhotoSlot), 100);
    EXPECT_EQ(Page().Brightness(Pane::kPrintPhotoSlot), 50);
    EXPECT_EQ(Page().Contrast(Pane::kPrintPhotoSlot), 50);
    struct Case {
        int32_t event;
        int32_t value;
        int32_t scale, brightness, contrast;
        std::set<int32_t> disabled;
    };
    const Case cases[] = {
        {DesignScene::kEventScale, 190, 190, 50, 50, {}},
        {DesignScene::kEventPhotoStep, 0, 200, 50, 50, {0}},
        {DesignScene::kEventPhotoStep, 0, 200, 50, 50, {0}},
        {DesignScene::kEventPhotoStep, 1, 190, 50, 50, {}},
        {DesignScene::kEventScale, 50, 50, 50, 50, {1}},
        {DesignScene::kEventScale, 20, 50, 50, 50, {1}},
        {DesignScene::kEventBrightness, 3, 50, 3, 50, {1}},
        {DesignScene::kEventPhotoStep, 5, 50, 0, 50, {1, 5}},
        {DesignScene::kEventPhotoStep, 4, 50, 5, 50, {1}},
        {DesignScene::kEventBrightness, 100, 50, 100, 50, {1, 4}},
        {DesignScene::kEventContrast, 98, 50, 100, 98, {1, 4}},
        {DesignScene::kEventPhotoStep, 6, 50, 100, 100, {1, 4, 6}},
        {DesignScene::kEventContrast, 0, 50, 100, 0, {1, 4, 7}},
        {DesignScene::kEventPhotoStep, 7, 50, 100, 0, {1, 4, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.event << " " << c.value);
        const size_t before = Sounds();
        Send(c.event, c.value);
        EXPECT_EQ(Sounds(), before);
        EXPECT_EQ(Page().ScalePercent(Pane::kPrintPhotoSlot), c.scale);
        EXPECT_EQ(Page().Brightness(Pane::kPrintPhotoSlot), c.brightness);
        EXPECT_EQ(Page().Contrast(Pane::kPrintPhotoSlot), c.contrast);
        EXPECT_EQ(DisabledSteps(), c.disabled);
    }
}

// Mirror and turn change the photo's pixels without a sound; deleting the
// selected photo empties the slot and the steps are disabled again.
TEST_F(DesignScenePhotoTest, MirrorTurnAndDeleteThePhoto) {
    PlaceDiscPhoto();
    const auto* photo = dynamic_cast<const PhotoAsset*>(Page().FindAssetOfKind(Pane::kPrintPhotoSlot, false));
    ASSERT_NE(photo, nullptr);
    ASSERT_NE(photo->Picture(), nullptr);
    const uint8_t flip = photo->Flip();
    const int32_t width = photo->Picture()->Width();
    const int32_t height = photo->Picture()->Height();
    ASSERT_NE(width, height);
    const size_t before = Sounds();
    TheProject().MarkSaved();
    Send(DesignScene::kEventPhotoStep, 2);
    EXPECT_NE(photo->Flip(), flip);
    EXPECT_EQ(photo->Picture()->Width(), width);
    EXPECT_TRUE(TheProject().IsChanged());
    // The turn turns the picture's pixels.
    Send(DesignScene::kEventPhotoStep, 3);
    EXPECT_EQ(photo->Picture()->Width(), height);
    EXPECT_EQ(photo->Picture()->Height(), width);
    EXPECT_NE(photo->Flip(), flip);
    EXPECT_EQ(Sounds(), before);

    ASSERT_NE(fDesign->PageMolecule(), nullptr);
    ASSERT_TRUE(fDesign->PageMolecule()->SelectSlot(Pane::kPrintPhotoSlot, false));
    Send(DesignScene::kEventDeleteAsset, 0);
    EXPECT_EQ(Page().FindAssetOfKind(Pane::kPrintPhotoSlot, false), nullptr);
    EXPECT_EQ(DisabledSteps(), (std::set<int32_t>{0, 1, 4, 5, 6, 7}));
    EXPECT_EQ(Sounds(), before);
    // The emptied slot is no longer selected: a second delete does nothing.
    ASSERT_NE(fDesign->PageMolecule(), nullptr);
    EXPECT_EQ(fDesign->PageMolecule()->SelectedSlot(), -1);
    Send(DesignScene::kEventDeleteAsset, 0);
    EXPECT_EQ(Sounds(), before);
}

} // namespace
} // namespace zibs
