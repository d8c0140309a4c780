/*
 * Builds one face of a project item from ready-made tables, keeps its assets in three
 * depth-ordered lists and draws it into its printed placements. The build sets a placement first,
 * because the view boxes depend on its box and zooms, then adds the assets and refits them.
 * Searches, drawing and pack collection run as visitors over the same two walks, so list order
 * decides both what covers what and which asset a search meets first. For printing, FitPercent
 * works out a shrink percentage, and DrawPlacement takes one and maps the pane into the smaller
 * box.
 */
#include "project/ProjectPane.h"

#include "engine/MMScriptFile.h"
#include "engine/MMSurface.h"
#include "project/AIDrawer.h"
#include "project/Asset.h"
#include "project/AssetVisual.h"
#include "project/CatalogRecord.h"
#include "project/ContentCatalog.h"
#include "project/ProjectDocument.h"
#include "project/ProjectItem.h"
#include "project/RequiredResourceManager.h"

#include <algorithm>
#include <functional>

namespace {

// Tags of a ready-made record and the column of a tagged row's value.
constexpr int16_t kReadyMadeDesignBoxes = 5;
constexpr int16_t kReadyMadeItemTables = 6;
constexpr int16_t kReadyMadeDesignDPI = 7;
constexpr int32_t kCatalogValueColumn = 2;

int32_t Sat(int64_t value) { return UUDefaultGeometryTraits::Saturate(value); }

// a x b / c rounded to the nearest integer (halves away from zero), computed
// wide; -1 for c = 0, as the printer code's usual scaling rule answers.
int64_t MulDiv(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return -1;
    const __int128 product = static_cast<__int128>(a) * b;
    const bool negative = (product < 0) != (c < 0);
    const __int128 magnitude = product < 0 ? -product : product;
    const __int128 divisor = c < 0 ? -static_cast<__int128>(c) : c;
    // Half the divisor is added before the truncating division, on magnitudes only, so both signs
    // round alike: 5 x 1 / 2 gives (5 + 1) / 2 = 3, and -5 x 1 / 2 gives -3.
    const __int128 quotient = (magnitude + divisor / 2) / divisor;
    return static_cast<int64_t>(negative ? -quotient : quotient);
}

int64_t Width(const UUBox& box) { return int64_t{box.fRight} - box.fLeft; }
int64_t Height(const UUBox& box) { return int64_t{box.fBottom} - box.fTop; }

bool IsSideways(int32_t rotation) {
    const int32_t r = NormalizeRotation(rotation);
    return r == 90 || r == 270;
}

// The box with width and height exchanged about its centre.
UUBox TurnedAboutCentre(const UUBox& box) {
    const UUPoint centre = box.Center();
    const int64_t width = Width(box);
    const int64_t height = Height(box);
    // For (0, 0, 100, 40) the centre is (50, 20), so left is 50 - 20 = 30, top is 20 - 50 = -30
    // and the result is (30, -30, 70, 70). The far edges are added to the near ones, which keeps
    // the exact size when halving an odd length drops a unit.
    const int64_t left = centre.fX - height / 2;
    const int64_t top = centre.fY - width / 2;
    return UUBox(Sat(left), Sat(top), Sat(left + height), Sat(top + width));
}

// The box scaled to percent about its centre.
UUBox ScaledAboutCentre(const UUBox& box, int32_t percent) {
    const UUPoint centre = box.Center();
    const int64_t width = MulDiv(Width(box), percent, 100);
    const int64_t height = MulDiv(Height(box), percent, 100);
    const int64_t left = centre.fX - width / 2;
    const int64_t top = centre.fY - height / 2;
    return UUBox(Sat(left), Sat(top), Sat(left + width), Sat(top + height));
}

void GiveDepth(Asset* asset, int32_t depth) {
    asset->SetDepth(depth);
    if (asset->Visual() != nullptr) asset->Visual()->SetLayer(depth);
}

// Visits the list first to last (forward) or last to first; false when a
// visit answered false.
bool VisitList(const UUList<UUOwned<Asset>>& list, AssetProcessor& visitor, bool forward) {
    if (forward) {
        for (auto it = list.Begin(); it != list.End(); ++it)
            if (!visitor.Visit(**it.Value())) return false;
        return true;
    }
    auto it = list.End();
    while (it != list.Begin()) {
        --it;
        if (!visitor.Visit(**it.Value())) return false;
    }
    return true;
}

} // namespace

