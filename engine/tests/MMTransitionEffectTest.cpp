/*
 * Runs transitions from a source surface onto a destination and checks the resulting pixels, the
 * timing and the shared measurements. Run hands the box to Perform, whose steps draw and then call
 * Pace; when Perform answers false, Run copies the whole box itself. Time comes from a hand clock
 * that moves on by gStep at each reading, so waiting is exact and repeatable, and with a step of 0
 * an effect that waits would hang. Copy and scroll costs are static members of the transition
 * class, so one run shapes the next and the tests reset them. The dissolve sequence and the dither
 * order are also checked on their own, without surfaces.
 */
#include "engine/MMTransitionEffect.h"

#include "engine/MMSurface.h"
#include "engine/tests/StageFixture.h"
#include "engine/tests/TransitionFixture.h"
#include "platform/Clock.h"
#include "platform/DrawContext.h"
#include "platform/Window.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr MMColor kRed = MMColor::MMColorFromRGB(255, 0, 0);
// The same red as a 32-bit pixel, the form in which Shown gives back what is in the window.
constexpr uint32_t kRedPixel = 0x00FF0000u;

// The hand clock: each reading advances it by gStep.
using transitionfixture::gNow;
using transitionfixture::gOnRead;
using transitionfixture::gStep;
using transitionfixture::HandClock;

