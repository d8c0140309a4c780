/*
 * Builds a project from a ready-made design's record, prints it one sheet cell at a time and
 * gathers the packs it needs. BuildFromReadyMade first lets CanBuild prove that the rows it will
 * index exist, then fills the restriction lists and photo groups, the items, and last the text
 * layout, in that order. Items enter through AppendItem, which drops nulls, so PrintSheet and
 * CollectRequired use Item(i) without a check. Photo entries live in the table behind
 * PhotoTable::Groups(), outside the document. MakeDefaultProjectDocument runs the same build with
 * fixed codes.
 */
#include "project/ProjectDocument.h"

#include "engine/MMScriptFile.h"
#include "project/Asset.h"
#include "project/AssetClassInfo.h"
#include "project/BoxMapping.h"
#include "project/CatalogRecord.h"
#include "project/ContentCatalog.h"
#include "project/PaperDefinition.h"
#include "project/PhotoTable.h"
#include "project/ProjectItem.h"
#include "project/ProjectPane.h"
#include "project/RequiredResourceManager.h"
#include "project/TextAsset.h"

#include <algorithm>
#include <vector>

namespace {

// Tags of a ready-made record read here.
constexpr int16_t kReadyMadeRestrictionTables = 4;
constexpr int16_t kReadyMadeItemTables = 6;

// Columns of a restriction table's rows.
constexpr int32_t kRestrictionClassKey = 0;
constexpr int32_t kRestrictionLimit = 4;
constexpr int32_t kRestrictionLayer = 8;
constexpr int32_t kRestrictionFlags = 12;
// The last int32 column starts at byte 12 and ends at 16, so narrower rows cannot supply all four
// columns.
constexpr int32_t kRestrictionRowBytes = 16;

// The default project of the design scene.
constexpr int32_t kDefaultProjectType = 21;
constexpr int32_t kDefaultPaper = 0;
constexpr UUBox kDefaultViewArea(0, 0, 800, 600);

// Cell arithmetic runs in 64 bits and is narrowed here, so an oversized product stops at the
// coordinate limit instead of wrapping.
int32_t Sat(int64_t value) { return UUDefaultGeometryTraits::Saturate(value); }

// Whether the ready-made can be built on the paper: restriction and item
// rows, an item table with rows for every item, and every face layout the
// items use holding face layout 0's placements.
bool CanBuild(const CatalogRecord& record, const PaperDefinition& paper, int32_t itemCount) {
    const int32_t t6 = record.Count(kReadyMadeItemTables);
    // Row numbers are later clamped to count - 1, which would be -1 for a tag without rows, so
    // both counts must be at least 1.
    if (record.Count(kReadyMadeRestrictionTables) == 0 || t6 == 0) return false;
    const int32_t panes = paper.PaneCount();
    if (panes == 0) return false;
    // With 3 panes, a layout of 2 placements refuses the design, while one of 4 passes.
    for (int32_t k = 0; k < paper.FaceLayoutCount(); ++k)
        if (paper.PlacementCount(k) < panes) return false;
    for (int32_t i = 0; i < itemCount; ++i) {
        // Looks up the same row an item will use: with 5 items and t6 = 2 these are rows 0, 1, 1,
        // 1, 1.
        const MMScriptTable itemTable(record.ResourceIDAtRow(record.Row(kReadyMadeItemTables, std::min(i, t6 - 1))));
        if (itemTable.RowCount() == 0) return false;
    }
    return true;
}

} // namespace

ProjectDocument::ProjectDocument(const ProjectTypeRecord& type, const PaperDefinition& paper,
                                 const ContentCatalog* catalog)
    : fCategoryID(type.fCategoryID),
      fProjectID(type.fProjectID),
      fOutputKind(type.fOutputKind),
      fPaperID(paper.PaperID()),
      fSheet(paper.Sheet()),
      fPaneButtonTable(paper.PaneButtonTable()),
      fPack(paper.Pack()),
      fCatalog(catalog) {
    if (const char* extension = type.Extension()) fExtension.Set(extension);
    if (const char* name = type.Name()) fName.Set(name);
    // True when layout 0 has at most one placement and the project is either single-item or has at
    // most one layout. One placement on a paper with 2 layouts gives false, unless fSingleItem is
    // 1.
    fSinglePane = !(paper.PlacementCount(0) > 1 || (type.fSingleItem != 1 && paper.FaceLayoutCount() > 1));
    if (catalog != nullptr) fClasses = std::make_unique<CatalogAssetClasses>(*catalog);
}

// Members are destroyed in reverse order of declaration and fClasses is declared last, so without
// the explicit RemoveAll it would go before fItems.
ProjectDocument::~ProjectDocument() {
    // Items before the class directory their assets look classes up in.
    fItems.RemoveAll();
}

