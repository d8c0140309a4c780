#include "project/AIAsset.h"

#include "engine/MMBitmap.h"
#include "engine/MMCursor.h"
#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMImageDescription.h"
#include "engine/MMPhotoImage.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSurface.h"
#include "foundation/ALAllocator.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUStream.h"
#include "framework/Edition.h"
#include "project/AIDrawer.h"
#include "project/AssetMolecule.h"
#include "project/BoxMapping.h"
#include "project/ContentCatalog.h"
#include "project/PaperDefinition.h"
#include "project/ProjectDocument.h"
#include "project/ProjectPane.h"
#include "project/RequiredResourceManager.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The value column of a ready-made row (behind the row's 16-bit tag) and the
// row of a clip-art based asset that holds its blob id.
constexpr int32_t kRowValue = 2;
constexpr int32_t kBlobRow = 7;

// Paper units per inch of a pane without a document (previews, tests).
constexpr int32_t kFreeStandingFaceDPI = 100;

// The most pattern cells one drawing lays out and the most boxes one border
// element is repeated into; art asking for more lays out nothing (no real
// design comes near either, and data must not make a drawing run for ever).
constexpr int64_t kMaxPatternCells = 65536;
constexpr int64_t kMaxElementBoxes = 4096;

// The sizes of a border's location that its element margins are measured
// against: a letter page's width and height in hundredths of an inch.
constexpr int64_t kMarginWidthBase = 8500;
constexpr int64_t kMarginHeightBase = 11000;

int32_t Sat(int64_t value) { return UUDefaultGeometryTraits::Saturate(value); }

int64_t Width(const UUBox& box) { return int64_t{box.fRight} - box.fLeft; }
int64_t Height(const UUBox& box) { return int64_t{box.fBottom} - box.fTop; }
bool HasArea(const UUBox& box) { return box.fLeft < box.fRight && box.fTop < box.fBottom; }
bool IsSideways(int32_t degrees) { return degrees == 90 || degrees == 270; }

// The document's paper units per inch; kFreeStandingFaceDPI for a pane
// without a document or a document without a positive one.
int32_t FaceDPIOf(const Asset& asset) {
    const ProjectDocument* document = asset.Document();
    const int32_t dpi = document != nullptr ? document->FaceDPI() : 0;
    return dpi > 0 ? dpi : kFreeStandingFaceDPI;
}

// Whether the box already has the size's proportions as closely as whole
// units allow: one of its sides is the exact length for the other, truncated
// (what FitBoxToAspect leaves). Fitting such a box again would take a unit
// off the other side, so a box read back from a project file would shrink
// on save and open.
bool IsFittedToAspect(const UUBox& box, const UUDelta& size) {
    const int64_t w = size.fDx, h = size.fDy;
    if (w <= 0 || h <= 0 || !HasArea(box)) return true; // FitBoxToAspect leaves these as they are
    // Height truncated: 0 <= h x bw - w x bh < w; width truncated:
    // 0 <= w x bh - h x bw < h.
    const int64_t wide = h * Width(box) - w * Height(box);
    return (wide >= 0 && wide < w) || (wide <= 0 && -wide < h);
}

// Shows the wait cursor of the asset's stage for the life of the scope:
// begins one wait when the asset has a molecule with a cursor state and ends
// exactly that one.
class WaitScope {
public:
    explicit WaitScope(const Asset& asset) {
        if (asset.Molecule() != nullptr) fCursors = asset.Molecule()->CursorState();
        if (fCursors != nullptr) fCursors->BeginWait();
    }
    ~WaitScope() {
        if (fCursors != nullptr) fCursors->EndWait();
    }
    WaitScope(const WaitScope&) = delete;
    WaitScope& operator=(const WaitScope&) = delete;

private:
    MMStageCursors* fCursors = nullptr;
};

// A layer name of a border element: the decimal number.
struct ElementName {
    explicit ElementName(int64_t number) { std::snprintf(fText, sizeof fText, "%lld", static_cast<long long>(number)); }
    char fText[24];
};