// A 400 x 250 window surface (black) and a red 32-bit source of that size;
// the clock is the hand clock, standing still, and the measurements start
// fresh.
class MMTransitionEffectTest : public stagefixture::ShownControlTest {
protected:
    MMTransitionEffectTest() : ShownControlTest(UUBox(0, 0, 400, 250), plat::Box{0, 0, 440, 300}) {
        MMPalette256 palette{};
        fSource = MMMakeOffscreenSurface(32, UUBox(0, 0, 400, 250), palette);
        fSource->FillBox(fSource->Bounds(), kRed);
        // With gStep at 0 the clock reads 1000 until a test moves it, so a run started then has a
        // StartTime of exactly 1000.
        gNow = 1000;
        gStep = 0;
        plat::SetMillisecondSourceForTesting(HandClock);
        MMTransitionEffect::ResetMeasurements();
    }
    ~MMTransitionEffectTest() override {
        plat::SetMillisecondSourceForTesting(nullptr);
        // The measurements are static and outlive the test object; without this, the costs seen
        // here would change the step sizes and pacing of whatever runs next in the process.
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

    // Strip i spans i columns from the left edge, so the black area grows by one column a step. A
    // refused Pace ends the effect with false after fPaced was counted but before fPacedAt is
    // extended, so after a refusal fPaced is one more than the number of recorded times.
    bool Perform(const UUBox& box) override {
        fUses = {Destination()->UseCount(), Source()->UseCount()};
        // Steps count from 1 because Pace(i, n) lets step i through at i/n of the duration: with 5
        // steps in 1500 ms they are due at 300, 600 and so on, the last at the full 1500.
        for (int32_t i = 1; i <= fSteps; ++i) {
            FillBlackBox(UUBox(box.fLeft, box.fTop, box.fLeft + i, box.fBottom));
            if (fOnStep) fOnStep(i);
            ++fPaced;
            if (!Pace(i, fSteps)) return false;
            // Reads gNow directly, not through HandClock, so recording the time does not advance
            // it. The unsigned difference stays right when the clock wraps past zero.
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

// A transition takes the static default when it is constructed: the effect built while it is 700
// keeps 700, and the cut built earlier keeps 1500.
TEST_F(MMTransitionEffectTest, NewTransitionsTakeTheClassDefaults) {
    MMTransitionCut cut;
    EXPECT_EQ(cut.Duration(), 1500);
    EXPECT_EQ(cut.TimeLimit(), 3000);
    MMTransitionEffect::sDefaultDuration = 700;
    StripEffect effect(4);
    // Put back by hand before the checks, because the default is shared by all transitions
    // constructed later.
    MMTransitionEffect::sDefaultDuration = 1500;
    EXPECT_EQ(effect.Duration(), 700);
    EXPECT_EQ(cut.Duration(), 1500);
}

TEST_F(MMTransitionCutTest, CutCopiesTheBoxAndWaitsForNothing) {
    // The clock stands still: a cut that waited would never end.
    MMTransitionCut cut;
    cut.Run(&fSurface, fSource.Get(), UUBox(10, 20, 60, 70), nullptr);
    // Right and bottom edges of a box are exclusive: for (10, 20, 60, 70) the last copied pixel is
    // (59, 69), and column 60 stays black.
    EXPECT_EQ(Shown(10, 20), kRedPixel);
    EXPECT_EQ(Shown(59, 69), kRedPixel);
    EXPECT_EQ(Shown(60, 69), 0u);
    EXPECT_EQ(Shown(9, 20), 0u);
    // The use counts are back at 0 once the run is over, while the transition still remembers
    // which surfaces it used and when it started.
    EXPECT_EQ(fSurface.UseCount(), 0);
    EXPECT_EQ(fSource->UseCount(), 0);
    EXPECT_EQ(cut.Source(), fSource.Get());
    EXPECT_EQ(cut.Destination(), &fSurface);
    EXPECT_EQ(cut.StartTime(), 1000u);
}

// With the clock standing still the measured overhead would be 0; it is raised to 1, which keeps
// it usable as a divisor when the number of affordable copies is worked out. The cost per area has
// no such floor and becomes 0.
TEST_F(MMTransitionCutTest, FirstCutMeasuresTheCopyOverheadAtLeastOneMillisecond) {
    MMTransitionCut cut;
    cut.Run(&fSurface, fSource.Get(), UUBox(0, 0, 100, 100), nullptr);
    EXPECT_FALSE(MMTransitionEffect::sCopyOverheadToMeasure);
    EXPECT_EQ(MMTransitionEffect::sCopyOverhead, 1) << "no time passed: at least 1";
    EXPECT_EQ(MMTransitionEffect::sCopyCost, 0);
    EXPECT_EQ(MMTransitionEffect::sLargestCopyArea, 10000);

    // Measured once per program run: later cuts leave it alone.
    gStep = 5;
    // With 5 ms a reading, measuring the overhead again would give at least 5, so the unchanged 1
    // shows that it was not measured. The 100-pixel box is also below the record of 10000 and is
    // not timed for its cost.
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
    // 200 x 250 is 50000 pixels, below the record of 100000, so neither the cost nor the record
    // may move.
    MMTransitionCut().Run(&fSurface, fSource.Get(), UUBox(0, 0, 200, 250), nullptr);
    EXPECT_EQ(MMTransitionEffect::sCopyCost, cost);
    EXPECT_EQ(MMTransitionEffect::sLargestCopyArea, 100000);

    // A larger one is timed again: the slow clock makes it expensive.
    MMTransitionEffect::sLargestCopyArea = 50000;
    MMTransitionCut().Run(&fSurface, fSource.Get(), UUBox(0, 0, 300, 250), nullptr);
    EXPECT_EQ(MMTransitionEffect::sLargestCopyArea, 75000);
    // The cost is scaled to 100000 pixels: one reading of 100000 ms over 75000 pixels gives 100000
    // * 100000 / 75000 = 133333, rounded down.
    EXPECT_GE(MMTransitionEffect::sCopyCost, 133333) << "at least 100000 ms for 75000 pixels";
}

TEST_F(MMTransitionEffectTest, PaceWaitsUntilEachStepIsDue) {
    gStep = 1;
    StripEffect effect(5);
    effect.Run(&fSurface, fSource.Get(), UUBox(0, 0, 100, 100), nullptr);
    ASSERT_EQ(effect.fPacedAt.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        // Due times for i from 0 to 4 are 300, 600, 900, 1200 and 1500 ms. Pace may return late by
        // a few clock readings of 1 ms each, but not early.
        const uint32_t due = static_cast<uint32_t>((i + 1) * 1500 / 5);
        EXPECT_GE(effect.fPacedAt[i], due);
        EXPECT_LT(effect.fPacedAt[i], due + 5) << "the spin ends as soon as the step is due";
    }
    // The effect reported the box done: it was not copied over.
    EXPECT_EQ(Shown(2, 50), 0u);
    EXPECT_EQ(Shown(50, 50), 0u);
    // Each surface is held exactly once while the effect runs, and the counts below show that Run
    // gives both back.
    EXPECT_EQ(effect.fUses, (std::vector<int16_t>{1, 1}));
    EXPECT_EQ(fSurface.UseCount(), 0);
    EXPECT_EQ(fSource->UseCount(), 0);
}

TEST_F(MMTransitionEffectTest, EffectPastTheTimeLimitStopsAndTheBoxIsCopiedWhole) {
    gStep = 1;
    StripEffect effect(10);
    // Step 3 finds the run 3001 ms old.
    effect.fOnStep = [](int32_t i) {
        // The jump happens in the step hook, just before Pace, so the third pacing point is the
        // first to see a run older than the 3000 ms limit.
        if (i == 3) gNow += 3001;
    };
    effect.Run(&fSurface, fSource.Get(), UUBox(0, 0, 100, 100), nullptr);
    // The refused pacing point is counted in fPaced but leaves no recorded time, hence 3 against
    // 2.
    EXPECT_EQ(effect.fPaced, 3) << "stops at the next pacing point";
    EXPECT_EQ(effect.fPacedAt.size(), 2u);
    EXPECT_EQ(Shown(0, 50), kRedPixel) << "copied whole over the effect's strips";
    EXPECT_EQ(Shown(99, 99), kRedPixel);
    EXPECT_EQ(Shown(100, 50), 0u);
}

// The limit is inclusive: at 3000 ms the run goes on, at 3001 it stops. The later start lies 256
// ms before the 32-bit clock wraps, so 3001 ms on it reads 2745; the age is right only if taken as
// an unsigned difference.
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
        // The single step is due at 1500 ms, and all the elapsed values here are past that, so
        // Pace answers at once although the clock stands still.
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
    // Each of the four steps scrolls once, which gives the count of 4 checked after the run.
    effect.fOnStep = [&](int32_t) { EXPECT_TRUE(effect.ScrollBy(UUBox(0, 0, 100, 100), 2, 0)); };
    effect.Run(&fSurface, fSource.Get(), UUBox(0, 0, 100, 100), nullptr);
    EXPECT_EQ(effect.fPacedAt.size(), 4u);
    EXPECT_EQ(MMTransitionEffect::sScrollCount, 4);

    MMTransitionEffect::sScrollMeasuring = false;
    EXPECT_TRUE(effect.ScrollBy(UUBox(0, 0, 100, 100), 0, 3));
    // A scroll goes along one axis: (2, 0) and (0, 3) are accepted, while a shift with both parts
    // non-zero is refused.
    EXPECT_FALSE(effect.ScrollBy(UUBox(0, 0, 100, 100), 3, 3));
    EXPECT_EQ(MMTransitionEffect::sScrollCount, 4) << "counted only while measuring";
}

TEST_F(MMTransitionEffectTest, PaletteGoesToTheDestinationContext) {
    MMPalette256 palette{};
    palette.fEntries[5] = MMRGB{1, 2, 3, 99};
    MMTransitionCut cut;
    cut.Run(&fSurface, fSource.Get(), UUBox(0, 0, 10, 10), &palette);
    // The three colour parts arrive in order, but the fourth byte does not: 99 in the given entry
    // becomes 0 in the context.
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

// --- Bit counts and the dissolve sequence -------------------------------------------------------

TEST(MMBitCountTest, CountsBinaryDigits) {
    // Counts the digits needed to write the value in binary, not the bits that are set: 8 is 1000
    // and gives 4, and 1000 lies between 512 and 1023 and gives 10. Zero and negative values give
    // 0.
    const std::pair<int64_t, int32_t> cases[] = {{-5, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {7, 3},
                                                 {8, 4}, {1000, 10}, {65535, 16}, {65536, 17}, {INT64_MAX, 63}};
    for (const auto& [value, bits] : cases) EXPECT_EQ(MMBitCount(value), bits) << value;
}

TEST(MMDissolveSequenceTest, VisitsEveryCellOnceExceptTheOrigin) {
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1},  {1, 2},   {2, 1},  {3, 5},   {7, 1},  {1, 9},
                                                 {64, 64}, {100, 75}, {33, 17}, {1000, 3}, {800, 600}};
    for (const auto& [w, h] : sizes) {
        SCOPED_TRACE(testing::Message() << w << " x " << h);
        MMDissolveSequence sequence(w, h);
        ASSERT_TRUE(sequence.IsUsable());
        std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
        int64_t visits = 0;
        bool outside = false;
        // The bound ends the loop even if the sequence never reports its end, and lets it run past
        // the right number of visits so that the count check below fails instead of the test
        // hanging.
        while (!sequence.IsDone() && visits <= int64_t{w} * h) {
            const UUPoint cell = sequence.Next();
            ++visits;
            // A cell outside the grid is noted and skipped, because its index could fall outside
            // the vector.
            if (cell.fX < 0 || cell.fX >= w || cell.fY < 0 || cell.fY >= h) {
                outside = true;
                continue;
            }
            ++seen[static_cast<size_t>(cell.fY) * w + cell.fX];
        }
        EXPECT_FALSE(outside);
        EXPECT_EQ(visits, int64_t{w} * h - 1);
        EXPECT_EQ(seen[0], 0) << "the origin is its users' own last cell";
        // Counts the cells seen exactly once, so a cell missed and a cell visited twice both fail.
        // In a 1 x 1 grid there is nothing but the origin, and both sides are 0.
        EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), static_cast<ptrdiff_t>(seen.size() - 1));

        // Reset starts the same order again.
        MMDissolveSequence again(w, h);
        // The sequence has run to its end here; Reset has to bring it back to its first cell,
        // which is then compared with a fresh sequence over up to 20 cells.
        sequence.Reset();
        for (int i = 0; i < 20 && !again.IsDone(); ++i) EXPECT_EQ(sequence.Next(), again.Next());
    }
}

TEST(MMDissolveSequenceTest, TapMasksRunThroughEveryNonZeroValue) {
    // A grid 2 cells high holds register value 1 (cell (0, 1)), so the
    // sequence starts there and is done when the register comes back.
    for (int32_t n = 3; n <= 24; ++n) {
        // The register is as wide as the binary digits of both sides together: 2^(n-3) has n-2
        // digits and 2 has two, n in all. For n = 5 the grid is 4 x 2.
        MMDissolveSequence sequence(1 << (n - 3), 2);
        ASSERT_FALSE(sequence.IsDone());
        int64_t steps = 0;
        do {
            // Step moves the register by one value whether or not that value is a cell of the
            // grid: for n = 5 the 8 cells take 31 steps. The loop tests at the end because the
            // register must first leave its starting value before its return can count as the end.
            sequence.Step();
            ++steps;
        } while (!sequence.IsDone() && steps < (int64_t{1} << n));
        EXPECT_EQ(steps, (int64_t{1} << n) - 1) << n << " bits";
    }
    EXPECT_EQ(MMDissolveSequence::TapMask(32), 0xA3000000u);
    // No mask exists beyond 32 bits; 0 is the answer for such widths.
    EXPECT_EQ(MMDissolveSequence::TapMask(33), 0u);
}

TEST(MMDissolveSequenceTest, EmptyAndOversizedGridsAreDoneAtOnce) {
    EXPECT_TRUE(MMDissolveSequence(0, 5).IsDone());
    EXPECT_TRUE(MMDissolveSequence(5, 0).IsDone());
    EXPECT_TRUE(MMDissolveSequence(-3, -3).IsDone());
    // 65535 has 16 binary digits, so both sides just fit 32 bits. 65536 has 17, which would need
    // 34, so that grid is refused. A refused grid also reports done, so a loop until IsDone draws
    // nothing, and IsUsable tells it apart from a finished one.
    EXPECT_TRUE(MMDissolveSequence(65535, 65535).IsUsable()) << "32 register bits";
    const MMDissolveSequence tooLarge(65536, 65536);
    EXPECT_FALSE(tooLarge.IsUsable());
    EXPECT_TRUE(tooLarge.IsDone());
}

TEST_F(MMTransitionEffectTest, DitherOrderIsAFixedPermutation) {
    const uint16_t* order = MMTransitionEffect::DitherOrder();
    const std::vector<uint16_t> head(order, order + 10);
    const std::vector<uint16_t> tail(order + 4092, order + 4096);
    // Pins both ends of the table, so a change to the order shows up here even if it is still a
    // permutation.
    EXPECT_EQ(head, (std::vector<uint16_t>{41, 2083, 2238, 1924, 2785, 3436, 3286, 686, 2386, 3984}));
    EXPECT_EQ(tail, (std::vector<uint16_t>{302, 455, 1801, 4018}));
    std::vector<uint16_t> sorted(order, order + MMTransitionEffect::kDitherOrderSize);
    std::sort(sorted.begin(), sorted.end());
    // Sorted, the entries must be exactly 0, 1, 2 and so on, which rules out gaps and duplicates:
    // a dither that walks the whole table reaches each offset of its cell once.
    for (int i = 0; i < MMTransitionEffect::kDitherOrderSize; ++i) ASSERT_EQ(sorted[static_cast<size_t>(i)], i);
    EXPECT_EQ(MMTransitionEffect::DitherOrder(), order);
}

// --- The effects of the common transition ----------------------------------------------------------

namespace {

// A transition whose effect is one of the common effects; it notes what the
// effect answered and how long the run had taken when it ended.
class EffectProbe : public MMTransitionEffect {
public:
    using Effect = std::function<bool(EffectProbe&, const UUBox&)>;
    // A probe without an effect serves for calling the step calculations directly. It must not be
    // run, since calling an empty std::function throws.
    explicit EffectProbe(Effect effect = nullptr) : fEffect(std::move(effect)) {}

