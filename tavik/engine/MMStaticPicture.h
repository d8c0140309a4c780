#pragma once
// MMStaticPicture: the simplest molecule, one picture visual placed in an
// enclosure while the molecule is placed. Scenes use it for backgrounds and
// decorations.
//
// Threads: the main loop's thread. Ownership: the molecule owns its visual.

#include "tavik/engine/MMMolecule.h"
#include "tavik/engine/MMShortBox.h"

#include <cstdint>
#include <memory>

namespace tavik {

class MMPictureVisual;

class MMStaticPicture : public MMMolecule {
public:
    // Takes over the visual and sets its layer.
    MMStaticPicture(std::unique_ptr<MMPictureVisual> visual, int32_t layer);
    // A picture visual of the picture id at the position and layer. The two
    // option words are kept for the picture visual's kinds that read them
    // (every caller passes 0, 0).
    MMStaticPicture(int32_t pictureID, MMShortPoint position, int32_t layer, int32_t option1, int32_t option2);
    ~MMStaticPicture() override;

    void AddToEnclosure(MMVisualEnclosure* enclosure) override;
    void RemoveFromEnclosure(MMVisualEnclosure* enclosure) override;

    MMPictureVisual* GetVisual() const { return fVisual.get(); }

private:
    std::unique_ptr<MMPictureVisual> fVisual;
};

} // namespace tavik
