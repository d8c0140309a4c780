#pragma once
// Encoded artists: 8-bit artists whose pixels follow a code, for clip art
// that is drawn off screen and then laid over a page or the screen.
//   index 0      transparent
//   index 1-3    an edge pixel the drawing covers one, two or three quarters
//                of (the CGM drawer writes these, CGMDrawer.h)
//   index 4-255  ordinary colours
// Copied with the shade code on, codes 1-3 are not copied: each darkens the
// destination pixel by a shade colour made from the picture's tint and takes
// the palette colour nearest the result, so clip-art edges blend into any
// background within 256 colours.
//
// The palette matcher: edition Tavik's one matcher over its screen palette,
// set by the application (SetPaletteMatcher). Without one, the drawer and
// the shaded copy match against the colour table of the artist they write
// into, never answering index 0 (nor 1-3 on an encoded artist).
//
// EncodedArtistAgent is the scope-bound owner of one encoded artist.
//
// Threads: the application's one drawing thread (the blits share the
// scaling state of MMPixelSpans.h). Ownership: Create hands the artist to
// the caller; the palette matcher is not owned.

#include "tavik/engine/MMArtist.h"
#include "tavik/engine/MMArtistAgent.h"

#include <cstdint>
#include <memory>

namespace zibs {
class ColorMatcher;
}

namespace tavik {

// The script table of clip-art tints: rows of 10 bytes, pairs of a tag-0 row
// (int32 picture index at byte 2) and a tag-1 row (red, green, blue as int16
// from byte 2).
inline constexpr int32_t kTintTable = 445;
inline constexpr int32_t kTintTableRowBytes = 10;

// The tint of a clip-art picture from the tint table (each channel the low
// byte of its int16); with several entries for the picture the last wins.
// False, tint untouched, when the table has none.
bool PictureTint(int32_t pictureIndex, MMColorEntry& tint);

void SetPaletteMatcher(zibs::ColorMatcher* matcher);
zibs::ColorMatcher* PaletteMatcher();
// A matcher over an artist's colour table that never answers index 0, nor
// 1-3 when the table belongs to an encoded artist.
std::unique_ptr<zibs::ColorMatcher> MakeArtistColorMatcher(const MMColorEntry* colors, bool encoded);

// BlitPixelRows with the shade code: without it the ordinary opaque copy;
// with it, source 0 leaves the destination, 1-3 shade it by shades[code - 1]
// (matched with the matcher, which must not be null), 4 and above are copied
// (through the colour map when there is one). The request's samples must lie
// in the source, else nothing is drawn.
void ShadeBlitRows(const MMPixelBlitRequest& request, const MMPixelMap& source, bool shadeCode,
                   const MMColorEntry shades[3], zibs::ColorMatcher* matcher);

class EncodedArtist final : public MMArtist {
public:
    // An 8-bit artist for the box (as MMArtist::Create); null on failure.
    static std::unique_ptr<EncodedArtist> Create(const MMShortBox& box, const MMColorEntry* colors, bool bottomUp);

    // Shade colours for codes 1-3 from a tint: for every channel value v,
    // with a = (256 - v) / 4, the multipliers v + 3a, v + 2a and v + a. A new
    // artist has the tint black (192, 128, 64).
    void SetTint(uint8_t blue, uint8_t green, uint8_t red);
    // The tint of a clip-art picture from the tint table; with several
    // entries for the picture the last wins, with none the tint stays.
    void SetTintForPicture(int32_t pictureIndex);
    // Copies the whole pixel map onto the destination (an 8-bit artist) with
    // its top-left at point, clipped to the destination's clip box.
    void CopyShadeCoded(MMArtist& destination, MMShortPoint point, bool shadeCode, const uint8_t* colorMap);

    // Shade colour of code 1, 2 or 3.
    const MMColorEntry& ShadeColour(int32_t code) const { return fShades[code - 1]; }

private:
    EncodedArtist(SurfaceHolder surface, const MMShortBox& box, const MMColorEntry* colors);

    MMColorEntry fShades[3] = {};
};

// Owns one encoded artist; releasing deletes it.
class EncodedArtistAgent : public ArtistAgent {
public:
    EncodedArtistAgent() = default;
    ~EncodedArtistAgent() override;

    // Releases the held artist, then holds the given one.
    EncodedArtist* SetArtist(std::unique_ptr<EncodedArtist> artist);
    // An encoded artist over (0, 0)-(width, height), filled with the colour
    // index, held and answered; null (nothing held) when it cannot be made.
    EncodedArtist* CreateFilled(MMShortPoint size, uint8_t color, const MMColorEntry* colors, bool bottomUp);
    EncodedArtist* Artist() const;

private:
    // The agent holds encoded artists only.
    using ArtistAgent::Create;
    using ArtistAgent::SetArtist;
};

} // namespace tavik
