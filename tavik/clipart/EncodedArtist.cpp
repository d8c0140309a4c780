/*
 * Lays 8-bit clip art over another 8-bit artist, blending coded edge pixels into the colours
 * already there. A tint, given directly or looked up by picture, becomes three shade multipliers
 * held by the artist. CopyShadeCoded clips the placement, picks a matcher, locks both pixel maps
 * and hands a request to ShadeBlitRows, which scales the destination colour under an edge code and
 * writes back the matched palette index. The application-wide matcher is shared state; while it is
 * null, a shaded copy builds a temporary one. The agent at the end owns one such artist at a time.
 */
#include "tavik/clipart/EncodedArtist.h"

#include "tavik/engine/MMScriptTable.h"
#include "zibs/ColorMatcher.h"

#include <algorithm>
#include <new>

namespace tavik {

namespace {

zibs::ColorMatcher* gPaletteMatcher = nullptr;

// Source column or row of destination step i (16.16, truncated).
int32_t Sample(int32_t start, int32_t step, int32_t i) {
    // The sum is formed in 64 bits because step times i can pass the int32 range before the shift.
    // With start 0x8000 and step 0x18000, i = 2 gives 0x38000 >> 16 = 3.
    return static_cast<int32_t>((int64_t{start} + int64_t{step} * i) >> 16);
}

// Positions move in one direction along a row or column, so testing the first and last sample
// covers those between; min and max allow for negative steps. Width and height must be at least 1,
// or the last index would be -1.
bool SamplesInside(const MMPixelBlitRequest& request, const MMPixelMap& source) {
    const int32_t x0 = Sample(request.startX, request.stepX, 0);
    const int32_t x1 = Sample(request.startX, request.stepX, request.width - 1);
    const int32_t y0 = Sample(request.startY, request.stepY, 0);
    const int32_t y1 = Sample(request.startY, request.stepY, request.height - 1);
    return std::min(x0, x1) >= 0 && std::max(x0, x1) < source.width && std::min(y0, y1) >= 0 &&
           std::max(y0, y1) < source.height;
}

} // namespace

// Just the pointer is kept, so the matcher must outlive its use here; set null before destroying
// it.
void SetPaletteMatcher(zibs::ColorMatcher* matcher) { gPaletteMatcher = matcher; }

zibs::ColorMatcher* PaletteMatcher() { return gPaletteMatcher; }

std::unique_ptr<zibs::ColorMatcher> MakeArtistColorMatcher(const MMColorEntry* colors, bool encoded) {
    MMPalette256 palette{};
    for (int32_t i = 0; i < kColorTableEntries; ++i) {
        palette.fEntries[i] = MMRGB::MMRGBFromValues(colors[i].red, colors[i].green, colors[i].blue);
    }
    // An encoded target must not receive 1-3 as a match, because a later shaded copy would take
    // that pixel for an edge code instead of a colour.
    static const int16_t kCoverageCodes[] = {1, 2, 3, 256};
    return std::make_unique<zibs::ColorMatcher>(palette, int16_t{0}, encoded ? kCoverageCodes : nullptr);
}

void ShadeBlitRows(const MMPixelBlitRequest& request, const MMPixelMap& source, bool shadeCode,
                   const MMColorEntry shades[3], zibs::ColorMatcher* matcher) {
    // The plain copy uses neither shades nor matcher, so a null matcher is acceptable on this
    // path.
    if (!shadeCode) {
        BlitPixelRows(request, source, false);
        return;
    }
    // SamplesInside stands last because it relies on the positive width and height tested before
    // it.
    if (request.width <= 0 || request.height <= 0 || request.destination == nullptr || source.topRow == nullptr ||
        source.bytesPerPixel != 1 || matcher == nullptr || !SamplesInside(request, source)) {
        return;
    }
    uint8_t* row = request.destination;
    for (int32_t j = 0; j < request.height; ++j, row += request.destinationStride) {
        const uint8_t* sourceRow = source.PixelAddress(0, Sample(request.startY, request.stepY, j));
        for (int32_t i = 0; i < request.width; ++i) {
            const uint8_t s = sourceRow[Sample(request.startX, request.stepX, i)];
            uint8_t& d = row[i];
            if (s == 0) continue;
            // The colour map applies to ordinary colours alone; codes 0-3 are judged by their raw
            // value.
            if (s >= 4) {
                d = request.colorMap != nullptr ? request.colorMap[s] : s;
                continue;
            }
            // Codes 1-3 darken what is there: each channel times the shade.
            const uint32_t rgb = matcher->EntryColor(d);
            const MMColorEntry& m = shades[s - 1];
            // Shades are fractions of 256: a channel of 200 under shade 192 becomes 38400 >> 8 =
            // 150, and under shade 64 it becomes 50. The result cannot exceed the old channel, so
            // it fits a byte.
            const auto red = static_cast<uint8_t>((m.red * ((rgb >> 16) & 0xFF)) >> 8);
            const auto green = static_cast<uint8_t>((m.green * ((rgb >> 8) & 0xFF)) >> 8);
            const auto blue = static_cast<uint8_t>((m.blue * (rgb & 0xFF)) >> 8);
            const int16_t index = matcher->Match(red, green, blue);
            // A negative answer is no palette index, so the destination pixel keeps its colour.
            if (index >= 0) d = static_cast<uint8_t>(index);
        }
    }
}

// --- EncodedArtist ------------------------------------------------------------------------------------

EncodedArtist::EncodedArtist(SurfaceHolder surface, const MMShortBox& box, const MMColorEntry* colors)
    : MMArtist(std::move(surface), box, colors) {
    // The shades start zeroed, which would multiply any edge pixel down to black; the black tint
    // gives usable multipliers from the start.
    SetTint(0, 0, 0);
}

std::unique_ptr<EncodedArtist> EncodedArtist::Create(const MMShortBox& box, const MMColorEntry* colors,
                                                     bool bottomUp) {
    SurfaceHolder surface = CreateSurface(box, colors, bottomUp, 8);
    if (surface == nullptr) return nullptr;
    return std::unique_ptr<EncodedArtist>(new (std::nothrow) EncodedArtist(std::move(surface), box, colors));
}

void EncodedArtist::SetTint(uint8_t blue, uint8_t green, uint8_t red) {
    const uint8_t tint[3] = {blue, green, red};
    for (int32_t code = 1; code <= 3; ++code) {
        uint8_t channel[3];
        for (int32_t c = 0; c < 3; ++c) {
            // A quarter of the way from the tint to 256. For a tint channel of 128, a is 32 and
            // codes 1, 2 and 3 give 224, 192 and 160: the more the drawing covers, the nearer to
            // the tint. Even v + 3a stays within 255, so the cast loses nothing.
            const int32_t a = (256 - tint[c]) / 4;
            channel[c] = static_cast<uint8_t>(tint[c] + (4 - code) * a);
        }
        // Filled by position as blue, green, red, so this depends on the order in which
        // MMColorEntry declares its channels.
        fShades[code - 1] = MMColorEntry{channel[0], channel[1], channel[2], 0};
    }
}

bool PictureTint(int32_t pictureIndex, MMColorEntry& tint) {
    const MMScriptTable table(kTintTable, kTintTableRowBytes);
    const int32_t pairs = table.CountRows(0, 0, 0);
    bool found = false;
    // The two rows of a pair are looked up with the same i under tags 0 and 1. The loop runs to
    // the end without stopping at a match, which is how a later entry overrides an earlier one.
    for (int32_t i = 0; i < pairs; ++i) {
        const int32_t pictureRow = table.FindRow(0, 0, i, 0);
        if (pictureRow < 0 || table.LongAt(pictureRow, 2) != pictureIndex) continue;
        const int32_t tintRow = table.FindRow(0, 0, i, 1);
        if (tintRow < 0) continue; // a picture row without its tint row
        tint.red = static_cast<uint8_t>(table.ShortAt(tintRow, 2));
        tint.green = static_cast<uint8_t>(table.ShortAt(tintRow, 4));
        tint.blue = static_cast<uint8_t>(table.ShortAt(tintRow, 6));
        tint.unused = 0;
        found = true;
    }
    return found;
}

void EncodedArtist::SetTintForPicture(int32_t pictureIndex) {
    MMColorEntry tint{};
    // Without an entry, an artist reused for another picture keeps the tint of the earlier one.
    if (PictureTint(pictureIndex, tint)) SetTint(tint.blue, tint.green, tint.red);
}

void EncodedArtist::CopyShadeCoded(MMArtist& destination, MMShortPoint point, bool shadeCode,
                                   const uint8_t* colorMap) {
    if (destination.Depth() != 8) return; // codes need 8-bit pixels to shade
    const MMPixelMap& own = PixelMap();
    // The far edges are summed in 32 bits and clamped, so a map 1000 wide placed at x = 32000 ends
    // at 32767 instead of wrapping negative.
    const MMShortBox placed{point.x, point.y, ClampToShort(int32_t{point.x} + own.width),
                            ClampToShort(int32_t{point.y} + own.height)};
    const MMShortBox visible = Intersect(Intersect(placed, destination.ClipBox()), destination.Bounds());
    if (visible.IsEmpty()) return;
    std::unique_ptr<zibs::ColorMatcher> ownMatcher;
    zibs::ColorMatcher* matcher = PaletteMatcher();
    // Built just for a shaded copy without the application's matcher. It is made from the
    // destination's colours, since the results are written there, and ownMatcher keeps it alive
    // until the blit is done.
    if (shadeCode && matcher == nullptr) {
        ownMatcher = MakeArtistColorMatcher(destination.Colors(), false);
        matcher = ownMatcher.get();
    }
    const MMPixelMap target = destination.LockPixels();
    const MMPixelMap source = LockPixels();
    const MMShortPoint origin = destination.Origin();
    MMPixelBlitRequest request;
    request.width = static_cast<int16_t>(visible.Width());
    request.height = static_cast<int16_t>(visible.Height());
    // The visible box is in the destination's coordinates; adding the origin turns it into a
    // position in the pixel map.
    request.destination = target.PixelAddress(visible.left + origin.x, visible.top + origin.y);
    request.destinationStride = target.stride;
    // Skips source pixels cut off at the left: placed at x = -5 with the visible part starting at
    // 0, the copy begins at source column 5. The next line does the same for rows.
    request.startX = (int32_t{visible.left} - point.x) * kFixedOne;
    request.startY = (int32_t{visible.top} - point.y) * kFixedOne;
    request.colorMap = colorMap;
    ShadeBlitRows(request, source, shadeCode, fShades, matcher);
    UnlockPixels();
    destination.UnlockPixels();
}

// --- EncodedArtistAgent ---------------------------------------------------------------------------------

EncodedArtistAgent::~EncodedArtistAgent() = default;

EncodedArtist* EncodedArtistAgent::SetArtist(std::unique_ptr<EncodedArtist> artist) {
    // Taken before the move, because the pointer is empty afterwards and the base class does not
    // answer the derived type.
    EncodedArtist* held = artist.get();
    ArtistAgent::SetArtist(std::move(artist));
    return held;
}

EncodedArtist* EncodedArtistAgent::CreateFilled(MMShortPoint size, uint8_t color, const MMColorEntry* colors,
                                                bool bottomUp) {
    // A failed Create passes null on to SetArtist, so the artist held before is released in that
    // case too.
    EncodedArtist* artist = SetArtist(EncodedArtist::Create(MMShortBox{0, 0, size.x, size.y}, colors, bottomUp));
    if (artist != nullptr) artist->FillBox(MMShortBox{0, 0, size.x, size.y}, color);
    return artist;
}

EncodedArtist* EncodedArtistAgent::Artist() const { return dynamic_cast<EncodedArtist*>(ArtistAgent::Artist()); }

} // namespace tavik
