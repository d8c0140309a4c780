#pragma once
// ProjectDocument: the project being edited. It records which project type
// and paper it was made for and copies the paper's sheet geometry, holds the
// project's items (each a list of panes, ProjectItem.h and ProjectPane.h)
// and the asset restrictions of every pane index, and knows the design scene
// that shows it. The print code draws it one sheet cell at a time
// (PrintSheet, through framework/ProjectDocumentServices.h).
//
// Building from a ready-made design (BuildFromReadyMade) reads the design's
// record (tags: 4 restriction tables, one row per pane index; 5 design boxes;
// 6 item tables, one row per item; 7 dots per inch of the design boxes, 1000
// without the tag). Pane indexes and items beyond the rows use the last row.
// A restriction of a photo-in-shape class (kind 3) adds that class's photo
// group to the photo table unless it is there.
// A design without restriction or item rows, an item table without rows, or
// a paper with a face layout of fewer placements than face layout 0 cannot
// be built: such a design makes no document, so nothing is ever looked up
// past the rows. An asset table without rows is an empty pane.
//
// Restriction table rows (16 bytes): class key at 0, limit at 4 (0 no
// limit; 1 a new asset replaces the one there), layer at 8 and flags at 12
// of new assets of the class (int32 each).
//
// Threads: the stage thread only (the print code runs there too).
// Ownership: the document owns its items, their panes and assets, and its
// restriction lists; it does not own its catalog, pack or design scene,
// which outlive it.

#include "engine/UUBox.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUGrowableArray.h"
#include "foundation/UUOwned.h"
#include "foundation/UUPath.h"
#include "framework/ProjectDocumentServices.h"
#include "project/PaperDefinition.h"

#include <cstdint>
#include <memory>

class AssetClassDirectory;
class ContentCatalog;
class CookieData;
class ContentPack;
class DesignScene;
class MMSurface;
class ProjectItem;
class ReadyMadeShortFormInfo;
class RequiredResourceManager;
struct ProjectTypeRecord;

// Which asset classes a pane accepts, how many, and with which layer and
// flags new ones are made.
struct AssetRestriction {
    int32_t fClassKey = 0;
    int32_t fLimit = 0;
    int32_t fLayer = 0;
    int32_t fFlags = 0;
};

class ProjectDocument : public ProjectDocumentServices {
public:
    // Print fit modes of the paper.
    static constexpr int32_t kFitEachPlacement = 0;
    static constexpr int32_t kFitEachItem = 1;
    static constexpr int32_t kFitProject = 2;
    // Dots per inch of a design's boxes when its record does not say.
    static constexpr int16_t kDefaultDesignDPI = 1000;

    // Copies the fields of the project type and the paper; no items, no
    // restrictions. Assets find their classes in the catalog (none when
    // null).
    ProjectDocument(const ProjectTypeRecord& type, const PaperDefinition& paper, const ContentCatalog* catalog);
    ~ProjectDocument() override;

    // A new document of the project type and paper with the items, panes,
    // assets and restrictions of the ready-made; null when one of them is
    // missing or the design cannot be built (see above). viewArea is the box
    // panes are shown in on screen.
    static std::unique_ptr<ProjectDocument> BuildFromReadyMade(DesignScene* scene, const ProjectTypeRecord* type,
                                                               const PaperDefinition* paper,
                                                               const ReadyMadeShortFormInfo* readyMade,
                                                               const ContentCatalog& catalog, const UUBox& viewArea);

    // --- items and restrictions

    int32_t ItemCount() const { return fItems.Count(); }
    // Item i; null outside the items.
    ProjectItem* Item(int32_t i) const;
    // Takes the item as the last one (nothing for null).
    void AppendItem(std::unique_ptr<ProjectItem> item);
    // The restriction list of the pane index; null outside the lists.
    const UUGrowableArray<AssetRestriction>* RestrictionsFor(int32_t paneIndex) const;
    int32_t RestrictionListCount() const { return fRestrictions.Count(); }
    // Appends an empty restriction list (the next pane index's) and answers it.
    UUGrowableArray<AssetRestriction>& AppendRestrictionList();

