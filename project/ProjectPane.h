#pragma once
// ProjectPane: one face of a project item (the front, an inside, the back
// of a card). A pane owns the assets drawn on that face in three lists by
// depth, knows its box and inner box in paper units, the placements that put
// it on the paper, its current zoom level and its two view boxes on screen,
// draws itself into a printed placement and works out how much a placement
// must shrink to stay where the printer reaches.
//
// Depths (an asset's depth is also its visual's layer on screen):
//   back list    layer < 0: depth 100 + layer, ascending, equal depths in
//                the order added
//   middle list  layer 0: 1500 for the first, then 8 (or 1) above the last
//                while below 2000; past that the whole list is renumbered
//                around 1500 (RenumberMiddle)
//   front list   layer > 0: depth 2000 + layer, as the back list
// Walks: back to front visits back, middle, front, each first to last; front
// to back the reverse; the first visitor answer false ends the whole walk.
//
// Placements: the build gives a pane one placement, or one per face layout
// for a project printed once per face layout; the pane's box, rotation,
// print fit, inner box and first zoom come from its first placement. Every
// placement read by index answers a default placement (or -1, 0) outside
// the placements, so no caller indexes past them.
//
// A free-standing pane (made from boxes and a class directory, without an
// item) serves previews and tests: it has no restrictions and no document.
//
// Threads: the stage thread only.
// Ownership: the pane owns its assets; it does not own its item, document
// or class directory, which outlive it.

#include "engine/UUBox.h"
#include "foundation/UUGrowableArray.h"
#include "foundation/UUList.h"
#include "foundation/UUOwned.h"
#include "project/AssetProcessor.h"
#include "project/BoxMapping.h"
#include "project/PaperDefinition.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Asset;
class AssetClassDirectory;
class ContentCatalog;
class MMSurface;
class UUWriter;
class ProjectDocument;
class ProjectItem;
class ReadyMadeShortFormInfo;
class RequiredResourceManager;
struct AssetRestriction;
struct ProjectTypeRecord;

class ProjectPane {
public:
    // Middle-list depths: the first asset's, the step between neighbours and
    // the depth at which the list must be renumbered.
    static constexpr int32_t kMiddleFirstDepth = 1500;
    static constexpr int32_t kMiddleDepthStep = 8;
    static constexpr int32_t kFrontDepthBase = 2000;
    static constexpr int32_t kBackDepthBase = 100;
    // The middle list's renumbering keeps n x step within this band.
    static constexpr int32_t kMiddleBand = 1900;

    // The pane of index paneIndex in its item; document and classes from the
    // item's document. Boxes empty, zoom 0, no placements, no assets.
    ProjectPane(ProjectItem* item, int32_t paneIndex);
    // A free-standing pane of the boxes whose assets find their classes in
    // classes (null: none).
    ProjectPane(const UUBox& box, const UUBox& innerBox, const AssetClassDirectory* classes);
    ~ProjectPane();
    ProjectPane(const ProjectPane&) = delete;
    ProjectPane& operator=(const ProjectPane&) = delete;

    // Pane j of item i built from the ready-made: placement j of the
    // paper's face layout i (for a project type printed once per face
    // layout, placement j of every face layout), the assets of the asset
    // table the ready-made's item table names for it, refitted from the
    // design box at the design's dots per inch to the placement at the
    // paper's. Null when the ready-made names no item table with rows or the
    // face layout has no placement j.
    static std::unique_ptr<ProjectPane> BuildFromReadyMade(ProjectItem& item, int32_t i, int32_t j,
                                                           const ProjectTypeRecord& type, const PaperDefinition& paper,
                                                           const ReadyMadeShortFormInfo& readyMade,
                                                           const ContentCatalog& catalog, const UUBox& viewArea);

    ProjectItem* Item() const { return fItem; }
    ProjectDocument* Document() const { return fDocument; }
    int32_t PaneIndex() const { return fPaneIndex; }
    // Where the pane's assets find their classes; null when nowhere.
    const AssetClassDirectory* Classes() const { return fClasses; }

    // --- assets