// The pixels of a 32-bit surface as a photo that draws upright: the rows are
// copied top to bottom into a new bitmap and then turned over, since photos
// keep their top row last.
MMPhotoImage PictureOf(const MMSurface& surface) {
    MMBitmap pixels;
    if (!surface.GetBitmap(pixels) || pixels.fBitsPerPixel != 32 || !HasArea(pixels.fBounds)) return MMPhotoImage();
    UUOwned<MMRotatableBitmapWithPixels> bitmap =
        MMMakeRotatableBitmap(pixels.fBounds, pixels.fDepthCode, ALObjectAllocator.load());
    if (!bitmap.IsSet()) return MMPhotoImage();
    const UUBox& box = pixels.fBounds;
    const size_t rowBytes = static_cast<size_t>(Width(box)) * 4;
    for (int32_t y = box.fTop; y < box.fBottom; ++y) {
        std::memcpy(bitmap->fPixelBase + (int64_t{y} - box.fTop) * bitmap->fRowStride, pixels.PixelAddress(box.fLeft, y),
                    rowBytes);
    }
    // Where the art left the surface clear, the picture lets the page show.
    bitmap->fTransferMode = kMMTransferBlend;
    MMPhotoImage picture(std::move(bitmap), UUOwned<MMPalette256>());
    picture.FlipVertical();
    return picture;
}

} // namespace

// --- AIBaseAsset ------------------------------------------------------------------------------

AIBaseAsset::AIBaseAsset(ProjectPane& pane, int32_t kind, const AssetFields& fields, int32_t blobID,
                         bool withLayerBounds)
    : Asset(pane, kind, fields) {
    SetBlob(blobID, withLayerBounds);
}

AIBaseAsset::~AIBaseAsset() = default;

// Takes the id, grabs the art's info (with each layer's bounds when asked)
// from the blob, and for an asset that keeps its aspect fits its box about
// its centre to the art's proportions (turned when the asset is sideways).
// The blob itself is released again: an asset keeps only its info.
void AIBaseAsset::SetBlob(int32_t blobID, bool withLayerBounds) {
    if (blobID == fBlobID) return;
    fBlobID = blobID;
    fInfo.reset();
    if (blobID != -1) {
        AIBlob blob;
        if (blob.Load(blobID)) fInfo = GrabAIInfo(blob.Words(), withLayerBounds);
    }
    if (blobID != -1 && Flags().KeepsAspect() && fInfo) {
        const UUBox& bounds = fInfo->Bounds();
        UUDelta size(Sat(Width(bounds)), Sat(Height(bounds)));
        if (IsSideways(Rotation())) std::swap(size.fDx, size.fDy);
        UUBox box = Location();
        if (!IsFittedToAspect(box, size)) {
            FitBoxToAspect(box, size);
            SetBox(box);
        }
    }
    Invalidate();
}

void AIBaseAsset::AddRequiredPacks(RequiredResourceManager& table) const {
    Asset::AddRequiredPacks(table);
    if (fBlobID != -1) table.AddPack(static_cast<int16_t>(fBlobID >> 16));
}

bool AIBaseAsset::WriteBinary(UUWriter& stream) const {
    if (!Asset::WriteBinary(stream)) return false;
    return stream.WriteLongs(&fBlobID, 1);
}

bool AIBaseAsset::WriteTextDump(UUWriter& stream, const char* namePrefix) const {
    if (!Asset::WriteTextDump(stream, namePrefix)) return false;
    if (CurrentEditionKind() != EditionKind::kFenk) return WriteDumpLine(stream, ",\r\n    { blobID(%d) }", fBlobID);
    const UUFixedString name = BlobIdName(fBlobID);
    return WriteDumpLine(stream, ",\r\n    { blobID(%s) }", name.Text());
}

