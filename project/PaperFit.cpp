#include "project/PaperFit.h"

#include "project/CatalogRecord.h"
#include "project/ContentCatalog.h"
#include "project/PaperDefinition.h"

#include <new>

namespace {

// Korvad project type tags beyond those of the base form (0 to 6).
constexpr int16_t kTypePaperKey = 7;
constexpr int16_t kTypePaperValue = 8;
constexpr int16_t kTypePaperMask = 9;
constexpr int16_t kTypeFitDPI = 10;
constexpr int16_t kTypeDefaultPaper = 11;
constexpr int16_t kTypeDefaultPaperRegion1 = 12;
constexpr int16_t kTypePaperFit = 13;
constexpr int16_t kTypeMinFaceLayouts = 14;
constexpr int16_t kTypeMaxFaceLayouts = 15;

// Fit set and range record tags.
constexpr int16_t kFitMinPanes = 0;
constexpr int16_t kFitMaxPanes = 1;
constexpr int16_t kFitRange = 2;
constexpr int16_t kRangeMinSize = 0;
constexpr int16_t kRangeMaxSize = 1;
constexpr int16_t kRangeRatioA = 2;
constexpr int16_t kRangeRatioB = 3;

// The placement's size, scaled from the paper's dots per inch to the
// project type's, inside the range's sizes.
bool SizeFits(const PaneFitRange& range, int64_t width, int64_t height, int64_t fitDPI, int64_t faceDPI) {
    const int64_t w = fitDPI * width / faceDPI;
    const int64_t h = fitDPI * height / faceDPI;
    return range.fMinSize.fX <= w && w <= range.fMaxSize.fX && range.fMinSize.fY <= h && h <= range.fMaxSize.fY;
}

// The unscaled proportion width:height between the range's two bounds, both
// included, whichever order the bounds are given in.
bool ProportionFits(const PaneFitRange& range, int64_t width, int64_t height) {
    const UUPoint& a = range.fRatioA;
    const UUPoint& b = range.fRatioB;
    const bool aIsLower = int64_t{a.fX} * b.fY < int64_t{b.fX} * a.fY;
    const UUPoint& lo = aIsLower ? a : b;
    const UUPoint& hi = aIsLower ? b : a;
    return lo.fY * width >= lo.fX * height && hi.fX * height >= hi.fY * width;
}

} // namespace

void PaneFitRange::Read(int32_t id) {
    const CatalogRecord record(id);
    fMinSize = record.Point(kRangeMinSize, fMinSize);
    fMaxSize = record.Point(kRangeMaxSize, fMaxSize);
    fRatioA = record.Point(kRangeRatioA, fRatioA);
    fRatioB = record.Point(kRangeRatioB, fRatioB);
}

PaperFitSet* ProjectTypeRecord::ReadPaperFitSet(int32_t id) {
    const CatalogRecord record(id);
    PaperFitSet* set = new (std::nothrow) PaperFitSet();
    if (set == nullptr) return nullptr;
    set->fMinPanes = record.Long(kFitMinPanes, -1);
    set->fMaxPanes = record.Long(kFitMaxPanes, -1);
    set->fRanges.Reserve(record.Count(kFitRange));
    for (int32_t row = 0; row < record.RowCount(); ++row) {
        if (record.TagAt(row) != kFitRange) continue;
        PaneFitRange range;
        range.Read(record.ResourceIDAtRow(row));
        set->fRanges.InsertAt(set->fRanges.Count(), range);
    }
    return set;
}

bool ReadKorvadProjectTypeFields(const CatalogRecord& record, ProjectTypeRecord& type) {
    type.fPaperKey = record.Long(kTypePaperKey, 0);
    type.fPaperValue = record.Long(kTypePaperValue, 0);
    type.fPaperMask = record.Long(kTypePaperMask, 0);
    type.fFitDPI = record.Long(kTypeFitDPI, 0);
    type.fDefaultPaper = record.Long(kTypeDefaultPaper, 0);
    type.fDefaultPaperRegion1 = record.Long(kTypeDefaultPaperRegion1, 0);
    type.fMinFaceLayouts = record.Long(kTypeMinFaceLayouts, 0);
    type.fMaxFaceLayouts = record.Long(kTypeMaxFaceLayouts, 0);
    // Without a fit record (tag 13) the set keeps its defaults, whose most
    // panes of -1 lets no paper fit.
    type.fPaperFit.Set(ProjectTypeRecord::ReadPaperFitSet(record.ResourceID(kTypePaperFit)));
    return type.fPaperFit.IsSet();
}

bool PaperFitsProjectType(const ProjectTypeRecord& type, const PaperDefinition& paper) {
    const PaperFitSet* fit = type.fPaperFit.Get();
    if (fit == nullptr) return false;
    const int32_t layouts = paper.FaceLayoutCount();
    if (layouts < type.fMinFaceLayouts || layouts > type.fMaxFaceLayouts) return false;
    const int32_t panes = paper.PaneCount();
    if (panes < fit->fMinPanes || panes > fit->fMaxPanes) return false;
    if (panes == 0) return true;

    int64_t faceDPI = paper.FaceDPI();
    int64_t fitDPI = type.fFitDPI;
    if (faceDPI == fitDPI) {
        faceDPI = 1;
        fitDPI = 1;
    }
    // A paper without a positive resolution cannot be scaled.
    if (faceDPI <= 0) return false;
    // Placements without a range of their own, or face layouts shorter than
    // the first, cannot be tested.
    if (fit->fRanges.Count() < panes) return false;
    for (int32_t j = 0; j < layouts; ++j) {
        if (paper.PlacementCount(j) < panes) return false;
    }

    for (int32_t i = 0; i < panes; ++i) {
        const PaneFitRange& range = *fit->fRanges.ItemAt(i);
        for (int32_t j = 0; j < layouts; ++j) {
            const UUBox box = paper.Placement(j, i).fBox;
            const int64_t width = int64_t{box.fRight} - box.fLeft;
            const int64_t height = int64_t{box.fBottom} - box.fTop;
            if (!SizeFits(range, width, height, fitDPI, faceDPI)) return false;
            if (!ProportionFits(range, width, height)) return false;
        }
    }
    return true;
}

bool PaperEntryMatches(const ProjectTypeRecord& type, int32_t key, int32_t value) {
    return key == type.fPaperKey && (value & type.fPaperMask) == type.fPaperValue;
}
