#pragma once
// The viewer's 256 colours and its colour matcher. The colours are the
// colour table of the viewer's palette bitmap, a 1 x 1 pixel 8-bit picture
// compiled into the program (its 40-byte information header, 256 entries of
// blue, green, red, 0, and its one row), which the build makes from
// ViewerPalette.txt. Entries the viewer relies on: 0 white, 6 teal (0, 128,
// 128), 10 black, 11 near white (250, 250, 250); 1-9 and 246-255 are kept for
// the window system and never answered by the matcher.
//
// Threads: the viewer's one thread (the table is made once, on first use).

#include "tavik/engine/MMColorTable.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace zibs {
class ColorMatcher;
}

namespace viewer {

inline constexpr uint8_t kViewerWhite = 0;
inline constexpr uint8_t kViewerTeal = 6;
inline constexpr uint8_t kViewerBlack = 10;
inline constexpr uint8_t kViewerPageBackground = 11;

// The palette bitmap's bytes.
inline constexpr size_t kViewerPaletteBitmapBytes = 40 + 4 * tavik::kColorTableEntries + 4;
extern const uint8_t kViewerPaletteBitmap[kViewerPaletteBitmapBytes];

// Reads the 256 colours of a palette bitmap: a 40-byte information header of
// an 8-bit picture of at least one pixel whose colour table (256 entries, or
// 0 meaning 256) follows it within size. False, colours untouched, for
// anything else.
bool ReadPaletteBitmap(const uint8_t* bytes, size_t size, tavik::MMColorEntry* colors);

// 256 entries of blue, green, red and 0: the palette bitmap's colours, read
// on first use.
const tavik::MMColorEntry* ViewerColorTable();

// The matcher over a colour table, skipping no index, excluding 1-9 and
// 246-255, with entry 11's colour answering 11.
std::unique_ptr<zibs::ColorMatcher> MakeViewerColorMatcher(const tavik::MMColorEntry* colors);
// The viewer's one matcher, over the colour table (its answers are kept
// while the table stays the same).
zibs::ColorMatcher& ViewerColorMatcher(const tavik::MMColorEntry* colors);

} // namespace viewer
