#pragma once
// The visuals, interpreters and molecule of the preview scene
// (PreviewScene.h): two visuals that show the scene's offscreen page
// pictures (the overview whole, the magnified view through a smaller box that
// scrolls), invisible hot areas over the pages, the interpreters of the
// hot areas and of the scroll strips, and the selection frame's picture.
//
// MagnifiedVisual offsets: where the surface's top-left corner lies relative
// to the box's top-left corner; they run from the minimum (box size - surface
// size, never above 0) up to 0.
//
// Threads: the stage thread only.
// Ownership: the surfaces and the owning scene are not owned by the visuals;
// a ClickableVisual owns its interpreter; a PaneMouseInterpreter owns its
// two commands; a ClippedStaticPicture owns its ClipVisual (as every visual
// molecule owns its visual).

#include "engine/MMMolecule.h"
#include "engine/MMMouseInterpreter.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMVisual.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "zibs/preview/PreviewLayout.h"

#include <cstdint>

class MMSurface;
class MMBaseScene;
class MMCursor;
class MMStage;

namespace zibs {

class PreviewScene;

// Blits the bitmap of the source surface (from sourceTopLeft, the box's
// size) into the target at the box, clipped to what is being drawn. An 8-bit
// source takes the application's palette.
void DrawSurfaceInto(MMSurface& target, MMSurface& source, const UUPoint& sourceTopLeft, const UUBox& box);

// The whole of an offscreen surface shown in a box.
class ArtistVisual : public MMBoxBasedVisual {
public:
    ArtistVisual(MMSurface* surface, const UUBox& box, int32_t layer);
    void DrawContent(MMSurface& surface) override;
    MMSurface* Source() const { return fSource; }

private:
    MMSurface* fSource; // not owned
};

// A larger offscreen surface seen through a box, scrolled in steps.
class MagnifiedVisual : public MMBoxBasedVisual {
public:
    // surfaceSize: the size of the surface's picture (the preview's magnified
    // surface size); the offsets start at 0.
    MagnifiedVisual(MMSurface* surface, const UUBox& box, const UUDelta& surfaceSize, PreviewScene* scene,
                    int32_t layer);
    void DrawContent(MMSurface& surface) override;

    // Each moves by at most n pixels (n > 0), never past the ends, tells the
    // scene the distance really moved and redraws.
    void ScrollUp(int16_t n);
    void ScrollDown(int16_t n);
    void ScrollLeft(int16_t n);
    void ScrollRight(int16_t n);

    int16_t VerticalOffset() const { return static_cast<int16_t>(fVertical.Position()); }
    int16_t VerticalMinimum() const { return static_cast<int16_t>(fVertical.Minimum()); }
    int32_t HorizontalOffset() const { return fHorizontal.Position(); }
    int32_t HorizontalMinimum() const { return fHorizontal.Minimum(); }

private:
    // Tells the scene the distance moved and redraws.
    void Scrolled(int16_t dx, int16_t dy);

    MMSurface* fSource;    // not owned
    PreviewScene* fScene;  // not owned
    PreviewScrollAxis fHorizontal;
    PreviewScrollAxis fVertical;
};

// An invisible hit area that owns its interpreter.
class ClickableVisual : public MMBoxVisual {
public:
    // Takes the interpreter (may be empty).
    ClickableVisual(const UUBox& box, int32_t layer, UUOwned<MMStandardMouseInterpreter> interpreter);
    // The interpreter gives back the mouse and goes.
    ~ClickableVisual() override;
    MMStandardMouseInterpreter* Interpreter() const { return fInterpreter.Get(); }

private:
    UUOwned<MMStandardMouseInterpreter> fInterpreter;
};

// Scrolls the magnified view while the mouse moves over a strip: 0.2 pixel
// per millisecond since the strip's previous event.
class ScrollMouseInterpreter : public MMStandardMouseInterpreter {
public:
    enum Direction : int16_t { kUp = 0, kDown = 1, kLeft = 2, kRight = 3 };
    ScrollMouseInterpreter(MMStage* stage, MMCursor* cursor, MagnifiedVisual* visual, int16_t direction);
    // Forgets the previous time and shows the cursor.
    void MouseEntered() override;
    // Never keeps the mouse.
    bool HandleEvent(const MMStageEvent& event) override;
    int16_t Direction() const { return fDirection; }

private:
    MagnifiedVisual* fVisual; // not owned
    uint32_t fPreviousTime = 0; // 0: none
    int16_t fDirection;
};

// A page's hot area: a press posts the press command, a double click the
// double-click command.
class PaneMouseInterpreter : public MMStandardMouseInterpreter {
public:
    PaneMouseInterpreter(MMStage* stage, UUOwned<MMCommand> pressCommand, UUOwned<MMCommand> doubleClickCommand,
                         MMCursor* cursor, int16_t faceIndex);
    bool HandleEvent(const MMStageEvent& event) override;
    int16_t FaceIndex() const { return fFaceIndex; }

private:
    int16_t fFaceIndex;
    UUOwned<MMCommand> fDoubleClickCommand;
};

// The selection frame's picture: a picture visual without flips, drawn only
// inside the box of the view it marks a page of (a page of the magnified
// view reaches past the view's box wherever it is scrolled out of sight).
class ClipVisual : public MMPictureVisual {
public:
    ClipVisual(const MMPictureHandle& picture, const UUPoint& position, int32_t layer, const UUBox& viewBox);
    void DrawContent(MMSurface& surface) override;
    const UUBox& ViewBox() const { return fViewBox; }

private:
    UUBox fViewBox;
};

// A visual molecule of the scene showing a ClipVisual.
class ClippedStaticPicture : public MMVisualMolecule {
public:
    ClippedStaticPicture(MMBaseScene* scene, UUOwned<ClipVisual> visual);
    void SetVisible(bool visible);
    void MoveTo(const UUPoint& point);
    UUPoint Position() const override;
    ClipVisual* Clip() const;
};

} // namespace zibs
