#pragma once
// UURegion: the update region. Invalidation adds boxes to it and the stage's
// redraw walks its boxes, so every enclosure and visual draws once per box it
// meets, clipped to that box. A small value (no allocation, copied whole) of at
// most kMaxBoxes boxes that are kept few and large: a new box is split against
// the boxes already held, a full region merges the new box into the box that
// costs least, and neighbours sharing a whole edge are coalesced.
//
// Invariants after every public operation: each box in use is not empty
// (UUBox::IsNotEmpty) and no two boxes in use overlap (UUBox::Intersects).
// The order of the boxes carries no meaning except right after Sort.
//
// Threads: a plain value; one thread at a time (the stage's regions belong to
// the stage thread).

#include "engine/UUBox.h"

#include <cstdint>

class UURegion {
public:
    static constexpr int32_t kMaxBoxes = 20;

    // Empty.
    UURegion() = default;
    // Empty, then Add (box).
    explicit UURegion(const UUBox& box) { Add(box); }

    // --- Changing the region ---
    // Empties the region, then Add (box).
    void Set(const UUBox& box);
    void Clear() { fCount = 0; }
    // Adds what box covers beyond the region. A box that is not IsNotEmpty
    // (empty or inverted) adds nothing.
    void Add(const UUBox& box);
    void AddIfNotEmpty(const UUBox& box);
    // Add of each of other's boxes in order.
    void AddRegion(const UURegion& other);
    // Moves every box by delta.
    void Offset(const UUDelta& delta);
    // Keeps only what lies inside box.
    void IntersectWithBox(const UUBox& box);
    // Keeps only what lies inside other.
    void IntersectWithRegion(const UURegion& other);
    // Orders the boxes by top, then by left, ascending.
    void Sort();

    // --- Questions ---
    bool IsEmpty() const { return fCount == 0; }
    int32_t Count() const { return fCount; }
    // Box i, 0 <= i < Count().
    const UUBox& BoxAt(int32_t i) const { return fBoxes[i]; }
    const UUBox* begin() const { return fBoxes; }
    const UUBox* end() const { return fBoxes + fCount; }

    // True when some box overlaps box (boxes that only touch do not).
    bool OverlapsBox(const UUBox& box) const;
    bool OverlapsRegion(const UURegion& other) const;
    bool ContainsPoint(const UUPoint& point) const;
    // True when the region covers every pixel of box (an empty box is covered).
    bool CoversBox(const UUBox& box) const;
    bool CoversRegion(const UURegion& other) const;
    // The smallest box holding every box; the all-zero box for an empty region.
    UUBox Bounds() const;
    // The number of pixels covered (the boxes do not overlap).
    int64_t Area() const;

    // The slot of the box that a full region would merge box into: the one
    // whose union with box adds the least to what the region and box cover,
    // preferring unions that swallow whole boxes. -1 for an empty region.
    int32_t ChooseMergeTarget(const UUBox& box) const;

private:
    // Moves the last box into slot i (when i is not the last) and shortens.
    void RemoveBox(int32_t i);
    void AppendBox(const UUBox& box) { fBoxes[fCount++] = box; }
    // Merges neighbours that share a whole edge until none do.
    void Coalesce();

    int32_t fCount = 0;
    UUBox fBoxes[kMaxBoxes]{};
};
