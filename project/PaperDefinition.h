#pragma once
// Paper and face definitions: a paper definition (catalog record kind 3)
// describes a sheet the user prints on: the size of one sheet cell in paper
// units and their dots per inch, the cells across and down the printer sheet
// and the gaps between them, the printer paper and orientation, the region
// it is sold in, the project types it serves and under which names, a prompt
// per sheet cell, and one face layout per item: the placements
// (PanePlacement) that put each pane of the item onto the paper.
//
// Paper record tags (value of the first row; rows of 3, 4, 13, 14, 15):
//    0 int32 name text          1 int32 paper id         2 int32 region (0, 1; 2 both)
//    3 int32 rows type names    4 int32 rows project ids 5 int16 face dots per inch
//    6 point cell size          7 int32 printer paper    8 int32 orientation (2 landscape)
//    9 point cells across/down, default (1, 1)            10 point cell gaps, default (0, 0)
//   11 resource id pane button table, default -1          12 int32 print fit mode
//   13 resource id rows face layout tables                14 int32 rows item pictures
//   15 int32 rows prompt text numbers, one per sheet cell
// A record without its paper id (tag 1) is refused; the other mandatory
// tags read 0 when absent. Cells across and down below 1 count as 1, and
// their product is capped (kMaxCells), so data never sizes a huge array.
//
// Edition Korvad's form (CatalogRecordForm::kKorvad, project/PaperFit.h)
// has no region (tag 2 is not read), entries of a name (tag 3), a key (tag
// 4) and a value (tag 5) in place of the project codes, and every tag from
// face dots per inch on one higher (6 to 16).
//
// Face layout table: one row of at least 40 bytes per placement (columns in
// PaperDefinition.cpp); a table that does not load or has narrower rows
// cannot be built, and then the paper is refused. Rows of tag 13 that name
// one table share its placements, which are read once: a record of n rows
// naming one table of n rows holds n rows, not n times n.
//
// Threads: the stage thread. Ownership: the catalog owns the definitions; a
// definition keeps a plain pointer to its pack, which the catalog owns too.

#include "engine/UUBox.h"
#include "foundation/UUGrowableArray.h"
#include "project/PaperFit.h"

#include <cstdint>
#include <memory>

class ContentPack;
class UUReader;
class UUWriter;

// Zoom levels of a pane on screen.
enum PaneZoomLevel : int32_t {
    eFitToWindow = 0,
    eFitWidthToWindow = 1,
    eFitHeightToWindow = 2,
    eFitToWindowX2 = 3,
};

// The box centred in box with the proportions of size (width, height): the
// side too long for the proportions is shortened. A size or box without
// area leaves the box as it is.
void FitBoxToAspect(UUBox& box, UUDelta size);
// The same with the side too short lengthened, so that the new box covers
// the old one.
void FitBoxToAspectPhoto(UUBox& box, UUDelta size);

struct PanePlacement {
    static constexpr int32_t kTextSizeCount = 8;
    // The placement record of a project file.
    static constexpr int32_t kRecordSize = 68;

    UUBox fBox{0, 0, 0, 0};
    int32_t fOverlayArt = -1; // blob id; -1 none
    int16_t fRotation = 0;    // 0, 90, 180, 270
    int32_t fPrintFit = 0;    // 0 never, 1 about its centre, 2 toward the printable area's
    UUBox fInnerBox{0, 0, 0, 0};
    int32_t fZoomLevel = eFitToWindow;
    int32_t fZoomedLevel = eFitToWindow;
    int16_t fPatternScale = 100;
    int16_t fTextSizes[kTextSizeCount] = {};
    int16_t fZoomedTextSizes[kTextSizeCount] = {};

    // The 68-byte record; each stops at the first field that fails and then
    // answers false. Coordinates keep 16 bits each.
    bool Save(UUWriter& writer) const;
    bool Load(UUReader& reader);

    // The pane's box on screen at the zoom level, shown in area: 0 the area
    // shrunk to the pane's proportions; 1 the area's width, the height in
    // proportion, centred; 2 the area's height, the width in proportion,
    // centred; 3 level 0 doubled about its centre. Any other level is 0. A
    // pane without width or height gives the area.
    static UUBox ViewBox(int32_t level, const UUBox& paneBox, const UUBox& area);
};

