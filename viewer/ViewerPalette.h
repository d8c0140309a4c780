#pragma once
// The viewer's 256 colours and its colour matcher. Entries the viewer relies
// on: 0 white, 6 teal (0, 128, 128), 10 black, 11 near white (250, 250,
// 250); 1-9 and 246-255 are kept for the window system and never answered
// by the matcher.
//
// Threads: the viewer's one thread (the table is made once, on first use).

#include "tavik/engine/MMColorTable.h"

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

// 256 entries of blue, green, red and 0.
const tavik::MMColorEntry* ViewerColorTable();

// The matcher over a colour table, skipping no index, excluding 1-9 and
// 246-255, with entry 11's colour answering 11.
std::unique_ptr<zibs::ColorMatcher> MakeViewerColorMatcher(const tavik::MMColorEntry* colors);
// The viewer's one matcher, over the colour table (its answers are kept
// while the table stays the same).
zibs::ColorMatcher& ViewerColorMatcher(const tavik::MMColorEntry* colors);

} // namespace viewer
