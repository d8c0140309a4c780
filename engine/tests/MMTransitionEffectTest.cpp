#include "engine/MMTransitionEffect.h"

#include "engine/MMSurface.h"
#include "engine/tests/StageFixture.h"
#include "platform/Clock.h"
#include "platform/DrawContext.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr MMColor kRed = MMColor::MMColorFromRGB(255, 0, 0);
constexpr uint32_t kRedPixel = 0x00FF0000u;

// The hand clock: each reading advances it by gStep.
std::atomic<uint32_t> gNow{0};
std::atomic<uint32_t> gStep{0};
uint32_t HandClock() { return gNow.fetch_add(gStep.load()); }

// A 400 x 250 window surface (black) and a red 32-bit source of that size;
// the clock is the hand clock, standing still, and the measurements start
// fresh.
class MMTransitionEffectTest : public stagefixture::ShownControlTest {
protected:
    MMTransitionEffectTest() : ShownControlTest(UUBox(0, 0, 400, 250), plat::Box{0, 0, 440, 300}) {
        MMPalette256 palette{};
        fSource = MMMakeOffscreenSurface(32, UUBox(0, 0, 400, 250), palette);
        fSource->FillBox(fSource->Bounds(), kRed);
        gNow = 1000;
        gStep = 0;
        plat::SetMillisecondSourceForTesting(HandClock);
        MMTransitionEffect::ResetMeasurements();
    }
    ~MMTransitionEffectTest() override {
        plat::SetMillisecondSourceForTesting(nullptr);
        MMTransitionEffect::ResetMeasurements();
    }

    UUOwned<WinMMOffscreenSurface> fSource;
};

// An effect of n steps: each step blackens a strip, calls `onStep`, then
// paces. It records the clock after each pacing point, and the surfaces'
// use counts while it runs.
class StripEffect : public MMTransitionEffect {
public:
    explicit StripEffect(int32_t steps, bool reportsDone = true) : fSteps(steps), fReportsDone(reportsDone) {}

    bool Perform(const UUBox& box) override {
        fUses = {Destination()->UseCount(), Source()->UseCount()};
        for (int32_t i = 1; i <= fSteps; ++i) {
            FillBlackBox(UUBox(box.fLeft, box.fTop, box.fLeft + i, box.fBottom));
            if (fOnStep) fOnStep(i);
            ++fPaced;
            if (!Pace(i, fSteps)) return false;
            fPacedAt.push_back(gNow.load() - StartTime());
        }
        return fReportsDone;
    }

    int32_t fSteps;
    bool fReportsDone;
    std::function<void(int32_t)> fOnStep;
    int32_t fPaced = 0;
    std::vector<uint32_t> fPacedAt;
    std::vector<int16_t> fUses;
};

using MMTransitionCutTest = MMTransitionEffectTest;

} // namespace

TEST_F(MMTransitionEffectTest, NewTransitionsTakeTheClassDefaults) {
    MMTransitionCut cut;
    EXPECT_EQ(cut.Duration(), 1500);
    EXPECT_EQ(cut.TimeLimit(), 3000);
    MMTransitionEffect::sDefaultDuration = 700;
    StripEffect effect(4);
    MMTransitionEffect::sDefaultDuration = 1500;
    EXPECT_EQ(effect.Duration(), 700);
    EXPECT_EQ(cut.Duration(), 1500);
}

TEST_F(MMTransitionCutTest, CutCopiesTheBoxAndWaitsForNothing) {
    // The clock stands still: a cut that waited would never end.
    MMTransitionCut cut;
    cut.Run(&fSurface, fSource.Get(), UUBox(10, 20, 60, 70), nullptr);
    EXPECT_EQ(Shown(10, 20), kRedPixel);
    EXPECT_EQ(Shown(59, 69), kRedPixel);
    EXPECT_EQ(Shown(60, 69), 0u);
    EXPECT_EQ(Shown(9, 20), 0u);
    EXPECT_EQ(fSurface.UseCount(), 0);
    EXPECT_EQ(fSource->UseCount(), 0);
    EXPECT_EQ(cut.Source(), fSource.Get());
    EXPECT_EQ(cut.Destination(), &fSurface);
    EXPECT_EQ(cut.StartTime(), 1000u);
}

