#pragma once
// Screen transitions: how the top enclosure puts a changed part of the screen
// artist on the canvas. MMTransitionEffect is the kind every transition
// derives from; MMTransitionCut replaces the part at once, and is what the
// top enclosure uses when it is given no transition.
//
// Threads: the main loop's thread. Ownership: a transition is borrowed by
// whoever shows through it (the application keeps a pointer to a scene's
// transition until the scene's first redraw); its maker keeps it alive that
// long.

#include "platform/Canvas8.h"
#include "tavik/engine/MMColorTable.h"
#include "tavik/engine/MMPixelSpans.h"
#include "tavik/engine/MMShortBox.h"

namespace tavik {

class MMTransitionEffect {
public:
    MMTransitionEffect() = default;
    virtual ~MMTransitionEffect();
    MMTransitionEffect(const MMTransitionEffect&) = delete;
    MMTransitionEffect& operator=(const MMTransitionEffect&) = delete;

    // Shows `box` of the pixels (in pixel columns and rows, already inside
    // the pixel map) at the same place on the canvas, through the colours.
    virtual void Show(plat::Canvas8& canvas, const MMPixelMap& pixels, const MMShortBox& box,
                      const MMColorEntry* colors) const = 0;
};

class MMTransitionCut final : public MMTransitionEffect {
public:
    void Show(plat::Canvas8& canvas, const MMPixelMap& pixels, const MMShortBox& box,
              const MMColorEntry* colors) const override;
};

} // namespace tavik
