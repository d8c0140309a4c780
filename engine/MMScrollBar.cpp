/*
 * Turns mouse presses on a stage-drawn bar into a bounded integer position and shows that position
 * as the place of a thumb. The interpreter asks the visual which part lies under the pointer, then
 * either steps the molecule or drags the visual's thumb and lets the molecule read its place. The
 * molecule limits the new position, stores it, places the thumb again and posts its command after
 * a change. Position and thumb offset are converted into each other with truncating divisions, so
 * the two directions do not undo each other exactly. Wide sums are made in 64 bits and saturated
 * when stored in 32.
 */
#include "engine/MMScrollBar.h"

#include "engine/MMEnclosure.h"
#include "engine/MMStage.h"
#include "engine/MMSurface.h"
#include "foundation/ALAllocator.h"
#include "foundation/ALThread.h"

namespace {

constexpr int32_t kAllocationFlag = 1;

// A wide value held in 32 bits: coordinates of a damaged or extreme box
// stay usable instead of overflowing.
int32_t Held(int64_t value) { return UUDefaultGeometryTraits::Saturate(value); }

// The value limited to 0 .. high; 0 when high is negative.
int32_t ClampToRange(int64_t value, int32_t high) {
    // The upper limit comes first, so that a negative high still ends at 0: with the two tests
    // swapped, 5 limited to -3 would give -3.
    if (value > high) value = high;
    if (value < 0) value = 0;
    return static_cast<int32_t>(value);
}

// Relies on the enum numbering the track before the thumb, the thumb and the track after it as
// neighbours, 2 to 4.
bool IsTrackPart(int32_t part) {
    return part >= MMScrollBarVisual::kTrackBefore && part <= MMScrollBarVisual::kTrackAfter;
}

} // namespace

// --- MMScrollBarVisual ---------------------------------------------------------------------------

MMScrollBarVisual::MMScrollBarVisual(const UUBox& box, int32_t layer) : MMOpaqueBoxVisual(box, layer) {
    Layout();
}

// For a bar 16 wide and 100 high at 0, the near arrow covers 0 to 16, the far arrow 84 to 100 and
// the track 15 to 85. A square box counts as horizontal. Layout knows no position, so the thumb
// starts at offset 0 and SetThumbPosition has to place it.
void MMScrollBarVisual::Layout() {
    const UUBox box = Bounds();
    fVertical = box.Width() < box.Height() ? 1 : 0;
    const int64_t arrow = fVertical ? box.Width() : box.Height();
    fArrowSize = Held(arrow);
    fLength = fVertical ? box.Height() : box.Width();
    if (fVertical) {
        fNearArrowBox = UUBox(box.fLeft, box.fTop, box.fRight, Held(box.fTop + arrow));
        fFarArrowBox = UUBox(box.fLeft, Held(box.fBottom - arrow), box.fRight, box.fBottom);
        fTrackBox = UUBox(box.fLeft, Held(box.fTop + arrow - 1), box.fRight, Held(box.fBottom - arrow + 1));
    } else {
        fNearArrowBox = UUBox(box.fLeft, box.fTop, Held(box.fLeft + arrow), box.fBottom);
        fFarArrowBox = UUBox(Held(box.fRight - arrow), box.fTop, box.fRight, box.fBottom);
        fTrackBox = UUBox(Held(box.fLeft + arrow - 1), box.fTop, Held(box.fRight - arrow + 1), box.fBottom);
    }
    fThumbOffset = 0;
    fThumbSize = fArrowSize;
    // In the 16 by 100 bar the track is 100 - 32 + 2 = 70 long.
    fTrackLength = Held(int64_t{fLength} - 2 * arrow + 2);
    // The travel is the track length less the thumb: 70 - 16 = 54, which puts the thumb's end at
    // 15 + 54 + 16 = 85, the end of the track. A bar shorter than about three thicknesses gets a
    // travel of 0 or less; Drag then holds the thumb at 0 and the molecule reads no position from
    // it.
    fTravel = Held(int64_t{fLength} - 3 * arrow + 2);
}

// The tests run in order along the bar, each one relying on those before it. With arrows of 16, a
// length of 100 and the thumb at offset 10, distances 0 to 15 are the near arrow, 16 to 25 the
// track before, 26 to 41 the thumb, 42 to 83 the track after and 84 on the far arrow. The answer
// depends on the current thumb offset, so the same point can change its part while the bar
// scrolls.
int32_t MMScrollBarVisual::PartAt(int32_t x, int32_t y) const {
    const UUBox box = Bounds();
    if (!box.Contains(UUPoint(x, y))) return kNoPart;
    const int64_t p = int64_t{Along(x, y)} - (fVertical ? box.fTop : box.fLeft);
    if (p < fArrowSize) return kNearArrow;
    if (p < int64_t{fArrowSize} + fThumbOffset) return kTrackBefore;
    if (p < int64_t{fArrowSize} + fThumbOffset + fThumbSize) return kThumb;
    if (p >= int64_t{fLength} - fArrowSize) return kFarArrow;
    return kTrackAfter;
}

