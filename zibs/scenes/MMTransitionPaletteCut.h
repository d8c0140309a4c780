#pragma once
// MMTransitionPaletteCut: a transition that changes the stage's colours
// without ever showing the new picture in the old colours or the old picture
// in the new ones. Given a palette it blacks out the box, makes the palette
// the window's palette and copies the new image in one step; without one it
// is a plain cut of the box. It takes no time: no pacing, no start time, no
// effect step.
//
// The stage runs it at most once per hand-over and does not own it, so the
// cut remembers whether it was handed over and has not run yet: its owner
// must then take it back from the stage before freeing it (TakeBackFrom).
//
// Threads: the stage thread (it runs inside the stage's drawing update).
// Ownership: the scene that makes it owns it.

#include "engine/MMTransitionEffect.h"

class MMStage;

namespace zibs {

class MMTransitionPaletteCut : public MMTransitionEffect {
public:
    MMTransitionPaletteCut() = default;
    // Black fill and palette (with a palette), then the copy of the box.
    void Run(MMControlSurface* screen, MMSurface* image, const UUBox& box, const MMPalette256* palette) override;

    // Hands the cut to the stage as the transition of its next drawing
    // update.
    void HandTo(MMStage& stage);
    // Takes the cut back when the stage has not run it yet, so that the
    // stage never keeps a pointer to a freed cut.
    void TakeBackFrom(MMStage& stage);
    // Handed to a stage and not yet run.
    bool IsHeldByStage() const { return fHeldByStage; }

private:
    bool fHeldByStage = false;
};

} // namespace zibs
