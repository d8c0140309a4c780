// What the lower layers ask of the design screen, answered once the disc's
// design scene exists: the photo choosers open at the values of the photo
// of the page it shows; a page's text asset maps its page as the design
// screen does and doubles its sizes as its project says. (An empty text
// box's face, which needs a real rich-text control, is tested with the
// text asset's editor tests.)
#include "zibs/design/DesignScene.h"

#include "engine/MMColor.h"
#include "platform/Folders.h"
#include "zibs/CDib.h"
#include "zibs/CentredBoxMapping.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/pages/Project.h"
#include "zibs/pages/TXTAsset.h"
#include "zibs/scenes/HotSpotVisuals.h"
#include "zibs/tests/DesignSceneFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zibs {
namespace {

using designfixture::DesignSceneTest;

class DesignScreenHooksTest : public DesignSceneTest {
protected:
    Pane& Page() const { return *TheProject().Pane(TheProject().CurrentPaneIndex()); }
    // A chooser of the tag from 0 to 200 in steps of 10, owned by the scene.
    std::unique_ptr<IntegerPopUpVisual> Chooser(int32_t tag) const {
        IntegerPopUpVisual::Colors colors;
        colors.fText = MMColor::MMColorFromRGB(0, 0, 0);
        colors.fBackground = MMColor::MMColorFromRGB(255, 255, 255);
        colors.fHighlightedText = MMColor::MMColorFromRGB(255, 255, 255);
        colors.fHighlightedBackground = MMColor::MMColorFromRGB(0, 0, 128);
        return std::make_unique<IntegerPopUpVisual>(fDesign, nullptr, tag, 0, 200, 10, 300, "Sans", 12, 2,
                                                    Box(400, 50, 440, 66), 1, MMColor::MMColorFromRGB(128, 128, 128),
                                                    colors, -1, Pair(0, 0), Pair(1, 1));
    }
    // The value the chooser shows once opened (a press above its list).
    static int32_t OpenedValue(IntegerPopUpVisual& chooser) {
        chooser.SetValue(7);
        chooser.TrackPoint(Pair(0, 0));
        const int32_t value = chooser.CurrentValue();
        chooser.SetValue(value);
        return value;
    }
};

TEST_F(DesignScreenHooksTest, PhotoChoosersOpenAtThePagesPhoto) {
    auto contrast = Chooser(IntegerPopUpVisual::kContrastTag);
    auto brightness = Chooser(IntegerPopUpVisual::kBrightnessTag);
    auto zoom = Chooser(IntegerPopUpVisual::kZoomTag);
    auto other = Chooser('x');
    ASSERT_EQ(Page().FindAssetOfKind(Pane::kPrintPhotoSlot, false), nullptr);
    EXPECT_EQ(OpenedValue(*contrast), 50) << "no photo";
    EXPECT_EQ(OpenedValue(*brightness), 50);
    EXPECT_EQ(OpenedValue(*zoom), 100);
    EXPECT_EQ(OpenedValue(*other), 7) << "not a photo chooser";

    PlaceDiscPhoto();
    if (HasFatalFailure()) return;
    Send(DesignScene::kEventContrast, 30);
    Send(DesignScene::kEventBrightness, 80);
    Send(DesignScene::kEventScale, 150);
    EXPECT_EQ(OpenedValue(*contrast), 30);
    EXPECT_EQ(OpenedValue(*brightness), 80);
    EXPECT_EQ(OpenedValue(*zoom), 150);
    EXPECT_EQ(OpenedValue(*other), 7);

    // The photo changed by its steps: the choosers follow it when they open.
    Send(DesignScene::kEventPhotoStep, 5);
    EXPECT_EQ(OpenedValue(*brightness), Page().Brightness(Pane::kPrintPhotoSlot));
    EXPECT_NE(Page().Brightness(Pane::kPrintPhotoSlot), 80);
}

TEST_F(DesignScreenHooksTest, TextAssetsMapTheirPageAsTheDesignScreenDoes) {
    TXTAsset* text = Page().TextAssetOfSlot(Pane::kTextSlot);
    ASSERT_NE(text, nullptr);
    CentredBoxMapping expected;
    ASSERT_TRUE(MapPaneToDesignScreen(Page(), expected));
    CentredBoxMapping mapping;
    ASSERT_TRUE(text->MapPaneToDesignScreen(mapping));
    EXPECT_EQ(mapping.SourceBox(), expected.SourceBox());
    EXPECT_EQ(mapping.DestinationBox(), expected.DestinationBox());
    EXPECT_FALSE(text->KindUsesDoubleScale()) << "a greeting card";

    // A banner: sized twice over, and without a design screen on the disc.
    Project banner(TheLayoutList(), TheProject().Records());
    banner.SetProjectKind(kBannerProjectKind);
    ASSERT_GT(banner.PaneCount(), 0);
    TXTAsset* bannerText = banner.Pane(0)->TextAssetOfSlot(Pane::kTextSlot);
    ASSERT_NE(bannerText, nullptr);
    EXPECT_TRUE(bannerText->KindUsesDoubleScale());
    EXPECT_FALSE(bannerText->MapPaneToDesignScreen(mapping));

    // A text asset outside any page answers neither.
    const TXTAsset loose;
    EXPECT_FALSE(loose.KindUsesDoubleScale());
    EXPECT_FALSE(loose.MapPaneToDesignScreen(mapping));
}

} // namespace
} // namespace zibs