// --- Construction ------------------------------------------------------------------------

ProjectPane::ProjectPane(ProjectItem* item, int32_t paneIndex)
    : fItem(item),
      fDocument(item != nullptr ? item->Document() : nullptr),
      fPaneIndex(paneIndex),
      fClasses(fDocument != nullptr ? fDocument->Classes() : nullptr) {}

ProjectPane::ProjectPane(const UUBox& box, const UUBox& innerBox, const AssetClassDirectory* classes)
    : fBox(box), fInnerBox(innerBox), fClasses(classes) {}

ProjectPane::~ProjectPane() {
    // Front to back, the reverse of the drawing order.
    fFront.Clear();
    fMiddle.Clear();
    fBack.Clear();
}

std::unique_ptr<ProjectPane> ProjectPane::BuildFromReadyMade(ProjectItem& item, int32_t i, int32_t j,
                                                             const ProjectTypeRecord& type,
                                                             const PaperDefinition& paper,
                                                             const ReadyMadeShortFormInfo& readyMade,
                                                             const ContentCatalog& catalog, const UUBox& viewArea) {
    if (i < 0 || i >= paper.FaceLayoutCount() || j < 0 || j >= paper.PlacementCount(i)) return nullptr;
    const CatalogRecord record(readyMade.fRecordID);
    const int32_t t6 = record.Count(kReadyMadeItemTables);
    if (t6 == 0) return nullptr;
    // An item past the last table shares it: with two tables, i = 3 takes index min(3, 1) = 1.
    // Panes past the item table's rows are clamped in the same way below.
    const MMScriptTable itemTable(record.ResourceIDAtRow(record.Row(kReadyMadeItemTables, std::min(i, t6 - 1))));
    if (itemTable.RowCount() == 0) return nullptr;

    auto pane = std::make_unique<ProjectPane>(&item, j);
    const PanePlacement placement = paper.Placement(i, j);
    UUGrowableArray<PanePlacement> placements;
    placements.InsertAt(0, placement);
    // Placements go in before the view area: SetViewArea works from the box and the two zoom
    // levels that SetPlacements brings.
    pane->SetPlacements(placements);
    pane->SetViewArea(viewArea);

    // The assets of the pane's asset table (a table that names nothing or
    // has no rows leaves the pane empty).
    const int32_t row = std::min(j, itemTable.RowCount() - 1);
    const MMScriptTable assets(itemTable.ResourceIDAt(row, 0));
    const std::function<const char*(int32_t)> texts = [&readyMade](int32_t number) { return readyMade.Text(number); };
    int32_t cursor = 0;
    while (cursor < assets.RowCount()) {
        const int32_t before = cursor;
        pane->AddAsset(Asset::BuildAssetsFromRows(*pane, assets, &cursor, catalog, texts));
        if (cursor <= before) break; // the walk always moves on; never loop on bad rows
    }

    // Refit from the design box at the design's resolution to the placement
    // at the paper's. Without a design box (or with one without area, which
    // would fold every asset onto a point) the assets were designed on the
    // placement itself.
    const int32_t t5 = record.Count(kReadyMadeDesignBoxes);
    const int16_t designDPI = record.Short(kReadyMadeDesignDPI, ProjectDocument::kDefaultDesignDPI);
    if (t5 > 0) {
        const int32_t boxRow = record.Row(kReadyMadeDesignBoxes, std::min(row, t5 - 1));
        const UUBox designBox = record.Table().BoxAt(boxRow, kCatalogValueColumn);
        if (designBox.IsNotEmpty()) {
            // The refit visits the assets already in the lists, so it has to follow the loop
            // above.
            AssetRejigger rejigger(designBox, designDPI, placement.fBox, paper.FaceDPI());
            pane->VisitBackToFront(rejigger);
        }
    }

    if (type.fSingleItem == 1) {
        // The single item is printed once per face layout.
        UUGrowableArray<PanePlacement> perLayout;
        // Layouts without a placement j are skipped: with j = 1 and layouts of 2, 1 and 2
        // placements, the pane ends with two, from layouts 0 and 2.
        for (int32_t k = 0; k < paper.FaceLayoutCount(); ++k)
            if (j < paper.PlacementCount(k)) perLayout.InsertAt(perLayout.Count(), paper.Placement(k, j));
        pane->SetPlacements(perLayout);
        // The first of the new placements may bring another box or other zooms, so the view boxes
        // are computed again.
        pane->SetViewArea(viewArea);
    }
    return pane;
}

