/*
 * Checks the palette ramp's arithmetic, then runs the window transitions from an old image to a
 * new one and checks the frames on the way as well as the last one. The tests steer the run
 * through the fixture's globals: gStep and gNow belong to its clock, and gOnRead lets a test look
 * at the window while a transition is still running. RecordingSurface gives the same view from the
 * palette side, noting what a fade sets on its source. Expected fade colours come from
 * MMPaletteRamp::Channel itself, so they are only as good as the hand-computed values in the first
 * ramp test.
 */
#include "engine/MMTransitions.h"

#include "engine/MMSurface.h"
#include "engine/tests/TransitionFixture.h"
#include "platform/DrawContext.h"
#include "platform/tests/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using transitionfixture::ColourAt;
using transitionfixture::gNow;
using transitionfixture::gOnRead;
using transitionfixture::gStep;
using transitionfixture::NewColour;
using transitionfixture::NewPalette;
using transitionfixture::OldColour;

using MMTransitionsTest = transitionfixture::TransitionTest;

// Serves both as the dark end of the expected ramps and as the scene palette expected from a fade
// that never took one.
constexpr MMPalette256 kBlack{};

// 0xRRGGBB with each channel through step i of an n-step ramp: from black
// to the colour (fading in) or from the colour to black.
uint32_t FadedIn(uint32_t rgb, int32_t n, int32_t i) {
    // Each channel is ramped on its own and shifted back, so rounding in one can't borrow from its
    // neighbour. For 0xFF00C8 at step 0 of 10, 255 gives 25, 0 stays 0 and 200 gives 20, which
    // makes 0x190014.
    uint32_t out = 0;
    for (int shift : {16, 8, 0})
        out |= uint32_t{MMPaletteRamp::Channel(0, static_cast<int32_t>((rgb >> shift) & 255), n, i)} << shift;
    return out;
}
uint32_t FadedOut(uint32_t rgb, int32_t n, int32_t t) {
    // The same split with the ends swapped: 0xFF00C8 at step 0 of 10 gives 229, 0 and 180, so
    // 0xE500B4. Step n - 1 is black.
    uint32_t out = 0;
    for (int shift : {16, 8, 0})
        out |= uint32_t{MMPaletteRamp::Channel(static_cast<int32_t>((rgb >> shift) & 255), 0, n, t)} << shift;
    return out;
}

// A drawing surface over another's pixels and context that notes every
// palette set on it (and calls fOnSet first).
class RecordingSurface : public MMDrawingSurface {
public:
    explicit RecordingSurface(WinMMOffscreenSurface& inner) : MMDrawingSurface(inner.DC()) {
        // GetImage has to come before the clip box, which is taken from the bounds it fills in.
        // Sharing the inner surface's context and image makes a transition run on this object show
        // the inner surface's pixels.
        inner.GetImage(fImage);
        fPalette = inner.Palette();
        fClipBox = fImage.fBounds;
    }
    void SetPalette(const MMPalette256& palette) override {
        // The callback runs before the new palette is recorded or applied, so it still sees the
        // window as the previous step left it. The test for an empty fOnSet is needed because
        // calling an empty std::function throws.
        if (fOnSet) fOnSet();
        fSet.push_back(palette);
        MMDrawingSurface::SetPalette(palette);
    }

    std::vector<MMPalette256> fSet;
    std::function<void()> fOnSet;
};

// Keeps the values that differ from the one before.
template <class T>
void AddChanged(std::vector<T>& list, const T& value) {
    // Only neighbours are compared: 3, 3, 4, 3 is kept as 3, 4, 3. The empty test comes first
    // because back() on an empty vector is undefined.
    if (list.empty() || !(list.back() == value)) list.push_back(value);
}

} // namespace

// --- Palette ramp ------------------------------------------------------------------------------------