// The printed sheet a paper describes: dots per inch of a face, the size of
// one sheet cell in paper units, the cells across and down and the gaps
// between them, how placements are fitted on print, and the printer paper
// and orientation. A project document keeps a copy of its paper's.
struct SheetLayout {
    int16_t fFaceDPI = 0;
    UUPoint fCellSize{0, 0};
    UUPoint fCellsAcrossDown{1, 1};
    UUPoint fCellGap{0, 0};
    int32_t fPrintFitMode = 0;
    int32_t fPaperSize = 0;
    int32_t fOrientation = 0;
};

class PaperDefinition {
public:
    // Sheet cells of one paper at most (across x down).
    static constexpr int32_t kMaxCells = 1024;

    // Reads the paper record id of the pack; null when it cannot be read,
    // lacks its paper id, or a face layout cannot be built.
    static PaperDefinition* Create(const ContentPack* pack, int32_t id,
                                   CatalogRecordForm form = CatalogRecordForm::kBase);
    ~PaperDefinition() = default;
    PaperDefinition(const PaperDefinition&) = delete;
    PaperDefinition& operator=(const PaperDefinition&) = delete;

    int32_t PaperID() const { return fPaperID; }
    const SheetLayout& Sheet() const { return fSheet; }
    int16_t FaceDPI() const { return fSheet.fFaceDPI; }
    UUPoint CellSize() const { return fSheet.fCellSize; }
    UUPoint CellsAcrossDown() const { return fSheet.fCellsAcrossDown; }
    UUPoint CellGap() const { return fSheet.fCellGap; }
    int32_t PrintFitMode() const { return fSheet.fPrintFitMode; }
    int32_t PaperSize() const { return fSheet.fPaperSize; }
    int32_t Orientation() const { return fSheet.fOrientation; }
    int32_t Region() const { return fRegion; }
    int32_t PaneButtonTable() const { return fPaneButtonTable; }
    const ContentPack* Pack() const { return fPack; }
    int32_t NameText() const { return fNameText; }
    // The paper's own name from its pack; null when absent.
    const char* Name() const;
    // Sheet cells: across x down.
    int32_t CellCount() const { return fPrompts.Count(); }

    // The number of tag-3 names.
    int32_t ProjectTypeCount() const { return fTypeNames.Count(); }
    // The j-th tag-4 code; 0 outside them.
    int32_t ProjectType(int32_t j) const;
    // Edition Korvad's entries: the key (tag 4) and the value (tag 5) of
    // entry j; 0 outside their own lists.
    int32_t EntryKey(int32_t j) const { return ProjectType(j); }
    int32_t EntryValue(int32_t j) const;
    // The pack text of the j-th tag-3 number; null outside them.
    const char* NameForProjectType(int32_t j) const;
    // The pack text of the cell's prompt; null outside the cells or for 0.
    const char* PagePrompt(int32_t cellIndex) const;
    // The item's picture; -1 when there are none (or outside them).
    int32_t ItemPicture(int32_t itemIndex) const;

    int32_t FaceLayoutCount() const { return fFaceLayouts.Count(); }
    // The placements of face layout 0; 0 without face layouts.
    int32_t PaneCount() const;
    int32_t PlacementCount(int32_t faceLayout) const;
    // A copy of placement j of face layout i; a default placement outside.
    PanePlacement Placement(int32_t faceLayout, int32_t j) const;

private:
    PaperDefinition() = default;
    int32_t fPaperID = 0;
    SheetLayout fSheet;
    int32_t fRegion = 0;
    int32_t fPaneButtonTable = -1;
    const ContentPack* fPack = nullptr;
    int32_t fNameText = 0;
    UUGrowableArray<int32_t> fTypeNames;
    UUGrowableArray<int32_t> fProjectTypes; // Korvad's form: the entry keys
    UUGrowableArray<int32_t> fEntryValues;  // Korvad's form only
    UUGrowableArray<int32_t> fPrompts;
    UUGrowableArray<int32_t> fItemPictures;
    // One per tag-13 row; rows that name one table share it.
    UUGrowableArray<std::shared_ptr<const UUGrowableArray<PanePlacement>>> fFaceLayouts;
};
