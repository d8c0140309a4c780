#pragma once
// The two pictures that photos, texts, calendars and calendar headings
// carry in their viewer-file packets, so that the viewer can show and print
// them without the edition's engines. Edition Tavik's assets write their own
// 8-bit bitmap files inside the same record (WriteViewerPictureRecord).
//
// In the packet's header, at the stream position where the writer stands:
//   record   four int32: the position of picture 1 (right after the
//            record), the position of picture 2, the byte size of picture
//            1's file, 0. It is written first with 0 as picture 2's
//            position and again, in place, once that is known.
//   picture 1  the asset as the design screen shows it: a bitmap file
//            (14-byte file header "BM", file size, two zero words, pixel
//            offset 1078; 40-byte info header: width, height, 1 plane, the
//            bits per pixel, the rest 0; 1024 bytes of colour table: the
//            application palette as blue, green, red, 0), rows from the top
//            row down although the height is positive
//   picture 2  the asset at print quality on white: the same headers with
//            32 bits per pixel, rows from the bottom row up
// Rows are padded to whole 32-bit words. A picture that cannot be made is
// written as a file of no rows (width and height 0, file size 1078).
//
// Threads: the stage thread. Ownership: the surfaces made here live for one
// writing; the design screen's page view is borrowed.

#include "engine/MMBitmap.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <functional>

class MMSurface;
class UURandomAccessStream;

namespace zibs {

class ArtistAgent;
class Pane;

// Bytes of a viewer picture's file before its rows.
inline constexpr int32_t kViewerPictureHeadersSize = 14 + 40 + 1024;
// Bytes of the record before picture 1.
inline constexpr int32_t kViewerPictureRecordSize = 16;

// The record around the two pictures that the writers write in turn (each
// answers its file's byte size). Returns the stream's state.
bool WriteViewerPictureRecord(UURandomAccessStream& stream, const std::function<int32_t()>& writeFirst,
                              const std::function<int32_t()>& writeSecond);

// The record, picture 1 from shown (8, 24 or 32 bits, rows top down) and
// picture 2 from printed (32 bits, rows bottom up); null or unusable
// bitmaps are written without rows. Returns the stream's state.
bool WriteViewerPictures(UURandomAccessStream& stream, const MMBitmap* shown, const MMBitmap* printed);

// An asset's box (page units; its centre and size) converted to the
// resolution (dots per inch) and moved to the origin, by the project of the
// asset's page (thousandths of an inch when it has none).
Box ViewerPrintBox(const Pane* pane, const Box& box, int32_t resolution);

// Picture 2 drawn: a 32-bit surface of the box at the resolution, held by
// the agent, filled white, with topRule a black line 4 pixels wide along its
// top edge, then draw; false (and no pixels) when no surface can be made.
bool DrawViewerPrintPicture(ArtistAgent& agent, const Pane* pane, const Box& box, int32_t resolution, bool topRule,
                            const std::function<void(MMSurface&)>& draw, MMBitmap& pixels);

// How an asset's two pictures are drawn afresh: picture 1 into an 8-bit
// surface over the application palette, filled white, as large as the
// design screen's visual of shownSlot (no rows while the design screen
// shows no page or that visual has no picture), picture 2 into a 32-bit
// surface of the asset's box at resolution, filled white; with topRule a
// black line 4 pixels wide runs along picture 2's top edge before the asset
// is drawn.
struct ViewerPictureDrawing {
    int32_t shownSlot = -1;
    int32_t resolution = 150;
    bool topRule = false;
    std::function<void(MMSurface&)> drawShown;
    std::function<void(MMSurface&)> drawPrinted;
};

// Draws both pictures as the drawing says and writes them
// (WriteViewerPictures).
bool WriteDrawnViewerPictures(UURandomAccessStream& stream, const Pane* pane, const Box& box,
                              const ViewerPictureDrawing& drawing);

} // namespace zibs
