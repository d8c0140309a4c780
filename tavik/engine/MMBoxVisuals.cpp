/*
 * Repaints a box visual's old and new areas when its box changes, and translates invalidations,
 * points and drawing between a child enclosure and its parent.
 */
#include "tavik/engine/MMBoxVisuals.h"

namespace tavik {

void MMBoxBasedVisual::SetBox(const MMShortBox& box) {
    if (box == fBox) {
        return;
    }
    Invalidate();
    fBox = box;
    Invalidate();
}

MMChildEnclosure::~MMChildEnclosure() = default;

void MMChildEnclosure::InvalidateBox(const MMShortBox& box) {
    if (fParent != nullptr) {
        fParent->InvalidateBox(box.Offset(fOffset.x, fOffset.y));
    }
}

MMShortPoint MMChildEnclosure::GlobalToLocal(MMShortPoint point) const {
    const MMShortPoint parent = fParent != nullptr ? fParent->GlobalToLocal(point) : point;
    // With offset (10, 5), the parent's point (30, 20) becomes (20, 15). The subtraction is done
    // in 32 bits and clamped, so it cannot wrap.
    return MMShortPoint{ClampToShort(int32_t{parent.x} - fOffset.x), ClampToShort(int32_t{parent.y} - fOffset.y)};
}

void MMChildEnclosure::DrawInParent(MMArtist& artist, const MMShortBox& box) {
    const MMShortPoint origin = artist.Origin();
    artist.SetOrigin(MMShortPoint{ClampToShort(int32_t{origin.x} + fOffset.x), ClampToShort(int32_t{origin.y} + fOffset.y)});
    Draw(artist, box.Offset(-int32_t{fOffset.x}, -int32_t{fOffset.y}));
    artist.SetOrigin(origin);
}

} // namespace tavik
