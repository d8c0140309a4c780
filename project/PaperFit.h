#pragma once
// Paper fitting of edition Korvad. There the catalog reads project types and
// papers in record forms of their own (CatalogRecordForm::kKorvad) and a
// project type offers a paper when every face of the paper fits the size and
// proportion ranges the project type declares (its PaperFitSet) and an entry
// of the paper passes the project type's key test; the paper region and the
// paper's list of project codes of the base form play no part.
//
// Korvad project type tags (value of the first row):
//    0 int32 category           1 int32 project id        2 int32 name text
//    3 int32 extension text     4 resource id button table 5 int32 single item
//    6 int32 output kind        7 int32 paper key         8 int32 paper value
//    9 int32 paper mask        10 int32 fit dots per inch 11 int32 default paper
//   12 int32 default paper for region 1                   13 resource id fit set
//   14 int32 fewest face layouts                          15 int32 most face layouts
// Fit set record: 0 int32 fewest panes (-1), 1 int32 most panes (-1), rows of
// 2 resource id one range per placement index. Range record: points 0
// smallest size, 1 largest size, 2 and 3 the two proportion bounds (x:y);
// every point (-1, -1) without its row.
//
// The fit test never divides by a paper's dots per inch of 0 (or below): such
// a paper fits no project type of other dots per inch. A fit set with fewer
// ranges than the paper's placements, or a face layout with fewer placements
// than face layout 0, fits nothing: every loop of the test is bounded by the
// counts it reads and no list is read beyond its end.
//
// Threads: the stage thread (records are read from script tables).
// Ownership: a project type owns its fit set; the functions keep nothing.

#include "engine/UUBox.h"
#include "foundation/UUGrowableArray.h"

#include <cstdint>

class CatalogRecord;
class PaperDefinition;
struct ProjectTypeRecord;

// The record forms the catalog reads: the base edition's, or edition
// Korvad's (project types with fit ranges and a key test, papers with keyed
// entries and no region).
enum class CatalogRecordForm : int32_t {
    kBase = 0,
    kKorvad = 1,
};

// The sizes and proportions one placement index of a paper may have.
struct PaneFitRange {
    UUPoint fMinSize{-1, -1}; // width and height, in the project type's fit units
    UUPoint fMaxSize{-1, -1};
    UUPoint fRatioA{-1, -1}; // one bound of width:height, as x:y
    UUPoint fRatioB{-1, -1}; // the other bound

    // Fills the points whose tags the range record of the resource id has.
    void Read(int32_t id);
};

// What a Korvad project type asks of a paper's placements.
struct PaperFitSet {
    int32_t fMinPanes = -1; // placements of face layout 0, -1 without its row
    int32_t fMaxPanes = -1;
    UUGrowableArray<PaneFitRange> fRanges; // range i applies to placement i of every face layout
};

// Reads the Korvad fields of a project type (tags 7 to 15, the fit set
// included) from its record; false when memory runs out.
bool ReadKorvadProjectTypeFields(const CatalogRecord& record, ProjectTypeRecord& type);

// True when every face of the paper fits the project type's ranges (the
// counts of face layouts and panes, then size and proportion of every
// placement of every face layout).
bool PaperFitsProjectType(const ProjectTypeRecord& type, const PaperDefinition& paper);

// True when the key is the project type's paper key and the value under its
// mask gives its paper value.
bool PaperEntryMatches(const ProjectTypeRecord& type, int32_t key, int32_t value);