TEST_F(MMTransitionCutTest, FirstCutMeasuresTheCopyOverheadAtLeastOneMillisecond) {
    MMTransitionCut cut;
    cut.Run(&fSurface, fSource.Get(), UUBox(0, 0, 100, 100), nullptr);
    EXPECT_FALSE(MMTransitionEffect::sCopyOverheadToMeasure);
    EXPECT_EQ(MMTransitionEffect::sCopyOverhead, 1) << "no time passed: at least 1";
    EXPECT_EQ(MMTransitionEffect::sCopyCost, 0);
    EXPECT_EQ(MMTransitionEffect::sLargestCopyArea, 10000);

    // Measured once per program run: later cuts leave it alone.
    gStep = 5;
    MMTransitionCut().Run(&fSurface, fSource.Get(), UUBox(0, 0, 10, 10), nullptr);
    EXPECT_EQ(MMTransitionEffect::sCopyOverhead, 1);
}

TEST_F(MMTransitionCutTest, CutTimesOnlyCopiesLargerThanAnyBefore) {
    // Each clock reading advances 10 ms: the timed copy takes a positive
    // multiple of 10 ms, so with an area of 100000 pixels the cost in
    // milliseconds per 100000 pixels is that elapsed time itself.
    gStep = 10;
    MMTransitionCut().Run(&fSurface, fSource.Get(), UUBox(0, 0, 400, 250), nullptr);
    EXPECT_EQ(MMTransitionEffect::sLargestCopyArea, 100000);
    const int32_t cost = MMTransitionEffect::sCopyCost;
    EXPECT_GE(cost, 10);
    EXPECT_EQ(cost % 10, 0);
    EXPECT_GE(MMTransitionEffect::sCopyOverhead, 10);
    EXPECT_EQ(Shown(399, 249), kRedPixel);

    // A smaller area copies without timing, even on a slow clock.
    gStep = 100000;
    MMTransitionCut().Run(&fSurface, fSource.Get(), UUBox(0, 0, 200, 250), nullptr);
    EXPECT_EQ(MMTransitionEffect::sCopyCost, cost);
    EXPECT_EQ(MMTransitionEffect::sLargestCopyArea, 100000);

    // A larger one is timed again: the slow clock makes it expensive.
    MMTransitionEffect::sLargestCopyArea = 50000;
    MMTransitionCut().Run(&fSurface, fSource.Get(), UUBox(0, 0, 300, 250), nullptr);
    EXPECT_EQ(MMTransitionEffect::sLargestCopyArea, 75000);
    EXPECT_GE(MMTransitionEffect::sCopyCost, 133333) << "at least 100000 ms for 75000 pixels";
}

TEST_F(MMTransitionEffectTest, PaceWaitsUntilEachStepIsDue) {
    gStep = 1;
    StripEffect effect(5);
    effect.Run(&fSurface, fSource.Get(), UUBox(0, 0, 100, 100), nullptr);
    ASSERT_EQ(effect.fPacedAt.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const uint32_t due = static_cast<uint32_t>((i + 1) * 1500 / 5);
        EXPECT_GE(effect.fPacedAt[i], due);
        EXPECT_LT(effect.fPacedAt[i], due + 5) << "the spin ends as soon as the step is due";
    }
    // The effect reported the box done: it was not copied over.
    EXPECT_EQ(Shown(2, 50), 0u);
    EXPECT_EQ(Shown(50, 50), 0u);
    EXPECT_EQ(effect.fUses, (std::vector<int16_t>{1, 1}));
    EXPECT_EQ(fSurface.UseCount(), 0);
    EXPECT_EQ(fSource->UseCount(), 0);
}