    // fElapsed counts from the run's start even when the effect restarts
    // the clock.
    bool Perform(const UUBox& box) override {
        const uint32_t start = StartTime();
        fAnswer = fEffect(*this, box);
        fElapsed = gNow.load() - start;
        return fAnswer;
    }

    using MMTransitionEffect::Begin;
    using MMTransitionEffect::Blinds;
    using MMTransitionEffect::CellDissolve;
    using MMTransitionEffect::DitherCopyPixels;
    using MMTransitionEffect::DitherDissolve;
    using MMTransitionEffect::DitherFillPixels;
    using MMTransitionEffect::DitherRectangles;
    using MMTransitionEffect::DitherThroughBlack;
    using MMTransitionEffect::PushFromBottom;
    using MMTransitionEffect::PushFromLeft;
    using MMTransitionEffect::PushFromRight;
    using MMTransitionEffect::PushFromTop;
    using MMTransitionEffect::RandomRows;
    using MMTransitionEffect::ScrollStep;
    using MMTransitionEffect::ThreePassDissolve;
    using MMTransitionEffect::WipeFromBottom;
    using MMTransitionEffect::WipeFromLeft;
    using MMTransitionEffect::WipeFromRight;
    using MMTransitionEffect::WipeFromTop;
    using MMTransitionEffect::WipeStep;
    using MMTransitionEffect::ZoomOpen;
    using MMTransitionEffect::ZoomSteps;