int32_t AIBaseAsset::DrawingRotation(int32_t extraRotation) const {
    const int64_t sum = (int64_t{Rotation()} + extraRotation) % 360;
    return static_cast<int32_t>(sum < 0 ? sum + 360 : sum);
}

// --- AIAsset ----------------------------------------------------------------------------------

AIAsset::AIAsset(ProjectPane& pane, const AssetFields& fields, int32_t blobID)
    : AIBaseAsset(pane, kAssetKindClipArt, fields, blobID, false) {}

void AIAsset::Draw(MMSurface& surface, const UUBox& box, int32_t extraRotation) const {
    AIBlob blob;
    if (BlobID() == -1 || !blob.Load(BlobID())) return;
    AIDrawArt(blob.Words(), surface, box, DrawingRotation(extraRotation), HorizFlip(), VertFlip(), Info());
}

// --- PatternAsset -----------------------------------------------------------------------------

PatternAsset::PatternAsset(ProjectPane& pane, const AssetFields& fields, int32_t blobID)
    : AIBaseAsset(pane, kAssetKindPattern, fields, blobID, false) {}

// A cell is the pane's pattern scale in percent of two inches of the pane,
// measured in art units (the location mapped onto the art's box), its sides
// exchanged when the drawing is sideways. Cells start at the art box's
// top-left and cover it, the last column and row reaching past it.
bool PatternAsset::LayOutCells(const UUBox& target, int32_t rotation, Cells& cells) const {
    cells = Cells();
    if (Info() == nullptr) return false;
    const UUBox art = Info()->Bounds();
    const UUBox location = Location();
    if (!HasArea(art) || !HasArea(location)) return false;
    const int32_t dpi = FaceDPIOf(*this);
    const UUDelta inch = BoxMapping(location, art).MapDelta(UUDelta(dpi, dpi));
    const bool sideways = rotation != 0 && rotation != 180;
    const double sw = sideways ? inch.fDy : inch.fDx;
    const double sh = sideways ? inch.fDx : inch.fDy;
    const double scale = Pane().PatternScale();
    const double cellW = scale * sw * 2 * 0.01;
    const double cellH = scale * sh * 2 * 0.01;
    if (!(cellW >= 1) || !(cellH >= 1)) return false;
    const auto count = [](int64_t length, double cell) {
        auto n = static_cast<int64_t>(static_cast<double>(length) / cell);
        if (static_cast<double>(n) * cell < static_cast<double>(length)) ++n;
        return n;
    };
    const int64_t nx = count(Width(art), cellW);
    const int64_t ny = count(Height(art), cellH);
    if (nx <= 0 || ny <= 0 || nx * ny > kMaxPatternCells) return false;
    cells.fColumns = static_cast<int32_t>(nx);
    cells.fRows = static_cast<int32_t>(ny);
    cells.fBoxes = std::make_unique<UUBox[]>(static_cast<size_t>(nx * ny));
    for (int64_t x = 0; x < nx; ++x) {
        for (int64_t y = 0; y < ny; ++y) {
            const auto left = static_cast<int64_t>(art.fLeft + static_cast<double>(x) * cellW);
            const auto top = static_cast<int64_t>(art.fTop + static_cast<double>(y) * cellH);
            const auto right = static_cast<int64_t>(static_cast<double>(left) + cellW);
            const auto bottom = static_cast<int64_t>(static_cast<double>(top) + cellH);
            cells.fBoxes[static_cast<size_t>(x * ny + y)] = UUBox(Sat(left), Sat(top), Sat(right), Sat(bottom));
        }
    }
    BoxMapping(art, target, rotation).MapBoxesInPlace(cells.fBoxes.get(), cells.fColumns * cells.fRows);
    return true;
}