// --- Assets ------------------------------------------------------------------------------

Asset* ProjectPane::AddAsset(std::unique_ptr<Asset> asset) {
    if (!asset) return nullptr;
    Asset* added = asset.release();
    if (added->Layer() == 0) {
        AddMiddleAsset(added);
    } else {
        AddLayeredAsset(added);
    }
    return added;
}

Asset* ProjectPane::AddOwnedAsset(UUOwned<Asset> asset) { return AddAsset(std::unique_ptr<Asset>(asset.Release())); }

// Appends, so the newest asset is drawn above the others of layer 0. Filling an empty list gives
// 1500, 1508 and so on to 1996 for the 63rd asset; 2004 would pass into the front depths, so the
// next three get 1997, 1998 and 1999, and the 67th causes a renumbering.
void ProjectPane::AddMiddleAsset(Asset* asset) {
    bool renumber = false;
    if (fMiddle.Count() == 0) {
        asset->SetDepth(kMiddleFirstDepth);
    } else {
        auto last = fMiddle.End();
        --last;
        const int64_t d = (*last.Value())->Depth();
        if (d + kMiddleDepthStep < kFrontDepthBase) {
            asset->SetDepth(static_cast<int32_t>(d + kMiddleDepthStep));
        } else if (d + 1 < kFrontDepthBase) {
            asset->SetDepth(static_cast<int32_t>(d + 1));
        } else {
            renumber = true;
        }
    }
    fMiddle.PushBack(UUOwned<Asset>(asset));
    // The new asset must already be in the list, since its depth was not set above and the
    // renumbering gives it one.
    if (renumber) RenumberMiddle();
}

void ProjectPane::AddLayeredAsset(Asset* asset) {
    const int32_t layer = asset->Layer();
    // Layer -1 becomes depth 99 and layer 3 becomes 2003; extreme layers saturate instead of
    // wrapping.
    const int32_t depth = layer < 0 ? Sat(int64_t{kBackDepthBase} + layer) : Sat(int64_t{kFrontDepthBase} + layer);
    asset->SetDepth(depth);
    UUList<UUOwned<Asset>>& list = ListOfLayer(layer);
    auto it = list.Begin();
    while (it != list.End() && (*it.Value())->Depth() <= depth) ++it;
    list.Insert(it, UUOwned<Asset>(asset));
}

// The layer picks the list for adding and removing alike, so an asset whose layer changes while it
// is in a list would be looked for in the wrong one.
UUList<UUOwned<Asset>>& ProjectPane::ListOfLayer(int32_t layer) {
    if (layer < 0) return fBack;
    return layer == 0 ? fMiddle : fFront;
}

void ProjectPane::RenumberMiddle() {
    const int64_t n = fMiddle.Count();
    if (n < 1) return;
    // Three assets keep step 8 and get 1492, 1500 and 1508. With 238 assets, 238 x 8 = 1904 passes
    // 1900, so the step falls to 4 and the depths start at 1500 - 237 x 4 / 2 = 1026. Halving
    // stops at 1, because a step of 0 would give all assets the same depth.
    int64_t step = kMiddleDepthStep;
    while (n * step > kMiddleBand && step > 1) step /= 2;
    int64_t d = kMiddleFirstDepth - ((n - 1) * step) / 2;
    for (auto it = fMiddle.Begin(); it != fMiddle.End(); ++it) {
        GiveDepth(it.Value()->Get(), Sat(d));
        d += step;
    }
}

std::unique_ptr<Asset> ProjectPane::RemoveAsset(Asset* asset) {
    if (asset == nullptr) return nullptr;
    UUList<UUOwned<Asset>>& list = ListOfLayer(asset->Layer());
    for (auto it = list.Begin(); it != list.End(); ++it) {
        if (it.Value()->Get() != asset) continue;
        // Ownership leaves the list entry before the entry is erased; erasing first would destroy
        // the asset that is to be handed back.
        std::unique_ptr<Asset> owner(it.Value()->Release());
        list.Erase(it);
        if (owner->Kind() == kAssetKindPattern) {
            // The border and the photos in shapes are drawn over the pattern.
            if (Asset* border = FindBorder()) border->Invalidate();
            for (Asset* cookie : ListCookies()) cookie->Invalidate();
        }
        return owner;
    }
    return nullptr;
}

