/*
 * Keeps one artist, or a view into one, for as long as the agent lives or until it is replaced.
 * The two owning agents hold their artist in a unique_ptr and hand out a raw pointer that goes
 * stale at the next Release, Create or SetArtist. The bitmap agent stores just a pointer and a
 * pixel description, so the artist must outlive any use of that description.
 */
#include "tavik/engine/MMArtistAgent.h"

namespace tavik {

// --- ArtistAgent -------------------------------------------------------------------------

ArtistAgent::~ArtistAgent() { ArtistAgent::Release(); }

MMArtist* ArtistAgent::Create(const MMShortBox& box, const MMColorEntry* colors, bool bottomUp) {
    // The argument is evaluated first, so the new artist exists before SetArtist deletes the old
    // one.
    return SetArtist(MMArtist::Create(box, colors, bottomUp));
}

MMArtist* ArtistAgent::SetArtist(std::unique_ptr<MMArtist> artist) {
    Release();
    fArtist = std::move(artist);
    return fArtist.get();
}

void ArtistAgent::Release() { fArtist.reset(); }

// --- Artist24Agent -----------------------------------------------------------------------

Artist24Agent::~Artist24Agent() { Artist24Agent::Release(); }

MM24BitArtist* Artist24Agent::Create(const MMShortBox& box, const MMColorEntry* colors, bool withCompanion,
                                     bool companionBottomUp) {
    Release();
    fArtist = MM24BitArtist::Create(box, colors, withCompanion, companionBottomUp);
    return fArtist.get();
}

void Artist24Agent::Release() { fArtist.reset(); }

// --- BitmapAgent -------------------------------------------------------------------------

BitmapAgent::~BitmapAgent() { BitmapAgent::Release(); }

MMPixelMap BitmapAgent::FromArtist(MMArtist& artist) {
    fArtist = &artist;
    fBitmap = artist.PixelMap();
    return fBitmap;
}

MMPixelMap BitmapAgent::FromArtistBox(MMArtist& artist, const MMShortBox& box) {
    const MMShortBox part = Intersect(box, artist.Bounds());
    if (part.IsEmpty()) {
        Release();
        fBitmap = MMPixelMap{};
        return fBitmap;
    }
    const MMPixelMap& pixels = artist.PixelMap();
    const MMShortPoint origin = artist.Origin();
    fArtist = &artist;
    fBitmap = pixels;
    fBitmap.width = static_cast<int16_t>(part.Width());
    fBitmap.height = static_cast<int16_t>(part.Height());
    // Adding the origin turns artist coordinates into pixel positions: with origin -100, a part
    // starting at 120 begins in column 20.
    fBitmap.topRow = pixels.PixelAddress(part.left + origin.x, part.top + origin.y);
    return fBitmap;
}

void BitmapAgent::Release() {
    fArtist = nullptr;
    fBitmap.topRow = nullptr;
}

} // namespace tavik