// On a drawing surface the first cell is rendered once, into an offscreen
// picture of the cell's own box, and that picture is stretched into every
// cell; on any other surface (printing) each cell is drawn as vector art.
void PatternAsset::Draw(MMSurface& surface, const UUBox& target, int32_t extraRotation) const {
    auto* drawing = dynamic_cast<MMDrawingSurface*>(&surface);
    std::optional<WaitScope> wait;
    if (drawing != nullptr) wait.emplace(*this);
    const int32_t rotation = DrawingRotation(extraRotation);
    AIBlob blob;
    Cells cells;
    if (BlobID() != -1 && blob.Load(BlobID()) && LayOutCells(target, rotation, cells)) {
        const int32_t n = cells.fColumns * cells.fRows;
        if (drawing != nullptr) {
            const UUBox first = cells.fBoxes[0];
            UUOwned<WinMMOffscreenSurface> offscreen = MakeOffscreenSurface(32, first, drawing->Palette());
            if (offscreen.IsSet()) {
                // The cell starts clear, not black: art that leaves gaps
                // shows the page between its shapes.
                MMFillAlpha(*offscreen, first, kMMClear);
                AIDrawArt(blob.Words(), *offscreen, first, rotation, HorizFlip(), false, Info());
                const MMPhotoImage picture = PictureOf(*offscreen);
                offscreen->ReleaseResources();
                for (int32_t k = 0; k < n && picture.HasImage(); ++k) picture.Draw(surface, cells.fBoxes[k]);
            }
        } else {
            for (int32_t k = 0; k < n; ++k)
                AIDrawArt(blob.Words(), surface, cells.fBoxes[k], rotation, HorizFlip(), false, Info());
        }
    }
    // The border takes the pattern's colours, and photos in shapes, which
    // show the pattern through, are drawn again.
    if (auto* border = dynamic_cast<BorderAsset*>(Pane().FindBorder())) {
        border->MatchColors(dynamic_cast<const AIBaseAsset*>(Pane().FindPattern()));
        border->Invalidate();
    }
    for (Asset* cookie : Pane().ListCookies()) cookie->Invalidate();
}

// --- BorderAsset ------------------------------------------------------------------------------

BorderAsset::BorderAsset(ProjectPane& pane, const AssetFields& fields, int32_t blobID)
    : AIBaseAsset(pane, kAssetKindBorder, fields, blobID, true) {}

void BorderAsset::MatchColors(const AIBaseAsset* pattern) const {
    AIInfo* info = Info();
    if (info == nullptr) return;
    info->BumpLayerCounters();
    // A pattern whose art did not load has no colour layers to match.
    const AIInfo* patternInfo = pattern != nullptr ? pattern->Info() : nullptr;
    if (pattern != nullptr && patternInfo == nullptr) return;
    for (int32_t b = 0; b < info->ColorLayerCount(); ++b) {
        AIInfo::ColorLayer& layer = info->ColorLayerAt(b);
        if (patternInfo == nullptr) {
            layer.SetColorOrDefault(MMColor());
            continue;
        }
        for (int32_t p = 0; p < patternInfo->ColorLayerCount(); ++p) {
            const AIInfo::ColorLayer& match = patternInfo->ColorLayerAt(p);
            if (layer.IsSameRegion(match)) layer.SetColorOrDefault(match.fDefaultColor);
        }
    }
}

