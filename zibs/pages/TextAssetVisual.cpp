/*
 * Draws a slot's text into a private image and paints that image on the stage. Changes of text
 * only set a flag and invalidate; DrawContent then calls Rebuild, which renews the image through
 * two surfaces before it is blended into the visual's bounds. The slot's asset is looked up again
 * at each use, so no asset pointer outlives a change of page.
 */
#include "zibs/pages/TextAssetVisual.h"

#include "engine/MMBitmap.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "zibs/Agent.h"
#include "zibs/pages/PageInterfaces.h"
#include "zibs/pages/Pane.h"
#include "zibs/pages/TXTAsset.h"

namespace zibs {

namespace {

// Null for a missing page, an empty slot or an asset that is not a TXTAsset, so callers need just
// one test.
TXTAsset* SlotText(Pane* pane, int32_t slot) {
    return pane != nullptr ? dynamic_cast<TXTAsset*>(pane->FindAssetOfKind(slot, true)) : nullptr;
}

// Drops the surface when its bounds are not the box; makes one when there
// is none.
bool Prepare(UUOwned<WinMMOffscreenSurface>& surface, const UUBox& box) {
    if (surface.IsSet() && surface->Bounds() != box) surface.Reset();
    if (!surface.IsSet()) surface = MMMakeOffscreenSurface(32, box, ApplicationPalette());
    if (!surface.IsSet()) return false;
    MMFillAlpha(*surface, box, 255);
    return true;
}

} // namespace

TextAssetVisual::TextAssetVisual(Owner& owner, int32_t layer, int32_t slot)
    : MMOpaqueBoxVisual(UUBox(0, 0, 0, 0), layer), fOwner(owner), fSlot(slot) {
    // An empty box is not set, and the visual keeps the (0, 0, 0, 0) box given to its base.
    const UUBox box = MappedAssetBox();
    if (box.IsNotEmpty()) SetBox(box);
}

TextAssetVisual::~TextAssetVisual() = default;

UUBox TextAssetVisual::MappedAssetBox() const {
    TXTAsset* text = SlotText(fOwner.ShownPane(), fSlot);
    if (text == nullptr) return UUBox(0, 0, 0, 0);
    const Box box = text->Box();
    Box mapped;
    fOwner.PageMapping().MapBoxes(&mapped, &box, 1);
    return mapped;
}

void TextAssetVisual::SelectThisText() {
    fOwner.SelectSlot(fSlot, true);
}

void TextAssetVisual::Select() {
    // The image is not marked dirty: the selection shows only in the frame, which DrawContent
    // draws outside the image.
    if (fSelected != 0) return;
    fSelected = 1;
    Invalidate();
}

void TextAssetVisual::Deselect() {
    if (fSelected == 0) return;
    fSelected = 0;
    Invalidate();
}

void TextAssetVisual::MarkDirty() {
    fDirty = 1;
    Invalidate();
}

void TextAssetVisual::CommitEditor(TextEditorProxy& editor) {
    if (!fImage.IsSet()) return;
    if (Pane* pane = fOwner.ShownPane()) pane->SetTextFromEditor(fSlot, editor);
    MarkDirty();
}

bool TextAssetVisual::Rebuild() {
    // 1.
    if (fDirty == 0 && fImage.IsSet()) return true;
    // 2.
    TXTAsset* text = SlotText(fOwner.ShownPane(), fSlot);
    if (text == nullptr) return false;
    const UUBox mapped = MappedAssetBox();
    const UUBox box(0, 0, mapped.Width(), mapped.Height());
    // This and the failures below return before fDirty is cleared, so the next drawing tries
    // again.
    if (!box.IsNotEmpty()) return false;
    // 3. 4.
    if (!Prepare(fImage, box)) return false;
    if (!Prepare(fDoubleImage, UUBox(0, 0, 2 * box.Width(), 2 * box.Height()))) return false;
    // 5. 6.
    fOverflow = false;
    text->DrawInContext(*fDoubleImage, &fOverflow);
    DownsampleByTwo(*fImage, *fDoubleImage);
    // 7. The marker 1 pixel inside the bottom-right corner.
    if (fOverflow && fMarker != nullptr && fMarker->fPixelBase != nullptr) {
        // With a 100 x 50 image and a 10 x 10 marker this gives (89, 39). The marker goes in after
        // the reduction, so it keeps its own size.
        const Pair at(box.fRight - fMarker->fBounds.Width() - 1, box.fBottom - fMarker->fBounds.Height() - 1);
        MMBlitBitmapAt(*fImage, *fMarker, at, fMarker->fTransferMode);
    }
    // 8.
    fDirty = 0;
    return fImage.IsSet();
}

void TextAssetVisual::DrawContent(MMSurface& surface) {
    if (!Rebuild()) {
        surface.FillBox(Bounds(), MMColor::MMColorFromRGB(255, 0, 0));
        return;
    }
    MMBitmap picture;
    if (fImage->GetBitmap(picture)) {
        // Composed through the transparency bytes.
        picture.fTransferMode = kMMTransferBlend;
        MMDrawingSurfaceBlitRequest request;
        if (request.SetUpToBox(picture, surface, Bounds())) request.Execute();
    }
    // Drawn last, so that the text image cannot cover the frame.
    surface.FrameBox(Bounds(), fSelected != 0 ? MMColor::MMColorFromRGB(255, 0, 0) : MMColor::MMColorFromRGB(0, 0, 0),
                     1);
}

} // namespace zibs
