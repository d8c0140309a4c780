/*
 * Keeps layered visuals and repaints only what changed. A change to a visual reports its bounds to
 * its enclosure; the top enclosure gathers these into one box, and Refresh later redraws that box
 * in the artist and copies it to the canvas. Visual and enclosure point at each other without
 * owning, so each destructor clears the other's link. Drawing walks the sorted list forwards, hit
 * testing backwards.
 */
#include "tavik/engine/MMVisual.h"

#include "tavik/engine/MMTransitionEffect.h"

#include <algorithm>

namespace tavik {

namespace {

// An empty box must not count, or the initial {} would drag the result to the origin: {} with
// {10,20,30,40} stays {10,20,30,40}. Adding {50,0,60,10} then gives {10,0,60,40}, which also
// covers the gap between them.
MMShortBox Union(const MMShortBox& a, const MMShortBox& b) {
    if (a.IsEmpty()) {
        return b;
    }
    if (b.IsEmpty()) {
        return a;
    }
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

} // namespace

MMVisual::~MMVisual() {
    if (fEnclosure != nullptr) {
        fEnclosure->ForgetVisual(this);
    }
}

void MMVisual::Draw(MMArtist& artist, const MMShortBox& update) {
    const MMShortBox part = Intersect(update, Bounds());
    if (part.IsEmpty()) {
        return;
    }
    artist.PushClip(part);
    DrawContent(artist);
    artist.PopClip();
}

void MMVisual::Invalidate() {
    if (fEnclosure != nullptr) {
        fEnclosure->InvalidateBox(Bounds());
    }
}

// Invalidates on both sides of the move because Bounds follows the position: first the area left
// behind, then the new one.
void MMVisual::SetPosition(MMShortPoint point) {
    if (point == Position()) {
        return;
    }
    Invalidate();
    MoveTo(point);
    Invalidate();
}

void MMVisual::SetLayer(int16_t layer) {
    if (layer == fLayer) {
        return;
    }
    // Set before Resort, which reads the new layer to find the visual's place.
    fLayer = layer;
    if (fEnclosure != nullptr) {
        fEnclosure->Resort(this);
        Invalidate();
    }
}

void MMVisual::SetHidden(bool hidden) {
    if ((fHidden != 0) == hidden) {
        return;
    }
    fHidden = hidden ? 1 : 0;
    Invalidate();
}

MMPictureVisual::MMPictureVisual(int32_t pictureID, MMShortPoint position, int16_t layer)
    : MMVisual(layer), fPicture(MMPictureHandle::MMPictureHandleFromID(pictureID)), fPosition(position) {}

void MMPictureVisual::SetPicture(int32_t pictureID) {
    Invalidate();
    fPicture = MMPictureHandle::MMPictureHandleFromID(pictureID);
    Invalidate();
}

MMShortBox MMPictureVisual::Bounds() const {
    int16_t width = 0;
    int16_t height = 0;
    fPicture.Size(width, height);
    // The sums are made in int, so 32760 + 100 is 32860 and does not wrap before ClampToShort
    // narrows it.
    return MMShortBox{fPosition.x, fPosition.y, ClampToShort(fPosition.x + width), ClampToShort(fPosition.y + height)};
}

bool MMPictureVisual::ContainsPoint(MMShortPoint point) const {
    if (!Bounds().Contains(point)) {
        return false;
    }
    // The bounds test above keeps the picture-relative coordinates inside the picture before
    // PixelAt reads them.
    return fPicture.IsOpaque() || fPicture.PixelAt(point.x - fPosition.x, point.y - fPosition.y) != 0;
}

void MMPictureVisual::DrawContent(MMArtist& artist) { artist.DrawPicture(fPicture, fPosition, nullptr); }

// Visuals may outlive the enclosure; without this their destructors would call ForgetVisual on a
// dead object.
MMVisualEnclosure::~MMVisualEnclosure() {
    for (MMVisual* visual : fVisuals) {
        visual->SetEnclosure(nullptr);
    }
}

void MMVisualEnclosure::AddVisual(MMVisual* visual) {
    // upper_bound lands after equal layers: adding layer 3 to 1, 3, 3, 5 inserts at index 3, just
    // before the 5.
    auto at = std::upper_bound(fVisuals.begin(), fVisuals.end(), visual,
                               [](const MMVisual* a, const MMVisual* b) { return a->Layer() < b->Layer(); });
    fVisuals.insert(at, visual);
    visual->SetEnclosure(this);
    if (!visual->IsHidden()) {
        InvalidateBox(visual->Bounds());
    }
}

void MMVisualEnclosure::RemoveVisual(MMVisual* visual) {
    auto it = std::find(fVisuals.begin(), fVisuals.end(), visual);
    // A visual that is not in this list keeps its enclosure pointer, which may name another
    // enclosure.
    if (it == fVisuals.end()) {
        return;
    }
    fVisuals.erase(it);
    if (!visual->IsHidden()) {
        InvalidateBox(visual->Bounds());
    }
    visual->SetEnclosure(nullptr);
}

void MMVisualEnclosure::ForgetVisual(MMVisual* visual) {
    auto it = std::find(fVisuals.begin(), fVisuals.end(), visual);
    if (it != fVisuals.end()) {
        fVisuals.erase(it);
    }
}

void MMVisualEnclosure::Resort(MMVisual* visual) {
    auto it = std::find(fVisuals.begin(), fVisuals.end(), visual);
    if (it == fVisuals.end()) {
        return;
    }
    // Taken out before the search, since its changed layer may leave the list out of order and
    // upper_bound needs it sorted.
    fVisuals.erase(it);
    auto at = std::upper_bound(fVisuals.begin(), fVisuals.end(), visual,
                               [](const MMVisual* a, const MMVisual* b) { return a->Layer() < b->Layer(); });
    fVisuals.insert(at, visual);
}

MMVisual* MMVisualEnclosure::FindHit(MMShortPoint point) { return FindHitLocal(GlobalToLocal(point)); }

MMVisual* MMVisualEnclosure::FindHitLocal(MMShortPoint local) {
    // Backwards is front to back, so the first hit is the one seen on top.
    for (auto it = fVisuals.rbegin(); it != fVisuals.rend(); ++it) {
        if (!(*it)->IsHidden()) {
            if (MMVisual* hit = (*it)->FindHit(local)) {
                return hit;
            }
        }
    }
    return nullptr;
}

void MMVisualEnclosure::Draw(MMArtist& artist, const MMShortBox& box) {
    for (MMVisual* visual : fVisuals) {
        if (!visual->IsHidden() && !Intersect(box, visual->Bounds()).IsEmpty()) {
            visual->Draw(artist, box);
        }
    }
}

MMTopEnclosure::MMTopEnclosure(MMDisplaySurface* primary, plat::Canvas8* canvas, std::unique_ptr<MMArtist> screenArtist)
    : fPrimary(primary), fCanvas(canvas), fArtist(std::move(screenArtist)) {}

MMTopEnclosure::~MMTopEnclosure() = default;

// Parts outside the artist are cut off; a box wholly outside becomes empty and Union ignores it.
void MMTopEnclosure::InvalidateBox(const MMShortBox& box) { fInvalid = Union(fInvalid, Intersect(box, fArtist->Bounds())); }

// While not running, it returns before the reset, so the invalid area keeps growing until a later
// Refresh. With colours but nothing invalid, no visual is drawn, yet the whole screen is shown
// because new colours can affect any pixel.
void MMTopEnclosure::Refresh(const MMTransitionEffect* transition, const MMColorEntry* colors) {
    if (!fRunning || (fInvalid.IsEmpty() && colors == nullptr)) {
        return;
    }
    if (!fInvalid.IsEmpty()) {
        fArtist->PushClip(fInvalid);
        // What the area showed before is gone: a visual hidden, moved or
        // taken away leaves the empty screen where no other visual draws.
        fArtist->FillBox(fInvalid, kEmptyScreenIndex);
        Draw(*fArtist, fInvalid);
        fArtist->PopClip();
    }
    Show(colors != nullptr ? fArtist->Bounds() : fInvalid, colors, transition);
    fInvalid = {};
}

// Draws no visuals and leaves the invalid area alone; it only copies what the artist already
// holds.
void MMTopEnclosure::RedrawBox(const MMShortBox& box) { Show(Intersect(box, fArtist->Bounds()), nullptr, nullptr); }

void MMTopEnclosure::Show(const MMShortBox& box, const MMColorEntry* colors, const MMTransitionEffect* transition) {
    if (fCanvas == nullptr || box.IsEmpty()) {
        return;
    }
    static const MMTransitionCut kCut;
    // With bounds starting at (-320, -240), the box {0,0,10,10} becomes {320,240,330,250}.
    const MMShortBox bounds = fArtist->Bounds();
    // Artist coordinates to pixel columns and rows.
    const MMShortBox source = box.Offset(-bounds.left, -bounds.top);
    (transition != nullptr ? transition : &kCut)
        ->Show(*fCanvas, fArtist->PixelMap(), source, colors != nullptr ? colors : fArtist->Colors());
}

} // namespace tavik
