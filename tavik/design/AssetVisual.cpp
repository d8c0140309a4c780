/*
 * Keeps an off-screen 8-bit copy of one slot's asset and uses that same copy for drawing, for hit
 * tests and for deciding whether a dropped photo is still to be seen. RefreshBitmap maps the
 * asset's box to the screen and has the asset draw into a new copy of that size; DrawContent later
 * only copies it through a clip. Mouse events reach HandleMouse through the interpreter, and one
 * press is tracked from down to up in fPressed and fGrabOffset. The release of a draggable visual
 * goes to DropPhoto, which either posts the suicide command or writes a new box to the page's
 * slot.
 */
#include "tavik/design/AssetVisual.h"

#include "foundation/MMCommand.h"
#include "tavik/Asset.h"
#include "tavik/design/PaneMolecule.h"
#include "tavik/engine/MMBusyTaskList.h"
#include "tavik/pages/PageAssetSupport.h"
#include "tavik/pages/Pane.h"
#include "zibs/design/PaneDragRules.h"

#include <algorithm>

namespace tavik {

namespace {

constexpr int32_t kBusyMs = 1000;
// The tool groups a selection through the visual switches to.
constexpr int32_t kCalendarGroup = 2;
constexpr int32_t kClipArtGroup = 3;
constexpr int32_t kPhotoGroup = 4;

// Each edge is clamped on its own, so a box beyond the 16-bit range is cut at the limit rather
// than wrapped to the other side.
MMShortBox ShortBox(const zibs::Box& box) {
    return MMShortBox{ClampToShort(box.fLeft), ClampToShort(box.fTop), ClampToShort(box.fRight),
                      ClampToShort(box.fBottom)};
}

zibs::Box WideBox(const MMShortBox& box) {
    return zibs::Box(box.left, box.top, box.right, box.bottom);
}

// A point outside the map reads as 0, the transparent index, so callers need no bounds test of
// their own.
uint8_t PixelOf(const MMPixelMap& map, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= map.width || y >= map.height) return 0;
    return *map.PixelAddress(x, y);
}

} // namespace

// --- Interpreter ------------------------------------------------------------------------

AssetVisualInterpreter::AssetVisualInterpreter(AssetVisual& visual)
    : MMMouseInterpreter(UUOwned<MMCommand>(), nullptr), fVisual(visual) {}

bool AssetVisualInterpreter::HandleEvent(const MMMouseEvent& event) {
    return fVisual.HandleMouse(event);
}

// With fPressed back at 0, a later mouse-up is no longer taken for a drop, and the box stored in
// the page stays as it was.
void AssetVisualInterpreter::MouseLeft() {
    fVisual.EndPress();
    MMMouseInterpreter::MouseLeft();
}

// --- Visual -------------------------------------------------------------------------------

AssetVisual::AssetVisual(PaneMolecule& molecule, int32_t slot, const zibs::Box& box,
                         UUOwned<MMCommand> suicideCommand)
    : MMBoxBasedVisual(ShortBox(box), Pane::kLayerWithoutItem),
      fMolecule(molecule),
      fSlot(slot),
      fDraggable(slot == Pane::kPhotoSlot ? 1 : 0),
      fSuicideCommand(std::move(suicideCommand)) {
    // The box of an empty slot is caught by its left edge of -1; the size tests catch flat boxes,
    // for which NewCache would make nothing.
    if (box.fLeft < 0 || box.Width() <= 0 || box.Height() <= 0) {
        NewCache(kPlaceholderWidth, kPlaceholderHeight);
    } else {
        NewCache(ClampToShort(box.Width()), ClampToShort(box.Height()));
    }
    auto interpreter = std::make_unique<AssetVisualInterpreter>(*this);
    // Taken before the move, as the base owns the interpreter afterwards; HandleMouse needs it to
    // set cursors.
    fInterpreter = interpreter.get();
    SetMouseInterpreter(std::move(interpreter));
}

AssetVisual::~AssetVisual() {
    if (Enclosure() != nullptr) Enclosure()->RemoveVisual(this);
    // The interpreter refers to this visual, so it is given up while the visual's members still
    // exist.
    SetMouseInterpreter(nullptr);
    fSuicideCommand.Reset();
    fAgent.Release();
}

