#pragma once
// Draws a CDib into a box of a drawing surface, scaled by area averaging
// (every destination pixel is the rounded mean of the source pixels its
// spans cover; when enlarging, the source pixel under its centre) and
// adjusted for the picture's brightness and contrast. 32-bit targets get
// blue, green, red and 0 (opaque); 24-bit targets the three bytes; 8-bit
// targets palette indices through error diffusion with the stage's colour
// matcher (stop indices 11 and 10). Rows of the box outside the surface's
// pixels or clip box are skipped.
//
// The stage's matcher is set by the stage that makes it (SetStageColorMatcher);
// until one is set, an 8-bit target is matched against its own palette with
// the Zibs reservations (index 0 skipped, 1-9, 234-244 and 246-255 excluded).
//
// Threads: built on the stack by the thread that owns the surface, for one
// drawing.

#include "zibs/CDib.h"
#include "zibs/ColorMatcher.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zibs {

// The process's stage matcher (not owned); null when none is set.
void SetStageColorMatcher(ColorMatcher* matcher);
ColorMatcher* StageColorMatcher();
// The Zibs reservations of the stage palette, ended by 256.
extern const int16_t kZibsExcludedIndices[];

// A picture's brightness and contrast as the renderer applies them to its
// colours (50 and 50 change nothing).
class DibAdjustment {
public:
    explicit DibAdjustment(const CDib& picture);
    // Adjusts n blue-green-red entries that lie stride bytes apart.
    void Apply(uint8_t* bytes, int32_t n, int32_t stride) const;

private:
    int32_t fBrightnessOffset = 0;
    int32_t fContrastNumerator = 1;
    int32_t fContrastDenominator = 1;
};

class ScaledDibRenderer {
public:
    ScaledDibRenderer(MMSurface& surface, const Box& box, const CDib& picture);
    ~ScaledDibRenderer();
    ScaledDibRenderer(const ScaledDibRenderer&) = delete;
    ScaledDibRenderer& operator=(const ScaledDibRenderer&) = delete;

    // True when every destination row was done (drawn or outside).
    bool Render();

    // (first, last) source index of each of d destination pixels for s
    // source pixels.
    static void BuildSpans(int32_t s, int32_t d, std::vector<int32_t>& spans);
    // The same spans of destination pixels from..to-1 only (spans[0] is
    // pixel from's), for a destination far larger than what is drawn of it.
    static void BuildSpans(int32_t s, int32_t d, int32_t from, int32_t to, std::vector<int32_t>& spans);

private:
    // Source row y as blue-green-red bytes in fSourceRow; false when the
    // picture's depth has no row form.
    bool FetchRow(int32_t y);

    MMSurface& fSurface;
    Box fBox;
    const CDib& fPicture;
    DibAdjustment fAdjustment;
    int32_t fSourceWidth;
    int32_t fSourceHeight;
    int32_t fDestinationWidth;
    int32_t fDestinationHeight;
    MMBitmap fBitmap;
    bool fHasPixels = false;
    Box fClip;
    std::vector<uint8_t> fSourceRow;
    std::vector<uint8_t> fUnpacked;
    std::vector<uint8_t> fAveragedRow;
    int32_t fCachedRow = -1;
    uint8_t fColorTable[256][4] = {};
    std::unique_ptr<ColorMatcher> fOwnMatcher;
    ColorMatcher* fMatcher = nullptr;
};

} // namespace zibs
