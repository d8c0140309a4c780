#pragma once
// The frame the pane molecule draws around a selected slot and around each
// text slot: the frame picture repeated along the four edges of the box,
// inside it, as thick as the picture is high (at most half the box); a
// one-pixel outline in the outline colour where the picture cannot be had.
// It never takes the mouse.
//
// Threads: the main loop's thread. Ownership: the pane molecule owns it.

#include "tavik/engine/MMBoxVisuals.h"

#include <cstdint>

namespace tavik {

class PaneFrameVisual : public MMBoxBasedVisual {
public:
    static constexpr uint8_t kOutlineColor = 10;

    PaneFrameVisual(int32_t pictureID, const MMShortBox& box, int16_t layer);

    int32_t PictureID() const { return fPictureID; }

protected:
    void DrawContent(MMArtist& artist) override;

private:
    int32_t fPictureID;
};

} // namespace tavik
