#pragma once
// Enclosures: the containers that give visuals (MMVisual.h) a place on the
// stage. An enclosure keeps its visuals sorted by layer (ascending, so the
// first is the rearmost), draws them back to front into its surface for an
// update region, finds the visual under a point front to back, carries
// invalidated boxes outward to the stage's dirty region and converts
// coordinates between itself and the stage.
//
// Enclosures form a tree: the stage owns one MMTopEnclosure over its
// offscreen surface (its coordinates are the stage's); each MMChildEnclosure
// is owned by an enclosure visual (MMEnclosureVisual) placed in its parent,
// and its own coordinates are the parent's minus its offset. Invalidation is
// lazy: boxes travel outward, clipped and moved at every level, into the
// stage's dirty region, which the stage redraws on its next tick.
//
// Threads: the stage thread only.
// Ownership: an enclosure owns the nodes of its visual list, not the visuals
// (their molecules own them); deleting an enclosure leaves its visuals alone.
// The surface and the stage are not owned.

#include "engine/MMColor.h"
#include "engine/UUBox.h"
#include "engine/UURegion.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"

#include <cstdint>

class MMEnclosureVisual;
class MMMouseInterpreter;
class MMStage;
class MMSurface;
class MMVisual;
struct MMStageEvent;

class MMEnclosure;

// The answer of MMEnclosure::MouseTarget: the interpreter of the visual under
// the mouse and the enclosure that holds that visual, or both null.
struct MMMouseTarget {
    MMMouseInterpreter* fInterpreter = nullptr;
    MMEnclosure* fEnclosure = nullptr;
};

class MMEnclosure {
public:
    MMEnclosure() = default;
    // Destroys the list; the visuals are not deleted.
    virtual ~MMEnclosure();
    MMEnclosure(const MMEnclosure&) = delete;
    MMEnclosure& operator=(const MMEnclosure&) = delete;

    // --- Visuals ---

    // Appends the visual, re-sorts by layer, then tells the visual its
    // enclosure (which invalidates its bounds in the new place).
    void AddVisual(MMVisual* visual);
    // Clears the visual's enclosure (its old area is invalidated while it is
    // still placed), then removes it from the list. A visual not in the list
    // is left alone.
    void RemoveVisual(MMVisual* visual);
    // Stable sort by layer: equal layers keep the order in which they were
    // added or last sorted.
    void SortVisuals();
    // < 0, 0, > 0 as the first visual's layer is below, equal to or above the
    // second's.
    static int CompareLayers(MMVisual* const* first, MMVisual* const* second);
    const UUList<MMVisual*>& Visuals() const { return fVisuals; }

    // The interpreter of the front-most visual hit at the event's point and
    // that visual's own enclosure; (null, null) when nothing is hit or the
    // visual hit has no interpreter (the search stops at the first hit).
    MMMouseTarget MouseTarget(const MMStageEvent& event);

    MMSurface* Surface() const { return fSurface; }

    // --- Virtual operations ---

    // Draws the shown visuals, back to front, for the update region (in this
    // enclosure's coordinates for the top, the parent's for a child).
    virtual void Draw(const UURegion& region);
    virtual bool IsNestedIn(const MMEnclosure* enclosure) const = 0;
    // The front-most shown visual hit at the point, or null.
    virtual MMVisual* FindHit(const UUPoint& point);
    // In place, from stage coordinates into this enclosure's (no change here).
    virtual void AreaToLocal(UURegion& area) const;
    virtual void BoxToLocal(UUBox& box) const;
    virtual void PointToLocal(UUPoint& point) const;
    // In place, from this enclosure's coordinates into the stage's (no change here).
    virtual void AreaToStage(UURegion& area) const;
    virtual void BoxToStage(UUBox& box) const;
    virtual void PointToStage(UUPoint& point) const;
    // The area the enclosure covers, in its own coordinates.
    virtual UUBox Bounds() const = 0;
    virtual void InvalidateBox(const UUBox& box) = 0;
    virtual void InvalidateArea(const UURegion& area) = 0;
    // Stores the surface and passes it on to the child enclosures of the
    // enclosure visuals held here, so a tree built before it was placed
    // draws once it is.
    virtual void SetSurface(MMSurface* surface);

protected:
    // Draws every shown visual, back to front, inside one use of the surface.
    void DrawVisuals(const UURegion& region);

