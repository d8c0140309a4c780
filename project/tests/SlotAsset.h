#pragma once
// The least photo-in-shape asset (kind 3) for a program that reads project
// files without the real kind (the project file's benchmark): the common
// fields and the photo slot it shows, which it reports as a used photo when
// a project is saved. Header only, no test framework.

#include "foundation/UUStream.h"
#include "project/Asset.h"
#include "project/RequiredResourceManager.h"

#include <cstdint>
#include <memory>

namespace slotasset {

class SlotAsset : public Asset {
public:
    SlotAsset(ProjectPane& pane, const AssetFields& fields, int32_t slot)
        : Asset(pane, kAssetKindCookie, fields), fSlot(slot) {}
    bool WriteBinary(UUWriter& stream) const override {
        return Asset::WriteBinary(stream) && stream.WriteLongs(&fSlot, 1);
    }
    void AddRequiredPacks(RequiredResourceManager& table) const override {
        Asset::AddRequiredPacks(table);
        table.AddUsedPhoto(AssetClass(), fSlot);
    }

private:
    int32_t fSlot;
};

// Registers the reader of kind 3's records.
inline bool RegisterSlotAssetKind() {
    AssetKindMakers makers;
    makers.fRead = [](ProjectPane& pane, const AssetFields& fields, UURandomAccessStream& stream) {
        int32_t slot = 0;
        if (!stream.ReadLongs(&slot, 1)) return std::unique_ptr<Asset>();
        return std::unique_ptr<Asset>(new SlotAsset(pane, fields, slot));
    };
    return AssetFactory::Register(kAssetKindCookie, makers);
}

} // namespace slotasset
