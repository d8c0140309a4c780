/*
 * Turns class records of a content pack into class info objects, which then make assets and draw
 * previews. MakeAssetClassInfo picks the subclass from the kind tag, has ReadBase fill the shared
 * fields and then appends the blob or bitmap table, if the subclass uses one. Blob and bitmap rows
 * are read into arrays once, while the class is made; the preview table is opened again for each
 * tool tip or preview picture. Classes of blob-based kinds can later be joined through MergeFrom.
 */
#include "project/AssetClassInfo.h"

#include "engine/MMDrawingSurfaceBlit.h"
#include "engine/MMPictureHandle.h"
#include "engine/MMScriptFile.h"
#include "project/AIDrawer.h"
#include "project/AIParser.h"
#include "project/CatalogRecord.h"
#include "project/CookieAsset.h"
#include "project/ContentCatalog.h"
#include "project/PaperDefinition.h"
#include "project/PhotoTable.h"

#include <new>

namespace {

// Class record tags.
constexpr int16_t kTagKind = 0;
constexpr int16_t kTagClassKey = 1;
constexpr int16_t kTagLocationMode = 2;
constexpr int16_t kTagPreviewTable = 3;
constexpr int16_t kTagBaseSize = 4;
constexpr int16_t kTagHitTestByPixel = 5;
constexpr int16_t kTagPlacementMode = 6;
constexpr int16_t kTagBlobTable = 7;
constexpr int16_t kTagBitmapTable = 8;

// Preview table, row 0.
constexpr int32_t kPreviewPictureColumn = 0;
constexpr int32_t kToolTipColumn = 24;

// Blob table rows: key, blob id. Bitmap table rows: value, text.
constexpr int32_t kBlobKeyColumn = 0;
constexpr int32_t kBlobIDColumn = 4;
constexpr int32_t kBlobRowWidth = 8;
constexpr int32_t kBitmapValueColumn = 0;
constexpr int32_t kBitmapNameColumn = 4;
constexpr int32_t kBitmapRowWidth = 8;

// An int32 of row 0 of a table, when the row holds it; else the fallback.
int32_t RowZeroLong(int32_t tableID, int32_t column, int32_t fallback) {
    if (tableID == -1) return fallback;
    const MMScriptTable table(tableID);
    // The whole four-byte value must lie inside the row. Column 24 needs rows of at least 28
    // bytes, so a table with 24-byte rows gives the fallback there, although its value at column 0
    // can still be read.
    if (table.RowCount() < 1 || column + 4 > table.RowWidth()) return fallback;
    return table.LongAt(0, column);
}

} // namespace

// --- The base ---------------------------------------------------------------------------

AssetClassInfoBase::~AssetClassInfoBase() = default;

bool AssetClassInfoBase::ReadBase(const CatalogRecord& record, const ContentPack* pack) {
    // Both tags are tested before any field is written, so a refused record leaves the object at
    // its defaults.
    if (!record.Has(kTagKind) || !record.Has(kTagClassKey)) return false;
    fKind = record.Long(kTagKind, 0);
    fClassKey = record.Long(kTagClassKey, 0);
    fLocationMode = record.Long(kTagLocationMode, 0);
    fBaseSizePercent = record.Long(kTagBaseSize, 0);
    fHitTestByPixel = record.Long(kTagHitTestByPixel, 0);
    fPlacementMode = record.Long(kTagPlacementMode, 0);
    // A tag without rows becomes -1, the value that RowZeroLong and ToolTipText take to mean that
    // there is no table to open.
    fPreviewTable = record.Count(kTagPreviewTable) > 0 ? record.ResourceID(kTagPreviewTable) : -1;
    fPack = pack;
    return true;
}

void AssetClassInfoBase::MergeFrom(AssetClassInfoBase&) {}

AssetFields AssetClassInfoBase::Fields(AssetFlags flags, const UUBox& box, int32_t rotation, bool horizFlip,
                                       bool vertFlip, int32_t layer) const {
    AssetFields fields;
    fields.fAssetClass = fClassKey;
    fields.fFlags = flags;
    fields.fLocation = box;
    fields.fRotation = rotation;
    fields.fHorizFlip = horizFlip;
    fields.fVertFlip = vertFlip;
    fields.fLayer = layer;
    return fields;
}

std::unique_ptr<Asset> AssetClassInfoBase::CreateAsset(ProjectPane& pane, AssetFlags flags, const UUBox& box,
                                                       int32_t rotation, bool horizFlip, bool vertFlip,
                                                       int32_t layer, const AssetConstructionInfo& info) const {
    // The kind selects the maker in the factory, while the class key travels in the fields.
    // Blob-based kinds therefore share this one path and need no override of their own.
    return AssetFactory::Create(fKind, pane, Fields(flags, box, rotation, horizFlip, vertFlip, layer), info);
}