Pane* AssetVisual::ShownPane() const {
    return fMolecule.GetPane();
}

// Returns null for a size without pixels and then leaves the agent untouched. The fill with 0
// makes every pixel transparent until an asset draws over it.
EncodedArtist* AssetVisual::NewCache(int16_t width, int16_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    return fAgent.CreateFilled(MMShortPoint{width, height}, 0, ApplicationColors(), false);
}

void AssetVisual::DropCache() {
    fAgent.Release();
}

bool AssetVisual::RefreshBitmap() {
    Pane* pane = ShownPane();
    Asset* asset = pane != nullptr ? pane->FindAssetOfKind(fSlot, false) : nullptr;
    if (asset == nullptr) return false;
    // Released only once an asset is found. If the new picture cannot be made the visual has none,
    // which DrawContent and DropLands check for.
    fAgent.Release();
    const zibs::Box box = MapBox(fMolecule.Mapping(), asset->Box());
    SetBox(ShortBox(box));
    MMBusyTaskList::Global().RunAll(kBusyMs);
    EncodedArtist* cache = NewCache(ClampToShort(box.Width()), ClampToShort(box.Height()));
    if (cache != nullptr) asset->DrawFitted(*cache);
    Invalidate();
    return cache != nullptr;
}

void AssetVisual::ShowSelected() {
    int32_t group = -1;
    if (fSlot == Pane::kCalendarSlot || fSlot == Pane::kCalendarTextSlot) group = kCalendarGroup;
    if (fSlot == Pane::kPhotoSlot) group = kPhotoGroup;
    if (fSlot == Pane::kClipArtSlot) group = kClipArtGroup;
    PaneHost* host = fMolecule.Host();
    // Switched before the slot is selected, so the selection is made under the matching tools. A
    // slot without a group, such as the frame's, leaves the tools alone.
    if (group != -1 && group != host->ToolGroup()) host->SwitchToolGroup(group);
    fMolecule.SelectSlot(fSlot);
}

void AssetVisual::ClearSelectedLook() {
    fMolecule.Deselect();
}

bool AssetVisual::ContainsPoint(MMShortPoint point) const {
    const MMShortBox bounds = Bounds();
    if (!bounds.Contains(point)) return false;
    if (fSlot == Pane::kCalendarSlot || fSlot == Pane::kCalendarTextSlot) return true;
    const EncodedArtist* cache = Cache();
    if (cache == nullptr) return false;
    // Screen points become picture points: with bounds starting at (100, 50), the point (103, 52)
    // reads pixel (3, 2).
    return PixelOf(cache->PixelMap(), int32_t{point.x} - bounds.left, int32_t{point.y} - bounds.top) != 0;
}

void AssetVisual::DrawContent(MMArtist& artist) {
    EncodedArtist* cache = Cache();
    Pane* pane = ShownPane();
    const Asset* asset = pane != nullptr ? pane->FindAssetOfKind(fSlot, false) : nullptr;
    if (cache == nullptr || asset == nullptr) return;
    // The clip: the asset's own box, cut by the frame art's.
    zibs::Box clip = asset->Box();
    if (const Asset* frame = pane->FindAssetOfKind(Pane::kFrameSlot, false)) {
        clip = zibs::Intersection(clip, frame->Box());
    }
    // The clip comes from the box stored in the page, while the copy below is placed at
    // Position(); during a drag the picture moves but the clip stays.
    const MMShortBox screenClip = ShortBox(MapBox(fMolecule.Mapping(), clip));
    // Drawn before the clip is pushed, so the frame art's box does not cut the outline.
    if (fSlot == Pane::kCalendarSlot || fSlot == Pane::kCalendarTextSlot) artist.FrameBox(Bounds(), kOutlineColor);
    artist.PushClip(screenClip);
    cache->CopyShadeCoded(artist, Position(), true, nullptr);
    artist.PopClip();
}