bool ProjectPane::VisitBackToFront(AssetProcessor& visitor) const {
    return VisitList(fBack, visitor, true) && VisitList(fMiddle, visitor, true) && VisitList(fFront, visitor, true);
}

bool ProjectPane::VisitFrontToBack(AssetProcessor& visitor) const {
    return VisitList(fFront, visitor, false) && VisitList(fMiddle, visitor, false) && VisitList(fBack, visitor, false);
}

// The walk's answer is ignored because false here means the search succeeded; fFound stays null
// when the walk runs to its end.
Asset* ProjectPane::FindPattern() const {
    FindThePattern finder;
    VisitFrontToBack(finder);
    return finder.fFound;
}

Asset* ProjectPane::FindBorder() const {
    FindTheBorder finder;
    VisitFrontToBack(finder);
    return finder.fFound;
}

std::vector<Asset*> ProjectPane::ListCookies() const {
    FindTheCookie finder;
    VisitFrontToBack(finder);
    return finder.fFound;
}

std::vector<Asset*> ProjectPane::ListRemovables() const {
    FindTheRemovables finder;
    VisitFrontToBack(finder);
    return finder.fFound;
}

void ProjectPane::AddRequiredPacks(RequiredResourceManager& table) const {
    RequiredProcessor processor(table);
    VisitBackToFront(processor);
}

// --- Geometry and zoom -------------------------------------------------------------------

const UUGrowableArray<AssetRestriction>* ProjectPane::Restrictions() const {
    return fDocument != nullptr ? fDocument->RestrictionsFor(fPaneIndex) : nullptr;
}

// An unlisted class still gets an entry: with keys 4 and 7 in the list, a search for 9 answers the
// entry for 4.
const AssetRestriction* ProjectPane::FindRestriction(int32_t classKey) const {
    const UUGrowableArray<AssetRestriction>* list = Restrictions();
    if (list == nullptr || list->Count() == 0) return nullptr;
    for (int32_t i = 0; i < list->Count(); ++i)
        if (list->ItemAt(i)->fClassKey == classKey) return list->ItemAt(i);
    return list->ItemAt(0);
}

void ProjectPane::SetPlacements(const UUGrowableArray<PanePlacement>& placements) {
    fPlacements.RemoveAll();
    for (int32_t i = 0; i < placements.Count(); ++i) fPlacements.InsertAt(fPlacements.Count(), *placements.ItemAt(i));
    // An empty array leaves box, rotation, print fit, inner box and zoom as they were, while
    // FirstZoom and SecondZoom now answer a default placement's values.
    if (fPlacements.Count() == 0) return;
    const PanePlacement& first = *fPlacements.ItemAt(0);
    fBox = first.fBox;
    fRotation = first.fRotation;
    fPrintFit = first.fPrintFit;
    fInnerBox = first.fInnerBox;
    fZoom = first.fZoomLevel;
}

PanePlacement ProjectPane::Placement(int32_t l) const {
    if (l < 0 || l >= fPlacements.Count()) return PanePlacement();
    return *fPlacements.ItemAt(l);
}

// Reads the box and the first placement's zoom levels at this moment; changing either later leaves
// the stored view boxes as they are until this is called again.
void ProjectPane::SetViewArea(const UUBox& area) {
    fViewBox = PanePlacement::ViewBox(FirstZoom(), fBox, area);
    fZoomedViewBox = PanePlacement::ViewBox(SecondZoom(), fBox, area);
}

// --- Printing ----------------------------------------------------------------------------

UUBox ProjectPane::MappedPlacementBox(int32_t l, const BoxMapping& mapping) const {
    const PanePlacement placement = Placement(l);
    const UUBox mapped = mapping.MapBox(placement.fBox);
    // DrawPlacement hands this box to a BoxMapping together with the rotation, so a quarter turn
    // needs the sides exchanged: 100 x 40 becomes 40 x 100 about the same centre.
    return IsSideways(placement.fRotation) ? TurnedAboutCentre(mapped) : mapped;
}

