#pragma once
// Row-encoded 8-bit pictures: every row compressed on its own with a
// byte-oriented run-length code, a table of row offsets in front, so that
// any row decodes without the others.
//
// Block (little-endian):
//   0  int16  width in pixels
//   2  int16  height in rows
//   4  int16  flags: bit 0 row offsets are 32-bit (else 16-bit);
//             bit 1 index 0 is transparent
//   6  int16  0
//   8  height x 4 (or x 2)  offset of each row's code from the block start
//   then the rows' code bytes
// Row code, read until the row's width is covered:
//   c = 0-127    the next byte repeated c + 1 times
//   c = 128-254  the next c - 126 bytes as they stand
//   c = 255      the next byte fills the rest of the row
// The encoder writes 32-bit offsets, runs for every stretch of index 0 and
// for more than 10 equal pixels, literals for the rest, and never 255.
//
// Bounds: a block comes from a file. IsValidRunLengthPicture checks the
// header, every row offset and every row's code against the block's length
// (a row whose code runs past the block or covers more pixels than the
// width is refused); the decoders and the blit assume a block that passed
// it, as the picture collections check each block once when they load it.
//
// Threads: the application's one thread (the blits share the scaling state
// of MMPixelSpans.h). Ownership: the caller's blocks; MMEncodedPicture
// borrows its block.

#include "tavik/engine/MMPicture.h"
#include "tavik/engine/MMPixelSpans.h"

#include <cstddef>
#include <cstdint>

namespace tavik {

inline constexpr int16_t kRunLengthLongOffsets = 0x1;
inline constexpr int16_t kRunLengthTransparent = 0x2;
inline constexpr int32_t kRunLengthHeaderBytes = 8;

// Encodes the 8-bit pixel map into output (null: only measures) and answers
// the block's length; 0 when it would not fit in capacity bytes, or when the
// capacity is below 8 + 6 x height.
size_t EncodeRunLengthPicture(const MMPixelMap& pixels, bool transparent, uint8_t* output, size_t capacity);

// True when the block of `length` bytes is a whole, well-formed picture.
bool IsValidRunLengthPicture(const uint8_t* block, size_t length);

// Width and height from the header.
int16_t RunLengthWidth(const uint8_t* block);
int16_t RunLengthHeight(const uint8_t* block);
// The code of a row (0 .. height - 1).
const uint8_t* RunLengthRowCode(const uint8_t* block, int32_t row);

// The colour index at (x, row).
uint8_t RunLengthRowPixel(const uint8_t* block, int32_t x, int32_t row);

// Writes the pixels of columns first to last (inclusive) of a row to
// destination[0], [1], ...; runs of index 0 (and a 255 fill of 0) are not
// written, literal bytes are, zeros included.
void RunLengthRowCopy(const uint8_t* rowCode, int32_t first, int32_t last, uint8_t* destination);
// The same pixels written leftward, column first at destinationEnd[-1].
void RunLengthRowCopyMirrored(const uint8_t* rowCode, int32_t first, int32_t last, uint8_t* destinationEnd);

// Draws the block as the request describes: mirrored, scaled, mapped, with
// index 0 left out where the block's flags and the paths say so. A request
// whose source columns or rows fall outside the picture draws nothing.
void BlitRunLengthPicture(const MMPixelBlitRequest& request, const uint8_t* block);

// A row-encoded block as a picture for artists.
class MMEncodedPicture final : public MMPicture {
public:
    // The block must have passed IsValidRunLengthPicture.
    explicit MMEncodedPicture(const uint8_t* block) : fBlock(block) {}
    bool Size(int16_t& width, int16_t& height) const override;
    bool IsOpaque() const override;
    void Blit(const MMPixelBlitRequest& request) const override;

private:
    const uint8_t* fBlock;
};

} // namespace tavik
