/*
 * Places a group of molecules with an enclosure of its own into a parent enclosure and takes it
 * out again. AddToEnclosure hooks the container's visual into the parent, links the child
 * enclosure, starts the scene side and last adds the background picture, whose size also fixes the
 * position; RemoveFromEnclosure undoes this. Drawing and hit testing enter through the visual and
 * pass on to the child enclosure, whose offset separates the container's coordinates from the
 * parent's.
 */
#include "tavik/engine/MMContainerMolecule.h"

#include "tavik/engine/EngineStage.h"
#include "tavik/engine/MMApplication.h"
#include "tavik/engine/MMPictureCollection.h"
#include "tavik/engine/MMStaticPicture.h"

#include <memory>

namespace tavik {

// --- Visuals --------------------------------------------------------------------------------

MMPaletteVisual::MMPaletteVisual(const MMShortBox& box, int32_t layer, MMChildEnclosure* children)
    : MMBoxBasedVisual(box, layer), fChildren(children) {}

void MMPaletteVisual::Draw(MMArtist& artist, const MMShortBox& update) {
    const MMShortBox part = Intersect(update, Bounds());
    if (part.IsEmpty() || fChildren == nullptr) {
        return;
    }
    // The clip keeps children that reach beyond the palette's box from painting outside it; the
    // pop must follow on the same path.
    artist.PushClip(part);
    fChildren->DrawInParent(artist, part);
    artist.PopClip();
}

MMVisual* MMPaletteVisual::FindHit(MMShortPoint point) {
    if (fChildren == nullptr) {
        return nullptr;
    }
    // Children are placed relative to the container: with offset (100, 50), the parent's point
    // (130, 70) is looked up as (30, 20). Clamping keeps a far-off point from wrapping round into
    // the box.
    const MMShortPoint offset = fChildren->Offset();
    return fChildren->FindHitLocal(
        MMShortPoint{ClampToShort(int32_t{point.x} - offset.x), ClampToShort(int32_t{point.y} - offset.y)});
}

MMDialogVisual::MMDialogVisual(MMChildEnclosure* children) : MMDialogVisual(MMShortBox{}, kDialogLayer, children) {}

MMDialogVisual::MMDialogVisual(const MMShortBox& box, int32_t layer, MMChildEnclosure* children)
    : MMPaletteVisual(box, layer, children) {
    SetMouseInterpreter(std::make_unique<MMDummyMouseInterpreter>());
}

MMVisual* MMDialogVisual::FindHit(MMShortPoint point) {
    MMVisual* child = MMPaletteVisual::FindHit(point);
    return child != nullptr ? child : this;
}

// --- Containers -----------------------------------------------------------------------------

MMContainerMolecule::MMContainerMolecule(int32_t backgroundPictureID, MMShortPoint offset)
    : fBackgroundPictureID(backgroundPictureID) {
    fChildEnclosure.SetOffset(offset);
}

MMContainerMolecule::~MMContainerMolecule() {
    // Deleted while placed: the molecules leave the child enclosure before
    // it goes.
    if (fPlaced) {
        // The derived part, and the visual in it, is already destroyed here, so ContainerVisual()
        // must not be called and RemoveFromEnclosure cannot be reused.
        fBackground = nullptr;
        Detach();
        fChildEnclosure.SetParent(nullptr);
    }
}

void MMContainerMolecule::AddToEnclosure(MMVisualEnclosure* parent) {
    if (parent != nullptr) {
        parent->AddVisual(ContainerVisual());
    }
    fChildEnclosure.SetParent(parent);
    // Runs before a picture container gets its box and offset below, so molecules built here must
    // not depend on either.
    Start(&fChildEnclosure);
    fPlaced = true;
    if (fBackgroundPictureID == kNoBackgroundPicture) {
        return;
    }
    int16_t width = 0;
    int16_t height = 0;
    MMPictureHandle::MMPictureHandleFromID(fBackgroundPictureID).Size(width, height);
    MMArtist* artist = parent != nullptr ? parent->Artist() : nullptr;
    const MMShortBox surface = artist != nullptr ? artist->Bounds() : MMShortBox{};
    // Centred on the surface in 16-bit arithmetic, the halves rounded toward
    // zero.
    const int16_t spareX = static_cast<int16_t>(static_cast<int16_t>(surface.right - surface.left) - width);
    const int16_t spareY = static_cast<int16_t>(static_cast<int16_t>(surface.bottom - surface.top) - height);
    // On a 640 x 480 surface at (0, 0), a 301 x 200 picture leaves 339 and 280 spare, which puts
    // the corner at (169, 140). A picture wider than the surface gives a negative spare and sticks
    // out on both sides.
    const int16_t x = static_cast<int16_t>(surface.left + spareX / 2);
    const int16_t y = static_cast<int16_t>(surface.top + spareY / 2);
    // Offset and box must share this corner: drawing clips to the box while hit testing subtracts
    // the offset.
    fChildEnclosure.SetOffset(MMShortPoint{x, y});
    ContainerVisual()->SetBox(
        MMShortBox{x, y, static_cast<int16_t>(x + width), static_cast<int16_t>(y + height)});
    auto background = std::make_unique<MMStaticPicture>(fBackgroundPictureID, MMShortPoint{0, 0}, 1, 0, 0);
    background->GetVisual()->SetLayer(0);
    // Taken before the move below empties the unique_ptr; RemoveFromEnclosure needs it to find the
    // picture again.
    fBackground = background.get();
    AddMolecule(std::move(background));
}

void MMContainerMolecule::RemoveFromEnclosure(MMVisualEnclosure* parent) {
    // Each placing makes a new background, so the old one leaves here and a container placed again
    // does not show two.
    if (fBackground != nullptr) {
        RemoveMolecule(fBackground);
        fBackground = nullptr;
    }
    Stop();
    fPlaced = false;
    fChildEnclosure.SetParent(nullptr);
    if (parent != nullptr) {
        parent->RemoveVisual(ContainerVisual());
    }
}

void MMContainerMolecule::AddBackdrop(uint8_t color) {
    // Moved to the child enclosure's origin: (169, 140, 470, 340) becomes (0, 0, 301, 200). The
    // size is read now, so the container's box must be set before this call.
    const MMShortBox box = ContainerVisual()->Box();
    AddMolecule(std::make_unique<MMVisualMolecule<MMSolidBoxVisual>>(
        std::make_unique<MMSolidBoxVisual>(box.Offset(-int32_t{box.left}, -int32_t{box.top}), color, 0, 0)));
}

UUOwned<MMCommand> MMContainerMolecule::MakeDestroyCommand(MMScene* scene) {
    MMApplication* application = MMApplication::Current();
    MMStageBase* stage = application != nullptr ? application->Stage() : nullptr;
    return UUOwned<MMCommand>(new (ALObjectAllocator, 1)
                                  MMClassCommand1Parameter<MMContainerMolecule, void (MMContainerMolecule::*)(MMScene*),
                                                           MMScene*>("Destroy container molecule", stage, this,
                                                                     &MMContainerMolecule::DestroyIn, scene));
}

// The container is gone when this returns: either held deletes it at the closing brace or the
// branch below does. No member may be used after the call.
void MMContainerMolecule::DestroyIn(MMScene* scene) {
    // A scene that holds the container hands it back to be deleted here; one
    // that does not leaves it to this call alone.
    std::unique_ptr<MMMolecule> held = scene != nullptr ? scene->TakeMolecule(this) : nullptr;
    if (held == nullptr) {
        delete this;
    }
}

MMPaletteMolecule::MMPaletteMolecule(int32_t pictureID, int32_t layer)
    : MMContainerMolecule(pictureID, MMShortPoint{0, 0}), fVisual(MMShortBox{}, layer, &ChildEnclosure()) {}

// The box's corner doubles as the child offset, and without a picture placing leaves both as they
// are.
MMPaletteMolecule::MMPaletteMolecule(const MMShortBox& box, int32_t layer)
    : MMContainerMolecule(kNoBackgroundPicture, box.TopLeft()), fVisual(box, layer, &ChildEnclosure()) {}

MMPaletteMolecule::~MMPaletteMolecule() = default;

MMDialogMolecule::MMDialogMolecule(int32_t pictureID, int32_t layer)
    : MMContainerMolecule(pictureID, MMShortPoint{0, 0}), fVisual(&ChildEnclosure()) {
    // Replaces the default dialog layer; a value beyond 16 bits is held at the limit, so 40000
    // becomes 32767.
    fVisual.SetLayer(ClampToShort(layer));
}

MMDialogMolecule::MMDialogMolecule(const MMShortBox& box, int32_t layer)
    : MMContainerMolecule(kNoBackgroundPicture, box.TopLeft()), fVisual(box, layer, &ChildEnclosure()) {}

MMDialogMolecule::~MMDialogMolecule() = default;

void MMDialogMolecule::AddToEnclosure(MMVisualEnclosure* parent) {
    MMContainerMolecule::AddToEnclosure(parent);
    // A click queued for what lay below would otherwise be answered by the new dialog.
    if (MMApplication* application = MMApplication::Current()) {
        application->FlushInput();
    }
}

} // namespace tavik