TEST(MMPaletteRampTest, StepsFollowTheFixedPointIncrements) {
    // Step i lies i + 1 increments from the start, so step 0 has already moved. From 0 to 255 in
    // 10 steps the increment is 25.5: step 0 is 25.5, giving 25, and step 4 is 127.5, giving 127.
    // Going down, step 0 is 229.5, giving 229. With one step or none the result is the final
    // value.
    struct Case {
        int32_t start, final, steps, i, value;
    };
    // Hand-computed: the increment truncates toward zero, the shift rounds
    // down.
    const Case cases[] = {
        {0, 255, 10, 0, 25},   {0, 255, 10, 4, 127},  {0, 255, 10, 9, 255}, {255, 0, 10, 0, 229},
        {255, 0, 10, 9, 0},    {200, 100, 3, 0, 166}, {200, 100, 3, 1, 133}, {200, 100, 3, 2, 100},
        {100, 200, 3, 0, 133}, {100, 200, 3, 1, 166}, {7, 9, 1, 0, 9},       {7, 9, 0, 0, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " -> " << c.final << " in " << c.steps << ", step " << c.i);
        EXPECT_EQ(MMPaletteRamp::Channel(c.start, c.final, c.steps, c.i), c.value);
        // The same numbers go through a whole palette, to show that Step agrees with Channel. Red
        // and blue carry the value while green stays 0.
        MMPalette256 start{}, final{};
        start.fEntries[3] = MMRGB::MMRGBFromValues(static_cast<uint8_t>(c.start), 0, static_cast<uint8_t>(c.start));
        final.fEntries[3] = MMRGB::MMRGBFromValues(static_cast<uint8_t>(c.final), 0, static_cast<uint8_t>(c.final));
        const MMPalette256 step = MMPaletteRamp(start, final, c.steps).Step(c.i);
        EXPECT_EQ(step.fEntries[3].fRed, c.value);
        EXPECT_EQ(step.fEntries[3].fBlue, c.value);
    }
}

TEST(MMPaletteRampTest, TheLastStepIsTheFinalPaletteExactly) {
    // A fixed seed gives the same colours on each run with a given C library. The calls to rand
    // sit in braced lists, which are evaluated left to right, so their order is fixed too.
    std::srand(7);
    for (int32_t steps : {1, 2, 3, 10, 64, 255, 1000}) {
        SCOPED_TRACE(steps);
        MMPalette256 start{}, final{};
        for (int e = 0; e < MMPalette256::kEntries; ++e) {
            start.fEntries[e] = MMRGB{static_cast<uint8_t>(std::rand()), static_cast<uint8_t>(std::rand()),
                                      static_cast<uint8_t>(std::rand()), 0};
            final.fEntries[e] = MMRGB{static_cast<uint8_t>(std::rand()), static_cast<uint8_t>(std::rand()),
                                      static_cast<uint8_t>(std::rand()), 0};
        }
        const MMPaletteRamp ramp(start, final, steps);
        EXPECT_EQ(ramp.Step(steps - 1), final);
        // Step 0 is within one step's change of the start.
        const MMPalette256 first = ramp.Step(0);
        // The 1 allows for the integer division and the rounding down. From 200 to 100 in 3 steps,
        // step 0 is 166: a distance of 34, exactly 100 / 3 + 1.
        for (int e = 0; e < MMPalette256::kEntries; ++e) {
            const int32_t change = std::abs(int32_t{start.fEntries[e].fRed} - final.fEntries[e].fRed);
            EXPECT_LE(std::abs(int32_t{first.fEntries[e].fRed} - start.fEntries[e].fRed), change / steps + 1);
        }
    }
}

// --- Random dissolve -------------------------------------------------------------------------------

TEST_F(MMTransitionsTest, RandomDissolveUncoversEachCellOnceAndTheOriginLast) {
    // 8 x 8 cells over a 96 x 64 box: 12 x 8 cells, fewer than 1000, so the
    // clock is read after every cell.
    constexpr int32_t kColumns = 12, kRows = 8;
    const UUBox box(0, 0, kColumns * 8, kRows * 8);
    std::vector<int> newCells;
    bool partial = false;
    bool originLast = false;
    // Each call scans the whole window and counts the cells that are completely new. A cell has 8
    // x 8 = 64 pixels, so one that is neither 64 new nor 64 old was caught half drawn and sets
    // partial.
    gOnRead = [&] {
        const std::vector<uint32_t> shown = ShownPixels();
        int count = 0;
        for (int32_t row = 0; row < kRows; ++row) {
            for (int32_t column = 0; column < kColumns; ++column) {
                int isNew = 0, isOld = 0;
                for (int32_t y = row * 8; y < row * 8 + 8; ++y)
                    for (int32_t x = column * 8; x < column * 8 + 8; ++x) {
                        isNew += At(shown, x, y) == NewColour(x, y);
                        isOld += At(shown, x, y) == OldColour(x, y);
                    }
                partial |= isNew != 64 && isOld != 64;
                count += isNew == 64;
            }
        }
        // With 95 of the 96 cells new, an origin pixel that is still old means the one cell left
        // is the origin's.
        if (count == kColumns * kRows - 1 && At(shown, 0, 0) == OldColour(0, 0)) originLast = true;
        AddChanged(newCells, count);
    };
    gStep = 10;
    WinMMTransitionRandomDissolve dissolve(8, 8);
    dissolve.Run(&fSurface, fNew32.Get(), box, nullptr);
    // The hook holds references to this test's locals, so it is cleared before the ASSERT below,
    // which can leave the function early.
    gOnRead = nullptr;
    EXPECT_FALSE(partial);
    EXPECT_TRUE(originLast);
    // One more cell at each pacing point, from none to all but the origin.
    ASSERT_EQ(newCells.size(), static_cast<size_t>(kColumns * kRows));
    for (size_t i = 0; i < newCells.size(); ++i) EXPECT_EQ(newCells[i], static_cast<int>(i));
    EXPECT_EQ(Mismatches(*fNew32, box), 0);
    EXPECT_GE(gNow - dissolve.StartTime(), 1500u) << "paced over the duration";
}

