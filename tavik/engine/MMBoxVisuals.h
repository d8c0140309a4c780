#pragma once
// First-generation visuals over a box, and the child enclosure.
//
// MMBoxBasedVisual: a visual whose bounds and position are its box; moving
// keeps the box's size, SetBox invalidates before and after. MMBoxVisual is
// an invisible box that takes the mouse (a hit area with an interpreter).
// MMSolidBoxVisual fills its box with a palette colour.
//
// MMChildEnclosure: an enclosure shown inside another at an offset. Its
// visuals use coordinates relative to the offset; it draws them with the
// artist's origin moved by the offset, hands its invalidations to the parent
// moved back, and converts points by subtracting the offset (after the
// parent's own conversion).
//
// Threads: the main loop's thread. Ownership: a child enclosure does not own
// its parent, which must outlive the attachment (SetParent(nullptr) ends it).

#include "tavik/engine/MMVisual.h"

#include <cstdint>

namespace tavik {

class MMBoxBasedVisual : public MMVisual {
public:
    MMBoxBasedVisual(const MMShortBox& box, int32_t layer) : MMVisual(ClampToShort(layer)), fBox(box) {}

    MMShortBox Bounds() const override { return fBox; }
    MMShortPoint Position() const override { return fBox.TopLeft(); }
    const MMShortBox& Box() const { return fBox; }
    void SetBox(const MMShortBox& box);

protected:
    void MoveTo(MMShortPoint point) override { fBox = fBox.Offset(int32_t{point.x} - fBox.left, int32_t{point.y} - fBox.top); }

private:
    MMShortBox fBox;
};

class MMBoxVisual : public MMBoxBasedVisual {
public:
    using MMBoxBasedVisual::MMBoxBasedVisual;
    MMShortBox HitBox() const override { return Bounds(); }

protected:
    void DrawContent(MMArtist&) override {}
};

class MMSolidBoxVisual : public MMBoxBasedVisual {
public:
    // The second colour value is kept for the kinds that use it.
    MMSolidBoxVisual(const MMShortBox& box, uint8_t color, int32_t secondColor, int32_t layer)
        : MMBoxBasedVisual(box, layer), fColor(color), fSecondColor(secondColor) {}

    MMShortBox HitBox() const override { return Bounds(); }
    uint8_t Color() const { return fColor; }
    int32_t SecondColor() const { return fSecondColor; }

protected:
    void DrawContent(MMArtist& artist) override { artist.FillBox(Bounds(), fColor); }

private:
    uint8_t fColor;
    int32_t fSecondColor;
};

class MMChildEnclosure : public MMVisualEnclosure {
public:
    MMChildEnclosure() = default;
    ~MMChildEnclosure() override;

    // null detaches.
    void SetParent(MMVisualEnclosure* parent) { fParent = parent; }
    MMVisualEnclosure* Parent() const { return fParent; }
    void SetOffset(MMShortPoint offset) { fOffset = offset; }
    MMShortPoint Offset() const { return fOffset; }

    void InvalidateBox(const MMShortBox& box) override;
    MMShortPoint GlobalToLocal(MMShortPoint point) const override;
    MMArtist* Artist() override { return fParent != nullptr ? fParent->Artist() : nullptr; }
    // Draws the visuals that meet the box (in the parent's coordinates) with
    // the artist's origin moved by the offset, then restores the origin.
    void DrawInParent(MMArtist& artist, const MMShortBox& box);

private:
    MMVisualEnclosure* fParent = nullptr;
    MMShortPoint fOffset{};
};

} // namespace tavik