UUBox MMScrollBarVisual::ThumbBox() const {
    UUBox thumb = fTrackBox;
    if (fVertical) {
        thumb.fTop = Held(int64_t{fTrackBox.fTop} + fThumbOffset);
        thumb.fBottom = Held(int64_t{thumb.fTop} + fThumbSize);
    } else {
        thumb.fLeft = Held(int64_t{fTrackBox.fLeft} + fThumbOffset);
        thumb.fRight = Held(int64_t{thumb.fLeft} + fThumbSize);
    }
    return thumb;
}

// Stores the offset unchecked; the molecule passes one made from a position within its range. One
// invalidation is enough, since it covers the whole track and with it the thumb's old and new
// places.
void MMScrollBarVisual::SetThumbPosition(int32_t offset) {
    fThumbOffset = offset;
    InvalidatePart(kThumb);
}

void MMScrollBarVisual::SetPressed(int32_t part) {
    InvalidatePart(fPressedPart);
    fPressedPart = part;
    InvalidatePart(fPressedPart);
}

void MMScrollBarVisual::InvalidatePart(int32_t part) {
    if (part == kNearArrow) {
        InvalidateBoxOfVisual(fNearArrowBox);
    } else if (part == kFarArrow) {
        InvalidateBoxOfVisual(fFarArrowBox);
    } else if (IsTrackPart(part)) {
        InvalidateBoxOfVisual(fTrackBox);
    }
}

// Keeps the distance between pointer and thumb offset, so the thumb does not jump when taken.
// Pressed at 40 with the thumb at 10, the distance is 30: moving to 45 gives offset 15, and moving
// to 200 gives 170, held at the travel.
void MMScrollBarVisual::BeginDrag(int32_t x, int32_t y) {
    SetPressed(kThumb);
    fDragOffset = Held(int64_t{Along(x, y)} - fThumbOffset);
    Drag(x, y);
}

void MMScrollBarVisual::Drag(int32_t x, int32_t y) {
    fThumbOffset = ClampToRange(int64_t{Along(x, y)} - fDragOffset, fTravel);
    InvalidatePart(kThumb);
}

void MMScrollBarVisual::DoSetBox(const UUBox& box) {
    // The base must store the box first, because Layout reads it back through Bounds.
    MMOpaqueBoxVisual::DoSetBox(box);
    Layout();
}

// Neighbouring parts share one pixel line, so the order shows: the track is drawn over the near
// arrow's inner edge, the far arrow over the track's end. The track counts as pressed for the
// thumb too, so it looks pressed during a drag.
void MMScrollBarVisual::DrawParts(MMSurface& surface) {
    const UUBox clip = surface.ClipBox();
    if (fNearArrowBox.Intersects(clip)) DrawNearArrow(surface, fNearArrowBox, fPressedPart == kNearArrow);
    if (fTrackBox.Intersects(clip)) DrawTrack(surface, fTrackBox, ThumbBox(), IsTrackPart(fPressedPart));
    if (fFarArrowBox.Intersects(clip)) DrawFarArrow(surface, fFarArrowBox, fPressedPart == kFarArrow);
}

// --- MMPlainScrollBarVisual ------------------------------------------------------------------------

MMPlainScrollBarVisual::MMPlainScrollBarVisual(const UUBox& box, int32_t layer)
    : MMPlainScrollBarVisual(MMColor::MMColorFromRGB(0, 0, 0), MMColor::MMColorFromRGB(170, 170, 170),
                             MMColor::MMColorFromRGB(255, 255, 255), MMColor::MMColorFromRGB(85, 85, 85), box,
                             layer) {}

MMPlainScrollBarVisual::MMPlainScrollBarVisual(const MMColor& frame, const MMColor& face, const MMColor& highlight,
                                               const MMColor& shadow, const UUBox& box, int32_t layer)
    : MMScrollBarVisual(box, layer), fFrameColor(frame), fFaceColor(face), fHighlightColor(highlight),
      fShadowColor(shadow) {}