TEST_F(MMTransitionEffectTest, EffectPastTheTimeLimitStopsAndTheBoxIsCopiedWhole) {
    gStep = 1;
    StripEffect effect(10);
    // Step 3 finds the run 3001 ms old.
    effect.fOnStep = [](int32_t i) {
        if (i == 3) gNow += 3001;
    };
    effect.Run(&fSurface, fSource.Get(), UUBox(0, 0, 100, 100), nullptr);
    EXPECT_EQ(effect.fPaced, 3) << "stops at the next pacing point";
    EXPECT_EQ(effect.fPacedAt.size(), 2u);
    EXPECT_EQ(Shown(0, 50), kRedPixel) << "copied whole over the effect's strips";
    EXPECT_EQ(Shown(99, 99), kRedPixel);
    EXPECT_EQ(Shown(100, 50), 0u);
}

TEST_F(MMTransitionEffectTest, PaceGivesUpOnlyPastTheLimitAcrossTheClockWrap) {
    struct Case {
        uint32_t start;
        uint32_t elapsed;
        bool goesOn;
    };
    const Case cases[] = {
        {1000, 3000, true}, {1000, 3001, false}, {0xFFFFFF00u, 2999, true}, {0xFFFFFF00u, 3001, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.elapsed);
        gNow = c.start;
        gStep = 0;
        StripEffect effect(1);
        effect.fOnStep = [&](int32_t) { gNow = c.start + c.elapsed; };
        effect.Run(&fSurface, fSource.Get(), UUBox(0, 0, 10, 10), nullptr);
        EXPECT_EQ(effect.fPacedAt.size() == 1, c.goesOn);
    }
}

TEST_F(MMTransitionEffectTest, ScrollMeasuringRunsPaceWithoutWaitingAndCountsScrolls) {
    // The clock stands still and the steps are due later: only the
    // measuring run lets them through.
    MMTransitionEffect::sScrollMeasuring = true;
    StripEffect effect(4);
    effect.fOnStep = [&](int32_t) { EXPECT_TRUE(effect.ScrollBy(UUBox(0, 0, 100, 100), 2, 0)); };
    effect.Run(&fSurface, fSource.Get(), UUBox(0, 0, 100, 100), nullptr);
    EXPECT_EQ(effect.fPacedAt.size(), 4u);
    EXPECT_EQ(MMTransitionEffect::sScrollCount, 4);

    MMTransitionEffect::sScrollMeasuring = false;
    EXPECT_TRUE(effect.ScrollBy(UUBox(0, 0, 100, 100), 0, 3));
    EXPECT_FALSE(effect.ScrollBy(UUBox(0, 0, 100, 100), 3, 3));
    EXPECT_EQ(MMTransitionEffect::sScrollCount, 4) << "counted only while measuring";
}

TEST_F(MMTransitionEffectTest, PaletteGoesToTheDestinationContext) {
    MMPalette256 palette{};
    palette.fEntries[5] = MMRGB{1, 2, 3, 99};
    MMTransitionCut cut;
    cut.Run(&fSurface, fSource.Get(), UUBox(0, 0, 10, 10), &palette);
    EXPECT_EQ(fSurface.DC()->Palette()[5], (plat::PaletteEntry{1, 2, 3, 0}));
    MMTransitionCut().Run(&fSurface, fSource.Get(), UUBox(0, 0, 10, 10), nullptr);
    EXPECT_EQ(fSurface.DC()->Palette()[5], (plat::PaletteEntry{1, 2, 3, 0})) << "none given: kept";
}

TEST_F(MMTransitionEffectTest, CommonTransitionWithoutEffectCopiesTheBox) {
    MMTransitionEffect plain;
    plain.Run(&fSurface, fSource.Get(), UUBox(5, 5, 15, 15), nullptr);
    EXPECT_EQ(Shown(5, 5), kRedPixel);
    EXPECT_EQ(Shown(15, 15), 0u);
    // Missing surfaces are refused rather than used.
    plain.Run(nullptr, fSource.Get(), UUBox(0, 0, 10, 10), nullptr);
    plain.Run(&fSurface, nullptr, UUBox(0, 0, 10, 10), nullptr);
    MMTransitionCut().Run(nullptr, nullptr, UUBox(0, 0, 10, 10), nullptr);
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
