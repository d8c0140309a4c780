#pragma once
// Scroll bars drawn from pictures, for the tool bar, the choice pages, the
// options sub-scene and the photo editor.
//
// - PictureScrollBarVisual: a scroll bar visual whose arrows, thumb and
//   track are pictures. It is given the box of its track; the arrow
//   pictures lie just outside it (the visual's box is the track box grown
//   by the arrow pictures' widths or heights). A part whose picture is not
//   set is not drawn.
// - PictureScrollBarMolecule: a scroll bar molecule that plays its scroll
//   sound on the design scene's effect channel on every step request, also
//   one that does not move the position.
//
// The engine's bar names its arrows by place: the near arrow is the first
// (the up arrow of a vertical bar, the left arrow of a horizontal one), the
// far arrow the second.
//
// Threads: the stage thread only.
// Ownership: the molecule owns its visual (as every scroll bar molecule);
// the visual holds counted handles of its pictures.

#include "engine/MMPictureHandle.h"
#include "engine/MMScrollBar.h"
#include "engine/MMSoundCollection.h"
#include "engine/UUBox.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class MMBaseScene;
class MMSurface;

class PictureScrollBarVisual : public MMScrollBarVisual {
public:
    // Seven picture identifiers (-1: none).
    PictureScrollBarVisual(const UUBox& trackBox, int32_t firstArrow, int32_t firstArrowPressed, int32_t secondArrow,
                           int32_t secondArrowPressed, int32_t thumb, int32_t thumbPressed, int32_t track,
                           int32_t layer);
    // Four: each arrow and the thumb look the same pressed.
    PictureScrollBarVisual(const UUBox& trackBox, int32_t firstArrow, int32_t secondArrow, int32_t thumb,
                           int32_t track, int32_t layer);

    // The first arrow picture (its pressed form while pressed) into the box.
    void DrawNearArrow(MMSurface& surface, const UUBox& box, bool pressed) override;
    // The track picture into the track box given at construction, then the
    // thumb picture (its pressed form while pressed) into the thumb box.
    void DrawTrack(MMSurface& surface, const UUBox& trackBox, const UUBox& thumbBox, bool pressed) override;
    // As the first arrow, with the second arrow's pictures.
    void DrawFarArrow(MMSurface& surface, const UUBox& box, bool pressed) override;

    const UUBox& GrownBox() const { return fGrownBox; }
    const UUBox& GivenTrackBox() const { return fGivenTrackBox; }

private:
    // Grows the track box by the arrow pictures and makes it the visual's
    // box (see the header).
    void GrowByArrows();
    // The picture drawn whole into the box; nothing for an empty handle.
    static void DrawFitted(MMSurface& surface, const MMPictureHandle& picture, const UUBox& box);

    MMPictureHandle fFirstArrow;
    MMPictureHandle fFirstArrowPressed;
    MMPictureHandle fSecondArrow;
    MMPictureHandle fSecondArrowPressed;
    MMPictureHandle fThumb;
    MMPictureHandle fThumbPressed;
    MMPictureHandle fTrack;
    UUBox fGrownBox;
    UUBox fGivenTrackBox;
};

class PictureScrollBarMolecule : public MMScrollBarMolecule {
public:
    // As the two scroll bar molecule constructors; no sound until SetSound.
    PictureScrollBarMolecule(MMBaseScene* scene, UUOwned<PictureScrollBarVisual> visual, int32_t layer);
    PictureScrollBarMolecule(MMBaseScene* scene, UUOwned<PictureScrollBarVisual> visual, int32_t range,
                             int32_t pageStep, int32_t layer);

    void SetSound(MMSoundID sound) { fSound = sound; }
    MMSoundID Sound() const { return fSound; }

    // The scroll sound on the design scene's effect channel, then the
    // molecule's own step.
    void Scrolled(int32_t part) override;

private:
    MMSoundID fSound = -1;
};
