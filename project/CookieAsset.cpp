#include "project/CookieAsset.h"

#include "engine/MMPhotoImage.h"
#include "engine/MMScriptFile.h"
#include "engine/MMSurface.h"
#include "foundation/UUStream.h"
#include "project/AIAsset.h"
#include "project/AIDrawer.h"
#include "project/AIParser.h"
#include "project/BoxMapping.h"
#include "project/PaperDefinition.h"
#include "project/PhotoTable.h"
#include "project/ProjectPane.h"
#include "project/RequiredResourceManager.h"

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// The value column of a ready-made row and the row of a photo asset that
// holds its cookieIndex.
constexpr int32_t kRowValue = 2;
constexpr int32_t kCookieIndexRow = 7;

bool IsSideways(int32_t degrees) { return degrees == 90 || degrees == 270; }

// The shape's colour layers take the pattern's colours by region number;
// without a pattern each goes back to its own default colour.
void MatchShapeColors(AIInfo& shape, const AIInfo* pattern) {
    shape.BumpLayerCounters();
    for (int32_t s = 0; s < shape.ColorLayerCount(); ++s) {
        AIInfo::ColorLayer& layer = shape.ColorLayerAt(s);
        if (pattern == nullptr) {
            layer.SetColorOrDefault(MMColor());
            continue;
        }
        for (int32_t p = 0; p < pattern->ColorLayerCount(); ++p) {
            if (layer.IsSameRegion(pattern->ColorLayerAt(p))) layer.SetColorOrDefault(pattern->ColorLayerAt(p).fDefaultColor);
        }
    }
}

// Turns the photo as the drawing turns its shape: the flips first, then a
// quarter turn for a sideways drawing. MMPhotoImage::Rotate turns the photo
// a quarter counter-clockwise as seen, while the drawing turns clockwise:
// a half turn (both flips inverted) goes with the quarter turn of a drawing
// turned 90 degrees and with the half turn of one turned 180, so that the
// photo always turns with its frame. Undo (true) takes the same steps back
// so that the photo ends as it was: another quarter turn makes a half turn,
// which the inverted flips take back.
void TurnPhoto(MMPhotoImage& photo, int32_t rotation, bool horizFlip, bool vertFlip, bool undo) {
    bool h = horizFlip, v = vertFlip;
    if (rotation == 90 || rotation == 180) {
        h = !h;
        v = !v;
    }
    if (undo && IsSideways(rotation)) {
        photo.Rotate();
        h = !h;
        v = !v;
    }
    if (h) photo.FlipHorizontal();
    if (v) photo.FlipVertical();
    if (!undo && IsSideways(rotation)) photo.Rotate();
}

} // namespace

void DrawCookie(const CookieData& entry, MMSurface& surface, const UUBox& box, int32_t rotation, bool horizFlip,
                bool vertFlip, const AIBaseAsset* pattern) {
    AIBlob blob;
    if (entry.ShapeID() == -1 || !blob.Load(entry.ShapeID())) return;
    const std::unique_ptr<AIInfo> info = GrabAIInfo(blob.Words(), false);
    if (!info) return;
    info->SetLayerEnabled(kClipLayerName, false);

    const int32_t turn = NormalizeRotation(rotation);
    const BoxMapping mapping(info->Bounds(), box, turn, horizFlip, vertFlip);
    MMPhotoImage* photo = entry.Photo();
    if (photo != nullptr && photo->HasImage()) {
        const UUBox kept = surface.ClipBox();
        surface.SetClip(mapping.MapBox(entry.CropBox()).Intersection(kept));
        TurnPhoto(*photo, turn, horizFlip, vertFlip, false);
        (void)photo->Draw(surface, mapping.MapBox(entry.PhotoBox()));
        TurnPhoto(*photo, turn, horizFlip, vertFlip, true);
        surface.SetClip(kept);
    }

    MatchShapeColors(*info, pattern != nullptr ? pattern->Info() : nullptr);
    AIDrawArt(blob.Words(), surface, box, turn, horizFlip, vertFlip, info.get());
}

// --- CookieAsset ------------------------------------------------------------------------------

