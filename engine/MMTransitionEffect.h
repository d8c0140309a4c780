#pragma once
// Transitions: how a finished image goes from a source surface (the stage's
// offscreen image) to the window over a box.
//
//   MMTransitionEffect  the common transition: surfaces, time keeping (a
//                       nominal duration and a hard time limit after which
//                       the effect gives up and the box is copied whole), the
//                       copy, black fill and scroll steps, and the class-wide
//                       measurements of how fast copies and scrolls are, from
//                       which the timed effects derive their step sizes
//   MMTransitionCut     copies the box at once; presents every plain redraw
//                       and takes the copy measurements on the way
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

class MMControlSurface;
class MMSurface;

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

    int32_t Duration() const { return fDuration; }
    int32_t TimeLimit() const { return fTimeLimit; }
    uint32_t StartTime() const { return fStartTime; }
    MMSurface* Source() const { return fSource; }
    MMControlSurface* Destination() const { return fDestination; }

protected:
    // Stores the surfaces and the start time.
    void Begin(MMControlSurface* destination, MMSurface* source);

    int32_t fDuration;
    int32_t fTimeLimit;
    MMSurface* fSource = nullptr;             // not owned
    MMControlSurface* fDestination = nullptr; // not owned
    uint32_t fStartTime = 0;                  // engine clock at the start of the run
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
