#pragma once
// The asset class registry: one class info per asset-class record (catalog
// record kind 5) of a content pack, merged by class key in the catalog. A
// class says which kind of asset it makes, how it is placed, how large it
// may become, which clip-art blobs or pictures a picker offers for it and
// how its picker button looks. Classes create the assets of the pickers
// (CreateAsset, through the asset factory by kind: a kind nothing has
// registered makes no asset) and draw their previews (DrawPreview).
//
// Class record tags (value of the first row):
//   0 int32 kind (0 clip art, 1 text, 2 calendar, 3 photo in a shape,
//     4 pattern, 5 border, 6 bitmap)        1 int32 class key
//   2 int32 location mode                   3 resource id preview table (-1 without a row)
//   4 int32 base size percent               5 int32 hit test by pixel
//   6 int32 placement mode                  7 resource id blob table (blob-based kinds)
//   8 resource id named-bitmap table (bitmap kind)
// A record without kind or class key (tags 0 and 1) is refused; tags 2, 4,
// 5 and 6 read 0 when absent. Blob table rows: key at byte 0, blob id at 4
// (int32 each); bitmap table rows: int32 at byte 0, a text at byte 4; rows
// too narrow for their values are skipped. Preview table row 0: the preview
// picture id (int32 at byte 0) and the tool-tip text number (int32 at 24).
//
// Threads: the stage thread. Ownership: the catalog owns the class infos; a
// class info keeps a plain pointer to the pack that registered it.

#include "engine/UUBox.h"
#include "foundation/UUFixedString.h"
#include "foundation/UUGrowableArray.h"
#include "project/Asset.h"

#include <cstdint>
#include <memory>

class CatalogRecord;
class ContentPack;
class MMSurface;
class ProjectPane;

class AssetClassInfoBase {
public:
    virtual ~AssetClassInfoBase();
    AssetClassInfoBase(const AssetClassInfoBase&) = delete;
    AssetClassInfoBase& operator=(const AssetClassInfoBase&) = delete;

    // Takes the other's entries (a class of the same key from a later
    // record): blob-based kinds append the other's blob entries and empty
    // its list; the other kinds do nothing.
    virtual void MergeFrom(AssetClassInfoBase& other);
    // A new asset of the class, owned by the caller; null when the kind is
    // not registered with the asset factory or nothing could be made.
    virtual std::unique_ptr<Asset> CreateAsset(ProjectPane& pane, AssetFlags flags, const UUBox& box,
                                               int32_t rotation, bool horizFlip, bool vertFlip, int32_t layer,
                                               const AssetConstructionInfo& info) const;
    // Draws what the picker shows for the class into box.
    virtual void DrawPreview(MMSurface& surface, const UUBox& box, const AssetConstructionInfo& info) const;
    virtual bool IsBlobBased() const { return false; }
    virtual bool IsBitmap() const { return false; }

    // Kinds 1 and 2: the options picker treats them as style classes.
    bool HasText() const { return fKind == kAssetKindText || fKind == kAssetKindCalendar; }
    // The registering pack's file number; 0 without a pack.
    int16_t PackNumber() const;
    // The pack text whose number is in row 0 of the preview table at byte
    // 24; null without pack, preview table or a number above 0.
    const char* ToolTipText() const;
    // The preview picture id (row 0 of the preview table at byte 0); -1
    // without one.
    int32_t PreviewPicture() const;

    int32_t Kind() const { return fKind; }
    int32_t ClassKey() const { return fClassKey; }
    int32_t LocationMode() const { return fLocationMode; }
    int32_t BaseSizePercent() const { return fBaseSizePercent; }
    int32_t HitTestByPixel() const { return fHitTestByPixel; }
    int32_t PlacementMode() const { return fPlacementMode; }
    int32_t PreviewTable() const { return fPreviewTable; }
    const ContentPack* Pack() const { return fPack; }

protected:
    AssetClassInfoBase() = default;
    // Fills the fields of the base from the record; false without tags 0
    // and 1.
    bool ReadBase(const CatalogRecord& record, const ContentPack* pack);
    // The fields every kind's asset is made with.
    AssetFields Fields(AssetFlags flags, const UUBox& box, int32_t rotation, bool horizFlip, bool vertFlip,
                       int32_t layer) const;
    // Draws the preview picture whole into box.
    void DrawPreviewPicture(MMSurface& surface, const UUBox& box) const;

private:
    friend AssetClassInfoBase* MakeAssetClassInfo(const ContentPack* pack, int32_t id);

