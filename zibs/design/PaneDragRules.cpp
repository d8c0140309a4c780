/*
 * Works out, from boxes and points alone, where a drag is anchored, where it leaves a page box and
 * which part of a picture an area shows.
 */
#include "zibs/design/PaneDragRules.h"

namespace zibs {

DragStart NoteDragStartOf(const Box& slotBox, const Box* frameBox, bool anchorAtTopLeft) {
    DragStart start;
    start.anchor = anchorAtTopLeft ? slotBox.TopLeft()
                                   : Pair(slotBox.fLeft + Half(slotBox.Width()), slotBox.fTop + Half(slotBox.Height()));
    if (frameBox != nullptr) {
        start.frameOffset = Pair(frameBox->fLeft - start.anchor.fX, frameBox->fTop - start.anchor.fY);
    }
    start.slotOffset = Pair(slotBox.fLeft - start.anchor.fX, slotBox.fTop - start.anchor.fY);
    return start;
}

Box DraggedPageBox(const CentredBoxMapping& mapping, const Box& pageBox, const Pair& press, const Pair& release) {
    const Pair from = mapping.UnmapPoint(press.fX, press.fY);
    const Pair to = mapping.UnmapPoint(release.fX, release.fY);
    Box box = pageBox;
    box.Offset(Size(to.fX - from.fX, to.fY - from.fY));
    return box;
}

Box PicturePartInside(const Box& area, const Pair& origin, const Box& pictureBounds) {
    Box part = area;
    // Area (10, 10, 50, 50) with the origin at (30, 20) becomes (-20, -10, 20, 40); a picture of
    // 100 x 100 at (0, 0) cuts that to (0, 0, 20, 40).
    part.Offset(Size(-origin.fX, -origin.fY));
    return Intersection(part, pictureBounds);
}

} // namespace zibs
