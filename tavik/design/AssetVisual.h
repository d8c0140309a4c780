#pragma once
// The visual of one picture slot of the page the design screen shows
// (edition Tavik). It keeps an 8-bit encoded picture of the slot's asset
// at its screen size (index 0 transparent), copies it onto the screen with
// the shade code, clipped to the asset's own box and to the frame art's
// (slot 8) box, and answers hit tests by the picture (a calendar or its
// heading anywhere in its box, framed by a thin outline). The photo of
// slot 5 can be dragged: dropped where some of it still shows it moves,
// dropped where none of it shows its slot is emptied (the molecule's
// "Asset Visual Suicide" command).
//
// AssetVisualInterpreter hands the visual's mouse events to it.
//
// Threads: the main loop's thread. Ownership: the pane molecule owns the
// visual; the visual owns its interpreter, its suicide command and its
// picture (through its agent).

#include "foundation/UUOwned.h"
#include "tavik/clipart/EncodedArtist.h"
#include "tavik/engine/MMBoxVisuals.h"
#include "tavik/engine/MMMouseInterpreter.h"
#include "zibs/Geometry.h"

#include <cstdint>

class MMCommand;

namespace tavik {

class AssetVisual;
class Pane;
class PaneMolecule;

class AssetVisualInterpreter : public MMMouseInterpreter {
public:
    explicit AssetVisualInterpreter(AssetVisual& visual);
    // The visual's HandleMouse.
    bool HandleEvent(const MMMouseEvent& event) override;
    // A press being tracked ends.
    void MouseLeft() override;

private:
    AssetVisual& fVisual;
};

class AssetVisual : public MMBoxBasedVisual {
public:
    // The picture of a slot without content.
    static constexpr int16_t kPlaceholderWidth = 4;
    static constexpr int16_t kPlaceholderHeight = 1;
    // The outline of a calendar and its heading.
    static constexpr uint8_t kOutlineColor = 10;
    // How far the drop test widens the dropped area on every side.
    static constexpr int32_t kDropMargin = 2;

    // The box is the slot's screen box ((-1, -1, -1, -1) without content:
    // a placeholder picture is made). The interpreter is installed.
    AssetVisual(PaneMolecule& molecule, int32_t slot, const zibs::Box& box, UUOwned<MMCommand> suicideCommand);
    ~AssetVisual() override;

    // Rebuilds the picture from the slot's asset at the asset's box on the
    // screen; false when the slot has no content (the picture stays).
    bool RefreshBitmap();
    // Frees the picture.
    void DropCache();

    // Switches the design screen's tool group for the slot, then selects it.
    void ShowSelected();
    // Also deselects the molecule.
    void ClearSelectedLook();

    MMShortBox HitBox() const override { return Bounds(); }
    bool ContainsPoint(MMShortPoint point) const override;
    // Press, drag and release (true keeps the mouse).
    bool HandleMouse(const MMMouseEvent& event);
    // The press being tracked ends without a release.
    void EndPress() { fPressed = 0; }
    void SetDragging(bool on) { fDragging = on ? 1 : 0; }

    int32_t Slot() const { return fSlot; }
    bool IsDraggable() const { return fDraggable != 0; }
    bool IsPressed() const { return fPressed != 0; }
    EncodedArtist* Cache() const { return fAgent.Artist(); }
    UUOwned<MMCommand>& SuicideCommand() { return fSuicideCommand; }

protected:
    void DrawContent(MMArtist& artist) override;

private:
    Pane* ShownPane() const;
    // The picture of the given size, filled with 0.
    EncodedArtist* NewCache(int16_t width, int16_t height);
    // The release of a dragged photo.
    void DropPhoto(MMShortPoint point);
    // Whether any of the picture lands on the frame art's picture, or, on a
    // page without frame art, in the area.
    bool DropLands(const zibs::Box& area) const;

    PaneMolecule& fMolecule;
    int32_t fSlot;
    uint8_t fPressed = 0;
    uint8_t fDraggable;
    uint8_t fDragging = 1;
    MMShortPoint fPressPoint{-1, -1};
    MMShortPoint fGrabOffset{0, 0};
    EncodedArtistAgent fAgent;
    UUOwned<MMCommand> fSuicideCommand;
    AssetVisualInterpreter* fInterpreter = nullptr; // owned by the visual's base
};

} // namespace tavik
