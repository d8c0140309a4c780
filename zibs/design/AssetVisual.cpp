/*
 * Shows one slot of the page on the stage and lets the user press, select and drag it.
 * RefreshBitmap maps the asset's page box to the stage and draws the asset into a cached surface;
 * DrawContent, HitTest and the drop test then read that cache instead of the asset. Mouse events
 * come in through the interpreter to HandleMouse, which tracks a press from button down to release
 * and passes the end of a photo drag to DropPhoto. Page boxes are in page units and go through the
 * molecule's mapping, while the visual's box, the mouse points and the grab offset are in stage
 * units.
 */
#include "zibs/design/AssetVisual.h"

#include "engine/MMBitmap.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMStage.h"
#include "engine/MMSurface.h"
#include "zibs/design/PaneDragRules.h"
#include "zibs/design/PaneMolecule.h"
#include "zibs/pages/Asset.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/PhotoAsset.h"
#include "zibs/pages/SurfaceRef.h"

namespace zibs {

namespace {

constexpr int32_t kPhotoSlot = Pane::kPrintPhotoSlot;
constexpr int32_t kBackgroundSlot = Pane::kBackgroundSlot;

Pair EventPoint(const MMStageEvent& event) {
    return Pair(event.fPoint.x, event.fPoint.y);
}

// The pixel description of a surface (no pixels: false).
bool PixelsOf(MMSurface& surface, MMBitmap& bitmap) {
    return surface.GetBitmap(bitmap) && bitmap.fPixelBase != nullptr;
}

} // namespace

// --- Interpreter ------------------------------------------------------------------------

AssetVisualInterpreter::AssetVisualInterpreter(MMStage* stage, AssetVisual& visual)
    : MMStandardMouseInterpreter(stage, UUOwned<MMCommand>(), nullptr), fVisual(visual) {}

bool AssetVisualInterpreter::HandleEvent(const MMStageEvent& event) {
    return fVisual.HandleMouse(event);
}

// The press is dropped first, so a later move without a new press cannot go on dragging the
// visual. Nothing is written to the page on this path.
void AssetVisualInterpreter::MouseLeft() {
    fVisual.EndPress();
    MMStandardMouseInterpreter::MouseLeft();
}

// --- Visual -------------------------------------------------------------------------------

AssetVisual::AssetVisual(PaneMolecule* molecule, int32_t slot, UUOwned<MMCommand> suicideCommand, int32_t assetHint,
                         int32_t x, int32_t y, int32_t width, int32_t height)
    : MMBoxBasedVisual(Box(x, y, x + width, y + height), 0),
      fSlot(slot),
      fMolecule(molecule),
      fAssetHint(assetHint),
      fDraggable(slot == kPhotoSlot ? 1 : 0),
      fSuicideCommand(suicideCommand) {
    Pair size(width, height);
    if (x < 0) {
        Pane* pane = ShownPane();
        const bool content = pane != nullptr && pane->FindAssetOfKind(slot, false) != nullptr;
        // Only the placeholder surface takes this size. The visual's own box keeps the values
        // passed to the constructor until RefreshBitmap sets it from the asset.
        size = pane == nullptr || content ? fMolecule->Host()->DefaultVisualSize()
                                          : Pair(kPlaceholderWidth, kPlaceholderHeight);
    }
    // A zero or negative size makes no surface, so Cache() may be null from the start and its
    // users have to test for it.
    if (size.fX > 0 && size.fY > 0) fAgent.CreateSurface(Size(size.fX, size.fY));
    fInterpreter.Set(new AssetVisualInterpreter(fMolecule->Stage(), *this));
    SetMouseInterpreter(fInterpreter.Get());
}

AssetVisual::~AssetVisual() {
    // The base class is told to let go of the interpreter before it is deleted, so that it is not
    // left with a pointer to a dead object.
    SetMouseInterpreter(nullptr);
    fInterpreter.Reset();
    fSuicideCommand.Reset();
    fAgent.Release();
}

Pane* AssetVisual::ShownPane() const {
    return fMolecule != nullptr ? fMolecule->GetPane() : nullptr;
}

void AssetVisual::DropCache() {
    fAgent.Release();
}

bool AssetVisual::RefreshBitmap() {
    // 1.
    Pane* pane = ShownPane();
    if (pane == nullptr) return false;
    Asset* asset = pane->FindAssetOfKind(fSlot, false);
    if (asset == nullptr) return false;
    // 2.
    fAgent.Release();
    // The qualified call picks Asset's own Box and bypasses any override in a derived class. The
    // clip and drop code do the same, so they all work from the same box.
    const Box assetBox = asset->Asset::Box();
    Box box;
    fMolecule->Mapping().MapBoxes(&box, &assetBox, 1);
    // The box moves before the new surface is made. If making it fails, the visual is at its new
    // place without a picture, and DrawContent draws nothing.
    SetBox(box);
    // 3. Every pixel clear.
    WinMMOffscreenSurface* cache = fAgent.CreateSurface(Size(box.Width(), box.Height()));
    if (cache == nullptr) return false;
    // 4. The asset drawn at half the size and doubled.
    ArtistAgent halfAgent;
    WinMMOffscreenSurface* half = nullptr;
    const Size halfSize(box.Width() / 2, box.Height() / 2);
    // Integer halving can reach zero: a box of 201 x 101 gives 100 x 50, but one that is 1 wide
    // gives 0 and is drawn directly at full size below.
    if (halfSize.fDx > 0 && halfSize.fDy > 0) half = halfAgent.CreateSurface(halfSize);
    MMBitmap halfPixels;
    if (half != nullptr && asset->DrawFitted(*half) && PixelsOf(*half, halfPixels)) {
        DrawPictureFittedAt(*cache, halfPixels, cache->Bounds(), kMMTransferCopy);
    } else {
        asset->DrawFitted(*cache);
    }
    // 5.
    Invalidate();
    return true;
}

void AssetVisual::ShowSelected() {
    fMolecule->SelectSlot(fSlot, true);
}

void AssetVisual::SetSelectedLook(bool on) {
    const uint8_t value = on ? 1 : 0;
    // An unchanged flag returns early, which spares the stage a needless redraw.
    if (fSelectedLook == value) return;
    fSelectedLook = value;
    Invalidate();
}

Box AssetVisual::PhotoFrameScreenBox() const {
    Pane* pane = ShownPane();
    const auto* photo = pane != nullptr ? dynamic_cast<const PhotoAsset*>(pane->FindAssetOfKind(fSlot, true)) : nullptr;
    // The empty box makes HitTest miss and DropPhoto find nothing visible when the slot holds no
    // photo.
    if (photo == nullptr) return Box(0, 0, 0, 0);
    const Box frame = photo->FrameBox();
    Box mapped;
    fMolecule->Mapping().MapBoxes(&mapped, &frame, 1);
    return mapped;
}

bool AssetVisual::HitTest(int32_t x, int32_t y) const {
    // 1.
    const Box bounds = Bounds();
    if (!bounds.Contains(Pair(x, y))) return false;
    // 2.
    if (fSlot == kPhotoSlot && !PhotoFrameScreenBox().Contains(Pair(x, y))) return false;
    // 3.
    if (fSlot == Pane::kCalendarSlot || fSlot == Pane::kCalendarTextSlot) return true;
    // 4.
    WinMMOffscreenSurface* cache = fAgent.Surface();
    // Calendars have already been answered, so only the other slots need a cached picture to be
    // hit.
    MMBitmap pixels;
    if (cache == nullptr || !PixelsOf(*cache, pixels) || pixels.fBitsPerPixel != 32) return false;
    const Pair at(x - bounds.fLeft, y - bounds.fTop);
    // The cache can differ in size from the box, as a placeholder does, so a point inside the box
    // may still lie outside the pixels.
    if (!pixels.fBounds.Contains(at)) return false;
    // The fourth byte of a pixel is its transparency, with low values opaque: 127 is a hit, 128 is
    // not.
    return pixels.PixelAddress(at.fX, at.fY)[3] < kHitTransparency;
}

// Works in page units and maps once at the end. Clip is left untouched when the answer is false.
// The page must exist, which DrawContent checks beforehand.
bool AssetVisual::ScreenClipBox(Box& clip) const {
    Pane* pane = ShownPane();
    const Asset* background = pane->FindAssetOfKind(kBackgroundSlot, false);
    Box pageClip;
    bool clipped = false;
    if (fSlot == kPhotoSlot) {
        const auto* photo = dynamic_cast<const PhotoAsset*>(pane->FindAssetOfKind(fSlot, true));
        // A missing photo gives an empty clip, not an absent one, so nothing is drawn.
        pageClip = photo != nullptr ? photo->FrameBox() : Box(0, 0, 0, 0);
        if (background != nullptr) pageClip = Intersection(pageClip, background->Asset::Box());
        clipped = true;
    } else if (background != nullptr) {
        pageClip = background->Asset::Box();
        clipped = true;
    }
    if (clipped) fMolecule->Mapping().MapBoxes(&clip, &pageClip, 1);
    return clipped;
}

void AssetVisual::DrawContent(MMSurface& surface) {
    WinMMOffscreenSurface* cache = fAgent.Surface();
    Pane* pane = ShownPane();
    if (cache == nullptr || pane == nullptr || pane->FindAssetOfKind(fSlot, false) == nullptr) return;
    const Box bounds = Bounds();
    Box area = bounds;
    Box clip;
    if (ScreenClipBox(clip)) area = Intersection(area, clip);
    if (!area.IsNotEmpty()) return;
    MMBitmap pixels;
    if (!PixelsOf(*cache, pixels)) return;
    // The part is in the picture's own coordinates. With the visual at (100, 50) and the area
    // starting at (120, 50), the part starts at (20, 0) and is drawn back at (120, 50).
    const Box part = PicturePartInside(area, bounds.TopLeft(), pixels.fBounds);
    if (!part.IsNotEmpty()) return;
    MMBlitBitmapAt(surface, pixels.SubBitmap(part), Pair(bounds.fLeft + part.fLeft, bounds.fTop + part.fTop),
                   kMMTransferBlend);
}

void AssetVisual::ShowCursor(bool dragging) {
    if (fDraggable == 0) return;
    PaneHost* host = fMolecule->Host();
    fInterpreter->SetCursor(dragging ? host->DragCursor() : host->HoverCursor());
}

// The press test comes first, so a new press on the picture starts tracking afresh even if an
// earlier one is still marked. Once tracking, moves skip the hit test, and the drag continues over
// transparent pixels or outside the frame.
bool AssetVisual::HandleMouse(const MMStageEvent& event) {
    const Pair point = EventPoint(event);
    const int32_t flags = event.MouseFlags();
    // 1.
    if (event.fKind == MMStageEvent::kMouse && (flags & MMStageEvent::kButtonPressed) != 0 &&
        HitTest(point.fX, point.fY)) {
        fMolecule->RelayerSelected();
        ShowCursor(true);
        fPressed = 1;
        fPressPoint = point;
        // Keeps the grabbed point under the cursor. A press at (110, 60) on a visual at (100, 50)
        // stores (10, 10), and a move to (130, 65) then places the visual at (120, 55).
        fGrabOffset = Pair(point.fX - Bounds().fLeft, point.fY - Bounds().fTop);
        ClearSelectedLook();
        return true;
    }
    if (fPressed != 0 && event.fKind == MMStageEvent::kMouse) {
        // 3.
        if ((flags & MMStageEvent::kButtonReleased) != 0) {
            // The drop is settled before the slot is selected. A slot that cannot be dragged is
            // just selected by the release.
            if (fDraggable != 0) DropPhoto(point);
            ShowSelected();
            fPressed = 0;
            ShowCursor(false);
            return false;
        }
        // 2.
        if (fDraggable != 0) SetPosition(Pair(point.fX - fGrabOffset.fX, point.fY - fGrabOffset.fY));
        return true;
    }
    // 4.
    if (!HitTest(point.fX, point.fY)) {
        fInterpreter->ReleaseMouse();
    } else {
        ShowCursor(false);
    }
    return false;
}

// Tests run from coarse to fine: the page, then the photo's frame, then the pixels. Failing one
// posts the removal command, if there is one, and leaves the page's box alone.
void AssetVisual::DropPhoto(const Pair& point) {
    SetPosition(Pair(point.fX - fGrabOffset.fX, point.fY - fGrabOffset.fY));
    Box dropped = fMolecule->ClipToPageScreenBox(Bounds());
    if (!dropped.IsNotEmpty()) {
        if (fSuicideCommand.IsSet()) fSuicideCommand->Post();
        return;
    }
    dropped = Intersection(dropped, PhotoFrameScreenBox());
    if (!IsVisibleWhenDropped(dropped)) {
        if (fSuicideCommand.IsSet()) fSuicideCommand->Post();
        return;
    }
    // A click that ends where it began writes no box to the page.
    if (point == fPressPoint) return;
    Pane* pane = ShownPane();
    Asset* asset = pane != nullptr ? pane->FindAssetOfKind(fSlot, false) : nullptr;
    if (asset == nullptr) return;
    // The new page box is worked out from the asset's present page box and the two mouse points,
    // not from the visual's box on the stage.
    pane->SetSlotBox(fSlot, DraggedPageBox(fMolecule->Mapping(), asset->Asset::Box(), fPressPoint, point));
}

bool AssetVisual::IsVisibleWhenDropped(const Box& area) {
    WinMMOffscreenSurface* cache = fAgent.Surface();
    MMBitmap pixels;
    if (cache == nullptr || !area.IsNotEmpty() || !PixelsOf(*cache, pixels)) return false;
    // The part of the picture inside the area.
    const Box bounds = Bounds();
    // Cuts to the area first, so picture pixels outside the page or the frame cannot count as
    // visible.
    const Box part = PicturePartInside(area, bounds.TopLeft(), pixels.fBounds);
    if (!part.IsNotEmpty()) return false;
    ArtistAgent partAgent;
    WinMMOffscreenSurface* shown = partAgent.CreateSurface(Size(part.Width(), part.Height()));
    if (shown == nullptr) return false;
    MMBlitBitmapAt(*shown, pixels.SubBitmap(part), Pair(0, 0), kMMTransferCopy);
    const Pair placed(bounds.fLeft + part.fLeft, bounds.fTop + part.fTop);

    // The target: the background's picture (a scratch copy of its size, so
    // that the test leaves the background's own picture as it was), else a
    // white surface of the area.
    ArtistAgent targetAgent;
    WinMMOffscreenSurface* target = nullptr;
    Pair at(0, 0);
    Pane* pane = ShownPane();
    AssetVisual* background = fMolecule->AssetVisualOfKind(kBackgroundSlot);
    if (pane != nullptr && pane->FindAssetOfKind(kBackgroundSlot, false) != nullptr && background != nullptr &&
        background->Cache() != nullptr) {
        const Box backgroundBox = background->Bounds();
        target = targetAgent.CreateSurface(Size(backgroundBox.Width(), backgroundBox.Height()));
        // Turns the stage position into the target's coordinates: a part placed at (120, 55) over
        // a background at (100, 40) goes to (20, 15).
        at = Pair(placed.fX - backgroundBox.fLeft, placed.fY - backgroundBox.fTop);
    } else {
        target = targetAgent.CreateSurfaceFilled(Size(area.Width(), area.Height()),
                                                 MMColor::MMColorFromRGB(255, 255, 255));
        at = Pair(placed.fX - area.fLeft, placed.fY - area.fTop);
    }
    if (target == nullptr) return false;
    SurfaceRef ref;
    ref.Set(target);
    return ref.DrawClipped(*shown, at);
}

} // namespace zibs