void ProjectPane::DrawPlacement(int32_t l, const BoxMapping& mapping, MMSurface& surface, int32_t percent) const {
    if (l < 0 || l >= fPlacements.Count()) return;
    const PanePlacement& placement = *fPlacements.ItemAt(l);
    UUBox q = MappedPlacementBox(l, mapping);
    // Print fit 1 shrinks about the placement's own centre, 2 draws the placement toward the
    // destination's centre, and other values ignore the percentage.
    if (percent != 100) {
        if (fPrintFit == 1) {
            q = ScaledAboutCentre(q, percent);
        } else if (fPrintFit == 2) {
            // Shrink toward the centre of the mapping's destination.
            const UUBox destination = mapping.Destination();
            // For a destination from 0 to 1000 at 90 percent the target is 50 to 950, so a
            // placement from 100 to 300 lands at 140 to 320.
            q = BoxMapping(destination, ScaledAboutCentre(destination, percent)).MapBox(q);
        }
    }
    const BoxMapping drawing(fBox, q, placement.fRotation);
    UUBox clip = drawing.MapBox(fInnerBox);
    clip.ClipTo(surface.ClipBox());
    if (!clip.IsNotEmpty()) return;

    const UUBox oldClip = surface.ClipBox();
    surface.SetClip(clip);
    AssetDrawer drawer(surface, drawing);
    VisitBackToFront(drawer);
    // The caller's clip is back before the overlay art is drawn, so the art is not cut by the clip
    // set above.
    surface.SetClip(oldClip);

    if (placement.fOverlayArt != -1) {
        AIBlob art(placement.fOverlayArt);
        if (art.IsLoaded())
            AIDrawArt(art.Words(), surface, drawing.MapBox(fInnerBox), placement.fRotation, false, false, nullptr);
    }
}