// Each numbered layer that is switched on is drawn alone, from the highest
// number down, laid into the boxes FitToArt gives; every other layer is off
// meanwhile. Afterwards every layer's switch is what it was.
void BorderAsset::Draw(MMSurface& surface, const UUBox& target, int32_t extraRotation) const {
    const bool onScreen = dynamic_cast<MMDrawingSurface*>(&surface) != nullptr;
    std::optional<WaitScope> wait;
    UUBox grown = target;
    if (onScreen) {
        wait.emplace(*this);
    } else {
        // A printed border reaches one unit past its box on every side.
        grown = UUBox(Sat(int64_t{target.fLeft} - 1), Sat(int64_t{target.fTop} - 1), Sat(int64_t{target.fRight} + 1),
                      Sat(int64_t{target.fBottom} + 1));
    }
    MatchColors(dynamic_cast<const AIBaseAsset*>(Pane().FindPattern()));
    AIInfo* info = Info();
    AIBlob blob;
    if (info == nullptr || BlobID() == -1 || !blob.Load(BlobID())) return;
    const int32_t rotation = DrawingRotation(extraRotation);

    // The switches of every layer name (the first layer of a name answers
    // for it), to be put back.
    std::vector<std::pair<std::string, bool>> saved;
    for (auto it = info->Layers().Begin(); it != info->Layers().End(); ++it)
        saved.emplace_back(it.Value()->fName, info->IsLayerEnabled(it.Value()->fName));
    const int32_t n = info->Layers().Count();
    std::vector<uint8_t> elementOn(static_cast<size_t>(n) + 1, 0);
    for (int32_t k = 1; k <= n; ++k) elementOn[static_cast<size_t>(k)] = info->IsLayerEnabled(ElementName(k).fText);

    info->DisableAllLayers();
    for (int32_t i = n; i >= 1; --i) {
        if (!elementOn[static_cast<size_t>(i)]) continue;
        const ElementName name(i);
        info->SetLayerEnabled(name.fText, true);
        const UUBox element = info->LayerBounds(name.fText);
        int32_t count = 0;
        std::unique_ptr<UUBox[]> boxes;
        if (HasArea(element)) boxes = FitToArt(i, grown, element, &count, rotation);
        if (boxes) {
            info->SetPlacement(boxes.get(), count, i);
            AIDrawArt(blob.Words(), surface, grown, rotation, HorizFlip(), false, info);
            info->SetPlacement(nullptr, 0, 0);
        }
        // Off again before the next element, whether or not it was drawn.
        info->SetLayerEnabled(name.fText, false);
    }
    for (const auto& [layerName, enabled] : saved) info->SetLayerEnabled(layerName.c_str(), enabled);
}

