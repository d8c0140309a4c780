#pragma once
// The viewer file: a project carried to the e-mail viewer with everything
// the viewer needs to show and print its pages without the application's
// data files (clip art as path data, pictures of the calendars and photos,
// a title bitmap, a layout record with precomputed boxes).
//
//   offset  width  field
//   0       2      "II"
//   2       12     code 7, total length (the rest of the file), header
//                  length 52 + the layout record's size
//   14      32     "Viewer File Version 1.0", its zero, zeros after it
//   46      4      1
//   50      4      project kind
//   54      n      the layout record (edition Zibs: 1556 bytes, below)
//   54 + n         the project part (the project's viewer packet, code 2)
//                  then the clip-art part
//
// Edition Zibs' layout record (zero unless set; page i runs over the
// pages, at most 21; every box four int32 left, top, right, bottom):
//   0 int16 kind, 2 int16 page count, 4 int16 orientation, 8 int32 width
//   and 12 height of face 0, 16 int32 print mode, 20 the page boxes (outer
//   box of each page's layout record), 356 the centres (two int32: the
//   centre of the current page, in every used entry), 524 the clip-art
//   boxes (first overlay box of each page's layout record), 860 sixteen
//   bytes per page (int32 width and height, int16 rotation, int16 side,
//   int32 outer box left), 1196 the screen boxes (the design screen's
//   landscape page box for a page wider than high, else its portrait one),
//   1532 the page screen box (portrait for orientation 1, else landscape),
//   1548 int32 file position after the record, 1552 int32 file position of
//   the clip-art part.
//
// The project part (Project::WriteForViewer): int32 kind, int32 page count,
// int32 second-side flag, int16 face count, four int32 page box, int32
// units per inch, int32 orientation, the title bitmap (int32 2640, its
// 40-byte information header and two colours, 2640 bytes of 1-bit rows
// bottom row first), the pages' viewer packets (Pane::WriteForViewer), and
// the end marker in its body. The clip-art part: when the current page's
// frame record exists, int32 its first overlay leaf and a slot-4 clip art
// of that leaf in its viewer form.
//
// The record has 21 entries per page array, so a project of more pages
// is refused: nothing is written.
//
// The frame, the record buffer and the title bitmap are shared by both
// editions' writers; each edition fills its own record and project part.
//
// Threads: the stage thread, like the project. Drawing the title needs the
// Qt application (platform/Font.h).

#include "engine/MMColor.h"
#include "zibs/BasePacket.h"
#include "zibs/Geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zibs {

class Project;

inline constexpr char kViewerFileHeaderText[] = "Viewer File Version 1.0";
// The most pages the viewer's layout record holds.
inline constexpr int32_t kViewerMostPages = 21;
inline constexpr int32_t kZibsViewerRecordSize = 1556;

// Where both editions' layout records hold the same fields: kind, page
// count, orientation, face 0's width and height, print mode, then 21 page
// boxes, 21 centres and 21 clip-art boxes; their records differ from the
// per-page entries at kViewerRecordFormAt on.
enum ViewerRecordOffset : int32_t {
    kViewerKindAt = 0,
    kViewerPageCountAt = 2,
    kViewerOrientationAt = 4,
    kViewerFaceWidthAt = 8,
    kViewerFaceHeightAt = 12,
    kViewerPrintModeAt = 16,
    kViewerPageBoxesAt = 20,
    kViewerCentresAt = 356,
    kViewerClipArtBoxesAt = 524,
    kViewerRecordFormAt = 860,
};
inline constexpr int32_t kViewerBoxBytes = 16;
inline constexpr int32_t kViewerPointBytes = 8;

// The design screen's page boxes, which the viewer uses to place the pages.
struct ViewerScreenBoxes {
    Box portrait{0, 0, 0, 0};
    Box landscape{0, 0, 0, 0};
};

// A layout record being filled: bytes, zero until set, little-endian.
class ViewerLayoutRecord {
public:
    explicit ViewerLayoutRecord(int32_t size) : fBytes(static_cast<size_t>(size), 0) {}

    // Values written past the record's end are dropped.
    void PutShort(int32_t offset, int32_t value);
    void PutLong(int32_t offset, int32_t value);
    // Four int32: left, top, right, bottom.
    void PutBox(int32_t offset, const Box& box);

    int32_t Size() const { return static_cast<int32_t>(fBytes.size()); }
    const uint8_t* Bytes() const { return fBytes.data(); }

private:
    std::vector<uint8_t> fBytes;
};

// The file's frame: the mark, packet 7 with its header and the record.
class ViewerFileFrame {
public:
    // Writes "II", opens packet 7 and writes its text, 1 and the kind; the
    // record goes where the stream then stands.
    void Begin(UURandomAccessStream& stream, int32_t kind);
    // The record's file position (where Begin left the stream).
    int32_t RecordPosition() const { return fRecordPosition; }
    // Writes the record and ends the packet's header.
    void WriteRecord(const ViewerLayoutRecord& record);
    // Writes the record again over the first one and returns to where the
    // stream stood.
    void RewriteRecord(const ViewerLayoutRecord& record);
    // Fills in the packet's lengths; true when the stream is good.
    bool End();

private:
    UURandomAccessStream* fStream = nullptr;
    PacketWriter fPacket;
    int32_t fRecordPosition = -1;
};

// The title bitmap's size: 366 x 55 pixels of one bit, 48-byte rows.
inline constexpr int32_t kViewerTitleWidth = 366;
inline constexpr int32_t kViewerTitleHeight = 55;
inline constexpr int32_t kViewerTitleRowBytes = 48;
inline constexpr int32_t kViewerTitleBitsSize = kViewerTitleRowBytes * kViewerTitleHeight;

// The title's rows, top row first, one byte per pixel: 1 where the text
// is drawn (face, 45 pixels high, at the top left), else 0.
std::vector<uint8_t> DrawViewerTitle(const std::string& text, const char* face);
// Writes int32 2640, the information header, the two colours (background,
// text) and the bits of DrawViewerTitle. Returns the stream's state.
bool WriteViewerTitle(UURandomAccessStream& stream, const std::string& text, const char* face,
                      const MMRGB& background, const MMRGB& textColour);

// The project part's fields before its pages, alike in both editions:
// int32 kind, int32 page count, int32 second-side flag, int16 face count,
// four int32 page box, int32 units per inch, int32 orientation, then the
// title (WriteViewerTitle) in the edition's face and colours.
struct ViewerProjectHead {
    int32_t kind = 0;
    int32_t pageCount = 0;
    int32_t secondSide = 0;
    int16_t faceCount = 0;
    Box pageBox{0, 0, 0, 0};
    int32_t unitsPerInch = 0;
    int32_t orientation = 0;
};
struct ViewerTitleStyle {
    const char* face;
    MMRGB background;
    MMRGB text;
};
bool WriteViewerProjectHead(UURandomAccessStream& stream, const ViewerProjectHead& head, const std::string& title,
                            const ViewerTitleStyle& style);

// Edition Zibs' description of a project kind for the title: a script
// text, "Description" for a kind without one; at most 31 characters.
std::string ViewerKindDescription(int32_t kind);

// Writes the whole viewer file of the project into the stream at its
// start. False, writing nothing, for a project of more than 21 pages;
// otherwise whether the stream is still good.
bool WriteViewerFile(Project& project, UURandomAccessStream& stream, const ViewerScreenBoxes& screen);

} // namespace zibs