    // Public and replaceable after construction, so that a test can wrap the effect in a lambda
    // that captures its own locals.
    Effect fEffect;
    bool fAnswer = false;
    uint32_t fElapsed = 0;
};

// A destination with a pixel image of its own and no window.
class ImageDestination : public MMControlSurface {
public:
    // Holds the image by reference, so the image must outlive it. The base gets no window context;
    // pixel effects reach the image through GetBitmap and write straight into it.
    explicit ImageDestination(WinMMOffscreenSurface& image) : MMControlSurface(nullptr), fImage(image) {}
    bool GetBitmap(MMBitmap& bitmap) const override { return fImage.GetBitmap(bitmap); }

private:
    WinMMOffscreenSurface& fImage;
};

using MMTransitionEffectsTest = transitionfixture::TransitionTest;

} // namespace

TEST_F(MMTransitionEffectsTest, EveryEffectEndsExactlyOnTheNewImage) {
    struct Case {
        const char* name;
        EffectProbe::Effect effect;
        bool answer; // false: it gave up and the run copied the box
        bool paced;  // it took about the duration (more when it has more
                     // pacing points than milliseconds: each reading of the
                     // hand clock takes one)
    };
    // The order matters for the pushes: the first one after a reset measures scrolling without
    // waiting, and the later ones use its result and pace normally.
    const Case cases[] = {
        {"wipe from left", [](EffectProbe& p, const UUBox& b) { return p.WipeFromLeft(b); }, true, true},
        {"wipe from right", [](EffectProbe& p, const UUBox& b) { return p.WipeFromRight(b); }, true, true},
        {"wipe from top", [](EffectProbe& p, const UUBox& b) { return p.WipeFromTop(b); }, true, true},
        {"wipe from bottom", [](EffectProbe& p, const UUBox& b) { return p.WipeFromBottom(b); }, true, true},
        // The first push of the run measures scrolling and does not wait.
        {"push from left", [](EffectProbe& p, const UUBox& b) { return p.PushFromLeft(b); }, true, false},
        {"push from top", [](EffectProbe& p, const UUBox& b) { return p.PushFromTop(b); }, true, true},
        {"push from right", [](EffectProbe& p, const UUBox& b) { return p.PushFromRight(b); }, true, true},
        {"push from bottom", [](EffectProbe& p, const UUBox& b) { return p.PushFromBottom(b); }, true, true},
        {"zoom", [](EffectProbe& p, const UUBox& b) { return p.ZoomOpen(b); }, true, true},
        {"blinds", [](EffectProbe& p, const UUBox& b) { return p.Blinds(b); }, true, true},
        {"random rows", [](EffectProbe& p, const UUBox& b) { return p.RandomRows(b); }, true, true},
        {"cells", [](EffectProbe& p, const UUBox& b) { return p.CellDissolve(b); }, true, true},
        {"dither", [](EffectProbe& p, const UUBox& b) { return p.DitherDissolve(b); }, true, true},
        {"dither through black", [](EffectProbe& p, const UUBox& b) { return p.DitherThroughBlack(b); }, true,
         true},
        {"dither rectangles",
         [](EffectProbe& p, const UUBox& b) { return p.DitherRectangles(b, MMTransitionEffect::BoxOperation::kCopy); },
         true, true},
        {"three passes", [](EffectProbe& p, const UUBox& b) { return p.ThreePassDissolve(b); }, true, true},
        // A window has no pixel image to copy into.
        {"dither pixels", [](EffectProbe& p, const UUBox& b) { return p.DitherCopyPixels(b); }, false, false},
    };
    // Edges on no multiple of any step or tile; the 8-bit image goes through
    // its palette.
    const UUBox box(13, 7, 13 + 151, 7 + 93);
    for (WinMMOffscreenSurface* source : {fNew32.Get(), fNew8.Get()}) {
        // Resetting for each source makes the left push the measuring one in both passes, as the
        // table expects.
        MMTransitionEffect::ResetMeasurements();
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (source == fNew8.Get() ? ", 8-bit" : ", 32-bit"));
            // Puts the old image back first, so that new pixels left by the previous effect cannot
            // hide ones this effect failed to draw.
            fSurface.CopyFrom(*fOld, kBounds);
            EffectProbe probe(c.effect);
            probe.Run(&fSurface, source, box, nullptr);
            EXPECT_EQ(probe.fAnswer, c.answer);
            EXPECT_EQ(Mismatches(*source, box), 0);
            if (c.paced) {
                EXPECT_GE(probe.fElapsed, 1500u * 9 / 10);
            } else {
                EXPECT_LT(probe.fElapsed, 1000u);
            }
        }
    }
}

