#pragma once
// The timed transitions a scene switch may carry instead of the plain cut
// (engine/MMTransitionEffect.h has the common transition they build on):
//
//   WinMMTransitionRandomDissolve    the new image appears cell by cell in a
//                                    scattered order (single pixels for
//                                    1 x 1 cells)
//   WinMMTransitionBufferDissolve    pixel by pixel in a scattered order,
//                                    gathered in a buffer that is shown in
//                                    batches
//   WinMMTransitionCutToBlackThenPaletteFadeIn
//                                    black, then the new image fading in
//                                    from black through palette steps
//   WinMMTransitionFadeToBlackThenPaletteFadeIn
//                                    the old image fading to black, then the
//                                    new one fading in
//   MMPaletteRamp                    the palettes of a fade from one palette
//                                    to another in steps
//
// Palette fades on direct colour: the windows here show direct colour and
// the stage's image usually has 32-bit pixels, which a palette does not
// colour. The fades therefore keep setting each step's palette on the source
// and the window, as on a palette display, and in addition show each step
// as that display would if every colour of the image were a palette entry of
// its own: each channel of the pixels goes through the same ramp as a palette
// entry's channel. The last step of a fade in is the image itself, exactly.
//
// Threads: the stage thread, like every transition. Ownership: the creator
// owns a transition; buffers made during a run are the run's own.

#include "engine/MMSurface.h"
#include "engine/MMTransitionEffect.h"

#include <cstdint>
#include <vector>

// A box's pixels kept aside in direct colour and shown through a map of
// channel values (a ramp step): the palette fades' stand-in for a palette
// display on direct-colour images.
class DirectColourFrame {
public:
    // Makes the frame's 32-bit surface over the box (black); false when
    // the box is empty or there is no memory.
    bool Make(const UUBox& box);
    // Keeps what the frame's surface holds now as the pixels to map.
    void Keep();
    // Makes the frame over the part of the box inside a 24- or 32-bit image
    // and keeps the image's pixels there; false when there is none.
    bool KeepImage(const MMBitmap& image, const UUBox& box);
    // The frame's pixels: each kept channel value v becomes table[v].
    void Map(const uint8_t* table);
    void Release();

    bool IsSet() const { return fSurface.IsSet(); }
    WinMMOffscreenSurface* Surface() const { return fSurface.Get(); }
    const UUBox& Box() const { return fBox; }

private:
    UUOwned<WinMMOffscreenSurface> fSurface; // 32-bit, over the box
    std::vector<uint32_t> fKept;             // the kept pixels, row after row
    UUBox fBox = UUBox::UUBoxBaseZero();
};

// A palette fade: the final palette, the step count and, for every entry,
// the 16.16 fixed-point increments of red, green and blue.
class MMPaletteRamp {
public:
    // A step count below 1 counts as 1.
    MMPaletteRamp(const MMPalette256& start, const MMPalette256& final, int32_t steps);

    // Palette i (0 .. steps - 1, clamped): each channel is
    // final + ((increment x (steps - 1 - i)) >> 16) with increment
    // ((start - final) << 16) / steps truncated toward zero. Step 0 is nearly
    // the start; step steps - 1 is the final palette exactly.
    MMPalette256 Step(int32_t i) const;
    // One channel of step i of a ramp from start to final.
    static uint8_t Channel(int32_t start, int32_t final, int32_t steps, int32_t i);

    int32_t Steps() const { return fSteps; }
    const MMPalette256& Final() const { return fFinal; }

private:
    MMPalette256 fFinal;
    int32_t fSteps;
    int32_t fIncrements[MMPalette256::kEntries][3]; // red, green, blue
};

// The new image appears cell by cell over a grid of the box, in the order of
// an MMDissolveSequence; 1 x 1 cells set single pixels from the source's
// image. Cells at the right and bottom edges are cut to the box.
class WinMMTransitionRandomDissolve : public MMTransitionEffect {
public:
    WinMMTransitionRandomDissolve(int32_t cellWidth, int32_t cellHeight);

    // False (the run copies the box) for cells of no size, for 1 x 1 cells
    // over a source without pixels, or for a grid too large to sequence.
    bool Perform(const UUBox& box) override;

