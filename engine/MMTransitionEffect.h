#pragma once
// Transitions: how a finished image goes from a source surface (the stage's
// offscreen image) to the window over a box.
//
//   MMTransitionEffect  the common transition: surfaces, time keeping (a
//                       nominal duration and a hard time limit after which
//                       the effect gives up and the box is copied whole), the
//                       copy, black fill and scroll steps, the class-wide
//                       measurements of how fast copies and scrolls are, from
//                       which the timed effects derive their step sizes, and
//                       the effects it offers to derived transitions (wipes,
//                       pushes, zoom, blinds, random rows, dithers and
//                       dissolves)
//   MMTransitionCut     copies the box at once; presents every plain redraw
//                       and takes the copy measurements on the way
//   MMDissolveSequence  a visiting order of all cells of a grid from a
//                       maximal-length shift register (MMBitCount: its bit
//                       counts)
//
// The dissolves and palette fades built on these are in
// engine/MMTransitions.h.
//
// Threads: transitions run on the stage thread inside its presentation step;
// the class-wide measurements are therefore kept without locks and only the
// stage thread may touch them.
// Ownership: the creator owns a transition (the stage makes a cut for each
// presentation; a scene switch hands its transition to the stage, which runs
// it once and does not delete it). A transition does not own its surfaces;
// they are set for one run.

#include "engine/MMColor.h"
#include "engine/UUBox.h"

#include <cstdint>

class MMBitmap;
class MMControlSurface;
class MMDrawingSurface;
class MMSurface;

namespace plat {
struct PaletteEntry;
}

// The number of binary digits of v; 0 for v <= 0.
int32_t MMBitCount(int64_t v);

// Visits every cell (x, y) of a width x height grid once, in a scattered
// order, except (0, 0), which its users handle themselves at the end:
//
//     MMDissolveSequence sequence(w, h);
//     while (!sequence.IsDone()) Use(sequence.Next());
//     Use(UUPoint(0, 0));
//
// The register runs a Galois shift (right shift, tap mask by the total bit
// count) through every non-zero value of MMBitCount(w) + MMBitCount(h) bits;
// a value stands for the cell (value >> y-bit count, value & y mask), and
// values outside the grid are skipped. An empty grid, or one needing more
// than kMaxBits register bits, is done at once (IsUsable tells the second).
class MMDissolveSequence {
public:
    static constexpr int32_t kMaxBits = 32;

    MMDissolveSequence(int32_t width, int32_t height);

    // The tap mask for a register of bitCount bits (0 outside 0..kMaxBits).
    static uint32_t TapMask(int32_t bitCount);

    // False when the grid needs more register bits than the tap table has.
    bool IsUsable() const { return fYBitCount + MMBitCount(fWidth) <= kMaxBits; }
    // Back to the first cell.
    void Reset();
    // One shift of the register; done once it is back at 1.
    void Step();
    // The current cell; then on to the next cell inside the grid (or done).
    UUPoint Next();
    bool IsDone() const { return fDone != 0; }

private:
    bool Inside() const;

    int32_t fWidth;
    int32_t fHeight;
    // Unsigned so that the shift is a logical one: a 32-bit register uses
    // its top bit.
    uint32_t fRegister = 1;
    uint32_t fTapMask = 0;
    int32_t fYBitCount;
    uint32_t fYMask;
    uint8_t fDone = 0;
};

class MMTransitionEffect {
public:
    // Class-wide defaults taken by each new transition, in milliseconds.
    static int32_t sDefaultDuration;  // 1500
    static int32_t sDefaultTimeLimit; // 3000

    // Class-wide measurements (start values in brackets).
    static int64_t sLargestCopyArea;   // largest area whose copy was timed (0)
    static int32_t sCopyCost;          // milliseconds per 100000 pixels of a plain copy (150)
    static int32_t sCopyOverhead;      // milliseconds for 1000 copies of a 1 x 1 box (150)
    static bool sCopyOverheadToMeasure; // (true)
    static int32_t sScrollTime;        // elapsed time of a timed push effect; 0 never measured (0)
    static int32_t sScrollCount;       // the scrolls that push made (0)
    static bool sScrollMeasuring;      // a measuring run is in progress (false)

    // Puts every class-wide measurement back to its start value.
    static void ResetMeasurements();

    MMTransitionEffect();
    virtual ~MMTransitionEffect() = default;
    MMTransitionEffect(const MMTransitionEffect&) = delete;
    MMTransitionEffect& operator=(const MMTransitionEffect&) = delete;

    // Presents the box of source on destination: applies the palette (when
    // given), holds both surfaces, lets Perform run the effect and copies the
    // box when the effect did not bring all of it up to date.
    virtual void Run(MMControlSurface* destination, MMSurface* source, const UUBox& box,
                     const MMPalette256* palette);
    // Runs the effect over the box; true when the whole box is up to date.
    // The common transition has no effect of its own: false.
    virtual bool Perform(const UUBox& box);

    // Called by an effect after its step i of n: false once the run has
    // taken longer than the time limit (the effect stops); otherwise waits,
    // spinning on the clock, until step i is due (i x duration / n after the
    // start), then true. While scrolling is being measured: true at once.
    bool Pace(int32_t i, int32_t n);

    // Steps on the destination.
    void CopyBox(const UUBox& box);
    void FillBlackBox(const UUBox& box);
    // The destination's ScrollBox result; counts the scroll while measuring.
    bool ScrollBy(const UUBox& box, int32_t dx, int32_t dy);
    // With a palette: it becomes the destination context's palette.
    void ApplyPalette(const MMPalette256* palette);

