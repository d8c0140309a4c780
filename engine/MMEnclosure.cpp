/*
 * Keeps lists of visuals in a tree of nested coordinate systems, and moves drawing, hits and
 * invalidation through it. Drawing goes inward: the top enclosure paints the background and asks
 * its visuals to draw, and a child moves the surface's origin and clip box while its own visuals
 * draw. Invalidated areas go the other way, clipped and shifted at each level until the top hands
 * them to the stage. The tree shares one surface, which SetSurface passes down, and a child finds
 * its parent only through its enclosure visual, so an unplaced child has no parent to report to.
 */
#include "engine/MMEnclosure.h"

#include "engine/MMStage.h"
#include "engine/MMStageEvent.h"
#include "engine/MMSurface.h"
#include "engine/MMVisual.h"

// --- MMEnclosure ----------------------------------------------------------------------------

MMEnclosure::~MMEnclosure() = default;

// Null is ignored. The list is not searched for the visual first, so a caller must add it only
// once: RemoveVisual unlinks just the first entry it finds.
void MMEnclosure::AddVisual(MMVisual* visual) {
    if (!visual) return;
    fVisuals.PushBack(visual);
    SortVisuals();
    visual->SetEnclosure(this);
}

void MMEnclosure::RemoveVisual(MMVisual* visual) {
    for (UUList<MMVisual*>::Iterator it = fVisuals.Begin(); it != fVisuals.End(); ++it) {
        if (*it.Value() == visual) {
            // Cleared while still listed, so its old area is invalidated here.
            visual->SetEnclosure(nullptr);
            // The loop must end here, because the iterator's node is gone and cannot be advanced.
            fVisuals.Erase(it);
            return;
        }
    }
}

int MMEnclosure::CompareLayers(MMVisual* const* first, MMVisual* const* second) {
    // Compared rather than subtracted: the difference of two extreme layers
    // does not fit in an int.
    const int32_t a = (*first)->Depth();
    const int32_t b = (*second)->Depth();
    return a < b ? -1 : (a > b ? 1 : 0);
}

void MMEnclosure::SortVisuals() {
    fVisuals.Sort(&MMEnclosure::CompareLayers);
}

MMMouseTarget MMEnclosure::MouseTarget(const MMStageEvent& event) {
    MMVisual* visual = FindHit(UUPoint::UUPointBaseFromPOINT(event.fPoint));
    if (!visual || !visual->MouseInterpreter()) return MMMouseTarget{};
    // FindHit passes on what a listed visual's own FindHit returned, which need not be that listed
    // visual, so the enclosure is asked of the hit itself instead of being taken as this one.
    return MMMouseTarget{visual->MouseInterpreter(), visual->Enclosure()};
}

void MMEnclosure::Draw(const UURegion& region) {
    DrawVisuals(region);
}

void MMEnclosure::DrawVisuals(const UURegion& region) {
    if (!fSurface) return;
    // MMTopEnclosure::Draw already holds a use when it gets here, so uses of one surface must be
    // able to nest.
    MMSurfaceUse use(*fSurface);
    for (UUList<MMVisual*>::Iterator it = fVisuals.Begin(); it != fVisuals.End(); ++it) {
        MMVisual* visual = *it.Value();
        if (visual->IsShown()) visual->Draw(*fSurface, region);
    }
}

MMVisual* MMEnclosure::FindHit(const UUPoint& point) {
    UUList<MMVisual*>::Iterator it = fVisuals.End();
    // The step back comes before the read, so End() is never dereferenced and an empty list falls
    // straight through to null.
    while (it != fVisuals.Begin()) {
        --it;
        MMVisual* visual = *it.Value();
        if (!visual->IsShown()) continue;
        if (MMVisual* hit = visual->FindHit(point.fX, point.fY)) return hit;
    }
    return nullptr;
}

// These six empty conversions end the recursion of the child versions: the top enclosure inherits
// them, since its coordinates are already the stage's.
void MMEnclosure::AreaToLocal(UURegion&) const {}
void MMEnclosure::BoxToLocal(UUBox&) const {}
void MMEnclosure::PointToLocal(UUPoint&) const {}
void MMEnclosure::AreaToStage(UURegion&) const {}
void MMEnclosure::BoxToStage(UUBox&) const {}
void MMEnclosure::PointToStage(UUPoint&) const {}

void MMEnclosure::SetSurface(MMSurface* surface) {
    fSurface = surface;
    // Enclosure visuals placed here while this enclosure had another surface
    // (or none) gave their children that one: hand the new one down.
    for (UUList<MMVisual*>::Iterator it = fVisuals.Begin(); it != fVisuals.End(); ++it) {
        MMEnclosureVisual* nested = dynamic_cast<MMEnclosureVisual*>(*it.Value());
        if (!nested) continue;
        MMChildEnclosure* child = nested->ChildEnclosure();
        // The call recurses through deeper levels. A child that already has this surface is
        // skipped together with everything nested in it. A null surface is handed down in the same
        // way.
        if (child && child->Surface() != surface) child->SetSurface(surface);
    }
}

// --- MMTopEnclosure -------------------------------------------------------------------------

UUBox MMTopEnclosure::Bounds() const {
    return fSurface ? fSurface->Bounds() : UUBox::UUBoxBaseZero();
}

void MMTopEnclosure::Draw(const UURegion& region) {
    if (!fSurface) return;
    UURegion area = region;
    area.IntersectWithBox(Bounds());
    if (area.IsEmpty()) return;
    MMSurfaceUse use(*fSurface);
    for (const UUBox& box : area) fSurface->FillBox(box, kBackground);
    DrawVisuals(area);
}