    // Takes the asset into the list of its layer with its depth (nothing for
    // null); answers the asset.
    Asset* AddAsset(std::unique_ptr<Asset> asset);
    Asset* AddOwnedAsset(UUOwned<Asset> asset);
    // Takes the asset out of its list (the others keep their depths) and
    // hands it back; null when it is not in the list of its layer. Taking a
    // pattern out invalidates the border and every photo in a shape, which
    // are drawn over it.
    std::unique_ptr<Asset> RemoveAsset(Asset* asset);
    // A developer tool: every text asset whose text starts with a number
    // above 0 takes the default text of that number (the pack of file
    // number kDefaultTextPack, or the given texts) through the design
    // scene's rich-text proxy and remembers the number; a number without a
    // text leaves the asset alone. Nothing without the proxy.
    static constexpr int16_t kDefaultTextPack = 101;
    void SwapDefaultTexts();
    void SwapDefaultTexts(const std::function<const char*(int32_t number)>& texts);
    // The ready-made export's passes over this face (ReadyMadeExport.h);
    // false when a write failed.
    bool WriteDeclarations(UUWriter& writer, const char* root) const;
    bool WriteInstances(UUWriter& writer, const char* root) const;
    // False when a visit stopped the walk.
    bool VisitBackToFront(AssetProcessor& visitor) const;
    bool VisitFrontToBack(AssetProcessor& visitor) const;
    // The frontmost pattern (border) whose location mode is not 0; null when
    // there is none.
    Asset* FindPattern() const;
    Asset* FindBorder() const;
    // Photos in shapes and removable assets, front to back.
    std::vector<Asset*> ListCookies() const;
    std::vector<Asset*> ListRemovables() const;
    // Adds the packs of every asset, back to front.
    void AddRequiredPacks(RequiredResourceManager& table) const;
    int32_t AssetCount() const { return fBack.Count() + fMiddle.Count() + fFront.Count(); }

    // The layer-0 assets in stacking order (the assets move themselves in it).
    UUList<UUOwned<Asset>>& MiddleList() { return fMiddle; }
    const UUList<UUOwned<Asset>>& MiddleList() const { return fMiddle; }
    // Gives the middle assets depths spread evenly around 1500 in list order
    // (step 8, halved while n x step passes 1900, at least 1), and their
    // visuals those layers.
    void RenumberMiddle();

    // --- geometry and zoom

    const UUBox& Box() const { return fBox; }
    const UUBox& InnerBox() const { return fInnerBox; }
    void SetBox(const UUBox& box) { fBox = box; }
    void SetInnerBox(const UUBox& box) { fInnerBox = box; }
    int16_t Rotation() const { return fRotation; }
    int32_t PrintFit() const { return fPrintFit; }
    // The project file gives a read pane these fields as saved.
    void SetRotation(int16_t rotation) { fRotation = rotation; }
    void SetPrintFit(int32_t printFit) { fPrintFit = printFit; }

    // The document's restriction list of the pane's index; null without one.
    const UUGrowableArray<AssetRestriction>* Restrictions() const;
    // The first restriction with the class key; else the list's first; null
    // when the list is empty or missing.
    const AssetRestriction* FindRestriction(int32_t classKey) const;

    // The placements replace the pane's; the pane takes box, rotation, print
    // fit, inner box and zoom from the first (nothing for none).
    void SetPlacements(const UUGrowableArray<PanePlacement>& placements);
    int32_t PlacementCount() const { return fPlacements.Count(); }
    // A copy of placement l; a default placement outside the placements.
    PanePlacement Placement(int32_t l) const;
    UUBox PlacementBox(int32_t l) const { return Placement(l).fBox; }
    int32_t OverlayArt(int32_t l) const { return Placement(l).fOverlayArt; }
    int32_t PlacementRotation(int32_t l) const { return Placement(l).fRotation; }