TEST_F(MMTransitionsTest, RandomDissolveEndsOnTheNewImageForEveryCellSize) {
    struct Case {
        int32_t cellWidth, cellHeight;
        UUBox box;
    };
    // The first box is 151 x 93, which leaves a last column 7 pixels wide and a last row 5 pixels
    // high. The 5 x 3 cells fit their box exactly, 40 by 40, and at 1600 cells they go past the
    // 1000 that the test above stays under.
    const Case cases[] = {
        {8, 8, UUBox(13, 7, 164, 100)},  // partial cells at the right and bottom
        {5, 3, UUBox(0, 0, 200, 120)},
        {50, 50, UUBox(20, 30, 50, 50)}, // one cell larger than the box
        {1, 1, UUBox(20, 10, 80, 50)},   // single pixels from the image
        {0, 4, UUBox(20, 10, 80, 50)},   // no cells: the box is copied
    };
    for (WinMMOffscreenSurface* source : {fNew32.Get(), fNew8.Get()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.cellWidth << " x " << c.cellHeight
                                            << (source == fNew8.Get() ? ", 8-bit" : ", 32-bit"));
            // Puts the old image back, since pixels left by the case before could otherwise hide a
            // cell that this one missed.
            fSurface.CopyFrom(*fOld, kBounds);
            WinMMTransitionRandomDissolve dissolve(c.cellWidth, c.cellHeight);
            dissolve.Run(&fSurface, source, c.box, nullptr);
            EXPECT_EQ(Mismatches(*source, c.box), 0);
        }
    }
}

// --- Buffer dissolve -------------------------------------------------------------------------------

TEST_F(MMTransitionsTest, BufferDissolveShowsOldAndNewPixelsOnlyAndEndsOnTheNewImage) {
    const UUBox box(30, 20, 90, 60); // 2400 pixels: shown every 32 pixels
    for (WinMMOffscreenSurface* source : {fNew32.Get(), fNew8.Get()}) {
        SCOPED_TRACE(source == fNew8.Get() ? "8-bit" : "32-bit");
        fSurface.CopyFrom(*fOld, kBounds);
        int mixed = 0;
        std::vector<int> newPixels;
        gOnRead = [&] {
            const std::vector<uint32_t> shown = ShownPixels();
            int count = 0;
            for (int32_t y = box.fTop; y < box.fBottom; ++y)
                for (int32_t x = box.fLeft; x < box.fRight; ++x) {
                    // Compares with what the source really shows rather than with NewColour, so
                    // that one check serves both the 8-bit and the 32-bit source. A pixel that
                    // matches neither image counts as mixed.
                    const bool isNew = At(shown, x, y) == ColourAt(*source, x, y);
                    count += isNew;
                    mixed += !isNew && At(shown, x, y) != OldColour(x, y);
                }
            AddChanged(newPixels, count);
        };
        gStep = 10;
        WinMMTransitionBufferDissolve dissolve(100);
        dissolve.Run(&fSurface, source, box, nullptr);
        gOnRead = nullptr;
        EXPECT_EQ(mixed, 0);
        // Each pacing point shows the pixels taken up to the one before:
        // 32 more each time. The last ones follow the last pacing point.
        ASSERT_EQ(newPixels.size(), size_t{2399 / 32});
        // 2399 / 32 is 74 in whole numbers, so the counts run 0, 32, up to 73 * 32 = 2336. The
        // remaining 64 pixels never appear in the list, which is why the finished box is checked
        // separately.
        for (size_t i = 0; i < newPixels.size(); ++i) EXPECT_EQ(newPixels[i], static_cast<int>(i) * 32);
        EXPECT_EQ(Mismatches(*source, box), 0);
    }

    // 24-bit pixels are not dissolved: the box is copied.
    UUOwned<WinMMOffscreenSurface> deep = MMMakeOffscreenSurface(24, kBounds, MMPalette256{});
    Paint(*deep, NewColour);
    fSurface.CopyFrom(*fOld, kBounds);
    gStep = 0;
    WinMMTransitionBufferDissolve(100).Run(&fSurface, deep.Get(), box, nullptr);
    EXPECT_EQ(Mismatches(*deep, box), 0);
}

