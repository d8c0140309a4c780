#pragma once
// Scope-bound owners of drawing resources: an agent owns exactly one
// resource and gives it back when it is released or goes out of scope.
// Release leaves the agent empty and reusable; releasing an empty agent does
// nothing; every kind's destructor releases.
//   ArtistAgent    an 8-bit artist (owned; derived agents hold their own
//                  artist kinds through it, such as the encoded artist)
//   Artist24Agent  a 24-bit artist (owned)
//   BitmapAgent    the pixel description of an artist or of a box of one
//                  (the artist is borrowed)
// Agents are not copied.
//
// Threads: the application's one thread.

#include "tavik/engine/MMArtist.h"

#include <memory>

namespace tavik {

class Agent {
public:
    Agent() = default;
    virtual ~Agent() = default;
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    // Gives back the held resource and leaves the agent empty.
    virtual void Release() = 0;
};

class ArtistAgent : public Agent {
public:
    ArtistAgent() = default;
    ~ArtistAgent() override;

    // Makes an 8-bit artist for the box (MMArtist::Create) and holds it; the
    // artist or null (the agent then holds nothing). A held artist is
    // released first.
    MMArtist* Create(const MMShortBox& box, const MMColorEntry* colors, bool bottomUp);
    // Releases the held artist, then holds the given one; answers it.
    MMArtist* SetArtist(std::unique_ptr<MMArtist> artist);
    MMArtist* Artist() const { return fArtist.get(); }

    // Deletes the held artist.
    void Release() override;

private:
    std::unique_ptr<MMArtist> fArtist;
};

class Artist24Agent : public Agent {
public:
    Artist24Agent() = default;
    ~Artist24Agent() override;

    // Makes a 24-bit artist (MM24BitArtist::Create) and holds it; the artist
    // or null. A held artist is released first.
    MM24BitArtist* Create(const MMShortBox& box, const MMColorEntry* colors, bool withCompanion,
                          bool companionBottomUp);
    MM24BitArtist* Artist() const { return fArtist.get(); }

    void Release() override;

private:
    std::unique_ptr<MM24BitArtist> fArtist;
};

class BitmapAgent : public Agent {
public:
    BitmapAgent() = default;
    ~BitmapAgent() override;

    // Remembers the artist and answers a copy of its whole pixel map.
    MMPixelMap FromArtist(MMArtist& artist);
    // The box (artist coordinates) intersected with the artist's bounds; when
    // that is not empty, remembers the artist and answers the description of
    // that part of its pixels (the artist's stride, the base at the part's
    // top-left); else holds nothing and answers an empty description.
    MMPixelMap FromArtistBox(MMArtist& artist, const MMShortBox& box);
    const MMPixelMap& Bitmap() const { return fBitmap; }
    MMArtist* Artist() const { return fArtist; }

    // Forgets the artist; the description's pixel pointer becomes null.
    void Release() override;

private:
    MMArtist* fArtist = nullptr; // borrowed
    MMPixelMap fBitmap;
};

} // namespace tavik