int32_t ProjectPane::FitPercent(int32_t l, const UUBox& printableBox, const UUBox& pageBox) const {
    constexpr int32_t kWhole = 100;
    if (l < 0 || l >= fPlacements.Count() || fDocument == nullptr) return kWhole;
    const PanePlacement& placement = *fPlacements.ItemAt(l);
    if (placement.fPrintFit == 0) return kWhole;

    const UUBox& a = printableBox;
    const UUBox& b = pageBox;
    const int64_t across = std::max(1, fDocument->CellsAcrossDown().fX);
    const int64_t down = std::max(1, fDocument->CellsAcrossDown().fY);
    const int64_t w = fDocument->CellSize().fX, h = fDocument->CellSize().fY;
    const int64_t gx = fDocument->CellGap().fX, gy = fDocument->CellGap().fY;
    const int64_t aw = Width(a), ah = Height(a);
    // Data without a cell size or a printable area gives no proportions.
    if (w <= 0 || h <= 0 || aw <= 0 || ah <= 0) return kWhole;

    // The whole paper, and the paper on the device.
    const UUBox paper(0, 0, Sat(across * w + (across - 1) * gx), Sat(down * h + (down - 1) * gy));
    // Gaps scale as the cells do: a gap of 10 beside cells of 200 that print 600 wide becomes 10 x
    // 600 / 200 = 30. The check above has ruled out the zero divisors for which MulDiv answers -1.
    const int64_t dx = MulDiv(gx, aw, w), dy = MulDiv(gy, ah, h);
    const UUBox device(a.fLeft, a.fTop, Sat(a.fLeft + across * aw + (across - 1) * dx),
                       Sat(a.fTop + down * ah + (down - 1) * dy));
    const UUBox q = BoxMapping(paper, device).MapBox(placement.fBox);
    const int64_t qw = Width(q), qh = Height(q);
    if (qw <= 0 || qh <= 0) return kWhole;
    const UUPoint c = q.Center();

    // What the printer reaches (r) and the printable area (e).
    UUBox r, e;
    // Without gaps each cell is taken as a page of its own, and printable box and page box shift
    // together by whole cells. With a printable box from 0 to 600, a centre at 750 falls in column
    // 1, so both move by 600. A centre in no cell answers 100.
    if (gx == 0 && gy == 0) {
        bool found = false;
        for (int64_t row = 0; row < down && !found; ++row) {
            for (int64_t col = 0; col < across && !found; ++col) {
                const UUDelta shift(Sat(col * aw), Sat(row * ah));
                const UUBox t = a + shift;
                if (t.Contains(c)) {
                    r = b + shift;
                    e = t;
                    found = true;
                }
            }
        }
        if (!found) return kWhole;
    } else {
        // With a gap in either direction the whole grid counts as one area, and the page's margins
        // around the printable box are kept: page edge 620, printable edge 600 and device edge
        // 1230 give 620 - 600 + 1230 = 1250.
        r = UUBox(b.fLeft, b.fTop, Sat(int64_t{b.fRight} - a.fRight + device.fRight),
                  Sat(int64_t{b.fBottom} - a.fBottom + device.fBottom));
        e = device;
    }
    if (r.ContainsBox(q)) return kWhole;

    int64_t result;
    if (placement.fPrintFit == 1) {
        // Shrink about the placement's own centre.
        int64_t wx = qw, hy = qh;
        // The full size stands for no overhang; it yields 200, which the clamp cuts to 100. An
        // overhanging side puts in the room from the centre to the reach instead: for q from 0 to
        // 200 and a reach starting at 20, wx is 100 - 20 = 80.
        if (q.fLeft < r.fLeft) wx = int64_t{c.fX} - r.fLeft;
        if (q.fRight > r.fRight && wx >= int64_t{r.fRight} - c.fX) wx = int64_t{r.fRight} - c.fX;
        if (q.fTop < r.fTop) hy = int64_t{c.fY} - r.fTop;
        if (q.fBottom > r.fBottom && hy >= int64_t{r.fBottom} - c.fY) hy = int64_t{r.fBottom} - c.fY;
        // The room covers one side only, so it is compared with half the size, hence 200 and not
        // 100: 80 x 200 / 200 = 80 percent.
        result = std::min(wx * 200 / qw, hy * 200 / qh);
    } else {
        // Shrink toward the printable area's centre.
        const UUPoint ec = e.Center();
        // A side within reach asks for 100; another asks for the distance from centre to reach
        // over the distance from centre to edge. With the centre at 500, the reach at 100 and the
        // edge at 0, that is 400 x 100 / 500 = 80. The smallest of the four decides.
        const int64_t left = q.fLeft > r.fLeft ? kWhole : MulDiv(int64_t{ec.fX} - r.fLeft, kWhole, int64_t{ec.fX} - q.fLeft);
        const int64_t top = q.fTop > r.fTop ? kWhole : MulDiv(int64_t{ec.fY} - r.fTop, kWhole, int64_t{ec.fY} - q.fTop);
        const int64_t right =
            q.fRight < r.fRight ? kWhole : MulDiv(int64_t{r.fRight} - ec.fX, kWhole, int64_t{q.fRight} - ec.fX);
        const int64_t bottom =
            q.fBottom < r.fBottom ? kWhole : MulDiv(int64_t{r.fBottom} - ec.fY, kWhole, int64_t{q.fBottom} - ec.fY);
        result = std::min({left, top, right, bottom});
    }
    // A reach that does not hold the placement's centre would ask for a
    // negative size: nothing of it is printed rather than a mirrored image.
    return static_cast<int32_t>(std::clamp<int64_t>(result, 0, kWhole));
}

// --- Visitors ----------------------------------------------------------------------------

bool FindThePattern::Visit(Asset& asset) {
    // A pattern with location mode 0 does not count as found, and the walk goes on behind it.
    if (asset.Kind() != kAssetKindPattern || asset.LocationMode() == 0) return true;
    fFound = &asset;
    return false;
}

bool FindTheBorder::Visit(Asset& asset) {
    if (asset.Kind() != kAssetKindBorder || asset.LocationMode() == 0) return true;
    fFound = &asset;
    return false;
}

// Answers true even after a match, so that the walk collects every cookie instead of ending at the
// first.
bool FindTheCookie::Visit(Asset& asset) {
    if (asset.Kind() == kAssetKindCookie) fFound.push_back(&asset);
    return true;
}

bool FindTheRemovables::Visit(Asset& asset) {
    if (asset.Flags().IsRemovable()) fFound.push_back(&asset);
    return true;
}

bool RequiredProcessor::Visit(Asset& asset) {
    asset.AddRequiredPacks(fTable);
    return true;
}
