#pragma once
// Blits into surfaces: how images reach the stage's window buffer, offscreen
// caches and print bands.
//
//   MMDrawingSurfaceBlitRequest  a blit request (MMBlit.h) whose destination is
//                                a surface (MMSurface.h) rather than a bitmap:
//                                set up against the surface's bounds and pixel
//                                format, it borrows the surface's pixels,
//                                clipped to the surface's clip box, only while
//                                it runs
//   MMDrawPicture                draws a box of a picture resource (a bitmap or
//                                an encoded image) onto a box of a surface
//   MMFillAlpha                  sets the transparency byte over a box of a
//                                32-bit surface
//   MMHalveWithAlpha             reduces a 32-bit surface into one of half its
//                                size, weighing colours by opacity
//
// Nothing to draw (an empty clip, no kernel for the formats, a surface without
// pixels, a picture that cannot be had) ends without drawing and without an
// error: callers draw the rest of the scene regardless.
//
// Threads: the stage thread (or whichever thread owns the surfaces). Every
// operation holds its surfaces in use (MMSurfaceUse) while it writes their
// pixels.
//
// Ownership: a request keeps its source description and surface without
// owning them; both must outlive its Execute.

#include "engine/MMBlit.h"
#include "engine/MMColor.h"
#include "engine/UUBox.h"

#include <cstdint>

class MMImageDescription;
class MMPictureHandle;
class MMSurface;

class MMDrawingSurfaceBlitRequest : public MMBlitRequest {
public:
    // The blit request's defaults; no surface, both boxes all zero until a
    // set-up.
    MMDrawingSurfaceBlitRequest();

    // --- Set-up: each returns whether the request is ready to run. These take
    // a surface in place of the base request's destination bitmap (whose
    // set-ups they hide): the destination pixels are fetched at Execute. ---

    // The whole source stretched onto destinationBox (surface coordinates).
    // Equal sizes map pixel to pixel; other sizes sample each destination
    // pixel's centre. False when destinationBox misses the surface's bounds or
    // no kernel draws the source into the surface's pixel format.
    bool SetUpToBox(const MMImageDescription& source, MMSurface& surface, const UUBox& destinationBox);
    // sourceBox of the source onto destinationBox, always sampling centres. A
    // sourceBox with left > right (top > bottom) draws mirrored, starting from
    // column left - 1 (row top - 1). Samples that fall outside the source's
    // bounds are not drawn.
    bool SetUpBoxToBox(const MMImageDescription& source, MMSurface& surface, const UUBox& sourceBox,
                       const UUBox& destinationBox);

    // Draws into the part of the clip box that lies inside the surface's
    // bounds and its current clip box, with each pixel taking the source
    // sample of the unclipped placement. False when the request is not ready
    // or nothing of it is visible now. Moves sourceX and sourceY to the
    // visible part, so a request draws once; set it up again to draw again.
    bool Execute() override;

    MMSurface* fSurface;    // the destination; not owned
    UUBox fDestinationBox;  // where the whole source box lands (surface coordinates)
    UUBox fClipBox;         // destinationBox within the surface's bounds at set-up

private:
    // The set-ups' common start: not ready, no kernel; the clip box; false
    // when it is empty.
    bool BeginSetUp(MMSurface& surface, const UUBox& destinationBox);
};

// Draws sourceBox of the picture onto destinationBox of the surface (a source
// box with swapped edges draws mirrored). indexMap (256 bytes, or null) maps
// the indices of an 8-bit picture. colourTable, when not null, replaces the
// picture's own colour table; on an 8-bit surface no colour table is used.
// The picture is held (a counted use) for the duration and its pixels are
// lent by its collection only while drawing. An empty handle, a picture whose
// pixels cannot be had, or nothing visible draws nothing.
void MMDrawPicture(MMSurface& surface, const MMPictureHandle& picture, const UUBox& sourceBox,
                   const UUBox& destinationBox, const uint8_t* indexMap, const MMPalette256* colourTable);

// Sets the transparency byte of every pixel of box (clipped to the surface's
// pixels) to value. Only 32-bit surfaces have one; any other surface is left
// as it is.
void MMFillAlpha(MMSurface& surface, const UUBox& box, uint8_t value);

// Reduces sourceSurface into destinationSurface at half size. Runs only when
// both are 32-bit and the source is exactly twice the destination's width and
// height; otherwise nothing changes. Each destination pixel combines the 2 x 2
// source pixels at twice its position (relative to each surface's bounds):
//   colour        sum of colour x (255 - t) over the four, divided by 255 x
//                 the number of the four that are not clear (truncated); so
//                 partly transparent pixels darken the result
//   transparency  the mean of the four t (truncated)
// When all four are clear the pixel becomes (0, 0, 0, 255): the weighted sum
// is 0 and there is nothing to divide it by; a clear pixel's colour is never
// drawn, and writing it keeps the result independent of what the destination
// held before.
void MMHalveWithAlpha(MMSurface& destinationSurface, MMSurface& sourceSurface);