    // Placement 0's two zoom levels and pattern scale.
    int32_t FirstZoom() const { return Placement(0).fZoomLevel; }
    int32_t SecondZoom() const { return Placement(0).fZoomedLevel; }
    int32_t PatternScale() const { return Placement(0).fPatternScale; }
    int32_t Zoom() const { return fZoom; }
    void SetZoom(int32_t level) { fZoom = level; }
    // The pane zooms when its two levels differ; the toggle goes to the
    // second level from the first and back to the first from any other.
    bool CanZoom() const { return FirstZoom() != SecondZoom(); }
    int32_t ToggledZoom() const { return fZoom == FirstZoom() ? SecondZoom() : FirstZoom(); }
    // The view boxes of both zoom levels for the pane's box in the area.
    void SetViewArea(const UUBox& area);
    // The two view boxes as stored (the project file saves and reads them).
    const UUBox& FirstViewBox() const { return fViewBox; }
    const UUBox& ZoomedViewBox() const { return fZoomedViewBox; }
    void SetViewBoxes(const UUBox& viewBox, const UUBox& zoomedViewBox) {
        fViewBox = viewBox;
        fZoomedViewBox = zoomedViewBox;
    }
    UUBox ViewBox() const { return ViewBoxFor(fZoom); }
    UUBox ViewBoxFor(int32_t level) const { return level == FirstZoom() ? fViewBox : fZoomedViewBox; }
    BoxMapping ViewMapping() const { return ViewMappingFor(fZoom); }
    BoxMapping ViewMappingFor(int32_t level) const { return BoxMapping(fBox, ViewBoxFor(level)); }

    // --- printing

    // Placement l's box mapped, with width and height exchanged about its
    // centre for a placement turned by 90 or 270 degrees.
    UUBox MappedPlacementBox(int32_t l, const BoxMapping& mapping) const;
    // Draws the pane into placement l mapped by mapping (paper units to the
    // surface), shrunk to percent when it is not 100: the assets back to
    // front under the mapped inner box, then the placement's overlay art.
    // Nothing when l is no placement or the mapped inner box misses the
    // surface's clip.
    void DrawPlacement(int32_t l, const BoxMapping& mapping, MMSurface& surface, int32_t percent) const;
    // The percentage (0 to 100) placement l must shrink to so that it stays
    // where the printer reaches: printableBox is one sheet cell's printable
    // part on the device, pageBox the whole page. 100 for a placement that
    // never shrinks, lies within reach, has no area or is no placement, and
    // for a pane without a document or a paper without cell size.
    int32_t FitPercent(int32_t l, const UUBox& printableBox, const UUBox& pageBox) const;

private:
    void AddMiddleAsset(Asset* asset);
    void AddLayeredAsset(Asset* asset);
    UUList<UUOwned<Asset>>& ListOfLayer(int32_t layer);

    ProjectItem* fItem = nullptr;
    ProjectDocument* fDocument = nullptr;
    int32_t fPaneIndex = 0;
    UUBox fBox{0, 0, 0, 0};
    int16_t fRotation = 0;
    int32_t fPrintFit = 0;
    UUBox fInnerBox{0, 0, 0, 0};
    int32_t fZoom = 0;
    UUBox fViewBox{0, 0, 0, 0};
    UUBox fZoomedViewBox{0, 0, 0, 0};
    UUGrowableArray<PanePlacement> fPlacements;
    UUList<UUOwned<Asset>> fBack;
    UUList<UUOwned<Asset>> fMiddle;
    UUList<UUOwned<Asset>> fFront;
    const AssetClassDirectory* fClasses = nullptr;
};

// --- The pane's visitors -------------------------------------------------------------------

// Remembers the first pattern (kind 4) or border (kind 5) whose location mode
// is not 0 and stops there.
class FindThePattern : public AssetProcessor {
public:
    bool Visit(Asset& asset) override;
    Asset* fFound = nullptr;
};

class FindTheBorder : public AssetProcessor {
public:
    bool Visit(Asset& asset) override;
    Asset* fFound = nullptr;
};

// Appends every photo in a shape (kind 3).
class FindTheCookie : public AssetProcessor {
public:
    bool Visit(Asset& asset) override;
    std::vector<Asset*> fFound;
};

// Appends every asset whose flags say removable.
class FindTheRemovables : public AssetProcessor {
public:
    bool Visit(Asset& asset) override;
    std::vector<Asset*> fFound;
};

// Adds every asset's packs to the table.
class RequiredProcessor : public AssetProcessor {
public:
    explicit RequiredProcessor(RequiredResourceManager& table) : fTable(table) {}
    bool Visit(Asset& asset) override;

private:
    RequiredResourceManager& fTable;
};
