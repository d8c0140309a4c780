// The preview's visuals and interpreters: the magnified view's scrolling
// range, both views' drawing of their surfaces, the hot areas' press and
// double click, and the strips' scrolling by the time between events.

#include "zibs/preview/PreviewVisuals.h"

#include "engine/MMSurface.h"
#include "zibs/Agent.h"
#include "zibs/scenes/SceneServices.h"
#include "zibs/tests/SceneFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace zibs {
namespace {

using scenefixture::Event;

// A 32-bit surface: the top half red, the bottom half blue.
WinMMOffscreenSurface* TwoColours(ArtistAgent& agent, int32_t width, int32_t height) {
    WinMMOffscreenSurface* surface = agent.CreateSurfaceFilled(Size(width, height), MMColor::MMColorFromRGB(255, 0, 0));
    if (surface != nullptr) {
        surface->FillBox(UUBox(0, height / 2, width, height), MMColor::MMColorFromRGB(0, 0, 255));
    }
    return surface;
}

TEST(MagnifiedVisualTest, ScrollsWithinItsRange) {
    struct Step {
        char direction; // u d l r
        int16_t n;
        int32_t vertical;
        int32_t horizontal;
    };
    ArtistAgent agent;
    MagnifiedVisual visual(agent.CreateSurface(Size(300, 500)), UUBox(10, 10, 110, 110), Size(300, 500), nullptr, 300);
    EXPECT_EQ(visual.VerticalMinimum(), -400);
    EXPECT_EQ(visual.HorizontalMinimum(), -200);
    const Step steps[] = {
        {'u', 50, 0, 0},       // already at the start
        {'d', 150, -150, 0},   {'d', 300, -400, 0}, // the second stops at the end
        {'d', 10, -400, 0},    {'u', 30, -370, 0},  {'u', 1000, 0, 0},
        {'r', 120, 0, -120},   {'r', 120, 0, -200}, {'l', 500, 0, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(1, s.direction) + std::to_string(s.n));
        switch (s.direction) {
        case 'u': visual.ScrollUp(s.n); break;
        case 'd': visual.ScrollDown(s.n); break;
        case 'l': visual.ScrollLeft(s.n); break;
        default: visual.ScrollRight(s.n); break;
        }
        EXPECT_EQ(visual.VerticalOffset(), s.vertical);
        EXPECT_EQ(visual.HorizontalOffset(), s.horizontal);
    }
    // A surface smaller than its box does not scroll at all.
    MagnifiedVisual small(agent.Surface(), UUBox(0, 0, 400, 600), Size(300, 500), nullptr, 300);
    EXPECT_EQ(small.VerticalMinimum(), 0);
    small.ScrollDown(100);
    small.ScrollRight(100);
    EXPECT_EQ(small.VerticalOffset(), 0);
    EXPECT_EQ(small.HorizontalOffset(), 0);
}

TEST(MagnifiedVisualTest, BothViewsDrawTheirSurfacesInTheirBoxes) {
    ArtistAgent sourceAgent;
    ArtistAgent targetAgent;
    WinMMOffscreenSurface* source = TwoColours(sourceAgent, 40, 80);
    WinMMOffscreenSurface* target = targetAgent.CreateSurfaceFilled(Size(200, 200), MMColor::MMColorFromRGB(0, 255, 0));
    ASSERT_NE(source, nullptr);
    ASSERT_NE(target, nullptr);
    ArtistVisual whole(source, UUBox(10, 10, 50, 90), 300);
    whole.DrawContent(*target);
    EXPECT_EQ(stagefixture::RgbAt(*target, 12, 12), 0xFF0000u);
    EXPECT_EQ(stagefixture::RgbAt(*target, 12, 88), 0x0000FFu);
    EXPECT_EQ(stagefixture::RgbAt(*target, 52, 12), 0x00FF00u);
    // Through a 40 x 40 box: the top half, then scrolled down the bottom.
    MagnifiedVisual magnified(source, UUBox(100, 100, 140, 140), Size(40, 80), nullptr, 300);
    magnified.DrawContent(*target);
    EXPECT_EQ(stagefixture::RgbAt(*target, 120, 138), 0xFF0000u);
    magnified.ScrollDown(40);
    magnified.DrawContent(*target);
    EXPECT_EQ(stagefixture::RgbAt(*target, 120, 102), 0x0000FFu);
    EXPECT_EQ(stagefixture::RgbAt(*target, 120, 141), 0x00FF00u); // nothing past the box
}

// Services whose application palette gives index 0 a colour.
class PaletteServices : public SceneServices {
public:
    PaletteServices() { fPalette.fEntries[0] = MMRGB::MMRGBFromValues(0x12, 0x34, 0x56); }
    const MMPalette256* ApplicationPalette() override { return fHasPalette ? &fPalette : nullptr; }
    MMPalette256 fPalette{};
    bool fHasPalette = true;
};

TEST(MagnifiedVisualTest, AnEightBitSurfaceTakesTheApplicationsPalette) {
    PaletteServices services;
    SetSceneServices(&services);
    ArtistAgent targetAgent;
    WinMMOffscreenSurface* target = targetAgent.CreateSurfaceFilled(Size(40, 40), MMColor::MMColorFromRGB(0, 255, 0));
    ASSERT_NE(target, nullptr);
    // Every index 0; its own colour table is black.
    UUOwned<WinMMOffscreenSurface> source = MMMakeOffscreenSurface(8, UUBox(0, 0, 10, 10), MMPalette256{});
    ASSERT_TRUE(source.IsSet());
    ArtistVisual visual(source.Get(), UUBox(0, 0, 10, 10), 300);
    visual.DrawContent(*target);
    EXPECT_EQ(stagefixture::RgbAt(*target, 5, 5), 0x123456u);
    // Without an application palette there are no colours to draw with.
    services.fHasPalette = false;
    ArtistVisual other(source.Get(), UUBox(20, 20, 30, 30), 300);
    other.DrawContent(*target);
    EXPECT_EQ(stagefixture::RgbAt(*target, 25, 25), 0x00FF00u);
    SetSceneServices(nullptr);
}

class PreviewInterpretersTest : public scenefixture::SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        StartScene(fScene);
        fScene->fPassOn = false;
    }
    static MMStageEvent MouseEvent(int32_t flags) {
        return MMStageEvent::Mouse(static_cast<int32_t>(scenefixture::gNow), plat::Point{5, 5}, flags);
    }
};

