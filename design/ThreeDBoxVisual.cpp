/*
 * Draws a flat box with a raised edge from up to three plain colours; the parts are filled as
 * separate strips that leave the inner face free.
 */
#include "design/ThreeDBoxVisual.h"

#include "engine/MMSurface.h"

ThreeDBoxVisual::ThreeDBoxVisual(const MMColor& faceColor, const MMColor& lightColor, const MMColor& darkColor,
                                 const UUBox& box, int32_t layer)
    : MMOpaqueBoxVisual(box, layer), fFaceColor(faceColor), fLightColor(lightColor), fDarkColor(darkColor) {}

void ThreeDBoxVisual::DrawContent(MMSurface& surface) {
    const UUBox bounds = Bounds();
    const int32_t l = bounds.fLeft;
    const int32_t t = bounds.fTop;
    const int32_t r = bounds.fRight;
    const int32_t b = bounds.fBottom;
    if (fFaceColor.IsSet()) surface.FillBox(UUBox(l + 1, t + 1, r - 2, b - 2), fFaceColor);
    if (fLightColor.IsSet()) {
        surface.FillBox(UUBox(l, t, l + 1, b - 1), fLightColor);
        surface.FillBox(UUBox(l, t, r - 1, t + 1), fLightColor);
    }
    if (fDarkColor.IsSet()) {
        surface.FillBox(UUBox(l + 1, b - 2, r, b), fDarkColor);
        surface.FillBox(UUBox(r - 2, t + 1, r, b), fDarkColor);
        // The light strips stop one pixel short of these two corners: with bounds (0, 0, 10, 8)
        // they end before x 9 and y 7, so (9, 0) and (0, 7) are set singly.
        surface.SetPixel(r - 1, t, fDarkColor);
        surface.SetPixel(l, b - 1, fDarkColor);
    }
}