    // A run without timing: stores the surfaces, and with a palette fills
    // the box black and applies the palette; then copies the box.
    void CutThroughBlack(MMControlSurface* destination, MMSurface* source, const UUBox& box,
                         const MMPalette256* palette);

    int32_t Duration() const { return fDuration; }
    int32_t TimeLimit() const { return fTimeLimit; }
    uint32_t StartTime() const { return fStartTime; }
    MMSurface* Source() const { return fSource; }
    MMControlSurface* Destination() const { return fDestination; }

    // The fixed permutation of 0 .. 4095 the dither effects visit: value c
    // stands for the offset (c & 63, c >> 6) inside a 64 x 64 cell.
    static constexpr int32_t kDitherOrderSize = 4096;
    static const uint16_t* DitherOrder();

    // What DitherRectangles does with each rectangle.
    enum class BoxOperation { kCopy, kFillBlack };

protected:
    // Stores the surfaces and the start time.
    void Begin(MMControlSurface* destination, MMSurface* source);

    // --- Step sizes from the measurements ---
    // The time left for the effect's steps once one copy of the box is paid
    // for: duration - area x copy cost / 100000.
    int64_t Budget(const UUBox& box) const;
    // The strip size of a wipe across `size` pixels: as many strips as the
    // budget pays copies for (one strip when it pays for none).
    int32_t WipeStep(const UUBox& box, int32_t size) const;
    // The copies the budget pays for, at most n (1 when none).
    int32_t ZoomSteps(const UUBox& box, int32_t n) const;
    // The scroll step of a push across `size` pixels from the measured
    // scroll speed; when scrolling was never timed, starts a measuring run
    // (pacing does not wait) and answers 2.
    int32_t ScrollStep(const UUBox& box, int32_t size);
    // Ends a measuring run: the scroll time is the time since it began.
    void EndScrollMeasure();

    // --- Effects for derived transitions ---
    // Each runs over the box and answers false when it gave up (the run then
    // copies the box); true when the box is up to date.
    bool WipeFromLeft(const UUBox& box);
    bool WipeFromRight(const UUBox& box);
    bool WipeFromTop(const UUBox& box);
    bool WipeFromBottom(const UUBox& box);
    // The new image slides in from the edge, pushing the old one out.
    bool PushFromLeft(const UUBox& box);
    bool PushFromTop(const UUBox& box);
    bool PushFromRight(const UUBox& box);
    bool PushFromBottom(const UUBox& box);
    // A growing box from the centre.
    bool ZoomOpen(const UUBox& box);
    // 24 passes of every 24th row.
    bool Blinds(const UUBox& box);
    // The rows in a shuffled order (std::rand); boxes of at most 480 rows.
    bool RandomRows(const UUBox& box);
    // 16 x 16 cells in the dither order; boxes of at most 1024 x 1024.
    bool CellDissolve(const UUBox& box);
    // Pixels (when both surfaces have pixel images) or small rectangles in
    // a dithered order.
    bool DitherDissolve(const UUBox& box);
    // A dither to black, then a dither to the new image, each in half the
    // duration.
    bool DitherThroughBlack(const UUBox& box);
    // Every pixel of the box, in the dither order, copied from the source's
    // image into the destination's image, or set to `value` (every byte of
    // the pixel). False unless both images exist with the same depth.
    bool DitherCopyPixels(const UUBox& box);
    bool DitherFillPixels(const UUBox& box, uint8_t value);
    // 80 passes of rectangles inside every 32 x 32 tile of the box; together
    // they cover each tile once.
    bool DitherRectangles(const UUBox& box, BoxOperation operation);
    // Scattered pixels, then 2 x 2 cells, then 4 x 4 cells over a sixteenth
    // of the area each; the box copied at the end.
    bool ThreePassDissolve(const UUBox& box);

    // --- Helpers of the effects ---
    // Sets the destination pixel (x, y) to the colour of the source image's
    // pixel there (8-bit pixels through the palette, kPaletteSize entries).
    void CopyPixel(const MMBitmap& source, const plat::PaletteEntry* palette, int32_t x, int32_t y);
    // Copies what the destination shows in the box into the 32-bit buffer
    // (same coordinates); false when that cannot be read.
    bool ReadDestination(const UUBox& box, MMDrawingSurface& buffer);
    // The colours of the source's 8-bit pixels (kPaletteSize entries; all
    // black without a source or context).
    const plat::PaletteEntry* SourcePalette();

    int32_t fDuration;
    int32_t fTimeLimit;
    MMSurface* fSource = nullptr;             // not owned
    MMControlSurface* fDestination = nullptr; // not owned
    uint32_t fStartTime = 0;                  // engine clock at the start of the run
    uint32_t fScrollMeasureStart = 0;         // engine clock when a measuring run began

private:
    // One push: `forward` is the scroll direction (1 or -1) and `vertical`
    // chooses the axis.
    bool Push(const UUBox& box, bool vertical, int32_t forward);
    // One wipe from an edge: `fromFar` starts at the right or bottom edge.
    bool Wipe(const UUBox& box, bool vertical, bool fromFar);
};

// Copies the box at once. The first cut of a program run also times 1000
// copies of a 1 x 1 box (the per-copy overhead); a cut over an area larger
// than any before times its copy (the copy cost).
class MMTransitionCut : public MMTransitionEffect {
public:
    MMTransitionCut() = default;

    // Copies the box (timing it as above): always true.
    bool Perform(const UUBox& box) override;
};