CookieAsset::CookieAsset(ProjectPane& pane, const AssetFields& fields, int32_t cookieIndex)
    : Asset(pane, kAssetKindCookie, fields), fCookieIndex(cookieIndex) {
    const CookieData* entry = Entry();
    AIBlob blob;
    if (entry == nullptr || entry->ShapeID() == -1 || !blob.Load(entry->ShapeID())) return;
    const std::unique_ptr<AIInfo> info = GrabAIInfo(blob.Words(), false);
    if (info) FitBoxTo(info->Bounds().Size());
}

CookieData* CookieAsset::Entry() const {
    return PhotoTable::Groups().FindPhoto(AssetClass(), fCookieIndex);
}

void CookieAsset::SetCookieIndex(int32_t cookieIndex) {
    fCookieIndex = cookieIndex;
    Invalidate();
}

void CookieAsset::FitToShape() {
    if (const CookieData* entry = Entry()) FitBoxTo(entry->ShapeBounds());
}

void CookieAsset::FitBoxTo(UUDelta size) {
    if (IsSideways(Rotation())) std::swap(size.fDx, size.fDy);
    const UUBox box = Location();
    UUBox fitted = box;
    FitBoxToAspect(fitted, size);
    // Fitting a box that has the proportions already, to the unit, could
    // still take a unit off one side: such a box stays.
    const int64_t dw = std::llabs((int64_t{fitted.fRight} - fitted.fLeft) - (int64_t{box.fRight} - box.fLeft));
    const int64_t dh = std::llabs((int64_t{fitted.fBottom} - fitted.fTop) - (int64_t{box.fBottom} - box.fTop));
    if (dw + dh > 1) SetBox(fitted);
}

bool CookieAsset::WriteBinary(UUWriter& stream) const {
    if (!Asset::WriteBinary(stream)) return false;
    return stream.WriteLongs(&fCookieIndex, 1);
}

void CookieAsset::AddRequiredPacks(RequiredResourceManager& table) const {
    Asset::AddRequiredPacks(table);
    table.AddUsedPhoto(AssetClass(), fCookieIndex);
}

void CookieAsset::Draw(MMSurface& surface, const UUBox& box, int32_t extraRotation) const {
    const CookieData* entry = Entry();
    if (entry == nullptr) return;
    const auto* pattern = dynamic_cast<const PatternAsset*>(Pane().FindPattern());
    if (pattern != nullptr && pattern->Info() == nullptr) pattern = nullptr;
    const auto turn = static_cast<int32_t>((int64_t{Rotation()} + extraRotation) % 360);
    DrawCookie(*entry, surface, box, turn < 0 ? turn + 360 : turn, HorizFlip(), VertFlip(), pattern);
}

bool CookieAsset::WriteTextDump(UUWriter& stream, const char* namePrefix) const {
    if (!Asset::WriteTextDump(stream, namePrefix)) return false;
    return WriteDumpLine(stream, ",\r\n    { cookieIndex(%d) }", fCookieIndex);
}

// --- Registration -----------------------------------------------------------------------------

bool RegisterCookieAssetKind() {
    AssetKindMakers makers;
    makers.fRead = [](ProjectPane& pane, const AssetFields& fields, UURandomAccessStream& stream) -> std::unique_ptr<Asset> {
        int32_t cookieIndex = 0;
        if (!stream.ReadLongs(&cookieIndex, 1)) return nullptr;
        return std::make_unique<CookieAsset>(pane, fields, cookieIndex);
    };
    makers.fFromRows = [](ProjectPane& pane, const AssetFields& fields, const AssetRows& rows) -> std::unique_ptr<Asset> {
        return std::make_unique<CookieAsset>(pane, fields, rows.fTable.LongAt(rows.Row(kCookieIndexRow), kRowValue));
    };
    makers.fCreate = [](ProjectPane& pane, const AssetFields& fields,
                        const AssetConstructionInfo& info) -> std::unique_ptr<Asset> {
        const int32_t cookieIndex = info.fTag == AssetConstructionInfo::kCookieIndex ? info.fValue : 0;
        return std::make_unique<CookieAsset>(pane, fields, cookieIndex);
    };
    return AssetFactory::Register(kAssetKindCookie, std::move(makers));
}