void MMPlainScrollBarVisual::SetColors(const MMColor& frame, const MMColor& face, const MMColor& highlight,
                                       const MMColor& shadow) {
    fFrameColor = frame;
    fFaceColor = face;
    fHighlightColor = highlight;
    fShadowColor = shadow;
}

void MMPlainScrollBarVisual::Draw3D(MMSurface& surface, const UUBox& box, bool pressed) {
    const int32_t l = box.fLeft, t = box.fTop, r = box.fRight, b = box.fBottom;
    auto at = [](int32_t v, int32_t d) { return Held(int64_t{v} + d); };
    if (pressed) {
        surface.FillBox(UUBox(at(l, 1), at(t, 1), r, b), fFaceColor);
        surface.FillBox(UUBox(l, t, at(l, 1), b), fShadowColor);
        surface.FillBox(UUBox(l, t, r, at(t, 1)), fShadowColor);
        return;
    }
    // Right and bottom edges of a box are exclusive here. In a 10 by 10 box at 0 the highlight
    // takes row 0 and column 0 up to 8, and the shadow takes rows and columns 8 and 9 from 1 on.
    surface.FillBox(UUBox(at(l, 1), at(t, 1), at(r, -2), at(b, -2)), fFaceColor);
    surface.FillBox(UUBox(l, t, at(l, 1), at(b, -1)), fHighlightColor);
    surface.FillBox(UUBox(l, t, at(r, -1), at(t, 1)), fHighlightColor);
    surface.FillBox(UUBox(at(l, 1), at(b, -2), r, b), fShadowColor);
    surface.FillBox(UUBox(at(r, -2), at(t, 1), r, b), fShadowColor);
    // The strips leave two corner pixels uncovered, (9, 0) and (0, 9) in the 10 by 10 example;
    // both take the shadow colour.
    surface.SetPixel(at(r, -1), t, fShadowColor);
    surface.SetPixel(l, at(b, -1), fShadowColor);
}

void MMPlainScrollBarVisual::DrawArrow(MMSurface& surface, const UUBox& box, bool pressed) {
    surface.FrameBox(box, fFrameColor, 1);
    UUBox inner = box;
    inner.Shrink(1);
    Draw3D(surface, inner, pressed);
}

void MMPlainScrollBarVisual::DrawNearArrow(MMSurface& surface, const UUBox& box, bool pressed) {
    DrawArrow(surface, box, pressed);
}

void MMPlainScrollBarVisual::DrawFarArrow(MMSurface& surface, const UUBox& box, bool pressed) {
    DrawArrow(surface, box, pressed);
}

void MMPlainScrollBarVisual::DrawTrack(MMSurface& surface, const UUBox& trackBox, const UUBox& thumbBox,
                                       bool pressed) {
    surface.FrameBox(trackBox, fFrameColor, 1);
    UUBox inside = trackBox;
    inside.Shrink(1);
    // Filling the whole inside wipes the thumb's former place, so the thumb has to be drawn after
    // it. The thumb itself stays raised while dragged; the press shows in the track's colour.
    surface.FillBox(inside, pressed ? fShadowColor : fFaceColor);
    surface.FrameBox(thumbBox, fFrameColor, 1);
    UUBox thumbInside = thumbBox;
    thumbInside.Shrink(1);
    Draw3D(surface, thumbInside, false);
}

// --- MMScrollBarInterpreter ---------------------------------------------------------------------------

MMScrollBarInterpreter::MMScrollBarInterpreter(MMStage* stage, MMScrollBarMolecule* molecule,
                                               MMScrollBarVisual* visual)
    : MMStandardMouseInterpreter(stage, UUOwned<MMCommand>(), nullptr), fMolecule(molecule), fVisual(visual) {}

int32_t MMScrollBarInterpreter::Now() const {
    return fStage ? fStage->Now() : 0;
}