    // --- photos in shapes: the entries of the photo groups (PhotoTable.h)

    // The slot's entry of the group of the class key; null without one.
    CookieData* FindPhotoEntry(int32_t classKey, int32_t slot) const;
    // The slot of the group of the class key takes the entry (deleted when
    // no group has the key).
    void SetPhotoEntry(int32_t classKey, int32_t slot, UUOwned<CookieData> entry);

    // --- printing and packs

    // Draws every placement of every pane that falls on the sheet cell
    // (cell index = row x across + column) onto the surface: the cell maps
    // onto printableBox, placements meeting pageBox are drawn, shrunk by the
    // paper's print fit mode (each placement its own percentage, the
    // smallest of its item, or of the project). Nothing for a cell index
    // outside the sheet.
    void PrintSheet(int16_t cellIndex, MMSurface& surface, const UUBox& printableBox, const UUBox& pageBox) override;
    // Adds the packs of the project type, the paper and every asset.
    void CollectRequired(RequiredResourceManager& table) const;

    // --- fields

    int32_t CategoryID() const { return fCategoryID; }
    int32_t ProjectID() const { return fProjectID; }
    int32_t OutputKind() const { return fOutputKind; }
    int16_t FaceDPI() const override { return fSheet.fFaceDPI; }
    int32_t PaperID() const override { return fPaperID; }
    UUPoint CellSize() const override { return fSheet.fCellSize; }
    UUPoint CellsAcrossDown() const override { return fSheet.fCellsAcrossDown; }
    UUPoint CellGap() const override { return fSheet.fCellGap; }
    int32_t PrintFitMode() const { return fSheet.fPrintFitMode; }
    int32_t PaperSize() const override { return fSheet.fPaperSize; }
    int32_t Orientation() const override { return fSheet.fOrientation; }
    const char* Extension() const { return fExtension.Text(); }
    const char* Name() const override { return fName.Text(); }
    int32_t PaneButtonTable() const { return fPaneButtonTable; }
    const ContentPack* Pack() const { return fPack; }
    DesignScene* Scene() const { return fDesignScene; }
    void SetScene(DesignScene* scene) { fDesignScene = scene; }
    const ContentCatalog* Catalog() const { return fCatalog; }
    // Where the panes' assets find their classes; null without a catalog.
    const AssetClassDirectory* Classes() const { return fClasses.get(); }
    bool IsSinglePane() const { return fSinglePane; }
    const UUDirectory& Folder() const { return fFolder; }
    void SetFolder(const UUDirectory& folder) { fFolder = folder; }
    const UUPathName& FileName() const { return fFileName; }
    void SetFileName(const UUPathName& name) { fFileName = name; }

    // --- the ready-made export (ReadyMadeExport.h)
    // Asks for the options, then writes the script and the thumbnail;
    // reports its failures in message boxes.
    void SaveReadyMade() const;

private:
    int32_t fCategoryID = 0;
    int32_t fProjectID = 0;
    int32_t fOutputKind = 0;
    int32_t fPaperID = 0;
    SheetLayout fSheet;
    UUFixedString fExtension;
    UUFixedString fName;
    int32_t fPaneButtonTable = -1;
    const ContentPack* fPack = nullptr;
    UUGrowableArray<UUOwned<ProjectItem>> fItems;
    UUGrowableArray<UUGrowableArray<AssetRestriction>> fRestrictions;
    DesignScene* fDesignScene = nullptr;
    UUDirectory fFolder;
    UUPathName fFileName;
    bool fSinglePane = true;
    const ContentCatalog* fCatalog;
    std::unique_ptr<AssetClassDirectory> fClasses;
};

// The design scene's default project: project type 21 on the paper of code
// 0 with the first ready-made design of the type, its panes shown in the
// stage's 800 x 600 area; null when the catalog is not the content catalog
// or lacks one of the three. Fits DefaultProjectMaker.
ProjectDocumentServices* MakeDefaultProjectDocument(DesignScene* scene, ContentCatalogServices* catalog);