TEST_F(MMTransitionEffectsTest, StepSizesFollowTheMeasurements) {
    EffectProbe probe;
    const UUBox box(0, 0, 100, 100); // area 10000: one copy costs cost / 10 ms
    struct Case {
        int32_t cost, overhead, size;
        int32_t wipe, zoom;
    };
    // Affordable copies are the budget * 1000 / overhead, where the budget is the 1500 ms less one
    // full copy. A cost of 150 makes that copy 15 ms, so overhead 150000 gives 1485000 / 150000 =
    // 9 copies: zoom steps 9, wipe step 100 / 9 = 11. At cost 15000 the copy alone takes 1500 ms,
    // which leaves a single strip.
    const Case cases[] = {
        {150, 150, 100, 1, 100},         // budget 1485: 9900 copies
        {150, 150000, 100, 11, 9},       // 9 copies
        {150, 1000000, 100, 100, 1},     // 1 copy: one strip
        {15000, 150, 100, 100, 1},       // no budget left
        {0, 1, 2000000, 1, 1500000},     // copies limited by the size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cost << " / " << c.overhead);
        MMTransitionEffect::sCopyCost = c.cost;
        MMTransitionEffect::sCopyOverhead = c.overhead;
        EXPECT_EQ(probe.WipeStep(box, c.size), c.wipe);
        EXPECT_EQ(probe.ZoomSteps(box, c.size), c.zoom);
    }

    MMTransitionEffect::ResetMeasurements();
    struct Scroll {
        int32_t count, size, step;
    };
    // Budget 1485 and a measured 1485 ms: scrolls = count.
    const Scroll scrolls[] = {{100, 100, 1}, {200, 100, 1}, {30, 100, 4}, {15, 100, 8}, {1, 100, 100}, {1, 99, 100},
                              {50, 100, 2}};
    MMTransitionEffect::sScrollTime = 1485;
    for (const Scroll& s : scrolls) {
        MMTransitionEffect::sScrollCount = s.count;
        // The step is the size divided by the scrolls, rounded up, and above 2 raised to a
        // multiple of 4: 100 / 15 gives 7, then 8. It can exceed the size, as 99 pixels in one
        // scroll give 100.
        EXPECT_EQ(probe.ScrollStep(box, s.size), s.step) << s.count << " scrolls over " << s.size;
    }
    MMTransitionEffect::sScrollTime = 0;
    // ScrollStep is more than a query: while sScrollTime is 0 it also switches measuring on, which
    // stops Pace from waiting.
    EXPECT_EQ(probe.ScrollStep(box, 100), 2) << "never measured: a measuring run";
    EXPECT_TRUE(MMTransitionEffect::sScrollMeasuring);
}

