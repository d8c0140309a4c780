/*
 * Keeps the flag that tells whether a stage still points at the cut: HandTo sets it, Run and
 * TakeBackFrom clear it, so a late TakeBackFrom cannot wipe a transition set since by another
 * owner.
 */
#include "zibs/scenes/MMTransitionPaletteCut.h"

#include "engine/MMStage.h"

namespace zibs {

void MMTransitionPaletteCut::Run(MMControlSurface* screen, MMSurface* image, const UUBox& box,
                                 const MMPalette256* palette) {
    // The stage forgets its next transition when it runs it.
    fHeldByStage = false;
    CutThroughBlack(screen, image, box, palette);
}

void MMTransitionPaletteCut::HandTo(MMStage& stage) {
    stage.SetNextTransition(this);
    fHeldByStage = true;
}

void MMTransitionPaletteCut::TakeBackFrom(MMStage& stage) {
    if (!fHeldByStage) return;
    stage.SetNextTransition(nullptr);
    fHeldByStage = false;
}

} // namespace zibs
