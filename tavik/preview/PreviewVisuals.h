#pragma once
// The visuals and interpreters of edition Tavik's preview scene
// (PreviewScene.h), on the first-generation engine: two visuals that show
// the scene's offscreen page pictures (8-bit artists in the application's
// colours; the overview whole, the magnified view through a smaller box that
// scrolls), invisible hot areas over the pages with their interpreters, the
// scroll strips' interpreter and the selection frame's picture. The scene
// places each in the engine's MMVisualMolecule.
//
// Threads: the main loop's thread.
// Ownership: the artists and the owning scene are not owned by the visuals;
// a visual owns its interpreter (the engine's rule); a PaneMouseInterpreter
// owns its commands (through its double-click command).

#include "tavik/engine/MMBoxVisuals.h"
#include "tavik/engine/MMMouseInterpreter.h"
#include "tavik/engine/MMVisual.h"
#include "zibs/preview/PreviewLayout.h"

#include <cstdint>
#include <memory>

class MMStageBase;

namespace tavik {

class MMArtist;
class MMCursorHandle;

// Told by the magnified view of the distance it really scrolled.
class MagnifiedScrollListener {
public:
    virtual ~MagnifiedScrollListener() = default;
    virtual void ShiftMagnifiedHotSpots(int16_t dx, int16_t dy) = 0;
};

// The whole of an offscreen artist shown in a box.
class ArtistVisual : public MMBoxBasedVisual {
public:
    ArtistVisual(MMArtist* source, const MMShortBox& box, int32_t layer);
    MMArtist* Source() const { return fSource; }

protected:
    void DrawContent(MMArtist& artist) override;

private:
    MMArtist* fSource; // not owned; null draws nothing
};

// A larger offscreen artist seen through a box, scrolled in steps.
class MagnifiedVisual : public MMBoxBasedVisual {
public:
    // width x height: the size of the artist's picture; the offsets start
    // at 0.
    MagnifiedVisual(MMArtist* source, const MMShortBox& box, int32_t width, int32_t height,
                    MagnifiedScrollListener* scene, int32_t layer);

    // Each moves by at most n pixels, never past the ends, tells the scene
    // the distance really moved and redraws.
    void ScrollUp(int16_t n);
    void ScrollDown(int16_t n);
    void ScrollLeft(int16_t n);
    void ScrollRight(int16_t n);

    int16_t VerticalOffset() const { return static_cast<int16_t>(fVertical.Position()); }
    int16_t VerticalMinimum() const { return static_cast<int16_t>(fVertical.Minimum()); }
    int32_t HorizontalOffset() const { return fHorizontal.Position(); }
    int32_t HorizontalMinimum() const { return fHorizontal.Minimum(); }

protected:
    void DrawContent(MMArtist& artist) override;

private:
    void Scrolled(int16_t dx, int16_t dy);

    MMArtist* fSource;                 // not owned
    MagnifiedScrollListener* fScene;   // not owned
    zibs::PreviewScrollAxis fHorizontal;
    zibs::PreviewScrollAxis fVertical;
};

// An invisible hit area with its interpreter.
class ClickableVisual : public MMBoxVisual {
public:
    ClickableVisual(const MMShortBox& box, int32_t layer, std::unique_ptr<MMMouseInterpreter> interpreter);
};

// Scrolls the magnified view while the mouse moves over a strip: 0.2 pixel
// per millisecond since the strip's previous event; the first event after
// entering scrolls nothing.
class ScrollMouseInterpreter : public MMMouseInterpreter {
public:
    ScrollMouseInterpreter(MMCursorHandle* cursor, MagnifiedVisual* visual, int16_t direction);
    // Forgets the previous time and shows the cursor.
    void ShowCursor() override;
    // Never keeps the mouse.
    bool HandleEvent(const MMMouseEvent& event) override;
    int16_t Direction() const { return fDirection; }

private:
    MagnifiedVisual* fVisual;   // not owned
    uint32_t fPreviousTime = 0; // 0: none
    int16_t fDirection;
};

// A page's hot area: a press runs the double-click test of its command,
// which posts the press command, or the double-click command for a second
// press in time.
class PaneMouseInterpreter : public MMMouseInterpreter {
public:
    PaneMouseInterpreter(MMStageBase* stage, UUOwned<MMCommand> pressCommand, UUOwned<MMCommand> doubleClickCommand,
                         MMCursorHandle* cursor, int16_t faceIndex);
    // A press fires; never keeps the mouse.
    bool HandleEvent(const MMMouseEvent& event) override;
    int16_t FaceIndex() const { return fFaceIndex; }

private:
    int16_t fFaceIndex;
};

// The selection frame's picture, drawn only inside the box of its view: a
// frame of a page scrolled out of the magnified view is not drawn over the
// buttons around it.
class ClipVisual : public MMPictureVisual {
public:
    ClipVisual(int32_t pictureID, MMShortPoint position, int32_t layer, const MMShortBox& viewBox);
    void DrawContent(MMArtist& artist) override;
    const MMShortBox& ViewBox() const { return fViewBox; }

private:
    MMShortBox fViewBox;
};

} // namespace tavik