// --- Palette fades ---------------------------------------------------------------------------------

TEST_F(MMTransitionsTest, CutToBlackShowsBlackThenTheRampEndingOnTheScenePalette) {
    RecordingSurface source(*fNew8);
    WinMMTransitionCutToBlackThenPaletteFadeIn fade(10);
    fade.Run(&fSurface, &source, kBounds, nullptr);
    EXPECT_EQ(fade.ScenePalette(), NewPalette()) << "the source's own";

    const MMPaletteRamp ramp(kBlack, NewPalette(), 10);
    ASSERT_EQ(source.fSet.size(), 11u) << "black, then 10 ramp steps";
    EXPECT_EQ(source.fSet[0], kBlack);
    // The recorded list is one ahead of the ramp because entry 0 is the black palette.
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(source.fSet[static_cast<size_t>(i) + 1], ramp.Step(i)) << i;
    EXPECT_EQ(source.fSet.back(), NewPalette());
    EXPECT_EQ(source.Palette(), NewPalette());
    const plat::PaletteEntry* window = fSurface.DC()->Palette();
    EXPECT_EQ(window[77], (plat::PaletteEntry{NewPalette().fEntries[77].fBlue, NewPalette().fEntries[77].fGreen,
                                              NewPalette().fEntries[77].fRed, 0}));
    EXPECT_EQ(Mismatches(*fNew8, kBounds), 0);
    // Ten steps over 1500 ms are 150 ms apart, so step 9 is due at 9 * 150. This is a lower bound,
    // as the clock may already be past the due time when it is read.
    EXPECT_GE(gNow - fade.StartTime(), 1350u) << "step 9 of 10 is due at 1350 ms";

    // A palette given with the switch is the scene palette.
    MMPalette256 given = NewPalette();
    given.fEntries[0] = MMRGB::MMRGBFromValues(1, 2, 3);
    WinMMTransitionCutToBlackThenPaletteFadeIn withPalette(2);
    // The same recorder is used again, so fSet still holds the first run's palettes. The checks
    // therefore look at the current palette and not at the list.
    withPalette.Run(&fSurface, &source, kBounds, &given);
    EXPECT_EQ(withPalette.ScenePalette(), given);
    EXPECT_EQ(source.Palette(), given);
}

TEST_F(MMTransitionsTest, FadesOnDirectColourShowEachStepAsAPaletteDisplayWould) {
    // Each frame is on the window when the next palette is set on the
    // source.
    RecordingSurface source(*fNew32);
    const int32_t x = 150, y = 90;
    std::vector<uint32_t> frames;
    source.fOnSet = [&] { frames.push_back(At(ShownPixels(), x, y)); };
    WinMMTransitionCutToBlackThenPaletteFadeIn fade(10);
    fade.Run(&fSurface, &source, kBounds, nullptr);
    source.fOnSet = nullptr;

    // Eleven palettes are set, so there are eleven frames, each one set behind: the old image
    // before black, black before ramp step 0, and steps 0 to 8 before steps 1 to 9. Step 9 has no
    // later set to reveal it, so the mismatch check covers it.
    std::vector<uint32_t> expected = {OldColour(x, y), 0};
    for (int32_t i = 0; i < 9; ++i) expected.push_back(FadedIn(NewColour(x, y), 10, i));
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(Mismatches(*fNew32, kBounds), 0) << "the last step is the image itself";
}

