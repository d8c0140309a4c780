/*
 * Gives the engine's scroll bar a look made of pictures and a sound for its steps. The visual is
 * told where the track lies, grows that box by the arrow pictures and hands the result to its base
 * class; the Draw methods then fill the boxes they are passed, except that the track keeps its
 * given box. The molecule takes the visual over and plays its sound ahead of the base class's
 * step.
 */
#include "design/PictureScrollBar.h"

#include "design/ThreeStateButton.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMSurface.h"

namespace {

// Moves ownership to the base type the molecule constructors expect; the caller's owner is left
// empty.
UUOwned<MMScrollBarVisual> AsBarVisual(UUOwned<PictureScrollBarVisual>& visual) {
    return UUOwned<MMScrollBarVisual>(visual.Release());
}

} // namespace

// --- PictureScrollBarVisual ---------------------------------------------------------------

PictureScrollBarVisual::PictureScrollBarVisual(const UUBox& trackBox, int32_t firstArrow, int32_t firstArrowPressed,
                                               int32_t secondArrow, int32_t secondArrowPressed, int32_t thumb,
                                               int32_t thumbPressed, int32_t track, int32_t layer)
    : MMScrollBarVisual(trackBox, layer), fFirstArrow(MMPictureHandle::MMPictureHandleFromID(firstArrow)),
      fFirstArrowPressed(MMPictureHandle::MMPictureHandleFromID(firstArrowPressed)),
      fSecondArrow(MMPictureHandle::MMPictureHandleFromID(secondArrow)),
      fSecondArrowPressed(MMPictureHandle::MMPictureHandleFromID(secondArrowPressed)),
      fThumb(MMPictureHandle::MMPictureHandleFromID(thumb)),
      fThumbPressed(MMPictureHandle::MMPictureHandleFromID(thumbPressed)),
      fTrack(MMPictureHandle::MMPictureHandleFromID(track)), fGrownBox(trackBox), fGivenTrackBox(trackBox) {
    // Needs the arrow handles and fGrownBox already initialised, and replaces the box first passed
    // to the base class.
    GrowByArrows();
}

PictureScrollBarVisual::PictureScrollBarVisual(const UUBox& trackBox, int32_t firstArrow, int32_t secondArrow,
                                               int32_t thumb, int32_t track, int32_t layer)
    : PictureScrollBarVisual(trackBox, firstArrow, firstArrow, secondArrow, secondArrow, thumb, thumb, track,
                             layer) {}

// Uses the sizes of the unpressed arrows, so pressed pictures are fitted into the same boxes and
// the bar keeps its size. A track from 50 to 150 in height with arrows 16 high grows to 34 to 166.
void PictureScrollBarVisual::GrowByArrows() {
    const UUDelta first = fFirstArrow.Size();
    const UUDelta second = fSecondArrow.Size();
    // Saturated: arrow sizes come from picture data.
    auto grow = [](int32_t edge, int64_t by) { return UUDefaultGeometryTraits::Saturate(int64_t{edge} + by); };
    // The track's shape decides the direction: wider than high is horizontal, and a square one
    // counts as vertical.
    if (fGrownBox.Width() > fGrownBox.Height()) {
        fGrownBox.fLeft = grow(fGrownBox.fLeft, -int64_t{first.fDx});
        fGrownBox.fRight = grow(fGrownBox.fRight, second.fDx);
    } else {
        fGrownBox.fTop = grow(fGrownBox.fTop, -int64_t{first.fDy});
        fGrownBox.fBottom = grow(fGrownBox.fBottom, second.fDy);
    }
    SetBox(fGrownBox);
}

void PictureScrollBarVisual::DrawFitted(MMSurface& surface, const MMPictureHandle& picture, const UUBox& box) {
    if (!picture.IsSet()) return;
    const UUDelta size = picture.Size();
    // The source is the whole picture, so a box of another size changes its scale instead of
    // cropping it.
    MMDrawPicture(surface, picture, UUBox(0, 0, size.fDx, size.fDy), box, nullptr, nullptr);
}

void PictureScrollBarVisual::DrawNearArrow(MMSurface& surface, const UUBox& box, bool pressed) {
    // The unpressed picture decides whether the arrow exists at all; when just the pressed one is
    // missing, DrawFitted draws nothing during a press.
    if (!fFirstArrow.IsSet()) return;
    DrawFitted(surface, pressed ? fFirstArrowPressed : fFirstArrow, box);
}

void PictureScrollBarVisual::DrawTrack(MMSurface& surface, const UUBox&, const UUBox& thumbBox, bool pressed) {
    // Drawn before the thumb, which would otherwise be covered, and into the stored box instead of
    // the engine's track box.
    if (fTrack.IsSet()) DrawFitted(surface, fTrack, fGivenTrackBox);
    if (fThumb.IsSet()) DrawFitted(surface, pressed ? fThumbPressed : fThumb, thumbBox);
}

void PictureScrollBarVisual::DrawFarArrow(MMSurface& surface, const UUBox& box, bool pressed) {
    if (!fSecondArrow.IsSet()) return;
    DrawFitted(surface, pressed ? fSecondArrowPressed : fSecondArrow, box);
}

// --- PictureScrollBarMolecule -------------------------------------------------------------

PictureScrollBarMolecule::PictureScrollBarMolecule(MMBaseScene* scene, UUOwned<PictureScrollBarVisual> visual,
                                                   int32_t layer)
    : MMScrollBarMolecule(scene, AsBarVisual(visual), layer) {}

PictureScrollBarMolecule::PictureScrollBarMolecule(MMBaseScene* scene, UUOwned<PictureScrollBarVisual> visual,
                                                   int32_t range, int32_t pageStep, int32_t layer)
    : MMScrollBarMolecule(scene, AsBarVisual(visual), range, pageStep, layer) {}

void PictureScrollBarMolecule::Scrolled(int32_t part) {
    // Played before the base step, so the sound does not depend on its outcome. An fSound still at
    // -1 is passed on without a check here.
    PlayDesignSoundEffect(Stage(), fSound);
    MMScrollBarMolecule::Scrolled(part);
}
