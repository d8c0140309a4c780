#pragma once
// FrameVisual: the one-pixel outline of a box, such as the selection frame
// drawn around a selected item. It draws either in a colour or by inverting
// the pixels under the outline (exclusive or), so that drawing it twice
// leaves the pixels as they were. How the mouse hits it is chosen by a hit
// mode: never, inside the box, or as an owned hit shape says.
//
// The outline covers the box's outermost pixels: columns left and right - 1,
// rows top and bottom - 1. Invalidate is the base one (the whole box);
// InvalidateEdges repaints only the four edges.
//
// Threads: the stage thread only.
// Ownership: the frame owns its hit shape; its molecule owns the frame.

#include "engine/MMColor.h"
#include "engine/MMVisual.h"
#include "engine/UUBox.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class MMSurface;

// A containment test for a frame's hit mode kHitShape.
class FrameHitShape {
public:
    virtual ~FrameHitShape() = default;
    // Whether the point (the enclosure's coordinates) is inside the shape.
    virtual bool Contains(int32_t x, int32_t y) const = 0;
};

class FrameVisual : public MMBoxBasedVisual {
public:
    // Hit modes; any value other than 0 and 1 asks the hit shape.
    static constexpr int32_t kNeverHit = 0;
    static constexpr int32_t kHitInsideBox = 1;
    static constexpr int32_t kHitShape = 2;

    // Drawn in the colour; hit mode 0, no shape.
    FrameVisual(const UUBox& box, const MMColor& color, int32_t layer);
    // Drawn by exclusive or, at the all-zero box and layer 0; hit mode 0, no
    // shape (null when memory runs out).
    static UUOwned<FrameVisual> FrameVisualDefault();
    // Drawn by exclusive or; hit mode 0, no shape (null when memory runs out).
    static UUOwned<FrameVisual> FrameVisualXOR(const UUBox& box, int32_t layer);
    // Deletes the hit shape.
    ~FrameVisual() override;

    void SetHitMode(int32_t mode) { fHitMode = mode; }
    int32_t HitMode() const { return fHitMode; }
    // Takes the shape, deleting the one held before.
    void SetHitShape(UUOwned<FrameHitShape> shape) { fHitShape = shape; }
    FrameHitShape* HitShape() const { return fHitShape.Get(); }
    // Deletes the hit shape and clears it.
    void ResetHitShape() { fHitShape.Reset(); }

    bool IsXOR() const { return fXOR != 0; }
    const MMColor& Color() const { return fColor; }

    // When the frame is placed, shown or not: its four one-pixel edges.
    void InvalidateEdges();
    // Mode 0 never, mode 1 inside the box (half-open), otherwise the hit
    // shape's answer (false without one).
    bool HitTestFrame(int32_t x, int32_t y) const;
    // The outline, in the colour or by exclusive or.
    void DrawFrame(MMSurface& surface);

    bool HitTest(int32_t x, int32_t y) const override { return HitTestFrame(x, y); }
    void DrawContent(MMSurface& surface) override { DrawFrame(surface); }

private:
    FrameVisual(const UUBox& box, uint8_t xorFlag, const MMColor& color, int32_t layer);

    uint8_t fXOR;
    MMColor fColor;
    int32_t fHitMode = kNeverHit;
    UUOwned<FrameHitShape> fHitShape;
};
