/*
 * Makes offscreen surfaces, describes the pixels of borrowed ones, holds wait counts and blits
 * pictures. The agents mark themselves empty by a null member, which makes a second Release
 * harmless. Both blits end in one request that scales a picture to a box.
 */
#include "zibs/Agent.h"

#include "engine/MMCursor.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMStage.h"

namespace zibs {

// --- ArtistAgent ----------------------------------------------------------------

WinMMOffscreenSurface* ArtistAgent::CreateSurface(const Size& size) {
    // Frees the old surface before its owner is overwritten; pointers handed out earlier are
    // invalid from here on.
    Release();
    const Box box(0, 0, size.fDx, size.fDy);
    fSurface = MMMakeOffscreenSurface(32, box, MMPalette256{});
    if (!fSurface.IsSet()) return nullptr;
    fSurface->SetOrigin(0, 0);
    MMFillAlpha(*fSurface, box, kMMClear);
    return fSurface.Get();
}

WinMMOffscreenSurface* ArtistAgent::CreateSurfaceFilled(const Size& size, const MMColor& colour) {
    Release();
    const Box box(0, 0, size.fDx, size.fDy);
    fSurface = MMMakeOffscreenSurface(32, box, MMPalette256{});
    // On failure the agent stays empty, because the old surface is already gone.
    if (!fSurface.IsSet()) return nullptr;
    fSurface->SetOrigin(0, 0);
    const MMRGB rgb = colour.fRGB;
    fSurface->FillBox(box, MMColor::MMColorFromRGB(rgb.fRed, rgb.fGreen, rgb.fBlue));
    return fSurface.Get();
}

WinMMOffscreenSurface* ArtistAgent::Clear() {
    if (fSurface.IsSet()) MMFillAlpha(*fSurface, fSurface->Bounds(), kMMClear);
    return fSurface.Get();
}

void ArtistAgent::Release() {
    if (!fSurface.IsSet()) return;
    // The surface's resources are given back while the object still exists, then the object is
    // deleted.
    fSurface->ReleaseResources();
    fSurface.Delete();
}

// --- BitmapAgent ----------------------------------------------------------------

MMBitmap BitmapAgent::FromSurface(MMSurface& surface) {
    fSurface = &surface;
    // Without pixels the description is replaced whole, so nothing of an earlier surface remains.
    if (!surface.GetBitmap(fBitmap)) fBitmap = MMBitmap::MMBitmapOver(UUBox(0, 0, 0, 0), 1, nullptr, 0);
    return fBitmap;
}

void BitmapAgent::Release() {
    fSurface = nullptr;
    // Bounds stay as they were, so test the pixel pointer for emptiness.
    fBitmap.fPixelBase = nullptr;
}

// --- WaitCursorAgent ------------------------------------------------------------

WaitCursorAgent::WaitCursorAgent(MMStage& stage) : fCursors(stage.CursorState()) {
    // A stage without cursor state leaves the agent empty.
    if (fCursors != nullptr) fCursors->BeginWait();
}

WaitCursorAgent::WaitCursorAgent(MMStageCursors& cursors) : fCursors(&cursors) {
    fCursors->BeginWait();
}

void WaitCursorAgent::Release() {
    // Runs once, from the destructor (or an early Release, after which the
    // agent holds nothing).
    if (fCursors == nullptr) return;
    // Clearing the pointer afterwards keeps one agent from lowering the count twice.
    fCursors->EndWait();
    fCursors = nullptr;
}

// --- Blits ----------------------------------------------------------------------

void MMBlitBitmapAt(MMSurface& surface, const MMBitmap& picture, const Pair& position, int32_t flags) {
    // The box has the picture's own size, so nothing is scaled: 30 x 40 at (10, 20) ends at (40,
    // 60).
    const Box destination = Box::UUBoxBaseFromPointAndSize(position, picture.fBounds.Size());
    DrawPictureFittedAt(surface, picture, destination, flags);
}

void DrawPictureFittedAt(MMSurface& surface, const MMBitmap& picture, const Box& destination, int32_t flags) {
    // A copy takes the transfer mode, leaving the caller's description unchanged.
    MMBitmap source = picture;
    source.fTransferMode = flags;
    MMDrawingSurfaceBlitRequest request;
    // If the request cannot be set up, nothing is drawn and the caller is not told.
    if (request.SetUpToBox(source, surface, destination)) request.Execute();
}

} // namespace zibs
