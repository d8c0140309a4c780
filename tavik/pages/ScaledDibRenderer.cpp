/*
 * Draws the visible part of a picture in two steps: the picture is rendered into a 24-bit
 * offscreen surface, whose rows are then copied or dithered into the artist's locked pixels. The
 * object keeps only references to the artist and the picture, so both must outlive it. Once
 * LockPixels has been called, each way out of Render has to pass UnlockPixels.
 */
#include "tavik/pages/ScaledDibRenderer.h"

#include "tavik/clipart/EncodedArtist.h"
#include "zibs/ColorMatcher.h"

#include "engine/MMSurface.h"

#include <algorithm>
#include <cstring>

namespace tavik {

ScaledDibRenderer::ScaledDibRenderer(MMArtist& artist, const zibs::Box& box, const zibs::CDib& picture)
    : fArtist(artist), fBox(box), fPicture(picture) {}

bool ScaledDibRenderer::Render() {
    if (!fPicture.HasPicture() || fBox.Width() <= 0 || fBox.Height() <= 0) return false;
    const MMShortBox clip = fArtist.ClipBox();
    const zibs::Box visible = fBox.Intersection(zibs::Box(clip.left, clip.top, clip.right, clip.bottom));
    if (visible.Width() <= 0 || visible.Height() <= 0) return true;
    // The visible part at 24 bits, in the artist's coordinates.
    UUOwned<WinMMOffscreenSurface> rendered = MMMakeOffscreenSurface(24, visible, MMPalette256{});
    MMBitmap bitmap;
    // DrawTo is given the whole box although the surface covers only its visible part, so clipping
    // does not change the picture's scale.
    if (!rendered.IsSet() || !fPicture.DrawTo(*rendered, fBox) || !rendered->GetBitmap(bitmap) ||
        bitmap.fPixelBase == nullptr) {
        return false;
    }
    const MMPixelMap pixels = fArtist.LockPixels();
    if (pixels.topRow == nullptr || (pixels.bytesPerPixel != 1 && pixels.bytesPerPixel != 3)) {
        fArtist.UnlockPixels();
        return false;
    }
    const int32_t width = visible.Width();
    // Declared before the ditherer, and so destroyed after it, because the ditherer is handed a
    // bare pointer to the matcher.
    std::unique_ptr<zibs::ColorMatcher> ownMatcher;
    std::unique_ptr<zibs::ErrorDiffusionDitherer> ditherer;
    if (pixels.bytesPerPixel == 1) {
        zibs::ColorMatcher* matcher = PaletteMatcher();
        if (matcher == nullptr) {
            ownMatcher = MakeArtistColorMatcher(fArtist.Colors(), false);
            matcher = ownMatcher.get();
        }
        ditherer = std::make_unique<zibs::ErrorDiffusionDitherer>(static_cast<int16_t>(std::min(width, 32767)),
                                                                  matcher, int16_t{-1}, int16_t{-1});
        ditherer->ClearErrors();
    }
    // Rows go from top to bottom because error diffusion carries the errors of one row into the
    // next.
    for (int32_t y = visible.fTop; y < visible.fBottom; ++y) {
        if (y < 0 || y >= pixels.height) continue;
        const uint8_t* from = bitmap.PixelAddress(visible.fLeft, y);
        uint8_t* to = pixels.PixelAddress(visible.fLeft, y);
        if (ditherer != nullptr) {
            ditherer->DitherRowBGR(from, to, width);
        } else {
            std::memcpy(to, from, static_cast<size_t>(3 * width));
        }
    }
    fArtist.UnlockPixels();
    return true;
}

} // namespace tavik
