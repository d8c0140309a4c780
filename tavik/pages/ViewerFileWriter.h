#pragma once
// Edition Tavik's viewer file: the project carried to the e-mail viewer with
// everything the viewer needs to show and print its pages. The frame is the
// one edition Zibs writes (zibs/pages/ViewerFile.h: "II", packet 7 with the
// header text, 1 and the kind, then the layout record); the record and the
// packets are edition Tavik's own. Header length 52 + 1380 = 1432, by which
// the viewer tells this form from edition Zibs'.
//
// The layout record (1380 bytes, zero unless set; page i runs over the
// pages, at most 21; a box is four int32 left, top, right, bottom unless
// said otherwise):
//   0 int16 kind, 2 int16 page count, 4 int16 orientation (kind table: 1
//   portrait, otherwise landscape), 8 int32 pane width and 12 int32 pane
//   height (kind table), 16 int32 print mode (the kind's value2),
//   20 page box i: box D of page i's layout (below),
//   356 centre i: two int32, the kind table's centre of pane i, unscaled,
//   524 clip-art box i: box B of page i's layout,
//   860 screen source box i: box E of page i's layout,
//   1196 screen box i: four int16, the design screen's landscape page box
//   for a page wider than high, else its portrait one,
//   1364 page screen box: four int16, portrait for orientation 1, else
//   landscape,
//   1372 int32 file position after the record, 1376 int32 file position of
//   the clip-art part.
// Page i's layout is the layout table's layout of the page's layout id
// (for a linked page, that of the page its links lead to) mapped onto the
// page's own page box.
//
// The project part (Project::WriteForViewer, packet 2): int32 kind, int32
// page count, int32 second-side flag, int16 face count, four int32 page box,
// int32 units per inch, int32 orientation (the last three from the kind
// table), the title bitmap (366 x 55, one bit; face "Zaffo", colours
// (0x63, 0x00, 0x29) and (0xFF, 0xAA, 0x00); the kind's description), the
// pages' viewer packets (Pane.h) and the end marker in its body.
//
// The clip-art part: int32 the overlay picture (value7) of page 0's layout,
// -1 for none, then the viewer packet of a clip art of slot 3 with that
// picture on page 0. It is always written.
//
// The record has 21 entries per page array, so a project of more pages is
// refused and nothing is written.
//
// Threads: the stage thread, like the project. Drawing the title needs the
// Qt application (platform/Font.h). The kind and layout tables must be
// loaded (KindTable.h).

#include "engine/UUChunkStream.h"
#include "zibs/Geometry.h"
#include "zibs/pages/ViewerFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tavik {

class Project;
struct Layout;

inline constexpr int32_t kTavikViewerRecordSize = 1380;

// The kind's description for the title: a string resource for the kinds
// that have one (its own text when the program has no such resource),
// else the kind table's name for the kind; at most 31 characters.
std::string ViewerKindDescription(int32_t kind);

// Page i's layout: the layout of its layout id, or for a linked page that
// of the page its links end at (at most page-count steps), mapped onto page
// i's page box. A layout of kind -1 without boxes when there is none.
std::unique_ptr<Layout> ViewerPageLayout(const Project& project, int32_t i);

// Writes the whole viewer file of the project at the stream's position.
// False, writing nothing, for a project of more than 21 pages; otherwise
// whether the stream is still good.
bool WriteViewerFile(Project& project, UURandomAccessStream& stream, const zibs::ViewerScreenBoxes& screen);

} // namespace tavik