TEST_F(PreviewInterpretersTest, APagePressPicksAndADoubleClickOpens) {
    PaneMouseInterpreter pane(Stage(), fScene->MakeEventCommand(57, 3), fScene->MakeEventCommand(58, 3), nullptr, 3);
    struct Case {
        int32_t flags;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {0, {}},                                                          // a move
        {MMStageEvent::kButtonPressed | MMStageEvent::kButtonHeld, {{57, 3}}},
        {MMStageEvent::kButtonReleased, {}},
        {MMStageEvent::kDoubleClick | MMStageEvent::kButtonHeld, {{58, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_FALSE(pane.HandleEvent(MouseEvent(c.flags)));
        Tick();
        EXPECT_EQ(fScene->TakeEvents(), c.events);
    }
}

TEST_F(PreviewInterpretersTest, AStripScrollsByTheTimeSinceItsPreviousEvent) {
    ArtistAgent agent;
    MagnifiedVisual visual(agent.CreateSurface(Size(100, 1000)), UUBox(0, 0, 100, 100), Size(100, 1000), nullptr, 300);
    ScrollMouseInterpreter down(Stage(), nullptr, &visual, ScrollMouseInterpreter::kDown);
    down.MouseEntered();
    scenefixture::gNow += 500;
    EXPECT_FALSE(down.HandleEvent(MouseEvent(0))); // the first event starts the clock
    EXPECT_EQ(visual.VerticalOffset(), 0);
    scenefixture::gNow += 50;
    down.HandleEvent(MouseEvent(0));
    EXPECT_EQ(visual.VerticalOffset(), -10);
    scenefixture::gNow += 4; // 0.8 pixel: nothing yet, the clock moves on
    down.HandleEvent(MouseEvent(0));
    EXPECT_EQ(visual.VerticalOffset(), -10);
    // Leaving and entering again starts over.
    down.MouseEntered();
    scenefixture::gNow += 1000;
    down.HandleEvent(MouseEvent(0));
    EXPECT_EQ(visual.VerticalOffset(), -10);
    ScrollMouseInterpreter up(Stage(), nullptr, &visual, ScrollMouseInterpreter::kUp);
    up.MouseEntered();
    up.HandleEvent(MouseEvent(0));
    scenefixture::gNow += 25;
    up.HandleEvent(MouseEvent(0));
    EXPECT_EQ(visual.VerticalOffset(), -5);
}

} // namespace
} // namespace zibs
