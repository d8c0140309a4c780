#pragma once
// The stage visual of one text slot (3 or 11) of the page the design screen
// shows. It keeps an image of the slot's text at stage size, drawn at twice
// the size and reduced 2 x 2 for smooth edges, frames the box (red while the
// slot is selected, black otherwise), marks a text that does not fit its box
// with the overflow marker in the bottom-right corner, and fills its box red
// when no image can be made.
//
// The owner is the design screen's view of the page (the page molecule,
// zibs/design/PaneMolecule.h): it gives the page, the mapping of page units
// onto stage units and the slot selection; it attaches the interpreter that
// posts the "SelectThisText" command on a click and hands over the overflow
// marker (table 1304, tag 2).
//
// Threads: the stage thread. Ownership: the owner owns the visual; the
// visual owns its two images; the marker picture is borrowed.

#include "engine/MMSurface.h"
#include "engine/MMVisual.h"
#include "foundation/UUOwned.h"
#include "zibs/CentredBoxMapping.h"

#include <cstdint>

class MMBitmap;

namespace zibs {

class Pane;
class TextEditorProxy;

class TextAssetVisual : public MMOpaqueBoxVisual {
public:
    class Owner {
    public:
        virtual ~Owner() = default;
        // The page shown; null when none.
        virtual Pane* ShownPane() const = 0;
        // Page units onto stage units.
        virtual const CentredBoxMapping& PageMapping() const = 0;
        // Selects the slot; a text slot starts editing when edit is set.
        virtual void SelectSlot(int32_t slot, bool edit) = 0;
    };

    // The box is the slot's text asset's box mapped onto the stage; the
    // default box when the slot holds no text asset.
    TextAssetVisual(Owner& owner, int32_t layer, int32_t slot);
    ~TextAssetVisual() override;

    // The body of the visual's command: the owner selects the slot and
    // starts editing it.
    void SelectThisText();
    void Select();
    void Deselect();
    bool IsSelected() const { return fSelected != 0; }
    // The image is rebuilt at the next drawing.
    void MarkDirty();
    bool IsDirty() const { return fDirty != 0; }
    // The page stores the editor's result into the slot's asset; nothing
    // before the first image.
    void CommitEditor(TextEditorProxy& editor);
    // The marker shown on a text that overflows (borrowed; null: none).
    void SetMarkerPicture(const MMBitmap* picture) { fMarker = picture; }

    // Makes or remakes the image when dirty or resized; false when no image
    // can be made.
    bool Rebuild();
    void DrawContent(MMSurface& surface) override;

    int32_t Slot() const { return fSlot; }
    // The image at stage size (null before the first successful rebuild)
    // and whether the last rebuild found the text overflowing.
    WinMMOffscreenSurface* Image() const { return fImage.Get(); }
    bool Overflowed() const { return fOverflow; }

private:
    // The slot's text asset's box on the stage; empty when there is none.
    UUBox MappedAssetBox() const;

    Owner& fOwner;
    int32_t fSlot;
    UUOwned<WinMMOffscreenSurface> fImage;
    UUOwned<WinMMOffscreenSurface> fDoubleImage;
    uint8_t fDirty = 1;
    uint8_t fSelected = 0;
    bool fOverflow = false;
    const MMBitmap* fMarker = nullptr;
};

} // namespace zibs
