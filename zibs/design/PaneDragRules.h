#pragma once
// The drag arithmetic that both editions' pane molecules and asset visuals
// share: where a drag of the selection is anchored, how far a dropped
// picture moved in page units, and which part of a picture lies inside an
// area. Plain functions on boxes and points; no engine.
//
// Threads: no shared state.

#include "zibs/CentredBoxMapping.h"
#include "zibs/Geometry.h"

namespace zibs {

// The places noted as a drag of the selection starts.
struct DragStart {
    Pair anchor{0, 0};
    // The frame's and the slot's top-left less the anchor.
    Pair frameOffset{0, 0};
    Pair slotOffset{0, 0};
};

// The anchor is the slot box's top-left (anchorAtTopLeft) or its centre
// (halves truncated); the frame offset is (0, 0) without a frame box.
DragStart NoteDragStartOf(const Box& slotBox, const Box* frameBox, bool anchorAtTopLeft);

// The page box moved by a drag from press to release on the screen, the
// distance converted into page units through the mapping.
Box DraggedPageBox(const CentredBoxMapping& mapping, const Box& pageBox, const Pair& press, const Pair& release);

// The part of a picture whose top-left lies at origin that falls inside
// the area, in the picture's own coordinates (cut to pictureBounds); empty
// when nothing does.
Box PicturePartInside(const Box& area, const Pair& origin, const Box& pictureBounds);

} // namespace zibs
