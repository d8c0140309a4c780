#pragma once
// The preview's arithmetic that does not depend on an engine, shared by the
// preview scenes of both editions (zibs/preview/PreviewScene.h and edition
// Tavik's twin on its own engine): the magnified view's scrolling range,
// the scroll strips, the page markers and hot areas, and the magnified
// surface of a single sheet fitted to its box, and the tags of its tables.
//
// Threads: plain values and functions; no shared state.

#include "zibs/Geometry.h"

#include <array>
#include <cstdint>

namespace zibs {

// The preview's tables: rows of the preview table, of a kind's geometry
// table and of its picture table, and the cursors of the scroll strips.
namespace previewtable {
constexpr int16_t kStripThicknessTag = 0;
constexpr int16_t kBackOverviewTag = 3;
constexpr int16_t kBackMagnifiedTag = 5;
constexpr int16_t kKindTag = 7;
constexpr int16_t kPictureTableTag = 8;
constexpr int16_t kGeometryTableTag = 9;
constexpr int16_t kBackgroundTableTag = 10;

constexpr int16_t kOverviewBoxTag = 0;
constexpr int16_t kOverviewSizeTag = 1;
constexpr int16_t kMagnifiedBoxTag = 2;
constexpr int16_t kMagnifiedSizeTag = 3;

constexpr int16_t kOverviewFrameTag = 0;
constexpr int16_t kMagnifiedFrameTag = 1;
constexpr int16_t kOverviewBackgroundTag = 2;
constexpr int16_t kMagnifiedBackgroundTag = 3;
constexpr int16_t kOverviewMarkerTag = 4;
constexpr int16_t kMagnifiedMarkerTag = 5;

// Cursors of the strips: up, down, left, right.
constexpr int32_t kStripCursors[4] = {129, 130, 134, 133};

} // namespace previewtable

// One axis of the magnified view: the position of the surface's top-left
// corner relative to the box's, from the minimum (box size - surface size,
// never above 0) up to 0.
class PreviewScrollAxis {
public:
    PreviewScrollAxis() = default;
    // A surface smaller than the box does not scroll at all.
    PreviewScrollAxis(int32_t boxLength, int32_t surfaceLength);

    // Moves toward 0 (up, left) by at most n, never past 0; the distance
    // really moved (0 when n <= 0 or already there).
    int16_t TowardStart(int16_t n);
    // Moves toward the minimum (down, right) likewise.
    int16_t TowardEnd(int16_t n);

    int32_t Position() const { return fPosition; }
    int32_t Minimum() const { return fMinimum; }

private:
    int32_t fMinimum = 0;
    int32_t fPosition = 0;
};

// Hovering scrolls 0.2 pixel per millisecond since the strip's previous
// event, truncated, cut to the 16-bit range.
int16_t PreviewScrollStep(uint32_t elapsedMs);

// The scroll strips along the magnified box: top, bottom, left, right.
enum PreviewStrip : int32_t { kStripUp = 0, kStripDown = 1, kStripLeft = 2, kStripRight = 3 };
std::array<Box, 4> PreviewStripBoxes(const Box& view, int32_t thickness);
// Whether a strip is made: up and down unless the kind scrolls only
// sideways; left and right only in layout mode 2.
bool PreviewStripShown(int32_t strip, bool sidewaysOnly, int32_t layoutMode);

// Where a marker picture sits in a page: ((page - marker) / 2) each way.
Pair PreviewMarkerOffset(const Size& page, const Size& marker);
// The top-left corner of a page's marker for the page's centre point.
Pair PreviewMarkerAt(const Pair& centre, const Size& page, const Pair& offset);
// The page's box around its centre point (its hot area).
Box PreviewPageArea(const Pair& centre, const Size& page);

// trunc(length x (numerator / denominator)) in double precision, cut to
// the 32-bit range; fallback when the denominator is 0.
int32_t PreviewScaledLength(int32_t length, int32_t numerator, int32_t denominator, int32_t fallback);

} // namespace zibs
