#pragma once
// The stage visual of one picture slot of the page the design screen shows.
// It keeps a cached 32-bit picture of the slot's asset at stage size (drawn
// at half the size and doubled), blends it into the stage clipped to the
// page's background (the slot-10 clip art, when there is one; the photo of
// slot 7 also to its frame), and answers hit tests by the picture's
// opacity (a calendar anywhere in its box; the photo only inside its
// frame). The photo of slot 7 can be dragged: dropped where some of it
// still shows, it moves within its frame; dropped where none of it shows,
// or off the page, it is removed (the molecule's "Asset Visual Suicide"
// command).
//
// AssetVisualInterpreter hands the visual's mouse events to it.
//
// Threads: the stage thread. Ownership: the page molecule owns the visual;
// the visual owns its interpreter, its suicide command and its cached
// picture (through its artist agent).

#include "engine/MMMouseInterpreter.h"
#include "engine/MMVisual.h"
#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "zibs/Agent.h"
#include "zibs/Geometry.h"

#include <cstdint>

class MMSurface;
class WinMMOffscreenSurface;

namespace zibs {

class AssetVisual;
class Pane;
class PaneMolecule;

class AssetVisualInterpreter : public MMStandardMouseInterpreter {
public:
    AssetVisualInterpreter(MMStage* stage, AssetVisual& visual);

    // The visual's HandleMouse.
    bool HandleEvent(const MMStageEvent& event) override;
    // A press being tracked ends.
    void MouseLeft() override;

private:
    AssetVisual& fVisual;
};

class AssetVisual : public MMBoxBasedVisual {
public:
    // A cached picture below this transparency is hit.
    static constexpr uint8_t kHitTransparency = 128;
    // The placeholder picture of a slot without content.
    static constexpr int32_t kPlaceholderWidth = 4;
    static constexpr int32_t kPlaceholderHeight = 1;

    // Box (x, y, x + width, y + height). A placeholder picture is made: of
    // the given size, or when x is negative (the slot has no box yet) of the
    // design screen's default visual size when the molecule has no page or
    // the slot holds content, else 4 x 1. The interpreter is installed.
    AssetVisual(PaneMolecule* molecule, int32_t slot, UUOwned<MMCommand> suicideCommand, int32_t assetHint, int32_t x,
                int32_t y, int32_t width, int32_t height);
    // Deletes the interpreter and the command; frees the picture.
    ~AssetVisual() override;

    // Rebuilds the cached picture from the slot's asset at the asset's box
    // on the stage; false when the slot has no content (the picture stays).
    bool RefreshBitmap();
    // Frees the cached picture.
    void DropCache();

    // Asks the molecule to select the slot (and to start editing a text).
    void ShowSelected();
    // The selected look (a flag the molecule sets and clears).
    void SetSelectedLook(bool on);
    void ClearSelectedLook() { SetSelectedLook(false); }
    bool HasSelectedLook() const { return fSelectedLook != 0; }
    void SetDragging(bool on) { fDragging = on ? 1 : 0; }

    bool HitTest(int32_t x, int32_t y) const override;
    void DrawContent(MMSurface& surface) override;
    // Press, drag and release (true keeps the mouse).
    bool HandleMouse(const MMStageEvent& event);
    // The press being tracked ends without a release.
    void EndPress() { fPressed = 0; }

    int32_t Slot() const { return fSlot; }
    bool IsDraggable() const { return fDraggable != 0; }
    bool IsPressed() const { return fPressed != 0; }
    // The cached picture (null when none).
    WinMMOffscreenSurface* Cache() const { return fAgent.Surface(); }
    AssetVisualInterpreter* Interpreter() const { return fInterpreter.Get(); }

private:
    Pane* ShownPane() const;
    // The box the picture is drawn within on the stage; false: no clip.
    bool ScreenClipBox(Box& clip) const;
    // The photo's frame box on the stage.
    Box PhotoFrameScreenBox() const;
    // The release of a dragged photo.
    void DropPhoto(const Pair& point);
    // Whether any of the cached picture, drawn at the visual's box and cut
    // to the area, is seen: on the slot-10 visual's picture when the page
    // has a background, else on a white surface of the area.
    bool IsVisibleWhenDropped(const Box& area);
    void ShowCursor(bool dragging);

    int32_t fSlot;
    PaneMolecule* fMolecule;
    int32_t fAssetHint;
    uint8_t fSelectedLook = 0;
    uint8_t fPressed = 0;
    Pair fPressPoint{-1, -1};
    Pair fGrabOffset{0, 0};
    uint8_t fDraggable;
    ArtistAgent fAgent;
    uint8_t fDragging = 1;
    UUOwned<MMCommand> fSuicideCommand;
    UUOwned<AssetVisualInterpreter> fInterpreter;
};

} // namespace zibs