TEST_F(MMTransitionsTest, FadeToBlackFadesTheOldImageOutAndTheNewOneIn) {
    // The window's palette before the switch is the previous palette.
    MMPalette256 previous{};
    previous.fEntries[9] = MMRGB::MMRGBFromValues(90, 80, 70);
    // Cutting a single pixel of the old image onto itself changes the window's palette and leaves
    // its picture alone. The pixel also lies outside the box that is faded below.
    MMTransitionCut().Run(&fSurface, fOld.Get(), UUBox(0, 0, 1, 1), &previous);

    const UUBox box(10, 10, 190, 110);
    const int32_t x = 150, y = 90;
    std::vector<uint32_t> frames;
    gOnRead = [&] { AddChanged(frames, At(ShownPixels(), x, y)); };
    gStep = 10;
    WinMMTransitionFadeToBlackThenPaletteFadeIn fade(10);
    fade.Run(&fSurface, fNew32.Get(), box, nullptr);
    gOnRead = nullptr;
    EXPECT_EQ(fade.PreviousPalette(), previous);

    // 5 steps out (the last one black), 5 steps in (the last one the image).
    std::vector<uint32_t> expected;
    // The expected list drops repeats just as the recorded one does. Neighbouring steps that round
    // to the same colour would otherwise be expected twice but seen once.
    AddChanged(expected, OldColour(x, y));
    for (int32_t t = 0; t < 5; ++t) AddChanged(expected, FadedOut(OldColour(x, y), 5, t));
    for (int32_t g = 0; g < 5; ++g) AddChanged(expected, FadedIn(NewColour(x, y), 5, g));
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(expected.back(), NewColour(x, y));
    EXPECT_EQ(Mismatches(*fNew32, box), 0);
    EXPECT_EQ(fNew32->Palette(), MMPalette256{}) << "the source's own palette is back";
    EXPECT_GE(gNow - fade.StartTime(), 1350u);
}

TEST_F(MMTransitionsTest, FadesOfFewStepsOrGivingUpEndOnTheScenePaletteAndImage) {
    struct Case {
        const char* name;
        bool fadeToBlack;
        int32_t steps;
        int32_t timeLimit;
    };
    // A limit of 1 << 30 ms is about 12 days and never runs out here. With 10 steps 150 ms apart,
    // 100 ms ends before step 1 is due, while 800 ms falls after 5 * 150 = 750, when the fade to
    // black has turned to fading in.
    const Case cases[] = {
        {"cut to black, no steps", false, 0, 1 << 30},
        {"cut to black, one step", false, 1, 1 << 30},
        {"fade to black, one step (nothing to fade in)", true, 1, 1 << 30},
        {"fade to black, no steps", true, 0, 1 << 30},
        {"cut to black past the time limit", false, 10, 100},
        {"fade to black past the time limit, fading out", true, 10, 100},
        {"fade to black past the time limit, fading in", true, 10, 800},
    };
    for (WinMMOffscreenSurface* image : {fNew8.Get(), fNew32.Get()}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (image == fNew8.Get() ? ", 8-bit" : ", 32-bit"));
            fSurface.CopyFrom(*fOld, kBounds);
            RecordingSurface source(*image);
            const MMPalette256 own = image->Palette();
            // The limit is a static shared by all transitions, so it is set on each pass and
            // before the transition is constructed. Otherwise the value of the case before would
            // carry over.
            MMTransitionEffect::sDefaultTimeLimit = c.timeLimit;
            gStep = 10;
            if (c.fadeToBlack) {
                WinMMTransitionFadeToBlackThenPaletteFadeIn(c.steps).Run(&fSurface, &source, kBounds, nullptr);
            } else {
                WinMMTransitionCutToBlackThenPaletteFadeIn(c.steps).Run(&fSurface, &source, kBounds, nullptr);
            }
            // Must stop the test here if no palette was set, because the next line calls back() on
            // the list.
            ASSERT_FALSE(source.fSet.empty());
            EXPECT_EQ(source.fSet.back(), own);
            EXPECT_EQ(Mismatches(*image, kBounds), 0);
        }
    }
}

TEST_F(MMTransitionsTest, FadesNeedASourceThatTakesAPalette) {
    // The window itself as source: no drawing surface, so the run copies
    // (nothing: a window has no pixels to copy from) and leaves the window
    // as it was.
    WinMMTransitionCutToBlackThenPaletteFadeIn fade(4);
    gStep = 0;
    fade.Run(&fSurface, &fSurface, kBounds, nullptr);
    // The scene palette is still the black one, since a source that is not a drawing surface ends
    // the run before a palette is taken from it.
    EXPECT_EQ(fade.ScenePalette(), kBlack);
    EXPECT_EQ(Mismatches(*fOld, kBounds), 0);
}

int main(int argc, char** argv) { return testsupport::RunGuiTests(argc, argv); }
