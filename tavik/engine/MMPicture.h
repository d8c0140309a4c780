#pragma once
// What an artist needs of a first-generation picture: its size, whether it
// covers every pixel of its box, and a blit that writes the pixels an
// MMPixelBlitRequest asks for. The picture decides transparency itself. The
// picture collections' handles implement it; MMRawPicture here draws 8-bit
// rows held in memory, MMEncodedPicture (MMRunLengthPicture.h) a row-encoded
// block.
//
// Threads: the application's one thread. Ownership: an MMRawPicture borrows
// its pixels; they must outlive it.

#include "tavik/engine/MMPixelSpans.h"

#include <cstdint>

namespace tavik {

class MMPicture {
public:
    virtual ~MMPicture() = default;
    // The width and height in pixels; false, with 0 x 0, when the picture is
    // not there.
    virtual bool Size(int16_t& width, int16_t& height) const = 0;
    // True when the picture writes every pixel of its box (index 0 included).
    virtual bool IsOpaque() const = 0;
    // Writes the pixels the request describes. Requests stay within the
    // picture's size; one that does not draws nothing.
    virtual void Blit(const MMPixelBlitRequest& request) const = 0;
};

// Raw 8-bit rows: blitted through BlitPixelRows, index 0 left out unless
// the picture is opaque.
class MMRawPicture final : public MMPicture {
public:
    MMRawPicture(const MMPixelMap& pixels, bool opaque) : fPixels(pixels), fOpaque(opaque) {}
    bool Size(int16_t& width, int16_t& height) const override;
    bool IsOpaque() const override { return fOpaque; }
    void Blit(const MMPixelBlitRequest& request) const override;

private:
    MMPixelMap fPixels;
    bool fOpaque;
};

} // namespace tavik