TEST_F(MMTransitionEffectsTest, FirstPushMeasuresScrollingAndLaterPushesUseIt) {
    const UUBox box(0, 0, 100, 60);
    EffectProbe first([](EffectProbe& p, const UUBox& b) { return p.PushFromLeft(b); });
    first.Run(&fSurface, fNew32.Get(), box, nullptr);
    EXPECT_TRUE(first.fAnswer);
    EXPECT_FALSE(MMTransitionEffect::sScrollMeasuring);
    // 100 columns in steps of 2 make 50 scrolls.
    EXPECT_EQ(MMTransitionEffect::sScrollCount, 50) << "steps of 2";
    EXPECT_GT(MMTransitionEffect::sScrollTime, 0);
    EXPECT_LT(first.fElapsed, 200u) << "no waiting while measuring";
    EXPECT_EQ(Mismatches(*fNew32, box), 0);

    // 50 scrolls took sScrollTime: the next push takes the step that lets it
    // end within the budget, and waits for its steps.
    const int32_t measured = MMTransitionEffect::sScrollTime;
    fSurface.CopyFrom(*fOld, kBounds);
    EffectProbe second([](EffectProbe& p, const UUBox& b) { return p.PushFromTop(b); });
    int32_t step = 0;
    second.fEffect = [&](EffectProbe& p, const UUBox& b) {
        // Asks for the step just before the push does, with the same box and measurements, so both
        // get the same answer. Scrolling has been measured by now, so the extra call does not
        // start another measuring run.
        step = p.ScrollStep(b, b.Height());
        return p.PushFromTop(b);
    };
    second.Run(&fSurface, fNew32.Get(), box, nullptr);
    // Works out the expected step independently. Copying the 6000-pixel box costs 6000 * 150 /
    // 100000 = 9 ms, leaving 1491 ms; had the 50 scrolls taken 1491 ms, 50 would fit again, and 60
    // rows over 50 scrolls round up to a step of 2.
    const int64_t scrolls = int64_t{50} * (1500 - 6000 * 150 / 100000) / measured;
    const int32_t expected = scrolls > 60 ? 1 : static_cast<int32_t>((60 + scrolls - 1) / scrolls);
    EXPECT_EQ(step, expected <= 2 ? expected : (expected + 3) / 4 * 4);
    EXPECT_EQ(MMTransitionEffect::sScrollTime, measured) << "measured once";
    EXPECT_GE(second.fElapsed, 1400u);
    EXPECT_EQ(Mismatches(*fNew32, box), 0);
}