// The numbered cases are: 1 a press on the picture, 2 a move while pressed, 3 the release, 4
// hovering.
bool AssetVisual::HandleMouse(const MMMouseEvent& event) {
    const MMShortPoint point{event.x, event.y};
    PaneHost* host = fMolecule.Host();
    // 1.
    if ((event.flags & kMouseWentDown) != 0 && ContainsPoint(point)) {
        fMolecule.RelayerSelected();
        if (fDraggable != 0) fInterpreter->SetCursor(host->DragCursor());
        fPressed = 1;
        fPressPoint = point;
        // Keeps the grabbed spot under the pointer: with the left edge at 100 and a press at 130
        // the offset is 30, so a move to 150 puts the edge at 120.
        fGrabOffset = MMShortPoint{ClampToShort(int32_t{point.x} - Bounds().left),
                                   ClampToShort(int32_t{point.y} - Bounds().top)};
        ClearSelectedLook();
        return true;
    }
    if (fPressed != 0) {
        // 3.
        if ((event.flags & kMouseWentUp) != 0) {
            if (fDraggable != 0) DropPhoto(point);
            ShowSelected();
            fPressed = 0;
            if (fDraggable != 0) fInterpreter->SetCursor(host->HoverCursor());
            return false;
        }
        // 2.
        if (fDraggable != 0) {
            SetPosition(MMShortPoint{ClampToShort(int32_t{point.x} - fGrabOffset.x),
                                     ClampToShort(int32_t{point.y} - fGrabOffset.y)});
        }
        return true;
    }
    // 4.
    if (ContainsPoint(point) && fDraggable != 0) fInterpreter->SetCursor(host->HoverCursor());
    return false;
}

void AssetVisual::DropPhoto(MMShortPoint point) {
    SetPosition(MMShortPoint{ClampToShort(int32_t{point.x} - fGrabOffset.x),
                             ClampToShort(int32_t{point.y} - fGrabOffset.y)});
    const zibs::Box area = zibs::Intersection(WideBox(Bounds()), fMolecule.ScreenBox());
    if (!DropLands(area)) {
        if (fSuicideCommand.IsSet()) fSuicideCommand->Post();
        return;
    }
    // A click without movement keeps the stored box exactly, with no trip through the mapping and
    // its rounding.
    if (point == fPressPoint) return;
    Pane* pane = ShownPane();
    Asset* asset = pane != nullptr ? pane->FindAssetOfKind(fSlot, false) : nullptr;
    if (asset == nullptr) return;
    // The asset's own box: a photo's picture moves within its frame.
    pane->SetSlotBox(fSlot, zibs::DraggedPageBox(fMolecule.Mapping(), asset->Asset::Box(),
                                                 zibs::Pair(fPressPoint.x, fPressPoint.y),
                                                 zibs::Pair(point.x, point.y)));
}

bool AssetVisual::DropLands(const zibs::Box& area) const {
    // A photo dropped wholly off the page would be kept where it can be
    // neither seen nor picked up again: that drop fails.
    const EncodedArtist* cache = Cache();
    if (cache == nullptr || !area.IsNotEmpty()) return false;
    const MMPixelMap& pixels = cache->PixelMap();
    const zibs::Pair origin(Bounds().left, Bounds().top);
    const zibs::Box pictureBounds(0, 0, pixels.width, pixels.height);

    // With frame art: some of the picture must land on the frame art's
    // picture; without: in the dropped area, widened by a margin on every
    // side.
    zibs::Box target = area;
    target.fLeft -= kDropMargin;
    target.fTop -= kDropMargin;
    target.fRight += kDropMargin;
    target.fBottom += kDropMargin;
    Pane* pane = ShownPane();
    const AssetVisual* frame = fMolecule.AssetVisualOfKind(Pane::kFrameSlot);
    if (pane != nullptr && pane->FindAssetOfKind(Pane::kFrameSlot, false) != nullptr && frame != nullptr &&
        frame->Cache() != nullptr) {
        // Replaces the widened area altogether, so the margin does not count on a page with frame
        // art.
        target = WideBox(frame->Bounds());
    }
    // The part is in the picture's own pixels: a target starting at (110, 60) with the origin at
    // (100, 50) starts at pixel (10, 10).
    const zibs::Box part = zibs::PicturePartInside(target, origin, pictureBounds);
    for (int32_t y = part.fTop; y < part.fBottom; ++y) {
        for (int32_t x = part.fLeft; x < part.fRight; ++x) {
            // One opaque pixel is enough. A part without pixels skips both loops and the drop
            // fails.
            if (PixelOf(pixels, x, y) != 0) return true;
        }
    }
    return false;
}

} // namespace tavik
