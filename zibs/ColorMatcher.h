#pragma once
// Turning full colour into indices of a 256-colour palette.
//
// ColorMatcher answers the palette index nearest to a colour. It caches one
// answer per cell of a 16 x 16 x 16 grid over the RGB cube (the high four
// bits of red, green and blue); a cell's answer is the entry nearest to the
// cell's centre colour (16 c + 7 on each axis), found by searching shells of
// cells outwards from it, each cell listing the entries whose colours fall
// in it. Among entries at equal distance the first met stays. An index can
// be skipped (never answered) and a list of indices excluded.
//
// ErrorDiffusionDitherer turns rows of 24-bit pixels (blue, green, red) into
// palette indices with Floyd-Steinberg error diffusion (7/16 to the next
// pixel, 3/16, 5/16 and 1/16 to the row below), matching each pixel with a
// ColorMatcher; errors are kept in signed 8-bit slots. Two stop indices drop
// the positive (negative) errors of pixels matched to them, so that a
// reserved colour does not spread into its neighbours.
//
// DrawOvalMask paints the part of a box outside its inscribed ellipse.
//
// Threads: a matcher answers on one thread at a time (Match fills its
// cache); a ditherer belongs to one drawing.

#include "engine/MMColor.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <memory>

class MMDrawingSurface;

namespace zibs {

class ColorMatcher {
public:
    static constexpr int32_t kCells = 4096;
    // An exclusion list ends with a value of 256 or more; at most this many
    // values are read, so a list without its end cannot run away.
    static constexpr int32_t kMaxListLength = 1024;

    // skippedIndex: -1 (or 256 and above) for none. exclusionList may be null.
    ColorMatcher(const MMPalette256& palette, int16_t skippedIndex, const int16_t* exclusionList);

    // Takes the palette; keeps every cached answer when IsSamePalette.
    void SetPalette(const MMPalette256& palette, int16_t skippedIndex, const int16_t* exclusionList);
    // True when SetPalette with these arguments would change no answer.
    bool IsSamePalette(const MMPalette256& palette, int16_t skippedIndex, const int16_t* exclusionList) const;
    // The index for the colour; -1 when no index is eligible.
    int16_t Match(uint8_t red, uint8_t green, uint8_t blue);
    // Makes the cell of entry index's colour answer index (even an index
    // the matcher never answers by itself).
    void ForceEntry(int32_t index);
    // Entry index's colour as 0x00RRGGBB; 0 outside 0..255.
    uint32_t EntryColor(int32_t index) const;
    // Forgets every cached answer.
    void ClearAnswers();

    // Match for a colour whose cell is known, answering the index with its
    // entry's colour packed as red | green << 8 | blue << 16 | index << 24;
    // false when no index is eligible. The ditherer's step: one lookup.
    bool MatchCell(int32_t cell, uint32_t& packed) {
        const int16_t answer = fCellAnswers[cell];
        if (static_cast<uint16_t>(answer) < 256) {
            packed = fCellWords[cell];
            return true;
        }
        SearchCell(cell);
        packed = fCellWords[cell];
        return fCellAnswers[cell] >= 0;
    }

    const MMPalette256& Palette() const { return fPalette; }
    static int32_t CellOf(uint8_t red, uint8_t green, uint8_t blue) {
        return (red >> 4) * 256 + (green >> 4) * 16 + (blue >> 4);
    }

private:
    void Build(const MMPalette256& palette, int16_t skippedIndex, const int16_t* exclusionList);
    void SearchCell(int32_t cell);
    void ScanCell(int32_t r, int32_t g, int32_t b);
    bool IsEligible(int32_t index) const;
    // Makes the cell answer index (-1: none), with its packed word.
    void SetAnswer(int32_t cell, int16_t index);

    MMPalette256 fPalette{};
    int16_t fSkippedIndex = -1;
    int16_t fCellAnswers[kCells];
    // Each answered cell's index and entry colour as MatchCell gives them;
    // meaningful only where fCellAnswers holds an index.
    uint32_t fCellWords[kCells] = {};
    int16_t fCellLists[kCells];
    int16_t fNextInCell[256];
    int16_t fExcluded[256];
    int32_t fBestDistance = 0;
    int16_t fBestIndex = -1;
    int16_t fCenterRed = 0;
    int16_t fCenterGreen = 0;
    int16_t fCenterBlue = 0;
};

class ErrorDiffusionDitherer {
public:
    // width: the longest row; matcher is not owned. Without a matcher or a
    // positive width the ditherer does nothing.
    ErrorDiffusionDitherer(int16_t width, ColorMatcher* matcher, int16_t positiveStop, int16_t negativeStop);
    ~ErrorDiffusionDitherer() = default;
    ErrorDiffusionDitherer(const ErrorDiffusionDitherer&) = delete;
    ErrorDiffusionDitherer& operator=(const ErrorDiffusionDitherer&) = delete;

    // Every error slot 0; once before a picture's first row.
    void ClearErrors();
    // n pixels of 3 bytes (blue, green, red) into n indices; rows top to
    // bottom. Nothing for n not in 1..width or a null row.
    void DitherRowBGR(const uint8_t* source, uint8_t* destination, int32_t n);

private:
    // Slot x (-1 .. width) of channel c's row (0 red, 1 green, 2 blue).
    int8_t& Slot(int32_t channel, int32_t x);

    int16_t fWidth;
    ColorMatcher* fMatcher;
    int32_t fErrorBufferSize;
    std::unique_ptr<int8_t[]> fErrors;
    int16_t fPositiveStop;
    int16_t fNegativeStop;
};

// Paints the box of the target outside the ellipse inscribed in it with
// entry 10 of the target's palette and leaves the inside as entry 0 leaves
// it: on an 8-bit target the outside takes index 10; on a 32-bit or 24-bit
// target each pixel is blended by the entry's transparency byte (255 clear).
// The box is clipped to the target.
void DrawOvalMask(MMDrawingSurface& target, const Box& box);

} // namespace zibs