    int32_t CellWidth() const { return fCellWidth; }
    int32_t CellHeight() const { return fCellHeight; }

private:
    bool DissolvePixels(const UUBox& box);

    int32_t fCellWidth;
    int32_t fCellHeight;
};

// The new image appears pixel by pixel in a scattered order: a buffer
// starts as what the window shows and takes the source's pixels one by one;
// every so many pixels it is shown in the box.
class WinMMTransitionBufferDissolve : public MMTransitionEffect {
public:
    // pixelsPerStep: about how many pixels change between two showings.
    explicit WinMMTransitionBufferDissolve(int32_t pixelsPerStep);

    // False (the run copies the box) for sources without 8- or 32-bit pixels
    // or when the buffer cannot be made or filled from the window.
    bool Perform(const UUBox& box) override;

    int32_t PixelsPerStep() const { return fPixelsPerStep; }

private:
    int32_t fPixelsPerStep;
};

// What the two palette fades share: the step count, the scene palette, and
// the showing of a step of the source (see the header comment).
class MMPaletteFadeTransition : public MMTransitionEffect {
public:
    const MMPalette256& ScenePalette() const { return fScenePalette; }
    int32_t Steps() const { return fSteps; }

protected:
    explicit MMPaletteFadeTransition(int32_t steps);

    // Remembers the palette, or the source's own when none is given.
    void TakeScenePalette(MMSurface* source, const MMPalette256* palette);
    // Gets the source's box ready for showing steps; false when the source
    // cannot take a palette (it is no drawing surface).
    bool PrepareSource(const UUBox& box);
    // Sets the palette on the source and the window and shows the source's
    // box under it; on direct-colour pixels each channel value v shows as
    // table[v] (256 entries).
    void ShowSource(const MMPalette256& palette, const uint8_t* table);
    // Step i of a ramp from black to the scene palette.
    void ShowFadeInStep(const MMPaletteRamp& ramp, int32_t i);
    // The scene palette on the source and the window, the box shown under
    // it (a fade of no steps ends so).
    void ShowScenePalette();
    // The scene palette on the source and the window, nothing shown: what a
    // fade that gives up leaves before the run copies the box.
    void RestoreScenePalette();
    // Lets go of the run's buffers.
    void EndSource();

    int32_t fSteps;
    MMPalette256 fScenePalette{};

private:
    MMDrawingSurface* fDrawingSource = nullptr; // the run's source, once prepared
    UUBox fBox = UUBox::UUBoxBaseZero();
    // On direct-colour sources: the box's pixels as they were, and the frame
    // that shows them through a channel map.
    DirectColourFrame fFrame;
};

// The box turns black, then the new image fades in from black in `steps`
// palette steps.
class WinMMTransitionCutToBlackThenPaletteFadeIn : public MMPaletteFadeTransition {
public:
    explicit WinMMTransitionCutToBlackThenPaletteFadeIn(int32_t steps);

    // Remembers the palette (or the source's own) as the scene palette, then
    // runs without giving the window a palette.
    void Run(MMControlSurface* destination, MMSurface* source, const UUBox& box,
             const MMPalette256* palette) override;
    // Black, then steps 0 .. steps - 1 of the ramp from black to the scene
    // palette, pacing after each. Giving up leaves the scene palette set (the
    // run then copies the box). False when the source is no drawing surface.
    bool Perform(const UUBox& box) override;
};

// The old image fades to black in steps - steps / 2 steps, then the new one
// fades in from black in steps / 2 steps; one pacing count runs across both.
class WinMMTransitionFadeToBlackThenPaletteFadeIn : public MMPaletteFadeTransition {
public:
    explicit WinMMTransitionFadeToBlackThenPaletteFadeIn(int32_t steps);

    // Remembers the scene palette as above and the window's current palette,
    // then runs without giving the window a palette.
    void Run(MMControlSurface* destination, MMSurface* source, const UUBox& box,
             const MMPalette256* palette) override;
    bool Perform(const UUBox& box) override;

    const MMPalette256& PreviousPalette() const { return fPreviousPalette; }

private:
    MMPalette256 fPreviousPalette{};
};