void MMTopEnclosure::InvalidateBox(const UUBox& box) {
    if (!fStage) return;
    UUBox clipped = box;
    clipped.ClipTo(Bounds());
    // The clipped box is passed on without an emptiness test, unlike in the child version.
    fStage->AddDirtyBox(clipped);
}

void MMTopEnclosure::InvalidateArea(const UURegion& area) {
    if (!fStage) return;
    UURegion clipped = area;
    clipped.IntersectWithBox(Bounds());
    fStage->AddDirtyArea(clipped);
}

void MMTopEnclosure::SetSurface(MMSurface* surface) {
    MMEnclosure::SetSurface(surface);
    if (fStage && surface) fStage->AddDirtyBox(surface->Bounds());
}

// --- MMChildEnclosure -----------------------------------------------------------------------

UUOwned<MMChildEnclosure> MMChildEnclosure::MMChildEnclosureWithOffset(const UUDelta& offset) {
    UUOwned<MMChildEnclosure> enclosure(new MMChildEnclosure);
    enclosure->fOffset = offset;
    return enclosure;
}

MMEnclosure* MMChildEnclosure::Parent() const {
    // Looked up on each call and not stored, so a child follows its visual when that moves to
    // another enclosure.
    return fEnclosureVisual ? fEnclosureVisual->Enclosure() : nullptr;
}

void MMChildEnclosure::Draw(const UURegion& region) {
    UURegion local = region;
    // With offset (100, 50), the parent's box (120, 60)-(200, 90) becomes (20, 10)-(100, 40) here.
    local.Offset(-fOffset);
    local.IntersectWithBox(Bounds());
    if (local.IsEmpty()) return;
    // Only a surface with an origin can be addressed in the child's
    // coordinates.
    MMDrawingSurface* surface = dynamic_cast<MMDrawingSurface*>(fSurface);
    if (!surface) return;
    // Origin and clip box are both read before either changes, since the end of the method puts
    // them back.
    const UUPoint origin = surface->Bounds().TopLeft();
    const UUBox clip = surface->ClipBox();
    const UUPoint childOrigin = origin - fOffset;
    surface->SetOrigin(childOrigin.fX, childOrigin.fY);
    // The clip box is moved with the origin but not narrowed to the child's bounds. That limit
    // reaches the visuals only through the region in local.
    UUBox childClip = clip;
    childClip -= fOffset;
    surface->SetClip(childClip);
    DrawVisuals(local);
    surface->SetOrigin(origin.fX, origin.fY);
    surface->SetClip(clip);
}

bool MMChildEnclosure::IsNestedIn(const MMEnclosure* enclosure) const {
    MMEnclosure* parent = Parent();
    if (!enclosure || !parent) return false;
    // The test starts at the parent, so an enclosure does not count as nested in itself.
    if (enclosure == parent) return true;
    return parent->IsNestedIn(enclosure);
}

MMVisual* MMChildEnclosure::FindHit(const UUPoint& point) {
    // The point is not tested against Bounds() here; a caller that wants hits only inside the
    // shown area must check that first.
    return MMEnclosure::FindHit(point - fOffset);
}

void MMChildEnclosure::AreaToLocal(UURegion& area) const {
    // The outermost level converts first. With offset (10, 5) inside a parent of offset (100, 50),
    // stage point (130, 70) becomes (30, 20) and then (20, 15); the ToStage versions undo these
    // steps from the inside out.
    if (MMEnclosure* parent = Parent()) parent->AreaToLocal(area);
    area.Offset(-fOffset);
}

void MMChildEnclosure::BoxToLocal(UUBox& box) const {
    if (MMEnclosure* parent = Parent()) parent->BoxToLocal(box);
    box -= fOffset;
}

void MMChildEnclosure::PointToLocal(UUPoint& point) const {
    if (MMEnclosure* parent = Parent()) parent->PointToLocal(point);
    point -= fOffset;
}

void MMChildEnclosure::AreaToStage(UURegion& area) const {
    area.Offset(fOffset);
    if (MMEnclosure* parent = Parent()) parent->AreaToStage(area);
}

void MMChildEnclosure::BoxToStage(UUBox& box) const {
    box += fOffset;
    if (MMEnclosure* parent = Parent()) parent->BoxToStage(box);
}

void MMChildEnclosure::PointToStage(UUPoint& point) const {
    point += fOffset;
    if (MMEnclosure* parent = Parent()) parent->PointToStage(point);
}

UUBox MMChildEnclosure::Bounds() const {
    if (!fEnclosureVisual) return UUBox::UUBoxBaseZero();
    UUBox bounds = fEnclosureVisual->Bounds();
    // The visual's bounds are in the parent's coordinates. A visual at (100, 50)-(300, 150) with
    // offset (100, 30) gives (0, 20)-(200, 120), so changing the offset alone shifts which part of
    // the child shows.
    bounds -= fOffset;
    return bounds;
}

void MMChildEnclosure::InvalidateBox(const UUBox& box) {
    UUBox clipped = box;
    // Clipping must come before the move, as Bounds() is in the child's own coordinates. The
    // parent then clips again to its own bounds.
    clipped.ClipTo(Bounds());
    clipped += fOffset;
    MMEnclosure* parent = Parent();
    if (clipped.IsNotEmpty() && parent) parent->InvalidateBox(clipped);
}

void MMChildEnclosure::InvalidateArea(const UURegion& area) {
    UURegion clipped = area;
    clipped.IntersectWithBox(Bounds());
    clipped.Offset(fOffset);
    MMEnclosure* parent = Parent();
    if (!clipped.IsEmpty() && parent) parent->InvalidateArea(clipped);
}
