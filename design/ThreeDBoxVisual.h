#pragma once
// ThreeDBoxVisual: a box with a face and a bevelled edge, one light pixel at
// the left and top and two dark pixels at the right and bottom; the frame
// and highlight bar of the stage-drawn combo boxes. Each of the three
// colours is drawn only when it is set (a colour whose palette index is
// MMColor::kNoColor is none).
//
// Threads: the stage thread only, like every visual.
// Ownership: a plain visual; its molecule owns it.

#include "engine/MMColor.h"
#include "engine/MMVisual.h"
#include "engine/UUBox.h"

#include <cstdint>

class MMSurface;

class ThreeDBoxVisual : public MMOpaqueBoxVisual {
public:
    ThreeDBoxVisual(const MMColor& faceColor, const MMColor& lightColor, const MMColor& darkColor, const UUBox& box,
                    int32_t layer);

    // With (l, t, r, b) the bounds: the face fills (l+1, t+1, r-2, b-2);
    // the light edge (l, t, l+1, b-1) and (l, t, r-1, t+1); the dark edge
    // (l+1, b-2, r, b), (r-2, t+1, r, b) and the pixels (r-1, t), (l, b-1).
    void DrawContent(MMSurface& surface) override;

    const MMColor& FaceColor() const { return fFaceColor; }
    const MMColor& LightColor() const { return fLightColor; }
    const MMColor& DarkColor() const { return fDarkColor; }

private:
    MMColor fFaceColor;
    MMColor fLightColor;
    MMColor fDarkColor;
};