TEST_F(MMTransitionEffectsTest, EffectsThatCannotRunGiveUpAtOnce) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        UUBox box;
        EffectProbe::Effect effect;
    };
    // In the first push, one scroll took 1000 ms, so the budget holds one and the step becomes the
    // full 100 columns. In the second, the measuring step of 2 is already half of the 4 columns.
    // The random rows box is 481 rows high, one over the limit.
    const Case cases[] = {
        {"a push whose step is half the box",
         [] {
             MMTransitionEffect::sScrollTime = 1000;
             MMTransitionEffect::sScrollCount = 1;
         },
         UUBox(10, 10, 110, 60), [](EffectProbe& p, const UUBox& b) { return p.PushFromRight(b); }},
        {"a first push over a box too small to measure", [] {}, UUBox(10, 10, 14, 60),
         [](EffectProbe& p, const UUBox& b) { return p.PushFromLeft(b); }},
        {"a zoom the budget allows 11 copies",
         [] { MMTransitionEffect::sCopyOverhead = 1500 * 1000 / 11; },
         UUBox(10, 10, 110, 60), [](EffectProbe& p, const UUBox& b) { return p.ZoomOpen(b); }},
        {"random rows over more than 480 rows", [] {}, UUBox(10, 10, 20, 491),
         [](EffectProbe& p, const UUBox& b) { return p.RandomRows(b); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MMTransitionEffect::ResetMeasurements();
        // Runs after the reset, which would otherwise wipe out the measurements the case depends
        // on.
        c.setUp();
        const int32_t scrollTime = MMTransitionEffect::sScrollTime;
        fSurface.CopyFrom(*fOld, kBounds);
        // The clock stands still: an effect that waited would never end.
        gStep = 0;
        EffectProbe probe(c.effect);
        probe.Run(&fSurface, fNew32.Get(), c.box, nullptr);
        EXPECT_FALSE(probe.fAnswer);
        // An abandoned push must not leave measuring on, or later effects would race through
        // without waiting; nor may it record a scroll time it never measured.
        EXPECT_FALSE(MMTransitionEffect::sScrollMeasuring);
        EXPECT_EQ(MMTransitionEffect::sScrollTime, scrollTime);
        UUBox shown = c.box;
        // The tall box can reach below the surface, so the comparison is limited to pixels that
        // exist.
        shown.ClipTo(kBounds);
        EXPECT_EQ(Mismatches(*fNew32, shown), 0) << "copied at once";
    }
}

TEST_F(MMTransitionEffectsTest, CellDissolveLeavesBoxesBeyondItsCellsToTheRun) {
    EffectProbe probe([](EffectProbe& p, const UUBox& b) { return p.CellDissolve(b); });
    probe.Run(&fSurface, fNew32.Get(), UUBox(0, 0, 1100, 100), nullptr);
    EXPECT_FALSE(probe.fAnswer);
    EXPECT_EQ(Mismatches(*fNew32, UUBox(0, 0, 1100, 100)), 0);
}

TEST_F(MMTransitionEffectsTest, PixelDithersWriteTheDestinationsImageInTheDitherOrder) {
    UUOwned<WinMMOffscreenSurface> target = MMMakeOffscreenSurface(32, kBounds, MMPalette256{});
    Paint(*target, transitionfixture::OldColour);
    ImageDestination destination(*target);
    // 150 x 100 is no multiple of the 64-pixel cell, so the last column and row of cells are cut
    // off and offsets falling outside the box must be skipped.
    const UUBox box(5, 3, 5 + 150, 3 + 100);
    const uint16_t first = MMTransitionEffect::DitherOrder()[0];

    // At the first pacing point exactly the pixels at the first offset of
    // every 64 x 64 cell are new.
    int reads = 0;
    // Stays -1 if the second clock reading never comes, so the check for 0 cannot pass by
    // accident.
    int wrongAtFirstPace = -1;
    gOnRead = [&] {
        // The first reading is the start of the run and the second the first pacing point, when
        // one offset has been drawn.
        if (++reads != 2) return;
        wrongAtFirstPace = 0;
        for (int32_t y = box.fTop; y < box.fBottom; ++y)
            for (int32_t x = box.fLeft; x < box.fRight; ++x) {
                // An offset holds the column in its low six bits and the row above them, counted
                // from the box's corner. The first, 41, is column 41 of row 0; the third cell
                // across is just 22 columns wide, so four pixels are new: x 46 and 110 at y 3 and
                // 67.
                const bool isNew = (x - box.fLeft) % 64 == (first & 63) && (y - box.fTop) % 64 == (first >> 6);
                const uint32_t expected =
                    isNew ? transitionfixture::NewColour(x, y) : transitionfixture::OldColour(x, y);
                wrongAtFirstPace += transitionfixture::ColourAt(*target, x, y) != expected;
            }
    };
    EffectProbe copy([](EffectProbe& p, const UUBox& b) { return p.DitherDissolve(b); });
    copy.Run(&destination, fNew32.Get(), box, nullptr);
    // The hook captures locals by reference and would otherwise go on running at later clock
    // readings.
    gOnRead = nullptr;
    EXPECT_TRUE(copy.fAnswer);
    EXPECT_EQ(wrongAtFirstPace, 0);
    int wrong = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            wrong += transitionfixture::ColourAt(*target, x, y) !=
                     (box.Contains(UUPoint(x, y)) ? transitionfixture::NewColour(x, y)
                                                  : transitionfixture::OldColour(x, y));
    EXPECT_EQ(wrong, 0);

    // Through black: the box is wholly black once, half-way.
    Paint(*target, transitionfixture::OldColour);
    const UUBox small(5, 3, 5 + 70, 3 + 66);
    MMBitmap pixels;
    ASSERT_TRUE(target->GetBitmap(pixels));
    int mostBlack = 0;
    gOnRead = [&] {
        int black = 0;
        for (int32_t y = small.fTop; y < small.fBottom; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(pixels.PixelAddress(small.fLeft, y));
            for (int32_t x = 0; x < small.Width(); ++x) black += row[x] == 0;
        }
        // Keeps the largest count over all clock readings, so it reaches the full area if the box
        // was entirely black at one of them.
        mostBlack = std::max(mostBlack, black);
    };
    EffectProbe throughBlack([](EffectProbe& p, const UUBox& b) { return p.DitherThroughBlack(b); });
    throughBlack.Run(&destination, fNew32.Get(), small, nullptr);
    gOnRead = nullptr;
    EXPECT_TRUE(throughBlack.fAnswer);
    EXPECT_EQ(mostBlack, small.Area());
    EXPECT_GE(throughBlack.fElapsed, 1500u) << "two halves of 750 ms at least";
    EXPECT_EQ(throughBlack.Duration(), 1500) << "restored";
    EXPECT_EQ(transitionfixture::ColourAt(*target, 70, 60), transitionfixture::NewColour(70, 60));
    // The box ends at column 75, so (70, 60) has the new colour and (80, 60) must keep the old
    // one.
    EXPECT_EQ(transitionfixture::ColourAt(*target, 80, 60), transitionfixture::OldColour(80, 60));

    // Pixels of another depth are not copied.
    EffectProbe mixed([](EffectProbe& p, const UUBox& b) { return p.DitherCopyPixels(b); });
    mixed.Run(&destination, fNew8.Get(), box, nullptr);
    // The destination has a pixel image here, so the refusal comes from the 8-bit source not
    // matching its 32 bits.
    EXPECT_FALSE(mixed.fAnswer);
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
