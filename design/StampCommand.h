#pragma once
// What the design scene uses to place a new asset on the current pane
// (DesignScene::AddAsset, StartAssetDrag, DropAsset):
//
// StampCommand: the command the drop box of a carried asset posts on the
// next press; it drops the asset (DesignScene::DropAsset) with the class
// key, the picker's construction info and the asset's size in pane units
// that it carries.
//
// AssetCounter and FindThisClass: visitors of a pane's assets that count
// the assets of one class and find the first of them (the restriction
// limits of a pane are per class).
//
// Threads: the stage thread only. Ownership: a stamp command keeps the
// design scene without owning it (the scene outlives its queued commands);
// FindThisClass stores a plain pointer to an asset the pane owns.

#include "foundation/MMCommand.h"
#include "foundation/UUOwned.h"
#include "project/Asset.h"
#include "project/AssetProcessor.h"

#include <cstdint>

class DesignScene;

class StampCommand : public MMCommand {
public:
    static constexpr const char* kName = "StampCommand";

    StampCommand(MMStageBase* stage, int32_t classKey, const AssetConstructionInfo& info, int32_t width,
                 int32_t height, DesignScene* scene);

    // A copy of all four (ordering value too).
    UUOwned<MMCommand> Clone() const override;
    // DesignScene::DropAsset with them; nothing without a scene.
    void Execute() override;

    int32_t ClassKey() const { return fClassKey; }
    const AssetConstructionInfo& Info() const { return fInfo; }
    int32_t Width() const { return fWidth; }
    int32_t Height() const { return fHeight; }
    DesignScene* Scene() const { return fScene; }

private:
    StampCommand(const StampCommand& other) = default;

    int32_t fClassKey;
    AssetConstructionInfo fInfo;
    int32_t fWidth;
    int32_t fHeight;
    DesignScene* fScene; // not owned
};

// Counts the assets of the class; visits them all.
class AssetCounter : public AssetProcessor {
public:
    explicit AssetCounter(int32_t classKey) : fClassKey(classKey) {}
    bool Visit(Asset& asset) override;
    int32_t Count() const { return fCount; }

private:
    int32_t fClassKey;
    int32_t fCount = 0;
};

// Stores the first asset of the class in *result and stops the walk there;
// *result is left alone when the pane has none.
class FindThisClass : public AssetProcessor {
public:
    FindThisClass(int32_t classKey, Asset** result) : fClassKey(classKey), fResult(result) {}
    bool Visit(Asset& asset) override;

private:
    int32_t fClassKey;
    Asset** fResult; // not owned
};
