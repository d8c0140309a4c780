/*
 * Lends one owned picture visual to the enclosure the molecule is placed in; the enclosure gets
 * only a raw pointer, so ownership stays here.
 */
#include "tavik/engine/MMStaticPicture.h"

#include "tavik/engine/MMVisual.h"

namespace tavik {

// A null visual is accepted: no layer is set, and adding or removing the molecule then does
// nothing.
MMStaticPicture::MMStaticPicture(std::unique_ptr<MMPictureVisual> visual, int32_t layer) : fVisual(std::move(visual)) {
    if (fVisual != nullptr) {
        fVisual->SetLayer(ClampToShort(layer));
    }
}

MMStaticPicture::MMStaticPicture(int32_t pictureID, MMShortPoint position, int32_t layer, int32_t /*option1*/,
                                 int32_t /*option2*/)
    : fVisual(std::make_unique<MMPictureVisual>(pictureID, position, ClampToShort(layer))) {}

// Defined here because the header only declares MMPictureVisual, and unique_ptr needs the complete
// type to delete it.
MMStaticPicture::~MMStaticPicture() = default;

void MMStaticPicture::AddToEnclosure(MMVisualEnclosure* enclosure) {
    if (enclosure != nullptr && fVisual != nullptr) {
        enclosure->AddVisual(fVisual.get());
    }
}

void MMStaticPicture::RemoveFromEnclosure(MMVisualEnclosure* enclosure) {
    if (enclosure != nullptr && fVisual != nullptr) {
        enclosure->RemoveVisual(fVisual.get());
    }
}

} // namespace tavik