std::unique_ptr<ProjectDocument> ProjectDocument::BuildFromReadyMade(DesignScene* scene,
                                                                     const ProjectTypeRecord* type,
                                                                     const PaperDefinition* paper,
                                                                     const ReadyMadeShortFormInfo* readyMade,
                                                                     const ContentCatalog& catalog,
                                                                     const UUBox& viewArea) {
    // Null is accepted for all three, so a caller can pass catalog lookups straight in without
    // testing them.
    if (type == nullptr || paper == nullptr || readyMade == nullptr) return nullptr;
    // A single-item project makes one item however many face layouts the paper has; otherwise each
    // layout gets its own.
    const int32_t itemCount = type->fSingleItem == 1 ? 1 : paper->FaceLayoutCount();
    const CatalogRecord record(readyMade->fRecordID);
    // This check must come before the document is made and before any row is clamped below.
    if (!CanBuild(record, *paper, itemCount)) return nullptr;

    auto document = std::make_unique<ProjectDocument>(*type, *paper, &catalog);
    document->SetScene(scene);

    // One restriction list per pane index; later indexes use the last table.
    const int32_t panesPerItem = paper->PaneCount();
    const int32_t t4 = record.Count(kReadyMadeRestrictionTables);
    for (int32_t f = 0; f < panesPerItem; ++f) {
        UUGrowableArray<AssetRestriction>& list = document->AppendRestrictionList();
        // CanBuild guarantees t4 >= 1, so the clamped row is never negative. With 4 panes and t4 =
        // 2, the panes read rows 0, 1, 1, 1.
        const MMScriptTable table(record.ResourceIDAtRow(record.Row(kReadyMadeRestrictionTables, std::min(f, t4 - 1))));
        // The list was appended before this test, so a table that is too narrow leaves an empty
        // list and later lists keep their pane index.
        if (table.RowWidth() < kRestrictionRowBytes) continue;
        for (int32_t r = 0; r < table.RowCount(); ++r) {
            AssetRestriction restriction;
            restriction.fClassKey = table.LongAt(r, kRestrictionClassKey);
            restriction.fLimit = table.LongAt(r, kRestrictionLimit);
            restriction.fLayer = table.LongAt(r, kRestrictionLayer);
            restriction.fFlags = table.LongAt(r, kRestrictionFlags);
            list.InsertAt(list.Count(), restriction);
            // A class key the catalog does not know still stays in the list; it just adds no photo
            // group. The groups must exist before the items are built, because a photo entry set
            // for a key without a group is deleted.
            const AssetClassInfoBase* info = catalog.FindAssetClass(restriction.fClassKey);
            if (info != nullptr && info->Kind() == kAssetKindCookie)
                PhotoTable::Groups().AddPhotoGroup(restriction.fClassKey);
        }
    }

    for (int32_t i = 0; i < itemCount; ++i)
        document->AppendItem(
            ProjectItem::BuildFromReadyMade(*document, i, *type, *paper, *readyMade, catalog, viewArea));
    // The text assets lay their text out in the design scene's proxy.
    TextFlesher flesher;
    // Runs after all items are appended, so the flesher meets the finished panes. It changes the
    // assets through the visit, although item and pane are const here.
    for (int32_t i = 0; i < document->ItemCount(); ++i) {
        const ProjectItem* item = document->Item(i);
        for (int32_t j = 0; item != nullptr && j < item->PaneCount(); ++j)
            if (const ProjectPane* pane = item->Pane(j)) pane->VisitBackToFront(flesher);
    }
    return document;
}

ProjectItem* ProjectDocument::Item(int32_t i) const {
    if (i < 0 || i >= fItems.Count()) return nullptr;
    return fItems.ItemAt(i)->Get();
}

// Dropping null here keeps the rule that a stored item is never null, which the loops over the
// items depend on.
void ProjectDocument::AppendItem(std::unique_ptr<ProjectItem> item) {
    if (!item) return;
    fItems.InsertAt(fItems.Count(), UUOwned<ProjectItem>(item.release()));
}

const UUGrowableArray<AssetRestriction>* ProjectDocument::RestrictionsFor(int32_t paneIndex) const {
    if (paneIndex < 0 || paneIndex >= fRestrictions.Count()) return nullptr;
    return fRestrictions.ItemAt(paneIndex);
}

UUGrowableArray<AssetRestriction>& ProjectDocument::AppendRestrictionList() {
    fRestrictions.InsertAt(fRestrictions.Count(), UUGrowableArray<AssetRestriction>());
    // The reference is taken from the array, not from the temporary inserted above, so what the
    // caller adds lands in the document's own list.
    return *fRestrictions.ItemAt(fRestrictions.Count() - 1);
}

CookieData* ProjectDocument::FindPhotoEntry(int32_t classKey, int32_t slot) const {
    return PhotoTable::Groups().FindPhoto(classKey, slot);
}

