/*
 * Draws the preview's two page pictures and turns mouse events over them into scrolling or
 * commands. Mouse movement over a strip reaches ScrollMouseInterpreter, which turns elapsed time
 * into a pixel step and calls one of MagnifiedVisual's scroll methods. That method moves an axis,
 * tells the listener the distance moved and invalidates the view, so the next draw copies the
 * picture at the new offset. The source pictures are held by plain pointer and must outlive the
 * visuals that draw them.
 */
#include "tavik/preview/PreviewVisuals.h"

#include "platform/Clock.h"
#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMFocusManager.h"

#include <utility>

namespace tavik {

// --- ArtistVisual --------------------------------------------------------------------------------

ArtistVisual::ArtistVisual(MMArtist* source, const MMShortBox& box, int32_t layer)
    : MMBoxBasedVisual(box, layer), fSource(source) {}

void ArtistVisual::DrawContent(MMArtist& artist) {
    // Both are 8-bit pictures in the application's colours: the indices
    // copy as they are.
    if (fSource != nullptr) artist.CopyArtist(*fSource, Box().TopLeft(), false, nullptr);
}

// --- MagnifiedVisual -----------------------------------------------------------------------------

MagnifiedVisual::MagnifiedVisual(MMArtist* source, const MMShortBox& box, int32_t width, int32_t height,
                                 MagnifiedScrollListener* scene, int32_t layer)
    : MMBoxBasedVisual(box, layer), fSource(source), fScene(scene), fHorizontal(box.Width(), width),
      fVertical(box.Height(), height) {}

void MagnifiedVisual::DrawContent(MMArtist& artist) {
    // The clip is already the box's part being drawn: the artist is placed
    // at the offsets and cut to the box.
    if (fSource == nullptr) return;
    const MMShortBox& box = Box();
    // The position is added to the box's corner, so it goes negative as the view scrolls down or
    // right: with box.top 40 and position -66 the picture starts at -26, and its row 66 lands on
    // the box's top edge.
    artist.CopyArtist(*fSource,
                      MMShortPoint{ClampToShort(int32_t{box.left} + fHorizontal.Position()),
                                   ClampToShort(int32_t{box.top} + fVertical.Position())},
                      false, nullptr);
}

// Takes the signed movement of the picture, not of the view. A zero move, as at an end, causes
// neither a shift nor a redraw.
void MagnifiedVisual::Scrolled(int16_t dx, int16_t dy) {
    if (dx == 0 && dy == 0) return;
    if (fScene != nullptr) fScene->ShiftMagnifiedHotSpots(dx, dy);
    Invalidate();
}

void MagnifiedVisual::ScrollUp(int16_t n) { Scrolled(0, fVertical.TowardStart(n)); }

// The axis returns the distance as a positive number; it is negated because the picture moves up
// when the view goes down.
void MagnifiedVisual::ScrollDown(int16_t n) { Scrolled(0, static_cast<int16_t>(-fVertical.TowardEnd(n))); }

void MagnifiedVisual::ScrollLeft(int16_t n) { Scrolled(fHorizontal.TowardStart(n), 0); }

void MagnifiedVisual::ScrollRight(int16_t n) { Scrolled(static_cast<int16_t>(-fHorizontal.TowardEnd(n)), 0); }

// --- ClickableVisual -----------------------------------------------------------------------------

ClickableVisual::ClickableVisual(const MMShortBox& box, int32_t layer, std::unique_ptr<MMMouseInterpreter> interpreter)
    : MMBoxVisual(box, layer) {
    SetMouseInterpreter(std::move(interpreter));
}

// --- ScrollMouseInterpreter ----------------------------------------------------------------------

ScrollMouseInterpreter::ScrollMouseInterpreter(MMCursorHandle* cursor, MagnifiedVisual* visual, int16_t direction)
    : MMMouseInterpreter(UUOwned<MMCommand>(), cursor), fVisual(visual), fDirection(direction) {}

void ScrollMouseInterpreter::ShowCursor() {
    // Without this reset, the first step after the mouse comes back would count all the time it
    // was away and make the view jump.
    fPreviousTime = 0;
    MMMouseInterpreter::ShowCursor();
}

bool ScrollMouseInterpreter::HandleEvent(const MMMouseEvent&) {
    uint32_t now = plat::Milliseconds();
    // 0 marks "no previous event".
    if (now == 0) now = 1;
    if (fPreviousTime == 0) {
        fPreviousTime = now;
        return false;
    }
    // The unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to
    // 0x10 gives 32.
    const int16_t n = zibs::PreviewScrollStep(now - fPreviousTime);
    fPreviousTime = now;
    if (fVisual == nullptr || n <= 0) return false;
    switch (fDirection) {
    case zibs::kStripUp: fVisual->ScrollUp(n); break;
    case zibs::kStripDown: fVisual->ScrollDown(n); break;
    case zibs::kStripLeft: fVisual->ScrollLeft(n); break;
    // Any direction other than the three above scrolls right.
    default: fVisual->ScrollRight(n); break;
    }
    return false;
}

// --- PaneMouseInterpreter ------------------------------------------------------------------------

PaneMouseInterpreter::PaneMouseInterpreter(MMStageBase* stage, UUOwned<MMCommand> pressCommand,
                                           UUOwned<MMCommand> doubleClickCommand, MMCursorHandle* cursor,
                                           int16_t faceIndex)
    : MMMouseInterpreter(UUOwned<MMCommand>(new MMDoubleClickCommand(stage, std::move(pressCommand),
                                                                     std::move(doubleClickCommand), kDoubleClickMs)),
                         cursor),
      fFaceIndex(faceIndex) {}

bool PaneMouseInterpreter::HandleEvent(const MMMouseEvent& event) {
    // Only the press fires, so moves and releases over a page do nothing. Fire runs the
    // double-click command built in the constructor.
    if ((event.flags & kMouseWentDown) != 0) Fire();
    return false;
}

// --- ClipVisual ----------------------------------------------------------

ClipVisual::ClipVisual(int32_t pictureID, MMShortPoint position, int32_t layer, const MMShortBox& viewBox)
    : MMPictureVisual(pictureID, position, ClampToShort(layer)), fViewBox(viewBox) {}

void ClipVisual::DrawContent(MMArtist& artist) {
    artist.PushClip(fViewBox);
    MMPictureVisual::DrawContent(artist);
    // Must match the push above, or the view's box would go on cutting whatever is drawn next.
    artist.PopClip();
}

} // namespace tavik
