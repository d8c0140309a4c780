#pragma once
// What the page's drawing, printing and printer fitting (PageDrawing.cpp,
// the Pane operations RenderFace to FitEnvelopeToPrinter) share with their
// callers:
//
//   SurfaceClipSaver         narrows a surface's clip box for a scope
//   MaxPrintResolution       the application's "max_resolution" setting: the
//                            most dots per inch a printed photo is rendered
//                            at before it is stretched onto the printer (below
//                            1: photos print like every other asset)
//   OverlayBoxes             where a page draws its first overlay picture
//
// Overlays: a page draws its first overlay picture (the applied layout's,
// -1 none) under slots 4 and 6 of a banner (kind 16), under slot 4 of an
// envelope (kind 18, at its own box when slot 4 is empty) and at its own box
// on every other kind; then its second overlay at its own box. Each is the
// whole picture stretched into its mapped box, turned with the page.
//
// Threads: the stage thread.

#include "engine/UUBox.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <vector>

class MMSurface;

namespace zibs {

class Pane;

class SurfaceClipSaver {
public:
    // Remembers the surface's clip box and cuts it by box.
    SurfaceClipSaver(MMSurface& surface, const Box& box);
    // Puts the remembered clip box back.
    ~SurfaceClipSaver();
    SurfaceClipSaver(const SurfaceClipSaver&) = delete;
    SurfaceClipSaver& operator=(const SurfaceClipSaver&) = delete;

private:
    MMSurface& fSurface;
    Box fSavedClip;
};

// The application sets it from its settings at start-up; 150 until then.
void SetMaxPrintResolution(int32_t dotsPerInch);
int32_t MaxPrintResolution();

// The page-unit boxes the page's first overlay is drawn into (none when it
// has no first overlay).
std::vector<Box> OverlayBoxes(const Pane& pane);

} // namespace zibs