void AssetClassInfoBase::DrawPreview(MMSurface&, const UUBox&, const AssetConstructionInfo&) const {}

int16_t AssetClassInfoBase::PackNumber() const { return fPack ? fPack->FileNumber() : 0; }

const char* AssetClassInfoBase::ToolTipText() const {
    if (fPack == nullptr || fPreviewTable == -1) return nullptr;
    // With 0 as the fallback, a missing table row, a row that is too narrow and a stored 0 all end
    // as null below, and the pack is not asked for a text.
    const int32_t number = RowZeroLong(fPreviewTable, kToolTipColumn, 0);
    return number > 0 ? fPack->Text(number) : nullptr;
}

int32_t AssetClassInfoBase::PreviewPicture() const {
    return RowZeroLong(fPreviewTable, kPreviewPictureColumn, -1);
}

void AssetClassInfoBase::DrawPreviewPicture(MMSurface& surface, const UUBox& box) const {
    const int32_t id = PreviewPicture();
    if (id == -1) return;
    const MMPictureHandle picture = MMPictureHandle::MMPictureHandleFromID(id);
    if (!picture.IsSet()) return;
    const UUDelta size = picture.Size();
    // The source is the whole picture and the target is box as given, without the FitBoxToAspect
    // step that the clip-art and photo previews take.
    MMDrawPicture(surface, picture, UUBox(0, 0, size.fDx, size.fDy), box, nullptr, nullptr);
}

// --- Blob-based kinds -----------------------------------------------------------------------

void AIAssetClassInfoBase::MergeFrom(AssetClassInfoBase& other) {
    // The cast accepts any blob-based kind, not just the same one. The test against this matters:
    // merging a list into itself would chase a count that grows with each insert, and the loop
    // would not end.
    AIAssetClassInfoBase* blobs = dynamic_cast<AIAssetClassInfoBase*>(&other);
    if (blobs == nullptr || blobs == this) return;
    fBlobs.Reserve(fBlobs.Count() + blobs->fBlobs.Count());
    for (int32_t i = 0; i < blobs->fBlobs.Count(); ++i) fBlobs.InsertAt(fBlobs.Count(), *blobs->fBlobs.ItemAt(i));
    // Entries move over and do not stay in both lists: with 3 here and 2 in the other, this one
    // ends with 5 and the other with 0. Equal keys are not joined.
    blobs->fBlobs.RemoveAll();
}

void AIAssetClassInfoBase::DrawPreview(MMSurface& surface, const UUBox& box,
                                       const AssetConstructionInfo& info) const {
    AIBlob blob;
    if (!blob.Load(info.fValue)) return;
    // The blob has to stay in scope until the drawing is done, because its words are used twice,
    // first for the parse and then for the draw.
    const std::unique_ptr<AIInfo> art = GrabAIInfo(blob.Words(), false);
    if (art == nullptr) return;
    UUBox target = box;
    FitBoxToAspect(target, art->Bounds().Size());
    AIDrawArt(blob.Words(), surface, target, 0, false, false, art.get());
}

AssetBlobEntry AIAssetClassInfoBase::BlobAt(int32_t i) const {
    // Both ends are checked, so an index kept from before a merge emptied the list gives a default
    // entry and does not read past the end.
    return i >= 0 && i < fBlobs.Count() ? *fBlobs.ItemAt(i) : AssetBlobEntry();
}

void AIAssetClassInfoBase::AppendBlobTable(int32_t tableID) {
    if (tableID == -1) return;
    const MMScriptTable table(tableID);
    // The width is tested once for the table, so either all its rows are added or none. Rows wider
    // than 8 bytes are accepted and their extra bytes ignored.
    if (table.RowWidth() < kBlobRowWidth) return;
    fBlobs.Reserve(fBlobs.Count() + table.RowCount());
    for (int32_t row = 0; row < table.RowCount(); ++row) {
        AssetBlobEntry entry;
        entry.fKey = table.LongAt(row, kBlobKeyColumn);
        entry.fBlobID = table.LongAt(row, kBlobIDColumn);
        fBlobs.InsertAt(fBlobs.Count(), entry);
    }
}

void PhotoAssetClassInfo::DrawPreview(MMSurface& surface, const UUBox& box,
                                      const AssetConstructionInfo& info) const {
    // The photo table is searched by class key and value together, so fValue is no blob id here as
    // it is in the base class, and the blob list is not consulted.
    const CookieData* entry = PhotoTable::Groups().FindPhoto(ClassKey(), info.fValue);
    if (entry == nullptr) return;
    UUBox target = box;
    FitBoxToAspect(target, entry->ShapeBounds());
    DrawCookie(*entry, surface, target, 0, false, false, nullptr);
}