// Elements 1 to 8 are single pieces: 1 to 4 the top-left, top-right,
// bottom-left and bottom-right corners, 5 and 7 the top and bottom middles,
// 6 and 8 the right and left middles (for art whose box starts at (0, 0));
// 9 and 11 are rows along the top and bottom, 10 and 12 columns along the
// right and left. The art is
// first widened or heightened about its centre to the target's proportions
// (turned for a sideways drawing, so that it maps onto the target unstretched).
std::unique_ptr<UUBox[]> BorderAsset::FitToArt(int32_t element, const UUBox& target, const UUBox& elementBounds,
                                               int32_t* count, int32_t rotation) const {
    int32_t dummy = 0;
    int32_t& n = count != nullptr ? *count : dummy;
    n = 0;
    if (element < 1 || element > kElementCount || Info() == nullptr) return nullptr;
    const UUBox location = Location();
    const UUBox art = Info()->Bounds();
    const UUBox& e = elementBounds;
    const int64_t ew = Width(e);
    const int64_t eh = Height(e);
    if (!HasArea(location) || !HasArea(art) || !HasArea(target) || ew <= 0 || eh <= 0) return nullptr;

    // The margin kept free at the ends of rows and columns, in art units.
    const int64_t dpi = FaceDPIOf(*this);
    const int64_t w0 = Width(location) * dpi / kMarginWidthBase;
    const int64_t h0 = Height(location) * dpi / kMarginHeightBase;
    const UUDelta mapped = BoxMapping(location, art, rotation).MapDelta(UUDelta(Sat(w0), Sat(h0)));
    const int64_t ux = std::llabs(mapped.fDx) / Width(location) * w0;
    const int64_t uy = std::llabs(mapped.fDy) / Height(location) * h0;

    UUBox t = art;
    UUDelta proportions(Sat(Width(target)), Sat(Height(target)));
    if (IsSideways(rotation)) std::swap(proportions.fDx, proportions.fDy);
    FitBoxToAspectPhoto(t, proportions);

    const int64_t tl = t.fLeft, tt = t.fTop;
    int64_t left = 0, top = 0;
    enum { kSingle, kRow, kColumn } kind = kSingle;
    switch (element) {
    case 1: left = tl + e.fLeft; top = tt + e.fTop; break;
    case 2: left = e.fLeft - tl; top = tt + e.fTop; break;
    case 3: left = tl + e.fLeft; top = e.fTop - tt; break;
    case 4: left = e.fLeft - tl; top = e.fTop - tt; break;
    case 5: left = e.fLeft; top = tt + e.fTop; break;
    case 6: left = e.fLeft - tl; top = e.fTop; break;
    case 7: left = e.fLeft; top = e.fTop - tt; break;
    case 8: left = tl + e.fLeft; top = e.fTop; break;
    case 9: kind = kRow; top = tt + e.fTop; break;
    case 10: kind = kColumn; left = e.fLeft - tl; break;
    case 11: kind = kRow; top = e.fTop - tt; break;
    default: kind = kColumn; left = tl + e.fLeft; break; // 12
    }

    if (kind == kSingle) {
        auto boxes = std::make_unique<UUBox[]>(2);
        boxes[0] = UUBox(Sat(left), Sat(top), Sat(left + ew), Sat(top + eh));
        boxes[1] = t;
        n = 1;
        return boxes;
    }
    // A row or column: as many whole elements as fit between the margins,
    // the room left over shared out as gaps, the run centred.
    const bool row = kind == kRow;
    const int64_t size = row ? ew : eh;
    const int64_t margin = row ? ux : uy;
    const int64_t avail = (row ? Width(t) : Height(t)) - margin;
    const int64_t fits = avail / size;
    if (fits <= 0 || fits > kMaxElementBoxes) return nullptr;
    const int64_t gap = (avail % size) / fits;
    const int64_t start = (row ? tl : tt) + margin / 2 + (margin != 0 ? (avail % margin) / 2 : 0);
    auto boxes = std::make_unique<UUBox[]>(static_cast<size_t>(fits) + 1);
    for (int64_t k = 0; k < fits; ++k) {
        const int64_t from = start + k * (size + gap);
        boxes[static_cast<size_t>(k)] = row ? UUBox(Sat(from), Sat(top), Sat(from + size + gap), Sat(top + eh))
                                            : UUBox(Sat(left), Sat(from), Sat(left + ew), Sat(from + size + gap));
    }
    boxes[static_cast<size_t>(fits)] = t;
    n = static_cast<int32_t>(fits);
    return boxes;
}

// --- Registration -----------------------------------------------------------------------------

namespace {

template <class Kind>
AssetKindMakers MakersOf() {
    AssetKindMakers makers;
    makers.fRead = [](ProjectPane& pane, const AssetFields& fields, UURandomAccessStream& stream) -> std::unique_ptr<Asset> {
        int32_t blobID = -1;
        if (!stream.ReadLongs(&blobID, 1)) return nullptr;
        return std::make_unique<Kind>(pane, fields, blobID);
    };
    makers.fFromRows = [](ProjectPane& pane, const AssetFields& fields, const AssetRows& rows) -> std::unique_ptr<Asset> {
        return std::make_unique<Kind>(pane, fields, rows.fTable.LongAt(rows.Row(kBlobRow), kRowValue));
    };
    makers.fCreate = [](ProjectPane& pane, const AssetFields& fields,
                        const AssetConstructionInfo& info) -> std::unique_ptr<Asset> {
        const int32_t blobID = info.fTag == AssetConstructionInfo::kBlobID ? info.fValue : -1;
        return std::make_unique<Kind>(pane, fields, blobID);
    };
    return makers;
}

} // namespace

bool RegisterAIAssetKinds() {
    const bool clipArt = AssetFactory::Register(kAssetKindClipArt, MakersOf<AIAsset>());
    const bool pattern = AssetFactory::Register(kAssetKindPattern, MakersOf<PatternAsset>());
    const bool border = AssetFactory::Register(kAssetKindBorder, MakersOf<BorderAsset>());
    return clipArt && pattern && border;
}
