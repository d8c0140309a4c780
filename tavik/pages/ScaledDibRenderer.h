#pragma once
// Draws a picture (zibs::CDib, the edition's photos) into a box of a
// first-generation artist, scaled by area averaging and adjusted for the
// picture's brightness and contrast: the part of the box inside the
// artist's clip is rendered by the shared renderer (zibs/ScaledDibRenderer.h)
// into a 24-bit picture of its own and then written into the artist: its
// three bytes on a 24-bit artist, palette indices through error diffusion
// on an 8-bit one (the palette matcher of EncodedArtist.h, or a matcher over
// the artist's colours that never answers index 0).
//
// Threads: the stage thread, built on the stack for one drawing.

#include "tavik/engine/MMArtist.h"
#include "zibs/CDib.h"
#include "zibs/Geometry.h"

namespace tavik {

class ScaledDibRenderer {
public:
    // box in the artist's coordinates.
    ScaledDibRenderer(MMArtist& artist, const zibs::Box& box, const zibs::CDib& picture);
    ScaledDibRenderer(const ScaledDibRenderer&) = delete;
    ScaledDibRenderer& operator=(const ScaledDibRenderer&) = delete;
    // True when the picture was drawn (also when no part of the box is
    // visible); false without a picture, for an empty box or without memory.
    bool Render();

private:
    MMArtist& fArtist;
    zibs::Box fBox;
    const zibs::CDib& fPicture;
};

} // namespace tavik