// An accepted button press starts a new press, an event without a held button ends the current
// one, and a held event continues it. The part is looked up before any step is made, so it refers
// to the thumb place the user saw when the event came.
bool MMScrollBarInterpreter::HandleEvent(const MMStageEvent& event) {
    if (!fVisual || !fMolecule) return false;
    const int32_t flags = event.MouseFlags();
    const int32_t x = event.fPoint.x, y = event.fPoint.y;
    const int32_t part = fVisual->PartAt(x, y);
    const bool held = (flags & MMStageEvent::kButtonHeld) != 0;

    if ((flags & MMStageEvent::kButtonPressed) != 0 && Accepts(event)) {
        // A new press ends the one before without taking its thumb place.
        EndPress(false);
        if (part == MMScrollBarVisual::kNoPart) return fPressedPart != MMScrollBarVisual::kNoPart;
    } else if (fPressedPart == MMScrollBarVisual::kNoPart || !held) {
        // Reached with no press active or with the button up. A release event commits a thumb
        // drag; other events without a held button end it uncommitted.
        EndPress((flags & MMStageEvent::kButtonReleased) != 0);
        return fPressedPart != MMScrollBarVisual::kNoPart;
    }

    if (fPressedPart == MMScrollBarVisual::kNoPart) {
        fPressedPart = part;
        if (part == MMScrollBarVisual::kThumb) {
            fVisual->BeginDrag(x, y);
        } else {
            fMolecule->Scrolled(part);
            fVisual->SetPressed(part);
            // The first step has been made already; this sets when repeating may begin. A press at
            // stage time 1000 repeats from 1500 on.
            fRepeatTime = ALClockAfter(Now(), kRepeatDelay);
        }
    } else if (fPressedPart == MMScrollBarVisual::kThumb) {
        fVisual->Drag(x, y);
        fMolecule->UpdateFromThumb();
    } else {
        // When paging brings the thumb under the pointer, the part found there becomes the thumb,
        // so the steps stop instead of running past the pointer.
        const bool over = part == fPressedPart;
        // Wrap-safe "now is at or past the repeat time".
        const bool due = ALClockDistance(fRepeatTime, Now()) >= 0;
        // The repeat time is not moved on after a step, so once it is reached each held event over
        // the part makes one step, and the rate is that of the events.
        if (over && due) fMolecule->Scrolled(fPressedPart);
        fVisual->SetPressed(over ? fPressedPart : MMScrollBarVisual::kNoPart);
    }
    return fPressedPart != MMScrollBarVisual::kNoPart;
}

// Ending without commit does not undo a drag: the position has followed the thumb at each held
// event and stays where it was. The pressed part is cleared last, so it still names the thumb
// while ThumbReleased runs.
void MMScrollBarInterpreter::EndPress(bool commit) {
    if (fPressedPart == MMScrollBarVisual::kNoPart) return;
    if (fPressedPart == MMScrollBarVisual::kThumb) {
        if (fVisual) fVisual->InvalidatePart(MMScrollBarVisual::kThumb);
        if (commit && fMolecule) fMolecule->ThumbReleased();
    }
    if (fVisual) fVisual->SetPressed(MMScrollBarVisual::kNoPart);
    fPressedPart = MMScrollBarVisual::kNoPart;
}

void MMScrollBarInterpreter::MouseLeft() {
    EndPress(false);
    MMStandardMouseInterpreter::MouseLeft();
}

// --- MMScrollBarMolecule ---------------------------------------------------------------------------------

MMScrollBarMolecule::MMScrollBarMolecule(MMBaseScene* scene, UUOwned<MMScrollBarVisual> visual, int32_t layer)
    : MMMolecule(scene), fVisual(visual) {
    Assemble(layer);
}

MMScrollBarMolecule::MMScrollBarMolecule(MMBaseScene* scene, UUOwned<MMScrollBarVisual> visual, int32_t range,
                                         int32_t pageStep, int32_t layer)
    : MMMolecule(scene), fVisual(visual), fRange(range), fPageStep(pageStep) {
    Assemble(layer);
}

MMScrollBarMolecule* MMScrollBarMolecule::MMScrollBarMoleculeWithRange(MMBaseScene* scene,
                                                                       UUOwned<MMScrollBarVisual> visual,
                                                                       int32_t range, int32_t pageStep,
                                                                       int32_t layer) {
    return new (ALObjectAllocator.load(), kAllocationFlag) MMScrollBarMolecule(scene, visual, range, pageStep, layer);
}