void ProjectDocument::SetPhotoEntry(int32_t classKey, int32_t slot, UUOwned<CookieData> entry) {
    PhotoTable::Groups().SetPhoto(classKey, slot, entry);
}

void ProjectDocument::PrintSheet(int16_t cellIndex, MMSurface& surface, const UUBox& printableBox,
                                 const UUBox& pageBox) {
    // A count of zero or less is taken as 1, which keeps the division and remainder below defined.
    const int64_t across = std::max(1, fSheet.fCellsAcrossDown.fX);
    const int64_t down = std::max(1, fSheet.fCellsAcrossDown.fY);
    if (cellIndex < 0 || cellIndex >= across * down) return;

    // The smallest percentage of each item and of the whole project.
    std::vector<int32_t> itemPercent(static_cast<size_t>(fItems.Count()), 100);
    // Percentages start at 100 and only go down through min, so fitting never enlarges a
    // placement.
    int32_t projectPercent = 100;
    // The smallest values need a pass over all placements before drawing starts. They cover the
    // placements of all cells, not just this one, so each cell of a sheet prints an item or
    // project at the same scale. Fitting each placement on its own needs no such pass.
    if (fSheet.fPrintFitMode == kFitEachItem || fSheet.fPrintFitMode == kFitProject) {
        for (int32_t i = 0; i < fItems.Count(); ++i) {
            const ProjectItem* item = Item(i);
            int32_t smallest = 100;
            for (int32_t p = 0; p < item->PaneCount(); ++p) {
                const ProjectPane* pane = item->Pane(p);
                for (int32_t l = 0; l < pane->PlacementCount(); ++l)
                    smallest = std::min(smallest, pane->FitPercent(l, printableBox, pageBox));
            }
            itemPercent[static_cast<size_t>(i)] = smallest;
            projectPercent = std::min(projectPercent, smallest);
        }
    }

    const int64_t col = cellIndex % across, row = cellIndex / across;
    const int64_t w = fSheet.fCellSize.fX, h = fSheet.fCellSize.fY;
    const int64_t gx = fSheet.fCellGap.fX, gy = fSheet.fCellGap.fY;
    // A gap lies between neighbouring cells, with none before the first. With 2 cells across, size
    // 400 x 300 and gaps 20 and 10, cell 3 is column 1, row 1 and spans 420, 310 to 820, 610.
    const UUBox cell(Sat(col * w + col * gx), Sat(row * h + row * gy), Sat((col + 1) * w + col * gx),
                     Sat((row + 1) * h + row * gy));
    const BoxMapping mapping(cell, printableBox);

    for (int32_t i = 0; i < fItems.Count(); ++i) {
        const ProjectItem* item = Item(i);
        for (int32_t p = 0; p < item->PaneCount(); ++p) {
            const ProjectPane* pane = item->Pane(p);
            for (int32_t l = 0; l < pane->PlacementCount(); ++l) {
                const UUBox mapped = pane->MappedPlacementBox(l, mapping);
                int32_t percent = 100;
                // A mode outside the three known ones prints at 100 percent.
                switch (fSheet.fPrintFitMode) {
                case kFitEachPlacement: percent = pane->FitPercent(l, printableBox, pageBox); break;
                case kFitEachItem: percent = itemPercent[static_cast<size_t>(i)]; break;
                case kFitProject: percent = projectPercent; break;
                default: break;
                }
                // Placements of other cells map outside the page and are dropped here; the test
                // uses the mapped box before shrinking.
                if (mapped.Intersects(pageBox)) pane->DrawPlacement(l, mapping, surface, percent);
            }
        }
    }
}

void ProjectDocument::CollectRequired(RequiredResourceManager& table) const {
    table.AddProjectTypePack(fProjectID);
    table.AddPaperPack(fPaperID);
    for (int32_t i = 0; i < fItems.Count(); ++i) {
        const ProjectItem* item = Item(i);
        for (int32_t p = 0; p < item->PaneCount(); ++p) item->Pane(p)->AddRequiredPacks(table);
    }
}

// The caller owns the returned document. A null or foreign services pointer fails the cast and
// gives null.
ProjectDocumentServices* MakeDefaultProjectDocument(DesignScene* scene, ContentCatalogServices* services) {
    const auto* catalog = dynamic_cast<const ContentCatalog*>(services);
    if (catalog == nullptr) return nullptr;
    UUGrowableArray<const ReadyMadeShortFormInfo*> readyMades;
    if (!catalog->ReadyMadesForProject(kDefaultProjectType, readyMades)) return nullptr;
    // A missing type or paper arrives as null and makes the build answer null, on which release()
    // also gives null.
    return ProjectDocument::BuildFromReadyMade(scene, catalog->FindProjectType(kDefaultProjectType),
                                               catalog->FindPaper(kDefaultPaper), *readyMades.ItemAt(0), *catalog,
                                               kDefaultViewArea)
        .release();
}