    MMSurface* fSurface = nullptr;
    UUList<MMVisual*> fVisuals;
};

// The root of the tree: its coordinates are the stage's, its bounds the
// surface's, and what it invalidates goes to the stage's dirty region.
class MMTopEnclosure : public MMEnclosure {
public:
    // Empty, without surface.
    explicit MMTopEnclosure(MMStage* stage) : fStage(stage) {}

    MMStage* Stage() const { return fStage; }

    // Black: the colour a new stage image starts with, and what the stage
    // shows wherever no visual lies.
    static constexpr MMColor kBackground = MMColor::MMColorFromRGB(0, 0, 0);

    // Paints the region (clipped to the bounds) with the background first,
    // then the visuals over it: every pixel redrawn is the scene's own, and a
    // place that no visual covers any more (a removed visual, a scene that
    // leaves part of the stage empty) shows the background instead of what
    // was drawn there before.
    void Draw(const UURegion& region) override;
    bool IsNestedIn(const MMEnclosure*) const override { return false; }
    // The surface's bounds; the all-zero box without a surface.
    UUBox Bounds() const override;
    // Clipped to the bounds, into the stage's dirty region.
    void InvalidateBox(const UUBox& box) override;
    void InvalidateArea(const UURegion& area) override;
    // Then the whole surface is dirty, so the next redraw paints everything.
    void SetSurface(MMSurface* surface) override;

private:
    MMStage* fStage;
};

// A nested enclosure, shown inside its parent by the enclosure visual that
// owns it. A point p of the child is the point p + offset of the parent.
class MMChildEnclosure : public MMEnclosure {
public:
    // Offset (0, 0); no enclosure visual until one takes ownership.
    MMChildEnclosure() = default;
    // A new child enclosure with the offset.
    static UUOwned<MMChildEnclosure> MMChildEnclosureWithOffset(const UUDelta& offset);

    // Stores the offset (no invalidation).
    void SetOffset(const UUPoint& offset) { fOffset = UUDelta::UUDeltaBaseFromPoint(offset); }
    UUDelta Offset() const { return fOffset; }
    MMEnclosureVisual* EnclosureVisual() const { return fEnclosureVisual; }
    // Called by the enclosure visual that takes ownership.
    void SetEnclosureVisual(MMEnclosureVisual* visual) { fEnclosureVisual = visual; }
    // The enclosure that holds the enclosure visual, or null.
    MMEnclosure* Parent() const;
    // A box of this enclosure in its parent's coordinates: moved by the
    // offset.
    UUBox BoxToParent(const UUBox& box) const {
        UUBox moved = box;
        moved += fOffset;
        return moved;
    }

    // Converts the region into the child's coordinates and clips it to the
    // bounds; draws with the surface's origin and clip box moved by the
    // offset, and restores both. Nothing (and nothing touched) when no box is
    // left or the surface has no origin to move.
    void Draw(const UURegion& region) override;
    // False for null, without a placed enclosure visual; true for the
    // parent; else the parent's answer.
    bool IsNestedIn(const MMEnclosure* enclosure) const override;
    // The point (in the parent's coordinates) minus the offset, then the
    // base search.
    MMVisual* FindHit(const UUPoint& point) override;
    // The parent's conversion, then minus the offset.
    void AreaToLocal(UURegion& area) const override;
    void BoxToLocal(UUBox& box) const override;
    void PointToLocal(UUPoint& point) const override;
    // Plus the offset, then the parent's conversion.
    void AreaToStage(UURegion& area) const override;
    void BoxToStage(UUBox& box) const override;
    void PointToStage(UUPoint& point) const override;
    // The enclosure visual's bounds minus the offset; all-zero without one.
    UUBox Bounds() const override;
    // Clipped to the bounds, moved by the offset, to the parent (when the
    // enclosure visual is placed and something is left).
    void InvalidateBox(const UUBox& box) override;
    void InvalidateArea(const UURegion& area) override;

private:
    UUDelta fOffset{0, 0};
    MMEnclosureVisual* fEnclosureVisual = nullptr;
};
