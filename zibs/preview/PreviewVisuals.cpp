/*
 * Copies ready-drawn offscreen surfaces to the screen and turns mouse events over the preview into
 * scrolling or posted commands. Both page visuals draw through DrawSurfaceInto; they differ only
 * in which part of their surface they ask for. A scroll interpreter turns elapsed time into a step
 * for MagnifiedVisual, which changes its offset, has the scene shift the hot areas and frame by
 * the same amount, and then invalidates itself. The surfaces are held by plain pointer, so they
 * must outlive the visuals that draw from them.
 */
#include "zibs/preview/PreviewVisuals.h"

#include "engine/MMBitmap.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMSurface.h"
#include "platform/Clock.h"
#include "zibs/pages/PageDrawing.h"
#include "zibs/preview/PreviewScene.h"
#include "zibs/scenes/SceneServices.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace zibs {

void DrawSurfaceInto(MMSurface& target, MMSurface& source, const UUPoint& sourceTopLeft, const UUBox& box) {
    MMBitmap bitmap;
    // Nothing is drawn if the surface yields no bitmap; the target keeps what it had.
    if (!source.GetBitmap(bitmap)) return;
    MMDrawingSurfaceBlitRequest request;
    // An 8-bit picture carries no colours of its own: the application's
    // palette gives them.
    MMPalette256 palette{};
    if (bitmap.fDepthCode == 0) {
        const MMPalette256* application = CurrentSceneServices().ApplicationPalette();
        if (application == nullptr) return;
        palette = *application;
        // The request stores only an address, so the palette copy is declared outside this block
        // to stay alive until Execute.
        request.fColorTable = &palette;
    }
    // The source box takes the target box's size, so pixels are copied one to one. With top left
    // (30, 120) and a 400 by 300 box, it is (30, 120, 430, 420).
    const UUBox sourceBox(sourceTopLeft.fX, sourceTopLeft.fY, sourceTopLeft.fX + box.Width(),
                          sourceTopLeft.fY + box.Height());
    if (request.SetUpBoxToBox(bitmap, target, sourceBox, box)) request.Execute();
}

// --- ArtistVisual --------------------------------------------------------------------------

ArtistVisual::ArtistVisual(MMSurface* surface, const UUBox& box, int32_t layer)
    : MMBoxBasedVisual(box, layer), fSource(surface) {}

void ArtistVisual::DrawContent(MMSurface& surface) {
    if (fSource != nullptr) DrawSurfaceInto(surface, *fSource, UUPoint(0, 0), Bounds());
}

// --- MagnifiedVisual ----------------------------------------------------------------------

MagnifiedVisual::MagnifiedVisual(MMSurface* surface, const UUBox& box, const UUDelta& surfaceSize,
                                 PreviewScene* scene, int32_t layer)
    : MMBoxBasedVisual(box, layer), fSource(surface), fScene(scene), fHorizontal(box.Width(), surfaceSize.fDx),
      fVertical(box.Height(), surfaceSize.fDy) {}

void MagnifiedVisual::DrawContent(MMSurface& surface) {
    if (fSource != nullptr) {
        // Offsets say where the surface lies relative to the box, hence the negation: a vertical
        // position of -120 reads from source row 120.
        DrawSurfaceInto(surface, *fSource, UUPoint(-HorizontalOffset(), -fVertical.Position()), Bounds());
    }
}

// Takes the movement of the picture, not of the view. A zero movement returns early, so pushing
// against a strip that yields no step causes no redraw.
void MagnifiedVisual::Scrolled(int16_t dx, int16_t dy) {
    if (dx == 0 && dy == 0) return;
    if (fScene != nullptr) fScene->ShiftMagnifiedHotSpots(dx, dy);
    Invalidate();
}

void MagnifiedVisual::ScrollUp(int16_t n) { Scrolled(0, fVertical.TowardStart(n)); }

// TowardEnd's result is negated because the pages move up as the view goes down: a result of 10
// shifts the hot areas by -10.
void MagnifiedVisual::ScrollDown(int16_t n) { Scrolled(0, static_cast<int16_t>(-fVertical.TowardEnd(n))); }

void MagnifiedVisual::ScrollLeft(int16_t n) { Scrolled(fHorizontal.TowardStart(n), 0); }

void MagnifiedVisual::ScrollRight(int16_t n) { Scrolled(static_cast<int16_t>(-fHorizontal.TowardEnd(n)), 0); }

// --- ClickableVisual ----------------------------------------------------------------------

ClickableVisual::ClickableVisual(const UUBox& box, int32_t layer, UUOwned<MMStandardMouseInterpreter> interpreter)
    : MMBoxVisual(box, layer), fInterpreter(interpreter) {
    SetMouseInterpreter(fInterpreter.Get());
}