// --- Text, calendar, bitmap ------------------------------------------------------------------

std::unique_ptr<Asset> TextAssetClassInfo::CreateAsset(ProjectPane& pane, AssetFlags flags, const UUBox& box,
                                                       int32_t, bool, bool, int32_t layer,
                                                       const AssetConstructionInfo& info) const {
    // The base is named explicitly because a plain call would be virtual and come straight back to
    // this override without end.
    return AssetClassInfoBase::CreateAsset(pane, flags, box, 0, false, false, layer, info);
}

void TextAssetClassInfo::DrawPreview(MMSurface& surface, const UUBox& box, const AssetConstructionInfo&) const {
    // The picture comes from the preview table of the class, so the construction info has no
    // influence and all values of one class preview alike.
    DrawPreviewPicture(surface, box);
}

void CalendarAssetClassInfo::DrawPreview(MMSurface& surface, const UUBox& box, const AssetConstructionInfo&) const {
    DrawPreviewPicture(surface, box);
}

std::unique_ptr<Asset> BitmapAssetClassInfo::CreateAsset(ProjectPane&, AssetFlags, const UUBox&, int32_t, bool, bool,
                                                         int32_t, const AssetConstructionInfo&) const {
    // Null is returned without asking the factory, so registering a maker for this kind would not
    // change the result.
    return nullptr;
}

void BitmapAssetClassInfo::DrawPreview(MMSurface&, const UUBox&, const AssetConstructionInfo&) const {}

AssetBitmapEntry BitmapAssetClassInfo::BitmapAt(int32_t i) const {
    return i >= 0 && i < fBitmaps.Count() ? *fBitmaps.ItemAt(i) : AssetBitmapEntry();
}

void BitmapAssetClassInfo::AppendBitmapTable(int32_t tableID) {
    if (tableID == -1) return;
    const MMScriptTable table(tableID);
    // As with blob tables, a table that is too narrow adds nothing, and repeated calls extend the
    // list without replacing it.
    if (table.RowWidth() < kBitmapRowWidth) return;
    fBitmaps.Reserve(fBitmaps.Count() + table.RowCount());
    for (int32_t row = 0; row < table.RowCount(); ++row) {
        AssetBitmapEntry entry;
        entry.fValue = table.LongAt(row, kBitmapValueColumn);
        entry.fName.Set(table.StringAt(row, kBitmapNameColumn));
        fBitmaps.InsertAt(fBitmaps.Count(), entry);
    }
}

// --- Making a class ----------------------------------------------------------------------------

AssetClassInfoBase* MakeAssetClassInfo(const ContentPack* pack, int32_t id) {
    const CatalogRecord record(id);
    if (!record.IsLoaded() || !record.Has(kTagKind)) return nullptr;
    AssetClassInfoBase* info = nullptr;
    // The fallback is -1 and not the 0 that ReadBase uses, because 0 is the clip-art kind and a
    // missing value must not turn into it.
    switch (record.Long(kTagKind, -1)) {
    case kAssetKindClipArt: info = new (std::nothrow) AIAssetClassInfo(); break;
    case kAssetKindText: info = new (std::nothrow) TextAssetClassInfo(); break;
    case kAssetKindCalendar: info = new (std::nothrow) CalendarAssetClassInfo(); break;
    case kAssetKindCookie: info = new (std::nothrow) PhotoAssetClassInfo(); break;
    case kAssetKindPattern: info = new (std::nothrow) PatternAssetClassInfo(); break;
    case kAssetKindBorder: info = new (std::nothrow) BorderAssetClassInfo(); break;
    case kAssetKindBitmap: info = new (std::nothrow) BitmapAssetClassInfo(); break;
    default: return nullptr; // an unknown kind is never guessed
    }
    // The nothrow form of new gives null when memory runs out, so the caller sees the same null as
    // for a record that cannot be read.
    if (info == nullptr) return nullptr;
    // The class key is first tested here, when the object already exists, so a refusal has to
    // delete it again.
    if (!info->ReadBase(record, pack)) {
        delete info;
        return nullptr;
    }
    // The static casts rest on these two answers. A new class that returns true from IsBlobBased
    // must derive from AIAssetClassInfoBase, and one that returns true from IsBitmap from
    // BitmapAssetClassInfo. Text and calendar classes answer false to both and read no further
    // table.
    if (info->IsBlobBased()) {
        static_cast<AIAssetClassInfoBase*>(info)->AppendBlobTable(record.ResourceID(kTagBlobTable));
    } else if (info->IsBitmap()) {
        static_cast<BitmapAssetClassInfo*>(info)->AppendBitmapTable(record.ResourceID(kTagBitmapTable));
    }
    return info;
}