MMScrollBarMolecule::~MMScrollBarMolecule() {
    // The interpreter gives back the mouse while the visual is still there
    // (its press ends on the visual), so the stage keeps no deleted one.
    if (fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
    if (fVisual.IsSet()) {
        if (MMEnclosure* enclosure = fVisual->Enclosure()) enclosure->RemoveVisual(fVisual.Get());
        // The visual must let go of the interpreter before that is deleted below; the interpreter
        // in turn goes before the visual, to which it keeps a plain pointer.
        fVisual->SetMouseInterpreter(nullptr);
    }
    fCommand.Reset();
    fInterpreter.Reset();
    fVisual.Reset();
}

// Without a visual the interpreter still exists but answers false to events. The thumb needs no
// placing here, since a new bar has position 0 and Layout left the thumb at offset 0.
void MMScrollBarMolecule::Assemble(int32_t layer) {
    fInterpreter.Set(new (ALObjectAllocator.load(), kAllocationFlag)
                         MMScrollBarInterpreter(Stage(), this, fVisual.Get()));
    if (!fVisual.IsSet()) return;
    fVisual->SetLayer(layer);
    fVisual->SetMouseInterpreter(fInterpreter.Get());
    if (MMEnclosure* enclosure = Enclosure()) enclosure->AddVisual(fVisual.Get());
}

void MMScrollBarMolecule::DoSetVisibility(MMVisual::Visibility visibility) {
    if (visibility == MMVisual::kHidden && fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
    MMMolecule::DoSetVisibility(visibility);
    if (fVisual.IsSet()) fVisual->SetVisibility(visibility);
}

// Sets the position directly because SetPosition returns early when the value stays the same,
// while a new range always calls for placing the thumb. Call this before SetPosition: it discards
// the position, and a fresh bar with range 0 would limit any position to 0. No command is posted.
void MMScrollBarMolecule::SetRange(int32_t range) {
    fPosition = 0;
    fRange = range;
    UpdateThumb();
}

// The step affects paging alone; the thumb keeps its square size whatever the page is.
void MMScrollBarMolecule::SetPageSize(int32_t step) {
    fPageStep = step;
}

void MMScrollBarMolecule::SetPosition(int32_t position) {
    // An owner's position outside the range would put the thumb outside
    // the track.
    const int32_t kept = ClampToRange(position, fRange);
    if (kept == fPosition) return;
    fPosition = kept;
    UpdateThumb();
}

// Compares the stored positions, not the requested one: with range 100 and position 100, a request
// for 150 is limited to 100 and posts nothing. The command goes out after position and thumb are
// up to date.
void MMScrollBarMolecule::ScrollTo(int32_t position) {
    const int32_t before = fPosition;
    SetPosition(position);
    if (fPosition != before && fCommand.IsSet()) fCommand->Post();
}

// A page moves one unit less than its step, so one unit of the old page stays in view: with a step
// of 10, position 20 goes to 29. A page step of 1 therefore moves nothing. At range 100, position
// 95 would reach 104 and is held at 100.
void MMScrollBarMolecule::Scrolled(int32_t part) {
    int64_t next = fPosition;
    switch (part) {
    case MMScrollBarVisual::kNearArrow: next -= fLineStep; break;
    case MMScrollBarVisual::kTrackBefore: next -= int64_t{fPageStep} - 1; break;
    case MMScrollBarVisual::kTrackAfter: next += int64_t{fPageStep} - 1; break;
    case MMScrollBarVisual::kFarArrow: next += fLineStep; break;
    default: return;
    }
    ScrollTo(ClampToRange(next, fRange));
}

// Truncates: with travel 54 and range 100, position 50 gives 27, 99 gives 53 and 100 gives 54. The
// product is formed in 64 bits because travel times position can exceed 32.
int32_t MMScrollBarMolecule::ThumbOffsetFor(int32_t position) const {
    if (fRange == 0 || !fVisual.IsSet() || fVisual->Travel() <= 0) return 0;
    return Held(int64_t{fVisual->Travel()} * position / fRange);
}

void MMScrollBarMolecule::UpdateThumb() {
    if (fVisual.IsSet()) fVisual->SetThumbPosition(ThumbOffsetFor(fPosition));
}

void MMScrollBarMolecule::UpdateFromThumb() {
    if (fRange == 0) {
        // Nothing to scroll: the thumb goes back to the start.
        ScrollTo(0);
        // ScrollTo returns without touching the thumb when the position is already 0, so a dragged
        // thumb has to be put back explicitly.
        UpdateThumb();
        return;
    }
    // A bar too short for the thumb to travel has no thumb place to read.
    if (!fVisual.IsSet() || fVisual->Travel() <= 0) return;
    const int32_t offset = fVisual->ThumbOffset();
    // Where the position already puts the thumb it keeps its value: the
    // division below truncates, so reading the place back could otherwise
    // move a thumb that was only pressed or put back where it was.
    if (offset == ThumbOffsetFor(fPosition)) return;
    // Offset 54 of travel 54 gives the full range of 100, so the end can be reached. Offset 53
    // gives 98, although position 99 is also shown at 53; the comparison above keeps such a 99
    // from slipping to 98.
    ScrollTo(Held(int64_t{offset} * fRange / fVisual->Travel()));
}

// The flag is up just around the update, so code reached from it can tell a release from a drag
// through IsReleasingThumb. The last drag event has normally set the position already, and then no
// further command is posted.
void MMScrollBarMolecule::ThumbReleased() {
    fReleasingThumb = 1;
    UpdateFromThumb();
    fReleasingThumb = 0;
}