    int32_t fKind = 0;
    int32_t fClassKey = 0;
    int32_t fLocationMode = 0;
    int32_t fBaseSizePercent = 0;
    int32_t fHitTestByPixel = 0;
    int32_t fPlacementMode = 0;
    int32_t fPreviewTable = -1;
    const ContentPack* fPack = nullptr;
};

// --- Blob-based kinds ------------------------------------------------------------------

struct AssetBlobEntry {
    int32_t fKey = 0;
    int32_t fBlobID = -1;
};

class AIAssetClassInfoBase : public AssetClassInfoBase {
public:
    void MergeFrom(AssetClassInfoBase& other) override;
    // Draws the clip art of the blob whose id is the info's value, fitted
    // into box about its centre, unturned and unflipped, each layer in its
    // own colour; nothing when the blob does not load.
    void DrawPreview(MMSurface& surface, const UUBox& box, const AssetConstructionInfo& info) const override;
    bool IsBlobBased() const override { return true; }

    int32_t BlobCount() const { return fBlobs.Count(); }
    // A copy of entry i; a default entry (blob -1) outside.
    AssetBlobEntry BlobAt(int32_t i) const;
    // Appends one row of a blob table per entry.
    void AppendBlobTable(int32_t tableID);

private:
    UUGrowableArray<AssetBlobEntry> fBlobs;
};

class AIAssetClassInfo : public AIAssetClassInfoBase {};
class PatternAssetClassInfo : public AIAssetClassInfoBase {};
class BorderAssetClassInfo : public AIAssetClassInfoBase {};

class PhotoAssetClassInfo : public AIAssetClassInfoBase {
public:
    // The photo table's entry of the class and the info's cookie index,
    // drawn into box fitted to the proportions of its shape; nothing
    // without the entry.
    void DrawPreview(MMSurface& surface, const UUBox& box, const AssetConstructionInfo& info) const override;
};

// --- The other kinds -------------------------------------------------------------------

class TextAssetClassInfo : public AssetClassInfoBase {
public:
    // A text asset: no rotation and no flips, whatever the caller passes.
    std::unique_ptr<Asset> CreateAsset(ProjectPane& pane, AssetFlags flags, const UUBox& box, int32_t rotation,
                                       bool horizFlip, bool vertFlip, int32_t layer,
                                       const AssetConstructionInfo& info) const override;
    // The preview picture drawn whole into box.
    void DrawPreview(MMSurface& surface, const UUBox& box, const AssetConstructionInfo& info) const override;
};

class CalendarAssetClassInfo : public AssetClassInfoBase {
public:
    void DrawPreview(MMSurface& surface, const UUBox& box, const AssetConstructionInfo& info) const override;
};

struct AssetBitmapEntry {
    int32_t fValue = 0;
    UUFixedString fName;
};

class BitmapAssetClassInfo : public AssetClassInfoBase {
public:
    // Bitmap classes make no asset and draw no preview.
    std::unique_ptr<Asset> CreateAsset(ProjectPane& pane, AssetFlags flags, const UUBox& box, int32_t rotation,
                                       bool horizFlip, bool vertFlip, int32_t layer,
                                       const AssetConstructionInfo& info) const override;
    void DrawPreview(MMSurface& surface, const UUBox& box, const AssetConstructionInfo& info) const override;
    bool IsBitmap() const override { return true; }

    int32_t BitmapCount() const { return fBitmaps.Count(); }
    // A copy of entry i; a default entry outside.
    AssetBitmapEntry BitmapAt(int32_t i) const;
    void AppendBitmapTable(int32_t tableID);

private:
    UUGrowableArray<AssetBitmapEntry> fBitmaps;
};

// Reads the class record id of the pack and makes the class of its kind;
// null for an unknown kind, a record that cannot be read or lacks its kind or
// class key. The caller owns the result.
AssetClassInfoBase* MakeAssetClassInfo(const ContentPack* pack, int32_t id);