ClickableVisual::~ClickableVisual() {
    // The mouse is released and the base's plain pointer cleared while fInterpreter still holds
    // the interpreter; members are destroyed before the base class part.
    if (fInterpreter.IsSet()) fInterpreter->ReleaseMouse();
    SetMouseInterpreter(nullptr);
}

// --- ScrollMouseInterpreter ---------------------------------------------------------------

ScrollMouseInterpreter::ScrollMouseInterpreter(MMStage* stage, MMCursor* cursor, MagnifiedVisual* visual,
                                               int16_t direction)
    : MMStandardMouseInterpreter(stage, UUOwned<MMCommand>(), cursor), fVisual(visual), fDirection(direction) {}

void ScrollMouseInterpreter::MouseEntered() {
    // Zero means no earlier event, so time spent outside the strip never counts as scrolling time.
    fPreviousTime = 0;
    MMStandardMouseInterpreter::MouseEntered();
}

// Whatever the event is, it only serves as a clock tick. The first after entry just records the
// time; later ones scroll by the time since the previous one, so at the rate below 50 ms gives 10
// pixels.
bool ScrollMouseInterpreter::HandleEvent(const MMStageEvent&) {
    const uint32_t now = plat::Milliseconds();
    if (fPreviousTime == 0) {
        fPreviousTime = now;
        return false;
    }
    // 0.2 pixel per millisecond; a long pause is cut to what a step can move.
    const int16_t n = PreviewScrollStep(now - fPreviousTime);
    // Updated before the early return, so each interval is measured once even when it moves
    // nothing.
    fPreviousTime = now;
    if (fVisual == nullptr || n <= 0) return false;
    switch (fDirection) {
    case kUp: fVisual->ScrollUp(n); break;
    case kDown: fVisual->ScrollDown(n); break;
    case kLeft: fVisual->ScrollLeft(n); break;
    default: fVisual->ScrollRight(n); break;
    }
    return false;
}

// --- PaneMouseInterpreter -----------------------------------------------------------------

PaneMouseInterpreter::PaneMouseInterpreter(MMStage* stage, UUOwned<MMCommand> pressCommand,
                                           UUOwned<MMCommand> doubleClickCommand, MMCursor* cursor,
                                           int16_t faceIndex)
    : MMStandardMouseInterpreter(stage, pressCommand, cursor), fFaceIndex(faceIndex),
      fDoubleClickCommand(doubleClickCommand) {}

bool PaneMouseInterpreter::HandleEvent(const MMStageEvent& event) {
    if (!Accepts(event)) return false;
    const bool doubleClick = (event.MouseFlags() & 0x80) != 0;
    if (doubleClick) {
        // A double click does not run Act for this event, so its command must itself pick the pane
        // as well as open it.
        if (fDoubleClickCommand.IsSet()) fDoubleClickCommand->Post();
    } else {
        Act();
    }
    return false;
}

// --- ClipVisual and ClippedStaticPicture --------------------------------------------------

ClipVisual::ClipVisual(const MMPictureHandle& picture, const UUPoint& position, int32_t layer,
                       const UUBox& viewBox)
    : MMPictureVisual(position, picture, layer), fViewBox(viewBox) {
    SetHorizontalFlip(false);
    SetVerticalFlip(false);
}

void ClipVisual::DrawContent(MMSurface& surface) {
    // The clip must be a named local so that it lasts through the base class's drawing; it keeps a
    // frame scrolled partly out of view from painting outside the view box.
    SurfaceClipSaver clip(surface, fViewBox);
    MMPictureVisual::DrawContent(surface);
}

ClippedStaticPicture::ClippedStaticPicture(MMBaseScene* scene, UUOwned<ClipVisual> visual)
    : MMVisualMolecule(scene, UUOwned<MMVisual>(visual.Release())) {}

// The cast relies on the constructor accepting only a ClipVisual; the result is null if the
// molecule has no visual.
ClipVisual* ClippedStaticPicture::Clip() const { return static_cast<ClipVisual*>(Visual()); }

void ClippedStaticPicture::SetVisible(bool visible) {
    SetVisibility(visible ? MMVisual::kShown : MMVisual::kHidden);
}

void ClippedStaticPicture::MoveTo(const UUPoint& point) {
    if (Visual() != nullptr) Visual()->SetPosition(point);
}

// Without a visual this gives (0, 0), which a caller cannot tell from a real position there.
UUPoint ClippedStaticPicture::Position() const { return Visual() != nullptr ? Visual()->Position() : UUPoint(0, 0); }

} // namespace zibs
